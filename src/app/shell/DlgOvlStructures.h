// The "Overlay Structures Selection" dialog: a top structure and a second
// top structure drawn over it. Nothing in the program opens it; it is kept
// with its behaviour for a command that may.
#pragma once
#include <wx/dialog.h>

#include <vector>

class CGDSStructure;
class CWBriselDoc;
class myListCtrl3;
class wxListEvent;
class wxTextCtrl;

class CWDlgOvlStructures : public wxDialog {
 public:
  // The list shows the document's top structures.
  CWDlgOvlStructures(wxWindow* parent, CWBriselDoc* doc);

  // The handlers' steps, callable from tests and commands.
  // The list's row becomes the current row and the title counts it.
  void SelectRow(long row);
  // Box 1 or 2 takes the current row's name; refused with a "Message" box
  // when the other box holds that name. False when refused or without a row.
  bool SetFromList(int box);
  void ClearBox(int box);
  void SetFitView(bool fit);
  // OK: the named structures become the active and the overlay structure.
  void Apply();

 private:
  void OnListItemSelected(wxListEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void UpdateTitle();
  wxTextCtrl* Box(int box) const;

  CWBriselDoc* m_doc;
  bool m_fitView = false;
  std::vector<CGDSStructure*> m_rows;
  myListCtrl3* m_list = nullptr;
};
