// Damaged files read on several threads give exactly what one thread gives:
// the same library when the read succeeds, the same first error (in file
// order) when it fails, and never a crash, hang or sanitizer report. The
// damage is a seeded, repeatable table: files cut short at record and field
// boundaries, lengths, counts, types and coordinates changed, records dropped
// or doubled, in small fixtures holding every kind of element across several
// structures (GDSII) and every point list and repetition type in CBLOCKs
// beside name tables (OASIS). The threaded reads use the smallest parts the
// reader takes, so that parts are cut inside structures and elements, and
// bytes inside coordinates that look like the place a part is cut. A second
// OASIS table puts point lists, repetitions and long integers across the end
// of the input's 256 KiB buffer, in the file and inside a CBLOCK.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/LayoutError.h"
#include "document/FileKind.h"
#include "formats/GDSReader.h"
#include "formats/GDSRecords.h"
#include "formats/OASReader.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/ModelLogCapture.h"
#include "support/GdsBuilder.h"
#include "support/GzipFile.h"
#include "support/LibraryDump.h"
#include "support/OasisBuilder.h"
#include "support/RecordingDocument.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A fixed sequence: the same table of damage on every run.
struct Seeded {
  uint32_t state;
  uint32_t Next() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  }
  uint32_t Below(size_t n) { return static_cast<uint32_t>(Next() % n); }
};

struct Outcome {
  std::string dump;   // of every library read
  std::string error;  // "" when the read succeeded
  std::string log;
};

// What one read of a case gave, for the message of a mismatch.
void ExpectSame(const Outcome& one, const Outcome& many, const std::string& what) {
  EXPECT_EQ(many.error, one.error) << what;
  EXPECT_EQ(many.dump, one.dump) << what;
  EXPECT_EQ(many.log, one.log) << what;
}

// Read memory is bounded: nothing a damaged count asks for gets past it.
constexpr uint64_t kBudget = uint64_t(256) << 20;

// ---------------------------------------------------------------------------
// GDSII

Outcome ReadGds(const std::string& path, FileType kind, unsigned threads, size_t partBytes) {
  Outcome r;
  ModelLogCapture log;
  RecordingDocument doc;
  CGDSReader reader;
  reader.SetDocument(&doc);
  reader.SetFileKind(kind);
  reader.SetThreads(threads);
  reader.SetPartBytes(partBytes);
  reader.SetMemoryBudget(kBudget);
  try {
    reader.ReadFile(path.c_str());
  } catch (const CLayoutErrorBase& e) {
    r.error = e.GetTitle() + ": " + e.GetMessage();
  }
  for (const CGDSLib* lib : reader.GetLibraries()) r.dump += librarydump::DumpLibrary(*lib);
  for (const std::string& line : log.lines()) r.log += line + "\n";
  return r;
}

// Three structures that place one another, with every kind of element and
// its attributes, copies of one rectangle (folded), and runs of shapes long
// enough for parts to hold several elements.
Bytes GdsFixture() {
  GdsBuilder g;
  g.Begin();
  g.BgnStr().StrName("LEAF");
  for (int i = 0; i < 6; ++i) g.Rect(1, 0, 10 * i, 0, 10 * i + 5, 5);
  g.Path().Layer(2).DataType(1).PathType(4).Width(6).BgnExtn(2).EndExtn(3).XY({{0, 0}, {0, 40}, {30, 40}}).EndEl();
  g.Text().Layer(5).TextType(1).Presentation(5).Strans(0x8000).Mag(2).Angle(90).XY({{3, 3}}).StringRec("A").EndEl();
  g.EndStr();
  g.BgnStr().StrName("MID");
  g.Boundary().Layer(3).XY({{0, 0}, {50, 0}, {50, 20}, {20, 20}, {20, 50}, {0, 50}, {0, 0}}).EndEl();
  g.Box().Layer(4).BoxType(2).XY({{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}}).EndEl();
  g.SRef().SName("LEAF").Strans(0x8000).Angle(90).XY({{100, 0}}).EndEl();
  g.ARef().SName("LEAF").ColRow(3, 2).XY({{0, 100}, {300, 100}, {0, 300}}).EndEl();
  for (int i = 0; i < 10; ++i) g.Rect(1, 0, 100 * i, 500, 100 * i + 40, 540);
  g.Path().Layer(2).Width(4).XY({{0, 0}, {100, 0}}).EndEl();
  g.Node().Layer(6).NodeType(0).XY({{0, 0}}).EndEl();
  g.EndStr();
  g.BgnStr().StrName("TOP");
  for (int i = 0; i < 12; ++i) {
    g.Rect(1 + i % 2, 0, 70 * i, 0, 70 * i + 30 + i % 3, 60);
    if (i % 4 == 0) g.Text().Layer(5).XY({{70 * i, 5}}).StringRec("T").EndEl();
    if (i % 5 == 0) g.Path().Layer(2).PathType(2).Width(8).XY({{0, 70 * i}, {90, 70 * i}}).EndEl();
  }
  g.SRef().SName("MID").XY({{0, 0}}).EndEl();
  g.ARef().SName("MID").ColRow(2, 2).XY({{0, 0}, {4000, 0}, {0, 4000}}).EndEl();
  g.SRef().SName("NOWHERE").XY({{1, 1}}).EndEl();
  for (int i = 0; i < 8; ++i) g.Rect(3, 1, 0, 100 * i, 40, 100 * i + 40);
  g.EndStr();
  g.EndLib();
  return g.Take();
}

using GdsRecord = GdsRecordAt;

struct DamageCase {
  std::string name;
  Bytes bytes;
};

std::vector<DamageCase> GdsDamage(const Bytes& base) {
  const std::vector<GdsRecord> records = GdsRecords(base);
  std::vector<DamageCase> cases;
  auto cut = [&](size_t at, const std::string& name) {
    cases.push_back({name, Bytes(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(at))});
  };
  // Cut short at every record's start, inside its header, and inside the
  // payload of every XY record.
  for (size_t i = 0; i < records.size(); ++i) {
    const GdsRecord& r = records[i];
    if (i % 6 == 0) cut(r.at, "cut at record " + std::to_string(i));
    if (i % 12 == 6) cut(r.at + 2, "cut in the header of record " + std::to_string(i));
    if (r.type == kGdsXY && r.length > 12 && i % 5 == 1)
      cut(r.at + 4 + (r.length - 4) / 2 + 1, "cut in the points of record " + std::to_string(i));
  }
  // A stray ENDEL after each element that is not a plain boundary: the main
  // run meets it after an element its workers built. Some ENDELs with a
  // payload that runs past the file's end.
  uint8_t open = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const GdsRecord& r = records[i];
    if (r.type == kGdsBoundary || r.type == kGdsPath || r.type == kGdsSRef || r.type == kGdsARef ||
        r.type == kGdsText || r.type == kGdsBox || r.type == kGdsNode)
      open = r.type;
    if (r.type != kGdsEndEl) continue;
    if (i % 10 == 3) {  // a payload past the file's end
      Bytes b = base;
      b[r.at] = 0xFF;
      b[r.at + 1] = 0xFE;
      cases.push_back({"ENDEL of 65534 bytes at record " + std::to_string(i), std::move(b)});
    }
    if (open == kGdsBoundary) continue;
    Bytes b = base;
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(r.at), base.begin() + static_cast<std::ptrdiff_t>(r.at),
             base.begin() + static_cast<std::ptrdiff_t>(r.at + r.length));
    cases.push_back({"ENDEL twice at record " + std::to_string(i), std::move(b)});
  }
  Seeded rnd{20261214};
  static const uint8_t kTypes[] = {kGdsEndEl, kGdsBoundary, kGdsPath, kGdsXY,    kGdsEndStr, kGdsBgnStr, kGdsSName,
                                   kGdsColRow, 0x77,       kGdsNode, kGdsText, kGdsARef,   kGdsLayer,  kGdsEndLib};
  static const uint8_t kDataTypes[] = {0, 1, 2, 3, 5, 6, 0x44};
  for (int k = 0; k < 70; ++k) {
    const size_t i = rnd.Below(records.size());
    const GdsRecord& r = records[i];
    Bytes b = base;
    std::string name;
    switch (rnd.Below(8)) {
      case 0: {  // length
        static const int kLengths[] = {0, 2, 4, -2, 2, 8, 0xFFFE, 6};
        const int pick = kLengths[rnd.Below(8)];
        const size_t length = pick == -2 ? r.length - 2 : (pick == 2 || pick == 8) && rnd.Below(2) ? r.length + size_t(pick) : size_t(pick);
        b[r.at] = static_cast<unsigned char>(length >> 8);
        b[r.at + 1] = static_cast<unsigned char>(length);
        name = "length " + std::to_string(length);
        break;
      }
      case 1:
        b[r.at + 2] = kTypes[rnd.Below(sizeof kTypes)];
        name = "type " + std::to_string(b[r.at + 2]);
        break;
      case 2:
        b[r.at + 3] = kDataTypes[rnd.Below(sizeof kDataTypes)];
        name = "data type " + std::to_string(b[r.at + 3]);
        break;
      case 3:
      case 4: {  // a byte of the payload (a count, layer, coordinate, name)
        if (r.length <= 4) continue;
        const size_t at = r.at + 4 + rnd.Below(r.length - 4);
        static const unsigned char kValues[] = {0x00, 0xFF, 0x80, 0x7F, 0x04, 0x11};
        b[at] = kValues[rnd.Below(sizeof kValues)];
        name = "payload byte " + std::to_string(at) + " = " + std::to_string(b[at]);
        break;
      }
      case 5: {  // points that hold an ENDEL and an element's or ENDSTR's header
        if (r.type != kGdsXY || r.length < 20) continue;
        const size_t at = r.at + 4 + 4 * rnd.Below((r.length - 8) / 4 - 1);
        const uint8_t next = rnd.Below(2) ? kGdsBoundary : kGdsEndStr;
        const unsigned char cutBytes[8] = {0, 4, kGdsEndEl, 0, 0, 4, next, 0};
        std::copy(cutBytes, cutBytes + 8, b.begin() + static_cast<std::ptrdiff_t>(at));
        name = "a cut's bytes in the points at " + std::to_string(at);
        break;
      }
      case 6:  // the record left out
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(r.at), b.begin() + static_cast<std::ptrdiff_t>(r.at + r.length));
        name = "record left out";
        break;
      default: {  // the record twice
        const Bytes copy(base.begin() + static_cast<std::ptrdiff_t>(r.at),
                         base.begin() + static_cast<std::ptrdiff_t>(r.at + r.length));
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(r.at), copy.begin(), copy.end());
        name = "record twice";
        break;
      }
    }
    cases.push_back({name + " (record " + std::to_string(i) + ", case " + std::to_string(k) + ")", std::move(b)});
  }
  return cases;
}

TEST(ReadDamage, DamagedGdsiiReadsAsOnOneThread) {
  const Bytes base = GdsFixture();
  TempDir dir;
  {
    const Outcome clean = ReadGds(dir.Write("clean.gds", base), FileType::kFileGDSII, 1, 0);
    ASSERT_EQ(clean.error, "");
    ASSERT_NE(clean.dump, "");
  }
  // Parts of one byte (the smallest the reader takes: they grow to the next
  // cut), of about one element, and of several.
  const struct {
    unsigned threads;
    size_t part;
  } runs[] = {{2, 1}, {3, 24}, {4, 160}};
  const std::vector<DamageCase> cases = GdsDamage(base);
  for (size_t c = 0; c < cases.size(); ++c) {
    const DamageCase& d = cases[c];
    const std::string path = dir.Write("f.gds", d.bytes);
    const Outcome one = ReadGds(path, FileType::kFileGDSII, 1, 0);
    // Each case on two of the three (threads cost the test most of its time).
    for (size_t k = c; k < c + 2; ++k) {
      const auto& run = runs[k % 3];
      if (d.bytes.size() / 2 < run.part) continue;  // read on one thread anyway
      ExpectSame(one, ReadGds(path, FileType::kFileGDSII, run.threads, run.part),
                 d.name + ", " + std::to_string(run.threads) + " threads, parts of " + std::to_string(run.part));
    }
    if (c % 8 == 0) {  // inflated by the reading thread
      const std::string gz = WriteGzipBytes(dir.Path("f.gds.gz"), d.bytes);
      const Outcome oneGz = ReadGds(gz, FileType::kFileGDSIIGzip, 1, 0);
      EXPECT_EQ(oneGz.dump, one.dump) << d.name;
      ExpectSame(oneGz, ReadGds(gz, FileType::kFileGDSIIGzip, 3, 8), d.name + ", gzip");
    }
  }
}

// ---------------------------------------------------------------------------
// OASIS

Outcome ReadOas(const std::string& path, FileType kind, unsigned threads, bool wait = true, uint64_t readAhead = 0,
                size_t gzipSlice = 0) {
  Outcome r;
  ModelLogCapture log;
  RecordingDocument doc;
  COASReader reader;
  reader.SetDocument(&doc);
  reader.SetFileKind(kind);
  reader.SetThreads(threads);
  reader.SetThreadedFromBytes(1);
  reader.SetWaitForWorkers(wait);
  reader.SetReadAheadBytes(readAhead);
  reader.SetGzipSliceBytes(gzipSlice);
  reader.SetMemoryBudget(kBudget);
  try {
    reader.ReadFile(path.c_str());
  } catch (const CLayoutErrorBase& e) {
    r.error = e.GetTitle() + ": " + e.GetMessage();
  }
  for (const CGDSLib* lib : reader.GetLibs()) r.dump += librarydump::DumpLibrary(*lib);
  for (const std::string& line : log.lines()) r.log += line + "\n";
  return r;
}

// A file as pieces: records at the file's level and the records of CBLOCKs,
// each record apart, so that damage can be put at their boundaries and
// inside a block's data before it is compressed.
struct OasPiece {
  bool block;
  std::vector<Bytes> records;
  Bytes Joined() const {
    Bytes b;
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
  }
};

Bytes Assemble(const std::vector<OasPiece>& pieces) {
  OasisBuilder f;
  for (const OasPiece& p : pieces) {
    if (p.block)
      f.CBlock(p.Joined());
    else
      f.Raw(p.Joined());
  }
  return f.bytes();
}

using Rec = std::function<void(OasisBuilder&)>;
Bytes Record(const Rec& fill) {
  OasisBuilder b;
  fill(b);
  return b.bytes();
}

// Records of the fixtures.
enum : unsigned { kRep1 = 1, kRep2, kRep3, kRep4, kRep5, kRep6, kRep7, kRep8, kRep9, kRep10, kRep11 };

// A repetition of each type, a few positions each.
void Repetition(OasisBuilder& b, unsigned type) {
  b.U(type);
  switch (type) {
    case 0: break;
    case 1: b.U(1).U(0).U(300).U(200); break;               // 3 x 2
    case 2: b.U(2).U(150); break;                           // 4 in x
    case 3: b.U(1).U(120); break;                           // 3 in y
    case 4: b.U(2).U(100).U(250).U(70); break;              // x spaces
    case 5: b.U(1).U(5).U(20).U(30); break;                 // x spaces on a grid
    case 6: b.U(2).U(90).U(90).U(400); break;               // y spaces
    case 7: b.U(0).U(10).U(33); break;                      // y spaces on a grid
    case 8: b.U(1).U(0).GDeltaXY(210, 30).GDeltaDir(500, 1); break;  // lattice
    case 9: b.U(2).GDeltaDir(130, 4); break;                 // a diagonal line
    case 10: b.U(2).GDeltaXY(-50, 700).GDeltaDir(40, 2).GDeltaXY(1000, -3); break;
    default: b.U(2).U(7).GDeltaXY(3, 4).GDeltaDir(9, 5).GDeltaXY(-11, 2); break;
  }
}

// A point list of each type.
void PointList(OasisBuilder& b, unsigned type) {
  b.U(type);
  switch (type) {
    case 0: b.U(4).Delta1(100).Delta1(50).Delta1(-60).Delta1(30); break;
    case 1: b.U(4).Delta1(80).Delta1(-40).Delta1(-20).Delta1(90); break;
    case 2: b.U(3).Delta2(70, 0).Delta2(40, 1).Delta2(30, 2); break;
    case 3: b.U(4).Delta3(60, 0).Delta3(20, 4).Delta3(30, 1).Delta3(50, 2); break;
    case 4: b.U(4).GDeltaXY(120, 7).GDeltaDir(33, 1).GDeltaXY(-40, 55).GDeltaDir(10, 6); break;
    default: b.U(4).GDeltaXY(100, 0).GDeltaXY(-100, 60).GDeltaDir(20, 2).GDeltaXY(0, -10); break;
  }
}

void Rect(OasisBuilder& b, unsigned layer, int64_t w, int64_t h, int64_t x, int64_t y, int rep = -1) {
  b.U(OasisBuilder::RECTANGLE).Byte(rep >= 0 ? 0x7F : 0x7B).U(layer).U(0).U(w).U(h).S(x).S(y);
  if (rep >= 0) Repetition(b, static_cast<unsigned>(rep));
}
void Polygon(OasisBuilder& b, unsigned layer, unsigned listType, int64_t x, int64_t y, int rep = -1) {
  b.U(OasisBuilder::POLYGON).Byte(rep >= 0 ? 0x3F : 0x3B).U(layer).U(1);
  PointList(b, listType);
  b.S(x).S(y);
  if (rep >= 0) Repetition(b, static_cast<unsigned>(rep));
}
void Path(OasisBuilder& b, unsigned layer, unsigned listType, int64_t x, int64_t y, int rep = -1) {
  b.U(OasisBuilder::PATH).Byte(rep >= 0 ? 0xFF : 0xFB).U(layer).U(0).U(6).U(0x0F).S(2).S(-3);
  PointList(b, listType);
  b.S(x).S(y);
  if (rep >= 0) Repetition(b, static_cast<unsigned>(rep));
}

// Three cells named in a table of explicit numbers, their contents mostly in
// CBLOCKs: every repetition type, every point list type, trapezoids,
// circles, texts by number and by string, placements by number and by name
// with magnification and angle, properties, relative coordinates and modal
// state going on from one block to the next.
std::vector<OasPiece> OasFixture() {
  std::vector<OasPiece> pieces;
  auto piece = [&](bool block, std::initializer_list<Rec> records) {
    OasPiece p{block, {}};
    for (const Rec& r : records) p.records.push_back(Record(r));
    pieces.push_back(std::move(p));
  };
  using B = OasisBuilder;
  piece(false, {[](B& b) { b.Magic(); }, [](B& b) { b.Start(1000); }, [](B& b) { b.CellName("TOP", 0); },
                [](B& b) { b.CellName("LEAF", 1); }, [](B& b) { b.CellName("SUB", 2); },
                [](B& b) { b.TextString("VDD", 0); }, [](B& b) { b.U(B::PROPNAME_R).Str("P").U(0); },
                [](B& b) { b.Cell(1); }, [](B& b) { Rect(b, 1, 10, 10, 0, 0); }});
  piece(true, {[](B& b) { Rect(b, 1, 40, 20, 0, 100, kRep1); },
               [](B& b) { b.U(B::RECTANGLE).Byte(0x1C).S(0).S(700).U(0); },  // size, layer and repetition before
               [](B& b) { Rect(b, 2, 15, 15, 5, 5, kRep2); }, [](B& b) { Rect(b, 2, 15, 15, 5, 900, kRep3); },
               [](B& b) { Polygon(b, 3, 0, 0, 0); }, [](B& b) { Polygon(b, 3, 1, 500, 0, kRep4); },
               [](B& b) { b.U(B::TEXT).Byte(0x7F).U(0).U(5).U(1).S(10).S(20); Repetition(b, kRep5); },
               [](B& b) { b.U(B::PROPERTY).Byte(0x16).U(0).U(8).U(42); },
               [](B& b) { for (int i = 0; i < 6; ++i) Rect(b, 4, 30, 30, 100 * i, 0); }});
  piece(false, {[](B& b) { b.Cell(2); }});
  piece(true, {[](B& b) { Path(b, 2, 2, 0, 0); }, [](B& b) { Path(b, 2, 3, 100, 100, kRep6); },
               [](B& b) { Polygon(b, 5, 4, 0, 300); }, [](B& b) { Polygon(b, 5, 5, 0, 600, kRep7); },
               [](B& b) { b.U(B::TRAPEZOID).Byte(0x7B).U(6).U(0).U(100).U(40).S(10).S(-20).S(0).S(0); },
               [](B& b) { b.U(B::TRAPEZOID_A).Byte(0xFB).U(6).U(0).U(40).U(100).S(15).S(200).S(0); },
               [](B& b) { b.U(B::TRAPEZOID_B).Byte(0x7B).U(6).U(0).U(80).U(30).S(-10).S(400).S(0); },
               [](B& b) { b.U(B::CTRAPEZOID).Byte(0xFB).U(6).U(0).U(3).U(60).U(30).S(600).S(0); },
               [](B& b) { b.U(B::CIRCLE).Byte(0x3F).U(7).U(0).U(25).S(0).S(-300); Repetition(b, kRep9); },
               [](B& b) { b.U(B::XYRELATIVE); },
               [](B& b) { for (int i = 0; i < 5; ++i) Rect(b, 8, 10, 10, 30, 7); },
               [](B& b) { b.U(B::XYABSOLUTE); }});
  piece(false, {[](B& b) { b.Cell(0); }});
  piece(true, {[](B& b) { b.U(B::PLACEMENT).Byte(0xF8).U(1).S(0).S(0); Repetition(b, kRep8); },
               [](B& b) { b.U(B::PLACEMENT).Byte(0xB8).Str("SUB").S(5000).S(0); Repetition(b, kRep9); },
               [](B& b) { b.U(B::PLACEMENT_MA).Byte(0xF6).U(2).RealRatio(3, 2).RealUInt(90).S(0).S(9000); },
               [](B& b) { b.U(B::PLACEMENT).Byte(0xF8).U(2).S(-4000).S(0); Repetition(b, kRep10); },
               [](B& b) { b.U(B::TEXT).Byte(0x5B).Str("GND").U(5).U(0).S(1).S(2); },
               [](B& b) { Rect(b, 9, 20, 20, 0, 0, kRep11); }, [](B& b) { Rect(b, 9, 20, 20, 7000, 0, 0); }});
  piece(true, {[](B& b) { b.U(B::RECTANGLE).Byte(0x78).U(5).U(5).S(1).S(1); },  // layer of the block before
               [](B& b) { b.U(B::XYRELATIVE); },
               [](B& b) { for (int i = 0; i < 4; ++i) Rect(b, 9, 10, 10, 50, 0); }});
  piece(false, {[](B& b) { b.U(B::XYABSOLUTE); }, [](B& b) { Polygon(b, 3, 3, 100, 100, kRep11); },
                [](B& b) { Rect(b, 1, 10, 10, 0, 0, kRep10); }, [](B& b) { b.End(); }});
  return pieces;
}

// Damaged copies of a fixture: cut short at every record's start and at
// every byte inside a block's records, bytes of a piece's records changed
// (counts, types, info bytes, coordinates: before the block holding them is
// compressed), records left out or doubled, and bytes of the file as written
// changed (a block's byte counts, its compressed data).
std::vector<DamageCase> OasDamage(const std::vector<OasPiece>& base) {
  std::vector<DamageCase> cases;
  for (size_t p = 0; p < base.size(); ++p) {
    const OasPiece& piece = base[p];
    for (size_t r = 0; r < piece.records.size(); ++r) {
      const size_t length = piece.records[r].size();
      // Inside a block's records: every eighth byte (the records are
      // short: that is near most fields' boundaries).
      for (size_t at = 0; at < length; at += piece.block ? 8 : length) {
        if (!piece.block && p == 0 && r < 2) continue;  // not an OASIS file
        std::vector<OasPiece> cut(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(p) + 1);
        OasPiece& last = cut.back();
        last.records.resize(r + 1);
        last.records.back().resize(at);
        if (piece.block) {  // the block ends there; the rest of the file follows
          cut.insert(cut.end(), base.begin() + static_cast<std::ptrdiff_t>(p) + 1, base.end());
        }
        cases.push_back({"cut at byte " + std::to_string(at) + " of record " + std::to_string(r) + " of piece " +
                             std::to_string(p),
                         Assemble(cut)});
      }
    }
  }
  Seeded rnd{44044};
  static const unsigned char kValues[] = {0x00, 0x7F, 0x80, 0xFF, 0x01, 0x0F, 0x3F};
  for (int k = 0; k < 70; ++k) {
    std::vector<OasPiece> pieces = base;
    const size_t p = 1 + rnd.Below(pieces.size() - 1);
    std::vector<Bytes>& records = pieces[p].records;
    const size_t r = rnd.Below(records.size());
    std::string name = "piece " + std::to_string(p) + " record " + std::to_string(r) + ": ";
    switch (rnd.Below(6)) {
      case 0:
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(r));
        name += "left out";
        break;
      case 1:
        records.insert(records.begin() + static_cast<std::ptrdiff_t>(r), records[r]);
        name += "twice";
        break;
      default: {
        Bytes& rec = records[r];
        const size_t at = rnd.Below(rec.size());
        const unsigned char v = rnd.Below(3) == 0 ? static_cast<unsigned char>(rec[at] ^ (1u << rnd.Below(8)))
                                                  : kValues[rnd.Below(sizeof kValues)];
        rec[at] = v;
        name += "byte " + std::to_string(at) + " = " + std::to_string(v);
        break;
      }
    }
    cases.push_back({name + " (case " + std::to_string(k) + ")", Assemble(pieces)});
  }
  const Bytes whole = Assemble(base);
  for (int k = 0; k < 24; ++k) {
    Bytes b = whole;
    const size_t at = 14 + rnd.Below(b.size() - 14 - 256);
    b[at] = kValues[rnd.Below(sizeof kValues)];
    cases.push_back({"file byte " + std::to_string(at) + " = " + std::to_string(b[at]), std::move(b)});
  }
  return cases;
}

// Case c of a table on one thread and on one of three threaded setups in
// turn: workers given every block; a machine that keeps them waiting (the
// main run reads the blocks no worker started); one block read ahead at a
// time (and for gzip, a ring that holds a few hundred bytes).
void ExpectOasSameOnThreads(const std::string& path, FileType kind, size_t c, const std::string& what) {
  const Outcome one = ReadOas(path, kind, 1);
  switch (c % 3) {
    case 0: ExpectSame(one, ReadOas(path, kind, 2), what + ", 2 threads"); break;
    case 1: ExpectSame(one, ReadOas(path, kind, 4, false), what + ", 4 threads, no waiting"); break;
    default: ExpectSame(one, ReadOas(path, kind, 3, true, 1, 700), what + ", 3 threads, one block ahead"); break;
  }
}

TEST(ReadDamage, DamagedOasisReadsAsOnOneThread) {
  const std::vector<OasPiece> base = OasFixture();
  TempDir dir;
  {
    const Outcome clean = ReadOas(dir.Write("clean.oas", Assemble(base)), FileType::kFileOASIS, 1);
    ASSERT_EQ(clean.error, "");
    ASSERT_NE(clean.dump, "");
  }
  const std::vector<DamageCase> cases = OasDamage(base);
  for (size_t c = 0; c < cases.size(); ++c) {
    const DamageCase& d = cases[c];
    ExpectOasSameOnThreads(dir.Write("f.oas", d.bytes), FileType::kFileOASIS, c, d.name);
    if (c % 10 == 0)
      ExpectOasSameOnThreads(WriteGzipBytes(dir.Path("f.oas.gz"), d.bytes), FileType::kFileOASISGzip, c / 10,
                             d.name + ", gzip");
  }
}

// Records whose values the reader decodes in place from its buffer when they
// lie wholly in it, and carefully when they do not: each put across the end
// of the 256 KiB buffer at every offset, in the file's records and in a
// CBLOCK's inflated data, whole and damaged.
TEST(ReadDamage, ValuesAcrossTheBufferEndReadAsOnOneThread) {
  constexpr size_t kBuffer = 256 * 1024;
  using B = OasisBuilder;
  // Point lists of the two-integer g-delta form (the longest deltas),
  // listed displacements, a coordinate of five bytes and an integer padded
  // to ten bytes (the careful read takes it).
  const Bytes values = Record([](B& b) {
    b.U(B::POLYGON).Byte(0x3B).U(1).U(0).U(4).U(3);
    for (int i = 0; i < 3; ++i) b.GDeltaXY(i % 2 ? -123456789 : 98765432, 1000 * i + 17);
    b.S(0).S(0);
    b.U(B::RECTANGLE).Byte(0x7F).U(2).U(0).U(10).U(10).S(-2000000000).S(2000000000).U(10).U(1);
    for (int i = 0; i < 2; ++i) b.GDeltaXY(100000 * (i + 1), -7 * i);
    b.U(B::PATH).Byte(0xFB).U(3).U(0).U(4).U(0x0F).S(1).S(1).U(2).U(2);
    for (int i = 0; i < 2; ++i) b.Delta3(uint64_t(1) << (20 + i), i);
    b.S(5).S(5);
    b.U(B::RECTANGLE).Byte(0x7B).U(4).U(0).U(7).U(7);
    for (int i = 0; i < 9; ++i) b.Byte(i == 0 ? 0x88 : 0x80);  // x = 4, in ten bytes
    b.Byte(0x00).S(9);
  });
  const Bytes head = Record([](B& b) { b.Magic().Start(1000).Cell("TOP"); });
  TempDir dir;
  int straddled = 0;
  for (size_t shift = 0; shift < values.size() + 2; shift += 1) {
    for (const bool inBlock : {false, true}) {
      // Every place in the point list, every third one further on; the
      // main run reads the file's records as one thread does: fewer there.
      if (inBlock ? shift > 24 && shift % 3 : shift % 8) continue;
      B f;
      f.Raw(head);
      Bytes block;
      // PAD records up to the values, which then start shift bytes before
      // the buffer's end (of the file's bytes, or of the block's).
      if (inBlock) {
        // PAD and XYABSOLUTE in a seeded mix: data that a CBLOCK may carry
        // (at most 256 times its compressed size).
        Seeded rnd{static_cast<uint32_t>(shift)};
        for (size_t i = 0; i < kBuffer - shift; ++i) block.push_back(rnd.Below(2) ? 0 : OasisBuilder::XYABSOLUTE);
        block.insert(block.end(), values.begin(), values.end());
        f.CBlock(block);
      } else {
        f.Raw(Bytes(kBuffer - shift - head.size(), 0));
        f.Raw(values);
        f.CBlock(Record([](B& b) { Rect(b, 1, 10, 10, 0, 0); }));  // so that workers run
      }
      f.End();
      const std::string what = std::string(inBlock ? "in a block" : "in the file") + ", shift " + std::to_string(shift);
      const std::string path = dir.Write("f.oas", f.bytes());
      const Outcome one = ReadOas(path, FileType::kFileOASIS, 1);
      EXPECT_EQ(one.error, "") << what;
      ExpectSame(one, ReadOas(path, FileType::kFileOASIS, 3), what);
      ++straddled;
      // Damaged: the values cut short at the buffer's end (the block's data
      // end there).
      if (inBlock && shift % 6 == 1 && shift < values.size()) {
        B g;
        g.Raw(head);
        Bytes shortBlock(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(kBuffer + 1));
        g.CBlock(shortBlock).End();
        const std::string cutPath = dir.Write("cut.oas", g.bytes());
        const Outcome cutOne = ReadOas(cutPath, FileType::kFileOASIS, 1);
        ExpectSame(cutOne, ReadOas(cutPath, FileType::kFileOASIS, 3), what + ", cut");
      }
    }
  }
  EXPECT_GT(straddled, 0);
}

}  // namespace
