/*
 * Drives the layers dialog. The constructor loads the XRC dialog, puts a grid in its placeholder
 * and binds every button, check box and grid event; ShowForHost creates the dialog for a host or
 * shows it again. Edits go into the CLayerGridModel's working copy, and the grid's cells are
 * rewritten from it, a whole row by FillRow or a single cell. ApplyNow hands the working copy and
 * the Outline All flag to the host and redraws; while model.instantView is set, each edit calls it
 * at once. SaveBackup when the dialog is shown and RestoreBackup on Cancel after a preview bracket
 * a session.
 */
#include "layers/DlgLayersSettings.h"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Host.h"
#include "base/Utils.h"
#include "layers/DlgPatternsColors.h"
#include "layers/GridEvtHandler.h"
#include "layers/LayerStatusWx.h"
#include "layers/OutlineGridCellRenderer.h"

namespace {

// A message box through the host (the main frame's box in the viewer).
void ShowBox(const std::string& caption, const std::string& text, bool error) {
  Host().ShowMessage(caption, text, error);
}

// Returns the path of a CSV (or any) file the user picked, the save dialog asking before it
// overwrites; an empty string when the dialog ends with anything but OK, which callers take as a
// cancel.
wxString ChooseLayersFile(wxWindow* parent, bool save) {
  wxFileDialog dialog(parent, "Choose output file", "", "", "csv files (*.csv)|*.csv|all files (*.*)|*.*",
                      save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN, wxDefaultPosition, wxDefaultSize,
                      "filedlg");
  if (dialog.ShowModal() != wxID_OK) return wxString();
  return dialog.GetPath();
}

// Puts one newline between lines and none at the end: {"a", "b"} gives "a\nb", and an empty list
// gives an empty string. A leading empty line leaves all empty, so {"", "b"} gives "b".
std::string Join(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += (all.empty() ? "" : "\n") + l;
  return all;
}

// Null when the XRC dialog has no control of that name or it is not a check box; every caller
// tests the result before using it.
wxCheckBox* CheckBox(wxWindow* dialog, const char* name) {
  return dynamic_cast<wxCheckBox*>(dialog->FindWindow(XRCID(name)));
}

}  // namespace

CWDlgLayersSettings::CWDlgLayersSettings(wxWindow* parent) : fileChooser(ChooseLayersFile) {
  // The XRC dialog must be loaded first, because InitState looks up the mode check boxes in it.
  wxXmlResource::Get()->LoadDialog(this, parent, "dlg_layers_settings");
  InitState();
  // The grid starts with no rows; CreateGrid sizes it to the model once layers are set.
  grid = new wxGrid(this, wxID_ANY, wxPoint(0, 0), wxSize(50, 100), wxWANTS_CHARS, "grid");
  grid->CreateGrid(0, columnCount, wxGrid::wxGridSelectCells);
  wxXmlResource::Get()->AttachUnknownControl("grid_placeholder", grid, this);
  // The pushed handler sees the grid's events before the grid does; ClearLayers pops and deletes
  // it before it deletes the grid.
  gridHandler = new MyGrdEvtHandler(grid, this);
  grid->PushEventHandler(gridHandler);

  // Grid events propagate from the grid up to the dialog, so these bindings need no id.
  Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CWDlgLayersSettings::OnGridCellLeftClick, this);
  Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CWDlgLayersSettings::OnGridCellLeftDClick, this);
  Bind(wxEVT_BUTTON, &CWDlgLayersSettings::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CWDlgLayersSettings::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, &CWDlgLayersSettings::Apply, this, wxID_PREVIEW);
  Bind(wxEVT_BUTTON, &CWDlgLayersSettings::OnReadLayers, this, XRCID("btn_read_layers"));
  Bind(wxEVT_BUTTON, &CWDlgLayersSettings::OnWriteLayers, this, XRCID("btn_write_layers"));
  Bind(wxEVT_CHECKBOX, &CWDlgLayersSettings::OnSelectAll, this, XRCID("checkbox_select_all"));
  Bind(wxEVT_CHECKBOX, &CWDlgLayersSettings::OnFillSolidAll, this, XRCID("checkbox_fillsolid_all"));
  Bind(wxEVT_CHECKBOX, &CWDlgLayersSettings::OnDrawHatchAll, this, XRCID("checkbox_drawhatch_all"));
  Bind(wxEVT_CHECKBOX, &CWDlgLayersSettings::OnOutlineMode, this, XRCID("checkbox_outline_mode"));
  Bind(wxEVT_CHECKBOX, &CWDlgLayersSettings::OnInstClickMode, this, XRCID("checkbox_inst_clk_mode"));
  Bind(wxEVT_SIZE, &CWDlgLayersSettings::OnSize, this);
}

// The host drops its pointer to this dialog before the grid and the model's copies are freed.
CWDlgLayersSettings::~CWDlgLayersSettings() {
  if (host) host->ForgetLayersDialog(this);
  ClearLayers();
}

// Sets both modes on and clears the pointers and state flags, then ticks the two mode check boxes
// to match.
void CWDlgLayersSettings::InitState() {
  columnCount = kLayerGridColumns;
  model.outlineAll = true;
  model.instantView = true;
  busy = false;
  previewed = false;
  host = nullptr;
  patternsDialog = nullptr;
  if (wxCheckBox* b = CheckBox(this, "checkbox_outline_mode")) b->SetValue(model.outlineAll);
  if (wxCheckBox* b = CheckBox(this, "checkbox_inst_clk_mode")) b->SetValue(model.instantView);
}

// With no host, the dialog passed in comes back untouched, even when it is null. A new dialog gets
// its layers and host before CreateGrid, because the grid's rows come from the model. The host's
// modes go into the model before the backup is taken.
CWDlgLayersSettings* CWDlgLayersSettings::ShowForHost(ILayersDialogHost* host, CWDlgLayersSettings* dialog,
                                                      wxWindow* parent) {
  if (!host) return dialog;
  if (!dialog) {
    dialog = new CWDlgLayersSettings(parent);
    const std::string path = host->GetDocumentPath().utf8_string();
    dialog->SetTitle(wxString::Format("Layers:%s", wxString::FromUTF8(GetFileBaseName(path.c_str()))));
    dialog->SetLayers(host->GetDocumentLayers());
    dialog->host = host;
    dialog->CreateGrid();
    dialog->SetOutlineMode(host->GetOutlineOnly());
    dialog->SetInstClickMode(host->GetInstantView());
    dialog->SaveBackup();
    dialog->SetSize(wxSize(100, 100));
    dialog->Show();
    dialog->RefreshCellEditors();
    return dialog;
  }
  // The working copy is never read from the document again: edits that were
  // not applied are offered again, and taken into the backup.
  dialog->SaveBackup();
  // An existing dialog keeps its working copy and grid; it is only brought to the front and
  // repainted.
  dialog->Raise();
  dialog->Show();
  dialog->RefreshCellEditors();
  return dialog;
}

// Deletes or appends rows until there is one per model row, relabels every column and refills each
// row as not refreshed. Returns false only when there is no grid.
bool CWDlgLayersSettings::CreateGrid() {
  if (!grid) return false;
  const int n = model.RowCount();
  if (grid->GetNumberRows() > n) grid->DeleteRows(n, grid->GetNumberRows() - n);
  if (grid->GetNumberRows() < n) grid->AppendRows(n - grid->GetNumberRows());
  for (int c = 0; c < columnCount; ++c) {
    grid->SetColLabelValue(c, kLayerGridHeaders[c]);
    grid->AutoSizeColLabelSize(c);
  }
  // Row numbers: 20 pixels, or as wide as the last number needs.
  const int numberWidth = grid->GetTextExtent(wxString::Format("%d", n)).x + 8;
  grid->SetRowLabelSize(std::max(20, numberWidth));
  for (int c : {kColVisible, kColFillSolid, kColDrawHatch}) grid->SetColFormatBool(c);
  for (int r = 0; r < n; ++r) FillRow(r, model.RowEntry(r), false);
  return true;
}

// Writes every cell of the row from the model and makes it read-only. Flag columns get a check box
// renderer and the two colour columns a renderer that draws the entry's sample. When the row is
// refreshed, the remaining text cells turn light grey.
void CWDlgLayersSettings::FillRow(int r, const LayerStatus* entry, bool refreshed) {
  for (int c = 0; c < columnCount; ++c) {
    grid->SetCellValue(r, c, wxString::FromUTF8(model.CellText(r, c, refreshed)));
    // Flags change by a click only; the other cells by a double click.
    grid->SetReadOnly(r, c, true);
    if (IsFlagColumn(c)) {
      grid->SetCellRenderer(r, c, new wxGridCellBoolRenderer);
      grid->SetCellAlignment(r, c, wxALIGN_CENTRE, wxALIGN_CENTRE);
    } else if (c == kColFillColor) {
      // The renderer's constructor takes a non-const entry, hence the cast.
      grid->SetCellRenderer(r, c, new CWOutlineGridCellStrRenderer(const_cast<LayerStatus*>(entry), FillSample));
    } else if (c == kColOutlineColor) {
      grid->SetCellRenderer(r, c,
                            new CWOutlineGridCellStrRenderer(const_cast<LayerStatus*>(entry), OutlineColorSwatch));
    } else if (refreshed) {
      grid->SetCellBackgroundColour(r, c, *wxLIGHT_GREY);
    }
  }
}

void CWDlgLayersSettings::RefreshGridRow(int row, const LayerStatus* entry) {
  // A stale row index writes nothing: the row must lie inside the grid and still belong to the
  // same entry in the model.
  if (!entry || !grid || row < 0 || row >= grid->GetNumberRows() || model.RowEntry(row) != entry) return;
  FillRow(row, entry, true);
}

void CWDlgLayersSettings::RefreshCellEditors() {
  if (grid) grid->ForceRefresh();
}

void CWDlgLayersSettings::SaveBackup() {
  // A backup is taken only when both mode check boxes exist, as RestoreBackup needs them.
  if (!CheckBox(this, "checkbox_outline_mode") || !CheckBox(this, "checkbox_inst_clk_mode")) return;
  model.SaveBackup();
}

// Each check box is set back from its saved mode before the model restores its copy; if either
// check box is missing, the model is not restored.
void CWDlgLayersSettings::RestoreBackup() {
  wxCheckBox* outline = CheckBox(this, "checkbox_outline_mode");
  if (!outline) return;
  outline->SetValue(model.savedOutlineAll);
  wxCheckBox* instant = CheckBox(this, "checkbox_inst_clk_mode");
  if (!instant) return;
  instant->SetValue(model.savedInstantView);
  model.RestoreBackup();
}

void CWDlgLayersSettings::Apply(wxCommandEvent&) { ApplyNow(); }

// Returns false only while the host is drawing. With no host it returns true without applying
// anything or marking a preview. Otherwise the host takes the working copy, previewed is set so
// that Cancel will undo it, and the canvas is redrawn with the Outline All flag.
bool CWDlgLayersSettings::ApplyNow() {
  wxBusyCursor wait;
  // Refused while the canvas draws: the edits stay in the working copy.
  if (host && host->IsDrawing()) {
    ShowBox("Message", "Please wait for drawing to finish", false);
    return false;
  }
  if (!host) return true;
  host->ApplyDocumentLayers(model.Working());
  previewed = true;
  host->SetOutlineOnly(model.outlineAll);
  host->RedrawLayers();
  return true;
}

void CWDlgLayersSettings::ClearLayers() {
  // The pushed handler must be removed before the grid that holds it is deleted.
  if (grid) {
    if (gridHandler) {
      grid->RemoveEventHandler(gridHandler);
      delete gridHandler;
      gridHandler = nullptr;
    }
    grid->ClearGrid();
    delete grid;
    grid = nullptr;
  }
  model.Clear();
  host = nullptr;
}

// Gives the parent window focus again once the dialog is hidden.
void CWDlgLayersSettings::RaiseMainFrame() {
  wxWindow* frame = GetParent();
  if (!frame) return;
  frame->Raise();
  frame->SetFocus();
}

void CWDlgLayersSettings::OnOK(wxCommandEvent&) {
  // The dialog hides first, so if the host is drawing, the user sees the wait message and the
  // edits stay in the working copy.
  Hide();
  ApplyNow();
  RaiseMainFrame();
}

void CWDlgLayersSettings::OnCancel(wxCommandEvent&) {
  Hide();
  // Without a preview nothing but the hiding happens: the window that was
  // active (a 3D view, say) stays so.
  if (!previewed) return;
  // The backup goes back into the working copy and then into the document, undoing the previews.
  // With a host, the host forgets the dialog and the dialog is destroyed.
  RestoreBackup();
  ApplyNow();
  if (host) {
    host->ForgetLayersDialog(this);
    host = nullptr;
    Destroy();
  }
  RaiseMainFrame();
}

void CWDlgLayersSettings::ToggleFlagCell(int row, int column) {
  // Nothing happens when the model refuses the toggle. The cursor moves only to a cell that is on
  // screen.
  if (!grid || !model.ToggleFlag(row, column)) return;
  grid->SetCellValue(row, column, wxString::FromUTF8(model.CellText(row, column)));
  if (grid->IsVisible(row, column, false)) grid->SetGridCursor(row, column);
}

void CWDlgLayersSettings::OnGridCellLeftClick(wxGridEvent& event) {
  // Clicks outside the flag columns pass on to the grid. The busy flag keeps a second click from
  // running while the first is still applying.
  if (!IsFlagColumn(event.GetCol())) {
    event.Skip();
    return;
  }
  if (busy) return;
  busy = true;
  {
    wxBusyCursor wait;
    ToggleFlagCell(event.GetRow(), event.GetCol());
    if (model.instantView) ApplyNow();
  }
  busy = false;
}

void CWDlgLayersSettings::OnGridCellLeftDClick(wxGridEvent& event) {
  const int c = event.GetCol();
  // Only the layer, datatype, colour and description columns open the attribute editor; double
  // clicks on the other columns pass on.
  if (c != kColLayer && c != kColDatatype && c != kColFillColor && c != kColOutlineColor && c != kColDescription) {
    event.Skip();
    return;
  }
  if (busy) return;
  busy = true;
  {
    wxBusyCursor wait;
    EditRowAttributes(event.GetRow(), c);
    if (model.instantView) ApplyNow();
  }
  busy = false;
}

// A patterns dialog that is already open is only shown again. Otherwise the editor works on a copy
// of the row's entry, and only OK writes the copy back into the working entry. With no host or no
// document layers it runs without a copy or Setup, so its result changes nothing. editedStatus is
// cleared before the dialog is destroyed, and the copy is deleted last.
void CWDlgLayersSettings::EditRowAttributes(int row, int) {
  LayerStatus* entry = model.RowEntry(row);
  if (!entry) return;
  if (patternsDialog) {
    patternsDialog->Show();
    return;
  }
  patternsDialog = new CWDlgPatternsColors(nullptr);
  LayerStatus* copy = nullptr;
  if (host && host->GetDocumentLayers()) {
    copy = new LayerStatus;
    copy->Assign(*entry);
    patternsDialog->document = host;
    patternsDialog->editedStatus = copy;
    patternsDialog->Setup();
    patternsDialog->SetLineColorButtonColor(ToWxColour(entry->outlineColor));
    patternsDialog->RefreshPatternGrid();
  }
  if (patternsDialog->ShowModal() == wxID_OK && copy) model.UpdateWorkingEntry(*copy);
  patternsDialog->editedStatus = nullptr;
  patternsDialog->Destroy();
  patternsDialog = nullptr;
  Raise();
  RefreshCellEditors();
  delete copy;
}

// Sets the column's flag in every model entry, writes "1" or "0" into each row's cell, and applies
// at once under Instant View.
void CWDlgLayersSettings::SetFlagColumn(int column, bool on) {
  model.SetAllFlags(column, on);
  if (grid) {
    for (int r = 0; r < grid->GetNumberRows(); ++r) grid->SetCellValue(r, column, on ? "1" : "0");
  }
  RefreshCellEditors();
  if (model.instantView) ApplyNow();
}

void CWDlgLayersSettings::OnSelectAll(wxCommandEvent& event) {
  // Of the three "all" check boxes, only this one is guarded by busy.
  if (busy) return;
  busy = true;
  {
    wxBusyCursor wait;
    SetFlagColumn(kColVisible, event.IsChecked());
  }
  busy = false;
}

void CWDlgLayersSettings::OnFillSolidAll(wxCommandEvent& event) { SetFlagColumn(kColFillSolid, event.IsChecked()); }

void CWDlgLayersSettings::OnDrawHatchAll(wxCommandEvent& event) { SetFlagColumn(kColDrawHatch, event.IsChecked()); }

void CWDlgLayersSettings::OnOutlineMode(wxCommandEvent& event) {
  model.outlineAll = event.IsChecked();
  // The check box is set again from the model, then the change is applied under Instant View.
  if (wxCheckBox* b = CheckBox(this, "checkbox_outline_mode")) b->SetValue(model.outlineAll);
  if (model.instantView) ApplyNow();
}

void CWDlgLayersSettings::OnInstClickMode(wxCommandEvent& event) {
  model.instantView = event.IsChecked();
  if (wxCheckBox* b = CheckBox(this, "checkbox_inst_clk_mode")) b->SetValue(model.instantView);
  // Ticking Instant View applies the working copy at once; unticking it applies nothing.
  if (model.instantView) ApplyNow();
}

// When applied is false, the collected messages are shown as an error. Otherwise each row the file
// changed is rewritten grey, the messages are logged as information, and the result is applied
// even without Instant View.
void CWDlgLayersSettings::OnReadLayers(wxCommandEvent&) {
  const wxString path = fileChooser ? fileChooser(this, false) : wxString();
  if (path.empty()) return;
  std::vector<std::string> messages;
  bool applied = false;
  const std::vector<int> rows = model.ReadLayersFile(
      std::string(path.fn_str()), [&messages](const std::string& m) { messages.push_back(m); }, &applied);
  if (!applied) {
    // Nothing was changed: the file's first faults, with their line numbers.
    ShowBox("Error", Join(messages), true);
    return;
  }
  for (int r : rows) RefreshGridRow(r, model.RowEntry(r));
  if (!messages.empty()) wxLogMessage("%s", wxString::FromUTF8(Join(messages)));
  RefreshCellEditors();
  ApplyNow();
}

void CWDlgLayersSettings::OnWriteLayers(wxCommandEvent&) {
  // An empty working copy writes nothing and opens no file dialog; a failed write shows the
  // messages it collected.
  if (model.Working().empty()) return;
  const wxString path = fileChooser ? fileChooser(this, true) : wxString();
  if (path.empty()) return;
  std::vector<std::string> messages;
  if (!WriteLayersCsv(std::string(path.fn_str()), model.Working(),
                      [&messages](const std::string& m) { messages.push_back(m); }))
    ShowBox("Error", Join(messages), true);
}

// Lays the children out again on every resize, so the grid follows the dialog's size.
void CWDlgLayersSettings::OnSize(wxSizeEvent&) { Layout(); }
