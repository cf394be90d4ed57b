// Command identifiers of the main frame: menu items, tools, keys and socket
// events. Handlers bind to these names; the numbers are fixed because the
// remote control and older settings refer to them.
#pragma once
#include <wx/defs.h>

enum : int {
  // File menu
  ID_FILE_OPEN = wxID_OPEN,  // 5000, handled by the document manager
  ID_FILE_CLOSE = 202,
  ID_FILE_CLOSE_ALL = 203,
  ID_FILE_SAVE_MENU = 206,  // the "Save..." submenu item
  ID_FILE_SAVE_IMAGE = 207,
  ID_FILE_SAVE_GDS = 208,       // no menu item, tool or key sends it
  ID_FILE_PRINTING_MENU = 209,  // the "Printing..." submenu item
  ID_FILE_PRINT_PREVIEW = 210,
  ID_FILE_PRINTER_SETUP = 211,
  ID_FILE_PAGE_SETUP = 212,
  ID_FILE_PRINT = 213,
  ID_FILE_EXIT = wxID_EXIT,  // 5006

  // Shift+T sends it; nothing serves it.
  ID_KEY_SHIFT_T = 204,

  // Help menu
  ID_HELP_SUPPORT = 220,
  ID_HELP_UPGRADE = 221,
  ID_HELP_WEB = 222,
  ID_HELP_ABOUT = 223,

  // View menu
  ID_VIEW_STATUSBAR = 224,
  ID_VIEW_TOOLBAR = 225,  // the legacy tool bar; sent by nothing but the remote control
  ID_VIEW_TOOLBARS_MENU = 226,
  ID_PANE_FILE = 227,
  ID_PANE_NAVIG = 228,
  ID_PANE_DISPLAY = 229,
  ID_PANE_LAYERS = 230,
  ID_PANE_DRAWING = 231,
  ID_PANE_VIEWSTYLE = 232,
  ID_PANE_ARRVIEW = 233,
  ID_PANE_GRID = 234,
  ID_PANE_RULER = 236,
  ID_PANE_HELP = 237,
  ID_PANE_FIRST = ID_PANE_FILE,  // one range entry routes 227 to 237
  ID_PANE_LAST = ID_PANE_HELP,
  ID_VIEW_REFRESH = 238,
  ID_VIEW_DRAWING_MENU = 239,
  ID_DRAW_PAUSE = 240,
  ID_DRAW_STOP = 241,
  ID_VIEW_NAVIGATION_MENU = 242,
  ID_VIEW_GOTO = 243,
  ID_MODE_BROWSE = 244,
  ID_MODE_ZOOMIN = 245,
  ID_MODE_ZOOMOUT = 246,
  ID_MODE_PAN = 247,
  ID_MODE_RULER = 248,
  ID_VIEW_ZOOMING_MENU = 249,
  ID_ZOOM_IN2X = 250,
  ID_ZOOM_OUT2X = 251,
  ID_ZOOM_FIT = 252,
  ID_VIEW_FILL_MODE = 253,
  ID_VIEW_TEXT = 254,
  ID_VIEW_ARRAY_MENU = 255,
  ID_ARRAY_FILL = 256,
  ID_ARRAY_EDGES = 257,
  ID_ARRAY_OUTLINE = 258,
  ID_VIEW_RULERS_MENU = 259,
  ID_RULER_CLEAR_ALL = 260,
  ID_RULER_REMOVE_LAST = 261,
  ID_RULER_OPTIONS = 262,

  // Settings menu
  ID_SET_LAYERS = 263,
  ID_SET_HIERARCHY = 264,
  ID_SET_STRUCTURES = 265,
  ID_SET_PREFERENCES = 266,
  ID_SET_3DVIEW = 267,

  // The 3D window's popup menu
  ID_3D_OPTIONS = 268,
  ID_3D_ZOOM_IN = 276,
  ID_3D_ZOOM_OUT = 277,
  ID_3D_FIT = 278,
  ID_3D_RESET = 279,

  // Remote-control sockets
  ID_SOCKET_SERVER = 280,
  ID_SOCKET_CLIENT = 281,

  // Commands nothing in the program sends
  ID_ADD_FILE = 1000,
  ID_EDIT_TOOL_FIRST = 1032,  // edit tools 1032 to 1037 (no edit tool bar is built)
  ID_EDIT_TOOL_LAST = 1037,
  ID_INSERT_CELL = 1038,
  ID_TOOL_UNDO = 1039,  // tools of the undo/redo bar, which is never built
  ID_TOOL_REDO = 1040,

  // Tools
  ID_TOOL_CLOSE = 1001,
  ID_TOOL_SAVE = 1002,
  ID_TOOL_PRINT = 1003,
  ID_TOOL_HELP = 1004,
  ID_TOOL_SELECT = 1005,
  ID_TOOL_ZOOMIN = 1006,
  ID_TOOL_ZOOMOUT = 1007,
  ID_TOOL_PAN = 1008,
  ID_TOOL_RULER = 1009,
  ID_TOOL_REFRESH = 1010,
  ID_TOOL_FIT = 1011,
  ID_TOOL_PREVIOUS = 1012,
  ID_TOOL_NEXT = 1013,
  ID_TOOL_ZOOMIN2 = 1014,
  ID_TOOL_ZOOMOUT2 = 1015,
  ID_TOOL_PAUSEDRAW = 1016,
  ID_TOOL_STOPDRAW = 1017,
  ID_TOOL_TEXT = 1018,
  ID_TOOL_FILLMODE = 1019,
  ID_TOOL_ARRFILL = 1020,
  ID_TOOL_ARREDGE = 1021,
  ID_TOOL_ARROUTLINE = 1022,
  ID_ZOOM_COMBO = 1023,
  ID_DEPTH_SLIDER = 1024,
  ID_TOOL_GRIDSETUP = 1025,
  ID_TOOL_COARSEGRID = 1026,
  ID_TOOL_FINERGRID = 1027,
  ID_TOOL_GRIDONOFF = 1028,
  ID_TOOL_RULER_RMLAST = 1029,
  ID_TOOL_RULER_RMALL = 1030,
  ID_TOOL_RULER_OPTIONS = 1031,
};
