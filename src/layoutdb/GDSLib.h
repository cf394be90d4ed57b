// One layout library in memory.
#pragma once
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "layoutdb/LayoutTypes.h"

class CGDSLib {
 public:
  CGDSLib() = default;
  virtual ~CGDSLib();

  // Smallest non-zero x and y difference between consecutive points stored so
  // far, database units; INT_MAX until one is seen.
  int32_t minStepX = INT32_MAX;
  int32_t minStepY = INT32_MAX;
  // Size of one database unit in user units and in metres.
  double userUnits = 1.0;
  double meterUnits = 1e-9;

  // Index of name in the name table, appending it when new; false for null.
  bool LocateNdx4Sname(const unsigned char* name, int* index);
  bool LocateNdx4Sname(const char* name, int* index) {
    return LocateNdx4Sname(reinterpret_cast<const unsigned char*>(name), index);
  }
  // The name at index, or null outside the table.
  const char* GetSName(int index) const;

 private:
  struct NameLess {
    bool operator()(const char* a, const char* b) const;
  };
  std::vector<std::string*> m_names;
  std::map<const char*, int32_t, NameLess> m_nameIndex;
};
