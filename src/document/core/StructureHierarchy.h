// What the structure hierarchy and structure switch dialogs show of one
// structure, built without the toolkit: the reference tree (a child once per
// level and parent, with the number of placement paths that reach it there),
// the totals over every placement path, and the statistics text. Every walk
// is iterative and cycle-safe: a reference that closes a cycle is skipped.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/core/SelectionLists.h"

class CGDSStructure;

namespace hierarchy {

// The structures reachable from a root through references whose names its
// library knows: nodes[0] is the root; refs[i] lists, in the structure's
// order of references, the node each reference of nodes[i] names, -1 when
// the library has no such structure.
struct StructureGraph {
  std::vector<CGDSStructure*> nodes;
  std::vector<std::vector<int64_t>> refs;
};
StructureGraph BuildStructureGraph(CGDSStructure* root);

// Tree, totals and text of a structure; empty for null or a structure of no
// library.
struct StructureSummary {
  StructureGraph graph;
  selection::HierarchyTree tree;
  selection::ElementTotals totals;
};
StructureSummary Summarize(CGDSStructure* root);

// The label of tree item i: the structure's name, with " (N)" for N > 1.
std::string ItemLabel(const StructureSummary& summary, size_t item);

// Statistics text: " N ref.structures, " and the levels part (deepest level
// + 1) when anything was placed, then each non-zero total. The hierarchy
// dialog writes the levels part " N hier. levels\n", the switch dialog
// "N hier. levels,\n".
enum class TextStyle { Hierarchy, Switch };
std::string StatisticsText(const StructureSummary& summary, TextStyle style);

// Why a structure may not be renamed to the name, or empty when it may: an
// empty name, a byte outside printable ASCII without blanks (what GDSII and
// OASIS names hold), or a name longer than a GDSII record holds. A name in
// use is refused by the library itself.
std::string NewNameRefusal(const std::string& name);
constexpr size_t kMaxStructureNameLength = 65530;

}  // namespace hierarchy
