// The layer settings dialog of a canvas: at most one per canvas, made on
// first use and kept, hidden or shown, until the user cancels after a
// preview or the canvas goes (the dialog goes with it).
#pragma once
#include <wx/string.h>

#include "layers/LayersDialogHost.h"

class CWBriselScrWindow;
class CWDlgLayersSettings;

// The canvas as its layer settings dialog sees it, owned by the canvas and
// destroyed with it; the dialog goes with it.
class CCanvasLayersHost : public ILayersDialogHost {
 public:
  explicit CCanvasLayersHost(CWBriselScrWindow* canvas) : m_canvas(canvas) {}
  ~CCanvasLayersHost() override;
  CCanvasLayersHost(const CCanvasLayersHost&) = delete;
  CCanvasLayersHost& operator=(const CCanvasLayersHost&) = delete;

  const LayerStatusMap* GetDocumentLayers() override;
  wxString GetDocumentPath() override;
  void ApplyDocumentLayers(const LayerStatusMap& layers) override;
  bool IsDrawing() override;
  bool GetOutlineOnly() override;
  void SetOutlineOnly(bool on) override;
  bool GetInstantView() override { return true; }
  void RedrawLayers() override;
  void ForgetLayersDialog(CWDlgLayersSettings* dialog) override;

  CWDlgLayersSettings* GetDialog() const { return m_dialog; }
  void SetDialog(CWDlgLayersSettings* dialog) { m_dialog = dialog; }
  // Destroys the dialog (when the toolkit is next idle) and forgets it.
  void DestroyDialog();

 private:
  CWBriselScrWindow* m_canvas;
  CWDlgLayersSettings* m_dialog = nullptr;
};

// Shows the canvas's dialog ("&Layers..."); nothing while there is no main
// frame or for null.
void ShowLayersDialog(CWBriselScrWindow* canvas);
// The canvas's dialog, or null.
CWDlgLayersSettings* GetLayersDialog(const CWBriselScrWindow* canvas);
// Destroys the canvas's dialog (when the toolkit is next idle) and forgets it.
void DestroyLayersDialog(CWBriselScrWindow* canvas);
