/*
 * Shows and edits the active library's two unit values. The constructor loads the dialog from its
 * resource, writes the library's user and metre units into the two text fields as C-locale text,
 * and keeps that exact text. On OK, ApplyUnits checks both fields with ParseLayoutUnit. Only when
 * both hold positive finite numbers and one differs from the library does it stop drawing, rescale
 * the document's data ranges, store the units, recompute bounding boxes and redraw. Finish hides
 * the dialog, ends a modal loop if one runs, and refreshes the top window.
 */
#include "app/shell/DlgLayoutOptions.h"

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cmath>

#include "base/Host.h"
#include "document/BriselDoc.h"
#include "layoutdb/GDSLib.h"
#include "view/BriselScrWindow.h"

// Trims both ends, then accepts only text ToCDouble reads in the C locale (dot as separator) as a
// finite number above zero. On failure *value is left untouched. For example " 0.001 " gives
// 0.001, while "0", "-1" and "inf" fail.
bool ParseLayoutUnit(const wxString& text, double* value) {
  double v = 0.0;
  wxString t = text;
  t.Trim(true).Trim(false);
  if (t.empty() || !t.ToCDouble(&v) || !std::isfinite(v) || !(v > 0.0)) return false;
  *value = v;
  return true;
}

namespace {
// Looks up a child by its resource name; null when it is missing or is not a text control, so
// every caller checks.
wxTextCtrl* Field(const wxWindow* dlg, const char* name) {
  return dynamic_cast<wxTextCtrl*>(dlg->FindWindow(XRCID(name)));
}
}  // namespace

CWDlgLayoutOptions::CWDlgLayoutOptions(wxWindow* parent, CWBriselDoc* doc, CWBriselScrWindow* canvas)
    : m_doc(doc), m_canvas(canvas) {
  // The named children exist only after LoadDialog has built this object from
  // "dlg_layout_options".
  wxXmlResource::Get()->LoadDialog(this, parent, "dlg_layout_options");
  // Without a document or library the fields keep their resource text and the shown strings stay
  // empty; ApplyUnits then only validates.
  if (CGDSLib* lib = m_doc ? m_doc->GetLib() : nullptr) {
    m_shownUnits = wxString::FromCDouble(lib->userUnits);
    m_shownMetres = wxString::FromCDouble(lib->meterUnits);
    // ChangeValue sets the text without sending a text-changed event.
    if (wxTextCtrl* t = Field(this, "lyt_options_numdbunits")) t->ChangeValue(m_shownUnits);
    if (wxTextCtrl* t = Field(this, "lyt_options_sizedbunits")) t->ChangeValue(m_shownMetres);
  }
  Bind(wxEVT_BUTTON, &CWDlgLayoutOptions::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CWDlgLayoutOptions::OnCancel, this, wxID_CANCEL);
}

bool CWDlgLayoutOptions::ApplyUnits() {
  // The busy cursor lasts for the whole method, including the rescale and redraw.
  wxBusyCursor busy;
  double units = 0.0, metres = 0.0;
  wxTextCtrl* num = Field(this, "lyt_options_numdbunits");
  // The count field is checked before the size field; a refusal returns false, so OnOK leaves the
  // dialog open.
  if (!num || !ParseLayoutUnit(num->GetValue(), &units)) {
    Host().ShowMessage("Message", "Enter the number of dbunits > 0", false);
    return false;
  }
  wxTextCtrl* size = Field(this, "lyt_options_sizedbunits");
  if (!size || !ParseLayoutUnit(size->GetValue(), &metres)) {
    Host().ShowMessage("Message", "Enter the size of dbunits > 0", false);
    return false;
  }
  CGDSLib* lib = m_doc ? m_doc->GetLib() : nullptr;
  // A field left as shown keeps the library's exact value (the text is
  // rounded).
  if (lib && num->GetValue() == m_shownUnits) units = lib->userUnits;
  if (lib && size->GetValue() == m_shownMetres) metres = lib->meterUnits;
  // When both values equal the library's, nothing is stopped or redrawn and m_changed stays false.
  if (lib && (units != lib->userUnits || metres != lib->meterUnits)) {
    // The drawing reads the units and boxes: it ends first.
    if (m_canvas) m_canvas->StopDrawing();
    // The ratio of new to old user units, e.g. 0.001 to 0.01 gives 10; an old value of zero gives
    // a non-finite factor and the ranges are left unscaled.
    const double factor = units / lib->userUnits;
    if (std::isfinite(factor) && factor > 0.0) m_doc->ScaleDataRanges(factor);
    // Document and library take the new values before RecalcAllBBoxes, so the boxes are computed
    // with them.
    m_doc->SetUserUnits(units);
    m_doc->SetMeterUnits(metres);
    lib->userUnits = units;
    lib->meterUnits = metres;
    lib->RecalcAllBBoxes();
    // Set only here; IsChanged reports it after the dialog closes.
    m_changed = true;
    if (m_canvas) m_canvas->Redraw();
  }
  return true;
}

// Works for both modal and modeless use: EndModal runs only inside a modal loop, and the
// application's top window, if any, is repainted.
void CWDlgLayoutOptions::Finish(int code) {
  Hide();
  if (IsModal()) EndModal(code);
  if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) top->Refresh();
}

void CWDlgLayoutOptions::OnOK(wxCommandEvent&) {
  // A refused value skips Finish, so the user can correct the field.
  if (ApplyUnits()) Finish(wxID_OK);
}

void CWDlgLayoutOptions::OnCancel(wxCommandEvent&) { Finish(wxID_CANCEL); }
