/*
 * Draws a fixed two-prism test scene through OpenGL vertex and colour client arrays. The GL
 * context is created on the first paint that finds the window on screen. The geometry is built on
 * that first paint, and again after the 'w' key flips the wireframe style. Mouse drags and camera
 * keys change the camera, and every accepted change asks for a repaint.
 */
#include "view3d/ProtoGLCanvas.h"

#include <GL/gl.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/menu.h>

wxBEGIN_EVENT_TABLE(CWProtoGLCanvas, wxGLCanvas)
  EVT_SIZE(CWProtoGLCanvas::OnSize)
  EVT_PAINT(CWProtoGLCanvas::OnPaint)
  EVT_CHAR(CWProtoGLCanvas::OnChar)
  EVT_MOUSE_EVENTS(CWProtoGLCanvas::OnMouse)
  EVT_ERASE_BACKGROUND(CWProtoGLCanvas::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace {
wxGLAttributes ProtoAttributes() {
  wxGLAttributes a;
  // Double buffering backs SwapBuffers, and the 24-bit depth buffer backs the depth test that
  // OnPaint enables.
  a.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
  return a;
}
}  // namespace

CWProtoGLCanvas::CWProtoGLCanvas(wxWindow* parent)
    : wxGLCanvas(parent, ProtoAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE) {
  // Both prisms start solid.
  m_style.topBottomWireframe = m_style.sideWireframe = false;
  // The box spans x 0..4 and y 0..2, enough to hold the square (0..1) and the quadrilateral (3..4,
  // 0..2). The z extent of 3 matches the prisms' height.
  const double box[4] = {0, 0, 4, 2};
  m_camera.zExtent = 3;
  m_camera.InitProjection(box, 1, 1);
}

CWProtoGLCanvas::~CWProtoGLCanvas() = default;

void CWProtoGLCanvas::Build() {
  // Passes the current style first, then clears the geometry and rebuilds it from scratch.
  m_geometry.SetStyle(m_style);
  m_geometry.Clear();
  LayerStatus red, green;
  red.fillColor = LayerColour::Rgb(200, 0, 0);
  green.fillColor = LayerColour::Rgb(0, 200, 0);
  const DPoint square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  const DPoint quad[] = {{3, 0}, {4, 1}, {4, 2}, {3, 2}, {3, 0}};
  // Each outline has five points, the last repeating the first, and runs from z 0 to z 3.
  m_geometry.Prism(square, 5, 0, 3, red);
  m_geometry.Prism(quad, 5, 0, 3, green);
  m_built = true;
}

bool CWProtoGLCanvas::HandleKey(int key) {
  if (key == WXK_ESCAPE) {
    if (wxTheApp) wxTheApp->ExitMainLoop();
    return true;
  }
  // Both wireframe flags follow the negated top/bottom flag, so they always toggle together. The
  // geometry is rebuilt on the next paint.
  if (key == 'w') {
    m_style.topBottomWireframe = m_style.sideWireframe = !m_style.topBottomWireframe;
    m_built = false;
  } else if (key == 'r' || key == 'd' ||
             m_camera.ApplyKey(key, GetClientSize().x, GetClientSize().y) == Camera3DKeyEffect::None) {
    return false;
  }
  Refresh(false);
  return true;
}

void CWProtoGLCanvas::OnChar(wxKeyEvent& event) {
  if (!HandleKey(event.GetKeyCode())) event.Skip();
}

wxMenu* CWProtoGLCanvas::BuildPopupMenu() {
  // Built once and owned by m_popup; every later right-click reuses it.
  if (!m_popup) {
    m_popup.reset(new wxMenu("3D View Settings"));
    m_popup->AppendSubMenu(new wxMenu, "Navigations", "Navigations");
    m_popup->AppendSubMenu(new wxMenu, "Zoomings", "Zoomings");
  }
  return m_popup.get();
}

void CWProtoGLCanvas::OnMouse(wxMouseEvent& event) {
  if (event.RightDown()) {
    Refresh(false);
    PopupMenu(BuildPopupMenu(), event.GetPosition());
    return;
  }
  // Releasing the left button ends the drag, so the next press starts without a jump.
  if (!event.LeftIsDown()) {
    m_dragging = false;
    return;
  }
  const float x = static_cast<float>(event.GetX()), y = static_cast<float>(event.GetY());
  // The first event of a drag only records the position. For example, moving from (100,50) to
  // (110,45) then adds 10 to rotY and -5 to rotX.
  if (m_dragging) {
    m_camera.rotY += x - m_lastX;
    m_camera.rotX += y - m_lastY;
    Refresh(false);
  }
  m_dragging = true;
  m_lastX = x, m_lastY = y;
}

void CWProtoGLCanvas::OnSize(wxSizeEvent& event) {
  // Skipped so that the default size handling still runs.
  event.Skip();
  m_camera.Resize(GetClientSize().x, GetClientSize().y);
}

void CWProtoGLCanvas::OnPaint(wxPaintEvent&) {
  // The paint DC is created even on early return, as wxWidgets paint handlers require.
  wxPaintDC dc(this);
  if (!IsShownOnScreen()) return;
  if (!m_context) m_context.reset(new wxGLContext(this));
  // Without a valid context made current, nothing is drawn.
  if (!m_context->IsOK() || !SetCurrent(*m_context)) return;
  if (!m_built) Build();
  const wxSize c = GetClientSize();
  const auto& vp = m_camera.viewport;
  glViewport(vp[0], vp[1], vp[2], vp[3]);
  glEnable(GL_DEPTH_TEST);
  if (m_camera.lighting) glEnable(GL_LIGHTING);
  else glDisable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glShadeModel(m_camera.smoothShading ? GL_SMOOTH : GL_FLAT);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(m_camera.Projection(c.x, c.y).data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(m_camera.ModelView().data());
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  // Two prisms: everything lies in the first block of each list.
  m_geometry.Vertices().ForEachBlock([this](const Vertex3D* v, size_t) {
    const char* base = reinterpret_cast<const char*>(v);
    // The stride is one Vertex3D. The colour is four unsigned bytes starting at member r.
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex3D), base);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex3D), base + offsetof(Vertex3D, r));
    for (const auto* list : {&m_geometry.Triangles(), &m_geometry.Lines()}) {
      // The draw mode is chosen by list identity: triangles for the first list, lines for the
      // second.
      const GLenum mode = list == &m_geometry.Triangles() ? GL_TRIANGLES : GL_LINES;
      list->ForEachBlock([mode](const uint32_t* idx, size_t count) {
        glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_INT, idx);
      });
    }
  });
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glFlush();
  // Shows the back buffer once all drawing is done.
  SwapBuffers();
}
