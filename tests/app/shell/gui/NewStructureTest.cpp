// A new, empty structure made in an open document: it joins the library and
// the top list, becomes the shown structure over the range asked for, and
// names in use or unusable are refused without a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ShellWindowFixture.h"
#include "document/BriselDoc.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"

namespace {

class NewStructure : public ShellWindow {};

TEST_F(NewStructure, JoinsTheLayoutAndIsShownOrIsRefused) {
  auto* doc = dynamic_cast<CWBriselDoc*>(OpenChip());
  ASSERT_NE(doc, nullptr);
  CWBriselScrWindow* canvas = Canvas(doc);
  WaitDrawn(canvas);
  const size_t tops = doc->GetTopList().size();
  const size_t structures = doc->GetLib()->GetStructures().size();

  DataRange range;
  range.Unite(0, 0, 200, 100);
  for (const char* refused : {"TOP", "LEAF", "", "has blank"}) {
    std::string error;
    EXPECT_FALSE(doc->CreateStructure(refused, range, &error)) << refused;
    EXPECT_FALSE(error.empty()) << refused;
  }
  EXPECT_EQ(doc->GetTopList().size(), tops);
  EXPECT_EQ(doc->GetLib()->GetStructures().size(), structures);
  EXPECT_STREQ(doc->GetActiveTopStructure()->GetName(), "TOP");

  std::string error;
  ASSERT_TRUE(doc->CreateStructure("NEWCELL", range, &error)) << error;
  EXPECT_EQ(doc->GetTopList().size(), tops + 1);
  EXPECT_EQ(doc->GetLib()->FindStructure("NEWCELL"), doc->GetActiveTopStructure());
  EXPECT_STREQ(doc->GetActiveTopStructure()->GetName(), "NEWCELL");
  ASSERT_NE(doc->GetDataRange(), nullptr);
  EXPECT_DOUBLE_EQ(doc->GetDataRange()->x2, 200);
  EXPECT_DOUBLE_EQ(doc->GetDataRange()->y2, 100);
  EXPECT_NE(doc->GetFirstView()->GetFrame()->GetLabel().Find(":NEWCELL"), wxNOT_FOUND);
  WaitDrawn(canvas);
  EXPECT_FALSE(canvas->IsDrawing());
  // Made once: the same name again is refused.
  EXPECT_FALSE(doc->CreateStructure("NEWCELL", range, &error));
}

}  // namespace
