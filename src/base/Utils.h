// Plain helpers every library may use: file names, sizes, comparisons.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Pointer to the last '.' of the name (the extension with its dot), or null.
const char* GetFileExtension(const char* name);
// Pointer just past the last '/' or '\\'; the whole string without either;
// null for null.
const char* GetFileBaseName(const char* path);
// True for a non-empty name of an existing regular file.
bool FileExists(const char* name);
// 0 when the first n bytes are equal; else +1 or -1 by the first differing
// byte, compared as signed 8-bit values.
int CompareBytesDesc(const void* a, const void* b, unsigned n);
// True when a == b or their bit patterns are at most maxUlps apart.
bool AlmostEqualUlps(float a, float b, int maxUlps);
bool StringVectorContains(const std::vector<std::string>& names, const char* s);
// "0 bytes", "1.0 kB", "4.0 GB", "Unable to determine" (for 0xFFFFFFFF).
std::string FormatFileSize(uint64_t size);
