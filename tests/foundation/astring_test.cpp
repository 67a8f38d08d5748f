/*
 * Checks the reference-counted string ASTRING by looking behind its public calls: the pointer a
 * string converts to shows whether two strings share a block, the header before the text gives the
 * holder count and allocated length, and ALLOCWATCH counts the calling thread's heap allocations.
 * The single-threaded tests pin down when a block is shared, kept, replaced or released, and the
 * death test covers broken preconditions. The last two tests set several threads on shared blocks,
 * where a wrong count or an early release could damage text still in use.
 */
#include "foundation/astring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "alloccount.h"

namespace {

// An ASTRING converts to a pointer to its text, and the header lies directly before that text, so
// stepping back by one ASTRINGDATA reaches it. The const is cast away because refs() needs a
// mutable count for its atomic_ref.
ASTRINGDATA* header(const ASTRING& s) {
  return reinterpret_cast<ASTRINGDATA*>(const_cast<char*>(static_cast<const char*>(s))) - 1;
}
// Read atomically because the thread tests change counts from several threads, where a plain read
// could be a data race.
int refs(const ASTRING& s) { return std::atomic_ref<int32_t>(header(s)->refs).load(); }
int alloclength(const ASTRING& s) { return header(s)->alloclength; }
// Compares addresses, not contents: a private block of length 0 also reads as "" but is not the
// static block.
bool isshared(const ASTRING& s) { return static_cast<const char*>(s) == astringempty.text; }


}  // namespace

TEST(Astring, EmptyResultsShareTheStaticBlockWithoutAllocating) {
  ASTRING empty;
  ASTRING text("abc");
  std::vector<std::function<ASTRING()>> makers = {
      [] { return ASTRING(); },
      [] { return ASTRING(""); },
      [] { return ASTRING(static_cast<const char*>(nullptr)); },
      [&] { return ASTRING(empty); },
      [&] { return empty + empty; },
      [&] { return empty + ""; },
      [&] { return "" + empty; },
      [&] { return text.left(0); },
      [&] { return text.left(-3); },
      [&] { return text.right(0); },
      [&] { return empty.duplicate(); },
  };
  for (size_t i = 0; i < makers.size(); ++i) {
    // Made anew for each case, after the vector and its closures exist, so only the maker's own
    // allocations are counted.
    ALLOCWATCH watch;
    ASTRING s = makers[i]();
    EXPECT_EQ(watch.count(), 0) << "case " << i;
    EXPECT_TRUE(isshared(s)) << "case " << i;
    EXPECT_EQ(s.getlength(), 0) << "case " << i;
    EXPECT_STREQ(s, "") << "case " << i;
  }
  // Still -1 after all the strings above used the block, so holders of the static block are not
  // counted.
  EXPECT_EQ(astringempty.header.refs, -1);
  EXPECT_EQ(astringempty.header.length, 0);
  EXPECT_EQ(astringempty.header.alloclength, 0);
}

TEST(Astring, BlocksHaveExactSizeAndHeaderBeforeText) {
  ALLOCWATCH watch;
  ASTRING s("hello");
  EXPECT_EQ(watch.count(), 1);
  EXPECT_EQ(sizeof(ASTRING), sizeof(char*));
  EXPECT_EQ(refs(s), 1);
  EXPECT_EQ(header(s)->length, 5);
  // The allocated length leaves out the terminating zero: "hello" gives 5, yet s[5] can still be
  // read.
  EXPECT_EQ(alloclength(s), 5);
  EXPECT_EQ(s[5], '\0');
}

TEST(Astring, CopySharesAndAppendGivesTheWriterItsOwnBlock) {
  ASTRING a("abc");
  ASTRING b(a);
  EXPECT_EQ(static_cast<const char*>(a), static_cast<const char*>(b));
  EXPECT_EQ(refs(a), 2);
  // The block has two holders, so b must move to a new one of exactly 3 + 1 = 4 characters, and
  // a's count falls from 2 to 1.
  b += "d";
  EXPECT_NE(static_cast<const char*>(a), static_cast<const char*>(b));
  EXPECT_STREQ(a, "abc");
  EXPECT_STREQ(b, "abcd");
  EXPECT_EQ(refs(a), 1);
  EXPECT_EQ(refs(b), 1);
  EXPECT_EQ(alloclength(b), 4);
}

TEST(Astring, AssigningTheSameBlockChangesNothing) {
  ASTRING a("abc");
  ASTRING b(a);
  const char* before = a;
  // Source and target hold the same block in all three assignments, so each must leave the count
  // at 2. Releasing without taking, or the reverse, would shift it.
  a = a;
  a = b;
  b = a;
  EXPECT_EQ(static_cast<const char*>(a), before);
  EXPECT_EQ(static_cast<const char*>(b), before);
  EXPECT_EQ(refs(a), 2);
  EXPECT_STREQ(a, "abc");
}

TEST(Astring, AssignmentSharesAndReleases) {
  ASTRING a("abc");
  ASTRING b("defgh");
  {
    ASTRING c(b);
    a = c;  // a's old block freed, b's block now held three times
    EXPECT_EQ(refs(b), 3);
  }
  EXPECT_EQ(refs(b), 2);
  EXPECT_STREQ(a, "defgh");
}

// Assigning "", null or an empty string: a private block is kept with length 0 (and its
// allocated length); a shared block is released for the shared empty block.
TEST(Astring, AssigningEmptyKeepsPrivateBlockAndReleasesSharedOne) {
  const ASTRING emptystring;
  std::vector<std::function<void(ASTRING&)>> assigns = {
      [](ASTRING& s) { s = ""; },
      [](ASTRING& s) { s = static_cast<const char*>(nullptr); },
      [&](ASTRING& s) { s = emptystring; },
  };
  for (size_t i = 0; i < assigns.size(); ++i) {
    ASTRING priv("abcd");
    // The address is kept because equal text alone would not show whether the block was replaced.
    const char* block = priv;
    assigns[i](priv);
    EXPECT_EQ(static_cast<const char*>(priv), block) << "case " << i;
    EXPECT_EQ(priv.getlength(), 0) << "case " << i;
    EXPECT_EQ(alloclength(priv), 4) << "case " << i;
    EXPECT_STREQ(priv, "") << "case " << i;
    EXPECT_TRUE(priv.isempty()) << "case " << i;

    ASTRING shared("abcd");
    ASTRING other(shared);
    assigns[i](shared);
    EXPECT_TRUE(isshared(shared)) << "case " << i;
    EXPECT_EQ(refs(other), 1) << "case " << i;
    EXPECT_STREQ(other, "abcd") << "case " << i;
  }
}

TEST(Astring, AssigningTextReusesPrivateBlockWithRoom) {
  ASTRING s("abcdef");
  const char* block = s;
  s = "xy";
  EXPECT_EQ(static_cast<const char*>(s), block);
  EXPECT_EQ(alloclength(s), 6);
  // Six characters fill the allocated length of 6 exactly, so this is the longest text that still
  // goes in place.
  s = "123456";
  EXPECT_EQ(static_cast<const char*>(s), block);
  s = "1234567";  // too long: a new block of exactly its length
  EXPECT_EQ(alloclength(s), 7);
  EXPECT_STREQ(s, "1234567");

  ASTRING t(s);
  t = "zz";  // shared: never written in place
  EXPECT_STREQ(s, "1234567");
  EXPECT_STREQ(t, "zz");
  EXPECT_EQ(alloclength(t), 2);

  // s is the sole holder again and "4567" fits its room of 7, so source and target overlap in one
  // block. Freeing the old block first, or a copy that cannot bear overlap, would spoil the text.
  s = static_cast<const char*>(s) + 3;  // text taken from the string's own block
  EXPECT_STREQ(s, "4567");
}

TEST(Astring, PartsOfATextAndCharacterAccess) {
  ASTRING xyz("xyz");
  struct CASE {
    ASTRING got;
    const char* want;
  };
  // Counts are clamped to the text: a negative one gives "", and 100 gives all of "xyz" with an
  // allocated length of 3, not 100.
  CASE cases[] = {
      {xyz.left(-3), ""}, {xyz.left(2), "xy"}, {xyz.left(3), "xyz"},    {xyz.left(100), "xyz"},
      {xyz.right(-1), ""}, {xyz.right(2), "yz"}, {xyz.right(100), "xyz"}, {xyz.duplicate(), "xyz"},
  };
  for (const CASE& c : cases) {
    EXPECT_STREQ(c.got, c.want);
    EXPECT_EQ(alloclength(c.got), static_cast<int>(std::strlen(c.want)));
    // Empty results are left out because they sit in the static block, whose count is never 1.
    if (*c.want) {
      EXPECT_NE(static_cast<const char*>(c.got), static_cast<const char*>(xyz));  // never shared
      EXPECT_EQ(refs(c.got), 1);
    }
  }
  EXPECT_EQ(refs(xyz), 1);
  EXPECT_EQ(xyz.getat(0), 'x');
  EXPECT_EQ(xyz.getat(2), 'z');
  // An index outside the text, here 3 or -1, yields 0 and does not assert.
  EXPECT_EQ(xyz.getat(3), 0);
  EXPECT_EQ(xyz.getat(-1), 0);
  EXPECT_EQ(ASTRING().getat(0), 0);
}

TEST(Astring, CopytoReportsWhetherTheWholeTextFitted) {
  struct CASE {
    int size;
    const char* want;
    bool fitted;
  };
  // The size includes the terminating zero: four characters need 5, so size 4 gives "wxy" and
  // false.
  const CASE cases[] = {{1, "", false}, {4, "wxy", false}, {5, "wxyz", true}, {9, "wxyz", true}};
  ASTRING s("wxyz");
  for (const CASE& c : cases) {
    char buffer[10];
    // The filler makes a missing terminator visible, since the comparison would then run on into
    // '#' characters.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(s.copyto(buffer, c.size), c.fitted) << c.size;
    EXPECT_STREQ(buffer, c.want) << c.size;
  }
  char one[1] = {'#'};
  EXPECT_TRUE(ASTRING().copyto(one, 1));
  EXPECT_EQ(one[0], '\0');
}

TEST(Astring, TrimmingCutsStandardWhiteSpaceOnly) {
  struct CASE {
    const char* text;
    const char* right;
    const char* left;
  };
  const CASE cases[] = {
      {"  x y  ", "  x y", "x y  "},
      {" \t\n\v\f\r", "", ""},
      {"abc", "abc", "abc"},
      {"\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0"},  // bytes from 0x80 up are not white space
      {"", "", ""},
  };
  for (const CASE& c : cases) {
    ASTRING r(c.text), l(c.text);
    int room = alloclength(r);
    r.trimright();
    l.trimleft();
    EXPECT_STREQ(r, c.right) << '"' << c.text << '"';
    EXPECT_STREQ(l, c.left) << '"' << c.text << '"';
    EXPECT_EQ(r.getlength(), static_cast<int>(std::strlen(c.right)));
    EXPECT_EQ(l.getlength(), static_cast<int>(std::strlen(c.left)));
    EXPECT_EQ(alloclength(r), room);  // trimming keeps the allocated length
    EXPECT_EQ(alloclength(l), room);
  }
}

TEST(Astring, TrimmingASharedBlockLeavesTheOtherCopy) {
  ASTRING a("  ab  ");
  // All three strings hold one block, so each trim has to leave it for a copy, taking a's count
  // from 3 to 1.
  ASTRING b(a), c(a);
  b.trimright();
  c.trimleft();
  EXPECT_STREQ(a, "  ab  ");
  EXPECT_STREQ(b, "  ab");
  EXPECT_STREQ(c, "ab  ");
  EXPECT_EQ(refs(a), 1);
}

TEST(Astring, EmptyReleasesTheBlock) {
  ASTRING a("abc");
  ASTRING b(a);
  a.empty();
  EXPECT_TRUE(isshared(a));
  EXPECT_EQ(refs(b), 1);
  ASTRING room("abc");
  // Assigning "" to a sole holder keeps its block at length 0, which is the state the next call
  // needs.
  room = "";
  const char* block = room;
  room.empty();  // length already 0: the private block stays
  EXPECT_EQ(static_cast<const char*>(room), block);
}

TEST(Astring, DirectWritingThroughTheBuffer) {
  ASTRING s("xy");
  // Asking for 10 enlarges the room but changes neither text nor length. What is written through p
  // counts only after releasebuffer().
  char* p = s.getbuffer(10);
  EXPECT_EQ(alloclength(s), 10);
  EXPECT_STREQ(s, "xy");
  EXPECT_EQ(s.getlength(), 2);
  std::memcpy(p, "abcde", 6);
  // With -1 the length is taken from the terminating zero, which is why the copy above moves 6
  // bytes for 5 characters.
  s.releasebuffer(-1);
  EXPECT_EQ(s.getlength(), 5);
  EXPECT_STREQ(s, "abcde");
  s.releasebuffer(3);
  EXPECT_STREQ(s, "abc");
  EXPECT_EQ(alloclength(s), 10);

  // a buffer of a shared block is private; the other copy keeps its text
  ASTRING t(s);
  // Even a request for no extra room must separate t from s, because the caller may write through
  // the pointer.
  char* q = t.getbuffer(0);
  EXPECT_NE(q, static_cast<const char*>(s));
  q[0] = 'X';
  t.releasebuffer();
  EXPECT_STREQ(s, "abc");
  EXPECT_STREQ(t, "Xbc");

  // writing into an empty string
  ASTRING e;
  // Room for 4 characters comes with a place for the zero, so strcpy may write 5 bytes.
  std::strcpy(e.getbuffer(4), "1234");
  e.releasebuffer();
  EXPECT_STREQ(e, "1234");
}

TEST(Astring, AppendsAllocateExactlyUnlessRoomWasReserved) {
  ASTRING s("a");
  {
    ALLOCWATCH watch;
    for (char c = 'b'; c <= 'k'; ++c) s += c;
    EXPECT_EQ(watch.count(), 10);  // one new block for every character
  }
  EXPECT_STREQ(s, "abcdefghijk");
  EXPECT_EQ(alloclength(s), 11);

  ASTRING r("a");
  // The text will grow to 1 + 10 + 2 = 13 characters, within the 20 reserved, so no append below
  // needs a new block.
  r.getbuffer(20);
  {
    ALLOCWATCH watch;
    for (char c = 'b'; c <= 'k'; ++c) r += c;
    r += "lm";
    r += ASTRING();
    r += "";
    EXPECT_EQ(watch.count(), 0);
  }
  EXPECT_STREQ(r, "abcdefghijklm");

  ASTRING self("ab");
  // The source is the target itself. This append has no room and builds a new block; the one after
  // getbuffer(8) doubles "abab" in place, where the source's terminator gets overwritten, so the
  // length must be fixed beforehand.
  self += self;
  EXPECT_STREQ(self, "abab");
  self.getbuffer(8);
  self += self;
  EXPECT_STREQ(self, "abababab");

  ASTRING nothing("x");
  const char* block = nothing;
  nothing += "";
  nothing += static_cast<const char*>(nullptr);
  EXPECT_EQ(static_cast<const char*>(nothing), block);
}

TEST(Astring, ConcatenationIsOneExactBlock) {
  ASTRING a("ab"), e;
  struct CASE {
    ASTRING got;
    const char* want;
  };
  // With one side empty the result still gets its own block with count 1 and does not share a's.
  CASE cases[] = {{a + a, "abab"}, {a + "cd", "abcd"}, {"cd" + a, "cdab"},
                  {a + e, "ab"},   {e + a, "ab"},      {a + "", "ab"}};
  for (const CASE& c : cases) {
    EXPECT_STREQ(c.got, c.want);
    EXPECT_EQ(alloclength(c.got), static_cast<int>(std::strlen(c.want)));
    EXPECT_EQ(refs(c.got), 1);
  }
  EXPECT_EQ(refs(a), 1);
}

TEST(Astring, RelationalOperatorsFollowStrcmpInEveryForm) {
  // "\xc3" checks that bytes compare as unsigned: strcmp puts it after "b", while signed
  // characters would put it before "a".
  const char* texts[] = {"", "a", "abc", "abd", "b", "\xc3"};
  for (const char* x : texts) {
    for (const char* y : texts) {
      int want = std::strcmp(x, y);
      ASTRING sx(x), sy(y);
      // Only the sign is compared, since strcmp promises no particular value.
      EXPECT_EQ(sx.compare(y) < 0, want < 0);
      EXPECT_EQ(sx.compare(y) > 0, want > 0);
      bool results[3][6] = {
          {sx == sy, sx != sy, sx < sy, sx > sy, sx <= sy, sx >= sy},
          {sx == y, sx != y, sx < y, sx > y, sx <= y, sx >= y},
          {x == sy, x != sy, x < sy, x > sy, x <= sy, x >= sy},
      };
      bool expected[6] = {want == 0, want != 0, want < 0, want > 0, want <= 0, want >= 0};
      for (int form = 0; form < 3; ++form)
        for (int op = 0; op < 6; ++op)
          EXPECT_EQ(results[form][op], expected[op])
              << '"' << x << "\" vs \"" << y << "\" form " << form << " operator " << op;
    }
  }
}

TEST(AstringDeathTest, ContractViolationsAreReportedAndStop) {
  // The threadsafe style runs the test program afresh for each death check instead of continuing
  // in a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASTRING s("abc");
  EXPECT_DEATH(s.getbuffer(-1), "Assertion failed in astring");
  // The block has room for 3 characters, so a length of 4 would lie beyond it.
  EXPECT_DEATH(s.releasebuffer(4), "Assertion failed in astring");
  char buffer[1];
  // A size of 0 leaves no place even for the terminating zero.
  EXPECT_DEATH(s.copyto(buffer, 0), "Assertion failed in astring");
}

// A write to a shared block copies it first. The other holder may drop the block at any
// moment (destruction takes no lock), so the writer must copy the text before it gives up
// its own reference; otherwise the last holder frees the text while it is being copied.
TEST(AstringMT, CopyBeforeWriteKeepsTheOldBlockUntilCopied) {
  // The long text stretches the copy so that the dropper can act during it, and the spaces at both
  // ends give each trim something to cut.
  const std::string big = "  " + std::string(8000, 'q') + "  ";
  struct OP {
    const char* name;
    void (*write)(ASTRING&);
  };
  const OP ops[] = {
      {"trimright", [](ASTRING& s) { s.trimright(); }},
      {"trimleft", [](ASTRING& s) { s.trimleft(); }},
      {"releasebuffer", [](ASTRING& s) { s.releasebuffer(); }},
  };
  // The dropper holds the other copy of each round's block and drops it as soon as the
  // writer has given up its own reference (the count falls to 1).
  std::atomic<ASTRING*> handed{nullptr};
  std::atomic<bool> finished{false};
  std::thread dropper([&] {
    for (;;) {
      ASTRING* other = handed.load(std::memory_order_acquire);
      if (!other) {
        // Looked at only when nothing is handed over, so the dropper never leaves with a string
        // still to delete.
        if (finished.load(std::memory_order_acquire)) return;
        continue;
      }
      // The header stays readable here because the dropper's own string still holds the block.
      std::atomic_ref<int32_t> count(header(*other)->refs);
      while (count.load(std::memory_order_acquire) > 1) {
      }
      delete other;
      handed.store(nullptr, std::memory_order_release);
    }
  });
  for (const OP& op : ops) {
    for (int round = 0; round < 500; ++round) {
      ASTRING writer(big.c_str());
      handed.store(new ASTRING(writer), std::memory_order_release);  // count 2
      op.write(writer);
      // There is a single slot, so each round waits until it is empty. A write that kept its
      // reference to the shared block would leave the dropper spinning and hang the test here.
      while (handed.load(std::memory_order_acquire)) {
      }
      ASSERT_EQ(refs(writer), 1) << op.name;
      ASSERT_EQ(writer.getlength(), static_cast<int>(std::strlen(writer))) << op.name;
    }
  }
  finished.store(true, std::memory_order_release);
  dropper.join();
}

// Copies, appends, assignments and drops of strings sharing blocks on several threads keep
// every count right: all texts stay intact and every block is freed exactly once.
TEST(AstringMT, SharedBlocksSurviveConcurrentCopiesAndWrites) {
  ASTRING source("shared text");
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        ASTRING a(source);
        ASTRING b;
        b = a;
        // The remainder shifts the appending rounds between threads, so some write while others
        // only copy.
        if (i % 3 == t % 3) b += '!';
        if (i % 2) a.trimright();
        ASTRING c = a + b;
        // "shared text" has 11 characters, so a + b has 22, or 23 with the '!'. Failures are
        // counted atomically and judged after the joins.
        if (std::strncmp(a, "shared text", 11) != 0 || c.getlength() < 22) ++bad;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  // All the threads' strings are gone by now, so any other count means a reference was lost or
  // left over.
  EXPECT_EQ(refs(source), 1);
  EXPECT_STREQ(source, "shared text");
}
