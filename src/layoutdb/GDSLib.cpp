#include "layoutdb/GDSLib.h"

#include <cstring>

bool CGDSLib::NameLess::operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }

CGDSLib::~CGDSLib() {
  for (std::string* s : m_names) delete s;
}

bool CGDSLib::LocateNdx4Sname(const unsigned char* name, int* index) {
  if (!name || !index) return false;
  const char* key = reinterpret_cast<const char*>(name);
  auto it = m_nameIndex.find(key);
  if (it != m_nameIndex.end()) {
    *index = it->second;
    return true;
  }
  int32_t next = static_cast<int32_t>(m_names.size());
  m_names.push_back(new std::string(key));
  m_nameIndex.emplace(m_names.back()->c_str(), next);
  *index = next;
  return true;
}

const char* CGDSLib::GetSName(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_names.size()) return nullptr;
  return m_names[index]->c_str();
}
