// The load with the scan first (skip-scan off) and the open with its load
// selection dialog, with the dialogs answered by the test.
#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <map>
#include <memory>
#include <string>

#include "XRC_resource/DialogResources.h"
#include "document/BriselDoc.h"
#include "document/DocumentView.h"
#include "document/Loader.h"
#include "document/gui/DocTestSupport.h"
#include "formats/GDSScanLib.h"
#include "formats/GDSScanner.h"
#include "formats/OASScanner.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "support/DialogAnswers.h"
#include "support/GuiTest.h"
#include "support/OasisBuilder.h"

namespace {

// A -> B, and C on its own; B is placed twice.
std::vector<unsigned char> ABC() {
  GdsBuilder g;
  g.Begin("ABC", 0.001, 1e-9);
  g.BgnStr().StrName("B").Rect(2, 0, 0, 0, 10, 10).EndStr();
  g.BgnStr().StrName("A").Rect(1, 0, 0, 0, 50, 50);
  g.SRef().SName("B").XY({{0, 0}}).EndEl();
  g.SRef().SName("B").XY({{20, 0}}).EndEl();
  g.EndStr();
  g.BgnStr().StrName("C").Rect(3, 0, 0, 0, 5, 5).EndStr();
  g.EndLib();
  return g.Take();
}

// Collects the structure names in library order; a null library gives an empty list, so tests can
// check "nothing read" with the same comparison they use for a loaded library.
std::vector<std::string> StructureNames(CGDSLib* lib) {
  std::vector<std::string> names;
  if (lib)
    for (CGDSStructure* s : lib->GetStructures()) names.push_back(s->GetName());
  return names;
}

// The static text shows its whole label: the dialog's layout gives it the
// room the label needs, and the dialog holds that room.
void ExpectWholeText(wxDialog* d, const char* name) {
  // The dynamic_cast gives null both when the id is missing and when the control isn't a static
  // text, and the ASSERT then ends this helper early.
  auto* text = dynamic_cast<wxStaticText*>(d->FindWindow(XRCID(name)));
  ASSERT_NE(text, nullptr) << name;
  // A label outside any sizer has no containing sizer, so the item stays null and the next
  // assertion fails instead of dereferencing it.
  wxSizerItem* item = text->GetContainingSizer() ? text->GetContainingSizer()->GetItem(text) : nullptr;
  ASSERT_NE(item, nullptr) << name;
  const wxRect room = item->GetRect();
  const wxSize need = text->GetBestSize();
  // First check: the sizer slot is at least the label's best size, so the layout did not squeeze
  // the text.
  EXPECT_TRUE(room.width >= need.x && room.height >= need.y)
      << name << " has " << room.width << "x" << room.height << ", needs " << need.x << "x" << need.y;
  // Second check: a rectangle of the best size at the label's client position lies inside the
  // dialog's client area, so the dialog itself doesn't cut the text off at its edge.
  EXPECT_TRUE(wxRect(d->GetClientSize()).Contains(wxRect(d->ScreenToClient(text->GetScreenPosition()), need))) << name;
}

// Fixture for the scan-first load: each test gets its own temp dir, a frame, a document host bound
// to that frame, a fresh document and a queue of dialog answers. Members are built in declaration
// order, so the frame exists before `use` takes its address. They are destroyed in reverse order,
// so the document goes before the host and the frame.
class ScanStages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The XRC resources must be registered before any dialog is built, or the XRCID lookups in the
    // answers find no controls.
    RegisterDialogResources();
    frame.skipScan = false;
  }
  // Goes straight to the loader rather than through OnOpenDocument, so only the scan's
  // read-selection dialog comes up; the kind defaults to GDSII.
  bool Load(const std::string& path, FileType kind = FileType::kFileGDSII) {
    return doc->GetLoader()->LoadFile(doc.get(), path.c_str(), kind);
  }
  CLoader& loader() { return *doc->GetLoader(); }

  TempDir dir;
  LoadingFrame frame;
  ScopedDocumentHost use{&frame};
  std::unique_ptr<CWBriselDoc> doc = std::make_unique<CWBriselDoc>();
  DialogAnswers answers;
};

}  // namespace

// The answer runs while the dialog is up, so it sees the live scanner and the list before and
// after the roots-only filter. B is placed twice by A and drops out, leaving A and C. Choosing A
// reads A's tree only.
TEST_F(ScanStages, ChosenStructureAndWhatItPlacesAreTheOnlyOnesRead) {
  std::string path = WriteLayout(dir, "abc.gds", ABC());
  CGDSScanner* scannerDuringChoice = nullptr;
  std::vector<std::string> rows, rootRows;
  answers.Add([&](wxDialog* d) {
    scannerDuringChoice = loader().GetGDSScanner(path.c_str());
    rows = RowTexts(d, "list_strucs2");
    Check(d, "check_roots_only", true);  // B is placed: not a root
    rootRows = RowTexts(d, "list_strucs2");
    SelectRow(d, "list_strucs2", "A");
    Press(d, wxID_OK);
  });
  // On failure the first logged message, if any, is printed to show why the load failed.
  ASSERT_TRUE(Load(path)) << (guitest::LoggedMessages().empty() ? "" : guitest::LoggedMessages()[0].text);
  EXPECT_EQ(answers.titles, (std::vector<std::string>{"Read Selection: abc.gds"}));
  EXPECT_NE(scannerDuringChoice, nullptr);
  EXPECT_EQ(rows, (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(rootRows, (std::vector<std::string>{"A", "C"}));
  // C is not read; B comes before A as in the file, since the library keeps file order rather than
  // tree order.
  EXPECT_EQ(StructureNames(doc->GetLib()), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(loader().GetChosenName(), "A");
  // The scanner went at the end of the collection; the registry kept the
  // names and forgot the records.
  EXPECT_EQ(loader().GetGDSScanner(path.c_str()), nullptr);
  // All three scanned names stay registered. The reference registry has one entry because B is the
  // only name placed, twice by the same parent.
  EXPECT_EQ(doc->GetScanNames().size(), 3u);
  for (const auto& [name, record] : doc->GetScanNames()) EXPECT_EQ(record, nullptr) << name;
  EXPECT_EQ(doc->GetRefNames().size(), 1u);
}

// E is hidden until "empty also" is checked. Turning on roots-only keeps both E and F, since
// neither is placed. Unchecking both restores the start. Cancel makes the load fail.
TEST_F(ScanStages, EmptyStructuresAreListedOnlyWithTheirBoxOn) {
  // E has no elements; F places nothing but holds a shape.
  GdsBuilder g;
  g.Begin("EMPTY", 0.001, 1e-9);
  g.BgnStr().StrName("E").EndStr();
  g.BgnStr().StrName("F").Rect(1, 0, 0, 0, 10, 10).EndStr();
  g.EndLib();
  std::string path = WriteLayout(dir, "empty.gds", g.Take());
  std::vector<std::string> start, withEmpty, without, rootsWithEmpty;
  answers.Add([&](wxDialog* d) {
    start = RowTexts(d, "list_strucs2");
    Check(d, "check_empty_also", true);
    withEmpty = RowTexts(d, "list_strucs2");
    Check(d, "check_roots_only", true);  // E is placed by nobody: a root
    rootsWithEmpty = RowTexts(d, "list_strucs2");
    Check(d, "check_roots_only", false);
    Check(d, "check_empty_also", false);
    without = RowTexts(d, "list_strucs2");
    Press(d, wxID_CANCEL);
  });
  // The rows were captured inside the answer, before the cancel returned control to the loader.
  EXPECT_FALSE(Load(path));
  EXPECT_EQ(start, (std::vector<std::string>{"F"}));
  EXPECT_EQ(withEmpty, (std::vector<std::string>{"E", "F"}));
  EXPECT_EQ(rootsWithEmpty, (std::vector<std::string>{"E", "F"}));
  EXPECT_EQ(without, (std::vector<std::string>{"F"}));
}

// A's tree is A plus B, two levels deep. The 2 srefs are A's two placements of B. The 3 boundaries
// are A's rectangle and the one in B, counted once per placement. At five xy pairs per closed
// rectangle, they make 15. The layer list holds only layers 1 and 2; C's layer 3 is outside A's
// tree.
TEST_F(ScanStages, ScanDialogShowsTreeTotalsAndLayersOfTheRow) {
  std::string path = WriteLayout(dir, "abc.gds", ABC());
  std::string info, layersTitle;
  std::vector<std::string> layers;
  answers.Add([&](wxDialog* d) {
    SelectRow(d, "list_strucs2", "A");
    Check(d, "check_show_hier", true);
    Check(d, "check_show_el_sum", true);
    info = dynamic_cast<wxStaticText*>(d->FindWindow(XRCID("scan_strucs_info")))->GetLabel().utf8_string();
    // The layout check runs after both boxes are on, when the label has grown to its three lines.
    ExpectWholeText(d, "scan_strucs_info");
    layersTitle =
        dynamic_cast<wxStaticText*>(d->FindWindow(XRCID("scan_layers_dtypes_title")))->GetLabel().utf8_string();
    auto* list = dynamic_cast<wxListBox*>(d->FindWindow(XRCID("list_layers")));
    for (unsigned i = 0; i < list->GetCount(); ++i) layers.push_back(list->GetString(i).utf8_string());
    Press(d, wxID_CANCEL);
  });
  EXPECT_FALSE(Load(path));
  EXPECT_EQ(info, " 2 ref.structures,  2 hier. levels\n 2 srefs,  3 boundaries, \n 15 num_xy_pairs ");
  EXPECT_EQ(layers, (std::vector<std::string>{"1     0", "2     0"}));
  EXPECT_EQ(layersTitle, "  LayerNumbers  DataTypes:2");
}

// Cancel in the scan selection must leave no log, no scanner, no reader, no library and no chosen
// name. Every registry record must also be dropped.
TEST_F(ScanStages, CancelInTheScanSelectionLeavesNothing) {
  std::string path = WriteLayout(dir, "abc.gds", ABC());
  answers.Add([](wxDialog* d) { Press(d, wxID_CANCEL); });
  EXPECT_FALSE(Load(path));
  EXPECT_TRUE(guitest::LoggedMessages().empty());
  EXPECT_EQ(loader().GetGDSScanner(path.c_str()), nullptr);
  EXPECT_EQ(loader().GetGDSReader(path.c_str()), nullptr);
  EXPECT_EQ(doc->GetLib(), nullptr);
  EXPECT_TRUE(loader().GetChosenName().empty());
  for (const auto& entry : doc->GetScanNames()) EXPECT_EQ(entry.second, nullptr);

  // The same through the open: no document survives.
  frame.calls.clear();
  answers.Add([](wxDialog* d) { Press(d, wxID_CANCEL); });
  CWBriselDoc opened;
  EXPECT_FALSE(opened.OnOpenDocument(wxString::FromUTF8(path.c_str())));
  EXPECT_FALSE(opened.IsLoaded());
  EXPECT_EQ(opened.GetLib(), nullptr);
  // The progress window opened for the load must be closed again after the failed open.
  EXPECT_FALSE(frame.progressOpen);
}

TEST_F(ScanStages, CancelWhileCollectingGoesOnWithWhatWasCollected) {
  std::string path = WriteLayout(dir, "abc.gds", ABC());
  answers.Add([&](wxDialog* d) {
    SelectRow(d, "list_strucs2", "A");
    // The single false answer cancels the collection the first time the frame is asked to update.
    frame.updateAnswers = {false};  // Cancel in the collection, and no resume
    Press(d, wxID_OK);
  });
  // A was collected before the cancel; B below it was not.
  EXPECT_TRUE(Load(path));
  EXPECT_EQ(StructureNames(doc->GetLib()), (std::vector<std::string>{"A"}));
  // The scanner is released on this early end too, not only after a full collection.
  EXPECT_EQ(loader().GetGDSScanner(path.c_str()), nullptr);
}

// The only structure is empty, so the list is empty and OK goes through with nothing selected. The
// load fails with a log message and no chosen name.
TEST_F(ScanStages, ContinueWithNothingChosenReadsNothing) {
  GdsBuilder g;  // every structure empty: the list shows none
  g.Begin().BgnStr().StrName("E").EndStr().EndLib();
  std::string path = WriteLayout(dir, "empty.gds", g.Take());
  answers.Add([](wxDialog* d) { Press(d, wxID_OK); });
  EXPECT_FALSE(Load(path));
  EXPECT_TRUE(guitest::LogContains("No layers have been loaded for file:" + path + "!"));
  EXPECT_TRUE(loader().GetChosenName().empty());
}

// TOP and LEAF are written by number and named only by the trailing CELLNAME records. The list
// must still show their names in file order. The plain and gzip files are built from the same
// bytes.
TEST_F(ScanStages, OasisFilesAreScannedAndOnlyTheChosenTreeIsRead) {
  // TOP places LEAF; OTHER stands alone; the names of TOP and LEAF come at
  // the end of the file, after the cells that use their numbers.
  OasisBuilder b;
  b.Magic().Start(1000);
  b.Cell(0).Rect(1, 0, 50, 50, 0, 0);
  b.U(OasisBuilder::PLACEMENT).Byte(0xF0).U(1).S(10).S(20);
  b.Cell(1).Rect(2, 0, 10, 10, 0, 0);
  b.Cell("OTHER").Rect(3, 0, 5, 5, 0, 0);
  b.CellName("TOP", 0).CellName("LEAF", 1);
  b.End();
  for (bool gzip : {false, true}) {
    const std::string path = WriteLayout(dir, gzip ? "tree.oas.gz" : "tree.oas", b.bytes(), gzip);
    std::vector<std::string> rows;
    COASScanner* scannerDuringChoice = nullptr;
    answers.Add([&](wxDialog* d) {
      scannerDuringChoice = loader().GetOASScanner(path.c_str());
      rows = RowTexts(d, "list_strucs2");
      SelectRow(d, "list_strucs2", "TOP");
      Press(d, wxID_OK);
    });
    // A new document for each pass, so the gzip load doesn't start from the library the plain load
    // left behind.
    doc = std::make_unique<CWBriselDoc>();
    ASSERT_TRUE(Load(path, gzip ? FileType::kFileOASISGzip : FileType::kFileOASIS)) << path;
    // answers.titles grows across the loop, so only its last title belongs to this pass.
    EXPECT_EQ(answers.titles.back(), gzip ? "Read Selection: tree.oas.gz" : "Read Selection: tree.oas");
    EXPECT_NE(scannerDuringChoice, nullptr);
    EXPECT_EQ(rows, (std::vector<std::string>{"TOP", "LEAF", "OTHER"}));
    EXPECT_EQ(StructureNames(doc->GetLib()), (std::vector<std::string>{"TOP", "LEAF"}));
    EXPECT_EQ(loader().GetChosenName(), "TOP");
    EXPECT_EQ(loader().GetOASScanner(path.c_str()), nullptr);
  }
}

// The user unit of an OASIS file is the micron, whatever its unit (535 is
// one whose 1e-6 / unit over 1 / unit misses 1e-6 by a rounding step): the
// status bar reads "[µm]" once the scan has set the units, and after the
// read, with the scan first or skipped.
TEST_F(ScanStages, OasisUnitsShowAsMicronsOnBothRoads) {
  // The micron sign is spelled as its UTF-8 bytes so the comparison with the status text is byte
  // for byte.
  const std::string micron = "[\xC2\xB5m]";
  // Each unit is tried with the scan first and with the scan skipped, giving eight loads.
  for (uint64_t unit : {uint64_t(1000), uint64_t(2000), uint64_t(10), uint64_t(535)}) {
    for (bool scan : {true, false}) {
      OasisBuilder b;
      b.Magic().Start(unit).Cell("TOP").Rect(1, 0, 50, 50, 0, 0).End();
      const std::string path = WriteLayout(dir, "units" + std::to_string(unit) + ".oas", b.bytes());
      frame.skipScan = !scan;
      frame.calls.clear();
      // If the scan dialog never appears, this text stays and the check below fails, showing "(no
      // scan)".
      std::string afterScan = "(no scan)";
      if (scan) {
        answers.Add([&](wxDialog* d) {
          // The lambda captures by reference and reads `doc` when the dialog shows, which is after
          // the new document below has replaced the old one.
          doc->ShowUnitsInStatus();
          afterScan = frame.Status(1);
          SelectRow(d, "list_strucs2", "TOP");
          Press(d, wxID_OK);
        });
      }
      doc = std::make_unique<CWBriselDoc>();
      ASSERT_TRUE(Load(path, FileType::kFileOASIS)) << path;
      if (scan) {
        EXPECT_EQ(afterScan, micron) << "unit " << unit << " after the scan";
      }
      doc->ShowUnitsInStatus();
      EXPECT_EQ(frame.Status(1), micron) << "unit " << unit << (scan ? " scanned and read" : " read");
      // Whatever the road, the user unit comes out as one over the file's unit.
      EXPECT_DOUBLE_EQ(doc->GetUserUnits(), 1.0 / double(unit));
    }
  }
}

// The scan stops at the second X before any dialog is shown. The exact error line is expected in
// the log, and neither a scanner nor a reader is left behind.
TEST_F(ScanStages, RepeatedStructureNameEndsTheScan) {
  GdsBuilder g;
  g.Begin().BgnStr().StrName("X").Rect(1, 0, 0, 0, 1, 1).EndStr();
  g.BgnStr().StrName("X").Rect(1, 0, 0, 0, 2, 2).EndStr().EndLib();
  std::string path = WriteLayout(dir, "twice.gds", g.Take());
  EXPECT_FALSE(Load(path));  // no dialog comes up
  EXPECT_TRUE(guitest::LogContains("Error:Structure X repeated again! fline:1857\n"));
  EXPECT_EQ(loader().GetGDSScanner(path.c_str()), nullptr);
  EXPECT_EQ(loader().GetGDSReader(path.c_str()), nullptr);
}

// The flags are read inside the answer because the records are dropped once the load ends. A, C
// and CELL, placed by nothing, expect 8. B, placed by A, and S, which places itself, expect 0. The
// empty, unplaced "cell" expects 12. A name without a record would show as -1. "cell" and "CELL"
// are separate keys, so names are case-sensitive.
TEST_F(ScanStages, RootMarksAndNameRegistry) {
  // A places B twice; C places nothing; S places itself; cell and CELL differ.
  GdsBuilder g;
  g.Begin().BgnStr().StrName("B").Rect(1, 0, 0, 0, 1, 1).EndStr();
  g.BgnStr().StrName("A").SRef().SName("B").XY({{0, 0}}).EndEl().SRef().SName("B").XY({{5, 0}}).EndEl().EndStr();
  g.BgnStr().StrName("C").Rect(1, 0, 0, 0, 1, 1).EndStr();
  g.BgnStr().StrName("S").SRef().SName("S").XY({{0, 0}}).EndEl().EndStr();
  g.BgnStr().StrName("cell").EndStr();
  g.BgnStr().StrName("CELL").Rect(1, 0, 0, 0, 1, 1).EndStr().EndLib();
  std::string path = WriteLayout(dir, "marks.gds", g.Take());
  std::map<std::string, int> flags;
  answers.Add([&](wxDialog* d) {
    for (const auto& [name, record] : doc->GetScanNames()) flags[name] = record ? record->flags : -1;
    Press(d, wxID_CANCEL);
  });
  EXPECT_FALSE(Load(path));
  EXPECT_EQ(flags, (std::map<std::string, int>{
                       {"A", 8}, {"B", 0}, {"C", 8}, {"S", 0}, {"cell", 12}, {"CELL", 8}}));
}

// ------------------------------------------------------------------- open

class Open : public ScanStages {
 protected:
  // The open tests skip the scan, so only the load selection shows. The preselected names are
  // cleared so an earlier test's choice can't preselect a row here.
  void SetUp() override {
    ScanStages::SetUp();
    frame.skipScan = true;
    PreselectedNames().clear();
  }
  bool OpenFile(CWBriselDoc& d, const std::string& path) {
    return d.OnOpenDocument(wxString::FromUTF8(path.c_str()));
  }
};

// With nothing preselected the title points at row 1. Choosing A and showing the layers info gives
// a three-line label that must fit whole.
TEST_F(Open, LoadSelectionPicksTheStructureToView) {
  std::string path = WriteLayout(dir, "abc.gds", ABC());
  std::vector<std::string> rows;
  std::string firstChosenTitle;
  answers.Add([&](wxDialog* d) {
    rows = RowTexts(d, "list_strucs3");
    firstChosenTitle =
        dynamic_cast<wxStaticText*>(d->FindWindow(XRCID("load_structs_title")))->GetLabel().utf8_string();
    SelectRow(d, "list_strucs3", "A");
    // Three lines of information, all of them shown.
    Check(d, "check_show_layers_info", true);
    EXPECT_EQ(dynamic_cast<wxStaticText*>(d->FindWindow(XRCID("load_strucs_info")))->GetLabel(),
              " 2 hier.levels \n 2 srefs,  3 boundaries, \n 15 num_xy_pairs ");
    ExpectWholeText(d, "load_strucs_info");
    Press(d, wxID_OK);
  });
  CWBriselDoc d;
  ASSERT_TRUE(OpenFile(d, path));
  EXPECT_EQ(answers.titles, (std::vector<std::string>{"Load Selection: abc.gds"}));
  EXPECT_EQ(rows, (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(firstChosenTitle, "  Structures:3 (#1)");  // the first row, with nothing preselected
  EXPECT_STREQ(d.GetActiveTopStructureName(), "A");
  // All three structures come into the top list even though only A is viewed.
  EXPECT_EQ(d.GetTopList().size(), 3u);
  // Only A's tree is marked and has a range.
  CGDSLib* lib = d.GetLib();
  ASSERT_NE(lib, nullptr);
  // Index 1 is A and index 2 is C in the library order B, A, C. Data ranges use the same indexes.
  EXPECT_TRUE(lib->GetStructures()[1]->inUse);
  EXPECT_FALSE(lib->GetStructures()[2]->inUse);
  EXPECT_FALSE(d.GetDataRanges()[1].IsEmpty());
  EXPECT_TRUE(d.GetDataRanges()[2].IsEmpty());
  EXPECT_TRUE(PreselectedNames().empty());
  EXPECT_EQ(frame.Status(2), "Done Loading file:" + path);
}

// The scan dialog reads only B and A. The load dialog then lists those two with A, the scanned
// choice, preselected as row 2.
TEST_F(Open, ScanThenLoadPreselectsTheScannedChoice) {
  frame.skipScan = false;
  std::string path = WriteLayout(dir, "abc.gds", ABC());
  std::string preselectedTitle;
  answers.Add([](wxDialog* d) {
    SelectRow(d, "list_strucs2", "A");
    Press(d, wxID_OK);
  });
  answers.Add([&](wxDialog* d) {
    preselectedTitle =
        dynamic_cast<wxStaticText*>(d->FindWindow(XRCID("load_structs_title")))->GetLabel().utf8_string();
    Press(d, wxID_OK);
  });
  CWBriselDoc d;
  ASSERT_TRUE(OpenFile(d, path));
  EXPECT_EQ(preselectedTitle, "  Structures:2 (#2)");  // B, A: A preselected
  EXPECT_STREQ(d.GetActiveTopStructureName(), "A");
  EXPECT_EQ(StructureNames(d.GetLib()), (std::vector<std::string>{"B", "A"}));
}

// Cancel in the load selection fails the open and leaves no preselected name for the next open.
TEST_F(Open, CancelInTheLoadSelectionFailsTheOpen) {
  std::string path = WriteLayout(dir, "abc.gds", ABC());
  answers.Add([](wxDialog* d) { Press(d, wxID_CANCEL); });
  CWBriselDoc d;
  EXPECT_FALSE(OpenFile(d, path));
  EXPECT_FALSE(d.IsLoaded());
  EXPECT_TRUE(PreselectedNames().empty());
}

// Each case must fail the open, log its own message and leave the document unloaded. The log is
// cleared per case so one case's message can't satisfy another's check.
TEST_F(Open, MissingUnsupportedAndBrokenFilesAreReported) {
  GdsBuilder cut;
  cut.Begin().BgnStr().StrName("A").Boundary().Layer(1);  // ends inside an element
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {dir.Path("missing.gds"), "File " + dir.Path("missing.gds") + " does not exist!"},
      {dir.Write("text.gds", std::vector<unsigned char>(40, 'x')), "Unsupported file type 0"},
      {dir.Write("empty.gds", std::vector<unsigned char>{}), "Empty file:" + dir.Path("empty.gds")},
      {WriteLayout(dir, "cut.gds", cut.Take()), "Error:"},
  };
  for (const Case& c : cases) {
    guitest::ClearLog();
    CWBriselDoc d;
    EXPECT_FALSE(OpenFile(d, c.path)) << c.path;
    EXPECT_TRUE(guitest::LogContains(c.message)) << c.message;
    EXPECT_FALSE(d.IsLoaded());
  }
  // All four fail before any selection dialog is built.
  EXPECT_TRUE(answers.titles.empty());  // no dialog for any of them
}

// Without the load selection the first structure nothing places is drawn,
// titled and reported, whatever the file writes first; every root is selected.
TEST_F(Open, NonInteractiveOpenTakesTheFirstUnplacedStructureAndSelectsEveryRoot) {
  // With the frame non-interactive no dialog is shown. The view shows the first unplaced structure
  // in library order: A in the GDS and OASIS files, X in the cycle, where nothing is unplaced. The
  // gzip title keeps ".gds" because only the last extension is dropped.
  frame.interactive = false;
  // ABC as OASIS, children first as well: B, then A placing B twice, then C.
  OasisBuilder oas;
  oas.Magic().Start(1000);
  oas.Cell("B").Rect(2, 0, 10, 10, 0, 0);
  oas.Cell("A").Rect(1, 0, 50, 50, 0, 0);
  oas.U(OasisBuilder::PLACEMENT).Byte(0xB0).Str("B").S(0).S(0);
  oas.U(OasisBuilder::PLACEMENT).Byte(0xB0).Str("B").S(20).S(0);
  oas.Cell("C").Rect(3, 0, 5, 5, 0, 0);
  oas.End();
  // X and Y place each other: nothing is unplaced, the first is taken.
  GdsBuilder cycle;
  cycle.Begin("XY", 0.001, 1e-9);
  cycle.BgnStr().StrName("X").Rect(1, 0, 0, 0, 10, 10).SRef().SName("Y").XY({{0, 0}}).EndEl().EndStr();
  cycle.BgnStr().StrName("Y").Rect(1, 0, 0, 0, 10, 10).SRef().SName("X").XY({{0, 0}}).EndEl().EndStr();
  cycle.EndLib();
  struct Case {
    std::string name;
    std::vector<unsigned char> bytes;
    bool gzip;
    const char* active;
    int index;
    int depth;
    const char* title;
  } cases[] = {
      {"abc.gds", ABC(), false, "A", 1, 2, "abc:A"},
      {"abc.gds.gz", ABC(), true, "A", 1, 2, "abc.gds:A"},
      {"abc.oas", oas.bytes(), false, "A", 1, 2, "abc:A"},
      {"xy.gds", cycle.Take(), false, "X", 0, 2, "xy:X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteLayout(dir, c.name, c.bytes, c.gzip);
    // The document and its view are on the heap because deleting the view deletes the document.
    // The view records each title it is given.
    auto* doc = new CWBriselDoc;
    auto* view = new TitleView;
    view->SetDocument(doc);
    CWBriselDoc& d = *doc;
    ASSERT_TRUE(OpenFile(d, path));
    EXPECT_TRUE(answers.titles.empty());
    EXPECT_STREQ(d.GetActiveTopStructureName(), c.active);
    EXPECT_EQ(d.GetActiveTopIndex(), c.index);
    // The top list keeps the library order.
    ASSERT_EQ(d.GetTopList().size(), d.GetLib()->GetStructures().size());
    // Each top entry's library index equals its position, so the top list keeps library order.
    for (size_t i = 0; i < d.GetTopList().size(); ++i) EXPECT_EQ(d.GetTopList()[i].structure->libIndex, int(i));
    ASSERT_FALSE(view->titles.empty());
    EXPECT_EQ(view->titles.back(), c.title);
    EXPECT_EQ(frame.depth, c.depth);
    // Every structure is marked and has its range.
    for (CGDSStructure* s : d.GetLib()->GetStructures()) {
      EXPECT_TRUE(s->inUse) << s->GetName();
      EXPECT_FALSE(d.GetDataRanges()[size_t(s->libIndex)].IsEmpty()) << s->GetName();
    }
    delete view;  // the last view takes the document with it
  }
}

// The answer starts a second open while the first is still in its dialog. That open and its Close
// both return false with an "Another file is being opened" log. The running flag must be set
// during the outer open and cleared after it.
TEST_F(Open, AnOpenDuringAnOpenIsRefused) {
  std::string path = WriteLayout(dir, "abc.gds", ABC());
  bool innerOpened = true, innerClosed = true;
  answers.Add([&](wxDialog* d) {
    EXPECT_TRUE(CWBriselDoc::IsOpenRunning());
    CWBriselDoc inner;
    innerOpened = inner.OnOpenDocument(wxString::FromUTF8(path.c_str()));
    innerClosed = inner.Close();
    Press(d, wxID_OK);
  });
  CWBriselDoc d;
  EXPECT_TRUE(OpenFile(d, path));
  EXPECT_FALSE(innerOpened);
  EXPECT_FALSE(innerClosed);
  EXPECT_TRUE(guitest::LogContains("Another file is being opened"));
  EXPECT_FALSE(CWBriselDoc::IsOpenRunning());
}
