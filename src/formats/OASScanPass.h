// What the scan pass of an OASIS file fills: one scan library per START ...
// END, its cells, their elements counted by kind on each layer/datatype pair
// and the cells they place; cells and placements naming a number whose
// CELLNAME comes later are named at END.
#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/GDSScanLib.h"

class COASNameTables;
class ILayoutOwner;
struct OASNameRef;

class COASScanPass {
 public:
  // A new library (START); one that no END finished is dropped.
  void Start();
  // A CELL record (named, or by a number without a name yet); a CELL before
  // START is not counted. Throws COASError for a number opened twice.
  void Cell(const std::string& name, bool named, uint64_t number, ILayoutOwner* doc);
  // One element of the kind (a kElem value) on the pair.
  void Shape(uint8_t kind, int64_t layer, int64_t datatype);
  // One placement (an array when repeated, whatever the repetition) of cell,
  // or of none.
  void Placement(const OASNameRef* cell, bool repeated, bool withMagAngle, const COASNameTables& names,
                 ILayoutOwner* doc);
  // END: names what waited, and hands the library over while doc is set.
  void End(const COASNameTables& names, ILayoutOwner* doc);

  const std::vector<std::unique_ptr<CGDSScanLib>>& Libraries() const { return m_libs; }

 private:
  std::unique_ptr<CGDSScanLib> m_lib;             // being filled, until END
  std::vector<std::unique_ptr<CGDSScanLib>> m_libs;  // handed over by END
  // Cells opened, and cells placed, by a number without a name yet.
  std::set<uint64_t> m_unnamedCells;
  struct PendingRef {
    CGDSScanStructure* structure;
    uint64_t number;
    bool withMagAngle;  // PLACEMENT 18 (else 17)
  };
  std::vector<PendingRef> m_pendingRefs;
};
