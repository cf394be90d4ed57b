// The layers CSV file: the display attributes of a map of layer entries, one
// comma-separated row of eleven columns per entry after a header line.
//
//   Visible, Layer#, DataType, Fill Solid Color, Draw Hatch, Fill Color,
//   Fill Pattern Id, Outline Color, Outline Type, Outline Width, Description
//
// Flags are "1" or "0", colours "red green blue" (0..255), the pattern id is
// the pattern's index (0 when the entry has none), the outline type a pen-style
// number 100..104. The 3D layers file shares these eleven columns and adds
// three; the row parsing and formatting below serve both.
//
// Reading skips what it cannot use and applies the rest, as stored files rely
// on: a row that is short, holds a value out of range or is not a number is
// skipped (one notice names the skipped lines); rows only change entries the
// map already holds, rows for other pairs are skipped (and counted). Only a
// file that is no layers file at all (a line too long) changes nothing.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "layers/core/CSVTokenizer.h"
#include "layers/core/LayerStatus.h"

// Receives the texts to show the user (error and notice lines), one a call.
using CsvMessageSink = std::function<void(const std::string& message)>;

// The header of the layers file, with its line end.
extern const char* const kLayersCsvHeader;
// Number of columns of a layers row.
constexpr int32_t kLayersCsvColumns = 11;
// Longest line a layers file may have.
constexpr size_t kLayersCsvMaxLine = 65536;

// The values of the eleven columns of one row.
struct LayerCsvColumns {
  bool visible = true;
  uint16_t layer = 0;
  uint16_t datatype = 0;
  bool fillSolid = false;
  bool drawHatch = false;
  LayerColour fillColor;
  int patternId = -1;  // -1: the entry keeps its pattern
  LayerColour outlineColor;
  int64_t outlineType = -1;   // -1: the entry keeps its type
  int64_t outlineWidth = -1;  // -1: the entry keeps its width
  std::string description;  // empty: the entry keeps its own
};

// Outline type and width as both layer files read them: the number the field
// begins with, when the painters can draw it; -1 (keep the entry's value)
// otherwise.
int64_t ReadCsvOutlineType(const std::string& field);
int64_t ReadCsvOutlineWidth(const std::string& field);

// The eleven columns of entry joined by "," without a line end.
std::string FormatLayerColumns(const LayerStatus& entry);
// Parses the first eleven fields of the tokenizer's current line; false with
// the reason in error (a text naming the column) when the layer, datatype or
// a colour is not valid, or the pattern field holds no whole number. A
// pattern number outside the table, and an outline type or width that is not
// a number the painters can draw, keep the entry's value.
bool ParseLayerColumns(const CCSVTokenizer& row, LayerCsvColumns& out, std::string& error);
// Writes the columns into entry: flags, colours (the solid brush takes the fill
// colour), the pattern when the entry has one and the row a valid one, outline
// type and width when the row gives them, and the description when the row
// has one.
void ApplyLayerColumns(const LayerCsvColumns& columns, LayerStatus& entry);

// What a read did. When applied is false nothing was changed.
struct LayersCsvReadResult {
  bool applied = false;
  int rows = 0;           // data rows of the file that could be read
  int rowsSkipped = 0;    // data rows that could not be read (short, out of range)
  int rowsUnmatched = 0;  // rows for pairs the map does not hold
  // The entries that rows changed, each once, in the order of their first row.
  std::vector<LayerStatus*> changed;
};

// Reads the data rows of a layers-style file. Blank lines (blanks and commas
// only), comment lines ("//...") and header lines ("Visible..." in any case)
// are passed over; every other line needs at least minFields fields and must
// pass parseRow, which stores what it parsed. A line that does not is skipped
// and counted in *skipped; one notice through report names the skipped lines
// (the first few with their reason). False, after a notice, when the file has
// no row that could be read, or at a line longer than kLayersCsvMaxLine (the
// file is no layers file; nothing of it is used).
bool ReadCsvRows(std::istream& in, const std::string& fileName, int32_t minFields,
                 const std::function<bool(const CCSVTokenizer&, std::string& error)>& parseRow,
                 const CsvMessageSink& report, int* skipped = nullptr);
// Reports rows that named pairs the layers do not hold.
void ReportUnmatchedRows(int rowsUnmatched, const CsvMessageSink& report);

// Reads the rows of a layers-style file with parse (Row has the layer and
// datatype of LayerCsvColumns) and, when every row is good, applies each to
// the entry of its pair with apply.
template <class Row>
LayersCsvReadResult ReadLayerRows(std::istream& in, const std::string& fileName, int32_t minFields,
                                  LayerStatusMap& layers, const CsvMessageSink& report,
                                  bool (*parse)(const CCSVTokenizer&, Row&, std::string&),
                                  void (*apply)(const Row&, LayerStatus&)) {
  LayersCsvReadResult result;
  std::vector<Row> rows;
  int skipped = 0;
  const bool ok = ReadCsvRows(
      in, fileName, minFields,
      [&rows, parse](const CCSVTokenizer& tokens, std::string& error) {
        Row row;
        if (!parse(tokens, row, error)) return false;
        rows.push_back(std::move(row));
        return true;
      },
      report, &skipped);
  result.rowsSkipped = skipped;
  if (!ok) return result;
  result.rows = static_cast<int>(rows.size());
  std::unordered_set<const LayerStatus*> changed;
  for (const Row& row : rows) {
    LayerStatus* entry = FindLayerStatus(layers, row.layer, row.datatype);
    if (!entry) {
      ++result.rowsUnmatched;
      continue;
    }
    apply(row, *entry);
    if (changed.insert(entry).second) result.changed.push_back(entry);
  }
  result.applied = true;
  ReportUnmatchedRows(result.rowsUnmatched, report);
  return result;
}

// Opens path for writing (replacing the file), lets write fill it and closes
// it; false after reporting "Error opening file:<path>" or "Error writing
// file:<path>".
bool WriteCsvFile(const std::string& path, const std::function<void(std::ostream&)>& write,
                  const CsvMessageSink& report);
// Opens path for reading and hands it to read with the path as the name for
// messages; nothing read after reporting "Error opening file:<path>".
LayersCsvReadResult ReadCsvFile(const std::string& path,
                                const std::function<LayersCsvReadResult(std::istream&, const std::string&)>& read,
                                const CsvMessageSink& report);

// Writes header, then format of every entry of layers in key order (null
// entries skipped), each with a line end.
void WriteLayerRows(std::ostream& out, const LayerStatusMap& layers, const char* header,
                    std::string (*format)(const LayerStatus&));

// Writes the header and one row per entry of layers (null entries skipped).
void WriteLayersCsv(std::ostream& out, const LayerStatusMap& layers);
// The same into a file; false after reporting when it cannot be written.
bool WriteLayersCsv(const std::string& path, const LayerStatusMap& layers, const CsvMessageSink& report);

// Reads a layers file (or a 3D layers file: its first eleven columns) into the
// entries of layers. fileName names the input in messages.
LayersCsvReadResult ReadLayersCsv(std::istream& in, const std::string& fileName, LayerStatusMap& layers,
                                  const CsvMessageSink& report);
LayersCsvReadResult ReadLayersCsv(const std::string& path, LayerStatusMap& layers, const CsvMessageSink& report);
