/*
 * Passes the attach on to the toolkit, then records the frame.
 */
#include "app/shell/MenuBar.h"

void CWMenuBar::Attach(wxFrame* frame) {
  wxMenuBar::Attach(frame);
  m_attachedTo = frame;
}
