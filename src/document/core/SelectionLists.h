// What the scan selection and load selection dialogs show, built from plain
// data: which structures a list shows, the layer/datatype lines of a presence
// table, the information texts, the list titles and the reference tree of a
// structure. The dialogs only copy these into their controls.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace selection {

// Presence table: 256 rows (layers 0..255) of 257 cells (datatypes -1..255).
constexpr int kPresenceRows = 256;
constexpr int kPresenceCells = 257;
constexpr int kPresenceSize = kPresenceRows * kPresenceCells;

// Sets the cell of the pair; false (and nothing written) for a pair the
// table has no cell for.
bool MarkPresence(unsigned char* table, int64_t layer, int64_t datatype);
// One line "LAYER     DATATYPE" per set cell, layers ascending, datatypes
// -1 to 255 ascending within a layer; nothing for a null table.
std::vector<std::string> PresenceLines(const unsigned char* table);

// Flag bits of a scanned structure the scan list filters on.
constexpr uint8_t kFlagEmpty = 0x04;
constexpr uint8_t kFlagRoot = 0x08;

// Whether the scan list shows a structure: it has a name, carries the root
// mark when only roots are asked for, and is not empty unless empty ones are
// asked for too.
bool ScanRowShown(const char* name, uint8_t flags, bool rootsOnly, bool emptyAlso);

// "  Structures:N (#R)" with R the current row + 1 (0 before any selection).
std::string ListTitle(int64_t count, int64_t currentRow);

// Element totals over a structure's hierarchy.
struct ElementTotals {
  uint64_t boundaries = 0;
  uint64_t boxes = 0;
  uint64_t texts = 0;
  uint64_t paths = 0;
  uint64_t srefs = 0;
  uint64_t arefs = 0;
  uint64_t pairs = 0;  // coordinate pairs
};

// The element parts of the information texts, each when not 0, in the order
// arefs, srefs, boundaries, boxes, texts, paths, coordinate pairs; the pairs
// part starts a new line when asked.
std::string TotalsText(const ElementTotals& totals, bool pairsOnNewLine);

// Information text of the scan selection: the references part when
// references were counted, the levels part (deepest level + 1) when the
// deepest level is not 0, then every non-zero total. Empty unless the sums
// are shown.
std::string ScanInfoText(const ElementTotals& totals, uint64_t references, uint32_t deepestLevel, bool showSums);
// Information text of the load selection: the levels part when levels > 1,
// then every non-zero total. Empty unless the layer information is shown.
std::string LoadInfoText(const ElementTotals& totals, uint32_t levels, bool showInfo);

// The reference tree of one structure. Nodes are the structures of a graph
// given as, per node, the node indices of its references in file order (-1
// for a reference to a structure the file never defines). A child is listed
// once per (level, parent structure), under the item where that pair is first
// met, in the order of first reference, with the number of placement paths
// that reach it there. References that close a cycle are skipped.
struct TreeItem {
  int64_t parent;  // item index, -1 for the root item
  int64_t node;
  uint64_t count;
};
struct HierarchyTree {
  std::vector<TreeItem> items;  // items[0] is the root; parents come first
  uint64_t references = 0;      // placements counted over every path
  uint32_t deepestLevel = 0;    // deepest level whose structure references something
  uint64_t cyclesSkipped = 0;   // references skipped because they close a cycle
};
HierarchyTree BuildHierarchyTree(const std::vector<std::vector<int64_t>>& refs, int64_t root);
// The text of a tree item: the name, with " (N)" when N > 1.
std::string TreeItemLabel(const std::string& name, uint64_t count);

}  // namespace selection
