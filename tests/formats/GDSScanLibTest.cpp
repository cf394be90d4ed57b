#include "formats/GDSScanLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/LayoutError.h"
#include "layoutdb/ModelLogCapture.h"
#include "support/RecordingDocument.h"
#include "support/ScriptedHost.h"

namespace {

// Builds a scan library through its builder operations.
struct ScanLibBuilder {
  CGDSScanLib lib;

  CGDSScanStructure* Str(const char* name, ILayoutOwner* doc = nullptr) {
    auto* s = new CGDSScanStructure();
    lib.AddStructure(s);
    lib.SetStrName(name, static_cast<int>(std::strlen(name)), doc);
    return s;
  }
  // A reference to name; aref for an array reference.
  ScanLibBuilder& Ref(const char* name, bool aref = false) {
    aref ? lib.NewARef() : lib.NewSRef();
    lib.AddReference(name, nullptr);
    lib.SetNumPoints(aref ? 3 : 1);
    lib.EndElement();
    return *this;
  }
  ScanLibBuilder& Boundary(int layer, int datatype, uint64_t points = 5) {
    lib.NewBoundary();
    lib.SetLayer(layer);
    lib.SetDataType(datatype);
    lib.SetNumPoints(points);
    lib.EndElement();
    return *this;
  }
  ScanLibBuilder& End() {
    lib.EndStructure(&doc);
    return *this;
  }
  RecordingDocument doc;
};

struct Sums {
  uint64_t boundaries = 0, boxes = 0, texts = 0, paths = 0, srefs = 0, arefs = 0, pairs = 0;
  std::vector<unsigned char> presence = std::vector<unsigned char>(256 * 257, 0);
};

Sums Sum(const CGDSScanStructure* s) {
  Sums r;
  s->SumElements(&r.boundaries, &r.boxes, &r.texts, &r.paths, &r.srefs, &r.arefs, &r.pairs, r.presence.data());
  return r;
}

std::vector<std::string> Names(const StrNameSet& set) { return {set.begin(), set.end()}; }

TEST(GDSScanLib, CountsElementsByKindAndLayerPair) {
  ScanLibBuilder b;
  CGDSScanLib& lib = b.lib;
  CGDSScanStructure* s = b.Str("TOP");
  EXPECT_EQ(s->flags, ScanFlagEmpty);
  EXPECT_EQ(s->GetOwner(), &lib);

  b.Boundary(1, 0, 5).Boundary(1, 0, 4);
  lib.NewBox();  // BOXTYPE arrives as the datatype
  lib.SetLayer(5);
  lib.SetDataType(3);
  lib.SetNumPoints(5);
  lib.EndElement();
  lib.NewText();  // a text counts under its text type, not its datatype
  lib.SetLayer(5);
  lib.SetDataType(9);
  lib.SetTextType(7);
  lib.SetNumPoints(1);
  lib.EndElement();
  lib.NewPath();
  lib.SetLayer(2);
  lib.SetDataType(0);
  lib.SetPathType(4);
  lib.SetTextType(99);  // not a text: ignored
  lib.SetNumPoints(2);
  lib.EndElement();
  b.Ref("SUB").Ref("SUB", true);
  // Pairs whose layer keys coincide stay apart.
  b.Boundary(0, 257).Boundary(1, 0, 0);
  // Uncounted: an element replaced by the next start, and one still current
  // when its structure ends.
  lib.NewBoundary();
  lib.SetLayer(9);
  b.Boundary(1, 0, 6);
  lib.NewPath();
  lib.SetLayer(9);
  b.End();

  std::vector<std::vector<int64_t>> rows;  // layer, datatype, paths, boundaries, boxes, texts
  for (const auto& kv : s->GetLayerCounts()) {
    const ScanLayerCount& c = kv.second;
    rows.push_back({c.layer, c.datatype, int64_t(c.paths), int64_t(c.boundaries), int64_t(c.boxes), int64_t(c.texts)});
  }
  EXPECT_EQ(rows, (std::vector<std::vector<int64_t>>{
                      {0, 257, 0, 1, 0, 0}, {1, 0, 0, 4, 0, 0}, {2, 0, 1, 0, 0, 0}, {5, 3, 0, 0, 1, 0}, {5, 7, 0, 0, 0, 1}}));
  EXPECT_EQ(s->GetSRefCount(), 1u);
  EXPECT_EQ(s->GetARefCount(), 1u);
  // References add no points; the uncounted elements neither.
  EXPECT_EQ(s->GetPointCount(), 5u + 4 + 5 + 1 + 2 + 5 + 0 + 6);
  EXPECT_EQ(s->flags, 0);
  EXPECT_EQ(lib.GetCurStructure(), nullptr);

  // An SREF start alone clears the empty flag; a structure without elements keeps it.
  CGDSScanStructure* refOnly = b.Str("REFONLY");
  lib.NewSRef();
  b.End();
  CGDSScanStructure* empty = b.Str("EMPTY");
  b.End();
  EXPECT_EQ(refOnly->flags, 0);
  EXPECT_EQ(empty->flags, ScanFlagEmpty);

  std::vector<CGDSScanStructure*> tops;
  lib.GetTopStructures(tops);
  EXPECT_EQ(tops, (std::vector<CGDSScanStructure*>{s, refOnly, empty}));
}

TEST(GDSScanLib, NamesReferencesAndTheDocument) {
  ScanLibBuilder b;
  CGDSScanLib& lib = b.lib;
  RecordingDocument doc;
  CGDSScanStructure* top = b.Str("TOP", &doc);
  lib.NewSRef();
  lib.AddReference("A", &doc);
  lib.EndElement();
  lib.NewSRef();
  lib.AddReference("A", &doc);  // repeats stay in the list
  lib.EndElement();
  lib.AddReference("B", &doc);  // no current element: only the document counts it
  lib.NewARef();
  lib.AddReference("UNDEFINED", &doc);
  lib.EndElement();
  lib.AddReference(nullptr, &doc);
  lib.EndStructure(&doc);
  CGDSScanStructure* a = b.Str("A", &doc);

  EXPECT_EQ(top->GetReferences(), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_STREQ(lib.GetStrName(0), "A");
  EXPECT_STREQ(lib.GetStrName(1), "UNDEFINED");
  EXPECT_EQ(lib.GetStrName(2), nullptr);
  EXPECT_EQ(lib.FindStructure("A"), a);
  EXPECT_EQ(lib.FindStructure("UNDEFINED"), nullptr);
  EXPECT_EQ(lib.FindStructure(nullptr), nullptr);
  EXPECT_EQ(doc.strNames, (std::vector<std::pair<std::string, CGDSScanStructure*>>{{"TOP", top}, {"A", a}}));
  EXPECT_EQ(doc.refNames, (std::vector<std::string>{"A", "A", "B", "UNDEFINED"}));

  // A new name is appended once; a structure's own name enters the table
  // only when asked for.
  int i = -1, j = -1;
  EXPECT_TRUE(lib.LocateNdx4Sname("TOP", &i));
  EXPECT_TRUE(lib.LocateNdx4Sname("TOP", &j));
  EXPECT_EQ(i, 2);
  EXPECT_EQ(j, 2);
  EXPECT_EQ(lib.GetStrName(3), nullptr);
  EXPECT_FALSE(lib.LocateNdx4Sname(nullptr, &i));
  EXPECT_FALSE(lib.LocateNdx4Sname("X", nullptr));

  // A name met twice; the structure that carried it keeps its copy.
  CGDSScanStructure* again = b.Str("OTHER");
  try {
    lib.SetStrName("A", 1, nullptr);
    ADD_FAILURE() << "a repeated name was accepted";
  } catch (const CGDSError& e) {
    EXPECT_EQ(e.GetMessage(), "CGDSScanLib::SetStrName Structure A repeated again!");
    EXPECT_EQ(e.GetTitle(), "Assign StrName");
  }
  EXPECT_STREQ(again->GetName(), "A");
  EXPECT_EQ(lib.FindStructure("A"), a);

  // Without a current structure the builder does nothing.
  CGDSScanLib bare;
  bare.SetStrName("X", 1, &doc);
  bare.NewBoundary();
  bare.EndElement();
  bare.AddReference("X", &doc);
  std::vector<CGDSScanStructure*> none;
  bare.GetTopStructures(none);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(doc.strNames.size(), 2u);

  lib.Clear();
  EXPECT_EQ(lib.FindStructure("A"), nullptr);
  EXPECT_EQ(lib.GetStrName(0), nullptr);
}

// TOP places SUB twice and LEAF through an array; SUB places LEAF and a name
// no structure carries.
struct Hierarchy : ScanLibBuilder {
  CGDSScanStructure *top, *sub, *leaf;
  Hierarchy() {
    top = Str("TOP");
    Boundary(1, 0, 5).Ref("SUB").Ref("SUB").Ref("LEAF", true);
    End();
    sub = Str("SUB");
    Boundary(2, 0, 4).Ref("LEAF").Ref("NOWHERE");
    End();
    leaf = Str("LEAF");
    Boundary(300, 0, 7).Boundary(3, -2, 3).Boundary(255, 255, 5);
    lib.NewText();
    lib.SetLayer(4);
    lib.SetTextType(1);
    lib.EndElement();
    End();
  }
};

TEST(GDSScanLib, SumElementsCountsEveryPlacementPath) {
  Hierarchy h;
  Sums leaf = Sum(h.leaf);
  EXPECT_EQ(leaf.boundaries, 3u);
  EXPECT_EQ(leaf.texts, 1u);
  EXPECT_EQ(leaf.pairs, 15u);

  // TOP = own + 2 x SUB + LEAF; SUB = own + LEAF.
  Sums top = Sum(h.top);
  EXPECT_EQ(top.boundaries, 1u + 2 * (1 + 3) + 3);
  EXPECT_EQ(top.texts, 2u + 1);
  EXPECT_EQ(top.srefs, 2u + 2 * 2);
  EXPECT_EQ(top.arefs, 1u);
  EXPECT_EQ(top.pairs, 5u + 2 * (4 + 15) + 15);  // references carry no pairs
  EXPECT_EQ(top.boxes + top.paths, 0u);
  // Layer 300 and datatype -2 count but mark no cell.
  std::vector<std::pair<int, int>> marked;
  for (int i = 0; i < 256 * 257; ++i)
    if (top.presence[size_t(i)]) marked.push_back({i / 257, i % 257 - 1});
  EXPECT_EQ(marked, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {4, 1}, {255, 255}}));

  // Totals add to what the caller holds; null totals and table are fine.
  uint64_t boundaries = 10;
  h.leaf->SumElements(&boundaries, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(boundaries, 13u);
}

TEST(GDSScanLib, CollectSelectionGathersEverythingBelowOnce) {
  Hierarchy h;
  StrNameSet sel;
  uint32_t counter = 0;
  h.top->CollectSelection(&sel, &counter, 3);
  // The undefined name is skipped.
  EXPECT_EQ(Names(sel), (std::vector<std::string>{"LEAF", "SUB", "TOP"}));
  EXPECT_EQ(counter, 3u);

  // A name already selected is not walked again.
  StrNameSet pre = {"SUB"};
  counter = 0;
  h.top->CollectSelection(&pre, &counter, 3);
  EXPECT_EQ(Names(pre), (std::vector<std::string>{"LEAF", "SUB", "TOP"}));
  StrNameSet pre2 = {"SUB"};
  h.sub->CollectSelection(&pre2, &counter, 3);
  EXPECT_EQ(Names(pre2), (std::vector<std::string>{"SUB"}));
}

TEST(GDSScanLib, CyclesAndDeepChainsEnd) {
  ModelLogCapture log;
  ScanLibBuilder b;
  // A -> B -> C -> A, C -> C, B -> D.
  CGDSScanStructure* a = b.Str("A");
  b.Boundary(1, 0).Ref("B").End();
  b.Str("B");
  b.Boundary(1, 0).Ref("C").Ref("D").End();
  b.Str("C");
  b.Boundary(1, 0).Ref("A").Ref("C").End();
  b.Str("D");
  b.Boundary(1, 0).End();
  StrNameSet sel;
  uint32_t counter = 0;
  a->CollectSelection(&sel, &counter, 4);
  EXPECT_EQ(Names(sel), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(counter, 4u);
  Sums s = Sum(a);  // the references closing a cycle are cut
  EXPECT_EQ(s.boundaries, 4u);
  EXPECT_EQ(log.Count("Cyclic reference"), 2u);  // once per walk

  // A chain far deeper than any call stack.
  ScanLibBuilder deep;
  const int kDepth = 100000;
  CGDSScanStructure* first = nullptr;
  for (int i = 0; i < kDepth; ++i) {
    std::string name = "S" + std::to_string(i), next = "S" + std::to_string(i + 1);
    CGDSScanStructure* st = deep.Str(name.c_str());
    if (!first) first = st;
    deep.Boundary(1, 0, 1);
    if (i + 1 < kDepth) deep.Ref(next.c_str());
    deep.End();
  }
  StrNameSet all;
  counter = 0;
  first->CollectSelection(&all, &counter, kDepth);
  EXPECT_EQ(all.size(), size_t(kDepth));
  EXPECT_EQ(Sum(first).boundaries, uint64_t(kDepth));
}

TEST(GDSScanLib, CollectionProgressAndCancel) {
  Hierarchy h;
  {  // The percentage goes up per structure collected.
    ScriptedHost frame;
    ScopedHost use(&frame);
    StrNameSet sel;
    uint32_t counter = 0;
    h.top->CollectSelection(&sel, &counter, 3);
    std::vector<int> percents;
    for (const auto& c : frame.calls)
      if (c.op == "UpdateProgress") percents.push_back(c.value);
    EXPECT_EQ(percents, (std::vector<int>{0, 33, 66}));
    // A total of 0 or too small does not divide by zero or pass 100.
    StrNameSet sel2;
    counter = 5;
    h.top->CollectSelection(&sel2, &counter, 0);
    EXPECT_EQ(frame.calls.back().value, 100);
  }
  {  // Cancel at SUB, no to resuming: nothing below SUB, the rest goes on.
    ScriptedHost frame;
    ScopedHost use(&frame);
    frame.progressOpen = true;
    frame.updateAnswers = {true, false};
    frame.resumeAnswers = {false};
    StrNameSet sel;
    uint32_t counter = 0;
    h.top->CollectSelection(&sel, &counter, 3);
    // LEAF is still collected through TOP's own array reference.
    EXPECT_EQ(Names(sel), (std::vector<std::string>{"LEAF", "SUB", "TOP"}));
    EXPECT_EQ(counter, 2u);
  }
  {  // Cancel at TOP: only its own name.
    ScriptedHost frame;
    ScopedHost use(&frame);
    frame.progressOpen = true;
    frame.updateAnswers = {false};
    frame.resumeAnswers = {false};
    StrNameSet sel;
    uint32_t counter = 0;
    h.top->CollectSelection(&sel, &counter, 3);
    EXPECT_EQ(Names(sel), (std::vector<std::string>{"TOP"}));
    EXPECT_EQ(counter, 0u);
  }
}

}  // namespace
