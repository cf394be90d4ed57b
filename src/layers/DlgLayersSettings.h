// The modeless "Layers" dialog of one canvas: a grid with one row per layer
// of the canvas's document (visibility, fill flags, samples of fill and
// outline, description), the "all" check boxes, the Outline All and Instant
// View modes, reading and writing the layers CSV file, and Preview, OK and
// Cancel. It edits private copies of the document's entries and writes them
// into the document when the user previews or confirms (at once after each
// change while "Instant View After Click" is ticked); Cancel after a preview
// returns the document to the attributes it had when the dialog was shown.
#pragma once
#include <wx/dialog.h>
#include <wx/grid.h>

#include <functional>

#include "layers/LayersDialogHost.h"
#include "layers/core/LayerGridModel.h"

class CWDlgPatternsColors;

class CWDlgLayersSettings : public wxDialog {
 public:
  explicit CWDlgLayersSettings(wxWindow* parent);
  ~CWDlgLayersSettings() override;

  // Shows the host's dialog: on first use (dialog null) makes it with the
  // parent, titles it after the document and fills it; otherwise, unless it
  // is on screen already, reads the document's layers again (changes made
  // elsewhere meanwhile are kept) and takes a new backup. Returns the dialog.
  static CWDlgLayersSettings* ShowForHost(ILayersDialogHost* host, CWDlgLayersSettings* dialog, wxWindow* parent);

  void SetLayers(const LayerStatusMap* layers) { model.SetLayers(layers); }
  // Makes the grid's rows from the working copy.
  bool CreateGrid();
  // Rewrites the row from its entry; a false flag shows "0" and the layer,
  // datatype and description cells turn light grey.
  void RefreshGridRow(int row, const LayerStatus* entry);
  LayerStatus* FindWorkingEntry(int32_t layer, int32_t datatype) const {
    return model.FindWorkingEntry(layer, datatype);
  }
  void RefreshCellEditors();
  void SetOutlineMode(bool on) { model.outlineAll = on; }
  void SetInstClickMode(bool on) { model.instantView = on; }
  void SaveBackup();
  void RestoreBackup();
  // The Preview button: writes the working copy into the document, gives the
  // canvas the Outline All flag and redraws it. A running drawing is stopped
  // first; false when it could not be (the user is asked to wait).
  void Apply(wxCommandEvent& event);
  bool ApplyNow();
  // Frees the grid and both copies and forgets the host.
  void ClearLayers();

  ILayersDialogHost* host = nullptr;
  // Chooses the file of Read Layers (save false) and Write Layers (save
  // true); empty when the user cancels. Tests replace it.
  std::function<wxString(wxWindow* parent, bool save)> fileChooser;

  wxGrid* GetGrid() const { return grid; }
  const CLayerGridModel& GetModel() const { return model; }
  bool IsPreviewed() const { return previewed; }
  CWDlgPatternsColors* GetPatternsDialog() const { return patternsDialog; }

 private:
  void InitState();
  void FillRow(int row, const LayerStatus* entry, bool refreshed);
  void ToggleFlagCell(int row, int column);
  void EditRowAttributes(int row, int column);
  void SetFlagColumn(int column, bool on);

  void OnGridCellLeftClick(wxGridEvent& event);
  void OnGridCellLeftDClick(wxGridEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnReadLayers(wxCommandEvent& event);
  void OnWriteLayers(wxCommandEvent& event);
  void OnSelectAll(wxCommandEvent& event);
  void OnFillSolidAll(wxCommandEvent& event);
  void OnDrawHatchAll(wxCommandEvent& event);
  void OnOutlineMode(wxCommandEvent& event);
  void OnInstClickMode(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);
  void RaiseMainFrame();

  wxGrid* grid = nullptr;
  int32_t columnCount = kLayerGridColumns;
  CLayerGridModel model;  // working copy, backup, the two mode flags
  bool previewed = false;
  CWDlgPatternsColors* patternsDialog = nullptr;
  bool busy = false;
  wxEvtHandler* gridHandler = nullptr;
};
