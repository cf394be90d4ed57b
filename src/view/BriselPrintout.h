// Printing the view: the printout hands the toolkit's printing one page that
// shows a canvas's picture fitted inside the page margins and centred, and
// the preview frame shows such pages in a window of their own and tells the
// canvas when its preview ends.
//
// The canvas printed is the one given to the printout; the page shows its
// finished picture, drawn for the page on the GUI thread when there is none
// (a printer never starts a drawing thread). A printout whose canvas went
// away keeps the picture it already took.
#pragma once
#include <wx/print.h>
#include <wx/prntbase.h>
#include <wx/weakref.h>

#include "view/BriselScrWindow.h"
#include "view/core/PageFit.h"
#include "view/paint/PixelBuffer.h"

class CWBriselPrintout : public wxPrintout {
 public:
  explicit CWBriselPrintout(const wxString& title = "My printout");

  void SetCanvas(CWBriselScrWindow* canvas) { m_canvas = canvas; }
  CWBriselScrWindow* GetCanvas() const { return m_canvas.get(); }
  // The page-setup margins (20 each by default).
  void SetMargins(const PageMargins& margins) { m_margins = margins; }
  const PageMargins& GetMargins() const { return m_margins; }

  // Takes the canvas's picture for the page (once); false when there is none
  // to take. Printing asks first so that it never prints an empty page.
  bool TakePicture();
  const PixelBuffer& GetPicture() const { return m_picture; }

  // Page 1 gets the picture; afterwards the DC's origin is (0, 0) and its
  // scale 1 again. False without a DC, and when printing (not previewing)
  // a page that has no picture.
  bool OnPrintPage(int page) override;
  // One page: all four are 1.
  void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
  bool HasPage(int page) override { return page == 1; }
  // Scales and places the picture on the DC (FitPictureToPage) and draws it;
  // false when there is no picture.
  bool FitToPage(wxDC& dc);

 private:
  wxWeakRef<CWBriselScrWindow> m_canvas;
  PageMargins m_margins;
  PixelBuffer m_picture;
};

// The print preview window: modeless; closing it ends the preview and clears
// the canvas's printing flag.
class CWBriselPrPreviewFrame : public wxPreviewFrame {
 public:
  CWBriselPrPreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style, const wxString& name);

  void SetCanvas(CWBriselScrWindow* canvas) { m_canvas = canvas; }
  CWBriselScrWindow* GetCanvas() const { return m_canvas.get(); }
  wxPrintPreviewBase* GetPrintPreview() const { return m_printPreview; }
  // Shows the preview without disabling the other windows.
  void Initialize() override;

 private:
  void OnClose(wxCloseEvent& event);

  wxWeakRef<CWBriselScrWindow> m_canvas;

  wxDECLARE_CLASS(CWBriselPrPreviewFrame);
  wxDECLARE_EVENT_TABLE();
};
