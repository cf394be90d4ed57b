/*
 * Keeps a library's structures in the order they were added, a map from structure name to
 * structure whose keys are owned copies, and a numbered table of names (the indices references
 * use) with a vector giving each index's structure. Builder calls made while a file is read
 * forward to the current structure, m_cur, and do nothing when there is none. The recent-boundary
 * ring is emptied whenever the current structure changes. Clear frees every structure and name,
 * then hands emptied heap segments back to the system.
 */
#include "layoutdb/GDSLib.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "base/Host.h"
#include "base/LayoutError.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/PrivateHeap.h"

namespace {

// The copy includes the terminator; a failed allocation raises the library's out-of-memory error,
// so the result is never null.
char* CopyName(const char* name) {
  size_t n = std::strlen(name);
  char* copy = new (std::nothrow) char[n + 1];
  if (!copy) ThrowOutOfMemory();
  std::memcpy(copy, name, n + 1);
  return copy;
}

// A null text leaves the date as it was; at most 19 bytes are copied and the rest are zeroed, so a
// 25-character text keeps its first 19 characters and date[19] is 0.
void CopyDate(char (&date)[20], const char* text) {
  if (!text) return;
  size_t n = strnlen(text, sizeof date - 1);
  std::memcpy(date, text, n);
  std::memset(date + n, 0, sizeof date - n);
}

}  // namespace

// ------------------------------------------------------------ recent ring

void RecentBoundaries::Reset() {
  for (CGDSElement*& s : slot) s = nullptr;
  pos = 0;
}

void RecentBoundaries::Forget(const CGDSElement* e) {
  bool found = false;
  // A null e matches no slot, so empty slots never count as found.
  for (CGDSElement* s : slot) found = found || (e && s == e);
  if (!found) return;
  // The remaining slots move to the front: the search stops at the first
  // empty one, and the next boundary fills it.
  int out = 0;
  // Order is kept: slots {A, e, B, null} become {A, B, null, null} with pos 2.
  for (int k = 0; k < kSize; ++k)
    if (slot[k] && slot[k] != e) slot[out++] = slot[k];
  for (int k = out; k < kSize; ++k) slot[k] = nullptr;
  pos = static_cast<uint16_t>(out);
}

// ------------------------------------------------------ construction, names

CGDSLib::CGDSLib() { Init(); }

CGDSLib::~CGDSLib() { Clear(); }

// The map is created only when absent, and after Clear it always is. The smallest steps start at
// INT32_MAX so any step found is smaller.
void CGDSLib::Init() {
  m_libName = nullptr;
  userUnits = 1.0;
  m_cur = nullptr;
  if (!m_nameMap) m_nameMap = new NameMap();
  minStepX = INT32_MAX;
  minStepY = INT32_MAX;
}

// releasing is read before the structure list is emptied. The ring is reset first because it holds
// elements of the structures about to be freed.
void CGDSLib::Clear() {
  const bool releasing = !m_structures.empty();
  m_recent.Reset();
  delete[] m_libName;
  m_libName = nullptr;
  if (m_nameMap) {
    // Each key views a CopyName copy that the map owns, so that copy is deleted before the map.
    for (auto& kv : *m_nameMap) delete[] kv.first.data();
    delete m_nameMap;
    m_nameMap = nullptr;
  }
  for (CGDSStructure* s : m_structures) {
    s->Free();
    PrivateHeapFree(s);
  }
  m_structures.clear();
  m_cur = nullptr;
  for (std::string* s : m_names) delete s;
  m_names.clear();
  m_nameIndex.clear();
  m_byNameIndex.clear();
  m_namesUnique = true;
  // A viewer stays open while files come and go: heap segments this left
  // without a block in use go back to the system, and so does what the
  // general heap keeps free once a segment went (a library big enough to
  // fill one).
  // The blocks this thread keeps for its next element would hold their
  // segments (and make the release walk every free block of the heap).
  if (releasing) ReleaseBuildSpares();
  // malloc_trim runs only when at least one segment went back.
  if (releasing && privheap::ReleaseFreeSegments() > 0) malloc_trim(0);
}

// A null name keeps the old one; the copy is made before the old name is deleted, so a failed copy
// leaves the library unchanged.
void CGDSLib::SetLibName(const char* name) {
  if (!name) return;
  char* copy = CopyName(name);
  delete[] m_libName;
  m_libName = copy;
}

void CGDSLib::SetModDate(const char* text) { CopyDate(m_modDate, text); }
void CGDSLib::SetAccDate(const char* text) { CopyDate(m_accDate, text); }

// libIndex is the structure's position in m_structures. The new structure becomes the current one.
void CGDSLib::AddStructure(CGDSStructure* s) {
  if (!s) return;
  s->SetLib(this);
  s->libIndex = static_cast<int32_t>(m_structures.size());
  m_structures.push_back(s);
  m_cur = s;
  m_recent.Reset();
}

// Names the current structure and registers the name in the map (as an owned copy) and in the
// index table. A name already in the map throws the library's error before it is inserted.
void CGDSLib::SetStrName(const unsigned char* name, int length) {
  if (!m_cur || !name) return;
  m_cur->SetName(name, length);
  if (!m_nameMap) return;
  const char* text = m_cur->GetName();
  if (!text) return;
  if (m_nameMap->count(text))
    throw CGDSError::Format("Assign StrName", "CGDSLib::SetStrName Structure %s found again!", text);
  char* key = CopyName(text);
  m_nameMap->emplace(std::string_view(key), m_cur);
  SetStructureOfName(text, m_cur, nullptr);
}

// LocateNdx4Sname appends an unknown name, so every name gets an index. The vector grows only to
// store a non-null s, and then to cover every name in the table. Given expected, the slot changes
// only while it still holds expected, so dropping a structure cannot clear a slot that another
// structure took over.
void CGDSLib::SetStructureOfName(const char* text, CGDSStructure* s, CGDSStructure* expected) {
  int index = -1;
  if (!LocateNdx4Sname(text, &index) || index < 0) return;
  size_t i = static_cast<size_t>(index);
  if (i >= m_byNameIndex.size()) {
    if (!s) return;
    m_byNameIndex.resize(std::max(i + 1, m_names.size()), nullptr);
  }
  if (!expected || m_byNameIndex[i] == expected) m_byNameIndex[i] = s;
}

// While names are unique this is a direct lookup. Once a rename has left one text under two
// indices, the text is looked up in the name map instead.
CGDSStructure* CGDSLib::FindStructureByIndex(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_names.size()) return nullptr;
  if (!m_namesUnique) return FindStructure(m_names[index]->c_str());
  return static_cast<size_t>(index) < m_byNameIndex.size() ? m_byNameIndex[index] : nullptr;
}

CGDSStructure* CGDSLib::FindStructure(const unsigned char* name) const {
  if (!name || !m_nameMap) return nullptr;
  auto it = m_nameMap->find(std::string_view(reinterpret_cast<const char*>(name)));
  return it == m_nameMap->end() ? nullptr : it->second;
}

// Returns the known index, or appends the name and returns the old table size (a third new name
// gets 2). The index keys view the heap strings in m_names, which stay in place when the vector
// grows.
bool CGDSLib::LocateNdx4Sname(const unsigned char* name, int* index) {
  if (!name || !index) return false;
  std::string_view key(reinterpret_cast<const char*>(name));
  auto it = m_nameIndex.find(key);
  if (it != m_nameIndex.end()) {
    *index = it->second;
    return true;
  }
  int32_t next = static_cast<int32_t>(m_names.size());
  m_names.push_back(new std::string(key));
  m_nameIndex.emplace(std::string_view(*m_names.back()), next);
  *index = next;
  return true;
}

// An index outside the table gives null.
const char* CGDSLib::GetSName(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_names.size()) return nullptr;
  return m_names[index]->c_str();
}

// newLength of 0 or less gives an empty name; otherwise the name ends at its first zero byte
// within newLength.
void CGDSLib::RenameStructure(const unsigned char* oldName, const unsigned char* newName, int newLength) {
  if (!oldName || !newName) return;
  CGDSStructure* s = FindStructure(oldName);
  if (!s) return;
  size_t n = newLength > 0 ? strnlen(reinterpret_cast<const char*>(newName), static_cast<size_t>(newLength)) : 0;
  std::string fresh(reinterpret_cast<const char*>(newName), n);
  // Renaming a structure to its own name also throws, because the lookup finds s itself.
  if (FindStructure(fresh.c_str()))
    throw CGDSError::Format("GDSError", "Could not rename!\nStructure with name '%s' already exists.", fresh.c_str());
  int b = -1;
  if (!LocateNdx4Sname(oldName, &b)) throw CGDSError("Could not find string for rename", "GDSError", 0);
  // The old name is copied first: it may be the very text being replaced.
  std::string old(reinterpret_cast<const char*>(oldName));
  if (m_nameMap) {
    // The new key is copied before the old entry is erased, so an out-of-memory error leaves the
    // map as it was.
    char* key = CopyName(fresh.c_str());
    auto it = m_nameMap->find(std::string_view(old));
    if (it != m_nameMap->end()) {
      const char* oldKey = it->first.data();
      m_nameMap->erase(it);
      delete[] oldKey;
    }
    m_nameMap->emplace(std::string_view(key), s);
  }
  // The key views the text about to change: it leaves the index first.
  auto at = m_nameIndex.find(std::string_view(old));
  // The index entry is removed only when it is the one for b; the text is then replaced in place,
  // so index b and the references using it see the new name.
  if (at != m_nameIndex.end() && at->second == b) m_nameIndex.erase(at);
  *m_names[b] = fresh;
  // The entry keeps its structure; a text now standing twice in the table
  // ends lookups by index.
  if (!m_nameIndex.emplace(std::string_view(*m_names[b]), b).second) m_namesUnique = false;
  s->SetName(reinterpret_cast<const unsigned char*>(fresh.c_str()), static_cast<int>(fresh.size()));
}

// Removes only the last structure added. Its map entry and by-index slot are cleared only while
// they still point at it.
void CGDSLib::DropLastStructure() {
  if (m_structures.empty()) return;
  CGDSStructure* s = m_structures.back();
  m_structures.pop_back();
  if (m_nameMap) {
    const char* name = s->GetName();
    auto it = name ? m_nameMap->find(std::string_view(name)) : m_nameMap->end();
    if (it != m_nameMap->end() && it->second == s) {
      const char* key = it->first.data();
      m_nameMap->erase(it);
      SetStructureOfName(name, nullptr, s);
      delete[] key;
    }
  }
  if (m_cur == s) m_cur = nullptr;
  // Whatever the record still holds goes with it.
  s->Free();
  PrivateHeapFree(s);
}

// ------------------------------------------------------------------ builder

void CGDSLib::EndStructure(ILayoutOwner* doc) {
  // Clearing m_cur makes the following builder calls do nothing until a structure is made current
  // again.
  if (!m_cur || !doc) return;
  m_cur->End(this, doc);
  m_cur = nullptr;
}

// The structure being left is ended first. s is not added to m_structures here.
void CGDSLib::SetCurStructure(ILayoutOwner* doc, CGDSStructure* s) {
  if (!doc || !s) return;
  if (m_cur) m_cur->End(this, doc);
  m_cur = s;
  m_recent.Reset();
}

// Each New call and each forwarding setter below passes to the current structure. With no current
// structure, or with a null text or byte argument, the call does nothing.
void CGDSLib::NewBoundary() {
  if (m_cur) m_cur->NewBoundary();
}
void CGDSLib::NewPath() {
  if (m_cur) m_cur->NewPath();
}
void CGDSLib::NewSRef() {
  if (m_cur) m_cur->NewSRef();
}
void CGDSLib::NewARef() {
  if (m_cur) m_cur->NewARef();
}
void CGDSLib::NewText() {
  if (m_cur) m_cur->NewText();
}
void CGDSLib::NewNode() {
  if (m_cur) m_cur->NewNode();
}
void CGDSLib::NewBox() {
  if (m_cur) m_cur->NewBox();
}
// With no current structure there is no element, and null is returned.
CGDSElement* CGDSLib::EndElement(CGDSElement* callerLast, LayerEntry* entry) {
  return m_cur ? m_cur->EndElement(callerLast, entry) : nullptr;
}
CGDSElement* CGDSLib::EndElementWithCopies(CGDSElement* callerLast, LayerEntry* entry, RepOffsetList&& copies,
                                           const RepExtent* extent) {
  return m_cur ? m_cur->EndElementWithCopies(callerLast, entry, std::move(copies), extent) : nullptr;
}
void CGDSLib::SetRefName(const char* name) {
  if (m_cur && name) m_cur->SetRefName(name);
}
void CGDSLib::SetString(const char* text) {
  if (m_cur && text) m_cur->SetString(text);
}
void CGDSLib::SetLayer(int layer) {
  if (m_cur) m_cur->SetLayer(layer);
}
// Gives -1 without a current structure or current element.
int CGDSLib::GetCurLayer() const {
  // References have no layer.
  return m_cur && m_cur->curElem && !m_cur->curElem->IsRef() ? m_cur->curElem->layer : -1;
}
int CGDSLib::GetCurDataType() const { return m_cur ? m_cur->GetCurDataType() : -1; }
void CGDSLib::AllocXY(int n) {
  if (m_cur) m_cur->AllocXY(n);
}
void CGDSLib::SetXY(int i, const int* x, const int* y) {
  if (m_cur && x && y) m_cur->SetXY(i, x, y);
}
void CGDSLib::LimitNumPoints(int n) {
  if (m_cur) m_cur->LimitNumPoints(n);
}
void CGDSLib::SetPathType(int t) {
  if (m_cur) m_cur->SetPathType(t);
}
void CGDSLib::SetDataType(int d) {
  if (m_cur) m_cur->SetDataType(d);
}
void CGDSLib::SetWidth(int w) {
  if (m_cur) m_cur->SetWidth(w);
}
void CGDSLib::SetBgnExtn(int e) {
  if (m_cur) m_cur->SetBgnExtn(e);
}
void CGDSLib::SetEndExtn(int e) {
  if (m_cur) m_cur->SetEndExtn(e);
}
void CGDSLib::SetStrans(const unsigned char* bytes, int length) {
  if (m_cur && bytes) m_cur->SetStrans(bytes, length);
}
void CGDSLib::SetPresentation(const unsigned char* bytes, int length) {
  if (m_cur && bytes) m_cur->SetPresentation(bytes, length);
}
void CGDSLib::SetPropAttr(int attr) {
  if (m_cur) m_cur->SetPropAttr(attr);
}
void CGDSLib::SetPropValue(const char* text) {
  if (m_cur && text) m_cur->SetPropValue(text);
}
void CGDSLib::SetMag(double m) {
  if (m_cur) m_cur->SetMag(m);
}
void CGDSLib::SetAngle(double a) {
  if (m_cur) m_cur->SetAngle(a);
}
void CGDSLib::SetColRow(int cols, int rows) {
  if (m_cur) m_cur->SetColRow(cols, rows);
}
void CGDSLib::SetTextType(int t) {
  if (m_cur) m_cur->SetTextType(t);
}
