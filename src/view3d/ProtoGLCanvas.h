// A self-contained OpenGL test window: two fixed prisms (a red square and a
// green quadrilateral, both three units high) that turn with the mouse and
// the arrow keys. Nothing in the viewer opens it; it checks a machine's GL
// set-up apart from any layout.
#pragma once
#include <wx/glcanvas.h>

#include <memory>

class wxMenu;

#include "view3d/core/Camera3D.h"
#include "view3d/core/PrismGeometry.h"

class CWProtoGLCanvas : public wxGLCanvas {
 public:
  explicit CWProtoGLCanvas(wxWindow* parent);
  ~CWProtoGLCanvas() override;
  CWProtoGLCanvas(const CWProtoGLCanvas&) = delete;
  CWProtoGLCanvas& operator=(const CWProtoGLCanvas&) = delete;

  // Key commands as typed; false for other keys.
  bool HandleKey(int key);
  bool Wireframe() const { return m_style.topBottomWireframe; }
  const C3DCamera& Camera() const { return m_camera; }
  // The right-click menu "3D View Settings" with its two (empty) submenus,
  // built on first use.
  wxMenu* BuildPopupMenu();

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnChar(wxKeyEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void Build();

  std::unique_ptr<wxGLContext> m_context;
  std::unique_ptr<wxMenu> m_popup;
  C3DCamera m_camera;
  PrismStyle m_style;
  CPrismGeometry m_geometry{m_style};
  bool m_built = false;
  bool m_dragging = false;
  float m_lastX = 0, m_lastY = 0;

  wxDECLARE_EVENT_TABLE();
};
