// The two-dimensional layout canvas of one view: it fits the active top
// structure of its document into the window, keeps the zoom history and the
// picture of the last drawing, and draws a new picture only when the kept
// one was dropped. Pictures are drawn into our own pixel buffer (every
// raster operation works there) and shown as a bitmap. Drawing runs on the
// GUI thread.
#pragma once
#include <wx/bitmap.h>
#include <wx/scrolwin.h>

#include <cstdint>
#include <vector>

#include "view/core/ViewTransformer.h"
#include "view/paint/PixelBuffer.h"

class CWBriselDoc;
class CWBriselView;
class PaintDC;

class CWBriselScrWindow : public wxScrolledWindow {
 public:
  CWBriselScrWindow(CWBriselView* view, wxWindow* parent, const wxPoint& pos, const wxSize& size, long style);
  ~CWBriselScrWindow() override;
  CWBriselScrWindow(const CWBriselScrWindow&) = delete;
  CWBriselScrWindow& operator=(const CWBriselScrWindow&) = delete;

  CWBriselView* GetView() const { return m_view; }
  // The view's document, null without a view.
  CWBriselDoc* GetDocument() const;
  void DetachView() {
    m_view = nullptr;
    m_doc = nullptr;
  }
  // Titles the canvas's parent frame.
  void SetParentTitle(const wxString& title);

  // Drops the kept picture; the next paint draws again. The last picture
  // stays available until a new drawing replaces it.
  void ResetBackBuffer() { m_hasKept = false; }
  bool HasKeptPicture() const { return m_hasKept; }
  const wxBitmap& GetKeptPicture() const { return m_kept; }
  // True while a drawing runs (the drawing is synchronous for now, so never
  // between events).
  bool IsDrawing() const { return m_drawing; }

  // Paints the canvas on dc: a copy of the kept picture, or a new drawing.
  void OnDraw(wxDC& dc) override;
  // Fills the client rectangle of dc with the background colour (only for a
  // canvas with a view and a document).
  void ClearBackground(wxDC& dc);
  using wxScrolledWindow::ClearBackground;

  // Outlines only (true at creation), or fills as the layers' flags say.
  bool GetOutlineOnly() const { return m_outlineOnly; }
  void SetOutlineOnly(bool outlineOnly) { m_outlineOnly = outlineOnly; }

  const ViewState& GetViewState() const { return m_state; }
  double GetFitScale() const { return m_state.fitScale; }
  const wxColour& GetBgColour() const { return m_bgColour; }

 private:
  void InitState();
  void OnPaint(wxPaintEvent& event);
  void DrawSynchronously(wxDC& dc);
  // Fits the active data range into the client area (not while only loading);
  // false without a range.
  bool FitUnlessOnlyLoad();
  // Draws the active top structure into the picture.
  void PaintLayout(PaintDC& dc, PixelBuffer& picture);

  CWBriselView* m_view = nullptr;
  CWBriselDoc* m_doc = nullptr;
  double m_resolution = 1.0;
  int32_t m_minFeature = 10;
  bool m_outlineOnly = true;
  bool m_text = true;
  bool m_axes = true;
  bool m_firstDraw = true;
  bool m_drawing = false;
  int32_t m_arrayMode = 0;
  int32_t m_depth = 0;
  wxColour m_bgColour;
  ViewState m_state;
  ViewDataRange m_range;
  wxBitmap m_kept;
  bool m_hasKept = false;

  wxDECLARE_EVENT_TABLE();
};
