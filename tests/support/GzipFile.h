// Writes test fixture bytes as a gzip-compressed file.
#pragma once
#include <zlib.h>

#include <string>
#include <vector>

inline std::string WriteGzipBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  gzFile f = gzopen(path.c_str(), "wb");
  gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(f);
  return path;
}
