// The handler in front of the layer grid and the pattern grid: key presses
// and window scrolling in the grid make its dialog paint at once (a scroll
// both before and after the grid has moved).
#pragma once
#include <wx/event.h>

class wxGrid;
class wxWindow;

class MyGrdEvtHandler : public wxEvtHandler {
 public:
  MyGrdEvtHandler(wxGrid* grid, wxWindow* dialog) : grid(grid), dialog(dialog) {}
  ~MyGrdEvtHandler() override = default;
  bool ProcessEvent(wxEvent& event) override;

 private:
  wxGrid* grid;
  wxWindow* dialog;
};
