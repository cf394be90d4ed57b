/*
 * Runs the scan selection dialog over a read-only vector of scanned structures. FillList keeps in
 * m_rows the named entries that pass the roots-only and empty-also filters, and the virtual list
 * reads m_rows. The two filter boxes rebuild the list, while the hierarchy and element-sum boxes
 * only redraw the current row's information. Each selection reaches ShowScanInfo, which builds the
 * reference graph below the structure, turns it into the tree control, and fills the statistics
 * and layer/datatype list from m_presence.
 */
#include "document/DlgScanSelection.h"

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <unordered_map>

#include "base/Host.h"
#include "document/DialogText.h"
#include "document/core/SelectionLists.h"
#include "formats/GDSScanLib.h"

wxIMPLEMENT_DYNAMIC_CLASS(myListCtrl2, wxListCtrl);

wxBEGIN_EVENT_TABLE(CDlgScanSelection, wxDialog)
  EVT_LIST_ITEM_SELECTED(XRCID("list_strucs2"), CDlgScanSelection::OnListItemSelected)
  EVT_BUTTON(wxID_OK, CDlgScanSelection::OnButtonOK)
  EVT_BUTTON(wxID_CANCEL, CDlgScanSelection::OnButtonCancel)
  EVT_CHECKBOX(XRCID("check_roots_only"), CDlgScanSelection::OnCheckRootsOnly)
  EVT_CHECKBOX(XRCID("check_empty_also"), CDlgScanSelection::OnCheckEmptyAlso)
  EVT_CHECKBOX(XRCID("check_show_hier"), CDlgScanSelection::OnCheckShowHier)
  EVT_CHECKBOX(XRCID("check_show_el_sum"), CDlgScanSelection::OnCheckShowElSum)
wxEND_EVENT_TABLE()

CDlgScanSelection::CDlgScanSelection(wxWindow* parent) {
  m_loaded = wxXmlResource::Get()->LoadDialog(this, parent, "dlgscanselection");
}

CDlgScanSelection::~CDlgScanSelection() {
  // Child windows outlive this body and the members, so the list is detached before m_rows is
  // freed.
  if (m_list) m_list->SetRows(nullptr);
}

void CDlgScanSelection::InitDialog() {
  wxDialog::InitDialog();
  m_rootsOnly = m_emptyAlso = m_showHier = m_showElSum = false;
  // ShowScanInfo works only while the table has exactly kPresenceSize entries. End empties it.
  m_presence.assign(selection::kPresenceSize, 0);
  for (const char* name : {"check_roots_only", "check_empty_also", "check_show_el_sum", "check_show_hier"}) {
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(XRCID(name)))) box->SetValue(false);
  }
  m_rows.reset();
  m_list = dynamic_cast<myListCtrl2*>(FindWindow(XRCID("list_strucs2")));
  if (!m_list) return;
  m_list->SetCursor(wxCursor(wxCURSOR_HAND));
  Host().CloseProgress();
  Host().OpenProgress("Init Scanning (Stage 2)", "Wait while data are prepared or press [Cancel]", 100, kProgressStyle);
  FillList();
  Host().CloseProgress();
  UpdateTitle();
  // When the filters reject every structure, no row is selected and no information is shown.
  if (m_list->GetItemCount() > 0) SelectRow(0);
  TakeKeys(this);
}

void CDlgScanSelection::FillList() {
  m_rows = std::make_unique<std::vector<CGDSScanStructure*>>();
  if (m_source) {
    const size_t n = m_source->size();
    for (size_t i = 0; i < n; ++i) {
      CGDSScanStructure* s = (*m_source)[i];
      // Rows are only named entries that ScanRowShown accepts for the current filters, so row
      // numbers differ from m_source indices. If the user declines to resume after a refused
      // progress update, the list keeps the rows gathered so far.
      if (!s || !s->GetName()) continue;
      if (selection::ScanRowShown(s->GetName(), s->flags, m_rootsOnly, m_emptyAlso)) m_rows->push_back(s);
      if (!Host().UpdateProgress(static_cast<int>(i * 100 / n)) && !Host().QueryResume())
        break;
    }
  }
  m_list->InsertColumn(0, "FirstColumn", wxLIST_FORMAT_LEFT);
  m_list->SetRows(m_rows.get());
  m_list->SetItemCount(static_cast<long>(m_rows->size()));
  m_list->SetColumnWidth(0, static_cast<int>(m_list->GetClientSize().GetWidth() * 1.3));
}

void CDlgScanSelection::UpdateTitle() {
  if (m_list)
    SetDialogText(this, dynamic_cast<wxStaticText*>(FindWindow(XRCID("strucs_title"))),
                  selection::ListTitle(m_list->GetItemCount(), m_list->GetCurrentRow()));
}

// Also records the row's structure in m_chosen. A row outside m_rows returns null and leaves
// m_chosen unchanged.
CGDSScanStructure* CDlgScanSelection::GetSelectedStructure() {
  if (!m_source || !m_list || !m_rows) return nullptr;
  const long row = m_list->GetCurrentRow();
  if (row < 0 || static_cast<size_t>(row) >= m_rows->size()) return nullptr;
  m_chosen = (*m_rows)[row];
  return m_chosen;
}

void CDlgScanSelection::SelectRow(long row) {
  // m_selecting lets OnListItemSelected skip the event this selection raises. HandleSelection then
  // runs once, here, when SelectRowAsUser returns true.
  if (m_list && m_list->SelectRowAsUser(row, &m_selecting)) HandleSelection();
}

void CDlgScanSelection::OnListItemSelected(wxListEvent& event) {
  if (m_selecting || !m_list) return;  // the dialog's own selection is handled where it is made
  m_list->StoreSelectedItem(event);
  HandleSelection();
}

void CDlgScanSelection::HandleSelection() {
  std::fill(m_presence.begin(), m_presence.end(), 0);
  UpdateTitle();
  wxBusyCursor busy;
  if (CGDSScanStructure* s = GetSelectedStructure()) ShowScanInfo(s);
}

// With rebuild, the list is detached before FillList replaces m_rows, and selecting the given row
// shows its information. Without rebuild, the current row's information is redrawn under the new
// options.
void CDlgScanSelection::RefreshList(long row, bool rebuild) {
  std::fill(m_presence.begin(), m_presence.end(), 0);
  if (!m_list) return;
  if (rebuild) {
    m_list->SetRows(nullptr);
    m_list->DeleteAllItems();
    m_list->DeleteAllColumns();
    FillList();
  }
  UpdateTitle();
  if (rebuild) {
    SelectRow(row);
  }
  m_list->SetCursor(wxCursor(wxCURSOR_HAND));
  if (!rebuild) {
    if (CGDSScanStructure* s = GetSelectedStructure()) ShowScanInfo(s);
  }
}

void CDlgScanSelection::ShowScanInfo(CGDSScanStructure* s) {
  auto* tree = dynamic_cast<wxTreeCtrl*>(FindWindow(XRCID("hier_tree")));
  // The presence table exists from the opening to the end of the dialog.
  if (!tree || !s || m_presence.size() != size_t(selection::kPresenceSize)) return;
  // The wait cursor covers the computation, and each later return restores the hand cursor.
  SetCursor(wxCursor(wxCURSOR_WAIT));
  tree->DeleteAllItems();
  CGDSScanLib* lib = s->GetOwner();
  if (!lib) {
    SetCursor(wxCursor(wxCURSOR_HAND));
    return;
  }

  // The structures below s as a plain graph: node 0 is s.
  std::vector<const CGDSScanStructure*> nodes{s};
  // The graph is built breadth-first. A structure gets one node id the first time it is met, and
  // refs[i] lists node i's references by id, with -1 for a negative index or an unresolved name.
  // Example: s referencing A twice and B, with A referencing B, gives nodes s, A, B and refs
  // [1,1,2], [2], []. With the hierarchy box unchecked, the tree shows s alone.
  std::unordered_map<const CGDSScanStructure*, int64_t> ids{{s, 0}};
  std::vector<std::vector<int64_t>> refs(1);
  uint64_t references = 0;
  uint32_t deepest = 0;
  if (m_showHier) {
    // nodes grows inside this loop, so every newly met structure is visited in turn.
    for (size_t i = 0; i < nodes.size(); ++i) {
      std::vector<int64_t> out;
      for (int32_t index : nodes[i]->GetReferences()) {
        const char* name = index >= 0 ? lib->GetStrName(static_cast<unsigned>(index)) : nullptr;
        const CGDSScanStructure* child = name ? lib->FindStructure(name) : nullptr;
        if (!child) {
          out.push_back(-1);
          continue;
        }
        auto [it, added] = ids.emplace(child, static_cast<int64_t>(nodes.size()));
        if (added) {
          nodes.push_back(child);
          refs.emplace_back();
        }
        out.push_back(it->second);
      }
      refs[i] = std::move(out);
    }
  }
  selection::HierarchyTree t = selection::BuildHierarchyTree(refs, 0);
  if (t.cyclesSkipped) wxLogMessage("Structure %s: references that close a cycle are not followed.", s->GetName());
  std::vector<wxTreeItemId> items;
  items.reserve(t.items.size());
  for (const selection::TreeItem& item : t.items) {
    const char* name = nodes[item.node]->GetName();
    wxString label = wxString::FromUTF8(selection::TreeItemLabel(name ? name : "", item.count).c_str());
    // Each item's parent must come earlier in t.items, because items[item.parent] is read while
    // items is still being filled.
    items.push_back(item.parent < 0 ? tree->AddRoot(label) : tree->AppendItem(items[item.parent], label));
  }
  references = t.references;
  deepest = t.deepestLevel;

  std::fill(m_presence.begin(), m_presence.end(), 0);
  selection::ElementTotals totals;
  // Without the sum box checked, the totals keep their defaults and the presence table stays all
  // zero, which leaves the layer list empty.
  if (m_showElSum)
    s->SumElements(&totals.boundaries, &totals.boxes, &totals.texts, &totals.paths, &totals.srefs, &totals.arefs,
                   &totals.pairs, m_presence.data());
  SetDialogText(this, dynamic_cast<wxStaticText*>(FindWindow(XRCID("scan_strucs_info"))),
                wxString::FromUTF8(selection::ScanInfoText(totals, references, deepest, m_showElSum).c_str()));
  if (auto* layers = dynamic_cast<wxListBox*>(FindWindow(XRCID("list_layers")))) {
    layers->Clear();
    std::vector<std::string> lines = selection::PresenceLines(m_presence.data());
    wxArrayString texts;
    for (const std::string& line : lines) texts.Add(line);
    if (!texts.empty()) layers->Append(texts);
    // The count is always appended here, including 0.
    SetDialogText(this, dynamic_cast<wxStaticText*>(FindWindow(XRCID("scan_layers_dtypes_title"))),
                  wxString::Format("  LayerNumbers  DataTypes:%u", static_cast<unsigned>(lines.size())));
  }
  SetCursor(wxCursor(wxCURSOR_HAND));
}

void CDlgScanSelection::End(int answer) {
  SetCursor(wxCursor(wxCURSOR_WAIT));
  m_presence.clear();
  m_presence.shrink_to_fit();
  if (m_list) {
    // Unlike the load dialog, the rows are detached and freed before the modal loop ends.
    m_list->SetRows(nullptr);
    m_list->SetItemCount(0);
  }
  m_rows.reset();
  EndModal(answer);
}

void CDlgScanSelection::OnButtonOK(wxCommandEvent&) { End(wxID_OK); }

void CDlgScanSelection::OnButtonCancel(wxCommandEvent&) { End(wxID_CANCEL); }

void CDlgScanSelection::OnCheckRootsOnly(wxCommandEvent& event) {
  m_rootsOnly = event.IsChecked();
  if (auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject())) box->SetValue(m_rootsOnly);
  // A filter change can drop the selected structure, so the rebuilt list starts from its first
  // row.
  RefreshList(0, true);
}

void CDlgScanSelection::OnCheckEmptyAlso(wxCommandEvent& event) {
  m_emptyAlso = event.IsChecked();
  if (auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject())) box->SetValue(m_emptyAlso);
  RefreshList(0, true);
}

void CDlgScanSelection::OnCheckShowHier(wxCommandEvent& event) {
  m_showHier = event.IsChecked();
  if (auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject())) box->SetValue(m_showHier);
  wxBusyCursor busy;
  // Display options keep the rows, so only the current row's information is redrawn.
  RefreshList(m_list ? m_list->GetCurrentRow() : 0, false);
}

void CDlgScanSelection::OnCheckShowElSum(wxCommandEvent& event) {
  m_showElSum = event.IsChecked();
  if (auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject())) box->SetValue(m_showElSum);
  wxBusyCursor busy;
  RefreshList(m_list ? m_list->GetCurrentRow() : 0, false);
}
