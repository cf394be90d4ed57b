// The Help menu's dialogs and links: the about box with the program's
// version, the support box with the maker's addresses and a configuration
// text the user can copy or save, and the maker's pages opened in the
// default web browser.
#pragma once
#include <wx/dialog.h>

#include "base/Host.h"

#include <functional>
#include <string>

class wxTextCtrl;

// Version 1.16 of the program.
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 16;
// The maker's endpoints (kSupportEmail, kMakerWebSite, kMakerDownloadPage)
// come from base/Host.h.

// "Quarnel  1.16 (x64 on 64-bit OS platform)".
wxString AboutVersionLine(bool os64bit);

// What the configuration text reports, gathered from the system.
struct SupportConfigInfo {
  std::string appName, vendor;
  long long freeMemory = -1;  // bytes; -1 when unknown
  std::string hostName, user, osDescription;
  int osMajor = 0, osMinor = 0;
  std::string programPath;
  int versionMajor = kVersionMajor, versionMinor = kVersionMinor;
  std::string modified;     // "%Y-%m-%d %H:%M:%S" of the program file
  std::string generatedAt;  // ctime form, ending with its line break
};
SupportConfigInfo CollectSupportConfigInfo();
// The configuration text of the support dialog, line by line.
std::string BuildConfigText(const SupportConfigInfo& info);

// Opens a link (a web page, or "mailto:" and an address) in the default
// browser; true when it was started. Tests put a recorder in its place.
bool OpenInBrowser(const wxString& target);
using BrowserLauncher = std::function<bool(const wxString& url)>;
void SetBrowserLauncher(BrowserLauncher launcher);
// The web address of a plain page text (scheme added).
wxString PageUrl(const char* page);

// Writes the whole text of the control to a file the user picks ("Save to a
// file", "applinfo.txt"); a failure is reported. False when nothing was
// written.
bool SaveTextCtrlToFile(wxTextCtrl* text);

class CWDlgHelpSupport : public wxDialog {
 public:
  explicit CWDlgHelpSupport(wxWindow* parent);
  // Fills the configuration text afresh and selects it.
  void BuildConfigText();
  wxTextCtrl* GetConfigText() const;

 private:
  void OnEmailTo(wxCommandEvent& event);
  void OnWebHome(wxCommandEvent& event);
  void OnCopy(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
};

class CWDlgHelpAbout : public wxDialog {
 public:
  explicit CWDlgHelpAbout(wxWindow* parent);
  // The support dialog over the window that asked for it.
  static void OnTechSupport(wxWindow* parent);
};
