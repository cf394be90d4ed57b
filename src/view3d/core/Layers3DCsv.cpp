#include "view3d/core/Layers3DCsv.h"

#include "layers/core/CsvFields.h"

const char* const k3DLayersCsvHeader =
    "Visible, Layer#, DataType, Fill Solid Color, Draw Hatch, Fill Color, Fill Pattern Id, "
    "Outline Color, Outline Type, Outline Width, Description, "
    "Z-Order, Height, Z-Level\n";

std::string Format3DLayerColumns(const LayerStatus& s) {
  return FormatLayerColumns(s) + ',' + std::to_string(s.zOrder) + ',' + FormatCsvFloat(s.height) + ',' +
         FormatCsvFloat(s.zLevel);
}

bool Parse3DLayerColumns(const CCSVTokenizer& row, Layer3DCsvColumns& out, std::string& error) {
  if (!ParseLayerColumns(row, out, error)) return false;
  // Written unsigned; a signed value stands for the same 32 bits.
  int64_t z = 0;
  if (!ParseCsvInteger(row.GetField(11), "Z-Order", INT32_MIN, UINT32_MAX, z, error)) return false;
  out.zOrder = static_cast<uint32_t>(z);
  return ParseCsvFloat(row.GetField(12), "Height", out.height, error) &&
         ParseCsvFloat(row.GetField(13), "Z-Level", out.zLevel, error);
}

void Apply3DLayerColumns(const Layer3DCsvColumns& c, LayerStatus& s) {
  ApplyLayerColumns(c, s);
  s.zOrder = c.zOrder;
  s.height = c.height;
  s.zLevel = c.zLevel;
}

void Write3DLayersCsv(std::ostream& out, const LayerStatusMap& layers) {
  WriteLayerRows(out, layers, k3DLayersCsvHeader, Format3DLayerColumns);
}

bool Write3DLayersCsv(const std::string& path, const LayerStatusMap& layers, const CsvMessageSink& report) {
  return WriteCsvFile(path, [&layers](std::ostream& out) { Write3DLayersCsv(out, layers); }, report);
}

LayersCsvReadResult Read3DLayersCsv(std::istream& in, const std::string& fileName, LayerStatusMap& layers,
                                    const CsvMessageSink& report) {
  return ReadLayerRows<Layer3DCsvColumns>(in, fileName, k3DLayersCsvColumns, layers, report, Parse3DLayerColumns,
                                          Apply3DLayerColumns);
}

LayersCsvReadResult Read3DLayersCsv(const std::string& path, LayerStatusMap& layers, const CsvMessageSink& report) {
  return ReadCsvFile(
      path, [&](std::istream& in, const std::string& name) { return Read3DLayersCsv(in, name, layers, report); },
      report);
}
