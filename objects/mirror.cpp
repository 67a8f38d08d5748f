// Channel mirroring and the strip copies: the propagation of a channel member's change to
// every place that shows the channel, and the copies of a channel into work strips,
// recorder strips and its mic pre-amp from an input channel.
#include "objects/mirror.h"

#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "config/valuetable.h"
#include "foundation/critsect.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "core/aobject.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/faders.h"
#include "objects/lamps.h"
#include "objects/pages.h"
#include "objects/plugins.h"
#include "objects/pots.h"
#include "objects/scenes.h"
#include "objects/selected.h"
#include "objects/workstrips.h"
#include "objects/consolestate.h"
#include "objects/meterlists.h"
#include "objects/workeq.h"
#include "objects/casts.h"

MIRRORHOOKS mirrorhooks;

namespace {

constexpr int FIELDTYPE_NONE = 13;  // field type shown when the channel has no field on
constexpr int MAXDEPTH = 16;        // deepest member nesting a counterpart walk follows
constexpr int POSTPANEL_ACTIVESECS = 15;  // a fader panel counts this long after its last input

// Child types by parent and keyword, built once from the dictionary: the member look-ups
// run on every mirrored change and must not scan the dictionary's rows.
struct CHILDINDEX {
  std::unordered_map<std::string_view, int> keywordids;
  std::vector<int> keywordof;                  // keyword id per type
  std::unordered_map<uint64_t, int> children;  // (parent, keyword id) -> type

  CHILDINDEX() : keywordof(OBJTYPE_COUNT, -1) {
    for (int t = 1; t < OBJTYPE_COUNT; t++) {
      const OBJTYPE& row = objtype(t);
      auto found = keywordids.try_emplace(row.keyword, static_cast<int>(keywordids.size()));
      keywordof[t] = found.first->second;
      // The first type of a keyword under its parent wins, as in findobjtype.
      children.try_emplace(key(row.parent, keywordof[t]), t);
    }
  }
  static uint64_t key(int parent, int keyword) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(parent)) << 32) |
           static_cast<uint32_t>(keyword);
  }
  int child(int parent, int keyword) const {
    if (keyword < 0) return -1;
    const auto found = children.find(key(parent, keyword));
    return found != children.end() ? found->second : -1;
  }
};

const CHILDINDEX& childindex() {
  static const CHILDINDEX index;
  return index;
}

// The child type of `parent` named `keyword`, -1 when it has none.
int childtype(int parent, std::string_view keyword) {
  const CHILDINDEX& index = childindex();
  const auto id = index.keywordids.find(keyword);
  return id != index.keywordids.end() ? index.child(parent, id->second) : -1;
}

// The child type of `parent` with the keyword of `type`, -1 when it has none.
int samechild(int parent, int type) {
  const CHILDINDEX& index = childindex();
  if (type <= 0 || type >= OBJTYPE_COUNT) return -1;
  return index.child(parent, index.keywordof[type]);
}

// The member of `object` named by a slash path of keywords, element `index` at the last
// level and element 0 above it; null when any level is missing.
AOBJECT* sub(AOBJECT* object, const char* path, int index = 0) {
  while (object != nullptr && *path != 0) {
    size_t n = 0;
    while (path[n] != 0 && path[n] != '/') n++;
    const int type = childtype(object->type, std::string_view(path, n));
    path += n;
    const bool last = *path == 0;
    if (*path == '/') path++;
    if (type < 0) return nullptr;
    object = object->member(objtype(type).slot, last ? index : 0);
  }
  return object;
}

// Number of instances of the member `keyword` of the object (0 when absent).
int countof(AOBJECT* object, const char* keyword) {
  if (object == nullptr) return 0;
  const int type = childtype(object->type, keyword);
  if (type < 0) return 0;
  const int slot = objtype(type).slot;
  if (slot < 0 || slot >= object->nmembers || object->membercount == nullptr) return 0;
  return object->membercount[slot];
}

int32_t valueof(AOBJECT* object) { return object != nullptr ? object->getvalue() : 0; }
uint8_t flagof(AOBJECT* object) { return object != nullptr ? object->flag : 0; }

// The origin every copy uses: it came through the channel, so a strip's own setter does
// not send it back to the channel.
CHANGE_ORIGIN copyorigin(AOBJECT* channel) { return CHANGE_ORIGIN(1).usemx(channel); }

// Sets a copied value (and, when asked, the flag) on the target; a missing target is left
// alone.
void put(AOBJECT* target, int32_t v, AOBJECT* channel, CHANGE_SOURCE source = SRC_COPY) {
  if (target != nullptr) target->setvalue(v, copyorigin(channel), source);
}
void putflag(AOBJECT* target, uint8_t f, AOBJECT* channel) {
  if (target != nullptr) target->setflag(f, copyorigin(channel), SRC_COPY);
}
void puttext(AOBJECT* target, const char* text) {
  if (target != nullptr) target->changetext(text, SRC_COPY);
}

// Stores the change through the base setter of its kind.
bool store(AOBJECT* object, MIRRORKIND kind, int32_t v, CHANGE_ORIGIN origin,
           CHANGE_SOURCE source) {
  switch (kind) {
    case MIRROR_FLAG: return object->AOBJECT::setflag(static_cast<uint8_t>(v), origin, source);
    case MIRROR_AUTOMODE: return object->AOBJECT::setautomode(v, origin, source);
    default: return object->AOBJECT::setvalue(v, origin, source);
  }
}

// Sets the change through the target's own setter of its kind (so the target's class
// runs its own steps).
void apply(AOBJECT* target, MIRRORKIND kind, int32_t v, CHANGE_ORIGIN origin,
           CHANGE_SOURCE source) {
  if (target == nullptr) return;
  switch (kind) {
    case MIRROR_FLAG: target->setflag(static_cast<uint8_t>(v), origin, source); break;
    case MIRROR_AUTOMODE: target->setautomode(v, origin, source); break;
    default: target->setvalue(v, origin, source); break;
  }
}

AOBJECT* selectsection() {
  return thecore != nullptr ? thecore->getobject(typeofpath("SELECT"), 0) : nullptr;
}

bool isselected(AOBJECT_SCHAN* channel) {
  return consolestate.selchan.number >= 0 &&
         consolestate.selectedchannel() == channel;
}

// Group following is off while MONLOWER/GROUP/SUB is held.
bool groupfollowing() { return consolestate.groupsenabled(); }

void followgroup(AOBJECT* member, MIRRORKIND kind, int32_t v, CHANGE_ORIGIN origin) {
  const int g = member->group;
  if (g < 0 || g >= static_cast<int>(sizeof consolestate.groupheads / sizeof(AOBJECT*))) return;
  AOBJECT* head = consolestate.groupheads[g];
  // A malformed chain (a loop not through the head) must not hang the setter.
  int steps = 0;
  for (AOBJECT* o = head; o != nullptr && steps < 100000; steps++) {
    if (o != member) apply(o, kind, v, origin, SRC_GROUP);
    o = o->nextingroup;
    if (o == head) break;
  }
}


// The plug-in part of the work-strip copy: the plug-in shown and, per plug-in position of
// the strip, the plug-in's name and the flag of its identity (cleared beyond the channel's
// plug-ins).
void copyplugintowork(AOBJECT_CHAN* channel, AOBJECT* strip) {
  const int inserts = countof(channel, "INSERT");
  AOBJECT* curinsert = inserts > 0 ? sub(channel, "CURINSERT") : nullptr;
  put(sub(strip, "CURINSERT"), valueof(curinsert), channel);
  putflag(sub(strip, "CURINSERT"), flagof(curinsert), channel);
  const int positions = countof(strip, "INSERT");
  for (int i = 0; i < positions; i++) {
    AOBJECT* w = sub(strip, "INSERT", i);
    AOBJECT* ident = i < inserts ? sub(sub(channel, "INSERT", i), "IDENT") : nullptr;
    puttext(sub(w, "IDENT"), static_cast<const char*>(plugintitle(valueof(ident))));
    putflag(sub(w, "IDENTFOG"), flagof(ident), channel);
  }
}

// The post-panel part of the work-strip copy: with the post panel in use and its follow key
// off, the post-panel strip that lies over the work strip (shifted by four
// strips for each fader panel heard within the last 15 seconds beyond the second) shows
// the channel, and every strip picture is refreshed.
void copytopostpanel(AOBJECT_CHAN* channel, AOBJECT* strip) {
  if (workingconfig.postpanel == 0 || thecore == nullptr) return;
  AOBJECT* postpanel = thecore->getobject(typeofpath("POSTPANEL"), 0);
  if (postpanel == nullptr || valueof(postfollowkey()) != 0) return;
  // One FADERPANEL/ACTIVE element per fader panel.
  int panels = 0;
  {
    AOBJECT* section = thecore->getobject(typeofpath("FADERPANEL"), 0);
    const int count = countof(section, "ACTIVE");
    const int64_t now = perfcounter();
    SCOPEDLOCK hold(thecore->consolelock);
    for (int p = 0; p < count; p++) {
      AOBJECT_ACTIVE* active = toactive(sub(section, "ACTIVE", p));
      if (active != nullptr && active->lastseen != 0 &&
          now - active->lastseen < POSTPANEL_ACTIVESECS * perffrequency) {
        panels++;
      }
    }
  }
  const int offset = 4 * panels - 8 > 0 ? 4 * panels - 8 : 0;
  const int j = strip->index - offset;
  if (j < 0 || j >= countof(postpanel, "GROUP0")) return;
  AOBJECT* group = sub(postpanel, "GROUP0", j);
  put(sub(group, "SELNO"), channel->index, channel, SRC_UI);
  put(sub(group, "SELTYPE"), channel->chantype(), channel, SRC_UI);
  consolestate.refreshworkstrips();
}

// The aux part of the work-strip copy: the send shown (the channel's current send unless
// the strip is injected), its bank with the 18-send option, the selection lamps, the shown
// send's level and keys, and per send position its on key, level, destination and pre key.
void copyauxtowork(AOBJECT_CHAN* channel, AOBJECT* strip) {
  AOBJECT* waux = sub(strip, "AUX");
  if (waux == nullptr) return;
  const bool banks = consoleoptions.aux18 != 0;
  const bool injected = valueof(sub(strip, "INJECT")) != 0;
  AOBJECT* curaux = sub(channel, "CURAUX");
  const int32_t aux = !injected && curaux != nullptr ? curaux->getvalue()
                                                     : valueof(sub(waux, "AUXSEL"));
  AOBJECT* curbank = sub(channel, "CURAUXBANK");
  const int32_t bank = banks && curbank != nullptr ? curbank->getvalue() : 0;
  const int sends = countof(channel, "AUXSEND");
  AOBJECT* shown = aux >= 0 && aux < sends ? sub(channel, "AUXSEND", aux) : nullptr;

  put(sub(waux, "AUXSEL"), aux, channel);
  const int sels = countof(waux, "SEL");
  for (int i = 0; i < sels; i++) {
    if (banks && i >= 6) continue;
    put(sub(waux, "SEL", i), i == aux - 6 * bank ? 1 : 0, channel);
  }
  put(sub(waux, "AUXBANK"), bank, channel);
  if (banks) {
    for (int i = 6; i < sels; i++) put(sub(waux, "SEL", i), i == bank + 6 ? 1 : 0, channel);
  }
  put(sub(waux, "AUXLEVEL"), valueof(sub(shown, "LEVEL")), channel);
  put(sub(waux, "AUXON"), valueof(sub(shown, "ON")), channel);
  put(sub(waux, "AUXPRE"), valueof(sub(shown, "PRE")), channel);
  put(sub(waux, "AUXINPL"), valueof(sub(shown, "INPL")), channel);

  const int ons = countof(waux, "ON");
  for (int i = 0; i < ons; i++) {
    int32_t v = 0;
    if (sends > 0 && (!banks || i < 6)) {
      const int j = banks ? i + 6 * bank : i;
      if (j < sends) v = valueof(sub(sub(channel, "AUXSEND", j), "ON"));
    }
    put(sub(waux, "ON", i), v, channel);
  }
  const int levels = countof(waux, "LEVELS");
  for (int i = 0; i < levels; i++) {
    AOBJECT* send = i < sends ? sub(channel, "AUXSEND", i) : nullptr;
    if (send == nullptr) {
      put(sub(waux, "LEVELS", i), 0, channel);
      put(sub(waux, "DESTS", i), 0, channel);
      put(sub(waux, "PRES", i), 0, channel);
      puttext(sub(waux, "DESTS", i), "");
      continue;
    }
    AOBJECT* level = sub(send, "LEVEL");
    put(sub(waux, "LEVELS", i), valueof(level), channel);
    putflag(sub(waux, "LEVELS", i), flagof(level), channel);
    AOBJECT* dest = sub(send, "DEST");
    put(sub(waux, "DESTS", i), valueof(dest), channel);
    putflag(sub(waux, "ONH", i), flagof(dest), channel);
    puttext(sub(waux, "DESTS", i), static_cast<const char*>(auxdestname(valueof(dest))));
    AOBJECT* pre = sub(send, "PRE");
    put(sub(waux, "PRES", i), valueof(pre), channel);
    putflag(sub(waux, "PRES", i), flagof(pre), channel);
    AOBJECT* on = sub(send, "ON");
    put(sub(waux, "ON", i), valueof(on), channel);
    putflag(sub(waux, "ON", i), flagof(on), channel);
  }
}

// The meter part of the work-strip copy: every display of the strip shows a level by the
// strip meter's value table (meterdisplayindex).
void copymetertowork(AOBJECT_CHAN* channel, AOBJECT* strip) {
  AOBJECT_METER* cm = tometer(sub(channel, "METER"));
  if (cm == nullptr) return;
  AOBJECT* wmeter = sub(strip, "METER");
  auto position = [wmeter](int32_t x) { return meterdisplayindex(wmeter, x); };
  int32_t peak2 = 0;
  int32_t peak1 = 0;
  int32_t level = 0;
  {
    SCOPEDLOCK hold(thecore->consolelock);
    peak2 = cm->peak2;
    peak1 = cm->peak1;
    level = cm->value;
    if (AOBJECT_METER* wm = tometer(wmeter); wm != nullptr) wm->peak2 = position(peak2);
  }
  put(wmeter, position(level), channel);
  put(sub(strip, "PEAK"), position(peak2), channel);
  put(sub(strip, "PEAKDB"), peak1, channel);
  put(sub(strip, "OVERLOAD"), position(peak1), channel);
}

// A member that another place shows under another name: the channel's PHASE key is the
// strips' MIC/PHASE, its dynamics bands (DYN) the work strips' DYNK.
struct ALIAS {
  const char* channel;  // slash path of keywords below the channel
  const char* strip;    // the same below the strip or SELECT
};
constexpr ALIAS workaliases[] = {{"PHASE", "MIC/PHASE"}, {"DYN", "DYNK"}};
constexpr ALIAS selectaliases[] = {{"PHASE", "MIC/PHASE"}};

struct LEVEL {
  const char* keyword;
  int type;
  int index;
};

// Splits a slash path into at most `max` keywords (each cut to 63 characters); returns the
// count.
int splitpath(const char* path, char (*keywords)[64], int max) {
  int n = 0;
  while (*path != 0 && n < max) {
    int k = 0;
    while (path[k] != 0 && path[k] != '/' && k < 63) {
      keywords[n][k] = path[k];
      k++;
    }
    keywords[n][k] = 0;
    n++;
    path += k;
    while (*path != 0 && *path != '/') path++;
    if (*path == '/') path++;
  }
  return n;
}

// The object at the same place below `to` as `object` is below `from` (same keywords and
// indices per level), with the first levels renamed by the matching alias (channel to strip
// names, or strip to channel names when reverse). Null when `object` is not below `from`
// or `to` lacks the member or element.
AOBJECT* counterpartvia(AOBJECT* object, AOBJECT* from, AOBJECT* to, const ALIAS* aliases,
                        int naliases, bool reverse) {
  if (object == nullptr || from == nullptr || to == nullptr) return nullptr;
  LEVEL levels[MAXDEPTH];
  int depth = 0;
  const AOBJECT* o = object;
  for (; o != nullptr && o != from && depth < MAXDEPTH; o = o->parent) depth++;
  if (o != from) return nullptr;
  int k = depth;
  for (o = object; o != from; o = o->parent) {
    levels[--k] = {objtype(o->type).keyword, o->type, o->index};
  }

  char renamed[4][64];
  int skip = 0;    // levels replaced by the alias
  int nnames = 0;  // the alias's names for them
  int lastindex = 0;
  for (int a = 0; a < naliases && skip == 0; a++) {
    char match[4][64];
    const int n = splitpath(reverse ? aliases[a].strip : aliases[a].channel, match, 4);
    if (n == 0 || n > depth) continue;
    bool same = true;
    for (int i = 0; i < n && same; i++) same = std::strcmp(match[i], levels[i].keyword) == 0;
    if (!same) continue;
    skip = n;
    lastindex = levels[n - 1].index;
    nnames = splitpath(reverse ? aliases[a].channel : aliases[a].strip, renamed, 4);
  }

  AOBJECT* target = to;
  auto down = [&target](int type, int index) {
    target = type < 0 ? nullptr : target->member(objtype(type).slot, index);
  };
  for (int i = 0; i < nnames && target != nullptr; i++) {
    down(childtype(target->type, renamed[i]), i == nnames - 1 ? lastindex : 0);
  }
  for (int i = skip; i < depth && target != nullptr; i++) {
    down(samechild(target->type, levels[i].type), levels[i].index);
  }
  return target;
}

// The work strips showing channel (type, number), in strip order, read straight from the
// WORK/CHAN array: fn(strip) for each.
template <class FN>
void forworkstrips(int chantype, int number, FN fn) {
  static const int workchan = childtype(childtype(0, "WORK"), "CHAN");
  static const int seltype = childtype(workchan, "SELTYPE");
  static const int selno = childtype(workchan, "SELNO");
  if (workchan < 0 || thecore == nullptr) return;
  AOBJECT* first = thecore->getobject(workchan, 0);
  if (first == nullptr || first->parent == nullptr) return;
  const AOBJECT* section = first->parent;
  const int slot = objtype(workchan).slot;
  const int count = section->membercount[slot];
  const int typeslot = seltype < 0 ? -1 : objtype(seltype).slot;
  const int noslot = selno < 0 ? -1 : objtype(selno).slot;
  for (int p = 0; p < count; p++) {
    AOBJECT* strip = section->members[slot][p];
    AOBJECT* t = typeslot < 0 ? nullptr : strip->member(typeslot, 0);
    AOBJECT* n = noslot < 0 ? nullptr : strip->member(noslot, 0);
    if ((t != nullptr ? t->getvalue() : CHANTYPE_NONE) != chantype) continue;
    if ((n != nullptr ? n->getvalue() : 0) != number + 1) continue;
    if (AOBJECT_WORKCHAN* w = toworkchan(strip)) fn(w);
  }
}

// The part of the work-strip copy that shows a channel member which the strips hold under
// other names, found by the member's outermost keyword below the channel: the plug-ins.
// (The channel's sends, fields and EQ bands have spread rows of their own,
// objects/spread.h.)
enum WORKPART : int { PART_MEMBER, PART_PLUGIN };
struct PARTROW {
  const char* keyword;
  WORKPART part;
};
constexpr PARTROW workparts[] = {
    {"INSERT", PART_PLUGIN},
    {"CURINSERT", PART_PLUGIN},
};

// The outermost member below the channel that holds (or is) `member`.
AOBJECT* outermost(AOBJECT* member, AOBJECT* channel) {
  AOBJECT* o = member;
  while (o != nullptr && o->parent != channel) o = o->parent;
  return o;
}

WORKPART workpart(AOBJECT* member, AOBJECT* channel) {
  AOBJECT* top = outermost(member, channel);
  if (top == nullptr) return PART_MEMBER;
  const char* keyword = objtype(top->type).keyword;
  for (const PARTROW& row : workparts) {
    if (std::strcmp(row.keyword, keyword) == 0) return row.part;
  }
  return PART_MEMBER;
}

}  // namespace

AOBJECT* postfollowkey() {
  if (thecore == nullptr) return nullptr;
  return sub(thecore->getobject(typeofpath("POSTPANEL/GROUP2"), POSTFOLLOWKEY), "KEY", 0);
}

AOBJECT_SCHAN* mirrorowner(AOBJECT* object) {
  for (AOBJECT* o = object; o != nullptr; o = o->parent) {
    if (AOBJECT_SCHAN* c = toschan(o); c != nullptr) return c;
    if (o->classcode == 0) break;
  }
  return nullptr;
}

AOBJECT* mirrorcounterpart(AOBJECT* object, AOBJECT* from, AOBJECT* to) {
  return counterpartvia(object, from, to, nullptr, 0, false);
}

bool mirrorchannelmember(AOBJECT* member, MIRRORKIND kind, int32_t v, CHANGE_ORIGIN origin,
                         CHANGE_SOURCE source, MIRRORREACH reach) {
  if (member == nullptr) return false;
  if (thecore == nullptr) {
    store(member, kind, v, origin, source);
    return true;
  }
  SCOPEDLOCK hold(thecore->consolelock);
  store(member, kind, v, origin, source);
  AOBJECT_SCHAN* channel = mirrorowner(member);
  if (channel != nullptr) {
    const CHANGE_ORIGIN derived = origin.usemx(channel);
    if (reach.recorder) {
      for (int s = 0; s < RECORDER_SECTIONS; s++) {
        AOBJECT* strip = consolestate.channelstrip(channel, s);
        apply(mirrorcounterpart(member, channel, strip), kind, v, derived, source);
      }
    }
    const WORKPART part = workpart(member, channel);
    if (reach.select && origin.propagates() && isselected(channel)) {
      apply(counterpartvia(member, channel, selectsection(), selectaliases,
                           static_cast<int>(std::size(selectaliases)), false),
            kind, v, derived, source);
    }
    if (reach.work && valueof(chanmember(channel, ROLE_SEL)) != 0) {
      forworkstrips(channel->chantype(), channel->index, [&](AOBJECT_WORKCHAN* strip) {
        if (!origin.notfrom(strip)) return;
        if (kind == MIRROR_AUTOMODE) {
          updateworkatm(strip);
        } else if (part == PART_PLUGIN) {
          copyplugintowork(channel, strip);
        } else {
          apply(counterpartvia(member, channel, strip, workaliases,
                               static_cast<int>(std::size(workaliases)), false),
                kind, v, derived, source);
        }
      });
    }
  }
  if ((source == SRC_INTERN || source == SRC_UI || source == SRC_GRC) && member->group >= 0 &&
      groupfollowing()) {
    followgroup(member, kind, v, origin);
  }
  return true;
}

bool mirrorselectmember(AOBJECT* member, MIRRORKIND kind, int32_t v, CHANGE_ORIGIN origin,
                        CHANGE_SOURCE source) {
  if (member == nullptr) return false;
  if (thecore == nullptr) {
    store(member, kind, v, origin, source);
    return true;
  }
  SCOPEDLOCK hold(thecore->consolelock);
  store(member, kind, v, origin, source);
  if (!origin.notviachannel()) return true;
  apply(counterpartvia(member, selectsection(), consolestate.selectedchannel(), selectaliases,
                       static_cast<int>(std::size(selectaliases)), true),
        kind, v, origin.nopropagate(), source);
  return true;
}

ASTRING auxdestname(int32_t destination) {
  if (mirrorhooks.sendname == nullptr || thecore == nullptr || thecore->engine == nullptr) {
    return ASTRING();
  }
  return mirrorhooks.sendname(thecore->engine, 2, destination);
}

bool mirrormember(AOBJECT* member, MIRRORKIND kind, int32_t v, CHANGE_ORIGIN origin,
                  CHANGE_SOURCE source) {
  if (member == nullptr) return false;
  AOBJECT* select = selectsection();
  for (AOBJECT* o = member->parent; o != nullptr; o = o->parent) {
    if (toschan(o) != nullptr) return mirrorchannelmember(member, kind, v, origin, source);
    if (toworkchan(o) != nullptr) break;  // work-strip classes have setters of their own
    if (o == select) return mirrorselectmember(member, kind, v, origin, source);
    if (o->classcode == 0) break;
  }
  return store(member, kind, v, origin, source);
}

void forceupdate(AOBJECT* object) {
  if (object == nullptr) return;
  if (thecore == nullptr) {
    object->force = 1;
    return;
  }
  SCOPEDLOCK hold(thecore->consolelock);
  object->force = 1;
}

void updateworkatm(AOBJECT* strip) {
  if (strip == nullptr) return;
  AOBJECT* fader = sub(consolestate.workchannel(strip), "LEVEL");
  const int32_t mode = fader != nullptr ? fader->automode : AUTOMODE_ISOLATE;
  const int32_t status = fader != nullptr ? fader->status : 0;
  const bool lamps[4] = {
      mode == AUTOMODE_WRITE || mode == AUTOMODE_TOUCH,
      mode == AUTOMODE_READ || mode == AUTOMODE_TOUCH,
      status == 2 || status == 3,
      status == 1 || status == 3,
  };
  const int n = countof(strip, "ATM");
  for (int i = 0; i < n && i < 4; i++) {
    AOBJECT* lamp = sub(strip, "ATM", i);
    if (lamp != nullptr) lamp->change(lamps[i] ? 1 : 0, SRC_UI);
  }
}

void copytoorvstrip(AOBJECT_CHAN* channel, AOBJECT* strip) {
  if (channel == nullptr || strip == nullptr) return;
  for (const char* keyword : {"SEL", "ON", "LEVEL", "SOLO", "EQON"}) {
    put(sub(strip, keyword), valueof(sub(channel, keyword)), channel);
  }
  AOBJECT* title = sub(channel, "CURRENT");
  puttext(sub(strip, "NAME"), title != nullptr ? static_cast<const char*>(title->gettext()) : "");
  put(sub(strip, "METER"), 0, channel);
  forceupdate(sub(strip, "OVERLOAD"));
  put(sub(strip, "OVERLOAD"), 0, channel);
  int32_t auxon = 0;
  const int sends = countof(channel, "AUXSEND");
  for (int i = 0; i < sends && i < 31; i++) {
    if (valueof(sub(sub(channel, "AUXSEND", i), "ON")) != 0) auxon |= 1 << i;
  }
  put(sub(strip, "AUXON"), auxon, channel);
  int32_t dynon = 0;
  const int bands = countof(channel, "DYN");
  for (int i = 0; i < bands && i < 31; i++) {
    if (valueof(sub(sub(channel, "DYN", i), "ON")) != 0) dynon |= 1 << i;
  }
  put(sub(strip, "DYNON"), dynon, channel);
  AOBJECT* fader = sub(channel, "LEVEL");
  put(sub(strip, "GRPINDIC"), fader != nullptr ? fader->group + 1 : 0, channel, SRC_UI);
}

void copyinputtomic(AOBJECT_CHAN* channel, AOBJECT* input) {
  if (channel == nullptr || channel->chantype() != CHANTYPE_CHANNEL) return;
  AOBJECT* mic = sub(channel, "MIC");
  if (mic == nullptr) return;
  for (const char* keyword :
       {"IPHASE", "ANALGAIN", "PHANTOM", "IPAD", "PFL", "OPAD", "LINEIN", "PHLEVEL", "AGC"}) {
    AOBJECT* target = sub(mic, keyword);
    if (target != nullptr) target->change(valueof(sub(input, keyword)), SRC_COPY);
  }
  AOBJECT* name = sub(input, "INAME");
  puttext(sub(mic, "INAME"), name != nullptr ? static_cast<const char*>(name->gettext()) : "");
}

void copyfieldtowork(AOBJECT_CHAN* channel, AOBJECT* strip) {
  if (channel == nullptr || strip == nullptr) return;
  const int fields = countof(channel, "FIELD");
  if (fields == 0) {
    for (const char* keyword : {"XPAN", "YPAN", "DIV", "SUB", "FLDON"}) {
      put(sub(strip, keyword), 0, channel);
    }
    put(sub(strip, "SFTYPE"), FIELDTYPE_NONE, channel);
    const int routes = countof(channel, "ROUTE");
    for (int j = 0; j < routes; j++) put(sub(strip, "ROUTE", j), 0, channel);
    return;
  }
  const int sel = consolestate.fieldsel;
  AOBJECT* f0 = sub(channel, "FIELD", sel);
  AOBJECT* first = nullptr;
  for (int i = 0; i < fields && first == nullptr; i++) {
    AOBJECT* f = sub(channel, "FIELD", i);
    if (valueof(sub(f, "ON")) != 0) first = f;
  }
  put(sub(strip, "SFTYPE"), first != nullptr ? valueof(sub(first, "TYPE")) : FIELDTYPE_NONE,
      channel, SRC_UI);
  put(sub(strip, "FLDNO"), first != nullptr ? first->index : sel, channel, SRC_UI);
  const char* pairs[4][2] = {{"XPAN", "XPAN"}, {"YPAN", "YPAN"}, {"DIV", "DIVERGE"}, {"SUB", "SUB"}};
  for (const auto& pair : pairs) {
    AOBJECT* from = sub(f0, pair[1]);
    AOBJECT* to = sub(strip, pair[0]);
    put(to, valueof(from), channel);
    putflag(to, flagof(from), channel);
  }
  put(sub(strip, "FLDON"), first != nullptr ? 1 : 0, channel);
  const int routes = countof(channel, "ROUTE");
  for (int j = 0; j < routes; j++) {
    put(sub(strip, "ROUTE", j), valueof(sub(channel, "ROUTE", j)), channel);
  }
}

void copytowork(AOBJECT_CHAN* channel, AOBJECT* strip) {
  if (channel == nullptr || strip == nullptr) return;
  put(sub(strip, "INUSE"), valueof(sub(channel, "INUSE")), channel);
  put(sub(strip, "LOCKED"), valueof(sub(channel, "LOCKED")), channel);
  const int type = channel->chantype();
  for (int i = 0; i < 4; i++) put(sub(strip, "BAME", i), type == i + 1 ? 1 : 0, channel);
  put(sub(strip, "ON"), valueof(sub(channel, "ON")), channel);
  if (valueof(sub(strip, "INJECT")) == 0) {
    AOBJECT* touch = sub(strip, "AUX/TOUCH");
    put(touch, 0, channel);
    if (touch != nullptr && thecore != nullptr) {
      SCOPEDLOCK hold(thecore->consolelock);
      touch->touchtime = perfcounter();
    }
  }
  put(sub(strip, "SOLO"), valueof(sub(channel, "SOLO")), channel);
  put(sub(strip, "ARM"), valueof(sub(channel, "ARM")), channel);
  if (thecore != nullptr) copymetertowork(channel, strip);
  AOBJECT* automate = sub(channel, "AUTOMATE");
  put(sub(strip, "AUTOMATE"), valueof(automate), channel);
  putflag(sub(strip, "AUTOMATE"), flagof(automate), channel);
  AOBJECT* title = sub(channel, "CURRENT");
  puttext(sub(strip, "PICTURE"), title != nullptr ? static_cast<const char*>(title->gettext()) : "");

  AOBJECT* cmic = sub(channel, "MIC");
  AOBJECT* wmic = sub(strip, "MIC");
  for (const char* keyword : {"SRCIND", "IPHASE", "ANALGAIN", "PHANTOM", "IPAD", "PFL", "OPAD",
                              "LINEIN", "PHLEVEL", "AGC"}) {
    put(sub(wmic, keyword), valueof(sub(cmic, keyword)), channel);
  }
  AOBJECT* phase = sub(channel, "PHASE");
  put(sub(wmic, "PHASE"), valueof(phase), channel);
  putflag(sub(wmic, "PHASE"), flagof(phase), channel);
  AOBJECT* trim = sub(cmic, "TRIM");
  put(sub(wmic, "TRIM"), valueof(trim), channel);
  putflag(sub(wmic, "TRIM"), flagof(trim), channel);

  copyplugintowork(channel, strip);
  copyauxtowork(channel, strip);

  // The fader: a held strip fader wins and moves the channel's.
  AOBJECT* wlevel = sub(strip, "LEVEL");
  AOBJECT* clevel = sub(channel, "LEVEL");
  if (valueof(sub(strip, "FADERTOUCH")) != 0) {
    if (clevel != nullptr) clevel->change(valueof(wlevel), SRC_UI);
  } else {
    put(wlevel, valueof(clevel), channel);
  }

  AOBJECT* fldexist = sub(channel, "FLDEXIST");
  put(sub(strip, "FLDEXIST"), valueof(fldexist), channel);
  putflag(sub(strip, "FLDEXIST"), flagof(fldexist), channel);
  put(sub(strip, "FLDOK"), valueof(sub(channel, "FLDOK")), channel);
  copyfieldtowork(channel, strip);
  updateworkatm(strip);
  copyworkeq(channel, strip);

  // Dynamics bands the channel lacks are cleared.
  const int bands = countof(strip, "DYNK");
  for (int i = 0; i < bands; i++) {
    AOBJECT* w = sub(strip, "DYNK", i);
    AOBJECT* d = sub(channel, "DYN", i);
    AOBJECT* on = sub(d, "ON");
    put(sub(w, "ON"), valueof(on), channel);
    putflag(sub(w, "ON"), flagof(on), channel);
    const int parms = countof(w, "PARM");
    for (int j = 0; j < parms; j++) {
      AOBJECT* p = sub(d, "PARM", j);
      put(sub(w, "PARM", j), valueof(p), channel);
      putflag(sub(w, "PARM", j), flagof(p), channel);
    }
    put(sub(strip, "DYNEXIST", i), d != nullptr ? valueof(sub(channel, "DYNEXIST", i)) : 0,
        channel);
  }
  copytopostpanel(channel, strip);
}

// ---- The keys and controls of channels, work strips and SELECT ----
// Each stores its change and hands it on by where it lies (mirrormember).

#define KVX_MIRRORED_BODIES(CLASS)                                                         \
  bool CLASS::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {        \
    return mirrormember(this, MIRROR_VALUE, value, origin, source);                        \
  }                                                                                        \
  bool CLASS::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {          \
    return mirrormember(this, MIRROR_FLAG, flag, origin, source);                          \
  }

// Specific channel members that no spread row drives yet (the keys, the fader and the
// indicators of the spread table have their own setters, objects/spread.h; the plug-in
// members theirs, objects/plugins.h).
KVX_MIRRORED_BODIES(AOBJECT_CHNPLUGWIN)
