/*
 * Sets a static text's label and gives it room. The text's minimum size only grows, and MakeRoom
 * enlarges the dialog inside its display's client area before the dialog is laid out again.
 */
#include "document/DialogText.h"

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// The dialog only grows, never shrinks. Example: a 400x300 dialog at x 1700 that needs 500x280, on
// a display area 1920 wide, becomes 500x300, and because its right edge would be at 2199 it moves
// to x 1420.
void MakeRoom(wxWindow* dialog) {
  wxSizer* sizer = dialog->GetSizer();
  if (!sizer) return;
  const wxSize need = sizer->ComputeFittingWindowSize(dialog);
  wxRect r = dialog->GetRect();
  if (need.x <= r.width && need.y <= r.height) return;
  const int index = wxDisplay::GetFromWindow(dialog);
  const wxRect area = wxDisplay(static_cast<unsigned>(index == wxNOT_FOUND ? 0 : index)).GetClientArea();
  r.width = std::min(std::max(r.width, need.x), area.width);
  r.height = std::min(std::max(r.height, need.y), area.height);
  if (r.GetRight() > area.GetRight()) r.x = std::max(area.x, area.GetRight() + 1 - r.width);
  if (r.GetBottom() > area.GetBottom()) r.y = std::max(area.y, area.GetBottom() + 1 - r.height);
  dialog->SetSize(r);
}

}  // namespace

void SetDialogText(wxWindow* dialog, wxStaticText* text, const wxString& label) {
  if (!text || text->GetLabel() == label) return;
  text->SetLabel(label);
  wxSize room = text->GetMinSize();
  room.IncTo(text->GetBestSize());
  text->SetMinSize(room);
  if (!dialog) return;
  MakeRoom(dialog);
  dialog->Layout();
}
