// A linear scale along one edge of a window rectangle: a round tick step (1,
// 2 or 5 times a power of ten) for a value range, major and minor tick marks
// and the labels of the major ticks, drawn through a PaintDC. The canvas's
// axis scales and every ruler are built on it. Plain data: it runs on the
// drawing thread as well as on the GUI thread.
//
// The order of use: set colours, font, minorDivisions, vertical and rect,
// then SetRange, ComputeTicks, Layout (with a text measurer), Draw.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "view/core/ViewTransformer.h"
#include "view/paint/PaintDC.h"
#include "view/paint/PaintTypes.h"

// Measures a text in a font; false when it cannot (the text then counts as
// 0 x 0 for the layout).
using AxisTextMeasure = std::function<bool(const std::string& text, const PaintFont& font, int* width, int* height)>;

class CAxis {
 public:
  // Generator of tick values: count values, the first N(first / step) * step,
  // each next N((previous + step) / step) * step, N rounding halves away from
  // zero.
  struct Series {
    double first = 0;
    double step = 0;
    int32_t count = 0;
  };
  struct TickLine {
    double x1, y1, x2, y2;
  };
  struct Label {
    double x, y;
    int width, height;
    std::string text;
  };

  // More major ticks than this make no readable scale: such a range draws none.
  static constexpr int32_t kMaxMajorTicks = 10000;

  CAxis() = default;
  virtual ~CAxis() = default;

  // Stores the range and computes the major and minor series. A range that
  // is not finite, or whose ends are equal, gets no ticks at all.
  void SetRange(double a, double b);
  // The major (unless flag 0x10) and minor (unless flag 0x20) values.
  void ComputeTicks();
  // Tick lines and labels in window pixels from the values, range and rect.
  void Layout(const AxisTextMeasure& measure);
  // Labels (when shown), then the tick marks in the tick colour; the pen
  // stays selected.
  void Draw(PaintDC& dc) const;

  int32_t ValueToX(double value) const;
  int32_t ValueToY(double value) const;
  // "%.*g" with 15 significant digits ("1E%d" for a logarithmic axis), at
  // most 200 characters.
  std::string FormatLabel(double value) const;
  void Clear();

  // The major step of the last SetRange (0 when there is none).
  double MajorStep() const { return majorSeries.step; }

  PaintFont labelFont;
  int32_t vertical = 0;  // 0: along the bottom, ticks up; 1: along the left, ticks right
  int32_t flags = 0x80;  // 0x10 no major ticks, 0x20 no minor ticks
  int32_t logarithmic = 0;
  int32_t labelsShown = 1;
  int32_t reversed = 0;
  int32_t ticksShown = 1;
  double fixedStep = 0;
  double min = 0, max = 0;
  double range = 1, inverseRange = 1;
  Series majorSeries, minorSeries;
  int32_t minorDivisions = 0;
  std::vector<double> majorValues, minorValues;
  std::vector<TickLine> tickLines;
  std::vector<Label> labels;
  ViewRect rect;
  PaintColour tickColour = kPaintBlack, labelColour = kPaintBlack;

 private:
  static void Generate(const Series& s, std::vector<double>* out);
  void AddTick(double value, double fraction);
};
