// The two structure dialogs of a canvas, both modeless and kept hidden
// between showings:
// - "Structure Hierarchy" (CWDlgStructures) lists the document's structures;
//   for the chosen one it shows the reference tree, repeated references
//   merged into one item with their count, and the statistics text; a right
//   click on a row offers "Rename".
// - "Structure Selection" (CWDlgSwitchStructures) lists them too and makes
//   the chosen one the active top structure: at once ("Instant click view")
//   or on OK, fitted to the window or at the kept zoom, with the tree and
//   statistics on request.
// Rows are tied to their structures by identity: a row switches to the top
// entry holding its structure, whatever rows unnamed structures leave out.
#pragma once
#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <vector>

#include "document/StructureRowList.h"

class CGDSStructure;
class CWBriselDoc;
class myListCtrl3;
class wxListEvent;
class wxTreeCtrl;

class CWDlgStructures : public wxDialog {
 public:
  CWDlgStructures(CWBriselDoc* document, wxWindow* parent);
  ~CWDlgStructures() override;

  bool IsLoaded() const { return m_loaded; }
  // The structures to list (taken over; the previous list goes). A hidden
  // dialog lists them when it is shown; a visible one keeps its rows, their
  // scrolling and the tree while the named structures are the same.
  void SetStructureList(std::unique_ptr<std::vector<CGDSStructure*>> list);
  // The structure whose row to select and whose hierarchy to show.
  void SetCurrentStructure(CGDSStructure* s) { m_current = s; }
  CGDSStructure* GetCurrent() const { return m_current; }
  // Selects the row of the structure once the list is bound (the dialog has
  // been shown), where it is, without scrolling. A row not selected before
  // is handled as a click on it.
  void SelectStructure(CGDSStructure* s);
  // Forgets the lists and the current structure (the canvas goes).
  void ReleaseData();

  void InitDialog() override;

  // The rename of the current row: asks for the name and renames.
  void RenameCurrentRow();

 private:
  void FillList();
  void UpdateTitle();
  CGDSStructure* GetCurrentStructure();
  void ShowStructureInfo(CGDSStructure* s);
  void SelectRow(long row);
  void HandleSelection();

  void OnListItemSelected(wxListEvent& event);
  void OnListItemRightClick(wxListEvent& event);
  void OnRename(wxCommandEvent& event);
  void OnHide(wxCommandEvent& event);

  CWBriselDoc* m_document;
  std::unique_ptr<std::vector<CGDSStructure*>> m_structures;
  myListCtrl3* m_list = nullptr;
  std::unique_ptr<std::vector<CGDSStructure*>> m_rows;
  CGDSStructure* m_current = nullptr;
  bool m_loaded = false;
  bool m_selecting = false;

  wxDECLARE_EVENT_TABLE();
};

class CWDlgSwitchStructures : public wxDialog {
 public:
  explicit CWDlgSwitchStructures(wxWindow* parent);
  ~CWDlgSwitchStructures() override;

  bool IsLoaded() const { return m_loaded; }
  // As the hierarchy dialog's: a visible dialog keeps its rows and options.
  void SetStructureList(std::unique_ptr<std::vector<CGDSStructure*>> list);
  void SetDocument(CWBriselDoc* document) { m_document = document; }
  // The structure to choose: at once when the list is bound (its row
  // selected where it is; a row not selected before is chosen as by a click,
  // refused while the canvas draws), otherwise at the next showing.
  void SelectStructure(CGDSStructure* s);
  // The structure of the row chosen last, or null.
  CGDSStructure* GetSelectedStructure() const { return m_selected; }
  void ReleaseData();

  // Called by OK with the name of the structure then active, for the
  // dialogs of the canvas that show it (go-to, extraction).
  using ChoiceHandler = std::function<void(const char* name)>;
  void SetChoiceHandler(ChoiceHandler handler) { m_onChoice = std::move(handler); }

  bool GetInstantClick() const { return m_instantClick; }
  bool GetFitView() const { return m_fitView; }
  bool GetShowHierarchy() const { return m_showHierarchy; }

  void InitDialog() override;

 private:
  void FillList();
  void UpdateTitle();
  void ShowStructureInfo(CGDSStructure* s);
  long RowOf(const CGDSStructure* s) const;
  void SelectRow(long row, RowScroll scroll);
  // The choice of a row, by a click or from code.
  void ChooseRow(long row);
  void HandleSelection(long row);
  bool CanvasDrawing() const;
  // True, after the "Please wait for drawing to finish" box, while the
  // canvas draws.
  bool RefusedWhileDrawing() const;
  // Makes the chosen structure active when it is not already.
  void SwitchToSelected();

  void OnListSelected(wxListEvent& event);
  void OnButtonOK(wxCommandEvent& event);
  void OnHide(wxCommandEvent& event);
  void OnCheckInstantClick(wxCommandEvent& event);
  void OnCheckFitView(wxCommandEvent& event);
  void OnCheckShowHier(wxCommandEvent& event);

  CWBriselDoc* m_document = nullptr;
  std::unique_ptr<std::vector<CGDSStructure*>> m_structures;
  CGDSStructure* m_selected = nullptr;
  bool m_instantClick = true;
  bool m_fitView = true;
  bool m_showHierarchy = false;
  myListCtrl3* m_list = nullptr;
  std::unique_ptr<std::vector<CGDSStructure*>> m_rows;
  bool m_loaded = false;
  bool m_selecting = false;
  ChoiceHandler m_onChoice;

  wxDECLARE_EVENT_TABLE();
};

// The rows the switch dialog shows the hierarchy for at once: fewer than this.
constexpr size_t kSwitchHierarchyRowLimit = 1000;
