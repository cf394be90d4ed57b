// Builds layout libraries in code through the library's builder operations,
// the way the readers do:
//   LibBuilder b;
//   b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 10).End();
//   b.Struct("TOP").SRef("LEAF", 100, 0).ARef("LEAF", 3, 2, 0, 0, 60, 0, 0, 40).End();
//   CGDSLib* lib = b.lib();  // owned by the builder
#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/PrivateHeap.h"

// A document that records what the model tells it.
class TestDocument : public CUnitsDocument {
 public:
  struct Range {
    double box[4];
    int libIndex;
  };
  std::vector<Range> ranges;
  std::vector<const CGDSStructure*> featureUpdates;
  void ExtendDataRange(const double* box, const CGDSStructure* s) override {
    if (box && s) ranges.push_back({{box[0], box[1], box[2], box[3]}, s->libIndex});
  }
  void UpdateMinFeatureSize(const CGDSStructure* s) override { featureUpdates.push_back(s); }
};

// One layer entry per (layer, datatype) pair, as a reader keeps them.
class TestLayers : public ILayerEntrySource {
 public:
  LayerEntry* GetLayerEntry(int layer, int datatype) override {
    auto& e = m_entries[{layer, datatype}];
    if (!e) e.reset(new LayerEntry{layer, datatype});
    return e.get();
  }

 private:
  std::map<std::pair<int, int>, std::unique_ptr<LayerEntry>> m_entries;
};

class LibBuilder {
 public:
  using Pts = std::vector<std::pair<int, int>>;

  explicit LibBuilder(double userUnits = 0.001) : m_lib(new CGDSLib()) { m_lib->userUnits = userUnits; }

  CGDSLib* lib() { return m_lib.get(); }
  TestDocument& doc() { return m_doc; }
  TestLayers& layers() { return m_layers; }
  CGDSStructure* operator[](const char* name) { return m_lib->FindStructure(name); }
  // The element the last builder call filed (null when it was folded).
  CGDSElement* last() { return m_last; }

  LibBuilder& Struct(const std::string& name) {
    auto* s = static_cast<CGDSStructure*>(PrivateHeapAlloc(sizeof(CGDSStructure)));
    s->Init();
    m_lib->AddStructure(s);
    m_lib->SetStrName(reinterpret_cast<const unsigned char*>(name.c_str()), static_cast<int>(name.size()));
    return *this;
  }
  LibBuilder& End() {
    m_lib->EndStructure(&m_doc);
    return *this;
  }

  LibBuilder& Boundary(int layer, int datatype, const Pts& pts) {
    m_lib->NewBoundary();
    return Finish(layer, datatype, pts);
  }
  // A closed rectangle of five points.
  LibBuilder& Rect(int layer, int datatype, int x1, int y1, int x2, int y2) {
    return Boundary(layer, datatype, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}});
  }
  LibBuilder& Box(int layer, int boxtype, int x1, int y1, int x2, int y2) {
    m_lib->NewBox();
    return Finish(layer, boxtype, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}});
  }
  LibBuilder& Path(int layer, int datatype, int width, int pathType, const Pts& pts) {
    m_lib->NewPath();
    m_lib->SetPathType(pathType);
    m_lib->SetWidth(width);
    return Finish(layer, datatype, pts);
  }
  LibBuilder& Text(int layer, int texttype, int x, int y, const char* text) {
    m_lib->NewText();
    m_lib->SetTextType(texttype);
    m_lib->SetString(text);
    return Finish(layer, texttype, {{x, y}});
  }
  LibBuilder& SRef(const char* name, int x, int y, double angle = 0, double mag = 1, bool reflect = false) {
    m_lib->NewSRef();
    m_lib->SetRefName(name);
    Transform(angle, mag, reflect);
    return FinishRef({{x, y}});
  }
  // An array of cols x rows with its three points: origin, origin + cols x
  // column step, origin + rows x row step.
  LibBuilder& ARef(const char* name, int cols, int rows, int x0, int y0, int x1, int y1, int x2, int y2,
                   double angle = 0, double mag = 1, bool reflect = false) {
    m_lib->NewARef();
    m_lib->SetRefName(name);
    m_lib->SetColRow(cols, rows);
    Transform(angle, mag, reflect);
    return FinishRef({{x0, y0}, {x1, y1}, {x2, y2}});
  }

 private:
  void Points(const Pts& pts) {
    m_lib->AllocXY(static_cast<int>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) m_lib->SetXY(static_cast<int>(i), &pts[i].first, &pts[i].second);
  }
  LibBuilder& Finish(int layer, int datatype, const Pts& pts) {
    m_lib->SetLayer(layer);
    if (m_lib->GetCurStructure()->curElem->kind != kElemText) m_lib->SetDataType(datatype);
    Points(pts);
    m_last = m_lib->EndElement(nullptr, m_layers.GetLayerEntry(layer, datatype));
    return *this;
  }
  LibBuilder& FinishRef(const Pts& pts) {
    Points(pts);
    m_last = m_lib->EndElement(nullptr, nullptr);
    return *this;
  }
  void Transform(double angle, double mag, bool reflect) {
    if (!reflect && angle == 0 && mag == 1) return;
    unsigned char strans[2] = {static_cast<unsigned char>(reflect ? 0x80 : 0), 0};
    m_lib->SetStrans(strans, 2);
    if (mag != 1) m_lib->SetMag(mag);
    if (angle != 0) m_lib->SetAngle(angle);
  }

  TestDocument m_doc;
  TestLayers m_layers;
  std::unique_ptr<CGDSLib> m_lib;
  CGDSElement* m_last = nullptr;
};

// Forgets the cached box of every shape of the library, as an element whose
// box was never computed has it: walks must not depend on the cache.
inline void ForgetElementBoxes(CGDSLib* lib) {
  for (CGDSStructure* s : lib->GetStructures()) {
    if (!s->layerGroups) continue;
    for (LayerGroup* g : *s->layerGroups)
      for (CGDSElement* e : g->elems) {
        e->flags &= static_cast<uint8_t>(~kElemBoxValid);
        e->xmin = e->ymin = INT32_MAX;
      }
  }
}
