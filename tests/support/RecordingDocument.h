// A document for reader tests: keeps the units it is given and records the
// other calls the readers and the layout model make.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "layoutdb/LayoutOwner.h"

class RecordingDocument : public CUnitsDocument {
 public:
  std::vector<std::string> calls;
  // Arguments of the first-pass name registry calls, in order.
  std::vector<std::pair<std::string, CGDSScanStructure*>> strNames;
  std::vector<std::string> refNames;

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
  void AddStrName(const char* name, CGDSScanStructure* s) override {
    calls.push_back("AddStrName");
    strNames.emplace_back(name ? name : "", s);
  }
  void AddStrRefName(const char* name, const void*) override {
    calls.push_back("AddStrRefName");
    refNames.push_back(name ? name : "");
  }
  void MarkUnreferenced() override { calls.push_back("MarkUnreferenced"); }
};
