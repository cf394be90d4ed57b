// The hand-over of elements a reader's workers prepared: the worker's fold
// decisions against its recent boundaries, and the main run's agreement,
// filing and fall back, against a library filing the same elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutFixtures.h"
#include "layoutdb/PreparedFiling.h"

namespace {

struct Rect {
  int layer, datatype, x1, y1, x2, y2;
};

// Builds elements on their own, finished as a worker finishes them: the
// structure they are begun in never files them.
class ElementMaker {
 public:
  ElementMaker() {
    auto* s = static_cast<CGDSStructure*>(PrivateHeapAlloc(sizeof(CGDSStructure)));
    s->Init();
    m_lib.AddStructure(s);
  }
  CGDSElement* Boundary(const Rect& r) {
    m_lib.NewBoundary();
    m_lib.SetLayer(r.layer);
    m_lib.SetDataType(r.datatype);
    const int xs[5] = {r.x1, r.x2, r.x2, r.x1, r.x1}, ys[5] = {r.y1, r.y1, r.y2, r.y2, r.y1};
    m_lib.AllocXY(5);
    for (int i = 0; i < 5; ++i) m_lib.SetXY(i, &xs[i], &ys[i]);
    CGDSElement* e = m_lib.GetCurStructure()->TakeCurrentElement();
    e->EnsureBBox();
    return CompactElement(e, true);
  }
  CGDSElement* Text(int layer, int texttype, int x, int y, const char* text) {
    m_lib.NewText();
    m_lib.SetLayer(layer);
    m_lib.SetTextType(texttype);
    m_lib.SetString(text);
    m_lib.AllocXY(1);
    m_lib.SetXY(0, &x, &y);
    CGDSElement* e = m_lib.GetCurStructure()->TakeCurrentElement();
    e->EnsureBBox();
    return CompactElement(e, true);
  }
  // Without its name: the main run sets it, from the name table.
  CGDSElement* SRef(int x, int y) {
    m_lib.NewSRef();
    m_lib.AllocXY(1);
    m_lib.SetXY(0, &x, &y);
    return CompactElement(m_lib.GetCurStructure()->TakeCurrentElement(), true);
  }

 private:
  CGDSLib m_lib;
};

// What filing needs of an element, as a worker fills it in.
KnownFiling FilingOf(const CGDSElement* e) {
  KnownFiling f{nullptr, 0, 0, e->xmin, e->ymin, e->xmax, e->ymax, 0, 0, 0, e->kind};
  if (!e->IsRef()) {
    f.points = e->GetNumPoints();
    f.layer = e->layer;
    f.datatype = e->GetDataType();
  }
  return f;
}

const Rect kSquare{1, 0, 0, 0, 10, 10};
Rect Moved(const Rect& r, int dx, int dy) { return {r.layer, r.datatype, r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy}; }
// Boundaries that are no copies of each other nor of kSquare.
Rect Distinct(int i) { return {1, 0, 0, 0, 20 + i, 5}; }

void Release(CGDSElement* e) {
  e->Clear();
  PrivateHeapFree(e);
}

}  // namespace

// Each row gives the worker's boundaries in file order; the last one is
// decided. Steps: D decide, K keep without looking (filed with copies), C a
// fresh stretch. Where no stretch starts anew, the library's filing of the
// same boundaries (K with copies) must fold the last one the same way.
TEST(PreparedFolds, DecidesTheFoldFilingMakes) {
  struct Step {
    char op;
    Rect r;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    int base;  // the step whose boundary the last folds into, -1: none
    bool ambiguous;
    int dx, dy;
  };
  std::vector<Step> eightThenFirst;  // the oldest slot
  for (int i = 0; i < 8; ++i) eightThenFirst.push_back({'D', Distinct(i)});
  std::vector<Step> nineThenFirst = eightThenFirst;  // the first has left the ring
  nineThenFirst.push_back({'D', Distinct(8)});
  std::vector<Step> eightThenLast = eightThenFirst;  // the newest of a full ring
  eightThenLast.push_back({'D', Moved(Distinct(7), -60, 0)});
  eightThenFirst.push_back({'D', Moved(Distinct(0), 0, 50)});
  nineThenFirst.push_back({'D', Moved(Distinct(0), 0, 50)});
  // Eleven: the ring has wrapped, the first three slots are used again and
  // the oldest kept is the fourth's. A copy of the second (gone) is kept in
  // the fourth's slot; then a copy of the fifth, now the oldest kept.
  std::vector<Step> wrapped;
  for (int i = 0; i < 11; ++i) wrapped.push_back({'D', Distinct(i)});
  wrapped.push_back({'D', Moved(Distinct(1), 0, 50)});
  wrapped.push_back({'D', Moved(Distinct(4), 0, 50)});
  const std::vector<Row> rows = {
      {"into the newest", {{'D', Distinct(1)}, {'D', kSquare}, {'D', Moved(kSquare, 30, -4)}}, 1, false, 30, -4},
      {"into an older one", {{'D', kSquare}, {'D', Distinct(1)}, {'D', Moved(kSquare, 0, 7)}}, 0, false, 0, 7},
      {"into the oldest slot", eightThenFirst, 0, false, 0, 50},
      {"into the newest of a full ring", eightThenLast, 7, false, -60, 0},
      {"gone from the ring", nineThenFirst, -1, false, 0, 0},
      {"into the oldest after the ring wrapped", wrapped, 4, false, 0, 50},
      {"two it is a copy of",
       {{'K', kSquare}, {'K', Moved(kSquare, 100, 0)}, {'D', Moved(kSquare, 200, 0)}},
       0,
       true,
       200,
       0},
      {"a fresh stretch keeps none", {{'D', kSquare}, {'C', {}}, {'D', Moved(kSquare, 5, 5)}}, -1, false, 0, 0},
      {"another layer", {{'D', kSquare}, {'D', {2, 0, 40, 0, 50, 10}}}, -1, false, 0, 0},
      {"another datatype", {{'D', kSquare}, {'D', {1, 3, 40, 0, 50, 10}}}, -1, false, 0, 0},
      {"another box size", {{'D', kSquare}, {'D', {1, 0, 40, 0, 50, 11}}}, -1, false, 0, 0},
      {"a copy kept with copies is folded into",
       {{'K', kSquare}, {'D', Moved(kSquare, -3, 0)}},
       0,
       false,
       -3,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ElementMaker maker;
    CPreparedFolds worker;
    LibBuilder lib;
    lib.Struct("TOP");
    CGDSStructure* s = lib.lib()->GetCurStructure();
    bool fresh = false;
    std::vector<CGDSElement*> kept(row.steps.size(), nullptr);
    std::vector<CGDSElement*> filed(row.steps.size(), nullptr);
    FoldDecision last;
    for (size_t i = 0; i < row.steps.size(); ++i) {
      const Step& step = row.steps[i];
      if (step.op == 'C') {
        worker.Clear();
        fresh = true;
        continue;
      }
      CGDSElement* e = maker.Boundary(step.r);
      kept[i] = e;
      if (step.op == 'K')
        worker.Keep(e);
      else
        last = worker.Decide(e);
      if (i + 1 < row.steps.size()) {
        EXPECT_EQ(last.base, nullptr) << "step " << i;
      }
      // The library's filing of a boundary just like it.
      lib.lib()->NewBoundary();
      lib.lib()->SetLayer(step.r.layer);
      lib.lib()->SetDataType(step.r.datatype);
      const int xs[5] = {step.r.x1, step.r.x2, step.r.x2, step.r.x1, step.r.x1};
      const int ys[5] = {step.r.y1, step.r.y1, step.r.y2, step.r.y2, step.r.y1};
      lib.lib()->AllocXY(5);
      for (int k = 0; k < 5; ++k) lib.lib()->SetXY(k, &xs[k], &ys[k]);
      lib.lib()->LastFold() = FoldRecord{};
      LayerEntry* entry = lib.layers().GetLayerEntry(step.r.layer, step.r.datatype);
      filed[i] = step.op == 'K' ? lib.lib()->EndElementWithCopies(nullptr, entry, RepOffsetList())
                                : lib.lib()->EndElement(nullptr, entry);
    }
    EXPECT_EQ(last.base, row.base < 0 ? nullptr : kept[row.base]);
    EXPECT_EQ(last.ambiguous, row.ambiguous);
    EXPECT_EQ(last.dx, row.dx);
    EXPECT_EQ(last.dy, row.dy);
    if (!fresh) {
      // The library folded it into the boundary the worker names.
      const bool folded = s->curElem == nullptr;
      EXPECT_EQ(folded, row.base >= 0);
      if (folded) {
        EXPECT_EQ(lib.lib()->LastFold().base, filed[row.base]);
        EXPECT_EQ(lib.lib()->LastFold().dx, row.dx);
        EXPECT_EQ(lib.lib()->LastFold().dy, row.dy);
      }
    }
    lib.End();
    // The worker's elements are its own (a reader files them in the main
    // run's library, or releases them).
    for (CGDSElement* e : kept)
      if (e) Release(e);
  }
}

// The main run's check of a boundary it filed the ordinary way against the
// worker's decision: the library keeps A and B, a copy of A kept with its
// copies, and folds a copy of both into A (the first it keeps).
TEST(PreparedFiling, FallBackChecksTheLibraryAgainstTheWorker) {
  enum Worker { kNew, kIntoA, kIntoB, kIntoBAmbiguous, kUndecided };
  struct Row {
    const char* name;
    Worker worker;
    Rect filed;
    unsigned agreed;  // from 3
  };
  const Rect copyOfBoth = Moved(kSquare, 200, 0);
  const std::vector<Row> rows = {
      {"both file it as new", kNew, Distinct(1), 4},
      {"both fold it into A", kIntoA, copyOfBoth, 3},
      {"the worker's first of two, another in the library", kIntoBAmbiguous, copyOfBoth, 3},
      {"the library folds what the worker filed as new", kNew, copyOfBoth, 0},
      {"the library files as new what the worker folded", kIntoA, Distinct(1), 0},
      {"folded into another than the worker's one", kIntoB, copyOfBoth, 0},
      {"the worker did not decide", kUndecided, Distinct(1), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LibBuilder lib;
    lib.Struct("TOP");
    CGDSLib* l = lib.lib();
    CGDSStructure* s = l->GetCurStructure();
    LayerEntry* entry = lib.layers().GetLayerEntry(1, 0);
    ElementMaker maker;
    CGDSElement* a = maker.Boundary(kSquare);
    s->AdoptElement(a);
    ASSERT_EQ(l->EndElement(nullptr, entry), a);
    CGDSElement* b = maker.Boundary(Moved(kSquare, 100, 0));
    s->AdoptElement(b);
    ASSERT_EQ(l->EndElementWithCopies(nullptr, entry, RepOffsetList()), b);

    CPreparedFiling filing;
    filing.Open(s);
    for (int i = 0; i < 3; ++i) filing.FallBack(true, true, FoldDecision{}, [] {});  // nothing folded: agreed
    ASSERT_EQ(filing.Agreed(), 3u);
    FoldDecision d;
    if (row.worker == kIntoA) d = FoldDecision{a, 200, 0, false};
    if (row.worker == kIntoB || row.worker == kIntoBAmbiguous)
      d = FoldDecision{b, 100, 0, row.worker == kIntoBAmbiguous};
    CGDSElement* e = maker.Boundary(row.filed);
    s->AdoptElement(e);
    filing.FallBack(true, row.worker != kUndecided, d, [&] { l->EndElement(nullptr, entry); });
    EXPECT_EQ(filing.Agreed(), row.agreed);
    lib.End();
  }
}

// One stretch of prepared elements handed over to a library that filed a
// boundary before it: the worker's decisions are taken once the library's
// recent boundaries are the worker's, and the library comes out as filing
// every element the ordinary way makes it.
TEST(PreparedFiling, TakesTheWorkersDecisionsOnceTheRingsAgree) {
  // The worker's stretch: a copy of what the library filed before it, eight
  // boundaries, a copy of the first of them (the oldest slot), a text and a
  // reference, a copy of the second of them.
  std::vector<Rect> shapes;
  shapes.push_back(Moved(kSquare, 0, 300));
  for (int i = 0; i < 8; ++i) shapes.push_back(Distinct(i));
  shapes.push_back(Moved(Distinct(0), 1000, 0));
  shapes.push_back(Moved(Distinct(1), 0, 1000));

  for (bool oneThread : {true, false}) {
    SCOPED_TRACE(oneThread ? "filed the ordinary way" : "handed over");
    LibBuilder lib;
    lib.Struct("LEAF").Rect(1, 0, 0, 0, 1, 1).End();
    lib.Struct("TOP").Rect(kSquare.layer, kSquare.datatype, kSquare.x1, kSquare.y1, kSquare.x2, kSquare.y2);
    CGDSLib* l = lib.lib();
    CGDSStructure* s = l->GetCurStructure();
    ElementMaker maker;
    CPreparedFolds worker;
    CPreparedFiling filing;
    filing.Open(s);
    filing.Restart();  // the worker's stretch starts anew
    auto entryOf = [&](int layer, int datatype) { return lib.layers().GetLayerEntry(layer, datatype); };
    std::vector<bool> trusted;
    CGDSElement* last = nullptr;
    auto handOver = [&](CGDSElement* e, const FoldDecision& d) {
      KnownFiling how = FilingOf(e);
      const bool boundary = e->kind == kElemBoundary;
      if (oneThread) {
        s->AdoptElement(e);
        if (e->IsRef()) l->SetRefName("LEAF");
        last = l->EndElement(last, e->IsRef() ? nullptr : entryOf(how.layer, how.datatype));
        return;
      }
      const bool takes = filing.Trusts(boundary, !d.ambiguous);
      if (boundary) trusted.push_back(takes);
      const unsigned before = filing.Agreed();
      if (e->IsRef()) {
        // Its name is the main run's to set.
        s->AdoptElement(e);
        filing.FallBack(false, true, d, [&] {
          l->SetRefName("LEAF");
          last = l->EndElement(last, nullptr);
        });
      } else if (takes && d.base) {
        how.foldBase = d.base;
        how.dx = d.dx;
        how.dy = d.dy;
        last = filing.FileKnown(last, e, nullptr, how);
      } else if (takes) {
        last = filing.File(e, how, entryOf);
      } else {
        s->AdoptElement(e);
        filing.FallBack(boundary, true, d, [&] { last = l->EndElement(last, entryOf(how.layer, how.datatype)); });
      }
      if (!boundary) {
        EXPECT_EQ(filing.Agreed(), before) << "texts and references leave the agreement";
      }
    };
    // The worker decides its whole stretch before the main run takes it.
    std::vector<std::pair<CGDSElement*, FoldDecision>> prepared;
    for (size_t i = 0; i < shapes.size(); ++i) {
      CGDSElement* e = maker.Boundary(shapes[i]);
      const FoldDecision d = worker.Decide(e);
      EXPECT_EQ(d.base != nullptr, i >= 9) << "shape " << i;
      prepared.emplace_back(e, d);
      if (i == 9) {
        prepared.emplace_back(maker.Text(5, 2, 7, 7, "PIN"), FoldDecision{});
        prepared.emplace_back(maker.SRef(40, 40), FoldDecision{});
      }
    }
    for (const auto& p : prepared) handOver(p.first, p.second);
    lib.End();
    if (!oneThread) {
      // The copy of the library's own boundary and the eight after it are
      // filed the ordinary way; then the worker's ring is the library's.
      const std::vector<bool> expected = {false, false, false, false, false, false, false, false, false, true, true};
      EXPECT_EQ(trusted, expected);
      EXPECT_GE(filing.Agreed(), CPreparedFiling::kSize);
    }
    // What the library holds either way: TOP's first boundary with a copy,
    // eight boundaries, two of them with a copy, a text, a reference.
    EXPECT_EQ(s->elemCount, 1u + 8u + 1u + 1u);
    ASSERT_NE(s->repIndex, nullptr);
    EXPECT_EQ(s->repIndex->size(), 3u);
    ASSERT_NE(s->stats, nullptr);
  }
}

// When the main run takes a worker's decision on a boundary: the agreement
// counts the boundaries both filed alike since the reader started it; an
// ambiguous decision is never taken, anything but a boundary always.
TEST(PreparedFiling, TrustsOnceAsManyAsTheRingKeepsAgreed) {
  constexpr unsigned n = CPreparedFiling::kSize;
  struct Row {
    const char* name;
    bool bothEmpty;  // Settle, else Restart
    unsigned alike;  // boundaries filed alike after it
    bool boundary, ambiguous;
    bool trusted;
  };
  const std::vector<Row> rows = {
      {"restarted", false, 0, true, false, false},
      {"one short of the ring", false, n - 1, true, false, false},
      {"as many as the ring keeps", false, n, true, false, true},
      {"more", false, n + 3, true, false, true},
      {"both rings empty", true, 0, true, false, true},
      {"ambiguous", false, n + 3, true, true, false},
      {"a text or reference", false, 0, false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LibBuilder lib;
    lib.Struct("TOP");
    CGDSStructure* s = lib.lib()->GetCurStructure();
    ElementMaker maker;
    CPreparedFiling filing;
    filing.Open(s);
    if (row.bothEmpty)
      filing.Settle();
    else
      filing.Restart();
    for (unsigned i = 0; i < row.alike; ++i) {
      s->AdoptElement(maker.Boundary(Distinct(int(i))));
      filing.FallBack(true, true, FoldDecision{},
                      [&] { lib.lib()->EndElement(nullptr, lib.layers().GetLayerEntry(1, 0)); });
    }
    EXPECT_EQ(filing.Trusts(row.boundary, !row.ambiguous), row.trusted);
    lib.End();
  }
}
