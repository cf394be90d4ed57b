/*
 * Builds the Help menu's about and support dialogs and the helpers behind them.
 * CollectSupportConfigInfo samples application, system and program-file facts into a
 * SupportConfigInfo. BuildConfigText formats that as "Key:value" lines between separators, and the
 * support dialog shows the text so it can be copied to the clipboard or saved with
 * SaveTextCtrlToFile. Links go through OpenInBrowser, which uses an installed launcher when there
 * is one and the system's default browser otherwise. The about dialog shows the version line and
 * the legal notice, and opens the support dialog modally.
 */
#include "app/shell/HelpDialogs.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <ctime>

#include "base/Host.h"
#include "view/BriselView.h"
#include "view/CanvasCommands.h"


namespace {

// A function-local static, so the launcher exists on first use whatever the order of start-up; it
// stays empty until SetBrowserLauncher fills it.
BrowserLauncher& Launcher() {
  static BrowserLauncher launcher;
  return launcher;
}

// Finds a named child of the given type; null when it is missing or of another type.
template <class T>
T* Control(const wxWindow* dlg, const char* name) {
  return dynamic_cast<T*>(dlg->FindWindow(XRCID(name)));
}

// The true flag shows the box as an error, unlike the validation boxes elsewhere.
void ReportMessage(const wxString& message) { Host().ShowMessage("Message", message.utf8_string(), true); }

const char* const kLegalNotice =
    "This program is protected by copyright law and international treaties. Copying or distributing it, "
    "or any part of it, without the maker's permission is not allowed.";

}  // namespace

// The minor number is padded to two digits, e.g. 1 and 5 give "1.05". The architecture text is
// always "x64"; only the OS bit count varies.
wxString AboutVersionLine(bool os64bit) {
  return wxString::Format("%s  %d.%02d (%s on %d-bit OS platform)", kAppName, kVersionMajor, kVersionMinor, "x64",
                          os64bit ? 64 : 32);
}

SupportConfigInfo CollectSupportConfigInfo() {
  SupportConfigInfo info;
  // Without an application object, the name and vendor stay empty.
  if (wxTheApp) {
    info.appName = wxTheApp->GetAppName().utf8_string();
    // An empty application name falls back to the application's class name.
    if (info.appName.empty()) info.appName = wxTheApp->GetClassName().utf8_string();
    info.vendor = wxTheApp->GetVendorName().utf8_string();
  }
  wxMemorySize free = wxGetFreeMemory();
  // wxGetFreeMemory yields -1 where the amount cannot be read, which matches the struct's
  // "unknown" value.
  info.freeMemory = free.GetValue();
  info.hostName = wxGetHostName().utf8_string();
  info.user = wxGetUserId().utf8_string();
  info.osDescription = wxGetOsDescription().utf8_string();
  wxGetOsVersion(&info.osMajor, &info.osMinor);
  wxString exe = wxStandardPaths::Get().GetExecutablePath();
  info.programPath = exe.utf8_string();
  wxDateTime modified = wxFileName(exe).GetModificationTime();
  // A program-file time that cannot be read is reported as "unknown".
  info.modified = modified.IsValid() ? modified.Format("%Y-%m-%d %H:%M:%S").utf8_string() : "unknown";
  // The C library's ctime form ("Sun Dec 13 01:22:03 2026\n"), in English
  // whatever the locale.
  std::time_t now = std::time(nullptr);
  // ctime_r needs at least 26 bytes; the zeroed 64-byte buffer suffices. The failure text keeps
  // the trailing line break that BuildConfigText relies on.
  char buf[64] = {};
  info.generatedAt = ctime_r(&now, buf) ? buf : "unknown\n";
  return info;
}

std::string BuildConfigText(const SupportConfigInfo& info) {
  // Each separator line is 45 '=' characters.
  const std::string sep(45, '=');
  std::string t;
  auto line = [&t](const std::string& s) { t += s + "\n"; };
  line(sep);
  line("AppName:" + info.appName);
  line("Vendor:" + info.vendor);
  line("Freememory:" + std::to_string(info.freeMemory) + " bytes");
  line("HostName:" + info.hostName);
  line("User:" + info.user);
  line("OsDescr:" + info.osDescription);
  line("OsVersion:" + std::to_string(info.osMajor) + "." + std::to_string(info.osMinor));
  line("FileInfo:");
  line("Path:" + info.programPath);
  line("Prog.version:" + std::to_string(info.versionMajor) + "." + std::to_string(info.versionMinor));
  line("Modif.time:" + info.modified);
  line(sep);
  // Appended without line(), because generatedAt already ends in a line break; line() would add a
  // blank line.
  t += "Generated at:" + info.generatedAt;
  line(sep);
  return t;
}

// An empty function restores the default browser, since OpenInBrowser tests the launcher for
// emptiness.
void SetBrowserLauncher(BrowserLauncher launcher) { Launcher() = std::move(launcher); }

bool OpenInBrowser(const wxString& target) {
  // The toolkit's launcher: the target is handed over as one argument, never
  // built into a command line.
  if (Launcher()) return Launcher()(target);
  // With no launcher installed the toolkit opens the default browser; the result says whether it
  // started.
  return wxLaunchDefaultBrowser(target);
}

// Prepends the https scheme to a page text that carries none.
wxString PageUrl(const char* page) { return "https://" + wxString::FromUTF8(page); }

bool SaveTextCtrlToFile(wxTextCtrl* text) {
  if (!text) return false;
  // An empty path means the user cancelled: false, with no message.
  wxString path = ChooseSaveFile(nullptr, "Save to a file", "*.txt", "applinfo.txt");
  if (path.empty()) return false;
  // Selects the whole text, as the copy command does, so the user sees what was saved.
  text->SelectAll();
  wxFFile file;
  // Binary mode writes the UTF-8 bytes exactly, without newline translation.
  bool ok = file.Open(path, "wb");
  if (ok) {
    ok = file.Write(text->GetValue(), wxConvUTF8);
    // Close runs even after a failed write, and a failed close also counts as a failure.
    ok = file.Close() && ok;
  }
  if (!ok) ReportMessage(wxString::Format("Could not save the configuration to %s", path));
  return ok;
}

// ---------------------------------------------------------------- support

CWDlgHelpSupport::CWDlgHelpSupport(wxWindow* parent) {
  // The email and web buttons are relabelled with the addresses themselves and given a hand
  // cursor.
  wxXmlResource::Get()->LoadDialog(this, parent, "dlg_help_support");
  if (auto* b = Control<wxButton>(this, "help_emailto")) {
    b->SetLabel(kSupportEmail);
    b->SetCursor(wxCursor(wxCURSOR_HAND));
  }
  if (auto* b = Control<wxButton>(this, "help_web_home")) {
    b->SetLabel(kMakerWebSite);
    b->SetCursor(wxCursor(wxCURSOR_HAND));
  }
  Bind(wxEVT_BUTTON, &CWDlgHelpSupport::OnEmailTo, this, XRCID("help_emailto"));
  Bind(wxEVT_BUTTON, &CWDlgHelpSupport::OnWebHome, this, XRCID("help_web_home"));
  Bind(wxEVT_BUTTON, &CWDlgHelpSupport::OnCopy, this, XRCID("help_support_cp2clpbrd"));
  Bind(wxEVT_BUTTON, &CWDlgHelpSupport::OnSave, this, XRCID("help_support_cp2file"));
  // The configuration text is filled once here; BuildConfigText can refill it later.
  BuildConfigText();
}

wxTextCtrl* CWDlgHelpSupport::GetConfigText() const { return Control<wxTextCtrl>(this, "help_config_info_text"); }

void CWDlgHelpSupport::BuildConfigText() {
  wxTextCtrl* text = GetConfigText();
  // Needs both the text control and the application object; without either, the control keeps its
  // resource text.
  if (!text || !wxTheApp) return;
  // The leading :: calls the free formatting function, not this member.
  text->SetValue(wxString::FromUTF8(::BuildConfigText(CollectSupportConfigInfo()).c_str()));
  text->SelectAll();
}

// The "mailto:" prefix turns the support address into a mail link.
void CWDlgHelpSupport::OnEmailTo(wxCommandEvent&) { OpenInBrowser(wxString("mailto:") + kSupportEmail); }

void CWDlgHelpSupport::OnWebHome(wxCommandEvent&) { OpenInBrowser(PageUrl(kMakerWebSite)); }

void CWDlgHelpSupport::OnCopy(wxCommandEvent&) {
  wxTextCtrl* text = GetConfigText();
  if (!text) return;
  text->SelectAll();
  // The locker opens the clipboard and closes it at scope exit; it tests false when the clipboard
  // cannot be opened. SetData takes ownership of the new data object.
  wxClipboardLocker lock;
  if (!lock || !wxTheClipboard->SetData(new wxTextDataObject(text->GetValue())))
    ReportMessage("Could not copy the configuration to the clipboard");
}

void CWDlgHelpSupport::OnSave(wxCommandEvent&) { SaveTextCtrlToFile(GetConfigText()); }

// ------------------------------------------------------------------ about

CWDlgHelpAbout::CWDlgHelpAbout(wxWindow* parent) {
  wxXmlResource::Get()->LoadDialog(this, parent, "dlg_about_comp");
  // wxIsPlatform64Bit chooses between 64 and 32 in the version line.
  if (auto* name = Control<wxStaticText>(this, "about_comp_name")) name->SetLabel(AboutVersionLine(wxIsPlatform64Bit()));
  if (auto* law = Control<wxTextCtrl>(this, "about_copyright_law")) law->SetValue(kLegalNotice);
  if (auto* b = Control<wxButton>(this, "about_help_techsupp")) b->SetCursor(wxCursor(wxCURSOR_HAND));
  // The lambda passes the about dialog as the support dialog's parent.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTechSupport(this); }, XRCID("about_help_techsupp"));
  // Fit runs after the labels are set, so the size matches the new text.
  Fit();
}

void CWDlgHelpAbout::OnTechSupport(wxWindow* parent) {
  // A stack object: ShowModal blocks until the user closes it, and it is destroyed on return.
  CWDlgHelpSupport dlg(parent);
  dlg.ShowModal();
}
