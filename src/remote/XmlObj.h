// The XML documents of the remote control bound to the open documents: the
// builders fill the plain documents of remote/core from a document, its first
// view's canvas or the preferences and print them; the parsers read the
// received text and apply it. The XML itself is CXmlCodec's
// (remote/core/XmlCodec.h), with its bounds, debug files and single current
// document. GUI thread only.
#pragma once
#include <string>

#include "remote/RemoteHost.h"
#include "remote/core/XmlCodec.h"

class CWBriselDoc;
class CWBriselView;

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

  // ---- parsers: text that does not parse, is beyond the bounds or lacks
  // the root ("tns:ViewSetup", "tns:Preferences") reads and applies nothing.
  // A text given to ParseGDSFileName and then to one of the others is parsed
  // once.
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

  // Drops the current document (its memory goes back at once).
  void Release() { m_codec.Release(); }

 private:
  CXmlCodec m_codec;
};
