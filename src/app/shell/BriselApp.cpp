#include "app/shell/BriselApp.h"

#include <wx/config.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "app/PatternTables.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MenuIds.h"
#include "XRC_resource/DialogResources.h"
#include "document/BriselDoc.h"
#include "layoutdb/ModelLog.h"
#include "view/BriselView.h"

wxBEGIN_EVENT_TABLE(CWBriselApp, wxApp)
wxEND_EVENT_TABLE()

namespace {
constexpr int kDefaultServerPort = 3001;
constexpr long kMaxPort = 65535;

// The layout model's notices go to the toolkit's log.
void ModelToWxLog(ModelLogLevel level, const char* text) {
  wxString s = wxString::FromUTF8(text ? text : "");
  if (level == ModelLogLevel::Error) {
    wxLogError("%s", s);
  } else {
    wxLogMessage("%s", s);
  }
}
}  // namespace

void RegisterLayoutTemplates(wxDocManager* manager) {
  struct Entry {
    const char* description;
    const char* filter;
    const char* ext;
  };
  static const Entry kTemplates[] = {
      {"GDSII/OASIS/Layout", "*.gds", "gds"}, {"GDSII/OASIS/Layout", "*.oas", "oas"},
      {"GZipped GDSII/OASIS/Layout", "*.gz", "gz"}, {"GDSII/Layout", "*.*", "gds"},
      {"OASIS/Layout", "*.*", "oas"},
  };
  for (const Entry& e : kTemplates) {
    new wxDocTemplate(manager, e.description, e.filter, "", e.ext, "Drawing Doc", "Drawing View",
                      CLASSINFO(CWBriselDoc), CLASSINFO(CWBriselView));
  }
}

std::vector<int> ServerPortsFromArgs(const std::vector<std::string>& args) {
  std::vector<int> ports;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "-svr") continue;
    if (i + 1 >= args.size()) {
      ports.push_back(kDefaultServerPort);
      continue;
    }
    const std::string& a = args[++i];
    long port = 0;
    for (char c : a) {
      if (!std::isdigit(static_cast<unsigned char>(c))) break;
      port = port * 10 + (c - '0');
      if (port > kMaxPort) break;
    }
    // A number no port can have starts nothing, like one without digits.
    ports.push_back(port > kMaxPort ? 0 : static_cast<int>(port));
  }
  return ports;
}

CWMainFrame* CreateMainFrame(wxDocManager* manager) {
  int w = static_cast<int>(wxSystemSettings::GetMetric(wxSYS_SCREEN_X) * 0.8);
  int h = static_cast<int>(wxSystemSettings::GetMetric(wxSYS_SCREEN_Y) * 0.8);
  auto* frame = new CWMainFrame(manager, nullptr, kAppName, wxDefaultPosition, wxSize(w, h), wxDEFAULT_FRAME_STYLE);
  TheMainFrame = frame;
  frame->CreateStatusLine();
  return frame;
}

CWBriselApp::CWBriselApp() : m_threadEnd(0, 0) {}

CWBriselApp::~CWBriselApp() = default;

bool CWBriselApp::OnInit() {
  wxHandleFatalExceptions(true);
  RegisterDialogResources();
  CreatePatternTables();
  SetModelLogSink(ModelToWxLog);

  m_docManager = new wxDocManager(0, true);
  LoadAppConfig();
  RegisterLayoutTemplates(m_docManager);

  CWMainFrame* frame = CreateMainFrame(m_docManager);
  CreateMenus(true);
  frame->Centre(wxBOTH);
  frame->Show(true);
  SetTopWindow(frame);
  ParseServerOption();
  return true;
}

int CWBriselApp::OnExit() {
  if (m_docManager && m_config) m_docManager->FileHistorySave(*m_config);
  delete m_config;
  m_config = nullptr;
  FreePatternTables();
  delete m_docManager;
  m_docManager = nullptr;
  SetModelLogSink(nullptr);
  return wxApp::OnExit();
}

void CWBriselApp::OnFatalException() {
  int code = errno;
  const char* text = code ? std::strerror(code) : nullptr;
  wxString msg = text && *text ? wxString::FromUTF8(text) : wxString::Format("Unknown error 0x%0lX", (long)code);
  wxMessageBox(msg, "Message", wxOK | wxCENTRE);
}

wxConfigBase* OpenSettingsStore() {
  // On Linux the store is a file: without the local (per-user) file it would
  // only read the global one and never keep the history.
  return new wxConfig("Quarnel", "Orvenco", wxEmptyString, wxEmptyString,
                      wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
}

bool CWBriselApp::LoadAppConfig() {
  delete m_config;
  m_config = OpenSettingsStore();
  if (!m_config) return false;
  if (m_docManager) m_docManager->FileHistoryLoad(*m_config);
  return true;
}

void CWBriselApp::ParseServerOption() {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(argv[i].utf8_string());
  CWMainFrame* frame = GetMainFrame();
  for (int port : ServerPortsFromArgs(args)) {
    if (!frame || port <= 0) continue;
    frame->SetServerPort(port);
    frame->StartServer();
  }
}

wxDocMDIChildFrame* CWBriselApp::CreateChildFrame(wxDocument* doc, wxView* view, bool) {
  CWMainFrame* frame = GetMainFrame();
  return frame ? frame->CreateChildFrame(doc, view) : nullptr;
}

void CWBriselApp::CreateMenus(bool) {
  CWMainFrame* frame = GetMainFrame();
  if (!m_docManager || !frame) return;
  DeleteMenus();
  m_fileMenu = new wxMenu;
  m_fileMenu->Append(ID_FILE_OPEN, "&Open...\tCtrl+O", "Open");
  m_fileMenu->Append(ID_FILE_CLOSE, "&Close...", "Close");
  m_fileMenu->Append(ID_FILE_CLOSE_ALL, "Clo&se All...", "Close All");
  m_fileMenu->AppendSeparator();
  m_fileMenu->Append(ID_FILE_EXIT, "E&xit", "Quit the program");
  m_docManager->FileHistoryUseMenu(m_fileMenu);
  m_docManager->FileHistoryAddFilesToMenu(m_fileMenu);
  auto* bar = new wxMenuBar;
  bar->Append(m_fileMenu, "&File");
  frame->SetMenuBar(bar);
  frame->UpdateDocControls();
}

void CWBriselApp::DeleteMenus() {
  CWMainFrame* frame = GetMainFrame();
  if (!m_docManager || !frame || !m_fileMenu) return;
  // The history must not keep writing into a menu that is going.
  m_docManager->FileHistoryRemoveMenu(m_fileMenu);
  wxMenuBar* old = frame->GetMenuBar();
  frame->SetMenuBar(nullptr);
  delete old;
  m_fileMenu = nullptr;
}
