// Writes a picture as an 8-bit RGB PNG file, so that a test's picture can be
// looked at. Test use only.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "view/paint/PixelBuffer.h"

namespace png_detail {

// Most significant byte first, so 0x01020304 is written as 01 02 03 04.
inline void Put32(std::vector<unsigned char>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

inline void Chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so it starts after the length just
  // written.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace png_detail

// False when the file cannot be written.
inline bool WritePng(const PixelBuffer& pic, const std::string& path) {
  using namespace png_detail;
  std::vector<unsigned char> raw;
  for (int y = 0; y < pic.Height(); ++y) {
    // Each scanline starts with filter type 0, so its bytes are stored as they are.
    raw.push_back(0);  // no filter
    for (int x = 0; x < pic.Width(); ++x) {
      const PaintColour c = pic.At(x, y);
      raw.insert(raw.end(), {static_cast<unsigned char>(PaintRed(c)), static_cast<unsigned char>(PaintGreen(c)),
                             static_cast<unsigned char>(PaintBlue(c))});
    }
  }
  // compressBound is the worst-case size; compress sets packed to the size actually used, and the
  // buffer is then cut to that size.
  uLongf packed = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> idat(packed);
  if (compress(idat.data(), &packed, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return false;
  idat.resize(packed);
  std::vector<unsigned char> ihdr;
  Put32(ihdr, static_cast<uint32_t>(pic.Width()));
  Put32(ihdr, static_cast<uint32_t>(pic.Height()));
  // Bit depth 8 and colour type 2 (RGB), then compression, filter and interlace methods all 0.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
  // The fixed PNG signature that every PNG file starts with.
  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(file, "IHDR", ihdr);
  Chunk(file, "IDAT", idat);
  Chunk(file, "IEND", {});
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // The file is closed even after a short write, and a failing fclose also makes the result false.
  return std::fclose(f) == 0 && ok;
}
