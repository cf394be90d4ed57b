// The menu bar of the main frame. It only records the frame it is attached
// to: the accelerator texts in its labels are display text, and every
// working key comes from the main frame's accelerator table.
#pragma once
#include <wx/menu.h>

class CWMenuBar : public wxMenuBar {
 public:
  void Attach(wxFrame* frame) override;
  wxFrame* GetAttachedFrame() const { return m_attachedTo; }

 private:
  wxFrame* m_attachedTo = nullptr;
};
