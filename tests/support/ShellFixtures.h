// Small helpers of the shell's GUI tests: letting the toolkit deliver what is
// queued, and the little layout most of them open.
#pragma once
#include <wx/app.h>
#include <wx/utils.h>

#include <vector>

#include "support/GdsBuilder.h"

// Lets the toolkit deliver what is queued (key presses, sizes, paints).
inline void Settle(int ms = 150) {
  for (int waited = 0; waited < ms; waited += 10) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

// TOP (first in the file) holds a 100 x 50 rectangle on layer 1 and places
// LEAF, a 20 x 20 rectangle on layer 2.
inline std::vector<unsigned char> SmallChip() {
  GdsBuilder g;
  g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 100000, 50000);
  g.SRef().SName("LEAF").XY({{10000, 10000}}).EndEl();
  g.EndStr();
  g.BgnStr().StrName("LEAF").Rect(2, 0, 0, 0, 20000, 20000).EndStr();
  g.EndLib();
  return g.Take();
}
