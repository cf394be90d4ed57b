// The grid cell renderer of the layer grids: it draws the cell as the text
// renderer does, then a sample of one layer entry over it: the fill (mode
// FillSample), the outline colour (OutlineColorSwatch) or the outline line
// (OutlineLineSample). The sample is combined with the cell's background in
// our own pixels and copied into the cell.
#pragma once
#include <wx/grid.h>

#include "layers/core/LayerSamples.h"

class CWOutlineGridCellStrRenderer : public wxGridCellStringRenderer {
 public:
  // The entry is not owned: whoever makes the renderer keeps it alive while
  // the grid can draw the cell.
  CWOutlineGridCellStrRenderer(LayerStatus* entry, int mode) : sampleStatus(entry), sampleMode(mode) {}
  ~CWOutlineGridCellStrRenderer() override { sampleStatus = nullptr; }

  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
            bool isSelected) override;

  LayerStatus* sampleStatus;
  int32_t sampleMode;
};
