/*
 * Fills a scan library record by record while an OASIS file is scanned: Start creates the library,
 * Cell opens a structure in it, each Shape and Placement adds one counted element, and End
 * resolves names and hands the library over. A cell opened by a reference number, or a placed cell
 * whose CELLNAME has not been read yet, is given OASCellPlaceholder(number) and its number is
 * remembered in m_unnamedCells or m_pendingRefs. End looks those numbers up in the name tables and
 * renames the placeholders. Until Start has run, or after End has moved the library away, each
 * call returns at once.
 */
#include "formats/OASScanPass.h"

#include <cinttypes>

#include "base/LayoutError.h"
#include "formats/OASModal.h"
#include "formats/OASNameTables.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/LayoutOwner.h"

namespace {
const char* const kReadTitle = "OAS Read Error";
}  // namespace

// Replacing m_lib destroys any library that an earlier START left without an END handing it over,
// and the pending numbers go with it.
void COASScanPass::Start() {
  m_lib = std::make_unique<CGDSScanLib>();
  m_unnamedCells.clear();
  m_pendingRefs.clear();
}

void COASScanPass::Cell(const std::string& name, bool named, uint64_t number, ILayoutOwner* doc) {
  CGDSScanLib* lib = m_lib.get();
  if (!lib) return;
  // Closes the structure of the previous CELL before the new one is added; without a document,
  // structures are not ended here.
  if (doc) lib->EndStructure(doc);
  lib->AddStructure(new CGDSScanStructure());
  if (named) {
    // A named cell gets its final name now, and the document hears it at once.
    lib->SetStrName(name.c_str(), static_cast<int>(name.size()), doc);
    return;
  }
  // Named at END, when its CELLNAME has been read.
  if (!m_unnamedCells.insert(number).second)
    throw COASError::Format(kReadTitle, "two CELL records with reference number %" PRIu64, number);
  // The placeholder is set without the document, so the document only learns the real name when
  // End renames it.
  const std::string placeholder = OASCellPlaceholder(number);
  lib->SetStrName(placeholder.c_str(), static_cast<int>(placeholder.size()), nullptr);
}

void COASScanPass::Shape(uint8_t kind, int64_t layer, int64_t datatype) {
  CGDSScanLib* lib = m_lib.get();
  if (!lib) return;
  switch (kind) {
    case kElemBox: lib->NewBox(); break;
    case kElemPath: lib->NewPath(); break;
    case kElemText: lib->NewText(); break;
    // Any kind other than box, path or text is counted as a boundary.
    default: lib->NewBoundary(); break;
  }
  lib->SetLayer(static_cast<int>(layer));
  // A text counts under its text type.
  if (kind == kElemText)
    lib->SetTextType(static_cast<int>(datatype));
  else
    lib->SetDataType(static_cast<int>(datatype));
  lib->EndElement();
}

void COASScanPass::Placement(const OASNameRef* cell, bool repeated, bool withMagAngle, const COASNameTables& names,
                             ILayoutOwner* doc) {
  CGDSScanLib* lib = m_lib.get();
  if (!lib) return;
  if (repeated)
    lib->NewARef();  // one array whatever the repetition
  else
    lib->NewSRef();
  if (!cell) {
    // No explicit cell: counted, and no reference recorded.
  } else if (const std::string* name = cell->byNumber ? names.CellName(cell->number) : &cell->name) {
    lib->AddReference(name->c_str(), doc);
  } else {
    // Recorded under a placeholder now and renamed at END.
    lib->AddReference(OASCellPlaceholder(cell->number).c_str(), nullptr);
    CGDSScanStructure* s = lib->GetCurStructure();
    // Only the last pending entry is compared, so placements of one number in a row within one
    // structure leave one entry, while the same number after a different one is recorded again.
    if (s && (m_pendingRefs.empty() || m_pendingRefs.back().structure != s ||
              m_pendingRefs.back().number != cell->number))
      m_pendingRefs.push_back({s, cell->number, withMagAngle});
  }
  lib->EndElement();
}

void COASScanPass::End(const COASNameTables& names, ILayoutOwner* doc) {
  CGDSScanLib* lib = m_lib.get();
  if (!lib) return;  // no START: nothing was counted
  for (uint64_t number : m_unnamedCells) {
    const std::string* name = names.CellName(number);
    // A number opened by CELL that still has no CELLNAME at END makes the whole END fail.
    if (!name)
      throw COASError::Format("COASScanner::ParseCell_RefNum File Error",
                              "could not find accoc.str name for refnum %" PRIu64, number);
    lib->RenamePlaceholder(OASCellPlaceholder(number), *name, doc);
  }
  std::set<uint64_t> renamed;
  for (const auto& ref : m_pendingRefs) {
    const std::string* name = names.CellName(ref.number);
    if (!name)
      throw COASError::Format(kReadTitle,
                              ref.withMagAngle ? "COASScanner::ParsePlacement_Mar could not find ref %" PRIu64
                                               : "COASScanner::ParsePlacement_R could not find ref %" PRIu64,
                              ref.number);
    // Each placed number is renamed once, and not at all when it is also an opened cell, because
    // the loop above already renamed that placeholder.
    if (renamed.insert(ref.number).second && !m_unnamedCells.count(ref.number))
      lib->RenamePlaceholder(OASCellPlaceholder(ref.number), *name, nullptr);
    if (doc) doc->AddStrRefName(name->c_str(), ref.structure);
  }
  m_unnamedCells.clear();
  m_pendingRefs.clear();
  lib->EndElement();
  // Without a document the library stays in m_lib and is dropped by the next Start; after the move
  // m_lib is null.
  if (doc) {
    lib->EndStructure(doc);
    m_libs.push_back(std::move(m_lib));
  }
}
