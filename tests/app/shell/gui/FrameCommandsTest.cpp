// The frame commands no menu item, tool or key sends, sent as the events
// they are: the insert-cell command (1038) with and without a document, the
// save as GDSII (208), the add-file command (1000) and the legacy tool bar
// (225), each in the frame's command table.
#include <gtest/gtest.h>
#include <wx/aui/aui.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "app/shell/MenuIds.h"
#include "support/ShellWindowFixture.h"
#include "document/BriselDoc.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "support/GuiTest.h"
#include "view/CanvasCommands.h"

namespace {

class FrameCommands : public ShellWindow {
 protected:
  void TearDown() override {
    SetSaveFileChooser(nullptr);
    ShellWindow::TearDown();
  }
  static std::vector<std::string> TopNames(CWBriselDoc* doc) {
    std::vector<std::string> names;
    for (const TopStructureEntry& e : doc->GetTopList()) names.push_back(e.structure ? e.structure->GetName() : "-");
    return names;
  }
  // Command 1000 answered with the path (empty: cancelled).
  void AddFile(const std::string& answer) {
    frame->SetOpenFileChooser([this, answer](wxWindow*, const wxString& message, const wxString&) {
      asked.push_back(message.utf8_string());
      return wxString::FromUTF8(answer.c_str());
    });
    Command(ID_ADD_FILE);
  }
  std::vector<std::string> asked;
};

TEST_F(FrameCommands, TheCommandsNothingSendsAreInTheTable) {
  for (int id : {ID_ADD_FILE, ID_FILE_SAVE_GDS, ID_VIEW_TOOLBAR, ID_INSERT_CELL})
    EXPECT_TRUE(frame->ServesCommand(id)) << id;
  // The legacy tool bar is not built: its command changes no pane.
  std::vector<bool> shown;
  for (size_t i = 0; i < frame->GetDockingManager().GetAllPanes().GetCount(); ++i)
    shown.push_back(frame->GetDockingManager().GetAllPanes()[i].IsShown());
  Command(ID_VIEW_TOOLBAR);
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(frame->GetDockingManager().GetAllPanes()[i].IsShown(), shown[i]);
  // Nor are the undo and redo tools.
  frame->EnableEditTools(true, true);
  for (int pane = 0; pane < kToolbarCount; ++pane)
    EXPECT_EQ(frame->GetToolbar(static_cast<ToolbarPane>(pane))->FindTool(ID_TOOL_UNDO), nullptr);
}

TEST_F(FrameCommands, SaveAsGdsWritesTheActiveLibrary) {
  std::vector<std::string> asked;
  SetSaveFileChooser([&](wxWindow*, const wxString& message, const wxString&) {
    asked.push_back(message.utf8_string());
    return wxString::FromUTF8(dir.Path("saved.gds").c_str());
  });
  Command(ID_FILE_SAVE_GDS);  // no document: nothing asked
  EXPECT_TRUE(asked.empty());
  ASSERT_NE(OpenChip(), nullptr);
  Command(ID_FILE_SAVE_GDS);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(wxFileExists(wxString::FromUTF8(dir.Path("saved.gds").c_str())));
  EXPECT_GT(wxFileName::GetSize(wxString::FromUTF8(dir.Path("saved.gds").c_str())), 100);
}

TEST_F(FrameCommands, AddFileJoinsAnotherLayoutToTheActiveDocument) {
  AddFile(dir.Path("none.gds"));  // no document: nothing asked
  EXPECT_TRUE(asked.empty());
  auto* doc = dynamic_cast<CWBriselDoc*>(OpenChip());
  ASSERT_NE(doc, nullptr);
  WaitDrawn(Canvas(doc));
  ASSERT_EQ(TopNames(doc), (std::vector<std::string>{"TOP", "LEAF"}));

  // Cancelled: nothing changes.
  AddFile("");
  EXPECT_EQ(asked, std::vector<std::string>{"Choose layout file"});
  EXPECT_EQ(TopNames(doc).size(), 2u);

  GdsBuilder extra;
  extra.Header().BgnLib().LibName("MORE").Units(0.001, 1e-9);
  extra.BgnStr().StrName("EXTRA").Rect(7, 3, 0, 0, 5000, 5000).EndStr();
  extra.EndLib();
  AddFile(dir.Write("more.gds", extra.Take()));
  EXPECT_EQ(TopNames(doc), (std::vector<std::string>{"TOP", "LEAF", "EXTRA"}));
  EXPECT_EQ(doc->GetDataRanges().size(), 3u);
  EXPECT_EQ(doc->GetLayerSet().count(LayerMapKey(7, 3)), 1u);
  EXPECT_STREQ(doc->GetActiveTopStructureName(), "TOP");
  // The added structure can be shown.
  ASSERT_TRUE(doc->SetActiveTopStructure(2, true));
  WaitDrawn(Canvas(doc));
  ASSERT_NE(doc->GetDataRange(), nullptr);
  EXPECT_FALSE(doc->GetDataRange()->IsEmpty());

  // Other units, or a file that is no GDSII file: reported, nothing added.
  GdsBuilder other;
  other.Header().BgnLib().LibName("OTHER").Units(0.01, 1e-8);
  other.BgnStr().StrName("ELSE").Rect(1, 0, 0, 0, 10, 10).EndStr();
  other.EndLib();
  guitest::ClearLog();
  AddFile(dir.Write("other.gds", other.Take()));
  EXPECT_TRUE(guitest::LogContains("do not match")) ;
  guitest::ClearLog();
  AddFile(dir.Write("notes.txt", std::vector<unsigned char>(40, 'x')));
  EXPECT_TRUE(guitest::LogContains("Unsupported file type"));
  EXPECT_EQ(TopNames(doc).size(), 3u);
}

TEST_F(FrameCommands, InsertCellOpensTheDialogOnTheDocumentOrMakesAnEmptyOne) {
  auto* doc = dynamic_cast<CWBriselDoc*>(OpenChip());
  ASSERT_NE(doc, nullptr);
  WaitDrawn(Canvas(doc));
  {
    DialogAnswers answers;
    bool disabled = false;
    answers.Add([](wxDialog* d) {
      EXPECT_EQ(d->GetTitle(), "Insert Cell/Structure");
      auto* name = dynamic_cast<wxTextCtrl*>(d->FindWindow(XRCID("dlg_insert_new_cell_name_txt")));
      ASSERT_NE(name, nullptr);
      name->SetValue("FRESH");
      wxCommandEvent next(wxEVT_BUTTON, XRCID("dlg_insert_new_cell_name_btn"));
      d->GetEventHandler()->ProcessEvent(next);
    });
    // The new-cell dialog: the layout has a library, its units and view
    // size cannot be changed there.
    answers.Add([&disabled](wxDialog* d) {
      EXPECT_EQ(d->GetTitle(), "New Cell");
      disabled = true;
      for (const char* field : {"newcell_numdbunits", "newcell_sizedbunits", "newcell_view_width", "newcell_view_height"}) {
        wxWindow* w = d->FindWindow(XRCID(field));
        ASSERT_NE(w, nullptr) << field;
        disabled &= !w->IsEnabled();
      }
      EXPECT_TRUE(d->FindWindow(XRCID("newcell_struc_name"))->IsEnabled());
      Press(d, wxID_CANCEL);
    });
    Command(ID_INSERT_CELL);
    EXPECT_TRUE(answers.AllUsed());
    EXPECT_TRUE(disabled);
  }
  EXPECT_EQ(doc->GetTopList().size(), 2u);  // cancelled: no new structure

  // Without a document: a new, empty one (its kind chosen by the user).
  manager->CloseDocuments(true);
  Settle();
  {
    DialogAnswers answers;
    answers.Add([](wxDialog* d) { Press(d, wxID_OK); });
    Command(ID_INSERT_CELL);
  }
  Settle();
  ASSERT_EQ(manager->GetDocuments().GetCount(), 1u);
  auto* made = dynamic_cast<CWBriselDoc*>(manager->GetCurrentDocument());
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->IsLoaded());
  EXPECT_EQ(made->GetFilePath(), nullptr);
  EXPECT_TRUE(Item(ID_FILE_CLOSE)->IsEnabled());

  // The new document takes a new cell, in the units the user gives.
  RecordMessages();
  {
    DialogAnswers answers;
    answers.Add([](wxDialog* d) {
      dynamic_cast<wxTextCtrl*>(d->FindWindow(XRCID("dlg_insert_new_cell_name_txt")))->SetValue("NEWTOP");
      wxCommandEvent next(wxEVT_BUTTON, XRCID("dlg_insert_new_cell_name_btn"));
      d->GetEventHandler()->ProcessEvent(next);
    });
    answers.Add([](wxDialog* d) {
      wxWindow* units = d->FindWindow(XRCID("newcell_numdbunits"));
      ASSERT_NE(units, nullptr);
      EXPECT_TRUE(units->IsEnabled());
      dynamic_cast<wxTextCtrl*>(units)->SetValue("0.01");
      dynamic_cast<wxTextCtrl*>(d->FindWindow(XRCID("newcell_view_width")))->SetValue("500");
      dynamic_cast<wxTextCtrl*>(d->FindWindow(XRCID("newcell_view_height")))->SetValue("300");
      Press(d, wxID_OK);
    });
    Command(ID_INSERT_CELL);
    EXPECT_TRUE(answers.AllUsed());
  }
  Settle();
  EXPECT_TRUE(messages.empty()) << messages[0];
  ASSERT_NE(made->GetLib(), nullptr);
  EXPECT_DOUBLE_EQ(made->GetLib()->userUnits, 0.01);
  EXPECT_DOUBLE_EQ(made->GetUserUnits(), 0.01);
  EXPECT_STREQ(made->GetActiveTopStructureName(), "NEWTOP");
  EXPECT_TRUE(made->IsLoaded());
  manager->CloseDocuments(true);
  Settle();
}

}  // namespace
