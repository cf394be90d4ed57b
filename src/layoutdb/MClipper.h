// Window clipper: cuts layout elements against a rectangular window and
// hands what lies in it to a writer, so that a region of a layout can be
// written out on its own. Boundaries are intersected with the window (Clipper
// library, even-odd rule); paths are passed on whole when their centre line
// touches the window; one-point elements (texts) when their point lies in it.
// Each kind comes as a stored element (database units) and as points a
// caller has already placed (user units).
//
// A point lies in the window when x1 <= x <= x2 and y1 <= y <= y2.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "layoutdb/BBox.h"
#include "layoutdb/LayoutTypes.h"

// The writer side of the clipper: points are (x, y) pairs of 32-bit
// integers in database units; the layer entry gives layer and datatype.
class IClipWriter {
 public:
  virtual ~IClipWriter() = default;
  virtual void WriteBoundaryPoints(LayerStatus* layer, const int32_t* xy, int count) = 0;
  // Path type, width and extensions come from the path element.
  virtual void WritePathPoints(const CGDSElement* path, LayerStatus* layer, const int32_t* xy, int count) = 0;
  virtual void WriteText(const CGDSElement* text, LayerStatus* layer, const int32_t* xy) = 0;
};

class CMClipper {
 public:
  CMClipper() = default;
  CMClipper(const CMClipper&) = delete;
  CMClipper& operator=(const CMClipper&) = delete;
  virtual ~CMClipper() = default;

  // The window in user units and the size of a database unit in user units;
  // the clip operations must be given the same scale.
  void SetWindow(const CBBox& window, double scale);

  // Each returns true when something was written (ClipBoundaryPts also for a
  // boundary wholly inside the window when writeWhole is clear). Missing
  // arguments, no points or a scale that is not positive: false.
  bool ClipBoundaryElem(IClipWriter* writer, const CGDSElement* e, double s, LayerStatus* layer);
  bool ClipBoundaryPts(IClipWriter* writer, const DPoint* pts, int count, double s, LayerStatus* layer,
                       bool writeWhole);
  bool ClipPathElem(IClipWriter* writer, const CGDSElement* e, double s, LayerStatus* layer);
  bool ClipPathPts(IClipWriter* writer, const DPoint* pts, int count, double s, const CGDSElement* path,
                   LayerStatus* layer);
  bool ClipPointElem(IClipWriter* writer, const CGDSElement* e, double s, LayerStatus* layer);
  bool ClipPointPts(IClipWriter* writer, const DPoint* pt, const CGDSElement* e, double s, LayerStatus* layer);

  double GetScale() const { return m_scale; }
  const CBBox& GetWindow() const { return m_window; }
  const CBBox& GetElemBox() const { return m_elemBox; }

 private:
  bool Inside(const DPoint& p) const;
  // Places the user-unit points in m_user, sets the element box and returns
  // how many lie in the window.
  int Measure(const DPoint* pts, int count);
  int Measure();
  int MeasureStored(const int32_t* xy, int count, double s);
  // Writes the parts of m_user inside the window.
  bool ClipToWindow(IClipWriter* writer, LayerStatus* layer);
  bool PathMeetsWindow() const;
  // m_user converted to database units with scale s into the scratch array;
  // false (logged) when a point falls outside the 32-bit range.
  bool ConvertUser(double s);
  int32_t* Scratch(size_t points);

  double m_scale = 0.0;
  CBBox m_window;
  std::vector<int32_t> m_scratch;  // (x, y) pairs; only grows
  CBBox m_elemBox;
  std::vector<DPoint> m_user;  // the element's points in user units
};
