// The main frame's view commands on the active canvas: refresh, fit, zoom,
// display styles, grid, depth, rulers, go-to and the drawing's pause and stop.
#include <wx/combobox.h>
#include <wx/slider.h>

#include "app/shell/MainFrame.h"
#include "app/shell/MenuIds.h"
#include "app/shell/ShellMenus.h"
#include "view/BriselScrWindow.h"

namespace {

// Most view commands ask the active canvas for one thing; without an active
// canvas they do nothing. (The canvas's answer, where it gives one, is not
// needed here.)
template <typename Result>
void Forward(CWBriselScrWindow* canvas, Result (CWBriselScrWindow::*command)()) {
  if (canvas) (canvas->*command)();
}

// A display setting of the active canvas changes; tools and menus follow it.
template <typename Result>
void ChangeDisplay(CWMainFrame& frame, Result (CWBriselScrWindow::*change)()) {
  CWBriselScrWindow* canvas = frame.GetActiveCanvas();
  if (!canvas) return;
  (canvas->*change)();
  frame.SyncToolStates(canvas);
  if (CShellMenus* menus = TheShellMenus()) menus->SyncViewMenus(canvas);
}

// Refresh and Fit leave a canvas that is drawing alone.
CWBriselScrWindow* IdleCanvas(const CWMainFrame& frame) {
  CWBriselScrWindow* canvas = frame.GetActiveCanvas();
  return canvas && !canvas->HasDrawingThread() ? canvas : nullptr;
}

}  // namespace

void CWMainFrame::OnRefresh(wxCommandEvent&) { Forward(IdleCanvas(*this), &CWBriselScrWindow::Redraw); }

void CWMainFrame::OnFit(wxCommandEvent&) {
  CWBriselScrWindow* canvas = IdleCanvas(*this);
  if (!canvas) return;
  if (m_zoomCombo) m_zoomCombo->Clear();
  canvas->FitToWindow();
}

void CWMainFrame::OnZoomPrevious(wxCommandEvent&) { Forward(GetActiveCanvas(), &CWBriselScrWindow::ZoomPrevious); }
void CWMainFrame::OnZoomNext(wxCommandEvent&) { Forward(GetActiveCanvas(), &CWBriselScrWindow::ZoomNext); }
void CWMainFrame::OnZoomIn2x(wxCommandEvent&) { Forward(GetActiveCanvas(), &CWBriselScrWindow::ZoomIn2x); }
void CWMainFrame::OnZoomOut2x(wxCommandEvent&) { Forward(GetActiveCanvas(), &CWBriselScrWindow::ZoomOut2x); }
void CWMainFrame::OnDeleteAllRulers(wxCommandEvent&) { Forward(GetActiveCanvas(), &CWBriselScrWindow::DeleteAllRulers); }
void CWMainFrame::OnRemoveLastRuler(wxCommandEvent&) { Forward(GetActiveCanvas(), &CWBriselScrWindow::RemoveLastRuler); }

void CWMainFrame::OnArrayFill(wxCommandEvent&) { ChangeDisplay(*this, &CWBriselScrWindow::SetArrayFillMode); }
void CWMainFrame::OnArrayEdges(wxCommandEvent&) { ChangeDisplay(*this, &CWBriselScrWindow::SetArrayEdgesMode); }
void CWMainFrame::OnArrayOutline(wxCommandEvent&) { ChangeDisplay(*this, &CWBriselScrWindow::SetArrayOutlineMode); }
void CWMainFrame::OnToggleText(wxCommandEvent&) { ChangeDisplay(*this, &CWBriselScrWindow::ToggleText); }
void CWMainFrame::OnToggleFillMode(wxCommandEvent&) { ChangeDisplay(*this, &CWBriselScrWindow::ToggleOutlineMode); }

void CWMainFrame::OnCoarseGrid(wxCommandEvent&) {
  // A spacing that would overflow (or underflow below) is not taken.
  if (SetGridSpacing(m_gridSpacing * 2.0f)) ApplyViewSettings();
}

void CWMainFrame::OnFinerGrid(wxCommandEvent&) {
  if (SetGridSpacing(m_gridSpacing * 0.5f)) ApplyViewSettings();
}

void CWMainFrame::OnGridOnOff(wxCommandEvent&) {
  m_drawGrid = !m_drawGrid;
  ApplyViewSettings();
}

void CWMainFrame::OnDepthSlider(wxScrollEvent&) {
  if (!GetDocumentManager()) return;
  CWBriselScrWindow* canvas = GetActiveCanvas();
  if (!canvas) return;
  int value = m_depthSlider ? m_depthSlider->GetValue() : 0;
  if (value < 1) return;
  // The drawing reads the depth: it ends before the depth changes.
  canvas->StopDrawing();
  m_depth = value;
  ShowDepthValue(value);
  canvas->SetDepth(value);
}

void CWMainFrame::OnZoomTextEnter(wxCommandEvent&) {}

bool CWMainFrame::SetGridSpacing(float spacing) {
  if (!GridSpacingUsable(spacing)) return false;
  m_gridSpacing = spacing;
  return true;
}

void CWMainFrame::ApplyViewSettings() {
  wxDocManager* manager = GetDocumentManager();
  if (!manager) return;
  int i = 0;
  for (wxObject* obj : manager->GetDocuments()) {
    auto* doc = static_cast<wxDocument*>(obj);
    auto* view = dynamic_cast<CWBriselView*>(doc->GetFirstView());
    CWBriselScrWindow* canvas = view ? view->GetCanvas() : nullptr;
    if (canvas) {
      // Nothing the drawing reads changes while it runs.
      canvas->StopDrawing();
      canvas->SetBgColour(m_bgColour);
      canvas->ApplyRulerStyle();
      canvas->SetDrawAxis(m_drawAxis);
      canvas->SetProgressive(i == 0 ? m_progressivePaint : false);
      canvas->Redraw();
    }
    ++i;
  }
}

void CWMainFrame::OnRulerOptions(wxCommandEvent&) {
  if (!GetActiveCanvas()) return;
  CWDlgRulerOptions dlg(this);
  dlg.ShowModal();
}

void CWMainFrame::OnGridSetup(wxCommandEvent&) {
  CWDlgGridOptions dlg(this);
  if (dlg.ShowModal() != wxID_OK) return;
  bool changed = false;
  const float spacing = dlg.GetGridSpacing();
  if (spacing != m_gridSpacing && SetGridSpacing(spacing)) changed = true;
  if (dlg.IsGridVisible() != m_drawGrid) {
    m_drawGrid = dlg.IsGridVisible();
    changed = true;
  }
  if (changed) ApplyViewSettings();
}

void CWMainFrame::OnGoTo(wxCommandEvent&) {
  wxDocManager* manager = GetDocumentManager();
  wxDocument* doc = manager ? manager->GetCurrentDocument() : nullptr;
  auto* view = doc ? dynamic_cast<CWBriselView*>(doc->GetFirstView()) : nullptr;
  if (view && view->GetCanvas()) view->GetCanvas()->ShowGoToDialog();
}

void CWMainFrame::OnPauseResumeDrawing(wxCommandEvent&) {
  CWBriselScrWindow* canvas = GetActiveCanvas();
  bool paused = false;
  if (!canvas || !canvas->PauseResumeDrawing(&paused)) return;
  ApplyStatus(paused ? "drawing paused..use (F7) to resume" : "drawing resumed..use (F7) to pause again", 2);
}

void CWMainFrame::OnStopDrawing(wxCommandEvent&) {
  CWBriselScrWindow* canvas = GetActiveCanvas();
  if (!canvas || !canvas->StopDrawing()) return;
  ApplyStatus("drawing stopped", 2);
}

void CWMainFrame::SetDrawingState(bool drawing) {
  // The document commands first, then the drawing state over them: the
  // drawing commands exactly while drawing, the document commands not while
  // drawing.
  if (drawing) {
    EnableDocTools(false);
  } else {
    UpdateDocControls();
    // Previous and Next follow the active canvas's history again (they
    // would otherwise stay off after every drawing).
    if (CWBriselScrWindow* canvas = GetActiveCanvas()) canvas->UpdateZoomHistoryTools();
  }
  if (wxAuiToolBar* tb = m_toolbars[kTbDrawPrc]) {
    for (int id : {ID_TOOL_PAUSEDRAW, ID_TOOL_STOPDRAW}) tb->EnableTool(id, drawing && ServesCommand(id));
    tb->Realize();
    tb->Refresh();
  }
  if (CShellMenus* menus = TheShellMenus()) menus->SetDrawingMenus(drawing);
}
