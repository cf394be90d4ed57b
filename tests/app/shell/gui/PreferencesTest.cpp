// The preferences: the number rules and the change detection as plain
// functions, then the modeless dialog opened from the Settings menu with its
// controls' own events: OK, Cancel, colours and the text font taken at once,
// refused numbers, the loading options.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/shell/MenuIds.h"
#include "app/shell/PreferencesSheet.h"
#include "remote/RemoteHost.h"
#include "support/ShellWindowFixture.h"

namespace {

TEST(PreferenceNumbers, GridSpacingIsAPositiveFiniteNumberWithADecimalPoint) {
  struct Row {
    const char* text;
    bool ok;
    float value;
  } rows[] = {{"10", true, 10.0f},    {"0.5", true, 0.5f},    {" 2.25 ", true, 2.25f}, {"1e3", true, 1000.0f},
              {"10.000000", true, 10.0f}, {"0,5", false, 0},  {"", false, 0},         {"abc", false, 0},
              {"0", false, 0},        {"-1", false, 0},       {"nan", false, 0},       {"inf", false, 0},
              {"1e40", false, 0},     {"1e-50", false, 0},    {"5x", false, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // The output starts at -7, a value no accepted row gives, so a refused text is shown to leave
    // the output untouched; "1e40" lies above a float's largest finite value and "1e-50" below its
    // smallest positive one, and both are refused.
    float spacing = -7.0f;
    EXPECT_EQ(ParseGridSpacing(r.text, &spacing), r.ok);
    EXPECT_EQ(spacing, r.ok ? r.value : -7.0f);
  }
  // The spacing is written with six decimal places, and the table shows such a text, "10.000000",
  // parses back to the same number.
  EXPECT_EQ(FormatGridSpacing(10.0f), "10.000000");
  EXPECT_EQ(FormatGridSpacing(0.5f), "0.500000");
}

TEST(PreferenceNumbers, MinimumFeatureIsAWholeNumberFromZeroTo200) {
  struct Row {
    const char* text;
    int value;  // -3: refused
  } rows[] = {{"0", 0}, {"10", 10}, {" 200", 200}, {"201", -3}, {"-1", -3},
              {"", -3}, {"1.5", -3}, {"x", -3}, {"99999999999999999999", -3}};
  for (const Row& r : rows) {
    // The value starts at the refused marker, so an accepted text must overwrite it and a refused
    // one must not; "99999999999999999999" is too large for an int and is refused rather than
    // wrapped.
    int value = -3;
    EXPECT_EQ(ParseMinFeature(r.text, &value), r.value != -3) << r.text;
    EXPECT_EQ(value, r.value) << r.text;
  }
}

// TakeChangedPreferences copies every field of the edited settings into the current ones and
// returns true only when a setting that affects drawing differed.
TEST(PreferenceChanges, OnlyDrawnSettingsAskForARedrawAndEveryOneIsTaken) {
  const ViewPreferences base;
  ViewPreferences current = base;
  EXPECT_FALSE(TakeChangedPreferences(base, &current));

  // Skip scan is taken without a redraw.
  ViewPreferences edited = base;
  // Skip scan is copied into current although the call returns false, so a change that needs no
  // redraw is still kept.
  edited.skipScan = false;
  EXPECT_FALSE(TakeChangedPreferences(edited, &current));
  EXPECT_FALSE(current.skipScan);

  struct Row {
    const char* name;
    void (*change)(ViewPreferences&);
  } rows[] = {
      {"axis", [](ViewPreferences& p) { p.drawAxis = false; }},
      {"origin", [](ViewPreferences& p) { p.drawOrigin = false; }},
      {"progressive", [](ViewPreferences& p) { p.progressivePaint = false; }},
      {"grid", [](ViewPreferences& p) { p.drawGrid = true; }},
      {"spacing", [](ViewPreferences& p) { p.gridSpacing = 2.5f; }},
      {"feature", [](ViewPreferences& p) { p.minFeature = 0; }},
  };
  // Each row changes one drawn setting from the defaults; the second call with the same edit finds
  // nothing different because the first already copied it into now.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ViewPreferences now = base;
    ViewPreferences e = base;
    r.change(e);
    EXPECT_TRUE(TakeChangedPreferences(e, &now));
    EXPECT_FALSE(TakeChangedPreferences(e, &now));  // taken: the second time nothing differs
  }
}

class Preferences : public ShellWindow {
 protected:
  void SetUp() override {
    ShellWindow::SetUp();
    RecordMessages();
  }
  // Sends the Settings menu's command; a second call returns the same sheet, as the Cancel test
  // checks.
  CPreferencesSheet* Show() {
    Command(ID_SET_PREFERENCES);
    CPreferencesSheet* dlg = frame->GetPreferences();
    EXPECT_TRUE(dlg && dlg->IsShown());
    return dlg;
  }
  template <class T>
  T* Control(wxWindow* dlg, const char* name) {
    return dynamic_cast<T*>(dlg->FindWindow(XRCID(name)));
  }
  // Clicks a check box: its value changes and it sends its event.
  void Click(wxWindow* dlg, const char* name) {
    auto* box = Control<wxCheckBox>(dlg, name);
    ASSERT_NE(box, nullptr) << name;
    // SetValue on a check box sends no event of its own, so the click event is built by hand and
    // carries the new state in its int.
    box->SetValue(!box->GetValue());
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(box->GetValue() ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(click);
  }
  void Press(wxWindow* dlg, int id) {
    wxWindow* button = dlg->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    Settle(50);
  }
};

TEST_F(Preferences, CancelKeepsTheTickedBoxesForTheNextOkWhichReachesEveryView) {
  CWBriselScrWindow* canvas = Canvas(OpenChip());
  ASSERT_NE(canvas, nullptr);
  WaitDrawn(canvas);
  CPreferencesSheet* dlg = Show();
  EXPECT_EQ(dlg->GetTitle(), "Preferences");
  auto* spin = Control<wxSpinCtrl>(dlg, "spin_min_feature");
  EXPECT_EQ(spin->GetMin(), 0);
  EXPECT_EQ(spin->GetMax(), 200);
  EXPECT_EQ(Control<wxTextCtrl>(dlg, "text_ctrl_grid_spacing")->GetValue(), "10.000000");
  // The spacing box stays disabled until the draw-grid box is ticked, as the refused-numbers test
  // shows.
  EXPECT_FALSE(Control<wxTextCtrl>(dlg, "text_ctrl_grid_spacing")->IsEnabled());
  EXPECT_FALSE(Control<wxCheckBox>(dlg, "checkbox_int_compress")->IsEnabled());

  Click(dlg, "checkbox_draw_axis");
  Press(dlg, wxID_CANCEL);
  EXPECT_FALSE(dlg->IsShown());
  // Cancel hides the sheet without applying the cleared axis box, so the frame and the canvas keep
  // drawing the axis.
  EXPECT_TRUE(frame->GetDrawAxis());
  EXPECT_TRUE(canvas->GetDrawAxis());

  // Shown again, the same dialog still has the box cleared; OK takes it.
  EXPECT_EQ(Show(), dlg);
  EXPECT_FALSE(Control<wxCheckBox>(dlg, "checkbox_draw_axis")->GetValue());
  Press(dlg, wxID_OK);
  EXPECT_FALSE(dlg->IsShown());
  EXPECT_FALSE(frame->GetDrawAxis());
  EXPECT_FALSE(canvas->GetDrawAxis());
  EXPECT_TRUE(messages.empty());
}

TEST_F(Preferences, OkWithoutAChangeRedrawsNothing) {
  CWBriselScrWindow* canvas = Canvas(OpenChip());
  ASSERT_NE(canvas, nullptr);
  WaitDrawn(canvas);
  // OK with nothing changed must keep the canvas's picture, which would be dropped if a redraw
  // were asked for.
  ASSERT_TRUE(canvas->HasKeptPicture());
  CPreferencesSheet* dlg = Show();
  Press(dlg, wxID_OK);
  EXPECT_TRUE(canvas->HasKeptPicture());
  // A real change drops the picture.
  Show();
  Click(dlg, "checkbox_draw_origin");
  // OK is sent without Press's settling, so the check runs straight after the OK handler.
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  dlg->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
  EXPECT_FALSE(canvas->HasKeptPicture());
  EXPECT_FALSE(frame->GetDrawOrigin());
}

TEST_F(Preferences, UnusableNumbersAreRefusedWithAMessageAndChangeNothing) {
  CPreferencesSheet* dlg = Show();
  Click(dlg, "checkbox_draw_grid");
  auto* spacing = Control<wxTextCtrl>(dlg, "text_ctrl_grid_spacing");
  EXPECT_TRUE(spacing->IsEnabled());
  // Each refused text leaves the sheet open and the frame at no grid and a spacing of 10.
  for (const char* text : {"", "abc", "0", "-3", "0,5"}) {
    SCOPED_TRACE(text);
    messages.clear();
    spacing->SetValue(text);
    Press(dlg, wxID_OK);
    EXPECT_EQ(messages, std::vector<std::string>{"Message: Enter a grid spacing > 0"});
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_FALSE(frame->GetDrawGrid());
    EXPECT_FLOAT_EQ(frame->GetGridSpacing(), 10.0f);
  }
  // "0.5" is accepted: the sheet closes and both the grid and the new spacing reach the frame.
  spacing->SetValue("0.5");
  messages.clear();
  Press(dlg, wxID_OK);
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(dlg->IsShown());
  EXPECT_TRUE(frame->GetDrawGrid());
  EXPECT_FLOAT_EQ(frame->GetGridSpacing(), 0.5f);

  // Cancel shows the spacing in effect again.
  Show();
  spacing->SetValue("7");
  Press(dlg, wxID_CANCEL);
  // Cancel refills the box from the spacing in effect, formatted as "0.500000", so the typed "7"
  // is lost.
  EXPECT_EQ(spacing->GetValue(), "0.500000");
  EXPECT_FLOAT_EQ(dlg->GetValues().gridSpacing, 0.5f);
}

TEST_F(Preferences, AChosenColourReachesTheViewsAtOnceAndStaysAfterCancel) {
  CWBriselScrWindow* canvas = Canvas(OpenChip());
  ASSERT_NE(canvas, nullptr);
  CPreferencesSheet* dlg = Show();
  int asked = 0;
  // The hook stands in for the colour dialog; it expects the default background 192,192,192 and
  // answers with a red.
  SetColourChooser([&asked](const wxColour& current, wxColour* chosen) {
    ++asked;
    EXPECT_EQ(current, wxColour(192, 192, 192));
    *chosen = wxColour(200, 10, 10);
    return true;
  });
  Press(dlg, XRCID("bg_color_button"));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(frame->GetBgColour(), wxColour(200, 10, 10));
  EXPECT_EQ(canvas->GetBgColour(), wxColour(200, 10, 10));
  // The colour was applied when it was chosen, so Cancel does not take it back, and the button
  // shows it when the sheet reopens.
  Press(dlg, wxID_CANCEL);
  EXPECT_EQ(frame->GetBgColour(), wxColour(200, 10, 10));
  Show();
  EXPECT_EQ(Control<wxButton>(dlg, "bg_color_button")->GetBackgroundColour(), wxColour(200, 10, 10));

  // A chooser left with Cancel changes nothing.
  SetColourChooser([](const wxColour&, wxColour*) { return false; });
  Press(dlg, XRCID("axis_color_button"));
  SetColourChooser(nullptr);
  // The cancelled chooser leaves the axis colour at its default 0,0,128.
  EXPECT_EQ(frame->GetAxisColour(), wxColour(0, 0, 128));
}

// A chip with a text of its own and one placed through a reference.
std::vector<unsigned char> ChipWithTexts() {
  // TOP holds a rectangle on layer 1, the text HELLO WORLD on layer 3, and a reference placing
  // LEAF at 50000,10000; LEAF holds a rectangle on layer 2 and the text INSIDE on layer 4.
  GdsBuilder g;
  g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 100000, 50000);
  g.Text().Layer(3).TextType(0).XY({{10000, 30000}}).StringRec("HELLO WORLD").EndEl();
  g.SRef().SName("LEAF").XY({{50000, 10000}}).EndEl();
  g.EndStr();
  g.BgnStr().StrName("LEAF").Rect(2, 0, 0, 0, 20000, 20000);
  g.Text().Layer(4).TextType(0).XY({{2000, 5000}}).StringRec("INSIDE").EndEl();
  g.EndStr();
  g.EndLib();
  return g.Take();
}

// Returns -1 when the sizes differ, otherwise the count of differing pixels: two 2 by 2 buffers
// with one pixel changed give 1.
int64_t PixelsThatDiffer(const PixelBuffer& a, const PixelBuffer& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int64_t n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

TEST_F(Preferences, TheChosenTextFontDrawsTheTextsAndDecidesWhenTheyAreMarks) {
  CWBriselScrWindow* canvas = Canvas(Open("texts.gds", ChipWithTexts()));
  ASSERT_NE(canvas, nullptr);
  const PixelBuffer normal = Drawn(canvas);
  // The picture without texts: what differs from it is the texts' ink.
  Command(ID_VIEW_TEXT);
  const PixelBuffer none = Drawn(canvas);
  Command(ID_VIEW_TEXT);
  const int64_t normalInk = PixelsThatDiffer(normal, none);
  ASSERT_GT(normalInk, 20);
  EXPECT_EQ(PixelsThatDiffer(Drawn(canvas), normal), 0);

  CPreferencesSheet* dlg = Show();
  wxFont next;
  int asked = 0;
  // The hook checks that the font dialog would be parented on the sheet and start from the frame's
  // font, then answers with whatever next holds.
  SetFontChooser([&](wxWindow* parent, const wxFont& current, wxFont* chosen) {
    ++asked;
    EXPECT_EQ(parent, dlg);
    EXPECT_EQ(current, frame->GetTextFont());
    *chosen = next;
    return true;
  });
  // Sets the answer, presses the font button, checks that the frame took the font, and returns a
  // fresh drawing.
  auto choose = [&](const wxFont& font) {
    next = font;
    Press(dlg, XRCID("text_font_button"));
    EXPECT_EQ(frame->GetTextFont(), font);
    return Drawn(canvas);
  };
  const int size = frame->GetTextFont().GetPointSize();
  // Another family at the same size.
  const PixelBuffer mono = choose(wxFont(size, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  EXPECT_GT(PixelsThatDiffer(mono, normal), 0);
  EXPECT_GT(PixelsThatDiffer(mono, none), 20);
  // Twice the size: more ink.
  const PixelBuffer big = choose(wxFont(2 * size, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  // Doubling the point size must more than double the texts' ink.
  EXPECT_GT(PixelsThatDiffer(big, none), 2 * PixelsThatDiffer(mono, none));
  // So small that both texts, the one inside the reference too, measure
  // below the resolution: one pixel each at most.
  const PixelBuffer tiny = choose(wxFont(1, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  // At most two pixels differ from the picture without texts, one for each text.
  EXPECT_LE(PixelsThatDiffer(tiny, none), 2);
  // A chooser left with Cancel changes nothing.
  SetFontChooser([](wxWindow*, const wxFont&, wxFont*) { return false; });
  Press(dlg, XRCID("text_font_button"));
  SetFontChooser(nullptr);
  // The cancelling hook does not count calls, so the three earlier choices are all that were
  // counted; the font stays at size 1 and the picture is kept.
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(frame->GetTextFont().GetPointSize(), 1);
  EXPECT_TRUE(canvas->HasKeptPicture());

  // The remote preferences' view font sets the family.
  frame->SetTextFont(*wxNORMAL_FONT);
  RemoteViewSettings remote;
  ASSERT_TRUE(frame->GetViewSettings(&remote));
  remote.textFamily = wxFONTFAMILY_TELETYPE;
  frame->TakeViewSettings(remote);
  EXPECT_EQ(frame->GetTextFont().GetFamily(), wxFONTFAMILY_TELETYPE);
  EXPECT_GT(PixelsThatDiffer(Drawn(canvas), normal), 0);
}

TEST_F(Preferences, OnlyLoadTakesEffectAtOnceAndTheNextFileIsNotDrawn) {
  EXPECT_FALSE(frame->GetOnlyLoad());
  CPreferencesSheet* dlg = Show();
  Click(dlg, "checkbox_only_load");
  // The only-load box is taken on the click itself, before OK, so the Cancel that follows leaves
  // it set.
  EXPECT_TRUE(frame->GetOnlyLoad());
  Press(dlg, wxID_CANCEL);
  EXPECT_TRUE(frame->GetOnlyLoad());
  wxDocument* doc = OpenChip();
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  ASSERT_NE(canvas, nullptr);
  // A repaint is forced; with only-load set the canvas neither keeps a picture nor starts drawing.
  canvas->Refresh();
  Settle();
  EXPECT_FALSE(canvas->HasKeptPicture());
  EXPECT_FALSE(canvas->IsDrawing());

  // Skip scan is read back on Cancel; the load condition is the frame's.
  Click(dlg, "checkbox_skip_scan");
  EXPECT_FALSE(dlg->GetValues().skipScan);
  Press(dlg, wxID_CANCEL);
  EXPECT_TRUE(Control<wxCheckBox>(dlg, "checkbox_skip_scan")->GetValue());
  EXPECT_TRUE(frame->GetSkipScan());
  std::string name = "unchanged";
  // The load condition is 1 and the name passed in is left as it was.
  EXPECT_EQ(frame->GetLoadCondition(&name), 1);
  EXPECT_EQ(name, "unchanged");
}

}  // namespace
