// The overlay-structures dialog on an open document: its list and title, the
// refusal of one name in both boxes, and OK drawing the second structure
// over the first; clearing the second box takes the overlay away.
#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <string>
#include <vector>

#include "app/shell/DlgOvlStructures.h"
#include "app/shell/MenuIds.h"
#include "support/ShellWindowFixture.h"
#include "document/BriselDoc.h"
#include "layoutdb/GDSStructure.h"

namespace {

// Two top structures on different layers: OVER covers the middle of TOP.
std::vector<unsigned char> TwoTops() {
  GdsBuilder g;
  g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 100000, 50000).EndStr();
  g.BgnStr().StrName("OVER").Rect(2, 0, 40000, 10000, 60000, 40000).EndStr();
  g.EndLib();
  return g.Take();
}

class OverlayStructures : public ShellWindow {
 protected:
  void SetUp() override {
    ShellWindow::SetUp();
    RecordMessages();
  }
  static std::string Text(wxWindow* d, const char* name) {
    return dynamic_cast<wxTextCtrl*>(d->FindWindow(XRCID(name)))->GetValue().utf8_string();
  }
  static long Row(wxWindow* d, const std::string& name) {
    auto* list = dynamic_cast<wxListCtrl*>(d->FindWindow(XRCID("dlg_ovl_list_strucs")));
    for (long i = 0; list && i < list->GetItemCount(); ++i)
      if (list->GetItemText(i).utf8_string() == name) return i;
    return -1;
  }
};

TEST_F(OverlayStructures, ChoosesAnOverlayDrawnOverTheActiveStructure) {
  auto* doc = dynamic_cast<CWBriselDoc*>(Open("two.gds", TwoTops(), "TOP"));
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  const PixelBuffer alone = Drawn(canvas);
  EXPECT_EQ(doc->GetOverlayIndex(), -1);
  EXPECT_EQ(doc->GetOverlayStructure(), nullptr);

  CWDlgOvlStructures dlg(frame, doc);
  EXPECT_EQ(dlg.GetTitle(), "Overlay Structures Selection");
  const long top = Row(&dlg, "TOP"), over = Row(&dlg, "OVER");
  ASSERT_GE(top, 0);
  ASSERT_GE(over, 0);
  dlg.SelectRow(over);
  EXPECT_EQ(dynamic_cast<wxStaticText*>(dlg.FindWindow(XRCID("dlg_ovl_structs_title")))->GetLabel(),
            wxString::Format("  Structures:2 (#%ld)", over + 1));
  EXPECT_TRUE(dlg.SetFromList(2));
  dlg.SelectRow(top);
  EXPECT_TRUE(dlg.SetFromList(1));
  // One name in both boxes is refused and changes nothing.
  dlg.SelectRow(over);
  EXPECT_FALSE(dlg.SetFromList(1));
  EXPECT_EQ(messages, std::vector<std::string>{"Message: Could not have the same name for both overlaid structures!"});
  EXPECT_EQ(Text(&dlg, "dlg_ovl_top_struc1_txtctrl"), "TOP");
  EXPECT_EQ(Text(&dlg, "dlg_ovl_top_struc2_txtctrl"), "OVER");

  dlg.Apply();
  ASSERT_NE(doc->GetOverlayStructure(), nullptr);
  EXPECT_STREQ(doc->GetOverlayStructure()->GetName(), "OVER");
  EXPECT_STREQ(doc->GetActiveTopStructure()->GetName(), "TOP");
  const PixelBuffer overlaid = Drawn(canvas);
  EXPECT_FALSE(overlaid == alone);

  // Without a second name the overlay goes and the picture is TOP alone.
  dlg.ClearBox(2);
  dlg.Apply();
  EXPECT_EQ(doc->GetOverlayIndex(), -1);
  EXPECT_TRUE(Drawn(canvas) == alone);
}

}  // namespace

namespace {

TEST_F(OverlayStructures, AnOverlayBesideTheActiveStructureWidensItsDataRangeAndTheFit) {
  GdsBuilder g;
  g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 100000, 50000).EndStr();
  g.BgnStr().StrName("FAR").Rect(2, 0, 150000, 0, 200000, 80000).EndStr();
  g.EndLib();
  auto* doc = dynamic_cast<CWBriselDoc*>(Open("far.gds", g.Take(), "TOP"));
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  Drawn(canvas);
  ASSERT_DOUBLE_EQ(doc->GetDataRange()->x2, 100);
  // What the dialog's OK does with TOP first and FAR second, fitting.
  CWDlgOvlStructures dlg(frame, doc);
  dlg.SelectRow(Row(&dlg, "TOP"));
  ASSERT_TRUE(dlg.SetFromList(1));
  dlg.SelectRow(Row(&dlg, "FAR"));
  ASSERT_TRUE(dlg.SetFromList(2));
  dlg.Apply();
  ASSERT_STREQ(doc->GetActiveTopStructure()->GetName(), "TOP");
  Command(ID_ZOOM_FIT);
  Drawn(canvas);
  const DataRange* r = doc->GetDataRange();
  EXPECT_DOUBLE_EQ(r->x1, 0);
  EXPECT_DOUBLE_EQ(r->x2, 200);
  EXPECT_DOUBLE_EQ(r->y2, 80);
  // Both structures fit in the window.
  const wxSize client = canvas->GetClientSize();
  for (auto [x, y] : {std::pair<double, double>{0, 0}, {200, 80}}) {
    PaintPoint p;
    ASSERT_TRUE(canvas->WorldToScreen(x, y, &p));
    EXPECT_TRUE(p.x >= 0 && p.x <= client.x && p.y >= 0 && p.y <= client.y) << x << "," << y;
  }
}

}  // namespace
