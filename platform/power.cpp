/*
 * Splits the configured command into words, which canpoweroff checks against the disk and poweroff
 * starts as a child process. Both read the setting anew through shutdowncommand, so a changed
 * environment takes effect at the next call.
 */
#include "platform/power.h"

#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.h"

extern char** environ;

namespace plat {

namespace {

constexpr const char* DEFAULTCOMMAND = "systemctl poweroff";

bool runnable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace

std::vector<std::string> shutdowncommand() {
  const char* text = std::getenv("KVX_SHUTDOWN_COMMAND");
  // Only an unset variable takes the default; one set to "" gives no words, so canpoweroff is
  // false and poweroff returns -1.
  if (!text) text = DEFAULTCOMMAND;
  std::vector<std::string> words;
  std::string word;
  for (const char* p = text;; ++p) {
    // The closing zero counts as a separator too, so the last word is stored before the loop ends.
    if (*p == ' ' || *p == '\t' || *p == 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*p == 0) break;
    } else {
      word += *p;
    }
  }
  return words;
}

bool canpoweroff() {
  std::vector<std::string> words = shutdowncommand();
  if (words.empty()) return false;
  const std::string& program = words[0];
  if (program.find('/') != std::string::npos) return runnable(program);
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= lets an empty last folder count: "/usr/bin:" has size 9, and the second round starts at
  // 9 and tries the working folder.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // "<folder>/<program>", an empty folder being the working folder.
    std::string candidate = end > start ? folders.substr(start, end - start) : std::string(".");
    candidate += '/';
    candidate += program;
    if (runnable(candidate)) return true;
    start = end + 1;
  }
  return false;
}

int poweroff(uint32_t waitms) {
  std::vector<std::string> words = shutdowncommand();
  if (words.empty()) return -1;
  std::vector<char*> argv;
  // These pointers go into words, which must stay unchanged until the spawn.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  const int ended = waitprocess(pid, waitms, &status);
  if (ended < 0) return -1;
  if (ended == 0) {
    reapprocess(pid, [](int) {});
    return POWEROFF_RUNNING;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace plat
