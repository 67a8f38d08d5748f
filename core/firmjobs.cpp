// Firmware jobs: the panel table, the image check, the console's acceptance and the start of
// one programming thread per processed panel.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "platform/netif.h"
#include "platform/pathmap.h"
#include "platform/ticks.h"

namespace {

// The file title of a path (after its last '\' or '/').
const char* filetitle(const char* path) {
  const char* title = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') title = p + 1;
  return title;
}

}  // namespace

// An address outside the table is dropped silently. The lock keeps listpanels from copying a
// half-written version.
void VORTHANE::setpanelversion(int group, int unit, const FWVERSION& version) {
  if (group < 0 || group >= HW_GROUPS || unit < 0 || unit >= HW_UNITS) return;
  SCOPEDLOCK hold(firmware.versionlock);
  firmware.reported[group][unit] = version;
}

FWVERSION VORTHANE::panelversion(int group, int unit) {
  if (group < 0 || group >= HW_GROUPS || unit < 0 || unit >= HW_UNITS) return FWVERSION{};
  SCOPEDLOCK hold(firmware.versionlock);
  return firmware.reported[group][unit];
}

// Rebuilds the table from slot 0 in group and unit order and stops at FWPANELS_MAX. New version
// reports wait on the lock until the pass is done.
void VORTHANE::listpanels() {
  const uint32_t net = plat::netsettings().panelnet;
  int count = 0;
  SCOPEDLOCK hold(firmware.versionlock);
  for (int g = 0; g < HW_GROUPS && count < FWPANELS_MAX; ++g) {
    for (int u = 0; u < HW_UNITS && count < FWPANELS_MAX; ++u) {
      if (hwinmap.window(g, u).count == 0) continue;
      // Unit 0 stands for whichever unit groupunit names for this group; while that is 0 too,
      // there is no unit address to list and the entry is skipped.
      const int unit = u != 0 ? u : groupunit[g].load(std::memory_order_relaxed);
      if (unit == 0) continue;
      FWPANEL& p = firmware.panels[count];
      p.address[0] = uint8_t(net >> 24);
      p.address[1] = uint8_t(net >> 16);
      p.address[2] = uint8_t(g);
      p.address[3] = uint8_t(unit);
      p.version = firmware.reported[g][unit % HW_UNITS];
      // The slot is filled before it is counted: with a zero third version part the count stays,
      // and the next candidate overwrites the slot.
      if (p.version.part[2] != 0) ++count;
    }
  }
  firmware.count = count;
}

bool VORTHANE::checkfirmwarefile(const char* path) {
  const std::string file = plat::mappath(path ? path : "");
  int fd = file.empty() ? -1 : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened fails without a report; only one that opens and then fails a
  // check raises error 15.
  if (fd < 0) return false;
  uint8_t head[sizeof FWIMAGE_SIGNATURE] = {};
  struct stat st {};
  const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  read(fd, head, sizeof head) == ssize_t(sizeof head) &&
                  uint64_t(st.st_size) >= FWIMAGE_MINSIZE &&
                  memcmp(head, FWIMAGE_SIGNATURE, sizeof head) == 0;
  close(fd);
  if (!ok) reporterror(15, path, 0);
  return ok;
}

// Returns -1 for an image this console refuses, otherwise the number of panels the mode takes,
// which may be 0. The panel table is rebuilt even when only counting.
int VORTHANE::firmwareselection(const char* path, int mode, bool select) {
  listpanels();
  const FWVERSION v = parsefwversion(filetitle(path ? path : ""));
  const bool accepted = !workingconfig.zembo || v.part[0] > 1 ||
                        (v.part[1] == 5 && v.part[2] == 2 && v.part[3] == 98);
  if (!accepted) return -1;
  int n = 0;
  for (int i = 0; i < firmware.count; ++i) {
    FWPANEL& p = firmware.panels[i];
    bool take = false;
    switch (mode) {
      // A zero image version takes every panel; otherwise a panel already at the image's version
      // or above is left out.
      case FWMODE_UPDATE: take = versionzero(v) || !versionatmost(v, p.version); break;
      case FWMODE_OVERWRITE: take = true; break;
      case FWMODE_VERIFY: take = versionequal(p.version, v); break;
      default: break;
    }
    if (select) p.selected.store(take ? 1 : 0);
    if (take) ++n;
  }
  return n;
}

int VORTHANE::countpanels(const char* path, int mode) { return firmwareselection(path, mode, false); }

// Swapping the mode in from 0 claims the job, so two callers cannot both start one; after that,
// each path that starts no thread puts 0 back.
bool VORTHANE::startfirmwareupdate(const char* path, int mode) {
  int none = 0;
  if (!firmwarejob.compare_exchange_strong(none, mode)) {
    trace("Firmware update refused: a job runs");
    return false;
  }
  // No earlier programming thread may still use a record that is about to change.
  for (int i = 0; i < FWPANELS_MAX; ++i) {
    // Covers all slots, not just the current count, as an earlier job may have used more of them.
    if (!firmware.panels[i].data.thread.deletethread()) {
      firmwarejob.store(0);
      trace("Firmware update refused: a panel thread still runs");
      return false;
    }
  }
  if (firmwareselection(path, mode, true) < 0) {
    firmware.toprocess.store(0);
    firmwarejob.store(0);
    return false;
  }
  int started = 0;
  for (int i = 0; i < firmware.count; ++i) {
    FWPANEL& p = firmware.panels[i];
    if (!p.selected.load()) continue;
    p.path = path;
    p.mode = mode;
    p.connected.store(0);
    p.failed.store(0);
    p.data.panel = &p;
    char name[64];
    snprintf(name, sizeof name, "Firmware Update %d.%d", p.address[2], p.address[3]);
    // A panel whose thread does not start is deselected, so takefirmwareend neither waits for it
    // nor lists it as failed.
    if (p.data.thread.start(&p.data, &FIRMPROGDATA::run, threadlist, name))
      ++started;
    else
      p.selected.store(0);
  }
  firmware.toprocess.store(started);
  // With no panel thread nothing would end the job, and panel output would stay off for good.
  if (started == 0) firmwarejob.store(0);
  return started > 0;
}

// Without a programming object it gives 0 and leaves progress untouched.
int FWPANEL::programstate(float* progress) {
  SCOPEDLOCK hold(lock);
  return programming != nullptr && readprogramming != nullptr ? readprogramming(programming, progress) : 0;
}

// Can be polled: it returns an end with mode 0 while no job is set, while a selected panel's
// thread runs, or when another caller took the end first.
FIRMWAREEND VORTHANE::takefirmwareend() {
  FIRMWAREEND end;
  int mode = firmwarejob.load();
  if (mode == 0) return end;
  for (int i = 0; i < firmware.count; ++i) {
    FWPANEL& p = firmware.panels[i];
    if (p.selected.load() && !p.data.thread.finished()) return end;
  }
  // Every thread has ended: the flags no longer change while the job mode is set (no job
  // starts before it is 0), so the texts are the same whoever collects them.
  std::vector<std::string> failures;
  for (int i = 0; i < firmware.count; ++i) {
    FWPANEL& p = firmware.panels[i];
    if (!p.selected.load() || !p.failed.load()) continue;
    char text[96];
    snprintf(text, sizeof text, "Panel IP address %d.%d.%d.%d  Version %u. %u. %u", p.address[0], p.address[1],
             p.address[2], p.address[3], p.version.part[0], p.version.part[1], p.version.part[2]);
    failures.push_back(text);
  }
  if (!firmwarejob.compare_exchange_strong(mode, 0)) return end;
  end.mode = mode;
  end.failures = std::move(failures);
  return end;
}

void VORTHANE::endfirmwarejob(const FIRMWAREEND& end) {
  if (end.mode == 0) return;
  clearstatus(12);
  for (const std::string& text : end.failures) reporterror(14, text.c_str(), 0);
  if (end.failures.empty()) {
    firmware.lastjob.store(perfcounter());
    // The rebooted controllers come back before the touch-screen error is taken away.
    plat::sleepms(100);
    clearerror(2);
  }
}

bool VORTHANE::finishfirmwarejob() {
  const FIRMWAREEND end = takefirmwareend();
  if (end.mode == 0) return false;
  endfirmwarejob(end);
  return true;
}
