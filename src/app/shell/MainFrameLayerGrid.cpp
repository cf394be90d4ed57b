// The machinery of the frame-wide layer panel: a grid of layer/datatype pairs
// with a visibility column, the tools that add, delete and show or hide its
// layers, and the frame's own layer map whose entries go into the layer
// tables of every open document. The frame builds no such panel: a grid is
// only ever attached to it from outside (AttachLayerGrid), so by default the
// map stays empty and no layer is selected.
#include <wx/grid.h>
#include <wx/numdlg.h>

#include "app/shell/LayerGridPanel.h"
#include "app/shell/MainFrame.h"
#include "document/BriselDoc.h"
#include "layers/LayerStatusWx.h"
#include "view/BriselScrWindow.h"
#include "view/core/LayerStyleCopy.h"

namespace {

// Columns of the layer grid.
constexpr int kColMarker = 0, kColVisible = 1, kColColour = 2, kColLayer = 3, kColDatatype = 4;

// Fails on any cell text that is not a whole number, an empty cell included, so such a row maps to
// no layer.
bool ReadNumber(const wxString& text, long* out) { return text.ToLong(out); }

}  // namespace

// Draws the cell text as usual and, only in a selected cell, a small red right-pointing triangle
// centred in it; for a rect at (0,0) of 20×10 the points are (10,2), (13,5) and (10,8).
void MyGridActiveCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                                    int col, bool isSelected) {
  wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
  if (!isSelected) return;
  const int cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
  const wxPoint triangle[3] = {wxPoint(cx, cy - 3), wxPoint(cx + 3, cy), wxPoint(cx, cy + 3)};
  dc.SetPen(*wxRED_PEN);
  dc.SetBrush(*wxRED_BRUSH);
  dc.DrawPolygon(3, triangle);
}

// Unbinding the old grid keeps its clicks from reaching the frame once it is replaced; the
// selected row is reset because its index belonged to that grid, and a null grid just detaches.
void CWMainFrame::AttachLayerGrid(wxGrid* grid) {
  if (wxGrid* old = m_layerGrid.get()) {
    old->Unbind(wxEVT_GRID_SELECT_CELL, &CWMainFrame::OnLayerGridSelectCell, this);
    old->Unbind(wxEVT_GRID_CELL_LEFT_CLICK, &CWMainFrame::OnLayerGridLeftClick, this);
  }
  m_layerGrid = grid;
  m_gridSelectedRow = -1;
  if (!grid) return;
  grid->Bind(wxEVT_GRID_SELECT_CELL, &CWMainFrame::OnLayerGridSelectCell, this);
  grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CWMainFrame::OnLayerGridLeftClick, this);
}

// Maps a row to the frame's entry through the numbers in its layer and datatype cells; returns
// null for a row out of range, a grid without a datatype column, non-numeric cells or a pair
// absent from the map.
LayerStatus* CWMainFrame::GridRowLayer(int row) const {
  wxGrid* grid = m_layerGrid.get();
  if (!grid || row < 0 || row >= grid->GetNumberRows() || grid->GetNumberCols() <= kColDatatype) return nullptr;
  long layer = 0, datatype = 0;
  if (!ReadNumber(grid->GetCellValue(row, kColLayer), &layer) ||
      !ReadNumber(grid->GetCellValue(row, kColDatatype), &datatype))
    return nullptr;
  // Checked before the casts so a negative or oversized number cannot wrap into some other layer's
  // key.
  if (layer < 0 || layer > kMaxLayerNumber || datatype < 0 || datatype > kMaxLayerNumber) return nullptr;
  return FindLayerStatus(m_globLayers, static_cast<uint16_t>(layer), static_cast<uint16_t>(datatype));
}

const LayerStatus* CWMainFrame::GetSelectedGridLayer() const {
  if (m_globLayers.empty() || !m_layerGrid || m_gridSelectedRow < 0) return nullptr;
  return GridRowLayer(m_gridSelectedRow);
}

// The entry goes into the map before any row is made: a pair already present is freed at once and
// adds no row, so each pair appears once.
void CWMainFrame::AddGridLayer(int layer, int datatype, bool select) {
  wxGrid* grid = m_layerGrid.get();
  if (!grid || layer < 0 || layer > kMaxLayerNumber || datatype < 0 || datatype > kMaxLayerNumber) return;
  LayerStatus* entry = CreateDefaultLayerStatus(static_cast<uint16_t>(layer), static_cast<uint16_t>(datatype));
  if (!m_globLayers.emplace(LayerMapKey(entry->layer, entry->datatype), entry).second) {
    delete entry;
    return;
  }
  if (!grid->AppendRows(1)) return;
  const int row = grid->GetNumberRows() - 1;
  grid->SetCellRenderer(row, kColMarker, new MyGridActiveCellRenderer);
  grid->SetCellValue(row, kColVisible, "1");
  grid->SetCellRenderer(row, kColVisible, new wxGridCellBoolRenderer);
  grid->SetCellEditor(row, kColVisible, new wxGridCellBoolEditor);
  grid->SetCellBackgroundColour(row, kColColour, ToWxColour(entry->fillColor));
  grid->SetCellValue(row, kColLayer, wxString::Format("%d", layer));
  grid->SetCellValue(row, kColDatatype, wxString::Format("%d", datatype));
  // Every cell is read-only, so the visibility box is flipped only through the left-click handler,
  // never by the bool editor.
  for (int col = kColMarker; col <= kColDatatype; ++col) grid->SetReadOnly(row, col);
  if (select) {
    grid->SelectRow(row);
    m_gridSelectedRow = row;
  }
}

void CWMainFrame::OnGlobLayerAdd(wxCommandEvent&) {
  // wxGetNumberFromUser gives -1 on cancel or on a value outside 0..256, which is what the
  // negative test catches.
  const long layer = wxGetNumberFromUser("Enter layer number", "", "Layer Properties", 0, 0, 256, nullptr);
  if (layer < 0) {
    Ask("Invalid layer number", "Message", wxOK);
    return;
  }
  const long datatype = wxGetNumberFromUser("Enter data type", "", "Layer Properties", 0, 0, 256, nullptr);
  if (datatype < 0) {
    Ask("Invalid data type", "Message", wxOK);
    return;
  }
  // AddGridLayer still rejects numbers above kMaxLayerNumber.
  AddGridLayer(static_cast<int>(layer), static_cast<int>(datatype), true);
}

// Removes the selected row's entry from the map and frees it before the row goes, then selects the
// row that slid into its place or the new last row: deleting row 2 of 3 selects row 1.
void CWMainFrame::OnGlobLayerDelete(wxCommandEvent&) {
  wxGrid* grid = m_layerGrid.get();
  if (!grid || grid->GetNumberRows() == 0) return;
  const int row = m_gridSelectedRow;
  LayerStatus* entry = GridRowLayer(row);
  if (!entry) return;
  // No document holds the frame's entries: they go at once.
  m_globLayers.erase(LayerMapKey(entry->layer, entry->datatype));
  entry->FreeOwned();
  delete entry;
  grid->DeleteRows(row, 1);
  const int rows = grid->GetNumberRows();
  m_gridSelectedRow = rows == 0 ? -1 : std::min(row, rows - 1);
  if (m_gridSelectedRow >= 0) grid->SelectRow(m_gridSelectedRow);
}

// Passing null makes ApplyGlobalLayers push the whole map, not a single entry.
void CWMainFrame::SetAllGlobalLayersVisible(bool visible) {
  for (auto& [key, entry] : m_globLayers)
    if (entry) entry->visible = visible;
  ApplyGlobalLayers(nullptr);
}

void CWMainFrame::OnGlobLayersAllVisible(wxCommandEvent&) { SetAllGlobalLayersVisible(true); }
void CWMainFrame::OnGlobLayersAllInvisible(wxCommandEvent&) { SetAllGlobalLayersVisible(false); }
void CWMainFrame::OnGlobLayerProperties(wxCommandEvent&) { ApplyViewSettings(); }

// Acts on the stored selected row, so callers must set m_gridSelectedRow first, as the left-click
// handler does; the cell text is rewritten to match the new state.
void CWMainFrame::ToggleGridLayerVisible(int row) {
  (void)row;  // the selected row is the one toggled
  wxGrid* grid = m_layerGrid.get();
  LayerStatus* entry = GridRowLayer(m_gridSelectedRow);
  if (!grid || !entry) return;
  entry->visible = !entry->visible;
  grid->SetCellValue(m_gridSelectedRow, kColVisible, entry->visible ? "1" : "0");
  ApplyGlobalLayers(entry);
}

// Skip lets the grid still carry out its own selection.
void CWMainFrame::OnLayerGridSelectCell(wxGridEvent& event) {
  m_gridSelectedRow = event.GetRow();
  event.Skip();
}

void CWMainFrame::OnLayerGridLeftClick(wxGridEvent& event) {
  m_gridSelectedRow = event.GetRow();
  if (event.GetCol() == kColVisible) ToggleGridLayerVisible(event.GetRow());
  event.Skip();
}

// Visits each open layout document whose first view has a canvas and pushes either one entry or
// the whole frame map into its layer set, redrawing only when at least one layer there changed.
void CWMainFrame::ApplyGlobalLayers(const LayerStatus* entry) {
  wxDocManager* manager = GetDocumentManager();
  if (!manager) return;
  for (wxObject* obj : manager->GetDocuments()) {
    auto* doc = dynamic_cast<CWBriselDoc*>(static_cast<wxDocument*>(obj));
    auto* view = doc ? dynamic_cast<CWBriselView*>(doc->GetFirstView()) : nullptr;
    CWBriselScrWindow* canvas = view ? view->GetCanvas() : nullptr;
    if (!canvas) continue;
    // The drawings read the layer entries.
    doc->StopViewDrawings();
    const int updated = entry ? ApplyToMatching(*entry, doc->GetLayerSet())
                              : ApplyLayerStatusMap(m_globLayers, doc->GetLayerSet());
    if (updated > 0) canvas->Redraw();
  }
}

// Frees every entry the frame map still holds.
void CWMainFrame::FreeGlobalLayerMap() { FreeLayerStatusMap(m_globLayers); }
