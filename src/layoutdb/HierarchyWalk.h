// Walks below a structure through the references whose names the library
// knows, children before parents, each structure once. A reference that
// closes a cycle (its structure is on the current path) is not followed; the
// walk reports the first one. The path lives on the heap and holds each
// structure at most once, so its depth is bounded by the number of structures.
#pragma once
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/ModelLog.h"

namespace layoutdb {

// The structure a reference names in lib, or null.
inline CGDSStructure* RefTarget(const CGDSLib* lib, const CGDSElement* ref) {
  if (!lib || !ref) return nullptr;
  // The element's name index is one of its own library's table.
  if (ref->owner && ref->owner->lib == lib) return lib->FindStructureByIndex(ref->GetRefNameIndex());
  const char* name = ref->GetRefName();
  return name ? lib->FindStructure(reinterpret_cast<const unsigned char*>(name)) : nullptr;
}

// Logs the first reference of one walk found to close a cycle.
class CycleLog {
 public:
  void Cycle(const char* holder, const char* target) {
    if (m_reported) return;
    m_reported = true;
    ModelLog(ModelLogLevel::Message,
             "Cyclic reference: structure %s places %s, which already contains it; that reference is not followed.",
             holder ? holder : "?", target ? target : "?");
  }
  bool Reported() const { return m_reported; }

 private:
  bool m_reported = false;
};

// Logs the first cyclic reference of one walk and keeps every reference
// found to close a cycle.
class CycleReport {
 public:
  void Cycle(const CGDSStructure* holder, const CGDSElement* ref, const CGDSStructure* target) {
    if (ref) m_cyclic.push_back(ref);
    m_log.Cycle(holder ? holder->GetName() : nullptr, target ? target->GetName() : nullptr);
  }
  bool Reported() const { return m_log.Reported(); }
  const std::vector<const CGDSElement*>& Cyclic() const { return m_cyclic; }

 private:
  CycleLog m_log;
  std::vector<const CGDSElement*> m_cyclic;
};

// The walk over any graph of nodes. edge(n, i, &target) tells whether n has
// an i-th reference and stores the node it names (null: none); cycle(n, i,
// target) hears of each reference that closes a cycle. post(n) runs once per
// node reachable from root, after every node below it that is not on the path
// back to it; nodes for which known(n) holds are not entered.
template <class Node, class Edge, class Cycle, class Post, class Known>
void WalkGraphBelow(Node* root, Edge&& edge, Cycle&& cycle, Post&& post, Known&& known) {
  if (!root || known(root)) return;
  enum : char { kOnPath = 1, kDone = 2 };
  std::unordered_map<const Node*, char> state;
  struct Frame {
    Node* n;
    size_t next;
  };
  std::vector<Frame> path;
  path.push_back({root, 0});
  state[root] = kOnPath;
  while (!path.empty()) {
    Frame& f = path.back();
    Node* t = nullptr;
    size_t i = f.next;
    if (edge(f.n, i, &t)) {
      ++f.next;
      if (!t) continue;
      char& st = state[t];
      if (st == kOnPath) {
        cycle(f.n, i, t);
      } else if (st == 0 && !known(t)) {
        st = kOnPath;
        path.push_back({t, 0});
      }
      continue;
    }
    Node* n = f.n;
    path.pop_back();
    state[n] = kDone;
    post(n);
  }
}

// post(s) runs once per structure reachable from root (root included), after
// every structure below it that is not on the path back to it. Structures for
// which known(s) holds were done by an earlier walk and are not entered.
template <class Post, class Known>
void WalkBelow(CGDSStructure* root, CGDSLib* lib, CycleReport& report, Post&& post, Known&& known) {
  WalkGraphBelow(
      root,
      [lib](CGDSStructure* s, size_t i, CGDSStructure** t) {
        if (!lib || !s->refs || i >= s->refs->size()) return false;
        *t = RefTarget(lib, (*s->refs)[i]);
        return true;
      },
      [&report](CGDSStructure* s, size_t i, CGDSStructure* t) { report.Cycle(s, (*s->refs)[i], t); }, post, known);
}

template <class Post>
void WalkBelow(CGDSStructure* root, CGDSLib* lib, CycleReport& report, Post&& post) {
  WalkBelow(root, lib, report, post, [](const CGDSStructure*) { return false; });
}

// Depth below each structure (a structure without known references: 1),
// computed once per structure for as long as the memo lives: one memo serves
// a whole pass over many structures.
class HeightMemo {
 public:
  HeightMemo(CGDSLib* lib, CycleReport& report) : m_lib(lib), m_report(report) {}
  int Height(CGDSStructure* s) {
    auto it = m_height.find(s);
    if (it != m_height.end()) return it->second;
    WalkBelow(
        s, m_lib, m_report,
        [this](CGDSStructure* t) {
          int h = 1;
          if (t->refs)
            for (CGDSElement* ref : *t->refs) {
              auto c = m_height.find(RefTarget(m_lib, ref));
              if (c != m_height.end()) h = std::max(h, c->second + 1);
            }
          m_height[t] = h;
        },
        [this](const CGDSStructure* t) { return m_height.count(t) != 0; });
    return m_height[s];
  }

 private:
  CGDSLib* m_lib;
  CycleReport& m_report;
  std::unordered_map<const CGDSStructure*, int> m_height;
};

}  // namespace layoutdb
