// Bodies of the panel state and version reports: a panel's VERSION words go into its
// ACTIVE item with their arrival times; its STATE input keeps its last-seen time and,
// from fresh version words, puts its version in the status list and in the core's panel
// version table (the one the firmware jobs list the panels from),
// reports a panel older than the console requires, and takes the lower ancillary panel's
// two options from its firmware.
#include <arpa/inet.h>

#include <cstdio>

#include "behaviour/keywalk.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/actions.h"
#include "objects/casts.h"
#include "objects/pages.h"
#include "objects/pots.h"

using namespace keywalk;

namespace {

struct PANELNAME {
  int section;
  const char* name;
};
constexpr PANELNAME panelnames[] = {
    {typeofpath("EQPANEL"), "EQ Panel"},
    {typeofpath("FADERPANEL"), "Fader Panel"},
    {typeofpath("MONORV"), "MonORV"},
    {typeofpath("ORV"), "Selection Strip"},
    {typeofpath("XPORT"), "Monitor Panel"},
    {typeofpath("ANCIL/UPPER"), "Active Panel Upper"},
    {typeofpath("ANCIL/LOWER"), "Active Panel Lower"},
    {typeofpath("MONLOWER"), "Expert Panel"},
    {typeofpath("POSTPANEL"), "Post Panel"},
};
constexpr int LOWERPANEL = typeofpath("ANCIL/LOWER");
constexpr int SELXPAN = typeofpath("SELECT/FIELD/XPAN");

constexpr int VERSION_WORDS = 5;
constexpr int64_t FRESH_SECONDS = 10;
// The lower panel's version from which its word 4 carries the options (1.4.50).
constexpr int64_t OPTIONS_VERSION = 1004050;

// Reports and the status line, a code each.
constexpr int STATUS_FIRMWARE = 12;
constexpr int ERROR_FIRMWARE = 1;

int64_t freshticks() { return FRESH_SECONDS * perffrequency; }

}  // namespace

// Both inputs first pass the word through the base input, as every other panel input does:
// the word becomes the object's value under the console lock (the setters' lock), so the
// debug window, traces and view bindings show the panel's last state and version words, and
// the shutdown's own state word is seen the same way.
void AOBJECT_VERSION::input(int32_t raw, double factor, double offset) {
  AOBJECT_HWREQUEST::input(raw, factor, offset);
  AOBJECT_ACTIVE* a = toactive(parent);
  if (a == nullptr || index < 0 || index >= VERSION_WORDS) return;
  a->versiontime[index] = actionclock();
  a->version[index] = raw;
}

void AOBJECT_ACTSTATE::input(int32_t raw, double factor, double offset) {
  AOBJECT::input(raw, factor, offset);
  AOBJECT_ACTIVE* a = toactive(parent);
  if (a == nullptr) return;
  const int64_t now = actionclock();
  a->lastseen = now;
  if (raw == 0) {
    a->reported = 0;
    return;
  }
  if (a->reported != 0) return;
  for (int k = 0; k < 3; k++) {
    if (now - a->versiontime[k] >= freshticks()) {
      a->firmware = 0;
      return;
    }
  }
  a->firmware = uint32_t(a->version[0]) * 1000 + uint32_t(a->version[1]);
  int32_t words[4] = {a->version[0], a->version[1], a->version[2], a->version[3]};
  if (now - a->versiontime[3] > freshticks()) words[3] = 1;

  // The panel's name by its section, else the section's trace name.
  const AOBJECT* section = a->parent;
  const char* name = nullptr;
  ASTRING own;
  for (const PANELNAME& p : panelnames) {
    if (section != nullptr && section->type == p.section) name = p.name;
  }
  if (name == nullptr) {
    own = section != nullptr ? section->tracename() : ASTRING("");
    name = own;
  }
  const int number = a->index + 1;

  VORTHANE* core = thecore;
  const uint32_t sender = core != nullptr ? ntohl(core->lastsender.load()) : 0;
  if (core != nullptr) {
    const FWVERSION v{{uint32_t(words[0]), uint32_t(words[1]), uint32_t(words[2]), uint32_t(words[3])}};
    core->setpanelversion(int((sender >> 8) & 0xFF) % HW_GROUPS, int(sender & 0xFF) % HW_UNITS, v);
  }

  char text[400];
  std::snprintf(text, sizeof text, "%.256s %d : %d.%d.%d.%d", name, number, words[0], words[1],
                words[2], words[3]);
  if (core != nullptr) core->setstatus(STATUS_FIRMWARE, text, 0);

  const uint32_t required = uint32_t(actionsettings.panelversion.load());
  if (a->firmware < required) {
    std::snprintf(text, sizeof text, "%.256s %d : %u.%u [required %u.%u]", name, number,
                  a->firmware / 1000, a->firmware % 1000, required / 1000, required % 1000);
    if (core != nullptr) core->reporterror(ERROR_FIRMWARE, text, 0);
    a->reported = 1;
  }

  if (section == nullptr || section->type != LOWERPANEL) return;
  const int64_t total = int64_t(a->firmware) * 1000 + a->version[2];
  const bool stale4 = now - a->versiontime[4] > freshticks();
  uint8_t pickup = 0;
  uint8_t layers = 1;
  if (total >= OPTIONS_VERSION) pickup = stale4 || (a->version[4] & 1) != 0 ? 1 : 0;
  if (total > OPTIONS_VERSION) layers = !stale4 && (a->version[4] & 2) == 0 ? 1 : 0;
  if (pickup != consoleoptions.panref) {
    consoleoptions.panref = pickup;
    if (AOBJECT_SELPAN* pan = toselpan(object(SELXPAN))) pan->caught = pickup == 0 ? 1 : 0;
  }
  if (layers != consoleoptions.orvlayerkeys) consoleoptions.orvlayerkeys = layers;
}
