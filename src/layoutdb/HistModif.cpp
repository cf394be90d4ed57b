/*
 * Keeps edited elements and their hierarchy nodes, which the history entry owns and returns to the
 * private heap on destruction, and refreshes boxes after edits. UpdateEditedStructures maps each
 * structure to those placing it. It then spreads from the edited structures to everything placing
 * them directly or indirectly, resets those boxes and their references' boxes, recomputes them,
 * and recomputes the library's levels.
 */
#include "layoutdb/HistModif.h"

#include <climits>
#include <map>
#include <set>

#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/HierarchyWalk.h"
#include "layoutdb/PrivateHeap.h"

CHistModif::~CHistModif() {
  if (!edited) return;
  for (EditedElement* entry : *edited) {
    if (entry->element) {
      entry->element->Clear();
      PrivateHeapFree(entry->element);
    }
    if (entry->node) {
      entry->node->Free();
      PrivateHeapFree(entry->node);
    }
    delete entry;
  }
  delete edited;
}

void CHistModif::Add(CGDSElement* element, CGDSStructure* structure, CGDSStructure* node) {
  if (!edited) edited = new std::vector<EditedElement*>();
  edited->push_back(new EditedElement{element, structure, node});
}

void UpdateEditedStructures(CGDSLib* lib, const std::vector<CGDSStructure*>& edited) {
  if (!lib) return;
  // Who places whom, once over the library.
  std::map<CGDSStructure*, std::vector<CGDSStructure*>> placedBy;
  for (CGDSStructure* s : lib->GetStructures()) {
    if (!s->refs) continue;
    for (CGDSElement* r : *s->refs)
      if (CGDSStructure* t = layoutdb::RefTarget(lib, r)) placedBy[t].push_back(s);
  }
  std::set<CGDSStructure*> affected;
  std::vector<CGDSStructure*> work;
  for (CGDSStructure* s : edited)
    if (s && affected.insert(s).second) work.push_back(s);
  // The affected set stops repeats, so a cycle of placements still ends.
  while (!work.empty()) {
    CGDSStructure* s = work.back();
    work.pop_back();
    auto it = placedBy.find(s);
    if (it == placedBy.end()) continue;
    for (CGDSStructure* p : it->second)
      if (affected.insert(p).second) work.push_back(p);
  }
  for (CGDSStructure* s : affected) {
    s->x1 = s->y1 = kUnsetBox;
    s->x2 = s->y2 = -kUnsetBox;
    s->flags &= static_cast<uint8_t>(~kStructBoxValid);
    if (!s->refs) continue;
    for (CGDSElement* r : *s->refs) {
      // The box a reference takes from its structure is found again.
      r->xmin = INT32_MAX;
      r->flags &= static_cast<uint8_t>(~(kElemBoxValid | kElemRefEmpty));
    }
  }
  // All are reset before any is recomputed, so no recomputation takes a stale box from another
  // affected structure.
  for (CGDSStructure* s : affected) s->RecalcBBox();
  lib->CalcLevels();
}
