// The message box: the lower layers cannot show windows, so the program installs a hook that
// does; without one, callers report the text their own way.
#pragma once

namespace plat {

// Shows text in a modal box with caption and returns the button pressed. flags are the
// system's box flags (buttons and icon), passed through unchanged.
using MESSAGEBOXHOOK = int (*)(const char* text, const char* caption, unsigned flags);

// Installs the hook (nullptr removes it); returns the previous one. Any thread.
MESSAGEBOXHOOK setmessageboxhook(MESSAGEBOXHOOK hook);
// The installed hook, or nullptr. Any thread.
MESSAGEBOXHOOK messageboxhook();

// Calls the installed hook and returns its result; -1 when none is installed. Blocks the
// calling thread for as long as the hook does.
int messagebox(const char* text, const char* caption, unsigned flags);

}  // namespace plat
