// The main frame's settings and help commands: the preferences, the layer
// and structure dialogs of the canvas, the about and support dialogs.
#include "app/shell/HelpDialogs.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MenuIds.h"
#include "resources/Resources.h"
#include "view/BriselScrWindow.h"
#include "view/CanvasLayersDialog.h"
#include "view/CanvasStructureDialogs.h"

static_assert(ID_SET_LAYERS == kCmdShowLayers && ID_SET_HIERARCHY == kCmdShowHierarchy &&
                  ID_SET_STRUCTURES == kCmdShowStructures,
              "the canvas's dialog features answer the frame's commands");

namespace {

// The layer and structure dialogs belong to a canvas: its features take the
// command. It does not come back up to the frame.
void SendToCanvas(CWBriselScrWindow* canvas, int id) {
  if (!canvas) return;
  wxCommandEvent command(wxEVT_MENU, id);
  command.SetEventObject(canvas);
  command.StopPropagation();
  canvas->GetEventHandler()->ProcessEvent(command);
}

}  // namespace

void CWMainFrame::OnLayers(wxCommandEvent&) { SendToCanvas(DialogCanvas(), kCmdShowLayers); }

void CWMainFrame::OnHierarchy(wxCommandEvent&) { SendToCanvas(DialogCanvas(), kCmdShowHierarchy); }

void CWMainFrame::OnStructures(wxCommandEvent&) { SendToCanvas(DialogCanvas(), kCmdShowStructures); }

// ---- preferences

void CWMainFrame::CreatePreferences() {
  delete m_preferences;
  m_preferences = nullptr;
  m_preferences = new CPreferencesSheet(this);
}

void CWMainFrame::ShowPreferences(wxCommandEvent&) {
  if (!m_preferences) CreatePreferences();
  m_preferences->Show();
  m_preferences->Raise();
  m_preferences->SetLoadCondition(m_loadCondition);
  m_preferences->ShowFrameStyles();
}

ViewPreferences CWMainFrame::GetViewPreferences() const {
  ViewPreferences p;
  p.skipScan = m_skipScan;
  p.drawAxis = m_drawAxis;
  p.drawOrigin = m_drawOrigin;
  p.progressivePaint = m_progressivePaint;
  p.drawGrid = m_drawGrid;
  p.gridSpacing = m_gridSpacing;
  p.minFeature = m_minFeature;
  return p;
}

void CWMainFrame::SetViewPreferences(const ViewPreferences& p) {
  m_skipScan = p.skipScan;
  m_drawAxis = p.drawAxis;
  m_drawOrigin = p.drawOrigin;
  m_progressivePaint = p.progressivePaint;
  m_drawGrid = p.drawGrid;
  m_gridSpacing = p.gridSpacing;
  m_minFeature = p.minFeature;
}

// ---- help

void CWMainFrame::OnAbout(wxCommandEvent&) {
  CWDlgHelpAbout dlg(this);
  dlg.ShowModal();
}

void CWMainFrame::OnSupport(wxCommandEvent&) { CWDlgHelpAbout::OnTechSupport(this); }

void CWMainFrame::OnCheckUpgrade(wxCommandEvent&) { OpenInBrowser(PageUrl(kMakerDownloadPage)); }

void CWMainFrame::OnWebHome(wxCommandEvent&) { OpenInBrowser(PageUrl(kMakerWebSite)); }
