/*
 * Builds and maintains the main frame's menu bar and keyboard accelerators, and owns the
 * process-wide print and page-setup settings. CreateMenus allocates a fresh set of menus into a
 * bar that outlives rebuilds, disables every command the main frame does not serve, then disables
 * the document items. EnableDocMenus, SetDrawingMenus and SyncViewMenus later switch items as
 * documents open, drawings run and canvases change. Every enable goes through EnableItem or
 * EnableSubmenuItem, so an item the frame does not serve is never switched on. DeleteMenus empties
 * the bar before a rebuild, FrameGoing drops the pointers when the frame dies, and the destructor
 * frees what no frame holds.
 */
#include "app/shell/ShellMenus.h"

#include <wx/cmndata.h>
#include <wx/docview.h>
#include <wx/menu.h>

#include <cctype>

#include "app/shell/MainFrame.h"
#include "app/shell/MenuBar.h"
#include "app/shell/MenuIds.h"
#include "resources/Resources.h"
#include "view/BriselScrWindow.h"

namespace {
// Process-wide state. The print settings are made by the first CreateMenus and deleted by a
// CShellMenus destructor. theShellMenus is set only through InstallShellMenus and cleared by the
// destructor of the installed instance.
wxPrintData* thePrintData = nullptr;
wxPageSetupDialogData* thePageSetupData = nullptr;
CShellMenus* theShellMenus = nullptr;
}  // namespace

wxPrintData* ThePrintData() { return thePrintData; }

wxPageSetupDialogData* ThePageSetupData() { return thePageSetupData; }

CShellMenus* TheShellMenus() { return theShellMenus; }

void InstallShellMenus(CShellMenus* menus) { theShellMenus = menus; }

// A function-local static built on the first call, so every caller shares the same twelve entries;
// SetAccelerators copies them.
const std::vector<AccelRecord>& AcceleratorRecords() {
  static const std::vector<AccelRecord> records = {
      {wxACCEL_CTRL, 'O', ID_FILE_OPEN},     {wxACCEL_CTRL, 'L', ID_SET_LAYERS},
      {wxACCEL_CTRL, 'H', ID_SET_HIERARCHY}, {wxACCEL_CTRL, 'R', ID_SET_STRUCTURES},
      {wxACCEL_NORMAL, WXK_F5, ID_VIEW_REFRESH}, {wxACCEL_NORMAL, 'f', ID_ZOOM_FIT},
      {wxACCEL_NORMAL, 'Z', ID_ZOOM_IN2X},   {wxACCEL_NORMAL, 'z', ID_ZOOM_OUT2X},
      {wxACCEL_NORMAL, WXK_F7, ID_DRAW_PAUSE}, {wxACCEL_NORMAL, WXK_F8, ID_DRAW_STOP},
      {wxACCEL_CTRL, '3', ID_SET_3DVIEW},    {wxACCEL_SHIFT, 'T', ID_KEY_SHIFT_T},
  };
  return records;
}

// Letters are upper-cased to match the key-down event, and the record's letter case is carried by
// the Shift modifier instead.
wxAcceleratorEntry ToolkitAccelerator(const AccelRecord& r) {
  int flags = r.flags;
  int key = r.key;
  // Example: {NORMAL,'z'} becomes plain Z, {NORMAL,'Z'} becomes Shift+Z, {CTRL,'O'} stays Ctrl+O,
  // and keys such as F5 or '3' pass unchanged.
  if (key >= 'a' && key <= 'z') {
    key = std::toupper(key);
  } else if (key >= 'A' && key <= 'Z' && !(flags & wxACCEL_CTRL)) {
    // A plain capital is typed with Shift.
    flags |= wxACCEL_SHIFT;
  }
  return wxAcceleratorEntry(flags, key, r.command);
}

CShellMenus::CShellMenus(wxDocManager* manager) : m_manager(manager) {}

// The global is cleared only while it still points here, so destroying another instance, such as a
// test's, leaves the installed one registered.
CShellMenus::~CShellMenus() {
  if (theShellMenus == this) theShellMenus = nullptr;
  // A bar no frame holds is still ours.
  if (m_bar && !m_bar->GetFrame()) delete m_bar;
  // The print settings are shared by the process but freed by whichever instance dies; the globals
  // are nulled so ThePrintData() reports them gone.
  delete thePrintData;
  thePrintData = nullptr;
  delete thePageSetupData;
  thePageSetupData = nullptr;
}

// first marks the initial build, which loads the About bitmap and makes the print settings. Later
// calls are rebuilds after DeleteMenus and reuse the bar and the bitmap.
void CShellMenus::CreateMenus(bool first) {
  CWMainFrame* frame = GetMainFrame();
  if (!m_manager || !frame) return;
  // The bar survives DeleteMenus, which removes only its menus, so it is created only when none
  // exists.
  if (!m_bar) m_bar = new CWMenuBar;

  m_file = new wxMenu;
  m_file->Append(ID_FILE_OPEN, "&Open...\tCtrl+O", "Open");
  m_file->Append(ID_FILE_CLOSE, "&Close...", "Close");
  m_file->Append(ID_FILE_CLOSE_ALL, "Clo&se All...", "Close All");
  m_file->AppendSeparator();
  m_save = new wxMenu;
  m_save->Append(ID_FILE_SAVE_IMAGE, "Save As &Image...", "Save as Image");
  m_file->Append(ID_FILE_SAVE_MENU, "Save...", m_save, "Save");
  m_file->AppendSeparator();
  m_printing = new wxMenu;
  m_printing->Append(ID_FILE_PRINT_PREVIEW, "Pre&view", "Preview");
  m_printing->Append(ID_FILE_PRINTER_SETUP, "Printer &Setup...", "Setup printer properties");
  m_printing->Append(ID_FILE_PAGE_SETUP, "Page Set&up...", "Page setup");
  m_printing->Append(ID_FILE_PRINT, "&Print...", "Print");
  m_file->Append(ID_FILE_PRINTING_MENU, "Printing...", m_printing, "Printing");
  m_file->AppendSeparator();
  m_file->Append(ID_FILE_EXIT, "E&xit", "Quit the program");
  // The document manager's file history appends recent-file entries to File; DeleteMenus detaches
  // it before this menu is deleted.
  m_manager->FileHistoryUseMenu(m_file);
  m_manager->FileHistoryAddFilesToMenu(m_file);

  m_view = new wxMenu;
  m_toolbars = new wxMenu;
  static const struct {
    int id;
    const char* label;
  } kPanes[] = {{ID_PANE_FILE, "File"},       {ID_PANE_NAVIG, "Navigation"},  {ID_PANE_DISPLAY, "Display"},
                {ID_PANE_LAYERS, "Layers"},   {ID_PANE_DRAWING, "Drawing"},   {ID_PANE_VIEWSTYLE, "Element Style"},
                {ID_PANE_ARRVIEW, "Array View"}, {ID_PANE_GRID, "Grid"},      {ID_PANE_RULER, "Ruler"},
                {ID_PANE_HELP, "Help"}};
  for (const auto& p : kPanes) m_toolbars->AppendCheckItem(p.id, p.label, p.label)->Check(true);
  m_view->Append(ID_VIEW_TOOLBARS_MENU, "Toolbars", m_toolbars, "Navigation");
  m_view->AppendCheckItem(ID_VIEW_STATUSBAR, "Status bar", "")->Check(true);
  m_view->AppendSeparator();
  m_view->Append(ID_VIEW_REFRESH, "Refresh\tF5", "Refresh");
  m_view->AppendSeparator();
  m_drawing = new wxMenu;
  m_drawing->Append(ID_DRAW_PAUSE, "Pause/Resume\tF7", "Pause/Resume");
  m_drawing->Append(ID_DRAW_STOP, "Stop\tF8", "Stop");
  m_view->Append(ID_VIEW_DRAWING_MENU, "Drawing", m_drawing, "Drawing");
  m_view->AppendSeparator();
  m_navigation = new wxMenu;
  m_navigation->AppendRadioItem(ID_MODE_BROWSE, "Browse", "Browse");
  m_navigation->AppendRadioItem(ID_MODE_ZOOMIN, "Zoom in", "Zoom in");
  m_navigation->AppendRadioItem(ID_MODE_ZOOMOUT, "Zoom out", "Zoom in");
  m_navigation->AppendRadioItem(ID_MODE_PAN, "Pan", "Pan");
  m_navigation->AppendRadioItem(ID_MODE_RULER, "Ruler", "Ruler");
  m_view->Append(ID_VIEW_NAVIGATION_MENU, "Navigation", m_navigation, "Navigation");
  m_view->Append(ID_VIEW_GOTO, "Go To...", "Go To...");
  m_view->AppendSeparator();
  m_zooming = new wxMenu;
  m_zooming->Append(ID_ZOOM_IN2X, "Zoom In x2\tShift+z", "Zoom In");
  m_zooming->Append(ID_ZOOM_OUT2X, "Zoom Out x1/2\tz", "Zoom Out");
  m_zooming->Append(ID_ZOOM_FIT, "Fit to window\tf", "Fit to window");
  m_view->Append(ID_VIEW_ZOOMING_MENU, "Zooming", m_zooming, "Zooming");
  m_view->AppendSeparator();
  m_view->AppendCheckItem(ID_VIEW_FILL_MODE, "Fill/Outline", "Fill/Outline")->Check(false);
  m_view->AppendCheckItem(ID_VIEW_TEXT, "Text On/Off", "Text On/Off")->Check(true);
  m_array = new wxMenu;
  m_array->AppendRadioItem(ID_ARRAY_FILL, "Fill", "Fill");
  m_array->AppendRadioItem(ID_ARRAY_EDGES, "Edges", "Edges");
  m_array->AppendRadioItem(ID_ARRAY_OUTLINE, "Outline", "Outline");
  m_view->Append(ID_VIEW_ARRAY_MENU, "Array mode", m_array, "Array mode");
  m_view->AppendSeparator();
  m_rulers = new wxMenu;
  m_rulers->Append(ID_RULER_CLEAR_ALL, "Clear All", "Clear All");
  m_rulers->Append(ID_RULER_REMOVE_LAST, "Remove Last", "Remove Last");
  m_rulers->Append(ID_RULER_OPTIONS, "Ruler Options", "Ruler Options");
  m_view->Append(ID_VIEW_RULERS_MENU, "Rulers", m_rulers, "Rulers");

  m_settings = new wxMenu;
  m_settings->Append(ID_SET_LAYERS, "&Layers...\tCtrl+L", "Layers");
  m_settings->Append(ID_SET_HIERARCHY, "&Hierarchy...\tCtrl+H", "Hierarchy");
  m_settings->Append(ID_SET_STRUCTURES, "St&ructures...\tCtrl+R", "Structures");
  m_settings->AppendSeparator();
  m_settings->Append(ID_SET_PREFERENCES, "Preferences", "Preferences");
  m_settings->Append(ID_SET_3DVIEW, "3D View.\tCtrl+3", "3D View");

  m_help = new wxMenu;
  wxString web = wxString::Format("%s on the Web", "Orvenco");
  wxString about = wxString::Format("About   %s", "Quarnel");
  m_help->Append(ID_HELP_SUPPORT, "Support...", "Support...");
  m_help->Append(ID_HELP_UPGRADE, "Check for Upgrade", "Check for Upgrade");
  m_help->Append(ID_HELP_WEB, web, web);
  m_help->AppendSeparator();
  // The bitmap is loaded on the first build only. If the load fails, the About item has no image
  // on this and every later build.
  if (first) m_aboutBitmap = LoadResourceBitmap("IDB_ABOUT_APP");
  auto* aboutItem = new wxMenuItem(m_help, ID_HELP_ABOUT, about, about);
  if (m_aboutBitmap.IsOk()) aboutItem->SetBitmap(m_aboutBitmap);
  m_help->Append(aboutItem);

  // Inserting Settings, then View, then File at position 0 gives the order File, View, Settings
  // ahead of anything the bar already holds; Help is appended last.
  m_bar->Insert(0, m_settings, "Se&ttings");
  m_bar->Insert(0, m_view, "&View");
  m_bar->Insert(0, m_file, "&File");
  m_bar->Append(m_help, "&Help");

  // Commands nobody serves yet stay disabled; the document items follow.
  for (wxMenu* menu : {m_file, m_save, m_printing, m_view, m_toolbars, m_drawing, m_navigation, m_zooming, m_array,
                       m_rulers, m_settings, m_help}) {
    // Example: if ServesCommand(ID_HELP_UPGRADE) is false, that item is disabled here and
    // EnableItem never turns it on later. Submenu parent items are left to EnableSubmenuItem.
    for (wxMenuItem* item : menu->GetMenuItems()) {
      if (!item->IsSeparator() && !item->IsSubMenu() && !frame->ServesCommand(item->GetId())) item->Enable(false);
    }
  }
  // No document is open yet, so Close, Save, Print, the view commands and the settings dialogs
  // start off. With a null frame, no navigation radio item is checked.
  EnableDocMenus(false, nullptr);
  // On a rebuild the frame may already hold this bar. Detaching it first makes the following
  // SetMenuBar attach it again rather than see the bar it already has.
  if (!first && frame->GetMenuBar() == m_bar) frame->SetMenuBar(nullptr);
  frame->SetMenuBar(m_bar);

  // These are made once, on the first build and only while none exist; the two are created and
  // freed together, so one null check covers both.
  if (first && !thePrintData) {
    thePrintData = new wxPrintData;
    thePageSetupData = new wxPageSetupDialogData;
  }
}

// While the frame still holds the bar, the frame deletes it with its menus. Only a bar that no
// frame holds is deleted here. In both cases every menu is gone or about to go, so the pointers
// are nulled and later enables become no-ops.
void CShellMenus::FrameGoing(wxFrame* frame) {
  if (!m_bar) return;
  if (frame->GetMenuBar() != m_bar && !m_bar->GetFrame()) delete m_bar;
  m_bar = nullptr;
  m_file = m_save = m_printing = nullptr;
  m_view = m_toolbars = m_drawing = m_navigation = m_zooming = m_array = m_rulers = nullptr;
  m_settings = m_help = nullptr;
}

// Each Remove(0) detaches the first menu and returns it for deletion, which also deletes its
// submenus; the empty bar stays for the next CreateMenus.
void CShellMenus::DeleteMenus() {
  if (!m_manager || !GetMainFrame() || !m_bar) return;
  // The history must not keep writing into a menu that is going.
  if (m_file) m_manager->FileHistoryRemoveMenu(m_file);
  while (m_bar->GetMenuCount() > 0) delete m_bar->Remove(0);
  m_file = m_save = m_printing = nullptr;
  m_view = m_toolbars = m_drawing = m_navigation = m_zooming = m_array = m_rulers = nullptr;
  m_settings = m_help = nullptr;
}

// The item is enabled only when asked and only when the main frame serves its id. A null menu, or
// an id the menu lacks, changes nothing.
void CShellMenus::EnableItem(wxMenu* menu, int id, bool enable) {
  if (!menu || !menu->FindItem(id)) return;
  CWMainFrame* frame = GetMainFrame();
  menu->Enable(id, enable && frame && frame->ServesCommand(id));
}

// Example: for Drawing, a served Pause makes the parent item enabled when enable is true, even
// while Pause itself is disabled. Only whether the frame serves the items counts, not their
// current states.
void CShellMenus::EnableSubmenuItem(wxMenu* parent, int id, wxMenu* submenu, bool enable) {
  if (!parent || !submenu || !parent->FindItem(id)) return;
  CWMainFrame* frame = GetMainFrame();
  bool served = false;
  for (wxMenuItem* item : submenu->GetMenuItems()) {
    if (!item->IsSeparator() && frame && frame->ServesCommand(item->GetId())) served = true;
  }
  parent->Enable(id, enable && served);
}

// Each submenu block runs only while that menu exists, so this can be called before CreateMenus or
// after DeleteMenus. Open and Preferences are not touched here.
void CShellMenus::EnableDocMenus(bool enable, CWMainFrame* frame) {
  EnableItem(m_file, ID_FILE_CLOSE, enable);
  EnableItem(m_file, ID_FILE_CLOSE_ALL, enable);
  if (m_save) {
    EnableItem(m_save, ID_FILE_SAVE_IMAGE, enable);
    EnableSubmenuItem(m_file, ID_FILE_SAVE_MENU, m_save, enable);
  }
  if (m_printing) {
    for (int id : {ID_FILE_PRINT_PREVIEW, ID_FILE_PRINTER_SETUP, ID_FILE_PAGE_SETUP, ID_FILE_PRINT})
      EnableItem(m_printing, id, enable);
    EnableSubmenuItem(m_file, ID_FILE_PRINTING_MENU, m_printing, enable);
  }
  if (m_settings) {
    for (int id : {ID_SET_LAYERS, ID_SET_HIERARCHY, ID_SET_STRUCTURES, ID_SET_3DVIEW}) EnableItem(m_settings, id, enable);
  }
  EnableItem(m_view, ID_VIEW_REFRESH, enable);
  if (m_drawing) {
    EnableItem(m_drawing, ID_DRAW_PAUSE, enable);
    EnableItem(m_drawing, ID_DRAW_STOP, enable);
    EnableSubmenuItem(m_view, ID_VIEW_DRAWING_MENU, m_drawing, enable);
  }
  if (m_navigation) {
    // The loop walks the numeric range from ID_MODE_BROWSE to ID_MODE_RULER, so the five mode ids
    // must be consecutive.
    for (int id = ID_MODE_BROWSE; id <= ID_MODE_RULER; ++id) EnableItem(m_navigation, id, enable);
    EnableSubmenuItem(m_view, ID_VIEW_NAVIGATION_MENU, m_navigation, enable);
    EnableItem(m_view, ID_VIEW_GOTO, enable);
  }
  if (m_zooming) {
    for (int id : {ID_ZOOM_IN2X, ID_ZOOM_OUT2X, ID_ZOOM_FIT}) EnableItem(m_zooming, id, enable);
    EnableSubmenuItem(m_view, ID_VIEW_ZOOMING_MENU, m_zooming, enable);
  }
  EnableItem(m_view, ID_VIEW_FILL_MODE, enable);
  EnableItem(m_view, ID_VIEW_TEXT, enable);
  if (m_array) {
    for (int id : {ID_ARRAY_FILL, ID_ARRAY_EDGES, ID_ARRAY_OUTLINE}) EnableItem(m_array, id, enable);
    EnableSubmenuItem(m_view, ID_VIEW_ARRAY_MENU, m_array, enable);
  }
  if (m_rulers) {
    for (int id : {ID_RULER_CLEAR_ALL, ID_RULER_REMOVE_LAST, ID_RULER_OPTIONS}) EnableItem(m_rulers, id, enable);
    EnableSubmenuItem(m_view, ID_VIEW_RULERS_MENU, m_rulers, enable);
  }
  if (frame && m_navigation) {
    // Browse, zoom in, zoom out, pan and ruler have their items, in that order.
    const int mode = static_cast<int>(frame->GetMode());
    if (mode >= static_cast<int>(InteractionMode::kModeBrowse) && mode <= static_cast<int>(InteractionMode::kModeRuler))
      m_navigation->Check(ID_MODE_BROWSE + mode, true);
  }
}

// Array mode checks Fill unless the canvas reports edges or outline. Fill/Outline is checked while
// the canvas draws outlines only.
void CShellMenus::SyncViewMenus(CWBriselScrWindow* canvas) {
  if (!canvas || !m_view) return;
  if (m_array) {
    const ArrayDisplayMode mode = canvas->GetArrayDisplayMode();
    int item = ID_ARRAY_FILL;
    if (mode == ArrayDisplayMode::kArrayEdges) item = ID_ARRAY_EDGES;
    else if (mode == ArrayDisplayMode::kArrayOutline) item = ID_ARRAY_OUTLINE;
    m_array->Check(item, true);
  }
  m_view->Check(ID_VIEW_FILL_MODE, canvas->GetOutlineOnly());
  m_view->Check(ID_VIEW_TEXT, canvas->GetShowText());
}

// With drawing true, Pause, Stop and their submenu item are enabled, and Open, Close, the Save and
// Printing items, the view commands and submenus and the settings dialogs are disabled; false
// swaps the two sets. Null menus are skipped by the helpers.
void CShellMenus::SetDrawingMenus(bool drawing) {
  if (!m_view) return;
  EnableItem(m_drawing, ID_DRAW_PAUSE, drawing);
  EnableItem(m_drawing, ID_DRAW_STOP, drawing);
  EnableSubmenuItem(m_view, ID_VIEW_DRAWING_MENU, m_drawing, drawing);
  bool idle = !drawing;
  EnableItem(m_file, ID_FILE_OPEN, idle);
  EnableItem(m_file, ID_FILE_CLOSE, idle);
  EnableItem(m_file, ID_FILE_CLOSE_ALL, idle);
  EnableSubmenuItem(m_file, ID_FILE_SAVE_MENU, m_save, idle);
  EnableSubmenuItem(m_file, ID_FILE_PRINTING_MENU, m_printing, idle);
  EnableItem(m_view, ID_VIEW_REFRESH, idle);
  EnableItem(m_view, ID_VIEW_FILL_MODE, idle);
  EnableItem(m_view, ID_VIEW_TEXT, idle);
  EnableSubmenuItem(m_view, ID_VIEW_NAVIGATION_MENU, m_navigation, idle);
  EnableItem(m_view, ID_VIEW_GOTO, idle);
  EnableSubmenuItem(m_view, ID_VIEW_ZOOMING_MENU, m_zooming, idle);
  EnableSubmenuItem(m_view, ID_VIEW_ARRAY_MENU, m_array, idle);
  EnableSubmenuItem(m_view, ID_VIEW_RULERS_MENU, m_rulers, idle);
  for (int id : {ID_SET_LAYERS, ID_SET_HIERARCHY, ID_SET_STRUCTURES, ID_SET_PREFERENCES}) EnableItem(m_settings, id, idle);
}

// Copies the records into m_accelerators, converts each one through ToolkitAccelerator and
// installs a single table; calling again replaces the frame's table with an identical one.
void CShellMenus::SetAccelerators(wxFrame* frame) {
  if (!frame) return;
  m_accelerators = AcceleratorRecords();
  std::vector<wxAcceleratorEntry> entries;
  for (const AccelRecord& r : m_accelerators) entries.push_back(ToolkitAccelerator(r));
  frame->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}
