// A layer map of default entries for the given pairs, freed with the fixture.
#pragma once
#include <initializer_list>
#include <utility>

#include "layers/core/LayerStatus.h"

struct LayerMapFixture {
  LayerStatusMap map;
  LayerMapFixture(std::initializer_list<std::pair<uint16_t, uint16_t>> pairs) {
    for (auto [l, d] : pairs) Add(l, d);
  }
  ~LayerMapFixture() { FreeLayerStatusMap(map); }
  LayerMapFixture(const LayerMapFixture&) = delete;
  LayerMapFixture& operator=(const LayerMapFixture&) = delete;
  LayerStatus* Add(uint16_t layer, uint16_t datatype) {
    LayerStatus* s = CreateDefaultLayerStatus(layer, datatype);
    map[LayerMapKey(*s)] = s;
    return s;
  }
  LayerStatus& At(uint16_t layer, uint16_t datatype) { return *FindLayerStatus(map, layer, datatype); }
};
