// The active encoder parameter: naming it on the active labels, highlighting its display
// objects, and keeping ANCIL/UPPER/ACTIVEITEM and ACTIVEVAL in step with it.
#include "objects/encoder.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "core/aobject.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/workeq.h"

// Picks the parameter that the encoder works on and keeps its labels, highlights and two
// ANCIL/UPPER displays in step. A change goes through nameactiveparm: it puts the old parameter's
// highlights back, marks and labels the new one, records activeparm, activeindex and activesub,
// then calls setactiveitem for the on/off state and setactivevalue for the scaled position.
// selecteqband ends in that same path, while selectinsparm handles plug-in parameter rows by
// itself. These methods share the CONSOLESTATE selection fields under the console lock, and reach
// display objects by dictionary type through object(), which gives null for an absent one.
const MICPREROW micprerows[MICPREROWS] = {
    {0, "IPAD", "Pad1", 1},       {1, "PHANTOM", "Phantom", 1}, {2, "ANALGAIN", "Analog Gain", 6},
    {8, "TRIM", "Trim", 6},       {9, "DELAY", "Delay", 6},     {10, "IPHASE", "Phase", 1},
    {11, "SRCIND", "", 6},        {12, "PFL", "", 1},           {13, "OPAD", "", 1},
    {14, "LINEIN", "", 1},        {15, "PHLEVEL", "", 0},       {16, "AGC", "", 1},
    {17, "PHASE", "", 1},
};

namespace {

// Atomic because a query may be installed from any thread while setactiveitem or setactivevalue
// loads it. Both load it once into a local, so the null test and the call see the same pointer.
std::atomic<PARMROWQUERY> parmrowquery{nullptr};

// The mic/pre codes whose SELECT/MIC objects show which setting is active.
constexpr int MICDISPLAYS[] = {0, 1, 2, 8, 9, 10};

// The dynamics names: row 0, then row 1; null where a column has no name.
constexpr const char* DYNNAMES[2][10] = {
    {"Threshold", "Ratio", "Attack", "", "Release", "", "Gain", "Knee", nullptr, nullptr},
    {"", "", "", "", "", "", "", "", nullptr, nullptr},
};

// Value kinds of a parameter-table row that the settings page scales onto the encoder.
constexpr bool scaledkind(int kind) { return (kind >= 0 && kind <= 4) || kind == 6 || kind == 7; }

// Relies on the three EQ codes being consecutive (34 to 36); nameactiveparm also subtracts
// PARM_EQGAIN from the code to pick a label format.
bool iseqcode(int code) { return code >= PARM_EQGAIN && code <= PARM_EQQ; }
// PARM_FIELD is left out on purpose of the test: showparmviews adds it itself, while
// nameactiveparm has no labels for it.
bool isfieldcode(int code) {
  return code == PARM_FIELDPAN || code == PARM_FIELDYPAN || code == PARM_DIVERGE ||
         code == PARM_FIELDSUB;
}

// The dictionary types this file reaches.
struct ENCODERTYPES {
  int labels = typeofpath("SELECT/LABELS/ACTIVE");
  int activeitem = typeofpath("ANCIL/UPPER/ACTIVEITEM");
  int activeval = typeofpath("ANCIL/UPPER/ACTIVEVAL");
  int eqbandsel = typeofpath("SELECT/EQBANDSEL");
  int workchan = typeofpath("WORK/CHAN");
  int workeqbandsel = typeofpath("WORK/CHAN/EQBANDSEL");
  int fieldsel = typeofpath("SELECT/FIELD/FIELDSEL");
  int fieldon = typeofpath("SELECT/FIELD/ON");
  int fieldtype = typeofpath("SELECT/FIELD/TYPE");
  int xpan = typeofpath("SELECT/FIELD/XPAN");
  int ypan = typeofpath("SELECT/FIELD/YPAN");
  int diverge = typeofpath("SELECT/FIELD/DIVERGE");
  int sub = typeofpath("SELECT/FIELD/SUB");
  int stemind = typeofpath("ANCIL/LOWER/STEMIND");
  int eqon = typeofpath("SELECT/EQON");
  int eqband = typeofpath("SELECT/EQBAND");
  int bandon = typeofpath("SELECT/EQBAND/ON");
  int gain = typeofpath("SELECT/EQBAND/GAIN");
  int frequency = typeofpath("SELECT/EQBAND/FREQUENCY");
  int q = typeofpath("SELECT/EQBAND/Q");
  int eqtype = typeofpath("SELECT/EQBAND/EQTYPE");
  int dynon = typeofpath("SELECT/DYN/ON");
  int dynparm = typeofpath("SELECT/DYN/PARM");
  int auxsel = typeofpath("SELECT/AUXSEND/SEL");
  int auxon = typeofpath("SELECT/AUXSEND/ON");
  int auxpre = typeofpath("SELECT/AUXSEND/PRE");
  int auxdest = typeofpath("SELECT/AUXSEND/DEST");
  int auxlevel = typeofpath("SELECT/AUXSEND/LEVEL");
  int insident = typeofpath("SELECT/INSERT/IDENT");
  int insparm = typeofpath("SELECT/INSERT/PARM");
  int insrow = typeofpath("SELECT/INSVIEW/INSROW");
  int insparmoff = typeofpath("SELECT/INSVIEW/INSPARMOFF");
  int insviewrow = typeofpath("SELECT/INSVIEW/INSPARM");
  int rowident = typeofpath("SELECT/INSVIEW/INSPARM/IDENT");
  int rowparm = typeofpath("SELECT/INSVIEW/INSPARM/PARM");
};
// Being constexpr, the paths are resolved at compile time. The mic/pre paths are built from table
// keywords with snprintf, so mictypes looks those up at run time instead.
constexpr ENCODERTYPES encodertypes{};

// The SELECT/MIC member of each mic/pre row (micprerows order), -1 where the dictionary
// has none; looked up once.
const std::array<int, MICPREROWS>& mictypes() {
  static const std::array<int, MICPREROWS> types = [] {
    std::array<int, MICPREROWS> t{};
    for (int r = 0; r < MICPREROWS; r++) {
      char path[64];
      std::snprintf(path, sizeof path, "SELECT/MIC/%s", micprerows[r].keyword);
      t[r] = findtypepath(path);
    }
    return t;
  }();
  return types;
}

// Accepts the -1 of a path that was not found and a core that does not exist yet, so callers only
// have to test the result for null.
AOBJECT* object(int type, int i1 = 0, int i2 = 0) {
  return type >= 0 && thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
}
// A missing object reads as 0, which a caller cannot tell from a stored 0.
int32_t valueof(int type, int i1 = 0, int i2 = 0) {
  AOBJECT* o = object(type, i1, i2);
  return o != nullptr ? o->getvalue() : 0;
}
// Number of elements of the array that holds the type's object at (i1, 0).
int countof(int type, int i1 = 0) {
  // A non-null object means that object() found thecore set, so the core is used here without
  // another test. An array without a first element counts as 0, and loops over it do nothing.
  AOBJECT* o = object(type, i1);
  return o != nullptr ? thecore->arraycount(o) : 0;
}
void viewstate(CHANGE_SOURCE source, int state, int type, int i1 = 0, int i2 = 0) {
  if (AOBJECT* o = object(type, i1, i2)) o->setviewstate(source, state);
}
// Every element of the numbered type below element i1 of its parent.
void viewstateall(CHANGE_SOURCE source, int state, int type, int i1) {
  const int n = countof(type, i1);
  for (int j = 0; j < n; j++) viewstate(source, state, type, i1, j);
}

// The two keys of a plug-in parameter row (IDENT and PARM of its INSPARM element).
void rowstate(CHANGE_SOURCE source, int state, int row);

void writelabels(CHANGE_SOURCE source, const char* l0, const char* l1, const char* l2) {
  const char* texts[3] = {l0, l1, l2};
  for (int k = 0; k < 3; k++) {
    if (AOBJECT* o = object(encodertypes.labels, k)) o->setlabeltext(source, texts[k], 'A');
  }
}

const MICPREROW* micprerow(int code) {
  for (const MICPREROW& r : micprerows) {
    // Codes are not row numbers, as 3 to 7 are unused: code 8 sits in row 3. Callers turn the
    // returned pointer back into a row with r - micprerows to index mictypes().
    if (r.code == code) return &r;
  }
  return nullptr;
}

bool haslabelbinding(AOBJECT* o) {
  for (SUBOBJECT* b = o->subobjects; b != nullptr; b = b->next) {
    if (b->kind == SUBOBJ_VIEW_LABEL) return true;
  }
  return false;
}

// The descriptor of the plug-in in insert slot `slot` (its IDENT value); null when none.
// Console lock held.
PLUGINDESCR* insertdescriptor(int slot) {
  if (slot < 0 || thecore == nullptr) return nullptr;
  AOBJECT* ident = object(encodertypes.insident, slot);
  if (ident == nullptr) return nullptr;
  PLUGINDESCR* d = nullptr;
  return thecore->plugins.lookup(ident->getvalue(), d) ? d : nullptr;
}
// Parameter i of the descriptor, null outside its list or where it describes none.
const PLUGINPARMDESCR* descriptorparm(const PLUGINDESCR* d, int i) {
  // The list may hold null entries inside its count, so an index in range can still give null.
  return d != nullptr && d->params != nullptr && i >= 0 && i < d->count ? d->params[i] : nullptr;
}

// Holds the console lock of the core when there is one.
using CONSOLEHOLD = COREHOLD;

void rowstate(CHANGE_SOURCE source, int state, int row) {
  viewstate(source, state, encodertypes.rowident, row);
  viewstate(source, state, encodertypes.rowparm, row);
}

void setactiveitemvalue(int32_t v) {
  if (AOBJECT* o = object(encodertypes.activeitem)) o->setvalue(v, CHANGE_ORIGIN(1), SRC_COPY);
}

}  // namespace

// Handing back the previous query lets the caller put it back later.
PARMROWQUERY setparmrowquery(PARMROWQUERY query) { return parmrowquery.exchange(query); }

const char* CONSOLESTATE::dynparmname(int row, int column) {
  // Only rows 0 and 1 have names, yet nameactiveparm also accepts dynamics element 2, which gets
  // the empty text from here.
  if (row < 0 || row > 1 || column < 0 || column >= 10) return "";
  return DYNNAMES[row][column];
}

// Finds the object of a mic/pre code if its row's mask shares a bit with the one asked for.
// ANALGAIN has mask 6, so asking for 4 gives its object (6 & 4 = 4) and asking for 1 gives null;
// IPAD with mask 1 does the opposite. That is how activeparmobject (4) gets only settings the
// encoder can turn and setactiveitem (1) only switches.
AOBJECT* CONSOLESTATE::micpreobject(int code, int mask) {
  for (int r = 0; r < MICPREROWS; r++) {
    if (micprerows[r].code == code) {
      const bool any = mask == MICPRE_ANYMASK;
      return any || (micprerows[r].mask & mask) != 0 ? object(mictypes()[r]) : nullptr;
    }
  }
  return nullptr;
}

int CONSOLESTATE::micprecode(AOBJECT* o) {
  if (o == nullptr) return -1;
  for (int r = 0; r < MICPREROWS; r++) {
    if (micprerows[r].code == 17) continue;  // PHASE has no code of its own here
    // The test for a type of 0 or more keeps rows missing from the dictionary, stored as -1, from
    // matching an object.
    if (mictypes()[r] >= 0 && o->type == mictypes()[r]) return micprerows[r].code;
  }
  return -1;
}

// Gives the object whose value the encoder shows for the current activeparm and activeindex, or
// null where there is none. In fmode 42 it is null because plug-in parameters are found through
// insparmsel and parmoffset instead. It takes no lock itself; nameactiveparm and setactivevalue
// call it with the console lock held.
AOBJECT* CONSOLESTATE::activeparmobject() {
  if (fmode == 42 || selectedchannel() == nullptr) return nullptr;
  const ENCODERTYPES& t = encodertypes;
  switch (activeparm) {
    case PARM_MICPRE:
      return micpreobject(activeindex, 4);
    case PARM_FIELDPAN:
      // The same condition picks the label texts in nameactiveparm ("L/R Pan" or "Sub Level").
      // Change both together, or the label will name another object than the one shown.
      if (workingconfig.zembo != 0 || valueof(t.fieldtype) == 1) return object(t.xpan);
      return object(t.sub);
    case PARM_FIELDYPAN:
      return object(t.ypan);
    case PARM_DIVERGE:
      return object(t.diverge);
    case PARM_FIELDSUB:
      return object(t.sub);
    case PARM_EQGAIN:
      return object(t.gain, activeindex);
    case PARM_EQFREQ:
      return object(t.frequency, activeindex);
    case PARM_EQQ:
      return object(t.q, activeindex);
    case PARM_DYN:
      return changroup(selectedchannel(), ROLE_DYN, activeindex);
    case PARM_AUXLEVEL:
      return object(t.auxlevel, activeindex);
    default:
      return nullptr;
  }
}

// Returns a parameter's displays to their resting state: 1 for the element still selected within
// its kind, 0 for others. The state 2 of the active parameter is set only by nameactiveparm.
// Moving from EQ band 2 to an aux send thus leaves band 2 at 1, as eqbandsel still holds 2.
// Mic/pre codes match no branch here, since nameactiveparm sets their displays directly.
void CONSOLESTATE::showparmviews(CHANGE_SOURCE source, int code, int index) {
  const ENCODERTYPES& t = encodertypes;
  if (code == PARM_FIELD || isfieldcode(code)) {
    for (int type : {t.fieldsel, t.fieldon, t.xpan, t.ypan, t.diverge, t.sub}) {
      viewstate(source, 0, type);
    }
    viewstate(source, 0, t.stemind, index);
  } else if (iseqcode(code)) {
    const int state = index == eqbandsel ? 1 : 0;
    viewstate(source, 0, t.bandon, index);
    for (int type : {t.gain, t.frequency, t.q, t.eqtype}) viewstate(source, state, type, index);
    viewstate(source, 0, t.eqon);
  } else if (code == PARM_DYN) {
    viewstateall(source, index == dynsel ? 1 : 0, t.dynparm, index);
    viewstate(source, 0, t.dynon, index);
  } else if (code == PARM_AUXLEVEL) {
    const int state = index == auxsel ? 1 : 0;
    viewstate(source, 0, t.auxon, index);
    viewstate(source, state, t.auxdest, index);
    viewstate(source, state, t.auxlevel, index);
    viewstate(source, 0, t.auxsel, index);
  }
}

void CONSOLESTATE::nameactiveparm(CHANGE_SOURCE source, int code, int index, int sub) {
  // Held to the end of the method. setactiveitem and setactivevalue take the hold again from
  // inside, so the console lock has to be re-entrant.
  CONSOLEHOLD hold;
  if (fmode == 15 && code != PARM_MICPRE) return;
  // Naming the same parameter again does nothing, not even a refresh of the two displays; to
  // refresh them, call setactiveitem and setactivevalue directly.
  if (code == activeparm && index == activeindex && sub == activesub) return;
  if (activerelease != 0) {
    // Has to come before activeparm and activeindex are overwritten, because activeparmobject
    // finds the previous object through them.
    if (AOBJECT* previous = activeparmobject()) previous->changetouch(0, SRC_UI);
  }
  // Runs while the selection fields still hold the old values, so the element being left rests at
  // 1 if it is the selected one.
  showparmviews(source, activeparm, activeindex);
  // EQ, dynamics and aux each remember their own selected element; other codes have none and leave
  // all three alone.
  int* selection = iseqcode(code) ? &eqbandsel
                   : code == PARM_DYN ? &dynsel
                   : code == PARM_AUXLEVEL ? &auxsel
                                           : nullptr;
  if (selection != nullptr) {
    const int old = *selection;
    *selection = index;
    if (selection == &eqbandsel && thecore != nullptr) {
      // The core's copy is atomic; relaxed order passes on the number alone and orders no other
      // data.
      thecore->eqbandsel.store(index, std::memory_order_relaxed);
    }
    // Drops the former selection of the new kind from 1 to 0. Going from EQ band 2 to 3, the
    // earlier call left band 2 at 1; now eqbandsel is 3, so band 2 gets 0 and band 3 gets 2
    // further down.
    if (old != index) showparmviews(source, code, old);
  }

  const ENCODERTYPES& t = encodertypes;
  char text[3][300] = {};
  if (code == PARM_MICPRE) {
    for (int c : MICDISPLAYS) {
      const MICPREROW* r = micprerow(c);
      // Uses the row without a null test, so each code in MICDISPLAYS must have a row in
      // micprerows.
      viewstate(source, c == index ? 1 : 0, mictypes()[r - micprerows]);
    }
    const MICPREROW* r = micprerow(index);
    AOBJECT* o = r != nullptr ? object(mictypes()[r - micprerows]) : nullptr;
    // The name is shown only when the setting's SELECT/MIC object exists and has a label binding;
    // otherwise the label is blank.
    const char* name = o != nullptr && haslabelbinding(o) ? r->label : "";
    writelabels(source, name, " ", name);
  } else if (isfieldcode(code)) {
    for (int type : {t.fieldsel, t.fieldon, t.xpan, t.ypan, t.diverge, t.sub}) {
      viewstate(source, 2, type);
    }
    viewstate(source, 2, t.stemind, index);
    if (workingconfig.zembo != 0 || valueof(t.fieldtype) == 1) {
      writelabels(source, "L/R Pan", "Stem On", "L/R Pan");
    } else {
      writelabels(source, "Divergence", "Stem On", "Sub Level");
    }
  } else if (iseqcode(code)) {
    viewstate(source, 2, t.eqon);
    for (int type : {t.bandon, t.q, t.gain, t.frequency, t.eqtype}) {
      viewstate(source, 2, type, index);
    }
    static constexpr const char* FORMATS[3] = {"Gain Band %d", "Freq Band %d", "Q Band %d"};
    // Bands count from 0 but are shown from 1: PARM_EQFREQ with index 2 takes format 35 - 34 = 1
    // and prints "Freq Band 3".
    std::snprintf(text[0], sizeof text[0], FORMATS[code - PARM_EQGAIN], index + 1);
    std::snprintf(text[1], sizeof text[1], "On Band %d", index + 1);
    writelabels(source, text[0], text[1], text[0]);
  } else if (code == PARM_DYN) {
    if (index < 0 || index > 2) return;
    viewstate(source, 2, t.dynon, index);
    viewstateall(source, 2, t.dynparm, index);
    const char* name = dynparmname(index, sub);
    writelabels(source, name, "Dyn On", name);
  } else if (code == PARM_AUXLEVEL) {
    for (int type : {t.auxsel, t.auxon, t.auxpre, t.auxdest, t.auxlevel}) {
      viewstate(source, 2, type, index);
    }
    std::snprintf(text[0], sizeof text[0], "Level Aux %d", index + 1);
    std::snprintf(text[1], sizeof text[1], "Pre/Post Aux %d", index + 1);
    writelabels(source, text[0], text[1], text[0]);
  } else if (code == PARM_INSROW) {
    rowstate(source, 2, index);
  } else {
    // Only logs: the code still becomes the active parameter below.
    logline("SA bad:%d %d %d", code, index, sub);
  }

  // Recorded before the two calls at the end, whose general branches act only when code and index
  // (and sub, for the value) equal these fields. Set later, the displays would keep the old
  // parameter's state.
  activeparm = code;
  activeindex = index;
  activesub = sub;
  const int band = iseqcode(code) ? index : -1;
  if (thecore != nullptr) thecore->selectedeqband = band;
  // Stored as band + 1, so that 0 means no EQ band is active: band 2 is sent as 3, and a parameter
  // that is not EQ as 0. Each WORK/CHAN strip gets the same number.
  if (AOBJECT* o = object(t.eqbandsel)) o->change(band + 1, SRC_UI);
  const int strips = countof(t.workchan);
  for (int s = 0; s < strips; s++) {
    if (AOBJECT* o = object(t.workeqbandsel, s)) o->change(band + 1, SRC_UI);
  }
  setactiveitem(source, code, index);
  setactivevalue(source, code, index, sub);
}

// Sets ACTIVEITEM, the on/off state beside the encoder. The first matching branch wins, so the
// page-specific cases must stay ahead of the general one at the end. Most page cases write 0 when
// their object is missing, but the general case then leaves the old state as it was.
void CONSOLESTATE::setactiveitem(CHANGE_SOURCE /*source*/, int code, int index) {
  CONSOLEHOLD hold;
  const ENCODERTYPES& t = encodertypes;
  if (page == 40 && insertsel >= 0 && code == PARM_PLUGIN) {
    PLUGINDESCR* d = insertdescriptor(insertsel);
    int32_t v = 0;
    if (d != nullptr && d->count > 0) {
      const int32_t p = valueof(t.insparm, insertsel, 0);
      // PLUGINFLAG_ONSENSE is read one way everywhere: set, the first parameter's value is
      // the on state; clear, its logical not. The active button writes it the same way and
      // the insert's picture reads it so, so a press and its lamp always agree.
      v = (d->flags & PLUGINFLAG_ONSENSE) != 0 ? p : (p == 0 ? 1 : 0);
    }
    setactiveitemvalue(v);
  } else if (page == 15 && code == PARM_MICPRE && index == activeindex) {
    int32_t v = 0;
    if (changroupcount(selectedchannel(), ROLE_MIC) > 0) {
      AOBJECT* p = micpreobject(index, 1);
      // Only an object with a range below 3 is shown as a switch; a wider one counts as off.
      if (p != nullptr && p->range < 3) v = p->getvalue();
    }
    setactiveitemvalue(v);
  } else if (page == 54) {
    setactiveitemvalue(0);
  } else if (page == 79) {
    setactiveitemvalue(machine[1] == machine[2] ? 1 : 0);
  } else if (page == 42 && code == PARM_PLUGIN && index == insparmsel) {
    // insparmsel is a row on the page and parmoffset the parameter in its first row: row 3 with
    // offset 8 is parameter 11.
    const int i = index + parmoffset;
    const PLUGINPARMDESCR* p = descriptorparm(insertdescriptor(insertsel), i);
    // Splits the parameters with setactivevalue: fewer than 3 steps show here as a state, 3 or
    // more show there as a position, and each method writes 0 for the other's kind.
    setactiveitemvalue(p != nullptr && p->steps < 3 ? valueof(t.insparm, insertsel, i) : 0);
  } else if (page == 33) {
    PARMROWINFO row;
    PARMROWQUERY query = parmrowquery.load();
    // The order of the tests matters: row holds an answer only after the query has returned true.
    const bool on = query != nullptr && query(configpage[1], &row) && row.kind == 4 &&
                    row.value != 0;
    setactiveitemvalue(on ? 1 : 0);
  } else if (code == activeparm && index == activeindex) {
    AOBJECT* o = nullptr;
    if (code == PARM_MICPRE) {
      o = micpreobject(index, 1);
    } else if (isfieldcode(code)) {
      o = object(t.fieldon);
    } else if (iseqcode(code)) {
      o = object(t.bandon, index);
    } else if (code == PARM_DYN) {
      o = object(t.dynon, index);
    } else if (code == PARM_AUXLEVEL) {
      o = object(t.auxpre, index);
    }
    if (o != nullptr) setactiveitemvalue(o->getvalue());
  }
}

// Works out the encoder position and scales it to the range of ACTIVEVAL. Branches that find
// something to show set v and set; if none does, the display keeps its position. Apart from page
// 33, which writes for itself, the value is written once at the end.
void CONSOLESTATE::setactivevalue(CHANGE_SOURCE source, int code, int index, int sub) {
  CONSOLEHOLD hold;
  const ENCODERTYPES& t = encodertypes;
  AOBJECT* target = object(t.activeval);
  if (target == nullptr) return;
  const double top = static_cast<double>(target->range) - 1;  // R - 1
  bool set = false;
  double v = 0;
  if (page == 42 && code == PARM_PLUGIN && index == insparmsel) {
    const int i = index + parmoffset;
    const PLUGINPARMDESCR* p = descriptorparm(insertdescriptor(insertsel), i);
    // Set before the parameter is looked at, so a missing one, or one with fewer than 3 steps,
    // moves the display to 0 instead of leaving the last position.
    set = true;
    if (p != nullptr && p->steps >= 3) {
      // Scales by range over steps, not by top as the other branches do: with a range of 1000 and
      // 4 steps, value 2 gives 500.
      v = static_cast<double>(valueof(t.insparm, insertsel, i)) * target->range / p->steps;
    }
  } else if (fmode == 15 && code == PARM_MICPRE && index == activeindex &&
             changroupcount(selectedchannel(), ROLE_MIC) > 0) {
    if (AOBJECT* p = micpreobject(index, 4)) {
      const int n = p->range < 2 ? 2 : p->range;
      // Maps the object's 0 to n - 1 onto 0 to top. With a display range of 1000 and an object
      // range of 5, value 2 gives 2 * 999 / 4 = 499.5 before truncatevalue.
      v = static_cast<double>(p->getvalue()) * top / (n - 1);
      set = true;
    }
  } else if (fmode == 6) {
    // No scenes yet: there is nothing to scale the cursor by (the quotient would divide by
    // zero), so the encoder stays where it is. The count and the cursor are read under the
    // index's lock, which a rebuild of the index holds.
    SCOPEDLOCK index(indexlock);
    // Inside this branch the name index means the lock, not the parameter. The lock ends with the
    // branch, so the setvalue call at the end runs without it.
    if (scenecount > 0) {
      v = top * scenecursor / scenecount;
      set = true;
    }
  } else if (fmode == 7) {
    // keypadmode 1 and 2 select levels 0 and 1, anything else level 2. The level is then capped at
    // getscenelevel(), and the floor of 0 keeps a negative one from indexing before scenedestkey.
    int level = keypadmode == 1 ? 0 : keypadmode == 2 ? 1 : 2;
    const int32_t listlevel = getscenelevel();
    if (level > listlevel) level = listlevel;
    if (level < 0) level = 0;
    // 99.0 makes the division floating point, and a key of 99 lands exactly on top.
    v = scenedestkey[level] / 99.0 * top;
    set = true;
  } else if (fmode == 19 || fmode == 20) {
    // The versions list: its cursor over its length.
    const int length = thecore != nullptr ? int(thecore->archives.list.size()) : 0;
    // A list of no entries or one divides by 1, so an empty list or an absent core cannot cause a
    // division by zero.
    const int count = length < 2 ? 1 : length;
    v = top * (thecore != nullptr ? thecore->archives.cursor : 0) / count;
    set = true;
  } else if (page == 33) {
    PARMROWINFO row;
    PARMROWQUERY query = parmrowquery.load();
    if (query != nullptr && query(configpage[1], &row)) {
      double span = row.high - row.low;
      // Written as a negated test so that a NaN span becomes 1 as well, along with equal or
      // reversed bounds.
      if (!(span > 1)) span = 1;
      const double value = scaledkind(row.kind) ? row.value : 0;
      target->setvalue(truncatevalue(top * value / span + 0.5), CHANGE_ORIGIN(1), source);
      // The row is recognized by the address of the option it edits. The strips are redrawn on
      // each call while such a row is shown, as no comparison with the former value is made.
      if (row.option == &consoleoptions.vfdname || row.option == &consoleoptions.namepos ||
          row.option == &consoleoptions.vfdeq) {
        const int strips = countof(t.workchan);
        for (int s = 0; s < strips; s++) refreshworkpicture(object(t.workchan, s), true);
      } else if (row.option == &consoleoptions.mixpix) {
        refreshworkstrips();
      }
    }
    // The position has been written above, with rounding by 0.5; without a query or a row,
    // ACTIVEVAL stays as it is.
    return;
  } else if (code == activeparm && index == activeindex && sub == activesub) {
    if (AOBJECT* p = activeparmobject()) {
      // An object without a range of its own (range 1) scales as one of two steps: its
      // range - 1 would divide by zero.
      const int n = p->range < 2 ? 2 : p->range;
      v = static_cast<double>(p->getvalue()) * top / (n - 1);
      set = true;
    }
  }
  if (set) target->setvalue(truncatevalue(v), CHANGE_ORIGIN(1), source);
}

void CONSOLESTATE::selectinsparm(CHANGE_SOURCE source, int row, bool force) {
  CONSOLEHOLD hold;
  const ENCODERTYPES& t = encodertypes;
  // The same row can stand for another parameter once parmoffset or insertsel has changed; force
  // lets it be filled in again.
  if (!force && row == insparmsel) return;
  if (row < 0 || row >= countof(t.insviewrow)) return;
  // The old row is cleared before the new one is marked, so a forced call on the same row still
  // ends with it marked.
  rowstate(source, 0, insparmsel);
  rowstate(source, 1, row);
  activeparm = PARM_INSROW;
  // Must be set before setactivevalue is called below, whose page 42 branch requires the row
  // passed in to equal insparmsel.
  insparmsel = row;

  const int i = row + parmoffset;
  const PLUGINPARMDESCR* p = descriptorparm(insertdescriptor(insertsel), i);
  char name[260] = {};
  int steps = 0;
  if (p != nullptr) {
    std::snprintf(name, sizeof name, "%.256s", p->name != nullptr ? p->name : "");
    steps = p->steps;
  }
  // With 3 or more steps the name goes to label 0, otherwise to label 1; the other labels are
  // emptied so no earlier name stays.
  if (steps >= 3) {
    writelabels(source, name, "", "");
  } else {
    writelabels(source, "", name, "");
  }
  const int32_t on = steps == 2 ? valueof(t.insparm, insertsel, i) : 0;
  if (AOBJECT* o = object(t.activeitem)) o->change(on, SRC_COPY);
  setactivevalue(source, PARM_PLUGIN, row, 0);
}

// Makes an EQ band active for a strip. A band of 0 or more is translated by workband, and a
// negative result ends the call. A negative band means no particular one: the active EQ band is
// kept, or else the middle one is taken, so 5 bands give 5 / 2 = 2, the third.
void CONSOLESTATE::selecteqband(AOBJECT* strip, int band, int code) {
  CONSOLEHOLD hold;
  AOBJECT_SCHAN* chan = workchannel(strip);
  if (chan == nullptr) return;
  int use;
  if (band >= 0) {
    use = workband(chan, strip, band);
    if (use < 0) return;
  } else {
    use = iseqcode(activeparm) ? activeindex : countof(encodertypes.eqband) / 2;
  }
  // The strip's current-band object is left alone when this band is already the active EQ one;
  // nameactiveparm is still called, since code may differ, as from gain to Q.
  if (!(iseqcode(activeparm) && use == eqbandsel)) {
    if (AOBJECT* cur = chanmember(chan, ROLE_CUREQ)) {
      cur->force = 1;
      cur->change(use, SRC_UI);
    }
  }
  nameactiveparm(SRC_UI, code, use, 0);
}

void CONSOLESTATE::setinsrow(int row) {
  // Sent as row + 1, so -1 arrives as 0; setinsparmoffset below passes its number unchanged.
  if (AOBJECT* o = object(encodertypes.insrow)) o->change(row + 1, SRC_UI);
}

void CONSOLESTATE::setinsparmoffset(int offset) {
  if (AOBJECT* o = object(encodertypes.insparmoff)) o->change(offset, SRC_UI);
}
