#include "remote/XmlObj.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/BriselDoc.h"
#include "layers/core/LayerStatus.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/HierarchyWalk.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"
#include "view/core/CanvasDecorations.h"

namespace {

const char* const kViewSetupRoot = "tns:ViewSetup";
const char* const kPreferencesRoot = "tns:Preferences";
const char* const kSchemaNamespace = "http://www.orvenco.com/schemas/quarnel/remote";
const char* const kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";
// The hierarchy document lists structures this many levels deep at most
// (the printer recurses per level).
constexpr int kHierarchyMaxLevels = 4096;

// ---- values

const char* FlagText(bool on) { return on ? "true" : "false"; }

// Any value other than "false" in any letter case is true.
bool ReadFlag(const char* value) { return strcasecmp(value, "false") != 0; }

// A flag attribute; false (nothing written) when absent.
bool FlagAttribute(const TiXmlElement* e, const char* name, bool* out) {
  const char* v = e->Attribute(name);
  if (!v) return false;
  *out = ReadFlag(v);
  return true;
}

// An integer as C's "%d" reads it: leading blanks and a sign allowed,
// trailing characters ignored. False when absent, not a number or beyond int.
bool IntAttribute(const TiXmlElement* e, const char* name, int* out) {
  const char* v = e->Attribute(name);
  if (!v) return false;
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(v, &end, 10);
  if (end == v || errno == ERANGE || n < INT_MIN || n > INT_MAX) return false;
  *out = static_cast<int>(n);
  return true;
}

// A real as C's "%lf" reads it; false when absent or not a number.
bool RealAttribute(const TiXmlElement* e, const char* name, double* out) {
  const char* v = e->Attribute(name);
  if (!v) return false;
  char* end = nullptr;
  const double d = std::strtod(v, &end);
  if (end == v) return false;
  *out = d;
  return true;
}

std::string RealText(double v) {
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%f", v);
  if (n >= 0 && static_cast<size_t>(n) < sizeof buf) return buf;
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), "%f", v);
  big.resize(static_cast<size_t>(n));
  return big;
}

// Truncated toward zero, held to the int range (NaN: 0).
int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

int Mod256(int v) { return ((v % 256) + 256) % 256; }

TiXmlElement* AddChild(TiXmlNode* parent, const char* name) {
  return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

void AddText(TiXmlNode* parent, const char* name, const std::string& text) {
  TiXmlElement* e = AddChild(parent, name);
  e->LinkEndChild(new TiXmlText(text.c_str()));
}

void AddColour(TiXmlNode* parent, uint8_t r, uint8_t g, uint8_t b) {
  TiXmlElement* c = AddChild(parent, "color");
  c->SetAttribute("R", r);
  c->SetAttribute("G", g);
  c->SetAttribute("B", b);
}

// The colour of a "color" child: all of R, G and B, each modulo 256.
bool ReadColour(const TiXmlElement* parent, uint8_t rgb[3]) {
  const TiXmlElement* c = parent ? parent->FirstChildElement("color") : nullptr;
  int r, g, b;
  if (!c || !IntAttribute(c, "R", &r) || !IntAttribute(c, "G", &g) || !IntAttribute(c, "B", &b)) return false;
  rgb[0] = static_cast<uint8_t>(Mod256(r));
  rgb[1] = static_cast<uint8_t>(Mod256(g));
  rgb[2] = static_cast<uint8_t>(Mod256(b));
  return true;
}

CWBriselView* FirstView(CWBriselDoc* doc) { return doc ? dynamic_cast<CWBriselView*>(doc->GetFirstView()) : nullptr; }

CWBriselScrWindow* FirstCanvas(CWBriselDoc* doc) {
  CWBriselView* view = FirstView(doc);
  return view ? view->GetCanvas() : nullptr;
}

// ---- hierarchy

// The references of a structure to follow: those naming a structure of its
// library that do not close a cycle.
class CReferenceGraph {
 public:
  CReferenceGraph(CGDSStructure* top, CGDSLib* lib) : m_lib(lib) {
    // Depth-first from the top: a reference to a structure on the current
    // path closes a cycle and is left out.
    std::unordered_map<const CGDSStructure*, char> state;  // 1 on the path, 2 done
    struct Frame {
      CGDSStructure* s;
      size_t next;
    };
    std::vector<Frame> path{{top, 0}};
    state[top] = 1;
    while (!path.empty()) {
      Frame& f = path.back();
      if (!f.s->refs || f.next >= f.s->refs->size()) {
        state[f.s] = 2;
        path.pop_back();
        continue;
      }
      CGDSElement* ref = (*f.s->refs)[f.next++];
      CGDSStructure* t = Target(ref);
      if (!t) continue;
      char& st = state[t];
      if (st == 1) {
        m_cyclic.insert(ref);
      } else if (st == 0) {
        st = 1;
        path.push_back({t, 0});
      }
    }
  }
  // The structure the reference names, or null.
  CGDSStructure* Target(const CGDSElement* ref) const {
    if (!ref || !ref->GetRefName()) return nullptr;
    return layoutdb::RefTarget(m_lib, ref);
  }
  // The structure to follow the reference to, or null.
  CGDSStructure* Follow(const CGDSElement* ref) const {
    return m_cyclic.count(ref) ? nullptr : Target(ref);
  }

 private:
  CGDSLib* m_lib;
  std::unordered_set<const CGDSElement*> m_cyclic;
};

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// One depth's table: structure to its element and count.
struct LevelEntry {
  TiXmlElement* element = nullptr;
  uint64_t count = 0;
};
using LevelTable = std::unordered_map<const CGDSStructure*, LevelEntry>;

// Builds the Structure elements below topElement. Elements are made in the
// order of the full depth-first expansion (each name once per depth, under
// the first parent met); counts come from one pass per depth over the
// structures reached there with their number of paths, so repeated
// references are counted without being expanded again.
void BuildHierarchyTree(CGDSStructure* top, TiXmlElement* topElement) {
  CGDSLib* lib = top->GetLib();
  if (!lib) return;
  const CReferenceGraph graph(top, lib);
  // tables[d - 1] is the table of depth d; the top and its children share
  // depth 1.
  std::vector<LevelTable> tables(1);
  tables[0][top] = LevelEntry{topElement, 1};

  // Elements: depth-first, each structure expanded once per depth (a second
  // expansion at the same depth meets only names already entered).
  struct Frame {
    CGDSStructure* s;
    TiXmlElement* e;
    int depth;
    size_t next;
  };
  std::vector<std::unordered_set<const CGDSStructure*>> expanded(1);
  expanded[0].insert(top);
  std::vector<Frame> stack{{top, topElement, 1, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (!f.s->refs || f.next >= f.s->refs->size()) {
      stack.pop_back();
      continue;
    }
    CGDSStructure* child = graph.Follow((*f.s->refs)[f.next++]);
    if (!child || !child->GetName()) continue;
    const int d = f.depth;
    LevelEntry& entry = tables[d - 1][child];
    if (!entry.element) {
      entry.element = AddChild(f.e, "Structure");
      entry.element->SetAttribute("Name", child->GetName());
      entry.element->SetAttribute("visible", "true");
    }
    if (d >= kHierarchyMaxLevels) continue;
    if (static_cast<size_t>(d) >= tables.size()) tables.resize(d + 1);
    if (static_cast<size_t>(d) >= expanded.size()) expanded.resize(d + 1);
    if (!expanded[d].insert(child).second) continue;
    TiXmlElement* e = entry.element;
    stack.push_back({child, e, d + 1, 0});
  }

  // Counts: the structures expanded at each depth with their number of paths.
  std::unordered_map<CGDSStructure*, uint64_t> level{{top, 1}};
  for (int d = 1; !level.empty() && d <= kHierarchyMaxLevels; ++d) {
    std::unordered_map<CGDSStructure*, uint64_t> next;
    for (const auto& [s, paths] : level) {
      if (!s->refs) continue;
      for (CGDSElement* ref : *s->refs) {
        CGDSStructure* child = graph.Follow(ref);
        if (!child || !child->GetName()) continue;
        auto it = tables[d - 1].find(child);
        if (it != tables[d - 1].end()) it->second.count = SaturatingAdd(it->second.count, paths);
        next[child] = SaturatingAdd(next[child], paths);
      }
    }
    level = std::move(next);
  }
  for (const LevelTable& table : tables)
    for (const auto& [s, entry] : table)
      if (entry.element && entry.count > 1)
        entry.element->SetAttribute("occurences", entry.count > INT_MAX ? INT_MAX : static_cast<int>(entry.count));
}

// The layer and datatype types of a layer entry, whatever width they have.
using LayerNumber = decltype(LayerStatus::layer);
using DatatypeNumber = decltype(LayerStatus::datatype);

template <class T>
bool FitsIn(int v) {
  return static_cast<long long>(v) >= static_cast<long long>(std::numeric_limits<T>::min()) &&
         static_cast<long long>(v) <= static_cast<long long>(std::numeric_limits<T>::max());
}

bool IsOutlineType(int v) { return v >= static_cast<int>(kOutlineSolid) && v <= static_cast<int>(kOutlineDotDash); }

// Outline widths a layer may take, pixels.
constexpr int kMaxOutlineWidth = 100;

// The toolkit's font family codes.
bool IsFontFamily(int v) { return v >= 70 && v <= 76; }

}  // namespace

CWXmlObj::CWXmlObj() = default;
CWXmlObj::~CWXmlObj() = default;

// ------------------------------------------------------------- documents

TiXmlElement* CWXmlObj::NewDocument(const char* rootName, const char* comment) {
  m_doc = std::make_unique<TiXmlDocument>();
  m_doc->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlElement* root = AddChild(m_doc.get(), rootName);
  root->SetAttribute("xmlns:tns", kSchemaNamespace);
  root->SetAttribute("xmlns:xsi", kSchemaInstance);
  auto* c = new TiXmlComment();
  c->SetValue(comment);
  root->LinkEndChild(c);
  return root;
}

void CWXmlObj::Finish(const char* debugName, std::string* out, bool debug) {
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  m_doc->Accept(&printer);
  *out = printer.Str();
  if (debug) SaveDebugFile(debugName);
}

void CWXmlObj::SaveDebugFile(const char* name) const {
  if (!m_doc) return;
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  m_doc->Accept(&printer);
  const std::string& text = printer.Str();
  // A new file of our own (never opened through a link), renamed over the
  // name when complete; a failure leaves the old file and is not reported.
  std::string temp = std::string(name) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return;
  fchmod(fd, 0644);
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) ok = false;
  if (!ok || std::rename(temp.c_str(), name) != 0) unlink(temp.c_str());
}

TiXmlElement* CWXmlObj::Parse(const std::string& text, const char* rootName, const char* debugName, bool debug) {
  m_doc = std::make_unique<TiXmlDocument>();
  // Text beyond the bounds is refused before the parser sees it.
  if (!Within(text)) {
    if (debug && debugName) SaveDebugFile(debugName);
    return nullptr;
  }
  m_doc->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (debug && debugName) SaveDebugFile(debugName);
  if (m_doc->Error() || !m_doc->RootElement()) return nullptr;
  for (TiXmlNode* n = m_doc->FirstChild(); n; n = n->NextSibling()) {
    if (n->Type() == TiXmlNode::TINYXML_ELEMENT && std::strcmp(n->Value(), rootName) == 0) return n->ToElement();
  }
  return nullptr;
}

void CWXmlObj::Release() { m_doc.reset(); }

XmlBounds CWXmlObj::Measure(const std::string& text, int maxDepth, size_t maxElements, int maxAttributes) {
  // Follows the parser's reading of markup: comments, CDATA sections,
  // declarations and other "<!" or "<?" markup are skipped whole; in a
  // start tag, a value is quoted only right after its "=", and quoted values
  // are skipped whole. Anything else that opens with "<" counts as an
  // element (the parser makes a node of it).
  int depth = 0;
  size_t elements = 0;
  const size_t n = std::min(text.size(), std::strlen(text.c_str()));  // the text ends at its first zero byte
  size_t i = 0;
  auto skipTo = [&](const char* end) {
    const size_t at = text.find(end, i);
    i = at == std::string::npos || at >= n ? n : at + std::strlen(end);
  };
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < n) {
    const size_t lt = text.find('<', i);
    if (lt == std::string::npos || lt >= n) break;
    i = lt;
    if (text.compare(i, 4, "<!--") == 0) {
      i += 4;
      skipTo("-->");
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      i += 9;
      skipTo("]]>");
    } else if (i + 1 < n && (text[i + 1] == '?' || text[i + 1] == '!')) {
      i += 2;
      skipTo(">");
    } else if (i + 1 < n && text[i + 1] == '/') {
      i += 2;
      skipTo(">");
      if (depth > 0) --depth;
    } else {
      if (++elements > maxElements) return XmlBounds::kTooManyElements;
      // A start tag: to its end, past quoted values.
      ++i;
      int attributes = 0;
      bool selfClosing = false;
      while (i < n) {
        const char t = text[i];
        if (t == '>') {
          selfClosing = text[i - 1] == '/';
          ++i;
          break;
        }
        if (t == '<') break;  // malformed: the next tag starts
        ++i;
        if (t != '=') continue;
        if (++attributes > maxAttributes) return XmlBounds::kTooManyAttributes;
        while (i < n && space(text[i])) ++i;
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
          const size_t close = text.find(text[i], i + 1);
          i = close == std::string::npos || close >= n ? n : close + 1;
        }
      }
      if (!selfClosing && ++depth > maxDepth) return XmlBounds::kTooDeep;
    }
  }
  return XmlBounds::kWithin;
}

// --------------------------------------------------------------- builders

bool CWXmlObj::GetLoadInfo(const std::string& fileName, CWBriselView* view, std::string* out, bool debug) {
  CWBriselScrWindow* canvas = view ? view->GetCanvas() : nullptr;
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  const DataRange* range = doc ? doc->GetDataRange() : nullptr;
  const char* active = doc ? doc->GetActiveTopStructureName() : nullptr;
  if (!range || !active) return false;
  TiXmlElement* root = NewDocument(kViewSetupRoot, " Contains details of the loaded file");
  AddText(root, "GDSFileName", fileName);
  TiXmlElement* top = AddChild(root, "ActiveTopStructure");
  top->SetAttribute("StructureName", active);
  TiXmlElement* r = AddChild(top, "DataRange");
  r->SetAttribute("XLowerLeft", TruncToInt(range->x1));
  r->SetAttribute("YLowerLeft", TruncToInt(range->y1));
  r->SetAttribute("XUpperRight", TruncToInt(range->x2));
  r->SetAttribute("YUpperRight", TruncToInt(range->y2));
  Finish("get_load_info.xml", out, debug);
  return true;
}

bool CWXmlObj::GetZoom(const std::string& fileName, CWBriselDoc* doc, std::string* out, bool debug) {
  CWBriselScrWindow* canvas = FirstCanvas(doc);
  if (!canvas) return false;
  WorldRect w;
  if (!canvas->GetPaintedWorldRect(&w)) w = WorldRect{};
  const double width = std::fabs(w.x2 - w.x1), height = std::fabs(w.y2 - w.y1);
  TiXmlElement* root = NewDocument(kViewSetupRoot, " Contains details of the loaded file");
  TiXmlElement* z = AddChild(root, "Zoom");
  z->SetAttribute("CenterX", RealText(w.x1 + width / 2).c_str());
  z->SetAttribute("CenterY", RealText(w.y2 - height / 2).c_str());
  z->SetAttribute("Width", RealText(width).c_str());
  z->SetAttribute("Height", RealText(height).c_str());
  AddText(root, "GDSFileName", fileName);
  Finish("get_zoom.xml", out, debug);
  return true;
}

bool CWXmlObj::GetLayers(const std::string& fileName, CWBriselDoc* doc, std::string* out, bool debug) {
  CWBriselScrWindow* canvas = FirstCanvas(doc);
  if (!canvas) return false;
  TiXmlElement* root = NewDocument(kViewSetupRoot, " Contains details of the loaded file");
  TiXmlElement* layers = AddChild(root, "Layers");
  layers->SetAttribute("onlyoutline_mode", FlagText(canvas->GetOutlineOnly()));
  for (const auto& [key, entry] : doc->GetLayerSet()) {
    (void)key;
    if (!entry) continue;
    TiXmlElement* l = AddChild(layers, "Layer");
    l->SetAttribute("visible", FlagText(entry->visible));
    l->SetAttribute("number", static_cast<int>(entry->layer));
    l->SetAttribute("datatype", static_cast<int>(entry->datatype));
    TiXmlElement* fill = AddChild(l, "fill_solid");
    fill->SetAttribute("visible", FlagText(entry->fillSolid));
    AddColour(fill, entry->fillColor.red, entry->fillColor.green, entry->fillColor.blue);
    TiXmlElement* outline = AddChild(l, "outline");
    outline->SetAttribute("width", static_cast<int>(std::min<uint32_t>(entry->outlineWidth, INT_MAX)));
    outline->SetAttribute("type", static_cast<int>(std::min<uint32_t>(entry->outlineType, INT_MAX)));
    AddColour(outline, entry->outlineColor.red, entry->outlineColor.green, entry->outlineColor.blue);
    TiXmlElement* pattern = AddChild(l, "pattern");
    pattern->SetAttribute("visible", FlagText(entry->drawHatch));
    pattern->SetAttribute("id", entry->HasPattern() ? entry->patternIndex : kNoPattern);
  }
  AddChild(layers, "version")->SetAttribute("id", "1.0");
  AddText(root, "GDSFileName", fileName);
  Finish("get_layers.xml", out, debug);
  return true;
}

bool CWXmlObj::GetStructures(const std::string& fileName, CWBriselDoc* doc, std::string* out, bool debug) {
  if (!FirstCanvas(doc)) return false;
  const char* activeName = doc->GetActiveTopStructureName();
  if (!activeName) return false;
  const std::string active = activeName;
  TiXmlElement* root = NewDocument(kViewSetupRoot, " Contains details of the loaded file");
  TiXmlElement* list = AddChild(root, "Structures");
  for (const TopStructureEntry& entry : doc->GetTopList()) {
    const char* name = entry.structure ? entry.structure->GetName() : nullptr;
    if (!name) continue;
    TiXmlElement* s = AddChild(list, "Structure");
    s->SetAttribute("Name", name);
    s->SetAttribute("visible", FlagText(active == name));
  }
  AddText(root, "GDSFileName", fileName);
  Finish("get_structures.xml", out, debug);
  return true;
}

bool CWXmlObj::GetHierarchy(const std::string& fileName, CWBriselDoc* doc, std::string* out, bool debug) {
  if (!FirstCanvas(doc)) return false;
  const char* activeName = doc->GetActiveTopStructureName();
  if (!activeName) return false;
  const std::string active = activeName;
  TiXmlElement* root = NewDocument(kViewSetupRoot, " Contains details of the loaded file");
  AddText(root, "GDSFileName", fileName);
  TiXmlElement* top = AddChild(root, "ActiveTopStructure");
  top->SetAttribute("StructureName", active.c_str());
  TiXmlElement* hierarchy = AddChild(top, "Hierarchy");
  TiXmlElement* first = AddChild(hierarchy, "Structure");
  first->SetAttribute("Name", active.c_str());
  first->SetAttribute("visible", "true");
  if (CGDSStructure* s = doc->GetActiveTopStructure()) BuildHierarchyTree(s, first);
  Finish("get_hierarchy.xml", out, debug);
  return true;
}

bool CWXmlObj::GetPrefs(const RemoteViewSettings& p, std::string* out, bool debug) {
  TiXmlElement* root = NewDocument(kPreferencesRoot, " Contains preferences of the viewer");
  root->SetAttribute("drawOrigin", FlagText(p.drawOrigin));
  root->SetAttribute("progressivePaint", FlagText(p.progressivePaint));
  root->SetAttribute("drawGrid", FlagText(p.drawGrid));
  root->SetAttribute("gridSpacing", TruncToInt(p.gridSpacing));
  root->SetAttribute("resolution", p.minFeature);
  root->SetAttribute("skipscan", FlagText(p.skipScan));
  auto colour = [](TiXmlElement* parent, const wxColour& c) {
    AddColour(parent, c.IsOk() ? c.Red() : 0, c.IsOk() ? c.Green() : 0, c.IsOk() ? c.Blue() : 0);
  };
  TiXmlElement* view = AddChild(root, "view");
  colour(view, p.bgColour);
  AddChild(view, "font")->SetAttribute("family", p.textFamily);
  TiXmlElement* axis = AddChild(root, "axis");
  axis->SetAttribute("draw", FlagText(p.drawAxis));
  colour(axis, p.axisColour);
  AddChild(axis, "font")->SetAttribute("family", p.axisFamily);
  TiXmlElement* ruler = AddChild(root, "ruler");
  colour(ruler, p.rulerColour);
  AddChild(ruler, "font")->SetAttribute("family", p.rulerFamily);
  Finish("get_prefs.xml", out, debug);
  return true;
}

// ---------------------------------------------------------------- parsers

void CWXmlObj::ParseGDSFileName(const std::string& text, std::string* name) {
  TiXmlElement* root = Parse(text, kViewSetupRoot, nullptr, false);
  const TiXmlElement* e = root ? root->FirstChildElement("GDSFileName") : nullptr;
  const TiXmlNode* content = e ? e->FirstChild() : nullptr;
  if (content && content->Value()) *name = content->Value();
}

void CWXmlObj::ParseZoomArea(const std::string& text, CWBriselDoc* doc, ZoomArea* area, bool* ok, bool debug) {
  if (!FirstCanvas(doc)) return;
  TiXmlElement* root = Parse(text, kViewSetupRoot, "parse_zoom_area.xml", debug);
  const TiXmlElement* z = root ? root->FirstChildElement("Zoom") : nullptr;
  ZoomArea a;
  if (!z || !RealAttribute(z, "CenterX", &a.centreX) || !RealAttribute(z, "CenterY", &a.centreY) ||
      !RealAttribute(z, "Width", &a.width) || !RealAttribute(z, "Height", &a.height))
    return;
  *area = a;
  *ok = true;
}

void CWXmlObj::ParseActiveTopStruc(const std::string& text, CWBriselDoc* doc, bool* ok, std::string* name,
                                   bool debug) {
  if (!FirstCanvas(doc)) return;
  TiXmlElement* root = Parse(text, kViewSetupRoot, "parse_activetopstruc.xml", debug);
  const TiXmlElement* a = root ? root->FirstChildElement("ActiveTopStructure") : nullptr;
  const char* v = a ? a->Attribute("StructureName") : nullptr;
  if (!v) return;
  *name = v;
  *ok = true;
}

void CWXmlObj::ParseLayers(const std::string& text, CWBriselDoc* doc, bool* changed, bool debug) {
  CWBriselScrWindow* canvas = FirstCanvas(doc);
  if (!canvas) return;
  TiXmlElement* root = Parse(text, kViewSetupRoot, "parse_layers.xml", debug);
  const TiXmlElement* layers = root ? root->FirstChildElement("Layers") : nullptr;
  if (!layers) return;
  // The drawings read the entries and the flag: they end before a change.
  bool stopped = false;
  auto stopDrawings = [&] {
    if (!stopped) doc->StopViewDrawings();
    stopped = true;
  };
  bool outline = false;
  if (FlagAttribute(layers, "onlyoutline_mode", &outline) && outline != canvas->GetOutlineOnly()) {
    stopDrawings();
    canvas->SetOutlineOnly(outline);
    *changed = true;
  }
  for (const TiXmlElement* l = layers->FirstChildElement("Layer"); l; l = l->NextSiblingElement("Layer")) {
    int number = 0, datatype = 0;
    if (!IntAttribute(l, "number", &number) || !IntAttribute(l, "datatype", &datatype)) continue;
    if (!FitsIn<LayerNumber>(number) || !FitsIn<DatatypeNumber>(datatype)) continue;
    LayerStatus* entry =
        FindLayerStatus(doc->GetLayerSet(), static_cast<LayerNumber>(number), static_cast<DatatypeNumber>(datatype));
    if (!entry) continue;
    LayerStatus work;
    work.Assign(*entry);
    bool flag = false;
    if (FlagAttribute(l, "visible", &flag)) work.visible = flag;
    uint8_t rgb[3] = {0, 0, 0};
    bool haveFill = false;
    if (const TiXmlElement* fill = l->FirstChildElement("fill_solid")) {
      if (FlagAttribute(fill, "visible", &flag)) work.fillSolid = flag;
      if (ReadColour(fill, rgb)) {
        haveFill = true;
        work.fillColor = LayerColour::Rgb(rgb[0], rgb[1], rgb[2]);
      }
    }
    if (const TiXmlElement* pattern = l->FirstChildElement("pattern")) {
      if (FlagAttribute(pattern, "visible", &flag)) work.drawHatch = flag;
      int id = 0;
      if (IntAttribute(pattern, "id", &id)) {
        work.solidBrush = haveFill ? LayerColour::Rgb(rgb[0], rgb[1], rgb[2]) : LayerColour::Rgb(0, 0, 0);
        if (id >= 0 && id < kPatternCount && work.HasPattern()) work.patternIndex = id;
      }
    }
    if (const TiXmlElement* o = l->FirstChildElement("outline")) {
      int v = 0;
      if (IntAttribute(o, "width", &v) && v >= 0 && v <= kMaxOutlineWidth) work.outlineWidth = static_cast<uint32_t>(v);
      if (IntAttribute(o, "type", &v) && IsOutlineType(v)) work.outlineType = static_cast<uint32_t>(v);
      uint8_t oc[3];
      if (ReadColour(o, oc)) work.outlineColor = LayerColour::Rgb(oc[0], oc[1], oc[2]);
    }
    if (!work.IsEqual(*entry)) {
      stopDrawings();
      entry->Assign(work);
      *changed = true;
    }
  }
}

void CWXmlObj::ParsePreferences(const std::string& text, RemoteViewSettings* p, bool* changed, bool debug) {
  TiXmlElement* root = Parse(text, kPreferencesRoot, "parse_preferences.xml", debug);
  if (!root) return;
  auto flag = [&](const TiXmlElement* e, const char* name, bool* target) {
    bool v = false;
    if (FlagAttribute(e, name, &v) && v != *target) {
      *target = v;
      *changed = true;
    }
  };
  flag(root, "drawOrigin", &p->drawOrigin);
  flag(root, "progressivePaint", &p->progressivePaint);
  flag(root, "drawGrid", &p->drawGrid);
  double spacing = 0;
  // A spacing the grid can use: positive and finite as a float.
  if (RealAttribute(root, "gridSpacing", &spacing) && spacing > 0 &&
      spacing <= static_cast<double>(std::numeric_limits<float>::max()) &&
      spacing != static_cast<double>(p->gridSpacing) && static_cast<float>(spacing) > 0.0f) {
    p->gridSpacing = static_cast<float>(spacing);
    *changed = true;
  }
  int resolution = 0;
  if (IntAttribute(root, "resolution", &resolution) && resolution >= kRemoteMinFeatureLowest &&
      resolution <= kRemoteMinFeatureHighest && resolution != p->minFeature) {
    p->minFeature = resolution;
    *changed = true;
  }
  flag(root, "skipscan", &p->skipScan);
  auto colourAndFont = [&](const TiXmlElement* e, wxColour* colour, int* family) {
    if (!e) return;
    uint8_t rgb[3];
    if (ReadColour(e, rgb)) {
      const wxColour c(rgb[0], rgb[1], rgb[2]);
      if (c != *colour) {
        *colour = c;
        *changed = true;
      }
    }
    const TiXmlElement* font = e->FirstChildElement("font");
    int f = 0;
    if (font && IntAttribute(font, "family", &f) && IsFontFamily(f) && f != *family) {
      *family = f;
      *changed = true;
    }
  };
  colourAndFont(root->FirstChildElement("view"), &p->bgColour, &p->textFamily);
  const TiXmlElement* axis = root->FirstChildElement("axis");
  colourAndFont(axis, &p->axisColour, &p->axisFamily);
  if (axis) flag(axis, "draw", &p->drawAxis);
  colourAndFont(root->FirstChildElement("ruler"), &p->rulerColour, &p->rulerFamily);
}
