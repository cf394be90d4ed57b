// What the layout model, the readers and the loader may ask of whoever runs
// them: status-bar texts, the one modal progress dialog, the resume question
// and message boxes. The application shell installs its main frame as the host
// at start-up; until then (tests, tools) a quiet host answers: no progress, no
// status, Yes to every question, messages printed on stderr.
#pragma once
#include <cstdint>
#include <string>

class IHost {
 public:
  virtual ~IHost() = default;

  // Destroys any open progress dialog and opens a new modal one.
  virtual void OpenProgress(const std::string& title, const std::string& message, int maximum, int style);
  virtual void ShowProgress(bool show);
  // Moves the open dialog to percent; false when the user pressed Cancel, true
  // otherwise and when no dialog is open.
  virtual bool UpdateProgress(int percent);
  // "Would you like to resume process?": true resumes the dialog; false
  // destroys it. False without an open dialog.
  virtual bool QueryResume();
  virtual void CloseProgress();
  // Writes UTF-8 text (copied, not a format) into a status-bar field; nothing
  // for null.
  virtual void SetStatusLine(const char* text, int field);
  // Yes/No question; true for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& message);
  // Modal message box with an OK button.
  virtual void ShowMessage(const std::string& caption, const std::string& message, bool isError);
  // The same box with the toolkit's own choice of icon (none chosen here).
  virtual void ShowPlainMessage(const std::string& caption, const std::string& message);
};

// The installed host, or the quiet one; never null.
IHost& Host();
// True while a host other than the quiet one is installed.
bool HostInstalled();
// Makes host the one Host() returns; null brings the quiet host back. The
// caller keeps the host alive while installed. GUI thread, before any reader
// runs.
void InstallHost(IHost* host);

// Style of the readers' progress dialogs: can abort, application modal, auto
// hide, elapsed, estimated and remaining time, smooth.
constexpr int kProgressStyle = 127;

// The maker's endpoints, plain texts without scheme: one set for the whole
// program (the support dialog shows them; the big-file and out-of-memory
// messages name the download page and the support address).
extern const char* const kSupportEmail;
extern const char* const kMakerWebSite;
extern const char* const kMakerDownloadPage;

// Exit status of the out-of-memory exit: -300 as an exit status can carry it
// on Linux (the low 8 bits, 212).
constexpr int kOutOfMemoryExitStatus = (-300) & 0xFF;

// Asked before a read: true to go on. Only a size beyond 2^63 is asked about.
bool AskLoadBigFile(int64_t size);

// Out of memory, one helper per policy:
// - while the program cannot go on (drawing, packing finished elements): tells
//   the user through the host and ends the process with kOutOfMemoryExitStatus;
[[noreturn]] void ExitOutOfMemory();
// - while building the model from a file: throws CGDSError "Out of free memory
//   for application.\n" (title "GDSError"), which abandons that read.
[[noreturn]] void ThrowOutOfMemory();
