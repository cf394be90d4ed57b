// The kind of a layout file: its format, and whether it comes through gzip.
// The loader decides it from the file's content, gives it to the scanner and
// the reader it chooses, and stores it with the document; messages print its
// number.
#pragma once
#include <cstdint>

enum class FileType : int32_t {
  kFileUnknown = 0,
  kFileGDSII = 1,
  kFileOASIS = 2,
  kFileGDSIIGzip = 3,
  kFileOASISGzip = 4,
};

constexpr bool IsGdsKind(FileType kind) { return kind == FileType::kFileGDSII || kind == FileType::kFileGDSIIGzip; }
constexpr bool IsOasisKind(FileType kind) { return kind == FileType::kFileOASIS || kind == FileType::kFileOASISGzip; }
constexpr bool IsGzipKind(FileType kind) {
  return kind == FileType::kFileGDSIIGzip || kind == FileType::kFileOASISGzip;
}
// The kind's number, as messages print it.
constexpr int FileTypeNumber(FileType kind) { return static_cast<int>(kind); }
