// Answers the modal dialogs a GUI test expects, the way a user would: each
// answer runs inside the dialog's own modal loop once the dialog is up, and
// works on it through events (a row selected, a check box clicked, a button
// pressed). A dialog nobody expected fails the test and is cancelled, so a
// test never hangs on it.
//   DialogAnswers answers;
//   answers.Add([](wxDialog* d) { SelectRow(d, "list_strucs2", "A"); Press(d, wxID_OK); });
#pragma once
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/xrc/xmlres.h>

#include <deque>
#include <functional>
#include <string>

class DialogAnswers : public wxModalDialogHook {
 public:
  using Answer = std::function<void(wxDialog*)>;

  DialogAnswers() { Register(); }
  ~DialogAnswers() override { Unregister(); }
  DialogAnswers(const DialogAnswers&) = delete;
  DialogAnswers& operator=(const DialogAnswers&) = delete;

  void Add(Answer answer) { m_answers.push_back(std::move(answer)); }
  // Titles of the dialogs shown so far, in order.
  std::vector<std::string> titles;
  bool AllUsed() const { return m_answers.empty(); }

 protected:
  int Enter(wxDialog* dialog) override {
    titles.push_back(dialog->GetTitle().utf8_string());
    Answer answer;
    if (!m_answers.empty()) {
      answer = std::move(m_answers.front());
      m_answers.pop_front();
    } else {
      answer = [](wxDialog* d) {
        ADD_FAILURE() << "unexpected dialog: " << d->GetTitle();
        d->EndModal(wxID_CANCEL);
      };
    }
    dialog->CallAfter([dialog, answer]() { answer(dialog); });
    return wxID_NONE;  // show it
  }
  void Exit(wxDialog*) override {}

 private:
  std::deque<Answer> m_answers;
};

// Presses the button with the identifier (wxID_OK, wxID_CANCEL) as a click
// would: the button's command event goes up to the dialog.
inline void Press(wxDialog* dialog, int id) {
  wxWindow* button = dialog->FindWindow(id);
  ASSERT_NE(button, nullptr) << "no button " << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

// Clicks a check box of the dialog into the given state.
inline void Check(wxDialog* dialog, const char* name, bool on) {
  auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(XRCID(name)));
  ASSERT_NE(box, nullptr) << "no check box " << name;
  box->SetValue(on);
  wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
  event.SetEventObject(box);
  event.SetInt(on);
  box->GetEventHandler()->ProcessEvent(event);
}

// The row of the list showing the text, or -1.
inline long FindRow(wxDialog* dialog, const char* list, const std::string& text) {
  auto* ctrl = dynamic_cast<wxListCtrl*>(dialog->FindWindow(XRCID(list)));
  if (!ctrl) return -1;
  for (long i = 0; i < ctrl->GetItemCount(); ++i) {
    if (ctrl->GetItemText(i).utf8_string() == text) return i;
  }
  return -1;
}

// Selects the row showing the text as a click on it would: the row is
// selected and the list's item-selected event reaches the dialog.
inline void SelectRow(wxDialog* dialog, const char* list, const std::string& text) {
  auto* ctrl = dynamic_cast<wxListCtrl*>(dialog->FindWindow(XRCID(list)));
  ASSERT_NE(ctrl, nullptr) << "no list " << list;
  const long row = FindRow(dialog, list, text);
  ASSERT_GE(row, 0) << "no row " << text;
  ctrl->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  wxListEvent event(wxEVT_LIST_ITEM_SELECTED, ctrl->GetId());
  event.SetEventObject(ctrl);
  event.m_itemIndex = row;
  ctrl->GetEventHandler()->ProcessEvent(event);
}

// The texts of a list control's rows, or of a list box's entries.
inline std::vector<std::string> RowTexts(wxDialog* dialog, const char* list) {
  std::vector<std::string> rows;
  if (auto* ctrl = dynamic_cast<wxListCtrl*>(dialog->FindWindow(XRCID(list)))) {
    for (long i = 0; i < ctrl->GetItemCount(); ++i) rows.push_back(ctrl->GetItemText(i).utf8_string());
  }
  return rows;
}

// The answer that picks the named structure in the load selection dialog of
// an open and presses OK.
inline DialogAnswers::Answer PickInLoadSelection(const std::string& name) {
  return [name](wxDialog* d) {
    SelectRow(d, "list_strucs3", name);
    Press(d, wxID_OK);
  };
}
