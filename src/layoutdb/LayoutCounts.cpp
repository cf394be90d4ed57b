/*
 * Walks each structure's filed layer groups, folded repetition records and references, and adds
 * what it finds to the caller's LayoutCounts without clearing it first. A separate pass over every
 * reference finds the structures that no other structure places.
 */
#include "layoutdb/LayoutCounts.h"

#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/HierarchyWalk.h"

namespace {
// Only the four shape kinds add anything, to their own total and to shapes; any other kind returns
// before shapes is touched. copies is 1 for a filed element and the offset count for a repetition
// record.
void CountShape(uint8_t kind, uint64_t copies, LayoutCounts* c) {
  switch (kind) {
    case kElemBoundary: c->boundaries += copies; break;
    case kElemBox: c->boxes += copies; break;
    case kElemPath: c->paths += copies; break;
    case kElemText: c->texts += copies; break;
    default: return;
  }
  c->shapes += copies;
}
}  // namespace

void CountLibrary(const CGDSLib& lib, LayoutCounts* c) {
  for (const CGDSStructure* s : lib.GetStructures()) CountStructure(*s, c);
}

void CountStructure(const CGDSStructure& s, LayoutCounts* c) {
  ++c->structures;
  if (s.layerGroups)
    for (const LayerGroup* g : *s.layerGroups)
      for (const CGDSElement* e : g->elems) CountShape(e->kind, 1, c);
  if (s.repRecords)
    for (const RepElemRecord* r : *s.repRecords) CountShape(r->base->kind, r->offsets.size(), c);
  if (s.refs)
    for (const CGDSElement* e : *s.refs) {
      if (e->kind == kElemSRef) {
        ++c->srefs;
        ++c->placements;
      } else if (e->kind == kElemARef) {
        ++c->arefs;
        int64_t cols = e->GetCols(), rows = e->GetRows();
        // An array adds columns x rows, with a negative count taken as zero: 3 columns by 4 rows
        // add 12 placements, while -2 by 5 adds none.
        c->placements += static_cast<uint64_t>(cols > 0 ? cols : 0) * static_cast<uint64_t>(rows > 0 ? rows : 0);
      }
    }
}

std::vector<CGDSStructure*> FindUnplacedStructures(const CGDSLib& lib) {
  std::vector<char> placed(lib.GetStructures().size(), 0);
  for (const CGDSStructure* s : lib.GetStructures()) {
    if (!s->refs) continue;
    for (const CGDSElement* e : *s->refs) {
      CGDSStructure* t = layoutdb::RefTarget(&lib, e);
      // A reference to its own structure, to nothing, or to a structure whose library index is out
      // of range marks nothing, so a structure that only places itself stays unplaced.
      if (t && t != s && t->libIndex >= 0 && size_t(t->libIndex) < placed.size()) placed[size_t(t->libIndex)] = 1;
    }
  }
  std::vector<CGDSStructure*> out;
  for (CGDSStructure* s : lib.GetStructures())
    if (!placed[size_t(s->libIndex)]) out.push_back(s);
  return out;
}
