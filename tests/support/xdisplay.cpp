/*
 * Spawns an X server for a test and talks to it as an Xlib client. The two classes share nothing
 * but the DISPLAY variable: the server's constructor sets it from the number read off a pipe, and
 * the client's constructor opens whatever it names. So the server object has to be built first and
 * outlive the client. A failed start throws nothing; it leaves name empty and the reason in why.
 */
#include "tests/support/xdisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

XVFB::XVFB(const std::string& screen) {
  int fds[2];
  if (::pipe(fds) != 0) {
    why = "no pipe for Xvfb's display number";
    return;
  }
  const std::string fd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset",
                        "-screen", "0", screen.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child needs the write end alone, whose number it gets as the -displayfd argument.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr,
                                   const_cast<char* const*>(argv), environ);
  // The parent's copy of the write end must go too, or the read below would never see end of file
  // when Xvfb exits early.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    // A failed spawn leaves pid unspecified; 0 makes the destructor skip kill and waitpid.
    pid = 0;
    ::close(fds[0]);
    why = "Xvfb could not be started (scripts/setup installs the package xvfb)";
    return;
  }
  // The server writes its display number once it accepts connections; it ends the line, or
  // closes the pipe when it fails.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The 30 seconds apply to each byte, not to the whole number.
  while (::poll(&p, 1, 30000) == 1) {
    char c = 0;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  // pid stays set here, so the destructor still ends this server.
  if (number.empty()) {
    why = "Xvfb started but named no display";
    return;
  }
  name = ":" + number;
  ::setenv("DISPLAY", name.c_str(), 1);
}

XVFB::~XVFB() {
  ::unsetenv("DISPLAY");
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}

namespace {
Display* of(void* d) { return static_cast<Display*>(d); }
}  // namespace

XWINDOWS::XWINDOWS() : display(XOpenDisplay(nullptr)) {}

XWINDOWS::~XWINDOWS() {
  if (display != nullptr) XCloseDisplay(of(display));
}

XWINDOWS::WINDOWID XWINDOWS::make(bool dock, int y) {
  Display* d = of(display);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, y, 640, 32, 0, 0, 0);
  if (dock) {
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits.
    const long value = long(XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False));
    XChangeProperty(d, w, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  }
  XMapWindow(d, w);
  // The round trip makes the server handle the requests before the id is returned, so other
  // clients can already find the window.
  XSync(d, False);
  return w;
}

std::string XWINDOWS::state(WINDOWID w) {
  XWindowAttributes a;
  if (XGetWindowAttributes(of(display), w, &a) == 0) return "gone";
  // IsUnviewable, a mapped window under an unmapped ancestor, also counts as shown.
  return a.map_state == IsUnmapped ? "hidden" : "shown";
}

void XWINDOWS::unmap(WINDOWID w) {
  XUnmapWindow(of(display), w);
  XSync(of(display), False);
}

int XWINDOWS::timeout() {
  int t = 0, i = 0, b = 0, e = 0;
  XGetScreenSaver(of(display), &t, &i, &b, &e);
  return t;
}

void XWINDOWS::settimeout(int seconds) {
  int t = 0, i = 0, b = 0, e = 0;
  // Reads the current values first so that only the timeout changes.
  XGetScreenSaver(of(display), &t, &i, &b, &e);
  XSetScreenSaver(of(display), seconds, i, b, e);
  XSync(of(display), False);
}
