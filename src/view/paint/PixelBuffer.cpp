/*
 * Sizes and fills a picture, and clears the top byte of each colour that Resize or Fill stores.
 */
#include "view/paint/PixelBuffer.h"

#include <algorithm>

PixelBuffer::PixelBuffer(int width, int height, PaintColour fill) { Resize(width, height, fill); }

void PixelBuffer::Resize(int width, int height, PaintColour fill) {
  // If either side is non-positive, both become zero, so 0 x 5 becomes 0 x 0.
  if (width <= 0 || height <= 0) width = height = 0;
  m_width = width;
  m_height = height;
  m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill & 0xFFFFFFu);
}

void PixelBuffer::Fill(PaintColour colour) { std::fill(m_pixels.begin(), m_pixels.end(), colour & 0xFFFFFFu); }
