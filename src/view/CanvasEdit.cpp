#include "view/CanvasEdit.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "base/LayoutError.h"
#include "document/BriselDoc.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"
#include "view/EditDialogs.h"
#include "view/ExportDialogs.h"
#include "view/InsertDialogs.h"
#include "view/paint/PaintDC.h"

namespace {

bool ToClient(CWBriselScrWindow* canvas, PaintPoint p, PaintPointF* world) {
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  DataRange* r = doc ? doc->GetDataRange() : nullptr;
  if (!r || r->IsEmpty()) return false;
  ViewDataRange range{r->x1, r->y1, r->x2, r->y2};
  return canvas->GetViewState().ScreenToWorld(&range, p, world);
}

}  // namespace

bool CCanvasSelectionOwner::WorldToPixel(double x, double y, int32_t* px, int32_t* py) const {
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

CCanvasEdit::~CCanvasEdit() {
  // The document forgets a selection the canvas owned.
  CWBriselDoc* doc = m_owner.GetCanvas()->GetDocument();
  if (doc && doc->GetSelectCond() && doc->GetSelectCond()->GetOwner() == &m_owner) doc->DeleteSelectCond();
}

CCanvasSelectionOwner* SelectionOwnerOf(CWBriselScrWindow* canvas) {
  return canvas ? canvas->GetEdit().GetSelectionOwner() : nullptr;
}

CSelectCond* CanvasSelection(CWBriselScrWindow* canvas) {
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  CSelectCond* sel = doc ? doc->GetSelectCond() : nullptr;
  if (!sel) return nullptr;
  return sel->GetOwner() == SelectionOwnerOf(canvas) ? sel : nullptr;
}

CSelectCond* SelectionDrawnBy(CWBriselDoc* doc, const ViewState& view) {
  CSelectCond* sel = doc ? doc->GetSelectCond() : nullptr;
  auto* owner = sel ? dynamic_cast<CCanvasSelectionOwner*>(sel->GetOwner()) : nullptr;
  if (!owner || &owner->GetCanvas()->GetViewState() != &view) return nullptr;
  sel->ClearPixelMap();
  return sel;
}

CSelectCond* SelectOnCanvas(CWBriselScrWindow* canvas, int mode, PaintPoint a, PaintPoint b) {
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  PaintPointF wa, wb;
  if (!doc || !ToClient(canvas, a, &wa) || !ToClient(canvas, b, &wb)) return nullptr;
  canvas->StopDrawing();
  CSelectCond* sel = doc->NewSelectCond(SelectionOwnerOf(canvas), mode, wa.x, wa.y, wb.x, wb.y, a.x, a.y, b.x, b.y);
  canvas->Redraw();
  return sel;
}

void ClearCanvasSelection(CWBriselScrWindow* canvas) {
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  if (!doc || !doc->GetSelectCond()) return;
  canvas->StopDrawing();
  doc->DeleteSelectCond();
  canvas->Redraw();
}

bool HasSelectedElements(CWBriselScrWindow* canvas) {
  // Registration runs while drawing: read the count only between drawings.
  if (!canvas || canvas->IsDrawing()) return false;
  CSelectCond* sel = CanvasSelection(canvas);
  return sel && sel->GetCount() > 0;
}

double CanvasUnitSize(const CWBriselScrWindow* canvas) {
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  CGDSStructure* s = doc ? doc->GetActiveTopStructure() : nullptr;
  CGDSLib* lib = s ? s->GetLib() : nullptr;
  return lib ? lib->userUnits : 0.0;
}

void EditCanvasLayout(CWBriselScrWindow* canvas, const std::function<void()>& edit) {
  if (!canvas) return;
  canvas->StopDrawing();
  try {
    edit();
  } catch (const CGDSError& e) {
    ShowExportMessage(wxString::Format("Error:%s\n", wxString::FromUTF8(e.GetMessage())));
  }
  canvas->Redraw();
}

void DeleteSelected(CWBriselScrWindow* canvas) {
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  if (!doc) return;
  canvas->StopDrawing();
  CSelectCond* sel = CanvasSelection(canvas);
  if (!sel || sel->GetCount() <= 0) return;
  // The record (and with it the removed elements) goes at once: nothing
  // keeps it.
  EditCanvasLayout(canvas, [&] { sel->DeleteElements(doc); });
}

void ShowSelectionProperties(CWBriselScrWindow* canvas, wxPoint pixel) {
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  if (!doc || !canvas->GetView()) return;
  canvas->StopDrawing();
  CWDlgSelObjProps dlg(pixel, doc, canvas, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  dlg.ShowModal();
}

namespace {
template <class Dialog>
bool RunTransform(CWBriselScrWindow* canvas) {
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  if (!doc) return false;
  canvas->StopDrawing();
  Dialog dlg(nullptr, doc, canvas);
  if (dlg.ShowModal() != wxID_OK) return false;
  canvas->Redraw();
  return true;
}
}  // namespace

bool RunMoveByDialog(CWBriselScrWindow* canvas) { return RunTransform<CWDlgMoveBy>(canvas); }
bool RunScaleDialog(CWBriselScrWindow* canvas) { return RunTransform<CWDlgScaling>(canvas); }
bool RunRotateDialog(CWBriselScrWindow* canvas) { return RunTransform<CWDlgRotating>(canvas); }

// ------------------------------------------------------------ placement

void BeginInsertStructure(CWBriselScrWindow* canvas, CGDSStructure* structure,
                          std::unique_ptr<InsertRequest> request) {
  if (!canvas || !structure || !request) return;
  std::unique_ptr<InsertRequest>& pending = canvas->GetEdit().PendingInsert();
  pending = std::move(request);
  InsertRequest& q = *pending;
  q.structure = structure;
  bool built = q.kind == kInsertSRef ? BuildSRefOutline(q) : BuildARefOutline(q);
  if (!built) ShowExportMessage("Could not insert empty structure!");
  q.savedMode = ViewHost() ? ViewHost()->GetInteractionMode() : 0;
  q.lastX = q.lastY = -1;
  if (ViewHost()) ViewHost()->SetInsertMode();
  canvas->SetFocus();
}

InsertRequest* GetPendingInsert(CWBriselScrWindow* canvas) {
  return canvas ? canvas->GetEdit().PendingInsert().get() : nullptr;
}

bool PlacePendingInsert(CWBriselScrWindow* canvas, PaintPoint pixel) {
  InsertRequest* q = GetPendingInsert(canvas);
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  CGDSStructure* into = doc ? doc->GetActiveTopStructure() : nullptr;
  PaintPointF world;
  if (!q || !into || !ToClient(canvas, pixel, &world)) return false;
  if (InsertWouldCloseCycle(into->GetLib(), into, q->structure)) {
    ShowExportMessage("Could not insert into structure with the same name!\nPlease select another name!");
    return false;
  }
  bool placed = false;
  EditCanvasLayout(canvas, [&] {
    placed = InsertReference(into->GetLib(), into, *q, world.x, world.y, CanvasUnitSize(canvas)) != nullptr;
  });
  return placed;
}

void CancelPendingInsert(CWBriselScrWindow* canvas) {
  if (!canvas || !canvas->GetEdit().PendingInsert()) return;
  std::unique_ptr<InsertRequest>& pending = canvas->GetEdit().PendingInsert();
  int mode = pending->savedMode;
  pending.reset();
  if (ViewHost()) ViewHost()->SetInteractionMode(mode);
  canvas->Refresh(false);
}

void RunInsertCell(wxWindow* parent, CWBriselDoc* doc, CWBriselScrWindow* canvas) {
  if (!doc || !canvas) return;
  std::vector<CGDSStructure*> tops;
  doc->GetTopStructures(tops);
  CWDlgInsertCell dlg(parent);
  dlg.SetData(&tops, doc, canvas);
  dlg.ShowModal();
}
// ------------------------------------------------------------ mouse modes

namespace {

constexpr int kVertexPickPixels = 4;

PaintPoint Clamped(CWBriselScrWindow* canvas, PaintPoint p) {
  const wxSize s = canvas->GetClientSize();
  return PaintPoint{std::min(std::max(p.x, 0), std::max(s.x, 0)), std::min(std::max(p.y, 0), std::max(s.y, 0))};
}

// The vertex of e within 4 pixels of p in x and y, or -1.
int VertexNear(CWBriselScrWindow* canvas, CGDSElement* e, PaintPoint p) {
  if (!e) return -1;
  const unsigned n = e->GetNumPoints();
  const int32_t* xy = e->UnpackXY();
  const double u = e->GetUserUnits();
  CCanvasSelectionOwner* owner = SelectionOwnerOf(canvas);
  for (unsigned i = 0; xy && i < n; ++i) {
    int32_t px, py;
    if (owner->WorldToPixel(xy[2 * i] * u, xy[2 * i + 1] * u, &px, &py) &&
        std::llabs(int64_t(px) - p.x) <= kVertexPickPixels && std::llabs(int64_t(py) - p.y) <= kVertexPickPixels)
      return static_cast<int>(i);
  }
  return -1;
}

bool InsideSelectionBox(const CSelectCond* sel, const PaintPointF& w) {
  const DBox& b = sel->selBox;
  return b.x1 <= b.x2 && w.x >= b.x1 && w.x <= b.x2 && w.y >= b.y1 && w.y <= b.y2;
}

}  // namespace

bool HandleEditMouse(CWBriselScrWindow* canvas, wxMouseEvent& event, int mode) {
  if (!canvas || (mode != 5 && mode != 6 && mode != 11)) return false;
  CWBriselDoc* doc = canvas->GetDocument();
  if (!doc) return false;
  CCanvasEdit& state = canvas->GetEdit();
  CCanvasEdit::Drag& drag = state.GetDrag();
  PaintPoint p{event.GetX(), event.GetY()};
  PaintPointF world;
  const bool haveWorld = ToClient(canvas, p, &world);
  if (mode == 11) {
    InsertRequest* q = state.PendingInsert().get();
    if (!q) return false;
    if (event.LeftDown() && !canvas->HasDrawingThread()) {
      PlacePendingInsert(canvas, p);
      return true;
    }
    if (event.Moving() || event.Dragging()) {
      q->lastX = p.x;
      q->lastY = p.y;
      canvas->Refresh(false);
      return true;
    }
    return false;
  }
  if (event.LeftDown()) {
    if (canvas->HasDrawingThread() || !haveWorld) return true;
    CSelectCond* sel = CanvasSelection(canvas);
    drag = CCanvasEdit::Drag();
    drag.start = drag.last = p;
    if (mode == 5 && sel && InsideSelectionBox(sel, world)) {
      drag.grabbed = true;
      if (ViewHost()) canvas->SetCursor(ViewHost()->GetCursorEntry(4));
    } else if (mode == 6 && sel) {
      CGDSElement* e = sel->GetFirstElement();
      int v = VertexNear(canvas, e, p);
      if (v >= 0) {
        drag.vertexElem = e;
        drag.vertex = v;
        drag.vertexElemIsText = e->kind == kElemText;
        const int n = static_cast<int>(e->GetNumPoints());
        // The first and last vertex of a boundary move together.
        if (e->kind == kElemBoundary && n > 1) drag.second = v == 0 ? n - 1 : v == n - 1 ? 0 : -1;
      }
    }
    if (!drag.grabbed && !drag.vertexElem && doc->GetSelectCond()) ClearCanvasSelection(canvas);
    drag.active = true;
    if (!canvas->HasCapture()) canvas->CaptureMouse();
    return true;
  }
  if (event.Dragging() && drag.active) {
    p = Clamped(canvas, p);
    if (p == drag.last) return true;
    if (drag.vertexElemIsText) {
      // Moving a text's vertex is not supported: the drag ends here.
      drag = CCanvasEdit::Drag();
      if (canvas->HasCapture()) canvas->ReleaseMouse();
      ShowExportMessage("Not implemented");
      return true;
    }
    drag.last = p;
    drag.moved = true;
    canvas->Refresh(false);
    return true;
  }
  if (event.LeftUp() && drag.active) {
    drag.active = false;
    if (canvas->HasCapture()) canvas->ReleaseMouse();
    drag.last = Clamped(canvas, p);
    CSelectCond* sel = CanvasSelection(canvas);
    PaintPointF a, b;
    if (drag.grabbed && drag.moved && sel && ToClient(canvas, drag.start, &a) && ToClient(canvas, drag.last, &b)) {
      sel->ClearEdited();
      const double unit = CanvasUnitSize(canvas);
      const PaintPoint s = drag.start, l = drag.last;
      EditCanvasLayout(canvas, [&] { sel->MoveBy(doc, b.x - a.x, b.y - a.y, l.x - s.x, l.y - s.y, unit); });
    } else if (drag.vertexElem && !drag.vertexElemIsText && sel && ToClient(canvas, drag.last, &b)) {
      const double unit = CanvasUnitSize(canvas);
      const double x = std::trunc(b.x / unit), y = std::trunc(b.y / unit);
      if (unit > 0 && x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX) {
        sel->ClearEdited();
        CGDSElement* e = drag.vertexElem;
        EditCanvasLayout(canvas, [&] { sel->MoveVertex(doc, e, drag.vertex, drag.second, int32_t(x), int32_t(y)); });
      }
    } else if (!drag.grabbed && !drag.vertexElem) {
      SelectOnCanvas(canvas, mode, mode == 5 ? drag.start : drag.last, drag.last);
    }
    drag = CCanvasEdit::Drag();
    canvas->Refresh(false);
    return true;
  }
  return false;
}

bool HandleEditKey(CWBriselScrWindow* canvas, int keyCode) {
  if (keyCode != WXK_ESCAPE || !GetPendingInsert(canvas)) return false;
  CancelPendingInsert(canvas);
  return true;
}

void DrawEditOverlays(CWBriselScrWindow* canvas, PaintDC& dc) {
  if (!canvas) return;
  CCanvasEdit& state = canvas->GetEdit();
  CCanvasSelectionOwner* owner = state.GetSelectionOwner();
  const int mode = ViewHost() ? ViewHost()->GetInteractionMode() : 0;
  auto box = [&dc](int x1, int y1, int x2, int y2) {
    dc.DrawLine(x1, y1, x2, y1);
    dc.DrawLine(x2, y1, x2, y2);
    dc.DrawLine(x2, y2, x1, y2);
    dc.DrawLine(x1, y2, x1, y1);
  };
  auto worldBox = [&](double x1, double y1, double x2, double y2, int dx, int dy) {
    int32_t ax, ay, bx, by;
    if (owner && owner->WorldToPixel(x1, y1, &ax, &ay) && owner->WorldToPixel(x2, y2, &bx, &by))
      box(ax + dx, ay + dy, bx + dx, by + dy);
  };
  PaintPen pen;
  pen.width = 1;
  dc.SetBrush(PaintBrush());
  const CCanvasEdit::Drag& drag = state.GetDrag();
  CSelectCond* sel = CanvasSelection(canvas);
  if (mode == 5 && sel && sel->selBox.x1 <= sel->selBox.x2) {
    // The selection's box, moved with the pointer while it is dragged.
    pen.colour = PaintRGB(255, 0, 0);
    pen.style = PenStyle::Dot;
    dc.SetPen(pen);
    const int dx = drag.grabbed ? drag.last.x - drag.start.x : 0, dy = drag.grabbed ? drag.last.y - drag.start.y : 0;
    worldBox(sel->selBox.x1, sel->selBox.y1, sel->selBox.x2, sel->selBox.y2, dx, dy);
  }
  pen.colour = kPaintBlack;
  pen.style = PenStyle::Solid;
  pen.width = 2;
  dc.SetPen(pen);
  if (drag.active && drag.moved && !drag.grabbed && !drag.vertexElem && mode == 5)
    box(drag.start.x, drag.start.y, drag.last.x, drag.last.y);
  if (drag.active && drag.moved && drag.vertexElem) {
    // The edges at the held vertex follow the pointer.
    const CGDSElement* e = drag.vertexElem;
    const int n = static_cast<int>(e->GetNumPoints());
    const int32_t* xy = e->UnpackXY();
    const double u = e->GetUserUnits();
    for (int k : {drag.vertex - 1, drag.vertex + 1}) {
      if (e->kind == kElemBoundary) k = (k + n) % n;
      int32_t px, py;
      if (k >= 0 && k < n && xy && owner && owner->WorldToPixel(xy[2 * k] * u, xy[2 * k + 1] * u, &px, &py))
        dc.DrawLine(px, py, drag.last.x, drag.last.y);
    }
  }
  const InsertRequest* pending = state.PendingInsert().get();
  if (mode == 11 && pending && pending->lastX >= 0 && !pending->outline.empty()) {
    // The outline of a placement whose origin is at the pointer.
    const InsertRequest& q = *pending;
    PaintPointF w;
    if (!ToClient(canvas, PaintPoint{q.lastX, q.lastY}, &w)) return;
    for (const InsertBox& b : q.outline) worldBox(b.x1 + w.x, b.y1 + w.y, b.x2 + w.x, b.y2 + w.y, 0, 0);
  }
}

void InstallCanvasEditing(CWBriselScrWindow* canvas) {
  if (!canvas) return;
  // Runs before the canvas's own mouse handling, which sees every event too
  // and leaves the selection and placement modes alone.
  auto mouse = [canvas](wxMouseEvent& event) {
    event.Skip();
    if (ViewHost()) HandleEditMouse(canvas, event, ViewHost()->GetInteractionMode());
  };
  canvas->Bind(wxEVT_LEFT_DOWN, mouse);
  canvas->Bind(wxEVT_LEFT_UP, mouse);
  canvas->Bind(wxEVT_MOTION, mouse);
  canvas->Bind(wxEVT_KEY_UP, [canvas](wxKeyEvent& event) {
    if (!HandleEditKey(canvas, event.GetKeyCode())) event.Skip();
  });
}

// ------------------------------------------------------------ the canvas as the dialogs' host

bool CWBriselScrWindow::WorldToPixel(double x, double y, int32_t* px, int32_t* py) const {
  return m_edit && m_edit->GetSelectionOwner()->WorldToPixel(x, y, px, py);
}

double CWBriselScrWindow::GetUnitSize() const { return CanvasUnitSize(this); }

void CWBriselScrWindow::EditLayout(const std::function<void()>& edit) { EditCanvasLayout(this, edit); }

void CWBriselScrWindow::BeginInsert(CGDSStructure* structure, std::unique_ptr<InsertRequest> request) {
  BeginInsertStructure(this, structure, std::move(request));
}
