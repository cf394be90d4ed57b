// The hand-over of elements a reader's workers finished to the main run that
// files them, in file order, into the library.
//
// A boundary's filing depends on the library's recent boundaries: it folds
// into the first of them it is a shifted copy of. A worker keeps the
// boundaries it finished as filing keeps them (CPreparedFolds) and decides
// each fold against them; the main run (CPreparedFiling) takes the decision
// once the library's recent boundaries are known to be the worker's, files
// it through CKnownShapeFiler without looking again, and otherwise files the
// element the ordinary way and checks what the library did against what the
// worker decided.
//
// Everything here is inline: a read hands over millions of elements.
#pragma once
#include <cstdint>
#include <utility>

#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/KnownShapeFiler.h"

// A worker's decision on a boundary: folded into base moved by (dx, dy), or
// filed as new (base null).
struct FoldDecision {
  CGDSElement* base = nullptr;
  int32_t dx = 0, dy = 0;
  bool ambiguous = false;  // a copy of more than one recent boundary (base: the first)
};

// The worker side: the boundaries a worker finished lately, as the library's
// filing keeps them, from the start of a stretch it files in one go.
class CPreparedFolds {
 public:
  static constexpr unsigned kSize = RecentBoundaries::kSize;

  // A stretch starts: no boundary kept.
  void Clear() { m_count = m_pos = 0; }
  unsigned Count() const { return m_count; }

  // e, a finished boundary (its box ensured when it has points), filed next:
  // the recent boundary filing folds it into. When there is none, e is kept.
  FoldDecision Decide(CGDSElement* e) {
    FoldDecision d;
    const Key key = KeyOf(e);
    // Filing looks for the first it folds into; two make the choice depend on
    // the order the library keeps them in.
    for (unsigned k = 0; k < m_count; ++k) {
      if (key.Differs(m_key[k])) continue;
      int off[2] = {0, 0};
      if (!CGDSStructure::FoldsInto(e, m_slot[k], off)) continue;
      if (d.base) {
        d.ambiguous = true;
        break;
      }
      d.base = m_slot[k];
      d.dx = off[0];
      d.dy = off[1];
    }
    if (!d.base) Keep(e, key);
    return d;
  }

  // e, a boundary filing keeps without looking for a fold (one filed with
  // its copies).
  void Keep(CGDSElement* e) { Keep(e, KeyOf(e)); }

 private:
  // What a copy shares with the boundary it folds into, compared before
  // FoldsInto looks closer: the layer key and the size of the box (when both
  // have one).
  struct Key {
    uint32_t layerKey;
    bool boxed;
    int64_t width, height;
    bool Differs(const Key& o) const {
      return layerKey != o.layerKey || (boxed && o.boxed && (width != o.width || height != o.height));
    }
  };
  static Key KeyOf(const CGDSElement* e) {
    return Key{(uint32_t(e->layer) << 16) | e->datatype, (e->flags & kElemBoxValid) != 0, int64_t(e->xmax) - e->xmin,
               int64_t(e->ymax) - e->ymin};
  }
  void Keep(CGDSElement* e, const Key& key) {
    m_slot[m_pos] = e;
    m_key[m_pos] = key;
    m_pos = (m_pos + 1) % kSize;
    if (m_count < kSize) ++m_count;
  }

  CGDSElement* m_slot[kSize] = {};
  Key m_key[kSize] = {};
  unsigned m_count = 0, m_pos = 0;
};

// The main-run side: files the prepared elements of one structure, each as
// the worker decided when that may be trusted, else the ordinary way.
//
// The worker's decisions hold once the library's recent boundaries are the
// worker's: the count of boundaries both kept alike since they last went
// apart (the agreement) reaches the size of the ring. The agreement stays
// across structures and calls; the reader says when it starts.
class CPreparedFiling {
 public:
  static constexpr unsigned kSize = RecentBoundaries::kSize;

  // Files into s from here on (null: nothing is filed); the agreement stays.
  void Open(CGDSStructure* s) {
    m_s = s;
    m_filer = CKnownShapeFiler(s);
    for (Target& t : m_targets) t.layer = -1;
  }

  // The agreement: the worker's recent boundaries started anew or went apart
  // from the library's (Restart), or both are known to be empty (Settle).
  void Restart() { m_agreed = 0; }
  void Settle() { m_agreed = kSize; }
  unsigned Agreed() const { return m_agreed; }

  // Whether the worker's decision on an element may be filed as it stands:
  // anything but a boundary, and a boundary the worker decided alone
  // (decided: not ambiguous) once the agreement has reached the ring's size.
  bool Trusts(bool boundary, bool decided) const { return !boundary || (decided && m_agreed >= kSize); }

  // Files e, a shape (not a reference) the worker filed as new, the way how
  // says, into the group of its layer key's entry: entryOf(layer, datatype)
  // gives the entry on the key's first use. Returns e.
  template <class EntryOf>
  CGDSElement* File(CGDSElement* e, const KnownFiling& how, EntryOf&& entryOf) {
    const CGDSStructure::KnownTarget& target = TargetOf(how.layer, how.datatype, entryOf);
    if (how.kind == kElemBoundary) ++m_agreed;
    return m_filer.File(e, target, how);
  }

  // As File, with the copies folded into e (taking the list). decided: the
  // worker kept e among its recent boundaries as filing keeps it.
  template <class EntryOf>
  CGDSElement* FileWithCopies(CGDSElement* e, const KnownFiling& how, RepOffsetList&& copies,
                              const RepExtent& extent, bool decided, EntryOf&& entryOf) {
    const CGDSStructure::KnownTarget& target = TargetOf(how.layer, how.datatype, entryOf);
    if (how.kind == kElemBoundary) m_agreed = decided ? m_agreed + 1 : 0;
    return m_filer.FileWithCopies(e, target, how, std::move(copies), extent);
  }

  // Files e as FileKnown does: a reference, or a shape the worker folded
  // (how.foldBase). last is the caller's last filed element; returns the
  // filed one (last when folded).
  CGDSElement* FileKnown(CGDSElement* last, CGDSElement* e, LayerEntry* entry, const KnownFiling& how) {
    m_s->AdoptElement(e);
    if (how.kind == kElemBoundary && !how.foldBase) ++m_agreed;
    return m_s->FileKnown(last, entry, how);
  }

  // Files the structure's current element the ordinary way, by fileIt(),
  // and checks a boundary against the worker's decision: the agreement goes
  // on when the library kept it as the worker did (decided: the worker
  // decided it at all).
  template <class FileIt>
  void FallBack(bool boundary, bool decided, const FoldDecision& worker, FileIt&& fileIt) {
    CGDSLib* lib = m_s->lib;
    if (lib) lib->LastFold() = FoldRecord{};
    fileIt();
    if (!boundary) return;
    const bool folded = m_s->curElem == nullptr;
    bool agree = decided && folded == (worker.base != nullptr);
    // A fold keeps the ring as it is, whichever boundary it went into.
    if (agree && folded && !worker.ambiguous && lib) {
      const FoldRecord& f = lib->LastFold();
      agree = f.base == worker.base && f.dx == worker.dx && f.dy == worker.dy;
    }
    if (!agree)
      m_agreed = 0;
    else if (!folded)
      ++m_agreed;
  }

 private:
  // Where the shapes of a layer key go, by a hash of the key.
  struct Target {
    int32_t layer = -1, datatype = -1;
    CGDSStructure::KnownTarget target{};
  };
  template <class EntryOf>
  const CGDSStructure::KnownTarget& TargetOf(uint16_t layer, uint16_t datatype, EntryOf& entryOf) {
    Target& t = m_targets[(unsigned(layer) * 7u + unsigned(datatype)) % kTargets];
    if (t.layer != layer || t.datatype != datatype) {
      t.target = m_s->TargetOf(entryOf(layer, datatype), layer, datatype);
      t.layer = layer;
      t.datatype = datatype;
    }
    return t.target;
  }

  static constexpr unsigned kTargets = 32;
  CGDSStructure* m_s = nullptr;
  CKnownShapeFiler m_filer{nullptr};
  Target m_targets[kTargets];
  unsigned m_agreed = 0;
};
