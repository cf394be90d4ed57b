// What the document and its loader ask of the application besides the host's
// progress and status: the loading options and the cursor while a file loads.
// The main frame implements it and installs itself at start-up; until then
// DocumentHost() is a quiet host with the options' start values.
#pragma once
#include "base/Host.h"

class IDocumentCanvas;
class LayerStatus;

class IDocumentHost : public IHost {
 public:
  // Skip the scan stages and read the whole file (on at start).
  virtual bool GetSkipScan() const { return true; }
  // Height of every new layer in the 3D view (1.0 at start).
  virtual float GetCommon3DLayerHeight() const { return 1.0f; }
  // Shows the hourglass on the frame unless its mode cursor already is one;
  // the open restores the mode cursor when it ends.
  virtual void ShowBusyCursor() {}
  virtual void RestoreModeCursor() {}
  // Opens ask the user for the structure to view (the remote control's
  // non-interactive load turns it off for the open it starts); on at start.
  virtual bool GetInteractiveLoad() const { return true; }
  // Load without drawing (the preference "Only load (no view)"), off at start.
  virtual bool GetOnlyLoad() const { return false; }
  // The hierarchy-depth controls: the range 1..n (n > 0 only), and the depth
  // shown and drawn.
  virtual void SetDepthRange(int /*n*/) {}
  virtual void SetDepth(int /*n*/) {}
  // The canvas the depth controls were last set for (only compared, never
  // used to reach it), and its change: the frame's tools and menus then show
  // the canvas's display settings. Null forgets it.
  virtual const IDocumentCanvas* GetActivatedCanvas() const { return nullptr; }
  virtual void SetActivatedCanvas(IDocumentCanvas* /*canvas*/) {}
  // Enables the commands that need an open document, or disables them.
  virtual void UpdateDocControls() {}
  // The same once the events now queued are handled: after an open that
  // failed, when the framework has taken the document away.
  virtual void UpdateDocControlsLater() {}
  // The entry of the row selected in the frame's layer grid: the layer new
  // elements go to; null when no row is selected (or there is no grid).
  virtual const LayerStatus* GetSelectedGridLayer() const { return nullptr; }
};

// The installed document host, or the quiet one; never null.
IDocumentHost& DocumentHost();
// True once the application has installed its main frame.
bool DocumentHostInstalled();
// Installs host as the document host and as the host of Host(); null brings
// the quiet hosts back.
void InstallDocumentHost(IDocumentHost* host);
