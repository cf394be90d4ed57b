// Editing an opened layout through the canvas: a selection made on the
// canvas and registered by its paint, the context menu's delete, the move,
// scale and rotate dialogs with their refusals, the object-properties dialog
// loading and writing back each element kind, and structure insertion with
// its cycle refusal and placement. Dialogs get their button events; modal
// ones are answered from the event loop.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/docview.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "XRC_resource/DialogResources.h"
#include "app/shell/BriselApp.h"
#include "app/shell/MainFrame.h"
#include "document/BriselDoc.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "support/ShellWindowFixture.h"
#include "support/GdsBuilder.h"
#include "support/GuiTest.h"
#include "support/TempDir.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"
#include "view/CanvasCommands.h"
#include "view/CanvasEdit.h"
#include "view/EditDialogs.h"
#include "view/InsertDialogs.h"
#include "support/ScriptedHost.h"

namespace {

std::vector<int> Points(const CGDSElement* e) {
  std::vector<int> out;
  const int32_t* p = e->UnpackXY();
  for (unsigned i = 0; p && i < 2 * e->GetNumPoints(); ++i) out.push_back(p[i]);
  return out;
}

class CanvasEdit : public ShellWindow {
 protected:
  void SetUp() override {
    ShellWindow::SetUp();
    RegisterDialogResources();
    frame->SetQuestionHook([this](const wxString& message, const wxString&, long) {
      messages.push_back(message.utf8_string());
      return wxOK;
    });
    GdsBuilder g;
    g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
    g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 100000, 50000);
    g.Path().Layer(2).DataType(0).Width(2000).XY({{10000, 10000}, {60000, 10000}}).EndEl();
    g.Text().Layer(3).TextType(0).XY({{20000, 30000}}).StringRec("PIN").EndEl();
    g.SRef().SName("LEAF").XY({{70000, 20000}}).EndEl();
    g.ARef().SName("MID").ColRow(2, 3).XY({{-40000, 0}, {-20000, 0}, {-40000, 30000}}).EndEl();
    g.EndStr();
    g.BgnStr().StrName("MID").SRef().SName("LEAF").XY({{0, 0}}).EndEl().EndStr();
    g.BgnStr().StrName("LEAF").Rect(2, 0, 0, 0, 5000, 5000).EndStr();
    // A second top structure, placed by nothing.
    g.BgnStr().StrName("OTHER").Rect(4, 0, 0, 0, 1000, 1000).EndStr();
    g.EndLib();
    doc = dynamic_cast<CWBriselDoc*>(Open("chip.gds", g.Take()));
    ASSERT_NE(doc, nullptr);
    canvas = Canvas(doc);
    ASSERT_NE(canvas, nullptr);
    WaitDrawn(canvas);
    // Drawn on this thread from here on.
    canvas->SetProgressive(false);
    canvas->Redraw();
    Paint();
    guitest::ClearLog();
  }
  // One drawing on this thread, as a paint without a kept picture does.
  void Paint() {
    const wxSize size = canvas->GetClientSize();
    wxBitmap target(std::max(size.x, 1), std::max(size.y, 1));
    wxMemoryDC dc(target);
    canvas->OnDraw(dc);
  }
  // A rectangle selection over the whole window, registered by a paint.
  CSelectCond* SelectAll() {
    const wxSize size = canvas->GetClientSize();
    CSelectCond* sel = canvas->GetEdit().Select(kSelectRect, PaintPoint{0, 0}, PaintPoint{size.x - 1, size.y - 1});
    Paint();
    return sel;
  }
  CGDSStructure* Top() { return doc->GetActiveTopStructure(); }
  CGDSStructure* Find(const char* name) { return Top()->GetLib()->FindStructure(name); }
  CGDSElement* OfKind(int kind) {
    for (LayerGroup* g : *Top()->layerGroups)
      for (CGDSElement* e : g->elems)
        if (e->kind == kind) return e;
    for (CGDSElement* e : *Top()->refs)
      if (e->kind == kind) return e;
    return nullptr;
  }
  // A command of the canvas's context menu.
  void MenuCommand(int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    e.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(e);
  }
  static void Click(wxWindow* dlg, int id) {
    wxWindow* button = dlg->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  static void SetText(wxWindow* dlg, const char* name, const std::string& text) {
    auto* t = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(XRCID(name)));
    ASSERT_NE(t, nullptr) << name;
    t->SetValue(wxString::FromUTF8(text.c_str()));
  }
  static std::string Text(wxWindow* dlg, const char* name) {
    auto* t = dynamic_cast<wxTextCtrl*>(dlg->FindWindow(XRCID(name)));
    return t ? t->GetValue().utf8_string() : "<none>";
  }
  // Answers the next modal dialog of type D from the event loop.
  template <class D>
  void Answer(std::function<void(D*)> answer, bool* answered) {
    wxTheApp->CallAfter([answer, answered] {
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* dlg = dynamic_cast<D*>(w))
          if (dlg->IsModal()) {
            answer(dlg);
            *answered = true;
            return;
          }
    });
  }

  CWBriselDoc* doc = nullptr;
  CWBriselScrWindow* canvas = nullptr;
  std::vector<std::string> messages;
};

TEST_F(CanvasEdit, PaintRegistersTheSelectionAndDeleteRemovesIt) {
  // Without elements registered the selection commands stay off and delete
  // changes nothing.
  canvas->GetEdit().Select(kSelectPick, PaintPoint{1, 1}, PaintPoint{1, 1});
  Paint();
  EXPECT_FALSE(canvas->GetEdit().HasSelectedElements());
  // The context menu's items, as its update-UI through the canvas's handlers
  // leaves them.
  auto enabledItems = [&] {
    std::unique_ptr<wxMenu> menu(BuildCanvasContextMenu());
    menu->UpdateUI(canvas->GetEventHandler());
    int on = 0;
    for (int id : {kCmdSelObjProperties, kCmdMoveBy, kCmdScale, kCmdRotate, kCmdDeleteSelected})
      on += menu->IsEnabled(id) ? 1 : 0;
    return on;
  };
  EXPECT_EQ(enabledItems(), 0);
  MenuCommand(kCmdDeleteSelected);
  EXPECT_TRUE(canvas->HasKeptPicture());  // not redrawn

  CSelectCond* sel = SelectAll();
  ASSERT_NE(sel, nullptr);
  EXPECT_TRUE(canvas->GetEdit().HasSelectedElements());
  EXPECT_EQ(enabledItems(), 5);
  std::map<CGDSElement*, int32_t> distinct;
  sel->CollectElements(distinct);
  // The three top elements, the two references, and LEAF's rectangle (placed
  // directly and through the array of MID).
  EXPECT_GE(distinct.size(), 6u);

  EXPECT_GT(sel->GetCount(), int64_t(distinct.size()));  // LEAF's rectangle under several pixels
  MenuCommand(kCmdDeleteSelected);
  EXPECT_FALSE(canvas->HasKeptPicture());
  EXPECT_EQ(sel->GetCount(), 0);
  for (LayerGroup* g : *Top()->layerGroups) EXPECT_TRUE(g->elems.empty());
  EXPECT_TRUE(Top()->refs->empty());
  for (LayerGroup* g : *Find("LEAF")->layerGroups) EXPECT_TRUE(g->elems.empty());
  Paint();  // the edited layout draws
  EXPECT_TRUE(canvas->HasKeptPicture());
  EXPECT_TRUE(messages.empty());
}

TEST_F(CanvasEdit, EachDrawingTellsTheSelectionCountBeforeItsTime) {
  ScriptedHost host;
  CSelectCond* sel = nullptr;
  {
    ScopedHost use(&host);
    sel = SelectAll();
  }
  ASSERT_NE(sel, nullptr);
  ASSERT_GT(sel->GetCount(), 0);
  std::vector<std::string> field2;
  for (const auto& call : host.calls)
    if (call.op == "SetStatusLine" && call.value == 2) field2.push_back(call.text);
  ASSERT_GE(field2.size(), 3u);
  EXPECT_EQ(field2[field2.size() - 3], "drawing...");
  EXPECT_EQ(field2[field2.size() - 2], "Selected " + std::to_string(sel->GetCount()) + " objects");
  EXPECT_EQ(field2.back().rfind("Refresh ", 0), 0u) << field2.back();
}

TEST_F(CanvasEdit, TransformDialogsRefuseBadInputAndApplyGoodInput) {
  CGDSElement* rect = OfKind(kElemBoundary);
  const std::vector<int> before = Points(rect);
  struct Case {
    const char* what;
    int command;
    const char* field;
    const char* bad;
    const char* message;
  };
  for (const Case& c : {Case{"move", kCmdMoveBy, "dlgmoveby_dy_txtctrl", "up", "Enter displacement y value"},
                        Case{"rotate", kCmdRotate, "dlgrotating_value_txtctrl", "0", "Enter the angle != 0"},
                        Case{"scale", kCmdScale, "dlgscaling_value_txtctrl", "-2", "Enter the scale > 0"}}) {
    SelectAll();
    messages.clear();
    bool answered = false, stayed = false;
    Answer<CWDlgTransform>(
        [&](CWDlgTransform* dlg) {
          SetText(dlg, c.field, c.bad);
          Click(dlg, wxID_OK);
          stayed = dlg->IsModal();
          Click(dlg, wxID_CANCEL);
        },
        &answered);
    MenuCommand(c.command);
    EXPECT_TRUE(answered) << c.what;
    EXPECT_TRUE(stayed) << c.what;
    EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(Points(rect), before) << c.what;
  }

  // Move by 10, -5 user units: every selected element once.
  SelectAll();
  bool answered = false;
  Answer<CWDlgMoveBy>(
      [&](CWDlgMoveBy* dlg) {
        EXPECT_EQ(Text(dlg, "dlgmoveby_dx_txtctrl"), "0");
        SetText(dlg, "dlgmoveby_dx_txtctrl", "10");
        SetText(dlg, "dlgmoveby_dy_txtctrl", "-5");
        Click(dlg, wxID_OK);
      },
      &answered);
  EXPECT_TRUE(canvas->GetEdit().RunMoveByDialog());
  EXPECT_TRUE(answered);
  EXPECT_EQ(Points(rect)[0], before[0] + 10000);
  EXPECT_EQ(Points(rect)[1], before[1] - 5000);
  int x, y;
  Find("LEAF")->layerGroups->front()->elems.front()->GetFirstXY(&x, &y);
  EXPECT_EQ(x, 10000);  // moved once, though placed three times
  // Scale by 1 ends with OK and changes nothing.
  SelectAll();
  const std::vector<int> moved = Points(rect);
  Answer<CWDlgScaling>([&](CWDlgScaling* dlg) { Click(dlg, wxID_OK); }, &answered);
  EXPECT_TRUE(canvas->GetEdit().RunScaleDialog());
  EXPECT_EQ(Points(rect), moved);
  Paint();
  EXPECT_TRUE(canvas->HasKeptPicture());
}

TEST_F(CanvasEdit, PropertiesDialogLoadsAndWritesBackEachKind) {
  SelectAll();
  CWDlgSelObjProps dlg(wxPoint(-100, -100), doc, canvas, frame);
  ASSERT_GE(dlg.GetElementCount(), 6u);
  EXPECT_EQ(dlg.GetPosition(), 0);  // nothing near the click: the first element
  auto* kindText = dynamic_cast<wxStaticText*>(dlg.FindWindow(XRCID("elem_type_stat_text")));
  ASSERT_NE(kindText, nullptr);
  // Step through every element; fill each kind's page.
  std::map<std::string, CGDSElement*> seen;
  for (size_t i = 0; i < dlg.GetElementCount(); ++i) {
    seen[kindText->GetLabel().utf8_string()] = dlg.GetCurrentElement();
    if (i + 1 < dlg.GetElementCount()) Click(&dlg, XRCID("dlg_selobjprops_next_btn"));
  }
  EXPECT_FALSE(dlg.FindWindow(XRCID("dlg_selobjprops_next_btn"))->IsEnabled());
  for (const char* kind : {"Boundary", "Path", "Text", "Single Reference", "Array Reference"})
    EXPECT_TRUE(seen.count(kind)) << kind;
  auto* count = dynamic_cast<wxStaticText*>(dlg.FindWindow(XRCID("dlg_selobjprops_elem_count_text")));
  EXPECT_EQ(count->GetLabel(), wxString::Format(" #%d/%d Elements", int(dlg.GetElementCount()), int(dlg.GetElementCount())));

  // Steps back to the first element, then forward to e.
  auto showElement = [&](CGDSElement* e) {
    for (size_t i = 0; i < dlg.GetElementCount(); ++i) Click(&dlg, XRCID("dlg_selobjprops_prev_btn"));
    for (size_t i = 0; i < dlg.GetElementCount() && dlg.GetCurrentElement() != e; ++i)
      Click(&dlg, XRCID("dlg_selobjprops_next_btn"));
    ASSERT_EQ(dlg.GetCurrentElement(), e);
  };
  // Boundary: the grid shows the points in user units; a changed cell and
  // a changed layer are written back.
  CGDSElement* rect = OfKind(kElemBoundary);  // TOP's own
  showElement(rect);
  wxGrid* grid = dlg.GetBoundaryGrid();
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->GetNumberRows(), 5);
  EXPECT_EQ(grid->GetCellValue(2, 1), "100");
  grid->SetCellValue(2, 1, "120.5");
  auto* layer = dynamic_cast<wxComboBox*>(dlg.FindWindow(XRCID("boundary_elem_layer_num_cmb_box")));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetValue(), "1");
  layer->SetValue("7");
  Click(&dlg, XRCID("dlg_selobjprops_apply_btn"));
  EXPECT_EQ(Points(rect)[4], 120500);
  EXPECT_EQ(rect->layer, 7);
  EXPECT_NE(doc->GetLayerStatus(7, 0), nullptr);
  EXPECT_FALSE(canvas->HasKeptPicture());  // redrawn
  // Database units: the shown values convert in place.
  dlg.SwitchUnits(true);
  EXPECT_EQ(grid->GetCellValue(2, 1), "120500");
  dlg.SwitchUnits(false);

  // Text: string, location and text type.
  CGDSElement* text = OfKind(kElemText);
  showElement(text);
  EXPECT_EQ(Text(&dlg, "elem_text_string_text"), "PIN");
  EXPECT_EQ(Text(&dlg, "elem_text_locx_text"), "20");
  SetText(&dlg, "elem_text_string_text", "VDD");
  SetText(&dlg, "elem_text_locy_text", "31");
  Click(&dlg, XRCID("dlg_selobjprops_apply_btn"));
  EXPECT_STREQ(text->GetString(), "VDD");
  EXPECT_EQ(Points(text)[1], 31000);

  // Single reference: location and transformation.
  CGDSElement* sref = OfKind(kElemSRef);
  showElement(sref);
  EXPECT_EQ(Text(&dlg, "elem_sref_sname_text"), "LEAF");
  SetText(&dlg, "elem_sref_mag_text", "2");
  SetText(&dlg, "elem_sref_angle_text", "90");
  Click(&dlg, XRCID("dlg_selobjprops_apply_btn"));
  EXPECT_EQ(sref->GetMag(), 2);
  EXPECT_EQ(sref->GetAngle(), 90);

  // Array reference: counts and vectors; 0 columns is refused and changes
  // nothing, and an array stored with 0 columns shows without dividing.
  CGDSElement* aref = OfKind(kElemARef);
  showElement(aref);
  EXPECT_EQ(Text(&dlg, "elem_arr_col_text"), "2");
  EXPECT_EQ(Text(&dlg, "elem_arr_col_vectorx_text"), "10");
  EXPECT_EQ(Text(&dlg, "elem_arr_row_vectory_text"), "10");
  const std::vector<int> arefPoints = Points(aref);
  messages.clear();
  SetText(&dlg, "elem_arr_col_text", "0");
  Click(&dlg, XRCID("dlg_selobjprops_apply_btn"));
  EXPECT_EQ(messages, std::vector<std::string>{"Enter the number of cols!"});
  EXPECT_EQ(aref->GetCols(), 2);
  EXPECT_EQ(Points(aref), arefPoints);
  SetText(&dlg, "elem_arr_col_text", "4");
  Click(&dlg, XRCID("dlg_selobjprops_apply_btn"));
  EXPECT_EQ(aref->GetCols(), 4);
  EXPECT_EQ(Points(aref)[2], -40000 + 4 * 10000);
  aref->SetColRow(0, 3);
  dlg.Step(0);
  EXPECT_EQ(Text(&dlg, "elem_arr_col_vectorx_text"), "0");

  // Path: width shown in user units.
  showElement(OfKind(kElemPath));
  EXPECT_EQ(Text(&dlg, "elem_path_width_text"), "2");
  EXPECT_EQ(dlg.GetPathGrid()->GetNumberRows(), 2);
}

TEST_F(CanvasEdit, HighlightsAreDrawnInTheAxisColourAndFollowIt) {
  // Only the highlights use the axis colour when axes, origin and grid are off.
  frame->SetDrawOrigin(false);
  canvas->SetDrawAxis(false);
  const wxSize size = canvas->GetClientSize();
  auto count = [&](PaintColour c) {
    const PixelBuffer& picture = canvas->GetKeptPixels();
    int64_t n = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) n += picture.At(x, y) == c;
    return n;
  };
  // Lines and markers are drawn under AND over the grey background.
  const PaintColour grey = PaintRGB(192, 192, 192);
  const PaintColour green = PaintRGB(0, 255, 0) & grey;
  canvas->Redraw();
  Paint();
  const int64_t greenBefore = count(green);
  ASSERT_NE(canvas->GetEdit().Select(kSelectRect, PaintPoint{0, 0}, PaintPoint{size.x - 1, size.y - 1}), nullptr);
  canvas->Redraw();
  Paint();
  const int64_t navy = count(PaintRGB(0, 0, 128) & grey);
  EXPECT_GT(navy, 0);
  EXPECT_EQ(count(green), greenBefore);

  // The preference changes: the next drawing follows it.
  frame->SetAxisColour(wxColour(0, 255, 0));
  frame->ApplyViewSettings();
  canvas->SetProgressive(false);
  canvas->SetDrawAxis(false);
  canvas->Redraw();
  Paint();
  EXPECT_GT(count(green), greenBefore);
  EXPECT_LT(count(PaintRGB(0, 0, 128) & grey), navy);
}

TEST_F(CanvasEdit, PropertiesFromTheClickedLastElementKnowTheirPlaceOnlyAfterAStepPastTheEnd) {
  CSelectCond* sel = SelectAll();
  ASSERT_NE(sel, nullptr);
  std::map<CGDSElement*, int32_t> elems;
  sel->CollectElements(elems);
  ASSERT_GE(elems.size(), 3u);
  CGDSElement* last = elems.rbegin()->first;
  // A pixel whose element nearby is the last one in the dialog's order.
  const wxSize size = canvas->GetClientSize();
  wxPoint click(-1, -1);
  for (int y = 0; y < size.y && click.x < 0; ++y)
    for (int x = 0; x < size.x && click.x < 0; ++x)
      if (sel->FindElementNear(x, y, true) == last) click = wxPoint(x, y);
  ASSERT_GE(click.x, 0);

  CWDlgSelObjProps dlg(click, doc, canvas, frame);
  const long n = long(dlg.GetElementCount());
  auto* next = dlg.FindWindow(XRCID("dlg_selobjprops_next_btn"));
  auto* prev = dlg.FindWindow(XRCID("dlg_selobjprops_prev_btn"));
  auto* count = dynamic_cast<wxStaticText*>(dlg.FindWindow(XRCID("dlg_selobjprops_elem_count_text")));
  ASSERT_TRUE(next && prev && count);
  EXPECT_EQ(dlg.GetCurrentElement(), last);
  EXPECT_EQ(dlg.GetPosition(), -1);
  EXPECT_TRUE(next->IsEnabled());
  EXPECT_TRUE(prev->IsEnabled());
  EXPECT_EQ(count->GetLabel(), wxString::Format(" %ld Elements", n));
  // The step past the end fixes the place.
  Click(&dlg, XRCID("dlg_selobjprops_next_btn"));
  EXPECT_EQ(dlg.GetCurrentElement(), last);
  EXPECT_EQ(dlg.GetPosition(), n - 1);
  EXPECT_FALSE(next->IsEnabled());
  EXPECT_EQ(count->GetLabel(), wxString::Format(" #%ld/%ld Elements", n, n));
  Click(&dlg, XRCID("dlg_selobjprops_prev_btn"));
  EXPECT_EQ(dlg.GetPosition(), n - 2);
  EXPECT_TRUE(next->IsEnabled());
  EXPECT_EQ(count->GetLabel(), wxString::Format(" #%ld/%ld Elements", n - 1, n));
}

TEST_F(CanvasEdit, AnArrayCornerOutside32BitsIsRefusedNamingTheFieldThatMadeIt) {
  SelectAll();
  CWDlgSelObjProps dlg(wxPoint(-100, -100), doc, canvas, frame);
  CGDSElement* aref = OfKind(kElemARef);
  for (size_t i = 0; i < dlg.GetElementCount() && dlg.GetCurrentElement() != aref; ++i)
    Click(&dlg, XRCID("dlg_selobjprops_next_btn"));
  ASSERT_EQ(dlg.GetCurrentElement(), aref);
  // 2 columns of (10, 0) and 3 rows of (0, 10) at (-40, 0), in user units of
  // 1000 database units.
  const std::vector<int> points = Points(aref);
  struct Case {
    std::vector<std::pair<const char*, const char*>> fields;
    const char* message;
  } cases[] = {
      {{{"elem_arr_row_vectory_text", "2000000"}}, "Enter the rowy value!"},
      {{{"elem_arr_row_vectorx_text", "-2000000"}}, "Enter the rowx value!"},
      {{{"elem_arr_col_vectorx_text", "2000000"}}, "Enter the colx value!"},
      {{{"elem_arr_col_vectory_text", "2000000"}}, "Enter the coly value!"},
      {{{"elem_aref_locx_text", "2147483"}}, "Enter the location x value!"},
      {{{"elem_aref_locy_text", "2147483"}}, "Enter the location y value!"},
      // The larger count is what the old vector fitted with.
      {{{"elem_arr_col_vectorx_text", "100"}, {"elem_arr_col_text", "30000"}}, "Enter the number of cols!"},
      {{{"elem_arr_row_vectory_text", "100"}, {"elem_arr_row_text", "30000"}}, "Enter the number of rows!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    dlg.Step(0);  // the element's own values again
    for (const auto& [field, text] : c.fields) SetText(&dlg, field, text);
    messages.clear();
    Click(&dlg, XRCID("dlg_selobjprops_apply_btn"));
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_EQ(Points(aref), points);
    EXPECT_EQ(aref->GetCols(), 2);
    EXPECT_EQ(aref->GetRows(), 3);
  }
}

TEST_F(CanvasEdit, InsertionRefusesCyclesAndPlacesTheChosenStructure) {
  // Into LEAF, which TOP places through MID: TOP and MID would close cycles.
  CGDSStructure* leaf = Find("LEAF");
  doc->SetActiveTopIndex(leaf->libIndex);
  ASSERT_EQ(Top(), leaf);
  doc->RecalcDataRange();
  canvas->Redraw();
  Paint();
  std::vector<CGDSStructure*> tops;
  doc->GetTopStructures(tops);
  CWDlgInsertCell dlg(frame);
  dlg.SetData(&tops, doc, canvas);
  const std::vector<CGDSStructure*>& listed = dlg.GetListed();
  auto rowOf = [&](const char* name) {
    for (size_t i = 0; i < listed.size(); ++i)
      if (std::string(listed[i]->GetName()) == name) return int(i);
    return -1;
  };
  struct Case {
    const char* name;
    const char* message;
  };
  for (const Case& c : {Case{"LEAF", "Could not insert into structure with the same name!\nPlease select another name!"},
                        Case{"MID", "Could not insert a structure that contains the current structure!"},
                        Case{"TOP", "Could not insert a structure that contains the current structure!"}}) {
    messages.clear();
    ASSERT_GE(rowOf(c.name), 0) << c.name;
    dlg.SelectRow(rowOf(c.name));
    Click(&dlg, XRCID("dlg_insert_old_cell_name_btn"));
    EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(canvas->GetEdit().GetPendingInsert(), nullptr);
  }
  // An array of 0 rows is refused.
  messages.clear();
  dlg.SelectRow(rowOf("OTHER"));
  dynamic_cast<wxRadioBox*>(dlg.FindWindow(XRCID("dlg_insert_cell_asref_rdbox")))->SetSelection(1);
  SetText(&dlg, "dlg_insert_cell_aref_rows_txt", "0");
  Click(&dlg, XRCID("dlg_insert_old_cell_name_btn"));
  EXPECT_EQ(messages, std::vector<std::string>{"Enter the number of rows!"});
  EXPECT_EQ(canvas->GetEdit().GetPendingInsert(), nullptr);

  // A single placement of OTHER: placement mode, then a click places it.
  dynamic_cast<wxRadioBox*>(dlg.FindWindow(XRCID("dlg_insert_cell_asref_rdbox")))->SetSelection(0);
  SetText(&dlg, "dlg_insert_cell_mag_txt", "3");
  Click(&dlg, XRCID("dlg_insert_old_cell_name_btn"));
  const InsertRequest* q = canvas->GetEdit().GetPendingInsert();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->structure, Find("OTHER"));
  EXPECT_EQ(q->mag, 3.0f);
  ASSERT_EQ(q->outline.size(), 1u);
  EXPECT_NEAR(q->outline[0].x2 - q->outline[0].x1, 3, 1e-9);
  EXPECT_EQ(frame->GetMode(), InteractionMode::kModePlaceStructure);
  ASSERT_TRUE(canvas->GetEdit().PlacePendingInsert(PaintPoint{canvas->GetClientSize().x / 2, canvas->GetClientSize().y / 2}));
  ASSERT_TRUE(leaf->refs);
  ASSERT_EQ(leaf->refs->size(), 1u);
  CGDSElement* placed = leaf->refs->back();
  EXPECT_EQ(placed->GetRefStructure(), Find("OTHER"));
  EXPECT_EQ(placed->GetMag(), 3);
  EXPECT_FALSE(canvas->HasKeptPicture());
  Paint();
  canvas->GetEdit().CancelPendingInsert();
  EXPECT_EQ(canvas->GetEdit().GetPendingInsert(), nullptr);
  EXPECT_EQ(frame->GetMode(), InteractionMode::kModeBrowse);
}

TEST_F(CanvasEdit, NewCellDialogChecksItsFields) {
  CWDlgNewCell dlg(frame);
  EXPECT_EQ(Text(&dlg, "newcell_numdbunits"), "0.001");
  EXPECT_EQ(Text(&dlg, "newcell_view_width"), "200");
  EXPECT_FALSE(dlg.Validate());
  dlg.SetCellName("NEW");
  SetText(&dlg, "newcell_view_height", "tall");
  EXPECT_FALSE(dlg.Validate());
  SetText(&dlg, "newcell_view_height", "50");
  EXPECT_TRUE(dlg.Validate());
  EXPECT_EQ(messages, (std::vector<std::string>{"Enter the new cell name!", "Enter the number for newcell_view_height"}));
  double h = 0;
  dlg.GetViewHeight(&h);
  EXPECT_EQ(h, 50);
}

}  // namespace

namespace {

// The mouse of the selection and placement modes, sent through the display.
class CanvasEditMouse : public CanvasEdit {
 protected:
  wxPoint Screen(int x, int y) { return canvas->ClientToScreen(wxPoint(x, y)); }
  void Drag(wxPoint from, wxPoint to) {
    wxUIActionSimulator sim;
    sim.MouseMove(Screen(from.x, from.y));
    Settle(50);
    sim.MouseDown();
    Settle(50);
    for (int k = 1; k <= 4; ++k) {
      sim.MouseMove(Screen(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4));
      Settle(30);
    }
    sim.MouseUp();
    Settle(100);
  }
  void EditTool(int mode) {
    wxCommandEvent e(wxEVT_MENU, 1032 + mode - 5);
    e.SetEventObject(frame);
    frame->ProcessWindowEvent(e);
    ASSERT_EQ(static_cast<int>(frame->GetMode()), mode);
  }
};

TEST_F(CanvasEditMouse, RectangleSelectsAndDraggingTheSelectionMovesIt) {
  EditTool(5);
  const wxSize size = canvas->GetClientSize();
  Drag(wxPoint(2, 2), wxPoint(size.x - 3, size.y - 3));
  Paint();
  CSelectCond* sel = canvas->GetEdit().GetSelection();
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(sel->mode, kSelectRect);
  EXPECT_GE(sel->GetCount(), 6);
  // Pressing inside the selection's box and dragging moves what it holds.
  CGDSElement* rect = OfKind(kElemBoundary);
  const std::vector<int> before = Points(rect);
  int32_t px = 0, py = 0;
  ASSERT_TRUE(canvas->GetEdit().GetSelectionOwner()->WorldToPixel(50, 25, &px, &py));  // the middle of TOP's rectangle
  Drag(wxPoint(px, py), wxPoint(px + 40, py));
  EXPECT_GT(Points(rect)[0], before[0]);
  EXPECT_EQ(Points(rect)[1], before[1]);
  Paint();
  EXPECT_TRUE(canvas->HasKeptPicture());
  // A press outside the box drops the selection.
  Drag(wxPoint(size.x - 2, 1), wxPoint(size.x - 2, 1));
  EXPECT_EQ(canvas->GetEdit().GetSelection() ? canvas->GetEdit().GetSelection()->GetCount() : 0, 0);
}

TEST_F(CanvasEditMouse, PickThenVertexDragMovesOneVertex) {
  EditTool(6);
  CGDSElement* rect = OfKind(kElemBoundary);
  int32_t px = 0, py = 0;
  ASSERT_TRUE(canvas->GetEdit().GetSelectionOwner()->WorldToPixel(100, 50, &px, &py));  // TOP's rectangle's corner
  Drag(wxPoint(px, py), wxPoint(px, py));
  Paint();
  CSelectCond* sel = canvas->GetEdit().GetSelection();
  ASSERT_NE(sel, nullptr);
  ASSERT_EQ(sel->GetCount(), 1);
  ASSERT_EQ(sel->GetFirstElement(), rect);
  // A press of its own on the picked corner: a quick second press there is a
  // double click, which moves nothing.
  guitest::PauseBetweenClicks();
  Drag(wxPoint(px, py), wxPoint(px + 30, py + 30));
  const std::vector<int> pts = Points(rect);
  EXPECT_GT(pts[4], 100000);  // vertex 2 moved right and down
  EXPECT_LT(pts[5], 50000);
  EXPECT_EQ(pts[0], 0);  // the others stay
}

TEST_F(CanvasEditMouse, PlacementFollowsThePointerAndEscapeEndsIt) {
  std::unique_ptr<InsertRequest> q(new InsertRequest());
  canvas->GetEdit().BeginInsert(Find("OTHER"), std::move(q));
  ASSERT_EQ(frame->GetMode(), InteractionMode::kModePlaceStructure);
  const size_t refs = Top()->refs->size();
  const wxSize size = canvas->GetClientSize();
  Drag(wxPoint(size.x / 2, size.y / 2), wxPoint(size.x / 2, size.y / 2));
  ASSERT_EQ(Top()->refs->size(), refs + 1);
  EXPECT_EQ(Top()->refs->back()->GetRefStructure(), Find("OTHER"));
  wxUIActionSimulator sim;
  canvas->SetFocus();
  sim.Char(WXK_ESCAPE);
  Settle(100);
  EXPECT_EQ(canvas->GetEdit().GetPendingInsert(), nullptr);
  EXPECT_EQ(frame->GetMode(), InteractionMode::kModeBrowse);
}

}  // namespace
