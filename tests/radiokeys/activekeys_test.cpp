// The active button and fader: the versions cursor, the plug-in parameter pages, the touch
// pairing, the HUI engine kinds, the configuration rows with the engine-type rollback, a
// fader of range 1 on every page, and the race trace of the plug-in row code.
#include <cstring>
#include <string>

#include "foundation/shellhooks.h"
#include "foundation/trace.h"
#include "objects/encoder.h"
#include "objects/faders.h"
#include "radiofixture.h"

namespace {

// Two configuration rows for the hooks: 0 the engine type (the GUID's first word), 1 an
// on/off option (the strip-picture option).
double hookgetparm(int row, const void** value, int* type, double* minimum, double* maximum,
                   uint32_t*, int*) {
  if (row == 0) {
    if (value != nullptr) *value = &editedconfig.engineguid;
    if (type != nullptr) *type = 7;
    if (minimum != nullptr) *minimum = 0;
    if (maximum != nullptr) *maximum = 19;
    return editedconfig.engineguid.data1;
  }
  if (value != nullptr) *value = &consoleoptions.mixpix;
  if (type != nullptr) *type = 4;
  if (minimum != nullptr) *minimum = 0;
  if (maximum != nullptr) *maximum = 1;
  return consoleoptions.mixpix.load();
}
void hooksetparm(int row, double value, int) {
  if (row == 0) editedconfig.engineguid.data1 = static_cast<uint32_t>(value);
  if (row == 1) consoleoptions.mixpix = static_cast<uint8_t>(value);
}
int hookparminfo(int, const char**, const char**, char*) { return 2; }

constexpr SHELLHOOKS PARMHOOKS = [] {
  SHELLHOOKS h;
  h.parminfo = hookparminfo;
  h.getparm = hookgetparm;
  h.setparm = hooksetparm;
  return h;
}();

class ACTIVE : public RADIOTREE {
 protected:
  AOBJECT* fader() { return object("ANCIL/UPPER/ACTIVEVAL"); }
  AOBJECT* button() { return object("ANCIL/UPPER/ACTIVEITEM"); }
  // A plug-in in insert slot 0 with parameters of the given steps.
  void plugin(std::initializer_list<int> steps) {
    auto* d = new PLUGINDESCR;
    d->setcount(static_cast<int>(steps.size()));
    int i = 0;
    for (int s : steps) {
      auto* p = new PLUGINPARMDESCR_IDENT;
      p->steps = s;
      d->params[i++] = p;
    }
    core.plugins[7] = d;
    object("SELECT/INSERT/IDENT", 0)->storevalue(7);
    consolestate.insertsel = 0;
  }
};

TEST_F(ACTIVE, VersionsCursorAtTheTopIsTheLastArchive) {
  struct CASE {
    int count, fader, cursor;
  };
  for (int mode : {19, 20, 21}) {
    for (CASE c : {CASE{5, 127, 4}, CASE{5, 0, 0}, CASE{5, 64, 2}, CASE{0, 127, 0}}) {
      SCOPED_TRACE(testing::Message() << mode << " " << c.count << " " << c.fader);
      consolestate.fmode = mode;
      core.archives.list.assign(size_t(c.count), ARCHIVEENTRY{});
      core.archives.cursor = -1;
      fader()->storevalue(c.fader == 0 ? 1 : 0);
      fader()->operate(c.fader, SRC_UI);
      EXPECT_EQ(core.archives.cursor, c.cursor);
    }
  }
}

TEST_F(ACTIVE, TwoStepParameterIsSwitchedByTheButtonNotMovedByTheFader) {
  plugin({25, 2, 0});
  consolestate.page = 42;
  consolestate.fmode = 42;
  consolestate.parmoffset = 0;
  consolestate.insparmsel = 1;
  AOBJECT* parm = object("SELECT/INSERT/PARM", 0, 1);
  fader()->operate(127, SRC_UI);
  EXPECT_EQ(parm->getvalue(), 0);
  button()->change(1, SRC_UI);
  EXPECT_EQ(parm->getvalue(), 1);
  // A many-step parameter follows the fader and the button goes back to 0.
  consolestate.insparmsel = 0;
  fader()->operate(64, SRC_UI);
  EXPECT_EQ(value("SELECT/INSERT/PARM", 0, 0), 13);  // 64 x 25 / 128 + 0.5
  button()->change(1, SRC_UI);
  EXPECT_EQ(button()->getvalue(), 0);
  // The top of the fader is the parameter's last step: 127 x 25 / 128 + 0.5 would be 25.
  fader()->operate(127, SRC_UI);
  EXPECT_EQ(value("SELECT/INSERT/PARM", 0, 0), 24);
  fader()->operate(126, SRC_UI);
  EXPECT_EQ(value("SELECT/INSERT/PARM", 0, 0), 24);
  // A parameter describing 0 steps counts as 25: the fader moves it, the button does not.
  consolestate.insparmsel = 2;
  fader()->operate(127, SRC_UI);
  EXPECT_EQ(value("SELECT/INSERT/PARM", 0, 2), 24);
  fader()->operate(64, SRC_UI);
  EXPECT_EQ(value("SELECT/INSERT/PARM", 0, 2), 13);
  button()->change(0, SRC_UI);
  button()->change(1, SRC_UI);
  EXPECT_EQ(button()->getvalue(), 0);
  EXPECT_EQ(value("SELECT/INSERT/PARM", 0, 2), 13);
}

TEST_F(ACTIVE, InsertPageButtonSwitchesTheFirstParameter) {
  consolestate.page = 40;
  button()->change(1, SRC_UI);  // no plug-in: the button goes back
  EXPECT_EQ(button()->getvalue(), 0);
  plugin({2});
  button()->change(1, SRC_UI);
  EXPECT_EQ(value("SELECT/INSERT/PARM", 0, 0), 0);  // on is 0 unless the flags say otherwise
  button()->change(0, SRC_UI);
  EXPECT_EQ(value("SELECT/INSERT/PARM", 0, 0), 1);
}

TEST_F(ACTIVE, AReleaseReachesOnlyAnObjectTouchedFromHere) {
  select(0);
  consolestate.activeparm = 49;
  consolestate.activeindex = 1;
  AOBJECT* level = object("SELECT/AUXSEND/LEVEL", 1);
  fader()->input(0xffff, 1, 0);  // a release without a forwarded touch passes nothing
  EXPECT_EQ(consolestate.activetouched, 0);
  fader()->input(64, 1, 0);
  EXPECT_EQ(consolestate.activetouched, 1);
  EXPECT_EQ(level->getvalue(), 50);  // 64 x 99 / 127 rounded
  EXPECT_EQ(consolestate.wakerequest.load(), 1);
  radionow += perffrequency;
  fader()->input(0xffff, 1, 0);
  EXPECT_EQ(consolestate.activetouched, 0);
  // The disabled knob takes nothing.
  consoleoptions.noactiveknob = 1;
  fader()->input(10, 1, 0);
  EXPECT_EQ(level->getvalue(), 50);
}

TEST_F(ACTIVE, HuiEngineKindsServeOnlyAuxLevelsAndFieldPan) {
  select(0);
  workingconfig.enginefilekind = 14;
  consolestate.activeindex = 0;
  consolestate.activeparm = 34;
  fader()->operate(127, SRC_UI);
  EXPECT_EQ(value("SELECT/EQBAND/GAIN", 0), 0);
  consolestate.activeparm = 49;
  fader()->operate(0, SRC_UI);
  fader()->operate(127, SRC_UI);
  EXPECT_EQ(value("SELECT/AUXSEND/LEVEL", 0), 99);
  workingconfig.enginefilekind = 0;
  consolestate.activeparm = 34;
  fader()->operate(64, SRC_UI);
  EXPECT_EQ(value("SELECT/EQBAND/GAIN", 0), 50);
}

TEST_F(ACTIVE, EngineTypeRowRefusesAnUnsupportedEngineAndKeepsThePreviousOne) {
  shellscope.install(PARMHOOKS);
  consolestate.fmode = 33;
  consolestate.configpage[1] = 0;
  editedconfig.engineguid.data1 = 14;
  editedconfig.derive();
  ASSERT_EQ(configurationcheck(editedconfig), nullptr);
  // 3 of 0..19 on a fader of 128: 3 x 19 / 127 + 0.5 truncated is not 14; refused.
  fader()->operate(20, SRC_UI);
  EXPECT_EQ(editedconfig.engineguid.data1, 14u);
  EXPECT_EQ(editedconfig.enginefilekind, 14);
  // 94 x 19 / 127 + 0.5 = 14: accepted.
  fader()->operate(94, SRC_UI);
  EXPECT_EQ(editedconfig.engineguid.data1, 14u);
  // The on/off row is toggled by the button.
  consolestate.page = 33;
  consolestate.configpage[1] = 1;
  consoleoptions.mixpix = 0;
  button()->change(1, SRC_UI);
  EXPECT_EQ(consoleoptions.mixpix.load(), 1);
  button()->change(0, SRC_UI);
  EXPECT_EQ(consoleoptions.mixpix.load(), 0);
}

TEST_F(ACTIVE, AFaderOfRangeOneMovesNothing) {
  shellscope.install(PARMHOOKS);
  select(0);
  fader()->range = 1;
  plugin({25});
  consolestate.scenecount = 10;
  consolestate.scenecursor = 3;
  core.archives.list.resize(5);
  core.archives.cursor = 2;
  consolestate.configpage[1] = 1;
  consoleoptions.mixpix = 1;
  consolestate.activeparm = 49;
  for (int mode : {42, 6, 7, 33, 19, 0}) {
    SCOPED_TRACE(mode);
    consolestate.fmode = mode;
    fader()->storevalue(1);
    fader()->operate(0, SRC_UI);
  }
  EXPECT_EQ(consolestate.scenecursor, 3);
  EXPECT_EQ(core.archives.cursor, 2);
  EXPECT_EQ(consoleoptions.mixpix.load(), 1);
  EXPECT_EQ(value("SELECT/INSERT/PARM", 0, 0), 0);
  EXPECT_EQ(value("SELECT/AUXSEND/LEVEL", 0), 0);
  // The raw input of a range-1 fader is 0.
  fader()->input(5000, 1, 0);
  EXPECT_EQ(fader()->getvalue(), 0);
}

TEST_F(ACTIVE, ListAndMachinePagesFollowTheFader) {
  consolestate.fmode = 6;
  consolestate.scenecount = 10;
  fader()->operate(127, SRC_UI);
  EXPECT_EQ(consolestate.scenecursor, 9);  // 10 x 127 / 127, limited to the last entry
  consolestate.fmode = 7;
  consolestate.keypadmode = 2;
  consolestate.scenelevel = 2;
  fader()->operate(64, SRC_UI);
  EXPECT_EQ(consolestate.scenedestkey[1], 50);
  consolestate.fmode = 79;
  consolestate.machine[1] = 1;
  fader()->operate(100, SRC_UI);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/SHUTTLE", 1), 50);  // 100 x 64 / 128
  consolestate.page = 79;
  button()->change(0, SRC_UI);
  EXPECT_EQ(button()->getvalue(), 1);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/ACTIVE", 1), 1);
}

TEST_F(ACTIVE, ButtonOnTheNetworkAndDragPagesAndTheRowCode) {
  consolestate.page = 35;
  button()->change(1, SRC_UI);
  EXPECT_EQ(core.netpage.dhcp, 1);
  EXPECT_EQ(core.netpage.edited, 1);
  consolestate.page = 5;
  consolestate.orvdrag = 3;
  button()->change(1, SRC_UI);
  EXPECT_EQ(consolestate.orvdrag, -1);
  EXPECT_EQ(button()->getvalue(), 0);
  consolestate.page = 38;
  button()->change(1, SRC_UI);
  EXPECT_EQ(button()->getvalue(), 0);
  // Band on from the button; the plug-in row code only traces.
  consolestate.page = 0;
  consolestate.activeparm = 35;
  consolestate.activeindex = 2;
  button()->change(1, SRC_UI);
  EXPECT_EQ(value("SELECT/EQBAND/ON", 2), 1);
  consolestate.activeparm = PARM_INSROW;
  button()->change(0, SRC_UI);
  EXPECT_EQ(value("SELECT/EQBAND/ON", 2), 1);
}

}  // namespace
