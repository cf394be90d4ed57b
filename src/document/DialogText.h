// The texts that the selection and structure dialogs put into their static
// texts (list titles, information and statistics lines).
#pragma once
#include <wx/string.h>

class wxWindow;
class wxStaticText;

// Gives the static text its new label and the room the label needs: the
// text's minimum size (from the dialog's layout) grows to what the label
// needs and never shrinks, the dialog is laid out again and, when it is too
// small for it, grows as far as its display allows (moving left or up where
// it would reach past the display's edge).
void SetDialogText(wxWindow* dialog, wxStaticText* text, const wxString& label);
