// The virtual structure lists of the selection dialogs: the rows are read
// from a vector of structures (scanned or loaded) that the dialog owns, and
// the list remembers the row selected last.
#pragma once
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/toplevel.h>

#include <vector>

// Return (or Enter) typed while a list of the dialog has the focus presses
// the dialog's OK button; every other key goes its usual way.
inline void PressOkOnReturnInAList(wxKeyEvent& event) {
  event.Skip();
  const int key = event.GetKeyCode();
  if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers()) return;
  // The hook runs for the dialog whatever window of it has the focus.
  wxWindow* focus = wxWindow::FindFocus();
  auto* dialog = focus ? dynamic_cast<wxDialog*>(wxGetTopLevelParent(focus)) : nullptr;
  wxWindow* ok = dialog ? dialog->FindWindow(wxID_OK) : nullptr;
  if (!ok || !ok->IsEnabled()) return;
  bool inList = false;
  for (wxWindow* w = focus; w && w != dialog && !inList; w = w->GetParent())
    inList = dynamic_cast<wxListCtrl*>(w) || dynamic_cast<wxListBox*>(w);
  if (!inList) return;
  event.Skip(false);
  wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
  press.SetEventObject(ok);
  ok->GetEventHandler()->ProcessEvent(press);
}

// The selections of an open take the keys: OK is the default button with
// the first focus (Return presses it) and Escape is a Cancel. The progress
// display gives the focus back to the window that had it before it, so the
// dialog takes it once it is up. A click on a row gives the list the focus,
// and the list keeps Return to itself: while a list of the dialog has the
// focus, Return presses OK all the same. Called at the end of the dialog's
// InitDialog (once or more: the key is bound once).
inline void TakeKeys(wxDialog* dialog) {
  dialog->SetAffirmativeId(wxID_OK);
  dialog->SetEscapeId(wxID_CANCEL);
  if (auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK))) ok->SetDefault();
  dialog->CallAfter([dialog] {
    dialog->Raise();
    if (wxWindow* ok = dialog->FindWindow(wxID_OK)) ok->SetFocus();
  });
  dialog->Unbind(wxEVT_CHAR_HOOK, &PressOkOnReturnInAList);
  dialog->Bind(wxEVT_CHAR_HOOK, &PressOkOnReturnInAList);
}

// Whether a row selected from code is scrolled into view.
enum class RowScroll { IntoView, Stay };

template <class Structure>
class CWStructureRowList : public wxListCtrl {
 public:
  // The row source (not owned); the item count is the caller's to set.
  void SetRows(const std::vector<Structure*>* rows) { m_rows = rows; }
  // The name of the row's structure; "A" without a row source or entry.
  wxString OnGetItemText(long item, long) const override {
    if (!m_rows || item < 0 || static_cast<size_t>(item) >= m_rows->size() || !(*m_rows)[item]) return "A";
    const char* name = (*m_rows)[item]->GetName();
    return name ? wxString::FromUTF8(name) : wxString();
  }
  // The event's row becomes the current row when the list can read its text.
  void StoreSelectedItem(const wxListEvent& event) { StoreSelectedRow(event.GetIndex()); }
  void StoreSelectedRow(long row) {
    if (!InReportView() || row < 0 || row >= GetItemCount()) return;
    m_current = row;
  }
  long GetCurrentRow() const { return m_current; }

  // Shows the row selected and focused as a click would, without making it
  // the current row; false for a row the list does not have. *wasSelected
  // (when given) tells whether it was selected already. The item-selected
  // event the control may send meanwhile finds *selecting set.
  bool MarkRowSelected(long row, bool* selecting, RowScroll scroll, bool* wasSelected = nullptr) {
    if (row < 0 || row >= GetItemCount()) return false;
    if (wasSelected) *wasSelected = GetItemState(row, wxLIST_STATE_SELECTED) != 0;
    *selecting = true;
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (scroll == RowScroll::IntoView) EnsureVisible(row);
    *selecting = false;
    return true;
  }
  // The same, and the row becomes the current row.
  bool SelectRowAsUser(long row, bool* selecting, RowScroll scroll = RowScroll::IntoView,
                       bool* wasSelected = nullptr) {
    if (!MarkRowSelected(row, selecting, scroll, wasSelected)) return false;
    StoreSelectedRow(row);
    return true;
  }

 private:
  const std::vector<Structure*>* m_rows = nullptr;
  long m_current = -1;
};
