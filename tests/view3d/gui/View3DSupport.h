// Fixtures of the 3D view tests: a document opened from a two-layer layout,
// a shown window with a 3D canvas, and the colour of a pixel of its picture.
#pragma once
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "XRC_resource/DialogResources.h"
#include "document/BriselDoc.h"
#include "support/DialogAnswers.h"
#include "support/GdsBuilder.h"
#include "document/core/DocumentHost.h"
#include "document/gui/DocTestSupport.h"
#include "support/TempDir.h"
#include "view3d/Canvas3D.h"

// Two 40 x 100 rectangles side by side, layer 1 at x 0..40 and layer 2 at
// x 60..100, in the structure TOP; one database unit is one user unit.
inline std::vector<unsigned char> TwoLayerLibrary() {
  GdsBuilder g;
  g.Begin("LIB3D", 1.0, 1e-6);
  g.BgnStr().StrName("LEAF").Rect(2, 0, 0, 0, 40, 100).EndStr();
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 40, 100);
  g.SRef().SName("LEAF").XY({{60, 0}}).EndEl();
  g.EndStr();
  g.EndLib();
  return g.Take();
}

// The document of a layout file, opened as the viewer opens it (TOP picked in
// the load selection), with layer 1 red and layer 2 green.
struct OpenedLayout {
  TempDir dir;
  BasicScriptedHost<IDocumentHost> frame;
  std::unique_ptr<ScopedDocumentHost> use;
  std::unique_ptr<CWBriselDoc> doc;

  explicit OpenedLayout(const std::vector<unsigned char>& bytes, const std::string& name = "two.gds") {
    use.reset(new ScopedDocumentHost(&frame));
    doc.reset(new CWBriselDoc);
    const std::string path = dir.Write(name, bytes);
    RegisterDialogResources();
    DialogAnswers answers;
    answers.Add([](wxDialog* d) {
      if (FindRow(d, "list_strucs3", "TOP") >= 0) SelectRow(d, "list_strucs3", "TOP");
      Press(d, wxID_OK);
    });
    ok = doc->OnOpenDocument(wxString::FromUTF8(path));
    Colour(1, 255, 0, 0);
    Colour(2, 0, 255, 0);
  }
  ~OpenedLayout() {
    doc.reset();
    use.reset();
  }
  void Colour(int16_t layer, uint8_t r, uint8_t g, uint8_t b) {
    if (LayerStatus* s = doc->GetLayerStatus(layer, 0)) s->fillColor = LayerColour::Rgb(r, g, b);
  }
  bool ok = false;
};

// Pumps events until the window is on screen (at most two seconds).
inline bool WaitShown(wxWindow* w) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!w->IsShownOnScreen() && std::chrono::steady_clock::now() < end) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
  return w->IsShownOnScreen();
}

// Closes a test window at once; its canvas forgets the document first.
inline void CloseWindow(wxWindow* frame, CW3DCanvas* canvas) {
  if (canvas) canvas->SetDocument(nullptr);
  delete frame;
}

// A read-back picture of a canvas.
struct Picture {
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  bool Take(CW3DCanvas& canvas) { return canvas.RenderToPixels(rgb, &width, &height); }
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  // The colour channel that stands out at a pixel: 'r', 'g', 'b', or '-' for
  // a dark or grey pixel.
  char Dominant(int x, int y) const {
    const uint8_t* p = At(x, y);
    const int m = std::max({p[0], p[1], p[2]});
    if (m < 20) return '-';
    if (p[0] == m && p[0] > p[1] + 20 && p[0] > p[2] + 20) return 'r';
    if (p[1] == m && p[1] > p[0] + 20 && p[1] > p[2] + 20) return 'g';
    if (p[2] == m && p[2] > p[0] + 20 && p[2] > p[1] + 20) return 'b';
    return '-';
  }
  // Rows holding at least one pixel whose dominant channel is c.
  int RowsWith(char c) const {
    int rows = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (Dominant(x, y) == c) {
          ++rows;
          break;
        }
    return rows;
  }
};
