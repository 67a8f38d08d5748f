// Body of the scene page's keys (AOBJECT_SCENEBTN::press): the page keys, the list level,
// the manage keys that arm a paste, insert, delete or selective copy, recall, store and
// revert, the list's PREV and NEXT, the ALL row keys, the recorder-view/selected-channel
// pair and the name keypad.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "behaviour/keywalk.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/actions.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/scenefiles.h"
#include "objects/scenes.h"

using namespace keywalk;

namespace {

struct SCENEKEYTYPES {
  int scenecode = typeofpath("SCENEPAGE/SCENECODE");
  int scenename = typeofpath("SCENEPAGE/SCENENAME");
  int isolate = typeofpath("SCENEPAGE/ISOLATE");
  int enable = typeofpath("SCENEPAGE/ENABLE");
  int manage = typeofpath("SCENEPAGE/MANAGE");
  int orvorchan = typeofpath("SCENEPAGE/ORVORCHAN");
  int all = typeofpath("SCENEPAGE/ALL");
  int ergoenab = typeofpath("SCENEPAGE/ERGOENAB");
  int pasteergo = typeofpath("SCENEPAGE/PASTEERGO");
  int pastefading = typeofpath("SCENEPAGE/PASTEFADING");
  int pastefadetime = typeofpath("SCENEPAGE/PASTEFADETIME");
  int ergoisol = typeofpath("SCENEPAGE/ERGOISOL");
  int revert = typeofpath("SCENEPAGE/REVERT");
  int prev = typeofpath("SCENEPAGE/PREV");
  int next = typeofpath("SCENEPAGE/NEXT");
  int cut = typeofpath("SCENEPAGE/CUT");
  int copy = typeofpath("SCENEPAGE/COPY");
  int del = typeofpath("SCENEPAGE/DELETE");
  int paste = typeofpath("SCENEPAGE/PASTE");
  int transfer = typeofpath("SCENEPAGE/TRANSFER");
  int from = typeofpath("SCENEPAGE/FROM");
  int insert = typeofpath("SCENEPAGE/INSERT");
  int store = typeofpath("SCENEPAGE/STORE");
  int recall = typeofpath("SCENEPAGE/RECALL");
  int name = typeofpath("SCENEPAGE/NAME");
  int caps = typeofpath("SCENEPAGE/CAPS");
  int bksp = typeofpath("SCENEPAGE/BKSP");
  int space = typeofpath("SCENEPAGE/SPACE");
  int keypad = typeofpath("SCENEPAGE/KEYPAD");
  int dovrapad = typeofpath("SCENEPAGE/DOVRAPAD");
  int selrecall = typeofpath("SELECT/SCENE/RECALL");
  int selisolate = typeofpath("SELECT/SCENE/ISOLATE");
  int selfading = typeofpath("SELECT/SCENE/FADING");
  int selpanning = typeofpath("SELECT/SCENE/PANNING");
  int selfadetime = typeofpath("SELECT/SCENE/FADETIME");
  int selpantime = typeofpath("SELECT/SCENE/PANTIME");
  int selftimesel = typeofpath("SELECT/SCENE/FTIMESEL");
  int selpastefilter = typeofpath("SELECT/SCENE/PASTEFILTER");
};
constexpr SCENEKEYTYPES scenekeytypes{};

// Page states, function modes and page views of the scene pages.
constexpr int SCENE_ISOLATE = 4;
constexpr int SCENE_ENABLE = 5;
constexpr int VIEW_ISOLATE = 7;
constexpr int VIEW_ENABLE = 8;
constexpr int VIEW_CUELIST = 9;
constexpr int VIEW_NAME = 10;
constexpr int VIEW_MANAGE = 11;
constexpr int VIEW_SELECTIVE = 12;
constexpr int PAGE_STOREFAILED = 63;
// The name being typed holds at most this many characters.
constexpr int NAMEBUF_CHARS = 100;
// Name keypad: 0..9 digits, 10..35 letters, 36 '[', 37 ']', 38 left, 39 right.
constexpr int PAD_LETTERS = 10;
constexpr int PAD_OPEN = 36;
constexpr int PAD_CLOSE = 37;
constexpr int PAD_LEFT = 38;
constexpr int PAD_RIGHT = 39;

VORTHANE* core() { return thecore; }

void setpagefmode(int page, int fmode) {
  consolestate.page = page;
  consolestate.fmode = fmode;
}

// Whether the cursor lies on an entry of the scene index, with that entry's key and name.
// The index and its count are rebuilt under indexlock by a keypad Store and by the scene-mode
// switch, on the thread of their own key (a panel's input thread for a panel keypad, while
// these keys come from a screen), so they are read under it: the cursor is checked against
// the count and the entry read in one holding, never in an array a rebuild has freed.
bool cursorentry(uint32_t* key = nullptr, std::string* name = nullptr) {
  CONSOLESTATE& cs = consolestate;
  SCOPEDLOCK index(cs.indexlock);
  const int at = cs.scenecursor;
  if (at < 0 || at >= cs.scenecount) return false;
  const SCENEDATA& entry = cs.sceneindex[at];
  if (key != nullptr) *key = entry.key;
  if (name != nullptr) {
    const char* text = entry.name;
    *name = text != nullptr ? text : "";
  }
  return true;
}

void setdestination(uint32_t key) {
  for (int i = 0; i < 3; i++) consolestate.scenedestkey[i] = static_cast<uint8_t>(key >> (8 * i));
}
uint32_t destination() {
  const uint8_t* d = consolestate.scenedestkey;
  return scenekey(d[0], d[1], d[2]);
}

void managepage() {
  if (VORTHANE* c = core()) c->showmanagepage();
  pageops().showpage(VIEW_MANAGE);
}

// The destination set to the cursor's key, masked and windowed, the manage page shown.
void startmanage(int page, uint32_t cursorkey) {
  CONSOLESTATE& cs = consolestate;
  setpagefmode(page, PAGE_MOVEDEST);
  setdestination(cursorkey);
  cs.maskdest();
  cs.setdestwindow();
  managepage();
}

void openfaileddialog() {
  setpagefmode(PAGE_STOREFAILED, FMODE_DIALOG);
  if (VORTHANE* c = core()) c->showdialogpage();
  pageops().showpage(VIEW_DIALOG);
}

void scenenamecursor() {
  if (AOBJECT* n = object(scenekeytypes.scenename)) n->change(consolestate.namecursor, SRC_UI);
}

// The name keypad edits the name being typed under the console lock, as the PC keyboard and
// the graphic consoles (on their own threads) do.

// Inserts c at the name cursor when the name has room.
void insertchar(char c, CHANGE_SOURCE source) {
  COREHOLD hold;
  CONSOLESTATE& cs = consolestate;
  const int len = static_cast<int>(strnlen(cs.dovraname, NAMEBUF_CHARS));
  if (len >= NAMEBUF_CHARS) return;
  const int at = std::clamp(cs.namecursor, 0, len);
  memmove(cs.dovraname + at + 1, cs.dovraname + at, static_cast<size_t>(len - at) + 1);
  cs.dovraname[at] = c;
  cs.namecursor = at + 1;
  scenenamecursor();
  cs.setdovraname(source);
}

void namekeypad(int n, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  if (n == PAD_LEFT || n == PAD_RIGHT) {
    COREHOLD hold;
    const int len = static_cast<int>(strnlen(cs.dovraname, NAMEBUF_CHARS));
    cs.namecursor = std::clamp(cs.namecursor + (n == PAD_LEFT ? -1 : 1), 0, len);
    scenenamecursor();
    return;
  }
  char c = 0;
  if (n >= 0 && n < PAD_LETTERS) {
    c = static_cast<char>('0' + (n + 1) % 10);
  } else if (n >= PAD_LETTERS && n < PAD_OPEN) {
    c = static_cast<char>((valueof(object(scenekeytypes.caps)) != 0 ? 'A' : 'a') + n - PAD_LETTERS);
  } else if (n == PAD_OPEN) {
    c = '[';
  } else if (n == PAD_CLOSE) {
    c = ']';
  }
  if (c != 0) insertchar(c, source);
}

void backspace(CHANGE_SOURCE source) {
  COREHOLD hold;
  CONSOLESTATE& cs = consolestate;
  const int len = static_cast<int>(strnlen(cs.dovraname, NAMEBUF_CHARS));
  const int at = std::min(cs.namecursor, len);
  if (at <= 0) return;
  memmove(cs.dovraname + at - 1, cs.dovraname + at, static_cast<size_t>(len - at) + 1);
  cs.namecursor = at - 1;
  scenenamecursor();
  cs.setdovraname(source);
}

// SCENECODE: a radio pair that can be switched off; off means the cue level.
void listlevel(AOBJECT& key) {
  CONSOLESTATE& cs = consolestate;
  if (cs.fmode.load() != PAGE_CUELIST || key.index < 0 || key.index > 1) return;
  const int32_t was = key.getvalue();
  eachsibling(&key, [&](AOBJECT* e) { e->change(e == &key && was == 0 ? 1 : 0, SRC_UI); });
  {
    SCOPEDLOCK index(cs.indexlock);
    cs.scenelevel = was == 1 ? 2 : key.index;
  }
  cs.snapcursor();
  cs.scrolllist();
  if (VORTHANE* c = core()) c->showcuelist();
}

// ALL: the page's row of buttons all on (when one is off) or all off.
void allrow(CHANGE_SOURCE) {
  const SCENEKEYTYPES& t = scenekeytypes;
  CONSOLESTATE& cs = consolestate;
  const int fmode = cs.fmode.load();
  const int row = fmode == SCENE_ENABLE     ? t.selrecall
                  : fmode == SCENE_ISOLATE  ? t.selisolate
                  : fmode == PAGE_SELECTIVECONFIRM ? t.selpastefilter
                                            : 0;
  if (row == 0) return;
  const int n = countof(row);
  if (fmode != PAGE_SELECTIVECONFIRM && cs.membit >= 0) {
    for (int i = 0; i < n; i++) {
      if (AOBJECT* b = object(row, i)) b->capturemode(1, false, nullptr);
    }
    return;
  }
  bool anyoff = false;
  for (int i = 0; i < n; i++) anyoff = anyoff || valueof(object(row, i)) == 0;
  for (int i = 0; i < n; i++) {
    if (AOBJECT* b = object(row, i)) b->change(anyoff ? 1 : 0, SRC_UI);
  }
  VORTHANE* c = core();
  if (c == nullptr) return;
  if (fmode == SCENE_ENABLE) c->showenablepage();
  if (fmode == SCENE_ISOLATE) c->showisolatepage();
  if (fmode == PAGE_SELECTIVECONFIRM) c->showselectivepage();
}

// Copies the channel's member (or 0) to a SELECT/SCENE button with source COPY and lights it.
void showmember(AOBJECT* button, AOBJECT* member, bool light) {
  if (button == nullptr) return;
  button->change(member != nullptr ? member->getvalue() : 0, SRC_COPY);
  if (light) button->setviewstate(SRC_COPY, button->getvalue() != 0 ? 2 : 0);
}

AOBJECT* chanscene(AOBJECT_CHAN* ch, int role, int i) {
  AOBJECT* first = ch != nullptr ? channested(ch, role, 0) : nullptr;
  return i == 0 ? first : sibling(first, i);
}

// ORVORCHAN: the recorder view (element 0) or the selected channel (element 1).
void orvorchan(AOBJECT& key) {
  const SCENEKEYTYPES& t = scenekeytypes;
  CONSOLESTATE& cs = consolestate;
  key.change(1, SRC_UI);
  if (AOBJECT* other = sibling(&key, key.index == 0 ? 1 : 0)) other->change(0, SRC_UI);
  const int page = cs.page.load();
  if (page != SCENE_ISOLATE && page != SCENE_ENABLE) return;
  AOBJECT_CHAN* ch = valueof(object(t.orvorchan, 0)) == 0 ? cs.selectedchannel() : nullptr;
  if (ch != nullptr && changroupcount(ch, ROLE_SCENE) == 0) ch = nullptr;
  for (int i = 0, n = countof(t.selrecall); i < n; i++) {
    showmember(object(t.selrecall, i), chanscene(ch, ROLE_SCENE_RECALL, i), true);
  }
  for (int i = 0, n = countof(t.selisolate); i < n; i++) {
    showmember(object(t.selisolate, i), chanscene(ch, ROLE_SCENE_ISOLATE, i), true);
  }
  showmember(object(t.selfading), chanscene(ch, ROLE_SCENE_FADING, 0), true);
  showmember(object(t.selpanning), chanscene(ch, ROLE_SCENE_PANNING, 0), true);
  showmember(object(t.selfadetime), chanscene(ch, ROLE_SCENE_FADETIME, 0), false);
  if (AOBJECT* sel = object(t.selftimesel, 0)) sel->refreshviews(SRC_COPY, false);
  showmember(object(t.selpantime), chanscene(ch, ROLE_SCENE_PANTIME, 0), false);
  if (AOBJECT* sel = object(t.selftimesel, 1)) sel->refreshviews(SRC_COPY, false);
  VORTHANE* c = core();
  if (c == nullptr) return;
  if (cs.fmode.load() == SCENE_ISOLATE) c->showisolatepage();
  if (cs.fmode.load() == SCENE_ENABLE) c->showenablepage();
}

void revert() {
  CONSOLESTATE& cs = consolestate;
  const int fmode = cs.fmode.load();
  if (fmode == SCENE_ENABLE) {
    cs.cleardigits();
    cs.setstoremode(4);
    const bool ok = cs.loadcue();
    cs.setstoremode(ok ? 0 : 2);
    cs.cueloadfailed = ok ? 0 : 1;
    cs.cleardigits();
    cs.gotoscene(cs.currentkey);
    cs.showcuepoints();
  } else if (fmode == SCENE_ISOLATE) {
    cs.loadisolate();
    if (VORTHANE* c = core()) c->showisolatepage();
  }
}

// The toggles flip themselves; some mark the recall settings modified.
void toggle(AOBJECT& key) {
  const SCENEKEYTYPES& t = scenekeytypes;
  CONSOLESTATE& cs = consolestate;
  key.change(key.getvalue() == 0 ? 1 : 0, SRC_UI);
  VORTHANE* c = core();
  if (key.type == t.ergoenab || key.type == t.ergoisol) {
    cs.modified = 1;
    if (AOBJECT* store = object(t.store)) store->setviewstate(SRC_UI, 2);
    if (c == nullptr) return;
    if (key.type == t.ergoenab) c->showenablepage();
    if (key.type == t.ergoisol) c->showisolatepage();
  } else if (key.type == t.caps) {
    cs.namecaps = static_cast<uint8_t>(key.getvalue() != 0 ? 1 : 0);
    if (c != nullptr) c->shownamepage();
  } else if (key.type != t.dovrapad && c != nullptr) {
    c->showselectivepage();
  }
}

}  // namespace

void AOBJECT_SCENEBTN::press(CHANGE_SOURCE source) {
  const SCENEKEYTYPES& t = scenekeytypes;
  CONSOLESTATE& cs = consolestate;
  VORTHANE* c = core();
  const int k = type;
  if (k == t.ergoenab || k == t.ergoisol || k == t.pasteergo || k == t.pastefading ||
      k == t.pastefadetime || k == t.caps || k == t.dovrapad) {
    toggle(*this);
  } else if (k == t.isolate) {
    cs.loadisolate();
    setpagefmode(SCENE_ISOLATE, SCENE_ISOLATE);
    cs.scenepage = SCENE_ISOLATE;
    if (c != nullptr) c->showisolatepage();
    pageops().showpage(VIEW_ISOLATE);
  } else if (k == t.enable) {
    setpagefmode(SCENE_ENABLE, SCENE_ENABLE);
    cs.scenepage = SCENE_ENABLE;
    {
      SCOPEDLOCK index(cs.indexlock);
      const int at = cs.findscene(cs.currentkey);
      cs.scenecursor = at == cs.scenecount ? 0 : at;
    }
    if (c != nullptr) c->showenablepage();
    pageops().showpage(VIEW_ENABLE);
  } else if (k == t.manage) {
    setpagefmode(PAGE_CUELIST, PAGE_CUELIST);
    cs.scenepage = PAGE_CUELIST;
    if (c != nullptr) c->showcuelist();
    pageops().showpage(VIEW_CUELIST);
  } else if (k == t.name) {
    // On a name page the Name key is where a person looks for the end of the typing: it
    // keeps the name, as the page's Back key does, rather than opening the page again over
    // itself and leaving the typing with no visible end.
    if (keepname(this, source)) return;
    // The typing starts from the cue's own name (the list's name of the cue at the
    // cursor), not from whatever was typed last on a name page.
    uint32_t key = 0;
    std::string name;
    if (!cursorentry(&key, &name) || key == 0) return;
    setpagefmode(PAGE_CUENAME, PAGE_CUENAME);
    {
      COREHOLD hold;
      snprintf(cs.dovraname, sizeof cs.dovraname, "%.*s", NAMEBUF_CHARS, name.c_str());
    }
    cs.namecursor = static_cast<int32_t>(strnlen(cs.dovraname, NAMEBUF_CHARS));
    if (c != nullptr) c->shownamepage();
    pageops().showpage(VIEW_NAME);
  } else if (k == t.scenecode) {
    listlevel(*this);
  } else if (k == t.copy || k == t.cut) {
    uint32_t key = 0;
    if (!cursorentry(&key)) return;
    cs.moveflag = k == t.cut ? 1 : 0;
    startmanage(PAGE_MOVEDEST, key);
  } else if (k == t.transfer) {
    uint32_t key = 0;
    if (!cursorentry(&key)) return;
    cs.moveflag = 0;
    cs.scenedest = -1;
    startmanage(PAGE_SELECTIVEDEST, key);
  } else if (k == t.del) {
    uint32_t key = 0;
    if (!cursorentry(&key) || cs.page.load() != PAGE_CUELIST) return;
    startmanage(PAGE_DELETECONFIRM, key);
  } else if (k == t.paste) {
    if (!cursorentry()) return;
    if (cs.page.load() == PAGE_MOVEDEST) {
      cs.insertflag = 0;
      setpagefmode(PAGE_PASTECONFIRM, PAGE_PASTECONFIRM);
      managepage();
    } else if (cs.page.load() == PAGE_SELECTIVEDEST) {
      cs.progresstotal = cs.countrange();
      if (cs.progresstotal == 0) return;
      cs.insertflag = 0;
      setpagefmode(PAGE_SELECTIVECONFIRM, PAGE_SELECTIVECONFIRM);
      if (c != nullptr) c->showselectivepage();
      pageops().showpage(VIEW_SELECTIVE);
    }
  } else if (k == t.insert) {
    if (!cursorentry() || cs.page.load() != PAGE_MOVEDEST) return;
    cs.insertflag = 1;
    setpagefmode(PAGE_PASTECONFIRM, PAGE_MOVEDEST);
    managepage();
  } else if (k == t.from) {
    if (!cursorentry() || cs.page.load() != PAGE_SELECTIVEDEST) return;
    cs.scenedest = cs.scenedest < 0 ? static_cast<int32_t>(destination()) : -1;
    if (c != nullptr) c->showmanagepage();
  } else if (k == t.recall) {
    uint32_t key = 0;
    if (!cursorentry(&key)) return;
    cs.currentkey = key;
    cs.loadedkey = cs.currentkey;
    if (c != nullptr) c->showscenecode();
    cs.loadcue();
    cs.checkcue();
    cs.showcuepoints();
  } else if (k == t.store) {
    uint32_t key = 0;
    if (!cursorentry(&key)) return;
    const int fmode = cs.fmode.load();
    if (fmode == SCENE_ENABLE && !cs.updatecue(key)) openfaileddialog();
    if (fmode == SCENE_ISOLATE && !cs.saveisolate()) openfaileddialog();
  } else if (k == t.revert) {
    revert();
  } else if (k == t.prev || k == t.next) {
    // The two keys step the scene list as the list's knob does, a group at a time at the list
    // level, and the current cue follows the cursor. A key a skin shows is a key the user
    // presses: it does not stay dead.
    if (k == t.prev) {
      cs.prevscene();
    } else {
      cs.nextscene();
    }
  } else if (k == t.all) {
    allrow(source);
  } else if (k == t.orvorchan) {
    orvorchan(*this);
  } else if (k == t.keypad) {
    namekeypad(index, source);
  } else if (k == t.space) {
    insertchar(' ', source);
  } else if (k == t.bksp) {
    backspace(source);
  }
}
