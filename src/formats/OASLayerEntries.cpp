/*
 * Finds the owned entry of a layer/datatype pair, first in a 64-slot cache and then in the map,
 * creating it when absent; the destructor frees each entry.
 */
#include "formats/OASLayerEntries.h"

COASLayerEntries::~COASLayerEntries() {
  for (auto& kv : m_map) delete kv.second;
}

LayerEntry* COASLayerEntries::Get(int layer, int datatype) {
  if (layer < 0 || layer > kMaxLayerNumber || datatype < 0 || datatype > kMaxLayerNumber) return nullptr;
  LayerMapKey key(static_cast<uint16_t>(layer), static_cast<uint16_t>(datatype));
  // The slot is chosen by the key's low six bits, and a hit still compares the full key.
  CacheSlot& slot = m_cache[static_cast<uint32_t>(key.key) & 63];
  if (slot.entry && slot.key == key) return slot.entry;
  auto it = m_map.find(key);
  LayerEntry* entry;
  if (it != m_map.end()) {
    entry = it->second;
  } else {
    entry = new LayerEntry{key.layer, key.datatype};
    m_map.emplace(key, entry);
  }
  slot = {key, entry};
  return entry;
}
