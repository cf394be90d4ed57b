// The OpenGL window of the 3D view. It holds the camera, the lighting and
// material set-up, the colours and the display flags, and the vertex arrays
// of the extruded layers, built from the document's active top structure
// once per change (structure, layers, flags or depth) and drawn at every
// paint. It asks for an RGBA, double-buffered context with a 24-bit depth
// buffer and makes no GL call before it is shown: the context is made and
// set up at the first paint.
//
// Keys, mouse gestures and the right-click menu: rotate by dragging, zoom by
// a rectangle and pan by dragging the viewport, following the application's
// interaction mode. GUI thread only.
#pragma once
#include <wx/glcanvas.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "view/core/ArrayDisplayMode.h"
#include "view3d/View3DHost.h"
#include "view3d/core/Camera3D.h"
#include "view3d/core/PrismGeometry.h"

class CWBriselDoc;
class CWBriselScrWindow;
class wxMenu;

// Commands of the 3D window's right-click menu.
enum Menu3DId : int {
  kId3DRotate = 244,
  kId3DZoomInMode = 245,
  kId3DZoomOutMode = 246,
  kId3DPanMode = 247,
  kId3DOptions = 268,
  kId3DRefresh = 269,
  kId3DNavigations = 270,
  kId3DZoomings = 275,
  kId3DZoomIn = 276,
  kId3DZoomOut = 277,
  kId3DFit = 278,
  kId3DReset = 279,
};

class CW3DCanvas : public wxGLCanvas {
 public:
  CW3DCanvas(CWBriselDoc* doc, wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "CW3DCanvas");
  ~CW3DCanvas() override;
  CW3DCanvas(const CW3DCanvas&) = delete;
  CW3DCanvas& operator=(const CW3DCanvas&) = delete;

  // Settings the creator gives before the first paint.
  void SetDocument(CWBriselDoc* doc) { m_doc = doc, Invalidate(); }
  CWBriselDoc* GetDocument() const { return m_doc; }
  void Set2DCanvas(CWBriselScrWindow* canvas) { m_canvas2D = canvas; }
  void SetZExtent(float z) { m_camera.zExtent = z; }
  // A new z extent for an open window: the depth range and field of view
  // are fitted again; rotation, zoom and a pan stay.
  void ApplyZExtent(float z);
  float GetZExtent() const { return m_camera.zExtent; }
  // The view options (flags, light, colours, axes), applied to GL at the next
  // paint; the geometry is rebuilt when the wireframe flags changed.
  void SetOptions(const View3DOptions& options);
  View3DOptions GetOptions() const { return m_options; }
  // Sets component index (0..3) of the light position; others are ignored.
  void SetLightPosition(float value, int index);
  float GetLightX() const { return m_light[0]; }
  float GetLightY() const { return m_light[1]; }
  float GetLightZ() const { return m_light[2]; }

  // Fits the camera to the active top structure's data range for the
  // current client size. No GL call.
  void InitProjection();
  // GL state again at the next paint (after settings changed).
  void UpdateGL() { m_glDirty = true; }
  // The geometry is built again at the next paint.
  void Invalidate() { m_geometryDirty = true; }

  C3DCamera& Camera() { return m_camera; }
  // Triangles and line segments of the scene as last built.
  int64_t TriangleCount() const { return m_counts[0] / 3; }
  int64_t LineCount() const { return m_counts[1] / 2; }
  // Seconds the last geometry build and the last frame took.
  double LastBuildSeconds() const { return m_buildSeconds; }
  double LastBuildProcessorSeconds() const { return m_buildCpuSeconds; }
  double LastFrameSeconds() const { return m_frameSeconds; }
  // What the last frame drew: prisms whole and as the pixels they light.
  const PrismFramePlan& LastFramePlan() const { return m_lastPlan; }
  // Processor seconds the last frame's plan took (finding the prisms under
  // a pixel and the pixels they light).
  double LastPlanProcessorSeconds() const { return m_planCpuSeconds; }

  // Draws one frame into the back buffer and reads it back as RGB rows, top
  // row first; false when the window has no GL context yet (not shown).
  bool RenderToPixels(std::vector<uint8_t>& rgb, int* width, int* height);
  // Depth bits of the context, or -1 before it exists.
  int DepthBits();
  bool HasContext() const { return m_context != nullptr; }
  // Frees the GL objects while the window is still shown (before it closes);
  // the next paint would make them again.
  void ReleaseGL();

  // Key and mouse handling (also reached by the 3D menu commands).
  void OnChar(wxKeyEvent& event);
  void OnMouse(wxMouseEvent& event);
  // A key command as if typed; false when it is not one.
  bool HandleKey(int key);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnRefresh(wxCommandEvent& event);
  void OnMenu(wxCommandEvent& event);

  // Makes the context current; creates it and sets GL up the first time.
  bool MakeCurrent();
  void SetupGL();
  void SetupLights();
  void Render();
  void DrawScene();
  void DrawAxes();
  void DrawRubberBand();
  void RebuildIfNeeded();
  // The 2D canvas's array display mode.
  ArrayDisplayMode ArrayMode() const;
  // Shows the notices of the last build, each in a box (after the paint).
  void ShowNotices();
  uint64_t SceneSignature() const;

  void OnMouseRotate(wxMouseEvent& event);
  void OnMouseZoomPan(wxMouseEvent& event);
  void ApplyZoomPan();
  void BuildPopupMenu();
  void ShowPopupMenu(const wxPoint& at);
  InteractionMode Mode() const;

  CWBriselDoc* m_doc = nullptr;
  CWBriselScrWindow* m_canvas2D = nullptr;
  std::unique_ptr<wxGLContext> m_context;
  std::unique_ptr<wxMenu> m_popup;
  wxMenu* m_navMenu = nullptr;
  wxMenu* m_zoomMenu = nullptr;
  C3DCamera m_camera;
  View3DOptions m_options;
  float m_light[4] = {0, 1, 0, 0};
  PrismStyle m_style;
  CPrismGeometry m_geometry{m_style};
  // GL buffers of the vertices and of the triangles' and lines' indices, and
  // the index counts.
  unsigned m_buffers[3] = {0, 0, 0};
  // GL buffers of the pixels lit by prisms under a pixel (vertices, triangle
  // and line indices), made per frame.
  unsigned m_stream[3] = {0, 0, 0};
  int m_counts[2] = {0, 0};
  uint64_t m_builtSignature = 0;
  PrismFramePlan m_lastPlan;
  std::vector<std::string> m_notices;
  bool m_geometryDirty = true;
  bool m_glDirty = true;
  bool m_projectionSet = false;
  double m_buildSeconds = 0, m_buildCpuSeconds = 0, m_frameSeconds = 0, m_planCpuSeconds = 0;
  // Zoom or pan drag: start and current point, client size at the start.
  int m_drag[4] = {0, 0, 0, 0};
  wxSize m_dragClient;
  bool m_bandShown = false;

  wxDECLARE_EVENT_TABLE();
};
