// The outside actions' shared pieces: the main window's hooks, the clock and waits, the
// settings of the programs they start, and the desktop tools' child processes.
#include "objects/outside.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "behaviour/outsidekeys.h"
#include "foundation/sysutil.h"
#include "platform/process.h"

namespace {

const OUTSIDEHOOKS nohooks;
// Null means no hooks are set, and outsidehooks() then hands out nohooks. Only the pointer is
// kept, so a hooks object must outlive its installation.
std::atomic<const OUTSIDEHOOKS*> installed{nullptr};
OUTSIDECLOCK outsideclocks;

// Splits at whitespace alone: quotes and backslashes get no special treatment, so an argument
// cannot contain a space. Null or blank text gives an empty list.
std::vector<std::string> splitwords(const char* text) {
  std::vector<std::string> words;
  if (text == nullptr) return words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

}  // namespace

// Returns the pointer that was installed before, so a caller can put it back later; null brings
// back the defaults.
const OUTSIDEHOOKS* setoutsidehooks(const OUTSIDEHOOKS* hooks) { return installed.exchange(hooks); }

const OUTSIDEHOOKS& outsidehooks() {
  const OUTSIDEHOOKS* h = installed.load();
  return h != nullptr ? *h : nohooks;
}

OUTSIDECLOCK& outsideclock() { return outsideclocks; }

std::time_t OUTSIDECLOCK::now() const { return wallclock != nullptr ? wallclock() : std::time(nullptr); }

void OUTSIDECLOCK::wait(uint32_t ms) const {
  if (pause != nullptr) {
    pause(ms);
  } else {
    waitpumping(ms);
  }
}

std::vector<std::string> toolcommand(bool touch) {
  const char* text = std::getenv(touch ? "KVX_TOUCHTOOL_COMMAND" : "KVX_DISPLAYTOOL_COMMAND");
  // The fallback applies to an unset touch variable. One that is set but blank gives an empty
  // command, as does an unset display variable.
  if (touch && text == nullptr) return {"xinput_calibrator"};
  return splitwords(text);
}

std::vector<std::string> netapplycommand() {
  const char* text = std::getenv("KVX_NETAPPLY_COMMAND");
  if (text != nullptr) return splitwords(text);
  return {KVX_NETAPPLY_DEFAULT};
}

void TOOLPROCESS::adopt(pid_t pid) {
  // Runs before the lock is taken, because end() locks the same non-recursive mutex and would
  // deadlock under it. The previous child is dealt with before its id is overwritten.
  end();
  std::lock_guard<std::mutex> hold(lock);
  child = pid;
}

bool TOOLPROCESS::ended() {
  std::lock_guard<std::mutex> hold(lock);
  if (child <= 0) return true;
  int status = 0;
  // A zero wait makes this a poll: 0 means the child is still running, and any other result clears
  // the id.
  if (plat::waitprocess(child, 0, &status) == 0) return false;
  child = 0;  // reaped (or not ours any more)
  return true;
}

void TOOLPROCESS::end() {
  std::lock_guard<std::mutex> hold(lock);
  if (child <= 0) return;
  // Until it is reaped the id stays ours: the signal cannot reach another program.
  int status = 0;
  if (plat::waitprocess(child, 0, &status) == 0) {
    ::kill(child, SIGTERM);
    // SIGTERM gets up to 2000 ms to work before SIGKILL follows, so a stubborn child can hold the
    // caller and this lock for about four seconds.
    if (plat::waitprocess(child, 2000, &status) == 0) {
      ::kill(child, SIGKILL);
      plat::waitprocess(child, 2000, &status);
    }
  }
  child = 0;
}

pid_t TOOLPROCESS::pid() {
  std::lock_guard<std::mutex> hold(lock);
  return child;
}

TOOLPROCESS& touchtool() {
  static TOOLPROCESS tool;
  return tool;
}

TOOLPROCESS& displaytool() {
  static TOOLPROCESS tool;
  return tool;
}

void installoutsideactions() {
  installversionkeys();
  installenginekeys();
  installscankeys();
}
