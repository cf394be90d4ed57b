#include "view3d/GLFrame.h"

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
  // Detach at once: the document must not show or delete a frame that is
  // on its way out.
  Release();
  event.Skip();
}
