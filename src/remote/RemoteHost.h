// What the remote-control server needs of the application's main window: the
// bars and the window it shows or hides, the open documents by file name,
// opening and closing files, the view preferences, its message boxes and the
// end of the program. The main frame implements it.
#pragma once
#include <wx/colour.h>

#include <string>

class CWBriselDoc;
class CWBriselView;

// The main window's drawing and loading preferences as the remote control
// reads and sets them. Font families are the toolkit's codes (70 to 76).
struct RemoteViewSettings {
  bool drawOrigin = true;
  bool progressivePaint = true;
  bool drawGrid = false;
  float gridSpacing = 10.0f;
  int minFeature = 10;
  bool skipScan = true;
  bool drawAxis = true;
  wxColour bgColour, axisColour, rulerColour;
  int textFamily = 70, axisFamily = 70, rulerFamily = 70;
};

class IRemoteHost {
 public:
  virtual ~IRemoteHost() = default;
  // False when the window has no status bar (or menu bar) at all.
  virtual bool HasStatusBar() const = 0;
  virtual bool IsStatusBarShown() const = 0;
  virtual void ToggleStatusBar() = 0;
  virtual bool HasMenuBar() const = 0;
  virtual bool IsMenuBarShown() const = 0;
  virtual void ToggleMenuBar() = 0;
  virtual bool IsWindowShown() const = 0;
  virtual void ShowWindow(bool show) = 0;
  // Closes every document, then asks the main window to close (not forced).
  virtual void ExitApplication() = 0;

  // The most recently opened document whose file path is the text (byte for
  // byte), or null; the first view of such a document that has one, or null.
  virtual CWBriselDoc* FindDocByFileName(const std::string& name) {
    (void)name;
    return nullptr;
  }
  virtual CWBriselView* FindViewByFileName(const std::string& name) {
    (void)name;
    return nullptr;
  }
  // Opens the file as a document, with the load selection dialog or
  // without; the document, or null when it was not opened.
  virtual CWBriselDoc* OpenLayoutFile(const std::string& path, bool interactive) {
    (void)path;
    (void)interactive;
    return nullptr;
  }
  // Closes the document of the view.
  virtual void CloseViewDocument(CWBriselView* view) { (void)view; }
  // A modal box captioned "Attention" with the text and an OK button.
  virtual void ShowAttention(const std::string& message) { (void)message; }
  // The current preferences; false when there are none to report.
  virtual bool GetViewSettings(RemoteViewSettings* out) const {
    (void)out;
    return false;
  }
  // Takes the preferences and pushes them to every view (their drawings end
  // first).
  virtual void TakeViewSettings(const RemoteViewSettings& settings) { (void)settings; }
};
