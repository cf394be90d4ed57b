/*
 * Expands an element's points through a transform stack into every placed copy, and keeps the
 * buffers one walk reuses from element to element. The public expanders (Expand, ExpandAt,
 * ExpandInto, ExpandBox) load points into the state's scratch and refuse stacks whose copies times
 * points pass kMaxExpandedPoints. ExpandThrough then applies the innermost transform, replicates
 * by its array lattice, and works outward one level at a time, passing copies between a working
 * buffer and the output. ExpandScratch hands the result to the chain's pcoords, and ReleaseBuffers
 * can later return a small one to the state as spareCoords for the next expansion. The
 * paint-record release methods differ in whether they also delete the chain and the transform
 * storage.
 */
#include "layoutdb/PaintRec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/ModelLog.h"

// ------------------------------------------------------------- point buffers

int CPointBuf::Alloc(int64_t copiesWanted, int64_t points) {
  // Earlier storage is released before the size check, so after a throw the buffer holds nothing
  // and has capacity 0.
  Free();
  pointsPerCopy = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(points, INT32_MAX)));
  int64_t total = copiesWanted * points;
  // The product is checked in 64 bits: for example, 70000 copies of 40000 points is 2.8e9, above
  // INT32_MAX, so it throws.
  if (copiesWanted < 0 || points < 0 || copiesWanted > INT32_MAX || points > INT32_MAX || total > INT32_MAX) {
    ModelLog(ModelLogLevel::Error, "Not enough memory to allocate pPts to %lld\n", static_cast<long long>(copiesWanted));
    throw std::bad_alloc();
  }
  // At least one point is allocated, so a request for zero copies still leaves pPts non-null;
  // ExpandScratch relies on that to choose Prepare next time.
  pPts = static_cast<DPoint*>(std::malloc(static_cast<size_t>(std::max<int64_t>(total, 1)) * sizeof(DPoint)));
  if (!pPts) {
    ModelLog(ModelLogLevel::Error, "Not enough memory to allocate pPts to %d\n", static_cast<int>(copiesWanted));
    throw std::bad_alloc();
  }
  // capacity counts copies, not points.
  capacity = static_cast<int32_t>(copiesWanted);
  return 1;
}

int CPointBuf::Free() {
  std::free(pPts);
  pPts = nullptr;
  copies = 0;
  capacity = 0;
  return 1;
}

bool CPointBuf::Append(const DPoint* pts) {
  // Callers in this file ignore the result, so copies beyond capacity are dropped.
  if (copies >= capacity || !pPts) return false;
  std::memcpy(Copy(copies), pts, sizeof(DPoint) * static_cast<size_t>(pointsPerCopy));
  ++copies;
  return true;
}

// Entries without an array block count as one copy. For example, a 3x2 array under a 4x1 array
// gives 24. Returning once past the limit keeps the product from overflowing.
int64_t StackCopies(const CRTM* prtm, int32_t count) {
  int64_t total = 1;
  for (int32_t i = 0; i < count; ++i) {
    const ArefBlock* a = prtm[i].aref;
    if (!a) continue;
    if (a->cols <= 0 || a->rows <= 0) return 0;
    total *= int64_t(a->cols) * a->rows;
    if (total > kMaxExpandedPoints) return kMaxExpandedPoints + 1;  // beyond every limit already
  }
  return total;
}

CRTM* mem_free_expand(CRTM* prtm, uint32_t oldCount, uint32_t newCount) {
  (void)oldCount;  // the array knows its entries; deleting it releases their blocks
  // Old entries are not carried over: the returned storage holds only default transforms.
  delete[] prtm;
  CRTM* fresh = new (std::nothrow) CRTM[newCount];
  if (!fresh) {
    ModelLog(ModelLogLevel::Message, "No memory to allocate prtm in mem_free_expand!");
    throw std::bad_alloc();
  }
  return fresh;
}

bool CPointBuf::Prepare(int64_t copiesWanted, int64_t points) {
  if (points <= 0 || copiesWanted < 0) return false;
  // Existing storage is reused when it is large enough. For example, 400 stored points prepared
  // for 10 copies of 30 points keeps the storage, and capacity becomes 400 / 30 = 13.
  if (StoredPoints() < copiesWanted * points) {
    Alloc(copiesWanted, points);
  } else {
    const int64_t stored = StoredPoints();
    pointsPerCopy = static_cast<int32_t>(points);
    capacity = static_cast<int32_t>(stored / points);
  }
  copies = 0;
  return true;
}

// ---------------------------------------------------------------- expansion

void ReplicateByAref(const CPointBuf& src, CPointBuf& dst, const CRTM& t, double unit) {
  const ArefBlock* a = t.aref;
  // Without a block the copies pass through unmoved; a block with a zero or negative count appends
  // nothing.
  if (!a) {
    for (int32_t k = 0; k < src.copies; ++k) dst.Append(src.Copy(k));
    return;
  }
  if (a->cols <= 0 || a->rows <= 0) return;
  // Offsets by repeated additions of the steps (database units).
  std::vector<DPoint> rowSum(static_cast<size_t>(a->rows)), colSum(static_cast<size_t>(a->cols));
  // Index 0 of both sums stays at (0, 0) from value-initialisation. Steps are summed in database
  // units and scaled only when added: a column step of (10, 0) over 3 columns gives 0, 10, 20.
  for (int32_t j = 1; j < a->rows; ++j) rowSum[j] = {rowSum[j - 1].x + a->rowStepX, rowSum[j - 1].y + a->rowStepY};
  for (int32_t i = 1; i < a->cols; ++i) colSum[i] = {colSum[i - 1].x + a->colStepX, colSum[i - 1].y + a->colStepY};
  const int32_t n = src.pointsPerCopy;
  for (int32_t i = 0; i < a->cols; ++i) {
    for (int32_t j = 0; j < a->rows; ++j) {
      double ox = (rowSum[j].x + colSum[i].x) * unit, oy = (rowSum[j].y + colSum[i].y) * unit;
      for (int32_t k = 0; k < src.copies; ++k) {
        // Filling stops silently at dst's capacity.
        if (dst.copies >= dst.capacity) return;
        const DPoint* in = src.Copy(k);
        DPoint* out = dst.Copy(dst.copies++);
        for (int32_t p = 0; p < n; ++p) out[p] = {in[p].x + ox, in[p].y + oy};
      }
    }
  }
}

bool CRefChain::GrowScratch(int size, FlattenState& st, const char* noMemoryText, bool errorLevel) {
  // Scratch only grows, and old contents are not copied, because every caller fills it afterwards.
  if (st.scratchCapacity >= static_cast<uint32_t>(size)) return true;
  DPoint* grown = new (std::nothrow) DPoint[static_cast<size_t>(size)];
  if (!grown) {
    ModelLog(errorLevel ? ModelLogLevel::Error : ModelLogLevel::Message, noMemoryText, size);
    return false;
  }
  delete[] st.scratch;
  st.scratch = grown;
  st.scratchCapacity = static_cast<uint32_t>(size);
  return true;
}

bool CRefChain::FitsExpansion(int size) const {
  int64_t total = StackCopies(prtm, count);
  // total is at most kMaxExpandedPoints + 1, so the product fits in 64 bits. For example, 2^20
  // copies of 200 points is 209715200, above 2^27, and is refused.
  if (total * size <= kMaxExpandedPoints) return true;
  ModelLog(ModelLogLevel::Error, "Too many placed copies (%lld) of an element of %d points; it is not drawn.",
           static_cast<long long>(total), size);
  return false;
}

void CRefChain::ExpandPoints(const int32_t* xy, int size, int64_t ox, int64_t oy, double unit, FlattenState& st,
                             const char* noMemoryText, bool errorLevel) {
  // The limit is checked before scratch is grown, so refused stacks allocate nothing.
  if (!FitsExpansion(size) || !GrowScratch(size, st, noMemoryText, errorLevel)) return;
  for (int k = 0; k < size; ++k)
    st.scratch[k] = {double(xy[2 * k] + ox) * unit, double(xy[2 * k + 1] + oy) * unit};
  ExpandScratch(size, unit, st);
}

namespace {

// Every placed copy of the size points in st.scratch (user units, not yet
// transformed) through prtm[0..count), into out, which has room for all of
// them; work is the working buffer.
void ExpandThrough(const CRTM* prtm, int32_t count, int size, int64_t total, double unit, FlattenState& st,
                   CPointBuf& work, CPointBuf& out) {
  // The working buffer holds at least one copy: the first transformed list.
  work.Prepare(std::max<int64_t>(total, 1), size);
  // The last entry is innermost and is applied first. count must be at least 1; every caller
  // checks it.
  const CRTM& inner = prtm[count - 1];
  inner.Apply(st.scratch, size);
  work.Append(st.scratch);
  ReplicateByAref(work, out, inner, unit);
  // Each outer level transforms every copy in out into work, then replicates work back into out,
  // so out always ends with the full result.
  for (int32_t level = count - 2; level >= 0; --level) {
    work.copies = 0;
    for (int32_t k = 0; k < out.copies; ++k) {
      // Scratch serves as a temporary; GrowScratch already sized it for size points.
      std::memcpy(st.scratch, out.Copy(k), sizeof(DPoint) * static_cast<size_t>(size));
      prtm[level].Apply(st.scratch, size);
      work.Append(st.scratch);
    }
    out.copies = 0;
    ReplicateByAref(work, out, prtm[level], unit);
    work.copies = 0;
  }
}

}  // namespace

void CRefChain::ExpandScratch(int size, double unit, FlattenState& st) {
  const int64_t total = StackCopies(prtm, count);
  // Any earlier expansion of this chain is discarded before a buffer is taken.
  if (pcoords) {
    pcoords->Free();
    delete pcoords;
    pcoords = nullptr;
  }
  // The buffer the walk's last element gave back, when there is one: most
  // elements expand to a few points, and a walk meets millions of them.
  CPointBuf* out = st.spareCoords ? st.spareCoords : new CPointBuf();
  st.spareCoords = nullptr;
  try {
    // A fresh buffer has no storage, so Prepare's reuse path would not apply; Alloc sizes it
    // instead.
    if (out->pPts) out->Prepare(total, size);
    else out->Alloc(total, size);
    ExpandThrough(prtm, count, size, total, unit, st, st.work, *out);
  } catch (...) {
    // On failure the buffer is deleted and pcoords stays null, then the exception continues.
    delete out;
    throw;
  }
  pcoords = out;
}

int32_t CRefChain::ExpandBox(const DBox& box, FlattenState& st) {
  // boxes points at the state's buffer even when 0 is returned; ReleaseBuffers recognises it and
  // does not free it.
  boxes = &st.boxes;
  st.boxes.copies = 0;
  if (count <= 0 || !prtm || !FitsExpansion(4)) return 0;
  if (!GrowScratch(4, st, "No memory3 to alloc pcoords for size:%d!", true)) return 0;
  const int64_t total = StackCopies(prtm, count);
  st.scratch[0] = {box.x1, box.y1};
  st.scratch[1] = {box.x2, box.y1};
  st.scratch[2] = {box.x2, box.y2};
  st.scratch[3] = {box.x1, box.y2};
  st.boxes.Prepare(total, 4);
  // boxWork, not work, is the working buffer here.
  ExpandThrough(prtm, count, 4, total, st.userUnitScale, st, st.boxWork, st.boxes);
  return st.boxes.copies;
}

void CRefChain::ExpandInto(const DPoint& origin, const RepOffsetList& offsets, FlattenState& st,
                           bool includeOrigin) {
  if (offsets.empty() || count <= 0 || !prtm) return;
  // The guard keeps size, which is offsets plus the optional origin, within int.
  if (offsets.size() >= static_cast<size_t>(INT32_MAX)) return;
  const int size = static_cast<int>(offsets.size()) + (includeOrigin ? 1 : 0);
  if (!FitsExpansion(size)) return;
  // Unlike the other expanders, failing to grow scratch throws instead of returning.
  if (!GrowScratch(size, st, "No memory2 to alloc pcoords for size:%d!", false)) throw std::bad_alloc();
  int k = 0;
  if (includeOrigin) st.scratch[k++] = origin;
  for (const RepOffset& o : offsets)
    st.scratch[k++] = {o.dx * st.userUnitScale + origin.x, o.dy * st.userUnitScale + origin.y};
  ExpandScratch(size, st.userUnitScale, st);
}

void CRefChain::Expand(FlattenState& st) {
  if (count <= 0 || !prtm || !element) return;
  CGDSLib* lib = element->GetLib();
  if (!lib) return;
  const int32_t* xy = element->UnpackXY();
  int size = static_cast<int>(element->GetNumPoints());
  if (!xy || size == 0) return;
  // The library's user units scale here, while ExpandAt and ExpandInto use the state's
  // userUnitScale.
  ExpandPoints(xy, size, 0, 0, lib->userUnits, st, "No memory3 to alloc pcoords for size:%d!", true);
}

void CRefChain::ExpandAt(const int offset[2], FlattenState& st) {
  if (!offset || count <= 0 || !prtm || !element) return;
  const int32_t* xy = element->UnpackXY();
  int size = static_cast<int>(element->GetNumPoints());
  if (!xy || size == 0) return;
  ExpandPoints(xy, size, offset[0], offset[1], st.userUnitScale, st, "No memory1 to alloc pcoords for size:%d!", false);
}

void CRefChain::GetArefCounts(int* outer, int* rows, int* cols) const {
  // Outputs are left untouched for an empty stack; a stack with no arrays yields 1, 1, 1.
  if (!outer || !rows || !cols || count == 0 || !prtm) return;
  *outer = *rows = *cols = 1;
  int64_t running = 1;
  for (int32_t i = 0; i < count; ++i) {
    const ArefBlock* a = prtm[i].aref;
    if (!a) continue;
    *outer = static_cast<int>(std::min<int64_t>(running, INT32_MAX));
    *cols = a->cols;
    *rows = a->rows;
    // For arrays 2x3 (outer) then 4x5: after the first, running is 6, so the second gives outer 6,
    // cols 4, rows 5.
    running = std::min<int64_t>(running * std::max(a->cols, 0) * std::max(a->rows, 0), INT32_MAX);
  }
}

void CRefChain::ReleaseBuffers(const FlattenState* st) {
  if (pcoords) {
    // A buffer is spared only to a given state that holds none and when it stores at most
    // kMaxSparePoints points; its storage is kept with no copies.
    if (st && !st->spareCoords && pcoords->StoredPoints() <= kMaxSparePoints) {
      pcoords->copies = 0;
      st->spareCoords = pcoords;
    } else {
      pcoords->Free();
      delete pcoords;
    }
    pcoords = nullptr;
  }
  if (boxes && !(st && boxes == &st->boxes)) {
    boxes->Free();
    delete boxes;
  }
  boxes = nullptr;
}

// ------------------------------------------------------------ paint records

CElemPaintRec::CElemPaintRec() : DBox{0, 0, 0, 0} {}

// The chain, layer and node links are dropped without being released; the points are
// value-initialised.
void CElemPaintRec::InitPoints(int n) {
  delete[] outline;
  outline = nullptr;
  outline = new DPoint[static_cast<size_t>(std::max(n, 0))]();
  outlineCount = n;
  layer = nullptr;
  node = nullptr;
  chain = nullptr;
  level = 0;
}

void CElemPaintRec::ReleaseChain() {
  if (!chain) return;
  // Without a state, pcoords is freed outright, never spared.
  chain->ReleaseBuffers();
  if (chain->prtm)
    for (int32_t i = 0; i < chain->count; ++i) chain->prtm[i].FreeAref();
  // Transform storage and the chain object are not freed here: Release also deletes the chain,
  // ReleaseAll the storage too, and Destroy neither.
  chain->prtm = nullptr;
  chain = nullptr;
}

void CElemPaintRec::Release() {
  delete[] outline;
  outline = nullptr;
  outlineCount = 0;
  CRefChain* c = chain;
  ReleaseChain();
  delete c;
}

void CElemPaintRec::ReleaseAll() {
  delete[] outline;
  outline = nullptr;
  outlineCount = 0;
  CRefChain* c = chain;
  CRTM* storage = c ? c->prtm : nullptr;
  ReleaseChain();
  delete[] storage;
  delete c;
}

void CElemPaintRec::Destroy() {
  delete[] outline;
  outline = nullptr;
  outlineCount = 0;
  ReleaseChain();
}

void CTextPaintRec::ReleaseChain() {
  if (!chain) return;
  chain->ReleaseBuffers();
  if (chain->prtm)
    for (int32_t i = 0; i < chain->count; ++i) chain->prtm[i].FreeAref();
  chain->prtm = nullptr;
  // Unlike the element record's, this ReleaseChain deletes the chain itself.
  delete chain;
  chain = nullptr;
}

void CTextPaintRec::ReleaseAll() {
  CRTM* storage = chain ? chain->prtm : nullptr;
  ReleaseChain();
  delete[] storage;
}

// -------------------------------------------------------------- walk state

FlattenState::FlattenState() {
  elemRec.InitPoints(5);
  // The element record's chain is the state's own member, so the destructor detaches it before the
  // record's Destroy could reach it.
  elemRec.chain = &chain;
}

FlattenState::~FlattenState() {
  elemRec.chain = nullptr;  // the state's own chain: released below
  ClearFlattenState(*this);
}

void ClearFlattenState(FlattenState& st) {
  // Passing the state lets pcoords move to spareCoords, which is deleted further down.
  st.chain.ReleaseBuffers(&st);
  st.chain.prtm = nullptr;
  st.chain.count = 0;
  delete[] st.scratch;
  st.scratch = nullptr;
  st.scratchCapacity = 0;
  delete[] st.prtm;  // releases the blocks of all entries
  st.prtm = nullptr;
  st.prtmCapacity = 0;
  st.boxWork.Free();
  st.boxes.Free();
  st.work.Free();
  delete st.spareCoords;
  st.spareCoords = nullptr;
}
