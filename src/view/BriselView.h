// The view of every layout document: it makes the MDI child frame and the
// canvas that show the document, passes update requests to the canvas and
// detaches and closes them when the document closes. It draws nothing itself.
#pragma once
#include <wx/docmdi.h>
#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/font.h>
#include <wx/docview.h>

#include "document/DocumentView.h"
#include "view/core/InteractionMode.h"

class CWBriselScrWindow;
class CWBriselView;
class LayerStatus;

// What views and canvases need of the application shell: the child frame
// and the canvas of a new view, and the drawing options. The main frame
// provides them and installs itself with SetViewHost().
class IViewHost {
 public:
  virtual ~IViewHost() = default;
  virtual wxDocMDIChildFrame* CreateChildFrame(wxDocument* doc, wxView* view) = 0;
  virtual CWBriselScrWindow* CreateCanvas(CWBriselView* view, wxDocMDIChildFrame* frame) = 0;
  virtual const wxColour& GetBgColour() const = 0;
  virtual int GetMinFeature() const = 0;
  virtual bool GetOnlyLoad() const = 0;
  // The hierarchy depth to draw to; 0 while not set.
  virtual int GetDepth() const = 0;
  // The canvas is going (its view has let it go): the frame forgets it as
  // the canvas its depth controls were set for, and its document commands
  // follow the documents still open.
  virtual void CanvasClosed(CWBriselScrWindow* canvas) { (void)canvas; }
  // New canvases draw on a background thread (on by default).
  virtual bool GetProgressivePaint() const { return true; }
  // A canvas starts (true) or ends (false) a drawing: the frame switches its
  // commands and tools between the drawing and the idle state.
  virtual void SetDrawingState(bool drawing) { (void)drawing; }
  // The zoom history of the active canvas changed: Previous and Next tools.
  virtual void EnableZoomHistoryTools(bool previous, bool next) {
    (void)previous;
    (void)next;
  }
  // A canvas painted at this zoom (current scale x 100).
  virtual void ShowZoomPercent(double percent) { (void)percent; }
  // The application's interaction mode (0 browse ... 4 ruler, 5 and 6
  // selection, 11 structure placement); setting a mode outside 0 to 4 gives
  // browse mode. SetInsertMode enters the placement mode.
  virtual InteractionMode GetInteractionMode() const { return InteractionMode::kModeBrowse; }
  virtual void SetInteractionMode(InteractionMode mode) { (void)mode; }
  virtual void SetInsertMode() {}
  // The region mode (12) has marked its region: the mode it was entered
  // from comes back.
  virtual void EndRegionMode() {}

  // ---- what the mouse, the grid, the axes and the rulers read of the frame
  // The cursor of the current mode, and entry i of the frame's cursor table
  // (10: Shift held, 11: Ctrl held).
  virtual const wxCursor& GetModeCursor() const { return *wxSTANDARD_CURSOR; }
  virtual const wxCursor& GetCursorEntry(int i) const {
    (void)i;
    return *wxSTANDARD_CURSOR;
  }
  // Grid (off by default, spacing in user units) and origin mark (on).
  virtual bool GetDrawGrid() const { return false; }
  virtual float GetGridSpacing() const { return 10.0f; }
  virtual bool GetDrawOrigin() const { return true; }
  // Axis scales on new canvases (on by default).
  virtual bool GetDrawAxis() const { return true; }
  // Colours and fonts of the axis scales (also grid, origin and the
  // highlights of selected elements) and rulers.
  virtual const wxColour& GetAxisColour() const;
  virtual const wxColour& GetRulerColour() const;
  virtual const wxFont& GetAxisFont() const { return *wxNORMAL_FONT; }
  // The font of the layout's texts at zoom 1 (scaled with the zoom).
  virtual const wxFont& GetTextFont() const { return *wxNORMAL_FONT; }
  virtual const wxFont& GetRulerFont() const { return *wxNORMAL_FONT; }
  // The layer selected in the frame's layer grid (the pen of the point
  // chains of the polygon and path modes); null when none is.
  virtual const LayerStatus* GetSelectedGridLayer() const { return nullptr; }
};
// Null while no main frame exists: views cannot be created then.
// The process-wide host of every layout view (the main frame); null in tests
// that run views without one.
IViewHost* ViewHost();
void SetViewHost(IViewHost* host);

// The application's name, the title a closed view leaves on its frame.
extern const char* const kAppName;

class CWBriselView : public wxView, public IDocumentView {
 public:
  CWBriselView() = default;

  void OnDraw(wxDC*) override {}
  void OnUpdate(wxView* sender, wxObject* hint) override;
  bool OnCreate(wxDocument* doc, long flags) override;
  bool OnClose(bool deleteWindow) override;
  void SetFrameTitle(const wxString& title) override;
  void StopDrawingForChange() override;
  bool IsDrawing() const override;
  void ShowActiveStructure(bool fit) override;
  IDocumentCanvas* GetDocumentCanvas() const override;
  // The view becomes the active one: its canvas hands its depth back to the
  // frame's controls (once it has drawn).
  void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

  CWBriselScrWindow* GetCanvas() const { return m_canvas; }
  wxDocMDIChildFrame* GetChildFrame() const { return m_childFrame; }
  // The canvas is going: forget it.
  void DetachCanvas() { m_canvas = nullptr; }

 private:
  wxDocMDIChildFrame* m_childFrame = nullptr;
  CWBriselScrWindow* m_canvas = nullptr;

  wxDECLARE_DYNAMIC_CLASS(CWBriselView);
};
