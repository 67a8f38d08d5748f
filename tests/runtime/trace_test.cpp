/*
 * Checks where each kind of trace text ends up: the debugger output, the log file, a message box
 * or the debug window. The fixture replaces the shell hooks with recorders and captures the
 * debugger output, so a test sets the mask, log file or window state, makes the call and compares
 * what was recorded. The trace mask, log file, stamp clock and hooks are process-wide, so the
 * fixture resets them around each test. Two further tests without the fixture let two threads
 * trace at once and check that their lines stay whole.
 */
#include "foundation/trace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "foundation/shellhooks.h"
#include "platform/msgbox.h"
#include "tests/support/hookscope.h"
#include "tests/support/tracecapture.h"

namespace {

// Captures the debugger output, the log file and the hooks' calls of one test.
class TraceTest : public ::testing::Test {
 protected:
  // Static because the hooks are lambdas without captures and so cannot reach the fixture object.
  // The values outlive a test, which is why SetUp resets them.
  static std::vector<std::string> lines;  // debug-window lines as "<category>:<text>"
  static std::vector<std::string> calls;  // other hook calls in order
  static DEBUGVIEW view;
  static bool haswindow;
  static int closing;

  void SetUp() override {
    lines.clear();
    calls.clear();
    view = DEBUGVIEW{};
    haswindow = true;
    closing = 0;
    tracemask = 0;
    logfile = nullptr;
    // closing, view and haswindow are read when the hook is called, so a test can change them
    // after SetUp without installing the hooks again.
    hooks.closestate = [] { return closing; };
    hooks.readdebugwindow = [](DEBUGVIEW* v) {
      *v = view;
      return haswindow;
    };
    hooks.debugaddline = [](int c, const char* t) { lines.push_back(std::to_string(c) + ":" + t); };
    hooks.raisedebugwindow = [] { calls.push_back("raise"); };
    hooks.placemainwindow = [](bool top) { calls.push_back(top ? "topmost" : "top"); };
    hooks.pagecommand = [](char k) { calls.push_back(std::string("page ") + k); };
    hooks.enginecommand = [](int c) { calls.push_back("engine " + std::to_string(c)); };
    shellscope.install(hooks);
  }
  // The pointer is nulled after the close so that no later log call writes to a closed stream. The
  // file comes from tmpfile() and disappears with the close.
  void TearDown() override {
    if (logfile) fclose(logfile);
    logfile = nullptr;
    tracemask = 0;
    setstampclock(nullptr);
  }

  // Opens a fresh log file; logtext() returns what was written to it so far.
  void openlog() { logfile = tmpfile(); }
  // Needs openlog() first, since rewind must have an open stream. The flush and rewind are also
  // what allows reading a stream that was just written. c is an int so that EOF stays distinct
  // from a byte of 0xFF.
  std::string logtext() {
    fflush(logfile);
    rewind(logfile);
    std::string s;
    for (int c; (c = fgetc(logfile)) != EOF;) s += char(c);
    return s;
  }

  // Declared before shellscope, so it is destroyed after it and still exists while the scope's
  // destructor runs.
  SHELLHOOKS hooks;
  SHELLHOOKSCOPE shellscope;
  TRACECAPTURE capture;  // the debugger output
  std::string out() const { return capture.text(); }
};
std::vector<std::string> TraceTest::lines;
std::vector<std::string> TraceTest::calls;
DEBUGVIEW TraceTest::view;
bool TraceTest::haswindow;
int TraceTest::closing;

TEST_F(TraceTest, ChannelTracesFollowTheirMaskBit) {
  void (*const chan[4])(const char*, ...) = {tracechan0, tracechan1, tracechan2, tracechan3};
  for (auto* f : chan) f("off %d", 1);
  EXPECT_EQ(out(), "");

  // Channel n answers to bit n: a mask of 1 << 2 = 4 lets only tracechan2 through.
  tracemask = 1u << 2;
  for (int i = 0; i < 4; ++i) chan[i]("chan %d", i);
  EXPECT_EQ(out(), "chan 2\n");
}

// SetUp leaves the mask at 0, so channel 1 is off. The channel must test its bit before it touches
// its arguments.
TEST_F(TraceTest, SwitchedOffChannelFormatsNothing) {
  // A %s with a bad pointer would crash if the text were formatted.
  tracechan1("%s", reinterpret_cast<const char*>(1));
  EXPECT_EQ(out(), "");
}

// The line end is added after the cut, so 5000 characters come out as 4095 plus a newline, 4096 in
// all. The locked variant keeps the same limit.
TEST_F(TraceTest, TextIsCutAfter4095Characters) {
  std::string big(5000, 'x');
  trace("%s", big.c_str());
  EXPECT_EQ(out(), std::string(4095, 'x') + "\n");
  capture.clear();
  tracelocked("%s", big.c_str());
  EXPECT_EQ(out(), std::string(4095, 'x') + "\n");
}

// SetUp leaves logfile null. The log calls must cope with that: logfileonly then writes nowhere,
// and the other two still trace.
TEST_F(TraceTest, WithoutLogFileOnlyTheTraceIsWritten) {
  logline("a %d", 1);
  logstamped("b %d", 2);
  logfileonly("c %d", 3);
  EXPECT_EQ(out(), "a 1\nb 2\n");
}

TEST_F(TraceTest, LogFileLines) {
  // The fixed clock has single-digit parts, so the expected stamp also proves the zero padding:
  // month 7, day 4 becomes 0704 and 9:5:3 becomes 09:05:03. Only the log file gets the stamp; the
  // trace shows the bare text.
  setstampclock([] { return STAMPTIME{2006, 7, 4, 9, 5, 3}; });
  openlog();
  logline("plain %s", "line");
  logstamped("stamped %d", 7);
  logfileonly("only %d", 8);
  EXPECT_EQ(out(), "plain line\nstamped 7\n");
  EXPECT_EQ(logtext(), "plain line\n20060704 09:05:03\tstamped 7\nonly 8\n");
}

TEST_F(TraceTest, StampedLineUsesLocalTimeByDefault) {
  openlog();
  logstamped("x");
  std::string s = logtext();
  // "YYYYMMDD hh:mm:ss\tx\n"
  ASSERT_EQ(s.size(), 17u + 3u) << s;
  // The time is not known here, so only the shape is checked: 8 date digits, a space and 8
  // characters of time make 17, then tab, x and newline make 20. The size was asserted first, so
  // these indexes and substr(17) stay in range.
  EXPECT_EQ(s[8], ' ');
  EXPECT_EQ(s[11], ':');
  EXPECT_EQ(s[14], ':');
  EXPECT_EQ(s.substr(17), "\tx\n");
}

// With no box hook installed the text must not get lost. The earlier hook goes back before the
// checks, so later tests find it in place.
TEST_F(TraceTest, ErrorBoxWithoutMessageBoxGoesToTraceAndLog) {
  plat::MESSAGEBOXHOOK prev = plat::setmessageboxhook(nullptr);
  openlog();
  errorbox("Compile error -- %s", "Syntax error");
  plat::setmessageboxhook(prev);
  EXPECT_NE(out().find("Compile error -- Syntax error"), std::string::npos);
  EXPECT_NE(logtext().find("Compile error -- Syntax error"), std::string::npos);
}

TEST_F(TraceTest, ErrorBoxGoesToTheMessageBoxWhenOneIsInstalled) {
  // Static so that the captureless lambda below can write to it, and therefore cleared by hand.
  // With a box installed, the trace and the log both stay empty.
  static std::string boxed;
  boxed.clear();
  plat::MESSAGEBOXHOOK prev = plat::setmessageboxhook([](const char* text, const char* caption,
                                                         unsigned flags) {
    boxed = std::string(caption) + "|" + text + "|" + std::to_string(flags);
    return 1;
  });
  openlog();
  errorbox("Can't initialise engine %s", "!!!");
  plat::setmessageboxhook(prev);
  EXPECT_EQ(boxed, "KVX Console / Engine|Can't initialise engine !!!|0");
  EXPECT_EQ(out(), "");
  EXPECT_EQ(logtext(), "");
}

TEST_F(TraceTest, WsaErrorIsTracedOnChannel0AndCleared) {
  // errno is set directly before the call so that nothing in between can change it. It is cleared
  // even though channel 0 is off and nothing is traced.
  errno = 111;
  tracewsaerror("socket error %d");
  EXPECT_EQ(out(), "");
  EXPECT_EQ(errno, 0);

  tracemask = 1;
  errno = 104;
  tracewsaerror("socket error %d");
  EXPECT_EQ(out(), "socket error 104\n");
  EXPECT_EQ(errno, 0);
}

// 49 is the answer whenever no category can be taken from the window: it is hidden, the hook
// reports no window, or there are no hooks at all.
TEST_F(TraceTest, DebugChannelIsTheSelectedCategoryOnlyWhileShown) {
  view = {false, true, 15};
  EXPECT_EQ(debugchannel(), 49);
  view.shown = true;
  EXPECT_EQ(debugchannel(), 15);
  haswindow = false;
  EXPECT_EQ(debugchannel(), 49);
  setshellhooks(nullptr);
  EXPECT_EQ(debugchannel(), 49);
}

TEST_F(TraceTest, DebugPrintReachesTheWindowOnlyWhenAllowed) {
  struct CASE {
    const char* what;
    bool shown, enabled;
    int selected, closestate, category;
    bool delivered;
  };
  // The first row meets every condition; each further row breaks exactly one of them, so a failure
  // points at the check that is missing.
  const CASE cases[] = {
      {"selected category", true, true, 18, 0, 18, true},
      {"other category", true, true, 18, 0, 32, false},
      {"window hidden", false, true, 18, 0, 18, false},
      {"window disabled", true, false, 18, 0, 18, false},
      {"main window closing", true, true, 18, 1, 18, false},
  };
  for (const CASE& c : cases) {
    lines.clear();
    view = {c.shown, c.enabled, c.selected};
    closing = c.closestate;
    debugprint(c.category, "value %d", 42);
    if (c.delivered)
      EXPECT_EQ(lines, std::vector<std::string>{std::to_string(c.category) + ":value 42"}) << c.what;
    else
      EXPECT_TRUE(lines.empty()) << c.what;
  }
  EXPECT_EQ(out(), "");  // debug lines never go to the debugger output
}

TEST_F(TraceTest, DebugKeys) {
  debugkey('d');
  EXPECT_EQ(calls, std::vector<std::string>{"raise"});
  calls.clear();
  debugkey('v');
  // The order matters: the main window is made topmost before the page command and set back to
  // plain top after it.
  EXPECT_EQ(calls, (std::vector<std::string>{"topmost", "page v", "top"}));
  calls.clear();
  debugkey('h');
  EXPECT_EQ(calls, std::vector<std::string>{"page h"});
  calls.clear();
  enginecommand();
  EXPECT_EQ(calls, std::vector<std::string>{"engine 0"});
}

// Each of these calls has to check for missing hooks itself. The 'v' key matters most, as it goes
// through several hooks.
TEST_F(TraceTest, WithoutHooksNothingHappens) {
  setshellhooks(nullptr);
  debugprint(1, "x");
  debugkey('d');
  debugkey('v');
  enginecommand();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(lines.empty());
}

// Letters match in either case, but the dash, the P and the exact length are required: "-PNWX" and
// "/PNW" are refused and leave the mask at 0.
TEST_F(TraceTest, TraceSwitchesAccumulateChannelBits) {
  struct CASE {
    const char* arg;
    bool known;
    uint32_t bit;
  } const cases[] = {
      {"-PNW", true, 1}, {"-phe", true, 4}, {"-Phe", true, 4}, {"-pPc", true, 8},
      {"-PHP", true, 2}, {"-PXX", false, 0}, {"-P", false, 0}, {"-PNWX", false, 0},
      {"/PNW", false, 0}, {"-QNW", false, 0},
  };
  for (const CASE& c : cases) {
    tracemask = 0;
    EXPECT_EQ(settraceswitch(c.arg), c.known) << c.arg;
    EXPECT_EQ(tracemask, c.bit) << c.arg;
  }
  // Switches add their bits to the mask instead of replacing it: 1 from -PNW and 8 from -pPC give
  // 9. That is also why the loop resets the mask for each row.
  tracemask = 0;
  settraceswitch("-PNW");
  settraceswitch("-pPC");
  EXPECT_EQ(tracemask, 9u);
}

}  // namespace

namespace {

TEST(TraceMT, LockedLinesNeverInterleave) {
  std::string sinkout;
  {
    TRACECAPTURE capture;
    auto writer = [](char c) {
      for (int i = 0; i < 500; ++i) tracelocked("%c%c%c%c", c, c, c, c);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    sinkout = capture.text();
  }
  int counts[2] = {0, 0};
  size_t pos = 0;
  while (pos < sinkout.size()) {
    // Each line is four letters and a newline, so the text is read in steps of 5. A mixed line
    // such as "abab", or a short rest, fails the assertion, which also keeps the index into counts
    // at 0 or 1.
    std::string line = sinkout.substr(pos, 5);
    ASSERT_TRUE(line == "aaaa\n" || line == "bbbb\n") << "at " << pos << ": " << line;
    ++counts[line[0] - 'a'];
    pos += 5;
  }
  EXPECT_EQ(counts[0], 500);
  EXPECT_EQ(counts[1], 500);
}

// A line and its end reach the output in one write, so lines that threads trace at once
// without the trace lock never run into each other (the 4095 characters of a cut text too).
TEST(TraceMT, EveryLineReachesTheOutputInOneWrite) {
  std::vector<std::string> writes;
  {
    TRACECAPTURE capture;
    auto writer = [](char c) {
      for (int i = 0; i < 500; ++i) trace("%c%c%c%c", c, c, c, c);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    // Traced after both joins, so it is sure to be the last write. That makes 2 * 500 + 1 = 1001
    // writes, and the loop below stops one short of the end to leave this one for its own check.
    trace("%s", std::string(5000, 'x').c_str());
    writes = capture.writes();
  }
  ASSERT_EQ(writes.size(), 1001u);
  int counts[2] = {0, 0};
  for (size_t i = 0; i + 1 < writes.size(); ++i) {
    ASSERT_TRUE(writes[i] == "aaaa\n" || writes[i] == "bbbb\n") << i << ": " << writes[i];
    ++counts[writes[i][0] - 'a'];
  }
  EXPECT_EQ(counts[0], 500);
  EXPECT_EQ(counts[1], 500);
  EXPECT_EQ(writes.back(), std::string(4095, 'x') + "\n");
}

}  // namespace
