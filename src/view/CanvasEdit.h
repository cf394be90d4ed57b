// The canvas side of the selection and its edits and of structure placement:
// the canvas as the owner of its document's selection, the selection
// commands of the context menu (properties, move by, scale, rotate, delete),
// the pending structure placement with its outline, and the insert-cell
// command. Every edit stops the canvas's drawing first, changes the layout,
// brings the boxes above the changed structures up to date and drops the
// kept picture, so the next paint draws the edited layout.
#pragma once
#include <wx/gdicmn.h>

#include <functional>
#include <memory>

#include "document/core/InsertRequest.h"
#include "document/core/SelectCond.h"
#include "view/paint/PaintTypes.h"

class CGDSElement;
class CWBriselDoc;
class CWBriselScrWindow;
class PaintDC;
class ViewState;
class wxMouseEvent;
class wxWindow;

// The canvas as its selections see it: user units to client pixels through
// its view state and its document's data range.
class CCanvasSelectionOwner : public ISelectionCanvas {
 public:
  explicit CCanvasSelectionOwner(CWBriselScrWindow* canvas) : m_canvas(canvas) {}
  bool WorldToPixel(double x, double y, int32_t* px, int32_t* py) const override;
  CWBriselScrWindow* GetCanvas() const { return m_canvas; }

 private:
  CWBriselScrWindow* m_canvas;
};

// The edit state of one canvas, owned by the canvas and gone with it: the
// owner object of its selections, the pending structure placement and the
// left drag of the selection modes. When it goes, the document drops a
// selection the canvas owned.
class CCanvasEdit {
 public:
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

  explicit CCanvasEdit(CWBriselScrWindow* canvas) : m_owner(canvas) {}
  ~CCanvasEdit();
  CCanvasEdit(const CCanvasEdit&) = delete;
  CCanvasEdit& operator=(const CCanvasEdit&) = delete;

  CCanvasSelectionOwner* GetSelectionOwner() { return &m_owner; }
  std::unique_ptr<InsertRequest>& PendingInsert() { return m_insert; }
  Drag& GetDrag() { return m_drag; }

 private:
  CCanvasSelectionOwner m_owner;
  std::unique_ptr<InsertRequest> m_insert;
  Drag m_drag;
};

// The canvas's owner object (lives as long as the canvas).
CCanvasSelectionOwner* SelectionOwnerOf(CWBriselScrWindow* canvas);
// The document's selection when it belongs to the canvas, else null.
CSelectCond* CanvasSelection(CWBriselScrWindow* canvas);
// The document's selection a drawing with this view state registers into:
// the selection of the canvas whose view state it is, emptied of the pixels
// of the last drawing (this one registers them again); null otherwise.
CSelectCond* SelectionDrawnBy(CWBriselDoc* doc, const ViewState& view);

// A new selection on the canvas: a rectangle between two client pixels
// (mode 5) or a pick at the first (mode 6); the canvas draws again and
// registers what it selects. Null without a document or a data range.
CSelectCond* SelectOnCanvas(CWBriselScrWindow* canvas, int mode, PaintPoint a, PaintPoint b);
// Drops the document's selection and redraws.
void ClearCanvasSelection(CWBriselScrWindow* canvas);
// The selection has registered elements.
bool HasSelectedElements(CWBriselScrWindow* canvas);
// User units per database unit of the document's active structure (the
// canvas's unit size), 0 when unknown.
double CanvasUnitSize(const CWBriselScrWindow* canvas);

// The context-menu commands on the canvas's selection.
void DeleteSelected(CWBriselScrWindow* canvas);
void ShowSelectionProperties(CWBriselScrWindow* canvas, wxPoint pixel);
// The transform dialogs, modal; true when they ended with OK (the canvas is
// redrawn then).
bool RunMoveByDialog(CWBriselScrWindow* canvas);
bool RunScaleDialog(CWBriselScrWindow* canvas);
bool RunRotateDialog(CWBriselScrWindow* canvas);

// Runs an edit of the layout shown by the canvas: the drawing stops first,
// the kept picture is dropped afterwards and a layout error of the edit is
// reported.
void EditCanvasLayout(CWBriselScrWindow* canvas, const std::function<void()>& edit);

// ---- structure placement
// The canvas takes the request (the previous one goes), builds its outline
// (a structure without a box shows "Could not insert empty structure!") and
// the placement mode begins.
void BeginInsertStructure(CWBriselScrWindow* canvas, CGDSStructure* structure, std::unique_ptr<InsertRequest> request);
InsertRequest* GetPendingInsert(CWBriselScrWindow* canvas);
// Places the pending structure with its origin at the client pixel into the
// document's active top structure; a placement that would close a cycle is
// refused with a message. True when placed.
bool PlacePendingInsert(CWBriselScrWindow* canvas, PaintPoint pixel);
// Ends the placement: the request goes and the saved mode comes back.
void CancelPendingInsert(CWBriselScrWindow* canvas);
// ---- the mouse in the selection modes (5 rectangle, 6 pick and vertex
// edit) and the placement mode (11)
// Binds the mouse and key handling of those modes to the canvas.
void InstallCanvasEditing(CWBriselScrWindow* canvas);
// One mouse event in mode 5, 6 or 11; true when it was the modes' own.
bool HandleEditMouse(CWBriselScrWindow* canvas, wxMouseEvent& event, int mode);
// Escape ends a placement; true when it did.
bool HandleEditKey(CWBriselScrWindow* canvas, int keyCode);
// The feedback of those modes over the kept picture: the band, the
// selection's box (dotted red in mode 5), the edges at a held vertex, the
// placement outline at the pointer.
void DrawEditOverlays(CWBriselScrWindow* canvas, PaintDC& dc);

// The insert-cell command for the canvas's document (parent: the main frame).
void RunInsertCell(wxWindow* parent, CWBriselDoc* doc, CWBriselScrWindow* canvas);
