/*
 * Raises the read errors for undefined modal variables, resets the modal state, and folds a
 * worker's end-of-CBLOCK state into the main run's. Reset builds a default state but swaps in the
 * old point-list buffers, emptied, so their capacity carries over. After a reset in the block,
 * MergeInto copies the whole state. Otherwise it copies only the variables whose known bit is set
 * and those the worker left defined.
 */
#include "formats/OASModal.h"

#include "base/LayoutError.h"

void ThrowUndefinedModal(const char* record, const char* variable) {
  throw COASError::Format("OAS Read Error", "%s: the modal variable %s is undefined", record, variable);
}

void ThrowUndefinedLayer(const char* variable, int line) {
  throw COASError::Format("OAS Read Error", "COASReader undefined %s at line:%d\n", variable, line);
}

void OASModal::Reset() {
  OASModal fresh;
  // The swap hands fresh the old buffers, and clearing them drops the stale vertices but keeps
  // their capacity.
  fresh.pathPoints.Storage().points.swap(pathPoints.Storage().points);
  fresh.polygonPoints.Storage().points.swap(polygonPoints.Storage().points);
  fresh.pathPoints.Storage().points.clear();
  fresh.polygonPoints.Storage().points.clear();
  *this = std::move(fresh);
}

void OASChunkState::MergeInto(OASModal& m, COASModalValue<int>& ctrapezoid) const {
  const OASModal& w = modal;
  if (reset) {
    // After a reset the block's state no longer depends on what came before, so all of it replaces
    // m.
    m = w;
  } else {
    const uint32_t k = known;
    // Only the bits the worker set overwrite m's values.
    if (k & kKnownPlacementX) m.placementX = w.placementX;
    if (k & kKnownPlacementY) m.placementY = w.placementY;
    if (k & kKnownTextX) m.textX = w.textX;
    if (k & kKnownTextY) m.textY = w.textY;
    if (k & kKnownGeometryX) m.geometryX = w.geometryX;
    if (k & kKnownGeometryY) m.geometryY = w.geometryY;
    if (k & kKnownStartExt) m.pathStartExt = w.pathStartExt;
    if (k & kKnownEndExt) m.pathEndExt = w.pathEndExt;
    if (k & kKnownXyMode) m.xyMode = w.xyMode;
    if (k & kKnownTextString) m.textString = w.textString;
    if (k & kKnownLayer) m.layer = w.layer;
    if (k & kKnownDatatype) m.datatype = w.datatype;
    if (k & kKnownTextlayer) m.textlayer = w.textlayer;
    if (k & kKnownTexttype) m.texttype = w.texttype;
    // The others start undefined in a worker: set means set in the block.
    if (w.geometryW.IsSet()) m.geometryW = w.geometryW;
    if (w.geometryH.IsSet()) m.geometryH = w.geometryH;
    if (w.circleRadius.IsSet()) m.circleRadius = w.circleRadius;
    if (w.halfwidth.IsSet()) m.halfwidth = w.halfwidth;
    if (w.placementCell.IsSet()) m.placementCell = w.placementCell;
    if (w.repetition.IsSet()) m.repetition = w.repetition;
    if (w.pathPoints.IsSet()) m.pathPoints = w.pathPoints;
    if (w.polygonPoints.IsSet()) m.polygonPoints = w.polygonPoints;
  }
  // Kept across cells: a worker never knows it at the start.
  if (ctrapezoidType.IsSet()) ctrapezoid = ctrapezoidType;
}
