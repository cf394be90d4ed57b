// The layer entries of an OASIS read: one per layer/datatype pair an element
// used, made on first use and owned here, with the ones found lately kept at
// hand (shapes come in runs on one layer).
#pragma once
#include <cstdint>
#include <map>

#include "layoutdb/LayoutTypes.h"

class COASLayerEntries {
 public:
  COASLayerEntries() = default;
  ~COASLayerEntries();
  COASLayerEntries(const COASLayerEntries&) = delete;
  COASLayerEntries& operator=(const COASLayerEntries&) = delete;

  // The entry of a pair, made on first use; null for numbers out of 0 to
  // 65535.
  LayerEntry* Get(int layer, int datatype);
  // The same, the last one found kept at hand.
  LayerEntry* EntryOf(int64_t layer, int64_t datatype) {
    if (m_lastEntry && layer == m_lastLayer && datatype == m_lastDatatype) return m_lastEntry;
    LayerEntry* entry = Get(static_cast<int>(layer), static_cast<int>(datatype));
    m_lastEntry = entry, m_lastLayer = layer, m_lastDatatype = datatype;
    return entry;
  }
  // Every pair used, in layer-key order (pairs whose keys coincide stay apart).
  const std::map<LayerMapKey, LayerEntry*>& Map() const { return m_map; }

 private:
  std::map<LayerMapKey, LayerEntry*> m_map;  // owned entries
  // Entries found lately, by the low bits of their key.
  struct CacheSlot {
    LayerMapKey key{0, 0};
    LayerEntry* entry = nullptr;
  };
  CacheSlot m_cache[64] = {};
  LayerEntry* m_lastEntry = nullptr;  // see EntryOf
  int64_t m_lastLayer = -1, m_lastDatatype = -1;
};
