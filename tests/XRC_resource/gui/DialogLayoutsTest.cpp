// Every compiled-in dialog layout loads without a resource error, and each
// named control a dialog class looks for is there with its kind and label;
// where a row says so, also its static boxes, separator lines, unnamed
// labels, and the place of its buttons once laid out. Fitted, a dialog
// shows each named control whole.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "XRC_resource/DialogResources.h"
#include "document/DlgLoadSelection.h"
#include "document/DlgScanSelection.h"
#include "view/InsertDialogs.h"
#include "support/GuiTest.h"


namespace {

// A placeholder is an object of unknown class: the resource system puts a
// panel named "<name>_container" in its place, into which the dialog class
// attaches the control it makes itself.
enum Kind { Check, Button, Text, Label, Radio, RadioBox, Spin, List, ListBox, Tree, Book, Panel, Combo, Tool, Placeholder };

// One row of a layout's table. name is looked up by its XRC id, with two exceptions. A Placeholder
// is found by the window name "<name>_container". A Tool other than the toolbar itself is found
// among the toolbar's tools.
struct Control {
  const char* name;
  Kind kind;
  const char* label = nullptr;  // null: not checked
  // Compared with GetValue after loading; for example, 1 on "Flatten Cells" expects that box
  // ticked from the start.
  int checked = -1;             // check boxes: 0 or 1; -1 not checked
};

// Where a button sits in its sizer cell: wxALIGN_RIGHT, wxALIGN_CENTER_HORIZONTAL
// or neither (left). AnyAlign: not checked.
enum Align { AnyAlign, Left, Right, Centre };

// How a row of buttons sits in the dialog, beyond their order:
//   Centred       the row as a group is centred in the dialog;
//   MeetInMiddle  two buttons whose gap lies at the dialog's centre
//                 (the left one right-aligned in its cell, the right one
//                 left-aligned in its own).
enum Group { AnyPlace, Centred, MeetInMiddle };

// One button of a row in Look::buttons; name is looked up by XRC id in the top window, and align
// is compared with what AlignInCell reads from its sizer item.
struct Placed {
  const char* name;
  Align align = AnyAlign;
};

// What a dialog shows beside its named controls. Each setter names one thing
// that the test then checks; what no setter names is not checked:
//   Look().Boxes({"Structure", ""})       the static boxes' labels, in creation order ({}: none)
//         .Separators(1)                  the number of wxStaticLine
//         .Labels({"  Hierarchy:"})       each is the label of some wxStaticText, blanks included
//         .Buttons({{"wxID_OK", Right}, {"wxID_CANCEL", Left}}, MeetInMiddle)
//                                         left to right in one row, after Fit and Layout
//         .Default("wxID_OK")             the dialog's default button
struct Look {
  // Optional because an empty list is a real expectation (no static boxes at all), distinct from
  // not checking; the comparison covers the whole list, order included.
  std::optional<std::vector<std::string>> boxes;
  // Negative means not checked; CheckLook tests only values of zero or more.
  int separators = -1;
  // Empty means not checked. Only presence is tested, not count or order, so a label that appears
  // twice passes with one match.
  std::vector<std::string> labels;
  // Empty skips the Fit, Layout and every placement check in CheckLook.
  std::vector<Placed> buttons;
  Group group = AnyPlace;
  const char* defaultButton = nullptr;

  // Each setter returns *this so a row can chain them, as the Layouts table does.
  Look& Boxes(std::vector<std::string> v) {
    boxes = std::move(v);
    return *this;
  }
  Look& Separators(int n) {
    separators = n;
    return *this;
  }
  Look& Labels(std::vector<std::string> v) {
    labels = std::move(v);
    return *this;
  }
  // With the default AnyPlace, only the order and the shared row of the buttons are tested.
  Look& Buttons(std::vector<Placed> v, Group g = AnyPlace) {
    buttons = std::move(v);
    group = g;
    return *this;
  }
  Look& Default(const char* name) {
    defaultButton = name;
    return *this;
  }
};

struct Layout {
  const char* name;
  // A null title makes the test load a panel into a host frame instead of a dialog, and skips the
  // title, style and clipping checks.
  const char* title;  // null for a panel
  std::vector<Control> controls;
  // The default Look sets nothing, so only the controls are checked, as for dlg_export_vertices.
  Look look = {};
};

const std::vector<Layout>& Layouts() {
  // Built once, on the first call from inside a test, and kept until exit. The test walks the rows
  // in this order, and a failing ASSERT in the test body ends it, so later rows go unchecked.
  static const std::vector<Layout> layouts = {
      {"dlg3dlayersset",
       "3D Settings",
       {{"grid_3dlayer_ctrl", Placeholder},
        {"ctrl_3d_select_all_checkbox", Check, "Visible All"},
        {"ctrl_3d_height_all_layers_btn", Button, "Height 4 All Layers:"},
        {"text_ctrl_3dlayers_height", Text},
        {"btn_3d_read_layers", Button, "Read Layers"},
        {"btn_3d_write_layers", Button, "Write Layers"},
        {"ctrl_3d_bkg_clr_btn", Button},
        {"ctrl_3d_axis_clr_btn", Button},
        {"ctrl_3d_axis_show_chkbox", Check, "Show Axis"},
        {"ctrl_3d_topb_wireframe_rdbtn", Radio, "WireFrame"},
        {"ctrl_3d_topb_solid_rdbtn", Radio, "Solid"},
        {"ctrl_3d_side_wireframe_rdbtn", Radio, "WireFrame"},
        {"ctrl_3d_side_solid_rdbtn", Radio, "Solid"},
        {"ctrl_3d_rot_coord_orig_rdbtn", Radio, "(0,0,0)"},
        {"ctrl_3d_rot_layt_center_rdbtn", Radio, "(layout center)"},
        {"text_ctrl_light_x", Text},
        {"text_ctrl_light_y", Text},
        {"text_ctrl_light_z", Text},
        {"ctrl_3d_use_spotlight_chkbox", Check, "Use spotlight"},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look()
           .Boxes({"Colors", "Top/Bottom", "Sides", "Rotation Center"})
           .Separators(0)
           .Labels({"Double Click on Cells to edit settings,\nUse Mouse Right Button to see pop-up dialog",
                    "Light location (x,y,z):"})
           .Buttons({{"wxID_OK"}, {"wxID_CANCEL"}}).Default("wxID_OK")},
      {"dlg_about_comp",
       "About",
       {{"about_comp_name", Label},
        {"about_prod_copyright", Label},
        {"about_copyright_law", Text},
        {"about_help_techsupp", Button, "Tech support..."},
        {"wxID_OK", Button, "OK"}},
       Look().Separators(0).Buttons({{"about_help_techsupp"}, {"wxID_OK"}}).Default("wxID_OK")},
      {"dlg_export_vertices",
       "Export to Text",
       {{"dlg_export_vertices_output_fname", Text},
        {"dlg_export_vertices_out_fname_saveas_btn", Button, "Save As ... "},
        {"dlg_export_vertices_orient_rdbox", RadioBox, "Vertices orientation"},
        {"dlg_export_topcells_rdbox", RadioBox, "Top Cells"},
        {"dlg_export_vertices_flatten_chkbox", Check, "Flatten Cells", 1},
        {"dlg_export_vertices_precision_spinctrl", Spin},
        {"dlg_export_vertices_polygons_chkbox", Check, "Polygons", 1},
        {"dlg_export_vertices_paths_chkbox", Check, "Paths", 0},
        {"dlg_export_vertices_texts_chkbox", Check, "Texts", 0},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}}},
      {"dlg_extract_layout",
       "Extract Layout",
       {{"extrlyt_out_struc_name", Text},
        {"extrlyt_out_struc_choose_btn", Button, " Choose... "},
        {"extrlyt_out_locx_txtctrl", Text},
        {"extrlyt_out_locy_txtctrl", Text},
        {"extrlyt_out_width_txtctrl", Text},
        {"extrlyt_out_height_txtctrl", Text},
        {"extrlyt_flatten_chkbox", Check, "Flatten Hierarchy (On/Off)", 0},
        {"extrlyt_outregion_chkbox", Check, "Extract Outside Region (On/Off)", 0},
        {"extrlyt_output_fname", Text},
        {"extrlyt_out_fname_saveas_btn", Button, "Save As ... "},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}}},
      {"dlg_glob_layers",
       nullptr,
       {{"glob_layers_toolbar", Tool},
        {"glob_layers_tool_all_visible", Tool},
        {"glob_layers_tool_all_invisible", Tool},
        {"glob_layer_tool_properties", Tool},
        {"glob_layer_tool_add", Tool},
        {"glob_layer_tool_delete", Tool},
        {"glob_layers_grid_placeholder", Placeholder}}},
      {"dlg_goto_location",
       "Go to Location",
       {{"gotoloc_struc_name", Text},
        {"dlggotloc_struc_choose_btn", Button, " Choose... "},
        {"dlggotloc_locx_txtctrl", Text},
        {"dlggotloc_locy_txtctrl", Text},
        {"dlggotloc_width_txtctrl", Text},
        {"dlggotloc_height_txtctrl", Text},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look()
           .Boxes({"Structure", "View Center", "View Size"})
           .Separators(0)
           .Labels({"      Name: ", "         X: ", "             Y: ", "   Width: ", "   Height: "})
           .Buttons({{"wxID_OK"}, {"wxID_CANCEL"}}).Default("wxID_OK")},
      {"dlg_grid_options",
       "Grid Options",
       {{"dlg_grid_visible_chkbox", Check, "Show Grid", 0},
        {"dlg_grid_spacing_txtctrl", Text},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look().Boxes({}).Separators(0).Labels({"Grid Spacing:"}).Buttons({{"wxID_OK"}, {"wxID_CANCEL"}}).Default("wxID_OK")},
      {"dlg_help_support",
       "Support",
       {{"help_emailto", Button},
        {"help_web_home", Button},
        {"help_config_info_text", Text},
        {"help_support_cp2clpbrd", Button, "Copy to Clipboard"},
        {"help_support_cp2file", Button, "  Save to File ...  "},
        {"wxID_OK", Button, "OK"}},
       Look().Separators(0).Buttons({{"help_support_cp2clpbrd"}, {"help_support_cp2file"}}).Default("wxID_OK")},
      {"dlg_layers_settings",
       "Layers",
       {{"grid_placeholder", Placeholder},
        {"checkbox_select_all", Check, "Visible All"},
        {"checkbox_fillsolid_all", Check, "Fill Solid All"},
        {"checkbox_drawhatch_all", Check, "Draw Hatch All"},
        {"checkbox_outline_mode", Check, "Outline All", 1},
        {"checkbox_inst_clk_mode", Check, "Instant View After Click", 1},
        {"btn_read_layers", Button, "Read Layers"},
        {"btn_write_layers", Button, "Write Layers"},
        {"wxID_PREVIEW", Button, "Preview"},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look()
           .Boxes({"", "", "Layers...", ""})
           .Separators(0)
           .Labels({"\nDouble Click on color cells to edit settings"})
           .Buttons({{"wxID_PREVIEW"}, {"wxID_OK"}, {"wxID_CANCEL"}}, Centred)},
      {"dlg_layout_options",
       "Layout Options",
       {{"lyt_options_numdbunits", Text},
        {"lyt_options_sizedbunits", Text},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look().Separators(0).Labels({"#DB units in 1 user unit: ", "DB unit size (in m.): "}).Buttons({{"wxID_OK"}, {"wxID_CANCEL"}}).Default("wxID_OK")},
      {"dlgloadselection",
       "Load Selection",
       {{"load_structs_title", Label, " Stuctures:"},
        {"load_layers_dtypes_title", Label, "LayerNumbers  DataTypes:"},
        {"list_strucs3", List},
        {"list_layers", ListBox},
        {"load_check_roots_only", Check, "Only Root Structures"},
        {"check_show_layers_info", Check, "Show Layers Info"},
        {"load_strucs_info", Label},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look().Boxes({""}).Separators(0).Buttons({{"wxID_OK"}, {"wxID_CANCEL"}}, Centred).Default("wxID_OK")},
      {"dlgovlstructures",
       "Overlay Structures Selection",
       {{"dlg_ovl_list_strucs", List},
        {"dlg_ovl_structs_title", Label},
        {"dlg_ovl_top_struc1_txtctrl", Text},
        {"dlg_ovl_top_struc2_txtctrl", Text},
        {"dlg_ovl_top_struc1_set_btn", Button, ">>"},
        {"dlg_ovl_top_struc2_set_btn", Button, ">>"},
        {"dlg_ovl_top_struc1_clear_btn", Button, "Clear"},
        {"dlg_ovl_top_struc2_clear_btn", Button, "Clear"},
        {"dlg_ovl_fit_view", Check, "Fit view to window"},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look().Separators(0).Buttons({{"wxID_OK"}, {"wxID_CANCEL"}}).Default("wxID_OK")},
      {"dlg_patterns_colors",
       "Layer Patterns and Colors",
       {{"grid_colors", Placeholder},
        {"grid_patterns", Placeholder},
        {"line_type_btn", Placeholder},
        {"line_width_spin", Spin},
        {"line_color_btn", Button},
        {"preview_btn", Placeholder},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look()
           .Boxes({})
           .Separators(3)
           .Labels({"Fill Colors", "Fill Patterns", "Line Properties", "", "Type:", "Width:", "Color:", "Preview:"})
           .Buttons({{"wxID_OK"}, {"wxID_CANCEL"}})},
      {"dlg_ruler_options",
       "Ruler Options",
       {{"dlg_ruler_options_snap2corner_chkbox", Check, "To Closest Corner/Edge", 0},
        {"dlg_ruler_options_snap2grid_chkbox", Check, "To Closest Grid Point (when Grid is ON)", 0},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look().Boxes({"Snap Options"}).Separators(0).Buttons({{"wxID_OK"}, {"wxID_CANCEL"}}).Default("wxID_OK")},
      {"dlgscanselection",
       "Scan Selection",
       {{"strucs_title", Label, "  Structures:"},
        {"scan_layers_dtypes_title", Label, "  LayerNumbers  DataTypes:"},
        {"list_strucs2", List},
        {"list_layers", ListBox},
        {"hier_tree", Tree},
        {"check_roots_only", Check, "Only Root Structures"},
        {"check_empty_also", Check, "Include Empty Structures "},
        {"check_show_el_sum", Check, "Show Layers/Summary"},
        {"check_show_hier", Check, "Show Hierarchy"},
        {"scan_strucs_info", Label},
        {"wxID_OK", Button, "Continue"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look()
           .Boxes({})
           .Separators(1)
           .Labels({"  Hierarchy:"})
           .Buttons({{"wxID_OK", Right}, {"wxID_CANCEL", Left}}, MeetInMiddle)
           .Default("wxID_OK")},
      {"dlg_selobjproperties",
       "Object Properties",
       {{"dlg_sop_notebook", Book},
        {"elem_type_stat_text", Label},
        {"dlg_selobjprops_prev_btn", Button, "<<"},
        {"dlg_selobjprops_next_btn", Button, ">>"},
        {"dlg_selobjprops_apply_btn", Button, "Apply"},
        {"dlg_selobjprops_elem_count_text", Label, "#/of"},
        {"dlg_sop_boundary_page", Panel},
        {"boundary_elem_layer_num_cmb_box", Combo},
        {"boundary_elem_data_type_cmb_box", Combo},
        {"dlg_sop_use_dbunits_chkbox", Check, "Use Db Units"},
        {"dlg_sop_boundary_coords_gridctrl", Placeholder},
        {"dlg_sop_sref_page", Panel},
        {"elem_sref_sname_text", Text},
        {"elem_sref_locx_text", Text},
        {"elem_sref_locy_text", Text},
        {"elem_sref_mag_text", Text},
        {"elem_sref_angle_text", Text},
        {"elem_sref_xreflect_checkbox", Check, "X-reflection"},
        {"elem_sref_absmag_checkbox", Check, "Abs.mag"},
        {"elem_sref_absangle_checkbox", Check, "Abs.angle"},
        {"dlg_sop_aref_page", Panel},
        {"elem_aref_sname_text", Text},
        {"elem_aref_locx_text", Text},
        {"elem_aref_locy_text", Text},
        {"elem_arr_row_text", Text},
        {"elem_arr_col_text", Text},
        {"elem_arr_row_vectorx_text", Text},
        {"elem_arr_row_vectory_text", Text},
        {"elem_arr_col_vectorx_text", Text},
        {"elem_arr_col_vectory_text", Text},
        {"elem_aref_mag_text", Text},
        {"elem_aref_angle_text", Text},
        {"elem_aref_xreflect_checkbox", Check},
        {"elem_aref_absmag_checkbox", Check},
        {"elem_aref_absangle_checkbox", Check},
        {"dlg_sop_path_page", Panel},
        {"path_elem_layer_num_cmb_box", Combo},
        {"path_elem_data_type_cmb_box", Combo},
        {"dlg_sop_path_coords_gridctrl", Placeholder},
        {"elem_path_type_text", Text},
        {"elem_path_width_text", Text},
        {"elem_path_bgn_ext_text", Text},
        {"elem_path_end_ext_text", Text},
        {"dlg_sop_text_page", Panel},
        {"elem_text_locx_text", Text},
        {"elem_text_locy_text", Text},
        {"elem_text_type_text", Text},
        {"elem_text_path_type_text", Text},
        {"elem_text_path_width_text", Text},
        {"elem_text_font_text", Text},
        {"elem_text_vorient_rdbox", RadioBox, "Vertical"},
        {"elem_text_horient_rdbox", RadioBox, "Horizontal"},
        {"elem_text_string_text", Text},
        {"elem_text_mag_text", Text},
        {"elem_text_angle_text", Text},
        {"elem_text_xreflect_checkbox", Check},
        {"elem_text_absmag_checkbox", Check},
        {"elem_text_absangle_checkbox", Check},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look()
           .Boxes({"Coordinates", "Coordinates"})
           .Separators(0)
           .Labels({"Layer Number:", "Data Type:", "Structure Name:", "Loc. X:", "Loc. Y:", "Magnification:", "Angle:",
                    "Rows:", "Columns:", "Row.Vector X:", "Row.Vector Y:", "Col.Vector X:", "Col.Vector Y:",
                    "Path Type:", "Width:", "Begin Extn.:", "End Extn.:", "Text Type:", "Font:", "Text:"})
           .Buttons({{"dlg_selobjprops_prev_btn"}, {"dlg_selobjprops_next_btn"}, {"dlg_selobjprops_apply_btn"}})
           .Default("wxID_OK")},
      {"dlgstructures",
       "Structure Hierarchy",
       {{"hier_structs_title", Label, "Structures:"},
        {"dlg_list_strucs", List},
        {"dlg_hier_tree", Tree},
        {"strucs_info", Label},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look()
           .Boxes({""})
           .Separators(0)
           .Labels({"   Hierarchy:"})
           .Buttons({{"wxID_OK", Right}, {"wxID_CANCEL", Left}}, MeetInMiddle)
           .Default("wxID_OK")},
      {"dlgswitchstructures",
       "Structure Selection",
       {{"switch_structs_title", Label, "  Structures:"},
        {"dlg_switch_show_hier", Check, ""},
        {"dlg_switch_list_strucs", List},
        {"dlg_switch_hier_tree", Tree},
        {"dlg_switch_inst_click", Check, "Instant click view"},
        {"dlg_switch_fit_view", Check, "Fit view to window"},
        {"switch_strucs_info", Label},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look()
           .Boxes({"", ""})
           .Separators(0)
           .Labels({"Hierarchy (On/Off)"})
           .Buttons({{"wxID_OK", Right}, {"wxID_CANCEL", Left}}, MeetInMiddle)
           .Default("wxID_OK")},
      {"dlg_warn_tip", "Tip of the Day", {{"wxID_OK", Button, "OK"}}},
      {"preferences_dlg",
       "Preferences",
       {{"controls_notebook", Book},
        {"bg_color_button", Button},
        {"text_font_button", Button, "Example"},
        {"axis_color_button", Button},
        {"axis_font_button", Button, "Example"},
        {"checkbox_draw_axis", Check, "Draw Axis"},
        {"ruler_color_button", Button},
        {"ruler_font_button", Button, "Example"},
        {"checkbox_draw_origin", Check, "Draw Origin (0,0)       "},
        {"checkbox_use_progr_paint", Check, "Progressive Paint"},
        {"checkbox_draw_grid", Check, "Draw Grid"},
        {"text_ctrl_grid_spacing", Text},
        {"spin_min_feature", Spin},
        {"loading_page", Panel},
        {"checkbox_skip_scan", Check, "Skip scanning"},
        {"radiobox2", RadioBox, "Conditions for loading structures"},
        {"text_ctrl_spec_structure1", Text},
        {"checkbox_only_load", Check, "Only load (no view)"},
        {"checkbox_flat_mode", Check, "Flatten mode"},
        {"checkbox_int_compress", Check, "Int. compress"},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look()
           .Boxes({"View", "Axis Style", "Ruler Style"})
           .Separators(0)
           .Labels({"Background:", "Text Font:", "Axis Color:", "Font:", "Ruler Color:", "  Grid Spacing:",
                    "     Min Feature Resolution: ", "str. name:"})
           .Buttons({{"wxID_OK"}, {"wxID_CANCEL"}}).Default("wxID_OK")},
      // The placement dialogs, whose layouts their class registers on first
      // use, and the three transform dialogs. The standard button row puts
      // Cancel before OK, as GTK orders it.
      {"dlg_insert_cell",
       "Insert Cell/Structure",
       {{"dlg_insert_new_cell_name_txt", Text},
        {"dlg_insert_new_cell_name_btn", Button, "Continue"},
        {"dlg_insert_old_cell_name_lstctrl", List},
        {"dlg_insert_cell_mag_txt", Text},
        {"dlg_insert_cell_angle_txt", Text},
        {"dlg_insert_cell_reflx_chkbx", Check, "About X-axis", 0},
        {"dlg_insert_cell_asref_rdbox", RadioBox},
        {"dlg_insert_cell_aref_rows_txt", Text},
        {"dlg_insert_cell_aref_cols_txt", Text},
        {"dlg_insert_cell_aref_rowx_txt", Text},
        {"dlg_insert_cell_aref_rowy_txt", Text},
        {"dlg_insert_cell_aref_colx_txt", Text},
        {"dlg_insert_cell_aref_coly_txt", Text},
        {"dlg_insert_old_cell_name_btn", Button, "Continue"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look()
           .Boxes({"Create New Structure", "Or Select Old Structure", "Transformation", "Dimension"})
           .Separators(0)
           .Labels({"Name:", "Magnification:", "Angle (degrees):", "Reflection:", "#of Rows:", "#of Cols:", "Row Vector:",
                    "Column Vector:"})},
      {"dlg_new_cell",
       "New Cell",
       {{"newcell_struc_name", Text},
        {"newcell_numdbunits", Text},
        {"newcell_sizedbunits", Text},
        {"newcell_view_width", Text},
        {"newcell_view_height", Text},
        {"wxID_OK", Button, "OK"},
        {"wxID_CANCEL", Button, "Cancel"}},
       Look()
           .Boxes({"Units", "View Size"})
           .Separators(0)
           .Labels({"Structure Name:", "#DB units in 1 user unit: ", "DB unit size (in m.): ", "Width: ", "Height: "})
           .Buttons({{"wxID_CANCEL"}, {"wxID_OK"}})
           .Default("wxID_OK")},
      {"dlg_move_by",
       "Move by",
       {{"dlgmoveby_dx_txtctrl", Text}, {"dlgmoveby_dy_txtctrl", Text}, {"wxID_OK", Button, "OK"}, {"wxID_CANCEL", Button, "Cancel"}},
       Look().Separators(0).Buttons({{"wxID_CANCEL"}, {"wxID_OK"}}).Default("wxID_OK")},
      {"dlg_rotating",
       "Rotate",
       {{"dlgrotating_value_txtctrl", Text}, {"wxID_OK", Button, "OK"}, {"wxID_CANCEL", Button, "Cancel"}},
       Look().Separators(0).Buttons({{"wxID_CANCEL"}, {"wxID_OK"}}).Default("wxID_OK")},
      {"dlg_scaling",
       "Scale",
       {{"dlgscaling_value_txtctrl", Text}, {"wxID_OK", Button, "OK"}, {"wxID_CANCEL", Button, "Cancel"}},
       Look().Separators(0).Buttons({{"wxID_CANCEL"}, {"wxID_OK"}}).Default("wxID_OK")},
  };
  return layouts;
}

// The class each Kind must be. IsKindOf also accepts derived classes, so a row names a base. Panel
// and Placeholder share wxPanel because the container is a panel.
wxClassInfo* ClassOf(Kind kind) {
  switch (kind) {
    case Check: return wxCLASSINFO(wxCheckBox);
    case Button: return wxCLASSINFO(wxButton);
    case Text: return wxCLASSINFO(wxTextCtrl);
    case Label: return wxCLASSINFO(wxStaticText);
    case Radio: return wxCLASSINFO(wxRadioButton);
    case RadioBox: return wxCLASSINFO(wxRadioBox);
    case Spin: return wxCLASSINFO(wxSpinCtrl);
    case List: return wxCLASSINFO(wxListCtrl);
    case ListBox: return wxCLASSINFO(wxListBox);
    case Tree: return wxCLASSINFO(wxTreeCtrl);
    case Book: return wxCLASSINFO(wxNotebook);
    case Panel:
    case Placeholder: return wxCLASSINFO(wxPanel);
    case Combo: return wxCLASSINFO(wxComboBox);
    // Only the toolbar row reaches this; other Tool rows are handled before ClassOf is called.
    case Tool: return wxCLASSINFO(wxToolBar);
  }
  // Reached only for a value outside the enum.
  return nullptr;
}

// The labels of the static boxes below w, depth first in creation order.
void CollectBoxLabels(const wxWindow* w, std::vector<std::string>* labels) {
  // Pre-order walk: a box's label is pushed before anything inside it, and siblings follow the
  // order of GetChildren.
  for (const wxWindow* child : w->GetChildren()) {
    if (child->IsKindOf(wxCLASSINFO(wxStaticBox))) labels->push_back(child->GetLabel().utf8_string());
    CollectBoxLabels(child, labels);
  }
}

// The same walk for any class, so subclasses count too; w itself is never included.
void CollectOfClass(const wxWindow* w, wxClassInfo* kind, std::vector<const wxWindow*>* found) {
  for (const wxWindow* child : w->GetChildren()) {
    if (child->IsKindOf(kind)) found->push_back(child);
    CollectOfClass(child, kind, found);
  }
}

// The rectangle of w in the client coordinates of top, from the positions
// the sizers gave (the dialog need not be on screen).
wxRect RectIn(const wxWindow* w, const wxWindow* top) {
  // A window's position is relative to its parent's client area. Each ancestor adds its own
  // position plus its client-area origin, up to but not including top. Example: a button at (5,
  // 10) in a panel at (20, 30) with origin (0, 0) ends at (25, 40).
  wxPoint at = w->GetPosition();
  for (const wxWindow* p = w->GetParent(); p && p != top; p = p->GetParent()) at += p->GetPosition() + p->GetClientAreaOrigin();
  return wxRect(at, w->GetSize());
}

// AnyAlign when w is in no sizer. Right is tested before centre, so a flag with both reads as
// Right. Since wxALIGN_LEFT adds no bit, a flag with neither reads as Left.
Align AlignInCell(const wxWindow* w) {
  wxSizer* sizer = w->GetContainingSizer();
  wxSizerItem* item = sizer ? sizer->GetItem(const_cast<wxWindow*>(w)) : nullptr;
  if (!item) return AnyAlign;
  int flag = item->GetFlag();
  if (flag & wxALIGN_RIGHT) return Right;
  if (flag & wxALIGN_CENTER_HORIZONTAL) return Centre;
  return Left;
}

// Names for EXPECT_STREQ, so a mismatch prints words rather than enum numbers.
const char* AlignName(Align a) {
  switch (a) {
    case AnyAlign: return "no sizer item";
    case Left: return "left";
    case Right: return "right";
    case Centre: return "centre";
  }
  return "?";
}

// Runs each check only when its Look field is set. The box, separator, label and default-button
// checks come before any Fit. Button placement comes after Fit and Layout, because the positions
// come from the sizers. An ASSERT here returns only from CheckLook, so the caller's control checks
// still run.
void CheckLook(const Look& look, wxWindow* top) {
  if (look.boxes) {
    std::vector<std::string> boxes;
    CollectBoxLabels(top, &boxes);
    // The whole vector is compared, so count and order matter; {"", ""} means exactly two boxes,
    // both unlabelled.
    EXPECT_EQ(boxes, *look.boxes) << "static boxes";
  }
  if (look.separators >= 0) {
    std::vector<const wxWindow*> lines;
    CollectOfClass(top, wxCLASSINFO(wxStaticLine), &lines);
    EXPECT_EQ(lines.size(), static_cast<size_t>(look.separators)) << "separator lines";
  }
  if (!look.labels.empty()) {
    std::vector<const wxWindow*> texts;
    CollectOfClass(top, wxCLASSINFO(wxStaticText), &texts);
    for (const std::string& label : look.labels) {
      bool found = false;
      // The match must be exact, blanks and line breaks included: "  Hierarchy:" does not match
      // "Hierarchy:".
      for (const wxWindow* t : texts) found = found || t->GetLabel().utf8_string() == label;
      EXPECT_TRUE(found) << "no static text \"" << label << "\"";
    }
  }
  if (look.defaultButton) {
    // GetDefaultItem belongs to wxTopLevelWindow; the frame that hosts a panel is top-level too.
    auto* tlw = dynamic_cast<wxTopLevelWindow*>(top);
    ASSERT_NE(tlw, nullptr);
    wxWindow* def = tlw->GetDefaultItem();
    // The default must be the very window with that XRC id; the message names whatever the default
    // is instead.
    EXPECT_TRUE(def && def == top->FindWindow(wxXmlResource::GetXRCID(look.defaultButton)))
        << "default button is " << (def ? def->GetName() : wxString("none"));
  }
  if (look.buttons.empty()) return;
  // Sizes and positions are computed here, so the rectangles below do not depend on the dialog
  // being shown.
  top->Fit();
  top->Layout();
  std::vector<wxRect> rects;
  for (const Placed& b : look.buttons) {
    SCOPED_TRACE(b.name);
    wxWindow* w = top->FindWindow(wxXmlResource::GetXRCID(b.name));
    ASSERT_NE(w, nullptr);
    rects.push_back(RectIn(w, top));
    if (b.align != AnyAlign) {
      EXPECT_STREQ(AlignName(AlignInCell(w)), AlignName(b.align)) << "alignment in its cell";
    }
  }
  for (size_t i = 1; i < rects.size(); ++i) {
    SCOPED_TRACE(look.buttons[i].name);
    // GetRight is the last pixel, so buttons may touch but not overlap; each must also start at
    // the first button's top, though heights may differ.
    EXPECT_GT(rects[i].GetLeft(), rects[i - 1].GetRight()) << "not right of " << look.buttons[i - 1].name;
    EXPECT_EQ(rects[i].GetTop(), rects[0].GetTop()) << "not in the row of " << look.buttons[0].name;
  }
  // Centre lines in twice the pixels, so that odd widths compare exactly; a
  // few pixels of slack for a sizer border that is not symmetric.
  const int centre2 = top->GetClientSize().GetWidth();
  // Eight half-pixels, that is four pixels either way.
  const int slack2 = 8;
  if (look.group == Centred) {
    // left + right + 1 = left + (left + width of the span), which is twice the row's midpoint.
    // Example: first left 100 and last right 199 give 300, a midpoint of 150, against a client
    // width of 300.
    int row2 = rects.front().GetLeft() + rects.back().GetRight() + 1;
    EXPECT_LE(std::abs(row2 - centre2), slack2) << "row not centred: " << row2 / 2.0 << " against " << centre2 / 2.0;
  }
  if (look.group == MeetInMiddle) {
    // The gap is defined only between exactly two buttons.
    ASSERT_EQ(rects.size(), 2u);
    // The first pixel after the left button plus the right button's left is twice the middle of
    // the gap. Example: 139 + 1 + 160 = 300, a middle of 150.
    int gap2 = rects[0].GetRight() + 1 + rects[1].GetLeft();
    EXPECT_LE(std::abs(gap2 - centre2), slack2) << "gap not centred: " << gap2 / 2.0 << " against " << centre2 / 2.0;
  }
}

// A window that its dialog, once fitted, shows only in part: it reaches
// beyond the client area of a window it sits in.
void ExpectUnclipped(const wxWindow* w, const wxWindow* top) {
  // r and each ancestor's client area are both put in top's client coordinates. Every ancestor is
  // checked, not only the parent, since a control whole in its panel can still be cut off by a
  // smaller window further up.
  const wxRect r = RectIn(w, top);
  for (const wxWindow* p = w->GetParent(); p; p = p->GetParent()) {
    // top's own client area starts at (0, 0) in its coordinates.
    const wxRect area = p == top ? wxRect(top->GetClientSize())
                                 : wxRect(RectIn(p, top).GetPosition() + p->GetClientAreaOrigin(), p->GetClientSize());
    EXPECT_TRUE(area.Contains(r)) << "clipped by " << p->GetName() << ": " << r.x << "," << r.y << " " << r.width << "x"
                                  << r.height << " outside " << area.x << "," << area.y << " " << area.width << "x"
                                  << area.height;
    if (p == top) break;
  }
}

// Fills text with the first message at warning level or more severe (lower wxLogLevel values are
// more severe) and reports whether there was one.
bool ResourceErrorLogged(std::string* text) {
  for (const auto& e : guitest::LoggedMessages()) {
    if (e.level <= wxLOG_Warning) {
      *text = e.text;
      return true;
    }
  }
  return false;
}

// SetUp runs before each test, so every test sees the registered layouts.
class DialogLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The structure lists of the two selection dialogs and of the insert
    // dialog are subclasses that the document and view libraries register;
    // naming them links them in.
    ASSERT_STREQ(wxCLASSINFO(myListCtrl2)->GetClassName(), L"myListCtrl2");
    ASSERT_STREQ(wxCLASSINFO(myListCtrl3)->GetClassName(), L"myListCtrl3");
    ASSERT_STREQ(wxCLASSINFO(CWInsertStructureList)->GetClassName(), L"CWInsertStructureList");
    RegisterDialogResources();
    // Registered by the insert dialogs themselves when first shown.
    static const bool insertLayouts = [] {
      InitXrc_dlginsertcell();
      InitXrc_dlgnewcell();
      return true;
    }();
    (void)insertLayouts;
  }
};

// Loads each layout in table order, checks its Look, fits it, then checks every row's control. It
// ends by requiring that no warning or error was logged during all of it.
TEST_F(DialogLayouts, EveryLayoutLoadsWithItsNamedControls) {
  wxXmlResource* res = wxXmlResource::Get();
  for (const Layout& layout : Layouts()) {
    SCOPED_TRACE(layout.name);
    wxWindow* top = nullptr;
    if (layout.title) {
      wxDialog* dlg = res->LoadDialog(nullptr, layout.name);
      ASSERT_NE(dlg, nullptr);
      EXPECT_EQ(dlg->GetTitle(), layout.title);
      long style = dlg->GetWindowStyleFlag();
      // Each dialog in the table must be resizable and maximizable.
      EXPECT_TRUE(style & wxRESIZE_BORDER);
      EXPECT_TRUE(style & wxMAXIMIZE_BOX);
      top = dlg;
    } else {
      // A panel needs a parent window: a frame that goes with it.
      auto* host = new wxFrame(nullptr, wxID_ANY, "host");
      ASSERT_NE(res->LoadPanel(host, layout.name), nullptr);
      top = host;
    }
    // A top-level window is removed with Destroy rather than delete; the guard also runs when an
    // ASSERT leaves the loop early.
    std::unique_ptr<wxWindow, void (*)(wxWindow*)> keep(top, [](wxWindow* w) { w->Destroy(); });
    CheckLook(layout.look, top);
    // Fitted again here, because CheckLook fits only when it checks buttons; the clipping check
    // needs the fitted sizes.
    top->Fit();
    top->Layout();
    // Looked up by window name; this is null in every layout but dlg_glob_layers, and only the
    // Tool rows use it.
    auto* toolbar = dynamic_cast<wxToolBar*>(top->FindWindow("glob_layers_toolbar"));
    for (const Control& c : layout.controls) {
      SCOPED_TRACE(c.name);
      int id = wxXmlResource::GetXRCID(c.name);
      // Tools are not windows, so they are looked up by id in the toolbar; the toolbar's own row
      // is checked like any window.
      if (c.kind == Tool && std::string(c.name) != "glob_layers_toolbar") {
        ASSERT_NE(toolbar, nullptr);
        EXPECT_NE(toolbar->FindById(id), nullptr);
        continue;
      }
      // A placeholder's container is found by window name with the suffix; every other control is
      // found by its XRC id.
      wxWindow* w = c.kind == Placeholder ? top->FindWindow(wxString(c.name) + "_container") : top->FindWindow(id);
      ASSERT_NE(w, nullptr);
      // Only dialogs are checked, since a panel's host frame is not laid out by the resource.
      if (layout.title) ExpectUnclipped(w, top);
      EXPECT_TRUE(w->IsKindOf(ClassOf(c.kind))) << "is a " << w->GetClassInfo()->GetClassName();
      if (c.label) {
        // Compared as UTF-8 exactly, so leading and trailing blanks such as in " Choose... " must
        // match.
        EXPECT_EQ(w->GetLabel().utf8_string(), c.label);
      }
      if (c.checked >= 0) {
        auto* box = dynamic_cast<wxCheckBox*>(w);
        ASSERT_NE(box, nullptr);
        // c.checked == 1 turns the row's 0 or 1 into the expected bool.
        EXPECT_EQ(box->GetValue(), c.checked == 1);
      }
    }
  }
  std::string error;
  // Checked only once all layouts have loaded, so it covers every load above.
  EXPECT_FALSE(ResourceErrorLogged(&error)) << error;
}

// The sizes the layouts give a few controls: the smallest size each takes.
TEST_F(DialogLayouts, ControlsTakeTheirGivenSizes) {
  // One control whose size its layout gives; -1 means that dimension is not given, so the minimum
  // size keeps -1 there.
  struct Sized {
    const char* dialog;
    const char* control;
    int width, height;  // -1: not given
  };
  const Sized sized[] = {
      {"preferences_dlg", "controls_notebook", 550, 360},
      {"preferences_dlg", "text_ctrl_grid_spacing", 60, -1},
      {"dlg_grid_options", "dlg_grid_spacing_txtctrl", 60, -1},
  };
  for (const Sized& c : sized) {
    SCOPED_TRACE(std::string(c.dialog) + " " + c.control);
    wxDialog* dlg = wxXmlResource::Get()->LoadDialog(nullptr, c.dialog);
    ASSERT_NE(dlg, nullptr);
    std::unique_ptr<wxWindow, void (*)(wxWindow*)> keep(dlg, [](wxWindow* w) { w->Destroy(); });
    wxWindow* w = dlg->FindWindow(wxXmlResource::GetXRCID(c.control));
    ASSERT_NE(w, nullptr);
    // The minimum size must be exactly the given one, e.g. (60, -1) for a grid-spacing field.
    EXPECT_EQ(w->GetMinSize(), wxSize(c.width, c.height));
    dlg->Fit();
    // After Fit the width equals the given width, so the sizer has not widened the control.
    EXPECT_EQ(w->GetSize().GetWidth(), c.width);
  }
}

// Reads through the memory filesystem: the probe file must not remain after registration, while
// the registered bitmap must be there at its full length.
TEST_F(DialogLayouts, RegistrationLeavesNoProbeFile) {
  wxFileSystem fs;
  std::unique_ptr<wxFSFile> probe(fs.OpenFile("memory:XRC_resource/dummy_file"));
  EXPECT_EQ(probe, nullptr);
  std::unique_ptr<wxFSFile> about(fs.OpenFile("memory:XRC_resource/initdlgaboutcomp$about_ap.bmp"));
  ASSERT_NE(about, nullptr);
  // The length comes from seeking to the end and reading the position.
  about->GetStream()->SeekI(0, wxFromEnd);
  EXPECT_EQ(about->GetStream()->TellI(), 246);
}

}  // namespace
