// A document with a layer table and an active top structure, for the walks
// that place referenced geometry, and a consumer that records what they hand
// on.
#pragma once
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "layers/core/LayerStatus.h"
#include "layoutdb/Flatten.h"
#include "layoutdb/LayoutFixtures.h"

class WalkDocument : public TestDocument {
 public:
  explicit WalkDocument(CGDSLib* library) : lib(library) { userUnits = library->userUnits; }

  CGDSLib* lib;
  CGDSStructure* active = nullptr;
  CGDSStructure* overlay = nullptr;
  bool createMissing = true;  // GetOrCreateLayerStatus makes a visible entry

  LayerStatus* AddLayer(int layer, int datatype, bool visible = true) {
    auto& e = m_table[{layer, datatype}];
    e.reset(new LayerStatus());
    e->layer = static_cast<int16_t>(layer);
    e->datatype = static_cast<int16_t>(datatype);
    e->visible = visible;
    return e.get();
  }
  LayerStatus* GetLayerStatus(uint16_t layer, uint16_t datatype) override {
    auto it = m_table.find({layer, datatype});
    return it == m_table.end() ? nullptr : it->second.get();
  }
  LayerStatus* GetOrCreateLayerStatus(uint16_t layer, uint16_t datatype) override {
    if (LayerStatus* e = GetLayerStatus(layer, datatype)) return e;
    return createMissing ? AddLayer(layer, datatype) : nullptr;
  }
  LayerFields GetLayerFields(const LayerStatus& s) const override { return {s.visible, s.layer, s.datatype}; }
  CGDSLib* GetLib() override { return lib; }
  CGDSStructure* GetActiveTopStructure() override { return active; }
  CGDSStructure* GetOverlayStructure() override { return overlay; }

 private:
  std::map<std::pair<int, int>, std::unique_ptr<LayerStatus>> m_table;
};

// Resolves the hierarchy below top and marks it shown, as the document does
// for the structure it displays.
inline CGDSStructure* ShowTop(LibBuilder& b, const char* name) {
  CGDSStructure* top = b[name];
  b.lib()->CalcHierBBoxes(top);
  top->inUse = 1;
  return top;
}

using PointList = std::vector<DPoint>;

class RecordingVertexWriter : public IFlatVertexWriter {
 public:
  std::vector<PointList> lists;
  std::vector<LayerStatus*> layers;
  void WriteBoundaryPoints(const DPoint* pts, int count, LayerStatus* layer) override {
    lists.emplace_back(pts, pts + count);
    layers.push_back(layer);
  }
};
