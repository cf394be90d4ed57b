// The about and support dialogs and the Help menu's links: the version line
// and the configuration text as plain functions, the dialogs opened from the
// menu and the tool with their buttons pressed, and the links handed to the
// browser launcher (a recorder here, the toolkit's launcher in the program).
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/HelpDialogs.h"
#include "app/shell/MenuIds.h"
#include "support/ShellWindowFixture.h"
#include "view/CanvasCommands.h"

namespace {

// AboutVersionLine takes whether the OS is 64-bit, and the two expected lines differ only in that
// platform word.
TEST(HelpTexts, VersionLineNamesProgramVersionAndPlatform) {
  EXPECT_EQ(AboutVersionLine(true), "Quarnel  1.16 (x64 on 64-bit OS platform)");
  EXPECT_EQ(AboutVersionLine(false), "Quarnel  1.16 (x64 on 32-bit OS platform)");
}

// Every field is set, so the expected text fixes both the order of the lines and each value's
// format: the memory count gets " bytes", the OS and program versions are joined as major.minor,
// and generatedAt already ends in a newline, so none is added after it.
TEST(HelpTexts, ConfigTextListsTheFieldsInOrderBetweenSeparators) {
  SupportConfigInfo info;
  info.appName = "Quarnel";
  info.vendor = "Orvenco";
  info.freeMemory = 123456789012LL;
  info.hostName = "bench7";
  info.user = "ana";
  info.osDescription = "Linux 6.1.0 x86_64";
  info.osMajor = 6;
  info.osMinor = 1;
  info.programPath = "/opt/quarnel/quarnel";
  info.versionMajor = 1;
  info.versionMinor = 5;
  info.modified = "2026-12-01 09:08:07";
  info.generatedAt = "Sun Dec 13 01:22:03 2026\n";
  // Forty-five '=' characters form the separator; it opens the text, closes the field block and
  // follows the generated-at line.
  const std::string sep(45, '=');
  EXPECT_EQ(BuildConfigText(info), sep + "\n" +
                                       "AppName:Quarnel\n"
                                       "Vendor:Orvenco\n"
                                       "Freememory:123456789012 bytes\n"
                                       "HostName:bench7\n"
                                       "User:ana\n"
                                       "OsDescr:Linux 6.1.0 x86_64\n"
                                       "OsVersion:6.1\n"
                                       "FileInfo:\n"
                                       "Path:/opt/quarnel/quarnel\n"
                                       "Prog.version:1.5\n"
                                       "Modif.time:2026-12-01 09:08:07\n" +
                                       sep + "\n" + "Generated at:Sun Dec 13 01:22:03 2026\n" + sep + "\n");
}

// CollectSupportConfigInfo reads the running program and clock, so only the shapes are checked: a
// non-empty path, a 19-character modified stamp and the 25-character ctime form.
TEST(HelpTexts, SystemInfoHasTheProgramTheTimeAndTheCtimeForm) {
  SupportConfigInfo info = CollectSupportConfigInfo();
  EXPECT_FALSE(info.programPath.empty());
  EXPECT_EQ(info.versionMajor, 1);
  EXPECT_EQ(info.versionMinor, 16);
  EXPECT_EQ(info.modified.size(), 19u) << info.modified;
  // "Www Mmm dd hh:mm:ss yyyy\n"
  ASSERT_EQ(info.generatedAt.size(), 25u) << info.generatedAt;
  EXPECT_EQ(info.generatedAt.back(), '\n');
  // In "Www Mmm dd hh:mm:ss yyyy\n" the hour starts at 3+1+3+1+2+1 = 11, so index 13 is the colon
  // after it.
  EXPECT_EQ(info.generatedAt[13], ':');
}

// Modal dialogs are answered in place: the hook sees each dialog before it
// would be shown and returns what ShowModal returns.
class DialogHook : public wxModalDialogHook {
 public:
  // Registering in the constructor and unregistering in the destructor tie the hook to its scope,
  // so a hook declared in a test answers the dialogs shown while it lives.
  explicit DialogHook(std::function<int(wxDialog*)> answer) : m_answer(std::move(answer)) { Register(); }
  ~DialogHook() override { Unregister(); }
  // Each title is recorded in order before answering, so a test can check which dialogs came up
  // and in what sequence; the returned value stands in for ShowModal's result.
  int Enter(wxDialog* dialog) override {
    shown.push_back(dialog->GetTitle().utf8_string());
    return m_answer(dialog);
  }
  std::vector<std::string> shown;

 private:
  std::function<int(wxDialog*)> m_answer;
};

// The event goes to the button's own handler, as a click would; the assert makes a missing XRC
// name fail here rather than dereference null.
void Press(wxWindow* dlg, const char* name) {
  wxWindow* button = dlg->FindWindow(XRCID(name));
  ASSERT_NE(button, nullptr) << name;
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

class HelpCommands : public ShellWindow {
 protected:
  void SetUp() override {
    ShellWindow::SetUp();
    // The recorder returns true and keeps each link in opened, so no browser starts; TearDown
    // clears it together with the save chooser.
    SetBrowserLauncher([this](const wxString& url) {
      opened.push_back(url.utf8_string());
      return true;
    });
    RecordMessages();
  }
  void TearDown() override {
    SetBrowserLauncher(nullptr);
    SetSaveFileChooser(nullptr);
    ShellWindow::TearDown();
  }
  std::vector<std::string> opened;
};

TEST_F(HelpCommands, AboutShowsTheVersionAndItsSupportButtonStacksTheSupportDialogOverIt) {
  std::string config, saved, clip;
  const std::string savePath = dir.Path("applinfo.txt");
  // The chooser checks the prompt and filter it is given, then answers with a path in the test's
  // directory.
  SetSaveFileChooser([&savePath](wxWindow*, const wxString& message, const wxString& wildcard) {
    EXPECT_EQ(message, "Save to a file");
    EXPECT_EQ(wildcard, "*.txt");
    return wxString::FromUTF8(savePath.c_str());
  });
  wxDialog* about = nullptr;
  // About comes first, and pressing its support button opens Support while About is still being
  // answered, so the second branch runs nested and expects About as its parent.
  DialogHook hook([&](wxDialog* dlg) {
    if (dlg->GetTitle() == "About") {
      about = dlg;
      EXPECT_EQ(dlg->GetParent(), frame);
      auto* name = dynamic_cast<wxStaticText*>(dlg->FindWindow(XRCID("about_comp_name")));
      EXPECT_TRUE(name && name->GetLabel().StartsWith("Quarnel  1.16 (x64 on "));
      auto* law = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(XRCID("about_copyright_law")));
      EXPECT_TRUE(law && law->GetValue().Contains("copyright"));
      Press(dlg, "about_help_techsupp");
      return wxID_OK;
    }
    EXPECT_EQ(dlg->GetTitle(), "Support");
    EXPECT_EQ(dlg->GetParent(), about);
    EXPECT_EQ(dynamic_cast<wxButton*>(dlg->FindWindow(XRCID("help_emailto")))->GetLabel(), "support@orvenco.example");
    EXPECT_EQ(dynamic_cast<wxButton*>(dlg->FindWindow(XRCID("help_web_home")))->GetLabel(), "www.orvenco.example");
    config = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(XRCID("help_config_info_text")))->GetValue().utf8_string();
    Press(dlg, "help_emailto");
    Press(dlg, "help_web_home");
    Press(dlg, "help_support_cp2clpbrd");
    // If the clipboard cannot be opened, clip stays empty and the comparison below fails.
    if (wxTheClipboard->Open()) {
      wxTextDataObject data;
      if (wxTheClipboard->GetData(data)) clip = data.GetText().utf8_string();
      wxTheClipboard->Close();
    }
    // The file is read back straight after the press, inside the Support answer, so saved holds
    // what that press wrote.
    Press(dlg, "help_support_cp2file");
    std::ifstream in(savePath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    saved = s.str();
    return wxID_OK;
  });
  Command(ID_HELP_ABOUT);
  EXPECT_EQ(hook.shown, (std::vector<std::string>{"About", "Support"}));
  // rfind at position 0 checks that the text begins with the separator followed by the first
  // field.
  EXPECT_EQ(config.rfind(std::string(45, '=') + "\nAppName:", 0), 0u) << config;
  EXPECT_NE(config.find("\nProg.version:1.16\n"), std::string::npos);
  EXPECT_NE(config.find("\nGenerated at:"), std::string::npos);
  EXPECT_EQ(saved, config);
  EXPECT_EQ(clip, config);
  EXPECT_EQ(opened, (std::vector<std::string>{"mailto:support@orvenco.example", "https://www.orvenco.example"}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(HelpCommands, HelpMenuAndToolOpenTheirDialogsAndLinks) {
  // Every dialog here must be a child of the frame, including Support sent from the menu, unlike
  // Support stacked over About.
  DialogHook hook([this](wxDialog* dlg) {
    EXPECT_EQ(dlg->GetParent(), frame);
    return wxID_OK;
  });
  Command(ID_TOOL_HELP);
  Command(ID_HELP_SUPPORT);
  EXPECT_EQ(hook.shown, (std::vector<std::string>{"About", "Support"}));
  Command(ID_HELP_UPGRADE);
  Command(ID_HELP_WEB);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://www.orvenco.example/download", "https://www.orvenco.example"}));
  // Help stays on without a document.
  EXPECT_TRUE(frame->GetToolbar(kTbHelp)->GetToolEnabled(ID_TOOL_HELP));
  for (int id : {ID_HELP_ABOUT, ID_HELP_SUPPORT, ID_HELP_UPGRADE, ID_HELP_WEB}) EXPECT_TRUE(Item(id)->IsEnabled()) << id;
}

// The dialog is built without ShowModal, so its config text control can be handed straight to
// SaveTextCtrlToFile.
TEST_F(HelpCommands, SavingTheConfigurationReportsAFailureAndCancelWritesNothing) {
  CWDlgHelpSupport dlg(frame);
  SetSaveFileChooser([this](wxWindow*, const wxString&, const wxString&) {
    return wxString::FromUTF8(dir.Path("no-such-folder/applinfo.txt").c_str());
  });
  // A path into a folder that does not exist makes the write fail, and that failure is reported as
  // exactly one message starting "Message: ".
  EXPECT_FALSE(SaveTextCtrlToFile(dlg.GetConfigText()));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Message: ", 0), 0u) << messages[0];
  // An empty answer from the chooser counts as cancel: false is returned and no further message is
  // added.
  SetSaveFileChooser([](wxWindow*, const wxString&, const wxString&) { return wxString(); });
  EXPECT_FALSE(SaveTextCtrlToFile(dlg.GetConfigText()));
  EXPECT_EQ(messages.size(), 1u);
  // A null control also yields false.
  EXPECT_FALSE(SaveTextCtrlToFile(nullptr));
}

}  // namespace
