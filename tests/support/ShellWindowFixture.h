// The main window as start-up makes it (frame, menus, keys, tool bars,
// status line), shown, for the tests that drive it with commands and keys.
#pragma once
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <memory>
#include <string>
#include <vector>

#include "app/shell/BriselApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ShellMenus.h"
#include "XRC_resource/DialogResources.h"
#include "support/DialogAnswers.h"
#include "support/GdsBuilder.h"
#include "support/TempDir.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"

// Lets the toolkit deliver what is queued (key presses, sizes, paints).
inline void Settle(int ms = 150) {
  for (int waited = 0; waited < ms; waited += 10) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

inline std::vector<unsigned char> SmallChip() {
  GdsBuilder g;
  g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 100000, 50000);
  g.SRef().SName("LEAF").XY({{10000, 10000}}).EndEl();
  g.EndStr();
  g.BgnStr().StrName("LEAF").Rect(2, 0, 0, 0, 20000, 20000).EndStr();
  g.EndLib();
  return g.Take();
}

class ShellWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // As start-up does before it makes the frame.
    RegisterDialogResources();
    manager = new wxDocManager;
    RegisterLayoutTemplates(manager);
    menus = std::make_unique<CShellMenus>(manager);
    frame = CreateMainFrame(manager, menus.get());
    frame->SetSize(900, 700);
    frame->Show();
    frame->Raise();
    Settle(300);
  }
  void TearDown() override {
    manager->CloseDocuments(true);
    delete frame;
    Settle(50);
    menus.reset();
    delete manager;
    EXPECT_EQ(TheShellMenus(), nullptr);
  }
  // Opens a layout file written from bytes under the name, picking the
  // structure top in the load selection.
  wxDocument* Open(const std::string& name, const std::vector<unsigned char>& bytes, const std::string& top = "TOP") {
    path = dir.Write(name, bytes);
    DialogAnswers answers;
    answers.Add(PickInLoadSelection(top));
    wxDocument* doc = manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT);
    Settle();
    return doc;
  }
  wxDocument* OpenChip() { return Open("chip.gds", SmallChip()); }
  CWBriselScrWindow* Canvas(wxDocument* doc) {
    auto* view = doc ? dynamic_cast<CWBriselView*>(doc->GetFirstView()) : nullptr;
    return view ? view->GetCanvas() : nullptr;
  }
  // Waits (10 s at most) until the canvas has no drawing running.
  void WaitDrawn(CWBriselScrWindow* canvas) {
    for (int waited = 0; canvas && canvas->IsDrawing() && waited < 10000; waited += 50) Settle(50);
  }
  // Waits (10 s at most) until the canvas shows a finished picture, and
  // returns it.
  const PixelBuffer& Drawn(CWBriselScrWindow* canvas) {
    for (int waited = 0; waited < 10000 && (!canvas->HasKeptPicture() || canvas->IsDrawing()); waited += 50) {
      canvas->Refresh();
      Settle(50);
    }
    return canvas->GetKeptPixels();
  }
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
    Settle(50);
  }
  wxMenuItem* Item(int id) { return frame->GetMenuBar() ? frame->GetMenuBar()->FindItem(id) : nullptr; }
  // Message boxes of the frame are answered OK and kept as "caption: text",
  // their styles beside them.
  void RecordMessages() {
    frame->SetQuestionHook([this](const wxString& message, const wxString& caption, long style) {
      messages.push_back(caption.utf8_string() + ": " + message.utf8_string());
      messageStyles.push_back(style);
      return wxOK;
    });
  }

  TempDir dir;
  std::string path;
  wxDocManager* manager = nullptr;
  std::unique_ptr<CShellMenus> menus;
  CWMainFrame* frame = nullptr;
  std::vector<std::string> messages;
  std::vector<long> messageStyles;
};
