#include "document/DlgStructures.h"

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/treectrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <string>

#include "base/Host.h"
#include "document/BriselDoc.h"
#include "document/DialogText.h"
#include "document/DlgLoadSelection.h"
#include "document/DocumentView.h"
#include "document/core/SelectionLists.h"
#include "document/core/StructureHierarchy.h"
#include "layoutdb/GDSStructure.h"

namespace {

constexpr int kRenameId = 313;

// Rows: the named structures of the list, in order.
std::unique_ptr<std::vector<CGDSStructure*>> NamedRows(const std::vector<CGDSStructure*>* source) {
  auto rows = std::make_unique<std::vector<CGDSStructure*>>();
  if (source)
    for (CGDSStructure* s : *source)
      if (s && s->GetName()) rows->push_back(s);
  return rows;
}

void FillRows(myListCtrl3* list, const std::vector<CGDSStructure*>* source,
              std::unique_ptr<std::vector<CGDSStructure*>>& rows) {
  rows = NamedRows(source);
  list->InsertColumn(0, "FirstColumn", wxLIST_FORMAT_LEFT);
  list->SetStructureList(rows.get());
  list->SetItemCount(static_cast<long>(rows->size()));
  list->SetColumnWidth(0, list->GetClientSize().GetWidth() * 2);
}

void ClearList(myListCtrl3* list) {
  list->SetStructureList(nullptr);
  list->SetItemCount(0);
  list->ClearAll();
}

// A new structure list for a dialog. A hidden one's list is cleared: it is
// filled again when the dialog is shown (the toolkit initialises a dialog at
// every showing). A visible one only follows: the same rows keep the list as
// it is (scrolled, selected) and the tree with its open branches; other rows
// (a structure was made meanwhile) replace them where the list is scrolled,
// no row selected.
void TakeStructureList(wxDialog* dialog, myListCtrl3* list, const std::vector<CGDSStructure*>* source,
                       std::unique_ptr<std::vector<CGDSStructure*>>& rows) {
  if (!list) {
    rows.reset();
    return;
  }
  if (!dialog->IsShown()) {
    if (rows) ClearList(list);  // the rows go, and the list reads them
    rows.reset();
    return;
  }
  if (!rows) {  // shown with no structure to list
    FillRows(list, source, rows);
    return;
  }
  auto renewed = NamedRows(source);
  if (*renewed == *rows) return;
  for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
  rows = std::move(renewed);
  list->SetStructureList(rows.get());
  list->SetItemCount(static_cast<long>(rows->size()));
  list->Refresh();
}

long RowOfStructure(const std::vector<CGDSStructure*>* rows, const CGDSStructure* s) {
  if (!rows || !s) return -1;
  for (size_t i = 0; i < rows->size(); ++i)
    if ((*rows)[i] == s) return static_cast<long>(i);
  return -1;
}

// Root item and the merged reference tree below it; no item is expanded.
void FillTree(wxTreeCtrl* tree, const hierarchy::StructureSummary& summary) {
  std::vector<wxTreeItemId> ids(summary.tree.items.size());
  for (size_t i = 0; i < summary.tree.items.size(); ++i) {
    const wxString label = wxString::FromUTF8(hierarchy::ItemLabel(summary, i).c_str());
    const int64_t parent = summary.tree.items[i].parent;
    ids[i] = parent < 0 ? tree->AddRoot(label) : tree->AppendItem(ids[static_cast<size_t>(parent)], label);
  }
}

void SetControlLabel(wxWindow* dialog, const char* name, const std::string& text) {
  SetDialogText(dialog, dynamic_cast<wxStaticText*>(dialog->FindWindow(XRCID(name))), wxString::FromUTF8(text.c_str()));
}

}  // namespace

// ---------------------------------------------------------------- hierarchy

// clang-format off
wxBEGIN_EVENT_TABLE(CWDlgStructures, wxDialog)
  EVT_LIST_ITEM_SELECTED(XRCID("dlg_list_strucs"), CWDlgStructures::OnListItemSelected)
  EVT_LIST_ITEM_RIGHT_CLICK(XRCID("dlg_list_strucs"), CWDlgStructures::OnListItemRightClick)
  EVT_MENU(kRenameId, CWDlgStructures::OnRename)
  EVT_BUTTON(wxID_OK, CWDlgStructures::OnHide)
  EVT_BUTTON(wxID_CANCEL, CWDlgStructures::OnHide)
wxEND_EVENT_TABLE()
// clang-format on

CWDlgStructures::CWDlgStructures(CWBriselDoc* document, wxWindow* parent) : m_document(document) {
  m_loaded = wxXmlResource::Get()->LoadDialog(this, parent, "dlgstructures");
#ifdef __WXGTK__
  // wxGTK shows a window for the first time only once the window manager
  // has told it the size of the frame it puts around it, when it knows none
  // for that kind of window. Under some window managers (openbox) hiding a
  // dialog makes it forget that size, so the structure dialog opened after
  // the other one was closed waited: its window was then made at the
  // screen's corner before the dialog was sized and centred, the window
  // manager kept it there, and centring it once shown moved nothing (the
  // toolkit took it to be where it had been placed). Both structure
  // dialogs show at once, where they were placed.
  m_deferShow = false;
#endif
}

CWDlgStructures::~CWDlgStructures() { ReleaseData(); }

void CWDlgStructures::SetStructureList(std::unique_ptr<std::vector<CGDSStructure*>> list) {
  m_structures = std::move(list);
  TakeStructureList(this, m_list, m_structures.get(), m_rows);
}

void CWDlgStructures::ReleaseData() {
  if (m_list) ClearList(m_list);
  m_rows.reset();
  m_structures.reset();
  m_current = nullptr;
}

void CWDlgStructures::InitDialog() {
  wxDialog::InitDialog();
  m_rows.reset();
  m_list = dynamic_cast<myListCtrl3*>(FindWindow(XRCID("dlg_list_strucs")));
  if (!m_list) return;
  ClearList(m_list);
  if (m_structures && !m_structures->empty()) FillList();
  wxBusyCursor busy;
  // The current structure's row by name; the list is not scrolled to it.
  if (m_current) SelectStructure(m_current);
  UpdateTitle();
  if (!m_current && m_rows && !m_rows->empty()) {
    m_current = m_rows->front();
    SelectRow(0);
  }
  m_list->SetCursor(wxCursor(wxCURSOR_HAND));
  ShowStructureInfo(m_current);
}

void CWDlgStructures::FillList() { FillRows(m_list, m_structures.get(), m_rows); }

void CWDlgStructures::UpdateTitle() {
  if (!m_list) return;
  SetControlLabel(this, "hier_structs_title", selection::ListTitle(m_list->GetItemCount(), m_list->GetCurrentRow()));
}

void CWDlgStructures::SelectStructure(CGDSStructure* s) {
  UpdateTitle();
  const long row = RowOfStructure(m_rows.get(), s);
  if (row >= 0) SelectRow(row);
}

void CWDlgStructures::SelectRow(long row) {
  bool wasSelected = false;
  if (m_list && m_list->SelectRowAsUser(row, &m_selecting, RowScroll::Stay, &wasSelected) && !wasSelected)
    HandleSelection();
}

CGDSStructure* CWDlgStructures::GetCurrentStructure() {
  if (!m_structures || !m_list || !m_rows) return nullptr;
  const long row = m_list->GetCurrentRow();
  if (row < 0 || static_cast<size_t>(row) >= m_rows->size()) return nullptr;
  m_current = (*m_rows)[static_cast<size_t>(row)];
  return m_current;
}

void CWDlgStructures::HandleSelection() {
  UpdateTitle();
  wxBusyCursor busy;
  if (CGDSStructure* s = GetCurrentStructure()) ShowStructureInfo(s);
}

void CWDlgStructures::OnListItemSelected(wxListEvent& event) {
  if (m_selecting || !m_list) return;  // the dialog's own selection is handled where it is made
  m_list->StoreSelectedItem(event);
  HandleSelection();
}

void CWDlgStructures::OnListItemRightClick(wxListEvent& event) {
  if (!m_list) return;
  m_list->StoreSelectedItem(event);
  HandleSelection();
  wxMenu menu;
  menu.Append(kRenameId, "&Rename", "");
  PopupMenu(&menu);
}

void CWDlgStructures::OnRename(wxCommandEvent&) { RenameCurrentRow(); }

void CWDlgStructures::RenameCurrentRow() {
  CGDSStructure* s = GetCurrentStructure();
  if (!s || !s->GetName() || !s->GetLib() || !m_document) return;
  const wxString answer =
      wxGetTextFromUser(wxString::Format("Enter new name for Structure:%s", wxString::FromUTF8(s->GetName())),
                        "Rename", "", nullptr, wxDefaultCoord, wxDefaultCoord, true);
  if (answer.empty()) return;
  std::string error, title;
  if (!m_document->RenameStructure(s, answer.utf8_string(), &error, &title)) {
    Host().ShowPlainMessage(title, error);
    return;
  }
  wxBusyCursor busy;
  if (m_list) m_list->Refresh();
  ShowStructureInfo(s);
}

void CWDlgStructures::ShowStructureInfo(CGDSStructure* s) {
  auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("dlg_hier_tree")));
  if (!s || !tree) return;
  tree->DeleteAllItems();
  if (!s->GetLib()) return;
  const hierarchy::StructureSummary summary = hierarchy::Summarize(s);
  FillTree(tree, summary);
  SetControlLabel(this, "strucs_info", hierarchy::StatisticsText(summary, hierarchy::TextStyle::Hierarchy));
}

void CWDlgStructures::OnHide(wxCommandEvent&) { Hide(); }

// ------------------------------------------------------------------- switch

// clang-format off
wxBEGIN_EVENT_TABLE(CWDlgSwitchStructures, wxDialog)
  EVT_LIST_ITEM_SELECTED(XRCID("dlg_switch_list_strucs"), CWDlgSwitchStructures::OnListSelected)
  EVT_BUTTON(wxID_OK, CWDlgSwitchStructures::OnButtonOK)
  EVT_BUTTON(wxID_CANCEL, CWDlgSwitchStructures::OnHide)
  EVT_CHECKBOX(XRCID("dlg_switch_inst_click"), CWDlgSwitchStructures::OnCheckInstantClick)
  EVT_CHECKBOX(XRCID("dlg_switch_fit_view"), CWDlgSwitchStructures::OnCheckFitView)
  EVT_CHECKBOX(XRCID("dlg_switch_show_hier"), CWDlgSwitchStructures::OnCheckShowHier)
wxEND_EVENT_TABLE()
// clang-format on

CWDlgSwitchStructures::CWDlgSwitchStructures(wxWindow* parent) {
  m_loaded = wxXmlResource::Get()->LoadDialog(this, parent, "dlgswitchstructures");
#ifdef __WXGTK__
  m_deferShow = false;  // shown at once, where placed (see the hierarchy dialog)
#endif
}

CWDlgSwitchStructures::~CWDlgSwitchStructures() { ReleaseData(); }

void CWDlgSwitchStructures::SetStructureList(std::unique_ptr<std::vector<CGDSStructure*>> list) {
  m_structures = std::move(list);
  TakeStructureList(this, m_list, m_structures.get(), m_rows);
}

void CWDlgSwitchStructures::ReleaseData() {
  if (m_list) ClearList(m_list);
  m_rows.reset();
  m_structures.reset();
  m_selected = nullptr;
}

long CWDlgSwitchStructures::RowOf(const CGDSStructure* s) const { return RowOfStructure(m_rows.get(), s); }

void CWDlgSwitchStructures::SelectStructure(CGDSStructure* s) {
  m_selected = s;
  UpdateTitle();
  const long row = RowOf(s);
  if (row >= 0) SelectRow(row, RowScroll::Stay);
}

void CWDlgSwitchStructures::SelectRow(long row, RowScroll scroll) {
  bool wasSelected = false;
  if (m_list && m_list->MarkRowSelected(row, &m_selecting, scroll, &wasSelected) && !wasSelected) ChooseRow(row);
}

void CWDlgSwitchStructures::InitDialog() {
  wxDialog::InitDialog();
  m_instantClick = m_fitView = true;
  m_showHierarchy = false;
  for (const char* name : {"dlg_switch_inst_click", "dlg_switch_fit_view"})
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(XRCID(name)))) box->SetValue(true);
  m_rows.reset();
  m_list = dynamic_cast<myListCtrl3*>(FindWindow(XRCID("dlg_switch_list_strucs")));
  if (!m_list) return;
  ClearList(m_list);
  if (m_structures && !m_structures->empty()) FillList();
  UpdateTitle();
  if (RowOf(m_selected) < 0 && m_rows && !m_rows->empty()) m_selected = m_rows->front();
  const long row = RowOf(m_selected);
  if (row >= 0) {
    SelectRow(row, RowScroll::IntoView);  // with the hierarchy still off
    if (m_rows->size() < kSwitchHierarchyRowLimit) m_showHierarchy = true;
  }
  if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("dlg_switch_show_hier")))) box->SetValue(m_showHierarchy);
  m_list->SetCursor(wxCursor(wxCURSOR_HAND));
  if (m_selected) ShowStructureInfo(m_selected);
}

void CWDlgSwitchStructures::FillList() { FillRows(m_list, m_structures.get(), m_rows); }

void CWDlgSwitchStructures::UpdateTitle() {
  if (!m_list) return;
  SetControlLabel(this, "switch_structs_title", selection::ListTitle(m_list->GetItemCount(), m_list->GetCurrentRow()));
}

bool CWDlgSwitchStructures::CanvasDrawing() const {
  auto* view = m_document ? dynamic_cast<IDocumentView*>(m_document->GetFirstView()) : nullptr;
  return view && view->IsDrawing();
}

void CWDlgSwitchStructures::ShowStructureInfo(CGDSStructure* s) {
  auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("dlg_switch_hier_tree")));
  if (!s || !tree) return;
  wxBusyCursor busy;
  tree->DeleteAllItems();
  if (!m_showHierarchy) {
    SetControlLabel(this, "switch_strucs_info", "");
    return;
  }
  if (!s->GetLib()) return;
  const hierarchy::StructureSummary summary = hierarchy::Summarize(s);
  FillTree(tree, summary);
  SetControlLabel(this, "switch_strucs_info", hierarchy::StatisticsText(summary, hierarchy::TextStyle::Switch));
}

bool CWDlgSwitchStructures::RefusedWhileDrawing() const {
  if (!CanvasDrawing()) return false;
  Host().ShowMessage("Message", "Please wait for drawing to finish", false);
  return true;
}

void CWDlgSwitchStructures::SwitchToSelected() {
  if (!m_document || !m_selected || m_selected == m_document->GetActiveTopStructure()) return;
  if (RefusedWhileDrawing()) return;
  const int index = m_document->FindTopIndex(m_selected);
  if (index >= 0) m_document->SetActiveTopStructure(index, m_fitView);
}

void CWDlgSwitchStructures::HandleSelection(long row) {
  UpdateTitle();
  wxBusyCursor busy;
  if (!m_rows || row < 0 || static_cast<size_t>(row) >= m_rows->size()) return;
  m_selected = (*m_rows)[static_cast<size_t>(row)];
  if (!CanvasDrawing()) ShowStructureInfo(m_selected);
  if (m_document && m_instantClick) {
    SwitchToSelected();
    Raise();
  }
}

void CWDlgSwitchStructures::OnListSelected(wxListEvent& event) {
  if (!m_selecting) ChooseRow(event.GetIndex());
}

void CWDlgSwitchStructures::ChooseRow(long row) {
  if (!m_list) return;
  // A choice while the canvas draws is refused: the list shows the row
  // selected, the dialog keeps its choice, current row, tree and statistics.
  if (m_document && RefusedWhileDrawing()) return;
  m_list->StoreSelectedRow(row);
  HandleSelection(m_list->GetCurrentRow());
}

void CWDlgSwitchStructures::OnButtonOK(wxCommandEvent&) {
  Hide();
  if (!m_document) return;
  if (m_instantClick) SwitchToSelected();  // refused while the canvas draws
  const char* name = m_document->GetActiveTopStructureName();
  if (m_onChoice && name) m_onChoice(name);
}

void CWDlgSwitchStructures::OnHide(wxCommandEvent&) { Hide(); }

void CWDlgSwitchStructures::OnCheckInstantClick(wxCommandEvent& event) {
  m_instantClick = event.IsChecked();
  if (auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject())) box->SetValue(m_instantClick);
}

void CWDlgSwitchStructures::OnCheckFitView(wxCommandEvent& event) {
  m_fitView = event.IsChecked();
  if (auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject())) box->SetValue(m_fitView);
}

void CWDlgSwitchStructures::OnCheckShowHier(wxCommandEvent& event) {
  m_showHierarchy = event.IsChecked();
  if (auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject())) box->SetValue(m_showHierarchy);
  if (m_selected && !CanvasDrawing()) ShowStructureInfo(m_selected);
}
