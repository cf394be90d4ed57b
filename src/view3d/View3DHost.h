// What the 3D view needs of the application shell: the 3D settings a new 3D
// window starts from, the application-wide interaction mode (which a left
// drag in the 3D window follows and which its menu sets) and the drawing
// depth. The main frame implements it and installs itself with
// SetView3DHost(); without it (tests, tools) the defaults below hold.
#pragma once
#include <wx/colour.h>
#include <wx/cursor.h>

#include "view/core/InteractionMode.h"

class wxWindow;

// The display options of one 3D window, as the settings dialog shows them.
struct View3DOptions {
  bool topBottomWireframe = true;
  bool sideWireframe = false;
  bool rotateAboutOrigin = false;
  float light[3] = {0.0f, 1.0f, 0.0f};
  wxColour background{0, 0, 0};
  wxColour axis{255, 255, 255};
  bool showAxis = true;
};


class I3DViewHost {
 public:
  virtual ~I3DViewHost() = default;
  // The frame 3D windows and their dialog belong to.
  virtual wxWindow* Get3DParent() = 0;
  // The main frame's 3D settings (read, never written by the 3D view).
  virtual View3DOptions Get3DOptions() const = 0;
  virtual float GetCommon3DLayerHeight() const = 0;
  virtual InteractionMode GetInteractionMode() const = 0;
  // Switches every canvas of the application to the mode.
  virtual void SetInteractionMode(InteractionMode mode) = 0;
  virtual const wxCursor& GetModeCursor() const { return wxNullCursor; }
  // The hierarchy depth to draw to; 0 or less: every level.
  virtual int GetDepth() const = 0;
};

// The process-wide host of the 3D windows (the main frame); null in tests
// that run them without one.
I3DViewHost* View3DHost();
void SetView3DHost(I3DViewHost* host);
