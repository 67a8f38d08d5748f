/*
 * Checks that a desktop entry's Exec line is split into words by the entry quoting rules and then
 * started directly, with no shell in between. The parsing table pairs a line with its verdict and
 * words. The run test looks at what the started programs left in a temporary folder.
 */
#include "platform/execline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// For a refused line argv is empty: a failed parse also clears the words the caller had.
struct PARSECASE {
  const char* line;
  bool ok;
  std::vector<std::string> argv;
};

}  // namespace

TEST(ExecLine, ParsesByTheEntryQuotingRules) {
  // Outside quotes \s separates words, inside them it is a blank within the word. Field codes such
  // as %f drop out and %% gives one percent sign, while an unknown code or a lone % refuses the
  // line. A line whose program name is empty or drops out is refused too.
  const PARSECASE cases[] = {
      {"prog", true, {"prog"}},
      {"  /opt/a/prog  -x   y ", true, {"/opt/a/prog", "-x", "y"}},
      {"\"/r/Korvo Console/tesk_thu\"", true, {"/r/Korvo Console/tesk_thu"}},
      {"\"/r/Korvo\\sConsole/tesk_thu\" -I2", true, {"/r/Korvo Console/tesk_thu", "-I2"}},
      {"/r/Korvo\\sConsole", true, {"/r/Korvo", "Console"}},
      {"prog \"a \\\"b\\\" \\$c \\\\\\\\\"", true, {"prog", "a \"b\" $c \\"}},
      {"prog \"\" x", true, {"prog", "", "x"}},
      {"prog %f %U 100%%", true, {"prog", "100%"}},
      {"prog ; touch x", true, {"prog", ";", "touch", "x"}},
      {"prog $(touch x) `id` a|b", true, {"prog", "$(touch", "x)", "`id`", "a|b"}},
      {"prog \"unclosed", false, {}},
      {"prog trailing\\", false, {}},
      {"prog %z", false, {}},
      {"prog %", false, {}},
      {"", false, {}},
      {"   ", false, {}},
      {"\"\" arg", false, {}},
      {"%f", false, {}},
  };
  for (const PARSECASE& c : cases) {
    SCOPED_TRACE(c.line);
    // Not empty at the start, so a parser that appended to the list would fail.
    std::vector<std::string> argv{"left over"};
    EXPECT_EQ(plat::parseexecline(c.line, argv), c.ok);
    EXPECT_EQ(argv, c.argv);
  }
  // A NUL byte is refused wherever it stands: bare, after a backslash, inside quotes.
  using namespace std::string_view_literals;
  for (const std::string_view nul : {"prog\0x"sv, "prog a\\\0b"sv, "prog \"a\\\0\""sv, "prog\\\0"sv}) {
    std::vector<std::string> argv{"left over"};
    EXPECT_FALSE(plat::parseexecline(nul, argv)) << "a NUL byte at " << nul.find('\0');
    EXPECT_TRUE(argv.empty());
  }
}

TEST(ExecLine, RunsWithoutAShellInASessionOfItsOwn) {
  std::string tmpl = ::testing::TempDir() + "kvxexec.XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path root = tmpl;
  const fs::path marker = root / "x";
  // With a shell this would create the file; here "true" gets the words as arguments.
  const std::string line = "true ; touch " + marker.string() + " && touch " + marker.string();
  pid_t pid = plat::runexecline(line);
  ASSERT_GT(pid, 0);
  // A program that writes its session id shows the new session (sid == its own pid).
  const fs::path out = root / "sid";
  // Inside the quotes \$ becomes a plain $, so the shell sees $$, its own pid, and ps prints the
  // session id of that process.
  pid_t sh = plat::runexecline("/bin/sh -c \"ps -o sid= -p \\$\\$ > " + out.string() + "\"");
  ASSERT_GT(sh, 0);
  std::string text;
  // Up to 5 s in steps of 10 ms. The shell creates the file before ps writes to it, so the text
  // counts only once its newline is there.
  for (int i = 0; i < 500 && text.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (fs::exists(out)) {
      FILE* f = std::fopen(out.c_str(), "r");
      char buf[64] = {};
      if (f) {
        if (std::fgets(buf, sizeof buf, f) && std::strchr(buf, '\n')) text = buf;
        std::fclose(f);
      }
    }
  }
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(std::atol(text.c_str()), long(sh));
  EXPECT_FALSE(fs::exists(marker)) << "nothing of the line reached a shell";
  EXPECT_EQ(plat::runexecline("\"unclosed"), -1);
  // The caller learns of a program that cannot be started through -1, not through a child that
  // ends at once.
  EXPECT_EQ(plat::runexecline("/no/such/program"), -1);
  std::error_code ec;
  fs::remove_all(root, ec);
}
