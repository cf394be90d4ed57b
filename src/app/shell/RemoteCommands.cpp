// The main frame's side of the remote control: the server's start and stop,
// and what the remote commands ask of the window.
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

bool CWMainFrame::HasMenuBar() const { return TheShellMenus && TheShellMenus->GetMenuBar(); }

void CWMainFrame::ExitApplication() {
  wxCommandEvent event;
  CloseAllDocs(event);
  // After the command has ended: the server goes with the frame.
  CallAfter([this] { Close(false); });
}
