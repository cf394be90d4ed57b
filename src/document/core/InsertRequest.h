// A pending placement of a structure into the active top structure of a
// document: the structure, single or array placement with its
// transformation, and the outline the canvas shows under the pointer while
// the user chooses where the placement goes. Plain data; the canvas owns the
// request from the start of the placement to its end.
#pragma once
#include <cstdint>
#include <vector>

class CGDSElement;
class CGDSLib;
class CGDSStructure;

enum InsertKind : int32_t {
  kInsertSRef = 10,
  kInsertARef = 11,
};

struct InsertBox {
  double x1, y1, x2, y2;  // user units
};

struct InsertRequest {
  CGDSStructure* structure = nullptr;
  int32_t kind = kInsertSRef;
  std::vector<InsertBox> outline;
  int32_t lastX = -1, lastY = -1;      // placement state of the mouse handling
  double cursorDx = 0, cursorDy = 0;   // from the pointer to the outline's first corner
  float mag = 1;
  float angle = 0;  // degrees
  int32_t reflection = 0;
  int32_t rows = 0, cols = 0;
  double rowX = 0, rowY = 0;  // user units
  double colX = 0, colY = 0;
};

// Instances whose outline boxes are listed one by one; a larger array shows
// its four corner instances and the box over them.
constexpr int64_t kMaxListedOutlineBoxes = 900;

// The outline of one placement (a box over the structure's transformed box)
// or of an array (every instance box, or the corners and their union), in
// user units relative to the placement's origin. False when the structure
// has no box: nothing is built.
bool BuildSRefOutline(InsertRequest& request);
bool BuildARefOutline(InsertRequest& request);

// Whether placing `placed` into `into` closes a reference cycle: `into` is
// `placed` or is placed by it at any depth. Cycles already in the library
// end the search, never loop it.
bool InsertWouldCloseCycle(CGDSLib* lib, const CGDSStructure* into, const CGDSStructure* placed);

// Files the request's reference in `into` with its origin at the user point
// (x, y), coordinates in database units through unitSize (user units per
// database unit); the hierarchy and the boxes above are brought up to date.
// Null, changing nothing, without a structure, when the placement would
// close a cycle, or when a coordinate or count falls outside its range.
CGDSElement* InsertReference(CGDSLib* lib, CGDSStructure* into, const InsertRequest& request, double x, double y,
                             double unitSize);
