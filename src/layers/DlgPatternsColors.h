// The patterns and colours dialog: one layer's fill colour (a grid of the 40
// palette colours), fill pattern (a grid of the pattern samples), outline
// type (a line-type button that opens the line type chooser), outline width
// (a spin control) and outline colour (a button that opens the colour
// dialog), with a preview of fill and outline. It edits the entry it is
// given in place; its caller copies the entry back after OK.
#pragma once
#include <wx/dialog.h>
#include <wx/grid.h>

#include <functional>
#include <vector>

#include "layers/core/LayerStatus.h"

class wxBitmapButton;
class wxSpinCtrl;
class wxSpinEvent;

class CWDlgPatternsColors : public wxDialog {
 public:
  // Loads the layout "dlg_patterns_colors" and makes the two grids.
  explicit CWDlgPatternsColors(wxWindow* parent);
  ~CWDlgPatternsColors() override { ReleaseControls(); }

  // Fills the grids and builds the sample buttons for editedStatus.
  void Setup();
  // Shows the colour on the outline colour button.
  void SetLineColorButtonColor(const wxColour& colour);
  // Paints what is pending, then the pattern grid anew.
  void Update() override;
  void RefreshPatternGrid();

  // Only tested for presence: without it the grids stay empty.
  const void* document = nullptr;
  // The entry being edited: not owned.
  LayerStatus* editedStatus = nullptr;

  // Chooses the outline colour (tests replace it); returns false on cancel.
  std::function<bool(wxWindow* button, wxColour& colour)> colourChooser;

  wxGrid* GetColorGrid() const { return colorGrid; }
  wxGrid* GetPatternGrid() const { return patternGrid; }
  wxBitmapButton* GetLineTypeButton() const { return lineTypeButton; }
  wxBitmapButton* GetPreviewButton() const { return previewButton; }
  // The preview as last drawn.
  const wxBitmap& GetPreviewBitmap() const { return previewBitmap; }

 private:
  bool FillColorGrid();
  bool FillPatternGrid();
  bool BuildLineTypeButton();
  bool BuildPreviewButton();
  void RedrawSamples();
  void ReleaseControls();

  void OnCellLeftDoubleClick(wxGridEvent& event);
  void OnLineWidthSpin(wxSpinEvent& event);
  void OnGridCellLeftClick(wxGridEvent& event);
  void OnLineColorButton(wxCommandEvent& event);
  void OnLineTypeButton(wxCommandEvent& event);

  wxGrid* colorGrid = nullptr;
  wxGrid* patternGrid = nullptr;
  std::vector<LayerStatus*> patternSamples;
  wxSpinCtrl* widthSpin = nullptr;
  wxBitmapButton* lineTypeButton = nullptr;
  wxBitmapButton* previewButton = nullptr;
  wxSize lineTypeSize;
  wxSize previewSize;
  wxSize previewFrame;
  wxBitmap previewBitmap;
  wxEvtHandler* patternGridHandler = nullptr;
};
