// Engine kinds, their names and the engine-name table with the registered engine servers.
#include "foundation/enginekinds.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace {

// Indexed by engine kind, so the order is fixed. A code does not lead back to one kind: kinds 3, 7
// and 15 share "PMX" and "tesk_pmx" and differ only in the name.
constexpr ENGINEKINDNAMES KINDNAMES[ENGINEKINDS] = {
    {"LGC", "LOGIC", "tesk_lgc"},     {"MYK", "MYKERINOS", "tesk_myk"},
    {"RAP", "RAPID", "tesk_rap"},     {"PMX", "PYRAMIX", "tesk_pmx"},
    {"YMH", "YAMAHA", "tesk_ymh"},    {"KLZ", "KLOTZ", "tesk_klz"},
    {"PEA", "PEAVEY", "tesk_pea"},    {"PMX", "PYRAMIX5", "tesk_pmx"},
    {"HUI", "HUI", "tesk_hui"},       {"NUE", "NUENDO", "tesk_nue"},
    {"GNX", "GENEX", "tesk_gnx"},     {"TLM", "TOLMAR", "tesk_tlm"},
    {"TLM", "TOLMAR6", "tesk_tlm"},   {"STP", "STPRO", "tesk_stp"},
    {"THU", "DEDODEREV", "tesk_thu"}, {"PMX", "PYRAMIX6", "tesk_pmx"},
    {"FCS", "FINALCUT", "tesk_fcs"},  {"VEG", "VEGAS", "tesk_veg"},
    {"OSC", "OSC", "tesk_osc"},       {"COM", "COMENGINE", "tesk_com"},
};

// Runs in the same order as KINDNAMES; kinds that share a code share a file, so 11 and 12 both
// give "TLMengine.xmc".
constexpr const char* ENGINEFILES[ENGINEKINDS] = {
    "LGCengine.xmc", "MYKengine.xmc", "RAPengine.xmc", "PMXengine.xmc", "YMHengine.xmc",
    "KLZengine.xmc", "PEAengine.xmc", "PMXengine.xmc", "HUIengine.xmc", "NUEengine.xmc",
    "GNXengine.xmc", "TLMengine.xmc", "TLMengine.xmc", "STPengine.xmc", "THUengine.xmc",
    "PMXengine.xmc", "FCSengine.xmc", "VEGengine.xmc", "OSCengine.xmc", "COMengine.xmc"};

// Indexed by engine type, not kind; builtintable also copies these pointers into the first 20
// entries of enginetable.
constexpr const char* DISPLAYNAMES[ENGINEKINDS] = {"Logic Pro",
                                                   "Mykerinos",
                                                   "Rapid",
                                                   "Pyramix Version 4",
                                                   "Yamaha",
                                                   "Klotz",
                                                   "Nion",
                                                   "Pyramix Version 5",
                                                   "Pro Tools (HUI)",
                                                   "Nuendo/Cubase",
                                                   "D-Mix",
                                                   "Tolmar + Pyramix V5",
                                                   "Tolmar + Pyramix V6",
                                                   "Soundtrack Pro",
                                                   "Tolmar + Pro Tools (HUI)",
                                                   "Pyramix Version 6+",
                                                   "Final Cut Studio (MC)",
                                                   "Sony Vegas (MC)",
                                                   "Open Sound Control",
                                                   "COM Engine Server"};

constexpr const char* UNNAMEDSERVER = "Unnamed Engine Server";
constexpr const char* SCENEFOLDER = "C:\\Korvo Scenes";

// The names of the registered servers, owned here; the table's entries point into them.
std::string servernames[ENGINEENTRIES];

// n hexadecimal digits at text as a number; false when one is missing.
bool hexdigits(const char* text, int n, uint32_t& out) {
  // Collects into a local, so out keeps its old value when a digit is missing.
  uint32_t v = 0;
  // The terminating null is no hexadecimal digit, so a short text ends the loop before anything
  // past its end is read.
  for (int i = 0; i < n; i++) {
    // The cast keeps bytes above 127 from reaching tolower as negative numbers, for which it is
    // undefined.
    const int c = std::tolower(static_cast<unsigned char>(text[i]));
    if (!std::isxdigit(c)) return false;
    // After tolower a letter sorts above '9', so one comparison picks the case: "1f" gives 1, then
    // 1 * 16 + 15 = 31. Eight digits fill the 32 bits.
    v = (v << 4) | uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  out = v;
  return true;
}

// The table as a new process has it: the built-in entries.
constexpr std::array<ENGINEENTRY, ENGINEENTRIES> builtintable() {
  // Entries from 20 on keep the null name that marks them unused.
  std::array<ENGINEENTRY, ENGINEENTRIES> table{};
  for (int i = 0; i < ENGINEKINDS; i++) {
    table[i].name = DISPLAYNAMES[i];
    table[i].guid.data1 = uint32_t(i);
  }
  return table;
}

}  // namespace

// Built at compile time, so code that runs during static initialisation already finds the built-in
// entries.
constinit std::array<ENGINEENTRY, ENGINEENTRIES> enginetable = builtintable();

const char* enginecode = "";
const char* enginename = "";
const char* buildname = "";
const char* enginedisplayname = "";
char sceneroot[SCENEROOTSIZE] = "";

const ENGINEKINDNAMES* enginekindnames(int kind) {
  return kind >= 0 && kind < ENGINEKINDS ? &KINDNAMES[kind] : nullptr;
}

const char* enginefileof(int filekind) {
  return filekind >= 0 && filekind < ENGINEKINDS ? ENGINEFILES[filekind] : nullptr;
}

const char* enginedisplayof(int type) {
  return type >= 0 && type < ENGINEKINDS ? DISPLAYNAMES[type] : nullptr;
}

void resetenginetable() {
  // The entries return to the literal names before the strings they may point into are cleared. A
  // server name pointer taken from the table earlier must not be used after this.
  enginetable = builtintable();
  for (std::string& name : servernames) name.clear();
}

bool parseclsid(const char* text, ENGINEGUID& out) {
  out = ENGINEGUID{};
  // {8-4-4-4-12}: 38 characters.
  if (text == nullptr || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}' ||
      text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-')
    return false;
  // Filled apart from out, so a bad digit halfway leaves the zero GUID and not a partly read one.
  ENGINEGUID g;
  uint32_t v = 0;
  if (!hexdigits(text + 1, 8, g.data1)) return false;
  if (!hexdigits(text + 10, 4, v)) return false;
  g.data2 = uint16_t(v);
  if (!hexdigits(text + 15, 4, v)) return false;
  g.data3 = uint16_t(v);
  // Offsets of the last eight bytes' digit pairs; the step from 22 to 25 skips the hyphen at 24.
  const int at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; i++) {
    if (!hexdigits(text + at[i], 2, v)) return false;
    g.data4[i] = uint8_t(v);
  }
  out = g;
  return true;
}

int loadengineservers() {
  resetenginetable();
  plat::REGKEY key;
  // The table is already reset here, so a failed open leaves just the built-in entries, and -1
  // stays distinct from 0, a key without servers.
  if (!key.open(ENGINESERVERSKEY)) return -1;
  const std::vector<std::string> subkeys = key.subkeys();
  int i = 0;
  for (const std::string& clsid : subkeys) {
    // The first server lands on entry 19 over the built-in name; entries 19 to 399 hold 381
    // servers.
    const int entry = FIRSTSERVERENTRY + i;
    if (entry < ENGINEENTRIES) {
      plat::REGKEY server;
      std::string name;
      if (!server.open(std::string(ENGINESERVERSKEY) + "\\" + clsid) || !server.getstring("", name))
        name = UNNAMEDSERVER;
      if (name.size() > 1024) name.resize(1024);
      // The name goes to its lasting place before its pointer is taken; servernames never grows,
      // so the pointer holds until the string is next changed.
      servernames[entry] = name;
      enginetable[entry].name = servernames[entry].c_str();
      // The result can be ignored because parseclsid zeroes the GUID on failure; the server keeps
      // its entry and name.
      parseclsid(clsid.c_str(), enginetable[entry].guid);
    }
    // Counts servers that found no room too, so the result can exceed the entries filled.
    i++;
  }
  return i;
}

void setenginenames(const CONFIGVALUES& values) {
  // Kind and type are looked up separately, so one out of range leaves its own names as they were
  // while the other still takes effect.
  if (const ENGINEKINDNAMES* names = enginekindnames(values.enginekind)) {
    enginecode = names->code;
    enginename = names->name;
    buildname = names->build;
  }
  if (const char* display = enginedisplayof(values.enginetype)) enginedisplayname = display;
  // With "tesk_thu" the text after the underscore is "thu", giving "C:\Korvo Scenes\thu".
  const char* underscore = std::strchr(buildname, '_');
  std::snprintf(sceneroot, sizeof sceneroot, "%s\\%s", SCENEFOLDER,
                underscore != nullptr ? underscore + 1 : "");
}
