#include "view/paint/DashedLine.h"

#include <algorithm>

#include "view/paint/Raster.h"

int MakeDashPattern(bool dotted, int unit, int type, int runs[8]) {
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
  count_ = runs ? std::clamp(count, 0, 8) : 0;
  for (int i = 0; i < count_; ++i) runs_[i] = runs[i];
  index_ = 0;
  left_ = count_ ? runs_[0] : 0;
}

void CWDashedLine::SetTarget(PaintDC* dc) {
  if (dc) dc_ = dc;
}

void CWDashedLine::MoveTo(int x, int y) {
  current_ = {x, y};
  index_ = 0;
  left_ = count_ ? runs_[0] : 0;
}

void CWDashedLine::LineTo(int x, int y) {
  if (!dc_) {
    current_ = {x, y};
    return;
  }
  int64_t period = 0;
  for (int i = 0; i < count_; ++i) period += std::max(runs_[i], 0);
  if (period == 0) {
    dc_->MoveTo(current_.x, current_.y);
    dc_->LineTo(x, y);
  } else {
    DashTo(x, y);
  }
  current_ = {x, y};
}

void CWDashedLine::DashTo(int x, int y) {
  // The segment's pixels from its start up to (not including) its end, which
  // the next segment starts with. Step only through the pixels near the
  // picture; the pattern advances by the pixels skipped before them.
  const ClipBox near{-1, -1, dc_->Width() + 1, dc_->Height() + 1};
  LineWalk w;
  const int64_t total = LinePixelCount(current_.x, current_.y, x, y, false);
  auto advance = [&](int64_t pixels) {
    int64_t period = 0;
    for (int i = 0; i < count_; ++i) period += std::max(runs_[i], 0);
    pixels %= period;
    while (pixels > 0) {
      if (left_ <= 0) {
        index_ = (index_ + 1) % count_;
        left_ = runs_[index_];
        continue;
      }
      const int64_t step = std::min<int64_t>(pixels, left_);
      left_ -= static_cast<int>(step);
      pixels -= step;
    }
  };
  if (!ComputeLineWalk(current_.x, current_.y, x, y, false, near, &w)) {
    advance(total);
    return;
  }
  advance(w.first);
  int px = w.x, py = w.y;
  bool open = false;
  PaintPoint begin;
  for (int64_t c = 0; c < w.count; ++c) {
    while (left_ <= 0) {  // zero-length runs are passed over
      index_ = (index_ + 1) % count_;
      left_ = runs_[index_];
    }
    const bool drawn = index_ % 2 == 0;
    if (drawn && !open) {
      open = true;
      begin = {px, py};
    }
    if (--left_ == 0 && open) {
      dc_->MoveTo(begin.x, begin.y);
      dc_->LineTo(px, py);
      open = false;
    }
    if (c + 1 < w.count) {
      w.err += w.inc;
      if (w.err >= w.limit) {
        w.err -= w.limit;
        (w.xMajor ? py : px) += w.minorStep;
      }
      (w.xMajor ? px : py) += w.majorStep;
    }
  }
  if (open) {
    dc_->MoveTo(begin.x, begin.y);
    dc_->LineTo(x, y);
  }
  advance(total - w.first - w.count);
}
