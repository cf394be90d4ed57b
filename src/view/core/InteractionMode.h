// What a mouse gesture on a layout canvas means: the main frame holds one
// interaction mode for the whole program, and every canvas, the 3D view and
// the loader read it. The values are those the frame's tools and edit tool
// commands have always used.
#pragma once
#include <cstdint>

enum class InteractionMode : int32_t {
  kModeBrowse = 0,
  kModeZoomIn = 1,
  kModeZoomOut = 2,
  kModePan = 3,
  kModeRuler = 4,
  // The edit modes (edit tool commands 1032 to 1037; no tool bar is built).
  kModeSelectBox = 5,   // select what a rectangle touches, drag the selection
  kModeSelectPick = 6,  // pick one element, drag its vertices
  kModeDrawBox = 7,
  kModeDrawPolygon = 8,
  kModeDrawPath = 9,
  kModeDrawText = 10,
  kModePlaceStructure = 11,  // placing an inserted structure
  kModeRegion = 12,          // the next rectangle becomes the marked region
  // Tested for their cursors only; nothing enters them.
  kModeAddVertex = 13,
  kModeRemoveVertex = 14,
};
