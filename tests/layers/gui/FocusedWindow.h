// Which top-level window has the keyboard focus, asked of the X server.
#pragma once
#include <string>

// The title of the top-level window that has the X input focus; "(none)"
// when no window has it.
std::string FocusedWindowTitle();
