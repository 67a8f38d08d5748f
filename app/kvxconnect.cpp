// The facade: its creator, predefined configuration symbols, compile, start, the state
// readers and shutdown.
#include "app/kvxconnect.h"

#include <cstdio>
#include <string>

#include "config/preproc.h"
#include "core/aobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "objects/objectlayer.h"
#include "platform/pathmap.h"

namespace {

// A symbol whose name is the pattern with the caller's text (at most 256 characters).
void definenamed(VORTHANE& core, const char* pattern, const char* text, const char* value) {
  char name[300];
  std::snprintf(name, sizeof name, pattern, text != nullptr ? text : "");
  core.definevalue(name, value);
}

void definenumber(VORTHANE& core, const char* name, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  core.definevalue(name, text);
}

// The extension-bay symbol of each layout (none for 0, 7 and any other).
const char* extbaysymbol(int layout) {
  static constexpr const char* symbols[] = {nullptr,      "ZEMBOEXT_L", "ZEMBOEXT_R",
                                            "ZEMBOEXT_L", "ZEMBOEXT_R", "ZEMBOEXT_L",
                                            "ZEMBOEXT_2"};
  if (layout < 0 || layout >= int(sizeof symbols / sizeof symbols[0])) return nullptr;
  return symbols[layout];
}

// The file of a Windows-style name opened in the mode; null when it cannot be.
FILE* openmapped(const char* path, const char* mode) {
  if (path == nullptr) return nullptr;
  std::string mapped = plat::mappath(path);
  if (mapped.empty()) return nullptr;
  return std::fopen(mapped.c_str(), mode);
}

// Opens the file for reading and hands it to the reader; nothing when it cannot be opened.
template <class READ>
void readfile(const char* path, READ&& read) {
  if (FILE* file = openmapped(path, "r")) {
    read(file);
    std::fclose(file);
  }
}

}  // namespace

// The object layer is installed before the core exists: the core's factory, lists and start
// reach the object classes only through it.
KVXCONNECT* createkvxconnect(int identifier) {
  if (identifier != 1001) {
    trace("KVXCONNECT version conflict !!");
    return nullptr;
  }
  installobjectlayer();
  auto* facade = new KVXCONNECT_IMPL;
  facade->core = new VORTHANE;
  thecore = facade->core;
  return facade;
}

int KVXCONNECT_IMPL::reserved(int) { return 0; }

void KVXCONNECT_IMPL::compilefile(const char* name) { core->compilefile(name); }

void KVXCONNECT_IMPL::starthierarchy() { core->start(); }

void KVXCONNECT_IMPL::setready(bool ready) { core->setready(ready); }

void KVXCONNECT_IMPL::readsettings(const char* path) {
  readfile(path, [&](FILE* file) { core->readsettings(file); });
}

void KVXCONNECT_IMPL::readbasetext(const char* path) {
  readfile(path, [&](FILE* file) { core->readbase(file); });
}

void KVXCONNECT_IMPL::readergo(const char* path) {
  readfile(path, [&](FILE* file) { core->readergofile(file); });
}

void KVXCONNECT_IMPL::setwindow(void* window) { core->windowhandle = window; }

void KVXCONNECT_IMPL::dumpdefines(const char* path) {
  if (FILE* file = openmapped(path, "w")) {
    ::dumpdefines(core->symbols, file);
    std::fclose(file);
  }
}

void KVXCONNECT_IMPL::setoption(int option) { core->option = option; }

void KVXCONNECT_IMPL::setshowerrors(bool show) { showerrors = show; }

int KVXCONNECT_IMPL::pathcount(const char* path) {
  AOBJECT* object = path != nullptr ? core->findpath(path) : nullptr;
  if (object == nullptr || object->range <= 1) return 0;
  return object->range;
}

void KVXCONNECT_IMPL::defineversion(const char* enginecode, int version) {
  definenamed(*core, "VERSION_%.256s", enginecode, "0");
  core->definevalue("VERSION_ALLTLM", "0");
  core->definevalue("VERSION_ALLHUI", "0");
  definenumber(*core, "ENGVERSION", version);
}

void KVXCONNECT_IMPL::definemodel(const char* size, int orvchans, int orvlayers, int vfdoffset) {
  definenamed(*core, "CONSOLEMODEL_%.256s", size, "0");
  definenumber(*core, "NORVCHANS", orvchans);
  definenumber(*core, "NORVLAYERS", orvlayers);
  definenumber(*core, "VFDOFFSET", vfdoffset);
  if (const char* extbay = extbaysymbol(workingconfig.extbaylayout))
    core->definevalue(extbay, "");
  if (workingconfig.zembo) core->definevalue("ZEMBOSERIES", "");
}

void KVXCONNECT_IMPL::definemonitor(const char* name) {
  definenamed(*core, "MONENGINE_%.256s", name, "0");
}

void KVXCONNECT_IMPL::definevideo(const char* name) {
  definenamed(*core, "VIDPLAY_%.256s", name, "0");
}

void KVXCONNECT_IMPL::definemicpre(const char* name) {
  definenamed(*core, "MICPREENG_%.256s", name, "0");
}

void KVXCONNECT_IMPL::definekeyset(int keyset) { definenumber(*core, "POSTPANELKEYSET", keyset); }

void KVXCONNECT_IMPL::defineskin(int skin) { definenumber(*core, "SKINVERSION", skin); }

bool KVXCONNECT_IMPL::shutdown() {
  if (core == nullptr) return true;
  core->closing.store(1, std::memory_order_release);
  if (!core->stopthreads()) return false;
  // Every thread has ended, the engine's own among them: nothing calls the engine any more.
  if (ENGINE_IFACE* engine = core->engine.exchange(nullptr, std::memory_order_acq_rel)) {
    tracechan2("Closing PMX engine");  // the engine's own trace (-PHE)
    delete engine;
  }
  delete core;
  core = nullptr;
  return true;
}
