// The two-dimensional layout canvas of one view: it fits the active top
// structure of its document into the window, keeps the zoom history and the
// picture of the last drawing, and draws a new picture only when the kept
// one was dropped. Pictures are drawn into our own pixel buffer (every
// raster operation works there) and shown as a bitmap.
//
// With progressive painting on (the default) a new picture is drawn by a
// drawing thread (CWDravikThd) while a timer shows it as far as it has got,
// once a second; F7 pauses and resumes it, F8 stops it. With progressive
// painting off the picture is drawn on the GUI thread. Both ways give the
// same picture, pixel for pixel.
//
// Changing what the canvas shows (for every command, dialog and remote
// command; all on the GUI thread):
//   - never change the document's layout, layers, active structure or this
//     canvas's zoom and display settings while a drawing runs: the drawing
//     thread reads them. Call StopDrawing() first, or simply Redraw() after
//     the change when nothing of the old drawing may be read any more.
//   - ResetBackBuffer() stops and waits for a running drawing, then drops the
//     kept picture: the next paint draws again. Redraw() does that and asks
//     for the paint. The setters below do it themselves.
//   - StopDrawing() alone ends a running drawing and keeps the picture as the
//     last timer copy left it (what F8 does).
// Closing the view, the document or the program stops and joins the drawing
// before anything it reads goes away.
#pragma once
#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "document/core/DocumentCanvas.h"
#include "view/CanvasFeatureHost.h"
#include "view/core/ArrayDisplayMode.h"
#include "view/core/CanvasDecorations.h"
#include "view/core/InteractionMode.h"
#include "view/core/ViewTransformer.h"
#include "view/ViewDialogs.h"
#include "view/paint/PixelBuffer.h"

class CWCanvasCommands;
class CWCanvasEdit;
class CWCanvasLayers;
class CWCanvasStructureDialogs;
class CWBriselDoc;
class CWBriselView;
class CWDravikThd;
struct LayoutPictureJob;
class PaintDC;
class wxKeyEvent;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxThreadEvent;

// The canvas is the host of its features (pushed on it as event handlers) and
// of the edit, insert and export dialogs it opens.
class CWBriselScrWindow : public wxScrolledWindow, public ICanvasFeatureHost, public IDocumentCanvas {
 public:
  CWBriselScrWindow(CWBriselView* view, wxWindow* parent, const wxPoint& pos, const wxSize& size, long style);
  ~CWBriselScrWindow() override;
  CWBriselScrWindow(const CWBriselScrWindow&) = delete;
  CWBriselScrWindow& operator=(const CWBriselScrWindow&) = delete;

  CWBriselView* GetView() const { return m_view; }
  // The view's document, null without a view.
  CWBriselDoc* GetDocument() const override;
  bool HasView() const override { return m_view != nullptr; }
  wxWindow* GetCanvasWindow() override { return this; }
  // The view goes (and its document with it): the drawing is stopped first.
  void DetachView();
  // Titles the canvas's parent frame.
  void SetParentTitle(const wxString& title);

  // ---- the kept picture and the drawing (see the header comment)
  // Stops a running drawing (waiting for its thread) and drops the kept
  // picture; the next paint draws again. The last picture stays available
  // (GetKeptPicture) until a new drawing replaces it.
  void ResetBackBuffer() override;
  // ResetBackBuffer and a repaint of the window.
  void Redraw() override;
  // Ends a running drawing, paused or not: the frame leaves the drawing state,
  // the thread is asked to stop and waited for. The kept picture stays as the
  // last timer copy left it. False when no drawing ran.
  bool StopDrawing() override;
  // Pauses a running drawing or resumes a paused one; false without a
  // drawing thread. *paused tells the new state.
  bool PauseResumeDrawing(bool* paused);
  // A drawing runs (its thread, paused or not, or a drawing on the GUI thread).
  bool IsDrawing() const override;
  bool IsDrawingPaused() const;
  bool HasDrawingThread() const override { return m_thread != nullptr; }
  bool HasKeptPicture() const { return m_hasKept; }
  const wxBitmap& GetKeptPicture() const { return m_kept; }
  // The kept picture as our own pixels (empty when there is none); the
  // picture shown, even while a drawing runs.
  const PixelBuffer& GetKeptPixels() const { return m_keptPixels; }
  // Draws on a background thread (on) or on the GUI thread (off).
  bool GetProgressive() const { return m_progressive; }
  void SetProgressive(bool on) { m_progressive = on; }
  // Called when the drawing state ends (by the thread's end, a stop, the
  // teardown): the frame leaves the drawing state; when the progress timer
  // runs it stops, the canvas takes the mode's cursor and the window is
  // repainted.
  void EndDrawing();
  // Number of timer copies made during the current or last drawing.
  int GetProgressCopies() const { return m_progressCopies; }

  // ---- printing and pictures
  // The picture a printed page shows: the finished kept picture, or, when
  // there is none (dropped, or a drawing still running), one drawn now on the
  // GUI thread at the client size; a printer never starts a drawing thread.
  // False when nothing can be drawn (no loaded document, only loading).
  bool GetPictureForPage(PixelBuffer* picture);
  // Set while a print preview of this canvas is open.
  void SetPrinting(bool printing) { m_printing = printing; }
  bool IsPrinting() const { return m_printing; }
  // Asks for a file name and writes the kept picture (the last one drawn,
  // without overlays) there: PNG for a name ending in ".png", JPEG for
  // ".jpg" or ".jpeg" (in any case), BMP otherwise. Nothing without a picture; refused while a drawing runs.
  void SaveAsImage();

  // ---- display settings: each stops the drawing, drops the kept picture
  // and repaints.
  void SetArrayFillMode() { SetArrayMode(ArrayDisplayMode::kArrayFill); }
  void SetArrayEdgesMode() { SetArrayMode(ArrayDisplayMode::kArrayEdges); }
  void SetArrayOutlineMode() { SetArrayMode(ArrayDisplayMode::kArrayOutline); }
  void ToggleText();
  void ToggleOutlineMode();
  void SetDepth(int depth);
  // The hierarchy depth this canvas shows (0 until its first picture); the
  // frame's depth controls take it whenever this canvas is drawn after
  // another one, and the picture is drawn to the frame's depth.
  int GetDepth() const override { return m_depth; }
  void KeepDepth(int depth) override { m_depth = depth; }
  // The canvas's view became the active one: once the canvas has drawn, its
  // depth goes back to the frame's controls.
  void ActivateForDocument();
  // Display settings the menus and tools show.
  ArrayDisplayMode GetArrayDisplayMode() const { return m_arrayMode; }
  bool GetShowText() const { return m_text; }

  // Paints the canvas on dc: a copy of the kept picture, or a new drawing.
  void OnDraw(wxDC& dc) override;
  // OnDraw, then the canvas takes the mode's cursor again.
  void DrawWithModeCursor(wxDC& dc);
  // Fills the client rectangle of dc with the background colour (only for a
  // canvas with a view and a document).
  void ClearBackground(wxDC& dc);
  using wxScrolledWindow::ClearBackground;

  // Outlines only (true at creation), or fills as the layers' flags say.
  bool GetOutlineOnly() const override { return m_outlineOnly; }
  void SetOutlineOnly(bool outlineOnly) override { m_outlineOnly = outlineOnly; }

  // ---- zoom: each stops a running drawing first and drops the kept picture.
  // The history restarts with the fit of the active data range.
  void FitToWindow();
  // Zooms by factor (0.5 in by two, 2 out by two) about the window centre or
  // corner, within the document's zoom limits (a zoom past them is not
  // applied); no refresh. True when a state was pushed.
  bool ZoomByFactor(double factor, bool centred);
  void ZoomIn2x();
  void ZoomOut2x();
  // A new state after the current one with both scales at scale (within
  // 1e-5 to 1e9) and the current offsets; the caller redraws.
  void SetZoomScale(double scale);
  // One state back or forward in the history; nothing at either end.
  void ZoomPrevious() { StepZoomHistory(false); }
  void ZoomNext() { StepZoomHistory(true); }
  // Tells the frame whether Previous and Next can act.
  void UpdateZoomHistoryTools();

  // Settings the frame pushes to every canvas (the caller redraws).
  void SetBgColour(const wxColour& colour) { m_bgColour = colour; }
  bool GetDrawAxis() const { return m_axes; }
  void SetDrawAxis(bool on) { m_axes = on; }

  // ---- mapping between user units and client pixels (the fit mapping of
  // the document's data range, then the current zoom state); false without
  // a document or a data range.
  const CViewTransformer* GetCurrentTransformer() const { return &m_state.Current(); }
  bool WorldToScreen(double x, double y, PaintPoint* out) const;
  bool ScreenToWorld(PaintPoint p, PaintPointF* out) const;
  // The world rectangle the client area shows.
  bool GetVisibleWorldRect(WorldRect* out) const;
  // The world rectangle the last paint started with (what the picture
  // shows), or the visible one before the first paint.
  bool GetPaintedWorldRect(WorldRect* out) const {
    if (!m_havePaintedWorld) return GetVisibleWorldRect(out);
    *out = m_paintedWorld;
    return true;
  }
  // Composes a relative state after the current one and makes it current
  // (stopping a running drawing), then redraws. Refused (false, nothing
  // changes) when the scales or offsets would leave the view bounds.
  bool PushTransformer(const CViewTransformer& relative);
  // Zooms so that the area (centre, size in user units) fills the window,
  // within the document's zoom limits; the picture is redrawn either way.
  bool ZoomToArea(double centreX, double centreY, double width, double height);

  // ---- mouse and keys: what a gesture does follows the frame's mode.
  void OnMouse(wxMouseEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  // A left drag (zoom, pan, ruler, box or region) or a point chain
  // (polygon, path, text) is in progress.
  bool IsDragging() const { return m_dragActive; }
  // Ends a drag without applying it (Escape in the polygon mode, a change of
  // mode under an open drag); a point chain goes with it.
  void CancelDrag();
  // The client points clicked so far in the polygon, path and text modes.
  const std::vector<PaintPoint>& GetPointChain() const { return m_pointChain; }
  void ClearPointChain() { m_pointChain.clear(); }
  // The point chain as connected lines in the outline pen of the layer
  // selected in the frame's layer grid (red, width 2, without a frame);
  // nothing without two points or without a selected layer.
  void DrawPointChain(PaintDC& dc);

  // ---- rulers, kept in world coordinates; drawn over every paint.
  void AppendRuler(std::unique_ptr<CRulerAxis> ruler);
  // The newest ruler goes; nothing (no refresh) without one.
  void RemoveLastRuler();
  void DeleteAllRulers();
  // Every ruler takes the frame's ruler colour and font (no refresh).
  void ApplyRulerStyle();
  size_t GetRulerCount() const { return m_rulers.size(); }
  const CRulerAxis& GetRuler(size_t i) const { return *m_rulers[i]; }
  // Snaps a client point to the nearest vertex or edge of the layout in the
  // visible rectangle and to the grid, as the ruler options say; *out is
  // the snapped point (in itself when nothing snapped). True when snapped.
  bool SnapRulerPoint(PaintPoint in, PaintPoint* out);
  // The finished rulers in list order, then the feedback of a drag in
  // progress (rubber band, pan line or ruler preview): what a paint draws
  // over the kept picture. dc is on the client area.
  void DrawOverlays(PaintDC& dc);

  // ---- the go-to-location dialog of this canvas (made at its first use).
  void ShowGoToDialog();
  CWDlgGoToLocation* GetGoToDialog() const override { return m_goTo; }

  // ---- what the edit dialogs ask of the canvas (see EditDialogHost.h)
  bool WorldToPixel(double x, double y, int32_t* px, int32_t* py) const override;
  double GetUnitSize() const override;
  void EditLayout(const std::function<void()>& edit) override;
  void BeginInsert(CGDSStructure* structure, std::unique_ptr<InsertRequest> request) override;
  void ShowStructureSelection() override;

  // ---- the canvas's features, pushed on it as event handlers, made and
  // destroyed with it: the commands, the selection and its edits, the layer
  // settings dialog, the structure dialogs.
  CWCanvasCommands& GetCommands() const { return *m_commands; }
  CWCanvasEdit& GetEdit() const { return *m_edit; }
  CWCanvasLayers& GetLayers() const { return *m_layers; }
  CWCanvasStructureDialogs& GetStructureDialogs() const { return *m_structureDialogs; }

  const ViewState& GetViewState() const override { return m_state; }
  double GetFitScale() const { return m_state.fitScale; }
  const wxColour& GetBgColour() const { return m_bgColour; }
  int GetTimerId() const { return m_timer.GetId(); }

 private:
  void InitState();
  void OnPaint(wxPaintEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnDrawingEnded(wxThreadEvent& event);
  // Progressive: copies the kept picture, or starts a drawing thread.
  void StartDrawing(wxDC& dc);
  void DrawSynchronously(wxDC& dc);
  // The common start of both ways: options read, first-draw activation and
  // fit; false when nothing may be drawn.
  bool PrepareDrawing();
  // Fits the active data range into the client area (not while only loading);
  // false without a range.
  bool FitUnlessOnlyLoad();
  // Draws a new picture of the client size on the GUI thread (after
  // PrepareDrawing).
  void DrawPictureHere(PixelBuffer* picture, bool axes);
  // "Selected %d objects" in status field 2: the elements of the document's
  // selection.
  void ShowSelectionCount(CWBriselDoc* doc);
  // The main frame shows the hourglass while any canvas draws.
  void SetFrameBusy(bool busy);
  void SetArrayMode(ArrayDisplayMode mode);
  void StepZoomHistory(bool forward);
  void KeepPicture(const PixelBuffer& picture);
  void BlitBackBuffer(wxDC& dc);
  // The grid, axes and origin mark of the picture of a job.
  void AddDecorations(LayoutPictureJob* job) const;
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnDragEnd();
  // The release and the double click of the polygon, path and text modes.
  void OnChainRelease(PaintPoint p, InteractionMode mode);
  void OnChainFinish(PaintPoint p, InteractionMode mode);
  // The box and region modes' end: the band in user units.
  void OnBandEnd(InteractionMode mode);
  // The ruler being dragged, made or moved to the drag's end points.
  void UpdatePendingRuler();
  void SetRefreshCursor(const wxMouseEvent& event);
  void DrawDragFeedback(PaintDC& dc);
  ViewDataRange DocRange() const;
  // The features in the order they are pushed on the canvas.
  std::vector<wxEvtHandler*> FeatureHandlers() const;

  CWBriselView* m_view = nullptr;
  CWBriselDoc* m_doc = nullptr;
  double m_resolution = 1.0;
  int32_t m_minFeature = 10;
  bool m_outlineOnly = true;
  bool m_text = true;
  bool m_axes = true;
  bool m_firstDraw = true;
  bool m_progressive = true;
  bool m_drawingHere = false;  // a drawing on the GUI thread is in progress
  bool m_printing = false;     // a print preview is open
  bool m_frameBusy = false;    // this canvas counts among those drawing
  ArrayDisplayMode m_arrayMode = ArrayDisplayMode::kArrayFill;
  int32_t m_depth = 0;
  wxColour m_bgColour;
  ViewState m_state;
  wxBitmap m_kept;
  PixelBuffer m_keptPixels;
  bool m_hasKept = false;

  std::unique_ptr<CWDravikThd> m_thread;
  int m_drawingNumber = 0;
  wxTimer m_timer;
  long long m_drawStartMs = 0;
  int m_progressCopies = 0;

  // Drag state, client pixels.
  PaintPoint m_dragStart, m_dragLast;
  bool m_dragActive = false;
  InteractionMode m_dragMode = InteractionMode::kModeBrowse;  // the mode the drag started in
  bool m_dragMoved = false;  // feedback to show
  std::unique_ptr<CRulerAxis> m_pendingRuler;
  std::vector<PaintPoint> m_pointChain;
  std::vector<std::unique_ptr<CRulerAxis>> m_rulers;
  WorldRect m_paintedWorld;  // visible world at the start of the last paint
  bool m_havePaintedWorld = false;
  wxWeakRef<CWDlgGoToLocation> m_goTo;  // null once the dialog is gone

  std::unique_ptr<CWCanvasEdit> m_edit;
  std::unique_ptr<CWCanvasCommands> m_commands;
  std::unique_ptr<CWCanvasLayers> m_layers;
  std::unique_ptr<CWCanvasStructureDialogs> m_structureDialogs;

  wxDECLARE_EVENT_TABLE();
};
