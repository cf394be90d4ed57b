/*
 * Holds the layer dialog's editable state: m_working owns copies of a document's entries, and
 * m_rows points into it in ascending key order, so row r is the r-th pair. Every row access goes
 * through RowEntry, which checks bounds. SaveBackup copies the working entries and both mode flags
 * into m_backup. RestoreBackup writes the saved attributes back onto the same working objects, so
 * the row pointers stay valid. Reading a layers file edits m_working in place and turns the
 * changed entries back into row indices.
 */
#include "layers/core/LayerGridModel.h"

#include <unordered_map>

const char* const kLayerGridHeaders[kLayerGridColumns] = {
    "Visible", "Layer#", "DataType", "Fill Solid Color", "Draw Hatch", "Fill Color", "Outline Color", "Description",
};

bool IsFlagColumn(int column) {
  return column == kColVisible || column == kColFillSolid || column == kColDrawHatch;
}

// Each copy is stored under the key of its own layer and datatype, not under the key it had in
// source.
void CopyLayerStatusMap(const LayerStatusMap& source, LayerStatusMap& destination) {
  // The destination's old entries are deleted first, so any pointer into them is dead after this
  // call.
  FreeLayerStatusMap(destination);
  for (const auto& [key, entry] : source) {
    if (!entry) continue;
    auto* copy = new LayerStatus;
    copy->Assign(*entry);
    destination.emplace(LayerMapKey(copy->layer, copy->datatype), copy);
  }
}

// The model owns both maps' entries, which is why copying it is deleted.
CLayerGridModel::~CLayerGridModel() { Clear(); }

void CLayerGridModel::Clear() {
  // Rows are dropped before their entries are freed, so no row is left pointing at a deleted
  // entry.
  m_rows.clear();
  FreeLayerStatusMap(m_working);
  FreeLayerStatusMap(m_backup);
}

void CLayerGridModel::SetLayers(const LayerStatusMap* source) {
  m_rows.clear();
  FreeLayerStatusMap(m_working);
  if (source) CopyLayerStatusMap(*source, m_working);
  // m_rows holds raw pointers into m_working, so anything that frees or refills m_working must
  // rebuild m_rows as well.
  for (const auto& [key, entry] : m_working) m_rows.push_back(entry);
}

LayerStatus* CLayerGridModel::RowEntry(int row) const {
  if (row < 0 || row >= RowCount()) return nullptr;
  return m_rows[static_cast<size_t>(row)];
}

LayerStatus* CLayerGridModel::FindWorkingEntry(int32_t layer, int32_t datatype) const {
  // The range is checked before narrowing; without it a value such as 65537 would wrap to 1 and
  // find another pair's entry.
  if (layer < 0 || layer > kMaxLayerNumber || datatype < 0 || datatype > kMaxLayerNumber) return nullptr;
  return FindLayerStatus(m_working, static_cast<uint16_t>(layer), static_cast<uint16_t>(datatype));
}

int CLayerGridModel::FindRow(int32_t layer, int32_t datatype) const {
  const LayerStatus* entry = FindWorkingEntry(layer, datatype);
  // This is a pointer comparison over every row; a pair with no entry skips the loop and gives -1.
  for (int r = 0; entry && r < RowCount(); ++r) {
    if (m_rows[static_cast<size_t>(r)] == entry) return r;
  }
  return -1;
}

std::string CLayerGridModel::CellText(int row, int column, bool falseAsZero) const {
  const LayerStatus* e = RowEntry(row);
  if (!e) return std::string();
  // For example, a false Visible gives "" in the grid but "0" when falseAsZero is set.
  auto flag = [falseAsZero](bool on) { return std::string(on ? "1" : (falseAsZero ? "0" : "")); };
  switch (column) {
    case kColVisible: return flag(e->visible);
    case kColLayer: return std::to_string(e->layer);
    case kColDatatype: return std::to_string(e->datatype);
    case kColFillSolid: return flag(e->fillSolid);
    case kColDrawHatch: return flag(e->drawHatch);
    case kColDescription: return e->description ? *e->description : std::string();
    // The two colour columns fall here and stay empty, because their cells show samples instead of
    // text.
    default: return std::string();
  }
}

bool CLayerGridModel::ToggleFlag(int row, int column) {
  LayerStatus* e = RowEntry(row);
  if (!e) return false;
  switch (column) {
    case kColVisible:
      // Visible does not touch outlineAll; only the two fill flags do.
      e->visible = !e->visible;
      return true;
    case kColFillSolid:
      outlineAll = false;
      e->fillSolid = !e->fillSolid;
      return true;
    case kColDrawHatch:
      outlineAll = false;
      e->drawHatch = !e->drawHatch;
      return true;
    default:
      return false;
  }
}

void CLayerGridModel::SetAllFlags(int column, bool on) {
  if (!IsFlagColumn(column)) return;
  // For example, checking "Fill Solid All" (on = true) clears outlineAll, and unchecking it sets
  // outlineAll again.
  if (column != kColVisible) outlineAll = !on;
  for (LayerStatus* e : m_rows) {
    if (column == kColVisible) e->visible = on;
    if (column == kColFillSolid) e->fillSolid = on;
    if (column == kColDrawHatch) e->drawHatch = on;
  }
}

bool CLayerGridModel::UpdateWorkingEntry(const LayerStatus& edited) {
  LayerStatus* e = FindWorkingEntry(edited.layer, edited.datatype);
  if (!e) return false;
  // Assign also copies layer and datatype, which equal the lookup key, so the entry keeps its map
  // slot and row. An edit without a pattern keeps the entry's own pattern.
  e->Assign(edited);
  return true;
}

void CLayerGridModel::SaveBackup() {
  savedOutlineAll = outlineAll;
  savedInstantView = instantView;
  // The previous backup is freed inside the copy, so only the latest save can be restored.
  CopyLayerStatusMap(m_working, m_backup);
}

void CLayerGridModel::RestoreBackup() {
  outlineAll = savedOutlineAll;
  instantView = savedInstantView;
  // Entries stay where the rows point; only their attributes go back. A pair
  // the backup lacks keeps its values.
  for (const auto& [key, saved] : m_backup) {
    auto it = m_working.find(key);
    // The saved attributes are assigned onto the existing object instead of replacing it, which
    // keeps m_rows valid.
    if (it != m_working.end() && it->second && saved) it->second->Assign(*saved);
  }
}

std::vector<int> CLayerGridModel::RowsOf(const LayersCsvReadResult& result) const {
  std::unordered_map<const LayerStatus*, int> rowOf;
  // The pointer-to-row index is built once, so each changed entry costs one lookup. Changed
  // entries not in the grid are dropped.
  for (int r = 0; r < RowCount(); ++r) rowOf.emplace(m_rows[static_cast<size_t>(r)], r);
  std::vector<int> rows;
  for (const LayerStatus* e : result.changed) {
    auto it = rowOf.find(e);
    if (it != rowOf.end()) rows.push_back(it->second);
  }
  return rows;
}

std::vector<int> CLayerGridModel::ReadLayersFile(std::istream& in, const std::string& fileName,
                                                 const CsvMessageSink& report, bool* applied) {
  LayersCsvReadResult result = ReadLayersCsv(in, fileName, m_working, report);
  // applied is optional; the returned rows follow the order of result.changed.
  if (applied) *applied = result.applied;
  return RowsOf(result);
}

std::vector<int> CLayerGridModel::ReadLayersFile(const std::string& path, const CsvMessageSink& report,
                                                 bool* applied) {
  LayersCsvReadResult result = ReadLayersCsv(path, m_working, report);
  if (applied) *applied = result.applied;
  return RowsOf(result);
}
