/*
 * Converts between PixelBuffer's packed 0xRRGGBB words and wxImage's RGB bytes, and measures text
 * through a wx memory DC. Texts the atlas could not draw are rendered onto a PixelBuffer through
 * off-screen wx bitmaps. Glyph atlases of the printable Latin-1 characters are built and cached
 * here. Both text paths draw black on white and count a pixel as ink when its red byte is below
 * 128, so atlas glyphs and fallback texts use the same threshold.
 */
#include "view/PaintImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

#include <wx/dcmemory.h>

#include "view/WxPaintDC.h"

// Red comes from bits 16-23, green from 8-15 and blue from 0-7, and the top byte is dropped:
// 0x00336699 becomes 0x33, 0x66, 0x99. An empty buffer gives an invalid image.
wxImage PixelBufferToImage(const PixelBuffer& buffer) {
  if (buffer.Empty()) return wxImage();
  wxImage image(buffer.Width(), buffer.Height(), false);
  unsigned char* rgb = image.GetData();
  const size_t n = static_cast<size_t>(buffer.Width()) * buffer.Height();
  const uint32_t* src = buffer.Data();
  for (size_t i = 0; i < n; ++i) {
    rgb[3 * i] = static_cast<unsigned char>(src[i] >> 16);
    rgb[3 * i + 1] = static_cast<unsigned char>(src[i] >> 8);
    rgb[3 * i + 2] = static_cast<unsigned char>(src[i]);
  }
  return image;
}

wxBitmap PixelBufferToBitmap(const PixelBuffer& buffer) {
  if (buffer.Empty()) return wxBitmap();
  return wxBitmap(PixelBufferToImage(buffer));
}

// An invalid image leaves a 0 by 0 buffer. Any alpha channel of the image is ignored.
void ImageToPixelBuffer(const wxImage& image, PixelBuffer& buffer) {
  if (!image.IsOk()) {
    buffer.Resize(0, 0);
    return;
  }
  buffer.Resize(image.GetWidth(), image.GetHeight());
  const unsigned char* rgb = image.GetData();
  const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
  uint32_t* dst = buffer.Data();
  for (size_t i = 0; i < n; ++i) dst[i] = PaintRGB(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

// Measures on a 1 by 1 memory DC with the font passed directly to GetTextExtent, and always
// reports success.
bool MeasureTextWx(const std::string& text, const PaintFont& font, int* width, int* height) {
  wxBitmap bitmap(1, 1);
  wxMemoryDC dc(bitmap);
  const wxFont f = ToWxFont(font);
  wxCoord w = 0, h = 0;
  dc.GetTextExtent(ToWxText(text), &w, &h, nullptr, nullptr, &f);
  *width = w;
  *height = h;
  return true;
}

namespace {

struct PlacedText {
  wxString text;
  wxFont font;
  int64_t x, y;
  double angle;
};

// Starts inverted, so it is empty until a first box is merged into it. Zero width or height also
// counts as empty.
struct Box {
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  bool Empty() const { return left >= right || top >= bottom; }
};

}  // namespace

// Consecutive texts with the same colour and operation form one run; the list is not sorted, so
// colours A, B, A make three runs. For each run, every text's turned extent is measured and
// clipped to the buffer, then merged into one box. All the run's texts are drawn black on a white
// bitmap of that box, and each inked pixel is applied to the buffer with the run's operation.
void RenderRecordedTexts(PixelBuffer& buffer, const std::vector<PaintTextOp>& texts) {
  if (buffer.Empty() || texts.empty()) return;
  wxBitmap probe(1, 1);
  wxMemoryDC measure(probe);
  size_t i = 0;
  while (i < texts.size()) {
    // One mask for each run of texts with the same colour and operation.
    size_t j = i;
    while (j < texts.size() && texts[j].colour == texts[i].colour && texts[j].rop == texts[i].rop) ++j;
    std::vector<PlacedText> placed;
    Box box;
    for (size_t k = i; k < j; ++k) {
      const PaintTextOp& op = texts[k];
      if (op.text.empty()) continue;
      PlacedText p{ToWxText(op.text), ToWxFont(op.font), op.x, op.y, op.angle};
      wxCoord w = 0, h = 0;
      measure.GetTextExtent(p.text, &w, &h, nullptr, nullptr, &p.font);
      if (op.centreOnExtent) p.y -= TextCentreShift(op.angle, w, h);
      // The turned extent: along the text (cos a, -sin a), down (sin a, cos a).
      const double a = op.angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
      Box b;
      for (const auto& corner : {std::pair<double, double>{0, 0}, {double(w), 0}, {0, double(h)}, {double(w), double(h)}}) {
        const double dx = corner.first * c + corner.second * s, dy = -corner.first * s + corner.second * c;
        b.left = std::min<int64_t>(b.left, p.x + static_cast<int64_t>(std::floor(dx)) - 1);
        b.top = std::min<int64_t>(b.top, p.y + static_cast<int64_t>(std::floor(dy)) - 1);
        b.right = std::max<int64_t>(b.right, p.x + static_cast<int64_t>(std::ceil(dx)) + 2);
        b.bottom = std::max<int64_t>(b.bottom, p.y + static_cast<int64_t>(std::ceil(dy)) + 2);
      }
      // The box is clipped to the buffer, and a text wholly outside it is dropped from the run.
      b.left = std::max<int64_t>(b.left, 0);
      b.top = std::max<int64_t>(b.top, 0);
      b.right = std::min<int64_t>(b.right, buffer.Width());
      b.bottom = std::min<int64_t>(b.bottom, buffer.Height());
      if (b.Empty()) continue;
      box.left = std::min(box.left, b.left);
      box.top = std::min(box.top, b.top);
      box.right = std::max(box.right, b.right);
      box.bottom = std::max(box.bottom, b.bottom);
      placed.push_back(p);
    }
    const PaintTextOp& first = texts[i];
    i = j;
    // i has already moved past the run, so an empty run is simply skipped.
    if (placed.empty() || box.Empty()) continue;
    const int bw = static_cast<int>(box.right - box.left), bh = static_cast<int>(box.bottom - box.top);
    wxBitmap mask(bw, bh, 24);
    {
      wxMemoryDC dc(mask);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      dc.SetTextForeground(*wxBLACK);
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      for (const PlacedText& p : placed) {
        dc.SetFont(p.font);
        // The offset from the box is clamped to half the int range, so converting it to int cannot
        // overflow.
        const int x = static_cast<int>(std::clamp<int64_t>(p.x - box.left, INT32_MIN / 2, INT32_MAX / 2));
        const int y = static_cast<int>(std::clamp<int64_t>(p.y - box.top, INT32_MIN / 2, INT32_MAX / 2));
        if (p.angle == 0) dc.DrawText(p.text, x, y);
        else dc.DrawRotatedText(p.text, x, y, p.angle);
      }
    }
    const wxImage glyphs = mask.ConvertToImage();
    const unsigned char* rgb = glyphs.GetData();
    // The top byte of the colour is dropped.
    const uint32_t colour = first.colour & 0xFFFFFF;
    for (int y = 0; y < bh; ++y) {
      uint32_t* row = buffer.Row(static_cast<int>(box.top) + y) + box.left;
      for (int x = 0; x < bw; ++x) {
        // Pixels with red at 128 or above, the white background or faint anti-aliasing, are left
        // untouched.
        if (rgb[3 * (static_cast<size_t>(y) * bw + x)] >= 128) continue;
        switch (first.rop) {
          // Copy sets the colour, And masks the pixel with it, and Xor toggles it; Xor with
          // 0xFFFFFF inverts the pixel.
          case PaintRop::Copy: row[x] = colour; break;
          case PaintRop::And: row[x] &= colour; break;
          case PaintRop::Xor: row[x] ^= colour; break;
        }
      }
    }
  }
}

namespace {

// The line height is taken from "W". Code points 32-126 and 160-255 are covered, 191 in all, so
// there are 12 strips of up to 16 cells. Each cell is the widest advance plus pad on both sides; a
// line height of 14 gives a pad of 9 and a cell height of 32.
std::shared_ptr<const TextAtlas> BuildTextAtlas(const PaintFont& font) {
  auto atlas = std::make_shared<TextAtlas>(font);
  const wxFont f = ToWxFont(font);
  wxBitmap probe(1, 1);
  wxMemoryDC measure(probe);
  measure.SetFont(f);
  wxCoord lineW = 0, lineH = 0;
  measure.GetTextExtent("W", &lineW, &lineH);
  atlas->SetLineHeight(lineH);
  std::vector<uint32_t> cps;
  for (uint32_t cp = 32; cp < 256; ++cp)
    if (cp < 127 || cp >= 160) cps.push_back(cp);
  std::vector<int> advance(cps.size());
  int widest = 1;
  for (size_t i = 0; i < cps.size(); ++i) {
    wxCoord w = 0, h = 0;
    measure.GetTextExtent(wxString(wxUniChar(cps[i])), &w, &h);
    advance[i] = w;
    widest = std::max(widest, static_cast<int>(w));
  }
  // Every glyph in a cell with room around it for what it draws beyond its
  // advance; sixteen cells to a strip.
  const int pad = lineH / 2 + 2;
  // widest starts at 1, so a font whose glyphs all measure 0 still gets cells of positive width.
  const int cellW = widest + 2 * pad, cellH = lineH + 2 * pad;
  constexpr size_t kPerStrip = 16;
  std::vector<uint8_t> bits;
  for (size_t first = 0; first < cps.size(); first += kPerStrip) {
    const size_t n = std::min(kPerStrip, cps.size() - first);
    wxBitmap strip(static_cast<int>(n) * cellW, cellH, 24);
    {
      wxMemoryDC dc(strip);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      dc.SetTextForeground(*wxBLACK);
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      dc.SetFont(f);
      for (size_t k = 0; k < n; ++k)
        dc.DrawText(wxString(wxUniChar(cps[first + k])), static_cast<int>(k) * cellW + pad, pad);
    }
    const wxImage image = strip.ConvertToImage();
    const unsigned char* rgb = image.GetData();
    const int stripW = image.GetWidth();
    for (size_t k = 0; k < n; ++k) {
      const int x0 = static_cast<int>(k) * cellW;
      // A pixel is inked when the glyph covers at least half of it.
      auto inked = [&](int x, int y) { return rgb[3 * (static_cast<size_t>(y) * stripW + x0 + x)] < 128; };
      int left = cellW, right = -1, top = cellH, bottom = -1;
      for (int y = 0; y < cellH; ++y)
        for (int x = 0; x < cellW; ++x)
          if (inked(x, y)) {
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
          }
      const uint32_t cp = cps[first + k];
      // A glyph with no inked pixel, such as the space, keeps only its advance.
      if (right < 0) {
        atlas->AddGlyph(cp, advance[first + k], 0, 0, 0, 0, nullptr);
        continue;
      }
      // The glyph's bits are trimmed to its inked bounding box, one byte per pixel.
      const int w = right - left + 1, h = bottom - top + 1;
      bits.assign(static_cast<size_t>(w) * h, 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bits[static_cast<size_t>(y) * w + x] = inked(left + x, top + y) ? 1 : 0;
      // Offsets are measured from the pen position at (pad, pad): ink starting one pixel right of
      // the pen gives an x offset of 1.
      atlas->AddGlyph(cp, advance[first + k], left - pad, top - pad, w, h, bits.data());
    }
  }
  return atlas;
}

}  // namespace

// Fonts above kMaxPointSize get null. Atlases are found by font equality and at most 32 are kept.
// Lookups do not reorder the deque, so the atlas made earliest is dropped first, and jobs that
// still hold its shared pointer keep it alive.
std::shared_ptr<const TextAtlas> MakeTextAtlas(const PaintFont& font) {
  if (font.pointSize > TextAtlas::kMaxPointSize) return nullptr;
  static std::deque<std::shared_ptr<const TextAtlas>> cache;
  for (const auto& a : cache)
    if (a->Font() == font) return a;
  constexpr size_t kMaxFonts = 32;
  if (cache.size() >= kMaxFonts) cache.pop_front();
  cache.push_back(BuildTextAtlas(font));
  return cache.back();
}
