// The layer settings dialog on an open layout under a display: grid clicks,
// the patterns and colours dialog, Preview, OK and Cancel change what the
// canvas draws; reading and writing the layers file.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/docview.h>
#include <wx/weakref.h>
#include <wx/xrc/xmlres.h>

#include <fstream>
#include <map>
#include <sstream>

#include "XRC_resource/DialogResources.h"
#include "app/shell/BriselApp.h"
#include "app/shell/MainFrame.h"
#include "document/BriselDoc.h"
#include "layers/gui/FocusedWindow.h"
#include "layers/DlgLayersSettings.h"
#include "layers/DlgLineType.h"
#include "layers/DlgPatternsColors.h"
#include "support/DialogAnswers.h"
#include "support/GdsBuilder.h"
#include "support/TempDir.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"
#include "view/CanvasLayersDialog.h"

namespace {

void Flush() {
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

using Rgb = uint32_t;
constexpr Rgb RGB(unsigned r, unsigned g, unsigned b) { return (r << 16) | (g << 8) | b; }
// The canvas ANDs the layers' colours into its light grey background: the
// default colours of layers 1 and 2, and red, as they appear there.
constexpr Rgb OnGrey(Rgb c) { return c & 0xC0C0C0; }
constexpr Rgb kLayer1 = OnGrey(RGB(165, 42, 0));
constexpr Rgb kLayer2 = OnGrey(RGB(0, 64, 64));
constexpr Rgb kRed = OnGrey(RGB(255, 0, 0));

// TOP: a 100 x 50 rectangle on layer 1 and a 20 x 20 one on layer 2.
std::vector<unsigned char> TwoLayerChip() {
  GdsBuilder g;
  g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 100000, 50000).Rect(2, 0, 10000, 10000, 30000, 30000).EndStr();
  g.EndLib();
  return g.Take();
}

class LayersDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDialogResources();
    manager = new wxDocManager;
    RegisterLayoutTemplates(manager);
    frame = CreateMainFrame(manager);
    // The origin mark's colour is layer 1's on the grey background.
    frame->SetDrawOrigin(false);
    frame->SetQuestionHook([this](const wxString& message, const wxString& caption, long) {
      boxes.push_back(caption.utf8_string() + "|" + message.utf8_string());
      return wxOK;
    });
    path = dir.Write("chip.gds", TwoLayerChip());
    {
      DialogAnswers answers;  // the load selection: the first row
      answers.Add([](wxDialog* d) { Press(d, wxID_OK); });
      doc = dynamic_cast<CWBriselDoc*>(manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT));
    }
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CWBriselView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    canvas = view->GetCanvas();
    // Pictures drawn on this thread, at once (the drawing thread has tests
    // of its own).
    if (canvas) canvas->SetProgressive(false);
    ASSERT_NE(canvas, nullptr);
    canvas->SetSize(400, 300);
    Flush();  // the loading's progress dialog goes now, not inside a modal run
  }
  void TearDown() override {
    // The canvas's dialog goes with the canvas.
    wxWeakRef<CWDlgLayersSettings> dialog = canvas ? canvas->GetLayers().GetDialog() : nullptr;
    manager->CloseDocuments(true);
    Flush();
    EXPECT_EQ(dialog.get(), nullptr);
    delete frame;
    Flush();
    delete manager;
  }

  // Pixels of the canvas's picture by colour, drawn anew when it was dropped.
  std::map<Rgb, int> Picture() {
    canvas->SetSize(400, 300);
    wxBitmap target(400, 300);
    {
      wxMemoryDC dc(target);
      canvas->OnDraw(dc);
    }
    EXPECT_TRUE(canvas->HasKeptPicture());
    wxImage image = canvas->GetKeptPicture().ConvertToImage();
    std::map<Rgb, int> counts;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) ++counts[RGB(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y))];
    return counts;
  }

  // "&Layers..." (Ctrl+L) sent to the main frame.
  CWDlgLayersSettings* Open() {
    wxCommandEvent command(wxEVT_MENU, 263);
    frame->GetEventHandler()->ProcessEvent(command);
    CWDlgLayersSettings* dialog = canvas->GetLayers().GetDialog();
    EXPECT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog && dialog->IsShown());
    return dialog;
  }

  static void SendGrid(CWDlgLayersSettings* dialog, wxEventType type, int row, int col) {
    wxGrid* grid = dialog->GetGrid();
    wxGridEvent event(grid->GetId(), type, grid, row, col);
    grid->GetEventHandler()->ProcessEvent(event);
  }
  static void Press(wxWindow* dialog, int id) {
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  static void Tick(wxWindow* dialog, const char* name, bool on) {
    auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(XRCID(name)));
    ASSERT_NE(box, nullptr) << name;
    box->SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(on);
    box->GetEventHandler()->ProcessEvent(click);
  }
  LayerStatus& DocLayer(int16_t layer) { return *FindLayerStatus(doc->GetLayerSet(), layer, 0); }

  TempDir dir;
  std::string path;
  wxDocManager* manager = nullptr;
  CWMainFrame* frame = nullptr;
  CWBriselDoc* doc = nullptr;
  CWBriselScrWindow* canvas = nullptr;
  std::vector<std::string> boxes;
};

TEST_F(LayersDialog, ShowsOneRowPerLayerAndHidingALayerTakesItsPixels) {
  std::map<Rgb, int> before = Picture();
  ASSERT_GT(before[kLayer1], 100);
  ASSERT_GT(before[kLayer2], 20);

  CWDlgLayersSettings* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTitle(), "Layers:chip.gds");
  wxGrid* grid = dialog->GetGrid();
  ASSERT_EQ(grid->GetNumberRows(), 2);
  EXPECT_EQ(grid->GetNumberCols(), 8);
  EXPECT_EQ(grid->GetColLabelValue(3), "Fill Solid Color");
  EXPECT_EQ(grid->GetCellValue(0, 1), "1");
  EXPECT_EQ(grid->GetCellValue(1, 1), "2");
  EXPECT_EQ(grid->GetCellValue(0, 0), "1");

  // A click on the Visible cell of layer 1: with Instant View the canvas
  // draws again at once, without the layer.
  SendGrid(dialog, wxEVT_GRID_CELL_LEFT_CLICK, 0, kColVisible);
  EXPECT_EQ(grid->GetCellValue(0, 0), "");
  EXPECT_FALSE(DocLayer(1).visible);
  EXPECT_FALSE(canvas->HasKeptPicture());
  std::map<Rgb, int> after = Picture();
  EXPECT_EQ(after[kLayer1], 0);
  EXPECT_EQ(after[kLayer2], before[kLayer2]);

  // A click on a layer number selects it and changes nothing.
  SendGrid(dialog, wxEVT_GRID_CELL_LEFT_CLICK, 1, kColLayer);
  EXPECT_TRUE(DocLayer(2).visible);

  // OK hides the dialog; the next show keeps the dialog's own copy and
  // does not read the document again.
  Press(dialog, wxID_OK);
  EXPECT_FALSE(dialog->IsShown());
  DocLayer(2).description = "changed elsewhere";
  EXPECT_EQ(Open(), dialog);
  EXPECT_EQ(grid->GetCellValue(1, kColDescription), "");
  Press(dialog, wxID_OK);
}

TEST_F(LayersDialog, ANewFillColourChosenInThePatternsDialogShowsInThePicture) {
  CWDlgLayersSettings* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  // Filled shapes: Fill Solid All turns Outline All off and applies.
  Tick(dialog, "checkbox_fillsolid_all", true);
  EXPECT_FALSE(canvas->GetOutlineOnly());
  EXPECT_TRUE(DocLayer(1).fillSolid);
  const int filled = Picture()[kLayer1];
  EXPECT_GT(filled, 1000);

  // A double click on layer 1's fill sample opens the patterns and colours
  // dialog; a click on the red palette row (16) and OK take it over.
  bool ran = false;
  wxTheApp->CallAfter([&] {
    CWDlgPatternsColors* patterns = dialog->GetPatternsDialog();
    ASSERT_NE(patterns, nullptr);
    ran = true;
    EXPECT_EQ(patterns->GetTitle(), "Layer Patterns and Colors");
    wxGrid* colours = patterns->GetColorGrid();
    ASSERT_EQ(colours->GetNumberRows(), 40);
    EXPECT_EQ(patterns->GetPatternGrid()->GetNumberRows(), 22);
    wxGridEvent click(colours->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, colours, 16, 0);
    colours->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(patterns->editedStatus->fillColor.red, 255);
    // The preview drawn again, to the size of its own button: the button
    // needs exactly the room it has for it.
    wxBitmapButton* preview = patterns->GetPreviewButton();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetBestSize(), preview->GetClientSize());
    EXPECT_GT(patterns->GetPreviewBitmap().GetWidth(), 0);
    Press(patterns, wxID_OK);
  });
  SendGrid(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 0, kColFillColor);
  EXPECT_TRUE(ran);
  EXPECT_EQ(dialog->GetPatternsDialog(), nullptr);
  EXPECT_TRUE(DocLayer(1).fillColor.SameRgb(LayerColour::Rgb(255, 0, 0)));
  std::map<Rgb, int> after = Picture();
  EXPECT_GT(after[kRed], 1000);
  EXPECT_LT(after[kLayer1], filled / 2);  // the outline keeps its colour

  // The line type chooser opens over the line type button, as wide as the
  // button and 200 pixels high; closed with its close box it changes nothing.
  bool chose = false;
  wxTheApp->CallAfter([&] {
    CWDlgPatternsColors* patterns = dialog->GetPatternsDialog();
    ASSERT_NE(patterns, nullptr);
    wxWindow* button = patterns->GetLineTypeButton();
    ASSERT_NE(button, nullptr);
    const wxPoint origin = button->ClientToScreen(wxPoint(0, 0));
    const uint32_t type = patterns->editedStatus->outlineType;
    wxTheApp->CallAfter([&, origin, button] {
      CWDlgLineType* chooser = nullptr;
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* c = dynamic_cast<CWDlgLineType*>(w); c && c->IsShown()) chooser = c;
      ASSERT_NE(chooser, nullptr);
      chose = true;
      for (int i = 0; i < 200 && chooser->GetScreenPosition() != origin; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
      }
      EXPECT_EQ(chooser->GetScreenPosition(), origin);
      EXPECT_EQ(chooser->GetSize(), wxSize(button->GetClientSize().x, 200));
      chooser->Close();
    });
    Press(patterns, button->GetId());
    EXPECT_EQ(patterns->editedStatus->outlineType, type);
    Press(patterns, wxID_CANCEL);
  });
  SendGrid(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 0, kColFillColor);
  EXPECT_TRUE(chose);

  // Cancel in the patterns dialog changes nothing.
  wxTheApp->CallAfter([&] {
    CWDlgPatternsColors* patterns = dialog->GetPatternsDialog();
    ASSERT_NE(patterns, nullptr);
    wxGrid* colours = patterns->GetColorGrid();
    wxGridEvent click(colours->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, colours, 13, 0);
    colours->GetEventHandler()->ProcessEvent(click);
    Press(patterns, wxID_CANCEL);
  });
  SendGrid(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 0, kColLayer);
  EXPECT_TRUE(DocLayer(1).fillColor.SameRgb(LayerColour::Rgb(255, 0, 0)));
}

TEST_F(LayersDialog, CancelAfterAPreviewRestoresTheLayersAndThePicture) {
  std::map<Rgb, int> original = Picture();
  LayerStatus saved1, saved2;
  saved1.Assign(DocLayer(1));
  saved2.Assign(DocLayer(2));

  CWDlgLayersSettings* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  Tick(dialog, "checkbox_inst_clk_mode", false);
  SendGrid(dialog, wxEVT_GRID_CELL_LEFT_CLICK, 1, kColVisible);
  SendGrid(dialog, wxEVT_GRID_CELL_LEFT_CLICK, 0, kColDrawHatch);
  EXPECT_TRUE(DocLayer(2).visible);  // nothing applied yet
  Press(dialog, wxID_PREVIEW);
  EXPECT_FALSE(DocLayer(2).visible);
  EXPECT_TRUE(DocLayer(1).drawHatch);
  EXPECT_FALSE(canvas->GetOutlineOnly());
  EXPECT_EQ(Picture()[kLayer2], 0);
  EXPECT_TRUE(dialog->IsPreviewed());

  // More edits, then Cancel: back to the state when the dialog was shown.
  SendGrid(dialog, wxEVT_GRID_CELL_LEFT_CLICK, 0, kColVisible);
  Press(dialog, wxID_CANCEL);
  EXPECT_EQ(canvas->GetLayers().GetDialog(), nullptr);
  EXPECT_TRUE(DocLayer(1).IsEqual(saved1));
  EXPECT_TRUE(DocLayer(2).IsEqual(saved2));
  EXPECT_TRUE(canvas->GetOutlineOnly());
  EXPECT_EQ(Picture(), original);
  Flush();

  // The next "&Layers..." builds a fresh dialog from the document.
  CWDlgLayersSettings* again = Open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetGrid()->GetCellValue(1, kColVisible), "1");
  Press(again, wxID_CANCEL);  // without a preview: only hidden
  EXPECT_EQ(canvas->GetLayers().GetDialog(), again);
  EXPECT_FALSE(again->IsShown());
}

// Cancel without a preview only hides the dialog: the window the user had
// active (here one standing for a 3D view) stays active, the main window is
// not brought forward. After a preview, Cancel restores and brings the main
// window forward.
TEST_F(LayersDialog, CancelWithoutAPreviewLeavesTheActiveWindowAsItWas) {
  frame->Show();
  auto* other = new wxFrame(nullptr, wxID_ANY, "3D View");
  other->Show();
  Flush();
  CWDlgLayersSettings* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  other->Raise();
  const std::string active = FocusedWindowTitle();
  ASSERT_EQ(active, "3D View");
  Press(dialog, wxID_CANCEL);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(canvas->GetLayers().GetDialog(), dialog);
  EXPECT_EQ(FocusedWindowTitle(), active);

  // With a preview: the layers are restored and the main window comes forward.
  dialog = Open();
  ASSERT_NE(dialog, nullptr);
  Tick(dialog, "checkbox_inst_clk_mode", false);
  Press(dialog, wxID_PREVIEW);
  other->Raise();
  ASSERT_EQ(FocusedWindowTitle(), "3D View");
  Press(dialog, wxID_CANCEL);
  EXPECT_EQ(FocusedWindowTitle(), frame->GetTitle().utf8_string());
  other->Destroy();
  Flush();
}

TEST_F(LayersDialog, LayersFileRoundTripsAndAFileWithoutGoodRowsChangesNothing) {
  CWDlgLayersSettings* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  std::string chosen;
  dialog->fileChooser = [&chosen](wxWindow*, bool) { return wxString::FromUTF8(chosen); };

  // Write the layers with layer 2 hidden and a description.
  Tick(dialog, "checkbox_inst_clk_mode", false);
  SendGrid(dialog, wxEVT_GRID_CELL_LEFT_CLICK, 1, kColVisible);
  chosen = dir.Path("layers.csv");
  Press(dialog, XRCID("btn_write_layers"));
  std::ifstream written(chosen);
  std::stringstream text;
  text << written.rdbuf();
  EXPECT_EQ(text.str(),
            "Visible, Layer#, DataType, Fill Solid Color, Draw Hatch, Fill Color, Fill Pattern Id,"
            "Outline Color, Outline Type, Outline Width, Description\n"
            "1,1,0,0,0,165 42 0,1,165 42 0,100,1,\n"
            "0,2,0,0,0,0 64 64,2,0 64 64,100,1,\n");
  EXPECT_TRUE(DocLayer(2).visible);  // writing applies nothing

  // A file without a row that can be read: its message with the line
  // number, and nothing changes.
  chosen = dir.Path("broken.csv");
  std::ofstream(chosen) << "1,1,0,0,0,1 2 3,4,5 6 7,100\n1,2,0,0,0,1 2,99,5 6 7,100,1,\n";
  Press(dialog, XRCID("btn_read_layers"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Error|"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("broken.csv: 2 lines were skipped (lines 1, 2); no layer was changed."), std::string::npos)
      << boxes[0];
  EXPECT_TRUE(DocLayer(1).fillColor.SameRgb(LayerColour::Rgb(165, 42, 0)));
  EXPECT_EQ(dialog->GetGrid()->GetCellValue(1, kColVisible), "");

  // Reading the written file back applies it at once (Instant View off).
  chosen = dir.Path("layers.csv");
  Press(dialog, XRCID("btn_read_layers"));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(DocLayer(2).visible);
  EXPECT_EQ(dialog->GetGrid()->GetCellValue(1, kColVisible), "0");
  EXPECT_EQ(dialog->GetGrid()->GetCellBackgroundColour(1, kColLayer), *wxLIGHT_GREY);
  EXPECT_EQ(Picture()[kLayer2], 0);

  // Numbers are read for their leading digits: "2x" is layer 2, "10 20 30 40"
  // the colour 10 20 30, "3px" the width 3.
  chosen = dir.Path("leading.csv");
  std::ofstream(chosen) << "1,2x,0,0,0,10 20 30 40,2,1 1 1,100,3px,\n";
  Press(dialog, XRCID("btn_read_layers"));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(DocLayer(2).visible);
  EXPECT_TRUE(DocLayer(2).fillColor.SameRgb(LayerColour::Rgb(10, 20, 30)));
  EXPECT_EQ(DocLayer(2).outlineWidth, 3u);
  EXPECT_EQ(dialog->GetGrid()->GetCellValue(1, kColVisible), "1");

  // A file that cannot be written says so.
  chosen = dir.Path("no/such/dir/out.csv");
  Press(dialog, XRCID("btn_write_layers"));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Error|Error opening file:" + chosen);
}

TEST_F(LayersDialog, LineTypeChooserReturnsTheTypeOfTheDoubleClickedRow) {
  LayerStatus edited;
  edited.Assign(DocLayer(1));
  for (int row : {2, 3}) {
    CWDlgLineType chooser;
    chooser.Create(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(120, 200),
                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog");
    chooser.SetLayerStatus(&edited);
    chooser.BuildGrid();
    ASSERT_NE(chooser.GetGrid(), nullptr);
    EXPECT_EQ(chooser.GetGrid()->GetNumberRows(), 5);
    // Samples only: no labels, no text, no title.
    EXPECT_EQ(chooser.GetGrid()->GetRowLabelSize(), 0);
    EXPECT_EQ(chooser.GetGrid()->GetColLabelSize(), 0);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(chooser.GetGrid()->GetCellValue(r, 0), "");
    EXPECT_EQ(chooser.GetTitle(), "");
    wxTheApp->CallAfter([&chooser, row] {
      wxGrid* grid = chooser.GetGrid();
      wxGridEvent dclick(grid->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, grid, row, 0);
      grid->GetEventHandler()->ProcessEvent(dclick);
    });
    EXPECT_EQ(chooser.ShowModal(), wxID_OK);
    EXPECT_EQ(chooser.GetLineType(), row == 2 ? 103 : 102);
  }
}

}  // namespace
