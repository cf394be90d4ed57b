#include "view/paint/TextAtlas.h"

#include <algorithm>
#include <cmath>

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
  if (codePoint > 255) return;
  Glyph& g = glyphs_[codePoint];
  g.present = true;
  g.advance = std::max(0, advance);
  g.left = left;
  g.top = top;
  g.width = bits ? std::max(0, width) : 0;
  g.height = bits ? std::max(0, height) : 0;
  g.offset = static_cast<uint32_t>(pool_.size());
  const size_t n = static_cast<size_t>(g.width) * static_cast<size_t>(g.height);
  if (n) pool_.insert(pool_.end(), bits, bits + n);
}

namespace {

// One UTF-8 sequence at text[i]; false when the bytes are no UTF-8.
bool NextUtf8(const std::string& text, size_t* i, uint32_t* cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = b(*i);
  int extra;
  uint32_t v;
  if (c < 0x80) {
    *cp = c;
    ++*i;
    return true;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1, v = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, v = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, v = c & 0x07;
  } else {
    return false;
  }
  if (*i + extra >= text.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    if ((b(*i + k) & 0xC0) != 0x80) return false;
    v = (v << 6) | (b(*i + k) & 0x3F);
  }
  *i += static_cast<size_t>(extra) + 1;
  *cp = v;
  return true;
}

}  // namespace

bool TextAtlas::Decode(const std::string& text, std::vector<uint32_t>* out) const {
  out->clear();
  size_t i = 0;
  bool utf8 = true;
  while (i < text.size()) {
    uint32_t cp = 0;
    if (!NextUtf8(text, &i, &cp)) {
      utf8 = false;
      break;
    }
    out->push_back(cp);
  }
  if (!utf8) {
    // Not UTF-8: one character per byte, as the toolkit reads such texts.
    out->clear();
    for (unsigned char c : text) out->push_back(c);
  }
  for (uint32_t cp : *out)
    if (cp > 255 || !glyphs_[cp].present) return false;
  return true;
}

bool TextAtlas::Measure(const std::string& text, int* width, int* height) const {
  std::vector<uint32_t> cps;
  if (!Decode(text, &cps)) return false;
  int64_t w = 0;
  for (uint32_t cp : cps) w += glyphs_[cp].advance;
  *width = static_cast<int>(std::min<int64_t>(w, INT32_MAX));
  *height = lineHeight_;
  return true;
}

bool TextAtlas::Layout(const std::string& text, std::vector<uint8_t>* mask, int* width) const {
  std::vector<uint32_t> cps;
  if (!Decode(text, &cps)) return false;
  int64_t w = 0;
  for (uint32_t cp : cps) w += glyphs_[cp].advance;
  // Longer than any picture could show: nothing of it is drawn.
  if (w > (1 << 20)) w = 0;
  *width = static_cast<int>(w);
  const int h = lineHeight_;
  mask->assign(static_cast<size_t>(w) * static_cast<size_t>(std::max(h, 0)), 0);
  if (w == 0 || h <= 0) return true;
  int64_t pen = 0;
  for (uint32_t cp : cps) {
    const Glyph& g = glyphs_[cp];
    const uint8_t* bits = pool_.data() + g.offset;
    for (int gy = 0; gy < g.height; ++gy) {
      const int64_t v = g.top + gy;
      if (v < 0 || v >= h) continue;
      uint8_t* row = mask->data() + static_cast<size_t>(v) * static_cast<size_t>(w);
      for (int gx = 0; gx < g.width; ++gx) {
        const int64_t u = pen + g.left + gx;
        if (u < 0 || u >= w) continue;
        if (bits[static_cast<size_t>(gy) * g.width + gx]) row[u] = 1;
      }
    }
    pen += g.advance;
  }
  return true;
}
