// The frame-wide layer panel's machinery on a grid the test makes (the frame
// builds none): rows added and selected, the visibility toggle and the tools
// pushing the frame's entries into two open documents, deletion moving the
// selection, the two number prompts, and the selection column's red marker.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>
#include <wx/xrc/xmlres.h>

#include <memory>
#include <string>
#include <vector>

#include "app/shell/LayerGridPanel.h"
#include "support/ShellWindowFixture.h"
#include "document/BriselDoc.h"
#include "support/GuiTest.h"

namespace {

class LayerGrid : public ShellWindow {
 protected:
  void SetUp() override {
    ShellWindow::SetUp();
    RecordMessages();
    guitest::ClearLog();
  }
  void TearDown() override {
    frame->AttachLayerGrid(nullptr);
    if (panel) panel->Destroy();
    ShellWindow::TearDown();
  }
  // A grid of the panel's five columns in a window of its own.
  wxGrid* MakeGrid() {
    panel = new wxFrame(frame, wxID_ANY, "layers");
    auto* grid = new wxGrid(panel, wxID_ANY);
    grid->CreateGrid(0, 5);
    panel->Show();
    frame->AttachLayerGrid(grid);
    return grid;
  }
  void Tool(const char* name) {
    wxCommandEvent event(wxEVT_TOOL, XRCID(name));
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    Settle(50);
  }
  void GridEvent(wxGrid* grid, wxEventType type, int row, int col) {
    wxGridEvent event(grid->GetId(), type, grid, row, col);
    grid->GetEventHandler()->ProcessEvent(event);
  }
  static const LayerStatus* Entry(wxDocument* doc, uint16_t layer) {
    return FindLayerStatus(dynamic_cast<CWBriselDoc*>(doc)->GetLayerSet(), layer, 0);
  }

  wxFrame* panel = nullptr;
};

TEST_F(LayerGrid, WithoutAGridNothingIsSelectedAndNoLayerTakesNewElements) {
  auto* doc = dynamic_cast<CWBriselDoc*>(OpenChip());
  ASSERT_NE(doc, nullptr);
  frame->AddGridLayer(1, 0, true);
  Tool("glob_layer_tool_delete");
  Tool("glob_layers_tool_all_invisible");
  EXPECT_TRUE(frame->GetGlobalLayers().empty());
  EXPECT_EQ(frame->GetSelectedGridLayer(), nullptr);
  EXPECT_EQ(doc->GetCurrentLayer(), nullptr);
  EXPECT_TRUE(guitest::LogContains("Need to have some layers!\nPlease add one layer!"));
  EXPECT_TRUE(Entry(doc, 1)->visible);
}

TEST_F(LayerGrid, RowsAreAddedOnceAndTheSelectedRowGivesTheCurrentLayer) {
  wxGrid* grid = MakeGrid();
  frame->AddGridLayer(1, 0, true);
  frame->AddGridLayer(1, 0, true);  // the map has the pair already
  frame->AddGridLayer(2, 7, false);
  ASSERT_EQ(grid->GetNumberRows(), 2);
  EXPECT_EQ(frame->GetGlobalLayers().size(), 2u);
  EXPECT_EQ(frame->GetSelectedGridRow(), 0);
  EXPECT_EQ(grid->GetCellValue(1, 1), "1");
  EXPECT_EQ(grid->GetCellValue(1, 3), "2");
  EXPECT_EQ(grid->GetCellValue(1, 4), "7");
  EXPECT_EQ(grid->GetCellBackgroundColour(1, 2), wxColour(DefaultLayerPalette[2].red, DefaultLayerPalette[2].green,
                                                           DefaultLayerPalette[2].blue));
  for (int col = 0; col < 5; ++col) EXPECT_TRUE(grid->IsReadOnly(1, col)) << col;
  const LayerStatus* current = frame->GetSelectedGridLayer();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->layer, 1);
  // Selecting a cell selects its row.
  GridEvent(grid, wxEVT_GRID_SELECT_CELL, 1, 3);
  ASSERT_NE(frame->GetSelectedGridLayer(), nullptr);
  EXPECT_EQ(frame->GetSelectedGridLayer()->datatype, 7);
  auto* doc = dynamic_cast<CWBriselDoc*>(OpenChip());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetCurrentLayer(), frame->GetSelectedGridLayer());
}

TEST_F(LayerGrid, TogglesAndToolsReachEveryOpenDocument) {
  wxDocument* a = Open("a.gds", SmallChip());
  wxDocument* b = Open("b.gds", SmallChip());
  ASSERT_TRUE(a && b);
  WaitDrawn(Canvas(a));
  WaitDrawn(Canvas(b));
  wxGrid* grid = MakeGrid();
  frame->AddGridLayer(1, 0, true);
  frame->AddGridLayer(9, 0, true);  // a layer neither document has
  // A click in the visibility column of layer 1's row hides it everywhere.
  GridEvent(grid, wxEVT_GRID_CELL_LEFT_CLICK, 0, 1);
  EXPECT_EQ(frame->GetSelectedGridRow(), 0);
  EXPECT_EQ(grid->GetCellValue(0, 1), "0");
  EXPECT_FALSE(Entry(a, 1)->visible);
  EXPECT_FALSE(Entry(b, 1)->visible);
  EXPECT_TRUE(Entry(a, 2)->visible);
  // Both canvases dropped their pictures and draw again.
  EXPECT_FALSE(Canvas(a)->HasKeptPicture() && !Canvas(a)->IsDrawing());
  EXPECT_FALSE(Canvas(b)->HasKeptPicture() && !Canvas(b)->IsDrawing());
  // A click in another column only selects.
  GridEvent(grid, wxEVT_GRID_CELL_LEFT_CLICK, 0, 3);
  EXPECT_FALSE(Entry(a, 1)->visible);
  GridEvent(grid, wxEVT_GRID_CELL_LEFT_CLICK, 0, 1);
  EXPECT_TRUE(Entry(b, 1)->visible);

  Tool("glob_layers_tool_all_invisible");
  EXPECT_FALSE(Entry(a, 1)->visible);
  EXPECT_FALSE(Entry(b, 1)->visible);
  EXPECT_TRUE(Entry(a, 2)->visible);  // not in the frame's map
  EXPECT_EQ(grid->GetCellValue(0, 1), "1");  // the column is not updated
  Tool("glob_layers_tool_all_visible");
  EXPECT_TRUE(Entry(a, 1)->visible);
  EXPECT_TRUE(Entry(b, 1)->visible);
  WaitDrawn(Canvas(a));
  WaitDrawn(Canvas(b));
}

TEST_F(LayerGrid, DeletingMovesTheSelectionUpFromTheLastRow) {
  wxGrid* grid = MakeGrid();
  for (int layer : {1, 2, 3}) frame->AddGridLayer(layer, 0, true);
  ASSERT_EQ(frame->GetSelectedGridRow(), 2);
  Tool("glob_layer_tool_delete");  // the last row: the one above is selected
  EXPECT_EQ(grid->GetNumberRows(), 2);
  EXPECT_EQ(frame->GetSelectedGridRow(), 1);
  EXPECT_EQ(FindLayerStatus(frame->GetGlobalLayers(), 3, 0), nullptr);
  GridEvent(grid, wxEVT_GRID_SELECT_CELL, 0, 0);
  Tool("glob_layer_tool_delete");  // the first row: the index stays
  EXPECT_EQ(frame->GetSelectedGridRow(), 0);
  EXPECT_EQ(grid->GetCellValue(0, 3), "2");
  Tool("glob_layer_tool_delete");
  EXPECT_EQ(grid->GetNumberRows(), 0);
  EXPECT_EQ(frame->GetSelectedGridRow(), -1);
  EXPECT_EQ(frame->GetSelectedGridLayer(), nullptr);
  EXPECT_TRUE(frame->GetGlobalLayers().empty());
  Tool("glob_layer_tool_delete");  // no rows: nothing
}

TEST_F(LayerGrid, AddAsksForLayerAndDatatypeAndRefusesACancel) {
  wxGrid* grid = MakeGrid();
  auto answer = [](int value) {
    return [value](wxDialog* d) {
      wxSpinCtrl* spin = nullptr;
      for (wxWindow* w : d->GetChildren())
        if (!spin) spin = dynamic_cast<wxSpinCtrl*>(w);
      ASSERT_NE(spin, nullptr);
      spin->SetValue(value);
      Press(d, wxID_OK);
    };
  };
  {
    DialogAnswers answers;
    answers.Add(answer(12));
    answers.Add(answer(3));
    Tool("glob_layer_tool_add");
    EXPECT_TRUE(answers.AllUsed());
    EXPECT_EQ(answers.titles, (std::vector<std::string>{"Layer Properties", "Layer Properties"}));
  }
  ASSERT_EQ(grid->GetNumberRows(), 1);
  EXPECT_EQ(grid->GetCellValue(0, 3), "12");
  EXPECT_EQ(grid->GetCellValue(0, 4), "3");
  EXPECT_EQ(frame->GetSelectedGridRow(), 0);
  {
    DialogAnswers answers;
    answers.Add([](wxDialog* d) { Press(d, wxID_CANCEL); });
    Tool("glob_layer_tool_add");
    answers.Add(answer(4));
    answers.Add([](wxDialog* d) { Press(d, wxID_CANCEL); });
    Tool("glob_layer_tool_add");
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"Message: Invalid layer number", "Message: Invalid data type"}));
  EXPECT_EQ(grid->GetNumberRows(), 1);
}

TEST_F(LayerGrid, TheSelectionColumnMarksASelectedCellWithARedTriangle) {
  wxGrid* grid = MakeGrid();
  frame->AddGridLayer(1, 0, true);
  wxBitmap bitmap(40, 20);
  const wxRect rect(0, 0, 40, 20);
  for (bool selected : {false, true}) {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    MyGridActiveCellRenderer renderer;
    wxGridCellAttr* attr = grid->GetOrCreateCellAttr(0, 0);
    renderer.Draw(*grid, *attr, dc, rect, 0, 0, selected);
    attr->DecRef();
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    // The triangle's centre row, just right of the cell's centre.
    const bool red = image.GetRed(21, 10) == 255 && image.GetGreen(21, 10) == 0 && image.GetBlue(21, 10) == 0;
    EXPECT_EQ(red, selected);
  }
}

}  // namespace
