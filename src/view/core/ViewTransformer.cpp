/*
 * Holds the arithmetic of the layout view's zoom. CViewTransformer maps a point by a scale and an
 * offset per axis, which Update derives from a window rectangle, a world rectangle and a world
 * origin. ZoomHistory keeps a list of these states with a current index. ViewState::ComputeFit
 * turns the current entry into the fit of a data range. Each zoom operation builds a relative
 * transformer over the client, tests it against the zoom limits and pushes its composition with
 * the current state. WorldToScreen and ScreenToWorld chain the fit mapping with the current state,
 * so they follow whatever ComputeFit last recorded.
 */
#include "view/core/ViewTransformer.h"

#include <algorithm>
#include <cmath>

#include "view/paint/PaintClip.h"

namespace {

// trunc(v) + 1 as an int32 rectangle extent, saturated.
int32_t ExtentPlusOne(double v) {
  // Widened to 64 bits so that adding one to INT32_MAX cannot overflow; the sum is then capped
  // back at INT32_MAX. For example, 400.7 gives 401.
  const int64_t t = TruncToInt32(v);
  return static_cast<int32_t>(std::min<int64_t>(t + 1, INT32_MAX));
}

// Saturates at the int16 range after truncation, so 40000.9 gives 32767.
int16_t ToInt16(double v) {
  const int32_t t = TruncToInt32(v);
  return static_cast<int16_t>(std::clamp<int32_t>(t, INT16_MIN, INT16_MAX));
}

}  // namespace

void CViewTransformer::SetWindowRect(const ViewRect* rect) {
  if (rect) windowRect = *rect;
}

void CViewTransformer::SetWorldRect(const ViewRect* rect, const PaintPoint* origin) {
  if (!rect || !origin) return;
  worldRect = *rect;
  worldOrigin = *origin;
}

bool CViewTransformer::Update() {
  // An empty window or world rectangle would give a zero or infinite scale, so the previous scales
  // and offsets are kept.
  if (windowRect.width <= 0 || windowRect.height <= 0 || worldRect.width <= 0 || worldRect.height <= 0) return false;
  double sx = static_cast<double>(windowRect.width) / worldRect.width;
  double sy = static_cast<double>(windowRect.height) / worldRect.height;
  // Both axes take the smaller ratio so the whole world rectangle fits. A window of 800 x 600 over
  // a world of 401 x 301 gives 1.995 and 1.993, and both become 1.993.
  if (keepAspect) sx = sy = std::min(sx, sy);
  scaleX = sx;
  scaleY = sy;
  // Moves the world origin onto the window's corner: origin (200, 150) in a window at (0, 0) with
  // scale 1.993 gives offsets of about -398.7 and -299.0.
  offsetX = -(static_cast<double>(worldOrigin.x) - windowRect.x) * sx;
  offsetY = -(static_cast<double>(worldOrigin.y) - windowRect.y) * sy;
  return true;
}

PaintPointF CViewTransformer::WindowToWorld(PaintPoint p) const {
  const double u = p.x - offsetX, v = p.y - offsetY;
  // A zero scale leaves the shifted coordinate as it is, with no division by zero.
  return {scaleX != 0 ? u / scaleX : u, scaleY != 0 ? v / scaleY : v};
}

void CViewTransformer::WorldToWindowRect(double& x1, double& y1, double& x2, double& y2) const {
  PaintPointF a{x1, y1}, b{x2, y2};
  WorldToWindow(a);
  WorldToWindow(b);
  x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
}

void ZoomHistory::Reset() {
  // Drops every state, later ones included, and leaves one default transformer with scales 1 and
  // offsets 0.
  m_entries.assign(1, CViewTransformer());
  m_index = 0;
}

void ZoomHistory::Push(const CViewTransformer& relative) {
  const CViewTransformer& c = Current();
  CViewTransformer n = relative;
  // A point first goes through the current state, then through relative: window = rs * (cs * p +
  // co) + ro. Current scale 2 and offset 10 with relative scale 0.5 and offset -5 give scale 1 and
  // offset 0.
  n.scaleX = relative.scaleX * c.scaleX;
  n.scaleY = relative.scaleY * c.scaleY;
  n.offsetX = relative.scaleX * c.offsetX + relative.offsetX;
  n.offsetY = relative.scaleY * c.offsetY + relative.offsetY;
  InsertAfterCurrent(n);
}

void ZoomHistory::InsertAfterCurrent(const CViewTransformer& state) {
  // Inserts rather than replaces, so entries after the current one move back one place and stay
  // reachable through Next.
  m_entries.insert(m_entries.begin() + m_index + 1, state);
  ++m_index;
}

bool ZoomHistory::Previous() {
  if (m_index <= 0) return false;
  --m_index;
  return true;
}

bool ZoomHistory::Next() {
  // Count() is at least 1, so the last valid index is Count() - 1.
  if (m_index >= Count() - 1) return false;
  ++m_index;
  return true;
}

bool ViewState::ComputeFit(ViewDataRange* range, int width, int height, bool axes) {
  // The axis bands are reset to 10 pixels even when the call then fails.
  axisBandWidth = 10;
  axisBandHeight = 10;
  if (!range || width <= 0 || height <= 0) return false;
  ViewDataRange r = *range;
  double dx = std::fabs(r.x2 - r.x1);
  double dy = std::fabs(r.y2 - r.y1);
  // A NaN or infinite extent would spread into every scale, so such a range is refused before
  // anything is written back.
  if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
  // A range of zero width is widened to the client width around its x. With x1 = x2 = 50 and a
  // width of 400, it runs from -150 to 250 and dx becomes 400.
  if (dx == 0) {
    r.x1 -= width * 0.5;
    r.x2 = r.x1 + width;
    dx = width;
  }
  if (dy == 0) {
    r.y1 -= height * 0.5;
    r.y2 += height * 0.5;
    dy = height;
  }
  *range = r;
  // The smaller ratio fits both sides: a 200 x 100 range in a 400 x 300 client gives min(2, 3) =
  // 2, a picture of 400 x 200 pixels.
  double s = std::min(width / dx, height / dy);
  int16_t fw = ToInt16(s * dx), fh = ToInt16(s * dy);
  // Each side's factor is |side - 10| / side, and the smaller one is used. Sides of 400 and 200
  // give 0.975 and 0.95, so the picture becomes 380 x 190 and s becomes 1.9.
  if (axes) {
    // A fitted side of 0 pixels has nothing to shrink (and must not divide).
    const double a = fw != 0 ? std::fabs(fw - 10.0) / fw : 0.0;
    const double b = fh != 0 ? std::fabs(fh - 10.0) / fh : 0.0;
    double o;
    // A side of 0 pixels or of exactly 10 gives a factor of 0; the other side's factor is used
    // then, and 0.8 when both are 0.
    if (a == 0 && b > 0) o = b;
    else if (b == 0 && a > 0) o = a;
    else if (a == 0 && b == 0) o = 0.8;
    else o = std::min(a, b);
    fw = ToInt16(fw * o);
    fh = ToInt16(fh * o);
    s *= o;
  }
  fitScale = s;
  fitWidth = fw;
  fitHeight = fh;
  clientWidth = width;
  clientHeight = height;
  // The current entry, not necessarily entry 0, is overwritten. Its offsets centre the picture:
  // (400 - 380) / 2 = 10 and (300 - 190) / 2 = 55.
  CViewTransformer& t = history.Current();
  t.scaleX = t.scaleY = 1.0;
  t.offsetX = (width - fw) * 0.5;
  t.offsetY = (height - fh) * 0.5;
  return true;
}

bool ViewState::WorldToScreen(const ViewDataRange* range, double x, double y, PaintPoint* out) const {
  if (!range || !out) return false;
  // The y axis is flipped: the range's lower edge y1 lands at row fitHeight, and larger y values
  // move up the window.
  PaintPointF p{(x - range->x1) * fitScale, fitHeight - (y - range->y1) * fitScale};
  Current().WorldToWindow(p);
  *out = {TruncToInt32(p.x), TruncToInt32(p.y)};
  return true;
}

bool ViewState::ScreenToWorld(const ViewDataRange* range, PaintPoint p, PaintPointF* out) const {
  if (!range || !out || fitScale == 0) return false;
  const PaintPointF uv = Current().WindowToWorld(p);
  *out = {uv.x / fitScale + range->x1, (fitHeight - uv.y) / fitScale + range->y1};
  return true;
}

bool ViewState::WithinLimits(const CViewTransformer& r, double minZoom, double maxZoom) const {
  const CViewTransformer& c = Current();
  // The limits apply to the composed scales that Push would store, and a scale equal to either
  // limit fails the test.
  const double a = r.scaleX * c.scaleX, b = r.scaleY * c.scaleY;
  const double lo = std::min(a, b), hi = std::max(a, b);
  return minZoom < lo && hi < maxZoom;
}

bool ViewState::ZoomByFactor(double factor, bool centred, int width, int height, double minZoom, double maxZoom) {
  // !(factor > 0) also rejects NaN.
  if (width <= 0 || height <= 0 || !(factor > 0) || !std::isfinite(factor)) return false;
  CViewTransformer r;
  const ViewRect window{0, 0, width, height};
  r.SetWindowRect(&window);
  // The world rectangle is the window scaled by the factor, so Update's scale comes out near 1 /
  // factor: a factor of 0.5 over 800 x 600 gives 401 x 301 and a scale near 2.
  const ViewRect world{0, 0, ExtentPlusOne(width * factor), ExtentPlusOne(height * factor)};
  // When centred, the origin is set so that the window centre keeps its place: a factor of 0.5
  // over 800 x 600 gives (200, 150), and 400 still maps to about 400.
  const PaintPoint origin = centred ? PaintPoint{TruncToInt32(width * (1 - factor) * 0.5), TruncToInt32(height * (1 - factor) * 0.5)}
                                    : PaintPoint{0, 0};
  r.SetWorldRect(&world, &origin);
  if (!r.Update() || !WithinLimits(r, minZoom, maxZoom)) return false;
  history.Push(r);
  return true;
}

bool ViewState::ZoomToArea(const ViewDataRange* range, double centreX, double centreY, double areaWidth,
                           double areaHeight, int width, int height, double minZoom, double maxZoom) {
  if (!range || width <= 0 || height <= 0) return false;
  const double aspect = static_cast<double>(height) / width;
  PaintPointF p1, p2;
  // The window's bottom-left and top-right pixels, in user units, give the visible width vw and
  // height vh.
  if (!ScreenToWorld(range, {0, height}, &p1) || !ScreenToWorld(range, {width, 0}, &p2)) return false;
  const double vw = std::fabs(p2.x - p1.x), vh = std::fabs(p2.y - p1.y);
  if (!(vw > 0) || !(vh > 0) || !std::isfinite(vw) || !std::isfinite(vh)) return false;
  // e is the share of the visible extent that the area needs on its tighter axis: an area of 50 x
  // 20 in a view of 200 x 100 gives max(0.25, 0.2) = 0.25.
  const double e = std::max(areaWidth / vw, areaHeight / vh);
  if (!std::isfinite(e)) return false;
  // Widens the area to the window's aspect: in a 400 x 300 window (aspect 0.75), an area of 50 x
  // 20 becomes 50 x 37.5.
  const double ew = std::max(areaHeight / aspect, areaWidth);
  const double eh = std::max(areaWidth * aspect, areaHeight);
  PaintPoint q;
  // The pixel of the widened area's top-left corner becomes the world origin, so that corner lands
  // on the window's corner.
  WorldToScreen(range, centreX - ew * 0.5, centreY + eh * 0.5, &q);
  CViewTransformer r;
  const ViewRect window{0, 0, width, height};
  r.SetWindowRect(&window);
  const ViewRect world{0, 0, ExtentPlusOne(width * e), ExtentPlusOne(height * e)};
  r.SetWorldRect(&world, &q);
  if (!r.Update() || !WithinLimits(r, minZoom, maxZoom)) return false;
  history.Push(r);
  return true;
}

void ViewState::SetZoomScale(double scale) {
  if (std::isnan(scale)) return;
  // The clamp keeps the scale positive and finite; an infinite value ends up at a bound.
  scale = std::clamp(scale, 1e-5, 1e9);
  // A fresh transformer rather than a composition: the scale replaces the current one outright,
  // and only the offsets are carried over.
  CViewTransformer t;
  t.scaleX = t.scaleY = scale;
  t.offsetX = Current().offsetX;
  t.offsetY = Current().offsetY;
  history.InsertAfterCurrent(t);
}
