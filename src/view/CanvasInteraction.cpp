// The canvas's mouse and keyboard handling, its rulers and overlays, the
// mapping between user units and client pixels and the go-to dialog.
//
// Drag feedback (rubber band, pan line, ruler preview) is never drawn on the
// screen directly: a drag only records its end points and asks for a paint,
// and every paint copies the kept picture and draws the finished rulers and
// the feedback over it. So removing the feedback is a paint without it.
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdio>

#include "base/Host.h"
#include "document/BriselDoc.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"
#include "view/CanvasCommands.h"
#include "view/CanvasEdit.h"
#include "view/ExportDialogs.h"
#include "view/ViewDialogs.h"
#include "view/WxPaintDC.h"
#include "view/core/PaintPrimitives.h"

namespace {

// Builds the paint colour from the red, green and blue channels only; any alpha of the wx colour
// is not carried over.
PaintColour ToPaintColour(const wxColour& c) { return PaintRGB(c.Red(), c.Green(), c.Blue()); }

// Without a view host the canvas falls back to the standard arrow cursor.
const wxCursor& ModeCursor() { return ViewHost() ? ViewHost()->GetModeCursor() : *wxSTANDARD_CURSOR; }

// Without a view host every handler sees browse mode, so a left press starts nothing.
InteractionMode Mode() { return ViewHost() ? ViewHost()->GetInteractionMode() : InteractionMode::kModeBrowse; }

}  // namespace

// ------------------------------------------------------------- mapping

ViewDataRange CWBriselScrWindow::DocRange() const {
  // Gives all zeros when there is no document, no data range or an empty one, so the mapping
  // functions below test the range themselves instead of relying on this value.
  CWBriselDoc* doc = GetDocument();
  DataRange* r = doc ? doc->GetDataRange() : nullptr;
  if (!r || r->IsEmpty()) return ViewDataRange{0, 0, 0, 0};
  return ViewDataRange{r->x1, r->y1, r->x2, r->y2};
}

// False when the document has no non-empty data range; otherwise the view state maps through that
// range. The ScreenToWorld and GetVisibleWorldRect functions below test the range the same way.
bool CWBriselScrWindow::WorldToScreen(double x, double y, PaintPoint* out) const {
  CWBriselDoc* doc = GetDocument();
  DataRange* r = doc ? doc->GetDataRange() : nullptr;
  if (!r || r->IsEmpty()) return false;
  const ViewDataRange range = DocRange();
  return m_state.WorldToScreen(&range, x, y, out);
}

bool CWBriselScrWindow::ScreenToWorld(PaintPoint p, PaintPointF* out) const {
  CWBriselDoc* doc = GetDocument();
  DataRange* r = doc ? doc->GetDataRange() : nullptr;
  if (!r || r->IsEmpty()) return false;
  const ViewDataRange range = DocRange();
  return m_state.ScreenToWorld(&range, p, out);
}

bool CWBriselScrWindow::GetVisibleWorldRect(WorldRect* out) const {
  CWBriselDoc* doc = GetDocument();
  DataRange* r = doc ? doc->GetDataRange() : nullptr;
  if (!r || r->IsEmpty()) return false;
  const wxSize s = GetClientSize();
  // The user-unit rectangle covered by the whole client area at the current zoom.
  return VisibleWorldRect(m_state, DocRange(), s.x, s.y, out);
}

// The relative transform is tested on top of the current one and refused outside the view bounds.
// The drawing stops before the history changes, and then a new drawing starts.
bool CWBriselScrWindow::PushTransformer(const CViewTransformer& relative) {
  if (!GetDocument() || !WithinViewBounds(m_state.Current(), relative)) return false;
  StopDrawing();
  m_state.history.Push(relative);
  Redraw();
  UpdateZoomHistoryTools();
  return true;
}

bool CWBriselScrWindow::ZoomToArea(double centreX, double centreY, double width, double height) {
  CWBriselDoc* doc = GetDocument();
  if (!doc) return false;
  StopDrawing();
  const ViewDataRange range = DocRange();
  const wxSize s = GetClientSize();
  bool pushed = false;
  // A non-finite centre or a size that is not positive and finite leaves the state unchanged. For
  // example, a width of 0 still redraws and updates the tools but returns false.
  if (std::isfinite(centreX) && std::isfinite(centreY) && width > 0 && height > 0 && std::isfinite(width) &&
      std::isfinite(height)) {
    // Works on a copy of the view state, which replaces the real one only when the zoom succeeded
    // and stays inside the view bounds.
    ViewState next = m_state;
    if (next.ZoomToArea(&range, centreX, centreY, width, height, s.x, s.y, doc->GetMinZoom(), doc->GetMaxZoom()) &&
        WithinViewBounds(next.Current(), CViewTransformer())) {
      m_state = next;
      pushed = true;
    }
  }
  m_doc = doc;
  Redraw();
  UpdateZoomHistoryTools();
  return pushed;
}

// ------------------------------------------------------- mouse and keys

namespace {

// Modes whose left drag draws a rectangle: zoom in, zoom out, box, region.
bool IsBandMode(InteractionMode mode) {
  return mode == InteractionMode::kModeZoomIn || mode == InteractionMode::kModeZoomOut ||
         mode == InteractionMode::kModeDrawBox || mode == InteractionMode::kModeRegion;
}
// The modes of point chains: polygon, path, text.
bool IsChainMode(InteractionMode mode) {
  return mode == InteractionMode::kModeDrawPolygon || mode == InteractionMode::kModeDrawPath ||
         mode == InteractionMode::kModeDrawText;
}
// Modes a left press starts a drag in: zoom, pan, ruler, box, the point
// chains and the region.
bool IsDragMode(InteractionMode mode) {
  return IsBandMode(mode) || IsChainMode(mode) || mode == InteractionMode::kModePan || mode == InteractionMode::kModeRuler;
}

}  // namespace

void CWBriselScrWindow::SetRefreshCursor(const wxMouseEvent& event) {
  // Cursor priority: the hourglass while a drawing thread exists, then host cursor entry 10 with
  // Shift, entry 11 with Ctrl, entry 4 over the selection's box in select-box mode, else the
  // mode's cursor.
  if (m_thread) {
    SetCursor(*wxHOURGLASS_CURSOR);
  } else if (event.ShiftDown() && ViewHost()) {
    SetCursor(ViewHost()->GetCursorEntry(10));
  } else if (event.ControlDown() && ViewHost()) {
    SetCursor(ViewHost()->GetCursorEntry(11));
  } else {
    // In the select mode, over the selection's box.
    CSelectCond* sel = Mode() == InteractionMode::kModeSelectBox ? m_edit->GetSelection() : nullptr;
    PaintPointF w;
    // A box stored with x1 greater than x2 counts as no box, so the pointer is never inside it.
    const bool inside = sel && sel->selBox.x1 <= sel->selBox.x2 && ScreenToWorld({event.GetX(), event.GetY()}, &w) &&
                        w.x >= sel->selBox.x1 && w.x <= sel->selBox.x2 && w.y >= sel->selBox.y1 &&
                        w.y <= sel->selBox.y2;
    SetCursor(inside && ViewHost() ? ViewHost()->GetCursorEntry(4) : ModeCursor());
  }
}

void CWBriselScrWindow::OnMouse(wxMouseEvent& event) {
  // Other handlers (the context menu, focus) see every event too.
  event.Skip();
  CWBriselDoc* doc = GetDocument();
  if (!m_view || !ViewHost() || !doc || !doc->IsLoaded()) return;
  // Reset on every event; the SetRefreshCursor call at the end may refine it.
  SetCursor(m_thread ? *wxHOURGLASS_CURSOR : ModeCursor());
  PaintPoint p{event.GetX(), event.GetY()};
  PaintPointF world;
  if (ScreenToWorld(p, &world)) {
    char text[96];
    // Shows the pointer's user units in field 0, e.g. "(12.5, -3)".
    std::snprintf(text, sizeof text, "(%g, %g)", world.x, world.y);
    Host().SetStatusLine(text, 0);
  }
  doc->ShowUnitsInStatus();
  const InteractionMode mode = Mode();
  const wxSize client = GetClientSize();
  // A point chain left open when the mode changed ends with it.
  if (m_dragActive && mode != m_dragMode) CancelDrag();

  if (event.LeftDown()) {
    // Nothing starts in browse mode or while a picture is being drawn.
    if (mode == InteractionMode::kModeBrowse || m_thread) return;
    // In a chain mode the drag stays active between clicks, so a second press only updates the
    // cursor. The point is added by the release that follows.
    if (m_dragActive || !IsDragMode(mode)) {
      SetRefreshCursor(event);
      return;
    }
    if (mode == InteractionMode::kModeRuler) {
      // Old snap points are cleared so the new ruler's start snaps afresh; p may move onto a
      // layout corner or a grid point.
      ClearRulerSnapPoints();
      SnapRulerPoint(p, &p);
    }
    m_dragStart = m_dragLast = p;
    m_dragActive = true;
    m_dragMode = mode;
    m_dragMoved = false;
    m_pendingRuler.reset();
    // A polygon or path starts at the press, a text at the release.
    m_pointChain.clear();
    if (mode == InteractionMode::kModeDrawPolygon || mode == InteractionMode::kModeDrawPath) m_pointChain.push_back(p);
    // With the capture, a release outside the window still reaches the canvas.
    if (!HasCapture()) CaptureMouse();
    SetFocus();  // Escape reaches the canvas (the polygon mode)
    SetCursor(*wxHOURGLASS_CURSOR);
    // Chain modes repaint at once; the other modes show nothing until the pointer moves.
    if (IsChainMode(mode)) Refresh(false);
    return;
  }
  if (event.Dragging() && m_dragActive) {
    // A repeated position is ignored. Otherwise the point is clamped so the band stays inside the
    // client area, and m_dragMoved lets DrawDragFeedback show the feedback.
    if (p == m_dragLast) return;
    p = ClampToClient(p, client.x, client.y);
    if (mode == InteractionMode::kModeRuler) SnapRulerPoint(p, &p);
    m_dragLast = p;
    m_dragMoved = true;
    if (mode == InteractionMode::kModeRuler) UpdatePendingRuler();
    Refresh(false);
    return;
  }
  if (event.LeftUp() && m_dragActive) {
    if (IsChainMode(mode)) {
      // The chain goes on: the drag stays active between the clicks.
      if (HasCapture()) ReleaseMouse();
      SetCursor(ModeCursor());
      OnChainRelease(ClampToClient(p, client.x, client.y), mode);
      return;
    }
    // The flag is cleared before OnDragEnd and the ruler reset after it. OnDragEnd moves the
    // pending ruler into the list, so resetting first would lose it.
    m_dragActive = false;
    if (HasCapture()) ReleaseMouse();
    SetCursor(ModeCursor());
    m_dragLast = ClampToClient(p, client.x, client.y);
    m_dragMoved = false;
    OnDragEnd();
    m_pendingRuler.reset();
    Refresh(false);
    return;
  }
  if (event.LeftDClick() && m_dragActive) {
    // A double click finishes a polygon or path at the clicked point; in text mode it only
    // cancels.
    if (mode == InteractionMode::kModeDrawPolygon || mode == InteractionMode::kModeDrawPath) OnChainFinish(ClampToClient(p, client.x, client.y), mode);
    CancelDrag();
    return;
  }
  // Moves without a drag, right clicks and the like only refresh the cursor.
  SetRefreshCursor(event);
}

void CWBriselScrWindow::OnDragEnd() {
  const wxSize s = GetClientSize();
  // A zero-sized client area ends the drag without any effect.
  if (s.x <= 0 || s.y <= 0) return;
  // Mode() equals m_dragMode here, because OnMouse cancels a drag whose mode differs from the
  // current one. Zoom out uses only the press point.
  switch (Mode()) {
    case InteractionMode::kModeZoomIn: PushTransformer(ZoomInDrag(&m_dragStart, &m_dragLast, s.x, s.y)); break;
    case InteractionMode::kModeZoomOut: PushTransformer(ZoomOutAt(m_dragStart, s.x, s.y)); break;
    case InteractionMode::kModePan: PushTransformer(PanDrag(m_dragStart, m_dragLast)); break;
    case InteractionMode::kModeRuler:
      if (m_pendingRuler) {
        AppendRuler(std::move(m_pendingRuler));
        Refresh(true);
      }
      break;
    case InteractionMode::kModeDrawBox:
    case InteractionMode::kModeRegion: OnBandEnd(Mode()); break;
    default: break;
  }
}

void CWBriselScrWindow::OnBandEnd(InteractionMode mode) {
  CWBriselDoc* doc = GetDocument();
  PaintPointF a, b;
  if (!doc || !ScreenToWorld(m_dragStart, &a) || !ScreenToWorld(m_dragLast, &b)) return;
  if (mode == InteractionMode::kModeDrawBox) {
    // A click draws no box.
    if (m_dragStart.x != m_dragLast.x && m_dragStart.y != m_dragLast.y && doc->AddBox({a.x, a.y}, {b.x, b.y}))
      Redraw();
    return;
  }
  // Corners are ordered per axis. For example, a drag from (5, 8) to (2, 3) gives the region (2,
  // 3)-(5, 8).
  auto region = std::make_unique<CBBox>();
  region->x1 = std::min(a.x, b.x);
  region->y1 = std::min(a.y, b.y);
  region->x2 = std::max(a.x, b.x);
  region->y2 = std::max(a.y, b.y);
  // A copy is taken before ownership passes to the document, so the extraction still has the
  // bounds.
  const DBox r = *region;
  doc->SetMarkedRegion(std::move(region));
  Redraw();
  m_commands->ExtractLayout(r.x1, r.y1, r.x2, r.y2);
  if (ViewHost()) ViewHost()->EndRegionMode();
}

void CWBriselScrWindow::OnChainRelease(PaintPoint p, InteractionMode mode) {
  m_dragLast = p;
  m_dragMoved = false;
  if (mode == InteractionMode::kModeDrawText) {
    // Every click places one text.
    m_pointChain.assign(1, p);
    CWBriselDoc* doc = GetDocument();
    PaintPointF w;
    if (doc && ScreenToWorld(p, &w) && doc->AddText({{w.x, w.y}})) Redraw();
    return;
  }
  // Consecutive clicks on the same pixel add one point.
  if (m_pointChain.empty() || m_pointChain.back() != p) m_pointChain.push_back(p);
  Refresh(false);
}

void CWBriselScrWindow::OnChainFinish(PaintPoint p, InteractionMode mode) {
  if (m_pointChain.empty() || m_pointChain.back() != p) m_pointChain.push_back(p);
  // A polygon closes by repeating its first point, e.g. A, B, C becomes A, B, C, A.
  if (mode == InteractionMode::kModeDrawPolygon) m_pointChain.push_back(m_pointChain.front());
  std::vector<DPoint> points;
  for (const PaintPoint& c : m_pointChain) {
    PaintPointF w;
    if (!ScreenToWorld(c, &w)) return;
    points.push_back({w.x, w.y});
  }
  m_pointChain.clear();
  CWBriselDoc* doc = GetDocument();
  if (doc && (mode == InteractionMode::kModeDrawPolygon ? doc->AddPolygon(points) : doc->AddPath(points))) Redraw();
}

void CWBriselScrWindow::CancelDrag() {
  // The chain is cleared even when no drag is active.
  m_pointChain.clear();
  if (!m_dragActive) return;
  m_dragActive = false;
  m_dragMoved = false;
  m_pendingRuler.reset();
  ClearRulerSnapPoints();
  if (HasCapture()) ReleaseMouse();
  SetCursor(ModeCursor());
  Refresh(false);
}

void CWBriselScrWindow::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // The capture is gone already: only the drag and its feedback end.
  m_dragActive = false;
  m_dragMoved = false;
  m_pendingRuler.reset();
  // An open polygon or path ends here too.
  m_pointChain.clear();
  ClearRulerSnapPoints();
  Refresh(false);
}

void CWBriselScrWindow::OnKeyUp(wxKeyEvent& event) {
  // Escape drops an open polygon (the placement's Escape is the edit
  // feature's); in the navigation modes a key does nothing, and a zoom, pan
  // or ruler drag goes on to its release.
  if (event.GetKeyCode() == WXK_ESCAPE && Mode() == InteractionMode::kModeDrawPolygon) {
    CancelDrag();
    return;
  }
  // Other keys go on to the remaining handlers, such as the edit feature's Escape for a placement.
  event.Skip();
}

void CWBriselScrWindow::DrawPointChain(PaintDC& dc) {
  // A single point has no segment to draw.
  if (m_pointChain.size() < 2) return;
  PaintPen pen;
  // Red with width 2 without a host; with a host, the outline pen of the selected grid layer. A
  // host without a selected layer draws no chain.
  if (!ViewHost()) {
    pen.colour = PaintRGB(255, 0, 0);
    pen.width = 2;
  } else if (const LayerStatus* layer = ViewHost()->GetSelectedGridLayer()) {
    pen = LayerOutlinePen(*layer);
  } else {
    return;
  }
  dc.SetPen(pen);
  for (size_t i = 1; i < m_pointChain.size(); ++i)
    dc.DrawLine(m_pointChain[i - 1].x, m_pointChain[i - 1].y, m_pointChain[i].x, m_pointChain[i].y);
}

// -------------------------------------------------------------- rulers

void CWBriselScrWindow::UpdatePendingRuler() {
  // Called on each ruler drag move, after the snap.
  if (m_dragLast == m_dragStart) {
    // Back on the press point: no ruler to show, none to keep.
    m_pendingRuler.reset();
    return;
  }
  PaintPointF a, b;
  if (!ScreenToWorld(m_dragStart, &a) || !ScreenToWorld(m_dragLast, &b)) return;
  const RulerSnapPoints& snapped = RulerSnapStore();
  // The stored snap points replace the converted pixels, so the ruler ends exactly on the corner
  // or grid point rather than on its rounded pixel.
  if (snapped.hasStart) a = snapped.start;
  if (snapped.hasEnd) b = snapped.end;
  // Created lazily on the first move off the press point and styled from the host, or in red with
  // the normal font without one.
  if (!m_pendingRuler) {
    m_pendingRuler = std::make_unique<CRulerAxis>();
    const wxColour colour = ViewHost() ? ViewHost()->GetRulerColour() : wxColour(255, 0, 0);
    m_pendingRuler->tickColour = m_pendingRuler->labelColour = ToPaintColour(colour);
    m_pendingRuler->labelFont = ToPaintFont(ViewHost() ? ViewHost()->GetRulerFont() : *wxNORMAL_FONT);
    m_pendingRuler->minorDivisions = 5;
  }
  m_pendingRuler->SetPoints(a, b);
  // The ruler's length goes to status field 0 while dragging.
  Host().SetStatusLine(m_pendingRuler->LengthText().c_str(), 0);
}

void CWBriselScrWindow::AppendRuler(std::unique_ptr<CRulerAxis> ruler) {
  // A null ruler is ignored.
  if (ruler) m_rulers.push_back(std::move(ruler));
}

void CWBriselScrWindow::RemoveLastRuler() {
  if (m_rulers.empty()) return;
  m_rulers.pop_back();
  // Refresh(true) erases the old picture, so the removed ruler disappears.
  Refresh(true);
}

void CWBriselScrWindow::DeleteAllRulers() {
  m_rulers.clear();
  Refresh(true);
}

// Restyles only the finished rulers; a ruler still being dragged keeps its style.
void CWBriselScrWindow::ApplyRulerStyle() {
  if (!ViewHost()) return;
  const PaintColour colour = ToPaintColour(ViewHost()->GetRulerColour());
  const PaintFont font = ToPaintFont(ViewHost()->GetRulerFont());
  for (auto& ruler : m_rulers) {
    ruler->tickColour = ruler->labelColour = colour;
    ruler->labelFont = font;
  }
}

bool CWBriselScrWindow::SnapRulerPoint(PaintPoint in, PaintPoint* out) {
  *out = in;
  CWBriselDoc* doc = GetDocument();
  PaintPointF q;
  if (!doc || !ScreenToWorld(in, &q)) return false;
  bool haveCorner = false;
  PaintPointF corner;
  double cornerDistance = 0;
  if (RulerSnap().toCorner) {
    // The user-unit rectangle of the last paint is used when one was recorded; otherwise the
    // currently visible one is used.
    WorldRect visible = m_paintedWorld;
    if (m_havePaintedWorld || GetVisibleWorldRect(&visible)) {
      // User units per pixel. For example, a fitScale of 0.5 and a scaleX of 4 give 0.5 units per
      // pixel.
      const double pixel = 1 / (m_state.fitScale * std::fabs(m_state.Current().scaleX));
      haveCorner = NearestLayoutPoint(doc, q, visible, pixel, &corner, &cornerDistance);
    }
  }
  bool haveGrid = false;
  PaintPointF grid;
  double gridDistance = 0;
  // Grid snapping applies only while the grid is drawn and grid snapping is enabled.
  if (ViewHost() && ViewHost()->GetDrawGrid() && RulerSnap().toGrid)
    haveGrid = SnapToGrid(q, ViewHost()->GetGridSpacing(), &grid, &gridDistance);
  PaintPointF chosen;
  if (!ChooseSnapPoint(haveCorner, corner, cornerDistance, haveGrid, grid, gridDistance, &chosen)) return false;
  // The chosen point is stored in user units and then mapped back to a pixel for the caller.
  RulerSnapStore().Store(chosen);
  WorldToScreen(chosen.x, chosen.y, out);
  return true;
}

// ------------------------------------------------------------ overlays

void CWBriselScrWindow::DrawOverlays(PaintDC& dc) {
  CWBriselDoc* doc = GetDocument();
  DataRange* r = doc ? doc->GetDataRange() : nullptr;
  // Without a non-empty data range no overlay is drawn, not even the edit modes'.
  if (!r || r->IsEmpty()) return;
  const ViewDataRange range = DocRange();
  // Captures dc by reference, so it is valid only during this call.
  const AxisTextMeasure measure = [&dc](const std::string& text, const PaintFont& font, int* w, int* h) {
    return dc.GetTextExtent(text, font, w, h);
  };
  // Drawn in order: finished rulers, the point chain, drag feedback, then the edit overlays on
  // top.
  for (auto& ruler : m_rulers) ruler->Draw(dc, m_state, range, m_state.axisBandHeight, false, measure);
  DrawPointChain(dc);
  DrawDragFeedback(dc);
  // The edit modes' feedback: selection band and box, edges at a held
  // vertex, the outline of a pending placement.
  m_edit->DrawOverlays(dc);
}

void CWBriselScrWindow::DrawDragFeedback(PaintDC& dc) {
  // Nothing shows before the pointer has moved since the press.
  if (!m_dragActive || !m_dragMoved) return;
  const InteractionMode mode = Mode();
  const PaintPoint s = m_dragStart, p = m_dragLast;
  PaintPen pen;
  // The window's foreground colour, or black if it is not set, at width 2 with the default brush.
  pen.colour = ToPaintColour(GetForegroundColour().IsOk() ? GetForegroundColour() : *wxBLACK);
  pen.width = 2;
  dc.SetPen(pen);
  dc.SetBrush(PaintBrush());
  if (IsBandMode(mode)) {
    // The band's four sides, from the press point to the pointer.
    dc.DrawLine(s.x, s.y, p.x, s.y);
    dc.DrawLine(p.x, s.y, p.x, p.y);
    dc.DrawLine(p.x, p.y, s.x, p.y);
    dc.DrawLine(s.x, p.y, s.x, s.y);
  } else if (mode == InteractionMode::kModePan) {
    dc.DrawLine(s.x, s.y, p.x, p.y);
  } else if ((mode == InteractionMode::kModeDrawPolygon || mode == InteractionMode::kModeDrawPath) && !m_pointChain.empty()) {
    // From the chain's last point (and, closing a polygon, its first) to
    // the pointer, in the chain's pen.
    if (ViewHost()) {
      const LayerStatus* layer = ViewHost()->GetSelectedGridLayer();
      // Like DrawPointChain, a host without a selected layer draws no chain feedback.
      if (!layer) return;
      dc.SetPen(LayerOutlinePen(*layer));
    }
    dc.DrawLine(m_pointChain.back().x, m_pointChain.back().y, p.x, p.y);
    if (mode == InteractionMode::kModeDrawPolygon) dc.DrawLine(m_pointChain.front().x, m_pointChain.front().y, p.x, p.y);
  } else if (mode == InteractionMode::kModeRuler && m_pendingRuler && p != s) {
    const ViewDataRange range = DocRange();
    const AxisTextMeasure measure = [&dc](const std::string& text, const PaintFont& font, int* w, int* h) {
      return dc.GetTextExtent(text, font, w, h);
    };
    // The preview is drawn with the last argument true, unlike the finished rulers in
    // DrawOverlays.
    m_pendingRuler->Draw(dc, m_state, range, m_state.axisBandHeight, true, measure);
  }
}

// -------------------------------------------------------- go-to dialog

void CWBriselScrWindow::ShowGoToDialog() {
  CWBriselDoc* doc = GetDocument();
  if (!doc) return;
  // The dialog is created once, parented to the application's top window, and then reused.
  if (!m_goTo) {
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    m_goTo = new CWDlgGoToLocation(top);
  }
  // Each showing rebinds the dialog to the current document and canvas and resets its structure
  // name, title and size.
  m_goTo->SetDocument(doc);
  m_goTo->SetCanvas(this);
  m_goTo->SetStructureName(doc->GetActiveTopStructureName());
  const char* path = doc->GetFilePath();
  // For example, a path ending in chip.gds gives "Go to Location in:chip.gds".
  m_goTo->SetTitle(
      wxString::Format("Go to Location in:%s", wxFileName(wxString::FromUTF8(path ? path : "")).GetFullName()));
  m_goTo->SetSize(300, 300);
  m_goTo->Raise();
  m_goTo->Show();
}
