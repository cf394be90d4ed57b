// Reads every GDSII file of the shared corpus (when it is present) and compares
// the totals with what an independent reader makes of it.
//
// Known, deliberate differences:
// - "$$$CONTEXT_INFO$$$" is a structure that one layout tool writes to keep
//   its own meta data; the independent reader hides it, this viewer shows it
//   as the ordinary GDSII structure it is. The comparison leaves it out, with
//   the placements it holds.
// - A reference to a structure the file never defines: the independent reader
//   makes an empty structure of that name, this viewer keeps the reference
//   unresolved. The comparison counts each such name as a structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/FileKind.h"
#include "formats/GDSError.h"
#include "formats/GDSReader.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/LayoutCounts.h"
#include "layoutdb/ModelLog.h"
#include "support/RecordingDocument.h"

namespace {

const char* const kContextCell = "$$$CONTEXT_INFO$$$";

struct Expected {
  std::string file;
  std::string status;
  uint64_t structures = 0, shapes = 0, placements = 0;
  double dbu = 0;
  std::string tops;
};

std::vector<Expected> LoadExpected() {
  std::vector<Expected> out;
  std::ifstream in(std::string(QUARNEL_CORPUS) + "/expected.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) f.push_back(cell);
    f.resize(7);
    Expected e;
    e.file = f[0];
    e.status = f[1];
    if (e.status == "ok") {
      e.structures = std::stoull(f[2]);
      e.shapes = std::stoull(f[3]);
      e.placements = std::stoull(f[4]);
      e.dbu = std::stod(f[5]);
      e.tops = f[6];
    }
    out.push_back(e);
  }
  return out;
}

void Quiet(ModelLogLevel, const char*) {}

// Totals without the meta-data structure.
struct Observed {
  LayoutCounts counts;
  std::string tops;
};

Observed Observe(const CGDSLib& lib) {
  Observed o;
  CountLibrary(lib, &o.counts);
  if (const CGDSStructure* ctx = lib.FindStructure(kContextCell)) {
    --o.counts.structures;
    if (ctx->refs)
      for (const CGDSElement* e : *ctx->refs)
        o.counts.placements -= e->kind == kElemSRef ? 1 : uint64_t(std::max(0, e->GetCols() * e->GetRows()));
  }
  // Structures no other structure places, the meta-data structure's own
  // placements not counting; names placed but never defined.
  std::vector<std::string> names;
  std::set<std::string> undefined;
  std::vector<char> placed(lib.GetStructures().size(), 0);
  for (const CGDSStructure* s : lib.GetStructures()) {
    if (!s->refs || std::string(s->GetName()) == kContextCell) continue;
    for (const CGDSElement* e : *s->refs) {
      if (!e->GetRefName()) continue;
      CGDSStructure* t = lib.FindStructure(e->GetRefName());
      if (!t)
        undefined.insert(e->GetRefName());
      else if (t != s)
        placed[size_t(t->libIndex)] = 1;
    }
  }
  o.counts.structures += undefined.size();
  for (const CGDSStructure* s : lib.GetStructures())
    if (!placed[size_t(s->libIndex)] && std::string(s->GetName()) != kContextCell) names.push_back(s->GetName());
  std::sort(names.begin(), names.end());
  for (size_t i = 0; i < names.size() && i < 8; ++i) o.tops += (i ? "," : "") + names[i];
  return o;
}

TEST(GDSCorpus, EveryGdsFileReadsAsExpected) {
  if (!std::filesystem::exists(std::string(QUARNEL_CORPUS) + "/expected.tsv"))
    GTEST_SKIP() << "no corpus at " << QUARNEL_CORPUS;
  ModelLogSink old = SetModelLogSink(&Quiet);
  int checked = 0;
  for (const Expected& e : LoadExpected()) {
    std::string path = std::string(QUARNEL_CORPUS) + "/" + e.file;
    int kind = GetFileType(path.c_str(), nullptr);
    if (kind != kFileGDSII && kind != kFileGDSIIGzip) continue;
    SCOPED_TRACE(e.file);
    RecordingDocument doc;
    CGDSReader reader;
    reader.SetDocument(&doc);
    reader.SetFileKind(kind);
    try {
      reader.ReadFile(path.c_str());
      CGDSLib* lib = reader.GetLib();
      if (e.status != "ok") continue;  // read or failed clearly: both fine
      Observed o = Observe(*lib);
      EXPECT_EQ(o.counts.structures, e.structures);
      EXPECT_EQ(o.counts.shapes, e.shapes);
      EXPECT_EQ(o.counts.placements, e.placements);
      EXPECT_EQ(o.tops, e.tops);
      EXPECT_NEAR(lib->userUnits, e.dbu, e.dbu * 1e-9);
      ++checked;
    } catch (const CGDSError& err) {
      EXPECT_NE(e.status, "ok") << err.GetMessage();
      EXPECT_FALSE(err.GetMessage().empty());
    }
  }
  SetModelLogSink(old);
  EXPECT_GT(checked, 0);
}

}  // namespace
