// The state of a drawing context: colours, points, pens, brushes, raster
// operations and recorded texts. Plain values without any toolkit type, so the
// layout picture can be drawn on any thread.
#pragma once
#include <cstdint>
#include <string>

// A colour as 0x00RRGGBB.
using PaintColour = uint32_t;

constexpr PaintColour kPaintBlack = 0x000000;
constexpr PaintColour kPaintWhite = 0xFFFFFF;

constexpr PaintColour PaintRGB(unsigned r, unsigned g, unsigned b) {
  return ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
constexpr unsigned PaintRed(PaintColour c) { return (c >> 16) & 0xFFu; }
constexpr unsigned PaintGreen(PaintColour c) { return (c >> 8) & 0xFFu; }
constexpr unsigned PaintBlue(PaintColour c) { return c & 0xFFu; }

// A device point (pixels, y down).
struct PaintPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PaintPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const PaintPoint& o) const { return !(*this == o); }
};

// A point before conversion to pixels (fitted or window coordinates).
struct PaintPointF {
  double x = 0;
  double y = 0;
};

// Pen styles carry the toolkit's pen-style numbers, which the layer styles
// store as their outline type.
enum class PenStyle : int {
  Solid = 100,
  Dot = 101,
  LongDash = 102,
  ShortDash = 103,
  DotDash = 104,
  Transparent = 106,
};

// The style for an outline type; unknown values draw solid.
PenStyle PenStyleFromType(int outlineType);

enum class PenCap { Round, Projecting, Flat };
enum class PenJoin { Round, Bevel, Miter };

// Width 0 and 1 both draw the thinnest line, one pixel wide.
struct PaintPen {
  PaintColour colour = kPaintBlack;
  int width = 1;
  PenStyle style = PenStyle::Solid;
  PenCap cap = PenCap::Round;
  PenJoin join = PenJoin::Round;

  bool operator==(const PaintPen& o) const {
    return colour == o.colour && width == o.width && style == o.style && cap == o.cap && join == o.join;
  }
  bool operator!=(const PaintPen& o) const { return !(*this == o); }
};

enum class BrushKind { None, Solid, Pattern };

// A solid brush, or one of the fill patterns (see PatternRows.h) in a colour:
// the clear bits of the pattern take the colour, the set bits take the
// background colour in opaque background mode and leave the picture alone in
// transparent mode. Pattern rows align to the picture's origin.
struct PaintBrush {
  BrushKind kind = BrushKind::None;
  PaintColour colour = kPaintBlack;
  int pattern = 0;

  static PaintBrush Solid(PaintColour c) { return {BrushKind::Solid, c, 0}; }
  static PaintBrush Pattern(int index, PaintColour c) { return {BrushKind::Pattern, c, index}; }
  bool operator==(const PaintBrush& o) const {
    return kind == o.kind && colour == o.colour && (kind != BrushKind::Pattern || pattern == o.pattern);
  }
  bool operator!=(const PaintBrush& o) const { return !(*this == o); }
};

// Raster operations: destination = source, source AND destination, or source
// XOR destination (XOR with white inverts).
enum class PaintRop { Copy, And, Xor };

enum class BackgroundMode { Transparent, Opaque };

enum class FillRule { EvenOdd, NonZero };

// A font as the drawing thread can describe it; the GUI thread makes the
// toolkit font from it. Family, style and weight are the toolkit's numbers,
// 0 meaning its default.
struct PaintFont {
  int pointSize = 10;
  int family = 0;
  int style = 0;
  int weight = 0;
  bool underlined = false;
  std::string faceName;

  bool operator==(const PaintFont& o) const {
    return pointSize == o.pointSize && family == o.family && style == o.style && weight == o.weight &&
           underlined == o.underlined && faceName == o.faceName;
  }
  bool operator!=(const PaintFont& o) const { return !(*this == o); }
};

// A text to draw. Its top-left corner lies at (x, y) before rotation; the
// text is turned counter-clockwise by angle degrees around that corner. With
// centreOnExtent the corner moves up by trunc(cos a * h + sin a * w) / 2 once
// the text's extent w x h is known.
struct PaintTextOp {
  std::string text;
  int32_t x = 0;
  int32_t y = 0;
  double angle = 0;
  PaintColour colour = kPaintBlack;
  PaintFont font;
  PaintRop rop = PaintRop::Copy;
  bool centreOnExtent = false;
};

// The amount by which a text of extent w x h at that angle is moved up when it
// is centred on its extent: trunc(c * h + s * w) / 2, with exact cosines and
// sines at multiples of 90 degrees and the halving toward zero.
int TextCentreShift(double angle, int w, int h);
