/*
 * Reads raw bytes from the stream's buffer into the current line, stopping at a line end or the
 * length limit, then splits that line into reused field slots; ReadLine must come before GetField
 * or FieldCount describe a line.
 */
#include "layers/core/CSVTokenizer.h"

#include <utility>

namespace {
constexpr char kQuote = '"';
}

CCSVTokenizer::CCSVTokenizer(std::istream* input, std::string delimiters, size_t maxLineLength)
    : m_input(input), m_delimiters(std::move(delimiters)), m_maxLineLength(maxLineLength) {}

bool CCSVTokenizer::ReadLine(std::string& line) {
  m_line.clear();
  m_lineTooLong = false;
  std::streambuf* in = m_input ? m_input->rdbuf() : nullptr;
  bool ended = false;  // a line end was met
  if (in) {
    using Traits = std::streambuf::traits_type;
    for (;;) {
      if (m_line.size() >= m_maxLineLength) {
        // Stop here so that input without line ends cannot grow the line
        // without bound; a line end right at the limit still counts.
        const int next = in->sgetc();
        // With a limit of 4, "abcd" followed by a newline is not too long: the newline is next, so
        // the loop goes on and consumes it.
        m_lineTooLong = next != '\r' && next != '\n' && next != Traits::eof();
        if (m_lineTooLong) {
          // A cut line reports a line end so the caller keeps reading; the rest stays in the
          // stream as the next line.
          ended = true;
          break;
        }
      }
      const int c = in->sbumpc();
      if (c == Traits::eof()) break;
      if (c == '\n') {
        ended = true;
        break;
      }
      if (c == '\r') {
        // CR LF is one line end; anything else after a CR starts the next line.
        if (in->sgetc() == '\n') in->sbumpc();
        ended = true;
        break;
      }
      m_line.push_back(static_cast<char>(c));
    }
  }
  // A last line without a line end is still split, so its fields are available when false is
  // returned.
  SplitLine();
  line = m_line;
  return ended;
}

int32_t CCSVTokenizer::SplitLine() {
  m_fieldCount = 0;
  m_quoteLeftOpen = false;
  if (m_line.empty()) return 0;
  size_t pos = 0;
  for (;;) {
    // Slots grow only when a line has more fields than any before.
    if (static_cast<size_t>(m_fieldCount) == m_fields.size()) m_fields.emplace_back();
    std::string& field = m_fields[static_cast<size_t>(m_fieldCount)];
    size_t end;
    if (pos < m_line.size() && m_line[pos] == kQuote) {
      end = ReadQuotedField(m_line, field, pos + 1);
    } else {
      end = m_line.find_first_of(m_delimiters, pos);
      if (end == std::string::npos) end = m_line.size();
      field.assign(m_line, pos, end - pos);
    }
    ++m_fieldCount;
    // A trailing delimiter adds one empty field: "a," splits into "a" and an empty field.
    if (end >= m_line.size()) break;
    pos = end + 1;
  }
  return m_fieldCount;
}

std::string CCSVTokenizer::GetField(int32_t index) const {
  if (index < 0 || index >= m_fieldCount) return std::string();
  return m_fields[static_cast<size_t>(index)];
}

size_t CCSVTokenizer::ReadQuotedField(const std::string& line, std::string& text, size_t start) {
  text.clear();
  size_t pos = start;
  for (;;) {
    if (pos >= line.size()) {
      m_quoteLeftOpen = true;
      return line.size();
    }
    const char c = line[pos];
    if (c == kQuote) {
      if (pos + 1 < line.size() && line[pos + 1] == kQuote) {
        text.push_back(kQuote);
        pos += 2;
        continue;
      }
      ++pos;  // the closing quote
      break;
    }
    text.push_back(c);
    ++pos;
  }
  // Text between the closing quote and the next delimiter is kept: a field written "ab" followed
  // by c, then a comma, yields abc.
  size_t end = line.find_first_of(m_delimiters, pos);
  if (end == std::string::npos) end = line.size();
  text.append(line, pos, end - pos);
  return end;
}
