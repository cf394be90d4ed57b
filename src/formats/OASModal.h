// The modal state of an OASIS read: the modal variables of the standard, the
// point lists and names among them, and what a worker's read of one CBLOCK
// leaves of them for the main run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/OASModalValue.h"
#include "formats/OASRepetition.h"

// A point list of a POLYGON or PATH record: its type and its vertices
// relative to the record's position, (0, 0) first, one more than the deltas
// read.
struct OASPointList {
  int type = 0;
  std::vector<OASOffset> points;
};

// A cell or text named by the record, or by reference number (the name of
// the last one named by string stays while a number names it).
struct OASNameRef {
  bool byNumber = false;
  uint64_t number = 0;
  std::string name;
};

// Modal variables of the standard. The coordinates, path extensions and the
// XY mode always have a value; the others are undefined until a record sets
// them, and again after a CELL.
struct OASModal {
  int32_t placementX = 0, placementY = 0;
  int32_t textX = 0, textY = 0;
  int32_t geometryX = 0, geometryY = 0;
  COASModalValue<int64_t> layer, datatype, textlayer, texttype;
  COASModalValue<int64_t> geometryW, geometryH, circleRadius, halfwidth;
  int32_t pathStartExt = 0, pathEndExt = 0;
  int xyMode = 0;
  COASModalValue<OASNameRef> placementCell;
  COASModalValue<OASNameRef> textString;
  COASModalValue<COASRepetition> repetition;
  COASModalValue<OASPointList> pathPoints;
  COASModalValue<OASPointList> polygonPoints;

  // Every variable as a fresh read has it; the point lists keep their
  // storage for the next ones.
  void Reset();
};

// The error of a geometry record whose layer or datatype ("layer",
// "datatype") is undefined; line names the record.
[[noreturn, gnu::cold]] void ThrowUndefinedLayer(const char* variable, int line);

// Modal variables a worker knows the value of (coordinates, path
// extensions, the text string, the XY mode, the layer numbers); the others
// are known once they are no longer undefined. The main run knows all of
// them.
enum : uint32_t {
  kKnownPlacementX = 1u << 0,
  kKnownPlacementY = 1u << 1,
  kKnownTextX = 1u << 2,
  kKnownTextY = 1u << 3,
  kKnownGeometryX = 1u << 4,
  kKnownGeometryY = 1u << 5,
  kKnownStartExt = 1u << 6,
  kKnownEndExt = 1u << 7,
  kKnownXyMode = 1u << 8,
  kKnownTextString = 1u << 9,
  kKnownLayer = 1u << 10,
  kKnownDatatype = 1u << 11,
  kKnownTextlayer = 1u << 12,
  kKnownTexttype = 1u << 13,
  kKnownAll = (1u << 14) - 1,
};

// What a worker's read of one CBLOCK leaves for the main run: the modal state
// at its end (the variables it set: bits of `known` and the values no longer
// undefined; all of them after a reset), and what the block asked of the
// read's memory budget.
struct OASChunkState {
  OASModal modal;
  COASModalValue<int> ctrapezoidType;
  uint32_t known = 0;
  bool reset = false;          // a CELL reset the modal state in the block (or before it)
  bool usedXyGuess = false;    // a coordinate was read in the XY mode the block was given
  uint64_t needBytes = 0;      // most budget bytes the block needed left at its start
  uint64_t needElements = 0;

  // Carries the state at the block's end over the main run's state at its
  // start (modal, and the compact trapezoid type kept across cells).
  void MergeInto(OASModal& modal, COASModalValue<int>& ctrapezoidType) const;
};
