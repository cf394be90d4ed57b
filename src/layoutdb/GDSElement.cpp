/*
 * Builds, edits and reads layout element records: boundaries, boxes, paths, texts and structure
 * references. SetElemType gives a record its kind and, for paths, texts and references, an
 * extension block. Points then come through AllocXY and SetXY, or through BeginPoints and
 * SetPoints, and CalcBBox turns them into the cached box in database units. Release hands a
 * non-compact record's blocks to one spare slot per block kind in thread_local storage, which
 * NewElementRecord, NewExt and NewCoordBlock on the same thread take before asking the private
 * heap. Coordinates are stored as 32-bit integers, while sums are done in 64 bits and checked, so
 * an out-of-range result throws CGDSError and is never wrapped.
 */
#include "layoutdb/GDSElement.h"

#include <new>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Host.h"
#include "base/LayoutError.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/PrivateHeap.h"

int32_t* MutableUnpackXY(const CGDSElement* e);  // PackedXY.cpp

namespace {

constexpr double kDegToRad = 0.017453292519943295;

inline bool FitsI32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

[[noreturn]] void RangeError(const char* what) {
  throw CGDSError::Format("GDSError", "%s outside the 32-bit coordinate range", what);
}

int32_t CheckedI32(int64_t v, const char* what) {
  if (!FitsI32(v)) RangeError(what);
  return static_cast<int32_t>(v);
}

// The negated range test also rejects NaN, because every comparison with NaN is false.
int32_t CheckedI32(double v, const char* what) {
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) RangeError(what);
  return static_cast<int32_t>(v);
}

// An owned copy of at least two bytes (shorter payloads padded with zeros).
unsigned char* CopyPayload(const unsigned char* bytes, int length) {
  // A null source or a length of zero or less copies nothing, but the block still gets two bytes,
  // so callers may always read index 1.
  size_t n = length > 0 && bytes ? static_cast<size_t>(length) : 0;
  unsigned char* copy = HeapBytes(std::max<size_t>(n, 2));
  if (n) std::memcpy(copy, bytes, n);
  return copy;
}


// Integer box grown point by point in 64 bits.
struct Box64 {
  // Kept in 64 bits so that adding half widths and extensions to 32-bit coordinates cannot
  // overflow before CheckedI32 narrows the result.
  int64_t x1, y1, x2, y2;
  void Add(int64_t x, int64_t y) {
    x1 = std::min(x1, x);
    x2 = std::max(x2, x);
    y1 = std::min(y1, y);
    y2 = std::max(y2, y);
  }
};

// Start and end caps of a path (box corners only for axis-parallel ends).
inline void AddCap(Box64& b, int64_t x, int64_t y, int64_t ox, int64_t oy, int pathType, int64_t h, int64_t extn,
            bool start) {
  // e is how far the cap reaches past the end point along the path: half the width for types 1 and
  // 2, the given extension for type 4, and nothing for other types.
  int64_t e = 0;
  if (pathType == 1 || pathType == 2) e = h;
  if (pathType == 4) e = extn;
  // The end and its neighbour coincide, so no direction is known. Each type adds its own fixed
  // corners, e.g. type 2 at (5,5) with h=2 adds (7,7) and (3,3).
  if (x == ox && y == oy) {
    switch (pathType) {
      case 0:
      case 1:
        b.Add(x, y + h);
        b.Add(x, y - h);
        break;
      case 2:
        b.Add(x + h, y + h);
        b.Add(x - h, y - h);
        break;
      case 4:
        b.Add(start ? x - extn : x + extn, y + h);
        b.Add(x, y - h);
        break;
      default: b.Add(x, y);
    }
  } else if (x == ox) {
    // Vertical end: the cap goes away from the neighbouring point.
    int64_t yc = (oy < y) ? y + e : y - e;
    b.Add(x + h, yc);
    b.Add(x - h, yc);
  } else if (y == oy) {
    // Horizontal end: for end (10,0), neighbour (4,0), h=2 and e=2, ox<x gives xc=12, so the
    // corners (12,2) and (12,-2) are added.
    int64_t xc = (ox < x) ? x + e : x - e;
    b.Add(xc, y + h);
    b.Add(xc, y - h);
  } else {
    // A slanted end only adds the end point itself, so the cap's width is not in the box.
    b.Add(x, y);
  }
}

// The blocks elements left behind on this thread, for its next element.
struct BuildSpares {
  // At most one spare of each kind is held. The destructor frees them when the thread ends, and
  // ReleaseBuildSpares frees them earlier.
  CGDSElement* record = nullptr;
  void* ext[3] = {};  // path, text and reference extensions
  unsigned char* coords = nullptr;
  size_t coordBytes = 0;  // coords holds at least this many bytes
  ~BuildSpares() { Release(); }
  void Release() {
    PrivateHeapFree(record);
    record = nullptr;
    for (void*& x : ext) {
      PrivateHeapFree(x);
      x = nullptr;
    }
    PrivateHeapFree(coords);
    coords = nullptr;
    coordBytes = 0;
  }
};

thread_local BuildSpares t_spares;

// The kinds map to the slots of BuildSpares::ext; the two reference kinds share slot 2 because
// both use RefInfo.
int ExtSlot(uint8_t kind) {
  switch (kind) {
    case kElemPath: return 0;
    case kElemText: return 1;
    case kElemSRef:
    case kElemARef: return 2;
    default: return -1;
  }
}

// An extension record of the kind's slot, spare or new.
template <class T>
T* NewExt(uint8_t kind, const T& value) {
  // kind must be a path, text or reference kind; any other kind gives slot -1.
  void*& spare = t_spares.ext[ExtSlot(kind)];
  void* p = spare;
  spare = nullptr;
  if (!p && !(p = PrivateHeapAlloc(sizeof(T)))) throw std::bad_alloc();
  // The spare or new block is taken out of the slot before construction, so it is never handed out
  // twice.
  return new (p) T(value);
}

// n bytes for points (zeroed when clear is set), from the spare block when it
// is large enough.
unsigned char* NewCoordBlock(size_t n, bool clear = true) {
  BuildSpares& s = t_spares;
  // A spare smaller than n stays in its slot for a later, smaller request, and a new block is
  // allocated.
  if (s.coords && s.coordBytes >= n) {
    unsigned char* p = s.coords;
    s.coords = nullptr;
    s.coordBytes = 0;
    if (clear) std::memset(p, 0, n);
    return p;
  }
  void* p = clear ? PrivateHeapCalloc(n, 1) : PrivateHeapAlloc(n);
  if (!p) throw std::bad_alloc();
  return static_cast<unsigned char*>(p);
}

}  // namespace

// Keeps the separate blocks of e (not compact; its extension's own blocks
// already gone or handed on) for this thread's next element, or frees them.
void KeepBuildBlocks(CGDSElement* e) {
  BuildSpares& s = t_spares;
  CGDSElement::BuildBlocks* b = e->Blocks();
  // An extension goes to its kind's slot only when that slot is empty; otherwise it is freed.
  if (b->ext) {
    int k = ExtSlot(e->kind);
    if (k >= 0 && !s.ext[k])
      s.ext[k] = b->ext;
    else
      PrivateHeapFree(b->ext);
  }
  if (b->coords) {
    // The usable size is stored so that a later NewCoordBlock can reuse the block for any request
    // up to that size, not just the size first asked for.
    size_t n = PrivateHeapUsableSize(b->coords);
    // Of the old spare and the new block, the larger one is kept.
    if (!s.coords || n > s.coordBytes) {
      PrivateHeapFree(s.coords);
      s.coords = b->coords;
      s.coordBytes = n;
    } else {
      PrivateHeapFree(b->coords);
    }
  }
  if (!s.record)
    s.record = e;
  else
    PrivateHeapFree(e);
}

void ReleaseBuildSpares() { t_spares.Release(); }

CGDSElement* NewElementRecord() {
  CGDSElement* e = t_spares.record;
  t_spares.record = nullptr;
  // Every record takes kElementRecordBytes whether it was spare or new, so any spare record fits
  // any element.
  if (!e && !(e = static_cast<CGDSElement*>(PrivateHeapAlloc(kElementRecordBytes)))) ThrowOutOfMemory();
  e->Init();
  return e;
}

CGDSElement* NewElementCopy(const CGDSElement& from, void* ext, unsigned char* coords) {
  CGDSElement* e = NewElementRecord();
  // The whole record is copied, then the compact and points-apart flags and the offsets are
  // cleared, because the copy's points and extension now live in the separate blocks given here.
  std::memcpy(static_cast<void*>(e), &from, sizeof(CGDSElement));
  e->flags &= static_cast<uint8_t>(~(kElemCompact | kElemPointsApart));
  e->pointsAt = 0;
  e->span = 0;
  *e->Blocks() = CGDSElement::BuildBlocks{coords, ext};
  return e;
}

// ---------------------------------------------------------------- life cycle

void CGDSElement::Init() {
  // An empty box has min at INT32_MAX and max at INT32_MIN; GetBBox treats xmin == INT32_MAX as
  // "no box".
  xmin = ymin = INT32_MAX;
  xmax = ymax = INT32_MIN;
  owner = nullptr;
  header = 0;
  layer = 0;
  datatype = 0;
  kind = kElemNone;
  flags = 0;
  pointsAt = 0;
  span = 0;
  *Blocks() = BuildBlocks{nullptr, nullptr};
}

void CGDSElement::SetStructure(CGDSStructure* s) {
  // A null structure leaves the current owner in place.
  if (s) owner = s;
}

void CGDSElement::SetElemType(int t) {
  // A finished element has no room for another extension: it starts afresh.
  if (flags & kElemCompact) Clear();
  // The extension pointer is written by reference, so each case below installs its new block
  // straight into the record.
  void*& ext = Blocks()->ext;
  switch (t) {
    case kRecBoundary: kind = kElemBoundary; break;
    case kRecBox: kind = kElemBox; break;
    case kRecPath:
      // A new path starts with both extensions 0, the ends-follow bit set (so PathEnds can be
      // written) and pathType 0; datatype is reset.
      ext = NewExt(kElemPath, PathBlock{PathInfo{0, 0, 1, kPathEndsFollow}, PathEnds{0, 0}});
      datatype = 0;
      kind = kElemPath;
      break;
    case kRecText:
      ext = NewExt(kElemText, TextInfo{0, nullptr, 0, 0, 0, nullptr, nullptr});
      datatype = 0;
      kind = kElemText;
      break;
    case kRecSRef:
    case kRecARef:
      // The nameIndex of -1 marks "no name yet", which GetRefName tests for; both reference kinds
      // take slot 2.
      ext = NewExt(kElemSRef, RefInfo{-1, 0, 0, nullptr, nullptr});
      flags |= kElemIsRef;
      kind = t == kRecSRef ? kElemSRef : kElemARef;
      break;
    default:
      throw CGDSError::Format("GDSError", "CGDSElement::SetElemType unknown elem. type %d line %d", t, 352);
  }
}

void CGDSElement::Clear() {
  // Whether the blocks lie in the record's chunk is read before either goes.
  const bool compact = (flags & kElemCompact) != 0;
  // The points go first: FreeCoordBlock drops any cached plan and the Manhattan flag together with
  // the block.
  FreeCoordBlock();
  FreeExtParts();
  if (!compact) PrivateHeapFree(Blocks()->ext);  // plain records: nothing to destroy
  // A compact chunk has room for the two pointers of a record being built.
  *Blocks() = BuildBlocks{nullptr, nullptr};
  header = 0;
  flags = 0;
  pointsAt = 0;
  span = 0;
}

void CGDSElement::FreeOwn(void* block) const {
  // Blocks inside a compact record's own chunk are released with the record, so only outside
  // blocks are freed here.
  if (!InChunk(block)) PrivateHeapFree(block);
}

void CGDSElement::FreeStransOf(StransInfo* s) const {
  if (!s) return;
  // The flag bytes are freed before the StransInfo that points to them.
  FreeOwn(s->flagBytes);
  FreeOwn(s);
}

void CGDSElement::FreeExtParts() {
  void* ext = Ext();
  if (!ext) return;
  switch (kind) {
    case kElemText: {
      TextInfo* t = static_cast<TextInfo*>(ext);
      FreeOwn(t->presentation);
      FreeOwn(t->string);
      FreeStransOf(t->strans);
      // The pointers are nulled so that a later Clear or Release on the same extension does not
      // free them again.
      t->presentation = nullptr;
      t->string = nullptr;
      t->strans = nullptr;
      break;
    }
    case kElemSRef:
    case kElemARef:
      FreeStransOf(static_cast<RefInfo*>(ext)->strans);
      static_cast<RefInfo*>(ext)->strans = nullptr;
      break;
    default: break;
  }
}

void CGDSElement::Release() {
  // A compact record's blocks share its chunk, so the whole chunk is freed; plain records keep
  // their blocks for reuse on this thread.
  if (flags & kElemCompact) {
    Clear();
    PrivateHeapFree(this);
    return;
  }
  FreeExtParts();
  KeepBuildBlocks(this);
}

size_t CGDSElement::ExtBytes(uint8_t k) {
  switch (k) {
    case kElemPath: return sizeof(PathBlock);
    case kElemText: return sizeof(TextInfo);
    case kElemSRef:
    case kElemARef: return sizeof(RefInfo);
    default: return 0;
  }
}

void CGDSElement::FreeCoordBlock() {
  ForgetPlan();
  // Points stored inside the record (CoordsInline) belong to its chunk and are not freed
  // separately.
  if (!CoordsInline()) PrivateHeapFree(Coords());
  SetCoords(nullptr);
  flags &= static_cast<uint8_t>(~kElemManhattan);
}

// A compact element keeps a block of its own where its points stood (there is
// room for an address: see CompactElement).
void CGDSElement::SetCoords(unsigned char* block) {
  if (!(flags & kElemCompact)) {
    Blocks()->coords = block;
    return;
  }
  flags |= kElemPointsApart;
  // memcpy writes the address into the record's bytes at pointsAt, where the point data stood,
  // with no alignment needed; kElemPointsApart tells readers to follow it.
  std::memcpy(reinterpret_cast<unsigned char*>(this) + pointsAt, &block, sizeof block);
}

RefInfo* CGDSElement::GetRefInfo() const {
  return (kind == kElemSRef || kind == kElemARef) ? static_cast<RefInfo*>(Ext()) : nullptr;
}
TextInfo* CGDSElement::GetTextInfo() const { return kind == kElemText ? static_cast<TextInfo*>(Ext()) : nullptr; }
PathInfo* CGDSElement::GetPathInfo() const { return kind == kElemPath ? static_cast<PathInfo*>(Ext()) : nullptr; }

namespace {
PathEnds* EndsOf(PathInfo* p) {
  // PathEnds exists only when kPathEndsFollow is set; a finished path without it has only its
  // PathInfo.
  return p && (p->ends & kPathEndsFollow) ? &reinterpret_cast<PathBlock*>(p)->ends : nullptr;
}
}  // namespace

int32_t CGDSElement::GetBgnExtn() const {
  const PathEnds* e = EndsOf(GetPathInfo());
  return e ? e->bgnExtn : 0;
}
int32_t CGDSElement::GetEndExtn() const {
  const PathEnds* e = EndsOf(GetPathInfo());
  return e ? e->endExtn : 0;
}
void CGDSElement::KeepPathEnds() {
  if (PathInfo* p = GetPathInfo()) p->ends |= kPathEndsKept;
}

size_t CGDSElement::ExtSize() const {
  // A path's size depends on whether its ends follow, so it cannot use the fixed size from
  // ExtBytes.
  if (const PathInfo* p = GetPathInfo()) return (p->ends & kPathEndsFollow) ? sizeof(PathBlock) : sizeof(PathInfo);
  return Ext() ? ExtBytes(kind) : 0;
}

// --------------------------------------------------------------- coordinates

void CGDSElement::AllocXY(int n) {
  // n is checked as unsigned, so any negative value or any count above kMaxElementPoints is
  // refused before memory is touched.
  if (n < 0 || static_cast<uint32_t>(n) > kMaxElementPoints)
    throw CGDSError::Format("GDSError", "CGDSElement::AllocXY bad number of points %d", n);
  FreeCoordBlock();
  // The count is zeroed before allocating, so if NewCoordBlock throws, the element is left with no
  // block and a count of 0, not a count with no points behind it.
  header = 0;
  // 8 bytes per point (two int32); the block is zeroed, so points not yet set read as (0,0).
  // header then holds twice the point count.
  SetCoords(NewCoordBlock(8 * static_cast<size_t>(n)));
  header = 2u * static_cast<uint32_t>(n);
}

void CGDSElement::SetXY(unsigned i, int x, int y) {
  unsigned n = GetNumPoints();
  unsigned char* coords = Coords();
  // Only unpacked points can be written: a nonzero delta width means the block holds packed
  // deltas, not 8-byte pairs.
  if (!coords || GetDeltaWidth() != 0 || i >= n)
    throw CGDSError::Format("GDSError", "CGDSElement::SetXY point %u outside the %u allocated", i, n);
  ForgetPlan();
  int32_t xy[2] = {x, y};
  std::memcpy(coords + 8 * static_cast<size_t>(i), xy, 8);
  // After storing, the library's smallest nonzero step between neighbouring points is updated.
  // Example: previous (0,0), new (3,7), minStepX 10 and minStepY 5: dx=3 lowers minStepX to 3,
  // dy=7 leaves minStepY at 5. A zero step is never recorded.
  if (i == 0 || !owner || !owner->lib) return;
  int32_t prev[2];
  std::memcpy(prev, coords + 8 * static_cast<size_t>(i - 1), 8);
  CGDSLib* lib = owner->lib;
  int64_t dx = std::llabs(int64_t(x) - prev[0]);
  int64_t dy = std::llabs(int64_t(y) - prev[1]);
  if (dx > 0 && dx < lib->minStepX) lib->minStepX = static_cast<int32_t>(dx);
  if (dy > 0 && dy < lib->minStepY) lib->minStepY = static_cast<int32_t>(dy);
}

int32_t* CGDSElement::BeginPoints(unsigned n) {
  if (n > kMaxElementPoints)
    throw CGDSError::Format("GDSError", "CGDSElement::BeginPoints bad number of points %u", n);
  FreeCoordBlock();
  header = 0;
  // The block is not zeroed, because the caller is expected to write all n points before
  // EndPoints.
  unsigned char* block = NewCoordBlock(8 * static_cast<size_t>(n), false);
  SetCoords(block);
  header = 2u * n;
  // Heap blocks are 8-byte aligned.
  return reinterpret_cast<int32_t*>(block);
}

void CGDSElement::SetPoints(const int32_t* xy, unsigned n) {
  int32_t* to = BeginPoints(n);
  if (n) std::memcpy(to, xy, 8 * static_cast<size_t>(n));
  EndPoints(n);
}

void CGDSElement::SetNumPoints(int n) {
  // Only shortens a plain block: a longer count would read past it.
  if (n < 0 || GetDeltaWidth() != 0 || static_cast<unsigned>(n) > GetNumPoints())
    throw CGDSError::Format("GDSError", "CGDSElement::SetNumPoints bad number of points %d", n);
  ForgetPlan();
  header = 2u * static_cast<uint32_t>(n);
}

void CGDSElement::LimitNumPoints(unsigned n) {
  if (GetDeltaWidth() == 0 && n < GetNumPoints()) {
    ForgetPlan();
    header = 2u * n;
  }
}

bool CGDSElement::GetFirstXY(int* x, int* y) const {
  const unsigned char* coords = Coords();
  if (!coords || GetNumPoints() == 0) return false;
  int32_t xy[2];
  // The first pair is read with memcpy, so the block needs no particular alignment here.
  std::memcpy(xy, coords, 8);
  if (x) *x = xy[0];
  if (y) *y = xy[1];
  return true;
}

// ---------------------------------------------------------------- attributes

StransInfo* CGDSElement::Strans() const {
  if (TextInfo* t = GetTextInfo()) return t->strans;
  if (RefInfo* r = GetRefInfo()) return r->strans;
  return nullptr;
}

StransInfo* CGDSElement::EnsureStrans() {
  StransInfo** slot = nullptr;
  // An element has at most one of TextInfo and RefInfo, so at most one slot is chosen.
  if (TextInfo* t = GetTextInfo()) slot = &t->strans;
  if (RefInfo* r = GetRefInfo()) slot = &r->strans;
  if (!slot) return nullptr;
  // A new StransInfo has mag 1 and angle 0 with no flag bytes, so the flag getters read false
  // until flags are set.
  if (!*slot) *slot = HeapNew(StransInfo{nullptr, 1.0, 0.0});
  return *slot;
}

uint16_t CGDSElement::GetDataType() const {
  // For texts, GetDataType returns the text type; other kinds return the record's datatype field.
  if (TextInfo* t = GetTextInfo()) return t->textType;
  return datatype;
}
int16_t CGDSElement::GetPathType() const {
  PathInfo* p = GetPathInfo();
  return p ? p->pathType : 0;
}
double CGDSElement::GetWidth() const {
  PathInfo* p = GetPathInfo();
  return p ? p->width : 1.0;
}
// An absolute width (given negative in the file) is handed on as stored.
// Widths and extensions are in database units whether the width was given as
// relative or absolute: "absolute" only keeps references' magnification off it.
double CGDSElement::GetWidthUU() const {
  PathInfo* p = GetPathInfo();
  if (!p) return 1.0;
  return p->width * GetUserUnits();
}
double CGDSElement::GetBgnExtnUU() const {
  if (!GetPathInfo()) return 0.0;
  return GetBgnExtn() * GetUserUnits();
}
double CGDSElement::GetEndExtnUU() const {
  if (!GetPathInfo()) return 0.0;
  return GetEndExtn() * GetUserUnits();
}
uint16_t CGDSElement::GetTextType() const {
  TextInfo* t = GetTextInfo();
  return t ? t->textType : 0;
}
const char* CGDSElement::GetString() const {
  TextInfo* t = GetTextInfo();
  return t ? t->string : nullptr;
}
int CGDSElement::GetFont() const {
  TextInfo* t = GetTextInfo();
  return t ? t->font : 0;
}
int CGDSElement::GetVJustify() const {
  TextInfo* t = GetTextInfo();
  return t ? t->vJustify : 0;
}
int CGDSElement::GetHJustify() const {
  TextInfo* t = GetTextInfo();
  return t ? t->hJustify : 0;
}
double CGDSElement::GetMag() const {
  StransInfo* s = Strans();
  return s ? s->mag : 1.0;
}
double CGDSElement::GetAngle() const {
  StransInfo* s = Strans();
  return s ? s->angle : 0.0;
}
bool CGDSElement::IsReflected() const {
  StransInfo* s = Strans();
  // Any nonzero first flag byte counts as reflected; SetReflection uses bit 0x80 of it.
  return s && s->flagBytes && s->flagBytes[0] != 0;
}
bool CGDSElement::IsAbsAngle() const {
  StransInfo* s = Strans();
  return s && s->flagBytes && (s->flagBytes[1] & 0x02);
}
bool CGDSElement::IsAbsMag() const {
  StransInfo* s = Strans();
  return s && s->flagBytes && (s->flagBytes[1] & 0x04);
}
int16_t CGDSElement::GetCols() const {
  RefInfo* r = GetRefInfo();
  return r ? r->cols : -1;
}
int16_t CGDSElement::GetRows() const {
  RefInfo* r = GetRefInfo();
  return r ? r->rows : -1;
}
const char* CGDSElement::GetRefName() const {
  RefInfo* r = GetRefInfo();
  // Index -1 (unset) or a record with no owning library gives no name.
  if (!r || r->nameIndex == -1 || !owner || !owner->lib) return nullptr;
  return owner->lib->GetSName(r->nameIndex);
}
int CGDSElement::GetRefNameIndex() const {
  RefInfo* r = GetRefInfo();
  return r ? r->nameIndex : -1;
}
CGDSStructure* CGDSElement::GetRefStructure() const {
  RefInfo* r = GetRefInfo();
  return r ? r->target : nullptr;
}

void CGDSElement::SetTextType(uint16_t t) {
  if (TextInfo* ti = GetTextInfo()) ti->textType = t;
}
void CGDSElement::SetPathType(int16_t t) {
  if (PathInfo* p = GetPathInfo()) p->pathType = t;
}
void CGDSElement::SetWidth(int w) {
  PathInfo* p = GetPathInfo();
  if (!p) return;
  // A negative width is stored as its magnitude with relative cleared. Negating in 64 bits means
  // -10 becomes 10, while INT32_MIN, whose magnitude 2^31 does not fit, throws. A positive width
  // leaves relative as it was.
  if (w < 0) {
    p->width = CheckedI32(-int64_t(w), "Path width");
    p->relative = 0;
  } else {
    p->width = w;
  }
}
namespace {
// The ends of a path to set one to v; null when there is nothing to set (not
// a path, or a compact path without ends given 0).
PathEnds* EndsToSet(PathInfo* p, int v) {
  if (!p) return nullptr;
  if (PathEnds* e = EndsOf(p)) return e;
  // Setting 0 on a path with no room for ends is allowed, since 0 is what GetBgnExtn and
  // GetEndExtn already report for such a path.
  if (v == 0) return nullptr;
  throw CGDSError::Format("GDSError", "Path extension %d set on a finished path without room for it", v);
}
}  // namespace

void CGDSElement::SetBgnExtn(int e) {
  if (PathEnds* ends = EndsToSet(GetPathInfo(), e)) ends->bgnExtn = e;
}
void CGDSElement::SetEndExtn(int e) {
  if (PathEnds* ends = EndsToSet(GetPathInfo(), e)) ends->endExtn = e;
}

void CGDSElement::SetPresentation(const unsigned char* bytes, int length) {
  TextInfo* t = GetTextInfo();
  if (!t) return;
  FreeOwn(t->presentation);
  // The pointer is cleared before copying, so if CopyPayload throws, the record holds no pointer
  // to freed memory.
  t->presentation = nullptr;
  t->presentation = CopyPayload(bytes, length);
  // Vertical and horizontal code 3 mean middle and centre.
  static const int kJustify[4] = {0, 1, 2, 1};
  // Byte 1 always exists because CopyPayload allocates at least two bytes. Example: b=0x16 gives
  // font (0x16>>4)&3=1, vJustify table[(0x04)>>2]=1 and hJustify table[2]=2.
  unsigned char b = t->presentation[1];
  t->font = (b >> 4) & 3;
  t->vJustify = kJustify[(b & 0x0C) >> 2];
  t->hJustify = kJustify[b & 0x03];
}

void CGDSElement::SetString(const char* s) {
  TextInfo* t = GetTextInfo();
  // A null string is ignored and the old string is kept.
  if (!t || !s) return;
  FreeOwn(t->string);
  t->string = nullptr;
  size_t n = std::strlen(s);
  char* copy = reinterpret_cast<char*>(HeapBytes(n + 1));
  std::memcpy(copy, s, n + 1);
  t->string = copy;
}

void CGDSElement::SetFont(int f) {
  if (TextInfo* t = GetTextInfo()) t->font = f;
}
void CGDSElement::SetVJustify(int v) {
  if (TextInfo* t = GetTextInfo()) t->vJustify = v;
}
void CGDSElement::SetHJustify(int h) {
  if (TextInfo* t = GetTextInfo()) t->hJustify = h;
}

void CGDSElement::SetStrans(const unsigned char* bytes, int length) {
  StransInfo** slot = nullptr;
  if (TextInfo* t = GetTextInfo()) slot = &t->strans;
  if (RefInfo* r = GetRefInfo()) slot = &r->strans;
  if (!slot) return;
  // The old StransInfo and its flags are dropped whole, so a previously set mag or angle goes back
  // to 1 and 0.
  FreeStransOf(*slot);
  *slot = nullptr;
  StransInfo* s = HeapNew(StransInfo{nullptr, 1.0, 0.0});
  *slot = s;
  // The length is masked to 16 bits before copying.
  s->flagBytes = CopyPayload(bytes, length & 0xFFFF);
}

void CGDSElement::SetMag(double m) {
  if (StransInfo* s = EnsureStrans()) s->mag = m;
}
void CGDSElement::SetAngle(double a) {
  if (StransInfo* s = EnsureStrans()) s->angle = a;
}

namespace {
void SetStransBit(StransInfo* s, int byte, unsigned char bit, bool on) {
  if (!s) return;
  // Flag bytes are created on first use with room for both bytes indexed here.
  if (!s->flagBytes) s->flagBytes = HeapBytes(2);
  if (on)
    s->flagBytes[byte] |= bit;
  else
    s->flagBytes[byte] &= static_cast<unsigned char>(~bit);
}
}  // namespace

// These setters use Strans(), not EnsureStrans(), so on an element with no transform yet they do
// nothing.
void CGDSElement::SetReflection(bool on) { SetStransBit(Strans(), 0, 0x80, on); }
void CGDSElement::SetAbsMag(bool on) { SetStransBit(Strans(), 1, 0x04, on); }
void CGDSElement::SetAbsAngle(bool on) { SetStransBit(Strans(), 1, 0x02, on); }

void CGDSElement::SetColRow(int16_t cols, int16_t rows) {
  if (RefInfo* r = GetRefInfo()) {
    r->cols = cols;
    r->rows = rows;
  }
}
void CGDSElement::SetRefNameIndex(int index) {
  if (RefInfo* r = GetRefInfo()) r->nameIndex = index;
}
void CGDSElement::SetRefStructure(CGDSStructure* s) {
  RefInfo* r = GetRefInfo();
  // A null target is ignored and the current target is kept.
  if (r && s) r->target = s;
}

// ------------------------------------------------------ units, boxes, placing

CGDSLib* CGDSElement::GetLib() const { return owner ? owner->lib : nullptr; }

double CGDSElement::GetUserUnits() const {
  CGDSLib* lib = GetLib();
  return lib ? lib->userUnits : 1.0;
}

bool CGDSElement::GetBBox(DPoint* lo, DPoint* hi) const {
  // Without a box, only lo->x is set (to the largest int value) and hi is left as it was.
  if (xmin == INT32_MAX) {
    if (lo) lo->x = 2147483647.0;
    return false;
  }
  double u = GetUserUnits();
  if (lo) *lo = DPoint{xmin * u, ymin * u};
  if (hi) *hi = DPoint{xmax * u, ymax * u};
  return true;
}

void CGDSElement::OffsetBBox(int dx, int dy) {
  // Each side is summed in 64 bits and checked, so a shift that pushes the box out of int32 range
  // throws.
  xmin = CheckedI32(int64_t(xmin) + dx, "Element box");
  xmax = CheckedI32(int64_t(xmax) + dx, "Element box");
  ymin = CheckedI32(int64_t(ymin) + dy, "Element box");
  ymax = CheckedI32(int64_t(ymax) + dy, "Element box");
}

// The box CalcBBox gives an element of kind with the n >= 1 plain points p
// (path: its block, null for other kinds; bgn and end its extensions); the
// box of the points is given in pointsBox, or found.
void ElementBoxOf(uint8_t kind, const int32_t* p, unsigned n, const PathInfo* path, int32_t bgn, int32_t end,
                  const int32_t* pointsBox, int32_t out[4]) {
  // p[0..1] seeds the box, so n must be at least 1; when pointsBox is given, the loop over all
  // points is skipped.
  int32_t x1 = p[0], y1 = p[1], x2 = x1, y2 = y1;
  if (pointsBox) {
    x1 = pointsBox[0], y1 = pointsBox[1], x2 = pointsBox[2], y2 = pointsBox[3];
  } else {
    for (unsigned i = 1; i < n; ++i) {
      x1 = std::min(x1, p[2 * i]), x2 = std::max(x2, p[2 * i]);
      y1 = std::min(y1, p[2 * i + 1]), y2 = std::max(y2, p[2 * i + 1]);
    }
  }
  Box64 b{x1, y1, x2, y2};
  // A path of no length has all its points in one place.
  const bool noLength = x1 == x2 && y1 == y2;
  if (path && n >= 2) {
    // Integer half width: width 5 gives h=2, so odd widths lose half a unit on each side.
    const int64_t h = path->width / 2;
    const unsigned last = 2 * (n - 1);
    AddCap(b, p[0], p[1], p[2], p[3], path->pathType, h, bgn, true);
    AddCap(b, p[last], p[last + 1], p[last - 2], p[last - 1], path->pathType, h, end, false);
  }
  if (kind == kElemText) {
    b.x1 -= 3;
    b.y1 -= 3;
    b.x2 += 3;
    b.y2 += 3;
  } else if (path && noLength) {
    if (b.x1 == b.x2) b.x2 += 1;
    if (b.y1 == b.y2) b.y2 += 1;
  }
  // The grown 64-bit box is narrowed here; a box that no longer fits in int32 throws.
  out[0] = CheckedI32(b.x1, "Element box"), out[1] = CheckedI32(b.y1, "Element box");
  out[2] = CheckedI32(b.x2, "Element box"), out[3] = CheckedI32(b.y2, "Element box");
}

void CGDSElement::CalcBBox() {
  if (header == 0) return;
  // Plain points are read where they stand (8-byte aligned in every block).
  const int32_t* p = GetDeltaWidth() == 0 ? reinterpret_cast<const int32_t*>(Coords()) : UnpackXY();
  unsigned n = GetNumPoints();
  if (!p || n == 0) return;
  int32_t box[4];
  ElementBoxOf(kind, p, n, GetPathInfo(), GetBgnExtn(), GetEndExtn(), nullptr, box);
  xmin = box[0];
  ymin = box[1];
  xmax = box[2];
  ymax = box[3];
  flags |= kElemBoxValid;
}

void CGDSElement::EnsureBBox(CGDSStructure*) {
  // References are skipped: their box depends on the referenced structure, not on their own
  // points.
  if (IsRef() || kind == kElemSRef || kind == kElemARef) return;
  if (!(flags & kElemBoxValid)) CalcBBox();
}

void CGDSElement::RecalcBBox() {
  if (kind != kElemSRef && kind != kElemARef) CalcBBox();
}

void CGDSElement::GetPlacement(RefPlacement* out) const {
  CGDSLib* lib = GetLib();
  int x, y;
  // Only an element with exactly one point is placed; otherwise out is left as it was.
  if (!out || !lib || GetNumPoints() != 1 || !GetFirstXY(&x, &y)) return;
  double u = lib->userUnits;
  out->x = x * u;
  out->y = y * u;
  out->mag = GetMag();
  out->angle = GetAngle();
  out->reflected = IsReflected();
  out->cols = 0;
  out->rows = 0;
}

void CGDSElement::GetArefPlacement(RefPlacement* out) const {
  CGDSLib* lib = GetLib();
  RefInfo* r = GetRefInfo();
  // The three points are the origin, the corner after all columns and the corner after all rows.
  if (!out || !lib || kind != kElemARef || !r || GetNumPoints() != 3) return;
  const int32_t* p = UnpackXY();
  if (!p) return;
  double u = lib->userUnits;
  out->x = p[0] * u;
  out->y = p[1] * u;
  // A count of 1 has no step; 0 or less places no copy, so no step either.
  if (r->cols > 1) {
    // Step = span divided by count in user units, e.g. origin (0,0), column point (300,0), cols 3,
    // u 0.001 gives colStepX 0.1.
    out->colStepX = (double(p[2]) - p[0]) * u / r->cols;
    out->colStepY = (double(p[3]) - p[1]) * u / r->cols;
  } else {
    out->colStepX = out->colStepY = 0.0;
  }
  if (r->rows > 1) {
    out->rowStepX = (double(p[4]) - p[0]) * u / r->rows;
    out->rowStepY = (double(p[5]) - p[1]) * u / r->rows;
  } else {
    out->rowStepX = out->rowStepY = 0.0;
  }
  out->cols = r->cols;
  out->rows = r->rows;
  out->mag = GetMag();
  out->angle = GetAngle();
  out->reflected = IsReflected();
}

bool CGDSElement::GetLayerDataType(int* layerOut, int* datatypeOut) const {
  int l = -1, d = -1;
  bool found = false;
  if (IsRef()) {
    CGDSStructure* t = GetRefStructure();
    // A reference reports the layer and datatype of a layered element found in its target; if none
    // is found, both are -1.
    found = t && t->FindLayeredElement(&l, &d);
    if (!found) l = d = -1;
  } else {
    l = layer;
    d = GetDataType();
    found = true;
  }
  if (layerOut) *layerOut = l;
  if (datatypeOut) *datatypeOut = d;
  return found;
}

LayerStatus* GetElementLayerStatus(ILayoutOwner& doc, const CGDSElement& e) {
  return doc.GetLayerStatus(e.layer, e.GetDataType());
}

LayerStatus* GetOrCreateElementLayerStatus(ILayoutOwner& doc, const CGDSElement& e) {
  return doc.GetOrCreateLayerStatus(e.layer, e.GetDataType());
}

// ------------------------------------------------------------------- editing

void CGDSElement::ReplacePoints(const int32_t* xy, unsigned n) {
  // xy lies in decode buffer A, which AllocXY and SetXY leave alone.
  AllocXY(static_cast<int>(n));
  // Each SetXY also updates the library's minimum steps, and PackXY then stores the new points in
  // packed form.
  for (unsigned i = 0; i < n; ++i) SetXY(i, xy[2 * i], xy[2 * i + 1]);
  PackXY();
}

void CGDSElement::MoveVertex(unsigned i, int x, int y, int* dx, int* dy) {
  unsigned n = GetNumPoints();
  // The decoded points are edited in the decode buffer, so a throw below leaves the element's own
  // points unchanged.
  int32_t* p = MutableUnpackXY(this);
  if (!p || i >= n) return;
  int64_t ddx = int64_t(x) - p[2 * i], ddy = int64_t(y) - p[2 * i + 1];
  // The deltas are checked before anything is written, so a move too large for int32 throws with
  // the vertex untouched.
  if (dx) *dx = CheckedI32(ddx, "Vertex move");
  if (dy) *dy = CheckedI32(ddy, "Vertex move");
  p[2 * i] = x;
  p[2 * i + 1] = y;
  ReplacePoints(p, n);
}

void CGDSElement::MoveBy(int dx, int dy) {
  unsigned n = GetNumPoints();
  int32_t* p = MutableUnpackXY(this);
  if (!p) return;
  for (unsigned i = 0; i < n; ++i) {
    // All arithmetic is in 64 bits; the first coordinate out of range throws before ReplacePoints
    // runs.
    int32_t x = CheckedI32(int64_t(p[2 * i]) + dx, "Moved point");
    int32_t y = CheckedI32(int64_t(p[2 * i + 1]) + dy, "Moved point");
    p[2 * i] = x;
    p[2 * i + 1] = y;
  }
  ReplacePoints(p, n);
}

void CGDSElement::ScaleAbout(double f, int cx, int cy) {
  unsigned n = GetNumPoints();
  int32_t* p = MutableUnpackXY(this);
  if (!p) return;
  for (unsigned i = 0; i < n; ++i) {
    // std::trunc rounds toward zero on both sides of the centre: f=0.5 about 0 maps 3 to 1 and -3
    // to -1.
    double x = std::trunc(double(int64_t(p[2 * i]) - cx) * f + cx);
    double y = std::trunc(double(int64_t(p[2 * i + 1]) - cy) * f + cy);
    int32_t xi = CheckedI32(x, "Scaled point"), yi = CheckedI32(y, "Scaled point");
    p[2 * i] = xi;
    p[2 * i + 1] = yi;
  }
  ReplacePoints(p, n);
}

void CGDSElement::RotateAbout(double degrees, int cx, int cy) {
  unsigned n = GetNumPoints();
  int32_t* p = MutableUnpackXY(this);
  if (!p) return;
  // A positive angle turns counter-clockwise. With 90 degrees about (0,0), (10,0) gives
  // x=trunc(10·cos a)=0, since the cosine is only a tiny positive number, and y=10, so the point
  // lands on (0,10).
  double a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
  for (unsigned i = 0; i < n; ++i) {
    double dx = double(int64_t(p[2 * i]) - cx), dy = double(int64_t(p[2 * i + 1]) - cy);
    int32_t xi = CheckedI32(std::trunc(dx * c - dy * s + cx), "Rotated point");
    int32_t yi = CheckedI32(std::trunc(dy * c + dx * s + cy), "Rotated point");
    p[2 * i] = xi;
    p[2 * i + 1] = yi;
  }
  ReplacePoints(p, n);
}
