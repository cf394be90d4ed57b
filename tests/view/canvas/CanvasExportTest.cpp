// The canvas's right-click menu and the export commands, driven through menu
// and button events on an opened layout: saving as GDSII (the frame's
// command 208), exporting vertices (the canvas's command 312) and extracting
// a window (as a marked region opens it), and how their write failures
// reach the user.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "XRC_resource/DialogResources.h"
#include "app/shell/BriselApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/PreferencesSheet.h"
#include "document/BriselDoc.h"
#include "formats/GDSRecords.h"
#include "support/DialogAnswers.h"
#include "support/GdsBuilder.h"
#include "support/GuiTest.h"
#include "support/TempDir.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"
#include "view/CanvasCommands.h"
#include "view/ExportDialogs.h"

namespace {

// Runs queued events and then idle handling, so work deferred by earlier calls, such as window
// destruction, finishes before the caller goes on.
void Flush() {
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

class CanvasExport : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDialogResources();
    manager = new wxDocManager;
    RegisterLayoutTemplates(manager);
    frame = CreateMainFrame(manager);
    // Every question the frame asks is recorded in messages and answered with OK at once, so no
    // modal box blocks a test, and the tests can check the exact texts afterwards.
    frame->SetQuestionHook([this](const wxString& message, const wxString&, long) {
      messages.push_back(message.utf8_string());
      return wxOK;
    });
    GdsBuilder g;
    // With 0.001 user units per database unit, TOP's rectangle of 100000 by 50000 database units
    // is 100 by 50 user units, the extent that ExtractTop passes and the vertex export prints.
    g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
    g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 100000, 50000);
    g.SRef().SName("LEAF").XY({{10000, 10000}}).EndEl().EndStr();
    g.BgnStr().StrName("LEAF").Rect(2, 0, 0, 0, 20000, 20000).EndStr();
    g.EndLib();
    path = dir.Write("chip.gds", g.Take());
    {
      DialogAnswers answers;  // the load selection: TOP, the first row
      answers.Add([](wxDialog* d) { Press(d, wxID_OK); });
      // The answers object exists only around CreateDocument, which shows the load selection
      // modally, so the queued OK press is used by that dialog.
      doc = dynamic_cast<CWBriselDoc*>(manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT));
    }
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CWBriselView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    canvas = view->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    frame->CloseProgress();
    Flush();  // the loading's progress dialog goes before any modal loop runs
    guitest::ClearLog();
  }
  // The save chooser is reset because a test's lambda captures that test's locals by reference.
  // Documents close before the frame is deleted, and the Flush lets deferred destruction run while
  // the manager still exists.
  void TearDown() override {
    SetSaveFileChooser(nullptr);
    manager->CloseDocuments(true);
    delete frame;
    Flush();
    delete manager;
  }
  // What the frame's save-as-GDSII command runs for the canvas.
  void SaveCommand() { canvas->GetCommands().SaveAsGDS(); }
  // The extraction for TOP's extent, as a region marked over it opens it.
  void ExtractTop() { canvas->GetCommands().ExtractLayout(0, 0, 100, 50); }
  // Sends a menu command to the canvas as the popup menu does.
  void Command(int id) {
    // The event goes straight to the canvas's own handler with the canvas as source, so its menu
    // handler runs synchronously and results can be checked right after the call.
    wxCommandEvent e(wxEVT_MENU, id);
    e.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(e);
  }
  // An ASSERT inside this void helper only returns from Click, so a missing button fails the test
  // but the caller still continues.
  static void Click(wxWindow* dlg, int id) {
    wxWindow* button = dlg->FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  static void SetText(wxWindow* dlg, const char* name, const std::string& text) {
    // XRCID turns the resource name into its window id; a missing or non-text control fails with
    // the name in the message.
    auto* t = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(XRCID(name)));
    ASSERT_NE(t, nullptr) << name;
    t->SetValue(wxString::FromUTF8(text.c_str()));
  }
  bool MessageContains(const std::string& text) const {
    for (const std::string& m : messages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  // Answers the next modal export dialog: file name, precision, then OK.
  void AnswerExportDialog(const std::string& file, int precision) {
    // CallAfter queues the lambda, so it runs inside the modal loop of the dialog that the next
    // Command opens. The file and precision are captured by value because this function has
    // returned by then. If no modal export dialog exists when the lambda runs, it records a
    // failure instead of waiting.
    wxTheApp->CallAfter([file, precision] {
      for (wxWindow* w : wxTopLevelWindows) {
        auto* dlg = dynamic_cast<CWDlgExportVertices*>(w);
        if (!dlg || !dlg->IsModal()) continue;
        SetText(dlg, "dlg_export_vertices_output_fname", file);
        dlg->SetPrecision(precision);
        Click(dlg, wxID_OK);
        return;
      }
      ADD_FAILURE() << "no export dialog";
    });
  }

  TempDir dir;
  std::string path;
  wxDocManager* manager = nullptr;
  CWMainFrame* frame = nullptr;
  CWBriselDoc* doc = nullptr;
  CWBriselScrWindow* canvas = nullptr;
  std::vector<std::string> messages;
};

TEST_F(CanvasExport, ContextMenuItemsInOrder) {
  std::unique_ptr<wxMenu> menu(BuildCanvasContextMenu());
  std::vector<std::string> items;
  for (wxMenuItem* item : menu->GetMenuItems())
    items.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().utf8_string() + "#" + std::to_string(item->GetId()));
  EXPECT_EQ(items, (std::vector<std::string>{"&Properties#300", "-", "-", "&Move by#306", "&Scale#307",
                                             "&Rotate#308", "-", "&Delete#309", "-", "-"}));
}

TEST_F(CanvasExport, SaveAsGdsWritesTheLibraryOrShowsWhyNot) {
  std::string out = dir.Path("saved.gds");
  // The chooser returns out, captured by reference, so reassigning out later redirects the next
  // save without installing a new chooser.
  SetSaveFileChooser([&](wxWindow*, const wxString& message, const wxString&) {
    EXPECT_EQ(message, "Choose output file");
    return wxString::FromUTF8(out.c_str());
  });
  SaveCommand();
  ASSERT_TRUE(std::filesystem::exists(out));
  EXPECT_GT(std::filesystem::file_size(out), 100u);
  EXPECT_TRUE(messages.empty());

  // A directory where the file should go: the save fails and says so.
  out = dir.Root();
  // out now names the temp directory itself, which cannot be opened as a file, so the save reports
  // exactly one error through the question hook.
  SaveCommand();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Error:Could not write file " + dir.Root()), std::string::npos) << messages[0];
}

// Counts (TEXT records, text strings) of a GDSII file, walking its records
// on their own, without the program's reader.
std::pair<int, std::vector<std::string>> TextsInFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  int texts = 0;
  std::vector<std::string> strings;
  for (size_t at = 0; at + 4 <= b.size();) {
    // Each GDSII record begins with its total length, header included, as a big-endian 16-bit
    // number; for example, bytes 0x00 0x0C give a 12-byte record. Byte 2 is the record type.
    size_t length = (size_t(b[at]) << 8) | b[at + 1];
    // A length below 4 would never move past the header, and one running past the end would read
    // out of range, so either case stops the walk.
    if (length < 4 || at + length > b.size()) break;
    if (b[at + 2] == kGdsText) ++texts;
    // The string is bounded by the record's payload and cut at the first zero byte, because GDSII
    // pads odd-length strings with a NUL.
    if (b[at + 2] == kGdsString) strings.emplace_back(reinterpret_cast<const char*>(&b[at + 4]), strnlen(reinterpret_cast<const char*>(&b[at + 4]), length - 4));
    at += length;
  }
  return {texts, strings};
}

// As a user saves: the file opened through the scan and both selections,
// then the canvas's "Save as GDSII...". Texts on text types other than 0
// are written like those on 0.
TEST_F(CanvasExport, SaveAsGdsAfterTheScanKeepsEveryText) {
  GdsBuilder g;
  g.Header().BgnLib().LibName("TEXTS").Units(0.001, 1e-9);
  g.BgnStr().StrName("LEAF").Rect(3, 0, 0, 0, 100, 100);
  // Four TEXT records in all: this one in LEAF, reached through the SRef, and three in TOP on the
  // text types 0, 5 and 7.
  g.Text().Layer(69).TextType(5).XY({{5, 5}}).StringRec("leaf_69_5").EndEl().EndStr();
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 1000, 1000);
  g.Text().Layer(1).TextType(0).XY({{1, 1}}).StringRec("top_1_0").EndEl();
  g.Text().Layer(70).TextType(5).XY({{2, 2}}).StringRec("top_70_5").EndEl();
  g.Text().Layer(1).TextType(7).XY({{3, 3}}).StringRec("top_1_7").EndEl();
  g.SRef().SName("LEAF").XY({{200, 200}}).EndEl().EndStr();
  g.EndLib();
  std::string file = dir.Write("texts.gds", g.Take());
  ViewPreferences prefs = frame->GetViewPreferences();
  // With skipScan off, opening goes through the scan selection first, so the two answers below are
  // used in this order: the scan's list, then the load selection.
  prefs.skipScan = false;
  frame->SetViewPreferences(prefs);
  CWBriselDoc* opened = nullptr;
  {
    DialogAnswers answers;
    answers.Add([](wxDialog* d) {  // the scan selection: TOP
      SelectRow(d, "list_strucs2", "TOP");
      Press(d, wxID_OK);
    });
    answers.Add(PickInLoadSelection("TOP"));
    opened = dynamic_cast<CWBriselDoc*>(manager->CreateDocument(wxString::FromUTF8(file.c_str()), wxDOC_SILENT));
    EXPECT_EQ(answers.titles.size(), 2u);
  }
  ASSERT_NE(opened, nullptr);
  frame->CloseProgress();
  Flush();
  // The fixture's canvas now points at the second document's view, so Command and the save act on
  // the texts layout.
  canvas = dynamic_cast<CWBriselView*>(opened->GetFirstView())->GetCanvas();
  std::string out = dir.Path("texts-saved.gds");
  SetSaveFileChooser([&](wxWindow*, const wxString&, const wxString&) { return wxString::FromUTF8(out.c_str()); });
  Command(kCmdSaveAsGDS);
  auto [texts, strings] = TextsInFile(out);
  EXPECT_EQ(texts, 4);
  // The strings are sorted so the check does not depend on the order in which structures and
  // elements are written.
  std::sort(strings.begin(), strings.end());
  EXPECT_EQ(strings, (std::vector<std::string>{"leaf_69_5", "top_1_0", "top_1_7", "top_70_5"}));
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0]);
}

TEST_F(CanvasExport, ExportVerticesWritesTheTextAndKeepsThePrecision) {
  std::string out = dir.Path("vertices.txt");
  AnswerExportDialog(out, 3);
  Command(kCmdExportVertices);
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // rfind with position 0 can only match at the start, so this checks that the file begins with
  // the units and orientation lines.
  EXPECT_EQ(text.rfind("UNITS  0.001  1e-09\nVERTICES_ORIENT  AS_IS\n", 0), 0u) << text;
  // With precision 3, TOP's corner of 100000 database units times 0.001 prints as 100.000.
  EXPECT_NE(text.find("XY  0.000  0.000  100.000  0.000"), std::string::npos) << text;
  EXPECT_TRUE(guitest::LogContains("Output has been saved to file:"));
  EXPECT_EQ(GetVertexExportPrecision(), 3);

  // The next export starts from it; a failed write is logged.
  guitest::ClearLog();
  // This lambda is queued before the answer below, so it runs first inside the dialog's loop. It
  // sees the precision the dialog opened with, which was kept from the first export.
  wxTheApp->CallAfter([] {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* dlg = dynamic_cast<CWDlgExportVertices*>(w))
        if (dlg->IsModal()) {
          EXPECT_EQ(dlg->GetPrecision(), 3);
        }
  });
  // A directory as the output name makes the write fail; this failure goes to the log, not to the
  // question hook.
  AnswerExportDialog(dir.Root(), 3);
  Command(kCmdExportVertices);
  EXPECT_TRUE(guitest::LogContains("Error:Could not write file:" + dir.Root())) << guitest::LoggedMessages().size();
}

TEST_F(CanvasExport, ExportWithoutAFileNameAsksForOneAndStaysOpen) {
  bool answered = false;
  // OK with an empty file name raises the hook message while the dialog stays modal. Cancel then
  // ends its loop so that Command returns. answered shows the lambda actually found the dialog.
  wxTheApp->CallAfter([&] {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* dlg = dynamic_cast<CWDlgExportVertices*>(w);
      if (!dlg || !dlg->IsModal()) continue;
      Click(dlg, wxID_OK);
      EXPECT_TRUE(dlg->IsModal());
      EXPECT_EQ(messages, (std::vector<std::string>{"Please specify the output file name!"}));
      Click(dlg, wxID_CANCEL);
      answered = true;
      return;
    }
  });
  Command(kCmdExportVertices);
  EXPECT_TRUE(answered);
  EXPECT_FALSE(guitest::LogContains("Output has been saved"));
}

TEST_F(CanvasExport, ExtractLayoutWritesTheWindowAndReportsItsSize) {
  ExtractTop();
  CWDlgExtractLayout* dlg = canvas->GetCommands().GetExtractDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->IsShown());
  EXPECT_EQ(dlg->GetTitle(), "Extract Layout in:chip.gds");
  auto field = [&](const char* name) {
    return dynamic_cast<wxTextCtrl*>(dlg->FindWindow(XRCID(name)))->GetValue().utf8_string();
  };
  EXPECT_EQ(field("extrlyt_out_struc_name"), "TOP");
  // The centre X of TOP's 0 to 100 extent is 50, and its width is 100.
  EXPECT_EQ(field("extrlyt_out_locx_txtctrl"), "50");
  EXPECT_EQ(field("extrlyt_out_width_txtctrl"), "100");

  // A bad number is named and nothing is written.
  std::string out = dir.Path("window.gds");
  SetText(dlg, "extrlyt_output_fname", out);
  // The output name is valid, so only the location field can cause the refusal.
  SetText(dlg, "extrlyt_out_locx_txtctrl", "abc");
  Click(dlg, wxID_OK);
  EXPECT_EQ(messages, (std::vector<std::string>{"Enter the number for location X"}));
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_TRUE(dlg->IsShown());

  // A window over the left half: the report gives the file's size.
  messages.clear();
  // A centre of 25 with a width of 50 covers X from 0 to 50, the left half of TOP.
  SetText(dlg, "extrlyt_out_locx_txtctrl", "25");
  SetText(dlg, "extrlyt_out_width_txtctrl", "50");
  Click(dlg, wxID_OK);
  EXPECT_FALSE(dlg->IsShown());
  ASSERT_TRUE(std::filesystem::exists(out));
  ASSERT_EQ(messages.size(), 1u);
  // The expected report is built from the written file's actual size, so it holds whatever byte
  // count the extraction produces.
  std::string expect = "Finished writing file\n'" + out + "'\n" + std::to_string(std::filesystem::file_size(out)) +
                       " bytes total.\n";
  EXPECT_EQ(messages[0].rfind(expect, 0), 0u) << messages[0];

  // The same dialog comes back for the next request; a write failure is shown.
  messages.clear();
  ExtractTop();
  // A second request reuses the dialog that was already made, keeping the fields entered before.
  EXPECT_EQ(canvas->GetCommands().GetExtractDialog(), dlg);
  // A path under /proc cannot be created, so opening the output fails.
  SetText(dlg, "extrlyt_output_fname", "/proc/no/such.gds");
  Click(dlg, wxID_OK);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Error:Cannot open file /proc/no/such.gds!", 0), 0u) << messages[0];
}

TEST_F(CanvasExport, ExtractDialogTakenDownFirstIsForgotten) {
  ExtractTop();
  CWDlgExtractLayout* dlg = canvas->GetCommands().GetExtractDialog();
  ASSERT_NE(dlg, nullptr);
  // Destroy is deferred until events run; Flush carries it out, after which the commands report no
  // dialog and the next request makes a new one.
  dlg->Destroy();  // as when the main frame goes before the canvas
  Flush();
  EXPECT_EQ(canvas->GetCommands().GetExtractDialog(), nullptr);
  ExtractTop();
  ASSERT_NE(canvas->GetCommands().GetExtractDialog(), nullptr);
  EXPECT_TRUE(canvas->GetCommands().GetExtractDialog()->IsShown());
}

TEST_F(CanvasExport, SetRegionGivesCentreAndSize) {
  CWDlgExtractLayout dlg(frame);
  // Both corner orders must give centre (5, 2), width 10 and height 4. For corners (0, 0) and (10,
  // 4), that is (0 + 10) / 2 = 5 and |10 - 0| = 10.
  for (auto r : {std::vector<double>{0, 0, 10, 4}, std::vector<double>{10, 4, 0, 0}}) {
    dlg.SetRegion(r[0], r[1], r[2], r[3]);
    std::vector<std::string> got;
    for (const char* n : {"extrlyt_out_locx_txtctrl", "extrlyt_out_locy_txtctrl", "extrlyt_out_width_txtctrl",
                          "extrlyt_out_height_txtctrl"})
      got.push_back(dynamic_cast<wxTextCtrl*>(dlg.FindWindow(XRCID(n)))->GetValue().utf8_string());
    EXPECT_EQ(got, (std::vector<std::string>{"5", "2", "10", "4"}));
  }
}

}  // namespace
