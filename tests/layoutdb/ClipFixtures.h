// A writer for the window clipper that records what it is given.
#pragma once
#include <utility>
#include <vector>

#include "layoutdb/MClipper.h"

using IntPts = std::vector<std::pair<int, int>>;

// One call the clipper made on the writer: its kind, its points as x,y pairs, the layer, and the
// element for paths and texts (null for boundaries).
struct Written {
  char kind;  // 'B' boundary, 'P' path, 'T' text
  IntPts pts;
  LayerStatus* layer;
  const CGDSElement* element;
};

class RecordingClipWriter : public IClipWriter {
 public:
  std::vector<Written> out;
  void WriteBoundaryPoints(LayerStatus* layer, const int32_t* xy, int count) override {
    out.push_back({'B', Pts(xy, count), layer, nullptr});
  }
  void WritePathPoints(const CGDSElement* path, LayerStatus* layer, const int32_t* xy, int count) override {
    out.push_back({'P', Pts(xy, count), layer, path});
  }
  void WriteText(const CGDSElement* text, LayerStatus* layer, const int32_t* xy) override {
    out.push_back({'T', Pts(xy, 1), layer, text});
  }

 private:
  // Splits count interleaved x,y values into pairs; a text is recorded as a single point.
  static IntPts Pts(const int32_t* xy, int count) {
    IntPts p;
    for (int i = 0; i < count; ++i) p.push_back({xy[2 * i], xy[2 * i + 1]});
    return p;
  }
};
