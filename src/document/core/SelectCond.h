// The selection of a document: the elements the user chose on a canvas, by a
// dragged rectangle (all points inside) or by a picked point (the first
// element drawn with a point near it). Paints register the chosen elements
// under the client pixel of their first point (or of the picked point), and
// the edits delete, move, scale, rotate or reshape them in the layout. Each
// edit returns the record of what it changed (null when it changed nothing);
// nothing keeps the record, and releasing it releases the elements a
// deletion removed.
//
// The same element may stand under several pixels (an element of a
// structure placed several times is met once per placement); every edit
// changes each element once and releases each deleted one once.
//
// Threads: paints register on the thread that draws; clearing and the edits
// run on the GUI thread while no drawing of the owner canvas runs.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "layoutdb/BBox.h"
#include "layoutdb/HistModif.h"

class CGDSElement;
class ILayoutOwner;

// The canvas a selection belongs to, as far as the selection needs it.
class ISelectionCanvas {
 public:
  virtual ~ISelectionCanvas() = default;
  // The client pixel of a point in user units; false when there is none.
  virtual bool WorldToPixel(double x, double y, int32_t* px, int32_t* py) const = 0;
};

enum SelectMode : int32_t {
  kSelectNone = -1,
  kSelectRect = 5,  // every point inside the world rectangle
  kSelectPick = 6,  // a point within 4 pixels of the pick point
};

// What a painter's test answers.
enum SelectCode : int16_t {
  kSelNot = 0,
  kSelRect = 1,
  kSelRectSRef = 3,
  kSelRectARef = 4,
  kSelPicked = 5,
};

class CSelectCond {
 public:
  using Column = std::map<int32_t, CGDSElement*>;
  using PixelMap = std::map<int32_t, Column>;

  explicit CSelectCond(ISelectionCanvas* owner);
  virtual ~CSelectCond();
  CSelectCond(const CSelectCond&) = delete;
  CSelectCond& operator=(const CSelectCond&) = delete;

  // Sets the mode and the rectangles: rectangle mode orders both corners per
  // axis; pick mode keeps the first corner only. The selection box starts
  // empty.
  void SetRect(int32_t mode, double wx1, double wy1, double wx2, double wy2, int32_t px1, int32_t py1, int32_t px2,
               int32_t py2);

  // Registration: stores the element under the pixel of the point unless
  // that pixel holds one already (a pick keeps only its first element); once
  // elements were edited only those are accepted. A given box widens the
  // selection box whether or not the element was stored.
  bool AddElement(double x, double y, CGDSElement* e, const DBox* box = nullptr);
  // The painters' tests on user points and on database points (moved by an
  // offset and multiplied by the unit size when one above 0 is given). A
  // pixel scale above 0 (pixels per user unit) makes the pick tolerance 4
  // pixels, else it is 4 user units.
  int16_t TestPoints(const double* xy, int64_t n, double pixelScale, CGDSElement* e);
  int16_t TestPackedPoints(const int32_t* xy, int64_t n, CGDSElement* e, double unitSize = 0, double pixelScale = 0,
                           int32_t dx = 0, int32_t dy = 0);

  // Entries of the pixel map (an element under two pixels counts twice).
  int64_t GetCount() const;
  // The element of the lowest pixel (x, then y), or null.
  CGDSElement* GetFirstElement() const;
  // A registered element at the pixel or up to 3 pixels right and below (or
  // left and above) it, or null.
  CGDSElement* FindElementNear(int32_t x, int32_t y, bool enable = true) const;
  // Adds every registered element not yet in the map, numbered in map order.
  void CollectElements(std::map<CGDSElement*, int32_t>& out) const;
  bool MarkEdited(CGDSElement* e);
  void ClearEdited() { m_edited.clear(); }
  bool IsEdited(CGDSElement* e) const { return m_edited.count(e) != 0; }
  void ClearPixelMap();
  bool HasPixelMap() const { return m_pixels != nullptr; }

  // The edits; doc only needs to be there. Each returns its record, null
  // when nothing changed. The boxes of the changed structures and of all
  // that place them are computed again.
  std::unique_ptr<CHistModif> DeleteElements(ILayoutOwner* doc);
  std::unique_ptr<CHistModif> MoveBy(ILayoutOwner* doc, double dx, double dy, int32_t dpx, int32_t dpy,
                                     double unitSize);
  std::unique_ptr<CHistModif> ScaleBy(ILayoutOwner* doc, double factor, double unitSize);
  std::unique_ptr<CHistModif> RotateBy(ILayoutOwner* doc, double angle, double unitSize);
  std::unique_ptr<CHistModif> MoveVertex(ILayoutOwner* doc, CGDSElement* e, int32_t first, int32_t second,
                                         int32_t x, int32_t y);

  ISelectionCanvas* GetOwner() const { return m_owner; }
  void SetOwner(ISelectionCanvas* owner) { m_owner = owner; }

  int32_t mode = kSelectNone;
  int32_t state = 0;
  CGDSElement* heldElement = nullptr;
  int32_t heldVertex = -1;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // world rectangle, user units
  int32_t px1 = 0, py1 = 0, px2 = 0, py2 = 0;
  DBox selBox;  // union of the offered elements' boxes

 private:
  // The registered elements, each once, in map order.
  void Distinct(std::vector<CGDSElement*>& out) const;
  // Scale and rotate: change each element once, then carry every entry to
  // the pixel the change takes it to.
  template <class Change, class NewPixel>
  std::unique_ptr<CHistModif> Transform(ILayoutOwner* doc, double unitSize, int32_t kind, Change change,
                                        NewPixel newPixel);
  bool Centre(double unitSize, int32_t* cx, int32_t* cy) const;

  ISelectionCanvas* m_owner;
  std::unique_ptr<PixelMap> m_pixels;
  std::set<CGDSElement*> m_edited;
};
