// Every OASIS file of the shared corpus (real files from other tools): files
// another reader read are read with the same structures, shapes, placements
// and unit; files it refused are read or refused with a clear error.
//
// Where the two readers differ by design:
// - A cell that is named (CELLNAME) or placed but never defined: the other
//   reader makes an empty structure of that name, this one keeps references
//   to it unresolved. The comparison counts each such name as a structure.
// - A record that uses a modal variable still undefined (see
//   kRefusedUndefinedModal).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "OASTestSupport.h"

namespace {

struct Expected {
  std::string file;
  bool ok = false;
  uint64_t structures = 0, shapes = 0, placements = 0;
  double dbu = 0;
};

// The OASIS kind of a file by its content: 2 plain, 4 gzip, 0 neither.
int OasisKind(const std::string& path) {
  char head[13] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(head, sizeof head);
  if (in.gcount() >= 12 && std::memcmp(head, "%SEMI-OASIS\r", 12) == 0) return COASReader::kKindOASIS;
  if (static_cast<unsigned char>(head[0]) != 0x1f || static_cast<unsigned char>(head[1]) != 0x8b) return 0;
  gzFile z = gzopen(path.c_str(), "rb");
  if (!z) return 0;
  int got = gzread(z, head, 12);
  gzclose(z);
  return got == 12 && std::memcmp(head, "%SEMI-OASIS\r", 12) == 0 ? COASReader::kKindOASISGzip : 0;
}

std::vector<Expected> LoadExpected(const std::string& root) {
  std::vector<Expected> out;
  std::ifstream in(root + "/expected.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) f.push_back(cell);
    if (f.size() < 2) continue;
    Expected e;
    e.file = f[0];
    e.ok = f[1] == "ok";
    if (e.ok && f.size() >= 6) {
      e.structures = std::stoull(f[2]);
      e.shapes = std::stoull(f[3]);
      e.placements = std::stoull(f[4]);
      e.dbu = std::stod(f[5]);
    }
    out.push_back(e);
  }
  return out;
}

// Files the other reader reads although a record uses a modal variable that
// is still undefined (a text layer or type, a repetition to reuse). Such a
// record is refused here with a clear error instead of being given made-up
// values.
const char* const kRefusedUndefinedModal[] = {"oasis/t3.6.oas", "oasis/t3.7.oas", "oasis/t3.8.oas"};

bool RefusedOnPurpose(const std::string& file) {
  for (const char* f : kRefusedUndefinedModal)
    if (file == f) return true;
  return false;
}

struct Counts {
  uint64_t structures = 0, shapes = 0, placements = 0;
};

Counts CountLibrary(const CGDSLib* lib, const COASReader& reader) {
  Counts c;
  std::set<std::string> undefined;
  for (const auto& kv : reader.GetCellNames())
    if (!lib->FindStructure(kv.second.c_str())) undefined.insert(kv.second);
  for (const CGDSStructure* s : lib->GetStructures()) {
    ++c.structures;
    if (s->stats)
      for (const auto& kv : s->stats->counts)
        c.shapes += static_cast<uint64_t>(kv.second->boundaries) + kv.second->boxes + kv.second->paths + kv.second->texts;
    if (!s->refs) continue;
    for (const CGDSElement* e : *s->refs) {
      c.placements += e->kind == kElemARef ? static_cast<uint64_t>(e->GetCols()) * static_cast<uint64_t>(e->GetRows()) : 1;
      if (e->GetRefName() && !lib->FindStructure(e->GetRefName())) undefined.insert(e->GetRefName());
    }
  }
  c.structures += undefined.size();
  return c;
}

TEST(OASCorpus, EveryOasisFileReadsAsExpected) {
  std::string root = QUARNEL_CORPUS;
  std::vector<Expected> expected = LoadExpected(root);
  if (expected.empty()) GTEST_SKIP() << "no corpus at " << root;
  int files = 0;
  for (const Expected& e : expected) {
    std::string path = root + "/" + e.file;
    int kind = OasisKind(path);
    if (!kind) continue;
    ++files;
    COASReader reader;
    reader.SetFileKind(kind);
    std::string error;
    try {
      reader.ReadFile(path.c_str());
    } catch (const COASError& x) {
      error = x.GetMessage();
    } catch (const CGDSError& x) {
      error = x.GetMessage();
    }
    if (RefusedOnPurpose(e.file)) {
      bool undefinedModal = error.find("is undefined") != std::string::npos || error == "rpt type 0 is not implemented";
      EXPECT_TRUE(undefinedModal) << e.file << ": " << error;
      continue;
    }
    if (!e.ok) {
      // Read or refused: a refusal says why; a read hands over a library.
      if (error.empty()) {
        EXPECT_EQ(reader.GetLibs().size(), 1u) << e.file;
      }
      continue;
    }
    EXPECT_EQ(error, "") << e.file;
    if (reader.GetLibs().size() != 1) continue;
    const CGDSLib* lib = reader.GetLibs()[0];
    Counts c = CountLibrary(lib, reader);
    EXPECT_EQ(c.structures, e.structures) << e.file;
    EXPECT_EQ(c.shapes, e.shapes) << e.file;
    EXPECT_EQ(c.placements, e.placements) << e.file;
    EXPECT_NEAR(lib->userUnits, e.dbu, e.dbu * 1e-9) << e.file;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
