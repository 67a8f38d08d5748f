// Groups: allocation, the group key, leaving and joining, the group mode, fader offsets,
// the group indicator of the recorder strips and the group text.
#include "objects/groups.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/expr.h"
#include "config/valuetable.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/channel.h"
#include "objects/casts.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/faders.h"
#include "objects/meterlists.h"

namespace {

// MONLOWER/GROUP/LEDS element per group mode role.
constexpr std::array<int8_t, CHANROLE_COUNT> groupmodeleds = [] {
  std::array<int8_t, CHANROLE_COUNT> leds{};
  for (int8_t& led : leds) led = 2;
  leds[ROLE_SEL] = 0;
  leds[ROLE_ON] = 1;
  leds[ROLE_LEVEL] = 0;
  return leds;
}();

// The values an EQ band member takes from the same band of the group's first channel, in
// this order.
constexpr std::array<int, 5> eqbandroles = {ROLE_EQBAND_GAIN, ROLE_EQBAND_FREQUENCY, ROLE_EQBAND_Q,
                                            ROLE_EQBAND_EQTYPE, ROLE_EQBAND_ON};

// Holds the console lock (when there is a core) for the life of a block.
using GROUPHOLD = COREHOLD;

// Dictionary types of the group keys.
struct GROUPTYPES {
  int add = typeofpath("MONLOWER/GROUP/ADD");
  int sub = typeofpath("MONLOWER/GROUP/SUB");
  int leds = typeofpath("MONLOWER/GROUP/LEDS");
};
constexpr GROUPTYPES grouptypes{};

AOBJECT* keyobject(int type, int i = 0) {
  if (thecore == nullptr) return nullptr;
  return thecore->getobject(type, i);
}

void setkey(int type, int32_t value, int i = 0) {
  if (AOBJECT* key = keyobject(type, i)) key->change(value, SRC_UI);
}

// Element 0 of the object's member of that keyword; null when it has none.
AOBJECT* memberof(AOBJECT* object, const char* keyword) {
  if (object == nullptr) return nullptr;
  const int type = findobjtype(object->type, keyword);
  return type < 0 ? nullptr : object->member(objtype(type).slot, 0);
}

bool validgroup(int g) { return g >= 0 && g < GROUP_COUNT; }

void buildmap() {
  if (thecore != nullptr) thecore->buildorvmap();
}

AOBJECT_CHAN* channelof(AOBJECT* object) {
  return dynamic_cast<AOBJECT_CHAN*>(ownerchannel(object));
}

// True when the object is the EQON member of its channel and the channel has EQON.
bool iseqon(AOBJECT* object, AOBJECT_CHAN* channel) {
  return channel != nullptr && channel->roles[ROLE_EQON] >= 0 &&
         objtype(object->type).slot == channel->roles[ROLE_EQON];
}

// Every EQ band of `to` takes the band values of the same band of `from`; a band `from`
// lacks reads as 0.
void copyeqbands(AOBJECT_CHAN* to, AOBJECT_CHAN* from) {
  const int bands = changroupcount(to, ROLE_EQBAND);
  for (int b = 0; b < bands; b++) {
    for (int role : eqbandroles) {
      AOBJECT* target = channested(to, role, b);
      if (target == nullptr) continue;
      AOBJECT* source = channested(from, role, b);
      target->change(source != nullptr ? source->getvalue() : 0, SRC_UI);
    }
  }
}

}  // namespace

int groupmodeled(int role) {
  return role >= 0 && role < CHANROLE_COUNT ? groupmodeleds[static_cast<size_t>(role)] : -1;
}

int grouptablevalue(const AOBJECT* object, int v) {
  if (object == nullptr) return v;
  return object->table != nullptr ? object->table->get(v) : v;
}

// ---- Leaving and joining (console lock held by the caller) ----

namespace {

void leavegroup(AOBJECT* object) {
  object->group = -1;
  object->nextingroup = nullptr;
  object->notifygroup(SRC_INTERN);
  if (object->ischanfader()) consolestate.setgroupindicator(ownerchannel(object), -1);
}

void joingroup(AOBJECT* object, int g) {
  object->group = static_cast<int16_t>(g);
  object->notifygroup(SRC_INTERN);
  if (object->ischanfader()) consolestate.setgroupindicator(ownerchannel(object), g);
  object->nextingroup = consolestate.groupheads[g];
  consolestate.groupheads[g] = object;
}

// Unlinks the object from the chain of g when it is in it.
void unlink(AOBJECT* object, int g) {
  AOBJECT** link = &consolestate.groupheads[g];
  while (*link != nullptr) {
    if (*link == object) {
      *link = object->nextingroup;
      return;
    }
    link = &(*link)->nextingroup;
  }
}

// Every member of g leaves and the head is cleared.
void dissolve(int g) {
  AOBJECT* o = consolestate.groupheads[g];
  consolestate.groupheads[g] = nullptr;
  while (o != nullptr) {
    AOBJECT* next = o->nextingroup;
    leavegroup(o);
    o = next;
  }
}

double& faderoffset(AOBJECT* object) {
  return static_cast<AOBJECT_CHNFADER*>(object)->followlevel;
}

}  // namespace

// ---- Operations ----

int CONSOLESTATE::allocgroup() {
  GROUPHOLD hold;
  for (int g = 0; g < GROUP_COUNT; g++) {
    if (groupheads[g] != nullptr) continue;
    groupbytes[g] = 0;
    groupflags[g] = 0;
    groupcur = g;
    if (groupused < g + 1) groupused = g + 1;
    return g;
  }
  return -1;
}

bool CONSOLESTATE::groupsenabled() {
  // Held, not on: the key's value flips with group editing, the suspension is the hold.
  AOBJECT_SWITCH* sub = toswitch(keyobject(grouptypes.sub));
  return sub == nullptr || sub->pressed.load() == 0;
}

bool CONSOLESTATE::groupapplies(int group, CHANGE_SOURCE source) {
  if (group < 0 || !groupsenabled()) return false;
  switch (source) {
    case SRC_INTERN:
    case SRC_UI:
    case SRC_GRC:
      return true;
    case SRC_EXTERN:
    case SRC_RECALL:
      return validgroup(group) && (groupflags[group] & GROUPFLAG_EXTERNAL) != 0;
    default:
      return false;
  }
}

void CONSOLESTATE::setgroupindicator(AOBJECT* channel, int group) {
  if (channel == nullptr) return;
  for (int s = 0; s < RECORDER_SECTIONS; s++) {
    if (AOBJECT* indicator = memberof(channelstrip(channel, s), "GRPINDIC")) {
      indicator->change(group < 0 ? 0 : group + 1, SRC_UI);
    }
  }
}

bool CONSOLESTATE::ungroup(AOBJECT* object, int flags) {
  if (object == nullptr) return true;
  GROUPHOLD hold;
  const int g = object->group;
  if (g < 0) return true;
  if (!validgroup(g)) {
    // A group number no chain can hold: the object simply leaves.
    leavegroup(object);
    buildmap();
    return true;
  }
  const bool protectedgroup =
      (flags & UNGROUP_MONITOR) != 0
          ? (groupflags[g] & GROUPFLAG_EXTERNAL) != 0
          : (flags & UNGROUP_FORCE) == 0 &&
                (groupflags[g] & (GROUPFLAG_EXTERNAL | GROUPFLAG_MONITOR)) != 0;
  if (protectedgroup) return false;
  unlink(object, g);
  leavegroup(object);
  AOBJECT* last = groupheads[g];
  if (last != nullptr && last->nextingroup == nullptr) {
    groupheads[g] = nullptr;
    leavegroup(last);
  }
  buildmap();
  return true;
}

void CONSOLESTATE::regroupfaders(int group) {
  if (!validgroup(group)) return;
  GROUPHOLD hold;
  AOBJECT* head = groupheads[group];
  if (head == nullptr || !head->ischanfader()) return;
  int top = 0;
  AOBJECT* m = nullptr;
  for (AOBJECT* o = head; o != nullptr; o = o->nextingroup) {
    const int32_t v = o->getvalue();
    if (v >= o->range - 1) {
      top++;
    } else if (v > 0) {
      if (m == nullptr || v > m->getvalue()) m = o;
    }
  }
  int delta = 0;
  if (m != nullptr) {
    // Table values are the description's: held to the 32-bit range, not-a-number is 0.
    delta = truncatevalue(grouptablevalue(m, m->getvalue()) - faderoffset(m));
  } else if (top > 0) {
    AOBJECT* low = nullptr;
    for (AOBJECT* o = head; o != nullptr; o = o->nextingroup) {
      if (o->getvalue() <= 0 || !o->ischanfader()) continue;
      if (low == nullptr ||
          truncatevalue(faderoffset(o)) < truncatevalue(faderoffset(low))) {
        low = o;
      }
    }
    if (low != nullptr) {
      delta = truncatevalue(grouptablevalue(low, low->range - 1) - faderoffset(low));
    }
  }
  for (AOBJECT* o = head; o != nullptr; o = o->nextingroup) {
    if (!o->ischanfader()) continue;
    if (o->getvalue() < 1) {
      faderoffset(o) = grouptablevalue(o, 0);
    } else {
      faderoffset(o) += delta;
    }
  }
}

void CONSOLESTATE::groupobjects(AOBJECT* object) {
  if (object == nullptr) return;
  GROUPHOLD hold;
  grouptouched = 0;
  if (groupadd == GROUPADD_SELECT && !groupsenabled()) {
    if (object->group >= 0) ungroup(object, 0);
    return;
  }
  if (groupcur < 0) {
    if (object->group < 0) {
      allocgroup();
      if (groupadd == GROUPADD_SELECT) {
        if (AOBJECT* add = keyobject(grouptypes.add)) {
          add->press(SRC_UI);
          add->release(SRC_UI);
        }
      }
    } else {
      groupcur = object->group;
    }
  }
  // All groups in use: there is no group to put the object in.
  if (!validgroup(groupcur)) return;
  if (groupadd == GROUPADD_SELECT) {
    if (object->group >= 0 && object->group != groupcur) groupcur = object->group;
  } else {
    const bool join =
        groupadd == GROUPADD_TOGGLE ? object->group != groupcur : groupadd == GROUPADD_ADD;
    if (!join) {
      if (object->group == groupcur) ungroup(object, 0);
    } else if (object->group != groupcur) {
      if (!ungroup(object, 0)) return;
      const int g = groupcur;
      if (object->ischanfader()) {
        regroupfaders(g);
        faderoffset(object) = grouptablevalue(object, object->getvalue());
      } else if (AOBJECT* first = groupheads[g]) {
        object->change(first->getvalue(), SRC_UI);
        AOBJECT_CHAN* own = channelof(object);
        AOBJECT_CHAN* other = channelof(first);
        if (iseqon(object, own) && other != nullptr && other->roles[ROLE_EQON] >= 0) {
          copyeqbands(own, other);
        }
      }
      joingroup(object, g);
    }
  }
  buildmap();
}

void CONSOLESTATE::setgroupmode(int role) {
  GROUPHOLD hold;
  if (role == groupmode) return;
  if (validgroup(groupcur)) {
    AOBJECT* head = groupheads[groupcur];
    if (head != nullptr && head->nextingroup == nullptr) ungroup(head, 0);
  }
  const int oldled = groupmodeled(groupmode);
  const int newled = groupmodeled(role);
  if (oldled >= 0) setkey(grouptypes.leds, 0, oldled);
  if (newled >= 0) setkey(grouptypes.leds, 1, newled);
  groupmode = role;
  groupcur = -1;
  groupadd = GROUPADD_SELECT;
  setkey(grouptypes.add, 0);
  setkey(grouptypes.sub, 0);
}

// ---- Group text ----

bool CONSOLESTATE::growtext(char** buffer, int32_t* capacity) {
  if (buffer == nullptr || capacity == nullptr) return false;
  const int32_t size = *buffer != nullptr && *capacity > 0 ? *capacity : 0;
  if (size > INT32_MAX - GROUPTEXT_STEP) return false;
  // realloc of a null buffer allocates; a buffer of capacity 0 is taken as empty.
  char* grown = static_cast<char*>(
      std::realloc(*buffer, static_cast<size_t>(size) + GROUPTEXT_STEP));
  if (grown == nullptr) return false;
  if (size == 0) grown[0] = '\0';
  *buffer = grown;
  *capacity = size + GROUPTEXT_STEP;
  return true;
}

namespace {

// Appends a piece to the group text, growing it first; false (the text unchanged) when it
// cannot grow.
bool appendtext(const char* piece) {
  CONSOLESTATE& cs = consolestate;
  const size_t used = std::strlen(cs.grouptext);
  const size_t n = std::strlen(piece);
  while (used + n + 1 > static_cast<size_t>(cs.grouptextsize)) {
    if (!CONSOLESTATE::growtext(&cs.grouptext, &cs.grouptextsize)) return false;
  }
  std::memcpy(cs.grouptext + used, piece, n + 1);
  return true;
}

}  // namespace

bool CONSOLESTATE::printgroups(bool monitor) {
  GROUPHOLD hold;
  if (grouptextsize <= 0 || grouptext == nullptr) {
    if (!growtext(&grouptext, &grouptextsize)) return false;
  }
  grouptext[0] = '\0';
  bool firstline = true;
  const int used = std::min(groupused, GROUP_COUNT);
  for (int g = 0; g < used; g++) {
    if (groupheads[g] == nullptr || (groupflags[g] & GROUPFLAG_EXTERNAL) != 0) continue;
    if (((groupflags[g] & GROUPFLAG_MONITOR) != 0) != monitor) continue;
    if (!firstline && !appendtext("\n")) return false;
    firstline = false;
    int stem = -1;
    if (monitor) {
      for (int k = 0; k < 6 && stem < 0; k++) {
        if (stemgroup[k] == g) stem = k;
      }
    }
    bool havefirst = false;
    double firstoffset = 0.0;
    for (AOBJECT* o = groupheads[g]; o != nullptr; o = o->nextingroup) {
      char path[GROUPPATH_MAX + 1];
      // A member without a path (no tree ready) could not be read back: it is left out.
      if (thecore == nullptr || thecore->pathname(path, sizeof path, o) <= 0) continue;
      std::string item = path;
      if (o->ischanfader()) {
        if (!havefirst) {
          havefirst = true;
          firstoffset = faderoffset(o);
        }
        const int32_t relative = std::clamp(truncatevalue(faderoffset(o) - firstoffset),
                                            -GROUPOFFSET_LIMIT, GROUPOFFSET_LIMIT);
        item += ":" + std::to_string(relative);
      } else if (stem >= 0) {
        item += ":" + std::to_string(stem);
      }
      item += ";";
      if (!appendtext(item.c_str())) return false;
    }
  }
  return true;
}

bool CONSOLESTATE::parsegroups(const char* text) {
  GROUPHOLD hold;
  for (int g = 0; g < GROUP_COUNT; g++) {
    if ((groupflags[g] & GROUPFLAG_EXTERNAL) == 0 && groupheads[g] != nullptr) dissolve(g);
  }
  for (int32_t& s : stemgroup) s = -1;
  if (text == nullptr) return true;
  int current = allocgroup();
  bool monitorsection = false;
  const char* p = text;
  for (;;) {
    while (*p == ' ' || *p == '\n') p++;
    if (*p == '\0') break;
    if (*p == '[') {
      const char* close = std::strchr(p, ']');
      if (close == nullptr) break;
      const std::string heading(p, static_cast<size_t>(close - p + 1));
      if (heading == "[BASE]") monitorsection = false;
      if (heading == "[MONITOR]") monitorsection = true;
      p = close + 1;
      continue;
    }
    // An item: the path, then an optional ":<number>", up to its terminator.
    const size_t pathlength = std::strcspn(p, "'\n:;");
    const char* end = p + pathlength;
    bool hasnumber = false;
    long number = 0;
    if (*end == ':') {
      hasnumber = true;
      number = std::strtol(end + 1, nullptr, 10);
      end += std::strcspn(end, "'\n;");
    }
    if (pathlength > static_cast<size_t>(GROUPPATH_MAX)) {
      buildmap();
      return false;
    }
    const std::string path(p, pathlength);
    AOBJECT* object = thecore != nullptr ? thecore->findpath(path.c_str()) : nullptr;
    if (object != nullptr && object != thecore->rootobject && validgroup(current) &&
        ungroup(object, monitorsection ? UNGROUP_MONITOR : 0)) {
      if (object->ischanfader()) {
        faderoffset(object) = hasnumber ? static_cast<double>(number) : 0.0;
      } else if (monitorsection && hasnumber && number >= 0 && number < 6) {
        stemgroup[number] = current;
      }
      joingroup(object, current);
      groupflags[current] = monitorsection ? GROUPFLAG_MONITOR : 0;
    }
    if (*end == '\0') break;
    if (*end == '\n' || end[1] == '\n') current = allocgroup();
    p = end + 1;
  }
  buildmap();
  return true;
}
