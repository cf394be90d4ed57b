/*
 * Tests opening the 3D view through its layer dialog and then working that dialog directly.
 * DialogRun installs Answer as the dialog runner, so Show3DView and Set3DViewOptions call g_answer
 * instead of waiting for a user. Each test sets g_answer to the clicks it wants, and the runner's
 * return value is taken as the modal result. Test3DHost stands in for the main frame as the global
 * 3D view host. The later tests work the dialog's grid, its layers file and its view options
 * directly.
 */
#include "view3d/Dlg3DLayersSet.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include <fstream>
#include <sstream>

#include "XRC_resource/DialogResources.h"
#include "support/GuiTest.h"
#include "view3d/Canvas3D.h"
#include "view3d/GLFrame.h"
#include "view3d/View3DHost.h"
#include "view3d/View3DLaunch.h"
#include "view3d/gui/View3DSupport.h"

namespace {

// What the next modal run of the 3D dialog does, in place of a human.
std::function<int(CWDlg3DLayersSet&)> g_answer;
// With no answer set, each run behaves like Cancel.
int Answer(CWDlg3DLayersSet& dlg) { return g_answer ? g_answer(dlg) : wxID_CANCEL; }

struct DialogRun {
  DialogRun() {
    // The dialog resources are registered before the runner is installed, so the dialog can be
    // loaded when it is first run.
    RegisterDialogResources();
    SetDialog3DRunner(&Answer);
  }
  // Clears the runner, the answer and the file chooser, so a later test does not run against this
  // test's closures.
  ~DialogRun() {
    SetDialog3DRunner(nullptr);
    g_answer = nullptr;
    CWDlg3DLayersSet::SetFileChooser(nullptr);
  }
};

// Presses a button of the dialog by its name, as a click would.
void Press(CWDlg3DLayersSet& dlg, const char* name) {
  wxWindow* b = dlg.FindWindow(name);
  ASSERT_NE(b, nullptr) << name;
  // The event carries the button's id and object and goes through the button's own handler, so the
  // dialog's bound handlers run just as they would for a real click.
  wxCommandEvent click(wxEVT_BUTTON, b->GetId());
  click.SetEventObject(b);
  b->GetEventHandler()->ProcessEvent(click);
}

// The main frame's part for the 3D view: its window and interaction mode.
struct Test3DHost : I3DViewHost {
  wxWindow* parent = nullptr;
  InteractionMode mode = InteractionMode::kModeBrowse;
  // Registers itself as the global host for as long as it lives; the destructor removes it again.
  Test3DHost() { SetView3DHost(this); }
  ~Test3DHost() override { SetView3DHost(nullptr); }
  wxWindow* Get3DParent() override { return parent; }
  View3DOptions Get3DOptions() const override { return View3DOptions(); }
  float GetCommon3DLayerHeight() const override { return 1.0f; }
  InteractionMode GetInteractionMode() const override { return mode; }
  void SetInteractionMode(InteractionMode m) override { mode = m; }
  int GetDepth() const override { return 0; }
};

// Presses OK inside the dialog so its OK handler runs, then reports wxID_OK as the modal result.
int PressOK(CWDlg3DLayersSet& dlg) {
  Press(dlg, "wxID_OK");
  return wxID_OK;
}

// Runs idle processing until pending windows are gone.
void SettleWindows() {
  // Ten rounds of yielding and idle processing. wxWidgets deletes closed or destroyed top-level
  // windows during idle time, so they are gone only after this.
  for (int i = 0; i < 10; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
  }
}

int RowOf(CWDlg3DLayersSet& dlg, int layer) {
  wxGrid* g = dlg.GetGrid();
  // Column 2 holds the layer number as text. The function returns -1 when no row matches.
  for (int r = 0; r < g->GetNumberRows(); ++r)
    if (g->GetCellValue(r, 2) == wxString::Format("%d", layer)) return r;
  return -1;
}

TEST(View3DLaunch, CancelLeavesNoWindowAndOkOpensOneTitledByFileAndStructure) {
  DialogRun run;
  OpenedLayout layout(TwoLayerLibrary(), "chip.gds");
  ASSERT_TRUE(layout.ok);
  int runs = 0;
  g_answer = [&](CWDlg3DLayersSet& dlg) {
    ++runs;
    // One grid row per layer of the two-layer library.
    EXPECT_EQ(dlg.GetGrid()->GetNumberRows(), 2);
    return wxID_CANCEL;
  };
  Show3DView(layout.doc.get());
  // Cancel leaves no 3D window on the document.
  EXPECT_EQ(layout.doc->GetView3DFrame(), nullptr);
  g_answer = [&](CWDlg3DLayersSet& dlg) {
    ++runs;
    Press(dlg, "wxID_OK");
    return wxID_OK;
  };
  Show3DView(layout.doc.get());
  auto* frame = dynamic_cast<CWGLFrame*>(layout.doc->GetView3DFrame());
  ASSERT_NE(frame, nullptr);
  // The title is the file name, the structure name and "3D", joined by colons.
  EXPECT_EQ(frame->GetTitle(), "chip.gds:TOP:3D");
  ASSERT_NE(frame->GetCanvas(), nullptr);
  // Again: the same window, no dialog.
  Show3DView(layout.doc.get());
  EXPECT_EQ(layout.doc->GetView3DFrame(), frame);
  // The third call reuses the window without running the dialog, so only two runs have happened.
  EXPECT_EQ(runs, 2);
  // Options, zoom keys: nothing without a window; closing forgets it.
  frame->GetCanvas()->SetDocument(nullptr);
  delete frame;
  EXPECT_EQ(layout.doc->GetView3DFrame(), nullptr);
  Set3DViewOptions(layout.doc.get());
  Send3DKey(layout.doc.get(), 'Z');
  // With no window open, neither the options call nor the key call runs the dialog, so runs stays
  // 2.
  EXPECT_EQ(runs, 2);
}

TEST(View3DLaunch, TheWindowOpensCentredOnTheMainFrameWithItsIconAndClosesCleanly) {
  DialogRun run;
  OpenedLayout layout(TwoLayerLibrary());
  ASSERT_TRUE(layout.ok);
  Test3DHost host;
  auto* main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(150, 100), wxSize(1000, 800));
  // The 3D window is placed relative to the host's parent window.
  host.parent = main;
  main->Show();
  ASSERT_TRUE(WaitShown(main));
  g_answer = PressOK;
  Show3DView(layout.doc.get());
  auto* frame = dynamic_cast<CWGLFrame*>(layout.doc->GetView3DFrame());
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(WaitShown(frame->GetCanvas()));
  EXPECT_TRUE(frame->GetIcon().IsOk());
  const wxRect r = frame->GetScreenRect(), m = main->GetScreenRect();
  const wxRect area = wxDisplay(0u).GetClientArea();
  EXPECT_GE(r.width, 640);
  EXPECT_GE(r.height, 480);
  EXPECT_TRUE(area.Contains(r)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
  // The centres may differ by up to 2 pixels, because width / 2 and height / 2 are rounded down on
  // both frames.
  EXPECT_NEAR(r.x + r.width / 2, m.x + m.width / 2, 2);
  EXPECT_NEAR(r.y + r.height / 2, m.y + m.height / 2, 2);
  Picture pic;
  ASSERT_TRUE(pic.Take(*frame->GetCanvas()));
  // Closed as the window manager closes it: no toolkit assertion (they fail
  // the test), and the document forgets the window.
  frame->Close();
  // Close goes through the frame's close handling, and the deletion takes effect only after the
  // idle rounds.
  SettleWindows();
  EXPECT_EQ(layout.doc->GetView3DFrame(), nullptr);
  main->Destroy();
  SettleWindows();
}

TEST(View3DLaunch, OptionsAppliesTheZExtentAndKeepsTheView) {
  DialogRun run;
  OpenedLayout layout(TwoLayerLibrary());
  ASSERT_TRUE(layout.ok);
  g_answer = PressOK;
  Show3DView(layout.doc.get());
  auto* frame = dynamic_cast<CWGLFrame*>(layout.doc->GetView3DFrame());
  ASSERT_NE(frame, nullptr);
  CW3DCanvas* canvas = frame->GetCanvas();
  ASSERT_TRUE(WaitShown(canvas));
  // Before the options change, the view is turned left (rotY -15) and zoomed (1.2). The checks
  // below show that both survive.
  canvas->HandleKey(WXK_LEFT);
  canvas->HandleKey('Z');
  const float farBase = canvas->Camera().farBase;
  g_answer = [](CWDlg3DLayersSet& dlg) {
    // ChangeValue sets the text without sending a text event, so the value is read only when OK is
    // handled.
    dynamic_cast<wxTextCtrl*>(dlg.FindWindow("text_ctrl_3dlayers_height"))->ChangeValue("500");
    return PressOK(dlg);
  };
  Set3DViewOptions(layout.doc.get());
  EXPECT_FLOAT_EQ(canvas->GetZExtent(), 500);
  // 500 is more than the layout's 100 x 100: it sets the depth range.
  EXPECT_FLOAT_EQ(canvas->Camera().farBase, 1000);
  EXPECT_NE(canvas->Camera().farBase, farBase);
  EXPECT_FLOAT_EQ(canvas->Camera().rotY, -15);
  EXPECT_FLOAT_EQ(canvas->Camera().zoom, 1.2f);
  canvas->SetDocument(nullptr);
  delete frame;
}

TEST(View3DLaunch, ThePopupsCommandsActOnTheirOwnWindow) {
  DialogRun run;
  OpenedLayout a(TwoLayerLibrary(), "a.gds"), b(TwoLayerLibrary(), "b.gds");
  ASSERT_TRUE(a.ok && b.ok);
  g_answer = PressOK;
  Show3DView(a.doc.get());
  Show3DView(b.doc.get());
  auto* fa = dynamic_cast<CWGLFrame*>(a.doc->GetView3DFrame());
  auto* fb = dynamic_cast<CWGLFrame*>(b.doc->GetView3DFrame());
  ASSERT_TRUE(fa && fb);
  // "Zoom In" chosen in b's menu zooms b, whichever document is current.
  wxCommandEvent zoom(wxEVT_MENU, kId3DZoomIn);
  fb->GetCanvas()->GetEventHandler()->ProcessEvent(zoom);
  EXPECT_FLOAT_EQ(fb->GetCanvas()->Camera().zoom, 1.2f);
  EXPECT_FLOAT_EQ(fa->GetCanvas()->Camera().zoom, 1.0f);
  for (CWGLFrame* f : {fa, fb}) {
    f->GetCanvas()->SetDocument(nullptr);
    delete f;
  }
}

TEST(View3DLaunch, HeightsChangedInTheDialogReachThePicture) {
  DialogRun run;
  OpenedLayout layout(TwoLayerLibrary());
  ASSERT_TRUE(layout.ok);
  // Turning wireframes off gives solid faces, so the coloured rows can be counted.
  g_answer = [](CWDlg3DLayersSet& dlg) {
    // Solid faces, ten units for every layer.
    dlg.SetTopBottomWireframe(false);
    dlg.SetSideWireframe(false);
    dynamic_cast<wxTextCtrl*>(dlg.FindWindow("text_ctrl_3dlayers_height"))->ChangeValue("10");
    Press(dlg, "ctrl_3d_height_all_layers_btn");
    Press(dlg, "wxID_OK");
    return wxID_OK;
  };
  Show3DView(layout.doc.get());
  auto* frame = dynamic_cast<CWGLFrame*>(layout.doc->GetView3DFrame());
  ASSERT_NE(frame, nullptr);
  CW3DCanvas* canvas = frame->GetCanvas();
  // The client size and projection are set before the first picture so that the pixel counts do
  // not depend on the frame's default size.
  frame->SetClientSize(400, 300);
  ASSERT_TRUE(WaitShown(canvas));
  canvas->InitProjection();
  EXPECT_FLOAT_EQ(layout.doc->GetLayerStatus(1, 0)->height, 10);
  // With every layer 10 high, layer 2 stacks on top of layer 1 at z 10.
  EXPECT_FLOAT_EQ(layout.doc->GetLayerStatus(2, 0)->zLevel, 10);
  canvas->HandleKey('l');
  // Six steps turn the view to the side, so layer heights show as rows of pixels.
  for (int i = 0; i < 6; ++i) canvas->HandleKey(WXK_DOWN);  // seen from the side
  Picture before;
  ASSERT_TRUE(before.Take(*canvas));
  const int greenBefore = before.RowsWith('g');
  EXPECT_GT(greenBefore, 0);

  // Options: layer 2 three times as high.
  g_answer = [](CWDlg3DLayersSet& dlg) {
    const int row = RowOf(dlg, 2);
    EXPECT_GE(row, 0);
    // Column 4 holds the height.
    dlg.GetGrid()->SetCellValue(row, 4, "30");
    dlg.SetTopBottomWireframe(false);
    dlg.SetSideWireframe(false);
    Press(dlg, "wxID_OK");
    return wxID_OK;
  };
  Set3DViewOptions(layout.doc.get());
  EXPECT_FLOAT_EQ(layout.doc->GetLayerStatus(2, 0)->height, 30);
  Picture after;
  ASSERT_TRUE(after.Take(*canvas));
  // Tripling layer 2's height is expected to more than double its green rows. Layer 1 is
  // unchanged, so its red rows stay the same.
  EXPECT_GT(after.RowsWith('g'), greenBefore * 2);
  EXPECT_EQ(after.RowsWith('r'), before.RowsWith('r'));
  canvas->SetDocument(nullptr);
  delete frame;
}

TEST(Dlg3DLayersSet, LayersFileRoundTripsThroughTheDialog) {
  DialogRun run;
  OpenedLayout layout(TwoLayerLibrary());
  ASSERT_TRUE(layout.ok);
  TempDir dir;
  const std::string path = dir.Path("layers3d.csv");
  // The chooser returns the same path for both writing and reading.
  CWDlg3DLayersSet::SetFileChooser([&](wxWindow*, bool) { return wxString::FromUTF8(path); });
  CWDlg3DLayersSet dlg(nullptr);
  ASSERT_TRUE(dlg.IsLoaded());
  dlg.SetDocument(layout.doc.get());
  dlg.SetLayers(&layout.doc->GetLayerSet());
  dlg.FillGrid();
  wxGrid* grid = dlg.GetGrid();
  const int r2 = RowOf(dlg, 2);
  ASSERT_GE(r2, 0);
  grid->SetCellValue(r2, 4, "2.5");
  // Column 1 holds visibility, and "0" hides the layer.
  grid->SetCellValue(r2, 1, "0");
  Press(dlg, "btn_3d_write_layers");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Z-Order, Height, Z-Level"), std::string::npos);
  // The row for layer 2 ends with the height 2.5, followed by 1 in the next field.
  EXPECT_NE(text.str().find(",2.5,1\n"), std::string::npos) << text.str();

  // Changed in the grid, then read back: the file's values return, in the
  // grid, the copies and the document at once.
  grid->SetCellValue(r2, 4, "7");
  grid->SetCellValue(r2, 1, "1");
  // Copies the grid into the dialog's layer copies, so 7 shows there until the file is read back.
  dlg.CollectLayers();
  EXPECT_FLOAT_EQ(dlg.FindLayerCopy(2, 0)->height, 7);
  Press(dlg, "btn_3d_read_layers");
  double shown = 0;
  EXPECT_TRUE(grid->GetCellValue(r2, 4).ToCDouble(&shown));
  EXPECT_EQ(shown, 2.5);
  EXPECT_EQ(grid->GetCellValue(r2, 1), "0");
  EXPECT_FLOAT_EQ(dlg.FindLayerCopy(2, 0)->height, 2.5f);
  EXPECT_FLOAT_EQ(layout.doc->GetLayerStatus(2, 0)->height, 2.5f);
  // The "0" written to the file hides layer 2 in the document as well.
  EXPECT_FALSE(layout.doc->GetLayerStatus(2, 0)->visible);

  // A row the file format skips is named in one notice; the other rows are
  // applied.
  {
    std::ofstream bad(path);
    // The first line splits into 11 comma fields, counting the empty one after the last comma, and
    // is skipped. The second line has 14 fields: layer 2 in the second field and height 3 in the
    // thirteenth.
    bad << "0,1,0,1,0,1 2 3,4,5 6 7,100,1,\n"
        << "1,2,0,1,0,1 2 3,4,5 6 7,100,1,,0,3,0\n";
  }
  const size_t before = layout.frame.calls.size();
  Press(dlg, "btn_3d_read_layers");
  ASSERT_EQ(layout.frame.calls.size(), before + 1);
  EXPECT_EQ(layout.frame.calls.back().op, "ShowMessage");
  EXPECT_NE(layout.frame.calls.back().text.find("Message|"), std::string::npos) << layout.frame.calls.back().text;
  EXPECT_NE(layout.frame.calls.back().text.find("line 1 (11 fields"), std::string::npos);
  EXPECT_EQ(layout.frame.calls.back().value, 0);
  EXPECT_FLOAT_EQ(layout.doc->GetLayerStatus(2, 0)->height, 3.0f);
  EXPECT_TRUE(layout.doc->GetLayerStatus(2, 0)->visible);

  // Numbers are read for their leading digits: "2x" is layer 2, "4.5m" the
  // height 4.5, "1 2 3 4" the colour 1 2 3.
  {
    std::ofstream leading(path);
    leading << "1,2x,0,1,0,1 2 3 4,4,5 6 7,100,1,,0,4.5m,0\n";
  }
  const size_t calls = layout.frame.calls.size();
  Press(dlg, "btn_3d_read_layers");
  // Numbers with trailing characters are read without any message.
  EXPECT_EQ(layout.frame.calls.size(), calls);
  EXPECT_FLOAT_EQ(layout.doc->GetLayerStatus(2, 0)->height, 4.5f);
  EXPECT_TRUE(layout.doc->GetLayerStatus(2, 0)->fillColor.SameRgb(LayerColour::Rgb(1, 2, 3)));

  // A file that is not there: one message, nothing changes.
  CWDlg3DLayersSet::SetFileChooser([&](wxWindow*, bool) { return wxString::FromUTF8(dir.Path("none.csv")); });
  Press(dlg, "btn_3d_read_layers");
  // Guards against an empty call list before reading the last call.
  EXPECT_EQ(layout.frame.calls.empty() ? "" : layout.frame.calls.back().op, "ShowMessage");
  EXPECT_FLOAT_EQ(layout.doc->GetLayerStatus(2, 0)->height, 4.5f);
}

TEST(Dlg3DLayersSet, GridEditsAndViewOptions) {
  DialogRun run;
  OpenedLayout layout(TwoLayerLibrary());
  ASSERT_TRUE(layout.ok);
  CWDlg3DLayersSet dlg(nullptr);
  ASSERT_TRUE(dlg.IsLoaded());
  dlg.SetLayers(&layout.doc->GetLayerSet());
  dlg.FillGrid();
  wxGrid* grid = dlg.GetGrid();
  // The library has two layers, so the grid has two rows.
  ASSERT_EQ(grid->GetNumberRows(), 2);
  // Rows stack in order whatever their Z-order or visibility.
  grid->SetCellValue(0, 4, "1");
  grid->SetCellValue(1, 4, "2");
  grid->SetCellValue(0, 0, "1");
  grid->SetCellValue(1, 0, "0");
  dlg.CollectLayers();
  EXPECT_FLOAT_EQ(dlg.FindLayerCopy(1, 0)->zLevel, 0);
  // Layer 2 stacks on layer 1's height of 1, even though its z-order of 0 is lower.
  EXPECT_FLOAT_EQ(dlg.FindLayerCopy(2, 0)->zLevel, 1);
  EXPECT_EQ(dlg.FindLayerCopy(1, 0)->zOrder, 1u);
  // Visible toggles on a click of its column only, and its editor opens.
  dlg.Show();
  WaitShown(grid);
  // Column 1 is the visibility column, so this toggles row 0 from visible to hidden.
  dlg.ToggleVisible(0, 1);
  EXPECT_EQ(grid->GetCellValue(0, 1), "0");
  EXPECT_TRUE(grid->IsCellEditControlEnabled());
  EXPECT_EQ(grid->GetGridCursorRow(), 0);
  EXPECT_EQ(grid->GetGridCursorCol(), 1);
  grid->DisableCellEditControl();
  EXPECT_EQ(grid->GetCellValue(0, 1), "0");
  // A click in column 2 leaves visibility as it is.
  dlg.ToggleVisible(0, 2);
  EXPECT_EQ(grid->GetCellValue(0, 1), "0");
  dlg.ToggleVisible(9, 1);  // no such row: nothing
  // A height-for-all text that is not a number changes nothing.
  auto* common = dynamic_cast<wxTextCtrl*>(dlg.FindWindow("text_ctrl_3dlayers_height"));
  ASSERT_NE(common, nullptr);
  common->ChangeValue("abc");
  Press(dlg, "ctrl_3d_height_all_layers_btn");
  // The height-for-all button left row 1's height of "2" unchanged.
  EXPECT_EQ(grid->GetCellValue(1, 4), "2");
  // The view options read back as set; a light field that is not a number
  // reads as 1.
  View3DOptions o;
  o.topBottomWireframe = false;
  o.sideWireframe = true;
  o.rotateAboutOrigin = true;
  o.light[0] = 0.5f;
  o.background = wxColour(10, 20, 30);
  o.showAxis = false;
  dlg.SetViewOptions(o);
  View3DOptions back = dlg.GetViewOptions();
  EXPECT_FALSE(back.topBottomWireframe);
  EXPECT_TRUE(back.sideWireframe);
  EXPECT_TRUE(back.rotateAboutOrigin);
  EXPECT_FLOAT_EQ(back.light[0], 0.5f);
  EXPECT_EQ(back.background, wxColour(10, 20, 30));
  EXPECT_FALSE(back.showAxis);
  dynamic_cast<wxTextCtrl*>(dlg.FindWindow("text_ctrl_light_y"))->ChangeValue("x");
  // Light Y was set to "x", which is not a number, so it reads as 1.
  EXPECT_FLOAT_EQ(dlg.GetLightY(), 1.0f);
}

}  // namespace
