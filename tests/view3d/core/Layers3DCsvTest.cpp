/*
 * Checks the fourteen-column 3D layers CSV: the exact text written, a round trip through a real
 * file, how rows find their (layer, datatype) entry, how loosely numbers are read, and how bad
 * rows and fields are reported. Layers owns a map of default entries, Messages gathers what the
 * reader or writer says, and Read feeds a string to the stream reader. Reading only changes
 * entries that already exist in the map; it never adds one.
 */
#include "view3d/core/Layers3DCsv.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

// Entries are created with their defaults for each pair given and freed together by the
// destructor, so a test must not remove them from the map.
struct Layers {
  LayerStatusMap map;
  Layers(std::initializer_list<std::pair<int16_t, int16_t>> pairs) {
    for (auto [l, d] : pairs) {
      LayerStatus* s = CreateDefaultLayerStatus(l, d);
      map[LayerMapKey(*s)] = s;
    }
  }
  ~Layers() { FreeLayerStatusMap(map); }
  // The lookup result is dereferenced unchecked, so tests ask only for pairs they created.
  LayerStatus& At(int16_t layer, int16_t datatype) { return *FindLayerStatus(map, layer, datatype); }
};

struct Messages {
  std::string all;
  // Each message is appended with a newline, so an empty string means nothing was said; the sink
  // captures this and must not outlive the Messages.
  CsvMessageSink Sink() {
    return [this](const std::string& t) { all += t + "\n"; };
  }
};

// The name 3d.csv is what the reader puts in its notices.
LayersCsvReadResult Read(const std::string& text, Layers& layers, Messages& messages) {
  std::istringstream in(text);
  return Read3DLayersCsv(in, "3d.csv", layers.map, messages.Sink());
}

TEST(Layers3DCsv, WritesFourteenColumns) {
  Layers layers{{5, 0}};
  LayerStatus& s = layers.At(5, 0);
  s.zOrder = 2;
  s.height = 0.1f;
  s.zLevel = 2.0f;
  s.description = "metal";
  std::ostringstream out;
  Write3DLayersCsv(out, layers.map);
  // The fields follow the header's order, colours are three space-separated numbers, and floats
  // are written without trailing zeros: 0.1 and 2, not 2.000000.
  EXPECT_EQ(out.str(),
            "Visible, Layer#, DataType, Fill Solid Color, Draw Hatch, Fill Color, Fill Pattern Id, Outline Color, "
            "Outline Type, Outline Width, Description, Z-Order, Height, Z-Level\n"
            "1,5,0,0,0,139 0 0,5,139 0 0,100,1,metal,2,0.1,2\n");
}

TEST(Layers3DCsv, WrittenFileReadsBackToTheSameEntries) {
  Layers source{{-1, -1}, {0, 0}, {5, 0}, {300, 2}};
  const struct {
    int16_t layer, datatype;
    uint32_t zOrder;
    float height, zLevel;
    bool visible;
    const char* description;
  } edits[] = {
      {-1, -1, 4294967295u, 1.2345678f, -3.5f, false, "a, b"},
      {0, 0, 0, 0.1f, 0.0f, true, "x"},
      {5, 0, 2, 2.0f, 1e-20f, false, "\"q\""},
      {300, 2, 7, 3.4028235e38f, 12345.678f, true, "z"},
  };
  // The edits reach the edges: a Z-order of all ones, the largest float, 1e-20, a description
  // holding a comma, one holding quotes, and negative layer and datatype numbers.
  for (const auto& e : edits) {
    LayerStatus& s = source.At(e.layer, e.datatype);
    s.zOrder = e.zOrder;
    s.height = e.height;
    s.zLevel = e.zLevel;
    s.visible = e.visible;
    // A non-default outline type must also survive the trip.
    s.outlineType = 103;
    s.description = e.description;
  }
  TempDir dir;
  const std::string path = dir.Path("3d.csv");
  Messages messages;
  ASSERT_TRUE(Write3DLayersCsv(path, source.map, messages.Sink()));
  Layers target{{-1, -1}, {0, 0}, {5, 0}, {300, 2}};
  const LayersCsvReadResult r = Read3DLayersCsv(path, target.map, messages.Sink());
  ASSERT_TRUE(r.applied) << messages.all;
  EXPECT_EQ(messages.all, "");
  // Every row differs from the defaults, so all four entries count as changed.
  EXPECT_EQ(r.changed.size(), 4u);
  for (auto& [key, s] : source.map) {
    const LayerStatus& t = *target.map.at(key);
    // The formatted columns are printed so a failure shows which field differs; the description is
    // compared on its own as well.
    EXPECT_TRUE(s->IsEqual(t)) << Format3DLayerColumns(*s) << " / " << Format3DLayerColumns(t);
    EXPECT_EQ(s->description, t.description);
  }
}

TEST(Layers3DCsv, ReadsARowIntoTheEntryOfItsPair) {
  Layers layers{{5, 0}};
  Messages messages;
  // The header line is skipped and CRLF endings are accepted; layer 99 has no entry, so its row is
  // counted as unmatched and nothing is added; both rows for 5/0 apply in turn.
  const LayersCsvReadResult r = Read(
      "Visible, Layer#\n"
      "0,5,0,1,0,255 0 0,3,0 0 255,100,1,poly,2,1.5,0\r\n"
      "1,99,0,0,0,1 1 1,1,1 1 1,100,1,,0,1,0\r\n"
      "true,5,0,1,0,255 0 0,3,0 0 255,100,1,,-1,1.5,0.25",
      layers, messages);
  ASSERT_TRUE(r.applied) << messages.all;
  EXPECT_EQ(r.rowsUnmatched, 1);
  EXPECT_EQ(layers.map.size(), 1u);
  const LayerStatus& s = layers.At(5, 0);
  EXPECT_TRUE(s.visible);  // the later row
  EXPECT_TRUE(s.fillSolid);
  EXPECT_FALSE(s.drawHatch);
  EXPECT_TRUE(s.fillColor.SameRgb(LayerColour::Rgb(255, 0, 0)));
  // A solid fill sets the solid brush to the fill colour too.
  EXPECT_TRUE(s.solidBrush.SameRgb(LayerColour::Rgb(255, 0, 0)));
  EXPECT_EQ(s.patternIndex, 3);
  EXPECT_TRUE(s.outlineColor.SameRgb(LayerColour::Rgb(0, 0, 255)));
  EXPECT_EQ(s.description, "poly");
  EXPECT_EQ(s.zOrder, 4294967295u);  // -1 stands for the same 32 bits
  EXPECT_EQ(s.height, 1.5f);
  EXPECT_EQ(s.zLevel, 0.25f);
}

// Every numeric field is read for the number it begins with, as "%d" and "%f"
// read them; what follows the number is not looked at.
TEST(Layers3DCsv, NumericFieldsAreReadForTheirLeadingNumber) {
  Layers layers{{5, 0}};
  layers.At(5, 0).patternIndex = 2;
  Messages messages;
  // Each field carries junk after its number; the colour 1 2 3 4 takes the first three, and the
  // description is d.
  const LayersCsvReadResult r =
      Read("0x,5x,0dt,1,0,1 2 3 4,5x,9 8 7z,101;,3px,d,2nd,1.5mm,0.25in\n", layers, messages);
  ASSERT_TRUE(r.applied) << messages.all;
  EXPECT_TRUE(messages.all.empty()) << messages.all;
  ASSERT_EQ(r.changed.size(), 1u);
  const LayerStatus& s = layers.At(5, 0);
  EXPECT_TRUE(s.visible);  // only the single character 0 hides
  EXPECT_TRUE(s.fillColor.SameRgb(LayerColour::Rgb(1, 2, 3)));
  EXPECT_EQ(s.patternIndex, 5);
  EXPECT_TRUE(s.outlineColor.SameRgb(LayerColour::Rgb(9, 8, 7)));
  EXPECT_EQ(s.outlineType, 101u);
  EXPECT_EQ(s.outlineWidth, 3u);
  // 2nd reads as 2.
  EXPECT_EQ(s.zOrder, 2u);
  EXPECT_EQ(s.height, 1.5f);
  EXPECT_EQ(s.zLevel, 0.25f);
}

TEST(Layers3DCsv, BadRowsAreSkippedTheOthersAppliedWithOneNotice) {
  Layers layers{{5, 0}, {6, 0}, {7, 0}};
  layers.At(5, 0).patternIndex = 2;
  int notices = 0;
  std::string notice;
  std::istringstream in(
      "Visible, Layer#, DataType\n"
      "0,6,0,1,0,1 2 3,4,5 6 7,100,1,\n"                            // line 2: a 2D layers row
      "0,70000,0,1,0,1 2 3,4,5 6 7,100,1,,0,1,0\n"                  // line 3: layer out of range
      "0,six,0,1,0,1 2 3,4,5 6 7,100,1,,0,1,0\n"                    // line 4: layer not a number
      "0,5,0,1,0,255 0 0,22,0 0 255,100,3,metal,2,1.5,0\n"          // line 5: pattern 22 ignored
      "// 0,7,0,1,0,1 2 3,4,5 6 7,100,1,,0,1,0\n"                   // a comment
      "0,7,0,1,1,red,4,0 0 9,107,99999,,x,nan,1e39\n"               // line 7: bad fields kept
      "0,99,0,1,0,1 2 3,4,5 6 7,100,1,,0,1,0\n");                   // line 8: no such layer
  // Counting the calls shows that every problem in the file arrives as one combined notice.
  const LayersCsvReadResult r = Read3DLayersCsv(in, "3d.csv", layers.map, [&](const std::string& t) {
    ++notices;
    notice += t;
  });
  EXPECT_TRUE(r.applied);
  EXPECT_EQ(r.changed.size(), 2u);
  EXPECT_EQ(r.rowsUnmatched, 1);
  ASSERT_EQ(notices, 1) << notice;
  for (const char* part : {"3 rows were skipped", "line 2 (11 fields where 14 are needed)", "line 3 (Layer#",
                           "line 4 (Layer#", "1 row names a layer", "line 7: Z-Order", "line 7: Height",
                           "line 7: Fill Color", "line 7: Outline Type", "line 7: Outline Width"})
    EXPECT_NE(notice.find(part), std::string::npos) << part << " in " << notice;
  EXPECT_EQ(notice.find("line 6"), std::string::npos) << notice;
  EXPECT_EQ(notice.find("line 5"), std::string::npos) << notice;  // pattern 22 keeps the pattern quietly

  // The skipped rows changed nothing.
  std::unique_ptr<LayerStatus> fresh(CreateDefaultLayerStatus(6, 0));
  EXPECT_TRUE(layers.At(6, 0).IsEqual(*fresh));
  // Pattern 22 is ignored; the rest of the row is applied.
  const LayerStatus& five = layers.At(5, 0);
  EXPECT_FALSE(five.visible);
  EXPECT_TRUE(five.fillColor.SameRgb(LayerColour::Rgb(255, 0, 0)));
  EXPECT_EQ(five.patternIndex, 2);
  EXPECT_EQ(five.outlineWidth, 3u);
  EXPECT_EQ(five.description, "metal");
  EXPECT_EQ(five.zOrder, 2u);
  EXPECT_EQ(five.height, 1.5f);
  // Fields that do not parse or are out of range keep their values.
  const LayerStatus& seven = layers.At(7, 0);
  std::unique_ptr<LayerStatus> seven0(CreateDefaultLayerStatus(7, 0));
  EXPECT_FALSE(seven.visible);
  EXPECT_TRUE(seven.drawHatch);
  // red is not a colour, type 107 is not taken, width 99999 is out of range, x, nan and 1e39 do
  // not give a usable float or number: each keeps its default and is named in the notice.
  EXPECT_TRUE(seven.fillColor.SameRgb(seven0->fillColor));
  EXPECT_TRUE(seven.outlineColor.SameRgb(LayerColour::Rgb(0, 0, 9)));
  EXPECT_EQ(seven.outlineType, seven0->outlineType);
  EXPECT_EQ(seven.outlineWidth, seven0->outlineWidth);
  EXPECT_EQ(seven.zOrder, seven0->zOrder);
  EXPECT_EQ(seven.height, seven0->height);
  EXPECT_EQ(seven.zLevel, seven0->zLevel);
}

// Colours take the low byte of each number; every outline type the painters
// draw is taken, the others keep the layer's.
TEST(Layers3DCsv, ColoursTakeLowBytesAndDrawableOutlineTypesAreTaken) {
  struct Case {
    const char* fill;
    const char* type;
    LayerColour colour;
    uint32_t outlineType;
  } cases[] = {
      {"300 0 -1", "101", LayerColour::Rgb(44, 0, 255), 101}, {"1 2 3", "104", LayerColour::Rgb(1, 2, 3), 104},
      {"1 2 3", "106", LayerColour::Rgb(1, 2, 3), 106},       {"1 2 3", "105", LayerColour::Rgb(1, 2, 3), 102},
      {"1 2 3", "110", LayerColour::Rgb(1, 2, 3), 102},       {"1 2 3", "0", LayerColour::Rgb(1, 2, 3), 102},
  };
  // Each case starts from kOutlineLongDash, which the table expects as 102 whenever the type is
  // refused; the fill 300 0 -1 becomes 300 - 256 = 44, 0 and 255.
  for (const Case& c : cases) {
    Layers layers{{5, 0}};
    layers.At(5, 0).outlineType = kOutlineLongDash;
    Messages messages;
    const std::string row = std::string("1,5,0,1,0,") + c.fill + ",0,0 0 255," + c.type + ",1,d,0,1,0\n";
    ASSERT_TRUE(Read(row, layers, messages).applied) << row << messages.all;
    EXPECT_TRUE(layers.At(5, 0).fillColor.SameRgb(c.colour)) << row;
    EXPECT_EQ(layers.At(5, 0).outlineType, c.outlineType) << row;
    // The notice names Outline Type exactly when the given type was refused.
    EXPECT_EQ(messages.all.find("Outline Type") != std::string::npos, c.outlineType == 102) << messages.all;
  }
}

TEST(Layers3DCsv, A2DLayersFileChangesNothingAndSaysSo) {
  Layers layers{{5, 0}};
  Messages messages;
  // An 11-field row is taken as a 2D layers row: it is skipped, yet the read still counts as
  // applied.
  EXPECT_TRUE(Read("1,5,0,0,0,1 2 3,4,5 6 7,100,1,\n", layers, messages).applied);
  EXPECT_NE(messages.all.find("11 fields where 14 are needed"), std::string::npos) << messages.all;
  EXPECT_NE(messages.all.find("No layer was changed"), std::string::npos) << messages.all;
  std::unique_ptr<LayerStatus> fresh(CreateDefaultLayerStatus(5, 0));
  // The entry matches a fresh default, field for field.
  EXPECT_TRUE(layers.At(5, 0).IsEqual(*fresh));
}

}  // namespace
