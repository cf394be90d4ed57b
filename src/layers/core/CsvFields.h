// Reading and writing the single fields of the layer files: whole numbers in a
// range, floats, colours and free text. A numeric field is read for the number
// it begins with (blanks before it; "1x" is 1, "1.5mm" is 1.5), never in the
// locale's number format; the parsers say what is wrong in error, naming the
// column.
#pragma once
#include <cstdint>
#include <istream>
#include <string>

#include "layers/core/LayerStatus.h"

// The whole number a field begins with, from lo to hi (blanks and a sign may
// come first). Numbers of any length are read through 64 bits and checked
// before they are narrowed.
bool ParseCsvInteger(const std::string& field, const char* column, int64_t lo, int64_t hi, int64_t& value,
                     std::string& error);
// The finite number a field begins with that fits a float ("1.5", "2", "1e-3").
bool ParseCsvFloat(const std::string& field, const char* column, float& value, std::string& error);
// Three whole numbers separated by blanks at the start of the field (what
// follows them is not read); each component takes the low byte of its number
// ("300 0 -1" is red 44, green 0, blue 255). An opaque colour.
bool ParseCsvColour(const std::string& field, const char* column, LayerColour& colour, std::string& error);
// The number a field begins with: blanks and a sign may come first, reading
// stops at the first character that is not a digit ("12px" is 12). False when
// the field does not begin with a number. Numbers beyond 64 bits saturate.
bool ReadCsvLeadingInteger(const std::string& field, int64_t& value);

// "red green blue".
std::string FormatCsvColour(const LayerColour& colour);
// The shortest text that reads back as the same float ("0.1", "2", "1e+20").
std::string FormatCsvFloat(float value);
// Free text as one field: as it is, unless it holds the delimiter or begins
// with a double quote; then it is quoted with inner quotes doubled. Line ends
// inside the text become blanks, since a field cannot span lines.
std::string FormatCsvText(const std::string& text);

// Only the single character 0 clears a flag.
inline bool ReadCsvFlag(const std::string& field) { return field != "0"; }
// Lines a layer file reader passes over: blank lines, the empty rows
// spreadsheet programs write (delimiters only), "//" comments and the header
// (a line starting "visible" in any case).
bool IsCsvSkippedLine(const std::string& line);
// Drops a UTF-8 byte-order mark that spreadsheet programs put before the
// first line.
void SkipCsvByteOrderMark(std::istream& in);
