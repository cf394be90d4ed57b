#include "view/BriselScrWindow.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <climits>
#include <new>

#include "app/core/MainFrameServices.h"
#include "document/BriselDoc.h"
#include "app/core/AppUtils.h"
#include "layoutdb/GDSStructure.h"
#include "view/BriselView.h"
#include "view/CanvasCommands.h"
#include "view/PaintImage.h"
#include "view/core/LayoutRenderer.h"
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
  InstallCanvasCommands(this);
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
    wxBusyCursor busy;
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

void CWBriselScrWindow::PaintLayout(PaintDC& dc, PixelBuffer&) {
  CWBriselDoc* doc = m_doc;
  CGDSStructure* top = doc ? doc->GetActiveTopStructure() : nullptr;
  DataRange* r = doc ? doc->GetDataRange() : nullptr;
  if (!top || !r || r->IsEmpty()) return;
  m_range = ViewDataRange{r->x1, r->y1, r->x2, r->y2};
  LayoutRenderSettings settings;
  settings.minFeature = m_minFeature;
  int depth = TheViewHost ? TheViewHost->GetDepth() : 0;
  settings.drawDepth = depth > 0 ? depth : INT32_MAX;
  settings.arrayMode = m_arrayMode;
  settings.outlineOnly = m_outlineOnly;
  settings.drawText = m_text;
  CLayoutRenderer renderer(doc->GetLayerTable(), m_state, m_range, settings);
  try {
    renderer.Paint(dc, top, doc->GetOverlayStructure());
  } catch (const std::bad_alloc&) {
    ExitOutOfMemory();
  }
}
