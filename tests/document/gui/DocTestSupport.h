// Fixtures of the document tests: a document host with the loading options, a
// view that records the titles it is given, and GDSII files written to a
// temporary folder, plain or gzip-compressed.
#pragma once
#include <wx/docview.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/BriselDoc.h"
#include "document/DocumentView.h"
#include "formats/GZip.h"
#include "support/GdsBuilder.h"
#include "support/ScriptedDocumentHost.h"
#include "support/TempDir.h"

class LoadingFrame : public BasicScriptedHost<IDocumentHost> {
 public:
  bool skipScan = true;
  bool interactive = true;
  float layerHeight = 1.0f;
  int busyCursors = 0;
  int depth = 0;  // the depth last given to the depth controls

  bool GetSkipScan() const override { return skipScan; }
  bool GetInteractiveLoad() const override { return interactive; }
  float GetCommon3DLayerHeight() const override { return layerHeight; }
  void ShowBusyCursor() override { ++busyCursors; }
  void SetDepth(int n) override { depth = n; }

  // The last text written into a status field, or "(none)".
  std::string Status(int field) const {
    std::string text = "(none)";
    for (const auto& c : calls) {
      if (c.op == "SetStatusLine" && c.value == field) text = c.text;
    }
    return text;
  }
};

// A view implementing the title service of the layout view.
class TitleView : public wxView, public IDocumentView {
 public:
  std::vector<wxString> titles;
  void OnDraw(wxDC*) override {}
  void SetFrameTitle(const wxString& title) override { titles.push_back(title); }
};

// The fixture's bytes written as a file, gzip-compressed when asked.
inline std::string WriteLayout(const TempDir& dir, const std::string& name, const std::vector<unsigned char>& bytes,
                               bool gzip = false) {
  if (!gzip) return dir.Write(name, bytes);
  std::string path = dir.Path(name);
  zlib::CGZip gz;
  gz.Open(path.c_str(), zlib::CZipper::ModeWrite);
  gz.Write(bytes.data(), bytes.size());
  gz.Close();
  return path;
}

// A library of three structures in this order:
//   A: boundaries on (2, 0) and (1, 5), and a 20 x 10 box on (1, 0);
//   TOP: places A at (100, 0) and holds a rectangle on (2, 0);
//   LONE: a rectangle on (7, 3) at (-50, -50)-(-40, -30).
// Units: 0.001 user units and 1e-9 m per database unit.
inline std::vector<unsigned char> ThreeCellLibrary() {
  GdsBuilder g;
  g.Begin("DOCLIB", 0.001, 1e-9);
  g.BgnStr().StrName("A");
  g.Rect(2, 0, 0, 0, 10, 10).Rect(1, 5, 0, 0, 4, 4);
  g.Box().Layer(1).BoxType(0).XY({{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}).EndEl();
  g.EndStr();
  g.BgnStr().StrName("TOP");
  g.SRef().SName("A").XY({{100, 0}}).EndEl();
  g.Rect(2, 0, 0, 0, 50, 50);
  g.EndStr();
  g.BgnStr().StrName("LONE").Rect(7, 3, -50, -50, -40, -30).EndStr();
  g.EndLib();
  return g.Take();
}
