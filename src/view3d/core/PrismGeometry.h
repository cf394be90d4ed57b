// The vertex arrays of the 3D scene, built once from the prisms of a walk:
// one vertex per polygon point at the bottom and at the top of its prism,
// with its layer's fill colour, and two index lists over them: the filled
// faces as triangles and the wireframe edges as line segments (shared
// vertices are transformed once per frame). A face of at most five points (a triangle or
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

// A growing list kept in blocks, so that growing never copies what is
// there; a run handed out at once never straddles two blocks, and the blocks
// join into one array (the used part of each, in order).
template <class T>
class CBlocks {
 public:
  static constexpr size_t kBlockItems = size_t(1) << 20;

  // Room for n items (n <= kBlockItems) at the end; they count as used.
  T* Append(size_t n) {
    if (blocks_.empty() || used_.back() + n > kBlockItems) {
      blocks_.emplace_back(new T[kBlockItems]);
      used_.push_back(0);
    }
    T* at = blocks_.back().get() + used_.back();
    used_.back() += n;
    size_ += n;
    return at;
  }
  void Clear() {
    blocks_.clear();
    used_.clear();
    size_ = 0;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](size_t i) const {
    size_t b = 0;
    while (i >= used_[b]) i -= used_[b++];
    return blocks_[b][i];
  }
  // Calls f(items, count) for every block in order.
  template <class F>
  void ForEachBlock(F&& f) const {
    for (size_t b = 0; b < blocks_.size(); ++b) f(blocks_[b].get(), used_[b]);
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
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

  const CBlocks<Vertex3D>& Vertices() const { return vertices_; }
  // Three indices per triangle, two per line segment.
  const CBlocks<uint32_t>& Triangles() const { return triangles_; }
  const CBlocks<uint32_t>& Lines() const { return lines_; }
  // Box of every vertex (x1, y1, z1, x2, y2, z2); empty geometry gives zeros.
  void Bounds(double out[6]) const;
  int64_t TessErrors() const { return tess_.Errors(); }
  // The vertex budget: a scene that would need more is cut there (with one
  // notice), so a huge layout cannot exhaust memory.
  static constexpr size_t kMaxVertices = size_t(1) << 26;
  // The longest polygon a prism is made of; a longer one is left out (one
  // notice per scene).
  static constexpr size_t kMaxPolygonPoints = CBlocks<uint32_t>::kBlockItems / 6;
  bool Truncated() const { return truncated_; }

 private:
  void Face(const DPoint* pts, int32_t n, float z, uint32_t ring);
  bool Room(size_t more);

  PrismStyle style_;
  CWTessPoly tess_;
  // Adds the n points at height z; returns the index of the first.
  uint32_t Ring(const DPoint* pts, int32_t n, float z);

  CBlocks<Vertex3D> vertices_;
  CBlocks<uint32_t> triangles_;
  CBlocks<uint32_t> lines_;
  std::vector<CWTessPoly::Vertex> tessOut_;
  uint8_t rgb_[3] = {0, 0, 0};
  bool truncated_ = false;
  bool longPolygon_ = false;  // a polygon over kMaxPolygonPoints was left out
};
