/*
 * Maps stored outline-type numbers to pen styles, and works out how far a text centred on its
 * extent moves up.
 */
#include "view/paint/PaintTypes.h"

#include <cmath>

PenStyle PenStyleFromType(int outlineType) {
  switch (outlineType) {
    case 101: return PenStyle::Dot;
    case 102: return PenStyle::LongDash;
    case 103: return PenStyle::ShortDash;
    case 104: return PenStyle::DotDash;
    case 106: return PenStyle::Transparent;
    default: return PenStyle::Solid;
  }
}

int TextCentreShift(double angle, int w, int h) {
  double c = 1, s = 0;
  if (angle != 0) {
    double a = std::fmod(angle, 360.0);
    if (a < 0) a += 360.0;
    if (a == 90) c = 0, s = 1;
    else if (a == 180) c = -1, s = 0;
    else if (a == 270) c = 0, s = -1;
    else if (a != 0) {
      const double r = a * M_PI / 180.0;
      c = std::cos(r);
      s = std::sin(r);
    }
  }
  const double v = c * h + s * w;
  // NaN or infinite angles give no shift; the truncation comes before the halving. For example,
  // angle 90 with w 40 and h 12 gives v 40 and a shift of 20, while v -7.5 gives -7 and then -3.
  const long long t = std::isfinite(v) ? static_cast<long long>(v) : 0;
  return static_cast<int>(t / 2);
}
