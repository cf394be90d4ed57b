// The main frame's documents and windows: child frames and canvases of new
// views, closing documents, and which canvas the commands are for.
#include "app/shell/ChildFrame.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MenuIds.h"
#include "app/shell/ShellMenus.h"
#include "resources/Resources.h"
#include "view/BriselScrWindow.h"

wxDocMDIChildFrame* CWMainFrame::CreateChildFrame(wxDocument* doc, wxView* view) {
  auto* child = new CWBriselDocMDIChildFrame(doc, view, this, wxID_ANY, "Child Frame", wxDefaultPosition,
                                             wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame");
  wxIcon icon = LoadResourceIcon("CHRT_ICN");
  if (icon.IsOk()) child->SetIcon(icon);
  return child;
}

CWBriselScrWindow* CWMainFrame::CreateCanvas(CWBriselView* view, wxDocMDIChildFrame* frame) {
  auto* canvas = new CWBriselScrWindow(view, frame, wxPoint(0, 0), frame->GetClientSize(), 0);
  canvas->SetCursor(wxCursor(wxCURSOR_PENCIL));
  return canvas;
}

void CWMainFrame::CloseDocOfView(CWBriselView* view) {
  wxDocManager* manager = GetDocumentManager();
  if (!manager) return;
  if (view && view->GetDocument()) manager->CloseDocument(view->GetDocument(), true);
  UpdateDocControls();
}

void CWMainFrame::CanvasClosed(CWBriselScrWindow* canvas) {
  // A later canvas may be made at the same address: it must count as new.
  if (m_currentCanvas == canvas) m_currentCanvas = nullptr;
  // Closed by its window's close box, the document is gone by now.
  CloseDocOfView(nullptr);
}

void CWMainFrame::OnCloseDoc(wxCommandEvent&) {
  wxDocManager* manager = GetDocumentManager();
  if (!manager) return;
  if (wxDocument* doc = manager->GetCurrentDocument()) manager->CloseDocument(doc);
  UpdateDocControls();
}

void CWMainFrame::CloseAllDocs(wxCommandEvent&) {
  wxDocManager* manager = GetDocumentManager();
  if (!manager) return;
  // The last listed first; a forced close always takes the document off the
  // list, so the loop ends.
  while (!manager->GetDocuments().IsEmpty()) {
    auto* doc = static_cast<wxDocument*>(manager->GetDocuments().GetLast()->GetData());
    manager->CloseDocument(doc, true);
  }
  UpdateDocControls();
}

CWBriselScrWindow* CWMainFrame::DialogCanvas() const {
  // The canvas of the active view, else the one last drawn.
  CWBriselScrWindow* canvas = GetCurrentCanvas();
  wxDocManager* manager = GetDocumentManager();
  if (auto* view = manager ? dynamic_cast<CWBriselView*>(manager->GetCurrentView()) : nullptr) {
    if (view->GetCanvas()) canvas = view->GetCanvas();
  }
  return canvas;
}

void CWMainFrame::UpdateDocControls() {
  bool open = HasDocuments();
  if (wxAuiToolBar* tb = m_toolbars[kTbDrawPrc]) {
    tb->ToggleTool(ID_TOOL_PAUSEDRAW, false);
    tb->Realize();
  }
  EnableDocTools(open);
  EnableEditTools(false, false);
  if (CShellMenus* menus = TheShellMenus()) menus->EnableDocMenus(open, nullptr);
  if (!open) ApplyStatus("", 1);
}

void CWMainFrame::UpdateDocControlsLater() {
  CallAfter([this] { UpdateDocControls(); });
}

CWBriselScrWindow* CWMainFrame::GetActiveCanvas() const {
  wxDocManager* manager = GetDocumentManager();
  auto* view = manager ? dynamic_cast<CWBriselView*>(manager->GetCurrentView()) : nullptr;
  return view ? view->GetCanvas() : nullptr;
}

CWBriselScrWindow* CWMainFrame::GetCurrentCanvas() const {
  // A closed view's canvas is gone: only a canvas of an open document counts.
  wxDocManager* manager = GetDocumentManager();
  if (!m_currentCanvas || !manager) return nullptr;
  for (wxObject* obj : manager->GetDocuments()) {
    for (wxView* v : static_cast<wxDocument*>(obj)->GetViewsVector()) {
      auto* view = dynamic_cast<CWBriselView*>(v);
      if (view && view->GetCanvas() == m_currentCanvas) return m_currentCanvas;
    }
  }
  return nullptr;
}

const IDocumentCanvas* CWMainFrame::GetActivatedCanvas() const { return m_currentCanvas; }

void CWMainFrame::SetActivatedCanvas(IDocumentCanvas* activated) {
  auto* canvas = dynamic_cast<CWBriselScrWindow*>(activated);
  m_currentCanvas = canvas;
  if (!canvas) return;
  SyncToolStates(canvas);
  if (CShellMenus* menus = TheShellMenus()) menus->SyncViewMenus(canvas);
}
