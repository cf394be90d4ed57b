/*
 * Connects the document/view framework to the application's host. Creation asks the host for a
 * child frame and a canvas and fails without either. The other calls go to the canvas only when
 * there is one. Closing stops any drawing, asks the document to close, and only on success
 * detaches the canvas and clears the frame, destroying the frame when the caller asks.
 */
#include "view/BriselView.h"

#include "view/BriselScrWindow.h"

wxIMPLEMENT_DYNAMIC_CLASS(CWBriselView, wxView);

namespace {
// Null until SetViewHost installs a host; ViewHost() hands it out unchanged.
IViewHost* g_viewHost = nullptr;
}  // namespace

IViewHost* ViewHost() { return g_viewHost; }
void SetViewHost(IViewHost* host) { g_viewHost = host; }

// The default colours are function-local statics, so the returned references stay valid for the
// whole process.
const wxColour& IViewHost::GetAxisColour() const {
  static const wxColour axis(0, 0, 128);
  return axis;
}

const wxColour& IViewHost::GetRulerColour() const {
  static const wxColour ruler(255, 0, 0);
  return ruler;
}
const char* const kAppName = "Quarnel";

bool CWBriselView::OnCreate(wxDocument* doc, long) {
  // Without a host there is nowhere to make a frame or canvas, so creation fails and the framework
  // drops the view.
  if (!ViewHost()) return false;
  m_childFrame = ViewHost()->CreateChildFrame(doc, this);
  if (!m_childFrame) return false;
  SetFrame(m_childFrame);
  m_childFrame->SetTitle("            ");
  m_canvas = ViewHost()->CreateCanvas(this, m_childFrame);
  // Shown by the document once it has loaded.
  m_childFrame->Show(false);
  Activate(true);
  return true;
}

void CWBriselView::OnUpdate(wxView*, wxObject*) {
  if (m_canvas) m_canvas->Refresh(true);
}

void CWBriselView::SetFrameTitle(const wxString& title) {
  if (m_canvas) m_canvas->SetParentTitle(title);
}

void CWBriselView::StopDrawingForChange() {
  if (m_canvas) m_canvas->StopDrawing();
}

bool CWBriselView::IsDrawing() const { return m_canvas && m_canvas->IsDrawing(); }

void CWBriselView::ShowActiveStructure(bool fit) {
  if (!m_canvas) return;
  if (fit) {
    m_canvas->FitToWindow();
  } else {
    m_canvas->ResetBackBuffer();
  }
  m_canvas->Refresh(true);
}

bool CWBriselView::OnClose(bool deleteWindow) {
  // The drawing reads the document: it ends before the document may go.
  if (m_canvas) m_canvas->StopDrawing();
  // If the document refuses to close, the view keeps its canvas and frame and returns false. Only
  // the drawing has been stopped.
  if (!GetDocument() || !GetDocument()->Close()) return false;
  if (m_canvas) {
    m_canvas->ClearBackground();
    m_canvas->DetachView();
    m_canvas = nullptr;
  }
  // The frame is kept in a local because the member and the view's frame are cleared before it is
  // destroyed below.
  wxDocMDIChildFrame* frame = m_childFrame;
  if (frame) frame->SetTitle(kAppName);
  m_childFrame = nullptr;
  SetFrame(nullptr);
  Activate(false);
  if (deleteWindow && frame) {
    // The frame must not try to close this view again on its way out.
    frame->SetView(nullptr);
    frame->SetDocument(nullptr);
    SetDocChildFrame(nullptr);
    frame->Destroy();
  }
  return true;
}
