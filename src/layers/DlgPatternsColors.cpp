/*
 * Edits one LayerStatus, editedStatus. The palette grid sets the fill colour, the pattern grid the
 * pattern index, the spin control the outline width, and the colour button the outline colour; the
 * line type button opens CWDlgLineType. The constructor builds both grids empty. Setup, called
 * once document and editedStatus are set, fills the grids and makes the line type and preview
 * buttons, and RedrawSamples repaints their bitmaps after every change. ReleaseControls frees the
 * grids, the buttons and the pattern grid's sample entries.
 */
#include "layers/DlgPatternsColors.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/spinctrl.h>
#include <wx/xrc/xmlres.h>

#include "layers/DlgLineType.h"
#include "layers/GridEvtHandler.h"
#include "layers/LayerStatusWx.h"
#include "layers/OutlineGridCellRenderer.h"
#include "layers/SampleBitmap.h"

namespace {

// An empty one-column grid; the fill functions add its rows.
wxGrid* MakeGrid(wxWindow* parent) {
  auto* grid = new wxGrid(parent, wxID_ANY, wxPoint(0, 0), wxSize(70, 60), wxWANTS_CHARS, "grid");
  grid->CreateGrid(0, 1, wxGrid::wxGridSelectCells);
  return grid;
}

void HideLabels(wxGrid* grid) {
  grid->SetRowLabelSize(0);
  grid->SetColLabelSize(0);
  grid->EnableEditing(false);
}

// The toolkit's colour dialog, centred on the button.
bool ChooseColour(wxWindow* button, wxColour& colour) {
  wxColourData data;
  // A valid current colour is preset and also placed in the first custom slot.
  if (colour.IsOk()) {
    data.SetColour(colour);
    data.SetCustomColour(0, colour);
  }
  wxWindow* top = wxGetTopLevelParent(button);
  // The dialog's parent is the parent of the button's top-level window, or none.
  wxColourDialog dialog(top ? top->GetParent() : nullptr, &data);
  wxPoint origin = button->ClientToScreen(wxPoint(0, 0));
  wxSize size = dialog.GetClientSize();
  // Moves the dialog up and left by half its client size from the button's top-left corner. For
  // example, a 400 by 300 dialog over a button at (500, 400) goes to (300, 250).
  dialog.Move(origin.x - size.x / 2, origin.y - size.y / 2);
  if (dialog.ShowModal() != wxID_OK) return false;
  // The colour changes only on OK; on a false return it stays as passed.
  colour = dialog.GetColourData().GetColour();
  return true;
}

}  // namespace

CWDlgPatternsColors::CWDlgPatternsColors(wxWindow* parent) : colourChooser(ChooseColour) {
  wxXmlResource::Get()->LoadDialog(this, parent, "dlg_patterns_colors");
  colorGrid = MakeGrid(this);
  wxXmlResource::Get()->AttachUnknownControl("grid_colors", colorGrid, this);
  patternGrid = MakeGrid(this);
  wxXmlResource::Get()->AttachUnknownControl("grid_patterns", patternGrid, this);
  patternGridHandler = new MyGrdEvtHandler(patternGrid, this);
  patternGrid->PushEventHandler(patternGridHandler);

  Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CWDlgPatternsColors::OnCellLeftDoubleClick, this);
  Bind(wxEVT_SPINCTRL, &CWDlgPatternsColors::OnLineWidthSpin, this, XRCID("line_width_spin"));
  Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CWDlgPatternsColors::OnGridCellLeftClick, this);
  Bind(wxEVT_BUTTON, &CWDlgPatternsColors::OnLineColorButton, this, XRCID("line_color_btn"));
  Bind(wxEVT_BUTTON, &CWDlgPatternsColors::OnLineTypeButton, this, XRCID("line_type_btn"));
}

void CWDlgPatternsColors::Setup() {
  const bool colours = FillColorGrid();
  const bool patterns = FillPatternGrid();
  // Nothing more is built when neither grid could be filled, that is, with no grid or no document.
  // The spin control starts at the outline width, capped at 100.
  if (!colours && !patterns) return;
  BuildLineTypeButton();
  BuildPreviewButton();
  widthSpin = dynamic_cast<wxSpinCtrl*>(FindWindow(XRCID("line_width_spin")));
  if (widthSpin && editedStatus) widthSpin->SetValue(static_cast<int>(std::min<uint32_t>(editedStatus->outlineWidth, 100)));
  RedrawSamples();
}

bool CWDlgPatternsColors::FillColorGrid() {
  if (!colorGrid) return false;
  HideLabels(colorGrid);
  if (!document) return false;
  // One 40-pixel row per palette colour, with the colour as its background. The last palette entry
  // with the fill's RGB is scrolled into view.
  colorGrid->AppendRows(kDefaultPaletteSize);
  int found = -1;
  for (int i = 0; i < kDefaultPaletteSize; ++i) {
    colorGrid->SetRowSize(i, 40);
    colorGrid->SetCellBackgroundColour(i, 0, ToWxColour(DefaultLayerPalette[i]));
    if (editedStatus && DefaultLayerPalette[i].SameRgb(editedStatus->fillColor)) found = i;
  }
  if (found >= 0) colorGrid->MakeCellVisible(found, 0);
  return true;
}

bool CWDlgPatternsColors::FillPatternGrid() {
  if (!patternGrid) return false;
  HideLabels(patternGrid);
  if (!document) return false;
  if (kPatternCount > 0) patternGrid->AppendRows(kPatternCount);
  int found = -1;
  for (int i = 0; i < kPatternCount; ++i) {
    patternGrid->SetRowSize(i, 40);
    // Each pattern row gets its own sample entry with a white fill and pattern index i. It is kept
    // in patternSamples for the click handler and freed by ReleaseControls.
    auto* sample = new LayerStatus;
    sample->fillColor = LayerColour::Rgb(255, 255, 255);
    sample->patternIndex = i;
    patternSamples.push_back(sample);
    patternGrid->SetCellBackgroundColour(i, 0, *wxWHITE);
    patternGrid->SetCellRenderer(i, 0, new CWOutlineGridCellStrRenderer(sample, FillSample));
    if (editedStatus && editedStatus->patternIndex == i) found = i;
  }
  if (found >= 0) patternGrid->MakeCellVisible(found, 0);
  return true;
}

bool CWDlgPatternsColors::BuildLineTypeButton() {
  wxWindow* colourButton = FindWindow(XRCID("line_color_btn"));
  // Built once, and only with an edited entry and a colour button. Its size is the colour button's
  // client area, at least 16 by 8, and stays fixed afterwards.
  if (!editedStatus || !colourButton || lineTypeButton) return false;
  lineTypeSize = colourButton->GetClientSize();
  lineTypeSize.IncTo(wxSize(16, 8));
  wxBitmap bitmap = SampleBitmap(BuildLineTypeSample(*editedStatus, lineTypeSize.x, lineTypeSize.y));
  lineTypeButton = new wxBitmapButton(this, XRCID("line_type_btn"), bitmap, wxDefaultPosition, wxDefaultSize,
                                      wxBU_AUTODRAW, wxDefaultValidator, "button");
  wxXmlResource::Get()->AttachUnknownControl("line_type_btn", lineTypeButton, this);
  lineTypeButton->SetFocus();
  return true;
}

bool CWDlgPatternsColors::BuildPreviewButton() {
  wxWindow* colourButton = FindWindow(XRCID("line_color_btn"));
  if (!editedStatus || !colourButton || previewButton) return false;
  wxSize s = colourButton->GetClientSize();
  s.IncTo(wxSize(16, 8));
  // The preview starts as wide as the colour button's client area and three times as tall.
  previewSize = wxSize(s.x, 3 * s.y);
  previewBitmap = SampleBitmap(BuildPreviewSample(*editedStatus, previewSize.x, previewSize.y));
  previewButton = new wxBitmapButton(this, XRCID("preview_btn"), previewBitmap, wxDefaultPosition, wxDefaultSize,
                                     wxBU_AUTODRAW, wxDefaultValidator, "button");
  // What the toolkit draws around the bitmap within the button's client
  // area (nothing where the button's frame lies outside it).
  previewFrame = previewButton->GetBestSize() - previewBitmap.GetSize();
  previewFrame.IncTo(wxSize(0, 0));
  wxXmlResource::Get()->AttachUnknownControl("preview_btn", previewButton, this);
  // Its room is what the layout gives it now: the preview drawn to the
  // button's size later must not make the button ask for more.
  previewButton->SetMinSize(previewButton->GetSize());
  // True once the button has been made.
  return previewButton != nullptr;
}

void CWDlgPatternsColors::RedrawSamples() {
  if (!editedStatus) return;
  if (lineTypeButton) {
    // The line type bitmap keeps the size fixed when the button was built; the preview follows the
    // button's current size.
    lineTypeButton->SetBitmapLabel(SampleBitmap(BuildLineTypeSample(*editedStatus, lineTypeSize.x, lineTypeSize.y)));
    lineTypeButton->Refresh();
  }
  if (previewButton) {
    // The preview fills the button's inside.
    previewSize = previewButton->GetClientSize() - previewFrame;
    previewBitmap = SampleBitmap(BuildPreviewSample(*editedStatus, previewSize.x, previewSize.y));
    // If the bitmap could not be made, the old label stays.
    if (previewBitmap.IsOk()) previewButton->SetBitmapLabel(previewBitmap);
    previewButton->Refresh();
  }
  Refresh();
}

void CWDlgPatternsColors::SetLineColorButtonColor(const wxColour& colour) {
  wxWindow* button = FindWindow(XRCID("line_color_btn"));
  // Only with an edited entry is the button recoloured.
  if (editedStatus && button) button->SetBackgroundColour(colour);
}

void CWDlgPatternsColors::Update() {
  wxDialog::Update();
  RefreshPatternGrid();
}

void CWDlgPatternsColors::RefreshPatternGrid() {
  if (patternGrid) patternGrid->ForceRefresh();
}

// The event's id tells which grid was clicked. A colour cell's background becomes the opaque fill
// colour and the solid brush; a pattern row gives its sample's pattern index. Clicks that change
// nothing cause no redraw, and the event passes on either way.
void CWDlgPatternsColors::OnGridCellLeftClick(wxGridEvent& event) {
  bool changed = false;
  const int row = event.GetRow();
  if (editedStatus && colorGrid && event.GetId() == colorGrid->GetId()) {
    if (row >= 0 && row < colorGrid->GetNumberRows()) {
      LayerColour c = FromWxColour(colorGrid->GetCellBackgroundColour(row, 0));
      c.alpha = 255;
      if (!c.SameRgb(editedStatus->fillColor)) {
        editedStatus->fillColor = c;
        editedStatus->solidBrush = c;
        changed = true;
      }
    }
  } else if (editedStatus && patternGrid && event.GetId() == patternGrid->GetId()) {
    if (row >= 0 && static_cast<size_t>(row) < patternSamples.size() && patternSamples[row] &&
        editedStatus->patternIndex != patternSamples[row]->patternIndex) {
      editedStatus->patternIndex = patternSamples[row]->patternIndex;
      changed = true;
    }
  }
  event.Skip();
  if (changed) RedrawSamples();
}

// Passes the double click on without acting on it.
void CWDlgPatternsColors::OnCellLeftDoubleClick(wxGridEvent& event) { event.Skip(); }

void CWDlgPatternsColors::OnLineWidthSpin(wxSpinEvent& event) {
  if (!editedStatus) return;
  const int width = event.GetPosition();
  // A negative spin position becomes width 0.
  editedStatus->outlineWidth = static_cast<uint32_t>(std::max(width, 0));
  RedrawSamples();
}

// The chosen outline colour is made opaque. A cancelled chooser or an invalid colour changes
// nothing, but the dialog is repainted either way.
void CWDlgPatternsColors::OnLineColorButton(wxCommandEvent&) {
  wxWindow* button = FindWindow(XRCID("line_color_btn"));
  if (!button) return;
  wxColour colour = editedStatus ? ToWxColour(editedStatus->outlineColor) : wxColour();
  if (colourChooser && colourChooser(button, colour) && colour.IsOk()) {
    if (editedStatus) {
      LayerColour c = FromWxColour(colour);
      c.alpha = 255;
      editedStatus->outlineColor = c;
    }
    button->SetBackgroundColour(colour);
    RedrawSamples();
  }
  Update();
}

void CWDlgPatternsColors::OnLineTypeButton(wxCommandEvent&) {
  if (!lineTypeButton || !editedStatus) return;
  // The chooser opens at the button's screen position, as wide as the button and 200 pixels tall.
  // A type returned by OK replaces the outline type only when it differs and is not negative.
  auto* chooser = new CWDlgLineType;
  wxPoint origin = lineTypeButton->ClientToScreen(wxPoint(0, 0));
  chooser->Create(this, wxID_ANY, wxString(), origin, wxSize(lineTypeButton->GetClientSize().x, 200),
                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog");
  chooser->SetLayerStatus(editedStatus);
  chooser->BuildGrid();
  chooser->Update();
  // The toolkit centres a modal dialog on its parent as it shows it; the
  // chooser goes back over the button once it is up (by way of a pixel
  // aside: the toolkit moves a window only to a place other than the one it
  // last gave it).
  chooser->CallAfter([chooser, origin] {
    chooser->Move(origin + wxPoint(1, 0));
    chooser->Move(origin);
  });
  if (chooser->ShowModal() == wxID_OK) {
    const int32_t type = chooser->GetLineType();
    if (type >= 0 && static_cast<uint32_t>(type) != editedStatus->outlineType)
      editedStatus->outlineType = static_cast<uint32_t>(type);
  }
  chooser->Destroy();
  RedrawSamples();
  Update();
}

void CWDlgPatternsColors::ReleaseControls() {
  // The pattern grid's handler comes off before its grid is deleted. The sample entries go last,
  // after the grid whose renderers point at them.
  if (patternGrid && patternGridHandler) {
    patternGrid->RemoveEventHandler(patternGridHandler);
    delete patternGridHandler;
    patternGridHandler = nullptr;
  }
  for (wxGrid** g : {&colorGrid, &patternGrid}) {
    if (*g) {
      (*g)->ClearGrid();
      delete *g;
      *g = nullptr;
    }
  }
  delete lineTypeButton;
  lineTypeButton = nullptr;
  delete previewButton;
  previewButton = nullptr;
  for (LayerStatus* s : patternSamples) delete s;
  patternSamples.clear();
}
