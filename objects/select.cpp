// Selecting a channel: the copy of the whole channel into the selected-channel section,
// its aux-send and sound-field parts, and the selection of a work strip's channel.
#include "objects/select.h"
#include "objects/plugins.h"

#include "config/valuetable.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/records.h"
#include "core/aobject.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/lamps.h"
#include "objects/selected.h"
#include "objects/consolestate.h"
#include "objects/meterlists.h"
#include "objects/mirror.h"
#include "objects/casts.h"

// Copies one console channel into the SELECT section of the object tree. Selection enters through
// AOBJECT_CHAN::select, which takes the console lock, records the new channel number and type,
// then copies the parts: meters, field, EQ, dynamics, aux sends, inserts, scene and mic. Members
// the channel lacks mostly arrive as 0. Engine and page calls are queued on the thread during the
// copy and made once the outermost hold has released the lock. The aux and field copies take their
// own hold, so they also work outside a selection.
SELECTHOOKS selecthooks;

namespace {

// ---- Calls made after the console lock is released ----

// A call to the engine or the pages that the selection asked for while it held the lock.
enum AFTERKIND : uint8_t { AFTER_REPORT, AFTER_DRAW, AFTER_SHOW, AFTER_EQGRAPH };
struct AFTERCALL {
  // What a, b and c hold depends on the kind. A report carries channel type, channel number and
  // insert; draw and show read only a, the page; the EQ graph call reads none of them.
  AFTERKIND kind;
  int a, b, c;
};

// The selection's hold of the console lock on this thread; nested holds (select calling
// copyauxtoselect) share the outermost one, which makes the queued calls after unlocking.
// A selection comes from a panel key ("Hardware In"), a touch (the window thread) and the
// engine at once; held across the whole copy, two selections never interleave and leave
// the section showing one channel's members with another channel's number.
struct SELECTHOLD {
  int depth = 0;
  // One pass through select meets at most eleven queueing lines, so sixteen slots hold a whole
  // selection including its nested aux and field copies.
  int count = 0;
  AFTERCALL calls[16];
};
// Being per thread, the depth and the queue need no lock of their own, and a selection running on
// another thread can't add to this one's calls.
thread_local SELECTHOLD selecthold;

class SELECTLOCK {
 public:
  // Without a core there is no lock to take, but the depth still counts, so the queued calls are
  // made at the outermost release all the same. The entered flag keeps the destructor from
  // unlocking a section that lock() did not enter.
  SELECTLOCK() : cs(thecore != nullptr ? &thecore->consolelock : nullptr) {
    if (cs != nullptr) entered = cs->lock();
    selecthold.depth++;
  }
  ~SELECTLOCK() {
    // The unlock comes before the depth test, so each nested hold gives back its own entry, and
    // the outermost one has let go before any hook runs. The depth is already 0 by then, so a hook
    // that selects again starts a fresh outermost hold with its own queue.
    if (entered) cs->unlock();
    if (--selecthold.depth > 0) return;
    // Take the list first: a call may select again on this thread.
    const int n = selecthold.count;
    AFTERCALL calls[16];
    for (int i = 0; i < n; i++) calls[i] = selecthold.calls[i];
    selecthold.count = 0;
    for (int i = 0; i < n; i++) run(calls[i]);
  }
  SELECTLOCK(const SELECTLOCK&) = delete;
  SELECTLOCK& operator=(const SELECTLOCK&) = delete;

 private:
  static void run(const AFTERCALL& call) {
    switch (call.kind) {
      case AFTER_REPORT:
        // The hook and the engine are tested when the call is made, not when it was queued,
        // because the lock has been released in between.
        if (selecthooks.reportinserts != nullptr && thecore != nullptr &&
            thecore->engine != nullptr) {
          selecthooks.reportinserts(thecore->engine, call.a, call.b, call.c);
        }
        break;
      case AFTER_DRAW:
        if (selecthooks.drawpage != nullptr) selecthooks.drawpage(call.a);
        break;
      case AFTER_SHOW:
        if (selecthooks.showpage != nullptr) selecthooks.showpage(call.a);
        break;
      case AFTER_EQGRAPH:
        // The main window's tick redraws the graph.
        if (thecore != nullptr) thecore->eqdirty = 1;
        break;
    }
  }

  CRITSECT* cs;
  bool entered = false;
};

void after(AFTERKIND kind, int a = 0, int b = 0, int c = 0) {
  // A call that finds all sixteen slots taken is dropped. Callers must be inside a SELECTLOCK,
  // since only its destructor empties the queue.
  if (selecthold.count < static_cast<int>(sizeof selecthold.calls / sizeof(AFTERCALL))) {
    selecthold.calls[selecthold.count++] = AFTERCALL{kind, a, b, c};
  }
}

// ---- Object look-ups ----

// The member of `object` named by a slash path of keywords, element `index` at the last
// level and element 0 above it; null when any level is missing.
AOBJECT* sub(AOBJECT* object, const char* path, int index = 0) {
  char keyword[64];
  while (object != nullptr && *path != 0) {
    int n = 0;
    // For "MIC/PHASE" the first pass collects "MIC", steps over the slash and goes to element 0;
    // the second collects "PHASE", finds the path used up and applies the index. Each keyword has
    // to fit in 63 characters.
    while (path[n] != 0 && path[n] != '/' && n < static_cast<int>(sizeof keyword) - 1) {
      keyword[n] = path[n];
      n++;
    }
    keyword[n] = 0;
    path += n;
    const bool last = *path == 0;
    if (*path == '/') path++;
    const int type = findobjtype(object->type, keyword);
    if (type < 0) return nullptr;
    object = object->member(objtype(type).slot, last ? index : 0);
  }
  return object;
}

// Number of instances of the member `keyword` of the object (0 when absent).
int countof(AOBJECT* object, const char* keyword) {
  // Type, slot range and count table are each checked, so a keyword this configuration lacks gives
  // 0 and the loops over it simply don't run.
  if (object == nullptr) return 0;
  const int type = findobjtype(object->type, keyword);
  if (type < 0) return 0;
  const int slot = objtype(type).slot;
  if (slot < 0 || slot >= object->nmembers || object->membercount == nullptr) return 0;
  return object->membercount[slot];
}

// The first object of a slash path from the root (element `index` at the last level).
AOBJECT* top(const char* path, int index = 0) {
  if (thecore == nullptr || thecore->rootobject == nullptr) return nullptr;
  return sub(thecore->rootobject, path, index);
}
int topcount(const char* path) {
  AOBJECT* first = top(path);
  return first != nullptr && thecore != nullptr ? thecore->arraycount(first) : 0;
}

AOBJECT* selectsection() { return top("SELECT"); }

// Element i of a flat role of the channel (DYNEXIST[i], EQSHADE[i], ROUTE[i]).
AOBJECT* roleelement(const AOBJECT_CHAN* c, int role, int i) {
  // Role entries are member slots, negative where the channel type lacks the member. Testing
  // before the look-up turns a missing role into null, which valueof and flagof then read as 0.
  if (c == nullptr || c->roles[role] < 0) return nullptr;
  return c->member(c->roles[role], i);
}
// Element j of a nested role inside a group instance of the channel.
AOBJECT* nestedelement(const AOBJECT_CHAN* c, AOBJECT* instance, int role, int j) {
  if (c == nullptr || instance == nullptr || c->roles[role] < 0) return nullptr;
  return instance->member(c->roles[role], j);
}

// These three accept null, so the copies below need no test per member: a missing source clears
// its target to 0, or to AUTOMODE_OFF for a mode.
int32_t valueof(AOBJECT* object) { return object != nullptr ? object->getvalue() : 0; }
uint8_t flagof(AOBJECT* object) { return object != nullptr ? object->flag : 0; }
int32_t modeof(AOBJECT* object) { return object != nullptr ? object->automode : AUTOMODE_OFF; }

// ---- Copies into SELECT. The origin names the channel, so SELECT's own setters do not
// hand the copied value back to it. A target the configuration lacks is left alone. ----

CHANGE_ORIGIN copyorigin(AOBJECT* channel) { return CHANGE_ORIGIN(1).usemx(channel); }

void put(AOBJECT* target, int32_t v, AOBJECT* channel, CHANGE_SOURCE source = SRC_COPY) {
  if (target != nullptr) target->setvalue(v, copyorigin(channel), source);
}
void putflag(AOBJECT* target, uint8_t f, AOBJECT* channel) {
  if (target != nullptr) target->setflag(f, copyorigin(channel), SRC_COPY);
}
// The value and the flag of `from` (0 and 0 when the channel lacks it).
void putboth(AOBJECT* target, AOBJECT* from, AOBJECT* channel) {
  put(target, valueof(from), channel);
  putflag(target, flagof(from), channel);
}
void putmode(AOBJECT* target, int32_t mode, AOBJECT* channel) {
  if (target != nullptr) target->setautomode(mode, copyorigin(channel), SRC_COPY);
}
void refresh(AOBJECT* target, CHANGE_SOURCE source = SRC_COPY) {
  if (target != nullptr) target->refreshviews(source, false);
}

// The position of a channel meter level in the value table of SELECT/MLEV.
int32_t tableindex(AOBJECT* mlev, int32_t x) { return meterdisplayindex(mlev, x); }

// Engine kinds whose channel field selection goes through the stem members.
bool stemengine(int kind) { return kind == 3 || kind == 10; }
// Engine kinds that select their channel themselves when the DAW does not follow.
bool ownselectengine(int kind) { return kind == 3 || kind == 16 || kind == 17; }

// Field types compared below. Mono and none have no pan to copy, and stereo has only the X pan
// unless zembo is set; the unused type is left out of the field automation summary.
constexpr int FIELDTYPE_NONE = 13;
constexpr int FIELDTYPE_MONO = 0;
constexpr int FIELDTYPE_STEREO = 1;
constexpr int FIELDTYPE_UNUSED = 14;
constexpr int STEMSLOTS = 6;

// ---- Parts of the selection ----

// ORV[i]/SELCHAN: the strip of each recorder section that shows the channel, + 1.
void showonrecorders(AOBJECT_CHAN* c) {
  const int sections = topcount("ORV");
  for (int i = 0; i < sections; i++) {
    // Recorder strips are counted from 1 in SELCHAN: a strip with index 4 gives 5, and 0 says that
    // the section doesn't show the channel at all.
    AOBJECT_CHAN* strip = consolestate.channelstrip(c, i);
    AOBJECT* selchan = sub(top("ORV", i), "SELCHAN");
    if (selchan != nullptr) selchan->change(strip != nullptr ? strip->index + 1 : 0, SRC_UI);
  }
}

// The per-send automation modes of SELECT/CURAUX, then its summary.
void auxsummary(AOBJECT_CHAN* c, AOBJECT* s) {
  AOBJECT_SELCURAUX* curaux = toselcuraux(sub(s, "CURAUX"));
  if (curaux == nullptr) return;
  const int sends = changroupcount(c, ROLE_AUXSEND);
  const int shown = countof(s, "AUXSEND");
  // A channel without sends must clear the modes itself, because the loop below doesn't run for it
  // and the summary would otherwise still reflect the previous channel.
  if (sends == 0) {
    for (int i = 0; i < shown && i < SELCURAUX_SENDS; i++) curaux->sendmode[i] = AUTOMODE_OFF;
  }
  for (int i = 0; i < sends && i < shown && i < SELCURAUX_SENDS; i++) {
    AOBJECT* send = sub(s, "AUXSEND", i);
    AOBJECT* dest = sub(send, "DEST");
    // The name is read from SELECT's own DEST, which copyauxtoselect has just written. A send with
    // an empty destination name counts as off whatever its ON mode, so an unassigned send can't
    // make the summary mixed.
    if (dest != nullptr && !dest->gettext().isempty()) {
      const int32_t mode = modeof(channested(c, ROLE_AUXSEND_ON, i));
      putmode(sub(send, "ON"), mode, c);
      curaux->sendmode[i] = mode;
    } else {
      curaux->sendmode[i] = AUTOMODE_OFF;
    }
  }
  curaux->updatestate(SRC_COPY);
}

void copymeters(AOBJECT_CHAN* c, AOBJECT* s) {
  AOBJECT_METER* cm = tometer(chanmember(c, ROLE_METER));
  if (cm == nullptr) return;
  AOBJECT* meter = sub(s, "METER");
  if (AOBJECT_METER* sm = tometer(meter)) {
    // The peak is stored straight into the member rather than through a setter, so the views have
    // to be refreshed by hand.
    sm->peak2 = cm->peak2;
    refresh(sm);
  }
  put(meter, cm->getvalue(), c);
  AOBJECT* mlev = sub(s, "MLEV");
  // MLEV, PEAK and OVER hold positions in MLEV's value table, so the levels are converted through
  // that table even when the target is another object. PEAKDB takes the same peak1 as OVER, but
  // unconverted.
  put(mlev, tableindex(mlev, cm->getvalue()), c);
  put(sub(s, "PEAK"), tableindex(mlev, cm->peak2), c);
  put(sub(s, "PEAKDB"), cm->peak1, c);
  put(sub(s, "OVER"), tableindex(mlev, cm->peak1), c);
}

void copyeq(AOBJECT_CHAN* c, AOBJECT* s) {
  put(sub(s, "EQEXIST"), valueof(chanmember(c, ROLE_EQEXIST)), c);
  // The loop runs over the bands SELECT has, not those of the channel. With six bands shown and a
  // channel of four, bands 4 and 5 get a null source and are set to 0 instead of keeping the last
  // channel's settings.
  const int bands = countof(s, "EQBAND");
  for (int i = 0; i < bands; i++) {
    AOBJECT* sb = sub(s, "EQBAND", i);
    AOBJECT* b = changroup(c, ROLE_EQBAND, i);
    AOBJECT* on = sub(sb, "ON");
    put(on, valueof(b != nullptr ? channested(c, ROLE_EQBAND_ON, i) : nullptr), c);
    refresh(on);
    static constexpr struct {
      const char* keyword;
      int role;
    } knobs[] = {{"GAIN", ROLE_EQBAND_GAIN},
                 {"FREQUENCY", ROLE_EQBAND_FREQUENCY},
                 {"Q", ROLE_EQBAND_Q},
                 {"EQTYPE", ROLE_EQBAND_EQTYPE}};
    for (const auto& knob : knobs) {
      AOBJECT* target = sub(sb, knob.keyword);
      putboth(target, b != nullptr ? channested(c, knob.role, i) : nullptr, c);
      refresh(target);
    }
    AOBJECT* shade = sub(s, "EQSHADE", i);
    put(shade, b != nullptr ? valueof(roleelement(c, ROLE_EQSHADE, i)) : 0, c);
    refresh(shade);
    // The knobs' shading is refreshed only after EQSHADE and the knob values of this band have
    // been copied, so it is redone against the new channel's data.
    for (const char* k : {"GAIN", "FREQUENCY", "Q"}) {
      if (AOBJECT* knob = sub(sb, k)) knob->refreshshading(SRC_COPY);
    }
    refresh(on);
    refresh(sub(sb, "EQTYPE"));
  }
  refresh(sub(s, "EQON"));
  after(AFTER_EQGRAPH);
}

void copydynamics(AOBJECT_CHAN* c, AOBJECT* s, CHANGE_SOURCE source) {
  const int exists = countof(s, "DYNEXIST");
  const int bands = changroupcount(c, ROLE_DYN);
  for (int i = 0; i < exists; i++) {
    // The test against the channel's own number of dynamics units clears the exist marks of units
    // that SELECT shows but the channel doesn't have.
    put(sub(s, "DYNEXIST", i), i < bands ? valueof(roleelement(c, ROLE_DYNEXIST, i)) : 0, c);
  }
  const int shown = countof(s, "DYN");
  for (int i = 0; i < shown; i++) {
    AOBJECT* sd = sub(s, "DYN", i);
    AOBJECT* d = changroup(c, ROLE_DYN, i);
    AOBJECT* on = sub(sd, "ON");
    putboth(on, d != nullptr ? channested(c, ROLE_DYN_ON, i) : nullptr, c);
    refresh(on);
    AOBJECT* meter = sub(sd, "METER");
    put(meter, valueof(d != nullptr ? channested(c, ROLE_DYN_METER, i) : nullptr), c);
    refresh(meter);
    const int parms = countof(sd, "PARM");
    for (int j = 0; j < parms; j++) {
      AOBJECT* parm = sub(sd, "PARM", j);
      putboth(parm, nestedelement(c, d, ROLE_DYN_PARM, j), c);
      if (parm != nullptr) parm->refreshshading(SRC_COPY);
    }
  }
  // Each unit has an "M" and an "A" set of views, of which exactly one is made visible: "M" for
  // ordinary channels, "A" for the other channel types. The ON and PARM views are refreshed after
  // the switch, this time with the caller's source.
  const bool ordinary = c->chantype() == CHANTYPE_CHANNEL;
  for (int i = 0; i < bands && i < shown; i++) {
    AOBJECT* sd = sub(s, "DYN", i);
    sd->setvisible(ordinary, "M");
    sd->setvisible(!ordinary, "A");
    refresh(sub(sd, "ON"), source);
    const int parms = countof(sd, "PARM");
    for (int j = 0; j < parms; j++) refresh(sub(sd, "PARM", j), source);
  }
}

void copyinserts(AOBJECT_CHAN* c, AOBJECT* s) {
  const int shown = countof(s, "INSERT");
  for (int i = 0; i < shown; i++) {
    AOBJECT* si = sub(s, "INSERT", i);
    // An insert the channel lacks leaves ident null, so the number becomes 0, the fog flag 0 and
    // the name empty.
    AOBJECT* ident = changroup(c, ROLE_INSERT, i) != nullptr
                         ? channested(c, ROLE_INSERT_IDENT, i)
                         : nullptr;
    const int32_t id = valueof(ident);
    AOBJECT* target = sub(si, "IDENT");
    put(target, id, c);
    putflag(sub(si, "IDENTFOG"), flagof(ident), c);
    if (target != nullptr) {
      ASTRING name;
      // The title is looked up only for a non-zero number. With 0 the empty name is still written,
      // which removes the previous channel's plug-in name from the slot.
      if (id != 0) name = plugintitle(id);
      target->changetext(name, SRC_COPY);
    }
    refresh(sub(si, "ON"));
  }
}

void copyscene(AOBJECT_CHAN* c, AOBJECT* s) {
  AOBJECT* scene = changroup(c, ROLE_SCENE, 0);
  // Element 1 of ORVORCHAN decides whether the per-channel recall and isolate marks are shown.
  // When it is 0 they are cleared in SELECT, while the fade and pan values further down are copied
  // either way.
  const bool chan = valueof(top("SCENEPAGE/ORVORCHAN", 1)) != 0;
  AOBJECT* ss = sub(s, "SCENE");
  static constexpr struct {
    const char* keyword;
    int role;
  } lists[] = {{"RECALL", ROLE_SCENE_RECALL}, {"ISOLATE", ROLE_SCENE_ISOLATE}};
  for (const auto& list : lists) {
    const int n = countof(ss, list.keyword);
    for (int i = 0; i < n; i++) {
      const int32_t v = chan ? valueof(nestedelement(c, scene, list.role, i)) : 0;
      put(sub(ss, list.keyword, i), v, c);
    }
  }
  static constexpr struct {
    const char* keyword;
    int role;
  } values[] = {{"FADING", ROLE_SCENE_FADING},
                {"PANNING", ROLE_SCENE_PANNING},
                {"FADETIME", ROLE_SCENE_FADETIME},
                {"PANTIME", ROLE_SCENE_PANTIME}};
  for (const auto& value : values) {
    put(sub(ss, value.keyword), valueof(nestedelement(c, scene, value.role, 0)), c);
  }
  // A page is redrawn only if it is the one on display, and only through the queue, so the drawing
  // sees the finished copy and runs without the lock.
  if (consolestate.fmode == FMODE_RECALLISOLATE) after(AFTER_DRAW, FMODE_RECALLISOLATE);
  if (consolestate.fmode == FMODE_RECALLENABLE) after(AFTER_DRAW, FMODE_RECALLENABLE);
}

void copymic(AOBJECT_CHAN* c, AOBJECT* s) {
  static constexpr struct {
    const char* keyword;
    int role;
    bool withflag;
  } mics[] = {{"IPHASE", ROLE_MIC_IPHASE, false},   {"ANALGAIN", ROLE_MIC_ANALGAIN, false},
              {"PHANTOM", ROLE_MIC_PHANTOM, false}, {"IPAD", ROLE_MIC_IPAD, false},
              {"PFL", ROLE_MIC_PFL, false},         {"OPAD", ROLE_MIC_OPAD, false},
              {"LINEIN", ROLE_MIC_LINEIN, false},   {"PHLEVEL", ROLE_MIC_PHLEVEL, false},
              {"AGC", ROLE_MIC_AGC, false},         {"SRCIND", ROLE_MIC_SRCIND, false},
              {"TRIM", ROLE_MIC_TRIM, true},        {"DELAY", ROLE_MIC_DELAY, false},
              {"CLIP", ROLE_MIC_CLIP, false}};
  AOBJECT* sm = sub(s, "MIC");
  const bool hasmic = changroup(c, ROLE_MIC, 0) != nullptr;
  for (const auto& mic : mics) {
    AOBJECT* from = hasmic ? channested(c, mic.role, 0) : nullptr;
    if (mic.withflag) {
      putboth(sub(sm, mic.keyword), from, c);
    } else {
      put(sub(sm, mic.keyword), valueof(from), c);
    }
  }
  if (consolestate.fmode == FMODE_MICPRE) after(AFTER_DRAW, FMODE_MICPRE);
}

}  // namespace

// ---- The selection ----

void AOBJECT_CHAN::select(CHANGE_SOURCE source) {
  const int t = chantype();
  // Only types from CHANTYPE_CHANNEL to CHANTYPE_MASTER can be selected; others return before the
  // lock is taken and leave the selection as it was.
  if (t < CHANTYPE_CHANNEL || t > CHANTYPE_MASTER) return;
  const int n = index;
  SELECTLOCK hold;
  // The comparison is made under the lock, so a second request for the same channel, from another
  // thread say, waits for the running copy and then finds nothing to do.
  if (consolestate.selchan.number == n && consolestate.selchan.type == t) return;
  AOBJECT* s = selectsection();

  showonrecorders(this);
  // Touches on the shown insert are released before selchan changes, while SELECT still stands for
  // the channel they were made on.
  if (consolestate.page == PAGE_PLUGPARM && consolestate.insertsel >= 0) {
    if (AOBJECT* insert = sub(s, "INSERT", consolestate.insertsel)) insert->untouchall(source);
  }
  consolestate.selchan = {n, t};

  // Exactly the entry matching the type is set: type 3 gives 0, 0, 1, 0. CHNUM below counts from
  // 1, while selchan keeps the index from 0.
  for (int k = 0; k < 4; k++) put(sub(s, "BAME", k), t == k + 1 ? 1 : 0, this);
  AOBJECT* chnum = sub(s, "CHNUM");
  put(chnum, n + 1, this);
  refresh(chnum);
  put(sub(s, "CHTYPE"), t, this, SRC_UI);
  refresh(top("SYSPAGE/MICPRE"));

  // CURRENT is left alone only when both hold: the DAW doesn't follow, and the engine is of a kind
  // that selects its channel itself. In each other case the channel is marked current with the
  // caller's source.
  if (!(consoleoptions.dawfollows == 0 && ownselectengine(workingconfig.enginefilekind))) {
    if (AOBJECT* current = chanmember(this, ROLE_CURRENT)) {
      forceupdate(current);
      current->change(1, source);
    }
  }
  AOBJECT* eqexist = chanmember(this, ROLE_EQEXIST);
  AOBJECT* eqwindow = chanmember(this, ROLE_EQWINDOW);
  if (eqexist != nullptr && eqwindow != nullptr && eqexist->getvalue() != 0 &&
      consoleoptions.eqwindows != 0) {
    forceupdate(eqwindow);
    eqwindow->change(1, SRC_UI);
  }

  putboth(sub(s, "AUTOMATE"), chanmember(this, ROLE_AUTOMATE), this);
  put(sub(s, "ARM"), valueof(chanmember(this, ROLE_ARM)), this);

  AOBJECT* level = chanmember(this, ROLE_LEVEL);
  AOBJECT* on = chanmember(this, ROLE_ON);
  int32_t levelmode = modeof(level);
  // An ordinary channel shows one mode for fader and on switch together. If the two differ, say
  // fader off and switch in another mode, SELECT/LEVEL shows mixed; other types show the fader's
  // mode alone.
  if (t == CHANTYPE_CHANNEL && modeof(on) != levelmode) levelmode = AUTOMODE_MIXED;
  putmode(sub(s, "LEVEL"), levelmode, this);
  AOBJECT* eqon = chanmember(this, ROLE_EQON);
  putmode(sub(s, "EQON"), modeof(eqon), this);

  const int dyns = countof(s, "DYN");
  for (int i = 0; i < dyns; i++) {
    putmode(sub(sub(s, "DYN", i), "ON"), modeof(channested(this, ROLE_DYN_ON, i)), this);
  }

  put(sub(s, "ON"), valueof(on), this);
  if (AOBJECT* current = sub(s, "CURRENT")) {
    AOBJECT* from = chanmember(this, ROLE_CURRENT);
    // A channel without the member gets a single space, so the previous channel's text doesn't
    // stay on show.
    current->changetext(from != nullptr ? static_cast<const char*>(from->gettext()) : " ",
                        SRC_COPY);
  }
  put(sub(s, "INUSE"), valueof(chanmember(this, ROLE_INUSE)), this);
  putboth(sub(s, "EQON"), eqon, this);
  put(sub(s, "EQGAIN"), valueof(chanmember(this, ROLE_EQGAIN)), this);
  put(sub(s, "SOLO"), valueof(chanmember(this, ROLE_SOLO)), this);
  putboth(sub(s, "MIC/PHASE"), chanmember(this, ROLE_PHASE), this);

  copymeters(this, s);

  put(top("ANCIL/LOWER/AB"), valueof(chanmember(this, ROLE_AB)), this);
  const int routes = countof(s, "ROUTE");
  for (int i = 0; i < routes; i++) {
    put(sub(s, "ROUTE", i), valueof(roleelement(this, ROLE_ROUTE, i)), this);
  }
  // Slot selections on the plug-in page refer to the channel being left, so they are all cleared.
  const int slots = topcount("PLUGPAGE/SLOTSEL");
  for (int i = 0; i < slots; i++) put(top("PLUGPAGE/SLOTSEL", i), 0, this);

  int32_t touched = 0;
  // The loop has no step of its own: findworkstrip gets the address of p to carry the search on
  // from one strip to the next. Several work strips may show this channel, and one touched fader
  // among them is enough to end the search.
  for (int p = 0; touched == 0;) {
    AOBJECT_WORKCHAN* strip = consolestate.findworkstrip(t, n, &p);
    if (strip == nullptr) break;
    if (valueof(sub(strip, "FADERTOUCH")) != 0) touched = 1;
  }
  put(sub(s, "FADERTOUCH"), touched, this);

  const bool hasfield = changroupcount(this, ROLE_FIELD) > 0;
  // The stem selected before is kept, so moving between channels stays on the same stem. A channel
  // without fields skips the copy and has the field views below hidden instead.
  if (hasfield) copyfieldtoselect(consolestate.stemsel);
  put(sub(s, "FLDEXIST"), valueof(chanmember(this, ROLE_FLDEXIST)), this);
  put(sub(s, "FLDOK"), valueof(chanmember(this, ROLE_FLDOK)), this);
  for (const char* k : {"FIELD/ON", "FIELD/XPAN", "FIELD/YPAN", "FIELD/DIVERGE", "FIELD/SUB",
                        "FIELD/TYPE", "CURFLD", "CURFLDATM"}) {
    if (AOBJECT* view = sub(s, k)) view->setvisible(hasfield, nullptr);
  }

  copyeq(this, s);
  copydynamics(this, s, source);
  copyauxtoselect();
  // The aux automation summary reads the destinations of SELECT/AUXSEND, so it follows their
  // copy: taken before it, it would read the previously selected channel's destinations and
  // keep that summary until an aux on-mode changed.
  auxsummary(this, s);
  copyinserts(this, s);

  // This report goes out for each new selection with -1 in the insert place; the plug-in parameter
  // page adds a second one naming the selected insert.
  after(AFTER_REPORT, t, n, -1);
  if (consolestate.page == PAGE_PLUGPARM) {
    // With zembo 0 the parameter page isn't kept across a change of channel: page and mode fall
    // back to the insert page here, under the lock, and the drawing follows after it. The mode
    // tests below already see the new mode.
    if (workingconfig.zembo == 0) {
      consolestate.page = PAGE_PLUGINSERT;
      consolestate.fmode = FMODE_PLUGINSERT;
      after(AFTER_DRAW, FMODE_PLUGINSERT);
      after(AFTER_SHOW, PAGE_PLUGINSERTSCREEN);
    } else {
      after(AFTER_REPORT, t, n, consolestate.insertsel);
    }
  }
  if (consolestate.fmode == FMODE_PLUGINSERT) after(AFTER_DRAW, FMODE_PLUGINSERT);
  if (consolestate.fmode == FMODE_PLUGPARM) after(AFTER_DRAW, FMODE_PLUGPARM);

  if (consolestate.scenemode != 0) copyscene(this, s);
  copymic(this, s);
}

void AOBJECT_CHAN::copyauxtoselect() {
  SELECTLOCK hold;
  AOBJECT* s = selectsection();
  const int sends = changroupcount(this, ROLE_AUXSEND);
  // The bank is written to the first send's BANK and read back from there in the loop, so a
  // configuration without that member works as bank 0.
  const int32_t bank = sends > 0 ? valueof(chanmember(this, ROLE_CURAUXBANK)) : 0;
  AOBJECT* bankobject = sub(sub(s, "AUXSEND", 0), "BANK");
  put(bankobject, bank, this);
  const int shown = countof(s, "AUXSEND");
  for (int i = 0; i < shown; i++) {
    // With aux18 on, a bank moves the view by six sends: in bank 2, shown send 1 is the channel's
    // send 13. An index outside the channel's sends makes has false, and the shown send is then
    // cleared.
    const int j = i + (consoleoptions.aux18 != 0 ? 6 * valueof(bankobject) : 0);
    const bool has = j >= 0 && j < sends;
    AOBJECT* ss = sub(s, "AUXSEND", i);
    putboth(sub(ss, "ON"), has ? channested(this, ROLE_AUXSEND_ON, j) : nullptr, this);
    putboth(sub(ss, "PRE"), has ? channested(this, ROLE_AUXSEND_PRE, j) : nullptr, this);
    putboth(sub(ss, "LEVEL"), has ? channested(this, ROLE_AUXSEND_LEVEL, j) : nullptr, this);
    AOBJECT* dest = has ? channested(this, ROLE_AUXSEND_DEST, j) : nullptr;
    AOBJECT* target = sub(ss, "DEST");
    put(target, valueof(dest), this);
    if (target != nullptr) {
      // The destination's name as the engine gives it (the channel's member holds only the
      // number); empty without a send. The aux automation summary reads it.
      ASTRING name;
      if (dest != nullptr) name = auxdestname(valueof(dest));
      target->changetext(name, SRC_COPY);
    }
    putflag(sub(ss, "BANK"), flagof(dest), this);
  }
}

void AOBJECT_CHAN::copyfieldtoselect(int stem) {
  SELECTLOCK hold;
  // The range test comes before stemsel is stored, because stemsel indexes stemfield and stemelem,
  // here and in selectedfieldcolumn.
  if (stem < 0 || stem >= STEMSLOTS) return;
  consolestate.stemsel = stem;
  // The touch is ended on the pan objects of the old field first. Further down the same pointers
  // are moved to the new field, after which the old objects could no longer be reached through
  // them.
  for (AOBJECT* held : consolestate.fieldpans) {
    if (held != nullptr) held->changetouch(0, SRC_UI);
  }

  AOBJECT* s = selectsection();
  AOBJECT* f = nullptr;
  AOBJECT* onobject = nullptr;
  if (stemengine(workingconfig.enginefilekind)) {
    // On stem engines a stem is a pair of field column and element. If stemfield[2] is 1 and
    // stemelem[2] is 3, stem 2 shows field 1, but its ON comes from STEM element 3 of that field.
    // Other engines use the stem number as the field number and take the field's own ON.
    const int column = consolestate.stemfield[stem];
    if (roles[ROLE_FIELD_STEM] < 0 || column < 0 || column >= changroupcount(this, ROLE_FIELD)) {
      return;
    }
    f = changroup(this, ROLE_FIELD, column);
    onobject = nestedelement(this, f, ROLE_FIELD_STEM, consolestate.stemelem[stem]);
  } else {
    f = changroup(this, ROLE_FIELD, stem);
    if (f == nullptr) return;
    onobject = nestedelement(this, f, ROLE_FIELD_ON, 0);
  }
  auto fieldmember = [&](int role) { return nestedelement(this, f, role, 0); };

  AOBJECT* sf = sub(s, "FIELD");
  put(sub(sf, "ON"), valueof(onobject), this);
  const int32_t fieldtype = valueof(fieldmember(ROLE_FIELD_TYPE));
  put(sub(sf, "TYPE"), fieldtype, this);
  if (fieldtype != FIELDTYPE_MONO && fieldtype != FIELDTYPE_NONE) {
    AOBJECT* xpan = fieldmember(ROLE_FIELD_XPAN);
    putboth(sub(sf, "XPAN"), xpan, this);
    // Only a pan that was already held is moved on to the new field's object; a null entry stays
    // null, so copying a field never starts a hold.
    if (consolestate.fieldpans[0] != nullptr && xpan != nullptr) consolestate.fieldpans[0] = xpan;
  }
  // With zembo 0 a stereo field (type 1) copies XPAN above but skips YPAN, leaving SELECT's old Y
  // value in place. A non-zero zembo copies YPAN for every type.
  if (workingconfig.zembo != 0 || (fieldtype != FIELDTYPE_NONE && fieldtype != FIELDTYPE_MONO &&
                                   fieldtype != FIELDTYPE_STEREO)) {
    AOBJECT* ypan = fieldmember(ROLE_FIELD_YPAN);
    putboth(sub(sf, "YPAN"), ypan, this);
    if (consolestate.fieldpans[1] != nullptr && ypan != nullptr) consolestate.fieldpans[1] = ypan;
  }
  // RADIUS and ANGLE are tested for their role first, since a null source would write 0 to them.
  // DIVERGE and SUB have no such test and do become 0 when the field lacks them.
  if (roles[ROLE_FIELD_RADIUS] >= 0) putboth(sub(sf, "RADIUS"), fieldmember(ROLE_FIELD_RADIUS), this);
  if (roles[ROLE_FIELD_ANGLE] >= 0) putboth(sub(sf, "ANGLE"), fieldmember(ROLE_FIELD_ANGLE), this);
  putboth(sub(sf, "DIVERGE"), fieldmember(ROLE_FIELD_DIVERGE), this);
  putboth(sub(sf, "SUB"), fieldmember(ROLE_FIELD_SUB), this);
  // The role is tested before it is used as an index into membercount, as a missing role is
  // negative.
  const int speakers = roles[ROLE_FIELD_SPKRON] >= 0 && f->membercount != nullptr
                           ? f->membercount[roles[ROLE_FIELD_SPKRON]]
                           : 0;
  const int shownspeakers = countof(sf, "SPKRON");
  for (int j = 0; j < speakers && j < shownspeakers; j++) {
    put(sub(sf, "SPKRON", j), valueof(nestedelement(this, f, ROLE_FIELD_SPKRON, j)), this);
  }

  consolestate.updatefieldspeakers(consolestate.stemfield[stem]);
  consolestate.updatestems(-1, CHANGE_ORIGIN(1));
  if (consolestate.fmode == FMODE_MIXFORMAT) after(AFTER_DRAW, FMODE_MIXFORMAT);

  AOBJECT* curfldobject = sub(s, "CURFLD");
  AOBJECT_SELCURFLD* curfld = toselcurfld(curfldobject);
  if (curfld == nullptr) return;
  put(curfld, stem, this);
  const int fields = changroupcount(this, ROLE_FIELD);
  // The modes of all six stems are gathered, not only that of the chosen one, because the summary
  // set after the loop is worked out from fieldstate. Stems mapped to no field of this channel are
  // passed over.
  for (int i = 0; i < STEMSLOTS; i++) {
    const int k = consolestate.stemfield[i];
    if (k < 0 || k >= fields) continue;
    const int32_t mode = modeof(channested(this, ROLE_FIELD_ON, k));
    putmode(top("ANCIL/LOWER/STEMIND", i), mode, this);
    curfld->fieldstate[i] = mode;
  }
  putmode(curfld, curfldsummary(this, curfld), this);
  if (consolestate.fieldsel >= 0 && consolestate.fieldsel < fields) {
    putmode(sub(s, "CURFLDATM"), modeof(channested(this, ROLE_FIELD_ON, consolestate.fieldsel)),
            this);
  }
}

int32_t curfldsummary(AOBJECT_CHAN* channel, const AOBJECT_SELCURFLD* curfld) {
  if (curfld == nullptr) return AUTOMODE_OFF;
  const int fields = changroupcount(channel, ROLE_FIELD);
  // AUTOMODE_INVALID stands for "nothing seen yet". The first counted state is taken as it is and
  // a differing one turns the result to mixed, where it stays: three fields with modes 2, 2 and 3
  // give mixed, three with 2 give 2. If no field counts, the result is off.
  int32_t summary = AUTOMODE_INVALID;
  for (int i = 0; i < STEMSLOTS; i++) {
    if (i >= fields || valueof(channested(channel, ROLE_FIELD_TYPE, i)) == FIELDTYPE_UNUSED ||
        curfld->fieldstate[i] < 0) {
      continue;
    }
    if (summary == AUTOMODE_INVALID) {
      summary = curfld->fieldstate[i];
    } else if (summary != curfld->fieldstate[i]) {
      summary = AUTOMODE_MIXED;
    }
  }
  return summary == AUTOMODE_INVALID ? AUTOMODE_OFF : summary;
}

int selectedfieldcolumn() {
  const int stem = consolestate.stemsel;
  // Where stems aren't mapped, the stem number is itself the field column and is returned without
  // a range test. Stem engines go through stemfield, and a stem outside the six slots gives -1.
  if (!stemengine(workingconfig.enginefilekind)) return stem;
  return stem >= 0 && stem < STEMSLOTS ? consolestate.stemfield[stem] : -1;
}

void selectworkchannel(AOBJECT* strip) {
  // A strip for which workchannel gives no channel leaves the present selection untouched.
  if (AOBJECT_SCHAN* channel = consolestate.workchannel(strip)) channel->select(SRC_UI);
}
