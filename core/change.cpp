// Change-source and automation-mode name tables; derivations of a change origin.
#include "core/change.h"

#include "foundation/trace.h"
#include "core/aobject.h"

namespace {

// Indexed by source code, so the order must follow CHANGE_SOURCE. Codes 8 and 13 share "RECALL",
// so a name can't be turned back into its code.
constexpr const char* changesourcenames[CHANGESOURCENAME_COUNT] = {
    "INTERN", "CONFIG", "UI",     "COPY",    "GROUP",   "TIMED",   "DROP",  "EXTERN", "RECALL",
    "REMOTE", "GRC",    "UNDO",   "Invalid", "RECALL",  "ISOLATE", "ACRONYM", "ERGO", "SETTING"};

constexpr const char* automodenames[AUTOMODENAME_COUNT] = {
    "Write",           "Read",         "Trim",
    "Touch",           "Isolate",      "Latch",
    "Off",             "Mixed",        "Invalid!",
    "Write & Release", "Write & Hold", "Update & Release",
    "Update & Hold"};

constexpr int LONGNAME_BUFFER = 1024;

// Traces an object that a derivation expected to be a channel or a work strip.
void traceinvalid(const AOBJECT* object) {
  char name[LONGNAME_BUFFER];
  // A null object is traced with an empty name.
  trace("usemx() invalid channel %.256s",
        object != nullptr ? object->longname(name, sizeof name) : "");
}

}  // namespace

const char* changesourcename(int code) {
  // Checked before indexing: -1 or 18 takes entry 12, "Invalid".
  if (code < 0 || code >= CHANGESOURCENAME_COUNT) return changesourcenames[SRC_INVALID];
  return changesourcenames[code];
}

const char* automodename(int code) {
  if (code < 0 || code >= AUTOMODENAME_COUNT) return automodenames[AUTOMODE_INVALID];
  return automodenames[code];
}

CHANGE_ORIGIN CHANGE_ORIGIN::derive() const {
  CHANGE_ORIGIN o = *this;
  // No lower bound: a count of 0 becomes -1.
  o.hopcount = hopcount - 1;
  return o;
}

CHANGE_ORIGIN CHANGE_ORIGIN::viamicpre() const {
  CHANGE_ORIGIN o = derive();
  o.flags |= ORIGIN_MICPRE;
  return o;
}

// The check only traces, so even null is stored with the flag set. Flags accumulate:
// CHANGE_ORIGIN(3).usework(s).usemx(c) has hop count 1, flags 0x6 and both pointers, while a
// second usemx replaces the channel.
CHANGE_ORIGIN CHANGE_ORIGIN::usemx(AOBJECT* ch) const {
  if (ch == nullptr || !ch->isspecificchannel()) traceinvalid(ch);
  CHANGE_ORIGIN o = derive();
  o.flags |= ORIGIN_CHANNEL;
  o.channel = ch;
  return o;
}

CHANGE_ORIGIN CHANGE_ORIGIN::usework(AOBJECT* strip) const {
  if (strip == nullptr || !strip->isworkstrip()) traceinvalid(strip);
  CHANGE_ORIGIN o = derive();
  o.flags |= ORIGIN_WORKSTRIP;
  o.workstrip = strip;
  return o;
}

// No derivation clears a flag, so propagates() stays false for origins derived from this one.
CHANGE_ORIGIN CHANGE_ORIGIN::nopropagate() const {
  CHANGE_ORIGIN o = derive();
  o.flags |= ORIGIN_SELECT;
  return o;
}

// Compares pointers without reading ORIGIN_WORKSTRIP; with no strip stored, any non-null strip
// gives true and null gives false.
bool CHANGE_ORIGIN::notfrom(const AOBJECT* strip) const { return strip != workstrip; }
