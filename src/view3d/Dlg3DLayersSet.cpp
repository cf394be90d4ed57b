/*
 * Implements the 3D settings dialog. It loads its layout from the XRC resource, puts a wxGrid
 * where the layout has a placeholder, and keeps its own heap copies of the document's layer
 * entries in m_layers, with m_rows listing those same copies in grid row order. SetLayers empties
 * m_rows, so FillGrid must run after it before any row-based handler can see a layer.
 * CollectLayers parses the grid back into the copies and stacks their z-levels. OK, and a file
 * read while a document is set, then pass m_layers to the document. The view options live only in
 * the widgets, which are found by control name on every get and set.
 */
#include "view3d/Dlg3DLayersSet.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <cmath>
#include <string>

#include "document/core/DocumentHost.h"
#include "document/BriselDoc.h"
#include "view3d/core/LayerStack3D.h"
#include "view3d/core/Layers3DCsv.h"

namespace {

// Column indices of the grid; they match the label order in FillGrid and the five columns of
// m_columns.
enum Column { kColZOrder = 0, kColVisible = 1, kColLayer = 2, kColDatatype = 3, kColHeight = 4 };

// One chooser shared by every dialog, held in a function-local static. It is empty until
// SetFileChooser installs one, and while it is empty ChooseFile shows the toolkit's file dialog.
CWDlg3DLayersSet::FileChooser& Chooser() {
  static CWDlg3DLayersSet::FileChooser chooser;
  return chooser;
}

// Trims the text and parses it in the C locale, so the decimal point is always '.'. It rejects
// NaN, infinities and magnitudes above about 3.4e38, so the cast to float cannot overflow. For
// example, " 2.5 " gives 2.5f, while "1e39" returns false and leaves *out as it was.
bool ParseFloat(const wxString& text, float* out) {
  double v = 0;
  if (!text.Strip(wxString::both).ToCDouble(&v) || !std::isfinite(v) || std::fabs(v) > 3.4e38) return false;
  *out = static_cast<float>(v);
  return true;
}

// Trims and parses a whole number in the C locale; any non-numeric text makes it return false.
bool ParseInt(const wxString& text, long* out) { return text.Strip(wxString::both).ToCLong(out); }

// Formats with six fractional digits, so 1.0f shows as "1.000000".
wxString FormatFloat(float v) { return wxString::FromCDouble(v, 6); }

// Goes through the document host when one is installed, passing the error flag; otherwise it logs
// through wxWidgets.
void ShowError(const wxString& text) {
  if (DocumentHostInstalled()) DocumentHost().ShowMessage("Error", text.ToStdString(), true);
  else wxLogError("%s", text);
}

// Same routing as ShowError, but with the flag off and a "Message" title.
void ShowNotice(const wxString& text) {
  if (DocumentHostInstalled()) DocumentHost().ShowMessage("Message", text.ToStdString(), false);
  else wxLogMessage("%s", text);
}

}  // namespace

// The grid click entry has no id, so it catches left clicks on any grid cell in this dialog.
wxBEGIN_EVENT_TABLE(CWDlg3DLayersSet, wxDialog)
  EVT_BUTTON(XRCID("ctrl_3d_bkg_clr_btn"), CWDlg3DLayersSet::OnBkgColourBtn)
  EVT_BUTTON(XRCID("ctrl_3d_axis_clr_btn"), CWDlg3DLayersSet::OnAxisColourBtn)
  EVT_BUTTON(XRCID("ctrl_3d_height_all_layers_btn"), CWDlg3DLayersSet::OnHeightAllLayers)
  EVT_BUTTON(wxID_OK, CWDlg3DLayersSet::OnOK)
  EVT_BUTTON(wxID_CANCEL, CWDlg3DLayersSet::OnCancel)
  EVT_CHECKBOX(XRCID("ctrl_3d_select_all_checkbox"), CWDlg3DLayersSet::OnSelectAll)
  EVT_GRID_CELL_LEFT_CLICK(CWDlg3DLayersSet::OnGridCellLeftClick)
  EVT_BUTTON(XRCID("btn_3d_read_layers"), CWDlg3DLayersSet::OnReadLayers)
  EVT_BUTTON(XRCID("btn_3d_write_layers"), CWDlg3DLayersSet::OnWriteLayers)
wxEND_EVENT_TABLE()

CWDlg3DLayersSet::CWDlg3DLayersSet(wxWindow* parent) {
  // On failure m_loaded stays false and no controls are set up. m_grid stays null, so the grid
  // methods return early.
  m_loaded = wxXmlResource::Get()->LoadDialog(this, parent, "dlg3dlayersset");
  if (m_loaded) InitControls();
}

// Frees the layer copies the dialog owns.
CWDlg3DLayersSet::~CWDlg3DLayersSet() { FreeLayerCopies(); }

// The chooser is static, so it applies to every dialog created afterwards, not only to this one.
void CWDlg3DLayersSet::SetFileChooser(FileChooser chooser) { Chooser() = std::move(chooser); }

void CWDlg3DLayersSet::InitControls() {
  // Starts with no known depth extent; FillGrid and the height handlers raise it later.
  m_columns = 5;
  m_zExtent = 0;
  // The grid starts with no rows. FillGrid adds one row per layer copy.
  m_grid = new wxGrid(this, wxID_ANY, wxPoint(0, 0), wxSize(100, 100), wxWANTS_CHARS, "grid");
  m_grid->CreateGrid(0, m_columns, wxGrid::wxGridSelectCells);
  // Puts the grid in place of the layout's unknown-control placeholder named grid_3dlayer_ctrl.
  wxXmlResource::Get()->AttachUnknownControl("grid_3dlayer_ctrl", m_grid, this);
  // Without a host, the defaults of View3DOptions hold and the common height is 1.0.
  View3DOptions o;
  float common = 1.0f;
  if (View3DHost()) {
    o = View3DHost()->Get3DOptions();
    common = View3DHost()->GetCommon3DLayerHeight();
  }
  SetViewOptions(o);
  if (auto* t = dynamic_cast<wxTextCtrl*>(FindWindow("text_ctrl_3dlayers_height"))) t->ChangeValue(FormatFloat(common));
  // Both check boxes start checked. A later SetViewOptions call, as the launch code makes, sets
  // the show-axis box again from its options.
  for (const char* name : {"ctrl_3d_axis_show_chkbox", "ctrl_3d_use_spotlight_chkbox"})
    if (auto* c = dynamic_cast<wxCheckBox*>(FindWindow(name))) c->SetValue(true);
}

// The row pointers point at the map's entries, so they are dropped before the map is freed.
void CWDlg3DLayersSet::FreeLayerCopies() {
  m_rows.clear();
  FreeLayerStatusMap(m_layers);
  m_doc = nullptr;
}

// A null map returns at once and leaves the current copies in place.
void CWDlg3DLayersSet::SetLayers(const LayerStatusMap* layers) {
  if (!layers) return;
  // The rows are cleared before the copies are freed so that none dangles. FillGrid must run again
  // afterwards to rebuild them.
  m_rows.clear();
  FreeLayerStatusMap(m_layers);
  for (const auto& [key, entry] : *layers) {
    (void)key;
    // Null entries of the source are skipped.
    if (!entry) continue;
    auto* copy = new LayerStatus();
    copy->Assign(*entry);
    // Each copy is keyed by its own LayerMapKey; the source map's key is not used.
    m_layers[LayerMapKey(*copy)] = copy;
  }
}

// Always returns true; without a grid it does nothing.
bool CWDlg3DLayersSet::FillGrid() {
  if (!m_grid) return true;
  const int n = static_cast<int>(m_layers.size());
  // Removes all old rows first, so calling it again rebuilds the grid rather than adding to it.
  if (m_grid->GetNumberRows() > 0) m_grid->DeleteRows(0, m_grid->GetNumberRows());
  m_rows.clear();
  m_grid->AppendRows(n);
  const char* labels[] = {"Z-Order", "Visible", "Layer#", "DataType", "Height"};
  for (int c = 0; c < m_columns; ++c) m_grid->SetColLabelValue(c, labels[c]);
  m_grid->SetColLabelSize(20);
  // The Z-order spinner allows 0..n-1. With four layers that is 0..3; an empty map still gives the
  // valid range 0..0. SetColAttr takes the attribute's reference.
  auto* zAttr = new wxGridCellAttr();
  zAttr->SetEditor(new wxGridCellNumberEditor(0, std::max(n - 1, 0)));
  m_grid->SetColAttr(kColZOrder, zAttr);
  // The Visible cells hold "1" and "0"; the check-box editor reads and
  // writes those (no other grid of the program uses it).
  wxGridCellBoolEditor::UseStringValues("1", "0");
  // The common height goes to LayersZExtent together with the row list.
  const float common = View3DHost() ? View3DHost()->GetCommon3DLayerHeight() : 1.0f;
  int row = 0;
  // Rows follow the map's iteration order, and m_rows[i] is the copy shown in row i, which is what
  // every row handler relies on.
  for (const auto& [key, c] : m_layers) {
    (void)key;
    m_rows.push_back(c);
    // zOrder is stored unsigned but shown as a signed 32-bit number, so 0xFFFFFFFF shows as -1.
    // CollectLayers reverses this cast.
    m_grid->SetCellValue(row, kColZOrder, wxString::Format("%d", static_cast<int32_t>(c->zOrder)));
    m_grid->SetCellValue(row, kColVisible, c->visible ? "1" : "0");
    m_grid->SetCellRenderer(row, kColVisible, new wxGridCellBoolRenderer);
    m_grid->SetCellEditor(row, kColVisible, new wxGridCellBoolEditor);
    m_grid->SetCellValue(row, kColLayer, wxString::Format("%d", c->layer));
    // The layer and datatype numbers identify the entry, so they cannot be edited.
    m_grid->SetReadOnly(row, kColLayer);
    m_grid->SetCellValue(row, kColDatatype, wxString::Format("%d", c->datatype));
    m_grid->SetReadOnly(row, kColDatatype);
    m_grid->SetCellValue(row, kColHeight, FormatFloat(c->height));
    m_grid->SetCellEditor(row, kColHeight, new wxGridCellFloatEditor);
    // Height is made editable explicitly.
    m_grid->SetReadOnly(row, kColHeight, false);
    for (int col = 0; col < m_columns; ++col) m_grid->SetCellBackgroundColour(row, col, *wxLIGHT_GREY);
    ++row;
  }
  // Here m_zExtent only grows: it keeps the larger of its current value and the computed extent.
  m_zExtent = std::max(m_zExtent, LayersZExtent(m_rows, common));
  return true;
}

LayerStatus* CWDlg3DLayersSet::FindLayerCopy(int layer, int datatype) const {
  // Numbers outside 0..kMaxLayerNumber, such as -1, return null before they are narrowed to
  // uint16_t.
  if (layer < 0 || layer > kMaxLayerNumber || datatype < 0 || datatype > kMaxLayerNumber) return nullptr;
  return FindLayerStatus(m_layers, static_cast<uint16_t>(layer), static_cast<uint16_t>(datatype));
}

void CWDlg3DLayersSet::CollectLayers() {
  auto* common = dynamic_cast<wxTextCtrl*>(FindWindow("text_ctrl_3dlayers_height"));
  // Without the common-height box, nothing is read back, not even the grid.
  if (!common) return;
  float z = 0;
  // Text that does not parse leaves m_zExtent as it was.
  if (ParseFloat(common->GetValue(), &z)) m_zExtent = z;
  if (!m_grid) return;
  // The loop is bounded by both the row list and the grid's row count, so a mismatch cannot index
  // past either.
  for (size_t i = 0; i < m_rows.size() && static_cast<int>(i) < m_grid->GetNumberRows(); ++i) {
    LayerStatus* c = m_rows[i];
    const int row = static_cast<int>(i);
    float h = 0;
    // A height that does not parse keeps the copy's previous value.
    if (ParseFloat(m_grid->GetCellValue(row, kColHeight), &h)) c->height = h;
    long v = 0;
    // The range check keeps the int32 cast exact, so "-1" is stored as 0xFFFFFFFF. On a 64-bit
    // long, "5000000000" is rejected and the old Z-order stays.
    if (ParseInt(m_grid->GetCellValue(row, kColZOrder), &v) && v >= INT32_MIN && v <= INT32_MAX)
      c->zOrder = static_cast<uint32_t>(static_cast<int32_t>(v));
    // Any non-zero number counts as visible; the check-box editor writes "1" and "0".
    if (ParseInt(m_grid->GetCellValue(row, kColVisible), &v)) c->visible = v != 0;
  }
  // The rows go to StackLayers in grid order.
  StackLayers(m_rows);
}

void CWDlg3DLayersSet::UpdateGridRow(int row, const LayerStatus* copy) {
  // Ignores a null copy, a missing grid and a row out of range. Only the three editable columns
  // are rewritten.
  if (!copy || !m_grid || row < 0 || row >= m_grid->GetNumberRows()) return;
  m_grid->SetCellValue(row, kColZOrder, wxString::Format("%d", static_cast<int32_t>(copy->zOrder)));
  m_grid->SetCellValue(row, kColVisible, copy->visible ? "1" : "0");
  m_grid->SetCellValue(row, kColHeight, FormatFloat(copy->height));
}

// ----------------------------------------------------------- view options

bool CWDlg3DLayersSet::GetRadio(const char* name) const {
  // A missing or non-radio control reads as false.
  auto* r = dynamic_cast<wxRadioButton*>(FindWindow(name));
  return r && r->GetValue();
}

// Sets both buttons of the pair explicitly: with flag true the first is checked and the second
// cleared, and the reverse with flag false.
void CWDlg3DLayersSet::SetRadioPair(const char* on, const char* off, bool flag) {
  auto* a = dynamic_cast<wxRadioButton*>(FindWindow(on));
  auto* b = dynamic_cast<wxRadioButton*>(FindWindow(off));
  if (a) a->SetValue(flag);
  if (b) b->SetValue(!flag);
}

// Only the wireframe button is read; its solid partner is taken to be the complement.
bool CWDlg3DLayersSet::GetTopBottomWireframe() const { return GetRadio("ctrl_3d_topb_wireframe_rdbtn"); }
void CWDlg3DLayersSet::SetTopBottomWireframe(bool on) {
  SetRadioPair("ctrl_3d_topb_wireframe_rdbtn", "ctrl_3d_topb_solid_rdbtn", on);
}
bool CWDlg3DLayersSet::GetSideWireframe() const { return GetRadio("ctrl_3d_side_wireframe_rdbtn"); }
void CWDlg3DLayersSet::SetSideWireframe(bool on) {
  SetRadioPair("ctrl_3d_side_wireframe_rdbtn", "ctrl_3d_side_solid_rdbtn", on);
}
bool CWDlg3DLayersSet::GetRotateAboutOrigin() const { return GetRadio("ctrl_3d_rot_coord_orig_rdbtn"); }
void CWDlg3DLayersSet::SetRotateAboutOrigin(bool on) {
  SetRadioPair("ctrl_3d_rot_coord_orig_rdbtn", "ctrl_3d_rot_layt_center_rdbtn", on);
}

// A missing control or text that does not parse gives 1.0.
float CWDlg3DLayersSet::GetLight(const char* name) const {
  auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(name));
  float v = 1.0f;
  if (!t || !ParseFloat(t->GetValue(), &v)) return 1.0f;
  return v;
}

void CWDlg3DLayersSet::SetLight(const char* name, float v) {
  if (auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(name))) t->ChangeValue(FormatFloat(v));
}

// The colour is stored as the button's background. Without the button, this returns black (white
// for the axis colour).
wxColour CWDlg3DLayersSet::GetBkgColour() const {
  wxWindow* b = FindWindow("ctrl_3d_bkg_clr_btn");
  return b ? b->GetBackgroundColour() : *wxBLACK;
}
void CWDlg3DLayersSet::SetBkgColour(const wxColour& c) {
  if (wxWindow* b = FindWindow("ctrl_3d_bkg_clr_btn")) b->SetBackgroundColour(c);
}
wxColour CWDlg3DLayersSet::GetAxisColour() const {
  wxWindow* b = FindWindow("ctrl_3d_axis_clr_btn");
  return b ? b->GetBackgroundColour() : *wxWHITE;
}
void CWDlg3DLayersSet::SetAxisColour(const wxColour& c) {
  if (wxWindow* b = FindWindow("ctrl_3d_axis_clr_btn")) b->SetBackgroundColour(c);
}
bool CWDlg3DLayersSet::GetShowAxis() const {
  auto* c = dynamic_cast<wxCheckBox*>(FindWindow("ctrl_3d_axis_show_chkbox"));
  return c && c->GetValue();
}
void CWDlg3DLayersSet::SetShowAxis(bool on) {
  if (auto* c = dynamic_cast<wxCheckBox*>(FindWindow("ctrl_3d_axis_show_chkbox"))) c->SetValue(on);
}

// Pushes every field into the widgets. GetViewOptions reads the same fields back, so the two
// round-trip.
void CWDlg3DLayersSet::SetViewOptions(const View3DOptions& o) {
  SetTopBottomWireframe(o.topBottomWireframe);
  SetSideWireframe(o.sideWireframe);
  SetRotateAboutOrigin(o.rotateAboutOrigin);
  SetLightX(o.light[0]);
  SetLightY(o.light[1]);
  SetLightZ(o.light[2]);
  SetBkgColour(o.background);
  SetAxisColour(o.axis);
  SetShowAxis(o.showAxis);
}

View3DOptions CWDlg3DLayersSet::GetViewOptions() const {
  View3DOptions o;
  o.topBottomWireframe = GetTopBottomWireframe();
  o.sideWireframe = GetSideWireframe();
  o.rotateAboutOrigin = GetRotateAboutOrigin();
  o.light[0] = GetLightX();
  o.light[1] = GetLightY();
  o.light[2] = GetLightZ();
  o.background = GetBkgColour();
  o.axis = GetAxisColour();
  o.showAxis = GetShowAxis();
  return o;
}

// ---------------------------------------------------------------- handlers

void CWDlg3DLayersSet::OnHeightAllLayers(wxCommandEvent&) {
  // Without the box or a parseable value, neither the copies nor the grid change.
  auto* t = dynamic_cast<wxTextCtrl*>(FindWindow("text_ctrl_3dlayers_height"));
  float h = 0;
  if (!t || !ParseFloat(t->GetValue(), &h)) return;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    // Each copy gets the parsed value, but its grid cell gets the box's text as typed, not
    // reformatted.
    m_rows[i]->height = h;
    if (m_grid && static_cast<int>(i) < m_grid->GetNumberRows())
      m_grid->SetCellValue(static_cast<int>(i), kColHeight, t->GetValue());
  }
  // The extent is replaced, not maximised. For example, typing "2" sets every height and m_zExtent
  // to 2.
  m_zExtent = h;
}

void CWDlg3DLayersSet::OnSelectAll(wxCommandEvent& event) {
  // The check box's new state is copied to every row and its Visible cell.
  const bool on = event.IsChecked();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    m_rows[i]->visible = on;
    if (m_grid && static_cast<int>(i) < m_grid->GetNumberRows())
      m_grid->SetCellValue(static_cast<int>(i), kColVisible, on ? "1" : "0");
  }
}

void CWDlg3DLayersSet::OnGridCellLeftClick(wxGridEvent& event) {
  // A click on a Visible cell toggles it at once and is not skipped. Clicks on other columns skip
  // to the grid's default handling.
  if (event.GetCol() == kColVisible) {
    ToggleVisible(event.GetRow(), event.GetCol());
    return;
  }
  event.Skip();
}

void CWDlg3DLayersSet::ToggleVisible(int row, int column) {
  // Rows with no copy behind them, or a missing grid, are ignored.
  if (row < 0 || static_cast<size_t>(row) >= m_rows.size() || !m_grid) return;
  LayerStatus* c = m_rows[static_cast<size_t>(row)];
  // Only the Visible column flips the flag; any other column just moves the cursor.
  if (column == kColVisible) {
    c->visible = !c->visible;
    m_grid->SetCellValue(row, kColVisible, c->visible ? "1" : "0");
  }
  // With wholeCellVisible false, a partly scrolled-in cell still counts as visible. The editor
  // opens only when the cell allows it.
  if (m_grid->IsVisible(row, column, false)) {
    m_grid->SetGridCursor(row, column);
    if (m_grid->CanEnableCellControl()) m_grid->EnableCellEditControl();
  }
}

void CWDlg3DLayersSet::OnBkgColourBtn(wxCommandEvent&) { ChooseColour("ctrl_3d_bkg_clr_btn"); }
void CWDlg3DLayersSet::OnAxisColourBtn(wxCommandEvent&) { ChooseColour("ctrl_3d_axis_clr_btn"); }

void CWDlg3DLayersSet::ChooseColour(const char* button) {
  wxWindow* b = FindWindow(button);
  if (!b) return;
  wxColourData data;
  // The current colour is both the initial choice and custom slot 0. Cancel leaves the button
  // unchanged.
  data.SetColour(b->GetBackgroundColour());
  data.SetCustomColour(0, b->GetBackgroundColour());
  wxColourDialog dlg(this, &data);
  if (dlg.ShowModal() == wxID_OK) {
    b->SetBackgroundColour(dlg.GetColourData().GetColour());
    // Repaints the button so that the new background shows at once.
    b->Refresh();
  }
}

wxString CWDlg3DLayersSet::ChooseFile(bool save) {
  // An installed chooser takes over from the toolkit dialog.
  if (Chooser()) return Chooser()(this, save);
  // Saving asks before overwriting an existing file; the same title and CSV filter are used for
  // both open and save.
  const long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN;
  wxFileDialog dlg(this, "Choose output file", "", "", "csv files (*.csv)|*.csv|all files (*.*)|*.*", style,
                   wxDefaultPosition, wxDefaultSize, "filedlg");
  return dlg.ShowModal() == wxID_OK ? dlg.GetPath() : wxString();
}

void CWDlg3DLayersSet::OnWriteLayers(wxCommandEvent&) {
  // With no copies there is nothing to write, so no file is chosen.
  if (m_layers.empty()) return;
  const wxString path = ChooseFile(true);
  // Cancelling returns before CollectLayers, so the copies keep the values they had.
  if (path.empty()) return;
  CollectLayers();
  std::string problems;
  // Each problem reported by the writer is appended as one line.
  const bool ok = Write3DLayersCsv(path.utf8_string(), m_layers, [&](const std::string& t) { problems += t + "\n"; });
  // A failure that reports nothing gets a generic message naming the path.
  if (!ok) ShowError(problems.empty() ? wxString::Format("Error opening file:%s", path) : wxString::FromUTF8(problems));
}

void CWDlg3DLayersSet::OnReadLayers(wxCommandEvent&) {
  const wxString path = ChooseFile(false);
  if (path.empty()) return;
  std::string problems;
  // The reader receives the dialog's copies, not the document's entries.
  const LayersCsvReadResult r =
      Read3DLayersCsv(path.utf8_string(), m_layers, [&](const std::string& t) { problems += t + "\n"; });
  // A file that cannot be read is an error; rows it skipped are a notice,
  // the rows it kept are applied.
  if (!r.applied) {
    ShowError(wxString::FromUTF8(problems));
    return;
  }
  if (!problems.empty()) ShowNotice(wxString::FromUTF8(problems));
  // Shows each row again from its copy.
  for (size_t i = 0; i < m_rows.size(); ++i) UpdateGridRow(static_cast<int>(i), m_rows[i]);
  // With a document set, this re-reads the refreshed grid, restacks the rows and applies them at
  // once, without waiting for OK.
  if (m_doc) {
    CollectLayers();
    m_doc->ApplyLayers(&m_layers);
  }
}

void CWDlg3DLayersSet::OnOK(wxCommandEvent&) {
  // Without a document, OK only closes the dialog; the copies stay readable through GetLayers.
  if (m_doc) {
    CollectLayers();
    m_doc->ApplyLayers(&m_layers);
  }
  Finish(wxID_OK);
}

void CWDlg3DLayersSet::Finish(int code) {
  // Raises the parent before the dialog closes.
  if (wxWindow* parent = GetParent()) parent->Raise();
  // Inside a modal run this ends it with the code; outside one, it only records the code for the
  // caller.
  if (IsModal()) EndModal(code);
  else SetReturnCode(code);
}

// Cancel applies nothing; the edited copies are freed when the dialog is destroyed.
void CWDlg3DLayersSet::OnCancel(wxCommandEvent&) { Finish(wxID_CANCEL); }
