/*
 * Formats selection and scan summaries as text and builds a structure hierarchy tree. The text
 * helpers assemble counts with 64-bit formats and leave out any part that is zero. MarkPresence
 * and PresenceLines write and read a flat layer/datatype presence table. BuildHierarchyTree first
 * drops references that close a cycle, using an iterative depth-first walk, then expands the tree
 * level by level, merging repeated targets and summing placement path counts with saturation.
 */
#include "document/core/SelectionLists.h"

#include <cinttypes>
#include <cstdio>
#include <unordered_map>

namespace selection {
namespace {

// Adds without wrapping, capping the sum: UINT64_MAX-1 plus 5 gives UINT64_MAX.
uint64_t SatAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

std::string Printf64(const char* format, uint64_t value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

}  // namespace

std::string TotalsText(const ElementTotals& t, bool pairsOnNewLine) {
  std::string text;
  const struct {
    const char* format;
    uint64_t value;
  } parts[] = {
      {" %" PRIu64 " arefs, ", t.arefs},       {" %" PRIu64 " srefs, ", t.srefs},
      {" %" PRIu64 " boundaries, ", t.boundaries}, {" %" PRIu64 " boxes, ", t.boxes},
      {" %" PRIu64 " texts, ", t.texts},       {" %" PRIu64 " paths, ", t.paths},
      {pairsOnNewLine ? "\n %" PRIu64 " num_xy_pairs " : " %" PRIu64 " num_xy_pairs ", t.pairs},
  };
  for (const auto& p : parts) {
    // Zero counts are omitted, so totals that are all zero give an empty string.
    if (p.value) text += Printf64(p.format, p.value);
  }
  return text;
}

bool MarkPresence(unsigned char* table, int64_t layer, int64_t datatype) {
  // For example, layer 3 with datatype 7 marks index 3*kPresenceCells+8. Out-of-range pairs mark
  // nothing and return false.
  if (!table || layer < 0 || layer >= kPresenceRows || datatype < -1 || datatype >= kPresenceCells - 1) return false;
  table[layer * kPresenceCells + datatype + 1] = 1;
  return true;
}

std::vector<std::string> PresenceLines(const unsigned char* table) {
  std::vector<std::string> lines;
  if (!table) return lines;
  char buf[32];
  for (int layer = 0; layer < kPresenceRows; ++layer) {
    for (int cell = 0; cell < kPresenceCells; ++cell) {
      if (!table[layer * kPresenceCells + cell]) continue;
      // The cell index minus 1 gives the datatype back.
      std::snprintf(buf, sizeof buf, "%d     %d", layer, cell - 1);
      lines.emplace_back(buf);
    }
  }
  return lines;
}

bool ScanRowShown(const char* name, uint8_t flags, bool rootsOnly, bool emptyAlso) {
  if (!name) return false;
  // rootsOnly hides rows without kFlagRoot. Rows flagged kFlagEmpty show only when emptyAlso is
  // set.
  if (rootsOnly && !(flags & kFlagRoot)) return false;
  return emptyAlso || !(flags & kFlagEmpty);
}

std::string ListTitle(int64_t count, int64_t currentRow) {
  char buf[64];
  // currentRow counts from 0, while the title shows it counting from 1.
  std::snprintf(buf, sizeof buf, "  Structures:%" PRId64 " (#%" PRId64 ")", count, currentRow + 1);
  return buf;
}

std::string ScanInfoText(const ElementTotals& totals, uint64_t references, uint32_t deepestLevel, bool showSums) {
  if (!showSums) return {};
  std::string text;
  // The levels part stands on its own: a structure whose references all name
  // structures the file lacks counts none, but still has a second level.
  if (references) text += Printf64(" %" PRIu64 " ref.structures, ", references);
  // deepestLevel counts levels below the root, so adding 1 gives the number of levels.
  if (deepestLevel) text += Printf64(" %" PRIu64 " hier. levels\n", uint64_t(deepestLevel) + 1);
  return text + TotalsText(totals, true);
}

std::string LoadInfoText(const ElementTotals& totals, uint32_t levels, bool showInfo) {
  if (!showInfo) return {};
  std::string text;
  // A count of one level or none is not shown.
  if (levels > 1) text += Printf64(" %" PRIu64 " hier.levels \n", levels);
  return text + TotalsText(totals, true);
}

std::string TreeItemLabel(const std::string& name, uint64_t count) {
  // The count is shown only for items placed more than once.
  return count > 1 ? name + Printf64(" (%" PRIu64 ")", count) : name;
}

HierarchyTree BuildHierarchyTree(const std::vector<std::vector<int64_t>>& refs, int64_t root) {
  HierarchyTree tree;
  const int64_t n = static_cast<int64_t>(refs.size());
  // A root outside the list gives an empty tree.
  if (root < 0 || root >= n) return tree;
  auto valid = [n](int64_t t) { return t >= 0 && t < n; };

  // References that close a cycle (back edges of a depth-first walk from the
  // root) are left out; what remains has no cycle, so the levels end.
  std::vector<uint8_t> state(n, 0);  // 0 unseen, 1 on the path, 2 done
  std::vector<std::vector<char>> skip(n);
  struct Frame {
    int64_t node;
    size_t next;
  };
  std::vector<Frame> path{{root, 0}};
  state[root] = 1;
  while (!path.empty()) {
    Frame& f = path.back();
    const std::vector<int64_t>& r = refs[f.node];
    if (f.next >= r.size()) {
      state[f.node] = 2;
      path.pop_back();
      continue;
    }
    const size_t i = f.next++;
    const int64_t t = r[i];
    if (!valid(t)) continue;
    // A target still on the path closes a cycle, so only that reference index is skipped. Targets
    // already finished are not walked again.
    if (state[t] == 1) {
      if (skip[f.node].empty()) skip[f.node].assign(r.size(), 0);
      skip[f.node][i] = 1;
      ++tree.cyclesSkipped;
    } else if (state[t] == 0) {
      state[t] = 1;
      path.push_back({t, 0});
    }
  }

  // Level by level: every structure of a level once, with the number of
  // placement paths reaching it and the item its children hang under, in the
  // order the levels are first met.
  struct Reached {
    int64_t node;
    uint64_t paths;
    int64_t item;
  };
  // The root item has parent -1 and a count of 1.
  tree.items.push_back({-1, root, 1});
  std::vector<Reached> level{{root, 1, 0}};
  for (uint32_t depth = 1; !level.empty(); ++depth) {
    std::vector<Reached> next;
    std::unordered_map<int64_t, size_t> inNext;
    for (const Reached& p : level) {
      const std::vector<int64_t>& r = refs[p.node];
      if (r.empty()) continue;
      // Only levels that have children raise deepestLevel. For root→A→B, the result is 2.
      if (depth > tree.deepestLevel) tree.deepestLevel = depth;
      std::unordered_map<int64_t, int64_t> childItem;
      for (size_t i = 0; i < r.size(); ++i) {
        const int64_t t = r[i];
        if (!valid(t) || (!skip[p.node].empty() && skip[p.node][i])) continue;
        // Repeated references from one parent to the same target share a single item.
        auto [it, added] = childItem.emplace(t, 0);
        if (added) {
          it->second = static_cast<int64_t>(tree.items.size());
          tree.items.push_back({p.item, t, 0});
        }
        TreeItem& item = tree.items[it->second];
        // If the root places A twice and A places B three times, A's item counts 2, B's counts 6,
        // and references totals 8.
        item.count = SatAdd(item.count, p.paths);
        tree.references = SatAdd(tree.references, p.paths);
        // A target reached from several parents is expanded once, under the item of its first
        // parent, carrying the summed path count.
        auto [at, fresh] = inNext.emplace(t, next.size());
        if (fresh) {
          next.push_back({t, p.paths, it->second});
        } else {
          next[at->second].paths = SatAdd(next[at->second].paths, p.paths);
        }
      }
    }
    level.swap(next);
  }
  return tree;
}

}  // namespace selection
