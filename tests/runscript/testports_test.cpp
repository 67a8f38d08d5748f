// The port offsets of the tests that start consoles: a block this process took is no other
// process's, a block a port of which another program took is given up for another, and
// scripts/portcheck, which scripts/run asks, counts a block of the process that started it as
// its own and names the process that keeps another one.
#include <gtest/gtest.h>

#include "scripttest.h"
#include "../support/programrun.h"
#include "../support/testports.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// scripts/portcheck OFFSET 127.0.0.1: its exit code and what it printed.
std::pair<int, std::string> portcheck(int offset) {
  const std::string command = "python3 '" + std::string(KVX_SOURCE_DIR) + "/scripts/portcheck' " +
                              std::to_string(offset) + " 127.0.0.1 2>&1";
  FILE* check = ::popen(command.c_str(), "r");
  std::string said;
  char line[512];
  while (check != nullptr && std::fgets(line, sizeof line, check) != nullptr) said += line;
  const int status = check != nullptr ? ::pclose(check) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// A block nobody holds now (its locks taken and let go again), from the given one on; 0 for
// none.
int unheldblock(int from = testports::LOWEST + 37) {
  for (int offset = from; offset <= testports::HIGHEST; offset += 97) {
    std::vector<int> fds;
    if (!testports::tryblock(offset, fds)) continue;
    for (int fd : fds) ::close(fd);
    return offset;
  }
  return 0;
}

}  // namespace

// Another test program (here a child, which opens the lock files anew as any other process
// does) can take no port of this process's block: neither the block itself nor one beside it
// that shares a port (7010 moved by one more is 7011 moved by the block's offset). For the
// port check of scripts/run, started by this process, the block is its own and free.
TEST(TestPorts, TheBlockOfAProcessIsNoOtherProcesssAndFreeForItsOwnScripts) {
  const int offset = testports::claim(5);
  ASSERT_NE(offset, 0);
  for (int fixed : testports::CONSOLEPORTS) {
    EXPECT_TRUE(testports::bindable(SOCK_DGRAM, fixed + offset)) << fixed;
    EXPECT_TRUE(testports::bindable(SOCK_STREAM, fixed + offset)) << fixed;
  }
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    std::vector<int> fds;
    char taken[2] = {char(testports::tryblock(offset, fds)), char(testports::tryblock(offset + 1, fds))};
    ::_exit(::write(channel[1], taken, 2) == 2 ? 0 : 1);
  }
  ::close(channel[1]);
  char got[2] = {9, 9};
  ASSERT_EQ(::read(channel[0], got, 2), 2);
  ::close(channel[0]);
  ::waitpid(other, nullptr, 0);
  EXPECT_EQ(got[0], 0) << "the block itself";
  EXPECT_EQ(got[1], 0) << "a block sharing a port with it";
  EXPECT_EQ(portcheck(offset), std::make_pair(0, std::string()));
  EXPECT_EQ(testports::current(5), offset);
}

// A test's next claim passes over the block it had when another program has bound a port of it
// meanwhile (a socat on the console input's port), and the new block is wholly free.
TEST(TestPorts, ABlockAPortOfWhichAnotherProgramTookIsGivenUpForAFreeOne) {
  const int first = testports::claim(6);
  ASSERT_NE(first, 0);
  const std::string log = (fs::temp_directory_path() / ("kvx_testports_" + std::to_string(::getpid()))).string();
  const int port = 47526 + first;
  const pid_t socat = programrun::spawnscript(
      "-c", {"exec socat -u UDP4-RECV:" + std::to_string(port) + ",bind=127.0.0.1 /dev/null"}, log, false, {}, {});
  ASSERT_GT(socat, 0);
  ASSERT_TRUE(within(10000, [&] { return !testports::bindable(SOCK_DGRAM, port); })) << scripttest::readfile(log);
  const int second = testports::claim(6);
  ::kill(socat, SIGTERM);
  ::waitpid(socat, nullptr, 0);
  fs::remove(log);
  EXPECT_NE(second, first);
  ASSERT_NE(second, 0);
  for (int fixed : testports::CONSOLEPORTS) {
    EXPECT_TRUE(testports::bindable(SOCK_DGRAM, fixed + second)) << fixed;
    EXPECT_TRUE(testports::bindable(SOCK_STREAM, fixed + second)) << fixed;
  }
}

// scripts/portcheck --hold, as scripts/run starts it: it keeps the locks of the block it
// found free while its parent runs, so a test finds the block taken and the check of any
// other process names the keeper; once the parent ends, the holder ends and its keep goes.
// (The parent here is a shell of a session of its own, not a child of the test: the test is
// then one of the others.) Another process (this test of a second checkout, a console of
// scripts/run) may take the block between the look and the holder's start: the holder then
// says who keeps it and the test moves on to the next free block, as scripts/run does.
TEST(TestPorts, APortCheckHoldKeepsTheBlockFromOthersUntilItsParentEnds) {
  const fs::path said = fs::temp_directory_path() / ("kvx_testports_hold_" + std::to_string(::getpid()));
  int offset = 0;
  pid_t shell = 0;
  std::string answer, answers;
  for (int from = testports::LOWEST + 37, tries = 0; tries < 5; ++tries) {
    offset = unheldblock(from);
    ASSERT_NE(offset, 0) << answers;
    fs::remove(said);
    fs::remove(said.string() + ".pid");
    const std::string command = "setsid -f bash -c 'echo $$ >\"" + said.string() +
                                ".pid\"; exec 7< <(exec python3 \"" + std::string(KVX_SOURCE_DIR) +
                                "/scripts/portcheck\" --hold " + std::to_string(offset) +
                                " 127.0.0.1); read -r line <&7; echo \"$line $!\" >\"" + said.string() +
                                "\"; sleep 60'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(within(30000, [&] {
      answer = scripttest::readfile(said);
      return answer.find('\n') != std::string::npos;
    })) << answer;
    shell = std::stoi(scripttest::readfile(said.string() + ".pid"));
    if (answer.rfind("held ", 0) == 0) break;
    answers += std::to_string(offset) + ": " + answer;
    ::kill(shell, SIGTERM);
    from = offset + 97;
  }
  ASSERT_EQ(answer.rfind("held ", 0), 0u) << answers;
  const std::string holder = answer.substr(5, answer.size() - 6);
  std::vector<int> fds;
  EXPECT_FALSE(testports::tryblock(offset, fds)) << "kept by the holder";
  // The first port checked is the console's engine discovery port, 47525.
  EXPECT_EQ(portcheck(offset), std::make_pair(1, "UDP port " + std::to_string(47525 + offset) +
                                                     " on 127.0.0.1, kept for process " + holder + " (portcheck)\n"));
  ::kill(shell, SIGTERM);
  // The block is free again, unless another process has taken it since: the check names no
  // keeper, or one that is not the holder.
  std::pair<int, std::string> after;
  EXPECT_TRUE(within(10000, [&] {
    after = portcheck(offset);
    return after.first == 0 || after.second.find("process " + holder + " ") == std::string::npos;
  })) << "the holder ends with its parent: " << after.second;
  fs::remove(said);
  fs::remove(said.string() + ".pid");
}
