// The glyphs of one font as plain pixels, so that any thread can draw texts
// into our own pictures as fast as shapes. The GUI thread makes an atlas
// once per font (see MakeTextAtlas in view/PaintImage.h); it never changes
// afterwards and any number of drawings may read it at once. Turned texts
// are composed from the same glyphs: quarter turns exactly, other angles by
// sampling the upright text at the centre of every target pixel.
//
// The atlas holds the code points 0 to 255 (UTF-8 input, or Latin-1 where the
// bytes are no UTF-8); a text with any other character is not covered and
// goes the slower way through the toolkit.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "view/paint/PaintTypes.h"
#include "view/paint/Raster.h"

class TextAtlas {
 public:
  struct Glyph {
    bool present = false;
    int advance = 0;         // pixels the pen moves on
    int left = 0, top = 0;   // of the bitmap, from the pen position at the top of the line
    int width = 0, height = 0;
    uint32_t offset = 0;     // first byte of the bitmap in the pool, one byte per pixel
    uint32_t firstRun = 0, runCount = 0;  // its inked runs, row by row
    // The box of its runs from the pen position: columns [inkLeft,
    // inkRight), rows [inkTop, inkBottom); empty without runs.
    int inkLeft = 0, inkRight = 0, inkTop = 0, inkBottom = 0;
    // With at most 64 columns of ink: one bit mask a row of the ink box
    // (bit i: column inkLeft + i), from firstMask on.
    bool masked = false;
    uint32_t firstMask = 0;
  };
  // A run of inked pixels [x0, x1) of one row, relative to the pen position
  // at the top of the line.
  struct Run {
    int16_t row, x0, x1;
  };

  // Point sizes above this get no atlas (their glyphs would be huge and such
  // texts are few); they go through the toolkit.
  static constexpr int kMaxPointSize = 72;

  explicit TextAtlas(const PaintFont& font) : m_font(font) {}

  const PaintFont& Font() const { return m_font; }
  int LineHeight() const { return m_lineHeight; }
  void SetLineHeight(int h) { m_lineHeight = h; }
  // Adds a glyph: bits holds width x height bytes, non-zero where it is inked.
  void AddGlyph(uint32_t codePoint, int advance, int left, int top, int width, int height, const uint8_t* bits);
  const Glyph& GlyphOf(uint32_t codePoint) const { return m_glyphs[codePoint & 0xFF]; }

  // Calls f(glyph) for each character of the text in order; false (and
  // nothing called) when one of them is not in the atlas.
  template <class F>
  bool ForEachGlyph(const std::string& text, F&& f) const;
  // Extent of a text (sum of the advances x line height); false when not
  // covered.
  bool Measure(const std::string& text, int* width, int* height) const;
  // Calls plot(y, x0, x1) for every run of inked pixels [x0, x1) of row y
  // within clip, for the text with its top-left corner at (x, y) turned
  // counter-clockwise by angle degrees around that corner. False (nothing
  // drawn) when the text is not covered.
  template <class Plot>
  bool Compose(const std::string& text, int64_t x, int64_t y, double angle, const ClipBox& clip, Plot&& plot) const;
  // The same for an upright text, glyph by glyph: a pixel where glyphs
  // overlap is plotted once per glyph, so only for operations that give the
  // same result when done twice (copy, AND).
  template <class Plot>
  bool ComposeUpright(const std::string& text, int64_t x, int64_t y, const ClipBox& clip, Plot&& plot) const;
  // An upright text ANDed with a into 32-bit pixels (row r of the clip at
  // base + r * stride): the pixels ComposeUpright plots, each once per
  // glyph. False (nothing drawn) when the text is not covered.
  bool AndUpright(const std::string& text, int64_t x, int64_t y, const ClipBox& clip, uint32_t* base, size_t stride,
                  uint32_t a) const;

 private:
  // The upright text as one mask row by row, width x lineHeight; false when
  // not covered.
  bool Layout(const std::string& text, std::vector<uint8_t>* mask, int* width) const;

  PaintFont m_font;
  int m_lineHeight = 0;
  std::array<Glyph, 256> m_glyphs{};
  std::vector<uint8_t> m_pool;
  std::vector<Run> m_runs;
  std::vector<uint64_t> m_masks;
};

// The code points of a text: UTF-8, or one per byte when the bytes are no
// UTF-8 (as the toolkit reads such texts). Calls f(code point) for each;
// stops early (false) when f returns false.
template <class F>
bool ForEachCodePoint(const std::string& text, F&& f) {
  const size_t n = text.size();
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  bool utf8 = true;
  for (size_t i = 0; i < n && utf8;) {
    const unsigned char c = b(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= n) {
      utf8 = false;
      break;
    }
    for (int k = 1; k <= extra; ++k)
      if ((b(i + k) & 0xC0) != 0x80) utf8 = false;
    i += static_cast<size_t>(extra) + 1;
  }
  if (!utf8) {
    for (size_t i = 0; i < n; ++i)
      if (!f(static_cast<uint32_t>(b(i)))) return false;
    return true;
  }
  for (size_t i = 0; i < n;) {
    const unsigned char c = b(i);
    uint32_t v;
    int extra;
    if (c < 0x80) v = c, extra = 0;
    else if ((c & 0xE0) == 0xC0) v = c & 0x1F, extra = 1;
    else if ((c & 0xF0) == 0xE0) v = c & 0x0F, extra = 2;
    else v = c & 0x07, extra = 3;
    for (int k = 1; k <= extra; ++k) v = (v << 6) | (b(i + k) & 0x3F);
    i += static_cast<size_t>(extra) + 1;
    if (!f(v)) return false;
  }
  return true;
}

template <class F>
bool TextAtlas::ForEachGlyph(const std::string& text, F&& f) const {
  // Labels are mostly plain ASCII: one byte, one glyph, whichever way the
  // bytes are read.
  bool ascii = true;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      ascii = false;
      break;
    }
    if (!m_glyphs[c].present) return false;
  }
  if (ascii) {
    for (const char ch : text) f(m_glyphs[static_cast<unsigned char>(ch)]);
    return true;
  }
  bool covered = ForEachCodePoint(text, [&](uint32_t cp) { return cp < 256 && m_glyphs[cp].present; });
  if (!covered) return false;
  ForEachCodePoint(text, [&](uint32_t cp) {
    f(m_glyphs[cp]);
    return true;
  });
  return true;
}

// Quarter turns of an angle: 0 to 3 for multiples of 90 degrees, -1 otherwise.
int QuarterTurns(double angle);

// The runs of pixels of [rx0, rx1) x [ry0, ry1) where on(x, y) holds, row by
// row, to plot(y, x0, x1).
template <class Plot, class On>
void PlotRuns(int64_t rx0, int64_t rx1, int64_t ry0, int64_t ry1, Plot& plot, On&& on) {
  for (int64_t py = ry0; py < ry1; ++py) {
    int64_t run = -1;
    for (int64_t px = rx0; px < rx1; ++px) {
      const bool inked = on(px, py);
      if (inked && run < 0) run = px;
      if (!inked && run >= 0) {
        plot(static_cast<int>(py), static_cast<int>(run), static_cast<int>(px));
        run = -1;
      }
    }
    if (run >= 0) plot(static_cast<int>(py), static_cast<int>(run), static_cast<int>(rx1));
  }
}

template <class Plot>
bool TextAtlas::ComposeUpright(const std::string& text, int64_t x, int64_t y, const ClipBox& clip,
                               Plot&& plot) const {
  int64_t pen = x;
  return ForEachGlyph(text, [&](const Glyph& g) {
    const Run* run = m_runs.data() + g.firstRun;
    if (pen + g.inkLeft >= clip.left && pen + g.inkRight <= clip.right && y + g.inkTop >= clip.top &&
        y + g.inkBottom <= clip.bottom) {
      // The whole glyph inside: no run needs cutting.
      const int px = static_cast<int>(pen), py = static_cast<int>(y);
      for (uint32_t k = 0; k < g.runCount; ++k, ++run) plot(py + run->row, px + run->x0, px + run->x1);
      pen += g.advance;
      return;
    }
    for (uint32_t k = 0; k < g.runCount; ++k, ++run) {
      const int64_t py = y + run->row;
      if (py < clip.top || py >= clip.bottom) continue;
      const int64_t x0 = std::max<int64_t>(pen + run->x0, clip.left);
      const int64_t x1 = std::min<int64_t>(pen + run->x1, clip.right);
      if (x0 < x1) plot(static_cast<int>(py), static_cast<int>(x0), static_cast<int>(x1));
    }
    pen += g.advance;
  });
}

template <class Plot>
bool TextAtlas::Compose(const std::string& text, int64_t x, int64_t y, double angle, const ClipBox& clip,
                        Plot&& plot) const {
  std::vector<uint8_t> mask;
  int w = 0;
  if (!Layout(text, &mask, &w)) return false;
  const int h = m_lineHeight;
  if (w <= 0 || h <= 0 || clip.Empty()) return true;
  const int turns = QuarterTurns(angle);
  // Upright pixel (u, v) lands on: 0: (x+u, y+v); 1 (90 ccw): (x+v, y-1-u);
  // 2: (x-1-u, y-1-v); 3: (x-1-v, y+u).
  auto inked = [&](int u, int v) { return mask[static_cast<size_t>(v) * w + u] != 0; };
  if (turns >= 0) {
    // The turned box in picture pixels.
    int64_t bx0, by0, bw, bh;
    switch (turns) {
      case 0: bx0 = x, by0 = y, bw = w, bh = h; break;
      case 1: bx0 = x, by0 = y - w, bw = h, bh = w; break;
      case 2: bx0 = x - w, by0 = y - h, bw = w, bh = h; break;
      default: bx0 = x - h, by0 = y, bw = h, bh = w; break;
    }
    const int64_t ry0 = std::max<int64_t>(by0, clip.top), ry1 = std::min<int64_t>(by0 + bh, clip.bottom);
    const int64_t rx0 = std::max<int64_t>(bx0, clip.left), rx1 = std::min<int64_t>(bx0 + bw, clip.right);
    PlotRuns(rx0, rx1, ry0, ry1, plot, [&](int64_t px, int64_t py) {
      const int i = static_cast<int>(px - bx0), j = static_cast<int>(py - by0);
      switch (turns) {
        case 0: return inked(i, j);
        case 1: return inked(w - 1 - j, i);
        case 2: return inked(w - 1 - i, h - 1 - j);
        default: return inked(j, h - 1 - i);
      }
    });
    return true;
  }
  // Any other angle: each picture pixel whose centre falls on an inked
  // upright pixel. Along the text (c, -s), down (s, c).
  const double a = angle * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const auto& k : {std::pair<double, double>{double(w), 0}, {0, double(h)}, {double(w), double(h)}}) {
    const double dx = k.first * c + k.second * s, dy = -k.first * s + k.second * c;
    minX = std::min(minX, dx), maxX = std::max(maxX, dx), minY = std::min(minY, dy), maxY = std::max(maxY, dy);
  }
  const int64_t ry0 = std::max<int64_t>(y + static_cast<int64_t>(std::floor(minY)) - 1, clip.top);
  const int64_t ry1 = std::min<int64_t>(y + static_cast<int64_t>(std::ceil(maxY)) + 1, clip.bottom);
  const int64_t rx0 = std::max<int64_t>(x + static_cast<int64_t>(std::floor(minX)) - 1, clip.left);
  const int64_t rx1 = std::min<int64_t>(x + static_cast<int64_t>(std::ceil(maxX)) + 1, clip.right);
  PlotRuns(rx0, rx1, ry0, ry1, plot, [&](int64_t px, int64_t py) {
    const double dx = double(px - x) + 0.5, dy = double(py - y) + 0.5;
    const double u = dx * c - dy * s, v = dx * s + dy * c;
    return u >= 0 && v >= 0 && u < w && v < h && inked(static_cast<int>(u), static_cast<int>(v));
  });
  return true;
}
