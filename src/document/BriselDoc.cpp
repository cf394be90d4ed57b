/*
 * The layout document. It owns the loader, the list of top structures with one data range each,
 * the layer table and an optional library of its own, and it drives opening, choosing and editing
 * structures. OnOpenDocument loads through CLoader, picks a structure by dialog or automatically,
 * marks and classifies structures, builds the top list and layers, and sets depth and zoom;
 * SetActiveTopStructure repeats most of that for another entry. Methods that change what the
 * drawings read call StopViewDrawings first. m_activeTopIndex and m_overlayIndex index m_topList,
 * and m_dataRanges[i] belongs to entry i, which a structure's libIndex selects.
 */
#include "document/BriselDoc.h"

#include <wx/busyinfo.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/thread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Host.h"
#include "base/Utils.h"
#include "document/DlgLoadSelection.h"
#include "document/Loader.h"
#include "document/DocumentView.h"
#include "document/core/DocumentCanvas.h"
#include "document/core/DocumentHost.h"
#include "document/core/StructureHierarchy.h"
#include "document/core/ViewText.h"
#include "base/LayoutError.h"
#include "formats/GDSScanLib.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/LayoutCounts.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/HistModif.h"
#include "layoutdb/PrivateHeap.h"

wxIMPLEMENT_DYNAMIC_CLASS(CWBriselDoc, wxDocument);

// Set for the whole of an OnOpenDocument call by its Running guard. While it is set, Close and a
// second open are refused.
bool CWBriselDoc::s_openRunning = false;

namespace {
// 2^-23: the feature sizes never fall below it.
constexpr double kInitialFeatureSize = 1.1920928955078125e-07;

// A layer entry made on demand: the default attributes, and 0 for the 3D
// placement, which only the loader's stacking gives.
LayerStatus* MakeOnDemandEntry(uint16_t layer, uint16_t datatype) {
  LayerStatus* e = CreateDefaultLayerStatus(layer, datatype);
  e->zOrder = 0;
  e->height = 0.0f;
  e->zLevel = 0.0f;
  return e;
}

// The index of the first of the structures that no reference of its library
// places; 0 when each is placed somewhere (references in a cycle).
int FirstUnplacedIndex(const std::vector<CGDSStructure*>& structures) {
  // libs makes sure each library's unplaced structures are looked up only once. Example:
  // structures [A, B, C] of one library where only C is unplaced give 2.
  std::set<const CGDSLib*> libs;
  std::set<const CGDSStructure*> unplaced;
  for (const CGDSStructure* s : structures) {
    const CGDSLib* lib = s ? s->GetLib() : nullptr;
    if (!lib || !libs.insert(lib).second) continue;
    for (const CGDSStructure* u : FindUnplacedStructures(*lib)) unplaced.insert(u);
  }
  for (size_t i = 0; i < structures.size(); ++i)
    if (unplaced.count(structures[i])) return static_cast<int>(i);
  return 0;
}
}  // namespace

CWBriselDoc::CWBriselDoc() : wxDocument(nullptr) { Init(); }

CWBriselDoc::~CWBriselDoc() { FreeAll(); }

// -1 marks no active and no overlay structure; the accessors check both indexes against the size
// of m_topList.
void CWBriselDoc::Init() {
  m_filePath.reset();
  m_featureSizeX = m_featureSizeY = kInitialFeatureSize;
  m_minZoomBase = 10.0;
  m_loader = std::make_unique<CLoader>();
  m_activeTopIndex = -1;
  m_overlayIndex = -1;
  m_dataRanges.clear();
  m_fileType = FileType::kFileUnknown;
  m_loaded = false;
  m_view3DFrame = nullptr;
  m_userUnits = m_meterUnits = kDocUnset;
}

void CWBriselDoc::FreeAll() {
  m_select.reset();  // it points into the library
  if (m_view3DFrame) {
    // Its destruction clears the pointer; clear it here too in case it does not.
    delete m_view3DFrame;
    m_view3DFrame = nullptr;
  }
  m_filePath.reset();
  m_scanNames.clear();
  m_refNames.clear();
  m_topList.clear();
  m_overlayIndex = -1;
  if (m_ownLib) {
    m_ownLib->Clear();
    delete m_ownLib;
    m_ownLib = nullptr;
  }
  m_layerSet.clear();
  m_layerTable.Clear();
  // The loader is destroyed, not just emptied. After this, every method that checks m_loader does
  // nothing.
  if (m_loader) {
    m_loader->FreeAll();
    m_loader.reset();
  }
  m_dataRanges.clear();
  // Fields 0 and 2 are blanked; field 1, the units text, is left as it is.
  Host().SetStatusLine(" ", 0);
  Host().SetStatusLine(" ", 2);
}

void CWBriselDoc::SetFileName(const char* path) {
  // A null path keeps the current one.
  if (path) m_filePath = std::make_unique<std::string>(path);
}

LayerStatus* CWBriselDoc::GetOrCreateLayerStatus(uint16_t layer, uint16_t datatype) {
  return m_layerTable.GetOrCreate(layer, datatype, MakeOnDemandEntry);
}

// Only layers this document already has are updated, looked up by the given entry's own layer and
// datatype. An entry that compares equal and has the same description is not reassigned.
void CWBriselDoc::ApplyLayers(const LayerStatusMap* layers) {
  if (!layers) return;
  for (const auto& [key, given] : *layers) {
    if (!given) continue;
    auto it = m_layerSet.find(LayerMapKey(given->layer, given->datatype));
    if (it == m_layerSet.end() || !it->second) continue;
    LayerStatus* mine = it->second;
    if (!mine->IsEqual(*given) || mine->description != given->description) mine->Assign(*given);
  }
}

double CWBriselDoc::GetUserUnitInMeters() const {
  if (!(m_userUnits > 0)) return 0.0;
  // A metre size formed as the user units times 1e-6 names a user unit of one
  // micron, even where the quotient below rounds a step away from 1e-6 (as
  // it does for an OASIS unit of 535 steps a micron).
  if (m_meterUnits == m_userUnits * 1e-6) return 1e-6;
  // Example: user units 1 and meter units 1e-9 give 1e-9 m per user unit. Zero, negative or unset
  // user units returned 0 earlier.
  return m_meterUnits / m_userUnits;
}

void CWBriselDoc::ExtendDataRange(const double* box, const CGDSStructure* structure) {
  if (!box || !structure) return;
  // A structure of another library, or one the top list does not know, has no
  // range here.
  int i = structure->libIndex;
  // Example: with two ranges, a structure with libIndex 3 is ignored.
  if (i < 0 || static_cast<size_t>(i) >= m_dataRanges.size()) return;
  m_dataRanges[i].Unite(box[0], box[1], box[2], box[3]);
}

void CWBriselDoc::UpdateMinFeatureSize(const CGDSStructure* structure) {
  if (!structure || !structure->GetLib()) return;
  const CGDSLib* lib = structure->GetLib();
  double u = lib->userUnits;
  // A step of INT32_MAX means no step was recorded, and the user unit itself is used. Example:
  // userUnits 0.001 and minStepX 5 give 0.005. The feature sizes only ever grow.
  double cx = lib->minStepX == INT32_MAX ? u : u * lib->minStepX;
  double cy = lib->minStepY == INT32_MAX ? u : u * lib->minStepY;
  if (cx > m_featureSizeX) m_featureSizeX = cx;
  if (cy > m_featureSizeY) m_featureSizeY = cy;
}

DataRange* CWBriselDoc::GetDataRange() {
  if (m_activeTopIndex < 0 || static_cast<size_t>(m_activeTopIndex) >= m_dataRanges.size()) return nullptr;
  return &m_dataRanges[m_activeTopIndex];
}

CSelectCond* CWBriselDoc::NewSelectCond(ISelectionCanvas* owner, int mode, double wx1, double wy1, double wx2,
                                        double wy2, int px1, int py1, int px2, int py2) {
  if (!owner) return nullptr;
  m_select = std::make_unique<CSelectCond>(owner);
  m_select->SetRect(mode, wx1, wy1, wx2, wy2, px1, py1, px2, py2);
  return m_select.get();
}

void CWBriselDoc::UpdateStructure(CGDSStructure* structure) {
  if (structure) UpdateEditedStructures(structure->GetLib(), {structure});
}

void CWBriselDoc::RecalcDataRange() {
  CGDSStructure* s = GetActiveTopStructure();
  if (!s || m_dataRanges.empty()) return;
  DPoint lo, hi;
  if (!s->GetBBox(&lo, &hi)) return;
  int i = s->libIndex;
  // The range is replaced, not united, with the structure's whole bounding box. A structure with
  // no box leaves the range as it was.
  if (i < 0 || static_cast<size_t>(i) >= m_topList.size() || static_cast<size_t>(i) >= m_dataRanges.size()) return;
  m_dataRanges[i] = DataRange{lo.x, lo.y, hi.x, hi.y};
}

void CWBriselDoc::ScaleDataRanges(double factor) {
  for (DataRange& r : m_dataRanges) {
    // Empty ranges stay empty instead of being scaled.
    if (r.IsEmpty()) continue;
    r.x1 *= factor;
    r.y1 *= factor;
    r.x2 *= factor;
    r.y2 *= factor;
  }
}

void CWBriselDoc::ComputeZoomLimits() {
  double screen = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
  ZoomLimits z = ComputeZoomLimitsFor(GetDataRange(), m_featureSizeX, m_featureSizeY, screen, m_minZoomBase);
  m_maxZoom = z.maxZoom;
  m_minZoom = z.minZoom;
}

void CWBriselDoc::GetTopStructures(std::vector<CGDSStructure*>& out) {
  if (m_loader && m_filePath) m_loader->GetTopStructures(m_filePath->c_str(), out, m_fileType);
}

// An out-of-range index is ignored.
void CWBriselDoc::SetActiveTopIndex(int index) {
  if (index >= 0 && static_cast<size_t>(index) < m_topList.size()) m_activeTopIndex = index;
}

CGDSStructure* CWBriselDoc::GetActiveTopStructure() {
  if (m_activeTopIndex < 0 || static_cast<size_t>(m_activeTopIndex) >= m_topList.size()) return nullptr;
  return m_topList[m_activeTopIndex].structure;
}

const char* CWBriselDoc::GetActiveTopStructureName() {
  CGDSStructure* s = GetActiveTopStructure();
  return s ? s->GetName() : nullptr;
}

// Returns the first entry whose name matches exactly; -1 for null or no match.
int CWBriselDoc::FindTopIndexByName(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < m_topList.size(); ++i) {
    const CGDSStructure* s = m_topList[i].structure;
    const char* n = s ? s->GetName() : nullptr;
    if (n && std::strcmp(n, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Appends one entry per top structure of the loader's library, in the loader's order, and resets
// the data ranges to one empty range per top structure.
void CWBriselDoc::BuildTopList(CLoader* loader, const char* path) {
  if (!loader || !path) return;
  std::vector<CGDSStructure*> tops;
  loader->GetTopStructures(path, tops, m_fileType);
  for (CGDSStructure* s : tops) m_topList.push_back(TopStructureEntry{s});
  m_dataRanges.assign(tops.size(), DataRange{});
}

void CWBriselDoc::RegisterStructures(const char* path, const std::vector<CGDSStructure*>& structures) {
  if (m_loader && path) m_loader->ComputeDataRanges(this, path, structures);
}

CGDSLib* CWBriselDoc::GetLib() {
  // The loaded library takes precedence; the library made by CreateOwnLibrary is used only when
  // the loader has none for the path.
  CGDSLib* read = m_loader && m_filePath ? m_loader->GetLib(m_filePath->c_str()) : nullptr;
  return read ? read : m_ownLib;
}

bool CWBriselDoc::CreateOwnLibrary(double userUnits, double meterUnits, std::string* error) {
  auto refuse = [&](const char* message) {
    if (error) *error = message;
    return false;
  };
  if (GetLib()) return refuse("The layout has its library already.");
  // NaN fails the > 0 tests, and infinity fails the isfinite tests.
  if (!(userUnits > 0) || !(meterUnits > 0) || !std::isfinite(userUnits) || !std::isfinite(meterUnits))
    return refuse("The units must be numbers above 0.");
  m_ownLib = new CGDSLib();
  m_ownLib->SetLibName("LIB");
  m_ownLib->userUnits = userUnits;
  m_ownLib->meterUnits = meterUnits;
  SetUserUnits(userUnits);
  SetMeterUnits(meterUnits);
  return true;
}

const char* CWBriselDoc::GetLibModDate() {
  CGDSLib* lib = GetLib();
  return lib ? lib->GetModDate() : nullptr;
}

const char* CWBriselDoc::GetLibAccessDate() {
  CGDSLib* lib = GetLib();
  return lib ? lib->GetAccDate() : nullptr;
}

void CWBriselDoc::UpdateTitle(CGDSStructure* structure) {
  if (!structure) return;
  std::optional<std::string> title = StructureTitle(GetFilePath(), structure->GetName());
  // When StructureTitle gives no title, the frame title stays unchanged.
  if (title) SetViewTitle(wxString::FromUTF8(title->c_str()));
}

void CWBriselDoc::SetTitleFromFile(const wxString& path, CGDSStructure* structure) {
  std::string title = OpenTitle(path.utf8_string(), structure ? structure->GetName() : nullptr);
  SetViewTitle(wxString::FromUTF8(title.c_str()));
}

void CWBriselDoc::SetViewTitle(const wxString& title) {
  if (wxIsMainThread()) {
    ApplyViewTitle(title);
    return;
  }
  // Windows are the GUI thread's: queue the title (as bytes of our own, so no
  // string storage is shared between the threads) and set it there.
  std::string bytes = title.utf8_string();
  CallAfter([this, bytes]() { ApplyViewTitle(wxString::FromUTF8(bytes.c_str())); });
}

void CWBriselDoc::ApplyViewTitle(const wxString& title) {
  if (auto* view = dynamic_cast<IDocumentView*>(GetFirstView())) view->SetFrameTitle(title);
}

void CWBriselDoc::ShowUnitsInStatus() {
  Host().SetStatusLine(UnitStatusText(GetUserUnitInMeters()).c_str(), 1);
}

void CWBriselDoc::AddStrName(const char* name, CGDSScanStructure* record) {
  if (!name || !record) return;
  // A second record under a name already present throws, and the first record stays registered.
  if (m_scanNames.count(std::string_view(name)))
    throw CGDSError::Format("Assign StrName", "Structure %s repeated again! fline:%d", name, 1857);
  m_scanNames.emplace(name, record);
}

void CWBriselDoc::AddStrRefName(const char* name, const void* record) {
  if (!name || !record) return;
  // Only the name is kept, and a repeated name is recorded once.
  if (!m_refNames.count(std::string_view(name))) m_refNames.emplace(name);
}

// Needs every AddStrRefName call done first. Example: scan names {TOP, CELL} with the reference
// name {CELL} flag only TOP as unreferenced.
void CWBriselDoc::MarkUnreferenced() {
  for (auto& [name, record] : m_scanNames) {
    if (record && !m_refNames.count(name)) record->flags = static_cast<uint8_t>(record->flags | ScanFlagUnreferenced);
  }
}

void CWBriselDoc::ReleaseScanRecords() {
  // The names stay for later lookups, and MarkUnreferenced skips the nulled records.
  for (auto& entry : m_scanNames) entry.second = nullptr;
}

bool CWBriselDoc::Close() {
  if (s_openRunning) {
    wxLogMessage("A file is being opened; close it when the opening has ended.");
    return false;
  }
  return wxDocument::Close();
}

void CWBriselDoc::MarkStructureTree(CGDSStructure* structure, bool mark) {
  if (!structure) return;
  structure->inUse = mark;
  std::vector<CGDSStructure*> below;
  // The structure and each of its descendants get the same inUse mark.
  structure->CollectDescendants(below);
  for (CGDSStructure* s : below) {
    if (s) s->inUse = mark;
  }
}

// One list for the whole process, shared by every document. An interactive open adds the chosen
// name, and a successful open clears the list.
std::vector<std::string>& PreselectedNames() {
  static std::vector<std::string> names;
  return names;
}

int CWBriselDoc::FindTopIndex(const CGDSStructure* structure) const {
  if (!structure) return -1;
  for (size_t i = 0; i < m_topList.size(); ++i)
    if (m_topList[i].structure == structure) return static_cast<int>(i);
  return -1;
}

void CWBriselDoc::StopViewDrawings() {
  for (wxObject* view : GetViews())
    if (auto* v = dynamic_cast<IDocumentView*>(view)) v->StopDrawingForChange();
}

void CWBriselDoc::SetOverlayIndex(int index) {
  // An index outside the top list clears the overlay to -1. Setting the current value again does
  // nothing and does not stop the drawings.
  const bool valid = index >= 0 && static_cast<size_t>(index) < m_topList.size();
  const int next = valid ? index : -1;
  if (next == m_overlayIndex) return;
  // The drawings read the overlay structure.
  StopViewDrawings();
  m_overlayIndex = next;
}

CGDSStructure* CWBriselDoc::GetOverlayStructure() {
  if (m_overlayIndex < 0 || static_cast<size_t>(m_overlayIndex) >= m_topList.size()) return nullptr;
  return m_topList[m_overlayIndex].structure;
}

void CWBriselDoc::OpenOverlayStructure() {
  CGDSStructure* s = GetOverlayStructure();
  if (!s || !s->GetLib() || !s->GetName()) return;
  StopViewDrawings();
  const char* path = GetFilePath();
  if (m_loader && path) m_loader->ComputeHierarchyBBoxes(this, path, s);
  std::vector<CGDSStructure*> shown;
  SelectByName(shown, {s->GetName()});
  for (CGDSStructure* c : shown) MarkStructureTree(c, true);
}

bool CWBriselDoc::SetActiveTopStructure(int index, bool fit) {
  // An out-of-range index, or a structure without a library or name, returns false before anything
  // changes.
  if (index < 0 || static_cast<size_t>(index) >= m_topList.size()) return false;
  CGDSStructure* s = m_topList[index].structure;
  if (!s || !s->GetLib() || !s->GetName()) return false;
  // The drawings read the active index, ranges and marks changed below.
  StopViewDrawings();
  m_activeTopIndex = index;
  s->RegisterExtents(this);
  // Depth starts at 1 and CalcDepth may raise it; the result goes to RaiseLevel and to the depth
  // controls.
  int depth = 1;
  s->CalcDepth(s, &depth);
  s->RaiseLevel(depth);
  ShowDepthOfFirstView(depth);
  DocumentHost().UpdateDocControls();
  UpdateTitle(s);
  const char* path = GetFilePath();
  if (m_loader && path) m_loader->ComputeHierarchyBBoxes(this, path, s);
  std::vector<CGDSStructure*> shown;
  SelectByName(shown, {s->GetName()});
  for (CGDSStructure* c : shown) MarkStructureTree(c, true);
  // ClassifyStructures may add more roots to shown (every root when the load is not interactive),
  // and RegisterStructures then computes ranges for all of them.
  ClassifyStructures(shown, DocumentHost().GetInteractiveLoad());
  RegisterStructures(path, shown);
  // The selections above may set the index by library order: the entry asked
  // for stays the active one.
  m_activeTopIndex = index;
  ComputeZoomLimits();
  if (auto* view = dynamic_cast<IDocumentView*>(GetFirstView())) view->ShowActiveStructure(fit);
  return true;
}

bool CWBriselDoc::AddLayoutFile(const std::string& path) {
  const char* own = GetFilePath();
  if (!m_loader || !own) return false;
  StopViewDrawings();
  // The top list, ranges and layers below are refreshed whatever AddInFile returns, and its result
  // is passed back.
  const bool ok = m_loader->AddInFile(this, own, path.c_str());
  // Entry i stays the structure of library index i: the added ones follow.
  std::vector<CGDSStructure*> tops;
  m_loader->GetTopStructures(own, tops, m_fileType);
  for (size_t i = m_topList.size(); i < tops.size(); ++i) m_topList.push_back(TopStructureEntry{tops[i]});
  m_dataRanges.resize(m_topList.size(), DataRange{});
  m_loader->CreateLayers(this, m_layerSet, true);
  if (auto* view = dynamic_cast<IDocumentView*>(GetFirstView())) view->ShowActiveStructure(false);
  return ok;
}

void CWBriselDoc::ShowDepthOfFirstView(int d) {
  DocumentHost().SetDepthRange(d);
  DocumentHost().SetDepth(d);
  // The canvas showing the structure keeps its depth: drawn again later, or
  // after another document's canvas, it draws to this depth.
  auto* view = dynamic_cast<IDocumentView*>(GetFirstView());
  if (IDocumentCanvas* canvas = view ? view->GetDocumentCanvas() : nullptr) {
    canvas->KeepDepth(d);
    DocumentHost().SetActivatedCanvas(canvas);
  }
}

void CWBriselDoc::OnActivateCanvas(IDocumentCanvas* canvas, bool reset) {
  CGDSStructure* active = GetActiveTopStructure();
  if (!canvas || !active || !DocumentHostInstalled()) return;
  IDocumentHost& host = DocumentHost();
  // A canvas that is already activated keeps its depth untouched.
  if (host.GetActivatedCanvas() == canvas) return;
  // A level below 1 counts as 1. With reset, the depth goes back to that level and the canvas
  // keeps it; without it, the depth the canvas remembered is shown again.
  const int level = std::max(1, active->GetLevel());
  host.SetDepthRange(level);
  if (reset) {
    host.SetDepth(level);
    canvas->KeepDepth(level);
  } else {
    host.SetDepth(canvas->GetDepth());
  }
  host.SetActivatedCanvas(canvas);
}

bool CWBriselDoc::CreateStructure(const std::string& name, const DataRange& range, std::string* error) {
  auto refuse = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  CGDSLib* lib = GetLib();
  // The first three checks (a library, an allowed name, a name not yet used) return before
  // anything in the document changes.
  if (!lib) return refuse("No layout to add a structure to.");
  std::string why = hierarchy::NewNameRefusal(name);
  if (!why.empty()) return refuse(why);
  if (lib->FindStructure(name.c_str())) return refuse("Structure " + name + " exists already!");
  // The drawings read the library's lists and the top list.
  StopViewDrawings();
  // The structure lives in private-heap memory and is set up by Init.
  auto* s = static_cast<CGDSStructure*>(PrivateHeapAlloc(sizeof(CGDSStructure)));
  if (!s) return refuse("Not enough memory for a new structure.");
  s->Init();
  lib->AddStructure(s);
  try {
    lib->SetStrName(reinterpret_cast<const unsigned char*>(name.c_str()), static_cast<int>(name.size()));
  } catch (const CGDSError& e) {
    return refuse(e.GetMessage());
  }
  TopStructureEntry entry;
  entry.structure = s;
  m_topList.push_back(entry);
  m_dataRanges.push_back(range);
  const int index = static_cast<int>(m_topList.size()) - 1;
  // m_loaded is set so that a document built on its own library counts as loaded.
  m_loaded = true;
  if (!SetActiveTopStructure(index, true)) return refuse("The new structure could not be shown.");
  // An empty structure has no shapes to measure: its range is the one asked for.
  if (static_cast<size_t>(index) < m_dataRanges.size() && m_dataRanges[index].IsEmpty()) {
    m_dataRanges[index] = range;
    ComputeZoomLimits();
    if (auto* view = dynamic_cast<IDocumentView*>(GetFirstView())) view->ShowActiveStructure(true);
  }
  return true;
}

bool CWBriselDoc::RenameStructure(CGDSStructure* structure, const std::string& newName, std::string* error,
                                  std::string* errorTitle) {
  auto refuse = [&](const std::string& message, const char* title) {
    if (error) *error = message;
    if (errorTitle) *errorTitle = title;
    return false;
  };
  // Each error comes with a title: "Rename" for the refusals here, the thrown error's title for
  // the library's refusals.
  if (!structure || !structure->GetName() || !structure->GetLib()) return refuse("No structure to rename.", "Rename");
  std::string why = hierarchy::NewNameRefusal(newName);
  if (!why.empty()) return refuse(why, "Rename");
  // The drawings read the names (texts, the title): they end first.
  StopViewDrawings();
  const std::string old = structure->GetName();
  try {
    structure->GetLib()->RenameStructure(reinterpret_cast<const unsigned char*>(old.c_str()),
                                         reinterpret_cast<const unsigned char*>(newName.c_str()),
                                         static_cast<int>(newName.size()));
  } catch (const CGDSError& e) {
    return refuse(e.GetMessage(), e.GetTitle().c_str());
  }
  // Only the active structure's name appears in the title, so only its rename updates the title.
  if (structure == GetActiveTopStructure()) UpdateTitle(structure);
  return true;
}

void CWBriselDoc::SelectAll(std::vector<CGDSStructure*>& selected) {
  std::vector<CGDSStructure*> all;
  if (m_loader && m_filePath) m_loader->GetStructures(m_filePath->c_str(), all);
  for (CGDSStructure* s : all) {
    // Only roots are appended; selected is added to, not cleared.
    if (s && s->IsRoot()) selected.push_back(s);
  }
  // The top list is built after the classification: the index is set as is.
  if (!selected.empty()) m_activeTopIndex = selected.front()->libIndex;
}

void CWBriselDoc::SelectByName(std::vector<CGDSStructure*>& selected, const std::vector<std::string>& names) {
  if (names.empty() || !m_loader || !m_filePath) return;
  std::vector<CGDSStructure*> tops;
  m_loader->GetTopStructures(m_filePath->c_str(), tops, m_fileType);
  for (CGDSStructure* s : tops) {
    if (!s || !s->IsRoot() || !s->GetName() || !StringVectorContains(names, s->GetName())) continue;
    selected.push_back(s);
    // With several matches, the libIndex of the last one becomes the active index.
    m_activeTopIndex = s->libIndex;
  }
}

void CWBriselDoc::ClassifyStructures(std::vector<CGDSStructure*>& selected, bool interactive) {
  // Interactive loads select only the preselected names, that is the dialog's choice; other loads
  // select every root. Each selected structure's whole tree is marked inUse.
  if (interactive) {
    SelectByName(selected, PreselectedNames());
  } else {
    SelectAll(selected);
  }
  for (CGDSStructure* s : selected) MarkStructureTree(s, true);
}

bool CWBriselDoc::OnOpenDocument(const wxString& wxPath) {
  if (!DocumentHostInstalled()) return false;
  if (s_openRunning) {
    wxLogMessage("Another file is being opened; open %s when it is done.", wxPath);
    return false;
  }
  // Resets s_openRunning on every return path, including the early failures below.
  struct Running {
    Running() { s_openRunning = true; }
    ~Running() { s_openRunning = false; }
  } running;
  Host().SetStatusLine(" ", 2);
  const bool interactive = DocumentHost().GetInteractiveLoad();
  if (wxPath.empty()) return false;
  const std::string path = wxPath.utf8_string();
  if (!FileExists(path.c_str())) {
    wxLogMessage("File %s does not exist!", wxPath);
    return false;
  }
  DocumentHost().ShowBusyCursor();
  // After the busy cursor is shown, every failure closes any progress dialog and restores the mode
  // cursor before returning false.
  auto fail = [] {
    Host().CloseProgress();
    DocumentHost().RestoreModeCursor();
    // The framework takes the document and its view away after this: the
    // commands that need a document follow once it has.
    DocumentHost().UpdateDocControlsLater();
    return false;
  };
  Host().SetStatusLine(("Scanning " + path).c_str(), 0);
  FileType kind = CLoader::GetFileType(path.c_str());
  if (!IsGdsKind(kind) && !IsOasisKind(kind)) {
    wxLogMessage("Unsupported file type %d", FileTypeNumber(kind));
    return fail();
  }
  if (!m_loader->LoadFile(this, path.c_str(), kind)) return fail();

  std::vector<CGDSStructure*> tops;
  // Without a recorded path, tops stays empty and no structure is chosen automatically.
  if (m_filePath) m_loader->GetTopStructures(m_filePath->c_str(), tops, m_fileType);
  CGDSStructure* chosen = nullptr;
  int chosenIndex = 0;
  if (interactive) {
    CDlgLoadSelection dialog(this, nullptr);
    if (!dialog.IsLoaded()) {
      wxLogMessage("Error:the load selection dialog is not available\n");
      return fail();
    }
    dialog.SetSourceList(&tops);
    // The loader's chosen name is offered as the dialog's preselection.
    dialog.SetPreselectedName(m_loader->GetChosenName().utf8_string());
    const char* base = GetFileBaseName(path.c_str());
    dialog.SetTitle("Load Selection: " + wxString::FromUTF8(base ? base : path.c_str()));
    if (dialog.ShowModal() != wxID_OK) return fail();
    // OK while nothing is chosen (an empty list) is taken as Cancel.
    chosen = dialog.GetChosenStructure();
    if (!chosen || !chosen->GetName()) return fail();
    // The choice goes into PreselectedNames, which ClassifyStructures reads below to select it.
    PreselectedNames().push_back(chosen->GetName());
  } else if (!tops.empty()) {
    // Nobody picks: the first structure that nothing places is drawn, titled
    // and reported (a file may write every child before its parents).
    chosenIndex = FirstUnplacedIndex(tops);
    chosen = tops[chosenIndex];
    m_activeTopIndex = chosenIndex;
  }
  Host().CloseProgress();
  Host().SetStatusLine("processing...", 2);
  // Lets the closed progress dialog and the new status text be handled before the long work below.
  wxYieldIfNeeded();
  {
    wxBusyInfo busy("Please wait, while processing data...\nYou may minimize window");
    wxYieldIfNeeded();
    // With a chosen structure, only its hierarchy gets bounding boxes; without one, references are
    // resolved across the whole file.
    if (chosen) {
      m_loader->ComputeHierarchyBBoxes(this, path.c_str(), chosen);
    } else {
      m_loader->ResolveReferences(this, path.c_str());
    }
    std::vector<CGDSStructure*> selected;
    ClassifyStructures(selected, interactive);
    // In the non-interactive case, SelectAll set the active index to the first root, so the
    // automatically chosen structure is marked and made active again.
    if (!interactive && chosen) {
      // Every root is shown; the chosen one stays the active one.
      MarkStructureTree(chosen, true);
      m_activeTopIndex = chosenIndex;
    }
    BuildTopList(m_loader.get(), path.c_str());
    m_loader->CreateLayers(this, m_layerSet);
    // An only-load open sets the title and nothing more: no ranges, no depth and no control
    // updates.
    if (DocumentHost().GetOnlyLoad()) {
      if (chosen) SetTitleFromFile(wxPath, chosen);
    } else {
      RegisterStructures(path.c_str(), selected);
      // The shown structure is the chosen one, else the first selected; with neither, depth,
      // controls and title are left as they were.
      CGDSStructure* shown = chosen ? chosen : (selected.empty() ? nullptr : selected.front());
      if (shown) {
        ShowDepthOfFirstView(std::max(1, shown->GetLevel()));
        DocumentHost().UpdateDocControls();
        SetTitleFromFile(wxPath, shown);
      }
    }
    ComputeZoomLimits();
  }
  Host().SetStatusLine(("Done Loading file:" + path).c_str(), 2);
  // Cleared so the next open starts with no preselection.
  PreselectedNames().clear();
  DocumentHost().RestoreModeCursor();
  m_loaded = true;
  Host().CloseProgress();
  // The frame is shown and the view activated only now, after the data, layers and zoom limits are
  // ready.
  if (wxView* view = GetFirstView()) {
    if (wxWindow* frame = view->GetFrame()) frame->Show(true);
    view->Activate(true);
  }
  return true;
}
