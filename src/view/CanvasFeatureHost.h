// What the canvas's features (its commands, the selection and its edits, the
// layer settings dialog, the structure dialogs) may ask of the canvas they
// are pushed on. The canvas implements it; the features never see the canvas
// itself, and each handles its own events as an event handler pushed on the
// canvas window.
#pragma once
#include "view/EditDialogHost.h"

class CWBriselDoc;
class CWDlgGoToLocation;
class ViewState;
class wxWindow;

class ICanvasFeatureHost : public IEditDialogHost {
 public:
  // The canvas window: the parent of menus and the window that takes focus,
  // the mouse capture, the cursor and repaints.
  virtual wxWindow* GetCanvasWindow() = 0;
  // The canvas's document; null without a view.
  virtual CWBriselDoc* GetDocument() const = 0;
  // The canvas still belongs to a view.
  virtual bool HasView() const = 0;
  // A drawing thread exists (running or paused).
  virtual bool HasDrawingThread() const = 0;
  // Stops a running drawing and drops the kept picture (no repaint).
  virtual void ResetBackBuffer() = 0;
  // The canvas's zoom states, what maps its client pixels to user units.
  virtual const ViewState& GetViewState() const = 0;
  // Outlines only, or fills as the layers' flags say.
  virtual bool GetOutlineOnly() const = 0;
  virtual void SetOutlineOnly(bool outlineOnly) = 0;
  // The canvas's go-to-location dialog, null before its first use.
  virtual CWDlgGoToLocation* GetGoToDialog() const = 0;
};
