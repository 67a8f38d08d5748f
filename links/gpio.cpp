// General-purpose I/O: the server library, the board and the "GPIO In" and "GPIO Out" threads.
#include "links/gpio.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/aobject.h"
#include "core/corethreads.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "platform/event.h"
#include "platform/registry.h"

uint32_t gpiopollms = 30;

namespace {

constexpr int SELECTTYPE = typeofpath("SELECT");

bool failed(int32_t status) { return status < 0; }

// The channels of one direction: the channel definitions on the SELECT section object
// that have a channel, in the order of its binding list, with their device names.
struct OPENCHANNEL {
  GPIOCHANNEL* channel;
  const char* name;
};

std::vector<OPENCHANNEL> channelsof(VORTHANE& core, int kind) {
  std::vector<OPENCHANNEL> list;
  AOBJECT* select = core.getobject(SELECTTYPE, 0, 0, 0);
  if (select == nullptr) return list;
  for (SUBOBJECT* s = select->subobjects; s != nullptr; s = s->next) {
    if (s->kind != kind) continue;
    if (kind == SUBOBJ_HWIN_GPCHAN) {
      auto* c = static_cast<SUBOBJECT_HWIN_GPCHAN*>(s);
      if (c->channel != nullptr) list.push_back({c->channel, c->name});
    } else {
      auto* c = static_cast<SUBOBJECT_HWOUT_GPCHAN*>(s);
      if (c->channel != nullptr) list.push_back({c->channel, c->name});
    }
  }
  return list;
}

GPNIDAQ* boardof(VORTHANE& core) {
  auto* board = dynamic_cast<GPNIDAQ*>(core.devices.gpio.get());
  return board != nullptr && board->connected && board->server != nullptr ? board : nullptr;
}

// A refused channel has no handle of its own; reading or writing handle 0 would reach
// whatever the server holds under it.
// Opens each channel; a channel the server refuses is traced and left out.
std::vector<OPENCHANNEL> openall(GPIOSERVER& server, std::vector<OPENCHANNEL> wanted,
                                 bool output) {
  std::vector<OPENCHANNEL> open;
  for (OPENCHANNEL& c : wanted) {
    int32_t handle = 0;
    const int32_t status =
        output ? server.openoutput(c.name, &handle) : server.openinput(c.name, &handle);
    if (failed(status)) {
      trace("GPIO %s channel \"%.256s\" not opened (%d)", output ? "output" : "input", c.name,
            status);
      c.channel->handle = 0;
      continue;
    }
    c.channel->handle = handle;
    open.push_back(c);
  }
  return open;
}

void closeall(GPIOSERVER& server, const std::vector<OPENCHANNEL>& open) {
  for (const OPENCHANNEL& c : open) {
    server.close(c.channel->handle);
    c.channel->handle = 0;
  }
}

// One output binding's change of its channel's mask (the channel's last bits).
uint32_t outputbits(const SUBOBJECT_HWOUT_GP& b, uint32_t last, double value) {
  const uint32_t mask = 1u << b.bit;
  const double scaled = b.factor != 0.0 ? value * b.factor + b.offset : value;
  const bool on = std::fabs(scaled) >= 1.0;  // not 0 once truncated toward zero
  if (b.toggle != 0) return on ? last ^ mask : last;
  return on ? (last & ~mask) | mask : last & ~mask;
}

}  // namespace

// ---- The board and its library ----

GPNIDAQ::~GPNIDAQ() {
  if (connected) disconnect();
  if (server != nullptr) server->release();
  server = nullptr;
  if (library != nullptr) dlclose(library);
  library = nullptr;
}

void* loadgpiolibrary(const char* classid, GPIOCREATOR* creator) {
  *creator = nullptr;
  // The identifier names a registry key: only the braced form, so it cannot lead elsewhere.
  ENGINEGUID guid;
  if (!parseclsid(classid, guid)) {
    trace("GPIO server class identifier refused: %.64s", classid);
    return nullptr;
  }
  std::string keypath = "Software\\Classes\\CLSID\\";
  keypath += classid;
  keypath += "\\InprocServer32";
  plat::REGKEY key;
  std::string path;
  if (!key.open(keypath) || !key.getstring("", path) || path.empty()) return nullptr;

  // The file is opened once and checked and loaded through this one descriptor.
  if (path[0] != '/') {
    trace("GPIO server library refused: %.512s (not an absolute path)", path.c_str());
    return nullptr;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    trace("GPIO server library not loaded: %.512s (%s)", path.c_str(), strerror(errno));
    return nullptr;
  }
  struct stat st{};
  const char* why = nullptr;
  if (::fstat(fd, &st) != 0) {
    why = "cannot be examined";
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    why = "owned by another user";
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = "writable by others";
  }
  if (why != nullptr) {
    trace("GPIO server library refused: %.512s (%s)", path.c_str(), why);
    ::close(fd);
    return nullptr;
  }
  // The loader takes a name it has loaded before for that library again, whatever file the
  // name now stands for: every load goes through a descriptor number never used for one
  // before in this process.
  static std::atomic<int> nextnumber{0};
  char self[64];
  const int use = ::fcntl(fd, F_DUPFD_CLOEXEC, std::max(nextnumber.load(), fd + 1));
  if (use >= 0) nextnumber.store(use + 1);
  snprintf(self, sizeof self, "/proc/self/fd/%d", use);
  void* library = use >= 0 ? dlopen(self, RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (use != fd && use >= 0) ::close(use);
  ::close(fd);
  if (library == nullptr) {
    const char* error = dlerror();
    trace("GPIO server library not loaded: %.512s (%.256s)", path.c_str(), error ? error : "");
    return nullptr;
  }
  *creator = reinterpret_cast<GPIOCREATOR>(dlsym(library, GPIOSERVER_CREATOR));
  if (*creator == nullptr) {
    trace("GPIO server library not loaded: %.512s (no %s)", path.c_str(), GPIOSERVER_CREATOR);
    dlclose(library);
    return nullptr;
  }
  return library;
}

GPIO* creategpio(const char* classid, int version) {
  if (version != GPIO_IFACEVERSION) {
    trace("GPIO version conflict !!");
    return nullptr;
  }
  auto* board = new GPNIDAQ;
  GPIOCREATOR creator = nullptr;
  board->library = loadgpiolibrary(classid != nullptr ? classid : "", &creator);
  void* object = nullptr;
  if (creator == nullptr || failed(creator(GPIOSERVER_IID, &object)) || object == nullptr) {
    delete board;
    return nullptr;
  }
  board->server = static_cast<GPIOSERVER*>(object);
  board->connected = true;
  return board;
}

// ---- "GPIO In" ----

void gpiopoll(GPIOSERVER& server, GPIOCHANNEL* const* channels, int count) {
  for (int i = 0; i < count; i++) {
    GPIOCHANNEL& ch = *channels[i];
    uint32_t bits = 0;
    int32_t n = 1;
    // A failed read tells nothing about the inputs: no change this poll.
    if (failed(server.read(ch.handle, &bits, &n))) continue;
    const uint32_t changed = bits ^ ch.mask;
    ch.mask = bits;
    for (int bit = 0; bit < GPIOCHANNEL::BITS; bit++) {
      if ((changed & (1u << bit)) == 0) continue;
      const int32_t raw = (bits & (1u << bit)) == 0 ? 1 : 0;  // active low
      for (SUBOBJECT_HWIN_GP* in = ch.inputs[bit]; in != nullptr; in = in->nextinbit) {
        if (in->owner != nullptr) in->owner->input(raw, in->factor, in->offset);
      }
    }
  }
}

unsigned gpioin(const ROLECALL& call) {
  GPNIDAQ* board = boardof(call.core);
  if (board == nullptr) return 0;
  GPIOSERVER& server = *board->server;
  const std::vector<OPENCHANNEL> open =
      openall(server, channelsof(call.core, SUBOBJ_HWIN_GPCHAN), false);
  std::vector<GPIOCHANNEL*> polled;
  for (const OPENCHANNEL& c : open) polled.push_back(c.channel);
  plat::EVENT* stop = call.thread.stopevent();
  while (!call.thread.stoprequested()) {
    if (stop->wait(gpiopollms)) break;
    gpiopoll(server, polled.data(), int(polled.size()));
  }
  closeall(server, open);
  return 0;
}

// ---- "GPIO Out" ----

unsigned gpioout(const ROLECALL& call) {
  GPNIDAQ* board = boardof(call.core);
  if (board == nullptr) return 0;
  GPIOSERVER& server = *board->server;
  // Each output channel in turn, in the order of the channel definitions: opened, then
  // written with its start mask before the next one is opened.
  std::vector<OPENCHANNEL> open;
  for (const OPENCHANNEL& wanted : channelsof(call.core, SUBOBJ_HWOUT_GPCHAN)) {
    for (const OPENCHANNEL& c : openall(server, {wanted}, true)) {
      server.write(c.channel->handle, ~c.channel->mask);
      open.push_back(c);
    }
  }
  plat::EVENT* events[] = {call.thread.stopevent(), call.event};
  const int count = call.event != nullptr ? 2 : 1;
  while (!call.thread.stoprequested()) {
    if (plat::waitany(events, count, 1000) == 0) break;
    while (SUBOBJECT* s = call.core.queues.gpioqueue.pop()) {
      if (s->kind != SUBOBJ_HWOUT_GP) continue;
      auto* b = static_cast<SUBOBJECT_HWOUT_GP*>(s);
      GPIOCHANNEL* ch = b->channel;
      // A channel that is not open (or failed to) is not written.
      if (ch == nullptr || b->owner == nullptr) continue;
      if (std::none_of(open.begin(), open.end(),
                       [ch](const OPENCHANNEL& c) { return c.channel == ch; })) {
        continue;
      }
      const uint32_t bits = outputbits(*b, ch->mask, double(b->owner->getvalue()));
      ch->mask = bits;
      server.write(ch->handle, ~bits);
    }
  }
  closeall(server, open);
  return 0;
}
