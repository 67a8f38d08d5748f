// The discovered-DAW table, the DAW choice and the own announcement text.
#include "app/discovery.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/textscanner.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "links/hellokorvo.h"
#include "links/linkhooks.h"
#include "objects/consolestate.h"
#include "objects/outside.h"
#include "platform/netif.h"
#include "platform/registry.h"

namespace {

constexpr int64_t SILENT_MS = 30000;  // an entry older than this is not heard any more
constexpr int HOSTLOOK_MAX = 999;
constexpr size_t ITEMNAME_MAX = 4096;
constexpr int STATUS_DAWIP = 11;

struct TYPEBIT {
  const char* name;
  uint32_t bit;
};
constexpr TYPEBIT typebits[] = {
    {"MONITOR", 0x1}, {"ZEMBO", 0x2}, {"MONORV", 0x4},  {"PMX", 0x8},     {"LGC", 0x10},
    {"TLM", 0x20},    {"STP", 0x40},  {"NUE", 0x80},    {"HUI", 0x100},   {"GNX", 0x200},
    {"PEA", 0x400},   {"THU", 0x800}, {"FCS", 0x1000},  {"VEG", 0x2000},  {"OSC", 0x4000},
};

std::string setupkey() { return std::string("Software\\Korvo AV Tesk\\") + buildname + "\\SETUP"; }

bool readsetup(const char* entry, std::string& text) {
  plat::REGKEY key;
  return key.open(setupkey()) && key.getstring(entry, text);
}

void writesetup(const char* entry, const char* text) {
  plat::REGKEY key;
  if (key.create(setupkey())) key.setstring(entry, text);
}

void showdawaddress(VORTHANE& core, uint32_t address, size_t limit) {
  char text[1025] = "";
  if (address != 0) {
    char dotted[32];
    dottedaddress(address, dotted, sizeof dotted);
    std::snprintf(text, limit + 1 < sizeof text ? limit + 1 : sizeof text, "%s", dotted);
  }
  core.setstatus(STATUS_DAWIP, text, 1);
}

uint8_t macbyte(int64_t mac, int k) { return uint8_t(uint64_t(mac) >> (8 * k)); }

// The console's own subnet: the first adapter outside the panel network and not 0.x.x.x.
void localsubnet(uint32_t& address, uint32_t& mask) {
  address = mask = 0;
  // A console whose sockets are bound to a loopback address talks on that network alone
  // (the platform's adapter list leaves loopback out): 127.0.0.0/8 is the console's subnet.
  // The first-adapter rule below would give the machine's LAN adapter instead, and a DAW
  // announcing itself on loopback would then never count as in the console's subnet, so
  // the pass would never see the DAW it drives.
  const uint32_t bound = plat::netsettings().bindaddress;
  if (hellohooks.adapters == nullptr && (bound >> 24) == 127) {
    address = htonl(bound);
    mask = htonl(0xFF000000u);
    return;
  }
  std::vector<HELLOADAPTER> list;
  const bool ok = hellohooks.adapters != nullptr ? hellohooks.adapters(list) : readhelloadapters(list);
  if (!ok) return;
  for (const HELLOADAPTER& a : list) {
    if ((a.address & 0xFF) == 0 || plat::inpanelnet(a.address)) continue;  // "0." first octet
    address = a.address;
    mask = a.mask;
    return;
  }
}

void assign(ASTRING& field, const std::string& text) {
  if (std::strcmp(static_cast<const char*>(field), text.c_str()) != 0) field = text.c_str();
}

}  // namespace

void dottedaddress(uint32_t address, char* text, size_t size) {
  uint8_t b[4];
  std::memcpy(b, &address, 4);
  std::snprintf(text, size, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

uint32_t dawtypebit(const char* name, size_t length) {
  for (const TYPEBIT& t : typebits)
    if (std::strlen(t.name) == length && std::strncmp(t.name, name, length) == 0) return t.bit;
  return 0;
}

uint32_t ownenginebit() {
  return enginecode != nullptr ? dawtypebit(enginecode, std::strlen(enginecode)) : 0;
}

uint32_t announcedtypes(const char* text) {
  uint32_t types = 0;
  const char* p = text;
  if (p == nullptr) return 0;
  while (*p != 0) {
    // "<letter>_<name>(": the second character must be '_' and a '(' must follow.
    if (p[1] != '_') break;
    const char* open = std::strchr(p + 2, '(');
    if (open == nullptr) break;
    const size_t length = size_t(open - (p + 2));
    if (length >= ITEMNAME_MAX) break;
    if (p[0] == 'E') types |= dawtypebit(p + 2, length);
    // The arguments up to ')': quoted texts or plain runs up to ',' or ')'.
    const char* q = open + 1;
    bool ended = false;
    while (!ended) {
      if (*q == '\'') {
        std::vector<char> buffer(std::strlen(q) + 1);
        const int used = copyquoted(buffer.data(), q, int(buffer.size()));
        if (used < 0) break;
        q += used;
        if (*q != ',' && *q != ')') break;
      } else {
        while (*q != 0 && *q != ',' && *q != ')') q++;
        if (*q == 0) break;
      }
      ended = *q == ')';
      q++;
    }
    // The next item after the next ';', at least one character on.
    const char* from = q > p ? q : p + 1;
    const char* semicolon = std::strchr(from, ';');
    if (semicolon == nullptr) break;
    p = semicolon + 1;
  }
  return types;
}

int getdawchoice() { return dawchoiceof(buildname); }

void readdawsettings() {
  std::string text;
  consoleoptions.dawip = 0;
  if (readsetup("DAWIP", text) && !text.empty()) {
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) == 1) consoleoptions.dawip = address.s_addr;
  }
  uint64_t mac = 0;
  if (readsetup("DAWMAC", text)) {
    const char* p = text.c_str();
    for (int k = 0; k < 6 && *p != 0; k++) {
      mac |= uint64_t(hextoint(p) & 0xFF) << (8 * k);
      const char* colon = std::strchr(p, ':');
      if (colon == nullptr) break;
      p = colon + 1;
    }
  }
  consoleoptions.dawmac = int64_t(mac);
}

void startdaw(VORTHANE& core) {
  if (core.engine.load(std::memory_order_acquire) == nullptr) return;
  const uint32_t address = getdawchoice() == 2 ? consoleoptions.engineip : consoleoptions.dawip;
  core.dawip.store(address, std::memory_order_release);
  showdawaddress(core, address, 512);
  core.corethreads.engineipevent.set();
}

void discoverypass(VORTHANE& core, HELLOKORVO& hello, int64_t now,
                   const std::function<void()>& saveparms) {
  uint32_t localaddress = 0, localmask = 0;
  localsubnet(localaddress, localmask);
  const uint32_t ownbit = ownenginebit();
  const uint32_t current = core.dawip.load(std::memory_order_acquire);
  bool seen = false;
  {
    SCOPEDLOCK hold(core.consolelock);  // the engine page's keys read the table
    HELLOKORVOENTRY3 host;
    for (int i = 0; i < HOSTLOOK_MAX && hello.getentry(i, host); i++) {
      if (host.age > SILENT_MS) continue;
      if (host.ftext.compare(0, 2, "T_") == 0) continue;  // another console
      const uint32_t types = announcedtypes(host.ftext.c_str());
      for (int j = 0; j < host.count && j < HELLO_ADAPTERS; j++) {
        const uint32_t address = host.address[j];
        if (plat::inpanelnet(address)) continue;  // the console's own hardware network
        const bool samesubnet =
            ((localaddress ^ address) & (localmask | host.mask[j])) == 0;
        if ((types & ownbit) != 0 && address == current && samesubnet) seen = true;
        DAWENTRY* entry = nullptr;
        for (int n = 0; n < consolestate.dawcount; n++)
          if (std::memcmp(consolestate.dawtable[n].physical, host.mac[j], 6) == 0)
            entry = &consolestate.dawtable[n];
        if (entry == nullptr) {
          if (consolestate.dawcount >= DAWTABLE_SIZE) continue;
          entry = &consolestate.dawtable[consolestate.dawcount++];
          std::memcpy(entry->physical, host.mac[j], 6);
        }
        entry->address = address;
        assign(entry->host, host.host);
        assign(entry->label, host.descriptiontext);
        assign(entry->connection, host.connections[j]);
        entry->types = types;
        entry->lastseen = now;
        entry->samesubnet = samesubnet ? 1 : 0;
      }
    }
    // While the DAW in use has no host name (the network monitor looks its address up at its
    // start, before any announcement is heard, and then only every 30 s) the name it
    // announces is its name, as the monitor's lookup gives it when no name service knows the
    // address: the engine connection page drawn below names the DAW it lists as discovered.
    if (current != 0 && core.getenginehostname().isempty()) {
      for (int n = 0; n < consolestate.dawcount; n++) {
        const DAWENTRY& e = consolestate.dawtable[n];
        if (e.address != current || !e.isrecent(now) || e.host.isempty()) continue;
        core.setenginehostname(static_cast<const char*>(e.host));
        break;
      }
    }
  }
  switch (consolestate.page) {
    case 23: core.showdawlist(); break;
    case 31: core.showinfopage(); break;
    case 47: core.showconnectpage(); break;
    default: break;
  }
  if (seen) {
    core.dawlastseen.store(now, std::memory_order_release);
  } else {
    const int choice = getdawchoice();
    const int64_t silent = now - core.dawlastseen.load(std::memory_order_acquire);
    if (current == 0 || choice == 1 || silent > 30 * perffrequency) {
      const DAWENTRY* found = nullptr;
      {
        SCOPEDLOCK hold(core.consolelock);
        for (int n = 0; n < consolestate.dawcount && found == nullptr; n++) {
          const DAWENTRY& e = consolestate.dawtable[n];
          if ((e.types & ownbit) == 0 || !e.isrecent(now)) continue;
          bool accepted = choice == 0;
          if (choice == 1) {
            accepted = true;
            for (int k = 0; k < 6; k++)
              accepted &= e.physical[k] == macbyte(consoleoptions.dawmac, k);
          }
          if (accepted) found = &e;
        }
      }
      // Entries are only added, never moved: the one found stays where it is.
      if (found != nullptr && found->address != current) {
        trace("DAW change %x (%x)", found->address, current);
        core.dawip.store(found->address, std::memory_order_release);
        core.corethreads.engineipevent.set();
        consoleoptions.dawip = found->address;
        char text[64];
        dottedaddress(found->address, text, sizeof text);
        writesetup("DAWIP", text);
        uint64_t mac = 0;
        for (int k = 0; k < 6; k++) mac |= uint64_t(found->physical[k]) << (8 * k);
        consoleoptions.dawmac = int64_t(mac);
        std::snprintf(text, sizeof text, "%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x", found->physical[0],
                      found->physical[1], found->physical[2], found->physical[3],
                      found->physical[4], found->physical[5]);
        writesetup("DAWMAC", text);
        if (saveparms) saveparms();
        showdawaddress(core, found->address, 1024);
      }
    }
  }
  // The own announcement.
  char own[400];
  if (core.engine.load(std::memory_order_acquire) != nullptr) {
    char dotted[32];
    dottedaddress(core.dawip.load(std::memory_order_acquire), dotted, sizeof dotted);
    std::snprintf(own, sizeof own, "T_%.3s(%.256s)%s", enginecode, dotted,
                  engineprogress(core) > 0 ? "=" : "");
  } else {
    std::snprintf(own, sizeof own, "T_%.3s", enginecode);
  }
  hello.setftext(own);
}
