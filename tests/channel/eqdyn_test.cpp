// The channel's EQ, dynamics and engine indicators: each change reaches the work strips'
// knob rows, SELECT and the group of its leading member (the EQ key for the EQ, the
// current dynamics band for the dynamics, the fader for the engine's indicators) once,
// never the origin's strip; linked dynamics bands follow without linking again; touches
// switch auto-touch on and reach the group.
#include <string>
#include <vector>

#include "channelfixture.h"
#include "objects/pots.h"

namespace {

using V = std::vector<PLACE>;

// The injected clock of the touches.
int64_t touchnow = 0;

// SPREADRUN supplies the console objects and run(), which plays one table row; the class adds
// nothing and only gives these tests their own suite name.
class EQDYN : public SPREADRUN {};

// Table test: each row changes one member and lists the places that must stay as they were and the
// places that must take a value. Neighbours of a reached place (another band, another parameter, a
// channel outside the group) stand in the first list, so a wrong index fails as surely as a
// missing copy.
TEST_F(EQDYN, EachChangeReachesItsPlacesOnce) {
  // Both locals are declared ahead of the table because the set-up and undo lambdas of the row
  // without an EQ key capture them by reference and run only later, inside run().
  AOBJECT_CHAN* ch = nullptr;
  int16_t eqonrole = -1;
  // A row holds its text, the changed member, the new value, the source, the starting origin, the
  // untouched places, the reached places and, where needed, a set-up and an undo. A place is a
  // path with up to three indices, then the value expected and the value it holds beforehand. The
  // recorder strips' DYNON is a bit mask: band 3 on turns 5 (0b0101) into 13 (0b1101) and
  // PARTNER2's 0 into 8; band 3 off turns 13 back into 5 and 8 into 0.
  const SPREADCASE cases[] = {
      {"band 2 gain in the EQ key's group, from work strip 0",
       {"MIX/CHAN/EQBAND/GAIN", THECHANNEL, 2},
       70,
       SRC_GRC,
       FROMSTRIP0,
       V{{"WORK/CHAN/EQBANDK/GAIN", 0, 2}, {"WORK/CHAN/EQBANDK/GAIN", 1, 1},
         {"WORK/CHAN/EQBANDK/FREQ", 1, 2}, {"SELECT/EQBAND/GAIN", 1},
         {"MIX/CHAN/EQBAND/GAIN", OTHERCHANNEL, 2}, {"MIX/CHAN/EQBAND/GAIN", PARTNER1, 1}},
       V{{"WORK/CHAN/EQBANDK/GAIN", 1, 2, 0, 70}, {"SELECT/EQBAND/GAIN", 2, 0, 0, 70},
         {"MIX/CHAN/EQBAND/GAIN", PARTNER1, 2, 0, 70},
         {"MIX/CHAN/EQBAND/GAIN", PARTNER2, 2, 0, 70},
         {"WORK/CHAN/EQBANDK/GAIN", 2, 2, 0, 70}}},
      {"no EQ key: the strips only",
       {"MIX/CHAN/EQBAND/GAIN", THECHANNEL, 2},
       70,
       SRC_GRC,
       FRESH,
       V{{"SELECT/EQBAND/GAIN", 2}, {"MIX/CHAN/EQBAND/GAIN", PARTNER1, 2},
         {"MIX/CHAN/EQBAND/GAIN", PARTNER2, 2}, {"WORK/CHAN/EQBANDK/GAIN", 2, 2}},
       V{{"WORK/CHAN/EQBANDK/GAIN", 0, 2, 0, 70}, {"WORK/CHAN/EQBANDK/GAIN", 1, 2, 0, 70}},
       [&] {
         // Stored in the outer variable because the undo writes through the same pointer; the
         // set-up therefore has to run before the undo.
         ch = channel(THECHANNEL);
         // The index must be saved before the next line overwrites it, or the undo could not give
         // the EQ key back to the later rows.
         eqonrole = ch->roles[ROLE_EQON];
         // With -1 the channel has no EQ key to lead the group. The partners then keep their gain,
         // and so does work strip 2, which shows PARTNER1; only strips 0 and 1, which show the
         // channel itself, follow.
         ch->roles[ROLE_EQON] = -1;
       },
       [&] { ch->roles[ROLE_EQON] = eqonrole; }},
      {"band 1 on: the knob rows carry the requested value",
       {"MIX/CHAN/EQBAND/ON", THECHANNEL, 1},
       1,
       SRC_GRC,
       FRESH,
       V{{"WORK/CHAN/EQBANDK/ON", 0, 0}, {"SELECT/EQBAND/ON", 0},
         {"MIX/CHAN/EQBAND/ON", OTHERCHANNEL, 1}},
       V{{"WORK/CHAN/EQBANDK/ON", 0, 1, 0, 1}, {"WORK/CHAN/EQBANDK/ON", 1, 1, 0, 1},
         {"SELECT/EQBAND/ON", 1, 0, 0, 1}, {"MIX/CHAN/EQBAND/ON", PARTNER1, 1, 0, 1},
         {"MIX/CHAN/EQBAND/ON", PARTNER2, 1, 0, 1}, {"WORK/CHAN/EQBANDK/ON", 2, 1, 0, 1}}},
      {"makeup gain along the EQ key's group",
       {"MIX/CHAN/EQGAIN", THECHANNEL},
       20,
       SRC_GRC,
       FRESH,
       V{{"MIX/CHAN/EQGAIN", OTHERCHANNEL}},
       V{{"SELECT/EQGAIN", 0, 0, 0, 20}, {"MIX/CHAN/EQGAIN", PARTNER1, 0, 0, 20},
         {"MIX/CHAN/EQGAIN", PARTNER2, 0, 0, 20}}},
      {"dynamics parameter of band 0 with link mask 0b110",
       {"MIX/CHAN/DYN/PARM", THECHANNEL, 0, 1},
       40,
       SRC_GRC,
       FRESH,
       V{{"MIX/CHAN/DYN/PARM", THECHANNEL, 3, 1}, {"MIX/CHAN/DYN/PARM", THECHANNEL, 0, 2},
         {"MIX/CHAN/DYN/PARM", PARTNER1, 1, 1}, {"MIX/CHAN/DYN/PARM", PARTNER2, 2, 1},
         {"WORK/CHAN/DYNK/PARM", 0, 3, 1}, {"WORK/CHAN/DYNK/PARM", 2, 1, 1},
         {"SELECT/DYN/PARM", 3, 1}},
       V{{"MIX/CHAN/DYN/PARM", THECHANNEL, 1, 1, 40}, {"MIX/CHAN/DYN/PARM", THECHANNEL, 2, 1, 40},
         {"WORK/CHAN/DYNK/PARM", 0, 0, 1, 40}, {"WORK/CHAN/DYNK/PARM", 1, 0, 1, 40},
         {"WORK/CHAN/DYNK/PARM", 0, 1, 1, 40}, {"WORK/CHAN/DYNK/PARM", 1, 1, 1, 40},
         {"WORK/CHAN/DYNK/PARM", 0, 2, 1, 40}, {"WORK/CHAN/DYNK/PARM", 1, 2, 1, 40},
         {"SELECT/DYN/PARM", 0, 1, 0, 40}, {"SELECT/DYN/PARM", 1, 1, 0, 40},
         {"SELECT/DYN/PARM", 2, 1, 0, 40}, {"MIX/CHAN/DYN/PARM", PARTNER1, 0, 1, 40},
         {"MIX/CHAN/DYN/PARM", PARTNER2, 0, 1, 40}, {"WORK/CHAN/DYNK/PARM", 2, 0, 1, 40}}},
      {"dynamics band 3 on sets bit 3 of the recorder strips' mask",
       {"MIX/CHAN/DYN/ON", THECHANNEL, 3},
       1,
       SRC_GRC,
       FRESH,
       V{{"WORK/CHAN/DYNK/ON", 0, 2}, {"ORV/CHAN/DYNON", 0, OTHERCHANNEL, 0, SENTINEL, 5}},
       V{{"ORV/CHAN/DYNON", 0, THECHANNEL, 0, 13, 5}, {"WORK/CHAN/DYNK/ON", 0, 3, 0, 1},
         {"WORK/CHAN/DYNK/ON", 1, 3, 0, 1}, {"SELECT/DYN/ON", 3, 0, 0, 1},
         {"MIX/CHAN/DYN/ON", PARTNER1, 3, 0, 1}, {"MIX/CHAN/DYN/ON", PARTNER2, 3, 0, 1},
         {"ORV/CHAN/DYNON", 0, PARTNER1, 0, 13, 5}, {"ORV/CHAN/DYNON", 0, PARTNER2, 0, 8, 0},
         {"WORK/CHAN/DYNK/ON", 2, 3, 0, 1}}},
      {"dynamics band 3 off clears only bit 3",
       {"MIX/CHAN/DYN/ON", THECHANNEL, 3, 0, 0, 1},
       0,
       SRC_GRC,
       FRESH,
       V{},
       V{{"ORV/CHAN/DYNON", 0, THECHANNEL, 0, 5, 13}, {"WORK/CHAN/DYNK/ON", 0, 3, 0, 0},
         {"WORK/CHAN/DYNK/ON", 1, 3, 0, 0}, {"SELECT/DYN/ON", 3, 0, 0, 0},
         {"MIX/CHAN/DYN/ON", PARTNER1, 3, 0, 0, 1}, {"MIX/CHAN/DYN/ON", PARTNER2, 3, 0, 0, 1},
         {"ORV/CHAN/DYNON", 0, PARTNER1, 0, 5, 13}, {"ORV/CHAN/DYNON", 0, PARTNER2, 0, 0, 8},
         {"WORK/CHAN/DYNK/ON", 2, 3, 0, 0}}},
      {"EQ exists from the engine, the fader group following the engine",
       {"MIX/CHAN/EQEXIST", THECHANNEL},
       1,
       SRC_EXTERN,
       FRESH,
       V{{"MIX/CHAN/EQEXIST", OTHERCHANNEL}},
       V{{"WORK/CHAN/EQEXIST", 0, 0, 0, 1}, {"WORK/CHAN/EQEXIST", 1, 0, 0, 1},
         {"SELECT/EQEXIST", 0, 0, 0, 1}, {"MIX/CHAN/EQEXIST", PARTNER1, 0, 0, 1},
         {"MIX/CHAN/EQEXIST", PARTNER2, 0, 0, 1}, {"WORK/CHAN/EQEXIST", 2, 0, 0, 1}}},
      {"EQ exists from the engine, the fader group not following it",
       {"MIX/CHAN/EQEXIST", THECHANNEL},
       1,
       SRC_EXTERN,
       FRESH,
       V{{"MIX/CHAN/EQEXIST", PARTNER1}, {"MIX/CHAN/EQEXIST", PARTNER2},
         {"WORK/CHAN/EQEXIST", 2}},
       V{{"WORK/CHAN/EQEXIST", 0, 0, 0, 1}, {"WORK/CHAN/EQEXIST", 1, 0, 0, 1},
         {"SELECT/EQEXIST", 0, 0, 0, 1}},
       [] { consolestate.groupflags[2] = 0; },
       [] { consolestate.groupflags[2] = GROUPFLAG_EXTERNAL; }},
      {"EQ exists from a key: no group",
       {"MIX/CHAN/EQEXIST", THECHANNEL},
       1,
       SRC_GRC,
       FROMSTRIP0,
       V{{"WORK/CHAN/EQEXIST", 0}, {"MIX/CHAN/EQEXIST", PARTNER1}},
       V{{"WORK/CHAN/EQEXIST", 1, 0, 0, 1}, {"SELECT/EQEXIST", 0, 0, 0, 1}}},
      {"dynamics band 2 exists from the engine",
       {"MIX/CHAN/DYNEXIST", THECHANNEL, 2},
       1,
       SRC_EXTERN,
       FRESH,
       V{{"WORK/CHAN/DYNEXIST", 0, 1}, {"SELECT/DYNEXIST", 1}},
       V{{"WORK/CHAN/DYNEXIST", 0, 2, 0, 1}, {"WORK/CHAN/DYNEXIST", 1, 2, 0, 1},
         {"SELECT/DYNEXIST", 2, 0, 0, 1}, {"MIX/CHAN/DYNEXIST", PARTNER1, 2, 0, 1},
         {"MIX/CHAN/DYNEXIST", PARTNER2, 2, 0, 1}, {"WORK/CHAN/DYNEXIST", 2, 2, 0, 1}}},
      {"shading of band 2 through the band map (strip 1 shows band 1 first)",
       {"MIX/CHAN/EQSHADE", THECHANNEL, 2},
       3,
       SRC_GRC,
       FRESH,
       V{{"WORK/CHAN/EQSHADE", 0, 1}, {"WORK/CHAN/EQSHADE", 0, 2}, {"WORK/CHAN/EQSHADE", 1, 0},
         {"WORK/CHAN/EQSHADE", 1, 1}, {"WORK/CHAN/EQSHADE", 2, 0}, {"SELECT/EQSHADE", 1}},
       V{{"WORK/CHAN/EQSHADE", 0, 0, 0, 3}, {"SELECT/EQSHADE", 2, 0, 0, 3}},
       [this] { object("WORK/CHAN/EQLOSHELF", 1)->storevalue(1); },
       [this] { object("WORK/CHAN/EQLOSHELF", 1)->storevalue(0); }},
      {"aux existence re-applies the strips' send lamps as they are",
       {"MIX/CHAN/AUXEXIST", THECHANNEL},
       1,
       SRC_GRC,
       FROMSTRIP0,
       V{{"WORK/CHAN/AUX/SEL", 0, 3}, {"WORK/CHAN/AUX/SEL", 2, 3}, {"WORK/CHAN/AUX/AUXON", 2},
         {"SELECT/AUXEXIST"}, {"WORK/CHAN/AUXEXIST", 1}},
       V{{"WORK/CHAN/AUX/SEL", 1, 0}, {"WORK/CHAN/AUX/SEL", 1, 8}, {"WORK/CHAN/AUX/ON", 1, 5},
         {"WORK/CHAN/AUX/AUXON", 1}}},
  };
  // The rows share one fixture and run in table order, so a row that alters roles, group flags or
  // the shelf setting needs its undo. The key row after the one that clears groupflags[2], for
  // example, has to find GROUPFLAG_EXTERNAL set again: its partners must stay unchanged because of
  // the source, not because of the flag.
  for (const SPREADCASE& c : cases) run(c);
}

// Flags travel a shorter way than values: to the strips showing the channel and to SELECT, but not
// to the group. The objects start with flag 1, so a 0 proves arrival and a remaining 1 proves that
// nothing came.
TEST_F(EQDYN, FlagsOfTheKnobsReachTheKnobRowsAndSelect) {
  // usework() names strip 1 as the place the change came from, which is why strip 0 takes the 0
  // while strip 1 keeps its 1.
  object("MIX/CHAN/EQBAND/Q", THECHANNEL, 1)->setflag(0, CHANGE_ORIGIN(3).usework(object("WORK/CHAN", 1)), SRC_UI);
  EXPECT_EQ(object("WORK/CHAN/EQBANDK/Q", 0, 1)->flag, 0);
  EXPECT_EQ(object("WORK/CHAN/EQBANDK/Q", 1, 1)->flag, 1);  // the origin's strip
  EXPECT_EQ(object("SELECT/EQBAND/Q", 1)->flag, 0);
  EXPECT_EQ(object("MIX/CHAN/EQBAND/Q", PARTNER1, 1)->flag, 1);  // no group for flags

  object("MIX/CHAN/DYN/ON", THECHANNEL, 2)->setflag(0, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("WORK/CHAN/DYNK/ON", 0, 2)->flag, 0);
  EXPECT_EQ(object("SELECT/DYN/ON", 2)->flag, 0);
  // The indices here are channel, band and parameter. The strip's row replaces the channel by the
  // strip number and SELECT drops it, so (THECHANNEL, 2, 3) becomes (1, 2, 3) and (2, 3).
  object("MIX/CHAN/DYN/PARM", THECHANNEL, 2, 3)->setflag(0, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("WORK/CHAN/DYNK/PARM", 1, 2, 3)->flag, 0);
  EXPECT_EQ(object("SELECT/DYN/PARM", 2, 3)->flag, 0);

  // The aux existence's flag goes to the strips' and SELECT's AUXEXIST.
  object("MIX/CHAN/AUXEXIST", THECHANNEL)->setflag(0, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("WORK/CHAN/AUXEXIST", 0)->flag, 0);
  EXPECT_EQ(object("SELECT/AUXEXIST")->flag, 0);
  // Strip 2 shows PARTNER1, not this channel, so its flag keeps the starting 1.
  EXPECT_EQ(object("WORK/CHAN/AUXEXIST", 2)->flag, 1);
  // It reaches SELECT also when the change came from the selected-channel section; the
  // strips still follow the work-strip rule.
  object("MIX/CHAN/AUXEXIST", THECHANNEL)->setflag(5, CHANGE_ORIGIN(3).nopropagate(), SRC_UI);
  // 5 differs from the 0 written just before, so this cannot pass on the earlier flag.
  EXPECT_EQ(object("SELECT/AUXEXIST")->flag, 5);
  EXPECT_EQ(object("WORK/CHAN/AUXEXIST", 0)->flag, 5);
  // An EQ knob's flag from there stays off SELECT.
  object("MIX/CHAN/EQBAND/Q", THECHANNEL, 1)->setflag(5, CHANGE_ORIGIN(3).nopropagate(), SRC_UI);
  // The 0 dates from the first setflag of this test; had the new flag come through, it would read
  // 5.
  EXPECT_EQ(object("SELECT/EQBAND/Q", 1)->flag, 0);
  EXPECT_EQ(object("WORK/CHAN/EQBANDK/Q", 0, 1)->flag, 5);
}

// An automation mode set on a dynamics key is copied to the same band of SELECT, while the strip's
// mode lamps are worked out again from the fader's mode.
TEST_F(EQDYN, DynamicsOnModeReachesSelectAndTheStripLamps) {
  // The fader gets a mode other than the one set on the key below, so that the lamp check can tell
  // which of the two the lamps follow.
  object("MIX/CHAN/LEVEL", THECHANNEL)->automode = AUTOMODE_READ;
  // The sentinel makes the refresh visible: a lamp that was not written again would still hold it.
  object("WORK/CHAN/ATM", 0, 1)->storevalue(SENTINEL);
  object("MIX/CHAN/DYN/ON", THECHANNEL, 1)->setautomode(AUTOMODE_TOUCH, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("SELECT/DYN/ON", 1)->automode, AUTOMODE_TOUCH);
  EXPECT_EQ(object("SELECT/DYN/ON", 0)->automode, AUTOMODE_OFF);
  EXPECT_EQ(value("WORK/CHAN/ATM", 0, 1), 1);  // the lamps show the fader's mode (Read)
  // The mode stays with the channel it was set on; group partners keep theirs.
  EXPECT_EQ(object("MIX/CHAN/DYN/ON", PARTNER1, 1)->automode, AUTOMODE_OFF);
}

TEST_F(EQDYN, TouchingAnEqControlSwitchesAutoTouchOnAndTouchesTheGroup) {
  // The unary plus turns the lambda into a plain function pointer. That works only without
  // captures, which is why touchnow lives at namespace scope and not in the test.
  settouchclock(+[]() -> int64_t { return touchnow; });
  // The injected clock stands still until the test moves it, so the press and the release get
  // known, separate times.
  touchnow = 1000 * perffrequency;
  AOBJECT* knob = object("MIX/CHAN/EQBAND/GAIN", THECHANNEL, 1);
  // One touch from the user interface has two effects checked below: auto-touch goes on together
  // with its lamp, and the same band is touched across the EQ key's group.
  knob->changetouch(1, SRC_UI);
  EXPECT_EQ(consolestate.autotouch, 1);
  EXPECT_EQ(value("MONLOWER/ATOUCH/LED"), 1);
  for (int c : {THECHANNEL, PARTNER1, PARTNER2}) {
    EXPECT_EQ(object("MIX/CHAN/EQBAND/GAIN", c, 1)->touched, 1) << c;
    // Band 2 is the neighbour of the touched band 1; the group takes over the band as well as the
    // member.
    EXPECT_EQ(object("MIX/CHAN/EQBAND/GAIN", c, 2)->touched, 0) << c;
  }
  EXPECT_EQ(object("MIX/CHAN/EQBAND/GAIN", OTHERCHANNEL, 1)->touched, 0);
  // Time has to pass between press and release, and with the injected clock only this line makes
  // it pass.
  touchnow += perffrequency;
  // The release takes the same way as the press, so no partner may be left touched.
  knob->changetouch(0, SRC_UI);
  for (int c : {THECHANNEL, PARTNER1, PARTNER2}) {
    EXPECT_EQ(object("MIX/CHAN/EQBAND/GAIN", c, 1)->touched, 0) << c;
  }

  // The EQ key's touch follows its own group; the band on key its EQ key's group.
  object("MIX/CHAN/EQON", THECHANNEL)->changetouch(1, SRC_UI);
  EXPECT_EQ(object("MIX/CHAN/EQON", PARTNER2)->touched, 1);
  object("MIX/CHAN/EQBAND/ON", THECHANNEL, 3)->changetouch(1, SRC_UI);
  EXPECT_EQ(object("MIX/CHAN/EQBAND/ON", PARTNER1, 3)->touched, 1);
  // The engine's touch reaches no group that does not follow the engine.
  object("MIX/CHAN/EQBAND/Q", THECHANNEL, 0)->changetouch(1, SRC_EXTERN);
  // The same band would be touched on PARTNER1 had the source been SRC_UI, as the gain knob showed
  // above; only the source makes the difference here.
  EXPECT_EQ(object("MIX/CHAN/EQBAND/Q", PARTNER1, 0)->touched, 0);
}

// Touches on a dynamics parameter spread differently from its values: a value also goes to the
// group partners, a touch only to the linked bands of the same channel.
TEST_F(EQDYN, ALinkedDynamicsTouchReachesTheLinkedBandsOnly) {
  // Auto-touch is forced off first, so that the last check proves this touch did not switch it on.
  consolestate.setautotouch(false);
  object("MIX/CHAN/DYN/PARM", THECHANNEL, 0, 2)->changetouch(1, SRC_UI);
  EXPECT_EQ(object("MIX/CHAN/DYN/PARM", THECHANNEL, 1, 2)->touched, 1);
  EXPECT_EQ(object("MIX/CHAN/DYN/PARM", THECHANNEL, 2, 2)->touched, 1);
  // The link mask is 0b110, as in the table row for the dynamics parameter: bits 1 and 2 are set,
  // so bands 1 and 2 follow band 0 and band 3 does not.
  EXPECT_EQ(object("MIX/CHAN/DYN/PARM", THECHANNEL, 3, 2)->touched, 0);
  EXPECT_EQ(object("MIX/CHAN/DYN/PARM", PARTNER1, 0, 2)->touched, 0);  // no group
  EXPECT_EQ(consolestate.autotouch, 0);                               // no auto-touch
}

// A recall must leave the member touched as well as changed, for an EQ knob and for a dynamics key
// alike.
TEST_F(EQDYN, RecallTouchesThenChanges) {
  AOBJECT* gain = object("MIX/CHAN/EQBAND/GAIN", THECHANNEL, 0);
  gain->recall(channel(THECHANNEL), 33);
  EXPECT_EQ(gain->touched, 1);
  EXPECT_EQ(gain->getvalue(), 33);
  // The strip's knob row holds 33 too, so the recalled value went through the normal spreading and
  // was not merely stored in the channel.
  EXPECT_EQ(value("WORK/CHAN/EQBANDK/GAIN", 1, 0), 33);
  AOBJECT* dyn = object("MIX/CHAN/DYN/ON", THECHANNEL, 0);
  dyn->recall(channel(THECHANNEL), 1);
  EXPECT_EQ(dyn->touched, 1);
  EXPECT_EQ(dyn->getvalue(), 1);
}

}  // namespace
