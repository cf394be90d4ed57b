// A document for reader tests: keeps the units it is given and records the
// other calls the readers and the layout model make.
#pragma once
#include <cfloat>
#include <string>
#include <vector>

#include "layoutdb/DocumentServices.h"

class RecordingDocument : public IDocumentServices {
 public:
  double userUnits = FLT_MAX;
  double meterUnits = FLT_MAX;
  std::vector<std::string> calls;

  double GetUserUnits() const override { return userUnits; }
  double GetMeterUnits() const override { return meterUnits; }
  void SetUserUnits(double u) override {
    userUnits = u;
    calls.push_back("SetUserUnits");
  }
  void SetMeterUnits(double u) override {
    meterUnits = u;
    calls.push_back("SetMeterUnits");
  }
  LayerStatus* GetLayerStatus(short, short) override { return nullptr; }
  LayerStatus* GetOrCreateLayerStatus(short, short) override { return nullptr; }
  CGDSLib* GetLib() override { return nullptr; }
  CGDSStructure* GetActiveTopStructure() override { return nullptr; }
  const char* GetActiveTopStructureName() override { return nullptr; }
  CGDSStructure* GetOverlayStructure() override { return nullptr; }
  void GetTopStructures(std::vector<CGDSStructure*>&) override {}
  const char* GetLibModDate() override { return nullptr; }
  const char* GetLibAccessDate() override { return nullptr; }
  void ExtendDataRange(const double*, const CGDSStructure*) override { calls.push_back("ExtendDataRange"); }
  void UpdateMinFeatureSize(const CGDSStructure*) override { calls.push_back("UpdateMinFeatureSize"); }
  void AddStrName(const char*, CGDSScanStructure*) override { calls.push_back("AddStrName"); }
  void AddStrRefName(const char*, const void*) override { calls.push_back("AddStrRefName"); }
  void MarkUnreferenced() override { calls.push_back("MarkUnreferenced"); }
};
