// Walks below a structure through the references whose names the library
// knows, children before parents, each structure once. A reference that
// closes a cycle (its structure is on the current path) is not followed; the
// walk reports the first one. The path lives on the heap, so no hierarchy is
// too deep for the walk.
#pragma once
#include <unordered_map>
#include <vector>

#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/ModelLog.h"

namespace layoutdb {

// The structure a reference names in lib, or null.
inline CGDSStructure* RefTarget(CGDSLib* lib, const CGDSElement* ref) {
  if (!lib || !ref) return nullptr;
  const char* name = ref->GetRefName();
  return name ? lib->FindStructure(reinterpret_cast<const unsigned char*>(name)) : nullptr;
}

// Logs the first cyclic reference of one walk and keeps every reference
// found to close a cycle.
class CycleReport {
 public:
  void Cycle(const CGDSStructure* holder, const CGDSElement* ref, const CGDSStructure* target) {
    if (ref) m_cyclic.push_back(ref);
    if (m_reported) return;
    m_reported = true;
    const char* h = holder ? holder->GetName() : nullptr;
    const char* t = target ? target->GetName() : nullptr;
    ModelLog(ModelLogLevel::Message,
             "Cyclic reference: structure %s places %s, which already contains it; that reference is not followed.",
             h ? h : "?", t ? t : "?");
  }
  bool Reported() const { return m_reported; }
  const std::vector<const CGDSElement*>& Cyclic() const { return m_cyclic; }

 private:
  bool m_reported = false;
  std::vector<const CGDSElement*> m_cyclic;
};

// post(s) runs once per structure reachable from root (root included), after
// every structure below it that is not on the path back to it. Structures for
// which known(s) holds were done by an earlier walk and are not entered.
template <class Post, class Known>
void WalkBelow(CGDSStructure* root, CGDSLib* lib, CycleReport& report, Post&& post, Known&& known) {
  if (!root || known(root)) return;
  enum : char { kOnPath = 1, kDone = 2 };
  std::unordered_map<const CGDSStructure*, char> state;
  struct Frame {
    CGDSStructure* s;
    size_t next;
  };
  std::vector<Frame> path;
  path.push_back({root, 0});
  state[root] = kOnPath;
  while (!path.empty()) {
    Frame& f = path.back();
    std::vector<CGDSElement*>* refs = f.s->refs;
    if (lib && refs && f.next < refs->size()) {
      CGDSElement* ref = (*refs)[f.next++];
      CGDSStructure* t = RefTarget(lib, ref);
      if (!t) continue;
      char& st = state[t];
      if (st == kOnPath) {
        report.Cycle(f.s, ref, t);
      } else if (st == 0 && !known(t)) {
        st = kOnPath;
        path.push_back({t, 0});
      }
      continue;
    }
    CGDSStructure* s = f.s;
    path.pop_back();
    state[s] = kDone;
    post(s);
  }
}

template <class Post>
void WalkBelow(CGDSStructure* root, CGDSLib* lib, CycleReport& report, Post&& post) {
  WalkBelow(root, lib, report, post, [](const CGDSStructure*) { return false; });
}

}  // namespace layoutdb
