/*
 * Writes and reads the layers CSV format. Writing puts one row of eleven fields per entry, in key
 * order, under kLayersCsvHeader. Reading splits each line, parses it into LayerCsvColumns and
 * applies those columns to the entry of their pair. ReadCsvRows drives the lines, stops at once on
 * an over-long line, and gathers skipped lines into one notice. ReadCsvFile and WriteCsvFile wrap
 * the stream functions with opening a file and reporting errors through the optional sink.
 */
#include "layers/core/LayersCsv.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "layers/core/CsvFields.h"

// The field order here matches FormatLayerColumns and the field indices 0 to 10 that
// ParseLayerColumns reads.
const char* const kLayersCsvHeader =
    "Visible, Layer#, DataType, Fill Solid Color, Draw Hatch, Fill Color, Fill Pattern Id,"
    "Outline Color, Outline Type, Outline Width, Description\n";

namespace {

// Skipped lines whose reason a notice gives, and line numbers it lists.
constexpr int kMaxReportedLines = 10;
// The first limit caps the detail lines; this one caps the line numbers listed before "...".
constexpr int kMaxListedLines = 50;

const char* Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

int64_t ReadCsvOutlineType(const std::string& field) {
  int64_t v = 0;
  // -1 means "keep the entry's type". For example, "102" gives 102, while "105" and "abc" give -1.
  return ReadCsvLeadingInteger(field, v) && IsDrawableOutlineType(v) ? v : -1;
}

int64_t ReadCsvOutlineWidth(const std::string& field) {
  int64_t v = 0;
  // For example, "0" is kept as 0, while "40000" exceeds 0x7FFF (32767) and gives -1, which keeps
  // the old width.
  return ReadCsvLeadingInteger(field, v) && v >= 0 && v <= kMaxDrawnOutlineWidth ? v : -1;
}

std::string FormatLayerColumns(const LayerStatus& s) {
  std::string row;
  row += Flag(s.visible);
  row += ',' + std::to_string(s.layer);
  row += ',' + std::to_string(s.datatype);
  row += ',';
  row += Flag(s.fillSolid);
  row += ',';
  row += Flag(s.drawHatch);
  row += ',' + FormatCsvColour(s.fillColor);
  // An entry without a pattern is written as 0. Reading that back leaves it without one, because
  // ApplyLayerColumns only changes an existing pattern.
  row += ',' + std::to_string(s.HasPattern() ? s.patternIndex : 0);
  row += ',' + FormatCsvColour(s.outlineColor);
  row += ',' + std::to_string(s.outlineType);
  row += ',' + std::to_string(s.outlineWidth);
  row += ',';
  // Having no description leaves the last field empty.
  if (s.description) row += FormatCsvText(*s.description);
  return row;
}

// Only the layer, datatype, both colours and an unparsable pattern id reject the row. Flags, type,
// width and description always parse; the latter three fall back to -1 or empty.
bool ParseLayerColumns(const CCSVTokenizer& row, LayerCsvColumns& out, std::string& error) {
  int64_t v = 0;
  out.visible = ReadCsvFlag(row.GetField(0));
  if (!ParseCsvInteger(row.GetField(1), "Layer#", 0, kMaxLayerNumber, v, error)) return false;
  out.layer = static_cast<uint16_t>(v);
  if (!ParseCsvInteger(row.GetField(2), "DataType", 0, kMaxLayerNumber, v, error)) return false;
  out.datatype = static_cast<uint16_t>(v);
  out.fillSolid = ReadCsvFlag(row.GetField(3));
  out.drawHatch = ReadCsvFlag(row.GetField(4));
  if (!ParseCsvColour(row.GetField(5), "Fill Color", out.fillColor, error)) return false;
  // Any integer is accepted here, so a pattern id out of range does not skip the row; it just
  // becomes -1 below.
  if (!ParseCsvInteger(row.GetField(6), "Fill Pattern Id", INT64_MIN, INT64_MAX, v, error)) return false;
  out.patternId = v >= 0 && v < kPatternCount ? static_cast<int>(v) : -1;  // else the pattern stays
  if (!ParseCsvColour(row.GetField(7), "Outline Color", out.outlineColor, error)) return false;
  out.outlineType = ReadCsvOutlineType(row.GetField(8));
  out.outlineWidth = ReadCsvOutlineWidth(row.GetField(9));
  out.description = row.GetField(10);
  return true;
}

void ApplyLayerColumns(const LayerCsvColumns& c, LayerStatus& s) {
  s.visible = c.visible;
  s.fillSolid = c.fillSolid;
  s.drawHatch = c.drawHatch;
  s.fillColor = c.fillColor;
  // The solid brush follows the fill colour, as it does when an entry is created.
  s.solidBrush = c.fillColor;
  // An entry without a pattern stays without one.
  if (s.HasPattern() && c.patternId >= 0) s.patternIndex = c.patternId;
  s.outlineColor = c.outlineColor;
  if (c.outlineType >= 0) s.outlineType = static_cast<uint32_t>(c.outlineType);
  if (c.outlineWidth >= 0) s.outlineWidth = static_cast<uint32_t>(c.outlineWidth);
  // An empty description field keeps the old text, so a file can never clear a description.
  if (!c.description.empty()) s.description = c.description;
}

// Returns true when at least one row parsed. An over-long line returns false at once without a
// summary notice, and skipped lines count only lines the callback or field checks rejected.
bool ReadCsvRows(std::istream& in, const std::string& fileName, int32_t minFields,
                 const std::function<bool(const CCSVTokenizer&, std::string& error)>& parseRow,
                 const CsvMessageSink& report, int* skipped) {
  auto say = [&](const std::string& text) {
    if (report) report(text);
  };
  SkipCsvByteOrderMark(in);
  CCSVTokenizer tokens(&in, ",", kLayersCsvMaxLine);
  std::string line, error;
  int lineNumber = 0, rows = 0;
  std::vector<std::string> details;  // "line N: reason" of the first skipped lines
  std::vector<int> skippedLines;
  bool more = true;
  while (more) {
    // The line returned by the last ReadLine call, the one that gives false, is still processed
    // below.
    more = tokens.ReadLine(line);
    ++lineNumber;
    if (tokens.LineTooLong()) {
      say(fileName + " line " + std::to_string(lineNumber) + ": longer than " + std::to_string(kLayersCsvMaxLine) +
          " characters; this is not a layers file and no layer was changed.");
      if (skipped) *skipped = static_cast<int>(skippedLines.size());
      return false;
    }
    // Lines that IsCsvSkippedLine accepts count neither as rows nor as skipped lines.
    if (IsCsvSkippedLine(line)) continue;
    error.clear();
    bool ok;
    if (tokens.QuoteLeftOpen()) {
      ok = false;
      error = "a double quote is left open";
    } else if (tokens.FieldCount() < minFields) {
      ok = false;
      error = std::to_string(tokens.FieldCount()) + " fields where " + std::to_string(minFields) + " are needed";
    } else {
      ok = parseRow(tokens, error);
    }
    if (ok) {
      ++rows;
      continue;
    }
    skippedLines.push_back(lineNumber);
    if (static_cast<int>(details.size()) < kMaxReportedLines)
      details.push_back("line " + std::to_string(lineNumber) + ": " + error);
  }
  if (skipped) *skipped = static_cast<int>(skippedLines.size());
  if (!skippedLines.empty()) {
    // One notice for the whole file: which lines were skipped, and why for the first few.
    const size_t n = skippedLines.size();
    std::string text = fileName + ": " + std::to_string(n) + (n == 1 ? " line was" : " lines were") +
                       " skipped (" + (n == 1 ? "line " : "lines ");
    for (size_t i = 0; i < n && i < size_t(kMaxListedLines); ++i) text += (i ? ", " : "") + std::to_string(skippedLines[i]);
    if (n > size_t(kMaxListedLines)) text += ", ...";
    text += rows > 0 ? "); the other rows were applied." : "); no layer was changed.";
    for (const std::string& d : details) text += "\n" + d;
    say(text);
    // Skipped lines alone do not fail the read; any good row makes it true.
    return rows > 0;
  }
  if (rows == 0) {
    say(fileName + " holds no layer rows; no layer was changed.");
    return false;
  }
  return true;
}

void ReportUnmatchedRows(int rowsUnmatched, const CsvMessageSink& report) {
  // Nothing is reported for a zero or negative count, or when there is no sink.
  if (rowsUnmatched <= 0 || !report) return;
  report(rowsUnmatched == 1 ? std::string("1 row names a layer that this layout does not have; it was skipped.")
                            : std::to_string(rowsUnmatched) +
                                  " rows name layers that this layout does not have; they were skipped.");
}

bool WriteCsvFile(const std::string& path, const std::function<void(std::ostream&)>& write,
                  const CsvMessageSink& report) {
  // An existing file is truncated before the callback writes.
  std::ofstream out(path, std::ios::out | std::ios::trunc);
  if (!out.is_open()) {
    if (report) report("Error opening file:" + path);
    return false;
  }
  write(out);
  out.close();
  // close flushes the stream, so checking fail after it also catches errors from the final write.
  if (!out.fail()) return true;
  if (report) report("Error writing file:" + path);
  return false;
}

LayersCsvReadResult ReadCsvFile(const std::string& path,
                                const std::function<LayersCsvReadResult(std::istream&, const std::string&)>& read,
                                const CsvMessageSink& report) {
  std::ifstream in;
  std::error_code ec;
  // A directory path is never opened, so it ends in the open error. The error_code overload keeps
  // is_directory from throwing.
  if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) {
    if (report) report("Error opening file:" + path);
    // A default result, as when nothing was read.
    return LayersCsvReadResult();
  }
  return read(in, path);
}

void WriteLayerRows(std::ostream& out, const LayerStatusMap& layers, const char* header,
                    std::string (*format)(const LayerStatus&)) {
  out << header;
  for (const auto& [key, entry] : layers) {
    // Null entries are skipped, so the file may hold fewer rows than the map has keys.
    if (entry) out << format(*entry) << '\n';
  }
}

void WriteLayersCsv(std::ostream& out, const LayerStatusMap& layers) {
  WriteLayerRows(out, layers, kLayersCsvHeader, FormatLayerColumns);
}

bool WriteLayersCsv(const std::string& path, const LayerStatusMap& layers, const CsvMessageSink& report) {
  return WriteCsvFile(path, [&layers](std::ostream& out) { WriteLayersCsv(out, layers); }, report);
}

LayersCsvReadResult ReadLayersCsv(std::istream& in, const std::string& fileName, LayerStatusMap& layers,
                                  const CsvMessageSink& report) {
  // kLayersCsvColumns is the minimum field count; lines with fewer fields are skipped before
  // parsing.
  return ReadLayerRows<LayerCsvColumns>(in, fileName, kLayersCsvColumns, layers, report, ParseLayerColumns,
                                        ApplyLayerColumns);
}

LayersCsvReadResult ReadLayersCsv(const std::string& path, LayerStatusMap& layers, const CsvMessageSink& report) {
  return ReadCsvFile(
      path, [&](std::istream& in, const std::string& name) { return ReadLayersCsv(in, name, layers, report); },
      report);
}
