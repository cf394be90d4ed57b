/*
 * Handles a canvas's show-layers command and serves as host of the layer settings dialog: it hands
 * the dialog the document's layers and path, applies edited layers to the document, passes the
 * drawing and outline state through to the canvas, and redraws. One dialog pointer is kept,
 * cleared when the dialog forgets itself or destroyed with this handler.
 */
#include "view/CanvasLayersDialog.h"

#include <wx/window.h>

#include "document/BriselDoc.h"
#include "document/core/DocumentHost.h"
#include "layers/DlgLayersSettings.h"
#include "view/CanvasFeatureHost.h"

wxBEGIN_EVENT_TABLE(CWCanvasLayers, wxEvtHandler)
  EVT_MENU(kCmdShowLayers, CWCanvasLayers::OnShowLayers)
wxEND_EVENT_TABLE()

CWCanvasLayers::~CWCanvasLayers() { DestroyDialog(); }

const LayerStatusMap* CWCanvasLayers::GetDocumentLayers() {
  CWBriselDoc* doc = m_canvas->GetDocument();
  return doc ? &doc->GetLayerSet() : nullptr;
}

wxString CWCanvasLayers::GetDocumentPath() {
  CWBriselDoc* doc = m_canvas->GetDocument();
  if (!doc) return wxString();
  if (const char* path = doc->GetFilePath()) return wxString::FromUTF8(path);
  // Without a file path, the document's filename is used.
  return doc->GetFilename();
}

void CWCanvasLayers::ApplyDocumentLayers(const LayerStatusMap& layers) {
  if (CWBriselDoc* doc = m_canvas->GetDocument()) doc->ApplyLayers(&layers);
}

bool CWCanvasLayers::IsDrawing() { return m_canvas->IsDrawing(); }
bool CWCanvasLayers::GetOutlineOnly() { return m_canvas->GetOutlineOnly(); }
void CWCanvasLayers::SetOutlineOnly(bool on) { m_canvas->SetOutlineOnly(on); }

void CWCanvasLayers::RedrawLayers() {
  // The kept picture goes first, so the repaint draws the changed layers.
  m_canvas->ResetBackBuffer();
  m_canvas->GetCanvasWindow()->Refresh(true);
}

void CWCanvasLayers::ForgetLayersDialog(CWDlgLayersSettings* dialog) {
  if (m_dialog == dialog) m_dialog = nullptr;
}

void CWCanvasLayers::DestroyDialog() {
  CWDlgLayersSettings* dialog = m_dialog;
  if (!dialog) return;
  // Cleared first, so a ForgetLayersDialog from this dialog finds no match.
  m_dialog = nullptr;
  // The dialog lets go of this host before it is deleted.
  dialog->ClearLayers();
  dialog->Destroy();
}

void CWCanvasLayers::ShowDialog() {
  if (!DocumentHostInstalled()) return;
  // ShowForHost receives the current dialog and returns the one to keep. Nothing opens without an
  // installed document host.
  m_dialog = CWDlgLayersSettings::ShowForHost(this, m_dialog, dynamic_cast<wxWindow*>(&DocumentHost()));
}

void CWCanvasLayers::OnShowLayers(wxCommandEvent&) { ShowDialog(); }
