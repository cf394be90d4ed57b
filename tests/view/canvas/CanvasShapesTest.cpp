// Shapes drawn on the canvas with the real pointer under the display, on the
// layer selected in a layer grid the test attaches to the frame: a box, a
// polygon, a path and texts go into the active structure, show in the
// picture and are written by the GDSII save; Escape drops a polygon; the
// region mode marks and frames a region and opens the extraction for it. And
// what the selection modes show and refuse: the inside-selection cursor, a
// text's vertex, the context menu of modes 5 and 6 only.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/MenuIds.h"
#include "support/ShellWindowFixture.h"
#include "document/BriselDoc.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "support/GuiTest.h"
#include "view/CanvasCommands.h"
#include "view/CanvasEdit.h"
#include "view/ExportDialogs.h"

namespace {

std::vector<unsigned char> TextChip() {
  GdsBuilder g;
  g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 100000, 50000);
  g.Text().Layer(3).TextType(0).XY({{150000, 25000}}).StringRec("PIN").EndEl();
  g.EndStr();
  g.EndLib();
  return g.Take();
}

class CanvasShapes : public ShellWindow {
 protected:
  void SetUp() override {
    ShellWindow::SetUp();
    RecordMessages();
    doc = dynamic_cast<CWBriselDoc*>(Open("chip.gds", TextChip()));
    ASSERT_NE(doc, nullptr);
    canvas = Canvas(doc);
    ASSERT_NE(canvas, nullptr);
    Drawn(canvas);
    // The layer new shapes go to: 5/0, selected in a grid of the test's own.
    panel = new wxFrame(frame, wxID_ANY, "layers");
    auto* grid = new wxGrid(panel, wxID_ANY);
    grid->CreateGrid(0, 5);
    frame->AttachLayerGrid(grid);
    frame->AddGridLayer(5, 0, true);
    ElementTextBuffer().clear();
    guitest::ClearLog();
  }
  void TearDown() override {
    SetSaveFileChooser(nullptr);
    ElementTextBuffer().clear();
    frame->AttachLayerGrid(nullptr);
    panel->Destroy();
    ShellWindow::TearDown();
  }
  void EditTool(int mode) {
    Command(ID_EDIT_TOOL_FIRST + mode - 5);
    ASSERT_EQ(static_cast<int>(frame->GetMode()), mode);
  }
  wxPoint Screen(PaintPoint p) { return canvas->ClientToScreen(wxPoint(p.x, p.y)); }
  PaintPoint Pixel(double x, double y) {
    PaintPoint p;
    EXPECT_TRUE(canvas->WorldToScreen(x, y, &p));
    return p;
  }
  void Move(PaintPoint p) {
    sim.MouseMove(Screen(p));
    Settle(40);
  }
  void Drag(PaintPoint from, PaintPoint to) {
    Move(from);
    sim.MouseDown();
    Settle(40);
    for (int i = 1; i <= 4; ++i) Move({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    sim.MouseUp();
    Settle(100);
  }
  void Click(PaintPoint p) {
    Move(p);
    sim.MouseClick();
    Settle(60);
  }
  void DoubleClick(PaintPoint p) {
    Move(p);
    sim.MouseDblClick();
    Settle(100);
  }
  // Answers the text prompt as a user does: types into its field, then Return.
  DialogAnswers::Answer TypeInTextPrompt(const std::string& typed) {
    return [this, typed](wxDialog* d) {
      wxTextCtrl* field = nullptr;
      for (wxWindow* child : d->GetChildren())
        if (!field) field = dynamic_cast<wxTextCtrl*>(child);
      ASSERT_NE(field, nullptr);
      Settle(300);
      field->SetFocus();
      Settle(100);
      sim.Text(typed.c_str());
      Settle(100);
      EXPECT_EQ(field->GetValue().utf8_string(), typed);
      sim.Char(WXK_RETURN);
      for (int waited = 0; waited < 3000 && d->IsModal(); waited += 20) Settle(20);
      if (d->IsModal()) {
        ADD_FAILURE() << "Return did not end the prompt";
        d->EndModal(wxID_CANCEL);
      }
    };
  }
  // The elements of the active structure on layer 5.
  std::vector<CGDSElement*> OnLayer5() {
    std::vector<CGDSElement*> out;
    CGDSStructure* top = doc->GetActiveTopStructure();
    for (LayerGroup* g : *top->layerGroups)
      for (CGDSElement* e : g->elems)
        if (e->layer == 5) out.push_back(e);
    return out;
  }
  // Pixels of the picture in a colour.
  static int Count(const PixelBuffer& picture, PaintColour colour) {
    int n = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) n += picture.At(x, y) == colour;
    return n;
  }

  wxUIActionSimulator sim;
  CWBriselDoc* doc = nullptr;
  CWBriselScrWindow* canvas = nullptr;
  wxFrame* panel = nullptr;
};

TEST_F(CanvasShapes, ShapesDrawnInTheFourModesAreInTheStructureThePictureAndTheSavedFile) {
  const PixelBuffer before = Drawn(canvas);
  // A box dragged from (10, 10) to (40, 30) in user units.
  EditTool(7);
  Drag(Pixel(10, 10), Pixel(40, 30));
  std::vector<CGDSElement*> added = OnLayer5();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0]->kind, kElemBoundary);
  EXPECT_EQ(added[0]->GetNumPoints(), 5u);
  // Its outline is in the new picture.
  const PixelBuffer& after = Drawn(canvas);
  int changed = 0;
  for (int y = 0; y < after.Height(); ++y)
    for (int x = 0; x < after.Width(); ++x) changed += after.At(x, y) != before.At(x, y);
  EXPECT_GT(changed, 100);

  // A polygon of three clicks closed by a double click at the fourth corner.
  EditTool(8);
  Click(Pixel(60, 10));
  Click(Pixel(90, 10));
  Click(Pixel(90, 40));
  EXPECT_GE(canvas->GetPointChain().size(), 3u);
  DoubleClick(Pixel(60, 40));
  added = OnLayer5();
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[1]->kind, kElemBoundary);
  EXPECT_EQ(added[1]->GetNumPoints(), 5u);  // four corners and the first again
  EXPECT_TRUE(canvas->GetPointChain().empty());
  EXPECT_FALSE(canvas->IsDragging());

  // A path of two clicks and a double click; Escape in between is no key of
  // the path mode.
  EditTool(9);
  Click(Pixel(10, 45));
  Click(Pixel(50, 45));
  canvas->SetFocus();
  sim.Char(WXK_ESCAPE);
  Settle(100);
  EXPECT_TRUE(canvas->IsDragging());
  EXPECT_EQ(canvas->GetPointChain().size(), 2u);
  DoubleClick(Pixel(50, 5));
  added = OnLayer5();
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[2]->kind, kElemPath);
  EXPECT_EQ(added[2]->GetNumPoints(), 3u);

  // Texts: without a text nothing is placed; then the text tool's prompt,
  // answered by typing, gives the text of one text per click.
  EditTool(10);
  Click(Pixel(20, 20));
  EXPECT_EQ(OnLayer5().size(), 3u);
  {
    DialogAnswers answers;
    answers.Add(TypeInTextPrompt("NET"));
    EXPECT_TRUE(frame->EditToolMayPress(ID_EDIT_TOOL_LAST));
    EXPECT_EQ(answers.titles, std::vector<std::string>{"Text"});
  }
  EXPECT_EQ(ElementTextBuffer(), "NET");
  Click(Pixel(30, 20));
  Click(Pixel(70, 20));
  added = OnLayer5();
  ASSERT_EQ(added.size(), 5u);
  EXPECT_EQ(added[3]->kind, kElemText);
  EXPECT_STREQ(added[4]->GetString(), "NET");
  Drawn(canvas);

  // The save writes them; the file read back has them on layer 5.
  const std::string out = dir.Path("shapes.gds");
  SetSaveFileChooser([&](wxWindow*, const wxString&, const wxString&) { return wxString::FromUTF8(out.c_str()); });
  Command(ID_FILE_SAVE_GDS);
  ASSERT_TRUE(std::filesystem::exists(out));
  wxDocument* reread = nullptr;
  {
    DialogAnswers answers;
    answers.Add(PickInLoadSelection("TOP"));
    reread = manager->CreateDocument(wxString::FromUTF8(out.c_str()), wxDOC_SILENT);
    Settle();
  }
  auto* copy = dynamic_cast<CWBriselDoc*>(reread);
  ASSERT_NE(copy, nullptr);
  std::map<int, int> kinds;
  for (LayerGroup* g : *copy->GetActiveTopStructure()->layerGroups)
    for (CGDSElement* e : g->elems)
      if (e->layer == 5) {
        ++kinds[e->kind];
        if (e->kind == kElemText) {
          EXPECT_STREQ(e->GetString(), "NET");
        }
      }
  EXPECT_EQ(kinds, (std::map<int, int>{{kElemBoundary, 2}, {kElemPath, 1}, {kElemText, 2}}));
}

// The checks of the edit tool bar's drawing tools, called as that bar would:
// a layout and a layer are needed, and the text tool asks for its text.
TEST_F(CanvasShapes, TheDrawingToolsNeedALayoutAndALayerAndTheTextToolAsksItsText) {
  // With a layout and a layer the box, polygon and path tools ask nothing.
  for (int id = ID_EDIT_TOOL_FIRST; id < ID_EDIT_TOOL_LAST; ++id) EXPECT_TRUE(frame->EditToolMayPress(id)) << id;
  EXPECT_FALSE(frame->NoLayoutLoaded());
  // The text prompt: an answer is kept, an empty answer or Cancel empties the
  // buffer and lets no text tool press.
  struct Case {
    const char* typed;
    bool cancel;
    bool pressed;
  };
  for (const Case& c : {Case{"VDD 1", false, true}, Case{"", false, false}, Case{"GND", true, false}}) {
    SCOPED_TRACE(c.typed);
    ElementTextBuffer() = "old";
    DialogAnswers answers;
    if (c.cancel)
      answers.Add([&](wxDialog* d) {
        sim.Text(c.typed);
        Settle(50);
        Press(d, wxID_CANCEL);
      });
    else
      answers.Add(TypeInTextPrompt(c.typed));
    EXPECT_EQ(frame->AskElementText(), c.pressed);
    EXPECT_EQ(ElementTextBuffer(), c.pressed ? c.typed : "");
    ASSERT_EQ(answers.titles, std::vector<std::string>{"Text"});
  }
  // No layer selected: refused before any prompt.
  frame->AttachLayerGrid(nullptr);
  {
    DialogAnswers none;
    EXPECT_TRUE(frame->NoLayoutLoaded());
    EXPECT_FALSE(frame->EditToolMayPress(ID_EDIT_TOOL_LAST));
    EXPECT_TRUE(none.titles.empty());
  }
  EXPECT_TRUE(guitest::LogContains("Need to have some layers!\nPlease add one layer!"));
  EXPECT_TRUE(messages.empty());
  // No layout: the message box, and again no prompt.
  Command(ID_FILE_CLOSE);
  Settle();
  ASSERT_EQ(frame->GetDocumentManager()->GetCurrentView(), nullptr);
  {
    DialogAnswers none;
    EXPECT_TRUE(frame->NoLayoutLoaded());
    EXPECT_FALSE(frame->EditToolMayPress(ID_EDIT_TOOL_FIRST + 2));
    EXPECT_TRUE(none.titles.empty());
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"Message: Please load layout or start a new.",
                                                  "Message: Please load layout or start a new."}));
  // The select and vertex tools need nothing.
  EXPECT_TRUE(frame->EditToolMayPress(ID_EDIT_TOOL_FIRST));
  EXPECT_TRUE(frame->EditToolMayPress(ID_EDIT_TOOL_FIRST + 1));
}

TEST_F(CanvasShapes, EscapeDropsAPolygonAndNothingIsAddedWithoutALayer) {
  EditTool(8);
  Click(Pixel(60, 10));
  Click(Pixel(90, 10));
  ASSERT_TRUE(canvas->IsDragging());
  ASSERT_EQ(canvas->GetPointChain().size(), 2u);
  canvas->SetFocus();
  sim.Char(WXK_ESCAPE);
  Settle(100);
  EXPECT_FALSE(canvas->IsDragging());
  EXPECT_TRUE(canvas->GetPointChain().empty());
  EXPECT_TRUE(OnLayer5().empty());

  // A chain left open when the mode changes holds nothing up.
  Click(Pixel(60, 10));
  Click(Pixel(90, 10));
  ASSERT_TRUE(canvas->IsDragging());
  Command(ID_MODE_ZOOMIN);
  const int entries = canvas->GetViewState().history.Count();
  Drag(Pixel(10, 10), Pixel(40, 30));
  EXPECT_EQ(canvas->GetViewState().history.Count(), entries + 1);
  EXPECT_TRUE(canvas->GetPointChain().empty());
  Drawn(canvas);

  // No layer selected: a box adds nothing and says why.
  frame->AttachLayerGrid(nullptr);
  EditTool(7);
  Drag(Pixel(10, 10), Pixel(40, 30));
  EXPECT_TRUE(OnLayer5().empty());
  EXPECT_TRUE(guitest::LogContains("Need to have some layers!\nPlease add one layer!"));
}

TEST_F(CanvasShapes, TheRegionModeMarksTheRegionOpensTheExtractionAndReturns) {
  Command(ID_MODE_PAN);
  frame->EnterRegionMode();
  ASSERT_EQ(frame->GetMode(), InteractionMode::kModeRegion);
  Drag(Pixel(20, 10), Pixel(60, 40));
  const CBBox* region = doc->GetMarkedRegion();
  ASSERT_NE(region, nullptr);
  EXPECT_NEAR(region->x1, 20, 1);
  EXPECT_NEAR(region->y2, 40, 1);
  EXPECT_EQ(frame->GetMode(), InteractionMode::kModePan);
  CWDlgExtractLayout* extract = canvas->GetCommands().GetExtractDialog();
  ASSERT_NE(extract, nullptr);
  EXPECT_TRUE(extract->IsShown());
  auto field = [&](const char* name) {
    return std::stod(dynamic_cast<wxTextCtrl*>(extract->FindWindow(XRCID(name)))->GetValue().utf8_string());
  };
  EXPECT_NEAR(field("extrlyt_out_width_txtctrl"), 40, 2);
  // The picture frames the region in the ruler colour, 2 pixels wide.
  const PixelBuffer& picture = Drawn(canvas);
  const PaintPoint corner = Pixel(20, 40);
  int red = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) red += picture.At(corner.x + dx + 10, corner.y + dy) == PaintRGB(255, 0, 0);
  EXPECT_GE(red, 2);
  EXPECT_GT(Count(picture, PaintRGB(255, 0, 0)), 100);
  extract->Hide();
}

TEST_F(CanvasShapes, SelectionModesShowTheirCursorRefuseTextVerticesAndOwnTheContextMenu) {
  // Mode 5: over the selection's box the inside-selection cursor.
  EditTool(5);
  const wxSize size = canvas->GetClientSize();
  Drag({2, 2}, {size.x - 3, size.y - 3});
  Drawn(canvas);
  ASSERT_NE(canvas->GetEdit().GetSelection(), nullptr);
  Move(Pixel(50, 25));
  Move(Pixel(51, 25));
  EXPECT_TRUE(canvas->GetCursor().IsSameAs(frame->GetCursorEntry(4)));

  // The context menu opens on a right release in modes 5 and 6 only.
  auto rightClick = [&](PaintPoint p) {
    canvas->GetCommands().SetMenuPixel(wxPoint(-1, -1));
    Move(p);
    // The popup's own loop ends with the Escape key a user would press.
    wxTimer close;
    close.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { sim.Char(WXK_ESCAPE); });
    close.StartOnce(300);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    Settle(500);
    close.Stop();
    return canvas->GetCommands().GetMenuPixel() == wxPoint(p.x, p.y);
  };
  EXPECT_TRUE(rightClick(Pixel(30, 30)));
  Command(ID_MODE_ZOOMIN);
  guitest::PauseBetweenClicks();
  EXPECT_FALSE(rightClick(Pixel(30, 30)));
  Drawn(canvas);

  // Mode 6: the text is picked, but its vertex does not move.
  EditTool(6);
  const PaintPoint pin = Pixel(150, 25);
  Drag(pin, pin);
  Drawn(canvas);
  CSelectCond* sel = canvas->GetEdit().GetSelection();
  ASSERT_NE(sel, nullptr);
  ASSERT_NE(sel->GetFirstElement(), nullptr);
  CGDSElement* text = sel->GetFirstElement();
  ASSERT_EQ(text->kind, kElemText);
  guitest::PauseBetweenClicks();  // a second press on the text, not a double click
  Drag(pin, {pin.x - 40, pin.y + 20});
  EXPECT_EQ(messages, std::vector<std::string>{"Message: Not implemented"});
  EXPECT_EQ(text->UnpackXY()[0], 150000);
  EXPECT_EQ(text->UnpackXY()[1], 25000);
}

}  // namespace
