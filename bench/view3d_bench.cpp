// The 3D view of a layout file: opens it as the viewer does (without
// dialogs; the top structure with the deepest hierarchy, or --structure),
// builds the 3D geometry of its top structure (the extrusion walk and the
// vertex arrays) and draws frames of 1200 x 800 pixels in perspective. Runs
// itself under xvfb-run without a display; for Mesa's software renderer:
//   LIBGL_ALWAYS_SOFTWARE=1 build-release/bench/view3d_bench FILE [--structure NAME]
//       [--solid] [--pre KEYS] [--keys KEYS] [--shot PICTURE.ppm]
// --pre types key commands before the frames are timed ("l": no lighting).
// Prints the geometry build time, its size and the time of a frame (the
// first and the median of five, each read back so that the time includes
// the whole drawing). --keys types the 3D view's key commands (Z zooms in,
// V raises the layers) before the picture is taken.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "HeadlessDocument.h"
#include "document/BriselDoc.h"
#include "view3d/Canvas3D.h"
#include "view3d/core/Extrusion3D.h"

namespace {

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Processor time of the whole process (all threads, the renderer's too),
// seconds.
double Cpu() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

struct Options {
  bool solid = false;
  std::string shot, keys, pre;
};

int Bench(CWBriselDoc* doc, const Options& opt) {
  const char* name = doc->GetActiveTopStructureName();
  std::printf("top           %s\n", name ? name : "?");
  {
    // The walk alone, as the canvas builds it (walk and vertex arrays).
    PrismStyle style;
    style.topBottomWireframe = style.sideWireframe = !opt.solid;
    CPrismGeometry g(style);
    ExtrusionSettings settings;
    CExtruder walk(doc->GetLayerTable(), settings);
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = Cpu();
    const ExtrusionResult r = walk.Extrude(doc->GetActiveTopStructure(), g);
    std::printf("walk          %.3f s, processor %.3f s: %lld prisms, %zu vertices, %zu triangles, %zu line segments\n",
                Since(t0), Cpu() - c0, static_cast<long long>(r.prisms), g.Vertices().size(), g.Triangles().size() / 3,
                g.Lines().size() / 2);
  }
  auto* frame = new wxFrame(nullptr, wxID_ANY, "3D bench");
  auto* canvas = new CW3DCanvas(doc, frame);
  frame->SetClientSize(1200, 800);
  View3DOptions o;
  o.topBottomWireframe = o.sideWireframe = !opt.solid;
  canvas->SetOptions(o);
  canvas->SetZExtent(1);
  frame->Show();
  for (int i = 0; i < 200 && !canvas->IsShownOnScreen(); ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  canvas->InitProjection();
  // Seen in perspective: tilted and turned.
  canvas->Camera().rotX = -50;
  canvas->Camera().rotY = 20;
  for (char k : opt.pre) canvas->HandleKey(k);
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  int rc = 0;
  auto t0 = std::chrono::steady_clock::now();
  double c0 = Cpu();
  if (!canvas->RenderToPixels(rgb, &w, &h)) {
    std::fprintf(stderr, "no GL context\n");
    rc = 1;
  } else {
    const double first = Since(t0), firstCpu = Cpu() - c0;
    std::printf("mode          %s\nbuild         %.3f s, processor %.3f s (walk, arrays and upload)\n",
                opt.solid ? "solid" : "wireframe", canvas->LastBuildSeconds(), canvas->LastBuildProcessorSeconds());
    std::printf("triangles     %lld\nline segments %lld\n", static_cast<long long>(canvas->TriangleCount()),
                static_cast<long long>(canvas->LineCount()));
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
    std::printf("frame         %.3f s, processor %.3f s (medians of 5, %d x %d, read back)\n", times[2], cpu[2], w, h);
    const PrismFramePlan& plan = canvas->LastFramePlan();
    std::printf("last frame    %lld prisms whole, %lld as %zu pixel primitives; %zu draws; plan processor %.3f s\n",
                static_cast<long long>(plan.fullPrisms), static_cast<long long>(plan.smallPrisms),
                plan.streamTriangles.size() / 3 + plan.streamLines.size() / 2,
                plan.triangleDraws.size() + plan.lineDraws.size(), canvas->LastPlanProcessorSeconds());
    if (!opt.shot.empty()) {
      for (char k : opt.keys) canvas->HandleKey(k);
      canvas->RenderToPixels(rgb, &w, &h);
      std::ofstream out(opt.shot, std::ios::binary);
      out << "P6\n" << w << " " << h << "\n255\n";
      out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    }
  }
  canvas->SetDocument(nullptr);
  delete frame;
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  bool bad = false;
  const std::string structure = TakeStructureOption(argc, argv, &bad);
  if (argc < 2 || bad) {
    std::fprintf(stderr, "usage: %s FILE [--structure NAME] [--solid] [--pre KEYS] [--keys KEYS] [--shot PICTURE.ppm]\n", argv[0]);
    return 2;
  }
  Options opt;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--solid")) opt.solid = true;
    else if (!std::strcmp(argv[i], "--shot") && i + 1 < argc) opt.shot = argv[++i];
    else if (!std::strcmp(argv[i], "--keys") && i + 1 < argc) opt.keys = argv[++i];
    else if (!std::strcmp(argv[i], "--pre") && i + 1 < argc) opt.pre = argv[++i];
  }
  std::printf("file          %s\n", argv[1]);
  return RunWithHeadlessDocument(argc, argv, argv[1], structure, [&](CWBriselDoc* doc) { return Bench(doc, opt); });
}
