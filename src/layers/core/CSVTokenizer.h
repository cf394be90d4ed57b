// Reads a text stream one line at a time and splits each line into fields at
// a set of delimiter characters. A field that begins with a double quote runs
// to the closing quote (two quotes in a row stand for one) and takes the text
// up to the next delimiter after it. CR LF, CR alone and LF alone each end a
// line. The tokenizer knows nothing of columns: callers ask for field n.
#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class CCSVTokenizer {
 public:
  // Lines longer than this are cut (LineTooLong) unless the caller asks for
  // another limit.
  static constexpr size_t kDefaultMaxLineLength = size_t(1) << 20;

  // The stream is not owned: the caller opens it first and closes it after.
  CCSVTokenizer(std::istream* input, std::string delimiters, size_t maxLineLength = kDefaultMaxLineLength);

  // Reads and splits the next line and copies it into line. False when the end
  // of the input was met before a line end: a last line without a line end is
  // still returned and split. A line longer than the limit stops after the
  // limit with LineTooLong set and the rest of it left in the stream.
  bool ReadLine(std::string& line);
  // Splits the current line again and returns its field count; an empty line
  // has no fields.
  int32_t SplitLine();
  // Field index of the current line, or empty when there is no such field.
  std::string GetField(int32_t index) const;
  int32_t FieldCount() const { return m_fieldCount; }
  // Reads a quoted field of line from start (just after the opening quote)
  // into text and returns the position of the delimiter that ends it, or the
  // line's length.
  size_t ReadQuotedField(const std::string& line, std::string& text, size_t start);

  // Whether the last line read was cut at the limit.
  bool LineTooLong() const { return m_lineTooLong; }
  // Whether the last split met a quoted field without its closing quote (the
  // field then runs to the end of the line).
  bool QuoteLeftOpen() const { return m_quoteLeftOpen; }

 private:
  std::istream* m_input;
  std::string m_line;
  // Slots are reused from line to line; those at or past m_fieldCount hold
  // texts of earlier lines and are never handed out.
  std::vector<std::string> m_fields;
  int32_t m_fieldCount = 0;
  std::string m_delimiters;
  size_t m_maxLineLength;
  bool m_lineTooLong = false;
  bool m_quoteLeftOpen = false;
};
