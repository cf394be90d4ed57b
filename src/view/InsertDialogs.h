// The insert-cell dialog ("dlg_insert_cell"): either a name for a new,
// empty structure (handed to the new-cell dialog "dlg_new_cell"), or an
// existing structure with its magnification, angle, reflection and, for an
// array placement, its rows, columns and vectors, which the canvas then
// places where the user clicks. A structure that places the active
// structure, directly or at any depth, cannot be inserted into it.
#pragma once
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <memory>
#include <string>
#include <vector>

struct InsertRequest;
class CGDSStructure;
class CWBriselDoc;
class IEditDialogHost;

// The structures of the insert-cell dialog as a virtual list, row i naming
// structure i.
class CWInsertStructureList : public wxListCtrl {
 public:
  void SetStructures(const std::vector<CGDSStructure*>* rows) { m_rows = rows; }
  wxString OnGetItemText(long item, long column) const override;

 private:
  const std::vector<CGDSStructure*>* m_rows = nullptr;
  wxDECLARE_DYNAMIC_CLASS(CWInsertStructureList);
};

class CWDlgInsertCell : public wxDialog {
 public:
  explicit CWDlgInsertCell(wxWindow* parent);
  ~CWDlgInsertCell() override;

  // The structures to offer (the named ones are listed), the document and
  // the canvas that places the choice.
  void SetData(const std::vector<CGDSStructure*>* structures, CWBriselDoc* doc, IEditDialogHost* host);
  int GetSelectedRow() const { return m_selected; }
  void SelectRow(int row);
  const std::vector<CGDSStructure*>& GetListed() const { return m_named; }
  // The chosen structure with the fields as a placement request; null after
  // showing the refusal's message.
  std::unique_ptr<InsertRequest> ReadRequest(CGDSStructure** chosen);

 private:
  void OnSelect(wxListEvent& event);
  void OnKind(wxCommandEvent& event);
  void OnNewCell(wxCommandEvent& event);
  void OnInsert(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void EnableArrayFields(bool on);

  const std::vector<CGDSStructure*>* m_given = nullptr;
  int m_selected = -1;
  CWBriselDoc* m_doc = nullptr;
  IEditDialogHost* m_host = nullptr;
  CWInsertStructureList* m_list = nullptr;
  std::vector<CGDSStructure*> m_named;
};

class CWDlgNewCell : public wxDialog {
 public:
  explicit CWDlgNewCell(wxWindow* parent);

  void SetCellName(const char* name);
  void GetCellName(std::string& out) const;
  // The numeric fields; out stays as it was when the text does not read.
  void GetNumDbUnits(double* out) const;
  void GetSizeDbUnits(double* out) const;
  void GetViewWidth(double* out) const;
  void GetViewHeight(double* out) const;
  void DisableUnitFields();
  // OK's checks: false after showing the refusal.
  bool Validate() override;

 private:
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
};

// The process-wide new-cell range (0, 0, 200, 200 at start).
struct NewCellRange {
  double x1 = 0, y1 = 0, x2 = 200, y2 = 200;
};
NewCellRange& TheNewCellRange();
