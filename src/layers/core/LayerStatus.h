// Display attributes of one layer/datatype pair, the default palette, the
// layer key and the ordered map of entries.
//
// An entry is plain data: the drawing thread reads it without wx and without a
// lock. The toolkit objects the dialogs need (colours, the solid brush, the
// outline pen, the pattern bitmap, mask and stipple brush) are not stored; they
// are made from these fields on the GUI thread (layers/LayerStatusWx.h), so
// they can never disagree with what the renderer draws.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "layoutdb/LayoutTypes.h"

#include "layers/core/PatternRows.h"

// An RGB colour with alpha; a colour that was never set is not valid. Only red,
// green and blue take part in comparisons and files.
struct LayerColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 0;
  bool valid = false;

  // An opaque colour.
  static constexpr LayerColour Rgb(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, 255, true}; }
  constexpr bool SameRgb(const LayerColour& o) const {
    return red == o.red && green == o.green && blue == o.blue;
  }
};

// Outline styles: the toolkit's pen-style numbers, kept in files as they are.
enum : uint32_t {
  kOutlineSolid = 100,
  kOutlineDot = 101,
  kOutlineLongDash = 102,
  kOutlineShortDash = 103,
  kOutlineDotDash = 104,
  kOutlineNone = 106,  // transparent: no outline is drawn
};

// The outline types the painters can draw: the five line styles (100 to 104)
// and none (106). Every other number they cannot: 105 is a dashed line
// without its dashes, 107 and above are stipples and hatches without their
// bitmaps, below 100 are no pen styles at all. A layer file that gives one
// of those keeps the layer's outline type.
inline bool IsDrawableOutlineType(int64_t type) {
  return (type >= kOutlineSolid && type <= kOutlineDotDash) || type == kOutlineNone;
}
// The widest outline the painters draw, pixels.
constexpr int64_t kMaxDrawnOutlineWidth = 0x7FFF;

// The colours a new layer takes by its number (mod 40); the patterns-and-
// colours dialog shows the same colours in the same order.
constexpr int kDefaultPaletteSize = 40;
extern const LayerColour DefaultLayerPalette[kDefaultPaletteSize];

// No fill pattern (none of the pattern tables' entries).
constexpr int kNoPattern = -1;

class LayerStatus {
 public:
  LayerStatus() = default;
  virtual ~LayerStatus() = default;

  // Releases the description now; the entry stays valid.
  void FreeOwned() { description.reset(); }
  int64_t GetLayerKey() const { return LayerKey(layer, datatype); }
  // True when both entries would look the same: the description, the pattern
  // of an entry without one and the alpha of the colours do not count.
  bool IsEqual(const LayerStatus& other) const;
  // Makes this entry a copy of source; where source has no pattern this entry
  // keeps its own.
  void Assign(const LayerStatus& source);

  // Whether the entry has a fill pattern; only then is patternIndex an index
  // of the pattern tables.
  bool HasPattern() const { return patternIndex >= 0 && patternIndex < kPatternCount; }
  // The description as a NUL-terminated text, or null when there is none.
  const char* GetDescription() const { return description ? description->c_str() : nullptr; }

  bool visible = false;
  bool fillSolid = false;  // fill with solidBrush
  bool drawHatch = false;  // fill with the pattern
  uint16_t layer = 0;
  uint16_t datatype = 0;
  // Free text (the last column of the layers file); none differs from empty.
  std::optional<std::string> description;
  LayerColour fillColor;  // also the colour of paths and texts
  LayerColour outlineColor;
  // The solid brush, as its colour (solid style); not valid: no brush. It is
  // set together with fillColor, but callers may set it on its own.
  LayerColour solidBrush;
  // Index of the fill pattern (pattern bitmap, mask and stipple brush of the
  // tables, and the pattern id of files); kNoPattern when there is none.
  int patternIndex = kNoPattern;
  // The outline pen is made from these three.
  uint32_t outlineType = kOutlineSolid;
  uint32_t outlineWidth = 1;  // pixels
  // 3D view: stacking order, extrusion height and base level.
  uint32_t zOrder = 0;
  float height = 1.0f;
  float zLevel = 0.0f;
};

// A new entry with the default attributes of the pair: visible, palette colour
// and pattern by the layer number, solid outline of width 1, empty description.
// The 3D values keep the constructed ones. The caller owns the entry.
LayerStatus* CreateDefaultLayerStatus(uint16_t layer, uint16_t datatype);

// Entries by pair in ascending layer-key order. The map never deletes its
// entries; whoever fills it frees them (FreeLayerStatusMap).
using LayerStatusMap = std::map<LayerMapKey, LayerStatus*>;

// The entry of the pair, or null.
LayerStatus* FindLayerStatus(const LayerStatusMap& map, uint16_t layer, uint16_t datatype);
// Frees every entry once (an entry held under two keys too) and empties the map.
void FreeLayerStatusMap(LayerStatusMap& map);
