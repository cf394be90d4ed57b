// The program's own pictures: tool-bar bitmaps, cursors, icons and the about
// picture, drawn in code and looked up by name (without regard to case). An
// unknown name gives an invalid picture (IsOk() false), never an error.
#pragma once
#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/icon.h>
#include <wx/string.h>

// Tool pictures (16 x 15) and "IDB_ABOUT_APP" (16 x 16).
wxBitmap LoadResourceBitmap(const wxString& name);
// Cursors (32 x 32) with their hot spots, e.g. "CURSOR_MYCROSS".
wxCursor LoadResourceCursor(const wxString& name);
// Frame icons (32 x 32): "MDI_ICN", "CHRT_ICN" and the 3D window's "Pelmora".
wxIcon LoadResourceIcon(const wxString& name);
