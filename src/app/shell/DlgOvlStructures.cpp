/*
 * Lets the user pick two of the document's named top structures: one to show and one drawn over
 * it. The constructor collects pointers to the named top structures in m_rows, hands the list
 * control a pointer to that vector and sets its item count, so the vector has to stay as built
 * while the list lives. The Set buttons copy the current row's name into box 1 or 2, refusing a
 * name the other box already holds; the Clear buttons empty a box. On OK, Apply looks both box
 * texts up by name in the document's top list and sets the overlay and the active structure.
 */
#include "app/shell/DlgOvlStructures.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "base/Host.h"
#include "document/BriselDoc.h"
#include "document/DlgLoadSelection.h"
#include "layoutdb/GDSStructure.h"

CWDlgOvlStructures::CWDlgOvlStructures(wxWindow* parent, CWBriselDoc* doc) : m_doc(doc) {
  wxXmlResource::Get()->LoadDialog(this, parent, "dlgovlstructures");
  // Unnamed structures get no row, so a row index need not equal a top-list index; Apply therefore
  // works from names.
  if (m_doc)
    for (const TopStructureEntry& entry : m_doc->GetTopList())
      if (entry.structure && entry.structure->GetName()) m_rows.push_back(entry.structure);
  m_list = dynamic_cast<myListCtrl3*>(FindWindow(XRCID("dlg_ovl_list_strucs")));
  if (m_list) {
    m_list->SetRows(&m_rows);
    // A resource list without columns gets one left-aligned 200-pixel column with an empty header.
    if (m_list->GetColumnCount() == 0) m_list->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, 200);
    m_list->SetItemCount(static_cast<long>(m_rows.size()));
  }
  UpdateTitle();
  Bind(wxEVT_LIST_ITEM_SELECTED, &CWDlgOvlStructures::OnListItemSelected, this, XRCID("dlg_ovl_list_strucs"));
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetFromList(1); }, XRCID("dlg_ovl_top_struc1_set_btn"));
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetFromList(2); }, XRCID("dlg_ovl_top_struc2_set_btn"));
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClearBox(1); }, XRCID("dlg_ovl_top_struc1_clear_btn"));
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClearBox(2); }, XRCID("dlg_ovl_top_struc2_clear_btn"));
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { SetFitView(e.IsChecked()); }, XRCID("dlg_ovl_fit_view"));
  Bind(wxEVT_BUTTON, &CWDlgOvlStructures::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CWDlgOvlStructures::OnCancel, this, wxID_CANCEL);
}

wxTextCtrl* CWDlgOvlStructures::Box(int box) const {
  return dynamic_cast<wxTextCtrl*>(
      FindWindow(XRCID(box == 1 ? "dlg_ovl_top_struc1_txtctrl" : "dlg_ovl_top_struc2_txtctrl")));
}

void CWDlgOvlStructures::UpdateTitle() {
  auto* title = dynamic_cast<wxStaticText*>(FindWindow(XRCID("dlg_ovl_structs_title")));
  if (!title || !m_list) return;
  // Shows the item count and the one-based current row, e.g. row 4 of 10 gives "Structures:10
  // (#5)"; a current row of -1 gives "#0".
  const long current = m_list->GetCurrentRow();
  title->SetLabel(wxString::Format("  Structures:%d (#%u)", static_cast<int>(m_list->GetItemCount()),
                                   static_cast<unsigned>(current + 1)));
}

void CWDlgOvlStructures::SelectRow(long row) {
  bool selecting = false;
  // The title is updated only when SelectRowAsUser reports the selection happened.
  if (m_list && m_list->SelectRowAsUser(row, &selecting)) UpdateTitle();
}

void CWDlgOvlStructures::OnListItemSelected(wxListEvent& event) {
  if (!m_list) return;
  // The event's item is stored as the current row before UpdateTitle reads it.
  m_list->StoreSelectedItem(event);
  UpdateTitle();
}

bool CWDlgOvlStructures::SetFromList(int box) {
  wxTextCtrl* target = Box(box);
  wxTextCtrl* other = Box(box == 1 ? 2 : 1);
  // Box maps every value but 1 to box 2, so any box other than 1 pairs with box 1 as the other.
  if (!m_list || !target || !other) return false;
  const long row = m_list->GetCurrentRow();
  // No current row, or a row past the end, refuses quietly without a message.
  if (row < 0 || row >= m_list->GetItemCount()) return false;
  const wxString name = m_list->GetItemText(row);
  // An exact text match against the other box; only this case shows a message.
  if (name == other->GetValue()) {
    Host().ShowMessage("Message", "Could not have the same name for both overlaid structures!", false);
    return false;
  }
  // ChangeValue fills the box without sending a text event.
  target->ChangeValue(name);
  return true;
}

void CWDlgOvlStructures::ClearBox(int box) {
  if (wxTextCtrl* t = Box(box)) t->ChangeValue(wxString());
}

void CWDlgOvlStructures::SetFitView(bool fit) {
  // Keeps the flag and the check box in step, so a call from code also shows on the dialog.
  m_fitView = fit;
  if (auto* check = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("dlg_ovl_fit_view")))) check->SetValue(fit);
}

void CWDlgOvlStructures::Apply() {
  if (!m_doc || !Box(1) || !Box(2)) return;
  // Both box texts go to the document as UTF-8 C strings.
  const int first = m_doc->FindTopIndexByName(Box(1)->GetValue().utf8_string().c_str());
  const int second = m_doc->FindTopIndexByName(Box(2)->GetValue().utf8_string().c_str());
  // When both indexes already equal the document's, nothing is reopened or redrawn.
  if (second == m_doc->GetOverlayIndex() && first == m_doc->GetActiveTopIndex()) return;
  // The overlay is set before the active structure, so the drawing that follows includes it.
  m_doc->SetOverlayIndex(second);
  // With an overlay structure the document opens it; otherwise only the active index is set, and
  // the data range is recomputed when fitting the view.
  if (m_doc->GetOverlayStructure()) {
    m_doc->OpenOverlayStructure();
  } else {
    m_doc->SetActiveTopIndex(first);
    if (m_fitView) m_doc->RecalcDataRange();
  }
  // An empty or unknown first name leaves the active structure as it is,
  // drawn again with the new overlay.
  if (!m_doc->SetActiveTopStructure(first, m_fitView) && m_doc->GetActiveTopIndex() >= 0)
    m_doc->SetActiveTopStructure(m_doc->GetActiveTopIndex(), m_fitView);
}

void CWDlgOvlStructures::OnOK(wxCommandEvent&) {
  // The dialog is hidden before Apply, so the redraw runs with it off screen.
  Hide();
  Apply();
  if (IsModal()) EndModal(wxID_OK);
}

void CWDlgOvlStructures::OnCancel(wxCommandEvent&) {
  Hide();
  // Cancel hides the dialog and ends any modal loop without touching the document.
  if (IsModal()) EndModal(wxID_CANCEL);
}
