/*
 * Checks how CGDSElement stores its points and how finished elements settle into one memory chunk.
 * PackXY chooses a stored form for the coordinates: plain, packed deltas, or a two-corner
 * rectangle. UnpackXY must give back the exact points whatever the form, and the delta encoders
 * are also checked on their own. Later tests compare CompactElement, the all-at-once
 * SetPoints/BeginPoints/EndPoints route and NewFinishedShape against elements built point by
 * point, down to chunk bytes, boxes and the library's smallest steps. Every element comes from
 * PrivateHeapAlloc and goes back through Release.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/LayoutError.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/PrivateHeap.h"
#include "layoutdb/ModelLogCapture.h"

namespace {

using Pts = std::vector<int32_t>;  // x0, y0, x1, y1, ...

// Builds an element the way a reader does in stages: raw record from the private heap, Init,
// owner, record type, then AllocXY and one SetXY per pair. Record types are the GDSII ones (8
// boundary, 9 path, 10 sref, 11 aref, 12 text, 45 box). A trailing odd value in pts is ignored.
CGDSElement* Make(int recordType, const Pts& pts, CGDSStructure* owner = nullptr) {
  auto* e = static_cast<CGDSElement*>(PrivateHeapAlloc(kElementRecordBytes));
  e->Init();
  e->SetStructure(owner);
  e->SetElemType(recordType);
  e->AllocXY(static_cast<int>(pts.size() / 2));
  for (size_t i = 0; i < pts.size() / 2; ++i) e->SetXY(static_cast<unsigned>(i), pts[2 * i], pts[2 * i + 1]);
  return e;
}

void Release(CGDSElement* e) {
  // Clear runs before the record goes back to the private heap; every test releases each element
  // it makes, compacted or not.
  e->Clear();
  PrivateHeapFree(e);
}

Pts Unpacked(const CGDSElement* e) {
  // UnpackXY yields 2 × GetNumPoints ints whatever the stored form. The copy is taken at once
  // because the next UnpackXY on the thread reuses the same buffer.
  const int32_t* p = e->UnpackXY();
  return Pts(p, p + 2 * e->GetNumPoints());
}

TEST(PackedXY, ManhattanOutlineIsByteExact) {
  CGDSElement* e = Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 5});
  e->PackXY();
  EXPECT_EQ(e->header, 10u + (1u << 29));
  const unsigned char want[] = {0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0x0A, 0xF6, 0xFB};
  EXPECT_EQ(std::memcmp(e->Coords(), want, sizeof want), 0);
  ASSERT_NE(e->Bitmap(), nullptr);
  EXPECT_EQ(e->Bitmap()[0], 0xD0);
  EXPECT_EQ(e->CoordBytes(), 13u);
  // Unpacking must restore every point exactly, the open end at (0,5) included.
  EXPECT_EQ(Unpacked(e), (Pts{0, 0, 10, 0, 10, 10, 0, 10, 0, 5}));
  // A second pack leaves a manhattan element alone, without a word.
  ModelLogCapture log;
  e->PackXY();
  EXPECT_TRUE(log.lines().empty());
  Release(e);
}

// Five points closing on the first with axis-parallel sides keep the first
// point and the opposite corner (16 bytes, byte-exact); anything else, or
// corners too far apart for 32-bit offsets, takes the other forms.
TEST(PackedXY, RectanglesKeepTwoCorners) {
  struct Case {
    const char* what;
    Pts pts;
    // The value GetDeltaWidth must report after PackXY.
    unsigned form;
  };
  // flat and one point are degenerate rectangles that still take kRectAlongX. open ends at (0,1)
  // rather than the first point, and skewed has x = 1 on its top side, so both fall to form 1. In
  // far corners, INT32_MIN to INT32_MAX is a span beyond 32 bits, so it stays plain (0).
  const Case cases[] = {
      {"along x", {-5, 7, 300, 7, 300, 90000, -5, 90000, -5, 7}, kRectAlongX},
      {"along y", {2, 3, 2, -40, 9, -40, 9, 3, 2, 3}, kRectAlongY},
      {"flat", {0, 0, 10, 0, 10, 0, 0, 0, 0, 0}, kRectAlongX},
      {"one point", {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, kRectAlongX},
      {"open", {0, 0, 10, 0, 10, 10, 0, 10, 0, 1}, 1},
      {"skewed", {0, 0, 10, 0, 10, 10, 1, 10, 0, 0}, 1},
      {"far corners", {INT32_MIN, 0, INT32_MAX, 0, INT32_MAX, 5, INT32_MIN, 5, INT32_MIN, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGDSElement* e = Make(8, c.pts);
    e->PackXY();
    EXPECT_EQ(e->GetDeltaWidth(), c.form);
    EXPECT_EQ(Unpacked(e), c.pts);
    if (c.form >= kRectAlongX) {
      EXPECT_EQ(e->CoordBytes(), 16u);
      EXPECT_EQ(e->Bitmap(), nullptr);
      // The rectangle form holds the first point and the offset to the third, the opposite corner,
      // as four int32s. For "along x" that is -5, 7, 305, 89993.
      int32_t want[4] = {c.pts[0], c.pts[1], c.pts[4] - c.pts[0], c.pts[5] - c.pts[1]};
      EXPECT_EQ(std::memcmp(e->Coords(), want, sizeof want), 0);
      ModelLogCapture log;
      e->PackXY();  // settled: left alone without a word
      EXPECT_TRUE(log.lines().empty());
      EXPECT_EQ(Unpacked(e), c.pts);
    }
    // A copy moved by an offset is recognised, as with every form.
    Pts moved = c.pts;
    // Every x is shifted by -1 in 64 bits so the subtraction itself cannot overflow. The
    // far-corners case is skipped below because INT32_MIN - 1 would not fit.
    for (size_t i = 0; i < moved.size(); i += 2) moved[i] = static_cast<int32_t>(int64_t(moved[i]) - 1);
    if (c.pts[0] != INT32_MIN) {
      CGDSElement* m = Make(8, moved);
      m->PackXY();
      bool copy = false;
      int off[2] = {0, 0};
      // Called on the original with the moved copy as argument, so the offset reported is e minus
      // m: +1 in x, 0 in y.
      e->IsShiftedCopy(m, &copy, off);
      EXPECT_TRUE(copy);
      EXPECT_EQ(off[0], 1);
      EXPECT_EQ(off[1], 0);
      Release(m);
    }
    Release(e);
  }
}

TEST(PackedXY, DiagonalSegmentTakesThePackedForm) {
  // The step from (10,10) to (0,11) is not axis-parallel, so no bitmap is kept and the deltas take
  // width 1.
  CGDSElement* e = Make(8, {0, 0, 10, 0, 10, 10, 0, 11, 0, 0});
  e->PackXY();
  EXPECT_EQ(e->Bitmap(), nullptr);
  EXPECT_EQ(e->GetDeltaWidth(), 1u);
  EXPECT_EQ(e->CoordBytes(), 16u);
  EXPECT_EQ(Unpacked(e), (Pts{0, 0, 10, 0, 10, 10, 0, 11, 0, 0}));
  ModelLogCapture log;
  e->PackXY();
  // Unlike the manhattan and rectangle forms, packing this form again logs exactly one line with
  // that text, and the points survive it.
  EXPECT_EQ(log.Count("The logic of code is not correct"), 1u);
  EXPECT_EQ(Unpacked(e), (Pts{0, 0, 10, 0, 10, 10, 0, 11, 0, 0}));
  Release(e);
}

TEST(PackedXY, ShortElementsAndReferencesStayPlain) {
  CGDSElement* four = Make(8, {0, 0, 10, 0, 10, 10, 0, 0});
  CGDSElement* aref = Make(11, {0, 0, 100, 0, 0, 100});
  CGDSElement* path = Make(9, {0, 0, 1, 0, 2, 0, 3, 0, 4, 0});
  // A four-point boundary and an aref stay in form 0 with no bitmap.
  for (CGDSElement* e : {four, aref}) {
    e->PackXY();
    EXPECT_EQ(e->GetDeltaWidth(), 0u);
    EXPECT_EQ(e->Bitmap(), nullptr);
  }
  path->PackXY();  // paths of five points are packed too
  EXPECT_NE(path->Bitmap(), nullptr);
  Release(four);
  Release(aref);
  Release(path);
}

TEST(PackedXY, DeltaWidthsAndEncodings) {
  // Each case gives a delta, the width PackedWidth must choose and the bytes PackDelta must write;
  // UnpackDelta must read the delta back. By the width column, 127 and -128 fit one byte and 128
  // needs two; -32768 fits two and 32768 needs three; three bytes reach ±8388607 but not -8388608.
  struct Case {
    int d;
    int w;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {0, 1, {0x00}},
      {127, 1, {0x7F}},
      {-128, 1, {0x80}},
      {128, 2, {0x80, 0x00}},
      {-32768, 2, {0x00, 0x80}},
      {32768, 3, {0x00, 0x80, 0x00}},
      {40000, 3, {0x40, 0x9C, 0x00}},
      {-1, 1, {0xFF}},
      {-8388607, 3, {0xFF, 0xFF, 0xFF}},
      {8388607, 3, {0xFF, 0xFF, 0x7F}},
      {-8388608, 4, {0x00, 0x00, 0x80, 0xFF}},
      {8388608, 4, {0x00, 0x00, 0x80, 0x00}},
      {INT_MIN, 4, {0x00, 0x00, 0x00, 0x80}},
      {INT_MAX, 4, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackedWidth(c.d), c.w) << c.d;
    // Room for the widest form; only the first w bytes are compared.
    unsigned char b[4];
    PackDelta(c.d, static_cast<int16_t>(c.w), b);
    EXPECT_EQ(std::memcmp(b, c.bytes.data(), c.bytes.size()), 0) << c.d;
    EXPECT_EQ(UnpackDelta(b, static_cast<int16_t>(c.w)), c.d) << c.d;
  }
  unsigned char b[4];
  PackDelta(-1, 3, b);  // -1 in three bytes: magnitude and sign bit
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[1], 0x00);
  EXPECT_EQ(b[2], 0x80);
  EXPECT_EQ(UnpackDelta(b, 3), -1);
}

// Random polygons of every delta width, extreme coordinates and long lists
// come back exactly; AddressSanitizer watches the exact-size blocks.
TEST(PackedXY, RandomPolygonsRoundTrip) {
  // Fixed seed, so a failure repeats under the same round number.
  std::mt19937 rng(7);
  const int32_t spans[] = {100, 30000, 8000000, 2000000000};
  for (int round = 0; round < 400; ++round) {
    // Most rounds use 5..44 points. Rounds 0, 50, 100 and so on use up to 20004, to exercise long
    // lists.
    size_t n = 5 + rng() % (round % 50 == 0 ? 20000 : 40);
    // Spans cycle round by round so deltas fall in every width, the last one reaching past three
    // bytes.
    int32_t span = spans[round % 4];
    // Every third round moves one axis per point, alternating y and x, giving a manhattan outline.
    bool manhattan = round % 3 == 0;
    Pts pts;
    int64_t x = static_cast<int32_t>(rng()), y = static_cast<int32_t>(rng());
    for (size_t i = 0; i < n; ++i) {
      // A uniform step in [-span, span].
      auto step = [&] { return static_cast<int64_t>(rng() % (2u * span + 1)) - span; };
      if (manhattan) {
        (i % 2 ? x : y) += step();
      } else {
        x += step();
        y += step();
      }
      // Clamped to the int32 range in 64 bits, so big spans pile points at the edges instead of
      // wrapping.
      x = std::min<int64_t>(std::max<int64_t>(x, INT_MIN), INT_MAX);
      y = std::min<int64_t>(std::max<int64_t>(y, INT_MIN), INT_MAX);
      pts.push_back(static_cast<int32_t>(x));
      pts.push_back(static_cast<int32_t>(y));
    }
    CGDSElement* e = Make(8, pts);
    e->PackXY();
    ASSERT_EQ(Unpacked(e), pts) << round;
    // Whatever form is chosen, the points never take more than the plain 8 bytes per point.
    EXPECT_LE(e->CoordBytes(), 8 * n) << round;
    Release(e);
  }
  // Points at both ends of the range: deltas beyond 32 bits keep the plain form.
  Pts extreme = {INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MIN};
  CGDSElement* e = Make(8, extreme);
  e->PackXY();
  EXPECT_EQ(e->GetDeltaWidth(), 0u);
  EXPECT_EQ(Unpacked(e), extreme);
  Release(e);
  // The biggest step is from (INT_MAX,-1) to (-1,-1): -1 - INT_MAX = INT_MIN. That just fits 32
  // bits, so width 4 is chosen rather than the plain form.
  Pts nearEdge = {INT_MAX, 0, INT_MAX, -1, -1, -1, -1, 0, 0, 0};
  e = Make(8, nearEdge);
  e->PackXY();
  EXPECT_EQ(e->GetDeltaWidth(), 4u);
  EXPECT_EQ(Unpacked(e), nearEdge);
  Release(e);
}

TEST(PackedXY, DecodeBufferIsReusedAndBIsSeparate) {
  CGDSElement* a = Make(8, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0});
  CGDSElement* b = Make(8, {5, 5, 6, 5, 6, 6, 5, 6, 5, 5});
  a->PackXY();
  b->PackXY();
  const int32_t* first = a->UnpackXY();
  const int32_t* second = b->UnpackXY();
  // UnpackXY decodes into one buffer per thread shared by all elements, so decoding b overwrites
  // what a's call returned.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first[0], 5);  // the first array now holds the second element's points
  // UnpackXY2 decodes into a second buffer, leaving the first untouched.
  const int32_t* other = a->UnpackXY2();
  EXPECT_NE(other, first);
  EXPECT_EQ(other[0], 0);
  EXPECT_EQ(first[0], 5);
  // After the buffers are dropped, the next UnpackXY still decodes correctly.
  FreePointScratchBuffers();
  EXPECT_EQ(a->UnpackXY()[2], 1);
  Release(a);
  Release(b);
}

TEST(PackedXY, ShiftedCopies) {
  CGDSLib lib;
  CGDSStructure s1{}, s2{};
  s1.lib = s2.lib = &lib;
  Pts base = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
  Pts moved = {5, -3, 15, -3, 15, 7, 5, 7, 5, -3};
  // a and b share structure s1. c has the same points in s2. d differs from b only at (15,8). box
  // has b's points under record 45.
  CGDSElement* a = Make(8, base, &s1);
  a->PackXY();
  CGDSElement* b = Make(8, moved, &s1);
  CGDSElement* c = Make(8, moved, &s2);
  CGDSElement* d = Make(8, {5, -3, 15, -3, 15, 8, 5, 7, 5, -3}, &s1);
  CGDSElement* box = Make(45, moved, &s1);

  bool isCopy = false;
  int off[2] = {99, 99};
  b->IsShiftedCopy(a, &isCopy, off);
  EXPECT_TRUE(isCopy);
  EXPECT_EQ(off[0], 5);
  EXPECT_EQ(off[1], -3);

  struct Case {
    CGDSElement* e;
    bool writesOffset;
  } misses[] = {{c, false}, {d, true}, {box, false}};
  // c (other structure) and box (other record type) leave off untouched. d, with the same
  // structure and type but one point off, writes an offset yet is no copy.
  for (const Case& m : misses) {
    isCopy = false;
    off[0] = off[1] = 99;
    m.e->IsShiftedCopy(a, &isCopy, off);
    EXPECT_FALSE(isCopy);
    EXPECT_EQ(off[0] != 99, m.writesOffset);
  }
  isCopy = true;  // only ever set, never cleared
  d->IsShiftedCopy(a, &isCopy, off);
  EXPECT_TRUE(isCopy);
  for (CGDSElement* e : {a, b, c, d, box}) Release(e);
}

TEST(PackedXY, ThreadsDecodeIntoTheirOwnBuffers) {
  std::vector<CGDSElement*> elems;
  for (int k = 0; k < 2; ++k) {
    Pts pts;
    // For k = 0, x runs 0..199; for k = 1 it runs 1000..1398 in steps of 2, so the two elements
    // differ at every x.
    for (int i = 0; i < 200; ++i) {
      pts.push_back(k * 1000 + i * (k + 1));
      pts.push_back(i * i % 97);
    }
    elems.push_back(Make(8, pts));
    elems.back()->PackXY();
  }
  Pts want[2] = {Pts(), Pts()};
  for (int k = 0; k < 2; ++k) {
    const int32_t* p = elems[k]->UnpackXY();
    // Expected points are copied out of the shared buffer before any thread starts.
    want[k].assign(p, p + 400);
  }
  bool ok[2] = {true, true};
  std::vector<std::thread> threads;
  for (int k = 0; k < 2; ++k) {
    threads.emplace_back([&, k] {
      // Each thread decodes its own element up to 2000 times and yields between decoding and
      // checking, giving the other thread a chance to run between the two steps; a buffer shared
      // across threads would show the other element's points. Each thread frees its own buffers
      // before it ends.
      for (int r = 0; r < 2000 && ok[k]; ++r) {
        const int32_t* p = elems[k]->UnpackXY();
        std::this_thread::yield();
        ok[k] = std::equal(p, p + 400, want[k].begin());
      }
      FreePointScratchBuffers();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_TRUE(ok[0]);
  EXPECT_TRUE(ok[1]);
  for (CGDSElement* e : elems) Release(e);
}

}  // namespace

namespace {

// Gives e the attributes of its kind that live in its extension.
void Decorate(CGDSElement* e) {
  const unsigned char pres[2] = {0, 0x15}, strans[2] = {0x80, 0x06};
  switch (e->kind) {
    case kElemPath:
      e->SetWidth(40);
      e->SetPathType(4);
      e->SetBgnExtn(3);
      e->SetEndExtn(5);
      break;
    case kElemText:
      e->SetString("label");
      e->SetPresentation(pres, 2);
      e->SetStrans(strans, 2);
      e->SetMag(2.0);
      e->SetAngle(90.0);
      break;
    case kElemSRef:
    case kElemARef:
      e->SetStrans(strans, 2);
      e->SetMag(3.0);
      e->SetRefNameIndex(4);
      e->SetColRow(2, 3);
      break;
    default: break;
  }
  e->SetLayer(7);
  e->SetDataType(2);
  // The box is taken last, after layer and extension are set, so Seen compares it too.
  e->EnsureBBox();
}

// What a reader or an edit can see of an element, as text.
std::string Seen(const CGDSElement* e) {
  std::string s = std::to_string(e->kind) + " h=" + std::to_string(e->header) + " l=" + std::to_string(e->layer) +
                  " d=" + std::to_string(e->GetDataType()) + " box=" + std::to_string(e->xmin) + "," +
                  std::to_string(e->ymin) + "," + std::to_string(e->xmax) + "," + std::to_string(e->ymax) +
                  " bytes=" + std::to_string(e->CoordBytes()) +
                  " bm=" + std::to_string(e->Bitmap() ? e->Bitmap() - e->Coords() : -1) + " xy=";
  for (size_t i = 0; i < e->CoordBytes(); ++i) s += std::to_string(e->Coords()[i]) + ".";
  s += " w=" + std::to_string(e->GetWidth()) + " pt=" + std::to_string(e->GetPathType()) +
       " ext=" + std::to_string(e->GetBgnExtnUU()) + "," + std::to_string(e->GetEndExtnUU()) +
       " str=" + (e->GetString() ? e->GetString() : "-") + " font=" + std::to_string(e->GetFont()) +
       " j=" + std::to_string(e->GetHJustify()) + std::to_string(e->GetVJustify()) +
       " mag=" + std::to_string(e->GetMag()) + " a=" + std::to_string(e->GetAngle()) +
       " refl=" + std::to_string(e->IsReflected()) + std::to_string(e->IsAbsMag()) + std::to_string(e->IsAbsAngle()) +
       " ref=" + std::to_string(e->GetRefNameIndex()) + " cr=" + std::to_string(e->GetCols()) + "," +
       std::to_string(e->GetRows());
  return s;
}

}  // namespace

// A finished element of every kind, packed or not, moves into one chunk with
// everything it had; the blocks it left and the chunk are released without a
// fault (the heap stops the process on a bad release).
TEST(CompactElement, EveryKindKeepsItsContentsInOneChunk) {
  struct Case {
    const char* what;
    int record;
    Pts pts;
    bool pack;
    // Undecorated cases check elements whose extension was never touched.
    bool decorated = true;
  };
  const Case cases[] = {
      {"rectangle", 8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}, true},
      {"polygon", 8, {0, 0, 300, 0, 300, 7, -5, 70000, 0, 0}, true},
      {"unpacked", 8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}, false},
      {"far points", 8, {INT32_MIN, 0, INT32_MAX, 0, INT32_MAX, 5, 0, 5, INT32_MIN, 0}, true},
      {"box", 45, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}, true},
      {"long path", 9, {0, 0, 100, 0, 100, 100, 200, 100, 200, 300, 0, 300}, true},
      {"short path", 9, {0, 0, 100, 0}, true},
      {"text", 12, {5, 6}, true},
      {"bare text", 12, {5, 6}, true, false},
      {"bare sref", 10, {7, 8}, true, false},
      {"sref", 10, {7, 8}, true},
      {"aref", 11, {0, 0, 100, 0, 0, 100}, true},
      {"no points", 8, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // want packs in place with PackXY; e goes through CompactElement, and both must read the same
    // through Seen.
    CGDSElement* want = Make(c.record, c.pts);
    if (c.decorated) Decorate(want);
    if (c.pack) want->PackXY();
    CGDSElement* e = Make(c.record, c.pts);
    if (c.decorated) Decorate(e);
    CGDSElement* one = CompactElement(e, c.pack);
    EXPECT_EQ(Seen(one), Seen(want));
    EXPECT_TRUE(one->flags & kElemCompact);
    EXPECT_TRUE(one->CoordsInline());
    // The extension is inline exactly for kinds whose ExtBytes is nonzero.
    EXPECT_EQ(one->ExtInline(), CGDSElement::ExtBytes(one->kind) != 0);
    EXPECT_EQ(Unpacked(one), c.pts);
    // Compacting an element already compacted returns the same pointer.
    EXPECT_EQ(CompactElement(one, true), one);  // already settled
    const TextInfo* t = one->GetTextInfo();
    const RefInfo* r = one->GetRefInfo();
    // Whichever of text or reference info the element has supplies the strans to check.
    if (const StransInfo* st = t ? t->strans : r ? r->strans : nullptr) {
      EXPECT_TRUE(one->InChunk(st));
      EXPECT_TRUE(one->InChunk(st->flagBytes));
    }
    if (t && c.decorated) {
      EXPECT_TRUE(one->InChunk(t->string));
      EXPECT_TRUE(one->InChunk(t->presentation));
    }
    Release(one);
    Release(want);
  }
}

// Edits after compaction give the points a block of their own; the
// extension's own blocks are replaced in place; releasing frees exactly the
// separate blocks.
TEST(CompactElement, EditsAfterCompaction) {
  CGDSElement* r = CompactElement(Make(8, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}), true);
  r->MoveVertex(2, 20, 20);
  EXPECT_FALSE(r->CoordsInline());
  EXPECT_EQ(Unpacked(r), (Pts{0, 0, 10, 0, 20, 20, 0, 10, 0, 0}));
  // Scaling by 2 about the origin doubles every coordinate: (20,20) becomes (40,40).
  r->ScaleAbout(2.0, 0, 0);
  EXPECT_EQ(Unpacked(r), (Pts{0, 0, 20, 0, 40, 40, 0, 20, 0, 0}));
  Release(r);

  // Plain points in the chunk, packed later: the chunk's bytes stay.
  CGDSElement* p = CompactElement(Make(9, {0, 0, 5, 0, 5, 5, 10, 5, 10, 10}), false);
  p->SetWidth(8);
  p->PackXY();
  // The points move to a block of their own while the path extension stays in the chunk, and the
  // width set after compaction reads back.
  EXPECT_FALSE(p->CoordsInline());
  EXPECT_TRUE(p->ExtInline());
  EXPECT_EQ(Unpacked(p), (Pts{0, 0, 5, 0, 5, 5, 10, 5, 10, 10}));
  EXPECT_EQ(p->GetWidth(), 8.0);
  Release(p);

  CGDSElement* t = Make(12, {1, 2});
  Decorate(t);
  t = CompactElement(t, true);
  t->SetReflection(false);  // the flags in the chunk change in place
  EXPECT_FALSE(t->IsReflected());
  EXPECT_TRUE(t->IsAbsMag());
  t->SetString("renamed");
  const unsigned char pres[2] = {0, 0x06};
  t->SetPresentation(pres, 2);
  const unsigned char strans[2] = {0, 0x04};
  t->SetStrans(strans, 2);
  t->MoveBy(3, 4);
  EXPECT_STREQ(t->GetString(), "renamed");
  EXPECT_EQ(t->GetHJustify(), 2);
  EXPECT_TRUE(t->IsAbsMag());
  // The new string lives outside the chunk.
  EXPECT_FALSE(t->InChunk(t->GetTextInfo()->string));
  // MoveBy(3, 4) moves the text's point (1,2) to (4,6).
  EXPECT_EQ(Unpacked(t), (Pts{4, 6}));
  Release(t);
  // Points given after compaction to an element that had none; a cleared
  // element is a record being built again.
  CGDSElement* n = NewElementRecord();
  n->SetElemType(kRecText);
  n = CompactElement(n, true);
  // A text compacted before it has points has none; AllocXY afterwards gives it room.
  EXPECT_EQ(n->Coords(), nullptr);
  n->AllocXY(1);
  n->SetXY(0, 3, 4);
  EXPECT_EQ(Unpacked(n), (Pts{3, 4}));
  n->Clear();
  EXPECT_EQ(n->Coords(), nullptr);
  n->SetElemType(kRecPath);
  n->AllocXY(2);
  // After Clear, a new type and AllocXY(2), both points start at zero.
  EXPECT_EQ(Unpacked(n), (Pts{0, 0, 0, 0}));
  Release(n);
}

// The blocks a compacted element leaves serve the next element built on the
// thread: they come back as fresh ones would, the points zeroed and the
// extension set up anew.
TEST(CompactElement, LeftBlocksServeTheNextElementClean) {
  CGDSElement* first = Make(9, {9, 9, 9, 99, 99, 99, 99, 9, 9, 9});
  Decorate(first);
  Release(CompactElement(first, true));
  CGDSElement* next = NewElementRecord();
  EXPECT_EQ(next->kind, kElemNone);
  EXPECT_EQ(next->Ext(), nullptr);
  EXPECT_EQ(next->flags, 0);
  next->SetElemType(kRecPath);
  // Making the recycled record a path must bring up zero width and ends, not the 40 and 3 that
  // Decorate gave the first element.
  EXPECT_EQ(next->GetWidth(), 0.0);
  EXPECT_EQ(next->GetBgnExtnUU(), 0.0);
  next->AllocXY(3);
  EXPECT_EQ(Unpacked(next), (Pts{0, 0, 0, 0, 0, 0}));
  Release(next);
}

namespace {

// The readers' builder: every point at once.
CGDSElement* MakeAtOnce(int recordType, const Pts& pts, CGDSStructure* owner) {
  auto* e = static_cast<CGDSElement*>(PrivateHeapAlloc(kElementRecordBytes));
  e->Init();
  e->SetStructure(owner);
  e->SetElemType(recordType);
  // Takes the flat x,y array and the point count at once.
  e->SetPoints(pts.data(), static_cast<unsigned>(pts.size() / 2));
  return e;
}

// A library plus a zeroed structure pointing at it, so each build's smallest steps land in a
// library of its own and two builds can be compared.
struct StepOwner {
  CGDSLib lib;
  CGDSStructure owner;
  StepOwner() {
    std::memset(static_cast<void*>(&owner), 0, sizeof owner);
    owner.lib = &lib;
  }
};

// What the points of an element settled in one chunk look like.
std::string Settled(const CGDSElement* e) {
  // Header, manhattan flag, span and the raw coordinate bytes; equal strings mean the same stored
  // form.
  std::string s = std::to_string(e->header) + "/" + std::to_string(e->flags & kElemManhattan) + "/" +
                  std::to_string(e->span) + "/";
  const unsigned char* c = e->Coords();
  return s + std::string(reinterpret_cast<const char*>(c), e->CoordBytes());
}

}  // namespace

// Points given at once end as points given one by one do: the same smallest
// steps, box and packed bytes (the packing EndPoints found is the one a plan
// from the stored points finds), whatever the shape.
TEST(PointsAtOnce, SettleAsPointsGivenOneByOne) {
  struct Case {
    const char* what;
    int record;
    Pts pts;
  };
  std::vector<Case> cases = {
      {"rectangle along x", 8, {0, 0, 10, 0, 10, 20, 0, 20, 0, 0}},
      {"rectangle along y", 8, {5, 5, 5, -20, -30, -20, -30, 5, 5, 5}},
      {"flat rectangle", 8, {0, 0, 10, 0, 10, 0, 0, 0, 0, 0}},
      {"box", 45, {0, 0, 10, 0, 10, 10, 0, 10, 0, 0}},
      {"five points, not a rectangle", 8, {0, 0, 10, 0, 10, 10, 0, 11, 0, 0}},
      {"rectangle of far corners", 8, {INT32_MIN, 0, INT32_MAX, 0, INT32_MAX, 5, INT32_MIN, 5, INT32_MIN, 0}},
      {"manhattan outline", 8, {0, 0, 300, 0, 300, 70000, 0, 70000, 0, 5, -9000000, 5}},
      {"diagonal", 8, {0, 0, 300, 0, 300, 7, -5, 70000, 0, 0}},
      {"both ends of the range", 8, {INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MIN}},
      {"three-byte negative", 8, {0, 0, -8388607, 0, -8388607, 1, 0, 1, 0, 0, 0, -8388608}},
      {"long path", 9, {0, 0, 100, 0, 100, 100, 200, 100, 200, 300, 0, 300}},
      {"short path", 9, {0, 0, 100, 0}},
      {"one point", 8, {3, 4}},
      {"text", 12, {5, 6}},
      {"aref", 11, {0, 0, 100, 0, 0, 100}},
  };
  std::mt19937 rng(3);
  for (int round = 0; round < 40; ++round) {
    Pts pts;
    // Rounds alternate between a span of ±5000000 and one of ±100, with 6 + round points each.
    const int32_t span = round % 2 ? 100 : 5000000;
    for (int i = 0; i < 6 + round; ++i) {
      pts.push_back(static_cast<int32_t>(rng() % (2 * span)) - span);
      // In rounds 0 and 1 of every four, y is the x just pushed mod 7, giving small, often
      // repeated y values.
      pts.push_back(round % 4 < 2 ? pts[pts.size() - 1] % 7 : static_cast<int32_t>(rng() % 1000));
    }
    cases.push_back({"random", 8, pts});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepOwner a, b;
    CGDSElement* want = Make(c.record, c.pts, &a.owner);
    CGDSElement* e = MakeAtOnce(c.record, c.pts, &b.owner);
    // The smallest steps gathered as points arrive must agree between the two ways of giving them.
    EXPECT_EQ(b.lib.minStepX, a.lib.minStepX);
    EXPECT_EQ(b.lib.minStepY, a.lib.minStepY);
    EXPECT_EQ(Unpacked(e), c.pts);
    if (c.record == 8 || c.record == 45) {
      // A boundary's box is known with its points.
      ASSERT_TRUE(e->flags & kElemBoxValid);
      want->CalcBBox();
      EXPECT_EQ((Pts{e->xmin, e->ymin, e->xmax, e->ymax}), (Pts{want->xmin, want->ymin, want->xmax, want->ymax}));
    }
    // Both go through CompactElement so their settled forms can be compared.
    want = CompactElement(want, true);
    e = CompactElement(e, true);
    EXPECT_EQ(Settled(e), Settled(want));
    EXPECT_EQ(Unpacked(e), c.pts);
    Release(e);
    Release(want);
  }
}

// Points changed after EndPoints are packed as they now stand; fewer points
// written than the room given are all the element has.
TEST(PointsAtOnce, ChangesAfterwardsAndShortWrites) {
  const Pts rect = {0, 0, 10, 0, 10, 20, 0, 20, 0, 0};
  const Pts moved = {0, 0, 10, 0, 10, 20, 0, 2000000, 0, 0};
  CGDSElement* e = MakeAtOnce(8, rect, nullptr);
  // Moving (0,20) to (0,2000000) after SetPoints breaks the rectangle; compaction packs the points
  // as they now stand.
  e->SetXY(3, 0, 2000000);
  e = CompactElement(e, true);
  EXPECT_EQ(Unpacked(e), moved);
  Release(e);

  e = MakeAtOnce(8, {0, 0, 10, 0, 10, 20, 0, 20, 0, 0, 0, 70000}, nullptr);
  // Dropping the sixth point, (0,70000), leaves the plain rectangle, which takes kRectAlongX.
  e->LimitNumPoints(5);
  e = CompactElement(e, true);
  EXPECT_EQ(e->GetDeltaWidth(), kRectAlongX);
  EXPECT_EQ(Unpacked(e), rect);
  Release(e);

  e = MakeAtOnce(8, rect, nullptr);
  e->PackXY();  // the plan of EndPoints serves PackXY as well
  EXPECT_EQ(e->GetDeltaWidth(), kRectAlongX);
  EXPECT_EQ(Unpacked(e), rect);
  Release(e);

  StepOwner o;
  e = static_cast<CGDSElement*>(PrivateHeapAlloc(kElementRecordBytes));
  e->Init();
  e->SetStructure(&o.owner);
  e->SetElemType(kRecBoundary);
  // Room for eight points, of which only three are written and ended.
  int32_t* xy = e->BeginPoints(8);
  const int32_t three[6] = {1, 1, 4, 1, 4, 9};
  std::memcpy(xy, three, sizeof three);
  e->EndPoints(3);
  EXPECT_EQ(Unpacked(e), (Pts{1, 1, 4, 1, 4, 9}));
  EXPECT_EQ((Pts{e->xmin, e->ymin, e->xmax, e->ymax}), (Pts{1, 1, 4, 9}));
  // From (1,1), (4,1), (4,9), the steps are 3 in x and 8 in y; zero steps do not count.
  EXPECT_EQ(o.lib.minStepX, 3);
  EXPECT_EQ(o.lib.minStepY, 8);
  // EndPoints called again, here with 4, throws CGDSError, as does asking BeginPoints for more
  // than kMaxElementPoints.
  EXPECT_THROW(e->EndPoints(4), CGDSError);
  EXPECT_THROW(e->BeginPoints(kMaxElementPoints + 1), CGDSError);
  Release(e);
}

// A finished path keeps its extensions only when one is set (or room for
// them was asked for): a two-point path then fits a 64-byte chunk; what was
// set reads back the same either way.
TEST(CompactElement, PathsKeepTheirEndsOnlyWhenTheyHaveThem) {
  struct Case {
    const char* what;
    int bgn, end;
    bool keep;
    size_t extSize;
  };
  // A path with no ends and no KeepPathEnds gets the smaller PathInfo; any end set, or
  // KeepPathEnds, gets PathBlock.
  const Case cases[] = {
      {"no ends", 0, 0, false, sizeof(PathInfo)},
      {"start only", 5, 0, false, sizeof(PathBlock)},
      {"end only", 0, -7, false, sizeof(PathBlock)},
      {"room kept", 0, 0, true, sizeof(PathBlock)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGDSElement* e = Make(kRecPath, {0, 0, 100, 0});
    e->SetPathType(4);
    e->SetWidth(10);
    e->SetBgnExtn(c.bgn);
    e->SetEndExtn(c.end);
    if (c.keep) e->KeepPathEnds();
    e->EnsureBBox();
    const Pts box = {e->xmin, e->ymin, e->xmax, e->ymax};
    e = CompactElement(e, true);
    EXPECT_EQ(e->ExtSize(), c.extSize);
    // The chunk spans the record, the extension and 16 bytes of points.
    EXPECT_EQ(e->span, sizeof(CGDSElement) + c.extSize + 16);
    EXPECT_EQ(e->GetBgnExtn(), c.bgn);
    EXPECT_EQ(e->GetEndExtn(), c.end);
    EXPECT_EQ(e->GetWidth(), 10.0);
    EXPECT_EQ(e->GetPathType(), 4);
    // Recomputing the box from the compacted element must match the box taken before.
    e->RecalcBBox();
    EXPECT_EQ((Pts{e->xmin, e->ymin, e->xmax, e->ymax}), box);
    // Ends set afterwards: where there is room, or 0.
    e->SetBgnExtn(0);
    // With PathBlock any end can be set afterwards. With PathInfo only 0 is accepted; 9 throws and
    // the end stays 0.
    if (c.extSize == sizeof(PathBlock)) {
      e->SetEndExtn(9);
      EXPECT_EQ(e->GetEndExtn(), 9);
    } else {
      EXPECT_THROW(e->SetEndExtn(9), CGDSError);
      EXPECT_EQ(e->GetEndExtn(), 0);
    }
    Release(e);
  }
}

// A shape finished in one step is the element the step by step build makes:
// the same chunk bytes (record, extension, points), box and smallest steps,
// packed or not, for rectangles, other boundaries, boxes and paths with and
// without ends.
TEST(FinishedShape, EqualsTheElementBuiltStepByStep) {
  struct Case {
    const char* what;
    int record;
    Pts pts;
    int width, pathType, bgn, end;
    bool keep;
  };
  const Pts rectX = {0, 0, 10, 0, 10, 20, 0, 20, 0, 0};
  std::vector<Case> cases = {
      {"rectangle along x", 8, rectX, 0, 0, 0, 0, false},
      {"rectangle along y", 8, {5, 5, 5, -20, -30, -20, -30, 5, 5, 5}, 0, 0, 0, 0, false},
      {"flat rectangle", 8, {0, 0, 10, 0, 10, 0, 0, 0, 0, 0}, 0, 0, 0, 0, false},
      {"rectangle of far corners", 8, {INT32_MIN, 0, INT32_MAX, 0, INT32_MAX, 5, INT32_MIN, 5, INT32_MIN, 0}, 0, 0, 0, 0, false},
      {"box", 45, rectX, 0, 0, 0, 0, false},
      {"five points, not a rectangle", 8, {0, 0, 10, 0, 10, 10, 0, 11, 0, 0}, 0, 0, 0, 0, false},
      {"manhattan outline", 8, {0, 0, 300, 0, 300, 70000, 0, 70000, 0, 5, -9000000, 5}, 0, 0, 0, 0, false},
      {"diagonal", 8, {0, 0, 300, 0, 300, 7, -5, 70000, 0, 0}, 0, 0, 0, 0, false},
      {"both ends of the range", 8, {INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MIN}, 0, 0, 0, 0, false},
      {"one point", 8, {3, 4}, 0, 0, 0, 0, false},
      {"two-point path", 9, {0, 0, 100, 0}, 40, 0, 0, 0, false},
      {"vertical path, round ends", 9, {7, 0, 7, -100}, 41, 1, 0, 0, false},
      {"path with its own ends", 9, {0, 0, 100, 0, 100, 50}, 10, 4, 5, -3, false},
      {"path keeping room for ends", 9, {0, 0, 100, 0}, 10, 4, 0, 0, true},
      {"path of no length", 9, {5, 5, 5, 5}, 0, 0, 0, 0, false},
      {"one-point path", 9, {5, 5}, 20, 2, 0, 0, false},
      {"long path", 9, {0, 0, 100, 0, 100, 100, 200, 100, 200, 300, 0, 300}, 30, 2, 0, 0, false},
      {"path going left, round ends", 9, {100, 0, 0, 0}, 30, 1, 0, 0, false},
      {"path down and right", 9, {0, 0, 0, -50, 70, -50}, 30, 2, 0, 0, false},
      {"path with skew ends", 9, {0, 0, 30, 40, 100, 40, 130, 0}, 30, 2, 0, 0, false},
      {"path ending where it turned", 9, {0, 0, 100, 0, 100, 0}, 30, 2, 0, 0, false},
      {"path of an unknown type", 9, {0, 0, 100, 0}, 30, 3, 0, 0, false},
  };
  // Paths of every type and direction, ends along an axis or skew.
  std::mt19937 rng(5);
  for (int round = 0; round < 300; ++round) {
    Pts pts = {static_cast<int32_t>(rng() % 2000) - 1000, static_cast<int32_t>(rng() % 2000) - 1000};
    const int n = 2 + static_cast<int>(rng() % 5);
    for (int k = 1; k < n; ++k) {
      const int32_t d = static_cast<int32_t>(rng() % 201) - 100;
      const unsigned how = rng() % 4;  // along x, along y, skew, repeated
      pts.push_back(pts[pts.size() - 2] + (how == 0 || how == 2 ? d : 0));
      pts.push_back(pts[pts.size() - 2] + (how == 1 || how == 2 ? d : 0));
    }
    const int type = static_cast<int>(rng() % 5);
    // Only type 4 gets ends, each in -30..30; one case in eight keeps room for ends.
    const int bgn = type == 4 ? static_cast<int>(rng() % 61) - 30 : 0, end = type == 4 ? static_cast<int>(rng() % 61) - 30 : 0;
    cases.push_back({"random path", 9, pts, static_cast<int>(rng() % 80), type, bgn, end, rng() % 8 == 0});
  }
  for (const Case& c : cases) {
    for (bool pack : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (pack ? ", packed" : ", plain"));
      const unsigned n = static_cast<unsigned>(c.pts.size() / 2);
      StepOwner a, b;
      // Both libraries start at steps 60 and 1000, so the comparison also shows how the points
      // lower them.
      a.lib.minStepX = b.lib.minStepX = 60;
      a.lib.minStepY = b.lib.minStepY = 1000;
      // Built step by step: empty element, attributes, BeginPoints/EndPoints with the box,
      // EnsureBBox, then CompactElement.
      CGDSElement* want = MakeAtOnce(c.record, {}, &a.owner);
      want->SetDataType(7);
      want->SetLayer(65535);
      if (c.record == kRecPath) {
        want->SetWidth(c.width);
        want->SetPathType(static_cast<int16_t>(c.pathType));
        want->SetBgnExtn(c.bgn);
        want->SetEndExtn(c.end);
        if (c.keep) want->KeepPathEnds();
      }
      int32_t* xy = want->BeginPoints(n);
      std::memcpy(xy, c.pts.data(), 8 * n);
      int32_t wantBox[4];
      want->EndPoints(n, wantBox);
      want->EnsureBBox();
      want = CompactElement(want, pack);

      const uint8_t kind = c.record == kRecPath ? kElemPath : c.record == kRecBox ? kElemBox : kElemBoundary;
      ShapeHead head{&a.owner, kind, 65535, 7, PathBlock{PathInfo{c.width, static_cast<int16_t>(c.pathType), 1, 0},
                                                          PathEnds{c.bgn, c.end}}, c.keep};
      int32_t* room = FinishedShapeRoom(n);
      std::memcpy(room, c.pts.data(), 8 * n);
      // The shape is made against b's library so that a's and b's steps can be compared.
      head.owner = &b.owner;
      int32_t box[4];
      CGDSElement* e = NewFinishedShape(head, room, n, pack, box);
      EXPECT_EQ(b.lib.minStepX, a.lib.minStepX);
      EXPECT_EQ(b.lib.minStepY, a.lib.minStepY);
      EXPECT_EQ(Pts(box, box + 4), Pts(wantBox, wantBox + 4));
      // Every byte the element uses, its owner aside.
      ASSERT_EQ(e->span, want->span);
      ASSERT_EQ(e->pointsAt, want->pointsAt);
      // Owners differ by construction; copying want's lets memcmp cover every used byte, up to the
      // end of the points.
      e->owner = want->owner;
      const size_t used = want->pointsAt + want->CoordBytes();
      EXPECT_EQ(std::memcmp(e, want, used), 0);
      EXPECT_EQ(Unpacked(e), c.pts);
      EXPECT_EQ(e->GetBgnExtn(), c.bgn);
      EXPECT_EQ(e->GetEndExtn(), c.end);
      Release(e);
      Release(want);
    }
  }
  // No point, too many, a path box beyond the range: the library's error.
  StepOwner o;
  ShapeHead head{&o.owner, kElemBoundary, 1, 0, PathBlock{}, false};
  int32_t* room = FinishedShapeRoom(2);
  // Zero points and more than kMaxElementPoints both throw.
  EXPECT_THROW(NewFinishedShape(head, room, 0, true), CGDSError);
  EXPECT_THROW(NewFinishedShape(head, room, kMaxElementPoints + 1, true), CGDSError);
  head.kind = kElemPath;
  head.path.info.width = 100;
  room[0] = INT32_MAX, room[1] = 0, room[2] = INT32_MAX, room[3] = 10;
  // With width 100, a path at x = INT32_MAX has a box reaching past the int32 range, so it throws.
  EXPECT_THROW(NewFinishedShape(head, room, 2, true), CGDSError);
}
