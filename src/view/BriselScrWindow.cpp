#include "view/BriselScrWindow.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "app/core/MainFrameServices.h"
#include "document/BriselDoc.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "view/BriselView.h"
#include "view/PaintImage.h"
#include "view/core/PaintPrimitives.h"
#include "view/paint/BufferPaintDC.h"

// clang-format off
wxBEGIN_EVENT_TABLE(CWBriselScrWindow, wxScrolledWindow)
  EVT_PAINT(CWBriselScrWindow::OnPaint)
wxEND_EVENT_TABLE()
// clang-format on

namespace {
PaintColour ToPaint(const wxColour& c) { return PaintRGB(c.Red(), c.Green(), c.Blue()); }

// "Refresh %ss\n" with the elapsed time as minutes and seconds.
std::string RefreshText(long elapsedMs) {
  wxTimeSpan span = wxTimeSpan::Milliseconds(elapsedMs);
  return "Refresh " + span.Format("%Mm:%S").utf8_string() + "s\n";
}
}  // namespace

CWBriselScrWindow::CWBriselScrWindow(CWBriselView* view, wxWindow* parent, const wxPoint& pos, const wxSize& size,
                                     long style)
    : wxScrolledWindow(parent, wxID_ANY, pos, size, style, "panel") {
  InitState();
  m_view = view;
  // The whole client area is painted from the picture.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
}

CWBriselScrWindow::~CWBriselScrWindow() {
  // The view loses its canvas; the document goes with the view's frame.
  if (m_view) m_view->DetachCanvas();
  m_view = nullptr;
  m_doc = nullptr;
}

void CWBriselScrWindow::InitState() {
  m_resolution = 1.0;
  m_outlineOnly = true;
  m_text = true;
  m_axes = true;
  m_firstDraw = true;
  m_arrayMode = 0;
  m_depth = 0;
  m_bgColour = wxColour(192, 192, 192);
  if (TheViewHost) m_bgColour = TheViewHost->GetBgColour();
  m_state = ViewState();
  m_hasKept = false;
}

CWBriselDoc* CWBriselScrWindow::GetDocument() const {
  return m_view ? dynamic_cast<CWBriselDoc*>(m_view->GetDocument()) : nullptr;
}

void CWBriselScrWindow::SetParentTitle(const wxString& title) {
  if (wxWindow* parent = GetParent()) parent->SetLabel(title);
}

void CWBriselScrWindow::ClearBackground(wxDC& dc) {
  if (!GetDocument()) return;
  wxSize s = GetClientSize();
  dc.SetBackground(wxBrush(m_bgColour));
  wxBrush saved = dc.GetBrush();
  dc.SetBrush(wxBrush(m_bgColour));
  dc.DrawRectangle(0, 0, s.x, s.y);
  dc.SetBrush(saved);
}

void CWBriselScrWindow::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  CWBriselDoc* doc = GetDocument();
  if (doc && doc->IsLoaded()) {
    OnDraw(dc);
  } else {
    // Nothing loaded yet: an empty canvas.
    dc.SetBackground(wxBrush(m_bgColour));
    dc.Clear();
  }
}

void CWBriselScrWindow::OnDraw(wxDC& dc) {
  // Pictures are drawn on the GUI thread for now, whatever the progressive
  // setting says.
  wxBusyCursor busy;
  DrawSynchronously(dc);
}

bool CWBriselScrWindow::FitUnlessOnlyLoad() {
  if (TheViewHost && TheViewHost->GetOnlyLoad()) return false;
  CWBriselDoc* doc = GetDocument();
  DataRange* r = doc ? doc->GetDataRange() : nullptr;
  if (!r || r->IsEmpty()) return false;
  ViewDataRange range{r->x1, r->y1, r->x2, r->y2};
  wxSize s = GetClientSize();
  if (!m_state.ComputeFit(&range, s.x, s.y, m_axes)) return false;
  // A range without extent was widened: keep the document's in step.
  r->x1 = range.x1;
  r->y1 = range.y1;
  r->x2 = range.x2;
  r->y2 = range.y2;
  return true;
}

void CWBriselScrWindow::DrawSynchronously(wxDC& dc) {
  CWBriselDoc* doc = GetDocument();
  IViewHost* opts = TheViewHost;
  if (!doc || !doc->IsLoaded() || !opts || !TheMainFrame || opts->GetOnlyLoad()) return;
  m_doc = doc;
  m_minFeature = opts->GetMinFeature();
  m_resolution = std::max(1.0, double(m_minFeature));
  if (m_firstDraw) {
    opts->SetCurrentCanvas(this);
    FitUnlessOnlyLoad();
    m_firstDraw = false;
  }
  wxSize client = GetClientSize();
  if (client.x <= 0 || client.y <= 0) return;

  if (!m_hasKept) {
    m_drawing = true;
    PixelBuffer picture(client.x, client.y, ToPaint(m_bgColour));
    BufferPaintDC pdc(picture);
    pdc.SetTextMeasurer(MeasureTextWx);
    wxStopWatch watch;
    TheMainFrame->SetStatusLine("drawing...", 2);
    PaintLayout(pdc, picture);
    RenderRecordedTexts(picture, pdc.TakeRecordedTexts());
    TheMainFrame->SetStatusLine(RefreshText(watch.Time()).c_str(), 2);
    m_kept = PixelBufferToBitmap(picture);
    m_hasKept = m_kept.IsOk();
    m_drawing = false;
  }
  // A window grown since the picture was drawn shows background outside it.
  ClearBackground(dc);
  if (m_hasKept) dc.DrawBitmap(m_kept, 0, 0, false);
}

void CWBriselScrWindow::PaintLayout(PaintDC& dc, PixelBuffer& picture) {
  CWBriselDoc* doc = m_doc;
  CGDSStructure* top = doc ? doc->GetActiveTopStructure() : nullptr;
  DataRange* r = doc ? doc->GetDataRange() : nullptr;
  if (!top || !r || r->IsEmpty() || !top->layerGroups) return;
  const CGDSLib* lib = top->GetLib();
  double unit = lib ? lib->userUnits : doc->GetUserUnits();
  const double s = m_state.fitScale;
  const double fh = m_state.fitHeight;
  CanvasPaintState canvas;
  canvas.outlineOnly = m_outlineOnly;
  canvas.transformer = &m_state.Current();
  canvas.clientWidth = picture.Width();
  std::vector<PaintPointF> pts;
  dc.SetRop(PaintRop::And);
  dc.SetBackgroundMode(BackgroundMode::Transparent);
  // The top structure's own boundaries and boxes.
  for (LayerGroup* group : *top->layerGroups) {
    if (!group) continue;
    for (CGDSElement* e : group->elems) {
      if (!e || (e->kind != kElemBoundary && e->kind != kElemBox)) continue;
      LayerStatus* style = doc->GetOrCreateLayerStatus(e->layer, e->datatype);
      if (!style || !style->visible) continue;
      unsigned n = e->GetNumPoints();
      const int32_t* xy = e->UnpackXY();
      if (!xy || n == 0) continue;
      pts.resize(n);
      for (unsigned i = 0; i < n; ++i) {
        pts[i].x = (xy[2 * i] * unit - r->x1) * s;
        pts[i].y = fh - (xy[2 * i + 1] * unit - r->y1) * s;
      }
      CPaintPolygon poly(canvas.pointBuffer);
      poly.SetPoints(pts.data(), n);
      poly.Draw(dc, canvas, m_state.Current(), *style, 0);
    }
  }
  dc.SetRop(PaintRop::Copy);
}
