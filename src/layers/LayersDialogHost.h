// What the layer settings dialog needs of the canvas that owns it: the
// document's layer set, applying to it, the canvas's drawing and its
// outline-only flag. The layout view's canvas provides it.
#pragma once
#include <wx/string.h>

#include "layers/core/LayerStatus.h"

class CWDlgLayersSettings;

class ILayersDialogHost {
 public:
  virtual ~ILayersDialogHost() = default;

  // The document's layer set, read when the dialog is made; null without a
  // document.
  virtual const LayerStatusMap* GetDocumentLayers() = 0;
  // The document's file path, for the dialog's title.
  virtual wxString GetDocumentPath() = 0;
  // Copies every given entry that differs into the document's entry of the
  // same pair; nothing without a document.
  virtual void ApplyDocumentLayers(const LayerStatusMap& layers) = 0;
  // Whether a drawing of the canvas runs now (applying is then refused).
  virtual bool IsDrawing() = 0;
  virtual bool GetOutlineOnly() = 0;
  virtual void SetOutlineOnly(bool outlineOnly) = 0;
  // The instant-view flag handed to a new dialog.
  virtual bool GetInstantView() = 0;
  // Drops the kept picture and repaints the whole canvas.
  virtual void RedrawLayers() = 0;
  // The dialog is being destroyed: the host forgets it.
  virtual void ForgetLayersDialog(CWDlgLayersSettings* dialog) = 0;
};
