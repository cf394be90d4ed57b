// The layout renderer: draws the active top structure of a document into a
// drawing context, its own elements first, then everything its references
// place, instance by instance, to the chosen depth. Every shape is drawn with
// its layer's style under the AND raster operation, so overlapping layers
// darken each other; an element or a whole structure smaller than the
// resolution becomes one pixel in its layer's colour, each pixel at most once
// per paint.
//
// Runs on whichever thread draws (the drawing thread or, for synchronous
// drawing, the GUI thread): it touches no window and keeps all of its working
// storage in the renderer object, so two canvases drawing at once each use
// their own renderer.
#pragma once
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/core/LayerTable.h"
#include "layoutdb/BBox.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/PaintRec.h"
#include "layoutdb/RTM.h"
#include "view/core/ArrayDisplayMode.h"
#include "view/core/PaintPrimitives.h"
#include "view/core/ViewTransformer.h"
#include "view/paint/PaintDC.h"

// The canvas's display settings the renderer reads; the canvas fills one for
// every drawing.
struct LayoutRenderSettings {
  int32_t minFeature = 0;        // smallest feature to draw in full, pixels
  int32_t drawDepth = INT32_MAX;  // deepest reference level drawn (top = 1)
  ArrayDisplayMode arrayMode = ArrayDisplayMode::kArrayFill;
  bool outlineOnly = true;  // polygons as outlines only
  bool drawText = true;     // text elements drawn
  PaintFont textFont;       // the text font at zoom 1; scaled with the zoom
  PaintColour highlightColour = kDefaultHighlightColour;  // of selected elements' highlights

  // Pixels below which an element is drawn as one pixel: at least 1.
  double Resolution() const { return minFeature > 1 ? double(minFeature) : 1.0; }
};

// Stop requests of a drawing thread: a check is counted at every element and
// every reference visited, and every 128th check (the first included) asks
// the test. The counter lives as long as the thread and is never reset.
class RenderStop {
 public:
  explicit RenderStop(std::function<bool()> test) : m_test(std::move(test)) {}
  // True once a stop was requested.
  bool Check() {
    if (m_stopped) return true;
    if ((m_counter++ & 127) == 0 && m_test && m_test()) m_stopped = true;
    return m_stopped;
  }
  // The instances of one element drawn one by one also ask, at instance
  // 255, 511, ... of the loop, without counting as checks: a stop or a pause
  // takes effect within a few milliseconds even in an array of millions, and
  // small loops never ask.
  bool Poll(int64_t instance) {
    if (m_stopped) return true;
    if ((instance & 255) == 255 && m_test && m_test()) m_stopped = true;
    return m_stopped;
  }
  bool Stopped() const { return m_stopped; }
  int64_t Checks() const { return m_counter; }

 private:
  std::function<bool()> m_test;
  int64_t m_counter = 0;
  bool m_stopped = false;
};

// What one paint leaves behind for the canvas.
struct LayoutRenderResult {
  bool drawn = false;        // a structure paint ran (a valid box in a scale)
  bool stopped = false;      // ended by a stop request
  int32_t deepestLevel = 0;  // deepest reference level any element was met at
  int64_t elements = 0;      // elements visited, references included
};

class CSelectCond;
class CMClipper;
class IClipWriter;

class CLayoutRenderer {
 public:
  // view gives the fit (scale, fitted height) and the current view state;
  // range is the data range whose lower-left corner is the origin of fitted
  // coordinates. All must outlive the renderer's paints.
  CLayoutRenderer(CLayerTable& layers, const ViewState& view, const ViewDataRange& range,
                  const LayoutRenderSettings& settings);
  CLayoutRenderer(const CLayoutRenderer&) = delete;
  CLayoutRenderer& operator=(const CLayoutRenderer&) = delete;

  // Paints the top structure and then, when given, the overlay structure into
  // dc; stop is the drawing thread's, null for synchronous drawing (no
  // checks). The context's raster operation and background mode are put back.
  LayoutRenderResult Paint(PaintDC& dc, CGDSStructure* top, CGDSStructure* overlay = nullptr,
                           RenderStop* stop = nullptr);

  // The selection that the elements drawn are offered to (null: none); each
  // element it takes is drawn with its highlight.
  void SetSelection(CSelectCond* select) { m_select = select; }
  // Hands what the references place to the window clipper of a layout
  // extraction (the sink), which writes through output, instead of drawing
  // it; the top structure's own elements are drawn as ever. Null (every paint
  // of the view): drawn.
  void SetClipSink(CMClipper* sink, IClipWriter* output) {
    m_clipSink = sink;
    m_clipOutput = output;
  }

  // State a paint leaves for the rulers and the next paint.
  const DBox& VisibleWorld() const { return m_visible; }
  // User units per database unit of the library last drawn; kUnsetBox until
  // a paint has met a library.
  double CachedUnitSize() const { return m_unitSize; }
  const PaintFont& TextFont() const { return m_textFont; }
  int TextHeight() const { return m_textHeight; }

 private:
  // ---- structure paint (LayoutRenderer.cpp)
  void PreparePaintState(PaintDC& dc);
  void PrepareTextFont(PaintDC& dc);
  void PaintStructure(CGDSStructure* s);
  void PaintTinyStructure(CGDSStructure* s);
  void PaintTopElement(CGDSStructure* s, CGDSElement* e, double t);
  // lo: the corner of the element's box where its dot goes.
  void PaintTinyElement(CGDSStructure* s, CGDSElement* e, DPoint lo);
  void PaintTopReferences(CGDSStructure* s);
  // The element's points after the cached unit size was set from its
  // library; null without library or points.
  const int32_t* ElementPoints(CGDSElement* e, uint32_t* n);
  void PaintPolygonElement(CGDSElement* e, const LayerStatus& style);
  // Paths and texts at their place, or moved by (dx, dy) database units (a
  // folded copy).
  void PaintPathElement(CGDSElement* e, const LayerStatus& style, int32_t dx = 0, int32_t dy = 0);
  void PaintTextElement(CGDSElement* e, const LayerStatus& style, int32_t dx = 0, int32_t dy = 0);
  // The folded copies of e, as dots when the element is tiny.
  void PaintRepeatsOf(CGDSStructure* s, CGDSElement* e, const LayerStatus& style, bool tiny);
  void PaintRepeats(CGDSElement* e, const RepElemRecord& rep, const LayerStatus& style);
  void PaintRepeatDots(CGDSElement* e, const RepElemRecord& rep, const LayerStatus& style);
  const RepElemRecord* RepeatsOf(const CGDSStructure* s, CGDSElement* e) const;

  // ---- reference expansion (RefExpansion.cpp)
  void PaintRefStructure(CGDSStructure* s, int depth);
  void PaintRefElement(CGDSElement* e, int depth);
  void PaintRefRepeats(CGDSElement* e, const RepElemRecord& rep, int depth);
  // Folded copies of a path or text under every instance of the references.
  void PaintRefCopies(CGDSElement* e, const RepElemRecord& rep, int depth);
  // The instance corner sets of e under the stack into m_flat.boxes.
  enum class Corners { None, Listed, TooMany };
  Corners ExpandCorners(const CGDSElement* e, double unit);
  // The box of all instances of a box under the stack, found level by level
  // without listing them (exact for axis-parallel placements, else larger).
  DBox PlacedHull(DBox box, double unit) const;
  // All instances of an element with too many instances to list: one pixel
  // when their box is below the resolution, else the crossed box over them.
  void PaintHull(const DBox& hull, const LayerStatus& style, bool useMap);
  LayerStatus* RefLayerStatus(const CGDSElement* e, bool repeated);
  // The state's chain over e under the current stack, and its release.
  CRefChain& StartChain(CGDSElement* e);
  void EndChain();
  void FillRecord(CElemPaintRec& rec, LayerStatus* style, int depth, const CGDSElement* e);

  // ---- instance painters (InstancePainters.cpp)
  bool RecordGates(const LayerStatus* style, int depth) const;
  // The steps the polygon and path painters share: a pixel for all
  // instances, the crossed box, or a pixel per instance; the expanded points
  // when the instances are to be drawn in full, else null.
  const CPointBuf* ExpandInstances(CElemPaintRec& rec, bool useMap);
  bool InstanceShows(const CRefChain& chain, int32_t i) const;
  void PaintRefPolygon(CElemPaintRec& rec);
  void PaintRefPath(CElemPaintRec& rec);
  void PaintRefText(const CTextPaintRec& rec, const LayerStatus& style);
  void PaintRefRepeatPolygons(CElemPaintRec& rec, const CGDSElement* base, const RepOffsetList& offsets);
  void DrawCrossBox(const DBox& box, const LayerStatus& style);
  // Whether instance i of the chain is drawn in the current array mode.
  bool EdgesPass(int64_t i) const;
  void PrepareEdgesFilter(const CRefChain& chain);

  // ---- clipping twins of the painters (InstanceClippers.cpp)
  bool Clipping() const { return m_clipSink && m_clipOutput; }
  void ClipRefPolygon(CElemPaintRec& rec);
  void ClipRefPath(CElemPaintRec& rec);
  void ClipRefText(const CTextPaintRec& rec);
  void ClipRefRepeats(CElemPaintRec& rec, const RepOffsetList& offsets);
  void ReportUnclipped();

  // ---- shared helpers (LayoutRenderer.cpp)
  // The selection's answer for an element's database points (moved by an
  // offset) or its placed points in user units: the highlight to draw.
  int16_t TestSelection(CGDSElement* e, const int32_t* xy, uint32_t n, int32_t dx = 0, int32_t dy = 0);
  int16_t TestSelection(CGDSElement* e, const DPoint* pts, int32_t n);
  bool Stop();
  // The stop poll of instance loops (see RenderStop::Poll).
  bool Poll(int64_t instance) { return m_stop && m_stop->Poll(instance); }
  double Threshold() const;
  PaintPointF Fitted(double x, double y) const {
    return {(x - m_range.x1) * m_paintScale, m_fitHeight - (y - m_range.y1) * m_paintScale};
  }
  bool InsideVisible(double x, double y) const {
    return x >= m_visible.x1 && x <= m_visible.x2 && y >= m_visible.y1 && y <= m_visible.y2;
  }
  // The window pixel of a user point; false when it lies outside the picture.
  bool PixelOf(double x, double y, PaintPoint* out) const;
  bool Marked(const PaintPoint& p) const {
    return m_pixelMap[static_cast<size_t>(p.y) * static_cast<size_t>(m_width) + static_cast<size_t>(p.x)] != 0;
  }
  // A one-pixel mark at a user point in the current pen: false when it lies
  // outside the picture or (with useMap) is already marked.
  bool MarkPoint(double x, double y, bool useMap);
  void SelectLayerPen(const LayerStatus& style);
  void Measure(const std::string& text, int* w, int* h);
  // Points of one shape in fitted coordinates, for the polygon painter.
  PaintPointF* FittedBuffer(size_t n);

  CLayerTable& m_layers;
  CSelectCond* m_select = nullptr;
  CMClipper* m_clipSink = nullptr;
  IClipWriter* m_clipOutput = nullptr;
  bool m_unclippedReported = false;
  const ViewState& m_view;
  const ViewDataRange& m_range;
  const LayoutRenderSettings& m_settings;

  // Per paint.
  PaintDC* m_dc = nullptr;
  RenderStop* m_stop = nullptr;
  LayoutRenderResult m_result;
  CGDSStructure* m_top = nullptr;
  double m_paintScale = 1.0;
  double m_fitHeight = 0;
  int m_width = 0, m_height = 0;
  DBox m_visible{0, 0, 0, 0};
  double m_unitSize = kUnsetBox;
  PaintFont m_textFont;
  int m_textHeight = 0;
  std::vector<uint8_t> m_pixelMap;
  CanvasPaintState m_canvas;
  FlattenState m_flat;

  // The reference walk: transforms of the current levels (index 0
  // outermost) and the structures on the path from the top.
  std::vector<CRTM> m_stack;
  std::vector<const CGDSStructure*> m_path;
  bool m_cycleReported = false;
  bool m_nestingReported = false;
  bool m_hullReported = false;

  // Edges filter of the element being painted.
  int64_t m_edgeInner = 1;
  int32_t m_edgeCols = 1, m_edgeRows = 1;

  std::vector<PaintPointF> m_fitted;
  std::vector<DPoint> m_refPoints;
  // The outline pen of the layer entry last selected.
  const LayerStatus* m_penStyle = nullptr;
  PaintPen m_layerPen;
};

// The ends of a path in fitted coordinates before it is drawn: with path
// type 4 the first and last points move away from their neighbours by the
// begin and end extensions (user units) times the paint scale, along y when
// the end segment is not horizontal, else along x; a type-2 path of length 0
// gets its second point one unit to the right, so that it shows.
void AdjustPathEnds(PaintPointF* pts, uint32_t n, int pathType, double bgn, double end, double paintScale,
                    bool zeroLength);

// The text font of a paint at a zoom: the base font with its point size
// scaled by the zoom and truncated (0 when that is not finite).
PaintFont ScaledTextFont(const PaintFont& base, double scaleX);

// Most instances of one element whose corners a paint lists one by one;
// an element placed more often is drawn by the box of all its instances.
constexpr int64_t kMaxListedInstances = int64_t(1) << 21;

// Deepest reference nesting the walk follows; deeper references are left out
// with one notice per paint.
constexpr int kMaxRefNesting = 1000;
