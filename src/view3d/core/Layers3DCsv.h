// The 3D layers CSV file: the eleven columns of the layers file followed by
// the 3D placement of each layer.
//
//   ..., Description, Z-Order, Height, Z-Level
//
// The Z-order is written unsigned; height and z-level as the shortest text
// that reads back as the same float.
//
// Reading applies each good row as it comes, as stored files rely on: a row
// with fewer than fourteen fields, or whose layer or datatype is not a number
// in range, is skipped, and so is a row for a pair the map does not hold (a
// file never adds layers); the other rows are kept. Within a kept row a
// field that is not valid (a pattern id outside the table, a colour that is
// not three numbers, a number that does not parse or is out of range) leaves
// its value as it was. One notice names the skipped rows and the fields left
// as they were.
#pragma once
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "layers/core/LayersCsv.h"

extern const char* const k3DLayersCsvHeader;
constexpr int32_t k3DLayersCsvColumns = 14;

// The fourteen columns of entry joined by "," without a line end.
std::string Format3DLayerColumns(const LayerStatus& entry);
// Applies the fourteen fields of the tokenizer's current line to entry, each
// valid field in turn; every field that cannot be read and is left as it was
// adds a text ("Height: \"x\" is not a number") to ignored. Colours take the
// low byte of each number; a pattern number outside the table keeps the
// pattern without a word.
void Apply3DLayerRow(const CCSVTokenizer& row, LayerStatus& entry, std::vector<std::string>& ignored);

// Writes the header and one row per entry of layers (null entries skipped).
void Write3DLayersCsv(std::ostream& out, const LayerStatusMap& layers);
bool Write3DLayersCsv(const std::string& path, const LayerStatusMap& layers, const CsvMessageSink& report);

// Reads a 3D layers file into the entries of layers (a 2D layers file has
// too few columns: all its rows are skipped). applied is false only when the
// file could not be read at all; the notice, when there is one, goes to
// report as one message.
LayersCsvReadResult Read3DLayersCsv(std::istream& in, const std::string& fileName, LayerStatusMap& layers,
                                    const CsvMessageSink& report);
LayersCsvReadResult Read3DLayersCsv(const std::string& path, LayerStatusMap& layers, const CsvMessageSink& report);
