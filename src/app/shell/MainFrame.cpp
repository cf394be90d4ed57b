// The main frame's construction, its command table and the questions the
// toolkit asks of it. The commands themselves live in the MainFrame*.cpp
// files next to this one, one concern each.
#include "app/shell/MainFrame.h"

#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "app/shell/MenuIds.h"
#include "app/shell/ShellMenus.h"
#include "remote/RemoteServer.h"
#include "resources/Resources.h"
#include "view/DravikThd.h"

// Provides the runtime class information that wxDECLARE_CLASS in the header declares.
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
  EVT_MENU(ID_ADD_FILE, CWMainFrame::OnAddFile)
  EVT_MENU(ID_FILE_SAVE_GDS, CWMainFrame::OnSaveAsGDS)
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
  EVT_MENU(ID_TOOL_GRIDSETUP, CWMainFrame::OnGridSetup)
  EVT_MENU(ID_RULER_CLEAR_ALL, CWMainFrame::OnDeleteAllRulers)
  EVT_MENU(ID_TOOL_RULER_RMALL, CWMainFrame::OnDeleteAllRulers)
  EVT_MENU(ID_RULER_REMOVE_LAST, CWMainFrame::OnRemoveLastRuler)
  EVT_MENU(ID_TOOL_RULER_RMLAST, CWMainFrame::OnRemoveLastRuler)
  EVT_MENU(ID_RULER_OPTIONS, CWMainFrame::OnRulerOptions)
  EVT_MENU(ID_TOOL_RULER_OPTIONS, CWMainFrame::OnRulerOptions)
  EVT_MENU(ID_VIEW_GOTO, CWMainFrame::OnGoTo)
  EVT_COMMAND_SCROLL_CHANGED(ID_DEPTH_SLIDER, CWMainFrame::OnDepthSlider)
  EVT_COMMAND_SCROLL_THUMBRELEASE(wxID_ANY, CWMainFrame::OnDepthSlider)
  EVT_TEXT_ENTER(ID_ZOOM_COMBO, CWMainFrame::OnZoomTextEnter)
  // View: panes and status bar
  EVT_MENU_RANGE(ID_PANE_FIRST, ID_PANE_LAST, CWMainFrame::OnTogglePane)
  EVT_MENU(ID_VIEW_STATUSBAR, CWMainFrame::ToggleStatusBar)
  EVT_MENU(ID_VIEW_TOOLBAR, CWMainFrame::ToggleToolBar)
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
  EVT_MENU(ID_INSERT_CELL, CWMainFrame::OnInsertCell)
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
  EVT_MENU(ID_3D_OPTIONS, CWMainFrame::On3DOptions)
  EVT_MENU(ID_3D_ZOOM_IN, CWMainFrame::On3DZoomIn)
  EVT_MENU(ID_3D_ZOOM_OUT, CWMainFrame::On3DZoomOut)
  EVT_MENU(ID_3D_FIT, CWMainFrame::On3DFit)
  EVT_MENU(ID_3D_RESET, CWMainFrame::On3DReset)
  EVT_MENU(ID_SET_LAYERS, CWMainFrame::OnLayers)
  EVT_MENU(ID_SET_HIERARCHY, CWMainFrame::OnHierarchy)
  EVT_MENU(ID_SET_STRUCTURES, CWMainFrame::OnStructures)
  // The layer panel's tools (the frame builds no such panel)
  EVT_TOOL(XRCID("glob_layers_tool_all_visible"), CWMainFrame::OnGlobLayersAllVisible)
  EVT_TOOL(XRCID("glob_layers_tool_all_invisible"), CWMainFrame::OnGlobLayersAllInvisible)
  EVT_TOOL(XRCID("glob_layer_tool_properties"), CWMainFrame::OnGlobLayerProperties)
  EVT_TOOL(XRCID("glob_layer_tool_add"), CWMainFrame::OnGlobLayerAdd)
  EVT_TOOL(XRCID("glob_layer_tool_delete"), CWMainFrame::OnGlobLayerDelete)
wxEND_EVENT_TABLE()
// clang-format on

CWMainFrame* GetMainFrame() { return dynamic_cast<CWMainFrame*>(&DocumentHost()); }

// The frame is created with the window name "myFrame".
CWMainFrame::CWMainFrame(wxDocManager* manager, wxFrame* parent, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxDocMDIParentFrame(manager, parent, wxID_ANY, title, pos, size, style, "myFrame") {
  // The options and cursors are set before the frame registers itself as a host that other code
  // queries.
  InitMembers();
  // From here on, view queries are answered by this frame.
  SetViewHost(this);
  // The docking manager must manage the frame before CreateToolbars adds the docked tool-bar
  // panes.
  m_dock.SetManagedWindow(this);
  CreateToolbars();
  SetView3DHost(this);
}

CWMainFrame::~CWMainFrame() {
  // The remote server stops first, so no remote command arrives while the frame is being
  // dismantled.
  StopServer();
  // The loading options are the frame's own again.
  delete m_preferences;
  m_preferences = nullptr;
  // No drawing outlives the frame (canvases normally stop theirs on closing).
  CWDravikThd::StopAll();
  // The docking manager lets go of the frame before the tool bars go.
  m_dock.UnInit();
  // The shell menus are told before the remaining frame state is released.
  if (CShellMenus* menus = TheShellMenus()) menus->FrameGoing(this);
  // Any open progress dialog is closed.
  CloseProgress();
  // Null detaches the layer grid and empties the frame's layer map.
  AttachLayerGrid(nullptr);
  FreeGlobalLayerMap();
  // Each host slot is cleared only if it still points at this frame, so a replacement installed
  // elsewhere is left alone.
  if (ViewHost() == this) SetViewHost(nullptr);
  if (View3DHost() == this) SetView3DHost(nullptr);
  if (&DocumentHost() == this) InstallDocumentHost(nullptr);
}

void CWMainFrame::InitMembers() {
  // All three fonts start as the toolkit's normal font.
  m_textFont = m_axisFont = m_rulerFont = *wxNORMAL_FONT;
  m_currentCanvas = nullptr;
  // Load condition 1 is what GetLoadCondition returns while no preferences sheet exists.
  m_loadCondition = 1;
  m_bgColour = wxColour(192, 192, 192);
  m_axisColour = wxColour(0, 0, 128);
  m_rulerColour = wxColour(255, 0, 0);
  m_interactiveLoad = true;
  m_onlyLoad = false;
  m_drawOrigin = m_drawAxis = m_skipScan = m_progressivePaint = true;
  m_drawGrid = false;
  // The grid spacing stays 10 until SetGridSpacing accepts another value.
  m_gridSpacing = 10.0f;
  m_minFeature = 10;
  m_mode = InteractionMode::kModeBrowse;
  m_depth = 0;
  m_3dLight[0] = 0.0f;
  m_3dLight[1] = 1.0f;
  m_3dLight[2] = 0.0f;
  m_3dHeightAll = 1.0f;
  m_3dTopBottomWire = m_3dSideWire = m_3dShowAxis = true;
  m_3dRotateOrigin = false;
  m_3dAxisColour = wxColour(255, 255, 255);
  m_3dBgColour = wxColour(0, 0, 0);
  // The port stays -1 until SetServerPort sets one.
  m_serverPort = -1;
  // Stock cursors by their toolkit identifiers, the others drawn by us.
  // Entry 1 is the stock magnifier from the start (the zoom modes would put
  // it there), so the drawing thread never reads an entry being replaced.
  m_cursors[0] = wxCursor(wxCURSOR_HAND);
  m_cursors[1] = wxCursor(wxCURSOR_MAGNIFIER);
  m_cursors[2] = wxCursor(wxCURSOR_PENCIL);
  // Entries 3 to 7, 10 and 11 are drawn cursors loaded from resources. GetCursorEntry reads by
  // index 0 to 11, so the order here is part of the contract.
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

// Answers from the static event tables only; handlers added with Bind are not consulted.
bool CWMainFrame::ServesCommand(int id, wxEventType type) const {
  // The document manager opens files; the toolkit frame exits.
  if (type == wxEVT_MENU && (id == ID_FILE_OPEN || id == ID_FILE_EXIT || (id >= wxID_FILE1 && id <= wxID_FILE9)))
    return true;
  // Walks this class's table, then each base class's through baseTable; every entries array ends
  // with an entry whose m_fn is null.
  for (const wxEventTable* table = GetEventTable(); table; table = table->baseTable) {
    for (const wxEventTableEntry* e = table->entries; e->m_fn; ++e) {
      if (e->m_eventType != type) continue;
      // Range entries carry m_lastId and match any id inside the range, e.g. every pane id from
      // ID_PANE_FIRST to ID_PANE_LAST. Single entries carry wxID_ANY there and need an exact id.
      // The thumb-release entry, registered for wxID_ANY, therefore matches only wxID_ANY itself.
      bool inRange = e->m_lastId != wxID_ANY ? (id >= e->m_id && id <= e->m_lastId) : id == e->m_id;
      if (inRange) return true;
    }
  }
  return false;
}

bool CWMainFrame::TryAfter(wxEvent& event) {
  // The base frame, and whatever it forwards to, gets the event first.
  if (wxDocMDIParentFrame::TryAfter(event)) return true;
  // Only menu commands are absorbed; other unhandled events report false.
  if (event.GetEventType() != wxEVT_MENU) return false;
  for (const AccelRecord& r : AcceleratorRecords()) {
    // Returning true marks an accelerator command as handled, even when no handler ran.
    if (r.command == event.GetId()) return true;
  }
  return false;
}

bool CWMainFrame::HasDocuments() const {
  wxDocManager* manager = GetDocumentManager();
  // False both without a document manager and with no open documents.
  return manager && !manager->GetDocuments().IsEmpty();
}
