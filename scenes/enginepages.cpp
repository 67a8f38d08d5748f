// The engine connection page, the DAW chooser rows and the engine select page.
//
// The discovered-DAW table is copied under the console lock (the discovery pass rewrites its
// texts under it) and drawn from the copy; the page objects are written under the console
// lock afterwards. The Coexistence key and the build profiles are read with no lock held.
#include <arpa/inet.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/aobject.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/utilityjob.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/outside.h"
#include "objects/pages.h"
#include "platform/registry.h"
#include "scenes/syspages.h"

namespace {

constexpr int T_TITLE = typeofpath("DIALOGPAGE/TITLE");
constexpr int T_STAGE = typeofpath("DIALOGPAGE/CONNECTSTAGE");
constexpr int T_PROGRESS = typeofpath("DIALOGPAGE/PROGRESS");
constexpr int T_DIALOGESCAPE = typeofpath("DIALOGPAGE/ESCAPE");
constexpr int T_SLOT = typeofpath("ENGINEPAGE/SLOT");
constexpr int T_ASG = typeofpath("ENGINEPAGE/ASG");
constexpr int T_RESTART = typeofpath("ENGINEPAGE/RESTART");
constexpr int T_CHOOSER = typeofpath("ENGINEPAGE/CHOOSER");
constexpr int T_DAWS = typeofpath("ENGINEPAGE/DAWS");
constexpr int T_DAWS2 = typeofpath("ENGINEPAGE/DAWS2");
constexpr int T_SYSESCAPE = typeofpath("SYSPAGE/ESCAPE");
constexpr int T_OTHERLABELS = typeofpath("SELECT/LABELS/OTHER");

constexpr const char* COEXKEY = "Software\\Korvo AV Tesk\\Coexistence";
constexpr int COEXSLOTS = 4;   // KEY0 .. KEY3 at most
constexpr int STAGEROWS = 10;  // connection stages 0 .. 9
constexpr int DAWTEXT_MAX = 1024;
constexpr int SKIN_WORDED = 2;  // the skin whose current-DAW text is a sentence

// What a page shows of one discovered DAW, copied out of the table.
struct SHOWNDAW {
  uint32_t address = 0;
  uint8_t mac[6] = {};
  uint32_t types = 0;
  bool samesubnet = false;
  bool recent = false;
  std::string host, engine, description;
};

// The table's entries in use, copied under the console lock; recent as of counter time now.
std::vector<SHOWNDAW> copydaws(int64_t now) {
  std::vector<SHOWNDAW> out;
  COREHOLD hold;
  const int count = consolestate.dawcount < 0 ? 0
                    : consolestate.dawcount > DAWTABLE_SIZE ? DAWTABLE_SIZE
                                                            : consolestate.dawcount;
  out.resize(size_t(count));
  for (int i = 0; i < count; i++) {
    const DAWENTRY& e = consolestate.dawtable[i];
    SHOWNDAW& s = out[size_t(i)];
    s.address = e.address;
    std::memcpy(s.mac, e.physical, 6);
    s.types = e.types;
    s.samesubnet = e.samesubnet != 0;
    s.recent = e.isrecent(now);
    s.host = static_cast<const char*>(e.host);
    s.engine = static_cast<const char*>(e.label);
    s.description = static_cast<const char*>(e.connection);
  }
  return out;
}

std::string dotted(uint32_t address) {
  uint8_t b[4];
  std::memcpy(b, &address, 4);
  char text[20];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

// A dotted address as the core keeps it (network byte order); 0 for anything else.
uint32_t parseaddress(const char* text) {
  in_addr a{};
  return text != nullptr && inet_pton(AF_INET, text, &a) == 1 ? a.s_addr : 0;
}

const char* ownbuild() { return buildname != nullptr ? buildname : ""; }

// The build chosen on the engine select page, as a copy of its own.
std::string chosenbuild() {
  const ASTRING copy = consolestate.enginebuild;
  return static_cast<const char*>(copy);
}

// The program-code bit of a build: 1 << the index of its code (the text after its first
// '_') in the program-code list; 0 for a build without a listed code.
uint32_t programbit(const std::string& build) {
  const size_t bar = build.find('_');
  if (bar == std::string::npos) return 0;
  const std::string code = build.substr(bar + 1);
  for (int i = 0; i < PROGRAMCODES; i++) {
    if (strcasecmp(code.c_str(), PROGRAMFILES[i].code) == 0) return uint32_t(1) << i;
  }
  return 0;
}

// The DAW a build drives: the display name of the first engine kind built under that name
// (compared without regard to case); empty for any other name.
std::string dawnameof(const std::string& build) {
  for (int k = 0; k < ENGINEKINDS; k++) {
    const ENGINEKINDNAMES* names = enginekindnames(k);
    if (names != nullptr && strcasecmp(names->build, build.c_str()) == 0) return enginedisplayof(k);
  }
  return {};
}

// SETUP/DAWIP of a build's profile as an address, 0 when missing or unreadable.
uint32_t storeddawip(const std::string& build) {
  const ASTRING text = getsetting(build.c_str(), "SETUP", "DAWIP");
  return parseaddress(text);
}

void label(AOBJECT* o, const char* text, char letter = 0, CHANGE_SOURCE source = SRC_UI) {
  if (o != nullptr) o->setlabeltext(source, text, letter);
}
void viewstate(AOBJECT* o, int32_t state, CHANGE_SOURCE source = SRC_UI) {
  if (o != nullptr) o->setviewstate(source, state);
}

std::string lowered(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The slots' Coexistence letters: 'A' + k for the first KEYk naming the slot's program, else
// a blank; empty when the key cannot be opened (the letters then stay as they are).
std::vector<std::string> coexistenceletters(const std::vector<std::string>& programs) {
  plat::REGKEY coex;
  if (!coex.open(COEXKEY)) return {};
  int max = 2;
  std::string text;
  uint32_t dword = 0;
  if (coex.getstring("MaxEngines", text) && !text.empty()) {
    max = decimal32(text.substr(0, DAWTEXT_MAX).c_str());
  } else if (coex.getdword("MaxEngines", dword)) {
    max = dword > uint32_t(COEXSLOTS) ? COEXSLOTS : int(dword);
  }
  if (max <= 1) max = 0;
  if (max > COEXSLOTS) max = COEXSLOTS;
  std::vector<std::string> keys;
  for (int k = 0; k < max; k++) {
    std::string key;
    if (!coex.getstring("KEY" + std::to_string(k), key)) key.clear();
    keys.push_back(lowered(key));
  }
  std::vector<std::string> out;
  for (const std::string& program : programs) {
    std::string letter = " ";
    for (int k = 0; k < max; k++) {
      if (!program.empty() && keys[size_t(k)] == lowered(program)) {
        letter = std::string(1, char('A' + k));
        break;
      }
    }
    out.push_back(letter);
  }
  return out;
}

}  // namespace

void SYSPAGES::showconnectpage() {
  const uint32_t address = core.dawip.load(std::memory_order_acquire);
  const std::vector<SHOWNDAW> daws = copydaws(actionclock());
  const SHOWNDAW* entry = nullptr;
  if (address != 0) {
    for (const SHOWNDAW& d : daws) {
      if (d.recent && d.address == address) {
        entry = &d;
        break;
      }
    }
  }
  const ASTRING hostcopy = core.getenginehostname();
  const std::string host = static_cast<const char*>(hostcopy);
  const bool netconnected = core.networkusable.load() != 0;
  const uint32_t ownbit = programbit(ownbuild());
  ENGINE_IFACE* engine = core.engine.load(std::memory_order_acquire);
  const int status = engine != nullptr ? engine->status() : -1;

  char row1[100] = "";
  if (address != 0) {
    if (entry != nullptr)
      std::snprintf(row1, sizeof row1, "%.40s (%.40s)", entry->host.c_str(), dotted(address).c_str());
    else
      std::snprintf(row1, sizeof row1, "??? (%.40s)", dotted(address).c_str());
  }
  char row2[64];
  std::snprintf(row2, sizeof row2, "%.30s discovered", host.empty() ? "No DAW" : host.c_str());

  struct STAGE {
    const char* text;
    int state;
  };
  // Rows 7 and 8 by the engine's connection stage; another stage leaves them.
  static constexpr STAGE LINKSTAGES[4][2] = {
      {{"Connection initiated", 2}, {"Synchronising", 2}},
      {{"Connection initiated", 0}, {"Synchronising..", 2}},
      {{"Connection complete", 0}, {"Synchronising...", 0}},
      {{"Connection complete", 0}, {"Synchronised", 0}},
  };

  COREHOLD hold;
  label(core.getobject(T_TITLE), "Connecting to Engine");
  AOBJECT* rows[STAGEROWS];
  for (int i = 0; i < STAGEROWS; i++) rows[i] = core.getobject(T_STAGE, i);
  viewstate(rows[0], address != 0 ? 0 : 2);
  label(rows[1], row1);
  label(rows[2], row2);
  viewstate(rows[2], host.empty() ? 2 : 0);
  label(rows[3], "Network connected");
  viewstate(rows[3], netconnected ? 0 : 2);
  label(rows[4], "Net Korvo detected");
  viewstate(rows[4], entry != nullptr ? 0 : 2);
  label(rows[5], "Subnet compatible");
  viewstate(rows[5], entry != nullptr && entry->samesubnet ? 0 : 2);
  label(rows[6], "DAW Application installed");
  viewstate(rows[6], entry != nullptr && (entry->types & ownbit) != 0 ? 0 : 2);
  if (status >= 0 && status <= 3) {
    for (int k = 0; k < 2; k++) {
      label(rows[7 + k], LINKSTAGES[status][k].text);
      viewstate(rows[7 + k], LINKSTAGES[status][k].state);
    }
  }
  label(rows[9], "");
  if (AOBJECT* bar = core.getobject(T_PROGRESS, 0)) bar->setvisible(true, nullptr);
  label(core.getobject(T_DIALOGESCAPE), "Ignore");
}

void SYSPAGES::showdawlist() {
  const std::string build = chosenbuild();
  const bool same = strcasecmp(build.c_str(), ownbuild()) == 0;
  const uint32_t stored = storeddawip(build);
  const int choice = dawchoiceof(build.c_str());
  const uint32_t bit = programbit(build);
  const std::string dawname = dawnameof(build);
  const bool showaddresses = consoleoptions.showdawips != 0;
  const std::vector<SHOWNDAW> daws = copydaws(actionclock());

  COREHOLD hold;
  const int rows = core.countobjects(T_DAWS);
  size_t next = 0;
  for (int j = 0; j < rows; j++) {
    const SHOWNDAW* entry = nullptr;
    if (choice != 2) {
      for (; next < daws.size() && entry == nullptr; next++) {
        const SHOWNDAW& d = daws[next];
        if ((d.types & bit) != 0 && d.recent) entry = &d;
      }
    }
    std::string hosttext, detail;
    if (entry != nullptr) {
      hosttext = entry->host;
      if (showaddresses) {
        char text[64];
        std::snprintf(text, sizeof text, "%.10s %s %2.2x%2.2x%2.2x%2.2x%2.2x%2.2x", entry->engine.c_str(),
                      dotted(entry->address).c_str(), entry->mac[0], entry->mac[1], entry->mac[2],
                      entry->mac[3], entry->mac[4], entry->mac[5]);
        detail = text;
      } else {
        detail = entry->engine;
        if (!entry->description.empty()) detail += " : " + entry->description;
        if (detail.size() > DAWTEXT_MAX) detail.resize(DAWTEXT_MAX);
      }
    }
    // An empty row is never the stored DAW, even when no DAW is stored.
    const bool isstored = entry != nullptr && entry->address == stored;
    int state = 0;
    if (choice == 0) state = same && isstored ? 3 : 1;
    if (choice == 1) state = isstored ? 2 : 0;
    for (int list = 0; list < 2; list++) {
      auto* row = dynamic_cast<AOBJECT_DAW*>(core.getobject(list == 0 ? T_DAWS : T_DAWS2, j));
      if (row == nullptr) continue;
      row->address = entry != nullptr ? entry->address : 0;
      if (entry != nullptr)
        std::memcpy(row->mac, entry->mac, 6);
      else
        std::memset(row->mac, 0, 6);
      row->changetext(list == 0 ? hosttext.c_str() : detail.c_str(), SRC_UI);
      row->setviewstate(SRC_UI, state);
    }
  }
  const int keys = core.countobjects(T_CHOOSER);
  for (int k = 0; k < keys; k++) viewstate(core.getobject(T_CHOOSER, k), k == choice ? 2 : 0);
  label(core.getobject(T_OTHERLABELS, 0), dawname.c_str(), 'U');
}

void SYSPAGES::showenginepage(int source) {
  const CHANGE_SOURCE src = CHANGE_SOURCE(source);
  CONSOLESTATE& cs = consolestate;
  const std::string build = chosenbuild();
  const bool same = strcasecmp(build.c_str(), ownbuild()) == 0;
  const uint32_t bit = programbit(build);
  const std::string dawname = dawnameof(build);
  const int choice = dawchoiceof(build.c_str());
  const uint32_t address = same && choice == 2 ? core.dawip.load(std::memory_order_acquire) : storeddawip(build);
  const std::vector<SHOWNDAW> daws = copydaws(actionclock());

  // The slots' program names (their label text cut at the first '.').
  std::vector<std::string> programs;
  {
    COREHOLD hold;
    const int slots = core.countobjects(T_SLOT);
    for (int i = 0; i < slots; i++) {
      const std::string file = engineslotfile(core.getobject(T_SLOT, i));
      programs.push_back(file.substr(0, file.find('.')));
    }
    cs.dawmask = int32_t(bit);
    cs.dawchoice[0] = dawname.c_str();
  }
  const std::vector<std::string> letters = coexistenceletters(programs);

  const SHOWNDAW* entry = nullptr;
  if (choice != 2) {
    for (const SHOWNDAW& d : daws) {
      if (d.recent && (d.types & bit) != 0 && d.address == address) {
        entry = &d;
        break;
      }
    }
  }
  const bool worded = workingconfig.skin == SKIN_WORDED;
  char current[300];
  const char* form = worded ? "Currently set to %.256s" : "(%.256s)";
  if (entry != nullptr)
    std::snprintf(current, sizeof current, form, entry->host.c_str());
  else if (same || choice != 2)
    std::snprintf(current, sizeof current, form, dotted(address).c_str());
  else if (worded)
    std::snprintf(current, sizeof current, "Currently FIXED");
  else
    std::snprintf(current, sizeof current, "(%.256s)", "FIXED");

  COREHOLD hold;
  // No slot chosen yet: the slot of the chosen build (this build when the page opens).
  if (cs.engineslot < 0) {
    for (size_t i = 0; i < programs.size(); i++) {
      if (!programs[i].empty() && strcasecmp(programs[i].c_str(), build.c_str()) == 0) {
        cs.engineslot = int32_t(i);
        break;
      }
    }
  }
  for (size_t i = 0; i < programs.size(); i++)
    viewstate(core.getobject(T_SLOT, int(i)), int(i) == cs.engineslot ? 2 : 0, src);
  AOBJECT* restart = core.getobject(T_RESTART);
  label(restart, same ? "Restart" : "Switch to this Engine");
  viewstate(restart, same ? 1 : 2);
  label(core.getobject(T_SYSESCAPE), "");
  label(core.getobject(T_CHOOSER, 0), current, 'A');
  for (size_t i = 0; i < letters.size(); i++) label(core.getobject(T_ASG, int(i)), letters[i].c_str());
}
