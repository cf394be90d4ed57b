// The vertex arrays of the 3D scene, built once from the prisms of a walk:
// one vertex per polygon point at the bottom and at the top of its prism,
// with its layer's fill colour, and two index lists over them: the filled
// faces as triangles and the wireframe edges as line segments (shared
// vertices are transformed once per frame). A face of at most five points (a
// triangle or a quadrilateral with its closing point) is split into a fan; a
// larger one goes through the tessellator. The arrays are rebuilt only when
// what they show changes (layers, display flags, structure), never per frame.
//
// A whole chip seen at once puts hundreds of thousands of prisms under a
// pixel each, and drawing their dozen faces and edges costs the renderer as
// much as a large prism's while lighting a pixel or two at most. So for each
// frame PlanFrame picks out the prisms the camera makes smaller than a pixel
// and works out on the processor which pixels they light, as the rasteriser
// would: for filled faces the pixel centres where the view ray crosses a
// face of the prism's box (bottom, top, then sides, as the faces are
// drawn), for outlines the pixels whose diamond an edge of the box leaves.
// Each such pixel becomes one tiny primitive (a triangle around the pixel
// centre, or a line from it to the pixel's corner) at the depth of the
// surface there. The frame keeps the walk's order throughout (the picture is
// blended additively, so order matters): runs of prisms drawn whole come
// straight from the built arrays, the pixels of the others from a small
// per-frame stream in between.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "view3d/core/Camera3D.h"
#include "view3d/core/Extrusion3D.h"
#include "view3d/core/TessPoly.h"

// One vertex as GL reads it: position and RGBA colour (16 bytes).
struct Vertex3D {
  float x, y, z;
  uint8_t r, g, b, a;
};
static_assert(sizeof(Vertex3D) == 16, "vertex layout");

// Memory for a block of a CBlocks (throws std::bad_alloc when there is
// none), and its return.
void* MapBlock(size_t bytes);
void UnmapBlock(void* block, size_t bytes);

// A growing list kept in blocks, so that growing never copies what is
// there; a run handed out at once never straddles two blocks, and the blocks
// join into one array (the used part of each, in order). The blocks are
// mapped on large pages where the system gives them: they are filled front
// to back, and touching fresh memory 4 KiB at a time costs more than
// filling it.
template <class T>
class CBlocks {
 public:
  static constexpr size_t kBlockItems = size_t(1) << 20;

  CBlocks() = default;
  CBlocks(const CBlocks&) = delete;
  CBlocks& operator=(const CBlocks&) = delete;
  ~CBlocks() { Clear(); }

  // Room for n items (n <= kBlockItems) at the end; they count as used.
  T* Append(size_t n) {
    if (m_blocks.empty() || m_used.back() + n > kBlockItems) {
      m_blocks.push_back(static_cast<T*>(MapBlock(kBlockItems * sizeof(T))));
      m_used.push_back(0);
    }
    T* at = m_blocks.back() + m_used.back();
    m_used.back() += n;
    m_size += n;
    return at;
  }
  void Clear() {
    for (T* b : m_blocks) UnmapBlock(b, kBlockItems * sizeof(T));
    m_blocks.clear();
    m_used.clear();
    m_size = 0;
  }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const T& operator[](size_t i) const {
    size_t b = 0;
    while (i >= m_used[b]) i -= m_used[b++];
    return m_blocks[b][i];
  }
  // Calls f(items, count) for every block in order.
  template <class F>
  void ForEachBlock(F&& f) const {
    for (size_t b = 0; b < m_blocks.size(); ++b) f(m_blocks[b], m_used[b]);
  }

 private:
  std::vector<T*> m_blocks;
  std::vector<size_t> m_used;
  size_t m_size = 0;
};

struct PrismStyle {
  bool topBottomWireframe = true;  // top and bottom faces as outlines
  bool sideWireframe = false;      // side faces as vertical edges
};

// One draw of a frame: a range of indices, either of the built arrays or of
// the frame's stream.
struct PrismDraw {
  bool stream = false;
  uint32_t first = 0, count = 0;
};

struct PrismFramePlan {
  // Triangles first, then lines, each in the walk's order.
  std::vector<PrismDraw> triangleDraws, lineDraws;
  // The frame's own vertices and the indices into them.
  std::vector<Vertex3D> streamVertices;
  std::vector<uint32_t> streamTriangles, streamLines;
  int64_t fullPrisms = 0;   // drawn with their faces and edges
  int64_t smallPrisms = 0;  // drawn as the pixels they light
};

class CPrismGeometry : public IPrismSink {
 public:
  explicit CPrismGeometry(const PrismStyle& style) : m_style(style) {}

  void Prism(const DPoint* pts, int32_t n, float z0, float z1, const LayerStatus& layer) override;
  void Clear();
  // Frees the arrays' storage (after they were handed to GL); what frames
  // are planned from stays.
  void ReleaseArrays();
  void SetStyle(const PrismStyle& style) { m_style = style; }

  const CBlocks<Vertex3D>& Vertices() const { return m_vertices; }
  // Three indices per triangle, two per line segment.
  const CBlocks<uint32_t>& Triangles() const { return m_triangles; }
  const CBlocks<uint32_t>& Lines() const { return m_lines; }
  // Index counts as built (they outlive ReleaseArrays).
  uint32_t TriangleIndexCount() const { return m_boxes.empty() ? 0 : m_boxes.back().triangleEnd; }
  uint32_t LineIndexCount() const { return m_boxes.empty() ? 0 : m_boxes.back().lineEnd; }
  size_t PrismCount() const { return m_boxes.size(); }
  // Box of every prism (x1, y1, z1, x2, y2, z2); empty geometry gives zeros.
  void Bounds(double out[6]) const;
  int64_t TessErrors() const { return m_tess.Errors(); }
  // The vertex budget: a scene that would need more is cut there (with one
  // notice), so a huge layout cannot exhaust memory.
  static constexpr size_t kMaxVertices = size_t(1) << 26;
  // The longest polygon a prism is made of (its indices must fit one block;
  // GDSII holds at most 8191 points a polygon); a longer one is left out
  // (one notice per scene).
  static constexpr size_t kMaxPolygonPoints = CBlocks<uint32_t>::kBlockItems / 6;
  bool Truncated() const { return m_truncated; }
  bool PolygonDropped() const { return m_polygonDropped; }

  // The draws of one frame for a camera: projection and model-view as the
  // canvas loads them and the viewport as glViewport takes it. The plan's
  // storage is reused from frame to frame.
  void PlanFrame(const Mat4& projection, const Mat4& modelView, const std::array<int32_t, 4>& viewport,
                 PrismFramePlan& plan) const;

 private:
  // What a frame needs of a prism: the box (centre and half sizes), the
  // side drawn first (the z0 face), colour, and where its indices end.
  struct PrismBox {
    float c[3], h[3];
    float key;  // length of the box's diagonal
    int8_t firstCap;  // -1 or 1: which face of the box z0 is
    uint8_t rgb[3];
    uint32_t triangleEnd, lineEnd;
  };

  void Build(const DPoint* pts, int32_t n, float z0, float z1, const uint8_t rgb[3]);
  // A face of more than five points, through the tessellator.
  void Face(const DPoint* pts, int32_t n, float z, const uint8_t rgb[3]);
  bool Room(size_t more);
  // The pixels a prism under a pixel lights, as tiny primitives appended to
  // the plan's stream.
  void LightPixels(const PrismBox& box, const double clip[16], const std::array<int32_t, 4>& viewport,
                   PrismFramePlan& plan) const;

  PrismStyle m_style;
  CWTessPoly m_tess;
  CBlocks<Vertex3D> m_vertices;
  CBlocks<uint32_t> m_triangles;
  CBlocks<uint32_t> m_lines;
  std::vector<PrismBox> m_boxes;
  std::vector<CWTessPoly::Vertex> m_tessOut;
  bool m_truncated = false;
  bool m_polygonDropped = false;
};
