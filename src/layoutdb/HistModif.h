// The edit record of the view's edit operations, as far as the layout model
// fills it: removing an element with a record hands the element (and, for a
// reference, its hierarchy node) to the record instead of releasing it. The
// record owns what it holds and releases it when it is destroyed.
#pragma once
#include <vector>

class CGDSElement;
class CGDSStructure;

struct EditedElement {
  CGDSElement* element;
  CGDSStructure* structure;  // the structure it was removed from
  CGDSStructure* node;       // the hierarchy node taken out with it, or null
};

class CHistModif {
 public:
  CHistModif() = default;
  CHistModif(const CHistModif&) = delete;
  CHistModif& operator=(const CHistModif&) = delete;
  virtual ~CHistModif();

  void Add(CGDSElement* element, CGDSStructure* structure, CGDSStructure* node);
  // Created on first use.
  std::vector<EditedElement*>* edited = nullptr;
};
