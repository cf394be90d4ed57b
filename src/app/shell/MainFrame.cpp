#include "app/shell/MainFrame.h"

#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "app/shell/ChildFrame.h"
#include "app/shell/MenuIds.h"
#include "document/BriselDoc.h"
#include "view/BriselScrWindow.h"
#include "view/CanvasLayersDialog.h"
#include "view3d/View3DLaunch.h"

wxIMPLEMENT_CLASS(CWMainFrame, wxDocMDIParentFrame);

// clang-format off
wxBEGIN_EVENT_TABLE(CWMainFrame, wxDocMDIParentFrame)
  EVT_MENU(ID_FILE_CLOSE, CWMainFrame::OnCloseDoc)
  EVT_MENU(ID_FILE_CLOSE_ALL, CWMainFrame::CloseAllDocs)
  EVT_MENU(ID_SET_3DVIEW, CWMainFrame::OnShow3DView)
  EVT_MENU(ID_3D_OPTIONS, CWMainFrame::On3DCommand)
  EVT_MENU_RANGE(ID_3D_ZOOM_IN, ID_3D_RESET, CWMainFrame::On3DCommand)
  EVT_MENU(ID_SET_LAYERS, CWMainFrame::OnLayers)
wxEND_EVENT_TABLE()
// clang-format on

CWMainFrame* GetMainFrame() { return dynamic_cast<CWMainFrame*>(TheMainFrame); }

CWMainFrame::CWMainFrame(wxDocManager* manager, wxFrame* parent, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxDocMDIParentFrame(manager, parent, wxID_ANY, title, pos, size, style, "myFrame") {
  InitMembers();
  TheViewHost = this;
  The3DViewHost = this;
}

CWMainFrame::~CWMainFrame() {
  CloseProgress();
  if (TheViewHost == this) TheViewHost = nullptr;
  if (The3DViewHost == this) The3DViewHost = nullptr;
  if (TheMainFrame == this) TheMainFrame = nullptr;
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
  return new CWBriselDocMDIChildFrame(doc, view, this, wxID_ANY, "Child Frame", wxDefaultPosition, wxDefaultSize,
                                      wxDEFAULT_FRAME_STYLE, "frame");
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
  if (wxDocManager* manager = GetDocumentManager()) manager->CloseDocuments(false);
  UpdateDocControls();
}

void CWMainFrame::OnLayers(wxCommandEvent&) {
  // The canvas of the active view, else the one last drawn.
  CWBriselScrWindow* canvas = m_currentCanvas;
  wxDocManager* manager = GetDocumentManager();
  if (auto* view = manager ? dynamic_cast<CWBriselView*>(manager->GetCurrentView()) : nullptr) {
    if (view->GetCanvas()) canvas = view->GetCanvas();
  }
  ShowLayersDialog(canvas);
}

void CWMainFrame::UpdateDocControls() {
  wxMenuBar* bar = GetMenuBar();
  wxDocManager* manager = GetDocumentManager();
  if (!bar || !manager) return;
  bool open = !manager->GetDocuments().IsEmpty();
  bar->Enable(ID_FILE_CLOSE, open);
  bar->Enable(ID_FILE_CLOSE_ALL, open);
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

void CWMainFrame::OnShow3DView(wxCommandEvent&) {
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
