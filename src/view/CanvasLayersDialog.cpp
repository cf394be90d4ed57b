#include "view/CanvasLayersDialog.h"

#include "document/core/DocumentHost.h"
#include "document/BriselDoc.h"
#include "layers/DlgLayersSettings.h"
#include "view/BriselScrWindow.h"

CCanvasLayersHost::~CCanvasLayersHost() { DestroyDialog(); }

const LayerStatusMap* CCanvasLayersHost::GetDocumentLayers() {
  CWBriselDoc* doc = m_canvas->GetDocument();
  return doc ? &doc->GetLayerSet() : nullptr;
}

wxString CCanvasLayersHost::GetDocumentPath() {
  CWBriselDoc* doc = m_canvas->GetDocument();
  if (!doc) return wxString();
  if (const char* path = doc->GetFilePath()) return wxString::FromUTF8(path);
  return doc->GetFilename();
}

void CCanvasLayersHost::ApplyDocumentLayers(const LayerStatusMap& layers) {
  if (CWBriselDoc* doc = m_canvas->GetDocument()) doc->ApplyLayers(&layers);
}

bool CCanvasLayersHost::IsDrawing() { return m_canvas->IsDrawing(); }
bool CCanvasLayersHost::GetOutlineOnly() { return m_canvas->GetOutlineOnly(); }
void CCanvasLayersHost::SetOutlineOnly(bool on) { m_canvas->SetOutlineOnly(on); }

void CCanvasLayersHost::RedrawLayers() {
  m_canvas->ResetBackBuffer();
  m_canvas->Refresh(true);
}

void CCanvasLayersHost::ForgetLayersDialog(CWDlgLayersSettings* dialog) {
  if (m_dialog == dialog) m_dialog = nullptr;
}

void CCanvasLayersHost::DestroyDialog() {
  CWDlgLayersSettings* dialog = m_dialog;
  if (!dialog) return;
  m_dialog = nullptr;
  // The dialog lets go of this host before it is deleted.
  dialog->ClearLayers();
  dialog->Destroy();
}

void ShowLayersDialog(CWBriselScrWindow* canvas) {
  if (!canvas || !DocumentHostInstalled()) return;
  CCanvasLayersHost& host = canvas->GetLayersHost();
  host.SetDialog(CWDlgLayersSettings::ShowForHost(&host, host.GetDialog(), dynamic_cast<wxWindow*>(&DocumentHost())));
}

CWDlgLayersSettings* GetLayersDialog(const CWBriselScrWindow* canvas) {
  return canvas ? canvas->GetLayersHost().GetDialog() : nullptr;
}

void DestroyLayersDialog(CWBriselScrWindow* canvas) {
  if (canvas) canvas->GetLayersHost().DestroyDialog();
}
