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

// Key of a layer/datatype pair in every layer table: layer * 257 + datatype + 1
// with both taken as signed 16-bit values. Unique for datatypes -1 to 255 only,
// so maps of layers key on the pair as well (LayerMapKey).
constexpr int32_t LayerKey(int16_t layer, int16_t datatype) { return int32_t(layer) * 257 + int32_t(datatype) + 1; }

// Key of a map of layers: ordered by the layer key, then by the pair, so that
// pairs whose layer keys coincide stay apart.
struct LayerMapKey {
  int32_t key;
  int16_t layer;
  int16_t datatype;

  constexpr LayerMapKey(int16_t l, int16_t d) : key(LayerKey(l, d)), layer(l), datatype(d) {}
  // The key of anything with a layer and a datatype (a LayerStatus, a LayerEntry).
  template <class Layered>
  explicit constexpr LayerMapKey(const Layered& s)
      : LayerMapKey(static_cast<int16_t>(s.layer), static_cast<int16_t>(s.datatype)) {}
  constexpr bool operator<(const LayerMapKey& o) const {
    if (key != o.key) return key < o.key;
    if (layer != o.layer) return layer < o.layer;
    return datatype < o.datatype;
  }
  constexpr bool operator==(const LayerMapKey& o) const {
    return key == o.key && layer == o.layer && datatype == o.datatype;
  }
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
};

// Layer key -> owned LayerCount.
using LayerCountMap = std::map<int32_t, LayerCount*>;
