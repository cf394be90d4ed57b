// Command identifiers of the main frame's menus.
#pragma once
#include <wx/defs.h>

enum : int {
  ID_FILE_OPEN = wxID_OPEN,  // 5000, handled by the document manager
  ID_FILE_CLOSE = 202,
  ID_FILE_CLOSE_ALL = 203,
  ID_FILE_EXIT = wxID_EXIT,  // 5006
};
