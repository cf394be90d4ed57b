// The shape adders of the document (box, polygon, path, text) against input
// they must refuse: too few or too many points, repeated corners, points the
// database units merge or cannot hold, an empty text. A refusal adds nothing
// to the structure or the layer set; the input just inside each bound is
// taken.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document/BriselDoc.h"
#include "document/gui/DocTestSupport.h"
#include "layers/core/LayerStatus.h"
#include "layoutdb/GDSStructure.h"

namespace {

// A host frame that answers GetSelectedGridLayer with whatever layer the test sets, so the adders
// have a selected layer to work with.
class ShapeFrame : public LoadingFrame {
 public:
  const LayerStatus* layer = nullptr;
  const LayerStatus* GetSelectedGridLayer() const override { return layer; }
};

// n distinct points on a circle of radius 1000 user units.
std::vector<DPoint> Circle(size_t n) {
  // The points are evenly spaced angles, so no two coincide. At radius 1000 user units they lie
  // 1e6 database units from the origin, well inside the coordinate bounds, so only their count
  // decides a case.
  std::vector<DPoint> points;
  for (size_t i = 0; i < n; ++i) {
    const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
    points.push_back({1000 * std::cos(a), 1000 * std::sin(a)});
  }
  return points;
}

// Selects which of the four document adders a case calls.
enum Adder { kBox, kPolygon, kPath, kText };

// One input to an adder and whether it must be taken. text is not passed to the adder; the loop
// puts it in ElementTextBuffer, where AddText reads it.
struct ShapeCase {
  const char* what;
  Adder adder;
  std::vector<DPoint> points;  // a box: its two corners
  std::string text;
  bool added;
};

TEST(DocumentShapes, DegenerateInputIsRefusedAndTheBoundsAreTaken) {
  TempDir dir;
  ShapeFrame frame;
  frame.interactive = false;
  ScopedDocumentHost use{&frame};
  std::unique_ptr<LayerStatus> layer(CreateDefaultLayerStatus(5, 0));
  frame.layer = layer.get();
  GdsBuilder g;
  g.Begin("LIB", 0.001, 1e-9);  // 1000 database units to the user unit
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 100, 100).EndStr();
  g.EndLib();
  const std::string path = WriteLayout(dir, "top.gds", g.Take());
  CWBriselDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(wxString::FromUTF8(path.c_str())));
  CGDSStructure* top = doc.GetActiveTopStructure();
  ASSERT_NE(top, nullptr);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 3e9 database units is more than a signed 32-bit GDSII coordinate can hold (about 2.147e9).
  const double tooFar = 3e6;  // 3e9 database units
  // The polygon bound is one point below the path bound because the closing point counts. 8190
  // corners plus the closing one are taken, 8191 plus the closing one are refused. A path takes
  // 8191 points and refuses 8192.
  std::vector<DPoint> tooMany = Circle(8191), mostPolygon = Circle(8190), mostPath = Circle(8191);
  // In the "merged" cases, 0.0004 user units is 0.4 database units, so those corners round onto
  // the same unit as their neighbour.
  const ShapeCase cases[] = {
      {"box: one point", kBox, {{5, 5}, {5, 5}}, "", false},
      {"box: no width", kBox, {{5, 0}, {5, 10}}, "", false},
      {"box: no height", kBox, {{0, 5}, {10, 5}}, "", false},
      {"box: width under one database unit", kBox, {{0, 0}, {0.0004, 10}}, "", false},
      {"box: a corner too far", kBox, {{0, 0}, {tooFar, 10}}, "", false},
      {"box: a corner not a number", kBox, {{0, 0}, {nan, 10}}, "", false},
      {"polygon: none", kPolygon, {}, "", false},
      {"polygon: one point", kPolygon, {{1, 1}}, "", false},
      {"polygon: two points", kPolygon, {{0, 0}, {10, 0}}, "", false},
      {"polygon: two corners repeated", kPolygon, {{0, 0}, {10, 0}, {0, 0}, {10, 0}}, "", false},
      {"polygon: closed on two corners", kPolygon, {{0, 0}, {10, 0}, {10, 0}, {0, 0}}, "", false},
      {"polygon: corners merged by the units", kPolygon, {{0, 0}, {0.0004, 0}, {0, 0.0004}}, "", false},
      {"polygon: 8191 points and the closing one", kPolygon, tooMany, "", false},
      {"polygon: a corner too far", kPolygon, {{0, 0}, {10, 0}, {10, -tooFar}}, "", false},
      {"polygon: a corner infinite", kPolygon, {{0, 0}, {10, 0}, {inf, 10}}, "", false},
      {"path: none", kPath, {}, "", false},
      {"path: one point", kPath, {{1, 1}}, "", false},
      {"path: one point twice", kPath, {{1, 1}, {1, 1}}, "", false},
      {"path: 8192 points", kPath, Circle(8192), "", false},
      {"path: a point too far", kPath, {{0, 0}, {tooFar, 0}}, "", false},
      {"text: empty", kText, {{1, 1}}, "", false},
      {"text: no point", kText, {}, "T", false},
      {"text: a point too far", kText, {{-tooFar, 1}}, "T", false},
      {"text: a point not a number", kText, {{1, nan}}, "T", false},
      // Just inside the bounds.
      {"box", kBox, {{0, 0}, {0.001, 0.001}}, "", true},
      {"polygon: three corners", kPolygon, {{0, 0}, {10, 0}, {10, 10}}, "", true},
      {"polygon: three corners, one repeated", kPolygon, {{0, 0}, {10, 0}, {10, 0}, {10, 10}}, "", true},
      {"polygon: 8190 points and the closing one", kPolygon, mostPolygon, "", true},
      {"path: two points", kPath, {{0, 0}, {0.001, 0}}, "", true},
      {"path: 8191 points", kPath, mostPath, "", true},
      {"text", kText, {{1, 1}}, "T", true},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The text buffer is shared state, so each case sets it. The test clears it at the end so
    // later tests do not find "T" left in it.
    ElementTextBuffer() = c.text;
    // The element count and layer set size taken before each call are what prove that a refusal
    // adds nothing.
    const int before = top->GetNumElements();
    const size_t layersBefore = doc.GetLayerSet().size();
    bool added = false;
    switch (c.adder) {
      // AddBox gets only the first two points, the opposite corners.
      case kBox: added = doc.AddBox(c.points[0], c.points[1]); break;
      case kPolygon: added = doc.AddPolygon(c.points); break;
      case kPath: added = doc.AddPath(c.points); break;
      case kText: added = doc.AddText(c.points); break;
    }
    EXPECT_EQ(added, c.added);
    // An accepted shape adds exactly one element to the active top structure.
    EXPECT_EQ(top->GetNumElements(), before + (c.added ? 1 : 0));
    if (!c.added) {
      // The layer set is checked only on refusal, because an accepted shape may bring the selected
      // layer into the set.
      EXPECT_EQ(doc.GetLayerSet().size(), layersBefore);
    }
  }
  ElementTextBuffer().clear();
}

}  // namespace
