// The machine page and the time code: machine selection, page buttons and mirrors, the
// locate keys, the engine's time code with the locate hold, and the recall item.
#include <string>

#include "foundation/trace.h"
#include "objects/links.h"
#include "objects/transport.h"
#include "tests/scenekeys/scenekeysfixture.h"
#include "tests/support/tracecapture.h"

namespace {

class Machines : public SCENEKEYSTREE {};

TEST_F(Machines, TransportStateLightsThePageLeds) {
  consolestate.machine[MACHINE_CURRENT] = 1;
  object("MACHINEPAGE/MACHINES/XPORT", 1)->change(8, SRC_EXTERN);
  EXPECT_NE(value("MACHINEPAGE/XPTLEDS", 0), 0);
  for (int e : {1, 2, 3, 4}) EXPECT_EQ(value("MACHINEPAGE/XPTLEDS", e), 0) << e;
  object("MACHINEPAGE/MACHINES/XPORT", 1)->change(0, SRC_EXTERN);
  EXPECT_EQ(value("MACHINEPAGE/XPTLEDS", 2), 1);
  for (int e : {0, 1, 3, 4}) EXPECT_EQ(value("MACHINEPAGE/XPTLEDS", e), 0) << e;
  // Another machine's state does not show.
  object("MACHINEPAGE/MACHINES/XPORT", 2)->change(16, SRC_EXTERN);
  EXPECT_EQ(value("MACHINEPAGE/XPTLEDS", 1), 0);
}

TEST_F(Machines, ChaseSourceNeedsANamedSource) {
  object("MACHINEPAGE/MACHINES/CHASING", 0, 3)->changetext("", SRC_EXTERN);
  press("MACHINEPAGE/BUTTONS", 19);
  EXPECT_EQ(value("MACHINEPAGE/BUTTONS", 19), 0);
  object("MACHINEPAGE/MACHINES/CHASING", 0, 3)->changetext("LTC", SRC_EXTERN);
  object("MACHINEPAGE/MACHINES/CHASING", 0, 1)->change(1, SRC_EXTERN);
  EXPECT_EQ(value("MACHINEPAGE/BUTTONS", 17), 1) << "the current machine's source shows";
  press("MACHINEPAGE/BUTTONS", 19);
  EXPECT_EQ(value("MACHINEPAGE/BUTTONS", 19), 1);
  EXPECT_EQ(value("MACHINEPAGE/BUTTONS", 17), 0);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/CHASING", 0, 3), 1);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/CHASING", 0, 1), 0);
}

TEST_F(Machines, ActiveFromTheEngineAndFromAScreen) {
  consolestate.page = PAGE_MACHINE;
  const int32_t changes = consolestate.machine[MACHINE_CHANGES];
  object("MACHINEPAGE/MACHINES/ACTIVE", 2)->change(1, SRC_EXTERN);
  EXPECT_EQ(consolestate.machine[MACHINE_ACTIVE], 2);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/ACTIVE", 2), 0);
  EXPECT_EQ(consolestate.machine[MACHINE_CHANGES], changes + 1);
  object("MACHINEPAGE/MACHINES/ACTIVE", 1)->change(1, SRC_UI);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/ACTIVE", 1), 1);
  EXPECT_EQ(consolestate.machine[MACHINE_ACTIVE], 2);
  object("MACHINEPAGE/MACHINES/ACTIVE", 1)->change(0, SRC_EXTERN);
  EXPECT_EQ(consolestate.machine[MACHINE_ACTIVE], 2);
  // The machine's name makes it the current one.
  press("MACHINEPAGE/MACHINES/IDENT", 2);
  EXPECT_EQ(consolestate.machine[MACHINE_CURRENT], 2);
  EXPECT_EQ(consolestate.machine[MACHINE_CHANGES], changes + 2);
}

TEST_F(Machines, ArmButtonsAndTheirMirror) {
  consolestate.machine[MACHINE_ARMA] = 2;
  consolestate.machine[MACHINE_ARMB] = 6;
  press("MACHINEPAGE/BUTTONS", 1);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/ARM", 0, 3), 1);
  press("MACHINEPAGE/BUTTONS", 5);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/ARM", 0, 11), 1);
  object("MACHINEPAGE/MACHINES/ARM", 0, 10)->change(1, SRC_EXTERN);
  EXPECT_EQ(value("MACHINEPAGE/BUTTONS", 4), 1);
  object("MACHINEPAGE/MACHINES/CHASE", 0)->change(1, SRC_EXTERN);
  EXPECT_EQ(value("MACHINEPAGE/CHASEBTN"), 1);
  // The time code the machine's type chooses is the one shown.
  object("MACHINEPAGE/MACHINES/TCTYPE", 0)->change(1, SRC_EXTERN);
  object("MACHINEPAGE/MACHINES/TIMECODES", 0, 0)->change(111, SRC_EXTERN);
  object("MACHINEPAGE/MACHINES/TIMECODES", 0, 1)->change(222, SRC_EXTERN);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/TIMECODE", 0), 222);
}

class LocateKeys : public SCENEKEYSTREE {
 protected:
  AOBJECT* key(int k) { return object("ANCIL/LOWER/LOCATE/KEY", k); }
  void hold(int k, int64_t ms) {
    key(k)->change(1, SRC_INTERN);
    advance(ms);
    key(k)->change(0, SRC_INTERN);
  }
  // The machine's running time code as the engine reports it, digit pair by digit pair.
  void running(uint32_t code) {
    for (int d = 0; d < 4; d++) {
      object("XPORT/TIMECODE/LED", d)->change(static_cast<int32_t>(code >> (8 * d) & 0xFF), SRC_EXTERN);
    }
  }
};

TEST_F(LocateKeys, HoldStoresTheCapturedCodeAndATapRecallsIt) {
  consoleoptions.locatorhold = 10;  // 1 s
  setenteredtimecode(0x04030201);
  consolestate.setentrymode(1);  // being typed
  key(1)->change(1, SRC_INTERN);
  EXPECT_EQ(value("ANCIL/LOWER/LOCATE/KEY", 1), 1);
  EXPECT_NE(key(1)->timedpending, 0) << "the lamp goes out after the hold time";
  setenteredtimecode(0x05050505);  // typed on meanwhile: the code of the press counts
  advance(1500);
  key(1)->change(0, SRC_INTERN);
  EXPECT_EQ(key(1)->timedpending, 0);
  EXPECT_EQ(consolestate.locatememories[1], 0x04030201);
  EXPECT_EQ(consolestate.locatesel, 1);
  // A tap recalls it and locates there; the engine's reports wait for the hold after the
  // locate.
  setenteredtimecode(0);
  hold(1, 200);
  EXPECT_EQ(enteredtimecode(), 0x04030201);
  EXPECT_EQ(consolestate.locatepending, 1);
  running(0x09090909);
  EXPECT_EQ(consolestate.tcstate[1], 0) << "inside the hold";
  // A tap on an empty memory stores and locates nothing: the display goes back to the
  // running code.
  advance(600);  // past the hold that follows the locate
  running(0x0A0B0C0D);
  EXPECT_EQ(consolestate.locatepending, 0);
  EXPECT_EQ(consolestate.tcstate[1], 0x0A0B0C0D);
  hold(3, 200);
  EXPECT_EQ(consolestate.locatememories[3], -1);
  EXPECT_EQ(enteredtimecode(), 0x0A0B0C0D);
  EXPECT_EQ(consolestate.locatesel, 1);
  EXPECT_EQ(consolestate.tcentry, 0);
}

// Outside an entry the display shows where the machine stands; a hold saves that code, not
// an entry typed earlier.
TEST_F(LocateKeys, HoldOutsideAnEntrySavesTheRunningCode) {
  consoleoptions.locatorhold = 5;  // 0.5 s
  tracemask = 1;
  TRACECAPTURE capture;
  setenteredtimecode(0x01010101);  // an old entry, no longer shown
  running(0x0A141E05);
  key(2)->change(1, SRC_INTERN);
  EXPECT_NE(capture.text().find("capt 2 tcode 0a141e05 disp 0a141e05 eng 0a141e05\n"), std::string::npos)
      << capture.text();
  EXPECT_EQ(enteredtimecode(), 0x0A141E05);
  EXPECT_EQ(consolestate.tcentry, 2);
  running(0x0B141E05);  // the machine runs on while the key is held
  advance(600);
  key(2)->change(0, SRC_INTERN);
  EXPECT_EQ(consolestate.locatememories[2], 0x0A141E05);
  EXPECT_EQ(consolestate.locatesel, 2);
  EXPECT_EQ(consolestate.tcentry, 0);
  EXPECT_NE(capture.text().find("saved 2 0a141e05\n"), std::string::npos) << capture.text();
}

TEST_F(LocateKeys, ArmedKeypadStoresAndRecallsOnRelease) {
  setenteredtimecode(0x1D3B3B17);  // 23:59:59:29
  consolestate.setstorerecall(1);
  key(2)->change(1, SRC_INTERN);
  EXPECT_EQ(consolestate.locatememories[2], -1) << "nothing on the press";
  key(2)->change(0, SRC_INTERN);
  EXPECT_EQ(consolestate.locatememories[2], 0x1D3B3B17);
  EXPECT_EQ(consolestate.storerecall, 0);
  setenteredtimecode(0);
  consolestate.setstorerecall(2);
  key(4)->change(0, SRC_INTERN);
  EXPECT_EQ(consolestate.storerecall, 2) << "an empty memory keeps the recall armed";
  key(2)->change(0, SRC_INTERN);
  EXPECT_EQ(enteredtimecode(), 0x1D3B3B17);
  EXPECT_EQ(consolestate.storerecall, 0);
}

TEST_F(LocateKeys, AKeyBeyondTheMemoriesDoesNothing) {
  consolestate.setstorerecall(1);
  setenteredtimecode(0x01010101);
  key(5)->change(0, SRC_INTERN);
  EXPECT_EQ(consolestate.storerecall, 1);
  for (int32_t m : consolestate.locatememories) EXPECT_EQ(m, -1);
  for (int32_t m : consolestate.tcmemories) EXPECT_EQ(m, -1);
}

class TimeCode : public SCENEKEYSTREE {
 protected:
  void report(uint32_t code) {
    for (int k = 0; k < 4; k++) {
      object("XPORT/TIMECODE/LED", k)->change(static_cast<int32_t>(code >> (8 * k) & 0xFF), SRC_EXTERN);
    }
  }
  uint32_t shown() {
    uint32_t code = 0;
    for (int k = 0; k < 4; k++) code |= static_cast<uint32_t>(value("XPORT/TIMECODE/LED", k)) << (8 * k);
    return code;
  }
};

TEST_F(TimeCode, EngineReportsWaitForTheLocateHold) {
  report(0x01020304);
  EXPECT_EQ(shown(), 0x01020304u);
  EXPECT_EQ(consolestate.tcstate[1], 0x01020304);
  consolestate.locatepending = 1;
  consolestate.locatetime = actionclock();
  advance(300);
  report(0x05060708);
  EXPECT_EQ(shown(), 0x01020304u) << "inside the hold";
  advance(300);
  report(0x0A0B0C0D);
  EXPECT_EQ(consolestate.locatepending, 0);
  EXPECT_EQ(shown(), 0x0A0B0C0Du);
  // Scene mode leaves the digits to the scene code; entry mode to the typed code.
  consolestate.scenemode = 1;
  report(0x11111111);
  EXPECT_EQ(shown(), 0x0A0B0C0Du);
  consolestate.scenemode = 0;
  consolestate.tcentry = 2;
  report(0x12121212);
  EXPECT_EQ(shown(), 0x0A0B0C0Du);
  EXPECT_EQ(consolestate.tcstate[1], 0x12121212) << "the engine's code is kept";
}

TEST_F(TimeCode, EnginePointsAreKeptAndShownOutsideEntry) {
  object("XPORT/TIMECODE/POINT", 3)->change(3, SRC_EXTERN);
  EXPECT_EQ(consolestate.savedpoints[3], 1);
  EXPECT_EQ(value("XPORT/TIMECODE/POINT", 3), 3);
  consolestate.tcentry = 2;
  object("XPORT/TIMECODE/POINT", 4)->change(1, SRC_EXTERN);
  EXPECT_EQ(consolestate.savedpoints[4], 1);
  EXPECT_EQ(value("XPORT/TIMECODE/POINT", 4), 0);
}

TEST_F(TimeCode, RecalledValueIsMarkedOnce) {
  AOBJECT_RECALLITEM item;
  EXPECT_TRUE(item.setvalue(7, CHANGE_ORIGIN(1), SRC_UI));
  EXPECT_FALSE(item.takerecallmark());
  EXPECT_TRUE(item.setvalue(9, CHANGE_ORIGIN(1), SRC_RECALL));
  EXPECT_EQ(item.pendingvalue, 9);
  EXPECT_EQ(item.getvalue(), 9);
  EXPECT_TRUE(item.takerecallmark());
  EXPECT_FALSE(item.takerecallmark());
}

}  // namespace
