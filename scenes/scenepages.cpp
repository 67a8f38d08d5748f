// The set page and the scene pages, drawn from the console state: the set slots and their
// names, the scene page, the recall-isolate and recall-enable pages, the scene list, the
// name page, the manage pages' destination list and the selective-copy page.
//
// Labels, view states, values and texts are set with change source UI through the objects'
// setters (console lock); objects the console lacks are skipped.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/aobject.h"
#include "core/objtype.h"
#include "foundation/records.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/scenefiles.h"
#include "scenes/syspages.h"

namespace {

// Draws the set page and the scene pages by reading the console state and object values and
// writing labels, view states and texts back to the objects. showscenedrawing makes a DRAW for the
// call and picks one drawing method from the number it gets; the methods share DRAW's small
// helpers for finding and setting objects. The scene index may be rebuilt on another thread, so
// what a page needs from it is copied under indexlock and drawn after the lock is released. Scene
// positions travel as packed keys: act in the lowest byte, scene in the next, cue in the third.
struct SCENEPAGETYPES {
  int slot = typeofpath("FILEPAGE/SLOT");
  int clear = typeofpath("FILEPAGE/DELETE");
  int clone = typeofpath("FILEPAGE/CLONE");
  int rename = typeofpath("FILEPAGE/RENAME");
  int back = typeofpath("SYSPAGE/BACK");
  int confirm = typeofpath("SYSPAGE/CONFIRM");
  int label = typeofpath("SCENEPAGE/LABEL");
  int label2 = typeofpath("SCENEPAGE/LABEL2");
  int external = typeofpath("SCENEPAGE/EXTERNAL");
  int scenecode = typeofpath("SCENEPAGE/SCENECODE");
  int scenename = typeofpath("SCENEPAGE/SCENENAME");
  int store = typeofpath("SCENEPAGE/STORE");
  int revert = typeofpath("SCENEPAGE/REVERT");
  int ergoenab = typeofpath("SCENEPAGE/ERGOENAB");
  int ergoisol = typeofpath("SCENEPAGE/ERGOISOL");
  int orvorchan = typeofpath("SCENEPAGE/ORVORCHAN");
  int caps = typeofpath("SCENEPAGE/CAPS");
  int keypad = typeofpath("SCENEPAGE/KEYPAD");
  int scenelist = typeofpath("SCENEPAGE/SCENELIST");
  int actscene = typeofpath("SCENEPAGE/SCENELIST/ACTSCENE");
  int sub = typeofpath("SCENEPAGE/SCENELIST/SUB");
  int rowname = typeofpath("SCENEPAGE/SCENELIST/NAME");
  int cursor = typeofpath("SCENEPAGE/SCENELIST/CURSOR");
  int text = typeofpath("SCENEPAGE/TEXT");
  int insert = typeofpath("SCENEPAGE/INSERT");
  int from = typeofpath("SCENEPAGE/FROM");
  int pasteergo = typeofpath("SCENEPAGE/PASTEERGO");
  int pastefading = typeofpath("SCENEPAGE/PASTEFADING");
  int pastefadetime = typeofpath("SCENEPAGE/PASTEFADETIME");
  int pastefilter = typeofpath("SELECT/SCENE/PASTEFILTER");
  int recall = typeofpath("SELECT/SCENE/RECALL");
  int isolate = typeofpath("SELECT/SCENE/ISOLATE");
  int fading = typeofpath("SELECT/SCENE/FADING");
  int panning = typeofpath("SELECT/SCENE/PANNING");
  int ftimesel = typeofpath("SELECT/SCENE/FTIMESEL");
  int chnum = typeofpath("SELECT/CHNUM");
  int active = typeofpath("SELECT/LABELS/ACTIVE");
};
// Being constexpr, the paths are turned into type numbers when the program is built, so drawing a
// page does no path lookup.
constexpr SCENEPAGETYPES st{};

// Sent for a row or column that shows no position. Its three bytes are all 255, which no real
// position reaches, since the parts run from 0 to 99.
constexpr int32_t BLANKKEY = 0xFFFFFF;
constexpr int ROWS_MAX = 128;

// The mask keeps the parts of a key that count at a level: act at 0 or below, act and scene at 1,
// all three from 2 up. Position 5:12:3 is 0x030C05, and level 1 cuts it to 0x0C05, which is 5:12.
uint32_t levelmask(int level) { return level <= 0 ? 0xFFu : level == 1 ? 0xFFFFu : 0xFFFFFFu; }

// The helpers accept a null object, so the result of at can be passed straight on without a test.
class DRAW {
 public:
  explicit DRAW(VORTHANE& core) : core(core) {}

  AOBJECT* at(int type, int i = 0) { return core.getobject(type, i); }
  int count(int type) { return core.countobjects(type); }
  // A missing object reads as 0, the same as one that is off. The console lock is held for this
  // one read, so two calls in a row may see different values.
  int32_t value(AOBJECT* o) {
    if (o == nullptr) return 0;
    SCOPEDLOCK hold(core.consolelock);
    return o->getvalue();
  }
  void label(int type, int i, const char* text, char letter = 0) {
    if (AOBJECT* o = at(type, i)) o->setlabeltext(SRC_UI, text, letter);
  }
  void state(AOBJECT* o, int32_t s) {
    if (o != nullptr) o->setviewstate(SRC_UI, s);
  }
  void put(AOBJECT* o, int32_t v) {
    if (o != nullptr) o->change(v, SRC_UI);
  }
  void text(AOBJECT* o, const char* t) {
    if (o != nullptr) o->changetext(t, SRC_UI);
  }
  void visible(int type, bool show, const char* letters = nullptr) {
    const int n = count(type);
    for (int i = 0; i < n; i++)
      if (AOBJECT* o = at(type, i)) o->setvisible(show, letters);
  }
  void refresh(int type) {
    const int n = count(type);
    for (int i = 0; i < n; i++)
      if (AOBJECT* o = at(type, i)) o->refreshviews(SRC_UI, false);
  }
  void encoderlabels(const char* a, const char* b, const char* c) {
    label(st.active, 0, a);
    label(st.active, 1, b);
    label(st.active, 2, c);
  }
  // scenename takes the cursor's entry name ("" outside the index), copied under the index's
  // lock (a rebuild on another thread may free the index); SCENENAME refreshed after it.
  void cursorname() {
    CONSOLESTATE& cs = consolestate;
    {
      SCOPEDLOCK hold(cs.indexlock);
      const char* name = cs.scenecursor >= 0 && cs.scenecursor < cs.scenecount
                             ? static_cast<const char*>(cs.sceneindex[cs.scenecursor].name)
                             : "";
      // snprintf cuts a long name to the size of scenename and still ends it with a zero; an entry
      // without a name gives an empty text.
      snprintf(cs.scenename, sizeof cs.scenename, "%s", name != nullptr ? name : "");
    }
    refresh(st.scenename);
  }

  void filepage();
  void scenepage();
  void recallpage(bool isolate);
  void cuelist();
  void namepage();
  void managepage();
  void selectivepage();

 private:
  VORTHANE& core;
};

// The name of a set: after the first blank of its ERGO file's name, cut at the last '.';
// "" when there is no file or no name.
std::string setname(int set) {
  std::string found;
  firstscenefile(setfilename(set, "*.ecf"), &found);
  const size_t blank = found.find(' ');
  if (blank == std::string::npos) return {};
  std::string name = found.substr(blank + 1);
  // The last dot is looked for in the part after the blank: "01 Act.2.ecf" gives "Act.2", and "01
  // .ecf" gives an empty name, which the set page shows as "No name".
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void DRAW::filepage() {
  CONSOLESTATE& cs = consolestate;
  const int page = cs.page;
  // Page 16 starts with no set chosen. This has to come before the loop, or the former choice
  // would still be drawn with state 2.
  if (page == 16) cs.chosenset = -1;
  const int slots = count(st.slot);
  for (int i = 0; i < slots; i++) {
    const std::string name = setname(i);
    label(st.slot, i, name.empty() ? "No name" : name.c_str());
    // Later tests win: a named set has 1, the current set 3 even without a name, and the chosen
    // set 2 even when it is also the current one.
    int s = name.empty() ? 0 : 1;
    if (i == cs.currentset) s = 3;
    if (i == cs.chosenset) s = 2;
    state(at(st.slot, i), s);
  }
  // The buttons change meaning with the page: on 26 clear reads "Confirm" and clone is blank,
  // while on 28 clone reads "Confirm" and clear is blank.
  label(st.clone, 0, page == 16 ? "Copy" : page == 27 ? "Copy to" : page == 28 ? "Confirm" : "");
  label(st.clear, 0, page == 16 ? "Clear" : page == 26 ? "Confirm" : "");
  label(st.rename, 0, page == 16 ? "Rename" : "");
  label(st.back, 0, page >= 26 && page <= 28 ? "Cancel" : "Exit");
}

void DRAW::scenepage() {
  label(st.label, 0, "Scene");
  label(st.back, 0, "Exit");
  AOBJECT* external = at(st.external);
  // Read once, so the label and the state below agree even if the value changes meanwhile.
  const bool on = value(external) != 0;
  label(st.external, 0, on ? "EXTERNAL" : "INTERNAL");
  state(external, on ? 2 : 0);
  cursorname();
  consolestate.setdovraname(SRC_UI);
  encoderlabels("--", "--", "--");
}

// Draws both recall pages. The second orvorchan switch chooses between a per-channel view, with
// the channel number and second label, and a view with the ergo switch instead; the two sets of
// objects are shown and hidden in opposite ways so they don't appear together.
void DRAW::recallpage(bool isolate) {
  CONSOLESTATE& cs = consolestate;
  const bool perchannel = value(at(st.orvorchan, 1)) != 0;
  const int ergo = isolate ? st.ergoisol : st.ergoenab;
  if (perchannel) {
    visible(st.label2, true);
    visible(st.chnum, true, "K");
    visible(ergo, false);
  } else {
    visible(st.label2, false);
    visible(st.chnum, false, "K");
    visible(ergo, true);
    state(at(ergo), value(at(ergo)) != 0 ? 1 : 0);
  }
  // The scene switches get one common state from the view chosen, not from their own values: 1 per
  // channel, 2 otherwise.
  const int32_t scenestate = perchannel ? 1 : 2;
  label(st.label, 0, isolate ? "Recall Isolate" : "Enable");
  visible(st.store, true);
  visible(st.revert, true);
  state(at(st.store), cs.modified != 0 ? 2 : 0);
  const int switches = count(st.orvorchan);
  for (int i = 0; i < switches; i++) state(at(st.orvorchan, i), value(at(st.orvorchan, i)) != 0 ? 2 : 0);
  if (isolate) {
    const int n = count(st.isolate);
    for (int i = 0; i < n; i++) state(at(st.isolate, i), scenestate);
    label(st.active, 0, "--");
  } else {
    refresh(st.scenecode);
    const int n = count(st.recall);
    for (int i = 0; i < n; i++) state(at(st.recall, i), scenestate);
    state(at(st.fading, 0), scenestate);
    state(at(st.panning, 0), scenestate);
    const int times = count(st.ftimesel);
    for (int i = 0; i < times; i++) {
      AOBJECT* t = at(st.ftimesel, i);
      // Unlike the switches above, a fade time also depends on its own value: it gets 2 when it is
      // set and the view is not per channel, else 0.
      state(t, value(t) != 0 && !perchannel ? scenestate : 0);
      if (t != nullptr) t->refreshviews(SRC_UI, false);
    }
    cursorname();
    cs.setdovraname(SRC_UI);
    label(st.active, 0, "Fade X / Pan X");
  }
  cs.refreshmemleds(-1);
  cs.refreshleds();
  label(st.active, 1, "--");
  label(st.active, 2, "--");
}

// A row of the scene list as the index held it when the list was drawn.
struct LISTROW {
  uint32_t key = 0;
  // A copy of the text rather than a pointer into the index, which may be freed once the lock is
  // released.
  std::string name;
  bool cursor = false;
};

// Works in two passes: the first collects rows from the index under its lock, the second writes
// them to the objects and blanks the rows left over.
void DRAW::cuelist() {
  CONSOLESTATE& cs = consolestate;
  label(st.label, 0, "Manage");
  const int codes = count(st.scenecode);
  for (int i = 0; i < codes; i++) state(at(st.scenecode, i), value(at(st.scenecode, i)) != 0 ? 2 : 0);
  const int rows = count(st.scenelist) < ROWS_MAX ? count(st.scenelist) : ROWS_MAX;
  // The rows are copied under the index's lock (a keypad Store or the scene-mode switch may
  // rebuild the index on another thread meanwhile) and drawn after it is released.
  std::vector<LISTROW> shown;
  bool none = false;
  {
    SCOPEDLOCK hold(cs.indexlock);
    const uint32_t mask = levelmask(cs.scenelevel);
    // listtop is an index entry, not a row; a negative one starts the list at the first entry.
    int entry = cs.listtop < 0 ? 0 : cs.listtop;
    for (int row = 0; row < rows && entry < cs.scenecount; row++) {
      const uint32_t key = cs.sceneindex[entry].key;
      const char* name = cs.sceneindex[entry].name;
      // The mark needs the cursor to be on the very entry that heads the row; a cursor on a later
      // entry of a folded group marks no row.
      shown.push_back({key, name != nullptr ? name : "", entry == cs.scenecursor});
      // The next row shows the next group's start.
      int next = entry + 1;
      // Below level 2, neighbouring entries with equal masked keys fold into one row. At level 1,
      // entries 1:2:0, 1:2:5 and 1:3:0 give two rows, headed by 1:2:0 and 1:3:0. Groups are found
      // by comparing neighbours, so equal keys must lie together in the index.
      while (cs.scenelevel != 2 && next < cs.scenecount && (cs.sceneindex[next].key & mask) == (key & mask))
        next++;
      entry = next;
    }
    none = cs.scenecount == 0;
  }
  uint32_t previous = 0;
  for (int row = 0; row < rows; row++) {
    if (row < static_cast<int>(shown.size())) {
      const LISTROW& r = shown[static_cast<size_t>(row)];
      const uint32_t key = r.key;
      // Repeated parts are left out of the act and scene column. For rows 1:2:0, 1:2:5, 1:3:0 and
      // 2:1:0 the first is sent whole, the second blank, the third with its act byte set to 255,
      // and the fourth whole again because the act changed.
      int32_t shownkey;
      if (row == 0 || sceneact(key) != sceneact(previous))
        shownkey = static_cast<int32_t>(key);
      else if ((key & 0xFFFF) == (previous & 0xFFFF))
        shownkey = BLANKKEY;
      else
        shownkey = static_cast<int32_t>(key | 0xFF);
      put(at(st.actscene, row), shownkey);
      put(at(st.sub, row), static_cast<int32_t>(key));
      text(at(st.rowname, row), r.name.c_str());
      put(at(st.cursor, row), r.cursor ? 1 : 0);
      previous = key;
    } else {
      put(at(st.actscene, row), BLANKKEY);
      put(at(st.sub, row), BLANKKEY);
      text(at(st.rowname, row), "");
      // With an empty index the first row still carries the cursor, so the list shows one.
      put(at(st.cursor, row), row == 0 && none ? 1 : 0);
    }
  }
  cursorname();
  label(st.back, 0, "Exit");
  encoderlabels("Select Cue", "--", "Select Cue");
}

void DRAW::namepage() {
  CONSOLESTATE& cs = consolestate;
  label(st.label, 0, "Name");
  state(at(st.caps), value(at(st.caps)) != 0 ? 2 : 0);
  const int keys = count(st.keypad);
  // The keys follow namecaps in the console state, while the caps button above follows its own
  // value.
  for (int i = 0; i < keys; i++) state(at(st.keypad, i), cs.namecaps != 0 ? 2 : 0);
  cs.setdovraname(SRC_UI);
  refresh(st.scenename);
  if (workingconfig.zembo == 0) {
    const char back[2] = {static_cast<char>(0xBF), 0};
    label(st.back, 0, back);
  }
  encoderlabels("--", "--", "--");
}

// The entries of the index under one row of the manage page: their number, the one entry's
// name, and whether the index is empty; copied under the index's lock.
struct ROWCUES {
  int n = 0;
  std::string name;
  bool none = false;
};

// Counts forward from where findscene puts the key and stops at the first entry past high, so it
// relies on the index being sorted by keyorder. Positions are compared through keyorder because a
// raw key has the cue in its highest byte.
ROWCUES cuesunder(uint32_t key, uint32_t high) {
  CONSOLESTATE& cs = consolestate;
  ROWCUES r;
  SCOPEDLOCK hold(cs.indexlock);
  const int first = cs.findscene(key);
  for (int e = first; e < cs.scenecount && keyorder(cs.sceneindex[e].key) <= high; e++) r.n++;
  // With a count of 1 the entry at first passed the loop's bound, so reading its name stays inside
  // the index.
  if (r.n == 1) {
    const char* name = cs.sceneindex[first].name;
    r.name = name != nullptr ? name : "";
  }
  r.none = cs.scenecount == 0;
  return r;
}

// Unlike the cue list, the rows here are consecutive positions counted up from scenewindow,
// whether or not a cue exists there; each row then asks the index what lies under it.
void DRAW::managepage() {
  CONSOLESTATE& cs = consolestate;
  const int page = cs.page;
  const int32_t scenelevel = cs.getscenelevel();
  // Held to 0 to 2 because it is used below as an index into the three parts of a position.
  const int level = scenelevel < 0 ? 0 : scenelevel > 2 ? 2 : scenelevel;
  const int codes = count(st.scenecode);
  for (int i = 0; i < codes; i++)
    state(at(st.scenecode, i), i > level ? 1 : value(at(st.scenecode, i)) != 0 ? 2 : 0);
  // Parts finer than the level are cleared and the result is stored back, so at level 1 a window
  // at 3:4:5 becomes 3:4:0 and stays so.
  uint32_t window = static_cast<uint32_t>(cs.scenewindow[0]) & levelmask(level);
  cs.scenewindow[0] = static_cast<int32_t>(window);
  // The other end of a range lives on page 8 alone. Drawing another page drops it, so ranged is
  // false there and no row gets the range mark.
  if (page != 8) cs.scenedest = -1;
  const uint32_t destination = scenekey(cs.scenedestkey[0], cs.scenedestkey[1], cs.scenedestkey[2]);
  const uint32_t dorder = keyorder(destination);
  const bool ranged = cs.scenedest != -1;
  const uint32_t rorder = ranged ? keyorder(static_cast<uint32_t>(cs.scenedest)) : 0;
  const int rows = count(st.scenelist) < ROWS_MAX ? count(st.scenelist) : ROWS_MAX;
  // Set once the count runs beyond the last act; from then on the remaining rows are drawn blank.
  bool past = false;
  uint32_t key = window;
  uint32_t previous = 0;
  for (int row = 0; row < rows; row++) {
    if (row > 0 && !past) {
      int bytes[3] = {sceneact(key), scenescene(key), scenecue(key)};
      int i = level;
      bytes[i]++;
      // Carries like a counter with parts from 0 to 99. At level 2, 1:99:99 becomes 1:99:100, then
      // 1:100:0, then 2:0:0. From 99:99:99 the carry leaves the act, i falls to -1, and the loop
      // must stop before bytes[i] is touched again.
      while (bytes[i] >= 100) {
        bytes[i] = 0;
        if (--i < 0) {
          past = true;
          break;
        }
        bytes[i]++;
      }
      key = scenekey(bytes[0], bytes[1], bytes[2]);
    }
    if (past) {
      put(at(st.actscene, row), BLANKKEY);
      put(at(st.sub, row), BLANKKEY);
      text(at(st.rowname, row), "");
      put(at(st.cursor, row), 0);
      continue;
    }
    int32_t shown;
    if (level == 0)
      shown = static_cast<int32_t>(static_cast<uint32_t>(sceneact(key)) | 0xFF00u);
    else if (row == 0 || sceneact(key) != sceneact(previous))
      shown = static_cast<int32_t>(key);
    else if (scenescene(key) != scenescene(previous))
      shown = static_cast<int32_t>(key | 0xFF);
    // A row in the act and scene of the row above shows none: the sub column names it.
    else
      shown = BLANKKEY;
    put(at(st.actscene, row), shown);
    // The sub column is filled at level 2 alone, the one level where rows differ by cue.
    put(at(st.sub, row), level == 2 ? static_cast<int32_t>(key) : BLANKKEY);
    // The entries under the key: from it up to its lower positions at 99.
    uint32_t top = key;
    // At level 1, row 1:2:0 covers up to 1:2:99; at level 0, row 1:0:0 covers up to 1:99:99. At
    // level 2 top stays equal to the key, so the row counts that exact position.
    if (level == 1) top = (key & 0xFFFF) | 99u << 16;
    if (level == 0) top = (key & 0xFF) | 99u << 8 | 99u << 16;
    const ROWCUES cues = cuesunder(key, keyorder(top));
    char name[120];
    if (cues.n == 0)
      snprintf(name, sizeof name, "<empty>");
    else if (cues.n == 1)
      snprintf(name, sizeof name, "%.100s", cues.name.c_str());
    else
      snprintf(name, sizeof name, "<%d cues>", cues.n);
    text(at(st.rowname, row), name);
    int32_t mark = 0;
    const uint32_t korder = keyorder(key);
    // The destination's row is marked; with no cue at all the first row stands for it.
    const bool destrow = cues.none ? row == 0 : key == (destination & levelmask(level));
    if (destrow) {
      // Pages 9 and 14 mark the destination with 2 unless insertflag is set; otherwise it gets 1.
      mark = (page == 9 || page == 14) && cs.insertflag == 0 ? 2 : 1;
    } else if (ranged) {
      // The ends may have been picked in either order, so they are sorted first. At level 1 with
      // destination 1:5:0 and other end 1:2:0, rows 1:2, 1:3 and 1:4 get 4, while 1:5 has already
      // taken the destination's mark.
      const uint32_t a = rorder < dorder ? rorder : dorder;
      const uint32_t b = rorder < dorder ? dorder : rorder;
      if (korder >= a && korder <= b && korder != dorder) mark = 4;
    }
    put(at(st.cursor, row), mark);
    previous = key;
  }
  const char* title = "";
  const char* second = "";
  // Besides the titles, page 7 alone sets the back and insert labels and page 8 alone the from
  // state; the other pages leave those objects as they are.
  switch (page) {
    case 7:
      title = cs.moveflag != 0 ? "Move" : "Copy";
      second = cs.moveflag != 0 ? "Scene - Move" : "Scene - Copy";
      label(st.back, 0, "Exit");
      label(st.insert, 0, "Insert");
      break;
    case 8:
      title = "Selective";
      second = "Scene - Selective Copy";
      state(at(st.from), ranged ? 2 : 0);
      break;
    case 9:
      title = cs.insertflag != 0 ? " Insert" : "  Paste";
      second = cs.insertflag != 0 ? " Scene - Insert" : "Scene - Paste";
      break;
    case 14:
      title = " Delete";
      second = "Scene - Delete";
      break;
    default: break;
  }
  label(st.label, 0, title);
  label(st.chnum, 0, second, 'K');
  encoderlabels("Select Dest", "--", "Select Dest");
}

void DRAW::selectivepage() {
  CONSOLESTATE& cs = consolestate;
  const uint32_t destination = scenekey(cs.scenedestkey[0], cs.scenedestkey[1], cs.scenedestkey[2]);
  char line[200];
  // A range whose two ends are the same position counts as a single destination and takes the
  // shorter text.
  const bool ranged = cs.scenedest != -1 && static_cast<uint32_t>(cs.scenedest) != destination;
  if (!ranged) {
    text(at(st.text, 0), "Selective copy to:");
    // Each part is padded to two digits, so act 1, scene 2, cue 0 reads 01:02:00.
    snprintf(line, sizeof line, "%2.2d:%2.2d:%2.2d", sceneact(destination), scenescene(destination),
             scenecue(destination));
    text(at(st.text, 1), line);
  } else {
    uint32_t a = static_cast<uint32_t>(cs.scenedest);
    uint32_t b = destination;
    // Puts the earlier position first, so the text runs forward even when the destination lies
    // before the other end.
    if (keyorder(a) > keyorder(b)) std::swap(a, b);
    text(at(st.text, 0), "Selective copy range:");
    snprintf(line, sizeof line, "%2.2d:%2.2d:%2.2d to %2.2d:%2.2d:%2.2d", sceneact(a), scenescene(a),
             scenecue(a), sceneact(b), scenescene(b), scenecue(b));
    text(at(st.text, 1), line);
    // The number comes from progresstotal and is not worked out here; from 2 up the word takes an
    // "s", below that a blank.
    snprintf(line, sizeof line, "Modifying %d scene%c", cs.progresstotal, cs.progresstotal >= 2 ? 's' : ' ');
    text(at(st.text, 2), line);
  }
  bool any = false;
  for (int type : {st.pastefilter, st.pasteergo, st.pastefading, st.pastefadetime}) {
    const int n = count(type);
    for (int i = 0; i < n; i++) {
      AOBJECT* o = at(type, i);
      const bool on = value(o) != 0;
      // Gathers over all four kinds of filter whether at least one switch is on; the confirm
      // button is visible only then, so a copy with nothing selected can't be confirmed from it.
      any = any || on;
      state(o, on ? 1 : 0);
    }
  }
  label(st.label, 0, "Select");
  label(st.back, 0, "Cancel");
  label(st.confirm, 0, "Confirm");
  state(at(st.confirm), 1);
  visible(st.confirm, any);
  encoderlabels("Select Dest", "--", "Select Dest");
}

}  // namespace

// A number that matches no case draws nothing. The DRAW holds just a reference to the core, so
// nothing is carried from one drawing to the next.
void SYSPAGES::showscenedrawing(int drawing) {
  DRAW d(core);
  switch (drawing) {
    case SCENEDRAW_FILE: d.filepage(); break;
    case SCENEDRAW_SCENE: d.scenepage(); break;
    case SCENEDRAW_ISOLATE: d.recallpage(true); break;
    case SCENEDRAW_ENABLE: d.recallpage(false); break;
    case SCENEDRAW_CUELIST: d.cuelist(); break;
    case SCENEDRAW_NAME: d.namepage(); break;
    case SCENEDRAW_MANAGE: d.managepage(); break;
    case SCENEDRAW_SELECTIVE: d.selectivepage(); break;
    default: break;
  }
}

void installscenejobs() {
  // DOVRASTATE/SCENEMODE took a value other than the scene mode: the mode follows it (and
  // sets the object to the same value, so it does not come back).
  actionjobs[JOB_SCENEMODE] = [](AOBJECT*, int32_t value, CHANGE_SOURCE) {
    consolestate.setscenemode(value != 0);
  };
}
