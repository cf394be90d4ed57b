/*
 * Checks the library's name table and date texts, how structures are added, renamed, dropped and
 * cleared, the errors raised for duplicate names, and that builder calls with no current structure
 * are ignored. References look up their target through the name table index, and the tests check
 * that this lookup agrees with lookup by name. The last tests check that releasing a library gives
 * back all of its memory, both through LeakSanitizer and through the private heap's footprint.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/LayoutError.h"
#include "layoutdb/HierarchyWalk.h"
#include "layoutdb/HistModif.h"
#include "layoutdb/LayoutFixtures.h"

namespace {

// Casts a C string to the unsigned byte pointer that the name setters take.
const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

TEST(Library, NewLibraryAndNameTable) {
  CGDSLib lib;
  EXPECT_EQ(lib.userUnits, 1.0);
  EXPECT_EQ(lib.minStepX, INT32_MAX);
  EXPECT_EQ(lib.minStepY, INT32_MAX);
  EXPECT_EQ(lib.GetLibName(), nullptr);
  EXPECT_TRUE(lib.GetStructures().empty());
  EXPECT_EQ(lib.FindStructure("A"), nullptr);
  EXPECT_STREQ(lib.GetModDate(), "");
  int a = -1, b = -1, c = -1;
  EXPECT_TRUE(lib.LocateNdx4Sname("A", &a));
  EXPECT_TRUE(lib.LocateNdx4Sname("B", &b));
  // Looking up a name that is already there returns its first index and adds no new entry.
  EXPECT_TRUE(lib.LocateNdx4Sname("A", &c));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(lib.GetNumSNames(), 2);
  EXPECT_FALSE(lib.LocateNdx4Sname(static_cast<const char*>(nullptr), &a));
  EXPECT_EQ(lib.GetSName(-1), nullptr);
  // Indices outside 0 to count - 1 give null.
  EXPECT_EQ(lib.GetSName(2), nullptr);
  lib.SetLibName("LIB");
  EXPECT_STREQ(lib.GetLibName(), "LIB");
}

TEST(Library, DatesKeepTheirTerminator) {
  CGDSLib lib;
  lib.SetModDate("2024-01-02 03:04:05");
  EXPECT_STREQ(lib.GetModDate(), "2024-01-02 03:04:05");
  lib.SetAccDate("short");
  EXPECT_STREQ(lib.GetAccDate(), "short");
  lib.SetAccDate("a text much longer than twenty bytes");
  // A longer date is cut to 19 characters and keeps its terminator.
  EXPECT_EQ(std::strlen(lib.GetAccDate()), 19u);
  lib.SetAccDate(nullptr);
  // A null date leaves the stored text as it was.
  EXPECT_EQ(std::strlen(lib.GetAccDate()), 19u);
}

TEST(Library, DuplicateNamesAreRefused) {
  LibBuilder b;
  b.Struct("TOP").End();
  CGDSStructure* first = b["TOP"];
  try {
    b.Struct("TOP");
    ADD_FAILURE();
  } catch (const CGDSError& e) {
    // A duplicate name throws CGDSError with this exact message and title.
    EXPECT_EQ(e.GetMessage(), "CGDSLib::SetStrName Structure TOP found again!");
    EXPECT_EQ(e.GetTitle(), "Assign StrName");
  }
  EXPECT_EQ(b["TOP"], first);
  // After the refused name, the current structure shares the first one's name index, and the
  // lookup still finds the first.
  EXPECT_EQ(b.lib()->GetCurStructure()->nameIndex, first->nameIndex);
}

TEST(Library, RenameKeepsTheIndex) {
  LibBuilder b;
  b.Struct("A").Rect(1, 0, 0, 0, 1, 1).End();
  b.Struct("TOP").SRef("A", 0, 0).End();
  CGDSStructure* a = b["A"];
  int index = a->nameIndex;
  for (const char* taken : {"TOP", "A"}) {
    try {
      // Renaming onto any existing name throws, including the structure's own name.
      b.lib()->RenameStructure(U("A"), U(taken), static_cast<int>(strlen(taken)));
      ADD_FAILURE() << taken;
    } catch (const CGDSError& e) {
      EXPECT_EQ(e.GetMessage(), std::string("Could not rename!\nStructure with name '") + taken + "' already exists.");
    }
  }
  EXPECT_EQ(b["A"], a);
  EXPECT_EQ(b["TOP"]->GetName(), std::string("TOP"));
  b.lib()->RenameStructure(U("A"), U("B"), 1);
  EXPECT_EQ(b["A"], nullptr);
  EXPECT_EQ(b["B"], a);
  // A rename keeps the name index and changes the reference names that point at the structure.
  EXPECT_EQ(a->nameIndex, index);
  EXPECT_STREQ(a->GetName(), "B");
  EXPECT_STREQ((*b["TOP"]->refs)[0]->GetRefName(), "B");
  int found = -1;
  b.lib()->LocateNdx4Sname("B", &found);
  EXPECT_EQ(found, index);
  // Renaming a name that no structure has changes nothing.
  b.lib()->RenameStructure(U("MISSING"), U("C"), 1);  // nothing
  // The structure's own name text may be handed in as the old name.
  b.lib()->RenameStructure(U(a->GetName()), U("Cxx"), 1);
  EXPECT_EQ(b["C"], a);
}

// References find their structure through the name table's index; that
// lookup must agree with the lookup by name through renames (also onto a
// name only a reference used), drops and names defined again.
TEST(Library, ReferenceTargetsFollowRenamesAndDrops) {
  LibBuilder b;
  b.Struct("TOP").SRef("A", 0, 0).SRef("GHOST", 0, 0).SRef("B", 0, 0).End();
  b.Struct("A").Rect(1, 0, 0, 0, 1, 1).End();
  b.Struct("B").Rect(1, 0, 0, 0, 1, 1).End();
  CGDSStructure* top = b["TOP"];
  // Compares each reference's target found by index with the target found by name and with the
  // expected target.
  auto agree = [&](const char* when, std::vector<CGDSStructure*> expected) {
    for (size_t i = 0; i < top->refs->size(); ++i) {
      const CGDSElement* ref = (*top->refs)[i];
      CGDSStructure* byIndex = layoutdb::RefTarget(b.lib(), ref);
      EXPECT_EQ(byIndex, b.lib()->FindStructure(ref->GetRefName())) << when << " " << i;
      EXPECT_EQ(byIndex, expected[i]) << when << " " << i;
    }
  };
  CGDSStructure* a = b["A"];
  agree("built", {a, nullptr, b["B"]});
  // Drops B, the structure defined last, so the third reference no longer resolves.
  b.lib()->DropLastStructure();
  agree("dropped", {a, nullptr, nullptr});
  b.Struct("B").End();
  agree("defined again", {a, nullptr, b["B"]});
  // All five bytes of GHOST are taken, which turns the unresolved second reference into a
  // reference to a.
  b.lib()->RenameStructure(U("A"), U("GHOST"), 5);
  agree("renamed onto a used name", {a, a, b["B"]});
  b.lib()->RenameStructure(U("GHOST"), U("C"), 1);
  EXPECT_EQ(b["C"], a);
  EXPECT_EQ(layoutdb::RefTarget(b.lib(), (*top->refs)[2]), b["B"]);
}

TEST(Library, DropLastStructureAndClear) {
  LibBuilder b;
  b.lib()->DropLastStructure();  // empty: nothing
  b.Struct("KEEP").Rect(1, 0, 0, 0, 1, 1).End();
  b.Struct("X").End();
  int index = b["X"]->nameIndex;
  b.lib()->DropLastStructure();
  EXPECT_EQ(b["X"], nullptr);
  // The dropped structure's name stays in the table, but FindStructure no longer finds it.
  EXPECT_STREQ(b.lib()->GetSName(index), "X");
  EXPECT_EQ(b.lib()->GetStructures().size(), 1u);
  b.Struct("X").End();  // the name is free again
  EXPECT_NE(b["X"], nullptr);
  b.lib()->Clear();
  // A second Clear on an already empty library is harmless, and Clear also empties the name table.
  b.lib()->Clear();
  EXPECT_EQ(b["KEEP"], nullptr);
  EXPECT_TRUE(b.lib()->GetStructures().empty());
  EXPECT_EQ(b.lib()->GetSName(0), nullptr);
}

TEST(Library, BuilderWithoutCurrentStructureDoesNothing) {
  CGDSLib lib;
  TestDocument doc;
  int x = 1;
  lib.NewBoundary();
  lib.SetLayer(1);
  lib.AllocXY(4);
  lib.SetXY(0, &x, &x);
  // Without a current structure, the layer and datatype read back as -1 and EndElement files
  // nothing.
  EXPECT_EQ(lib.GetCurLayer(), -1);
  EXPECT_EQ(lib.GetCurDataType(), -1);
  EXPECT_EQ(lib.EndElement(nullptr, nullptr), nullptr);
  lib.EndStructure(&doc);
  lib.SetCurStructure(&doc, nullptr);
  lib.AddStructure(nullptr);
  lib.SetStrName(U("A"), 1);
  EXPECT_TRUE(lib.GetStructures().empty());
}

// Every kind, folded copies, nodes and edits: LeakSanitizer checks that the
// library releases all of it.
TEST(Library, WholeLibraryIsReleased) {
  // The builder is on the heap so that deleting it releases the whole library, including the node
  // attached by hand below.
  auto* b = new LibBuilder();
  b->Struct("LEAF").Rect(1, 0, 0, 0, 10, 10).Rect(1, 0, 20, 0, 30, 10).Text(2, 0, 0, 0, "t").End();
  unsigned char pres[2] = {0, 0x15};
  b->Struct("TOP").SRef("LEAF", 0, 0, 90, 2, true).ARef("LEAF", 2, 2, 0, 0, 100, 0, 0, 100);
  b->lib()->NewText();
  b->lib()->SetPresentation(pres, 2);
  b->lib()->SetString("with presentation");
  b->lib()->SetLayer(3);
  b->lib()->AllocXY(1);
  int z = 0;
  b->lib()->SetXY(0, &z, &z);
  b->lib()->EndElement(nullptr, b->layers().GetLayerEntry(3, 0));
  // A path with a negative width and path type 4 adds one more kind to release.
  b->Path(4, 0, -10, 4, {{0, 0}, {0, 100}, {50, 100}, {50, 0}, {100, 0}, {100, 100}}).End();
  CGDSStructure* top = (*b)["TOP"];
  auto* node = static_cast<CGDSStructure*>(PrivateHeapAlloc(sizeof(CGDSStructure)));
  node->Init();
  top->children = new std::vector<CGDSStructure*>{node};
  EXPECT_EQ(b->lib()->GetStructures().size(), 2u);
  delete b;
}

}  // namespace

namespace {

// LeakSanitizer does not see inside the private heap: building and releasing
// the same library again and again must not make the heap grow. (Each round
// holds about 2 MB of records, so a leak of them outgrows a heap segment.)
TEST(Library, PrivateHeapBlocksComeBack) {
  auto buildAndRelease = [] {
    LibBuilder b(1.0);
    b.Struct("LEAF");
    // Heights and layers vary, so these rectangles are stored separately instead of folded.
    for (int k = 0; k < 20000; ++k) b.Rect(k % 5, 0, 0, 0, 10 + k, 10 + k % 7);  // no two alike
    // Equal rectangles at steps of 1000 along x are folded into repeated copies of one element.
    for (int k = 0; k < 200; ++k) b.Rect(1, 1, 1000 * k, 0, 1000 * k + 5, 5);  // folded copies
    b.Path(2, 0, 4, 2, {{0, 0}, {100, 0}}).Text(3, 0, 0, 0, "t").End();
    b.Struct("MID").SRef("LEAF", 0, 0).ARef("LEAF", 3, 3, 0, 0, 300, 0, 0, 300).End();
    b.Struct("TOP");
    for (int k = 0; k < 300; ++k) b.SRef("MID", k * 10, 0);
    b.End();
    b.lib()->CalcHierBBoxes(b["TOP"]);
    CHistModif edit;
    b["TOP"]->RemoveElement((*b["TOP"]->refs)[0], &edit);
    b["LEAF"]->RemoveElement((*b["LEAF"]->layerGroups)[1]->elems[0], nullptr);
  };
  buildAndRelease();
  // The footprint after one round is the baseline; ten more rounds must not go above it.
  size_t footprint = privheap::Footprint();
  for (int round = 0; round < 10; ++round) buildAndRelease();
  EXPECT_LE(privheap::Footprint(), footprint);
}

// A library that filled several heap segments gives them all back when it is
// released, also the one holding the blocks kept for this thread's next
// element.
TEST(Library, ReleasedLibraryGivesItsSegmentsBack) {
  // Spare build blocks and free segments are released first, so the baseline holds only what is in
  // use.
  ReleaseBuildSpares();
  privheap::ReleaseFreeSegments();
  const size_t footprint = privheap::Footprint();
  {
    LibBuilder b(1.0);
    b.Struct("TOP");
    for (int k = 0; k < 300000; ++k) b.Rect(k % 3, 0, k, 0, k + 10 + k % 11, 10 + k % 7);
    b.End();
    // 300000 rectangles push the heap more than 16 MB past the baseline.
    ASSERT_GT(privheap::Footprint(), footprint + (16u << 20));
  }
  // After the builder goes out of scope, the footprint is back at or below the baseline.
  EXPECT_LE(privheap::Footprint(), footprint);
}

}  // namespace
