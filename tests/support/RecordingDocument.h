// A document for reader tests: keeps the units it is given and records the
// other calls the readers and the layout model make.
#pragma once
#include <string>
#include <vector>

#include "layoutdb/DocumentServices.h"

class RecordingDocument : public CUnitsDocument {
 public:
  std::vector<std::string> calls;

  void SetUserUnits(double u) override {
    userUnits = u;
    calls.push_back("SetUserUnits");
  }
  void SetMeterUnits(double u) override {
    meterUnits = u;
    calls.push_back("SetMeterUnits");
  }
  void ExtendDataRange(const double*, const CGDSStructure*) override { calls.push_back("ExtendDataRange"); }
  void UpdateMinFeatureSize(const CGDSStructure*) override { calls.push_back("UpdateMinFeatureSize"); }
  void AddStrName(const char*, CGDSScanStructure*) override { calls.push_back("AddStrName"); }
  void AddStrRefName(const char*, const void*) override { calls.push_back("AddStrRefName"); }
  void MarkUnreferenced() override { calls.push_back("MarkUnreferenced"); }
};
