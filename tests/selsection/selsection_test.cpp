// The selected-channel section: one set of keys and knobs drives whichever channel is
// selected, each place of a change is set once and SELECT never sends back what came from
// the channel; what each member does besides (bank offsets, summaries, the active encoder,
// band and send selection, captures, learn, recall, the phase display); its knob steps and
// touches; destination names.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "core/engineiface.h"
#include "objects/mirror.h"
#include "objects/modememory.h"
#include "selfixture.h"

namespace {

class SELSECTION : public SELTREE {};

// ---- Round trip: one change, made at the channel, at SELECT or at a work strip ----

struct TRIP {
  const char* name;
  const char* path;  // where the change is made
  int index;
  CHANGE_SOURCE source;
  bool group;  // the group partner follows
};

TEST_F(SELSECTION, EachPlaceTakesAChangeOnceWhereverItIsMade) {
  const TRIP trips[] = {
      {"channel INTERN", "MIX/CHAN/ON", SELCHAN, SRC_INTERN, true},
      {"channel UI", "MIX/CHAN/ON", SELCHAN, SRC_UI, true},
      {"channel GRC", "MIX/CHAN/ON", SELCHAN, SRC_GRC, true},
      {"channel EXTERN", "MIX/CHAN/ON", SELCHAN, SRC_EXTERN, false},
      {"channel COPY", "MIX/CHAN/ON", SELCHAN, SRC_COPY, false},
      {"SELECT INTERN", "SELECT/ON", 0, SRC_INTERN, true},
      {"SELECT UI", "SELECT/ON", 0, SRC_UI, true},
      {"SELECT GRC", "SELECT/ON", 0, SRC_GRC, true},
      {"SELECT EXTERN", "SELECT/ON", 0, SRC_EXTERN, false},
      {"SELECT COPY", "SELECT/ON", 0, SRC_COPY, false},
      {"work strip INTERN", "WORK/CHAN/ON", 1, SRC_INTERN, true},
      {"work strip UI", "WORK/CHAN/ON", 1, SRC_UI, true},
      {"work strip GRC", "WORK/CHAN/ON", 1, SRC_GRC, true},
  };
  struct WATCHED {
    const char* path;
    int i1, i2;
    bool partner;
  };
  const WATCHED places[] = {
      {"MIX/CHAN/ON", SELCHAN, 0, false}, {"ORV/CHAN/ON", 0, SELCHAN, false},
      {"WORK/CHAN/ON", 0, 0, false},      {"WORK/CHAN/ON", 1, 0, false},
      {"SELECT/ON", 0, 0, false},         {"MIX/CHAN/ON", PARTNER, 0, true},
      {"ORV/CHAN/ON", 0, PARTNER, true},
  };
  shellscope.install(seltracehooks);
  for (const TRIP& t : trips) {
    SCOPED_TRACE(t.name);
    for (const WATCHED& w : places) object(w.path, w.i1, w.i2)->storevalue(0);
    sellines.clear();
    EXPECT_TRUE(object(t.path, t.index)->setvalue(1, CHANGE_ORIGIN(3), t.source));
    for (const WATCHED& w : places) {
      AOBJECT* o = object(w.path, w.i1, w.i2);
      const bool reached = !w.partner || t.group;
      EXPECT_EQ(o->getvalue(), reached ? 1 : 0) << w.path << " " << w.i1 << " " << w.i2;
      // The set trace shows GRC sets and the group's own copies: each place at most once.
      if (t.source == SRC_GRC && !w.partner) {
        EXPECT_EQ(traced(o), 1) << w.path << " " << w.i1;
      }
      EXPECT_LE(traced(o), 1) << w.path << " " << w.i1;
    }
  }
  shellscope.restore();
}

// The engine reports the channel's ON: SELECT/ON follows once and sends nothing back (a
// second set of the channel would show in the set trace of a GRC change the same way).
TEST_F(SELSECTION, AChangeFromTheChannelIsNotSentBack) {
  shellscope.install(seltracehooks);
  object("MIX/CHAN/ON", SELCHAN)->setvalue(1, CHANGE_ORIGIN(3), SRC_GRC);
  EXPECT_EQ(value("SELECT/ON"), 1);
  EXPECT_EQ(traced(object("SELECT/ON")), 1);
  EXPECT_EQ(traced(object("MIX/CHAN/ON", SELCHAN)), 1);
  shellscope.restore();
  // The same with the engine's source.
  object("MIX/CHAN/ON", SELCHAN)->change(0, SRC_EXTERN);
  EXPECT_EQ(value("SELECT/ON"), 0);
}

TEST_F(SELSECTION, PressingSelectOnSwitchesTheSelectedChannelAndItsPlaces) {
  key("SELECT/ON")->input(1, 1.0, 0.0);
  EXPECT_EQ(value("SELECT/ON"), 1);
  EXPECT_EQ(value("MIX/CHAN/ON", SELCHAN), 1);
  EXPECT_EQ(value("ORV/CHAN/ON", 0, SELCHAN), 1);
  EXPECT_EQ(value("WORK/CHAN/ON", 0), 1);
  EXPECT_EQ(value("MIX/CHAN/ON", PARTNER), 1);
  key("SELECT/ON")->input(0, 1.0, 0.0);
  EXPECT_EQ(value("MIX/CHAN/ON", SELCHAN), 1);  // the release does not switch back
}

TEST_F(SELSECTION, UnchangedKeysReportFalseButEqGainCopiesAnyway) {
  object("SELECT/ON")->storevalue(1);
  object("MIX/CHAN/ON", SELCHAN)->storevalue(0);
  EXPECT_FALSE(object("SELECT/ON")->setvalue(1, CHANGE_ORIGIN(3), SRC_UI));
  EXPECT_EQ(value("MIX/CHAN/ON", SELCHAN), 0);

  object("SELECT/EQGAIN")->storevalue(20);
  object("MIX/CHAN/EQGAIN", SELCHAN)->storevalue(0);
  EXPECT_TRUE(object("SELECT/EQGAIN")->setvalue(20, CHANGE_ORIGIN(3), SRC_UI));
  EXPECT_EQ(value("MIX/CHAN/EQGAIN", SELCHAN), 20);
}

// Which channel member each SELECT member reaches, and nothing past the channel's members.
TEST_F(SELSECTION, EachMemberReachesItsChannelMember) {
  struct CASE {
    const char* select;
    int s1, s2;
    const char* channel;
    int c2, c3;
    int32_t v;
  };
  const CASE cases[] = {
      {"SELECT/SOLO", 0, 0, "MIX/CHAN/SOLO", 0, 0, 1},
      {"SELECT/AUTOMATE", 0, 0, "MIX/CHAN/AUTOMATE", 0, 0, 3},
      {"SELECT/EQON", 0, 0, "MIX/CHAN/EQON", 0, 0, 1},
      {"SELECT/MIC/PHASE", 0, 0, "MIX/CHAN/PHASE", 0, 0, 1},
      {"SELECT/MIC/TRIM", 0, 0, "MIX/CHAN/MIC/TRIM", 0, 0, 33},
      {"SELECT/EQBAND/ON", 2, 0, "MIX/CHAN/EQBAND/ON", 2, 0, 1},
      {"SELECT/EQBAND/Q", 3, 0, "MIX/CHAN/EQBAND/Q", 3, 0, 44},
      {"SELECT/EQBAND/EQTYPE", 1, 0, "MIX/CHAN/EQBAND/EQTYPE", 1, 0, 4},
      {"SELECT/DYN/ON", 1, 0, "MIX/CHAN/DYN/ON", 1, 0, 1},
      {"SELECT/DYN/PARM", 1, 3, "MIX/CHAN/DYN/PARM", 1, 3, 55},
      {"SELECT/AUXSEND/PRE", 4, 0, "MIX/CHAN/AUXSEND/PRE", 4, 0, 1},
      {"SELECT/AUXSEND/LEVEL", 5, 0, "MIX/CHAN/AUXSEND/LEVEL", 5, 0, 700},
      {"SELECT/ROUTE", 1, 0, "MIX/CHAN/ROUTE", 1, 0, 1},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.select);
    AOBJECT* target = object(c.channel, SELCHAN, c.c2, c.c3);
    target->storevalue(0);
    EXPECT_TRUE(object(c.select, c.s1, c.s2)->setvalue(c.v, CHANGE_ORIGIN(3), SRC_UI));
    EXPECT_EQ(target->getvalue(), c.v);
    // A change that came through the channel is not sent back (ROUTE excepted).
    target->storevalue(0);
    object(c.select, c.s1, c.s2)->setvalue(c.v / 2, CHANGE_ORIGIN(3).usemx(channelof()), SRC_UI);
    EXPECT_EQ(target->getvalue(), std::strcmp(c.select, "SELECT/ROUTE") == 0 ? c.v / 2 : 0);
  }
  // INAME and DEST stand for nothing; DYN/SHADE shades and copies nothing.
  object("MIX/CHAN/MIC/INAME", SELCHAN)->storevalue(0);
  object("SELECT/MIC/INAME")->change(5, SRC_UI);
  EXPECT_EQ(value("MIX/CHAN/MIC/INAME", SELCHAN), 0);
  object("MIX/CHAN/AUXSEND/DEST", SELCHAN, 0)->storevalue(0);
  object("SELECT/AUXSEND/DEST", 0)->change(5, SRC_UI);
  EXPECT_EQ(value("MIX/CHAN/AUXSEND/DEST", SELCHAN, 0), 0);
  EXPECT_TRUE(object("SELECT/DYN/SHADE", 1, 2)->change(3, SRC_UI));
  EXPECT_EQ(value("SELECT/DYN/SHADE", 1, 2), 3);
}

TEST_F(SELSECTION, RoutesShowTheirSummary) {
  object("SELECT/ROUTE", 1)->change(1, SRC_UI);
  EXPECT_EQ(value("SELECT/ROUTESEL"), 1);
  object("SELECT/ROUTE", 1)->change(0, SRC_UI);
  EXPECT_EQ(value("SELECT/ROUTESEL"), 0);
}

// A route key pressed while no channel is selected stands for nothing: refused, it stays
// dark, lights no route lamp and sets no channel's route. With a channel selected the same
// press flips it and the channel's route.
TEST_F(SELSECTION, ARouteKeyIsRefusedWhileNoChannelIsSelected) {
  AOBJECT* key = object("SELECT/ROUTE", 1);
  consolestate.selchan = {-1, CHANTYPE_CHANNEL};
  key->press(SRC_UI);
  key->release(SRC_UI);
  EXPECT_EQ(key->getvalue(), 0);
  EXPECT_EQ(value("SELECT/ROUTESEL"), 0);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(value("MIX/CHAN/ROUTE", c, 1), 0) << c;
  consolestate.selchan = {SELCHAN, CHANTYPE_CHANNEL};
  key->press(SRC_UI);
  key->release(SRC_UI);
  EXPECT_EQ(key->getvalue(), 1);
  EXPECT_EQ(value("SELECT/ROUTESEL"), 1);
  EXPECT_EQ(value("MIX/CHAN/ROUTE", SELCHAN, 1), 1);
}

TEST_F(SELSECTION, ABusSelectedKeepsTheSendToSelect) {
  consolestate.selchan = {0, CHANTYPE_MIXBUS};
  object("MIX/CHAN/AUXSEND/LEVEL", SELCHAN, 2)->storevalue(0);
  EXPECT_TRUE(object("SELECT/AUXSEND/LEVEL", 2)->change(300, SRC_UI));
  EXPECT_EQ(value("SELECT/AUXSEND/LEVEL", 2), 300);
  EXPECT_EQ(value("MIX/CHAN/AUXSEND/LEVEL", SELCHAN, 2), 0);
  object("SELECT/AUXSEND/LEVEL", 2)->adddelta(4, CHANGE_ORIGIN(3));  // nothing to step
  object("SELECT/MIC/TRIM")->change(9, SRC_UI);
  EXPECT_EQ(value("SELECT/MIC/TRIM"), 9);
  consolestate.selchan = {-1, 0};  // nothing selected
  EXPECT_TRUE(object("SELECT/EQBAND/GAIN", 1)->change(12, SRC_UI));
  EXPECT_EQ(value("SELECT/EQBAND/GAIN", 1), 12);
}

// The send keys of a bank: value and touch go to the send of the bank; with the bank past
// the channel's twelve sends nothing is copied.
TEST_F(SELSECTION, SendKeysReachTheSendOfTheirBank) {
  consoleoptions.aux18 = 1;
  object("SELECT/AUXSEND/BANK", 0)->storevalue(1);
  AOBJECT* on = object("SELECT/AUXSEND/ON", 2);
  EXPECT_TRUE(on->change(1, SRC_UI));
  EXPECT_EQ(value("MIX/CHAN/AUXSEND/ON", SELCHAN, 8), 1);
  EXPECT_EQ(value("MIX/CHAN/AUXSEND/ON", SELCHAN, 2), 0);

  on->settouch(1, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("MIX/CHAN/AUXSEND/ON", SELCHAN, 8)->gettouched(), 1);
  EXPECT_EQ(object("MIX/CHAN/AUXSEND/ON", SELCHAN, 2)->gettouched(), 0);
  EXPECT_EQ(consolestate.autotouch, 1);

  object("SELECT/AUXSEND/BANK", 0)->storevalue(2);
  for (int n = 0; n < 12; n++) object("MIX/CHAN/AUXSEND/ON", SELCHAN, n)->storevalue(0);
  EXPECT_TRUE(on->change(0, SRC_UI));
  EXPECT_TRUE(on->change(1, SRC_UI));
  for (int n = 0; n < 12; n++) EXPECT_EQ(value("MIX/CHAN/AUXSEND/ON", SELCHAN, n), 0) << n;
}

TEST_F(SELSECTION, WithASkinTheFirstSendShowsWhetherAnySendIsOn) {
  AOBJECT* summary = object("SELECT/AUXSEND/SEL", 0);
  object("SELECT/AUXSEND/ON", 3)->change(1, SRC_UI);
  EXPECT_EQ(summary->getvalue(), 0);  // no skin: nothing
  workingconfig.skin = 1;
  object("SELECT/AUXSEND/ON", 4)->change(1, SRC_UI);
  EXPECT_EQ(summary->getvalue(), 1);
  object("SELECT/AUXSEND/ON", 3)->change(0, SRC_UI);
  EXPECT_EQ(summary->getvalue(), 1);
  object("SELECT/AUXSEND/ON", 4)->change(0, SRC_UI);
  EXPECT_EQ(summary->getvalue(), 0);
}

// ---- Presses ----

TEST_F(SELSECTION, PressingEqOnMovesTheActiveEncoderAndLeavesTheEq) {
  consolestate.eqbandsel = 2;
  object("SELECT/EQON")->storevalue(0);
  key("SELECT/EQON")->input(1, 1.0, 0.0);
  key("SELECT/EQON")->input(0, 1.0, 0.0);
  EXPECT_EQ(value("SELECT/EQON"), 0);
  EXPECT_EQ(value("MIX/CHAN/EQON", SELCHAN), 0);
  EXPECT_EQ(consolestate.activeparm, 35);
  EXPECT_EQ(consolestate.activeindex, 2);
  consolestate.activeparm = 36;
  object("SELECT/EQON")->press(SRC_INTERN);
  EXPECT_EQ(consolestate.activeparm, 36);
}

TEST_F(SELSECTION, PressingABandKnobSelectsTheBandAndChangesNoValue) {
  object("SELECT/EQBAND/GAIN", 3)->storevalue(40);
  object("MIX/CHAN/EQBAND/GAIN", SELCHAN, 3)->storevalue(40);
  object("SELECT/EQBAND/GAIN", 3)->press(SRC_INTERN);
  EXPECT_EQ(value("SELECT/EQBAND/SEL", 3), 1);
  EXPECT_EQ(value("SELECT/EQBAND/SEL", 1), 0);
  EXPECT_EQ(value("SELECT/EQBAND/GAIN", 3), 40);
  EXPECT_EQ(value("MIX/CHAN/EQBAND/GAIN", SELCHAN, 3), 40);
  object("SELECT/AUXSEND/LEVEL", 4)->press(SRC_UI);
  EXPECT_EQ(value("SELECT/AUXSEND/SEL", 4), 1);
}

TEST_F(SELSECTION, PressingADynamicsKnobWithAMemoryRecordsTheWholeBand) {
  for (int p = 0; p < 4; p++) object("MIX/CHAN/DYN/PARM", SELCHAN, 1, p)->storevalue(10 + p);
  consolestate.membit = 2;
  object("SELECT/DYN/PARM", 1, 2)->press(SRC_INTERN);
  HASHTAB<int32_t>& memory = consolestate.modememories[0][2];
  EXPECT_EQ(memory.getcount(), 4);
  HASHPOS pos;
  ASTRING path;
  int32_t v = 0;
  int seen = 0;
  while (memory.getnextassoc(pos, path, v)) {
    EXPECT_NE(std::strchr(path, '*'), nullptr) << static_cast<const char*>(path);
    EXPECT_GE(v, 10);
    seen++;
  }
  EXPECT_EQ(seen, 4);
  EXPECT_EQ(value("SELECT/DYN/SEL", 1), 0);
  for (int p = 0; p < 4; p++) EXPECT_EQ(value("MIX/CHAN/DYN/PARM", SELCHAN, 1, p), 10 + p);
  // No memory: the band is selected and its parameter named.
  consolestate.membit = -1;
  object("SELECT/DYN/PARM", 1, 2)->press(SRC_INTERN);
  EXPECT_EQ(value("SELECT/DYN/SEL", 1), 1);
  EXPECT_EQ(consolestate.activeparm, 40);
}

TEST_F(SELSECTION, ACaptureIsTakenWhileAMemoryIsCurrentEvenWithoutAChannel) {
  AOBJECT* gain = object("SELECT/EQBAND/GAIN", 0);
  EXPECT_FALSE(gain->capturemode(0, false, nullptr));
  consolestate.membit = 1;
  consolestate.selchan = {-1, 0};
  EXPECT_TRUE(gain->capturemode(0, false, nullptr));
  EXPECT_EQ(consolestate.modememories[0][1].getcount(), 0);
  consolestate.selchan = {SELCHAN, CHANTYPE_CHANNEL};
  EXPECT_TRUE(object("SELECT/MIC/INAME")->capturemode(0, false, nullptr));
  EXPECT_EQ(consolestate.modememories[0][1].getcount(), 0);
  EXPECT_TRUE(gain->capturemode(0, false, nullptr));
  EXPECT_EQ(consolestate.modememories[0][1].getcount(), 1);
}

TEST_F(SELSECTION, HoldingPhaseFlipsOnceAndShowsThePhaseStates) {
  object("MIX/CHAN/PHASE", SELCHAN)->storevalue(0);
  key("SELECT/MIC/PHASE")->input(1, 1.0, 0.0);
  EXPECT_EQ(value("MIX/CHAN/PHASE", SELCHAN), 1);
  EXPECT_EQ(consolestate.phasemode, 1);
  key("SELECT/MIC/PHASE")->input(0, 1.0, 0.0);
  EXPECT_EQ(value("MIX/CHAN/PHASE", SELCHAN), 1);
  EXPECT_EQ(consolestate.phasemode, 0);
  // A touch on the screen only moves the active encoder.
  consolestate.activeparm = 95;
  object("SELECT/MIC/PHASE")->press(SRC_UI);
  EXPECT_EQ(value("MIX/CHAN/PHASE", SELCHAN), 1);
  EXPECT_EQ(consolestate.activeparm, 8);
  EXPECT_EQ(consolestate.activeindex, 10);
  object("SELECT/MIC/PHASE")->release(SRC_UI);
}

TEST_F(SELSECTION, RecallAppliesToTheGivenChannel) {
  AOBJECT* other = object("MIX/CHAN", 3);
  object("SELECT/ROUTE", 1)->recall(other, 1);
  object("SELECT/MIC/PHASE")->recall(other, 1);
  EXPECT_EQ(value("MIX/CHAN/ROUTE", 3, 1), 1);
  EXPECT_EQ(value("MIX/CHAN/PHASE", 3), 1);
  EXPECT_EQ(value("MIX/CHAN/ROUTE", SELCHAN, 1), 0);
  EXPECT_EQ(value("MIX/CHAN/PHASE", SELCHAN), 0);
}

TEST_F(SELSECTION, RouteLearnRecordsTheLookChannelsRoute) {
  consolestate.membit = 0;
  consolestate.learnflags[1] = 1;
  AOBJECT* route = object("SELECT/ROUTE", 1);
  EXPECT_FALSE(route->capturelearn());  // the selected channel is not the look channel
  consolestate.lookchan = {SELCHAN, CHANTYPE_CHANNEL};
  EXPECT_TRUE(route->capturelearn());
  EXPECT_EQ(consolestate.learnmaps[1].getcount(), 1);
}

// ---- Steps and touches ----

TEST_F(SELSECTION, KnobStepsPassToTheChannelMemberOnly) {
  AOBJECT* gain = object("MIX/CHAN/EQBAND/GAIN", SELCHAN, 1);
  object("SELECT/EQBAND/GAIN", 1)->adddelta(5, CHANGE_ORIGIN(3));
  object("SELECT/EQBAND/GAIN", 1)->adddelta(-2, CHANGE_ORIGIN(3));
  EXPECT_EQ(gain->delta.load(), 3);
  EXPECT_EQ(object("SELECT/EQBAND/GAIN", 1)->delta.load(), 0);
  object("SELECT/EQBAND/GAIN", 1)->adddelta(7, CHANGE_ORIGIN(3).usemx(channelof()));
  EXPECT_EQ(gain->delta.load(), 3);
  object("SELECT/DYN/PARM", 0, 1)->adddelta(2, CHANGE_ORIGIN(3));
  EXPECT_EQ(object("MIX/CHAN/DYN/PARM", SELCHAN, 0, 1)->delta.load(), 2);
  object("SELECT/AUXSEND/LEVEL", 3)->adddelta(9, CHANGE_ORIGIN(3));
  EXPECT_EQ(object("MIX/CHAN/AUXSEND/LEVEL", SELCHAN, 3)->delta.load(), 9);
  object("SELECT/AUXSEND/DEST", 3)->adddelta(9, CHANGE_ORIGIN(3));
  EXPECT_EQ(object("MIX/CHAN/AUXSEND/DEST", SELCHAN, 3)->delta.load(), 0);
}

TEST_F(SELSECTION, TouchesSwitchAutoTouchOnAndReachTheChannel) {
  AOBJECT* knob = object("SELECT/EQBAND/GAIN", 2);
  knob->settouch(1, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(consolestate.autotouch, 1);
  EXPECT_EQ(object("MIX/CHAN/EQBAND/GAIN", SELCHAN, 2)->gettouched(), 1);
  EXPECT_EQ(knob->gettouched(), 0);  // no touch state of its own
  knob->settouch(0, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("MIX/CHAN/EQBAND/GAIN", SELCHAN, 2)->gettouched(), 0);
  object("SELECT/AUXSEND/DEST", 0)->settouch(1, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("MIX/CHAN/AUXSEND/DEST", SELCHAN, 0)->gettouched(), 0);
}

// ---- Destination names ----

struct NAMINGENGINE : ENGINE_IFACE {
  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int, const int32_t*, double) override {}
  void reserved6(int, int, int) override {}
  void touch(int, const int32_t*, uint8_t) override {}
  void command(int) override {}
  void setserver(uint32_t) override {}
  const char* sendname(int kind, int index) override {
    std::snprintf(name, sizeof name, "Dest %d/%d", kind, index);
    return name;
  }
  char name[32] = {};
};

TEST_F(SELSECTION, DestinationTakesTheEnginesNameAndLeavesTheChannel) {
  object("SELECT/AUXSEND/DEST", 0)->change(5, SRC_UI);
  EXPECT_STREQ(object("SELECT/AUXSEND/DEST", 0)->gettext(), "");  // no engine: no name
  auto* engine = new NAMINGENGINE;
  core.engine = engine;
  mirrorhooks.sendname = [](ENGINE_IFACE* e, int kind, int32_t d) {
    return ASTRING(e->sendname(kind, d));
  };
  object("MIX/CHAN/AUXSEND/DEST", SELCHAN, 0)->storevalue(0);
  object("SELECT/AUXSEND/DEST", 0)->change(5, SRC_UI);
  EXPECT_STREQ(object("SELECT/AUXSEND/DEST", 0)->gettext(), "Dest 2/5");
  EXPECT_EQ(value("MIX/CHAN/AUXSEND/DEST", SELCHAN, 0), 0);
  EXPECT_STREQ(auxdestname(7), "Dest 2/7");
  core.engine = nullptr;
  delete engine;
}

}  // namespace

namespace {

// An engine whose own thread sets console objects through their paths while the console
// asks it for destination names under the console lock: its name table has a leaf lock of
// its own, which its thread never holds while it sets objects.
struct THREADEDENGINE : ENGINE_IFACE {
  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int, const int32_t*, double) override {}
  void reserved6(int, int, int) override {}
  void touch(int, const int32_t*, uint8_t) override {}
  void command(int) override {}
  void setserver(uint32_t) override {}
  const char* sendname(int, int index) override {
    std::lock_guard<std::mutex> hold(names);
    std::snprintf(name, sizeof name, "Bus %d.%d", index, generation);
    return name;
  }
  std::mutex names;
  int generation = 0;
  char name[32] = {};
};

class SELENGINEMT : public SELTREE {};

TEST_F(SELENGINEMT, DestinationNamesWhileTheEngineSetsObjects) {
  auto* engine = new THREADEDENGINE;
  core.engine = engine;
  mirrorhooks.sendname = [](ENGINE_IFACE* e, int kind, int32_t d) {
    return ASTRING(e->sendname(kind, d));
  };
  char path[CAPTUREPATH_SIZE];
  capturepath(object("MIX/CHAN/AUXSEND/LEVEL", SELCHAN, 0), false, path, sizeof path);
  std::atomic<bool> stop{false};
  std::atomic<int> set{0};
  std::thread enginethread([&] {
    for (int i = 0; !stop.load(); i++) {
      {
        std::lock_guard<std::mutex> hold(engine->names);
        engine->generation = i;
      }
      const std::string v = std::to_string(i % 1000);
      if (core.setbypath(path, v.c_str(), false, SRC_EXTERN, false)) set++;
    }
  });
  AOBJECT* dest = object("SELECT/AUXSEND/DEST", 0);
  for (int i = 0; i < 2000; i++) dest->change(i % 64, SRC_UI);
  // On a loaded machine the engine thread may not have run yet: give it a few seconds.
  for (int wait = 0; wait < 500 && set.load() == 0; wait++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  stop = true;
  enginethread.join();
  EXPECT_EQ(std::string(dest->gettext()).rfind("Bus 15.", 0), 0u) << dest->gettext();
  EXPECT_GT(set.load(), 0);
  // The engine's sends reached SELECT through the channel.
  EXPECT_EQ(value("SELECT/AUXSEND/LEVEL", 0), value("MIX/CHAN/AUXSEND/LEVEL", SELCHAN, 0));
  core.engine = nullptr;
  delete engine;
}

}  // namespace
