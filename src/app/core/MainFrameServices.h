// What the layout model, the readers and the loader need of the main frame:
// status-bar texts, the one modal progress dialog, the resume question and
// message boxes. The main frame implements this interface and sets
// TheMainFrame; without it (tests, tools) the callers skip progress and status.
#pragma once
#include <string>

class IMainFrameServices {
 public:
  virtual ~IMainFrameServices() = default;

  // Destroys any open progress dialog and opens a new modal one.
  virtual void OpenProgress(const std::string& title, const std::string& message, int maximum, int style) = 0;
  virtual void ShowProgress(bool show) = 0;
  // Moves the open dialog to percent; false when the user pressed Cancel, true
  // otherwise and when no dialog is open.
  virtual bool UpdateProgress(int percent) = 0;
  // "Would you like to resume process?": true resumes the dialog; false
  // destroys it. False without an open dialog.
  virtual bool QueryResume() = 0;
  virtual void CloseProgress() = 0;
  // Writes UTF-8 text (copied, not a format) into a status-bar field; nothing
  // for null.
  virtual void SetStatusLine(const char* text, int field) = 0;
  // Yes/No question; true for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& message) = 0;
  // Modal message box with an OK button.
  virtual void ShowMessage(const std::string& caption, const std::string& message, bool isError) = 0;

  // Loading options and the cursor while a file loads.
  // Skip the scan stages and read the whole file (on at start).
  virtual bool GetSkipScan() const { return true; }
  // Height of every new layer in the 3D view (1.0 at start).
  virtual float GetCommon3DLayerHeight() const { return 1.0f; }
  // Shows the hourglass on the frame unless its mode cursor already is one;
  // the open restores the mode cursor when it ends.
  virtual void ShowBusyCursor() {}
  virtual void RestoreModeCursor() {}
  // Opens ask the user for the structure to view (the remote control's
  // non-interactive load turns it off for the open it starts); on at start.
  virtual bool GetInteractiveLoad() const { return true; }
  // Load without drawing (the preference "Only load (no view)"), off at start.
  virtual bool GetOnlyLoad() const { return false; }
  // Enables the commands that need an open document, or disables them.
  virtual void UpdateDocControls() {}
};

// The process-wide main frame; null until the application has made it.
extern IMainFrameServices* TheMainFrame;

// Style of the readers' progress dialogs: can abort, application modal, auto
// hide, elapsed, estimated and remaining time, smooth.
constexpr int kProgressStyle = 127;

// Integer compression of finished elements (the preferences' "Int. compress"),
// 1 by default.
extern unsigned char IntCompress;
