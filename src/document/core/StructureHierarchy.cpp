/*
 * Turns one root structure into what the hierarchy and switch dialogs show. BuildStructureGraph
 * numbers the structures reachable from the root breadth first. Summarize hands that graph's
 * reference lists to selection::BuildHierarchyTree, with the root as node 0, and asks the root for
 * its element totals. ItemLabel and StatisticsText read only that summary, so they need a
 * Summarize result first. NewNameRefusal stands apart and checks a proposed name on its own.
 */
#include "document/core/StructureHierarchy.h"

#include <cinttypes>
#include <cstdio>
#include <unordered_map>

#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/HierarchyWalk.h"

namespace hierarchy {

StructureGraph BuildStructureGraph(CGDSStructure* root) {
  StructureGraph g;
  if (!root || !root->GetLib()) return g;
  CGDSLib* lib = root->GetLib();
  // Seeding the root as node 0 makes a reference back to the root reuse 0 instead of adding a
  // node, so a cyclic library still yields a finite node list.
  std::unordered_map<const CGDSStructure*, int64_t> index{{root, 0}};
  g.nodes.push_back(root);
  // Breadth first over a growing node list: each structure is entered once.
  for (size_t i = 0; i < g.nodes.size(); ++i) {
    CGDSStructure* s = g.nodes[i];
    std::vector<int64_t> out;
    if (s->refs) {
      out.reserve(s->refs->size());
      for (const CGDSElement* ref : *s->refs) {
        CGDSStructure* t = layoutdb::RefTarget(lib, ref);
        if (!t) {
          out.push_back(-1);
          continue;
        }
        // emplace keeps the first number given to a structure. For example, a root referencing A,
        // B, A gives out = {1, 2, 1}, and A is queued only once.
        auto [it, added] = index.emplace(t, static_cast<int64_t>(g.nodes.size()));
        if (added) g.nodes.push_back(t);
        out.push_back(it->second);
      }
    }
    // One entry per visited node, pushed in node order, so refs[i] always belongs to nodes[i].
    g.refs.push_back(std::move(out));
  }
  return g;
}

StructureSummary Summarize(CGDSStructure* root) {
  StructureSummary summary;
  if (!root || !root->GetLib()) return summary;
  summary.graph = BuildStructureGraph(root);
  summary.tree = selection::BuildHierarchyTree(summary.graph.refs, 0);
  selection::ElementTotals& t = summary.totals;
  int levels = 1;
  root->CollectStats(&t.boundaries, &t.boxes, &t.texts, &t.paths, &t.srefs, &t.arefs, &t.pairs, nullptr, &levels);
  return summary;
}

std::string ItemLabel(const StructureSummary& summary, size_t item) {
  if (item >= summary.tree.items.size()) return {};
  const selection::TreeItem& it = summary.tree.items[item];
  // A tree item for an undefined reference (node -1) gets an empty label rather than indexing the
  // node list.
  if (it.node < 0 || static_cast<size_t>(it.node) >= summary.graph.nodes.size()) return {};
  const char* name = summary.graph.nodes[static_cast<size_t>(it.node)]->GetName();
  return selection::TreeItemLabel(name ? name : "", it.count);
}

std::string StatisticsText(const StructureSummary& summary, TextStyle style) {
  char buf[96];
  std::string text;
  if (summary.tree.references) {
    std::snprintf(buf, sizeof buf, " %" PRIu64 " ref.structures, ", summary.tree.references);
    text += buf;
  }
  if (summary.tree.deepestLevel) {
    // The text counts levels, not depth: a deepest level of 2 prints "3 hier. levels".
    const uint64_t levels = uint64_t(summary.tree.deepestLevel) + 1;
    std::snprintf(buf, sizeof buf, style == TextStyle::Switch ? "%" PRIu64 " hier. levels,\n" : " %" PRIu64 " hier. levels\n",
                  levels);
    text += buf;
  }
  return text + selection::TotalsText(summary.totals, false);
}

std::string NewNameRefusal(const std::string& name) {
  if (name.empty()) return "A structure name cannot be empty.";
  if (name.size() > kMaxStructureNameLength) {
    return "A structure name cannot be longer than " + std::to_string(kMaxStructureNameLength) + " characters.";
  }
  // Reading bytes as unsigned makes UTF-8 bytes (0x80 and up) compare above 0x7E instead of
  // negative. The blank 0x20 and control bytes fall below 0x21.
  for (unsigned char c : name) {
    if (c < 0x21 || c > 0x7E)
      return "A structure name may hold only printable ASCII characters without blanks: '" + name + "'.";
  }
  return {};
}

}  // namespace hierarchy
