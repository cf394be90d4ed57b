/*
 * Holds the CELLNAME and TEXTSTRING names of a read by reference number and, at END, hands them to
 * the cells, placements and texts that named a number before its name was read. Add fills the two
 * tables; the pending lists gather what waits; ResolvePending renames placeholder structures, sets
 * reference indices and text strings, then empties the lists.
 */
#include "formats/OASNameTables.h"

#include <cinttypes>

#include "base/LayoutError.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"

namespace {

const char* const kReadTitle = "OAS Read Error";

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); }

}  // namespace

std::string OASCellPlaceholder(uint64_t number) { return "\x01" "cell#" + std::to_string(number); }

void COASNameTables::Add(unsigned type, std::string name, uint64_t number) {
  // Records 3 and 4 go to the cell names, 5 and 6 to the text strings.
  Table& table = type <= 4 ? m_cellNames : m_textStrings;
  const bool explicitNumber = type == 4 || type == 6;
  // A table keeps the form of its first record: a record 3 after a record 4 throws.
  if (table.form != 0 && table.form != static_cast<int>(type))
    throw COASError::Format(kReadTitle, "while parsing rec.type %u, already encountered rec.type %d", type, table.form);
  table.form = static_cast<int>(type);
  // Implicit numbers count from 0 per table: the third record 3 gets 2.
  if (!explicitNumber) number = table.nextImplicit++;
  // A repeated number throws; the first name stays.
  if (!table.names.emplace(number, std::move(name)).second) {
    if (explicitNumber) throw COASError::Format(kReadTitle, "reference_number %" PRIu64 " already occured", number);
    throw COASError::Format(kReadTitle, "implicit reference_number %" PRIu64 " already occured", number);
  }
}

void COASNameTables::ClearPending() {
  m_unnamedCells.clear();
  m_pendingRefs.clear();
  m_pendingTexts.clear();
}

void COASNameTables::AddUnnamedCell(uint64_t number, CGDSStructure* s) {
  if (!m_unnamedCells.emplace(number, s).second)
    throw COASError::Format(kReadTitle, "two CELL records with reference number %" PRIu64, number);
}

void COASNameTables::ResolvePending(CGDSLib& lib) {
  for (const auto& cell : m_unnamedCells) {
    const std::string* name = CellName(cell.first);
    if (!name)
      throw COASError::Format("COASReader::ParseCell_RefNum File Error", "could not find accoc.str name for refnum %" PRIu64,
                              cell.first);
    // The real name may not already name a structure, or two structures would share it.
    if (lib.FindStructure(Bytes(*name)))
      throw CGDSError::Format("Assign StrName", "CGDSLib::SetStrName Structure %s found again!", name->c_str());
    lib.RenameStructure(Bytes(OASCellPlaceholder(cell.first)), Bytes(*name), static_cast<int>(name->size()));
  }
  for (const auto& ref : m_pendingRefs) {
    const std::string* name = CellName(ref.second);
    if (!name)
      throw COASError::Format(kReadTitle, "COASReader::ParsePlacement_R could not find ref %" PRIu64, ref.second);
    int index = -1;
    lib.LocateNdx4Sname(Bytes(*name), &index);
    ref.first->SetRefNameIndex(index);
  }
  for (const auto& text : m_pendingTexts) {
    const std::string* string = TextString(text.second);
    if (!string)
      throw COASError::Format(kReadTitle, "COASReader::ParseText_Rec could not find ref %" PRIu64, text.second);
    // An empty string leaves the text as it is.
    if (!string->empty()) text.first->SetString(string->c_str());
  }
  ClearPending();
}
