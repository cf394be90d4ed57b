#include "formats/GDSReader.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/LayoutError.h"
#include "formats/GDSScanner.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/LayoutCounts.h"
#include "layoutdb/ModelLogCapture.h"
#include "support/GdsBuilder.h"
#include "support/GzipFile.h"
#include "support/LibraryDump.h"
#include "support/RecordingDocument.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

namespace {

using Bytes = GdsBuilder::Bytes;

struct Fixture {
  TempDir dir;
  RecordingDocument doc;
  CGDSReader reader;

  std::string Write(const Bytes& bytes, bool gzip = false) {
    return gzip ? WriteGzipBytes(dir.Path("f.gds.gz"), bytes) : dir.Write("f.gds", bytes);
  }
  CGDSLib* Read(const Bytes& bytes, bool gzip = false) {
    std::string p = Write(bytes, gzip);
    reader.SetDocument(&doc);
    reader.SetFileKind(gzip ? FileType::kFileGDSIIGzip : FileType::kFileGDSII);
    reader.ReadFile(p.c_str());
    return reader.GetLib();
  }
};

// The message of the CGDSError that reading bytes raises ("" when none).
std::string ReadError(const Bytes& bytes, FileType kind = FileType::kFileGDSII) {
  Fixture f;
  std::string p = f.Write(bytes, IsGzipKind(kind));
  f.reader.SetDocument(&f.doc);
  f.reader.SetFileKind(kind);
  try {
    f.reader.ReadFile(p.c_str());
  } catch (const CGDSError& e) {
    return e.GetMessage();
  }
  return "";
}

std::vector<CGDSElement*> Elements(const CGDSStructure* s) {
  std::vector<CGDSElement*> out;
  if (s->layerGroups)
    for (auto* grp : *s->layerGroups) out.insert(out.end(), grp->elems.begin(), grp->elems.end());
  if (s->refs) out.insert(out.end(), s->refs->begin(), s->refs->end());
  return out;
}

TEST(GDSReader, ReadsEveryElementKindWithItsAttributes) {
  Fixture f;
  GdsBuilder g;
  g.Begin("MYLIB", 0.001, 1e-9);
  g.BgnStr().StrName("SUB").Rect(1, 0, 0, 0, 10, 10).EndStr();
  g.BgnStr().StrName("TOP");
  g.Path().Layer(2).DataType(3).PathType(4).Width(20).BgnExtn(5).EndExtn(6).XY({{0, 0}, {100, 0}}).EndEl();
  g.Box().Layer(3).BoxType(7).XY({{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}).EndEl();
  g.Text().Layer(4).TextType(9).Presentation(0x0016).Strans(0x8000).Mag(2.0).Angle(90).XY({{7, 8}})
      .StringRec("hello").EndEl();
  g.SRef().SName("SUB").Strans(0x8000).Angle(180).XY({{50, 50}}).EndEl();
  g.ARef().SName("SUB").ColRow(3, 2).XY({{0, 0}, {300, 0}, {0, 200}}).EndEl();
  g.Boundary().Layer(1).DataType(0).PropAttr(1).PropValue("net").XY({{0, 0}, {1, 0}, {1, 1}, {0, 0}}).EndEl();
  g.EndStr().EndLib();
  CGDSLib* lib = f.Read(g.Take());

  EXPECT_STREQ(lib->GetLibName(), "MYLIB");
  EXPECT_DOUBLE_EQ(lib->userUnits, 0.001);
  EXPECT_DOUBLE_EQ(lib->meterUnits, 1e-9);
  EXPECT_DOUBLE_EQ(f.doc.userUnits, 0.001);
  EXPECT_DOUBLE_EQ(f.doc.meterUnits, 1e-9);
  ASSERT_EQ(lib->GetStructures().size(), 2u);
  CGDSStructure* top = lib->FindStructure("TOP");
  ASSERT_NE(top, nullptr);

  int seen = 0;
  for (CGDSElement* e : Elements(top)) {
    switch (e->kind) {
      case kElemPath:
        EXPECT_EQ(e->layer, 2);
        EXPECT_EQ(e->GetDataType(), 3);
        EXPECT_EQ(e->GetPathType(), 4);
        EXPECT_EQ(e->GetWidth(), 20);
        EXPECT_EQ(e->GetBgnExtn(), 5);
        EXPECT_EQ(e->GetEndExtn(), 6);
        EXPECT_EQ(e->GetNumPoints(), 2u);
        ++seen;
        break;
      case kElemBox:
        EXPECT_EQ(e->GetDataType(), 7);
        ++seen;
        break;
      case kElemText:
        EXPECT_STREQ(e->GetString(), "hello");
        EXPECT_EQ(e->GetTextType(), 9);
        EXPECT_EQ(e->GetHJustify(), 2);
        EXPECT_EQ(e->GetVJustify(), 1);
        EXPECT_TRUE(e->IsReflected());
        EXPECT_EQ(e->GetMag(), 2.0);
        EXPECT_EQ(e->GetAngle(), 90.0);
        ++seen;
        break;
      case kElemSRef:
        EXPECT_STREQ(e->GetRefName(), "SUB");
        EXPECT_EQ(e->GetAngle(), 180.0);
        ++seen;
        break;
      case kElemARef:
        EXPECT_EQ(e->GetCols(), 3);
        EXPECT_EQ(e->GetRows(), 2);
        EXPECT_EQ(e->GetNumPoints(), 3u);
        ++seen;
        break;
      case kElemBoundary:
        EXPECT_EQ(e->GetNumPoints(), 4u);
        ++seen;
        break;
    }
  }
  EXPECT_EQ(seen, 6);

  // One layer entry per pair, in layer-key order; texts use their text type.
  std::vector<std::pair<int, int>> pairs;
  for (auto& kv : f.reader.GetLayerMap()) pairs.push_back({kv.second->layer, kv.second->datatype});
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{1, 0}, {2, 3}, {3, 7}, {4, 9}}));

  LayoutCounts c;
  CountLibrary(*lib, &c);
  EXPECT_EQ(c.shapes, 5u);
  EXPECT_EQ(c.placements, 7u);
}

// A gzip file whose records are all there but whose trailer is missing or
// does not match the data is damaged, for the reader and the scanner alike.
TEST(GDSReader, GzipTrailerIsChecked) {
  Bytes good = OneStructure([](GdsBuilder& g) { g.Rect(1, 0, 0, 0, 10, 10); });
  Fixture f;
  Bytes gz = GzipBytes(good);
  std::string whole = f.dir.Write("whole.gds.gz", gz);
  f.reader.SetFileKind(FileType::kFileGDSIIGzip);
  EXPECT_NO_THROW(f.reader.ReadFile(whole.c_str()));
  for (const auto& [what, bytes] : DamagedGzipTrailers(gz)) {
    SCOPED_TRACE(what);
    std::string path = f.dir.Write("damaged.gds.gz", bytes);
    std::string expected = "The gzip file " + path + " is damaged: its data are cut short or fail their check (CRC or length).";
    CGDSReader reader;
    CGDSScanner scanner;
    reader.SetFileKind(FileType::kFileGDSIIGzip);
    scanner.SetFileKind(FileType::kFileGDSIIGzip);
    for (const std::function<void()>& run : {std::function<void()>([&] { reader.ReadFile(path.c_str()); }),
                                              std::function<void()>([&] { scanner.ScanFile(path.c_str()); })}) {
      try {
        run();
        ADD_FAILURE() << "read without an error";
      } catch (const CGDSError& e) {
        EXPECT_EQ(e.GetMessage(), expected);
      }
    }
  }
}

TEST(GDSReader, OpeningErrors) {
  Fixture f;
  std::string plain = f.Write(OneStructure([](GdsBuilder&) {}));
  struct Case {
    FileType kind;
    std::string path;
    std::string message;
    std::string title;
  } cases[] = {
      {FileType::kFileGDSII, f.dir.Path("none.gds"), "CGDSReader::ParseFile cannot open file " + f.dir.Path("none.gds") + "!",
       "GDSReader: File Error"},
      {FileType::kFileGDSIIGzip, f.dir.Path("none.gds"), "Could not open file " + f.dir.Path("none.gds") + "\n", "ZAVIzezor: File Error"},
      {FileType::kFileGDSIIGzip, plain, "CGDSReader::ScanFile file " + plain + " is not zipped!", "ZAVIzezor: File Error"},
      {FileType::kFileOASIS, plain, "CGDSReader::ParseFile file " + plain + " unknown type!", "ZAVIzezor: File Error"},
  };
  for (const auto& c : cases) {
    CGDSReader r;
    r.SetFileKind(c.kind);
    try {
      r.ReadFile(c.path.c_str());
      ADD_FAILURE() << c.message;
    } catch (const CGDSError& e) {
      EXPECT_EQ(e.GetMessage(), c.message);
      EXPECT_EQ(e.GetTitle(), c.title);
    }
  }
  CGDSReader empty;
  empty.ReadFile(nullptr);  // does nothing
  EXPECT_THROW(empty.GetLib(), CGDSError);
}

TEST(GDSReader, GzipInputReadsTheSameLibrary) {
  Bytes bytes = OneStructure([](GdsBuilder& g) {
    for (int i = 0; i < 50; ++i) g.Rect(1, 0, i * 100, 0, i * 100 + 50, 70 + i);
  });
  Fixture plain, zipped;
  LayoutCounts a, b;
  CountLibrary(*plain.Read(bytes), &a);
  CountLibrary(*zipped.Read(bytes, true), &b);
  EXPECT_EQ(a.boundaries, 50u);
  EXPECT_EQ(b.boundaries, 50u);
  EXPECT_EQ(b.structures, 1u);
}

TEST(GDSReader, SelectionSkipsOtherStructures) {
  GdsBuilder g;
  g.Begin();
  g.BgnStr().StrName("KEEP").Rect(1, 0, 0, 0, 1, 1).EndStr();
  // Records inside a skipped structure are passed over without their checks.
  g.BgnStr().StrName("DROP").Rect(2, 0, 0, 0, 1, 1).Record(kGdsLayer, 2, Bytes(6, 0)).EndStr();
  g.BgnStr().StrName("").Rect(3, 0, 0, 0, 1, 1).EndStr();
  g.EndLib();
  Bytes bytes = g.Take();

  StrNameSet selection = {"KEEP", "EMPTYSTRNAME"};
  Fixture f;
  std::string p = f.Write(bytes);
  f.reader.SetDocument(&f.doc);
  f.reader.SetFileKind(FileType::kFileGDSII);
  f.reader.SetSelection(&selection);
  f.reader.ReadFile(p.c_str());
  CGDSLib* lib = f.reader.GetLib();
  ASSERT_EQ(lib->GetStructures().size(), 2u);
  EXPECT_NE(lib->FindStructure("KEEP"), nullptr);
  EXPECT_NE(lib->FindStructure("EMPTYSTRNAME"), nullptr);
  EXPECT_EQ(lib->FindStructure("DROP"), nullptr);
  for (auto& kv : f.reader.GetLayerMap()) EXPECT_NE(kv.second->layer, 2);

  // Ignoring the selection builds everything (and so meets the bad record).
  Fixture all;
  p = all.Write(bytes);
  all.reader.SetFileKind(FileType::kFileGDSII);
  all.reader.SetDocument(&all.doc);
  all.reader.SetSelection(&selection);
  all.reader.SetIgnoreSelection(true);
  EXPECT_THROW(all.reader.ReadFile(p.c_str()), CGDSError);
}

TEST(GDSReader, DatesUnitsAndLibraryRestarts) {
  Fixture f;
  GdsBuilder g;
  // Year word 110 shows as 2010, a full year 2010 (07 DA) as 2118.
  g.Header().Units(5.0, 5.0)  // before BGNLIB: dropped
      .BgnLib({110, 3, 4, 5, 6, 7, 2010, 0x0C01, 2, 3, 4, 5})
      .LibName("FIRST")
      .BgnLib({100, 1, 1, 0, 0, 0, 100, 1, 1, 0, 0, 0})  // a second BGNLIB starts over
      .BgnLib({110, 3, 4, 5, 6, 7, 2010, 0x0C01, 2, 3, 4, 5})
      .LibName("SECOND")
      .Units(0.01, 1e-8)
      .EndLib();
  CGDSLib* lib = f.Read(g.Take());
  EXPECT_STREQ(lib->GetModDate(), "2010-03-04 05:06:07");
  EXPECT_STREQ(lib->GetAccDate(), "2118-01-02 03:04:05");
  EXPECT_STREQ(lib->GetLibName(), "SECOND");
  EXPECT_DOUBLE_EQ(lib->userUnits, 0.01);
  EXPECT_EQ(f.doc.calls, (std::vector<std::string>{"SetUserUnits", "SetMeterUnits"}));
}

TEST(GDSReader, XYRules) {
  Fixture f;
  Bytes bytes = OneStructure([](GdsBuilder& g) {
    g.Boundary().Layer(1).DataType(0).XY({{1, 1}, {1, 1}, {2, 2}, {2, 2}, {1, 5}, {1, 1}}).EndEl();
    g.SRef().SName("TOP2").XY({{3, 3}, {3, 3}}).EndEl();  // a reference keeps repeated points
  });
  CGDSLib* lib = f.Read(bytes);
  for (CGDSElement* e : Elements(lib->FindStructure("TOP"))) {
    if (e->kind == kElemBoundary) {
      EXPECT_EQ(e->GetNumPoints(), 4u);
      const int32_t* xy = e->UnpackXY();
      EXPECT_EQ(std::vector<int32_t>(xy, xy + 8), (std::vector<int32_t>{1, 1, 2, 2, 1, 5, 1, 1}));
    } else {
      EXPECT_EQ(e->GetNumPoints(), 2u);
    }
  }
}

// LAYER, DATATYPE and TEXTTYPE are unsigned 16-bit: 32768 to 65535 are
// layers like any other (not negative, 65535 not "unset"), each pair its own.
TEST(GDSReader, LayersAndDatatypesCoverTheUnsignedRange) {
  Fixture f;
  Bytes bytes = OneStructure([](GdsBuilder& g) {
    g.Rect(0, 257, 0, 0, 1, 1).Rect(1, 0, 5, 5, 9, 9).Rect(65533, 65534, 0, 0, 2, 2).Rect(32768, 0, 0, 0, 3, 3);
    g.Boundary().Layer(65535).DataType(65535).XY({{0, 0}, {1, 0}, {0, 1}, {0, 0}}).EndEl();
    g.Text().Layer(40003).TextType(50000).XY({{0, 0}}).StringRec("t").EndEl();
  });
  CGDSLib* lib = f.Read(bytes);
  std::vector<std::pair<int, int>> pairs;
  for (auto& kv : f.reader.GetLayerMap()) pairs.push_back({kv.second->layer, kv.second->datatype});
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{
                       {0, 257}, {1, 0}, {32768, 0}, {40003, 50000}, {65533, 65534}, {65535, 65535}}));
  EXPECT_NE(f.reader.GetLayerEntry(0, 257), f.reader.GetLayerEntry(1, 0));
  EXPECT_EQ(f.reader.GetLayerEntry(-1, 0), nullptr);
  EXPECT_EQ(f.reader.GetLayerEntry(65536, 0), nullptr);
  std::set<std::pair<int, int>> elements;
  for (const CGDSElement* e : Elements(lib->FindStructure("TOP"))) elements.insert({e->layer, e->GetDataType()});
  EXPECT_EQ(elements.count({65535, 65535}), 1u);
  EXPECT_EQ(elements.count({40003, 50000}), 1u);
  // Per-layer counts are kept by the pair.
  LayoutCounts c;
  CountLibrary(*lib, &c);
  EXPECT_EQ(c.shapes, 6u);

  // Four-byte values beyond the range are an error naming the record.
  GdsBuilder wide;
  wide.Begin().BgnStr().StrName("TOP").Boundary().Int32s(kGdsLayer, {70000});
  wide.DataType(0).XY({{0, 0}, {1, 0}, {0, 1}, {0, 0}}).EndEl().EndStr().EndLib();
  EXPECT_EQ(ReadError(wide.Take()), "LAYER value 70000 is outside the range 0 to 65535!");
}

TEST(GDSReader, NodesAreSkippedWithOneNotice) {
  ModelLogCapture log;
  Fixture f;
  Bytes bytes = OneStructure([](GdsBuilder& g) {
    g.Node().Layer(5).NodeType(1).XY({{0, 0}, {1, 1}}).EndEl();
    g.Rect(1, 0, 0, 0, 1, 1);
    g.Node().Layer(5).NodeType(1).XY({{0, 0}}).EndEl();
  });
  CGDSLib* lib = f.Read(bytes);
  LayoutCounts c;
  CountLibrary(*lib, &c);
  EXPECT_EQ(c.shapes, 1u);
  EXPECT_EQ(f.reader.GetSkippedNodes(), 2u);
  EXPECT_EQ(log.Count("NODE"), 1u);
}

TEST(GDSReader, RepeatedStructureNameFails) {
  GdsBuilder g;
  g.Begin().BgnStr().StrName("A").EndStr().BgnStr().StrName("A").EndStr().EndLib();
  EXPECT_EQ(ReadError(g.Take()), "CGDSLib::SetStrName Structure A found again!");
}

TEST(GDSReader, ArrayCountsOutOfRangeAreRefused) {
  struct Case {
    int cols, rows;
    bool refused;
  };
  for (const Case& c : {Case{-1, 2, true}, Case{2, -32768, true}, Case{0, 0, false}, Case{32767, 1, false}}) {
    Bytes bytes = OneStructure([&](GdsBuilder& g) {
      g.ARef().SName("SUB").ColRow(c.cols, c.rows).XY({{0, 0}, {10, 0}, {0, 10}}).EndEl();
    });
    const std::string error = ReadError(bytes);
    EXPECT_EQ(error.find("Array reference with " + std::to_string(c.cols) + " column(s) and " +
                         std::to_string(c.rows) + " row(s)") == 0,
              c.refused)
        << c.cols << "," << c.rows << ": " << error;
  }
  // Four-byte values above the 16-bit range as well.
  GdsBuilder wide;
  wide.Begin().BgnStr().StrName("TOP").ARef().SName("SUB").Int32s(kGdsColRow, {40000, 1});
  wide.XY({{0, 0}, {10, 0}, {0, 10}}).EndEl().EndStr().EndLib();
  EXPECT_NE(ReadError(wide.Take()).find("40000 column(s)"), std::string::npos);
}

// A read that needs more memory than it may take stops with a message naming
// the file; what it built goes with the reader, and the same reader reads
// again once it may.
TEST(GDSReader, ReadBeyondItsMemoryBudgetStopsWithAMessage) {
  Bytes bytes = OneStructure([](GdsBuilder& g) {
    for (int i = 0; i < 20000; ++i) g.Rect(1 + i % 7, 0, i, 0, i + 1 + i % 3, 5);
  });
  Fixture f;
  const std::string path = f.Write(bytes);
  f.reader.SetDocument(&f.doc);
  f.reader.SetFileKind(FileType::kFileGDSII);
  f.reader.SetMemoryBudget(1 << 20);
  std::string error;
  try {
    f.reader.ReadFile(path.c_str());
  } catch (const CGDSError& e) {
    error = e.GetMessage();
  }
  EXPECT_EQ(error.rfind("not enough memory to read " + path + ":", 0), 0u) << error;
  EXPECT_TRUE(f.reader.GetLibraries().empty());

  CGDSReader again;
  again.SetDocument(&f.doc);
  again.SetFileKind(FileType::kFileGDSII);
  again.SetMemoryBudget(64 << 20);
  again.ReadFile(path.c_str());
  LayoutCounts c;
  CountLibrary(*again.GetLib(), &c);
  EXPECT_EQ(c.shapes, 20000u);
}

// Plain shapes (boundaries, boxes, paths of the usual records) are built
// straight from the bytes the input holds; a record the handlers pass over
// (PLEX) leaves a shape to them, before its first attribute or between its XY
// and its ENDEL, where reading in place has to give the shape up half-read.
// Both ways build the same library: attributes, repeated points, rectangles,
// folded copies among shapes built either way, shapes across the input's
// buffer end, and the first error of a read beyond its memory budget.
TEST(GDSReader, PlainShapesReadInPlaceAsTheHandlersReadThem) {
  // aside: 0 none, 1 after the element start, 2 before the ENDEL.
  auto shapes = [](int asideEvery) {
    return OneStructure([asideEvery](GdsBuilder& g) {
      unsigned seed = 777;
      for (int i = 0; i < 6000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const unsigned r = seed >> 8;
        const int aside = asideEvery && i % asideEvery == 0 ? 1 + int(r % 2) : 0;
        const int32_t x = 40 * i, y = int32_t(r % 9) * 10;
        auto plex = [&](int where) {
          if (aside == where) g.Int32s(kGdsPlex, {1});
        };
        auto end = [&] {
          plex(2);
          g.EndEl();
        };
        switch (r % 7) {
          case 0:
          case 1:  // copies of a few rectangles: most fold
            g.Boundary();
            plex(1);
            g.Layer(1).DataType(0).XY({{x, y}, {x + 10 + int32_t(r % 3), y}, {x + 10 + int32_t(r % 3), y + 5},
                                       {x, y + 5}, {x, y}});
            end();
            break;
          case 2:  // polygon with a repeated point, layer and datatype at the top of their range
            g.Boundary();
            plex(1);
            g.Layer(65535).DataType(65535).XY({{x, y}, {x + 7, y}, {x + 7, y}, {x + 3, y + 9}, {x, y}});
            end();
            break;
          case 3:  // box, BOXTYPE, DATATYPE and a WIDTH a boundary's builder ignores
            g.Box();
            plex(1);
            g.Layer(4).BoxType(3).Width(9).XY({{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}, {x, y}});
            end();
            break;
          case 4:  // path with its ends
            g.Path();
            plex(1);
            g.Layer(2).DataType(7).PathType(4).Width(-20).BgnExtn(3).EndExtn(-5)
                .XY({{x, y}, {x, y}, {x + 30, y}, {x + 30, y + 20}});
            end();
            break;
          case 5:  // path of two points, round ends, width given twice
            g.Path();
            plex(1);
            g.Layer(2).PathType(1).Width(-6).Width(8).XY({{x, y}, {x + 9, y + 9}});
            end();
            break;
          default:  // boundary of many points
            g.Boundary();
            plex(1);
            g.Layer(3);
            std::vector<std::pair<int32_t, int32_t>> pts;
            for (int k = 0; k < 40; ++k) pts.push_back({x + k, y + (k % 2) * 3});
            pts.push_back({x, y + 50});
            pts.push_back({x, y});
            g.XY(pts);
            end();
            break;
        }
      }
    });
  };
  auto read = [](const Bytes& bytes, bool gzip, uint64_t budget, std::string* error) {
    Fixture f;
    const std::string path = f.Write(bytes, gzip);
    f.reader.SetDocument(&f.doc);
    f.reader.SetFileKind(gzip ? FileType::kFileGDSIIGzip : FileType::kFileGDSII);
    f.reader.SetThreads(1);
    f.reader.SetMemoryBudget(budget);
    try {
      f.reader.ReadFile(path.c_str());
    } catch (const CGDSError& e) {
      *error = e.GetMessage();
      error->replace(0, error->find(':'), "");  // the path
      return std::string();
    }
    return librarydump::DumpLibrary(*f.reader.GetLib());
  };
  const Bytes plain = shapes(0);
  ASSERT_GT(plain.size(), 2 * CGDSByteSource::kBufferSize);
  std::string noError;
  const std::string inPlace = read(plain, false, 0, &noError);
  ASSERT_TRUE(noError.empty()) << noError;
  EXPECT_NE(inPlace.find(" rep base="), std::string::npos);
  EXPECT_EQ(read(plain, true, 0, &noError), inPlace);
  for (int every : {1, 3}) {
    SCOPED_TRACE("a PLEX in every " + std::to_string(every) + " shape");
    const Bytes aside = shapes(every);
    EXPECT_EQ(read(aside, false, 0, &noError), inPlace);
    EXPECT_EQ(read(aside, true, 0, &noError), inPlace);
    std::string a, b;
    read(plain, false, 400000, &a);
    read(aside, false, 400000, &b);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
  }
  EXPECT_TRUE(noError.empty()) << noError;
}

// A path width with no magnitude is refused wherever the path's records lie.
TEST(GDSReader, PathWidthWithoutMagnitudeIsRefused) {
  const std::string error = ReadError(OneStructure([](GdsBuilder& g) {
    g.Path().Layer(1).Width(INT32_MIN).XY({{0, 0}, {5, 0}}).EndEl();
  }));
  EXPECT_NE(error.find("Path width"), std::string::npos) << error;
}

// An element whose ENDEL is missing is refused, naming its start record and
// what follows it, whether the next element is a plain shape (read in place
// on one thread) or not, and at the end of its structure or library. The read
// used to drop such an element without a word.
TEST(GDSReader, ElementWithoutEndElIsRefused) {
  struct Case {
    const char* what;
    std::function<void(GdsBuilder&)> open;  // the element left open
    std::function<void(GdsBuilder&)> next;  // what follows it
    unsigned nextType;
  };
  const Case cases[] = {
      {"boundary, then a boundary", [](GdsBuilder& g) { g.Boundary().Layer(1).XY({{0, 0}, {5, 0}, {5, 5}, {0, 0}}); },
       [](GdsBuilder& g) { g.Rect(2, 0, 0, 0, 4, 4); }, kGdsBoundary},
      {"path, then a box", [](GdsBuilder& g) { g.Path().Layer(1).Width(2).XY({{0, 0}, {5, 0}}); },
       [](GdsBuilder& g) { g.Box().Layer(1).BoxType(0).XY({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}).EndEl(); },
       kGdsBox},
      {"box, then ENDSTR", [](GdsBuilder& g) { g.Box().Layer(1).XY({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}); },
       [](GdsBuilder&) {}, kGdsEndStr},
      {"text, then a path", [](GdsBuilder& g) { g.Text().Layer(1).TextType(0).XY({{0, 0}}).StringRec("t"); },
       [](GdsBuilder& g) { g.Path().Layer(1).XY({{0, 0}, {5, 0}}).EndEl(); }, kGdsPath},
      {"reference, then a boundary without its points", [](GdsBuilder& g) { g.SRef().SName("TOP").XY({{0, 0}}); },
       [](GdsBuilder& g) { g.Boundary().Layer(1).EndEl(); }, kGdsBoundary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GdsBuilder g;
    g.Begin().BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 10, 10);
    const size_t at = g.Size();
    c.open(g);
    const size_t next = g.Size();
    c.next(g);
    const Bytes bytes = g.EndStr().EndLib().Take();
    const std::string expected = "Element at byte " + std::to_string(at) + " without an ENDEL: a record of type " +
                                 std::to_string(c.nextType) + " follows it at byte " + std::to_string(next) + "!";
    EXPECT_EQ(ReadError(bytes), expected);
    EXPECT_EQ(ReadError(bytes, FileType::kFileGDSIIGzip), expected);
  }
  // Before ENDLIB (no ENDSTR) and before the next BGNSTR alike.
  GdsBuilder g;
  g.Begin().BgnStr().StrName("A");
  const size_t at = g.Size();
  g.Boundary().Layer(1).XY({{0, 0}, {5, 0}, {5, 5}, {0, 0}});
  const size_t next = g.Size();
  const Bytes atEnd = GdsBuilder(g).EndLib().Take();
  const Bytes atNext = g.BgnStr().StrName("B").EndStr().EndLib().Take();
  const std::string open = "Element at byte " + std::to_string(at) + " without an ENDEL: a record of type ";
  const std::string where = " follows it at byte " + std::to_string(next) + "!";
  EXPECT_EQ(ReadError(atEnd), open + "4" + where);
  EXPECT_EQ(ReadError(atNext), open + "5" + where);
  // An ENDEL too many closes nothing and loses nothing.
  Fixture f;
  CGDSLib* lib =
      f.Read(OneStructure([](GdsBuilder& b) { b.Rect(1, 0, 0, 0, 10, 10).EndEl().Rect(1, 0, 20, 0, 25, 10); }));
  EXPECT_EQ(Elements(lib->FindStructure("TOP")).size(), 2u);
}

TEST(GDSReader, CancelThenResumeOrRefuse) {
  GdsBuilder g;
  g.Begin().BgnStr().StrName("TOP");
  for (int i = 0; i < 300; ++i) g.Rect(1, 0, i, 0, i + 1, 1);
  Bytes bytes = g.EndStr().EndLib().Take();

  {  // Cancel, then yes: reading goes on.
    ScriptedHost frame;
    ScopedHost use(&frame);
    frame.updateAnswers = {true, false};
    frame.resumeAnswers = {true};
    Fixture f;
    LayoutCounts c;
    CountLibrary(*f.Read(bytes), &c);
    EXPECT_EQ(c.boundaries, 300u);
    EXPECT_EQ(frame.Count("QueryResume"), 1);
    EXPECT_EQ(frame.calls.front().op, "OpenProgress");
    EXPECT_EQ(frame.calls.front().text, "Read File f.gds (Stage 4)|Wait until the process terminates or press [Cancel]");
    EXPECT_EQ(frame.calls.front().value, 100 * 1000 + 127);
    // The first status text comes with the first record (six bytes of the whole file).
    bool sawStatus = false;
    for (auto& call : frame.calls)
      if (call.op == "SetStatusLine" && call.text.rfind("reading ", 0) == 0) sawStatus = true;
    EXPECT_TRUE(sawStatus);
    EXPECT_EQ(frame.calls.back().op, "SetStatusLine");  // " " at ENDLIB
    EXPECT_EQ(frame.calls.back().text, " ");
  }
  {  // Cancel, then no: "Canceled reading!".
    ScriptedHost frame;
    ScopedHost use(&frame);
    frame.updateAnswers = {true, true, false};
    frame.resumeAnswers = {false};
    Fixture f;
    std::string p = f.Write(bytes);
    f.reader.SetFileKind(FileType::kFileGDSII);
    try {
      f.reader.ReadFile(p.c_str());
      ADD_FAILURE() << "no cancel";
    } catch (const CGDSError& e) {
      EXPECT_EQ(e.GetMessage(), "Canceled reading!");
      EXPECT_EQ(e.GetTitle(), "ZAVIzezor: File Error");
    }
  }
}

TEST(GDSReader, ProgressStepFollowsTheFileSize) {
  EXPECT_DOUBLE_EQ(CReadProgress::StepFor(10000), 0.01);
  EXPECT_DOUBLE_EQ(CReadProgress::StepFor(25600000), 0.005);
  EXPECT_DOUBLE_EQ(CReadProgress::StepFor(0), 0.01);
}

TEST(GDSReader, CpuQuotaLimitsTheProcessors) {
  const struct {
    const char* text;
    unsigned cpus;
  } cases[] = {
      {"max 100000\n", 0}, {"200000 100000\n", 2}, {"150000 100000", 2}, {"50000 100000", 1},
      {"400000 200000", 2}, {"300000", 3},       {"0 100000", 1},      {"5 0", 0},
      {"", 0},              {"junk", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CpusOfCpuMax(c.text), c.cpus) << c.text;
}

TEST(GDSReader, DefaultThreadsFollowTheAffinityMask) {
  // A process held to one processor reads on one thread, one held to two
  // has a few workers (a plain GDSII read: one, beside its main run), whatever
  // the machine has.
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE && cpus.size() < 2; ++c)
    if (CPU_ISSET(c, &saved)) cpus.push_back(c);
  ASSERT_FALSE(cpus.empty());
  struct {
    unsigned usable, threads, gdsThreads;
  } seen[2] = {};
  for (size_t k = 0; k < cpus.size(); ++k) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t j = 0; j <= k; ++j) CPU_SET(cpus[j], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    seen[k] = {UsableCpus(), DefaultReadThreads(), DefaultGdsReadThreads()};
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(seen[0].usable, 1u);
  EXPECT_EQ(seen[0].threads, 1u);
  EXPECT_EQ(seen[0].gdsThreads, 1u);
  if (cpus.size() == 2) {
    EXPECT_EQ(seen[1].usable, 2u);
    EXPECT_EQ(seen[1].threads, kMinSharedReadThreads);
    EXPECT_EQ(seen[1].gdsThreads, 2u);
  }
  EXPECT_LE(DefaultReadThreads(), kMaxDefaultReadThreads);
  EXPECT_LE(DefaultGdsReadThreads(), kMaxDefaultReadThreads);
}

}  // namespace
