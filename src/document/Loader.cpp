/*
 * Loads GDSII and OASIS files and keeps, for each path, the reader that built its libraries.
 * LoadFile sends a path by kind to Load, which may first run ScanStages and then always reaches
 * ReadLayoutFile. ScanStages scans the file, lets the user choose a top structure and collects the
 * names to read; ReadLayoutFile reads them and stores the reader. The queries below it find that
 * reader by path to reach its libraries, so they need a finished load. Each read or add-in adds
 * its layer pairs to m_layerPairs, and CreateLayers turns those pairs into the document's layer
 * entries.
 */
#include "document/Loader.h"

#include <wx/log.h>

#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "base/Host.h"
#include "base/LayoutError.h"
#include "base/Utils.h"
#include "document/DlgScanSelection.h"
#include "document/LoadingDocument.h"
#include "document/core/DocumentHost.h"
#include "formats/GDSReader.h"
#include "formats/GDSScanner.h"
#include "formats/OASScanner.h"
#include "formats/OASReader.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"

namespace {
// The "%s" format stops a '%' in a path or a reader's message from being read as a format
// directive.
void LogLoadMessage(const wxString& text) { wxLogMessage("%s", text); }

// Used when a whole load fails for lack of memory, unlike the add-in text below, where what was
// read so far stays.
std::string NotEnoughMemoryText(const char* path) {
  return std::string("not enough memory to read ") + path + "; the file is not loaded.";
}

std::string AddInMemoryText(const char* path) {
  return std::string("not enough memory to read ") + path + "; the rest of it is not added.";
}

void ReportReadError(const char* message) { LogLoadMessage(wxString::Format("Error:%s\n", wxString::FromUTF8(message))); }

// A null path returns null before it could be made into a std::string key, so a missing path can
// never match a map entry.
template <class Reader>
Reader* Find(const std::map<std::string, std::unique_ptr<Reader>>& readers, const char* path) {
  if (!path) return nullptr;
  auto it = readers.find(path);
  return it == readers.end() ? nullptr : it->second.get();
}

// The two readers name their library accessor differently. A null reader gives null, so
// LibrariesFor can try one kind and fall back to the other.
const std::vector<CGDSLib*>* LibrariesOf(const CGDSReader* r) { return r ? &r->GetLibraries() : nullptr; }
const std::vector<CGDSLib*>* LibrariesOf(const COASReader* r) { return r ? &r->GetLibs() : nullptr; }

// What differs between the two readers' setup.
void PrepareReader(CGDSReader& r, const StrNameSet& selection, bool readAll,
                   std::unordered_map<uint64_t, std::string>&) {
  // The GDS reader stores a pointer to the selection, so the selection must outlive ReadFile;
  // Load's local set does. The cell-name hints are not used here.
  r.SetLoaderOption(0);
  r.SetSelection(&selection);
  r.SetIgnoreSelection(readAll);
}
void PrepareReader(COASReader& r, const StrNameSet& selection, bool readAll,
                   std::unordered_map<uint64_t, std::string>& cellNames) {
  // When all is read, the OASIS reader keeps its defaults. Otherwise the scanned cell names are
  // moved out, which leaves m_scannedCellNames empty after this call.
  if (readAll) return;
  r.SetSelection(&selection);
  r.SetCellNameHints(std::move(cellNames));
}
}  // namespace

CLoader::CLoader() = default;

CLoader::~CLoader() { FreeAll(); }

FileType CLoader::GetFileType(const char* path) {
  // Detection itself stays free of wx; this sink routes its single message into the log.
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

CGDSScanner* CLoader::GetGDSScanner(const char* path) const { return Find(m_gdsScanners, path); }

COASScanner* CLoader::GetOASScanner(const char* path) const { return Find(m_oasScanners, path); }

// The first library of the path, searching the GDS readers before the OASIS readers.
CGDSLib* CLoader::GetLib(const char* path) const {
  const std::vector<CGDSLib*>* libs = LibrariesFor(path);
  return libs && !libs->empty() ? libs->front() : nullptr;
}

bool CLoader::LoadFile(ILoadingDocument* document, const char* path, FileType kind) {
  if (!document || !path || !FileExists(path)) return false;
  DocumentHost().ShowBusyCursor();
  // The kind picks which pair of reader and scanner maps the template uses; any other kind loads
  // nothing.
  if (IsGdsKind(kind)) return Load(m_gdsReaders, m_gdsScanners, document, path, kind);
  if (IsOasisKind(kind)) return Load(m_oasReaders, m_oasScanners, document, path, kind);
  return false;
}

template <class Reader, class Scanner>
bool CLoader::Load(ReaderMap<Reader>& readers, ScannerMap<Scanner>& scanners, ILoadingDocument* document,
                   const char* path, FileType kind) {
  const bool skipScan = DocumentHost().GetSkipScan();
  // Each path is read at most once per loader. This includes a file whose read ended with no
  // layers, because its reader still stays in the map.
  if (readers.count(path)) {
    LogLoadMessage(wxString::Format("file:%s has been already loaded!", wxString::FromUTF8(path)));
    return false;
  }
  // The names of the structures to read; filled by the scan stages.
  StrNameSet selection;
  const bool scan = !skipScan;
  // Names from an earlier scan never reach this read.
  m_scannedCellNames.clear();
  // A cancelled or failed scan ends the load. A successful scan with an empty selection still goes
  // on to the read.
  if (scan && !ScanStages(scanners, document, path, kind, selection)) return false;
  // With no scan, PrepareReader is told to read every structure.
  return ReadLayoutFile(readers, document, path, kind, selection, scan);
}

int CLoader::ChooseScannedStructure(std::vector<CGDSScanStructure*>& structures, const wxString& title,
                                    CGDSScanStructure** chosen) {
  CDlgScanSelection dialog(nullptr);
  // A dialog that did not load counts as a cancel, so the caller stops the load.
  if (!dialog.IsLoaded()) {
    LogLoadMessage("Error:the scan selection dialog is not available\n");
    return wxID_CANCEL;
  }
  dialog.SetSourceList(&structures);
  dialog.SetTitle(title);
  int answer = dialog.ShowModal();
  *chosen = answer == wxID_OK ? dialog.GetChosenStructure() : nullptr;
  return answer;
}

template <class Scanner>
bool CLoader::ScanStages(ScannerMap<Scanner>& scanners, ILoadingDocument* document, const char* path, FileType kind,
                         StrNameSet& selection) {
  // Stage 1. The scanner lives in the map from the end of the scan to the end
  // of Stage 3 and goes on every way out.
  auto fresh = std::make_unique<Scanner>();
  fresh->SetDocument(document);
  fresh->SetFileKind(kind);
  try {
    fresh->ScanFile(path);
  } catch (const CLayoutErrorBase& e) {  // CGDSError or COASError
    // On any failure the progress closes and the document drops its scan records. The fresh
    // scanner has not entered the map yet, so it goes when it leaves scope.
    ReportReadError(e.GetMessage().c_str());
    Host().CloseProgress();
    document->ReleaseScanRecords();
    return false;
  } catch (const std::bad_alloc&) {
    // What the scan built goes with the scanner; the program goes on.
    fresh.reset();
    ReportReadError(NotEnoughMemoryText(path).c_str());
    Host().CloseProgress();
    document->ReleaseScanRecords();
    return false;
  } catch (const std::exception& e) {
    ReportReadError(e.what());
    Host().CloseProgress();
    document->ReleaseScanRecords();
    return false;
  }
  Host().CloseProgress();
  // Erasing first is needed because emplace leaves an existing entry for the path in place and
  // would drop the new scanner.
  scanners.erase(path);
  Scanner* scanner = scanners.emplace(path, std::move(fresh)).first->second.get();
  // This destructor runs on every return below, including the dialog cancel and the empty choice.
  // The scanner and the document's scan records therefore never outlive Stage 3.
  struct Release {  // the end of Stage 3, whatever way it is reached
    ScannerMap<Scanner>& map;
    const char* path;
    ILoadingDocument* doc;
    ~Release() {
      doc->ReleaseScanRecords();
      map.erase(path);
    }
  } release{scanners, path, document};

  // Only the OASIS scanner has cell names; the GDS branch is discarded at compile time.
  if constexpr (std::is_same_v<Scanner, COASScanner>) m_scannedCellNames = scanner->GetCellNames();
  document->MarkUnreferenced();
  std::vector<CGDSScanStructure*> tops;
  scanner->GetTopStructures(tops);

  // Stage 2.
  const char* base = GetFileBaseName(path);
  CGDSScanStructure* chosen = nullptr;
  // The title uses the file's base name, or the whole path when no base name is found.
  if (ChooseScannedStructure(tops, "Read Selection: " + wxString::FromUTF8(base ? base : path), &chosen) !=
      wxID_OK)
    return false;
  // Continue with nothing chosen leaves the selection empty: the read keeps
  // no structure and says that nothing was loaded.
  if (!chosen || !chosen->GetName()) return true;
  // Kept so that ReadLayoutFile can give the reader this name as its top structure.
  m_chosenName = wxString::FromUTF8(chosen->GetName());

  // Stage 3. A cancel the user does not resume only shortens the collection:
  // the read goes on with what was collected.
  Host().OpenProgress("Collect Structures (Stage 3)", "Wait until the process terminates or press [Cancel]",
                      100, kProgressStyle);
  uint32_t counter = 0;
  chosen->CollectSelection(&selection, &counter, static_cast<uint32_t>(tops.size()));
  Host().CloseProgress();
  return true;
}

template <class Reader>
bool CLoader::ReadLayoutFile(ReaderMap<Reader>& readers, ILoadingDocument* document, const char* path, FileType kind,
                         const StrNameSet& selection, bool scanned) {
  auto reader = std::make_unique<Reader>();
  reader->SetDocument(document);
  reader->SetFileKind(kind);
  PrepareReader(*reader, selection, !scanned, m_scannedCellNames);
  if (!m_chosenName.empty()) reader->SetTopStrName(m_chosenName.utf8_str());
  // The document learns the file's name and kind before the read, which gets the document through
  // SetDocument.
  document->SetFileName(path);
  document->SetFileType(kind);
  try {
    reader->ReadFile(path);
  } catch (const CLayoutErrorBase& e) {  // CGDSError or COASError
    ReportReadError(e.GetMessage().c_str());
    // The point scratch buffers are freed on every way out of the read.
    FreePointScratchBuffers();
    return false;
  } catch (const std::bad_alloc&) {
    // What the read built goes with the reader; the program and its other
    // documents go on.
    reader.reset();
    ReportReadError(NotEnoughMemoryText(path).c_str());
    FreePointScratchBuffers();
    return false;
  } catch (const std::exception& e) {
    ReportReadError(e.what());
    FreePointScratchBuffers();
    return false;
  }
  // The pointer is taken before the move, since reader is empty afterwards.
  Reader* kept = reader.get();
  readers.emplace(path, std::move(reader));
  FreePointScratchBuffers();

  // A file with no layers reports failure, but its reader stays stored under the path.
  if (kept->GetLayerMap().empty()) {
    LogLoadMessage(wxString::Format("No layers have been loaded for file:%s!", wxString::FromUTF8(path)));
    return false;
  }
  for (const auto& [key, entry] : kept->GetLayerMap()) {
    // Null entries are skipped; the pairs collected here feed CreateLayers.
    if (entry) m_layerPairs.emplace(LayerMapKey(uint16_t(entry->layer), uint16_t(entry->datatype)), entry);
  }
  return true;
}

const std::vector<CGDSLib*>* CLoader::LibrariesFor(const char* path, FileType kind) const {
  // The kind decides which map to search. An unknown kind gives null, even if some reader holds
  // the path.
  if (IsGdsKind(kind)) return LibrariesOf(GetGDSReader(path));
  if (IsOasisKind(kind)) return LibrariesOf(GetOASReader(path));
  return nullptr;
}

const std::vector<CGDSLib*>* CLoader::LibrariesFor(const char* path) const {
  // Without a kind, a GDS reader for the path is preferred over an OASIS one.
  if (const std::vector<CGDSLib*>* libs = LibrariesOf(GetGDSReader(path))) return libs;
  return LibrariesOf(GetOASReader(path));
}

void CLoader::GetTopStructures(const char* path, std::vector<CGDSStructure*>& out, FileType kind) const {
  if (!IsGdsKind(kind) && !IsOasisKind(kind)) {
    // The kind is logged as its number.
    LogLoadMessage(wxString::Format("Unsupported file type:%d", FileTypeNumber(kind)));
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
  // Every top structure of every library is resolved by every library of the file, so references
  // across the file's libraries are reached.
  for (CGDSStructure* s : tops) {
    for (CGDSLib* lib : *libs) lib->ResolveStructRefs(s);
  }
}

void CLoader::ComputeHierarchyBBoxes(ILoadingDocument* document, const char* path, CGDSStructure* structure) {
  if (!document || !path || !structure) return;
  if (const std::vector<CGDSLib*>* libs = LibrariesFor(path)) {
    // Each library of the path computes the hierarchy boxes of this one structure.
    for (CGDSLib* lib : *libs) lib->CalcHierBBoxes(structure);
  }
}

void CLoader::ComputeDataRanges(ILoadingDocument* document, const char* path,
                                const std::vector<CGDSStructure*>& structures) {
  if (!document) return;
  // The kind comes from the document, not from the path. The static GDS routine serves both kinds
  // once the path has libraries.
  FileType kind = document->GetFileType();
  if (!IsGdsKind(kind) && !IsOasisKind(kind)) {
    LogLoadMessage(wxString::Format("CLoader Unsupported file type:%d", FileTypeNumber(kind)));
    return;
  }
  if (LibrariesFor(path, kind)) CGDSReader::ComputeDataRanges(document, structures);
}

bool CLoader::AddInFile(ILoadingDocument* document, const char* path, const char* addPath) {
  if (!document || !path || !addPath) return false;
  const FileType kind = GetFileType(addPath);
  CGDSReader* reader = GetGDSReader(path);
  // Only a GDS file can be added, and only into a path that already has a GDS reader.
  if (!IsGdsKind(kind) || !reader) {
    LogLoadMessage("Unsupported file type");
    return false;
  }
  const FileType ownKind = document->GetFileType();
  // For the length of the add-in, the reader takes the added file's kind, ignores the selection
  // and runs in add-in mode. The kind and mode are set back afterwards, whether or not the read
  // failed.
  reader->SetFileKind(kind);
  reader->SetIgnoreSelection(true);
  reader->SetAddInMode(true);
  bool ok = true;
  try {
    reader->ReadFile(addPath);
  } catch (const CLayoutErrorBase& e) {
    ReportReadError(e.GetMessage().c_str());
    ok = false;
  } catch (const std::bad_alloc&) {
    // Only this read ends: what it added up to here stays, as after any
    // other read error, and the program goes on.
    ReportReadError(AddInMemoryText(addPath).c_str());
    ok = false;
  } catch (const std::exception& e) {
    ReportReadError(e.what());
    ok = false;
  }
  reader->SetAddInMode(false);
  reader->SetFileKind(ownKind);
  // The progress is closed and the buffers freed on every outcome.
  Host().CloseProgress();
  FreePointScratchBuffers();
  // Layer pairs are gathered even after a failure, since the elements already added stay in the
  // reader.
  for (const auto& [key, entry] : reader->GetLayerMap()) {
    if (entry) m_layerPairs.emplace(LayerMapKey(uint16_t(entry->layer), uint16_t(entry->datatype)), entry);
  }
  return ok;
}

void CLoader::CreateLayers(ILoadingDocument* document, LayerStatusMap& layerSet, bool onlyNew) {
  if (!document) return;
  const float h = DocumentHost().GetCommon3DLayerHeight();
  // New entries stack above the ones there are.
  uint32_t n = onlyNew ? static_cast<uint32_t>(layerSet.size()) : 0;
  for (const auto& [key, entry] : m_layerPairs) {
    const uint16_t layer = key.layer;
    const uint16_t datatype = key.datatype;
    // With onlyNew, pairs already in the set are left as they are.
    if (onlyNew && layerSet.count(LayerMapKey(layer, datatype))) continue;
    LayerStatus* s = document->GetLayerStatus(layer, datatype);
    // Only layers the document lacks get a default entry and use up a z position. Entries it
    // already has keep their z values.
    if (!s) {
      s = CreateDefaultLayerStatus(layer, datatype);
      s->zOrder = n;
      s->height = h;
      s->zLevel = static_cast<float>(n) * h;
      document->SetLayerStatus(s);
      ++n;
    }
    // Every layer handled here, new or already in the document, is made visible, unfilled and
    // unhatched.
    s->visible = true;
    s->fillSolid = false;
    s->drawHatch = false;
    layerSet.emplace(LayerMapKey(layer, datatype), s);
  }
}
