/*
 * Turns one flat contour into triangles with the GLU tessellator and appends them to a caller's
 * list, three vertices per triangle. The two public entry points scale and offset the points into
 * m_contour, and Run drives a single GLU polygon over it. GLU calls the static On* functions with
 * this object as polygon data: OnVertex appends to the list in m_out, OnCombine stores crossing
 * points and OnError marks the polygon failed. Run then keeps what was appended or rolls it back.
 */
#include "view3d/core/TessPoly.h"

#include <cmath>

#include "layoutdb/ModelLog.h"

namespace {
using TessCallback = void(GLAPIENTRY*)();
}  // namespace

CWTessPoly::CWTessPoly() {
  // If this fails, m_tess stays null: the destructor deletes nothing and every Run returns false.
  m_tess = gluNewTess();
  if (!m_tess) return;
  // GLU takes each callback as a generic function pointer, so each static member is cast to that
  // type; the _DATA variants get back the pointer passed to gluTessBeginPolygon.
  gluTessCallback(m_tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TessCallback>(&CWTessPoly::OnBegin));
  gluTessCallback(m_tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TessCallback>(&CWTessPoly::OnVertex));
  // With an edge-flag callback GLU hands out plain triangles only.
  gluTessCallback(m_tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TessCallback>(&CWTessPoly::OnEdgeFlag));
  gluTessCallback(m_tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(&CWTessPoly::OnCombine));
  gluTessCallback(m_tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(&CWTessPoly::OnError));
  // With the normal fixed at +z, a counterclockwise contour seen from above has winding +1, so the
  // positive rule fills it and a clockwise one yields no triangles.
  gluTessNormal(m_tess, 0, 0, 1);
  SetWindingRule(GLU_TESS_WINDING_POSITIVE);
}

CWTessPoly::~CWTessPoly() {
  if (m_tess) gluDeleteTess(m_tess);
}

void CWTessPoly::SetWindingRule(GLenum rule) {
  if (m_tess) gluTessProperty(m_tess, GLU_TESS_WINDING_RULE, rule);
}

bool CWTessPoly::TessDoublePoints(const DPoint* pts, double z, double s, int32_t n, const int32_t* offset,
                                  std::vector<Vertex>& out) {
  // Fewer than three points form no face; this counts as success with nothing appended.
  if (!pts || n < 3) return true;
  m_contour.resize(static_cast<size_t>(n));
  // Example: s = 2, point (3, 4) and offset (1, -1) give (2*3 + 2*1, 2*4 - 2*1, z) = (8, 6, z).
  const double ox = offset ? offset[0] : 0, oy = offset ? offset[1] : 0;
  for (int32_t i = 0; i < n; ++i) m_contour[static_cast<size_t>(i)] = {s * pts[i].x + s * ox, s * pts[i].y + s * oy, z};
  return Run(out);
}

bool CWTessPoly::TessIntPoints(const int32_t* xy, double z, double s, int32_t n, const int32_t* offset,
                               std::vector<Vertex>& out) {
  if (!xy || n < 3) return true;
  m_contour.resize(static_cast<size_t>(n));
  const double ox = offset ? offset[0] : 0, oy = offset ? offset[1] : 0;
  for (int32_t i = 0; i < n; ++i)
    m_contour[static_cast<size_t>(i)] = {s * xy[2 * i] + s * ox, s * xy[2 * i + 1] + s * oy, z};
  return Run(out);
}

bool CWTessPoly::Run(std::vector<Vertex>& out) {
  if (!m_tess) return false;
  // Only what this call appends is checked and, on failure, removed; earlier triangles in out
  // stay.
  const size_t before = out.size();
  m_out = &out;
  m_failed = false;
  gluTessBeginPolygon(m_tess, this);
  gluTessBeginContour(m_tess);
  for (Vertex& v : m_contour) {
    // GLU refuses coordinates beyond its range with an error of its own, but
    // not NaN, which would poison the whole polygon.
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
      OnError(GLU_TESS_COORD_TOO_LARGE, this);
      continue;
    }
    // One pointer serves as both the coordinates and the vertex data, so OnVertex copies this
    // Vertex. m_contour must not change before EndPolygon.
    gluTessVertex(m_tess, v.data(), v.data());
  }
  gluTessEndContour(m_tess);
  gluTessEndPolygon(m_tess);
  // GLU holds no combined pointers after EndPolygon, so they can be freed here.
  m_combined.clear();
  m_out = nullptr;
  // An incomplete last triangle or any error: the polygon is dropped.
  if (m_failed || (out.size() - before) % 3 != 0) {
    out.resize(before);
    // Only the first dropped polygon is logged; Errors() still counts every one.
    if (m_errors++ == 0)
      ModelLog(ModelLogLevel::Error, "Tessellation Error: %s; the face is left out.",
               m_lastError.empty() ? "incomplete triangle" : m_lastError.c_str());
    return false;
  }
  return true;
}

void CWTessPoly::OnBegin(GLenum, void*) {}

void CWTessPoly::OnVertex(void* vertex, void* self) {
  auto* t = static_cast<CWTessPoly*>(self);
  if (t->m_out && vertex) t->m_out->push_back(*static_cast<const Vertex*>(vertex));
}

void CWTessPoly::OnEdgeFlag(GLboolean, void*) {}

void CWTessPoly::OnCombine(GLdouble coords[3], void* /*data*/[4], GLfloat /*weight*/[4], void** outData, void* self) {
  auto* t = static_cast<CWTessPoly*>(self);
  // A deque leaves earlier elements in place when it grows, so pointers already handed to GLU stay
  // valid until Run clears them.
  t->m_combined.push_back({coords[0], coords[1], coords[2]});
  *outData = t->m_combined.back().data();
}

void CWTessPoly::OnError(GLenum error, void* self) {
  auto* t = static_cast<CWTessPoly*>(self);
  t->m_failed = true;
  const GLubyte* text = gluErrorString(error);
  t->m_lastError = text ? reinterpret_cast<const char*>(text) : "unknown error";
}
