// The shared corpus of real layout files and what an independent reader
// makes of each (expected.tsv; see the corpus README).
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CorpusEntry {
  std::string file;  // below the corpus folder
  bool ok = false;   // the other reader read it
  uint64_t structures = 0, shapes = 0, placements = 0;
  double dbu = 0;
  std::string tops;  // structures no other places, sorted, at most 8, comma-separated
};

inline std::string CorpusRoot() { return QUARNEL_CORPUS; }
inline bool CorpusPresent() { return std::filesystem::exists(CorpusRoot() + "/expected.tsv"); }

inline std::vector<CorpusEntry> LoadCorpusExpected() {
  std::vector<CorpusEntry> out;
  std::ifstream in(CorpusRoot() + "/expected.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) f.push_back(cell);
    if (f.size() < 2) continue;
    f.resize(7);
    CorpusEntry e;
    e.file = f[0];
    e.ok = f[1] == "ok";
    if (e.ok) {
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

#include <algorithm>
#include <set>

#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/LayoutCounts.h"

// What this viewer reads of a library, put as the independent reader counts:
// - "$$$CONTEXT_INFO$$$" is a structure one layout tool writes to keep its own
//   meta data; the other reader hides it, this viewer shows it as an ordinary
//   structure. It is left out, with the placements it holds.
// - A structure that is placed (or, in OASIS, named) but never defined: the
//   other reader makes an empty structure of that name, this viewer keeps
//   references to it unresolved. Each such name counts as a structure.
struct CorpusObserved {
  LayoutCounts counts;
  std::string tops;
};

inline CorpusObserved ObserveCorpusLibrary(const CGDSLib& lib, const std::set<std::string>& namedCells = {}) {
  static const std::string kContextCell = "$$$CONTEXT_INFO$$$";
  CorpusObserved o;
  CountLibrary(lib, &o.counts);
  std::set<std::string> undefined;
  for (const std::string& n : namedCells)
    if (!lib.FindStructure(n.c_str())) undefined.insert(n);
  std::vector<char> placed(lib.GetStructures().size(), 0);
  for (const CGDSStructure* s : lib.GetStructures()) {
    if (!s->refs) continue;
    bool context = s->GetName() == kContextCell;
    if (context) {
      --o.counts.structures;
      for (const CGDSElement* e : *s->refs)
        o.counts.placements -= e->kind == kElemSRef ? 1 : uint64_t(std::max(0, e->GetCols() * e->GetRows()));
      continue;
    }
    for (const CGDSElement* e : *s->refs) {
      if (!e->GetRefName()) continue;
      CGDSStructure* t = lib.FindStructure(e->GetRefName());
      if (!t)
        undefined.insert(e->GetRefName());
      else if (t != s)
        placed[size_t(t->libIndex)] = 1;
    }
  }
  if (const CGDSStructure* ctx = lib.FindStructure(kContextCell.c_str()))
    if (!ctx->refs) --o.counts.structures;
  o.counts.structures += undefined.size();
  std::vector<std::string> names;
  for (const CGDSStructure* s : lib.GetStructures())
    if (!placed[size_t(s->libIndex)] && s->GetName() != kContextCell) names.push_back(s->GetName());
  std::sort(names.begin(), names.end());
  for (size_t i = 0; i < names.size() && i < 8; ++i) o.tops += (i ? "," : "") + names[i];
  return o;
}
