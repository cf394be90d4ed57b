/*
 * Makes the dialog repaint on key and window-scroll events passing through a grid, before the grid
 * handles them and, for scrolls, again after it has moved.
 */
#include "layers/GridEvtHandler.h"

#include <wx/grid.h>

namespace {
bool IsWindowScroll(wxEventType t) {
  return t == wxEVT_SCROLLWIN_TOP || t == wxEVT_SCROLLWIN_BOTTOM || t == wxEVT_SCROLLWIN_LINEUP ||
         t == wxEVT_SCROLLWIN_LINEDOWN || t == wxEVT_SCROLLWIN_PAGEUP || t == wxEVT_SCROLLWIN_PAGEDOWN ||
         t == wxEVT_SCROLLWIN_THUMBTRACK || t == wxEVT_SCROLLWIN_THUMBRELEASE;
}
}  // namespace

bool MyGrdEvtHandler::ProcessEvent(wxEvent& event) {
  if (!grid || !dialog) return false;
  const bool scroll = IsWindowScroll(event.GetEventType());
  // Only scrolls and key events repaint first, and only while this handler is enabled.
  if (GetEvtHandlerEnabled() && (scroll || event.IsKindOf(wxCLASSINFO(wxKeyEvent)))) dialog->Update();
  wxEvtHandler* next = GetNextHandler();
  if (!next) return false;
  const bool processed = next->ProcessEvent(event);
  if (scroll) {
    dialog->Update();
    return !event.GetSkipped();
  }
  return processed;
}
