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
class CWMainFrame;

class CWBriselApp : public wxApp {
 public:
  CWBriselApp();
  ~CWBriselApp() override;

  bool OnInit() override;
  int OnExit() override;
  void OnFatalException() override;

  wxDocManager* GetDocManager() const { return m_docManager; }
  // (Re)creates the settings store and loads the file history from it; true
  // when the store exists.
  bool LoadAppConfig();
  // Starts the remote-control server when the command line asks for it.
  void ParseServerOption();
  wxDocMDIChildFrame* CreateChildFrame(wxDocument* doc, wxView* view, bool isCanvas = true);
  // The File menu (open, close, exit, then the file history), in a new menu
  // bar on the main frame.
  void CreateMenus(bool first);
  void DeleteMenus();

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
  wxConfigBase* m_config = nullptr;
  wxMenu* m_fileMenu = nullptr;

  wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(CWBriselApp);

// The five layout templates, all of one document and one view class, in
// file-selector order.
void RegisterLayoutTemplates(wxDocManager* manager);

// The port of every "-svr" on the command line, in order: the leading digits
// of the next argument (0 when it has none, the argument consumed either
// way; 0 also for a number beyond 65535), 3001 when "-svr" is the last
// argument.
std::vector<int> ServerPortsFromArgs(const std::vector<std::string>& args);

// The settings store of the program (vendor "Orvenco", application
// "Quarnel"), read and written per user; it keeps the file history.
wxConfigBase* OpenSettingsStore();

// The main frame at 80 % of the screen with its status line, not shown; it
// is the installed document host from now on.
CWMainFrame* CreateMainFrame(wxDocManager* manager);
