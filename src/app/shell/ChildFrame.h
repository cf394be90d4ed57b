// The MDI child frame of one layout view. It holds the view's canvas, drops
// the canvas's finished picture when the frame is made larger (the picture
// is drawn again at the new size) and activates its view when it becomes the
// active child.
#pragma once
#include <wx/docmdi.h>

class CWBriselDocMDIChildFrame : public wxDocMDIChildFrame {
 public:
  CWBriselDocMDIChildFrame(wxDocument* doc, wxView* view, wxMDIParentFrame* parent, wxWindowID id,
                           const wxString& title, const wxPoint& pos, const wxSize& size, long style,
                           const wxString& name);

  void Activate() override;

 private:
  void OnSize(wxSizeEvent& event);
  void OnMaximize(wxMaximizeEvent& event);
  // The canvas of the frame's view, or null.
  class CWBriselScrWindow* Canvas() const;

  int m_oldWidth = 0, m_oldHeight = 0;
  bool m_maximizeRedrawDone = false;

  wxDECLARE_CLASS(CWBriselDocMDIChildFrame);
  wxDECLARE_EVENT_TABLE();
};
