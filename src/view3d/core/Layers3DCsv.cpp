/*
 * Writes the layer table as CSV with the 3D columns Z-Order, Height and Z-Level appended, and
 * reads such a file back onto entries that already exist. Read3DLayersCsv reads line by line,
 * skips malformed rows and looks up each row's layer and datatype. Apply3DLayerRow then overwrites
 * the entry field by field, keeping any field that does not parse. Skipped rows, unmatched rows
 * and ignored fields are gathered into one notice for the whole file, which goes to report only
 * when report is set.
 */
#include "view3d/core/Layers3DCsv.h"

#include <limits>
#include <unordered_set>

#include "layers/core/CsvFields.h"

const char* const k3DLayersCsvHeader =
    "Visible, Layer#, DataType, Fill Solid Color, Draw Hatch, Fill Color, Fill Pattern Id, "
    "Outline Color, Outline Type, Outline Width, Description, "
    "Z-Order, Height, Z-Level\n";

std::string Format3DLayerColumns(const LayerStatus& s) {
  // Z-order is written unsigned, so a value read as -1 comes back out as 4294967295.
  return FormatLayerColumns(s) + ',' + std::to_string(s.zOrder) + ',' + FormatCsvFloat(s.height) + ',' +
         FormatCsvFloat(s.zLevel);
}

namespace {

// Detail texts the notice gives before it only counts.
constexpr size_t kMaxNoticeDetails = 10;

// The layer and datatype types of an entry; a row's pair must fit them.
using LayerNumber = decltype(LayerStatus::layer);
using DatatypeNumber = decltype(LayerStatus::datatype);

template <class T>
bool ParseWhole(const std::string& field, const char* column, T& out, std::string& error) {
  int64_t v = 0;
  if (!ParseCsvInteger(field, column, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v, error))
    return false;
  out = static_cast<T>(v);
  return true;
}

}  // namespace

void Apply3DLayerRow(const CCSVTokenizer& row, LayerStatus& s, std::vector<std::string>& ignored) {
  std::string error;
  // Records the parse error together with the note that the field kept its old value, then clears
  // error for the next field.
  auto keep = [&]() {
    ignored.push_back(error + "; left as it was");
    error.clear();
  };
  // The flags are read without any error path.
  s.visible = ReadCsvFlag(row.GetField(0));
  s.fillSolid = ReadCsvFlag(row.GetField(3));
  s.drawHatch = ReadCsvFlag(row.GetField(4));
  LayerColour colour;
  if (ParseCsvColour(row.GetField(5), "Fill Color", colour, error)) {
    s.fillColor = colour;
    // The fill colour is also taken as the solid brush.
    s.solidBrush = colour;
  } else {
    keep();
  }
  int64_t v = 0;
  if (ParseCsvInteger(row.GetField(6), "Fill Pattern Id", INT64_MIN, INT64_MAX, v, error)) {
    // A number outside the table keeps the pattern; an entry without a
    // pattern stays without one.
    if (v >= 0 && v < kPatternCount && s.HasPattern()) s.patternIndex = static_cast<int>(v);
  } else {
    keep();
  }
  if (ParseCsvColour(row.GetField(7), "Outline Color", colour, error)) s.outlineColor = colour;
  else keep();
  // Any type the painters can draw (IsDrawableOutlineType says which they
  // cannot), and the widths they draw.
  const int64_t type = ReadCsvOutlineType(row.GetField(8));
  // ReadCsvOutlineType gives a negative value for a field it rejects.
  if (type >= 0) s.outlineType = static_cast<uint32_t>(type);
  else ignored.push_back("Outline Type: \"" + row.GetField(8).substr(0, 40) + "\" is no type the painters draw; left as it was");
  const int64_t width = ReadCsvOutlineWidth(row.GetField(9));
  if (width >= 0) s.outlineWidth = static_cast<uint32_t>(width);
  else ignored.push_back("Outline Width: \"" + row.GetField(9).substr(0, 40) + "\" is no width from 0 to 32767; left as it was");
  const std::string description = row.GetField(10);
  // An empty description keeps the old one.
  if (!description.empty()) s.description = description;
  // Written unsigned; a signed value stands for the same 32 bits.
  if (ParseCsvInteger(row.GetField(11), "Z-Order", INT32_MIN, UINT32_MAX, v, error))
    s.zOrder = static_cast<uint32_t>(v);
  else keep();
  float f = 0;
  if (ParseCsvFloat(row.GetField(12), "Height", f, error)) s.height = f;
  else keep();
  if (ParseCsvFloat(row.GetField(13), "Z-Level", f, error)) s.zLevel = f;
  else keep();
}

void Write3DLayersCsv(std::ostream& out, const LayerStatusMap& layers) {
  WriteLayerRows(out, layers, k3DLayersCsvHeader, Format3DLayerColumns);
}

bool Write3DLayersCsv(const std::string& path, const LayerStatusMap& layers, const CsvMessageSink& report) {
  return WriteCsvFile(path, [&layers](std::ostream& out) { Write3DLayersCsv(out, layers); }, report);
}

LayersCsvReadResult Read3DLayersCsv(std::istream& in, const std::string& fileName, LayerStatusMap& layers,
                                    const CsvMessageSink& report) {
  LayersCsvReadResult result;
  std::vector<std::string> skipped, ignored;
  int skippedCount = 0, ignoredCount = 0;
  auto note = [](std::vector<std::string>& list, int& count, std::string text) {
    // Every note is counted, but only the first ten keep their text; the rest show up as a count.
    if (++count <= static_cast<int>(kMaxNoticeDetails)) list.push_back(std::move(text));
  };
  SkipCsvByteOrderMark(in);
  CCSVTokenizer tokens(&in, ",", kLayersCsvMaxLine);
  std::unordered_set<const LayerStatus*> changed;
  std::vector<std::string> fieldNotes;
  std::string line, error;
  int lineNumber = 0;
  bool more = true;
  bool cut = false;
  while (more) {
    more = tokens.ReadLine(line);
    ++lineNumber;
    const std::string where = "line " + std::to_string(lineNumber);
    if (tokens.LineTooLong()) {
      // Not a layers file from here on: what came before stays applied.
      note(skipped, skippedCount,
           where + " (longer than " + std::to_string(kLayersCsvMaxLine) + " characters; reading stopped there)");
      cut = true;
      break;
    }
    // Lines skipped by IsCsvSkippedLine do not count as rows.
    if (IsCsvSkippedLine(line)) continue;
    ++result.rows;
    // A row whose quote is left open is counted as a row and then skipped.
    if (tokens.QuoteLeftOpen()) {
      note(skipped, skippedCount, where + " (a double quote is left open)");
      continue;
    }
    if (tokens.FieldCount() < k3DLayersCsvColumns) {
      note(skipped, skippedCount,
           where + " (" + std::to_string(tokens.FieldCount()) + " fields where " +
               std::to_string(k3DLayersCsvColumns) + " are needed)");
      continue;
    }
    LayerNumber layer{};
    DatatypeNumber datatype{};
    error.clear();
    if (!ParseWhole(tokens.GetField(1), "Layer#", layer, error) ||
        !ParseWhole(tokens.GetField(2), "DataType", datatype, error)) {
      note(skipped, skippedCount, where + " (" + error + ")");
      continue;
    }
    // Rows only change existing entries; a pair that is not in the table is counted, not created.
    LayerStatus* entry = FindLayerStatus(layers, layer, datatype);
    if (!entry) {
      ++result.rowsUnmatched;
      continue;
    }
    fieldNotes.clear();
    Apply3DLayerRow(tokens, *entry, fieldNotes);
    for (std::string& t : fieldNotes) note(ignored, ignoredCount, where + ": " + t);
    // changed lists each entry once, in the order first changed, even when several rows name it.
    if (changed.insert(entry).second) result.changed.push_back(entry);
  }
  // applied is set even when reading stopped at a line that was too long.
  result.applied = true;
  if (!report) return result;
  // One notice for the whole file.
  std::string notice;
  auto list = [](const std::vector<std::string>& items, int count) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) text += (i ? "; " : "") + items[i];
    // With 13 skipped rows the list holds ten texts followed by "; and 3 more".
    if (count > static_cast<int>(items.size())) text += "; and " + std::to_string(count - int(items.size())) + " more";
    return text;
  };
  if (skippedCount > 0)
    notice += std::to_string(skippedCount) + (skippedCount == 1 ? " row was" : " rows were") +
              " skipped: " + list(skipped, skippedCount) + ".\n";
  if (result.rowsUnmatched > 0)
    notice += result.rowsUnmatched == 1
                  ? std::string("1 row names a layer that this layout does not have; it was skipped.\n")
                  : std::to_string(result.rowsUnmatched) +
                        " rows name layers that this layout does not have; they were skipped.\n";
  if (ignoredCount > 0) notice += list(ignored, ignoredCount) + ".\n";
  // A file that had no layer rows says so, unless reading was cut; otherwise a non-empty notice
  // with no changed entry adds that nothing changed.
  if (result.rows == 0 && !cut) notice += "It holds no layer rows.\n";
  else if (!notice.empty() && result.changed.empty()) notice += "No layer was changed.\n";
  if (!notice.empty()) {
    // The last line's newline is dropped before the file name is put in front.
    notice.pop_back();
    report(fileName + ": " + notice);
  }
  return result;
}

LayersCsvReadResult Read3DLayersCsv(const std::string& path, LayerStatusMap& layers, const CsvMessageSink& report) {
  // ReadCsvFile opens the file and hands its stream and name to the stream reader.
  return ReadCsvFile(
      path, [&](std::istream& in, const std::string& name) { return Read3DLayersCsv(in, name, layers, report); },
      report);
}
