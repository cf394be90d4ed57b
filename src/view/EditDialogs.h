// The dialogs that change the elements of the document's selection: moving,
// rotating and scaling all of them ("dlg_move_by", "dlg_rotating",
// "dlg_scaling"), and the object properties ("dlg_selobjproperties"), which
// shows the selected elements one at a time with the fields of their kind
// and writes changed fields back into the layout. Input that does not read
// is reported in a box titled "Message" and the dialog stays open.
#pragma once
#include <wx/dialog.h>

#include <map>

class CGDSElement;
class CWBriselDoc;
class IEditDialogHost;
class wxGrid;

// What the three transform dialogs share: the document, the canvas that
// opened them (as their host), whether the transform ran.
class CWDlgTransform : public wxDialog {
 public:
  int GetApplied() const { return m_applied; }

 protected:
  CWDlgTransform(wxWindow* parent, CWBriselDoc* doc, IEditDialogHost* host, const char* layout);
  // Reads the fields (false: a message was shown, the dialog stays) and runs
  // the transform when it changes anything.
  virtual bool Apply() = 0;
  // A field as a number; false after showing the message.
  bool ReadNumber(const char* name, const char* message, double* out);
  void SetNumber(const char* name, double value);

  int m_applied = 0;
  CWBriselDoc* m_doc;
  IEditDialogHost* m_host;

 private:
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
};

class CWDlgMoveBy : public CWDlgTransform {
 public:
  CWDlgMoveBy(wxWindow* parent, CWBriselDoc* doc, IEditDialogHost* host);

 private:
  bool Apply() override;
};

class CWDlgRotating : public CWDlgTransform {
 public:
  CWDlgRotating(wxWindow* parent, CWBriselDoc* doc, IEditDialogHost* host);

 private:
  bool Apply() override;
};

class CWDlgScaling : public CWDlgTransform {
 public:
  CWDlgScaling(wxWindow* parent, CWBriselDoc* doc, IEditDialogHost* host);

 private:
  bool Apply() override;
};

class CWDlgSelObjProps : public wxDialog {
 public:
  CWDlgSelObjProps(wxPoint click, CWBriselDoc* doc, IEditDialogHost* host, wxWindow* parent);
  ~CWDlgSelObjProps() override;

  CGDSElement* GetCurrentElement() const { return m_current; }
  int GetPosition() const { return m_position; }
  size_t GetElementCount() const { return m_elems.size(); }
  // -1 back, +1 forward, 0 show the current element again.
  void Step(int s);
  // Writes the changed fields of the current page back; false when a field
  // was refused (nothing of that element changed).
  bool ApplyChanges();
  void SwitchUnits(bool dbUnits);
  bool GetDbUnits() const { return m_dbUnits; }
  wxGrid* GetBoundaryGrid() const { return m_boundaryGrid; }
  wxGrid* GetPathGrid() const { return m_pathGrid; }

 private:
  void InitElements();
  void ShowElement();
  void FillLayers(const char* layerBox, const char* typeBox);
  void FillGrid(wxGrid* grid);
  void FillTransform(const char* prefix);
  void FillLocation(const char* xName, const char* yName, int index);
  bool ApplyLayer(const char* layerBox, const char* typeBox);
  bool ApplyCoords(wxGrid* grid);
  bool ApplyLocation(const char* xName, const char* yName);
  bool ApplyTransform(const char* prefix);
  bool ApplyText();
  bool ApplyArray(bool* refused);
  void ConvertField(const char* name, bool toDb);
  void ConvertGrid(wxGrid* grid, bool toDb);
  double Unit() const;
  wxString Value(double userValue) const;
  bool ReadValue(const char* name, double* dbValue) const;

  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnPrev(wxCommandEvent& event);
  void OnNext(wxCommandEvent& event);
  void OnApply(wxCommandEvent& event);
  void OnUnits(wxCommandEvent& event);

  CWBriselDoc* m_doc;
  IEditDialogHost* m_host;
  wxPoint m_click;
  CGDSElement* m_current = nullptr;
  std::map<CGDSElement*, int> m_elems;
  int m_position = -1;
  bool m_dbUnits = false;
  wxGrid* m_boundaryGrid = nullptr;
  wxGrid* m_pathGrid = nullptr;
  bool m_changed = false;
};
