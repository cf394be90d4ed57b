/*
 * Defines the default palette and how layer entries are compared, copied, created by default,
 * found by pair and freed. New entries take their colour and pattern from the layer number. Assign
 * and IsEqual treat an entry without a pattern as compatible with any pattern.
 */
#include "layers/core/LayerStatus.h"

#include <unordered_set>

// CreateDefaultLayerStatus indexes this table by layer modulo 40.
const LayerColour DefaultLayerPalette[kDefaultPaletteSize] = {
    LayerColour::Rgb(0, 0, 0),       LayerColour::Rgb(165, 42, 0),    LayerColour::Rgb(0, 64, 64),
    LayerColour::Rgb(0, 85, 0),      LayerColour::Rgb(0, 0, 94),      LayerColour::Rgb(139, 0, 0),
    LayerColour::Rgb(75, 0, 130),    LayerColour::Rgb(40, 40, 40),    LayerColour::Rgb(0, 0, 139),
    LayerColour::Rgb(255, 104, 32),  LayerColour::Rgb(139, 139, 0),   LayerColour::Rgb(0, 147, 0),
    LayerColour::Rgb(56, 142, 142),  LayerColour::Rgb(0, 0, 255),     LayerColour::Rgb(123, 123, 192),
    LayerColour::Rgb(153, 102, 102), LayerColour::Rgb(255, 0, 0),     LayerColour::Rgb(255, 173, 91),
    LayerColour::Rgb(50, 205, 50),   LayerColour::Rgb(60, 179, 113),  LayerColour::Rgb(127, 255, 212),
    LayerColour::Rgb(125, 158, 192), LayerColour::Rgb(128, 0, 128),   LayerColour::Rgb(51, 102, 255),
    LayerColour::Rgb(0, 153, 102),   LayerColour::Rgb(255, 215, 0),   LayerColour::Rgb(255, 255, 0),
    LayerColour::Rgb(0, 255, 0),     LayerColour::Rgb(64, 224, 208),  LayerColour::Rgb(255, 102, 153),
    LayerColour::Rgb(72, 0, 72),     LayerColour::Rgb(204, 153, 0),   LayerColour::Rgb(153, 51, 255),
    LayerColour::Rgb(210, 180, 140), LayerColour::Rgb(204, 53, 255),  LayerColour::Rgb(152, 251, 152),
    LayerColour::Rgb(175, 238, 238), LayerColour::Rgb(104, 131, 139), LayerColour::Rgb(255, 51, 204),
    LayerColour::Rgb(153, 102, 0),
};

bool LayerStatus::IsEqual(const LayerStatus& o) const {
  // An entry without a pattern matches any pattern.
  bool samePattern = !HasPattern() || !o.HasPattern() || patternIndex == o.patternIndex;
  // solidBrush is not compared either; only fillColor and outlineColor are, by RGB alone.
  return visible == o.visible && fillSolid == o.fillSolid && drawHatch == o.drawHatch &&
         layer == o.layer && datatype == o.datatype && outlineType == o.outlineType &&
         outlineWidth == o.outlineWidth && zOrder == o.zOrder && fillColor.SameRgb(o.fillColor) &&
         outlineColor.SameRgb(o.outlineColor) && height == o.height && zLevel == o.zLevel &&
         samePattern;
}

void LayerStatus::Assign(const LayerStatus& s) {
  // This guard makes self-assignment a no-op.
  if (&s == this) return;
  layer = s.layer;
  datatype = s.datatype;
  solidBrush = s.solidBrush;
  // For example, a source patternIndex of -1 leaves this entry's index unchanged.
  if (s.HasPattern()) patternIndex = s.patternIndex;
  fillColor = s.fillColor;
  outlineColor = s.outlineColor;
  visible = s.visible;
  fillSolid = s.fillSolid;
  drawHatch = s.drawHatch;
  outlineType = s.outlineType;
  outlineWidth = s.outlineWidth;
  zOrder = s.zOrder;
  height = s.height;
  zLevel = s.zLevel;
  description = s.description;
}

LayerStatus* CreateDefaultLayerStatus(uint16_t layer, uint16_t datatype) {
  auto* s = new LayerStatus;
  s->layer = layer;
  s->datatype = datatype;
  s->visible = true;
  const uint32_t u = layer;
  // For example, layer 45 takes entry 45 % 40 = 5, which is (139, 0, 0), and pattern 45 %
  // kPatternCount.
  LayerColour colour = DefaultLayerPalette[u % kDefaultPaletteSize];
  s->patternIndex = static_cast<int>(u % uint32_t(kPatternCount));
  s->solidBrush = colour;
  s->fillColor = colour;
  s->outlineColor = colour;
  s->outlineType = kOutlineSolid;
  s->outlineWidth = 1;
  // The description is set to an empty string, which differs from having none.
  s->description.emplace();
  return s;
}

LayerStatus* FindLayerStatus(const LayerStatusMap& map, uint16_t layer, uint16_t datatype) {
  auto it = map.find(LayerMapKey(layer, datatype));
  return it == map.end() ? nullptr : it->second;
}

void FreeLayerStatusMap(LayerStatusMap& map) {
  std::unordered_set<LayerStatus*> freed;
  for (auto& [key, entry] : map) {
    // The set prevents a second delete when one pointer sits under two keys.
    if (entry && freed.insert(entry).second) {
      entry->FreeOwned();
      delete entry;
    }
  }
  // The map is cleared so that it holds no dangling pointers.
  map.clear();
}
