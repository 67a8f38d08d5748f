// The work strips' aux-send section: send and bank choice, the inject broadcast, the on key
// with AUXEXIST and the automation mode, the aux fader's timing and two-strip rules, the
// destination names, the release and the captures of the send a select key stands for.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/engineiface.h"
#include "objects/mirror.h"
#include "recorderfixture.h"

namespace {

// An engine that only names destinations ("Dest kind/index").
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

class WORKAUX : public RECORDERCONSOLE {
 protected:
  void SetUp() override {
    RECORDERCONSOLE::SetUp();
    show(0, 4);
    show(1, 4);
    show(2, 5);
  }
  // The aux fader of strip s moved to v by its panel input, the last send selection long ago.
  void movefader(int s, int32_t v, int64_t sinceselect = 1000) {
    aux(s, "TOUCH")->touchtime = perfcounter() - sinceselect * perffrequency / 1000;
    aux(s, "AUXLEVEL")->input(v, 1.0, 0.0);
  }
};

TEST_F(WORKAUX, SelectKeyChoosesTheSendOfTheStripAndTheChannel) {
  aux(0, "SEL", 2)->press(SRC_INTERN);
  EXPECT_EQ(value("MIX/CHAN/CURAUX", 4), 2);
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXSEL", 0), 2);
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXSEL", 1), 2) << "every strip showing the channel follows";
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXSEL", 2), 0) << "another channel's strip keeps its send";
  EXPECT_EQ(consolestate.metersub, 2) << "the recorder meters show the send while held";
  aux(0, "SEL", 2)->release(SRC_INTERN);
  EXPECT_EQ(consolestate.metersub, -1);
  // Without the bank option key 8 is send 8.
  aux(0, "SEL", 8)->press(SRC_INTERN);
  EXPECT_EQ(value("MIX/CHAN/CURAUX", 4), 8);
}

TEST_F(WORKAUX, AFaderValueRightAfterASelectionIsIgnored) {
  aux(0, "SEL", 1)->press(SRC_INTERN);
  send(4, 1, "LEVEL")->storevalue(100);
  movefader(0, 300, 30);
  EXPECT_EQ(send(4, 1, "LEVEL")->delta.load() + send(4, 1, "LEVEL")->getvalue(), 100)
      << "30 ms after the selection the value still belongs to the send before";
  movefader(0, 300, 60);
  EXPECT_NE(send(4, 1, "LEVEL")->delta.load() + send(4, 1, "LEVEL")->getvalue(), 100)
      << "60 ms after it the value moves the send";
}

TEST_F(WORKAUX, AFaderInputPastTheRangeStepsTheSendToTheEndsAndNotANumberIsZero) {
  aux(0, "SEL", 1)->press(SRC_INTERN);
  AOBJECT* level = send(4, 1, "LEVEL");
  struct ROW {
    int32_t raw;
    double factor, offset;
    int32_t step;  // the send's step from the fader's own value
  };
  const ROW rows[] = {
      {100, 1e308, 0.0, INT32_MAX - 40},  {100, -INFINITY, 0.0, INT32_MIN},
      {100, NAN, 0.0, -40},               {1, 1.0, -1e12, INT32_MIN},
      {7, 1.0, INFINITY, INT32_MAX - 40}, {101, 2.0, 0.5, 162},
  };
  for (const ROW& r : rows) {
    aux(0, "AUXLEVEL")->storevalue(40);
    level->delta.store(0);
    // raw x factor + offset is held to the 32-bit range, and so is its difference to 40.
    aux(0, "TOUCH")->touchtime = perfcounter() - perffrequency;
    aux(0, "AUXLEVEL")->input(r.raw, r.factor, r.offset);
    EXPECT_EQ(level->delta.load(), r.step) << r.raw << " " << r.factor << " " << r.offset;
  }
}

TEST_F(WORKAUX, OfTwoStripsOnOneChannelTheLowerMovesTheSendAndHoldsItsTouch) {
  aux(0, "SEL", 0)->press(SRC_INTERN);
  AOBJECT* level = send(4, 0, "LEVEL");
  movefader(0, 200);
  const int32_t after0 = level->getvalue() + level->delta.load();
  movefader(1, 900);
  EXPECT_EQ(level->getvalue() + level->delta.load(), after0)
      << "strip 1 does not move the send while strip 0 holds it";
  EXPECT_EQ(level->gettouched(), 1);
  // Strip 1 lets go while strip 0 still holds its fader: the send stays touched.
  level->touchtime = perfcounter() - perffrequency;
  aux(1, "AUXLEVEL")->touchtime = perfcounter() - perffrequency;
  aux(1, "AUXLEVEL")->input(65535, 1.0, 0.0);
  EXPECT_EQ(level->gettouched(), 1);
  EXPECT_EQ(value("WORK/CHAN/AUX/TOUCH", 1), 0);
}

TEST_F(WORKAUX, TheInjectStripChoosesTheSendOnEveryStrip) {
  for (int s = 0; s < 3; s++) {
    const int c = s == 2 ? 5 : 4;
    send(c, 3, "LEVEL")->storevalue(100 + c);
    send(c, 3, "ON")->storevalue(1);
  }
  object("WORK/CHAN/INJECT", 0)->storevalue(1);
  aux(0, "SEL", 3)->press(SRC_INTERN);
  for (int s = 0; s < 3; s++) {
    SCOPED_TRACE(s);
    const int c = s == 2 ? 5 : 4;
    EXPECT_EQ(value("WORK/CHAN/AUX/AUXSEL", s), 3);
    EXPECT_EQ(value("WORK/CHAN/AUX/SEL", s, 3), 1);
    EXPECT_EQ(value("WORK/CHAN/AUX/SEL", s, 0), 0);
    EXPECT_EQ(value("WORK/CHAN/AUX/AUXLEVEL", s), 100 + c);
    EXPECT_EQ(value("WORK/CHAN/AUX/AUXON", s), 1);
  }
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXSEL", 3), 0) << "a strip without a channel is left";
}

TEST_F(WORKAUX, BankKeySevenMakesTheSendKeysMeanTheSecondBank) {
  consoleoptions.aux18 = 1;
  aux(0, "SEL", 7)->press(SRC_INTERN);
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXBANK", 0), 1);
  EXPECT_EQ(value("MIX/CHAN/CURAUXBANK", 4), 1);
  aux(0, "SEL", 1)->press(SRC_INTERN);
  EXPECT_EQ(value("MIX/CHAN/CURAUX", 4), 7);
}

TEST_F(WORKAUX, ReleasingASelectKeyReleasesTheSendOfItsBank) {
  consoleoptions.aux18 = 1;
  aux(0, "SEL", 7)->press(SRC_INTERN);
  aux(0, "SEL", 2)->press(SRC_INTERN);
  AOBJECT* eight = send(4, 8, "LEVEL");
  AOBJECT* two = send(4, 2, "LEVEL");
  eight->changetouch(1, SRC_UI);
  two->changetouch(1, SRC_UI);
  eight->touchtime = two->touchtime = perfcounter() - perffrequency;
  aux(0, "SEL", 2)->change(0, SRC_UI);
  EXPECT_EQ(eight->gettouched(), 0) << "the send the key stands for in bank 1";
  EXPECT_EQ(two->gettouched(), 1) << "send 2 of bank 0 is not this key's send now";
}

// With "18 aux sends" a select key stands for send key + 6 x the strip's bank: a memory held
// while it is pressed records that send's ON, PRE, INPL and LEVEL, and the learn maps take
// that send's ON.
TEST_F(WORKAUX, ASelectKeyCapturesTheSendOfItsBank) {
  consoleoptions.aux18 = 1;
  aux(0, "SEL", 7)->press(SRC_INTERN);
  aux(0, "SEL", 7)->release(SRC_INTERN);
  ASSERT_EQ(value("WORK/CHAN/AUX/AUXBANK", 0), 1);
  for (int n : {1, 7}) {
    send(4, n, "ON")->storevalue(1);
    send(4, n, "PRE")->storevalue(n == 7 ? 1 : 0);
    send(4, n, "INPL")->storevalue(1);
    send(4, n, "LEVEL")->storevalue(100 + n);
  }
  consolestate.membit = 1;
  aux(0, "SEL", 1)->press(SRC_INTERN);
  aux(0, "SEL", 1)->release(SRC_INTERN);
  EXPECT_EQ(value("MIX/CHAN/CURAUX", 4), 0) << "a captured press selects nothing";
  const HASHTAB<int32_t>& memory = consolestate.modememories[0][1];
  const struct {
    const char* path;
    int32_t value;
  } recorded[] = {{"Mc*a7O", 1}, {"Mc*a7P", 1}, {"Mc*a7i", 1}, {"Mc*a7L", 107}};
  for (const auto& r : recorded) {
    int32_t v = -1;
    EXPECT_TRUE(memory.lookup(ASTRING(r.path), v)) << r.path << " not recorded";
    EXPECT_EQ(v, r.value) << r.path;
  }
  EXPECT_EQ(memory.getcount(), 4) << "nothing of send 1";

  // A bank key stands for no send: taken while the memory is held, it records nothing.
  EXPECT_TRUE(aux(0, "SEL", 8)->capturemode(0, true, nullptr));
  EXPECT_EQ(memory.getcount(), 4);

  consolestate.selchan = {4, CHANTYPE_CHANNEL};
  consolestate.lookchan = {4, CHANTYPE_CHANNEL};
  consolestate.learnflags[2] = 1;
  send(4, 1, "ON")->storevalue(0);
  EXPECT_TRUE(aux(0, "SEL", 1)->capturelearn());
  int32_t v = -1;
  EXPECT_TRUE(consolestate.learnmaps[2].lookup(ASTRING("Mc*a7O"), v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(consolestate.learnmaps[2].getcount(), 1) << "nothing of send 1";
  EXPECT_FALSE(aux(0, "SEL", 8)->capturelearn());
  EXPECT_EQ(consolestate.learnmaps[2].getcount(), 1);
}

// With "18 aux sends" the inject broadcast lights, on each strip, the send key that stands
// for the chosen send in that strip's bank (none when the bank does not hold it) and leaves
// the bank keys showing each strip's bank.
TEST_F(WORKAUX, TheInjectStripLightsTheSendKeyOfEachStripsBank) {
  consoleoptions.aux18 = 1;
  show(0, 4);
  show(1, 4);
  show(2, 5);
  aux(0, "SEL", 7)->press(SRC_INTERN);
  aux(0, "SEL", 7)->release(SRC_INTERN);
  object("WORK/CHAN/INJECT", 0)->storevalue(1);
  send(5, 7, "LEVEL")->storevalue(321);
  aux(0, "SEL", 1)->press(SRC_INTERN);
  aux(0, "SEL", 1)->release(SRC_INTERN);
  const struct {
    int strip;
    int32_t keys[9];  // SEL[0..5] the send keys, SEL[6..8] the bank keys
  } rows[] = {
      {0, {0, 1, 0, 0, 0, 0, 0, 1, 0}},  // bank 1: key 1 is send 7
      {1, {0, 1, 0, 0, 0, 0, 0, 1, 0}},
      {2, {0, 0, 0, 0, 0, 0, 1, 0, 0}},  // bank 0 holds no send 7
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.strip);
    EXPECT_EQ(value("WORK/CHAN/AUX/AUXSEL", r.strip), 7);
    for (int j = 0; j < 9; j++) {
      EXPECT_EQ(value("WORK/CHAN/AUX/SEL", r.strip, j), r.keys[j]) << "SEL " << j;
      EXPECT_EQ(value("WORK/CHAN/AUX/SELH", r.strip, j), r.keys[j]) << "SELH " << j;
    }
  }
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXLEVEL", 2), 321);
}

TEST_F(WORKAUX, OnKeyNeedsAuxExistAndTakesTheAutomationModeInsteadOfAToggle) {
  aux(0, "SEL", 1)->press(SRC_INTERN);
  AOBJECT* on = send(4, 1, "ON");
  object("MIX/CHAN/AUXEXIST", 4)->storevalue(0);
  aux(0, "AUXON")->press(SRC_INTERN);
  aux(0, "AUXPRE")->press(SRC_INTERN);
  EXPECT_EQ(on->getvalue(), 0);
  EXPECT_EQ(send(4, 1, "PRE")->getvalue(), 0);
  object("MIX/CHAN/AUXEXIST", 4)->storevalue(1);
  aux(0, "AUXON")->press(SRC_INTERN);
  EXPECT_EQ(on->getvalue(), 1);
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXONH", 0), 1);
  aux(0, "AUXON")->release(SRC_INTERN);
  EXPECT_EQ(on->getvalue(), 1) << "a release changes nothing";

  consolestate.automodesel = AUTOMODE_WRITE;
  aux(0, "AUXON")->press(SRC_INTERN);
  EXPECT_EQ(on->getvalue(), 1) << "Write chosen: the send is not toggled";
  EXPECT_EQ(consolestate.automodeaux[0], 46);
}

TEST_F(WORKAUX, DestinationsAreNamedByTheEngine) {
  NAMINGENGINE engine;
  core.engine = &engine;
  mirrorhooks.sendname = [](ENGINE_IFACE* e, int kind, int32_t d) {
    return ASTRING(e->sendname(kind, d));
  };
  aux(0, "DESTS", 3)->change(7, SRC_UI);
  EXPECT_STREQ(aux(0, "DESTS", 3)->gettext(), "Dest 2/7");
  core.engine = nullptr;
}

}  // namespace
