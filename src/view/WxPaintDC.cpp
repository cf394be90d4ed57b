/*
 * Carries out PaintDC drawing on a wxDC. Each setter first stores the state in the PaintDC base
 * and then mirrors it onto the toolkit context. Floating-point shapes are cut to a guard rectangle
 * around the picture before they are rounded to pixels. Integer shapes are converted and take the
 * same floating-point path. Pattern brushes are built as stipple bitmaps and cached per pattern,
 * colour and background settings. FillRect, SetPixel and DrawText change the context's pen, raster
 * operation or font for one call and restore them afterwards.
 */
#include "view/WxPaintDC.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/pen.h>

#include "layers/core/PatternRows.h"
#include "view/paint/PaintClip.h"

namespace {

// How far outside the picture floating-point shapes are cut.
constexpr double kWxGuard = 1024.0;

// std::lround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
wxPoint Round(const PaintPointF& p) {
  return wxPoint(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
}

wxPenStyle ToWxStyle(PenStyle s) {
  // PenStyle::Solid and any style not listed map to a solid pen.
  switch (s) {
    case PenStyle::Dot: return wxPENSTYLE_DOT;
    case PenStyle::LongDash: return wxPENSTYLE_LONG_DASH;
    case PenStyle::ShortDash: return wxPENSTYLE_SHORT_DASH;
    case PenStyle::DotDash: return wxPENSTYLE_DOT_DASH;
    case PenStyle::Transparent: return wxPENSTYLE_TRANSPARENT;
    default: return wxPENSTYLE_SOLID;
  }
}

wxRasterOperationMode ToWxRop(PaintRop rop) {
  // Any raster operation other than And and Xor becomes wxCOPY.
  switch (rop) {
    case PaintRop::And: return wxAND;
    case PaintRop::Xor: return wxXOR;
    default: return wxCOPY;
  }
}

}  // namespace

wxColour ToWxColour(PaintColour c) { return wxColour(PaintRed(c), PaintGreen(c), PaintBlue(c)); }

wxFont ToWxFont(const PaintFont& f) {
  // A zero family, style or weight stands for the toolkit default. Non-zero values are cast
  // directly to the toolkit enums.
  const wxFontFamily family = f.family ? static_cast<wxFontFamily>(f.family) : wxFONTFAMILY_DEFAULT;
  const wxFontStyle style = f.style ? static_cast<wxFontStyle>(f.style) : wxFONTSTYLE_NORMAL;
  const wxFontWeight weight = f.weight ? static_cast<wxFontWeight>(f.weight) : wxFONTWEIGHT_NORMAL;
  // Example: a point size of 0 becomes 1, and 5000 becomes 4096.
  return wxFont(std::clamp(f.pointSize, 1, 4096), family, style, weight, f.underlined,
                wxString::FromUTF8(f.faceName.c_str()));
}

PaintFont ToPaintFont(const wxFont& font) {
  PaintFont f;
  // An invalid font gives a default-constructed PaintFont.
  if (!font.IsOk()) return f;
  // Defaults are stored as 0, mirroring ToWxFont, so a font survives the round trip. A
  // non-positive point size becomes 10.
  f.pointSize = font.GetPointSize() > 0 ? font.GetPointSize() : 10;
  f.family = font.GetFamily() == wxFONTFAMILY_DEFAULT ? 0 : static_cast<int>(font.GetFamily());
  f.style = font.GetStyle() == wxFONTSTYLE_NORMAL ? 0 : static_cast<int>(font.GetStyle());
  f.weight = font.GetWeight() == wxFONTWEIGHT_NORMAL ? 0 : static_cast<int>(font.GetWeight());
  f.underlined = font.GetUnderlined();
  f.faceName = font.GetFaceName().utf8_string();
  return f;
}

wxString ToWxText(const std::string& text) {
  wxString s = wxString::FromUTF8(text.data(), text.size());
  // FromUTF8 returns an empty string for invalid UTF-8, so non-empty text that came back empty is
  // read again byte by byte.
  if (s.empty() && !text.empty()) s = wxString::From8BitData(text.data(), text.size());
  return s;
}

WxPaintDC::WxPaintDC(wxDC& dc) : m_dc(dc) {
  // Pushes the base class's initial state onto the wxDC so both start out in agreement.
  SetPen(m_pen);
  SetBrush(m_brush);
  SetRop(m_rop);
  SetBackgroundMode(m_bkMode);
  SetBackgroundColour(m_bkColour);
  SetTextColour(m_textColour);
}

int WxPaintDC::Width() const { return m_dc.GetSize().GetWidth(); }
int WxPaintDC::Height() const { return m_dc.GetSize().GetHeight(); }

void WxPaintDC::SetPen(const PaintPen& pen) {
  PaintDC::SetPen(pen);
  if (pen.style == PenStyle::Transparent) {
    m_dc.SetPen(*wxTRANSPARENT_PEN);
    return;
  }
  // A width below 1, such as 0, becomes a one-pixel pen.
  wxPen p(ToWxColour(pen.colour), std::max(pen.width, 1), ToWxStyle(pen.style));
  p.SetCap(pen.cap == PenCap::Round ? wxCAP_ROUND : pen.cap == PenCap::Projecting ? wxCAP_PROJECTING : wxCAP_BUTT);
  p.SetJoin(pen.join == PenJoin::Round ? wxJOIN_ROUND : pen.join == PenJoin::Bevel ? wxJOIN_BEVEL : wxJOIN_MITER);
  m_dc.SetPen(p);
}

void WxPaintDC::SetBrush(const PaintBrush& brush) {
  PaintDC::SetBrush(brush);
  ApplyBrush();
}

const wxBrush& WxPaintDC::PatternBrush(int pattern, PaintColour colour) {
  const bool opaque = m_bkMode == BackgroundMode::Opaque;
  // The background colour is part of the key only for opaque mode. Transparent brushes leave set
  // bits see-through whatever the background colour, so they share one entry.
  const auto key = std::make_tuple(pattern, colour, opaque ? 1 : 0, opaque ? m_bkColour : 0u);
  auto it = m_patterns.find(key);
  if (it != m_patterns.end()) return it->second;
  // Clear bits in the colour; set bits in the background colour, or left
  // transparent through the image's alpha.
  wxImage image(kPatternSize, kPatternSize);
  image.InitAlpha();
  for (int y = 0; y < kPatternSize; ++y)
    for (int x = 0; x < kPatternSize; ++x) {
      const bool set = PatternBit(pattern, x, y);
      const PaintColour c = set ? m_bkColour : colour;
      image.SetRGB(x, y, PaintRed(c), PaintGreen(c), PaintBlue(c));
      image.SetAlpha(x, y, set && !opaque ? 0 : 255);
    }
  // A reference into the std::map remains valid as later entries are added.
  return m_patterns.emplace(key, wxBrush(wxBitmap(image))).first->second;
}

void WxPaintDC::ApplyBrush() {
  switch (m_brush.kind) {
    case BrushKind::Solid: m_dc.SetBrush(wxBrush(ToWxColour(m_brush.colour))); break;
    case BrushKind::Pattern:
      // A pattern index outside 0 .. kPatternCount-1 falls through to a transparent brush, as
      // BrushKind::None does.
      if (m_brush.pattern >= 0 && m_brush.pattern < kPatternCount) {
        m_dc.SetBrush(PatternBrush(m_brush.pattern, m_brush.colour));
        break;
      }
      [[fallthrough]];
    default: m_dc.SetBrush(*wxTRANSPARENT_BRUSH); break;
  }
}

void WxPaintDC::SetRop(PaintRop rop) {
  PaintDC::SetRop(rop);
  m_dc.SetLogicalFunction(ToWxRop(rop));
}

void WxPaintDC::SetBackgroundMode(BackgroundMode mode) {
  PaintDC::SetBackgroundMode(mode);
  m_dc.SetBackgroundMode(mode == BackgroundMode::Opaque ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
  // The stipple's set bits depend on the background mode and colour, so the pattern brush has to
  // be rebuilt.
  if (m_brush.kind == BrushKind::Pattern) ApplyBrush();
}

void WxPaintDC::SetBackgroundColour(PaintColour c) {
  PaintDC::SetBackgroundColour(c);
  m_dc.SetTextBackground(ToWxColour(c));
  if (m_brush.kind == BrushKind::Pattern) ApplyBrush();
}

void WxPaintDC::SetTextColour(PaintColour c) {
  PaintDC::SetTextColour(c);
  m_dc.SetTextForeground(ToWxColour(c));
}

void WxPaintDC::SetFont(const PaintFont& font) {
  PaintDC::SetFont(font);
  m_dc.SetFont(ToWxFont(font));
}

void WxPaintDC::SetClipRect(int x, int y, int width, int height) {
  // wxDC::SetClippingRegion intersects with any existing region, so the old one is removed first.
  // Negative sizes become an empty region.
  m_dc.DestroyClippingRegion();
  m_dc.SetClippingRegion(x, y, std::max(width, 0), std::max(height, 0));
}

void WxPaintDC::ResetClip() { m_dc.DestroyClippingRegion(); }

void WxPaintDC::DrawLine(int x0, int y0, int x1, int y1) {
  const PaintPointF p[2] = {{double(x0), double(y0)}, {double(x1), double(y1)}};
  // Goes through PolylineF so that the guard clipping also applies to single lines.
  PolylineF(p, 2);
}

void WxPaintDC::Polyline(const PaintPoint* points, int count) {
  if (!points || count < 2) return;
  std::vector<PaintPointF> f(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) f[i] = {double(points[i].x), double(points[i].y)};
  PolylineF(f.data(), count);
}

void WxPaintDC::Polygon(const PaintPoint* points, int count, FillRule rule) {
  if (!points || count < 2) return;
  std::vector<PaintPointF> f(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) f[i] = {double(points[i].x), double(points[i].y)};
  PolygonF(f.data(), count, rule);
}

void WxPaintDC::PolylineF(const PaintPointF* points, int count) {
  // A transparent pen draws nothing, so the clipping work is skipped.
  if (!points || count < 2 || m_pen.style == PenStyle::Transparent) return;
  const PaintRectF guard{-kWxGuard, -kWxGuard, Width() + kWxGuard, Height() + kWxGuard};
  std::vector<wxPoint> run;
  // Joins consecutive visible segments into one DrawLines call, so joins and dashes carry across
  // vertices.
  auto flush = [&] {
    if (run.size() >= 2) m_dc.DrawLines(static_cast<int>(run.size()), run.data());
    run.clear();
  };
  for (int i = 0; i + 1 < count; ++i) {
    PaintPointF a = points[i], b = points[i + 1];
    // A segment entirely outside the guard ends the current run.
    if (!ClipSegmentF(a, b, guard)) {
      flush();
      continue;
    }
    const wxPoint pa = Round(a), pb = Round(b);
    // A segment whose clipped start differs from the previous end begins a new run. Example: a
    // segment that re-enters the guard after leaving it starts a new run.
    if (run.empty() || run.back() != pa) {
      flush();
      run.push_back(pa);
    }
    run.push_back(pb);
  }
  flush();
}

void WxPaintDC::PolygonF(const PaintPointF* points, int count, FillRule rule) {
  // There is no pen check here, because the brush may still fill.
  if (!points || count < 2) return;
  const PaintRectF guard{-kWxGuard, -kWxGuard, Width() + kWxGuard, Height() + kWxGuard};
  std::vector<PaintPointF> clipped;
  ClipPolygonF(points, count, guard, clipped);
  // Clipping can leave fewer than two points, and then nothing is drawn.
  if (clipped.size() < 2) return;
  std::vector<wxPoint> pts;
  pts.reserve(clipped.size());
  for (const auto& p : clipped) pts.push_back(Round(p));
  m_dc.DrawPolygon(static_cast<int>(pts.size()), pts.data(), 0, 0,
                  rule == FillRule::EvenOdd ? wxODDEVEN_RULE : wxWINDING_RULE);
}

void WxPaintDC::FillRect(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0 || m_brush.kind == BrushKind::None) return;
  const wxPen pen = m_dc.GetPen();
  // Only the brush should fill, so the pen is swapped out for the call and restored.
  m_dc.SetPen(*wxTRANSPARENT_PEN);
  m_dc.DrawRectangle(x, y, width, height);
  m_dc.SetPen(pen);
}

void WxPaintDC::DrawPoint(int x, int y) {
  if (m_pen.style == PenStyle::Transparent) return;
  m_dc.DrawPoint(x, y);
}

void WxPaintDC::SetPixel(int x, int y, PaintColour colour) {
  const wxPen pen = m_dc.GetPen();
  const wxRasterOperationMode rop = m_dc.GetLogicalFunction();
  // The pixel is always written with copy in its own colour, and the caller's pen and raster
  // operation are restored afterwards.
  m_dc.SetLogicalFunction(wxCOPY);
  m_dc.SetPen(wxPen(ToWxColour(colour), 1));
  m_dc.DrawPoint(x, y);
  m_dc.SetPen(pen);
  m_dc.SetLogicalFunction(rop);
}

void WxPaintDC::DrawText(const PaintTextOp& op) {
  if (op.text.empty()) return;
  const wxString text = ToWxText(op.text);
  // The text uses the op's own font, colour and raster operation. The context's settings from
  // SetFont, SetTextColour and SetRop are restored afterwards.
  const wxFont oldFont = m_dc.GetFont();
  const wxColour oldColour = m_dc.GetTextForeground();
  const wxRasterOperationMode oldRop = m_dc.GetLogicalFunction();
  m_dc.SetFont(ToWxFont(op.font));
  m_dc.SetTextForeground(ToWxColour(op.colour));
  m_dc.SetLogicalFunction(ToWxRop(op.rop));
  int y = op.y;
  if (op.centreOnExtent) {
    wxCoord w = 0, h = 0;
    // Measured in the op's font, which is already selected, so the shift from TextCentreShift
    // matches the text as drawn.
    m_dc.GetTextExtent(text, &w, &h);
    y -= TextCentreShift(op.angle, w, h);
  }
  if (op.angle == 0) m_dc.DrawText(text, op.x, y);
  else m_dc.DrawRotatedText(text, op.x, y, op.angle);
  m_dc.SetLogicalFunction(oldRop);
  m_dc.SetTextForeground(oldColour);
  m_dc.SetFont(oldFont);
}

bool WxPaintDC::GetTextExtent(const std::string& text, const PaintFont& font, int* width, int* height) {
  // Measures with the given font without selecting it into the context, and reports success every
  // time.
  const wxFont f = ToWxFont(font);
  wxCoord w = 0, h = 0;
  m_dc.GetTextExtent(ToWxText(text), &w, &h, nullptr, nullptr, &f);
  *width = w;
  *height = h;
  return true;
}
