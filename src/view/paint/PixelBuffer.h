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

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Empty() const { return m_pixels.empty(); }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

  // Pixel (x, y); the caller keeps it inside the picture.
  PaintColour At(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
  PaintColour& At(int x, int y) { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
  uint32_t* Row(int y) { return m_pixels.data() + static_cast<size_t>(y) * m_width; }
  const uint32_t* Row(int y) const { return m_pixels.data() + static_cast<size_t>(y) * m_width; }
  uint32_t* Data() { return m_pixels.data(); }
  const uint32_t* Data() const { return m_pixels.data(); }

  bool operator==(const PixelBuffer& o) const {
    return m_width == o.m_width && m_height == o.m_height && m_pixels == o.m_pixels;
  }
  bool operator!=(const PixelBuffer& o) const { return !(*this == o); }

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<uint32_t> m_pixels;
};
