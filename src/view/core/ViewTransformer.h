// The world-to-window mapping of the layout view, its zoom history and the
// fit of a data range into the window, without any window: the canvas hands
// in its client size, its document's data range and zoom limits, and does
// the refreshing itself.
//
// Two mappings take a layout point to a window pixel: the fit mapping puts
// user coordinates (x, y) at ((x - x1) * s, fh - (y - y1) * s), (x1, y1) being
// the lower-left corner of the data range, s the fit scale and fh the fitted
// height; the current CViewTransformer then zooms and pans that fitted
// picture inside the window.
#pragma once
#include <cstdint>
#include <vector>

#include "view/paint/PaintTypes.h"

struct ViewRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// Data range of the active structure, user units.
struct ViewDataRange {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// window = scale * point + offset, per axis.
class CViewTransformer {
 public:
  virtual ~CViewTransformer() = default;

  // Both ignore a missing argument.
  void SetWindowRect(const ViewRect* rect);
  void SetWorldRect(const ViewRect* rect, const PaintPoint* origin);
  // Scales from the window and world rectangles (both the smaller one with
  // keep aspect), offsets from the world origin. Does nothing and returns
  // false while either rectangle is empty.
  bool Update();

  PaintPointF WindowToWorld(PaintPoint p) const;
  void WorldToWindow(PaintPointF& p) const {
    p.x = scaleX * p.x + offsetX;
    p.y = scaleY * p.y + offsetY;
  }
  void WorldToWindowRect(double& x1, double& y1, double& x2, double& y2) const;
  // Scales exactly 1 and offsets exactly 0: painters skip the mapping.
  bool IsIdentity() const { return scaleX == 1.0 && scaleY == 1.0 && offsetX == 0.0 && offsetY == 0.0; }

  double scaleX = 1.0, scaleY = 1.0;
  double offsetX = 0.0, offsetY = 0.0;
  ViewRect windowRect;
  ViewRect worldRect;
  PaintPoint worldOrigin;
  bool keepAspect = true;
};

// The view states of a canvas: entry 0 is the fit state, each zoom inserts a
// state right after the current one (later entries stay behind it), Previous
// and Next move through the list. Never empty; never trimmed.
class ZoomHistory {
 public:
  ZoomHistory() { Reset(); }

  // One identity entry, current.
  void Reset();
  CViewTransformer& Current() { return m_entries[static_cast<size_t>(m_index)]; }
  const CViewTransformer& Current() const { return m_entries[static_cast<size_t>(m_index)]; }
  const CViewTransformer& At(int i) const { return m_entries[static_cast<size_t>(i)]; }
  int Index() const { return m_index; }
  int Count() const { return static_cast<int>(m_entries.size()); }

  // Composes relative after the current state (scale = relative scale x
  // current scale, offset = relative scale x current offset + relative
  // offset, per axis) and makes the result current.
  void Push(const CViewTransformer& relative);
  // Inserts a state as it is after the current one and makes it current.
  void InsertAfterCurrent(const CViewTransformer& state);
  // Move one entry back or forward; false at the ends (nothing changes).
  bool Previous();
  bool Next();
  bool CanPrevious() const { return m_index != 0; }
  bool CanNext() const { return m_index != Count() - 1; }

 private:
  std::vector<CViewTransformer> m_entries;
  int m_index = 0;
};

// A canvas's zoom history and fit state with the arithmetic of its zoom
// operations. Operations that need what the canvas may lack (a data range, a
// usable client size) return false and change nothing.
class ViewState {
 public:
  ZoomHistory history;
  double fitScale = 1.0;  // pixels per user unit
  int16_t fitWidth = 0, fitHeight = 0;
  int16_t axisBandWidth = 10, axisBandHeight = 10;
  int32_t clientWidth = 0, clientHeight = 0;  // recorded at the fit

  const CViewTransformer& Current() const { return history.Current(); }

  // Fits the data range into a client of width x height: a range without
  // width or height is widened to the client size around it (written back
  // into *range); with axes the picture shrinks to leave room for the axis
  // bands. The current state becomes the fit state, the fitted picture
  // centred in the window. False without a range, with a range that is not
  // finite or with a client of no area.
  bool ComputeFit(ViewDataRange* range, int width, int height, bool axes);

  // User point to window pixel (truncated toward zero) and back, through the
  // fit mapping of the range and the current state.
  bool WorldToScreen(const ViewDataRange* range, double x, double y, PaintPoint* out) const;
  bool ScreenToWorld(const ViewDataRange* range, PaintPoint p, PaintPointF* out) const;

  // Zooms by a factor (0.5 in by two, 2 out by two) about the window centre
  // or its corner; the zoom is pushed only when the new scales stay strictly
  // inside (minZoom, maxZoom). True when pushed.
  bool ZoomByFactor(double factor, bool centred, int width, int height, double minZoom, double maxZoom);
  // Zooms so that the area (centre, width, height in user units), widened to
  // the window's aspect, fills the window; same limits. True when pushed.
  bool ZoomToArea(const ViewDataRange* range, double centreX, double centreY, double areaWidth, double areaHeight,
                  int width, int height, double minZoom, double maxZoom);
  // Inserts a state with both scales set to the value (clamped to
  // [1e-5, 1e9]) and the current offsets. A NaN is ignored.
  void SetZoomScale(double scale);

  bool ZoomPrevious() { return history.Previous(); }
  bool ZoomNext() { return history.Next(); }

 private:
  // The limit test of the zooms: the scales of relative after the current
  // state lie strictly between the limits.
  bool WithinLimits(const CViewTransformer& relative, double minZoom, double maxZoom) const;
};
