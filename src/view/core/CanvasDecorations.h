// What a canvas draws besides the layout, as plain arithmetic on a view
// state: the visible world rectangle, the grid of small crosses, the two
// axis scales along the bottom and left edges, the L-shaped origin mark, the
// measurement rulers with their snapping, and the zoom and pan of a mouse
// drag. Everything here runs on any thread; the canvas hands in its client
// size, its document's data range and the main frame's settings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "view/core/Axis.h"
#include "view/core/ViewTransformer.h"
#include "view/paint/PaintDC.h"

class ILayoutOwner;

// A world rectangle, user units, x1 <= x2 and y1 <= y2.
struct WorldRect {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The world points of the client pixels (0, 0) and (width - 1, height - 1),
// ordered. False (nothing written) without a usable fit.
bool VisibleWorldRect(const ViewState& view, const ViewDataRange& range, int width, int height, WorldRect* out);

// ---- grid

// A spacing the grid and the snapping can use: positive and finite.
bool GridSpacingUsable(double spacing);
// Cells smaller than this many pixels are not drawn (the grid would be a
// solid wash and its drawing time grows with the square of the density).
constexpr double kMinGridCellPixels = 2.0;
// The grid points of a visible rectangle plus one spacing around it: for an
// integer index i the column x1 - g + i * g while it stays below x2 + g, put
// on the grid as trunc(column / g) * g (toward zero), and the same for rows.
// Empty for an unusable spacing or more than maxPoints points.
std::vector<PaintPointF> GridPoints(const WorldRect& visible, double spacing, int64_t maxPoints = 4000000);
// Draws a three-pixel cross at every grid point of the view, in a pen of the
// colour; nothing for an unusable spacing or cells below kMinGridCellPixels.
// The context's pen is put back. True when crosses were drawn.
bool DrawGrid(PaintDC& dc, const ViewState& view, const ViewDataRange& range, int width, int height, double spacing,
              PaintColour colour);

// ---- axis scales and origin mark

struct AxisScaleStyle {
  PaintColour colour = PaintRGB(0, 0, 128);
  PaintFont font;
  int bandWidth = 10;   // of the vertical scale
  int bandHeight = 10;  // of the horizontal scale
};
// The horizontal scale along the bottom of the client area and the vertical
// one along its left side, 5 minor divisions each; the labels stand above
// and to the right of their bands. The pen stays selected.
void DrawAxisScales(PaintDC& dc, const ViewState& view, const ViewDataRange& range, int width, int height,
                    const AxisScaleStyle& style, const AxisTextMeasure& measure);
// The two axes the canvas draws, laid out (for tests and the drawing).
void LayoutAxisScales(const ViewState& view, const ViewDataRange& range, int width, int height,
                      const AxisScaleStyle& style, const AxisTextMeasure& measure, CAxis* horizontal,
                      CAxis* vertical);

constexpr PaintColour kOriginMarkColour = PaintRGB(128, 0, 0);
// Two 40-pixel dashed lines, right and up from the world origin, only while
// the origin lies in the visible rectangle (border included). The pen is
// put back. True when drawn.
bool DrawOriginMark(PaintDC& dc, const ViewState& view, const ViewDataRange& range, int width, int height,
                    PaintColour colour = kOriginMarkColour);

// ---- rulers

// True when x1 - x0 is 0 or |y1 - y0| / |x1 - x0| > 1: a ruler at exactly 45
// degrees is horizontal.
bool IsSteepSegment(double x0, double y0, double x1, double y1);

// Significant digits of a ruler's length text.
constexpr int kRulerLabelPrecision = 4;

// A measurement ruler between two world points: an axis-parallel scale
// measuring the dominating distance, ticks counted from the start point.
class CRulerAxis : public CAxis {
 public:
  CRulerAxis() { minorDivisions = 5; }

  // Stores the end points and sets orientation and range (0 at the start,
  // the signed distance at the end).
  void SetPoints(PaintPointF start, PaintPointF end);
  PaintPointF Start() const { return m_start; }
  PaintPointF End() const { return m_end; }
  // The measured distance and its text ("%.*g", kRulerLabelPrecision digits).
  double Length() const;
  std::string LengthText() const;

  // Lays the ruler out in client pixels under the view and draws it: ticks,
  // tick labels (not in preview) and its line; the final form also draws
  // the length text at the end of its line. band is the axis band height.
  void Draw(PaintDC& dc, const ViewState& view, const ViewDataRange& range, int band, bool preview,
            const AxisTextMeasure& measure);
  void DrawLengthLabel(PaintDC& dc, PaintPoint at) const;

 private:
  PaintPointF m_start, m_end;
};

// The process-wide snap switches of the rulers (both on at start).
struct RulerSnapSwitches {
  bool toGrid = true;
  bool toCorner = true;
};
RulerSnapSwitches& RulerSnap();

// The snapped ends of the ruler drag in progress (one drag at a time: the
// dragging canvas holds the mouse). The first successful snap after Clear
// fixes the start, every later one moves the end.
struct RulerSnapPoints {
  bool hasStart = false, hasEnd = false;
  PaintPointF start, end;
  void Clear() { hasStart = hasEnd = false; }
  void Store(PaintPointF p);
};
RulerSnapPoints& RulerSnapStore();
void ClearRulerSnapPoints();

// The nearest of the grid point at q truncated toward zero and its four
// axis neighbours (in that order, a later one only when strictly nearer).
// False for an unusable spacing.
bool SnapToGrid(PaintPointF q, double spacing, PaintPointF* out, double* distance);

// The point of the shown layout nearest to q among what the visible
// rectangle shows: the top structure's boundaries whose box meets it and
// everything placed by references whose placed box meets it. The search
// starts in a square of 16 pixels (pixel: the size of one pixel in user
// units) around q and widens it fourfold until the point found lies within
// it, so a move of the mouse looks at little more than its neighbourhood.
// False when nothing is shown.
bool NearestLayoutPoint(ILayoutOwner* doc, PaintPointF q, const WorldRect& visible, double pixel,
                        PaintPointF* out, double* distance);

// Chooses between a vertex/edge candidate and a grid candidate: the grid
// point when there is no vertex/edge point or it is strictly farther.
// False when neither exists.
bool ChooseSnapPoint(bool haveCorner, PaintPointF corner, double cornerDistance, bool haveGrid, PaintPointF grid,
                     double gridDistance, PaintPointF* out);

// ---- mouse zoom and pan (relative transforms pushed onto the history)

// A point clamped to 0..width and 0..height (both bounds allowed).
PaintPoint ClampToClient(PaintPoint p, int width, int height);
// Zoom in to the rectangle dragged from start to last; a click (start ==
// last) zooms to the half-size rectangle around it. start and last are
// updated as the click rule moves them.
CViewTransformer ZoomInDrag(PaintPoint* start, PaintPoint* last, int width, int height);
// Zoom out about the press point (the dragged band is not used).
CViewTransformer ZoomOutAt(PaintPoint start, int width, int height);
// The content follows the pointer from start to last.
CViewTransformer PanDrag(PaintPoint start, PaintPoint last);

// The hard bound of every mouse zoom: the composed scales stay within
// [kMinViewScale, kMaxViewScale] and the offsets finite and within
// kMaxViewOffset, so the painters' coordinates never overflow.
constexpr double kMinViewScale = 1e-5;
constexpr double kMaxViewScale = 1e9;
constexpr double kMaxViewOffset = 1e15;
bool WithinViewBounds(const CViewTransformer& current, const CViewTransformer& relative);
