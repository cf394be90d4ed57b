// The painters the layout renderer, the axes and the rulers draw with: paths,
// polygons (filled or outlined) and their one-pixel form, rotated texts, text
// labels and highlight markers. They take points in fitted-picture
// coordinates, apply the view state themselves and draw with a layer's style
// through a PaintDC, so they run on whichever thread draws.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "layers/core/LayerStatus.h"
#include "view/core/ViewTransformer.h"
#include "view/paint/PaintClip.h"
#include "view/paint/PaintDC.h"

class CGDSElement;

// Highlight types: 0 none; 1 square marker at the first point; 2 the
// highlight line only; 3 X marker at the first point; 4 diamond at the first
// point; 5, 6, 7 square, X, diamond at every point. Every type draws the
// highlight line (long dashes, width 2) through the points first.
constexpr int kMarkerHalfSize = 3;

// The colour of highlight lines and markers is the main frame's axis colour,
// navy unless the user chose another; each drawing takes it at its start.
constexpr PaintColour kDefaultHighlightColour = PaintRGB(0, 0, 128);

// Draws the highlight of the given type through the points in the colour; the
// context's pen is restored afterwards.
void DrawHighlight(PaintDC& dc, const PaintPoint* points, int count, int16_t type,
                   PaintColour colour = kDefaultHighlightColour);

// The pixel points of one polygon, kept by a drawing for all its polygons: it
// grows to the largest polygon (to exactly its size, zeroed) and never shrinks.
struct PolygonPointBuffer {
  std::unique_ptr<PaintPoint[]> points;
  uint32_t capacity = 0;
  void Ensure(uint32_t count);
};

// What the painters read of the canvas they draw for. The canvas fills one
// for each drawing; two drawings never share one.
struct CanvasPaintState {
  bool outlineOnly = true;                        // polygons as outlines only
  const CViewTransformer* transformer = nullptr;  // the current view state
  uint8_t* pixelMap = nullptr;                    // one byte per client pixel, or none
  int64_t pixelMapSize = 0;
  int32_t clientWidth = 0;
  PaintColour highlightColour = kDefaultHighlightColour;  // lines and markers of highlights
  PolygonPointBuffer pointBuffer;
};

// A layer's colours and pens as the paint layer takes them. Colours that were
// never set draw nothing.
bool LayerPaintColour(const LayerColour& colour, PaintColour* out);
PaintPen LayerOutlinePen(const LayerStatus& style);

// A path: width in fitted pixels and its GDSII path type.
class CPaintPath {
 public:
  double width = 0;
  int32_t pathType = 0;
  PaintPointF* points = nullptr;
  int32_t count = 0;

  // Stores the count and, when given, the points (not owned until FreePoints).
  void SetPoints(int32_t n, PaintPointF* pts);
  // Deletes the points (allocated with new[]).
  void FreePoints();

  // The pen of the path under view state t: the layer's fill colour, width
  // trunc(t.scaleX * width), solid, cap and join by path type (0 and 4 flat
  // and miter, 1 round and round, 2 projecting and miter, others flat and
  // round).
  PaintPen PenFor(const CViewTransformer& t, const LayerStatus& style) const;
  // Draws the points as one open polyline in that pen, then the highlight in
  // its colour; the pen stays selected.
  void Draw(PaintDC& dc, const CViewTransformer& t, const LayerStatus& style, int16_t highlight,
            PaintColour highlightColour = kDefaultHighlightColour);
  // The same with the canvas's current view state and highlight colour; the
  // previous pen is restored after the polyline.
  void DrawOnCanvas(PaintDC& dc, const CanvasPaintState& canvas, const LayerStatus& style, int16_t highlight);
};

// A polygon (a boundary's points with the first repeated, or any ring).
class CPaintPolygon {
 public:
  explicit CPaintPolygon(PolygonPointBuffer& buffer) : m_buffer(buffer) {}

  PaintPointF* points = nullptr;
  uint32_t count = 0;

  // Stores the points (not owned until FreePoints) and makes the buffer hold
  // at least count points.
  void SetPoints(PaintPointF* pts, uint32_t n);
  void FreePoints();

  // Outline-only canvas: the layer's outline pen strokes the points as an
  // open polyline (a single point as a dot). Otherwise the polygon is filled
  // even-odd with the layer's pattern (draw hatch) and then its solid brush
  // (fill solid), each outlined with the context's current pen. Then the
  // highlight. Pen, brush, text colour and background are restored.
  void Draw(PaintDC& dc, const CanvasPaintState& canvas, const CViewTransformer& t, const LayerStatus& style,
            int16_t highlight);
  // A one-point polygon as a single pixel, drawn at most once per drawing:
  // when the canvas has a pixel map, a pixel whose index x + y * client width
  // lies outside it or is already marked is skipped, otherwise marked. Then
  // the dot: in the outline pen (outline-only) or the current pen.
  void DrawPixel(PaintDC& dc, CanvasPaintState& canvas, const CViewTransformer& t, const LayerStatus& style,
                 int16_t highlight);

 private:
  PolygonPointBuffer& m_buffer;
};

// A text element's string at a position, rotated by an angle.
class CPaintFastText {
 public:
  virtual ~CPaintFastText() = default;

  PaintPointF* position = nullptr;  // transformed in place when drawing
  const PaintFont* font = nullptr;
  const CGDSElement* element = nullptr;  // not used when drawing
  double angle = 0;                      // degrees

  void SetAngle(double degrees) { angle = degrees; }
  // In the layer's fill colour with a transparent background, placed at
  // (trunc x, trunc y - trunc(cos a * h + sin a * w) / 2) for its extent
  // w x h (worked out by whoever renders the text when the context cannot
  // measure). Text colour, font and background mode are restored. Nothing
  // for a null text.
  void Draw(PaintDC& dc, const CanvasPaintState& canvas, const char* text, const LayerStatus& style,
            int16_t highlight);
  void Draw(PaintDC& dc, const CanvasPaintState& canvas, const std::string& text, const LayerStatus& style,
            int16_t highlight);
};

// Paint objects: an integer rectangle, a world rectangle, a pen and a state.
class CPaintObj {
 public:
  CPaintObj(int x, int y, int width, int height) : rect{x, y, width, height} {}
  virtual ~CPaintObj() = default;
  virtual void Draw(PaintDC& dc, const CanvasPaintState& canvas) { (void)dc, (void)canvas; }

  ViewRect rect;
  PaintRectF worldRect;
  PaintPen pen;  // solid, width 1, black
  int32_t state = 0;
};

class CPaintRect : public CPaintObj {
 public:
  using CPaintObj::CPaintObj;
  // In state 2 only: the world rectangle under the canvas's view state,
  // filled with the layer's pattern and solid brush, or with outline set
  // outlined clockwise from its top-left corner in the layer's outline
  // colour, width and type through a dashed line.
  void DrawRect(PaintDC& dc, const CanvasPaintState& canvas, const LayerStatus& style);

  bool outline = false;
};

class CPaintRawText : public CPaintRect {
 public:
  CPaintRawText(int x, int y, int width, int height) : CPaintRect(x, y, width, height) { state = 2; }
  void SetText(const char* t) {
    if (t) text = t;
  }
  void SetFont(const PaintFont& f) { font = f; }
  // The text with its top-left corner at (min(x, x + width - 1),
  // max(y, y + height - 1)) in its colour and font, transparent background;
  // the context's font, text colour and background mode are restored.
  void Draw(PaintDC& dc, const CanvasPaintState& canvas) override;

  std::string text = "Text";
  int32_t frameMode = 3;  // 3: no frame
  PaintFont font;         // 10 points, defaults
  PaintColour colour = kPaintBlack;
};
