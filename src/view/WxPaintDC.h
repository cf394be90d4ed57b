// A PaintDC on a toolkit device context, for the drawing that happens on the
// GUI thread with the copy raster operation only: overlays on the window and
// printing. The toolkit's own device contexts ignore AND (and may antialias),
// so the layout picture itself is drawn with BufferPaintDC instead.
#pragma once
#include <map>
#include <tuple>

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/font.h>

#include "view/paint/PaintDC.h"

// The toolkit font of a paint font (point size kept within 1 .. 4096).
wxFont ToWxFont(const PaintFont& font);
// The paint font of a toolkit font (its point size, family, style, weight,
// underline and face name).
PaintFont ToPaintFont(const wxFont& font);
// The text of a paint record: UTF-8, or Latin-1 where it is not UTF-8.
wxString ToWxText(const std::string& text);
wxColour ToWxColour(PaintColour colour);

class WxPaintDC : public PaintDC {
 public:
  // The context must outlive this object; its pen, brush, font, colours,
  // raster operation and clipping are changed as this object's are.
  explicit WxPaintDC(wxDC& dc);

  int Width() const override;
  int Height() const override;

  void SetPen(const PaintPen& pen) override;
  void SetBrush(const PaintBrush& brush) override;
  void SetRop(PaintRop rop) override;
  void SetBackgroundMode(BackgroundMode mode) override;
  void SetBackgroundColour(PaintColour c) override;
  void SetTextColour(PaintColour c) override;
  void SetFont(const PaintFont& font) override;
  void SetClipRect(int x, int y, int width, int height) override;
  void ResetClip() override;

  void DrawLine(int x0, int y0, int x1, int y1) override;
  void Polyline(const PaintPoint* points, int count) override;
  void Polygon(const PaintPoint* points, int count, FillRule rule = FillRule::EvenOdd) override;
  void PolylineF(const PaintPointF* points, int count) override;
  void PolygonF(const PaintPointF* points, int count, FillRule rule = FillRule::EvenOdd) override;
  void FillRect(int x, int y, int width, int height) override;
  void DrawPoint(int x, int y) override;
  void SetPixel(int x, int y, PaintColour colour) override;
  void DrawText(const PaintTextOp& op) override;
  bool GetTextExtent(const std::string& text, const PaintFont& font, int* width, int* height) override;

 private:
  void ApplyBrush();
  const wxBrush& PatternBrush(int pattern, PaintColour colour);

  wxDC& m_dc;
  // Coloured stipples by pattern, colour, background mode and colour.
  std::map<std::tuple<int, PaintColour, int, PaintColour>, wxBrush> m_patterns;
};
