/*
 * Drives the pointer, the buttons and the Ctrl key through XTest and reads windows and pixels
 * back, over one Xlib connection. The constructor opens that connection and the destructor closes
 * it; in between, the other methods hand it to Xlib unchecked, so ready() has to be true before
 * they are called. Input methods end in XSync, so a later pixel read comes after the server has
 * taken the input, though the program under test may not have redrawn yet.
 */
#include "tests/pointer/xpointer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <vector>

namespace {
Display* of(void* d) { return static_cast<Display*>(d); }

// The window's title: _NET_WM_NAME (UTF-8) when set, else WM_NAME.
std::string titleof(Display* d, Window w) {
  std::string title;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom netname = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  // The length 1024 counts 32-bit units, so at most 4096 bytes of title are read. A property of
  // another type than UTF8_STRING yields no items, which leaves the title empty and lets WM_NAME
  // be tried.
  if (XGetWindowProperty(d, w, netname, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    if (!title.empty()) return title;
  }
  char* name = nullptr;
  if (XFetchName(d, w, &name) != 0 && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}
}  // namespace

XMOUSE::XMOUSE() : display(XOpenDisplay(nullptr)) {
  if (display == nullptr) {
    why = "no X display";
    return;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  // The display stays open when this fails; the text in why is what makes ready() false.
  if (!XTestQueryExtension(of(display), &event, &error, &major, &minor))
    why = "the X server has no XTest extension";
}

XMOUSE::~XMOUSE() {
  if (display != nullptr) XCloseDisplay(of(display));
}

bool XMOUSE::window(const std::string& title, int& x, int& y) {
  Display* d = of(display);
  const Window root = DefaultRootWindow(d);
  Window parent = 0, rootback = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, root, &rootback, &parent, &children, &count) == 0) return false;
  bool found = false;
  // Top-most first: a window over another with the same title is the one the eye sees.
  for (unsigned int i = count; i-- > 0 && !found;) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) == 0 || a.map_state != IsViewable) continue;
    if (titleof(d, children[i]) != title) continue;
    Window child = 0;
    // Maps the window's own (0, 0), inside its border, to root coordinates, the ones move() and
    // pixel() take.
    found = XTranslateCoordinates(d, children[i], root, 0, 0, &x, &y, &child) != 0;
  }
  if (children != nullptr) XFree(children);
  return found;
}

std::string XMOUSE::shown() {
  Display* d = of(display);
  Window parent = 0, rootback = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &rootback, &parent, &children, &count) == 0) return "";
  std::string out;
  for (unsigned int i = count; i-- > 0;) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) == 0 || a.map_state != IsViewable) continue;
    const std::string title = titleof(d, children[i]);
    if (!title.empty()) out += title + "\n";
  }
  if (children != nullptr) XFree(children);
  return out;
}

void XMOUSE::move(int x, int y) {
  // Screen -1 means the one the pointer is on.
  XTestFakeMotionEvent(of(display), -1, x, y, CurrentTime);
  // Sends the buffered request and waits for the server to process it; False keeps events already
  // queued.
  XSync(of(display), False);
}

void XMOUSE::press(int button) {
  XTestFakeButtonEvent(of(display), static_cast<unsigned>(button), True, CurrentTime);
  XSync(of(display), False);
}

void XMOUSE::release(int button) {
  XTestFakeButtonEvent(of(display), static_cast<unsigned>(button), False, CurrentTime);
  XSync(of(display), False);
}

void XMOUSE::ctrl(bool down) {
  Display* d = of(display);
  // XTest takes keycodes, so the keysym is looked up in the server's current mapping.
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Control_L), down ? True : False, CurrentTime);
  XSync(d, False);
}

uint32_t XMOUSE::pixel(int x, int y) {
  Display* d = of(display);
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  // No colour can equal this value, since the mask below leaves the top byte 0.
  if (image == nullptr) return 0xffffffffu;
  const unsigned long p = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return static_cast<uint32_t>(p & 0xffffff);
}

std::vector<uint32_t> XMOUSE::pixels(int x, int y, int w, int h) {
  std::vector<uint32_t> out;
  // Cast to unsigned, a width of -1 would ask for 4294967295 columns.
  if (w <= 0 || h <= 0) return out;
  Display* d = of(display);
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return out;
  out.reserve(size_t(w) * size_t(h));
  // Pixel (col, row) lands at row * w + col: with w = 4, column 1 of row 2 is element 9.
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) out.push_back(static_cast<uint32_t>(XGetPixel(image, col, row) & 0xffffff));
  XDestroyImage(image);
  return out;
}

bool XMOUSE::savescreen(const std::string& path) {
  Display* d = of(display);
  const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
  XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    XDestroyImage(image);
    return false;
  }
  std::fprintf(out, "P6\n%d %d\n255\n", w, h);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      // Each cast keeps the low 8 bits, so 0x123456 is written as 0x12, 0x34, 0x56, the red,
      // green, blue order of P6.
      row[size_t(x) * 3] = static_cast<unsigned char>(p >> 16);
      row[size_t(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
      row[size_t(x) * 3 + 2] = static_cast<unsigned char>(p);
    }
    std::fwrite(row.data(), 1, row.size(), out);
  }
  std::fclose(out);
  XDestroyImage(image);
  return true;
}
