// A picture in memory: width x height pixels of 0x00RRGGBB, row by row from
// the top. It is plain memory, so any thread may draw into its own picture.
#pragma once
#include <cstdint>
#include <vector>

#include "view/paint/PaintTypes.h"

class PixelBuffer {
 public:
  PixelBuffer() = default;
  // Negative sizes give an empty picture.
  PixelBuffer(int width, int height, PaintColour fill = kPaintWhite);

  void Resize(int width, int height, PaintColour fill = kPaintWhite);
  void Fill(PaintColour colour);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return pixels_.empty(); }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Pixel (x, y); the caller keeps it inside the picture.
  PaintColour At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  PaintColour& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  uint32_t* Data() { return pixels_.data(); }
  const uint32_t* Data() const { return pixels_.data(); }

  bool operator==(const PixelBuffer& o) const {
    return width_ == o.width_ && height_ == o.height_ && pixels_ == o.pixels_;
  }
  bool operator!=(const PixelBuffer& o) const { return !(*this == o); }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};
