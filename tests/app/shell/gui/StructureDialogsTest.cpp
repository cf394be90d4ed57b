// The structure dialogs as a user meets them, on the real frame: Settings >
// Structures switches the shown structure (title, zoom limits, picture),
// Settings > Hierarchy shows the merged tree and renames, refusals change
// nothing.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

#include "app/shell/MenuIds.h"
#include "support/ShellWindowFixture.h"
#include "document/BriselDoc.h"
#include "document/DlgStructures.h"
#include "layers/DlgLayersSettings.h"
#include "layoutdb/GDSStructure.h"
#include "view/CanvasCommands.h"
#include "view/CanvasLayersDialog.h"
#include "view/CanvasStructureDialogs.h"
#include "view/ExportDialogs.h"

namespace {

// Three top structures of different sizes and layers; BIG places SMALL
// twice, so SMALL is listed too but is no top of the picture.
std::vector<unsigned char> ThreeTops() {
  GdsBuilder g;
  g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
  g.BgnStr().StrName("SMALL").Rect(1, 0, 0, 0, 1000, 1000).EndStr();
  g.BgnStr().StrName("BIG").Rect(2, 0, 0, 0, 400000, 300000);
  g.SRef().SName("SMALL").XY({{0, 0}}).EndEl();
  g.SRef().SName("SMALL").XY({{5000, 0}}).EndEl();
  g.EndStr();
  g.BgnStr().StrName("WIDE").Rect(3, 0, 0, 0, 90000, 3000).Rect(3, 0, 0, 6000, 90000, 9000).EndStr();
  g.EndLib();
  return g.Take();
}

class StructureDialogs : public ShellWindow {
 protected:
  static std::string Label(wxWindow* d, const char* name) {
    auto* t = dynamic_cast<wxStaticText*>(d->FindWindow(XRCID(name)));
    return t ? t->GetLabel().utf8_string() : "(none)";
  }
  // The tree's items depth first as "label/parent-label".
  static std::vector<std::string> Tree(wxWindow* d, const char* name) {
    std::vector<std::string> out;
    auto* tree = dynamic_cast<wxTreeCtrl*>(d->FindWindow(XRCID(name)));
    if (!tree || !tree->GetRootItem().IsOk()) return out;
    std::vector<wxTreeItemId> stack{tree->GetRootItem()};
    while (!stack.empty()) {
      wxTreeItemId id = stack.back();
      stack.pop_back();
      wxTreeItemId parent = tree->GetItemParent(id);
      out.push_back(tree->GetItemText(id).utf8_string() + "/" +
                    (parent.IsOk() ? tree->GetItemText(parent).utf8_string() : std::string("-")));
      std::vector<wxTreeItemId> children;
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = tree->GetFirstChild(id, cookie); c.IsOk(); c = tree->GetNextChild(id, cookie))
        children.push_back(c);
      stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return out;
  }
  std::string Title(CWBriselDoc* doc) { return doc->GetFirstView()->GetFrame()->GetLabel().utf8_string(); }
  static std::vector<std::string> TopNames(CWBriselDoc* doc) {
    std::vector<CGDSStructure*> tops;
    doc->GetTopStructures(tops);
    std::vector<std::string> names;
    for (CGDSStructure* s : tops) names.push_back(s->GetName());
    return names;
  }
};

}  // namespace

TEST_F(StructureDialogs, SwitchingChangesTitleZoomLimitsAndPicture) {
  auto* doc = dynamic_cast<CWBriselDoc*>(Open("three.gds", ThreeTops(), "BIG"));
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  ASSERT_NE(canvas, nullptr);
  const PixelBuffer big = Drawn(canvas);
  const double bigMin = doc->GetMinZoom();
  EXPECT_EQ(Title(doc), "three.gds:BIG");  // the first picture titles the tab

  // Ctrl+R typed on the frame opens the switch dialog on the active row.
  frame->SetFocus();
  Settle();
  wxUIActionSimulator().Char('r', wxMOD_CONTROL);
  Settle(300);
  CWDlgSwitchStructures* d = canvas->GetStructureDialogs().GetSwitcher();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->IsShown());
  EXPECT_EQ(d->GetTitle(), "Structure Selection:three.gds");
  bool labelled = false;  // the label of the hierarchy box
  for (wxWindow* w : d->GetChildren())
    if (auto* t = dynamic_cast<wxStaticText*>(w)) labelled |= t->GetLabel() == "Hierarchy (On/Off)";
  EXPECT_TRUE(labelled);
  EXPECT_EQ(RowTexts(d, "dlg_switch_list_strucs"), (std::vector<std::string>{"SMALL", "BIG", "WIDE"}));
  EXPECT_EQ(Label(d, "switch_structs_title"), "  Structures:3 (#2)");
  EXPECT_TRUE(d->GetInstantClick() && d->GetFitView() && d->GetShowHierarchy());  // 3 rows: hierarchy on
  EXPECT_EQ(Tree(d, "dlg_switch_hier_tree"), (std::vector<std::string>{"BIG/-", "SMALL (2)/BIG"}));
  EXPECT_EQ(Label(d, "switch_strucs_info").substr(0, 37), " 2 ref.structures, 2 hier. levels,\n 2");

  // Instant click: choosing WIDE shows it at once (a choice while the
  // canvas draws would be refused: the tests let each drawing end first).
  RecordMessages();
  Drawn(canvas);
  SelectRow(d, "dlg_switch_list_strucs", "WIDE");
  EXPECT_EQ(std::string(doc->GetActiveTopStructureName()), "WIDE");
  EXPECT_EQ(Title(doc), "three.gds:WIDE");
  EXPECT_NE(doc->GetMinZoom(), bigMin);
  const PixelBuffer wide = Drawn(canvas);
  EXPECT_NE(wide, big);
  EXPECT_EQ(Tree(d, "dlg_switch_hier_tree"), (std::vector<std::string>{"WIDE/-"}));

  // Instant click off: a choice and OK switch nothing ...
  Check(d, "dlg_switch_inst_click", false);
  Drawn(canvas);
  SelectRow(d, "dlg_switch_list_strucs", "SMALL");
  Press(d, wxID_OK);
  EXPECT_FALSE(d->IsShown());
  EXPECT_EQ(std::string(doc->GetActiveTopStructureName()), "WIDE");
  // ... and showing it again resets the options and selects the active row.
  Command(ID_SET_STRUCTURES);
  EXPECT_TRUE(d->GetInstantClick());
  EXPECT_EQ(Label(d, "switch_structs_title"), "  Structures:3 (#3)");
  // Instant click off, a choice, instant click on, OK: the choice is shown.
  Drawn(canvas);
  Check(d, "dlg_switch_inst_click", false);
  Drawn(canvas);
  SelectRow(d, "dlg_switch_list_strucs", "BIG");
  EXPECT_EQ(std::string(doc->GetActiveTopStructureName()), "WIDE");
  Check(d, "dlg_switch_inst_click", true);
  Drawn(canvas);
  Press(d, wxID_OK);
  EXPECT_EQ(std::string(doc->GetActiveTopStructureName()), "BIG");
  EXPECT_EQ(doc->GetMinZoom(), bigMin);
  EXPECT_EQ(Drawn(canvas), big);
  // The depth controls show BIG's two levels.
  EXPECT_EQ(frame->GetDepth(), 2);
  EXPECT_EQ(frame->GetDepthSlider()->GetMax(), 2);

  // Indices outside the top list change nothing.
  const int active = doc->GetActiveTopIndex();
  for (int bad : {-1, static_cast<int>(doc->GetTopList().size())}) {
    EXPECT_FALSE(doc->SetActiveTopStructure(bad, true));
    EXPECT_EQ(doc->GetActiveTopIndex(), active);
    EXPECT_EQ(doc->GetMinZoom(), bigMin);
  }
}

// While the canvas draws, what would change the picture is refused with one
// box each: a row choice and OK of the switch dialog, Preview and OK of the
// layer settings dialog. The edits stay in the dialogs.
namespace {

// HEAVY places 400 x 400 copies of a cell of many large shapes: its drawing
// takes a while.
std::vector<unsigned char> HeavyAndLight() {
  GdsBuilder g;
  g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
  g.BgnStr().StrName("CELL");
  for (int i = 0; i < 40; ++i) g.Rect(1 + i % 4, 0, i * 300, i * 200, i * 300 + 40000, i * 200 + 30000);
  g.EndStr();
  g.BgnStr().StrName("HEAVY");
  g.ARef().SName("CELL").ColRow(400, 400).XY({{0, 0}, {400 * 700, 0}, {0, 400 * 500}}).EndEl();
  g.EndStr();
  g.BgnStr().StrName("LIGHT").Rect(1, 0, 0, 0, 10, 10).EndStr();
  g.EndLib();
  return g.Take();
}

// Makes the canvas draw (5 s at most to start); true once it does.
bool StartDrawing(CWBriselScrWindow* canvas) {
  if (!canvas->IsDrawing()) canvas->ResetBackBuffer();  // a kept picture is drawn anew
  for (int waited = 0; waited < 5000 && !canvas->IsDrawing(); waited += 20) {
    canvas->Refresh();
    Settle(20);
  }
  return canvas->IsDrawing();
}

}  // namespace

TEST_F(StructureDialogs, SwitchingAndApplyingLayersAreRefusedWhileTheCanvasDraws) {
  auto* doc = dynamic_cast<CWBriselDoc*>(Open("heavy.gds", HeavyAndLight(), "HEAVY"));
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  // Opened while the first picture may still be drawn: the row selected at
  // the opening may be refused too.
  RecordMessages();
  Command(ID_SET_STRUCTURES);
  CWDlgSwitchStructures* d = canvas->GetStructureDialogs().GetSwitcher();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(StartDrawing(canvas));
  messages.clear();
  const std::string wait = "Message: Please wait for drawing to finish";
  const std::string titleBefore = Label(d, "switch_structs_title");
  SelectRow(d, "dlg_switch_list_strucs", "LIGHT");
  ASSERT_TRUE(canvas->IsDrawing()) << "the drawing ended too soon for this test";
  // Every refusal shows the box (a row choice may reach the dialog twice).
  auto onlyWaits = [&] {
    for (const std::string& m : messages)
      if (m != wait) return false;
    return !messages.empty();
  };
  EXPECT_TRUE(onlyWaits());
  size_t seen = messages.size();
  EXPECT_EQ(std::string(doc->GetActiveTopStructureName()), "HEAVY");
  EXPECT_EQ(d->GetSelectedStructure(), doc->GetActiveTopStructure());  // the choice was not taken
  EXPECT_EQ(Label(d, "switch_structs_title"), titleBefore);
  // OK with a switch due: the same box, nothing switched.
  Check(d, "dlg_switch_inst_click", false);
  SelectRow(d, "dlg_switch_list_strucs", "LIGHT");
  Check(d, "dlg_switch_inst_click", true);
  Press(d, wxID_OK);  // the choice was refused: nothing is due
  EXPECT_TRUE(onlyWaits());
  EXPECT_EQ(std::string(doc->GetActiveTopStructureName()), "HEAVY");

  // The layer settings dialog: Preview and OK refuse; the edit stays.
  Command(ID_SET_LAYERS);
  CWDlgLayersSettings* layers = canvas->GetLayers().GetDialog();
  ASSERT_NE(layers, nullptr);
  Check(layers, "checkbox_inst_clk_mode", false);
  wxGrid* grid = layers->GetGrid();
  wxGridEvent click(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, 0, kColVisible);
  grid->GetEventHandler()->ProcessEvent(click);
  seen = messages.size();
  Press(layers, wxID_PREVIEW);
  EXPECT_EQ(messages.size(), seen + 1);
  Press(layers, wxID_OK);
  ASSERT_TRUE(canvas->IsDrawing()) << "the drawing ended too soon for this test";
  EXPECT_EQ(messages.size(), seen + 2);
  EXPECT_TRUE(onlyWaits());
  EXPECT_FALSE(layers->IsShown());
  EXPECT_FALSE(layers->IsPreviewed());
  EXPECT_TRUE(FindLayerStatus(doc->GetLayerSet(), 1, 0)->visible);
  // Shown again: the edit that was not applied is offered again.
  Command(ID_SET_LAYERS);
  EXPECT_EQ(canvas->GetLayers().GetDialog(), layers);
  EXPECT_EQ(layers->GetGrid()->GetCellValue(0, kColVisible), "");  // unticked

  // Once the drawing has ended, the choice switches.
  canvas->StopDrawing();
  SelectRow(d, "dlg_switch_list_strucs", "LIGHT");
  EXPECT_EQ(std::string(doc->GetActiveTopStructureName()), "LIGHT");
  EXPECT_EQ(Title(doc), "heavy.gds:LIGHT");
}

// The row the switch dialog selects when it opens is a choice as by a click:
// while the canvas draws it is refused with the box, and the list's current
// row and the dialog's choice stay as they were; the tree and the
// statistics are shown all the same.
TEST_F(StructureDialogs, TheSwitchDialogOpenedWhileTheCanvasDrawsRefusesItsFirstChoice) {
  auto* doc = dynamic_cast<CWBriselDoc*>(Open("heavy.gds", HeavyAndLight(), "HEAVY"));
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  RecordMessages();
  const std::vector<std::string> waitBox{"Message: Please wait for drawing to finish"};
  for (const char* showing : {"first", "again after hiding"}) {
    SCOPED_TRACE(showing);
    ASSERT_TRUE(StartDrawing(canvas));
    messages.clear();
    Command(ID_SET_STRUCTURES);
    ASSERT_TRUE(canvas->IsDrawing()) << "the drawing ended too soon for this test";
    CWDlgSwitchStructures* d = canvas->GetStructureDialogs().GetSwitcher();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->IsShown());
    EXPECT_EQ(messages, waitBox);
    EXPECT_EQ(Label(d, "switch_structs_title"), "  Structures:3 (#0)");
    auto* list = dynamic_cast<wxListCtrl*>(d->FindWindow(XRCID("dlg_switch_list_strucs")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);  // shown selected
    EXPECT_EQ(d->GetSelectedStructure(), doc->GetActiveTopStructure());
    EXPECT_EQ(Tree(d, "dlg_switch_hier_tree"), (std::vector<std::string>{"HEAVY/-", "CELL/HEAVY"}));
    EXPECT_EQ(Label(d, "switch_strucs_info").substr(0, 35), " 1 ref.structures, 2 hier. levels,\n");
    Press(d, wxID_CANCEL);
    canvas->StopDrawing();
  }
  EXPECT_EQ(std::string(doc->GetActiveTopStructureName()), "HEAVY");
}

TEST_F(StructureDialogs, HierarchyDialogRenamesAndRefusals) {
  auto* doc = dynamic_cast<CWBriselDoc*>(Open("three.gds", ThreeTops(), "BIG"));
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  ASSERT_NE(canvas, nullptr);
  std::vector<std::string> messages;
  std::vector<long> styles;
  frame->SetQuestionHook([&](const wxString& message, const wxString& caption, long style) {
    messages.push_back(caption.utf8_string() + "|" + message.utf8_string());
    styles.push_back(style);
    return wxOK;
  });

  Command(ID_SET_HIERARCHY);
  CWDlgStructures* d = canvas->GetStructureDialogs().GetHierarchy();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetTitle(), "Structure Hierarchy:three.gds");
  EXPECT_EQ(Label(d, "hier_structs_title"), "  Structures:3 (#2)");
  EXPECT_EQ(Tree(d, "dlg_hier_tree"), (std::vector<std::string>{"BIG/-", "SMALL (2)/BIG"}));
  EXPECT_EQ(Label(d, "strucs_info").substr(0, 36), " 2 ref.structures,  2 hier. levels\n ");

  // Rename of the placed SMALL through the row's menu command: the row, the
  // tree of BIG, the remote list of names follow; the title stays.
  auto rename = [&](const std::string& row, const std::string& answer) {
    SelectRow(d, "dlg_list_strucs", row);
    DialogAnswers answers;
    answers.Add([answer](wxDialog* prompt) {
      EXPECT_EQ(prompt->GetTitle(), "Rename");
      wxTextCtrl* text = nullptr;
      for (wxWindow* w : prompt->GetChildren())
        if (!text) text = dynamic_cast<wxTextCtrl*>(w);
      ASSERT_NE(text, nullptr);
      text->SetValue(wxString::FromUTF8(answer.c_str()));
      Press(prompt, answer.empty() ? wxID_CANCEL : wxID_OK);
    });
    wxCommandEvent menu(wxEVT_MENU, 313);
    d->GetEventHandler()->ProcessEvent(menu);
    Settle(50);
  };
  const std::string opened = Title(doc);
  rename("SMALL", "LEAF_1");
  EXPECT_EQ(RowTexts(d, "dlg_list_strucs"), (std::vector<std::string>{"LEAF_1", "BIG", "WIDE"}));
  EXPECT_EQ(TopNames(doc), (std::vector<std::string>{"LEAF_1", "BIG", "WIDE"}));
  EXPECT_EQ(Title(doc), opened);
  SelectRow(d, "dlg_list_strucs", "BIG");
  EXPECT_EQ(Tree(d, "dlg_hier_tree"), (std::vector<std::string>{"BIG/-", "LEAF_1 (2)/BIG"}));
  // The active structure's new name reaches the view title.
  rename("BIG", "CHIP_TOP");
  EXPECT_EQ(Title(doc), "three.gds:CHIP_TOP");
  EXPECT_EQ(std::string(doc->GetActiveTopStructureName()), "CHIP_TOP");
  EXPECT_TRUE(messages.empty());

  // Refusals: names in use (its own too), empty, blanks; nothing changes.
  const std::vector<std::string> before = TopNames(doc);
  rename("WIDE", "CHIP_TOP");
  rename("WIDE", "WIDE");
  rename("WIDE", "TWO WORDS");
  rename("WIDE", "");  // cancelled prompt: no message
  EXPECT_EQ(TopNames(doc), before);
  EXPECT_EQ(Title(doc), "three.gds:CHIP_TOP");
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "GDSError|Could not rename!\nStructure with name 'CHIP_TOP' already exists.");
  EXPECT_EQ(messages[1], "GDSError|Could not rename!\nStructure with name 'WIDE' already exists.");
  // The refusal's box: OK, and the icon the toolkit gives such a box.
  EXPECT_EQ(styles[0], long(wxOK));
  EXPECT_EQ(styles[1], long(wxOK));
  EXPECT_EQ(messages[2].substr(0, 7), "Rename|");

  // Hidden and shown again: the list is refilled and the active row chosen.
  Press(d, wxID_CANCEL);
  EXPECT_FALSE(d->IsShown());
  Command(ID_SET_HIERARCHY);
  EXPECT_TRUE(d->IsShown());
  EXPECT_EQ(Label(d, "hier_structs_title"), "  Structures:3 (#2)");
}

// A canvas's dialogs (structures, layers, extraction) go with the canvas;
// the canvas of the next view starts without any and makes its own.
TEST_F(StructureDialogs, ClosingAViewTakesItsDialogsAlong) {
  CWBriselScrWindow* canvas = Canvas(Open("three.gds", ThreeTops(), "BIG"));
  ASSERT_NE(canvas, nullptr);
  WaitDrawn(canvas);
  canvas->GetStructureDialogs().ShowHierarchy();
  canvas->GetStructureDialogs().ShowSwitcher();
  canvas->GetLayers().ShowDialog();
  canvas->GetCommands().ExtractLayout(0, 0, 10, 10);
  Settle();
  wxWeakRef<CWDlgStructures> hierarchy = canvas->GetStructureDialogs().GetHierarchy();
  wxWeakRef<CWDlgSwitchStructures> switcher = canvas->GetStructureDialogs().GetSwitcher();
  wxWeakRef<CWDlgLayersSettings> layers = canvas->GetLayers().GetDialog();
  wxWeakRef<CWDlgExtractLayout> extract = canvas->GetCommands().GetExtractDialog();
  ASSERT_TRUE(hierarchy && switcher && layers && extract);

  manager->CloseDocuments(true);
  Settle();
  EXPECT_FALSE(hierarchy);
  EXPECT_FALSE(switcher);
  EXPECT_FALSE(layers);
  EXPECT_FALSE(extract);

  // Twice: a new canvas may well sit where the old one was.
  for (int round = 0; round < 2; ++round) {
    CWBriselScrWindow* next = Canvas(OpenChip());
    ASSERT_NE(next, nullptr);
    WaitDrawn(next);
    EXPECT_EQ(next->GetStructureDialogs().GetHierarchy(), nullptr);
    EXPECT_EQ(next->GetStructureDialogs().GetSwitcher(), nullptr);
    EXPECT_EQ(next->GetLayers().GetDialog(), nullptr);
    EXPECT_EQ(next->GetCommands().GetExtractDialog(), nullptr);
    next->GetStructureDialogs().ShowSwitcher();
    next->GetLayers().ShowDialog();
    next->GetCommands().ExtractLayout(0, 0, 10, 10);
    Settle();
    ASSERT_NE(next->GetStructureDialogs().GetSwitcher(), nullptr);
    EXPECT_EQ(next->GetStructureDialogs().GetSwitcher()->GetTitle(), "Structure Selection:chip.gds");
    EXPECT_NE(next->GetLayers().GetDialog(), nullptr);
    ASSERT_NE(next->GetCommands().GetExtractDialog(), nullptr);
    EXPECT_EQ(next->GetCommands().GetExtractDialog()->GetHost(), next);
    manager->CloseDocuments(true);
    Settle();
  }
}

namespace {

// Shown again while open, each dialog lists the top structures as they are
// now (a structure made meanwhile included).
TEST_F(StructureDialogs, ShowingAnOpenDialogAgainGivesItAFreshList) {
  auto* doc = dynamic_cast<CWBriselDoc*>(Open("three.gds", ThreeTops(), "BIG"));
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  WaitDrawn(canvas);
  canvas->GetStructureDialogs().ShowHierarchy();
  canvas->GetStructureDialogs().ShowSwitcher();
  Settle();
  auto rows = [](wxWindow* d, const char* list) {
    auto* ctrl = dynamic_cast<wxListCtrl*>(d->FindWindow(XRCID(list)));
    return ctrl ? ctrl->GetItemCount() : -1;
  };
  CWDlgStructures* hierarchy = canvas->GetStructureDialogs().GetHierarchy();
  CWDlgSwitchStructures* switcher = canvas->GetStructureDialogs().GetSwitcher();
  ASSERT_TRUE(hierarchy && switcher);
  ASSERT_TRUE(hierarchy->IsShown() && switcher->IsShown());
  const int before = rows(hierarchy, "dlg_list_strucs");
  ASSERT_GT(before, 0);
  EXPECT_EQ(rows(switcher, "dlg_switch_list_strucs"), before);
  std::string error;
  DataRange range;
  range.Unite(0, 0, 10, 10);
  ASSERT_TRUE(doc->CreateStructure("NEWCELL", range, &error)) << error;
  WaitDrawn(canvas);
  canvas->GetStructureDialogs().ShowHierarchy();
  canvas->GetStructureDialogs().ShowSwitcher();
  Settle();
  EXPECT_EQ(rows(hierarchy, "dlg_list_strucs"), before + 1);
  EXPECT_EQ(rows(switcher, "dlg_switch_list_strucs"), before + 1);
}

// The hierarchy dialog opens with the active structure's row selected where
// it is, without scrolling the list to it.
TEST_F(StructureDialogs, HierarchyDialogSelectsTheActiveRowWithoutScrollingToIt) {
  GdsBuilder g;
  g.Header().BgnLib().LibName("MANY").Units(0.001, 1e-9);
  for (int i = 0; i < 60; ++i) g.BgnStr().StrName(wxString::Format("S%02d", i).ToStdString()).Rect(1, 0, 0, 0, 100, 100).EndStr();
  g.EndLib();
  auto* doc = dynamic_cast<CWBriselDoc*>(Open("many.gds", g.Take(), "S59"));
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  WaitDrawn(canvas);
  frame->Raise();
  frame->SetFocus();
  Settle();
  wxUIActionSimulator().Char('h', wxMOD_CONTROL);
  Settle(300);
  CWDlgStructures* d = canvas->GetStructureDialogs().GetHierarchy();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->IsShown());
  auto* list = dynamic_cast<wxListCtrl*>(d->FindWindow(XRCID("dlg_list_strucs")));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), 60);
  ASSERT_LT(list->GetCountPerPage(), 50);
  EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 59);
  EXPECT_EQ(Label(d, "hier_structs_title"), "  Structures:60 (#60)");
  EXPECT_EQ(list->GetTopItem(), 0);
}

}  // namespace

namespace {

// TOP has a long statistics line (every kind of element, counts of six
// digits, as a real chip's top structures have); SHORT has a short one.
std::vector<unsigned char> LongStatistics() {
  GdsBuilder g;
  g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
  g.BgnStr().StrName("CELL");
  for (int i = 0; i < 10; ++i) {
    g.Rect(1, 0, i * 100, 0, i * 100 + 50, 50);
    g.Path().Layer(2).DataType(0).Width(10).XY({{i * 100, 100}, {i * 100 + 50, 100}}).EndEl();
    g.Text().Layer(3).TextType(0).XY({{i * 100, 200}}).StringRec("T").EndEl();
  }
  g.EndStr();
  g.BgnStr().StrName("TOP");
  for (int i = 0; i < 20000; ++i) g.SRef().SName("CELL").XY({{(i % 200) * 1000, (i / 200) * 1000}}).EndEl();
  g.ARef().SName("CELL").ColRow(2, 2).XY({{0, -2000}, {2000, -2000}, {0, -1000}}).EndEl();
  g.EndStr();
  g.BgnStr().StrName("SHORT").Rect(1, 0, 0, 0, 10, 10).EndStr();
  g.EndLib();
  return g.Take();
}

}  // namespace

// A structure whose statistics line is long (every kind of element, counts
// of six digits): both dialogs open wide enough for the whole line and
// centred on the main window.
TEST_F(StructureDialogs, DialogsOpenCentredWithTheirWholeStatisticsLine) {
  auto* doc = dynamic_cast<CWBriselDoc*>(Open("long.gds", LongStatistics(), "TOP"));
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  WaitDrawn(canvas);
  canvas->GetStructureDialogs().ShowHierarchy();
  canvas->GetStructureDialogs().ShowSwitcher();
  Settle(300);
  const wxRect main = frame->GetScreenRect();
  struct {
    wxDialog* dialog;
    const char* info;
  } shown[] = {{canvas->GetStructureDialogs().GetHierarchy(), "strucs_info"},
               {canvas->GetStructureDialogs().GetSwitcher(), "switch_strucs_info"}};
  for (const auto& s : shown) {
    ASSERT_NE(s.dialog, nullptr);
    SCOPED_TRACE(s.dialog->GetTitle().utf8_string());
    ASSERT_TRUE(s.dialog->IsShown());
    auto* info = dynamic_cast<wxStaticText*>(s.dialog->FindWindow(XRCID(s.info)));
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->GetLabel().Find("num_xy_pairs"), wxNOT_FOUND);
    // The line ends inside the dialog.
    const int right = info->GetScreenPosition().x + info->GetBestSize().x;
    const wxRect client(s.dialog->ClientToScreen(wxPoint(0, 0)), s.dialog->GetClientSize());
    EXPECT_LE(right, client.GetRight()) << info->GetLabel();
    EXPECT_GE(s.dialog->GetSize().x, 400);
    EXPECT_GE(s.dialog->GetSize().y, 400);
    // Centred on the main window.
    const wxRect r = s.dialog->GetScreenRect();
    EXPECT_NEAR(r.x + r.width / 2, main.x + main.width / 2, 10);
    EXPECT_NEAR(r.y + r.height / 2, main.y + main.height / 2, 10);
  }
}

// Each dialog opens centred on the main window at its first showing,
// whichever of the two the user opens first with the keys and whether the
// other was closed meanwhile (Escape), in every open document: the second
// document has its own dialogs.
TEST_F(StructureDialogs, DialogsOpenCentredWhicheverComesFirst) {
  struct Road {
    const char* name;
    char first, second;
  } roads[] = {{"Ctrl+R, Escape, Ctrl+H", 'r', 'h'}, {"Ctrl+H, Escape, Ctrl+R", 'h', 'r'}};
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    for (const char* file : {"one.gds", "two.gds"}) {
      SCOPED_TRACE(file);
      auto* doc = dynamic_cast<CWBriselDoc*>(Open(file, ThreeTops(), "BIG"));
      ASSERT_NE(doc, nullptr);
      CWBriselScrWindow* canvas = Canvas(doc);
      WaitDrawn(canvas);
      CWCanvasStructureDialogs& dialogs = canvas->GetStructureDialogs();
      auto dialog = [&dialogs](char key) -> wxDialog* {
        return key == 'r' ? static_cast<wxDialog*>(dialogs.GetSwitcher()) : dialogs.GetHierarchy();
      };
      for (char key : {road.first, road.second}) {
        frame->Raise();
        frame->SetFocus();
        Settle();
        wxUIActionSimulator().Char(key, wxMOD_CONTROL);
        Settle(300);
        wxDialog* d = dialog(key);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->IsShown());
        const wxRect main = frame->GetScreenRect();
        const wxRect r = d->GetScreenRect();
        EXPECT_NEAR(r.x + r.width / 2, main.x + main.width / 2, 10) << d->GetTitle();
        EXPECT_NEAR(r.y + r.height / 2, main.y + main.height / 2, 10) << d->GetTitle();
        // Escape closes it.
        d->Raise();
        Settle();
        wxUIActionSimulator().Char(WXK_ESCAPE);
        Settle(300);
        EXPECT_FALSE(d->IsShown()) << d->GetTitle();
      }
    }
    manager->CloseDocuments(true);
    Settle();
  }
}

// A dialog sized for a short statistics line keeps a longer one whole when
// another structure is chosen in it.
TEST_F(StructureDialogs, ALongerStatisticsLineStaysWholeAfterAChoice) {
  auto* doc = dynamic_cast<CWBriselDoc*>(Open("long.gds", LongStatistics(), "SHORT"));
  ASSERT_NE(doc, nullptr);
  RecordMessages();
  CWBriselScrWindow* canvas = Canvas(doc);
  WaitDrawn(canvas);
  struct {
    const char* key;
    char command;
    const char* list;
    const char* info;
  } roads[] = {{"hierarchy", 'h', "dlg_list_strucs", "strucs_info"},
               {"switch", 'r', "dlg_switch_list_strucs", "switch_strucs_info"}};
  for (const auto& road : roads) {
    SCOPED_TRACE(road.key);
    frame->Raise();
    frame->SetFocus();
    Settle();
    wxUIActionSimulator().Char(road.command, wxMOD_CONTROL);
    Settle(300);
    CWCanvasStructureDialogs& dialogs = canvas->GetStructureDialogs();
    wxDialog* d = road.command == 'r' ? static_cast<wxDialog*>(dialogs.GetSwitcher()) : dialogs.GetHierarchy();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->IsShown());
    auto* info = dynamic_cast<wxStaticText*>(d->FindWindow(XRCID(road.info)));
    ASSERT_NE(info, nullptr);
    const std::string shortLine = info->GetLabel().utf8_string();
    Drawn(canvas);
    SelectRow(d, road.list, "TOP");
    Drawn(canvas);
    Settle();
    const wxString line = info->GetLabel();
    EXPECT_GT(line.length(), shortLine.length() + 40) << line;
    EXPECT_NE(line.Find("num_xy_pairs"), wxNOT_FOUND);
    // The whole text within the dialog's client area and the display.
    const int right = info->GetScreenPosition().x + info->GetBestSize().x;
    const wxRect client(d->ClientToScreen(wxPoint(0, 0)), d->GetClientSize());
    EXPECT_LE(right, client.GetRight()) << line;
    EXPECT_LE(info->GetBestSize().x, info->GetSize().x) << line;
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(area.Contains(d->GetScreenRect())) << d->GetScreenRect().x << "," << d->GetScreenRect().width;
    Press(d, wxID_CANCEL);
  }
}

namespace {

// S00 to S59, then B, A placing B, and TOP placing A twice: TOP's row is
// far below the first page of the list and its tree has two levels to open.
std::vector<unsigned char> ManyAndATree() {
  GdsBuilder g;
  g.Header().BgnLib().LibName("MANY").Units(0.001, 1e-9);
  for (int i = 0; i < 60; ++i)
    g.BgnStr().StrName(wxString::Format("S%02d", i).ToStdString()).Rect(1, 0, 0, 0, 100, 100).EndStr();
  g.BgnStr().StrName("B").Rect(1, 0, 0, 0, 100, 100).EndStr();
  g.BgnStr().StrName("A");
  g.SRef().SName("B").XY({{0, 0}}).EndEl();
  g.EndStr();
  g.BgnStr().StrName("TOP");
  g.SRef().SName("A").XY({{0, 0}}).EndEl();
  g.SRef().SName("A").XY({{500, 0}}).EndEl();
  g.EndStr();
  g.EndLib();
  return g.Take();
}

// Polls (20 s at most, whatever the machine's load) until the condition holds.
template <class Condition>
bool SettleUntil(Condition done) {
  for (int waited = 0; waited < 20000; waited += 20) {
    if (done()) return true;
    Settle(20);
  }
  return done();
}

}  // namespace

// The key of an open structure dialog, pressed again on the main window,
// only makes the dialog follow the selection: the list stays scrolled where
// the user left it, the opened branches stay open, the switch dialog keeps
// its options, and the active structure's row is selected.
TEST_F(StructureDialogs, TheKeyOfAnOpenDialogOnlyMakesItFollowTheSelection) {
  auto* doc = dynamic_cast<CWBriselDoc*>(Open("many.gds", ManyAndATree(), "TOP"));
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  WaitDrawn(canvas);
  RecordMessages();
  CWCanvasStructureDialogs& dialogs = canvas->GetStructureDialogs();
  struct {
    const char* key;
    char command;
    const char* list;
    const char* tree;
  } roads[] = {{"hierarchy", 'h', "dlg_list_strucs", "dlg_hier_tree"},
               {"switch", 'r', "dlg_switch_list_strucs", "dlg_switch_hier_tree"}};
  for (const auto& road : roads) {
    SCOPED_TRACE(road.key);
    auto dialog = [&]() -> wxDialog* {
      return road.command == 'r' ? static_cast<wxDialog*>(dialogs.GetSwitcher()) : dialogs.GetHierarchy();
    };
    auto press = [&] {
      frame->Raise();
      frame->SetFocus();
      Settle();
      wxUIActionSimulator().Char(road.command, wxMOD_CONTROL);
    };
    press();
    ASSERT_TRUE(SettleUntil([&] { return dialog() && dialog()->IsShown(); }));
    wxDialog* d = dialog();
    Settle(300);
    auto* list = dynamic_cast<wxListCtrl*>(d->FindWindow(XRCID(road.list)));
    auto* tree = dynamic_cast<wxTreeCtrl*>(d->FindWindow(XRCID(road.tree)));
    ASSERT_TRUE(list && tree);
    ASSERT_EQ(list->GetItemCount(), 63);
    ASSERT_LT(list->GetCountPerPage(), 40);
    auto selected = [&] { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); };
    EXPECT_EQ(selected(), 62);

    // The user scrolls the list to its middle, opens TOP and A in the tree,
    // and in the switch dialog turns both options off.
    list->EnsureVisible(10);
    list->EnsureVisible(45);
    Settle();
    const long top = list->GetTopItem();
    ASSERT_GT(top, 0);
    ASSERT_LT(top + list->GetCountPerPage(), 62);  // the active row out of sight
    wxTreeItemId root = tree->GetRootItem();
    ASSERT_TRUE(root.IsOk());
    wxTreeItemIdValue cookie;
    wxTreeItemId a = tree->GetFirstChild(root, cookie);
    ASSERT_TRUE(a.IsOk());
    EXPECT_EQ(tree->GetItemText(a), "A (2)");
    tree->Expand(root);
    tree->Expand(a);
    if (road.command == 'r') {
      Check(d, "dlg_switch_inst_click", false);
      Check(d, "dlg_switch_fit_view", false);
    }

    // The same key again.
    press();
    Settle(300);
    EXPECT_TRUE(d->IsShown());
    EXPECT_EQ(list->GetTopItem(), top);
    EXPECT_EQ(selected(), 62);
    root = tree->GetRootItem();
    ASSERT_TRUE(root.IsOk());
    a = tree->GetFirstChild(root, cookie);
    ASSERT_TRUE(a.IsOk());
    EXPECT_TRUE(tree->IsExpanded(root));
    EXPECT_TRUE(tree->IsExpanded(a));
    if (road.command == 'r') {
      auto* switcher = dialogs.GetSwitcher();
      EXPECT_FALSE(switcher->GetInstantClick());
      EXPECT_FALSE(switcher->GetFitView());
      EXPECT_FALSE(dynamic_cast<wxCheckBox*>(d->FindWindow(XRCID("dlg_switch_inst_click")))->GetValue());
      EXPECT_FALSE(dynamic_cast<wxCheckBox*>(d->FindWindow(XRCID("dlg_switch_fit_view")))->GetValue());
    }

    // Another row chosen in the dialog: the key selects the active one again
    // and shows its tree, the list still where it was.
    SelectRow(d, road.list, "S50");
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), "S50");
    const long chosenTop = list->GetTopItem();
    press();
    EXPECT_TRUE(SettleUntil([&] { return selected() == 62; }));
    Settle(300);
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), "TOP");
    EXPECT_EQ(list->GetTopItem(), chosenTop);
    EXPECT_EQ(std::string(doc->GetActiveTopStructureName()), "TOP");  // nothing switched
    Press(d, wxID_CANCEL);
  }
  EXPECT_TRUE(messages.empty());
}
