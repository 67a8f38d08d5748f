// The transport keypad's number entry and the scene list: the time code typed and located,
// the scene number typed and stepped over the cues on disk, the keypad's modes and lamps,
// the decimal points, and the cursor and destination of the scene pages.
//
// The digits are XPORT/TIMECODE/LED 0..3 (a pair of decimal digits each, one byte 0..99);
// outside scene mode they show a time code, in scene mode pair 0 shows the keypad mode and
// pairs 1..3 the act, scene and cue of the current key.
#include <sys/stat.h>

#include <cstring>

#include "core/aobject.h"
#include "core/objtype.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/ledrefresh.h"
#include "objects/scenefiles.h"
#include "platform/pathmap.h"

namespace {

struct ENTRYTYPES {
  int digits = typeofpath("XPORT/TIMECODE/LED");
  int points = typeofpath("XPORT/TIMECODE/POINT");
  int loaded = typeofpath("XPORT/TIMECODE/LOADED");
  int locate = typeofpath("XPORT/TIMECODE/LOCATE");
  int keypadled = typeofpath("XPORT/KEYPAD/LED");
  int ctrlkey = typeofpath("XPORT/CTRL/KEY");
  int ctrlled = typeofpath("XPORT/CTRL/LED");
  int scenemode = typeofpath("DOVRASTATE/SCENEMODE");
  int scenecode = typeofpath("SCENEPAGE/SCENECODE");
};
constexpr ENTRYTYPES entrytypes{};

constexpr int ENGINEKIND_PMX = 3;

AOBJECT* object(int type, int i = 0) {
  return thecore == nullptr ? nullptr : thecore->getobject(type, i);
}

void put(AOBJECT* o, int32_t value) {
  if (o != nullptr) o->change(value, SRC_UI);
}

void putforced(AOBJECT* o, int32_t value) {
  if (o == nullptr) return;
  {
    SCOPEDLOCK hold(thecore->consolelock);
    o->force = 1;
  }
  o->change(value, SRC_UI);
}

void resend(AOBJECT* o) {
  if (o != nullptr) o->sendhwout(SRC_UI);
}

// The keypad element of a key, -1 when the table has none.
int keypadelement(KEYPADKIND kind, char key) {
  for (int e = 0; e < KEYPAD_KEYS; e++)
    if (keypadkeys[e].kind == kind && keypadkeys[e].key == key) return e;
  return -1;
}

int keybyte(uint32_t key, int position) { return static_cast<int>((key >> (8 * position)) & 0xFF); }

uint32_t withbyte(uint32_t key, int position, int value) {
  const int shift = 8 * position;
  return (key & ~(0xFFu << shift)) | (static_cast<uint32_t>(value) & 0xFF) << shift;
}

// The bytes of a key that make its group at the list level.
uint32_t levelmask(int level) {
  return level <= 0 ? 0xFFu : level == 1 ? 0xFFFFu : 0xFFFFFFu;
}

bool exists(const std::string& name) {
  struct stat st;
  const std::string path = plat::mappath(name);
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The position (0 act, 1 scene, 2 cue) the keypad mode types and steps.
int homeposition(int mode) { return mode == 1 ? 0 : mode == 2 ? 1 : 2; }

}  // namespace

// ---- Display and modes ----

void CONSOLESTATE::setkeypadmode(int mode) {
  keypadmode = static_cast<uint8_t>(mode);
  put(object(entrytypes.digits, 0), mode);
  digitcount = 0;
  put(object(entrytypes.keypadled, keypadelement(KEYPAD_MODE, 'C')), mode == 1 ? LED_ON : LED_OFF);
  put(object(entrytypes.keypadled, keypadelement(KEYPAD_MODE, 'L')), mode == 2 ? LED_ON : LED_OFF);
  if (thecore != nullptr) thecore->showscenecode();
  showcuepoints();
}

void CONSOLESTATE::setstoremode(int mode) {
  digitcount = 0;
  storemode = static_cast<uint8_t>(mode);
  put(object(entrytypes.keypadled, keypadelement(KEYPAD_STORE, 'S')),
      mode == 1 ? 2 : mode == 3 ? 1 : 0);
  put(object(entrytypes.keypadled, keypadelement(KEYPAD_STORE, 'R')),
      mode == 2 ? 2 : mode == 4 ? 1 : 0);
  if (thecore != nullptr) thecore->showscenecode();
  senddigits();
}

void CONSOLESTATE::setentrymode(int on) {
  if (on != 0) {
    tcentry = 2;
    sceneentry = 2;
    digitcount = 0;
  } else {
    showtimecode();
    tcentry = 0;
    sceneentry = 0;
  }
  if (scenemode != 0) {
    showcuepoints();
    return;
  }
  for (int i = 0; i < 8; i++) put(object(entrytypes.points, i), on != 0 ? 1 : savedpoints[i]);
}

void CONSOLESTATE::cleardigits() {
  digitcount = 0;
  for (int i = 1; i < 4; i++) resend(object(entrytypes.digits, i));
}

void CONSOLESTATE::senddigits() {
  for (int i = 0; i < 4; i++) resend(object(entrytypes.digits, i));
}

void CONSOLESTATE::showcuepoints() {
  int points[8] = {0, 1, 0, 0, 0, 0, 0, 0};
  if (sceneentry == 0) {
    for (int i = 2; i < 8; i++) {
      switch (keypadmode) {
        case 1: points[i] = i < 4 ? 1 : 0; break;
        case 2: points[i] = i == 4 || i == 5 ? 1 : 0; break;
        case 3: points[i] = i % 2; break;
        default: break;
      }
    }
  }
  if (currentkey != 0) {
    if (findscenefiles(cuepattern(currentset, currentkey)).empty()) points[6] = points[7] = 2;
    if (!exists(scenefolder(currentset, currentkey))) points[4] = points[5] = 2;
    if (!exists(actfolder(currentset, currentkey))) points[2] = points[3] = 2;
  }
  for (int i = 0; i < 8; i++) put(object(entrytypes.points, i), points[i]);
}

void CONSOLESTATE::setscenemode(bool on) {
  if (on) {
    scenemode = 1;
    buildsceneindex(currentset);
    scrolllist();
    loadisolate();
    setkeypadmode(3);
  } else {
    scenemode = 0;
    if (thecore != nullptr) thecore->showtimecode();
  }
  put(object(entrytypes.scenemode), on ? 1 : 0);
}

// ---- Time code ----

void VORTHANE::cleartimecode() {
  memset(consolestate.enteredtc, 0, sizeof consolestate.enteredtc);
  showtimecode();
}

void VORTHANE::showtimecode() {
  const CONSOLESTATE& cs = consolestate;
  if (cs.scenemode != 0) return;
  for (int i = 0; i < 4; i++) put(getobject(entrytypes.digits, i), cs.enteredtc[i]);
}

void VORTHANE::entertcdigit(int digit) {
  uint8_t* tc = consolestate.enteredtc;
  int digits[8];
  for (int i = 0; i < 4; i++) {
    digits[2 * i] = tc[i] / 10 % 10;
    digits[2 * i + 1] = tc[i] % 10;
  }
  for (int i = 0; i < 7; i++) digits[i] = digits[i + 1];
  digits[7] = digit < 0 ? 0 : digit % 10;
  for (int i = 0; i < 4; i++) tc[i] = static_cast<uint8_t>(digits[2 * i] * 10 + digits[2 * i + 1]);
  showtimecode();
}

void VORTHANE::clamptimecode() {
  static constexpr uint8_t top[4] = {23, 59, 59, 29};
  for (int i = 0; i < 4; i++)
    if (consolestate.enteredtc[i] > top[i]) consolestate.enteredtc[i] = top[i];
}

void VORTHANE::locatetimecode() {
  CONSOLESTATE& cs = consolestate;
  uint32_t target = 0;
  for (int i = 0; i < 4; i++) target |= static_cast<uint32_t>(cs.enteredtc[i]) << (8 * i);
  cs.locatetc = target;
  cs.locatetime = actionclock();  // the clock the engine's time-code reports are held on
  cs.locatepending = 1;
  locatetarget.store(target, std::memory_order_release);
  AOBJECT* playled = getobject(entrytypes.ctrlled, 3);
  int playing = 0;
  if (playled != nullptr) {
    SCOPEDLOCK hold(consolelock);
    playing = playled->getvalue() != 0 ? 1 : 0;
  }
  trace("playing %d", playing);
  AOBJECT* locate = getobject(entrytypes.locate);
  if (workingconfig.enginefilekind == ENGINEKIND_PMX) {
    putforced(getobject(entrytypes.ctrlkey, 2), 1);
    put(locate, 0);
    if (locate != nullptr) cs.addblink(locate, 0, 1, 0.5);
  } else {
    putforced(locate, 1);
  }
  if (playing != 0) {
    AOBJECT* play = getobject(entrytypes.ctrlkey, 3);
    put(play, 0);
    if (play != nullptr) cs.addblink(play, 0, 1, 1.0);
  }
}

// ---- Scene number ----

void VORTHANE::showscenecode() {
  const CONSOLESTATE& cs = consolestate;
  if (cs.scenemode == 0) return;
  resend(getobject(entrytypes.digits, 0));
  for (int i = 0; i < 3; i++) {
    put(getobject(entrytypes.digits, i + 1), keybyte(cs.currentkey, i));
    put(getobject(entrytypes.loaded, i + 1), keybyte(cs.loadedkey, i));
  }
}

void VORTHANE::enterscenedigit(int digit) {
  CONSOLESTATE& cs = consolestate;
  const int d = digit < 0 ? 0 : digit % 10;
  uint32_t key = cs.currentkey;
  switch (cs.keypadmode) {
    case 1: key = withbyte(key, 0, sceneact(key) % 10 * 10 + d); break;
    case 2: key = withbyte(key, 1, scenescene(key) % 10 * 10 + d); break;
    case 3: {
      int digits[6];
      for (int i = 0; i < 3; i++) {
        digits[2 * i] = keybyte(key, i) / 10 % 10;
        digits[2 * i + 1] = keybyte(key, i) % 10;
      }
      const int moving = cs.digitcount < 5 ? cs.digitcount : 5;
      for (int i = 5 - moving; i < 5; i++) digits[i] = digits[i + 1];
      digits[5] = d;
      cs.digitcount++;
      key = scenekey(digits[0] * 10 + digits[1], digits[2] * 10 + digits[3], digits[4] * 10 + digits[5]);
      break;
    }
    default: break;
  }
  cs.currentkey = key;
  showscenecode();
}

namespace {

// Whether the number at the position exists: its act folder, its scene folder, or a file of
// its cue pattern (the root key counts); cue answers through the cache.
bool numberexists(CONSOLESTATE& cs, const int number[3], int position) {
  const uint32_t key = scenekey(number[0], number[1], number[2]);
  if (position == 0) return exists(actfolder(cs.currentset, key));
  if (position == 1) return exists(scenefolder(cs.currentset, key));
  if (key == 0) return true;
  const int cue = number[2];
  if (cs.cuechecked[cue] != 0) return cs.cuefound[cue] != 0;
  const bool found = !findscenefiles(cuepattern(cs.currentset, key)).empty();
  cs.cuechecked[cue] = 1;
  cs.cuefound[cue] = found ? 1 : 0;
  return found;
}

}  // namespace

void VORTHANE::stepscenecode(int step) {
  CONSOLESTATE& cs = consolestate;
  step = step < 0 ? -1 : 1;
  int number[3] = {sceneact(cs.currentkey), scenescene(cs.currentkey), scenecue(cs.currentkey)};
  const int home = homeposition(cs.keypadmode);
  int position = home;
  bool second = false;
  for (;;) {
    if (second) {
      if (cs.keypadmode == 1 || (cs.keypadmode == 2 && position == 2)) step = 1;
      number[position] = step > 0 ? 255 : 100;
    }
    if (position == 2) {
      const int32_t scene = static_cast<int32_t>(scenekey(number[0], number[1], 0));
      if (cs.cuecachekey != scene) {
        memset(cs.cuechecked, 0, sizeof cs.cuechecked);
        memset(cs.cuefound, 0, sizeof cs.cuefound);
        cs.cuecachekey = scene;
      }
    }
    // The search at the position.
    bool found = false;
    const int start = number[position];
    for (int tries = 0; tries <= 100; tries++) {
      int n = number[position];
      if (position == 0) {
        n = step > 0 ? (n >= 99 ? 0 : n + 1) : (n == 0 ? 99 : n > 99 ? 99 : n - 1);
      } else {
        n = step > 0 ? (n == 255 ? 0 : n + 1) : n - 1;
        if (n < 0 || n > 99) {
          number[home] = 0;
          break;
        }
      }
      number[position] = n;
      // The number the search started from counts when the walk comes round to it again
      // and it exists: with one act, a step past either end of it goes round within it
      // (the root cue, outside every act, is passed over).
      if (numberexists(cs, number, position)) {
        found = true;
        break;
      }
      if (n == start) break;
    }
    if (!found) {
      number[position] = 0;
      if (!second) {
        if (position == 0) {
          second = true;
          position = 1;
        } else {
          position--;
        }
      } else if (++position > 2) {
        break;
      }
    } else {
      if (position == 2) break;
      second = true;
      position++;
    }
  }
  cs.currentkey = scenekey(number[0], number[1], number[2]);
  cs.checkcue();
  cs.showcuepoints();
  showscenecode();
}

// ---- The scene list ----
//
// The index, its count, the cursor, the list level and listtop are read and written under
// indexlock: a keypad Store or the scene-mode switch rebuilds the index on the thread of its
// key (a panel's input thread for a panel keypad) while the list's keys, knob and fader step
// the cursor from theirs. The lock is a leaf: the objects are refreshed and the pages drawn
// after it is released.

void CONSOLESTATE::snapcursor() {
  {
    SCOPEDLOCK hold(indexlock);
    if (scenecount > 1) {
      if (scenecursor > scenecount - 1) scenecursor = scenecount - 1;
      if (scenecursor < 0) scenecursor = 0;
      if (scenelevel == 0 || scenelevel == 1) {
        const uint32_t mask = levelmask(scenelevel);
        while (scenecursor > 0 &&
               (sceneindex[scenecursor - 1].key & mask) == (sceneindex[scenecursor].key & mask))
          scenecursor--;
      }
    } else {
      scenecursor = 0;
    }
  }
  if (VORTHANE* core = thecore) {
    const int codes = core->countobjects(entrytypes.scenecode);
    for (int i = 0; i < codes; i++)
      if (AOBJECT* o = core->getobject(entrytypes.scenecode, i)) o->refreshviews(SRC_UI, false);
  }
}

void CONSOLESTATE::scrolllist() {
  SCOPEDLOCK hold(indexlock);
  if (scenecursor > scenecount - 1) scenecursor = scenecount - 1;
  if (scenecursor < 0) scenecursor = 0;
  if (scenecount <= 1) {
    listtop = 0;
    return;
  }
  const uint32_t mask = levelmask(scenelevel);
  int top = scenecursor;
  int passed = 0;
  while (top > 0 && passed < 4) {
    if (scenelevel == 2 || (sceneindex[top].key & mask) != (sceneindex[top - 1].key & mask))
      passed++;
    top--;
  }
  listtop = top;
}

namespace {

// The current key taken from the cursor's entry (kept when the cursor lies beyond the index).
void cursortokey(CONSOLESTATE& cs) {
  SCOPEDLOCK hold(cs.indexlock);
  const int at = cs.scenecursor;
  if (at >= 0 && at < cs.scenecount) cs.currentkey = cs.sceneindex[at].key;
}

}  // namespace

int32_t CONSOLESTATE::getscenelevel() {
  SCOPEDLOCK hold(indexlock);
  return scenelevel;
}

void CONSOLESTATE::prevscene() {
  bool moved = false;
  {
    SCOPEDLOCK hold(indexlock);
    if (scenecount <= 1) {
      scenecursor = 0;
      return;
    }
    if (scenecursor > 0) {
      scenecursor--;
      moved = true;
    }
  }
  if (moved) {
    snapcursor();
    scrolllist();
    if (thecore != nullptr) thecore->showcuelist();
  }
  cursortokey(*this);
  if (thecore != nullptr) thecore->showscenecode();
}

void CONSOLESTATE::nextscene() {
  {
    SCOPEDLOCK hold(indexlock);
    if (scenecount <= 1) {
      scenecursor = 0;
      return;
    }
    if (scenecursor < scenecount - 1) scenecursor++;
    if (scenelevel == 0 || scenelevel == 1) {
      const uint32_t mask = levelmask(scenelevel);
      while (scenecursor < scenecount - 1 &&
             (sceneindex[scenecursor].key & mask) == (sceneindex[scenecursor - 1].key & mask))
        scenecursor++;
    }
  }
  snapcursor();
  scrolllist();
  if (thecore != nullptr) thecore->showcuelist();
  cursortokey(*this);
  if (thecore != nullptr) thecore->showscenecode();
}

int CONSOLESTATE::countgroup() {
  SCOPEDLOCK hold(indexlock);
  if (scenecursor < 0 || scenecursor >= scenecount) return 0;
  const uint32_t mask = levelmask(scenelevel);
  const uint32_t group = sceneindex[scenecursor].key & mask;
  int first = scenecursor;
  while (first > 0 && (sceneindex[first - 1].key & mask) == group) first--;
  int last = scenecursor;
  while (last < scenecount - 1 && (sceneindex[last + 1].key & mask) == group) last++;
  return last - first + 1;
}

void CONSOLESTATE::maskdest() {
  const int32_t level = getscenelevel();
  if (level <= 0) scenedestkey[1] = 0;
  if (level <= 1) scenedestkey[2] = 0;
}

void CONSOLESTATE::destup(int position) {
  maskdest();
  if (position < 0 || position > 2) return;
  int d[3] = {scenedestkey[0], scenedestkey[1], scenedestkey[2]};
  if (d[0] == 99 && d[1] == 99 && d[2] == 99) return;
  int i = position;
  d[i]++;
  while (d[i] >= 100) {
    d[i] = 0;
    if (--i < 0) return;
    d[i]++;
  }
  for (int k = 0; k < 3; k++) scenedestkey[k] = static_cast<uint8_t>(d[k]);
  setdestwindow();
  if (thecore != nullptr) thecore->showmanagepage();
}

void CONSOLESTATE::destdown(int position) {
  maskdest();
  if (position < 0 || position > 2) return;
  int d[3] = {scenedestkey[0], scenedestkey[1], scenedestkey[2]};
  if (d[0] == 0 && d[1] == 0 && d[2] == 0) return;
  int i = position;
  d[i]--;
  while (d[i] < 0) {
    d[i] = 99;
    if (--i < 0) return;
    d[i]--;
  }
  for (int k = 0; k < 3; k++) scenedestkey[k] = static_cast<uint8_t>(d[k]);
  setdestwindow();
  if (thecore != nullptr) thecore->showmanagepage();
}

void CONSOLESTATE::setdestwindow() {
  int d[3] = {scenedestkey[0], scenedestkey[1], scenedestkey[2]};
  const int32_t level = getscenelevel();
  const int position = level < 0 ? 0 : level > 2 ? 2 : level;
  bool past = false;
  for (int step = 0; step < 4 && !past; step++) {
    int i = position;
    d[i]--;
    while (d[i] < 0) {
      d[i] = 99;
      if (--i < 0) {
        past = true;
        break;
      }
      d[i]--;
    }
  }
  scenewindow[0] = past ? 0 : static_cast<int32_t>(scenekey(d[0], d[1], d[2]));
  if (thecore != nullptr) setactivevalue(SRC_UI, 95, 0, 0);
}
