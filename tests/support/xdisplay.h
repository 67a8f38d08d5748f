// An X display of a test's own and the test's own view of it.
//
// XVFB: Xvfb on a display number it chooses itself (told back through -displayfd), with one
// screen of the size asked for, listening on its local socket only, never reset when its
// last client goes. DISPLAY names it while the object lives; the destructor ends the server
// and unsets DISPLAY again.
// XWINDOWS: the test's own connection to $DISPLAY, which makes windows as a client does and
// reads what the server holds. No X header is needed by their users.
#pragma once

#include <sys/types.h>

#include <string>

class XVFB {
 public:
  // screen: Xvfb's "<width>x<height>x<depth>".
  explicit XVFB(const std::string& screen = "640x480x24");
  ~XVFB();
  XVFB(const XVFB&) = delete;
  XVFB& operator=(const XVFB&) = delete;

  bool running() const { return !name.empty(); }

  std::string name;  // ":<n>" once it runs
  std::string why;   // why it does not run

 private:
  pid_t pid = 0;
};

// In a test: starts the display or skips the test with the reason.
#define KVX_NEED_XVFB(x) \
  XVFB x;                \
  if (!x.running()) GTEST_SKIP() << x.why

class XWINDOWS {
 public:
  using WINDOWID = unsigned long;
  XWINDOWS();
  ~XWINDOWS();
  XWINDOWS(const XWINDOWS&) = delete;
  XWINDOWS& operator=(const XWINDOWS&) = delete;

  bool open() const { return display != nullptr; }
  // A mapped top-level window at (0, y), 640 x 32; of the dock type (a taskbar) when dock.
  WINDOWID make(bool dock, int y);
  // "shown", "hidden" or "gone".
  std::string state(WINDOWID w);
  void unmap(WINDOWID w);
  // The screen saver's timeout as the server holds it, and set by this client.
  int timeout();
  void settimeout(int seconds);

 private:
  void* display;
};
