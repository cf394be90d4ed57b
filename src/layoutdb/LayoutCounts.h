// Totals of a library as a file describes it: elements by kind with every
// folded repetition counted once per copy, and placements with every array
// counted as columns x rows. Hierarchy nodes are not counted.
#pragma once
#include <cstdint>

class CGDSLib;

struct LayoutCounts {
  uint64_t structures = 0;
  uint64_t boundaries = 0;
  uint64_t boxes = 0;
  uint64_t paths = 0;
  uint64_t texts = 0;
  uint64_t srefs = 0;
  uint64_t arefs = 0;
  uint64_t shapes = 0;      // boundaries + boxes + paths + texts
  uint64_t placements = 0;  // srefs + the copies of every aref
};

class CGDSStructure;

// Adds the totals of lib to counts.
void CountLibrary(const CGDSLib& lib, LayoutCounts* counts);
// Adds the totals of one structure (its own elements; one structure).
void CountStructure(const CGDSStructure& s, LayoutCounts* counts);

#include <string>
#include <vector>

// Structures that no reference of the library places, in library order.
std::vector<CGDSStructure*> FindUnplacedStructures(const CGDSLib& lib);
