/*
 * Draws the cell's text, then a layer sample blended with the cell's real background and copied
 * over it.
 */
#include "layers/OutlineGridCellRenderer.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include "layers/SampleBitmap.h"

void CWOutlineGridCellStrRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row,
                                        int col, bool isSelected) {
  wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
  if (!sampleStatus) return;
  // Other modes keep only the text.
  if (sampleMode != FillSample && sampleMode != OutlineColorSwatch && sampleMode != OutlineLineSample) return;
  // The background the text renderer has just painted.
  wxColour background = attr.GetBackgroundColour();
  // A selected cell is painted in the selection colour when the grid has focus, otherwise in the
  // button shadow colour, so the sample must blend with that.
  if (isSelected) {
    background = grid.HasFocus() ? grid.GetSelectionBackground()
                                 : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  }
  SamplePicture sample =
      BuildCellSample(sampleStatus, sampleMode, rect.width, rect.height, ToSampleColour(background));
  wxBitmap bitmap = SampleBitmap(sample);
  if (bitmap.IsOk()) dc.DrawBitmap(bitmap, rect.x, rect.y, false);
}
