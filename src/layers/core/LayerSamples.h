// The small pictures of a layer's look that the layer dialogs show: the fill
// sample (pattern and fill colour), the outline colour swatch, the outline
// line, the line-type button and the preview of the patterns-and-colours
// dialog. They are built in our own pixels and shown as they are (copied):
// the toolkit's AND raster operation does nothing on GTK, so the combining
// happens here, per channel: background AND pattern (its ink black, the
// rest white) AND colour.
#pragma once
#include <cstdint>
#include <vector>

#include "layers/core/LayerStatus.h"

// A colour as 0x00RRGGBB.
using SampleColour = uint32_t;
constexpr SampleColour kSampleWhite = 0xFFFFFF;
constexpr SampleColour kSampleBlack = 0x000000;
// The stock light grey the layer grids paint behind their cells.
constexpr SampleColour kSampleLightGrey = 0xC0C0C0;

SampleColour ToSampleColour(const LayerColour& colour);

// width x height pixels, row by row from the top.
struct SamplePicture {
  int width = 0;
  int height = 0;
  std::vector<SampleColour> pixels;

  SamplePicture() = default;
  // Negative or huge sizes give an empty picture.
  SamplePicture(int w, int h, SampleColour fill);
  SampleColour At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// What a grid cell shows of an entry.
enum SampleMode : int32_t {
  FillSample = 0,          // the pattern, then the solid brush, over the cell
  OutlineColorSwatch = 1,  // the outline colour over the whole cell
  OutlineLineSample = 3,   // a horizontal outline line through the middle
};

// Whether the pixel at x of a line of the outline type and width is drawn:
// the dash runs (on, off, ...) of each type are measured in pen widths, as
// the toolkit draws its pen styles; unknown types draw solid.
bool OutlineDashOn(uint32_t outlineType, uint32_t outlineWidth, int x);

// The sample of a grid cell of width x height over the background: each pixel
// is the background ANDed with what the mode draws. Without an entry, or with
// another mode, the background alone.
SamplePicture BuildCellSample(const LayerStatus* entry, int32_t mode, int width, int height,
                              SampleColour background);

// The line-type button: white, with the outline line (colour, width, type)
// through the middle, drawn over it.
SamplePicture BuildLineTypeSample(const LayerStatus& entry, int width, int height);

// The preview of the patterns-and-colours dialog: on white, a rectangle 6
// pixels inside every side (a side shorter than 12 pixels collapses to its
// middle) filled with the pattern and the fill colour ANDed, framed with the
// outline line ANDed over it; the bottom edge lies one row below the fill.
SamplePicture BuildPreviewSample(const LayerStatus& entry, int width, int height);
