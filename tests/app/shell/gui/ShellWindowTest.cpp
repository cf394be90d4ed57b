// The shell as a user meets it: the menu tree with its states before and
// after a document opens, the keys of the accelerator table typed for real
// with the focus on the frame and in a canvas, the docked tool bars, the
// interaction modes with their cursors and pressed tools, and a child frame
// that draws again when it grows.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/BriselApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MenuBar.h"
#include "app/shell/MenuIds.h"
#include "app/shell/ShellMenus.h"
#include "support/ShellWindowFixture.h"
#include "document/BriselDoc.h"
#include "resources/Resources.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"

namespace {

// WhileDrawing: on only while a document's drawing runs.
enum Doc { Always, WithDoc, WhileDrawing };
struct MenuRow {
  int id;
  const char* label;
  const char* help;
  wxItemKind kind;
  int checked;  // -1: not a check or radio item
  Doc doc;
  bool submenu = false;
};

const std::vector<MenuRow>& MenuTree() {
  static const std::vector<MenuRow> rows = {
      // File
      {ID_FILE_OPEN, "&Open...\tCtrl+O", "Open", wxITEM_NORMAL, -1, Always},
      {ID_FILE_CLOSE, "&Close...", "Close", wxITEM_NORMAL, -1, WithDoc},
      {ID_FILE_CLOSE_ALL, "Clo&se All...", "Close All", wxITEM_NORMAL, -1, WithDoc},
      {ID_FILE_SAVE_MENU, "Save...", "Save", wxITEM_NORMAL, -1, WithDoc, true},
      {ID_FILE_SAVE_IMAGE, "Save As &Image...", "Save as Image", wxITEM_NORMAL, -1, WithDoc},
      {ID_FILE_PRINTING_MENU, "Printing...", "Printing", wxITEM_NORMAL, -1, WithDoc, true},
      {ID_FILE_PRINT_PREVIEW, "Pre&view", "Preview", wxITEM_NORMAL, -1, WithDoc},
      {ID_FILE_PRINTER_SETUP, "Printer &Setup...", "Setup printer properties", wxITEM_NORMAL, -1, WithDoc},
      {ID_FILE_PAGE_SETUP, "Page Set&up...", "Page setup", wxITEM_NORMAL, -1, WithDoc},
      {ID_FILE_PRINT, "&Print...", "Print", wxITEM_NORMAL, -1, WithDoc},
      {ID_FILE_EXIT, "E&xit", "Quit the program", wxITEM_NORMAL, -1, Always},
      // View
      {ID_VIEW_TOOLBARS_MENU, "Toolbars", "Navigation", wxITEM_NORMAL, -1, Always, true},
      {ID_PANE_FILE, "File", "File", wxITEM_CHECK, 1, Always},
      {ID_PANE_NAVIG, "Navigation", "Navigation", wxITEM_CHECK, 1, Always},
      {ID_PANE_DISPLAY, "Display", "Display", wxITEM_CHECK, 1, Always},
      {ID_PANE_LAYERS, "Layers", "Layers", wxITEM_CHECK, 1, Always},
      {ID_PANE_DRAWING, "Drawing", "Drawing", wxITEM_CHECK, 1, Always},
      {ID_PANE_VIEWSTYLE, "Element Style", "Element Style", wxITEM_CHECK, 1, Always},
      {ID_PANE_ARRVIEW, "Array View", "Array View", wxITEM_CHECK, 1, Always},
      {ID_PANE_GRID, "Grid", "Grid", wxITEM_CHECK, 1, Always},
      {ID_PANE_RULER, "Ruler", "Ruler", wxITEM_CHECK, 1, Always},
      {ID_PANE_HELP, "Help", "Help", wxITEM_CHECK, 1, Always},
      {ID_VIEW_STATUSBAR, "Status bar", "", wxITEM_CHECK, 1, Always},
      {ID_VIEW_REFRESH, "Refresh\tF5", "Refresh", wxITEM_NORMAL, -1, WithDoc},
      {ID_VIEW_DRAWING_MENU, "Drawing", "Drawing", wxITEM_NORMAL, -1, WhileDrawing, true},
      {ID_DRAW_PAUSE, "Pause/Resume\tF7", "Pause/Resume", wxITEM_NORMAL, -1, WhileDrawing},
      {ID_DRAW_STOP, "Stop\tF8", "Stop", wxITEM_NORMAL, -1, WhileDrawing},
      {ID_VIEW_NAVIGATION_MENU, "Navigation", "Navigation", wxITEM_NORMAL, -1, WithDoc, true},
      {ID_MODE_BROWSE, "Browse", "Browse", wxITEM_RADIO, 1, WithDoc},
      {ID_MODE_ZOOMIN, "Zoom in", "Zoom in", wxITEM_RADIO, 0, WithDoc},
      {ID_MODE_ZOOMOUT, "Zoom out", "Zoom in", wxITEM_RADIO, 0, WithDoc},
      {ID_MODE_PAN, "Pan", "Pan", wxITEM_RADIO, 0, WithDoc},
      {ID_MODE_RULER, "Ruler", "Ruler", wxITEM_RADIO, 0, WithDoc},
      {ID_VIEW_GOTO, "Go To...", "Go To...", wxITEM_NORMAL, -1, WithDoc},
      {ID_VIEW_ZOOMING_MENU, "Zooming", "Zooming", wxITEM_NORMAL, -1, WithDoc, true},
      {ID_ZOOM_IN2X, "Zoom In x2\tShift+z", "Zoom In", wxITEM_NORMAL, -1, WithDoc},
      {ID_ZOOM_OUT2X, "Zoom Out x1/2\tz", "Zoom Out", wxITEM_NORMAL, -1, WithDoc},
      {ID_ZOOM_FIT, "Fit to window\tf", "Fit to window", wxITEM_NORMAL, -1, WithDoc},
      {ID_VIEW_FILL_MODE, "Fill/Outline", "Fill/Outline", wxITEM_CHECK, 0, WithDoc},
      {ID_VIEW_TEXT, "Text On/Off", "Text On/Off", wxITEM_CHECK, 1, WithDoc},
      {ID_VIEW_ARRAY_MENU, "Array mode", "Array mode", wxITEM_NORMAL, -1, WithDoc, true},
      {ID_ARRAY_FILL, "Fill", "Fill", wxITEM_RADIO, 1, WithDoc},
      {ID_ARRAY_EDGES, "Edges", "Edges", wxITEM_RADIO, 0, WithDoc},
      {ID_ARRAY_OUTLINE, "Outline", "Outline", wxITEM_RADIO, 0, WithDoc},
      {ID_VIEW_RULERS_MENU, "Rulers", "Rulers", wxITEM_NORMAL, -1, WithDoc, true},
      {ID_RULER_CLEAR_ALL, "Clear All", "Clear All", wxITEM_NORMAL, -1, WithDoc},
      {ID_RULER_REMOVE_LAST, "Remove Last", "Remove Last", wxITEM_NORMAL, -1, WithDoc},
      {ID_RULER_OPTIONS, "Ruler Options", "Ruler Options", wxITEM_NORMAL, -1, WithDoc},
      // Settings
      {ID_SET_LAYERS, "&Layers...\tCtrl+L", "Layers", wxITEM_NORMAL, -1, WithDoc},
      {ID_SET_HIERARCHY, "&Hierarchy...\tCtrl+H", "Hierarchy", wxITEM_NORMAL, -1, WithDoc},
      {ID_SET_STRUCTURES, "St&ructures...\tCtrl+R", "Structures", wxITEM_NORMAL, -1, WithDoc},
      {ID_SET_PREFERENCES, "Preferences", "Preferences", wxITEM_NORMAL, -1, Always},
      {ID_SET_3DVIEW, "3D View.\tCtrl+3", "3D View", wxITEM_NORMAL, -1, WithDoc},
      // Help
      {ID_HELP_SUPPORT, "Support...", "Support...", wxITEM_NORMAL, -1, Always},
      {ID_HELP_UPGRADE, "Check for Upgrade", "Check for Upgrade", wxITEM_NORMAL, -1, Always},
      {ID_HELP_WEB, "Orvenco on the Web", "Orvenco on the Web", wxITEM_NORMAL, -1, Always},
      {ID_HELP_ABOUT, "About   Quarnel", "About   Quarnel", wxITEM_NORMAL, -1, Always},
  };
  return rows;
}

// The menus hold what the table says; an item is enabled only when its
// command is served and (for document items) a document is open.
// drawn: a canvas has drawn since the frame was made (the display items show
// its settings from then on).
void CheckMenuTree(CWMainFrame* frame, bool docOpen, bool drawn) {
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  for (const MenuRow& row : MenuTree()) {
    SCOPED_TRACE(row.label);
    wxMenu* owner = nullptr;
    wxMenuItem* item = bar->FindItem(row.id, &owner);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabel().utf8_string(), row.label);
    EXPECT_EQ(item->GetHelp().utf8_string(), row.help);
    EXPECT_EQ(item->GetKind(), row.kind);
    EXPECT_EQ(item->IsSubMenu(), row.submenu);
    if (row.checked >= 0) {
      // Once a canvas has drawn, "Fill/Outline" shows its outline-only
      // drawing (on in a new canvas).
      bool checked = row.id == ID_VIEW_FILL_MODE && drawn ? true : row.checked == 1;
      EXPECT_EQ(item->IsChecked(), checked);
    }
    bool served = frame->ServesCommand(row.id);
    if (row.submenu) {
      served = false;
      for (wxMenuItem* sub : item->GetSubMenu()->GetMenuItems()) served = served || frame->ServesCommand(sub->GetId());
    }
    // The frame's drawings have finished when this is called.
    bool want = served && (row.doc == Always || (row.doc == WithDoc && docOpen));
    EXPECT_EQ(item->IsEnabled(), want);
  }
}

TEST_F(ShellWindow, MenuTreeBeforeAndAfterADocumentOpens) {
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_NE(dynamic_cast<CWMenuBar*>(bar), nullptr);
  ASSERT_EQ(bar->GetMenuCount(), 4u);
  const char* titles[] = {"&File", "&View", "Se&ttings", "&Help"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);
  EXPECT_TRUE(Item(ID_HELP_ABOUT)->GetBitmap().IsOk());

  // The commands this window serves today must be on, or the table would
  // pass with every item off.
  for (int id : {ID_FILE_OPEN, ID_FILE_CLOSE, ID_FILE_CLOSE_ALL, ID_FILE_EXIT, ID_MODE_BROWSE, ID_MODE_RULER,
                 ID_PANE_FILE, ID_VIEW_STATUSBAR})
    EXPECT_TRUE(frame->ServesCommand(id)) << id;

  CheckMenuTree(frame, false, false);
  wxDocument* doc = OpenChip();
  ASSERT_NE(doc, nullptr);
  WaitDrawn(Canvas(doc));
  ASSERT_FALSE(Canvas(doc)->IsDrawing());
  CheckMenuTree(frame, true, true);
  EXPECT_TRUE(Item(ID_FILE_CLOSE)->IsEnabled());

  // File > Close through the frame's event table closes it, and the
  // document items go off again.
  Command(ID_FILE_CLOSE);
  EXPECT_TRUE(manager->GetDocuments().IsEmpty());
  EXPECT_FALSE(Item(ID_FILE_CLOSE)->IsEnabled());
  CheckMenuTree(frame, false, true);
}

TEST_F(ShellWindow, DrawingStateLeavesOnlyPauseAndStop) {
  ASSERT_NE(OpenChip(), nullptr);
  menus->SetDrawingMenus(true);
  EXPECT_FALSE(Item(ID_FILE_OPEN)->IsEnabled());
  EXPECT_FALSE(Item(ID_FILE_CLOSE)->IsEnabled());
  menus->SetDrawingMenus(false);
  EXPECT_TRUE(Item(ID_FILE_OPEN)->IsEnabled());
  EXPECT_TRUE(Item(ID_FILE_CLOSE)->IsEnabled());
}

TEST_F(ShellWindow, HidingAndShowingTheMenuBarRebuildsItWithDocumentItemsOff) {
  ASSERT_NE(OpenChip(), nullptr);
  ASSERT_TRUE(Item(ID_FILE_CLOSE)->IsEnabled());
  frame->ToggleMenuBar();
  Settle();
  EXPECT_FALSE(frame->IsMenuBarShown());
  EXPECT_EQ(frame->GetMenuBar(), nullptr);
  frame->ToggleMenuBar();
  Settle();
  EXPECT_TRUE(frame->IsMenuBarShown());
  ASSERT_EQ(frame->GetMenuBar(), menus->GetMenuBar());
  EXPECT_EQ(frame->GetMenuBar()->GetMenuCount(), 4u);
  EXPECT_FALSE(Item(ID_FILE_CLOSE)->IsEnabled());
  frame->UpdateDocControls();
  EXPECT_TRUE(Item(ID_FILE_CLOSE)->IsEnabled());
}

// ---- keys

struct KeyRow {
  int key;
  int modifiers;  // as typed
  int command;
};

TEST(ShellKeys, TableAsTheToolkitReportsTheKeys) {
  // Letters arrive upper-case; a capital comes with Shift.
  struct Want {
    int flags, key;
  } want[] = {{wxACCEL_CTRL, 'O'},  {wxACCEL_CTRL, 'L'},    {wxACCEL_CTRL, 'H'},   {wxACCEL_CTRL, 'R'},
              {wxACCEL_NORMAL, WXK_F5}, {wxACCEL_NORMAL, 'F'}, {wxACCEL_SHIFT, 'Z'}, {wxACCEL_NORMAL, 'Z'},
              {wxACCEL_NORMAL, WXK_F7}, {wxACCEL_NORMAL, WXK_F8}, {wxACCEL_CTRL, '3'}, {wxACCEL_SHIFT, 'T'}};
  const auto& records = AcceleratorRecords();
  ASSERT_EQ(records.size(), 12u);
  EXPECT_EQ(records[5].key, 'f');
  EXPECT_EQ(records[6].key, 'Z');
  EXPECT_EQ(records[7].key, 'z');
  for (size_t i = 0; i < records.size(); ++i) {
    wxAcceleratorEntry e = ToolkitAccelerator(records[i]);
    EXPECT_EQ(e.GetFlags(), want[i].flags) << i;
    EXPECT_EQ(e.GetKeyCode(), want[i].key) << i;
    EXPECT_EQ(e.GetCommand(), records[i].command) << i;
  }
}

class ShellKeysTyped : public ShellWindow {
 protected:
  // Types every key of the table and checks it sends its command exactly
  // once and nothing else.
  void TypeEveryKey(const char* where) {
    const KeyRow keys[] = {{'o', wxMOD_CONTROL, ID_FILE_OPEN},  {'l', wxMOD_CONTROL, ID_SET_LAYERS},
                           {'h', wxMOD_CONTROL, ID_SET_HIERARCHY}, {'r', wxMOD_CONTROL, ID_SET_STRUCTURES},
                           {WXK_F5, 0, ID_VIEW_REFRESH},       {'f', 0, ID_ZOOM_FIT},
                           {'z', wxMOD_SHIFT, ID_ZOOM_IN2X},   {'z', 0, ID_ZOOM_OUT2X},
                           {WXK_F7, 0, ID_DRAW_PAUSE},         {WXK_F8, 0, ID_DRAW_STOP},
                           {'3', wxMOD_CONTROL, ID_SET_3DVIEW}, {'t', wxMOD_SHIFT, ID_KEY_SHIFT_T}};
    std::map<int, int> seen;
    // Commands whose handlers open windows (layers and structure dialogs, 3D
    // window) are stood in for after counting; the others go on to the
    // frame, so a key that no handler takes is seen if GTK tried it a second
    // time.
    auto record = [&seen](wxCommandEvent& e) {
      seen[e.GetId()]++;
      const int id = e.GetId();
      if (id != ID_SET_LAYERS && id != ID_SET_3DVIEW && id != ID_SET_HIERARCHY && id != ID_SET_STRUCTURES) e.Skip();
    };
    // Open would show the file selector: the manager's own handler is
    // stood in for, after counting.
    auto recordOpen = [&seen](wxCommandEvent& e) { seen[e.GetId()]++; };
    frame->Bind(wxEVT_MENU, record);
    manager->Bind(wxEVT_MENU, recordOpen, wxID_OPEN);
    wxUIActionSimulator sim;
    for (const KeyRow& k : keys) {
      SCOPED_TRACE(std::string(where) + " key " + std::to_string(k.key) + " mod " + std::to_string(k.modifiers));
      seen.clear();
      sim.Char(k.key, k.modifiers);
      Settle();
      EXPECT_EQ(seen, (std::map<int, int>{{k.command, 1}}));
    }
    frame->Unbind(wxEVT_MENU, record);
    manager->Unbind(wxEVT_MENU, recordOpen, wxID_OPEN);
  }
};

TEST_F(ShellKeysTyped, EveryKeyDoesItsCommandOnceWithTheFocusOnTheFrame) {
  frame->SetFocus();
  Settle();
  TypeEveryKey("frame");
}

TEST_F(ShellKeysTyped, EveryKeyDoesItsCommandOnceWithTheFocusInACanvas) {
  wxDocument* doc = OpenChip();
  CWBriselScrWindow* canvas = Canvas(doc);
  ASSERT_NE(canvas, nullptr);
  canvas->SetFocus();
  Settle();
  ASSERT_EQ(wxWindow::FindFocus(), canvas);
  TypeEveryKey("canvas");
}

// ---- tool bars

TEST_F(ShellWindow, NineDockedToolBarsWithTheirToolsAndStartStates) {
  struct Pane {
    const char* name;
    const char* caption;
    int row, position;
    bool close;
  } panes[] = {{"tbfile", "File Toolbar", 0, 0, false},
               {"tbnavig", "Navigation Toolbar", 0, 0, true},
               {"tbdisplay", "Display/History Toolbar", 0, 0, true},
               {"tbdrawprc", "Draw Process Toolbar", 0, 0, true},
               {"tbviewsty", "View Elements Style Toolbar", 2, 1, true},
               {"tbarrview", "Array View Toolbar", 2, 2, true},
               {"tbgrid", "Grid Toolbar", 2, 3, true},
               {"tbruler", "Ruler Toolbar", 2, 4, true},
               {"tbhelp", "Help Toolbar", 2, 5, true}};
  wxAuiManager& dock = frame->GetDockingManager();
  for (int p = 0; p < kToolbarCount; ++p) {
    SCOPED_TRACE(panes[p].name);
    wxAuiPaneInfo& info = dock.GetPane(panes[p].name);
    ASSERT_TRUE(info.IsOk());
    EXPECT_EQ(info.window, frame->GetToolbar(static_cast<ToolbarPane>(p)));
    EXPECT_EQ(info.caption, panes[p].caption);
    EXPECT_TRUE(info.IsToolbar());
    EXPECT_EQ(info.dock_direction, wxAUI_DOCK_TOP);
    EXPECT_EQ(info.dock_layer, 10);
    EXPECT_EQ(info.dock_row, panes[p].row);
    EXPECT_EQ(info.HasCloseButton(), panes[p].close);
    EXPECT_TRUE(info.IsShown());
  }

  struct Tool {
    ToolbarPane pane;
    int id;
    const char* label;
    wxItemKind kind;
  } tools[] = {
      {kTbFile, ID_FILE_OPEN, "Open", wxITEM_NORMAL},         {kTbFile, ID_TOOL_CLOSE, "Close", wxITEM_NORMAL},
      {kTbFile, ID_TOOL_SAVE, "Save", wxITEM_NORMAL},         {kTbFile, ID_TOOL_PRINT, "Print", wxITEM_CHECK},
      {kTbNavig, ID_TOOL_SELECT, "Select", wxITEM_CHECK},     {kTbNavig, ID_TOOL_ZOOMIN, "Zoom in", wxITEM_CHECK},
      {kTbNavig, ID_TOOL_ZOOMOUT, "Zoom out", wxITEM_CHECK},  {kTbNavig, ID_TOOL_PAN, "Pan", wxITEM_CHECK},
      {kTbNavig, ID_TOOL_RULER, "Ruler", wxITEM_CHECK},       {kTbDisplay, ID_TOOL_REFRESH, "Refresh", wxITEM_NORMAL},
      {kTbDisplay, ID_TOOL_FIT, "Fit", wxITEM_NORMAL},        {kTbDisplay, ID_TOOL_PREVIOUS, "Previous", wxITEM_NORMAL},
      {kTbDisplay, ID_TOOL_NEXT, "Next", wxITEM_NORMAL},      {kTbDisplay, ID_TOOL_ZOOMIN2, "x2 (Z)", wxITEM_NORMAL},
      {kTbDisplay, ID_TOOL_ZOOMOUT2, "x1/2 (z)", wxITEM_NORMAL},
      {kTbDrawPrc, ID_TOOL_PAUSEDRAW, "Pause Draw", wxITEM_CHECK},
      {kTbDrawPrc, ID_TOOL_STOPDRAW, "Stop Draw", wxITEM_NORMAL},
      {kTbViewSty, ID_TOOL_TEXT, "Show Text", wxITEM_CHECK},
      {kTbViewSty, ID_TOOL_FILLMODE, "Fill/Outline Mode", wxITEM_CHECK},
      {kTbArrView, ID_TOOL_ARRFILL, "Array Fill", wxITEM_CHECK},
      {kTbArrView, ID_TOOL_ARREDGE, "Array Edges", wxITEM_CHECK},
      {kTbArrView, ID_TOOL_ARROUTLINE, "Array Outline", wxITEM_CHECK},
      {kTbGrid, ID_TOOL_GRIDSETUP, "Grid Setup", wxITEM_NORMAL},
      {kTbGrid, ID_TOOL_COARSEGRID, "Coarse Grid", wxITEM_NORMAL},
      {kTbGrid, ID_TOOL_FINERGRID, "Finer Grid", wxITEM_NORMAL},
      {kTbGrid, ID_TOOL_GRIDONOFF, "Grid On/Off", wxITEM_CHECK},
      {kTbRuler, ID_TOOL_RULER_RMLAST, "Remove Last Ruler", wxITEM_NORMAL},
      {kTbRuler, ID_TOOL_RULER_RMALL, "Delete All Rulers", wxITEM_NORMAL},
      {kTbRuler, ID_TOOL_RULER_OPTIONS, "Ruler Options", wxITEM_NORMAL},
      {kTbHelp, ID_TOOL_HELP, "Help", wxITEM_NORMAL},
  };
  auto enabled = [this](const Tool& t) { return frame->GetToolbar(t.pane)->GetToolEnabled(t.id); };
  for (const Tool& t : tools) {
    SCOPED_TRACE(t.label);
    wxAuiToolBarItem* item = frame->GetToolbar(t.pane)->FindTool(t.id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetLabel(), t.label);
    EXPECT_EQ(item->GetShortHelp(), t.label);
    EXPECT_EQ(item->GetKind(), t.kind);
    ASSERT_TRUE(item->GetBitmapBundle().IsOk());
    EXPECT_EQ(item->GetBitmapBundle().GetDefaultSize(), wxSize(16, 15));
    // At start only Open (and Help, once its command is served) are on.
    bool startOn = t.id == ID_FILE_OPEN || (t.id == ID_TOOL_HELP && frame->ServesCommand(t.id));
    EXPECT_EQ(enabled(t), startOn);
  }
  ASSERT_NE(frame->GetZoomCombo(), nullptr);
  EXPECT_EQ(frame->GetZoomCombo()->GetName(), "comboBox");
  EXPECT_FALSE(frame->GetZoomCombo()->IsEnabled());
  ASSERT_NE(frame->GetDepthSlider(), nullptr);
  EXPECT_EQ(frame->GetDepthSlider()->GetValue(), 1);
  EXPECT_EQ(frame->GetDepthSlider()->GetMin(), 1);
  EXPECT_EQ(frame->GetDepthSlider()->GetMax(), 20);
  EXPECT_FALSE(frame->GetDepthSlider()->IsEnabled());
  ASSERT_NE(frame->GetDepthLabel(), nullptr);
  EXPECT_EQ(frame->GetDepthLabel()->GetLabel(), "1");

  // With a document the document tools follow their commands; Save and
  // Print (no command behind them) simply come on; Previous and Next wait
  // for a zoom history; the drawing tools wait for a drawing.
  ASSERT_NE(OpenChip(), nullptr);
  for (const Tool& t : tools) {
    SCOPED_TRACE(t.label);
    bool on;
    if (t.pane == kTbDrawPrc || t.id == ID_TOOL_PREVIOUS || t.id == ID_TOOL_NEXT) {
      on = false;
    } else if (t.id == ID_FILE_OPEN || t.id == ID_TOOL_SAVE || t.id == ID_TOOL_PRINT) {
      on = true;
    } else {
      on = frame->ServesCommand(t.id);
    }
    EXPECT_EQ(enabled(t), on);
  }
  EXPECT_TRUE(frame->GetToolbar(kTbFile)->GetToolEnabled(ID_TOOL_CLOSE));

  // Hiding a pane from the View menu and showing it again.
  Command(ID_PANE_FILE);
  EXPECT_FALSE(frame->GetDockingManager().GetPane("tbfile").IsShown());
  Command(ID_PANE_FILE);
  EXPECT_TRUE(frame->GetDockingManager().GetPane("tbfile").IsShown());

  // Closing the last document turns them off again.
  Command(ID_TOOL_CLOSE);
  EXPECT_TRUE(manager->GetDocuments().IsEmpty());
  EXPECT_FALSE(frame->GetToolbar(kTbFile)->GetToolEnabled(ID_TOOL_CLOSE));
  EXPECT_FALSE(frame->GetToolbar(kTbNavig)->GetToolEnabled(ID_TOOL_SELECT));
}

// ---- modes

TEST_F(ShellWindow, ModeCommandsSetModeCursorPressedToolAndRadioItem) {
  wxDocument* doc = OpenChip();
  CWBriselScrWindow* canvas = Canvas(doc);
  ASSERT_NE(canvas, nullptr);
  struct Row {
    int command;
    int mode;
    int cursorEntry;  // -1: the standard arrow
  } rows[] = {
      {ID_MODE_ZOOMIN, 1, 1},  {ID_MODE_ZOOMOUT, 2, 1},  {ID_MODE_PAN, 3, 0},  {ID_MODE_RULER, 4, 7},
      {ID_MODE_BROWSE, 0, -1}, {ID_TOOL_ZOOMIN, 1, 1},   {ID_TOOL_ZOOMOUT, 2, 1}, {ID_TOOL_PAN, 3, 0},
      {ID_TOOL_RULER, 4, 7},   {ID_TOOL_SELECT, 0, -1},
  };
  wxAuiToolBar* navig = frame->GetToolbar(kTbNavig);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    Command(r.command);
    EXPECT_EQ(static_cast<int>(frame->GetMode()), r.mode);
    const wxCursor& want = r.cursorEntry < 0 ? *wxSTANDARD_CURSOR : frame->GetCursorEntry(r.cursorEntry);
    EXPECT_TRUE(frame->GetModeCursor().IsSameAs(want));
    EXPECT_TRUE(canvas->GetCursor().IsSameAs(want));
    for (int m = 0; m <= 4; ++m) EXPECT_EQ(navig->GetToolToggled(ID_TOOL_SELECT + m), m == r.mode) << m;
    EXPECT_TRUE(Item(ID_MODE_BROWSE + r.mode)->IsChecked());
  }
  EXPECT_TRUE(frame->IsBrowseMode());

  // A mode set in code outside 0..4 is browse; placing a structure presses
  // no navigation tool and shows the pencil.
  frame->SetMode(InteractionMode::kModeRuler);
  EXPECT_TRUE(frame->IsRulerMode());
  frame->SetMode(InteractionMode::kModeDrawBox);
  EXPECT_EQ(frame->GetMode(), InteractionMode::kModeBrowse);
  EXPECT_TRUE(canvas->GetCursor().IsSameAs(*wxSTANDARD_CURSOR));
  frame->SetInsertMode();
  EXPECT_EQ(frame->GetMode(), InteractionMode::kModePlaceStructure);
  EXPECT_TRUE(frame->GetModeCursor().IsSameAs(frame->GetCursorEntry(2)));
  for (int m = 0; m <= 4; ++m) EXPECT_FALSE(navig->GetToolToggled(ID_TOOL_SELECT + m));

  // The cursor table: drawn cursors and stock ones all usable.
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(frame->GetCursorEntry(i).IsOk()) << i;
}

TEST(ShellResources, PicturesByNameWithoutRegardToCaseAndNothingForUnknownNames) {
  EXPECT_TRUE(LoadResourceBitmap("open").IsOk());
  EXPECT_TRUE(LoadResourceBitmap("OPEN").IsOk());
  EXPECT_TRUE(LoadResourceBitmap("IDB_GRIDONOFF").IsOk());
  wxBitmap about = LoadResourceBitmap("IDB_ABOUT_APP");
  ASSERT_TRUE(about.IsOk());
  EXPECT_EQ(about.GetWidth(), 16);
  EXPECT_TRUE(LoadResourceCursor("cursor_mycross").IsOk());
  EXPECT_TRUE(LoadResourceIcon("MDI_ICN").IsOk());
  EXPECT_TRUE(LoadResourceIcon("CHRT_ICN").IsOk());
  EXPECT_FALSE(LoadResourceBitmap("no such picture").IsOk());
  EXPECT_FALSE(LoadResourceBitmap("").IsOk());
  EXPECT_FALSE(LoadResourceCursor("CURSOR_NONE").IsOk());
  EXPECT_FALSE(LoadResourceIcon("open").IsOk());
}

// ---- child frames

TEST_F(ShellWindow, ChildFrameDrawsAgainWhenItGrowsAndKeepsThePictureWhenItShrinks) {
  wxDocument* doc = OpenChip();
  CWBriselScrWindow* canvas = Canvas(doc);
  ASSERT_NE(canvas, nullptr);
  auto keepPicture = [canvas] {
    wxBitmap target(canvas->GetClientSize().x, canvas->GetClientSize().y);
    wxMemoryDC dc(target);
    canvas->OnDraw(dc);
  };
  keepPicture();
  ASSERT_TRUE(canvas->HasKeptPicture());

  // The main frame grows: the toolkit sizes the tab and sends its size
  // event; the old picture is dropped and the paint draws one of the new
  // size (a kept picture would only be copied).
  wxSize before = canvas->GetClientSize();
  ASSERT_EQ(canvas->GetKeptPicture().GetSize(), before);
  frame->SetSize(1100, 850);
  Settle(400);
  wxSize grown = canvas->GetClientSize();
  ASSERT_GT(grown.x, before.x);
  keepPicture();  // what the next paint shows
  EXPECT_EQ(canvas->GetKeptPicture().GetSize(), grown);

  // Shrinking keeps the larger picture.
  frame->SetSize(800, 600);
  Settle(400);
  ASSERT_LT(canvas->GetClientSize().x, grown.x);
  keepPicture();
  EXPECT_EQ(canvas->GetKeptPicture().GetSize(), grown);
}

}  // namespace
