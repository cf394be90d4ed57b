#include "view/BriselScrWindow.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/time.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <climits>
#include <new>

#include "base/Host.h"
#include "document/BriselDoc.h"
#include "document/core/DocumentHost.h"
#include "layoutdb/GDSStructure.h"
#include "view/BriselView.h"
#include "view/CanvasCommands.h"
#include "view/CanvasEdit.h"
#include "view/CanvasLayersDialog.h"
#include "view/CanvasStructureDialogs.h"
#include "view/DravikThd.h"
#include "view/LayoutPicture.h"
#include "view/PaintImage.h"
#include "view/WxPaintDC.h"
#include "view/paint/BufferPaintDC.h"

// clang-format off
wxBEGIN_EVENT_TABLE(CWBriselScrWindow, wxScrolledWindow)
  EVT_PAINT(CWBriselScrWindow::OnPaint)
  EVT_TIMER(wxID_ANY, CWBriselScrWindow::OnTimer)
wxEND_EVENT_TABLE()
// clang-format on

namespace {
PaintColour ToPaint(const wxColour& c) { return PaintRGB(c.Red(), c.Green(), c.Blue()); }

// "Refresh %ss\n" with the elapsed time as minutes and seconds.
std::string RefreshText(long long elapsedMs) {
  wxTimeSpan span = wxTimeSpan::Milliseconds(elapsedMs);
  return "Refresh " + span.Format("%Mm:%S").utf8_string() + "s\n";
}

constexpr int kProgressPeriodMs = 1000;

// Canvases drawing now: the main frame shows the hourglass while any does.
int& FrameBusyCount() {
  static int count = 0;
  return count;
}

const wxCursor& ModeCursorOfHost() { return ViewHost() ? ViewHost()->GetModeCursor() : *wxSTANDARD_CURSOR; }
}  // namespace

void CWBriselScrWindow::SetFrameBusy(bool busy) {
  if (busy == m_frameBusy) return;
  m_frameBusy = busy;
  int& count = FrameBusyCount();
  count += busy ? 1 : -1;
  if (!DocumentHostInstalled()) return;
  if (busy && count == 1) DocumentHost().ShowBusyCursor();
  if (!busy && count == 0) DocumentHost().RestoreModeCursor();
}

void CWBriselScrWindow::ShowSelectionCount(CWBriselDoc* doc) {
  CSelectCond* sel = doc ? doc->GetSelectCond() : nullptr;
  const int count = sel ? sel->GetCount() : 0;
  Host().SetStatusLine(wxString::Format("Selected %d objects", count).utf8_str(), 2);
}

CWBriselScrWindow::CWBriselScrWindow(CWBriselView* view, wxWindow* parent, const wxPoint& pos, const wxSize& size,
                                     long style)
    : wxScrolledWindow(parent, wxID_ANY, pos, size, style, "panel"),
      m_edit(std::make_unique<CWCanvasEdit>(this)),
      m_commands(std::make_unique<CWCanvasCommands>(this, m_edit.get())),
      m_layers(std::make_unique<CWCanvasLayers>(this)),
      m_structureDialogs(std::make_unique<CWCanvasStructureDialogs>(this, m_commands.get())) {
  // Every canvas's timer has its own (negative, automatic) id.
  m_timer.SetOwner(this, wxWindow::NewControlId());
  Bind(kDrawingEndedEvent, &CWBriselScrWindow::OnDrawingEnded, this);
  for (const wxEventTypeTag<wxMouseEvent>& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                           wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                           wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    Bind(type, &CWBriselScrWindow::OnMouse, this);
  Bind(wxEVT_KEY_UP, &CWBriselScrWindow::OnKeyUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CWBriselScrWindow::OnCaptureLost, this);
  InitState();
  m_view = view;
  // The whole client area is painted from the picture.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The features see the canvas's events before its own handlers: the edit
  // modes' mouse and Escape, the context menu, the commands sent to it.
  for (wxEvtHandler* feature : FeatureHandlers()) PushEventHandler(feature);
}

std::vector<wxEvtHandler*> CWBriselScrWindow::FeatureHandlers() const {
  return {m_edit.get(), m_commands.get(), m_layers.get(), m_structureDialogs.get()};
}

CWBriselScrWindow::~CWBriselScrWindow() {
  // The drawing ends before anything it reads or writes goes.
  StopDrawing();
  m_timer.Stop();
  SetFrameBusy(false);
  if (HasCapture()) ReleaseMouse();
  ClearRulerSnapPoints();
  // The features' dialogs go, and the document drops a selection this
  // canvas owned, while the canvas still knows its document.
  for (wxEvtHandler* feature : FeatureHandlers()) RemoveEventHandler(feature);
  m_structureDialogs.reset();
  m_layers.reset();
  m_commands.reset();
  m_edit.reset();
  if (CWDlgGoToLocation* goTo = m_goTo) {
    goTo->SetCanvas(nullptr);
    goTo->SetDocument(nullptr);
    goTo->Destroy();
  }
  // The view loses its canvas; the document goes with the view's frame.
  if (m_view) m_view->DetachCanvas();
  m_view = nullptr;
  m_doc = nullptr;
  if (IViewHost* host = ViewHost()) host->CanvasClosed(this);
}

void CWBriselScrWindow::InitState() {
  m_resolution = 1.0;
  m_outlineOnly = true;
  m_text = true;
  m_axes = true;
  m_firstDraw = true;
  m_arrayMode = ArrayDisplayMode::kArrayFill;
  m_depth = 0;
  m_bgColour = wxColour(192, 192, 192);
  m_progressive = true;
  if (ViewHost()) {
    m_bgColour = ViewHost()->GetBgColour();
    m_progressive = ViewHost()->GetProgressivePaint();
    m_axes = ViewHost()->GetDrawAxis();
  }
  m_state = ViewState();
  m_hasKept = false;
}

CWBriselDoc* CWBriselScrWindow::GetDocument() const {
  return m_view ? dynamic_cast<CWBriselDoc*>(m_view->GetDocument()) : nullptr;
}

void CWBriselScrWindow::DetachView() {
  StopDrawing();
  m_view = nullptr;
  m_doc = nullptr;
}

void CWBriselScrWindow::SetParentTitle(const wxString& title) {
  // Every picture asks for the title: the tab is set only when it changes.
  wxWindow* parent = GetParent();
  if (parent && parent->GetLabel() != title) parent->SetLabel(title);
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

// ------------------------------------------------------------ the picture

void CWBriselScrWindow::ResetBackBuffer() {
  StopDrawing();
  m_hasKept = false;
}

void CWBriselScrWindow::Redraw() {
  ResetBackBuffer();
  Refresh(true);
}

bool CWBriselScrWindow::IsDrawing() const { return m_drawingHere || m_thread != nullptr; }

bool CWBriselScrWindow::IsDrawingPaused() const { return m_thread && m_thread->IsPaused(); }

bool CWBriselScrWindow::PauseResumeDrawing(bool* paused) {
  if (!m_thread) return false;
  if (m_thread->IsPaused()) m_thread->Resume();
  else m_thread->Pause();
  if (paused) *paused = m_thread->IsPaused();
  return true;
}

bool CWBriselScrWindow::StopDrawing() {
  if (!m_thread) return false;
  EndDrawing();
  m_thread->Stop();
  m_thread.reset();
  return true;
}

void CWBriselScrWindow::EndDrawing() {
  if (ViewHost()) ViewHost()->SetDrawingState(false);
  SetFrameBusy(false);
  if (!m_timer.IsRunning()) return;
  m_timer.Stop();
  // The mode's cursor as it is now: a mode chosen during the drawing counts.
  if (IViewHost* host = ViewHost()) SetCursor(host->GetModeCursor());
  Refresh(true);
}

void CWBriselScrWindow::KeepPicture(const PixelBuffer& picture) {
  m_keptPixels = picture;
  m_kept = PixelBufferToBitmap(picture);
  m_hasKept = m_kept.IsOk();
}

void CWBriselScrWindow::BlitBackBuffer(wxDC& dc) {
  if (m_hasKept) dc.DrawBitmap(m_kept, 0, 0, false);
}

void CWBriselScrWindow::OnTimer(wxTimerEvent&) {
  if (!m_thread || !m_hasKept) return;
  PixelBuffer partial;
  m_thread->CopyPicture(&partial);
  KeepPicture(partial);
  ++m_progressCopies;
  Refresh(true);
}

void CWBriselScrWindow::OnDrawingEnded(wxThreadEvent& event) {
  // A drawing that was stopped meanwhile has been dealt with already.
  if (!m_thread || event.GetInt() != m_drawingNumber) return;
  m_thread->Stop();  // it has ended: this only joins it
  if (m_thread->OutOfMemory()) ExitOutOfMemory();
  std::unique_ptr<CWDravikThd> thread = std::move(m_thread);
  PixelBuffer& picture = thread->Picture();
  FinishLayoutPicture(picture, thread->Leftovers());
  KeepPicture(picture);
  EndDrawing();
  ShowSelectionCount(GetDocument());
  Host().SetStatusLine(RefreshText(wxGetLocalTimeMillis().GetValue() - m_drawStartMs).c_str(), 2);
  Refresh(true);
}

// ------------------------------------------------------------- painting

void CWBriselScrWindow::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  CWBriselDoc* doc = GetDocument();
  if (doc && doc->IsLoaded()) {
    OnDraw(dc);
    if (ViewHost()) ViewHost()->ShowZoomPercent(m_state.Current().scaleX * 100.0);
  } else {
    // Nothing loaded yet: an empty canvas.
    dc.SetBackground(wxBrush(m_bgColour));
    dc.Clear();
  }
}

void CWBriselScrWindow::OnDraw(wxDC& dc) {
  if (m_progressive) {
    StartDrawing(dc);
  } else {
    wxBusyCursor busy;
    DrawSynchronously(dc);
  }
  // The snapping searches what the window shows.
  m_havePaintedWorld = GetVisibleWorldRect(&m_paintedWorld);
  // No overlays on a picture drawn on this thread while a preview is open.
  if (m_hasKept && !(m_printing && !m_progressive)) {
    WxPaintDC overlays(dc);
    DrawOverlays(overlays);
  }
}

void CWBriselScrWindow::DrawWithModeCursor(wxDC& dc) {
  OnDraw(dc);
  SetCursor(ModeCursorOfHost());
}

void CWBriselScrWindow::AddDecorations(LayoutPictureJob* job) const {
  PictureDecorations& d = job->decorations;
  IViewHost* host = ViewHost();
  d.axes = m_axes;
  d.gridSpacing = host ? host->GetGridSpacing() : 10.0;
  d.grid = host && host->GetDrawGrid() && GridSpacingUsable(d.gridSpacing);
  d.origin = host ? host->GetDrawOrigin() : true;
  d.axisStyle.colour = host ? ToPaint(host->GetAxisColour()) : PaintRGB(0, 0, 128);
  d.axisStyle.font = ToPaintFont(host ? host->GetAxisFont() : *wxNORMAL_FONT);
  d.axisStyle.bandWidth = m_state.axisBandWidth;
  d.axisStyle.bandHeight = m_state.axisBandHeight;
  if (d.axes) d.axisAtlas = MakeTextAtlas(d.axisStyle.font);
}

bool CWBriselScrWindow::FitUnlessOnlyLoad() {
  if (ViewHost() && ViewHost()->GetOnlyLoad()) return false;
  CWBriselDoc* doc = GetDocument();
  DataRange* r = doc ? doc->GetDataRange() : nullptr;
  if (doc) doc->AddOverlayDataRange(r);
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

bool CWBriselScrWindow::PrepareDrawing() {
  CWBriselDoc* doc = GetDocument();
  IViewHost* opts = ViewHost();
  if (!doc || !doc->IsLoaded() || !opts || !DocumentHostInstalled() || opts->GetOnlyLoad()) return false;
  m_doc = doc;
  m_minFeature = opts->GetMinFeature();
  m_resolution = std::max(1.0, double(m_minFeature));
  // The frame's depth controls (and the depth drawn) follow the canvas
  // being drawn; the first picture takes the structure's whole depth.
  doc->OnActivateCanvas(this, m_firstDraw);
  if (m_firstDraw) {
    FitUnlessOnlyLoad();
    m_firstDraw = false;
  }
  wxSize client = GetClientSize();
  return client.x > 0 && client.y > 0;
}

namespace {

LayoutRenderSettings SettingsOf(int minFeature, ArrayDisplayMode arrayMode, bool outlineOnly, bool text) {
  LayoutRenderSettings settings;
  settings.minFeature = minFeature;
  int depth = ViewHost() ? ViewHost()->GetDepth() : 0;
  settings.drawDepth = depth > 0 ? depth : INT32_MAX;
  settings.arrayMode = arrayMode;
  settings.outlineOnly = outlineOnly;
  settings.drawText = text;
  // Taken here, on the GUI thread, as plain values: the drawing thread never
  // reads the frame's font or colour.
  settings.textFont = ToPaintFont(ViewHost() ? ViewHost()->GetTextFont() : *wxNORMAL_FONT);
  settings.highlightColour = ViewHost() ? ToPaint(ViewHost()->GetAxisColour()) : kDefaultHighlightColour;
  return settings;
}

}  // namespace

void CWBriselScrWindow::StartDrawing(wxDC& dc) {
  if (m_hasKept || m_thread) {
    // A kept picture (or the start of one: one drawing at a time).
    ClearBackground(dc);
    BlitBackBuffer(dc);
    return;
  }
  if (!PrepareDrawing()) return;
  const wxSize client = GetClientSize();
  LayoutPictureJob job;
  PrepareLayoutPicture(m_doc, m_state, SettingsOf(m_minFeature, m_arrayMode, m_outlineOnly, m_text),
                       ToPaint(m_bgColour), client.x, client.y, &job);
  AddDecorations(&job);
  // Until the first copy the window shows the background and the grid.
  PixelBuffer start(client.x, client.y, job.background);
  DrawLayoutPictureGrid(job, start);
  KeepPicture(start);
  std::unique_ptr<CWDravikThd> thread;
  try {
    thread = std::make_unique<CWDravikThd>(this, std::move(job), ++m_drawingNumber);
  } catch (const std::bad_alloc&) {
  }
  if (!thread || !thread->Create()) {
    wxLogError("Can't create draw!");
    BlitBackBuffer(dc);
    return;
  }
  m_thread = std::move(thread);
  m_progressCopies = 0;
  m_drawStartMs = wxGetLocalTimeMillis().GetValue();
  Host().SetStatusLine("drawing...use Pause(F7)/Stop(F8)..", 2);
  SetCursor(*wxHOURGLASS_CURSOR);
  SetFrameBusy(true);
  if (ViewHost()) ViewHost()->SetDrawingState(true);
  m_timer.Start(kProgressPeriodMs, wxTIMER_CONTINUOUS);
  if (!m_thread->Run()) {
    wxLogError("Can't start drawing!");
    m_thread.reset();
    EndDrawing();
  }
  BlitBackBuffer(dc);
}

void CWBriselScrWindow::DrawSynchronously(wxDC& dc) {
  if (!PrepareDrawing()) return;
  if (!m_hasKept) {
    PixelBuffer picture;
    DrawPictureHere(&picture, true);
    KeepPicture(picture);
  }
  // Background and grid first: a window grown since the picture was drawn
  // shows them outside it.
  ClearBackground(dc);
  IViewHost* host = ViewHost();
  if (host && host->GetDrawGrid() && GridSpacingUsable(host->GetGridSpacing())) {
    const wxSize client = GetClientSize();
    WxPaintDC grid(dc);
    DrawGrid(grid, m_state, DocRange(), client.x, client.y, host->GetGridSpacing(), ToPaint(host->GetAxisColour()));
  }
  BlitBackBuffer(dc);
  SetCursor(ModeCursorOfHost());
}

void CWBriselScrWindow::DrawPictureHere(PixelBuffer* picture, bool axes) {
  const wxSize client = GetClientSize();
  m_drawingHere = true;
  SetFrameBusy(true);
  LayoutPictureJob job;
  PrepareLayoutPicture(m_doc, m_state, SettingsOf(m_minFeature, m_arrayMode, m_outlineOnly, m_text),
                       ToPaint(m_bgColour), client.x, client.y, &job);
  AddDecorations(&job);
  job.decorations.axes = job.decorations.axes && axes;
  *picture = PixelBuffer(client.x, client.y, job.background);
  const long long start = wxGetLocalTimeMillis().GetValue();
  Host().SetStatusLine("drawing...", 2);
  std::vector<PaintTextOp> leftovers;
  try {
    DrawLayoutPicture(job, *picture, &leftovers, nullptr);
  } catch (const std::bad_alloc&) {
    ExitOutOfMemory();
  }
  FinishLayoutPicture(*picture, leftovers);
  ShowSelectionCount(m_doc);
  Host().SetStatusLine(RefreshText(wxGetLocalTimeMillis().GetValue() - start).c_str(), 2);
  // A page drawn here while the drawing thread runs (a print from the
  // preview) leaves the frame busy: the thread's end restores its cursor.
  SetFrameBusy(m_thread != nullptr);
  m_drawingHere = false;
}

bool CWBriselScrWindow::GetPictureForPage(PixelBuffer* picture) {
  bool drawnNow = false;
  if (m_hasKept && !IsDrawing()) {
    *picture = m_keptPixels;
  } else {
    if (m_drawingHere || !PrepareDrawing()) return false;
    // While a preview is open a page drawn here has no axis scales.
    DrawPictureHere(picture, !m_printing);
    drawnNow = true;
    // Without a drawing of its own the window shows this picture from now on.
    if (!m_thread && !m_printing) {
      KeepPicture(*picture);
      Refresh(false);
    }
  }
  // The rulers and marks over it, as the window shows them; not on a page
  // drawn on this thread while a preview is open.
  if (!picture->Empty() && !(m_printing && (drawnNow || !m_progressive))) {
    BufferPaintDC overlays(*picture);
    DrawOverlays(overlays);
  }
  SetCursor(m_thread ? *wxHOURGLASS_CURSOR : ModeCursorOfHost());
  return !picture->Empty();
}

// ------------------------------------------------------ display settings

void CWBriselScrWindow::SetArrayMode(ArrayDisplayMode mode) {
  StopDrawing();
  m_arrayMode = mode;
  Redraw();
}

void CWBriselScrWindow::ToggleText() {
  StopDrawing();
  m_text = !m_text;
  Redraw();
}

void CWBriselScrWindow::ToggleOutlineMode() {
  StopDrawing();
  m_outlineOnly = !m_outlineOnly;
  Redraw();
}

void CWBriselScrWindow::ShowStructureSelection() { m_structureDialogs->ShowSwitcher(); }

bool CWBriselScrWindow::WorldToPixel(double x, double y, int32_t* px, int32_t* py) const {
  return m_edit && m_edit->GetSelectionOwner()->WorldToPixel(x, y, px, py);
}

double CWBriselScrWindow::GetUnitSize() const { return m_edit ? m_edit->GetUnitSize() : 0.0; }

void CWBriselScrWindow::EditLayout(const std::function<void()>& edit) { m_edit->EditLayout(edit); }

void CWBriselScrWindow::BeginInsert(CGDSStructure* structure, std::unique_ptr<InsertRequest> request) {
  m_edit->BeginInsert(structure, std::move(request));
}

void CWBriselScrWindow::ActivateForDocument() {
  CWBriselDoc* doc = GetDocument();
  if (!m_firstDraw && doc && doc->IsLoaded()) doc->OnActivateCanvas(this, false);
}

void CWBriselScrWindow::SetDepth(int depth) {
  StopDrawing();
  m_depth = depth;
  Redraw();
}

// ------------------------------------------------------------------ zoom

void CWBriselScrWindow::FitToWindow() {
  StopDrawing();
  m_state.history.Reset();
  if (m_doc) m_doc->RecalcDataRange();
  FitUnlessOnlyLoad();
  ResetBackBuffer();
  m_doc = GetDocument();
  Refresh(true);
  UpdateZoomHistoryTools();
}

bool CWBriselScrWindow::ZoomByFactor(double factor, bool centred) {
  StopDrawing();
  CWBriselDoc* doc = GetDocument();
  bool pushed = false;
  if (doc) {
    wxSize s = GetClientSize();
    pushed = m_state.ZoomByFactor(factor, centred, s.x, s.y, doc->GetMinZoom(), doc->GetMaxZoom());
    m_doc = doc;
  }
  ResetBackBuffer();
  return pushed;
}

void CWBriselScrWindow::SetZoomScale(double scale) {
  // The drawing reads the zoom history.
  StopDrawing();
  m_state.SetZoomScale(scale);
}

void CWBriselScrWindow::ZoomIn2x() {
  ZoomByFactor(0.5, true);
  Refresh(true);
  UpdateZoomHistoryTools();
}

void CWBriselScrWindow::ZoomOut2x() {
  ZoomByFactor(2.0, true);
  Refresh(true);
  UpdateZoomHistoryTools();
}

void CWBriselScrWindow::StepZoomHistory(bool forward) {
  ZoomHistory& h = m_state.history;
  if (forward ? h.CanNext() : h.CanPrevious()) {
    StopDrawing();
    if (forward) h.Next();
    else h.Previous();
    ResetBackBuffer();
    m_doc = GetDocument();
    Refresh(true);
  }
  UpdateZoomHistoryTools();
}

void CWBriselScrWindow::UpdateZoomHistoryTools() {
  if (ViewHost()) ViewHost()->EnableZoomHistoryTools(m_state.history.CanPrevious(), m_state.history.CanNext());
}
