// One geometric element of a structure: boundary, box, path, text, structure
// reference (SREF) or array reference (AREF). A plain 40-byte record from the
// private heap, owned by its structure. Coordinates, boxes, widths and
// extensions are 32-bit integers in database units; the points live in a
// coordinate block whose form (plain, packed or rectangle) the header word
// tells.
//
// While an element is built, the record's chunk holds two pointers after the
// record (BuildBlocks): its extension and its coordinate block, blocks of
// their own. A finished element (CompactElement) holds them in its record's
// chunk instead, at places the record tells (the extension right after it,
// the points at pointsAt): one chunk per element, no pointer to either. An
// edit that changes the points gives it a separate block again, whose address
// then stands where the points stood; a text's string set after compaction is
// a block of its own too. Releasing tells the two apart by address (InChunk).
#pragma once
#include <cstddef>
#include <cstdint>

#include "layoutdb/LayoutTypes.h"

enum ElemKind : uint8_t {
  kElemNone = 0,
  kElemBoundary = 1,
  kElemBox = 2,
  kElemPath = 3,
  kElemText = 4,
  kElemSRef = 5,
  kElemARef = 6,
};

inline void LayerCount::Add(uint8_t kind, uint32_t n) {
  switch (kind) {
    case kElemPath: paths += n; break;
    case kElemBoundary: boundaries += n; break;
    case kElemBox: boxes += n; break;
    case kElemText: texts += n; break;
    default: break;
  }
}

enum ElemFlags : uint8_t {
  kElemIsRef = 0x01,     // kinds 5 and 6
  kElemBoxValid = 0x02,  // the integer box is computed
  kElemRefEmpty = 0x04,  // the referenced structure is empty
  kElemManhattan = 0x08,  // packed in the manhattan form: the axis bitmap follows the deltas
  kElemCompact = 0x10,    // extension and points were placed in the record's chunk
  kElemPointsApart = 0x20,  // compact, but the points are a block of their own (see Coords)
};

// GDSII record types that give an element its kind.
enum GdsElemRecord {
  kRecBoundary = 8,
  kRecPath = 9,
  kRecSRef = 10,
  kRecARef = 11,
  kRecText = 12,
  kRecNode = 21,
  kRecBox = 45,
};

// Transformation of a text or reference. flagBytes holds at least two bytes
// (shorter STRANS payloads are padded with zeros).
struct StransInfo {
  unsigned char* flagBytes;
  double mag;
  double angle;  // degrees, counter-clockwise
};

// A path's width and type. Its extensions (PathEnds) follow in the same
// block when ends holds kPathEndsFollow: always while the path is built, and
// in a finished path unless both are 0 (a path of two points then takes one
// 64-byte chunk). Read them through GetBgnExtn and GetEndExtn.
struct PathInfo {
  int32_t width;  // always a magnitude
  int16_t pathType;
  uint8_t relative;  // 0 once a negative (absolute) width was given
  uint8_t ends;      // kPathEndsFollow, kPathEndsKept
};
struct PathEnds {
  int32_t bgnExtn;
  int32_t endExtn;
};
// The extension block of a path being built.
struct PathBlock {
  PathInfo info;
  PathEnds ends;
};
constexpr uint8_t kPathEndsFollow = 1;  // PathEnds follows the PathInfo
constexpr uint8_t kPathEndsKept = 2;    // kept by CompactElement even when both are 0

struct TextInfo {
  uint16_t textType;
  unsigned char* presentation;  // owned copy of the PRESENTATION bytes, at least two
  int32_t font;
  int32_t vJustify;  // 0 top, 1 middle, 2 bottom
  int32_t hJustify;  // 0 left, 1 centre, 2 right
  char* string;
  StransInfo* strans;
};

struct RefInfo {
  int32_t nameIndex;  // index in the library's name table, -1 while unset
  int16_t cols;
  int16_t rows;
  StransInfo* strans;
  CGDSStructure* target;  // resolved referenced structure, not owned
};

// Placement of a reference for the hierarchy box code, user units.
struct RefPlacement {
  double x, y;
  double colStepX, colStepY;
  double rowStepX, rowStepY;
  int32_t cols, rows;
  double mag;
  double angle;
  bool reflected;
};

// Largest number of points the header word can describe.
constexpr uint32_t kMaxElementPoints = 0x0FFFFFFF;

// Header word's form of the coordinate block (bits 29-31): 0 plain, 1-4 the
// delta width of the packed and manhattan forms, and the two rectangle forms:
// five points closing on the first, with axis-parallel sides, kept as the
// first point and the opposite corner's offset (two int32). The first side
// runs along x (kRectAlongX) or along y.
constexpr unsigned kRectAlongX = 5;
constexpr unsigned kRectAlongY = 6;
// The marker of a packing plan in pointsAt of an element being built; its
// low bits hold the delta width (or rectangle form), kPointsPlanManhattan
// the manhattan form.
constexpr uint16_t kPointsPlanned = 0x8000;
constexpr uint16_t kPointsPlanManhattan = 0x10;

class CGDSElement {
 public:
  int32_t xmin, ymin, xmax, ymax;
  CGDSStructure* owner;
  uint32_t header;  // bits 0-28: 2 x points, bits 29-31: the form of the points (0 = plain)
  uint16_t layer;     // 0..65535 (0 when no layer was given)
  uint16_t datatype;  // 0..65535
  uint8_t kind;
  uint8_t flags;
  // A compact element: where its points (or their block's address) stand.
  // An element being built: the packing EndPoints found for its plain points
  // (kPointsPlanned set), or 0.
  uint16_t pointsAt;
  uint32_t span;      // a compact element: the bytes its chunk holds from the record on

  // The coordinate block and the extension record (PathInfo, TextInfo or
  // RefInfo by kind), null without one.
  unsigned char* Coords() const {
    if (!(flags & kElemCompact)) return Blocks()->coords;
    unsigned char* at = reinterpret_cast<unsigned char*>(const_cast<CGDSElement*>(this)) + pointsAt;
    if (!(flags & kElemPointsApart)) return at;
    unsigned char* apart;
    __builtin_memcpy(&apart, at, sizeof apart);
    return apart;
  }
  void* Ext() const {
    if (!(flags & kElemCompact)) return Blocks()->ext;
    return ExtBytes(kind) ? const_cast<CGDSElement*>(this + 1) : nullptr;
  }

  // Life cycle and kind.
  void Init();
  void SetStructure(CGDSStructure* s);
  void SetElemType(int gdsRecordType);
  void Clear();
  // Releases the element with everything it holds, its record too. The
  // blocks of an element that was never compacted serve this thread's next
  // element (see NewElementRecord).
  void Release();
  RefInfo* GetRefInfo() const;
  TextInfo* GetTextInfo() const;
  PathInfo* GetPathInfo() const;
  bool IsRef() const { return (flags & kElemIsRef) != 0; }
  // A path's extensions in database units (0 for other kinds).
  int32_t GetBgnExtn() const;
  int32_t GetEndExtn() const;
  // A path keeps the room of its extensions when compacted even while both
  // are 0, so that they can be set afterwards; without it, setting one other
  // than 0 on a compacted path without them throws the library's error.
  void KeepPathEnds();

  // Coordinates.
  void AllocXY(int n);
  void SetXY(unsigned i, int x, int y);
  // The readers' way: room for n plain points (not cleared, any points before
  // given up) that the caller writes as (x, y) pairs, then EndPoints. Throws
  // the library's error beyond kMaxElementPoints.
  int32_t* BeginPoints(unsigned n);
  // The first n points written after BeginPoints are the element's (n at most
  // the room given). One pass over them keeps the library's smallest steps
  // (as SetXY does), sets the box of a boundary or box and, given box, puts
  // the points' box there (xmin, ymin, xmax, ymax; untouched without points).
  void EndPoints(unsigned n, int32_t* box = nullptr);
  // BeginPoints, a copy of the n (x, y) pairs at xy and EndPoints.
  void SetPoints(const int32_t* xy, unsigned n);
  void SetNumPoints(int n);
  void LimitNumPoints(unsigned n);
  unsigned GetNumPoints() const { return (header >> 1) & 0x0FFFFFFF; }
  unsigned GetDeltaWidth() const { return header >> 29; }
  bool GetFirstXY(int* x, int* y) const;

  // Packed coordinates.
  void PackXY();
  // The points as (x, y) pairs in this thread's decode buffer A (B), valid
  // until the next decode into the same buffer on this thread; null without
  // coordinate bytes.
  const int32_t* UnpackXY() const;
  const int32_t* UnpackXY2() const;
  // Sets isCopy when this element is other moved by one offset.
  void IsShiftedCopy(const CGDSElement* other, bool* isCopy, int offset[2]) const;
  // Bytes of the coordinate block (axis bitmap included).
  size_t CoordBytes() const;
  // The axis bitmap of the manhattan form (inside the coordinate block), null
  // in the other forms.
  const unsigned char* Bitmap() const;
  // Bytes of the extension record of a kind (path, text, reference) while it
  // is built, 0 for the kinds without one.
  static size_t ExtBytes(uint8_t kind);
  // Bytes of this element's extension record as it stands (a compact path's
  // may lack its ends).
  size_t ExtSize() const;
  // The extension or the coordinate block lies in the record's own chunk.
  bool ExtInline() const { return (flags & kElemCompact) && ExtBytes(kind) != 0; }
  bool CoordsInline() const { return (flags & (kElemCompact | kElemPointsApart)) == kElemCompact; }
  // p lies in the record's own chunk, after the record (a compact element's
  // extension, points, and a text's or reference's transformation, flags,
  // presentation and string). A block of its own never does.
  bool InChunk(const void* p) const {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(this);
    const unsigned char* q = static_cast<const unsigned char*>(p);
    return (flags & kElemCompact) && q >= b + sizeof(*this) && q <= b + span;
  }

  // Attributes.
  uint16_t GetDataType() const;
  int16_t GetPathType() const;
  double GetWidth() const;
  double GetWidthUU() const;
  double GetBgnExtnUU() const;
  double GetEndExtnUU() const;
  uint16_t GetTextType() const;
  const char* GetString() const;
  int GetFont() const;
  int GetVJustify() const;
  int GetHJustify() const;
  double GetMag() const;
  double GetAngle() const;
  bool IsReflected() const;
  bool IsAbsAngle() const;
  bool IsAbsMag() const;
  int16_t GetCols() const;
  int16_t GetRows() const;
  const char* GetRefName() const;
  // Index of the referenced name in the owner's library, -1 without one.
  int GetRefNameIndex() const;
  CGDSStructure* GetRefStructure() const;

  void SetLayer(uint16_t l) { layer = l; }
  void SetDataType(uint16_t d) { datatype = d; }
  void SetTextType(uint16_t t);
  void SetPathType(int16_t t);
  void SetWidth(int w);
  void SetBgnExtn(int e);
  void SetEndExtn(int e);
  void SetPresentation(const unsigned char* bytes, int length);
  void SetString(const char* s);
  void SetFont(int f);
  void SetVJustify(int v);
  void SetHJustify(int h);
  void SetStrans(const unsigned char* bytes, int length);
  void SetMag(double m);
  void SetAngle(double a);
  void SetReflection(bool on);
  void SetAbsMag(bool on);
  void SetAbsAngle(bool on);
  void SetColRow(int16_t cols, int16_t rows);
  void SetRefNameIndex(int index);
  void SetRefStructure(CGDSStructure* s);
  void SetPropAttr(int) {}

  // Units, boxes and placement.
  CGDSLib* GetLib() const;
  double GetUserUnits() const;
  bool GetBBox(DPoint* lo, DPoint* hi) const;
  void OffsetBBox(int dx, int dy);
  void CalcBBox();
  void EnsureBBox(CGDSStructure* unused = nullptr);
  void RecalcBBox();
  void GetPlacement(RefPlacement* out) const;
  void GetArefPlacement(RefPlacement* out) const;

  // References (hierarchy node, target, box from the target).
  bool ResolveRef(CGDSStructure* parent, LayerCountMap* collector);
  bool GetLayerDataType(int* layerOut, int* datatypeOut) const;

  // Editing: the points change, then the element is re-packed.
  void MoveVertex(unsigned i, int x, int y, int* dx = nullptr, int* dy = nullptr);
  void MoveBy(int dx, int dy);
  void ScaleAbout(double f, int cx, int cy);
  void RotateAbout(double degrees, int cx, int cy);

 private:
  // The two pointers after the record of an element being built.
  struct BuildBlocks {
    unsigned char* coords;
    void* ext;
  };
  void ForgetPlan() {
    if (!(flags & kElemCompact)) pointsAt = 0;
  }
  BuildBlocks* Blocks() const { return reinterpret_cast<BuildBlocks*>(const_cast<CGDSElement*>(this + 1)); }
  void SetCoords(unsigned char* block);
  friend CGDSElement* CompactElement(CGDSElement* e, bool pack);
  friend CGDSElement* NewElementCopy(const CGDSElement& from, void* ext, unsigned char* coords);
  friend void KeepBuildBlocks(CGDSElement* e);

  StransInfo* Strans() const;
  StransInfo* EnsureStrans();
  void ReplacePoints(const int32_t* xy, unsigned n);
  void FreeCoordBlock();
  void FreeExtParts();
  void FreeOwn(void* block) const;
  void FreeStransOf(StransInfo* s) const;
};

static_assert(sizeof(CGDSElement) == 40, "the element record stays 40 bytes");
// The chunk of an element record: the record and, while it is built, its two
// block pointers; a compact element's chunk is never smaller.
constexpr size_t kElementRecordBytes = sizeof(CGDSElement) + 2 * sizeof(void*);

// Finishes a built element's storage: the record, its extension, its
// coordinate block (packed first when pack is set and the element packs, as
// PackXY would) and what a text or reference holds besides (transformation
// and its flags, presentation, string) are moved into one private-heap chunk. Returns the element at
// its new place and releases the old blocks, so nothing may point at e any
// more (the extension's own blocks, such as a text's string, move over as
// they are). An element already compact comes back as it is. Throws
// std::bad_alloc without memory, e left untouched.
CGDSElement* CompactElement(CGDSElement* e, bool pack);

// A shape the readers finish in one step: kind kElemBoundary, kElemBox or
// kElemPath, its layer key and, for a path, its block as SetPathType,
// SetWidth, SetBgnExtn and SetEndExtn leave it (keepEnds: as KeepPathEnds).
struct ShapeHead {
  CGDSStructure* owner;
  uint8_t kind;
  uint16_t layer;
  uint16_t datatype;
  PathBlock path;
  bool keepEnds;
};
// This thread's room for n points ((x, y) pairs) to give NewFinishedShape,
// valid until the next call on this thread. Throws std::bad_alloc.
int32_t* FinishedShapeRoom(unsigned n);
// The element head, BeginPoints, the n points at xy, EndPoints, EnsureBBox
// and CompactElement(e, pack) would make, built straight into its one chunk:
// the same record, bytes, box and smallest steps of the owner's library, with
// no building record, no packing plan and no copy. The element is owned by
// the caller (CGDSStructure::AdoptElement makes it the current one). Given
// pointsBox, the box of the points goes there, as EndPoints gives it. Throws
// the library's error for no point or more than kMaxElementPoints (and for
// a path box beyond the coordinate range, as CalcBBox), std::bad_alloc
// without memory.
CGDSElement* NewFinishedShape(const ShapeHead& head, const int32_t* xy, unsigned n, bool pack,
                              int32_t* pointsBox = nullptr);

// A new element record (Init done). A reader builds millions of elements one
// after the other: the record, extension and point blocks an element leaves
// when it is compacted or dropped are kept for the next one on this thread
// instead of going back to the heap. Throws the library's out-of-memory error.
CGDSElement* NewElementRecord();
// A new element record (not compact) holding from's fields with the given
// extension and coordinate block, which it owns from then on. Throws the
// library's out-of-memory error.
CGDSElement* NewElementCopy(const CGDSElement& from, void* ext, unsigned char* coords);
// Gives the blocks kept for this thread's next element back to the heap (a
// heap segment holding one of them cannot go back to the system).
void ReleaseBuildSpares();

// Delta encoding of the packed form.
int16_t PackedWidth(int d);
// The encoding of d in w bytes, in the first w bytes of out (the rest zero).
void PackDelta(int d, int16_t w, unsigned char out[4]);
// The value of the first w bytes; w other than 1, 2, 3 reads all four.
int UnpackDelta(const unsigned char b[4], int16_t w);
// Releases this thread's decode buffers.
void FreePointScratchBuffers();
