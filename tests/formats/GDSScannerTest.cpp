/*
 * Tests the scanner, the first pass over a GDSII file, which counts elements per structure and per
 * layer/datatype pair without building geometry. Fixture writes bytes, plain or gzipped, into a
 * temporary directory, scans them with a RecordingDocument attached and returns the top
 * structures; ScanError does the same in a fresh fixture and returns the raised CGDSError.
 * SampleLibrary mixes every counted element kind with records the scanner must pass over. The
 * tests also cover opening errors, unsupported record types, progress with cancel and resume, and
 * a selection later handed to CGDSReader.
 */
#include "formats/GDSScanner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/LayoutError.h"
#include "formats/GDSReader.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "support/GdsBuilder.h"
#include "support/GzipFile.h"
#include "support/RecordingDocument.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

namespace {

using Bytes = GdsBuilder::Bytes;

struct Fixture {
  TempDir dir;
  RecordingDocument doc;
  CGDSScanner scanner;

  std::string Write(const Bytes& bytes, bool gzip = false) {
    return gzip ? WriteGzipBytes(dir.Path("f.gds.gz"), bytes) : dir.Write("f.gds", bytes);
  }
  // The document must be set before ScanFile: the last block of the first test shows that without
  // one, GetTopStructures comes back empty.
  std::vector<CGDSScanStructure*> Scan(const Bytes& bytes, bool gzip = false) {
    std::string p = Write(bytes, gzip);
    scanner.SetDocument(&doc);
    scanner.SetFileKind(gzip ? FileType::kFileGDSIIGzip : FileType::kFileGDSII);
    scanner.ScanFile(p.c_str());
    std::vector<CGDSScanStructure*> out;
    scanner.GetTopStructures(out);
    return out;
  }
};

// The CGDSError that scanning bytes raises (empty message and title when none).
CGDSError ScanError(const Bytes& bytes, FileType kind = FileType::kFileGDSII) {
  Fixture f;
  std::string p = f.Write(bytes, IsGzipKind(kind));
  f.scanner.SetDocument(&f.doc);
  f.scanner.SetFileKind(kind);
  try {
    f.scanner.ScanFile(p.c_str());
  } catch (const CGDSError& e) {
    return e;
  }
  // An error with empty message and title stands for success, so callers compare messages the same
  // way whether or not the scan threw.
  return CGDSError("", "");
}

// Own counts of a scan structure: boundaries, boxes, texts, paths, srefs,
// arefs, pairs.
std::vector<uint64_t> OwnCounts(const CGDSScanStructure* s) {
  // The element kinds are summed over every layer pair of the structure; references and points
  // come from the structure's own counters.
  std::vector<uint64_t> v(7, 0);
  for (const auto& kv : s->GetLayerCounts()) {
    v[0] += kv.second.boundaries;
    v[1] += kv.second.boxes;
    v[2] += kv.second.texts;
    v[3] += kv.second.paths;
  }
  v[4] = s->GetSRefCount();
  v[5] = s->GetARefCount();
  v[6] = s->GetPointCount();
  return v;
}

// The expectations rely on the layer-count map iterating in layer-then-datatype order. In SUB the
// text on layer 4 is added before the box on layer 3, yet {3, 7} is listed before {4, 9}.
std::vector<std::pair<int, int>> Pairs(const CGDSScanStructure* s) {
  std::vector<std::pair<int, int>> out;
  for (const auto& kv : s->GetLayerCounts()) out.push_back({kv.second.layer, kv.second.datatype});
  return out;
}

Bytes SampleLibrary() {
  GdsBuilder g;
  // These units are what the first test expects the document to receive, as user units 0.001 and
  // meter units 1e-9.
  g.Begin("LIB", 0.001, 1e-9);
  g.BgnStr().StrName("SUB").Rect(1, 0, 0, 0, 10, 10);
  g.Path().Layer(2).DataType(3).PathType(4).Width(20).XY({{0, 0}, {100, 0}}).EndEl();
  // A text counts under its TEXTTYPE, giving SUB the pair {4, 9}.
  g.Text().Layer(4).TextType(9).Presentation(0x16).XY({{7, 8}}).StringRec("hi").EndEl();
  // A box counts under its BOXTYPE, giving the pair {3, 7}.
  g.Box().Layer(3).BoxType(7).XY({{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}).EndEl();
  g.EndStr();
  g.BgnStr().StrName("TOP");
  g.SRef().SName("SUB").Strans(0x8000).Angle(90).XY({{1, 1}}).EndEl();
  g.ARef().SName("SUB").ColRow(2, 3).XY({{0, 0}, {20, 0}, {0, 30}}).EndEl();
  // MISSING names no structure: it still appears in TOP's reference list, but FindStructure
  // returns null for it.
  g.SRef().SName("MISSING").XY({{0, 0}}).EndEl();
  // Records the scanner passes over, whatever their length.
  // (COLROW is checked as the reader checks it: see the record loop's tests.)
  g.Record(kGdsWidth, GdsBuilder::kInt32, Bytes(6, 1));
  g.Record(kGdsMag, GdsBuilder::kReal8, Bytes(3, 1)).Record(kGdsAngle, GdsBuilder::kReal8, Bytes(12, 1));
  g.Record(kGdsStrans, GdsBuilder::kBits, Bytes(6, 1)).Record(kGdsPresentation, GdsBuilder::kBits, {});
  // Types 60 to 69 alternate between two data-type bytes; every one must be skipped without a size
  // check.
  for (uint8_t t = 60; t <= 69; ++t) g.Record(t, t % 2 ? GdsBuilder::kInt16 : GdsBuilder::kNoData, Bytes(4, 0xEE));
  // A NODE element, with a LAYER the size checks would refuse, is passed over.
  g.Node().Record(kGdsLayer, GdsBuilder::kInt16, Bytes(4, 0)).NodeType(1).XY({{0, 0}, {1, 1}}).EndEl();
  g.Rect(1, 0, 0, 0, 3, 3);
  // An empty XY record still counts as a boundary and adds the pair {6, 0}, but it adds no points.
  g.Boundary().Layer(6).DataType(0).Record(kGdsXY, GdsBuilder::kInt32, {}).EndEl();  // no points
  g.EndStr();
  // An empty STRNAME counts as a name and is reported as EMPTYSTRNAME; with no elements, this
  // structure keeps ScanFlagEmpty.
  g.BgnStr().StrName("").EndStr();
  g.EndLib();
  return g.Take();
}

TEST(GDSScanner, CountsEveryStructurePlainAndGzip) {
  for (bool gzip : {false, true}) {
    SCOPED_TRACE(gzip ? "gzip" : "plain");
    Fixture f;
    std::vector<CGDSScanStructure*> s = f.Scan(SampleLibrary(), gzip);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_STREQ(s[0]->GetName(), "SUB");
    EXPECT_STREQ(s[1]->GetName(), "TOP");
    EXPECT_STREQ(s[2]->GetName(), "EMPTYSTRNAME");
    // SUB's points are 5 for the rectangle, 2 for the path, 1 for the text and 5 for the box, 13
    // in all.
    EXPECT_EQ(OwnCounts(s[0]), (std::vector<uint64_t>{1, 1, 1, 1, 0, 0, 5 + 2 + 1 + 5}));
    EXPECT_EQ(Pairs(s[0]), (std::vector<std::pair<int, int>>{{1, 0}, {2, 3}, {3, 7}, {4, 9}}));
    // TOP has two boundaries and two SREFs (SUB and MISSING) but only 5 points. Its references,
    // the NODE and the pointless boundary add no points.
    EXPECT_EQ(OwnCounts(s[1]), (std::vector<uint64_t>{2, 0, 0, 0, 2, 1, 5}));
    EXPECT_EQ(Pairs(s[1]), (std::vector<std::pair<int, int>>{{1, 0}, {6, 0}}));
    EXPECT_EQ(s[2]->flags, ScanFlagEmpty);
    EXPECT_EQ(s[1]->flags, 0);

    // References by name-table index, the undefined one included.
    const CGDSScanLib* lib = s[1]->GetOwner();
    std::vector<std::string> refs;
    for (int32_t i : s[1]->GetReferences()) refs.push_back(lib->GetStrName(unsigned(i)));
    EXPECT_EQ(refs, (std::vector<std::string>{"SUB", "SUB", "MISSING"}));
    EXPECT_EQ(lib->FindStructure("MISSING"), nullptr);

    // The document hears the units, every name and every reference.
    EXPECT_EQ(f.doc.calls, (std::vector<std::string>{"SetUserUnits", "SetMeterUnits", "AddStrName", "AddStrName",
                                                     "AddStrRefName", "AddStrRefName", "AddStrRefName",
                                                     "AddStrName"}));
    EXPECT_DOUBLE_EQ(f.doc.userUnits, 0.001);
    EXPECT_DOUBLE_EQ(f.doc.meterUnits, 1e-9);
    // Each reported name is paired with the scan structure that carries it.
    EXPECT_EQ(f.doc.strNames[1].second, s[1]);
    EXPECT_EQ(f.doc.refNames, (std::vector<std::string>{"SUB", "SUB", "MISSING"}));
  }

  // Without a document the library is not kept at ENDLIB.
  Fixture f;
  std::string p = f.Write(SampleLibrary());
  f.scanner.SetFileKind(FileType::kFileGDSII);
  f.scanner.ScanFile(p.c_str());
  std::vector<CGDSScanStructure*> none;
  f.scanner.GetTopStructures(none);
  EXPECT_TRUE(none.empty());
  f.scanner.ScanFile(nullptr);  // does nothing
}

// Every failure raises CGDSError with the same title. The messages differ: a missing plain file, a
// missing gzip file (worded by the gzip layer, ending in a newline), a plain file declared gzip,
// and an unsupported kind reported by its number.
TEST(GDSScanner, OpeningErrors) {
  Fixture f;
  std::string plain = f.Write(OneStructure([](GdsBuilder&) {}));
  std::string none = f.dir.Path("none.gds");
  struct Case {
    FileType kind;
    std::string path;
    std::string message;
  } cases[] = {
      {FileType::kFileGDSII, none, "CGDSScanner::ScanFile cannot open file " + none + "!"},
      {FileType::kFileGDSIIGzip, none, "Could not open file " + none + "\n"},
      {FileType::kFileGDSIIGzip, plain, "CGDSScanner::ScanFile file " + plain + " is not zipped!"},
      {FileType::kFileOASIS, plain, "CGDSScanner::ScanFile file " + plain + " unknown type 2!"},
  };
  for (const auto& c : cases) {
    CGDSScanner s;
    s.SetFileKind(c.kind);
    try {
      s.ScanFile(c.path.c_str());
      ADD_FAILURE() << c.message;
    } catch (const CGDSError& e) {
      EXPECT_EQ(e.GetMessage(), c.message);
      EXPECT_EQ(e.GetTitle(), "GDSScanner: File Error");
    }
  }
}

TEST(GDSScanner, RecordTypeAbove69FailsTheScanPlainAndGzip) {
  for (uint8_t type : {70, 200}) {
    Bytes bytes = OneStructure([&](GdsBuilder& g) {
      g.Rect(1, 0, 0, 0, 1, 1);
      g.Record(type, GdsBuilder::kInt16, Bytes(2, 0));
    });
    for (FileType kind : {FileType::kFileGDSII, FileType::kFileGDSIIGzip}) {
      CGDSError e = ScanError(bytes, kind);
      EXPECT_EQ(e.GetMessage(), "CGDSScanner found unsupported record type " + std::to_string(type) + "\n");
      // The error title tells whether the failure came from plain or from gzip input.
      EXPECT_EQ(e.GetTitle(), kind == FileType::kFileGDSII ? "CGDSScanner: File Error" : "CGDSScanner: unzipped File Error");
    }
  }
}

TEST(GDSScanner, ProgressCancelAndResume) {
  Bytes bytes = OneStructure([](GdsBuilder& g) {
    // 300 rectangles give the scan enough records for several progress updates, which the scripted
    // answers below consume.
    for (int i = 0; i < 300; ++i) g.Rect(1, 0, i, 0, i + 1, 1);
  });
  {  // Cancel, then yes: scanning goes on.
    ScriptedHost frame;
    ScopedHost use(&frame);
    // The second update answers false, a cancel, which prompts one QueryResume; answering yes lets
    // the scan finish with all 300 boundaries.
    frame.updateAnswers = {true, false};
    frame.resumeAnswers = {true};
    Fixture f;
    std::vector<CGDSScanStructure*> s = f.Scan(bytes);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(OwnCounts(s[0])[0], 300u);
    EXPECT_EQ(frame.Count("QueryResume"), 1);
    ASSERT_GE(frame.calls.size(), 2u);
    EXPECT_EQ(frame.calls[0].op, "OpenProgress");
    EXPECT_EQ(frame.calls[0].text, "Scan File f.gds (Stage 1)|Wait until the process terminates or press [Cancel]");
    EXPECT_EQ(frame.calls[0].value, 100 * 1000 + 127);
    EXPECT_EQ(frame.calls[1].op, "ShowProgress");
    EXPECT_EQ(frame.calls[2].text.rfind("scanning ", 0), 0u);
    // The last progress call clears the text with a single space.
    EXPECT_EQ(frame.calls.back().text, " ");
  }
  {  // Cancel, then no.
    ScriptedHost frame;
    ScopedHost use(&frame);
    // The third update cancels; answering no ends the scan with a CGDSError.
    frame.updateAnswers = {true, true, false};
    frame.resumeAnswers = {false};
    CGDSError e = ScanError(bytes);
    EXPECT_EQ(e.GetMessage(), "Canceled scanning!");
    EXPECT_EQ(e.GetTitle(), "GDSScanner: File Error");
  }
}

TEST(GDSScanner, CollectedSelectionKeepsWhatTheChosenStructureNeeds) {
  GdsBuilder g;
  g.Begin();
  g.BgnStr().StrName("LEAF").Rect(1, 0, 0, 0, 1, 1).EndStr();
  g.BgnStr().StrName("MID").SRef().SName("LEAF").XY({{0, 0}}).EndEl().SRef().SName("GONE").XY({{0, 0}}).EndEl();
  g.EndStr();
  g.BgnStr().StrName("OTHER").Rect(2, 0, 0, 0, 1, 1).EndStr();
  g.BgnStr().StrName("TOP").SRef().SName("MID").XY({{0, 0}}).EndEl().EndStr();
  g.BgnStr().StrName("LOOP").SRef().SName("LOOP").XY({{0, 0}}).EndEl().EndStr();
  g.EndLib();
  Fixture f;
  // Bytes_ leaves the builder's bytes in place, so g.Take() below can still hand the same file to
  // the reader.
  std::vector<CGDSScanStructure*> s = f.Scan(g.Bytes_());
  ASSERT_EQ(s.size(), 5u);
  StrNameSet selection;
  uint32_t counter = 0;
  // s[3] is TOP, which reaches MID and LEAF. GONE names no structure and is skipped; OTHER and
  // LOOP are not reached.
  s[3]->CollectSelection(&selection, &counter, uint32_t(s.size()));
  EXPECT_EQ(std::vector<std::string>(selection.begin(), selection.end()),
            (std::vector<std::string>{"LEAF", "MID", "TOP"}));
  // The same set and counter are reused, so LOOP is added once next to the earlier three names.
  s[4]->CollectSelection(&selection, &counter, uint32_t(s.size()));  // a self-reference ends
  EXPECT_EQ(selection.count("LOOP"), 1u);

  // The reader then builds just those structures.
  std::string p = f.Write(g.Take());
  RecordingDocument doc;
  CGDSReader reader;
  reader.SetDocument(&doc);
  reader.SetFileKind(FileType::kFileGDSII);
  // The selection limits what the reader builds. The built order follows the file (LEAF, MID, TOP,
  // LOOP), not the set's sorted order.
  reader.SetSelection(&selection);
  reader.ReadFile(p.c_str());
  std::vector<std::string> built;
  for (const CGDSStructure* st : reader.GetLib()->GetStructures()) built.push_back(st->GetName());
  EXPECT_EQ(built, (std::vector<std::string>{"LEAF", "MID", "TOP", "LOOP"}));
}

}  // namespace
