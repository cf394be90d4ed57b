/*
 * Builds and runs the line type chooser. BuildGrid needs SetLayerStatus first. It makes one row
 * per kRowTypes entry, each drawn by a line sample renderer from a private LayerStatus that copies
 * the edited outline colour and width. A double click stores the row's type in chosenType and ends
 * with OK. ReleaseRows, called by the destructor, frees the grid and the row entries.
 */
#include "layers/DlgLineType.h"

#include "layers/OutlineGridCellRenderer.h"

// Row i shows kRowTypes[i]; rowCount, 5, must match this table's length.
const uint32_t CWDlgLineType::kRowTypes[5] = {kOutlineSolid, kOutlineDot, kOutlineShortDash, kOutlineLongDash,
                                               kOutlineDotDash};

// clang-format off
wxBEGIN_EVENT_TABLE(CWDlgLineType, wxDialog)
  EVT_GRID_CELL_LEFT_DCLICK(CWDlgLineType::OnGridDoubleClick)
wxEND_EVENT_TABLE()
// clang-format on

void CWDlgLineType::BuildGrid() {
  // The grid is built once, and only when there is an edited entry; chosenType starts at that
  // entry's current type.
  if (grid || !editedStatus) return;
  wxSize client = GetClientSize();
  grid = new wxGrid(this, wxID_ANY, wxPoint(0, 0), client, wxWANTS_CHARS, "grid");
  grid->CreateGrid(0, 1, wxGrid::wxGridSelectCells);
  grid->SetRowLabelSize(0);
  grid->SetColLabelSize(0);
  grid->EnableEditing(false);
  if (rowCount > 0) grid->AppendRows(rowCount);
  rowStatuses = new LayerStatus*[rowCount]();
  for (int i = 0; i < rowCount; ++i) {
    grid->SetRowSize(i, 25);
    grid->SetColSize(0, client.x);
    auto* row = new LayerStatus;
    row->outlineColor = editedStatus->outlineColor;
    row->outlineWidth = editedStatus->outlineWidth;
    row->outlineType = kRowTypes[i];
    rowStatuses[i] = row;
    grid->SetCellRenderer(i, 0, new CWOutlineGridCellStrRenderer(row, OutlineLineSample));
  }
  chosenType = static_cast<int32_t>(editedStatus->outlineType);
}

void CWDlgLineType::Update() {
  wxDialog::Update();
  RefreshGrid();
}

void CWDlgLineType::RefreshGrid() {
  if (grid) grid->ForceRefresh();
}

void CWDlgLineType::OnGridDoubleClick(wxGridEvent& event) {
  const int row = event.GetRow();
  if (row >= 0 && row < rowCount && rowStatuses && rowStatuses[row])
    chosenType = static_cast<int32_t>(rowStatuses[row]->outlineType);
  event.Skip();
  // When the chooser is not running modally, only the return code is set.
  if (IsModal())
    EndModal(wxID_OK);
  else
    SetReturnCode(wxID_OK);
}

void CWDlgLineType::ReleaseRows() {
  if (grid) {
    grid->ClearGrid();
    delete grid;
    grid = nullptr;
  }
  editedStatus = nullptr;
  if (rowStatuses) {
    for (int i = 0; i < rowCount; ++i) delete rowStatuses[i];
    delete[] rowStatuses;
    rowStatuses = nullptr;
  }
}
