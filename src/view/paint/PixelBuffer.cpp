#include "view/paint/PixelBuffer.h"

#include <algorithm>

PixelBuffer::PixelBuffer(int width, int height, PaintColour fill) { Resize(width, height, fill); }

void PixelBuffer::Resize(int width, int height, PaintColour fill) {
  if (width <= 0 || height <= 0) width = height = 0;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill & 0xFFFFFFu);
}

void PixelBuffer::Fill(PaintColour colour) { std::fill(pixels_.begin(), pixels_.end(), colour & 0xFFFFFFu); }
