// The top-level window of one 3D view: holds the 3D canvas of one document.
// When it goes (closed by the user or deleted with the document) it tells
// the document, whose next 3D command then makes a new window.
#pragma once
#include <wx/frame.h>

class CWBriselDoc;
class CW3DCanvas;

class CWGLFrame : public wxFrame {
 public:
  CWGLFrame(wxWindow* parent, const wxString& title, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE);
  ~CWGLFrame() override;
  CWGLFrame(const CWGLFrame&) = delete;
  CWGLFrame& operator=(const CWGLFrame&) = delete;

  void SetDocument(CWBriselDoc* doc) { m_doc = doc; }
  CWBriselDoc* GetDocument() const { return m_doc; }
  void SetCanvas(CW3DCanvas* canvas) { m_canvas = canvas; }
  // Gives the window a useful size (about two thirds of its parent, at least
  // 640 x 480 where the screen allows) centred on its parent (on the screen
  // without one), wholly within the screen's work area.
  void PlaceOnParent();
  CW3DCanvas* GetCanvas() const { return m_canvas; }

 private:
  void OnExit(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  // Forgets the canvas and detaches from the document.
  void Release();

  CWBriselDoc* m_doc = nullptr;
  CW3DCanvas* m_canvas = nullptr;

  wxDECLARE_EVENT_TABLE();
};
