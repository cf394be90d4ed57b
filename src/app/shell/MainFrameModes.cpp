// The main frame's interaction modes and their cursors, and the insert-cell
// command that starts the placement mode.
#include <wx/textdlg.h>

#include "app/shell/MainFrame.h"
#include "app/shell/MenuIds.h"
#include "app/shell/ShellMenus.h"
#include "document/BriselDoc.h"
#include "view/BriselScrWindow.h"
#include "view/CanvasEdit.h"

// Maps the current mode to one of the loaded cursors; modes that share a tool share a cursor, for
// example both zoom modes use index 1. Browse leaves the switch, as does any value not named in
// it, and gets the standard arrow. The On* handlers and SetMode pass the same indices, so changing
// one index here means changing it there too.
const wxCursor& CWMainFrame::GetModeCursor() const {
  switch (m_mode) {
    case InteractionMode::kModeZoomIn:
    case InteractionMode::kModeZoomOut: return m_cursors[1];
    case InteractionMode::kModePan: return m_cursors[0];
    case InteractionMode::kModeRuler:
    case InteractionMode::kModeRegion: return m_cursors[7];
    case InteractionMode::kModeSelectBox: return m_cursors[3];
    case InteractionMode::kModeSelectPick: return m_cursors[5];
    case InteractionMode::kModeDrawBox:
    case InteractionMode::kModeDrawPolygon: return m_cursors[6];
    case InteractionMode::kModeDrawPath:
    case InteractionMode::kModePlaceStructure: return m_cursors[2];
    case InteractionMode::kModeDrawText: return m_cursors[8];
    case InteractionMode::kModeAddVertex: return m_cursors[10];
    case InteractionMode::kModeRemoveVertex: return m_cursors[11];
    case InteractionMode::kModeBrowse: break;
  }
  return *wxSTANDARD_CURSOR;
}

// Only the first view of each document gets the cursor. Documents whose first view is not a
// CWBriselView, or that has no canvas, are skipped. Without a main frame or a document manager
// nothing changes.
void CWMainFrame::SetCursorOnCanvases(const wxCursor& cursor) {
  wxDocManager* manager = GetDocumentManager();
  if (!GetMainFrame() || !manager) return;
  for (wxObject* obj : manager->GetDocuments()) {
    auto* doc = static_cast<wxDocument*>(obj);
    auto* view = dynamic_cast<CWBriselView*>(doc->GetFirstView());
    if (view && view->GetCanvas()) view->GetCanvas()->SetCursor(cursor);
  }
}

// m_mode is stored before SyncToolStates because that call reads it to press the matching
// navigation tool. Passing a null canvas there leaves the array and style tools as they are.
void CWMainFrame::EnterMode(InteractionMode mode, const wxCursor& cursor) {
  m_mode = mode;
  SetCursorOnCanvases(cursor);
  SyncToolStates(nullptr);
  // Document items come on only with a document open.
  if (CShellMenus* menus = TheShellMenus()) menus->EnableDocMenus(HasDocuments(), this);
}

void CWMainFrame::OnModeBrowse(wxCommandEvent&) { EnterMode(InteractionMode::kModeBrowse, *wxSTANDARD_CURSOR); }
void CWMainFrame::OnModeZoomIn(wxCommandEvent&) { EnterMode(InteractionMode::kModeZoomIn, m_cursors[1]); }
void CWMainFrame::OnModeZoomOut(wxCommandEvent&) { EnterMode(InteractionMode::kModeZoomOut, m_cursors[1]); }
void CWMainFrame::OnModePan(wxCommandEvent&) { EnterMode(InteractionMode::kModePan, m_cursors[0]); }
void CWMainFrame::OnModeRuler(wxCommandEvent&) { EnterMode(InteractionMode::kModeRuler, m_cursors[7]); }

// Only zoom, pan and ruler are restored as they are. Every other mode, including region and the
// draw modes, falls back to browse. So a region started from a draw mode ends in browse.
void CWMainFrame::SetMode(InteractionMode mode) {
  switch (mode) {
    case InteractionMode::kModeZoomIn:
    case InteractionMode::kModeZoomOut: EnterMode(mode, m_cursors[1]); break;
    case InteractionMode::kModePan: EnterMode(mode, m_cursors[0]); break;
    case InteractionMode::kModeRuler: EnterMode(mode, m_cursors[7]); break;
    default: EnterMode(InteractionMode::kModeBrowse, *wxSTANDARD_CURSOR); break;
  }
}

void CWMainFrame::SetInsertMode() { EnterMode(InteractionMode::kModePlaceStructure, m_cursors[2]); }

void CWMainFrame::EnterRegionMode() {
  // Without this guard a second call while region mode is active would save kModeRegion itself.
  // EndRegionMode would then fall to browse and lose the mode saved earlier.
  if (m_mode != InteractionMode::kModeRegion) m_modeBeforeRegion = m_mode;
  EnterMode(InteractionMode::kModeRegion, m_cursors[7]);
}

void CWMainFrame::EndRegionMode() {
  // Outside region mode this does nothing, so a second call changes nothing.
  if (m_mode == InteractionMode::kModeRegion) SetMode(m_modeBeforeRegion);
}

// When the current view is a CWBriselView with a CWBriselDoc, the insert runs on its canvas. A
// document whose view has no canvas gets nothing.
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
  // made is null when the document cannot be created. The new document's frame is only shown: the
  // insert itself does not start until the command is given again.
  if (wxView* v = made ? made->GetFirstView() : nullptr)
    if (wxWindow* child = v->GetFrame()) child->Show(true);
  // This runs even when no document was made.
  UpdateDocControls();
}

// The mode is the offset of the tool id, counted from kModeSelectBox. This needs the edit modes to
// follow the same order as ID_EDIT_TOOL_FIRST..ID_EDIT_TOOL_LAST. Ids outside that range are
// ignored.
void CWMainFrame::OnEditTool(wxCommandEvent& event) {
  int id = event.GetId();
  if (id < ID_EDIT_TOOL_FIRST || id > ID_EDIT_TOOL_LAST) return;
  m_mode = static_cast<InteractionMode>(static_cast<int>(InteractionMode::kModeSelectBox) + (id - ID_EDIT_TOOL_FIRST));
  wxAuiToolBar* bar = GetEditToolbar();
  if (!bar) return;
  const bool press = EditToolMayPress(id);
  // Works like a radio group: only the clicked tool ends pressed, and when press is false every
  // edit tool is released.
  for (int tool = ID_EDIT_TOOL_FIRST; tool <= ID_EDIT_TOOL_LAST; ++tool) bar->ToggleTool(tool, press && tool == id);
  bar->Realize();
}

// Returns the first tool bar that holds ID_EDIT_TOOL_FIRST, or null when none does.
wxAuiToolBar* CWMainFrame::GetEditToolbar() const {
  for (wxAuiToolBar* bar : m_toolbars)
    if (bar && bar->FindTool(ID_EDIT_TOOL_FIRST)) return bar;
  return nullptr;
}

bool CWMainFrame::EditToolMayPress(int id) {
  // Box, polygon, path and text add elements: they need a layout and a layer.
  if (id < ID_EDIT_TOOL_FIRST + 2 || id > ID_EDIT_TOOL_LAST) return true;
  if (NoLayoutLoaded()) return false;
  // The last tool also needs text. A cancelled or empty answer returns false, and the tool stays
  // released.
  return id != ID_EDIT_TOOL_LAST || AskElementText();
}

// Returns true without asking when there is no manager. It shows a message only when no view is
// current. A document that is not a CWBriselDoc, or one without a current layer, returns true
// silently.
bool CWMainFrame::NoLayoutLoaded() {
  wxDocManager* manager = GetDocumentManager();
  if (!manager) return true;
  wxView* view = manager->GetCurrentView();
  if (!view) {
    Ask("Please load layout or start a new.", "Message", wxOK);
    return true;
  }
  auto* doc = dynamic_cast<CWBriselDoc*>(view->GetDocument());
  return !doc || !doc->GetCurrentLayer();
}

// The answer replaces the earlier buffer contents even when it is empty. wxGetTextFromUser returns
// an empty string on Cancel.
bool CWMainFrame::AskElementText() {
  ElementTextBuffer() = wxGetTextFromUser("Please enter the text:", "Text", wxString(), this).utf8_string();
  return !ElementTextBuffer().empty();
}
