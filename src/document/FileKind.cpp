#include "document/FileKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "formats/GDSStream.h"
#include "formats/GZip.h"

namespace {

constexpr unsigned char kOasisMagic[12] = {'%', 'S', 'E', 'M', 'I', '-', 'O', 'A', 'S', 'I', 'S', '\r'};
constexpr unsigned char kGdsHeader[4] = {0x00, 0x06, 0x00, 0x02};

void Report(const LoadMessageSink& report, const char* what, const char* path) {
  if (report) report(std::string(what) + path);
}

// The length of the file, or -1 when it cannot be opened or is no regular
// file. Opened without blocking, so a FIFO never waits for a writer.
int64_t RegularFileLength(const char* path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular ? static_cast<int64_t>(st.st_size) : -1;
}

// Kind of a gzip-compressed file; nothing when the file has no gzip header.
std::optional<FileType> GzipKind(const char* path) {
  zlib::CGZip gz;
  if (!gz.Open(path, zlib::CZipper::ModeRead) || !gz.IsZipped()) return std::nullopt;
  unsigned char head[14];
  if (gz.Read(head, sizeof head) != static_cast<long>(sizeof head)) return FileType::kFileUnknown;
  if (std::memcmp(head, kGdsHeader, sizeof kGdsHeader) == 0) return FileType::kFileGDSIIGzip;
  if (std::memcmp(head, kOasisMagic, sizeof kOasisMagic) == 0) return FileType::kFileOASISGzip;
  return FileType::kFileUnknown;
}

// A HEADER record type at offset 2 and a non-zero stream version at 4-5; the
// length word and the data type are read but not compared.
bool IsPlainGds(const char* path) {
  CGDSfstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) return false;
  uint16_t length = 0, version = 0;
  unsigned char recordType = 0xFF, dataType = 0xFF;
  in.ReadShort(length).ReadByte(recordType).ReadByte(dataType).ReadShort(version);
  return in && recordType == 0x00 && version != 0;
}

bool IsPlainOasis(const char* path) {
  CGDSfstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) return false;
  char head[13];
  in.read(head, sizeof head);
  return in.gcount() == static_cast<std::streamsize>(sizeof head) &&
         std::memcmp(head, kOasisMagic, sizeof kOasisMagic) == 0;
}

}  // namespace

FileType GetFileType(const char* path, const LoadMessageSink& report) {
  if (!path) return FileType::kFileUnknown;
  int64_t length = RegularFileLength(path);
  if (length < 0) {
    Report(report, "Failed to open file:", path);
    return FileType::kFileUnknown;
  }
  if (length == 0) {
    Report(report, "Empty file:", path);
    return FileType::kFileUnknown;
  }
  if (std::optional<FileType> zipped = GzipKind(path)) return *zipped;
  if (length > 6 && IsPlainGds(path)) return FileType::kFileGDSII;
  if (length > 15 && IsPlainOasis(path)) return FileType::kFileOASIS;
  return FileType::kFileUnknown;
}
