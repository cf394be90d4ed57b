/*
 * Connects the open documents to CXmlCodec. Each Get method takes the values a command reports
 * from a document, its first view's canvas or the remote view settings. It packs them into a plain
 * document struct and stores the text m_codec.Write prints in *out. Each Parse method has m_codec
 * read received text into plain values. ParseLayers and ParsePreferences then apply what was read;
 * the other parsers return it. The codec keeps the last parsed text, so a text read by
 * ParseGDSFileName and then by another parser is parsed once.
 */
#include "remote/XmlObj.h"

#include <utility>

#include "document/BriselDoc.h"
#include "layoutdb/GDSStructure.h"
#include "remote/core/XmlLayout.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"
#include "view/core/CanvasDecorations.h"

namespace {

// Null when doc is null, has no first view, or its first view is not a CWBriselView.
CWBriselView* FirstView(CWBriselDoc* doc) { return doc ? dynamic_cast<CWBriselView*>(doc->GetFirstView()) : nullptr; }

// The methods that take a document check this first; a null here makes a builder return false and
// a parser do nothing.
CWBriselScrWindow* FirstCanvas(CWBriselDoc* doc) {
  CWBriselView* view = FirstView(doc);
  return view ? view->GetCanvas() : nullptr;
}

// An invalid wxColour becomes a value-initialized PreferenceColour; a valid one is marked valid
// and keeps red, green, blue and alpha.
PreferenceColour PlainColour(const wxColour& c) {
  if (!c.IsOk()) return PreferenceColour{};
  return PreferenceColour{true, c.Red(), c.Green(), c.Blue(), c.Alpha()};
}

// The inverse of PlainColour: a colour not marked valid becomes a default, invalid wxColour.
wxColour WxColour(const PreferenceColour& c) { return c.valid ? wxColour(c.red, c.green, c.blue, c.alpha) : wxColour(); }

// Copies the settings' drawing values and colours into the toolkit-free form that the codec writes
// and compares against.
ViewPreferences PlainPreferences(const RemoteViewSettings& s) {
  ViewPreferences p;
  p.drawOrigin = s.drawOrigin;
  p.progressivePaint = s.progressivePaint;
  p.drawGrid = s.drawGrid;
  p.gridSpacing = s.gridSpacing;
  p.minFeature = s.minFeature;
  p.skipScan = s.skipScan;
  p.drawAxis = s.drawAxis;
  p.bgColour = PlainColour(s.bgColour);
  p.axisColour = PlainColour(s.axisColour);
  p.rulerColour = PlainColour(s.rulerColour);
  p.textFamily = s.textFamily;
  p.axisFamily = s.axisFamily;
  p.rulerFamily = s.rulerFamily;
  return p;
}

// Takes the plain preferences into the settings; colours only where they
// differ (a colour's toolkit form is kept as it was otherwise).
void TakePreferences(const ViewPreferences& p, RemoteViewSettings* s) {
  s->drawOrigin = p.drawOrigin;
  s->progressivePaint = p.progressivePaint;
  s->drawGrid = p.drawGrid;
  s->gridSpacing = p.gridSpacing;
  s->minFeature = p.minFeature;
  s->skipScan = p.skipScan;
  s->drawAxis = p.drawAxis;
  if (p.bgColour != PlainColour(s->bgColour)) s->bgColour = WxColour(p.bgColour);
  if (p.axisColour != PlainColour(s->axisColour)) s->axisColour = WxColour(p.axisColour);
  if (p.rulerColour != PlainColour(s->rulerColour)) s->rulerColour = WxColour(p.rulerColour);
  s->textFamily = p.textFamily;
  s->axisFamily = p.axisFamily;
  s->rulerFamily = p.rulerFamily;
}

}  // namespace

CWXmlObj::CWXmlObj() = default;
CWXmlObj::~CWXmlObj() = default;

// --------------------------------------------------------------- builders

bool CWXmlObj::GetLoadInfo(const std::string& fileName, CWBriselView* view, std::string* out, bool debug) {
  // Walks from view to canvas to document; any null link, or a document without a data range or
  // active top structure, builds nothing.
  CWBriselScrWindow* canvas = view ? view->GetCanvas() : nullptr;
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  const DataRange* range = doc ? doc->GetDataRange() : nullptr;
  const char* active = doc ? doc->GetActiveTopStructureName() : nullptr;
  if (!range || !active) return false;
  *out = m_codec.Write(LoadInfoDocument{fileName, active, range->x1, range->y1, range->x2, range->y2}, debug);
  return true;
}

bool CWXmlObj::GetZoom(const std::string& fileName, CWBriselDoc* doc, std::string* out, bool debug) {
  CWBriselScrWindow* canvas = FirstCanvas(doc);
  if (!canvas) return false;
  WorldRect w;
  // When the painted rectangle cannot be had, the document is still built, from a default
  // WorldRect.
  if (!canvas->GetPaintedWorldRect(&w)) w = WorldRect{};
  *out = m_codec.Write(ZoomDocument{fileName, w.x1, w.y1, w.x2, w.y2}, debug);
  return true;
}

bool CWXmlObj::GetLayers(const std::string& fileName, CWBriselDoc* doc, std::string* out, bool debug) {
  CWBriselScrWindow* canvas = FirstCanvas(doc);
  if (!canvas) return false;
  *out = m_codec.Write(LayersDocument{fileName, canvas->GetOutlineOnly(), CollectLayerRecords(doc->GetLayerSet())},
                       debug);
  return true;
}

bool CWXmlObj::GetStructures(const std::string& fileName, CWBriselDoc* doc, std::string* out, bool debug) {
  if (!FirstCanvas(doc)) return false;
  const char* active = doc->GetActiveTopStructureName();
  if (!active) return false;
  StructuresDocument d{fileName, active, {}};
  // Entries without a structure, or whose structure has no name, are skipped; the active name goes
  // into d so the codec can mark the matching entry visible.
  for (const TopStructureEntry& entry : doc->GetTopList())
    if (const char* name = entry.structure ? entry.structure->GetName() : nullptr) d.names.emplace_back(name);
  *out = m_codec.Write(d, debug);
  return true;
}

bool CWXmlObj::GetHierarchy(const std::string& fileName, CWBriselDoc* doc, std::string* out, bool debug) {
  if (!FirstCanvas(doc)) return false;
  const char* active = doc->GetActiveTopStructureName();
  if (!active) return false;
  *out = m_codec.Write(HierarchyDocument{fileName, active, CollectHierarchy(doc->GetActiveTopStructure())}, debug);
  return true;
}

// Always true: preferences need no document.
bool CWXmlObj::GetPrefs(const RemoteViewSettings& settings, std::string* out, bool debug) {
  *out = m_codec.Write(PlainPreferences(settings), debug);
  return true;
}

// ---------------------------------------------------------------- parsers

void CWXmlObj::ParseGDSFileName(const std::string& text, std::string* name) { m_codec.ReadFileName(text, name); }

// *ok is only ever set to true, so the caller must start it false; the codec writes *area only
// when all four values read.
void CWXmlObj::ParseZoomArea(const std::string& text, CWBriselDoc* doc, ZoomArea* area, bool* ok, bool debug) {
  if (!FirstCanvas(doc)) return;
  if (m_codec.ReadZoomArea(text, area, debug)) *ok = true;
}

void CWXmlObj::ParseActiveTopStruc(const std::string& text, CWBriselDoc* doc, bool* ok, std::string* name,
                                   bool debug) {
  if (!FirstCanvas(doc)) return;
  // *name is written by the codec only when the attribute is present, so it keeps its old value
  // otherwise.
  if (m_codec.ReadActiveTop(text, name, debug)) *ok = true;
}

void CWXmlObj::ParseLayers(const std::string& text, CWBriselDoc* doc, bool* changed, bool debug) {
  CWBriselScrWindow* canvas = FirstCanvas(doc);
  if (!canvas) return;
  LayersRequest request;
  // Nothing is applied unless the Layers element was read.
  if (!m_codec.ReadLayers(text, &request, debug)) return;
  // The drawings read the entries and the flag: they end before a change.
  bool stopped = false;
  // Stops the document's drawings at most once per call, however many changes follow; the same
  // lambda is handed to ApplyLayerSettings.
  auto stopDrawings = [&] {
    if (!stopped) doc->StopViewDrawings();
    stopped = true;
  };
  // An absent onlyoutline_mode leaves the flag alone, and an equal value neither stops drawings
  // nor counts as a change.
  if (request.onlyOutline && *request.onlyOutline != canvas->GetOutlineOnly()) {
    stopDrawings();
    canvas->SetOutlineOnly(*request.onlyOutline);
    *changed = true;
  }
  if (ApplyLayerSettings(request.layers, doc->GetLayerSet(), stopDrawings)) *changed = true;
}

void CWXmlObj::ParsePreferences(const std::string& text, RemoteViewSettings* settings, bool* changed, bool debug) {
  // Starts from the current settings so the codec compares each received value with the one in
  // use; when nothing differs, any stays false and the settings are left untouched.
  ViewPreferences p = PlainPreferences(*settings);
  bool any = false;
  m_codec.ReadPreferences(text, &p, &any, debug);
  if (!any) return;
  TakePreferences(p, settings);
  *changed = true;
}
