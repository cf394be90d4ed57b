/*
 * Records which layout elements a canvas selection covers and applies edits to them. SetRect fixes
 * the mode and the rectangles. The painters' tests then check each element's points and register
 * hits with AddElement in m_pixels, a map from pixel x to a column of pixel y to element, widening
 * selBox as they go. Each edit walks the registered elements, changes them, collects their
 * structures for UpdateOwners and fills a CHistModif made at the first change. m_edited lists
 * elements already changed: MoveBy and MoveVertex skip those, and once m_edited is non-empty
 * AddElement accepts only its members.
 */
#include "document/core/SelectCond.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/LayoutError.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/ModelLog.h"
#include "layoutdb/PrivateHeap.h"

namespace {

// This is the pick half-width in pixels, turned into user units by dividing by the pixel scale.
// With 2 pixels per unit, the tolerance is 2 units.
constexpr double kPickPixels = 4.0;

// A truncated value that fits 32 bits, else false.
bool TruncI32(double v, int32_t* out) {
  double t = std::trunc(v);
  // The negated test also rejects NaN, since every comparison with NaN is false. For example, 3.9
  // gives 3, while 3e9 fails.
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
  *out = static_cast<int32_t>(t);
  return true;
}

int32_t ClampPixel(double v) {
  double t = std::trunc(v);
  // A NaN lands here as well and becomes INT32_MIN.
  if (!(t >= -2147483648.0)) return INT32_MIN;
  if (t > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(t);
}

bool IsRefKind(const CGDSElement* e) { return e->IsRef() || e->kind == kElemSRef || e->kind == kElemARef; }

void Widen(DBox& b, const DBox& by) {
  if (by.x1 < b.x1) b.x1 = by.x1;
  if (by.y1 < b.y1) b.y1 = by.y1;
  if (by.x2 > b.x2) b.x2 = by.x2;
  if (by.y2 > b.y2) b.y2 = by.y2;
}

// The boxes of the structures holding the changed elements, and of all that
// place them, are found again.
void UpdateOwners(const std::vector<CGDSStructure*>& owners) {
  // The guard is needed because front() on an empty vector is undefined.
  if (owners.empty()) return;
  UpdateEditedStructures(owners.front()->lib, owners);
}

void ReportRange(bool* reported, const CGDSError& e) {
  // Only the first range error of an edit is logged; later ones are silent.
  if (*reported) return;
  *reported = true;
  ModelLog(ModelLogLevel::Message, "An element was left as it was: %s", e.GetMessage().c_str());
}

}  // namespace

CSelectCond::CSelectCond(ISelectionCanvas* owner) : selBox(kEmptyBox), m_owner(owner) {}

CSelectCond::~CSelectCond() = default;

void CSelectCond::SetRect(int32_t m, double wx1, double wy1, double wx2, double wy2, int32_t ax, int32_t ay,
                          int32_t bx, int32_t by) {
  mode = m;
  selBox = kEmptyBox;
  if (m == kSelectRect) {
    // A drag from (10,5) to (2,8) gives x1=2, x2=10, y1=5, y2=8.
    x1 = std::fmin(wx1, wx2), x2 = std::fmax(wx1, wx2);
    y1 = std::fmin(wy1, wy2), y2 = std::fmax(wy1, wy2);
    px1 = std::min(ax, bx), px2 = std::max(ax, bx);
    py1 = std::min(ay, by), py2 = std::max(ay, by);
  } else {
    // In pick mode, x2, y2, px2 and py2 keep whatever values they held before.
    x1 = wx1, y1 = wy1;
    px1 = ax, py1 = ay;
  }
}

bool CSelectCond::AddElement(double x, double y, CGDSElement* e, const DBox* box) {
  if (!m_owner) return false;
  // state is set to 5 on every call that has an owner, even when the element is then refused.
  state = 5;
  if (!m_edited.empty() && !m_edited.count(e)) return false;
  // A pick holds at most one entry.
  if (mode == kSelectPick && GetCount() > 0) return false;
  bool stored = false;
  int32_t px, py;
  if (m_owner->WorldToPixel(x, y, &px, &py)) {
    if (!m_pixels) m_pixels.reset(new PixelMap());
    // emplace never overwrites, so stored is false when the pixel already holds an element. When
    // WorldToPixel fails, nothing is stored but the box below still widens selBox.
    stored = (*m_pixels)[px].emplace(py, e).second;
  }
  if (box) Widen(selBox, *box);
  return stored;
}

int16_t CSelectCond::TestPoints(const double* xy, int64_t n, double pixelScale, CGDSElement* e) {
  if (!xy || n <= 0) return kSelNot;
  if (mode == kSelectRect) {
    DBox b = kEmptyBox;
    for (int64_t i = 0; i < n; ++i) {
      double x = xy[2 * i], y = xy[2 * i + 1];
      // A single point outside the rectangle rejects the whole element, and the box gathered so
      // far is dropped.
      if (!(x >= x1 && x <= x2 && y >= y1 && y <= y2)) return kSelNot;
      Widen(b, DBox{x, y, x, y});
    }
    // The element is registered under its first point's pixel, together with the box of all its
    // points.
    AddElement(xy[0], xy[1], e, &b);
    if (e && e->kind == kElemSRef) return kSelRectSRef;
    if (e && e->kind == kElemARef) return kSelRectARef;
    return kSelRect;
  }
  if (mode == kSelectPick) {
    double t = pixelScale > 0 ? kPickPixels / pixelScale : kPickPixels;
    for (int64_t i = 0; i < n; ++i) {
      double x = xy[2 * i], y = xy[2 * i + 1];
      // The first point inside the tolerance square decides the answer; later points are not
      // tested.
      if (x >= x1 - t && x <= x1 + t && y >= y1 - t && y <= y1 + t)
        return AddElement(x, y, e) ? kSelPicked : kSelNot;
    }
  }
  return kSelNot;
}

int16_t CSelectCond::TestPackedPoints(const int32_t* xy, int64_t n, CGDSElement* e, double unitSize,
                                      double pixelScale, int32_t dx, int32_t dy) {
  // Any mode other than rectangle or pick answers kSelNot.
  if (!xy || n <= 0 || (mode != kSelectRect && mode != kSelectPick)) return kSelNot;
  double u = unitSize > 0 ? unitSize : 1.0;
  // For example, stored point (10,20) with offset dx=5, dy=0 and unit 0.001 gives user point
  // (0.015, 0.02).
  auto at = [&](int64_t i, double* x, double* y) {
    *x = (double(xy[2 * i]) + dx) * u;
    *y = (double(xy[2 * i + 1]) + dy) * u;
  };
  double x, y;
  if (mode == kSelectRect) {
    DBox b = kEmptyBox;
    for (int64_t i = 0; i < n; ++i) {
      at(i, &x, &y);
      if (!(x >= x1 && x <= x2 && y >= y1 && y <= y2)) return kSelNot;
      Widen(b, DBox{x, y, x, y});
    }
    at(0, &x, &y);
    // Unlike TestPoints, the answer here depends on whether the entry was stored, and reference
    // kinds get no codes of their own.
    return AddElement(x, y, e, &b) ? kSelRect : kSelNot;
  }
  double t = pixelScale > 0 ? kPickPixels / pixelScale : kPickPixels;
  for (int64_t i = 0; i < n; ++i) {
    at(i, &x, &y);
    if (x >= x1 - t && x <= x1 + t && y >= y1 - t && y <= y1 + t) return AddElement(x, y, e) ? kSelPicked : kSelNot;
  }
  return kSelNot;
}

int64_t CSelectCond::GetCount() const {
  if (!m_pixels) return 0;
  int64_t n = 0;
  for (const auto& column : *m_pixels) n += static_cast<int64_t>(column.second.size());
  return n;
}

CGDSElement* CSelectCond::GetFirstElement() const {
  if (!m_pixels || m_pixels->empty() || m_pixels->begin()->second.empty()) return nullptr;
  // Both maps are ordered, so begin() gives the lowest x and, within that column, the lowest y.
  return m_pixels->begin()->second.begin()->second;
}

CGDSElement* CSelectCond::FindElementNear(int32_t x, int32_t y, bool enable) const {
  if (!enable || !m_owner || !m_pixels) return nullptr;
  // Looks in column cx at rows cy, cy+step, cy+2*step and cy+3*step. The arithmetic is done in 64
  // bits so that coordinates near the int32 limits do not overflow.
  auto look = [this](int64_t cx, int64_t cy, int step) -> CGDSElement* {
    if (cx < INT32_MIN || cx > INT32_MAX) return nullptr;
    auto column = m_pixels->find(static_cast<int32_t>(cx));
    if (column == m_pixels->end()) return nullptr;
    for (int k = 0; k < 4; ++k) {
      int64_t row = cy + int64_t(step) * k;
      if (row < INT32_MIN || row > INT32_MAX) continue;
      auto hit = column->second.find(static_cast<int32_t>(row));
      if (hit != column->second.end() && hit->second) return hit->second;
    }
    return nullptr;
  };
  // Search order for (10,10) is: column 10 rows 10 to 13, column 10 rows 10 down to 7, then column
  // 11 rows 10 to 13, column 9 rows 10 down to 7, and so on out to columns 13 and 7.
  for (int i = 0; i < 4; ++i) {
    if (CGDSElement* e = look(int64_t(x) + i, y, +1)) return e;
    if (CGDSElement* e = look(int64_t(x) - i, y, -1)) return e;
  }
  return nullptr;
}

void CSelectCond::CollectElements(std::map<CGDSElement*, int32_t>& out) const {
  if (!m_owner || !m_pixels) return;
  int32_t next = 0;
  for (const auto& column : *m_pixels)
    for (const auto& entry : column.second)
      if (entry.second && out.emplace(entry.second, next).second) ++next;
}

bool CSelectCond::MarkEdited(CGDSElement* e) { return m_edited.insert(e).second; }

void CSelectCond::ClearPixelMap() {
  if (m_pixels) m_pixels->clear();
}

void CSelectCond::Distinct(std::vector<CGDSElement*>& out) const {
  if (!m_pixels) return;
  std::set<CGDSElement*> seen;
  for (const auto& column : *m_pixels)
    for (const auto& entry : column.second)
      if (entry.second && seen.insert(entry.second).second) out.push_back(entry.second);
}

std::unique_ptr<CHistModif> CSelectCond::DeleteElements(ILayoutOwner* doc) {
  if (!doc || !m_pixels) return nullptr;
  std::vector<CGDSElement*> elems;
  Distinct(elems);
  std::unique_ptr<CHistModif> rec;
  std::vector<CGDSStructure*> owners;
  for (CGDSElement* e : elems) {
    m_edited.erase(e);
    if (CGDSStructure* s = e->owner) {
      if (!rec) rec.reset(new CHistModif(kHistDelete));
      // The structure is queued for a box update only if RemoveElement grew the record's edited
      // list.
      size_t before = rec->edited ? rec->edited->size() : 0;
      s->RemoveElement(e, rec.get());
      if (rec->edited && rec->edited->size() > before) owners.push_back(s);
    } else {
      // An element with no owning structure is cleared and freed directly.
      e->Clear();
      PrivateHeapFree(e);
    }
  }
  m_pixels->clear();
  // After the map is cleared, heldElement no longer names a registered element.
  heldElement = nullptr;
  UpdateOwners(owners);
  // A record that recorded no removal counts as no change.
  if (rec && !rec->edited) rec.reset();
  return rec;
}

std::unique_ptr<CHistModif> CSelectCond::MoveBy(ILayoutOwner* doc, double dx, double dy, int32_t dpx,
                                                int32_t dpy, double unitSize) {
  // fabs(unitSize) > 0 also rejects NaN, and isfinite rejects infinities.
  if (!doc || !(std::fabs(unitSize) > 0) || !std::isfinite(unitSize)) return nullptr;
  int32_t ddx, ddy;
  // For example, dx 0.5 with unit 0.001 gives a move of 500 database units. A dx of 1e7 would need
  // 1e10, which fails, so nothing moves.
  if (!TruncI32(dx / unitSize, &ddx) || !TruncI32(dy / unitSize, &ddy)) return nullptr;
  if (!m_pixels) return nullptr;
  std::unique_ptr<CHistModif> rec;
  std::vector<CGDSStructure*> owners;
  bool reported = false;
  for (const auto& column : *m_pixels) {
    for (const auto& entry : column.second) {
      CGDSElement* e = entry.second;
      // MarkEdited fails for an element already changed, so an element registered under several
      // pixels moves only once.
      if (!e || !MarkEdited(e)) continue;
      try {
        e->MoveBy(ddx, ddy);
      } catch (const CGDSError& err) {
        ReportRange(&reported, err);
        // An element whose move throws is left as it was and is not recorded; the remaining
        // elements still move.
        continue;
      }
      if (!rec) {
        rec.reset(new CHistModif(kHistMove));
        rec->params.dx = dx, rec->params.dy = dy;
        rec->params.dpx = dpx, rec->params.dpy = dpy;
        rec->params.unitSize = unitSize;
      }
      rec->AddChanged(e);
      e->flags &= static_cast<uint8_t>(~kElemBoxValid);
      e->EnsureBBox();
      if (e->owner) owners.push_back(e->owner);
    }
  }
  // Registered pixels are dropped rather than shifted.
  m_pixels->clear();
  x1 += dx, x2 += dx, y1 += dy, y2 += dy;
  // selBox shifts only when some box widened it, which this check detects by x1 <= x2.
  if (selBox.x1 <= selBox.x2) selBox = DBox{selBox.x1 + dx, selBox.y1 + dy, selBox.x2 + dx, selBox.y2 + dy};
  px1 += dpx, px2 += dpx, py1 += dpy, py2 += dpy;
  UpdateOwners(owners);
  return rec;
}

bool CSelectCond::Centre(double unitSize, int32_t* cx, int32_t* cy) const {
  DBox b = selBox;
  if (!(b.x1 <= b.x2 && b.y1 <= b.y2)) {
    // A pick widens no box: the registered elements' own boxes serve.
    std::vector<CGDSElement*> elems;
    Distinct(elems);
    for (CGDSElement* e : elems) {
      DPoint lo, hi;
      if (e->GetBBox(&lo, &hi)) Widen(b, DBox{lo.x, lo.y, hi.x, hi.y});
    }
    if (!(b.x1 <= b.x2 && b.y1 <= b.y2)) return false;
  }
  // The centre is in database units: a box from 0 to 10 in x with unit 0.001 gives cx = 5000.
  return TruncI32((b.x2 + b.x1) * 0.5 / unitSize, cx) && TruncI32((b.y2 + b.y1) * 0.5 / unitSize, cy);
}

template <class Change, class NewPixel>
std::unique_ptr<CHistModif> CSelectCond::Transform(ILayoutOwner* doc, double unitSize, int32_t kind,
                                                   Change change, NewPixel newPixel) {
  // The test unitSize >= 1e-15 also rejects NaN, zero and negative sizes.
  if (!doc || !(unitSize >= 1e-15) || !m_pixels) return nullptr;
  int32_t cx = 0, cy = 0;
  if (!Centre(unitSize, &cx, &cy)) return nullptr;
  std::vector<CGDSElement*> elems;
  Distinct(elems);
  std::set<CGDSElement*> dropped;  // references without their data
  std::unique_ptr<CHistModif> rec;
  std::vector<CGDSStructure*> owners;
  bool reported = false;
  for (CGDSElement* e : elems) {
    bool ref = IsRefKind(e);
    if (ref) {
      // A reference without ref info is left unchanged, and its entries are dropped from the new
      // pixel map.
      if (!e->GetRefInfo()) {
        dropped.insert(e);
        continue;
      }
      // A reference with no strans is given one before its magnification or angle is changed.
      if (!e->GetRefInfo()->strans) {
        const unsigned char none[2] = {0, 0};
        e->SetStrans(none, 2);
      }
    }
    try {
      change(e, ref, cx, cy);
    } catch (const CGDSError& err) {
      ReportRange(&reported, err);
      continue;
    }
    if (!rec) {
      rec.reset(new CHistModif(kind));
      rec->params.cx = cx, rec->params.cy = cy;
    }
    rec->AddChanged(e);
    e->flags &= static_cast<uint8_t>(~kElemBoxValid);
    e->EnsureBBox();
    if (e->owner) owners.push_back(e->owner);
  }
  // These are the pixel centre of the rectangle, summed in 64 bits. For example, px1=100 and
  // px2=201 give 150.
  int64_t pcx = (int64_t(px1) + px2) / 2, pcy = (int64_t(py1) + py2) / 2;
  std::unique_ptr<PixelMap> moved(new PixelMap());
  for (const auto& column : *m_pixels)
    for (const auto& entry : column.second) {
      if (!entry.second || dropped.count(entry.second)) continue;
      int32_t nx, ny;
      // newPixel receives offsets from the pixel centre. When scaling by 2 about centre 150, pixel
      // 160 (offset 10) goes to 170.
      newPixel(double(column.first - pcx), double(entry.first - pcy), double(pcx), double(pcy), &nx, &ny);
      (*moved)[nx].emplace(ny, entry.second);
    }
  // The old map is replaced whole, including entries of elements whose change threw.
  m_pixels = std::move(moved);
  UpdateOwners(owners);
  return rec;
}

std::unique_ptr<CHistModif> CSelectCond::ScaleBy(ILayoutOwner* doc, double factor, double unitSize) {
  auto rec = Transform(
      doc, unitSize, kHistScale,
      [factor](CGDSElement* e, bool ref, int32_t cx, int32_t cy) {
        // References change their magnification, while other elements scale about the centre in
        // database units.
        if (ref)
          e->SetMag(e->GetMag() * factor);
        else
          e->ScaleAbout(factor, cx, cy);
      },
      [factor](double u, double v, double pcx, double pcy, int32_t* nx, int32_t* ny) {
        *nx = ClampPixel(u * factor + pcx);
        *ny = ClampPixel(v * factor + pcy);
      });
  if (rec) rec->params.factor = factor;
  return rec;
}

std::unique_ptr<CHistModif> CSelectCond::RotateBy(ILayoutOwner* doc, double angle, double unitSize) {
  // The angle is given in degrees. The cosine and sine are computed once here and used for every
  // pixel.
  double a = angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  auto rec = Transform(
      doc, unitSize, kHistRotate,
      [angle](CGDSElement* e, bool ref, int32_t cx, int32_t cy) {
        if (ref)
          e->SetAngle(e->GetAngle() + angle);
        else
          e->RotateAbout(angle, cx, cy);
      },
      [c, s](double u, double v, double pcx, double pcy, int32_t* nx, int32_t* ny) {
        *nx = ClampPixel(u * c - v * s + pcx);
        *ny = ClampPixel(v * c + u * s + pcy);
      });
  if (rec) rec->params.angle = angle;
  return rec;
}

std::unique_ptr<CHistModif> CSelectCond::MoveVertex(ILayoutOwner* doc, CGDSElement* e, int32_t first,
                                                    int32_t second, int32_t x, int32_t y) {
  if (!doc || !m_pixels || !e || first < 0) return nullptr;
  bool registered = false;
  for (const auto& column : *m_pixels)
    for (const auto& entry : column.second)
      if (entry.second == e) registered = true;
  unsigned n = e->GetNumPoints();
  // Returns null when the element is not registered, when first is past the last point, or when
  // the element was already edited.
  if (!registered || unsigned(first) >= n || !MarkEdited(e)) return nullptr;
  int dx = 0, dy = 0;
  try {
    e->MoveVertex(unsigned(first), x, y, &dx, &dy);
    // The second vertex goes to the same position only when it is in range. dx and dy come from
    // the first vertex alone.
    if (second >= 0 && unsigned(second) < n) e->MoveVertex(unsigned(second), x, y);
  } catch (const CGDSError& err) {
    bool reported = false;
    ReportRange(&reported, err);
    return nullptr;
  }
  e->RecalcBBox();
  std::unique_ptr<CHistModif> rec(new CHistModif(kHistMoveVertex));
  rec->params.first = first, rec->params.second = second;
  rec->params.vdx = dx, rec->params.vdy = dy;
  rec->AddChanged(e);
  e->flags &= static_cast<uint8_t>(~kElemBoxValid);
  e->EnsureBBox();
  if (e->owner) UpdateOwners({e->owner});
  return rec;
}
