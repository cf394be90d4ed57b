/*
 * Starts and ends the program around one application object. OnInit installs the assertion handler
 * early, registers the dialog layouts and fill patterns, and sends model notices to the toolkit
 * log. It then builds the document manager, loads the settings store and file history into it,
 * adds the layout templates and makes the menus and the main frame. Any requested server starts
 * last, because it needs that frame; OnExit saves the history and frees these in turn. FilterEvent
 * records open popups so that EndModalLoops can close them, and free helpers parse "-svr", build
 * the Open filter and report assertions.
 */
#include "app/shell/BriselApp.h"

#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <new>

#include "app/shell/ChildFrame.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MenuIds.h"
#include "app/shell/ShellMenus.h"
#include "XRC_resource/DialogResources.h"
#include "base/Host.h"
#include "document/BriselDoc.h"
#include "layers/PatternTables.h"
#include "layoutdb/ModelLog.h"
#include "resources/Resources.h"
#include "view/BriselView.h"

wxBEGIN_EVENT_TABLE(CWBriselApp, wxApp)
wxEND_EVENT_TABLE()

namespace {
// Port used for a "-svr" that is the last argument.
constexpr int kDefaultServerPort = 3001;
// Largest TCP port; a parsed value above it is refused with an error text.
constexpr long kMaxPort = 65535;

// The layout model's notices go to the toolkit's log.
void ModelToWxLog(ModelLogLevel level, const char* text) {
  // A null text is logged as an empty message; errors go to wxLogError, every other level to
  // wxLogMessage.
  wxString s = wxString::FromUTF8(text ? text : "");
  if (level == ModelLogLevel::Error) {
    wxLogError("%s", s);
  } else {
    wxLogMessage("%s", s);
  }
}
}  // namespace

// Each wxDocTemplate adds itself to the manager when it is constructed, and the manager deletes
// its templates, so the pointers are not kept here.
void RegisterLayoutTemplates(wxDocManager* manager) {
  struct Entry {
    const char* description;
    const char* filter;
    const char* ext;
  };
  // The last two match any file name, so a file whose extension fits none of the first three can
  // still be opened.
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

// Each "-svr" yields one option and consumes the next argument. For example, "-svr 8080x" gives
// 8080, and "-svr 0003001" (seven digits, the first nonzero at index 3, so four significant) gives
// 3001. "-svr 123456" has six significant digits and gives port 0 with the error, while "-svr abc"
// and "-svr 0" both give {0, ""}.
std::vector<ServerOption> ServerOptionsFromArgs(const std::vector<std::string>& args) {
  std::vector<ServerOption> options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "-svr") continue;
    if (i + 1 >= args.size()) {
      options.push_back({kDefaultServerPort, ""});
      continue;
    }
    const std::string& a = args[++i];
    size_t digits = 0;
    while (digits < a.size() && std::isdigit(static_cast<unsigned char>(a[digits]))) ++digits;
    if (digits == 0) {
      options.push_back({0, ""});  // no number: no server, nothing to say
      continue;
    }
    // Leading zeros aside, more than five digits is out of range.
    size_t first = a.find_first_not_of('0');
    long port = 0;
    // Capping the significant digits at five keeps the accumulated value at most 99999, so the
    // loop below cannot overflow before the range check; leading zeros only multiply zero.
    bool tooLong = first != std::string::npos && first < digits && digits - first > 5;
    if (!tooLong) {
      for (size_t k = 0; k < digits; ++k) port = port * 10 + (a[k] - '0');
    }
    if (tooLong || port > kMaxPort) {
      options.push_back({0, "The server port " + a.substr(0, digits) + " is outside 1..65535: no server is started."});
    } else {
      options.push_back({static_cast<int>(port), ""});
    }
  }
  return options;
}

// The combined filter is entry 0 of the selector, and each visible template then adds one entry in
// order; SelectDocumentPath relies on this to map a chosen index back to a template.
wxString LayoutFileFilter(const std::vector<wxDocTemplate*>& templates) {
  // GTK's file chooser compares patterns case-sensitively.
  wxString filter =
      "GDSII/OASIS files, plain or gzip (*.gds;*.oas;*.gz)|*.gds;*.GDS;*.gds2;*.gdsii;*.oas;*.OAS;*.gz;*.GZ";
  for (wxDocTemplate* t : templates) {
    if (!t->IsVisible()) continue;
    filter << "|" << t->GetDescription() << " (" << t->GetFileFilter() << ")|" << t->GetFileFilter();
  }
  return filter;
}

// The flags argument is ignored. A cancelled selector leaves path empty and returns null. Selector
// index k from 1 up names visible[k - 1]; index 0, the combined filter, falls back to the template
// matching the path, then to the first visible one, and to null when none is visible.
wxDocTemplate* CWDocManager::SelectDocumentPath(wxDocTemplate** templates, int count, wxString& path, long,
                                                bool save) {
  std::vector<wxDocTemplate*> visible;
  for (int i = 0; i < count; ++i) {
    if (templates[i]->IsVisible()) visible.push_back(templates[i]);
  }
  int index = 0;
  wxString chosen = wxFileSelectorEx(save ? "Save As" : "Open File", GetLastDirectory(), wxEmptyString, &index,
                                     LayoutFileFilter(visible),
                                     save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST),
                                     wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
  path = chosen;
  if (chosen.empty()) return nullptr;
  SetLastDirectory(wxPathOnly(chosen));
  // The kind of file is told by its content; the template only names the
  // document and view classes, which all templates share.
  if (index >= 1 && index <= static_cast<int>(visible.size())) return visible[index - 1];
  wxDocTemplate* byName = FindTemplateForPath(chosen);
  return byName ? byName : (visible.empty() ? nullptr : visible.front());
}

void ReportAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
  wxString text = wxString::Format("%s(%d): assertion \"%s\" failed in %s(): %s", file, line, cond, func, msg);
  std::fprintf(stderr, "%s\n", text.utf8_str().data());
  wxLogDebug("%s", text);
}

CWMainFrame* CreateMainFrame(wxDocManager* manager, CShellMenus* menus) {
  // 80 % of the screen, truncated: a 1920 x 1080 screen gives 1536 x 864.
  int w = static_cast<int>(wxSystemSettings::GetMetric(wxSYS_SCREEN_X) * 0.8);
  int h = static_cast<int>(wxSystemSettings::GetMetric(wxSYS_SCREEN_Y) * 0.8);
  auto* frame = new CWMainFrame(manager, nullptr, kAppName, wxDefaultPosition, wxSize(w, h), wxDEFAULT_FRAME_STYLE);
  InstallDocumentHost(frame);
  wxIcon icon = LoadResourceIcon("MDI_ICN");
  // A missing icon resource leaves the frame's default icon and is not an error.
  if (icon.IsOk()) frame->SetIcon(icon);
  if (menus) {
    InstallShellMenus(menus);
    menus->CreateMenus(true);
  }
  frame->CreateStatusLine();
  if (menus) menus->SetAccelerators(frame);
  return frame;
}

// The thread-end semaphore starts at count 0 with no maximum, so a wait blocks until something
// posts.
CWBriselApp::CWBriselApp() : m_threadEnd(0, 0) {}

CWBriselApp::~CWBriselApp() = default;

bool CWBriselApp::OnInit() {
  // The names the support dialog's configuration text reports.
  SetAppName(kAppName);
  SetVendorName("Orvenco");
  // Lets OnFatalException run when the process gets a fatal signal.
  wxHandleFatalExceptions(true);
  // A failed check must never stop a headless run with a modal box.
  wxSetAssertHandler(ReportAssertion);
  RegisterDialogResources();
  CreatePatternTables();
  SetModelLogSink(ModelToWxLog);

  m_docManager = new CWDocManager;
  // The manager must exist first, because LoadAppConfig loads the file history only into an
  // existing manager.
  LoadAppConfig();
  RegisterLayoutTemplates(m_docManager);

  m_menus = new CShellMenus(m_docManager);
  CWMainFrame* frame = CreateMainFrame(m_docManager, m_menus);
  frame->Centre(wxBOTH);
  frame->Show(true);
  SetTopWindow(frame);
  // Last, because each requested server is started on the main frame made above.
  ParseServerOption();
  return true;
}

int CWBriselApp::OnExit() {
  // The history is written before the store that receives it is deleted; without a store nothing
  // is saved.
  if (m_docManager && m_config) m_docManager->FileHistorySave(*m_config);
  delete m_config;
  m_config = nullptr;
  FreePatternTables();
  delete m_docManager;
  m_docManager = nullptr;
  // The about bitmap, the print settings and the keys go with the menus.
  delete m_menus;
  m_menus = nullptr;
  // Model notices after this point are no longer sent to the toolkit log.
  SetModelLogSink(nullptr);
  return wxApp::OnExit();
}

bool CWBriselApp::OnExceptionInMainLoop() {
  try {
    // Rethrowing the active exception lets the catch test its type; any other type propagates out
    // of this handler, as it would from the base class.
    throw;
  } catch (const std::bad_alloc&) {
    ExitOutOfMemory();
  }
  return false;
}

int CWBriselApp::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  // Only menu open and close events are examined, and every event, these included, still goes on
  // to the base filter.
  if (type == wxEVT_MENU_OPEN || type == wxEVT_MENU_CLOSE) {
    auto& menuEvent = static_cast<wxMenuEvent&>(event);
    wxMenu* menu = menuEvent.GetMenu();
    auto it = std::find(m_openPopups.begin(), m_openPopups.end(), menu);
    if (type == wxEVT_MENU_CLOSE) {
      if (it != m_openPopups.end()) m_openPopups.erase(it);
    } else if (menu && menuEvent.IsPopup() && it == m_openPopups.end()) {
      m_openPopups.push_back(menu);
    }
  }
  return wxApp::FilterEvent(event);
}

bool CWBriselApp::EndModalLoops() {
  // Open popups count as something ended, although only their shown flag is cleared below.
  bool ended = !m_openPopups.empty();
#ifdef __WXGTK__
  // The toolkit waits for this flag (set when the menu hides) before the
  // popup call returns; the menu goes with its owner afterwards.
  for (wxMenu* menu : m_openPopups) menu->m_popupShown = false;
#endif
  m_openPopups.clear();
  // Every modal top-level dialog is ended with Cancel, as if the user had dismissed it.
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog && dialog->IsModal()) {
      dialog->EndModal(wxID_CANCEL);
      ended = true;
    }
  }
  // Wakes the idle loop so that the ended loops get an event and return.
  if (ended) wxWakeUpIdle();
  return ended;
}

void CWBriselApp::OnFatalException() {
  // errno is read before any other call can change it; zero gives the text "Unknown error 0x0".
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
  // Deleting the old store first lets this be called again to reload; when no store is made, the
  // history is left as it was.
  delete m_config;
  m_config = OpenSettingsStore();
  if (!m_config) return false;
  if (m_docManager) m_docManager->FileHistoryLoad(*m_config);
  return true;
}

void CWBriselApp::ParseServerOption() {
  std::vector<std::string> args;
  // The toolkit's argument strings are converted to UTF-8 for the parser.
  for (int i = 0; i < argc; ++i) args.push_back(argv[i].utf8_string());
  CWMainFrame* frame = GetMainFrame();
  for (const ServerOption& option : ServerOptionsFromArgs(args)) {
    if (!option.error.empty()) wxLogError("%s", wxString::FromUTF8(option.error.c_str()));
    // Errors are logged even without a frame, and a port of 0 starts nothing. Each valid "-svr"
    // sets the port and starts the server in turn.
    if (!frame || option.port <= 0) continue;
    frame->SetServerPort(option.port);
    frame->StartServer();
  }
}

// The isCanvas flag is ignored; without a main frame no child frame is made.
wxDocMDIChildFrame* CWBriselApp::CreateChildFrame(wxDocument* doc, wxView* view, bool) {
  CWMainFrame* frame = GetMainFrame();
  return frame ? frame->CreateChildFrame(doc, view) : nullptr;
}

// These forwarders do nothing while m_menus is null, that is before OnInit makes the menus and
// after OnExit deletes them.
void CWBriselApp::CreateMenus(bool first) {
  if (m_menus) m_menus->CreateMenus(first);
}

void CWBriselApp::DeleteMenus() {
  if (m_menus) m_menus->DeleteMenus();
}

void CWBriselApp::EnableDocMenus(bool enable, CWMainFrame* frame) {
  if (m_menus) m_menus->EnableDocMenus(enable, frame);
}

void CWBriselApp::SyncViewMenus(CWBriselScrWindow* canvas) {
  if (m_menus) m_menus->SyncViewMenus(canvas);
}

void CWBriselApp::SetDrawingMenus(bool drawing) {
  if (m_menus) m_menus->SetDrawingMenus(drawing);
}

void CWBriselApp::SetAccelerators(CWMainFrame* frame) {
  if (m_menus) m_menus->SetAccelerators(frame);
}
