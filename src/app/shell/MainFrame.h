// The main window: the document-aware MDI parent frame, one per process,
// reached everywhere through TheMainFrame. It offers the status bar, the one
// modal progress dialog and the resume question to the readers and the
// loader, keeps the drawing and loading options, and makes the child frame
// and the canvas of every new layout view.
#pragma once
#include <wx/docmdi.h>
#include <wx/font.h>
#include <wx/progdlg.h>

#include <functional>
#include <string>

#include "app/core/MainFrameServices.h"
#include "view/BriselView.h"
#include "view3d/View3DHost.h"

class CWBriselScrWindow;

class CWMainFrame : public wxDocMDIParentFrame, public IMainFrameServices, public IViewHost, public I3DViewHost {
 public:
  CWMainFrame(wxDocManager* manager, wxFrame* parent, const wxString& title, const wxPoint& pos,
              const wxSize& size, long style);
  ~CWMainFrame() override;
  CWMainFrame(const CWMainFrame&) = delete;
  CWMainFrame& operator=(const CWMainFrame&) = delete;

  // The status bar of three equal fields named "status_line".
  void CreateStatusLine();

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
  // The frame's own cursor again (the interaction-mode cursors come later).
  void RestoreModeCursor() override;
  bool GetInteractiveLoad() const override { return m_interactiveLoad; }
  bool GetOnlyLoad() const override { return m_onlyLoad; }
  int GetLoadCondition() const { return m_loadCondition; }

  // Drawing options.
  const wxColour& GetBgColour() const override { return m_bgColour; }
  const wxColour& GetAxisColour() const { return m_axisColour; }
  const wxColour& GetRulerColour() const { return m_rulerColour; }
  bool GetDrawOrigin() const { return m_drawOrigin; }
  bool GetDrawAxis() const { return m_drawAxis; }
  bool GetDrawGrid() const { return m_drawGrid; }
  float GetGridSpacing() const { return m_gridSpacing; }
  bool GetProgressivePaint() const { return m_progressivePaint; }
  int GetMinFeature() const override { return m_minFeature; }
  int GetInteractionMode() const override { return m_mode; }
  void SetInteractionMode(int mode) override { m_mode = mode; }
  int GetDepth() const override { return m_depth; }
  void SetDepth(int depth) { m_depth = depth; }
  CWBriselScrWindow* GetCurrentCanvas() const { return m_currentCanvas; }
  void SetCurrentCanvas(CWBriselScrWindow* canvas) override { m_currentCanvas = canvas; }
  const wxFont& GetTextFont() const { return m_textFont; }
  wxColour Get3DBackgroundColour() const { return m_3dBgColour; }
  wxColour Get3DAxisColour() const { return m_3dAxisColour; }
  // The 3D settings every new 3D window starts from.
  View3DOptions Get3DOptions() const override;
  wxWindow* Get3DParent() override { return this; }

  int GetServerPort() const { return m_serverPort; }
  void SetServerPort(int port) { m_serverPort = port; }
  // Opens the remote-control server on the server port (not available yet:
  // the port is only kept).
  void StartServer() {}

  // New layout views.
  wxDocMDIChildFrame* CreateChildFrame(wxDocument* doc, wxView* view) override;
  CWBriselScrWindow* CreateCanvas(CWBriselView* view, wxDocMDIChildFrame* frame) override;
  // The view's document closes (the canvas is going); nothing when the view
  // has no document any more.
  void CloseDocOfView(CWBriselView* view);

  // File menu commands.
  void OnCloseDoc(wxCommandEvent& event);
  void CloseAllDocs(wxCommandEvent& event);
  // "3D View": the 3D window of the current document; the 3D window's
  // options and zoom commands for the current document.
  void OnShow3DView(wxCommandEvent& event);
  void On3DCommand(wxCommandEvent& event);
  // "&Layers...": the current canvas shows its layer settings dialog.
  void OnLayers(wxCommandEvent& event);
  // Enables the items that need an open document.
  void UpdateDocControls() override;

 private:
  void InitMembers();
  int Ask(const wxString& message, const wxString& caption, long style);
  void ApplyStatus(const wxString& text, int field);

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
  int m_mode = 0;
  int m_depth = 0;
  float m_3dLight[3] = {0.0f, 1.0f, 0.0f};
  float m_3dHeightAll = 1.0f;
  bool m_3dTopBottomWire = true, m_3dSideWire = true, m_3dRotateOrigin = false, m_3dShowAxis = true;
  wxColour m_3dAxisColour, m_3dBgColour;
  wxProgressDialog* m_progress = nullptr;
  int m_serverPort = -1;
  QuestionHook m_ask;

  wxDECLARE_CLASS(CWMainFrame);
  wxDECLARE_EVENT_TABLE();
};

// The one main frame, null before start-up made it and after it is gone.
CWMainFrame* GetMainFrame();
