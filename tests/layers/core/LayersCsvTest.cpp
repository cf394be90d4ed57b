/*
 * Tests for the layers CSV reader and writer and the field parsers behind them, run against
 * in-memory layer maps from the layer fixture. Read wraps text in a string stream under the name
 * "layers.csv", so notices carry that name. Every notice goes to a Messages collector, and the
 * tests compare its text word for word. Written renders a map back to text, so round trips pass
 * through both directions. Together the cases pin down the file's rules: which lines count as
 * headers, comments or blanks, how flags and numbers are read, when a row is skipped, unmatched or
 * applied, and what a read reports.
 */
#include "layers/core/LayersCsv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "layers/core/CsvFields.h"
#include "support/LayerMapFixture.h"
#include "support/TempDir.h"

namespace {

using Layers = LayerMapFixture;

// Collects every text passed to the sink, in order, so a test can count the notices and match them
// exactly.
struct Messages {
  std::vector<std::string> texts;
  // The lambda captures this, so the collector must outlive any read or write that holds the sink.
  CsvMessageSink Sink() {
    return [this](const std::string& t) { texts.push_back(t); };
  }
  // Joins the notices with a newline after each one, for failure output and whole-text
  // comparisons.
  std::string All() const {
    std::string all;
    for (const auto& t : texts) all += t + "\n";
    return all;
  }
};

// The name given here is the one the notices start with, e.g. "layers.csv: 1 line was skipped".
LayersCsvReadResult Read(const std::string& text, Layers& layers, Messages& messages) {
  std::istringstream in(text);
  return ReadLayersCsv(in, "layers.csv", layers.map, messages.Sink());
}

std::string Written(const Layers& layers) {
  std::ostringstream out;
  WriteLayersCsv(out, layers.map);
  return out.str();
}

// IsEqual compares the columns, and the failure shows both as formatted rows. The fields checked
// after it are compared one by one because the tests need them to match as well.
void ExpectSame(const LayerStatus& a, const LayerStatus& b) {
  EXPECT_TRUE(a.IsEqual(b)) << FormatLayerColumns(a) << " / " << FormatLayerColumns(b);
  EXPECT_EQ(a.patternIndex, b.patternIndex);
  EXPECT_EQ(a.solidBrush.valid, b.solidBrush.valid);
  EXPECT_TRUE(a.solidBrush.SameRgb(b.solidBrush));
  EXPECT_EQ(a.description, b.description);
}

// A default layer 1 entry writes colour 165 42 0, pattern 1, outline type 100 and width 1, with an
// empty description after the last comma.
TEST(LayersCsv, WritesHeaderAndDefaultRow) {
  Layers layers{{1, 0}};
  EXPECT_EQ(Written(layers),
            "Visible, Layer#, DataType, Fill Solid Color, Draw Hatch, Fill Color, Fill Pattern Id,Outline Color, "
            "Outline Type, Outline Width, Description\n"
            "1,1,0,0,0,165 42 0,1,165 42 0,100,1,\n");
}

TEST(LayersCsv, WrittenFileReadsBackToTheSameEntries) {
  // The keys include the ends of the 16-bit range for both layer and datatype, so the writer and
  // reader must keep 0, 65535 and 32768 exactly.
  Layers source{{32768, 65535}, {65535, 0}, {0, 0}, {1, 0}, {5, 257}, {255, 255}, {40003, 32767}};
  // Each edit covers a description the writer must quote or keep as it is: a comma, a leading
  // double quote, non-ASCII text and surrounding spaces.
  const struct {
    uint16_t layer, datatype;
    bool visible, solid, hatch;
    LayerColour fill, outline;
    int pattern;
    uint32_t type, width;
    const char* description;
  } edits[] = {
      {32768, 65535, false, true, true, LayerColour::Rgb(1, 2, 3), LayerColour::Rgb(255, 255, 255), 21, 104, 0,
       "plain"},
      {65535, 0, true, false, true, LayerColour::Rgb(0, 0, 0), LayerColour::Rgb(9, 8, 7), 0, 101, 7, "a, b"},
      {0, 0, false, false, false, LayerColour::Rgb(200, 0, 1), LayerColour::Rgb(0, 1, 0), 3, 102, 32767,
       "\"quoted\" start"},
      {1, 0, true, true, false, LayerColour::Rgb(4, 5, 6), LayerColour::Rgb(6, 5, 4), 12, 103, 2, "µm layer"},
      {5, 257, true, false, false, LayerColour::Rgb(7, 7, 7), LayerColour::Rgb(8, 8, 8), kNoPattern, 100, 1,
       "  spaced  "},
  };
  for (const auto& e : edits) {
    LayerStatus& s = source.At(e.layer, e.datatype);
    s.visible = e.visible;
    s.fillSolid = e.solid;
    s.drawHatch = e.hatch;
    // The solid brush follows the fill colour, as the reader sets both from the Fill Color field.
    s.fillColor = s.solidBrush = e.fill;
    s.outlineColor = e.outline;
    s.patternIndex = e.pattern;
    s.outlineType = e.type;
    s.outlineWidth = e.width;
    s.description = e.description;
  }

  // The target starts from other values: everything must come from the file.
  Layers target{{32768, 65535}, {65535, 0}, {0, 0}, {1, 0}, {5, 257}, {255, 255}, {40003, 32767}};
  target.At(5, 257).patternIndex = kNoPattern;  // entries without a pattern stay without
  // Every target entry is flipped and overwritten, so a field that matches afterwards can only
  // have come from the file.
  for (auto& [key, s] : target.map) {
    s->visible = !s->visible;
    s->fillColor = s->solidBrush = s->outlineColor = LayerColour::Rgb(99, 99, 99);
    s->outlineWidth = 9;
    s->description = "old";
  }

  Messages messages;
  const LayersCsvReadResult r = Read(Written(source), target, messages);
  ASSERT_TRUE(r.applied) << messages.All();
  EXPECT_EQ(messages.texts.size(), 0u) << messages.All();
  // Seven data rows, one per source entry, and all seven entries change, including the two that
  // were never edited but still differ from the flipped target.
  EXPECT_EQ(r.rows, 7);
  EXPECT_EQ(r.changed.size(), 7u);
  for (auto& [key, s] : source.map) {
    const LayerStatus& t = *target.map.at(key);
    // Only the two unedited entries (255,255) and (40003,32767) have no description, so they take
    // this branch.
    if (!s->description || s->description->empty()) {
      EXPECT_EQ(t.description, "old");  // an empty description keeps the current one
      LayerStatus copy;
      copy.Assign(t);
      copy.description = s->description;
      // The copy has the target's values with the source's description, so every other column must
      // still match.
      ExpectSame(*s, copy);
    } else {
      ExpectSame(*s, t);
    }
  }

  // The same through a file.
  TempDir dir;
  const std::string path = dir.Path("layers.csv");
  ASSERT_TRUE(WriteLayersCsv(path, source.map, messages.Sink()));
  // This map starts from defaults rather than flipped values, so this part checks the file path,
  // not the overwrite.
  Layers again{{32768, 65535}, {65535, 0}, {0, 0}, {1, 0}, {5, 257}, {255, 255}, {40003, 32767}};
  again.At(5, 257).patternIndex = kNoPattern;
  ASSERT_TRUE(ReadLayersCsv(path, again.map, messages.Sink()).applied) << messages.All();
  for (auto& [key, s] : source.map) {
    // Entries without a description keep the map's own one and were already covered above.
    if (s->description && !s->description->empty()) ExpectSame(*s, *again.map.at(key));
  }
}

TEST(LayersCsv, DescriptionsThatWouldBreakTheRowAreQuoted) {
  Layers layers{{1, 0}};
  layers.At(1, 0).description = "two\r\nlines, \"quoted\"";
  // CR and LF each become a space, inner quotes are doubled, and the whole field is wrapped in
  // quotes.
  EXPECT_EQ(FormatLayerColumns(layers.At(1, 0)), "1,1,0,0,0,165 42 0,1,165 42 0,100,1,\"two  lines, \"\"quoted\"\"\"");
}

TEST(LayersCsv, ReadsFlagsRowsAndLineEndsAsTheyCome) {
  Layers layers{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
  // The BOM line, "VISIBLE" and "visible,1,0" are taken as headers, and the comment, blank,
  // all-empty and whitespace-only lines are passed over. None of them counts as a row or as
  // skipped.
  const std::string text =
      "\xEF\xBB\xBFVisible, Layer#, anything\r\n"
      "VISIBLE\r\n"
      "visible,1,0\r\n"
      "// 0,1,0,0,0,1 1 1,1,1 1 1,100,1,comment\r\n"
      "\r\n"
      ",,,,,,,,,,\r\n"
      "   \r\n"
      "yes,1,0, 0,,10 20 30,2,40 50 60,101,3,one\r"
      "0, 2 ,+0,1,0,  1   2 3 ,5,0 0 0,102,4,two,9,1.5,0\n"  // a row of the 3D file
      "0,3,0,0,0,1 1 1,1,1 1 1,100,1,first\n"
      "1,3x,0dt,0,0,2 2 2,1,2 2 2,100,1,later\n"  // numbers read for their leading digits
      "1,77,0,0,0,2 2 2,1,2 2 2,100,1,not here\n"
      "0,4,0,0,0,3 3 3,1,3 3 3,100,1,last";  // no line end
  Messages messages;
  const LayersCsvReadResult r = Read(text, layers, messages);
  ASSERT_TRUE(r.applied) << messages.All();
  // Six data rows: one, two, first, later, 77 and last. Layer 77 is the only one that matches no
  // entry.
  EXPECT_EQ(r.rows, 6);
  EXPECT_EQ(r.rowsUnmatched, 1);
  EXPECT_EQ(messages.All(), "1 row names a layer that this layout does not have; it was skipped.\n");
  // An unmatched row never adds an entry to the map.
  EXPECT_EQ(layers.map.size(), 5u);

  const LayerStatus& one = layers.At(1, 0);
  // The expectations show that only an exact "0" turns a flag off: "yes", " 0" and an empty field
  // all turn it on.
  EXPECT_TRUE(one.visible);
  EXPECT_TRUE(one.fillSolid);  // " 0" is not "0"
  EXPECT_TRUE(one.drawHatch);  // nor is an empty field
  EXPECT_TRUE(one.fillColor.SameRgb(LayerColour::Rgb(10, 20, 30)));
  EXPECT_TRUE(one.solidBrush.SameRgb(LayerColour::Rgb(10, 20, 30)));
  // A colour read from the file is fully opaque.
  EXPECT_EQ(one.fillColor.alpha, 255);
  EXPECT_EQ(one.patternIndex, 2);
  EXPECT_TRUE(one.outlineColor.SameRgb(LayerColour::Rgb(40, 50, 60)));
  EXPECT_EQ(one.outlineType, 101u);
  EXPECT_EQ(one.outlineWidth, 3u);
  EXPECT_EQ(one.description, "one");

  const LayerStatus& two = layers.At(2, 0);
  EXPECT_FALSE(two.visible);
  EXPECT_TRUE(two.fillSolid);
  EXPECT_FALSE(two.drawHatch);
  EXPECT_TRUE(two.fillColor.SameRgb(LayerColour::Rgb(1, 2, 3)));
  EXPECT_EQ(two.patternIndex, 5);
  EXPECT_EQ(two.description, "two");
  // Columns after the eleventh are ignored.
  EXPECT_EQ(two.zOrder, 0u);  // the 3D columns are not this file's

  EXPECT_TRUE(layers.At(3, 0).visible);  // the later row wins
  EXPECT_EQ(layers.At(3, 0).description, "later");
  EXPECT_FALSE(layers.At(4, 0).visible);  // a last row without a line end counts
  EXPECT_TRUE(layers.At(5, 0).visible);   // no row: unchanged
  EXPECT_EQ(layers.At(5, 0).description, "");

  // Layer 3 is matched twice but listed once. The list keeps the order in which entries first
  // changed: 1, 2, 3, 4.
  ASSERT_EQ(r.changed.size(), 4u);
  EXPECT_EQ(r.changed[0], &layers.At(1, 0));
  EXPECT_EQ(r.changed[3], &layers.At(4, 0));
}

TEST(LayersCsv, BadRowsAreSkippedWithOneNoticeAndTheRestApplied) {
  const std::string good = "0,1,0,0,0,1 2 3,4,5 6 7,100,1,good\n";
  struct Case {
    std::string row;
    const char* reason;
  };
  // Each case fails for a different reason: field count, a non-number, a range error, a colour
  // without three numbers, an open quote, or binary bytes.
  const Case cases[] = {
      {"1,1,0,0,0,1 2 3,4,5 6 7,100,1\n", "10 fields where 11 are needed"},
      {"1,abc,0,0,0,1 2 3,4,5 6 7,100,1,\n", "Layer#: \"abc\" is not a whole number"},
      {"1,x12,0,0,0,1 2 3,4,5 6 7,100,1,\n", "Layer#: \"x12\" is not a whole number"},
      {"1,,0,0,0,1 2 3,4,5 6 7,100,1,\n", "Layer#: \"\" is not a whole number"},
      {"1,65536,0,0,0,1 2 3,4,5 6 7,100,1,\n", "Layer#: \"65536\" is outside 0 to 65535"},
      {"1,-1,0,0,0,1 2 3,4,5 6 7,100,1,\n", "Layer#: \"-1\" is outside 0 to 65535"},
      {"1,99999999999999999999999,0,0,0,1 2 3,4,5 6 7,100,1,\n", "is outside 0 to 65535"},
      {"1,0,70000,0,0,1 2 3,4,5 6 7,100,1,\n", "DataType: \"70000\" is outside 0 to 65535"},
      {"1,1,0,0,0,1 2,4,5 6 7,100,1,\n", "Fill Color: \"1 2\" does not begin with three whole numbers"},
      {"1,1,0,0,0,1x 2 3,4,5 6 7,100,1,\n", "Fill Color: \"1x 2 3\" does not begin with three whole numbers"},
      {"1,1,0,0,0,1 2 3,x,5 6 7,100,1,\n", "Fill Pattern Id: \"x\" is not a whole number"},
      {"1,1,0,0,0,1 2 3,4,5 6 a,100,1,\n", "Outline Color: \"5 6 a\""},
      {"1,1,0,0,0,1 2 3,4,5 6 7,100,1,\"open\n", "a double quote is left open"},
      {"junk\n", "1 fields where 11 are needed"},
      {std::string("\x00\x01\x02,\xff\n", 6), "2 fields where 11 are needed"},
  };
  // Each case is read on its own, with a fresh map and a fresh collector.
  for (const Case& c : cases) {
    // The bad row is line 2, between a good row for layer 1 and one for 2.
    Layers layers{{1, 0}, {2, 0}};
    Messages messages;
    // The good rows come before and after the bad one, so the test shows that a skipped line
    // neither stops the read nor takes the next line with it.
    const LayersCsvReadResult r = Read(good + c.row + "0,2,0,0,0,9 9 9,4,5 6 7,100,1,two\n", layers, messages);
    EXPECT_TRUE(r.applied) << c.reason;
    EXPECT_EQ(r.rows, 2) << c.reason;
    EXPECT_EQ(r.rowsSkipped, 1) << c.reason;
    ASSERT_EQ(messages.texts.size(), 1u) << messages.All();
    EXPECT_EQ(messages.texts[0].rfind("layers.csv: 1 line was skipped (line 2); the other rows were applied.\nline 2: ", 0),
              0u)
        << messages.All();
    EXPECT_NE(messages.texts[0].find(c.reason), std::string::npos) << messages.All();
    // The first good row set Visible to 0, so this proves the row before the bad one was applied.
    EXPECT_FALSE(layers.At(1, 0).visible) << c.reason;
    EXPECT_EQ(layers.At(2, 0).description, "two") << c.reason;
    EXPECT_EQ(r.changed.size(), 2u);
  }
}

// Fields read the way the file's own rule reads them, each row on an entry
// whose values are known: what the field gives, or what the entry keeps.
TEST(LayersCsv, FieldRulesTakeLowBytesAndKeepWhatIsNotGiven) {
  // Each case gives the four fields and the values the entry must hold after the row is read.
  struct Case {
    std::string fill, pattern, type, width;
    LayerColour colour;
    int patternIndex;
    uint32_t outlineType, outlineWidth;
  };
  // The entry before each row: pattern 4, type 102, width 3.
  const Case cases[] = {
      {"300 0 -1", "5", "103", "2", LayerColour::Rgb(44, 0, 255), 5, 103, 2},
      {"256 511 -256", "21", "104", "0", LayerColour::Rgb(0, 255, 0), 21, 104, 0},
      {"1 2 3", "22", "abc", "", LayerColour::Rgb(1, 2, 3), 4, 102, 3},       // kept
      {"1 2 3", "-1", "99", "-1", LayerColour::Rgb(1, 2, 3), 4, 102, 3},      // kept
      {"1 2 3", "0", "105", "40000", LayerColour::Rgb(1, 2, 3), 0, 102, 3},  // kept
      {"1 2 3", "3", "106", "7px", LayerColour::Rgb(1, 2, 3), 3, 106, 7},     // none; leading number
      {"1 2 3", "3", " 101 dots", " +9", LayerColour::Rgb(1, 2, 3), 3, 101, 9},
      // Every numeric field is read for the number it begins with.
      {"1 2 3 4", "5x", "103;", "3px", LayerColour::Rgb(1, 2, 3), 5, 103, 3},
      {" 7\t8  9blue", "2 3", "100", "1.9", LayerColour::Rgb(7, 8, 9), 2, 100, 1},
  };
  // Each row is read into a fresh entry with pattern 4 set. By the expectations, fill numbers keep
  // their low byte (300 gives 44, -1 gives 255), while a pattern, type or width that cannot be
  // used leaves the old value in place without any notice.
  for (const Case& c : cases) {
    Layers layers{{1, 0}};
    LayerStatus& e = layers.At(1, 0);
    e.patternIndex = 4;
    e.outlineType = kOutlineLongDash;
    e.outlineWidth = 3;
    Messages messages;
    // Only the fill, pattern, outline type and width fields vary; the rest of the row stays fixed.
    const std::string row =
        "1,1,0,0,0," + c.fill + "," + c.pattern + ",5 6 7," + c.type + "," + c.width + ",d\n";
    const LayersCsvReadResult r = Read(row, layers, messages);
    ASSERT_TRUE(r.applied) << row << messages.All();
    EXPECT_TRUE(messages.texts.empty()) << messages.All();
    EXPECT_TRUE(e.fillColor.SameRgb(c.colour)) << row;
    EXPECT_TRUE(e.solidBrush.SameRgb(c.colour)) << row;
    EXPECT_EQ(e.patternIndex, c.patternIndex) << row;
    EXPECT_EQ(e.outlineType, c.outlineType) << row;
    EXPECT_EQ(e.outlineWidth, c.outlineWidth) << row;
  }
}

// Each case ends with the read not applied, no entry changed and exactly one notice.
TEST(LayersCsv, FilesWithNothingToApplyChangeNothingAndSayWhy) {
  const std::string good = "1,1,0,0,0,1 2 3,4,5 6 7,100,1,good\n";
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"", "layers.csv holds no layer rows; no layer was changed."},
      {"Visible, Layer#\n// nothing\n", "layers.csv holds no layer rows; no layer was changed."},
      {"1,2,3\nVisible\n1,2,3\n", "layers.csv: 2 lines were skipped (lines 1, 3); no layer was changed."},
      {good + std::string(70000, 'x') + "\n" + good, "layers.csv line 2: longer than 65536 characters"},
  };
  for (const Case& c : cases) {
    Layers layers{{1, 0}};
    Messages messages;
    const LayersCsvReadResult r = Read(c.text, layers, messages);
    EXPECT_FALSE(r.applied) << c.message;
    EXPECT_TRUE(r.changed.empty());
    ASSERT_EQ(messages.texts.size(), 1u) << messages.All();
    EXPECT_EQ(messages.texts[0].rfind(c.message, 0), 0u) << messages.All();
    EXPECT_NE(messages.All().find("no layer was changed"), std::string::npos) << messages.All();
    // The entry must still equal a newly created default, so nothing was written to it even in
    // part.
    std::unique_ptr<LayerStatus> fresh(CreateDefaultLayerStatus(1, 0));
    ExpectSame(layers.At(1, 0), *fresh);
  }
}

TEST(LayersCsv, RowsMatchTheirPairNotJustTheLayerKey) {
  // Layer 0, datatype 257 has the layer key of layer 1, datatype 0.
  Layers layers{{1, 0}};
  Messages messages;
  // Only the datatype differs from the map's entry, and the row is counted as unmatched rather
  // than applied to (1,0).
  const LayersCsvReadResult r = Read("0,0,257,0,0,1 2 3,4,5 6 7,100,1,\n", layers, messages);
  EXPECT_TRUE(r.applied);
  EXPECT_EQ(r.rowsUnmatched, 1);
  EXPECT_TRUE(layers.At(1, 0).visible);
  EXPECT_EQ(layers.map.size(), 1u);
}

TEST(LayersCsv, ManySkippedLinesMakeOneNoticeWithTheFirstReasons) {
  std::string text;
  // Sixty three-field lines, each skipped, ahead of one good row that sets layer 1 hidden.
  for (int i = 0; i < 60; ++i) text += "1,2,3\n";
  text += "0,1,0,0,0,1 2 3,4,5 6 7,100,1,\n";
  Layers layers{{1, 0}};
  Messages messages;
  const LayersCsvReadResult r = Read(text, layers, messages);
  EXPECT_TRUE(r.applied);
  EXPECT_EQ(r.rowsSkipped, 60);
  EXPECT_FALSE(layers.At(1, 0).visible);
  ASSERT_EQ(messages.texts.size(), 1u);
  const std::string& notice = messages.texts[0];
  // The line list stops after the fiftieth number and ends with "...".
  EXPECT_EQ(notice.rfind("layers.csv: 60 lines were skipped (lines 1, 2, 3, ", 0), 0u) << notice;
  EXPECT_NE(notice.find(", 50, ...); the other rows were applied."), std::string::npos) << notice;
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 10) << notice;  // ten reasons
}

// Every failure comes back as a false or not-applied result plus one notice in the form "Error
// opening file:" followed directly by the path.
TEST(LayersCsv, FilesThatCannotBeOpenedOrWrittenAreReported) {
  TempDir dir;
  Layers layers{{1, 0}};
  Messages messages;
  const std::string missing = dir.Path("missing.csv");
  EXPECT_FALSE(ReadLayersCsv(missing, layers.map, messages.Sink()).applied);
  // A directory path cannot be read as a file either.
  EXPECT_FALSE(ReadLayersCsv(dir.Root(), layers.map, messages.Sink()).applied);
  EXPECT_FALSE(WriteLayersCsv(dir.Path("no/such/folder.csv"), layers.map, messages.Sink()));
  ASSERT_EQ(messages.texts.size(), 3u);
  EXPECT_EQ(messages.texts[0], "Error opening file:" + missing);
  EXPECT_EQ(messages.texts[1], "Error opening file:" + dir.Root());
  EXPECT_EQ(messages.texts[2], "Error opening file:" + dir.Path("no/such/folder.csv"));

  // A full disk is not success.
  if (FILE* full = fopen("/dev/full", "w")) {
    // The device opens for writing but fails once data is written, so this checks the write error,
    // not the open error.
    fclose(full);
    messages.texts.clear();
    EXPECT_FALSE(WriteLayersCsv("/dev/full", layers.map, messages.Sink()));
    EXPECT_EQ(messages.All(), "Error writing file:/dev/full\n");
  }
}

// ParseCsvInteger takes the text, a field name for messages, an inclusive range, the output and an
// error string. By the cases below it skips surrounding whitespace, allows one sign and reads the
// leading digits.
TEST(CsvFields, NumbersAndFloats) {
  std::string error;
  int64_t v = 0;
  EXPECT_TRUE(ParseCsvInteger(" -12\t", "N", -20, 20, v, error));
  EXPECT_EQ(v, -12);
  EXPECT_TRUE(ParseCsvInteger("+7", "N", -20, 20, v, error));
  EXPECT_EQ(v, 7);
  EXPECT_FALSE(ParseCsvInteger("-", "N", -20, 20, v, error));
  // Text after the leading number is ignored, so "1 2" gives 1.
  EXPECT_TRUE(ParseCsvInteger("1 2", "N", -20, 20, v, error));  // the leading number
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(ParseCsvInteger("-3x", "N", -20, 20, v, error));
  EXPECT_EQ(v, -3);
  EXPECT_FALSE(ParseCsvInteger("x3", "N", -20, 20, v, error));
  EXPECT_FALSE(ParseCsvInteger("+-3", "N", -20, 20, v, error));
  // A value too large to hold is reported as out of range, not as a non-number.
  EXPECT_FALSE(ParseCsvInteger("-99999999999999999999", "N", -20, 20, v, error));
  EXPECT_EQ(error, "N: \"-99999999999999999999\" is outside -20 to 20");

  // ParseCsvFloat follows the same leading-number rule, but rejects nan, inf and values beyond
  // float range such as 1e39.
  float f = 0;
  EXPECT_TRUE(ParseCsvFloat(" 1.5 ", "H", f, error));
  EXPECT_EQ(f, 1.5f);
  EXPECT_TRUE(ParseCsvFloat("-2e-3", "H", f, error));
  EXPECT_EQ(f, -2e-3f);
  EXPECT_TRUE(ParseCsvFloat("1.5mm", "H", f, error));
  EXPECT_EQ(f, 1.5f);
  EXPECT_TRUE(ParseCsvFloat(" 2 3", "H", f, error));
  EXPECT_EQ(f, 2.0f);
  for (const char* bad : {"", "abc", "x1.5", "+-1", "nan", "inf", "1e39"}) {
    EXPECT_FALSE(ParseCsvFloat(bad, "H", f, error)) << bad;
  }
  EXPECT_EQ(FormatCsvFloat(0.1f), "0.1");
  EXPECT_EQ(FormatCsvFloat(2.0f), "2");
  // FormatCsvFloat writes the shortest text, so 0.1f gives "0.1", and every sample, including the
  // largest float and 2^24 - 1, reads back to the same value.
  for (float x : {1.2345678f, 3.4028235e38f, 1e-30f, -0.0f, 16777215.0f}) {
    ASSERT_TRUE(ParseCsvFloat(FormatCsvFloat(x), "H", f, error)) << x;
    EXPECT_EQ(f, x);
  }
}

}  // namespace
