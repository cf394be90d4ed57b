// The record of one edit of the layout: what kind of change, the elements it
// changed in the order it changed them, and the change's parameters. A
// deletion hands each removed element (and, for a reference, its hierarchy
// node) to the record instead of releasing it; the record owns what it holds
// and releases it when it is destroyed. Nothing keeps a record after the edit
// that made it.
#pragma once
#include <cstdint>
#include <vector>

class CGDSElement;
class CGDSLib;
class CGDSStructure;

enum HistKind : int32_t {
  kHistNone = 0,
  kHistDelete = 1,
  kHistMove = 3,
  kHistScale = 4,
  kHistRotate = 5,
  kHistMoveVertex = 6,
};

struct EditedElement {
  CGDSElement* element;
  CGDSStructure* structure;  // the structure it was removed from
  CGDSStructure* node;       // the hierarchy node taken out with it, or null
};

// The parameters of one edit; which fields count depends on the kind.
struct HistParams {
  // Move: displacement in user units and in pixels, and the unit size.
  double dx = 0, dy = 0;
  int32_t dpx = 0, dpy = 0;
  double unitSize = 0;
  // Scale and rotate: the centre in database units, the factor or the angle
  // in degrees.
  int32_t cx = 0, cy = 0;
  double factor = 1;
  double angle = 0;
  // Vertex move: the vertices moved (second -1: none) and the displacement
  // of the first, database units.
  int32_t first = -1, second = -1;
  int32_t vdx = 0, vdy = 0;
};

class CHistModif {
 public:
  CHistModif() = default;
  explicit CHistModif(int32_t k) : kind(k) {}
  CHistModif(const CHistModif&) = delete;
  CHistModif& operator=(const CHistModif&) = delete;
  virtual ~CHistModif();

  // A removal entry (deletions).
  void Add(CGDSElement* element, CGDSStructure* structure, CGDSStructure* node);
  // A changed element (moves, scales, rotations, vertex moves).
  void AddChanged(CGDSElement* element) { changed.push_back(element); }

  int32_t kind = kHistNone;
  // Removal entries: created on first use.
  std::vector<EditedElement*>* edited = nullptr;
  // Changed elements, not owned.
  std::vector<CGDSElement*> changed;
  HistParams params;
};

// After an edit of elements of the given structures: the boxes of those
// structures and of every structure that places them, directly or not, are
// computed again (a box may shrink), and the hierarchy levels with them.
void UpdateEditedStructures(CGDSLib* lib, const std::vector<CGDSStructure*>& edited);
