// The keys: a panel value as press or release, the toggle's lock, group, auto-write and
// option keys, the solo count, the push buttons' solo clear and auto-touch key, and the
// channel keys' own reactions (automation state, auto-write report, select key, lock lamp),
// and the keys queued during an "All Button" run.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/vorthane.h"
#include "objects/channel.h"
#include "objects/buttonqueue.h"
#include "objects/spread.h"
#include "spreadfixture.h"

namespace {

class KEYS : public SPREADTREE {
 protected:
  void press(const char* path, int i1 = 0) { object(path, i1)->press(SRC_UI); }
  void release(const char* path, int i1 = 0) { object(path, i1)->release(SRC_UI); }
  void tap(const char* path, int i1 = 0) {
    press(path, i1);
    release(path, i1);
  }
  void touch(int strip, int32_t on) { object("WORK/CHAN/FADERTOUCH", strip)->storevalue(on); }
};

TEST_F(KEYS, PanelValueZeroReleasesAnyOtherPressesAndEveryInputWakes) {
  struct CASE {
    int32_t raw;
    int32_t value;  // the push button's value after the input
  };
  AOBJECT* push = object("ORV/SCROLL");
  for (CASE c : {CASE{1, 1}, CASE{0, 0}, CASE{127, 1}, CASE{0, 0}, CASE{-1, 1}, CASE{0, 0}}) {
    SCOPED_TRACE(c.raw);
    consolestate.wakerequest = 0;
    push->input(c.raw, 0.0, 5.0);  // factor and offset are not used
    EXPECT_EQ(push->getvalue(), c.value);
    EXPECT_EQ(consolestate.wakerequest.load(), 1);
  }
  // A toggle flips on each press; letting it go changes nothing.
  AOBJECT* toggle = object("SYSPAGE/HILITESTRIP");
  toggle->input(1, 1.0, 0.0);
  toggle->input(0, 1.0, 0.0);
  EXPECT_EQ(toggle->getvalue(), 1);
  EXPECT_EQ(key("SYSPAGE/HILITESTRIP")->pressed.load(), 0);
  toggle->input(-1, 1.0, 0.0);
  EXPECT_EQ(toggle->getvalue(), 0);
  EXPECT_EQ(key("SYSPAGE/HILITESTRIP")->pressed.load(), 1);
}

TEST_F(KEYS, OptionKeysStoreTheirOptionAndMarkTheChangedOnes) {
  struct CASE {
    const char* key;
    int32_t (*option)();
    bool marks;
  };
  const CASE cases[] = {
      {"SYSPAGE/MIXLABELS", [] { return int32_t(consoleoptions.vfdname); }, true},
      {"SYSPAGE/EQWINDOWS", [] { return int32_t(consoleoptions.eqwindows); }, true},
      {"SYSPAGE/EQBANDCHG", [] { return int32_t(consoleoptions.shelfband); }, true},
      {"SYSPAGE/SHUTTLEWIND", [] { return int32_t(consoleoptions.shuttlewind); }, true},
      {"SYSPAGE/FADERATMXCL", [] { return int32_t(consoleoptions.injectatm); }, true},
      {"SYSPAGE/VOLUMEKNOBDIS", [] { return int32_t(consoleoptions.volumeguard); }, false},
      {"SYSPAGE/MIXPIX", [] { return int32_t(consoleoptions.mixpix); }, true},
      {"SYSPAGE/HILITESTRIP", [] { return int32_t(consoleoptions.dawfollows); }, false},
      {"SYSPAGE/PLAYPLAYALT", [] { return int32_t(consoleoptions.playplayalt); }, false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.key);
    AOBJECT* k = object(c.key);
    k->storevalue(0);
    const int32_t before = c.option();
    // On the strip scan page the key rests.
    consolestate.page = 25;
    core.optionschanged = 0;
    tap(c.key);
    EXPECT_EQ(k->getvalue(), 0);
    EXPECT_EQ(c.option(), before);
    EXPECT_EQ(core.optionschanged.load(), 0);
    consolestate.page = 0;
    tap(c.key);
    EXPECT_EQ(k->getvalue(), 1);
    EXPECT_EQ(c.option(), 1);
    EXPECT_EQ(core.optionschanged.load(), c.marks ? 1 : 0);
    tap(c.key);
    EXPECT_EQ(c.option(), 0);
  }
  // The fader-dB display takes turns between "Off" and "Replace Name" and leaves "Under
  // Name" alone; it marks nothing.
  core.optionschanged = 0;
  consoleoptions.vfdfaderdb = 0;
  tap("SYSPAGE/DBDISPLAY");
  EXPECT_EQ(consoleoptions.vfdfaderdb.load(), 1);
  EXPECT_EQ(value("SYSPAGE/DBDISPLAY"), 1);
  tap("SYSPAGE/DBDISPLAY");
  EXPECT_EQ(consoleoptions.vfdfaderdb.load(), 0);
  consoleoptions.vfdfaderdb = 2;
  tap("SYSPAGE/DBDISPLAY");
  EXPECT_EQ(consoleoptions.vfdfaderdb.load(), 2);
  EXPECT_EQ(value("SYSPAGE/DBDISPLAY"), 0);
  EXPECT_EQ(core.optionschanged.load(), 0);
}

TEST_F(KEYS, GroupSubReleaseKeepsALoneTouchedMoveOrPutsTheGroupBack) {
  struct CASE {
    const char* name;
    int touched;  // work strips 0..2 show channels 0..2; how many of 0 and 1 are touched
    bool keeps;
  };
  for (CASE c : {CASE{"one touched fader of the group", 1, true},
                 CASE{"none touched", 0, false}, CASE{"two touched", 2, false}}) {
    SCOPED_TRACE(c.name);
    for (int n = 0; n < 3; n++) {
      show(n, n);
      fader(n)->storevalue(500);
      fader(n)->followlevel = 0;
    }
    group(0, {fader(0), fader(1)});
    consolestate.groupbytes[0] = 1;

    press("MONLOWER/GROUP/SUB");
    EXPECT_EQ(consolestate.subheld.load(), 1);
    EXPECT_EQ(value("MONLOWER/GROUP/SUBLED"), 1);
    EXPECT_EQ(value("MONLOWER/GROUP/SUB"), 0);
    fader(0)->change(700, SRC_INTERN);
    EXPECT_EQ(fader(1)->getvalue(), 500);  // suspended: the partner stays
    touch(0, c.touched >= 1);
    touch(1, c.touched >= 2);
    release("MONLOWER/GROUP/SUB");

    EXPECT_EQ(consolestate.subheld.load(), 0);
    EXPECT_EQ(value("MONLOWER/GROUP/SUBLED"), 0);
    EXPECT_EQ(fader(0)->getvalue(), c.keeps ? 700 : 500);
    EXPECT_EQ(consolestate.groupbytes[0].load(), 1);  // the touched bytes stay
    touch(0, 0);
    touch(1, 0);
  }
}

TEST_F(KEYS, GroupEditingWithGroupOnLatched) {
  consolestate.latched = object("MONLOWER/GROUP/ON");
  consolestate.groupcur = 3;
  // SUB held (its own press edits: on, removing), then ADD: adding and removing.
  press("MONLOWER/GROUP/SUB");
  EXPECT_EQ(consolestate.groupadd.load(), 2);
  press("MONLOWER/GROUP/ADD");
  EXPECT_EQ(consolestate.groupadd.load(), 3);
  EXPECT_EQ(value("MONLOWER/GROUP/SUB"), 1);
  release("MONLOWER/GROUP/ADD");
  release("MONLOWER/GROUP/SUB");
  // ADD alone again: off.
  tap("MONLOWER/GROUP/ADD");
  EXPECT_EQ(consolestate.groupadd.load(), 0);
  tap("MONLOWER/GROUP/ADD");
  EXPECT_EQ(consolestate.groupadd.load(), 1);
  EXPECT_EQ(value("MONLOWER/GROUP/SUB"), 0);
  // Without a current group ADD only sets its pressed byte.
  consolestate.groupcur = -1;
  press("MONLOWER/GROUP/ADD");
  EXPECT_EQ(value("MONLOWER/GROUP/ADD"), 1);
  EXPECT_EQ(key("MONLOWER/GROUP/ADD")->pressed.load(), 1);
  release("MONLOWER/GROUP/ADD");
  // Held, the SUB key lights SUBLED though its value is 0.
  consolestate.latched = nullptr;
  object("MONLOWER/GROUP/SUB")->storevalue(0);
  key("MONLOWER/GROUP/SUB")->pressed = 1;
  object("MONLOWER/GROUP/SUB")->change(0, SRC_UI);
  EXPECT_EQ(value("MONLOWER/GROUP/SUBLED"), 1);
}

TEST_F(KEYS, ChannelLockAndTheInjectedStrip) {
  consolestate.selchan = {4, CHANTYPE_CHANNEL};
  show(0, 1);
  show(1, 2);
  object("WORK/CHAN/INJECT", 1)->storevalue(1);
  tap("SELECT/CHNUM");
  EXPECT_EQ(consolestate.chanlock.load(), 1);
  EXPECT_TRUE(consolestate.ischanlocked());
  EXPECT_EQ(value("SELECT/CHANLOCK"), 1);
  EXPECT_EQ(value("MIX/CHAN/LOCKED", 4), 1);
  // The one injected strip now shows the selected channel.
  EXPECT_EQ(value("WORK/CHAN/SELNO", 1), 5);
  EXPECT_EQ(value("WORK/CHAN/SELNO", 0), 2);

  // Unlocked again; with two injected strips nothing is assigned.
  object("WORK/CHAN/INJECT", 0)->storevalue(1);
  consolestate.selchan = {6, CHANTYPE_CHANNEL};
  tap("SELECT/CHNUM");
  EXPECT_EQ(consolestate.chanlock.load(), 0);
  EXPECT_EQ(value("SELECT/CHANLOCK"), 0);
  EXPECT_EQ(value("MIX/CHAN/LOCKED", 6), 0);
  EXPECT_EQ(value("WORK/CHAN/SELNO", 0), 2);
  EXPECT_EQ(value("WORK/CHAN/SELNO", 1), 5);

  // The plug-in add list counts as a lock, and the key does nothing then.
  consolestate.fmode = 43;
  EXPECT_TRUE(consolestate.ischanlocked());
  tap("SELECT/CHNUM");
  EXPECT_EQ(consolestate.chanlock.load(), 0);
}

TEST_F(KEYS, SoloCountFollowsStoredValuesOnly) {
  AOBJECT* solo[3] = {object("MIX/CHAN/SOLO", 0), object("MIX/CHAN/SOLO", 1),
                      object("MIX/CHAN/SOLO", 2)};
  solo[0]->change(1, SRC_UI);
  EXPECT_EQ(value("ANCIL/LOWER/SOLOLED"), 1);
  EXPECT_EQ(value("MONLOWER/SOLOLED"), 1);
  solo[1]->change(1, SRC_UI);
  solo[2]->change(1, SRC_UI);
  EXPECT_EQ(consolestate.soloflag, 3);
  // The same value again, a value the range clamps to the stored one, another on value and
  // a set held by a timed change count nothing.
  solo[2]->change(1, SRC_UI);
  solo[2]->storevalue(15);
  solo[2]->change(40, SRC_UI);
  solo[2]->change(3, SRC_UI);
  consolestate.addblink(solo[1], 0, 1, 10.0);
  solo[1]->change(0, SRC_UI);
  consolestate.removetimedchange(solo[1]);
  EXPECT_EQ(consolestate.soloflag, 3);
  solo[0]->change(0, SRC_UI);
  solo[1]->change(0, SRC_UI);
  EXPECT_EQ(value("MONLOWER/SOLOLED"), 1);
  solo[2]->change(0, SRC_UI);
  EXPECT_EQ(consolestate.soloflag, 0);
  EXPECT_EQ(value("MONLOWER/SOLOLED"), 0);
  // Never below zero: an off set with the count already 0 (the lamps put out elsewhere).
  solo[0]->storevalue(1);
  solo[0]->change(0, SRC_UI);
  EXPECT_EQ(consolestate.soloflag, 0);
  // Grouped solos count once per partner that changes.
  group(0, {solo[0], solo[1], solo[2]});
  solo[2]->storevalue(1);
  consolestate.soloflag = 1;
  solo[0]->change(1, SRC_UI);
  EXPECT_EQ(consolestate.soloflag, 3);
}

TEST_F(KEYS, SoloClearEmptiesTheCurrentMemoryOrClearsSoloSpreadAndGroups) {
  // A memory is current: both sets of it are emptied, nothing else.
  consolestate.membit = 2;
  consolestate.modememories[0][2][ASTRING("MC*x")] = 1;
  consolestate.modememories[1][2][ASTRING("MC*y")] = 1;
  consolestate.modememories[0][1][ASTRING("MC*z")] = 1;
  consolestate.memflags[0][2] = consolestate.memflags[1][2] = 1;
  object("MIX/CHAN/MEMSTATE", 3)->storevalue(0b101);
  object("MIX/CHAN/SOLO", 3)->storevalue(1);
  tap("MONLOWER/SOLOCLR");
  EXPECT_EQ(consolestate.modememories[0][2].getcount(), 0);
  EXPECT_EQ(consolestate.modememories[1][2].getcount(), 0);
  EXPECT_EQ(consolestate.modememories[0][1].getcount(), 1);
  EXPECT_EQ(consolestate.memflags[0][2], 0);
  EXPECT_EQ(value("MIX/CHAN/MEMSTATE", 3), 0b001);
  EXPECT_EQ(value("MIX/CHAN/SOLO", 3), 1);

  // No memory: the spread records of the chosen ERGO keys (ten at most), the solos, the
  // group edit with GROUP/ON latched.
  consolestate.membit = -1;
  for (int i = 0; i < 12; i++) {
    object("MONLOWER/ERGO/SEL", i)->storevalue(1);
    if (i < 10) consolestate.chanrecs[ERGORECORD_STRIPS + i].used = 1;
  }
  object("MONLOWER/ERGO/SEL", 4)->storevalue(0);
  group(0, {object("MIX/CHAN/ON", 0), object("MIX/CHAN/ON", 1)});
  ASSERT_TRUE(consolestate.printgroups(false));  // the group text as saved
  group(1, {object("MIX/CHAN/ON", 2), object("MIX/CHAN/ON", 3)});  // an unsaved edit
  object("MONLOWER/GROUP/ON")->storevalue(1);
  consolestate.latched = object("MONLOWER/GROUP/ON");
  consolestate.groupadd = 1;
  tap("ANCIL/LOWER/SOLOCLR");
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(consolestate.chanrecs[ERGORECORD_STRIPS + i].used, i == 4 ? 1 : 0) << i;
  }
  EXPECT_EQ(value("MIX/CHAN/SOLO", 3), 0);
  EXPECT_EQ(value("MONLOWER/SOLOLED"), 0);
  EXPECT_EQ(object("MIX/CHAN/ON", 2)->group, -1);
  EXPECT_GE(object("MIX/CHAN/ON", 0)->group, 0);
  EXPECT_EQ(value("MONLOWER/GROUP/ON"), 0);
  EXPECT_EQ(consolestate.groupadd.load(), 0);
  EXPECT_EQ(consolestate.latched, nullptr);

  // The engine never reaches a push button.
  object("MONLOWER/SOLOCLR")->change(1, SRC_EXTERN);
  EXPECT_EQ(value("MONLOWER/SOLOCLR"), 0);
}

TEST_F(KEYS, AutoTouchTapShorterThanASecondEndsAutoTouch) {
  for (double held : {0.4, 2.0}) {
    SCOPED_TRACE(held);
    consolestate.setautotouch(true);
    press("MONLOWER/ATOUCH/KEY");
    EXPECT_EQ(consolestate.autotouchkey.load(), 1);
    advance(held);
    release("MONLOWER/ATOUCH/KEY");
    EXPECT_EQ(consolestate.autotouchkey.load(), 0);
    EXPECT_EQ(consolestate.autotouch, held < 1 ? 0 : 1);
    advance(5);
  }
}

TEST_F(KEYS, AutoWriteModeKeysAndTheEngineReport) {
  // The keys: instance 0 on, 1 off is mode 2.
  press("MONLOWER/ATWRMODE", 0);
  release("MONLOWER/ATWRMODE", 0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(value("MONLOWER/ATWRMODEX", i), i == 2 ? 1 : 0) << i;

  // The engine reports element 3: both keys on; a held strip fader's channel sends its
  // touch again.
  show(0, 0);
  touch(0, 1);
  fader(0)->touched = 1;
  fader(0)->touchtime = 0;
  object("MONLOWER/ATWRMODEX", 3)->setvalue(1, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(value("MONLOWER/ATWRMODE", 0), 1);
  EXPECT_EQ(value("MONLOWER/ATWRMODE", 1), 1);
  EXPECT_EQ(fader(0)->touchtime, spreadnow);
  // A zero, or another source, decodes nothing.
  object("MONLOWER/ATWRMODEX", 0)->setvalue(0, CHANGE_ORIGIN(2), SRC_EXTERN);
  object("MONLOWER/ATWRMODEX", 0)->setvalue(1, CHANGE_ORIGIN(2), SRC_UI);
  EXPECT_EQ(value("MONLOWER/ATWRMODE", 0), 1);
  EXPECT_EQ(value("MONLOWER/ATWRMODEX", 0), 1);
  // From a graphic console 1 is a press, anything else nothing.
  object("MONLOWER/ATWRMODE", 1)->change(1, SRC_GRC);
  EXPECT_EQ(value("MONLOWER/ATWRMODE", 1), 0);
  object("MONLOWER/ATWRMODE", 1)->change(0, SRC_GRC);
  EXPECT_EQ(value("MONLOWER/ATWRMODE", 1), 0);
}

TEST_F(KEYS, TrackToReadReleasesTheStripsAuxTouch) {
  show(0, 0);
  show(1, 0);
  for (int32_t from : {AUTOMODE_TOUCH, AUTOMODE_TRIM}) {
    SCOPED_TRACE(from);
    for (int s : {0, 1}) object("WORK/CHAN/AUX/TOUCH", s)->storevalue(1);
    object("MIX/CHAN/AUTOMATE", 0)->storevalue(from);
    object("MIX/CHAN/AUTOMATE", 0)->setvalue(AUTOMODE_READ,
                                             CHANGE_ORIGIN(3).usework(object("WORK/CHAN", 1)),
                                             SRC_UI);
    EXPECT_EQ(value("WORK/CHAN/AUTOMATE", 0), AUTOMODE_READ);
    EXPECT_EQ(value("WORK/CHAN/AUX/TOUCH", 0), from == AUTOMODE_TOUCH ? 0 : 1);
    EXPECT_EQ(value("WORK/CHAN/AUX/TOUCH", 1), 1);  // the origin's strip
  }
}

TEST_F(KEYS, WorkStripSelectKeySelectsUnlessLockedOrAnotherFaderIsHeld) {
  show(0, 3);
  show(1, 4);
  struct CASE {
    const char* name;
    int32_t lock;
    int fmode;
    bool otherheld;
    bool selects;
  };
  for (CASE c : {CASE{"free", 0, 0, false, true}, CASE{"lock key", 1, 0, false, false},
                 CASE{"knob lock", 2, 0, false, false}, CASE{"add list", 0, 43, false, false},
                 CASE{"another fader held", 0, 0, true, false}}) {
    SCOPED_TRACE(c.name);
    consolestate.selchan = {-1, 0};
    consolestate.chanlock = c.lock;
    consolestate.fmode = c.fmode;
    touch(1, c.otherheld);
    object("WORK/CHAN/CURRENT", 0)->change(1, SRC_UI);
    EXPECT_EQ(consolestate.selchan.number, c.selects ? 3 : -1);
  }
  // A held fader of the strip itself does not count as another.
  consolestate.chanlock = 0;
  consolestate.fmode = 0;
  touch(1, 0);
  touch(0, 1);
  object("WORK/CHAN/CURRENT", 0)->change(0, SRC_UI);
  EXPECT_EQ(consolestate.selchan.number, 3);
  EXPECT_TRUE(core.otherfadertouched(nullptr));
  EXPECT_FALSE(core.otherfadertouched(object("WORK/CHAN/LEVEL", 0)));
}

TEST_F(KEYS, InPlaceSoloKeySetsTheSoloModesAndAGraphicConsoleOneIsAPress) {
  object("XPORT/INPLACE")->change(1, SRC_GRC);
  EXPECT_EQ(value("XPORT/INPLACE"), 1);
  EXPECT_EQ(value("MONLOWER/SOLOMODE", 1), 1);
  EXPECT_EQ(value("MONLOWER/SOLOMODE", 2), 0);
  tap("XPORT/INPLACE");
  EXPECT_EQ(value("XPORT/INPLACE"), 0);
  EXPECT_EQ(value("MONLOWER/SOLOMODE", 1), 0);
  EXPECT_EQ(value("MONLOWER/SOLOMODE", 2), 1);
  // The mono key flips on a press from the graphic console once, not twice.
  object("XPORT/MONO")->change(1, SRC_GRC);
  EXPECT_EQ(value("XPORT/MONO"), 1);
}

TEST_F(KEYS, LockLampReachesTheStripsShowingTheChannel) {
  show(0, 2);
  show(1, 2);
  show(2, 3);
  object("MIX/CHAN/LOCKED", 2)->setvalue(1, CHANGE_ORIGIN(3).usework(object("WORK/CHAN", 1)),
                                          SRC_UI);
  EXPECT_EQ(value("WORK/CHAN/LOCKED", 0), 1);
  EXPECT_EQ(value("WORK/CHAN/LOCKED", 1), 0);
  EXPECT_EQ(value("WORK/CHAN/LOCKED", 2), 0);
  EXPECT_EQ(value("SELECT/CHANLOCK"), 0);
}

// The ancillary A/B key is a toggle whose value also goes to the A/B member of the selected
// channel; with no channel selected, or a bus that has none, it only sets itself.
TEST_F(KEYS, AncillaryAbKeyReachesTheSelectedChannelsAb) {
  struct CASE {
    const char* name;
    int number;
    int type;
    int32_t value;
    int32_t ab3;
  };
  const CASE cases[] = {
      {"nothing selected", -1, CHANTYPE_CHANNEL, 1, 0},
      {"a bus", 0, CHANTYPE_MIXBUS, 1, 0},
      {"channel 3 on", 3, CHANTYPE_CHANNEL, 1, 1},
      {"channel 3 off", 3, CHANTYPE_CHANNEL, 0, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    consolestate.selchan = {c.number, c.type};
    object("ANCIL/LOWER/AB")->change(c.value, SRC_UI);
    EXPECT_EQ(value("ANCIL/LOWER/AB"), c.value);
    EXPECT_EQ(value("MIX/CHAN/AB", 3), c.ab3);
    EXPECT_EQ(value("MIX/CHAN/AB", 2), 0);
  }
  // A panel press flips the key and the channel follows.
  consolestate.selchan = {3, CHANTYPE_CHANNEL};
  press("ANCIL/LOWER/AB");
  release("ANCIL/LOWER/AB");
  EXPECT_EQ(value("ANCIL/LOWER/AB"), 1);
  EXPECT_EQ(value("MIX/CHAN/AB", 3), 1);
}

// The end of an "All Button" run replays the keys queued meanwhile. The modifier and memory
// keys queue themselves whenever the queue is open, so their replayed presses must find it
// closed: then they act and the replay ends. A watchdog closes the queue of a replay still
// running after a long wait, so that such a replay fails here instead of hanging.
TEST_F(KEYS, TheReplayOfQueuedModifierAndMemoryKeysActsAndEnds) {
  AOBJECT* modifier = object("MONLOWER/MODIF/KEY", 1);
  AOBJECT* memory = object("MONLOWER/MEMORY/KEY", 2);
  consolestate.queueenabled = 1;
  modifier->press(SRC_UI);
  memory->press(SRC_UI);
  ASSERT_EQ(consolestate.queuehead, modifier);
  ASSERT_EQ(modifier->buttonnext, memory);
  ASSERT_EQ(consolestate.modifierkey.load(), nullptr);
  ASSERT_EQ(consolestate.membit, -1);

  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  bool forced = false;
  std::thread watchdog([&] {
    {
      std::unique_lock<std::mutex> hold(lock);
      if (ended.wait_for(hold, std::chrono::seconds(30), [&] { return done; })) return;
      forced = true;
    }
    SCOPEDLOCK hold(consolestate.queuelock);
    consolestate.queueenabled = 0;
  });
  const int replayed = replaybuttonqueue(consolestate);
  {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  ended.notify_one();
  watchdog.join();

  EXPECT_FALSE(forced) << "the replay did not end by itself: " << replayed
                       << " keys replayed before the watchdog closed the queue";
  EXPECT_EQ(replayed, 2);
  EXPECT_EQ(consolestate.modifierkey.load(), modifier);
  EXPECT_EQ(consolestate.membit, 2);
  EXPECT_EQ(memory->getvalue(), 1);
  EXPECT_EQ(consolestate.queueenabled, 0);
  EXPECT_EQ(consolestate.queuehead, nullptr);
  EXPECT_EQ(modifier->buttonnext, nullptr);
  EXPECT_EQ(memory->buttonnext, nullptr);
}

// During an "All Button" run the modifier key only waits in the queue; pressed from the
// queue afterwards it sets the modifier.
TEST_F(KEYS, AModifierPressedDuringAnAllRunIsQueued) {
  AOBJECT* key = object("MONLOWER/MODIF/KEY", 1);
  consolestate.queueenabled = 1;
  key->press(SRC_UI);
  EXPECT_EQ(consolestate.modifierkey.load(), nullptr);
  EXPECT_EQ(consolestate.queuehead, key);
  EXPECT_EQ(key->buttonvalue, 1);
  // The run over, the queue is pressed: now the modifier is set.
  consolestate.queueenabled = 0;
  EXPECT_EQ(drainbuttonqueue(consolestate), 1);
  EXPECT_EQ(consolestate.queuehead, nullptr);
  EXPECT_EQ(consolestate.modifierkey.load(), key);
  key->release(SRC_UI);
  EXPECT_EQ(consolestate.modifierkey.load(), nullptr);
}

// Undo acts on the press only: an empty ring's undo puts the lamp out, a release leaves it.
TEST_F(KEYS, UndoReleasedDoesNothing) {
  object("MONLOWER/UNDOLED")->storevalue(1);
  object("MONLOWER/UNDO")->storevalue(1);
  release("MONLOWER/UNDO");
  EXPECT_EQ(value("MONLOWER/UNDOLED"), 1);
  press("MONLOWER/UNDO");
  EXPECT_EQ(value("MONLOWER/UNDOLED"), 0);
}

// The chrome key let go in the recorder keys' normal mode un-solos the channel soloed from
// the recorder keys, then presses the last recorder key again only while that key is on; in
// another mode it does neither.
TEST_F(KEYS, RecorderChromeReleased) {
  struct CASE {
    int mode;        // ORV/MODIFY instance last pressed
    int32_t laston;  // the last recorder key's value
    int32_t solo;    // the soloed channel's SOLO afterwards
    int32_t pressed; // the last key pressed again (its press sets the auto-touch key)
  };
  AOBJECT* channel = object("MIX/CHAN", 0);
  AOBJECT* last = object("MONLOWER/ATOUCH/KEY");
  for (const CASE& c : {CASE{0, 1, 0, 1}, CASE{0, 0, 0, 0}, CASE{1, 1, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " last on " << c.laston);
    object("MIX/CHAN/SOLO", 0)->storevalue(1);
    consolestate.orvmodify = object("ORV/MODIFY", 0, c.mode);
    consolestate.orvsoloed = channel;
    consolestate.orvlastkey = last;
    last->storevalue(c.laston);
    consolestate.autotouchkey = 0;
    consolestate.orvdrag = 3;
    object("ORV/CHROME")->storevalue(1);
    release("ORV/CHROME");
    EXPECT_EQ(value("MIX/CHAN/SOLO", 0), c.solo);
    EXPECT_EQ(consolestate.orvsoloed.load(), c.mode == 0 ? nullptr : channel);
    EXPECT_EQ(consolestate.autotouchkey.load(), c.pressed);
    EXPECT_EQ(consolestate.orvdrag, -1);
  }
}

}  // namespace
