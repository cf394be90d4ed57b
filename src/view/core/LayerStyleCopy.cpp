/*
 * Both copies walk a layer map and keep a set of entry pointers already seen, so an entry held
 * under several keys is assigned and counted once; each returns the number of entries it updated.
 */
#include "view/core/LayerStyleCopy.h"

#include <unordered_set>

int ApplyLayerStatusMap(const LayerStatusMap& source, LayerStatusMap& destination) {
  int updated = 0;
  std::unordered_set<const LayerStatus*> done;
  for (auto& [key, entry] : destination) {
    if (!entry || !done.insert(entry).second) continue;
    const auto it = source.find(key);
    if (it == source.end() || !it->second) continue;
    // An entry that is the very object found in source needs no copy but still counts as updated.
    if (it->second != entry) entry->Assign(*it->second);
    ++updated;
  }
  return updated;
}

int ApplyToMatching(const LayerStatus& entry, LayerStatusMap& map) {
  int updated = 0;
  std::unordered_set<const LayerStatus*> done;
  for (auto& [key, other] : map) {
    if (!other || other == &entry || !done.insert(other).second) continue;
    if (other->layer != entry.layer || other->datatype != entry.datatype) continue;
    other->Assign(entry);
    ++updated;
  }
  return updated;
}
