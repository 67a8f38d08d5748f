// The monitor program's work (ardweil/monitor.h).
#include "ardweil/monitor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "foundation/numtext.h"
#include "platform/desktop.h"
#include "platform/registry.h"

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower is undefined for a negative char, which a byte above 127 would be
  // where char is signed.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool sameletters(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// The registry helpers of the monitor: reads give "" or 0 for anything missing, writes
// create the key.
std::string getstring(const char* key, const char* value) {
  plat::REGKEY k;
  std::string out;
  if (!k.open(key) || !k.getstring(value, out)) out.clear();
  return out;
}
// A missing value and a stored 0 look the same here, so a setting whose default is not 0 has to be
// read directly, as start does for TASKHIDE.
uint32_t getdword(const char* key, const char* value) {
  plat::REGKEY k;
  uint32_t out = 0;
  if (!k.open(key) || !k.getdword(value, out)) out = 0;
  return out;
}
void setstring(const char* key, const char* value, std::string_view text) {
  plat::REGKEY k;
  if (k.create(key)) k.setstring(value, text);
}
void setdword(const char* key, const char* value, uint32_t v) {
  plat::REGKEY k;
  if (k.create(key)) k.setdword(value, v);
}
// Writes the text when it differs; true when written.
bool syncstring(const char* key, const char* value, const std::string& want) {
  // A missing value reads as "", so wanting "" from a missing value writes nothing and reports no
  // change.
  if (getstring(key, value) == want) return false;
  setstring(key, value, want);
  return true;
}

// No text gives 2; a number is clamped to 1..4, so "0" gives 1 and "9" gives 4.
int maxenginesof(const std::string& text) {
  if (text.empty()) return 2;
  return std::clamp(decimal32(text.c_str()), 1, 4);
}

constexpr const char* MONITORMUTEX = "Korvo A/V Ardweil Unique Instance";

}  // namespace

// The word must be given in lower case, because only the entry's text is lowered before the
// search. The first matching text entry wins, and name and data stay untouched when there is none.
bool findrunentry(std::string_view word, std::string* name, std::string* data) {
  plat::REGKEY run;
  if (!run.open(plat::RUNKEYPATH)) return false;
  for (const plat::REGVALUE& v : run.values()) {
    if (v.type != plat::REGTYPE::SZ) continue;
    std::string text(v.data.begin(), v.data.end());
    if (text.size() > 2048) text.resize(2048);
    if (lower(text).find(word) == std::string::npos) continue;
    if (name) *name = v.name;
    if (data) *data = text;
    return true;
  }
  return false;
}

// Takes the three characters before the first ".exe", in upper case: an entry ending in
// tesk_abc.exe gives "ABC". Empty when there is no entry or it has neither form of the name.
std::string runentrycode() {
  std::string data;
  if (!findrunentry("tesk", nullptr, &data)) return {};
  const std::string low = lower(data);
  size_t exe = low.find(".exe");
  if (exe == std::string::npos) {
    // the program under its bare build name: "tesk_" and three letters ending the file
    const size_t at = low.rfind("tesk_");
    if (at == std::string::npos) return {};
    // "tesk_" is five characters and the code three, so at + 8 is just past the name. Only the end
    // of the text, a quote or a space may follow; a longer name is refused.
    exe = at + 8;
    if (exe > low.size() || (exe < low.size() && low[exe] != '"' && low[exe] != ' ')) return {};
  }
  if (exe < 3) return {};
  std::string code = data.substr(exe - 3, 3);
  for (char& c : code) c = char(std::toupper(static_cast<unsigned char>(c)));
  return code;
}

// Keeps whatever stands before the first "tesk", an opening quote included, and puts the new file
// name after it. Anything that followed the old name, such as arguments, is dropped.
bool setrunentry(const char* file) {
  std::string name, data;
  if (!findrunentry("tesk", &name, &data)) return false;
  const size_t at = lower(data).find("tesk");
  std::string folder = data.substr(0, at);
  std::string chosen = file;
  // The program may be installed under its bare name: keep the entry naming a file that is there.
  std::string path = folder;
  while (!path.empty() && (path[0] == '"' || path[0] == '\'')) path.erase(0, 1);
  // The error code overload keeps a failed file check from throwing; it then counts as a file that
  // is not there.
  std::error_code ec;
  if (chosen.size() > 4 && sameletters(chosen.substr(chosen.size() - 4), ".exe") &&
      !std::filesystem::exists(path + chosen, ec) &&
      std::filesystem::exists(path + chosen.substr(0, chosen.size() - 4), ec))
    chosen.resize(chosen.size() - 4);
  std::string text = folder + chosen;
  // The opening quote came along with the folder, but the closing one was cut off with the old
  // name.
  if (!data.empty() && data[0] == '"') text += '"';
  plat::REGKEY run;
  return run.open(plat::RUNKEYPATH) && run.setstring(name, text);
}

MONITOR::MONITOR(MONITORHOST& h, std::string v, std::string scheme)
    : host(h), version(std::move(v)), schemecommand(std::move(scheme)) {}

bool MONITOR::start() {
  // The mutex comes before any registry access, so a second copy returns without having changed a
  // setting.
  if (!own.take(plat::mutexfilename(MONITORMUTEX).c_str())) return false;
  for (SLOT& s : slots) s.autostart = true;
  plat::REGKEY mon;
  uint32_t v = 1;
  // Hidden unless a stored 0 says otherwise: a missing key or value also gives true.
  taskhide = !(mon.open(MONITORKEY) && mon.getdword("TASKHIDE", v)) || v != 0;
  applytaskbar();
  uint32_t type = 0;
  if (mon.open(MONITORKEY) && mon.getdword("HARDWARETYPE", type) && type < HARDWARETYPECOUNT)
    hwtype = int(type);
  {
    // The count of builds that may coexist is there for every program to read: written as
    // the default when it is missing.
    plat::REGKEY coex;
    plat::REGVALUE present;
    if (coex.create(COEXISTKEY) && !coex.getvalue("MaxEngines", present)) coex.setstring("MaxEngines", "2");
  }
  maxeng = maxenginesof(getstring(COEXISTKEY, "MaxEngines"));
  // Drops a request left from before this start, which the first tick1 would otherwise answer with
  // a countdown.
  setdword(COEXISTKEY, "Restart", 0);
  // With apply false this only sets the labels and the title; the run entry and the model stay as
  // they are.
  sethardwaretype(hwtype, false);
  applytaskbar();
  started = host.now();
  return true;
}

std::string MONITOR::maxengineslabel() const {
  char text[64];
  std::snprintf(text, sizeof text, "Max %d engines coexist", maxeng);
  return text;
}

int MONITOR::programof(int slot) const {
  if (slot == 0) return HARDWARETYPES[hwtype].tesklet ? PROG_TESKLET : PROG_TESK;
  return slot == 1 ? PROG_ORVANE : PROG_DOVRA;
}

// Starts a program only after it has been gone for more than a second, and gives each start a
// second to show its mutex before trying again. Missing first at 5000 ms, it is left alone at 6000
// and started by a check at 6001 or later.
void MONITOR::checkprogram(int slot) {
  SLOT& s = slots[slot];
  const MONPROGRAMROW& p = MONPROGRAMS[programof(slot)];
  const int64_t now = host.now();
  if (host.running(p.mutex)) {
    s.lastseen = now;
    s.startpending = false;
    s.running = true;
    s.status = std::string(p.label) + " Running";
    return;
  }
  s.running = false;
  s.status = std::string(p.label) + " Not Running";
  if (!s.autostart) {
    s.startpending = false;
    return;
  }
  if (s.startpending) {
    if (now - s.laststart <= 1000) return;
    s.startpending = false;
  }
  // The first miss only sets the time the wait counts from, since lastseen may never have been set
  // by a running program.
  if (!s.seenmissing) {
    s.seenmissing = true;
    s.lastseen = now;
    return;
  }
  if (now - s.lastseen <= 1000) return;
  std::string data;
  if (!findrunentry(p.runword, nullptr, &data)) return;
  host.trace("Starting " + data.substr(0, 512));
  host.run(data);
  s.laststart = now;
  s.startpending = true;
}

// The slots are checked first, so the countdown and the copying below act on this tick's running
// flags. While a countdown goes on, the tick returns early: no settings are copied and further
// restart requests wait in the registry.
void MONITOR::tick1() {
  const HARDWAREROW& hw = HARDWARETYPES[hwtype];
  for (int slot = 0; slot < hw.slots; ++slot) checkprogram(slot);
  if (countdown) {
    // Whole seconds: 12400 ms after the start gives 12, and the title shows 18.
    const int64_t secs = (host.now() - countstart) / 1000;
    char text[600];
    std::snprintf(text, sizeof text, "%.256s %.256s -- Exit Countdown %d", hw.title,
                  version.c_str(), int(30 - secs));
    titletext = text;
    if (slots[0].running && secs < COUNTDOWNMS / 1000) return;
    if (slots[0].running) killconsole();
    countdown = false;
    normaltitle();
    return;
  }
  {
    // The programs' copies of the console's settings are written again by the next tick
    // that finds them different.
    plat::REGDERIVEDWRITES derived;
    // The slot count is tested too, because a slot the present hardware type lacks is no longer
    // checked and its running flag may be stale.
    if (slots[0].running && hw.slots > 1 && slots[1].running) syncorvane();
    if (slots[0].running && hw.slots > 2 && slots[2].running) syncdovra();
  }
  // The flag is cleared before acting, so one request gives one countdown. The two helpers end
  // now, the console when the countdown runs out, unless it has gone by itself.
  if (getdword(COEXISTKEY, "Restart") != 0) {
    setdword(COEXISTKEY, "Restart", 0);
    killdovra();
    killorvane();
    countdown = true;
    countstart = host.now();
  }
  if (getdword(ZEMBOKEY, "Restart") != 0) {
    setdword(ZEMBOKEY, "Restart", 0);
    killdovra();
  }
  applytaskbar();
}

// True for the first 1000 ms after start, which has to have run to set that time.
bool MONITOR::tick2() {
  applytaskbar();
  return host.now() - started <= 1000;
}

void MONITOR::applytaskbar() { plat::hidedocks(taskhide); }

// For type 1 a ChannelOffset of "16" gives "ACT16". A type not listed gives "", which the callers
// then write over an older value.
std::string MONITOR::wantedconfig() const {
  switch (hwtype) {
    case 0: return getstring(COMMONKEY, "ZemboExtensionBay");
    case 1: return "ACT" + getstring(TESKLETKEY, "ChannelOffset");
    case 4: return "MBRIG";
    default: return {};
  }
}

// Writes all the values before the one kill, so the program finds the complete set when it starts
// again.
void MONITOR::syncorvane() {
  bool wrote = syncstring(ORVANEKEY, "Cfgname", wantedconfig());
  if (hwtype == 1) {
    wrote |= syncstring(ORVANENETKEY, "CONSNAME", getstring(TESKLETKEY, "ConsoleIP"));
    if (getdword(ORVANENETKEY, "INSTANCE") != 1) {
      setdword(ORVANENETKEY, "INSTANCE", 1);
      wrote = true;
    }
  }
  if (wrote) killorvane();
}

void MONITOR::syncdovra() {
  std::string engine;
  if (hwtype == 0) engine = runentrycode();
  else if (hwtype == 1 || hwtype == 4) engine = getstring(TESKLETKEY, "EngineType");
  bool wrote = syncstring(ZEMBOKEY, "ENGINETYPE", engine);
  if (hwtype == 1 || hwtype == 4)
    wrote |= syncstring(DOVRASETUPKEY, "CONSNAME", getstring(TESKLETKEY, "ConsoleIP"));
  wrote |= syncstring(ZEMBOKEY, "MICPRETYPE", getstring(COMMONKEY, "MicPreType"));
  wrote |= syncstring(DOVRASETUPKEY, "INSTANCE", hwtype == 1 ? "1" : "0");
  const std::string bay = wantedconfig();
  // The bay concerns the console as well, so a change ends both programs; the other values end
  // only this one.
  if (syncstring(ZEMBOKEY, "ExtensionBay", bay)) {
    wrote = true;
    if (hwtype == 0) setscheme(bay);
    killconsole();
  }
  if (wrote) killdovra();
}

// Case is ignored: "lp" selects ZemboDual. A code in neither list, "" included, leaves the display
// alone.
void MONITOR::setscheme(std::string_view code) {
  const char* scheme = nullptr;
  for (const char* c : {"NONE", "LA", "RA"})
    if (sameletters(code, c)) scheme = "ZemboSingle";
  for (const char* c : {"LP", "RP", "LPRA", "LARP"})
    if (sameletters(code, c)) scheme = "ZemboDual";
  if (scheme == nullptr) return;
  if (schemecommand.empty()) {
    host.trace(std::string("Display scheme ") + scheme + ": no command set");
    return;
  }
  // The name is joined on without a space, so the command has to end with any separator it needs.
  host.run(schemecommand + scheme);
}

void MONITOR::killconsole() {
  if (HARDWARETYPES[hwtype].tesklet) {
    host.kill("tesklet.exe");
    return;
  }
  for (const char* build : TESKBUILDS) host.kill(build);
}

void MONITOR::setautostart(int slot, bool on) {
  if (slot < 0 || slot >= SLOTS) return;
  slots[slot].autostart = on;
  char name[16];
  std::snprintf(name, sizeof name, "AUTOSTART%d", slot + 1);
  setdword(MONITORKEY, name, on ? 1 : 0);
}

// Automatic start goes off first, or checkprogram would bring the program back about a second
// later. The choice is not saved here, unlike in setautostart.
void MONITOR::killslot(int slot) {
  if (slot < 0 || slot >= SLOTS) return;
  slots[slot].autostart = false;
  if (slot == 0) killconsole();
  else if (slot == 1) killorvane();
  else killdovra();
}

void MONITOR::killall() {
  for (SLOT& s : slots) s.autostart = false;
  killconsole();
  killorvane();
  killdovra();
}

void MONITOR::sethidetaskbar(bool hide) {
  taskhide = hide;
  applytaskbar();
  setdword(MONITORKEY, "TASKHIDE", hide ? 1 : 0);
}

// The step is subtracted: 1 turns 3 into 2, and -1 turns 3 into 4. The count is read again first,
// so a change another program made is not lost.
void MONITOR::stepmaxengines(int step) {
  maxeng = std::clamp(maxenginesof(getstring(COEXISTKEY, "MaxEngines")) - step, 1, 4);
  setstring(COEXISTKEY, "MaxEngines", std::to_string(maxeng));
}

void MONITOR::sethardwaretype(int type, bool apply) {
  if (type < 0 || type >= HARDWARETYPECOUNT) return;
  if (type != hwtype) setdword(MONITORKEY, "HARDWARETYPE", uint32_t(type));
  hwtype = type;
  const HARDWAREROW& hw = HARDWARETYPES[type];
  if (apply) {
    // setstring creates a missing key, so the test keeps this from making the common key where
    // there is none.
    if (plat::regkeyexists(COMMONKEY)) setstring(COMMONKEY, "RawModel", std::to_string(hw.rawmodel));
    setrunentry(hw.runfile);
  }
  const char* label = hw.tesklet ? "Tesklet" : "Tesk";
  startlabel = std::string("Auto Start ") + label;
  // Only a placeholder under the new label; the next checkprogram puts the real state in.
  slots[0].status = std::string(label) + " Not Running";
  normaltitle();
}

void MONITOR::normaltitle() {
  char text[600];
  std::snprintf(text, sizeof text, "%.256s %.256s", HARDWARETYPES[hwtype].title, version.c_str());
  titletext = text;
}
