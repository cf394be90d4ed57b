// The modeless "Preferences" dialog: colours and fonts of the views (taken
// at once when chosen), the axis, origin, grid and progressive-paint
// switches, the grid spacing and the minimum feature resolution (taken on
// OK), and the loading options (skip scanning, only load). The main frame
// creates it on first use and keeps it hidden between uses.
#pragma once
#include <wx/dialog.h>
#include <wx/colour.h>
#include <wx/string.h>

#include <functional>
#include <string>

class CWMainFrame;
class wxButton;

// The view and loading settings the dialog edits, as plain values.
struct ViewPreferences {
  bool skipScan = true;
  bool drawAxis = true;
  bool drawOrigin = true;
  bool progressivePaint = true;
  bool drawGrid = false;
  float gridSpacing = 10.0f;
  int minFeature = 10;
};

// The range of the minimum feature resolution.
constexpr int kMinFeatureLowest = 0;
constexpr int kMinFeatureHighest = 200;

// Copies every setting of `edited` that differs from `current` into it;
// true when one of them changes what the views draw (skip scan does not).
// Spacings are compared as floats.
bool TakeChangedPreferences(const ViewPreferences& edited, ViewPreferences* current);
// A grid spacing typed by the user: a number in the C locale's form (a
// decimal point, whatever the user's locale), positive and finite.
bool ParseGridSpacing(const wxString& text, float* spacing);
// The spacing as the dialog shows it ("%f", decimal point): "10.000000".
wxString FormatGridSpacing(float spacing);
// A minimum feature resolution typed into the spin box: a whole number in
// [kMinFeatureLowest, kMinFeatureHighest].
bool ParseMinFeature(const wxString& text, int* value);

// Asks for a colour starting from the current one: true and *chosen set on
// OK. The toolkit's colour dialog by default; tests answer without one.
using ColourChooser = std::function<bool(const wxColour& current, wxColour* chosen)>;
void SetColourChooser(ColourChooser chooser);
// Asks for a font likewise (the toolkit's font dialog over parent by default).
using FontChooser = std::function<bool(wxWindow* parent, const wxFont& current, wxFont* chosen)>;
void SetFontChooser(FontChooser chooser);

class CPreferencesSheet : public wxDialog {
 public:
  // Loads the layout with the frame as parent and fills the controls from
  // the frame (defaults without one); hidden.
  explicit CPreferencesSheet(CWMainFrame* frame);

  void SetLoadCondition(int code) { m_loadCondition = code; }
  // The load condition; for code 3 the specific structure's name goes to
  // *name.
  int GetLoadCondition(std::string* name) const;
  bool GetOnlyLoad() const { return m_onlyLoad; }
  const ViewPreferences& GetValues() const { return m_values; }

  // Colour and font buttons take the frame's values (every showing).
  void ShowFrameStyles();
  // OK: checks the typed numbers (a message and nothing taken when one is
  // unusable), hands every changed setting to the frame, redraws the views
  // only when something changed, hides the dialog. False when refused.
  bool ApplyToFrame();

 private:
  void OnColour(wxCommandEvent& event);
  void OnFont(wxCommandEvent& event);
  void OnCheck(wxCommandEvent& event);
  void OnSpacingText(wxCommandEvent& event);
  void OnMinFeature(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  wxButton* Button(const char* name) const;

  CWMainFrame* m_frame = nullptr;
  int m_loadCondition = 1;
  bool m_onlyLoad = false;
  bool m_flatMode = false;
  bool m_intCompress = true;
  ViewPreferences m_values;
  std::string m_specificStructure;
};
