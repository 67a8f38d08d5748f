#include "foundation/mailslot.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "foundation/trace.h"
#include "platform/mailslot.h"
#include "platform/power.h"
#include "platform/registry.h"

char commandbuffer[501];
char lumevardpath[4096];

namespace {

constexpr int COMMANDMAX = 500;
constexpr const char* LUMEVARDSLOT = "\\\\.\\mailslot\\lumevard\\scancmd";
constexpr const char* LUMEVARDKEY = "Software\\Korvo AV Lumevard\\lumevard\\EXECPATH";

std::atomic<plat::MAILSLOT*> commandslot{nullptr};

// True when the folder's last n characters begin with word (without case).
bool endsinfolder(const std::string& folder, const char* word, size_t n) {
  return folder.size() >= n &&
         strncasecmp(folder.c_str() + folder.size() - n, word, strlen(word)) == 0;
}

}  // namespace

void setcommandmailslot(plat::MAILSLOT* slot) {
  commandslot.store(slot, std::memory_order_release);
}

const char* readcommandmailslot() {
  plat::MAILSLOT* slot = commandslot.load(std::memory_order_acquire);
  // No slot gives null, not the empty text of a slot with nothing waiting: a caller can
  // tell a console that could not make its mailslot from one that was sent nothing.
  if (!slot || !slot->isopen()) return nullptr;
  // An empty message is taken like any other, so it never stays in front of the next.
  int n = slot->read(commandbuffer, COMMANDMAX);
  commandbuffer[n > 0 ? n : 0] = 0;
  if (n <= 0) return commandbuffer;
  tracechan0("CMD %.128s", commandbuffer);
  return commandbuffer;
}

void sendlumevardcommand(const char* command) {
  if (!command) return;
  long n = plat::mailslotwrite(LUMEVARDSLOT, command, strlen(command) + 1);
  // 0: no slot, the program is not running; a message is never written in part.
  if (n < 0) trace("Mailslot write failed");
}

const char* lumevardfolder() {
  plat::REGKEY key;
  std::string path;
  if (!key.open(LUMEVARDKEY) || !key.getstring("", path) || path.empty() ||
      path.size() >= sizeof lumevardpath)
    return nullptr;
  std::string drive;
  if (path.size() >= 2 && path[1] == ':') {
    drive = path.substr(0, 2);
    path.erase(0, 2);
  }
  size_t last = path.find_last_of("\\/");
  std::string folder = last == std::string::npos ? std::string() : path.substr(0, last + 1);
  if (folder.size() > 5 && endsinfolder(folder, "Debug", 6))
    folder.resize(folder.size() - 6);
  else if (folder.size() > 7 && endsinfolder(folder, "Release", 8))
    folder.resize(folder.size() - 8);
  snprintf(lumevardpath, sizeof lumevardpath, "%s%s", drive.c_str(), folder.c_str());
  return lumevardpath;
}

void enableshutdownprivilege() {
  if (plat::shutdowncommand().empty()) {
    errorbox("Unable to open process token");
    return;
  }
  if (!plat::canpoweroff()) errorbox("Unable to adjust token privileges");
}

int runpoweroff(uint32_t waitms) {
  const int result = plat::poweroff(waitms);
  if (result == plat::POWEROFF_RUNNING)
    trace("Power-off command did not end within %s; left running", LIMITTEXT(waitms).text());
  return result;
}
