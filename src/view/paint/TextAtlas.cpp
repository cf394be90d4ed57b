/*
 * Builds the per-glyph data of the atlas and draws texts from it. AddGlyph copies each bitmap into
 * the pool, splits it into inked runs, and records an ink box plus, where the ink spans at most 64
 * columns, one bit mask per row. Measure and Layout sum the advances; Layout also paints a
 * one-byte-per-pixel mask of the upright line for Compose to sample. AndUpright ANDs glyphs
 * directly into pixel rows, using the masks when the ink box lies inside the clip and the runs
 * otherwise.
 */
#include "view/paint/TextAtlas.h"

#include <algorithm>
#include <cmath>

// Non-finite angles and those not exactly on a quarter turn give -1; -90 becomes 270 after fmod
// and the correction.
int QuarterTurns(double angle) {
  if (!std::isfinite(angle)) return -1;
  double a = std::fmod(angle, 360.0);
  if (a < 0) a += 360.0;
  if (a == 0) return 0;
  if (a == 90) return 1;
  if (a == 180) return 2;
  if (a == 270) return 3;
  return -1;
}

void TextAtlas::AddGlyph(uint32_t codePoint, int advance, int left, int top, int width, int height,
                         const uint8_t* bits) {
  // Only code points 0 to 255 have a slot; any other code point is ignored.
  if (codePoint > 255) return;
  Glyph& g = m_glyphs[codePoint];
  g.present = true;
  g.advance = std::max(0, advance);
  g.left = left;
  g.top = top;
  // A glyph without bits keeps its advance but has no pixels or runs.
  g.width = bits ? std::max(0, width) : 0;
  g.height = bits ? std::max(0, height) : 0;
  g.offset = static_cast<uint32_t>(m_pool.size());
  const size_t n = static_cast<size_t>(g.width) * static_cast<size_t>(g.height);
  if (n) m_pool.insert(m_pool.end(), bits, bits + n);
  g.firstRun = static_cast<uint32_t>(m_runs.size());
  for (int y = 0; y < g.height; ++y) {
    const uint8_t* row = bits + static_cast<size_t>(y) * g.width;
    for (int x = 0; x < g.width;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      int e = x;
      while (e < g.width && row[e]) ++e;
      // Runs are placed relative to the pen at the top of the line. For example, bitmap row 00110
      // with left 2 gives x0 4 and x1 6.
      m_runs.push_back({static_cast<int16_t>(top + y), static_cast<int16_t>(left + x), static_cast<int16_t>(left + e)});
      x = e;
    }
  }
  g.runCount = static_cast<uint32_t>(m_runs.size()) - g.firstRun;
  g.inkLeft = g.inkRight = g.inkTop = g.inkBottom = 0;
  for (uint32_t k = 0; k < g.runCount; ++k) {
    const Run& r = m_runs[g.firstRun + k];
    // The first run seeds the box, so a glyph without runs keeps the box at 0.
    if (k == 0) {
      g.inkLeft = r.x0, g.inkRight = r.x1, g.inkTop = r.row, g.inkBottom = r.row + 1;
      continue;
    }
    g.inkLeft = std::min<int>(g.inkLeft, r.x0);
    g.inkRight = std::max<int>(g.inkRight, r.x1);
    g.inkTop = std::min<int>(g.inkTop, r.row);
    g.inkBottom = std::max<int>(g.inkBottom, r.row + 1);
  }
  // Requiring runs keeps inkBottom - inkTop positive for the resize below.
  g.masked = g.runCount > 0 && g.inkRight - g.inkLeft <= 64;
  g.firstMask = static_cast<uint32_t>(m_masks.size());
  if (g.masked) {
    m_masks.resize(m_masks.size() + static_cast<size_t>(g.inkBottom - g.inkTop), 0);
    for (uint32_t k = 0; k < g.runCount; ++k) {
      const Run& r = m_runs[g.firstRun + k];
      uint64_t& m = m_masks[g.firstMask + static_cast<uint32_t>(r.row - g.inkTop)];
      for (int c = r.x0; c < r.x1; ++c) m |= uint64_t{1} << (c - g.inkLeft);
    }
  }
}

bool TextAtlas::Measure(const std::string& text, int* width, int* height) const {
  int64_t w = 0;
  // ForEachGlyph tests coverage before calling, so an uncovered text sums nothing; the width
  // clamps at INT32_MAX.
  if (!ForEachGlyph(text, [&](const Glyph& g) { w += g.advance; })) return false;
  *width = static_cast<int>(std::min<int64_t>(w, INT32_MAX));
  *height = m_lineHeight;
  return true;
}

bool TextAtlas::Layout(const std::string& text, std::vector<uint8_t>* mask, int* width) const {
  int64_t w = 0;
  if (!ForEachGlyph(text, [&](const Glyph& g) { w += g.advance; })) return false;
  // Longer than any picture could show: nothing of it is drawn.
  if (w > (1 << 20)) w = 0;
  *width = static_cast<int>(w);
  const int h = m_lineHeight;
  // A non-positive line height gives an empty mask.
  mask->assign(static_cast<size_t>(w) * static_cast<size_t>(std::max(h, 0)), 0);
  if (w == 0 || h <= 0) return true;
  int64_t pen = 0;
  ForEachGlyph(text, [&](const Glyph& g) {
    const uint8_t* bits = m_pool.data() + g.offset;
    for (int gy = 0; gy < g.height; ++gy) {
      const int64_t v = g.top + gy;
      // Glyph pixels above or below the line, or outside the summed advances, are cut off.
      if (v < 0 || v >= h) continue;
      uint8_t* row = mask->data() + static_cast<size_t>(v) * static_cast<size_t>(w);
      for (int gx = 0; gx < g.width; ++gx) {
        const int64_t u = pen + g.left + gx;
        if (u < 0 || u >= w) continue;
        // Overlapping glyphs combine their ink, so a pixel inked by either glyph stays 1.
        if (bits[static_cast<size_t>(gy) * g.width + gx]) row[u] = 1;
      }
    }
    pen += g.advance;
  });
  return true;
}

bool TextAtlas::AndUpright(const std::string& text, int64_t x, int64_t y, const ClipBox& clip, uint32_t* base,
                           size_t stride, uint32_t a) const {
  int64_t pen = x;
  return ForEachGlyph(text, [&](const Glyph& g) {
    // The mask path writes without bounds tests, so it needs the whole ink box inside the clip;
    // otherwise each run is cut to the clip.
    if (g.masked && pen + g.inkLeft >= clip.left && pen + g.inkRight <= clip.right && y + g.inkTop >= clip.top &&
        y + g.inkBottom <= clip.bottom) {
      // Inside the clip: row by row through the bits of the ink box.
      uint32_t* row = base + static_cast<size_t>(y + g.inkTop) * stride + static_cast<size_t>(pen + g.inkLeft);
      const uint64_t* mask = m_masks.data() + g.firstMask;
      for (int r = g.inkTop; r < g.inkBottom; ++r, ++mask, row += stride)
        for (uint64_t m = *mask; m; m &= m - 1) row[__builtin_ctzll(m)] &= a;
    } else {
      const Run* run = m_runs.data() + g.firstRun;
      for (uint32_t k = 0; k < g.runCount; ++k, ++run) {
        const int64_t py = y + run->row;
        if (py < clip.top || py >= clip.bottom) continue;
        const int64_t x0 = std::max<int64_t>(pen + run->x0, clip.left);
        const int64_t x1 = std::min<int64_t>(pen + run->x1, clip.right);
        uint32_t* p = base + static_cast<size_t>(py) * stride;
        // A run wholly outside the clip gives x0 >= x1 and an empty loop.
        for (int64_t i = x0; i < x1; ++i) p[i] &= a;
      }
    }
    pen += g.advance;
  });
}
