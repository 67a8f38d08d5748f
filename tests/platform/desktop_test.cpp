// The desktop's screen saver and dock windows on an X display of the test's own.
#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/xdisplay.h"

namespace {

TEST(Desktop, WithoutADisplayNothingIsReachedOrChanged) {
  ::unsetenv("DISPLAY");
  // A failed read has to leave the caller's variable alone; 77 would show a stray write.
  int seconds = 77;
  EXPECT_FALSE(plat::desktopreachable());
  EXPECT_FALSE(plat::screensavertimeout(seconds));
  EXPECT_EQ(seconds, 77);
  EXPECT_FALSE(plat::setscreensavertimeout(60));
  // -1 stands for a desktop out of reach, while 0 means it was reached and no window changed.
  EXPECT_EQ(plat::hidedocks(true), -1);
  ::setenv("DISPLAY", "", 1);
  EXPECT_FALSE(plat::desktopreachable());
  ::unsetenv("DISPLAY");
}

TEST(Desktop, TheScreenSaversTimeoutIsTheServers) {
  KVX_NEED_XVFB(x);
  XWINDOWS test;
  ASSERT_TRUE(test.open());
  EXPECT_TRUE(plat::desktopreachable());
  struct CASE {
    int set, held;
  };
  // The held value is the request brought into 0..32767: -5 becomes 0 and 60000 becomes 32767, the
  // largest signed 16-bit number.
  for (const CASE& c : {CASE{300, 300}, CASE{0, 0}, CASE{-5, 0}, CASE{32767, 32767},
                        CASE{60000, 32767}}) {
    SCOPED_TRACE(c.set);
    ASSERT_TRUE(plat::setscreensavertimeout(c.set));
    EXPECT_EQ(test.timeout(), c.held);
    // No case holds -1, so a call that returned true without storing anything would fail the
    // comparison.
    int read = -1;
    ASSERT_TRUE(plat::screensavertimeout(read));
    EXPECT_EQ(read, c.held);
  }
}

TEST(Desktop, DockWindowsHideAndShowOthersStay) {
  KVX_NEED_XVFB(x);
  XWINDOWS test;
  ASSERT_TRUE(test.open());
  EXPECT_EQ(plat::hidedocks(true), 0) << "no dock window yet";
  const XWINDOWS::WINDOWID bar = test.make(true, 448);
  const XWINDOWS::WINDOWID panel = test.make(true, 0);
  const XWINDOWS::WINDOWID plain = test.make(false, 100);
  struct STEP {
    bool hide;
    int changed;
    const char* docks;
  };
  // Each direction comes twice. The first call changes both dock windows and gives 2, the repeat
  // finds them already so and gives 0. The plain window is not counted.
  for (const STEP& s : {STEP{true, 2, "hidden"}, STEP{true, 0, "hidden"}, STEP{false, 2, "shown"},
                        STEP{false, 0, "shown"}}) {
    SCOPED_TRACE(std::string(s.hide ? "hide" : "show") + " " + std::to_string(s.changed));
    EXPECT_EQ(plat::hidedocks(s.hide), s.changed);
    EXPECT_EQ(test.state(bar), s.docks);
    EXPECT_EQ(test.state(panel), s.docks);
    EXPECT_EQ(test.state(plain), "shown");
  }
  // The bar is still mapped, so showing has just the panel to bring back and returns 1.
  test.unmap(panel);
  EXPECT_EQ(plat::hidedocks(false), 1) << "only the one hidden meanwhile";
  EXPECT_EQ(test.state(panel), "shown");
}

}  // namespace
