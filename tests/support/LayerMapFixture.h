// A layer map of default entries for the given pairs, freed with the fixture.
#pragma once
#include <initializer_list>
#include <utility>

#include "layers/core/LayerStatus.h"

struct LayerMapFixture {
  LayerStatusMap map;
  LayerMapFixture(std::initializer_list<std::pair<int16_t, int16_t>> pairs) {
    for (auto [l, d] : pairs) Add(l, d);
  }
  ~LayerMapFixture() { FreeLayerStatusMap(map); }
  LayerMapFixture(const LayerMapFixture&) = delete;
  LayerMapFixture& operator=(const LayerMapFixture&) = delete;
  LayerStatus* Add(int16_t layer, int16_t datatype) {
    LayerStatus* s = CreateDefaultLayerStatus(layer, datatype);
    map[LayerMapKey(*s)] = s;
    return s;
  }
  LayerStatus& At(int16_t layer, int16_t datatype) { return *FindLayerStatus(map, layer, datatype); }
};
