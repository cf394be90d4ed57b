// The load selection dialog: after the read the user picks the structure to
// view. It lists the top structures of the loaded library (or only the
// deepest ones), preselects the structure chosen in the scan selection, and
// shows for the selected row its element totals over the hierarchy and the
// layer/datatype pairs used there. "OK" ends it with wxID_OK and the chosen
// structure; "Cancel", Escape and the close box with wxID_CANCEL.
#pragma once
#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

#include "document/StructureRowList.h"

class CGDSStructure;
class CWBriselDoc;

// The virtual list of loaded structures, also used by the structure dialogs.
class myListCtrl3 : public CWStructureRowList<CGDSStructure> {
 public:
  // The row source; the item count is the caller's to set.
  void SetStructureList(const std::vector<CGDSStructure*>* rows) { SetRows(rows); }

 private:
  wxDECLARE_DYNAMIC_CLASS(myListCtrl3);
};

class CDlgLoadSelection : public wxDialog {
 public:
  CDlgLoadSelection(CWBriselDoc* document, wxWindow* parent);
  ~CDlgLoadSelection() override;

  // False when the layout could not be loaded (nothing may be shown then).
  bool IsLoaded() const { return m_loaded; }
  // The structures to choose from; the roots-only option refills it.
  void SetSourceList(std::vector<CGDSStructure*>* source) { m_source = source; }
  // The name to select when the list is filled (copied).
  void SetPreselectedName(const std::string& name) { m_preselected = name; }
  // The structure of the row selected last, or null.
  CGDSStructure* GetChosenStructure() const { return m_chosen; }

  void InitDialog() override;

 private:
  void FillList();
  void SelectByName();
  void UpdateTitle();
  CGDSStructure* GetSelectedStructure();
  void ShowStructureInfo(CGDSStructure* s);
  void RefreshInfo();
  void RebuildList();
  void SelectRow(long row);
  void HandleSelection();
  void End(int answer);

  void OnListItemSelected(wxListEvent& event);
  void OnButtonOK(wxCommandEvent& event);
  void OnButtonCancel(wxCommandEvent& event);
  void OnCheckShowLayersInfo(wxCommandEvent& event);
  void OnCheckRootsOnly(wxCommandEvent& event);

  std::vector<CGDSStructure*>* m_source = nullptr;
  std::vector<unsigned char> m_presence;
  bool m_showLayersInfo = false;
  bool m_rootsOnly = false;
  bool m_levelsComputed = false;
  myListCtrl3* m_list = nullptr;
  std::unique_ptr<std::vector<CGDSStructure*>> m_rows;
  CGDSStructure* m_chosen = nullptr;
  std::string m_preselected;
  CWBriselDoc* m_document = nullptr;
  bool m_loaded = false;
  bool m_selecting = false;

  wxDECLARE_EVENT_TABLE();
};
