/*
 * Tests the CSV tokenizer that reads from an input stream. ReadLine fetches one line and splits it
 * into fields, which FieldCount and GetField then hand out. SplitLine splits the current line
 * again and returns its field count. The cases cover quoting, including doubled quotes and a quote
 * left open at the end of a line, every kind of line end, a delimiter set of several characters, a
 * length limit that cuts a line and resumes after it, and a null stream.
 */
#include "layers/core/CSVTokenizer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Collects the current line's fields in order through GetField, so one comparison checks both the
// count and the texts.
std::vector<std::string> Fields(const CCSVTokenizer& t) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < t.FieldCount(); ++i) out.push_back(t.GetField(i));
  return out;
}

// Every line of text with the result ReadLine gave for it.
std::vector<std::pair<std::string, bool>> Lines(const std::string& text) {
  std::istringstream in(text);
  CCSVTokenizer t(&in, ",");
  std::vector<std::pair<std::string, bool>> out;
  std::string line;
  // The cap of 100 reads stops the loop if the tokenizer never reports the end; the last pair is
  // the one that carried false.
  for (int guard = 0; guard < 100; ++guard) {
    const bool more = t.ReadLine(line);
    out.emplace_back(line, more);
    if (!more) break;
  }
  return out;
}

TEST(CSVTokenizer, SplitsLinesIntoFields) {
  struct Case {
    const char* line;
    std::vector<std::string> fields;
    bool quoteLeftOpen;
  };
  // A quote inside a field is kept as it is ("a\"b"), and text after a closing quote joins the
  // field ("\"ab\"cd" gives abcd). An unclosed quote swallows the delimiters up to the line end
  // and sets QuoteLeftOpen.
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}, false},
      {"a,,c", {"a", "", "c"}, false},
      {"a,b,", {"a", "b", ""}, false},
      {",", {"", ""}, false},
      {"", {}, false},
      {"\"x,y\",z", {"x,y", "z"}, false},
      {"\"say \"\"hi\"\"\",2", {"say \"hi\"", "2"}, false},
      {"\"ab\"cd,e", {"abcd", "e"}, false},
      {"\"ab\"cd", {"abcd"}, false},
      {"\"\"", {""}, false},
      {"a\"b,c", {"a\"b", "c"}, false},
      {"\"ab,c", {"ab,c"}, true},
      {"x,\"", {"x", ""}, true},
      {"tab\there", {"tab\there"}, false},
  };
  for (const Case& c : cases) {
    std::istringstream in(std::string(c.line) + "\n");
    CCSVTokenizer t(&in, ",");
    std::string line;
    EXPECT_TRUE(t.ReadLine(line)) << c.line;
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(Fields(t), c.fields) << c.line;
    EXPECT_EQ(t.QuoteLeftOpen(), c.quoteLeftOpen) << c.line;
    // Splitting the line a second time must give the same fields, so splitting does not depend on
    // state that ReadLine leaves behind.
    EXPECT_EQ(t.SplitLine(), static_cast<int32_t>(c.fields.size())) << c.line;
    EXPECT_EQ(Fields(t), c.fields) << c.line;
  }
}

TEST(CSVTokenizer, EveryKindOfLineEndEndsOneLine) {
  using L = std::vector<std::pair<std::string, bool>>;
  // \r\n counts as one line end and a lone \r as another; the final line has no end, so it comes
  // back as "4" with false.
  EXPECT_EQ(Lines("1\r\n2\r3\n4"), (L{{"1", true}, {"2", true}, {"3", true}, {"4", false}}));
  EXPECT_EQ(Lines("a\n"), (L{{"a", true}, {"", false}}));
  EXPECT_EQ(Lines("a\r"), (L{{"a", true}, {"", false}}));
  // "\n\r\n" gives two empty lines, and the end of the input then comes as a third, empty read.
  EXPECT_EQ(Lines("\n\r\n"), (L{{"", true}, {"", true}, {"", false}}));
  EXPECT_EQ(Lines(""), (L{{"", false}}));
}

TEST(CSVTokenizer, FieldsOutsideTheCurrentLineAreEmpty) {
  std::istringstream in("a,b,c,d\nx\n");
  CCSVTokenizer t(&in, ",");
  std::string line;
  ASSERT_TRUE(t.ReadLine(line));
  EXPECT_EQ(t.GetField(3), "d");
  ASSERT_TRUE(t.ReadLine(line));
  EXPECT_EQ(t.FieldCount(), 1);
  EXPECT_EQ(t.GetField(0), "x");
  EXPECT_EQ(t.GetField(-1), "");
  // Indices at or beyond the shorter line's count give empty text, even though the previous line
  // had a field there.
  EXPECT_EQ(t.GetField(1), "");  // "b" of the longer line is not handed out
  EXPECT_EQ(t.GetField(3), "");
}

TEST(CSVTokenizer, DelimiterSetHoldsSeveralCharacters) {
  std::istringstream in("a;b,c\n");
  CCSVTokenizer t(&in, ",;");
  std::string line;
  t.ReadLine(line);
  EXPECT_EQ(Fields(t), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CSVTokenizer, LongLineStopsAtTheLimit) {
  std::istringstream in("abcd\nabcdefg\nxy");
  // With a limit of 4, "abcd" fits exactly. "abcdefg" is cut to "abcd" and sets LineTooLong, and
  // the next read gives the rest, "efg", with the flag cleared.
  CCSVTokenizer t(&in, ",", 4);
  std::string line;
  EXPECT_TRUE(t.ReadLine(line));  // exactly at the limit
  EXPECT_EQ(line, "abcd");
  EXPECT_FALSE(t.LineTooLong());
  t.ReadLine(line);
  EXPECT_EQ(line, "abcd");
  EXPECT_TRUE(t.LineTooLong());
  t.ReadLine(line);  // the caller may go on: the rest comes as a line
  EXPECT_EQ(line, "efg");
  EXPECT_FALSE(t.LineTooLong());
  EXPECT_FALSE(t.ReadLine(line));
  EXPECT_EQ(line, "xy");
}

// With no stream, ReadLine clears the caller's line, returns false and leaves no fields.
TEST(CSVTokenizer, NoStreamGivesNoLines) {
  CCSVTokenizer t(nullptr, ",");
  std::string line = "old";
  EXPECT_FALSE(t.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(t.FieldCount(), 0);
}

}  // namespace
