// The drawing thread under a display, with the real main frame and documents
// opened through the document manager: partial pictures while a large layout
// draws, the finished picture equal to the one drawn on the GUI thread, pause
// and resume, stop, closing and quitting while drawing, two canvases at once.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/docview.h>
#include <wx/evtloop.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "app/shell/BriselApp.h"
#include "app/shell/MainFrame.h"
#include "XRC_resource/DialogResources.h"
#include "document/BriselDoc.h"
#include "support/DialogAnswers.h"
#include "support/GdsBuilder.h"
#include "support/GuiTest.h"
#include "support/TempDir.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"
#include "view/DravikThd.h"
#include "view/PaintImage.h"

namespace {

using Clock = std::chrono::steady_clock;

void Flush() {
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

// Runs the event loop (timers included) until the test holds or the time is
// up; true when it held.
bool RunUntil(const std::function<bool()>& test, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  while (!test()) {
    if (Clock::now() > end) return false;
    while (loop.Pending()) loop.Dispatch();
    Flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void RunFor(double seconds) {
  RunUntil([] { return false; }, seconds);
}

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDialogResources();
    manager = new wxDocManager;
    RegisterLayoutTemplates(manager);
    frame = CreateMainFrame(manager);
    frame->SetQuestionHook([](const wxString&, const wxString&, long) { return wxOK; });
    frame->Show(true);
  }
  void TearDown() override {
    manager->CloseDocuments(true);
    delete frame;
    Flush();
    delete manager;
  }

  // Opens a layout file; its canvas, sized for the test, has not drawn yet.
  CWBriselScrWindow* Open(const std::string& name, const std::vector<unsigned char>& bytes,
                          wxDocument** docOut = nullptr) {
    const std::string path = dir.Write(name, bytes);
    DialogAnswers answers;
    answers.Add(PickInLoadSelection("TOP"));
    wxDocument* doc = manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT);
    if (!doc) return nullptr;
    if (docOut) *docOut = doc;
    auto* view = dynamic_cast<CWBriselView*>(doc->GetFirstView());
    CWBriselScrWindow* canvas = view ? view->GetCanvas() : nullptr;
    if (canvas) {
      view->GetChildFrame()->SetClientSize(420, 300);
      canvas->SetSize(420, 300);
    }
    return canvas;
  }

  // What a paint of the window does (paint events of windows that Xvfb has
  // not mapped yet would not come).
  static void Paint(CWBriselScrWindow* canvas) {
    wxClientDC dc(canvas);
    canvas->OnDraw(dc);
    Flush();
  }

  // The picture drawn on the GUI thread.
  static PixelBuffer DrawSynchronously(CWBriselScrWindow* canvas) {
    canvas->SetProgressive(false);
    canvas->Redraw();
    Paint(canvas);
    EXPECT_TRUE(RunUntil([&] { return canvas->HasKeptPicture(); }, 30));
    canvas->SetProgressive(true);
    return canvas->GetKeptPixels();
  }

  static bool Finished(CWBriselScrWindow* canvas) { return !canvas->IsDrawing() && canvas->HasKeptPicture(); }

  static bool AllBackground(const PixelBuffer& p, PaintColour bg) {
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x)
        if (p.At(x, y) != bg) return false;
    return true;
  }

  std::string Field(int i) { return frame->GetStatusBar()->GetStatusText(i).utf8_string(); }

  TempDir dir;
  wxDocManager* manager = nullptr;
  CWMainFrame* frame = nullptr;
};

constexpr PaintColour kBackground = PaintRGB(192, 192, 192);

TEST_F(Drawing, ShowsPartialPicturesThenEndsEqualToTheSynchronousPicture) {
  CWBriselScrWindow* canvas = Open("heavy.gds", HeavyLayout(150));
  ASSERT_NE(canvas, nullptr);
  const auto t0 = Clock::now();
  const PixelBuffer synchronous = DrawSynchronously(canvas);
  const double syncSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  ASSERT_FALSE(AllBackground(synchronous, kBackground));
  std::printf("synchronous drawing %.3f s\n", syncSeconds);

  canvas->Redraw();
  Paint(canvas);
  ASSERT_TRUE(canvas->HasDrawingThread());
  EXPECT_TRUE(canvas->IsDrawing());
  EXPECT_EQ(Field(2), "drawing...use Pause(F7)/Stop(F8)..");
  // While it draws the window shows the background until the first copy.
  ASSERT_TRUE(canvas->HasKeptPicture());
  EXPECT_TRUE(AllBackground(canvas->GetKeptPixels(), kBackground));

  // Held half-way, the timer keeps showing the picture as far as it got.
  RunFor(std::min(0.2, syncSeconds / 4));
  bool paused = false;
  ASSERT_TRUE(canvas->PauseResumeDrawing(&paused));
  EXPECT_TRUE(paused);
  ASSERT_TRUE(RunUntil([&] { return canvas->GetProgressCopies() >= 2; }, 5));
  EXPECT_TRUE(canvas->HasDrawingThread());
  const PixelBuffer partial = canvas->GetKeptPixels();
  EXPECT_NE(partial, synchronous);
  EXPECT_FALSE(AllBackground(partial, kBackground));

  ASSERT_TRUE(canvas->PauseResumeDrawing(&paused));
  EXPECT_FALSE(paused);
  ASSERT_TRUE(RunUntil([&] { return Finished(canvas); }, 60));
  EXPECT_FALSE(canvas->HasDrawingThread());
  EXPECT_TRUE(canvas->GetKeptPixels() == synchronous) << "progressive and synchronous pictures differ";
  EXPECT_EQ(Field(2).rfind("Refresh ", 0), 0u) << Field(2);

  // A later paint only copies the kept picture.
  Paint(canvas);
  EXPECT_FALSE(canvas->IsDrawing());
}

TEST_F(Drawing, StopEndsTheThreadAndKeepsThePictureAsFarAsItWasShown) {
  CWBriselScrWindow* canvas = Open("heavy.gds", HeavyLayout(150));
  ASSERT_NE(canvas, nullptr);
  const PixelBuffer synchronous = DrawSynchronously(canvas);
  canvas->Redraw();
  Paint(canvas);
  ASSERT_TRUE(canvas->HasDrawingThread());
  bool paused = false;
  RunFor(0.1);
  canvas->PauseResumeDrawing(&paused);
  ASSERT_TRUE(RunUntil([&] { return canvas->GetProgressCopies() >= 1; }, 5));
  const PixelBuffer shown = canvas->GetKeptPixels();
  // Stop while paused.
  const auto t0 = Clock::now();
  EXPECT_TRUE(canvas->StopDrawing());
  const double latency = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("stop latency %.4f s\n", latency);
  // A stop that did not end a paused drawing would wait for ever; a
  // loaded two-processor machine under the sanitizers needs more than a
  // second merely to join the thread, so the bound only catches a hang.
  EXPECT_LT(latency, 10.0);
  EXPECT_FALSE(canvas->HasDrawingThread());
  EXPECT_FALSE(canvas->IsDrawing());
  EXPECT_TRUE(canvas->HasKeptPicture());
  EXPECT_TRUE(canvas->GetKeptPixels() == shown);
  EXPECT_NE(canvas->GetKeptPixels(), synchronous);
  // The stopped picture stays; nothing draws again until the picture is dropped.
  RunFor(0.2);
  Paint(canvas);
  EXPECT_FALSE(canvas->IsDrawing());
  EXPECT_FALSE(canvas->StopDrawing());
  bool unused;
  EXPECT_FALSE(canvas->PauseResumeDrawing(&unused));
}

TEST_F(Drawing, ChangingTheDisplayStopsTheDrawingAndDrawsAgain) {
  CWBriselScrWindow* canvas = Open("heavy.gds", HeavyLayout(150));
  ASSERT_NE(canvas, nullptr);
  Paint(canvas);
  ASSERT_TRUE(canvas->HasDrawingThread());
  RunFor(0.05);
  canvas->ToggleText();  // stops, drops the picture, repaints
  EXPECT_FALSE(canvas->GetShowText());
  ASSERT_TRUE(RunUntil([&] { return Finished(canvas); }, 60));
  const PixelBuffer noText = canvas->GetKeptPixels();
  canvas->ToggleText();
  ASSERT_TRUE(RunUntil([&] { return Finished(canvas); }, 60));
  EXPECT_NE(canvas->GetKeptPixels(), noText);
}

TEST_F(Drawing, ClosingTheDocumentOrTheProgramWhileDrawingIsClean) {
  wxDocument* doc = nullptr;
  CWBriselScrWindow* canvas = Open("heavy.gds", HeavyLayout(150), &doc);
  ASSERT_NE(canvas, nullptr);
  Paint(canvas);
  ASSERT_TRUE(canvas->HasDrawingThread());
  RunFor(0.05);
  EXPECT_TRUE(manager->CloseDocument(doc, true));
  Flush();
  EXPECT_TRUE(manager->GetDocuments().IsEmpty());

  // Paused in the middle when the program ends (TearDown deletes the frame
  // with the document still open).
  CWBriselScrWindow* second = Open("heavy2.gds", HeavyLayout(150, 100));
  ASSERT_NE(second, nullptr);
  Paint(second);
  ASSERT_TRUE(second->HasDrawingThread());
  bool paused = false;
  second->PauseResumeDrawing(&paused);
  EXPECT_TRUE(paused);
  CWDravikThd::StopAll();
  EXPECT_TRUE(second->HasDrawingThread());  // stopped, not yet collected
  RunFor(0.05);
}

TEST_F(Drawing, TwoDocumentsDrawAtOnceEachRight) {
  CWBriselScrWindow* a = Open("a.gds", HeavyLayout(45));
  CWBriselScrWindow* b = Open("b.gds", HeavyLayout(40, 5000));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->GetTimerId(), b->GetTimerId());
  EXPECT_LT(a->GetTimerId(), 0);
  EXPECT_LT(b->GetTimerId(), 0);
  const PixelBuffer syncA = DrawSynchronously(a);
  const PixelBuffer syncB = DrawSynchronously(b);
  EXPECT_NE(syncA, syncB);
  a->Redraw();
  b->Redraw();
  Paint(a);
  Paint(b);
  ASSERT_TRUE(a->HasDrawingThread());
  ASSERT_TRUE(b->HasDrawingThread());
  ASSERT_TRUE(RunUntil([&] { return Finished(a) && Finished(b); }, 60));
  EXPECT_TRUE(a->GetKeptPixels() == syncA);
  EXPECT_TRUE(b->GetKeptPixels() == syncB);
}

}  // namespace

namespace {

TEST_F(Drawing, TheFrameIsBusyWhileDrawingAndADrawingStoppedAtOnceShowsTheGrid) {
  frame->SetDrawGrid(true);
  CWBriselScrWindow* canvas = Open("heavy.gds", HeavyLayout(150));
  ASSERT_NE(canvas, nullptr);
  Paint(canvas);
  ASSERT_TRUE(canvas->HasDrawingThread());
  EXPECT_TRUE(frame->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR));
  // Stopped before the first timer copy: the grid is shown over the
  // background all the same.
  ASSERT_TRUE(canvas->StopDrawing());
  ASSERT_EQ(canvas->GetProgressCopies(), 0);
  const PixelBuffer& shown = canvas->GetKeptPixels();
  int grid = 0;
  for (int y = 0; y < shown.Height(); ++y)
    for (int x = 0; x < shown.Width(); ++x) grid += shown.At(x, y) == PaintRGB(0, 0, 128);
  EXPECT_GT(grid, 20);
  EXPECT_FALSE(frame->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR));
}

TEST_F(Drawing, ADrawingThreadThatCannotBeMadeIsReported) {
  CWBriselScrWindow* canvas = Open("heavy.gds", HeavyLayout(20));
  ASSERT_NE(canvas, nullptr);
  guitest::ClearLog();
  CWDravikThd::SetCreateHook([] { return false; });
  Paint(canvas);
  CWDravikThd::SetCreateHook(nullptr);
  EXPECT_FALSE(canvas->HasDrawingThread());
  EXPECT_FALSE(canvas->IsDrawing());
  EXPECT_TRUE(guitest::LogContains("Can't create draw!"));
  EXPECT_FALSE(guitest::LogContains("Can't start drawing!"));
  EXPECT_FALSE(frame->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR));
  // The next drawing, once the picture is dropped, runs.
  canvas->Redraw();
  Paint(canvas);
  EXPECT_TRUE(canvas->HasDrawingThread());
  ASSERT_TRUE(RunUntil([&] { return Finished(canvas); }, 60));
}

TEST_F(Drawing, AWindowGrownAfterASynchronousDrawingShowsBackgroundAndGridAroundThePicture) {
  frame->SetDrawGrid(true);
  CWBriselScrWindow* canvas = Open("heavy.gds", HeavyLayout(20));
  ASSERT_NE(canvas, nullptr);
  const PixelBuffer picture = DrawSynchronously(canvas);
  canvas->SetProgressive(false);
  canvas->SetSize(620, 420);
  ASSERT_TRUE(canvas->HasKeptPicture());
  wxBitmap target(620, 420);
  {
    wxMemoryDC dc(target);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    canvas->OnDraw(dc);
  }
  PixelBuffer shown;
  ImageToPixelBuffer(target.ConvertToImage(), shown);
  // The kept picture is unchanged, at its old size.
  EXPECT_EQ(canvas->GetKeptPixels().Width(), picture.Width());
  int grid = 0, background = 0;
  for (int y = 0; y < 420; ++y)
    for (int x = picture.Width(); x < 620; ++x) {
      grid += shown.At(x, y) == PaintRGB(0, 0, 128);
      background += shown.At(x, y) == kBackground;
    }
  EXPECT_GT(grid, 5);
  EXPECT_GT(background, 1000);
  // Drawn for a page, the canvas takes the mode's cursor back (also where
  // the paint only copies the kept picture).
  canvas->SetProgressive(true);
  canvas->SetCursor(*wxHOURGLASS_CURSOR);
  {
    wxMemoryDC dc(target);
    canvas->DrawWithModeCursor(dc);
  }
  EXPECT_TRUE(canvas->GetCursor().IsSameAs(frame->GetModeCursor()));
}

TEST_F(Drawing, ASetZoomScaleIsANewHistoryEntryWithinTheBounds) {
  CWBriselScrWindow* canvas = Open("heavy.gds", HeavyLayout(20));
  ASSERT_NE(canvas, nullptr);
  DrawSynchronously(canvas);
  const CViewTransformer fit = canvas->GetViewState().Current();
  canvas->SetZoomScale(5e9);
  const ViewState& state = canvas->GetViewState();
  ASSERT_EQ(state.history.Count(), 2);
  EXPECT_EQ(state.history.Index(), 1);
  EXPECT_EQ(state.Current().scaleX, 1e9);
  EXPECT_EQ(state.Current().scaleY, 1e9);
  EXPECT_EQ(state.Current().offsetX, fit.offsetX);
  canvas->SetZoomScale(0);
  EXPECT_EQ(state.Current().scaleX, 1e-5);
  canvas->SetZoomScale(std::nan(""));
  EXPECT_EQ(state.history.Count(), 3);
}

}  // namespace
