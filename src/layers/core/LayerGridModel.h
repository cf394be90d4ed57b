// What the layer settings dialog edits, without the toolkit: a working copy
// of a document's layer entries shown as grid rows in layer-key order, the
// backup to return to on Cancel, the dialog's two mode flags and the rules of
// the flag cells, the "all" check boxes, the edits of the patterns-and-colours
// dialog and reading a layers file into the working copy.
#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "layers/core/LayerStatus.h"
#include "layers/core/LayersCsv.h"

// Columns of the layer grid.
enum LayerGridColumn : int {
  kColVisible = 0,
  kColLayer = 1,
  kColDatatype = 2,
  kColFillSolid = 3,
  kColDrawHatch = 4,
  kColFillColor = 5,
  kColOutlineColor = 6,
  kColDescription = 7,
  kLayerGridColumns = 8,
};

// The column headers, in column order.
extern const char* const kLayerGridHeaders[kLayerGridColumns];

// Whether a single click on the column toggles a flag (Visible, Fill Solid
// Color, Draw Hatch); a double click on any other column edits the row.
bool IsFlagColumn(int column);

class CLayerGridModel {
 public:
  CLayerGridModel() = default;
  ~CLayerGridModel();
  CLayerGridModel(const CLayerGridModel&) = delete;
  CLayerGridModel& operator=(const CLayerGridModel&) = delete;

  // Replaces the working copy by copies of the source's entries (null ones are
  // passed over) and rebuilds the rows; null empties it. The backup stays.
  void SetLayers(const LayerStatusMap* source);
  // Frees the working copy and the backup.
  void Clear();

  int RowCount() const { return static_cast<int>(m_rows.size()); }
  // The working entry of the row; null for a row outside the grid.
  LayerStatus* RowEntry(int row) const;
  // The row of the pair, or -1.
  int FindRow(int32_t layer, int32_t datatype) const;
  // The working entry of the pair; values outside the 16-bit range of layers
  // and datatypes have none.
  LayerStatus* FindWorkingEntry(int32_t layer, int32_t datatype) const;

  // The text of a cell. A false flag is "" (falseAsZero: "0"); a datatype of
  // -1 is empty; sample columns are empty; "" outside the grid.
  std::string CellText(int row, int column, bool falseAsZero = false) const;

  // Flips the flag of a flag cell; Fill Solid Color and Draw Hatch also turn
  // Outline All off. False (nothing changed) for other cells.
  bool ToggleFlag(int row, int column);
  // Sets the flag of a flag column in every row: the "Visible All", "Fill
  // Solid All" and "Draw Hatch All" check boxes. The two fill columns also set
  // Outline All to the opposite of on.
  void SetAllFlags(int column, bool on);

  // Copies the edited attributes into the working entry of its pair (the
  // patterns-and-colours dialog's OK); false when there is none.
  bool UpdateWorkingEntry(const LayerStatus& edited);

  // Keeps a copy of the working entries and of the two flags; RestoreBackup
  // makes them current again (the rows keep their order: the backup holds
  // the same pairs).
  void SaveBackup();
  void RestoreBackup();

  // Reads a layers file (or a 3D layers file) into the working entries: all
  // or nothing. Returns the rows that changed.
  std::vector<int> ReadLayersFile(std::istream& in, const std::string& fileName, const CsvMessageSink& report,
                                  bool* applied = nullptr);
  std::vector<int> ReadLayersFile(const std::string& path, const CsvMessageSink& report, bool* applied = nullptr);

  const LayerStatusMap& Working() const { return m_working; }
  const LayerStatusMap& Backup() const { return m_backup; }

  bool outlineAll = true;   // "Outline All": the canvas draws outlines only
  bool instantView = true;  // "Instant View After Click": apply every change
  bool savedOutlineAll = true;
  bool savedInstantView = true;

 private:
  std::vector<int> RowsOf(const LayersCsvReadResult& result) const;

  LayerStatusMap m_working;
  LayerStatusMap m_backup;
  std::vector<LayerStatus*> m_rows;  // into m_working, in key order
};

// Copies of the entries of source, each under its own key; null ones skipped.
void CopyLayerStatusMap(const LayerStatusMap& source, LayerStatusMap& destination);
