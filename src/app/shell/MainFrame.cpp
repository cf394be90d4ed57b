#include "app/shell/MainFrame.h"

#include <wx/combobox.h>
#include <wx/dynlib.h>
#include <wx/log.h>
#include <climits>
#include <cmath>
#include <vector>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "app/shell/ChildFrame.h"
#include "app/shell/HelpDialogs.h"
#include "app/shell/MenuIds.h"
#include "app/shell/ShellMenus.h"
#include "remote/RemoteServer.h"
#include "resources/Resources.h"
#include "document/BriselDoc.h"
#include "view/BriselScrWindow.h"
#include "view/DravikThd.h"
#include "view/CanvasLayersDialog.h"
#include "view/CanvasStructureDialogs.h"
#include "view3d/View3DLaunch.h"

wxIMPLEMENT_CLASS(CWMainFrame, wxDocMDIParentFrame);

// clang-format off
wxBEGIN_EVENT_TABLE(CWMainFrame, wxDocMDIParentFrame)
  // File
  EVT_MENU(ID_FILE_CLOSE, CWMainFrame::OnCloseDoc)
  EVT_MENU(ID_FILE_CLOSE_ALL, CWMainFrame::CloseAllDocs)
  EVT_TOOL(ID_TOOL_CLOSE, CWMainFrame::OnCloseDoc)
  EVT_MENU(ID_FILE_SAVE_IMAGE, CWMainFrame::OnSaveAsImage)
  EVT_MENU(ID_FILE_PRINT, CWMainFrame::OnPrint)
  EVT_MENU(ID_FILE_PRINT_PREVIEW, CWMainFrame::OnPrintPreview)
  EVT_MENU(ID_FILE_PRINTER_SETUP, CWMainFrame::OnPrinterSetup)
  EVT_MENU(ID_FILE_PAGE_SETUP, CWMainFrame::OnPageSetup)
  // View: canvas commands and tools
  EVT_MENU(ID_VIEW_REFRESH, CWMainFrame::OnRefresh)
  EVT_MENU(ID_TOOL_REFRESH, CWMainFrame::OnRefresh)
  EVT_MENU(ID_ZOOM_FIT, CWMainFrame::OnFit)
  EVT_MENU(ID_TOOL_FIT, CWMainFrame::OnFit)
  EVT_MENU(ID_TOOL_PREVIOUS, CWMainFrame::OnZoomPrevious)
  EVT_MENU(ID_TOOL_NEXT, CWMainFrame::OnZoomNext)
  EVT_MENU(ID_ZOOM_IN2X, CWMainFrame::OnZoomIn2x)
  EVT_MENU(ID_TOOL_ZOOMIN2, CWMainFrame::OnZoomIn2x)
  EVT_MENU(ID_ZOOM_OUT2X, CWMainFrame::OnZoomOut2x)
  EVT_MENU(ID_TOOL_ZOOMOUT2, CWMainFrame::OnZoomOut2x)
  EVT_MENU(ID_ARRAY_FILL, CWMainFrame::OnArrayFill)
  EVT_MENU(ID_TOOL_ARRFILL, CWMainFrame::OnArrayFill)
  EVT_MENU(ID_ARRAY_EDGES, CWMainFrame::OnArrayEdges)
  EVT_MENU(ID_TOOL_ARREDGE, CWMainFrame::OnArrayEdges)
  EVT_MENU(ID_ARRAY_OUTLINE, CWMainFrame::OnArrayOutline)
  EVT_MENU(ID_TOOL_ARROUTLINE, CWMainFrame::OnArrayOutline)
  EVT_MENU(ID_VIEW_TEXT, CWMainFrame::OnToggleText)
  EVT_MENU(ID_TOOL_TEXT, CWMainFrame::OnToggleText)
  EVT_MENU(ID_VIEW_FILL_MODE, CWMainFrame::OnToggleFillMode)
  EVT_MENU(ID_TOOL_FILLMODE, CWMainFrame::OnToggleFillMode)
  EVT_MENU(ID_TOOL_COARSEGRID, CWMainFrame::OnCoarseGrid)
  EVT_MENU(ID_TOOL_FINERGRID, CWMainFrame::OnFinerGrid)
  EVT_MENU(ID_TOOL_GRIDONOFF, CWMainFrame::OnGridOnOff)
  EVT_COMMAND_SCROLL_CHANGED(ID_DEPTH_SLIDER, CWMainFrame::OnDepthSlider)
  EVT_COMMAND_SCROLL_THUMBRELEASE(wxID_ANY, CWMainFrame::OnDepthSlider)
  EVT_TEXT_ENTER(ID_ZOOM_COMBO, CWMainFrame::OnZoomTextEnter)
  // View: panes and status bar
  EVT_MENU_RANGE(ID_PANE_FIRST, ID_PANE_LAST, CWMainFrame::OnTogglePane)
  EVT_MENU(ID_VIEW_STATUSBAR, CWMainFrame::ToggleStatusBar)
  // Interaction modes
  EVT_MENU(ID_MODE_BROWSE, CWMainFrame::OnModeBrowse)
  EVT_MENU(ID_MODE_ZOOMIN, CWMainFrame::OnModeZoomIn)
  EVT_MENU(ID_MODE_ZOOMOUT, CWMainFrame::OnModeZoomOut)
  EVT_MENU(ID_MODE_PAN, CWMainFrame::OnModePan)
  EVT_MENU(ID_MODE_RULER, CWMainFrame::OnModeRuler)
  EVT_TOOL(ID_TOOL_SELECT, CWMainFrame::OnModeBrowse)
  EVT_TOOL(ID_TOOL_ZOOMIN, CWMainFrame::OnModeZoomIn)
  EVT_TOOL(ID_TOOL_ZOOMOUT, CWMainFrame::OnModeZoomOut)
  EVT_TOOL(ID_TOOL_PAN, CWMainFrame::OnModePan)
  EVT_TOOL(ID_TOOL_RULER, CWMainFrame::OnModeRuler)
  EVT_MENU_RANGE(ID_EDIT_TOOL_FIRST, ID_EDIT_TOOL_LAST, CWMainFrame::OnEditTool)
  // Settings
  EVT_MENU(ID_SET_PREFERENCES, CWMainFrame::ShowPreferences)
  // Help
  EVT_MENU(ID_HELP_ABOUT, CWMainFrame::OnAbout)
  EVT_MENU(ID_TOOL_HELP, CWMainFrame::OnAbout)
  EVT_MENU(ID_HELP_SUPPORT, CWMainFrame::OnSupport)
  EVT_MENU(ID_HELP_UPGRADE, CWMainFrame::OnCheckUpgrade)
  EVT_MENU(ID_HELP_WEB, CWMainFrame::OnWebHome)
  // Drawing
  EVT_MENU(ID_DRAW_PAUSE, CWMainFrame::OnPauseResumeDrawing)
  EVT_MENU(ID_TOOL_PAUSEDRAW, CWMainFrame::OnPauseResumeDrawing)
  EVT_MENU(ID_DRAW_STOP, CWMainFrame::OnStopDrawing)
  EVT_MENU(ID_TOOL_STOPDRAW, CWMainFrame::OnStopDrawing)
  EVT_MENU(ID_SET_3DVIEW, CWMainFrame::OnShow3DView)
  EVT_MENU(ID_3D_OPTIONS, CWMainFrame::On3DCommand)
  EVT_MENU_RANGE(ID_3D_ZOOM_IN, ID_3D_RESET, CWMainFrame::On3DCommand)
  EVT_MENU(ID_SET_LAYERS, CWMainFrame::OnLayers)
  EVT_MENU(ID_SET_HIERARCHY, CWMainFrame::OnStructureDialog)
  EVT_MENU(ID_SET_STRUCTURES, CWMainFrame::OnStructureDialog)
wxEND_EVENT_TABLE()
// clang-format on

CWMainFrame* GetMainFrame() { return dynamic_cast<CWMainFrame*>(&DocumentHost()); }

CWMainFrame::CWMainFrame(wxDocManager* manager, wxFrame* parent, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxDocMDIParentFrame(manager, parent, wxID_ANY, title, pos, size, style, "myFrame") {
  InitMembers();
  TheViewHost = this;
  m_dock.SetManagedWindow(this);
  CreateToolbars();
  The3DViewHost = this;
}

CWMainFrame::~CWMainFrame() {
  StopServer();
  // The loading options are the frame's own again.
  delete m_preferences;
  m_preferences = nullptr;
  // No drawing outlives the frame (canvases normally stop theirs on closing).
  CWDravikThd::StopAll();
  // The docking manager lets go of the frame before the tool bars go.
  m_dock.UnInit();
  if (TheShellMenus) TheShellMenus->FrameGoing(this);
  CloseProgress();
  if (TheViewHost == this) TheViewHost = nullptr;
  if (The3DViewHost == this) The3DViewHost = nullptr;
  if (&DocumentHost() == this) InstallDocumentHost(nullptr);
}

void CWMainFrame::InitMembers() {
  m_textFont = m_axisFont = m_rulerFont = *wxNORMAL_FONT;
  m_currentCanvas = nullptr;
  m_loadCondition = 1;
  m_bgColour = wxColour(192, 192, 192);
  m_axisColour = wxColour(0, 0, 128);
  m_rulerColour = wxColour(255, 0, 0);
  m_interactiveLoad = true;
  m_onlyLoad = false;
  m_drawOrigin = m_drawAxis = m_skipScan = m_progressivePaint = true;
  m_drawGrid = false;
  m_gridSpacing = 10.0f;
  m_minFeature = 10;
  m_mode = 0;
  m_depth = 0;
  m_3dLight[0] = 0.0f;
  m_3dLight[1] = 1.0f;
  m_3dLight[2] = 0.0f;
  m_3dHeightAll = 1.0f;
  m_3dTopBottomWire = m_3dSideWire = m_3dShowAxis = true;
  m_3dRotateOrigin = false;
  m_3dAxisColour = wxColour(255, 255, 255);
  m_3dBgColour = wxColour(0, 0, 0);
  m_serverPort = -1;
  // Stock cursors by their toolkit identifiers, the others drawn by us.
  // Entry 1 is the stock magnifier from the start (the zoom modes would put
  // it there), so the drawing thread never reads an entry being replaced.
  m_cursors[0] = wxCursor(wxCURSOR_HAND);
  m_cursors[1] = wxCursor(wxCURSOR_MAGNIFIER);
  m_cursors[2] = wxCursor(wxCURSOR_PENCIL);
  m_cursors[3] = LoadResourceCursor("CURSOR_SELOBJECT");
  m_cursors[4] = LoadResourceCursor("CURSOR_SEL_OBJ_INSIDE_STAGE");
  m_cursors[5] = LoadResourceCursor("CURSOR_MOVECORNER");
  m_cursors[6] = LoadResourceCursor("CURSOR_DRAWPOLY");
  m_cursors[7] = LoadResourceCursor("CURSOR_MYCROSS");
  m_cursors[8] = wxCursor(wxCURSOR_IBEAM);
  m_cursors[9] = wxCursor(wxCURSOR_SIZING);
  m_cursors[10] = LoadResourceCursor("CURSOR_MOVECORNER_PLUS");
  m_cursors[11] = LoadResourceCursor("CURSOR_MOVECORNER_MINUS");
}

bool CWMainFrame::ServesCommand(int id, wxEventType type) const {
  // The document manager opens files; the toolkit frame exits.
  if (type == wxEVT_MENU && (id == ID_FILE_OPEN || id == ID_FILE_EXIT || (id >= wxID_FILE1 && id <= wxID_FILE9)))
    return true;
  for (const wxEventTable* table = GetEventTable(); table; table = table->baseTable) {
    for (const wxEventTableEntry* e = table->entries; e->m_fn; ++e) {
      if (e->m_eventType != type) continue;
      bool inRange = e->m_lastId != wxID_ANY ? (id >= e->m_id && id <= e->m_lastId) : id == e->m_id;
      if (inRange) return true;
    }
  }
  return false;
}

bool CWMainFrame::TryAfter(wxEvent& event) {
  if (wxDocMDIParentFrame::TryAfter(event)) return true;
  if (event.GetEventType() != wxEVT_MENU) return false;
  for (const AccelRecord& r : AcceleratorRecords()) {
    if (r.command == event.GetId()) return true;
  }
  return false;
}

bool CWMainFrame::HasDocuments() const {
  wxDocManager* manager = GetDocumentManager();
  return manager && !manager->GetDocuments().IsEmpty();
}

// ---- tool bars

namespace {
struct ToolSpec {
  int id;  // 0: separator
  const char* label;
  const char* bitmap;
  bool check;
};
struct PaneSpec {
  const char* name;
  const char* caption;
  int row, position;
  std::vector<ToolSpec> tools;
};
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
        m_depthSlider = new wxSlider(tb, ID_DEPTH_SLIDER, 1, 1, 20, wxDefaultPosition, wxSize(70, -1),
                                     wxSL_HORIZONTAL | wxSL_BOTTOM | wxSL_AUTOTICKS, wxDefaultValidator, "slider");
        m_depthSlider->SetToolTip("Depth");
        tb->AddControl(m_depthSlider, "Depth");
      } else {
        tb->AddTool(t.id, t.label, LoadResourceBitmap(t.bitmap), t.label, t.check ? wxITEM_CHECK : wxITEM_NORMAL);
      }
    }
    tb->Realize();
    m_toolbars[p] = tb;
    wxAuiPaneInfo info = wxAuiPaneInfo().Name(spec.name).Caption(spec.caption).ToolbarPane().Top().Row(spec.row)
                             .Position(spec.position).Layer(10);
    if (p == kTbFile) info.CloseButton(false);
    m_dock.AddPane(tb, info);
  }
  // (The docking manager made the MDI client its centre pane itself.)
  m_dock.Update();
  DisableAllTools();
}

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

// ---- interaction modes

const wxCursor& CWMainFrame::GetModeCursor() const {
  switch (m_mode) {
    case 1:
    case 2: return m_cursors[1];
    case 3: return m_cursors[0];
    case 4:
    case 12: return m_cursors[7];
    case 5: return m_cursors[3];
    case 6: return m_cursors[5];
    case 7:
    case 8: return m_cursors[6];
    case 9:
    case 11: return m_cursors[2];
    case 10: return m_cursors[8];
    case 13: return m_cursors[10];
    case 14: return m_cursors[11];
    default: return *wxSTANDARD_CURSOR;
  }
}

void CWMainFrame::SetCursorOnCanvases(const wxCursor& cursor) {
  wxDocManager* manager = GetDocumentManager();
  if (!GetMainFrame() || !manager) return;
  for (wxObject* obj : manager->GetDocuments()) {
    auto* doc = static_cast<wxDocument*>(obj);
    auto* view = dynamic_cast<CWBriselView*>(doc->GetFirstView());
    if (view && view->GetCanvas()) view->GetCanvas()->SetCursor(cursor);
  }
}

void CWMainFrame::EnterMode(int mode, const wxCursor& cursor) {
  m_mode = mode;
  SetCursorOnCanvases(cursor);
  SyncToolStates(nullptr);
  // Document items come on only with a document open.
  if (TheShellMenus) TheShellMenus->EnableDocMenus(HasDocuments(), this);
}

void CWMainFrame::OnModeBrowse(wxCommandEvent&) { EnterMode(0, *wxSTANDARD_CURSOR); }
void CWMainFrame::OnModeZoomIn(wxCommandEvent&) { EnterMode(1, m_cursors[1]); }
void CWMainFrame::OnModeZoomOut(wxCommandEvent&) { EnterMode(2, m_cursors[1]); }
void CWMainFrame::OnModePan(wxCommandEvent&) { EnterMode(3, m_cursors[0]); }
void CWMainFrame::OnModeRuler(wxCommandEvent&) { EnterMode(4, m_cursors[7]); }

void CWMainFrame::SetMode(int mode) {
  switch (mode) {
    case 1: EnterMode(1, m_cursors[1]); break;
    case 2: EnterMode(2, m_cursors[1]); break;
    case 3: EnterMode(3, m_cursors[0]); break;
    case 4: EnterMode(4, m_cursors[7]); break;
    default: EnterMode(0, *wxSTANDARD_CURSOR); break;
  }
}

void CWMainFrame::SetInsertMode() { EnterMode(11, m_cursors[2]); }

void CWMainFrame::OnEditTool(wxCommandEvent& event) {
  int id = event.GetId();
  if (id < ID_EDIT_TOOL_FIRST || id > ID_EDIT_TOOL_LAST) return;
  // No edit tool bar is built: only the mode changes.
  m_mode = 5 + (id - ID_EDIT_TOOL_FIRST);
}

void CWMainFrame::SyncToolStates(CWBriselScrWindow* canvas) {
  if (wxAuiToolBar* tb = m_toolbars[kTbNavig]) {
    for (int i = 0; i <= 4; ++i) tb->ToggleTool(ID_TOOL_SELECT + i, m_mode == i);
    tb->Realize();
    tb->Refresh();
  }
  if (canvas) {
    if (wxAuiToolBar* tb = m_toolbars[kTbArrView]) {
      int mode = canvas->GetArrayDisplayMode();
      tb->ToggleTool(ID_TOOL_ARRFILL, mode == 0);
      tb->ToggleTool(ID_TOOL_ARREDGE, mode == 1);
      tb->ToggleTool(ID_TOOL_ARROUTLINE, mode == 2);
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

// ---- panes, status bar, menu bar

void CWMainFrame::OnTogglePane(wxCommandEvent& event) {
  if (!TheShellMenus || !TheShellMenus->GetToolbarsMenu()) return;
  static const char* const kNames[] = {"tbfile",    "tbnavig",   "tbdisplay", "tblayers",   "tbdrawprc", "tbviewsty",
                                       "tbarrview", "tbgrid",    "tbundoredo", "tbruler",   "tbhelp"};
  int i = event.GetId() - ID_PANE_FIRST;
  if (i < 0 || i >= static_cast<int>(WXSIZEOF(kNames))) return;
  wxAuiPaneInfo& pane = m_dock.GetPane(kNames[i]);
  if (!pane.IsOk()) return;
  pane.Show(!pane.IsShown());
  m_dock.Update();
}

void CWMainFrame::ToggleStatusBar(wxCommandEvent&) {
  if (!TheShellMenus || !TheShellMenus->GetViewMenu()) return;
  ToggleStatusBar();
}

void CWMainFrame::ToggleStatusBar() {
  // Also while the menu bar is hidden (the remote control): the item's
  // check follows when there is one.
  wxStatusBar* bar = GetStatusBar();
  if (!bar) return;
  bool show = !bar->IsShown();
  bar->Show(show);
  if (TheShellMenus && TheShellMenus->GetViewMenu()) TheShellMenus->GetViewMenu()->Check(ID_VIEW_STATUSBAR, show);
  SendSizeEvent(wxSEND_EVENT_POST);
}

void CWMainFrame::ToggleMenuBar() {
  if (!TheShellMenus || !TheShellMenus->GetMenuBar()) return;
  if (m_menuBarShown) {
    // GTK shows an attached bar again at the next idle time: a hidden bar is
    // detached instead, and the frame keeps its own shown flag.
    TheShellMenus->DeleteMenus();
    SetMenuBar(nullptr);
    m_menuBarShown = false;
  } else {
    TheShellMenus->CreateMenus(false);
    m_menuBarShown = true;
  }
  SendSizeEvent(wxSEND_EVENT_POST);
}

void CWMainFrame::CreateStatusLine() {
  CreateStatusBar(3, wxSTB_DEFAULT_STYLE, 0, "status_line");
}

// ---- progress and pause

void CWMainFrame::OpenProgress(const std::string& title, const std::string& message, int maximum, int style) {
  OpenProgress(wxString::FromUTF8(title.c_str()), wxString::FromUTF8(message.c_str()), nullptr, maximum, style);
}

wxProgressDialog* CWMainFrame::OpenProgress(const wxString& title, const wxString& message, wxWindow* parent,
                                            int maximum, int style) {
  CloseProgress();
  m_progress = new wxProgressDialog(title, message, maximum, parent ? parent : this, style);
  return m_progress;
}

void CWMainFrame::ShowProgress(bool show) {
  if (m_progress) m_progress->Show(show);
}

bool CWMainFrame::UpdateProgress(int percent) {
  if (!m_progress) return true;
  // Update lets the dialog handle its pending events, so Cancel is seen.
  return m_progress->Update(percent);
}

void CWMainFrame::CloseProgress() {
  if (!m_progress) return;
  wxProgressDialog* dlg = m_progress;
  m_progress = nullptr;
  // Deleted now, not at the next idle time: that may fall inside a modal
  // dialog's loop (the selection dialogs close the progress of their fill
  // before they run), while the progress dialog must go in the event loop
  // it was made in.
  delete dlg;
}

bool CWMainFrame::QueryResume() {
  if (!m_progress) return false;
  if (Ask("Would you like to resume process?", "Pause", wxYES_NO | wxYES_DEFAULT) == wxYES) {
    m_progress->Resume();
    return true;
  }
  CloseProgress();
  return false;
}

int CWMainFrame::Ask(const wxString& message, const wxString& caption, long style) {
  if (m_ask) return m_ask(message, caption, style);
  return wxMessageBox(message, caption, style, this);
}

bool CWMainFrame::AskYesNo(const std::string& caption, const std::string& message) {
  return Ask(wxString::FromUTF8(message.c_str()), wxString::FromUTF8(caption.c_str()), wxYES_NO) == wxYES;
}

void CWMainFrame::ShowMessage(const std::string& caption, const std::string& message, bool isError) {
  Ask(wxString::FromUTF8(message.c_str()), wxString::FromUTF8(caption.c_str()),
      wxOK | (isError ? wxICON_ERROR : wxICON_INFORMATION));
}

// ---- status bar

void CWMainFrame::SetStatusLine(const char* text, int field) {
  if (!text) return;
  wxString s = wxString::FromUTF8(text);
  if (wxIsMainThread()) {
    ApplyStatus(s, field);
    return;
  }
  // Only the GUI thread touches the bar: hand the text over (as bytes of our
  // own) in the order written.
  std::string bytes = s.utf8_string();
  CallAfter([this, bytes, field]() { ApplyStatus(wxString::FromUTF8(bytes.c_str()), field); });
}

void CWMainFrame::ApplyStatus(const wxString& text, int field) {
  wxStatusBar* bar = GetStatusBar();
  // The bar asserts on a field it does not have: such a text goes nowhere.
  if (!bar || field < 0 || field >= bar->GetFieldsCount()) return;
  bar->SetStatusText(text, field);
}

void CWMainFrame::ShowBusyCursor() {
  if (!wxIsBusy()) SetCursor(*wxHOURGLASS_CURSOR);
}

void CWMainFrame::RestoreModeCursor() { SetCursor(wxNullCursor); }

// ---- views

wxDocMDIChildFrame* CWMainFrame::CreateChildFrame(wxDocument* doc, wxView* view) {
  auto* child = new CWBriselDocMDIChildFrame(doc, view, this, wxID_ANY, "Child Frame", wxDefaultPosition,
                                             wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame");
  wxIcon icon = LoadResourceIcon("CHRT_ICN");
  if (icon.IsOk()) child->SetIcon(icon);
  return child;
}

CWBriselScrWindow* CWMainFrame::CreateCanvas(CWBriselView* view, wxDocMDIChildFrame* frame) {
  auto* canvas = new CWBriselScrWindow(view, frame, wxPoint(0, 0), frame->GetClientSize(), 0);
  canvas->SetCursor(wxCursor(wxCURSOR_PENCIL));
  return canvas;
}

void CWMainFrame::CloseDocOfView(CWBriselView* view) {
  if (!view || !view->GetDocument()) return;
  if (wxDocManager* manager = GetDocumentManager()) manager->CloseDocument(view->GetDocument(), true);
}

void CWMainFrame::OnCloseDoc(wxCommandEvent&) {
  wxDocManager* manager = GetDocumentManager();
  if (!manager) return;
  if (wxDocument* doc = manager->GetCurrentDocument()) manager->CloseDocument(doc);
  UpdateDocControls();
}

void CWMainFrame::CloseAllDocs(wxCommandEvent&) {
  wxDocManager* manager = GetDocumentManager();
  if (!manager) return;
  // The last listed first; a forced close always takes the document off the
  // list, so the loop ends.
  while (!manager->GetDocuments().IsEmpty()) {
    auto* doc = static_cast<wxDocument*>(manager->GetDocuments().GetLast()->GetData());
    manager->CloseDocument(doc, true);
  }
  UpdateDocControls();
}

CWBriselScrWindow* CWMainFrame::DialogCanvas() const {
  // The canvas of the active view, else the one last drawn.
  CWBriselScrWindow* canvas = GetCurrentCanvas();
  wxDocManager* manager = GetDocumentManager();
  if (auto* view = manager ? dynamic_cast<CWBriselView*>(manager->GetCurrentView()) : nullptr) {
    if (view->GetCanvas()) canvas = view->GetCanvas();
  }
  return canvas;
}

void CWMainFrame::OnLayers(wxCommandEvent&) { ShowLayersDialog(DialogCanvas()); }

void CWMainFrame::OnStructureDialog(wxCommandEvent& event) {
  if (event.GetId() == ID_SET_HIERARCHY) {
    ShowHierarchyDialog(DialogCanvas());
  } else {
    ShowSwitchDialog(DialogCanvas());
  }
}

void CWMainFrame::UpdateDocControls() {
  bool open = HasDocuments();
  if (wxAuiToolBar* tb = m_toolbars[kTbDrawPrc]) {
    tb->ToggleTool(ID_TOOL_PAUSEDRAW, false);
    tb->Realize();
  }
  EnableDocTools(open);
  if (TheShellMenus) TheShellMenus->EnableDocMenus(open, nullptr);
  if (!open) ApplyStatus("", 1);
}

CWBriselScrWindow* CWMainFrame::GetActiveCanvas() const {
  wxDocManager* manager = GetDocumentManager();
  auto* view = manager ? dynamic_cast<CWBriselView*>(manager->GetCurrentView()) : nullptr;
  return view ? view->GetCanvas() : nullptr;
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
  if (TheShellMenus) TheShellMenus->SetDrawingMenus(drawing);
}

View3DOptions CWMainFrame::Get3DOptions() const {
  View3DOptions o;
  o.topBottomWireframe = m_3dTopBottomWire;
  o.sideWireframe = m_3dSideWire;
  o.rotateAboutOrigin = m_3dRotateOrigin;
  for (int i = 0; i < 3; ++i) o.light[i] = m_3dLight[i];
  o.background = m_3dBgColour;
  o.axis = m_3dAxisColour;
  o.showAxis = m_3dShowAxis;
  return o;
}

namespace {
CWBriselDoc* CurrentLayoutDoc(wxDocManager* manager) {
  return manager ? dynamic_cast<CWBriselDoc*>(manager->GetCurrentDocument()) : nullptr;
}
}  // namespace

bool CWMainFrame::LoadOpenGL(const char* library) {
  wxDynamicLibrary probe;
  {
    wxLogNull quiet;
    if (probe.Load(library, wxDL_DEFAULT | wxDL_VERBATIM | wxDL_QUIET)) {
      probe.Unload();
      return true;
    }
  }
  Ask(wxString::Format("Library %s is not loaded!", library), "Load error!", wxOK | wxICON_ERROR);
  return false;
}

void CWMainFrame::OnShow3DView(wxCommandEvent&) {
  if (!LoadOpenGL()) return;
  CWBriselDoc* doc = CurrentLayoutDoc(GetDocumentManager());
  if (!doc) return;
  Show3DView(doc);
}

void CWMainFrame::On3DCommand(wxCommandEvent& event) {
  CWBriselDoc* doc = CurrentLayoutDoc(GetDocumentManager());
  switch (event.GetId()) {
    case ID_3D_OPTIONS: Set3DViewOptions(doc); break;
    case ID_3D_ZOOM_IN: Send3DKey(doc, 'Z'); break;
    case ID_3D_ZOOM_OUT: Send3DKey(doc, 'z'); break;
    case ID_3D_FIT: Send3DKey(doc, 'f'); break;
    case ID_3D_RESET: Send3DKey(doc, 'r'); break;
    default: break;
  }
}

// ---- view commands

void CWMainFrame::OnRefresh(wxCommandEvent&) {
  CWBriselScrWindow* canvas = GetActiveCanvas();
  if (!canvas || canvas->HasDrawingThread()) return;
  canvas->Redraw();
}

void CWMainFrame::OnFit(wxCommandEvent&) {
  CWBriselScrWindow* canvas = GetActiveCanvas();
  if (!canvas || canvas->HasDrawingThread()) return;
  if (m_zoomCombo) m_zoomCombo->Clear();
  canvas->FitToWindow();
}

void CWMainFrame::OnZoomPrevious(wxCommandEvent&) {
  if (CWBriselScrWindow* canvas = GetActiveCanvas()) canvas->ZoomPrevious();
}

void CWMainFrame::OnZoomNext(wxCommandEvent&) {
  if (CWBriselScrWindow* canvas = GetActiveCanvas()) canvas->ZoomNext();
}

void CWMainFrame::OnZoomIn2x(wxCommandEvent&) {
  if (CWBriselScrWindow* canvas = GetActiveCanvas()) canvas->ZoomIn2x();
}

void CWMainFrame::OnZoomOut2x(wxCommandEvent&) {
  if (CWBriselScrWindow* canvas = GetActiveCanvas()) canvas->ZoomOut2x();
}

namespace {
// A display setting of the active canvas changes; tools and menus follow it.
template <typename Change>
void ChangeDisplay(CWMainFrame* frame, CWBriselScrWindow* canvas, Change change) {
  if (!canvas) return;
  change(canvas);
  frame->SyncToolStates(canvas);
  if (TheShellMenus) TheShellMenus->SyncViewMenus(canvas);
}
}  // namespace

void CWMainFrame::OnArrayFill(wxCommandEvent&) {
  ChangeDisplay(this, GetActiveCanvas(), [](CWBriselScrWindow* c) { c->SetArrayFillMode(); });
}

void CWMainFrame::OnArrayEdges(wxCommandEvent&) {
  ChangeDisplay(this, GetActiveCanvas(), [](CWBriselScrWindow* c) { c->SetArrayEdgesMode(); });
}

void CWMainFrame::OnArrayOutline(wxCommandEvent&) {
  ChangeDisplay(this, GetActiveCanvas(), [](CWBriselScrWindow* c) { c->SetArrayOutlineMode(); });
}

void CWMainFrame::OnToggleText(wxCommandEvent&) {
  ChangeDisplay(this, GetActiveCanvas(), [](CWBriselScrWindow* c) { c->ToggleText(); });
}

void CWMainFrame::OnToggleFillMode(wxCommandEvent&) {
  ChangeDisplay(this, GetActiveCanvas(), [](CWBriselScrWindow* c) { c->ToggleOutlineMode(); });
}

namespace {
// A spacing the grid can be drawn with: positive and finite.
bool UsableSpacing(float spacing) { return std::isfinite(spacing) && spacing > 0.0f; }
}  // namespace

void CWMainFrame::OnCoarseGrid(wxCommandEvent&) {
  // A spacing that would overflow (or underflow below) is not taken.
  if (!UsableSpacing(m_gridSpacing * 2.0f)) return;
  m_gridSpacing *= 2.0f;
  ApplyViewSettings();
}

void CWMainFrame::OnFinerGrid(wxCommandEvent&) {
  if (!UsableSpacing(m_gridSpacing * 0.5f)) return;
  m_gridSpacing *= 0.5f;
  ApplyViewSettings();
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

CWBriselScrWindow* CWMainFrame::GetCurrentCanvas() const {
  // A closed view's canvas is gone: only a canvas of an open document counts.
  wxDocManager* manager = GetDocumentManager();
  if (!m_currentCanvas || !manager) return nullptr;
  for (wxObject* obj : manager->GetDocuments()) {
    for (wxView* v : static_cast<wxDocument*>(obj)->GetViewsVector()) {
      auto* view = dynamic_cast<CWBriselView*>(v);
      if (view && view->GetCanvas() == m_currentCanvas) return m_currentCanvas;
    }
  }
  return nullptr;
}

void CWMainFrame::SetCurrentCanvas(CWBriselScrWindow* canvas) {
  m_currentCanvas = canvas;
  if (!canvas) return;
  SyncToolStates(canvas);
  if (TheShellMenus) TheShellMenus->SyncViewMenus(canvas);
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
      canvas->SetDrawAxis(m_drawAxis);
      canvas->SetProgressive(i == 0 ? m_progressivePaint : false);
      canvas->Redraw();
    }
    ++i;
  }
}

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
  int found = m_zoomCombo->FindString(text, true);
  if (found != wxNOT_FOUND) {
    m_zoomCombo->SetSelection(found);
    return;
  }
  // At most 16 entries; the first one shown stays.
  int count = static_cast<int>(m_zoomCombo->GetCount());
  if (count > 15) m_zoomCombo->Delete(static_cast<unsigned>(count - 15));
  m_zoomCombo->Append(text);
  m_zoomCombo->SetSelection(static_cast<int>(m_zoomCombo->GetCount()) - 1);
}

void CWMainFrame::SetDepthRange(int n) {
  if (n > 0 && m_depthSlider) m_depthSlider->SetRange(1, n);
}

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

// ---- preferences

void CWMainFrame::CreatePreferences() {
  delete m_preferences;
  m_preferences = nullptr;
  m_preferences = new CPreferencesSheet(this);
}

void CWMainFrame::ShowPreferences(wxCommandEvent&) {
  if (!m_preferences) CreatePreferences();
  m_preferences->Show();
  m_preferences->Raise();
  m_preferences->SetLoadCondition(m_loadCondition);
  m_preferences->ShowFrameStyles();
}

ViewPreferences CWMainFrame::GetViewPreferences() const {
  ViewPreferences p;
  p.skipScan = m_skipScan;
  p.drawAxis = m_drawAxis;
  p.drawOrigin = m_drawOrigin;
  p.progressivePaint = m_progressivePaint;
  p.drawGrid = m_drawGrid;
  p.gridSpacing = m_gridSpacing;
  p.minFeature = m_minFeature;
  return p;
}

void CWMainFrame::SetViewPreferences(const ViewPreferences& p) {
  m_skipScan = p.skipScan;
  m_drawAxis = p.drawAxis;
  m_drawOrigin = p.drawOrigin;
  m_progressivePaint = p.progressivePaint;
  m_drawGrid = p.drawGrid;
  m_gridSpacing = p.gridSpacing;
  m_minFeature = p.minFeature;
}

// ---- help

void CWMainFrame::OnAbout(wxCommandEvent&) {
  CWDlgHelpAbout dlg(this);
  dlg.ShowModal();
}

void CWMainFrame::OnSupport(wxCommandEvent&) { CWDlgHelpAbout::OnTechSupport(this); }

void CWMainFrame::OnCheckUpgrade(wxCommandEvent&) { OpenInBrowser(PageUrl(kMakerDownloadPage)); }

void CWMainFrame::OnWebHome(wxCommandEvent&) { OpenInBrowser(PageUrl(kMakerWebSite)); }
