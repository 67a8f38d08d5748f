// Lamps that summarise console state, the key latch, the post-panel button code, the page
// reset and automatic touch.
#include "objects/ledrefresh.h"

#include <array>
#include <iterator>
#include <string_view>

#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "core/aobject.h"
#include "core/change.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/links.h"
#include "objects/striptext.h"

namespace {

// Dictionary types the lamps use.
struct LEDTYPES {
  // Each initialiser turns a dictionary path into a type number, so the refresh code compares and
  // looks up plain ints and does no string search.
  int recallled = typeofpath("MONLOWER/RECALL/LED");
  int recallperm = typeofpath("MONLOWER/RECALL/PERM");
  int recalltrans = typeofpath("MONLOWER/RECALL/TRANS");
  int monstore = typeofpath("MONLOWER/STORE");
  int orv = typeofpath("ORV");
  int orvchan = typeofpath("ORV/CHAN");
  int orvchrome = typeofpath("ORV/CHROME");
  int upo = typeofpath("ORV/CHAN/UPO");
  int orvgroup = typeofpath("ORV/CHAN/GROUP");
  int subatm = typeofpath("ORV/CHAN/SUBATM");
  int orvarm = typeofpath("ORV/CHAN/ARM");
  int workchan = typeofpath("WORK/CHAN");
  int eqonled = typeofpath("WORK/CHAN/EQONLED");
  int eqon = typeofpath("WORK/CHAN/EQON");
  int workaux = typeofpath("WORK/CHAN/AUX");
  int auxonh = typeofpath("WORK/CHAN/AUX/AUXONH");
  int auxon = typeofpath("WORK/CHAN/AUX/AUXON");
  int ergoled = typeofpath("MONLOWER/ERGO/LED");
  int korvo = typeofpath("MONLOWER/KORVO");
  int memled = typeofpath("MONLOWER/MEMORY/LED");
  int memkey = typeofpath("MONLOWER/MEMORY/KEY");
  int orvled = typeofpath("MONLOWER/ORV/LED");
  int orvkey = typeofpath("MONLOWER/ORV/KEY");
  int modifled = typeofpath("MONLOWER/MODIF/LED");
  int modifkey = typeofpath("MONLOWER/MODIF/KEY");
  int groupon = typeofpath("MONLOWER/GROUP/ON");
  int atouchled = typeofpath("MONLOWER/ATOUCH/LED");
  int postpanel = typeofpath("POSTPANEL");
  int keypadled = typeofpath("XPORT/KEYPAD/LED");
  int timecodeled = typeofpath("XPORT/TIMECODE/LED");
  int locateled = typeofpath("ANCIL/LOWER/LOCATE/LED");
  int orvorchan = typeofpath("SCENEPAGE/ORVORCHAN");
  int selrecall = typeofpath("SELECT/SCENE/RECALL");
  int selfading = typeofpath("SELECT/SCENE/FADING");
  int selpanning = typeofpath("SELECT/SCENE/PANNING");
  int selftimesel = typeofpath("SELECT/SCENE/FTIMESEL");
  int selfadetime = typeofpath("SELECT/SCENE/FADETIME");
  int selpantime = typeofpath("SELECT/SCENE/PANTIME");
  int selisolate = typeofpath("SELECT/SCENE/ISOLATE");
  // The PMXEDITTRACKS members of post-key kinds 1..6.
  int edittracks[6] = {typeofpath("PMXEDITTRACKS/MUTE"),   typeofpath("PMXEDITTRACKS/MONITOR"),
                       typeofpath("PMXEDITTRACKS/SOLO"),   typeofpath("PMXEDITTRACKS/SELECT"),
                       typeofpath("PMXEDITTRACKS/RECMODE"), typeofpath("PMXEDITTRACKS/WINDOW")};
};
// Being constexpr, the whole table is worked out at compile time; the functions below only take a
// reference to it.
constexpr LEDTYPES ledtypes{};

// A post-panel group with its LED and KEY members.
struct POSTGROUP {
  // Three dictionary type numbers: the group itself, which is used to count its elements, and its
  // two members.
  int group, led, key;
};
// Resolved at compile time from the group's keyword: first the child of POSTPANEL, then that
// child's LED and KEY, so a group needs only its name in the list below.
consteval POSTGROUP postgroup(std::string_view keyword) {
  const int group = typeofchild(typeofpath("POSTPANEL"), keyword);
  return {group, typeofchild(group, "LED"), typeofchild(group, "KEY")};
}
// The post-panel groups whose LEDs follow the post mode (GROUPE is not one of them).
constexpr POSTGROUP postgroups[] = {
    postgroup("GROUP3"), postgroup("GROUP4"), postgroup("GROUP5"), postgroup("GROUP6"),
    postgroup("GROUP7"), postgroup("GROUP8"), postgroup("GROUP9"), postgroup("GROUPA"),
    postgroup("GROUPB"), postgroup("GROUPC"), postgroup("GROUPD"), postgroup("GROUPF"),
};

// The BUTTON type of each post-panel button family (postcodes order).
consteval std::array<int, std::size(postcodes)> postbuttontypes() {
  std::array<int, std::size(postcodes)> types{};
  for (size_t i = 0; i < types.size(); i++) {
    // Two steps down from HKILPANEL: the family's group, then that group's BUTTON child.
    types[i] = typeofchild(typeofchild(typeofpath("HKILPANEL"), postcodes[i].group), "BUTTON");
  }
  return types;
}
// Entry k belongs to postcodes[k]. postbuttoncode() walks both arrays with one index, so their
// order must stay the same.
constexpr std::array<int, std::size(postcodes)> postbuttons = postbuttontypes();

// The object of a type by numbered indices; null for a missing type or before the core.
AOBJECT* object(int type, int i1 = 0, int i2 = 0, int i3 = 0) {
  if (thecore == nullptr) return nullptr;
  return thecore->getobject(type, i1, i2, i3);
}

// A missing object reads as 0, which lets the refresh code treat absent switches and keys as off
// without testing each one.
int32_t valueof(AOBJECT* o) { return o != nullptr ? o->getvalue() : 0; }

// Element count of the type's array (with all indices 0).
int countof(int type) { return thecore == nullptr ? 0 : thecore->countobjects(type); }

// Element 0 of the object's member of the dictionary type (a child type of the object's).
AOBJECT* memberof(AOBJECT* o, int type, int j = 0) {
  // A slot number means something only within its own parent type, so an object of another type
  // gives null here, not an unrelated member.
  if (o == nullptr || objtype(type).parent != o->type) return nullptr;
  return o->member(objtype(type).slot, j);
}

// Returns 0 for a null object, for a type that is not a child of the object's type, and for a slot
// beyond the object's member table, so loops over the result simply do not run.
int membercountof(AOBJECT* o, int type) {
  if (o == nullptr || objtype(type).parent != o->type) return 0;
  const int slot = objtype(type).slot;
  return slot < o->nmembers ? o->membercount[slot] : 0;
}

// Skips a null lamp, so callers pass lookup results straight in. The value goes through the lamp's
// change(), by default as a UI change.
void setled(AOBJECT* led, int32_t value, CHANGE_SOURCE source = SRC_UI) {
  if (led != nullptr) led->change(value, source);
}

// Reads one of the channel's members by role; a member that is not there counts as 0.
int32_t rolevalue(AOBJECT_CHAN* c, int role) { return valueof(chanmember(c, role)); }

// The channel's scene-record instance, null without one.
AOBJECT* sceneof(AOBJECT_CHAN* c) { return changroup(c, ROLE_SCENE, 0); }

// Element j of a nested scene member of the channel (RECALL, ISOLATE, ...).
AOBJECT* sceneelement(AOBJECT_CHAN* c, int role, int j) {
  AOBJECT* scene = sceneof(c);
  // The role gives the slot inside the scene record, not inside the channel, which is why the
  // lookup goes through the scene object.
  return scene != nullptr ? scene->member(c->roles[role], j) : nullptr;
}

int sceneelements(AOBJECT_CHAN* c, int role) {
  AOBJECT* scene = sceneof(c);
  if (scene == nullptr) return 0;
  const int slot = c->roles[role];
  // The slot is checked at both ends before it indexes membercount; a negative or too large one
  // counts as no elements.
  return slot >= 0 && slot < scene->nmembers ? scene->membercount[slot] : 0;
}

// True when the object's group is the current group, or any group when the current one
// is negative.
bool ingroup(const AOBJECT* o, int current) {
  // A negative group number means no group, so such an object fails even when any group would do.
  if (o == nullptr || o->group < 0) return false;
  return current < 0 || o->group == current;
}

// The scene summary of a strip's channel on the scene pages: with the compare switch on,
// whether every compared switch of c agrees with the selected channel's; otherwise the
// any / match / none summary of c's switches against SELECT's.
int32_t scenesummary(AOBJECT_CHAN* c, bool isolate) {
  const LEDTYPES& t = ledtypes;
  AOBJECT_CHAN* sel = consolestate.selectedchannel();
  // Element 1 of ORVORCHAN is the compare switch. It picks between two separate rules: channel
  // against selected channel here, channel against the SELECT switches further down.
  if (valueof(object(t.orvorchan, 1)) != 0) {
    if (c == nullptr || sel == nullptr || sceneof(c) == nullptr || sceneof(sel) == nullptr) {
      return 0;
    }
    const int listrole = isolate ? ROLE_SCENE_ISOLATE : ROLE_SCENE_RECALL;
    const int n = sceneelements(c, listrole);
    // Lists of different length cannot agree; testing this first also lets one index serve both
    // channels in the loop.
    if (n != sceneelements(sel, listrole)) return 0;
    for (int j = 0; j < n; j++) {
      if (valueof(sceneelement(c, listrole, j)) != valueof(sceneelement(sel, listrole, j))) {
        return 0;
      }
    }
    // The fading, panning and time settings count only for the recall summary; the isolate summary
    // compares its list alone.
    if (!isolate) {
      for (int role : {ROLE_SCENE_FADING, ROLE_SCENE_PANNING, ROLE_SCENE_FADETIME,
                       ROLE_SCENE_PANTIME}) {
        if (valueof(sceneelement(c, role, 0)) != valueof(sceneelement(sel, role, 0))) return 0;
      }
    }
    return 1;
  }
  bool any = false;
  bool match = true;
  bool none = true;
  // Collects three facts over all switches: any, at least one is selected; match, the channel has
  // each selected one on; none, the channel has nothing on. A switch the channel has on beyond the
  // selected ones does not spoil match.
  auto compare = [&](bool selected, bool own) {
    if (selected) any = true;
    if (selected && !own) match = false;
    if (own) none = false;
  };
  // Without a scene record each of the channel's switches counts as off, so it fails the match as
  // soon as one switch is selected.
  const bool hasscene = c != nullptr && sceneof(c) != nullptr;
  const int listtype = isolate ? t.selisolate : t.selrecall;
  const int listrole = isolate ? ROLE_SCENE_ISOLATE : ROLE_SCENE_RECALL;
  const int n = countof(listtype);
  for (int j = 0; j < n; j++) {
    compare(valueof(object(listtype, j)) != 0,
            hasscene && valueof(sceneelement(c, listrole, j)) != 0);
  }
  if (!isolate) {
    compare(valueof(object(t.selfading, 0)) != 0,
            hasscene && valueof(sceneelement(c, ROLE_SCENE_FADING, 0)) != 0);
    compare(valueof(object(t.selpanning, 0)) != 0,
            hasscene && valueof(sceneelement(c, ROLE_SCENE_PANNING, 0)) != 0);
    // The fade-time choices: element 0 compares the fade time, element 1 the pan time.
    const int timetypes[2] = {t.selfadetime, t.selpantime};
    const int timeroles[2] = {ROLE_SCENE_FADETIME, ROLE_SCENE_PANTIME};
    for (int k = 0; k < 2; k++) {
      // A time that is not chosen is left out altogether. A chosen one counts as a selection, and
      // the values themselves must be equal, not merely both nonzero.
      if (valueof(object(t.selftimesel, k)) == 0) continue;
      any = true;
      if (!hasscene ||
          valueof(sceneelement(c, timeroles[k], 0)) != valueof(object(timetypes[k], 0))) {
        match = false;
      }
    }
  }
  // With SELECT's switches 0 and 2 on, a channel with 0, 1 and 2 on gives 1 and a channel with
  // only 0 on gives 0. With nothing selected the result is 1 just when the channel has nothing on
  // either.
  return any ? (match ? 1 : 0) : (none ? 1 : 0);
}

// The first engine post-key binding of the object, null without one.
SUBOBJECT_ENGINE_POSTKEY* firstpostkey(AOBJECT* o) {
  if (o == nullptr) return nullptr;
  for (SUBOBJECT* s = o->subobjects; s != nullptr; s = AOBJECT::nextsubobject(s)) {
    // topostkey() gives null for bindings of another kind, so those are stepped over.
    if (SUBOBJECT_ENGINE_POSTKEY* key = topostkey(s)) return key;
  }
  return nullptr;
}

// The selecting key of the two-step selection has chosen a target.
bool targetchosen() {
  // True guarantees that latchtarget is not null; callers follow the pointer right after this
  // test, so it must come first in their conditions.
  return consolestate.latchkey != nullptr && consolestate.latchkey->index == 2 &&
         consolestate.latchtarget != nullptr;
}

// A key's LED: flashing while it is the chosen target of the two-step selection, else the
// key's value.
int32_t keyled(AOBJECT* key) {
  if (key != nullptr && targetchosen() && consolestate.latchtarget == key) return LED_FLASH;
  return valueof(key);
}

// Tells refreshleds() to leave a strip's lamp as it is. It must differ from the LED values 0, 1
// and 129.
constexpr int32_t UNCHANGED = -1;

}  // namespace

AOBJECT* edittrackobject(int kind, int track) {
  if (kind < 1 || kind > 6 || track < 0) return nullptr;
  // Kinds count from 1 and the table from 0: kind 5 reads entry 4, RECMODE.
  return object(ledtypes.edittracks[kind - 1], track);
}

// Redraws the recall lamp, the UPO lamp of each recorder strip and then the work strips. A strip's
// lamp is chosen by one if-else chain in which the first active console state wins, so the order
// of the branches is the priority between modes: look mode hides a post key, a post key hides the
// automation display, and so on. A new mode must be put in at its proper rank.
void CONSOLESTATE::refreshleds() {
  if (thecore == nullptr) return;
  const LEDTYPES& t = ledtypes;
  AOBJECT* perm = object(t.recallperm);
  AOBJECT* trans = object(t.recalltrans);
  // PERM takes precedence: if both switches are on, the lamp flashes.
  setled(object(t.recallled),
         valueof(perm) != 0 ? LED_FLASH : valueof(trans) != 0 ? LED_ON : LED_OFF);

  // With isolate selected, the lamps show the channels whose automation mode is off.
  const int shown = automodesel == AUTOMODE_ISOLATE ? AUTOMODE_OFF : automodesel;
  // The strip is looked up for section 0 only, once before the loops, and then compared by
  // pointer.
  AOBJECT* lookstrip = lookmode != 0 ? channelstrip(lookchannel(), 0) : nullptr;
  const int latchtype = latchedtype();
  const int sections = countof(t.orv);
  for (int s = 0; s < sections; s++) {
    AOBJECT* section = object(t.orv, s);
    const bool chrome = valueof(object(t.orvchrome, s)) != 0;
    const int strips = membercountof(section, t.orvchan);
    for (int i = 0; i < strips; i++) {
      AOBJECT* strip = object(t.orvchan, s, i);
      AOBJECT_SCHAN* c = stripchannel(strip);
      // Strips past the last strip record share that last record, which keeps the index within the
      // strip part of chanrecs and chromestate.
      const int record = i < ERGORECORD_STRIPS ? i : ERGORECORD_STRIPS - 1;
      int32_t led = LED_OFF;
      if (lookmode != 0) {
        // The null test matters when the looked-at channel is on no strip: a missing strip must
        // not equal a missing lookstrip and count as found.
        led = strip == lookstrip && lookstrip != nullptr ? LED_ON : LED_OFF;
      } else if (postkey != nullptr) {
        // The kind is the index of the key's parent. Kinds 2 and 3 have a display of their own;
        // with another kind, or on a strip without a channel, the lamp keeps its state.
        const int kind = postkey->parent != nullptr ? postkey->parent->index : -1;
        led = UNCHANGED;
        if (c != nullptr && kind == 2) {
          led = rolevalue(c, ROLE_INUSE) != 0 && rolevalue(c, ROLE_LEVEL) == 766 ? 1 : 0;
        } else if (c != nullptr && kind == 3) {
          led = rolevalue(c, ROLE_INUSE) != 0 && rolevalue(c, ROLE_ARM) != 0 ? 1 : 0;
        }
      } else if (enginepostkey != nullptr) {
        SUBOBJECT_ENGINE_POSTKEY* key = firstpostkey(enginepostkey);
        if (key == nullptr) return;  // a post key without its binding ends the refresh
        // The binding's addr serves as the edit-track kind and the strip's position as the track
        // number, so strip i shows track i in each section. A missing track leaves the lamp alone.
        AOBJECT* track = edittrackobject(key->addr, i);
        led = track == nullptr ? UNCHANGED : valueof(track) != 0 ? 1 : 0;
      } else if (chrome && targetchosen() && latchtarget->parent != nullptr &&
                 latchtarget->parent->parent != nullptr &&
                 latchtarget->parent->parent->type == t.postpanel) {
        led = chromestate[record] != 0 ? 1 : 0;
      } else if (automodesel != AUTOMODE_OFF) {
        // A channel not in use stays dark even if its stored automation mode equals the shown one.
        led = c != nullptr && rolevalue(c, ROLE_INUSE) != 0 &&
                      rolevalue(c, ROLE_AUTOMATE) == shown
                  ? 1
                  : 0;
      } else if (phasemode != 0) {
        led = c != nullptr && rolevalue(c, ROLE_PHASE) != 0 ? 1 : 0;
      } else if (membit >= 0 || (chrome && targetchosen() && latchtarget->type == t.memkey)) {
        // A memory bit set in membit goes first; otherwise the bit is the index of the chosen
        // memory key's parent. The limit of 32 below keeps the shift within the width of the
        // value.
        const int bit = membit >= 0 ? membit
                                    : (latchtarget->parent != nullptr ? latchtarget->parent->index : 0);
        led = c != nullptr && bit < 32 && (rolevalue(c, ROLE_MEMSTATE) >> bit & 1) != 0 ? 1 : 0;
      } else if (stemset >= 0 && stemset < 6) {
        AOBJECT* on = chanmember(c, ROLE_ON);
        // A negative entry in stemgroup means the stem has no group. The test stops channels
        // without a group, which also hold a negative number, from matching it.
        led = on != nullptr && stemgroup[stemset] >= 0 && on->group == stemgroup[stemset] ? 1 : 0;
      } else if (page == 54) {
        AOBJECT* safe = chanmember(c, ROLE_SOLOSAFE);
        led = safe != nullptr && safe->getvalue() != 0 ? 1 : 0;
      } else if (page == 5 || page == 4) {
        // Page 4 shows the isolate summary, page 5 the recall summary.
        led = scenesummary(c, page == 4);
      } else if (latchtype >= 0 && latchtype != 0 &&
                 (latchtype == t.monstore || latchtype == t.recalltrans ||
                  latchtype == t.recallperm)) {
        // While a store or recall key is latched, groupadd decides: 4 lights channels whose level
        // is in some group, 5 those in the current group, or in some group if groupcur is
        // negative. Other values show the strip record's used mark.
        if (groupadd == 4) {
          led = ingroup(chanmember(c, ROLE_LEVEL), -1) ? 1 : 0;
        } else if (groupadd == 5) {
          led = ingroup(chanmember(c, ROLE_LEVEL), groupcur) ? 1 : 0;
        } else {
          led = chanrecs[record].used;
        }
      } else if (latchtype != 0 && latchtype == t.groupon) {
        // groupmode is passed as the role, so it picks which of the channel's members has its
        // group tested.
        led = ingroup(chanmember(c, groupmode), groupcur) ? 1 : 0;
      } else if (postkey != nullptr && postkey->parent != nullptr && postkey->parent->index == 3) {
        led = valueof(object(t.orvarm, 0, i));
      } else {
        led = LED_OFF;
      }
      if (led != UNCHANGED) setled(memberof(strip, t.upo), led);
    }
  }
  const int workstrips = countof(t.workchan);
  for (int w = 0; w < workstrips; w++) refreshworkpicture(object(t.workchan, w), true);
}

// Redraws the EQ-on and aux-on lamps of the work strips. They normally repeat the strip's own
// switch, and flash to point out which part of a channel is in the selected automation mode when
// the channel reports more than one.
void CONSOLESTATE::refreshworkleds() {
  if (thecore == nullptr) return;
  const LEDTYPES& t = ledtypes;
  const int strips = countof(t.workchan);
  for (int w = 0; w < strips; w++) {
    AOBJECT* strip = object(t.workchan, w);
    AOBJECT_SCHAN* c = workchannel(strip);
    bool mixed = false;
    if (c != nullptr) {
      // Both calls share the same variables, so the second goes on from what the first left. mixed
      // needs both to succeed; one result alone is not a mixture.
      int group = -1, item = 0, count = 0, mode = AUTOMODE_INVALID;
      mixed = c->nextautomode(group, item, count, mode, AUTOFILTER_ALL, nullptr) &&
              c->nextautomode(group, item, count, mode, AUTOFILTER_ALL, nullptr);
    }
    const bool showing = mixed && automodesel != AUTOMODE_OFF;

    int32_t eqled = LED_OFF;
    if (c != nullptr) {
      AOBJECT* eqon = chanmember(c, ROLE_EQON);
      // Flashing needs a channel that has an EQ and whose EQON is in the selected mode. In other
      // cases the lamp takes the work strip's EQON value, and it is off without a channel.
      eqled = showing && rolevalue(c, ROLE_EQEXIST) != 0 && eqon != nullptr &&
                      eqon->automode == automodesel
                  ? LED_FLASH
                  : valueof(memberof(strip, t.eqon));
    }
    setled(memberof(strip, t.eqonled), eqled);

    AOBJECT* aux = memberof(strip, t.workaux);
    int32_t auxled = LED_OFF;
    if (c != nullptr && rolevalue(c, ROLE_AUXEXIST) != 0) {
      AOBJECT* on = channested(c, ROLE_AUXSEND_ON, 0);
      // Same rule as for the EQ, judged by the channel's first aux send. A strip without an AUX
      // member gives a null aux, which memberof() and setled() pass over.
      auxled = showing && on != nullptr && on->automode == automodesel
                   ? LED_FLASH
                   : valueof(memberof(aux, t.auxon));
    }
    setled(memberof(aux, t.auxonh), auxled);
  }
}

// With a channel, redraws only the strip showing it in each section; with null, redraws all
// strips.
void CONSOLESTATE::refreshgroupleds(AOBJECT* channel) {
  if (thecore == nullptr) return;
  const LEDTYPES& t = ledtypes;
  const int sections = countof(t.orv);
  for (int s = 0; s < sections; s++) {
    AOBJECT* section = object(t.orv, s);
    int first = 0;
    int last = membercountof(section, t.orvchan);
    if (channel != nullptr) {
      AOBJECT* strip = channelstrip(channel, s);
      // This section does not show the channel; another one still may.
      if (strip == nullptr) continue;
      first = strip->index;
      last = first + 1;
    }
    for (int i = first; i < last; i++) {
      AOBJECT* strip = object(t.orvchan, s, i);
      AOBJECT_SCHAN* c = stripchannel(strip);
      // At most seven SUBATM lamps are driven, however many the strip has.
      const int subs = membercountof(strip, t.subatm) < 7 ? membercountof(strip, t.subatm) : 7;
      int32_t group = LED_OFF;
      int32_t sub = 8;
      if (c != nullptr && rolevalue(c, ROLE_INUSE) != 0) {
        const int32_t a = rolevalue(c, ROLE_AUTOMATE);
        // Modes 0, 2 and 3 give 3, mode 1 gives 2 and other modes give 0, while the SUBATM lamps
        // take the mode number itself. A channel in mode 2 thus sets GROUP to 3 and SUBATM to 2.
        // An empty strip or a channel not in use gets 0 and 8.
        group = a == 0 || a == 2 || a == 3 ? 3 : a == 1 ? 2 : 0;
        sub = a;
      }
      setled(memberof(strip, t.orvgroup), group);
      for (int j = 0; j < subs; j++) setled(memberof(strip, t.subatm, j), sub);
    }
  }
}

void CONSOLESTATE::refreshergoleds() {
  const LEDTYPES& t = ledtypes;
  const bool korvo = valueof(object(t.korvo)) != 0;
  for (int i = 0; i < 10; i++) {
    // With KORVO on the records shift down by four lamps: record 4 goes to lamp 0 and record 9 to
    // lamp 5, while records 0 to 3 have no lamp and are skipped. The records used here follow the
    // strip records in chanrecs.
    const int led = korvo ? i - 4 : i;
    if (led < 0) continue;
    setled(object(t.ergoled, led), chanrecs[ERGORECORD_STRIPS + i].used);
  }
}

// A negative key redraws all four lamps by calling itself for each; a key above 3 is ignored.
void CONSOLESTATE::refreshmemleds(int key) {
  if (key < 0) {
    for (int k = 0; k < 4; k++) refreshmemleds(k);
    return;
  }
  if (key > 3) return;
  const LEDTYPES& t = ledtypes;
  // The memory flags are kept in two banks; function modes 4 and 5 use the second.
  const int bank = fmode == 4 || fmode == 5 ? 1 : 0;
  int32_t led = LED_ON;
  // An empty memory stays dark even while its key is the chosen target; only a filled one can
  // flash.
  if (memflags[bank][key] == 0) {
    led = LED_OFF;
  } else if (targetchosen() && latchtarget == object(t.memkey, key)) {
    led = LED_FLASH;
  }
  setled(object(t.memled, key), led);
}

// Lamps 0 to 4 follow their keys and flash as a chosen target, lamp 5 follows its key without
// flashing, and the lamps above show the recorder mode in a way that depends on the console model.
void CONSOLESTATE::refreshorvled(int n) {
  const LEDTYPES& t = ledtypes;
  AOBJECT* led = object(t.orvled, n);
  if (led == nullptr) return;
  AOBJECT* key = object(t.orvkey, n);
  int32_t value = LED_OFF;
  if (n < 5) {
    value = keyled(key);
  } else if (n == 5) {
    value = valueof(key);
  } else if (workingconfig.zembo == 0) {
    // Two LEDs show the four recorder modes, flashing for the first of each pair.
    if (n == 6) value = orvmode == 0 ? LED_FLASH : orvmode == 1 ? LED_ON : LED_OFF;
    // Recorder mode 2 turns lamp 6 off and makes lamp 7 flash; mode 3 lights lamp 7 steadily.
    if (n == 7) value = orvmode == 2 ? LED_FLASH : orvmode == 3 ? LED_ON : LED_OFF;
  } else {
    // One LED per recorder mode.
    constexpr int modes[4] = {1, 3, 0, 2};  // LEDs 6..9
    // Recorder mode 2 is entry 3 of the table, so only lamp 9 lights.
    if (n >= 6 && n <= 9) value = orvmode == modes[n - 6] ? LED_ON : LED_OFF;
  }
  setled(led, value);
}

void CONSOLESTATE::refreshmodifled(int n) {
  const LEDTYPES& t = ledtypes;
  setled(object(t.modifled, n), keyled(object(t.modifkey, n)));
}

// Lights the post-panel lamps whose key does something in the current post mode, that is, has a
// binding attached to an object.
void CONSOLESTATE::refreshpostleds() {
  // If several post modes are set, the first one wins. The result is also the KEY index used
  // below, so the third mode reads key 5. With no mode set, all these lamps are lit.
  const int mode = postmode[0] != 0 ? 1 : postmode[1] != 0 ? 2 : postmode[2] != 0 ? 5 : 0;
  for (const POSTGROUP& group : postgroups) {
    const int elements = countof(group.group);
    for (int e = 0; e < elements; e++) {
      bool lit = mode == 0;
      if (!lit) {
        AOBJECT* key = object(group.key, e, mode);
        for (SUBOBJECT* s = key != nullptr ? key->subobjects : nullptr; s != nullptr && !lit;
             s = AOBJECT::nextsubobject(s)) {
          SUBOBJECT_QUARN* quarn = toquarn(s);
          // One bound QUARN binding is enough; the loop condition then ends the search. A negative
          // boundindex means not bound.
          lit = quarn != nullptr && quarn->boundindex >= 0;
        }
      }
      setled(object(group.led, e), lit ? LED_ON : LED_OFF, SRC_COPY);
    }
  }
}

// Stores the new state and shows it on the keypad: 1 flashes the store key, 2 the recall key, and
// in both the digits and locate lamps show which memories are filled. State 0 ends this display.
void CONSOLESTATE::setstorerecall(int state) {
  storerecall = state;
  const LEDTYPES& t = ledtypes;
  for (int e = 0; e < KEYPAD_KEYS; e++) {
    const KEYPADKEY& key = keypadkeys[e];
    AOBJECT* led = object(t.keypadled, e);
    // The kind must be tested as well as the character, because the transport keys also use 'R'
    // and 'S'.
    if (key.kind == KEYPAD_STORE && key.key == 'R') {
      setled(led, state == 2 ? LED_FLASH : LED_OFF);
    } else if (key.kind == KEYPAD_STORE && key.key == 'S') {
      // In this kind 'S' is the store key; the 'K' key matches no branch and its lamp is not
      // touched.
      setled(led, state == 1 ? LED_FLASH : LED_OFF);
    } else if (key.kind == KEYPAD_DIGIT && key.key >= '0' && key.key <= '9') {
      // The range test above keeps out element 15, a digit-kind key with the character 'D', which
      // would index past the ten digits. A memory holding -1 is empty.
      setled(led, state != 0 && tcmemories[key.key - '0'] != -1 ? LED_ON : LED_OFF);
    }
  }
  for (int e = 0; e < 5; e++) {
    // In state 0 only the selected locator is lit, and none if locatesel is outside 0 to 4;
    // otherwise each filled locate memory is.
    const bool lit = state == 0 ? e == locatesel : locatememories[e] != -1;
    setled(object(t.locateled, e), lit ? LED_ON : LED_OFF);
  }
}

void CONSOLESTATE::showtimecode() {
  // Taken over before the scene-mode test, so tcshown stays current even while the digits show
  // something else.
  tcshown = tcstate[1];
  if (scenemode != 0) return;  // the scene code owns the digits
  // Unsigned, so the shifts bring in zeros. Lamp 0 gets the lowest byte: code 0x01020304 sends 4,
  // 3, 2 and 1 to lamps 0 to 3.
  const uint32_t code = static_cast<uint32_t>(tcshown);
  for (int b = 0; b < 4; b++) {
    setled(object(ledtypes.timecodeled, b), static_cast<int32_t>(code >> (8 * b) & 0xFF));
  }
}

// Keeps at most one key latched. Releasing only forgets the key and leaves its value alone;
// unlatchbutton() is the call that also switches it off.
void CONSOLESTATE::latchbutton(AOBJECT* object, bool latch) {
  if (!latch) {
    latched = nullptr;
    return;
  }
  // The former key is switched off before the new one is recorded. Latching the same key again
  // must not switch it off, hence the second test.
  if (latched != nullptr && latched != object) latched->change(0, SRC_UI);
  latched = object;
}

void CONSOLESTATE::unlatchbutton() {
  if (latched == nullptr) return;
  latched->change(0, SRC_UI);
  latched = nullptr;
  // Comes after latched is cleared, so that the strip lamps are redrawn for the state without the
  // key.
  refreshleds();
}

// Finds the button's family by its type and forms the code from the index of its parent. Returns 0
// with no button set or a type outside the five families.
int CONSOLESTATE::postbuttoncode() {
  if (postbutton == nullptr) return 0;
  const int i = postbutton->parent != nullptr ? postbutton->parent->index : 0;
  for (size_t k = 0; k < std::size(postcodes); k++) {
    if (postbutton->type != postbuttons[k]) continue;
    const POSTCODE& code = postcodes[k];
    switch (code.form) {
      case POSTCODE_INDEX: return code.base + i;
      // Parent index 3 gives 103, or 113 while the post-8 offset is set.
      case POSTCODE_POST8: return code.base + i + (post8offset != 0 ? 10 : 0);
      case POSTCODE_FIXED: return code.base;
      // Eight buttons to each step of ten: index 7 gives 167, index 8 gives 170 and index 10 gives
      // 172.
      case POSTCODE_EXTEND: return code.base + 10 * (i / 8) + i % 8;
    }
  }
  return 0;
}

void CONSOLESTATE::setautotouch(bool on) {
  autotouch = on ? 1 : 0;
  setled(object(ledtypes.atouchled), on ? LED_ON : LED_OFF);
  // Switching off also releases touches throughout the object tree, starting at the root; before
  // the core and its root exist there is nothing to release.
  if (!on && thecore != nullptr && thecore->rootobject != nullptr) {
    thecore->rootobject->untouchall(SRC_UI);
  }
}

// Sets page and function mode back to the configured start page. Both fields are set before the
// core is told to show a page, and they are set even when there is no core yet.
void CONSOLESTATE::resetpage() {
  if (workingconfig.startpage == 2) {
    page = 1;
    fmode = 1;
    if (thecore != nullptr) {
      // The system page is reset before it is shown. The number given to showpage() differs from
      // the page field here: 2 against 1.
      thecore->resetsyspage();
      thecore->showpage(2);
    }
  } else {
    page = 0;
    fmode = 0;
    if (thecore != nullptr) thecore->showpage(0);
  }
}

