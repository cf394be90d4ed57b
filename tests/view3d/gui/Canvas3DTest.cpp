#include "view3d/Canvas3D.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/GuiTest.h"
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
  delete frame;
}

}  // namespace
