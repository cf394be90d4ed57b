#include "view3d/GLFrame.h"

#include <wx/display.h>

#include <algorithm>

#include "document/BriselDoc.h"
#include "view3d/Canvas3D.h"

wxBEGIN_EVENT_TABLE(CWGLFrame, wxFrame)
  EVT_MENU(wxID_EXIT, CWGLFrame::OnExit)
  EVT_CLOSE(CWGLFrame::OnClose)
wxEND_EVENT_TABLE()

CWGLFrame::CWGLFrame(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, wxID_ANY, title, pos, size, style, "frame") {}

CWGLFrame::~CWGLFrame() { Release(); }

void CWGLFrame::Release() {
  // The canvas is a child window: the toolkit destroys it with the frame.
  m_canvas = nullptr;
  if (m_doc) {
    if (m_doc->GetView3DFrame() == this) m_doc->SetView3DFrame(nullptr);
    m_doc = nullptr;
  }
}

void CWGLFrame::OnExit(wxCommandEvent&) { Close(true); }

void CWGLFrame::OnClose(wxCloseEvent& event) {
  // The GL objects go while the window is still on screen (the context can
  // be made current only then); then the window is hidden, so that nothing
  // paints it on its way out. Detach at once: the document must not show or
  // delete a frame that is going.
  if (m_canvas) m_canvas->ReleaseGL();
  Hide();
  Release();
  event.Skip();
}

void CWGLFrame::PlaceOnParent() {
  wxWindow* parent = GetParent();
  int index = wxDisplay::GetFromWindow(parent && parent->IsShown() ? parent : this);
  if (index == wxNOT_FOUND) index = 0;
  const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
  wxSize size = parent && parent->IsShown() ? parent->GetSize() * 2 / 3 : area.GetSize() * 3 / 5;
  size.x = std::min(std::max(size.x, 640), area.width);
  size.y = std::min(std::max(size.y, 480), area.height);
  SetSize(size);
  if (parent && parent->IsShown()) CentreOnParent();
  else CentreOnScreen();
  wxPoint at = GetPosition();
  at.x = std::max(area.x, std::min(at.x, area.GetRight() + 1 - size.x));
  at.y = std::max(area.y, std::min(at.y, area.GetBottom() + 1 - size.y));
  Move(at);
}
