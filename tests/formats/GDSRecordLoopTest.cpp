// The record rules the GDSII reader and scanner share, checked on both: size
// rules of the records they use, broken files, records of unknown type,
// structures without a name, decoding by the data type byte and NODE elements.
#include <gtest/gtest.h>

#include <type_traits>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/LayoutError.h"
#include "formats/GDSReader.h"
#include "formats/GDSScanner.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/ModelLogCapture.h"
#include "support/GdsBuilder.h"
#include "support/GzipFile.h"
#include "support/RecordingDocument.h"
#include "support/TempDir.h"

namespace {

using Bytes = GdsBuilder::Bytes;
using Pairs = std::vector<std::pair<int, int>>;

// Runs a file through the reader; what it built, by the same questions the
// scanner answers.
struct ReaderRun {
  RecordingDocument doc;
  CGDSReader reader;
  void Run(const std::string& path, FileType kind) {
    reader.SetDocument(&doc);
    reader.SetFileKind(kind);
    reader.ReadFile(path.c_str());
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (CGDSStructure* s : reader.GetLib()->GetStructures()) out.push_back(s->GetName());
    return out;
  }
  Pairs LayerPairs() {
    Pairs out;
    for (auto& kv : reader.GetLayerMap()) out.push_back({kv.second->layer, kv.second->datatype});
    return out;
  }
};

struct ScannerRun {
  RecordingDocument doc;
  CGDSScanner scanner;
  void Run(const std::string& path, FileType kind) {
    scanner.SetDocument(&doc);
    scanner.SetFileKind(kind);
    scanner.ScanFile(path.c_str());
  }
  std::vector<CGDSScanStructure*> Structures() {
    std::vector<CGDSScanStructure*> out;
    scanner.GetTopStructures(out);
    return out;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (CGDSScanStructure* s : Structures()) out.push_back(s->GetName());
    return out;
  }
  Pairs LayerPairs() {
    Pairs out;
    for (CGDSScanStructure* s : Structures())
      for (const auto& kv : s->GetLayerCounts()) out.push_back({kv.second.layer, kv.second.datatype});
    return out;
  }
};

template <class Runner>
class GDSRecordLoopTest : public ::testing::Test {
 protected:
  TempDir dir;
  Runner run;

  std::string Write(const Bytes& bytes, bool gzip = false) {
    return gzip ? WriteGzipBytes(dir.Path("f.gds.gz"), bytes) : dir.Write("f.gds", bytes);
  }
  // The message of the CGDSError the run raises ("" when none).
  std::string Error(const Bytes& bytes, FileType kind = FileType::kFileGDSII) {
    std::string path = Write(bytes, IsGzipKind(kind));
    Runner fresh;
    try {
      fresh.Run(path, kind);
    } catch (const CGDSError& e) {
      return e.GetMessage();
    }
    return "";
  }
  void Go(const Bytes& bytes) { run.Run(Write(bytes), FileType::kFileGDSII); }
};

using Runs = ::testing::Types<ReaderRun, ScannerRun>;
TYPED_TEST_SUITE(GDSRecordLoopTest, Runs);

TYPED_TEST(GDSRecordLoopTest, SizeRulesOfTheRecordsBothUse) {
  struct Case {
    uint8_t type;
    GdsDataType dt;
    Bytes payload;
    const char* message;
    const char* scannerMessage = nullptr;  // where the scanner words it otherwise
  };
  const Bytes b4(4, 0), b12(12, 0);
  const Case cases[] = {
      {kGdsLayer, kGdsInt16, b4, "Incorrect number of layers in GDS file!"},
      {kGdsDataType, kGdsInt16, {}, "Incorrect number of datatypes in GDS file!"},
      {kGdsTextType, kGdsInt16, b4, "Incorrect number of texttypes in GDS file!"},
      {kGdsPathType, kGdsInt16, b4, "Incorrect number of pathtypes!", "Incorrect number of pathtypes in GDS file!"},
      {kGdsBoxType, kGdsInt16, b4, "Incorrect number of boxtypes!", "Incorrect number of boxtypes in GDS file!"},
      {kGdsXY, kGdsInt32, b12, "Uneven number of coord pairs!"},
      {kGdsXY, kGdsInt32, b4, "Uneven number of coord pairs!"},
      {kGdsXY, kGdsInt32, Bytes(10, 0), ""},      // two ints and a half: one point
      {kGdsLayer, kGdsInt16, Bytes(3, 0), ""},    // rounds down; the third byte is skipped
      {kGdsUnits, kGdsReal8, Bytes(8, 0), "Unexpected number of units while reading GDS file!"},
      {kGdsBgnStr, kGdsInt16, Bytes(20, 0), "Incorrect size of BGNSTR record!"},
  };
  for (const auto& c : cases) {
    Bytes bytes = OneStructure([&](GdsBuilder& g) {
      g.Boundary().Layer(1).DataType(0).Record(c.type, c.dt, c.payload);
      g.XY({{0, 0}, {1, 0}, {1, 1}, {0, 0}}).EndEl();
    });
    const bool scanner = std::is_same_v<TypeParam, ScannerRun>;
    EXPECT_EQ(this->Error(bytes), scanner && c.scannerMessage ? c.scannerMessage : c.message)
        << "record " << int(c.type) << " of " << c.payload.size() << " bytes";
  }
  GdsBuilder bad;
  bad.Header().Record(kGdsBgnLib, kGdsInt16, Bytes(22, 0)).EndLib();
  EXPECT_EQ(this->Error(bad.Take()), "Incorrect size of BGNLIB record!");

  GdsBuilder twice;
  twice.Begin().BgnStr().StrName("A").EndStr().BgnStr().StrName("A").EndStr().EndLib();
  EXPECT_NE(this->Error(twice.Take()).find("Structure A"), std::string::npos);
}

TYPED_TEST(GDSRecordLoopTest, BrokenFilesAreClearErrors) {
  Bytes good = OneStructure([](GdsBuilder& g) { g.Rect(1, 0, 0, 0, 10, 10); });
  // Cut before ENDLIB, inside a header, inside a payload; nothing at all.
  Bytes noEnd(good.begin(), good.end() - 4);
  Bytes halfHeader(good.begin(), good.end() - 2);
  Bytes inPayload(good.begin(), good.begin() + 60);
  EXPECT_EQ(this->Error(noEnd), "Unexpected end of GDSII-file!");
  EXPECT_EQ(this->Error(halfHeader), "Unexpected end of GDSII-file!");
  EXPECT_NE(this->Error(inPayload).find("Unexpected end of GDSII-file"), std::string::npos);
  EXPECT_EQ(this->Error(noEnd, FileType::kFileGDSIIGzip), "Unexpected end of GDSII-file!");
  EXPECT_EQ(this->Error(Bytes()), "Unexpected end of GDSII-file!");

  // A record length below the header size.
  GdsBuilder g;
  g.Begin().BgnStr().StrName("A").Record(kGdsBoundary, 0, {}, 2).EndStr().EndLib();
  EXPECT_NE(this->Error(g.Take()).find("Invalid record length 2"), std::string::npos);

  // A truncated gzip stream.
  std::string gz = this->Write(good, true);
  std::ifstream in(gz, std::ios::binary);
  Bytes zipped((std::istreambuf_iterator<char>(in)), {});
  std::string cut =
      this->dir.Write("cut.gz", Bytes(zipped.begin(), zipped.begin() + static_cast<long>(zipped.size() / 2)));
  EXPECT_THROW(this->run.Run(cut, FileType::kFileGDSIIGzip), CGDSError);
}

// The reader passes over records of unknown type; the scanner refuses the
// first (its own titles: GDSScanner tests).
TYPED_TEST(GDSRecordLoopTest, UnknownRecordTypesArePassedOverWithOneNoticeByTheReader) {
  ModelLogCapture log;
  Bytes bytes = OneStructure([](GdsBuilder& g) {
    g.Record(200, 0, {0xAA, 0xBB});  // data type 0 yet a payload: still skipped
    g.Rect(1, 0, 0, 0, 1, 1);
    g.Record(70, kGdsInt16, Bytes(4, 0)).Record(255, kGdsAscii, {'x', 0});
    // Known records nothing reads, of any length, pass quietly.
    g.Record(kGdsUString, kGdsAscii, {'x', 0}).Record(kGdsAttrTable, kGdsAscii, {'a', 't'});
    for (uint8_t t = 60; t <= kGdsLastRecordType; ++t) g.Record(t, kGdsNoData, Bytes(4, 0xEE));
    g.Rect(2, 0, 0, 0, 1, 1);
  });
  if (std::is_same_v<TypeParam, ScannerRun>) {
    EXPECT_EQ(this->Error(bytes), "CGDSScanner found unsupported record type 200\n");
    return;
  }
  this->Go(bytes);
  EXPECT_EQ(this->run.LayerPairs(), (Pairs{{1, 0}, {2, 0}}));
  ASSERT_EQ(log.Count("unknown type"), 1u);
  // Three records; the first, of type 200, right after STRNAME "TOP".
  const size_t first = 4 + 2 + 28 + 8 + 20 + 28 + 8;
  EXPECT_EQ(log.Count("Skipped 3 record(s) of unknown type in file " + this->dir.Path("f.gds") +
                      " (the first of type 200 at byte " + std::to_string(first) + ")."),
            1u);
}

TYPED_TEST(GDSRecordLoopTest, MalformedArrayReferencesAreErrorsAtTheirByte) {
  struct Case {
    const char* what;
    std::function<void(GdsBuilder&)> aref;  // the records after AREF, SNAME
    std::string message;                     // "" when it reads
  };
  const std::vector<std::pair<int, int>> three{{0, 0}, {20, 0}, {0, 30}};
  const Case cases[] = {
      {"well formed", [&](GdsBuilder& g) { g.ColRow(2, 3).XY(three); }, ""},
      {"no COLROW", [&](GdsBuilder& g) { g.XY(three); }, "AREF without a COLROW record at byte @!"},
      {"one point", [](GdsBuilder& g) { g.ColRow(3, 3).XY({{0, 0}}); },
       "AREF with 1 point(s) in its XY record at byte @: it needs 3!"},
      {"two points", [](GdsBuilder& g) { g.ColRow(3, 3).XY({{0, 0}, {1, 1}}); },
       "AREF with 2 point(s) in its XY record at byte @: it needs 3!"},
      {"no XY", [](GdsBuilder& g) { g.ColRow(1, 1); },
       "AREF with 0 point(s) in its XY record at byte @: it needs 3!"},
      {"negative columns", [&](GdsBuilder& g) { g.ColRow(-2, 3).XY(three); },
       "Array reference with -2 column(s) and 3 row(s): counts run from 0 to 32767!"},
      {"negative rows", [&](GdsBuilder& g) { g.ColRow(2, -1).XY(three); },
       "Array reference with 2 column(s) and -1 row(s): counts run from 0 to 32767!"},
      {"COLROW of one value", [&](GdsBuilder& g) { g.Record(kGdsColRow, kGdsInt16, Bytes(2, 0)).XY(three); },
       "Incorrect number of COLROW!"},
  };
  for (const auto& c : cases) {
    GdsBuilder g;
    g.Begin().BgnStr().StrName("LEAF").Rect(1, 0, 0, 0, 5, 5).EndStr();
    g.BgnStr().StrName("TOP");
    const size_t at = g.Size();
    g.ARef().SName("LEAF");
    c.aref(g);
    g.EndEl().EndStr().EndLib();
    std::string expected = c.message;
    if (size_t p = expected.find('@'); p != std::string::npos) expected.replace(p, 1, std::to_string(at));
    EXPECT_EQ(this->Error(g.Take()), expected) << c.what;
  }
}

TYPED_TEST(GDSRecordLoopTest, StructureWithoutANameIsAnErrorAtItsByte) {
  GdsBuilder g;
  g.Begin().BgnStr().StrName("A").Rect(1, 0, 0, 0, 1, 1).EndStr();
  const size_t at = g.Size();
  g.BgnStr().Rect(1, 0, 0, 0, 2, 2).EndStr().EndLib();
  EXPECT_EQ(this->Error(g.Take()),
            "Structure without a name (no STRNAME record) at byte " + std::to_string(at) + "!");
  // Without any element in it as well.
  GdsBuilder empty;
  empty.Begin().BgnStr().EndStr().EndLib();
  EXPECT_NE(this->Error(empty.Take()).find("no STRNAME record"), std::string::npos);
  // Nor when the nameless structure runs into ENDLIB or another BGNSTR.
  for (int ending = 0; ending < 3; ++ending) {
    GdsBuilder cut;
    cut.Begin().BgnStr();
    if (ending == 0) cut.EndLib();
    if (ending == 1) cut.BgnStr().StrName("B").EndStr().EndLib();
    if (ending == 2) cut.BgnStr().EndLib();
    EXPECT_NE(this->Error(cut.Take()).find("no STRNAME record"), std::string::npos) << ending;
  }
  // An empty name is a name: it becomes EMPTYSTRNAME.
  GdsBuilder blank;
  blank.Begin().BgnStr().StrName("").Rect(1, 0, 0, 0, 1, 1).EndStr().EndLib();
  this->Go(blank.Take());
  EXPECT_EQ(this->run.Names(), std::vector<std::string>{"EMPTYSTRNAME"});
}

TYPED_TEST(GDSRecordLoopTest, ValuesFollowTheDataTypeByte) {
  // LAYER and DATATYPE written as 4-byte integers, a 2-byte DATATYPE with a
  // byte claiming no data (read as the record's own kind).
  Bytes bytes = OneStructure([](GdsBuilder& g) {
    g.Boundary().Int32s(kGdsLayer, {70000 - 65536 + 300}).Int32s(kGdsDataType, {65000});
    g.XY({{0, 0}, {1, 0}, {1, 1}, {0, 0}}).EndEl();
    g.Boundary().Layer(5).Record(kGdsDataType, kGdsNoData, {0, 9}).XY({{0, 0}, {1, 0}, {1, 1}, {0, 0}}).EndEl();
  });
  this->Go(bytes);
  EXPECT_EQ(this->run.LayerPairs(), (Pairs{{5, 9}, {4764, 65000}}));
}

TYPED_TEST(GDSRecordLoopTest, NodeElementsArePassedOverToTheirEnd) {
  Bytes bytes = OneStructure([](GdsBuilder& g) {
    // A LAYER the size rule would refuse, inside the node, is never looked at.
    g.Node().Record(kGdsLayer, kGdsInt16, Bytes(4, 0)).NodeType(1).XY({{0, 0}, {1, 1}}).EndEl();
    g.Rect(3, 1, 0, 0, 3, 3);
  });
  this->Go(bytes);
  EXPECT_EQ(this->run.LayerPairs(), (Pairs{{3, 1}}));
}

}  // namespace
