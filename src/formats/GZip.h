// gzip file wrapper over zlib. Reads plain files through unchanged (IsZipped
// tells which), reports errors and truncated input as -1 from Read, and gives
// the compressed position for progress.
#pragma once
#include <cstddef>
#include <cstdint>
#include <zlib.h>

namespace zlib {

class CZipper {
 public:
  enum { ModeClosed = 0, ModeWrite = 1, ModeRead = 2 };
  virtual ~CZipper() = default;
  virtual bool SetMode(int mode) {
    m_mode = mode;
    return true;
  }
  virtual bool Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual bool ReadAll(unsigned char** buffer, size_t* length) = 0;
  virtual bool Write(const void* data, size_t length) = 0;
  virtual bool WriteString(const char* text) = 0;
  virtual long Read(void* buffer, size_t length) = 0;
  virtual bool SetParams() = 0;

  int GetMode() const { return m_mode; }

 protected:
  int m_mode = ModeClosed;
  int m_level = -1;    // zlib's default compression
  int m_strategy = 0;  // zlib's default strategy
};

class CGZip : public CZipper {
 public:
  CGZip() = default;
  CGZip(const CGZip&) = delete;
  CGZip& operator=(const CGZip&) = delete;
  ~CGZip() override;

  // mode 1 writes, mode 2 reads; false when a file is already open or the file
  // cannot be opened.
  bool Open(const char* path, int mode);
  bool Close() override;
  bool IsOpen() const override { return m_file != nullptr; }
  // Bytes delivered, 0 at the end of the data, -1 on a decompression or I/O
  // error and on a gzip member cut short (the bytes before the cut are
  // delivered first).
  long Read(void* buffer, size_t length) override;
  bool Write(const void* data, size_t length) override;
  bool WriteString(const char* text) override;
  bool SetParams() override;
  // Reads everything that is left into a new[] buffer owned by the caller.
  bool ReadAll(unsigned char** buffer, size_t* length) override;
  bool Eof() const;
  // Whether the opened file began with a gzip header.
  bool IsZipped() const;
  // Compressed bytes consumed so far (0 after an error).
  uint64_t CompressedBytesRead() const;
  // Whether an error has been seen (I/O, data or truncation).
  bool HasError() const { return m_error; }

 private:
  gzFile m_file = nullptr;
  int m_chunkSize = 0;
  bool m_error = false;
};

}  // namespace zlib
