// The desktop's own settings that the programs change: the screen saver's timeout and the
// taskbars (the dock windows: panels and bars of the window type _NET_WM_WINDOW_TYPE_DOCK).
// The desktop is the X display that $DISPLAY names, reached through libX11; each call opens
// its own connection and closes it again, so a display that comes or goes later is seen.
// Without a display (DISPLAY unset or empty, or the server not answering) every call says so
// and changes nothing.
//
// Threads: one caller at a time (the calls set the process's X error handler for their
// duration); the programs call them on their GUI or main thread.
#pragma once

namespace plat {

// True when an X display opens.
bool desktopreachable();

// The screen saver's timeout in seconds (0: off). False when no display opens.
bool screensavertimeout(int& seconds);
// The longest timeout the X server holds (a 16-bit signed count of seconds).
constexpr int SCREENSAVER_MAXSECONDS = 32767;
// Sets the screen saver's timeout in seconds (0: off; above SCREENSAVER_MAXSECONDS that
// longest one), keeping its cycle, blanking and exposure settings. False when no display
// opens.
bool setscreensavertimeout(int seconds);

// Unmaps (hide) or maps (show) every dock window whose state differs from the wish; the
// window manager then gives their room back to the work area or takes it again. The number
// of dock windows changed; -1 when no display opens. Dock windows are looked for among the
// root window's children and one level below them (the frames of a reparenting window
// manager).
int hidedocks(bool hide);

}  // namespace plat
