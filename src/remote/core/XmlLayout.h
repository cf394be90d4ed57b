// The remote control's plain documents filled from the layout and the layer
// table, and received layer settings applied to the table.
#pragma once
#include <functional>
#include <vector>

#include "layers/core/LayerStatus.h"
#include "remote/core/XmlDocuments.h"

class CGDSStructure;

// The hierarchy document lists structures this many levels deep at most.
constexpr int kHierarchyMaxLevels = 4096;

// The reference tree below top: each name once per depth, under the first
// parent it was met through in the depth-first expansion of the references
// (the top and its direct children share the first depth), with the number
// of times the full expansion reaches it there. References to structures the
// library lacks, and references that close a cycle, are left out; repeated
// references are counted without being expanded again.
std::vector<HierarchyEntry> CollectHierarchy(CGDSStructure* top);

// Every entry of the table in ascending layer-key order.
std::vector<LayerRecord> CollectLayerRecords(const LayerStatusMap& layers);

// Applies the settings, in order, to the table's existing entries (a pair the
// table lacks, or a number beyond the pair's range, changes nothing); calls
// beforeChange once before the first entry changes. True when one changed.
bool ApplyLayerSettings(const std::vector<LayerSetting>& settings, const LayerStatusMap& layers,
                        const std::function<void()>& beforeChange);
