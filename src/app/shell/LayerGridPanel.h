// The cell renderer of the selection column of the frame's layer grid: the
// cell's text, and a small red triangle in the middle of a selected cell.
#pragma once
#include <wx/grid.h>

class MyGridActiveCellRenderer : public wxGridCellStringRenderer {
 public:
  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
            bool isSelected) override;
  wxGridCellRenderer* Clone() const override { return new MyGridActiveCellRenderer; }
};
