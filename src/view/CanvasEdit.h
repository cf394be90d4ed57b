// The canvas's selection and its edits and the structure placement: the
// canvas as the owner of its document's selection, the selection commands of
// the context menu (properties, move by, scale, rotate, delete), the pending
// structure placement with its outline, the insert-cell command, and the
// mouse of the selection modes (5 rectangle, 6 pick and vertex edit) and the
// placement mode (11). Every edit stops the canvas's drawing first, changes
// the layout, brings the boxes above the changed structures up to date and
// drops the kept picture, so the next paint draws the edited layout.
#pragma once
#include <wx/event.h>
#include <wx/gdicmn.h>

#include <functional>
#include <memory>

#include "document/core/InsertRequest.h"
#include "document/core/SelectCond.h"
#include "view/paint/PaintTypes.h"

class CGDSElement;
class CWBriselDoc;
class ICanvasFeatureHost;
class PaintDC;
class ViewState;

// The canvas as its selections see it: user units to client pixels through
// its view state and its document's data range.
class CCanvasSelectionOwner : public ISelectionCanvas {
 public:
  explicit CCanvasSelectionOwner(ICanvasFeatureHost* canvas) : m_canvas(canvas) {}
  bool WorldToPixel(double x, double y, int32_t* px, int32_t* py) const override;
  ICanvasFeatureHost* GetCanvas() const { return m_canvas; }

 private:
  ICanvasFeatureHost* m_canvas;
};

// The document's selection a drawing with this view state registers into:
// the selection of the canvas whose view state it is, emptied of the pixels
// of the last drawing (this one registers them again); null otherwise.
CSelectCond* SelectionDrawnBy(CWBriselDoc* doc, const ViewState& view);

// The edit feature of one canvas, pushed on it and gone with it. When it
// goes, the document drops a selection the canvas owned.
class CWCanvasEdit : public wxEvtHandler {
 public:
  explicit CWCanvasEdit(ICanvasFeatureHost* canvas);
  ~CWCanvasEdit() override;
  CWCanvasEdit(const CWCanvasEdit&) = delete;
  CWCanvasEdit& operator=(const CWCanvasEdit&) = delete;

  // The canvas's owner object of selections.
  CCanvasSelectionOwner* GetSelectionOwner() { return &m_owner; }
  // The document's selection when it belongs to the canvas, else null.
  CSelectCond* GetSelection() const;
  // A new selection: a rectangle between two client pixels (mode 5) or a
  // pick at the first (mode 6); the canvas draws again and registers what it
  // selects. Null without a document or a data range.
  CSelectCond* Select(int mode, PaintPoint a, PaintPoint b);
  // Drops the document's selection and redraws.
  void ClearSelection();
  // The selection has registered elements (never while a drawing runs).
  bool HasSelectedElements() const;
  // User units per database unit of the document's active structure, 0 when
  // unknown.
  double GetUnitSize() const;

  // The context-menu commands on the selection.
  void DeleteSelected();
  void ShowSelectionProperties(wxPoint pixel);
  // The transform dialogs, modal; true when they ended with OK (the canvas
  // is redrawn then).
  bool RunMoveByDialog();
  bool RunScaleDialog();
  bool RunRotateDialog();

  // Runs an edit of the layout shown by the canvas: the drawing stops first,
  // the kept picture is dropped afterwards and a layout error of the edit is
  // reported.
  void EditLayout(const std::function<void()>& edit);

  // ---- structure placement
  // Takes the request (the previous one goes), builds its outline (a
  // structure without a box shows "Could not insert empty structure!") and
  // the placement mode begins.
  void BeginInsert(CGDSStructure* structure, std::unique_ptr<InsertRequest> request);
  // The pending placement, null without one.
  const InsertRequest* GetPendingInsert() const { return m_insert.get(); }
  // Places the pending structure with its origin at the client pixel into
  // the document's active top structure; a placement that would close a
  // cycle is refused with a message. True when placed.
  bool PlacePendingInsert(PaintPoint pixel);
  // Ends the placement: the request goes and the saved mode comes back.
  void CancelPendingInsert();
  // The insert-cell command for the canvas's document (parent: the main
  // frame).
  void RunInsertCell(wxWindow* parent);

  // The feedback of the modes over the kept picture: the band, the
  // selection's box (dotted red in mode 5), the edges at a held vertex, the
  // placement outline at the pointer.
  void DrawOverlays(PaintDC& dc);

 private:
  // A left drag of the selection modes, client pixels.
  struct Drag {
    bool active = false;
    bool moved = false;
    bool grabbed = false;               // the selection's box was pressed (mode 5)
    CGDSElement* vertexElem = nullptr;  // the element whose vertex is held (mode 6)
    int vertex = -1, second = -1;
    bool vertexElemIsText = false;  // a text's vertex does not move
    PaintPoint start{0, 0}, last{0, 0};
  };

  // Runs before the canvas's own mouse handling, which sees every event too
  // and leaves the selection and placement modes alone.
  void OnMouse(wxMouseEvent& event);
  // Escape ends a placement.
  void OnKeyUp(wxKeyEvent& event);
  // One mouse event in mode 5, 6 or 11; true when it was the modes' own.
  bool HandleMouse(wxMouseEvent& event, int mode);
  bool ToWorld(PaintPoint p, PaintPointF* world) const;
  PaintPoint Clamped(PaintPoint p) const;
  // The vertex of e within 4 pixels of p in x and y, or -1.
  int VertexNear(CGDSElement* e, PaintPoint p) const;
  template <class Dialog>
  bool RunTransform();

  ICanvasFeatureHost* m_canvas;
  CCanvasSelectionOwner m_owner;
  std::unique_ptr<InsertRequest> m_insert;
  Drag m_drag;

  wxDECLARE_EVENT_TABLE();
};
