// The X server's own pointer and screen, as a person's mouse and eyes meet them: the pointer
// moved and its buttons pressed (and the Ctrl key held) through the server's XTest extension
// (the events come from the server as a real mouse's and keyboard's do, never made up inside
// the program under test), the top-level windows found by their titles, and the screen's
// pixels read back from the server. No X header is needed by its users.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class XMOUSE {
 public:
  XMOUSE();  // on $DISPLAY
  ~XMOUSE();
  XMOUSE(const XMOUSE&) = delete;
  XMOUSE& operator=(const XMOUSE&) = delete;

  // The display is open and has the XTest extension; else why says what is missing.
  bool ready() const { return display != nullptr && why.empty(); }
  std::string why;

  // A shown top-level window with this title: its origin on the screen; false when there is
  // none.
  bool window(const std::string& title, int& x, int& y);
  // The titles of the shown top-level windows, top-most first, one a line (for a failure's
  // message).
  std::string shown();
  // The pointer moved to (x, y) of the screen, a button pressed or let go (1 left).
  void move(int x, int y);
  void press(int button = 1);
  void release(int button = 1);
  // The keyboard's left Ctrl key held down or let go, as a hand holds it during a click.
  void ctrl(bool down);
  // The screen's colour at (x, y), as RRGGBB.
  uint32_t pixel(int x, int y);
  // The colours of a rectangle of the screen, row by row, read at once (empty when the
  // server refuses it).
  std::vector<uint32_t> pixels(int x, int y, int w, int h);
  // The whole screen written as a portable pixmap (P6), to look at after a failure.
  bool savescreen(const std::string& path);

 private:
  void* display;
};
