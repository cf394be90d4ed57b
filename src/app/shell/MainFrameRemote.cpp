// The main frame's side of the remote control: the server's start and stop,
// and what the remote commands ask of the window (its status bar, menu bar,
// visibility, the open documents by file name, opening files, the view
// preferences, the "Attention" boxes and the end of the program).
#include <wx/docview.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include "app/shell/BriselApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ShellMenus.h"
#include "document/BriselDoc.h"
#include "view/BriselView.h"
#include "remote/RemoteServer.h"

void CWMainFrame::StartServer() {
  // One server per run.
  if (m_server) return;
  m_server = std::make_unique<CWRemoteServer>(*this);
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
  // A popup menu or a modal dialog runs a loop of its own, which would keep
  // the process alive after the frame has gone: they end first, and the
  // documents and the frame close once those loops have returned (their
  // windows may belong to the documents).
  auto* app = dynamic_cast<CWBriselApp*>(wxTheApp);
  if (app && app->EndModalLoops()) {
    if (!m_exitTimer.IsRunning()) {
      m_exitTimer.SetOwner(this);
      Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CloseFromMainLoop(); }, m_exitTimer.GetId());
      m_exitTimer.StartOnce(kExitRetryMs);
    }
    return;
  }
  wxCommandEvent event;
  CloseAllDocs(event);
  // After the command has ended: the server goes with the frame.
  CallAfter([this] { Close(false); });
}

void CWMainFrame::CloseFromMainLoop() {
  wxEventLoopBase* active = wxEventLoopBase::GetActive();
  wxEventLoopBase* main = wxTheApp ? wxTheApp->GetMainLoop() : nullptr;
  if (main && active && active != main) {
    // A dialog's loop still runs (one that was opened meanwhile, or a box
    // that only its user can end): ask again and wait.
    if (auto* app = dynamic_cast<CWBriselApp*>(wxTheApp)) app->EndModalLoops();
    m_exitTimer.StartOnce(kExitRetryMs);
    return;
  }
  wxCommandEvent event;
  CloseAllDocs(event);
  Close(false);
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

CWBriselDoc* CWMainFrame::FindDocByFileName(const std::string& name) {
  wxDocManager* manager = GetDocumentManager();
  if (!manager) return nullptr;
  // The most recently opened first; paths compared byte for byte.
  const wxList& docs = manager->GetDocuments();
  for (wxList::compatibility_iterator node = docs.GetLast(); node; node = node->GetPrevious()) {
    auto* doc = dynamic_cast<CWBriselDoc*>(static_cast<wxObject*>(node->GetData()));
    if (doc && doc->GetFilename().utf8_string() == name) return doc;
  }
  return nullptr;
}

CWBriselView* CWMainFrame::FindViewByFileName(const std::string& name) {
  wxDocManager* manager = GetDocumentManager();
  if (!manager) return nullptr;
  // The first view of the first matching document that has one, in the
  // order of FindDocByFileName.
  const wxList& docs = manager->GetDocuments();
  for (wxList::compatibility_iterator node = docs.GetLast(); node; node = node->GetPrevious()) {
    auto* doc = dynamic_cast<CWBriselDoc*>(static_cast<wxObject*>(node->GetData()));
    if (!doc || doc->GetFilename().utf8_string() != name) continue;
    if (auto* view = dynamic_cast<CWBriselView*>(doc->GetFirstView())) return view;
  }
  return nullptr;
}

CWBriselDoc* CWMainFrame::OpenLayoutFile(const std::string& path, bool interactive) {
  wxDocManager* manager = GetDocumentManager();
  const wxString wxPath = wxString::FromUTF8(path.c_str());
  if (!manager || wxPath.empty()) return nullptr;
  // The load selection dialog only for an interactive open.
  const bool wasInteractive = m_interactiveLoad;
  m_interactiveLoad = interactive;
  wxDocument* doc = manager->CreateDocument(wxPath, wxDOC_SILENT);
  m_interactiveLoad = wasInteractive;
  UpdateDocControls();
  return dynamic_cast<CWBriselDoc*>(doc);
}

void CWMainFrame::ShowAttention(const std::string& message) {
  const wxString text = wxString::FromUTF8(message.c_str());
  const long style = wxOK | wxICON_INFORMATION;
  if (m_ask) {
    m_ask(text, "Attention", style);
  } else {
    wxMessageBox(text, "Attention", style, nullptr);
  }
}

namespace {

int FamilyCode(const wxFont& font) {
  const int family = font.IsOk() ? static_cast<int>(font.GetFamily()) : wxFONTFAMILY_DEFAULT;
  return family >= wxFONTFAMILY_DEFAULT && family <= wxFONTFAMILY_TELETYPE ? family : wxFONTFAMILY_DEFAULT;
}

void SetFamily(wxFont& font, int family) {
  if (family < wxFONTFAMILY_DEFAULT || family > wxFONTFAMILY_TELETYPE) return;
  if (!font.IsOk()) font = *wxNORMAL_FONT;
  font.SetFamily(static_cast<wxFontFamily>(family));
}

}  // namespace

bool CWMainFrame::GetViewSettings(RemoteViewSettings* out) const {
  out->drawOrigin = m_drawOrigin;
  out->progressivePaint = m_progressivePaint;
  out->drawGrid = m_drawGrid;
  out->gridSpacing = m_gridSpacing;
  out->minFeature = m_minFeature;
  out->skipScan = m_skipScan;
  out->drawAxis = m_drawAxis;
  out->bgColour = m_bgColour;
  out->axisColour = m_axisColour;
  out->rulerColour = m_rulerColour;
  out->textFamily = FamilyCode(m_textFont);
  out->axisFamily = FamilyCode(m_axisFont);
  out->rulerFamily = FamilyCode(m_rulerFont);
  return true;
}

void CWMainFrame::TakeViewSettings(const RemoteViewSettings& p) {
  // The drawings read these settings: every one ends first.
  if (wxDocManager* manager = GetDocumentManager())
    for (wxObject* obj : manager->GetDocuments())
      if (auto* doc = dynamic_cast<CWBriselDoc*>(obj)) doc->StopViewDrawings();
  m_drawOrigin = p.drawOrigin;
  m_progressivePaint = p.progressivePaint;
  m_drawGrid = p.drawGrid;
  SetGridSpacing(p.gridSpacing);
  m_minFeature = p.minFeature;
  m_skipScan = p.skipScan;
  m_drawAxis = p.drawAxis;
  if (p.bgColour.IsOk()) m_bgColour = p.bgColour;
  if (p.axisColour.IsOk()) m_axisColour = p.axisColour;
  if (p.rulerColour.IsOk()) m_rulerColour = p.rulerColour;
  SetFamily(m_textFont, p.textFamily);
  SetFamily(m_axisFont, p.axisFamily);
  SetFamily(m_rulerFont, p.rulerFamily);
  ApplyViewSettings();
}
