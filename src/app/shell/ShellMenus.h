// The main frame's menus and keys: builds the menu tree into the menu bar,
// keeps a pointer to every menu, enables and checks the items as documents
// open and close, drawings start and end and the view changes, and installs
// the accelerator table. The application owns one; tests make their own.
#pragma once
#include <wx/accel.h>
#include <wx/bitmap.h>

#include <vector>

class CWBriselScrWindow;
class CWMainFrame;
class CWMenuBar;
class wxDocManager;
class wxFrame;
class wxMenu;
class wxPageSetupDialogData;
class wxPrintData;

// One key of the accelerator table as the program defines it: modifier flags
// (none 0, Ctrl 2, Shift 4), the character or key code, the command.
struct AccelRecord {
  int flags;
  int key;
  int command;
};

// The twelve keys, in order. Plain letters are case-sensitive characters:
// 'Z' is the typed capital, 'z' the small letter.
const std::vector<AccelRecord>& AcceleratorRecords();

// The toolkit's entry for a key as the key-down event reports it: letters
// arrive upper-case, a capital with Shift held.
wxAcceleratorEntry ToolkitAccelerator(const AccelRecord& record);

// Print and page-setup settings of the process, made with the menus and
// deleted at exit.
// Both null before the first menus were built and after the menus are gone.
wxPrintData* ThePrintData();
wxPageSetupDialogData* ThePageSetupData();

class CShellMenus {
 public:
  explicit CShellMenus(wxDocManager* manager);
  ~CShellMenus();
  CShellMenus(const CShellMenus&) = delete;
  CShellMenus& operator=(const CShellMenus&) = delete;

  // Builds every menu into the menu bar (made on the first build) and
  // attaches the bar to the main frame; every document item starts
  // disabled. Nothing without the document manager or the main frame.
  void CreateMenus(bool first);
  // Empties the menu bar: the File, View, Settings and Help menus go with
  // their submenus.
  void DeleteMenus();
  // Enables or disables the items that need a document; given a frame, the
  // radio item of its interaction mode is checked.
  void EnableDocMenus(bool enable, CWMainFrame* frame);
  // Array mode, outline and text items from a canvas; nothing for null.
  void SyncViewMenus(CWBriselScrWindow* canvas);
  // While drawing only pause and stop are offered.
  void SetDrawingMenus(bool drawing);
  // Installs the accelerator table on the frame; nothing for null.
  void SetAccelerators(wxFrame* frame);

  // The frame is being destroyed: it deletes an attached bar itself; a
  // detached (hidden) one goes here. The menus are gone either way.
  void FrameGoing(wxFrame* frame);

  CWMenuBar* GetMenuBar() const { return m_bar; }
  wxMenu* GetFileMenu() const { return m_file; }
  wxMenu* GetViewMenu() const { return m_view; }
  wxMenu* GetToolbarsMenu() const { return m_toolbars; }
  wxMenu* GetSettingsMenu() const { return m_settings; }
  wxMenu* GetHelpMenu() const { return m_help; }
  const wxBitmap& GetAboutBitmap() const { return m_aboutBitmap; }

 private:
  // Enables an item of a menu that exists, only when its command is served.
  void EnableItem(wxMenu* menu, int id, bool enable);
  // A submenu's item in its parent: enabled when some item of it is served.
  void EnableSubmenuItem(wxMenu* parent, int id, wxMenu* submenu, bool enable);

  wxDocManager* m_manager;
  CWMenuBar* m_bar = nullptr;
  wxMenu *m_file = nullptr, *m_save = nullptr, *m_printing = nullptr;
  wxMenu *m_view = nullptr, *m_toolbars = nullptr, *m_drawing = nullptr, *m_navigation = nullptr;
  wxMenu *m_zooming = nullptr, *m_array = nullptr, *m_rulers = nullptr;
  wxMenu *m_settings = nullptr, *m_help = nullptr;
  wxBitmap m_aboutBitmap;
  std::vector<AccelRecord> m_accelerators;
};

// The menus of the running program (the application's, or a test's); null
// when nobody made them.
CShellMenus* TheShellMenus();
// Makes the menus the running program's (null: none); the menus take
// themselves away when they go.
void InstallShellMenus(CShellMenus* menus);
