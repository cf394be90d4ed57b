#include "layoutdb/HistModif.h"

#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSStructure.h"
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
