#include "view3d/core/Layers3DCsv.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

struct Layers {
  LayerStatusMap map;
  Layers(std::initializer_list<std::pair<int16_t, int16_t>> pairs) {
    for (auto [l, d] : pairs) {
      LayerStatus* s = CreateDefaultLayerStatus(l, d);
      map[LayerMapKey(*s)] = s;
    }
  }
  ~Layers() { FreeLayerStatusMap(map); }
  LayerStatus& At(int16_t layer, int16_t datatype) { return *FindLayerStatus(map, layer, datatype); }
};

struct Messages {
  std::string all;
  CsvMessageSink Sink() {
    return [this](const std::string& t) { all += t + "\n"; };
  }
};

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
  for (const auto& e : edits) {
    LayerStatus& s = source.At(e.layer, e.datatype);
    s.zOrder = e.zOrder;
    s.height = e.height;
    s.zLevel = e.zLevel;
    s.visible = e.visible;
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
  EXPECT_EQ(r.changed.size(), 4u);
  for (auto& [key, s] : source.map) {
    const LayerStatus& t = *target.map.at(key);
    EXPECT_TRUE(s->IsEqual(t)) << Format3DLayerColumns(*s) << " / " << Format3DLayerColumns(t);
    EXPECT_EQ(s->description, t.description);
  }
}

TEST(Layers3DCsv, ReadsARowIntoTheEntryOfItsPair) {
  Layers layers{{5, 0}};
  Messages messages;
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
  EXPECT_TRUE(s.solidBrush.SameRgb(LayerColour::Rgb(255, 0, 0)));
  EXPECT_EQ(s.patternIndex, 3);
  EXPECT_TRUE(s.outlineColor.SameRgb(LayerColour::Rgb(0, 0, 255)));
  EXPECT_EQ(s.description, "poly");
  EXPECT_EQ(s.zOrder, 4294967295u);  // -1 stands for the same 32 bits
  EXPECT_EQ(s.height, 1.5f);
  EXPECT_EQ(s.zLevel, 0.25f);
}

TEST(Layers3DCsv, BadFilesChangeNothingAndSayWhy) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"1,5,0,0,0,1 2 3,4,5 6 7,100,1,\n", "11 fields where 14 are needed"},  // a 2D layers file
      {"1,5,0,0,0,1 2 3,4,5 6 7,100,1,,x,1,0\n", "Z-Order: \"x\" is not a whole number"},
      {"1,5,0,0,0,1 2 3,4,5 6 7,100,1,,4294967296,1,0\n", "Z-Order: \"4294967296\" is outside"},
      {"1,5,0,0,0,1 2 3,4,5 6 7,100,1,,0,nan,0\n", "Height: \"nan\" is out of range"},
      {"1,5,0,0,0,1 2 3,4,5 6 7,100,1,,0,1e39,0\n", "Height: \"1e39\" is out of range"},
      {"1,5,0,0,0,1 2 3,4,5 6 7,100,1,,0,1,\n", "Z-Level: \"\" is not a number"},
      {"1,5,0,0,0,1 2 3,99,5 6 7,100,1,,0,1,0\n", "Fill Pattern Id: \"99\" is outside 0 to 21"},
  };
  for (const auto& c : cases) {
    Layers layers{{5, 0}};
    Messages messages;
    EXPECT_FALSE(Read(c.text, layers, messages).applied) << c.text;
    EXPECT_NE(messages.all.find(c.message), std::string::npos) << messages.all;
    EXPECT_NE(messages.all.find("no layer was changed"), std::string::npos) << messages.all;
    std::unique_ptr<LayerStatus> fresh(CreateDefaultLayerStatus(5, 0));
    EXPECT_TRUE(layers.At(5, 0).IsEqual(*fresh));
  }
}

}  // namespace
