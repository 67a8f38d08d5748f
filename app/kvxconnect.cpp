// The facade: predefined configuration symbols, compile, start and shutdown.
#include "app/kvxconnect.h"

#include <cstdio>

#include "foundation/records.h"
#include "objects/objectlayer.h"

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

}  // namespace

// The object layer is installed before the core exists: the core's factory, lists and start
// reach the object classes only through it.
KVXCONNECT::KVXCONNECT() : thecore_((installobjectlayer(), new VORTHANE)) { thecore = thecore_; }

KVXCONNECT::~KVXCONNECT() {
  if (thecore_ != nullptr) shutdown();
}

void KVXCONNECT::defineversion(const char* enginecode, int version) {
  definenamed(*thecore_, "VERSION_%.256s", enginecode, "0");
  thecore_->definevalue("VERSION_ALLTLM", "0");
  thecore_->definevalue("VERSION_ALLHUI", "0");
  definenumber(*thecore_, "ENGVERSION", version);
}

void KVXCONNECT::definemodel(const char* size, int orvchans, int orvlayers, int vfdoffset) {
  definenamed(*thecore_, "CONSOLEMODEL_%.256s", size, "0");
  definenumber(*thecore_, "NORVCHANS", orvchans);
  definenumber(*thecore_, "NORVLAYERS", orvlayers);
  definenumber(*thecore_, "VFDOFFSET", vfdoffset);
  if (const char* extbay = extbaysymbol(workingconfig.extbaylayout))
    thecore_->definevalue(extbay, "");
  if (workingconfig.zembo) thecore_->definevalue("ZEMBOSERIES", "");
}

void KVXCONNECT::definemonitor(const char* name) {
  definenamed(*thecore_, "MONENGINE_%.256s", name, "0");
}

void KVXCONNECT::definevideo(const char* name) {
  definenamed(*thecore_, "VIDPLAY_%.256s", name, "0");
}

void KVXCONNECT::definemicpre(const char* name) {
  definenamed(*thecore_, "MICPREENG_%.256s", name, "0");
}

void KVXCONNECT::definekeyset(int keyset) { definenumber(*thecore_, "POSTPANELKEYSET", keyset); }

void KVXCONNECT::defineskin(int skin) { definenumber(*thecore_, "SKINVERSION", skin); }

bool KVXCONNECT::shutdown() {
  if (thecore_ == nullptr) return true;
  thecore_->closing = 1;
  if (!thecore_->stopthreads()) return false;
  // The engine host is not part of the program yet, so there is no engine to delete.
  delete thecore_;
  thecore_ = nullptr;
  thecore = nullptr;
  return true;
}
