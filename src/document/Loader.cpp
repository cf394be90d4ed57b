#include "document/Loader.h"

#include <wx/log.h>

#include <new>

#include "base/Host.h"
#include "base/LayoutError.h"
#include "base/Utils.h"
#include "document/LoadingDocument.h"
#include "document/core/DocumentHost.h"
#include "formats/GDSReader.h"
#include "formats/OASReader.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"

namespace {
void LogLoadMessage(const wxString& text) { wxLogMessage("%s", text); }

void ReportReadError(const char* message) { LogLoadMessage(wxString::Format("Error:%s\n", wxString::FromUTF8(message))); }

bool IsGdsKind(FileType kind) { return kind == kFileGDSII || kind == kFileGDSIIGzip; }
bool IsOasKind(FileType kind) { return kind == kFileOASIS || kind == kFileOASISGzip; }

template <class Reader>
Reader* Find(const std::map<std::string, std::unique_ptr<Reader>>& readers, const char* path) {
  if (!path) return nullptr;
  auto it = readers.find(path);
  return it == readers.end() ? nullptr : it->second.get();
}

const std::vector<CGDSLib*>* LibrariesOf(const CGDSReader* r) { return r ? &r->GetLibraries() : nullptr; }
const std::vector<CGDSLib*>* LibrariesOf(const COASReader* r) { return r ? &r->GetLibs() : nullptr; }

// What differs between the two readers' setup.
void PrepareReader(CGDSReader& r, const StrNameSet& selection, bool readAll) {
  r.SetLoaderOption(0);
  r.SetSelection(&selection);
  r.SetIgnoreSelection(readAll);
}
void PrepareReader(COASReader&, const StrNameSet&, bool) {}  // reads every cell
}  // namespace

CLoader::CLoader() = default;

CLoader::~CLoader() { FreeAll(); }

FileType CLoader::GetFileType(const char* path) {
  return ::GetFileType(path, [](const std::string& text) { LogLoadMessage(wxString::FromUTF8(text.c_str())); });
}

void CLoader::FreeAll() {
  m_layerPairs.clear();
  m_gdsReaders.clear();
  m_oasReaders.clear();
  FreePointScratchBuffers();
}

CGDSReader* CLoader::GetGDSReader(const char* path) const { return Find(m_gdsReaders, path); }

COASReader* CLoader::GetOASReader(const char* path) const { return Find(m_oasReaders, path); }

CGDSLib* CLoader::GetLib(const char* path) const {
  const std::vector<CGDSLib*>* libs = LibrariesFor(path);
  return libs && !libs->empty() ? libs->front() : nullptr;
}

bool CLoader::LoadFile(ILoadingDocument* document, const char* path, FileType kind) {
  if (!document || !path || !FileExists(path)) return false;
  DocumentHost().ShowBusyCursor();
  if (IsGdsKind(kind)) return ReadStage4(m_gdsReaders, document, path, kind);
  if (IsOasKind(kind)) return ReadStage4(m_oasReaders, document, path, kind);
  return false;
}

template <class Reader>
bool CLoader::ReadStage4(ReaderMap<Reader>& readers, ILoadingDocument* document, const char* path, FileType kind) {
  if (readers.count(path)) {
    LogLoadMessage(wxString::Format("file:%s has been already loaded!", wxString::FromUTF8(path)));
    return false;
  }
  // The names of the structures to read. The scan stages, which fill it and
  // choose a structure, are not part of this program yet: every load reads
  // the whole file, whatever the skip-scan preference says.
  StrNameSet selection;
  const bool scanned = false;

  auto reader = std::make_unique<Reader>();
  reader->SetDocument(document);
  reader->SetFileKind(kind);
  PrepareReader(*reader, selection, !scanned);
  if (!m_chosenName.empty()) reader->SetTopStrName(m_chosenName.utf8_str());
  document->SetFileName(path);
  document->SetFileType(kind);
  try {
    reader->ReadFile(path);
  } catch (const CLayoutErrorBase& e) {  // CGDSError or COASError
    ReportReadError(e.GetMessage().c_str());
    FreePointScratchBuffers();
    return false;
  } catch (const std::bad_alloc&) {
    ExitOutOfMemory();
  } catch (const std::exception& e) {
    ReportReadError(e.what());
    FreePointScratchBuffers();
    return false;
  }
  Reader* kept = reader.get();
  readers.emplace(path, std::move(reader));
  FreePointScratchBuffers();

  if (kept->GetLayerMap().empty()) {
    LogLoadMessage(wxString::Format("No layers have been loaded for file:%s!", wxString::FromUTF8(path)));
    return false;
  }
  for (const auto& [key, entry] : kept->GetLayerMap()) {
    if (entry) m_layerPairs.emplace(LayerMapKey(int16_t(entry->layer), int16_t(entry->datatype)), entry);
  }
  return true;
}

const std::vector<CGDSLib*>* CLoader::LibrariesFor(const char* path, FileType kind) const {
  if (IsGdsKind(kind)) return LibrariesOf(GetGDSReader(path));
  if (IsOasKind(kind)) return LibrariesOf(GetOASReader(path));
  return nullptr;
}

const std::vector<CGDSLib*>* CLoader::LibrariesFor(const char* path) const {
  if (const std::vector<CGDSLib*>* libs = LibrariesOf(GetGDSReader(path))) return libs;
  return LibrariesOf(GetOASReader(path));
}

void CLoader::GetTopStructures(const char* path, std::vector<CGDSStructure*>& out, FileType kind) const {
  if (!IsGdsKind(kind) && !IsOasKind(kind)) {
    LogLoadMessage(wxString::Format("Unsupported file type:%d", kind));
    return;
  }
  if (const std::vector<CGDSLib*>* libs = LibrariesFor(path, kind)) {
    for (CGDSLib* lib : *libs) lib->GetRootStructures(out);
  }
}

void CLoader::GetStructures(const char* path, std::vector<CGDSStructure*>& out) const {
  if (const std::vector<CGDSLib*>* libs = LibrariesFor(path)) {
    for (CGDSLib* lib : *libs) lib->CollectAllNodes(out);
  }
}

void CLoader::ResolveReferences(ILoadingDocument* document, const char* path) {
  if (!document || !path) return;
  const std::vector<CGDSLib*>* libs = LibrariesFor(path);
  if (!libs) return;
  std::vector<CGDSStructure*> tops;
  for (CGDSLib* lib : *libs) lib->GetRootStructures(tops);
  for (CGDSStructure* s : tops) {
    for (CGDSLib* lib : *libs) lib->ResolveStructRefs(s);
  }
}

void CLoader::ComputeHierarchyBBoxes(ILoadingDocument* document, const char* path, CGDSStructure* structure) {
  if (!document || !path || !structure) return;
  if (const std::vector<CGDSLib*>* libs = LibrariesFor(path)) {
    for (CGDSLib* lib : *libs) lib->CalcHierBBoxes(structure);
  }
}

void CLoader::ComputeDataRanges(ILoadingDocument* document, const char* path,
                                const std::vector<CGDSStructure*>& structures) {
  if (!document) return;
  FileType kind = document->GetFileType();
  if (!IsGdsKind(kind) && !IsOasKind(kind)) {
    LogLoadMessage(wxString::Format("CLoader Unsupported file type:%d", kind));
    return;
  }
  if (LibrariesFor(path, kind)) CGDSReader::ComputeDataRanges(document, structures);
}

void CLoader::CreateLayers(ILoadingDocument* document, LayerStatusMap& layerSet) {
  if (!document) return;
  const float h = DocumentHost().GetCommon3DLayerHeight();
  uint32_t n = 0;
  for (const auto& [key, entry] : m_layerPairs) {
    const int16_t layer = key.layer;
    const int16_t datatype = key.datatype;
    LayerStatus* s = document->GetLayerStatus(layer, datatype);
    if (!s) {
      s = CreateDefaultLayerStatus(layer, datatype);
      s->zOrder = n;
      s->height = h;
      s->zLevel = static_cast<float>(n) * h;
      document->SetLayerStatus(s);
      ++n;
    }
    s->visible = true;
    s->fillSolid = false;
    s->drawHatch = false;
    layerSet.emplace(LayerMapKey(layer, datatype), s);
  }
}
