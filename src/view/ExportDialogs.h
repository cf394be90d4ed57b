// The two dialogs that set up and run the layout writers: the vertex text
// export (a text file of boundary vertices) and the layout extraction (the
// active top structure cut to a window, written as GDSII). Their layouts are
// the resources "dlg_export_vertices" and "dlg_extract_layout".
#pragma once
#include <wx/dialog.h>

class CWBriselDoc;
class IEditDialogHost;

class CWDlgExportVertices : public wxDialog {
 public:
  CWDlgExportVertices(wxWindow* parent, CWBriselDoc* doc, IEditDialogHost* host);
  ~CWDlgExportVertices() override;

  void SetPrecision(int precision);
  int GetPrecision() const;

  // Checks the options, ends the dialog and writes the file; false when the
  // dialog stays open (no file name).
  bool DoExport();

 private:
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnSaveAs(wxCommandEvent& event);

  CWBriselDoc* m_doc;
  IEditDialogHost* m_host;
};

class CWDlgExtractLayout : public wxDialog {
 public:
  explicit CWDlgExtractLayout(wxWindow* parent);
  ~CWDlgExtractLayout() override;

  void SetDocument(CWBriselDoc* doc) { m_doc = doc; }
  void SetHost(IEditDialogHost* host) { m_host = host; }
  IEditDialogHost* GetHost() const { return m_host; }
  void SetStructureName(const char* name);
  // Centre and size of the rectangle (user units) into the four fields.
  void SetRegion(double x1, double y1, double x2, double y2);
  bool GetFlatten() const { return m_flatten; }
  bool GetOutRegion() const { return m_outRegion; }

  // Reads the fields and writes the extraction; reports the outcome.
  void DoExtract();

 private:
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnPreview(wxCommandEvent&) { DoExtract(); }
  void OnChooseStructure(wxCommandEvent& event);
  void OnSaveAs(wxCommandEvent& event);
  void OnFlatten(wxCommandEvent& event);
  void OnOutRegion(wxCommandEvent& event);

  CWBriselDoc* m_doc = nullptr;
  IEditDialogHost* m_host = nullptr;
  bool m_flatten = false;
  bool m_outRegion = false;
};

// Shows a message box (through the main frame when there is one).
void ShowExportMessage(const wxString& message);
// Brings the main frame to the front and gives it the focus.
void RaiseMainFrame();
