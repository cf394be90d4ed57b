// The canvas driven as a user drives it, with real pointer and key events
// under the display: zoom and pan drags, rulers that snap to the layout,
// Escape, the ruler commands, and the go-to, grid and ruler dialogs.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <cmath>

#include "app/shell/MenuIds.h"
#include "support/GuiTest.h"
#include "support/ShellWindowFixture.h"
#include "view/ViewDialogs.h"
#include "view/paint/BufferPaintDC.h"

namespace {

class CanvasInteraction : public ShellWindow {
 protected:
  void SetUp() override {
    ShellWindow::SetUp();
    RulerSnap() = RulerSnapSwitches();
    frame->SetQuestionHook([this](const wxString& message, const wxString&, long) {
      messages.push_back(message.utf8_string());
      return wxOK;
    });
    canvas = Canvas(OpenChip());
    ASSERT_NE(canvas, nullptr);
    Drawn();
  }
  void TearDown() override {
    RulerSnap() = RulerSnapSwitches();
    ShellWindow::TearDown();
  }
  // Waits until the canvas shows a finished picture.
  void Drawn() {
    ShellWindow::Drawn(canvas);
    ASSERT_TRUE(canvas->HasKeptPicture());
  }
  wxPoint Screen(PaintPoint p) { return canvas->ClientToScreen(wxPoint(p.x, p.y)); }
  PaintPoint Pixel(double x, double y) {
    PaintPoint p;
    EXPECT_TRUE(canvas->WorldToScreen(x, y, &p));
    return p;
  }
  // A left drag through the real pointer, in steps.
  void Drag(PaintPoint from, PaintPoint to, bool release = true) {
    sim.MouseMove(Screen(from));
    Settle(40);
    sim.MouseDown();
    Settle(40);
    for (int i = 1; i <= 4; ++i) {
      sim.MouseMove(Screen({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4}));
      Settle(40);
    }
    if (release) {
      sim.MouseUp();
      Settle(100);
    }
  }
  int HistoryCount() { return canvas->GetViewState().history.Count(); }
  const CViewTransformer& Current() { return canvas->GetViewState().Current(); }

  wxUIActionSimulator sim;
  CWBriselScrWindow* canvas = nullptr;
  std::vector<std::string> messages;
};

TEST_F(CanvasInteraction, ZoomDragsGoToTheDraggedBoxWithOneHistoryEntryEach) {
  Command(ID_MODE_ZOOMIN);
  const wxSize client = canvas->GetClientSize();
  const CViewTransformer fit = Current();
  ASSERT_EQ(HistoryCount(), 1);
  // Dragged from the lower right to the upper left: the same box.
  Drag({220, 170}, {100, 80});
  ASSERT_EQ(HistoryCount(), 2);
  PaintPoint s{100, 80}, l{220, 170};
  const CViewTransformer r = ZoomInDrag(&s, &l, client.x, client.y);
  EXPECT_DOUBLE_EQ(Current().scaleX, r.scaleX * fit.scaleX);
  EXPECT_DOUBLE_EQ(Current().offsetX, r.scaleX * fit.offsetX + r.offsetX);
  EXPECT_DOUBLE_EQ(Current().offsetY, r.scaleY * fit.offsetY + r.offsetY);
  EXPECT_FALSE(canvas->IsDragging());
  // The status bar follows the pointer in user units.
  PaintPointF w;
  canvas->ScreenToWorld({100, 80}, &w);
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).Left(1), "(");

  // A zoom-out click at the centre about halves the scale.
  Drawn();
  Command(ID_MODE_ZOOMOUT);
  const double before = Current().scaleX;
  Drag({client.x / 2, client.y / 2}, {client.x / 2, client.y / 2});
  ASSERT_EQ(HistoryCount(), 3);
  EXPECT_NEAR(before / Current().scaleX, 2.0, 0.02);

  // Browse mode: a drag changes nothing.
  Drawn();
  Command(ID_MODE_BROWSE);
  Drag({50, 50}, {150, 120});
  EXPECT_EQ(HistoryCount(), 3);
}

TEST_F(CanvasInteraction, PanMovesThePictureByTheDraggedVector) {
  Command(ID_MODE_PAN);
  const PaintPoint origin = Pixel(0, 0);
  const PaintPoint corner = Pixel(100, 50);
  Drag({200, 150}, {230, 140});
  ASSERT_EQ(HistoryCount(), 2);
  EXPECT_EQ(Pixel(0, 0), (PaintPoint{origin.x + 30, origin.y - 10}));
  EXPECT_EQ(Pixel(100, 50), (PaintPoint{corner.x + 30, corner.y - 10}));
  // The new picture is drawn for the moved view.
  Drawn();
  EXPECT_TRUE(canvas->HasKeptPicture());
}

TEST_F(CanvasInteraction, RulersSnapToTheLayoutAndTheRulerCommandsRemoveThem) {
  Command(ID_MODE_RULER);
  // Pressed and released a few pixels outside the right corners of the
  // 100 x 50 rectangle: the ruler runs exactly between the corners.
  const PaintPoint top = Pixel(100, 50), bottom = Pixel(100, 0);
  Drag({top.x + 3, top.y - 3}, {bottom.x + 3, bottom.y + 3});
  ASSERT_EQ(canvas->GetRulerCount(), 1u);
  const CRulerAxis& ruler = canvas->GetRuler(0);
  EXPECT_DOUBLE_EQ(ruler.Start().x, 100);
  EXPECT_DOUBLE_EQ(ruler.Start().y, 50);
  EXPECT_DOUBLE_EQ(ruler.End().x, 100);
  EXPECT_DOUBLE_EQ(ruler.End().y, 0);
  EXPECT_EQ(ruler.vertical, 1);
  EXPECT_EQ(ruler.LengthText(), "50");
  EXPECT_EQ(HistoryCount(), 1);  // rulers do not zoom

  // Rulers are drawn over the picture in the ruler colour, with the length.
  PixelBuffer shown = canvas->GetKeptPixels();
  BufferPaintDC dc(shown);
  canvas->DrawOverlays(dc);
  int red = 0;
  for (int y = 0; y < shown.Height(); ++y)
    for (int x = 0; x < shown.Width(); ++x) red += shown.At(x, y) == PaintRGB(255, 0, 0);
  EXPECT_GT(red, std::abs(bottom.y - top.y));

  // A click adds no ruler.
  Drag({40, 40}, {40, 40});
  EXPECT_EQ(canvas->GetRulerCount(), 1u);

  // Without snapping the ruler follows the pointer.
  RulerSnap().toCorner = false;
  Drag({top.x - 10, top.y + 10}, {top.x - 70, top.y + 30});
  ASSERT_EQ(canvas->GetRulerCount(), 2u);
  PaintPointF start;
  canvas->ScreenToWorld({top.x - 10, top.y + 10}, &start);
  EXPECT_DOUBLE_EQ(canvas->GetRuler(1).Start().x, start.x);
  EXPECT_EQ(canvas->GetRuler(1).vertical, 0);

  Command(ID_RULER_REMOVE_LAST);
  ASSERT_EQ(canvas->GetRulerCount(), 1u);
  EXPECT_DOUBLE_EQ(canvas->GetRuler(0).Start().y, 50);
  guitest::PauseBetweenClicks();  // the same ruler again, from the same spot
  Drag({top.x - 10, top.y + 10}, {top.x - 70, top.y + 30});
  EXPECT_EQ(canvas->GetRulerCount(), 2u);
  Command(ID_TOOL_RULER_RMALL);
  EXPECT_EQ(canvas->GetRulerCount(), 0u);
  Command(ID_RULER_REMOVE_LAST);  // nothing to remove: nothing happens
  EXPECT_EQ(canvas->GetRulerCount(), 0u);
}

TEST_F(CanvasInteraction, RulerSnapsToTheGridWhenItIsShown) {
  frame->SetDrawGrid(true);
  ASSERT_TRUE(frame->SetGridSpacing(10));
  RulerSnap().toCorner = false;
  Command(ID_MODE_RULER);
  const PaintPoint a = Pixel(41, 22), b = Pixel(78, 24);
  Drag(a, b);
  ASSERT_EQ(canvas->GetRulerCount(), 1u);
  EXPECT_DOUBLE_EQ(canvas->GetRuler(0).Start().x, 40);
  EXPECT_DOUBLE_EQ(canvas->GetRuler(0).Start().y, 20);
  EXPECT_DOUBLE_EQ(canvas->GetRuler(0).End().x, 80);
  EXPECT_DOUBLE_EQ(canvas->GetRuler(0).End().y, 20);
  EXPECT_EQ(canvas->GetRuler(0).LengthText(), "40");
  // A spacing that is not a positive number is refused.
  for (float bad : {0.0f, -3.0f, std::nanf("")}) EXPECT_FALSE(frame->SetGridSpacing(bad));
  EXPECT_EQ(frame->GetGridSpacing(), 10.0f);
}

// In the navigation modes a key does nothing: Escape typed during a zoom,
// pan or ruler drag leaves it running, and the release applies it.
TEST_F(CanvasInteraction, EscapeLeavesANavigationDragToItsRelease) {
  for (int mode : {ID_MODE_ZOOMIN, ID_MODE_PAN, ID_MODE_RULER}) {
    SCOPED_TRACE(mode);
    Command(mode);
    const int entries = HistoryCount();
    guitest::PauseBetweenClicks();  // every mode's drag starts at the same spot
    Drag({60, 60}, {200, 160}, false);
    ASSERT_TRUE(canvas->IsDragging());
    sim.Char(WXK_ESCAPE);
    Settle(100);
    EXPECT_TRUE(canvas->IsDragging());
    sim.MouseUp();
    Settle(100);
    EXPECT_FALSE(canvas->IsDragging());
    EXPECT_EQ(HistoryCount(), entries + (mode == ID_MODE_RULER ? 0 : 1));
    EXPECT_EQ(canvas->GetRulerCount(), mode == ID_MODE_RULER ? 1u : 0u);
    Drawn();
  }
  // Nor in browse mode, where no drag starts: the view stays.
  Command(ID_MODE_BROWSE);
  const int entries = HistoryCount();
  sim.MouseMove(Screen({100, 100}));
  sim.Char(WXK_ESCAPE);
  Settle(100);
  EXPECT_EQ(HistoryCount(), entries);
  EXPECT_EQ(canvas->GetRulerCount(), 1u);
}

TEST_F(CanvasInteraction, GoToDialogMovesTheViewOnlyForValidFields) {
  Command(ID_VIEW_GOTO);
  if (!canvas->GetGoToDialog()) canvas->ShowGoToDialog();
  CWDlgGoToLocation* dlg = canvas->GetGoToDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->IsShown());
  EXPECT_EQ(dlg->GetTitle(), "Go to Location in:chip.gds");
  auto field = [&](const char* name) { return dynamic_cast<wxTextCtrl*>(dlg->FindWindow(XRCID(name))); };
  EXPECT_EQ(field("gotoloc_struc_name")->GetValue(), "TOP");
  auto press = [&](int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dlg);
    dlg->ProcessWindowEvent(click);
    Settle(50);
  };
  struct Case {
    const char *x, *y, *w, *h, *message;
  } invalid[] = {
      {"50", "25", "", "10", "Enter the number for width"},
      {"abc", "25", "20", "10", "Enter the number for location X"},
      {"50", "1e999", "20", "10", "Enter the number for location Y"},
      {"50", "25", "20", "-4", "Enter the number for height"},
  };
  for (const Case& c : invalid) {
    SCOPED_TRACE(c.message);
    messages.clear();
    field("dlggotloc_locx_txtctrl")->SetValue(c.x);
    field("dlggotloc_locy_txtctrl")->SetValue(c.y);
    field("dlggotloc_width_txtctrl")->SetValue(c.w);
    field("dlggotloc_height_txtctrl")->SetValue(c.h);
    press(wxID_OK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    EXPECT_EQ(HistoryCount(), 1);
    EXPECT_TRUE(dlg->IsShown());  // shown again with the user's input
  }
  EXPECT_FALSE(dlg->IsApplied());
  field("dlggotloc_width_txtctrl")->SetValue("20");
  field("dlggotloc_height_txtctrl")->SetValue("10");
  field("dlggotloc_locy_txtctrl")->SetValue("25");
  field("dlggotloc_locx_txtctrl")->SetValue("50");
  press(wxID_OK);
  EXPECT_FALSE(dlg->IsShown());
  ASSERT_EQ(HistoryCount(), 2);
  WorldRect r;
  ASSERT_TRUE(canvas->GetVisibleWorldRect(&r));
  EXPECT_LE(r.x1, 40);
  EXPECT_GE(r.x2, 60);
  EXPECT_LE(r.y1, 20);
  EXPECT_GE(r.y2, 30);
  EXPECT_NEAR((r.x1 + r.x2) / 2, 50, 1);
  EXPECT_LT(r.x2 - r.x1, 50);
  // Cancel after an applied OK goes to the edited location.
  canvas->ShowGoToDialog();
  field("dlggotloc_locx_txtctrl")->SetValue("30");
  press(wxID_CANCEL);
  EXPECT_EQ(HistoryCount(), 3);
  ASSERT_TRUE(canvas->GetVisibleWorldRect(&r));
  EXPECT_NEAR((r.x1 + r.x2) / 2, 30, 1);
}

TEST_F(CanvasInteraction, GridAndRulerOptionDialogs) {
  ASSERT_TRUE(frame->SetGridSpacing(2.5f));
  {
    CWDlgGridOptions dlg(frame);
    auto* text = dynamic_cast<wxTextCtrl*>(dlg.FindWindow(XRCID("dlg_grid_spacing_txtctrl")));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue(), "2.500000");
    EXPECT_FALSE(dlg.IsGridVisible());
    text->SetValue("abc");
    EXPECT_EQ(dlg.GetGridSpacing(), 2.5f);
    text->SetValue("0.25");
    EXPECT_EQ(dlg.GetGridSpacing(), 0.25f);
    // A spacing that is no positive number is reported; the old one stays.
    for (const char* bad : {"-5", "0", "1e300"}) {
      messages.clear();
      text->SetValue(bad);
      EXPECT_EQ(dlg.GetGridSpacing(), 2.5f) << bad;
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      dlg.ProcessWindowEvent(ok);
      EXPECT_EQ(messages.size(), 1u) << bad;
    }
  }
  {
    CWDlgRulerOptions dlg(frame);
    auto* corner = dynamic_cast<wxCheckBox*>(dlg.FindWindow(XRCID("dlg_ruler_options_snap2corner_chkbox")));
    auto* grid = dynamic_cast<wxCheckBox*>(dlg.FindWindow(XRCID("dlg_ruler_options_snap2grid_chkbox")));
    ASSERT_TRUE(corner && grid);
    EXPECT_TRUE(corner->GetValue() && grid->GetValue());
    corner->SetValue(false);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dlg.ProcessWindowEvent(ok);
    EXPECT_FALSE(RulerSnap().toCorner);
    EXPECT_TRUE(RulerSnap().toGrid);
  }
}

// Grid Setup as a user runs it: the dialog's "show grid" box decides
// whether the canvas draws the grid, and switching it off again gives back
// the picture without it.
TEST_F(CanvasInteraction, GridSetupShowsAndHidesTheGridOnTheCanvas) {
  ASSERT_FALSE(frame->GetDrawGrid());
  const PixelBuffer without = canvas->GetKeptPixels();
  auto setup = [&](bool show) {
    DialogAnswers answers;
    answers.Add([show](wxDialog* d) {
      Check(d, "dlg_grid_visible_chkbox", show);
      auto* text = dynamic_cast<wxTextCtrl*>(d->FindWindow(XRCID("dlg_grid_spacing_txtctrl")));
      ASSERT_NE(text, nullptr);
      text->SetValue("10");
      Press(d, wxID_OK);
    });
    Command(ID_TOOL_GRIDSETUP);
    EXPECT_TRUE(answers.AllUsed());
    Drawn();
  };
  setup(true);
  EXPECT_TRUE(frame->GetDrawGrid());
  EXPECT_EQ(frame->GetGridSpacing(), 10.0f);
  const PixelBuffer with = canvas->GetKeptPixels();
  ASSERT_EQ(with.Width(), without.Width());
  ASSERT_EQ(with.Height(), without.Height());
  // A mark at every grid point: the 100 x 50 layout shows 11 x 6 of them.
  auto differs = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < with.Width() && y < with.Height() && !(with.At(x, y) == without.At(x, y));
  };
  int changed = 0;
  for (int y = 0; y < with.Height(); ++y)
    for (int x = 0; x < with.Width(); ++x) changed += differs(x, y);
  EXPECT_GT(changed, 11 * 6);
  int marked = 0;
  for (int gx = 0; gx <= 100; gx += 10)
    for (int gy = 0; gy <= 50; gy += 10) {
      const PaintPoint p = Pixel(gx, gy);
      marked += differs(p.x, p.y) || differs(p.x + 1, p.y) || differs(p.x, p.y + 1);
    }
  EXPECT_GT(marked, 11 * 6 / 2);

  setup(false);
  EXPECT_FALSE(frame->GetDrawGrid());
  EXPECT_TRUE(canvas->GetKeptPixels() == without);
}

TEST_F(CanvasInteraction, NothingStartsWhileADrawingRunsAndALostCaptureEndsTheDrag) {
  Command(ID_MODE_ZOOMIN);
  // The capture taken by a press is lost (another window took it): the drag
  // ends and its release does nothing.
  Drag({60, 60}, {200, 160}, false);
  ASSERT_TRUE(canvas->IsDragging());
  wxMouseCaptureLostEvent lost(canvas->GetId());
  lost.SetEventObject(canvas);
  canvas->ProcessWindowEvent(lost);
  EXPECT_FALSE(canvas->IsDragging());
  sim.MouseUp();
  Settle(100);
  EXPECT_EQ(HistoryCount(), 1);

  CWBriselScrWindow* heavy = Canvas(Open("heavy.gds", HeavyLayout(150)));
  ASSERT_NE(heavy, nullptr);
  heavy->Redraw();
  heavy->Update();  // the paint starts the drawing thread
  ASSERT_TRUE(heavy->HasDrawingThread());
  // No event is handled in between, so the thread is still there.
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetPosition(wxPoint(50, 50));
  press.SetEventObject(heavy);
  heavy->ProcessWindowEvent(press);
  EXPECT_FALSE(heavy->IsDragging());
  EXPECT_TRUE(heavy->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR));
  heavy->StopDrawing();
}

// F8 typed while a drawing runs ends it: no drawing thread is left (a
// paused one would stay), the status line says so, and nothing draws again
// until the picture is dropped.
TEST_F(CanvasInteraction, F8StopsARunningDrawingRatherThanPausingIt) {
  CWBriselScrWindow* heavy = Canvas(Open("heavy.gds", HeavyLayout(150)));
  ASSERT_NE(heavy, nullptr);
  heavy->SetFocus();
  Settle(50);
  heavy->Redraw();
  heavy->Update();  // the paint starts the drawing thread
  ASSERT_TRUE(heavy->HasDrawingThread());
  sim.Char(WXK_F8);
  for (int waited = 0; waited < 3000 && heavy->HasDrawingThread(); waited += 20) Settle(20);
  EXPECT_FALSE(heavy->HasDrawingThread());
  EXPECT_FALSE(heavy->IsDrawingPaused());
  EXPECT_FALSE(heavy->IsDrawing());
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(2), "drawing stopped");
  Settle(200);
  EXPECT_FALSE(heavy->HasDrawingThread());
  heavy->StopDrawing();
}

}  // namespace
