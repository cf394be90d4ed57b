// Small types shared by the layout model, the readers and the walks.
#pragma once
#include <cstdint>
#include <map>

class CGDSLib;
class CGDSStructure;
class CGDSElement;
class LayerStatus;  // display attributes of a layer; defined by the layer styles

// A point of two doubles in user units.
struct DPoint {
  double x;
  double y;
};

// Layers and datatypes (text types too) run from 0 to 65535 in both formats.
constexpr int32_t kMaxLayerNumber = 65535;

// Key of a layer/datatype pair in every layer table: layer * 65536 + datatype,
// so that every pair of the full range has a key of its own and ascending keys
// are pairs in (layer, datatype) order.
constexpr int64_t LayerKey(uint16_t layer, uint16_t datatype) { return int64_t(layer) * 65536 + int64_t(datatype); }

// Key of a map of layers: ordered by the layer key (the pair).
struct LayerMapKey {
  int64_t key;
  uint16_t layer;
  uint16_t datatype;

  constexpr LayerMapKey(uint16_t l, uint16_t d) : key(LayerKey(l, d)), layer(l), datatype(d) {}
  // The key of anything with a layer and a datatype (a LayerStatus, a LayerEntry).
  template <class Layered>
  explicit constexpr LayerMapKey(const Layered& s)
      : LayerMapKey(static_cast<uint16_t>(s.layer), static_cast<uint16_t>(s.datatype)) {}
  constexpr bool operator<(const LayerMapKey& o) const { return key < o.key; }
  constexpr bool operator==(const LayerMapKey& o) const { return key == o.key; }
};

namespace layoutdb {
using ::LayerKey;
}  // namespace layoutdb

// One {layer, datatype} pair met in a file. The reader that built a library
// owns one entry per pair; layer groups of structures point to it.
struct LayerEntry {
  int32_t layer;
  int32_t datatype;
};

// Supplies the layer entry of a pair (the reader that built the library);
// null when it can give none.
class ILayerEntrySource {
 public:
  virtual ~ILayerEntrySource() = default;
  virtual LayerEntry* GetLayerEntry(int layer, int datatype) = 0;
};

// Element counts of one layer/datatype pair.
struct LayerCount {
  int32_t layer;
  int32_t datatype;
  int32_t paths;
  int32_t boundaries;
  int32_t boxes;
  int32_t texts;
  // n more shapes of the element kind (path, boundary, box, text; others
  // are not counted here). Defined with the kinds (GDSElement.h).
  void Add(uint8_t kind, uint32_t n);
};

// Layer key (the pair) -> owned LayerCount.
using LayerCountMap = std::map<int64_t, LayerCount*>;
