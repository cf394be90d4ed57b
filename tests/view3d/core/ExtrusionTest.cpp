#include "view3d/core/Extrusion3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layoutdb/LayoutFixtures.h"
#include "layoutdb/ModelLogCapture.h"

namespace {

struct Recorded {
  std::vector<DPoint> pts;
  float z0, z1;
  uint16_t layer;
};

class RecordingSink : public IPrismSink {
 public:
  std::vector<Recorded> prisms;
  void Prism(const DPoint* pts, int32_t n, float z0, float z1, const LayerStatus& layer) override {
    prisms.push_back({std::vector<DPoint>(pts, pts + n), z0, z1, layer.layer});
  }
  // Lower-left corners of the prisms of one layer, sorted.
  std::vector<std::pair<double, double>> Corners(uint16_t layer) const {
    std::vector<std::pair<double, double>> out;
    for (const Recorded& r : prisms) {
      if (r.layer != layer) continue;
      double x = r.pts[0].x, y = r.pts[0].y;
      for (const DPoint& p : r.pts) x = std::min(x, p.x), y = std::min(y, p.y);
      out.emplace_back(x, y);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  size_t Count(uint16_t layer) const { return Corners(layer).size(); }
};

// A layout in database units of 0.5 user units, layers 1 to 3 stacked.
struct Scene {
  LibBuilder b{0.5};
  CLayerTable layers;
  ExtrusionSettings settings;
  RecordingSink sink;
  bool forgetBoxes = false;  // extrude as if no element box had been computed

  Scene() {
    float z = 0;
    for (uint16_t l = 1; l <= 3; ++l) {
      LayerStatus* s = CreateDefaultLayerStatus(l, 0);
      s->height = float(l);
      s->zLevel = z;
      z += s->height;
      layers.Set(s);
    }
  }
  ExtrusionResult Run(const char* top) {
    CGDSStructure* t = b[top];
    b.lib()->CalcLevels();
    b.lib()->CalcHierBBoxes(t);
    if (forgetBoxes) ForgetElementBoxes(b.lib());
    t->inUse = 1;
    sink.prisms.clear();
    CExtruder walk(layers, settings);
    return walk.Extrude(t, sink);
  }
};

TEST(Extrusion3D, PrismsTakeTheirLayersZLevelAndHeight) {
  Scene s;
  s.b.Struct("TOP")
      .Rect(1, 0, 0, 0, 10, 10)
      .Boundary(2, 0, {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}})
      .Box(3, 0, 0, 0, 4, 4)              // top-level boxes give nothing
      .Path(1, 0, 2, 0, {{0, 0}, {50, 0}})  // nor paths
      .Text(1, 0, 5, 5, "label")
      .End();
  ExtrusionResult r = s.Run("TOP");
  ASSERT_EQ(s.sink.prisms.size(), 2u);
  EXPECT_EQ(r.prisms, 2);
  const Recorded& rect = s.sink.prisms[0].layer == 1 ? s.sink.prisms[0] : s.sink.prisms[1];
  const Recorded& ell = s.sink.prisms[0].layer == 1 ? s.sink.prisms[1] : s.sink.prisms[0];
  EXPECT_FLOAT_EQ(rect.z0, 0);
  EXPECT_FLOAT_EQ(rect.z1, 1);
  EXPECT_FLOAT_EQ(ell.z0, 1);
  EXPECT_FLOAT_EQ(ell.z1, 3);
  ASSERT_EQ(rect.pts.size(), 5u);
  EXPECT_DOUBLE_EQ(rect.pts[2].x, 5.0);  // database units times 0.5
  EXPECT_EQ(ell.pts.size(), 7u);
  // A text of the top structure is left out before its kind is looked at:
  // no "Unknown elem type!".
  EXPECT_TRUE(r.notices.empty()) << r.notices[0];
}

TEST(Extrusion3D, ReferencesArraysAndRepeatedCopies) {
  Scene s;
  s.b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 10).Box(2, 0, 0, 0, 4, 4).Path(3, 0, 2, 0, {{0, 0}, {9, 0}}).End();
  s.b.Struct("REP").Rect(3, 0, 0, 0, 5, 5).End();
  CGDSElement* base = s.b.last();
  for (int dx : {100, 200, 300}) s.b["REP"]->AddRepetition(base, dx, 0);
  // A top made of references only still shows what they place.
  s.b.Struct("TOP")
      .SRef("LEAF", 1000, 0, 90)
      .ARef("LEAF", 3, 3, 0, 0, 300, 0, 0, 300)
      .SRef("REP", 0, 2000)
      .End();
  s.Run("TOP");
  EXPECT_EQ(s.sink.Count(1), 10u);  // 1 + 3 x 3
  EXPECT_EQ(s.sink.Count(2), 10u);  // boxes inside references are drawn
  EXPECT_EQ(s.sink.Count(3), 4u);   // the base and its three copies; the path gives nothing
  auto c1 = s.sink.Corners(1);
  // The rotated placement: (0..10, 0..10) turned by 90 degrees at (1000, 0).
  EXPECT_EQ(c1.back(), std::make_pair(495.0, 0.0));
  EXPECT_EQ(c1[1], std::make_pair(0.0, 50.0));  // array column 0, row 1 (100 units apart)
  auto c3 = s.sink.Corners(3);
  EXPECT_EQ(c3, (std::vector<std::pair<double, double>>{{0, 1000}, {50, 1000}, {100, 1000}, {150, 1000}}));

  // In edges mode the middle of the 3 x 3 array is left out.
  s.settings.arrayMode = ArrayDisplayMode::kArrayEdges;
  s.Run("TOP");
  EXPECT_EQ(s.sink.Count(1), 9u);
  s.settings.arrayMode = ArrayDisplayMode::kArrayOutline;
  s.Run("TOP");
  EXPECT_EQ(s.sink.Count(1), 10u);
}

// Element boxes are a cache: shapes whose box was never computed give the
// same prisms, at the top, through references and repeats, in every array mode.
TEST(Extrusion3D, ElementsWithoutACachedBoxAreExtruded) {
  for (ArrayDisplayMode mode :
       {ArrayDisplayMode::kArrayFill, ArrayDisplayMode::kArrayEdges, ArrayDisplayMode::kArrayOutline}) {
    std::vector<std::pair<double, double>> corners[2][4];
    for (bool forget : {false, true}) {
      Scene s;
      s.settings.arrayMode = mode;
      s.forgetBoxes = forget;
      s.b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 10).Box(2, 0, 0, 0, 4, 4).End();
      s.b.Struct("REP").Rect(3, 0, 0, 0, 5, 5).End();
      CGDSElement* base = s.b.last();
      for (int dx : {100, 200, 300}) s.b["REP"]->AddRepetition(base, dx, 0);
      s.b.Struct("TOP")
          .Rect(1, 0, -50, -50, -40, -40)
          .SRef("LEAF", 1000, 0, 90)
          .ARef("LEAF", 3, 3, 0, 0, 300, 0, 0, 300)
          .SRef("REP", 0, 2000)
          .End();
      s.Run("TOP");
      for (uint16_t l = 1; l <= 3; ++l) corners[forget][l] = s.sink.Corners(l);
      EXPECT_FALSE(corners[forget][1].empty());
    }
    for (uint16_t l = 1; l <= 3; ++l) EXPECT_EQ(corners[1][l], corners[0][l]) << int(mode) << " layer " << l;
  }
}

TEST(Extrusion3D, DepthLimitsHiddenLayersAndTheInUseMark) {
  Scene s;
  s.b.Struct("INNER").Rect(2, 0, 0, 0, 4, 4).End();
  s.b.Struct("MID").Rect(1, 0, 0, 0, 10, 10).SRef("INNER", 20, 0).End();
  s.b.Struct("TOP").Rect(3, 0, 0, 0, 1, 1).SRef("MID", 100, 0).End();
  struct Case {
    int32_t depth;
    size_t l1, l2, l3;
  } cases[] = {{1, 0, 0, 1}, {2, 1, 0, 1}, {3, 1, 1, 1}, {0, 1, 1, 1}};
  for (const Case& k : cases) {
    s.settings.drawDepth = k.depth;
    ExtrusionResult r = s.Run("TOP");
    SCOPED_TRACE(k.depth);
    EXPECT_EQ(s.sink.Count(1), k.l1);
    EXPECT_EQ(s.sink.Count(2), k.l2);
    EXPECT_EQ(s.sink.Count(3), k.l3);
    EXPECT_EQ(r.deepestLevel, k.depth == 0 ? 3 : k.depth);
  }
  s.settings.drawDepth = 0;
  // A hidden layer disappears at every level.
  s.layers.Get(1, 0)->visible = false;
  s.layers.Get(3, 0)->visible = false;
  s.Run("TOP");
  EXPECT_EQ(s.sink.prisms.size(), 1u);
  EXPECT_EQ(s.sink.Count(2), 1u);
  // A layer of height 0 gives a flat prism at its level.
  s.layers.Get(2, 0)->height = 0;
  s.Run("TOP");
  ASSERT_EQ(s.sink.prisms.size(), 1u);
  EXPECT_FLOAT_EQ(s.sink.prisms[0].z0, s.sink.prisms[0].z1);
}

TEST(Extrusion3D, MissingLayersAreCreatedAndCyclesSkipped) {
  Scene s;
  s.b.Struct("A").Rect(1, 0, 0, 0, 10, 10).Rect(7, 0, 0, 0, 2, 2).SRef("B", 20, 0).End();
  s.b.Struct("B").Rect(2, 0, 0, 0, 10, 10).SRef("A", 0, 20).SRef("B", 5, 5).End();
  s.b.Struct("TOP").SRef("A", 10, 10).End();
  // The hierarchy pass leaves the references that close a cycle unresolved;
  // resolved anyway, the walk still ends.
  s.b.lib()->CalcLevels();
  for (const char* name : {"A", "B"})
    for (CGDSElement* r : *s.b[name]->refs) r->SetRefStructure(s.b.lib()->FindStructure(r->GetRefName()));
  ModelLogCapture log;
  ExtrusionResult r = s.Run("TOP");
  EXPECT_TRUE(r.cycleSkipped);
  EXPECT_EQ(s.sink.Count(1), 1u);
  EXPECT_EQ(s.sink.Count(2), 1u);
  EXPECT_EQ(s.sink.Count(7), 1u);  // made with its defaults
  EXPECT_NE(s.layers.Get(7, 0), nullptr);
  EXPECT_EQ(log.Count("is not shown in 3D"), 1u);
  // The missing layer is named once, for the caller to show after the walk.
  EXPECT_EQ(r.notices, std::vector<std::string>{"unidentified layer 7??"});
  EXPECT_EQ(log.Count("unidentified layer"), 0u);
  EXPECT_TRUE(s.Run("TOP").notices.empty());  // the layer exists now
}

TEST(Extrusion3D, ArrayModesInsideReferences) {
  Scene s;
  // A 10 x 10 square with three repeated copies 20 units apart.
  s.b.Struct("REP").Rect(3, 0, 0, 0, 10, 10).End();
  CGDSElement* base = s.b.last();
  for (int dx : {20, 40, 60}) s.b["REP"]->AddRepetition(base, dx, 0);
  s.b.Struct("CELL").Rect(1, 0, 0, 0, 10, 10).End();
  // A 4 x 4 array of CELL, and REP in an array of 1 column x 2 rows 100
  // units apart; database unit 0.5.
  s.b.Struct("TOP")
      .ARef("CELL", 4, 4, 0, 1000, 400, 1000, 0, 1400)
      .ARef("REP", 1, 2, 0, 0, 100, 0, 0, 200)
      .End();
  struct Case {
    ArrayDisplayMode mode;
    size_t cells, rep;
  } cases[] = {{ArrayDisplayMode::kArrayFill, 16, 2 + 2 * 3},
               {ArrayDisplayMode::kArrayEdges, 12, 2 + 2 * 3},
               {ArrayDisplayMode::kArrayOutline, 16, 2 + 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.mode));
    s.settings.arrayMode = k.mode;
    s.Run("TOP");
    EXPECT_EQ(s.sink.Count(1), k.cells);
    EXPECT_EQ(s.sink.Count(3), k.rep);
  }
  // Outline: each repeated copy is one box prism over both placed copies of
  // the base (x 0..5, y 0..55 in user units), moved by the copy's offset.
  std::vector<std::vector<DPoint>> boxes;
  for (const Recorded& r : s.sink.prisms)
    if (r.layer == 3 && r.pts.size() == 5 && r.pts[2].y - r.pts[0].y > 50) boxes.push_back(r.pts);
  ASSERT_EQ(boxes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(boxes[i][0].x, 10.0 * (i + 1));
    EXPECT_DOUBLE_EQ(boxes[i][0].y, 0);
    EXPECT_DOUBLE_EQ(boxes[i][2].x, 10.0 * (i + 1) + 5);
    EXPECT_DOUBLE_EQ(boxes[i][2].y, 55);
  }
}

TEST(Extrusion3D, NoticesAreCollectedForTheCaller) {
  Scene s;
  s.b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 10).Rect(2, 0, 0, 0, 5, 5);
  s.b.last()->kind = 9;  // a kind no reader makes
  s.b.End();
  s.b.Struct("TOP").Rect(1, 0, 0, 0, 1, 1).Rect(1, 0, 2, 2, 5, 5);
  s.b.last()->kind = 9;
  s.b.SRef("LEAF", 20, 0).End();
  ModelLogCapture log;
  ExtrusionResult r = s.Run("TOP");
  EXPECT_EQ(r.notices, (std::vector<std::string>{kUnknownTopElemText, kUnknownRefElemText}));
  EXPECT_EQ(s.sink.Count(1), 2u);

  // Memory refused while the scene grows: the walk stops with one notice.
  class FullSink : public IPrismSink {
   public:
    int calls = 0;
    void Prism(const DPoint*, int32_t, float, float, const LayerStatus&) override {
      ++calls;
      throw std::bad_alloc();
    }
  } full;
  CExtruder walk(s.layers, s.settings);
  r = walk.Extrude(s.b["TOP"], full);
  EXPECT_TRUE(r.outOfMemory);
  EXPECT_EQ(full.calls, 1);
  EXPECT_EQ(r.notices, std::vector<std::string>{kNoMemoryText});
  EXPECT_EQ(UnidentifiedLayerText(40003, 2, true), "unidentified layer 40003 2??");
}

TEST(Extrusion3D, NothingWithoutAStructureOrOutsideItsUse) {
  Scene s;
  CExtruder walk(s.layers, s.settings);
  EXPECT_EQ(walk.Extrude(nullptr, s.sink).prisms, 0);
  s.b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 10).End();
  s.b.Struct("TOP").Rect(1, 0, 0, 0, 1, 1).SRef("LEAF", 0, 0).End();
  s.b.lib()->CalcLevels();
  s.b.lib()->CalcHierBBoxes(s.b["TOP"]);
  s.b["TOP"]->inUse = 0;  // referenced elements show only under a top in use
  EXPECT_EQ(walk.Extrude(s.b["TOP"], s.sink).prisms, 1);
}

}  // namespace
