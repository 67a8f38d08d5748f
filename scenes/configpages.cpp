// The parameter page (one row of the parameter table in a section) and the network page.
//
// The parameter page reads the table through the program's parameter hooks (the parameter
// lock, a leaf after the console lock) while it holds the console lock; its section and row
// are CONSOLESTATE::configpage, kept between visits.
//
// The network page is drawn by the key and knob threads (which hold the console lock), the
// network monitor and the periodic call. The network page lock serialises its drawings and
// is taken after the console lock, so a knob redrawing under the console lock and the
// monitor drawing without it never wait on each other; the record itself is only reached
// through netrecord/withnetrecord (its own leaf lock). The adapter list, whose DHCP query
// starts a program, is read before the locks are taken, and again under them only when the
// record changed meanwhile so that it needs more than was read. The host's name and
// addresses are refreshed after the page lock is released.
#include <arpa/inet.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/configvalues.h"
#include "foundation/critsect.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "links/adapters.h"
#include "links/linkhooks.h"
#include "links/network.h"
#include "objects/consolestate.h"
#include "objects/encoder.h"
#include "objects/outside.h"
#include "scenes/syspages.h"

namespace {

constexpr int T_TITLE = typeofpath("CONFIGPAGE/TITLE");
constexpr int T_DESCR = typeofpath("CONFIGPAGE/DESCR");
constexpr int T_NAME = typeofpath("CONFIGPAGE/NAME");
constexpr int T_VALUE = typeofpath("CONFIGPAGE/VALUE");
constexpr int T_TYPE = typeofpath("CONFIGPAGE/TYPE");
constexpr int T_RESET = typeofpath("CONFIGPAGE/RESET");
constexpr int T_ACTIVELABELS = typeofpath("SELECT/LABELS/ACTIVE");
constexpr int T_OTHERLABELS = typeofpath("SELECT/LABELS/OTHER");
constexpr int T_BACK = typeofpath("SYSPAGE/BACK");
constexpr int T_UP = typeofpath("SYSPAGE/UP");
constexpr int T_DOWN = typeofpath("SYSPAGE/DOWN");

// The type of an IPv4-address row (its value: the address in network byte order).
constexpr int ROWTYPE_IP = 8;
// Visibility bits of a row: shown on a console without / with the Zembo flag.
constexpr uint32_t ROWSHOWN_TOLMAR = 1;
constexpr uint32_t ROWSHOWN_ZEMBO = 2;
// The skin whose network page names the encoders.
constexpr int SKIN_ENCODERS = 2;
// The bytes of a value text the parameter hooks write (SHELLHOOKS::parminfo).
constexpr size_t PARMVALUE_BYTES = 256;

void label(AOBJECT* o, const char* text, char letter = 0) {
  if (o != nullptr) o->setlabeltext(SRC_UI, text, letter);
}
void viewstate(AOBJECT* o, int32_t state) {
  if (o != nullptr) o->setviewstate(SRC_UI, state);
}
void visible(AOBJECT* o, bool show, const char* letters = nullptr) {
  if (o != nullptr) o->setvisible(show, letters);
}

std::string dotted(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

uint32_t addressof(const uint8_t bytes[4]) {
  uint32_t a;
  std::memcpy(&a, bytes, 4);
  return a;
}
void setbytes(uint8_t bytes[4], uint32_t address) { std::memcpy(bytes, &address, 4); }

// An address no console may take: 0.x.x.x, one of the panel network (its prefix is a
// setting), the broadcast address, or one whose last byte is 0.
bool unusableaddress(uint32_t address) {
  uint8_t b[4];
  setbytes(b, address);
  return b[0] == 0 || panelnet.ispanel(address) || address == 0xFFFFFFFF || b[3] == 0;
}

// ---- The console's adapter ----

struct CONSOLEADAPTER {
  bool found = false;
  uint32_t address = 0;
  uint32_t mask = 0;
  uint32_t gateway = 0;
  bool dhcp = false;
};

// The console's adapter: the first adapter whose first address is neither 0.x.x.x nor one
// of the panel network (loopback interfaces are not adapters). With dhcp, its DHCP flag is
// asked for (which may start a program); without, the list's own flag stands.
CONSOLEADAPTER consoleadapter(bool dhcp) {
  CONSOLEADAPTER out;
  std::vector<ADAPTERADDRESS> list;
  if (!readadapters(list)) return out;
  std::vector<std::string> seen;
  for (const ADAPTERADDRESS& a : list) {
    if (a.loopback) continue;
    const std::string name(a.name, strnlen(a.name, sizeof a.name));
    if (!name.empty()) {
      bool first = true;
      for (const std::string& s : seen) first = first && s != name;
      if (!first) continue;  // only an adapter's first address counts
      seen.push_back(name);
    }
    uint8_t b[4];
    setbytes(b, a.address);
    if (b[0] == 0 || panelnet.ispanel(a.address)) continue;
    out.found = true;
    out.address = a.address;
    out.mask = a.mask;
    out.gateway = a.gateway;
    out.dhcp = dhcp ? adapterdhcp(a) : a.dhcp;
    return out;
  }
  return out;
}

// ---- The parameter page ----

// One row of the parameter table as the page shows it.
struct PARMROW {
  bool exists = false;
  std::string description;
  std::string typetext;
  std::string value;
  int type = -1;
  uint32_t flags = 0;
  int section = -1;
  const void* option = nullptr;  // the variable the row is bound to
  uint32_t address = 0;          // an address row's value, network byte order
};

int rowcount(const SHELLHOOKS* hooks) {
  if (hooks == nullptr || hooks->parminfo == nullptr || hooks->getparm == nullptr) return 0;
  return hooks->parminfo(0, nullptr, nullptr, nullptr);
}

PARMROW readrow(const SHELLHOOKS* hooks, int row, bool texts) {
  PARMROW r;
  if (row < 0 || row >= rowcount(hooks)) return r;
  r.exists = true;
  int page = -1;
  const double v = hooks->getparm(row, &r.option, &r.type, nullptr, nullptr, &r.flags, &page);
  r.section = page;
  if (r.type == ROWTYPE_IP) r.address = addressvalue(v);
  if (texts) {
    const char* description = nullptr;
    const char* typetext = nullptr;
    char value[PARMVALUE_BYTES] = {};
    hooks->parminfo(row, &description, &typetext, value);
    r.description = description != nullptr ? description : "";
    r.typetext = typetext != nullptr ? typetext : "";
    r.value = value;
  }
  return r;
}

// The description's lines into the DESCR rows; the rows left over emptied.
void drawdescription(VORTHANE& core, const std::string& description) {
  const int rows = core.countobjects(T_DESCR);
  size_t from = 0;
  for (int i = 0; i < rows; i++) {
    std::string line;
    if (from <= description.size()) {
      const size_t end = description.find('\n', from);
      line = description.substr(from, end == std::string::npos ? std::string::npos : end - from);
      from = end == std::string::npos ? description.size() + 1 : end + 1;
    }
    label(core.getobject(T_DESCR, i), line.c_str());
  }
}

// The check of an address row: the 'W' text and BACK's display state. The aliased return
// address reads 0.0.0.0 as "no alias" (what its reset sets), which is no fault.
void checkaddress(VORTHANE& core, const PARMROW& row, const CONSOLEADAPTER& adapter) {
  AOBJECT* value = core.getobject(T_VALUE);
  AOBJECT* back = core.getobject(T_BACK);
  if (row.option == &consoleoptions.aliasip && row.address == 0) {
    label(value, "", 'W');
    viewstate(back, 1);
  } else if (unusableaddress(row.address)) {
    label(value, "Invalid IP address", 'W');
    viewstate(back, 0);
  } else if (adapter.found && adapter.address == row.address) {
    label(value, "Error: Engine IP = Console IP", 'W');
    viewstate(back, 0);
  } else {
    label(value, "", 'W');
    viewstate(back, 1);
  }
}

// Whether the address row is checked against the console's own address: every one but the
// engine address of the fixed DAW choice, which is shown as it stands.
bool checkedrow(const PARMROW& row) { return row.type == ROWTYPE_IP && row.option != &consoleoptions.engineip; }

}  // namespace

void SYSPAGES::showconfigpage(int step) {
  const SHELLHOOKS* hooks = shellhooks();
  CONSOLESTATE& cs = consolestate;
  const uint32_t shown = workingconfig.zembo != 0 ? ROWSHOWN_ZEMBO : ROWSHOWN_TOLMAR;
  COREHOLD hold;
  const int section = cs.configpage[0];
  const int count = rowcount(hooks);
  std::vector<bool> rows(static_cast<size_t>(count > 0 ? count : 0), false);
  for (int r = 1; r < count; r++) {
    const PARMROW row = readrow(hooks, r, false);
    rows[size_t(r)] = (row.flags & shown) != 0 && row.section == section;
  }
  int current = cs.configpage[1];
  if (step > 0) {
    for (int r = std::max(current + 1, 1); r < count; r++) {
      if (rows[size_t(r)]) {
        current = r;
        break;
      }
    }
  } else if (step < 0) {
    for (int r = std::min(current - 1, count - 1); r >= 1; r--) {
      if (rows[size_t(r)]) {
        current = r;
        break;
      }
    }
  }
  cs.configpage[1] = current;
  bool before = false;
  bool after = false;
  for (int r = 1; r < count; r++) {
    if (!rows[size_t(r)]) continue;
    if (r < current) before = true;
    if (r > current) after = true;
  }

  const char* name = section >= 0 && section < PARMPAGECOUNT ? PARMPAGES[section] : "";
  char title[300];
  std::snprintf(title, sizeof title, "System - Configure - %.256s", name);
  label(core.getobject(T_OTHERLABELS, 0), title, 'C');

  // Row 0 is never shown, nor a row outside the section (a section without rows).
  const bool valid = current >= 1 && current < count && rows[size_t(current)];
  const PARMROW row = valid ? readrow(hooks, current, true) : PARMROW{};
  AOBJECT* value = core.getobject(T_VALUE);
  label(core.getobject(T_TYPE), row.typetext.c_str());
  label(value, row.value.c_str(), 'V');
  visible(core.getobject(T_TITLE), row.type == ROWTYPE_IP);
  drawdescription(core, row.description);
  visible(core.getobject(T_RESET), row.exists && row.option == &consoleoptions.aliasip);

  AOBJECT* active[3] = {core.getobject(T_ACTIVELABELS, 0), core.getobject(T_ACTIVELABELS, 1),
                        core.getobject(T_ACTIVELABELS, 2)};
  // BACK's display state is the address check's alone: rows without the check leave it.
  if (row.type != ROWTYPE_IP) {
    label(active[0], "--");
    label(active[2], "Parameter");
    label(active[1], "Parameter");
    label(value, "", 'W');
  } else {
    for (AOBJECT* a : active) label(a, "--");
    if (checkedrow(row)) {
      // Only the address is compared: no DHCP query, nothing started under the lock.
      checkaddress(core, row, consoleadapter(false));
    } else {
      label(value, "", 'W');
    }
  }
  viewstate(core.getobject(T_UP), before ? 1 : 0);
  viewstate(core.getobject(T_DOWN), after ? 1 : 0);
  cs.setactiveitem(SRC_UI, PARM_PLUGIN, 0);
  cs.setactivevalue(SRC_UI, PARM_PLUGIN, 0, 0);
}

namespace {

CRITSECT netpagelock;  // the network page's drawings, one at a time

// What a drawing reads of the adapter for a record: the adapter at all (not yet loaded,
// applied, or DHCP on) and its DHCP flag (not yet loaded or applied).
struct NETREAD {
  bool adapter = false;
  bool dhcp = false;
};
NETREAD netread(const NETPAGE& r) {
  NETREAD n;
  n.dhcp = r.loaded == 0 || r.applied != 0;
  n.adapter = n.dhcp || r.dhcp != 0;
  return n;
}

// The record takes the adapter's values (or, with none and no edit, the empty ones), then
// the address is judged: the text of 'X', and a failed check drops the edit and the apply.
// Under the record's lock.
std::string takeadapter(NETPAGE& r, const CONSOLEADAPTER& adapter, bool connected) {
  const NETREAD need = netread(r);
  if (need.adapter) {
    if (adapter.found) {
      if (need.dhcp) r.dhcp = adapter.dhcp ? 1 : 0;
      setbytes(r.address, adapter.address);
      setbytes(r.mask, adapter.mask);
      setbytes(r.gateway, adapter.gateway);
      if (need.dhcp) {
        r.loaded = 1;
        r.edited = 0;
      }
    } else if (r.edited == 0) {
      if (need.dhcp) r.dhcp = 0;
      static constexpr uint8_t DEFAULTMASK[4] = {255, 255, 255, 0};
      std::memset(r.address, 0, 4);
      std::memcpy(r.mask, DEFAULTMASK, 4);
      std::memset(r.gateway, 0, 4);
    }
  }
  std::string message;
  if (!connected) {
    message = "Network disconnected";
  } else if (unusableaddress(addressof(r.address))) {
    message = "Console IP invalid";
  }
  if (!message.empty()) {
    r.edited = 0;
    r.applied = 0;
  }
  return message;
}

// The row names of the page's values: with DHCP off they name the controls that edit them.
struct NETROWNAMES {
  const char* address[2];  // DHCP on, off
  const char* gateway[2];
};
constexpr NETROWNAMES NETNAMES_KNOBS = {{"Console IP Address", "Console IP Address (left knobs)"},
                                        {"Gateway IP Address", "Gateway IP Address (right knobs)"}};
constexpr NETROWNAMES NETNAMES_ENCODERS = {{"Console IP", "Console IP (right encoders)"},
                                           {"Gateway IP", "Gateway IP (right encoders)"}};
constexpr const char* NETNAMES_MASK[2] = {"Subnet Mask", "Subnet Mask (active encoder)"};

void drawnetpage(VORTHANE& core, const NETPAGE& r, const std::string& message) {
  AOBJECT* value = core.getobject(T_VALUE);
  label(value, r.dhcp != 0 ? "TRUE" : "FALSE", 'D');
  label(value, dotted(addressof(r.address)).c_str(), 'I');
  label(value, dotted(addressof(r.mask)).c_str(), 'M');
  label(value, dotted(addressof(r.gateway)).c_str(), 'G');
  AOBJECT* name = core.getobject(T_NAME);
  visible(name, r.dhcp == 0, "K");
  visible(name, true, "DIMG");
  label(value, message.c_str(), 'X');
  const NETROWNAMES& names = workingconfig.skin == SKIN_ENCODERS ? NETNAMES_ENCODERS : NETNAMES_KNOBS;
  const int edit = r.dhcp != 0 ? 0 : 1;
  label(name, names.address[edit], 'I');
  label(name, names.gateway[edit], 'G');
  label(name, NETNAMES_MASK[edit], 'M');
  viewstate(core.getobject(T_UP), r.applied != 0 ? 2 : r.edited != 0 ? 1 : 0);
  label(core.getobject(T_ACTIVELABELS, 0), "Subnet Mask");
  label(core.getobject(T_ACTIVELABELS, 2), "--");
  label(core.getobject(T_ACTIVELABELS, 1), "DHCP");
  consolestate.setactiveitem(SRC_UI, PARM_PLUGIN, 0);
  consolestate.setactivevalue(SRC_UI, PARM_PLUGIN, 0, 0);
}

}  // namespace

void SYSPAGES::showippage() {
  const NETREAD before = netread(netrecord());
  CONSOLEADAPTER adapter;
  if (before.adapter) adapter = consoleadapter(before.dhcp);
  {
    COREHOLD hold;
    SCOPEDLOCK page(netpagelock);
    // Another thread may have changed the record since: read what it needs now.
    const NETREAD now = netread(netrecord());
    if ((now.adapter && !before.adapter) || (now.dhcp && !before.dhcp)) adapter = consoleadapter(now.dhcp);
    const bool connected = core.networkusable.load(std::memory_order_acquire) != 0;
    NETPAGE shown;
    std::string message;
    withnetrecord([&](NETPAGE& r) {
      message = takeadapter(r, adapter, connected);
      shown = r;
    });
    drawnetpage(core, shown, message);
  }
  showhostaddress(core);
}
