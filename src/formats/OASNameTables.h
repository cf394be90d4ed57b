// The names of an OASIS read: the CELLNAME and TEXTSTRING tables by
// reference number, and the cells, placements and texts that name a number
// whose name has not been read yet, until END resolves them.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CGDSElement;
class CGDSLib;
class CGDSStructure;

// The name a cell carries while its number has no name yet. It holds a
// control character, which no n-string (every real cell name) can.
std::string OASCellPlaceholder(uint64_t number);

class COASNameTables {
 public:
  // Adds the name of a CELLNAME (record 3, 4) or TEXTSTRING (5, 6) record,
  // by its explicit number or the next implicit one. Throws COASError when
  // the table already has the other form or the number.
  void Add(unsigned type, std::string name, uint64_t explicitNumber);

  const std::string* CellName(uint64_t number) const { return Find(m_cellNames, number); }
  const std::string* TextString(uint64_t number) const { return Find(m_textStrings, number); }
  const std::unordered_map<uint64_t, std::string>& CellNames() const { return m_cellNames.names; }

  // ---- waiting for a name (the read of one library) ----
  // Forgets what waits (START).
  void ClearPending();
  // A cell opened by a number without a name: throws COASError for a number
  // opened twice.
  void AddUnnamedCell(uint64_t number, CGDSStructure* s);
  void AddPendingRef(CGDSElement* e, uint64_t number) { m_pendingRefs.emplace_back(e, number); }
  void AddPendingText(CGDSElement* e, uint64_t number) { m_pendingTexts.emplace_back(e, number); }
  // Names what waited in lib; at END. Throws for a number that never got a
  // name.
  void ResolvePending(CGDSLib& lib);

 private:
  struct Table {
    int form = 0;  // 0 none yet, else the record type of the first entry
    uint64_t nextImplicit = 0;
    std::unordered_map<uint64_t, std::string> names;
  };
  static const std::string* Find(const Table& table, uint64_t number) {
    auto it = table.names.find(number);
    return it == table.names.end() ? nullptr : &it->second;
  }

  Table m_cellNames;
  Table m_textStrings;
  // Cells opened by a number that has no name yet: number -> structure.
  std::map<uint64_t, CGDSStructure*> m_unnamedCells;
  // Placements and texts whose name or string is a number not read yet.
  std::vector<std::pair<CGDSElement*, uint64_t>> m_pendingRefs;
  std::vector<std::pair<CGDSElement*, uint64_t>> m_pendingTexts;
};
