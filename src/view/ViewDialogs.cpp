/*
 * Three small wxWidgets dialogs of the layout view, each loaded from its XRC resource, with their
 * OK and Cancel buttons bound in the constructor. Controls are looked up by XRC name at each use.
 * A missing or mistyped control is skipped, or makes the operation give up. Go-to-location reads
 * four numbers and zooms the canvas it was given through SetCanvas. The grid dialog only checks
 * its input and leaves reading the values to its caller. The ruler dialog writes its check boxes
 * into the RulerSnap() switches when OK is pressed.
 */
#include "view/ViewDialogs.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cmath>

#include "document/BriselDoc.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"
#include "view/ExportDialogs.h"

namespace {

// Null when no child has that XRC name or when the child is not a T, so every caller checks the
// result before use.
template <class T>
T* Control(const wxWindow* dlg, const char* name) {
  return dynamic_cast<T*>(dlg->FindWindow(XRCID(name)));
}

// The text as a number, read without the locale; false for anything else.
bool ReadNumber(const wxTextCtrl* text, double* out) {
  // Example: " 2.5 " is trimmed and reads 2.5. "1,5" fails whatever the user's locale, and "inf"
  // parses but is rejected as not finite.
  wxString s = text->GetValue();
  s.Trim().Trim(false);
  return s.ToCDouble(out) && std::isfinite(*out);
}

}  // namespace

void CancelViewDialog(wxDialog* dialog) {
  // For a modal dialog, EndModal hands wxID_CANCEL back to the ShowModal caller.
  dialog->Hide();
  if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
  RaiseMainFrame();
}

// ------------------------------------------------------------------ go to

CWDlgGoToLocation::CWDlgGoToLocation(wxWindow* parent) {
  wxXmlResource::Get()->LoadDialog(this, parent, "dlg_goto_location");
  Bind(wxEVT_BUTTON, &CWDlgGoToLocation::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CWDlgGoToLocation::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, &CWDlgGoToLocation::OnPreview, this, wxID_PREVIEW);
  Bind(wxEVT_BUTTON, &CWDlgGoToLocation::OnChooseStructure, this, XRCID("dlggotloc_struc_choose_btn"));
  // The title bar's close button hides the dialog as Cancel does.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    wxCommandEvent cancel;
    OnCancel(cancel);
  });
}

CWDlgGoToLocation::~CWDlgGoToLocation() {
  m_doc = nullptr;
  m_canvas = nullptr;
}

void CWDlgGoToLocation::SetStructureName(const char* name) {
  auto* field = Control<wxTextCtrl>(this, "gotoloc_struc_name");
  if (field && name) field->SetValue(wxString::FromUTF8(name));
}

bool CWDlgGoToLocation::ApplyGoTo() {
  wxBusyCursor busy;
  // Without a document nothing is read or reported.
  if (!m_doc) return false;
  static const char* const kFields[4] = {"dlggotloc_locx_txtctrl", "dlggotloc_locy_txtctrl",
                                         "dlggotloc_width_txtctrl", "dlggotloc_height_txtctrl"};
  static const char* const kAsk[4] = {"Enter the number for location X", "Enter the number for location Y",
                                      "Enter the number for width", "Enter the number for height"};
  double v[4] = {};
  for (int i = 0; i < 4; ++i) {
    auto* t = Control<wxTextCtrl>(this, kFields[i]);
    if (!t) return false;
    // A size must also be positive: an empty area has no view.
    if (!ReadNumber(t, &v[i]) || (i >= 2 && !(v[i] > 0))) {
      // OnOK has already hidden the dialog, so it is shown again for the user to correct the
      // field. Example: a width of "0" reads as a number, fails the positive check and asks "Enter
      // the number for width".
      ShowExportMessage(kAsk[i]);
      Show();
      return false;
    }
  }
  if (!m_canvas) return false;
  // Set before the zoom and whatever its result, so a later Cancel repeats the go-to.
  m_applied = true;
  return m_canvas->ZoomToArea(v[0], v[1], v[2], v[3]);
}

void CWDlgGoToLocation::OnOK(wxCommandEvent&) {
  // Hidden before applying, so an invalid field makes ApplyGoTo show the dialog again.
  Hide();
  ApplyGoTo();
  RaiseMainFrame();
}

void CWDlgGoToLocation::OnCancel(wxCommandEvent&) {
  Hide();
  // Once the view has been moved, Cancel still applies the fields as they now stand.
  if (m_applied) ApplyGoTo();
  RaiseMainFrame();
}

void CWDlgGoToLocation::OnChooseStructure(wxCommandEvent&) {
  // Its OK puts the structure shown into the name field.
  if (m_canvas) m_canvas->ShowStructureSelection();
}

// ------------------------------------------------------------------- grid

CWDlgGridOptions::CWDlgGridOptions(wxWindow* parent) {
  wxXmlResource::Get()->LoadDialog(this, parent, "dlg_grid_options");
  Bind(wxEVT_BUTTON, &CWDlgGridOptions::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CWDlgGridOptions::OnCancel, this, wxID_CANCEL);
  // Without a view host the controls keep the values from the resource.
  if (!ViewHost()) return;
  if (auto* box = Control<wxCheckBox>(this, "dlg_grid_visible_chkbox")) box->SetValue(ViewHost()->GetDrawGrid());
  // Six decimals: a spacing of 10 shows as "10.000000".
  if (auto* text = Control<wxTextCtrl>(this, "dlg_grid_spacing_txtctrl"))
    text->SetValue(wxString::FromCDouble(ViewHost()->GetGridSpacing(), 6));
}

bool CWDlgGridOptions::IsGridVisible() const {
  const auto* box = Control<wxCheckBox>(this, "dlg_grid_visible_chkbox");
  if (box) return box->GetValue();
  return ViewHost() && ViewHost()->GetDrawGrid();
}

float CWDlgGridOptions::GetGridSpacing() const {
  // Fallback spacing of 10 when there is no view host.
  const float current = ViewHost() ? ViewHost()->GetGridSpacing() : 10.0f;
  const auto* text = Control<wxTextCtrl>(this, "dlg_grid_spacing_txtctrl");
  double v = 0;
  if (!text || !ReadNumber(text, &v)) return current;
  const float f = static_cast<float>(v);
  // Example: "-3" is a number but not usable, so the frame's current spacing is returned.
  return GridSpacingUsable(f) ? f : current;
}

void CWDlgGridOptions::OnOK(wxCommandEvent&) {
  wxBusyCursor busy;
  const auto* text = Control<wxTextCtrl>(this, "dlg_grid_spacing_txtctrl");
  double v = 0;
  // Only text that parses but is unusable blocks OK. Text that is not a number closes the dialog,
  // and GetGridSpacing then falls back to the current spacing.
  if (text && ReadNumber(text, &v) && !GridSpacingUsable(static_cast<float>(v))) {
    ShowExportMessage("Enter a positive number for the grid spacing");
    return;
  }
  // Hiding a modal dialog ends it as cancelled: end it with OK first.
  if (IsModal()) EndModal(wxID_OK);
  else Hide();
  RaiseMainFrame();
}

void CWDlgGridOptions::OnCancel(wxCommandEvent&) { CancelViewDialog(this); }

// ------------------------------------------------------------------ ruler

CWDlgRulerOptions::CWDlgRulerOptions(wxWindow* parent) {
  wxXmlResource::Get()->LoadDialog(this, parent, "dlg_ruler_options");
  Bind(wxEVT_BUTTON, &CWDlgRulerOptions::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CWDlgRulerOptions::OnCancel, this, wxID_CANCEL);
  if (auto* corner = Control<wxCheckBox>(this, "dlg_ruler_options_snap2corner_chkbox"))
    corner->SetValue(RulerSnap().toCorner);
  if (auto* grid = Control<wxCheckBox>(this, "dlg_ruler_options_snap2grid_chkbox")) grid->SetValue(RulerSnap().toGrid);
}

void CWDlgRulerOptions::ApplySnapOptions() {
  wxBusyCursor busy;
  const auto* corner = Control<wxCheckBox>(this, "dlg_ruler_options_snap2corner_chkbox");
  const auto* grid = Control<wxCheckBox>(this, "dlg_ruler_options_snap2grid_chkbox");
  // A missing check box counts as unchecked.
  const bool toCorner = corner && corner->GetValue();
  const bool toGrid = grid && grid->GetValue();
  Hide();
  if (IsModal()) EndModal(wxID_OK);
  RulerSnap().toGrid = toGrid;
  RulerSnap().toCorner = toCorner;
}

void CWDlgRulerOptions::OnOK(wxCommandEvent&) {
  ApplySnapOptions();
  RaiseMainFrame();
}

void CWDlgRulerOptions::OnCancel(wxCommandEvent&) { CancelViewDialog(this); }
