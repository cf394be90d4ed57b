/*
 * Tests the layer entry. The cases cover the unset state after construction and the defaults that
 * CreateDefaultLayerStatus picks by layer, a palette colour and a pattern. They also cover the
 * 64-bit layer key, the fields IsEqual compares and those it ignores, and Assign with its own copy
 * of the description. Release goes through FreeOwned and the destructor, and the last test checks
 * the LayerStatusMap keyed by LayerMapKey. The factory returns a raw pointer, which the Entry
 * alias wraps so that each test frees its entries. The map test relies on FreeLayerStatusMap
 * freeing an entry once even when it is held under two keys.
 */
#include "layers/core/LayerStatus.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using Entry = std::unique_ptr<LayerStatus>;
// Wraps the factory's raw pointer so the entry is deleted when it goes out of scope; datatype
// defaults to 0.
Entry Default(uint16_t layer, uint16_t datatype = 0) { return Entry(CreateDefaultLayerStatus(layer, datatype)); }

TEST(LayerStatus, ConstructedEntryIsUnset) {
  LayerStatus s;
  EXPECT_FALSE(s.visible);
  EXPECT_FALSE(s.fillSolid);
  EXPECT_FALSE(s.drawHatch);
  EXPECT_EQ(s.layer, 0);
  EXPECT_EQ(s.datatype, 0);
  EXPECT_EQ(s.GetDescription(), nullptr);
  EXPECT_FALSE(s.fillColor.valid);
  EXPECT_FALSE(s.outlineColor.valid);
  EXPECT_FALSE(s.solidBrush.valid);
  EXPECT_FALSE(s.HasPattern());
  // Outline width already starts at 1 in an unset entry, while every flag is false and every
  // colour is invalid.
  EXPECT_EQ(s.outlineWidth, 1u);
}

TEST(LayerStatus, DefaultEntriesTakePaletteColourAndPatternByLayer) {
  struct Case {
    uint16_t layer;
    int palette;
    int pattern;
  };
  // Layers run to 65535: 65535 mod 40 = 15, mod 22 = 19; 32768 mod 40 = 8,
  // mod 22 = 10.
  const Case cases[] = {
      {0, 0, 0},   {13, 13, 13}, {22, 22, 0},     {39, 39, 17},     {40, 0, 18},
      {41, 1, 19}, {53, 13, 9},  {65535, 15, 19}, {65534, 14, 18},  {40003, 3, 7},
      {32768, 8, 10}, {32767, 7, 9},
  };
  // The palette index is layer mod 40 and the pattern index is layer mod 22; for example 53 gives
  // 13 and 9, and 40003 gives 3 and 7.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    // Datatype 7 is passed to show that it is stored as given and plays no part in the colour or
    // the pattern.
    Entry s = Default(c.layer, 7);
    LayerColour want = DefaultLayerPalette[c.palette];
    EXPECT_EQ(s->layer, c.layer);
    EXPECT_EQ(s->datatype, 7);
    EXPECT_TRUE(s->visible);
    EXPECT_FALSE(s->fillSolid);
    EXPECT_FALSE(s->drawHatch);
    EXPECT_TRUE(s->fillColor.valid);
    EXPECT_TRUE(s->fillColor.SameRgb(want));
    EXPECT_EQ(s->fillColor.alpha, 255);
    EXPECT_TRUE(s->outlineColor.SameRgb(want));
    EXPECT_TRUE(s->solidBrush.valid);
    EXPECT_TRUE(s->solidBrush.SameRgb(want));
    EXPECT_EQ(s->patternIndex, c.pattern);
    EXPECT_EQ(s->outlineType, kOutlineSolid);
    EXPECT_EQ(s->outlineWidth, 1u);
    // A default entry has an empty description string, whereas an unset entry has none (null).
    ASSERT_NE(s->GetDescription(), nullptr);
    EXPECT_STREQ(s->GetDescription(), "");
  }
  // A few palette colours by value.
  EXPECT_TRUE(Default(0)->fillColor.SameRgb(LayerColour::Rgb(0, 0, 0)));
  EXPECT_TRUE(Default(13)->fillColor.SameRgb(LayerColour::Rgb(0, 0, 255)));
  EXPECT_TRUE(Default(65535)->fillColor.SameRgb(LayerColour::Rgb(153, 102, 102)));
  // 79 mod 40 is 39, so this checks the last palette colour.
  EXPECT_TRUE(Default(79)->fillColor.SameRgb(LayerColour::Rgb(153, 102, 0)));
}

TEST(LayerStatus, LayerKey) {
  // Every pair of the full range has a key of its own, in (layer, datatype) order.
  EXPECT_EQ(LayerKey(0, 0), 0);
  // The key is layer * 65536 + datatype, so (0,257) gives 257 and (1,0) gives 65536 without
  // overlap. The largest pair, 65535/65535, gives 4294967295, which needs 64 bits.
  EXPECT_EQ(LayerKey(0, 257), 257);
  EXPECT_EQ(LayerKey(1, 0), 65536);
  EXPECT_EQ(LayerKey(0, 65535), 65535);
  EXPECT_EQ(LayerKey(65535, 65535), int64_t(65535) * 65536 + 65535);
  // Every key of layer 40003 lies below the first key of 40004, so ordering by key is ordering by
  // layer, then datatype.
  EXPECT_LT(LayerKey(40003, 65535), LayerKey(40004, 0));
  EXPECT_EQ(Default(5, 3)->GetLayerKey(), 5 * 65536 + 3);
}

// Two default entries of one pair, the second changed by the edit.
void ExpectEqualAfter(bool equal, void (*edit)(LayerStatus&)) {
  // Both directions are checked, so each edit also shows that IsEqual is symmetric.
  Entry a = Default(9, 2), b = Default(9, 2);
  edit(*b);
  EXPECT_EQ(a->IsEqual(*b), equal);
  EXPECT_EQ(b->IsEqual(*a), equal);
}

TEST(LayerStatus, Equality) {
  Entry a = Default(9, 2);
  EXPECT_TRUE(a->IsEqual(*a));
  // Not compared: description, the solid brush, alpha, a missing pattern.
  ExpectEqualAfter(true, [](LayerStatus& s) { s.description = "metal 1"; });
  ExpectEqualAfter(true, [](LayerStatus& s) { s.description.reset(); });
  ExpectEqualAfter(true, [](LayerStatus& s) { s.solidBrush = LayerColour(); });
  // Alpha of either colour and the fill colour's valid flag are ignored; only the RGB values are
  // compared.
  ExpectEqualAfter(true, [](LayerStatus& s) { s.fillColor.alpha = 10; s.outlineColor.alpha = 0; });
  ExpectEqualAfter(true, [](LayerStatus& s) { s.fillColor.valid = false; });
  // A missing pattern counts as equal to the default one, but a different real index such as 4
  // does not.
  ExpectEqualAfter(true, [](LayerStatus& s) { s.patternIndex = kNoPattern; });
  // Compared.
  ExpectEqualAfter(false, [](LayerStatus& s) { s.patternIndex = 4; });
  ExpectEqualAfter(false, [](LayerStatus& s) { s.visible = false; });
  ExpectEqualAfter(false, [](LayerStatus& s) { s.fillSolid = true; });
  ExpectEqualAfter(false, [](LayerStatus& s) { s.drawHatch = true; });
  ExpectEqualAfter(false, [](LayerStatus& s) { s.layer = 10; });
  ExpectEqualAfter(false, [](LayerStatus& s) { s.datatype = 3; });
  ExpectEqualAfter(false, [](LayerStatus& s) { s.outlineType = kOutlineDot; });
  ExpectEqualAfter(false, [](LayerStatus& s) { s.outlineWidth = 2; });
  // zOrder, height and zLevel take part in equality alongside the 2D drawing fields.
  ExpectEqualAfter(false, [](LayerStatus& s) { s.zOrder = 5; });
  ExpectEqualAfter(false, [](LayerStatus& s) { s.height = 2.5f; });
  ExpectEqualAfter(false, [](LayerStatus& s) { s.zLevel = 0.5f; });
  ExpectEqualAfter(false, [](LayerStatus& s) { s.fillColor.blue ^= 1; });
  ExpectEqualAfter(false, [](LayerStatus& s) { s.outlineColor.red ^= 1; });
  // A NaN height is never equal, not even to itself.
  a->height = std::nanf("");
  // IsEqual is false even for an entry against itself once its height is NaN.
  EXPECT_FALSE(a->IsEqual(*a));
}

TEST(LayerStatus, AssignCopiesEverythingAndRebuildsNothingStale) {
  Entry src = Default(3, 1);
  src->visible = false;
  src->fillSolid = true;
  src->drawHatch = true;
  src->fillColor = LayerColour::Rgb(1, 2, 3);
  src->solidBrush = LayerColour::Rgb(4, 5, 6);
  src->outlineColor = LayerColour::Rgb(7, 8, 9);
  src->outlineType = kOutlineLongDash;
  src->outlineWidth = 3;
  src->zOrder = 4;
  src->height = 2.5f;
  src->zLevel = -1.0f;
  src->description = "poly";
  src->patternIndex = 17;

  LayerStatus dst;
  // Assign also copies layer, datatype, solid brush and pattern, the fields the equality check
  // alone would not prove.
  dst.Assign(*src);
  EXPECT_TRUE(dst.IsEqual(*src));
  EXPECT_EQ(dst.layer, 3);
  EXPECT_EQ(dst.datatype, 1);
  EXPECT_TRUE(dst.solidBrush.SameRgb(LayerColour::Rgb(4, 5, 6)));
  EXPECT_EQ(dst.patternIndex, 17);
  EXPECT_EQ(dst.outlineType, kOutlineLongDash);
  EXPECT_EQ(dst.outlineWidth, 3u);
  EXPECT_TRUE(dst.outlineColor.SameRgb(LayerColour::Rgb(7, 8, 9)));
  ASSERT_NE(dst.GetDescription(), nullptr);
  EXPECT_STREQ(dst.GetDescription(), "poly");
  // The copy owns its own text.
  src->description = "changed";
  EXPECT_STREQ(dst.GetDescription(), "poly");
}

TEST(LayerStatus, AssignFromSourceWithoutPatternOrDescription) {
  Entry dst = Default(5);
  LayerStatus src;  // no pattern, no description
  src.layer = 6;
  dst->Assign(src);
  // The destination keeps its own pattern, 5 (layer 5 mod 22), because the source has none; the
  // null description and invalid brush are copied over.
  EXPECT_EQ(dst->patternIndex, 5);  // keeps its own pattern
  EXPECT_EQ(dst->GetDescription(), nullptr);
  EXPECT_EQ(dst->layer, 6);
  EXPECT_FALSE(dst->solidBrush.valid);  // the source's empty brush is copied
}

TEST(LayerStatus, SelfAssignmentKeepsTheEntry) {
  Entry s = Default(12, 4);
  s->description = "a description long enough to live on the heap";
  // Copying an entry onto itself must keep the description it reads from, even when the text lives
  // on the heap.
  s->Assign(*s);
  ASSERT_NE(s->GetDescription(), nullptr);
  EXPECT_STREQ(s->GetDescription(), "a description long enough to live on the heap");
  EXPECT_EQ(s->patternIndex, 12);
  // After self-assignment the entry still equals a fresh default for 12/4.
  EXPECT_TRUE(s->IsEqual(*Default(12, 4)));
}

TEST(LayerStatus, FreeOwnedThenDeleteReleasesOnce) {
  // Runs under the leak checker: nothing may stay behind or be freed twice.
  auto* s = CreateDefaultLayerStatus(1, 1);
  s->description = std::string(200, 'x');
  // FreeOwned releases the description and leaves it null; a second call and a later delete must
  // not release it again.
  s->FreeOwned();
  EXPECT_EQ(s->GetDescription(), nullptr);
  s->FreeOwned();
  delete s;
  LayerStatus* through = CreateDefaultLayerStatus(2, 2);
  through->description = std::string(300, 'y');
  // Deleting without FreeOwned must still release the description through the destructor.
  delete through;  // destructor alone
}

TEST(LayerStatusMap, OrderedByKeyAndCollidingPairsStayApart) {
  LayerStatusMap map;
  // Pairs that layer * 257 + datatype + 1 would confuse ((0, 257) and (1, 0))
  // and the extremes of the range stay apart.
  const std::pair<uint16_t, uint16_t> pairs[] = {
      {1, 0}, {0, 257}, {0, 65535}, {65535, 256}, {65535, 0}, {0, 0}, {32767, 32767}, {32768, 32768}, {2, 65535},
  };
  for (auto [l, d] : pairs) {
    LayerStatus* s = CreateDefaultLayerStatus(l, d);
    // Each emplace returns true, so no two of these pairs share a map key.
    EXPECT_TRUE(map.emplace(LayerMapKey(s->layer, s->datatype), s).second) << l << "," << d;
  }
  ASSERT_EQ(map.size(), std::size(pairs));
  for (auto [l, d] : pairs) {
    LayerStatus* s = FindLayerStatus(map, l, d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->layer, l);
    EXPECT_EQ(s->datatype, d);
  }
  EXPECT_EQ(FindLayerStatus(map, 3, 3), nullptr);

  // Ascending layer keys: layer, then datatype.
  std::vector<std::pair<uint16_t, uint16_t>> order;
  int64_t last = INT64_MIN;
  for (auto& [key, s] : map) {
    // Each map key holds the same value as its entry's GetLayerKey.
    EXPECT_EQ(key.key, s->GetLayerKey());
    EXPECT_GE(key.key, last);
    last = key.key;
    order.emplace_back(s->layer, s->datatype);
  }
  const std::vector<std::pair<uint16_t, uint16_t>> want = {
      {0, 0}, {0, 257}, {0, 65535}, {1, 0}, {2, 65535}, {32767, 32767}, {32768, 32768}, {65535, 0}, {65535, 256},
  };
  // (0,65535) comes before (1,0), and 32768 sorts after 32767 rather than below 0, so no 16-bit
  // sign wraps the order.
  EXPECT_EQ(order, want);

  // Every entry freed once, an entry held under a second key too.
  LayerStatus* shared = map.begin()->second;
  // The same entry is now held under a second key.
  map.emplace(LayerMapKey(9, 9), shared);
  FreeLayerStatusMap(map);
  // FreeLayerStatusMap empties the map; the second call then runs on an empty map.
  EXPECT_TRUE(map.empty());
  FreeLayerStatusMap(map);
}

}  // namespace
