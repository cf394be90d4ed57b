// The remote control's XML documents to and from text (TinyXML): the writers
// of the documents the commands send (load information, zoom, layers,
// structures, hierarchy, preferences) and the readers of those they receive
// (file name, zoom area, active top structure, layers, preferences).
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
// 12 MB). Entities are only the parser's own fixed set.
//
// One current document, replaced by every operation and dropped by Release;
// a text read again before then (its file name, then the command's part) is
// parsed once. One thread at a time.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "remote/core/XmlDocuments.h"

class TiXmlDocument;
class TiXmlElement;

constexpr int kXmlMaxNesting = 256;
constexpr size_t kXmlMaxElements = 262144;
constexpr int kXmlMaxAttributes = 32;

// What measuring a received text found.
enum class XmlBounds { kWithin, kTooDeep, kTooManyElements, kTooManyAttributes };

class CXmlCodec {
 public:
  CXmlCodec();
  ~CXmlCodec();
  CXmlCodec(const CXmlCodec&) = delete;
  CXmlCodec& operator=(const CXmlCodec&) = delete;

  // ---- writers: the printed document.
  std::string Write(const LoadInfoDocument& d, bool debug);
  std::string Write(const ZoomDocument& d, bool debug);
  std::string Write(const LayersDocument& d, bool debug);
  std::string Write(const StructuresDocument& d, bool debug);
  std::string Write(const HierarchyDocument& d, bool debug);
  std::string Write(const ViewPreferences& p, bool debug);

  // ---- readers: text that does not parse, is beyond the bounds or lacks
  // the root ("tns:ViewSetup", "tns:Preferences") reads nothing and returns
  // false.
  // The GDSFileName text; false (and *name unchanged) when there is none.
  bool ReadFileName(const std::string& text, std::string* name);
  // True only when all four values read as numbers.
  bool ReadZoomArea(const std::string& text, ZoomArea* area, bool debug);
  // The StructureName of ActiveTopStructure; false when there is none.
  bool ReadActiveTop(const std::string& text, std::string* name, bool debug);
  // The Layers element; false without one.
  bool ReadLayers(const std::string& text, LayersRequest* request, bool debug);
  // Applies the preferences read to *prefs: a value is taken when it is
  // present, usable (a positive grid spacing, a minimum feature size and font
  // family in range) and differs from the one there; *changed is then set.
  // False without the root.
  bool ReadPreferences(const std::string& text, ViewPreferences* prefs, bool* changed, bool debug);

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
  // The current document printed; with debug also saved to the file.
  std::string Finish(const char* debugName, bool debug);
  // The text's document (parsed now, or kept from the last read of the same
  // text), saved under debugName when asked; its root named so, or null.
  TiXmlElement* Parse(const std::string& text, const char* rootName, const char* debugName, bool debug);
  void SaveDebugFile(const char* name) const;

  std::unique_ptr<TiXmlDocument> m_doc;
  // The text m_doc was parsed from; empty after a write.
  std::string m_parsedText;
  bool m_parsed = false;
};
