// The 3D view of a layout file: opens it as the viewer does, builds the 3D
// geometry of its top structure (the extrusion walk and the vertex arrays)
// and draws frames of 1200 x 800 pixels. Needs a display; for the software
// renderer run it as
//   LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24"
//       build-release/bench/view3d_bench FILE [--solid] [--keys KEYS] [--shot PICTURE.ppm]
// Prints the geometry build time, its size and the time of a frame (the
// first and the median of five, each read back so that the time includes
// the whole drawing). --keys types the 3D view's key commands (Z zooms in,
// V raises the layers) before the picture is taken.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/MainFrameServices.h"
#include "document/BriselDoc.h"
#include "view3d/Canvas3D.h"
#include "view3d/core/Extrusion3D.h"

namespace {

class QuietFrame : public IMainFrameServices {
 public:
  void OpenProgress(const std::string&, const std::string&, int, int) override {}
  void ShowProgress(bool) override {}
  bool UpdateProgress(int) override { return true; }
  bool QueryResume() override { return false; }
  void CloseProgress() override {}
  void SetStatusLine(const char*, int) override {}
  bool AskYesNo(const std::string&, const std::string&) override { return true; }
  void ShowMessage(const std::string& caption, const std::string& message, bool) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
  }
};

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Processor time of the whole process (all threads), seconds.
double Cpu() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [--solid] [--keys KEYS] [--shot PICTURE.ppm]\n", argv[0]);
    return 2;
  }
  bool solid = false;
  std::string shot, keys;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--solid")) solid = true;
    else if (!std::strcmp(argv[i], "--shot") && i + 1 < argc) shot = argv[++i];
    else if (!std::strcmp(argv[i], "--keys") && i + 1 < argc) keys = argv[++i];
  }
  int wxArgc = 1;
  if (!wxEntryStart(wxArgc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "cannot start the GUI toolkit (is a display set?)\n");
    return 2;
  }
  QuietFrame services;
  TheMainFrame = &services;
  int rc = 0;
  {
    auto* doc = new CWBriselDoc;
    auto t0 = std::chrono::steady_clock::now();
    if (!doc->OnOpenDocument(wxString::FromUTF8(argv[1]))) {
      std::fprintf(stderr, "cannot open %s\n", argv[1]);
      return 1;
    }
    const char* name = doc->GetActiveTopStructureName();
    std::printf("file          %s\ntop           %s\nopen          %.3f s\n", argv[1], name ? name : "?", Since(t0));
    {
      // The geometry alone, as the canvas builds it (walk and vertex arrays).
      PrismStyle style;
      style.topBottomWireframe = style.sideWireframe = !solid;
      CPrismGeometry g(style);
      ExtrusionSettings settings;
      CExtruder walk(doc->GetLayerTable(), settings);
      t0 = std::chrono::steady_clock::now();
      const double c0 = Cpu();
      const ExtrusionResult r = walk.Extrude(doc->GetActiveTopStructure(), g);
      std::printf("geometry      %.3f s, processor %.3f s: %lld prisms, %zu triangles, %zu line segments\n", Since(t0),
                  Cpu() - c0, static_cast<long long>(r.prisms), g.Triangles().size() / 3, g.Lines().size() / 2);
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "3D bench");
    auto* canvas = new CW3DCanvas(doc, frame);
    frame->SetClientSize(1200, 800);
    View3DOptions o;
    o.topBottomWireframe = o.sideWireframe = !solid;
    canvas->SetOptions(o);
    canvas->SetZExtent(1);
    frame->Show();
    for (int i = 0; i < 200 && !canvas->IsShownOnScreen(); ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    canvas->InitProjection();
    canvas->Camera().rotX = -50;
    canvas->Camera().rotY = 20;
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    t0 = std::chrono::steady_clock::now();
    double c0 = Cpu();
    if (!canvas->RenderToPixels(rgb, &w, &h)) {
      std::fprintf(stderr, "no GL context\n");
      rc = 1;
    } else {
      const double first = Since(t0), firstCpu = Cpu() - c0;
      std::printf("mode          %s\nbuild         %.3f s\ntriangles     %lld\nline segments %lld\n",
                  solid ? "solid" : "wireframe", canvas->LastBuildSeconds(),
                  static_cast<long long>(canvas->TriangleCount()), static_cast<long long>(canvas->LineCount()));
      std::printf("first frame   %.3f s, processor %.3f s (with the build)\n", first, firstCpu);
      std::vector<double> times, cpu;
      for (int i = 0; i < 5; ++i) {
        canvas->Camera().rotY += 5;
        t0 = std::chrono::steady_clock::now();
        c0 = Cpu();
        canvas->RenderToPixels(rgb, &w, &h);
        times.push_back(Since(t0));
        cpu.push_back(Cpu() - c0);
      }
      std::sort(times.begin(), times.end());
      std::sort(cpu.begin(), cpu.end());
      std::printf("frame         %.3f s, processor %.3f s (medians of 5, %d x %d)\n", times[2], cpu[2], w, h);
      if (!shot.empty()) {
        for (char k : keys) canvas->HandleKey(k);
        canvas->RenderToPixels(rgb, &w, &h);
        std::ofstream out(shot, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
      }
    }
    canvas->SetDocument(nullptr);
    delete frame;
    delete doc;
  }
  TheMainFrame = nullptr;
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}
