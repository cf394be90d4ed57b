// The vertex arrays of the 3D scene, built once from the prisms of a walk:
// filled faces as triangles, wireframe edges as line segments, each vertex
// with its layer's fill colour. A face of at most five points (a triangle or
// a quadrilateral with its closing point) is split into a fan; a larger one
// goes through the tessellator. The arrays are rebuilt only when what they
// show changes (layers, display flags, structure), never per frame.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "view3d/core/Extrusion3D.h"
#include "view3d/core/TessPoly.h"

// One vertex as GL reads it: position and RGBA colour (16 bytes).
struct Vertex3D {
  float x, y, z;
  uint8_t r, g, b, a;
};
static_assert(sizeof(Vertex3D) == 16, "vertex layout");

// A growing list of vertices kept in blocks, so that growing never copies
// what is there; a run handed out at once never straddles two blocks, so
// whole primitives stay together and the blocks join into one array.
class CVertexBlocks {
 public:
  static constexpr size_t kBlockVertices = size_t(1) << 20;

  // Room for n vertices (n <= kBlockVertices) at the end; they count as used.
  Vertex3D* Append(size_t n);
  void Clear();
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Vertex3D& operator[](size_t i) const;
  // Calls f(vertices, count) for every block in order.
  template <class F>
  void ForEachBlock(F&& f) const {
    for (size_t b = 0; b < blocks_.size(); ++b) f(blocks_[b].get(), used_[b]);
  }

 private:
  std::vector<std::unique_ptr<Vertex3D[]>> blocks_;
  std::vector<size_t> used_;
  size_t size_ = 0;
};

struct PrismStyle {
  bool topBottomWireframe = true;  // top and bottom faces as outlines
  bool sideWireframe = false;      // side faces as vertical edges
};

class CPrismGeometry : public IPrismSink {
 public:
  explicit CPrismGeometry(const PrismStyle& style) : style_(style) {}

  void Prism(const DPoint* pts, int32_t n, float z0, float z1, const LayerStatus& layer) override;
  void Clear();
  // Frees the arrays' storage (after they were handed to GL).
  void ReleaseArrays();
  void SetStyle(const PrismStyle& style) { style_ = style; }

  const CVertexBlocks& Triangles() const { return triangles_; }
  const CVertexBlocks& Lines() const { return lines_; }
  // Box of every vertex (x1, y1, z1, x2, y2, z2); empty geometry gives zeros.
  void Bounds(double out[6]) const;
  int64_t TessErrors() const { return tess_.Errors(); }
  // The vertex budget: a scene that would need more is cut there (with one
  // notice), so a huge layout cannot exhaust memory.
  static constexpr size_t kMaxVertices = size_t(1) << 26;
  bool Truncated() const { return truncated_; }

 private:
  void Face(const DPoint* pts, int32_t n, float z);
  bool Room(size_t more);

  PrismStyle style_;
  CWTessPoly tess_;
  CVertexBlocks triangles_;
  CVertexBlocks lines_;
  std::vector<CWTessPoly::Vertex> tessOut_;
  uint8_t rgb_[3] = {0, 0, 0};
  bool truncated_ = false;
};
