// The main frame's status bar, progress dialog, questions and busy cursor.
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "app/shell/MainFrame.h"
#include "app/shell/MenuIds.h"
#include "app/shell/ShellMenus.h"

void CWMainFrame::CreateStatusLine() {
  CreateStatusBar(3, wxSTB_DEFAULT_STYLE, 0, "status_line");
}

void CWMainFrame::ToggleStatusBar(wxCommandEvent&) {
  CShellMenus* menus = TheShellMenus();
  if (!menus || !menus->GetViewMenu()) return;
  ToggleStatusBar();
}

void CWMainFrame::ToggleStatusBar() {
  // Also while the menu bar is hidden (the remote control): the item's
  // check follows when there is one.
  wxStatusBar* bar = GetStatusBar();
  if (!bar) return;
  bool show = !bar->IsShown();
  bar->Show(show);
  CShellMenus* menus = TheShellMenus();
  if (menus && menus->GetViewMenu()) menus->GetViewMenu()->Check(ID_VIEW_STATUSBAR, show);
  SendSizeEvent(wxSEND_EVENT_POST);
}

// ---- progress and pause

void CWMainFrame::OpenProgress(const std::string& title, const std::string& message, int maximum, int style) {
  OpenProgress(wxString::FromUTF8(title.c_str()), wxString::FromUTF8(message.c_str()), nullptr, maximum, style);
}

wxProgressDialog* CWMainFrame::OpenProgress(const wxString& title, const wxString& message, wxWindow* parent,
                                            int maximum, int style) {
  CloseProgress();
  m_progress = new wxProgressDialog(title, message, maximum, parent ? parent : this, style);
  return m_progress;
}

void CWMainFrame::ShowProgress(bool show) {
  if (m_progress) m_progress->Show(show);
}

bool CWMainFrame::UpdateProgress(int percent) {
  if (!m_progress) return true;
  // A big file reports hundreds of times a second and every repaint of the
  // dialog waits for the X server: it is repainted at most every
  // kProgressRepaint, and at its end. A Cancel pressed meanwhile is seen at
  // the next repaint (or at once where its click was handled already).
  const auto now = std::chrono::steady_clock::now();
  if (now - m_progressShown < kProgressRepaint && percent < m_progress->GetRange() && !m_progress->WasCancelled())
    return true;
  m_progressShown = now;
  FlushHeldStatus();
  // Update lets the dialog handle its pending events, so Cancel is seen.
  return m_progress->Update(percent);
}

void CWMainFrame::CloseProgress() {
  if (!m_progress) return;
  wxProgressDialog* dlg = m_progress;
  m_progress = nullptr;
  FlushHeldStatus();
  m_progressShown = m_statusShown = {};
  // Deleted now, not at the next idle time: that may fall inside a modal
  // dialog's loop (the selection dialogs close the progress of their fill
  // before they run), while the progress dialog must go in the event loop
  // it was made in.
  delete dlg;
}

bool CWMainFrame::QueryResume() {
  if (!m_progress) return false;
  // No icon: without one GTK's box would show a question mark.
  if (Ask("Would you like to resume process?", "Pause", wxYES_NO | wxYES_DEFAULT | wxICON_NONE) == wxYES) {
    m_progress->Resume();
    return true;
  }
  CloseProgress();
  return false;
}

int CWMainFrame::Ask(const wxString& message, const wxString& caption, long style) {
  if (m_ask) return m_ask(message, caption, style);
  return wxMessageBox(message, caption, style, this);
}

bool CWMainFrame::AskYesNo(const std::string& caption, const std::string& message) {
  return Ask(wxString::FromUTF8(message.c_str()), wxString::FromUTF8(caption.c_str()), wxYES_NO) == wxYES;
}

void CWMainFrame::ShowMessage(const std::string& caption, const std::string& message, bool isError) {
  Ask(wxString::FromUTF8(message.c_str()), wxString::FromUTF8(caption.c_str()),
      wxOK | (isError ? wxICON_ERROR : wxICON_INFORMATION));
}

void CWMainFrame::ShowPlainMessage(const std::string& caption, const std::string& message) {
  Ask(wxString::FromUTF8(message.c_str()), wxString::FromUTF8(caption.c_str()), wxOK);
}

// ---- status bar

void CWMainFrame::SetStatusLine(const char* text, int field) {
  if (!text) return;
  wxString s = wxString::FromUTF8(text);
  if (wxIsMainThread()) {
    ApplyStatus(s, field);
    return;
  }
  // Only the GUI thread touches the bar: hand the text over (as bytes of our
  // own) in the order written.
  std::string bytes = s.utf8_string();
  CallAfter([this, bytes, field]() { ApplyStatus(wxString::FromUTF8(bytes.c_str()), field); });
}

void CWMainFrame::ApplyStatus(const wxString& text, int field) {
  wxStatusBar* bar = GetStatusBar();
  // The bar asserts on a field it does not have: such a text goes nowhere.
  if (!bar || field < 0 || field >= bar->GetFieldsCount()) return;
  if (m_progress && field == 0) {
    // The bar repaints at once, which waits for the X server: during a
    // progress dialog its text is written at most every kProgressRepaint.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_statusShown < kProgressRepaint) {
      m_heldStatus = text;
      m_statusHeld = true;
      return;
    }
    m_statusShown = now;
  }
  if (field == 0) m_statusHeld = false;
  bar->SetStatusText(text, field);
}

void CWMainFrame::FlushHeldStatus() {
  if (!m_statusHeld) return;
  m_statusHeld = false;
  m_statusShown = std::chrono::steady_clock::now();
  if (wxStatusBar* bar = GetStatusBar()) bar->SetStatusText(m_heldStatus, 0);
}

void CWMainFrame::ShowBusyCursor() {
  if (!wxIsBusy()) SetCursor(*wxHOURGLASS_CURSOR);
}

void CWMainFrame::RestoreModeCursor() { SetCursor(wxNullCursor); }
