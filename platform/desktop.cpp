// The desktop through libX11: the screen saver's timeout and the dock windows.
#include "platform/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <vector>

namespace plat {

namespace {

// A window that goes while it is looked at gives BadWindow; such errors are the answer "not
// there", never the default handler's exit.
int ignoreerror(Display*, XErrorEvent*) { return 0; }

// The display of $DISPLAY for one call, with the quiet error handler while it is open.
class DESKTOP {
 public:
  DESKTOP() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == 0) return;
    display = XOpenDisplay(name);
    if (display != nullptr) before = XSetErrorHandler(ignoreerror);
  }
  ~DESKTOP() {
    if (display == nullptr) return;
    XSync(display, False);  // errors of this call's requests arrive under the quiet handler
    XSetErrorHandler(before);
    XCloseDisplay(display);
  }
  DESKTOP(const DESKTOP&) = delete;
  DESKTOP& operator=(const DESKTOP&) = delete;

  Display* display = nullptr;

 private:
  XErrorHandler before = nullptr;
};

// Whether the window's _NET_WM_WINDOW_TYPE holds the dock type.
bool isdock(Display* d, Window w, Atom typeprop, Atom dock) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, typeprop, 0, 32, False, XA_ATOM, &actual, &format, &count, &after,
                         &data) != Success)
    return false;
  bool found = false;
  if (data != nullptr && actual == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count && !found; i++) found = Atom(atoms[i]) == dock;
  }
  if (data != nullptr) XFree(data);
  return found;
}

void children(Display* d, Window w, std::vector<Window>& out) {
  Window root = 0, parent = 0;
  Window* list = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, w, &root, &parent, &list, &count) == 0) return;
  out.insert(out.end(), list, list + count);
  if (list != nullptr) XFree(list);
}

}  // namespace

bool desktopreachable() { return DESKTOP().display != nullptr; }

bool screensavertimeout(int& seconds) {
  DESKTOP desktop;
  if (desktop.display == nullptr) return false;
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(desktop.display, &timeout, &interval, &blanking, &exposures);
  seconds = timeout > 0 ? timeout : 0;
  return true;
}

bool setscreensavertimeout(int seconds) {
  DESKTOP desktop;
  if (desktop.display == nullptr) return false;
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(desktop.display, &timeout, &interval, &blanking, &exposures);
  const int wanted = seconds <= 0 ? 0 : seconds > SCREENSAVER_MAXSECONDS ? SCREENSAVER_MAXSECONDS
                                                                           : seconds;
  XSetScreenSaver(desktop.display, wanted, interval, blanking, exposures);
  return true;
}

int hidedocks(bool hide) {
  DESKTOP desktop;
  Display* d = desktop.display;
  if (d == nullptr) return -1;
  const Atom typeprop = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
  int changed = 0;
  for (int s = 0; s < ScreenCount(d); s++) {
    std::vector<Window> top;
    children(d, RootWindow(d, s), top);
    std::vector<Window> windows = top;
    for (Window w : top) children(d, w, windows);
    for (Window w : windows) {
      if (!isdock(d, w, typeprop, dock)) continue;
      XWindowAttributes a;
      if (XGetWindowAttributes(d, w, &a) == 0) continue;
      const bool hidden = a.map_state == IsUnmapped;
      if (hidden == hide) continue;
      if (hide)
        XUnmapWindow(d, w);
      else
        XMapWindow(d, w);
      changed++;
    }
  }
  XSync(d, False);
  return changed;
}

}  // namespace plat
