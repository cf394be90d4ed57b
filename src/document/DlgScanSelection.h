// The scan selection dialog: after the first pass over a file the user picks
// the one structure whose hierarchy the read keeps. It lists the scanned
// structures (optionally only roots, optionally also empty ones) and shows,
// for the selected row, its reference tree, its element totals over the
// hierarchy and the layer/datatype pairs used there. "Continue" ends it with
// wxID_OK and the chosen structure; "Cancel", Escape and the close box with
// wxID_CANCEL.
#pragma once
#include <wx/dialog.h>

#include <memory>
#include <vector>

#include "document/StructureRowList.h"

class CGDSScanStructure;

// The virtual list of scanned structures.
class myListCtrl2 : public CWStructureRowList<CGDSScanStructure> {
  wxDECLARE_DYNAMIC_CLASS(myListCtrl2);
};

class CDlgScanSelection : public wxDialog {
 public:
  explicit CDlgScanSelection(wxWindow* parent);
  ~CDlgScanSelection() override;

  // False when the layout could not be loaded (nothing may be shown then).
  bool IsLoaded() const { return m_loaded; }
  // The scanned structures to choose from; not owned, never changed.
  void SetSourceList(const std::vector<CGDSScanStructure*>* source) { m_source = source; }
  // The structure of the row selected last, or null.
  CGDSScanStructure* GetChosenStructure() const { return m_chosen; }

  void InitDialog() override;

 private:
  void FillList();
  void UpdateTitle();
  CGDSScanStructure* GetSelectedStructure();
  void RefreshList(long row, bool rebuild);
  void ShowScanInfo(CGDSScanStructure* s);
  // Selects the row as the user would and shows its information.
  void SelectRow(long row);
  void HandleSelection();
  void End(int answer);

  void OnListItemSelected(wxListEvent& event);
  void OnButtonOK(wxCommandEvent& event);
  void OnButtonCancel(wxCommandEvent& event);
  void OnCheckRootsOnly(wxCommandEvent& event);
  void OnCheckEmptyAlso(wxCommandEvent& event);
  void OnCheckShowHier(wxCommandEvent& event);
  void OnCheckShowElSum(wxCommandEvent& event);

  const std::vector<CGDSScanStructure*>* m_source = nullptr;
  std::vector<unsigned char> m_presence;
  bool m_rootsOnly = false;
  bool m_emptyAlso = false;
  bool m_showHier = false;
  bool m_showElSum = false;
  myListCtrl2* m_list = nullptr;
  std::unique_ptr<std::vector<CGDSScanStructure*>> m_rows;
  CGDSScanStructure* m_chosen = nullptr;
  bool m_loaded = false;
  bool m_selecting = false;  // a selection made by the dialog itself

  wxDECLARE_EVENT_TABLE();
};
