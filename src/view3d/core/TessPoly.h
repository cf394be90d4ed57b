// Fills faces of any shape (concave, self-crossing) through the GLU polygon
// tessellator, with the positive winding rule. The tessellator only computes:
// its triangles are appended to a list of vertices (three per triangle), so
// it needs no GL context and the faces are tessellated once per change of
// the geometry, not at every frame.
//
// A tessellator error is reported (once per tessellator) and the polygon it
// happened in is dropped; the rest goes on.
#pragma once
#include <GL/glu.h>

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "layoutdb/LayoutTypes.h"

class CWTessPoly {
 public:
  using Vertex = std::array<double, 3>;

  CWTessPoly();
  ~CWTessPoly();
  CWTessPoly(const CWTessPoly&) = delete;
  CWTessPoly& operator=(const CWTessPoly&) = delete;

  // Sets the GLU winding rule (GLU_TESS_WINDING_POSITIVE at creation).
  void SetWindingRule(GLenum rule);
  // Tessellates one contour of n points (s * (point + offset)) at height z
  // and appends its triangles to out; false when the tessellator reported an
  // error (nothing is appended then).
  bool TessDoublePoints(const DPoint* pts, double z, double s, int32_t n, const int32_t* offset,
                        std::vector<Vertex>& out);
  bool TessIntPoints(const int32_t* xy, double z, double s, int32_t n, const int32_t* offset,
                     std::vector<Vertex>& out);

  // Polygons dropped for an error so far, and the text of the last error.
  int64_t Errors() const { return m_errors; }
  const std::string& LastError() const { return m_lastError; }

 private:
  bool Run(std::vector<Vertex>& out);
  static void OnBegin(GLenum type, void* self);
  static void OnVertex(void* vertex, void* self);
  static void OnEdgeFlag(GLboolean flag, void* self);
  static void OnCombine(GLdouble coords[3], void* data[4], GLfloat weight[4], void** outData, void* self);
  static void OnError(GLenum error, void* self);

  GLUtesselator* m_tess = nullptr;
  std::vector<Vertex> m_contour;  // the vertices handed to GLU (fixed during a polygon)
  std::deque<Vertex> m_combined;  // vertices made at crossings, freed after each polygon
  std::vector<Vertex>* m_out = nullptr;
  bool m_failed = false;
  int64_t m_errors = 0;
  std::string m_lastError;
};
