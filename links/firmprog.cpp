// Panel firmware programming: FIRMPANEL_PANEL and the firmware threads' body.
#include "links/firmprog.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/firmjobs.h"
#include "foundation/trace.h"
#include "links/panelcmd.h"
#include "platform/pathmap.h"

FIRMPANEL_PANEL::~FIRMPANEL_PANEL() { disconnect(); }

bool FIRMPANEL_PANEL::connect(uint32_t address) {
  char dotted[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address;
  inet_ntop(AF_INET, &a, dotted, sizeof dotted);
  trace("Communicating with %s", dotted);
  current.store(FIRM_CONNECTED, std::memory_order_release);
  delete panel;
  panel = new CPanel;
  return panel->Find(address);
}

void FIRMPANEL_PANEL::disconnect() {
  delete panel;
  panel = nullptr;
}

int FIRMPANEL_PANEL::program(const char* path) {
  if (path == nullptr || ::access(path, F_OK) != 0) return FIRM_NOFILE;
  current.store(FIRM_PROGRAMMING, std::memory_order_release);
  progressvalue.store(0, std::memory_order_relaxed);
  const bool good = panel != nullptr && panel->Program(path, &progressvalue);
  current.store(good ? FIRM_PROGRAMMED : FIRM_PROGRAMFAILED, std::memory_order_release);
  return current.load(std::memory_order_relaxed);
}

int FIRMPANEL_PANEL::verify(const char* path) {
  if (path == nullptr || ::access(path, F_OK) != 0) return FIRM_NOFILE;
  current.store(FIRM_VERIFYING, std::memory_order_release);
  progressvalue.store(0, std::memory_order_relaxed);
  const bool good = panel != nullptr && panel->Verify(path, &progressvalue);
  current.store(good ? FIRM_VERIFIED : FIRM_VERIFYFAILED, std::memory_order_release);
  return current.load(std::memory_order_relaxed);
}

int FIRMPANEL_PANEL::state(float* progress) {
  const int s = current.load(std::memory_order_acquire);
  if (s == FIRM_PROGRAMMING || s == FIRM_VERIFYING) {
    const float p = progressvalue.load(std::memory_order_relaxed);
    if (progress != nullptr) *progress = p;
    tracechan3("{progress %f}", double(p));
  }
  return s;
}

void FIRMPANEL_PANEL::reboot() {
  if (panel != nullptr) panel->Reboot();
}

void createfirmpanel(FIRMPANEL** out, int) {
  if (out != nullptr) *out = new FIRMPANEL_PANEL;
}

int FIRMPANELRECORD::readstate(float* progress) {
  SCOPEDLOCK hold(lock);
  return panel != nullptr ? panel->state(progress) : 0;
}

unsigned FIRMPROGRUN::run(WORKTHRD*) {
  FIRMPANELRECORD& r = record;
  FIRMPANEL* made = nullptr;
  createfirmpanel(&made, 1001);
  if (made == nullptr) return 0;
  {
    SCOPEDLOCK hold(r.lock);
    r.panel = made;
  }
  // Ends the panel: the object goes (under the lock the progress page reads it with), so
  // the job sees the panel done by its connected and failed bytes.
  auto finish = [&r, made](bool failed) {
    if (failed) r.failed.store(1, std::memory_order_release);
    made->disconnect();
    {
      SCOPEDLOCK hold(r.lock);
      delete made;
      r.panel = nullptr;
    }
    return 0u;
  };
  // A controller that cannot be reached, or an image that is gone, fails the panel rather
  // than leave it busy for ever.
  if (!made->connect(r.address)) return finish(true);
  r.connected.store(1, std::memory_order_release);
  if (r.mode == FIRMMODE_UPDATE || r.mode == FIRMMODE_OVERWRITE) {
    if (made->program(r.path) == FIRM_NOFILE) return finish(true);
    if (made->state(nullptr) == FIRM_PROGRAMFAILED) r.failed.store(1, std::memory_order_release);
    if (r.failed.load(std::memory_order_acquire) == 0) made->reboot();
  } else if (r.mode == FIRMMODE_VERIFY) {
    if (made->verify(r.path) == FIRM_NOFILE) return finish(true);
    if (made->state(nullptr) == FIRM_VERIFYFAILED) r.failed.store(1, std::memory_order_release);
  }
  return finish(false);
}

unsigned programjobpanel(FWPANEL& panel, WORKTHRD* thread) {
  FIRMPANELRECORD r;
  r.mode = panel.mode;
  std::memcpy(&r.address, panel.address, sizeof r.address);
  // The job names the image as the system does (..\Archive\...): the file's own path.
  std::snprintf(r.path, sizeof r.path, "%s", plat::mappath(panel.path).c_str());
  r.selected.store(panel.selected.load(std::memory_order_acquire));
  // The progress page reads the record's programming object through the entry, under the
  // entry's lock and then the record's own.
  {
    SCOPEDLOCK hold(panel.lock);
    panel.programming = &r;
    panel.readprogramming = [](void* record, float* progress) {
      return static_cast<FIRMPANELRECORD*>(record)->readstate(progress);
    };
  }
  const unsigned result = r.prog.run(thread);
  {
    SCOPEDLOCK hold(panel.lock);
    panel.programming = nullptr;
  }
  if (r.connected.load(std::memory_order_acquire) != 0) panel.connected.store(1);
  if (r.failed.load(std::memory_order_acquire) != 0) panel.failed.store(1);
  return result;
}
