#include "formats/GDSReader.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "base/Host.h"
#include "base/LayoutError.h"
#include "base/Utils.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/HierarchyWalk.h"
#include "layoutdb/ModelLog.h"
#include "layoutdb/OsVirtualMemory.h"
#include "layoutdb/PrivateHeap.h"

namespace {

constexpr const char* kGdsError = "GDSError";
constexpr const char* kFileError = "ZAVIzezor: File Error";
constexpr const char* kAddInError = "GDSReader: Add In File Error";
// Free address space below which a read stops rather than fail an allocation.
constexpr long long kLowMemoryLimit = 49152000;
// What the budget of a read takes for one element (record, its slot in a layer
// group, heap overhead) and for each of its points.
constexpr uint64_t kElementBytes = 96;
constexpr uint64_t kPointBytes = 8;

}  // namespace

CGDSReader::CGDSReader() = default;

CGDSReader::~CGDSReader() {
  for (auto& kv : m_layerMap) delete kv.second;
  bool builtListed = false;
  for (CGDSLib* lib : m_libs) {
    if (lib == m_lib) builtListed = true;
    lib->Clear();
    delete lib;
  }
  if (m_lib && !builtListed) {
    m_lib->Clear();
    delete m_lib;
  }
}

CGDSLib* CGDSReader::GetLib() {
  if (!m_libs.empty()) return m_libs.front();
  if (m_lib) return m_lib;
  throw CGDSError("No library found", kGdsError, 0);
}

LayerEntry* CGDSReader::GetLayerEntry(int layer, int datatype) {
  if (!m_lib || layer < 0 || layer > kMaxLayerNumber || datatype < 0 || datatype > kMaxLayerNumber) return nullptr;
  LayerMapKey key(static_cast<uint16_t>(layer), static_cast<uint16_t>(datatype));
  if (m_lastEntry && key == m_lastKey) return m_lastEntry;  // runs of one layer are common
  auto it = m_layerMap.find(key);
  LayerEntry* entry;
  if (it != m_layerMap.end()) {
    entry = it->second;
  } else {
    entry = new LayerEntry{key.layer, key.datatype};
    m_layerMap.emplace(key, entry);
  }
  m_lastKey = key;
  m_lastEntry = entry;
  return entry;
}

void CGDSReader::GetStructures(std::vector<CGDSStructure*>& out) const {
  for (CGDSLib* lib : m_libs) lib->CollectAllNodes(out);
}

void CGDSReader::GetTopStructures(std::vector<CGDSStructure*>& out) const {
  for (CGDSLib* lib : m_libs) lib->GetRootStructures(out);
}

void CGDSReader::ResolveReferences(CGDSStructure* structure) {
  if (!structure) return;
  for (CGDSLib* lib : m_libs) lib->ResolveStructRefs(structure);
}

void CGDSReader::ComputeDataRanges(ILayoutOwner* doc, const std::vector<CGDSStructure*>& structures) {
  if (!doc) return;
  // One height memo per library for the whole pass: each structure's depth is
  // computed once, however many structures place it.
  struct Heights {
    layoutdb::CycleReport report;
    std::unique_ptr<layoutdb::HeightMemo> memo;
  };
  std::unordered_map<CGDSLib*, Heights> heights;
  for (CGDSStructure* s : structures) {
    if (!s || !s->GetLib()) continue;
    s->RegisterExtents(doc);
    if (!s->refs) continue;  // a depth of 1
    Heights& h = heights[s->GetLib()];
    if (!h.memo) h.memo = std::make_unique<layoutdb::HeightMemo>(s->GetLib(), h.report);
    s->RaiseLevel(h.memo->Height(s));
  }
}

void CGDSReader::ComputeHierarchyBBoxes(CGDSStructure* top) {
  if (!top) return;
  for (CGDSLib* lib : m_libs) lib->CalcHierBBoxes(top);
}

// ---------------------------------------------------------------------------
// Reading driver

void CGDSReader::ReadFile(const char* path) {
  if (!path) return;
  m_path = path;
  m_budget = m_budgetSet ? m_budgetSet : DefaultReadMemoryBudget();
  m_spent = 0;
  ParseFile(path);
}

void CGDSReader::ThrowOutOfBudget() const {
  throw CGDSError::Format(kGdsError, "not enough memory to read %s: the layout needs more than the %llu MiB this read may take.",
                          m_path.c_str(), static_cast<unsigned long long>(m_budget >> 20));
}

void CGDSReader::Spend(uint64_t bytes) {
  if (bytes > m_budget - m_spent) ThrowOutOfBudget();
  m_spent += bytes;
}

void CGDSReader::ParseFile(const char* path) {
  static const RunTexts kTexts = {
      "Read File %s (Stage 4)",
      "reading %.2f%%",
      "reading %.2f%% unzipped",
      "Canceled reading!",
      kFileError,
      "GDSReader: File Error",
      "CGDSReader::ParseFile cannot open file %s!",
      kFileError,
      "CGDSReader::ScanFile file %s is not zipped!",
      false,
  };
  uint64_t fileSize = FileSizeOf(path);
  int64_t need = static_cast<int64_t>(fileSize) * (m_fileKind == 3 ? 4 : 1);
  if (!AskLoadBigFile(need)) throw CGDSError("User canceled reading file.", kGdsError, 0);
  m_skippedNodes = 0;
  m_ended = false;
  if (m_fileKind != 1 && m_fileKind != 3)
    throw CGDSError::Format(kFileError, "CGDSReader::ParseFile file %s unknown type!", path);
  RunFile(path, m_fileKind == 3, fileSize, kTexts);
  if (m_skippedNodes)
    ModelLog(ModelLogLevel::Message, "Skipped %llu NODE element(s) of file %s: nodes are not drawn.",
             static_cast<unsigned long long>(m_skippedNodes), path);
}

void CGDSReader::OnEndLib() {
  if (m_lib && m_doc && !m_addIn) m_libs.push_back(m_lib);
  m_ended = true;
}

void CGDSReader::OnProgressStep() {
  // The read stops here, before an allocation fails somewhere; what it built
  // goes with the reader.
  long long avail = osvm::AvailableAddressSpace();
  if (avail >= 0 && avail < kLowMemoryLimit) ThrowOutOfBudget();
}

// ---------------------------------------------------------------------------
// Record handlers

void CGDSReader::OnNode() {
  if (!m_skipStructure) ++m_skippedNodes;
}

void CGDSReader::ParseRecord(uint8_t type) {
  if (m_skipStructure && type != kGdsEndStr) return;  // the loop skips the payload
  CGDSLib* lib = m_lib;
  switch (type) {
    case kGdsBgnLib:
      OnBgnLib();
      return;
    case kGdsLibName: {
      const char* name = Text();
      if (*name && lib && !m_addIn) lib->SetLibName(name);
      return;
    }
    case kGdsUnits:
      OnUnits(Real(0), Real(1));
      return;
    case kGdsBgnStr:
      OnBgnStr();
      return;
    case kGdsEndStr:
      ParseEndStr();
      return;
    case kGdsXY:
      OnXY();
      return;
    case kGdsEndEl:
      ParseEndEl();
      return;
    case kGdsSName: {
      const char* name = Text();
      if (*name && lib) lib->SetRefName(name);
      return;
    }
    case kGdsString: {
      const char* text = Text();
      if (*text && lib) lib->SetString(text);
      return;
    }
    case kGdsPropValue:
    case kGdsElFlags: {
      const char* text = Text();
      if (lib) lib->SetPropValue(text);
      return;
    }
    default:
      break;
  }
  if (ParseElementRecord(lib, type)) return;
  if (!lib) return;  // nothing else is used without a library
  switch (type) {
    case kGdsWidth:
      lib->SetWidth(Int(0));
      return;
    case kGdsColRow: {
      int cols = 0, rows = 0;
      ColRow(cols, rows);
      lib->SetColRow(cols, rows);
      return;
    }
    case kGdsPresentation:
      lib->SetPresentation(Payload(), PayloadSize());
      return;
    case kGdsStrans:
      lib->SetStrans(Payload(), PayloadSize());
      return;
    case kGdsMag:
      lib->SetMag(Real(0));
      return;
    case kGdsAngle:
      lib->SetAngle(Real(0));
      return;
    case kGdsBgnExtn:
      lib->SetBgnExtn(Int(0));
      return;
    case kGdsEndExtn:
      lib->SetEndExtn(Int(0));
      return;
    case kGdsPropAttr:
      for (unsigned i = 0, n = Values(); i < n; ++i) lib->SetPropAttr(Int(i));
      return;
    default:
      return;  // not used: the payload is passed over
  }
}

void CGDSReader::OnBgnLib() {
  const unsigned char* dates = Payload();
  if (m_addIn) {
    if (m_libs.empty()) throw CGDSError("Could not add info to empty Library", kAddInError, 0);
    if (!m_lib) m_lib = m_libs.front();
  } else {
    if (m_lib) {
      bool listed = false;
      for (CGDSLib* l : m_libs) listed |= l == m_lib;
      if (!listed) {
        m_lib->Clear();
        delete m_lib;
      }
    }
    m_lib = nullptr;
    m_curElem = nullptr;
    m_lib = new CGDSLib();
  }
  if (m_addIn) return;
  // Low byte of each word: year since 1900, month, day, hour, minute, second.
  char date[32];
  for (int d = 0; d < 2; ++d) {
    const unsigned char* b = dates + 12 * d;
    std::snprintf(date, sizeof date, "%4d-%02d-%02d %02d:%02d:%02d", b[1] + 1900, b[3], b[5], b[7], b[9], b[11]);
    if (d == 0)
      m_lib->SetModDate(date);
    else
      m_lib->SetAccDate(date);
  }
}

void CGDSReader::OnUnits(double user, double metres) {
  if (!m_lib) return;
  if (m_addIn) {
    if (!AlmostEqualUlps(float(user), float(m_lib->userUnits), 1) ||
        !AlmostEqualUlps(float(metres), float(m_lib->meterUnits), 1))
      throw CGDSError::Format(kAddInError,
                              "Units of current Library (%g,%g)\nand added file (%g,%g) do not match!\nPlease sync "
                              "them first.",
                              m_lib->userUnits, m_lib->meterUnits, user, metres);
    return;
  }
  m_lib->userUnits = user;
  m_lib->meterUnits = metres;
  if (m_doc) {
    m_doc->SetUserUnits(user);
    m_doc->SetMeterUnits(metres);
  }
}

void CGDSReader::OnBgnStr() {
  if (!m_lib) return;  // the structure's dates are not kept
  auto* s = static_cast<CGDSStructure*>(PrivateHeapAlloc(sizeof(CGDSStructure)));
  if (!s) ThrowOutOfMemory();
  s->Init();
  m_lib->AddStructure(s);
  m_curElem = nullptr;
}

void CGDSReader::OnStrName(const char* name, size_t length) {
  m_skipStructure =
      m_selection && !m_ignoreSelection && m_selection->find(std::string_view(name, length)) == m_selection->end();
  if (m_lib) m_lib->SetStrName(reinterpret_cast<const unsigned char*>(name), static_cast<int>(length));
}

void CGDSReader::ParseEndStr() {
  if (!m_lib) return;
  if (m_doc) m_lib->EndStructure(m_doc);
  if (m_skipStructure) {
    m_lib->DropLastStructure();
    m_skipStructure = false;
  }
  m_curElem = nullptr;
}

void CGDSReader::OnXY() {
  unsigned n = Values() / 2;
  CGDSLib* lib = m_lib;
  if (lib && !m_skipStructure) Spend(kElementBytes + kPointBytes * n);
  if (n > 0 && lib) lib->AllocXY(static_cast<int>(n));
  Payload();
  if (!lib) return;
  CGDSStructure* cur = lib->GetCurStructure();
  bool dropRepeats = cur && cur->curElem && (cur->curElem->kind == kElemBoundary || cur->curElem->kind == kElemPath);
  int i = 0, lastX = 0, lastY = 0;
  for (unsigned j = 0; j < n; ++j) {
    int x = Int(2 * j), y = Int(2 * j + 1);
    if (j > 0 && dropRepeats && x == lastX && y == lastY) continue;
    lib->SetXY(i, &x, &y);
    lastX = x;
    lastY = y;
    ++i;
  }
  if (i > 0 && unsigned(i) < n) lib->LimitNumPoints(i);
}

void CGDSReader::ParseEndEl() {
  if (!m_lib) return;
  LayerEntry* entry = nullptr;
  int layer = m_lib->GetCurLayer();
  if (layer != -1) entry = GetLayerEntry(layer, m_lib->GetCurDataType());
  m_curElem = m_lib->EndElement(m_curElem, entry);
}
