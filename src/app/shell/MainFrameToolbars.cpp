// The main frame's tool bars: the nine docked panes, the tools that follow
// the documents, the mode and the canvas, the zoom box and the depth slider.
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <climits>
#include <cmath>
#include <vector>

#include "app/shell/MainFrame.h"
#include "app/shell/MenuIds.h"
#include "app/shell/ShellMenus.h"
#include "resources/Resources.h"
#include "view/BriselScrWindow.h"

namespace {
// Besides 0, the ids ID_ZOOM_COMBO, wxID_ANY and ID_DEPTH_SLIDER mark controls rather than tools;
// those entries have no label or bitmap.
struct ToolSpec {
  int id;  // 0: separator
  const char* label;
  const char* bitmap;
  // true makes the tool a check item that stays pressed.
  bool check;
};
// name is the dock pane name that OnTogglePane looks up; row and position place the pane in the
// top dock.
struct PaneSpec {
  const char* name;
  const char* caption;
  int row, position;
  std::vector<ToolSpec> tools;
};
// Built once, on the first call. CreateToolbars stores pane p in m_toolbars[p], and later code
// reads it through kTbFile, kTbNavig and the other kTb names. The order here must therefore match
// those indices.
const std::vector<PaneSpec>& Panes() {
  static const std::vector<PaneSpec> panes = {
      {"tbfile", "File Toolbar", 0, 0,
       {{ID_FILE_OPEN, "Open", "open", false}, {ID_TOOL_CLOSE, "Close", "close", false},
        {ID_TOOL_SAVE, "Save", "save", false}, {0, nullptr, nullptr, false}, {ID_TOOL_PRINT, "Print", "print", true}}},
      {"tbnavig", "Navigation Toolbar", 0, 0,
       {{ID_TOOL_SELECT, "Select", "select", true}, {ID_TOOL_ZOOMIN, "Zoom in", "zoomin", true},
        {ID_TOOL_ZOOMOUT, "Zoom out", "zoomout", true}, {ID_TOOL_PAN, "Pan", "pan", true},
        {ID_TOOL_RULER, "Ruler", "ruler", true}}},
      {"tbdisplay", "Display/History Toolbar", 0, 0,
       {{ID_TOOL_REFRESH, "Refresh", "refresh", false}, {ID_TOOL_FIT, "Fit", "fit", false}, {0, nullptr, nullptr, false},
        {ID_TOOL_PREVIOUS, "Previous", "previous", false}, {ID_TOOL_NEXT, "Next", "next", false},
        {0, nullptr, nullptr, false}, {ID_TOOL_ZOOMIN2, "x2 (Z)", "zoomin2", false},
        {ID_ZOOM_COMBO, nullptr, nullptr, false}, {ID_TOOL_ZOOMOUT2, "x1/2 (z)", "zoomout2", false}}},
      {"tbdrawprc", "Draw Process Toolbar", 0, 0,
       {{ID_TOOL_PAUSEDRAW, "Pause Draw", "pausedraw", true}, {ID_TOOL_STOPDRAW, "Stop Draw", "stopdraw", false}}},
      {"tbviewsty", "View Elements Style Toolbar", 2, 1,
       {{ID_TOOL_TEXT, "Show Text", "text", true}, {ID_TOOL_FILLMODE, "Fill/Outline Mode", "fillmode", true},
        {0, nullptr, nullptr, false}, {wxID_ANY, nullptr, nullptr, false}, {ID_DEPTH_SLIDER, nullptr, nullptr, false}}},
      {"tbarrview", "Array View Toolbar", 2, 2,
       {{ID_TOOL_ARRFILL, "Array Fill", "arrfill", true}, {ID_TOOL_ARREDGE, "Array Edges", "arredge", true},
        {ID_TOOL_ARROUTLINE, "Array Outline", "arroutline", true}}},
      {"tbgrid", "Grid Toolbar", 2, 3,
       {{ID_TOOL_GRIDSETUP, "Grid Setup", "IDB_GRIDSETUP", false}, {ID_TOOL_COARSEGRID, "Coarse Grid", "IDB_COARSEGRID", false},
        {ID_TOOL_FINERGRID, "Finer Grid", "IDB_FINERGRID", false}, {ID_TOOL_GRIDONOFF, "Grid On/Off", "IDB_GRIDONOFF", true}}},
      {"tbruler", "Ruler Toolbar", 2, 4,
       {{ID_TOOL_RULER_RMLAST, "Remove Last Ruler", "RULERRMLAST", false},
        {ID_TOOL_RULER_RMALL, "Delete All Rulers", "RULERRMALL", false},
        {ID_TOOL_RULER_OPTIONS, "Ruler Options", "RULEROPTIONS", false}}},
      {"tbhelp", "Help Toolbar", 2, 5, {{ID_TOOL_HELP, "Help", "HELP1", false}}},
  };
  return panes;
}
}  // namespace

void CWMainFrame::CreateToolbars() {
  const auto& panes = Panes();
  for (size_t p = 0; p < panes.size(); ++p) {
    const PaneSpec& spec = panes[p];
    auto* tb = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_DEFAULT_STYLE);
    for (const ToolSpec& t : spec.tools) {
      if (t.id == 0) {
        tb->AddSeparator();
      } else if (t.id == ID_ZOOM_COMBO) {
        // With the zoom and depth controls turned off, the entry is skipped and the member is not
        // set. Every later use checks it for null.
        if (!m_zoomDepthControls) continue;
        m_zoomCombo = new wxComboBox(tb, ID_ZOOM_COMBO, "", wxDefaultPosition, wxSize(80, -1), 0, nullptr, 0,
                                     wxDefaultValidator, "comboBox");
        m_zoomCombo->SetToolTip("Scale");
        tb->AddControl(m_zoomCombo, "");
      } else if (t.id == wxID_ANY) {
        if (!m_zoomDepthControls) continue;
        m_depthLabel = new wxStaticText(tb, wxID_ANY, "1", wxDefaultPosition, wxSize(20, -1),
                                        wxSUNKEN_BORDER | wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "staticText");
        tb->AddControl(m_depthLabel, "");
      } else if (t.id == ID_DEPTH_SLIDER) {
        // GTK cannot draw a slider with ticks 16 pixels high: its own height.
        if (!m_zoomDepthControls) continue;
        // Starts at depth 1 in a 1..20 range; SetDepthRange changes the upper bound later.
        m_depthSlider = new wxSlider(tb, ID_DEPTH_SLIDER, 1, 1, 20, wxDefaultPosition, wxSize(70, -1),
                                     wxSL_HORIZONTAL | wxSL_BOTTOM | wxSL_AUTOTICKS, wxDefaultValidator, "slider");
        m_depthSlider->SetToolTip("Depth");
        tb->AddControl(m_depthSlider, "Depth");
      } else {
        // The label is used as both the tool's text and its short help; the bitmap is looked up by
        // its resource name.
        tb->AddTool(t.id, t.label, LoadResourceBitmap(t.bitmap), t.label, t.check ? wxITEM_CHECK : wxITEM_NORMAL);
      }
    }
    tb->Realize();
    m_toolbars[p] = tb;
    // Layer 10 keeps these panes outside the centre pane.
    wxAuiPaneInfo info = wxAuiPaneInfo().Name(spec.name).Caption(spec.caption).ToolbarPane().Top().Row(spec.row)
                             .Position(spec.position).Layer(10);
    // Only the file tool bar has no close button.
    if (p == kTbFile) info.CloseButton(false);
    m_dock.AddPane(tb, info);
  }
  // (The docking manager made the MDI client its centre pane itself.)
  m_dock.Update();
  // Every tool starts disabled until a document enables it.
  DisableAllTools();
}

void CWMainFrame::EnableEditTools(bool undo, bool redo) {
  for (wxAuiToolBar* tb : m_toolbars) {
    if (!tb) continue;
    if (tb->FindTool(ID_TOOL_UNDO)) tb->EnableTool(ID_TOOL_UNDO, undo);
    if (tb->FindTool(ID_TOOL_REDO)) tb->EnableTool(ID_TOOL_REDO, redo);
  }
}

void CWMainFrame::ToggleToolBar(wxCommandEvent&) {}

// Separators and embedded controls are skipped here; the combo and slider are disabled separately
// below. Only Open stays enabled, plus Help when a handler serves it.
void CWMainFrame::DisableAllTools() {
  for (wxAuiToolBar* tb : m_toolbars) {
    if (!tb) continue;
    for (size_t i = 0; i < tb->GetToolCount(); ++i) {
      wxAuiToolBarItem* item = tb->FindToolByIndex(static_cast<int>(i));
      int id = item->GetId();
      if (item->GetKind() == wxITEM_SEPARATOR || item->GetWindow()) continue;
      bool stays = id == ID_FILE_OPEN || (id == ID_TOOL_HELP && ServesCommand(id));
      tb->EnableTool(id, stays);
    }
    tb->Refresh();
  }
  if (m_zoomCombo) m_zoomCombo->Enable(false);
  if (m_depthSlider) m_depthSlider->Enable(false);
}

// Other tools are enabled only when a handler serves their command. The zoom box needs a
// text-enter handler and the slider a scroll-changed handler. Previous and Next are always
// disabled here; only EnableZoomHistoryTools turns them on.
void CWMainFrame::EnableDocTools(bool enable) {
  auto set = [this](ToolbarPane pane, std::initializer_list<int> ids, bool on) {
    wxAuiToolBar* tb = m_toolbars[pane];
    if (!tb) return;
    // Save and Print have no command behind them: they only follow the document.
    for (int id : ids) tb->EnableTool(id, on && (id == ID_TOOL_SAVE || id == ID_TOOL_PRINT || ServesCommand(id)));
    tb->Realize();
    tb->Refresh();
  };
  set(kTbFile, {ID_TOOL_CLOSE, ID_TOOL_SAVE, ID_TOOL_PRINT}, enable);
  set(kTbNavig, {ID_TOOL_SELECT, ID_TOOL_ZOOMIN, ID_TOOL_ZOOMOUT, ID_TOOL_PAN, ID_TOOL_RULER}, enable);
  set(kTbDisplay, {ID_TOOL_REFRESH, ID_TOOL_FIT, ID_TOOL_ZOOMIN2, ID_TOOL_ZOOMOUT2}, enable);
  set(kTbDisplay, {ID_TOOL_PREVIOUS, ID_TOOL_NEXT}, false);
  if (m_zoomCombo) m_zoomCombo->Enable(enable && ServesCommand(ID_ZOOM_COMBO, wxEVT_TEXT_ENTER));
  set(kTbViewSty, {ID_TOOL_TEXT, ID_TOOL_FILLMODE}, enable);
  if (m_depthSlider) m_depthSlider->Enable(enable && ServesCommand(ID_DEPTH_SLIDER, wxEVT_SCROLL_CHANGED));
  set(kTbArrView, {ID_TOOL_ARRFILL, ID_TOOL_ARREDGE, ID_TOOL_ARROUTLINE}, enable);
  set(kTbGrid, {ID_TOOL_GRIDSETUP, ID_TOOL_COARSEGRID, ID_TOOL_FINERGRID, ID_TOOL_GRIDONOFF}, enable);
  set(kTbRuler, {ID_TOOL_RULER_RMLAST, ID_TOOL_RULER_RMALL, ID_TOOL_RULER_OPTIONS}, enable);
}

// The loop needs kModeBrowse..kModeRuler to be 0..4 and the five tool ids to be consecutive from
// ID_TOOL_SELECT. A mode past ruler releases all five.
void CWMainFrame::SyncToolStates(CWBriselScrWindow* canvas) {
  if (wxAuiToolBar* tb = m_toolbars[kTbNavig]) {
    // The tools of browse, zoom in, zoom out, pan and ruler, in that order.
    for (int i = 0; i <= static_cast<int>(InteractionMode::kModeRuler); ++i)
      tb->ToggleTool(ID_TOOL_SELECT + i, static_cast<int>(m_mode) == i);
    tb->Realize();
    tb->Refresh();
  }
  // With a null canvas only the navigation tools and the two controls are touched.
  if (canvas) {
    if (wxAuiToolBar* tb = m_toolbars[kTbArrView]) {
      const ArrayDisplayMode mode = canvas->GetArrayDisplayMode();
      tb->ToggleTool(ID_TOOL_ARRFILL, mode == ArrayDisplayMode::kArrayFill);
      tb->ToggleTool(ID_TOOL_ARREDGE, mode == ArrayDisplayMode::kArrayEdges);
      tb->ToggleTool(ID_TOOL_ARROUTLINE, mode == ArrayDisplayMode::kArrayOutline);
      tb->Realize();
      tb->Refresh();
    }
    if (wxAuiToolBar* tb = m_toolbars[kTbViewSty]) {
      tb->ToggleTool(ID_TOOL_TEXT, canvas->GetShowText());
      tb->ToggleTool(ID_TOOL_FILLMODE, canvas->GetOutlineOnly());
      tb->Realize();
      tb->Refresh();
    }
  }
  if (m_zoomCombo) m_zoomCombo->Refresh();
  if (m_depthSlider) m_depthSlider->Refresh();
}

void CWMainFrame::OnTogglePane(wxCommandEvent& event) {
  CShellMenus* menus = TheShellMenus();
  if (!menus || !menus->GetToolbarsMenu()) return;
  // Eleven names, while Panes creates nine. tblayers and tbundoredo find no pane, so IsOk fails
  // and their command does nothing. The ID_PANE_ ids must follow this order.
  static const char* const kNames[] = {"tbfile",    "tbnavig",   "tbdisplay", "tblayers",   "tbdrawprc", "tbviewsty",
                                       "tbarrview", "tbgrid",    "tbundoredo", "tbruler",   "tbhelp"};
  int i = event.GetId() - ID_PANE_FIRST;
  if (i < 0 || i >= static_cast<int>(WXSIZEOF(kNames))) return;
  wxAuiPaneInfo& pane = m_dock.GetPane(kNames[i]);
  if (!pane.IsOk()) return;
  pane.Show(!pane.IsShown());
  m_dock.Update();
}

// Each direction also needs a handler for its command.
void CWMainFrame::EnableZoomHistoryTools(bool previous, bool next) {
  wxAuiToolBar* tb = m_toolbars[kTbDisplay];
  if (!tb) return;
  tb->EnableTool(ID_TOOL_PREVIOUS, previous && ServesCommand(ID_TOOL_PREVIOUS));
  tb->EnableTool(ID_TOOL_NEXT, next && ServesCommand(ID_TOOL_NEXT));
  tb->Realize();
  tb->Refresh();
}

void CWMainFrame::ShowZoomPercent(double percent) {
  if (!m_zoomCombo) return;
  // Truncated toward zero; a value no int holds shows the nearest bound.
  int whole = percent >= 2147483647.0 ? INT_MAX : percent <= -2147483648.0 ? INT_MIN
              : std::isnan(percent) ? 0 : static_cast<int>(percent);
  wxString text = wxString::Format("%d%%", whole);
  // The match is case-sensitive; a value already listed is only selected, not added again.
  int found = m_zoomCombo->FindString(text, true);
  if (found != wxNOT_FOUND) {
    m_zoomCombo->SetSelection(found);
    return;
  }
  // At most 16 entries; the first one shown stays.
  int count = static_cast<int>(m_zoomCombo->GetCount());
  // At 16 entries, index 1 is deleted before the append, so the list stays at 16 and entry 0 is
  // kept.
  if (count > 15) m_zoomCombo->Delete(static_cast<unsigned>(count - 15));
  m_zoomCombo->Append(text);
  m_zoomCombo->SetSelection(static_cast<int>(m_zoomCombo->GetCount()) - 1);
}

// A count of zero or less is ignored. The lower bound stays 1, and m_depth is not adjusted to the
// new range.
void CWMainFrame::SetDepthRange(int n) {
  if (n > 0 && m_depthSlider) m_depthSlider->SetRange(1, n);
}

// Moves the slider as well; SetDepthValue below updates only the stored value and the label.
void CWMainFrame::SetDepth(int n) {
  if (m_depthSlider) m_depthSlider->SetValue(n);
  m_depth = n;
  ShowDepthValue(n);
}

void CWMainFrame::SetDepthValue(int n) {
  m_depth = n;
  ShowDepthValue(n);
}

void CWMainFrame::ShowDepthValue(int n) {
  if (m_depthLabel) m_depthLabel->SetLabel(wxString::Format("%d", n));
}
