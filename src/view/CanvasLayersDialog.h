// The layer settings dialog of a canvas: at most one per canvas, made on
// first use and kept, hidden or shown, until the user cancels after a
// preview or the canvas goes (the dialog goes with it).
#pragma once
#include <wx/event.h>
#include <wx/string.h>

#include "layers/LayersDialogHost.h"

class CWDlgLayersSettings;
class ICanvasFeatureHost;

// The main frame's "&Layers..." command, handed to the canvas the dialog is
// for.
constexpr int kCmdShowLayers = 263;

// The layers feature of one canvas, pushed on it and gone with it: the canvas
// as its layer settings dialog sees it.
class CWCanvasLayers : public wxEvtHandler, public ILayersDialogHost {
 public:
  explicit CWCanvasLayers(ICanvasFeatureHost* canvas) : m_canvas(canvas) {}
  ~CWCanvasLayers() override;
  CWCanvasLayers(const CWCanvasLayers&) = delete;
  CWCanvasLayers& operator=(const CWCanvasLayers&) = delete;

  const LayerStatusMap* GetDocumentLayers() override;
  wxString GetDocumentPath() override;
  void ApplyDocumentLayers(const LayerStatusMap& layers) override;
  bool IsDrawing() override;
  bool GetOutlineOnly() override;
  void SetOutlineOnly(bool on) override;
  bool GetInstantView() override { return true; }
  void RedrawLayers() override;
  void ForgetLayersDialog(CWDlgLayersSettings* dialog) override;

  // Shows the dialog ("&Layers..."); nothing while there is no main frame.
  void ShowDialog();
  // The dialog, or null.
  CWDlgLayersSettings* GetDialog() const { return m_dialog; }
  // Destroys the dialog (when the toolkit is next idle) and forgets it.
  void DestroyDialog();

 private:
  void OnShowLayers(wxCommandEvent& event);

  ICanvasFeatureHost* m_canvas;
  CWDlgLayersSettings* m_dialog = nullptr;

  wxDECLARE_EVENT_TABLE();
};
