/*
 * Checks the text and geometry helpers the document view relies on: window titles built from a
 * file path and a structure name, the unit text for the status bar, zoom limits from a data range
 * and two feature sizes, and how a DataRange grows by union. Each case feeds an edge input, such
 * as a null name, mixed separators, a zero extent, an empty range or a NaN, and compares the
 * result with an exact string or number.
 */
#include "document/core/ViewText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "document/core/DocumentTypes.h"

namespace {

// StructureTitle keeps the whole file name after the last separator of either kind, with every
// extension. A path ending in a separator gives an empty file part, and a null name gives an empty
// structure part.
TEST(ViewText, StructureTitles) {
  struct Case {
    const char* path;
    const char* name;
    const char* title;
  } cases[] = {
      {"C:\\data\\chip.gds", "TOP", "chip.gds:TOP"},
      {"/home/me/chip.gds", "TOP", "chip.gds:TOP"},
      {"/home/me\\mixed/chip.gds.gz", "A", "chip.gds.gz:A"},
      {"chip.gds", nullptr, "chip.gds:"},
      {"dir/", "X", ":X"},
  };
  for (const auto& c : cases) {
    auto t = StructureTitle(c.path, c.name);
    ASSERT_TRUE(t.has_value()) << c.path;
    EXPECT_EQ(*t, c.title) << c.path;
  }
  // Only a null path yields no title at all.
  EXPECT_FALSE(StructureTitle(nullptr, "TOP").has_value());
}

// OpenTitle drops just the last extension, so "chip.gds.gz" becomes "chip.gds". A dot inside a
// folder name ("me.d") is not taken for an extension, and a name that starts with a dot keeps it
// whole.
TEST(ViewText, OpenTitles) {
  struct Case {
    const char* path;
    const char* name;
    const char* title;
  } cases[] = {
      {"C:\\data\\chip.gds", "TOP", "chip:TOP"},
      {"/home/me/chip.gds", "TOP", "chip:TOP"},
      {"/home/me/chip.gds.gz", "TOP", "chip.gds:TOP"},
      {"/home/me.d/chip", "TOP", "chip:TOP"},
      {"/home/me/.hidden", "C", ".hidden:C"},
      {"chip.oas", nullptr, "chip:"},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenTitle(c.path, c.name), c.title) << c.path;
}

// The micro sign appears as its two UTF-8 bytes. A value one representable step above 1e-06
// already falls back to the numeric form.
TEST(ViewText, UnitTexts) {
  struct Case {
    double metres;
    const char* text;
  } cases[] = {
      {1e-06, "[\xC2\xB5m]"},  // the micro sign U+00B5
      {1e-09 / 1e-03, "[\xC2\xB5m]"},  // the usual GDSII units
      {std::nextafter(1e-06, 1.0), "[1e-06 m]"},  // not exactly 1e-06
      {0.001, "[0.001 m]"},
      {1.0, "[1 m]"},  // units never set: FLT_MAX / FLT_MAX
      {0.0, "[0 m]"},
      {2.5e-08, "[2.5e-08 m]"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnitStatusText(c.metres), c.text) << c.metres;
}

TEST(ViewText, ZoomLimits) {
  // The float epsilon, 2^-23, is also the feature size a new document starts with.
  const double eps = 1.1920928955078125e-07;
  ZoomLimits none = ComputeZoomLimitsFor(nullptr, eps, eps, 1920, 10.0);
  EXPECT_EQ(none.maxZoom, 1.0);
  EXPECT_EQ(none.minZoom, 1.0);

  DataRange point{5, 5, 5, 5};
  ZoomLimits z = ComputeZoomLimitsFor(&point, 0.0, 0.5, 1920, 10.0);
  EXPECT_DOUBLE_EQ(z.maxZoom, 1.92e9);  // feature size 0: the screen width alone
  EXPECT_DOUBLE_EQ(z.minZoom, 1e-05);   // extent 0: the base alone

  DataRange box{-10, 0, 30, 20};
  // The smaller feature size sets the maximum: 1000 * 1e6 / 0.001 = 1e12. The larger extent, 40 in
  // x against 20 in y, sets the minimum: 10 * 1e-6 / 40 = 2.5e-7.
  z = ComputeZoomLimitsFor(&box, 0.001, 0.002, 1000, 10.0);
  EXPECT_DOUBLE_EQ(z.maxZoom, 1000 * 1e6 / 0.001);
  EXPECT_DOUBLE_EQ(z.minZoom, 10.0 * 1e-6 / 40);

  // An empty range spans 2 * FLT_MAX; the limits stay finite.
  DataRange empty;
  z = ComputeZoomLimitsFor(&empty, eps, eps, 1000, 10.0);
  EXPECT_TRUE(std::isfinite(z.minZoom));
  EXPECT_GT(z.minZoom, 0.0);

  double nan = std::numeric_limits<double>::quiet_NaN();
  z = ComputeZoomLimitsFor(&box, nan, nan, 1000, 10.0);
  EXPECT_TRUE(std::isnan(z.maxZoom));  // a NaN is not taken for 0
}

// The union keeps the outer bounds. (1, 2, 3, 4) united with (0, 3, 2, 9) gives x1 = min(1, 0) =
// 0, y1 = min(2, 3) = 2, x2 = max(3, 2) = 3 and y2 = max(4, 9) = 9.
TEST(DataRange, StartsEmptyAndGrowsByUnion) {
  DataRange r;
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(r.x1, static_cast<double>(FLT_MAX));
  EXPECT_EQ(r.x2, -static_cast<double>(FLT_MAX));
  r.Unite(1, 2, 3, 4);
  EXPECT_FALSE(r.IsEmpty());
  r.Unite(0, 3, 2, 9);
  EXPECT_EQ(r.x1, 0);
  EXPECT_EQ(r.y1, 2);
  EXPECT_EQ(r.x2, 3);
  EXPECT_EQ(r.y2, 9);
}

}  // namespace
