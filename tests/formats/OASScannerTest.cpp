// The OASIS first pass: what each record counts in the scan database, names
// that arrive after the cells that use them, CBLOCKs, and the read that keeps
// only a chosen structure and what it places (on a fixture and on every OASIS
// file of the shared corpus).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "OASTestSupport.h"
#include "document/FileKind.h"
#include "formats/OASScanner.h"
#include "layoutdb/LayoutCounts.h"
#include "support/CorpusExpected.h"
#include "support/RecordingDocument.h"
#include "support/ScriptedHost.h"

namespace {

using Bytes = std::vector<unsigned char>;

// TOP and LEAF are opened by reference numbers whose CELLNAMEs stand at the
// end of the file; UNUSED too; OTHER is opened by name; PACKED stands inside
// a CBLOCK.
Bytes Fixture() {
  // The CBLOCK's contents are built separately and packed at the end, so PACKED's cell record is
  // only seen by reading inside the block.
  OasisBuilder packed;
  packed.Cell("PACKED").Rect(4, 0, 10, 10, 0, 0);
  OasisBuilder b;
  // START with a unit of 1000; the cells follow directly, before any name table.
  b.Magic().Start(1000);
  // A cell opened by reference number 0; its name, TOP, is not known until the CELLNAME records
  // near the end.
  b.Cell(0);
  b.Rect(1, 2, 100, 50, 0, 0);                                        // a box
  b.U(OasisBuilder::TEXT).Byte(0x5B).Str("hi").U(3).U(9).S(5).S(5);   // a text on (3, 9)
  b.U(OasisBuilder::PLACEMENT).Byte(0xF0).U(1).S(10).S(20);           // LEAF once
  b.U(OasisBuilder::PLACEMENT).Byte(0xF8).U(1).S(0).S(0);             // LEAF in a 3 x 2 matrix
  // The repetition of the placement above: type 1 with counts 1 and 0 and spaces 100 and 100,
  // which is three columns by two rows.
  b.U(1).U(1).U(0).U(100).U(100);
  // The trapezoid and the circle share layer 1 datatype 2 with the rectangle, so TOP's counts for
  // that key hold one box and two boundaries.
  b.U(OasisBuilder::TRAPEZOID).Byte(0x7B).U(1).U(2).U(100).U(50).U(20).U(0).S(0).S(0);
  b.U(OasisBuilder::CIRCLE).Byte(0x3B).U(1).U(2).U(5).S(0).S(0);
  // LEAF, number 1, holds a single polygon, the element that the placements carry into the sums
  // below.
  b.Cell(1);
  b.U(OasisBuilder::POLYGON).Byte(0x3B).U(1).U(2).U(0).U(2).U(20).U(20).S(0).S(0);
  // Number 2 becomes UNUSED: it is named but placed nowhere, so it is itself a top structure.
  b.Cell(2).Rect(7, 0, 10, 10, 0, 0);
  b.Cell("OTHER").Rect(5, 0, 10, 10, 0, 0);
  b.CBlock(packed.bytes());
  // Numbers 0, 1 and 2 are bound to names only after every cell that uses them, so the scan has to
  // resolve them after the fact.
  b.CellName("TOP", 0).CellName("LEAF", 1).CellName("UNUSED", 2);
  b.End();
  return b.bytes();
}

// One scan's results: structures is filled by GetTopStructures, and error holds the message of any
// layout error the scan threw, empty when none.
struct Scanned {
  RecordingDocument doc;
  COASScanner scanner;
  std::vector<CGDSScanStructure*> structures;
  std::string error;
};

// Writes the bytes to a file in a directory kept for the whole run (the serial gives each call its
// own name), scans it as plain OASIS, and collects the top structures even after a failure.
void ScanBytes(const Bytes& bytes, Scanned* out) {
  static TempDir dir;
  static int serial = 0;
  const std::string name = "scan" + std::to_string(++serial) + ".oas";
  dir.Write(name, bytes);
  out->scanner.SetDocument(&out->doc);
  out->scanner.SetFileKind(FileType::kFileOASIS);
  try {
    out->scanner.ScanFile(dir.Path(name).c_str());
  } catch (const CLayoutErrorBase& e) {
    out->error = e.GetMessage();
  }
  out->scanner.GetTopStructures(out->structures);
}

// Linear search by name; structures without a name are passed over, and nullptr means no match.
const CGDSScanStructure* Named(const std::vector<CGDSScanStructure*>& all, const std::string& name) {
  for (const CGDSScanStructure* s : all)
    if (s->GetName() && name == s->GetName()) return s;
  return nullptr;
}

// Names of every structure in a read library, sorted so that results compare regardless of file
// order; a nameless structure shows as an empty string.
std::vector<std::string> NamesOf(const CGDSLib& lib) {
  std::vector<std::string> names;
  for (const CGDSStructure* s : lib.GetStructures()) names.emplace_back(s->GetName() ? s->GetName() : "");
  std::sort(names.begin(), names.end());
  return names;
}

// Totals in the fixed order boundaries, boxes, paths, texts, srefs, arefs, placements, which is
// how the expected vectors are written.
std::vector<uint64_t> Totals(const CGDSStructure& s) {
  LayoutCounts c;
  CountStructure(s, &c);
  return {c.boundaries, c.boxes, c.paths, c.texts, c.srefs, c.arefs, c.placements};
}

}  // namespace

TEST(OASScanner, CountsEveryRecordKindAndNamesWhatArrivesLater) {
  Scanned s;
  ScanBytes(Fixture(), &s);
  ASSERT_EQ(s.error, "");
  std::vector<std::string> names;
  for (const CGDSScanStructure* t : s.structures) names.emplace_back(t->GetName() ? t->GetName() : "(none)");
  // Top structures come in the order their cells appear, under the names resolved from the late
  // CELLNAMEs; LEAF is listed even though TOP places it.
  EXPECT_EQ(names, (std::vector<std::string>{"TOP", "LEAF", "UNUSED", "OTHER", "PACKED"}));

  const CGDSScanStructure* top = Named(s.structures, "TOP");
  ASSERT_TRUE(top);
  const auto& layers = top->GetLayerCounts();
  // Two keys: 1/2 for the rectangle, trapezoid and circle, and 3/9 for the text.
  ASSERT_EQ(layers.size(), 2u);
  const ScanLayerCount& shapes = layers.at(LayerMapKey(1, 2));
  EXPECT_EQ(shapes.boxes, 1u);       // the rectangle
  EXPECT_EQ(shapes.boundaries, 2u);  // the trapezoid and the circle
  EXPECT_EQ(layers.at(LayerMapKey(3, 9)).texts, 1u);
  EXPECT_EQ(top->GetSRefCount(), 1u);
  EXPECT_EQ(top->GetARefCount(), 1u);  // a repeated placement is one array
  // Both placements name LEAF once its CELLNAME has been read.
  ASSERT_EQ(top->GetReferences().size(), 2u);
  // References are indexes into the owner's name table; resolving them here shows that the
  // numbered placement became LEAF.
  for (int32_t index : top->GetReferences()) EXPECT_STREQ(top->GetOwner()->GetStrName(index), "LEAF");

  // The document hears every cell name and the placed one, under the real names.
  std::set<std::string> registered;
  for (const auto& n : s.doc.strNames) registered.insert(n.first);
  EXPECT_EQ(registered, (std::set<std::string>{"TOP", "LEAF", "UNUSED", "OTHER", "PACKED"}));
  EXPECT_NE(std::find(s.doc.refNames.begin(), s.doc.refNames.end(), "LEAF"), s.doc.refNames.end());
  for (const std::string& n : s.doc.refNames) EXPECT_EQ(n.find('\x01'), std::string::npos) << n;

  // Sums through the placements, as the scan selection shows them.
  uint64_t boundaries = 0, boxes = 0, texts = 0, paths = 0, srefs = 0, arefs = 0, pairs = 0;
  // The last argument is passed as nullptr; the sums come back through the other pointers.
  top->SumElements(&boundaries, &boxes, &texts, &paths, &srefs, &arefs, &pairs, nullptr);
  EXPECT_EQ(boundaries, 4u);  // 2 + LEAF's polygon under each of the two placements
}

TEST(OASScanner, ReadKeepsOnlyTheCollectedStructures) {
  Scanned s;
  ScanBytes(Fixture(), &s);
  ASSERT_EQ(s.error, "");
  StrNameSet selection;
  uint32_t counter = 0;
  // The limit of 5 is the number of structures the scan found; the call succeeds and collects TOP
  // together with the LEAF it places.
  ASSERT_TRUE(Named(s.structures, "TOP")->CollectSelection(&selection, &counter, 5));
  EXPECT_EQ(selection, (StrNameSet{"LEAF", "TOP"}));

  // With the scan's names the read also passes over UNUSED, whose name
  // comes after its cell; without them it cannot judge that cell.
  for (bool hints : {true, false}) {
    // The callback sets up the reader before it reads: only the selected names are kept, and with
    // hints the names that come late in the file are known from the start.
    OasRead r = ReadOasisBytes(Fixture(), FileType::kFileOASIS, nullptr, false, [&](COASReader& reader) {
      reader.SetSelection(&selection);
      if (hints) reader.SetCellNameHints(s.scanner.GetCellNames());
    });
    ASSERT_TRUE(r.ok) << r.error;
    const std::vector<std::string> expected =
        hints ? std::vector<std::string>{"LEAF", "TOP"} : std::vector<std::string>{"LEAF", "TOP", "UNUSED"};
    EXPECT_EQ(NamesOf(*r.Lib()), expected) << "hints " << hints;
    ASSERT_TRUE(r.Cell("TOP"));
    // TOP's totals are three boundaries (the read counts the rectangle among them, beside the
    // trapezoid and the circle), one text, one sref, one aref, and seven placements: the single
    // one plus the six of the 3 by 2 array.
    EXPECT_EQ(Totals(*r.Cell("TOP")), (std::vector<uint64_t>{3, 0, 0, 1, 1, 1, 7}));
  }
}

// The scan's own failures, each with its text and title, and the records it
// counts without the checks that only building an element needs.
TEST(OASScanner, ScanEdgeCasesTextsAndTitles) {
  using B = OasisBuilder;
  // Wraps a body in the magic, START and a cell A, so each case writes only the records under
  // test; end=false leaves off the END record for cases that fail before reaching it.
  auto file = [](const std::function<void(B&)>& body, bool end = true) {
    B b;
    b.Magic().Start(1000).Cell("A");
    body(b);
    if (end) b.End();
    return b.bytes();
  };
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;  // "" when it scans
    std::string title;    // of the error; for a scan, what A counts
  };
  B noStart;
  // There is no START record at all; the scan ends without error and nothing is counted for A.
  noStart.Magic().Cell("A").Rect(1, 0, 1, 1, 0, 0).End();
  B badFlag;
  // START with its version and unit, then the table offset flag written as 2.
  badFlag.Magic().U(B::START).Str("1.0").RealUInt(1000).U(2);
  B badMagic;
  // The magic string differs from the expected one, so the file is refused at its first bytes.
  badMagic.Raw(std::string("%SEMI-OASIX\r\n")).Start(1000).End();
  B numberedCell;
  // Cell number 4 is never given a CELLNAME, unlike the fixture's numbers.
  numberedCell.Magic().Start(1000).Cell(4).Rect(1, 0, 1, 1, 0, 0).End();
  // On failure each case gives the scan's message and title. On success it gives the one-line
  // summary of A built below. Layer 70000 and datatype 65537 come out as 4464 and 1, their values
  // modulo 65536, and a text with neither set is counted under 65535/65535.
  const Case cases[] = {
      // Failures.
      {"a cell number never named", numberedCell.bytes(), "could not find accoc.str name for refnum 4",
       "COASScanner::ParseCell_RefNum File Error"},
      {"a number placed by 17 never named", file([](B& b) { b.U(B::PLACEMENT).Byte(0xC0).U(9); }),
       "COASScanner::ParsePlacement_R could not find ref 9", "OAS Read Error"},
      {"a number placed by 18 never named", file([](B& b) { b.U(B::PLACEMENT_MA).Byte(0xC0).U(9); }),
       "COASScanner::ParsePlacement_Mar could not find ref 9", "OAS Read Error"},
      {"record type 35", file([](B& b) { b.U(35); }, false), "record type 35 is unknown",
       "COASScanner::isValidRecordType File Error"},
      {"table offset flag 2", badFlag.bytes(), "unknown table offset value 2", "COASScanner::ParseStart File Error"},
      {"interval type 5", file([](B& b) { b.U(B::LAYERNAME).Str("M1").U(5).U(0); }, false),
       "COASScanner::ReadInterval unknown bound type 5\n", "OAS Read Error"},
      {"rectangle, no layer yet", file([](B& b) { b.U(B::RECTANGLE).Byte(0x7A).U(0).U(1).U(1).S(0).S(0); }),
       "COASReader undefined layer at line:2001\n", "OAS Read Error"},
      {"rectangle, no datatype yet", file([](B& b) { b.U(B::RECTANGLE).Byte(0x79).U(1).U(1).U(1).S(0).S(0); }),
       "COASReader undefined datatype at line:2004\n", "OAS Read Error"},
      {"polygon, no layer yet", file([](B& b) { b.U(B::POLYGON).Byte(0x1A).U(0).S(0).S(0); }),
       "COASReader undefined layer at line:1811\n", "OAS Read Error"},
      {"repetition type 12", file([](B& b) { b.U(B::RECTANGLE).Byte(0x7F).U(1).U(0).U(1).U(1).S(0).S(0).U(12); }),
       "rpt type 12 is not implemented", "OAS Read Error"},
      {"point list type 6", file([](B& b) { b.U(B::POLYGON).Byte(0x23).U(1).U(0).U(6).U(0); }),
       "point list type 6 is not implemented", "OAS Read Error"},
      {"property value type 16", file([](B& b) { b.U(B::PROPERTY).Byte(0x14).Str("P").U(16); }),
       "PropertyValue type 16 is not implemented", "OAS Read Error"},
      {"wrong magic", badMagic.bytes(), "Invalid start of OASIS-file!", "File Read Error"},
      {"no END", file([](B&) {}, false), "Unexpected end of OASIS-file! The END record is missing.", "Driver Error"},
      // Counted without an error.
      {"rectangle after CELL, repetition 0", file([](B& b) { b.U(B::RECTANGLE).Byte(0x07).U(1).U(2).U(0); }), "",
       "box 1/2"},
      {"text without layer or type", file([](B& b) { b.U(B::TEXT).Byte(0x58).Str("t").S(0).S(0); }), "", "text 65535/65535"},
      {"text on 3/9", file([](B& b) { b.U(B::TEXT).Byte(0x5B).Str("t").U(3).U(9).S(0).S(0); }), "", "text 3/9"},
      {"placement without a cell", file([](B& b) { b.U(B::PLACEMENT).Byte(0x30).S(0).S(0); }), "", "sref"},
      {"placement of 11 displacements", file([](B& b) {
         b.U(B::PLACEMENT).Byte(0xB8).Str("A").S(0).S(0).U(11).U(1).U(3).GDeltaXY(1, 1).GDeltaXY(2, 2);
       }), "", "aref A"},
      {"path without a half-width", file([](B& b) {
         b.U(B::PATH).Byte(0x23).U(1).U(0).U(0).U(2).U(4).U(4);
       }), "", "path 1/0"},
      {"compact trapezoid of type 30", file([](B& b) { b.U(B::CTRAPEZOID).Byte(0x83).U(1).U(0).U(30); }), "",
       "boundary 1/0"},
      {"layer 70000", file([](B& b) { b.Rect(70000, 65537, 1, 1, 0, 0); }), "", "box 4464/1"},
      {"END without START", noStart.bytes(), "", ""},
  };
  for (const Case& c : cases) {
    Scanned s;
    std::string title;
    // One file name is rewritten for each case, in a directory that lives across all of them.
    static TempDir dir;
    dir.Write("edge.oas", c.bytes);
    s.scanner.SetDocument(&s.doc);
    s.scanner.SetFileKind(FileType::kFileOASIS);
    try {
      s.scanner.ScanFile(dir.Path("edge.oas").c_str());
    } catch (const CLayoutErrorBase& e) {
      s.error = e.GetMessage();
      title = e.GetTitle();
    }
    s.scanner.GetTopStructures(s.structures);
    EXPECT_EQ(s.error, c.message) << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(title, c.title) << c.what;
      // A failed scan reports no top structures at all, not even those read before the error.
      EXPECT_TRUE(s.structures.empty()) << c.what;
      continue;
    }
    // What A counts, in one line.
    std::string counted;
    if (const CGDSScanStructure* a = Named(s.structures, "A")) {
      for (const auto& kv : a->GetLayerCounts()) {
        const ScanLayerCount& n = kv.second;
        // Each layer key is labelled by the first nonzero count in this order, so one record per
        // case gives one label.
        const char* kind = n.boxes ? "box" : n.texts ? "text" : n.paths ? "path" : "boundary";
        counted += std::string(kind) + " " + std::to_string(n.layer) + "/" + std::to_string(n.datatype);
      }
      if (a->GetSRefCount()) counted += "sref";
      if (a->GetARefCount()) counted += "aref";
      // Placed names follow, each after a space, as in "aref A".
      for (int32_t index : a->GetReferences()) counted += std::string(" ") + a->GetOwner()->GetStrName(index);
    }
    EXPECT_EQ(counted, c.title) << c.what;
  }
}

TEST(OASScanner, OpeningErrorsCarryTheScannersTexts) {
  TempDir dir;
  const std::string none = dir.Path("none.oas");
  // Write returns the file's path. The fixture is a valid plain OASIS file, used here where gzip
  // or another kind is claimed for it.
  const std::string plain = dir.Write("plain.oas", Fixture());
  struct Case {
    FileType kind;
    std::string path, message, title;
  } cases[] = {
      {FileType::kFileOASIS, none, "Cannot open file " + none + "!", "COASScanner: File Error"},
      {FileType::kFileOASISGzip, none, "Could not open file " + none + "\n", "COASScanner: File Error"},
      {FileType::kFileOASISGzip, plain, "COASScanner::ScanFile file " + plain + " is not zipped!",
       "COASScanner: File Error"},
      {FileType::kFileGDSII, plain, "OASParser::ScanFile file " + plain + " unknown type 1!", "ZAVIzezor: File Error"},
  };
  // Each case sets only the file kind, with no document, and opening must fail: a missing file
  // under either OASIS kind, a plain file claimed as gzip, and a kind other than the two OASIS
  // ones.
  for (const Case& c : cases) {
    COASScanner scanner;
    scanner.SetFileKind(c.kind);
    try {
      scanner.ScanFile(c.path.c_str());
      ADD_FAILURE() << c.message;
    } catch (const CLayoutErrorBase& e) {
      EXPECT_EQ(e.GetMessage(), c.message);
      EXPECT_EQ(e.GetTitle(), c.title);
    }
  }
}

// A space, or any byte outside 0x21..0x7E, in a name (an n-string) stops the
// scan and the read alike, wherever the name stands.
TEST(OASScanner, NamesWithASpaceAreRefusedByScanAndRead) {
  using B = OasisBuilder;
  const struct {
    const char* what;
    B body;  // after START
    // Given in decimal, as the message prints it; the last two cases override it.
    std::string byte = "32";
  } cases[] = {
      {"CELLNAME", B().CellName(" XYZ").CellName("ABC").Cell(0).Cell(1)},
      {"CELLNAME by number", B().CellName("A B", 3)},
      {"CELL by name", B().Cell("XYZ ")},
      {"PLACEMENT by name", B().Cell("A").U(B::PLACEMENT).Byte(0xB0).Str("LE AF").S(0).S(0)},
      {"PROPNAME", B().U(B::PROPNAME).Str("P Q")},
      {"LAYERNAME", B().U(B::LAYERNAME).Str("M 1").U(0).U(0)},
      {"PROPERTY name", B().Cell("A").U(B::PROPERTY).Byte(0x14).Str("P Q").U(8).U(1)},
      {"PROPERTY n-string value", B().Cell("A").U(B::PROPERTY).Byte(0x16).U(0).U(12).Str("a b")},
      {"CELL inside a CBLOCK", B().Cell("A").CBlock(B().Rect(1, 0, 5, 5, 0, 0).Cell("B C").bytes())},
      {"a control byte", B().Cell("A\tB"), "09"},
      {"a byte above 0x7E", B().Cell("A\xa0"), "160"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each body is spliced in raw after START, so the bad name may stand at file level, in a cell
    // or inside a CBLOCK.
    const Bytes bytes = B().Magic().Start(1000).Raw(c.body.bytes()).End().bytes();
    const std::string message = "non-printable character " + c.byte + "(dec) in the n-ASCII string!";
    OasRead read = ReadOasisBytes(bytes);
    EXPECT_EQ(read.error, message);
    EXPECT_EQ(read.title, "OASParser::ParseNString File Error");
    // A refused name leaves the read with no library.
    EXPECT_TRUE(read.reader->GetLibs().empty());
    RecordingDocument doc;
    COASScanner scanner;
    scanner.SetDocument(&doc);
    scanner.SetFileKind(FileType::kFileOASIS);
    try {
      // The same bytes are then scanned, and the scan must fail with the same text and title as
      // the read.
      scanner.ScanFile(dir.Write("space.oas", bytes).c_str());
      ADD_FAILURE() << "scanned";
    } catch (const CLayoutErrorBase& e) {
      EXPECT_EQ(e.GetMessage(), message);
      EXPECT_EQ(e.GetTitle(), "OASParser::ParseNString File Error");
    }
  }
}

// The status text of the scan says when the file is gzip-compressed; the
// read's does not.
TEST(OASScanner, ProgressTextsOfPlainAndGzipScans) {
  TempDir dir;
  const std::string plain = dir.Write("p.oas", Fixture());
  const std::string zipped = dir.Path("z.oas");
  WriteGzipFile(zipped, Fixture());
  const struct {
    FileType kind;
    std::string path;
    bool scan;
    const char* pattern;  // of every status text but the closing blank
  } cases[] = {
      {FileType::kFileOASIS, plain, true, "scanning %.2f%%"},
      {FileType::kFileOASISGzip, zipped, true, "scanning %.2f%% unzipped"},
      {FileType::kFileOASIS, plain, false, "reading %.2f%%"},
      {FileType::kFileOASISGzip, zipped, false, "reading %.2f%%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + std::string(c.kind == FileType::kFileOASIS ? " plain" : " gzip"));
    ScriptedHost frame;
    // While in scope, status updates go to the scripted host, whose calls record every status
    // text.
    ScopedHost use(&frame);
    RecordingDocument doc;
    if (c.scan) {
      COASScanner scanner;
      scanner.SetDocument(&doc);
      scanner.SetFileKind(c.kind);
      ASSERT_NO_THROW(scanner.ScanFile(c.path.c_str()));
    } else {
      COASReader reader;
      reader.SetDocument(&doc);
      reader.SetFileKind(c.kind);
      ASSERT_NO_THROW(reader.ReadFile(c.path.c_str()));
    }
    int texts = 0;
    for (const auto& call : frame.calls) {
      // Only status texts count, and the lone blank that clears the line at the end is passed
      // over.
      if (call.op != "SetStatusLine" || call.text == " ") continue;
      ++texts;
      // The percent read back and written with the pattern gives the text.
      const size_t space = call.text.find(' ');
      ASSERT_NE(space, std::string::npos) << call.text;
      double percent = -1;
      EXPECT_EQ(std::sscanf(call.text.c_str() + space + 1, "%lf", &percent), 1) << call.text;
      char again[64];
      std::snprintf(again, sizeof again, c.pattern, percent);
      EXPECT_EQ(call.text, again);
    }
    EXPECT_GT(texts, 0);
  }
}

// Every OASIS file of the corpus: for each top structure, the read that keeps
// only what the scan collects for it holds exactly that structure's tree, each
// structure with the same elements as in the whole read.
TEST(OASScanner, OnlyReadsOfTheCorpusMatchTheWholeRead) {
  if (!CorpusPresent()) GTEST_SKIP() << "no corpus at " << CorpusRoot();
  int checked = 0;
  for (const CorpusEntry& e : LoadCorpusExpected()) {
    const std::string path = CorpusRoot() + "/" + e.file;
    // The file kind is taken from the file itself, and only the two OASIS kinds are checked.
    const FileType kind = GetFileType(path.c_str(), nullptr);
    if (kind != FileType::kFileOASIS && kind != FileType::kFileOASISGzip) continue;
    CUnitsDocument doc;
    COASReader whole;
    whole.SetDocument(&doc);
    whole.SetFileKind(kind);
    try {
      whole.ReadFile(path.c_str());
    } catch (const CLayoutErrorBase&) {
      continue;  // refused files are the reader's tests' business
    }
    if (whole.GetLibs().empty()) continue;
    const CGDSLib& lib = *whole.GetLibs().front();
    CUnitsDocument scanDoc;
    COASScanner scanner;
    scanner.SetDocument(&scanDoc);
    scanner.SetFileKind(kind);
    ASSERT_NO_THROW(scanner.ScanFile(path.c_str())) << e.file;
    std::vector<CGDSScanStructure*> all;
    scanner.GetTopStructures(all);
    // Each structure that the whole read leaves unplaced is a top, and the scan must have a
    // structure of the same name.
    for (const CGDSStructure* top : FindUnplacedStructures(lib)) {
      const CGDSScanStructure* chosen = Named(all, top->GetName());
      ASSERT_TRUE(chosen) << e.file << ": " << top->GetName();
      StrNameSet selection;
      uint32_t counter = 0;
      // The limit passed is the number of top structures the scan returned.
      chosen->CollectSelection(&selection, &counter, static_cast<uint32_t>(all.size()));
      COASReader only;
      CUnitsDocument onlyDoc;
      only.SetDocument(&onlyDoc);
      only.SetFileKind(kind);
      only.SetSelection(&selection);
      // Hints as in the fixture test, so that cells named after their use are judged correctly.
      only.SetCellNameHints(scanner.GetCellNames());
      ASSERT_NO_THROW(only.ReadFile(path.c_str())) << e.file << ": " << top->GetName();
      ASSERT_FALSE(only.GetLibs().empty());
      const CGDSLib& part = *only.GetLibs().front();
      std::vector<std::string> expected;
      // The expected names are the selected ones that exist in the whole read's library.
      for (const std::string& n : selection)
        if (lib.FindStructure(n.c_str())) expected.push_back(n);
      EXPECT_EQ(NamesOf(part), expected) << e.file << ": " << top->GetName();
      for (const CGDSStructure* s : part.GetStructures()) {
        const CGDSStructure* same = lib.FindStructure(s->GetName());
        ASSERT_TRUE(same) << e.file << ": " << s->GetName();
        // The same element totals as the same structure in the whole read, so the selective read
        // drops nothing inside the structures it keeps.
        EXPECT_EQ(Totals(*s), Totals(*same)) << e.file << ": " << s->GetName();
      }
      ++checked;
    }
  }
  // Fails if no corpus file was checked at all, so the test cannot pass with nothing compared.
  EXPECT_GT(checked, 0);
}

// One record of each kind in a cell of its own: what the scan counts for it
// (boundaries, boxes, paths, texts, structure and array references).
TEST(OASScanner, EachRecordKindCountsAsItsElementKind) {
  using B = OasisBuilder;
  struct Case {
    const char* what;
    B record;
    std::vector<uint64_t> counts;
  };
  // Counts are boundaries, boxes, paths, texts, srefs, arefs. Every trapezoid form, the compact
  // trapezoid, the circle and the polygon count as a boundary, and only the repeated placement
  // counts as an aref.
  const Case cases[] = {
      {"RECTANGLE", B().Rect(1, 2, 10, 10, 0, 0), {0, 1, 0, 0, 0, 0}},
      {"POLYGON", B().U(B::POLYGON).Byte(0x3B).U(1).U(2).U(0).U(2).U(20).U(20).S(0).S(0), {1, 0, 0, 0, 0, 0}},
      {"PATH", B().U(B::PATH).Byte(0x7B).U(1).U(2).U(5).U(2).U(1).Delta2(100, 0).S(0).S(0), {0, 0, 1, 0, 0, 0}},
      {"TRAPEZOID", B().U(B::TRAPEZOID).Byte(0x7B).U(1).U(2).U(100).U(50).S(20).S(0).S(0).S(0), {1, 0, 0, 0, 0, 0}},
      {"TRAPEZOID_A", B().U(B::TRAPEZOID_A).Byte(0x7B).U(1).U(2).U(100).U(50).S(20).S(0).S(0), {1, 0, 0, 0, 0, 0}},
      {"TRAPEZOID_B", B().U(B::TRAPEZOID_B).Byte(0x7B).U(1).U(2).U(100).U(50).S(20).S(0).S(0), {1, 0, 0, 0, 0, 0}},
      {"CTRAPEZOID", B().U(B::CTRAPEZOID).Byte(0xFB).U(1).U(2).U(0).U(100).U(50).S(0).S(0), {1, 0, 0, 0, 0, 0}},
      {"CIRCLE", B().U(B::CIRCLE).Byte(0x3B).U(1).U(2).U(5).S(0).S(0), {1, 0, 0, 0, 0, 0}},
      {"TEXT", B().U(B::TEXT).Byte(0x5B).Str("hi").U(3).U(9).S(5).S(5), {0, 0, 0, 1, 0, 0}},
      {"PLACEMENT", B().U(B::PLACEMENT).Byte(0xB0).Str("LEAF").S(10).S(20), {0, 0, 0, 0, 1, 0}},
      {"repeated PLACEMENT", B().U(B::PLACEMENT).Byte(0xB8).Str("LEAF").S(0).S(0).U(1).U(1).U(0).U(100).U(100),
       {0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    OasisBuilder b;
    b.Magic().Start(1000);
    // LEAF is defined first, so the placements by name find it.
    b.Cell("LEAF").Rect(7, 0, 10, 10, 0, 0);
    b.Cell("T").Raw(c.record.bytes());
    b.End();
    Scanned s;
    ScanBytes(b.bytes(), &s);
    ASSERT_EQ(s.error, "") << c.what;
    const CGDSScanStructure* t = Named(s.structures, "T");
    ASSERT_TRUE(t) << c.what;
    // The four element kinds are summed over all layer keys, then the two reference counts are
    // appended.
    std::vector<uint64_t> counts(4, 0);
    for (const auto& [key, n] : t->GetLayerCounts()) {
      counts[0] += n.boundaries;
      counts[1] += n.boxes;
      counts[2] += n.paths;
      counts[3] += n.texts;
    }
    counts.push_back(t->GetSRefCount());
    counts.push_back(t->GetARefCount());
    EXPECT_EQ(counts, c.counts) << c.what;
  }
}
