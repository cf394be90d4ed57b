#include "view/CanvasEdit.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <functional>
#include <map>

#include "base/LayoutError.h"
#include "document/BriselDoc.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"
#include "view/EditDialogs.h"
#include "view/ExportDialogs.h"
#include "view/InsertDialogs.h"

namespace {

struct EditState {
  std::unique_ptr<CCanvasSelectionOwner> owner;
  std::unique_ptr<InsertRequest> insert;
};

std::map<CWBriselScrWindow*, EditState>& States() {
  static std::map<CWBriselScrWindow*, EditState> states;
  return states;
}

EditState& StateOf(CWBriselScrWindow* canvas) {
  auto it = States().find(canvas);
  if (it != States().end()) return it->second;
  EditState& state = States()[canvas];
  // The canvas's state goes with it; the document forgets a selection the
  // canvas owned.
  canvas->Bind(wxEVT_DESTROY, [canvas](wxWindowDestroyEvent& e) {
    e.Skip();
    if (e.GetEventObject() != canvas) return;
    auto found = States().find(canvas);
    if (found == States().end()) return;
    if (CWBriselDoc* doc = canvas->GetDocument())
      if (doc->GetSelectCond() && doc->GetSelectCond()->GetOwner() == found->second.owner.get())
        doc->DeleteSelectCond();
    States().erase(found);
  });
  return state;
}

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

CCanvasSelectionOwner* SelectionOwnerOf(CWBriselScrWindow* canvas) {
  if (!canvas) return nullptr;
  EditState& state = StateOf(canvas);
  if (!state.owner) state.owner.reset(new CCanvasSelectionOwner(canvas));
  return state.owner.get();
}

CSelectCond* CanvasSelection(CWBriselScrWindow* canvas) {
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  CSelectCond* sel = doc ? doc->GetSelectCond() : nullptr;
  if (!sel) return nullptr;
  auto it = States().find(canvas);
  return it != States().end() && sel->GetOwner() == it->second.owner.get() ? sel : nullptr;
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

double CanvasUnitSize(CWBriselScrWindow* canvas) {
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
  EditState& state = StateOf(canvas);
  state.insert = std::move(request);
  InsertRequest& q = *state.insert;
  q.structure = structure;
  bool built = q.kind == kInsertSRef ? BuildSRefOutline(q) : BuildARefOutline(q);
  if (!built) ShowExportMessage("Could not insert empty structure!");
  q.savedMode = TheViewHost ? TheViewHost->GetInteractionMode() : 0;
  q.lastX = q.lastY = -1;
  if (TheViewHost) TheViewHost->SetInsertMode();
  canvas->SetFocus();
}

InsertRequest* GetPendingInsert(CWBriselScrWindow* canvas) {
  auto it = States().find(canvas);
  return it == States().end() ? nullptr : it->second.insert.get();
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
  auto it = States().find(canvas);
  if (it == States().end() || !it->second.insert) return;
  int mode = it->second.insert->savedMode;
  it->second.insert.reset();
  if (TheViewHost) TheViewHost->SetInteractionMode(mode);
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
