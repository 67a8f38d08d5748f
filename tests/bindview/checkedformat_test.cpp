// Checked formatting of configuration text: accepted conversions format as printf would,
// refused ones leave an empty result and a reason.
#include "foundation/checkedformat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

struct GOODCASE {
  const char* format;
  std::initializer_list<FORMATARG> args;
  const char* expected;
};

TEST(Checkedformat, AcceptedConversionsFormatAsPrintf) {
  const GOODCASE cases[] = {
      {"Ch %d", {7}, "Ch 7"},
      {"%03i|%-4u|%x|%X|%o|%c", {5, 6, 255, 255, 8, 'A'}, "005|6   |ff|FF|10|A"},
      {"%+.2f %e %g", {1.5, 1000.0, 0.25}, "+1.50 1.000000e+03 0.25"},
      {"%lf", {2.0}, "2.000000"},
      {"%s-%5s|%.2s", {"ab", "cd", "xyz"}, "ab-   cd|xy"},
      {"100%%", {}, "100%"},
      {"no conversion", {1, 2}, "no conversion"},
      {"%s", {(const char*)nullptr}, ""},
      {"", {}, ""},
  };
  for (const GOODCASE& c : cases) {
    char out[64];
    const char* why = nullptr;
    EXPECT_TRUE(checkedformat(out, sizeof out, c.format, c.args, &why)) << c.format << " " << why;
    EXPECT_STREQ(out, c.expected) << c.format;
  }
}

struct BADCASE {
  const char* format;
  std::initializer_list<FORMATARG> args;
};

TEST(Checkedformat, RefusedFormatsLeaveEmptyOutput) {
  const BADCASE cases[] = {
      {"%n", {1}},
      {"%d%n", {1, 2}},
      {"%s", {1}},          // text conversion given an integer
      {"%d", {"text"}},     // integer conversion given a text
      {"%d", {1.5}},        // integer conversion given a number
      {"%f", {3}},          // number conversion given an integer
      {"%d %d", {1}},       // more conversions than values
      {"%d", {}},
      {"%*d", {3, 4}},      // widths from the arguments
      {"%.*f", {2, 1.0}},
      {"%2147483648d", {1}},  // width that overflows int
      {"%99999d", {1}},       // width beyond the limit
      {"%.99999f", {1.0}},
      {"%ld", {1}},           // length modifiers
      {"%lld", {1}},
      {"%hd", {1}},
      {"%zu", {1}},
      {"%Lf", {1.0}},
      {"%p", {1}},
      {"%1$d", {1}},          // positional argument
      {"abc%", {}},           // lone '%' at the end
      {"%q", {1}},
  };
  for (const BADCASE& c : cases) {
    char out[16] = "untouched";
    const char* why = nullptr;
    EXPECT_FALSE(checkedformat(out, sizeof out, c.format, c.args, &why)) << c.format;
    EXPECT_STREQ(out, "") << c.format;
    EXPECT_NE(why, nullptr) << c.format;
  }
}

TEST(Checkedformat, LongResultIsCutAndTerminated) {
  char out[8];
  memset(out, 'x', sizeof out);
  ASSERT_TRUE(checkedformat(out, sizeof out, "%s and %d", {"abcdefgh", 12345}));
  EXPECT_STREQ(out, "abcdefg");
  ASSERT_TRUE(checkedformat(out, sizeof out, "%1000d", {1}));
  EXPECT_EQ(std::string(out), "       ");
  ASSERT_TRUE(checkedformat(out, sizeof out, "ab%%cdefghijk", {}));
  EXPECT_STREQ(out, "ab%cdef");
  ASSERT_TRUE(checkedformat(out, sizeof out, "%f", {1e300}));
  EXPECT_EQ(strlen(out), 7u);
}

TEST(Checkedformat, CheckOnlyMatchesKinds) {
  EXPECT_TRUE(checkformat("%s/%d", {FORMATARG::TEXT, FORMATARG::INT}));
  EXPECT_FALSE(checkformat("%s/%d", {FORMATARG::INT, FORMATARG::INT}));
  EXPECT_FALSE(checkformat("%n", {FORMATARG::INT}));
}

}  // namespace
