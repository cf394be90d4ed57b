/*
 * Converts the remote control's plain document structs to TinyXML text and back, keeping a single
 * TinyXML document in m_doc. Each writer starts a fresh document through NewDocument, which also
 * drops the parse cache, then adds elements with the small helpers and prints the result through
 * Finish. Each reader goes through Parse, which reuses m_doc when the same text was parsed last,
 * measures new text with Measure before TinyXML sees it, and returns the named root. The reader
 * then picks out attributes with optional-returning helpers, so an absent or unreadable value is
 * told apart from a real one. SaveDebugFile writes an indented copy of m_doc under a temporary
 * name and renames it into place.
 */
#include "remote/core/XmlCodec.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Root names are matched exactly by Parse, so a prefix other than "tns" is not found.
const char* const kViewSetupRoot = "tns:ViewSetup";
const char* const kPreferencesRoot = "tns:Preferences";
const char* const kViewSetupComment = " Contains details of the loaded file";
const char* const kPreferencesComment = " Contains preferences of the viewer";
const char* const kSchemaNamespace = "http://www.orvenco.com/schemas/quarnel/remote";
const char* const kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";

// ---- values

const char* FlagText(bool on) { return on ? "true" : "false"; }

// A flag attribute: any value other than "false" in any letter case is true.
std::optional<bool> FlagAttribute(const TiXmlElement* e, const char* name) {
  // Example: "FALSE" and "False" give false; "no", "0" and an empty value give true; an absent
  // attribute gives none.
  const char* v = e->Attribute(name);
  if (!v) return std::nullopt;
  return strcasecmp(v, "false") != 0;
}

// An integer as C's "%d" reads it: leading blanks and a sign allowed,
// trailing characters ignored. None when absent, not a number or beyond int.
std::optional<int> IntAttribute(const TiXmlElement* e, const char* name) {
  // errno is cleared first because strtoll only sets it on overflow. Example: " 42abc" reads 42,
  // "abc" reads none, and "3000000000" fits long long but exceeds INT_MAX, so it reads none.
  const char* v = e->Attribute(name);
  if (!v) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(v, &end, 10);
  if (end == v || errno == ERANGE || n < INT_MIN || n > INT_MAX) return std::nullopt;
  return static_cast<int>(n);
}

// A real as C's "%lf" reads it; none when absent or not a number.
std::optional<double> RealAttribute(const TiXmlElement* e, const char* name) {
  const char* v = e->Attribute(name);
  if (!v) return std::nullopt;
  char* end = nullptr;
  // Example: "1.5e3xyz" reads 1500.0; "x" reads none.
  const double d = std::strtod(v, &end);
  if (end == v) return std::nullopt;
  return d;
}

std::string RealText(double v) {
  char buf[32];
  // Six decimals, as "%f" prints them; a value too long for 32 bytes (1e30 needs 38 characters) is
  // printed again into a buffer of the exact length snprintf reported.
  const int n = std::snprintf(buf, sizeof buf, "%f", v);
  if (n >= 0 && static_cast<size_t>(n) < sizeof buf) return buf;
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), "%f", v);
  big.resize(static_cast<size_t>(n));
  return big;
}

// Truncated toward zero, held to the int range (NaN: 0).
int TruncToInt(double v) {
  // The clamps come before the cast because converting an out-of-range double to int is undefined.
  // Example: -2.9 gives -2, and 3e10 gives INT_MAX.
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// C++ % keeps the dividend's sign, so 256 is added before the second remainder: -1 gives 255, and
// 300 gives 44.
uint8_t Mod256(int v) { return static_cast<uint8_t>(((v % 256) + 256) % 256); }

TiXmlElement* AddChild(TiXmlNode* parent, const char* name) {
  // The parent takes ownership of the new element, so the pointer lives as long as the document.
  return parent->LinkEndChild(new TiXmlElement(name))->ToElement();
}

void AddText(TiXmlNode* parent, const char* name, const std::string& text) {
  TiXmlElement* e = AddChild(parent, name);
  e->LinkEndChild(new TiXmlText(text.c_str()));
}

// Only R, G and B are written; any alpha is dropped.
void AddColour(TiXmlNode* parent, uint8_t r, uint8_t g, uint8_t b) {
  TiXmlElement* c = AddChild(parent, "color");
  c->SetAttribute("R", r);
  c->SetAttribute("G", g);
  c->SetAttribute("B", b);
}

// The colour of a "color" child: all of R, G and B, each modulo 256.
bool ReadColour(const TiXmlElement* parent, uint8_t rgb[3]) {
  // Only the first color child counts; a missing channel leaves rgb untouched and returns false.
  // Example: R="-1" G="256" B="10" gives 255, 0, 10.
  const TiXmlElement* c = parent ? parent->FirstChildElement("color") : nullptr;
  if (!c) return false;
  const std::optional<int> r = IntAttribute(c, "R"), g = IntAttribute(c, "G"), b = IntAttribute(c, "B");
  if (!r || !g || !b) return false;
  rgb[0] = Mod256(*r);
  rgb[1] = Mod256(*g);
  rgb[2] = Mod256(*b);
  return true;
}

std::optional<LayerColour> LayerColourChild(const TiXmlElement* parent) {
  uint8_t rgb[3];
  if (!ReadColour(parent, rgb)) return std::nullopt;
  return LayerColour::Rgb(rgb[0], rgb[1], rgb[2]);
}

// The toolkit's font family codes.
bool IsFontFamily(int v) { return v >= 70 && v <= 76; }

}  // namespace

CXmlCodec::CXmlCodec() = default;
CXmlCodec::~CXmlCodec() = default;

// ------------------------------------------------------------- documents

TiXmlElement* CXmlCodec::NewDocument(const char* rootName, const char* comment) {
  // Clearing m_parsed and swapping out m_parsedText drops the parse cache, so a later read of the
  // last parsed text parses it again instead of finding this written document. The swap also frees
  // the text's buffer.
  m_parsed = false;
  std::string().swap(m_parsedText);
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

std::string CXmlCodec::Finish(const char* debugName, bool debug) {
  TiXmlPrinter printer;
  // Stream printing puts the whole document on one line; the debug copy is printed apart with
  // indentation and line breaks.
  printer.SetStreamPrinting();
  m_doc->Accept(&printer);
  if (debug) SaveDebugFile(debugName);
  return printer.Str();
}

void CXmlCodec::SaveDebugFile(const char* name) const {
  if (!m_doc) return;
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  m_doc->Accept(&printer);
  const std::string& text = printer.Str();
  // A new file of our own (never opened through a link), renamed over the
  // name when complete; a failure leaves the old file and is not reported.
  std::string temp = std::string(name) + ".XXXXXX";
  // mkstemp replaces the six X's and creates the file exclusively with owner-only permission;
  // fchmod then widens it to 0644.
  const int fd = mkstemp(temp.data());
  if (fd < 0) return;
  fchmod(fd, 0644);
  size_t done = 0;
  bool ok = true;
  // write may take fewer bytes than asked, so the loop resumes where it stopped; a zero or
  // negative result ends it as a failure.
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) ok = false;
  // rename replaces the target in one step, so the name holds either the old file or the complete
  // new one; on any failure the temporary file is removed.
  if (!ok || std::rename(temp.c_str(), name) != 0) unlink(temp.c_str());
}

TiXmlElement* CXmlCodec::Parse(const std::string& text, const char* rootName, const char* debugName, bool debug) {
  // The cache is reused only when the last operation parsed exactly this text and m_doc still
  // exists. A refused text is remembered too, so reading it again skips measuring and stays
  // refused.
  if (!m_parsed || !m_doc || text != m_parsedText) {
    m_doc = std::make_unique<TiXmlDocument>();
    m_parsedText = text;
    m_parsed = true;
    // Text beyond the bounds is refused before the parser sees it (the
    // document stays empty).
    if (Within(text)) m_doc->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  }
  // With debug, the document is saved even when parsing failed or the root is wrong; ReadFileName
  // passes no name and never saves.
  if (debug && debugName) SaveDebugFile(debugName);
  // A refused text leaves the fresh document without a root and ends here.
  if (m_doc->Error() || !m_doc->RootElement()) return nullptr;
  for (TiXmlNode* n = m_doc->FirstChild(); n; n = n->NextSibling()) {
    // Only top-level elements are searched; the declaration and comments before the root are
    // passed over.
    if (n->Type() == TiXmlNode::TINYXML_ELEMENT && std::strcmp(n->Value(), rootName) == 0) return n->ToElement();
  }
  return nullptr;
}

// Swapping with an empty string frees the cached text's buffer, which clear() alone need not do.
void CXmlCodec::Release() {
  m_doc.reset();
  m_parsed = false;
  std::string().swap(m_parsedText);
}

XmlBounds CXmlCodec::Measure(const std::string& text, int maxDepth, size_t maxElements, int maxAttributes) {
  // Follows the parser's reading of markup: comments, CDATA sections,
  // declarations and other "<!" or "<?" markup are skipped whole; in a
  // start tag, a value is quoted only right after its "=", and quoted values
  // are skipped whole. Anything else that opens with "<" counts as an
  // element (the parser makes a node of it).
  int depth = 0;
  // The depth counts open tags that are not self-closing; elements count every start tag seen.
  size_t elements = 0;
  const size_t n = std::min(text.size(), std::strlen(text.c_str()));  // the text ends at its first zero byte
  size_t i = 0;
  // Moves i past the next end marker, or to n when the marker is missing or lies past the first
  // zero byte, so an unterminated comment ends the scan.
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
      // Counted before the tag is scanned, so the element that passes maxElements is refused at
      // once.
      if (++elements > maxElements) return XmlBounds::kTooManyElements;
      // A start tag: to its end, past quoted values.
      ++i;
      int attributes = 0;
      bool selfClosing = false;
      while (i < n) {
        const char t = text[i];
        if (t == '>') {
          // text[i - 1] is in range because i has moved past the "<". Example: "<a/>" is
          // self-closing and adds no depth; "<a>" adds one.
          selfClosing = text[i - 1] == '/';
          ++i;
          break;
        }
        if (t == '<') break;  // malformed: the next tag starts
        ++i;
        // Attributes are counted by their "=" signs outside quoted values; an "=" inside a value
        // is skipped along with it.
        if (t != '=') continue;
        if (++attributes > maxAttributes) return XmlBounds::kTooManyAttributes;
        while (i < n && space(text[i])) ++i;
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
          const size_t close = text.find(text[i], i + 1);
          // An unclosed quote runs to the end of the text and ends the scan.
          i = close == std::string::npos || close >= n ? n : close + 1;
        }
      }
      // Example with maxDepth 256: 256 nested open tags pass and the 257th returns kTooDeep. A tag
      // cut off by a following "<" still counts as open.
      if (!selfClosing && ++depth > maxDepth) return XmlBounds::kTooDeep;
    }
  }
  return XmlBounds::kWithin;
}

// ---------------------------------------------------------------- writers

std::string CXmlCodec::Write(const LoadInfoDocument& d, bool debug) {
  TiXmlElement* root = NewDocument(kViewSetupRoot, kViewSetupComment);
  AddText(root, "GDSFileName", d.fileName);
  TiXmlElement* top = AddChild(root, "ActiveTopStructure");
  top->SetAttribute("StructureName", d.activeTop.c_str());
  TiXmlElement* r = AddChild(top, "DataRange");
  // Coordinates are truncated toward zero: 10.9 is written 10, and -10.9 is written -10.
  r->SetAttribute("XLowerLeft", TruncToInt(d.x1));
  r->SetAttribute("YLowerLeft", TruncToInt(d.y1));
  r->SetAttribute("XUpperRight", TruncToInt(d.x2));
  r->SetAttribute("YUpperRight", TruncToInt(d.y2));
  return Finish("get_load_info.xml", debug);
}

std::string CXmlCodec::Write(const ZoomDocument& d, bool debug) {
  // Example: x1=0, y1=0, x2=100, y2=50 gives Width 100, Height 50, CenterX 50.000000 and CenterY
  // 25.000000; fabs keeps the sizes positive.
  const double width = std::fabs(d.x2 - d.x1), height = std::fabs(d.y2 - d.y1);
  TiXmlElement* root = NewDocument(kViewSetupRoot, kViewSetupComment);
  TiXmlElement* z = AddChild(root, "Zoom");
  z->SetAttribute("CenterX", RealText(d.x1 + width / 2).c_str());
  z->SetAttribute("CenterY", RealText(d.y2 - height / 2).c_str());
  z->SetAttribute("Width", RealText(width).c_str());
  z->SetAttribute("Height", RealText(height).c_str());
  // GDSFileName follows the content here, as in the layers and structures documents; the
  // load-information and hierarchy documents put it first.
  AddText(root, "GDSFileName", d.fileName);
  return Finish("get_zoom.xml", debug);
}

std::string CXmlCodec::Write(const LayersDocument& d, bool debug) {
  TiXmlElement* root = NewDocument(kViewSetupRoot, kViewSetupComment);
  TiXmlElement* layers = AddChild(root, "Layers");
  layers->SetAttribute("onlyoutline_mode", FlagText(d.onlyOutline));
  for (const LayerRecord& r : d.layers) {
    TiXmlElement* l = AddChild(layers, "Layer");
    l->SetAttribute("visible", FlagText(r.visible));
    l->SetAttribute("number", r.number);
    l->SetAttribute("datatype", r.datatype);
    TiXmlElement* fill = AddChild(l, "fill_solid");
    fill->SetAttribute("visible", FlagText(r.fillSolid));
    AddColour(fill, r.fillColour.red, r.fillColour.green, r.fillColour.blue);
    TiXmlElement* outline = AddChild(l, "outline");
    outline->SetAttribute("width", r.outlineWidth);
    outline->SetAttribute("type", r.outlineType);
    AddColour(outline, r.outlineColour.red, r.outlineColour.green, r.outlineColour.blue);
    TiXmlElement* pattern = AddChild(l, "pattern");
    pattern->SetAttribute("visible", FlagText(r.drawHatch));
    pattern->SetAttribute("id", r.patternId);
  }
  // A version element with id "1.0" follows the Layer elements, which keep the order of d.layers.
  AddChild(layers, "version")->SetAttribute("id", "1.0");
  AddText(root, "GDSFileName", d.fileName);
  return Finish("get_layers.xml", debug);
}

std::string CXmlCodec::Write(const StructuresDocument& d, bool debug) {
  TiXmlElement* root = NewDocument(kViewSetupRoot, kViewSetupComment);
  TiXmlElement* list = AddChild(root, "Structures");
  for (const std::string& name : d.names) {
    TiXmlElement* s = AddChild(list, "Structure");
    s->SetAttribute("Name", name.c_str());
    // Only names equal to the active top are visible; a name repeated in d.names gives repeated
    // elements.
    s->SetAttribute("visible", FlagText(name == d.activeTop));
  }
  AddText(root, "GDSFileName", d.fileName);
  return Finish("get_structures.xml", debug);
}

std::string CXmlCodec::Write(const HierarchyDocument& d, bool debug) {
  TiXmlElement* root = NewDocument(kViewSetupRoot, kViewSetupComment);
  AddText(root, "GDSFileName", d.fileName);
  TiXmlElement* top = AddChild(root, "ActiveTopStructure");
  top->SetAttribute("StructureName", d.activeTop.c_str());
  TiXmlElement* hierarchy = AddChild(top, "Hierarchy");
  // The active top itself is the first Structure; entries marked kHierarchyUnderTop hang directly
  // under it.
  TiXmlElement* first = AddChild(hierarchy, "Structure");
  first->SetAttribute("Name", d.activeTop.c_str());
  first->SetAttribute("visible", "true");
  // Each entry's element goes last under its parent's; an entry whose parent
  // is not before it (or was left out) is left out with its children.
  std::vector<TiXmlElement*> elements(d.entries.size(), nullptr);
  for (size_t i = 0; i < d.entries.size(); ++i) {
    const HierarchyEntry& entry = d.entries[i];
    // Example: entries A (under top), B (parent 0) and C (parent 5, of three entries) put A under
    // the top and B under A, and drop C.
    TiXmlElement* parent = entry.parent == kHierarchyUnderTop ? first
                           : entry.parent < i                 ? elements[entry.parent]
                                                              : nullptr;
    if (!parent) continue;
    TiXmlElement* e = AddChild(parent, "Structure");
    e->SetAttribute("Name", entry.name.c_str());
    e->SetAttribute("visible", "true");
    if (entry.occurrences > 1)
      e->SetAttribute("occurences", entry.occurrences > INT_MAX ? INT_MAX : static_cast<int>(entry.occurrences));
    elements[i] = e;
  }
  return Finish("get_hierarchy.xml", debug);
}

std::string CXmlCodec::Write(const ViewPreferences& p, bool debug) {
  TiXmlElement* root = NewDocument(kPreferencesRoot, kPreferencesComment);
  root->SetAttribute("drawOrigin", FlagText(p.drawOrigin));
  root->SetAttribute("progressivePaint", FlagText(p.progressivePaint));
  root->SetAttribute("drawGrid", FlagText(p.drawGrid));
  // The spacing is truncated on writing but read back as a real, so 2.5 is written 2.
  root->SetAttribute("gridSpacing", TruncToInt(p.gridSpacing));
  root->SetAttribute("resolution", p.minFeature);
  root->SetAttribute("skipscan", FlagText(p.skipScan));
  // A colour never set is written black.
  auto colour = [](TiXmlElement* parent, const PreferenceColour& c) {
    AddColour(parent, c.valid ? c.red : 0, c.valid ? c.green : 0, c.valid ? c.blue : 0);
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
  return Finish("get_prefs.xml", debug);
}

// ---------------------------------------------------------------- readers

bool CXmlCodec::ReadFileName(const std::string& text, std::string* name) {
  // Saves no debug file; a following read of the same text reuses this parse.
  TiXmlElement* root = Parse(text, kViewSetupRoot, nullptr, false);
  const TiXmlElement* e = root ? root->FirstChildElement("GDSFileName") : nullptr;
  const TiXmlNode* content = e ? e->FirstChild() : nullptr;
  if (!content || !content->Value()) return false;
  *name = content->Value();
  return true;
}

bool CXmlCodec::ReadZoomArea(const std::string& text, ZoomArea* area, bool debug) {
  TiXmlElement* root = Parse(text, kViewSetupRoot, "parse_zoom_area.xml", debug);
  const TiXmlElement* z = root ? root->FirstChildElement("Zoom") : nullptr;
  if (!z) return false;
  const std::optional<double> x = RealAttribute(z, "CenterX"), y = RealAttribute(z, "CenterY"),
                              w = RealAttribute(z, "Width"), h = RealAttribute(z, "Height");
  // *area is written only after all four values parsed, so a partial zoom leaves it as it was.
  if (!x || !y || !w || !h) return false;
  *area = ZoomArea{*x, *y, *w, *h};
  return true;
}

bool CXmlCodec::ReadActiveTop(const std::string& text, std::string* name, bool debug) {
  TiXmlElement* root = Parse(text, kViewSetupRoot, "parse_activetopstruc.xml", debug);
  const TiXmlElement* a = root ? root->FirstChildElement("ActiveTopStructure") : nullptr;
  const char* v = a ? a->Attribute("StructureName") : nullptr;
  if (!v) return false;
  *name = v;
  return true;
}

bool CXmlCodec::ReadLayers(const std::string& text, LayersRequest* request, bool debug) {
  TiXmlElement* root = Parse(text, kViewSetupRoot, "parse_layers.xml", debug);
  const TiXmlElement* layers = root ? root->FirstChildElement("Layers") : nullptr;
  if (!layers) return false;
  // Built in a local and moved out at the end, so *request is replaced only when the Layers
  // element exists.
  LayersRequest r;
  r.onlyOutline = FlagAttribute(layers, "onlyoutline_mode");
  for (const TiXmlElement* l = layers->FirstChildElement("Layer"); l; l = l->NextSiblingElement("Layer")) {
    const std::optional<int> number = IntAttribute(l, "number"), datatype = IntAttribute(l, "datatype");
    // A Layer without a readable number or datatype is skipped; every other field stays empty when
    // absent, so the caller can tell a value not sent from one sent.
    if (!number || !datatype) continue;
    LayerSetting s;
    s.number = *number;
    s.datatype = *datatype;
    s.visible = FlagAttribute(l, "visible");
    // Only the first child of each name is read.
    if (const TiXmlElement* fill = l->FirstChildElement("fill_solid")) {
      s.fillSolid = FlagAttribute(fill, "visible");
      s.fillColour = LayerColourChild(fill);
    }
    if (const TiXmlElement* pattern = l->FirstChildElement("pattern")) {
      s.drawHatch = FlagAttribute(pattern, "visible");
      s.patternId = IntAttribute(pattern, "id");
    }
    if (const TiXmlElement* o = l->FirstChildElement("outline")) {
      s.outlineWidth = IntAttribute(o, "width");
      s.outlineType = IntAttribute(o, "type");
      s.outlineColour = LayerColourChild(o);
    }
    r.layers.push_back(std::move(s));
  }
  *request = std::move(r);
  return true;
}

bool CXmlCodec::ReadPreferences(const std::string& text, ViewPreferences* p, bool* changed, bool debug) {
  TiXmlElement* root = Parse(text, kPreferencesRoot, "parse_preferences.xml", debug);
  if (!root) return false;
  // *changed is only ever set to true; a present flag equal to the current one is no change.
  auto flag = [&](const TiXmlElement* e, const char* name, bool* target) {
    const std::optional<bool> v = FlagAttribute(e, name);
    if (v && *v != *target) {
      *target = *v;
      *changed = true;
    }
  };
  flag(root, "drawOrigin", &p->drawOrigin);
  flag(root, "progressivePaint", &p->progressivePaint);
  flag(root, "drawGrid", &p->drawGrid);
  // A spacing the grid can use: positive and finite as a float.
  const std::optional<double> spacing = RealAttribute(root, "gridSpacing");
  // Example: "0.5" is taken; "0", "-1" and "1e300" (beyond float) are refused, and the last test
  // refuses a positive value such as 1e-50 that becomes 0 as a float.
  if (spacing && *spacing > 0 && *spacing <= static_cast<double>(std::numeric_limits<float>::max()) &&
      *spacing != static_cast<double>(p->gridSpacing) && static_cast<float>(*spacing) > 0.0f) {
    p->gridSpacing = static_cast<float>(*spacing);
    *changed = true;
  }
  const std::optional<int> resolution = IntAttribute(root, "resolution");
  // Both bounds are inclusive; a value outside them keeps the current size.
  if (resolution && *resolution >= kRemoteMinFeatureLowest && *resolution <= kRemoteMinFeatureHighest &&
      *resolution != p->minFeature) {
    p->minFeature = *resolution;
    *changed = true;
  }
  flag(root, "skipscan", &p->skipScan);
  auto colourAndFont = [&](const TiXmlElement* e, PreferenceColour* colour, int* family) {
    if (!e) return;
    uint8_t rgb[3];
    // A missing or incomplete color leaves the colour as it was; the font is still read.
    if (ReadColour(e, rgb)) {
      const PreferenceColour c = PreferenceColour::Rgb(rgb[0], rgb[1], rgb[2]);
      if (c != *colour) {
        *colour = c;
        *changed = true;
      }
    }
    const TiXmlElement* font = e->FirstChildElement("font");
    const std::optional<int> f = font ? IntAttribute(font, "family") : std::nullopt;
    // Only family codes from 70 to 76 are taken.
    if (f && IsFontFamily(*f) && *f != *family) {
      *family = *f;
      *changed = true;
    }
  };
  colourAndFont(root->FirstChildElement("view"), &p->bgColour, &p->textFamily);
  const TiXmlElement* axis = root->FirstChildElement("axis");
  colourAndFont(axis, &p->axisColour, &p->axisFamily);
  // The draw flag is read only when an axis element exists; view and ruler carry no such flag.
  if (axis) flag(axis, "draw", &p->drawAxis);
  colourAndFont(root->FirstChildElement("ruler"), &p->rulerColour, &p->rulerFamily);
  // True whenever the root was found, even when nothing was taken.
  return true;
}
