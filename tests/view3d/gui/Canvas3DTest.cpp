#include "view3d/Canvas3D.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/GuiTest.h"
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include "layoutdb/GDSElement.h"
#include "view/BriselScrWindow.h"
#include "view3d/core/LayerStack3D.h"
#include "view3d/gui/View3DSupport.h"

namespace {

// A shown 400 x 300 window holding a 3D canvas on the document.
struct Window3D {
  wxFrame* frame;
  CW3DCanvas* canvas;
  explicit Window3D(CWBriselDoc* doc, const View3DOptions& options = Solid()) {
    frame = new wxFrame(nullptr, wxID_ANY, "3D test", wxDefaultPosition, wxDefaultSize);
    canvas = new CW3DCanvas(doc, frame);
    frame->SetClientSize(400, 300);
    canvas->SetOptions(options);
    canvas->SetZExtent(1);
    frame->Show();
    WaitShown(canvas);
    canvas->InitProjection();
  }
  ~Window3D() { CloseWindow(frame, canvas); }
  static View3DOptions Solid() {
    View3DOptions o;
    o.topBottomWireframe = o.sideWireframe = false;
    return o;
  }
  // The pixel of a model point.
  wxPoint At(double x, double y, double z) const {
    double wx = 0, wy = 0;
    const wxSize c = canvas->GetClientSize();
    canvas->Camera().Project(x, y, z, c.x, c.y, &wx, &wy);
    return {static_cast<int>(std::floor(wx)), static_cast<int>(std::floor(wy))};
  }
};

TEST(Canvas3D, ContextHasADepthBufferAndNoGLBeforeShown) {
  OpenedLayout layout(TwoLayerLibrary());
  ASSERT_TRUE(layout.ok);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "hidden");
  auto* canvas = new CW3DCanvas(layout.doc.get(), frame);
  // Hidden: no context is made and nothing is drawn.
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  EXPECT_FALSE(canvas->RenderToPixels(rgb, &w, &h));
  EXPECT_FALSE(canvas->HasContext());
  EXPECT_EQ(canvas->DepthBits(), -1);
  frame->Show();
  ASSERT_TRUE(WaitShown(canvas));
  EXPECT_GE(canvas->DepthBits(), 24);
  CloseWindow(frame, canvas);
}

TEST(Canvas3D, TwoLayersShowInTheirColoursWhereTheyLie) {
  OpenedLayout layout(TwoLayerLibrary());
  ASSERT_TRUE(layout.ok);
  Window3D win(layout.doc.get());
  Picture pic;
  ASSERT_TRUE(pic.Take(*win.canvas));
  // Layers 1 and 2 are stacked at 0..1 and 1..2 (their creation order).
  const LayerStatus* l1 = layout.doc->GetLayerStatus(1, 0);
  const LayerStatus* l2 = layout.doc->GetLayerStatus(2, 0);
  ASSERT_TRUE(l1 && l2);
  EXPECT_FLOAT_EQ(l2->zLevel, l1->zLevel + l1->height);
  const wxPoint red = win.At(20, 50, l1->zLevel + l1->height), green = win.At(80, 50, l2->zLevel + l2->height);
  const wxPoint gap = win.At(50, 50, 0), outside = win.At(50, 130, 0);
  EXPECT_LT(red.x, green.x);
  // Lit from above the model, seen from the front: dimmed, still in colour.
  EXPECT_EQ(pic.Dominant(red.x, red.y), 'r');
  EXPECT_EQ(pic.Dominant(green.x, green.y), 'g');
  EXPECT_EQ(pic.Dominant(gap.x, gap.y), '-');
  EXPECT_EQ(pic.Dominant(outside.x, outside.y), '-');

  // Without lighting the faces show their layer colours as they are.
  ASSERT_TRUE(win.canvas->HandleKey('l'));
  ASSERT_TRUE(pic.Take(*win.canvas));
  const uint8_t* r = pic.At(red.x, red.y);
  const uint8_t* g = pic.At(green.x, green.y);
  EXPECT_EQ((std::vector<int>{r[0], r[1], r[2]}), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ((std::vector<int>{g[0], g[1], g[2]}), (std::vector<int>{0, 255, 0}));
  const uint8_t* bg = pic.At(outside.x, outside.y);
  EXPECT_EQ(bg[0] + bg[1] + bg[2], 0);

  // A hidden layer goes at the next paint.
  layout.doc->GetLayerStatus(2, 0)->visible = false;
  ASSERT_TRUE(pic.Take(*win.canvas));
  EXPECT_EQ(pic.Dominant(green.x, green.y), '-');
  EXPECT_EQ(pic.Dominant(red.x, red.y), 'r');
}

TEST(Canvas3D, TurnedSideways) {
  OpenedLayout layout(TwoLayerLibrary());
  ASSERT_TRUE(layout.ok);
  // Tall layers: 10 and 20 high, stacked.
  std::vector<LayerStatus*> rows = {layout.doc->GetLayerStatus(1, 0), layout.doc->GetLayerStatus(2, 0)};
  rows[0]->height = 10;
  rows[1]->height = 20;
  StackLayers(rows);
  Window3D win(layout.doc.get());
  win.canvas->HandleKey('l');
  // Seen from the front edge (rotated -90 degrees about x), the stacking shows
  // as heights: layer 2 sits above layer 1.
  for (int i = 0; i < 6; ++i) win.canvas->HandleKey(WXK_DOWN);
  EXPECT_FLOAT_EQ(win.canvas->Camera().rotX, -90);
  Picture pic;
  ASSERT_TRUE(pic.Take(*win.canvas));
  const int red = pic.RowsWith('r'), green = pic.RowsWith('g');
  EXPECT_GT(red, 0);
  EXPECT_GT(green, 0);
  EXPECT_GT(green, red);  // twice as high
  const wxPoint mid1 = win.At(20, 0, 5), mid2 = win.At(80, 0, 20);
  EXPECT_EQ(pic.Dominant(mid1.x, mid1.y), 'r');
  EXPECT_EQ(pic.Dominant(mid2.x, mid2.y), 'g');
  EXPECT_GT(mid1.y, mid2.y);  // layer 2's middle is higher on the screen
  // The height scale stretches the picture.
  win.canvas->HandleKey('V');
  ASSERT_TRUE(pic.Take(*win.canvas));
  EXPECT_GT(pic.RowsWith('g'), green);
}

// A 3 x 3 array of 10 x 10 squares on layer 1, 20 units apart.
std::vector<unsigned char> ArrayLibrary() {
  GdsBuilder g;
  g.Begin("LIBARR", 1.0, 1e-6);
  g.BgnStr().StrName("CELL").Rect(1, 0, 0, 0, 10, 10).EndStr();
  g.BgnStr().StrName("TOP");
  g.ARef().SName("CELL").ColRow(3, 3).XY({{0, 0}, {60, 0}, {0, 60}}).EndEl();
  g.EndStr();
  g.EndLib();
  return g.Take();
}

TEST(Canvas3D, TheArrayDisplayModeOfThe2DCanvasReachesThePicture) {
  OpenedLayout layout(ArrayLibrary());
  ASSERT_TRUE(layout.ok);
  Window3D win(layout.doc.get());
  win.canvas->HandleKey('l');
  // The 2D canvas whose array display mode the 3D view follows.
  auto* frame2D = new wxFrame(nullptr, wxID_ANY, "2D");
  auto* canvas2D = new CWBriselScrWindow(nullptr, frame2D, wxDefaultPosition, wxSize(50, 50), 0);
  win.canvas->Set2DCanvas(canvas2D);
  const LayerStatus* l1 = layout.doc->GetLayerStatus(1, 0);
  ASSERT_NE(l1, nullptr);
  const float top = l1->zLevel + l1->height;
  const wxPoint middle = win.At(25, 25, top), corner = win.At(5, 5, top), edge = win.At(45, 25, top);
  Picture pic;
  ASSERT_TRUE(pic.Take(*win.canvas));
  EXPECT_EQ(pic.Dominant(middle.x, middle.y), 'r');
  EXPECT_EQ(pic.Dominant(corner.x, corner.y), 'r');
  // Edges: only the border copies of the array.
  canvas2D->SetArrayEdgesMode();
  ASSERT_TRUE(pic.Take(*win.canvas));
  EXPECT_EQ(pic.Dominant(middle.x, middle.y), '-');
  EXPECT_EQ(pic.Dominant(corner.x, corner.y), 'r');
  EXPECT_EQ(pic.Dominant(edge.x, edge.y), 'r');
  // Outline draws every copy, as fill does.
  canvas2D->SetArrayOutlineMode();
  ASSERT_TRUE(pic.Take(*win.canvas));
  EXPECT_EQ(pic.Dominant(middle.x, middle.y), 'r');
  win.canvas->Set2DCanvas(nullptr);
  delete frame2D;
}

TEST(Canvas3D, NoticesOfTheWalkComeAfterThePaint) {
  OpenedLayout layout(TwoLayerLibrary());
  ASSERT_TRUE(layout.ok);
  // TOP's own rectangle turned into a kind no reader makes.
  CGDSStructure* top = layout.doc->GetActiveTopStructure();
  ASSERT_TRUE(top && top->layerGroups && !top->layerGroups->empty());
  CGDSElement* e = nullptr;
  for (LayerGroup* g : *top->layerGroups)
    for (CGDSElement* x : g->elems)
      if (x && !x->IsRef()) e = x;
  ASSERT_NE(e, nullptr);
  const auto kind = e->kind;
  e->kind = 9;
  const int before = layout.frame.Count("ShowMessage");
  {
    Window3D win(layout.doc.get());
    for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
    ASSERT_EQ(layout.frame.Count("ShowMessage"), before + 1);
    EXPECT_EQ(layout.frame.calls.back().text, "Message|Unknown elem type!");
    // Built again: the box comes once the drawing is done, not from inside it.
    win.canvas->Invalidate();
    Picture pic;
    ASSERT_TRUE(pic.Take(*win.canvas));
    EXPECT_EQ(layout.frame.Count("ShowMessage"), before + 1);
    for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
    EXPECT_EQ(layout.frame.Count("ShowMessage"), before + 2);
    // Frames of the same scene say nothing more.
    ASSERT_TRUE(pic.Take(*win.canvas));
    for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
    EXPECT_EQ(layout.frame.Count("ShowMessage"), before + 2);
  }
  e->kind = kind;
}

}  // namespace

#include "view3d/ProtoGLCanvas.h"

namespace {

TEST(ProtoGLCanvas, KeysTurnZoomAndSwitchWireframes) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "prototype");
  auto* canvas = new CWProtoGLCanvas(frame);
  frame->SetClientSize(200, 150);
  frame->Show();
  ASSERT_TRUE(WaitShown(canvas));
  EXPECT_FALSE(canvas->Wireframe());
  EXPECT_TRUE(canvas->HandleKey('w'));
  EXPECT_TRUE(canvas->Wireframe());
  EXPECT_TRUE(canvas->HandleKey('w'));
  EXPECT_FALSE(canvas->Wireframe());
  EXPECT_TRUE(canvas->HandleKey(WXK_RIGHT));
  EXPECT_FLOAT_EQ(canvas->Camera().rotY, 15);
  EXPECT_TRUE(canvas->HandleKey('Z'));
  EXPECT_FALSE(canvas->HandleKey('r'));  // not one of its keys
  canvas->Update();  // paints both prisms without complaint
  // The right-click menu and its two submenus.
  wxMenu* menu = canvas->BuildPopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetTitle(), "3D View Settings");
  for (const char* label : {"Navigations", "Zoomings"}) {
    const int id = menu->FindItem(label);
    ASSERT_NE(id, wxNOT_FOUND) << label;
    EXPECT_NE(menu->FindItem(id)->GetSubMenu(), nullptr);
  }
  EXPECT_EQ(canvas->BuildPopupMenu(), menu);  // built once
  // A right click shows it (closed again by Escape, as a user would).
  wxTimer close;
  close.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxUIActionSimulator().Char(WXK_ESCAPE); });
  close.StartOnce(300);
  wxMouseEvent right(wxEVT_RIGHT_DOWN);
  right.SetPosition(wxPoint(20, 20));
  canvas->GetEventHandler()->ProcessEvent(right);
  delete frame;
}

}  // namespace
