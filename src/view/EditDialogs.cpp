/*
 * Holds the dialogs that edit the selection. Move, rotate and scale share CWDlgTransform: each
 * reads its text fields and runs the change through IEditDialogHost::EditLayout. CWDlgSelObjProps
 * collects the selected elements in m_elems and steps through them with Prev/Next. For each
 * element it fills the notebook page of that element's kind, in user units or database units.
 * Apply and OK write the edited fields back to the element, then rebuild its box and redraw
 * through the host. Every control is looked up by its XRC name, and a missing control is skipped.
 */
#include "view/EditDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/LayoutError.h"
#include "document/BriselDoc.h"
#include "document/Loader.h"
#include "document/core/SelectCond.h"
#include "formats/GDSReader.h"
#include "formats/OASReader.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "view/EditDialogHost.h"
#include "view/ExportDialogs.h"

namespace {

template <class T>
T* Control(const wxWindow* dlg, const char* name) {
  // The result is null when the layout has no control of that name or of that type; every caller
  // checks for it.
  return dynamic_cast<T*>(dlg->FindWindow(XRCID(name)));
}

std::string Trimmed(const wxString& text) {
  wxString t = text;
  t.Trim(true).Trim(false);
  return t.utf8_string();
}

// A whole text as a finite number, independent of the locale.
bool ParseNumber(const wxString& text, double* out) {
  std::string s = Trimmed(text);
  if (s.empty()) return false;
  double v = 0;
  // ToCDouble parses in the C locale, so "1,5" does not read whatever the system locale is.
  // Infinity and NaN are refused as well.
  if (!wxString::FromUTF8(s.c_str()).ToCDouble(&v) || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// A whole text as a base-10 integer.
bool ParseInt(const wxString& text, long long* out) {
  std::string s = Trimmed(text);
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  // errno catches values outside long long. A non-empty rest catches trailing text, so "12abc"
  // fails while " 12 " (trimmed) reads 12.
  if (errno || !end || *end) return false;
  *out = v;
  return true;
}

// Long double holds any sum or product the callers form without overflowing, so the range test
// itself is exact.
bool FitsI32(long double v) { return v >= -2147483648.0L && v <= 2147483647.0L; }

// One coordinate of an array's column or row corner, location + count x
// vector component (database units), as entered and as the element had it.
struct ArrayCorner {
  long double location, vector;
  long long count;
  long double oldLocation, oldVector;
  long long oldCount;
  const char *countMessage, *vectorMessage, *locationMessage;
};

// The refusal of a corner outside 32 bits names the field to change: the
// entered count, vector component or location whose old value alone would
// fit (in that order); when no single entry made it, the location when the
// steps alone fit, else the vector component. Empty when the corner fits.
wxString CornerRefusal(const ArrayCorner& c) {
  // count * vector is computed in long double.
  auto fits = [](long double location, long long count, long double vector) {
    return FitsI32(location + count * vector);
  };
  // For example, location 0, count 10 and vector 300000000 give 3e9, which does not fit. If the
  // old count was 5, then 1.5e9 fits, so the count message is returned.
  if (fits(c.location, c.count, c.vector)) return wxString();
  if (c.count != c.oldCount && fits(c.location, c.oldCount, c.vector)) return c.countMessage;
  if (c.vector != c.oldVector && fits(c.location, c.count, c.oldVector)) return c.vectorMessage;
  if (c.location != c.oldLocation && fits(c.oldLocation, c.count, c.vector)) return c.locationMessage;
  // When no single entry can take the blame, the location is blamed if count x vector fits by
  // itself, else the vector.
  return FitsI32(c.count * c.vector) ? c.locationMessage : c.vectorMessage;
}

CSelectCond* SelectionOf(CWBriselDoc* doc) { return doc ? doc->GetSelectCond() : nullptr; }

bool HasLib(CWBriselDoc* doc) {
  if (!doc) return false;
  try {
    // GetLib can throw CGDSError; that counts as no library.
    return doc->GetLib() != nullptr;
  } catch (const CGDSError&) {
    return false;
  }
}

}  // namespace

// -------------------------------------------------------- transform dialogs

CWDlgTransform::CWDlgTransform(wxWindow* parent, CWBriselDoc* doc, IEditDialogHost* host, const char* layout)
    : m_doc(doc), m_host(host) {
  // Each subclass passes its own XRC dialog name; the controls read later by name come from that
  // layout.
  wxXmlResource::Get()->LoadDialog(this, parent, layout);
  Bind(wxEVT_BUTTON, &CWDlgTransform::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CWDlgTransform::OnCancel, this, wxID_CANCEL);
}

bool CWDlgTransform::ReadNumber(const char* name, const char* message, double* out) {
  auto* text = Control<wxTextCtrl>(this, name);
  if (text && ParseNumber(text->GetValue(), out)) return true;
  ShowExportMessage(message);
  return false;
}

void CWDlgTransform::SetNumber(const char* name, double value) {
  if (auto* text = Control<wxTextCtrl>(this, name)) text->SetValue(wxString::Format("%g", value));
}

void CWDlgTransform::OnOK(wxCommandEvent&) {
  bool accepted = Apply();
  // A refused entry keeps the dialog open. A non-modal dialog also stays open after an accepted
  // one, and the main frame is raised in every case.
  if (accepted && IsModal()) EndModal(wxID_OK);
  RaiseMainFrame();
}

void CWDlgTransform::OnCancel(wxCommandEvent&) {
  if (IsModal()) EndModal(wxID_CANCEL);
  RaiseMainFrame();
}

CWDlgMoveBy::CWDlgMoveBy(wxWindow* parent, CWBriselDoc* doc, IEditDialogHost* host)
    : CWDlgTransform(parent, doc, host, "dlg_move_by") {
  if (HasLib(doc)) {
    // The fields are preset only when the document has a library.
    SetNumber("dlgmoveby_dx_txtctrl", 0);
    SetNumber("dlgmoveby_dy_txtctrl", 0);
  }
}

bool CWDlgMoveBy::Apply() {
  double dx = 0, dy = 0;
  if (!ReadNumber("dlgmoveby_dx_txtctrl", "Enter displacement x value", &dx)) return false;
  if (!ReadNumber("dlgmoveby_dy_txtctrl", "Enter displacement y value", &dy)) return false;
  CSelectCond* sel = SelectionOf(m_doc);
  // Returning true with no edit still counts as accepted: a zero move, or no host or selection,
  // closes a modal dialog without touching the layout.
  if (!m_host || !sel || (dx == 0 && dy == 0)) return true;
  int32_t ax = 0, ay = 0, bx = 0, by = 0;
  m_host->WorldToPixel(0, 0, &ax, &ay);
  // Mapping both the origin and (dx, dy) and taking the difference gives the move in pixels
  // without the view's offset.
  m_host->WorldToPixel(dx, dy, &bx, &by);
  const double unit = m_host->GetUnitSize();
  // Each move moves what is selected now, also after an earlier move.
  sel->ClearEdited();
  // The lambda captures by reference and runs inside EditLayout, which stops the drawing first and
  // redraws afterwards.
  m_host->EditLayout([&] { sel->MoveBy(m_doc, dx, dy, bx - ax, by - ay, unit); });
  m_applied = 1;
  return true;
}

CWDlgRotating::CWDlgRotating(wxWindow* parent, CWBriselDoc* doc, IEditDialogHost* host)
    : CWDlgTransform(parent, doc, host, "dlg_rotating") {
  if (HasLib(doc)) SetNumber("dlgrotating_value_txtctrl", 0);
}

bool CWDlgRotating::Apply() {
  double angle = 0;
  if (!ReadNumber("dlgrotating_value_txtctrl", "Enter the angle != 0", &angle)) return false;
  // A readable zero is refused as well, with the same message as an unreadable field.
  if (angle == 0) {
    ShowExportMessage("Enter the angle != 0");
    return false;
  }
  CSelectCond* sel = SelectionOf(m_doc);
  if (!m_host || !sel) return true;
  const double unit = m_host->GetUnitSize();
  m_host->EditLayout([&] { sel->RotateBy(m_doc, angle, unit); });
  m_applied = 1;
  return true;
}

CWDlgScaling::CWDlgScaling(wxWindow* parent, CWBriselDoc* doc, IEditDialogHost* host)
    : CWDlgTransform(parent, doc, host, "dlg_scaling") {
  if (HasLib(doc)) SetNumber("dlgscaling_value_txtctrl", 1);
}

bool CWDlgScaling::Apply() {
  double factor = 0;
  if (!ReadNumber("dlgscaling_value_txtctrl", "Enter the scale > 0", &factor)) return false;
  // The negated test also refuses zero and negative factors.
  if (!(factor > 0)) {
    ShowExportMessage("Enter the scale > 0");
    return false;
  }
  CSelectCond* sel = SelectionOf(m_doc);
  // A factor of 1 changes nothing, so it is accepted without an edit.
  if (!m_host || !sel || factor == 1) return true;
  const double unit = m_host->GetUnitSize();
  m_host->EditLayout([&] { sel->ScaleBy(m_doc, factor, unit); });
  m_applied = 1;
  return true;
}

// -------------------------------------------------------- object properties

namespace {

// Indexed by element kind from 0 to kElemARef (ShowElement maps other kinds to 0). Entries 1 and 2
// both show as Boundary, and kKindPage sends both to page 0.
const char* const kKindNames[] = {"Unknown", "Boundary", "Boundary", "Path", "Text", "Single Reference",
                                  "Array Reference"};
// The notebook page of each kind.
const int kKindPage[] = {0, 0, 0, 3, 4, 1, 2};

wxGrid* MakeGrid(wxWindow* dlg, const char* placeholder) {
  // The grid fills the layout's placeholder window.
  wxWindow* holder = dlg->FindWindow(XRCID(placeholder));
  // Three columns: the point number, then x, then y.
  auto* grid = new wxGrid(holder ? holder : dlg, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxWANTS_CHARS, "grid");
  grid->CreateGrid(0, 3);
  for (int c = 0; c < 3; ++c) grid->SetColSize(c, 100);
  grid->SetRowLabelSize(0);
  grid->SetColLabelSize(0);
  if (holder) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND);
    holder->SetSizer(sizer);
    holder->Layout();
  } else {
    // Without the placeholder the grid still exists, parented to the dialog and hidden, so the
    // Fill and Apply steps can use it without checks.
    grid->Hide();
  }
  return grid;
}

}  // namespace

CWDlgSelObjProps::CWDlgSelObjProps(wxPoint click, CWBriselDoc* doc, IEditDialogHost* host, wxWindow* parent)
    : m_doc(doc), m_host(host), m_click(click) {
  wxXmlResource::Get()->LoadDialog(this, parent, "dlg_selobjproperties");
  Bind(wxEVT_BUTTON, &CWDlgSelObjProps::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CWDlgSelObjProps::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, &CWDlgSelObjProps::OnPrev, this, XRCID("dlg_selobjprops_prev_btn"));
  Bind(wxEVT_BUTTON, &CWDlgSelObjProps::OnNext, this, XRCID("dlg_selobjprops_next_btn"));
  Bind(wxEVT_BUTTON, &CWDlgSelObjProps::OnApply, this, XRCID("dlg_selobjprops_apply_btn"));
  Bind(wxEVT_CHECKBOX, &CWDlgSelObjProps::OnUnits, this, XRCID("dlg_sop_use_dbunits_chkbox"));
  // InitElements runs last, after the button handlers are bound, because it calls Step() and that
  // uses the buttons.
  InitElements();
}

CWDlgSelObjProps::~CWDlgSelObjProps() = default;

void CWDlgSelObjProps::InitElements() {
  CSelectCond* sel = SelectionOf(m_doc);
  if (!sel) return;
  sel->CollectElements(m_elems);
  // With no selected elements m_current is never set, so Step, ShowElement and ApplyChanges all
  // return at once.
  if (m_elems.empty()) return;
  if (auto* box = Control<wxCheckBox>(this, "dlg_sop_use_dbunits_chkbox")) m_dbUnits = box->GetValue();
  m_boundaryGrid = MakeGrid(this, "dlg_sop_boundary_coords_gridctrl");
  m_pathGrid = MakeGrid(this, "dlg_sop_path_coords_gridctrl");
  // Starting at the element near the click leaves m_position as it was. It is set to 0 only when
  // the dialog falls back to the first element.
  m_current = sel->FindElementNear(m_click.x, m_click.y, true);
  if (!m_current || !m_elems.count(m_current)) {
    m_current = m_elems.begin()->first;
    m_position = 0;
  }
  Step(0);
}

double CWDlgSelObjProps::Unit() const {
  double u = m_doc ? m_doc->GetUserUnits() : 0;
  // A unit that is zero, negative, huge or NaN reads as 0. Every conversion takes 0 to mean no
  // conversion, and user-unit fields then fail to read.
  return u > 0 && u < 1e300 ? u : 0;
}

wxString CWDlgSelObjProps::Value(double dbValue) const {
  // For example, 1500 database units at a unit of 0.001 show as "1.5", or as "1500" in database
  // units.
  if (m_dbUnits) return wxString::Format("%.0f", std::trunc(dbValue));
  return wxString::Format("%g", dbValue * Unit());
}

// A unit-bearing field as database units (truncated); false when it does not
// read or falls outside 32 bits.
bool CWDlgSelObjProps::ReadValue(const char* name, double* dbValue) const {
  auto* text = Control<wxTextCtrl>(this, name);
  if (!text) return false;
  if (m_dbUnits) {
    long long v = 0;
    if (!ParseInt(text->GetValue(), &v) || !FitsI32(v)) return false;
    *dbValue = double(v);
    return true;
  }
  double v = 0, u = Unit();
  if (!ParseNumber(text->GetValue(), &v) || u == 0) return false;
  // For example, "3.7" at a unit of 0.5 gives trunc(7.4) = 7 database units.
  double t = std::trunc(v / u);
  if (!FitsI32(t)) return false;
  *dbValue = t;
  return true;
}

void CWDlgSelObjProps::Step(int s) {
  if (!m_current || m_elems.empty()) return;
  const int n = static_cast<int>(m_elems.size());
  auto it = m_elems.find(m_current);
  // A current element missing from m_elems falls back to the first element.
  if (it == m_elems.end()) it = m_elems.begin();
  bool pastEnd = false;
  if (s > 0) {
    auto next = std::next(it);
    if (next != m_elems.end()) {
      it = next;
      if (m_position >= 0) ++m_position;
    } else {
      // A step past the end stays on the last element but reveals its position: with 3 elements,
      // m_position becomes 2 and the label reads "#3/3".
      pastEnd = true;
      m_position = n - 1;
    }
  } else if (s < 0 && it != m_elems.begin()) {
    --it;
    if (m_position >= 0) --m_position;
    // Reaching the first element fixes the position at 0 even when it was unknown before.
    if (it == m_elems.begin()) m_position = 0;
  }
  m_current = it->first;
  auto* prev = Control<wxWindow>(this, "dlg_selobjprops_prev_btn");
  auto* next = Control<wxButton>(this, "dlg_selobjprops_next_btn");
  bool first = it == m_elems.begin();
  if (prev) prev->Enable(!first);
  if (first) {
    m_position = 0;
    // At the first element Next becomes the default button, and at the last element Prev does.
    if (next) next->SetDefault();
  }
  // While the position is unknown (the dialog started from the element near
  // the click) the end shows only by a step past it.
  bool last = pastEnd || m_position == n - 1 || (m_position >= 0 && std::next(it) == m_elems.end());
  if (next) next->Enable(!last);
  if (last) {
    m_position = n - 1;
    if (auto* p = Control<wxButton>(this, "dlg_selobjprops_prev_btn")) p->SetDefault();
  }
  if (auto* count = Control<wxStaticText>(this, "dlg_selobjprops_elem_count_text")) {
    // While the position is negative the label shows only the count, for example " 3 Elements".
    if (m_position < 0)
      count->SetLabel(wxString::Format(" %ld Elements", long(n)));
    else
      count->SetLabel(wxString::Format(" #%ld/%ld Elements", long(m_position + 1), long(n)));
  }
  ShowElement();
}

void CWDlgSelObjProps::FillLayers(const char* layerBox, const char* typeBox) {
  auto* layers = Control<wxComboBox>(this, layerBox);
  auto* types = Control<wxComboBox>(this, typeBox);
  if (!layers || !types || !m_doc) return;
  layers->Clear();
  types->Clear();
  int layerAt = -1, typeAt = -1;
  const uint16_t layer = m_current->layer, type = m_current->GetDataType();
  for (const auto& kv : m_doc->GetLayerSet()) {
    const LayerStatus* st = kv.second;
    if (!st) continue;
    layers->Append(wxString::Format("%d", st->layer));
    if (st->layer == layer) layerAt = static_cast<int>(layers->GetCount()) - 1;
    wxString t = wxString::Format("%d", st->datatype);
    // Data types are de-duplicated case-sensitively, so each value appears once. Layer numbers are
    // appended once per status in the set.
    int found = types->FindString(t, true);
    if (found == wxNOT_FOUND) found = types->Append(t);
    if (st->datatype == type) typeAt = found;
  }
  // A pair the layer set lacks still shows the element's own values.
  if (layerAt < 0) layerAt = layers->Append(wxString::Format("%d", layer));
  if (typeAt < 0) typeAt = types->Append(wxString::Format("%d", type));
  layers->SetSelection(layerAt);
  types->SetSelection(typeAt);
}

void CWDlgSelObjProps::FillGrid(wxGrid* grid) {
  if (!grid) return;
  // Old rows go first, so a grid reused for the next element keeps none of the previous element's
  // points.
  if (grid->GetNumberRows() > 0) grid->DeleteRows(0, grid->GetNumberRows());
  const unsigned n = m_current->GetNumPoints();
  const int32_t* p = m_current->UnpackXY();
  if (!p || n == 0) return;
  grid->AppendRows(static_cast<int>(std::min<unsigned>(n, INT32_MAX)));
  for (unsigned i = 0; i < n; ++i) {
    int r = static_cast<int>(i);
    grid->SetCellValue(r, 0, wxString::Format("%u", i + 1));
    // Column 0 is the 1-based point number and cannot be edited. Columns 1 and 2 get an integer or
    // a float editor to match the current units.
    grid->SetReadOnly(r, 0);
    for (int c = 1; c <= 2; ++c) {
      grid->SetCellValue(r, c, Value(p[2 * i + c - 1]));
      if (m_dbUnits)
        grid->SetCellEditor(r, c, new wxGridCellNumberEditor());
      else
        grid->SetCellEditor(r, c, new wxGridCellFloatEditor());
    }
  }
}

void CWDlgSelObjProps::FillLocation(const char* xName, const char* yName, int index) {
  const int32_t* p = m_current->UnpackXY();
  // The index must name an existing point, otherwise both fields keep their old text.
  if (!p || unsigned(index) >= m_current->GetNumPoints()) return;
  if (auto* x = Control<wxTextCtrl>(this, xName)) x->SetValue(Value(p[2 * index]));
  if (auto* y = Control<wxTextCtrl>(this, yName)) y->SetValue(Value(p[2 * index + 1]));
}

void CWDlgSelObjProps::FillTransform(const char* prefix) {
  std::string pre = prefix;
  // The prefix picks the page: "elem_text" gives "elem_text_mag_text", and so on.
  if (auto* t = Control<wxTextCtrl>(this, (pre + "_mag_text").c_str())) t->SetValue(wxString::Format("%g", m_current->GetMag()));
  if (auto* t = Control<wxTextCtrl>(this, (pre + "_angle_text").c_str()))
    t->SetValue(wxString::Format("%g", m_current->GetAngle()));
  if (auto* c = Control<wxCheckBox>(this, (pre + "_xreflect_checkbox").c_str())) c->SetValue(m_current->IsReflected());
  if (auto* c = Control<wxCheckBox>(this, (pre + "_absmag_checkbox").c_str())) c->SetValue(m_current->IsAbsMag());
  if (auto* c = Control<wxCheckBox>(this, (pre + "_absangle_checkbox").c_str())) c->SetValue(m_current->IsAbsAngle());
}

void CWDlgSelObjProps::ShowElement() {
  if (!m_current) return;
  // A kind above kElemARef shows as "Unknown" on page 0 and fills no fields.
  const int kind = m_current->kind <= kElemARef ? m_current->kind : 0;
  if (auto* t = Control<wxStaticText>(this, "elem_type_stat_text")) t->SetLabel(kKindNames[kind]);
  auto* book = Control<wxNotebook>(this, "dlg_sop_notebook");
  // The page is switched only when the notebook has that many pages.
  if (book && kKindPage[kind] < int(book->GetPageCount())) book->SetSelection(kKindPage[kind]);
  auto setText = [this](const char* name, const wxString& v) {
    if (auto* t = Control<wxTextCtrl>(this, name)) t->SetValue(v);
  };
  const char* refName = m_current->GetRefName();
  switch (kind) {
    case kElemBoundary:
    case kElemBox:
      FillLayers("boundary_elem_layer_num_cmb_box", "boundary_elem_data_type_cmb_box");
      FillGrid(m_boundaryGrid);
      break;
    case kElemPath:
      FillLayers("path_elem_layer_num_cmb_box", "path_elem_data_type_cmb_box");
      FillGrid(m_pathGrid);
      setText("elem_path_type_text", wxString::Format("%d", m_current->GetPathType()));
      setText("elem_path_width_text", wxString::Format("%g", m_current->GetWidthUU()));
      setText("elem_path_bgn_ext_text", wxString::Format("%g", m_current->GetBgnExtnUU()));
      setText("elem_path_end_ext_text", wxString::Format("%g", m_current->GetEndExtnUU()));
      break;
    case kElemText: {
      const char* s = m_current->GetString();
      setText("elem_text_string_text", wxString::FromUTF8(s ? s : ""));
      FillLocation("elem_text_locx_text", "elem_text_locy_text", 0);
      setText("elem_text_type_text", wxString::Format("%d", m_current->GetTextType()));
      setText("elem_text_path_width_text", wxString::Format("%g", m_current->GetWidthUU()));
      setText("elem_text_path_type_text", wxString::Format("%d", m_current->GetPathType()));
      setText("elem_text_font_text", wxString::Format("%d", m_current->GetFont()));
      if (auto* r = Control<wxRadioBox>(this, "elem_text_vorient_rdbox"))
        if (unsigned(m_current->GetVJustify()) < r->GetCount()) r->SetSelection(m_current->GetVJustify());
      if (auto* r = Control<wxRadioBox>(this, "elem_text_horient_rdbox"))
        if (unsigned(m_current->GetHJustify()) < r->GetCount()) r->SetSelection(m_current->GetHJustify());
      FillTransform("elem_text");
      break;
    }
    case kElemSRef:
      setText("elem_sref_sname_text", wxString::FromUTF8(refName ? refName : ""));
      FillLocation("elem_sref_locx_text", "elem_sref_locy_text", 0);
      FillTransform("elem_sref");
      break;
    case kElemARef: {
      setText("elem_aref_sname_text", wxString::FromUTF8(refName ? refName : ""));
      const unsigned n = m_current->GetNumPoints();
      // An array reference is read as three points: the origin, the column corner and the row
      // corner. Any other point count is reported and leaves the page unfilled.
      if (n != 3) {
        ShowExportMessage(wxString::Format("Inconsistent number of coordianet pairs:%d, but expect 3", int(n)));
        break;
      }
      const int32_t* p = m_current->UnpackXY();
      const int cols = m_current->GetCols(), rows = m_current->GetRows();
      FillLocation("elem_aref_locx_text", "elem_aref_locy_text", 0);
      setText("elem_arr_col_text", wxString::Format("%d", cols));
      setText("elem_arr_row_text", wxString::Format("%d", rows));
      // A count of 0 has no step to show.
      auto step = [](int64_t a, int64_t b, int count) { return count != 0 ? double((b - a) / count) : 0.0; };
      setText("elem_arr_col_vectorx_text", Value(step(p[0], p[2], cols)));
      setText("elem_arr_col_vectory_text", Value(step(p[1], p[3], cols)));
      setText("elem_arr_row_vectorx_text", Value(step(p[0], p[4], rows)));
      setText("elem_arr_row_vectory_text", Value(step(p[1], p[5], rows)));
      FillTransform("elem_aref");
      break;
    }
    default: break;
  }
}

void CWDlgSelObjProps::ConvertField(const char* name, bool toDb) {
  auto* t = Control<wxTextCtrl>(this, name);
  double u = Unit();
  if (!t || u == 0) return;
  if (toDb) {
    double v = 0;
    // Text that does not read in the old units is left as it is. Truncation makes the round trip
    // lossy: 3.7 at a unit of 0.5 becomes 7, which shows back as 3.5.
    if (ParseNumber(t->GetValue(), &v)) t->SetValue(wxString::Format("%.0f", std::trunc(v / u)));
  } else {
    long long v = 0;
    if (ParseInt(t->GetValue(), &v)) t->SetValue(wxString::Format("%g", double(v) * u));
  }
}

void CWDlgSelObjProps::ConvertGrid(wxGrid* grid, bool toDb) {
  double u = Unit();
  if (!grid || u == 0) return;
  for (int r = 0; r < grid->GetNumberRows(); ++r)
    for (int c = 1; c <= 2; ++c) {
      wxString cell = grid->GetCellValue(r, c);
      if (toDb) {
        double v = 0;
        if (ParseNumber(cell, &v)) grid->SetCellValue(r, c, wxString::Format("%.0f", std::trunc(v / u)));
        // The editor is swapped even when the cell does not read, so every cell edits in the new
        // units.
        grid->SetCellEditor(r, c, new wxGridCellNumberEditor());
      } else {
        long long v = 0;
        if (ParseInt(cell, &v)) grid->SetCellValue(r, c, wxString::Format("%g", double(v) * u));
        grid->SetCellEditor(r, c, new wxGridCellFloatEditor());
      }
    }
}

void CWDlgSelObjProps::SwitchUnits(bool dbUnits) {
  // The check box is set here as well, so calls that do not come from it keep it in step.
  if (auto* box = Control<wxCheckBox>(this, "dlg_sop_use_dbunits_chkbox")) box->SetValue(dbUnits);
  if (dbUnits == m_dbUnits) return;
  m_dbUnits = dbUnits;
  // Only the current element's fields are converted. Step() refills every page through Value() in
  // the units that are current then.
  if (!m_current) return;
  switch (m_current->kind) {
    case kElemBoundary:
    case kElemBox: ConvertGrid(m_boundaryGrid, dbUnits); break;
    case kElemPath: ConvertGrid(m_pathGrid, dbUnits); break;
    case kElemText:
      ConvertField("elem_text_locx_text", dbUnits);
      ConvertField("elem_text_locy_text", dbUnits);
      break;
    case kElemSRef:
      ConvertField("elem_sref_locx_text", dbUnits);
      ConvertField("elem_sref_locy_text", dbUnits);
      break;
    case kElemARef:
      for (const char* f : {"elem_aref_locx_text", "elem_aref_locy_text", "elem_arr_col_vectorx_text",
                            "elem_arr_col_vectory_text", "elem_arr_row_vectorx_text", "elem_arr_row_vectory_text"})
        ConvertField(f, dbUnits);
      break;
    default: break;
  }
}

bool CWDlgSelObjProps::ApplyLayer(const char* layerBox, const char* typeBox) {
  auto* layers = Control<wxComboBox>(this, layerBox);
  auto* types = Control<wxComboBox>(this, typeBox);
  long long l = 0, d = 0;
  if (!layers || !types || !ParseInt(layers->GetValue(), &l) || !ParseInt(types->GetValue(), &d)) return false;
  // Layer and data type must both lie in 0..kMaxLayerNumber, otherwise nothing changes and no
  // message is shown.
  if (l < 0 || l > kMaxLayerNumber || d < 0 || d > kMaxLayerNumber) return false;
  if (l == m_current->layer && d == m_current->GetDataType()) return false;
  CGDSStructure* s = m_current->owner;
  CLoader* loader = m_doc ? m_doc->GetLoader() : nullptr;
  const char* path = m_doc ? m_doc->GetFilePath() : nullptr;
  if (!s || !loader) return false;
  ILayerEntrySource* source = loader->GetGDSReader(path);
  // The GDS reader of the document's file is used, else its OASIS reader; the source passed on may
  // still be null.
  if (!source) source = loader->GetOASReader(path);
  // The layer status is created before the element moves, so the layer set has the new pair.
  m_doc->GetOrCreateLayerStatus(static_cast<uint16_t>(l), static_cast<uint16_t>(d));
  s->ChangeElementLayer(m_current, static_cast<int>(l), static_cast<int>(d), source);
  return true;
}

bool CWDlgSelObjProps::ApplyCoords(wxGrid* grid) {
  // With no valid user unit nothing is applied, even in database units.
  if (!grid || Unit() == 0) return false;
  bool changed = false;
  const unsigned n = m_current->GetNumPoints();
  // Rows beyond the element's point count are ignored.
  for (int r = 0; r < grid->GetNumberRows() && unsigned(r) < n; ++r) {
    double xy[2];
    bool ok = true;
    for (int c = 1; c <= 2; ++c) {
      wxString cell = grid->GetCellValue(r, c);
      if (m_dbUnits) {
        long long v = 0;
        ok = ok && ParseInt(cell, &v) && FitsI32(v);
        xy[c - 1] = double(v);
      } else {
        double v = 0;
        ok = ok && ParseNumber(cell, &v) && FitsI32(std::trunc(v / Unit()));
        xy[c - 1] = std::trunc(v / Unit());
      }
    }
    if (!ok) continue;  // a cell that does not read leaves its point
    const int32_t* p = m_current->UnpackXY();
    // Only points whose value changed are moved, and the box is recalculated once after all of
    // them.
    if (!p || (p[2 * r] == xy[0] && p[2 * r + 1] == xy[1])) continue;
    m_current->MoveVertex(unsigned(r), int(xy[0]), int(xy[1]));
    changed = true;
  }
  if (changed) m_current->RecalcBBox();
  return changed;
}

bool CWDlgSelObjProps::ApplyLocation(const char* xName, const char* yName) {
  double x = 0, y = 0;
  int ox = 0, oy = 0;
  if (!ReadValue(xName, &x) || !ReadValue(yName, &y) || !m_current->GetFirstXY(&ox, &oy)) return false;
  // Compares the int position with the truncated double values read from the fields.
  if (ox == x && oy == y) return false;
  m_current->MoveVertex(0, int(x), int(y));
  return true;
}

bool CWDlgSelObjProps::ApplyTransform(const char* prefix) {
  std::string pre = prefix;
  bool changed = false;
  double v = 0;
  if (auto* t = Control<wxTextCtrl>(this, (pre + "_mag_text").c_str()))
    if (ParseNumber(t->GetValue(), &v) && v != m_current->GetMag()) m_current->SetMag(v), changed = true;
  if (auto* t = Control<wxTextCtrl>(this, (pre + "_angle_text").c_str()))
    if (ParseNumber(t->GetValue(), &v) && v != m_current->GetAngle()) m_current->SetAngle(v), changed = true;
  if (auto* c = Control<wxCheckBox>(this, (pre + "_xreflect_checkbox").c_str()))
    if (c->GetValue() != m_current->IsReflected()) m_current->SetReflection(c->GetValue()), changed = true;
  if (auto* c = Control<wxCheckBox>(this, (pre + "_absmag_checkbox").c_str()))
    if (c->GetValue() != m_current->IsAbsMag()) m_current->SetAbsMag(c->GetValue()), changed = true;
  if (auto* c = Control<wxCheckBox>(this, (pre + "_absangle_checkbox").c_str()))
    if (c->GetValue() != m_current->IsAbsAngle()) m_current->SetAbsAngle(c->GetValue()), changed = true;
  return changed;
}

bool CWDlgSelObjProps::ApplyText() {
  bool changed = false;
  if (auto* t = Control<wxTextCtrl>(this, "elem_text_string_text")) {
    std::string s = t->GetValue().utf8_string();
    const char* old = m_current->GetString();
    if (s != (old ? old : "")) m_current->SetString(s.c_str()), changed = true;
  }
  // ApplyLocation is written first in the || so that it always runs; with changed first, a true
  // changed would skip it.
  changed = ApplyLocation("elem_text_locx_text", "elem_text_locy_text") || changed;
  long long v = 0;
  auto intField = [&](const char* name, long long* out) {
    auto* t = Control<wxTextCtrl>(this, name);
    return t && ParseInt(t->GetValue(), out);
  };
  if (intField("elem_text_type_text", &v) && v >= 0 && v <= kMaxLayerNumber && v != m_current->GetTextType())
    m_current->SetTextType(uint16_t(v)), changed = true;
  double w = 0;
  if (auto* t = Control<wxTextCtrl>(this, "elem_text_path_width_text"))
    if (ParseNumber(t->GetValue(), &w) && FitsI32(std::trunc(w)) && w != m_current->GetWidthUU())
      m_current->SetWidth(int(w)), changed = true;
  // Only path types 0, 1, 2 and 4 are taken, and only fonts 0 to 3; other entries are ignored
  // without a message.
  if (intField("elem_text_path_type_text", &v) && (v == 0 || v == 1 || v == 2 || v == 4) &&
      v != m_current->GetPathType())
    m_current->SetPathType(int16_t(v)), changed = true;
  if (intField("elem_text_font_text", &v) && v >= 0 && v <= 3 && v != m_current->GetFont())
    m_current->SetFont(int(v)), changed = true;
  if (auto* r = Control<wxRadioBox>(this, "elem_text_vorient_rdbox"))
    if (r->GetSelection() != m_current->GetVJustify()) m_current->SetVJustify(r->GetSelection()), changed = true;
  if (auto* r = Control<wxRadioBox>(this, "elem_text_horient_rdbox"))
    if (r->GetSelection() != m_current->GetHJustify()) m_current->SetHJustify(r->GetSelection()), changed = true;
  changed = ApplyTransform("elem_text") || changed;
  return changed;
}

bool CWDlgSelObjProps::ApplyArray(bool* refused) {
  const unsigned n = m_current->GetNumPoints();
  if (n != 3) {
    ShowExportMessage(wxString::Format("Inconsistent number of coordianet pairs:%d, but expect 3", int(n)));
    return false;
  }
  long long cols = m_current->GetCols(), rows = m_current->GetRows(), v = 0;
  if (auto* t = Control<wxTextCtrl>(this, "elem_arr_col_text"))
    if (ParseInt(t->GetValue(), &v)) cols = v;
  if (auto* t = Control<wxTextCtrl>(this, "elem_arr_row_text"))
    if (ParseInt(t->GetValue(), &v)) rows = v;
  // An array needs at least one row and one column, and GDSII counts fit 16 bits.
  if (rows < 1 || rows > INT16_MAX) {
    ShowExportMessage("Enter the number of rows!");
    *refused = true;
    return false;
  }
  if (cols < 1 || cols > INT16_MAX) {
    ShowExportMessage("Enter the number of cols!");
    *refused = true;
    return false;
  }
  const int32_t* p = m_current->UnpackXY();
  const int oldCols = m_current->GetCols(), oldRows = m_current->GetRows();
  auto step = [](int64_t a, int64_t b, int count) { return count != 0 ? double((b - a) / count) : 0.0; };
  double loc[2] = {double(p[0]), double(p[1])};
  // The old steps are derived as in ShowElement, so an unreadable step field keeps the displayed
  // step.
  double col[2] = {step(p[0], p[2], oldCols), step(p[1], p[3], oldCols)};
  double row[2] = {step(p[0], p[4], oldRows), step(p[1], p[5], oldRows)};
  const double oldLoc[2] = {loc[0], loc[1]}, oldCol[2] = {col[0], col[1]}, oldRow[2] = {row[0], row[1]};
  // An unreadable field leaves the old value in place, because ReadValue writes only on success.
  ReadValue("elem_aref_locx_text", &loc[0]);
  ReadValue("elem_aref_locy_text", &loc[1]);
  ReadValue("elem_arr_col_vectorx_text", &col[0]);
  ReadValue("elem_arr_col_vectory_text", &col[1]);
  ReadValue("elem_arr_row_vectorx_text", &row[0]);
  ReadValue("elem_arr_row_vectory_text", &row[1]);
  // The corners are location + count x step in long double. For example, 1000 columns with a
  // column x step of 3000000 at x 0 give 3e9, which CornerRefusal refuses.
  const long double pts[6] = {loc[0], loc[1], loc[0] + cols * (long double)col[0], loc[1] + cols * (long double)col[1],
                              loc[0] + rows * (long double)row[0], loc[1] + rows * (long double)row[1]};
  const char* const locX = "Enter the location x value!";
  const char* const locY = "Enter the location y value!";
  const ArrayCorner corners[4] = {
      {loc[0], col[0], cols, oldLoc[0], oldCol[0], oldCols, "Enter the number of cols!", "Enter the colx value!", locX},
      {loc[1], col[1], cols, oldLoc[1], oldCol[1], oldCols, "Enter the number of cols!", "Enter the coly value!", locY},
      {loc[0], row[0], rows, oldLoc[0], oldRow[0], oldRows, "Enter the number of rows!", "Enter the rowx value!", locX},
      {loc[1], row[1], rows, oldLoc[1], oldRow[1], oldRows, "Enter the number of rows!", "Enter the rowy value!", locY},
  };
  // All four corners are checked before anything is set, so a refusal leaves the element
  // untouched.
  for (const ArrayCorner& c : corners) {
    const wxString refusal = CornerRefusal(c);
    if (refusal.empty()) continue;
    ShowExportMessage(refusal);
    *refused = true;
    return false;
  }
  bool changed = false;
  if (cols != oldCols || rows != oldRows) m_current->SetColRow(int16_t(cols), int16_t(rows)), changed = true;
  for (unsigned i = 0; i < 3; ++i) {
    // The points are read anew for each index, after any earlier move.
    const int32_t* now = m_current->UnpackXY();
    int x = int(pts[2 * i]), y = int(pts[2 * i + 1]);
    if (now[2 * i] != x || now[2 * i + 1] != y) m_current->MoveVertex(i, x, y), changed = true;
  }
  changed = ApplyTransform("elem_aref") || changed;
  return changed;
}

bool CWDlgSelObjProps::ApplyChanges() {
  if (!m_current) return true;
  bool refused = false, changed = false;
  // The drawing is stopped before any change, because the drawing thread reads the layout.
  if (m_host) m_host->StopDrawing();
  try {
    switch (m_current->kind) {
      case kElemBoundary:
      case kElemBox:
        changed = ApplyLayer("boundary_elem_layer_num_cmb_box", "boundary_elem_data_type_cmb_box");
        changed = ApplyCoords(m_boundaryGrid) || changed;
        break;
      case kElemPath:
        changed = ApplyLayer("path_elem_layer_num_cmb_box", "path_elem_data_type_cmb_box");
        changed = ApplyCoords(m_pathGrid) || changed;
        break;
      case kElemText: changed = ApplyText(); break;
      case kElemSRef:
        changed = ApplyLocation("elem_sref_locx_text", "elem_sref_locy_text");
        changed = ApplyTransform("elem_sref") || changed;
        break;
      case kElemARef: changed = ApplyArray(&refused); break;
      default: break;
    }
  } catch (const CGDSError& e) {
    ShowExportMessage(wxString::Format("Error:%s\n", wxString::FromUTF8(e.GetMessage())));
    // Treating the failure as a change makes whatever was set before it get drawn.
    changed = true;  // whatever was set before the failure is drawn
  }
  // m_changed carries changes over to a later apply that has a host; it is cleared only after a
  // redraw.
  m_changed = m_changed || changed;
  if (m_changed && m_host) {
    // Clearing kElemBoxValid makes EnsureBBox compute the box again from the edited points.
    m_current->flags &= static_cast<uint8_t>(~kElemBoxValid);
    m_current->EnsureBBox();
    if (m_doc) m_doc->UpdateStructure(m_current->owner);
    m_host->Redraw();
    m_changed = false;
  }
  // Only an array refusal reports failure, so OK keeps the dialog open for the user to correct the
  // entry.
  return !refused;
}

void CWDlgSelObjProps::OnOK(wxCommandEvent&) {
  if (!ApplyChanges()) return;
  if (IsModal()) EndModal(wxID_OK);
  else Hide();
}

void CWDlgSelObjProps::OnCancel(wxCommandEvent&) {
  if (IsModal()) EndModal(wxID_CANCEL);
}

void CWDlgSelObjProps::OnPrev(wxCommandEvent&) {
  if (m_doc && m_current) Step(-1);
}

void CWDlgSelObjProps::OnNext(wxCommandEvent&) {
  if (m_doc && m_current) Step(+1);
}

// The result is ignored: a refused Apply has already shown its message.
void CWDlgSelObjProps::OnApply(wxCommandEvent&) { ApplyChanges(); }

void CWDlgSelObjProps::OnUnits(wxCommandEvent& event) { SwitchUnits(event.IsChecked()); }
