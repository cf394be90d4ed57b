// What the remote-control server needs of the application's main window: the
// bars and the window it shows or hides, and the end of the program. The
// main frame implements it.
#pragma once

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
};
