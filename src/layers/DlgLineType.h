// The line type chooser: the five outline types as line samples in the
// edited entry's outline colour and width; a double click on a row chooses
// it and ends the chooser with OK. It changes nothing itself.
#pragma once
#include <wx/dialog.h>
#include <wx/grid.h>

#include "layers/core/LayerStatus.h"

class CWDlgLineType : public wxDialog {
 public:
  // The rows' outline types, top to bottom (short dashes before long ones).
  static const uint32_t kRowTypes[5];

  CWDlgLineType() = default;
  ~CWDlgLineType() override { ReleaseRows(); }

  void SetLayerStatus(LayerStatus* status) { editedStatus = status; }
  // Builds the grid over the client area, one sample row per type.
  void BuildGrid();
  // Paints what is pending, then the grid anew.
  void Update() override;
  void RefreshGrid();
  // The chosen type; read after the modal run ended with OK.
  int32_t GetLineType() const { return chosenType; }
  wxGrid* GetGrid() const { return grid; }

 private:
  void OnGridDoubleClick(wxGridEvent& event);
  void ReleaseRows();

  int32_t rowCount = 5;
  LayerStatus* editedStatus = nullptr;
  LayerStatus** rowStatuses = nullptr;
  int32_t chosenType = kOutlineSolid;
  wxGrid* grid = nullptr;

  wxDECLARE_EVENT_TABLE();
};
