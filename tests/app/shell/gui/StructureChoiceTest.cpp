// Choosing a structure in the dialogs that ask for one, as a user does it:
// Escape and the close box end the load selection as Cancel; the
// "Choose..." buttons of the go-to and extract dialogs open the structure
// selection, whose OK fills their structure field.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/MenuIds.h"
#include "app/shell/PreferencesSheet.h"
#include "support/ShellWindowFixture.h"
#include "document/BriselDoc.h"
#include "document/DlgStructures.h"
#include "view/CanvasCommands.h"
#include "view/CanvasStructureDialogs.h"
#include "view/ExportDialogs.h"
#include "view/ViewDialogs.h"

namespace {

class StructureChoice : public ShellWindow {
 protected:
  // Ends the modal dialog with the key or the close box and reports whether
  // that ended it as Cancel; a dialog still up after three seconds is ended
  // with OK so the test goes on (and fails).
  static void EndBy(wxDialog* d, bool escape, int* answer) {
    if (escape) {
      wxUIActionSimulator().Char(WXK_ESCAPE);
    } else {
      d->Close();
    }
    for (int waited = 0; waited < 3000 && d->IsModal(); waited += 20) {
      wxTheApp->Yield(true);
      wxMilliSleep(20);
    }
    *answer = d->IsModal() ? wxID_NONE : d->GetReturnCode();
    if (d->IsModal()) d->EndModal(wxID_OK);
  }
  // A real click on the dialog's button.
  static void Click(wxWindow* button) {
    ASSERT_NE(button, nullptr);
    wxUIActionSimulator sim;
    sim.MouseMove(button->GetScreenPosition() + button->GetSize() / 2);
    Settle(50);
    sim.MouseClick();
    Settle(300);
  }
  static std::string Field(wxWindow* d, const char* name) {
    auto* t = dynamic_cast<wxTextCtrl*>(d->FindWindow(XRCID(name)));
    return t ? t->GetValue().utf8_string() : "(none)";
  }
  // The switch dialog shown, LEAF chosen in it (instant click switches to
  // it), then its OK pressed.
  void ChooseLeaf(CWBriselScrWindow* canvas) {
    CWDlgSwitchStructures* s = canvas->GetStructureDialogs().GetSwitcher();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->IsShown());
    // A choice while the canvas draws is refused: the drawing ends first.
    RecordMessages();
    Drawn(canvas);
    SelectRow(s, "dlg_switch_list_strucs", "LEAF");
    Press(s, wxID_OK);
    Settle();
    EXPECT_FALSE(s->IsShown());
  }
};

TEST_F(StructureChoice, EscapeAndTheCloseBoxCancelTheLoadSelection) {
  path = dir.Write("chip.gds", SmallChip());
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "close box");
    int answer = wxID_NONE;
    {
      DialogAnswers answers;
      answers.Add([&](wxDialog* d) { EndBy(d, escape, &answer); });
      EXPECT_EQ(manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT), nullptr);
      EXPECT_TRUE(answers.AllUsed());
    }
    Settle();
    EXPECT_EQ(answer, wxID_CANCEL);
    EXPECT_TRUE(manager->GetDocuments().IsEmpty());
    EXPECT_TRUE(PreselectedNames().empty());
    // With no document open, its commands are off again.
    for (int id : {ID_FILE_CLOSE, ID_FILE_CLOSE_ALL, ID_FILE_SAVE_IMAGE, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
      EXPECT_FALSE(Item(id) && Item(id)->IsEnabled()) << id;
    EXPECT_FALSE(frame->GetToolbar(kTbFile)->GetToolEnabled(ID_TOOL_CLOSE));
    EXPECT_FALSE(frame->GetToolbar(kTbDisplay)->GetToolEnabled(ID_TOOL_FIT));
    EXPECT_FALSE(frame->GetToolbar(kTbNavig)->GetToolEnabled(ID_TOOL_ZOOMIN));
  }
}

// Real keys in the two selections of an open: OK is the default button with
// the first focus (Return presses it) and Escape cancels.
TEST_F(StructureChoice, ReturnPressesOkAndEscapeCancelsBothSelections) {
  path = dir.Write("chip.gds", SmallChip());
  // Types the key into the modal dialog and gives the answer it ended with;
  // one still up after three seconds is ended so that the test goes on.
  auto typeKey = [](wxDialog* d, int key, int* answer) {
    Settle(100);
    wxUIActionSimulator().Char(key);
    for (int waited = 0; waited < 3000 && d->IsModal(); waited += 20) {
      wxTheApp->Yield(true);
      wxMilliSleep(20);
    }
    *answer = d->IsModal() ? wxID_NONE : d->GetReturnCode();
    if (d->IsModal()) d->EndModal(key == WXK_ESCAPE ? wxID_CANCEL : wxID_OK);
  };
  int loadAnswer = wxID_NONE;
  {
    DialogAnswers answers;  // the load selection alone (no scan by default)
    answers.Add([&](wxDialog* d) { typeKey(d, WXK_RETURN, &loadAnswer); });
    EXPECT_NE(manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT), nullptr);
  }
  EXPECT_EQ(loadAnswer, wxID_OK);
  manager->CloseDocuments(true);
  Settle();

  ViewPreferences prefs = frame->GetViewPreferences();
  prefs.skipScan = false;
  frame->SetViewPreferences(prefs);
  int scanAnswer = wxID_NONE;
  {
    DialogAnswers answers;  // Escape in the scan selection ends the open
    answers.Add([&](wxDialog* d) { typeKey(d, WXK_ESCAPE, &scanAnswer); });
    EXPECT_EQ(manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT), nullptr);
    EXPECT_EQ(answers.titles, (std::vector<std::string>{"Read Selection: chip.gds"}));
  }
  EXPECT_EQ(scanAnswer, wxID_CANCEL);
  Settle();
  int scanOk = wxID_NONE, loadOk = wxID_NONE;
  {
    DialogAnswers answers;  // Return in both
    answers.Add([&](wxDialog* d) { typeKey(d, WXK_RETURN, &scanOk); });
    answers.Add([&](wxDialog* d) { typeKey(d, WXK_RETURN, &loadOk); });
    EXPECT_NE(manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT), nullptr);
  }
  EXPECT_EQ(scanOk, wxID_OK);
  EXPECT_EQ(loadOk, wxID_OK);
}

// Choosing by a click on a row gives the list the keys; Return then still
// takes the chosen structure as OK does, in both selections of an open.
TEST_F(StructureChoice, ReturnAfterAClickOnARowTakesThatRow) {
  path = dir.Write("chip.gds", SmallChip());
  ViewPreferences prefs = frame->GetViewPreferences();
  prefs.skipScan = false;
  frame->SetViewPreferences(prefs);
  // A real click on the row showing the name, then Return; the answer the
  // dialog ended with (one still up after three seconds is cancelled).
  auto clickThenReturn = [](wxDialog* d, const char* list, const char* name, int* answer) {
    Settle(100);
    auto* ctrl = dynamic_cast<wxListCtrl*>(d->FindWindow(XRCID(list)));
    ASSERT_NE(ctrl, nullptr);
    const long row = FindRow(d, list, name);
    ASSERT_GE(row, 0);
    wxRect rect;
    ASSERT_TRUE(ctrl->GetItemRect(row, rect));
    wxUIActionSimulator sim;
    sim.MouseMove(ctrl->ClientToScreen(wxPoint(rect.x + 20, rect.y + rect.height / 2)));
    Settle(50);
    sim.MouseClick();
    Settle(200);
    EXPECT_EQ(ctrl->GetItemState(row, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED) << name;
    sim.Char(WXK_RETURN);
    for (int waited = 0; waited < 3000 && d->IsModal(); waited += 20) {
      wxTheApp->Yield(true);
      wxMilliSleep(20);
    }
    *answer = d->IsModal() ? wxID_NONE : d->GetReturnCode();
    if (d->IsModal()) d->EndModal(wxID_CANCEL);
  };
  int scanAnswer = wxID_NONE, loadAnswer = wxID_NONE;
  wxDocument* doc = nullptr;
  {
    DialogAnswers answers;
    answers.Add([&](wxDialog* d) { clickThenReturn(d, "list_strucs2", "LEAF", &scanAnswer); });
    answers.Add([&](wxDialog* d) { clickThenReturn(d, "list_strucs3", "LEAF", &loadAnswer); });
    doc = manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT);
    EXPECT_TRUE(answers.AllUsed());
  }
  EXPECT_EQ(scanAnswer, wxID_OK);
  EXPECT_EQ(loadAnswer, wxID_OK);
  auto* brisel = dynamic_cast<CWBriselDoc*>(doc);
  ASSERT_NE(brisel, nullptr);
  // Only LEAF was read (the scan's choice) and it is shown.
  EXPECT_STREQ(brisel->GetActiveTopStructureName(), "LEAF");
  EXPECT_EQ(brisel->GetTopList().size(), 1u);
}

TEST_F(StructureChoice, GoToChooseFillsTheStructureField) {
  auto* doc = dynamic_cast<CWBriselDoc*>(OpenChip());
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  WaitDrawn(canvas);
  Command(ID_VIEW_GOTO);
  CWDlgGoToLocation* go = canvas->GetGoToDialog();
  ASSERT_NE(go, nullptr);
  // 300 x 300 asked for; the layout's fields need more width.
  EXPECT_EQ(go->GetSize().GetHeight(), 300);
  EXPECT_EQ(Field(go, "gotoloc_struc_name"), "TOP");
  // The labels the layout gives the fields.
  std::vector<std::string> labels;
  std::vector<wxWindow*> todo(go->GetChildren().begin(), go->GetChildren().end());
  while (!todo.empty()) {
    wxWindow* w = todo.back();
    todo.pop_back();
    if (auto* t = dynamic_cast<wxStaticText*>(w)) labels.push_back(t->GetLabel().utf8_string());
    todo.insert(todo.end(), w->GetChildren().begin(), w->GetChildren().end());
  }
  for (const char* label : {"      Name: ", "         X: ", "             Y: ", "   Width: ", "   Height: "})
    EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << '"' << label << '"';

  Click(go->FindWindow(XRCID("dlggotloc_struc_choose_btn")));
  ChooseLeaf(canvas);
  EXPECT_STREQ(doc->GetActiveTopStructureName(), "LEAF");
  EXPECT_EQ(Field(go, "gotoloc_struc_name"), "LEAF");
}

TEST_F(StructureChoice, ExtractChooseFillsTheStructureField) {
  auto* doc = dynamic_cast<CWBriselDoc*>(OpenChip());
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  WaitDrawn(canvas);
  canvas->GetCommands().ExtractLayout(0, 0, 10, 10);
  Settle();
  CWDlgExtractLayout* extract = canvas->GetCommands().GetExtractDialog();
  ASSERT_NE(extract, nullptr);
  EXPECT_EQ(Field(extract, "extrlyt_out_struc_name"), "TOP");
  Click(extract->FindWindow(XRCID("extrlyt_out_struc_choose_btn")));
  ChooseLeaf(canvas);
  EXPECT_EQ(Field(extract, "extrlyt_out_struc_name"), "LEAF");
}

}  // namespace
