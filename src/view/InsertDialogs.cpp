/*
 * Builds the insert-cell and new-cell dialogs from their resource layouts and turns their fields
 * into actions on the document and the canvas host. SetData fills a virtual list with the named
 * structures it is given. Pressing insert runs ReadRequest, which either shows a message and
 * leaves the dialog open, or hands the chosen structure and an InsertRequest to the host for
 * placement. The new-cell button hides this dialog and runs the new-cell dialog modally. Its width
 * and height go into the process-wide TheNewCellRange, which also fills the size fields of the
 * next new-cell dialog; the document then creates the structure, and first its own library when it
 * has none.
 */
#include "view/InsertDialogs.h"

#include <wx/busyinfo.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "XRC_resource/DialogResources.h"
#include "document/BriselDoc.h"
#include "document/core/InsertRequest.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "view/EditDialogHost.h"
#include "view/ExportDialogs.h"

// Registers the list class with wxWidgets' run-time type information.
wxIMPLEMENT_DYNAMIC_CLASS(CInsertStructureList, wxListCtrl);

namespace {

// The two layouts are registered when first used, not at start-up.
void RegisterInsertLayouts() {
  // The flag is set before the two calls, so later dialogs skip both registrations.
  static bool done = false;
  if (done) return;
  done = true;
  InitXrc_dlginsertcell();
  InitXrc_dlgnewcell();
}

// Looks a child up by its resource name and returns it only when it is a T; a missing control or
// one of another type gives null, and every caller checks for that.
template <class T>
T* Control(const wxWindow* dlg, const char* name) {
  return dynamic_cast<T*>(dlg->FindWindow(XRCID(name)));
}

// Trims both ends and parses with the C locale, so the decimal separator is always '.'. Empty,
// unparseable or non-finite text returns false and leaves *out as it was; for example "  2.5 "
// gives 2.5.
bool ReadDouble(const wxWindow* dlg, const char* name, double* out) {
  auto* t = Control<wxTextCtrl>(dlg, name);
  if (!t) return false;
  wxString s = t->GetValue();
  s.Trim(true).Trim(false);
  double v = 0;
  if (s.empty() || !s.ToCDouble(&v) || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Unlike ReadDouble there is no trimming: strtol must consume the whole text, so "12" reads but
// "12 " and "12x" do not. errno catches values outside long; *out is written only on success.
bool ReadInt(const wxWindow* dlg, const char* name, long* out) {
  auto* t = Control<wxTextCtrl>(dlg, name);
  if (!t) return false;
  std::string s = t->GetValue().utf8_string();
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || errno || !end || *end) return false;
  *out = v;
  return true;
}

// The six array-placement fields, enabled and disabled together by EnableArrayFields.
const char* const kArrayFields[] = {"dlg_insert_cell_aref_rows_txt", "dlg_insert_cell_aref_cols_txt",
                                    "dlg_insert_cell_aref_rowx_txt", "dlg_insert_cell_aref_rowy_txt",
                                    "dlg_insert_cell_aref_colx_txt", "dlg_insert_cell_aref_coly_txt"};

}  // namespace

// A function-local static, so every dialog shares one range, made on first use.
NewCellRange& TheNewCellRange() {
  static NewCellRange range;
  return range;
}

// The column argument is ignored, so every column shows the structure's name. With no rows, an
// out-of-range item, a null entry or a null name, the text is empty.
wxString CInsertStructureList::OnGetItemText(long item, long) const {
  if (!m_rows || item < 0 || static_cast<size_t>(item) >= m_rows->size() || !(*m_rows)[item]) return wxString();
  const char* name = (*m_rows)[item]->GetName();
  return name ? wxString::FromUTF8(name) : wxString();
}

// ------------------------------------------------------------ insert cell

CWDlgInsertCell::CWDlgInsertCell(wxWindow* parent) {
  RegisterInsertLayouts();
  wxXmlResource::Get()->LoadDialog(this, parent, "dlg_insert_cell");
  m_list = Control<CInsertStructureList>(this, "dlg_insert_old_cell_name_lstctrl");
  Bind(wxEVT_LIST_ITEM_SELECTED, &CWDlgInsertCell::OnSelect, this, XRCID("dlg_insert_old_cell_name_lstctrl"));
  Bind(wxEVT_RADIOBOX, &CWDlgInsertCell::OnKind, this, XRCID("dlg_insert_cell_asref_rdbox"));
  Bind(wxEVT_BUTTON, &CWDlgInsertCell::OnNewCell, this, XRCID("dlg_insert_new_cell_name_btn"));
  Bind(wxEVT_BUTTON, &CWDlgInsertCell::OnInsert, this, XRCID("dlg_insert_old_cell_name_btn"));
  Bind(wxEVT_BUTTON, &CWDlgInsertCell::OnCancel, this, wxID_CANCEL);
}

// The list holds a raw pointer to m_named, which is destroyed before the base wxDialog destroys
// its child windows; clearing it first means the list never points at a destroyed vector.
CWDlgInsertCell::~CWDlgInsertCell() {
  if (m_list) m_list->SetStructures(nullptr);
}

// Rows index m_named, which keeps only the non-null, named entries of structures, so they need not
// match positions in the given vector. m_selected survives calls: the first call (still -1)
// selects row 0, and later calls reselect the previous row.
void CWDlgInsertCell::SetData(const std::vector<CGDSStructure*>* structures, CWBriselDoc* doc,
                              IEditDialogHost* host) {
  m_given = structures;
  m_doc = doc;
  m_host = host;
  m_named.clear();
  if (!m_list) return;
  m_list->ClearAll();
  if (m_given)
    for (CGDSStructure* s : *m_given)
      if (s && s->GetName()) m_named.push_back(s);
  m_list->SetStructures(&m_named);
  m_list->AppendColumn("FirstColumn");
  m_list->SetItemCount(static_cast<long>(m_named.size()));
  // The column is twice as wide as the list's client area, so names wider than the list are not
  // clipped.
  m_list->SetColumnWidth(0, 2 * m_list->GetClientSize().x);
  m_list->SetCursor(wxCursor(wxCURSOR_HAND));
  SelectRow(m_selected < 0 ? 0 : m_selected);
  // The array fields start enabled here whatever the placement-kind radio box shows.
  EnableArrayFields(true);
}

// The row is stored even when it is out of range or there is no list; only an in-range row is
// highlighted, and ReadRequest refuses an out-of-range m_selected.
void CWDlgInsertCell::SelectRow(int row) {
  m_selected = row;
  if (m_list && row >= 0 && row < m_list->GetItemCount())
    m_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void CWDlgInsertCell::EnableArrayFields(bool on) {
  for (const char* name : kArrayFields)
    if (auto* w = Control<wxWindow>(this, name)) w->Enable(on);
}

// Only in-range indices replace the stored selection.
void CWDlgInsertCell::OnSelect(wxListEvent& event) {
  if (event.GetIndex() >= 0 && event.GetIndex() < static_cast<long>(m_named.size()))
    m_selected = static_cast<int>(event.GetIndex());
}

// Choice 1 of the radio box is array placement; any other choice disables the array fields.
void CWDlgInsertCell::OnKind(wxCommandEvent& event) { EnableArrayFields(event.GetInt() == 1); }

// An empty name shows a message and leaves this dialog open. Otherwise this dialog is hidden, and
// after the new-cell dialog closes it ends with wxID_OK, whether that dialog was accepted or
// cancelled and whether creation worked.
void CWDlgInsertCell::OnNewCell(wxCommandEvent&) {
  if (!m_doc) return;
  auto* t = Control<wxTextCtrl>(this, "dlg_insert_new_cell_name_txt");
  wxString name = t ? t->GetValue() : wxString();
  if (name.empty()) {
    ShowExportMessage("Enter a new cell name!");
    return;
  }
  Hide();
  CWDlgNewCell dlg(GetParent());
  dlg.SetCellName(name.utf8_string().c_str());
  // A layout read from a file keeps its units.
  if (m_doc->GetLib()) dlg.DisableUnitFields();
  if (dlg.ShowModal() == wxID_OK) {
    // Width and height start from the stored range because the getters leave a value unchanged
    // when its text does not read.
    double w = TheNewCellRange().x2, h = TheNewCellRange().y2;
    dlg.GetViewWidth(&w);
    dlg.GetViewHeight(&h);
    // The new range always starts at the origin with positive sizes: a width of -300 and a height
    // of 150 give 0, 0, 300, 150.
    TheNewCellRange() = NewCellRange{0, 0, std::fabs(w), std::fabs(h)};
    std::string cellName;
    dlg.GetCellName(cellName);
    if (!cellName.empty()) {
      DataRange range;
      range.Unite(TheNewCellRange().x1, TheNewCellRange().y1, TheNewCellRange().x2, TheNewCellRange().y2);
      std::string error;
      bool ok = true;
      if (!m_doc->GetLib()) {
        // A new, empty document: the cell starts its library, in the units asked for.
        double user = 0, metres = 0;
        dlg.GetNumDbUnits(&user);
        dlg.GetSizeDbUnits(&metres);
        ok = m_doc->CreateOwnLibrary(user, metres, &error);
      }
      // A failed library creation skips the structure and shows the library's error instead.
      if (ok) ok = m_doc->CreateStructure(cellName, range, &error);
      if (!ok) ShowExportMessage(wxString::FromUTF8(error.c_str()));
    }
  }
  if (IsModal()) EndModal(wxID_OK);
}

// Checks run in order: selection, name, active structure, same name, cycle, then the numeric
// fields. The first failure shows its message and returns null with *chosen left null. An
// out-of-range selection returns null with no message.
std::unique_ptr<InsertRequest> CWDlgInsertCell::ReadRequest(CGDSStructure** chosen) {
  *chosen = nullptr;
  if (m_selected < 0 || static_cast<size_t>(m_selected) >= m_named.size()) return nullptr;
  CGDSStructure* s = m_named[m_selected];
  auto refuse = [](const char* message) {
    ShowExportMessage(message);
    return nullptr;
  };
  if (!s || !s->GetName()) return refuse("Select old cell name!");
  CGDSStructure* active = m_doc ? m_doc->GetActiveTopStructure() : nullptr;
  const char* activeName = m_doc ? m_doc->GetActiveTopStructureName() : nullptr;
  if (!active || !activeName) return refuse("Current structure sdoes not have name!");
  if (std::strcmp(activeName, s->GetName()) == 0)
    return refuse("Could not insert into structure with the same name!\nPlease select another name!");
  // A structure that places the active one at any depth would make a cycle.
  if (InsertWouldCloseCycle(active->GetLib(), active, s))
    return refuse("Could not insert a structure that contains the current structure!");
  std::unique_ptr<InsertRequest> q(new InsertRequest());
  double v = 0;
  if (!ReadDouble(this, "dlg_insert_cell_mag_txt", &v)) return refuse("Enter the magnification number!");
  // Magnification and angle are kept as float in the request.
  q->mag = static_cast<float>(v);
  if (!ReadDouble(this, "dlg_insert_cell_angle_txt", &v)) return refuse("Enter the angle value!");
  q->angle = static_cast<float>(v);
  auto* reflect = Control<wxCheckBox>(this, "dlg_insert_cell_reflx_chkbx");
  q->reflection = reflect && reflect->GetValue() ? 1 : 0;
  auto* kind = Control<wxRadioBox>(this, "dlg_insert_cell_asref_rdbox");
  // For an array, rows and columns must lie between 1 and 32767, so "0" or "40000" is refused. The
  // four vector fields are read straight into the request.
  if (kind && kind->GetSelection() == 1) {
    long rows = 0, cols = 0;
    // An array has at least one row and column; GDSII counts fit 16 bits.
    if (!ReadInt(this, "dlg_insert_cell_aref_rows_txt", &rows) || rows < 1 || rows > INT16_MAX)
      return refuse("Enter the number of rows!");
    if (!ReadInt(this, "dlg_insert_cell_aref_cols_txt", &cols) || cols < 1 || cols > INT16_MAX)
      return refuse("Enter the number of cols!");
    q->rows = static_cast<int32_t>(rows);
    q->cols = static_cast<int32_t>(cols);
    if (!ReadDouble(this, "dlg_insert_cell_aref_rowx_txt", &q->rowX)) return refuse("Enter the rowx value!");
    if (!ReadDouble(this, "dlg_insert_cell_aref_rowy_txt", &q->rowY)) return refuse("Enter the rowy value!");
    if (!ReadDouble(this, "dlg_insert_cell_aref_colx_txt", &q->colX)) return refuse("Enter the colx value!");
    if (!ReadDouble(this, "dlg_insert_cell_aref_coly_txt", &q->colY)) return refuse("Enter the coly value!");
    q->kind = kInsertARef;
  } else {
    q->kind = kInsertSRef;
  }
  *chosen = s;
  return q;
}

// The busy cursor lasts while the checks run. A refusal keeps the dialog open; on success the
// request's ownership moves to the host before the dialog ends with wxID_OK.
void CWDlgInsertCell::OnInsert(wxCommandEvent&) {
  if (!m_doc || !m_host || !m_list) return;
  wxBusyCursor busy;
  CGDSStructure* chosen = nullptr;
  std::unique_ptr<InsertRequest> q = ReadRequest(&chosen);
  if (!q) return;
  Hide();
  m_host->BeginInsert(chosen, std::move(q));
  if (IsModal()) EndModal(wxID_OK);
}

// Unlike the new-cell dialog's cancel, this one neither hides the dialog nor raises the main
// frame.
void CWDlgInsertCell::OnCancel(wxCommandEvent&) {
  if (IsModal()) EndModal(wxID_CANCEL);
}

// --------------------------------------------------------------- new cell

CWDlgNewCell::CWDlgNewCell(wxWindow* parent) {
  RegisterInsertLayouts();
  wxXmlResource::Get()->LoadDialog(this, parent, "dlg_new_cell");
  // The unit fields default to 0.001 and 1e-09 ("%g" shows them as "0.001" and "1e-09"); the size
  // fields show the shared range, 200 by 200 at first.
  auto set = [this](const char* name, double v) {
    if (auto* t = Control<wxTextCtrl>(this, name)) t->SetValue(wxString::Format("%g", v));
  };
  set("newcell_numdbunits", 0.001);
  set("newcell_sizedbunits", 1e-09);
  set("newcell_view_width", std::fabs(TheNewCellRange().x2 - TheNewCellRange().x1));
  set("newcell_view_height", std::fabs(TheNewCellRange().y2 - TheNewCellRange().y1));
  Bind(wxEVT_BUTTON, &CWDlgNewCell::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CWDlgNewCell::OnCancel, this, wxID_CANCEL);
}

// A null name leaves the field as it is.
void CWDlgNewCell::SetCellName(const char* name) {
  if (!name) return;
  if (auto* t = Control<wxTextCtrl>(this, "newcell_struc_name")) t->SetValue(wxString::FromUTF8(name));
}

// When the field is missing, out is left as it was.
void CWDlgNewCell::GetCellName(std::string& out) const {
  if (auto* t = Control<wxTextCtrl>(this, "newcell_struc_name")) out = t->GetValue().utf8_string();
}

// These return nothing, so the caller's starting value stands when the text does not read.
void CWDlgNewCell::GetNumDbUnits(double* out) const { ReadDouble(this, "newcell_numdbunits", out); }
void CWDlgNewCell::GetSizeDbUnits(double* out) const { ReadDouble(this, "newcell_sizedbunits", out); }
void CWDlgNewCell::GetViewWidth(double* out) const { ReadDouble(this, "newcell_view_width", out); }
void CWDlgNewCell::GetViewHeight(double* out) const { ReadDouble(this, "newcell_view_height", out); }

// The size fields are disabled too, so a cell added to an existing library takes the sizes already
// shown from the shared range.
void CWDlgNewCell::DisableUnitFields() {
  for (const char* name : {"newcell_numdbunits", "newcell_sizedbunits", "newcell_view_width", "newcell_view_height"})
    if (auto* w = Control<wxWindow>(this, name)) w->Disable();
}

// Disabled fields are still checked. The message names the field's resource name, for example
// "Enter the number for newcell_view_width".
bool CWDlgNewCell::Validate() {
  std::string name;
  GetCellName(name);
  if (name.empty()) {
    ShowExportMessage("Enter the new cell name!");
    return false;
  }
  for (const char* field : {"newcell_numdbunits", "newcell_sizedbunits", "newcell_view_width", "newcell_view_height"}) {
    double v = 0;
    if (!ReadDouble(this, field, &v)) {
      ShowExportMessage(wxString::Format("Enter the number for %s", field));
      return false;
    }
  }
  return true;
}

void CWDlgNewCell::OnOK(wxCommandEvent&) {
  if (!Validate()) return;
  if (IsModal()) EndModal(wxID_OK);
}

// The dialog is hidden and ended before the main frame is raised and given the focus.
void CWDlgNewCell::OnCancel(wxCommandEvent&) {
  Hide();
  if (IsModal()) EndModal(wxID_CANCEL);
  RaiseMainFrame();
}
