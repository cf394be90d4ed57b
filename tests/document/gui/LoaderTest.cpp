/*
 * Loads real GDSII and OASIS files, plain and gzip-compressed, through a document's CLoader. For a
 * good file it checks the library, units, layer entries, top list, data ranges and zoom limits. It
 * then drives the failing paths: a truncated file, bad units, a cancelled read, memory running out
 * while adding a file in, a file with no layers, a repeated path, missing inputs and unsupported
 * kinds. The Loaded fixture installs a LoadingFrame as the document host for the whole load, and
 * Finish runs the two steps that follow a successful read.
 */
#include <gtest/gtest.h>
#include <wx/settings.h>

#include <cfloat>
#include <memory>
#include <new>
#include <string>

#include "document/BriselDoc.h"
#include "document/Loader.h"
#include "document/gui/DocTestSupport.h"
#include "formats/GDSReader.h"
#include "formats/OASReader.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "support/GuiTest.h"
#include "support/OasisBuilder.h"

namespace {

// One document loading one file, the way the open drives the loader.
struct Loaded {
  // The declaration order matters. The frame exists before use installs it, and use is installed
  // before the document is made. Members are destroyed in reverse order, so the document goes
  // while the host is still installed.
  LoadingFrame frame;
  ScopedDocumentHost use{&frame};
  std::unique_ptr<CWBriselDoc> doc = std::make_unique<CWBriselDoc>();
  bool ok = false;

  // The constructor only reads the file. The result is kept in ok so each test can assert on it.
  Loaded(const std::string& path, FileType kind) { ok = doc->GetLoader()->LoadFile(doc.get(), path.c_str(), kind); }
  CLoader& loader() { return *doc->GetLoader(); }
  // Builds the top list and the layer entries after a successful load.
  void Finish() {
    // The top list comes before the layer entries, in the same order the open uses.
    doc->BuildTopList(&loader(), doc->GetFilePath());
    loader().CreateLayers(doc.get(), doc->GetLayerSet());
  }
  std::vector<std::string> TopNames() {
    std::vector<std::string> names;
    // An entry without a structure shows as "?", so a bad entry is visible in the comparison
    // rather than crashing it.
    for (const auto& e : doc->GetTopList()) names.push_back(e.structure ? e.structure->GetName() : "?");
    return names;
  }
};

// The parameter selects a gzip-compressed file.
class LoadGdsii : public ::testing::TestWithParam<bool> {};

TEST_P(LoadGdsii, ReadsLibraryLayersUnitsRangesAndTopList) {
  const bool gzip = GetParam();
  TempDir dir;
  std::string path = WriteLayout(dir, gzip ? "chip.gds.gz" : "chip.gds", ThreeCellLibrary(), gzip);
  const FileType kind = gzip ? FileType::kFileGDSIIGzip : FileType::kFileGDSII;
  // GetFileType detects the kind from the file itself, and the load is given the kind it detects.
  ASSERT_EQ(CLoader::GetFileType(path.c_str()), kind);

  Loaded l(path, kind);
  ASSERT_TRUE(l.ok) << (guitest::LoggedMessages().empty() ? "" : guitest::LoggedMessages()[0].text);
  EXPECT_TRUE(guitest::LoggedMessages().empty());
  // Exactly one busy cursor is shown per load.
  EXPECT_EQ(l.frame.busyCursors, 1);
  EXPECT_STREQ(l.doc->GetFilePath(), path.c_str());
  EXPECT_EQ(l.doc->GetFileType(), kind);
  // The loader registers a reader under the path, and only of the kind that was read.
  EXPECT_NE(l.loader().GetGDSReader(path.c_str()), nullptr);
  EXPECT_EQ(l.loader().GetOASReader(path.c_str()), nullptr);
  EXPECT_TRUE(l.loader().GetChosenName().empty());

  CGDSLib* lib = l.doc->GetLib();
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->GetLibName(), "DOCLIB");
  EXPECT_EQ(lib->GetStructures().size(), 3u);
  EXPECT_DOUBLE_EQ(l.doc->GetUserUnits(), 0.001);
  EXPECT_DOUBLE_EQ(l.doc->GetMeterUnits(), 1e-9);
  EXPECT_DOUBLE_EQ(l.doc->GetUserUnitInMeters(), 1e-6);

  // Layer entries: stacked in layer-key order, whatever order the file met them.
  l.Finish();
  // The file meets (2, 0) before (1, 5) and (1, 0), yet the stacking follows key order. With a
  // layer height of 1.0, each zLevel equals its zOrder.
  struct Expected {
    int16_t layer, datatype;
    uint32_t zOrder;
    float zLevel;
  } expected[] = {{1, 0, 0, 0.0f}, {1, 5, 1, 1.0f}, {2, 0, 2, 2.0f}, {7, 3, 3, 3.0f}};
  ASSERT_EQ(l.doc->GetLayerSet().size(), std::size(expected));
  auto it = l.doc->GetLayerSet().begin();
  for (const auto& e : expected) {
    LayerStatus* s = it->second;
    ++it;
    EXPECT_EQ(s, l.doc->GetLayerStatus(e.layer, e.datatype));
    EXPECT_EQ(s->layer, e.layer);
    EXPECT_EQ(s->datatype, e.datatype);
    EXPECT_EQ(s->zOrder, e.zOrder);
    EXPECT_EQ(s->zLevel, e.zLevel);
    EXPECT_EQ(s->height, 1.0f);
    EXPECT_TRUE(s->visible);
    EXPECT_FALSE(s->fillSolid);
    EXPECT_FALSE(s->drawHatch);
    // Colours come from the 40-entry palette, indexed by layer modulo 40.
    EXPECT_TRUE(s->fillColor.SameRgb(DefaultLayerPalette[e.layer % 40]));
  }

  // Top list: every structure, in library order, at its library index.
  EXPECT_EQ(l.TopNames(), (std::vector<std::string>{"A", "TOP", "LONE"}));
  // There is one data range per top entry, and each stays empty until its structure is registered.
  ASSERT_EQ(l.doc->GetDataRanges().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(l.doc->GetTopList()[i].structure->libIndex, static_cast<int>(i));
    EXPECT_TRUE(l.doc->GetDataRanges()[i].IsEmpty());
  }
  EXPECT_EQ(l.doc->FindTopIndexByName("TOP"), 1);
  // Names match exactly: a different case or a prefix gives -1.
  EXPECT_EQ(l.doc->FindTopIndexByName("top"), -1);
  EXPECT_EQ(l.doc->FindTopIndexByName("TO"), -1);

  // The chosen top structure: its hierarchy boxes, its range, the zoom limits.
  CGDSStructure* top = l.doc->GetTopList()[1].structure;
  // The hierarchy boxes are computed first, then the structure is registered, then made active.
  // Registering fills the range that GetDataRange returns.
  l.loader().ComputeHierarchyBBoxes(l.doc.get(), path.c_str(), top);
  l.doc->RegisterStructures(path.c_str(), {top});
  l.doc->SetActiveTopIndex(1);
  l.doc->SetActiveTopIndex(3);  // out of range: ignored
  EXPECT_EQ(l.doc->GetActiveTopIndex(), 1);
  EXPECT_EQ(l.doc->GetActiveTopStructure(), top);
  EXPECT_STREQ(l.doc->GetActiveTopStructureName(), "TOP");
  // TOP is at level 2 because it places A.
  EXPECT_EQ(top->GetLevel(), 2);
  const DataRange* r = l.doc->GetDataRange();
  ASSERT_NE(r, nullptr);
  // TOP: its rectangle (0, 0)-(50, 50) and A placed at (100, 0): (100, 0)-(120, 10).
  EXPECT_DOUBLE_EQ(r->x1, 0.0);
  EXPECT_DOUBLE_EQ(r->y1, 0.0);
  // With 0.001 user units per database unit, coordinate 120 becomes 0.120 and 50 becomes 0.050.
  EXPECT_DOUBLE_EQ(r->x2, 0.120);
  EXPECT_DOUBLE_EQ(r->y2, 0.050);
  EXPECT_TRUE(l.doc->GetDataRanges()[0].IsEmpty());  // A was not registered
  // Smallest coordinate steps: 4 database units in x and y (A's small square).
  EXPECT_DOUBLE_EQ(l.doc->GetFeatureSizeX(), 0.004);
  EXPECT_DOUBLE_EQ(l.doc->GetFeatureSizeY(), 0.004);
  l.doc->ComputeZoomLimits();
  const double screen = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
  // The limits follow the same formulas as ComputeZoomLimitsFor. The maximum is screen * 1e6 /
  // 0.004. The minimum uses the larger extent, 0.120 in x against 0.050 in y: 10 * 1e-6 / 0.120.
  EXPECT_DOUBLE_EQ(l.doc->GetMaxZoom(), screen * 1e6 / 0.004);
  EXPECT_DOUBLE_EQ(l.doc->GetMinZoom(), 10.0 * 1e-6 / 0.120);

  // Fitting replaces the range by the structure's own box.
  l.doc->RecalcDataRange();
  DPoint lo, hi;
  ASSERT_TRUE(top->GetBBox(&lo, &hi));
  EXPECT_EQ(r->x1, lo.x);
  EXPECT_EQ(r->x2, hi.x);

  std::vector<CGDSStructure*> all;
  l.loader().GetStructures(path.c_str(), all);
  EXPECT_EQ(all.size(), 4u);  // three structures and the node of TOP's reference
  EXPECT_TRUE(guitest::LoggedMessages().empty());
}

// The generator names the two instances "Plain" and "Gzip".
INSTANTIATE_TEST_SUITE_P(PlainAndGzip, LoadGdsii, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Gzip" : "Plain"; });

// Once the references are resolved, every structure can be registered and every range filled. LONE
// spans (-50, -50) to (-40, -30), so x1 = -0.050 and y2 = -0.030.
TEST(Loader, ResolvingEveryStructureRegistersAllRanges) {
  TempDir dir;
  std::string path = WriteLayout(dir, "all.gds", ThreeCellLibrary());
  Loaded l(path, FileType::kFileGDSII);
  ASSERT_TRUE(l.ok);
  l.Finish();
  l.loader().ResolveReferences(l.doc.get(), path.c_str());
  std::vector<CGDSStructure*> tops;
  l.doc->GetTopStructures(tops);
  ASSERT_EQ(tops.size(), 3u);
  l.doc->RegisterStructures(path.c_str(), tops);
  for (const DataRange& r : l.doc->GetDataRanges()) EXPECT_FALSE(r.IsEmpty());
  EXPECT_DOUBLE_EQ(l.doc->GetDataRanges()[2].x1, -0.050);
  EXPECT_DOUBLE_EQ(l.doc->GetDataRanges()[2].y2, -0.030);
}

// The same builder bytes are written plain and gzip-compressed. In both cases only an OASIS reader
// is registered.
TEST(Loader, LoadsOasisThroughTheSameRoad) {
  TempDir dir;
  OasisBuilder b;
  b.Magic().Start(1000).Cell("CHILD").Rect(4, 1, 10, 20, 0, 0).Cell("MAIN").Rect(3, 0, 5, 5, 100, 100).End();
  for (bool gzip : {false, true}) {
    std::string path = WriteLayout(dir, gzip ? "x.oas.gz" : "x.oas", b.bytes(), gzip);
    FileType kind = gzip ? FileType::kFileOASISGzip : FileType::kFileOASIS;
    ASSERT_EQ(CLoader::GetFileType(path.c_str()), kind);
    Loaded l(path, kind);
    ASSERT_TRUE(l.ok) << guitest::LoggedMessages().size();
    EXPECT_NE(l.loader().GetOASReader(path.c_str()), nullptr);
    EXPECT_EQ(l.loader().GetGDSReader(path.c_str()), nullptr);
    l.Finish();
    EXPECT_EQ(l.TopNames(), (std::vector<std::string>{"CHILD", "MAIN"}));
    ASSERT_EQ(l.doc->GetLayerSet().size(), 2u);
    // CHILD's layer 4 comes first in the file, but the set is ordered by key, so layer 3 is
    // stacked at 0.
    EXPECT_EQ(l.doc->GetLayerSet().begin()->second->layer, 3);
    EXPECT_EQ(l.doc->GetLayerSet().begin()->second->zOrder, 0u);
    EXPECT_DOUBLE_EQ(l.doc->GetUserUnitInMeters(), 1e-6);
    l.doc->RegisterStructures(path.c_str(), {l.doc->GetTopList()[1].structure});
    EXPECT_FALSE(l.doc->GetDataRanges()[1].IsEmpty());
  }
}

// Each broken file must fail, log its message and keep no reader or library. The first two cases
// check only the "Error:" prefix.
TEST(Loader, FailedReadsAreReportedAndLeaveNothingRegistered) {
  TempDir dir;
  GdsBuilder cut;
  cut.Begin().BgnStr().StrName("A").Boundary().Layer(1);  // ends inside an element
  GdsBuilder noEnd;
  noEnd.Begin().BgnStr().StrName("A").Rect(1, 0, 0, 0, 5, 5).EndStr();  // no ENDLIB
  GdsBuilder badUnits;
  badUnits.Header().BgnLib().LibName("L").Reals(3, {0.001}).EndLib();
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* message;
  } cases[] = {
      {"cut.gds", cut.Take(), "Error:"},
      {"noend.gds", noEnd.Take(), "Error:"},
      {"units.gds", badUnits.Take(), "Error:Unexpected number of units while reading GDS file!\n"},
  };
  for (auto& c : cases) {
    guitest::ClearLog();
    std::string path = WriteLayout(dir, c.name, c.bytes);
    Loaded l(path, FileType::kFileGDSII);
    EXPECT_FALSE(l.ok) << c.name;
    EXPECT_TRUE(guitest::LogContains(c.message)) << c.name;
    EXPECT_EQ(l.loader().GetGDSReader(path.c_str()), nullptr);
    EXPECT_EQ(l.doc->GetLib(), nullptr);
    // The path and kind were recorded before the read.
    EXPECT_STREQ(l.doc->GetFilePath(), path.c_str());
    EXPECT_EQ(l.doc->GetFileType(), FileType::kFileGDSII);
    // Running Finish after a failed read leaves both the top list and the layer set empty.
    l.Finish();
    EXPECT_TRUE(l.doc->GetTopList().empty());
    EXPECT_TRUE(l.doc->GetLayerSet().empty());
  }
  // An OASIS file read as one: the reader's error, reported the same way.
  guitest::ClearLog();
  // Sixty-four 'x' bytes cannot start an OASIS file.
  std::string notOasis = WriteLayout(dir, "fake.oas", std::vector<unsigned char>(64, 'x'));
  Loaded l(notOasis, FileType::kFileOASIS);
  EXPECT_FALSE(l.ok);
  EXPECT_TRUE(guitest::LogContains("Error:Invalid start of OASIS-file!\n"));
  EXPECT_EQ(l.loader().GetOASReader(notOasis.c_str()), nullptr);
}

// The read ends as an error: the message is logged and neither a reader nor a library is kept.
TEST(Loader, CancelledReadIsReportedAsAnError) {
  TempDir dir;
  std::string path = WriteLayout(dir, "c.gds", ThreeCellLibrary());
  LoadingFrame frame;
  frame.updateAnswers = {false};  // Cancel; the resume question is refused
  ScopedDocumentHost use(&frame);
  CWBriselDoc doc;
  EXPECT_FALSE(doc.GetLoader()->LoadFile(&doc, path.c_str(), FileType::kFileGDSII));
  EXPECT_EQ(frame.Count("QueryResume"), 1);
  EXPECT_TRUE(guitest::LogContains("Error:Canceled reading!\n"));
  EXPECT_EQ(doc.GetLoader()->GetGDSReader(path.c_str()), nullptr);
  EXPECT_EQ(doc.GetLib(), nullptr);
}

// Memory that runs out in the add-in read ends that read, not the program.
TEST(Loader, AddInReadOutOfMemoryEndsThatReadOnly) {
  // The second file's structures must not join the library when its read fails.
  TempDir dir;
  std::string path = WriteLayout(dir, "c.gds", ThreeCellLibrary());
  GdsBuilder more;
  more.Begin("MORE", 0.001, 1e-9).BgnStr().StrName("EXTRA").Rect(7, 0, 0, 0, 5, 5).EndStr().EndLib();
  std::string addPath = WriteLayout(dir, "more.gds", more.Take());
  // The frame throws std::bad_alloc from OpenProgress only while starve is set, so the first load
  // goes through untouched.
  struct Starved : LoadingFrame {
    bool starve = false;
    void OpenProgress(const std::string& title, const std::string& message, int maximum, int style) override {
      if (starve) throw std::bad_alloc();
      LoadingFrame::OpenProgress(title, message, maximum, style);
    }
  } frame;
  ScopedDocumentHost use(&frame);
  CWBriselDoc doc;
  ASSERT_TRUE(doc.GetLoader()->LoadFile(&doc, path.c_str(), FileType::kFileGDSII));
  // The structure count taken before the add-in shows that the failed read left no structures
  // behind.
  const size_t before = doc.GetLib()->GetStructures().size();
  frame.starve = true;
  guitest::ClearLog();
  EXPECT_FALSE(doc.GetLoader()->AddInFile(&doc, path.c_str(), addPath.c_str()));
  EXPECT_TRUE(guitest::LogContains("Error:not enough memory to read " + addPath + "; the rest of it is not added."));
  EXPECT_EQ(doc.GetLib()->GetStructures().size(), before);
  // The document's own read is still there, and a later add-in works.
  frame.starve = false;
  EXPECT_TRUE(doc.GetLoader()->AddInFile(&doc, path.c_str(), addPath.c_str()));
  EXPECT_NE(doc.GetLib()->FindStructure("EXTRA"), nullptr);
}

// LEAF is empty and TOP holds only a reference, so no layer pair is met and the load is refused
// with a message.
TEST(Loader, FileWithoutLayersIsNotLoaded) {
  TempDir dir;
  GdsBuilder g;
  g.Begin().BgnStr().StrName("LEAF").EndStr();
  g.BgnStr().StrName("TOP").SRef().SName("LEAF").XY({{0, 0}}).EndEl().EndStr().EndLib();
  std::string path = WriteLayout(dir, "refs.gds", g.Take());
  Loaded l(path, FileType::kFileGDSII);
  EXPECT_FALSE(l.ok);
  EXPECT_TRUE(guitest::LogContains("No layers have been loaded for file:" + path + "!"));
  // The reader stays registered and goes with the loader.
  EXPECT_NE(l.loader().GetGDSReader(path.c_str()), nullptr);
  EXPECT_TRUE(l.loader().GetLayerPairs().empty());
}

// A path is refused once it is loaded. Paths are compared as given, so the "/./" spelling of the
// same file loads again and gets its own reader.
TEST(Loader, SecondLoadOfAPathIsRefused) {
  TempDir dir;
  std::string path = WriteLayout(dir, "twice.gds", ThreeCellLibrary());
  Loaded l(path, FileType::kFileGDSII);
  ASSERT_TRUE(l.ok);
  EXPECT_FALSE(l.loader().LoadFile(l.doc.get(), path.c_str(), FileType::kFileGDSII));
  EXPECT_TRUE(guitest::LogContains("file:" + path + " has been already loaded!"));
  // Another spelling of the same file is another path.
  std::string other = dir.Root() + "/./twice.gds";
  guitest::ClearLog();
  EXPECT_TRUE(l.loader().LoadFile(l.doc.get(), other.c_str(), FileType::kFileGDSII));
  EXPECT_NE(l.loader().GetGDSReader(other.c_str()), nullptr);
}

// A null document, a null path, a missing file, the unknown kind or a value outside the enum all
// return false. None of them logs anything or records the path, even though a host is installed.
TEST(Loader, RefusesWithoutReportWhenSomethingIsMissing) {
  TempDir dir;
  std::string path = WriteLayout(dir, "ok.gds", ThreeCellLibrary());
  LoadingFrame frame;
  CWBriselDoc doc;
  CLoader loader;
  ScopedDocumentHost use(&frame);
  EXPECT_FALSE(loader.LoadFile(nullptr, path.c_str(), FileType::kFileGDSII));
  EXPECT_FALSE(loader.LoadFile(&doc, nullptr, FileType::kFileGDSII));
  EXPECT_FALSE(loader.LoadFile(&doc, dir.Path("missing.gds").c_str(), FileType::kFileGDSII));
  EXPECT_FALSE(loader.LoadFile(&doc, path.c_str(), FileType::kFileUnknown));
  EXPECT_FALSE(loader.LoadFile(&doc, path.c_str(), static_cast<FileType>(5)));
  EXPECT_TRUE(guitest::LoggedMessages().empty());
  EXPECT_EQ(doc.GetFilePath(), nullptr);
}

// No host is installed, yet the load still succeeds.
TEST(Loader, LoadsWithoutAnApplication) {
  TempDir dir;
  std::string path = WriteLayout(dir, "bare.gds", ThreeCellLibrary());
  CWBriselDoc doc;
  ASSERT_FALSE(DocumentHostInstalled());
  EXPECT_TRUE(doc.GetLoader()->LoadFile(&doc, path.c_str(), FileType::kFileGDSII));
  ASSERT_NE(doc.GetLib(), nullptr);
}

// Asking for a kind the loader does not handle logs it, with "CLoader" in front when the request
// comes from ComputeDataRanges using the document's kind. Detecting the kind of a missing file
// logs the failed open and returns the unknown kind.
TEST(Loader, KindsOutsideTheFourAreReported) {
  TempDir dir;
  std::string path = WriteLayout(dir, "k.gds", ThreeCellLibrary());
  Loaded l(path, FileType::kFileGDSII);
  ASSERT_TRUE(l.ok);
  std::vector<CGDSStructure*> tops;
  l.loader().GetTopStructures(path.c_str(), tops, FileType::kFileUnknown);
  EXPECT_TRUE(tops.empty());
  EXPECT_TRUE(guitest::LogContains("Unsupported file type:0"));
  l.loader().GetTopStructures(path.c_str(), tops, FileType::kFileOASIS);  // no OASIS reader for it
  EXPECT_TRUE(tops.empty());
  l.doc->SetFileType(FileType::kFileUnknown);
  l.loader().ComputeDataRanges(l.doc.get(), path.c_str(), {});
  EXPECT_TRUE(guitest::LogContains("CLoader Unsupported file type:0"));
  guitest::ClearLog();
  // The log was cleared first, so only this call's message is checked.
  EXPECT_EQ(CLoader::GetFileType(dir.Path("none.gds").c_str()), FileType::kFileUnknown);
  EXPECT_TRUE(guitest::LogContains("Failed to open file:" + dir.Path("none.gds")));
}

// An entry made before Finish keeps its object, colour, zOrder and zLevel, but it is made visible
// and plain again. The three new entries are stacked 0, 1, 2, with zLevel = index * 0.5, so (2, 0)
// gets 0.5 and (7, 3) gets 1.0.
TEST(Loader, ExistingEntriesKeepTheirLookButAreShown) {
  TempDir dir;
  std::string path = WriteLayout(dir, "keep.gds", ThreeCellLibrary());
  Loaded l(path, FileType::kFileGDSII);
  ASSERT_TRUE(l.ok);
  l.frame.layerHeight = 0.5f;
  LayerStatus* mine = CreateDefaultLayerStatus(1, 5);
  mine->fillColor = LayerColour::Rgb(1, 2, 3);
  mine->zOrder = 9;
  mine->zLevel = 7.0f;
  mine->visible = false;
  mine->fillSolid = mine->drawHatch = true;
  l.doc->SetLayerStatus(mine);
  l.Finish();
  EXPECT_EQ(l.doc->GetLayerStatus(1, 5), mine);
  EXPECT_TRUE(mine->fillColor.SameRgb(LayerColour::Rgb(1, 2, 3)));
  EXPECT_EQ(mine->zOrder, 9u);
  EXPECT_EQ(mine->zLevel, 7.0f);
  EXPECT_TRUE(mine->visible);
  EXPECT_FALSE(mine->fillSolid);
  EXPECT_FALSE(mine->drawHatch);
  // The kept entry is not counted: the new ones are stacked 0, 1, 2.
  EXPECT_EQ(l.doc->GetLayerStatus(1, 0)->zOrder, 0u);
  EXPECT_EQ(l.doc->GetLayerStatus(2, 0)->zOrder, 1u);
  EXPECT_EQ(l.doc->GetLayerStatus(2, 0)->zLevel, 0.5f);
  EXPECT_EQ(l.doc->GetLayerStatus(7, 3)->zLevel, 1.0f);
}

// Layer 300, the pair (65534, 400) and (0, 257) have no table cell of their own. Each must still
// get its own entry, found by both lookups, alongside (1, 0).
TEST(Loader, PairsOutsideTheTableGetEntriesSafely) {
  TempDir dir;
  GdsBuilder g;
  g.Begin().BgnStr().StrName("WIDE");
  g.Rect(300, 0, 0, 0, 1, 1).Rect(65534, 400, 0, 0, 1, 1).Rect(0, 257, 0, 0, 1, 1).Rect(1, 0, 0, 0, 1, 1);
  g.EndStr().EndLib();
  std::string path = WriteLayout(dir, "wide.gds", g.Take());
  Loaded l(path, FileType::kFileGDSII);
  ASSERT_TRUE(l.ok);
  l.Finish();
  EXPECT_EQ(l.doc->GetLayerSet().size(), 4u);
  for (auto [layer, datatype] : {std::pair<uint16_t, uint16_t>{300, 0}, {65534, 400}, {0, 257}, {1, 0}}) {
    LayerStatus* s = l.doc->GetLayerStatus(layer, datatype);
    ASSERT_NE(s, nullptr) << layer << "," << datatype;
    EXPECT_EQ(s->layer, layer);
    EXPECT_EQ(s->datatype, datatype);
    EXPECT_EQ(l.doc->GetOrCreateLayerStatus(layer, datatype), s);
  }
}

}  // namespace

// A GDSII file added to an open document, plain or gzip-compressed: its
// structures join the library and the top list, its pairs get entries, and the
// document stays a document of its own kind.
class AddGdsii : public ::testing::TestWithParam<bool> {};

// Adding a gzip file still leaves the document's kind as plain GDSII. The added structure joins
// the document's own library, and its pair (9, 4) gets an entry.
TEST_P(AddGdsii, StructuresAndLayersJoinTheOpenDocument) {
  const bool gzip = GetParam();
  TempDir dir;
  const std::string path = WriteLayout(dir, "base.gds", ThreeCellLibrary());
  GdsBuilder g;
  g.Begin("ADDLIB", 0.001, 1e-9).BgnStr().StrName("EXTRA").Rect(9, 4, 0, 0, 30, 30).EndStr().EndLib();
  const std::string added = WriteLayout(dir, gzip ? "extra.gds.gz" : "extra.gds", g.Take(), gzip);
  ASSERT_EQ(CLoader::GetFileType(added.c_str()), gzip ? FileType::kFileGDSIIGzip : FileType::kFileGDSII);

  Loaded l(path, FileType::kFileGDSII);
  ASSERT_TRUE(l.ok);
  l.Finish();
  guitest::ClearLog();
  ASSERT_TRUE(l.doc->AddLayoutFile(added))
      << (guitest::LoggedMessages().empty() ? "" : guitest::LoggedMessages()[0].text);
  // The added structure comes after the existing ones in the top list.
  EXPECT_EQ(l.TopNames(), (std::vector<std::string>{"A", "TOP", "LONE", "EXTRA"}));
  ASSERT_NE(l.doc->GetLib()->FindStructure("EXTRA"), nullptr);
  EXPECT_EQ(l.doc->GetLib()->FindStructure("EXTRA")->GetLib(), l.doc->GetLib());
  EXPECT_NE(l.doc->GetLayerStatus(9, 4), nullptr);
  EXPECT_EQ(l.doc->GetFileType(), FileType::kFileGDSII);
}

// No name generator is given, so the instances carry gtest's numbered names.
INSTANTIATE_TEST_SUITE_P(PlainAndGzip, AddGdsii, ::testing::Bool());
