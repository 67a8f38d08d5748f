// Channel mirroring: a channel member's change reaching every strip and SELECT that show the
// channel once and never back where it came from; the copies of a channel into work strips,
// recorder strips and its mic pre-amp.
#include <string>

#include "mirrorfixture.h"
#include "config/valuetable.h"
#include "foundation/records.h"
#include "objects/channels.h"
#include "objects/keys.h"
#include "objects/lamps.h"
#include "objects/mirror.h"
#include "objects/casts.h"

namespace {

// Builds the member list as text, so the same function can fill both the MIX and the BUS section
// of the tree. Whatever is left out when full is false is what the bus tests rely on being absent:
// sends, dynamics, mic, solo, arm and meter.
std::string channelbody(bool full) {
  std::string text;
  for (const char* m : {"SEL", "MEMSTATE", "INUSE", "RELIND", "CURRENT", "LOCKED", "ON", "LEVEL"}) {
    text += "   OBJECT " + std::string(m) + "\n";
  }
  if (full) {
    text +=
        "   OBJECT SOLO\n   OBJECT ARM\n   OBJECT PHASE\n   OBJECT METER\n"
        "   SECTION MIC {\n    OBJECT IPHASE\n    OBJECT ANALGAIN\n    OBJECT PHANTOM\n"
        "    OBJECT TRIM\n    OBJECT INAME\n   }\n"
        "   SECTION DYN ( count=1 ) {\n    OBJECT ON\n    OBJECT PARM ( count=2 )\n   }\n"
        "   OBJECT CURAUX\n   OBJECT CURAUXBANK\n"
        "   SECTION AUXSEND ( count=3 ) {\n    OBJECT ON\n    OBJECT LEVEL\n    OBJECT PRE\n   }\n";
  }
  return text;
}

// Three work strips, two recorder sections of four strips, four ordinary channels (the
// full set of members), two bus channels (the required members only), SELECT, the group
// keys and two hardware input channels.
std::string mirrortree() {
  // The counts are unequal on purpose of the checks below. A work strip has two DYNK bands against
  // one DYN band in a channel, and four LEVELS and six AUX/ON elements against three sends. The
  // surplus elements show whether a copy clears what the channel cannot fill, so evening out these
  // counts would empty those checks.
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=3 ) {\n"
         "   OBJECT SELTYPE\n   OBJECT SELNO\n   OBJECT INUSE\n   OBJECT LOCKED\n"
         "   OBJECT BAME ( count=4 )\n   OBJECT PICTURE\n   OBJECT ON\n   OBJECT SOLO\n"
         "   OBJECT ARM\n   OBJECT LEVEL ( range=1024 )\n   OBJECT FADERTOUCH\n"
         "   OBJECT SFTYPE\n   OBJECT XPAN\n   OBJECT ATM ( count=2 )\n"
         "   OBJECT METER\n   OBJECT PEAK\n   OBJECT PEAKDB\n   OBJECT OVERLOAD\n"
         "   SECTION MIC {\n    OBJECT IPHASE\n    OBJECT ANALGAIN\n    OBJECT PHANTOM\n"
         "    OBJECT PHASE\n    OBJECT TRIM\n   }\n"
         "   SECTION DYNK ( count=2 ) {\n    OBJECT ON\n    OBJECT PARM ( count=2 )\n   }\n"
         "   OBJECT DYNEXIST ( count=2 )\n   OBJECT INJECT\n"
         "   SECTION AUX {\n    OBJECT AUXSEL\n    OBJECT AUXBANK\n    OBJECT AUXLEVEL\n"
         "    OBJECT AUXON\n    OBJECT AUXPRE\n    OBJECT AUXINPL\n    OBJECT SEL ( count=9 )\n"
         "    OBJECT ON ( count=6 )\n    OBJECT LEVELS ( count=4 )\n    OBJECT PRES ( count=4 )\n"
         "   }\n"
         "  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=4 ) {\n"
         "   OBJECT SEL\n   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n   OBJECT SOLO\n"
         "   OBJECT NAME\n   OBJECT METER\n   OBJECT OVERLOAD\n   OBJECT AUXON\n"
         "   OBJECT DYNON\n   OBJECT GRPINDIC\n  }\n }\n"
         " SECTION SELECT {\n  OBJECT ON\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=4 ) {\n" + channelbody(true) + "  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=2 ) {\n" + channelbody(false) + "  }\n }\n"
         " SECTION MONLOWER {\n  SECTION GROUP {\n   OBJECT SUB\n  }\n }\n"
         " SECTION INPUT {\n  SECTION CHAN ( count=2 ) {\n   OBJECT IPHASE\n"
         "   OBJECT ANALGAIN\n   OBJECT PHANTOM\n   OBJECT INAME\n  }\n }\n"
         "}\n";
}

// Fixture that gives each test a freshly built tree plus console state in which no work strip
// shows a channel, no channel is selected and no group has a head. Tests then call show() and set
// selchan for just the links they need.
class MIRRORTEST : public MIRRORTREE {
 protected:
  void SetUp() override {
    MIRRORTREE::SetUp();
    // A fatal failure here makes the test framework skip the test body, so no test looks up
    // objects in a tree that was not built.
    ASSERT_TRUE(build(mirrortree()));
    for (int i = 0; i < 3; i++) show(i, CHANTYPE_NONE, -1);
    consolestate.selchan = {-1, 0};
    // Section 0 shows ordinary channels and section 1 mix buses, both from the start, so channel n
    // appears on ORV strip (0, n). The expectations on ORV/CHAN below depend on this.
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    // The group test ends with slot 5 still pointing at one of its objects, so the heads are
    // emptied before a test starts.
    for (AOBJECT*& head : consolestate.groupheads) head = nullptr;
  }
  // Work strip i shows (type, number).
  void show(int i, int type, int number) {
    // Sets the strip's channel reference with storevalue, which writes the value without mirroring
    // it to other strips. SELNO counts from one: channel 2 is stored as 3, and number -1 becomes
    // 0, meaning no channel.
    object("WORK/CHAN/SELTYPE", i)->storevalue(type);
    object("WORK/CHAN/SELNO", i)->storevalue(number + 1);
  }
  // The cast yields null if the object found is not a channel, so a wrong path shows up as a null
  // argument to the copy functions.
  AOBJECT_CHAN* mix(int n) { return dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", n)); }
  AOBJECT_CHAN* bus(int n) { return dynamic_cast<AOBJECT_CHAN*>(object("BUS/CHAN", n)); }
};

// ---- Mirroring ----

// Channel 2 shown on work strips 0 and 2, on recorder strip 2 of section 0 and (when
// selected) in SELECT; strip 1 shows channel 1; section 1 shows buses.
TEST_F(MIRRORTEST, ChannelMemberReachesTheStripsAndSelectThatShowIt) {
  // One row per condition that can stop the mirroring. Strip 1 and the recorder strips have no
  // column because their expected values are the same in all four rows.
  struct CASE {
    const char* name;
    int sel;           // the channel's SEL
    bool selected;     // channel 2 is the selected channel
    bool fromselect;   // the origin came from SELECT (nopropagate)
    int work;          // expected work strips 0 and 2
    int select;        // expected SELECT/ON
  };
  const CASE cases[] = {
      {"all", 1, true, false, 1, 1},
      {"SEL off: work strips keep", 0, true, false, 0, 1},
      {"not selected: SELECT keeps", 1, false, false, 1, 0},
      {"from SELECT: not copied back", 1, true, true, 1, 0},
  };
  // Each pass writes all targets back to 0 first; otherwise a 1 left by the previous row would
  // pass for a copy made in this one.
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; i++) object("WORK/CHAN/ON", i)->storevalue(0);
    for (int s = 0; s < 2; s++) {
      for (int i = 0; i < 4; i++) object("ORV/CHAN/ON", s, i)->storevalue(0);
    }
    object("SELECT/ON")->storevalue(0);
    object("MIX/CHAN/ON", 2)->storevalue(0);
    show(0, CHANTYPE_CHANNEL, 2);
    show(1, CHANTYPE_CHANNEL, 1);
    show(2, CHANTYPE_CHANNEL, 2);
    // SEL gates the work strips alone. With SEL at 0 they stay at 0, while the recorder strip and
    // SELECT still receive the 1.
    object("MIX/CHAN/SEL", 2)->storevalue(c.sel);
    consolestate.selchan = c.selected ? CHANREF{2, CHANTYPE_CHANNEL} : CHANREF{-1, 0};

    CHANGE_ORIGIN origin(3);
    // nopropagate() returns the altered origin, so the result has to be assigned. It holds back
    // the copy into SELECT but not the copies into the work and recorder strips.
    if (c.fromselect) origin = origin.nopropagate();
    EXPECT_TRUE(object("MIX/CHAN/ON", 2)->setvalue(1, origin, SRC_INTERN));

    EXPECT_EQ(value("MIX/CHAN/ON", 2), 1);
    EXPECT_EQ(value("WORK/CHAN/ON", 0), c.work);
    EXPECT_EQ(value("WORK/CHAN/ON", 1), 0);
    EXPECT_EQ(value("WORK/CHAN/ON", 2), c.work);
    // Expected in all rows, including the one with SEL off: the recorder strip follows its bank,
    // not SEL or the selection.
    EXPECT_EQ(value("ORV/CHAN/ON", 0, 2), 1);
    for (int i = 0; i < 4; i++) {
      if (i != 2) {
        EXPECT_EQ(value("ORV/CHAN/ON", 0, i), 0) << i;
      }
      EXPECT_EQ(value("ORV/CHAN/ON", 1, i), 0) << i;
    }
    EXPECT_EQ(value("SELECT/ON"), c.select);
  }
}

// A user change on a strip goes first to the channel the strip shows, and from there to the other
// strip, the recorder strip and SELECT. The second half calls the channel directly with usework(),
// which names the strip to be skipped, to show that the skip works for either strip.
TEST_F(MIRRORTEST, ChangeOnAWorkStripReachesTheChannelAndTheOthersButNotBack) {
  show(0, CHANTYPE_CHANNEL, 2);
  show(2, CHANTYPE_CHANNEL, 2);
  object("MIX/CHAN/SEL", 2)->storevalue(1);
  consolestate.selchan = {2, CHANTYPE_CHANNEL};

  EXPECT_TRUE(object("WORK/CHAN/ON", 0)->change(1, SRC_UI));
  EXPECT_EQ(value("MIX/CHAN/ON", 2), 1);
  EXPECT_EQ(value("WORK/CHAN/ON", 2), 1);
  EXPECT_EQ(value("SELECT/ON"), 1);
  EXPECT_EQ(value("ORV/CHAN/ON", 0, 2), 1);

  // The channel's copy skips the strip the change came through: that strip keeps a value
  // the copy would have overwritten.
  AOBJECT* w0 = object("WORK/CHAN/ON", 0);
  w0->storevalue(0);
  EXPECT_TRUE(object("MIX/CHAN/ON", 2)
                  ->setvalue(0, CHANGE_ORIGIN(3).usework(object("WORK/CHAN", 2)), SRC_UI));
  EXPECT_EQ(value("WORK/CHAN/ON", 2), 1);
  EXPECT_EQ(value("WORK/CHAN/ON", 0), 0);
  // The previous call left the channel at 0. It is put back to 1 so that the next setvalue(0) is a
  // real change again.
  object("MIX/CHAN/ON", 2)->storevalue(1);
  // 7 is a marker that the mirrored value 0 cannot be confused with: if strip 0 were not skipped
  // it would read 0 afterwards.
  w0->storevalue(7);
  EXPECT_TRUE(object("MIX/CHAN/ON", 2)->setvalue(0, CHANGE_ORIGIN(3).usework(object("WORK/CHAN", 0)), SRC_UI));
  EXPECT_EQ(value("WORK/CHAN/ON", 0), 7);
  EXPECT_EQ(value("WORK/CHAN/ON", 2), 0);
}

// SELECT finds its target through selchan, so the change lands on channel 3 and is then mirrored
// to work strip 1 and recorder strip 3 as if it had started at the channel. With selchan at -1
// there is no target and the channel keeps its earlier 1.
TEST_F(MIRRORTEST, ChangeOnSelectReachesTheSelectedChannelAndItsStrips) {
  show(1, CHANTYPE_CHANNEL, 3);
  object("MIX/CHAN/SEL", 3)->storevalue(1);
  consolestate.selchan = {3, CHANTYPE_CHANNEL};
  EXPECT_TRUE(object("SELECT/ON")->change(1, SRC_UI));
  EXPECT_EQ(value("MIX/CHAN/ON", 3), 1);
  EXPECT_EQ(value("WORK/CHAN/ON", 1), 1);
  EXPECT_EQ(value("ORV/CHAN/ON", 0, 3), 1);

  // Nothing selected: SELECT alone changes.
  consolestate.selchan = {-1, 0};
  EXPECT_TRUE(object("SELECT/ON")->change(0, SRC_UI));
  EXPECT_EQ(value("SELECT/ON"), 0);
  EXPECT_EQ(value("MIX/CHAN/ON", 3), 1);
}

// Whether the rest of a group follows depends on the source of the change: SRC_UI, SRC_INTERN and
// SRC_GRC carry over, SRC_COPY and SRC_RECALL do not. While MONLOWER/GROUP/SUB is pressed, even a
// SRC_UI change stays with its own member.
TEST_F(MIRRORTEST, GroupMembersFollowOnlyUserChangesWhileFollowingIsOn) {
  AOBJECT* on0 = object("MIX/CHAN/ON", 0);
  AOBJECT* on1 = object("MIX/CHAN/ON", 1);
  AOBJECT* on3 = object("MIX/CHAN/ON", 3);
  // Membership is held in three places that must agree: the group number on each object, the
  // nextingroup links and the head in groupheads under that same number.
  on0->group = on1->group = on3->group = 5;
  on0->nextingroup = on1;
  on1->nextingroup = on3;
  on3->nextingroup = on0;  // a ring through the head
  consolestate.groupheads[5] = on0;
  struct CASE {
    CHANGE_SOURCE source;
    int sub;
    int followers;
  };
  for (CASE c : {CASE{SRC_UI, 0, 1}, CASE{SRC_INTERN, 0, 1}, CASE{SRC_GRC, 0, 1},
                 CASE{SRC_COPY, 0, 0}, CASE{SRC_RECALL, 0, 0}, CASE{SRC_UI, 1, 0}}) {
    SCOPED_TRACE(c.source);
    for (AOBJECT* o : {on0, on1, on3}) o->storevalue(0);
    // Writes the pressed state straight into the switch, so none of the key's own press handling
    // runs in between.
    toswitch(object("MONLOWER/GROUP/SUB"))->pressed = static_cast<uint8_t>(c.sub);
    // The change starts at the middle member, not at the head, so the walk has to go round the
    // ring to reach both on3 and on0.
    on1->change(1, c.source);
    EXPECT_EQ(on1->getvalue(), 1);
    EXPECT_EQ(on0->getvalue(), c.followers);
    EXPECT_EQ(on3->getvalue(), c.followers);
  }
  for (AOBJECT* o : {on0, on1, on3}) o->nextingroup = nullptr;
}

// A counterpart is found by taking the object's path below one root and following the same
// keywords and indices below another. Send 2 of channel 1 therefore maps to send 2 of channel 3:
// the channel index changes, the send index stays. The result is null when the object is not below
// the first root or the second root lacks the path, so callers must check it.
TEST_F(MIRRORTEST, CounterpartFollowsKeywordsAndIndicesAndGivesNullWhenAbsent) {
  AOBJECT* send = object("MIX/CHAN/AUXSEND/ON", 1, 2);
  EXPECT_EQ(mirrorcounterpart(object("MIX/CHAN/ON", 1), mix(1), object("WORK/CHAN", 0)),
            object("WORK/CHAN/ON", 0));
  EXPECT_EQ(mirrorcounterpart(send, mix(1), mix(3)), object("MIX/CHAN/AUXSEND/ON", 3, 2));
  EXPECT_EQ(mirrorcounterpart(send, mix(1), bus(0)), nullptr);      // buses have no sends
  EXPECT_EQ(mirrorcounterpart(send, mix(2), mix(3)), nullptr);      // not below mix 2
  // The owner is the channel an object lies under, found here from two levels down. A work strip
  // is no channel, so its members have no owner.
  EXPECT_EQ(mirrorowner(send), mix(1));
  EXPECT_EQ(mirrorowner(object("WORK/CHAN/ON", 0)), nullptr);
}

// ---- Copies ----

TEST_F(MIRRORTEST, CopyOfABusChannelClearsWhatTheBusLacks) {
  show(1, CHANTYPE_MIXBUS, 1);
  // These members have no source in a bus. They are set to nonzero first, so a 0 afterwards proves
  // that the copy wrote them and did not merely pass over a missing counterpart.
  const char* cleared[] = {"WORK/CHAN/AUX/AUXLEVEL", "WORK/CHAN/AUX/AUXON", "WORK/CHAN/AUX/AUXPRE",
                           "WORK/CHAN/ARM", "WORK/CHAN/SOLO", "WORK/CHAN/MIC/IPHASE",
                           "WORK/CHAN/MIC/ANALGAIN", "WORK/CHAN/MIC/PHASE", "WORK/CHAN/MIC/TRIM"};
  for (const char* p : cleared) object(p, 1)->storevalue(1);
  for (int i = 0; i < 4; i++) {
    object("WORK/CHAN/AUX/LEVELS", 1, i)->storevalue(3);
    object("WORK/CHAN/AUX/PRES", 1, i)->storevalue(1);
    object("WORK/CHAN/AUX/ON", 1, i)->storevalue(1);
  }
  for (int i = 0; i < 2; i++) {
    object("WORK/CHAN/DYNK/ON", 1, i)->storevalue(1);
    object("WORK/CHAN/DYNK/PARM", 1, i, 1)->storevalue(5);
    object("WORK/CHAN/DYNEXIST", 1, i)->storevalue(1);
  }
  object("BUS/CHAN/ON", 1)->storevalue(1);
  object("BUS/CHAN/LEVEL", 1)->storevalue(300);
  object("BUS/CHAN/INUSE", 1)->storevalue(1);

  copytowork(bus(1), object("WORK/CHAN", 1));

  for (const char* p : cleared) EXPECT_EQ(value(p, 1), 0) << p;
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(value("WORK/CHAN/AUX/LEVELS", 1, i), 0) << i;
    EXPECT_EQ(value("WORK/CHAN/AUX/PRES", 1, i), 0) << i;
    EXPECT_EQ(value("WORK/CHAN/AUX/ON", 1, i), 0) << i;
  }
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(value("WORK/CHAN/DYNK/ON", 1, i), 0);
    EXPECT_EQ(value("WORK/CHAN/DYNK/PARM", 1, i, 1), 0);
    EXPECT_EQ(value("WORK/CHAN/DYNEXIST", 1, i), 0);
  }
  // Element 0 of BAME is 1 for this mix bus; the copy of an ordinary channel in the next test
  // leaves the same element at 0.
  const int bame[4] = {1, 0, 0, 0};
  for (int i = 0; i < 4; i++) EXPECT_EQ(value("WORK/CHAN/BAME", 1, i), bame[i]) << i;
  EXPECT_EQ(value("WORK/CHAN/ON", 1), 1);
  EXPECT_EQ(value("WORK/CHAN/INUSE", 1), 1);
  EXPECT_EQ(value("WORK/CHAN/LEVEL", 1), 300);
  EXPECT_EQ(value("WORK/CHAN/SFTYPE", 1), 13);
  // The copy does not travel back into the channel.
  EXPECT_EQ(value("BUS/CHAN/ON", 1), 1);
}

// The channel's DYN section feeds the strip's DYNK, so these members are matched band by band and
// not by an equal path. Band 1 of the strip is preset to 1 because the channel has no such band,
// and a stale lamp would otherwise stay lit.
TEST_F(MIRRORTEST, CopyOfAChannelTakesItsDynamicsAndMicAndClearsBandsBeyondIt) {
  show(0, CHANTYPE_CHANNEL, 0);
  object("MIX/CHAN/DYN/ON", 0, 0)->storevalue(1);
  object("MIX/CHAN/DYN/PARM", 0, 0, 1)->storevalue(9);
  object("MIX/CHAN/MIC/ANALGAIN", 0)->storevalue(4);
  object("WORK/CHAN/DYNK/ON", 0, 1)->storevalue(1);
  copytowork(mix(0), object("WORK/CHAN", 0));
  EXPECT_EQ(value("WORK/CHAN/DYNK/ON", 0, 0), 1);
  EXPECT_EQ(value("WORK/CHAN/DYNK/PARM", 0, 0, 1), 9);
  EXPECT_EQ(value("WORK/CHAN/DYNK/ON", 0, 1), 0);  // the channel has one band
  EXPECT_EQ(value("WORK/CHAN/MIC/ANALGAIN", 0), 4);
  EXPECT_EQ(value("WORK/CHAN/BAME", 0, 0), 0);
}

TEST_F(MIRRORTEST, AuxBankOptionLightsTheSendInItsBankAndTheBankLamp) {
  // The option is shared beyond this test, so it is saved here and put back straight after the one
  // copy that needs it. The second half expects it off and relies on the saved value for that.
  const uint8_t saved = consoleoptions.aux18;
  show(0, CHANTYPE_CHANNEL, 1);
  object("MIX/CHAN/CURAUX", 1)->storevalue(13);
  object("MIX/CHAN/CURAUXBANK", 1)->storevalue(2);
  consoleoptions.aux18 = 1;
  copytowork(mix(1), object("WORK/CHAN", 0));
  consoleoptions.aux18 = saved;
  for (int i = 0; i < 9; i++) {
    // CURAUX 13 in bank 2, with six sends to a bank: 13 - 2 * 6 = 1 lights element 1 for the send,
    // and 6 + 2 = 8 lights element 8 for the bank.
    EXPECT_EQ(value("WORK/CHAN/AUX/SEL", 0, i), i == 1 || i == 8 ? 1 : 0) << i;
  }
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXSEL", 0), 13);
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXBANK", 0), 2);
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXLEVEL", 0), 0);  // the channel has three sends

  // Without the option: no bank, the shown send's state and every send's position.
  object("MIX/CHAN/CURAUX", 1)->storevalue(2);
  object("MIX/CHAN/AUXSEND/LEVEL", 1, 2)->storevalue(77);
  object("MIX/CHAN/AUXSEND/ON", 1, 2)->storevalue(1);
  // Send 0 is not the shown send, so its PRE arriving in PRES shows that the rows cover the
  // channel's other sends as well.
  object("MIX/CHAN/AUXSEND/PRE", 1, 0)->storevalue(1);
  copytowork(mix(1), object("WORK/CHAN", 0));
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXBANK", 0), 0);
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXLEVEL", 0), 77);
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXON", 0), 1);
  const int sel[9] = {0, 0, 1, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 9; i++) EXPECT_EQ(value("WORK/CHAN/AUX/SEL", 0, i), sel[i]) << i;
  // The channel has sends 0 to 2. Element 3 here, and elements 3 to 5 of the row below, have no
  // send behind them and must read 0.
  const int levels[4] = {0, 0, 77, 0};
  const int on[6] = {0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 4; i++) EXPECT_EQ(value("WORK/CHAN/AUX/LEVELS", 0, i), levels[i]) << i;
  for (int i = 0; i < 6; i++) EXPECT_EQ(value("WORK/CHAN/AUX/ON", 0, i), on[i]) << i;
  EXPECT_EQ(value("WORK/CHAN/AUX/PRES", 0, 0), 1);

  // An injected strip keeps its own send choice.
  object("WORK/CHAN/INJECT", 0)->storevalue(1);
  // The strip's choice of send 0 differs from the channel's CURAUX of 2. After the copy AUXSEL is
  // still 0, and AUXLEVEL shows the level of send 0, which is 0, in place of the 77 of send 2.
  object("WORK/CHAN/AUX/AUXSEL", 0)->storevalue(0);
  copytowork(mix(1), object("WORK/CHAN", 0));
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXSEL", 0), 0);
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXLEVEL", 0), 0);
}

TEST_F(MIRRORTEST, MeterCopyGivesPositionsInTheStripMetersTable) {
  VALUETABLE table("meter", 4);
  // Meter values are held as decibels plus 200, while the table holds plain decibels. The stored
  // 170 is -30 dB, which lies between -40 and -20 and gives the lower position, 1. The peak2 of
  // 190 is -10 dB and gives position 2. PEAKDB takes peak1 unconverted, as 205.
  const double db[4] = {-60, -40, -20, 0};
  for (int i = 0; i < 4; i++) table.values[i] = db[i];
  AOBJECT* wmeter = object("WORK/CHAN/METER", 0);
  ASSERT_NE(tometer(wmeter), nullptr);
  wmeter->table = &table;
  AOBJECT_METER* cm = tometer(object("MIX/CHAN/METER", 1));
  ASSERT_NE(cm, nullptr);
  cm->storevalue(200 - 30);
  cm->peak2 = 200 - 10;
  cm->peak1 = 200 + 5;
  copytowork(mix(1), object("WORK/CHAN", 0));
  // The table is a local variable while the meter belongs to the tree, so the pointer is removed
  // before the table goes out of scope.
  wmeter->table = nullptr;
  EXPECT_EQ(value("WORK/CHAN/METER", 0), 1);
  EXPECT_EQ(tometer(wmeter)->peak2, 2);
  EXPECT_EQ(value("WORK/CHAN/PEAK", 0), 2);
  EXPECT_EQ(value("WORK/CHAN/PEAKDB", 0), 205);
  EXPECT_EQ(value("WORK/CHAN/OVERLOAD", 0), 3);

  // A bus without a meter leaves the strip meter alone.
  object("WORK/CHAN/PEAKDB", 0)->storevalue(9);
  copytowork(bus(0), object("WORK/CHAN", 0));
  EXPECT_EQ(value("WORK/CHAN/PEAKDB", 0), 9);
}

// While FADERTOUCH is set the copy runs the other way for the level: the strip's 700 goes into the
// channel, so a fader under the user's hand is not pulled to 100. Once it is released the
// channel's level wins again.
TEST_F(MIRRORTEST, HeldStripFaderMovesTheChannelFader) {
  show(2, CHANTYPE_CHANNEL, 1);
  object("WORK/CHAN/LEVEL", 2)->storevalue(700);
  object("MIX/CHAN/LEVEL", 1)->storevalue(100);
  object("WORK/CHAN/FADERTOUCH", 2)->storevalue(1);
  copytowork(mix(1), object("WORK/CHAN", 2));
  EXPECT_EQ(value("MIX/CHAN/LEVEL", 1), 700);
  EXPECT_EQ(value("WORK/CHAN/LEVEL", 2), 700);

  object("WORK/CHAN/FADERTOUCH", 2)->storevalue(0);
  // The held copy moved the channel to 700, equal to the strip. It is set back to 100 so that the
  // direction of the second copy can be seen.
  object("MIX/CHAN/LEVEL", 1)->storevalue(100);
  copytowork(mix(1), object("WORK/CHAN", 2));
  EXPECT_EQ(value("WORK/CHAN/LEVEL", 2), 100);
}

// Lamp 0 is lit in Write and Touch, lamp 1 in Read and Touch, and neither in Off. The function is
// given the strip alone and finds the fader through SELTYPE and SELNO, so show() has to come
// first.
TEST_F(MIRRORTEST, AutomationLampsFollowTheChannelFader) {
  struct CASE {
    int32_t mode;
    int32_t status;
    int atm0, atm1;
  };
  show(0, CHANTYPE_CHANNEL, 0);
  AOBJECT* fader = object("MIX/CHAN/LEVEL", 0);
  for (CASE c : {CASE{AUTOMODE_WRITE, 0, 1, 0}, CASE{AUTOMODE_READ, 2, 0, 1},
                 CASE{AUTOMODE_TOUCH, 3, 1, 1}, CASE{AUTOMODE_OFF, 1, 0, 0}}) {
    SCOPED_TRACE(c.mode);
    fader->automode = c.mode;
    fader->status = c.status;
    updateworkatm(object("WORK/CHAN", 0));  // two lamps only: nothing beyond them is read
    EXPECT_EQ(value("WORK/CHAN/ATM", 0, 0), c.atm0);
    EXPECT_EQ(value("WORK/CHAN/ATM", 0, 1), c.atm1);
  }
  // A strip without a channel: Isolate, no lamp lit.
  object("WORK/CHAN/ATM", 1, 0)->storevalue(1);
  updateworkatm(object("WORK/CHAN", 1));
  EXPECT_EQ(value("WORK/CHAN/ATM", 1, 0), 0);
}

// A recorder strip has single values where the channel has whole sections, so the copy packs them
// into bit masks, one bit per send or band. Sends 0 and 2 on give 1 + 4 = 5 in AUXON, and band 0
// on gives 1 in DYNON.
TEST_F(MIRRORTEST, RecorderStripCopyCarriesTheSummary) {
  object("MIX/CHAN/SEL", 1)->storevalue(1);
  object("MIX/CHAN/ON", 1)->storevalue(1);
  object("MIX/CHAN/LEVEL", 1)->storevalue(512);
  object("MIX/CHAN/AUXSEND/ON", 1, 0)->storevalue(1);
  object("MIX/CHAN/AUXSEND/ON", 1, 2)->storevalue(1);
  object("MIX/CHAN/DYN/ON", 1, 0)->storevalue(1);
  object("MIX/CHAN/LEVEL", 1)->group = 4;
  object("ORV/CHAN/METER", 0, 1)->storevalue(50);
  AOBJECT* strip = object("ORV/CHAN", 0, 1);
  copytoorvstrip(mix(1), strip);
  EXPECT_EQ(value("ORV/CHAN/SEL", 0, 1), 1);
  EXPECT_EQ(value("ORV/CHAN/ON", 0, 1), 1);
  EXPECT_EQ(value("ORV/CHAN/LEVEL", 0, 1), 512);
  EXPECT_EQ(value("ORV/CHAN/METER", 0, 1), 0);
  EXPECT_EQ(value("ORV/CHAN/AUXON", 0, 1), 0b101);
  EXPECT_EQ(value("ORV/CHAN/DYNON", 0, 1), 1);
  // GRPINDIC is the fader's group number plus one, so group 4 reads 5 and the value -1, no group,
  // reads 0.
  EXPECT_EQ(value("ORV/CHAN/GRPINDIC", 0, 1), 5);
  object("MIX/CHAN/LEVEL", 1)->group = -1;

  // A bus without sends or bands gives empty masks.
  copytoorvstrip(bus(0), object("ORV/CHAN", 1, 0));
  EXPECT_EQ(value("ORV/CHAN/AUXON", 1, 0), 0);
  EXPECT_EQ(value("ORV/CHAN/GRPINDIC", 1, 0), 0);
}

// The same call both fills and clears the mic members: a null input stands for no input assigned
// and writes zeros, so values of an earlier input do not linger. A bus has no MIC section, so for
// it the call must return without touching anything.
TEST_F(MIRRORTEST, InputCopyToMicClearsWithoutAnInputAndSkipsBuses) {
  object("INPUT/CHAN/ANALGAIN", 1)->storevalue(6);
  object("INPUT/CHAN/PHANTOM", 1)->storevalue(1);
  copyinputtomic(mix(0), object("INPUT/CHAN", 1));
  EXPECT_EQ(value("MIX/CHAN/MIC/ANALGAIN", 0), 6);
  EXPECT_EQ(value("MIX/CHAN/MIC/PHANTOM", 0), 1);

  copyinputtomic(mix(0), nullptr);
  EXPECT_EQ(value("MIX/CHAN/MIC/ANALGAIN", 0), 0);
  EXPECT_EQ(value("MIX/CHAN/MIC/PHANTOM", 0), 0);

  copyinputtomic(bus(0), object("INPUT/CHAN", 1));  // no effect, no access
}

}  // namespace
