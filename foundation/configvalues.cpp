// The configuration values: what follows from the parameter rows and the shared Common key.
#include "foundation/configvalues.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "platform/desktop.h"
#include "platform/registry.h"

const char* const modelnames[MODELNAMES] = {
    "Tolmar 08",     "Tolmar 16",     "Tolmar 24",     "Zembo 8",       "Zembo 16",
    "Zembo 24",      "Zembo 32",      "Zembo 40",      "Zembo 48",      "Zembo 8 Plus",
    "Zembo 16 Plus", "Zembo 24 Plus", "Zembo 32 Plus", "Zembo 40 Plus", "Zembo 48 Plus",
    "Zembo Compact", "Zembo Sidecar", "Zembo Film 48", "Zembo Film 64"};

const char* const recordernames[RECORDERTYPES] = {"No orv", "48-channel orv", "72-channel orv"};

const char* const extbaynames[EXTBAYLAYOUTS] = {"NONE", "LP",   "RP",   "LA",
                                                "RA",   "LPRA", "LARP", "MBRIG"};

namespace {

// Recorder channels and layers by recorder type.
struct RECORDERROW {
  int channels;
  int layers;
};
constexpr RECORDERROW RECORDERROWS[RECORDERTYPES] = {{240, 1}, {48, 3}, {72, 3}};

// Console size, VFD offset and fader strips by model 0..2.
struct MODELROW {
  int size;
  int vfdoffset;
  int faderstrips;
};
constexpr MODELROW MODELROWS[] = {{8, 8, 8}, {16, 0, 16}, {24, 0, 24}};
constexpr MODELROW OTHERMODEL = {8, 0, 24};
constexpr int OTHERMODEL_CHANNELS = 48;

// Engine file kind, version and the Tolmar flag of the engine types that differ from the
// rule "file kind = type, version 0, flag unchanged".
struct ENGINEROW {
  int type;
  int filekind;
  int version;
  bool tolmar;
};
constexpr ENGINEROW ENGINEROWS[] = {
    {0, 0, 7020, false}, {7, 3, 5070, false}, {11, 3, 5070, true},
    {12, 3, 6000, true}, {14, 14, 0, true},   {15, 3, 6000, false},
};
constexpr uint32_t LASTENGINETYPE = 19;

// The text's hexadecimal value; false when it holds anything but hexadecimal digits.
bool hexvalue(const char* text, uint32_t& out) {
  if (*text == 0) return false;
  uint64_t v = 0;
  for (const char* p = text; *p; ++p) {
    if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    const int c = std::tolower(static_cast<unsigned char>(*p));
    v = (v << 4) | uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  out = uint32_t(v);
  return true;
}

// A decimal registry text as a number: leading blanks and a sign, digits, then anything;
// 0 when none.
long long decimalof(const char* text) { return std::strtoll(text, nullptr, 10); }

void readlayout(CONFIGVALUES& v, const char* text) { v.extbaylayout = extbaylayoutof(text); }

void readmodel(CONFIGVALUES& v, const char* text) { v.model = decimal32(text); }

void readaddress(CONFIGVALUES& v, const char* text) {
  uint32_t address = 0;
  if (hexvalue(text, address)) {
    v.extbayaddr = address;
  } else {
    trace("Common ExtBayIP \"%.64s\" is not hexadecimal: address kept", text);
  }
}

void writelayout(const CONFIGVALUES& v, char* out, size_t size) {
  const int layout = v.extbaylayout >= 0 && v.extbaylayout < EXTBAYLAYOUTS ? v.extbaylayout : 0;
  std::snprintf(out, size, "%s", extbaynames[layout]);
}

void writemodel(const CONFIGVALUES& v, char* out, size_t size) {
  std::snprintf(out, size, "%d", v.model);
}

void writeaddress(const CONFIGVALUES& v, char* out, size_t size) {
  std::snprintf(out, size, "%8.8x", v.extbayaddr);
}

// ---- The device values (a missing one is read from its start value's text; the numbers by
// the one rule of decimal numbers from outside, decimal32) ----

// A device address in ExtBayIP's form; 0 for "" and, traced, for a text that is not
// hexadecimal.
uint32_t deviceaddress(const char* name, const char* text) {
  uint32_t address = 0;
  if (*text != 0 && !hexvalue(text, address)) {
    trace("Common %s \"%.64s\" is not hexadecimal: no address", name, text);
    address = 0;
  }
  return address;
}

void readmonitortype(CONFIGVALUES& v, const char* text) { v.monitorkind = decimal32(text); }
void readmonitorport(CONFIGVALUES& v, const char* text) { v.monitorport = decimal32(text); }
void readvideotype(CONFIGVALUES& v, const char* text) { v.videokind = decimal32(text); }
void readvideoip(CONFIGVALUES& v, const char* text) {
  v.videoaddr = deviceaddress("VideoIP", text);
}
void readmicpretype(CONFIGVALUES& v, const char* text) { v.micprekind = decimal32(text); }
void readmicpreip(CONFIGVALUES& v, const char* text) {
  v.micpreaddr = deviceaddress("MicPreIP", text);
}

void writemonitortype(const CONFIGVALUES& v, char* out, size_t size) {
  std::snprintf(out, size, "%d", v.monitorkind);
}
void writemonitorport(const CONFIGVALUES& v, char* out, size_t size) {
  std::snprintf(out, size, "%d", v.monitorport);
}
void writevideotype(const CONFIGVALUES& v, char* out, size_t size) {
  std::snprintf(out, size, "%d", v.videokind);
}
void writevideoip(const CONFIGVALUES& v, char* out, size_t size) {
  std::snprintf(out, size, "%8.8x", v.videoaddr);
}
void writemicpre(const CONFIGVALUES& v, char* out, size_t size) {
  std::snprintf(out, size, "%d", v.micprekind);
}
void writemicpreip(const CONFIGVALUES& v, char* out, size_t size) {
  std::snprintf(out, size, "%8.8x", v.micpreaddr);
}

// A string value of the key; empty when missing.
std::string stringvalue(const plat::REGKEY& key, const char* name) {
  std::string text;
  if (!key.getstring(name, text)) text.clear();
  return text;
}

}  // namespace

const COMMONVALUE commonvalues[COMMONVALUES] = {
    {"ZemboExtensionBay", readlayout, writelayout},
    {"RawModel", readmodel, writemodel},
    {"ExtBayIP", readaddress, writeaddress},
    // ---- Outside devices: the start values of the record when missing ----
    // Read as well as written: nothing else sets the device kinds, so without them here the
    // monitor, video and mic/pre devices could never be switched on (the setup tool sets them).
    {"MonitorType", readmonitortype, writemonitortype, "0"},
    {"MonitorPort", readmonitorport, writemonitorport, "1"},
    {"VideoType", readvideotype, writevideotype, "0"},
    {"VideoIP", readvideoip, writevideoip, "0"},
    {"MicPreType", readmicpretype, writemicpre, "0"},
    {"MicPreIP", readmicpreip, writemicpreip, "ffffffff"},
};

int extbaylayoutof(const char* text) {
  if (strcasecmp(text, "LEFT") == 0) text = "LP";
  if (strcasecmp(text, "RIGHT") == 0) text = "RP";
  for (int i = 0; i < EXTBAYLAYOUTS; i++)
    if (strcasecmp(text, extbaynames[i]) == 0) return i;
  return 0;
}

void CONFIGVALUES::derive() {
  SCOPEDLOCK hold(parmlock);
  if (recordertype >= 0 && recordertype < RECORDERTYPES) {
    recorderchannels = RECORDERROWS[recordertype].channels;
    recorderlayers = RECORDERROWS[recordertype].layers;
  } else {
    recorderchannels = 0;
    recorderlayers = 0;
  }
  const int rows = int(sizeof MODELROWS / sizeof MODELROWS[0]);
  const MODELROW& m = model >= 0 && model < rows ? MODELROWS[model] : OTHERMODEL;
  if (!(model >= 0 && model < rows)) recorderchannels = OTHERMODEL_CHANNELS;
  consolesize = m.size;
  vfdoffset = m.vfdoffset;
  faderstrips = m.faderstrips;
  if (model >= rows) model = 0;

  if (model >= 0 && model < MODELNAMES) {
    std::string name = modelnames[model];
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (name.find("zembo") != std::string::npos) zembo = 1;
  }
  if (zembo == 0 && skin == 2) skin = 1;

  enginetype = int(engineguid.data1 > LASTENGINETYPE ? LASTENGINETYPE : engineguid.data1);
  enginefilekind = enginekind = enginetype;
  engineversion = 0;
  for (const ENGINEROW& e : ENGINEROWS) {
    if (e.type != enginetype) continue;
    enginefilekind = e.filekind;
    engineversion = e.version;
    if (e.tolmar) tolmar = 1;
  }
}

void CONFIGVALUES::loadcommon() {
  // The registry is read first and the values taken over under the lock.
  std::string texts[COMMONVALUES];
  bool common = false;
  {
    plat::REGKEY key;
    if (key.open(COMMONKEY)) {
      common = true;
      for (int i = 0; i < COMMONVALUES; i++)
        if (commonvalues[i].read != nullptr) texts[i] = stringvalue(key, commonvalues[i].name);
    }
  }
  // The desktop's values: the X display's screen saver where one opens (its timeout 0 is
  // off), else the desktop key of the registry.
  bool desktop = false;
  long long timeout = 0, active = 0;
  if (int seconds = 0; plat::screensavertimeout(seconds)) {
    desktop = true;
    timeout = seconds;
    active = seconds > 0;
  } else {
    plat::REGKEY key;
    if (key.open(DESKTOPKEY)) {
      desktop = true;
      timeout = decimalof(stringvalue(key, "ScreenSaveTimeOut").c_str());
      active = decimalof(stringvalue(key, "ScreenSaveActive").c_str());
    }
  }
  SCOPEDLOCK hold(parmlock);
  for (int i = 0; i < COMMONVALUES; i++) {
    const COMMONVALUE& c = commonvalues[i];
    if (c.read == nullptr) continue;
    if (common && !texts[i].empty()) {
      c.read(*this, texts[i].c_str());
    } else if (c.missing != nullptr) {
      c.read(*this, c.missing);
    }
  }
  if (desktop) {
    long long minutes = active != 0 && timeout > 0 ? timeout / 60 : 0;
    screensaver = uint32_t(minutes > UINT32_MAX ? UINT32_MAX : minutes);
  }
}

void CONFIGVALUES::savecommon() const {
  char texts[COMMONVALUES][64];
  uint32_t minutes = 0;
  {
    SCOPEDLOCK hold(parmlock);
    for (int i = 0; i < COMMONVALUES; i++) commonvalues[i].write(*this, texts[i], sizeof texts[i]);
    minutes = screensaver;
  }
  plat::REGKEY common;
  if (common.create(COMMONKEY)) {
    for (int i = 0; i < COMMONVALUES; i++) common.setstring(commonvalues[i].name, texts[i]);
  }
  // The X display's screen saver takes the minutes at once (0: off; its longest timeout at
  // most); without a display the desktop key keeps them.
  const long long seconds = 60ll * minutes;
  if (plat::setscreensavertimeout(int(seconds > plat::SCREENSAVER_MAXSECONDS
                                          ? plat::SCREENSAVER_MAXSECONDS
                                          : seconds)))
    return;
  plat::REGKEY desktop;
  if (desktop.open(DESKTOPKEY)) {
    char timeout[32];
    std::snprintf(timeout, sizeof timeout, "%llu", 60ull * (minutes > 0 ? minutes : 1));
    desktop.setstring("ScreenSaveTimeOut", timeout);
    desktop.setstring("ScreenSaveActive", minutes > 0 ? "1" : "0");
  }
}
