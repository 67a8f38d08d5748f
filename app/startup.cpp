// The console program's window-free start-up and its run until a stop signal.
#include "app/startup.h"

#include <strings.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/discovery.h"
#include "app/kvxconnect.h"
#include "foundation/numtext.h"
#include "hui/huiengine.h"
#include "hui/huimanager.h"
#include "app/parmdlg.h"
#include "core/vorthane.h"
#include "config/comperr.h"
#include "core/compilemessage.h"
#include "foundation/enginekinds.h"
#include "foundation/shellhooks.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "links/devicelinks.h"
#include "links/linkroles.h"
#include "objects/mirror.h"
#include "objects/select.h"
#include "objects/workassign.h"
#include "scenes/syspages.h"
#include "objects/encoder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* SUBFOLDERS[] = {"cfg", "config", "temp", "patches"};
constexpr const char* DEVELOPERTREE = "/kvxdev/";
constexpr const char* LOGFILENAME = "logfile.log";


// Only the symbol names are kept: no settings row offers a device choice, so the choice
// texts would be unused.
// Device names of the predefined symbols by device kind (0 none, 1 the supported device).
constexpr const char* MONITORNAMES[] = {"NONE", "AUDIENT"};
// Symbol names only: no choice of player is offered on screen, so no display texts are kept.
constexpr const char* VIDEONAMES[] = {"NONE", "PYXIS"};
constexpr const char* MICPRENAMES[] = {"NONE", "DSTAGE"};

constexpr const char* ACCESSIONMESSAGE = "Configuration parameter accession index not unique !!";

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// A decimal number begins the text (after blanks and a sign).
bool numberat(const char* text) {
  char* end = nullptr;
  std::strtoll(text, &end, 10);
  return end != text;
}

// The decimal number after the prefix, held to the 32-bit range; false when none follows.
bool numberafter(const char* arg, const char* prefix, int& value) {
  size_t n = std::strlen(prefix);
  if (std::strncmp(arg, prefix, n) != 0) return false;
  if (!numberat(arg + n)) return false;
  value = decimal32(arg + n);
  return true;
}

// -F<major>.<minor>: false unless both numbers are there; the version, major * 1000 + minor,
// is worked out from the numbers held to the 32-bit range and held to it itself.
bool versionafter(const char* text, int& version) {
  char* end = nullptr;
  std::strtoll(text, &end, 10);
  if (end == text || *end != '.' || !numberat(end + 1)) return false;
  version = truncatevalue(double(decimal32(text)) * 1000.0 + double(decimal32(end + 1)));
  return true;
}

// The program's profile: the build name, whatever the program file is called.
const char* profilename() { return TESK_BUILDNAME; }

int hookparminfo(int row, const char** description, const char** typetext, char* value) {
  return parmdialogptr != nullptr ? parmdialogptr->parminfo(row, description, typetext, value)
                                  : 0;
}

double hookgetparm(int row, const void** value, int* type, double* minimum, double* maximum,
                   uint32_t* flags, int* page) {
  return parmdialogptr != nullptr
             ? parmdialogptr->getparm(row, value, type, minimum, maximum, flags, page)
             : 0.0;
}

void hooksetparm(int row, double value, int octet) {
  if (parmdialogptr != nullptr) parmdialogptr->setparm(row, value, octet);
}

// The settings page's view of a row (encoder): value, bounds, type and bound variable.
bool answerparmrow(int row, PARMROWINFO* info) {
  if (parmdialogptr == nullptr || row < 0 || row >= parmdialogptr->table().count()) return false;
  int type = 0;
  info->value = parmdialogptr->getparm(row, &info->option, &type, &info->low, &info->high,
                                       nullptr, nullptr);
  info->kind = type;
  return true;
}

const char* devicename(const char* const* names, int kind) {
  return kind == 0 || kind == 1 ? names[kind] : nullptr;
}

}  // namespace

void reportcompileerror(const VORTHANE& core, PROTOCOMPERR code, bool showerrors) {
  if (code == COMPERR_HANDLED) return;
  std::string text = compileerrortext(core, code, showerrors);
  if (text.empty()) text = "Console XMC file(s) corrupt";
  errorbox("%s", text.c_str());
}

SHELLHOOKS teskhooks() {
  SHELLHOOKS h;
  h.profilename = profilename;
  h.parminfo = hookparminfo;
  h.getparm = hookgetparm;
  h.setparm = hooksetparm;
  h.pagecommand = [](char key) {
    if (thecore != nullptr) thecore->pagecommand(key);
  };
  h.enginecommand = [](int code) {
    ENGINE_IFACE* engine = thecore != nullptr ? thecore->engine.load() : nullptr;
    if (engine != nullptr) engine->command(code);
  };
  return h;
}

void installparmdialog(PARMDLGCORE* dialog) {
  parmdialogptr = dialog;
  setparmrowquery(dialog != nullptr ? answerparmrow : nullptr);
}

std::string workingfolderof(const std::string& programfolder) {
  size_t at = programfolder.find("debug_");
  if (at == std::string::npos) at = programfolder.find("release_");
  if (at == std::string::npos) return programfolder;
  return programfolder.substr(0, at);
}

void makesubfolders(const std::string& folder) {
  for (const char* name : SUBFOLDERS) {
    std::error_code ec;
    fs::create_directory(fs::path(folder) / name, ec);
  }
}

TESKSWITCHES readswitches(int argc, const char* const* argv) {
  TESKSWITCHES s;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    if (std::strstr(arg, "-pab") != nullptr) s.nomediasense = true;
    if (arg[0] != '-') continue;
    int value = 0;
    switch (arg[1]) {
      case 'P':
      case 'p':
        settraceswitch(arg);
        break;
      case 'E':
        if (numberafter(arg, "-Eemu=", value)) s.emulation = value;
        break;
      case 'K':
        if (std::strncmp(arg, "-Kip=", 5) == 0) s.kip = arg + 5;
        else if (numberafter(arg, "-Kpack=", value)) s.kpack = value;
        else if (numberafter(arg, "-Kmcid=", value)) s.kmcid = value;
        break;
      case 's':
        if (std::strcmp(arg, "-showerrs") == 0) s.showerrors = true;
        break;
      case 'd':
        if (numberafter(arg, "-dev=", value)) s.developertest = value;
        break;
      case 'I':
      case 'i':
        s.instancenumber = decimal32(arg + 2);
        break;
      case 'X':
        s.nominimise = true;
        break;
      case 'F':
      case 'f': {
        if (versionafter(arg + 2, value)) s.forcedversion = value;
        break;
      }
      default:  // -V / -v and every other letter: ignored
        break;
    }
  }
  return s;
}

const char* enginefile(int enginefilekind) { return enginefileof(enginefilekind); }

std::vector<std::string> descriptionfiles(const CONFIGVALUES& config,
                                          const std::string& workingfolder) {
  std::vector<std::string> files;
  files.emplace_back(config.enginefilekind == ENGINEKIND_COM ? "korvocom.xmc" : "korvoc01.xmc");
  files.emplace_back("hardware.xmc");
  if (const char* engine = enginefile(config.enginefilekind)) files.emplace_back(engine);
  files.emplace_back("monitor.xmc");
  char name[64];
  if (config.videoset == 0) {
    files.emplace_back("video.xmc");
  } else {
    std::snprintf(name, sizeof name, "video_%d.xmc", config.videoset);
    if (exists((fs::path(workingfolder) / name).string())) files.emplace_back(name);
  }
  files.emplace_back("views.xmc");
  files.emplace_back("micpre.xmc");
  if (config.gpioon) {
    if (config.gpioset == 0) {
      files.emplace_back("gpio.xmc");
    } else {
      std::snprintf(name, sizeof name, "gpio_%d.xmc", config.gpioset);
      if (exists((fs::path(workingfolder) / name).string())) files.emplace_back(name);
    }
  }
  return files;
}

std::string descriptionfolder(const std::string& programpath, const char* enginecode) {
  std::string lower = programpath;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find(DEVELOPERTREE) != std::string::npos) return {};
  return std::string("x_") + enginecode + "/";
}

void installroles(VORTHANE& core) {
  installlinks(core.corethreads.roles);
  installscenethreads(core.corethreads.roles);
  installdevices(core);
  installgpio(core.devicecreators);
  if (core.enginecreator == nullptr) core.enginecreator = RegisterHuiEngine;
  installengineservices();
  installsyspages(core);
  // The HUI manager's reports go to the console error list.
  SetHuiErrorReport([](int code, const char* text, int replace) {
    if (thecore != nullptr) thecore->reporterror(code, text, replace);
  });
}

void installengineservices() {
  mirrorhooks.sendname = [](ENGINE_IFACE* engine, int kind, int32_t destination) {
    return ASTRING(engine->sendname(kind, destination));
  };
  selecthooks.reportinserts = [](ENGINE_IFACE* engine, int type, int number, int slot) {
    engine->reportinserts(type, number, slot);
  };
  workassignhooks.lookupindex = [](ENGINE_IFACE* engine, int kind, int key, int* count) {
    return engine->lookupindex(kind, key, count);
  };
}

void defineconfiguration(KVXCONNECT& facade, const CONFIGVALUES& values) {
  facade.defineversion(enginecode, values.engineversion);
  const std::string size = std::to_string(values.consolesize);
  facade.definemodel(size.c_str(), values.recorderchannels, values.recorderlayers,
                     values.vfdoffset);
  if (const char* name = devicename(MONITORNAMES, values.monitorkind)) facade.definemonitor(name);
  if (const char* name = devicename(VIDEONAMES, values.videokind)) facade.definevideo(name);
  if (const char* name = devicename(MICPRENAMES, values.micprekind)) facade.definemicpre(name);
  if (values.keyset != 0) facade.definekeyset(values.keyset);
  facade.defineskin(values.skin);
}

int prepareparameters(PARMTABLE& table) {
  const int servers = loadengineservers();
  if (!accessionunique(parmrows, PARMROWS)) return -1;
  if (servers >= 0) table.setenginemaximum(servers);
  return servers < 0 ? 0 : servers;
}

bool configure(PARMDLGCORE& dialog, std::string& message) {
  message.clear();
  if (!dialog.load("", &message)) return false;
  editedconfig.loadcommon();
  editedconfig.savecommon();
  editedconfig.derive();
  {
    SCOPEDLOCK hold(parmlock);
    workingconfig = editedconfig;
  }
  // The log opens as soon as the configuration is accepted, so the core's start-up lines are in
  // it too; "w" is already text mode here.
  if (workingconfig.makelogfile) {
    if (logfile != nullptr) std::fclose(logfile);
    logfile = std::fopen(LOGFILENAME, "w");
  }
  setenginenames(workingconfig);
  // The chosen DAW of the build just named, also for a configuration the check refuses: the
  // parameter dialog of "Manual Configuration" shows it.
  readdawsettings();
  if (const char* reason = configurationcheck(workingconfig)) {
    // The file as the load's own messages name it (cfg/<name>.cfg), so that each failure
    // names the file the operator looks for.
    message = dialog.shownfile().substr(0, 256) + "\n" + std::string(reason).substr(0, 256);
    return false;
  }
  return true;
}
