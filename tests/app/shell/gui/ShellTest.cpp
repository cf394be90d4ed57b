// The application shell under a display: the main frame's status fields and
// options, the progress and resume services, the document templates and the
// command line, and opening a layout file through the document manager.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/dcmemory.h>
#include <wx/docview.h>
#include <wx/arrstr.h>
#include <wx/filefn.h>
#include <wx/settings.h>
#include <wx/statusbr.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "app/shell/BriselApp.h"
#include "app/shell/MainFrame.h"
#include "XRC_resource/DialogResources.h"
#include "document/BriselDoc.h"
#include "support/GdsBuilder.h"
#include "support/DialogAnswers.h"
#include "support/GuiTest.h"
#include "support/TempDir.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"

namespace {

// Runs the queued events and deletes the windows destroyed meanwhile.
void Flush() {
  // Pending events run first, so windows that their handlers destroy are already queued when the
  // idle pass deletes them.
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

// A document manager with the layout templates and a main frame on it, as
// start-up makes them; everything goes at the end of the test.
class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDialogResources();
    manager = new wxDocManager;
    RegisterLayoutTemplates(manager);
    // No main frame may be left over from another test; TearDown checks the same after deleting
    // this one.
    EXPECT_EQ(GetMainFrame(), nullptr);
    frame = CreateMainFrame(manager);
    // Questions that reach this hook are recorded as "caption|message" with their style and
    // answered with `answer`, so a test sets `answer` before the call that asks.
    frame->SetQuestionHook([this](const wxString& message, const wxString& caption, long style) {
      questions.push_back({caption.utf8_string() + "|" + message.utf8_string(), style});
      return answer;
    });
  }
  // Documents are closed, forced, while the frame still exists; then the progress dialog goes,
  // then the frame. Flush deletes the windows destroyed meanwhile, and the manager goes last.
  void TearDown() override {
    manager->CloseDocuments(true);
    frame->CloseProgress();
    delete frame;
    Flush();
    delete manager;
    // Deleting the frame must leave neither a main frame nor a view host behind for the next test.
    EXPECT_EQ(GetMainFrame(), nullptr);
    EXPECT_EQ(ViewHost(), nullptr);
  }
  // Sends the Cancel button's own click event, with the button as its object, as a user's click
  // would; it needs an open progress dialog and fails the test otherwise.
  void PressCancel() {
    wxProgressDialog* dlg = frame->GetProgress();
    ASSERT_NE(dlg, nullptr);
    wxWindow* button = dlg->FindWindow(wxID_CANCEL);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  // Converted to UTF-8 so that fields compare with std::string literals such as "[µm]".
  std::string Field(int i) { return frame->GetStatusBar()->GetStatusText(i).utf8_string(); }

  // One recorded question: caption and message joined by '|', and the style flags the hook
  // received.
  struct Question {
    std::string text;
    long style;
  };
  wxDocManager* manager = nullptr;
  CWMainFrame* frame = nullptr;
  std::vector<Question> questions;
  // Starts as wxYES; tests change it before the call whose question it answers.
  int answer = wxYES;
};

TEST_F(Shell, FrameStartsWithItsDefaultsAtEightyPercentOfTheScreen) {
  EXPECT_EQ(GetMainFrame(), frame);
  EXPECT_EQ(&DocumentHost(), static_cast<IDocumentHost*>(frame));
  EXPECT_FALSE(frame->GetDrawGrid());
  EXPECT_TRUE(frame->GetDrawAxis());
  EXPECT_TRUE(frame->GetDrawOrigin());
  EXPECT_TRUE(frame->GetSkipScan());
  EXPECT_TRUE(frame->GetProgressivePaint());
  EXPECT_TRUE(frame->GetInteractiveLoad());
  EXPECT_FALSE(frame->GetOnlyLoad());
  EXPECT_EQ(frame->GetMode(), InteractionMode::kModeBrowse);
  EXPECT_EQ(frame->GetLoadCondition(), 1);
  EXPECT_EQ(frame->GetMinFeature(), 10);
  EXPECT_EQ(frame->GetGridSpacing(), 10.0f);
  EXPECT_EQ(frame->GetServerPort(), -1);
  EXPECT_EQ(frame->GetBgColour(), wxColour(192, 192, 192));
  EXPECT_EQ(frame->GetAxisColour(), wxColour(0, 0, 128));
  EXPECT_EQ(frame->GetRulerColour(), wxColour(255, 0, 0));
  EXPECT_EQ(frame->Get3DBackgroundColour(), wxColour(0, 0, 0));
  EXPECT_EQ(frame->Get3DAxisColour(), wxColour(255, 255, 255));
  EXPECT_EQ(frame->GetName(), "myFrame");
  wxSize s = frame->GetSize();
  // The frame is 80% of the screen, truncated by the int conversion: a 1920 x 1080 screen gives
  // 1536 x 864.
  EXPECT_EQ(s.x, int(wxSystemSettings::GetMetric(wxSYS_SCREEN_X) * 0.8));
  EXPECT_EQ(s.y, int(wxSystemSettings::GetMetric(wxSYS_SCREEN_Y) * 0.8));
}

TEST_F(Shell, StatusLineHasThreeFieldsAndShowsTextsUnchanged) {
  wxStatusBar* bar = frame->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetFieldsCount(), 3);
  EXPECT_EQ(bar->GetName(), "status_line");
  // The texts are shown as given: "%s" and "%d" are not treated as format directives.
  frame->SetStatusLine("50%s done %d", 0);
  frame->SetStatusLine("[µm]", 1);
  frame->SetStatusLine("drawing...", 2);
  // A null text leaves the field as it was, and the indexes 3 and -1 below are out of range and
  // are dropped.
  frame->SetStatusLine(nullptr, 2);  // nothing
  frame->SetStatusLine("nowhere", 3);  // no such field: dropped, no assertion
  frame->SetStatusLine("nowhere", -1);
  EXPECT_EQ(Field(0), "50%s done %d");
  EXPECT_EQ(Field(1), "[µm]");
  EXPECT_EQ(Field(2), "drawing...");

  // From another thread the texts reach the bar on the GUI thread, in order.
  std::thread drawing([&] {
    // Texts set from another thread do not reach the bar until the GUI thread handles its pending
    // events; the field still shows "drawing..." after the join, and then the later of the two
    // texts.
    frame->SetStatusLine("drawing...use Pause(F7)/Stop(F8)..", 2);
    frame->SetStatusLine("Refresh 0m:01s\n", 2);
  });
  drawing.join();
  EXPECT_EQ(Field(2), "drawing...");
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(Field(2), "Refresh 0m:01s\n");
}

TEST_F(Shell, ProgressWithoutADialogNeverStopsAndAsksNothing) {
  // With no dialog open, progress always says go on, resume answers no, and showing or closing
  // progress does nothing.
  EXPECT_TRUE(frame->UpdateProgress(50));
  EXPECT_FALSE(frame->QueryResume());
  frame->ShowProgress(true);
  frame->CloseProgress();
  EXPECT_TRUE(questions.empty());
}

TEST_F(Shell, SecondProgressDialogReplacesTheFirst) {
  // Progress dialogs among the top-level windows, by title.
  auto open = [] {
    std::vector<std::string> titles;
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* p = dynamic_cast<wxProgressDialog*>(w)) titles.push_back(p->GetTitle().utf8_string());
    return titles;
  };
  // The frame is the dialog's parent.
  wxProgressDialog* first = frame->OpenProgress("Reading", "file.gds", nullptr, 100, kProgressStyle);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetParent(), frame);
  EXPECT_TRUE(frame->UpdateProgress(10));
  frame->OpenProgress("Scanning", "file.gds", 100, kProgressStyle);
  wxProgressDialog* second = frame->GetProgress();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetTitle(), "Scanning");
  // The first dialog is destroyed at once rather than left for idle deletion, so only "Scanning"
  // is among the top-level windows.
  EXPECT_EQ(open(), (std::vector<std::string>{"Scanning"}));  // the first is gone at once
  frame->CloseProgress();
  EXPECT_EQ(frame->GetProgress(), nullptr);
  EXPECT_TRUE(open().empty());
}

TEST_F(Shell, CancelAsksToResumeAndYesGoesOnWhileNoEndsTheDialog) {
  frame->OpenProgress("Reading", "file.gds", 100, kProgressStyle);
  EXPECT_TRUE(frame->UpdateProgress(5));
  // A Cancel makes the next UpdateProgress return false until the resume question is answered.
  PressCancel();
  EXPECT_FALSE(frame->UpdateProgress(10));

  answer = wxYES;
  EXPECT_TRUE(frame->QueryResume());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "Pause|Would you like to resume process?");
  // Yes/No without wxNO_DEFAULT, so Yes is the default, and with no icon.
  EXPECT_EQ(questions[0].style & (wxYES_NO | wxNO_DEFAULT), long(wxYES_NO));
  EXPECT_EQ(questions[0].style & wxICON_MASK, long(wxICON_NONE));
  ASSERT_NE(frame->GetProgress(), nullptr);
  // Answering yes keeps the dialog and re-arms Cancel; answering no below closes the dialog, after
  // which progress goes on as with no dialog.
  EXPECT_TRUE(frame->UpdateProgress(20));  // the Cancel button works again

  PressCancel();
  EXPECT_FALSE(frame->UpdateProgress(30));
  answer = wxNO;
  EXPECT_FALSE(frame->QueryResume());
  EXPECT_EQ(frame->GetProgress(), nullptr);
  EXPECT_TRUE(frame->UpdateProgress(40));  // no dialog: goes on
  frame->CloseProgress();                  // nothing left to close
  EXPECT_EQ(questions.size(), 2u);
}

TEST_F(Shell, AReadReportingOftenShowsItsLastTextAndPercentAndSeesCancelAtOnce) {
  // A big file reports every 128,000 bytes, far more often than the dialog
  // and the bar are repainted: what the read wrote last is what they show
  // once it ends, and a Cancel is never lost between repaints.
  frame->OpenProgress("Reading", "file.gds", 100, kProgressStyle);
  // 2000 reports with percents i / 40, so 0 up to 49; none may stop, since nothing has cancelled.
  for (int i = 0; i < 2000; ++i) {
    const std::string text = "reading " + std::to_string(i);
    frame->SetStatusLine(text.c_str(), 0);
    ASSERT_TRUE(frame->UpdateProgress(i / 40));
  }
  frame->SetStatusLine("[µm]", 1);  // other fields are written at once
  EXPECT_EQ(Field(1), "[µm]");
  PressCancel();
  EXPECT_FALSE(frame->UpdateProgress(50));
  answer = wxYES;
  EXPECT_TRUE(frame->QueryResume());
  EXPECT_TRUE(frame->UpdateProgress(99));
  // UpdateProgress(100) must reach the dialog even when reports come faster than repaints.
  EXPECT_TRUE(frame->UpdateProgress(100));  // the end is always shown
  EXPECT_EQ(frame->GetProgress()->GetValue(), 100);
  frame->SetStatusLine("reading 100.00%", 0);
  frame->CloseProgress();
  // Closing the dialog writes the last field-0 text that was held for the dialog's repaint.
  EXPECT_EQ(Field(0), "reading 100.00%");
  frame->SetStatusLine("ready", 0);  // no dialog: written at once
  EXPECT_EQ(Field(0), "ready");
}

// Five templates in this order: by .gds, by .oas and by .gz, then two catch-all "*.*" entries.
// Every template makes the same document and view classes.
TEST(ShellStartUp, FiveTemplatesShareOneDocumentAndOneViewClass) {
  wxDocManager manager;
  RegisterLayoutTemplates(&manager);
  struct Want {
    const char *description, *filter, *ext;
  } want[] = {{"GDSII/OASIS/Layout", "*.gds", "gds"},
              {"GDSII/OASIS/Layout", "*.oas", "oas"},
              {"GZipped GDSII/OASIS/Layout", "*.gz", "gz"},
              {"GDSII/Layout", "*.*", "gds"},
              {"OASIS/Layout", "*.*", "oas"}};
  wxList& templates = manager.GetTemplates();
  ASSERT_EQ(templates.GetCount(), 5u);
  size_t i = 0;
  for (wxList::iterator it = templates.begin(); it != templates.end(); ++it, ++i) {
    auto* t = static_cast<wxDocTemplate*>(*it);
    SCOPED_TRACE(i);
    EXPECT_EQ(t->GetDescription(), want[i].description);
    EXPECT_EQ(t->GetFileFilter(), want[i].filter);
    EXPECT_EQ(t->GetDefaultExtension(), want[i].ext);
    EXPECT_EQ(t->GetDocumentName(), "Drawing Doc");
    EXPECT_EQ(t->GetViewName(), "Drawing View");
    EXPECT_EQ(t->GetDirectory(), "");
    EXPECT_TRUE(t->IsVisible());
    EXPECT_EQ(t->GetDocClassInfo(), CLASSINFO(CWBriselDoc));
    EXPECT_EQ(t->GetViewClassInfo(), CLASSINFO(CWBriselView));
  }
}

// Each case maps a command line to the server options expected. "-svr" alone gives 3001. A
// following word that is not a number gives 0, even another "-svr", which is then taken as the
// value, so "-svr -svr" yields one option. "42abc" gives 42. "-SVR" is not recognised. A leading
// zero as in "065535" is accepted.
TEST(ShellStartUp, ServerOptionPorts) {
  const std::string refused = " is outside 1..65535: no server is started.";
  struct Case {
    std::vector<std::string> args;
    std::vector<ServerOption> options;
  } cases[] = {
      {{"quarnel"}, {}},
      {{"quarnel", "-svr"}, {{3001, ""}}},
      {{"quarnel", "-svr", "5000"}, {{5000, ""}}},
      {{"quarnel", "-svr", "0"}, {{0, ""}}},
      {{"quarnel", "-svr", "port"}, {{0, ""}}},
      {{"quarnel", "-svr", "chip.gds"}, {{0, ""}}},
      {{"quarnel", "-svr", "42abc"}, {{42, ""}}},
      {{"quarnel", "-SVR", "5000"}, {}},
      {{"quarnel", "-svr", "-svr"}, {{0, ""}}},
      {{"quarnel", "-svr", "1"}, {{1, ""}}},
      {{"quarnel", "-svr", "065535"}, {{65535, ""}}},
      // Out of range: refused with a message, never wrapped to 16 bits.
      {{"quarnel", "-svr", "65536"}, {{0, "The server port 65536" + refused}}},
      {{"quarnel", "-svr", "70001"}, {{0, "The server port 70001" + refused}}},
      {{"quarnel", "-svr", "99999999999999999999"}, {{0, "The server port 99999999999999999999" + refused}}},
      {{"quarnel", "-svr", "4000", "-svr"}, {{4000, ""}, {3001, ""}}},
  };
  // SCOPED_TRACE labels a failure with the case's last argument.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(ServerOptionsFromArgs(c.args), c.options);
  }
}

TEST(ShellStartUp, OpenDialogFirstFilterShowsEveryLayoutKind) {
  wxDocManager manager;
  RegisterLayoutTemplates(&manager);
  std::vector<wxDocTemplate*> templates;
  for (wxObject* t : manager.GetTemplates()) templates.push_back(static_cast<wxDocTemplate*>(t));
  // The filter is made of "description|pattern" pairs: 12 parts are six pairs, a combined entry
  // first and then one pair for each of the five templates.
  wxArrayString parts = wxSplit(LayoutFileFilter(templates), '|');
  ASSERT_EQ(parts.size(), 12u);  // every kind, then the five templates
  EXPECT_EQ(parts[2], "GDSII/OASIS/Layout (*.gds)");
  EXPECT_EQ(parts[3], "*.gds");
  // The combined entry's patterns are ';'-separated; each name, upper case and gzipped ones
  // included, must match at least one of them.
  wxArrayString patterns = wxSplit(parts[1], ';');
  for (const char* name : {"chip.gds", "CHIP.GDS", "chip.oas", "chip.gds.gz", "chip.oas.gz"}) {
    bool shown = false;
    for (const wxString& p : patterns) shown = shown || wxMatchWild(p, name);
    EXPECT_TRUE(shown) << name;
  }
}

TEST(ShellStartUp, FileHistoryPersistsInTheSettingsStore) {
  TempDir home;
  std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  // HOME points at a temporary directory so that the settings store is written there rather than
  // in the user's settings; it is restored at the end.
  setenv("HOME", home.Root().c_str(), 1);
  {
    wxDocManager manager;
    manager.AddFileToHistory("/data/a.gds");
    manager.AddFileToHistory("/data/b.oas");
    std::unique_ptr<wxConfigBase> store(OpenSettingsStore());
    // The first block's store is destroyed at its end, and a second store, opened afresh, reads
    // what was saved.
    manager.FileHistorySave(*store);
  }
  {
    wxDocManager manager;
    std::unique_ptr<wxConfigBase> store(OpenSettingsStore());
    manager.FileHistoryLoad(*store);
    wxString value;
    // "file1" holds the most recent file. "file9" reads as present but empty, so the save also
    // wrote the unused slots.
    EXPECT_TRUE(store->Read("file1", &value));
    EXPECT_EQ(value, "/data/b.oas");  // most recent first
    EXPECT_TRUE(store->Read("file9", &value));
    EXPECT_EQ(value, "");
    ASSERT_EQ(manager.GetHistoryFilesCount(), 2u);
    EXPECT_EQ(manager.GetHistoryFile(0), "/data/b.oas");
    EXPECT_EQ(manager.GetHistoryFile(1), "/data/a.gds");
  }
  setenv("HOME", savedHome.c_str(), 1);
}

// TOP (first in the file) holds a 100 x 50 rectangle on layer 1 and places
// LEAF, a 20 x 20 rectangle on layer 2.
std::vector<unsigned char> SmallChip() {
  // With 0.001 user units and 1e-9 m database units, 100000 database units are 100 user units: TOP
  // is 100 x 50, with LEAF placed at (10, 10).
  GdsBuilder g;
  g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 100000, 50000);
  g.SRef().SName("LEAF").XY({{10000, 10000}}).EndEl();
  g.EndStr();
  g.BgnStr().StrName("LEAF").Rect(2, 0, 0, 0, 20000, 20000).EndStr();
  g.EndLib();
  return g.Take();
}

// Here LEAF comes first in the file, so picking TOP by name in the load selection makes TOP, the
// second structure, the active top, with index 1.
TEST_F(Shell, OpeningShowsTheCellPickedInTheLoadSelection) {
  GdsBuilder g;
  g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
  g.BgnStr().StrName("LEAF").Rect(2, 0, 0, 0, 20000, 20000).EndStr();
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 100000, 50000);
  g.SRef().SName("LEAF").XY({{10000, 10000}}).EndEl();
  g.EndStr().EndLib();
  TempDir dir;
  std::string path = dir.Write("chip.gds", g.Take());
  DialogAnswers answers;
  // The queued answer handles the load-selection dialog that opening the file shows.
  answers.Add([](wxDialog* d) {
    SelectRow(d, "list_strucs3", "TOP");
    Press(d, wxID_OK);
  });
  wxDocument* doc = manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT);
  auto* layout = dynamic_cast<CWBriselDoc*>(doc);
  ASSERT_NE(layout, nullptr);
  ASSERT_NE(layout->GetActiveTopStructureName(), nullptr);
  EXPECT_STREQ(layout->GetActiveTopStructureName(), "TOP");
  EXPECT_EQ(layout->GetActiveTopIndex(), 1);
  doc->GetDocumentManager()->CloseDocument(doc, true);
}

TEST_F(Shell, OpeningAGdsFileMakesADocumentWithAViewThatDraws) {
  TempDir dir;
  std::string path = dir.Write("chip.gds", SmallChip());
  DialogAnswers answers;  // the load selection: TOP, the first row
  answers.Add([](wxDialog* d) { Press(d, wxID_OK); });
  wxDocument* doc = manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT);
  ASSERT_NE(doc, nullptr);
  auto* layout = dynamic_cast<CWBriselDoc*>(doc);
  ASSERT_NE(layout, nullptr);
  EXPECT_TRUE(layout->IsLoaded());
  ASSERT_NE(layout->GetActiveTopStructureName(), nullptr);
  EXPECT_STREQ(layout->GetActiveTopStructureName(), "TOP");
  // The third status field reports the finished load with the full path.
  EXPECT_EQ(Field(2), "Done Loading file:" + path);

  auto* view = dynamic_cast<CWBriselView*>(doc->GetFirstView());
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->GetChildFrame(), nullptr);
  EXPECT_TRUE(view->GetChildFrame()->IsShown());
  EXPECT_EQ(view->GetChildFrame()->GetTitle(), "chip:TOP");
  CWBriselScrWindow* canvas = view->GetCanvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->GetName(), "panel");
  EXPECT_EQ(manager->GetCurrentView(), view);

  // Drawing into a memory context keeps a picture with the layout in it (on
  // this thread: the drawing thread has tests of its own).
  canvas->SetProgressive(false);
  canvas->SetSize(400, 300);
  wxBitmap target(400, 300);
  {
    wxMemoryDC dc(target);
    canvas->OnDraw(dc);
  }
  ASSERT_TRUE(canvas->HasKeptPicture());
  EXPECT_EQ(frame->GetCurrentCanvas(), canvas);
  wxImage picture = canvas->GetKeptPicture().ConvertToImage();
  int background = 0, other = 0;
  for (int y = 0; y < picture.GetHeight(); ++y) {
    for (int x = 0; x < picture.GetWidth(); ++x) {
      // 192 grey is the frame's default background colour, checked in the first test; every other
      // pixel counts as layout.
      bool bg = picture.GetRed(x, y) == 192 && picture.GetGreen(x, y) == 192 && picture.GetBlue(x, y) == 192;
      (bg ? background : other)++;
    }
  }
  EXPECT_GT(background, 0);
  EXPECT_GT(other, 100);  // the outline of TOP's rectangle at least
  // A finished drawing leaves a "Refresh " time in the third field.
  EXPECT_TRUE(Field(2).rfind("Refresh ", 0) == 0) << Field(2);

  // Closing the document takes the view and the canvas with it.
  EXPECT_TRUE(manager->CloseDocument(doc));
  // Flush deletes the child frame and the canvas that closing the document destroyed.
  Flush();
  EXPECT_TRUE(manager->GetDocuments().IsEmpty());
}

TEST_F(Shell, AViewClosedWithoutItsWindowLetsGoOfTheCanvas) {
  TempDir dir;
  std::string path = dir.Write("chip.gds", SmallChip());
  DialogAnswers answers;  // the load selection: TOP, the first row
  answers.Add([](wxDialog* d) { Press(d, wxID_OK); });
  wxDocument* doc = manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT);
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CWBriselView*>(doc->GetFirstView());
  ASSERT_NE(view, nullptr);
  wxDocMDIChildFrame* child = view->GetChildFrame();
  CWBriselScrWindow* canvas = view->GetCanvas();
  ASSERT_NE(child, nullptr);
  ASSERT_NE(canvas, nullptr);

  // Closing the view without deleting its window detaches the canvas and the child frame from the
  // view in both directions, and resets the child frame's title to "Quarnel".
  EXPECT_TRUE(view->Close(false));
  EXPECT_EQ(view->GetCanvas(), nullptr);
  EXPECT_EQ(view->GetChildFrame(), nullptr);
  EXPECT_EQ(canvas->GetView(), nullptr);
  EXPECT_EQ(child->GetTitle(), "Quarnel");
  // With no canvas left, neither a new title nor an update reaches the child frame.
  view->SetFrameTitle("chip.gds:TOP");  // nothing: the view has no canvas
  view->OnUpdate(nullptr, nullptr);
  EXPECT_EQ(child->GetTitle(), "Quarnel");
}

TEST_F(Shell, AFileThatIsNoLayoutLeavesNoDocument) {
  TempDir dir;
  // Fourteen bytes of text: the manager creates no document, and the log reports the file type as
  // unsupported.
  std::string path = dir.Write("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n', 'x', 'y', 'z', 'w', 'v', 'u', 't', 's'});
  EXPECT_EQ(manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT), nullptr);
  Flush();
  EXPECT_TRUE(manager->GetDocuments().IsEmpty());
  EXPECT_TRUE(guitest::LogContains("Unsupported file type 0"));

  // A path that does not exist also gives no document, and the log says so.
  EXPECT_EQ(manager->CreateDocument(wxString::FromUTF8(dir.Path("missing.gds").c_str()), wxDOC_SILENT), nullptr);
  EXPECT_TRUE(guitest::LogContains("does not exist!"));
  Flush();
  EXPECT_TRUE(manager->GetDocuments().IsEmpty());
}

}  // namespace
