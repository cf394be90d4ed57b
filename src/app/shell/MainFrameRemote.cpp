// The main frame's side of the remote control: the server's start and stop,
// and what the remote commands ask of the window (its status bar, menu bar,
// visibility and the end of the program).
#include <wx/log.h>
#include <wx/statusbr.h>

#include "app/shell/MainFrame.h"
#include "app/shell/ShellMenus.h"
#include "remote/RemoteServer.h"

void CWMainFrame::StartServer() {
  // One server per run.
  if (m_server) return;
  m_server = std::make_unique<CRemoteServer>(*this);
  if (!m_server->Start(m_serverPort)) m_server.reset();
}

void CWMainFrame::StopServer() { m_server.reset(); }

bool CWMainFrame::HasStatusBar() const { return GetStatusBar() != nullptr; }

bool CWMainFrame::IsStatusBarShown() const { return GetStatusBar() && GetStatusBar()->IsShown(); }

bool CWMainFrame::HasMenuBar() const {
  CShellMenus* menus = TheShellMenus();
  return menus && menus->GetMenuBar();
}

void CWMainFrame::ExitApplication() {
  wxCommandEvent event;
  CloseAllDocs(event);
  // After the command has ended: the server goes with the frame.
  CallAfter([this] { Close(false); });
}

void CWMainFrame::ToggleMenuBar() {
  CShellMenus* menus = TheShellMenus();
  if (!menus || !menus->GetMenuBar()) return;
  if (m_menuBarShown) {
    // GTK shows an attached bar again at the next idle time: a hidden bar is
    // detached instead, and the frame keeps its own shown flag.
    menus->DeleteMenus();
    SetMenuBar(nullptr);
    m_menuBarShown = false;
  } else {
    menus->CreateMenus(false);
    m_menuBarShown = true;
  }
  SendSizeEvent(wxSEND_EVENT_POST);
}
