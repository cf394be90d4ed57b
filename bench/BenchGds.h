// The GDSII record writer and the pseudo-random numbers of the benchmark
// file generators.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace benchgds {

class Writer {
 public:
  explicit Writer(FILE* f) : m_f(f) { m_buf.reserve(1 << 20); }
  ~Writer() { Flush(); }
  void Record(uint8_t type, uint8_t dt, const std::vector<uint8_t>& payload = {}) {
    Put16(static_cast<uint16_t>(payload.size() + 4));
    m_buf.push_back(type);
    m_buf.push_back(dt);
    m_buf.insert(m_buf.end(), payload.begin(), payload.end());
    if (m_buf.size() > (1 << 20) - 70000) Flush();
  }
  void Int16(uint8_t type, int v) { Record(type, 2, {uint8_t(v >> 8), uint8_t(v)}); }
  void Int32s(uint8_t type, const std::vector<int32_t>& v) {
    std::vector<uint8_t> p;
    for (int32_t x : v)
      for (int s = 24; s >= 0; s -= 8) p.push_back(uint8_t(uint32_t(x) >> s));
    Record(type, 3, p);
  }
  void Raw(uint8_t type, uint8_t dt, const std::vector<uint8_t>& p) { Record(type, dt, p); }
  // An ASCII string record, padded to an even length.
  void String(uint8_t type, const std::string& text) {
    std::vector<uint8_t> p(text.begin(), text.end());
    if (p.size() % 2) p.push_back(0);
    Record(type, 6, p);
  }
  // HEADER, BGNLIB, LIBNAME and UNITS (0.001 user units and 1e-9 m per
  // database unit).
  void Prologue(const std::string& lib) {
    const std::vector<uint8_t> dates(24, 0);
    Int16(0, 600);
    Raw(1, 2, dates);
    String(2, lib);
    Raw(3, 5, {0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF, 0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x51});
  }
  // BGNSTR and STRNAME.
  void BeginStructure(const std::string& name) {
    Raw(5, 2, std::vector<uint8_t>(24, 0));
    String(6, name);
  }
  void Flush() {
    if (!m_buf.empty()) std::fwrite(m_buf.data(), 1, m_buf.size(), m_f);
    m_buf.clear();
  }

 private:
  void Put16(uint16_t v) {
    m_buf.push_back(uint8_t(v >> 8));
    m_buf.push_back(uint8_t(v));
  }
  FILE* m_f;
  std::vector<uint8_t> m_buf;
};

inline uint64_t g_state = 88172645463325252ull;
inline uint32_t Next() {
  g_state ^= g_state << 13;
  g_state ^= g_state >> 7;
  g_state ^= g_state << 17;
  return uint32_t(g_state);
}

}  // namespace benchgds
