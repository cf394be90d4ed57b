// The main window: the document-aware MDI parent frame, one per process,
// installed as the document host at start-up. It offers the status bar, the one
// modal progress dialog and the resume question to the readers and the
// loader, keeps the drawing and loading options, and makes the child frame
// and the canvas of every new layout view.
#pragma once
#include <wx/aui/aui.h>
#include <wx/cursor.h>
#include <wx/docmdi.h>
#include <wx/font.h>
#include <wx/grid.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/PreferencesSheet.h"
#include "document/core/DocumentHost.h"
#include "layers/core/LayerStatus.h"
#include "remote/RemoteHost.h"
#include "view/BriselView.h"
#include "view3d/View3DHost.h"

class CWRemoteServer;
class CWBriselDoc;
class CWBriselScrWindow;
class wxComboBox;
class wxSlider;
class wxStaticText;

// The nine tool-bar panes, in building order.
enum ToolbarPane { kTbFile, kTbNavig, kTbDisplay, kTbDrawPrc, kTbViewSty, kTbArrView, kTbGrid, kTbRuler, kTbHelp,
                   kToolbarCount };

class CWMainFrame : public wxDocMDIParentFrame,
                    public IDocumentHost,
                    public IViewHost,
                    public I3DViewHost,
                    public IRemoteHost {
 public:
  CWMainFrame(wxDocManager* manager, wxFrame* parent, const wxString& title, const wxPoint& pos,
              const wxSize& size, long style);
  ~CWMainFrame() override;
  CWMainFrame(const CWMainFrame&) = delete;
  CWMainFrame& operator=(const CWMainFrame&) = delete;

  // The status bar of three equal fields named "status_line".
  void CreateStatusLine();

  // True when a handler of the frame (or the document manager) serves the
  // command: items and tools of commands nobody serves stay disabled.
  bool ServesCommand(int id, wxEventType type = wxEVT_MENU) const;

  // Tool bars: the nine docked panes with their tools, the zoom combo box
  // and the depth label and slider.
  void CreateToolbars();
  wxAuiManager& GetDockingManager() { return m_dock; }
  wxAuiToolBar* GetToolbar(ToolbarPane pane) const { return m_toolbars[pane]; }
  wxComboBox* GetZoomCombo() const { return m_zoomCombo; }
  wxStaticText* GetDepthLabel() const { return m_depthLabel; }
  wxSlider* GetDepthSlider() const { return m_depthSlider; }
  // Every tool but Open and Help disabled (Help only when its command is served).
  void DisableAllTools();
  // The tools that need a document.
  void EnableDocTools(bool enable);
  // The undo and redo tools (of a bar the frame does not build: no effect).
  void EnableEditTools(bool undo, bool redo);
  // The legacy tool bar's command (225): that bar is not built, nothing
  // changes.
  void ToggleToolBar(wxCommandEvent& event);

  // Interaction mode: 0 browse, 1 zoom in, 2 zoom out, 3 pan, 4 ruler,
  // 5 to 10 edit tools, 11 placing a structure.
  InteractionMode GetMode() const { return m_mode; }
  bool IsBrowseMode() const { return m_mode == InteractionMode::kModeBrowse; }
  bool IsZoomInMode() const { return m_mode == InteractionMode::kModeZoomIn; }
  bool IsZoomOutMode() const { return m_mode == InteractionMode::kModeZoomOut; }
  bool IsZoomMode() const { return IsZoomInMode() || IsZoomOutMode(); }
  bool IsPanMode() const { return m_mode == InteractionMode::kModePan; }
  bool IsRulerMode() const { return m_mode == InteractionMode::kModeRuler; }
  // The cursor of the current mode; valid as long as the frame.
  const wxCursor& GetModeCursor() const override;
  // Entry i (0 to 11) of the cursor table.
  const wxCursor& GetCursorEntry(int i) const override { return m_cursors[i]; }
  // Sets the cursor on the canvas of every document's first view.
  void SetCursorOnCanvases(const wxCursor& cursor);
  void OnModeBrowse(wxCommandEvent& event);
  void OnModeZoomIn(wxCommandEvent& event);
  void OnModeZoomOut(wxCommandEvent& event);
  void OnModePan(wxCommandEvent& event);
  void OnModeRuler(wxCommandEvent& event);
  // A mode set in code: 0 to 4, anything else is browse.
  void SetMode(InteractionMode mode);
  void SetInsertMode() override;
  // The region mode (12): the next rectangle dragged on a canvas becomes its
  // document's marked region and the extract dialog opens for it; then the
  // mode before comes back (EndRegionMode). No command enters it.
  void EnterRegionMode();
  void EndRegionMode() override;
  // Edit tools 1032 to 1037: modes 5 to 10. Only with an edit tool bar (the
  // frame builds none, so this part never runs) the chosen tool shows
  // pressed and the other five released, when EditToolMayPress lets it.
  void OnEditTool(wxCommandEvent& event);
  // The checks of the edit tool bar's drawing tools (1034 to 1037): false
  // when NoLayoutLoaded, and for the text tool (1037) when AskElementText
  // brings no text. The other tools are always let.
  bool EditToolMayPress(int id);
  // True when nothing can take a new element: no document manager, no
  // current view ("Please load layout or start a new.", caption "Message"),
  // a view without a document, or no layer for new elements.
  bool NoLayoutLoaded();
  // Asks "Please enter the text:" (caption "Text", empty default); the
  // answer goes into the text buffer the text mode places. True when the
  // text is not empty.
  bool AskElementText();
  // The tool bar holding the edit tools: none is built, so null.
  wxAuiToolBar* GetEditToolbar() const;
  // Command 1038: the insert-cell dialog on the current view's canvas;
  // without a current document a new, empty document.
  void OnInsertCell(wxCommandEvent& event);
  // Pressed tools of the mode and, given a canvas, of its display settings.
  void SyncToolStates(CWBriselScrWindow* canvas);

  // View commands on the active canvas (Refresh and Fit are ignored while it
  // draws; the others stop its drawing first).
  void OnRefresh(wxCommandEvent& event);
  void OnFit(wxCommandEvent& event);
  void OnZoomPrevious(wxCommandEvent& event);
  void OnZoomNext(wxCommandEvent& event);
  void OnZoomIn2x(wxCommandEvent& event);
  void OnZoomOut2x(wxCommandEvent& event);
  void OnArrayFill(wxCommandEvent& event);
  void OnArrayEdges(wxCommandEvent& event);
  void OnArrayOutline(wxCommandEvent& event);
  void OnToggleText(wxCommandEvent& event);
  void OnToggleFillMode(wxCommandEvent& event);
  // Grid tools: spacing doubled or halved, grid on or off, for every view.
  void OnCoarseGrid(wxCommandEvent& event);
  void OnFinerGrid(wxCommandEvent& event);
  void OnGridOnOff(wxCommandEvent& event);
  void OnDepthSlider(wxScrollEvent& event);
  // A percentage typed into the zoom box is not applied.
  void OnZoomTextEnter(wxCommandEvent& event);
  // Pushes the shared view settings to the canvas of every document and
  // redraws them; only the first document's canvas draws progressively.
  void ApplyViewSettings();
  // Rulers of the active canvas: all of them, the newest; the snap options.
  void OnDeleteAllRulers(wxCommandEvent& event);
  void OnRemoveLastRuler(wxCommandEvent& event);
  void OnRulerOptions(wxCommandEvent& event);
  // The grid options: what OK changed goes to every view.
  void OnGridSetup(wxCommandEvent& event);
  // The go-to-location dialog of the current document's canvas.
  void OnGoTo(wxCommandEvent& event);
  // Previous and Next tools of the display tool bar.
  void EnableZoomHistoryTools(bool previous, bool next) override;
  // Selects (or appends, keeping at most 16 entries) "N%" in the zoom box.
  void ShowZoomPercent(double percent) override;
  // Depth slider and label: the slider's range (n > 0 only), slider and
  // depth, depth only, the label only.
  void SetDepthRange(int n) override;
  void SetDepth(int n) override;
  void SetDepthValue(int n);
  void ShowDepthValue(int n);

  // "Preferences": the dialog, made on first use and kept hidden between
  // uses; while it exists the loading options are answered from it.
  void ShowPreferences(wxCommandEvent& event);
  void CreatePreferences();
  CPreferencesSheet* GetPreferences() const { return m_preferences; }
  // The settings the preferences edit, all at once.
  ViewPreferences GetViewPreferences() const;
  void SetViewPreferences(const ViewPreferences& p);

  // Help: the about and support dialogs, the maker's pages.
  void OnAbout(wxCommandEvent& event);
  void OnSupport(wxCommandEvent& event);
  void OnCheckUpgrade(wxCommandEvent& event);
  void OnWebHome(wxCommandEvent& event);

  // View menu: a tool-bar pane, the status bar; the menu bar (remote control).
  void OnTogglePane(wxCommandEvent& event);
  void ToggleStatusBar(wxCommandEvent& event);
  bool IsMenuBarShown() const override { return m_menuBarShown; }

  // Status and progress services.
  void OpenProgress(const std::string& title, const std::string& message, int maximum, int style) override;
  // The same with a parent window (the frame when null).
  wxProgressDialog* OpenProgress(const wxString& title, const wxString& message, wxWindow* parent, int maximum,
                                 int style);
  void ShowProgress(bool show) override;
  bool UpdateProgress(int percent) override;
  bool QueryResume() override;
  void CloseProgress() override;
  wxProgressDialog* GetProgress() const { return m_progress; }
  // Any thread: from another thread the text is handed to the GUI thread.
  void SetStatusLine(const char* text, int field) override;
  bool AskYesNo(const std::string& caption, const std::string& message) override;
  void ShowMessage(const std::string& caption, const std::string& message, bool isError) override;
  void ShowPlainMessage(const std::string& caption, const std::string& message) override;

  // Every question and message box of the frame goes through this hook:
  // (message, caption, wxMessageBox style) -> wxYES, wxNO or wxOK. The
  // default shows a modal wxMessageBox owned by the frame; tests answer
  // without a human.
  using QuestionHook = std::function<int(const wxString& message, const wxString& caption, long style)>;
  void SetQuestionHook(QuestionHook hook) { m_ask = std::move(hook); }

  // Loading options.
  bool GetSkipScan() const override { return m_skipScan; }
  float GetCommon3DLayerHeight() const override { return m_3dHeightAll; }
  void ShowBusyCursor() override;
  // The frame's own cursor again.
  void RestoreModeCursor() override;
  bool GetInteractiveLoad() const override { return m_interactiveLoad; }
  bool GetOnlyLoad() const override { return m_preferences ? m_preferences->GetOnlyLoad() : m_onlyLoad; }
  // For code 3 the specific structure's name goes to *name.
  int GetLoadCondition(std::string* name = nullptr) const {
    return m_preferences ? m_preferences->GetLoadCondition(name) : m_loadCondition;
  }

  // Drawing options.
  const wxColour& GetBgColour() const override { return m_bgColour; }
  const wxColour& GetAxisColour() const override { return m_axisColour; }
  const wxColour& GetRulerColour() const override { return m_rulerColour; }
  bool GetDrawOrigin() const override { return m_drawOrigin; }
  bool GetDrawAxis() const override { return m_drawAxis; }
  bool GetDrawGrid() const override { return m_drawGrid; }
  float GetGridSpacing() const override { return m_gridSpacing; }
  bool GetProgressivePaint() const override { return m_progressivePaint; }
  int GetMinFeature() const override { return m_minFeature; }
  InteractionMode GetInteractionMode() const override { return m_mode; }
  void SetInteractionMode(InteractionMode mode) override { SetMode(mode); }
  int GetDepth() const override { return m_depth; }
  // The canvas last activated, while its document is open; else null.
  CWBriselScrWindow* GetCurrentCanvas() const;
  // The canvas the depth controls were last set for (kept until it goes);
  // setting it makes the tools and the View menu show its display settings.
  const IDocumentCanvas* GetActivatedCanvas() const override;
  void SetActivatedCanvas(IDocumentCanvas* canvas) override;
  void CanvasClosed(CWBriselScrWindow* canvas) override;
  const wxFont& GetTextFont() const override { return m_textFont; }
  const wxFont& GetAxisFont() const override { return m_axisFont; }
  const wxFont& GetRulerFont() const override { return m_rulerFont; }
  void SetTextFont(const wxFont& f) { m_textFont = f; }
  void SetAxisFont(const wxFont& f) { m_axisFont = f; }
  void SetRulerFont(const wxFont& f) { m_rulerFont = f; }
  void SetBgColour(const wxColour& c) { m_bgColour = c; }
  void SetAxisColour(const wxColour& c) { m_axisColour = c; }
  void SetRulerColour(const wxColour& c) { m_rulerColour = c; }
  // Grid shown or not; a spacing that is not a positive finite number is
  // refused (false, nothing changes). The caller redraws the views.
  void SetDrawGrid(bool on) { m_drawGrid = on; }
  void SetDrawAxis(bool on) { m_drawAxis = on; }
  void SetDrawOrigin(bool on) { m_drawOrigin = on; }
  bool SetGridSpacing(float spacing);
  wxColour Get3DBackgroundColour() const { return m_3dBgColour; }
  wxColour Get3DAxisColour() const { return m_3dAxisColour; }
  // The 3D settings every new 3D window starts from.
  View3DOptions Get3DOptions() const override;
  wxWindow* Get3DParent() override { return this; }

  int GetServerPort() const { return m_serverPort; }
  void SetServerPort(int port) { m_serverPort = port; }
  // Opens the remote-control server on the loopback address at the server
  // port; without success the viewer runs without remote control (no
  // message). StopServer closes its connections and the server.
  void StartServer();
  void StopServer();
  CWRemoteServer* GetRemoteServer() const { return m_server.get(); }
  // What the remote commands ask of the window.
  bool HasStatusBar() const override;
  bool IsStatusBarShown() const override;
  void ToggleStatusBar() override;
  bool HasMenuBar() const override;
  void ToggleMenuBar() override;
  bool IsWindowShown() const override { return IsShown(); }
  void ShowWindow(bool show) override { Show(show); }
  void ExitApplication() override;
  // The end of the program once no popup or dialog loop runs any more.
  void CloseFromMainLoop();
  // The open documents by file path, the most recently opened first.
  CWBriselDoc* FindDocByFileName(const std::string& name) override;
  CWBriselView* FindViewByFileName(const std::string& name) override;
  CWBriselDoc* OpenLayoutFile(const std::string& path, bool interactive) override;
  void CloseViewDocument(CWBriselView* view) override { CloseDocOfView(view); }
  void ShowAttention(const std::string& message) override;
  bool GetViewSettings(RemoteViewSettings* out) const override;
  void TakeViewSettings(const RemoteViewSettings& settings) override;

  // New layout views.
  wxDocMDIChildFrame* CreateChildFrame(wxDocument* doc, wxView* view) override;
  CWBriselScrWindow* CreateCanvas(CWBriselView* view, wxDocMDIChildFrame* frame) override;
  // The view's document closes (nothing to close for a missing view or one
  // without a document); the document commands then follow the documents
  // still open.
  void CloseDocOfView(CWBriselView* view);

  // File menu commands.
  void OnCloseDoc(wxCommandEvent& event);
  void CloseAllDocs(wxCommandEvent& event);
  // "3D View": the 3D window of the current document; the 3D window's
  // options and zoom commands for the current document.
  void OnShow3DView(wxCommandEvent& event);
  // Whether the OpenGL run-time library can be loaded (it is unloaded at
  // once); "Library %s is not loaded!" when not.
  bool LoadOpenGL(const char* library = kOpenGLLibrary);
  static constexpr const char* kOpenGLLibrary = "libGL.so.1";
  void On3DOptions(wxCommandEvent& event);
  void On3DZoomIn(wxCommandEvent& event);
  void On3DZoomOut(wxCommandEvent& event);
  void On3DFit(wxCommandEvent& event);
  void On3DReset(wxCommandEvent& event);
  // "Save As &Image...", printing, print preview, printer and page setup
  // (the print and page-setup settings of the process are read and kept).
  void OnSaveAsImage(wxCommandEvent& event);
  // Command 208: the active canvas's library saved as a GDSII file.
  void OnSaveAsGDS(wxCommandEvent& event);
  // Command 1000: asks for a layout file ("Choose layout file") and adds its
  // structures to the active view's document.
  void OnAddFile(wxCommandEvent& event);
  // Asks for the path of a layout file to open: (parent, message, wildcard)
  // -> path, empty when cancelled. An open-file dialog by default; tests
  // answer without one.
  using OpenFileChooser = std::function<wxString(wxWindow*, const wxString&, const wxString&)>;
  void SetOpenFileChooser(OpenFileChooser chooser) { m_chooseOpenFile = std::move(chooser); }
  void OnPrint(wxCommandEvent& event);
  void OnPrintPreview(wxCommandEvent& event);
  void OnPrinterSetup(wxCommandEvent& event);
  void OnPageSetup(wxCommandEvent& event);
  // "&Layers...": the current canvas shows its layer settings dialog.
  void OnLayers(wxCommandEvent& event);
  // Settings > Hierarchy and Settings > Structures: the dialogs of the canvas.
  void OnHierarchy(wxCommandEvent& event);
  void OnStructures(wxCommandEvent& event);
  // The canvas a dialog command is for: the active view's, else the one
  // last drawn.
  CWBriselScrWindow* DialogCanvas() const;
  // Enables the items that need an open document.
  void UpdateDocControls() override;
  void UpdateDocControlsLater() override;

  // ---- the frame-wide layer panel's machinery. The frame builds no panel
  // and no grid: without a grid attached, the map stays empty, the tools do
  // nothing and no layer is selected.
  // Takes a layer grid (at least five columns: selection marker, visible,
  // colour, layer, datatype) made elsewhere; its cell clicks select rows and
  // toggle visibility. Null lets the grid go.
  void AttachLayerGrid(wxGrid* grid);
  wxGrid* GetLayerGrid() const { return m_layerGrid.get(); }
  const LayerStatusMap& GetGlobalLayers() const { return m_globLayers; }
  int GetSelectedGridRow() const { return m_gridSelectedRow; }
  // The frame map's entry of the selected row: the layer new elements go to.
  const LayerStatus* GetSelectedGridLayer() const override;
  // A new row and map entry with the pair's default attributes (nothing
  // without a grid or when the map has the pair); with select, the new row
  // becomes the selected one.
  void AddGridLayer(int layer, int datatype, bool select);
  // The tools of the panel: add (asks for the layer and the datatype),
  // delete the selected row, all visible or invisible, properties.
  void OnGlobLayerAdd(wxCommandEvent& event);
  void OnGlobLayerDelete(wxCommandEvent& event);
  void OnGlobLayersAllVisible(wxCommandEvent& event);
  void OnGlobLayersAllInvisible(wxCommandEvent& event);
  void OnGlobLayerProperties(wxCommandEvent& event);
  // Inverts the visibility of the selected row's layer and pushes it.
  void ToggleGridLayerVisible(int row);
  // Pushes one entry (or, for null, the whole map) into the layer set of
  // every document whose first view has a canvas; a canvas whose document
  // changed draws again.
  void ApplyGlobalLayers(const LayerStatus* entry);
  void FreeGlobalLayerMap();

  // Drawing commands (F7, F8) on the active canvas, the canvas of the
  // document manager's current view (null without one).
  CWBriselScrWindow* GetActiveCanvas() const;
  void OnPauseResumeDrawing(wxCommandEvent& event);
  void OnStopDrawing(wxCommandEvent& event);
  // Switches the commands between the drawing and the idle state.
  void SetDrawingState(bool drawing) override;

 protected:
  // A command of the accelerator table that no handler took ends here, so
  // the toolkit does not try the key again as a menu-label accelerator.
  bool TryAfter(wxEvent& event) override;

 private:
  void InitMembers();
  // The four steps of every mode command.
  void EnterMode(InteractionMode mode, const wxCursor& cursor);
  bool HasDocuments() const;
  int Ask(const wxString& message, const wxString& caption, long style);
  void ApplyStatus(const wxString& text, int field);
  // Writes the status text held back during a progress dialog.
  void FlushHeldStatus();
  // The map entry of a grid row by its layer and datatype cells, or null.
  LayerStatus* GridRowLayer(int row) const;
  void SetAllGlobalLayersVisible(bool visible);
  void OnLayerGridSelectCell(wxGridEvent& event);
  void OnLayerGridLeftClick(wxGridEvent& event);

  wxFont m_textFont, m_axisFont, m_rulerFont;
  CWBriselScrWindow* m_currentCanvas = nullptr;
  int m_loadCondition = 1;
  wxColour m_bgColour, m_axisColour, m_rulerColour;
  bool m_interactiveLoad = true;
  bool m_onlyLoad = false;
  bool m_drawOrigin = true;
  bool m_drawAxis = true;
  bool m_skipScan = true;
  bool m_progressivePaint = true;
  bool m_drawGrid = false;
  float m_gridSpacing = 10.0f;
  int m_minFeature = 10;
  InteractionMode m_mode = InteractionMode::kModeBrowse;
  InteractionMode m_modeBeforeRegion = InteractionMode::kModeBrowse;
  int m_depth = 0;
  float m_3dLight[3] = {0.0f, 1.0f, 0.0f};
  float m_3dHeightAll = 1.0f;
  bool m_3dTopBottomWire = true, m_3dSideWire = true, m_3dRotateOrigin = false, m_3dShowAxis = true;
  wxColour m_3dAxisColour, m_3dBgColour;
  wxProgressDialog* m_progress = nullptr;
  // While a progress dialog is open, a read reports every 128,000 bytes: the
  // dialog and the status bar are repainted at most every kProgressRepaint,
  // the latest status text held until then.
  static constexpr std::chrono::milliseconds kProgressRepaint{40};
  std::chrono::steady_clock::time_point m_progressShown{}, m_statusShown{};
  wxString m_heldStatus;
  bool m_statusHeld = false;
  int m_serverPort = -1;
  std::unique_ptr<CWRemoteServer> m_server;
  // Retries the end of the program while a dialog's loop still runs.
  wxTimer m_exitTimer;
  static constexpr int kExitRetryMs = 100;
  QuestionHook m_ask;
  OpenFileChooser m_chooseOpenFile;
  wxCursor m_cursors[12];
  wxAuiManager m_dock;
  wxAuiToolBar* m_toolbars[kToolbarCount] = {};
  bool m_zoomDepthControls = true;
  wxComboBox* m_zoomCombo = nullptr;
  wxStaticText* m_depthLabel = nullptr;
  wxSlider* m_depthSlider = nullptr;
  bool m_menuBarShown = true;
  CPreferencesSheet* m_preferences = nullptr;
  LayerStatusMap m_globLayers;
  wxWeakRef<wxGrid> m_layerGrid;
  int m_gridSelectedRow = -1;

  wxDECLARE_CLASS(CWMainFrame);
  wxDECLARE_EVENT_TABLE();
};

// The one main frame, null before start-up made it and after it is gone.
CWMainFrame* GetMainFrame();
