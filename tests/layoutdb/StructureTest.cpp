#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/LayoutError.h"
#include "layoutdb/HistModif.h"
#include "layoutdb/LayoutFixtures.h"
#include "layoutdb/ModelLogCapture.h"

namespace {

const LayerCount* Counts(CGDSStructure* s, int layer, int datatype) {
  auto it = s->stats->counts.find(layoutdb::LayerKey(layer, datatype));
  return it == s->stats->counts.end() ? nullptr : it->second;
}

TEST(Structure, GroupArraysKeepTheirElementsThroughGrowth) {
  // Past a mebibyte the array moves to mappings of its own and grows by
  // moving its pages: every pointer stays in order through each step, and
  // copies, moves and erasing work on both kinds of storage.
  auto fake = [](size_t i) { return reinterpret_cast<CGDSElement*>(uintptr_t(i + 1) * 8); };
  GroupElements g;
  const size_t n = (size_t(5) << 20) / sizeof(CGDSElement*);  // several remaps
  size_t largeSteps = 0, lastCap = 0;
  for (size_t i = 0; i < n; ++i) {
    g.push_back(fake(i));
    if (g.capacity() != lastCap && g.capacity() * sizeof(CGDSElement*) >= (size_t(1) << 20)) ++largeSteps;
    lastCap = g.capacity();
  }
  EXPECT_GE(largeSteps, 2u);
  ASSERT_EQ(g.size(), n);
  bool inOrder = true;
  for (size_t i = 0; i < n; ++i) inOrder = inOrder && g[i] == fake(i);
  EXPECT_TRUE(inOrder);
  GroupElements copy(g);
  g.erase(g.begin() + 1, g.begin() + 3);
  EXPECT_EQ(g.size(), n - 2);
  EXPECT_EQ(g[1], fake(3));
  EXPECT_EQ(g.back(), fake(n - 1));
  EXPECT_EQ(copy.size(), n);
  EXPECT_EQ(copy[2], fake(2));
  GroupElements small;
  for (size_t i = 0; i < 5; ++i) small.push_back(fake(i));
  small.erase(small.begin());
  std::vector<CGDSElement*> plain = small;
  EXPECT_EQ(plain, (std::vector<CGDSElement*>{fake(1), fake(2), fake(3), fake(4)}));
  small = std::move(copy);
  EXPECT_EQ(small.size(), n);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(small[n - 1], fake(n - 1));
}

TEST(Structure, RepetitionIndexFindsWhatItHoldsThroughGrowthAndErasing) {
  // Checked against a map after every step: inserts past several growths,
  // erases in an order that leaves holes inside runs of neighbours (the pairs
  // behind a hole must stay findable), inserts again into the holes.
  // Scattered addresses: evenly spaced ones would hardly ever share a slot.
  std::vector<CGDSElement*> keys;
  uint64_t x = 0x243F6A8885A308D3ull;
  for (size_t i = 0; i < 5000; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    keys.push_back(reinterpret_cast<CGDSElement*>(uintptr_t(((x >> 20) + i) << 3)));
  }
  auto fake = [&keys](size_t i) { return keys[i]; };
  RepIndex index;
  std::map<CGDSElement*, int32_t> model;
  auto agrees = [&](size_t upTo) {
    if (index.size() != model.size()) return false;
    for (size_t i = 0; i < upTo; ++i) {
      auto it = model.find(fake(i));
      const RepIndex::Slot* s = index.find(fake(i));
      if ((it == model.end()) != (s == index.end())) return false;
      if (s && (s->first != fake(i) || s->second != it->second)) return false;
    }
    return true;
  };
  const size_t n = 5000;
  for (size_t i = 0; i < n; ++i) index[fake(i)] = model[fake(i)] = static_cast<int32_t>(i * 3);
  ASSERT_TRUE(agrees(n));
  for (size_t step : {7u, 3u, 2u, 1u}) {
    for (size_t i = 0; i < n; i += step) {
      if (!model.count(fake(i))) continue;
      index.erase(index.find(fake(i)));
      model.erase(fake(i));
    }
    ASSERT_TRUE(agrees(n)) << "after erasing every " << step;
    for (size_t i = 0; i < n; i += 2 * step) index[fake(i)] = model[fake(i)] = static_cast<int32_t>(i);
    ASSERT_TRUE(agrees(n)) << "after inserting again every " << 2 * step;
  }
  EXPECT_EQ(index.find(nullptr), index.end());
  index[fake(1)] = 9;  // operator[] gives the pair already there
  index[fake(1)] += 1;
  EXPECT_EQ(index.find(fake(1))->second, 10);
}

TEST(Structure, NewRecord) {
  auto* s = static_cast<CGDSStructure*>(PrivateHeapAlloc(sizeof(CGDSStructure)));
  s->Init();
  EXPECT_EQ(s->nameIndex, -1);
  EXPECT_EQ(s->level, 1);
  EXPECT_EQ(s->flags, kStructEmpty);
  EXPECT_FALSE(s->GetBBox(nullptr, nullptr));
  EXPECT_EQ(s->GetName(), nullptr);
  EXPECT_EQ(s->EndElement(nullptr, nullptr), nullptr);  // no current element
  // Without a library the structure keeps its own copy of the name.
  s->SetName(reinterpret_cast<const unsigned char*>("LONGNAME"), 4);
  EXPECT_STREQ(s->GetName(), "LONG");
  s->Free();
  PrivateHeapFree(s);
}

TEST(Structure, ShiftedCopiesFoldIntoOneRepetition) {
  LibBuilder b;
  b.Struct("S").Rect(1, 0, 0, 0, 10, 5);
  CGDSElement* base = b.last();
  CGDSElement sentinel;
  CGDSLib* lib = b.lib();
  // Two copies moved by (10, 0) and (20, 0): folded; the caller's pointer comes back.
  for (int dx : {10, 20}) {
    lib->NewBoundary();
    lib->SetLayer(1);
    lib->SetDataType(0);
    lib->AllocXY(5);
    int xs[] = {dx, dx + 10, dx + 10, dx, dx}, ys[] = {0, 0, 5, 5, 0};
    for (int i = 0; i < 5; ++i) lib->SetXY(i, &xs[i], &ys[i]);
    EXPECT_EQ(lib->EndElement(&sentinel, b.layers().GetLayerEntry(1, 0)), &sentinel);
  }
  b.Rect(1, 1, 30, 0, 40, 5);  // same shape on another datatype: filed
  EXPECT_NE(b.last(), nullptr);
  b.End();
  CGDSStructure* s = b["S"];
  EXPECT_EQ(s->GetNumElements(), 2);
  ASSERT_NE(s->repRecords, nullptr);
  ASSERT_EQ(s->repRecords->size(), 1u);
  const RepElemRecord* r = (*s->repRecords)[0];
  EXPECT_EQ(r->base, base);
  ASSERT_EQ(r->offsets.size(), 2u);
  EXPECT_EQ(r->offsets[0].dx, 10);
  EXPECT_EQ(r->offsets[1].dx, 20);
  EXPECT_EQ(Counts(s, 1, 0)->boundaries, 3);
  EXPECT_EQ(s->stats->points, 20);
  // The box covers the copies.
  DPoint lo, hi;
  ASSERT_TRUE(s->GetBBox(&lo, &hi));
  EXPECT_TRUE(s->IsBBoxValid());
  EXPECT_DOUBLE_EQ(lo.x, 0.0);
  EXPECT_DOUBLE_EQ(hi.x, 0.040);
  EXPECT_DOUBLE_EQ(hi.y, 0.005);
}

// Records made with their copies in room reserved a little at a time, and a
// record grown one fold at a time past several doublings: every base finds
// its own list, whole and in order.
TEST(Structure, RepetitionRecordsKeepTheirCopiesThroughReservationsAndGrowth) {
  LibBuilder b;
  b.Struct("S");
  CGDSLib* lib = b.lib();
  CGDSStructure* s = lib->GetCurStructure();
  std::vector<CGDSElement*> bases;
  for (int k = 0; k < 40; ++k) {
    if (k % 4 == 0) s->ReserveRepetitions(3);
    lib->NewBoundary();
    lib->SetLayer(1);
    lib->SetDataType(0);
    lib->AllocXY(5);
    int xs[] = {0, k + 1, k + 1, 0, 0}, ys[] = {0, 0, 5, 5, 0};  // k + 1 wide: no two fold
    for (int i = 0; i < 5; ++i) lib->SetXY(i, &xs[i], &ys[i]);
    RepOffsetList copies = {{k, 1}, {k, 2}};
    for (int c = 0; c < k; ++c) copies.push_back({k, 3 + c});
    bases.push_back(lib->EndElementWithCopies(nullptr, b.layers().GetLayerEntry(1, 0), std::move(copies)));
    ASSERT_NE(bases.back(), nullptr);
  }
  for (int c = 0; c < 100; ++c) s->AddRepetition(bases[7], 1000, c);
  b.End();
  ASSERT_EQ(s->repRecords->size(), 40u);
  for (int k = 0; k < 40; ++k) {
    auto it = s->repIndex->find(bases[k]);
    ASSERT_NE(it, s->repIndex->end()) << k;
    const RepElemRecord* r = (*s->repRecords)[it->second];
    EXPECT_EQ(r->base, bases[k]);
    const size_t own = size_t(k) + 2;
    ASSERT_EQ(r->offsets.size(), own + (k == 7 ? 100 : 0)) << k;
    for (size_t c = 0; c < own; ++c) EXPECT_EQ(r->offsets[c].dy, int(c) + 1) << k;
    if (k == 7) {
      EXPECT_EQ(r->offsets.back().dy, 99);
    }
  }
  // Each base and its own copies (folds added by hand are counted by filing).
  EXPECT_EQ(Counts(s, 1, 0)->boundaries, 40 + 40 * 39 / 2 + 2 * 40);
}

// Removing the base of a repetition files its first copy in its place, with
// points and blocks of its own (the base held them in its own chunk).
TEST(Structure, RemovedRepetitionBaseLeavesItsFirstCopy) {
  LibBuilder b;
  b.Struct("S").Rect(1, 0, 0, 0, 10, 5);
  CGDSElement* base = b.last();
  for (int dx : {10, 30}) {
    b.Rect(1, 0, dx, 0, dx + 10, 5);
    EXPECT_EQ(b.last(), nullptr);  // folded
  }
  b.End();
  CGDSStructure* s = b["S"];
  ASSERT_TRUE(base->flags & kElemCompact);
  s->RemoveElement(base, nullptr);
  ASSERT_EQ((*s->layerGroups)[0]->elems.size(), 1u);
  const CGDSElement* copy = (*s->layerGroups)[0]->elems[0];
  EXPECT_EQ((*s->repRecords)[0]->base, copy);
  ASSERT_EQ((*s->repRecords)[0]->offsets.size(), 1u);
  EXPECT_EQ((*s->repRecords)[0]->offsets[0].dx, 20);
  EXPECT_FALSE(copy->CoordsInline());
  const int32_t* p = copy->UnpackXY();
  EXPECT_EQ(std::vector<int32_t>(p, p + 10), (std::vector<int32_t>{10, 0, 20, 0, 20, 5, 10, 5, 10, 0}));
  EXPECT_EQ(copy->xmin, 10);
  EXPECT_EQ(copy->xmax, 20);
}

// Boundaries whose boxes have the size of a recent one are copies only when
// every point moved alike: a rectangle listed from another corner and another
// shape in an equal box are filed; the true copy after them still folds.
TEST(Structure, EqualBoxesOfOtherShapesAreFiled) {
  LibBuilder b;
  b.Struct("S").Boundary(1, 0, {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}});
  CGDSElement* base = b.last();
  const LibBuilder::Pts others[] = {
      {{60, 5}, {50, 5}, {50, 0}, {60, 0}, {60, 5}},  // other first corner
      {{100, 0}, {110, 0}, {105, 5}, {100, 5}, {100, 0}},  // same first corner, other shape
  };
  for (const auto& pts : others) {
    b.Boundary(1, 0, pts);
    EXPECT_NE(b.last(), nullptr) << pts[0].first;
  }
  b.Boundary(1, 0, {{200, 30}, {210, 30}, {210, 35}, {200, 35}, {200, 30}});
  EXPECT_EQ(b.last(), nullptr);  // folded
  b.End();
  CGDSStructure* s = b["S"];
  EXPECT_EQ(s->GetNumElements(), 3);
  ASSERT_NE(s->repRecords, nullptr);
  ASSERT_EQ(s->repRecords->size(), 1u);
  EXPECT_EQ((*s->repRecords)[0]->base, base);
  ASSERT_EQ((*s->repRecords)[0]->offsets.size(), 1u);
  EXPECT_EQ((*s->repRecords)[0]->offsets[0].dx, 200);
  EXPECT_EQ((*s->repRecords)[0]->offsets[0].dy, 30);
}

TEST(Structure, RingHoldsTheLastEightBoundaries) {
  LibBuilder b;
  b.Struct("S");
  // Nine different shapes: widths 1 to 9.
  for (int k = 1; k <= 9; ++k) b.Rect(1, 0, 0, 0, k, 1);
  b.Rect(1, 0, 100, 0, 101, 1);  // copy of the first: it left the ring
  EXPECT_NE(b.last(), nullptr);
  b.Rect(1, 0, 100, 0, 103, 1);  // copy of the third (the second was pushed out): folded
  EXPECT_EQ(b.last(), nullptr);
  b.End();
  EXPECT_EQ(b["S"]->GetNumElements(), 10);
  EXPECT_EQ(b["S"]->repRecords->size(), 1u);
}

// A reader's build adds the boxes of the elements up while it files them;
// the structure's end then gives the box, flags and box layers a pass over
// every element gives, and falls back to that pass where the sum cannot
// stand for the elements.
TEST(Structure, BoxAddedUpWhileFilingEqualsAFullPass) {
  struct Case {
    const char* name;
    double units;
    std::function<void(LibBuilder&)> fill;
  };
  const std::vector<Case> cases = {
      {"shapes of every kind on several layers", 0.001,
       [](LibBuilder& b) {
         b.Rect(1, 0, -40, -30, 10, 5).Path(2, 0, 40, 0, {{100, 100}, {300, 100}});
         b.Text(3, 1, -500, 7, "T").Box(4, 0, 0, 0, 9, 2000).Rect(1, 2, 5, 5, 6, 6);
       }},
      {"folded copies", 0.001, [](LibBuilder& b) { b.Rect(1, 0, 0, 0, 10, 5).Rect(1, 0, 90, 0, 100, 5); }},
      {"a reference among shapes", 0.001, [](LibBuilder& b) { b.Rect(1, 0, 0, 0, 10, 5).SRef("X", 50, 50); }},
      {"an element removed, then one filed", 0.001,
       [](LibBuilder& b) {
         b.Rect(1, 0, 0, 0, 1000, 1000);
         b.lib()->GetCurStructure()->RemoveElement(b.last(), nullptr);
         b.Rect(1, 0, 3, 3, 4, 4);
       }},
      {"units that turn the order", -0.001, [](LibBuilder& b) { b.Rect(1, 0, 0, 0, 10, 5).Rect(2, 0, 7, 7, 8, 8); }},
  };
  auto describe = [](CGDSStructure* s) {
    std::string out = std::to_string(s->x1) + "," + std::to_string(s->y1) + "," + std::to_string(s->x2) + "," +
                      std::to_string(s->y2) + " flags=" + std::to_string(s->flags);
    if (s->stats)
      for (const auto& kv : s->stats->boxLayers) out += " " + std::to_string(kv.first);
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string seen[2];
    for (bool track : {false, true}) {
      LibBuilder b(c.units);
      b.lib()->SetTrackBuild(track);
      b.Struct("S");
      c.fill(b);
      b.End();
      seen[track] = describe(b["S"]);
    }
    EXPECT_EQ(seen[1], seen[0]);
  }
}

TEST(Structure, ReferencesAndOtherKinds) {
  LibBuilder b;
  b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 10).End();
  b.Struct("TOP").SRef("LEAF", 5, 5);
  CGDSStructure* top = b["TOP"];
  ASSERT_NE(top->refs, nullptr);
  EXPECT_EQ(top->refs->size(), 1u);
  EXPECT_EQ(top->stats->srefs, 1);
  EXPECT_TRUE(top->stats->counts.empty());
  ASSERT_EQ(top->layerGroups->size(), 1u);
  EXPECT_EQ((*top->layerGroups)[0]->entry, nullptr);
  EXPECT_TRUE((*top->layerGroups)[0]->elems.empty());
  b.ARef("LEAF", 2, 3, 0, 0, 20, 0, 0, 30).Path(2, 0, 4, 0, {{0, 0}, {50, 0}}).Text(3, 7, 1, 1, "hi");
  b.Box(4, 2, 0, 0, 1, 1).End();
  EXPECT_FALSE(top->IsBBoxValid());  // a reference: the hierarchy passes complete the box
  EXPECT_EQ(top->stats->arefs, 1);
  EXPECT_EQ(Counts(top, 2, 0)->paths, 1);
  EXPECT_EQ(Counts(top, 3, 7)->texts, 1);
  EXPECT_EQ(Counts(top, 4, 2)->boxes, 1);
  EXPECT_EQ(top->GetNumElements(), 5);
  EXPECT_TRUE(b["LEAF"]->IsBBoxValid());
  EXPECT_EQ((*top->refs)[1]->GetDeltaWidth(), 0u);  // references stay plain
}

TEST(Structure, BadInputIsRefusedWithoutLeaks) {
  LibBuilder b;
  b.Struct("S");
  CGDSLib* lib = b.lib();
  EXPECT_THROW(lib->NewNode(), CGDSError);
  CGDSElement* node = lib->GetCurStructure()->curElem;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->kind, kElemNone);  // stays current without a kind
  lib->NewBoundary();                // the unfiled one is released, not lost
  EXPECT_THROW(lib->SetLayer(65536), CGDSError);
  EXPECT_THROW(lib->SetLayer(-1), CGDSError);
  lib->SetLayer(65535);
  EXPECT_THROW(lib->SetColRow(70000, 1), CGDSError);
  lib->AllocXY(3);
  int x = 0;
  EXPECT_THROW(lib->SetXY(3, &x, &x), CGDSError);
  EXPECT_THROW(lib->SetXY(-1, &x, &x), CGDSError);
  // The reader gives up here; the half-built element goes with the library.
}

TEST(Structure, StatisticsOnASharedHierarchy) {
  LibBuilder b;
  b.Struct("C").Rect(1, 0, 0, 0, 1, 1).End();
  b.Struct("B").Rect(2, 5, 0, 0, 1, 1).Path(2, 5, 2, 0, {{0, 0}, {9, 0}}).SRef("C", 0, 0).End();
  b.Struct("TOP").SRef("B", 0, 0).ARef("B", 4, 4, 0, 0, 40, 0, 0, 40).Text(300, 0, 0, 0, "out of table").End();
  uint64_t bd = 0, bx = 0, tx = 0, pa = 0, sr = 0, ar = 0, pt = 0;
  std::vector<unsigned char> presence(256 * 257, 0);
  int levels = 1;
  b["TOP"]->CollectStats(&bd, &bx, &tx, &pa, &sr, &ar, &pt, presence.data(), &levels);
  EXPECT_EQ(levels, 3);
  EXPECT_EQ(bd, 4u);  // B's rectangle twice, C's twice
  EXPECT_EQ(pa, 2u);
  EXPECT_EQ(tx, 1u);
  EXPECT_EQ(sr, 3u);  // TOP's SREF and B's twice
  EXPECT_EQ(ar, 1u);
  EXPECT_EQ(pt, 5u * 4 + 2 * 2 + 1);
  EXPECT_EQ(presence[1 * 257 + 1], 1);
  EXPECT_EQ(presence[2 * 257 + 6], 1);
  int marked = 0;
  for (unsigned char c : presence) marked += c;
  EXPECT_EQ(marked, 2);  // layer 300 has no row
}

TEST(Structure, StatisticsOnADeepChainAndOnCycles) {
  LibBuilder b;
  b.Struct("L0").Rect(1, 0, 0, 0, 1, 1).End();
  for (int k = 1; k < 30; ++k) {
    std::string prev = "L" + std::to_string(k - 1);
    b.Struct("L" + std::to_string(k)).SRef(prev.c_str(), 0, 0).SRef(prev.c_str(), 5, 0).End();
  }
  auto start = std::chrono::steady_clock::now();
  uint64_t bd = 0, other = 0;
  int levels = 1;
  b["L29"]->CollectStats(&bd, &other, &other, &other, &other, &other, &other, nullptr, &levels);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(levels, 30);
  EXPECT_EQ(bd, uint64_t(1) << 29);

  ModelLogCapture log;
  LibBuilder c;
  c.Struct("SELF").Rect(1, 0, 0, 0, 1, 1).SRef("SELF", 10, 0).End();
  c.Struct("A").Rect(1, 0, 0, 0, 1, 1).SRef("B", 0, 0).End();
  c.Struct("B").Rect(1, 0, 0, 0, 1, 1).SRef("A", 0, 0).End();
  bd = 0;
  levels = 1;
  c["SELF"]->CollectStats(&bd, &other, &other, &other, &other, &other, &other, nullptr, &levels);
  EXPECT_EQ(bd, 1u);
  EXPECT_EQ(levels, 1);
  bd = 0;
  levels = 1;
  c["A"]->CollectStats(&bd, &other, &other, &other, &other, &other, &other, nullptr, &levels);
  EXPECT_EQ(bd, 2u);
  EXPECT_EQ(levels, 2);
  EXPECT_EQ(log.Count("Cyclic reference"), 2u);  // once per walk
}

TEST(Structure, RemoveElementReleasesOrHandsOver) {
  LibBuilder b;
  b.Struct("LEAF").Rect(1, 0, 0, 0, 1, 1).End();
  b.Struct("S").Rect(1, 0, 0, 0, 10, 10).Rect(1, 0, 0, 0, 20, 20).SRef("LEAF", 0, 0).End();
  CGDSStructure* s = b["S"];
  CGDSElement* first = (*s->layerGroups)[0]->elems[0];
  CGDSElement* second = (*s->layerGroups)[0]->elems[1];
  CGDSElement* ref = (*s->refs)[0];
  // A hierarchy node for the reference, as resolution makes it.
  auto* node = static_cast<CGDSStructure*>(PrivateHeapAlloc(sizeof(CGDSStructure)));
  node->Init();
  node->refElem = ref;
  node->parent = s;
  s->children = new std::vector<CGDSStructure*>{node};

  s->RemoveElement(first, nullptr);
  EXPECT_EQ((*s->layerGroups)[0]->elems.size(), 1u);
  EXPECT_EQ(Counts(s, 1, 0)->boundaries, 1);
  EXPECT_EQ(s->GetNumElements(), 3);  // the count of filed elements stays
  // A copy of the removed boundary no longer finds it in the ring.
  b.lib()->SetCurStructure(&b.doc(), s);
  b.Rect(1, 0, 5, 5, 15, 15);
  EXPECT_NE(b.last(), nullptr);
  b.End();

  CHistModif edit;
  s->RemoveElement(ref, &edit);
  ASSERT_NE(edit.edited, nullptr);
  ASSERT_EQ(edit.edited->size(), 1u);
  EXPECT_EQ((*edit.edited)[0]->element, ref);
  EXPECT_EQ((*edit.edited)[0]->node, node);
  EXPECT_TRUE(s->children->empty());
  EXPECT_EQ(s->stats->srefs, 0);
  s->RemoveElement(second, &edit);
  EXPECT_EQ(edit.edited->size(), 2u);
  s->RemoveElement(second, &edit);  // no longer there: nothing
  EXPECT_EQ(edit.edited->size(), 2u);
}

TEST(Structure, RemovingARepetitionBaseKeepsItsCopies) {
  LibBuilder b;
  b.Struct("S").Rect(1, 0, 0, 0, 10, 10).Rect(1, 0, 100, 0, 110, 10).Rect(1, 0, 200, 0, 210, 10).End();
  CGDSStructure* s = b["S"];
  CGDSElement* base = (*s->repRecords)[0]->base;
  s->RemoveElement(base, nullptr);
  const RepElemRecord* r = (*s->repRecords)[0];
  ASSERT_NE(r->base, nullptr);
  EXPECT_NE(r->base, base);
  EXPECT_EQ(r->base->UnpackXY()[0], 100);
  EXPECT_EQ(r->base->xmin, 100);
  ASSERT_EQ(r->offsets.size(), 1u);
  EXPECT_EQ(r->offsets[0].dx, 100);
  ASSERT_EQ((*s->layerGroups)[0]->elems.size(), 1u);
  EXPECT_EQ((*s->layerGroups)[0]->elems[0], r->base);
  EXPECT_EQ(Counts(s, 1, 0)->boundaries, 2);
}

TEST(Structure, ChangeLayerAndFindLayered) {
  LibBuilder b;
  b.Struct("LEAF").Text(7, 3, 0, 0, "t").Rect(1, 0, 0, 0, 1, 1).End();
  b.Struct("TOP").SRef("LEAF", 0, 0).End();
  CGDSStructure* leaf = b["LEAF"];
  int l = 0, d = 0;
  EXPECT_NE(leaf->FindLayeredElement(&l, &d), nullptr);
  EXPECT_EQ(l, 7);
  EXPECT_EQ(d, 3);
  CGDSElement* ref = (*b["TOP"]->refs)[0];
  EXPECT_FALSE(ref->GetLayerDataType(&l, &d));  // not resolved yet
  EXPECT_EQ(l, -1);
  ref->SetRefStructure(leaf);
  EXPECT_TRUE(ref->GetLayerDataType(&l, &d));
  EXPECT_EQ(l, 7);

  CGDSElement* rect = (*leaf->layerGroups)[1]->elems[0];
  leaf->ChangeElementLayer(rect, 9, 2, &b.layers());
  EXPECT_EQ(rect->layer, 9);
  EXPECT_EQ(rect->datatype, 2);
  EXPECT_TRUE((*leaf->layerGroups)[1]->elems.empty());
  EXPECT_EQ(leaf->FindGroupByLayer(9, 2)->elems[0], rect);
  EXPECT_THROW(leaf->ChangeElementLayer(rect, 10, 0, nullptr), CGDSError);  // no entry to file it under
  EXPECT_EQ(rect->layer, 9);
}

TEST(Structure, AddElementFindsGroupsByLayer) {
  LibBuilder b;
  b.Struct("S").Rect(1, 0, 0, 0, 1, 1).End();
  CGDSStructure* s = b["S"];
  s->NewPath();
  s->SetLayer(1);
  s->SetDataType(0);
  s->SetWidth(2);
  int xs[] = {0, 10}, ys[] = {0, 0};
  s->AllocXY(2);
  for (int i = 0; i < 2; ++i) s->SetXY(i, &xs[i], &ys[i]);
  EXPECT_NE(s->AddElement(nullptr, 1, 0, nullptr), nullptr);
  EXPECT_EQ(s->layerGroups->size(), 1u);
  s->NewText();
  s->SetLayer(5);
  s->SetTextType(0);
  s->AllocXY(1);
  s->SetXY(0, xs, ys);
  EXPECT_THROW(s->AddElement(nullptr, 5, 0, nullptr), CGDSError);
  EXPECT_NE(s->AddElement(nullptr, 5, 0, &b.layers()), nullptr);
  EXPECT_EQ(s->layerGroups->size(), 2u);
}

}  // namespace
