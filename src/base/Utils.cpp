/*
 * Stand-alone helpers over C strings, file status and raw bytes, with no shared state.
 */
#include "base/Utils.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

const char* GetFileExtension(const char* name) { return name ? std::strrchr(name, '.') : nullptr; }

const char* GetFileBaseName(const char* path) {
  if (!path) return nullptr;
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    // Example: "a/b\\c.gds" gives "c.gds", because both separators count.
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

bool FileExists(const char* name) {
  if (!name || !*name) return false;
  struct stat st;
  // Directories, other non-regular entries and names that stat cannot reach all give false.
  return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

int CompareBytesDesc(const void* a, const void* b, unsigned n) {
  const signed char* x = static_cast<const signed char*>(a);
  const signed char* y = static_cast<const signed char*>(b);
  for (unsigned i = 0; i < n; ++i) {
    if (x[i] != y[i]) return x[i] > y[i] ? 1 : -1;
  }
  return 0;
}

bool AlmostEqualUlps(float a, float b, int maxUlps) {
  if (a == b) return true;
  int32_t ia, ib;
  // The bit patterns are read as int32 and subtracted in 64 bits, so the difference cannot
  // overflow. 1.0f and the next float up differ by 1.
  std::memcpy(&ia, &a, 4);
  std::memcpy(&ib, &b, 4);
  int64_t diff = static_cast<int64_t>(ia) - static_cast<int64_t>(ib);
  if (diff < 0) diff = -diff;
  return diff <= maxUlps;
}

bool StringVectorContains(const std::vector<std::string>& names, const char* s) {
  if (!s) return false;
  for (const auto& n : names) {
    if (n == s) return true;
  }
  return false;
}

std::string FormatFileSize(uint64_t size) {
  char buf[64];
  double d = static_cast<double>(size);
  // This value is checked before the size ranges, since it would otherwise print as 4.0 GB.
  // Example: 1536 gives 1.5 kB.
  if (size == 0xFFFFFFFFull) return "Unable to determine";
  if (size < 1024)
    std::snprintf(buf, sizeof buf, "%" PRIu64 " bytes", size);
  else if (size < 1048576)
    std::snprintf(buf, sizeof buf, "%.1f kB", d / 1024.0);
  else if (size < 1073741824)
    std::snprintf(buf, sizeof buf, "%.1f MB", d / 1048576.0);
  else
    std::snprintf(buf, sizeof buf, "%.1f GB", d / 1073741824.0);
  return buf;
}
