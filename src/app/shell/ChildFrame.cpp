/*
 * Keeps the MDI child frame of one layout view in step with its canvas. It remembers the last
 * frame size; when a resize makes the frame wider or taller, or the frame is maximized, it drops
 * the canvas's back buffer (unless a drawing is under way) and asks for a full repaint.
 */
#include "app/shell/ChildFrame.h"

#include "view/BriselScrWindow.h"
#include "view/BriselView.h"

wxIMPLEMENT_CLASS(CWBriselDocMDIChildFrame, wxDocMDIChildFrame);

// clang-format off
wxBEGIN_EVENT_TABLE(CWBriselDocMDIChildFrame, wxDocMDIChildFrame)
  EVT_SIZE(CWBriselDocMDIChildFrame::OnSize)
  EVT_MAXIMIZE(CWBriselDocMDIChildFrame::OnMaximize)
wxEND_EVENT_TABLE()
// clang-format on

CWBriselDocMDIChildFrame::CWBriselDocMDIChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent,
                                                   wxWindowID id, const wxString& title, const wxPoint& pos,
                                                   const wxSize& size, long style, const wxString& name)
    : wxDocMDIChildFrame(doc, view, parent, id, title, pos, size, style, name) {
  // The starting size is the base against which the first resize is judged.
  wxSize s = GetSize();
  m_oldWidth = s.x;
  m_oldHeight = s.y;
}

void CWBriselDocMDIChildFrame::Activate() {
  // The view is activated before the base class activates the frame.
  if (wxView* view = GetView()) view->Activate(true);
  wxDocMDIChildFrame::Activate();
}

CWBriselScrWindow* CWBriselDocMDIChildFrame::Canvas() const {
  auto* view = dynamic_cast<CWBriselView*>(GetView());
  return view ? view->GetCanvas() : nullptr;
}

// wxGTK reports no start and end of an interactive resize: every completed
// size change counts as one.
void CWBriselDocMDIChildFrame::OnSize(wxSizeEvent& event) {
  event.Skip();  // the base class lays the canvas out over the client area
  wxSize s = GetSize();
  bool larger = s.x > m_oldWidth || s.y > m_oldHeight;
  m_oldWidth = s.x;
  m_oldHeight = s.y;
  // Shrinking keeps the finished picture, which still covers the smaller canvas.
  if (!larger) return;
  if (CWBriselScrWindow* canvas = Canvas()) {
    if (!canvas->IsDrawing()) canvas->ResetBackBuffer();
    canvas->Refresh(true);
    // Cleared so that the next maximize redraws again.
    m_maximizeRedrawDone = false;
  }
}

void CWBriselDocMDIChildFrame::OnMaximize(wxMaximizeEvent& event) {
  event.Skip();
  CWBriselScrWindow* canvas = Canvas();
  // The flag limits maximizing to one redraw until a growing resize clears it.
  if (IsMaximized() && canvas && !canvas->IsDrawing() && !m_maximizeRedrawDone) {
    canvas->ResetBackBuffer();
    canvas->Refresh(true);
    m_maximizeRedrawDone = true;
  }
}
