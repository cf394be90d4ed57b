#include "layers/gui/FocusedWindow.h"

#include <X11/Xlib.h>
#include <wx/utils.h>

// The title of the top-level window that has the X input focus, asked of the
// X server on the toolkit's own connection: the answer follows every request
// the program made before, whatever the machine's load. Without a window
// manager (the tests' X server has none) raising a window gives it the focus
// at once.
std::string FocusedWindowTitle() {
  const wxDisplayInfo info = wxGetDisplayInfo();
  if (info.type != wxDisplayX11 || !info.dpy) return "(no X display)";
  auto* display = static_cast<Display*>(info.dpy);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == None || focus == PointerRoot) return "(none)";
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  // The focus may sit on a child of the top-level window: up to the first
  // window with a title.
  for (Window w = focus; w;) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, w, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      std::string title(reinterpret_cast<char*>(data), count);
      XFree(data);
      return title;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, w, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    w = parent == root ? 0 : parent;
  }
  return "(untitled)";
}
