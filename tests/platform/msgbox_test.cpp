/*
 * Checks that a message box call goes to the installed hook and returns its answer, or -1 while
 * there is none. The hook outlives a test, so this one expects none at the start and removes its
 * own at the end.
 */
#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string seen;
int hook(const char* text, const char* caption, unsigned flags) {
  seen = std::string(caption) + "|" + text + "|" + std::to_string(flags);
  return 1;
}
}  // namespace

TEST(Msgbox, HookAnswersElseMinusOne) {
  ASSERT_EQ(plat::messageboxhook(), nullptr);
  EXPECT_EQ(plat::messagebox("text", "caption", 0), -1);
  EXPECT_EQ(plat::setmessageboxhook(hook), nullptr);
  EXPECT_EQ(plat::messageboxhook(), &hook);
  EXPECT_EQ(plat::messagebox("Undefined item", "KVX Console / Engine", 0x30), 1);
  // The flags 0x30 are 48 in decimal.
  EXPECT_EQ(seen, "KVX Console / Engine|Undefined item|48");
  // hook builds strings from both pointers, so null has to arrive as an empty text.
  EXPECT_EQ(plat::messagebox(nullptr, nullptr, 0), 1);
  EXPECT_EQ(seen, "||0");
  EXPECT_EQ(plat::setmessageboxhook(nullptr), &hook);
  EXPECT_EQ(plat::messagebox("text", "caption", 0), -1);
}
