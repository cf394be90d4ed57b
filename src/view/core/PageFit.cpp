/*
 * Computes the single scale and the device origin that fit a picture and its margins on a page.
 * For example, a 1000 x 500 picture with margins of 20 on a 2080 x 1040 page gets scale
 * min(2080/1040, 1040/540) = 1.9259, originX trunc(154.07 / 2) = 77 and originY trunc(77.04 / 2) =
 * 38.
 */
#include "view/core/PageFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
// trunc toward zero, held inside the int range.
int TruncToInt(float v) {
  // A NaN or infinite value gives 0. The clamp keeps the cast inside int range, because converting
  // an out-of-range float to int is undefined.
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::trunc(std::clamp(v, -1.0e9f, 1.0e9f)));
}
}  // namespace

bool FitPictureToPage(int pictureWidth, int pictureHeight, const PageMargins& m, int pageWidth, int pageHeight,
                      PageFit* fit) {
  if (!fit || pictureWidth <= 0 || pictureHeight <= 0 || pageWidth <= 0 || pageHeight <= 0) return false;
  // The sums are taken in 64 bits so large margins cannot overflow int. Negative margins can still
  // bring the sum to zero or below, which is rejected next.
  const int64_t across = int64_t(m.left) + m.right + pictureWidth;
  const int64_t down = int64_t(m.top) + m.bottom + pictureHeight;
  if (across <= 0 || down <= 0) return false;
  const float scale = std::min(static_cast<float>(pageWidth) / static_cast<float>(across),
                               static_cast<float>(pageHeight) / static_cast<float>(down));
  // Equal margins add nothing to the origin. A larger near margin moves the picture by half the
  // scaled difference.
  const float x = ((static_cast<float>(pageWidth) - static_cast<float>(pictureWidth) * scale) +
                   static_cast<float>(int64_t(m.left) - m.right) * scale) * 0.5f;
  const float y = ((static_cast<float>(pageHeight) - static_cast<float>(pictureHeight) * scale) +
                   static_cast<float>(int64_t(m.top) - m.bottom) * scale) * 0.5f;
  fit->scale = scale;
  fit->originX = TruncToInt(x);
  fit->originY = TruncToInt(y);
  return true;
}
