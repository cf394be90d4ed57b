// The process-wide fill-pattern tables: one 16 x 16 monochrome bitmap per
// pattern, a mask made from it (owned by the bitmap) and a stipple brush.
// Layer styles refer to entries by pointer and identify them by index.
#pragma once

class wxBitmap;
class wxMask;
class wxBrush;

extern int PatternCount;  // 22
extern wxBitmap** PatternBitmaps;
extern wxMask** PatternMasks;
extern wxBrush** PatternBrushes;

// Builds the three tables (GUI thread). Entry i is the pattern "IDB_BITMAPP<i>".
void CreatePatternTables();
// Frees the tables and resets the pointers to null.
void FreePatternTables();
// Index of a pattern bitmap by identity; 0 for null, unknown or no tables.
int GetPatternIndex(const wxBitmap* bitmap);
