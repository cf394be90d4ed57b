// What the layout model and the readers need of the document that owns the
// layout being read. The document class implements this interface; readers,
// scanners and model walks receive a pointer to it (null: those steps do
// nothing) and never look at the document otherwise. Tests use a recording
// implementation.
#pragma once
#include <cfloat>
#include <cstdint>
#include <vector>

class CGDSElement;
class CGDSLib;
class CGDSStructure;
class CGDSScanStructure;
class LayerStatus;

// What the model's walks read of a layer entry. The layer styles own the
// entry type; the document reads it for the model, so the model links nothing
// of them.
struct LayerFields {
  bool visible;
  uint16_t layer;
  uint16_t datatype;
};

class ILayoutOwner {
 public:
  virtual ~ILayoutOwner() = default;

  // Size of a database unit in user units and in metres; FLT_MAX until set.
  virtual double GetUserUnits() const = 0;
  virtual double GetMeterUnits() const = 0;
  virtual void SetUserUnits(double units) = 0;
  virtual void SetMeterUnits(double units) = 0;

  // The display attributes of a layer/datatype pair, or null when it has none.
  // Safe for any pair: a pair outside the document's table is found through
  // its overflow map, never through an out-of-range cell.
  virtual LayerStatus* GetLayerStatus(uint16_t layer, uint16_t datatype) = 0;
  // The existing entry or a new one with the layer's default attributes; one
  // atomic step, safe from the drawing and the GUI thread at once.
  virtual LayerStatus* GetOrCreateLayerStatus(uint16_t layer, uint16_t datatype) = 0;
  // The visible flag, layer and datatype of an entry this document handed out.
  virtual LayerFields GetLayerFields(const LayerStatus& entry) const = 0;

  // The library of the document's file, or null.
  virtual CGDSLib* GetLib() = 0;
  virtual CGDSStructure* GetActiveTopStructure() = 0;
  virtual const char* GetActiveTopStructureName() = 0;
  virtual CGDSStructure* GetOverlayStructure() = 0;
  // Appends every top structure of the document's file in library order.
  virtual void GetTopStructures(std::vector<CGDSStructure*>& out) = 0;
  virtual const char* GetLibModDate() = 0;
  virtual const char* GetLibAccessDate() = 0;

  // Unites box (x1, y1, x2, y2 in user units) into the data range kept for the
  // structure's library index; nothing when box or structure is null.
  virtual void ExtendDataRange(const double* box, const CGDSStructure* structure) = 0;
  // Widens the document's feature sizes from the structure's library steps.
  virtual void UpdateMinFeatureSize(const CGDSStructure* structure) = 0;

  // First-pass name registry: a structure defined twice raises CGDSError
  // "Structure %s repeated again! fline:%d" (title "Assign StrName").
  virtual void AddStrName(const char* name, CGDSScanStructure* scanStructure) = 0;
  virtual void AddStrRefName(const char* name, const void* marker) = 0;
  virtual void MarkUnreferenced() = 0;
};

// The display entry of the pair an element is filed and drawn under: its
// layer with its datatype, or its text type for a text (never the raw
// datatype field, which a text leaves unset). Null when the document has none.
// Every walk that looks an element's entry up goes through here.
LayerStatus* GetElementLayerStatus(ILayoutOwner& doc, const CGDSElement& e);
// The same entry, made with the layer's defaults when the document has none.
LayerStatus* GetOrCreateElementLayerStatus(ILayoutOwner& doc, const CGDSElement& e);

// A document that keeps the two units and does nothing else: for tools and
// tests that read layouts without the application.
class CUnitsDocument : public ILayoutOwner {
 public:
  double userUnits = FLT_MAX;
  double meterUnits = FLT_MAX;

  double GetUserUnits() const override { return userUnits; }
  double GetMeterUnits() const override { return meterUnits; }
  void SetUserUnits(double units) override { userUnits = units; }
  void SetMeterUnits(double units) override { meterUnits = units; }
  LayerStatus* GetLayerStatus(uint16_t, uint16_t) override { return nullptr; }
  LayerStatus* GetOrCreateLayerStatus(uint16_t, uint16_t) override { return nullptr; }
  LayerFields GetLayerFields(const LayerStatus&) const override { return {false, 0, 0}; }
  CGDSLib* GetLib() override { return nullptr; }
  CGDSStructure* GetActiveTopStructure() override { return nullptr; }
  const char* GetActiveTopStructureName() override { return nullptr; }
  CGDSStructure* GetOverlayStructure() override { return nullptr; }
  void GetTopStructures(std::vector<CGDSStructure*>&) override {}
  const char* GetLibModDate() override { return nullptr; }
  const char* GetLibAccessDate() override { return nullptr; }
  void ExtendDataRange(const double*, const CGDSStructure*) override {}
  void UpdateMinFeatureSize(const CGDSStructure*) override {}
  void AddStrName(const char*, CGDSScanStructure*) override {}
  void AddStrRefName(const char*, const void*) override {}
  void MarkUnreferenced() override {}
};
