#include "view3d/core/TessPoly.h"

#include <cmath>

#include "layoutdb/ModelLog.h"

namespace {
using TessCallback = void(GLAPIENTRY*)();
}  // namespace

CWTessPoly::CWTessPoly() {
  tess_ = gluNewTess();
  if (!tess_) return;
  gluTessCallback(tess_, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(&CWTessPoly::OnBegin));
  gluTessCallback(tess_, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(&CWTessPoly::OnVertex));
  // With an edge-flag callback GLU hands out plain triangles only.
  gluTessCallback(tess_, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessCallback>(&CWTessPoly::OnEdgeFlag));
  gluTessCallback(tess_, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(&CWTessPoly::OnCombine));
  gluTessCallback(tess_, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(&CWTessPoly::OnError));
  gluTessNormal(tess_, 0, 0, 1);
  SetWindingRule(GLU_TESS_WINDING_POSITIVE);
}

CWTessPoly::~CWTessPoly() {
  if (tess_) gluDeleteTess(tess_);
}

void CWTessPoly::SetWindingRule(GLenum rule) {
  if (tess_) gluTessProperty(tess_, GLU_TESS_WINDING_RULE, rule);
}

bool CWTessPoly::TessDoublePoints(const DPoint* pts, double z, double s, int32_t n, const int32_t* offset,
                                  std::vector<Vertex>& out) {
  if (!pts || n < 3) return true;
  contour_.resize(static_cast<size_t>(n));
  const double ox = offset ? offset[0] : 0, oy = offset ? offset[1] : 0;
  for (int32_t i = 0; i < n; ++i) contour_[static_cast<size_t>(i)] = {s * pts[i].x + s * ox, s * pts[i].y + s * oy, z};
  return Run(out);
}

bool CWTessPoly::TessIntPoints(const int32_t* xy, double z, double s, int32_t n, const int32_t* offset,
                               std::vector<Vertex>& out) {
  if (!xy || n < 3) return true;
  contour_.resize(static_cast<size_t>(n));
  const double ox = offset ? offset[0] : 0, oy = offset ? offset[1] : 0;
  for (int32_t i = 0; i < n; ++i)
    contour_[static_cast<size_t>(i)] = {s * xy[2 * i] + s * ox, s * xy[2 * i + 1] + s * oy, z};
  return Run(out);
}

bool CWTessPoly::Run(std::vector<Vertex>& out) {
  if (!tess_) return false;
  const size_t before = out.size();
  out_ = &out;
  failed_ = false;
  gluTessBeginPolygon(tess_, this);
  gluTessBeginContour(tess_);
  for (Vertex& v : contour_) {
    // GLU refuses coordinates beyond its range with an error of its own, but
    // not NaN, which would poison the whole polygon.
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
      OnError(GLU_TESS_COORD_TOO_LARGE, this);
      continue;
    }
    gluTessVertex(tess_, v.data(), v.data());
  }
  gluTessEndContour(tess_);
  gluTessEndPolygon(tess_);
  combined_.clear();
  out_ = nullptr;
  // An incomplete last triangle or any error: the polygon is dropped.
  if (failed_ || (out.size() - before) % 3 != 0) {
    out.resize(before);
    if (errors_++ == 0)
      ModelLog(ModelLogLevel::Error, "Tessellation Error: %s; the face is left out.",
               lastError_.empty() ? "incomplete triangle" : lastError_.c_str());
    return false;
  }
  return true;
}

void CWTessPoly::OnBegin(GLenum, void*) {}

void CWTessPoly::OnVertex(void* vertex, void* self) {
  auto* t = static_cast<CWTessPoly*>(self);
  if (t->out_ && vertex) t->out_->push_back(*static_cast<const Vertex*>(vertex));
}

void CWTessPoly::OnEdgeFlag(GLboolean, void*) {}

void CWTessPoly::OnCombine(GLdouble coords[3], void* /*data*/[4], GLfloat /*weight*/[4], void** outData, void* self) {
  auto* t = static_cast<CWTessPoly*>(self);
  t->combined_.push_back({coords[0], coords[1], coords[2]});
  *outData = t->combined_.back().data();
}

void CWTessPoly::OnError(GLenum error, void* self) {
  auto* t = static_cast<CWTessPoly*>(self);
  t->failed_ = true;
  const GLubyte* text = gluErrorString(error);
  t->lastError_ = text ? reinterpret_cast<const char*>(text) : "unknown error";
}
