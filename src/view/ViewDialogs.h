// The three small dialogs of the layout view: go to a location (modeless, one
// per canvas, kept hidden between showings), the grid options and the ruler
// options (modal, made for one run). Layouts are the resources
// "dlg_goto_location", "dlg_grid_options" and "dlg_ruler_options".
#pragma once
#include <wx/dialog.h>

class CWBriselDoc;
class CWBriselScrWindow;

class CWDlgGoToLocation : public wxDialog {
 public:
  explicit CWDlgGoToLocation(wxWindow* parent);
  ~CWDlgGoToLocation() override;

  void SetDocument(CWBriselDoc* doc) { m_doc = doc; }
  void SetCanvas(CWBriselScrWindow* canvas) { m_canvas = canvas; }
  CWBriselScrWindow* GetCanvas() const { return m_canvas; }
  // The name into the structure field; nothing for null.
  void SetStructureName(const char* name);
  // The view has been moved by the dialog once.
  bool IsApplied() const { return m_applied; }

  // Reads centre X, Y, width and height and zooms the canvas to that area
  // (a running drawing is stopped first). A field that is not a number, or
  // a size that is not positive, is reported ("Enter the number for ...")
  // and the view stays as it is. True when the view was moved.
  bool ApplyGoTo();

 private:
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnPreview(wxCommandEvent&) { ApplyGoTo(); }
  void OnChooseStructure(wxCommandEvent& event);

  bool m_applied = false;
  CWBriselDoc* m_doc = nullptr;
  CWBriselScrWindow* m_canvas = nullptr;
};

class CWDlgGridOptions : public wxDialog {
 public:
  // Filled from the frame's grid flag and spacing (shown as "%f").
  explicit CWDlgGridOptions(wxWindow* parent);
  ~CWDlgGridOptions() override = default;

  bool IsGridVisible() const;
  // The typed spacing; the frame's spacing when the text is not a usable
  // spacing (a positive finite number).
  float GetGridSpacing() const;

 private:
  // A typed spacing that is a number but not positive and finite is
  // reported and the dialog stays open.
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
};

class CWDlgRulerOptions : public wxDialog {
 public:
  // The check boxes from the ruler snap switches.
  explicit CWDlgRulerOptions(wxWindow* parent);
  ~CWDlgRulerOptions() override = default;

  // Ends the dialog with OK and stores both check boxes into the switches.
  void ApplySnapOptions();

 private:
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
};

// The cancel of the modal view dialogs: hidden, ended with Cancel, and the
// main frame raised.
void CancelViewDialog(wxDialog* dialog);
