// The layout-options dialog on an open document: the units it shows, the
// numbers it refuses, and a change of the user unit reaching the library,
// its boxes and the data range.
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <string>
#include <vector>

#include "app/shell/DlgLayoutOptions.h"
#include "support/ShellWindowFixture.h"
#include "document/BriselDoc.h"
#include "layoutdb/GDSLib.h"

namespace {

TEST(LayoutUnits, PositiveFiniteNumbersWithADecimalPoint) {
  struct Row {
    const char* text;
    double value;  // 0: refused
  } rows[] = {{"0.001", 0.001}, {"1e-9", 1e-9}, {" 2 ", 2.0}, {"0", 0}, {"-1", 0}, {"", 0}, {"x", 0},
              {"0,001", 0},     {"inf", 0},     {"nan", 0}};
  for (const Row& r : rows) {
    double v = 0.0;
    EXPECT_EQ(ParseLayoutUnit(r.text, &v), r.value != 0) << r.text;
    EXPECT_EQ(v, r.value) << r.text;
  }
}

class LayoutOptions : public ShellWindow {
 protected:
  void SetUp() override {
    ShellWindow::SetUp();
    RecordMessages();
  }
  void Set(wxWindow* dlg, const char* name, const char* text) {
    dynamic_cast<wxTextCtrl*>(dlg->FindWindow(XRCID(name)))->ChangeValue(text);
  }
  void PressOK(wxWindow* dlg) {
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dlg->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
  }
};

TEST_F(LayoutOptions, RefusesUnusableUnitsAndAppliesAChangedUserUnit) {
  auto* doc = dynamic_cast<CWBriselDoc*>(OpenChip());
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  WaitDrawn(canvas);
  CGDSLib* lib = doc->GetLib();
  ASSERT_NE(lib, nullptr);
  ASSERT_NE(doc->GetDataRange(), nullptr);
  const DataRange before = *doc->GetDataRange();

  CWDlgLayoutOptions dlg(frame, doc, canvas);
  EXPECT_EQ(dlg.GetTitle(), "Layout Options");
  auto value = [&dlg](const char* name) {
    return dynamic_cast<wxTextCtrl*>(dlg.FindWindow(XRCID(name)))->GetValue().utf8_string();
  };
  EXPECT_EQ(value("lyt_options_numdbunits"), "0.001");
  EXPECT_EQ(value("lyt_options_sizedbunits"), "1e-09");

  // Unchanged units: nothing changes.
  PressOK(&dlg);
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(dlg.IsChanged());

  Set(&dlg, "lyt_options_numdbunits", "0");
  PressOK(&dlg);
  Set(&dlg, "lyt_options_numdbunits", "0.002");
  Set(&dlg, "lyt_options_sizedbunits", "abc");
  PressOK(&dlg);
  EXPECT_EQ(messages, (std::vector<std::string>{"Message: Enter the number of dbunits > 0",
                                                "Message: Enter the size of dbunits > 0"}));
  EXPECT_DOUBLE_EQ(lib->userUnits, 0.001);

  // Twice the user unit: the library, the document and the range follow.
  Set(&dlg, "lyt_options_sizedbunits", "2e-9");
  PressOK(&dlg);
  EXPECT_TRUE(dlg.IsChanged());
  EXPECT_DOUBLE_EQ(lib->userUnits, 0.002);
  EXPECT_DOUBLE_EQ(lib->meterUnits, 2e-9);
  EXPECT_DOUBLE_EQ(doc->GetUserUnits(), 0.002);
  EXPECT_DOUBLE_EQ(doc->GetDataRange()->x2, before.x2 * 2);
  EXPECT_DOUBLE_EQ(doc->GetDataRange()->y2, before.y2 * 2);
  // The picture is drawn again with the new unit.
  WaitDrawn(canvas);
}

}  // namespace
