// The XML documents of the remote control: the builders of the documents the
// commands send (load information, zoom, layers, structures, hierarchy,
// preferences) and the parsers of those they receive (file name, zoom area,
// active top structure, layers, preferences), which apply what they read.
//
// Every document is built whole, printed once into one text without
// indentation or line breaks, and, with the debug flag set, also written to
// a file of the working directory named after the operation
// ("get_layers.xml", "parse_layers.xml", ...). Debug files are written under
// a temporary name and renamed over the name: an existing file, or a symbolic
// link of that name, is replaced, never written through.
//
// Received text is measured before it is parsed, and text beyond the bounds
// below is not parsed at all: the parser recurses per level, checks each
// attribute against those before it on the element, and takes a few hundred
// bytes per element. The bounds hold the largest real layouts with room to
// spare (a layers document of 40,000 layers is about 240,000 elements and
// 12 MB). Entities are only the parser's own fixed set. GUI thread only: one
// current document, replaced by every operation and dropped by Release.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "remote/RemoteHost.h"

class CWBriselDoc;
class CWBriselView;
class TiXmlDocument;
class TiXmlElement;

constexpr int kXmlMaxNesting = 256;
constexpr size_t kXmlMaxElements = 262144;
constexpr int kXmlMaxAttributes = 32;

// What measuring a received text found.
enum class XmlBounds { kWithin, kTooDeep, kTooManyElements, kTooManyAttributes };

// The area of a zoom request: centre and size in user units.
struct ZoomArea {
  double centreX = 0, centreY = 0, width = 0, height = 0;
};

class CWXmlObj {
 public:
  CWXmlObj();
  virtual ~CWXmlObj();
  CWXmlObj(const CWXmlObj&) = delete;
  CWXmlObj& operator=(const CWXmlObj&) = delete;

  // ---- builders: each replaces *out with the printed document and returns
  // true, or leaves *out as it was and returns false when it builds nothing.
  // The file name text is echoed in the document's GDSFileName.
  // Load information of the view's document: its active top structure and
  // data range. Nothing without a canvas, document or data range.
  bool GetLoadInfo(const std::string& fileName, CWBriselView* view, std::string* out, bool debug);
  // The visible world rectangle of the document's first view as it was at
  // the start of its last paint (centre, width, height).
  bool GetZoom(const std::string& fileName, CWBriselDoc* doc, std::string* out, bool debug);
  // Every layer entry of the document in ascending layer-key order, with the
  // first canvas's outline-only flag.
  bool GetLayers(const std::string& fileName, CWBriselDoc* doc, std::string* out, bool debug);
  // The top structures, the active one visible.
  bool GetStructures(const std::string& fileName, CWBriselDoc* doc, std::string* out, bool debug);
  // The reference tree of the active top structure: each name once per
  // depth, under the first parent it was met through, with the number of
  // times the full expansion reaches it there ("occurences", above 1).
  bool GetHierarchy(const std::string& fileName, CWBriselDoc* doc, std::string* out, bool debug);
  // The viewer's drawing and loading preferences.
  bool GetPrefs(const RemoteViewSettings& settings, std::string* out, bool debug);

  // ---- parsers: text that does not parse, nests too deep or lacks the root
  // ("tns:ViewSetup", "tns:Preferences") reads and applies nothing.
  // The GDSFileName text; *name is left unchanged when there is none.
  void ParseGDSFileName(const std::string& text, std::string* name);
  // *ok only when all four values read as numbers.
  void ParseZoomArea(const std::string& text, CWBriselDoc* doc, ZoomArea* area, bool* ok, bool debug);
  // The StructureName of ActiveTopStructure; *ok when there is one.
  void ParseActiveTopStruc(const std::string& text, CWBriselDoc* doc, bool* ok, std::string* name, bool debug);
  // Applies the layers to the document's existing entries (a pair the
  // document lacks changes nothing) and the outline-only flag to its first
  // canvas; the drawings of the document end before the first change.
  // *changed is set when anything changed.
  void ParseLayers(const std::string& text, CWBriselDoc* doc, bool* changed, bool debug);
  // Applies the preferences to *settings; *changed is set when a value
  // differs from the one there.
  void ParsePreferences(const std::string& text, RemoteViewSettings* settings, bool* changed, bool debug);

  // Measures the text up to its first zero byte against the bounds: its
  // nesting depth, its number of elements (every tag that opens markup
  // counts) and the attributes of each element.
  static XmlBounds Measure(const std::string& text, int maxDepth = kXmlMaxNesting,
                           size_t maxElements = kXmlMaxElements, int maxAttributes = kXmlMaxAttributes);
  static bool Within(const std::string& text) { return Measure(text) == XmlBounds::kWithin; }
  // Drops the current document (its memory goes back at once).
  void Release();

 private:
  // A new document with the declaration and the root (namespaces, comment).
  TiXmlElement* NewDocument(const char* rootName, const char* comment);
  // Prints the current document into *out; with debug also into the file.
  void Finish(const char* debugName, std::string* out, bool debug);
  // Parses the text into a new current document; the root named so, or null.
  TiXmlElement* Parse(const std::string& text, const char* rootName, const char* debugName, bool debug);
  void SaveDebugFile(const char* name) const;

  std::unique_ptr<TiXmlDocument> m_doc;
};
