// The reader frame, START, the name tables, forward references, the records
// read only to stay in step, CBLOCK, progress and cancel, and file errors.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "OASTestSupport.h"
#include "support/GzipFile.h"
#include "support/ScriptedHost.h"

namespace {

using B = OasisBuilder;

// A file: magic, START (unit 1000), the body, END.
B File(const B& body) { return B().Magic().Start().Raw(body.bytes()).End(); }

// A rectangle on layer 1/0 whose width tells fixtures apart.
B Mark(uint64_t w) { return B().Rect(1, 0, w, 10, 0, 0); }

// Each case encodes the START unit in a different real form, and user units come out as its
// reciprocal: 1000 gives 0.001, the float 100 gives 0.01, the ratio 2000/2 is 1000 and gives
// 0.001, and the reciprocal form of 10 gives 10. Meter units are always user units times 1e-6, on
// the library and on the document alike.
TEST(OASReader, StartSetsTheUnitsOfLibraryAndDocument) {
  struct Case {
    B unit;
    double userUnits;
  } cases[] = {
      {B().RealUInt(1000), 0.001},      // the form nearly every writer uses
      {B().RealDouble(1000.0), 0.001},
      {B().RealFloat(100.0f), 0.01},
      {B().RealRatio(2000, 2), 0.001},
      {B().RealRecip(10), 10.0},
  };
  for (auto& c : cases) {
    TestDocument doc;
    // START is written by hand here (version string, unit, a false offset flag) so that only the
    // unit bytes differ between cases; the document is passed in to receive the units too.
    OasRead r = ReadOasis(B().Magic().U(B::START).Str("1.0").Raw(c.unit.bytes()).StartOffsets(false).End(),
                          FileType::kFileOASIS, &doc);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_DOUBLE_EQ(r.Lib()->userUnits, c.userUnits);
    EXPECT_DOUBLE_EQ(r.Lib()->meterUnits, c.userUnits * 1e-6);
    EXPECT_DOUBLE_EQ(doc.userUnits, c.userUnits);
    EXPECT_DOUBLE_EQ(doc.meterUnits, c.userUnits * 1e-6);
  }
  // A unit of zero, the flagged form of 5 and NaN are all refused; rfind(..., 0) == 0 makes the
  // check a prefix match on the message.
  for (B unit : {B().RealUInt(0), B().RealUInt(5, true), B().RealDouble(NAN)}) {
    OasRead r = ReadOasis(B().Magic().U(B::START).Str("1.0").Raw(unit.bytes()).StartOffsets(false).End());
    EXPECT_EQ(r.error.rfind("invalid unit", 0), 0u) << r.error;
  }
}

// The offset flag says where the twelve table offsets stand: 0 puts them in START, 1 in END, and
// any other value ends the read.
TEST(OASReader, TableOffsetsInStartOrEnd) {
  // Flag 0: twelve offsets in START (here not zero, so multi-byte).
  B inStart = B().Magic().U(B::START).Str("1.0").RealUInt(1000).U(0);
  // Values from 300000 up need several bytes each, so the reader has to step over twelve
  // multi-byte numbers to land on CELL A; these offsets lie far past the end of this small file,
  // yet the read still succeeds.
  for (int i = 0; i < 12; ++i) inStart.U(300000 + i);
  OasRead a = ReadOasis(inStart.Cell("A").Raw(Mark(5).bytes()).End());
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.Cell("A")->GetNumElements(), 1);

  // Flag 1: END carries them.
  OasRead b = ReadOasis(B().Magic().Start(1000, true).Cell("A").End(true));
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_NE(b.Cell("A"), nullptr);

  // Flag 2 fails, and the error title names ParseStart.
  OasRead c = ReadOasis(B().Magic().U(B::START).Str("1.0").RealUInt(1000).U(2).End());
  EXPECT_EQ(c.error, "unknown table offset value 2");
  EXPECT_EQ(c.title, "COASReader::ParseStart File Error");
}

// Implicit CELLNAME records take numbers 0, 1, ... in order, so Cell(1) is B and Cell(0) is A;
// structures follow CELL record order, so B comes first.
TEST(OASReader, CellNamesInBothForms) {
  OasRead implicitForm = ReadOasis(File(B().CellName("A").CellName("B").Cell(1).Raw(Mark(5).bytes()).Cell(0)));
  ASSERT_TRUE(implicitForm.ok) << implicitForm.error;
  const auto& cells = implicitForm.Lib()->GetStructures();
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_STREQ(cells[0]->GetName(), "B");
  EXPECT_EQ(cells[0]->GetNumElements(), 1);
  EXPECT_STREQ(cells[1]->GetName(), "A");

  // With explicit numbers X=7, Y=3, Z=1, Cell(3) is Y and Cell(7) is X; Z gets no structure but
  // stays in the reader's name table under 1.
  OasRead explicitForm = ReadOasis(File(B().CellName("X", 7).CellName("Y", 3).CellName("Z", 1).Cell(3).Cell(7)));
  ASSERT_TRUE(explicitForm.ok) << explicitForm.error;
  const auto& cells2 = explicitForm.Lib()->GetStructures();
  ASSERT_EQ(cells2.size(), 2u);  // a name without a cell makes no structure
  EXPECT_STREQ(cells2[0]->GetName(), "Y");
  EXPECT_STREQ(cells2[1]->GetName(), "X");
  EXPECT_EQ(explicitForm.reader->GetCellNames().at(1), "Z");
}

// The implicit and explicit forms of one table may not mix in either order, and a number may not
// repeat; the messages are compared verbatim, spelling included.
TEST(OASReader, NameTableErrors) {
  struct Case {
    B body;
    const char* message;
  } cases[] = {
      {B().CellName("A", 0).CellName("B"), "while parsing rec.type 3, already encountered rec.type 4"},
      {B().CellName("A").CellName("B", 5), "while parsing rec.type 4, already encountered rec.type 3"},
      {B().CellName("A", 4).CellName("B", 4), "reference_number 4 already occured"},
      {B().TextString("a", 0).TextString("b"), "while parsing rec.type 5, already encountered rec.type 6"},
      {B().TextString("a").TextString("b", 5), "while parsing rec.type 6, already encountered rec.type 5"},
      {B().TextString("a", 2).TextString("b", 2), "reference_number 2 already occured"},
      {B().CellName(""), "zero length n-string!"},
      {B().Cell("A").Cell("A"), "CGDSLib::SetStrName Structure A found again!"},
      // A number that never gets a name.
      {B().Cell(5), "could not find accoc.str name for refnum 5"},
      {B().CellName("A").Cell(0).U(B::PLACEMENT).Byte(0xC0).U(9), "COASReader::ParsePlacement_R could not find ref 9"},
      {B().Cell("A").U(B::TEXT).Byte(0x63).U(4).U(1).U(2), "COASReader::ParseText_Rec could not find ref 4"},
      // A late name that clashes with a cell named directly.
      {B().Cell(0).Cell("A").CellName("A"), "CGDSLib::SetStrName Structure A found again!"},
      {B().Cell(0).Cell(0).CellName("A"), "two CELL records with reference number 0"},
  };
  // Each body is wrapped in a complete file, so only the body's records can cause the failure.
  for (auto& c : cases) {
    OasRead r = ReadOasis(File(c.body));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.message);
  }
}

// With implicit numbering TOP is 0, SUB is 1, the empty text string is 0 and hello is 1, so
// placement ref 1 and text ref 1 resolve only once the tables at the end have been read.
TEST(OASReader, NamesThatComeLaterResolveAtEnd) {
  // Cells, placements and texts by number before their tables, which stand at
  // the end as most writers put them.
  B body = B()
               .Cell(0)
               .U(B::PLACEMENT).Byte(0xF0).U(1).S(100).S(200)   // SUB at (100, 200)
               .U(B::TEXT).Byte(0x7B).U(1).U(3).U(4).S(5).S(6)  // text 1 on 3/4
               .U(B::PLACEMENT).Byte(0x30).S(7).S(8)            // the modal placement cell again
               .Cell(1)
               .Raw(Mark(5).bytes())
               .CellName("TOP")
               .CellName("SUB")
               .TextString("")
               .TextString("hello");
  // The flag-1 START/END layout is used, matching tables that come after the cells.
  OasRead r = ReadOasis(B().Magic().Start(1000, true).Raw(body.bytes()).End(true));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.Lib()->GetStructures().size(), 2u);
  // Shapes lists the text first and then the two placements, though the first placement comes
  // before the text in the file; the third shape reuses the modal cell SUB.
  std::vector<ShapeView> top = Shapes(r.Cell("TOP"));
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].kind, kElemText);
  EXPECT_EQ(top[0].text, "hello");  // the empty string took number 0
  EXPECT_EQ(top[0].pts, (Pts{{5, 6}}));
  EXPECT_EQ(top[1].text, "SUB");
  EXPECT_EQ(top[1].pts, (Pts{{100, 200}}));
  EXPECT_EQ(top[2].text, "SUB");
  EXPECT_EQ(top[2].pts, (Pts{{7, 8}}));
  EXPECT_EQ(r.Cell("SUB")->GetNumElements(), 1);
  // No placeholder name is left behind.
  for (int i = 0; i < r.Lib()->GetNumSNames(); ++i) EXPECT_EQ(std::string(r.Lib()->GetSName(i)).find('\x01'), std::string::npos);
}

// Each record sits in cell C and is followed by cell S holding one rectangle; if the reader takes
// too many or too few bytes for the record, S goes missing or its count is wrong.
TEST(OASReader, RecordsReadOnlyToStayInStep) {
  // Each record is followed by a sentinel cell; the reader must land on it.
  struct Case {
    const char* name;
    B record;
  } cases[] = {
      {"PAD", B().U(B::PAD)},
      {"PROPERTY repeat", B().U(B::PROPERTY_REPEAT)},
      {"PROPNAME", B().U(B::PROPNAME).Str("P")},
      {"PROPNAME ref", B().U(B::PROPNAME_R).Str("P").U(3)},
      {"PROPSTRING", B().U(B::PROPSTRING).Str(std::string("\x01\x80", 2))},
      {"PROPSTRING ref", B().U(B::PROPSTRING_R).Str("s").U(3)},
      {"LAYERNAME", B().U(B::LAYERNAME).Str("M1").U(0).U(4).U(1).U(5)},
      {"LAYERNAME text", B().U(B::LAYERNAME_T).Str("T").U(3).U(7).U(1).U(9)},
      {"PROPERTY C N, count 15", B().U(B::PROPERTY).Byte(0xF6).U(2).U(2).U(8).U(300).U(9).S(-5)},
      {"PROPERTY name as string", B().U(B::PROPERTY).Byte(0x14).Str("NAME").U(10).Str("a b")},
      {"PROPERTY reuse values", B().U(B::PROPERTY).Byte(0x08)},
      {"PROPERTY all value types",
       B().U(B::PROPERTY).Byte(0xF0).U(16).RealUInt(1).RealUInt(1, true).RealRecip(2).RealRecip(2, true)
           .RealRatio(1, 2).RealRatio(1, 2, true).RealFloat(1).RealDouble(1).U(8).U(1).U(9).S(-1).U(10).Str("a")
           .U(11).Str("b").U(12).Str("c").U(13).U(1).U(14).U(2).U(15).U(3)},
      {"XNAME", B().U(B::XNAME).U(1).Str("x")},
      {"XNAME ref", B().U(B::XNAME_R).U(1).Str("x").U(2)},
      {"XELEMENT", B().U(B::XELEMENT).U(1).Str(std::string("\0\0", 2))},
      {"XGEOMETRY", B().U(B::XGEOMETRY).Byte(0x1B).U(1).U(2).U(3).Str("xyz").S(4).S(5)},
      {"XGEOMETRY with repetition", B().U(B::XGEOMETRY).Byte(0x07).U(1).U(2).U(3).Str("").U(2).U(1).U(10)},
      {"CBLOCK of a PAD", B().CBlock(B().U(B::PAD).bytes())},
  };
  for (auto& c : cases) {
    // The case name is streamed into each assertion so that a failure points at the record that
    // put the reader out of step.
    OasRead r = ReadOasis(File(B().Cell("C").Raw(c.record.bytes()).Cell("S").Raw(Mark(5).bytes())));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    ASSERT_NE(r.Cell("S"), nullptr) << c.name;
    EXPECT_EQ(r.Cell("S")->GetNumElements(), 1) << c.name;
  }

  // These records end the read with the exact message shown, trailing newlines included.
  struct Bad {
    B record;
    const char* message;
  } bad[] = {
      {B().U(B::PROPERTY).Byte(0x10).U(16), "PropertyValue type 16 is not implemented"},
      {B().U(B::PROPERTY).Byte(0x18), "Incorrect number of quadrants"},  // reused values with a count
      {B().U(B::LAYERNAME).Str("L").U(5), "COASReader::ReadInterval unknown bound type 5\n"},
      {B().U(B::XGEOMETRY).Byte(0x02).U(0).U(1), "COASReader undefined layer at line:6399\n"},
      {B().Byte(35), "record type 35 is unknown"},
  };
  for (auto& c : bad) {
    OasRead r = ReadOasis(File(B().Cell("C").Raw(c.record.bytes())));
    // Only the error text is compared; the record is the last thing in cell C.
    EXPECT_EQ(r.error, c.message);
  }
}

// Records inside a CBLOCK define cells and names just as plain records would, and CELL C after the
// block is read normally.
TEST(OASReader, CBlockRecordsAreReadAsIfInTheFile) {
  B inner = B().CellName("A").Cell(0).Raw(Mark(5).bytes()).Raw(Mark(6).bytes()).CellName("B").Cell(1).Raw(Mark(7).bytes());
  OasRead r = ReadOasis(File(B().CBlock(inner.bytes()).Cell("C").Raw(Mark(8).bytes())));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.Lib()->GetStructures().size(), 3u);
  EXPECT_EQ(r.Cell("A")->GetNumElements(), 2);
  EXPECT_EQ(r.Cell("B")->GetNumElements(), 1);
  EXPECT_EQ(r.Cell("C")->GetNumElements(), 1);
  // Modal state runs on from inside the block to after it.
  OasRead m = ReadOasis(File(B().Cell("A").CBlock(Mark(5).bytes()).U(B::RECTANGLE).Byte(0x10).S(100)));
  ASSERT_TRUE(m.ok) << m.error;
  std::vector<ShapeView> s = Shapes(m.Cell("A"));
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].pts[0], std::make_pair(100, 0));

  // Compression type 1, a nested CBLOCK, END inside a block, and a CELL name of length 5 with only
  // two bytes left in the block are all refused.
  struct Bad {
    B body;
    const char* message;
  } bad[] = {
      {B().U(B::CBLOCK).U(1).U(1).U(1).Byte(0), "CBLOCK compression type 1 is not supported"},
      {B().CBlock(B().CBlock(B().U(B::PAD).bytes()).bytes()), "CBLOCK inside a CBLOCK"},
      {B().CBlock(B().U(B::END).bytes()), "END record inside a CBLOCK"},
      {B().CBlock(B().U(B::CELL_N).U(5).Raw(std::string("AB")).bytes()), "CBLOCK: a record runs past the end of its block"},
  };
  for (auto& c : bad) {
    OasRead e = ReadOasis(File(c.body));
    EXPECT_EQ(e.error, c.message);
  }
}

// The intact stream must read; every damaged-trailer variant from DamagedGzipTrailers must then
// fail with the same message naming the file path, and 'what' labels the failing variant.
TEST(OASReader, GzipTrailerIsChecked) {
  const FileType gzip = FileType::kFileOASISGzip;
  std::vector<unsigned char> gz = GzipBytes(File(B().Cell("A").Rect(1, 0, 5, 5, 0, 0)).bytes());
  OasRead whole = ReadOasisBytes(gz, gzip, nullptr, true);
  ASSERT_TRUE(whole.ok) << whole.error;
  for (const auto& [what, bytes] : DamagedGzipTrailers(gz)) {
    OasRead r = ReadOasisBytes(bytes, gzip, nullptr, true);
    EXPECT_EQ(r.error, "The gzip file " + r.path + " is damaged: its data are cut short or fail their check (CRC or length).")
        << what;
  }
}

// Two rectangles on 5/0 share one map entry, while 0/5 gets its own, so the map holds two entries
// keyed by (layer, datatype).
TEST(OASReader, LayerEntriesArePerPair) {
  OasRead r = ReadOasis(
      File(B().Cell("A").Rect(5, 0, 1, 1, 0, 0).Rect(5, 0, 2, 2, 0, 0).Rect(0, 5, 1, 1, 0, 0).U(B::PLACEMENT).Byte(0x80).Str("B")));
  ASSERT_TRUE(r.ok) << r.error;
  const auto& map = r.reader->GetLayerMap();
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at(LayerMapKey(5, 0))->layer, 5);
  EXPECT_EQ(map.at(LayerMapKey(5, 0))->datatype, 0);
  EXPECT_EQ(map.at(LayerMapKey(0, 5))->layer, 0);
  EXPECT_EQ(map.at(LayerMapKey(0, 5))->datatype, 5);
  // The vector starts with one null entry; afterwards it holds two, so GetTopStructures appended
  // one structure and left the existing entry in place.
  std::vector<CGDSStructure*> tops;
  tops.push_back(nullptr);
  r.reader->GetTopStructures(tops);
  EXPECT_EQ(tops.size(), 2u);  // kept what it held; the placed B is not defined

  // 1/0 and 0/257 share a layer key: each pair keeps its own entry and its
  // shapes file under it.
  OasRead k = ReadOasis(File(B().Cell("K").Rect(1, 0, 1, 1, 0, 0).Rect(0, 257, 2, 2, 0, 0).Rect(1, 0, 3, 3, 0, 0)));
  ASSERT_TRUE(k.ok) << k.error;
  ASSERT_EQ(k.reader->GetLayerMap().size(), 2u);
  const CGDSStructure* cell = k.Cell("K");
  // Two groups, and every element's layer and datatype must match its group's entry, so the 0/257
  // rectangle is never filed under 1/0.
  ASSERT_EQ(cell->layerGroups->size(), 2u);
  for (const LayerGroup* g : *cell->layerGroups)
    for (const CGDSElement* e : g->elems) {
      EXPECT_EQ(g->entry->layer, e->layer);
      EXPECT_EQ(g->entry->datatype, e->GetDataType());
    }
}

// The cell EARLY and its rectangle come before START, and the second rectangle comes after START
// but before any CELL; neither makes a structure or shape, so only A exists and it is empty.
TEST(OASReader, RecordsBeforeStartOrCellMakeNothing) {
  OasRead r = ReadOasis(B().Magic().Cell("EARLY").Raw(Mark(5).bytes()).Start().Raw(Mark(6).bytes()).Cell("A").End());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.Lib()->GetStructures().size(), 1u);
  EXPECT_EQ(r.Cell("A")->GetNumElements(), 0);
}

TEST(OASReader, ProgressCancelResumeAndRefuse) {
  // Enough records that progress is looked at more than once.
  B body = B().Cell("A");
  // 30000 rectangles whose widths cycle through seven values, enough for progress to be updated
  // more than once.
  for (int i = 0; i < 30000; ++i) body.Raw(Mark(5 + i % 7).bytes());
  B file = File(body);
  {
    ScriptedHost frame;
    ScopedHost use(&frame);
    // The first update answers continue and the second answers stop, which makes the reader ask
    // whether to resume; here it resumes and the read finishes.
    frame.updateAnswers = {true, false};
    frame.resumeAnswers = {true};
    OasRead r = ReadOasis(file);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(frame.Count("QueryResume"), 1);
    ASSERT_FALSE(frame.calls.empty());
    EXPECT_EQ(frame.calls[0].op, "OpenProgress");
    std::string base = std::filesystem::path(r.path).filename().string();
    EXPECT_EQ(frame.calls[0].text, "Read File " + base + " (Stage 4)|Wait until the process terminates or press [Cancel]");
    // The progress dialog opens with this exact title text and value before any other host call.
    EXPECT_EQ(frame.calls[0].value, 100 * 1000 + 127);
    EXPECT_GE(frame.Count("UpdateProgress"), 2);
    // The status line is cleared to a single space as the last host call.
    EXPECT_EQ(frame.calls.back().op, "SetStatusLine");
    EXPECT_EQ(frame.calls.back().text, " ");
  }
  {
    ScriptedHost frame;
    ScopedHost use(&frame);
    frame.updateAnswers = {true, false};
    // Declining to resume ends the read with a cancel error, and the reader keeps no libraries.
    frame.resumeAnswers = {false};
    OasRead r = ReadOasis(file);
    EXPECT_EQ(r.error, "Canceled scanning!");
    EXPECT_EQ(r.title, "File Read Error");
    EXPECT_TRUE(r.reader->GetLibs().empty());
  }
}

TEST(OASReader, FileErrors) {
  B good = File(B().Cell("A"));
  struct Case {
    const char* name;
    B::Bytes bytes;
    FileType kind;
    const char* message;  // prefix
  } cases[] = {
      {"magic", B().Raw(std::string("%SEMI-OASIZ\r\n")).Start().End().bytes(), FileType::kFileOASIS, "Invalid start of OASIS-file!"},
      {"no END", B().Magic().Start().Cell("A").bytes(), FileType::kFileOASIS, "Unexpected end of OASIS-file!"},
      {"no START", B().Magic().Cell("A").End().bytes(), FileType::kFileOASIS, "END record without a START record"},
      {"cut in a record", B().Magic().Start().U(B::CELL_N).U(10).Raw(std::string("ABC")).bytes(), FileType::kFileOASIS, "Unexpected end of file"},
      {"not zipped", good.bytes(), FileType::kFileOASISGzip, "COASReader::ParseFile file "},
      {"unknown kind", good.bytes(), static_cast<FileType>(7), "COASReader::ParseFile file "},
  };
  // Each case's bytes are first written as a plain OASIS file to get a path, then read by a fresh
  // reader set to the case's kind.
  for (auto& c : cases) {
    // Written plain, read as the case's kind.
    OasRead written = ReadOasisBytes(c.bytes, FileType::kFileOASIS);
    COASReader reader;
    reader.SetFileKind(c.kind);
    std::string message;
    // Errors may come as COASError or CGDSError; both are caught and their message compared as a
    // prefix.
    try {
      reader.ReadFile(written.path.c_str());
    } catch (const COASError& e) {
      message = e.GetMessage();
    } catch (const CGDSError& e) {
      message = e.GetMessage();
    }
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.name << ": " << message;
    // After any of these failures the reader holds no libraries.
    EXPECT_TRUE(reader.GetLibs().empty()) << c.name;
  }
  // Fourteen bytes are refused as too small before any parsing, with their own error title.
  OasRead small = ReadOasisBytes(B::Bytes(14, 'x'));
  EXPECT_EQ(small.error, "file " + small.path + " size (14 bytes) is too small!");
  EXPECT_EQ(small.title, "OASParser: File Error");

  // Any 13th byte passes; bytes after END are not read.
  B::Bytes loose = B().Raw(std::string("%SEMI-OASIS\r?")).Start().Cell("A").End().Raw(std::string("junk")).bytes();
  EXPECT_TRUE(ReadOasisBytes(loose).ok);
  // The same file gzip-compressed.
  OasRead z = ReadOasis(good, FileType::kFileOASISGzip);
  ASSERT_TRUE(z.ok) << z.error;
  EXPECT_NE(z.Cell("A"), nullptr);
}

}  // namespace
