// The view commands of the main frame sent as menu and tool events to the
// real frame with an open document: zoom history, fit, refresh, array and
// element display styles, the depth slider, the zoom box, the grid tools,
// the settings pushed to every view, closing and the status bar.
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include <string>
#include <vector>

#include "app/shell/MenuIds.h"
#include "support/ShellWindowFixture.h"
#include "document/BriselDoc.h"

namespace {

// TOP places a 5 x 5 array of a square cell and carries one text.
std::vector<unsigned char> ArrayChip() {
  GdsBuilder g;
  g.Header().BgnLib().LibName("ARR").Units(0.001, 1e-9);
  g.BgnStr().StrName("CELL").Rect(1, 0, 0, 0, 400, 400).EndStr();
  g.BgnStr().StrName("TOP");
  g.ARef().SName("CELL").ColRow(5, 5).XY({{0, 0}, {3500, 0}, {0, 3500}}).EndEl();
  g.Text().Layer(2).TextType(0).XY({{1700, 1700}}).StringRec("net_a").EndEl();
  g.EndStr();
  g.EndLib();
  return g.Take();
}

class ViewCommands : public ShellWindow {
 protected:
  // The picture the canvas shows once its drawing has finished.
  const PixelBuffer& Drawn(CWBriselScrWindow* canvas) {
    ShellWindow::Drawn(canvas);
    EXPECT_TRUE(canvas->HasKeptPicture());
    EXPECT_FALSE(canvas->IsDrawing());
    return canvas->GetKeptPixels();
  }
  // The pictures here show the layout alone: no axis scales, no origin mark.
  void SetUp() override {
    ShellWindow::SetUp();
    frame->SetDrawAxis(false);
    frame->SetDrawOrigin(false);
  }
  static int InkPixels(const PixelBuffer& picture) {
    int n = 0;
    const PaintColour bg = picture.At(0, 0);
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) n += picture.At(x, y) != bg;
    return n;
  }
  bool ToolEnabled(ToolbarPane pane, int id) { return frame->GetToolbar(pane)->GetToolEnabled(id); }
  bool ToolPressed(ToolbarPane pane, int id) { return frame->GetToolbar(pane)->GetToolToggled(id); }
  std::vector<std::string> ZoomEntries() {
    std::vector<std::string> out;
    for (const wxString& s : frame->GetZoomCombo()->GetStrings()) out.push_back(s.utf8_string());
    return out;
  }
};

TEST_F(ViewCommands, ZoomCommandsWalkTheHistoryAndThePreviousAndNextToolsFollowIt) {
  CWBriselScrWindow* canvas = Canvas(OpenChip());
  ASSERT_NE(canvas, nullptr);
  const PixelBuffer fitted = Drawn(canvas);
  const ZoomHistory& history = canvas->GetViewState().history;
  EXPECT_EQ(history.Count(), 1);
  EXPECT_EQ(frame->GetZoomCombo()->GetValue(), "100%");
  EXPECT_FALSE(ToolEnabled(kTbDisplay, ID_TOOL_PREVIOUS));
  EXPECT_FALSE(ToolEnabled(kTbDisplay, ID_TOOL_NEXT));

  // In by two about the centre: one more state, the picture magnified, and
  // after the drawing Previous is on (the drawing state turned it off).
  Command(ID_ZOOM_IN2X);
  const PixelBuffer zoomed = Drawn(canvas);
  ASSERT_EQ(history.Count(), 2);
  EXPECT_EQ(history.Index(), 1);
  EXPECT_NEAR(history.Current().scaleX, 2.0, 0.02);
  EXPECT_NE(zoomed, fitted);
  EXPECT_TRUE(ToolEnabled(kTbDisplay, ID_TOOL_PREVIOUS));
  EXPECT_FALSE(ToolEnabled(kTbDisplay, ID_TOOL_NEXT));
  EXPECT_EQ(frame->GetZoomCombo()->GetValue().Left(2), "19");

  // Back to the fit state gives the fitted picture pixel for pixel.
  Command(ID_TOOL_PREVIOUS);
  EXPECT_EQ(Drawn(canvas), fitted);
  EXPECT_EQ(history.Index(), 0);
  EXPECT_FALSE(ToolEnabled(kTbDisplay, ID_TOOL_PREVIOUS));
  EXPECT_TRUE(ToolEnabled(kTbDisplay, ID_TOOL_NEXT));
  EXPECT_EQ(frame->GetZoomCombo()->GetValue(), "100%");
  Command(ID_TOOL_NEXT);
  EXPECT_EQ(Drawn(canvas), zoomed);
  EXPECT_EQ(history.Index(), 1);

  // A zoom from an earlier state goes in right after it; the later state
  // stays reachable with Next.
  Command(ID_TOOL_PREVIOUS);
  Command(ID_TOOL_ZOOMOUT2);
  Drawn(canvas);
  EXPECT_EQ(history.Count(), 3);
  EXPECT_EQ(history.Index(), 1);
  EXPECT_NEAR(history.Current().scaleX, 0.5, 0.01);
  EXPECT_TRUE(ToolEnabled(kTbDisplay, ID_TOOL_NEXT));

  // Fit empties the zoom box and starts the history again.
  Command(ID_ZOOM_FIT);
  EXPECT_EQ(Drawn(canvas), fitted);
  EXPECT_EQ(history.Count(), 1);
  EXPECT_EQ(ZoomEntries(), std::vector<std::string>{"100%"});
  EXPECT_FALSE(ToolEnabled(kTbDisplay, ID_TOOL_PREVIOUS));
  EXPECT_FALSE(ToolEnabled(kTbDisplay, ID_TOOL_NEXT));
}

TEST_F(ViewCommands, DisplayStyleCommandsChangeThePictureTheToolsAndTheMenus) {
  CWBriselScrWindow* canvas = Canvas(Open("arr.gds", ArrayChip()));
  ASSERT_NE(canvas, nullptr);
  const PixelBuffer start = Drawn(canvas);
  struct Row {
    int command;
    int arrayMode;
    bool text, outline;
  } rows[] = {
      {ID_ARRAY_EDGES, 1, true, true},    {ID_TOOL_ARROUTLINE, 2, true, true}, {ID_TOOL_ARRFILL, 0, true, true},
      {ID_ARRAY_OUTLINE, 2, true, true},  {ID_ARRAY_FILL, 0, true, true},      {ID_VIEW_TEXT, 0, false, true},
      {ID_TOOL_TEXT, 0, true, true},      {ID_VIEW_FILL_MODE, 0, true, false}, {ID_TOOL_FILLMODE, 0, true, true},
      {ID_TOOL_ARREDGE, 1, true, true},   {ID_ARRAY_FILL, 0, true, true},
  };
  std::vector<int> ink[3];
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    Command(r.command);
    const PixelBuffer& picture = Drawn(canvas);
    EXPECT_EQ(static_cast<int>(canvas->GetArrayDisplayMode()), r.arrayMode);
    EXPECT_EQ(canvas->GetShowText(), r.text);
    EXPECT_EQ(canvas->GetOutlineOnly(), r.outline);
    EXPECT_TRUE(ToolPressed(kTbArrView, ID_TOOL_ARRFILL + r.arrayMode));
    EXPECT_EQ(ToolPressed(kTbViewSty, ID_TOOL_TEXT), r.text);
    EXPECT_EQ(ToolPressed(kTbViewSty, ID_TOOL_FILLMODE), r.outline);
    EXPECT_TRUE(Item(ID_ARRAY_FILL + r.arrayMode)->IsChecked());
    EXPECT_EQ(Item(ID_VIEW_TEXT)->IsChecked(), r.text);
    EXPECT_EQ(Item(ID_VIEW_FILL_MODE)->IsChecked(), r.outline);
    if (r.text && r.outline) ink[r.arrayMode].push_back(InkPixels(picture));
    // Text off or filled shapes draw something else than the start.
    if (!r.text || !r.outline) {
      EXPECT_NE(picture, start);
    }
  }
  // Every array mode draws its own picture, the same one each time.
  for (const auto& counts : ink) {
    ASSERT_FALSE(counts.empty());
    for (int n : counts) EXPECT_EQ(n, counts.front());
  }
  EXPECT_LT(ink[1].front(), ink[0].front());
  EXPECT_NE(ink[2].front(), ink[0].front());
  EXPECT_NE(ink[2].front(), ink[1].front());
  EXPECT_EQ(Drawn(canvas), start);
}

TEST_F(ViewCommands, RefreshShowsTheDocumentAsItIsNowButLeavesARunningDrawingAlone) {
  wxDocument* doc = OpenChip();
  CWBriselScrWindow* canvas = Canvas(doc);
  ASSERT_NE(canvas, nullptr);
  ASSERT_GT(InkPixels(Drawn(canvas)), 0);
  // Layers hidden behind the canvas's back: the kept picture still shows
  // them until Refresh.
  for (auto& entry : static_cast<CWBriselDoc*>(doc)->GetLayerSet()) entry.second->visible = false;
  canvas->Refresh();
  Settle();
  EXPECT_GT(InkPixels(Drawn(canvas)), 0);
  Command(ID_VIEW_REFRESH);
  EXPECT_EQ(InkPixels(Drawn(canvas)), 0);

  // While a drawing thread exists, Refresh and Fit do nothing (the thread
  // and its history stay as they were). A finished thread stays until its
  // end event is handled, so no event may be handled in between.
  CWBriselScrWindow* heavy = Canvas(Open("heavy.gds", HeavyLayout(20)));
  ASSERT_NE(heavy, nullptr);
  Drawn(heavy);
  heavy->ZoomIn2x();
  heavy->Update();  // the paint starts the drawing thread
  ASSERT_TRUE(heavy->HasDrawingThread());
  for (int id : {ID_VIEW_REFRESH, ID_TOOL_FIT}) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->ProcessWindowEvent(event);
    EXPECT_TRUE(heavy->HasDrawingThread()) << id;
    EXPECT_EQ(heavy->GetViewState().history.Count(), 2) << id;
  }
  Drawn(heavy);
}

TEST_F(ViewCommands, DepthSliderSetsTheDepthOfFrameLabelAndCanvas) {
  CWBriselScrWindow* canvas = Canvas(OpenChip());
  ASSERT_NE(canvas, nullptr);
  const PixelBuffer all = Drawn(canvas);
  wxSlider* slider = frame->GetDepthSlider();
  ASSERT_TRUE(slider->IsEnabled());

  // The open gave the slider the chip's two levels; 0 changes nothing.
  EXPECT_EQ(slider->GetMax(), 2);
  frame->SetDepthRange(0);
  EXPECT_EQ(slider->GetMax(), 2);
  frame->SetDepthRange(6);
  EXPECT_EQ(slider->GetMax(), 6);

  // The slider's own event, as the toolkit sends it when the thumb stops.
  slider->SetValue(1);
  wxScrollEvent moved(wxEVT_SCROLL_CHANGED, ID_DEPTH_SLIDER, 1);
  moved.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(moved);
  EXPECT_EQ(frame->GetDepth(), 1);
  EXPECT_EQ(canvas->GetDepth(), 1);
  EXPECT_EQ(frame->GetDepthLabel()->GetLabel(), "1");
  // Depth 1 leaves out the placed cell.
  EXPECT_LT(InkPixels(Drawn(canvas)), InkPixels(all));

  slider->SetValue(4);
  wxScrollEvent released(wxEVT_SCROLL_THUMBRELEASE, ID_DEPTH_SLIDER, 4);
  released.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(released);
  EXPECT_EQ(frame->GetDepth(), 4);
  EXPECT_EQ(canvas->GetDepth(), 4);
  EXPECT_EQ(frame->GetDepthLabel()->GetLabel(), "4");
  EXPECT_EQ(Drawn(canvas), all);

  // The document's services: slider, depth and label; depth and label only.
  frame->SetDepth(3);
  EXPECT_EQ(slider->GetValue(), 3);
  EXPECT_EQ(frame->GetDepth(), 3);
  frame->SetDepthValue(5);
  EXPECT_EQ(slider->GetValue(), 3);
  EXPECT_EQ(frame->GetDepth(), 5);
  EXPECT_EQ(frame->GetDepthLabel()->GetLabel(), "5");
}

TEST_F(ViewCommands, ZoomBoxShowsWholePercentsAndKeepsSixteenEntriesWithTheFirst) {
  frame->ShowZoomPercent(99.9);
  EXPECT_EQ(ZoomEntries(), std::vector<std::string>{"99%"});
  frame->ShowZoomPercent(250.0);
  frame->ShowZoomPercent(99.2);  // already listed: only selected
  EXPECT_EQ(ZoomEntries().size(), 2u);
  EXPECT_EQ(frame->GetZoomCombo()->GetSelection(), 0);
  for (int i = 0; i < 20; ++i) frame->ShowZoomPercent(1000.0 + i);
  std::vector<std::string> entries = ZoomEntries();
  ASSERT_EQ(entries.size(), 16u);
  EXPECT_EQ(entries.front(), "99%");
  EXPECT_EQ(entries.back(), "1019%");
  EXPECT_EQ(frame->GetZoomCombo()->GetSelection(), 15);
  // Numbers no int holds do not overflow the text.
  frame->ShowZoomPercent(1e300);
  EXPECT_EQ(frame->GetZoomCombo()->GetValue(), "2147483647%");
}

TEST_F(ViewCommands, SettingsReachEveryViewAndOnlyTheFirstDrawsProgressively) {
  CWBriselScrWindow* first = Canvas(OpenChip());
  CWBriselScrWindow* second = Canvas(Open("arr.gds", ArrayChip()));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Drawn(second);
  frame->SetBgColour(wxColour(10, 20, 30));
  frame->ApplyViewSettings();
  EXPECT_TRUE(first->GetProgressive());
  EXPECT_FALSE(second->GetProgressive());
  EXPECT_FALSE(second->HasKeptPicture());
  for (CWBriselScrWindow* canvas : {first, second}) EXPECT_EQ(canvas->GetBgColour(), wxColour(10, 20, 30));
  // The second child frame is the one shown.
  EXPECT_EQ(Drawn(second).At(0, 0), PaintRGB(10, 20, 30));
}

TEST_F(ViewCommands, GridToolsDoubleHalveAndSwitchTheGrid) {
  ASSERT_NE(OpenChip(), nullptr);
  ASSERT_FLOAT_EQ(frame->GetGridSpacing(), 10.0f);
  Command(ID_TOOL_COARSEGRID);
  EXPECT_FLOAT_EQ(frame->GetGridSpacing(), 20.0f);
  Command(ID_TOOL_FINERGRID);
  EXPECT_FLOAT_EQ(frame->GetGridSpacing(), 10.0f);
  EXPECT_FALSE(frame->GetDrawGrid());
  Command(ID_TOOL_GRIDONOFF);
  EXPECT_TRUE(frame->GetDrawGrid());
  Command(ID_TOOL_GRIDONOFF);
  EXPECT_FALSE(frame->GetDrawGrid());
  // Halving never reaches zero: the smallest spacing stays.
  wxCommandEvent finer(wxEVT_MENU, ID_TOOL_FINERGRID);
  for (int i = 0; i < 200; ++i) frame->ProcessWindowEvent(finer);
  EXPECT_GT(frame->GetGridSpacing(), 0.0f);
}

TEST_F(ViewCommands, CloseAllClosesEveryDocumentAndTurnsTheDocumentControlsOff) {
  ASSERT_NE(OpenChip(), nullptr);
  ASSERT_NE(Open("arr.gds", ArrayChip()), nullptr);
  ASSERT_NE(Open("two.gds", SmallChip()), nullptr);
  ASSERT_EQ(manager->GetDocuments().GetCount(), 3u);
  frame->GetStatusBar()->SetStatusText("1 um", 1);
  Command(ID_FILE_CLOSE_ALL);
  EXPECT_TRUE(manager->GetDocuments().IsEmpty());
  EXPECT_FALSE(Item(ID_FILE_CLOSE)->IsEnabled());
  EXPECT_FALSE(ToolEnabled(kTbDisplay, ID_TOOL_FIT));
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "");
  // Nothing to act on: the view commands (and Ctrl+L, whose key works
  // without a document) do nothing; the last canvas is forgotten.
  EXPECT_EQ(frame->GetCurrentCanvas(), nullptr);
  for (int id : {ID_ZOOM_FIT, ID_ZOOM_IN2X, ID_TOOL_PREVIOUS, ID_ARRAY_EDGES, ID_VIEW_TEXT, ID_VIEW_REFRESH, ID_SET_LAYERS})
    Command(id);
}

TEST_F(ViewCommands, StatusBarItemHidesAndShowsTheBar) {
  Command(ID_VIEW_STATUSBAR);
  EXPECT_FALSE(frame->GetStatusBar()->IsShown());
  EXPECT_FALSE(Item(ID_VIEW_STATUSBAR)->IsChecked());
  Command(ID_VIEW_STATUSBAR);
  EXPECT_TRUE(frame->GetStatusBar()->IsShown());
  EXPECT_TRUE(Item(ID_VIEW_STATUSBAR)->IsChecked());
}

TEST_F(ViewCommands, ThreeDViewFirstProbesTheOpenGLLibrary) {
  RecordMessages();
  EXPECT_TRUE(frame->LoadOpenGL());
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(frame->LoadOpenGL("libNoSuchGL.so.7"));
  EXPECT_EQ(messages, std::vector<std::string>{"Load error!: Library libNoSuchGL.so.7 is not loaded!"});
  // An OK box with the toolkit's default icon: the style names none.
  ASSERT_EQ(messageStyles.size(), 1u);
  EXPECT_EQ(messageStyles[0] & (wxOK | wxCANCEL | wxYES_NO), long(wxOK));
  EXPECT_EQ(messageStyles[0] & wxICON_MASK, 0L);
}

}  // namespace
