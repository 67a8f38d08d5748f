// Selecting a channel: the copy into the selected-channel section, reselection, the parts
// that depend on the channel type and options, and selections racing on several threads.
#include <atomic>
#include <string>
#include <thread>

#include "selectfixture.h"
#include "foundation/critsect.h"
#include "objects/channel.h"
#include "objects/casts.h"
#include "objects/mirror.h"
#include "objects/selected.h"

namespace {

// Gives the object lines that both the ordinary and the bus channels of the tree take, one per
// line, so that the two sections cannot drift apart in these members.
std::string required() {
  std::string text;
  for (const char* m : {"SEL", "MEMSTATE", "INUSE", "RELIND", "CURRENT", "LOCKED", "ON", "LEVEL"}) {
    text += "   OBJECT " + std::string(m) + "\n";
  }
  return text;
}

// Ordinary channels with the members the selection copies; bus channels with the required
// members and a field only when asked.
std::string selecttree(bool busfield) {
  // Spliced into MIX/CHAN in every tree but into BUS/CHAN only when busfield is set. It ends with
  // FLDEXIST and FLDOK, so a bus without a field lacks those two objects as well.
  const std::string field =
      "   SECTION FIELD ( count=2 ) {\n    OBJECT ON\n    OBJECT TYPE\n    OBJECT XPAN\n"
      "    OBJECT YPAN\n    OBJECT DIVERGE\n    OBJECT SUB\n    OBJECT SPKRON ( count=2 )\n   }\n"
      "   OBJECT FLDEXIST\n   OBJECT FLDOK\n";
  // The counts differ on purpose between the sections: a channel has eight sends and two fields,
  // while SELECT has three send slots and a single field. The bank and stem slot tests depend on
  // SELECT showing just a part of the channel.
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=2 ) {\n   OBJECT SELTYPE\n   OBJECT SELNO\n"
         "   OBJECT FADERTOUCH\n  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  OBJECT SELCHAN\n  SECTION CHAN ( count=4 ) {\n"
         "   OBJECT SEL\n  }\n }\n"
         " SECTION SELECT {\n  OBJECT BAME ( count=4 )\n  OBJECT CHNUM\n  OBJECT CHTYPE\n"
         "  OBJECT ON\n  OBJECT ARM\n  OBJECT EQON\n  OBJECT EQGAIN\n  OBJECT SOLO\n"
         "  OBJECT AUTOMATE\n  OBJECT LEVEL\n  OBJECT FADERTOUCH\n  OBJECT INUSE\n"
         "  OBJECT EQEXIST\n  OBJECT DYNEXIST ( count=2 )\n  OBJECT FLDEXIST\n"
         "  OBJECT EQSHADE ( count=2 )\n  OBJECT ROUTE ( count=2 )\n  OBJECT CURAUX\n"
         "  OBJECT CURFLD\n  OBJECT CURFLDATM\n"
         "  SECTION MIC {\n   OBJECT PHASE\n   OBJECT ANALGAIN\n   OBJECT IPHASE\n"
         "   OBJECT TRIM\n   OBJECT PHANTOM\n  }\n"
         "  SECTION FIELD {\n   OBJECT ON\n   OBJECT TYPE\n   OBJECT XPAN\n   OBJECT YPAN\n"
         "   OBJECT DIVERGE\n   OBJECT SUB\n   OBJECT SPKRON ( count=2 )\n  }\n"
         "  SECTION EQBAND ( count=2 ) {\n   OBJECT ON\n   OBJECT GAIN\n   OBJECT FREQUENCY\n"
         "   OBJECT Q\n   OBJECT EQTYPE\n  }\n"
         "  SECTION DYN ( count=2 ) {\n   OBJECT ON\n   OBJECT PARM ( count=2 )\n  }\n"
         "  SECTION AUXSEND ( count=3 ) {\n   OBJECT BANK\n   OBJECT ON\n   OBJECT PRE\n"
         "   OBJECT LEVEL\n   OBJECT DEST\n  }\n"
         " }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=3 ) {\n" + required() +
         "   OBJECT SOLO\n   OBJECT ARM\n   OBJECT PHASE\n   OBJECT EQON\n   OBJECT EQGAIN\n"
         "   OBJECT AUTOMATE\n   OBJECT EQEXIST\n   OBJECT CUREQ\n   OBJECT EQSHADE ( count=2 )\n"
         "   SECTION EQBAND ( count=2 ) {\n    OBJECT ON\n    OBJECT EQTYPE\n    OBJECT GAIN\n"
         "    OBJECT FREQUENCY\n    OBJECT Q\n   }\n"
         "   OBJECT DYNEXIST ( count=2 )\n   OBJECT CURDYN\n"
         "   SECTION DYN ( count=2 ) {\n    OBJECT ON\n    OBJECT PARM ( count=2 )\n   }\n"
         "   OBJECT AUXEXIST\n   OBJECT CURAUX\n   OBJECT CURAUXBANK\n"
         "   SECTION AUXSEND ( count=8 ) {\n    OBJECT ON\n    OBJECT PRE\n    OBJECT LEVEL\n"
         "    OBJECT DEST\n   }\n"
         "   SECTION MIC {\n    OBJECT ANALGAIN\n    OBJECT IPHASE\n    OBJECT TRIM\n"
         "    OBJECT PHANTOM\n   }\n"
         "   OBJECT ROUTE ( count=2 )\n" + field +
         "  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=2 ) {\n" + required() +
         (busfield ? field : std::string()) + "  }\n }\n"
         "}\n";
}

// Builds the tree whose buses have no field, leaves both work strips without a channel and counts
// the insert reports that selections send to the engine. Tests reach channels by index from 0,
// while SELNO and CHNUM count from 1.
class SELECTTEST : public SELECTTREE {
 protected:
  void SetUp() override {
    SELECTTREE::SetUp();
    ASSERT_TRUE(build(selecttree(false)));
    for (int i = 0; i < 2; i++) {
      set("WORK/CHAN/SELTYPE", CHANTYPE_NONE, i);
      set("WORK/CHAN/SELNO", 0, i);
    }
    // The counter is static and outlives each test, so it starts again from 0 here.
    reports = 0;
    // The hook is a lambda without captures; it can reach the counter only because that is a
    // static member.
    selecthooks.reportinserts = [](ENGINE_IFACE*, int, int, int) { reports++; };
    // The engine is only told when one exists; any non-null handle stands for it here.
    core.engine = reinterpret_cast<ENGINE_IFACE*>(&core);
  }
  // The handle set in SetUp is only the address of core, not an engine, so it is taken away before
  // the base class tears down.
  void TearDown() override {
    core.engine = nullptr;
    SELECTTREE::TearDown();
  }
  // Atomic because the threaded test runs selections, and with them this hook, on two threads.
  static inline std::atomic<int> reports{0};
};

// Each member gets a value of its own on channel 1, so a copy from the wrong channel, band or send
// shows up as a wrong number. SELECT has no channel index: EQBAND/GAIN of channel 1, band 1 is
// read back as band 1 alone.
TEST_F(SELECTTEST, CopiesTheChannelIntoSelect) {
  set("MIX/CHAN/ON", 1, 1);
  set("MIX/CHAN/EQGAIN", 7, 1);
  set("MIX/CHAN/SOLO", 1, 1);
  set("MIX/CHAN/INUSE", 1, 1);
  set("MIX/CHAN/MIC/ANALGAIN", 33, 1);
  set("MIX/CHAN/EQBAND/GAIN", 44, 1, 1);
  set("MIX/CHAN/DYN/PARM", 5, 1, 0, 1);
  set("MIX/CHAN/AUXSEND/LEVEL", 9, 1, 2);
  set("MIX/CHAN/ROUTE", 1, 1, 1);
  set("MIX/CHAN/FIELD/XPAN", 12, 1, 0);
  set("MIX/CHAN/FIELD/TYPE", 3, 1, 0);
  // Recorder section 0 shows ordinary channels from 0: channel 1 is its strip 1.
  set("WORK/CHAN/SELTYPE", CHANTYPE_CHANNEL, 1);
  set("WORK/CHAN/SELNO", 2, 1);
  set("WORK/CHAN/FADERTOUCH", 1, 1);

  mix(1)->select(SRC_UI);

  // The state keeps the index from 0, while CHNUM shows the number from 1: index 1 becomes 2.
  EXPECT_EQ(consolestate.selchan.number, 1);
  EXPECT_EQ(consolestate.selchan.type, CHANTYPE_CHANNEL);
  EXPECT_EQ(value("SELECT/CHNUM"), 2);
  EXPECT_EQ(value("SELECT/CHTYPE"), CHANTYPE_CHANNEL);
  // An ordinary channel leaves all four at 0; selecting a bus sets the first one, as the bus test
  // below checks.
  for (int k = 0; k < 4; k++) EXPECT_EQ(value("SELECT/BAME", k), 0) << k;
  EXPECT_EQ(value("SELECT/ON"), 1);
  EXPECT_EQ(value("MIX/CHAN/ON", 1), 1);  // not handed back or changed
  EXPECT_EQ(value("SELECT/EQGAIN"), 7);
  EXPECT_EQ(value("SELECT/SOLO"), 1);
  EXPECT_EQ(value("SELECT/INUSE"), 1);
  EXPECT_EQ(value("SELECT/MIC/ANALGAIN"), 33);
  EXPECT_EQ(value("SELECT/EQBAND/GAIN", 1), 44);
  EXPECT_EQ(value("SELECT/DYN/PARM", 0, 1), 5);
  EXPECT_EQ(value("SELECT/AUXSEND/LEVEL", 2), 9);
  EXPECT_EQ(value("SELECT/ROUTE", 1), 1);
  EXPECT_EQ(value("SELECT/FIELD/XPAN"), 12);
  // MIX/CHAN has no FADERTOUCH in this tree. The touch comes from work strip 1, whose SELNO 2
  // names channel index 1.
  EXPECT_EQ(value("SELECT/FADERTOUCH"), 1);
  EXPECT_EQ(value("ORV/SELCHAN", 0), 2);
  EXPECT_EQ(value("ORV/SELCHAN", 1), 0);  // section 1 shows bus channels
  EXPECT_EQ(reports.load(), 1);
}

// SELECT is given values that differ from the channel's after the first selection. If selecting
// the same channel again copied anything, ON, CHNUM 99 or EQGAIN would change.
TEST_F(SELECTTEST, ReselectingChangesNothing) {
  mix(2)->select(SRC_UI);
  ASSERT_EQ(reports.load(), 1);
  set("SELECT/ON", 1);
  set("SELECT/CHNUM", 99);
  set("MIX/CHAN/EQGAIN", 5, 2);

  mix(2)->select(SRC_UI);
  EXPECT_EQ(value("SELECT/ON"), 1);
  EXPECT_EQ(value("SELECT/CHNUM"), 99);
  // Still 0 from the first selection, although the channel itself now holds 5.
  EXPECT_EQ(value("SELECT/EQGAIN"), 0);
  EXPECT_EQ(reports.load(), 1);

  // A strip without a channel selects nothing; one showing the channel selects it.
  selectworkchannel(object("WORK/CHAN", 0));
  // Strip 0 still has the type CHANTYPE_NONE from SetUp, so the earlier selection stays.
  EXPECT_EQ(consolestate.selchan.number, 2);
  set("WORK/CHAN/SELTYPE", CHANTYPE_MIXBUS, 0);
  set("WORK/CHAN/SELNO", 1, 0);
  selectworkchannel(object("WORK/CHAN", 0));
  // SELNO 1 is bus index 0. The number alone would not tell it from ordinary channel 0, so the
  // type is checked too.
  EXPECT_EQ(consolestate.selchan.number, 0);
  EXPECT_EQ(consolestate.selchan.type, CHANTYPE_MIXBUS);
}

TEST_F(SELECTTEST, ABusClearsWhatItLacks) {
  set("MIX/CHAN/ARM", 1, 0);
  set("MIX/CHAN/MIC/ANALGAIN", 20, 0);
  set("MIX/CHAN/MIC/TRIM", 4, 0);
  set("MIX/CHAN/PHASE", 1, 0);
  set("MIX/CHAN/AUXSEND/LEVEL", 9, 0, 0);
  mix(0)->select(SRC_UI);
  // Proves that the channel's values did reach SELECT, so the zeros checked after the bus is
  // selected come from clearing and not from a copy that never took place.
  ASSERT_EQ(value("SELECT/MIC/ANALGAIN"), 20);

  bus(1)->select(SRC_UI);
  EXPECT_EQ(value("SELECT/BAME", 0), 1);
  EXPECT_EQ(value("SELECT/CHNUM"), 2);
  EXPECT_EQ(value("SELECT/CHTYPE"), CHANTYPE_MIXBUS);
  EXPECT_EQ(value("SELECT/ARM"), 0);
  // The bus channels of this tree have no MIC section and no sends, so there is nothing to copy
  // over the values of channel 0 and they have to be set to 0.
  for (const char* m : {"SELECT/MIC/ANALGAIN", "SELECT/MIC/TRIM", "SELECT/MIC/PHASE",
                        "SELECT/MIC/IPHASE", "SELECT/MIC/PHANTOM", "SELECT/AUXSEND/LEVEL"}) {
    EXPECT_EQ(value(m), 0) << m;
  }
}

TEST_F(SELECTTEST, FaderAndMuteModesThatDifferShowMixed) {
  object("MIX/CHAN/LEVEL", 0)->automode = AUTOMODE_WRITE;
  object("MIX/CHAN/ON", 0)->automode = AUTOMODE_READ;
  mix(0)->select(SRC_UI);
  // The fader's summary joins the modes of LEVEL and ON: Write with Read differ and give Mixed,
  // while Write with Write below stays Write.
  EXPECT_EQ(mode("SELECT/LEVEL"), AUTOMODE_MIXED);

  object("MIX/CHAN/ON", 1)->automode = AUTOMODE_WRITE;
  object("MIX/CHAN/LEVEL", 1)->automode = AUTOMODE_WRITE;
  mix(1)->select(SRC_UI);
  EXPECT_EQ(mode("SELECT/LEVEL"), AUTOMODE_WRITE);

  // A bus has no mute mode in the fader's summary.
  object("BUS/CHAN/LEVEL", 0)->automode = AUTOMODE_TOUCH;
  object("BUS/CHAN/ON", 0)->automode = AUTOMODE_READ;
  bus(0)->select(SRC_UI);
  EXPECT_EQ(mode("SELECT/LEVEL"), AUTOMODE_TOUCH);
}

// Send j holds the level 100 + j, so the level in a slot tells which send it shows. With aux18 on,
// a bank spans six sends: bank 1 starts at send 6, slots 0 and 1 show 106 and 107, and slot 2
// would need send 8, where the channel ends at 7.
TEST_F(SELECTTEST, AuxBankShowsTheSendsOfTheBank) {
  for (int j = 0; j < 8; j++) set("MIX/CHAN/AUXSEND/LEVEL", 100 + j, 0, j);
  set("MIX/CHAN/CURAUXBANK", 1, 0);

  consoleoptions.aux18 = 1;
  mix(0)->select(SRC_UI);
  EXPECT_EQ(value("SELECT/AUXSEND/BANK", 0), 1);
  EXPECT_EQ(value("SELECT/AUXSEND/LEVEL", 0), 106);
  EXPECT_EQ(value("SELECT/AUXSEND/LEVEL", 1), 107);
  EXPECT_EQ(value("SELECT/AUXSEND/LEVEL", 2), 0);  // beyond the channel's sends

  consoleoptions.aux18 = 0;
  // Selecting channel 0 again would copy nothing, so the sends are copied directly. With aux18 off
  // the bank is ignored and the slots show sends 0 to 2, although CURAUXBANK is still 1.
  mix(0)->copyauxtoselect();
  EXPECT_EQ(value("SELECT/AUXSEND/LEVEL", 0), 100);
  EXPECT_EQ(value("SELECT/AUXSEND/LEVEL", 2), 102);
}

TEST_F(SELECTTEST, SendsWithoutDestinationCountAsOff) {
  auto* curaux = toselcuraux(object("SELECT/CURAUX"));
  ASSERT_NE(curaux, nullptr);
  for (int i = 0; i < 3; i++) {
    // Both the old summary mode and the channel's own mode are something other than Off, so Off
    // can only come from the selection finding no destination.
    curaux->sendmode[i] = AUTOMODE_READ;
    object("MIX/CHAN/AUXSEND/ON", 0, i)->automode = AUTOMODE_WRITE;
  }
  mix(0)->select(SRC_UI);
  for (int i = 0; i < 3; i++) EXPECT_EQ(curaux->sendmode[i], AUTOMODE_OFF) << i;
}

// The summary reads the destinations the selection has just copied from the channel: a
// channel whose sends have no destination reads Off even right after one whose sends have.
TEST_F(SELECTTEST, SendsWithADestinationShowTheirMode) {
  auto* curaux = toselcuraux(object("SELECT/CURAUX"));
  ASSERT_NE(curaux, nullptr);
  // The engine names destinations 1 and up; 0 is none.
  mirrorhooks.sendname = [](ENGINE_IFACE*, int, int32_t d) {
    return d > 0 ? ASTRING(("Bus " + std::to_string(d)).c_str()) : ASTRING();
  };
  // Replaces the handle from SetUp with the address of a local variable, which is why the test
  // sets it back to null before it ends.
  int engine = 0;  // any engine: the name service is the hook
  core.engine = reinterpret_cast<ENGINE_IFACE*>(&engine);
  object("MIX/CHAN/AUXSEND/DEST", 0, 0)->storevalue(1);
  object("MIX/CHAN/AUXSEND/DEST", 0, 1)->storevalue(2);
  // Both channels get the same modes, so only the destinations, set on sends 0 and 1 of channel 0,
  // can make their summaries differ.
  for (int c : {0, 1}) {
    object("MIX/CHAN/AUXSEND/ON", c, 0)->automode = AUTOMODE_WRITE;
    object("MIX/CHAN/AUXSEND/ON", c, 1)->automode = AUTOMODE_READ;
    object("MIX/CHAN/AUXSEND/ON", c, 2)->automode = AUTOMODE_TOUCH;
  }
  struct CASE {
    int channel;
    int32_t modes[3];
    int32_t on0;
    int32_t summary;
  };
  // Channel 1 comes between two selections of channel 0, so destinations left over from the
  // channel before would show in either direction. The mode of AUXSEND/ON stays Write in each row:
  // a missing destination turns off the summary, not the copied mode of the send.
  const CASE cases[] = {
      {0, {AUTOMODE_WRITE, AUTOMODE_READ, AUTOMODE_OFF}, AUTOMODE_WRITE, AUTOMODE_MIXED},
      {1, {AUTOMODE_OFF, AUTOMODE_OFF, AUTOMODE_OFF}, AUTOMODE_WRITE, AUTOMODE_OFF},
      {0, {AUTOMODE_WRITE, AUTOMODE_READ, AUTOMODE_OFF}, AUTOMODE_WRITE, AUTOMODE_MIXED},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.channel);
    mix(c.channel)->select(SRC_UI);
    for (int i = 0; i < 3; i++) EXPECT_EQ(curaux->sendmode[i], c.modes[i]) << i;
    EXPECT_EQ(mode("SELECT/AUXSEND/ON", 0), c.on0);
    EXPECT_EQ(mode("SELECT/CURAUX"), c.summary);
  }
  // Channel 0 was selected last, and its send 1 has destination 2.
  EXPECT_STREQ(object("SELECT/AUXSEND/DEST", 1)->gettext(), "Bus 2");
  core.engine = nullptr;
}

// The field summary over the stem slots: the first mode found, Mixed when another differs;
// a field of type 14 does not count.
TEST_F(SELECTTEST, FieldSummaryOverTheStemSlots) {
  object("MIX/CHAN/FIELD/ON", 0, 0)->automode = AUTOMODE_WRITE;
  object("MIX/CHAN/FIELD/ON", 0, 1)->automode = AUTOMODE_READ;
  object("MIX/CHAN/FIELD/ON", 1, 0)->automode = AUTOMODE_LATCH;
  object("MIX/CHAN/FIELD/ON", 1, 1)->automode = AUTOMODE_TOUCH;
  set("MIX/CHAN/FIELD/TYPE", 14, 1, 1);
  // CURFLDATM follows this field alone, while CURFLD sums up the fields. Channel 0 has Write and
  // Read, so it shows Mixed and Read. On channel 1 field 1 is left out of the sum by its type,
  // which leaves Latch, yet CURFLDATM still shows that field's Touch.
  consolestate.fieldsel = 1;
  mix(0)->select(SRC_UI);
  EXPECT_EQ(mode("SELECT/CURFLD"), AUTOMODE_MIXED);
  EXPECT_EQ(mode("SELECT/CURFLDATM"), AUTOMODE_READ);
  mix(1)->select(SRC_UI);
  EXPECT_EQ(mode("SELECT/CURFLD"), AUTOMODE_LATCH);
  EXPECT_EQ(mode("SELECT/CURFLDATM"), AUTOMODE_TOUCH);

  // Another stem slot becomes current and shows its field.
  set("MIX/CHAN/FIELD/XPAN", 40, 1, 1);
  set("MIX/CHAN/FIELD/TYPE", 3, 1, 1);
  // Channel 1 is already selected, so the field is copied directly; this also moves stemsel and
  // CURFLD to slot 1.
  mix(1)->copyfieldtoselect(1);
  EXPECT_EQ(consolestate.stemsel, 1);
  EXPECT_EQ(value("SELECT/CURFLD"), 1);
  EXPECT_EQ(value("SELECT/FIELD/XPAN"), 40);
}

TEST_F(SELECTTEST, PluginParameterPageFallsBackToTheInsertPage) {
  // Static because the hooks are lambdas without captures; the values are reset below since
  // statics keep them between runs.
  static int drawn;
  static int shown;
  drawn = shown = 0;
  selecthooks.drawpage = [](int fmode) { drawn = fmode; };
  selecthooks.showpage = [](int page) { shown = page; };
  consolestate.page = PAGE_PLUGPARM;
  consolestate.fmode = FMODE_PLUGPARM;
  workingconfig.zembo = 0;
  mix(0)->select(SRC_UI);
  EXPECT_EQ(consolestate.page, PAGE_PLUGINSERT);
  EXPECT_EQ(consolestate.fmode, FMODE_PLUGINSERT);
  EXPECT_EQ(drawn, FMODE_PLUGINSERT);
  // The page shown on the screen has a constant of its own, different from the one kept in the
  // console state.
  EXPECT_EQ(shown, PAGE_PLUGINSERTSCREEN);
}

// Two threads select channels while a third reads SELECT under the console lock: every
// read sees SELECT showing exactly one channel.
TEST_F(SELECTTEST, SelectionsOnTwoThreadsNeverMixSelectMT) {
  // The three levels are fixed offsets from the channel index, so CHNUM alone predicts the others:
  // with channel 2 selected they must read 12, 22 and 32.
  for (int n = 0; n < 3; n++) {
    set("MIX/CHAN/EQGAIN", 10 + n, n);
    set("MIX/CHAN/MIC/ANALGAIN", 20 + n, n);
    set("MIX/CHAN/AUXSEND/LEVEL", 30 + n, n, 2);
  }
  AOBJECT_CHAN* chans[3] = {mix(0), mix(1), mix(2)};
  AOBJECT* chnum = object("SELECT/CHNUM");
  AOBJECT* eqgain = object("SELECT/EQGAIN");
  AOBJECT* analgain = object("SELECT/MIC/ANALGAIN");
  AOBJECT* auxlevel = object("SELECT/AUXSEND/LEVEL", 2);
  std::atomic<bool> stop{false};
  std::atomic<int> mixed{0};

  auto selector = [&](int first) {
    // The step modulo 3 never picks the same channel twice in a row within a thread, and the
    // different starting points keep the two threads on different channels at equal k.
    for (int k = 0; k < 300; k++) chans[(first + k) % 3]->select(SRC_UI);
  };
  std::thread reader([&] {
    while (!stop.load()) {
      // Taken anew on each pass and released at its end, also on continue, so the selecting
      // threads get their turn. The check holds only if a selection keeps this lock from the
      // change of selchan to the last copied value.
      SCOPEDLOCK hold(core.consolelock);
      const int n = chnum->getvalue() - 1;
      // CHNUM is 0 until the first selection, which gives -1; there is no channel to compare with
      // yet.
      if (n < 0) continue;
      if (consolestate.selchan.number != n || eqgain->getvalue() != 10 + n ||
          analgain->getvalue() != 20 + n || auxlevel->getvalue() != 30 + n) {
        mixed++;
      }
    }
  });
  std::thread a(selector, 0);
  std::thread b(selector, 1);
  a.join();
  b.join();
  // Set only after both selecting threads have ended, so the reader watches all their selections,
  // and before its join, which would otherwise never return.
  stop = true;
  reader.join();
  EXPECT_EQ(mixed.load(), 0);
}

// Derives from SELECTTREE directly, because the SetUp of SELECTTEST would build the tree whose
// buses have no field.
class SELECTFIELDTEST : public SELECTTREE {};

// The counterpart of the bus test above: a bus that has a field gets it copied into SELECT like an
// ordinary channel, here XPAN 17 from field 0, with CURFLD at slot 0.
TEST_F(SELECTFIELDTEST, FieldViewsFollowWhetherTheChannelHasAField) {
  ASSERT_TRUE(build(selecttree(true)));
  set("BUS/CHAN/FIELD/XPAN", 17, 0, 0);
  set("BUS/CHAN/FIELD/TYPE", 3, 0, 0);
  set("BUS/CHAN/FLDEXIST", 1, 0);
  bus(0)->select(SRC_UI);
  EXPECT_EQ(value("SELECT/FIELD/XPAN"), 17);
  EXPECT_EQ(value("SELECT/FLDEXIST"), 1);
  EXPECT_EQ(value("SELECT/CURFLD"), 0);
}

}  // namespace
