// Working storage and hand-over records of the walks that place referenced
// geometry: point buffers holding many copies of one point list, the chain
// that expands an element through a transform stack into all its placed
// copies, the per-walk state, and the paint records handed to consumers.
// Everything a walk keeps between elements (the unit scale and the element
// record included) lives in its FlattenState, so walks on two threads never
// share anything.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "layoutdb/BBox.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/LayoutTypes.h"
#include "layoutdb/RTM.h"

// Up to capacity copies of one list of pointsPerCopy points; copy k starts at
// k * pointsPerCopy. Storage from the C allocator.
class CPointBuf {
 public:
  DPoint* pPts = nullptr;
  int32_t pointsPerCopy = 0;
  int32_t copies = 0;
  int32_t capacity = 0;

  CPointBuf() = default;
  CPointBuf(const CPointBuf&) = delete;
  CPointBuf& operator=(const CPointBuf&) = delete;
  ~CPointBuf() { Free(); }

  // Storage for copies x points points (any storage held is released first);
  // a product beyond the 32-bit range or refused memory logs "Not enough
  // memory to allocate pPts to %d" and throws std::bad_alloc.
  int Alloc(int64_t copies, int64_t points);
  int Free();
  DPoint* Copy(int32_t k) const { return pPts + static_cast<int64_t>(k) * pointsPerCopy; }
  // Appends one copy of pointsPerCopy points; false when full.
  bool Append(const DPoint* pts);
  // Room for copies x points points with no copy stored: the storage held
  // is kept when it is large enough, else replaced (as Alloc). False for no
  // points.
  bool Prepare(int64_t copies, int64_t points);
  int64_t StoredPoints() const { return static_cast<int64_t>(pointsPerCopy) * capacity; }
};

struct FlattenState;

// An element with the transform stack under which it is placed.
class CRefChain {
 public:
  CPointBuf* pcoords = nullptr;  // every placed copy of the points, after Expand
  CPointBuf* boxes = nullptr;    // the box outline expanded likewise (may be lent by the state)
  CRTM* prtm = nullptr;          // the stack, index 0 outermost; storage not owned
  int32_t count = 0;
  CGDSElement* element = nullptr;

  void Expand(FlattenState& st);
  // The element moved by an integer offset (database units) first; the
  // walk's unit scale converts.
  void ExpandAt(const int offset[2], FlattenState& st);
  // The box outline (four corners a copy, user units) placed by the same
  // rules into the state's boxes buffer, which boxes then points to; lattice
  // steps scale by the walk's unit scale. Returns the number of copies.
  int32_t ExpandBox(const DBox& box, FlattenState& st);
  // Every placed copy of a list of points: the origin (user units, when
  // includeOrigin) followed by the origin moved by each offset (database
  // units, converted with the walk's unit scale). Copy k holds the points of
  // instance k in the order of the transform stack.
  void ExpandInto(const DPoint& origin, const RepOffsetList& offsets, FlattenState& st,
                  bool includeOrigin);
  // outer groups of cols x rows copies (innermost array level).
  void GetArefCounts(int* outer, int* rows, int* cols) const;
  // Releases pcoords (boxes only when it is not the state's).
  void ReleaseBuffers(const FlattenState* st = nullptr);

 private:
  void ExpandPoints(const int32_t* xy, int size, int64_t ox, int64_t oy, double unit, FlattenState& st,
                    const char* noMemoryText, bool errorLevel);
  // Expands the size points in the state's scratch through the stack.
  void ExpandScratch(int size, double unit, FlattenState& st);
  bool GrowScratch(int size, FlattenState& st, const char* noMemoryText, bool errorLevel);
  bool FitsExpansion(int size) const;
};

// Appends to dst every copy of src moved to each lattice position of t's
// array block (steps times unit), column outside row, each position taking
// the copies of src in order; without a block the copies of src themselves.
void ReplicateByAref(const CPointBuf& src, CPointBuf& dst, const CRTM& t, double unit);

// Number of placed copies of a stack: the product of the array counts, 64-bit
// (0 when a count is 0 or less).
int64_t StackCopies(const CRTM* prtm, int32_t count);
// Largest number of points one expansion may produce; more is refused.
constexpr int64_t kMaxExpandedPoints = int64_t(1) << 27;

// Releases the blocks of the old entries and the storage; returns storage of
// newCount default transforms (std::bad_alloc after "No memory to allocate
// prtm in mem_free_expand!").
CRTM* mem_free_expand(CRTM* prtm, uint32_t oldCount, uint32_t newCount);

// One placed boundary, box or path handed to a consumer. The box (x1, y1,
// x2, y2) is the union of all placed copies.
class CElemPaintRec : public DBox {
 public:
  CElemPaintRec();
  CElemPaintRec(const CElemPaintRec&) = delete;
  CElemPaintRec& operator=(const CElemPaintRec&) = delete;
  ~CElemPaintRec() { Destroy(); }

  DPoint* outline = nullptr;  // the box as a closed rectangle
  int32_t outlineCount = 0;
  LayerStatus* layer = nullptr;  // not owned
  int32_t level = 0;
  CGDSStructure* node = nullptr;
  CRefChain* chain = nullptr;
  double width = 0;
  int16_t pathType = 0;
  double bgnExtn = 0, endExtn = 0;

  void InitPoints(int n);
  void ReleaseChain();
  void Release();
  void ReleaseAll();
  void Destroy();
};

// One placed text.
class CTextPaintRec {
 public:
  CTextPaintRec() = default;
  CTextPaintRec(const CTextPaintRec&) = delete;
  CTextPaintRec& operator=(const CTextPaintRec&) = delete;
  ~CTextPaintRec() { ReleaseChain(); }

  CBBox box;  // its layer and node carry the text's layer entry and node
  std::string text;
  double angle = 0;
  int32_t paintState = 1;
  int32_t level = 0;
  CRefChain* chain = nullptr;

  void SetText(const char* s) {
    if (s) text = s;
  }
  void ReleaseChain();
  void ReleaseAll();
};

// What one walk keeps from element to element; only grows.
struct FlattenState {
  FlattenState();
  FlattenState(const FlattenState&) = delete;
  FlattenState& operator=(const FlattenState&) = delete;
  ~FlattenState();

  CRTM* prtm = nullptr;
  uint32_t prtmCapacity = 0;
  DPoint* scratch = nullptr;
  uint32_t scratchCapacity = 0;
  CPointBuf boxWork;
  CPointBuf boxes;
  CPointBuf work;
  CRefChain chain;
  // Size of a database unit in user units for ExpandAt, set by the walk.
  double userUnitScale = 1.0;
  // The walk's element record (five outline points), its chain the state's.
  CElemPaintRec elemRec;
  // Expanded points a chain released to this state (ReleaseBuffers), taken
  // again by the next expansion instead of a new buffer; owned.
  mutable CPointBuf* spareCoords = nullptr;
};

// Largest buffer of expanded points a state keeps for the next expansion.
constexpr int64_t kMaxSparePoints = int64_t(1) << 16;

// Releases everything the state holds, leaving it ready for another walk.
void ClearFlattenState(FlattenState& st);
