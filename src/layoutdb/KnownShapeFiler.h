// Files finished shapes built elsewhere (by a reader's workers) into one
// structure, one after another, each exactly as AdoptElement followed by
// FileKnownTo would file it, with what stays the same from one shape to the
// next (the library's build box and ring of recent boundaries) looked up once
// and no call per shape. The structure is up to date after every File: other
// filing may come between two of them.
#pragma once
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"

class CKnownShapeFiler {
 public:
  // s null: files nothing until one with a structure is assigned.
  explicit CKnownShapeFiler(CGDSStructure* s)
      : m_s(s),
        m_build(s && s->lib ? s->lib->Build(s) : nullptr),
        m_ring(s && s->lib ? &s->lib->Recent() : nullptr) {}

  // Files e, a shape (not a reference) that is not folded: target is the
  // TargetOf its layer entry and layer key, how its KnownFiling. Returns e.
  CGDSElement* File(CGDSElement* e, const CGDSStructure::KnownTarget& target, const KnownFiling& how) {
    CGDSStructure* s = m_s;
    // As AdoptElement: an element left unfiled goes, e becomes the current
    // one; should the group fail to grow, the structure releases it.
    if (s->curElem && !s->curFiled) s->ReleaseCurrentIfUnfiled();
    e->owner = s;
    s->curElem = e;
    s->curFiled = 0;
    s->flags &= static_cast<uint8_t>(~kStructEmpty);
    target.group->elems.push_back(e);
    s->curFiled = 1;
    ++s->elemCount;
    if (m_build) {
      ++m_build->inGroups;
      if (target.group->entry) {
        ++m_build->inEntryGroups;
        m_build->Unite(how.xmin, how.ymin, how.xmax, how.ymax);
      }
    }
    target.count->Add(how.kind, 1);
    if (m_ring && how.kind == kElemBoundary) m_ring->Push(e);
    s->stats->points += how.points;
    return e;
  }

  // Files e as File does and folds the copies, each e moved by one offset,
  // into it (taking the list), as EndElementWithCopies does; extent is that
  // of the copies. Returns e.
  CGDSElement* FileWithCopies(CGDSElement* e, const CGDSStructure::KnownTarget& target, const KnownFiling& how,
                              RepOffsetList&& copies, const RepExtent& extent) {
    File(e, target, how);
    const uint32_t n = static_cast<uint32_t>(copies.size());
    if (n == 0) return e;
    m_s->KeepCopies(e, std::move(copies), m_build, &extent);
    target.count->Add(how.kind, n);
    m_s->stats->points += int64_t(how.points) * n;
    return e;
  }

 private:
  CGDSStructure* m_s;
  BuildBox* m_build;
  RecentBoundaries* m_ring;
};
