// A drawing context in the manner of a device context: pen, brush, raster
// operation, background mode and colour, text colour, font, current point and
// a clip rectangle, with the operations the layout painters use. Two kinds
// exist: BufferPaintDC draws into our own PixelBuffer on any thread;
// WxPaintDC passes the operations on to a toolkit device context on the GUI
// thread (overlays and printing, copy raster operation only).
#pragma once
#include <string>

#include "view/paint/PaintTypes.h"

class PaintDC {
 public:
  virtual ~PaintDC() = default;

  // Size of the picture; every operation is clipped to it.
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  virtual void SetPen(const PaintPen& pen) { m_pen = pen; }
  const PaintPen& GetPen() const { return m_pen; }
  virtual void SetBrush(const PaintBrush& brush) { m_brush = brush; }
  const PaintBrush& GetBrush() const { return m_brush; }
  virtual void SetRop(PaintRop rop) { m_rop = rop; }
  PaintRop GetRop() const { return m_rop; }
  virtual void SetBackgroundMode(BackgroundMode mode) { m_bkMode = mode; }
  BackgroundMode GetBackgroundMode() const { return m_bkMode; }
  virtual void SetBackgroundColour(PaintColour c) { m_bkColour = c; }
  PaintColour GetBackgroundColour() const { return m_bkColour; }
  virtual void SetTextColour(PaintColour c) { m_textColour = c; }
  PaintColour GetTextColour() const { return m_textColour; }
  virtual void SetFont(const PaintFont& font) { m_font = font; }
  const PaintFont& GetFont() const { return m_font; }

  // Limits drawing to a rectangle inside the picture (width or height <= 0
  // clips everything away); ResetClip goes back to the whole picture.
  virtual void SetClipRect(int x, int y, int width, int height) = 0;
  virtual void ResetClip() = 0;

  void MoveTo(int x, int y) { m_current = {x, y}; }
  PaintPoint GetCurrentPoint() const { return m_current; }
  // Line from the current point to (x, y) in the pen; the end pixel is left
  // out and (x, y) becomes the current point.
  void LineTo(int x, int y) {
    DrawLine(m_current.x, m_current.y, x, y);
    m_current = {x, y};
  }
  // Line in the pen from (x0, y0) to (x1, y1), end pixel left out.
  virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
  // Open polyline in the pen: each segment leaves out its end pixel, so no
  // pixel is drawn twice at the joints. The current point is not used.
  virtual void Polyline(const PaintPoint* points, int count) = 0;
  // Polygon filled with the brush under the rule, then outlined (closed) with
  // the pen. Fewer than two points draw nothing.
  virtual void Polygon(const PaintPoint* points, int count, FillRule rule = FillRule::EvenOdd) = 0;
  // The same for points with fractions, as far outside the picture as they
  // may be: they are clipped in floating point, and the pixels drawn are the
  // ones nearest to the true lines and edges. Non-finite points draw nothing.
  virtual void PolylineF(const PaintPointF* points, int count) = 0;
  virtual void PolygonF(const PaintPointF* points, int count, FillRule rule = FillRule::EvenOdd) = 0;
  // Rectangle [x, x + width) x [y, y + height) filled with the brush, no outline.
  virtual void FillRect(int x, int y, int width, int height) = 0;
  // One pixel in the pen's colour under the raster operation.
  virtual void DrawPoint(int x, int y) = 0;
  // Sets one pixel to a colour, whatever the raster operation.
  virtual void SetPixel(int x, int y, PaintColour colour) = 0;

  // Draws a text as given (its own colour, font and raster operation).
  virtual void DrawText(const PaintTextOp& op) = 0;
  // Text in the current text colour, font and raster operation.
  virtual void DrawTextAt(const std::string& text, int x, int y, double angle, bool centreOnExtent = false);
  // Extent of a text in a font, when this context can measure it.
  virtual bool GetTextExtent(const std::string& text, const PaintFont& font, int* width, int* height) {
    (void)text, (void)font, (void)width, (void)height;
    return false;
  }

 protected:
  PaintPen m_pen;
  PaintBrush m_brush = PaintBrush::Solid(kPaintWhite);
  PaintRop m_rop = PaintRop::Copy;
  BackgroundMode m_bkMode = BackgroundMode::Opaque;
  PaintColour m_bkColour = kPaintWhite;
  PaintColour m_textColour = kPaintBlack;
  PaintFont m_font;
  PaintPoint m_current;
};

// Saves a context's pen (and optionally brush) and puts it back when it goes
// out of scope.
class PaintPenSaver {
 public:
  explicit PaintPenSaver(PaintDC& dc) : m_dc(dc), m_pen(dc.GetPen()) {}
  ~PaintPenSaver() { m_dc.SetPen(m_pen); }
  PaintPenSaver(const PaintPenSaver&) = delete;
  PaintPenSaver& operator=(const PaintPenSaver&) = delete;

 private:
  PaintDC& m_dc;
  PaintPen m_pen;
};
