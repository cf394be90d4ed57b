// Writes test fixture bytes as a gzip-compressed file.
#pragma once
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

inline std::string WriteGzipBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  gzFile f = gzopen(path.c_str(), "wb");
  gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(f);
  return path;
}

// The bytes compressed in memory: raw DEFLATE data for windowBits -15, one
// gzip member for 31.
inline std::vector<unsigned char> DeflateBytes(const std::vector<unsigned char>& bytes, int windowBits,
                                               int level = Z_DEFAULT_COMPRESSION) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32);
  z.next_in = const_cast<unsigned char*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::vector<unsigned char> GzipBytes(const std::vector<unsigned char>& bytes) { return DeflateBytes(bytes, 15 + 16); }

// Damaged copies of a gzip member whose compressed data are whole: the
// trailer cut off, half of it cut off, its CRC and its length wrong.
inline std::vector<std::pair<const char*, std::vector<unsigned char>>> DamagedGzipTrailers(
    const std::vector<unsigned char>& gz) {
  std::vector<std::pair<const char*, std::vector<unsigned char>>> out;
  out.emplace_back("no trailer", std::vector<unsigned char>(gz.begin(), gz.end() - 8));
  out.emplace_back("half a trailer", std::vector<unsigned char>(gz.begin(), gz.end() - 4));
  out.emplace_back("wrong CRC", gz);
  out.back().second[gz.size() - 8] ^= 0x01;
  out.emplace_back("wrong length", gz);
  out.back().second[gz.size() - 4] ^= 0x01;
  return out;
}
