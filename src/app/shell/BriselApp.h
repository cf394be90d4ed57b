// The application object: starts the program (dialog handlers, fill
// patterns, the document manager with its templates and file history, the
// main frame with its menus and status bar), and releases it all at the end.
#pragma once
#include <wx/app.h>
#include <wx/docmdi.h>
#include <wx/docview.h>
#include <wx/thread.h>

#include <memory>
#include <string>
#include <vector>

class wxConfigBase;
class wxMenu;
class CShellMenus;
class CWBriselScrWindow;
class CWMainFrame;

class CWBriselApp : public wxApp {
 public:
  CWBriselApp();
  ~CWBriselApp() override;

  bool OnInit() override;
  int OnExit() override;
  void OnFatalException() override;
  // Memory that runs out in an edit or a command (reads stop on their own)
  // ends the program with its message; anything else goes on as the toolkit
  // would.
  bool OnExceptionInMainLoop() override;

  wxDocManager* GetDocManager() const { return m_docManager; }
  // (Re)creates the settings store and loads the file history from it; true
  // when the store exists.
  bool LoadAppConfig();
  // Starts the remote-control server when the command line asks for it.
  void ParseServerOption();
  wxDocMDIChildFrame* CreateChildFrame(wxDocument* doc, wxView* view, bool isCanvas = true);
  // The menus, their states and the keys of the main frame.
  void CreateMenus(bool first);
  void DeleteMenus();
  void EnableDocMenus(bool enable, CWMainFrame* frame);
  void SyncViewMenus(CWBriselScrWindow* canvas);
  void SetDrawingMenus(bool drawing);
  void SetAccelerators(CWMainFrame* frame);
  CShellMenus* GetMenus() const { return m_menus; }

  // Popup menus that are open are tracked here, so that the end of the
  // program can close them.
  int FilterEvent(wxEvent& event) override;
  // Ends every popup menu and modal dialog of the program that is open (the
  // loops they run would outlive the main frame); true when there was one.
  bool EndModalLoops();

  // Drawing threads and the names an open preselects.
  wxCriticalSection& GetLock() { return m_lock; }
  std::vector<std::string>& PreselectedNames() { return m_preselectedNames; }

 private:
  std::vector<wxThread*> m_drawThreads;
  wxCriticalSection m_lock;
  wxSemaphore m_threadEnd;
  bool m_waiting = false;
  wxDocManager* m_docManager = nullptr;
  std::vector<std::string> m_preselectedNames;
  std::vector<wxMenu*> m_openPopups;  // shown, not yet hidden
  wxConfigBase* m_config = nullptr;
  CShellMenus* m_menus = nullptr;

  wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(CWBriselApp);

// The five layout templates, all of one document and one view class, in
// file-selector order.
void RegisterLayoutTemplates(wxDocManager* manager);

// One "-svr" of the command line: the port (3001 when "-svr" is the last
// argument; the leading digits of the next argument otherwise, which is
// consumed either way; 0 for an argument without digits, which starts
// nothing), and an error text for a number no port can have (0 then).
struct ServerOption {
  int port;
  std::string error;
  bool operator==(const ServerOption& o) const { return port == o.port && error == o.error; }
};
std::vector<ServerOption> ServerOptionsFromArgs(const std::vector<std::string>& args);

// The settings store of the program (vendor "Orvenco", application
// "Quarnel"), read and written per user; it keeps the file history.
wxConfigBase* OpenSettingsStore();

// The main frame at 80 % of the screen with its icon, tool bars and status
// line, not shown; it is the installed document host from now on. Given
// menus, they become TheShellMenus(), are built into the frame's menu bar and
// its keys installed.
CWMainFrame* CreateMainFrame(wxDocManager* manager, CShellMenus* menus = nullptr);

// The document manager of the program: its Open dialog first offers every
// kind of file the viewer reads.
class CWDocManager : public wxDocManager {
 public:
  CWDocManager() : wxDocManager(0, true) {}
  wxDocTemplate* SelectDocumentPath(wxDocTemplate** templates, int count, wxString& path, long flags,
                                    bool save = false) override;
};

// The file selector's filter for these templates: first every layout file
// (GDSII and OASIS, plain and gzip), then one filter per template.
wxString LayoutFileFilter(const std::vector<wxDocTemplate*>& templates);

// wx assertion failures: written to stderr and the log, never a message box.
void ReportAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg);
