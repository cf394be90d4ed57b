// The main frame's interaction modes and their cursors, and the insert-cell
// command that starts the placement mode.
#include "app/shell/MainFrame.h"
#include "app/shell/MenuIds.h"
#include "app/shell/ShellMenus.h"
#include "document/BriselDoc.h"
#include "view/BriselScrWindow.h"
#include "view/CanvasEdit.h"

const wxCursor& CWMainFrame::GetModeCursor() const {
  switch (m_mode) {
    case 1:
    case 2: return m_cursors[1];
    case 3: return m_cursors[0];
    case 4:
    case 12: return m_cursors[7];
    case 5: return m_cursors[3];
    case 6: return m_cursors[5];
    case 7:
    case 8: return m_cursors[6];
    case 9:
    case 11: return m_cursors[2];
    case 10: return m_cursors[8];
    case 13: return m_cursors[10];
    case 14: return m_cursors[11];
    default: return *wxSTANDARD_CURSOR;
  }
}

void CWMainFrame::SetCursorOnCanvases(const wxCursor& cursor) {
  wxDocManager* manager = GetDocumentManager();
  if (!GetMainFrame() || !manager) return;
  for (wxObject* obj : manager->GetDocuments()) {
    auto* doc = static_cast<wxDocument*>(obj);
    auto* view = dynamic_cast<CWBriselView*>(doc->GetFirstView());
    if (view && view->GetCanvas()) view->GetCanvas()->SetCursor(cursor);
  }
}

void CWMainFrame::EnterMode(int mode, const wxCursor& cursor) {
  m_mode = mode;
  SetCursorOnCanvases(cursor);
  SyncToolStates(nullptr);
  // Document items come on only with a document open.
  if (CShellMenus* menus = TheShellMenus()) menus->EnableDocMenus(HasDocuments(), this);
}

void CWMainFrame::OnModeBrowse(wxCommandEvent&) { EnterMode(0, *wxSTANDARD_CURSOR); }
void CWMainFrame::OnModeZoomIn(wxCommandEvent&) { EnterMode(1, m_cursors[1]); }
void CWMainFrame::OnModeZoomOut(wxCommandEvent&) { EnterMode(2, m_cursors[1]); }
void CWMainFrame::OnModePan(wxCommandEvent&) { EnterMode(3, m_cursors[0]); }
void CWMainFrame::OnModeRuler(wxCommandEvent&) { EnterMode(4, m_cursors[7]); }

void CWMainFrame::SetMode(int mode) {
  switch (mode) {
    case 1: EnterMode(1, m_cursors[1]); break;
    case 2: EnterMode(2, m_cursors[1]); break;
    case 3: EnterMode(3, m_cursors[0]); break;
    case 4: EnterMode(4, m_cursors[7]); break;
    default: EnterMode(0, *wxSTANDARD_CURSOR); break;
  }
}

void CWMainFrame::SetInsertMode() { EnterMode(11, m_cursors[2]); }

void CWMainFrame::EnterRegionMode() {
  if (m_mode != 12) m_modeBeforeRegion = m_mode;
  EnterMode(12, m_cursors[7]);
}

void CWMainFrame::EndRegionMode() {
  if (m_mode == 12) SetMode(m_modeBeforeRegion);
}

void CWMainFrame::OnInsertCell(wxCommandEvent&) {
  wxDocManager* manager = GetDocumentManager();
  if (!manager) return;
  auto* view = dynamic_cast<CWBriselView*>(manager->GetCurrentView());
  CWBriselDoc* doc = view ? dynamic_cast<CWBriselDoc*>(view->GetDocument()) : nullptr;
  if (doc) {
    if (CWBriselScrWindow* canvas = view->GetCanvas()) canvas->GetEdit().RunInsertCell(this);
    return;
  }
  // No document to insert into: a new, empty one.
  wxDocument* made = manager->CreateDocument(wxString(), wxDOC_NEW);
  if (wxView* v = made ? made->GetFirstView() : nullptr)
    if (wxWindow* child = v->GetFrame()) child->Show(true);
  UpdateDocControls();
}

void CWMainFrame::OnEditTool(wxCommandEvent& event) {
  int id = event.GetId();
  if (id < ID_EDIT_TOOL_FIRST || id > ID_EDIT_TOOL_LAST) return;
  // No edit tool bar is built: only the mode changes.
  m_mode = 5 + (id - ID_EDIT_TOOL_FIRST);
}
