#include "layers/core/CsvFields.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The field as the user should see it in a message: quoted, cut when long.
std::string Shown(std::string_view field) {
  constexpr size_t kShown = 40;
  std::string s = "\"";
  s.append(field.substr(0, kShown));
  if (field.size() > kShown) s += "...";
  return s + "\"";
}

// A whole number; out-of-range numbers saturate at the 64-bit limits, so that
// the caller's range check rejects them.
bool ReadInteger(std::string_view s, int64_t& value) {
  s = Trim(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (end != s.data() + s.size()) {
    // Digits too many for 64 bits still make a number; anything else does not.
    for (const char* p = end; p != s.data() + s.size(); ++p) {
      if (*p < '0' || *p > '9') return false;
    }
  }
  if (ec == std::errc::result_out_of_range || magnitude > uint64_t(std::numeric_limits<int64_t>::max())) {
    value = negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  } else {
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  }
  return true;
}

// The number at the start of s: blanks, an optional sign and digits, as "%d"
// reads it; s is left just after the digits. False, with s untouched, when s
// does not begin with a number.
bool TakeLeadingInteger(std::string_view& s, int64_t& value) {
  std::string_view rest = s;
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  size_t end = (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) ? 1 : 0;
  const size_t first = end;
  while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
  if (end == first || !ReadInteger(rest.substr(0, end), value)) return false;
  s = rest.substr(end);
  return true;
}

}  // namespace

bool ReadCsvLeadingInteger(const std::string& field, int64_t& value) {
  std::string_view s = field;
  return TakeLeadingInteger(s, value);
}

bool ParseCsvInteger(const std::string& field, const char* column, int64_t lo, int64_t hi, int64_t& value,
                     std::string& error) {
  int64_t v = 0;
  std::string_view s = field;
  if (!TakeLeadingInteger(s, v)) {
    error = std::string(column) + ": " + Shown(field) + " is not a whole number";
    return false;
  }
  if (v < lo || v > hi) {
    error = std::string(column) + ": " + Shown(Trim(field)) + " is outside " + std::to_string(lo) + " to " +
            std::to_string(hi);
    return false;
  }
  value = v;
  return true;
}

bool ParseCsvFloat(const std::string& field, const char* column, float& value, std::string& error) {
  std::string_view s = field;
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  if (!s.empty() && s.front() == '+' && (s.size() < 2 || s[1] != '-')) s.remove_prefix(1);
  // The number the field begins with ("1.5mm" is 1.5), as "%f" reads it.
  float v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec == std::errc::invalid_argument) {
    error = std::string(column) + ": " + Shown(field) + " is not a number";
    return false;
  }
  if (ec == std::errc::result_out_of_range || !std::isfinite(v)) {
    error = std::string(column) + ": " + Shown(Trim(field)) + " is out of range";
    return false;
  }
  value = v;
  return true;
}

bool ParseCsvColour(const std::string& field, const char* column, LayerColour& colour, std::string& error) {
  // Three numbers one after the other, as "%d %d %d" reads them; whatever
  // follows the third is not looked at ("1 2 3 4" is 1 2 3).
  int64_t rgb[3] = {0, 0, 0};
  std::string_view rest = field;
  for (int64_t& component : rgb) {
    if (!TakeLeadingInteger(rest, component)) {
      error = std::string(column) + ": " + Shown(field) + " does not begin with three whole numbers";
      return false;
    }
  }
  auto low = [](int64_t v) { return static_cast<uint8_t>(static_cast<uint64_t>(v) & 0xFF); };
  colour = LayerColour::Rgb(low(rgb[0]), low(rgb[1]), low(rgb[2]));
  return true;
}

std::string FormatCsvColour(const LayerColour& colour) {
  return std::to_string(colour.red) + " " + std::to_string(colour.green) + " " + std::to_string(colour.blue);
}

std::string FormatCsvFloat(float value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string FormatCsvText(const std::string& text) {
  std::string plain = text;
  for (char& c : plain) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (plain.find(',') == std::string::npos && (plain.empty() || plain.front() != '"')) return plain;
  std::string quoted = "\"";
  for (char c : plain) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

bool IsCsvSkippedLine(const std::string& line) {
  if (line.find_first_not_of(" \t,") == std::string::npos) return true;
  if (line.compare(0, 2, "//") == 0) return true;
  static const char kHeader[] = "visible";
  if (line.size() < sizeof kHeader - 1) return false;
  for (size_t k = 0; k + 1 < sizeof kHeader; ++k) {
    const char c = line[k];
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kHeader[k]) return false;
  }
  return true;
}

void SkipCsvByteOrderMark(std::istream& in) {
  std::streambuf* buf = in.rdbuf();
  if (!buf || buf->sgetc() != 0xEF) return;
  char bom[3];
  const std::streamsize got = buf->sgetn(bom, 3);
  if (got == 3 && bom[1] == '\xBB' && bom[2] == '\xBF') return;
  for (std::streamsize i = got; i > 0; --i) buf->sungetc();
}
