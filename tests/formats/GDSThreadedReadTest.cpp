// The several-thread GDSII read builds the library a single-threaded read
// builds (structures, element order, folded repetitions, counts, names, units,
// errors), on every GDSII file of the shared corpus and on fixtures made for
// the cases where the two could part: elements cut by a part's end, folding
// across parts, names first met in an SNAME, NODE elements, unknown records,
// selections and faults at several places of a file. Tiny parts make every
// file, however small, go through many parts. Gzip files go through the same
// parts, inflated by the reading thread: they too read as on one thread,
// damaged members and several members included.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/LayoutError.h"
#include "document/FileKind.h"
#include "formats/GDSReadPipeline.h"
#include "formats/GDSReader.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/ModelLogCapture.h"
#include "support/CorpusExpected.h"
#include "support/GdsBuilder.h"
#include "support/GzipFile.h"
#include "support/LibraryDump.h"
#include "support/RecordingDocument.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

namespace {

using Bytes = GdsBuilder::Bytes;

struct ReadResult {
  std::string dump;   // of the first library, "" without one
  std::string error;  // "" when the read succeeded
  std::string log;
  unsigned long long skippedNodes = 0;
  unsigned long long workerElements = 0;
};

ReadResult ReadWith(const std::string& path, FileType kind, unsigned threads, size_t partBytes,
                    const StrNameSet* selection = nullptr) {
  ReadResult r;
  ModelLogCapture log;
  RecordingDocument doc;
  CGDSReader reader;
  reader.SetDocument(&doc);
  reader.SetFileKind(kind);
  reader.SetThreads(threads);
  reader.SetPartBytes(partBytes);
  if (selection) {
    reader.SetSelection(selection);
    reader.SetIgnoreSelection(false);
  }
  try {
    reader.ReadFile(path.c_str());
  } catch (const CGDSError& e) {
    r.error = e.GetTitle() + ": " + e.GetMessage();
  }
  if (!reader.GetLibraries().empty()) r.dump = librarydump::DumpLibrary(*reader.GetLibraries().front());
  for (const std::string& line : log.lines()) r.log += line + "\n";
  r.skippedNodes = reader.GetSkippedNodes();
  r.workerElements = reader.GetWorkerElements();
  return r;
}

// Reads path on one thread and with workers at several part sizes (8 bytes:
// about a record a part, so that the main run reads nearly everything
// itself; larger parts hold several whole elements for the workers); every
// threaded read must equal the single-threaded one. Returns the elements
// workers built in all those reads.
unsigned long long ExpectSameRead(const std::string& path, FileType kind, const StrNameSet* selection = nullptr,
                                  bool quick = false) {
  const ReadResult one = ReadWith(path, kind, 1, 0, selection);
  // Each filed element holds its points and extension in its own chunk.
  EXPECT_EQ(one.dump.find(" one=0"), std::string::npos);
  unsigned long long fromWorkers = 0;
  for (size_t part : {size_t(8), size_t(200), size_t(900), size_t(4096)}) {
    for (unsigned threads : {2u, 5u}) {
      if (quick && (part == 200 || part == 4096 || (part == 8) != (threads == 2))) continue;
      SCOPED_TRACE("part bytes " + std::to_string(part) + ", threads " + std::to_string(threads));
      const ReadResult many = ReadWith(path, kind, threads, part, selection);
      EXPECT_EQ(many.error, one.error);
      EXPECT_EQ(many.dump, one.dump);
      EXPECT_EQ(many.log, one.log);
      EXPECT_EQ(many.skippedNodes, one.skippedNodes);
      fromWorkers += many.workerElements;
    }
  }
  return fromWorkers;
}

TEST(GDSThreadedRead, EveryCorpusFileReadsAsOnOneThread) {
  if (!CorpusPresent()) GTEST_SKIP() << "no corpus at " << CorpusRoot();
  int compared = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CorpusRoot())) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    const FileType kind = GetFileType(path.c_str(), nullptr);
    if (kind != FileType::kFileGDSII && kind != FileType::kFileGDSIIGzip) continue;
    SCOPED_TRACE(path);
    ExpectSameRead(path, kind, nullptr, true);
    ++compared;
  }
  EXPECT_GT(compared, 20);
}

// Copies of one rectangle in a row: all but the first fold into it.
Bytes Ring(int copies, int layer) {
  GdsBuilder g;
  for (int i = 0; i < copies; ++i) g.Rect(layer, 0, 100 * i, 0, 100 * i + 50, 50);
  return g.Take();
}

TEST(GDSThreadedRead, FixturesReadAsOnOneThread) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Cases sit among plain elements, so that the files take many parts and
  // workers build most of what is plain; one element in the middle has the
  // library's smallest steps between points.
  auto body = [](auto&& add) {
    GdsBuilder g;
    g.Begin().BgnStr().StrName("TOP");
    g.Append(Ring(30, 9));
    g.Boundary().Layer(9).XY({{0, 0}, {1000, 0}, {1002, 3}, {1000, 900}, {0, 0}}).EndEl();
    g.Append(Ring(30, 8));
    add(g);
    g.Append(Ring(30, 9));
    g.EndStr().EndLib();
    return g.Take();
  };
  std::vector<Case> cases;
  cases.push_back({"folding across parts and layers", body([](GdsBuilder& g) {
                     for (int i = 0; i < 40; ++i) g.Rect(i % 3, i % 2, 100 * i, 7 * (i % 5), 100 * i + 50, 60);
                     for (int i = 0; i < 30; ++i) g.Rect(1, 0, 100 * i, 0, 100 * i + 50, 50);
                   })});
  // Ten shapes in a random order: a boundary folds when the last one of its
  // shape is among the eight boundaries filed last, so long stretches of
  // parts have both kinds of filing decided beside the main run.
  cases.push_back({"folding decided in long stretches", body([](GdsBuilder& g) {
                     unsigned seed = 12345;
                     for (int i = 0; i < 400; ++i) {
                       seed = seed * 1103515245u + 12345u;
                       const int k = int((seed >> 16) % 10);
                       const int x = 100 * i, y = 13 * (i % 7);
                       g.Rect(1 + (k == 9), 0, x, y, x + 10 + 3 * k, y + 7 + k);
                       if (i % 50 == 0) g.Text().Layer(5).XY({{x, y}}).StringRec("T").EndEl();
                       if (i % 70 == 0) g.SRef().SName("LEAF").XY({{x, y}}).EndEl();
                     }
                   })});
  // A boundary that folds into the oldest of the eight the library keeps,
  // filed before a NODE: the worker's stretch starts after the NODE and keeps
  // only the seven filed since, so it finds nothing to fold into.
  cases.push_back({"a copy of the oldest recent boundary", body([](GdsBuilder& g) {
                     for (int k = 0; k < 12; ++k) {
                       const int layer = 30 + k, x = 1000 * k;
                       g.Rect(layer, 0, x, 0, x + 37, 41);
                       g.Node().Layer(3).NodeType(1).XY({{0, 0}, {1, 1}}).EndEl();
                       for (int i = 0; i < 7; ++i) g.Rect(layer, 0, x + 50 * i, 100, x + 50 * i + 10 + i, 120);
                       g.Rect(layer, 0, x + 500, 0, x + 537, 41);
                     }
                   })});
  cases.push_back({"every element kind with attributes", body([](GdsBuilder& g) {
                     g.Path().Layer(2).DataType(1).PathType(4).Width(-20).BgnExtn(3).EndExtn(4)
                         .XY({{0, 0}, {0, 0}, {100, 0}, {100, 70}}).EndEl();
                     g.Text().Layer(5).TextType(2).Presentation(0x16).Strans(0x8006).Mag(2.5).Angle(90)
                         .XY({{10, 10}}).StringRec("VDD").EndEl();
                     g.Box().Layer(7).BoxType(3).XY({{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}}).EndEl();
                     g.SRef().SName("LEAF").Strans(0x8000).Angle(180).XY({{5, 5}}).EndEl();
                     g.ARef().SName("OTHER").ColRow(3, 2).XY({{0, 0}, {30, 0}, {0, 20}}).EndEl();
                     g.Boundary().Layer(1).PropAttr(1).PropValue("p").XY({{0, 0}, {10, 3}, {4, 9}, {0, 0}}).EndEl();
                     g.SRef().SName("LEAF").XY({{1, 1}}).EndEl();
                   })});
  // Shapes workers read straight from the part's bytes, beside ones whose
  // records differ from the usual sizes and data types by a little.
  cases.push_back({"shapes with unusual records", body([](GdsBuilder& g) {
                     g.Boundary().Layer(65535).DataType(40000).XY({}).EndEl();
                     g.Path().Layer(3).PathType(-2).Width(-7).XY({{0, 0}, {5, 0}}).XY({{1, 1}, {1, 1}, {7, 1}}).EndEl();
                     g.Box().Layer(4).BoxType(1).DataType(2).XY({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}).EndEl();
                     g.Boundary().Int32s(kGdsLayer, {6}).XY({{0, 0}, {9, 0}, {9, 9}, {0, 0}}).EndEl();
                     g.Path().Layer(3).Int16s(kGdsWidth, {12}).XY({{0, 0}, {0, 8}}).EndEl();
                     g.Boundary().Layer(1).Int16s(kGdsXY, {0, 0, 3, 0, 3, 3, 0, 0}).EndEl();
                     g.Boundary().Layer(1).Record(kGdsXY, 3, Bytes(34, 1)).EndEl();
                     g.Path().Layer(2).Record(kGdsEndExtn, 3, Bytes(8, 0xff)).XY({{0, 0}, {3, 0}}).Record(kGdsEndEl, 0, {0, 0});
                     g.Rect(1, 0, 0, 0, 3, 3).Boundary().Layer(1).XY({{0, 0}, {3, 3}, {0, 3}, {0, 0}}).EndEl();
                   })});
  cases.push_back({"names first met in SNAME, structures after", [&] {
                     GdsBuilder g;
                     g.Begin().BgnStr().StrName("TOP");
                     g.SRef().SName("C").XY({{0, 0}}).EndEl().SRef().SName("A").XY({{0, 0}}).EndEl();
                     g.ARef().SName("B").ColRow(2, 2).XY({{0, 0}, {20, 0}, {0, 20}}).EndEl();
                     g.EndStr();
                     for (const char* n : {"A", "B", "C"}) {
                       g.BgnStr().StrName(n);
                       g.Rect(1, 0, 0, 0, 10, 10).SRef().SName(n[0] == 'A' ? "B" : "LEAF").XY({{3, 3}}).EndEl();
                       g.EndStr();
                     }
                     g.BgnStr().StrName("LEAF").EndStr();
                     return g.EndLib().Take();
                   }()});
  cases.push_back({"nodes, unknown records, two SNAMEs, records outside elements", body([](GdsBuilder& g) {
                     g.Rect(1, 0, 0, 0, 5, 5);
                     g.Node().Layer(3).NodeType(1).XY({{0, 0}, {1, 1}}).EndEl();
                     g.Boundary().Layer(1).Record(0x77, 0, {1, 2}).XY({{0, 0}, {5, 0}, {5, 5}, {0, 0}}).EndEl();
                     g.SRef().SName("X").SName("Y").XY({{0, 0}}).EndEl();
                     g.Width(30).Layer(2);  // between elements: they change the last one
                     g.Rect(1, 0, 100, 0, 105, 5);
                     g.Boundary().Layer(4).XY({{0, 0}, {1, 0}, {1, 1}, {0, 0}});  // never ended
                     g.Rect(1, 0, 200, 0, 205, 5);
                     g.Boundary().Layer(4).XY({{0, 0}}).XY({{0, 0}, {3, 0}, {3, 3}, {0, 0}}).EndEl();
                   })});
  cases.push_back({"two structures, empty one, element outside any structure", [&] {
                     GdsBuilder g;
                     g.Begin().Rect(1, 0, 0, 0, 1, 1);
                     g.BgnStr().StrName("E").EndStr();
                     g.BgnStr().StrName("F");
                     g.Append(Ring(20, 3));
                     g.EndStr().EndLib();
                     return g.Take();
                   }()});
  cases.push_back({"layer out of range in an element",
                   body([](GdsBuilder& g) {
                     g.Append(Ring(12, 1));
                     g.Boundary().Int32s(kGdsLayer, {70000}).XY({{0, 0}, {1, 0}, {1, 1}, {0, 0}}).EndEl();
                     g.Append(Ring(12, 2));
                   })});
  cases.push_back({"array counts out of range", body([](GdsBuilder& g) {
                     g.Append(Ring(9, 1));
                     g.ARef().SName("A").ColRow(-1, 2).XY({{0, 0}, {1, 0}, {0, 1}}).EndEl();
                   })});
  cases.push_back({"odd XY payload", body([](GdsBuilder& g) {
                     g.Append(Ring(9, 1));
                     g.Boundary().Layer(1).Int32s(kGdsXY, {1, 2, 3}).EndEl();
                   })});
  cases.push_back({"structure without a name", body([](GdsBuilder& g) {
                     g.Append(Ring(9, 1));
                     g.EndStr().BgnStr().Rect(1, 0, 0, 0, 1, 1);
                   })});
  cases.push_back({"repeated structure name", [&] {
                     GdsBuilder g;
                     g.Begin().BgnStr().StrName("A").Append(Ring(9, 1)).EndStr();
                     g.BgnStr().StrName("A").Append(Ring(9, 1)).EndStr();
                     return g.EndLib().Take();
                   }()});
  {
    Bytes b = body([](GdsBuilder& g) { g.Append(Ring(20, 1)); });
    Bytes cut(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() - 30));
    cases.push_back({"cut short inside an element", cut});
    Bytes header = b;
    header[b.size() / 2 & ~size_t(1)] = 0;  // some record's length, or a byte inside one
    cases.push_back({"damaged in the middle", header});
  }
  cases.push_back({"bad record length", body([](GdsBuilder& g) {
                     g.Append(Ring(12, 1));
                     g.Record(kGdsBoundary, 0, {}, 2);
                     g.Append(Ring(3, 1));
                   })});
  cases.push_back({"array reference without COLROW", body([](GdsBuilder& g) {
                     g.Append(Ring(9, 1));
                     g.ARef().SName("A").XY({{0, 0}, {1, 0}, {0, 1}}).EndEl();
                   })});
  cases.push_back({"array reference of one point", body([](GdsBuilder& g) {
                     g.Append(Ring(9, 1));
                     g.ARef().SName("A").ColRow(3, 3).XY({{0, 0}}).EndEl();
                   })});
  cases.push_back({"a stray ENDEL after an array reference", body([](GdsBuilder& g) {
                     g.Append(Ring(9, 1));
                     g.ARef().SName("A").ColRow(2, 2).XY({{0, 0}, {20, 0}, {0, 20}}).EndEl().EndEl();
                     g.Append(Ring(9, 2));
                   })});
  // Points whose bytes read as an ENDEL, a BOUNDARY, a LAYER, an XY and an
  // ENDEL again: the reading thread cuts parts inside these boundaries, and
  // the workers walk from there through a shape that is no element.
  cases.push_back({"coordinates that hold the bytes of a cut", body([](GdsBuilder& g) {
                     for (int i = 0; i < 25; ++i) {
                       g.Boundary().Layer(1 + i % 2).XY({{0x00041100, 0x00040800}, {0x00060D02, 0x0001000C},
                                                         {0x10030000, 0}, {4, 0x11000000}, {i, 5}}).EndEl();
                       g.Rect(1, 0, 10 * i, 0, 10 * i + 5, 5);
                     }
                   })});
  cases.push_back({"records after ENDLIB", [&] {
                     GdsBuilder g;
                     g.Begin().BgnStr().StrName("A").Append(Ring(9, 1)).EndStr().EndLib();
                     g.Append(Ring(9, 2));
                     return g.Take();
                   }()});

  TempDir dir;
  unsigned long long fromWorkers = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("f.gds", c.bytes);
    fromWorkers += ExpectSameRead(path, FileType::kFileGDSII);
    SCOPED_TRACE("gzip");
    fromWorkers += ExpectSameRead(WriteGzipBytes(dir.Path("f.gds.gz"), c.bytes), FileType::kFileGDSIIGzip);
  }
  // Workers take part; how much, and in which file, depends on the machine's
  // load (the main run reads a part itself when no worker has started it,
  // and a fault early in a file ends the read before workers get going: on
  // a busy two-core machine a single file may be read by the main run
  // alone), so only their taking part over the whole table is checked.
  EXPECT_GT(fromWorkers, 0u);
  {
    SCOPED_TRACE("selection");
    const std::string path = dir.Write("sel.gds", cases[2].bytes);
    StrNameSet selection{"A", "LEAF"};
    ExpectSameRead(path, FileType::kFileGDSII, &selection);
  }
}

// Gzip members as the reading thread inflates them: one member, several
// members, and members damaged in their data or their trailer. A member cut
// short or failing its check stops the read with the damage, as on one
// thread; data damaged so that they still inflate for a while may show as a
// format error first, the same one on one thread.
// Parts end after an ENDEL that an element or ENDSTR follows, found by the
// bytes alone: the last such place of the bytes given.
TEST(GDSThreadedRead, PartsAreCutAfterAnEndElThatAnElementFollows) {
  auto rects = [](int n) {
    GdsBuilder g;
    for (int i = 0; i < n; ++i) g.Rect(1, 0, 0, 0, 5, 5);
    return g;
  };
  const size_t first = rects(1).Take().size();
  const Bytes two = rects(2).Take();
  EXPECT_EQ(GdsPartCut(two.data(), two.size()), first);
  EXPECT_EQ(GdsPartCut(two.data(), first + 3), 0u);  // 3 bytes of the next header
  const Bytes structureEnd = rects(1).EndStr().Take();
  EXPECT_EQ(GdsPartCut(structureEnd.data(), structureEnd.size()), first);
  const Bytes stray = rects(1).Width(4).Take();  // a record between elements
  EXPECT_EQ(GdsPartCut(stray.data(), stray.size()), 0u);
  const Bytes inPoints = rects(1).Boundary().Layer(1).XY({{0x00041100, 0x00040800}, {1, 2}}).Take();
  EXPECT_EQ(GdsPartCut(inPoints.data(), inPoints.size()), inPoints.size() - 12);
}

TEST(GDSThreadedRead, GzipReadsAsOnOneThread) {
  auto library = [](int shapes) {
    GdsBuilder g;
    g.Begin().BgnStr().StrName("TOP");
    for (int i = 0; i < shapes; ++i) g.Rect(1 + i % 3, 0, 100 * i, 0, 100 * i + 50 + i % 7, 70 + i % 11);
    g.Text().Layer(5).XY({{1, 2}}).StringRec("VDD").EndEl();
    return g.EndStr().EndLib().Take();
  };
  const Bytes bytes = library(200);
  const Bytes gz = GzipBytes(bytes);
  const size_t half = bytes.size() / 2;
  Bytes twoMembers = GzipBytes(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(half)));
  const Bytes second = GzipBytes(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(half), bytes.end()));
  twoMembers.insert(twoMembers.end(), second.begin(), second.end());

  enum Outcome { kWhole, kDamage, kSomeError };
  struct Case {
    std::string name;
    Bytes bytes;
    Outcome outcome;
    bool large = false;  // beyond what zlib is asked for at once
  };
  std::vector<Case> cases = {{"one member", gz, kWhole}, {"two members", twoMembers, kWhole}};
  for (auto& [what, damaged] : DamagedGzipTrailers(gz)) cases.push_back({what, damaged, kDamage});
  cases.push_back({"cut in its data", Bytes(gz.begin(), gz.begin() + static_cast<std::ptrdiff_t>(gz.size() / 2)), kDamage});
  {
    Bytes flipped = gz;
    for (size_t i = gz.size() / 3; i < gz.size() / 3 + 8; ++i) flipped[i] ^= 0x5A;
    cases.push_back({"data damaged in the middle", flipped, kSomeError});
  }
  cases.push_back({"second member cut short",
                   Bytes(twoMembers.begin(), twoMembers.end() - static_cast<std::ptrdiff_t>(second.size() / 2)),
                   kDamage});
  const Bytes large = GzipBytes(library(9000));
  {
    Bytes flipped = large;
    for (size_t i = large.size() * 2 / 3; i < large.size() * 2 / 3 + 8; ++i) flipped[i] ^= 0x5A;
    cases.push_back({"large, data damaged two thirds in", flipped, kSomeError, true});
    const auto cut = static_cast<std::ptrdiff_t>(large.size() * 2 / 3);
    cases.push_back({"large, cut two thirds in", Bytes(large.begin(), large.begin() + cut), kDamage, true});
  }

  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("f.gds.gz", c.bytes);
    ExpectSameRead(path, FileType::kFileGDSIIGzip, nullptr, c.large);
    const ReadResult r = ReadWith(path, FileType::kFileGDSIIGzip, 3, 64);
    if (c.outcome == kSomeError) {
      EXPECT_NE(r.error, "");
    } else if (c.outcome == kDamage) {
      EXPECT_EQ(r.error, "Driver Error: The gzip file " + path +
                             " is damaged: its data are cut short or fail their check (CRC or length).");
    } else {
      EXPECT_EQ(r.error, "");
      EXPECT_EQ(r.dump, ReadWith(dir.Write("f.gds", bytes), FileType::kFileGDSII, 1, 0).dump);
    }
  }
}

TEST(GDSThreadedRead, CancelStopsTheWorkers) {
  GdsBuilder g;
  g.Begin().BgnStr().StrName("TOP");
  for (int i = 0; i < 300; ++i) g.Rect(1, 0, i, 0, i + 1, 3 + i % 7);
  const Bytes bytes = g.EndStr().EndLib().Take();
  TempDir dir;
  for (const FileType kind : {FileType::kFileGDSII, FileType::kFileGDSIIGzip}) {
    const bool zipped = kind == FileType::kFileGDSIIGzip;
    SCOPED_TRACE(zipped ? "gzip" : "plain");
    const std::string path = zipped ? WriteGzipBytes(dir.Path("f.gds.gz"), bytes) : dir.Write("f.gds", bytes);
    {  // Cancel, then yes: the read goes on and ends as on one thread.
      ScriptedHost frame;
      ScopedHost use(&frame);
      frame.updateAnswers = {true, false};
      frame.resumeAnswers = {true};
      const ReadResult r = ReadWith(path, kind, 4, 64);
      EXPECT_EQ(r.error, "");
      EXPECT_EQ(frame.Count("QueryResume"), 1);
      EXPECT_EQ(frame.calls.front().op, "OpenProgress");
      EXPECT_EQ(r.dump, ReadWith(path, kind, 1, 0).dump);
      // Progress counts compressed bytes for gzip, as on one thread.
      for (const auto& call : frame.calls) {
        if (call.op == "UpdateProgress") {
          EXPECT_LE(call.value, 100);
        } else if (call.op == "SetStatusLine" && call.text != " ") {
          EXPECT_EQ(call.text.find("unzipped") != std::string::npos, zipped) << call.text;
        }
      }
    }
    {  // Cancel, then no: "Canceled reading!", and nothing is left running.
      ScriptedHost frame;
      ScopedHost use(&frame);
      frame.updateAnswers = {true, true, false};
      frame.resumeAnswers = {false};
      const ReadResult r = ReadWith(path, kind, 4, 64);
      EXPECT_EQ(r.error, "ZAVIzezor: File Error: Canceled reading!");
    }
  }
}

}  // namespace
