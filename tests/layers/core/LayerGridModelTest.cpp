/*
 * Tests the layer grid model behind the layers dialog. SetLayers copies the document map's entries
 * into rows ordered by key, and CellText gives each column's text. ToggleFlag, SetAllFlags and
 * UpdateWorkingEntry edit only those copies. SaveBackup and RestoreBackup bring back the
 * attributes and the outlineAll and instantView flags inside the same row objects. ReadLayersFile
 * applies CSV lines to pairs the grid holds, and it skips and reports bad or unknown ones through
 * a message sink. LayerMapFixture builds the document map from (layer, datatype) pairs.
 */
#include "layers/core/LayerGridModel.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/LayerMapFixture.h"

namespace {

using Layers = LayerMapFixture;

// Gives every column's text for one row; falseAsZero is passed on, so false flags show "0" instead
// of an empty cell.
std::vector<std::string> Row(const CLayerGridModel& m, int row, bool falseAsZero = false) {
  std::vector<std::string> cells;
  for (int c = 0; c < kLayerGridColumns; ++c) cells.push_back(m.CellText(row, c, falseAsZero));
  return cells;
}

}  // namespace

TEST(LayerGridModel, RowsAreCopiesInKeyOrderWithTheirCellTexts) {
  // The pairs are given out of order; the rows come back sorted by layer, then datatype: (1,0),
  // (1,65535), (7,3), (40003,2).
  Layers doc{{7, 3}, {40003, 2}, {1, 65535}, {1, 0}};
  FindLayerStatus(doc.map, 1, 0)->description = "metal, one";
  FindLayerStatus(doc.map, 7, 3)->fillSolid = true;
  CLayerGridModel m;
  m.SetLayers(&doc.map);
  ASSERT_EQ(m.RowCount(), 4);
  using V = std::vector<std::string>;
  // The description is shown as stored, comma included, because a cell text is not CSV-quoted.
  EXPECT_EQ(Row(m, 0), (V{"1", "1", "0", "", "", "", "", "metal, one"}));
  EXPECT_EQ(Row(m, 1), (V{"1", "1", "65535", "", "", "", "", ""}));
  EXPECT_EQ(Row(m, 2, true), (V{"1", "7", "3", "1", "0", "", "", ""}));
  EXPECT_EQ(Row(m, 3), (V{"1", "40003", "2", "", "", "", "", ""}));
  EXPECT_EQ(Row(m, 4), V(8, ""));  // outside the grid
  // RowEntry shares CellText's bounds: null below zero and at the row count.
  EXPECT_EQ(m.RowEntry(-1), nullptr);
  EXPECT_EQ(m.RowEntry(4), nullptr);

  // The rows are the dialog's own copies: editing them leaves the document.
  m.RowEntry(0)->visible = false;
  // Hiding the row's copy leaves the document's entry visible, and the two are different objects.
  EXPECT_TRUE(FindLayerStatus(doc.map, 1, 0)->visible);
  EXPECT_NE(m.RowEntry(0), FindLayerStatus(doc.map, 1, 0));

  // Pairs are found by value; values beyond 16 bits never alias a pair.
  EXPECT_EQ(m.FindRow(7, 3), 2);
  // 65535 is a valid datatype, while -1 matches nothing rather than being taken as 65535.
  EXPECT_EQ(m.FindRow(1, 65535), 1);
  EXPECT_EQ(m.FindRow(1, -1), -1);
  EXPECT_EQ(m.FindWorkingEntry(1, 0), m.RowEntry(0));
  // 65537 and 65536 would alias layer 1 and datatype 0 if cut to 16 bits; both give null.
  EXPECT_EQ(m.FindWorkingEntry(65537, 0), nullptr);
  EXPECT_EQ(m.FindWorkingEntry(1, 65536), nullptr);
  EXPECT_EQ(m.FindWorkingEntry(INT32_MIN, INT32_MAX), nullptr);
  EXPECT_EQ(m.FindRow(2, 2), -1);

  CLayerGridModel empty;
  // A null map gives zero rows, so SetAllFlags then has nothing to visit.
  empty.SetLayers(nullptr);
  EXPECT_EQ(empty.RowCount(), 0);
  empty.SetAllFlags(kColVisible, false);  // nothing to change
}

TEST(LayerGridModel, FlagCellsToggleAndFillFlagsTurnOutlineAllOff) {
  Layers doc{{1, 0}, {2, 0}};
  CLayerGridModel m;
  m.SetLayers(&doc.map);
  struct Case {
    int column;
    bool changes;
    bool outlineAllAfter;
  } cases[] = {
      {kColVisible, true, true},  {kColLayer, false, true},     {kColDatatype, false, true},
      {kColFillColor, false, true}, {kColDescription, false, true}, {kColFillSolid, true, false},
      {kColDrawHatch, true, false},
  };
  // Each case toggles one column of row 1 with outlineAll set. Only the visible, fill solid and
  // draw hatch columns change the entry, only the last two clear outlineAll, and the other columns
  // return false.
  for (const Case& c : cases) {
    m.outlineAll = true;
    LayerStatus before;
    // A copy taken through Assign lets IsEqual tell whether the toggle changed anything.
    before.Assign(*m.RowEntry(1));
    EXPECT_EQ(m.ToggleFlag(1, c.column), c.changes) << c.column;
    EXPECT_EQ(m.outlineAll, c.outlineAllAfter) << c.column;
    EXPECT_EQ(!before.IsEqual(*m.RowEntry(1)), c.changes) << c.column;
    if (c.column == kColVisible) {
      // After the toggle the row is hidden, and without falseAsZero a false flag shows as an empty
      // cell.
      EXPECT_EQ(m.CellText(1, c.column), "");
    }
    // Toggling a second time brings the flag back, so each case starts from the same row.
    m.ToggleFlag(1, c.column);  // back
  }
  // Row 5 is out of range, so ToggleFlag returns false and changes nothing.
  EXPECT_FALSE(m.ToggleFlag(5, kColVisible));
  EXPECT_TRUE(m.RowEntry(0)->visible);

  // The "all" check boxes: every row; the fill columns set Outline All to the
  // opposite, Visible leaves it.
  m.outlineAll = true;
  m.SetAllFlags(kColVisible, false);
  EXPECT_FALSE(m.RowEntry(0)->visible);
  EXPECT_FALSE(m.RowEntry(1)->visible);
  EXPECT_TRUE(m.outlineAll);
  // Setting fill solid for all rows sets outlineAll to false, and clearing draw hatch for all rows
  // sets it back to true.
  m.SetAllFlags(kColFillSolid, true);
  EXPECT_TRUE(m.RowEntry(0)->fillSolid && m.RowEntry(1)->fillSolid);
  EXPECT_FALSE(m.outlineAll);
  m.SetAllFlags(kColDrawHatch, false);
  EXPECT_TRUE(m.outlineAll);
}

TEST(LayerGridModel, BackupRestoresAttributesAndFlagsInPlace) {
  Layers doc{{1, 0}, {2, 0}};
  CLayerGridModel m;
  m.SetLayers(&doc.map);
  m.outlineAll = false;
  // The backup is taken before any edit, with outlineAll false.
  m.SaveBackup();
  LayerStatus* row0 = m.RowEntry(0);
  m.ToggleFlag(0, kColVisible);
  m.ToggleFlag(1, kColDrawHatch);
  m.outlineAll = true;
  m.instantView = false;
  LayerStatus edited;
  edited.Assign(*m.RowEntry(1));
  edited.fillColor = LayerColour::Rgb(1, 2, 3);
  edited.outlineType = kOutlineDot;
  // The edit is matched to a row by its layer and datatype and copied into that row, so true is
  // returned.
  EXPECT_TRUE(m.UpdateWorkingEntry(edited));
  EXPECT_EQ(m.RowEntry(1)->outlineType, uint32_t(kOutlineDot));

  m.RestoreBackup();
  // The restore copies values back into the existing rows instead of making new ones, so row
  // pointers taken earlier stay valid.
  EXPECT_EQ(m.RowEntry(0), row0);  // rows still point at live entries
  EXPECT_TRUE(m.RowEntry(0)->IsEqual(*FindLayerStatus(doc.map, 1, 0)));
  EXPECT_TRUE(m.RowEntry(1)->IsEqual(*FindLayerStatus(doc.map, 2, 0)));
  EXPECT_FALSE(m.outlineAll);
  EXPECT_TRUE(m.instantView);

  // An edit for a pair the dialog does not hold changes nothing.
  LayerStatus stranger;
  stranger.layer = 9;
  stranger.datatype = 9;
  // Pair 9/9 is not in the grid, so false is returned and no row is touched.
  EXPECT_FALSE(m.UpdateWorkingEntry(stranger));
}

TEST(LayerGridModel, ReadingALayersFileSkipsBadRowsAndNamesThem) {
  Layers doc{{1, 0}, {2, 0}, {3, 0}};
  CLayerGridModel m;
  m.SetLayers(&doc.map);
  std::vector<std::string> messages;
  auto sink = [&messages](const std::string& t) { messages.push_back(t); };

  // The first line is a header. The 9/9 line names a pair that is not in the map, so it is skipped
  // and gives the one message. The 3/0 and 1/0 lines are applied.
  std::istringstream good(
      "Visible, Layer#, ...\n"
      "0,3,0,1,0,1 2 3,4,5 6 7,101,2,third\n"
      "1,9,9,0,0,0 0 0,0,0 0 0,100,1,\n"
      "1,1,0,0,1,10 20 30,5,40 50 60,103,1,\n");
  bool applied = false;
  std::vector<int> rows = m.ReadLayersFile(good, "good.csv", sink, &applied);
  EXPECT_TRUE(applied);
  // The result holds grid row indices in the order their lines appear: layer 3 is row 2 and layer
  // 1 is row 0.
  EXPECT_EQ(rows, (std::vector<int>{2, 0}));  // in file order
  EXPECT_FALSE(m.RowEntry(2)->visible);
  EXPECT_EQ(m.CellText(2, kColDescription), "third");
  EXPECT_EQ(m.RowEntry(0)->outlineType, uint32_t(kOutlineShortDash));
  ASSERT_EQ(messages.size(), 1u);  // the row for 9/9 was skipped
  EXPECT_NE(messages[0].find("skipped"), std::string::npos);

  // A bad row is skipped and named; the others are applied.
  messages.clear();
  std::istringstream bad(
      "0,2,0,1,1,1 1 1,3,2 2 2,100,1,\n"
      "1,2,0,1,1,1 1,3,2 2 2,100,1,\n");
  rows = m.ReadLayersFile(bad, "bad.csv", sink, &applied);
  EXPECT_TRUE(applied);
  EXPECT_EQ(rows, (std::vector<int>{1}));
  EXPECT_FALSE(m.RowEntry(1)->visible);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("bad.csv: 1 line was skipped (line 2)", 0), 0u) << messages[0];

  // A file that cannot be opened says so.
  messages.clear();
  // The overload that takes a path opens the file itself and reports a failed open through the
  // sink, with applied false.
  m.ReadLayersFile(std::string("/nonexistent/dir/x.csv"), sink, &applied);
  EXPECT_FALSE(applied);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Error opening file:/nonexistent/dir/x.csv");
}
