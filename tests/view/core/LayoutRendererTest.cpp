#include "view/core/LayoutRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "layoutdb/ClipFixtures.h"
#include "layoutdb/LayoutFixtures.h"
#include "layoutdb/ModelLogCapture.h"
#include "support/PngWriter.h"
#include "view/paint/BufferPaintDC.h"

namespace {

constexpr PaintColour kRed = 0xFF8080, kGreen = 0x80FF80, kBlue = 0x8080FF, kLightGrey = 0xE0E0E0;

// A 100 x 100 picture of user units 1:1 (one database unit a pixel, origin at
// the bottom left): user (x, y) is pixel (x, 100 - y).
struct Scene {
  LibBuilder b{1.0};
  CLayerTable layers;
  ViewState view;
  ViewDataRange range{0, 0, 100, 100};
  LayoutRenderSettings settings;
  PixelBuffer pic;
  bool forgetBoxes = false;  // draw as if no element box had been computed
  CMClipper* clipSink = nullptr;  // referenced geometry to a clipper instead
  IClipWriter* clipOutput = nullptr;

  explicit Scene(int size = 100) : pic(size, size) {
    view.fitScale = 1;
    view.fitHeight = static_cast<int16_t>(size);
    settings.outlineOnly = false;
  }

  // A visible layer filled solid in one colour, outlined in the same.
  LayerStatus* Layer(int16_t layer, PaintColour c, bool visible = true) {
    auto* s = new LayerStatus();
    s->layer = layer;
    s->datatype = 0;
    s->visible = visible;
    s->fillSolid = true;
    s->fillColor = s->outlineColor = s->solidBrush = LayerColour::Rgb(PaintRed(c), PaintGreen(c), PaintBlue(c));
    layers.Set(s);
    return s;
  }

  LayoutRenderResult Render(const char* top, RenderStop* stop = nullptr) {
    CGDSStructure* t = b[top];
    b.lib()->CalcLevels();
    b.lib()->CalcHierBBoxes(t);
    if (forgetBoxes) ForgetElementBoxes(b.lib());
    t->inUse = 1;
    pic.Fill(kPaintWhite);
    BufferPaintDC dc(pic);
    CLayoutRenderer r(layers, view, range, settings);
    r.SetClipSink(clipSink, clipOutput);
    LayoutRenderResult res = r.Paint(dc, t, nullptr, stop);
    EXPECT_EQ(dc.GetRop(), PaintRop::Copy);  // put back
    return res;
  }

  // The pixel of a user point.
  PaintColour At(int x, int y) const { return pic.At(x, pic.Height() - y); }
  int Count(PaintColour c) const {
    int n = 0;
    for (int y = 0; y < pic.Height(); ++y)
      for (int x = 0; x < pic.Width(); ++x) n += pic.At(x, y) == c;
    return n;
  }
  int NonWhite() const { return pic.Width() * pic.Height() - Count(kPaintWhite); }
};

TEST(LayoutRenderer, TopElementsAreAndedOnVisibleLayersOnly) {
  Scene s;
  s.Layer(1, kRed);
  s.Layer(2, kGreen);
  s.Layer(3, kBlue, false);
  s.b.Struct("TOP")
      .Rect(1, 0, 10, 10, 40, 40)
      .Rect(2, 0, 30, 30, 60, 60)
      .Rect(3, 0, 70, 10, 90, 30)   // hidden
      .Rect(4, 0, 70, 50, 90, 70)   // no layer entry
      .Box(2, 0, 10, 70, 20, 80)
      .End();
  LayoutRenderResult res = s.Render("TOP");
  EXPECT_TRUE(res.drawn);
  EXPECT_EQ(s.At(20, 20), kRed);
  EXPECT_EQ(s.At(50, 50), kGreen);
  EXPECT_EQ(s.At(35, 35), kRed & kGreen);  // overlap darkens
  EXPECT_EQ(s.At(15, 75), kGreen);         // a box
  EXPECT_EQ(s.At(80, 20), kPaintWhite);
  EXPECT_EQ(s.At(80, 60), kPaintWhite);
  EXPECT_EQ(s.layers.Get(4, 0), nullptr);  // not created at top level
}

TEST(LayoutRenderer, PathsWithExtensionsAndZeroLengthSquareEnds) {
  Scene s;
  s.Layer(1, kRed);
  s.b.Struct("TOP").Path(1, 0, 4, 0, {{10, 50}, {40, 50}}).Path(1, 0, 4, 2, {{70, 20}, {70, 20}}).End();
  s.Render("TOP");
  EXPECT_EQ(s.At(25, 50), kRed);
  EXPECT_EQ(s.At(25, 56), kPaintWhite);
  EXPECT_NE(s.At(70, 20), kPaintWhite);  // shows although of length 0

  PaintPointF pts[3] = {{10, 10}, {10, 20}, {30, 20}};
  AdjustPathEnds(pts, 3, 4, 2, 3, 1.0, false);
  EXPECT_DOUBLE_EQ(pts[0].y, 8);   // vertical first segment: lengthened in y
  EXPECT_DOUBLE_EQ(pts[2].x, 33);  // horizontal last segment: in x
}

TEST(LayoutRenderer, AZoomedViewMapsThroughTheViewState) {
  Scene s;
  s.Layer(1, kRed);
  s.b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 10).End();
  s.b.Struct("TOP").Rect(1, 0, 10, 10, 20, 20).SRef("LEAF", 40, 10).End();
  CViewTransformer zoom;  // twice as large, moved up by 100 pixels
  zoom.scaleX = zoom.scaleY = 2;
  zoom.offsetY = -100;
  s.view.history.InsertAfterCurrent(zoom);
  s.Render("TOP");
  EXPECT_EQ(s.pic.At(30, 70), kRed);        // user (15, 15)
  EXPECT_EQ(s.pic.At(90, 70), kRed);        // user (45, 15), through the reference
  EXPECT_EQ(s.pic.At(15, 85), kPaintWhite);  // where (15, 15) is unzoomed
}

// LEAF is a 10 x 4 bar with its origin at the bottom left; placed at (50, 50).
TEST(LayoutRenderer, ReferencesLandWhereTheirTransformSays) {
  struct Case {
    double angle, mag;
    bool reflect;
    int inX, inY;    // a user point inside the placed bar
    int outX, outY;  // one the unturned bar would cover
  } cases[] = {
      {0, 1, false, 58, 52, 45, 52},
      {90, 1, false, 48, 58, 58, 52},   // turned up, to the left of the origin
      {0, 1, true, 58, 48, 58, 52},     // mirrored below the x axis
      {0, 2, false, 68, 56, 45, 52},    // twice as large
      {180, 1, true, 42, 52, 58, 52},   // mirrored, then turned: to the left
  };
  for (const Case& c : cases) {
    Scene s;
    s.Layer(1, kRed);
    s.b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 4).End();
    s.b.Struct("TOP").SRef("LEAF", 50, 50, c.angle, c.mag, c.reflect).Rect(1, 0, 0, 0, 1, 1).End();
    s.Render("TOP");
    EXPECT_EQ(s.At(c.inX, c.inY), kRed) << c.angle << " " << c.mag << " " << c.reflect;
    EXPECT_EQ(s.At(c.outX, c.outY), kPaintWhite) << c.angle << " " << c.mag << " " << c.reflect;
  }
}

TEST(LayoutRenderer, NestedReferencesPlaceLikeArraysOfOne) {
  // LEAF (a 10 x 4 bar and a label) at (60, 0) in MID, MID turned by 180 at
  // (90, 50) in TOP: the inner placement comes first, so the bar covers
  // x 20..30, y 46..50 (the other order would put it off the picture, at x
  // 140..150). Each level may also be an array of one instance, which is
  // walked the general way; the picture and the labels' places are the same
  // every way.
  struct Variant {
    bool innerArray, outerArray;
  } variants[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  std::vector<PaintColour> first;
  std::vector<std::pair<int32_t, int32_t>> firstTexts;
  for (const Variant& v : variants) {
    Scene s;
    s.Layer(1, kRed);
    s.b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 4).Text(1, 0, 2, 2, "T").End();
    if (v.innerArray) s.b.Struct("MID").ARef("LEAF", 1, 1, 60, 0, 80, 0, 60, 20).End();
    else s.b.Struct("MID").SRef("LEAF", 60, 0).End();
    if (v.outerArray) s.b.Struct("TOP").ARef("MID", 1, 1, 90, 50, 70, 50, 90, 30, 180).End();
    else s.b.Struct("TOP").SRef("MID", 90, 50, 180).End();
    CGDSStructure* t = s.b["TOP"];
    s.b.lib()->CalcLevels();
    s.b.lib()->CalcHierBBoxes(t);
    t->inUse = 1;
    s.pic.Fill(kPaintWhite);
    BufferPaintDC dc(s.pic);
    CLayoutRenderer r(s.layers, s.view, s.range, s.settings);
    r.Paint(dc, t);
    const std::string name = std::to_string(v.innerArray) + std::to_string(v.outerArray);
    EXPECT_EQ(s.At(25, 48), kRed) << name;
    EXPECT_EQ(s.At(25, 52), kPaintWhite) << name;
    EXPECT_EQ(s.At(35, 48), kPaintWhite) << name;
    std::vector<PaintColour> pixels(s.pic.Data(), s.pic.Data() + 100 * 100);
    std::vector<std::pair<int32_t, int32_t>> texts;
    for (const PaintTextOp& op : dc.RecordedTexts()) texts.push_back({op.x, op.y});
    ASSERT_EQ(texts.size(), 1u) << name;
    if (first.empty()) {
      first = pixels;
      firstTexts = texts;
      // The label's point (2, 2) of LEAF lands at user (28, 48).
      EXPECT_EQ(texts[0].first, 28);
      continue;
    }
    EXPECT_TRUE(pixels == first) << name;
    EXPECT_EQ(texts, firstTexts) << name;
  }
}

// A 10 x 10 array of 4 x 4 squares with a pitch of 8 from (10, 10).
struct ArrayScene : Scene {
  explicit ArrayScene(ArrayDisplayMode mode) {
    Layer(1, kRed);
    settings.arrayMode = mode;
    b.Struct("LEAF").Rect(1, 0, 0, 0, 4, 4).End();
    b.Struct("TOP").ARef("LEAF", 10, 10, 10, 10, 90, 10, 10, 90).End();
    Render("TOP");
  }
  int FilledCentres() const {
    int n = 0;
    for (int c = 0; c < 10; ++c)
      for (int r = 0; r < 10; ++r) n += At(12 + 8 * c, 12 + 8 * r) == kRed;
    return n;
  }
};

TEST(LayoutRenderer, ArrayDisplayModes) {
  EXPECT_EQ(ArrayScene(ArrayDisplayMode::kArrayFill).FilledCentres(), 100);
  ArrayScene edges(ArrayDisplayMode::kArrayEdges);
  EXPECT_EQ(edges.FilledCentres(), 36);
  EXPECT_EQ(edges.At(12, 44), kRed);               // first column
  EXPECT_EQ(edges.At(44, 44), kPaintWhite);        // inside
  EXPECT_EQ(edges.At(84, 52), kRed);               // last column
  ArrayScene outline(ArrayDisplayMode::kArrayOutline);
  // One crossed box over the whole array (10..86): its border runs through
  // the gaps between the squares, and so do its diagonals.
  EXPECT_NE(outline.At(48, 10), kPaintWhite);
  EXPECT_NE(outline.At(10, 48), kPaintWhite);
  EXPECT_NE(outline.At(47, 47), kPaintWhite);
  EXPECT_EQ(ArrayScene(ArrayDisplayMode::kArrayFill).At(48, 10), kPaintWhite);
}

// 3000 x 1000 squares, more than are listed one by one: the view shows the
// box of them all, outlined with its diagonals, or one pixel when it is tiny.
TEST(LayoutRenderer, AnArrayOfMillionsIsDrawnByTheBoxOfAllItsInstances) {
  for (double scale : {1.0 / 40, 1.0 / 10000}) {
    Scene s;
    s.Layer(1, kRed);
    s.settings.outlineOnly = true;
    s.view.fitScale = scale;
    const double o = scale > 0.001 ? 0 : -500000;  // the tiny array in the middle
    s.range = {o, o, o + 100 / scale, o + 100 / scale};
    s.b.Struct("LEAF").Rect(1, 0, 0, 0, 1, 1).Rect(1, 0, 0, 0, 1, 2).End();
    s.b.Struct("TOP").ARef("LEAF", 3000, 1000, 400, 400, 6400, 400, 400, 2400).End();
    ModelLogCapture log;
    s.Render("TOP");
    if (scale > 0.001) {
      // Squares at 400 + 2 i, 400 + 2 j: the box runs from 400 to 6399 by
      // 400 to 2400, 10 to 160 by 10 to 60 pixels.
      EXPECT_EQ(s.At(10, 10), kRed);
      EXPECT_EQ(s.At(159, 10), kPaintWhite);  // beyond the picture: 100 wide
      EXPECT_EQ(s.At(50, 10), kRed);          // bottom edge
      EXPECT_EQ(s.At(40, 20), kRed);          // on the diagonal
      EXPECT_EQ(s.At(50, 30), kPaintWhite);   // inside, off the diagonals
      EXPECT_EQ(log.Count("drawn as the outline of all its places"), 1u);
    } else {
      EXPECT_EQ(s.NonWhite(), 1);
      EXPECT_EQ(s.pic.At(50, 49), kRed);  // (400, 400) is pixel (50.04, 49.96)
    }
  }
}

TEST(LayoutRenderer, EdgesModeOfASingleReferenceDrawsIt) {
  Scene s;
  s.Layer(1, kRed);
  s.settings.arrayMode = ArrayDisplayMode::kArrayEdges;
  s.b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 10).End();
  s.b.Struct("TOP").SRef("LEAF", 20, 20).End();
  s.Render("TOP");
  EXPECT_EQ(s.At(25, 25), kRed);
}

// Three equal squares in a row are filed as one repeated boundary.
TEST(LayoutRenderer, RepeatedBoundariesAtTopAndThroughArrays) {
  for (ArrayDisplayMode mode : {ArrayDisplayMode::kArrayFill, ArrayDisplayMode::kArrayOutline}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Scene s;
    s.Layer(1, kRed);
    s.settings.arrayMode = mode;
    s.b.Struct("LEAF").Rect(1, 0, 0, 0, 4, 4).Rect(1, 0, 10, 0, 14, 4).Rect(1, 0, 20, 0, 24, 4).End();
    s.b.Struct("TOP").Rect(1, 0, 0, 80, 4, 84).Rect(1, 0, 10, 80, 14, 84).ARef("LEAF", 1, 2, 10, 10, 10, 10, 10, 50).End();
    ASSERT_NE(s.b["LEAF"]->repRecords, nullptr);
    ASSERT_NE(s.b["TOP"]->repRecords, nullptr);
    s.Render("TOP");
    EXPECT_EQ(s.At(12, 82), kRed);  // the top's copy, always in full
    // Fill: each copy of each instance; outline: the corner of each copy's
    // crossed box.
    const int d = mode == ArrayDisplayMode::kArrayFill ? 2 : 0;
    for (int x : {10, 20, 30})
      for (int y : {10, 30}) EXPECT_EQ(s.At(x + d, y + d), kRed) << x << y;
  }
  Scene tiny;
  tiny.Layer(1, kRed);
  tiny.settings.minFeature = 6;
  tiny.b.Struct("LEAF").Rect(1, 0, 0, 0, 4, 4).Rect(1, 0, 10, 0, 14, 4).Rect(1, 0, 20, 0, 24, 4).End();
  tiny.b.Struct("TOP").ARef("LEAF", 1, 2, 10, 10, 10, 10, 10, 12).Rect(1, 0, 0, 80, 20, 99).End();
  tiny.Render("TOP");
  for (int x : {10, 20, 30}) EXPECT_EQ(tiny.At(x, 10), kRed) << x;  // the copies of the first instance only
  EXPECT_EQ(tiny.Count(kRed) - 21 * 20, 3);
}

// Given a window clipper, the reference walk hands every visible instance of
// the referenced elements to it instead of drawing them: boundaries and the
// copies of a repeated one cut to the window, paths and texts whole. The
// top structure's own elements are drawn as ever.
TEST(LayoutRenderer, AClipSinkTakesTheReferencedInstancesInsteadOfThePainters) {
  Scene s;
  LayerStatus* red = s.Layer(1, kRed);
  LayerStatus* green = s.Layer(2, kGreen);
  LayerStatus* blue = s.Layer(3, kBlue);
  // LEAF: a tall rectangle with a copy 20 to the right, a path and a text;
  // TOP places it in 4 columns 45 apart (the last one beyond the view's
  // right edge at 100) and holds a rectangle of its own.
  s.b.Struct("LEAF")
      .Rect(1, 0, 0, 0, 10, 40)
      .Rect(1, 0, 20, 0, 30, 40)
      .Path(2, 0, 2, 0, {{0, 20}, {30, 20}})
      .Text(3, 0, 5, 10, "t")
      .End();
  s.b.Struct("TOP").Rect(1, 0, 60, 60, 70, 70).ARef("LEAF", 4, 1, 0, 0, 180, 0, 0, 0).End();
  ASSERT_NE(s.b["LEAF"]->repRecords, nullptr);
  s.Render("TOP");
  EXPECT_EQ(s.At(5, 5), kRed);  // without a sink: drawn

  CMClipper clipper;
  CBBox window;
  window.x1 = 0, window.y1 = 0, window.x2 = 200, window.y2 = 25;
  clipper.SetWindow(window, 1.0);
  RecordingClipWriter out;
  s.clipSink = &clipper;
  s.clipOutput = &out;
  s.Render("TOP");
  EXPECT_EQ(s.At(65, 65), kRed);  // the top's own rectangle
  EXPECT_EQ(s.NonWhite(), s.Count(kRed));
  EXPECT_EQ(s.At(5, 5), kPaintWhite);
  EXPECT_EQ(s.At(15, 20), kPaintWhite);

  std::vector<std::pair<int, int>> boundaries, paths, texts;  // x range or point of each
  for (const Written& w : out.out) {
    int x1 = INT32_MAX, x2 = INT32_MIN, y1 = INT32_MAX, y2 = INT32_MIN;
    for (const auto& p : w.pts) {
      x1 = std::min(x1, p.first), x2 = std::max(x2, p.first);
      y1 = std::min(y1, p.second), y2 = std::max(y2, p.second);
    }
    if (w.kind == 'B') {
      EXPECT_EQ(w.layer, red);
      EXPECT_EQ(y1, 0);
      EXPECT_EQ(y2, 25);  // cut at the window's top
      boundaries.push_back({x1, x2});
    } else if (w.kind == 'P') {
      EXPECT_EQ(w.layer, green);
      paths.push_back({x1, x2});
    } else {
      EXPECT_EQ(w.layer, blue);
      texts.push_back(w.pts.at(0));
    }
  }
  using V = std::vector<std::pair<int, int>>;
  // The bases of the three visible columns, then the copies of those whose
  // copy is visible (the third column's lies beyond the view).
  EXPECT_EQ(boundaries, (V{{0, 10}, {45, 55}, {90, 100}, {20, 30}, {65, 75}}));
  EXPECT_EQ(paths, (V{{0, 30}, {45, 75}, {90, 120}}));
  EXPECT_EQ(texts, (V{{5, 10}, {50, 10}, {95, 10}}));
}

// Element boxes are a cache: shapes whose box was never computed are drawn
// as those with one, at the top, through references, arrays and repeats.
TEST(LayoutRenderer, ElementsWithoutACachedBoxAreDrawn) {
  PixelBuffer pictures[2];
  for (bool forget : {false, true}) {
    Scene s;
    s.Layer(1, kRed);
    s.Layer(2, kBlue);
    s.forgetBoxes = forget;
    s.b.Struct("LEAF").Rect(1, 0, 0, 0, 4, 4).Rect(1, 0, 10, 0, 14, 4).Rect(1, 0, 20, 0, 24, 4).End();
    s.b.Struct("CELL").Path(2, 0, 2, 0, {{0, 0}, {8, 0}}).Box(2, 0, 0, 4, 3, 7).End();
    s.b.Struct("TOP")
        .Rect(1, 0, 0, 80, 4, 84)
        .Path(2, 0, 2, 0, {{40, 90}, {60, 90}})
        .ARef("LEAF", 1, 2, 10, 10, 10, 10, 10, 50)
        .SRef("CELL", 70, 30)
        .End();
    s.Render("TOP");
    EXPECT_EQ(s.At(2, 82), kRed) << forget;
    EXPECT_EQ(s.At(50, 90), kBlue) << forget;
    EXPECT_EQ(s.At(32, 12), kRed) << forget;  // a repeated copy inside the array
    EXPECT_EQ(s.At(74, 30), kBlue) << forget;  // the referenced path
    EXPECT_EQ(s.At(71, 35), kBlue) << forget;  // the referenced box
    pictures[forget] = s.pic;
  }
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

// Paths (and texts) folded into copies, as repeated records of a file are,
// draw every copy at the top and under references.
TEST(LayoutRenderer, FoldedPathCopiesAtTopAndThroughReferences) {
  Scene s;
  s.Layer(1, kRed);
  s.b.Struct("LEAF").Path(1, 0, 2, 0, {{0, 0}, {20, 0}}).End();
  s.b.Struct("TOP").Path(1, 0, 2, 0, {{50, 90}, {70, 90}}).SRef("LEAF", 10, 10).End();
  for (auto [name, step] : {std::pair<const char*, int>{"LEAF", 10}, {"TOP", -10}}) {
    CGDSStructure* st = s.b[name];
    st->AddRepetition(st->layerGroups->front()->elems.front(), 0, step);
    st->AddRepetition(st->layerGroups->front()->elems.front(), 0, 2 * step);
  }
  s.Render("TOP");
  for (int y : {90, 80, 70}) EXPECT_EQ(s.At(60, y), kRed) << "top copy at " << y;
  for (int y : {10, 20, 30}) EXPECT_EQ(s.At(20, y), kRed) << "placed copy at " << y;
  EXPECT_EQ(s.At(20, 15), kPaintWhite);
  EXPECT_EQ(s.At(60, 85), kPaintWhite);
}

TEST(LayoutRenderer, DrawingDepthLimitsReferencedElementsOnly) {
  for (int depth : {1, 2, 3}) {
    Scene s;
    s.Layer(1, kRed);
    s.settings.drawDepth = depth;
    s.b.Struct("B").Rect(1, 0, 0, 0, 10, 10).End();
    s.b.Struct("A").Rect(1, 0, 0, 0, 10, 10).SRef("B", 20, 0).End();
    s.b.Struct("TOP").Rect(1, 0, 0, 0, 10, 10).SRef("A", 0, 40).End();
    LayoutRenderResult res = s.Render("TOP");
    EXPECT_EQ(s.At(5, 5), kRed) << depth;                                  // the top's own
    EXPECT_EQ(s.At(5, 45), depth >= 2 ? kRed : kPaintWhite) << depth;      // A's
    EXPECT_EQ(s.At(25, 45), depth >= 3 ? kRed : kPaintWhite) << depth;     // B's, inside A
    EXPECT_EQ(res.deepestLevel, 3) << depth;  // walked to B whatever is drawn
  }
}

TEST(LayoutRenderer, ReferencedElementOfAnUnknownLayerGetsAnEntryAndIsDrawn) {
  Scene s;
  s.settings.outlineOnly = true;  // the default style has no fill
  s.b.Struct("LEAF").Rect(7, 0, 0, 0, 10, 10).End();
  s.b.Struct("TOP").SRef("LEAF", 20, 20).End();
  ModelLogCapture log;
  s.Render("TOP");
  ASSERT_NE(s.layers.Get(7, 0), nullptr);
  EXPECT_EQ(log.Count("unidentified layer 7??"), 1u);
  EXPECT_NE(s.At(20, 25), kPaintWhite);
  EXPECT_EQ(s.At(25, 25), kPaintWhite);
  s.Render("TOP");
  EXPECT_EQ(log.Count("unidentified layer"), 1u);
}

TEST(LayoutRenderer, CyclicReferencesDoNotHang) {
  Scene s;
  s.Layer(1, kRed);
  s.Layer(2, kGreen);
  s.b.Struct("A").Rect(1, 0, 0, 0, 10, 10).SRef("B", 20, 0).End();
  s.b.Struct("B").Rect(2, 0, 0, 0, 10, 10).SRef("A", 0, 20).SRef("B", 5, 5).End();
  s.b.Struct("TOP").SRef("A", 10, 10).End();
  ModelLogCapture log;
  s.Render("TOP");
  // The hierarchy pass leaves the references that close a cycle unresolved;
  // resolved anyway, the paint still ends.
  for (const char* name : {"A", "B"})
    for (CGDSElement* r : *s.b[name]->refs) r->SetRefStructure(s.b.lib()->FindStructure(r->GetRefName()));
  LayoutRenderResult res = s.Render("TOP");
  EXPECT_EQ(s.At(15, 15), kRed);
  EXPECT_EQ(s.At(35, 15), kGreen);
  EXPECT_LE(res.deepestLevel, 4);
  EXPECT_EQ(log.Count("that reference is not drawn"), 1u);
}

TEST(LayoutRenderer, ElementsBelowTheResolutionBecomeOnePixel) {
  Scene s;
  s.Layer(1, kRed);
  s.Layer(2, kGreen);
  s.Layer(3, kBlue, false);
  s.settings.minFeature = 5;  // anything under 5 pixels is a dot
  s.b.Struct("LEAF").Rect(1, 0, 0, 0, 3, 3).End();
  s.b.Struct("TOP")
      .Rect(1, 0, 10, 10, 13, 13)
      .Rect(2, 0, 10, 10, 12, 11)  // same pixel: the first one keeps it
      .Rect(3, 0, 20, 10, 23, 13)  // hidden
      .Rect(2, 0, 60, 60, 90, 90)
      .ARef("LEAF", 3, 1, 30, 30, 60, 30, 30, 30)  // 3 tiny instances, 10 apart
      .End();
  s.Render("TOP");
  EXPECT_EQ(s.At(10, 10), kRed);
  EXPECT_EQ(s.At(11, 11), kPaintWhite);
  EXPECT_EQ(s.At(20, 10), kPaintWhite);
  for (int x : {30, 40, 50}) EXPECT_EQ(s.At(x, 30), kRed) << x;
  EXPECT_EQ(s.At(31, 31), kPaintWhite);
  EXPECT_EQ(s.Count(kRed), 4);
  EXPECT_EQ(s.At(75, 75), kGreen);
}

TEST(LayoutRenderer, AStructureBelowTheResolutionIsOnePixelEvenOnAHiddenLayer) {
  Scene s;
  s.Layer(1, kRed, false);
  s.settings.minFeature = 50;
  s.b.Struct("TOP").Rect(1, 0, 20, 20, 30, 30).Rect(1, 0, 40, 40, 45, 45).End();
  s.Render("TOP");
  EXPECT_EQ(s.At(20, 20), kRed);
  EXPECT_EQ(s.NonWhite(), 1);
}

TEST(LayoutRenderer, ATinyStructureOfReferencesOnlyStillShowsTheirPixels) {
  Scene s;
  s.Layer(1, kRed);
  s.settings.minFeature = 50;
  s.b.Struct("LEAF").Rect(1, 0, 0, 0, 5, 5).End();
  s.b.Struct("TOP").SRef("LEAF", 20, 20).SRef("LEAF", 30, 20).End();
  s.Render("TOP");
  EXPECT_EQ(s.At(20, 20), kRed);
  EXPECT_EQ(s.At(30, 20), kRed);
  EXPECT_EQ(s.NonWhite(), 2);
}

TEST(LayoutRenderer, AStructureOutsideTheViewDrawsNothing) {
  Scene s;
  s.Layer(1, kRed);
  s.b.Struct("TOP").Rect(1, 0, 200, 200, 300, 300).End();
  LayoutRenderResult res = s.Render("TOP");
  EXPECT_FALSE(res.drawn);
  EXPECT_EQ(s.NonWhite(), 0);
}

TEST(LayoutRenderer, TheStopTestIsAskedEvery128ChecksAndStopsThePaint) {
  // 1000 rectangles of the top structure (widths 1 to 9, so that none is
  // folded into a repetition of another), then 1000 references to a leaf.
  Scene s(400);
  s.range = {0, 0, 400, 400};
  s.Layer(1, kRed);
  s.b.Struct("LEAF").Rect(1, 0, 0, 0, 3, 3).End();
  s.b.Struct("TOP");
  std::vector<std::pair<int, int>> corners;
  for (int i = 0; i < 1000; ++i) {
    const int x = (i % 40) * 10, y = (i / 40) * 8;
    s.b.Rect(1, 0, x, y, x + 1 + i % 9, y + 3);
    corners.push_back({x, y});
  }
  for (int i = 0; i < 1000; ++i) {
    const int x = (i % 40) * 10, y = 200 + (i / 40) * 8;
    s.b.SRef("LEAF", x, y);
    corners.push_back({x, y});
  }
  s.b.End();
  auto drawn = [&] {
    int n = 0;
    for (auto& c : corners) n += s.At(c.first, std::max(c.second, 1)) == kRed;
    return n;
  };

  int asked = 0;
  RenderStop never([&] { return ++asked, false; });
  LayoutRenderResult all = s.Render("TOP", &never);
  EXPECT_FALSE(all.stopped);
  EXPECT_EQ(never.Checks(), 2000);  // each element, of the top and of each leaf
  EXPECT_EQ(asked, 16);             // at checks 0, 128, ..., 1920
  EXPECT_EQ(drawn(), 2000);

  for (int stopAt : {1, 2, 12}) {  // the stop test answers yes at its n-th question
    int n = 0;
    RenderStop stop([&] { return ++n == stopAt; });
    LayoutRenderResult res = s.Render("TOP", &stop);
    EXPECT_TRUE(res.stopped);
    EXPECT_EQ(drawn(), (stopAt - 1) * 128) << stopAt;
    EXPECT_EQ(stop.Checks(), (stopAt - 1) * 128 + 1);
  }
}

// Two canvases drawing the same layout at once, each with its renderer, get
// the picture one drawing alone gets.
TEST(LayoutRenderer, TwoDrawingThreadsShareNothing) {
  Scene s(200);
  s.range = {0, 0, 200, 200};
  s.Layer(1, kRed);
  s.Layer(2, kGreen);
  s.b.Struct("CELL").Rect(1, 0, 0, 0, 6, 3).Path(2, 0, 1, 0, {{0, 0}, {6, 6}, {0, 6}}).End();
  s.b.Struct("TOP").ARef("CELL", 20, 20, 5, 5, 185, 5, 5, 185, 30).Rect(2, 0, 0, 0, 200, 10).End();
  s.Render("TOP");
  const PixelBuffer alone = s.pic;
  PixelBuffer pics[2] = {PixelBuffer(200, 200), PixelBuffer(200, 200)};
  std::vector<std::thread> threads;
  for (PixelBuffer& pic : pics)
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        pic.Fill(kPaintWhite);
        BufferPaintDC dc(pic);
        CLayoutRenderer r(s.layers, s.view, s.range, s.settings);
        r.Paint(dc, s.b["TOP"]);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(pics[0] == alone);
  EXPECT_TRUE(pics[1] == alone);
}

// A scene to look at: set QUARNEL_RENDER_PNG to a file name.
TEST(LayoutRenderer, WritesASceneToLookAt) {
  const char* path = std::getenv("QUARNEL_RENDER_PNG");
  if (!path) GTEST_SKIP() << "set QUARNEL_RENDER_PNG to write the scene";
  Scene s(320);
  s.range = {0, 0, 320, 320};
  s.Layer(1, kRed);
  s.Layer(2, kGreen);
  s.Layer(3, kBlue);
  s.Layer(4, kLightGrey);
  s.b.Struct("CELL").Rect(1, 0, 0, 0, 12, 6).Rect(2, 0, 4, 0, 8, 14).Path(3, 0, 2, 0, {{0, 10}, {12, 10}}).End();
  s.b.Struct("ROW").ARef("CELL", 6, 1, 0, 0, 96, 0, 0, 0).End();
  s.b.Struct("TOP")
      .Rect(4, 0, 5, 5, 315, 315)
      .ARef("ROW", 1, 5, 20, 20, 20, 20, 20, 120)
      .SRef("CELL", 200, 40, 90, 3)
      .SRef("CELL", 220, 160, 0, 4, true)
      .ARef("CELL", 8, 8, 20, 160, 180, 160, 20, 300)
      .End();
  s.settings.arrayMode = ArrayDisplayMode::kArrayEdges;
  s.Render("TOP");
  ASSERT_TRUE(WritePng(s.pic, path));
}

}  // namespace
