// The "Layout Options" dialog: the units of the active library (the size of
// a database unit in user units and in metres). Nothing in the program opens
// it; it is kept with its behaviour for a command that may.
#pragma once
#include <wx/dialog.h>

class CWBriselDoc;
class CWBriselScrWindow;

// A unit typed into the dialog: a number in the C locale's form, positive
// and finite.
bool ParseLayoutUnit(const wxString& text, double* value);

class CWDlgLayoutOptions : public wxDialog {
 public:
  // The fields show the library's units (empty without a library).
  CWDlgLayoutOptions(wxWindow* parent, CWBriselDoc* doc, CWBriselScrWindow* canvas);

  // OK: both numbers checked (a "Message" box and the dialog stays open for
  // one that is not > 0); changed units go to the document and the library,
  // whose boxes and data ranges follow. False when refused.
  bool ApplyUnits();
  bool IsChanged() const { return m_changed; }

 private:
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void Finish(int code);

  CWBriselDoc* m_doc;
  CWBriselScrWindow* m_canvas;
  bool m_changed = false;
  wxString m_shownUnits, m_shownMetres;  // the library's units as shown
};
