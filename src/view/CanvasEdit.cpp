/*
 * Implements a canvas's selection and editing feature, driven by the mouse in modes 5 (box select
 * and move), 6 (vertex edit) and 11 (placement). The document holds one selection record tagged
 * with an owner. This feature acts only on the record its own owner object made, so another
 * canvas's selection reads as none here. Pixels map to world coordinates through the document's
 * data range and the canvas's view state, and every mapping fails on an empty range. HandleMouse
 * keeps a press–drag–release state in m_drag. DrawOverlays reads that state for feedback, and the
 * release commits the change through EditLayout, which stops drawing before the edit and redraws
 * after.
 */
#include "view/CanvasEdit.h"

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "base/LayoutError.h"
#include "document/BriselDoc.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "view/BriselView.h"
#include "view/CanvasFeatureHost.h"
#include "view/EditDialogs.h"
#include "view/ExportDialogs.h"
#include "view/InsertDialogs.h"
#include "view/core/ViewTransformer.h"
#include "view/paint/PaintDC.h"

namespace {

// Half-width, in pixels, of the square around a vertex that picks it on both axes.
constexpr int kVertexPickPixels = 4;

bool InsideSelectionBox(const CSelectCond* sel, const PaintPointF& w) {
  const DBox& b = sel->selBox;
  // A box with x1 greater than x2 counts as no box at all, so nothing is inside it.
  return b.x1 <= b.x2 && w.x >= b.x1 && w.x <= b.x2 && w.y >= b.y1 && w.y <= b.y2;
}

// Reads as 0 (browse) without a host.
int InteractionMode() { return ViewHost() ? ViewHost()->GetInteractionMode() : 0; }

}  // namespace

wxBEGIN_EVENT_TABLE(CWCanvasEdit, wxEvtHandler)
  EVT_LEFT_DOWN(CWCanvasEdit::OnMouse)
  EVT_LEFT_UP(CWCanvasEdit::OnMouse)
  EVT_MOTION(CWCanvasEdit::OnMouse)
  EVT_KEY_UP(CWCanvasEdit::OnKeyUp)
wxEND_EVENT_TABLE()

bool CCanvasSelectionOwner::WorldToPixel(double x, double y, int32_t* px, int32_t* py) const {
  // Fails without a document, a data range or with an empty range. Otherwise the canvas's view
  // state maps the world point to a pixel.
  CWBriselDoc* doc = m_canvas->GetDocument();
  DataRange* r = doc ? doc->GetDataRange() : nullptr;
  if (!r || r->IsEmpty()) return false;
  ViewDataRange range{r->x1, r->y1, r->x2, r->y2};
  PaintPoint p;
  if (!m_canvas->GetViewState().WorldToScreen(&range, x, y, &p)) return false;
  *px = p.x;
  *py = p.y;
  return true;
}

// Returns the document's selection only when a canvas owner made it and that canvas's view state
// is the given one, compared by address. The record's pixel map is emptied before it is returned.
CSelectCond* SelectionDrawnBy(CWBriselDoc* doc, const ViewState& view) {
  CSelectCond* sel = doc ? doc->GetSelectCond() : nullptr;
  auto* owner = sel ? dynamic_cast<CCanvasSelectionOwner*>(sel->GetOwner()) : nullptr;
  if (!owner || &owner->GetCanvas()->GetViewState() != &view) return nullptr;
  sel->ClearPixelMap();
  return sel;
}

CWCanvasEdit::CWCanvasEdit(ICanvasFeatureHost* canvas) : m_canvas(canvas), m_owner(canvas) {}

CWCanvasEdit::~CWCanvasEdit() {
  // The document forgets a selection the canvas owned.
  CWBriselDoc* doc = m_canvas->GetDocument();
  // Only a record this canvas owns is deleted; another canvas's selection survives this feature
  // going away.
  if (doc && doc->GetSelectCond() && doc->GetSelectCond()->GetOwner() == &m_owner) doc->DeleteSelectCond();
}

bool CWCanvasEdit::ToWorld(PaintPoint p, PaintPointF* world) const {
  CWBriselDoc* doc = m_canvas->GetDocument();
  DataRange* r = doc ? doc->GetDataRange() : nullptr;
  if (!r || r->IsEmpty()) return false;
  ViewDataRange range{r->x1, r->y1, r->x2, r->y2};
  return m_canvas->GetViewState().ScreenToWorld(&range, p, world);
}

CSelectCond* CWCanvasEdit::GetSelection() const {
  CWBriselDoc* doc = m_canvas->GetDocument();
  CSelectCond* sel = doc ? doc->GetSelectCond() : nullptr;
  if (!sel) return nullptr;
  // A record made by another owner is treated as no selection here.
  return sel->GetOwner() == &m_owner ? sel : nullptr;
}

CSelectCond* CWCanvasEdit::Select(int mode, PaintPoint a, PaintPoint b) {
  CWBriselDoc* doc = m_canvas->GetDocument();
  PaintPointF wa, wb;
  // Fails when there is no document or when either corner pixel cannot be mapped to world
  // coordinates.
  if (!doc || !ToWorld(a, &wa) || !ToWorld(b, &wb)) return nullptr;
  // Drawing stops before the document's record is replaced, and the canvas redraws to show the new
  // one.
  m_canvas->StopDrawing();
  CSelectCond* sel = doc->NewSelectCond(&m_owner, mode, wa.x, wa.y, wb.x, wb.y, a.x, a.y, b.x, b.y);
  m_canvas->Redraw();
  return sel;
}

void CWCanvasEdit::ClearSelection() {
  CWBriselDoc* doc = m_canvas->GetDocument();
  // With no record there is nothing to stop or redraw.
  if (!doc || !doc->GetSelectCond()) return;
  m_canvas->StopDrawing();
  doc->DeleteSelectCond();
  m_canvas->Redraw();
}

bool CWCanvasEdit::HasSelectedElements() const {
  // Registration runs while drawing: read the count only between drawings.
  if (m_canvas->IsDrawing()) return false;
  CSelectCond* sel = GetSelection();
  return sel && sel->GetCount() > 0;
}

double CWCanvasEdit::GetUnitSize() const {
  CWBriselDoc* doc = m_canvas->GetDocument();
  CGDSStructure* s = doc ? doc->GetActiveTopStructure() : nullptr;
  CGDSLib* lib = s ? s->GetLib() : nullptr;
  // Gives 0 when there is no active top structure or library. Callers that divide by it check for
  // a positive value first.
  return lib ? lib->userUnits : 0.0;
}

void CWCanvasEdit::EditLayout(const std::function<void()>& edit) {
  // Every edit runs between a stopped drawing and a redraw. A CGDSError becomes a message box, and
  // the redraw still follows.
  m_canvas->StopDrawing();
  try {
    edit();
  } catch (const CGDSError& e) {
    ShowExportMessage(wxString::Format("Error:%s\n", wxString::FromUTF8(e.GetMessage())));
  }
  m_canvas->Redraw();
}

void CWCanvasEdit::DeleteSelected() {
  CWBriselDoc* doc = m_canvas->GetDocument();
  if (!doc) return;
  m_canvas->StopDrawing();
  CSelectCond* sel = GetSelection();
  // Drawing is stopped before the count is read, because the count is filled in while drawing.
  if (!sel || sel->GetCount() <= 0) return;
  // The record (and with it the removed elements) goes at once: nothing
  // keeps it.
  EditLayout([&] { sel->DeleteElements(doc); });
}

void CWCanvasEdit::ShowSelectionProperties(wxPoint pixel) {
  CWBriselDoc* doc = m_canvas->GetDocument();
  // The properties dialog also needs the canvas to have a view.
  if (!doc || !m_canvas->HasView()) return;
  m_canvas->StopDrawing();
  CWDlgSelObjProps dlg(pixel, doc, m_canvas, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  dlg.ShowModal();
}

template <class Dialog>
bool CWCanvasEdit::RunTransform() {
  CWBriselDoc* doc = m_canvas->GetDocument();
  if (!doc) return false;
  m_canvas->StopDrawing();
  Dialog dlg(nullptr, doc, m_canvas);
  // A cancelled dialog returns false without a redraw.
  if (dlg.ShowModal() != wxID_OK) return false;
  m_canvas->Redraw();
  return true;
}

bool CWCanvasEdit::RunMoveByDialog() { return RunTransform<CWDlgMoveBy>(); }
bool CWCanvasEdit::RunScaleDialog() { return RunTransform<CWDlgScaling>(); }
bool CWCanvasEdit::RunRotateDialog() { return RunTransform<CWDlgRotating>(); }

// ------------------------------------------------------------ placement

void CWCanvasEdit::BeginInsert(CGDSStructure* structure, std::unique_ptr<InsertRequest> request) {
  if (!structure || !request) return;
  m_insert = std::move(request);
  InsertRequest& q = *m_insert;
  q.structure = structure;
  // Any kind other than kInsertSRef builds an array outline.
  bool built = q.kind == kInsertSRef ? BuildSRefOutline(q) : BuildARefOutline(q);
  // An empty outline is reported, but the request still becomes pending and the mode still
  // switches.
  if (!built) ShowExportMessage("Could not insert empty structure!");
  // Saved so Escape can bring back the mode that was active before placement.
  q.savedMode = InteractionMode();
  // -1 marks "pointer not seen yet", and DrawOverlays draws no outline until a motion sets these.
  q.lastX = q.lastY = -1;
  if (ViewHost()) ViewHost()->SetInsertMode();
  // Focus goes to the canvas so the Escape key reaches OnKeyUp.
  m_canvas->GetCanvasWindow()->SetFocus();
}

bool CWCanvasEdit::PlacePendingInsert(PaintPoint pixel) {
  InsertRequest* q = m_insert.get();
  CWBriselDoc* doc = m_canvas->GetDocument();
  CGDSStructure* into = doc ? doc->GetActiveTopStructure() : nullptr;
  PaintPointF world;
  if (!q || !into || !ToWorld(pixel, &world)) return false;
  // Refuses a reference that InsertWouldCloseCycle rejects, before anything is changed.
  if (InsertWouldCloseCycle(into->GetLib(), into, q->structure)) {
    ShowExportMessage("Could not insert into structure with the same name!\nPlease select another name!");
    return false;
  }
  bool placed = false;
  EditLayout([&] {
    // placed stays false when the insert returns null or throws a CGDSError. The request remains
    // pending, so each later click places another copy until Escape.
    placed = InsertReference(into->GetLib(), into, *q, world.x, world.y, GetUnitSize()) != nullptr;
  });
  return placed;
}

void CWCanvasEdit::CancelPendingInsert() {
  if (!m_insert) return;
  // The saved mode is copied out before reset frees the request.
  int mode = m_insert->savedMode;
  m_insert.reset();
  if (ViewHost()) ViewHost()->SetInteractionMode(mode);
  // The repaint removes the placement outline.
  m_canvas->GetCanvasWindow()->Refresh(false);
}

void CWCanvasEdit::RunInsertCell(wxWindow* parent) {
  CWBriselDoc* doc = m_canvas->GetDocument();
  if (!doc) return;
  std::vector<CGDSStructure*> tops;
  doc->GetTopStructures(tops);
  CWDlgInsertCell dlg(parent);
  dlg.SetData(&tops, doc, m_canvas);
  dlg.ShowModal();
}

// ------------------------------------------------------------ mouse modes

PaintPoint CWCanvasEdit::Clamped(PaintPoint p) const {
  const wxSize s = m_canvas->GetCanvasWindow()->GetClientSize();
  // Clamps to the client area, e.g. with an 800x600 client the pixel (-5, 700) becomes (0, 600).
  return PaintPoint{std::min(std::max(p.x, 0), std::max(s.x, 0)), std::min(std::max(p.y, 0), std::max(s.y, 0))};
}

int CWCanvasEdit::VertexNear(CGDSElement* e, PaintPoint p) const {
  if (!e) return -1;
  const unsigned n = e->GetNumPoints();
  // Coordinates are stored flat as x,y pairs in database units and are scaled by the user unit
  // into world coordinates.
  const int32_t* xy = e->UnpackXY();
  const double u = e->GetUserUnits();
  for (unsigned i = 0; xy && i < n; ++i) {
    int32_t px, py;
    // The first vertex in order that lies within 4 pixels on both axes wins. Vertices that cannot
    // be mapped are skipped.
    if (m_owner.WorldToPixel(xy[2 * i] * u, xy[2 * i + 1] * u, &px, &py) &&
        std::llabs(int64_t(px) - p.x) <= kVertexPickPixels && std::llabs(int64_t(py) - p.y) <= kVertexPickPixels)
      return static_cast<int>(i);
  }
  return -1;
}

void CWCanvasEdit::OnMouse(wxMouseEvent& event) {
  // Skipped first so the event still reaches other handlers of the canvas whatever happens here.
  event.Skip();
  if (ViewHost()) HandleMouse(event, ViewHost()->GetInteractionMode());
}

void CWCanvasEdit::OnKeyUp(wxKeyEvent& event) {
  // Escape cancels only a pending placement; other keys are passed on.
  if (event.GetKeyCode() == WXK_ESCAPE && m_insert) CancelPendingInsert();
  else event.Skip();
}

bool CWCanvasEdit::HandleMouse(wxMouseEvent& event, int mode) {
  // Only the selection modes (5, 6) and placement (11) are handled; other modes leave the event
  // alone.
  if (mode != 5 && mode != 6 && mode != 11) return false;
  CWBriselDoc* doc = m_canvas->GetDocument();
  wxWindow* window = m_canvas->GetCanvasWindow();
  if (!doc) return false;
  Drag& drag = m_drag;
  PaintPoint p{event.GetX(), event.GetY()};
  PaintPointF world;
  // haveWorld is false while the document's data range is empty.
  const bool haveWorld = ToWorld(p, &world);
  if (mode == 11) {
    InsertRequest* q = m_insert.get();
    if (!q) return false;
    // A click during a background drawing places nothing.
    if (event.LeftDown() && !m_canvas->HasDrawingThread()) {
      PlacePendingInsert(p);
      return true;
    }
    if (event.Moving() || event.Dragging()) {
      q->lastX = p.x;
      q->lastY = p.y;
      window->Refresh(false);
      return true;
    }
    return false;
  }
  if (event.LeftDown()) {
    // The press is consumed but starts no drag while a drawing thread runs or the pixel cannot be
    // mapped.
    if (m_canvas->HasDrawingThread() || !haveWorld) return true;
    CSelectCond* sel = GetSelection();
    drag = Drag();
    drag.start = drag.last = p;
    // In mode 5, a press inside the existing selection box grabs the selection for moving and
    // shows cursor entry 4.
    if (mode == 5 && sel && InsideSelectionBox(sel, world)) {
      drag.grabbed = true;
      if (ViewHost()) window->SetCursor(ViewHost()->GetCursorEntry(4));
    } else if (mode == 6 && sel) {
      // Vertex editing works only on the selection's first element.
      CGDSElement* e = sel->GetFirstElement();
      int v = VertexNear(e, p);
      if (v >= 0) {
        drag.vertexElem = e;
        drag.vertex = v;
        drag.vertexElemIsText = e->kind == kElemText;
        // For example, in a boundary with n=5, pressing vertex 0 pairs it with 4, vertex 4 pairs
        // with 0, and vertex 2 gets -1 (no partner).
        const int n = static_cast<int>(e->GetNumPoints());
        // The first and last vertex of a boundary move together.
        if (e->kind == kElemBoundary && n > 1) drag.second = v == 0 ? n - 1 : v == n - 1 ? 0 : -1;
      }
    }
    // A press that grabs nothing clears the document's selection, even one owned by another
    // canvas.
    if (!drag.grabbed && !drag.vertexElem && doc->GetSelectCond()) ClearSelection();
    drag.active = true;
    // Capturing the mouse lets the release reach this window even if it happens outside it.
    if (!window->HasCapture()) window->CaptureMouse();
    return true;
  }
  if (event.Dragging() && drag.active) {
    p = Clamped(p);
    // Motion that lands on the same clamped pixel changes nothing and causes no repaint.
    if (p == drag.last) return true;
    if (drag.vertexElemIsText) {
      // Moving a text's vertex is not supported: the drag ends here.
      drag = Drag();
      if (window->HasCapture()) window->ReleaseMouse();
      ShowExportMessage("Not implemented");
      return true;
    }
    drag.last = p;
    drag.moved = true;
    window->Refresh(false);
    return true;
  }
  if (event.LeftUp() && drag.active) {
    drag.active = false;
    if (window->HasCapture()) window->ReleaseMouse();
    drag.last = Clamped(p);
    CSelectCond* sel = GetSelection();
    PaintPointF a, b;
    // A grabbed selection moves by the world delta between press and release, with the pixel delta
    // passed alongside.
    if (drag.grabbed && drag.moved && sel && ToWorld(drag.start, &a) && ToWorld(drag.last, &b)) {
      sel->ClearEdited();
      const double unit = GetUnitSize();
      const PaintPoint s = drag.start, l = drag.last;
      EditLayout([&] { sel->MoveBy(doc, b.x - a.x, b.y - a.y, l.x - s.x, l.y - s.y, unit); });
    } else if (drag.vertexElem && !drag.vertexElemIsText && sel && ToWorld(drag.last, &b)) {
      const double unit = GetUnitSize();
      // Truncation toward zero in database units, e.g. with unit 0.001 a world x of 1.2345 becomes
      // 1234 and -0.0015 becomes -1.
      const double x = std::trunc(b.x / unit), y = std::trunc(b.y / unit);
      // The vertex moves only for a positive unit and coordinates that fit in int32.
      if (unit > 0 && x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX) {
        sel->ClearEdited();
        CGDSElement* e = drag.vertexElem;
        EditLayout([&] { sel->MoveVertex(doc, e, drag.vertex, drag.second, int32_t(x), int32_t(y)); });
      }
    } else if (!drag.grabbed && !drag.vertexElem) {
      // Mode 5 selects the rectangle from press to release, while mode 6 passes the release pixel
      // as both corners.
      Select(mode, mode == 5 ? drag.start : drag.last, drag.last);
    }
    // The drag state is reset after every release, so the overlays vanish on the repaint.
    drag = Drag();
    window->Refresh(false);
    return true;
  }
  return false;
}

void CWCanvasEdit::DrawOverlays(PaintDC& dc) {
  const CCanvasSelectionOwner* owner = &m_owner;
  const int mode = InteractionMode();
  auto box = [&dc](int x1, int y1, int x2, int y2) {
    dc.DrawLine(x1, y1, x2, y1);
    dc.DrawLine(x2, y1, x2, y2);
    dc.DrawLine(x2, y2, x1, y2);
    dc.DrawLine(x1, y2, x1, y1);
  };
  // Draws a world-space box shifted by a pixel offset; nothing is drawn if either corner fails to
  // map.
  auto worldBox = [&](double x1, double y1, double x2, double y2, int dx, int dy) {
    int32_t ax, ay, bx, by;
    if (owner && owner->WorldToPixel(x1, y1, &ax, &ay) && owner->WorldToPixel(x2, y2, &bx, &by))
      box(ax + dx, ay + dy, bx + dx, by + dy);
  };
  PaintPen pen;
  pen.width = 1;
  dc.SetBrush(PaintBrush());
  const Drag& drag = m_drag;
  CSelectCond* sel = GetSelection();
  if (mode == 5 && sel && sel->selBox.x1 <= sel->selBox.x2) {
    // The selection's box, moved with the pointer while it is dragged.
    pen.colour = PaintRGB(255, 0, 0);
    pen.style = PenStyle::Dot;
    dc.SetPen(pen);
    // While the selection is grabbed, the dotted box follows the pointer by the drag's pixel
    // delta.
    const int dx = drag.grabbed ? drag.last.x - drag.start.x : 0, dy = drag.grabbed ? drag.last.y - drag.start.y : 0;
    worldBox(sel->selBox.x1, sel->selBox.y1, sel->selBox.x2, sel->selBox.y2, dx, dy);
  }
  pen.colour = kPaintBlack;
  pen.style = PenStyle::Solid;
  pen.width = 2;
  dc.SetPen(pen);
  // Mode 5's rubber band shows only once the pointer has moved and nothing was grabbed.
  if (drag.active && drag.moved && !drag.grabbed && !drag.vertexElem && mode == 5)
    box(drag.start.x, drag.start.y, drag.last.x, drag.last.y);
  if (drag.active && drag.moved && drag.vertexElem) {
    // The edges at the held vertex follow the pointer.
    const CGDSElement* e = drag.vertexElem;
    const int n = static_cast<int>(e->GetNumPoints());
    const int32_t* xy = e->UnpackXY();
    const double u = e->GetUserUnits();
    for (int k : {drag.vertex - 1, drag.vertex + 1}) {
      // Boundary neighbours wrap around, e.g. with n=5 the neighbour -1 of vertex 0 becomes 4.
      // Other kinds drop neighbours outside 0..n-1.
      if (e->kind == kElemBoundary) k = (k + n) % n;
      int32_t px, py;
      if (k >= 0 && k < n && xy && owner && owner->WorldToPixel(xy[2 * k] * u, xy[2 * k + 1] * u, &px, &py))
        dc.DrawLine(px, py, drag.last.x, drag.last.y);
    }
  }
  const InsertRequest* pending = m_insert.get();
  // The outline is drawn only once a motion has recorded the pointer and the outline has boxes.
  if (mode == 11 && pending && pending->lastX >= 0 && !pending->outline.empty()) {
    // The outline of a placement whose origin is at the pointer.
    const InsertRequest& q = *pending;
    PaintPointF w;
    // If the pointer cannot be mapped, no outline is drawn.
    if (!ToWorld(PaintPoint{q.lastX, q.lastY}, &w)) return;
    for (const InsertBox& b : q.outline) worldBox(b.x1 + w.x, b.y1 + w.y, b.x2 + w.x, b.y2 + w.y, 0, 0);
  }
}
