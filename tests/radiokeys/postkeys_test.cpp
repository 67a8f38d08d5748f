// The post-panel keys: modifier redirection, the follow key and bank steps, the follow key
// by the live fader panels, a function key applied to a track, strip keys of another
// channel type; and the special keys: jog codes, wheels, the bank choice, the remote lock,
// the DOVRA row and wake, the QUARN event control, all without an engine too.
#include "objects/channel.h"
#include "objects/groups.h"
#include "radiofixture.h"

namespace {

class POST : public RADIOTREE {
 protected:
  // Post strip i shows track `selno` of channel type `type`.
  void strip(int i, int type, int selno) {
    object("POSTPANEL/GROUP0/SELTYPE", i)->storevalue(type);
    object("POSTPANEL/GROUP0/SELNO", i)->storevalue(selno);
  }
};

TEST_F(POST, ModifierSPassesAGroup3KeyToItsFirstSibling) {
  press("POSTPANEL/GROUPE/KEY", 6, 0);  // S held
  EXPECT_EQ(consolestate.postmode[0], 1);
  press("POSTPANEL/GROUP3/KEY", 0, 0);
  EXPECT_EQ(value("POSTPANEL/GROUP3/KEY", 0, 0), 0);
  EXPECT_EQ(value("POSTPANEL/GROUP3/KEY", 0, 1), 1);
  EXPECT_EQ(consolestate.postkey, object("POSTPANEL/GROUP3/KEY", 0, 1));
  release("POSTPANEL/GROUP3/KEY", 0, 0);
  EXPECT_EQ(value("POSTPANEL/GROUP3/KEY", 0, 1), 0);
  EXPECT_EQ(consolestate.postkey, nullptr);
  release("POSTPANEL/GROUPE/KEY", 6, 0);
  EXPECT_EQ(consolestate.postmode[0], 0);
  // No modifier: the key acts itself; the engine never reaches a post key.
  press("POSTPANEL/GROUP3/KEY", 0, 0);
  EXPECT_EQ(value("POSTPANEL/GROUP3/KEY", 0, 0), 1);
  object("POSTPANEL/GROUP3/KEY", 0, 0)->change(0, SRC_EXTERN);
  EXPECT_EQ(value("POSTPANEL/GROUP3/KEY", 0, 0), 1);
}

TEST_F(POST, BankStepsOfEightStopAt232) {
  consolestate.postoffset = 224;
  tap("POSTPANEL/GROUP4/KEY", 2);  // follow key off: nothing
  EXPECT_EQ(consolestate.postoffset, 224);
  tap("POSTPANEL/GROUP2/KEY", 4);  // follow on
  EXPECT_EQ(value("POSTPANEL/GROUP2/KEY", 4), 1);
  EXPECT_EQ(value("POSTPANEL/GROUP2/LED", 4), 1);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 7), 231);
  for (int i = 0; i < 4; i++) tap("POSTPANEL/GROUP4/KEY", 2);
  EXPECT_EQ(consolestate.postoffset, 232);
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", i), 232 + i) << i;
    EXPECT_EQ(value("POSTPANEL/GROUP0/SELTYPE", i), 0) << i;
  }
  tap("POSTPANEL/GROUP4/KEY", 1);
  EXPECT_EQ(consolestate.postoffset, 224);
  consolestate.postoffset = 3;
  tap("POSTPANEL/GROUP4/KEY", 1);
  EXPECT_EQ(consolestate.postoffset, 0);
}

TEST_F(POST, FollowKeyOffTakesTheWorkStripsPastTheLivePanels) {
  // Work strip s shows ordinary channel s mod 4.
  for (int s = 0; s < 12; s++) {
    object("WORK/CHAN/SELTYPE", s)->storevalue(CHANTYPE_CHANNEL);
    object("WORK/CHAN/SELNO", s)->storevalue(s % 4 + 1);
  }
  object("WORK/CHAN/SELTYPE", 7)->storevalue(8);  // strip 7 shows nothing
  for (int p = 0; p < 4; p++) {
    // Panels 0..2 heard within 15 s, panel 3 16 s ago.
    toactive(object("FADERPANEL/ACTIVE", p))->lastseen =
        radionow - (p < 3 ? 14 : 16) * perffrequency;
  }
  object("POSTPANEL/GROUP2/KEY", 4)->storevalue(1);
  for (int i = 0; i < 8; i++) strip(i, 3, 99);
  tap("POSTPANEL/GROUP2/KEY", 4);  // follow off
  EXPECT_EQ(value("POSTPANEL/GROUP2/KEY", 4), 0);
  // base = 4 x 3 - 8 = 4: post strip i shows work strip 4 + i, up to strip 7 (empty).
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", i), (4 + i) % 4) << i;
    EXPECT_EQ(value("POSTPANEL/GROUP0/SELTYPE", i), CHANTYPE_CHANNEL) << i;
  }
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 3), 99);
}

TEST_F(POST, FunctionKeyAppliesToTheStripsTrackAndMarksItOnly) {
  strip(2, 0, 17);
  consolestate.chromestate[5] = 3;
  press("POSTPANEL/GROUP2/KEY", 2);  // MUTE function key, value 1
  EXPECT_EQ(consolestate.enginepostkey, object("POSTPANEL/GROUP2/KEY", 2));
  EXPECT_EQ(consolestate.chromestate[5], 0);
  EXPECT_EQ(value("POSTPANEL/GROUP2/LED", 2), 1);
  press("POSTPANEL/GROUP0/KEY", 2);
  EXPECT_EQ(value("PMXEDITTRACKS/MUTE", 17), 1);
  EXPECT_EQ(consolestate.poststrip, 2);
  for (int t = 0; t < 240; t++) EXPECT_EQ(consolestate.chromestate[t], t == 17 ? 1 : 0) << t;
  // Pressed again, the track takes the function's value again.
  release("POSTPANEL/GROUP0/KEY", 2);
  EXPECT_EQ(consolestate.poststrip, -1);
  object("PMXEDITTRACKS/MUTE", 17)->storevalue(0);
  press("POSTPANEL/GROUP0/KEY", 2);
  EXPECT_EQ(consolestate.chromestate[17], 2);
  EXPECT_EQ(value("PMXEDITTRACKS/MUTE", 17), 1);
  release("POSTPANEL/GROUP0/KEY", 2);
  release("POSTPANEL/GROUP2/KEY", 2);
  EXPECT_EQ(consolestate.enginepostkey, nullptr);
  // Tracks past 240 are ignored.
  consolestate.postkeytrack(object("POSTPANEL/GROUP2/KEY", 2), 240, SRC_UI);
  consolestate.postkeytrack(object("POSTPANEL/GROUP2/KEY", 2), -1, SRC_UI);
}

TEST_F(POST, StripKeyOfAnotherTypeAppliesNothingButIsTheLastKeyWhileHeld) {
  strip(1, 1, 4);
  press("POSTPANEL/GROUP0/KEY", 1);
  EXPECT_EQ(consolestate.enginepostkey, object("POSTPANEL/GROUP0/KEY", 1));
  EXPECT_EQ(value("PMXEDITTRACKS/SELECT", 4), 0);
  EXPECT_EQ(consolestate.chromestate[4], 0);
  release("POSTPANEL/GROUP0/KEY", 1);
  EXPECT_EQ(consolestate.enginepostkey, nullptr);
  // Of type 0 the strip key selects its track.
  strip(1, 0, 4);
  tap("POSTPANEL/GROUP0/KEY", 1);
  EXPECT_EQ(value("PMXEDITTRACKS/SELECT", 4), 1);
  // The second row applies the GROUP6 function that is on.
  press("POSTPANEL/GROUP6/KEY", 1, 3);
  tap("POSTPANEL/GROUP1/KEY", 1);
  EXPECT_EQ(value("PMXEDITTRACKS/MUTE", 4), 1);
}

// ---- Special keys ----

class SPECIAL : public RADIOTREE {};

TEST_F(SPECIAL, PostPanelButtonsJogTheEngineWithTheirCodes) {
  attach();
  object("POSTPANEL/ZEMBO/PAGENO")->storevalue(2);
  using JOG = JOGENGINE::JOG;
  object("HKILPANEL/POST8/BUTTON", 3)->change(1, SRC_INTERN);
  object("HKILPANEL/POST8/BUTTON", 3)->change(0, SRC_INTERN);
  object("HKILPANEL/POST4/BUTTON", 6)->change(1, SRC_INTERN);  // shift: jogs 127
  object("HKILPANEL/POST8/BUTTON", 3)->change(1, SRC_INTERN);
  object("HKILPANEL/EXTEND/BUTTON", 11)->change(1, SRC_INTERN);
  object("HKILPANEL/CUSTOM/BUTTON", 1)->change(1, SRC_INTERN);
  object("HKILPANEL/POSTC/BUTTON", 2)->change(1, SRC_INTERN);
  const std::vector<JOG> expected = {{2, 104, 0}, {2, 127, 0}, {2, 114, 0},
                                     {2, 174, 0}, {2, 150, 0}, {2, 133, 0}};
  EXPECT_EQ(engine.jogs, expected);
  EXPECT_EQ(consolestate.postbutton, object("HKILPANEL/POSTC/BUTTON", 2));
  object("HKILPANEL/POST4/BUTTON", 6)->change(0, SRC_INTERN);
  EXPECT_EQ(consolestate.post8offset, 0);
  EXPECT_EQ(consolestate.postbutton, nullptr);
}

TEST_F(SPECIAL, ZemboControlsJogWithTheirValues) {
  attach();
  using JOG = JOGENGINE::JOG;
  object("POSTPANEL/ZEMBO/BUTTON")->change(9, SRC_EXTERN);
  AOBJECT* button = object("POSTPANEL/ZEMBO/BUTTON");
  EXPECT_EQ(consolestate.postbutton, button);
  object("POSTPANEL/ZEMBO/LWHEEL")->change(5, SRC_EXTERN);
  EXPECT_EQ(consolestate.postbutton, button);
  object("POSTPANEL/ZEMBO/RWHEEL")->change(3, SRC_EXTERN);
  object("POSTPANEL/ZEMBO/XBUTTON")->change(1, SRC_EXTERN);
  EXPECT_EQ(consolestate.postbutton, object("POSTPANEL/ZEMBO/XBUTTON"));
  const std::vector<JOG> expected = {{0, 9, 0}, {0, 5, 1}, {0, 3, 2}};
  EXPECT_EQ(engine.jogs, expected);
  object("POSTPANEL/ZEMBO/LWHEEL")->change(0, SRC_EXTERN);
  EXPECT_EQ(consolestate.postbutton, nullptr);
  EXPECT_EQ(engine.jogs.size(), 3u);
}

TEST_F(SPECIAL, ButtonsBeforeAnEngineIsAttachedCallNothing) {
  object("HKILPANEL/POST8/BUTTON", 3)->change(1, SRC_INTERN);
  EXPECT_EQ(consolestate.postbutton, object("HKILPANEL/POST8/BUTTON", 3));
  EXPECT_EQ(value("HKILPANEL/POST8/BUTTON", 3), 1);
  object("POSTPANEL/ZEMBO/LWHEEL")->change(5, SRC_EXTERN);
  EXPECT_TRUE(engine.jogs.empty());
}

TEST_F(SPECIAL, BankChoiceLightsOneBameAndSetsTheRecorderType) {
  struct CASE {
    int32_t v;
    int lit;  // BAME element on, -1 none
    bool zembo;
  };
  for (CASE c : {CASE{2, 1, false}, CASE{0, -1, false}, CASE{4, 3, true}}) {
    SCOPED_TRACE(c.v);
    workingconfig.zembo = c.zembo ? 1 : 0;
    object("ORV/SELTYPE", 1)->storevalue(7);
    for (int i = 0; i < 4; i++) object("MONLOWER/BAME", i)->storevalue(1);
    EXPECT_FALSE(object("MONLOWER/SETBAME")->change(c.v, SRC_UI));
    for (int i = 0; i < 4; i++) EXPECT_EQ(value("MONLOWER/BAME", i), i == c.lit ? 1 : 0) << i;
    EXPECT_EQ(value("ORV/SELTYPE", 0), c.v);
    EXPECT_EQ(value("ORV/SELTYPE", 1), c.zembo ? c.v : 7);
    EXPECT_EQ(value("MONLOWER/SETBAME"), c.v);
  }
}

TEST_F(SPECIAL, RemoteChannelLockFlipsTheLockExceptOnTheAddList) {
  AOBJECT* remote = object("SELECT/CHANLOCKREM");
  remote->change(0, SRC_EXTERN);
  EXPECT_EQ(consolestate.chanlock.load(), 1);
  remote->change(5, SRC_EXTERN);
  EXPECT_EQ(consolestate.chanlock.load(), 0);
  EXPECT_EQ(remote->getvalue(), 0);
  consolestate.fmode = 43;
  remote->change(1, SRC_EXTERN);
  EXPECT_EQ(consolestate.chanlock.load(), 0);
}

TEST_F(SPECIAL, DovraRowGroupsTheChannelsEqOnlyWithGroupOnLatched) {
  AOBJECT* row = object("DOVRASTATE/SELROW");
  AOBJECT* eqon = object("MIX/CHAN/EQON", 2);
  const int32_t code = 2 * 10000 + 0 * 100 + 3;
  // Without GROUP/ON latched only the value is stored.
  row->change(code, SRC_EXTERN);
  EXPECT_EQ(row->getvalue(), code);
  EXPECT_NE(consolestate.groupmode, ROLE_EQON);
  EXPECT_EQ(eqon->group, -1);
  consolestate.latched = object("MONLOWER/GROUP/ON");
  consolestate.groupadd = GROUPADD_ADD;
  consolestate.allocgroup();
  row->change(code - 1, SRC_EXTERN);  // action 2: nothing more
  EXPECT_EQ(eqon->group, -1);
  row->change(code, SRC_EXTERN);
  EXPECT_EQ(consolestate.groupmode, ROLE_EQON);
  EXPECT_EQ(eqon->group, consolestate.groupcur);
  // A channel that does not exist is skipped.
  row->change(99 * 10000 + 3, SRC_EXTERN);
  consolestate.latched = nullptr;
}

TEST_F(SPECIAL, WakeFromTheEngineOnly) {
  AOBJECT* awake = object("DOVRASTATE/AWAKE");
  awake->change(1, SRC_UI);
  EXPECT_EQ(consolestate.wakerequest.load(), 0);
  EXPECT_EQ(awake->getvalue(), 1);
  awake->change(0, SRC_EXTERN);
  EXPECT_EQ(consolestate.wakerequest.load(), 1);
}

TEST_F(SPECIAL, QuarnQueuesTheEventOnEachEngineBinding) {
  AOBJECT* quarn = object("POSTPANEL/ZEMBO/QUARN");
  core.enginering.clear();
  quarn->change(0, SRC_EXTERN);
  EXPECT_EQ(core.enginering.count(), 0u);
  quarn->change(1, SRC_EXTERN);
  EXPECT_EQ(core.enginering.count(), 2u);
  EXPECT_EQ(quarn->getvalue(), 0);
  quarn->change(-3, SRC_EXTERN);
  EXPECT_EQ(core.enginering.count(), 2u);
}

}  // namespace
