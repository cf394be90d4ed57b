// The GDSII writer: the exact bytes of every record kind, what a save leaves
// out, failures that leave an existing file as it was, round trips of the
// corpus and window extractions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/FileKind.h"
#include "base/LayoutError.h"
#include "formats/GDSReader.h"
#include "formats/GDSWriter.h"
#include "formats/OASReader.h"
#include "layoutdb/CalcNnb.h"
#include "layoutdb/Flatten.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/LayoutCounts.h"
#include "layoutdb/LayoutFixtures.h"
#include "layoutdb/ModelLog.h"
#include "support/CorpusExpected.h"
#include "support/GdsBuilder.h"
#include "support/OasisBuilder.h"
#include "support/TempDir.h"
#include "support/VisibleLayersDocument.h"

namespace {

void Quiet(ModelLogLevel, const char*) {}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A GDSII file read as the viewer reads it, with every layer shown.
struct ReadLayout {
  CGDSReader reader;
  VisibleLayersDocument doc;
  CGDSLib* lib = nullptr;

  // With boxes: the hierarchy boxes an extraction tests references by.
  explicit ReadLayout(const std::string& path, bool boxes = true) {
    reader.SetDocument(&doc);
    reader.SetFileKind(GetFileType(path.c_str(), nullptr));
    reader.ReadFile(path.c_str());
    lib = reader.GetLib();
    doc.SetLib(lib);
    if (boxes)
      for (CGDSStructure* s : FindUnplacedStructures(*lib)) lib->CalcHierBBoxes(s);
  }
};

uint64_t Write(ILayoutOwner* doc, const std::string& path, std::unique_ptr<ExtractionRecord> rec = nullptr,
               bool flatten = false) {
  CDBGDSWriter w;
  w.SetDocument(doc);
  if (rec) w.SetExtraction(std::move(rec), flatten);
  w.WriteFile(path.c_str());
  return w.GetBytesWritten();
}

// The records of a stream, one "type/datatype: payload bytes" text each.
std::vector<std::string> Records(const std::vector<unsigned char>& b) {
  std::vector<std::string> out;
  for (size_t i = 0; i + 4 <= b.size();) {
    size_t len = size_t(b[i]) << 8 | b[i + 1];
    if (len < 4 || i + len > b.size()) {
      out.push_back("bad length");
      break;
    }
    std::ostringstream o;
    o << int(b[i + 2]) << "/" << int(b[i + 3]) << ":";
    for (size_t k = i + 4; k < i + len; ++k) o << " " << int(b[k]);
    out.push_back(o.str());
    i += len;
  }
  return out;
}

const std::vector<int> kDates = {126, 1, 2, 3, 4, 5, 126, 6, 7, 8, 9, 10};

GdsBuilder& Bits(GdsBuilder& g, uint8_t type, int b0, int b1) {
  return g.Record(type, GdsBuilder::kBits, {static_cast<unsigned char>(b0), static_cast<unsigned char>(b1)});
}

TEST(GDSWriter, EveryRecordHasItsBytes) {
  TempDir dir;
  GdsBuilder in;
  in.Header().BgnLib(kDates).LibName("LIB").Units(0.01, 1e-8);
  in.BgnStr().StrName("TOP");
  in.Rect(1, 0, 0, 0, 10, 10);
  in.Path().Layer(2).DataType(3).PathType(4).Width(20).BgnExtn(5).EndExtn(7).XY({{0, 0}, {100, 0}}).EndEl();
  in.Text().Layer(3).TextType(6).Presentation(0x15).XY({{5, 6}}).StringRec("HI!").EndEl();
  in.Box().Layer(4).BoxType(0).XY({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}).EndEl();
  in.Rect(5, 0, 0, 0, 7, 7);  // on a hidden layer
  in.SRef().SName("ZZ").Strans(0x8006).Mag(2).Angle(90).XY({{1, 2}}).EndEl();
  in.ARef().SName("AB").ColRow(2, 3).XY({{0, 0}, {200, 0}, {0, 300}}).EndEl();
  in.EndStr();
  in.BgnStr().StrName("ZZ").Rect(1, 0, 0, 0, 2, 2).EndStr();
  in.BgnStr().StrName("AB").EndStr();
  in.EndLib();
  ReadLayout layout(dir.Write("in.gds", in.Take()));
  layout.doc.SetVisible(5, 0, false);

  std::string out = dir.Path("out.gds");
  uint64_t bytes = Write(&layout.doc, out);

  // Referenced structures follow the first structure that places them, in
  // byte order of their names; BGNSTR carries the library's dates.
  GdsBuilder e;
  e.Header(600).BgnLib(kDates).LibName("LIB").Units(0.01, 1e-8);
  e.BgnStr(kDates).StrName("TOP");
  e.Boundary().Layer(1).DataType(0).XY({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}).EndEl();
  e.Path().Layer(2).DataType(3).PathType(4).Width(20).BgnExtn(5).EndExtn(7).XY({{0, 0}, {100, 0}}).EndEl();
  e.Text().Layer(3).TextType(6);
  Bits(e, 23, 0, 0x15).PathType(0).Width(1);
  Bits(e, 26, 0, 0).Mag(1).Angle(0).XY({{5, 6}}).StringRec("HI!").EndEl();
  e.SRef().SName("ZZ");
  Bits(e, 26, 0x80, 0x06).Mag(2).Angle(90).XY({{1, 2}}).EndEl();
  e.ARef().SName("AB");
  Bits(e, 26, 0, 0).Mag(1).Angle(0).ColRow(2, 3).XY({{0, 0}, {200, 0}, {0, 300}}).EndEl();
  e.EndStr();
  e.BgnStr(kDates).StrName("AB").EndStr();
  e.BgnStr(kDates).StrName("ZZ").Rect(1, 0, 0, 0, 2, 2).EndStr();
  e.EndLib();

  std::vector<unsigned char> got = ReadBytes(out);
  EXPECT_EQ(Records(got), Records(e.Bytes_()));
  EXPECT_EQ(got, e.Bytes_());
  EXPECT_EQ(bytes, got.size());
  // Odd names and strings are padded to an even length.
  EXPECT_EQ(got[6 + 28 + 1], 8);  // LIBNAME "LIB" + pad: 4 + 4 bytes
  // The same layout writes the same bytes.
  Write(&layout.doc, dir.Path("again.gds"));
  EXPECT_EQ(ReadBytes(dir.Path("again.gds")), got);
}

// Boxes are a cache: a layout whose boxes were never computed (as after a
// read, before any view drew it) still writes every element it holds.
TEST(GDSWriter, ElementsWithoutComputedBoxesAreWritten) {
  TempDir dir;
  GdsBuilder in;
  in.Header().BgnLib(kDates).LibName("LIB").Units(0.001, 1e-9);
  in.BgnStr().StrName("TOP");
  for (int i = 0; i < 4; ++i) {
    in.Text().Layer(60 + i).TextType(0).XY({{i * 10, 0}}).StringRec("t" + std::to_string(i)).EndEl();
    in.Rect(1, 0, i * 10, 0, i * 10 + 5, 5 + i);  // not shifted copies of each other
    in.Path().Layer(2).DataType(0).Width(4).XY({{0, i}, {50, i}}).EndEl();
  }
  in.EndStr().EndLib();
  ReadLayout layout(dir.Write("in.gds", in.Take()), false);
  Write(&layout.doc, dir.Path("out.gds"));
  ReadLayout back(dir.Path("out.gds"), false);
  std::map<int, int> kinds;
  std::set<std::string> strings;
  for (const LayerGroup* g : *back.lib->FindStructure("TOP")->layerGroups)
    for (const CGDSElement* e : g->elems) {
      ++kinds[e->kind];
      if (e->kind == kElemText) strings.insert(e->GetString());
    }
  EXPECT_EQ(kinds, (std::map<int, int>{{kElemBoundary, 4}, {kElemPath, 4}, {kElemText, 4}}));
  EXPECT_EQ(strings, (std::set<std::string>{"t0", "t1", "t2", "t3"}));
}

// Layers, datatypes and text types above 32767 are written as the unsigned
// 16-bit values they are and read back the same.
TEST(GDSWriter, LayersAboveTheSigned16BitRangeRoundTrip) {
  TempDir dir;
  GdsBuilder in;
  in.Header().BgnLib(kDates).LibName("LIB").Units(0.001, 1e-9);
  in.BgnStr().StrName("TOP");
  in.Rect(65535, 65535, 0, 0, 5, 5).Rect(32768, 40003, 0, 0, 6, 6);
  in.Text().Layer(40003).TextType(65534).XY({{1, 1}}).StringRec("hi").EndEl();
  in.EndStr().EndLib();
  ReadLayout layout(dir.Write("in.gds", in.Take()), false);
  Write(&layout.doc, dir.Path("out.gds"));
  const std::vector<std::string> records = Records(ReadBytes(dir.Path("out.gds")));
  EXPECT_NE(std::find(records.begin(), records.end(), "13/2: 255 255"), records.end());  // LAYER 65535
  EXPECT_NE(std::find(records.begin(), records.end(), "22/2: 255 254"), records.end());  // TEXTTYPE 65534
  ReadLayout back(dir.Path("out.gds"), false);
  std::set<std::pair<int, int>> pairs;
  for (const LayerGroup* g : *back.lib->FindStructure("TOP")->layerGroups)
    for (const CGDSElement* e : g->elems) pairs.insert({e->layer, e->GetDataType()});
  EXPECT_EQ(pairs, (std::set<std::pair<int, int>>{{65535, 65535}, {32768, 40003}, {40003, 65534}}));
}

TEST(GDSWriter, NamesAndStringsOfAnyLength) {
  TempDir dir;
  std::string name(301, 'N'), text(1001, 'T'), lib(200, 'L');
  GdsBuilder in;
  in.Header().BgnLib(kDates).LibName(lib).Units(0.001, 1e-9);
  in.BgnStr().StrName(name).Text().Layer(1).TextType(0).XY({{0, 0}}).StringRec(text).EndEl().EndStr();
  in.BgnStr().StrName("T").SRef().SName(name).XY({{0, 0}}).EndEl().EndStr().EndLib();
  ReadLayout first(dir.Write("in.gds", in.Take()));
  Write(&first.doc, dir.Path("out.gds"));
  ReadLayout again(dir.Path("out.gds"));
  EXPECT_STREQ(again.lib->GetLibName(), lib.c_str());
  CGDSStructure* s = again.lib->FindStructure(name.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->layerGroups->front()->elems.front()->GetString(), text.c_str());
  EXPECT_STREQ((*again.lib->FindStructure("T")->refs)[0]->GetRefName(), name.c_str());
}

TEST(GDSWriter, LayoutWithoutDatesOrTopGetsUnknownAndTheTimeOfWriting) {
  TempDir dir;
  LibBuilder b;
  b.Struct("A").Rect(1, 0, 0, 0, 1, 1).End();
  VisibleLayersDocument doc;  // no active top structure, no dates
  struct NoTop : VisibleLayersDocument {
    CGDSStructure* GetActiveTopStructure() override { return nullptr; }
  } noTop;
  noTop.SetLib(b.lib());
  Write(&noTop, dir.Path("out.gds"));
  std::vector<unsigned char> got = ReadBytes(dir.Path("out.gds"));
  ASSERT_GT(got.size(), 48u);
  EXPECT_EQ(std::string(got.begin() + 38, got.begin() + 45), "unknown");
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  EXPECT_EQ(got[11], t.tm_year);    // year word of BGNLIB, low byte
  EXPECT_EQ(got[11 + 12], t.tm_year);  // the access date too
}

// A write that fails leaves the existing target as it was and reports it.
TEST(GDSWriter, FailuresLeaveTheOldFileAndAreReported) {
  TempDir dir;
  SetModelLogSink(&Quiet);
  LibBuilder b;
  LibBuilder::Pts many;
  for (int i = 0; i < 8192; ++i) many.emplace_back(i, i % 2 ? 0 : 5);
  many.emplace_back(0, 5);
  b.Struct("BIG").Boundary(1, 0, many).End();
  VisibleLayersDocument doc;
  doc.SetLib(b.lib());
  std::string target = dir.Path("keep.gds");
  std::ofstream(target) << "old";
  std::filesystem::create_directory(dir.Path("adir"));
  LibBuilder small;
  small.Struct("A").Rect(1, 0, 0, 0, 1, 1).End();
  VisibleLayersDocument smallDoc;
  smallDoc.SetLib(small.lib());
  struct Case {
    ILayoutOwner* doc;
    std::string path;
    const char* message;
  };
  for (const Case& c : {Case{&doc, target, "at most 8191 points"}, Case{&smallDoc, dir.Path("adir"), "Could not write file"},
                        Case{&smallDoc, "/proc/no/such.gds", "Cannot open file /proc/no/such.gds!"}}) {
    SCOPED_TRACE(c.path);
    try {
      Write(c.doc, c.path);
      ADD_FAILURE() << "no error";
    } catch (const CGDSError& e) {
      EXPECT_NE(e.GetMessage().find(c.message), std::string::npos) << e.GetMessage();
    }
  }
  std::ifstream in(target);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "old");
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("adir")));
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), std::filesystem::directory_iterator()), 2);
  SetModelLogSink(nullptr);
}

// ---------------------------------------------------------------- round trips

// What a save keeps of a library, one line per structure and element.
// What a save keeps of a library: per structure (by name) the sorted lines of
// its elements, shifted copies of boundaries as elements of their own.
using LayoutDump = std::map<std::string, std::vector<std::string>>;  // by structure name

LayoutDump Dump(CGDSLib* lib) {
  LayoutDump byName;  // referenced structures come out in another order
  for (CGDSStructure* s : lib->GetStructures()) {
    std::vector<std::string> lines;
    auto points = [](const CGDSElement* e, int dx, int dy) {
      std::ostringstream o;
      const int32_t* xy = e->UnpackXY();
      for (unsigned i = 0; xy && i < e->GetNumPoints(); ++i) o << " " << xy[2 * i] + dx << "," << xy[2 * i + 1] + dy;
      return o.str();
    };
    if (s->layerGroups)
      for (LayerGroup* g : *s->layerGroups)
        for (CGDSElement* e : g->elems) {
          if ((e->flags & (kElemBoxValid | kElemIsRef | kElemRefEmpty)) != kElemBoxValid || e->kind == kElemBox)
            continue;
          std::ostringstream o;
          o << " E" << int(e->kind) << " " << e->layer << "/" << e->datatype;
          if (e->kind == kElemPath)
            o << " w" << e->GetPathInfo()->width << " t" << e->GetPathType() << " x" << e->GetBgnExtn()
              << "," << e->GetEndExtn();
          if (e->kind == kElemText)
            o << " '" << e->GetString() << "' t" << e->GetTextType() << " f" << e->GetFont() << e->GetVJustify()
              << e->GetHJustify() << " m" << e->GetMag() << " a" << e->GetAngle() << " r" << e->IsReflected();
          std::string head = o.str();
          lines.push_back(head + points(e, 0, 0));
          if (const RepElemRecord* rep = FindRepRecord(s, e))
            for (const RepOffset& r : rep->offsets) lines.push_back(head + points(e, r.dx, r.dy));
        }
    if (s->refs)
      for (CGDSElement* r : *s->refs) {
        if (!ReferencedStructure(r)) continue;  // names no structure: not written
        std::ostringstream o;
        o << " R" << int(r->kind) << " " << r->GetRefName() << " " << r->GetCols() << "x" << r->GetRows() << " m"
          << r->GetMag() << " a" << r->GetAngle() << " r" << r->IsReflected() << points(r, 0, 0);
        lines.push_back(o.str());
      }
    std::sort(lines.begin(), lines.end());
    byName[s->GetName()] = std::move(lines);
  }
  return byName;
}

// The structures of two dumps and each one's elements match.
void ExpectSameLayout(const LayoutDump& a, const LayoutDump& b) {
  EXPECT_EQ(a.size(), b.size());
  for (const auto& kv : a) {
    auto it = b.find(kv.first);
    if (it == b.end()) {
      ADD_FAILURE() << "structure " << kv.first << " is missing";
      continue;
    }
    if (kv.second == it->second) continue;
    std::ostringstream o;
    for (size_t i = 0; i < std::max(kv.second.size(), it->second.size()); ++i) {
      const char* x = i < kv.second.size() ? kv.second[i].c_str() : "(none)";
      const char* y = i < it->second.size() ? it->second[i].c_str() : "(none)";
      if (std::string(x) != y) {
        o << x << "\n  became\n" << y;
        break;
      }
    }
    ADD_FAILURE() << "structure " << kv.first << ": " << o.str();
  }
}

TEST(GDSWriter, CorpusRoundTripsKeepStructuresElementsAndPoints) {
  if (!CorpusPresent()) GTEST_SKIP() << "no corpus at " << CorpusRoot();
  SetModelLogSink(&Quiet);
  TempDir dir;
  int checked = 0;
  for (const CorpusEntry& entry : LoadCorpusExpected()) {
    std::string path = CorpusRoot() + "/" + entry.file;
    FileType kind = GetFileType(path.c_str(), nullptr);
    if (kind != FileType::kFileGDSII && kind != FileType::kFileGDSIIGzip) continue;
    SCOPED_TRACE(entry.file);
    std::unique_ptr<ReadLayout> first;
    try {
      first = std::make_unique<ReadLayout>(path, false);
    } catch (const CGDSError&) {
      EXPECT_FALSE(entry.ok);
      continue;
    }
    std::string out = dir.Path("rt.gds");
    Write(&first->doc, out);
    ReadLayout second(out, false);
    ExpectSameLayout(Dump(first->lib), Dump(second.lib));
    // The reader truncates GDSII reals: a unit may come back one bit lower.
    EXPECT_DOUBLE_EQ(second.lib->userUnits, first->lib->userUnits);
    EXPECT_DOUBLE_EQ(second.lib->meterUnits, first->lib->meterUnits);
    ++checked;
  }
  SetModelLogSink(nullptr);
  EXPECT_GT(checked, 0);
}

// Repeated texts and paths of an OASIS file are read as one element with
// folded copies: every copy is written as an element of its own.
TEST(GDSWriter, FoldedTextAndPathCopiesAreWrittenAsElements) {
  TempDir dir;
  using B = OasisBuilder;
  B file = B().Magic().Start().Cell("TOP")
               .U(B::TEXT).Byte(0x5F).Str("t").U(2).U(0).S(5).S(5).U(2).U(1).U(100)  // x 5, 105, 205
               .U(B::PATH).Byte(0x7F).U(1).U(0).U(2).U(2).U(1).Delta2(10, 0).S(0).S(0).U(0)
               .End();
  COASReader oas;
  VisibleLayersDocument doc;
  oas.SetDocument(&doc);
  oas.SetFileKind(FileType::kFileOASIS);
  oas.ReadFile(dir.Write("in.oas", file.bytes()).c_str());
  CGDSLib* lib = oas.GetLibs().at(0);
  ASSERT_NE(lib->FindStructure("TOP")->repRecords, nullptr);
  doc.SetLib(lib);
  for (CGDSStructure* s : FindUnplacedStructures(*lib)) lib->CalcHierBBoxes(s);
  Write(&doc, dir.Path("out.gds"));
  ReadLayout back(dir.Path("out.gds"));
  std::multiset<int> textX, pathX;
  const CGDSStructure* top = back.lib->FindStructure("TOP");
  for (const LayerGroup* g : *top->layerGroups)
    for (const CGDSElement* e : g->elems) {
      int x = 0, y = 0;
      e->GetFirstXY(&x, &y);
      (e->kind == kElemText ? textX : pathX).insert(x);
    }
  EXPECT_EQ(textX, (std::multiset<int>{5, 105, 205}));
  EXPECT_EQ(pathX, (std::multiset<int>{0, 100, 200}));
}

// An edge accumulator attached to the writer sees every point list of an XY
// record in the library's user units, folded copies at their offsets; it
// changes nothing of the file, and without a known library it is not fed.
TEST(GDSWriter, EdgeAccumulatorSeesEveryWrittenPointList) {
  TempDir dir;
  GdsBuilder in;
  in.Begin("LIB", 0.5, 5e-10);
  in.BgnStr().StrName("TOP");
  in.Rect(1, 0, 0, 0, 4, 40).Rect(1, 0, 1000, 0, 1004, 40);  // the second a copy of the first
  in.Path().Layer(2).DataType(0).Width(4).XY({{200, 200}, {300, 200}, {300, 300}}).EndEl();
  in.SRef().SName("LEAF").XY({{0, 500}}).EndEl();
  in.EndStr();
  in.BgnStr().StrName("LEAF").Rect(3, 0, 0, 0, 6, 2).EndStr().EndLib();
  ReadLayout layout(dir.Write("in.gds", in.Take()));
  layout.doc.active = layout.lib->FindStructure("TOP");
  ASSERT_NE(layout.doc.active->repRecords, nullptr);  // written as a shifted copy
  const uint64_t plain = Write(&layout.doc, dir.Path("plain.gds"));

  NearestEdgeAcc acc;
  acc.ref = {501, -1.5};  // below the copy's bottom edge, (500, 0)-(502, 0)
  CDBGDSWriter w;
  w.SetDocument(&layout.doc);
  w.SetEdgeAccumulator(&acc);
  w.WriteFile(dir.Path("acc.gds").c_str());
  EXPECT_EQ(w.GetBytesWritten(), plain);
  EXPECT_EQ(ReadBytes(dir.Path("acc.gds")), ReadBytes(dir.Path("plain.gds")));
  EXPECT_DOUBLE_EQ(acc.closest.x, 501);
  EXPECT_DOUBLE_EQ(acc.closest.y, 0);
  EXPECT_DOUBLE_EQ(acc.bestDist, 1.5);
  EXPECT_EQ(acc.minAxis, 1);  // the 2 x 20 rectangles: narrow in x
  EXPECT_DOUBLE_EQ(acc.minExtent, 2);
  // The box is that of the last list written: LEAF's rectangle, in its own
  // coordinates (structures are written as they are, not placed).
  EXPECT_DOUBLE_EQ(acc.x1, 0);
  EXPECT_DOUBLE_EQ(acc.y1, 0);
  EXPECT_DOUBLE_EQ(acc.x2, 3);
  EXPECT_DOUBLE_EQ(acc.y2, 1);

  // The path's list counts too: a point beside it finds its corner.
  NearestEdgeAcc nearPath;
  nearPath.ref = {160, 90};
  CDBGDSWriter w2;
  w2.SetDocument(&layout.doc);
  w2.SetEdgeAccumulator(&nearPath);
  w2.WriteFile(dir.Path("acc2.gds").c_str());
  EXPECT_DOUBLE_EQ(nearPath.closest.x, 150);
  EXPECT_DOUBLE_EQ(nearPath.closest.y, 100);

  // No active top structure: LIBNAME names no library, nothing is handed on.
  struct NoTop : VisibleLayersDocument {
    CGDSStructure* GetActiveTopStructure() override { return nullptr; }
  } noTop;
  noTop.SetLib(layout.lib);
  NearestEdgeAcc untouched;
  CDBGDSWriter w3;
  w3.SetDocument(&noTop);
  w3.SetEdgeAccumulator(&untouched);
  w3.WriteFile(dir.Path("unknown.gds").c_str());
  EXPECT_GT(w3.GetPolygons(), 0u);
  EXPECT_EQ(untouched.bestDist, kNoDistance);
  EXPECT_EQ(untouched.minAxis, 0);
}

// Every font and both justifications of a text, each code of the
// PRESENTATION record: written and read back, they keep their meaning, and
// the written bits are the normalised ones (code 3 reads as middle/centre).
TEST(GDSWriter, TextPresentationBitsRoundTrip) {
  TempDir dir;
  GdsBuilder in;
  in.Header().BgnLib(kDates).LibName("LIB").Units(0.001, 1e-9);
  in.BgnStr().StrName("TOP");
  std::map<std::string, int> bitsOf;
  for (int font = 0; font < 4; ++font)
    for (int v = 0; v < 4; ++v)
      for (int h = 0; h < 4; ++h) {
        const int bits = font << 4 | v << 2 | h;
        const std::string name = "p" + std::to_string(bits);
        bitsOf[name] = bits;
        in.Text().Layer(1).TextType(0).Presentation(bits).XY({{bits * 10, 0}}).StringRec(name).EndEl();
      }
  in.EndStr().EndLib();
  ReadLayout first(dir.Write("in.gds", in.Take()));
  Write(&first.doc, dir.Path("out.gds"));
  ReadLayout back(dir.Path("out.gds"));

  const int kJustify[4] = {0, 1, 2, 1};
  std::set<std::string> seen;
  const CGDSStructure* top = back.lib->FindStructure("TOP");
  ASSERT_NE(top, nullptr);
  for (const LayerGroup* g : *top->layerGroups)
    for (const CGDSElement* e : g->elems) {
      ASSERT_EQ(e->kind, kElemText);
      const std::string name = e->GetString();
      ASSERT_TRUE(bitsOf.count(name)) << name;
      const int bits = bitsOf[name];
      const int font = bits >> 4 & 3, v = kJustify[bits >> 2 & 3], h = kJustify[bits & 3];
      EXPECT_EQ(e->GetFont(), font) << name;
      EXPECT_EQ(e->GetVJustify(), v) << name;
      EXPECT_EQ(e->GetHJustify(), h) << name;
      const TextInfo* t = e->GetTextInfo();
      ASSERT_TRUE(t && t->presentation) << name;
      EXPECT_EQ(t->presentation[0], 0) << name;
      EXPECT_EQ(t->presentation[1], font << 4 | v << 2 | h) << name;
      seen.insert(name);
    }
  EXPECT_EQ(seen.size(), 64u);
}

// ---------------------------------------------------------------- extraction

double Area2(const std::vector<std::pair<int, int>>& p) {
  double a = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    a += double(p[i].first) * p[i + 1].second - double(p[i + 1].first) * p[i].second;
  return a;
}

std::unique_ptr<ExtractionRecord> Window(double x1, double y1, double x2, double y2, double unit,
                                         bool outside = false) {
  auto rec = std::make_unique<ExtractionRecord>();
  rec->window.x1 = x1, rec->window.y1 = y1, rec->window.x2 = x2, rec->window.y2 = y2;
  rec->clipper = std::make_unique<CMClipper>();
  rec->clipper->SetWindow(rec->window, unit);
  rec->outsideRegion = outside;
  return rec;
}

TEST(GDSWriter, ExtractionCutsAHoleIntoHoleFreeBoundaries) {
  TempDir dir;
  SetModelLogSink(&Quiet);
  // A square of 100 with a hole of 20 in its middle: one boundary tracing the
  // outline and then the hole from a shared corner (even-odd leaves the hole
  // open). The window is a band around the hole.
  GdsBuilder in;
  in.Begin("LIB", 1.0, 1e-9).BgnStr().StrName("TOP");
  in.Boundary().Layer(1).DataType(0).XY({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {40, 40}, {60, 40},
                                         {60, 60}, {40, 60}, {40, 40}, {0, 0}}).EndEl();
  in.Path().Layer(2).DataType(0).Width(2).XY({{-10, 10}, {200, 10}}).EndEl();  // crosses: kept whole
  in.Text().Layer(3).TextType(0).XY({{90, 90}}).StringRec("out").EndEl();    // outside
  in.EndStr().EndLib();
  ReadLayout layout(dir.Write("in.gds", in.Take()));
  layout.lib->FindStructure("TOP")->inUse = 1;
  Write(&layout.doc, dir.Path("cut.gds"), Window(30, 0, 70, 100, 1.0));

  ReadLayout cut(dir.Path("cut.gds"));
  CGDSStructure* top = cut.lib->FindStructure("TOP");
  ASSERT_NE(top, nullptr);
  double area = 0;
  int boundaries = 0, paths = 0, texts = 0;
  for (LayerGroup* g : *top->layerGroups)
    for (CGDSElement* e : g->elems) {
      paths += e->kind == kElemPath;
      texts += e->kind == kElemText;
      if (e->kind != kElemBoundary) continue;
      std::vector<std::pair<int, int>> pts;
      const int32_t* xy = e->UnpackXY();
      for (unsigned i = 0; i < e->GetNumPoints(); ++i) {
        pts.emplace_back(xy[2 * i], xy[2 * i + 1]);
        EXPECT_TRUE(xy[2 * i] >= 30 && xy[2 * i] <= 70) << xy[2 * i];
      }
      int copies = 1;
      if (const RepElemRecord* rep = FindRepRecord(top, e)) copies += static_cast<int>(rep->offsets.size());
      area += std::fabs(Area2(pts)) / 2 * copies;
      boundaries += copies;
    }
  // Without a hole each piece adds its own area: the band less the hole.
  EXPECT_GE(boundaries, 2);
  EXPECT_DOUBLE_EQ(area, 40.0 * 100 - 20.0 * 20);
  EXPECT_EQ(paths, 1);
  EXPECT_EQ(texts, 0);
  SetModelLogSink(nullptr);
}

TEST(GDSWriter, ExtractionKeepsReferencesInsideAndFlattensTheOthers) {
  TempDir dir;
  SetModelLogSink(&Quiet);
  GdsBuilder in;
  in.Begin("LIB", 1.0, 1e-9);
  in.BgnStr().StrName("TOP");
  in.SRef().SName("LEAF").XY({{10, 10}}).EndEl();   // wholly inside the window
  in.SRef().SName("LEAF").XY({{95, 10}}).EndEl();   // crosses its right edge
  in.SRef().SName("LEAF").XY({{500, 500}}).EndEl(); // outside
  in.EndStr();
  in.BgnStr().StrName("LEAF").Rect(1, 0, 0, 0, 10, 10).EndStr().EndLib();
  ReadLayout layout(dir.Write("in.gds", in.Take()));
  layout.doc.active = layout.lib->FindStructure("TOP");
  layout.doc.active->inUse = 1;

  struct Case {
    bool flatten, outside;
    int srefs;
    std::vector<int> boundaryX2;  // right edge of each boundary of TOP
    bool leafWritten;
  };
  for (const Case& c : {Case{false, false, 1, {100}, true}, Case{true, false, 0, {20, 100}, false},
                        Case{false, true, 2, {}, true}}) {
    SCOPED_TRACE(c.flatten * 2 + c.outside);
    auto rec = Window(0, 0, 100, 100, 1.0, c.outside);
    rec->hasName = true;
    rec->structureName = "TOP";
    Write(&layout.doc, dir.Path("x.gds"), std::move(rec), c.flatten);
    ReadLayout x(dir.Path("x.gds"));
    CGDSStructure* top = x.lib->FindStructure("TOP");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->refs ? int(top->refs->size()) : 0, c.srefs);
    std::vector<int> x2;
    if (top->layerGroups)
      for (LayerGroup* g : *top->layerGroups)
        for (CGDSElement* e : g->elems) x2.push_back(e->xmax);
    std::sort(x2.begin(), x2.end());
    EXPECT_EQ(x2, c.boundaryX2);
    EXPECT_EQ(x.lib->FindStructure("LEAF") != nullptr, c.leafWritten);
  }
  // Element boxes are a cache: a flattened extraction of a layout whose
  // element boxes were never computed keeps every shape.
  Write(&layout.doc, dir.Path("cached.gds"), Window(0, 0, 100, 100, 1.0), true);
  ForgetElementBoxes(layout.lib);
  Write(&layout.doc, dir.Path("uncached.gds"), Window(0, 0, 100, 100, 1.0), true);
  EXPECT_EQ(ReadBytes(dir.Path("uncached.gds")), ReadBytes(dir.Path("cached.gds")));
  // A record naming another structure writes the frame only.
  auto rec = Window(0, 0, 100, 100, 1.0);
  rec->hasName = true;
  rec->structureName = "LEAF";
  Write(&layout.doc, dir.Path("none.gds"), std::move(rec));
  ReadLayout none(dir.Path("none.gds"));
  EXPECT_TRUE(none.lib->GetStructures().empty());
  SetModelLogSink(nullptr);
}

}  // namespace

