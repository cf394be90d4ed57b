// gen_flat_gds OUT [ELEMENTS]: writes a flat GDSII file for reading
// benchmarks: one structure holding ELEMENTS (default 4,000,000) boundaries and
// paths in equal parts on 16 layers, rectangles and 2-point paths of varying
// sizes at pseudo-random places (so that no boundary is a shifted copy of a
// recent one). About 56 bytes per element.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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

uint64_t g_state = 88172645463325252ull;
uint32_t Next() {
  g_state ^= g_state << 13;
  g_state ^= g_state >> 7;
  g_state ^= g_state << 17;
  return uint32_t(g_state);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_flat_gds OUT [ELEMENTS]\n");
    return 2;
  }
  long long n = argc > 2 ? std::atoll(argv[2]) : 4000000;
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  {
    Writer w(f);
    std::vector<uint8_t> dates(24, 0);
    w.Int16(0, 600);
    w.Raw(1, 2, dates);
    w.Raw(2, 6, {'B', 'E', 'N', 'C', 'H', 0});
    // 0.001 user units and 1e-9 m per database unit.
    w.Raw(3, 5, {0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF, 0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x51});
    w.Raw(5, 2, dates);
    w.Raw(6, 6, {'T', 'O', 'P', 0});
    for (long long i = 0; i < n; ++i) {
      int32_t x = int32_t(Next() % 10000000), y = int32_t(Next() % 10000000);
      int32_t dx = 50 + int32_t(Next() % 2000), dy = 50 + int32_t(Next() % 2000);
      int layer = int(Next() % 16);
      if (i % 2 == 0) {
        w.Record(8, 0);
        w.Int16(13, layer);
        w.Int16(14, 0);
        w.Int32s(16, {x, y, x + dx, y, x + dx, y + dy, x, y + dy, x, y});
      } else {
        w.Record(9, 0);
        w.Int16(13, layer);
        w.Int16(14, 0);
        w.Int32s(15, {40 + int32_t(Next() % 100)});
        w.Int32s(16, {x, y, x + dx, y});
      }
      w.Record(17, 0);
    }
    w.Record(7, 0);
    w.Record(4, 0);
  }
  std::fclose(f);
  return 0;
}
