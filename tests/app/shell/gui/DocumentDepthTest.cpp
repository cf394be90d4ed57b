// Each canvas keeps the hierarchy depth it shows: the frame's depth slider
// follows the canvas being drawn, so two open documents of different depth
// keep their own depth through switching windows, zooming and closing.
// Driven with real key presses and window switches on the real frame.
#include <gtest/gtest.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "app/shell/MenuIds.h"
#include "support/ShellWindowFixture.h"
#include "document/BriselDoc.h"
#include "document/core/DocumentCanvas.h"

namespace {

// TOP > A > B > C: four levels; only C has a shape of its own besides TOP's
// frame, in the middle of the layout, so a zoom into the centre keeps it.
std::vector<unsigned char> DeepChip() {
  GdsBuilder g;
  g.Header().BgnLib().LibName("DEEP").Units(0.001, 1e-9);
  g.BgnStr().StrName("C").Rect(4, 0, 4000, 4000, 6000, 6000).EndStr();
  g.BgnStr().StrName("B").SRef().SName("C").XY({{0, 0}}).EndEl().EndStr();
  g.BgnStr().StrName("A").SRef().SName("B").XY({{0, 0}}).EndEl().EndStr();
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 10000, 10000);
  g.SRef().SName("A").XY({{0, 0}}).EndEl();
  g.EndStr();
  g.EndLib();
  return g.Take();
}

class DocumentDepth : public ShellWindow {
 protected:
  void SetUp() override {
    ShellWindow::SetUp();
    frame->SetDrawAxis(false);
    frame->SetDrawOrigin(false);
  }
  // Ink in the middle of the picture, where only C's outline lies (TOP's
  // frame runs along the edges): C, four levels down, is drawn.
  static bool ShowsDeepestCell(const PixelBuffer& picture) {
    const PaintColour bg = picture.At(0, 0);
    int ink = 0;
    for (int y = picture.Height() * 35 / 100; y < picture.Height() * 65 / 100; ++y)
      for (int x = picture.Width() * 35 / 100; x < picture.Width() * 65 / 100; ++x) ink += picture.At(x, y) != bg;
    return ink > 20;
  }
  CWBriselDoc* OpenNamed(const std::string& name, const std::vector<unsigned char>& bytes) {
    return dynamic_cast<CWBriselDoc*>(Open(name, bytes));
  }
  wxSlider* Slider() { return frame->GetDepthSlider(); }
  std::string Label() { return frame->GetDepthLabel()->GetLabel().utf8_string(); }
  // Brings the document's window to the front as the user does: a click on
  // its tab (the windows of the frame are tabs over the client area), tried
  // along the tab strip until that window is the active one.
  void SwitchTo(CWBriselDoc* doc) {
    wxWindow* child = doc->GetFirstView()->GetFrame();
    const wxPoint strip = frame->GetClientWindow()->GetScreenPosition() + wxPoint(0, 14);
    wxUIActionSimulator sim;
    for (int x = 8; x < 600 && frame->GetActiveChild() != child; x += 16) {
      sim.MouseMove(strip + wxPoint(x, 0));
      sim.MouseClick();
      Settle(60);
    }
    ASSERT_EQ(frame->GetActiveChild(), child);
    Settle(150);
  }
  // A key typed on the canvas of the document (the frame's accelerators:
  // Shift+z zooms in, z out).
  void Type(CWBriselDoc* doc, int key, int modifiers = wxMOD_NONE) {
    Canvas(doc)->SetFocus();
    Settle(50);
    wxUIActionSimulator().Char(key, modifiers);
    Settle(150);
  }

  CWBriselDoc* first = nullptr;
  CWBriselDoc* second = nullptr;
};

TEST_F(DocumentDepth, TwoDocumentsKeepTheirDepthThroughSwitchingZoomingAndClosing) {
  first = OpenNamed("deep.gds", DeepChip());
  ASSERT_NE(first, nullptr);
  CWBriselScrWindow* deep = Canvas(first);
  EXPECT_TRUE(ShowsDeepestCell(Drawn(deep)));
  // After the open the slider shows the four levels drawn.
  EXPECT_EQ(Slider()->GetMax(), 4);
  EXPECT_EQ(Slider()->GetValue(), 4);
  EXPECT_EQ(Label(), "4");
  EXPECT_EQ(deep->GetDepth(), 4);
  EXPECT_EQ(frame->GetDepth(), 4);

  second = OpenNamed("chip.gds", SmallChip());  // TOP > LEAF: two levels
  ASSERT_NE(second, nullptr);
  CWBriselScrWindow* shallow = Canvas(second);
  Drawn(shallow);
  EXPECT_EQ(Slider()->GetMax(), 2);
  EXPECT_EQ(Slider()->GetValue(), 2);
  EXPECT_EQ(shallow->GetDepth(), 2);
  EXPECT_EQ(deep->GetDepth(), 4);

  // Back to the deep layout: the slider shows its depth again, and a zoom
  // draws it to all four levels.
  SwitchTo(first);
  EXPECT_EQ(Slider()->GetMax(), 4);
  EXPECT_EQ(Slider()->GetValue(), 4);
  EXPECT_EQ(Label(), "4");
  Type(first, 'z', wxMOD_SHIFT);
  EXPECT_EQ(deep->GetViewState().history.Count(), 2);  // the key zoomed
  EXPECT_TRUE(ShowsDeepestCell(Drawn(deep)));
  EXPECT_EQ(frame->GetDepth(), 4);

  // And the shallow one again: its own two levels.
  SwitchTo(second);
  EXPECT_EQ(Slider()->GetMax(), 2);
  EXPECT_EQ(Slider()->GetValue(), 2);
  Type(second, 'z', wxMOD_SHIFT);
  Drawn(shallow);
  EXPECT_EQ(frame->GetDepth(), 2);
  EXPECT_EQ(shallow->GetDepth(), 2);

  // The slider moved on the deep layout stays with it.
  SwitchTo(first);
  Slider()->SetValue(3);
  wxScrollEvent moved(wxEVT_SCROLL_CHANGED, ID_DEPTH_SLIDER, 3);
  moved.SetEventObject(Slider());
  Slider()->GetEventHandler()->ProcessEvent(moved);
  EXPECT_EQ(deep->GetDepth(), 3);
  EXPECT_FALSE(ShowsDeepestCell(Drawn(deep)));  // C is three references down
  SwitchTo(second);
  EXPECT_EQ(Slider()->GetValue(), 2);
  SwitchTo(first);
  EXPECT_EQ(Slider()->GetValue(), 3);
  EXPECT_EQ(Label(), "3");

  // Closing the shallow document by its window leaves the deep one at the
  // depth it had.
  Slider()->SetValue(4);
  wxScrollEvent back(wxEVT_SCROLL_CHANGED, ID_DEPTH_SLIDER, 4);
  back.SetEventObject(Slider());
  Slider()->GetEventHandler()->ProcessEvent(back);
  Drawn(deep);
  second->GetFirstView()->GetFrame()->Close();
  second = nullptr;
  Settle(300);
  ASSERT_EQ(manager->GetDocuments().GetCount(), 1u);
  Type(first, 'z');
  EXPECT_EQ(deep->GetViewState().history.Count(), 3);
  EXPECT_TRUE(ShowsDeepestCell(Drawn(deep)));
  EXPECT_EQ(frame->GetDepth(), 4);
  EXPECT_EQ(Slider()->GetMax(), 4);
}

// The canvas being drawn hands its depth to the frame only when another
// canvas was drawn in between; a first picture takes the structure's depth.
TEST_F(DocumentDepth, ActivationSetsTheControlsOncePerChangeOfCanvas) {
  first = OpenNamed("deep.gds", DeepChip());
  second = OpenNamed("chip.gds", SmallChip());
  ASSERT_TRUE(first && second);
  CWBriselScrWindow* deep = Canvas(first);
  CWBriselScrWindow* shallow = Canvas(second);
  Drawn(shallow);
  ASSERT_EQ(frame->GetActivatedCanvas(), static_cast<IDocumentCanvas*>(shallow));

  deep->KeepDepth(3);
  first->OnActivateCanvas(deep, false);
  EXPECT_EQ(frame->GetActivatedCanvas(), static_cast<IDocumentCanvas*>(deep));
  EXPECT_EQ(Slider()->GetMax(), 4);
  EXPECT_EQ(frame->GetDepth(), 3);
  // The same canvas again changes nothing, even with reset.
  frame->SetDepth(1);
  first->OnActivateCanvas(deep, true);
  EXPECT_EQ(frame->GetDepth(), 1);
  EXPECT_EQ(deep->GetDepth(), 3);
  // Another canvas with reset: the structure's whole depth, kept by it.
  shallow->KeepDepth(1);
  second->OnActivateCanvas(shallow, true);
  EXPECT_EQ(frame->GetDepth(), 2);
  EXPECT_EQ(shallow->GetDepth(), 2);
  EXPECT_EQ(Slider()->GetMax(), 2);
  // A new picture of the other canvas hands its depth back to the controls.
  first->OnActivateCanvas(deep, false);
  EXPECT_EQ(frame->GetDepth(), 3);
  shallow->Redraw();
  Drawn(shallow);
  EXPECT_EQ(frame->GetActivatedCanvas(), static_cast<IDocumentCanvas*>(shallow));
  EXPECT_EQ(frame->GetDepth(), 2);
  EXPECT_EQ(Slider()->GetMax(), 2);
  // A closed canvas is forgotten: a new one at its address counts as new.
  manager->CloseDocument(second, true);
  Settle(300);
  EXPECT_NE(frame->GetActivatedCanvas(), static_cast<IDocumentCanvas*>(shallow));
}

}  // namespace

namespace {

// The document's window closed by its close box: the document goes and the
// document menus and tools follow (none is open any more).
TEST_F(DocumentDepth, ClosingTheLastWindowTurnsTheDocumentControlsOff) {
  first = OpenNamed("deep.gds", DeepChip());
  ASSERT_NE(first, nullptr);
  Drawn(Canvas(first));
  ASSERT_TRUE(Item(ID_FILE_CLOSE)->IsEnabled());
  ASSERT_TRUE(frame->GetToolbar(kTbDisplay)->GetToolEnabled(ID_TOOL_FIT));
  first->GetFirstView()->GetFrame()->Close();
  first = nullptr;
  Settle(300);
  EXPECT_TRUE(manager->GetDocuments().IsEmpty());
  EXPECT_FALSE(Item(ID_FILE_CLOSE)->IsEnabled());
  EXPECT_FALSE(Item(ID_SET_LAYERS)->IsEnabled());
  EXPECT_FALSE(frame->GetToolbar(kTbDisplay)->GetToolEnabled(ID_TOOL_FIT));
  EXPECT_FALSE(frame->GetDepthSlider()->IsEnabled());
}

}  // namespace
