/*
 * A linear tick scale for one window edge. SetRange picks a round major step and stores the major
 * and minor tick series. ComputeTicks expands the series into values, and Layout turns those
 * values into tick lines and labels in pixels. Draw paints the result. Minor values are fractions
 * of the major step, which Layout adds to each major value. Values outside min .. max are dropped
 * at layout time, not when they are generated.
 */
#include "view/core/Axis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "view/core/PaintPrimitives.h"
#include "view/paint/PaintClip.h"

namespace {

// Caps minorDivisions at 100 minor intervals per major step.
constexpr int32_t kMaxMinorDivisions = 100;

// Nearest integer, halves away from zero (what std::round does).
double Nearest(double v) { return std::round(v); }

// The round step of a span d > 0: about a quarter of its nice span.
double NiceStep(double d) {
  // Example: d = 37 gives p = 10 and f = 3.7, so span = 50 and g = 12.5. Then q = 10 and h = 1.25,
  // so the step is 10.
  const double p = std::pow(10.0, std::floor(std::log10(d)));
  const double f = d / p;
  const double span = p * (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10);
  const double g = span * 0.25;
  const double q = std::pow(10.0, std::floor(std::log10(g)));
  const double h = g / q;
  return q * (h < 1.5 ? 1 : h < 3 ? 2 : h < 7 ? 5 : 10);
}

}  // namespace

void CAxis::SetRange(double a, double b) {
  min = a;
  max = b;
  range = b - a;
  // A zero, tiny or NaN range becomes 1, so inverseRange is always finite. A reversed range stays
  // negative.
  if (!(std::fabs(range) >= DBL_EPSILON)) range = 1;  // NaN too
  inverseRange = 1 / range;

  // Reset before validation, so a range rejected below leaves no major ticks. The minor series has
  // count 0 and so yields no values.
  majorSeries = Series();
  minorSeries = Series{0.5, 0.5, 0};
  const double d = b - a;
  // Equal ends (or closer than the precision), reversed or not finite: no
  // usable step, no ticks.
  if (!std::isfinite(a) || !std::isfinite(b) || !(d >= DBL_EPSILON) || !std::isfinite(d)) return;
  double c;
  if (fixedStep > 0 && std::isfinite(fixedStep)) {
    // A fixed step is halved until it is under half the span. Example: fixedStep 10 with d = 15
    // gives 5, and count = 1 + round(15 / 5) = 4.
    c = fixedStep;
    while (2 * c >= d && c > 0) c *= 0.5;
  } else {
    c = NiceStep(d);
  }
  if (!(c > 0) || !std::isfinite(c)) return;
  // Example: a = 3 and b = 40 give d = 37 and step 10, so count = 5. Generate then yields 0, 10,
  // 20, 30, 40, and Layout drops 0 because it is below min.
  const double count = 1 + Nearest(d / c);
  if (!(count <= kMaxMajorTicks)) return;
  majorSeries = Series{a, c, static_cast<int32_t>(count)};
  const int32_t n = std::min(minorDivisions, kMaxMinorDivisions);
  // Example: 4 divisions give fractions 0.25, 0.5 and 0.75. With flag 0x10 set, the minor series
  // also stays empty.
  if (n > 0 && !(flags & 0x10)) minorSeries = Series{1.0 / n, 1.0 / n, n - 1};
}

void CAxis::Generate(const Series& s, std::vector<double>* out) {
  out->clear();
  // A non-positive count or a zero step yields no values.
  if (s.count <= 0 || !(s.step != 0)) return;
  out->reserve(static_cast<size_t>(s.count));
  // Each value is recomputed as a rounded multiple of the step, so a step such as 0.1 does not
  // build up floating-point drift.
  double v = Nearest(s.first / s.step) * s.step;
  for (int32_t i = 0; i < s.count; ++i) {
    if (i > 0) v = Nearest((v + s.step) / s.step) * s.step;
    out->push_back(v);
  }
}

void CAxis::ComputeTicks() {
  majorValues.clear();
  minorValues.clear();
  if (!(flags & 0x10)) Generate(majorSeries, &majorValues);
  if (!(flags & 0x20)) Generate(minorSeries, &minorValues);
}

int32_t CAxis::ValueToX(double value) const {
  double v = value;
  // A logarithmic axis maps log10 of the absolute value. Zero is passed through unchanged.
  if (logarithmic && v != 0) v = std::log10(std::fabs(v));
  double t = (v - min) * inverseRange;
  if (reversed) t = 1 - t;
  return TruncToInt32(rect.width * t + rect.x);
}

int32_t CAxis::ValueToY(double value) const {
  double v = value;
  if (logarithmic && v != 0) v = std::log10(std::fabs(v));
  double t = (v - min) * inverseRange;
  if (reversed) t = 1 - t;
  // Window Y grows downward, so 1 - t puts min at the bottom. Example: min 0, max 100, rect.y 0
  // and height 200 put 25 at 150.
  return TruncToInt32(rect.height * (1 - t) + rect.y);
}

std::string CAxis::FormatLabel(double value) const {
  char text[256];
  // The exponent is rounded and clamped to ±1e9, so the int conversion holds.
  if (logarithmic) std::snprintf(text, sizeof text, "1E%d", static_cast<int>(std::clamp(Nearest(value), -1e9, 1e9)));
  else std::snprintf(text, sizeof text, "%.*g", 15, value + 0.0);  // -0 reads 0
  std::string s(text);
  if (s.size() > 200) s.resize(200);
  return s;
}

void CAxis::Clear() {
  majorValues.clear();
  minorValues.clear();
  tickLines.clear();
  labels.clear();
}

void CAxis::AddTick(double value, double fraction) {
  TickLine t;
  if (vertical) {
    t.y1 = t.y2 = ValueToY(value);
    t.x1 = rect.x;
    // Vertical ticks run right from the left edge. Horizontal ticks rise from the bottom row, y +
    // height - 1.
    t.x2 = rect.x + rect.width * fraction;
  } else {
    t.x1 = t.x2 = ValueToX(value);
    t.y1 = double(rect.y) + rect.height - 1;
    t.y2 = t.y1 - rect.height * fraction;
  }
  tickLines.push_back(t);
}

void CAxis::Layout(const AxisTextMeasure& measure) {
  tickLines.clear();
  labels.clear();
  // Room for every major tick, its minor ticks and one spare.
  tickLines.reserve(majorValues.size() * (minorValues.size() + 1) + 1);
  const double c = majorSeries.step;
  for (double V : majorValues) {
    for (double m : minorValues) {
      const double v = V + m * c;
      // Minor ticks are 0.4 of the full length, major ticks 1.0.
      if (min <= v && v <= max) AddTick(v, 0.4);
    }
    if (V < min || V > max) continue;
    AddTick(V, 1.0);
    Label label{0, 0, 0, 0, FormatLabel(V)};
    if (!measure || !measure(label.text, labelFont, &label.width, &label.height)) label.width = label.height = 0;
    if (label.text.empty()) label.width = label.height = 0;
    // Relies on AddTick(V) having just appended this major tick.
    const TickLine& t = tickLines.back();
    if (vertical) {
      // A vertical axis puts the label half its width to the right of the tick's far end and one
      // height above it. A horizontal axis puts it 1.5 heights above the tick's top.
      label.x = t.x2 + label.width / 2;
      label.y = t.y2 - label.height;
    } else {
      label.x = t.x2;
      label.y = t.y2 - 1.5 * label.height;
    }
    labels.push_back(std::move(label));
  }
}

void CAxis::Draw(PaintDC& dc) const {
  if (labelsShown && !labels.empty()) {
    CanvasPaintState none;
    for (const Label& l : labels) {
      // Each label is drawn as raw text at a 1 x 1 box, with an empty paint state.
      CPaintRawText text(TruncToInt32(l.x), TruncToInt32(l.y), 1, 1);
      text.text = l.text;
      text.font = labelFont;
      text.colour = labelColour;
      text.Draw(dc, none);
    }
  }
  if (!tickLines.empty() && ticksShown > 0) {
    PaintPen pen;
    pen.colour = tickColour;
    pen.width = 1;
    pen.style = PenStyle::Solid;
    dc.SetPen(pen);
    for (const TickLine& t : tickLines)
      dc.DrawLine(TruncToInt32(t.x1), TruncToInt32(t.y1), TruncToInt32(t.x2), TruncToInt32(t.y2));
  }
}
