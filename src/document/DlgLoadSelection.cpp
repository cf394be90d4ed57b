/*
 * Runs the load selection dialog over a structure vector owned by the caller (m_source). FillList
 * copies the named entries into m_rows, which the virtual list reads. InitDialog then selects the
 * preselected name, or the first row if the name is not found. Every selection ends in
 * HandleSelection, which updates the title and the information panel. The roots-only box refills
 * m_source from the library and rebuilds the list, keeping the previous choice by name.
 */
#include "document/DlgLoadSelection.h"

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>

#include "base/Host.h"
#include "document/DialogText.h"
#include "document/core/SelectionLists.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"

wxIMPLEMENT_DYNAMIC_CLASS(myListCtrl3, wxListCtrl);

wxBEGIN_EVENT_TABLE(CDlgLoadSelection, wxDialog)
  EVT_LIST_ITEM_SELECTED(XRCID("list_strucs3"), CDlgLoadSelection::OnListItemSelected)
  EVT_BUTTON(wxID_OK, CDlgLoadSelection::OnButtonOK)
  EVT_BUTTON(wxID_CANCEL, CDlgLoadSelection::OnButtonCancel)
  EVT_CHECKBOX(XRCID("check_show_layers_info"), CDlgLoadSelection::OnCheckShowLayersInfo)
  EVT_CHECKBOX(XRCID("load_check_roots_only"), CDlgLoadSelection::OnCheckRootsOnly)
wxEND_EVENT_TABLE()

CDlgLoadSelection::CDlgLoadSelection(CWBriselDoc* document, wxWindow* parent) : m_document(document) {
  m_loaded = wxXmlResource::Get()->LoadDialog(this, parent, "dlgloadselection");
}

CDlgLoadSelection::~CDlgLoadSelection() {
  // Child windows are destroyed only after this body and the members are gone. The list is
  // therefore detached here, before m_rows is freed.
  if (m_list) m_list->SetStructureList(nullptr);
}

void CDlgLoadSelection::InitDialog() {
  wxDialog::InitDialog();
  // ShowStructureInfo works only while m_presence has exactly kPresenceSize entries, and End
  // empties it. Information updates after End therefore do nothing.
  m_presence.assign(selection::kPresenceSize, 0);
  m_showLayersInfo = m_rootsOnly = m_levelsComputed = false;
  for (const char* name : {"check_show_layers_info", "load_check_roots_only"}) {
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(XRCID(name)))) box->SetValue(false);
  }
  m_rows.reset();
  m_list = dynamic_cast<myListCtrl3*>(FindWindow(XRCID("list_strucs3")));
  if (!m_list) return;
  Host().CloseProgress();
  Host().OpenProgress("Init Loading", "Wait, while loading data or press [Cancel]", 100, kProgressStyle);
  if (!m_source || m_source->empty()) {
    Host().CloseProgress();
    TakeKeys(this);
    return;
  }
  FillList();
  Host().CloseProgress();
  SelectByName();
  UpdateTitle();
  if (!m_chosen && m_list->GetItemCount() > 0) SelectRow(0);
  ShowStructureInfo(m_chosen);
  TakeKeys(this);
}

void CDlgLoadSelection::FillList() {
  m_rows = std::make_unique<std::vector<CGDSStructure*>>();
  if (m_source) {
    const size_t n = m_source->size();
    for (size_t i = 0; i < n; ++i) {
      CGDSStructure* s = (*m_source)[i];
      // Null or unnamed entries get no row, so row numbers can differ from m_source indices.
      if (!s || !s->GetName()) continue;
      m_rows->push_back(s);
      // Progress is the share of entries scanned, so 200 of 400 reports 50. A refused update that
      // the user does not resume stops the scan, and the list keeps the rows gathered so far.
      if (!Host().UpdateProgress(static_cast<int>(i * 100 / n)) && !Host().QueryResume())
        break;
    }
  }
  m_list->InsertColumn(0, "FirstColumn", wxLIST_FORMAT_LEFT);
  m_list->SetStructureList(m_rows.get());
  m_list->SetItemCount(static_cast<long>(m_rows->size()));
  m_list->SetColumnWidth(0, m_list->GetClientSize().GetWidth() * 2);
}

// Takes the first row whose name matches. m_chosen is set before selecting, so a match makes
// InitDialog skip its first-row default.
void CDlgLoadSelection::SelectByName() {
  if (m_preselected.empty() || !m_rows) return;
  for (size_t i = 0; i < m_rows->size(); ++i) {
    const char* name = (*m_rows)[i]->GetName();
    if (name && m_preselected == name) {
      m_chosen = (*m_rows)[i];
      SelectRow(static_cast<long>(i));
      return;
    }
  }
}

void CDlgLoadSelection::UpdateTitle() {
  if (m_list)
    SetDialogText(this, dynamic_cast<wxStaticText*>(FindWindow(XRCID("load_structs_title"))),
                  selection::ListTitle(m_list->GetItemCount(), m_list->GetCurrentRow()));
}

// Also records the row's structure in m_chosen. A row outside m_rows returns null and leaves
// m_chosen as it was.
CGDSStructure* CDlgLoadSelection::GetSelectedStructure() {
  if (!m_source || !m_list || !m_rows) return nullptr;
  const long row = m_list->GetCurrentRow();
  if (row < 0 || static_cast<size_t>(row) >= m_rows->size()) return nullptr;
  m_chosen = (*m_rows)[row];
  return m_chosen;
}

void CDlgLoadSelection::SelectRow(long row) {
  // m_selecting is handed to SelectRowAsUser so that OnListItemSelected skips the dialog's own
  // selection. HandleSelection then runs once, here, and only when the call returns true.
  if (m_list && m_list->SelectRowAsUser(row, &m_selecting)) HandleSelection();
}

void CDlgLoadSelection::OnListItemSelected(wxListEvent& event) {
  if (m_selecting || !m_list) return;  // the dialog's own selection is handled where it is made
  m_list->StoreSelectedItem(event);
  HandleSelection();
}

void CDlgLoadSelection::HandleSelection() {
  std::fill(m_presence.begin(), m_presence.end(), 0);
  UpdateTitle();
  wxBusyCursor busy;
  ShowStructureInfo(GetSelectedStructure());
}

void CDlgLoadSelection::ShowStructureInfo(CGDSStructure* s) {
  // The presence table exists from the opening to the end of the dialog.
  if (!s || m_presence.size() != size_t(selection::kPresenceSize)) return;
  std::fill(m_presence.begin(), m_presence.end(), 0);
  selection::ElementTotals t;
  // The totals stay at their defaults and the level count stays at 1 unless the layer box is
  // checked, because only then does CollectStats run. A non-positive level count is shown as 1.
  int levels = 1;
  if (m_showLayersInfo)
    s->CollectStats(&t.boundaries, &t.boxes, &t.texts, &t.paths, &t.srefs, &t.arefs, &t.pairs, m_presence.data(),
                    &levels);
  std::vector<std::string> lines;
  if (m_showLayersInfo) lines = selection::PresenceLines(m_presence.data());
  if (auto* layers = dynamic_cast<wxListBox*>(FindWindow(XRCID("list_layers")))) {
    layers->Clear();
    wxArrayString texts;
    for (const std::string& line : lines) texts.Add(line);
    if (!texts.empty()) layers->Append(texts);
  }
  const uint32_t shownLevels = levels > 0 ? static_cast<uint32_t>(levels) : 1;
  SetDialogText(this, dynamic_cast<wxStaticText*>(FindWindow(XRCID("load_strucs_info"))),
                wxString::FromUTF8(selection::LoadInfoText(t, shownLevels, m_showLayersInfo).c_str()));
  // The line count is appended only when there are lines. For example, 12 lines give "LayerNumbers
  // DataTypes:12".
  SetDialogText(this, dynamic_cast<wxStaticText*>(FindWindow(XRCID("load_layers_dtypes_title"))),
                lines.empty() ? wxString("LayerNumbers  DataTypes:")
                              : wxString::Format("LayerNumbers  DataTypes:%u", unsigned(lines.size())));
}

// Uses the current row when it is valid, otherwise the last m_chosen.
void CDlgLoadSelection::RefreshInfo() {
  wxBusyCursor busy;
  std::fill(m_presence.begin(), m_presence.end(), 0);
  if (m_rows && m_list) {
    const long row = m_list->GetCurrentRow();
    if (row >= 0 && static_cast<size_t>(row) < m_rows->size()) m_chosen = (*m_rows)[row];
  }
  ShowStructureInfo(m_chosen);
}

void CDlgLoadSelection::RebuildList() {
  wxBusyCursor busy;
  std::fill(m_presence.begin(), m_presence.end(), 0);
  if (!m_list || !m_source || !m_document) return;
  CGDSStructure* s = GetSelectedStructure();
  CGDSLib* lib = s ? s->GetLib() : nullptr;
  if (!lib) return;
  // The name is kept so that SelectByName finds the same structure in the refilled list.
  m_preselected = s->GetName() ? s->GetName() : "";
  // The caller's vector is replaced. With roots-only checked it receives GetDeepestStructures
  // (CalcLevels runs once per showing), otherwise GetRootStructures.
  m_source->clear();
  if (m_rootsOnly) {
    if (!m_levelsComputed) {
      lib->CalcLevels();
      m_levelsComputed = true;
    }
    lib->GetDeepestStructures(*m_source);
  } else {
    lib->GetRootStructures(*m_source);
  }
  // The list is detached before m_rows is freed. If the new source is empty, the list stays empty
  // and the title and information are left unchanged.
  m_list->SetStructureList(nullptr);
  m_list->DeleteAllItems();
  m_list->DeleteAllColumns();
  m_rows.reset();
  m_list->SetItemCount(0);
  if (m_source->empty()) return;
  FillList();
  // Row 0 is selected first. SelectByName then moves the selection to the remembered name if that
  // name is in the new list.
  if (m_rootsOnly && m_list->GetItemCount() > 0) SelectRow(0);
  SelectByName();
  UpdateTitle();
  ShowStructureInfo(m_chosen);
}

void CDlgLoadSelection::End(int answer) {
  SetCursor(wxCursor(wxCURSOR_WAIT));
  m_presence.clear();
  m_presence.shrink_to_fit();
  EndModal(answer);
}

void CDlgLoadSelection::OnButtonOK(wxCommandEvent&) { End(wxID_OK); }

void CDlgLoadSelection::OnButtonCancel(wxCommandEvent&) { End(wxID_CANCEL); }

void CDlgLoadSelection::OnCheckShowLayersInfo(wxCommandEvent& event) {
  m_showLayersInfo = event.IsChecked();
  if (auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject())) box->SetValue(m_showLayersInfo);
  RefreshInfo();
}

void CDlgLoadSelection::OnCheckRootsOnly(wxCommandEvent& event) {
  m_rootsOnly = event.IsChecked();
  if (auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject())) box->SetValue(m_rootsOnly);
  RebuildList();
  RefreshInfo();
}
