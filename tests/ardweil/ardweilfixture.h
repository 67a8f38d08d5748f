// The monitor's tests: a temporary registry root, autostart folder and runtime folder, and a
// host whose processes, clock and traces the test sets and reads.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ardweil/monitor.h"
#include "platform/registry.h"
#include "tests/support/eventually.h"
#include "tests/zip/ziptestutil.h"

namespace ardweiltest {

namespace fs = std::filesystem;

// The processes whose program file is path or lies in the folder path.
inline std::vector<pid_t> runningfrom(const fs::path& path) {
  std::error_code ec;
  // The exe links in /proc hold resolved paths, so path is resolved the same way; weakly_canonical
  // also accepts a path that does not exist.
  const std::string file = fs::weakly_canonical(path, ec).string();
  std::vector<pid_t> found;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    // Only the entries of /proc named by digits alone are processes.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end during the scan, or its link may be unreadable; its own error code lets
    // the loop skip that one and go on.
    std::error_code gone;
    const std::string exe = fs::read_symlink(e.path() / "exe", gone).string();
    // The prefix must end at a path boundary: for /t/app, both /t/app and /t/app/x match, but
    // /t/app2 does not.
    if (!gone && exe.compare(0, file.size(), file) == 0 &&
        (exe.size() == file.size() || exe[file.size()] == '/'))
      found.push_back(pid_t(std::stol(name)));
  }
  return found;
}

// Ends the processes runningfrom(path) lists (a test's own programs, never others of the
// same name): SIGTERM, and SIGKILL for those left after grace ms.
inline void endprograms(const fs::path& path, int gracems) {
  for (pid_t p : runningfrom(path)) ::kill(p, SIGTERM);
  // The list is read afresh on each check and again before SIGKILL, so programs that have already
  // ended are not signalled.
  if (!within(gracems, [&] { return runningfrom(path).empty(); }))
    for (pid_t p : runningfrom(path)) ::kill(p, SIGKILL);
}

// Records what the monitor asks for and starts or ends nothing. run and kill leave the set of held
// names alone, so a test that wants a program to appear started or gone must change up itself.
struct FAKEHOST final : MONITORHOST {
  std::set<std::string> up;  // mutex names held
  std::vector<std::string> runs, kills, traces;
  // Nothing here advances the clock; time passes only when a test sets it.
  int64_t clock = 0;
  bool running(const char* m) override { return up.count(m) != 0; }
  bool run(const std::string& line) override {
    runs.push_back(line);
    return true;
  }
  void kill(const char* file) override { kills.push_back(file); }
  int64_t now() override { return clock; }
  void trace(const std::string& line) override { traces.push_back(line); }
};

class ARDWEILFIXTURE : public ziptest::ZIPFIXTURE {
 protected:
  void SetUp() override {
    ZIPFIXTURE::SetUp();
    // Saved before the first change below. The value is copied because a later setenv may
    // invalidate getenv's pointer, and nullopt keeps an unset variable apart from an empty one.
    for (const char* v : {"KVX_REGISTRY_ROOT", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "DISPLAY"}) {
      const char* old = getenv(v);
      saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
    setenv("KVX_REGISTRY_ROOT", (tmp / "registry").c_str(), 1);
    unsetenv("DISPLAY");  // the machine's own desktop is never reached
    setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    fs::create_directories(tmp / "config" / "autostart");
    fs::create_directories(tmp / "runtime");
    // The XDG rules want the runtime folder open to its owner only, while a new folder's mode
    // depends on the umask, for example 0755 under 022.
    fs::permissions(tmp / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", (tmp / "runtime").c_str(), 1);
  }
  void TearDown() override {
    for (auto& [name, value] : saved) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    ZIPFIXTURE::TearDown();
  }
  // Opens the key without creating it, unlike setreg, so it must exist already. A failed ASSERT
  // leaves only this helper, and the calling test runs on.
  void setrun(const std::string& name, const std::string& data) {
    plat::REGKEY run;
    ASSERT_TRUE(run.open(plat::RUNKEYPATH));
    ASSERT_TRUE(run.setstring(name, data));
  }
  // A key that does not open gives an empty string, the same as empty data. ASSERT is no option
  // here, as it needs a function returning void.
  std::string getrun(const std::string& name) {
    plat::REGKEY run;
    std::string out;
    if (run.open(plat::RUNKEYPATH)) run.getstring(name, out);
    return out;
  }
  static std::string reg(const char* key, const char* value) {
    plat::REGKEY k;
    std::string out;
    if (k.open(key)) k.getstring(value, out);
    return out;
  }
  // A result of 0 may also mean that the key did not open.
  static uint32_t regdword(const char* key, const char* value) {
    plat::REGKEY k;
    uint32_t out = 0;
    if (k.open(key)) k.getdword(value, out);
    return out;
  }
  static void setreg(const char* key, const char* value, const std::string& text) {
    plat::REGKEY k;
    ASSERT_TRUE(k.create(key));
    ASSERT_TRUE(k.setstring(value, text));
  }
  static void setregdword(const char* key, const char* value, uint32_t v) {
    plat::REGKEY k;
    ASSERT_TRUE(k.create(key));
    ASSERT_TRUE(k.setdword(value, v));
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

}  // namespace ardweiltest
