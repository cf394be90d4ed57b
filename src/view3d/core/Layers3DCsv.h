// The 3D layers CSV file: the eleven columns of the layers file followed by
// the 3D placement of each layer.
//
//   ..., Description, Z-Order, Height, Z-Level
//
// The Z-order is written unsigned; height and z-level as the shortest text
// that reads back as the same float. Reading skips the rows it cannot read
// and applies the rest, as the layers file does, and changes only entries the
// map already holds.
#pragma once
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "layers/core/LayersCsv.h"

extern const char* const k3DLayersCsvHeader;
constexpr int32_t k3DLayersCsvColumns = 14;

// The values of the fourteen columns of one row.
struct Layer3DCsvColumns : LayerCsvColumns {
  uint32_t zOrder = 0;
  float height = 1.0f;
  float zLevel = 0.0f;
};

// The fourteen columns of entry joined by "," without a line end.
std::string Format3DLayerColumns(const LayerStatus& entry);
// Parses the first fourteen fields of the tokenizer's current line.
bool Parse3DLayerColumns(const CCSVTokenizer& row, Layer3DCsvColumns& out, std::string& error);
// The eleven layer columns as ApplyLayerColumns, then Z-order, height, z-level.
void Apply3DLayerColumns(const Layer3DCsvColumns& columns, LayerStatus& entry);

// Writes the header and one row per entry of layers (null entries skipped).
void Write3DLayersCsv(std::ostream& out, const LayerStatusMap& layers);
bool Write3DLayersCsv(const std::string& path, const LayerStatusMap& layers, const CsvMessageSink& report);

// Reads a 3D layers file into the entries of layers; a file with fewer
// columns (the 2D layers file) is refused.
LayersCsvReadResult Read3DLayersCsv(std::istream& in, const std::string& fileName, LayerStatusMap& layers,
                                    const CsvMessageSink& report);
LayersCsvReadResult Read3DLayersCsv(const std::string& path, LayerStatusMap& layers, const CsvMessageSink& report);
