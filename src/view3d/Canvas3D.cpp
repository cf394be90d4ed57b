// Buffer objects (GL 1.5) are called directly.
#define GL_GLEXT_PROTOTYPES 1
#include "view3d/Canvas3D.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include <chrono>
#include <ctime>
#include <cstring>
#include <type_traits>

#include "document/BriselDoc.h"
#include "document/core/DocumentHost.h"
#include "view/BriselScrWindow.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/OsVirtualMemory.h"
#include "view3d/View3DLaunch.h"
#include "view3d/core/Extrusion3D.h"

// HandleKey passes the toolkit's key codes straight to the camera's ApplyKey, so the camera's
// arrow codes must equal the toolkit's; the build fails if they ever differ.
static_assert(int(kKey3DLeft) == int(WXK_LEFT) && int(kKey3DUp) == int(WXK_UP) && int(kKey3DRight) == int(WXK_RIGHT) &&
                  int(kKey3DDown) == int(WXK_DOWN),
              "the camera's arrow codes are the toolkit's");

namespace {

// The rotate gesture's state, shared by every 3D window.
struct RotateDrag {
  // Set by the first motion event with the left button held, which only records the point; later
  // events rotate by the distance from the recorded point. Because g_rotate lives at namespace
  // scope, every 3D window reads and writes the same flag and point.
  bool dragging = false;
  float lastX = 0, lastY = 0;
} g_rotate;

// The pixel format (RGBA, double buffer, 24-bit depth) goes to the base constructor, so it is
// fixed when the window is made and cannot change later.
wxGLAttributes CanvasAttributes() {
  wxGLAttributes a;
  a.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
  return a;
}

// Maps each 0..255 channel to 0..1 as GL expects; for example, 128 gives about 0.502.
void ColourToGL(const wxColour& c, float out[3]) {
  out[0] = c.Red() / 255.0f;
  out[1] = c.Green() / 255.0f;
  out[2] = c.Blue() / 255.0f;
}

// Elapsed wall time in seconds; the steady clock is not moved by changes to the system time.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// The two menu ranges depend on contiguous ids: 244..247 for the navigation modes and 276..279 for
// the zoom commands. An id added inside either range would reach OnMenu.
wxBEGIN_EVENT_TABLE(CW3DCanvas, wxGLCanvas)
  EVT_SIZE(CW3DCanvas::OnSize)
  EVT_PAINT(CW3DCanvas::OnPaint)
  EVT_CHAR(CW3DCanvas::OnChar)
  EVT_MOUSE_EVENTS(CW3DCanvas::OnMouse)
  EVT_ERASE_BACKGROUND(CW3DCanvas::OnEraseBackground)
  EVT_MENU(kId3DRefresh, CW3DCanvas::OnRefresh)
  EVT_MENU(kId3DOptions, CW3DCanvas::OnMenu)
  EVT_MENU_RANGE(kId3DRotate, kId3DPanMode, CW3DCanvas::OnMenu)
  EVT_MENU_RANGE(kId3DZoomIn, kId3DReset, CW3DCanvas::OnMenu)
wxEND_EVENT_TABLE()

CW3DCanvas::CW3DCanvas(CWBriselDoc* doc, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style, const wxString& name)
    : wxGLCanvas(parent, CanvasAttributes(), id, pos, size, style | wxFULL_REPAINT_ON_RESIZE, name), m_doc(doc) {
  // The wireframe flags are copied from the default options into the style before any build, so
  // the first geometry already matches m_options.
  m_style.topBottomWireframe = m_options.topBottomWireframe;
  m_style.sideWireframe = m_options.sideWireframe;
  m_geometry.SetStyle(m_style);
}

CW3DCanvas::~CW3DCanvas() {
  // Releases the mouse if a zoom or pan drag is still in progress, so a destroyed window does not
  // keep the capture.
  if (HasCapture()) ReleaseMouse();
  // A context can be made current only on a window on screen; otherwise the
  // buffers go with the context.
  if (IsShownOnScreen()) ReleaseGL();
}

void CW3DCanvas::ReleaseGL() {
  // Deleting GL objects needs this window's context to be current, so the method does nothing
  // without a context, without buffers, while hidden, or when SetCurrent fails.
  if (!m_context || !m_buffers[0] || !IsShownOnScreen() || !SetCurrent(*m_context)) return;
  glDeleteBuffers(3, m_buffers);
  m_buffers[0] = m_buffers[1] = m_buffers[2] = 0;
  // The stream buffers exist only after DrawScene has run once.
  if (m_stream[0]) glDeleteBuffers(3, m_stream);
  m_stream[0] = m_stream[1] = m_stream[2] = 0;
  m_counts[0] = m_counts[1] = 0;
  // With the buffer names zeroed and the dirty flag set, RebuildIfNeeded generates and uploads
  // again even if the signature has not changed.
  m_geometryDirty = true;
}

void CW3DCanvas::ApplyZExtent(float z) {
  // InitProjection refits everything, the viewport included; the viewport that carries a pan is
  // saved here and put back afterwards.
  const auto viewport = m_camera.viewport;
  m_camera.zExtent = z;
  InitProjection();
  m_camera.viewport = viewport;
}

void CW3DCanvas::SetOptions(const View3DOptions& options) {
  m_options = options;
  // All four light components are copied from the options, w included.
  for (int i = 0; i < 3; ++i) m_light[i] = options.light[i];
  m_camera.rotateAboutOrigin = options.rotateAboutOrigin;
  // A rebuild is forced only when a wireframe flag really changed, since rebuilding re-extrudes
  // the whole structure.
  if (m_style.topBottomWireframe != options.topBottomWireframe || m_style.sideWireframe != options.sideWireframe) {
    m_style.topBottomWireframe = options.topBottomWireframe;
    m_style.sideWireframe = options.sideWireframe;
    m_geometry.SetStyle(m_style);
    Invalidate();
  }
  // Always set, so SetupGL applies the new background, light and shading at the next MakeCurrent.
  m_glDirty = true;
}

void CW3DCanvas::SetLightPosition(float value, int index) {
  // Casting to unsigned turns negative values into huge ones, so one comparison rejects both ends;
  // -1 becomes 4294967295. Index 3, the w component, is stored only in m_light because the options
  // hold three.
  if (static_cast<unsigned>(index) > 3u) return;
  m_light[index] = value;
  if (index < 3) m_options.light[index] = value;
  m_glDirty = true;
}

void CW3DCanvas::InitProjection() {
  const wxSize client = GetClientSize();
  const DataRange* r = m_doc ? m_doc->GetDataRange() : nullptr;
  // The box is x1, y1, x2, y2 of the data range. With no document or an empty range, a null box
  // lets the camera use its own fit.
  if (r && !r->IsEmpty()) {
    const double box[4] = {r->x1, r->y1, r->x2, r->y2};
    m_camera.InitProjection(box, client.x, client.y);
  } else {
    m_camera.InitProjection(nullptr, client.x, client.y);
  }
  // Keeps Render from refitting on every frame; only an explicit call fits again.
  m_projectionSet = true;
}

bool CW3DCanvas::MakeCurrent() {
  // A context can only be made for a window on screen, so a hidden window reports failure and no
  // GL call follows.
  if (!IsShownOnScreen()) return false;
  if (!m_context) {
    m_context.reset(new wxGLContext(this));
    if (!m_context->IsOK()) {
      // A failed context is dropped, so the next paint tries again from scratch.
      m_context.reset();
      return false;
    }
    // GL state belongs to the context, so a new context always needs SetupGL.
    m_glDirty = true;
  }
  if (!SetCurrent(*m_context)) return false;
  if (m_glDirty) SetupGL();
  return true;
}

int CW3DCanvas::DepthBits() {
  // May create the context and run SetupGL as a side effect.
  if (!MakeCurrent()) return -1;
  GLint bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  return bits;
}

void CW3DCanvas::SetupGL() {
  // Cleared first; everything below uses the context made current by MakeCurrent.
  m_glDirty = false;
  float bg[3];
  ColourToGL(m_options.background, bg);
  glClearColor(bg[0], bg[1], bg[2], 0.0f);
  SetupLights();
  glShadeModel(m_camera.smoothShading ? GL_SMOOTH : GL_FLAT);
  // The camera's lighting and shading flags are read here, which is why key effects other than a
  // plain repaint mark GL state dirty.
  if (m_camera.lighting) glEnable(GL_LIGHTING);
  else glDisable(GL_LIGHTING);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_POLYGON_SMOOTH);
  glEnable(GL_DEPTH_TEST);
}

void CW3DCanvas::SetupLights() {
  const GLfloat diffuse[4] = {1, 1, 1, 1}, ambient[4] = {0, 0, 0, 1}, emission[4] = {0.1f, 0.1f, 0.1f, 1};
  // The light is placed while no model transform applies: it stays fixed
  // relative to the viewer when the model turns.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  // With w equal to 0, as in the default {0, 1, 0, 0}, GL treats the position as a direction,
  // giving a directional light.
  glLightfv(GL_LIGHT0, GL_POSITION, m_light);
  glPopMatrix();
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  // The per-vertex colours of the colour array drive the front faces' ambient and diffuse
  // material.
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glMaterialf(GL_FRONT, GL_SHININESS, 20);
  glMaterialfv(GL_FRONT, GL_EMISSION, emission);
  glEnable(GL_BLEND);
  // Source alpha with a destination factor of one adds each fragment to what is already drawn.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

uint64_t CW3DCanvas::SceneSignature() const {
  // What the geometry depends on: the structure, the depth and every layer's
  // visibility, colour and placement.
  uint64_t h = 1469598103934665603ull;
  // Each value is XORed into h and then multiplied, so both a value's bits and the order of the
  // values change the result. The structure's address stands for its identity.
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(reinterpret_cast<uintptr_t>(m_doc ? m_doc->GetActiveTopStructure() : nullptr));
  mix(static_cast<uint64_t>(View3DHost() ? View3DHost()->GetDepth() : 0));
  mix(static_cast<uint64_t>(ArrayMode()));
  if (m_doc) {
    for (const auto& [key, s] : m_doc->GetLayerSet()) {
      (void)key;
      if (!s) continue;
      uint32_t zl = 0, ht = 0;
      // The floats' bit patterns are copied rather than converted, so any change in bits, such as
      // 0.0 versus -0.0, changes the signature.
      std::memcpy(&zl, &s->zLevel, 4);
      std::memcpy(&ht, &s->height, 4);
      // Layer goes in bits 32..47 and datatype in the low 16 bits, each cut to 16 bits.
      mix(uint64_t(uint16_t(s->layer)) << 32 | uint16_t(s->datatype));
      // Visibility sits at bit 24 and red, green and blue at 16, 8 and 0; visible, red 255, green
      // 0, blue 128 gives 0x01FF0080.
      mix(uint64_t(s->visible) << 24 | uint64_t(s->fillColor.red) << 16 | uint64_t(s->fillColor.green) << 8 |
          s->fillColor.blue);
      mix(uint64_t(zl) << 32 | ht);
    }
  }
  return h;
}

void CW3DCanvas::RebuildIfNeeded() {
  const uint64_t signature = SceneSignature();
  // Nothing is rebuilt when no one called Invalidate and nothing the geometry depends on changed.
  if (!m_geometryDirty && signature == m_builtSignature) return;
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  m_geometryDirty = false;
  m_builtSignature = signature;
  // Cleared even when there is no top structure; the empty arrays are still uploaded, so the
  // counts become 0 and nothing is drawn.
  m_geometry.Clear();
  if (CGDSStructure* top = m_doc ? m_doc->GetActiveTopStructure() : nullptr) {
    // Shows the busy cursor for as long as the extrusion runs.
    wxBusyCursor busy;
    ExtrusionSettings settings;
    settings.drawDepth = View3DHost() ? View3DHost()->GetDepth() : 0;
    settings.arrayMode = ArrayMode();
    CExtruder walk(m_doc->GetLayerTable(), settings);
    const ExtrusionResult result = walk.Extrude(top, m_geometry);
    // Told once the paint is over: a box must not open inside one.
    if (!result.notices.empty()) {
      // Notices are appended, not replaced, so those of two builds made before ShowNotices runs
      // are all shown.
      m_notices.insert(m_notices.end(), result.notices.begin(), result.notices.end());
      CallAfter(&CW3DCanvas::ShowNotices);
    }
  }
  // The arrays go to GL once; frames draw from its copy.
  if (!m_buffers[0]) glGenBuffers(3, m_buffers);
  // Item is the element type of blocks. The buffer is allocated at full size with no data, then
  // filled block by block at a running offset; blocks of 1000 and 24 vertices land at byte 0 and
  // at 1000 × sizeof(Item).
  auto upload = [](GLenum target, GLuint buffer, const auto& blocks) {
    using Item = std::remove_const_t<std::remove_pointer_t<decltype(&blocks[0])>>;
    glBindBuffer(target, buffer);
    const size_t size = blocks.size() * sizeof(Item);
    glBufferData(target, static_cast<GLsizeiptr>(size), nullptr, GL_STATIC_DRAW);
    // Written through a mapping where GL gives one: a renderer that keeps
    // the buffer in ordinary memory then fills it on large pages.
    char* to = size ? static_cast<char*>(glMapBuffer(target, GL_WRITE_ONLY)) : nullptr;
    if (to) osvm::AdviseLargePages(to, size);
    GLintptr offset = 0;
    // The arrays are held as separate contiguous blocks, so each block is copied on its own.
    blocks.ForEachBlock([&](const Item* items, size_t count) {
      const auto bytes = static_cast<GLsizeiptr>(count * sizeof(Item));
      if (to) std::memcpy(to + offset, items, static_cast<size_t>(bytes));
      else glBufferSubData(target, offset, bytes, items);
      offset += bytes;
    });
    // A buffer cannot be drawn from while mapped, so it is unmapped before the method returns.
    if (to) glUnmapBuffer(target);
    glBindBuffer(target, 0);
  };
  upload(GL_ARRAY_BUFFER, m_buffers[0], m_geometry.Vertices());
  upload(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1], m_geometry.Triangles());
  upload(GL_ELEMENT_ARRAY_BUFFER, m_buffers[2], m_geometry.Lines());
  // These are index counts; TriangleCount and LineCount divide them by 3 and 2.
  m_counts[0] = static_cast<GLsizei>(m_geometry.TriangleIndexCount());
  m_counts[1] = static_cast<GLsizei>(m_geometry.LineIndexCount());
  // From here on the GL buffers hold the only copy of the arrays; a rebuild must extrude again.
  m_geometry.ReleaseArrays();
  m_buildSeconds = Seconds(start);
  m_buildCpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
}

// Also mixed into SceneSignature, so changing the 2D canvas's array mode triggers a rebuild.
ArrayDisplayMode CW3DCanvas::ArrayMode() const {
  // Without a 2D canvas every copy of an array is drawn.
  return m_canvas2D ? m_canvas2D->GetArrayDisplayMode() : ArrayDisplayMode::kArrayFill;
}

void CW3DCanvas::ShowNotices() {
  std::vector<std::string> notices;
  // Swapping first means the loop works on its own list, while new notices collect in m_notices
  // for the next call.
  notices.swap(m_notices);
  for (const std::string& text : notices) {
    if (DocumentHostInstalled()) DocumentHost().ShowMessage("Message", text, false);
    else wxMessageBox(wxString::FromUTF8(text), "Message", wxOK, this);
  }
}

void CW3DCanvas::Render() {
  const auto start = std::chrono::steady_clock::now();
  // Needs the context current; every caller first succeeds in MakeCurrent. The frame time includes
  // any rebuild.
  RebuildIfNeeded();
  if (!m_projectionSet) InitProjection();
  const wxSize client = GetClientSize();
  const auto& vp = m_camera.viewport;
  // The viewport comes from the camera, not the client size, because a pan moves it.
  glViewport(vp[0], vp[1], vp[2], vp[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(m_camera.Projection(client.x, client.y).data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(m_camera.ModelView().data());
  DrawScene();
  // The axes are drawn only when a 2D canvas is attached and the option is on; the band comes last
  // so it lies over everything.
  if (m_canvas2D && m_options.showAxis) DrawAxes();
  if (m_bandShown) DrawRubberBand();
  // Buffers are swapped by the caller, not here.
  glFlush();
  m_frameSeconds = Seconds(start);
}

void CW3DCanvas::DrawScene() {
  // Nothing is drawn until RebuildIfNeeded has made the buffers.
  if (!m_buffers[0]) return;
  const wxSize client = GetClientSize();
  const std::clock_t planStart = std::clock();
  // The plan splits the frame into draws. Each names a first index, a count, and whether it reads
  // the per-frame stream buffers or the static ones. m_lastPlan is reused from frame to frame.
  m_geometry.PlanFrame(m_camera.Projection(client.x, client.y), m_camera.ModelView(), m_camera.viewport, m_lastPlan);
  m_planCpuSeconds = static_cast<double>(std::clock() - planStart) / CLOCKS_PER_SEC;
  // The pixels of prisms under a pixel go to GL afresh for every frame.
  if (!m_stream[0]) glGenBuffers(3, m_stream);
  // Each frame respecifies the whole buffer; an empty list passes null data and a size of zero.
  auto upload = [](GLenum target, GLuint buffer, const auto& items) {
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(items.size() * sizeof(items[0])), items.empty() ? nullptr : items.data(),
                 GL_STREAM_DRAW);
  };
  upload(GL_ARRAY_BUFFER, m_stream[0], m_lastPlan.streamVertices);
  upload(GL_ELEMENT_ARRAY_BUFFER, m_stream[1], m_lastPlan.streamTriangles);
  upload(GL_ELEMENT_ARRAY_BUFFER, m_stream[2], m_lastPlan.streamLines);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  GLuint bound = 0;
  // The vertex and colour pointers capture whichever buffer is bound when they are set. So they
  // are set again only when switching between static and stream vertices; bound starts at 0, so
  // the first call always sets them. The index buffer is bound on every call because triangles and
  // lines use different ones.
  auto use = [&bound](GLuint vertices, GLuint indices) {
    if (bound != vertices) {
      glBindBuffer(GL_ARRAY_BUFFER, vertices);
      glVertexPointer(3, GL_FLOAT, sizeof(Vertex3D), nullptr);
      // The colour is four bytes at the offset of r inside each Vertex3D, with the same stride as
      // the position.
      glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex3D), reinterpret_cast<const void*>(offsetof(Vertex3D, r)));
      bound = vertices;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
  };
  // Turns an index position into a byte offset in the bound element buffer; first = 300 gives
  // 1200.
  auto at = [](uint32_t first) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)); };
  // Triangles, then lines, each in the order of the walk.
  for (const PrismDraw& d : m_lastPlan.triangleDraws) {
    use(d.stream ? m_stream[0] : m_buffers[0], d.stream ? m_stream[1] : m_buffers[1]);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT, at(d.first));
  }
  for (const PrismDraw& d : m_lastPlan.lineDraws) {
    use(d.stream ? m_stream[0] : m_buffers[0], d.stream ? m_stream[2] : m_buffers[2]);
    glDrawElements(GL_LINES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT, at(d.first));
  }
  // Unbinding lets the axes and band that follow draw in immediate mode without reading from
  // buffers.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void CW3DCanvas::DrawAxes() {
  float c[3];
  ColourToGL(m_options.axis, c);
  glColor3f(c[0], c[1], c[2]);
  // Three 100-unit lines from the model origin, drawn with the scene's matrices.
  const float ends[3][3] = {{0, 100, 0}, {100, 0, 0}, {0, 0, 100}};
  for (const auto& e : ends) {
    glBegin(GL_LINE_STRIP);
    glVertex3f(0, 0, 0);
    glVertex3f(e[0], e[1], e[2]);
    glEnd();
  }
}

void CW3DCanvas::DrawRubberBand() {
  // The band is drawn over the picture in window pixels, and goes with the
  // next paint.
  const wxSize client = GetClientSize();
  // Saves the enable bits and the viewport so the scene's depth test, lighting and viewport return
  // at glPopAttrib.
  glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, client.x, client.y);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Bottom set to the height and top to 0 flips y, so m_drag's window coordinates, with y growing
  // downward, are used unchanged.
  glOrtho(0, client.x, client.y, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor3f(1, 1, 1);
  glLineWidth(2);
  const float x0 = m_drag[0], y0 = m_drag[1], x1 = m_drag[2], y1 = m_drag[3];
  // In pan mode the band is a line from the start point to the current point; in other modes it is
  // a rectangle.
  if (Mode() == InteractionMode::kModePan) {
    glBegin(GL_LINES);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
  } else {
    glBegin(GL_LINE_LOOP);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
  }
  glEnd();
  glLineWidth(1);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

void CW3DCanvas::OnPaint(wxPaintEvent&) {
  // The paint DC is constructed even though nothing draws through it, as the toolkit requires
  // inside a paint handler.
  wxPaintDC dc(this);
  if (!MakeCurrent()) return;
  Render();
  SwapBuffers();
}

void CW3DCanvas::OnSize(wxSizeEvent& event) {
  // Skip lets the base class handle the size change too; the camera adapts to the new client size
  // before the repaint.
  event.Skip();
  const wxSize client = GetClientSize();
  m_camera.Resize(client.x, client.y);
  Refresh(false);
}

void CW3DCanvas::OnRefresh(wxCommandEvent&) {
  if (!MakeCurrent()) return;
  // Swaps once to show a cleared frame, then renders and swaps again.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SwapBuffers();
  Render();
  SwapBuffers();
}

bool CW3DCanvas::RenderToPixels(std::vector<uint8_t>& rgb, int* width, int* height) {
  if (!MakeCurrent()) return false;
  Render();
  const wxSize client = GetClientSize();
  const int w = client.x, h = client.y;
  // Zero or negative sizes return false and leave width and height unchanged.
  if (w <= 0 || h <= 0) return false;
  std::vector<uint8_t> raw(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  // Rows of w × 3 bytes are not always a multiple of 4 (w = 5 gives 15), so pack alignment 1 keeps
  // the rows tightly packed.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
  rgb.resize(raw.size());
  const size_t row = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y)
    std::memcpy(&rgb[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(h - 1 - y) * row], row);
  *width = w;
  *height = h;
  // The swap shows the frame just read back.
  SwapBuffers();
  return true;
}

// ------------------------------------------------------------ navigation

bool CW3DCanvas::HandleKey(int key) {
  const wxSize client = GetClientSize();
  const Camera3DKeyEffect effect = m_camera.ApplyKey(key, client.x, client.y);
  // For None, OnChar lets the event go on to other handlers.
  if (effect == Camera3DKeyEffect::None) return false;
  if (effect != Camera3DKeyEffect::Repaint) m_glDirty = true;
  Refresh(false);
  return true;
}

void CW3DCanvas::OnChar(wxKeyEvent& event) {
  if (!HandleKey(event.GetKeyCode())) event.Skip();
}

InteractionMode CW3DCanvas::Mode() const {
  // Without a host the mode is browse, which OnMouse treats as rotate.
  return View3DHost() ? View3DHost()->GetInteractionMode() : InteractionMode::kModeBrowse;
}

void CW3DCanvas::OnMouse(wxMouseEvent& event) {
  if (View3DHost()) {
    const wxCursor cursor = View3DHost()->GetModeCursor();
    if (cursor.IsOk()) SetCursor(cursor);
  }
  // A right-click opens the menu and ends handling, so it never starts a rotate or a drag.
  if (event.RightDown()) {
    Refresh(false);
    ShowPopupMenu(event.GetPosition());
    return;
  }
  const InteractionMode mode = Mode();
  // Zoom in, zoom out and pan use rectangle or line drags; every other mode rotates.
  if (mode == InteractionMode::kModeZoomIn || mode == InteractionMode::kModeZoomOut || mode == InteractionMode::kModePan)
    OnMouseZoomPan(event);
  else OnMouseRotate(event);
}

void CW3DCanvas::OnMouseRotate(wxMouseEvent& event) {
  if (!event.LeftIsDown()) {
    g_rotate.dragging = false;
    return;
  }
  const float x = static_cast<float>(event.GetX()), y = static_cast<float>(event.GetY());
  if (!g_rotate.dragging) {
    g_rotate.dragging = true;
  } else {
    // Rotation is in pixels moved: going from (100, 50) to (110, 45) adds 10 to rotY and −5 to
    // rotX.
    m_camera.rotY += x - g_rotate.lastX;
    m_camera.rotX += y - g_rotate.lastY;
    Refresh(false);
  }
  g_rotate.lastX = x;
  g_rotate.lastY = y;
}

void CW3DCanvas::OnMouseZoomPan(wxMouseEvent& event) {
  const wxSize client = GetClientSize();
  // Points are clamped to the client area; with a width of 400, x = −20 becomes 0 and 450 becomes
  // 400. The start point is stored unclamped.
  const int x = std::clamp(event.GetX(), 0, std::max(client.x, 0));
  const int y = std::clamp(event.GetY(), 0, std::max(client.y, 0));
  if (event.LeftDown() && !HasCapture()) {
    m_drag[0] = m_drag[2] = event.GetX();
    m_drag[1] = m_drag[3] = event.GetY();
    // Capturing the mouse keeps drag and release events coming when the pointer leaves the window.
    CaptureMouse();
    SetCursor(*wxHOURGLASS_CURSOR);
    m_dragClient = client;
    return;
  }
  // Events are ignored when no drag started here.
  if (!HasCapture()) return;
  if (event.Dragging()) {
    // Skips the repaint when the clamped point has not moved.
    if (x == m_drag[2] && y == m_drag[3]) return;
    m_drag[2] = x, m_drag[3] = y;
    m_bandShown = true;
    Refresh(false);
  } else if (event.LeftUp()) {
    ReleaseMouse();
    SetCursor(View3DHost() ? View3DHost()->GetModeCursor() : wxNullCursor);
    m_drag[2] = x, m_drag[3] = y;
    m_bandShown = false;
    // The band is hidden before the zoom or pan, so the repaint it triggers no longer draws it.
    ApplyZoomPan();
  }
}

void CW3DCanvas::ApplyZoomPan() {
  const wxSize client = GetClientSize();
  switch (Mode()) {
    case InteractionMode::kModeZoomIn: m_camera.ZoomToRect(m_drag[0], m_drag[1], m_drag[2], m_drag[3], client.x, client.y); break;
    case InteractionMode::kModePan: m_camera.Pan(m_drag[0], m_drag[1], m_drag[2], m_drag[3]); break;
    case InteractionMode::kModeRuler: return;
    default: break;
  }
  Refresh(true);
}

void CW3DCanvas::BuildPopupMenu() {
  // Built on the first right-click and kept afterwards; the submenus are owned by m_popup once
  // appended, and the raw pointers are kept for checking items.
  if (m_popup) return;
  m_popup.reset(new wxMenu("3D View Settings"));
  m_popup->Append(kId3DOptions, "Options", "");
  m_popup->AppendSeparator();
  m_popup->Append(kId3DRefresh, "Refresh", "");
  m_navMenu = new wxMenu;
  m_navMenu->AppendRadioItem(kId3DRotate, "Rotate", "Rotate");
  m_navMenu->AppendRadioItem(kId3DZoomInMode, "Zoom in", "Zoom in");
  m_navMenu->AppendRadioItem(kId3DZoomOutMode, "Zoom out", "Zoom in");
  m_navMenu->AppendRadioItem(kId3DPanMode, "Pan", "Pan");
  m_popup->Append(kId3DNavigations, "Navigations", m_navMenu, "Navigations");
  m_zoomMenu = new wxMenu;
  // The text after the tab shows the same characters that OnMenu passes to HandleKey.
  m_zoomMenu->Append(kId3DZoomIn, "Zoom In\tZ", "");
  m_zoomMenu->Append(kId3DZoomOut, "zoom Out\tz", "");
  m_zoomMenu->Append(kId3DFit, "fit\tf", "");
  m_zoomMenu->Append(kId3DReset, "reset\tr", "");
  m_popup->Append(kId3DZoomings, "Zoomings", m_zoomMenu, "Zoomings");
}

void CW3DCanvas::ShowPopupMenu(const wxPoint& at) {
  BuildPopupMenu();
  // Browse, zoom in, zoom out and pan have their radio items, in that order.
  const int mode = static_cast<int>(Mode());
  // Modes outside browse..pan leave the earlier check as it was.
  if (mode >= static_cast<int>(InteractionMode::kModeBrowse) && mode <= static_cast<int>(InteractionMode::kModePan))
    m_navMenu->Check(kId3DRotate + mode, true);
  PopupMenu(m_popup.get(), at);
}

void CW3DCanvas::OnMenu(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id >= kId3DRotate && id <= kId3DPanMode) {
    // Each radio item's id minus kId3DRotate is the mode value; kId3DPanMode (247) gives 3.
    if (View3DHost()) View3DHost()->SetInteractionMode(static_cast<InteractionMode>(id - kId3DRotate));
    return;
  }
  switch (id) {
    case kId3DOptions: Set3DViewOptions(m_doc); break;
    // Zoom commands reuse HandleKey with the matching key characters, so menu and keyboard share
    // one path.
    case kId3DZoomIn: HandleKey('Z'); break;
    case kId3DZoomOut: HandleKey('z'); break;
    case kId3DFit: HandleKey('f'); break;
    case kId3DReset: HandleKey('r'); break;
    default: break;
  }
}
