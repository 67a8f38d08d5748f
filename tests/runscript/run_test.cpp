// scripts/run as a user runs it, from a clone of the tree (its scripts, the demo console and
// the peers), with the test build's programs (KVX_PROGRAMS), so nothing is compiled: a
// second start while a console runs is refused and leaves that console alone; what the
// console and its user changed in the working folder is kept from one start to the next
// unless --fresh is given; an unknown switch is refused before anything is done; the
// scripted DAW's peers log what the DAW receives; the start's own output. Every wait has its
// time limit; every socket is on loopback.
#include <gtest/gtest.h>

#include "scripttest.h"
#include "../support/programrun.h"
#include "../support/testports.h"
#include "../support/xdisplay.h"
#include "platform/registry.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using scripttest::readfile;
void writefile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Locks of port blocks taken by testports::tryblock; let go when it goes.
struct PORTLOCKS {
  std::vector<int> fds;
  void letgo() {
    for (int fd : fds) ::close(fd);
    fds.clear();
  }
  ~PORTLOCKS() { letgo(); }
};

class RUNSCRIPT : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp = fs::temp_directory_path() / ("kvx_runscript_" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    clone = tmp / "clone";
    fs::create_directories(clone / "tests");
    for (const char* part : {"scripts", "consoles", "tests/peers"})
      fs::copy(fs::path(KVX_SOURCE_DIR) / part, clone / part, fs::copy_options::recursive);
    work = clone / "build" / "run" / "console";
    testports::claim();
  }
  void TearDown() override {
    for (pid_t p : children) {
      ::kill(p, SIGTERM);
      if (!within(20000, [&] { return ::waitpid(p, nullptr, WNOHANG) != 0; })) {
        ::kill(p, SIGKILL);
        ::waitpid(p, nullptr, 0);
      }
    }
    fs::remove_all(tmp);
  }

  // bash scripts/run with args, its output (both streams) into the file out; no display,
  // every socket on loopback and its fixed ports moved out of the way of other tests.
  // From is the clone the script is run from (the fixture's own by default); offset the port
  // offset to try first (by default the one this process holds); inchild is run in the
  // script's process before it starts.
  pid_t spawn(const std::vector<std::string>& args, const std::string& out, fs::path from = {},
              int offset = NOOFFSET, const std::vector<std::pair<std::string, std::string>>& extra = {},
              const std::function<void()>& inchild = {}) {
    const std::string script = ((from.empty() ? clone : from) / "scripts" / "run").string();
    const std::string logfile = (tmp / out).string();
    const int first = offset != NOOFFSET ? offset : testports::current();
    std::vector<std::pair<std::string, std::string>> set = {{"KVX_PROGRAMS", KVX_BINARY_DIR},
                                                            {"KVX_NET_PORTOFFSET", std::to_string(first)}};
    set.insert(set.end(), extra.begin(), extra.end());
    const pid_t pid = programrun::spawnscript(
        script, args, logfile, false,
        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "KVX_REGISTRY_ROOT",
         "KVX_NET_BINDADDR", "KVX_NET_BROADCAST", "KVX_NET_PANELNET"},
        set, inchild);
    children.push_back(pid);
    return pid;
  }
  // The exit code of a spawned script once it ended (-1 when it did not within ms).
  int exitcode(pid_t pid, int ms) {
    int status = 0;
    if (!within(ms, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return -1;
    std::erase(children, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The console program the script runs (its child, in the working folder in), 0 while none
  // runs.
  pid_t consoleof(pid_t script, const fs::path& in = {}) {
    return programrun::childrunning(script, fs::weakly_canonical((in.empty() ? work : in) / "release_thu" / "tesk"));
  }
  // True once the script runs the console program.
  bool console(pid_t pid, const fs::path& in = {}) { return consoleof(pid, in) != 0; }
  // True once the console program takes SIGINT (it has installed its handler).
  bool catchesint(pid_t pid) {
    std::istringstream in(procfile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGINT - 1))) != 0;
    return false;
  }
  // Ends a running console the way Ctrl+C does (the script passes the signal on once its
  // console program, in the working folder in, takes it); the script's exit code.
  int end(pid_t pid, const fs::path& in = {}) {
    within(60000, [&] {
      const pid_t program = consoleof(pid, in);
      return program != 0 && catchesint(program);
    });
    ::kill(pid, SIGINT);
    return exitcode(pid, 60000);
  }

  // Hands the locks of a block this process took to a child process, which then keeps them
  // as another test program would (each lock file names the child): the locks pass without
  // a moment free, so no other process can take the block meanwhile. The child's id, or -1.
  pid_t keepinchild(PORTLOCKS& locks) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t keeper = ::fork();
    if (keeper == 0) {
      // (the same open files: their locks are the child's as well)
      char named = 1;
      for (int fd : locks.fds)
        if (!testports::nameholder(fd)) named = 0;
      if (::write(ready[1], &named, 1) != 1) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char named = 0;
    const bool said = ::read(ready[0], &named, 1) == 1;
    ::close(ready[0]);
    children.push_back(keeper);
    locks.letgo();  // (the child's copies keep them)
    return said && named == 1 ? keeper : -1;
  }

  // A process as /proc tells it: its parent, its process group, its state letter ('Z' once
  // it has ended and waits to be reaped) and its command line.
  struct PROC {
    pid_t parent = 0, group = 0;
    char state = '?';
    std::string command;
  };
  // A file of /proc read whole, without a stream ("" when it cannot be read: a process that
  // ends meanwhile fails the read, which a stream throws).
  static std::string procfile(const fs::path& p) {
    std::string text;
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    ::close(fd);
    return n < 0 ? std::string() : text;
  }
  // Every process of the machine that can be read now.
  static std::map<pid_t, PROC> processes() {
    std::map<pid_t, PROC> all;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string stat = procfile(entry.path() / "stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      PROC p;
      std::istringstream fields(stat.substr(close + 1));
      fields >> p.state >> p.parent >> p.group;
      p.command = procfile(entry.path() / "cmdline");
      std::replace(p.command.begin(), p.command.end(), '\0', ' ');
      all[pid_t(std::stoi(name))] = p;
    }
    return all;
  }
  // The processes descending from root (its children, theirs, ...), with their command lines.
  static std::map<pid_t, std::string> descendants(pid_t root) {
    const std::map<pid_t, PROC> all = processes();
    std::map<pid_t, std::string> found;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
      const pid_t parent = parents.back();
      parents.pop_back();
      for (const auto& [pid, p] : all)
        if (p.parent == parent && found.emplace(pid, p.command).second) parents.push_back(pid);
    }
    return found;
  }

  // The offset a start took, from its line "run: port offset N: the DAW on ..."; what it said
  // before it, a line for each offset passed over (NOOFFSET: none taken).
  static int took(const std::string& out, std::vector<std::string>* before = nullptr) {
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("run: port offset ", 0) != 0) continue;
      const size_t colon = line.find(": the DAW on 127.0.0.2 port ");
      if (colon != std::string::npos) return std::stoi(line.substr(17, colon - 17));
      if (before != nullptr) before->push_back(line);
    }
    return NOOFFSET;
  }

  static constexpr int NOOFFSET = -100000;
  fs::path tmp, clone, work;
  std::vector<pid_t> children;
};

}  // namespace

TEST_F(RUNSCRIPT, UnknownSwitchesAreRefusedWithTheKnownOnesBeforeAnythingIsDone) {
  const std::string known =
      "--alone --devices --fresh -P<code> -showerrs -I<n> -F<major>.<minor> -dev=<n> -X -E<text> "
      "-K<text> -V<text>";
  for (const char* wrong : {"--device", "-x", "-showerr", "-F1", "alone"}) {
    SCOPED_TRACE(wrong);
    EXPECT_EQ(exitcode(spawn({"--alone", wrong}, "refused.log"), 60000), 2);
    EXPECT_EQ(readfile(tmp / "refused.log"),
              std::string("run: unknown switch \"") + wrong + "\" (known: " + known + ")\n");
    EXPECT_FALSE(fs::exists(work));
  }
}

TEST_F(RUNSCRIPT, ASecondStartIsRefusedAndLeavesTheRunningConsoleAlone) {
  const pid_t first = spawn({"--alone", "-pab"}, "first.log");
  ASSERT_TRUE(within(60000, [&] { return console(first); })) << readfile(tmp / "first.log");
  const std::string views = readfile(work / "tesk_a_THU.ini");
  EXPECT_EQ(exitcode(spawn({"--alone"}, "second.log"), 60000), 1);
  EXPECT_EQ(readfile(tmp / "second.log"), "run: a console already runs in build/run/console (process " +
                                              std::to_string(first) + "); end it first\n");
  EXPECT_TRUE(console(first)) << "the first console runs on";
  EXPECT_EQ(readfile(work / "tesk_a_THU.ini"), views);
  EXPECT_TRUE(fs::exists(work / "cfg" / "Default THU.cfg"));
  EXPECT_TRUE(fs::exists(work / "x_THU" / "THUengine.xmc"));
  EXPECT_EQ(end(first), 0);
  // Once it has ended, the next start runs.
  const pid_t third = spawn({"--alone", "-pab"}, "third.log");
  EXPECT_TRUE(within(60000, [&] { return console(third); })) << readfile(tmp / "third.log");
  EXPECT_EQ(end(third), 0);
}

TEST_F(RUNSCRIPT, WhatTheUserChangedIsKeptFromStartToStartUnlessFresh) {
  const std::string demoviews = readfile(clone / "consoles" / "demo" / "tesk_a_THU.ini");
  const fs::path scenes = work / "drive_c" / "Korvo Scenes" / "thu";
  pid_t run = spawn({"--alone", "-pab"}, "first.log");
  ASSERT_TRUE(within(60000, [&] { return console(run); })) << readfile(tmp / "first.log");
  ASSERT_EQ(end(run), 0);
  // What Configure, a cue store, the registry and the debug window would have written; and a
  // description file that is no longer the demo's.
  struct KEPT {
    fs::path file;
    std::string text;
  };
  const std::vector<KEPT> kept = {{work / "cfg" / "Mine THU.cfg", "saved configuration\n"},
                                  {work / "registry" / "mine", "a setting\n"},
                                  {scenes / "mine.cue", "a stored cue\n"},
                                  {work / "tesk_a_THU.ini", demoviews + "[SETUP]\nMOVELOCK=1\n"}};
  for (const KEPT& k : kept) writefile(k.file, k.text);
  writefile(work / "x_THU" / "old.xmc", "an old description file\n");
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh ? "--fresh" : "kept");
    std::vector<std::string> args{"--alone", "-pab"};
    if (fresh) args.push_back("--fresh");
    run = spawn(args, "next.log");
    ASSERT_TRUE(within(60000, [&] { return console(run); })) << readfile(tmp / "next.log");
    for (const KEPT& k : kept) {
      SCOPED_TRACE(k.file.string());
      if (k.file.filename() == "tesk_a_THU.ini")
        EXPECT_EQ(readfile(k.file), fresh ? demoviews : k.text);
      else
        EXPECT_EQ(fs::exists(k.file), !fresh);
    }
    EXPECT_FALSE(fs::exists(work / "x_THU" / "old.xmc")) << "the description files are renewed";
    EXPECT_TRUE(fs::exists(work / "x_THU" / "THUengine.xmc"));
    EXPECT_TRUE(fs::exists(scenes));
    ASSERT_EQ(end(run), 0);
  }
}

// A start with the demo's peers: the DAW is connected to, the peers' log says what the DAW
// received from the console (the output key the engine presses on each unit as it connects,
// one line each), and the start's output holds no line of the error and status lists
// (they are on the network trace channel) while every thread that started says it ended.
TEST_F(RUNSCRIPT, TheStartsOutputAndThePeersLog) {
  const pid_t run = spawn({"-pab"}, "start.log");
  ASSERT_TRUE(within(60000, [&] { return console(run); })) << readfile(tmp / "start.log");
  const std::vector<std::string> received = {
      R"({"daw":"key","unit":0,"key":"0x0B00","down":true})",
      R"({"daw":"key","unit":0,"key":"0x0B00","down":false})"};
  for (const std::string& line : received) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(within(60000, [&] { return readfile(work / "peers.log").find(line + "\n") != std::string::npos; }))
        << readfile(work / "peers.log");
  }
  ASSERT_EQ(end(run), 0);
  // Once the script has ended, so have its peers: every port of its offset can be had again.
  EXPECT_TRUE(testports::blockfree(testports::current())) << readfile(work / "peers.log");
  const std::string output = readfile(tmp / "start.log");
  std::vector<std::string> listed, started, ended;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Console error", 0) == 0 || line.rfind("Status ", 0) == 0) listed.push_back(line);
    if (line.rfind("Started <", 0) == 0) started.push_back(line.substr(9, line.find('>') - 9));
    for (const char* end : {"Ending thread 0x", "Forced stop thread 0x"}) {
      if (line.rfind(end, 0) != 0) continue;
      const size_t at = line.find('<');
      ended.push_back(line.substr(at + 1, line.find('>', at) - at - 1));
    }
  }
  // The offset the script was given (this process holds it, every port free) is the one taken.
  const int offset = testports::current();
  const std::string head = "run: port offset " + std::to_string(offset) + ": the DAW on 127.0.0.2 port " +
                           std::to_string(47585 + offset) + ", discovery on port " +
                           std::to_string(47525 + offset) + "\nNo display: running offscreen\n";
  EXPECT_EQ(output.substr(0, head.size()), head);
  EXPECT_EQ(listed, std::vector<std::string>{}) << output;
  // (a thread stopped twice before it ended, as the touch reader is, says so twice; the
  // discovery announcer's two threads start without a line, and end with one)
  std::set<std::string> expectended(started.begin(), started.end());
  expectended.insert({"Hellokorvo Send", "Hellokorvo Recv"});
  EXPECT_EQ(std::set<std::string>(ended.begin(), ended.end()), expectended) << output;
  EXPECT_EQ(std::count(started.begin(), started.end(), "Hellokorvo Send"), 0) << output;
  // The HUI engine's working lines are on its trace channel (-PHE), not in the terminal; a
  // plug-in window on no channel is no fault; the engine's close is the engine's own line.
  // The lines of a start that the log file keeps: the cue's load, the console input's
  // buffer, the engine's resync requests.
  for (const char* noise : {"MixCurrentChange", "READING OUTPUT_NAMES_LIST_FILE", "MCCse", "clear tesk",
                            "Event timeout", "outside 0-287", "Closing PMX engine", "==> Throw at",
                            "Detected Track change", "changed window origin", "WIDTH changed",
                            "Name Patch Update Event", "_output_names_scan_ch0", "load objects",
                            "Console input: receive buffer", "auto resync req", "resync tracks",
                            "not controlling real current plug-in channel", "OutputNameToIdx",
                            "IdxToOutputName", "CompareOutputNames", "CURRENT: "}) {
    size_t lines = 0;
    std::istringstream all(output);
    for (std::string line; std::getline(all, line);) lines += line.find(noise) != std::string::npos;
    EXPECT_EQ(lines, 0u) << noise << "\n" << output;
  }
}

// Consoles of two clones started at once: each takes a port offset of its own, says which,
// and talks to its own DAW; the first never loses its DAW to the second. A port held by
// another program moves the offset on, and the terminal says which port and who holds it.
TEST_F(RUNSCRIPT, ConsolesOfTwoClonesEachTakeAnOffsetAndADawOfTheirOwn) {
  const fs::path clone2 = tmp / "clone2";
  fs::create_directories(clone2 / "tests");
  for (const char* part : {"scripts", "consoles", "tests/peers"})
    fs::copy(fs::path(KVX_SOURCE_DIR) / part, clone2 / part, fs::copy_options::recursive);
  const fs::path work2 = clone2 / "build" / "run" / "console";
  // Three offsets a hundred apart held by this process (the script looks a hundred on at a
  // time); the first one's engine discovery port is held by another program.
  const int first = testports::claimspaced(3, 100);
  const int squatter = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(uint16_t(47525 + first));
  ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  const std::string held = "run: port offset " + std::to_string(first) + " is taken: UDP port " +
                           std::to_string(47525 + first) + " on 127.0.0.1, held by process " +
                           std::to_string(::getpid()) + " (test_runscript)\n";
  auto daw = [](const fs::path& in) {
    return readfile(in / "peers.log").find(R"({"daw":"key","unit":0,"key":"0x0B00","down":false})") !=
           std::string::npos;
  };
  const pid_t a = spawn({"-pab"}, "a.log", clone, first);
  ASSERT_TRUE(within(60000, [&] { return console(a); })) << readfile(tmp / "a.log");
  ASSERT_TRUE(within(60000, [&] { return daw(work); })) << readfile(work / "peers.log");
  const pid_t b = spawn({"-pab"}, "b.log", clone2, first);
  ASSERT_TRUE(within(60000, [&] { return console(b, work2); })) << readfile(tmp / "b.log");
  ASSERT_TRUE(within(60000, [&] { return daw(work2); })) << readfile(work2 / "peers.log");
  // Each start passes over the offsets taken, a hundred at a time, saying why: the squatted
  // one first; the next is A's own.
  const std::string aout = readfile(tmp / "a.log"), bout = readfile(tmp / "b.log");
  std::vector<std::string> apassed, bpassed;
  const int atook = took(aout, &apassed), btook = took(bout, &bpassed);
  ASSERT_NE(atook, NOOFFSET) << aout;
  ASSERT_NE(btook, NOOFFSET) << bout;
  EXPECT_EQ(aout.rfind(held, 0), 0u) << aout;
  EXPECT_EQ(bout.rfind(held, 0), 0u) << bout;
  EXPECT_EQ((atook - first) % 100, 0) << aout;
  EXPECT_EQ(apassed.size(), size_t((atook - first) / 100)) << aout;
  for (const std::string& l : apassed) EXPECT_NE(l.find(" is taken"), std::string::npos) << l;
  EXPECT_GT(btook, atook) << bout;
  EXPECT_EQ((btook - first) % 100, 0) << bout;
  EXPECT_EQ(bpassed.size(), size_t((btook - first) / 100)) << bout;
  const std::string byconsole = "run: port offset " + std::to_string(atook) + " is taken by the console of process " +
                                std::to_string(a) + " in " + fs::weakly_canonical(clone).string() + "/build/run/console";
  EXPECT_NE(std::find(bpassed.begin(), bpassed.end(), byconsole), bpassed.end()) << bout;
  EXPECT_NE(aout.find("run: port offset " + std::to_string(atook) + ": the DAW on 127.0.0.2 port " +
                      std::to_string(47585 + atook) + ", discovery on port " + std::to_string(47525 + atook) + "\n"),
            std::string::npos)
      << aout;
  // B's DAW is its own: A's DAW was connected to once, and A never lost it.
  EXPECT_EQ(end(b, work2), 0);
  EXPECT_EQ(end(a), 0);
  const std::string alog = readfile(work / "peers.log");
  size_t connections = 0;
  for (size_t at = alog.find("\\\"connected\\\""); at != std::string::npos; at = alog.find("\\\"connected\\\"", at + 1))
    ++connections;
  EXPECT_EQ(connections, 1u) << alog;
  EXPECT_EQ(readfile(tmp / "a.log").find("KVXD Connection Closed."), std::string::npos);
  ::close(squatter);
}

// Two starts of two clones at once, both wanting the offset an earlier start held and let go:
// the one that loses it says who has it now, the other start (its process, running) or
// "another start of this script", never the earlier start, which has ended; it takes the next
// hundred. (The starts look in a folder of consoles of their own, so that only they took its
// locks.)
TEST_F(RUNSCRIPT, OfTwoStartsRacingForAnOffsetTheLoserNamesOnlyTheWinner) {
  const fs::path clone2 = tmp / "clone2";
  fs::create_directories(clone2 / "tests");
  for (const char* part : {"scripts", "consoles", "tests/peers"})
    fs::copy(fs::path(KVX_SOURCE_DIR) / part, clone2 / part, fs::copy_options::recursive);
  const fs::path work2 = clone2 / "build" / "run" / "console";
  fs::create_directories(tmp / "consoles");
  const std::vector<std::pair<std::string, std::string>> own = {{"TMPDIR", (tmp / "consoles").string()}};
  // The offset and the next hundred, held by this process (so the starts count them free).
  const int first = testports::claimspaced(2, 100);
  ASSERT_NE(first, 0);
  const pid_t earlier = spawn({"--alone", "-pab"}, "earlier.log", clone, first, own);
  ASSERT_TRUE(within(60000, [&] { return console(earlier); })) << readfile(tmp / "earlier.log");
  ASSERT_EQ(end(earlier), 0);
  const pid_t a = spawn({"--alone", "-pab"}, "a.log", clone, first, own);
  const pid_t b = spawn({"--alone", "-pab"}, "b.log", clone2, first, own);
  ASSERT_TRUE(within(60000, [&] { return console(a) && console(b, work2); }))
      << readfile(tmp / "a.log") << "\n" << readfile(tmp / "b.log");
  // Each takes an offset; the lines of the offsets each passed over say who has them. The one
  // both wanted is said taken by one of them (a port of an offset taken by a connection's local
  // end meanwhile is passed over by both, as the script says).
  struct START {
    pid_t pid;
    std::string out;
    fs::path clone;
    std::vector<std::string> passed;
    int offset = NOOFFSET;
  } starts[] = {{a, readfile(tmp / "a.log"), clone, {}}, {b, readfile(tmp / "b.log"), clone2, {}}};
  for (START& start : starts) {
    start.offset = took(start.out, &start.passed);
    ASSERT_NE(start.offset, NOOFFSET) << start.out;
  }
  EXPECT_NE(starts[0].offset, starts[1].offset);
  std::vector<std::string> saidtaken;
  for (size_t n = 0; n < 2; ++n) {
    const START& other = starts[1 - n];
    for (const std::string& line : starts[n].passed) {
      const size_t by = line.find(" is taken by ");
      if (by == std::string::npos) continue;
      const std::string who = line.substr(by + 13);
      saidtaken.push_back(line);
      EXPECT_TRUE(who == "another start of this script" ||
                  who == "the console of process " + std::to_string(other.pid) + " in " +
                             fs::weakly_canonical(other.clone).string() + "/build/run/console")
          << "the earlier start was process " << earlier << ", the other start process " << other.pid << "\n"
          << starts[n].out;
    }
  }
  EXPECT_EQ(saidtaken.size(), 1u) << starts[0].out << "\n" << starts[1].out;
  EXPECT_EQ(end(a), 0);
  EXPECT_EQ(end(b, work2), 0);
}

// A start whose offset is held by the console of a start that was killed (the script gone,
// its console running on with the offset's lock, whose file still names the script) says the
// offset is taken by "another start of this script", not by the ended process, and takes one a
// hundred on (or more).
TEST_F(RUNSCRIPT, AnOffsetHeldByTheConsoleOfAKilledStartIsSaidTakenByAnotherStart) {
  const fs::path clone2 = tmp / "clone2";
  fs::create_directories(clone2 / "tests");
  for (const char* part : {"scripts", "consoles", "tests/peers"})
    fs::copy(fs::path(KVX_SOURCE_DIR) / part, clone2 / part, fs::copy_options::recursive);
  const fs::path work2 = clone2 / "build" / "run" / "console";
  fs::create_directories(tmp / "consoles");
  const std::vector<std::pair<std::string, std::string>> own = {{"TMPDIR", (tmp / "consoles").string()}};
  const int first = testports::claimspaced(2, 100);
  ASSERT_NE(first, 0);
  const pid_t killed = spawn({"--alone", "-pab"}, "killed.log", clone, first, own);
  pid_t program = 0;
  ASSERT_TRUE(within(60000, [&] { return (program = consoleof(killed)) != 0 && catchesint(program); }))
      << readfile(tmp / "killed.log");
  ASSERT_EQ(::kill(killed, SIGKILL), 0);
  ASSERT_EQ(exitcode(killed, 60000), 128 + SIGKILL);
  // (the console, no child of this process now, is ended however the test ends)
  struct ORPHAN {
    pid_t pid;
    ~ORPHAN() {
      if (pid > 0) ::kill(pid, SIGKILL);
    }
  } orphan{program};
  const pid_t later = spawn({"--alone", "-pab"}, "later.log", clone2, first, own);
  ASSERT_TRUE(within(60000, [&] { return console(later, work2); })) << readfile(tmp / "later.log");
  // (an offset past it whose port a connection's local end took meanwhile is passed over, as
  // the script says)
  const std::string said = readfile(tmp / "later.log");
  std::vector<std::string> passed;
  const int offset = took(said, &passed);
  ASSERT_NE(offset, NOOFFSET) << said;
  EXPECT_EQ((offset - first) % 100, 0) << said;
  ASSERT_FALSE(passed.empty()) << said;
  EXPECT_EQ(passed[0], "run: port offset " + std::to_string(first) + " is taken by another start of this script")
      << "the killed start was process " << killed << "\n" << said;
  EXPECT_EQ(end(later, work2), 0);
  // The console of the killed start stops as it would at a Ctrl+C.
  ASSERT_EQ(::kill(orphan.pid, SIGINT), 0);
  EXPECT_TRUE(within(60000, [&] {
    const auto all = processes();
    const auto at = all.find(orphan.pid);
    return at == all.end() || at->second.state == 'Z';
  }));
  orphan.pid = 0;
}

// A console that ends for a restart (the engine select page's Restart key records the request
// in the Coexistence key the script made at its start, then closes the program) is started
// again by the script, as the console PC's monitor program would, and the terminal says so
// once; the request is taken (Restart 0). A console that ends without one ends the script.
TEST_F(RUNSCRIPT, AConsoleThatEndsForARestartIsStartedAgain) {
  const pid_t run = spawn({"--alone", "-pab"}, "restart.log");
  pid_t first = 0;
  ASSERT_TRUE(within(60000, [&] { return (first = consoleof(run)) != 0 && catchesint(first); }))
      << readfile(tmp / "restart.log");
  ::setenv("KVX_REGISTRY_ROOT", (work / "registry").c_str(), 1);
  plat::REGKEY coexistence;
  ASSERT_TRUE(coexistence.open("Software\\Korvo AV Tesk\\Coexistence")) << "made by the script's start";
  ASSERT_TRUE(coexistence.setdword("Restart", 1));
  ::kill(first, SIGTERM);  // the console closes, as after its Restart key
  pid_t second = 0;
  EXPECT_TRUE(within(60000, [&] {
    second = consoleof(run);
    return second != 0 && second != first && catchesint(second);
  })) << readfile(tmp / "restart.log");
  uint32_t restart = 99;
  EXPECT_TRUE(coexistence.getdword("Restart", restart));
  EXPECT_EQ(restart, 0u);
  ::unsetenv("KVX_REGISTRY_ROOT");
  EXPECT_EQ(end(run), 0);
  const std::string said = readfile(tmp / "restart.log");
  const std::string line =
      "run: the console ended for a restart (the engine select page's Restart key): started again, as the "
      "console PC's monitor program does\n";
  size_t lines = 0;
  for (size_t at = said.find(line); at != std::string::npos; at = said.find(line, at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << said;
}

// A Ctrl+C at the terminal is SIGINT to every process of the foreground group: the script,
// started as a shell starts a job (a process group of its own), gets it with its console, its
// peers and its ports' holder. The console stops in order and the script ends with its code;
// nothing prints a traceback (neither the script's output nor the peers' log), and none of the
// script's processes (the holder, the peers and theirs, the console) is left.
TEST_F(RUNSCRIPT, ACtrlCAtTheTerminalEndsTheScriptAndAllItsProcessesWithoutATraceback) {
  for (const bool devices : {false, true}) {
    SCOPED_TRACE(devices ? "--devices" : "the DAW and the panels");
    const std::string log = devices ? "ctrlc-devices.log" : "ctrlc.log";
    std::vector<std::string> args{"-pab"};
    if (devices) args.insert(args.begin(), "--devices");
    const pid_t run = spawn(args, log, {}, NOOFFSET, {}, [] { ::setpgid(0, 0); });
    ASSERT_TRUE(within(60000, [&] {
      const pid_t program = consoleof(run);
      return program != 0 && catchesint(program) &&
             readfile(work / "peers.log").find("{\"ready\":true}\n") != std::string::npos;
    })) << readfile(tmp / log) << "\n" << readfile(work / "peers.log");
    ASSERT_EQ(::getpgid(run), run);
    const std::map<pid_t, std::string> started = descendants(run);
    std::string listed;
    for (const auto& [pid, command] : started) listed += std::to_string(pid) + " " + command + "\n";
    for (const char* part : {"scripts/portcheck --hold ", "tests/peers/demo_peers.py ", "/release_thu/tesk ",
                             "tests/peers/hui_daw.py "}) {
      const bool there = std::any_of(started.begin(), started.end(),
                                     [&](const auto& p) { return p.second.find(part) != std::string::npos; });
      EXPECT_TRUE(there) << part << " among\n" << listed;
    }
    ASSERT_EQ(::kill(-run, SIGINT), 0);
    EXPECT_EQ(exitcode(run, 60000), 0) << readfile(tmp / log);
    // Left: one of the script's processes, or of its group, that still runs.
    std::string left;
    for (const auto& [pid, p] : processes())
      if (p.state != 'Z' && (started.count(pid) != 0 || p.group == run))
        left += std::to_string(pid) + " " + p.command + "\n";
    EXPECT_EQ(left, "") << "of\n" << listed;
    for (const fs::path& said : {tmp / log, work / "peers.log"}) {
      SCOPED_TRACE(said.string());
      const std::string text = readfile(said);
      EXPECT_EQ(text.find("Traceback"), std::string::npos) << text;
      EXPECT_EQ(text.find("KeyboardInterrupt"), std::string::npos) << text;
    }
  }
}

// For the tests of a script that looks for its offset a hundred at a time: the first offset
// from start, step apart and no multiple of a hundred, whose block and the next hundred's
// are free, their locks in first and next; 0 when none is. The next hundred stays the test's
// while next lives, so no other test takes it before the script started by this test (to
// which the test's hold counts as its own) gets there.
static int twoblocks(int start, int step, PORTLOCKS& first, PORTLOCKS& next) {
  for (int o = start; o + 100 <= testports::HIGHEST; o += step) {
    if (o % 100 != 0 && testports::tryblock(o, first.fds) && testports::tryblock(o + 100, next.fds)) return o;
    first.letgo();
    next.letgo();
  }
  return 0;
}

// An offset whose ports another test program keeps (here a child of this test, which is not
// a parent of the script) is passed over, though every port of it is free: the test may not
// have started what binds them yet. The script says who keeps it and takes the next hundred.
TEST_F(RUNSCRIPT, AnOffsetAnotherTestKeepsIsPassedOver) {
  PORTLOCKS firstlocks;
  PORTLOCKS nextlocks;
  const int kept = twoblocks(testports::LOWEST + 61, 89, firstlocks, nextlocks);
  ASSERT_NE(kept, 0);
  // The keeper, another process, keeps the first.
  const pid_t keeper = keepinchild(firstlocks);
  ASSERT_GT(keeper, 0);
  const pid_t run = spawn({"--alone", "-pab"}, "kept.log", {}, kept);
  ASSERT_TRUE(within(60000, [&] { return console(run); })) << readfile(tmp / "kept.log");
  const std::string said = readfile(tmp / "kept.log");
  const std::string expect = "run: port offset " + std::to_string(kept) + " is taken: UDP port " +
                             std::to_string(47525 + kept) + " on 127.0.0.1, kept for process " +
                             std::to_string(keeper) + " (test_runscript)\nrun: port offset " +
                             std::to_string(kept + 100) + ": the DAW on 127.0.0.2 port " +
                             std::to_string(47585 + kept + 100) + ", discovery on port " +
                             std::to_string(47525 + kept + 100) + "\n";
  EXPECT_EQ(said.substr(0, expect.size()), expect) << said;
  EXPECT_EQ(end(run), 0);
}

// The search for a free offset ends at the highest one whose ports exist: a start whose
// offset is taken, with no hundred above it where every port fits, says so and ends at once.
TEST_F(RUNSCRIPT, TheSearchForAnOffsetEndsAtTheHighest) {
  PORTLOCKS locks;
  int top = 0;
  for (int o = testports::HIGHEST; o > testports::HIGHEST - 100 && top == 0; --o)
    if (testports::tryblock(o, locks.fds)) top = o;
  ASSERT_NE(top, 0);
  const pid_t keeper = keepinchild(locks);
  ASSERT_GT(keeper, 0);
  const pid_t run = spawn({"--alone", "-pab"}, "top.log", {}, top);
  EXPECT_EQ(exitcode(run, 60000), 1);
  EXPECT_EQ(readfile(tmp / "top.log"),
            "run: port offset " + std::to_string(top) + " is taken: UDP port " + std::to_string(47525 + top) +
                " on 127.0.0.1, kept for process " + std::to_string(keeper) + " (test_runscript)\n" +
                "run: port offset " + std::to_string(top + 100) + " cannot be used: UDP port 55766 moved by " +
                std::to_string(top + 100) + " lies outside 1 to 65535\n" + "run: no port offset from " +
                std::to_string(top) + " to " + std::to_string(top) + " is free\n");
}

// A console waiting at its configuration screen (its configuration does not load) has bound
// none of its ports yet, but its script keeps them: a console of another clone, started
// meanwhile with a temporary folder of its own (so that it sees no lock of the first one's
// consoles), passes over that offset, saying who keeps it, and takes the next hundred.
TEST_F(RUNSCRIPT, AConsoleAtItsConfigurationScreenKeepsItsPortsFromAConsoleStartedMeanwhile) {
  PORTLOCKS firstlocks;
  PORTLOCKS nextlocks;
  const int first = twoblocks(testports::LOWEST + 53, 83, firstlocks, nextlocks);
  ASSERT_NE(first, 0);
  const fs::path clone2 = tmp / "clone2";
  fs::create_directories(clone2 / "tests");
  for (const char* part : {"scripts", "consoles", "tests/peers"})
    fs::copy(fs::path(KVX_SOURCE_DIR) / part, clone2 / part, fs::copy_options::recursive);
  writefile(work / "cfg" / "Default THU.cfg", "garbage\n");
  fs::create_directories(tmp / "tmp1");
  fs::create_directories(tmp / "tmp2");
  // (on a display: without one nobody can choose, and the start ends at once)
  KVX_NEED_XVFB(x);
  // The first console takes the first itself.
  firstlocks.letgo();
  const pid_t a = spawn({"--alone", "-pab"}, "a.log", clone, first,
                        {{"TMPDIR", (tmp / "tmp1").string()}, {"DISPLAY", x.name}});
  // The configuration screen shows (the X server's list of windows names it).
  const std::string windows = "xwininfo -display " + x.name + " -root -tree 2>/dev/null";
  ASSERT_TRUE(within(60000, [&] {
    FILE* list = ::popen(windows.c_str(), "r");
    std::string shown;
    char line[512];
    while (list != nullptr && std::fgets(line, sizeof line, list) != nullptr) shown += line;
    if (list != nullptr) ::pclose(list);
    return shown.find("\"Configuration error starting tesk\"") != std::string::npos;
  })) << readfile(tmp / "a.log");
  EXPECT_EQ(readfile(tmp / "a.log").rfind("run: port offset " + std::to_string(first) + ": ", 0), 0u)
      << readfile(tmp / "a.log");
  const pid_t b = spawn({"--alone", "-pab"}, "b.log", clone2, first, {{"TMPDIR", (tmp / "tmp2").string()}});
  ASSERT_TRUE(within(60000, [&] { return console(b, clone2 / "build" / "run" / "console"); })) << readfile(tmp / "b.log");
  const std::string said = readfile(tmp / "b.log");
  const std::string taken = "run: port offset " + std::to_string(first) + " is taken: UDP port " +
                            std::to_string(47525 + first) + " on 127.0.0.1, kept for process ";
  EXPECT_EQ(said.rfind(taken, 0), 0u) << said;
  EXPECT_NE(said.find(" (portcheck)\nrun: port offset " + std::to_string(first + 100) + ": the DAW on 127.0.0.2 port "),
            std::string::npos)
      << said;
  EXPECT_EQ(end(b, clone2 / "build" / "run" / "console"), 0);
  // The first console is ended where it waits (its script then ends with it).
  const pid_t waiting = consoleof(a);
  ASSERT_NE(waiting, 0);
  ::kill(waiting, SIGKILL);
  EXPECT_NE(exitcode(a, 60000), -1);
}

// A bind address this machine does not have is said once, with the address, and nothing
// starts: no port offset could help.
TEST_F(RUNSCRIPT, ABindAddressNotOnThisMachineIsSaidOnce) {
  // 192.0.2.1 (a documentation network) is on no machine: only a bind is tried.
  const pid_t run = spawn({"--alone"}, "address.log", {}, NOOFFSET, {{"KVX_NET_BINDADDR", "192.0.2.1"}});
  EXPECT_EQ(exitcode(run, 60000), 1);
  EXPECT_EQ(readfile(tmp / "address.log"),
            "run: the bind address 192.0.2.1 is not an address of this machine: set KVX_NET_BINDADDR to one "
            "of its addresses, or leave it unset for 127.0.0.1\n");
}

// The console's TCP ports (the soft recorder displays' 51654 to 51656, the graphic console's
// 51950, with --devices also the second graphic console's 51951), moved by the offset, are
// checked as its UDP ports are: one held by another program (socat) is named with its holder.
TEST_F(RUNSCRIPT, PortcheckNamesATakenTcpPortOfTheConsole) {
  // The process's own offset (two apart from its scripts' starts) on an address of its own.
  const int offset = testports::current();
  const std::string address = "127.0.0.93";
  struct CASE {
    int fixed;
    bool devices;
    bool taken;  // whether the check finds it taken
  } cases[] = {{51654, false, true}, {51655, false, true}, {51656, false, true}, {51950, false, true},
               {51951, false, false}, {51951, true, true}};
  for (const CASE& c : cases) {
    const int port = c.fixed + offset;
    SCOPED_TRACE(std::to_string(port) + (c.devices ? " --devices" : ""));
    // (fork: it listens on after each connection, the test's own first)
    const std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=" + address + ",reuseaddr,fork";
    const pid_t socat = programrun::spawnscript("-c", {"exec socat " + listen + " /dev/null"},
                                                (tmp / "socat.log").string(), false, {}, {});
    ASSERT_GT(socat, 0);
    children.push_back(socat);
    auto listening = [port, &address] {
      const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in at{};
      at.sin_family = AF_INET;
      ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
      at.sin_port = htons(uint16_t(port));
      const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
      ::close(s);
      return ok;
    };
    ASSERT_TRUE(within(10000, listening)) << readfile(tmp / "socat.log");
    std::string command = "python3 '" + (clone / "scripts" / "portcheck").string() + "' " +
                          std::to_string(offset) + " " + address + (c.devices ? " --devices" : "") + " 2>&1";
    FILE* check = ::popen(command.c_str(), "r");
    ASSERT_NE(check, nullptr);
    std::string said;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, check) != nullptr) said += buffer;
    const int status = ::pclose(check);
    EXPECT_EQ(WEXITSTATUS(status), c.taken ? 1 : 0);
    EXPECT_EQ(said, c.taken ? "TCP port " + std::to_string(port) + " on " + address + ", held by process " +
                                  std::to_string(socat) + " (socat)\n"
                            : std::string());
    ::kill(socat, SIGTERM);
    EXPECT_GE(exitcode(socat, 10000), 0);
  }
  // An address this machine does not have: exit 3, said once.
  FILE* check = ::popen(("python3 '" + (clone / "scripts" / "portcheck").string() + "' 0 192.0.2.1").c_str(), "r");
  ASSERT_NE(check, nullptr);
  char buffer[512] = {};
  const std::string said = std::fgets(buffer, sizeof buffer, check) != nullptr ? buffer : "";
  EXPECT_EQ(WEXITSTATUS(::pclose(check)), 3);
  EXPECT_EQ(said, "the bind address 192.0.2.1 is not an address of this machine\n");
}

// The ports' holder (portcheck --hold), started in the foreground of a shell of its own group
// as it stands: a Ctrl+C there (SIGINT to the group) does not end it, and it says nothing of
// it; it says "held" and ends once its parent has ended.
TEST_F(RUNSCRIPT, ThePortsHolderOutlastsACtrlCAndEndsWithItsParent) {
  const int offset = testports::current();
  // (a second command, so that the shell stays the holder's parent)
  const std::string hold = "python3 '" + (clone / "scripts" / "portcheck").string() + "' --hold " +
                           std::to_string(offset) + " 127.0.0.1; exit 0";
  const pid_t shell =
      programrun::spawnscript("-c", {hold}, (tmp / "holder.log").string(), false, {}, {}, [] { ::setpgid(0, 0); });
  ASSERT_GT(shell, 0);
  children.push_back(shell);
  pid_t holder = 0;
  ASSERT_TRUE(within(60000, [&] {
    for (const auto& [pid, command] : descendants(shell))
      if (command.find("scripts/portcheck --hold ") != std::string::npos) holder = pid;
    return holder != 0 && readfile(tmp / "holder.log") == "held\n";
  })) << readfile(tmp / "holder.log");
  ASSERT_EQ(::kill(-shell, SIGINT), 0);
  // The shell ends once its foreground command does, or is ended here; the holder with it.
  ::kill(shell, SIGTERM);
  EXPECT_NE(exitcode(shell, 60000), -1);
  EXPECT_TRUE(within(60000, [&] {
    const auto all = processes();
    const auto at = all.find(holder);
    return at == all.end() || at->second.state == 'Z';
  }));
  EXPECT_EQ(readfile(tmp / "holder.log"), "held\n");
}

// The Common values a --devices start sets for the scripted devices (in the working folder's
// registry) are put back as they were by the next start without --devices: it starts no link
// to a device.
TEST_F(RUNSCRIPT, TheDevicesValuesDoNotOutliveTheirStart) {
  auto common = [&] {
    const std::string command = "KVX_REGISTRY_ROOT='" + (work / "registry").string() + "' '" +
                                (fs::path(KVX_BINARY_DIR) / "app" / "teskcfg").string() + "' --common";
    FILE* tool = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[256];
    while (tool != nullptr && std::fgets(buffer, sizeof buffer, tool) != nullptr) text += buffer;
    if (tool != nullptr) ::pclose(tool);
    return text;
  };
  pid_t run = spawn({"--alone", "-pab"}, "plain.log");
  ASSERT_TRUE(within(60000, [&] { return console(run); })) << readfile(tmp / "plain.log");
  ASSERT_EQ(end(run), 0);
  const std::string before = common();
  ASSERT_NE(before.find("MicPreType = 0\n"), std::string::npos) << before;
  // (each start is ended once the console has started: its links run by then)
  auto started = [&](const char* log) { return readfile(tmp / log).find("\nConsole started\n") != std::string::npos; };
  run = spawn({"--devices", "-pab"}, "devices.log");
  ASSERT_TRUE(within(60000, [&] { return started("devices.log"); })) << readfile(tmp / "devices.log");
  ASSERT_EQ(end(run), 0);
  const std::string during = common();
  for (const char* set : {"ZemboExtensionBay = LA\n", "MonitorType = 1\n", "MonitorPort = 9\n", "VideoType = 1\n",
                          "VideoIP = 7f000001\n", "MicPreType = 1\n", "MicPreIP = 7f000001\n"})
    EXPECT_NE(during.find(set), std::string::npos) << set << during;
  run = spawn({"--alone", "-pab"}, "after.log");
  ASSERT_TRUE(within(60000, [&] { return started("after.log"); })) << readfile(tmp / "after.log");
  EXPECT_EQ(common(), before);
  EXPECT_FALSE(fs::exists(work / "common-before-devices"));
  ASSERT_EQ(end(run), 0);
  // The device links' threads: started with --devices, not after.
  const std::string devices = readfile(tmp / "devices.log"), after = readfile(tmp / "after.log");
  for (const char* thread : {"Mic/Pre Engine Out", "Mic/Pre Engine In", "Video Player Out", "Ext bay In", "Ext bay Out"}) {
    SCOPED_TRACE(thread);
    const std::string started = std::string("Started <") + thread + "> thread";
    EXPECT_NE(devices.find(started), std::string::npos);
    EXPECT_EQ(after.find(started), std::string::npos);
  }
}
