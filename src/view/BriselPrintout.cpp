/*
 * Prints and previews the view as one page. TakePicture copies the canvas's picture into m_picture
 * the first time it finds one. FitToPage draws that copy using the origin and scale that
 * FitPictureToPage computes from the picture size, the margins and the DC size. OnPrintPage calls
 * FitToPage for page 1 only, then resets the DC's origin and scale. The preview frame hands
 * closing to the toolkit's own handler and then clears the canvas's printing flag.
 */
#include "view/BriselPrintout.h"

#include <wx/dc.h>

#include <algorithm>
#include <cmath>

#include "view/BriselScrWindow.h"
#include "view/PaintImage.h"

CWBriselPrintout::CWBriselPrintout(const wxString& title) : wxPrintout(title) {}

bool CWBriselPrintout::TakePicture() {
  // A picture already taken is reused, and the canvas is asked only while there is none. get()
  // returns null once the canvas is destroyed.
  if (!m_picture.Empty()) return true;
  CWBriselScrWindow* canvas = m_canvas.get();
  return canvas && canvas->GetPictureForPage(&m_picture);
}

void CWBriselPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
  *minPage = *maxPage = *pageFrom = *pageTo = 1;
}

bool CWBriselPrintout::FitToPage(wxDC& dc) {
  if (!TakePicture()) return false;
  int pageWidth = 0, pageHeight = 0;
  dc.GetSize(&pageWidth, &pageHeight);
  PageFit fit;
  if (!FitPictureToPage(m_picture.Width(), m_picture.Height(), m_margins, pageWidth, pageHeight, &fit)) return false;
  dc.SetDeviceOrigin(fit.originX, fit.originY);
  // When enlarging, the DC scales the full-size bitmap itself.
  if (fit.scale >= 1.0f) {
    const wxBitmap bitmap = PixelBufferToBitmap(m_picture);
    if (!bitmap.IsOk()) return false;
    dc.SetUserScale(fit.scale, fit.scale);
    dc.DrawBitmap(bitmap, 0, 0, false);
    return true;
  }
  // Shrunk (a preview page): averaged, so that one-pixel outlines stay
  // visible instead of dropping out between the sampled pixels.
  const int width = std::max(1, static_cast<int>(std::lround(m_picture.Width() * double(fit.scale))));
  const int height = std::max(1, static_cast<int>(std::lround(m_picture.Height() * double(fit.scale))));
  const wxBitmap bitmap(PixelBufferToImage(m_picture).Scale(width, height, wxIMAGE_QUALITY_BOX_AVERAGE));
  if (!bitmap.IsOk()) return false;
  // The image already has its page size, so the DC draws it unscaled.
  dc.SetUserScale(1.0, 1.0);
  dc.DrawBitmap(bitmap, 0, 0, false);
  return true;
}

bool CWBriselPrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (!dc) return false;
  bool drawn = true;
  if (page == 1) drawn = FitToPage(*dc);
  // The reset also runs after a failed FitToPage, which may already have moved the origin.
  dc->SetDeviceOrigin(0, 0);
  dc->SetUserScale(1.0, 1.0);
  // A preview may show an empty page (its canvas went before it drew); a
  // printer must not print one as a success.
  return drawn || IsPreview();
}

wxIMPLEMENT_CLASS(CWBriselPrPreviewFrame, wxPreviewFrame);

// clang-format off
wxBEGIN_EVENT_TABLE(CWBriselPrPreviewFrame, wxPreviewFrame)
  EVT_CLOSE(CWBriselPrPreviewFrame::OnClose)
wxEND_EVENT_TABLE()
// clang-format on

CWBriselPrPreviewFrame::CWBriselPrPreviewFrame(wxPrintPreviewBase* preview, wxWindow* parent, const wxString& title,
                                               const wxPoint& pos, const wxSize& size, long style,
                                               const wxString& name)
    : wxPreviewFrame(preview, parent, title, pos, size, style, name) {}

void CWBriselPrPreviewFrame::Initialize() { InitializeWithModality(wxPreviewFrame_NonModal); }

void CWBriselPrPreviewFrame::OnClose(wxCloseEvent& event) {
  wxPreviewFrame::OnCloseWindow(event);
  // The canvas may already be gone, in which case the weak reference gives null.
  if (CWBriselScrWindow* canvas = m_canvas.get()) canvas->SetPrinting(false);
}
