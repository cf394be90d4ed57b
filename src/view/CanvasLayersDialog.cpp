#include "view/CanvasLayersDialog.h"

#include <wx/app.h>

#include <map>
#include <memory>

#include "app/core/MainFrameServices.h"
#include "document/BriselDoc.h"
#include "layers/DlgLayersSettings.h"
#include "view/BriselScrWindow.h"

namespace {

// The canvas as the dialog sees it.
class CanvasLayersHost : public ILayersDialogHost {
 public:
  explicit CanvasLayersHost(CWBriselScrWindow* canvas) : canvas(canvas) {}

  const LayerStatusMap* GetDocumentLayers() override {
    CWBriselDoc* doc = canvas->GetDocument();
    return doc ? &doc->GetLayerSet() : nullptr;
  }
  wxString GetDocumentPath() override {
    CWBriselDoc* doc = canvas->GetDocument();
    if (!doc) return wxString();
    if (const char* path = doc->GetFilePath()) return wxString::FromUTF8(path);
    return doc->GetFilename();
  }
  void ApplyDocumentLayers(const LayerStatusMap& layers) override {
    if (CWBriselDoc* doc = canvas->GetDocument()) doc->ApplyLayers(&layers);
  }
  bool IsDrawing() override { return canvas->IsDrawing(); }
  // Drawings run on the GUI thread for now: none runs between events.
  void StopDrawing() override {}
  bool GetOutlineOnly() override { return canvas->GetOutlineOnly(); }
  void SetOutlineOnly(bool on) override { canvas->SetOutlineOnly(on); }
  bool GetInstantView() override { return true; }
  void RedrawLayers() override {
    canvas->ResetBackBuffer();
    canvas->Refresh(true);
  }
  void ForgetLayersDialog(CWDlgLayersSettings* d) override {
    if (dialog == d) dialog = nullptr;
  }

  CWBriselScrWindow* canvas;
  CWDlgLayersSettings* dialog = nullptr;
};

std::map<const CWBriselScrWindow*, std::unique_ptr<CanvasLayersHost>>& Hosts() {
  static std::map<const CWBriselScrWindow*, std::unique_ptr<CanvasLayersHost>> hosts;
  return hosts;
}

// The canvas is going: its dialog goes with it. The window is past its own
// destructor here, so it is found by address only.
void OnCanvasDestroyed(wxWindowDestroyEvent& event) {
  event.Skip();
  for (auto it = Hosts().begin(); it != Hosts().end(); ++it) {
    if (static_cast<const wxWindow*>(it->first) != event.GetWindow()) continue;
    CWDlgLayersSettings* dialog = it->second->dialog;
    if (dialog) {
      dialog->ClearLayers();
      dialog->Destroy();
    }
    Hosts().erase(it);
    return;
  }
}

}  // namespace

void ShowLayersDialog(CWBriselScrWindow* canvas) {
  if (!canvas || !TheMainFrame) return;
  std::unique_ptr<CanvasLayersHost>& host = Hosts()[canvas];
  if (!host) {
    host = std::make_unique<CanvasLayersHost>(canvas);
    canvas->Bind(wxEVT_DESTROY, OnCanvasDestroyed);
  }
  host->dialog = CWDlgLayersSettings::ShowForHost(host.get(), host->dialog, dynamic_cast<wxWindow*>(TheMainFrame));
}

CWDlgLayersSettings* GetLayersDialog(const CWBriselScrWindow* canvas) {
  auto it = Hosts().find(canvas);
  return it == Hosts().end() ? nullptr : it->second->dialog;
}

void DestroyLayersDialog(CWBriselScrWindow* canvas) {
  auto it = Hosts().find(canvas);
  if (it == Hosts().end() || !it->second->dialog) return;
  CWDlgLayersSettings* dialog = it->second->dialog;
  it->second->dialog = nullptr;
  dialog->ClearLayers();
  dialog->Destroy();
}
