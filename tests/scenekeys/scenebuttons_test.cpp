// The scene page's keys: manage keys that need an entry, the list level pair, the ALL row,
// the name keypad, the failed isolate store, the recorder-view/selected-channel pair and
// revert.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <string>

#include "core/pageiface.h"
#include "core/subobject.h"
#include "core/viewobject.h"
#include "objects/scenefiles.h"
#include "tests/scenekeys/scenekeysfixture.h"
#include "tests/scenes/scenefixture.h"
#include "tests/support/eventually.h"

namespace {

class SceneButtons : public SCENEKEYSTREE {
 protected:
  void addentries(std::initializer_list<uint32_t> keys) {
    for (uint32_t k : keys) {
      SCENEDATA d;
      d.key = k;
      consolestate.sceneindex.setatgrow(consolestate.scenecount++, d);
    }
  }
  void typename_(const char* text) {
    strcpy(consolestate.dovraname, text);
    consolestate.namecursor = static_cast<int32_t>(strlen(text));
  }
};

TEST_F(SceneButtons, ManageKeysNeedAnEntryUnderTheCursor) {
  setpage(PAGE_CUELIST, PAGE_CUELIST);
  press("SCENEPAGE/COPY");
  EXPECT_EQ(consolestate.page, PAGE_CUELIST) << "an empty index";
  EXPECT_TRUE(pages.take().empty());
  addentries({0, scenekey(1, 2, 3)});
  consolestate.scenecursor = 0;
  press("SCENEPAGE/NAME");
  EXPECT_EQ(consolestate.page, PAGE_CUELIST) << "the root cue has no name to edit";
  consolestate.scenecursor = 1;
  press("SCENEPAGE/CUT");
  EXPECT_EQ(consolestate.page, PAGE_MOVEDEST);
  EXPECT_EQ(consolestate.moveflag, 1);
  EXPECT_EQ(consolestate.scenedestkey[0], 1);
  EXPECT_EQ(consolestate.scenedestkey[2], 3);
  press("SCENEPAGE/INSERT");
  EXPECT_EQ(consolestate.page, PAGE_PASTECONFIRM);
  EXPECT_EQ(consolestate.fmode, PAGE_MOVEDEST);
  EXPECT_EQ(consolestate.insertflag, 1);
  // A selective copy whose range holds no cue goes no further.
  setpage(PAGE_CUELIST, PAGE_CUELIST);
  press("SCENEPAGE/TRANSFER");
  EXPECT_EQ(consolestate.page, PAGE_SELECTIVEDEST);
  pages.take();
  press("SCENEPAGE/PASTE");
  EXPECT_EQ(consolestate.page, PAGE_SELECTIVEDEST);
  EXPECT_TRUE(pages.take().empty());
  press("SCENEPAGE/FROM");
  EXPECT_EQ(consolestate.scenedest, static_cast<int32_t>(scenekey(1, 2, 3)));
  press("SCENEPAGE/FROM");
  EXPECT_EQ(consolestate.scenedest, -1);
}

TEST_F(SceneButtons, ListLevelPairCanBeSwitchedOff) {
  setpage(PAGE_CUELIST, PAGE_CUELIST);
  press("SCENEPAGE/SCENECODE", 0);
  EXPECT_EQ(value("SCENEPAGE/SCENECODE", 0), 1);
  EXPECT_EQ(consolestate.scenelevel, 0);
  press("SCENEPAGE/SCENECODE", 1);
  EXPECT_EQ(value("SCENEPAGE/SCENECODE", 0), 0);
  EXPECT_EQ(value("SCENEPAGE/SCENECODE", 1), 1);
  EXPECT_EQ(consolestate.scenelevel, 1);
  press("SCENEPAGE/SCENECODE", 1);
  EXPECT_EQ(value("SCENEPAGE/SCENECODE", 1), 0);
  EXPECT_EQ(consolestate.scenelevel, 2);
}

// PREV and NEXT step the list's cursor, a whole group at the act and scene levels, and the
// current cue follows it.
TEST_F(SceneButtons, PrevAndNextStepTheListByItsLevel) {
  addentries({0, scenekey(1, 1, 1), scenekey(1, 1, 2), scenekey(1, 2, 1), scenekey(2, 1, 1)});
  setpage(PAGE_CUELIST, PAGE_CUELIST);
  consolestate.scenelevel = 2;
  consolestate.scenecursor = 0;
  struct STEP {
    const char* key;
    int32_t level;
    int32_t cursor;
    uint32_t current;
  };
  const STEP steps[] = {
      {"SCENEPAGE/NEXT", 2, 1, scenekey(1, 1, 1)}, {"SCENEPAGE/NEXT", 2, 2, scenekey(1, 1, 2)},
      {"SCENEPAGE/PREV", 2, 1, scenekey(1, 1, 1)}, {"SCENEPAGE/NEXT", 1, 3, scenekey(1, 2, 1)},
      {"SCENEPAGE/NEXT", 0, 4, scenekey(2, 1, 1)}, {"SCENEPAGE/PREV", 0, 1, scenekey(1, 1, 1)},
      {"SCENEPAGE/PREV", 2, 0, 0},                 {"SCENEPAGE/PREV", 2, 0, 0},
  };
  for (const STEP& step : steps) {
    SCOPED_TRACE(std::string(step.key) + " at level " + std::to_string(step.level));
    consolestate.scenelevel = step.level;
    press(step.key);
    EXPECT_EQ(consolestate.scenecursor, step.cursor);
    EXPECT_EQ(consolestate.currentkey, step.current);
  }
}

TEST_F(SceneButtons, AllSwitchesTheRowOnUnlessEveryButtonIsOn) {
  setpage(5, 5);
  object("SELECT/SCENE/RECALL", 2)->change(1, SRC_UI);
  press("SCENEPAGE/ALL");
  for (int i = 0; i < 4; i++) EXPECT_EQ(value("SELECT/SCENE/RECALL", i), 1) << i;
  press("SCENEPAGE/ALL");
  for (int i = 0; i < 4; i++) EXPECT_EQ(value("SELECT/SCENE/RECALL", i), 0) << i;
  EXPECT_EQ(value("SELECT/SCENE/ISOLATE", 0), 0) << "the isolate row is another page's";
}

// The name keypad and another thread editing the same name (a graphic console's keyboard)
// take turns: every character typed on either side is in the name, none is lost.
TEST_F(SceneButtons, NameKeypadMT) {
  typename_("");
  std::thread other([&] {
    for (int i = 0; i < 40; i++) press("SCENEPAGE/KEYPAD", 11);  // b
  });
  for (int i = 0; i < 40; i++) press("SCENEPAGE/KEYPAD", 10);  // a
  other.join();
  const std::string name = consolestate.dovraname;
  EXPECT_EQ(name.size(), 80u);
  EXPECT_EQ(std::count(name.begin(), name.end(), 'a'), 40);
  EXPECT_EQ(std::count(name.begin(), name.end(), 'b'), 40);
  EXPECT_EQ(consolestate.namecursor, 80);
}

TEST_F(SceneButtons, NameKeypadInsertsAtTheCursor) {
  typename_("ab");
  consolestate.namecursor = 1;
  press("SCENEPAGE/KEYPAD", 9);
  EXPECT_STREQ(consolestate.dovraname, "a0b");
  press("SCENEPAGE/KEYPAD", 35);
  EXPECT_STREQ(consolestate.dovraname, "a0zb");
  press("SCENEPAGE/CAPS");
  press("SCENEPAGE/KEYPAD", 35);
  EXPECT_STREQ(consolestate.dovraname, "a0zZb");
  EXPECT_EQ(value("SCENEPAGE/SCENENAME"), 4);
  press("SCENEPAGE/BKSP");
  EXPECT_STREQ(consolestate.dovraname, "a0zb");
  press("SCENEPAGE/SPACE");
  EXPECT_STREQ(consolestate.dovraname, "a0z b");
  consolestate.namecursor = 0;
  press("SCENEPAGE/BKSP");
  EXPECT_STREQ(consolestate.dovraname, "a0z b");
  // A full name takes no more characters, but the cursor still moves.
  typename_(std::string(100, 'x').c_str());
  press("SCENEPAGE/KEYPAD", 0);
  EXPECT_EQ(strlen(consolestate.dovraname), 100u);
  press("SCENEPAGE/KEYPAD", 38);
  EXPECT_EQ(consolestate.namecursor, 99);
  press("SCENEPAGE/KEYPAD", 39);
  press("SCENEPAGE/KEYPAD", 39);
  EXPECT_EQ(consolestate.namecursor, 100);
}

TEST_F(SceneButtons, FailedIsolateStoreOpensTheDialog) {
  addentries({0});
  consolestate.scenecursor = 0;
  consolestate.currentset = -1;  // no set: the isolate file cannot be written
  setpage(4, 4);
  press("SCENEPAGE/STORE");
  EXPECT_EQ(consolestate.page, 63);
  EXPECT_EQ(consolestate.fmode, FMODE_DIALOG);
}

// The scene-mode switch (a panel key, on the panel's input thread) rebuilds the scene index
// while the scene page's keys, pressed on a screen, read the entry under the cursor: the keys
// read it under the index's lock, so every Copy lands on the cue under the cursor; none reads
// an index being rebuilt (freed, or empty for a moment, which would drop the press).
class SceneIndexMT : public SCENEKEYSTREE {
 protected:
  void SetUp() override {
    SCENEKEYSTREE::SetUp();
    folders = std::make_unique<SCENEFOLDERS>();  // after the state reset
  }
  std::unique_ptr<SCENEFOLDERS> folders;
};

TEST_F(SceneIndexMT, KeysReadTheCursorsCueWhileTheSceneModeSwitchRebuildsTheIndex) {
  writetext(folders->scenes() / "cue00 Start.ccf", "[RECALL]\n");
  for (int cue = 1; cue <= 5; cue++)
    writetext(folders->setscenes(1) / "act01" / "scene02" / ("cue0" + std::to_string(cue) + " Verse.ccf"),
              "[RECALL]\n");
  CONSOLESTATE& cs = consolestate;
  cs.currentset = 0;
  cs.buildsceneindex(0);
  ASSERT_EQ(cs.scenecount, 6);
  cs.scenecursor = 3;
  constexpr int REBUILDS = 60;
  constexpr int PRESSES = 200;
  std::atomic<bool> go{false};
  std::thread panel([&] {
    while (!go.load()) {
    }
    for (int i = 0; i < REBUILDS; i++) cs.setscenemode(true);
  });
  int wrong = 0;
  std::string first;
  go = true;
  for (int i = 0; i < PRESSES; i++) {
    setpage(PAGE_CUELIST, PAGE_CUELIST);
    press("SCENEPAGE/COPY");
    const uint32_t destination = scenekey(cs.scenedestkey[0], cs.scenedestkey[1], cs.scenedestkey[2]);
    if (cs.page.load() != PAGE_MOVEDEST || destination != scenekey(1, 2, 3)) {
      if (wrong++ == 0)
        first = "press " + std::to_string(i) + ": page " + std::to_string(cs.page.load()) + ", destination " +
                std::to_string(destination);
    }
  }
  panel.join();
  EXPECT_EQ(wrong, 0) << first;
  EXPECT_EQ(cs.scenecount, 6);
  EXPECT_EQ(cs.scenemode, 1);
}

// A screen key that counts its drawings ("View Drawing" calls update).
struct QUIETBUTTON : VIEWBUTTON {
  void update(int32_t) override { updates++; }
  void show(bool) override {}
  std::atomic<int> updates{0};
};

// The set and scene page drawings the core asks for, in order.
class SCENEDRAWINGS : public PAGEIFACE {
 public:
  void showpage(int) override {}
  void pagecommand(char) override {}
  void holdpageview(int, bool) override {}
  void resetsyspage() override {}
  void showerrorpage() override {}
  void showinfopage() override {}
  void errorschanged(int, bool, bool) override {}
  void statuschanged() override {}
  void showmixformat() override {}
  void showauxformat() override {}
  void showmicpage(bool) override {}
  void showinsertpage() override {}
  void showparampage() override {}
  void showpluginlist() override {}
  void showmachinepage() override {}
  void buildorvmap() override {}
  void showscenedrawing(int drawing) override { drawings.push_back(drawing); }
  std::vector<int> drawings;
};

class SceneChannelKeys : public SceneButtons {
 protected:
  void SetUp() override {
    SceneButtons::SetUp();
    core.installpages(drawings = new SCENEDRAWINGS);  // the core owns it
  }
  // A view binding on the object (its display state is what the keys set).
  SUBOBJECT_VIEW* view(AOBJECT* o) {
    SUBOBJECT* b = newsubobject(SUBOBJ_VIEW_BUTTON);
    static_cast<SUBOBJECT_VIEW_BUTTON*>(b)->widget = new QUIETBUTTON;
    o->addsubobject(b);
    return toview(b);
  }
  static int updates(SUBOBJECT_VIEW* v) {
    return static_cast<QUIETBUTTON*>(static_cast<SUBOBJECT_VIEW_BUTTON*>(v)->widget.get())
        ->updates.load();
  }
  SCENEDRAWINGS* drawings = nullptr;
};

// ORVORCHAN: the pressed element on, the other off; on the isolate and enable pages the
// SELECT/SCENE buttons then show the selected channel's scene members (element 1) or 0
// (element 0), lit (display state 2) where non-zero, and the page is drawn again.
TEST_F(SceneChannelKeys, ChannelOrRecorderViewFillsTheButtonsOnTheIsolateAndEnablePages) {
  consolestate.selchan = {5, 0};
  const int recall[4] = {1, 0, 1, 0}, isolate[4] = {0, 1, 1, 0};
  for (int i = 0; i < 4; i++) {
    object("MIX/CHAN/SCENE/RECALL", 5, i)->storevalue(recall[i]);
    object("MIX/CHAN/SCENE/ISOLATE", 5, i)->storevalue(isolate[i]);
  }
  object("MIX/CHAN/SCENE/FADING", 5)->storevalue(1);
  object("MIX/CHAN/SCENE/FADETIME", 5)->storevalue(42);
  object("MIX/CHAN/SCENE/PANTIME", 5)->storevalue(17);
  struct BUTTON {
    const char* path;
    int index;
    int32_t channel;  // the channel's value
    bool lit;         // the button's display state follows its value
    SUBOBJECT_VIEW* shown = nullptr;
  };
  std::vector<BUTTON> buttons;
  for (int i = 0; i < 4; i++) {
    buttons.push_back({"SELECT/SCENE/RECALL", i, recall[i], true});
    buttons.push_back({"SELECT/SCENE/ISOLATE", i, isolate[i], true});
  }
  buttons.push_back({"SELECT/SCENE/FADING", 0, 1, true});
  buttons.push_back({"SELECT/SCENE/PANNING", 0, 0, true});
  buttons.push_back({"SELECT/SCENE/FADETIME", 0, 42, false});
  buttons.push_back({"SELECT/SCENE/PANTIME", 0, 17, false});
  for (BUTTON& b : buttons) b.shown = view(object(b.path, b.index));
  SUBOBJECT_VIEW* timesel[2] = {view(object("SELECT/SCENE/FTIMESEL", 0)),
                                view(object("SELECT/SCENE/FTIMESEL", 1))};
  struct CASE {
    int page;
    int element;
    bool filled;  // the buttons were filled (the isolate and enable pages only)
    bool channel;  // from the channel, else 0
    std::vector<int> drawn;
  };
  const CASE cases[] = {
      {5, 1, true, true, {SCENEDRAW_ENABLE}},
      {4, 0, true, false, {SCENEDRAW_ISOLATE}},
      {4, 1, true, true, {SCENEDRAW_ISOLATE}},
      {6, 0, false, false, {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.element));
    setpage(c.page, c.page);
    for (BUTTON& b : buttons) {
      object(b.path, b.index)->storevalue(77);
      b.shown->viewstate = 9;
    }
    const int drawn[2] = {updates(timesel[0]), updates(timesel[1])};
    drawings->drawings.clear();
    press("SCENEPAGE/ORVORCHAN", c.element);
    EXPECT_EQ(value("SCENEPAGE/ORVORCHAN", c.element), 1);
    EXPECT_EQ(value("SCENEPAGE/ORVORCHAN", 1 - c.element), 0);
    for (const BUTTON& b : buttons) {
      SCOPED_TRACE(std::string(b.path) + " " + std::to_string(b.index));
      const int32_t v = !c.filled ? 77 : c.channel ? b.channel : 0;
      EXPECT_EQ(value(b.path, b.index), v);
      EXPECT_EQ(b.shown->viewstate, c.filled && b.lit ? (v != 0 ? 2 : 0) : 9);
    }
    // The fade time selectors are drawn again with the times.
    if (c.filled) {
      for (int t = 0; t < 2; t++) {
        EXPECT_TRUE(eventually([&] { return updates(timesel[t]) > drawn[t]; })) << t;
      }
    }
    EXPECT_EQ(drawings->drawings, c.drawn);
  }
}

// REVERT: on the enable page the current cue is loaded again (its recall settings back, the
// cursor on it, the store mode and the failure mark from the load); on the isolate page the
// set's isolate file.
class SceneRevert : public SceneChannelKeys {
 protected:
  void SetUp() override {
    folders = std::make_unique<SCENEFOLDERS>();
    SceneChannelKeys::SetUp();
    snprintf(sceneroot, SCENEROOTSIZE, "C:\\Korvo Scenes\\thu");
    consolestate.currentset = 0;
  }
  void TearDown() override {
    SceneChannelKeys::TearDown();
    folders.reset();
  }
  std::unique_ptr<SCENEFOLDERS> folders;
};

TEST_F(SceneRevert, EnablePageReloadsTheCueAndIsolatePageTheIsolateFile) {
  CONSOLESTATE& cs = consolestate;
  AOBJECT* recall = object("MIX/CHAN/SCENE/RECALL", 3, 1);
  AOBJECT* isolate = object("MIX/CHAN/SCENE/ISOLATE", 3, 2);
  recall->change(1, SRC_UI);
  isolate->change(1, SRC_UI);
  cs.currentkey = scenekey(1, 2, 3);
  ASSERT_TRUE(cs.storecue());
  ASSERT_TRUE(cs.saveisolate());
  cs.buildsceneindex(0);
  ASSERT_EQ(cs.scenecount, 1);
  recall->change(0, SRC_UI);
  isolate->change(0, SRC_UI);

  setpage(5, 5);
  cs.scenecursor = -1;
  cs.digitcount = 2;
  press("SCENEPAGE/REVERT");
  EXPECT_EQ(value("MIX/CHAN/SCENE/RECALL", 3, 1), 1);
  EXPECT_EQ(value("MIX/CHAN/SCENE/ISOLATE", 3, 2), 0) << "not a recall setting";
  EXPECT_EQ(cs.cueloadfailed, 0);
  EXPECT_EQ(cs.storemode, 0);
  EXPECT_EQ(cs.digitcount, 0);
  EXPECT_EQ(cs.scenecursor, 0);
  EXPECT_EQ(cs.modified, 0);
  // A cue that is not there: the failure is marked and the store mode says so.
  cs.currentkey = scenekey(1, 2, 4);
  recall->change(0, SRC_UI);
  press("SCENEPAGE/REVERT");
  EXPECT_EQ(value("MIX/CHAN/SCENE/RECALL", 3, 1), 0);
  EXPECT_EQ(cs.cueloadfailed, 1);
  EXPECT_EQ(cs.storemode, 2);

  setpage(4, 4);
  drawings->drawings.clear();
  cs.cueloadfailed = 0;
  press("SCENEPAGE/REVERT");
  EXPECT_EQ(value("MIX/CHAN/SCENE/ISOLATE", 3, 2), 1);
  EXPECT_EQ(value("MIX/CHAN/SCENE/ISOLATE", 3, 1), 0);
  EXPECT_EQ(cs.cueloadfailed, 0);
  EXPECT_EQ(drawings->drawings, std::vector<int>{SCENEDRAW_ISOLATE});
  // On any other page revert does nothing.
  isolate->change(0, SRC_UI);
  setpage(6, 6);
  press("SCENEPAGE/REVERT");
  EXPECT_EQ(value("MIX/CHAN/SCENE/ISOLATE", 3, 2), 0);
}

}  // namespace
