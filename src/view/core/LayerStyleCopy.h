// Copying layer styles between maps: the global layer panel of the main frame
// applies its entries to the layer sets of the open documents with these.
#pragma once
#include "layers/core/LayerStatus.h"

// For every entry of destination whose pair is also in source, copies the
// source entry's attributes into it (LayerStatus::Assign). Returns how many
// entries it updated. Null entries on either side are passed over.
int ApplyLayerStatusMap(const LayerStatusMap& source, LayerStatusMap& destination);

// Copies the entry's attributes into every entry of the map with the same
// layer and datatype (an entry held under two keys is updated once). Returns
// how many entries it updated; the entry itself does not count.
int ApplyToMatching(const LayerStatus& entry, LayerStatusMap& map);
