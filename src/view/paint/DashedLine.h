// Dashed lines stepped pixel by pixel: the frames of text labels would use
// them, with runs from MakeDashPattern.
#pragma once
#include "view/paint/PaintDC.h"

// Fills up to eight run lengths (drawn, gap, drawn, ...) and returns their
// count. Dash c = 2 * unit when dotted, else 3 * unit; gap d = 2 * unit when
// dotted, else unit, doubled again for types above 4; short s = 1 when
// dotted, else unit. Type 0: no runs (solid); 1 and 5: c d; 2 and 6: s d;
// 3 and 7: c d s d; 4 and 8: c d s d s d; any other: c d s d s d s d.
int MakeDashPattern(bool dotted, int unit, int type, int runs[8]);

class CWDashedLine {
 public:
  virtual ~CWDashedLine() = default;

  // Copies up to eight runs and starts again at the first.
  void SetPattern(const int* runs, int count);
  // The context the runs are drawn on, with its pen; null is ignored.
  void SetTarget(PaintDC* dc);
  // New current point; the pattern starts again.
  void MoveTo(int x, int y);
  // From the current point to (x, y): a plain line without runs; otherwise
  // the drawn runs (even positions) are drawn from the pixel where they begin
  // to the pixel where they end, the gaps (odd positions) are left, and the
  // position in the pattern carries over to the next segment. (x, y) becomes
  // the current point.
  void LineTo(int x, int y);

 private:
  void DashTo(int x, int y);

  PaintDC* m_dc = nullptr;
  int m_runs[8] = {};
  int m_count = 0;
  int m_index = 0;  // current run
  int m_left = 0;   // pixels left in it
  PaintPoint m_current;
};
