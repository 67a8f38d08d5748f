// The engine programs' keys: the coexistence keys that hand the surface to another build,
// the engine select page's slots and restart, the log-on entry of the console program, the
// DAW chooser and the DAW list entries, the configuration pages' section, reset and leave,
// and the console network page with its one record and its apply. Key's thread; no console
// lock is held while the registry or the settings are written.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "behaviour/keywalk.h"
#include "behaviour/outsidekeys.h"
#include "config/treeitem.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/optionshow.h"
#include "objects/outside.h"
#include "objects/pages.h"
#include "platform/registry.h"

using namespace keywalk;

namespace {

constexpr const char* COEXKEY = "Software\\Korvo AV Tesk\\Coexistence";
// The console program's own value of the Run key and the longest command read from it.
constexpr const char* RUNVALUE = "Tesk";
constexpr size_t RUNVALUE_MAX = 4096;
constexpr int T_LIBKEY = typeofpath("ANCIL/UPPER/LIBRARY/KEY");
constexpr int T_LIBLED = typeofpath("ANCIL/UPPER/LIBRARY/LED");
constexpr int T_SLOT = typeofpath("ENGINEPAGE/SLOT");
constexpr int T_DAWS = typeofpath("ENGINEPAGE/DAWS");

const char* ownbuild() { return buildname != nullptr ? buildname : ""; }

std::string dotted(uint32_t address) {
  uint8_t b[4];
  std::memcpy(b, &address, 4);
  char text[20];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

// The text of the configuration item of the slot's first label binding (one whose condition
// holds for the element); empty without one.
std::string slottext(AOBJECT* slot) {
  for (SUBOBJECT* b = slot != nullptr ? slot->subobjects : nullptr; b != nullptr; b = b->next) {
    if (dynamic_cast<SUBOBJECT_VIEW_LABEL*>(b) == nullptr || b->item == nullptr) continue;
    // A label whose condition fails for this element is not the element's.
    if (const EXPRNODE* cond = b->item->expression(ATTR_COND); cond != nullptr && slot->evalint(cond) == 0) continue;
    const char* text = b->item != nullptr ? b->item->text(ATTR_ID) : nullptr;
    return text != nullptr ? std::string(text).substr(0, 1023) : std::string();
  }
  return {};
}

// The text cut at its first '.'.
std::string cutatdot(const std::string& text) { return text.substr(0, text.find('.')); }

// A plain file name: letters, digits, '_', '-' and '.', not empty, not "." or "..".
bool plainname(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

void signaladdress(uint32_t address) {
  if (thecore == nullptr) return;
  thecore->dawip.store(address, std::memory_order_release);
  thecore->corethreads.engineipevent.set();
}

void saveparms() {
  if (outsidehooks().saveparms != nullptr) outsidehooks().saveparms();
}

// ---- Coexistence ----

// Library keys 12 to 15: the build of the slot takes the surface over at once.
void coexistence(AOBJECT* key, int32_t, CHANGE_SOURCE) {
  const OUTSIDEHOOKS& hooks = outsidehooks();
  if (hooks.isactive == nullptr || !hooks.isactive()) return;
  const int slot = (key->parent != nullptr ? key->parent->index : 0) - 12;
  if (slot < 0 || slot > 3) return;
  plat::REGKEY coex;
  if (!coex.open(COEXKEY)) return;
  std::string text;
  int max = 2;
  if (coex.getstring("MaxEngines", text) && !text.empty()) max = decimal32(text.substr(0, 1024).c_str());
  if (max <= 1 || slot >= max) return;
  std::string target;
  if (!coex.getstring("KEY" + std::to_string(slot), target) || target.empty() || target == ownbuild()) return;
  for (int i = 0; i < 4; ++i) {
    std::string name;
    if (coex.getstring("KEY" + std::to_string(i), name) && name == ownbuild()) {
      if (AOBJECT* led = object(T_LIBLED, 12 + i)) led->change(2, SRC_UI);
    }
  }
  setautostartengine(target.c_str());
  if (hooks.giveaway != nullptr) hooks.giveaway();
  std::string positions;
  for (int g = 1; g < HW_GROUPS; ++g) {
    char pair[24];
    std::snprintf(pair, sizeof pair, "%d=%d ", g, thecore != nullptr ? int(thecore->groupunit[g].load()) : 0);
    positions += pair;
  }
  coex.setstring("HWPositions", positions);
  // From this write on the other build may take over: it finds the positions and a free
  // mutex.
  coex.setstring("NextEngine", target);
}

void engineslot(AOBJECT* key, int32_t, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const std::string name = cutatdot(slottext(key));
  int held = -1;
  for (int n = 12; n <= 15 && held < 0; ++n) {
    if (valueof(object(T_LIBKEY, n)) != 0) held = n - 12;
  }
  if (held >= 0) {
    if (!name.empty()) {
      plat::REGKEY coex;
      if (!coex.open(COEXKEY)) return;
      coex.setstring("KEY" + std::to_string(held), name);
      for (int j = 0; j < 4; ++j) {
        std::string other;
        if (j != held && coex.getstring("KEY" + std::to_string(j), other) &&
            strcasecmp(other.c_str(), name.c_str()) == 0)
          coex.setstring("KEY" + std::to_string(j), "");
      }
    }
    pageops().draw(DRAW_ENGINEPAGE, 0, source);
    if (outsidehooks().showcoexkeys != nullptr) outsidehooks().showcoexkeys();
    return;
  }
  cs.engineslot = key->index;
  cs.enginebuild = name.c_str();
  pageops().draw(DRAW_ENGINEPAGE, 0, source);
}

void enginerestart(AOBJECT*, int32_t, CHANGE_SOURCE) {
  CONSOLESTATE& cs = consolestate;
  AOBJECT* slot = cs.engineslot >= 0 ? object(T_SLOT, cs.engineslot) : nullptr;
  if (slot == nullptr) return;
  opendialog(60);
  outsideclock().wait(1000);
  const std::string text = slottext(slot);
  // The program's name as the slot shows it, cut at the first '.' when it has one: the
  // programs of this platform carry no extension.
  const std::string name = cutatdot(text);
  bool allowed = false;
  if (!name.empty()) {
    if (strcasecmp(name.c_str(), ownbuild()) == 0) {
      allowed = true;  // this program restarts itself
    } else {
      // Probed without taking it: a brief take would make that program, starting at this
      // moment, find its mutex held and end.
      const std::string mutex = "Korvo A/V Tesk Unique Engine Instance " + name;
      const OUTSIDEHOOKS& hooks = outsidehooks();
      allowed = hooks.mutexheld != nullptr && !hooks.mutexheld(mutex.c_str());
    }
  }
  if (!allowed) {
    cs.engineslot = -1;
    opendialog(61);
    return;
  }
  setautorun(text.c_str());
  plat::REGKEY coex;
  if (coex.open(COEXKEY)) coex.setdword("Restart", 1);
  cs.changeset(-1);
  if (outsidehooks().closeunasked != nullptr) outsidehooks().closeunasked();
}

// ---- DAW choice ----

void chooser(AOBJECT* key, int32_t, CHANGE_SOURCE) {
  CONSOLESTATE& cs = consolestate;
  if (cs.page != PAGE_DAWCHOOSER) {
    gotostate(PAGE_DAWCHOOSER);
    return;
  }
  const int n = key->index;
  const char* build = cs.enginebuild;
  if (strcasecmp(build != nullptr ? build : "", ownbuild()) == 0 && consoleoptions.dawchoice != n) {
    uint32_t address;
    {
      SCOPEDLOCK hold(parmlock);
      consoleoptions.dawchoice = n;
      address = n == 2 ? consoleoptions.engineip : consoleoptions.dawip;
    }
    saveparms();
    signaladdress(address);
  }
  char text[16];
  std::snprintf(text, sizeof text, "%d", n);
  putsetting(build, "SETUP", "DAWCHOICE", text);
  pageops().draw(DRAW_DAWLIST, 0, SRC_UI);
}

// ---- Configuration pages ----

void configsection(AOBJECT* key, int32_t, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int i = key->index;
  if (i < 0 || i >= 7) return;
  // A new section starts at its first row (step 1 from row 0); the section shown already keeps
  // the row the user was on (step 0), as a step would move him off it.
  int step = 0;
  if (i != cs.configpage[0]) {
    cs.configpage[1] = 0;
    cs.configpage[0] = i;
    step = 1;
  }
  cs.page = PAGE_CONFIGURE;
  cs.fmode = PAGE_CONFIGURE;
  pageops().draw(DRAW_CONFIGPAGE, step, source);
  pageops().showpage(pagerow(PAGE_CONFIGURE).view);
}

void configreset(AOBJECT*, int32_t, CHANGE_SOURCE source) {
  const SHELLHOOKS* hooks = shellhooks();
  const int row = consolestate.configpage[1];
  int type = 0;
  if (hooks != nullptr && hooks->getparm != nullptr) hooks->getparm(row, nullptr, &type, nullptr, nullptr, nullptr, nullptr);
  if (type == 8 && hooks->setparm != nullptr) {
    for (int octet = 0; octet < 4; ++octet) hooks->setparm(row, 0.0, octet);
  }
  pageops().draw(DRAW_CONFIGPAGE, 0, source);
}

// BACK on the configuration page keeps the edits; the dispatcher then shows the selection.
void configleave(AOBJECT*, int32_t, CHANGE_SOURCE) {
  editedconfig.savecommon();
  if (dawchoiceof(ownbuild()) == 2) signaladdress(consoleoptions.engineip);
  const ENGINEGUID kept = workingconfig.engineguid;
  editedconfig.derive();
  showconsoleoptions();
  // The engine type cannot be changed to one this build does not support.
  if (configurationcheck(editedconfig) != nullptr) {
    editedconfig.engineguid = kept;
    editedconfig.derive();
  }
  saveparms();
}

// ---- The console network page ----

std::mutex netlock;

// UP on the network page: the edited settings go to the apply program, once per edit and
// not again for 30 s after an apply.
void networkapply(AOBJECT*, int32_t, CHANGE_SOURCE) {
  if (thecore == nullptr) return;
  NETPAGE settings;
  bool go = false;
  withnetrecord([&](NETPAGE& r) {
    if (r.edited == 0 || r.applied != 0 || r.applying != 0) return;
    if (r.dhcp == 0 && r.gateway[0] == 0 && r.gateway[1] == 0 && r.gateway[2] == 0 && r.gateway[3] == 0) {
      std::memcpy(r.gateway, r.address, 3);
      r.gateway[3] = 254;
    }
    settings = r;
    r.dhcp = 0;
    std::memset(r.address, 0, 4);
    static constexpr uint8_t mask[4] = {255, 255, 255, 0};
    std::memcpy(r.mask, mask, 4);
    r.applying = 1;
    go = true;
  });
  if (!go) return;
  std::vector<std::string> args = netapplycommand();
  std::string text;
  if (settings.dhcp != 0) {
    args.push_back("dhcp");
    text = "dhcp";
  } else {
    uint32_t a, m, g;
    std::memcpy(&a, settings.address, 4);
    std::memcpy(&m, settings.mask, 4);
    std::memcpy(&g, settings.gateway, 4);
    for (const std::string& word : {std::string("static"), dotted(a), dotted(m), dotted(g)}) {
      args.push_back(word);
      text += (text.empty() ? "" : " ") + word;
    }
  }
  if (!thecore->startutilityjob(UTILJOB_COMMAND, text.c_str(), args)) {
    // Not applied (the Utility Thread took no job, said on the errors page): the edit comes
    // back as it was, to be applied again, and the page shows it so.
    trace("Network settings not applied: %s", text.c_str());
    withnetrecord([&settings](NETPAGE& r) {
      settings.applying = 0;
      r = settings;
    });
    pageops().draw(DRAW_IPPAGE, 0, SRC_UI);
    return;
  }
  trace("Network settings applied: %s", text.c_str());
  const int64_t now = actionclock();
  withnetrecord([now](NETPAGE& r) {
    r.loaded = 0;
    r.applytime = now;
    r.applied = 1;
  });
  pageops().draw(DRAW_IPPAGE, 0, SRC_UI);
  withnetrecord([](NETPAGE& r) { r.applying = 0; });
}

// The program folder of a Run entry's command: up to and with the separator before the
// program it names (up to ".exe" when the command has one, else its first word or its
// quoted first word); npos when the program is named without a folder.
size_t programfolderend(const std::string& data) {
  std::string lower = data;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  const bool quoted = !data.empty() && data[0] == '"';
  size_t end = lower.find(".exe");
  if (end == std::string::npos) {
    end = quoted ? data.find('"', 1) : data.find(' ');
    if (end == std::string::npos) end = data.size();
  }
  const size_t slash = data.find_last_of("/\\", end == 0 ? 0 : end - 1);
  return slash == std::string::npos ? std::string::npos : slash + 1;
}

// The program name without ".exe"; empty when it is not a plain file name.
std::string bareprogram(std::string program) {
  if (program.size() > 4 && strcasecmp(program.c_str() + program.size() - 4, ".exe") == 0)
    program.resize(program.size() - 4);
  if (!plainname(program)) {
    trace("Autostart entry not changed: %.64s is no program name", program.c_str());
    return {};
  }
  return program;
}

// The Run key's console entry gets the program in the folder of the one it names now.
void rewriteautostart(const std::string& build) {
  const std::string program = bareprogram(build);
  if (program.empty()) return;
  plat::REGKEY run;
  if (!run.open(plat::RUNKEYPATH)) return;
  for (const plat::REGVALUE& value : run.values()) {
    if (value.type != plat::REGTYPE::SZ) continue;
    const std::string data(value.data.begin(), value.data.end());
    std::string lower = data;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("tesk") == std::string::npos) continue;
    const bool quoted = !data.empty() && data[0] == '"';
    const size_t folder = programfolderend(data);
    // With no folder the old command is dropped, not kept in front: the build's name glued
    // onto the old program's would start neither.
    const std::string kept = folder == std::string::npos ? (quoted ? "\"" : "") : data.substr(0, folder);
    run.setstring(value.name, kept + program + (quoted ? "\"" : ""));
    return;
  }
}

}  // namespace

void setautostartengine(const char* build) { rewriteautostart(build != nullptr ? build : ""); }

void setautorun(const char* program) {
  const std::string bare = bareprogram(program != nullptr ? program : "");
  if (bare.empty()) return;
  plat::REGKEY run;
  if (!run.open(plat::RUNKEYPATH)) return;
  std::string data;
  if (!run.getstring(RUNVALUE, data) || data.size() > RUNVALUE_MAX) return;  // never created
  const size_t folder = programfolderend(data);
  if (folder == std::string::npos) return;  // no folder to keep
  const bool quoted = !data.empty() && data[0] == '"';
  run.setstring(RUNVALUE, data.substr(0, folder) + bare + (quoted ? "\"" : ""));
}

std::string engineslotfile(AOBJECT* slot) { return slottext(slot); }

int dawchoiceof(const char* build) {
  plat::REGKEY key;
  if (!key.open(std::string("Software\\Korvo AV Tesk\\") + (build != nullptr ? build : "") + "\\SETUP")) return 0;
  std::string text;
  uint32_t dword = 0;
  long n = 0;
  if (key.getstring("DAWCHOICE", text)) {
    if (text.empty()) return 0;
    n = std::atol(text.substr(0, 16).c_str());
  } else if (key.getdword("DAWCHOICE", dword)) {
    n = long(dword > 2 ? 2 : dword);
  }
  return n < 0 ? 0 : n > 2 ? 2 : int(n);
}

NETPAGE netrecord() {
  std::lock_guard<std::mutex> hold(netlock);
  return thecore != nullptr ? thecore->netpage : NETPAGE{};
}

bool editnetrecord(const std::function<bool(NETPAGE&)>& edit) {
  std::lock_guard<std::mutex> hold(netlock);
  if (thecore == nullptr || !edit(thecore->netpage)) return false;
  thecore->netpage.edited = 1;
  return true;
}

void withnetrecord(const std::function<void(NETPAGE&)>& fn) {
  std::lock_guard<std::mutex> hold(netlock);
  if (thecore != nullptr) fn(thecore->netpage);
}

// A DAW list entry: with the manual choice, the entry's DAW becomes the chosen build's DAW.
bool AOBJECT_DAW::change(int32_t value, CHANGE_SOURCE) {
  if (type != T_DAWS || value == 0) return false;
  // The row's text, address and MAC as one drawing of the list left them (the list is
  // redrawn under the console lock by the discovery pass too).
  ASTRING text;
  uint32_t entry = 0;
  uint8_t physical[6];
  {
    COREHOLD hold;
    text = gettext();
    entry = address.load();
    std::memcpy(physical, mac, 6);
  }
  const char* t = text;
  if (t == nullptr || *t == 0) return false;
  const char* build = consolestate.enginebuild;
  if (build == nullptr) build = "";
  if (dawchoiceof(build) != 1) {
    trace("not manual breal");
    return false;
  }
  if (strcasecmp(build, ownbuild()) == 0 && thecore != nullptr && thecore->dawip.load() != entry) {
    signaladdress(entry);
    {
      SCOPEDLOCK hold(parmlock);
      consoleoptions.dawip = entry;
      consoleoptions.dawmac = 0;
      std::memcpy(&consoleoptions.dawmac, physical, 6);
    }
    saveparms();
    thecore->setstatus(11, dotted(entry).c_str(), 1);
  }
  char mactext[24];
  std::snprintf(mactext, sizeof mactext, "%2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x", physical[0], physical[1],
                physical[2], physical[3], physical[4], physical[5]);
  putsetting(build, "SETUP", "DAWIP", dotted(entry).c_str());
  putsetting(build, "SETUP", "DAWMAC", mactext);
  pageops().draw(DRAW_DAWLIST, 0, SRC_UI);
  return true;
}

void installenginekeys() {
  actionjobs[JOB_COEXISTENCE] = coexistence;
  actionjobs[JOB_ENGINESLOT] = engineslot;
  actionjobs[JOB_ENGINERESTART] = enginerestart;
  actionjobs[JOB_ENGINECHOOSER] = chooser;
  actionjobs[JOB_CONFIGSECTION] = configsection;
  actionjobs[JOB_CONFIGRESET] = configreset;
  actionjobs[JOB_CONFIGLEAVE] = configleave;
  actionjobs[JOB_NETWORKAPPLY] = networkapply;
}
