// Flattening: walks a structure placed in a top structure through a stack of
// reference transforms, descends into everything it references, and hands
// every placed boundary and box (all copies made by arrays and by repeated
// boundaries) to one consumer as lists of points in the top structure's user
// coordinates. Paths and texts are not handed on.
//
// A walk keeps everything it needs in its FlattenWalk and FlattenState, so
// walks on two threads never meet. A reference to a structure already on the
// walk's path closes a cycle and is not followed (the first one is logged);
// nesting deeper than kMaxFlattenDepth levels is not entered.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "layoutdb/BBox.h"
#include "layoutdb/HierarchyWalk.h"
#include "layoutdb/PaintRec.h"
#include "layoutdb/RTM.h"

class CGDSElement;
class ILayoutOwner;
class CCalcNnb;
class CMClipper;
class IClipWriter;
struct RepElemRecord;

// The element's box in user units: the cached one, or one taken from the
// points (widened by a path's half width and extensions, or a text's margin)
// without touching the element's cache, which the drawing thread may be
// reading. False for an element without points.
bool ElementBox(const CGDSElement* e, DBox& box);

// Consumers of placed boundaries.
enum FlattenMode : int32_t {
  kFlatVertexText = 0,  // the vertex text writer
  kFlatNearest = 1,     // the nearest-point search
  kFlatClip = 2,        // the window clipper feeding an extraction
};

// The vertex text writer as the walk sees it.
class IFlatVertexWriter {
 public:
  virtual ~IFlatVertexWriter() = default;
  virtual void WriteBoundaryPoints(const DPoint* pts, int count, LayerStatus* layer) = 0;
};

// What an extraction clips against: the window (user units), its clipper and
// the writer that receives the clipped boundaries.
struct FlatClipTarget {
  DBox window;
  CMClipper* clipper;
  IClipWriter* writer;
};

// The consumer of one walk: the mode says which of the three is used.
struct FlatSink {
  int32_t mode = -1;
  IFlatVertexWriter* vertices = nullptr;  // mode 0
  CCalcNnb* search = nullptr;             // mode 1
  FlatClipTarget* clip = nullptr;         // mode 2

  static FlatSink Vertices(IFlatVertexWriter* w) {
    FlatSink s;
    s.mode = kFlatVertexText;
    s.vertices = w;
    return s;
  }
  static FlatSink Nearest(CCalcNnb* search) {
    FlatSink s;
    s.mode = kFlatNearest;
    s.search = search;
    return s;
  }
  static FlatSink Clip(FlatClipTarget* target) {
    FlatSink s;
    s.mode = kFlatClip;
    s.clip = target;
    return s;
  }
};

// Deepest reference nesting a walk enters.
constexpr int kMaxFlattenDepth = 1024;

// What a walk carries unchanged through all its levels.
struct FlattenWalk {
  FlattenWalk(CGDSStructure* root, ILayoutOwner* doc, CGDSElement* entryRef, FlatSink sink, FlattenState* state)
      : root(root), doc(doc), entryRef(entryRef), sink(sink), state(state) {}

  CGDSStructure* root;  // its in-use mark decides; its level is raised
  ILayoutOwner* doc;
  CGDSElement* entryRef;  // the reference in root the walk entered by
  FlatSink sink;
  FlattenState* state;

  // Structures on the current path and the transforms of their references.
  std::vector<const CGDSStructure*> path;
  std::vector<const CRTM*> stack;
  // When set, a reference whose placed box misses this box (user units of
  // the root) is not entered; refs holds the references of the path,
  // outermost first, for placing the boxes.
  const DBox* pruneBox = nullptr;
  std::vector<const CGDSElement*> refs;
  layoutdb::CycleReport cycles;
  bool depthReported = false;
};

// Walks s, placed through node by the transform stack (outermost first) at
// the given level (2 for a structure the root references directly), and
// everything below it.
void FlattenStructure(FlattenWalk& w, CGDSStructure* node, CGDSStructure* s, const std::vector<CRTM*>& stack,
                      int level);
// Flattens everything top places: each of its hierarchy nodes, in order,
// through the one transform of its reference at level 2, with top as the
// walk's root. top's own elements are left to the caller.
void FlattenReferences(FlattenWalk& w, CGDSStructure* top);
// Places one non-reference element through the stack and hands its copies on.
void FlattenElement(FlattenWalk& w, CGDSStructure* node, CGDSElement* e, const std::vector<const CRTM*>& stack,
                    int level);
// The same for the copies of a repeated boundary: the element moved by each
// offset (database units) in turn.
void FlattenElementAt(FlattenWalk& w, CGDSStructure* node, CGDSElement* e, const std::vector<const CRTM*>& stack,
                      int level, const RepOffsetList* offsets);
// Hands the copies of the filled record r to the walk's consumer; with a
// layer filter only when it equals the entry's layer.
void FlatEmit(FlattenWalk& w, CElemPaintRec* r, const uint16_t* layerFilter);
void FlatEmitAt(FlattenWalk& w, CElemPaintRec* r, const uint16_t* layerFilter, const RepOffsetList* offsets);

// The repeated-boundary record whose base is e in s, or null.
const RepElemRecord* FindRepRecord(const CGDSStructure* s, const CGDSElement* e);

// Calls visit(e, entry, offset) for every boundary of s's own elements that
// has a box, is no reference and lies on a visible layer of doc: once with a
// null offset, then once per shifted copy with the copy's offset (database
// units). Boxes, paths and texts are passed over; another kind is logged.
void ForEachShownBoundary(CGDSStructure* s, ILayoutOwner* doc,
                          const std::function<void(const CGDSElement*, LayerStatus*, const RepOffset*)>& visit);
