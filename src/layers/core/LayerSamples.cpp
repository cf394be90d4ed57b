#include "layers/core/LayerSamples.h"

#include <algorithm>

namespace {

// Larger pictures are never asked for; anything beyond is refused as empty.
constexpr int kMaxSampleSide = 8192;

// Dash runs (on, off, ...) in pen widths.
struct DashRuns {
  int count;
  int runs[4];
};

DashRuns RunsOf(uint32_t outlineType) {
  switch (outlineType) {
    case kOutlineDot: return {2, {1, 3}};
    case kOutlineLongDash: return {2, {19, 9}};
    case kOutlineShortDash: return {2, {9, 6}};
    case kOutlineDotDash: return {4, {9, 6, 3, 3}};
    default: return {0, {}};
  }
}

int PenPixels(uint32_t outlineWidth) { return static_cast<int>(std::clamp<uint32_t>(outlineWidth, 1, 256)); }

enum class Rop { Copy, And };

void Put(SamplePicture& p, int x, int y, SampleColour c, Rop rop) {
  if (!p.Contains(x, y)) return;
  SampleColour& px = p.pixels[static_cast<size_t>(y) * p.width + x];
  px = rop == Rop::Copy ? c : (px & c);
}

struct Pen {
  SampleColour colour;
  uint32_t width;
  uint32_t type;
};

Pen OutlinePen(const LayerStatus& e) { return {ToSampleColour(e.outlineColor), e.outlineWidth, e.outlineType}; }

// The pen a memory device context starts with: black, solid, one pixel.
constexpr Pen kInitialPen = {kSampleBlack, 1, kOutlineSolid};

// A horizontal (or vertical) stroke from a to b inclusive at the cross
// position, as thick as the pen, centred on it; dashes measured from a.
void Stroke(SamplePicture& p, const Pen& pen, bool horizontal, int cross, int a, int b, Rop rop) {
  if (pen.type == kOutlineNone) return;  // a transparent pen draws nothing
  const int thick = PenPixels(pen.width);
  const int first = cross - (thick - 1) / 2;
  const SampleColour colour = pen.colour;
  const int step = a <= b ? 1 : -1;
  for (int i = a, along = 0;; i += step, ++along) {
    if (OutlineDashOn(pen.type, pen.width, along)) {
      for (int t = 0; t < thick; ++t) {
        if (horizontal)
          Put(p, i, first + t, colour, rop);
        else
          Put(p, first + t, i, colour, rop);
      }
    }
    if (i == b) break;
  }
}

// The rectangle x, y, w, h filled with the pattern and the solid brush, both
// ANDed into the picture. The pattern's ink is its clear bits (as the layout
// renderer draws hatches: clear bits take the colour); they are black here,
// the set bits white. The pattern repeats from the picture's origin.
void FillAnd(SamplePicture& p, const LayerStatus& e, int x0, int y0, int w, int h) {
  const bool pattern = e.HasPattern();
  const SampleColour solid = e.solidBrush.valid ? ToSampleColour(e.solidBrush) : kSampleWhite;
  const int x1 = std::min(x0 + w, p.width), y1 = std::min(y0 + h, p.height);
  for (int y = std::max(y0, 0); y < y1; ++y) {
    for (int x = std::max(x0, 0); x < x1; ++x) {
      SampleColour v = solid;
      if (pattern && !PatternBit(e.patternIndex, x, y)) v = kSampleBlack;
      p.pixels[static_cast<size_t>(y) * p.width + x] &= v;
    }
  }
}

}  // namespace

SampleColour ToSampleColour(const LayerColour& c) {
  if (!c.valid) return kSampleBlack;
  return (SampleColour(c.red) << 16) | (SampleColour(c.green) << 8) | SampleColour(c.blue);
}

SamplePicture::SamplePicture(int w, int h, SampleColour fill) {
  if (w <= 0 || h <= 0 || w > kMaxSampleSide || h > kMaxSampleSide) return;
  width = w;
  height = h;
  pixels.assign(static_cast<size_t>(w) * h, fill & 0xFFFFFF);
}

bool OutlineDashOn(uint32_t outlineType, uint32_t outlineWidth, int x) {
  const DashRuns d = RunsOf(outlineType);
  if (d.count == 0 || x < 0) return true;
  const int unit = PenPixels(outlineWidth);
  int period = 0;
  for (int i = 0; i < d.count; ++i) period += d.runs[i] * unit;
  int pos = x % period;
  for (int i = 0; i < d.count; ++i) {
    const int run = d.runs[i] * unit;
    if (pos < run) return i % 2 == 0;
    pos -= run;
  }
  return false;
}

SamplePicture BuildCellSample(const LayerStatus* entry, int32_t mode, int width, int height,
                              SampleColour background) {
  SamplePicture p(width, height, background);
  if (!entry || p.pixels.empty()) return p;
  switch (mode) {
    case FillSample:
      FillAnd(p, *entry, 0, 0, width, height);
      break;
    case OutlineColorSwatch: {
      const SampleColour c = ToSampleColour(entry->outlineColor);
      for (SampleColour& px : p.pixels) px &= c;
      break;
    }
    case OutlineLineSample:
      Stroke(p, OutlinePen(*entry), true, height / 2, 0, width - 1, Rop::And);
      break;
    default:
      break;
  }
  return p;
}

SamplePicture BuildLineTypeSample(const LayerStatus& entry, int width, int height) {
  SamplePicture p(width, height, kSampleWhite);
  if (!p.pixels.empty()) Stroke(p, OutlinePen(entry), true, height / 2, 0, width - 1, Rop::Copy);
  return p;
}

SamplePicture BuildPreviewSample(const LayerStatus& entry, int width, int height) {
  SamplePicture p(width, height, kSampleWhite);
  if (p.pixels.empty()) return p;
  int x = 6, y = 6, w = width - 12, h = height - 12;
  if (w < 0) {
    w = 0;
    x = width / 2;
  }
  if (h < 0) {
    h = 0;
    y = height / 2;
  }
  // The fill polygon (x, y) .. (x + w - 1, y + h - 1), pattern and solid
  // brush, each drawn with the initial pen: a black frame along its corners'
  // lines (a collapsed side leaves the two lines of its middle).
  FillAnd(p, entry, x, y, w, h);
  const int right = x + w - 1, last = y + h - 1;
  Stroke(p, kInitialPen, true, y, x, right, Rop::And);
  Stroke(p, kInitialPen, false, right, y, last, Rop::And);
  Stroke(p, kInitialPen, true, last, right, x, Rop::And);
  Stroke(p, kInitialPen, false, x, last, y, Rop::And);
  // The outline over it; its bottom edge one row below the fill.
  const Pen outline = OutlinePen(entry);
  const int bottom = y + h;
  Stroke(p, outline, true, y, x, right, Rop::And);        // top
  Stroke(p, outline, false, right, y, bottom, Rop::And);  // right
  Stroke(p, outline, true, bottom, right, x, Rop::And);   // bottom
  Stroke(p, outline, false, x, bottom, y, Rop::And);      // left
  return p;
}
