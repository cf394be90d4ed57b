/*
 * Builds dash run lists and draws dashed segments on a PaintDC by walking each segment's pixels
 * with the line walk from Raster. SetPattern and MoveTo put the position back at the first run.
 * LineTo draws a plain line when the runs add up to zero; otherwise DashTo walks only the pixels
 * near the picture, draws each drawn run with one MoveTo/LineTo pair and advances over the pixels
 * outside, so m_index and m_left carry over between LineTo calls. Until SetTarget gets a context,
 * LineTo only moves the current point.
 */
#include "view/paint/DashedLine.h"

#include <algorithm>

#include "view/paint/Raster.h"

int MakeDashPattern(bool dotted, int unit, int type, int runs[8]) {
  // Example: dotted false, unit 2, type 7 gives c 6, d 2 doubled to 4 and s 2, so the runs are 6 4
  // 2 4 and the count is 4.
  const int c = dotted ? 2 * unit : 3 * unit;
  int d = dotted ? 2 * unit : unit;
  if (type > 4) d *= 2;
  const int s = dotted ? 1 : unit;
  int n = 0;
  auto put = [&](std::initializer_list<int> v) {
    for (int r : v) runs[n++] = r;
  };
  switch (type) {
    case 0: break;
    case 1: case 5: put({c, d}); break;
    case 2: case 6: put({s, d}); break;
    case 3: case 7: put({c, d, s, d}); break;
    case 4: case 8: put({c, d, s, d, s, d}); break;
    default: put({c, d, s, d, s, d, s, d}); break;
  }
  return n;
}

void CWDashedLine::SetPattern(const int* runs, int count) {
  // A null pointer or a negative count leaves no runs, which LineTo treats as solid.
  m_count = runs ? std::clamp(count, 0, 8) : 0;
  for (int i = 0; i < m_count; ++i) m_runs[i] = runs[i];
  m_index = 0;
  m_left = m_count ? m_runs[0] : 0;
}

void CWDashedLine::SetTarget(PaintDC* dc) {
  if (dc) m_dc = dc;
}

void CWDashedLine::MoveTo(int x, int y) {
  m_current = {x, y};
  m_index = 0;
  m_left = m_count ? m_runs[0] : 0;
}

void CWDashedLine::LineTo(int x, int y) {
  if (!m_dc) {
    m_current = {x, y};
    return;
  }
  int64_t period = 0;
  // Negative runs count as zero here, so a pattern whose runs sum to zero or less draws a plain
  // line.
  for (int i = 0; i < m_count; ++i) period += std::max(m_runs[i], 0);
  if (period == 0) {
    m_dc->MoveTo(m_current.x, m_current.y);
    m_dc->LineTo(x, y);
  } else {
    DashTo(x, y);
  }
  m_current = {x, y};
}

void CWDashedLine::DashTo(int x, int y) {
  // The segment's pixels from its start up to (not including) its end, which
  // the next segment starts with. Step only through the pixels near the
  // picture; the pattern advances by the pixels skipped before them.
  const ClipBox near{-1, -1, m_dc->Width() + 1, m_dc->Height() + 1};
  LineWalk w;
  // Pixel count of the whole segment with its end pixel excluded; it is needed to advance over the
  // pixels the walk does not visit.
  const int64_t total = LinePixelCount(m_current.x, m_current.y, x, y, false);
  auto advance = [&](int64_t pixels) {
    int64_t period = 0;
    for (int i = 0; i < m_count; ++i) period += std::max(m_runs[i], 0);
    // Whole periods are dropped because they bring the position back round, so a huge off-picture
    // stretch costs at most one period of steps.
    pixels %= period;
    while (pixels > 0) {
      if (m_left <= 0) {
        m_index = (m_index + 1) % m_count;
        m_left = m_runs[m_index];
        continue;
      }
      const int64_t step = std::min<int64_t>(pixels, m_left);
      m_left -= static_cast<int>(step);
      pixels -= step;
    }
  };
  // When no pixel lies near the picture, nothing is drawn but the pattern still advances over the
  // whole segment.
  if (!ComputeLineWalk(m_current.x, m_current.y, x, y, false, near, &w)) {
    advance(total);
    return;
  }
  advance(w.first);
  int px = w.x, py = w.y;
  bool open = false;
  PaintPoint begin;
  for (int64_t c = 0; c < w.count; ++c) {
    while (m_left <= 0) {  // zero-length runs are passed over
      m_index = (m_index + 1) % m_count;
      m_left = m_runs[m_index];
    }
    // Even positions are drawn runs and odd ones are gaps.
    const bool drawn = m_index % 2 == 0;
    if (drawn && !open) {
      open = true;
      begin = {px, py};
    }
    // When the last pixel of a drawn run has been used, the open dash is drawn from its first
    // pixel to this one.
    if (--m_left == 0 && open) {
      m_dc->MoveTo(begin.x, begin.y);
      m_dc->LineTo(px, py);
      open = false;
    }
    // The step is skipped after the last visited pixel, so px and py stay on it.
    if (c + 1 < w.count) {
      w.err += w.inc;
      if (w.err >= w.limit) {
        w.err -= w.limit;
        (w.xMajor ? py : px) += w.minorStep;
      }
      (w.xMajor ? px : py) += w.majorStep;
    }
  }
  // A dash still open when the walk ends is drawn through to the segment's end point.
  if (open) {
    m_dc->MoveTo(begin.x, begin.y);
    m_dc->LineTo(x, y);
  }
  // Advances over the pixels after the visited window, so the position matches the full segment
  // length for the next LineTo.
  advance(total - w.first - w.count);
}
