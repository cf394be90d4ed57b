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

wxPoint Round(const PaintPointF& p) {
  return wxPoint(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
}

wxPenStyle ToWxStyle(PenStyle s) {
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
  switch (rop) {
    case PaintRop::And: return wxAND;
    case PaintRop::Xor: return wxXOR;
    default: return wxCOPY;
  }
}

}  // namespace

wxColour ToWxColour(PaintColour c) { return wxColour(PaintRed(c), PaintGreen(c), PaintBlue(c)); }

wxFont ToWxFont(const PaintFont& f) {
  const wxFontFamily family = f.family ? static_cast<wxFontFamily>(f.family) : wxFONTFAMILY_DEFAULT;
  const wxFontStyle style = f.style ? static_cast<wxFontStyle>(f.style) : wxFONTSTYLE_NORMAL;
  const wxFontWeight weight = f.weight ? static_cast<wxFontWeight>(f.weight) : wxFONTWEIGHT_NORMAL;
  return wxFont(std::clamp(f.pointSize, 1, 4096), family, style, weight, f.underlined,
                wxString::FromUTF8(f.faceName.c_str()));
}

PaintFont ToPaintFont(const wxFont& font) {
  PaintFont f;
  if (!font.IsOk()) return f;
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
  if (s.empty() && !text.empty()) s = wxString::From8BitData(text.data(), text.size());
  return s;
}

WxPaintDC::WxPaintDC(wxDC& dc) : dc_(dc) {
  SetPen(pen_);
  SetBrush(brush_);
  SetRop(rop_);
  SetBackgroundMode(bkMode_);
  SetBackgroundColour(bkColour_);
  SetTextColour(textColour_);
}

int WxPaintDC::Width() const { return dc_.GetSize().GetWidth(); }
int WxPaintDC::Height() const { return dc_.GetSize().GetHeight(); }

void WxPaintDC::SetPen(const PaintPen& pen) {
  PaintDC::SetPen(pen);
  if (pen.style == PenStyle::Transparent) {
    dc_.SetPen(*wxTRANSPARENT_PEN);
    return;
  }
  wxPen p(ToWxColour(pen.colour), std::max(pen.width, 1), ToWxStyle(pen.style));
  p.SetCap(pen.cap == PenCap::Round ? wxCAP_ROUND : pen.cap == PenCap::Projecting ? wxCAP_PROJECTING : wxCAP_BUTT);
  p.SetJoin(pen.join == PenJoin::Round ? wxJOIN_ROUND : pen.join == PenJoin::Bevel ? wxJOIN_BEVEL : wxJOIN_MITER);
  dc_.SetPen(p);
}

void WxPaintDC::SetBrush(const PaintBrush& brush) {
  PaintDC::SetBrush(brush);
  ApplyBrush();
}

const wxBrush& WxPaintDC::PatternBrush(int pattern, PaintColour colour) {
  const bool opaque = bkMode_ == BackgroundMode::Opaque;
  const auto key = std::make_tuple(pattern, colour, opaque ? 1 : 0, opaque ? bkColour_ : 0u);
  auto it = patterns_.find(key);
  if (it != patterns_.end()) return it->second;
  // Clear bits in the colour; set bits in the background colour, or left
  // transparent through the image's alpha.
  wxImage image(kPatternSize, kPatternSize);
  image.InitAlpha();
  for (int y = 0; y < kPatternSize; ++y)
    for (int x = 0; x < kPatternSize; ++x) {
      const bool set = PatternBit(pattern, x, y);
      const PaintColour c = set ? bkColour_ : colour;
      image.SetRGB(x, y, PaintRed(c), PaintGreen(c), PaintBlue(c));
      image.SetAlpha(x, y, set && !opaque ? 0 : 255);
    }
  return patterns_.emplace(key, wxBrush(wxBitmap(image))).first->second;
}

void WxPaintDC::ApplyBrush() {
  switch (brush_.kind) {
    case BrushKind::Solid: dc_.SetBrush(wxBrush(ToWxColour(brush_.colour))); break;
    case BrushKind::Pattern:
      if (brush_.pattern >= 0 && brush_.pattern < kPatternCount) {
        dc_.SetBrush(PatternBrush(brush_.pattern, brush_.colour));
        break;
      }
      [[fallthrough]];
    default: dc_.SetBrush(*wxTRANSPARENT_BRUSH); break;
  }
}

void WxPaintDC::SetRop(PaintRop rop) {
  PaintDC::SetRop(rop);
  dc_.SetLogicalFunction(ToWxRop(rop));
}

void WxPaintDC::SetBackgroundMode(BackgroundMode mode) {
  PaintDC::SetBackgroundMode(mode);
  dc_.SetBackgroundMode(mode == BackgroundMode::Opaque ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
  if (brush_.kind == BrushKind::Pattern) ApplyBrush();
}

void WxPaintDC::SetBackgroundColour(PaintColour c) {
  PaintDC::SetBackgroundColour(c);
  dc_.SetTextBackground(ToWxColour(c));
  if (brush_.kind == BrushKind::Pattern) ApplyBrush();
}

void WxPaintDC::SetTextColour(PaintColour c) {
  PaintDC::SetTextColour(c);
  dc_.SetTextForeground(ToWxColour(c));
}

void WxPaintDC::SetFont(const PaintFont& font) {
  PaintDC::SetFont(font);
  dc_.SetFont(ToWxFont(font));
}

void WxPaintDC::SetClipRect(int x, int y, int width, int height) {
  dc_.DestroyClippingRegion();
  dc_.SetClippingRegion(x, y, std::max(width, 0), std::max(height, 0));
}

void WxPaintDC::ResetClip() { dc_.DestroyClippingRegion(); }

void WxPaintDC::DrawLine(int x0, int y0, int x1, int y1) {
  const PaintPointF p[2] = {{double(x0), double(y0)}, {double(x1), double(y1)}};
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
  if (!points || count < 2 || pen_.style == PenStyle::Transparent) return;
  const PaintRectF guard{-kWxGuard, -kWxGuard, Width() + kWxGuard, Height() + kWxGuard};
  std::vector<wxPoint> run;
  auto flush = [&] {
    if (run.size() >= 2) dc_.DrawLines(static_cast<int>(run.size()), run.data());
    run.clear();
  };
  for (int i = 0; i + 1 < count; ++i) {
    PaintPointF a = points[i], b = points[i + 1];
    if (!ClipSegmentF(a, b, guard)) {
      flush();
      continue;
    }
    const wxPoint pa = Round(a), pb = Round(b);
    if (run.empty() || run.back() != pa) {
      flush();
      run.push_back(pa);
    }
    run.push_back(pb);
  }
  flush();
}

void WxPaintDC::PolygonF(const PaintPointF* points, int count, FillRule rule) {
  if (!points || count < 2) return;
  const PaintRectF guard{-kWxGuard, -kWxGuard, Width() + kWxGuard, Height() + kWxGuard};
  std::vector<PaintPointF> clipped;
  ClipPolygonF(points, count, guard, clipped);
  if (clipped.size() < 2) return;
  std::vector<wxPoint> pts;
  pts.reserve(clipped.size());
  for (const auto& p : clipped) pts.push_back(Round(p));
  dc_.DrawPolygon(static_cast<int>(pts.size()), pts.data(), 0, 0,
                  rule == FillRule::EvenOdd ? wxODDEVEN_RULE : wxWINDING_RULE);
}

void WxPaintDC::FillRect(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0 || brush_.kind == BrushKind::None) return;
  const wxPen pen = dc_.GetPen();
  dc_.SetPen(*wxTRANSPARENT_PEN);
  dc_.DrawRectangle(x, y, width, height);
  dc_.SetPen(pen);
}

void WxPaintDC::DrawPoint(int x, int y) {
  if (pen_.style == PenStyle::Transparent) return;
  dc_.DrawPoint(x, y);
}

void WxPaintDC::SetPixel(int x, int y, PaintColour colour) {
  const wxPen pen = dc_.GetPen();
  const wxRasterOperationMode rop = dc_.GetLogicalFunction();
  dc_.SetLogicalFunction(wxCOPY);
  dc_.SetPen(wxPen(ToWxColour(colour), 1));
  dc_.DrawPoint(x, y);
  dc_.SetPen(pen);
  dc_.SetLogicalFunction(rop);
}

void WxPaintDC::DrawText(const PaintTextOp& op) {
  if (op.text.empty()) return;
  const wxString text = ToWxText(op.text);
  const wxFont oldFont = dc_.GetFont();
  const wxColour oldColour = dc_.GetTextForeground();
  const wxRasterOperationMode oldRop = dc_.GetLogicalFunction();
  dc_.SetFont(ToWxFont(op.font));
  dc_.SetTextForeground(ToWxColour(op.colour));
  dc_.SetLogicalFunction(ToWxRop(op.rop));
  int y = op.y;
  if (op.centreOnExtent) {
    wxCoord w = 0, h = 0;
    dc_.GetTextExtent(text, &w, &h);
    y -= TextCentreShift(op.angle, w, h);
  }
  if (op.angle == 0) dc_.DrawText(text, op.x, y);
  else dc_.DrawRotatedText(text, op.x, y, op.angle);
  dc_.SetLogicalFunction(oldRop);
  dc_.SetTextForeground(oldColour);
  dc_.SetFont(oldFont);
}

bool WxPaintDC::GetTextExtent(const std::string& text, const PaintFont& font, int* width, int* height) {
  const wxFont f = ToWxFont(font);
  wxCoord w = 0, h = 0;
  dc_.GetTextExtent(ToWxText(text), &w, &h, nullptr, nullptr, &f);
  *width = w;
  *height = h;
  return true;
}
