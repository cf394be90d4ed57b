// A document over one library that shows every layer: each layer/datatype
// pair gets a visible display entry on first use. The active top structure is
// the library's first structure. For tools and tests that write layouts
// without the application.
#pragma once
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "layers/core/LayerStatus.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"

class VisibleLayersDocument : public CUnitsDocument {
 public:
  CGDSLib* lib = nullptr;
  CGDSStructure* active = nullptr;  // null: the library's first structure

  // Sets the library and takes its units.
  void SetLib(CGDSLib* library) {
    lib = library;
    if (lib) userUnits = lib->userUnits, meterUnits = lib->meterUnits;
  }
  LayerStatus* SetVisible(int layer, int datatype, bool visible) {
    LayerStatus* e = GetOrCreateLayerStatus(static_cast<uint16_t>(layer), static_cast<uint16_t>(datatype));
    e->visible = visible;
    return e;
  }

  LayerStatus* GetLayerStatus(uint16_t layer, uint16_t datatype) override {
    return GetOrCreateLayerStatus(layer, datatype);
  }
  LayerStatus* GetOrCreateLayerStatus(uint16_t layer, uint16_t datatype) override {
    auto& e = m_table[{layer, datatype}];
    if (!e) {
      e.reset(new LayerStatus());
      e->layer = layer;
      e->datatype = datatype;
      e->visible = true;
    }
    return e.get();
  }
  LayerFields GetLayerFields(const LayerStatus& s) const override { return {s.visible, s.layer, s.datatype}; }
  CGDSLib* GetLib() override { return lib; }
  CGDSStructure* GetActiveTopStructure() override {
    if (active) return active;
    return lib && !lib->GetStructures().empty() ? lib->GetStructures().front() : nullptr;
  }
  const char* GetActiveTopStructureName() override {
    CGDSStructure* s = GetActiveTopStructure();
    return s ? s->GetName() : nullptr;
  }
  void GetTopStructures(std::vector<CGDSStructure*>& out) override {
    if (lib) lib->GetRootStructures(out);
  }
  const char* GetLibModDate() override { return lib && *lib->GetModDate() ? lib->GetModDate() : nullptr; }
  const char* GetLibAccessDate() override { return lib && *lib->GetAccDate() ? lib->GetAccDate() : nullptr; }

 private:
  std::map<std::pair<short, short>, std::unique_ptr<LayerStatus>> m_table;
};
