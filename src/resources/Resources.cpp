/*
 * Draws the program's pictures in code and hands them out by name. Each name maps to a painter in
 * one of two tables that are built once, on first use: tool bitmaps, and cursors with their hot
 * spots. The icons and the about picture are chosen by name inside their loaders. Paint runs a
 * painter on a bitmap cleared to the mask colour and returns an image in which every pixel still
 * of that colour is transparent. The drawing helpers set the DC's pen and brush and leave them
 * set, so a later shape uses whatever pen and brush were chosen last.
 */
#include "resources/Resources.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <functional>
#include <map>

namespace {

// Drawn on a magenta ground that becomes transparent.
const wxColour kMask(255, 0, 255);
// The palette of the pictures. None of these equals kMask, so nothing drawn with them turns
// transparent.
const wxColour kInk(0, 0, 0);
const wxColour kPaper(255, 255, 255);
const wxColour kGrey(128, 128, 128);
const wxColour kSilver(192, 192, 192);
const wxColour kRed(200, 0, 0);
const wxColour kGreen(0, 150, 0);
const wxColour kBlue(0, 0, 200);
const wxColour kYellow(240, 200, 40);
const wxColour kNavy(0, 0, 128);

using Painter = std::function<void(wxDC&)>;

wxImage Paint(int w, int h, const Painter& paint) {
  // 24 bits per pixel with no alpha channel, so transparency comes only from the mask set below.
  wxBitmap bmp(w, h, 24);
  {
    // The DC lives in its own block so that it is destroyed, and releases the bitmap, before
    // ConvertToImage reads that bitmap.
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(kMask));
    dc.Clear();
    paint(dc);
  }
  wxImage img = bmp.ConvertToImage();
  // Every pixel the painter left exactly at kMask becomes transparent, including any pixel the
  // painter itself drew in that colour.
  img.SetMaskColour(kMask.Red(), kMask.Green(), kMask.Blue());
  return img;
}

void Pen(wxDC& dc, const wxColour& c, int width = 1) { dc.SetPen(wxPen(c, width)); }
void Fill(wxDC& dc, const wxColour& c) { dc.SetBrush(wxBrush(c)); }
void NoFill(wxDC& dc) { dc.SetBrush(*wxTRANSPARENT_BRUSH); }
void Line(wxDC& dc, int x1, int y1, int x2, int y2) { dc.DrawLine(x1, y1, x2, y2); }
// Draws a rectangle with a one-pixel edge. A null inside leaves the interior transparent, so
// whatever lies under it (the mask ground or an earlier shape) shows through. The pen and brush
// stay set for the caller's next shapes.
void Box(wxDC& dc, int x, int y, int w, int h, const wxColour& edge, const wxColour* inside) {
  Pen(dc, edge);
  if (inside) {
    Fill(dc, *inside);
  } else {
    NoFill(dc);
  }
  dc.DrawRectangle(x, y, w, h);
}

// A magnifier: lens centred at (cx, cy) with radius r, handle to the lower right.
void Magnifier(wxDC& dc, int cx, int cy, int r) {
  Pen(dc, kInk);
  Fill(dc, kPaper);
  dc.DrawCircle(cx, cy, r);
  Pen(dc, kInk, 2);
  // A two-pixel handle that starts just inside the lens edge and runs 5 pixels diagonally. For (6,
  // 6, 5) it goes from (10, 10) to (15, 15).
  Line(dc, cx + r - 1, cy + r - 1, cx + r + 4, cy + r + 4);
}
void Plus(wxDC& dc, int cx, int cy, int r, const wxColour& c) {
  Pen(dc, c);
  // The end is r + 1 because DrawLine leaves out its last point, so the bar covers cx - r to cx +
  // r. For example, r = 3 at cx = 6 gives pixels 3 to 9.
  Line(dc, cx - r, cy, cx + r + 1, cy);
  Line(dc, cx, cy - r, cx, cy + r + 1);
}
void Minus(wxDC& dc, int cx, int cy, int r, const wxColour& c) {
  Pen(dc, c);
  Line(dc, cx - r, cy, cx + r + 1, cy);
}
// A ruler: a yellow bar with ticks.
void Ruler(wxDC& dc, int x, int y, int w) {
  Box(dc, x, y, w, 5, kInk, &kYellow);
  Pen(dc, kInk);
  // Ticks every 2 pixels from x + 2, stopping short of the right edge. Where t is a multiple of 4
  // the tick is 3 pixels long, otherwise 2, since DrawLine omits its end point. At x = 0 and w =
  // 16, ticks fall at 2 to 14, and the long ones at 4, 8 and 12.
  for (int t = x + 2; t < x + w - 1; t += 2) Line(dc, t, y, t, y + (t % 4 ? 2 : 3));
}
void Arrow(wxDC& dc, bool right, const wxColour& c) {
  Pen(dc, c);
  Fill(dc, c);
  // A seven-point arrow pointing left. rightPts is its mirror image, with each x replaced by 15 -
  // x.
  wxPoint left[] = {{2, 7}, {8, 1}, {8, 4}, {13, 4}, {13, 10}, {8, 10}, {8, 13}};
  wxPoint rightPts[] = {{13, 7}, {7, 1}, {7, 4}, {2, 4}, {2, 10}, {7, 10}, {7, 13}};
  dc.DrawPolygon(7, right ? rightPts : left);
}
void Dots(wxDC& dc, int step, const wxColour& c) {
  Pen(dc, c);
  // Two-pixel squares on a grid of the given step, starting at (1, 1). Step 4 puts them at 1, 5, 9
  // and 13 in each direction.
  for (int y = 1; y < 15; y += step) {
    for (int x = 1; x < 16; x += step) dc.DrawRectangle(x, y, 2, 2);
  }
}
void Pointer(wxDC& dc, int x, int y) {
  // The arrow's tip is point (0, 0). DrawPolygon adds (x, y) to every point, so the tip lands at
  // (x, y), which is where the selection cursor puts its hot spot.
  wxPoint pts[] = {{0, 0}, {0, 11}, {3, 8}, {5, 13}, {7, 12}, {5, 7}, {9, 7}};
  Pen(dc, kInk);
  Fill(dc, kPaper);
  dc.DrawPolygon(7, pts, x, y);
}
// Every coordinate is multiplied by s. With s = 1, pins stand at x = 2 to 12 above and below a 14
// by 10 body at (1, 3). The body holds a blue outline box and a red cross drawn with a pen s
// pixels wide.
void Chip(wxDC& dc, int s) {
  // A die with pins, a blue and a red layer inside; s = 1 for 16, 2 for 32 pixels.
  Pen(dc, kGrey);
  for (int i = 2 * s; i < 14 * s; i += 2 * s) {
    Line(dc, i, 0, i, 3 * s);
    Line(dc, i, 13 * s, i, 16 * s);
  }
  Box(dc, 1 * s, 3 * s, 14 * s, 10 * s, kInk, &kSilver);
  Box(dc, 3 * s, 5 * s, 5 * s, 4 * s, kBlue, nullptr);
  Pen(dc, kRed, s);
  Line(dc, 6 * s, 7 * s, 12 * s, 7 * s);
  Line(dc, 10 * s, 5 * s, 10 * s, 11 * s);
}

// Built once on the first call and then shared. Keys must be lower case: the loader lowercases the
// requested name before the lookup, so a key with a capital letter could never be found.
const std::map<wxString, Painter>& Tools() {
  static const std::map<wxString, Painter> tools = {
      {"open",
       [](wxDC& dc) {
         Box(dc, 1, 3, 11, 10, kInk, &kYellow);
         Pen(dc, kInk);
         Fill(dc, wxColour(255, 230, 120));
         // A lighter front flap drawn over the yellow folder body, slanting from the bottom left.
         wxPoint flap[] = {{1, 12}, {4, 6}, {15, 6}, {12, 12}};
         dc.DrawPolygon(4, flap);
       }},
      {"close",
       [](wxDC& dc) {
         Box(dc, 2, 1, 10, 13, kInk, &kPaper);
         Pen(dc, kRed, 2);
         Line(dc, 7, 6, 14, 13);
         Line(dc, 14, 6, 7, 13);
       }},
      {"save",
       [](wxDC& dc) {
         Box(dc, 1, 1, 14, 13, kInk, &kNavy);
         Box(dc, 4, 1, 8, 5, kInk, &kPaper);
         Box(dc, 4, 9, 8, 5, kInk, &kSilver);
       }},
      {"print",
       [](wxDC& dc) {
         Box(dc, 4, 1, 8, 5, kInk, &kPaper);
         Box(dc, 1, 5, 14, 6, kInk, &kSilver);
         Box(dc, 4, 9, 8, 5, kInk, &kPaper);
       }},
      {"help1",
       [](wxDC& dc) {
         Pen(dc, kBlue);
         Fill(dc, kBlue);
         dc.DrawCircle(7, 7, 7);
         Pen(dc, kPaper, 2);
         // A question mark made of four white two-pixel strokes and a dot, drawn over the blue
         // disc.
         Line(dc, 5, 5, 7, 3);
         Line(dc, 7, 3, 10, 5);
         Line(dc, 10, 5, 7, 8);
         Line(dc, 7, 8, 7, 10);
         dc.DrawRectangle(7, 12, 1, 1);
       }},
      {"select", [](wxDC& dc) { Pointer(dc, 4, 1); }},
      {"zoomin",
       [](wxDC& dc) {
         Magnifier(dc, 6, 6, 5);
         Plus(dc, 6, 6, 3, kInk);
       }},
      {"zoomout",
       [](wxDC& dc) {
         Magnifier(dc, 6, 6, 5);
         Minus(dc, 6, 6, 3, kInk);
       }},
      {"pan",
       [](wxDC& dc) {
         Pen(dc, kInk);
         Fill(dc, kInk);
         Line(dc, 7, 1, 7, 14);
         Line(dc, 1, 7, 14, 7);
         // Four filled triangles, one at each end of the cross, each pointing outward.
         wxPoint up[] = {{7, 0}, {4, 3}, {10, 3}}, down[] = {{7, 14}, {4, 11}, {10, 11}};
         wxPoint left[] = {{0, 7}, {3, 4}, {3, 10}}, right[] = {{14, 7}, {11, 4}, {11, 10}};
         dc.DrawPolygon(3, up);
         dc.DrawPolygon(3, down);
         dc.DrawPolygon(3, left);
         dc.DrawPolygon(3, right);
       }},
      {"ruler",
       [](wxDC& dc) {
         Ruler(dc, 0, 5, 16);
       }},
      {"refresh",
       [](wxDC& dc) {
         Pen(dc, kGreen, 2);
         NoFill(dc);
         // An arc from (12, 8) round to (8, 2) about the centre (7, 7). The filled triangle below
         // puts the arrowhead at its (12, 8) end.
         dc.DrawArc(12, 8, 8, 2, 7, 7);
         Pen(dc, kGreen);
         Fill(dc, kGreen);
         wxPoint head[] = {{10, 6}, {15, 6}, {13, 10}};
         dc.DrawPolygon(3, head);
       }},
      {"fit",
       [](wxDC& dc) {
         // An edge around the whole 16 by 15 picture, with a solid blue box in the middle.
         Box(dc, 0, 0, 16, 15, kInk, nullptr);
         Box(dc, 4, 4, 8, 7, kBlue, &kBlue);
       }},
      {"previous", [](wxDC& dc) { Arrow(dc, false, kGreen); }},
      {"next", [](wxDC& dc) { Arrow(dc, true, kGreen); }},
      {"zoomin2",
       [](wxDC& dc) {
         // A small blue box in the lower left and a red arrow pointing away from it, up and right.
         // zoomout2 draws the same arrow but with its head at the box end.
         Box(dc, 0, 0, 15, 15, kInk, nullptr);
         Box(dc, 2, 9, 4, 4, kBlue, &kBlue);
         Pen(dc, kRed);
         Line(dc, 6, 8, 12, 2);
         Line(dc, 12, 2, 8, 2);
         Line(dc, 12, 2, 12, 6);
       }},
      {"zoomout2",
       [](wxDC& dc) {
         Box(dc, 0, 0, 15, 15, kInk, nullptr);
         Box(dc, 2, 9, 4, 4, kBlue, &kBlue);
         Pen(dc, kRed);
         Line(dc, 12, 2, 6, 8);
         Line(dc, 6, 8, 10, 8);
         Line(dc, 6, 8, 6, 4);
       }},
      {"pausedraw",
       [](wxDC& dc) {
         Box(dc, 3, 2, 4, 11, kInk, &kBlue);
         Box(dc, 9, 2, 4, 11, kInk, &kBlue);
       }},
      {"stopdraw", [](wxDC& dc) { Box(dc, 2, 2, 11, 11, kInk, &kRed); }},
      {"text",
       [](wxDC& dc) {
         Pen(dc, kInk, 2);
         Line(dc, 2, 2, 13, 2);
         Line(dc, 7, 2, 7, 14);
       }},
      {"fillmode",
       [](wxDC& dc) {
         // A frame with its upper-left half filled blue.
         Box(dc, 1, 1, 14, 13, kInk, nullptr);
         Pen(dc, kBlue);
         Fill(dc, kBlue);
         wxPoint half[] = {{1, 1}, {14, 1}, {1, 13}};
         dc.DrawPolygon(3, half);
       }},
      {"arrfill",
       [](wxDC& dc) {
         // A 3 by 3 grid of 4-pixel boxes on a 5-pixel pitch, placed at 1, 6 and 11 in each
         // direction.
         for (int y = 0; y < 3; ++y)
           for (int x = 0; x < 3; ++x) Box(dc, 1 + 5 * x, 1 + 5 * y, 4, 4, kInk, &kBlue);
       }},
      {"arredge",
       [](wxDC& dc) {
         // The same grid, with the centre box (x = y = 1) left unfilled.
         for (int y = 0; y < 3; ++y)
           for (int x = 0; x < 3; ++x) Box(dc, 1 + 5 * x, 1 + 5 * y, 4, 4, kInk, x == 1 && y == 1 ? nullptr : &kBlue);
       }},
      {"arroutline",
       [](wxDC& dc) {
         Box(dc, 1, 1, 14, 13, kInk, nullptr);
         Pen(dc, kBlue);
         // Both diagonals drawn across the frame.
         Line(dc, 1, 1, 15, 14);
         Line(dc, 14, 1, 0, 14);
       }},
      {"idb_gridsetup",
       [](wxDC& dc) {
         Dots(dc, 4, kGrey);
         Pen(dc, kRed, 2);
         Line(dc, 4, 12, 12, 4);
       }},
      {"idb_coarsegrid", [](wxDC& dc) { Dots(dc, 6, kInk); }},
      {"idb_finergrid", [](wxDC& dc) { Dots(dc, 3, kInk); }},
      {"idb_gridonoff",
       [](wxDC& dc) {
         Pen(dc, kGrey);
         // Grid lines every 4 pixels, at 1, 5, 9 and 13, in each direction.
         for (int i = 1; i < 16; i += 4) {
           Line(dc, i, 0, i, 15);
           Line(dc, 0, i, 16, i);
         }
       }},
      {"rulerrmlast",
       [](wxDC& dc) {
         Ruler(dc, 0, 1, 16);
         // Two one-pixel minus bars, one row apart, make a single red bar two pixels thick.
         Minus(dc, 8, 11, 4, kRed);
         Minus(dc, 8, 10, 4, kRed);
       }},
      {"rulerrmall",
       [](wxDC& dc) {
         Ruler(dc, 0, 1, 16);
         Pen(dc, kRed, 2);
         Line(dc, 5, 8, 11, 14);
         Line(dc, 11, 8, 5, 14);
       }},
      {"ruleroptions",
       [](wxDC& dc) {
         Ruler(dc, 0, 1, 16);
         // Three small black squares under the ruler.
         Box(dc, 2, 10, 2, 2, kInk, &kInk);
         Box(dc, 7, 10, 2, 2, kInk, &kInk);
         Box(dc, 12, 10, 2, 2, kInk, &kInk);
       }},
  };
  return tools;
}

// A cursor's painter together with its hot spot: the pixel of the 32 by 32 picture that lies on
// the pointer position.
struct CursorArt {
  Painter paint;
  int hotX, hotY;
};

const std::map<wxString, CursorArt>& Cursors() {
  static const std::map<wxString, CursorArt> cursors = {
      {"wxcursor_magnifier",
       {[](wxDC& dc) {
          Pen(dc, kInk, 2);
          NoFill(dc);
          // The lens is centred on the hot spot (10, 10), so the point being magnified is the lens
          // centre.
          dc.DrawCircle(10, 10, 8);
          Pen(dc, kInk, 3);
          Line(dc, 16, 16, 24, 24);
        },
        10, 10}},
      {"cursor_selobject",
       {[](wxDC& dc) {
          Pointer(dc, 0, 0);
          // A small grey box below and to the right of the pointer.
          Box(dc, 9, 12, 8, 6, kInk, &kSilver);
        },
        0, 0}},
      {"cursor_sel_obj_inside_stage",
       {[](wxDC& dc) {
          Pointer(dc, 0, 0);
          dc.SetPen(wxPen(kInk, 1, wxPENSTYLE_DOT));
          NoFill(dc);
          dc.DrawRectangle(8, 10, 12, 9);
        },
        0, 0}},
      {"cursor_movecorner",
       {[](wxDC& dc) {
          Pen(dc, kInk);
          // A crosshair through the hot spot (8, 8). The lines end at 17 because DrawLine omits
          // the last point, giving pixels 0 to 16.
          Line(dc, 8, 0, 8, 17);
          Line(dc, 0, 8, 17, 8);
          Box(dc, 6, 6, 5, 5, kInk, &kPaper);
        },
        8, 8}},
      {"cursor_movecorner_plus",
       {[](wxDC& dc) {
          Pen(dc, kInk);
          Line(dc, 8, 0, 8, 17);
          Line(dc, 0, 8, 17, 8);
          Box(dc, 6, 6, 5, 5, kInk, &kPaper);
          // The cursor_movecorner picture with a small plus added at (18, 18).
          Plus(dc, 18, 18, 3, kInk);
        },
        8, 8}},
      {"cursor_movecorner_minus",
       {[](wxDC& dc) {
          Pen(dc, kInk);
          Line(dc, 8, 0, 8, 17);
          Line(dc, 0, 8, 17, 8);
          Box(dc, 6, 6, 5, 5, kInk, &kPaper);
          Minus(dc, 18, 18, 3, kInk);
        },
        8, 8}},
      {"cursor_drawpoly",
       {[](wxDC& dc) {
          Pen(dc, kInk);
          Line(dc, 8, 0, 8, 17);
          Line(dc, 0, 8, 17, 8);
          NoFill(dc);
          wxPoint poly[] = {{12, 20}, {22, 14}, {28, 24}, {18, 28}};
          dc.DrawPolygon(4, poly);
        },
        8, 8}},
      {"cursor_mycross",
       {[](wxDC& dc) {
          Pen(dc, kInk);
          // A full-size cross through the hot spot (15, 15).
          Line(dc, 15, 0, 15, 31);
          Line(dc, 0, 15, 31, 15);
        },
        15, 15}},
  };
  return cursors;
}

}  // namespace

wxBitmap LoadResourceBitmap(const wxString& name) {
  // The name is lowered so the lookup ignores case. The about picture is tested first because it
  // is 16 by 16, a different size from the tools.
  wxString key = name.Lower();
  if (key == "idb_about_app") return wxBitmap(Paint(16, 16, [](wxDC& dc) { Chip(dc, 1); }));
  auto it = Tools().find(key);
  // For an unknown name this returns a default wxBitmap, which is not valid.
  if (it == Tools().end()) return wxBitmap();
  // Every tool is painted at 16 by 15.
  return wxBitmap(Paint(16, 15, it->second));
}

wxCursor LoadResourceCursor(const wxString& name) {
  auto it = Cursors().find(name.Lower());
  if (it == Cursors().end()) return wxCursor();
  wxImage img = Paint(32, 32, it->second.paint);
  // The hot spot travels as image options, which the wxCursor constructor reads from the image.
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, it->second.hotX);
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, it->second.hotY);
  return wxCursor(img);
}

wxIcon LoadResourceIcon(const wxString& name) {
  wxString key = name.Lower();
  if (key == "pelmora") {
    // The chip seen in 3D: a raised block on a slab.
    wxIcon icon;
    // The chip at twice the size, with a yellow block over it and two slanted lines running from
    // the block's lower corners.
    icon.CopyFromBitmap(wxBitmap(Paint(32, 32, [](wxDC& dc) {
      Chip(dc, 2);
      Box(dc, 10, 6, 12, 12, kInk, &kYellow);
      Line(dc, 10, 18, 6, 24);
      Line(dc, 22, 18, 26, 24);
    })));
    return icon;
  }
  // Any other name gives an invalid icon.
  if (key != "mdi_icn" && key != "chrt_icn") return wxIcon();
  bool main = key == "mdi_icn";
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(Paint(32, 32, [main](wxDC& dc) {
    Chip(dc, 2);
    // Only chrt_icn gets the yellow square in the lower right. main is captured by value because
    // the lambda runs inside Paint.
    if (!main) Box(dc, 18, 18, 13, 13, kInk, &kYellow);
  })));
  return icon;
}
