/*
 * Checks the readers of TEXTSCANNER, the bounded copy helpers and the number parsers against
 * tables of input, buffer size and expected result. One loop runs the read table: it builds a
 * fresh scanner and buffers for a row, calls the method that the row's OP selects, then compares
 * the result, the buffer, the unit and the text left at the cursor. The last test expects throws
 * and uses the Throwtrace fixture to look at the trace text written with them.
 */
#include "config/textscanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "tests/support/tracecapture.h"

namespace {

// The order is tied to the names in opname(), which indexes its array with the value; a new OP
// needs a name there and a case in the switch.
enum OP { SKIP, TOKEN, WORD, STRING, ITEM, HEX, NUMBER, NUMBERUNIT, CHAR };

struct READCASE {
  OP op;
  const char* text;
  size_t size;     // buffer size given to the read
  bool ok;         // result (CHAR: a character came back)
  const char* buf; // buffer afterwards ("#" = untouched; CHAR: the character or "")
  const char* rest;  // text at the cursor afterwards
  const char* unit = nullptr;  // NUMBERUNIT: the unit afterwards
  size_t unitsize = 8;
};

// Two ways of failing show in rest. A token, word or string that is too long is cut, returns false
// and still moves the cursor past the whole run: wxyz with size 4 gives wxy and leaves " v". A
// malformed number or hex text leaves the cursor where it was, blanks included, and a number also
// leaves the buffer at "#". Sizes count the terminator: 12345 fails with size 5 and passes with 6.
// An underscore ends a number, while a letter spoils it unless a unit is read.
const READCASE readcases[] = {
    {SKIP, "  \t x", 0, false, "#", "x"},
    {SKIP, " \r\n\v\f", 0, true, "#", ""},
    {SKIP, "", 0, true, "#", ""},

    {TOKEN, "xy_z+w", 16, true, "xy_z", "+w"},
    {TOKEN, "+w", 16, true, "+", "w"},
    {TOKEN, " \t\r\n", 16, false, "", ""},
    {TOKEN, "wxyz v", 4, false, "wxy", " v"},
    {TOKEN, "wxy v", 4, true, "wxy", " v"},
    {TOKEN, "wxyz+v", 4, false, "wxy", "+v"},
    {TOKEN, "_a b", 16, true, "_a", " b"},
    {TOKEN, "\x01" "a(b", 16, true, "\x01" "a", "(b"},
    {TOKEN, " \xc3\xa9t\xc3\xa9 x", 16, true, "\xc3\xa9t\xc3\xa9", " x"},

    {WORD, "p,q r", 16, true, "p,q", " r"},
    {WORD, "  abcdef g", 4, false, "abc", " g"},
    {WORD, "   ", 4, false, "", ""},

    {STRING, "'it''s' x", 16, true, "it's", " x"},
    {STRING, "\"p\"\"q\"", 16, true, "p\"q", ""},
    {STRING, "'abc' x", 4, false, "abc", " x"},
    {STRING, "'abc'd e", 4, false, "abc", " e"},
    {STRING, "'ab' x", 4, true, "ab", " x"},
    {STRING, "'ab''c' x", 4, false, "ab'", " x"},
    {STRING, "'abc", 16, false, "abc", ""},
    {STRING, "'' x", 16, true, "", " x"},
    {STRING, "'a\"b'", 16, true, "a\"b", ""},
    {STRING, " plain,word x", 16, true, "plain,word", " x"},
    {STRING, " plain,word x", 6, false, "plain", " x"},

    {ITEM, "'a b'+c", 16, true, "a b", "+c"},
    {ITEM, "ab+c", 16, true, "ab", "+c"},
    {ITEM, "+c", 16, true, "+", "c"},

    {HEX, "  1fA9 x", 16, true, "1fA9", " x"},
    {HEX, "  1fg x", 16, false, nullptr, "  1fg x"},
    {HEX, "  + x", 16, false, nullptr, "  + x"},
    {HEX, "  12345", 4, false, nullptr, "  12345"},
    {HEX, "  ", 4, false, nullptr, "  "},

    {NUMBER, "12", 16, true, "12", ""},
    {NUMBER, " -0.5,", 16, true, "-0.5", ","},
    {NUMBER, "1.5e-3 x", 16, true, "1.5e-3", " x"},
    {NUMBER, ".5", 16, true, ".5", ""},
    {NUMBER, "3E+02)", 16, true, "3E+02", ")"},
    {NUMBER, "1e123", 16, true, "1e123", ""},
    {NUMBER, "7+1", 16, true, "7", "+1"},
    {NUMBER, "2_", 16, true, "2", "_"},
    {NUMBER, " 1e4x", 16, false, "#", " 1e4x"},
    {NUMBER, "1.2.3", 16, false, "#", "1.2.3"},
    {NUMBER, "1e", 16, false, "#", "1e"},
    {NUMBER, "1e+", 16, false, "#", "1e+"},
    {NUMBER, "1e1234", 16, false, "#", "1e1234"},
    {NUMBER, "+", 16, false, "#", "+"},
    {NUMBER, "-.e5", 16, false, "#", "-.e5"},
    {NUMBER, "x1", 16, false, "#", "x1"},
    {NUMBER, "12345", 5, false, "#", "12345"},
    {NUMBER, "12345", 6, true, "12345", ""},
    {NUMBER, "   ", 16, false, "#", ""},

    {NUMBERUNIT, "10dB x", 16, true, "10dB", " x", "dB"},
    {NUMBERUNIT, "-3.5ms2,", 16, true, "-3.5ms2", ",", "ms2"},
    {NUMBERUNIT, "10 dB", 16, true, "10", " dB", ""},
    {NUMBERUNIT, "1e4x", 16, true, "1e4x", "", "x"},
    {NUMBERUNIT, " 10dBfs", 16, false, "#", " 10dBfs", "", 3},
    {NUMBERUNIT, " 10dBfs", 16, true, "10dBfs", "", "dBfs", 5},
    {NUMBERUNIT, "10dB", 4, false, "#", "10dB", ""},
    {NUMBERUNIT, "1.2.3dB", 16, false, "#", "1.2.3dB", ""},

    {CHAR, " (x", 0, true, "(", "x"},
    {CHAR, " x", 0, true, "x", ""},
    {CHAR, " _ y", 0, true, "_", " y"},
    {CHAR, " xy", 0, false, "", " xy"},
    {CHAR, "  ", 0, false, "", "  "},
};

const char* opname(OP op) {
  static const char* const names[] = {"skipblanks", "nexttoken", "nextword", "nextstring", "nextitem",
                                      "nexthex", "nextnumber", "nextnumberunit", "nextchar"};
  return names[op];
}

}  // namespace

TEST(Textscanner, ReadsKeepAtMostSizeMinusOneAndMoveTheCursor) {
  for (const READCASE& c : readcases) {
    SCOPED_TRACE(std::string(opname(c.op)) + " on [" + c.text + "] size " + std::to_string(c.size));
    // The buffer is exactly size bytes on the heap so that any write past it is caught.
    std::vector<char> buf(c.size < 2 ? 2 : c.size, 'Z');
    // "#" and its terminator need two bytes, which is why the buffer is no smaller even for size
    // 0. A failed number read must leave this text as it is.
    strcpy(buf.data(), "#");
    std::vector<char> unit(c.unitsize, 'Z');
    TEXTSCANNER s(c.text);
    bool ok = false;
    switch (c.op) {
      case SKIP: ok = s.skipblanks(); break;
      case TOKEN: ok = s.nexttoken(buf.data(), c.size); break;
      case WORD: ok = s.nextword(buf.data(), c.size); break;
      case STRING: ok = s.nextstring(buf.data(), c.size); break;
      case ITEM: ok = s.nextitem(buf.data(), c.size); break;
      case HEX: ok = s.nexthex(buf.data(), c.size); break;
      case NUMBER: ok = s.nextnumber(buf.data(), c.size); break;
      case NUMBERUNIT: ok = s.nextnumberunit(buf.data(), c.size, unit.data(), c.unitsize); break;
      // nextchar returns 0 when the next run is longer than one character, as in " xy", or nothing
      // is left. The character is made into a string so that the common checks below apply.
      case CHAR: {
        char ch = s.nextchar();
        ok = ch != 0;
        buf[0] = ch;
        buf[1] = 0;
        break;
      }
    }
    EXPECT_EQ(ok, c.ok);
    if (c.buf) {
      EXPECT_STREQ(buf.data(), c.buf);
    }
    EXPECT_STREQ(s.cursor, c.rest);
    if (c.unit) {
      EXPECT_STREQ(unit.data(), c.unit);
    }
  }
}

TEST(Textscanner, SuccessiveTokensThenEnd) {
  TEXTSCANNER s("xy_z+w");
  char buf[16];
  std::vector<std::string> got;
  while (s.nexttoken(buf, sizeof buf)) got.push_back(buf);
  EXPECT_EQ(got, (std::vector<std::string>{"xy_z", "+", "w"}));
  EXPECT_STREQ(buf, "");

  // A cut token leaves the cursor after the whole run; the next read goes on from there.
  s.cursor = "wxyz v";
  EXPECT_FALSE(s.nexttoken(buf, 4));
  // The z cut off from wxyz is lost rather than returned as a token of its own. False therefore
  // means either a cut or the end, and the buffer tells them apart: it is empty at the end.
  EXPECT_TRUE(s.nexttoken(buf, 4));
  EXPECT_STREQ(buf, "v");
}

TEST(Textscanner, FindcommentIgnoresQuotesAndKeepsTheCursor) {
  struct {
    const char* text;
    ptrdiff_t offset;
  } cases[] = {{"a \"//\" b", 3}, {"abc", -1}, {"a/b//c", 3}, {"//", 0}, {"", -1}, {"a / /", -1}};
  for (auto& c : cases) {
    TEXTSCANNER s(c.text);
    EXPECT_EQ(s.findcomment(), c.offset) << c.text;
    EXPECT_EQ(s.cursor, c.text);
  }
}

TEST(Textscanner, CompilerCursorIsOneSharedScanner) {
  compilercursor.cursor = " 42 ";
  char buf[8];
  EXPECT_TRUE(compilercursor.nextnumber(buf, sizeof buf));
  EXPECT_STREQ(buf, "42");
  EXPECT_TRUE(compilercursor.skipblanks());
}

TEST(Boundedcopy, SafecopyReportsTruncation) {
  struct {
    const char* src;
    size_t size;
    const char* kept;
    bool ok;
  } cases[] = {{"abc", 3, "ab", false}, {"ab", 3, "ab", true}, {"", 1, "", true}, {"a", 1, "", false}};
  for (auto& c : cases) {
    // Allocating exactly size bytes puts a terminator written one place too far outside the block,
    // where a memory checker can see it.
    std::unique_ptr<char[]> dst(new char[c.size]);
    EXPECT_EQ(safecopy(dst.get(), c.src, c.size), c.ok) << c.src << " " << c.size;
    EXPECT_STREQ(dst.get(), c.kept);
  }
}

TEST(Boundedcopy, SafeappendReportsTruncation) {
  struct {
    const char* dst;
    const char* src;
    size_t size;
    const char* kept;
    bool ok;
  } cases[] = {
      {"ab", "cd", 5, "abcd", true},
      {"ab", "cd", 4, "abc", false},
      {"abc", "", 4, "abc", true},
      {"abc", "x", 4, "abc", false},
      {"", "xyz", 4, "xyz", true},
      {"abcde", "", 4, "abc", false},  // dst already too long: cut, and the cut is reported
  };
  for (auto& c : cases) {
    // The buffer must be able to hold dst even where the size passed is smaller: abcde needs 6
    // bytes, while safeappend is told 4 and has to cut the text to abc.
    std::vector<char> dst(strlen(c.dst) + 1 > c.size ? strlen(c.dst) + 1 : c.size);
    strcpy(dst.data(), c.dst);
    EXPECT_EQ(safeappend(dst.data(), c.src, c.size), c.ok) << c.dst << "+" << c.src << " " << c.size;
    EXPECT_STREQ(dst.data(), c.kept);
  }
}

TEST(Boundedcopy, SafeappendOnUnterminatedBufferStaysInside) {
  // Exactly four bytes, no terminator: the length is never looked for past the buffer.
  std::unique_ptr<char[]> dst(new char[4]);
  // memcpy leaves out the terminator. The last byte is given up for one, so wxyz becomes wxy and
  // nothing is appended.
  memcpy(dst.get(), "wxyz", 4);
  EXPECT_FALSE(safeappend(dst.get(), "a", 4));
  EXPECT_STREQ(dst.get(), "wxy");
}

TEST(Boundedcopy, ReadlineKeepsSizeMinusOneAndDropsTheRest) {
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  // With size 5, abcdefg is cut to abcd and the rest of that line is dropped, so the next read
  // starts at wxyz, which just fits. A carriage return is kept as a character. At the end of the
  // file the result is true with an empty line, as for a blank line, so the result does not show
  // the end.
  fputs("abcdefg\r\nwxyz\n\nab\r\nlast", f);
  rewind(f);
  struct {
    size_t size;
    const char* line;
    bool ok;
  } reads[] = {{5, "abcd", false}, {5, "wxyz", true}, {5, "", true}, {16, "ab\r", true}, {16, "last", true}, {16, "", true}};
  for (auto& r : reads) {
    std::vector<char> buf(r.size);
    EXPECT_EQ(readline(buf.data(), f, r.size), r.ok) << r.line;
    EXPECT_STREQ(buf.data(), r.line);
  }
  fclose(f);
}

// Reading stops at the first character that is no hex digit, so 0x10 gives 0. Bits above 32 are
// dropped: 100000001 gives 1.
TEST(Hexconvert, HextointReadsLeadingDigitsAndWraps) {
  struct {
    const char* text;
    uint32_t value;
  } cases[] = {{"1fZ", 31},         {"", 0},     {"Z1", 0},          {"0x10", 0},
               {"FFFFFFFF", 0xFFFFFFFFu}, {"100000001", 1}, {"aBcD", 0xABCD}, {" 1", 0}};
  for (auto& c : cases) EXPECT_EQ(hextoint(c.text), c.value) << c.text;
}

namespace {

struct Throwtrace : ::testing::Test {
  TRACECAPTURE capture;
  std::string traced() const { return capture.text(); }
};

// The code thrown by f, -1 when it threw none.
template <class F>
int thrown(F f) {
  try {
    f();
  } catch (PROTOCOMPERR code) {
    return code;
  }
  return -1;
}
}  // namespace

TEST_F(Throwtrace, ParsehexAndParsedecimalTakeDigitsOnly) {
  EXPECT_EQ(parsehex("ff"), 255u);
  EXPECT_EQ(parsehex(""), 0u);
  EXPECT_EQ(parsehex("FFFFFFFFFFFFFFFF"), UINT64_MAX);
  // Of these 17 digits the leading 1 is shifted out of the 64 bits without an error, leaving 1.
  // Characters are checked, though: where hextoint stops at a character that is no digit, parsehex
  // throws.
  EXPECT_EQ(parsehex("10000000000000001"), 1u);
  EXPECT_EQ(parsedecimal("1234"), 1234u);
  EXPECT_EQ(parsedecimal(""), 0u);
  EXPECT_EQ(traced(), "");

  const char* bad[] = {"fg", "0x1f", " 1", "1 "};
  for (const char* t : bad) {
    capture.clear();
    EXPECT_EQ(thrown([t] { parsehex(t); }), COMPERR_SYNTAX) << t;
    // rfind with position 0 can match at the start alone, so this asks whether the trace begins
    // with the text. Clearing the capture first keeps the previous throw's trace out.
    EXPECT_EQ(traced().rfind("==> Throw at textscanner ", 0), 0u) << traced();
  }
  capture.clear();
  EXPECT_EQ(thrown([] { parsedecimal("12a"); }), COMPERR_SYNTAX);
  EXPECT_EQ(traced().rfind("==> Throw at textscanner ", 0), 0u) << traced();
  EXPECT_EQ(traced().back(), '\n');
}
