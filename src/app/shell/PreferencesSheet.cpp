/*
 * Builds the Preferences dialog from an XRC layout and moves view settings between it and the main
 * frame. The constructor loads the layout, copies the frame's ViewPreferences into m_values, fills
 * the controls and binds the handlers; check, text and spin events then edit m_values only, while
 * the frame stays as it was. Colour and font buttons are the exception: a choice goes to the frame
 * at once and redraws every view through ApplyViewSettings. ApplyToFrame checks the typed spacing
 * and minimum feature, takes the background colour and every changed setting into the frame, and
 * redraws only when something drawn changed; OnCancel puts the styles, spacing, minimum feature
 * and skip-scan box back from the frame. Hooks kept in function-local statics can replace the
 * colour and font dialogs.
 */
#include "app/shell/PreferencesSheet.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/fontdlg.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>
#include <wx/xrc/xmlres.h>

#include <cmath>

#include "app/shell/MainFrame.h"
#include "layoutdb/GDSStructure.h"

// skipScan is copied whatever its value and never sets the result; e.g. only skip scan toggled
// gives false, while drawGrid false to true with spacing 10 to 10 gives true.
bool TakeChangedPreferences(const ViewPreferences& edited, ViewPreferences* current) {
  bool changed = false;
  current->skipScan = edited.skipScan;  // read at the next load: nothing to redraw
  // Writes only on a real difference, so the result reports changes and not mere copies; floats
  // compare exactly, so 10.0f against 10.0f counts as unchanged.
  auto take = [&changed](auto value, auto& into) {
    if (into != value) {
      into = value;
      changed = true;
    }
  };
  take(edited.drawAxis, current->drawAxis);
  take(edited.drawOrigin, current->drawOrigin);
  take(edited.progressivePaint, current->progressivePaint);
  take(edited.drawGrid, current->drawGrid);
  take(edited.gridSpacing, current->gridSpacing);
  take(edited.minFeature, current->minFeature);
  return changed;
}

// The text is trimmed at both ends and parsed with ToCDouble, so " 2.5 " gives 2.5f in any locale,
// and a comma decimal is refused.
bool ParseGridSpacing(const wxString& text, float* spacing) {
  double value = 0.0;
  wxString t = text;
  t.Trim(true).Trim(false);
  if (t.empty() || !t.ToCDouble(&value)) return false;
  const float f = static_cast<float>(value);
  // The double check refuses "inf" and "nan"; the float check refuses values such as 1e300 that
  // become infinite when narrowed; !(f > 0) refuses zero, negatives and NaN, and "1e-50" narrows
  // to 0.0f and is refused too.
  if (!std::isfinite(value) || !std::isfinite(f) || !(f > 0.0f)) return false;
  *spacing = f;
  return true;
}

// Six digits after a decimal point: 0.5f shows as "0.500000".
wxString FormatGridSpacing(float spacing) { return wxString::FromCDouble(spacing, 6); }

// Reading into long long first lets the range test refuse "5000000000" before the cast to int
// could wrap; "-1" and "201" are refused, " 200 " gives 200.
bool ParseMinFeature(const wxString& text, int* value) {
  long long v = 0;
  wxString t = text;
  t.Trim(true).Trim(false);
  if (t.empty() || !t.ToLongLong(&v) || v < kMinFeatureLowest || v > kMinFeatureHighest) return false;
  *value = static_cast<int>(v);
  return true;
}

namespace {

// Built on first use; while the function is empty the toolkit dialog is used.
ColourChooser& Chooser() {
  static ColourChooser chooser;
  return chooser;
}

// A set hook answers alone; otherwise the dialog starts at the current colour, also put in the
// first custom slot. On cancel *chosen is left untouched and the result is false.
bool ChooseColour(const wxColour& current, wxColour* chosen) {
  if (Chooser()) return Chooser()(current, chosen);
  wxColourData data;
  data.SetColour(current);
  data.SetCustomColour(0, current);
  wxColourDialog dlg(nullptr, &data);
  if (dlg.ShowModal() != wxID_OK) return false;
  *chosen = dlg.GetColourData().GetColour();
  return true;
}

FontChooser& FontChooserHook() {
  static FontChooser chooser;
  return chooser;
}

// The font dialog opens over parent; cancel leaves *chosen untouched and returns false.
bool ChooseFont(wxWindow* parent, const wxFont& current, wxFont* chosen) {
  if (FontChooserHook()) return FontChooserHook()(parent, current, chosen);
  wxFontData data;
  data.SetInitialFont(current);
  wxFontDialog dlg(parent, data);
  if (dlg.ShowModal() != wxID_OK) return false;
  *chosen = dlg.GetFontData().GetChosenFont();
  return true;
}

// Finds a child by its XRC name and type; null when the layout lacks it or it is another type, so
// every caller checks the result and simply skips missing controls.
template <class T>
T* Control(const wxWindow* dlg, const char* name) {
  return dynamic_cast<T*>(dlg->FindWindow(XRCID(name)));
}

// wxCheckBox::SetValue sends no check event, so filling a box does not reach OnCheck.
void SetCheck(wxWindow* dlg, const char* name, bool on) {
  if (auto* box = Control<wxCheckBox>(dlg, name)) box->SetValue(on);
}

// The three colour buttons and the three font buttons with the frame's
// getters and setters.
struct ColourButton {
  // The XRC name serves both to find the button and to match an event's id to its row.
  const char* name;
  const wxColour& (CWMainFrame::*get)() const;
  void (CWMainFrame::*set)(const wxColour&);
};
// OnColour and ShowFrameStyles walk this table, so a new colour button needs only a row here plus
// the control in the layout.
const ColourButton kColourButtons[] = {
    {"bg_color_button", &CWMainFrame::GetBgColour, &CWMainFrame::SetBgColour},
    {"axis_color_button", &CWMainFrame::GetAxisColour, &CWMainFrame::SetAxisColour},
    {"ruler_color_button", &CWMainFrame::GetRulerColour, &CWMainFrame::SetRulerColour},
};
struct FontButton {
  const char* name;
  const wxFont& (CWMainFrame::*get)() const;
  void (CWMainFrame::*set)(const wxFont&);
};
// Walked by OnFont and ShowFrameStyles the same way as the colour table.
const FontButton kFontButtons[] = {
    {"text_font_button", &CWMainFrame::GetTextFont, &CWMainFrame::SetTextFont},
    {"axis_font_button", &CWMainFrame::GetAxisFont, &CWMainFrame::SetAxisFont},
    {"ruler_font_button", &CWMainFrame::GetRulerFont, &CWMainFrame::SetRulerFont},
};

}  // namespace

// An empty function turns the hook off again and brings back the toolkit dialog.
void SetColourChooser(ColourChooser chooser) { Chooser() = std::move(chooser); }
void SetFontChooser(FontChooser chooser) { FontChooserHook() = std::move(chooser); }

// Without a frame m_values keeps the ViewPreferences defaults.
CPreferencesSheet::CPreferencesSheet(CWMainFrame* frame) : m_frame(frame) {
  wxXmlResource::Get()->LoadDialog(this, frame, "preferences_dlg");
  if (m_frame) m_values = m_frame->GetViewPreferences();

  // Only-load and flat mode start unchecked on every construction, not from stored state.
  SetCheck(this, "checkbox_only_load", false);
  SetCheck(this, "checkbox_flat_mode", false);
  // Shown checked, without label and disabled, matching m_intCompress starting true.
  if (auto* box = Control<wxCheckBox>(this, "checkbox_int_compress")) {
    box->SetValue(true);
    box->SetLabel("");
    box->Enable(false);
  }
  SetCheck(this, "checkbox_draw_axis", m_values.drawAxis);
  SetCheck(this, "checkbox_draw_origin", m_values.drawOrigin);
  SetCheck(this, "checkbox_use_progr_paint", m_values.progressivePaint);
  SetCheck(this, "checkbox_draw_grid", m_values.drawGrid);
  SetCheck(this, "checkbox_skip_scan", m_values.skipScan);
  ShowFrameStyles();
  // ChangeValue sends no text event, so OnSpacingText does not run while filling; the spacing
  // field is enabled only while the grid is on, and OnCheck keeps it so.
  if (auto* text = Control<wxTextCtrl>(this, "text_ctrl_grid_spacing")) {
    text->SetValidator(wxTextValidator(wxFILTER_NUMERIC));
    text->ChangeValue(FormatGridSpacing(m_values.gridSpacing));
    text->Enable(m_values.drawGrid);
  }
  // The spin box's range comes from the same constants ParseMinFeature checks.
  if (auto* spin = Control<wxSpinCtrl>(this, "spin_min_feature")) {
    spin->SetRange(kMinFeatureLowest, kMinFeatureHighest);
    spin->SetValue(m_values.minFeature);
  }
  for (const char* name : {"radiobox2", "text_ctrl_spec_structure1", "checkbox_flat_mode"}) {
    if (wxWindow* w = FindWindow(XRCID(name))) w->Enable(false);
  }

  // One handler per kind; it finds the matching table row by the event's id.
  for (const ColourButton& b : kColourButtons) Bind(wxEVT_BUTTON, &CPreferencesSheet::OnColour, this, XRCID(b.name));
  for (const FontButton& b : kFontButtons) Bind(wxEVT_BUTTON, &CPreferencesSheet::OnFont, this, XRCID(b.name));
  for (const char* name : {"checkbox_draw_axis", "checkbox_draw_origin", "checkbox_use_progr_paint",
                           "checkbox_int_compress", "checkbox_only_load", "checkbox_skip_scan", "checkbox_draw_grid"})
    Bind(wxEVT_CHECKBOX, &CPreferencesSheet::OnCheck, this, XRCID(name));
  // Every keystroke reaches OnSpacingText, which keeps the last parsable spacing.
  Bind(wxEVT_TEXT, &CPreferencesSheet::OnSpacingText, this, XRCID("text_ctrl_grid_spacing"));
  // Both the arrows and typed text update the minimum feature.
  Bind(wxEVT_SPINCTRL, &CPreferencesSheet::OnMinFeature, this, XRCID("spin_min_feature"));
  Bind(wxEVT_TEXT, &CPreferencesSheet::OnMinFeature, this, XRCID("spin_min_feature"));
  // OK and Cancel are handled here without Skip, so the dialog's default handling does not run;
  // both hide the dialog instead of ending it.
  Bind(wxEVT_BUTTON, &CPreferencesSheet::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CPreferencesSheet::OnCancel, this, wxID_CANCEL);
}

// Other codes, or a null name, leave *name untouched.
int CPreferencesSheet::GetLoadCondition(std::string* name) const {
  if (m_loadCondition == 3 && name) *name = m_specificStructure;
  return m_loadCondition;
}

wxButton* CPreferencesSheet::Button(const char* name) const { return Control<wxButton>(this, name); }

// Nothing changes without a frame.
void CPreferencesSheet::ShowFrameStyles() {
  if (!m_frame) return;
  for (const ColourButton& b : kColourButtons) {
    if (wxButton* button = Button(b.name)) button->SetBackgroundColour((m_frame->*b.get)());
  }
  for (const FontButton& b : kFontButtons) {
    if (wxButton* button = Button(b.name)) button->SetFont((m_frame->*b.get)());
  }
}

// Runs only for the row whose id matches. A cancelled choice changes nothing; a chosen colour goes
// to the button, the frame and every view at once, so Cancel does not undo it.
void CPreferencesSheet::OnColour(wxCommandEvent& event) {
  if (!m_frame) return;
  for (const ColourButton& b : kColourButtons) {
    if (event.GetId() != XRCID(b.name)) continue;
    wxColour chosen;
    if (!ChooseColour((m_frame->*b.get)(), &chosen)) return;
    if (wxButton* button = Button(b.name)) button->SetBackgroundColour(chosen);
    (m_frame->*b.set)(chosen);
    m_frame->ApplyViewSettings();
    return;
  }
}

void CPreferencesSheet::OnFont(wxCommandEvent& event) {
  if (!m_frame) return;
  for (const FontButton& b : kFontButtons) {
    if (event.GetId() != XRCID(b.name)) continue;
    wxFont chosen;
    // Same as OnColour: a chosen font is applied to the frame and redrawn at once.
    if (!ChooseFont(this, (m_frame->*b.get)(), &chosen)) return;
    if (wxButton* button = Button(b.name)) button->SetFont(chosen);
    (m_frame->*b.set)(chosen);
    m_frame->ApplyViewSettings();
    return;
  }
}

// Only the dialog's copies change here; the frame sees them at OK.
void CPreferencesSheet::OnCheck(wxCommandEvent& event) {
  const int id = event.GetId();
  const bool on = event.IsChecked();
  if (id == XRCID("checkbox_draw_axis")) m_values.drawAxis = on;
  else if (id == XRCID("checkbox_draw_origin")) m_values.drawOrigin = on;
  else if (id == XRCID("checkbox_use_progr_paint")) m_values.progressivePaint = on;
  else if (id == XRCID("checkbox_int_compress")) m_intCompress = on;
  else if (id == XRCID("checkbox_only_load")) m_onlyLoad = on;
  else if (id == XRCID("checkbox_skip_scan")) m_values.skipScan = on;
  else if (id == XRCID("checkbox_draw_grid")) {
    m_values.drawGrid = on;
    // Spacing can be typed only while the grid is on.
    if (wxWindow* text = FindWindow(XRCID("text_ctrl_grid_spacing"))) text->Enable(on);
  }
}

void CPreferencesSheet::OnSpacingText(wxCommandEvent& event) {
  // Half-typed or unusable text leaves the last usable spacing.
  float spacing = 0.0f;
  // E.g. clearing the field to retype it keeps the previous spacing rather than storing zero.
  if (ParseGridSpacing(event.GetString(), &spacing)) m_values.gridSpacing = spacing;
}

void CPreferencesSheet::OnMinFeature(wxCommandEvent&) {
  // Reads the spin box itself, since the text event's string may not be a number yet.
  if (auto* spin = Control<wxSpinCtrl>(this, "spin_min_feature")) m_values.minFeature = spin->GetValue();
}

// Without a frame there is nothing to apply: the dialog hides and reports success.
bool CPreferencesSheet::ApplyToFrame() {
  if (!m_frame) {
    Hide();
    return true;
  }
  // Typed numbers that cannot be used are refused before anything is taken.
  float spacing = 0.0f;
  // Both numbers are checked before anything reaches the frame, so a refusal returns false with
  // the dialog still shown and the frame unchanged.
  if (auto* text = Control<wxTextCtrl>(this, "text_ctrl_grid_spacing")) {
    if (!ParseGridSpacing(text->GetValue(), &spacing)) {
      m_frame->ShowMessage("Message", "Enter a grid spacing > 0", false);
      return false;
    }
    m_values.gridSpacing = spacing;
  }
  if (auto* spin = Control<wxSpinCtrl>(this, "spin_min_feature")) {
    int minFeature = 0;
    // The typed text is checked rather than GetValue, so "250" is refused with a message instead
    // of being clamped to 200.
    if (!ParseMinFeature(spin->GetTextValue(), &minFeature)) {
      m_frame->ShowMessage("Message", "Enter a minimum feature resolution from 0 to 200", false);
      return false;
    }
    m_values.minFeature = minFeature;
  }

  // Starting from the frame's settings lets TakeChangedPreferences report only what really
  // differs.
  ViewPreferences settings = m_frame->GetViewPreferences();
  bool changed = false;
  // The button holds the colour OnColour already gave the frame, so this usually finds no
  // difference; a missing button means white.
  wxButton* bg = Button("bg_color_button");
  const wxColour colour = bg ? bg->GetBackgroundColour() : *wxWHITE;
  if (colour != m_frame->GetBgColour()) {
    m_frame->SetBgColour(colour);
    changed = true;
  }
  IntCompress = m_intCompress ? 1 : 0;
  // Called before the || so the copy always happens, even when the colour already changed.
  changed = TakeChangedPreferences(m_values, &settings) || changed;
  // Handed back even unchanged, so skipScan reaches the frame without a redraw.
  m_frame->SetViewPreferences(settings);
  if (changed) m_frame->ApplyViewSettings();
  // Hidden, not destroyed, so the same dialog is shown again later.
  Hide();
  return true;
}

void CPreferencesSheet::OnOK(wxCommandEvent&) {
  if (ApplyToFrame()) Hide();
}

void CPreferencesSheet::OnCancel(wxCommandEvent&) {
  // The int-compress copy comes back from the global, and the styles, spacing, minimum feature and
  // skip scan come back from the frame; the other check boxes and their values keep the edits.
  m_intCompress = IntCompress != 0;
  Hide();
  if (!m_frame) return;
  ShowFrameStyles();
  const ViewPreferences settings = m_frame->GetViewPreferences();
  m_values.gridSpacing = settings.gridSpacing;
  if (auto* text = Control<wxTextCtrl>(this, "text_ctrl_grid_spacing"))
    text->ChangeValue(FormatGridSpacing(settings.gridSpacing));
  m_values.minFeature = settings.minFeature;
  if (auto* spin = Control<wxSpinCtrl>(this, "spin_min_feature")) spin->SetValue(settings.minFeature);
  m_values.skipScan = settings.skipScan;
  SetCheck(this, "checkbox_skip_scan", settings.skipScan);
}
