// One HUI unit in fake time: lamps with their delays, V-pot assignment, strip texts, time
// code, the main display's session state and plug-in page, publishing and the watchdog.
#include "hui/korvohui.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/hui/huitest.h"

namespace {

using namespace huitest;
using CALLS = std::vector<std::string>;

// A 40-character display line: text, then blanks.
std::string line(const std::string& text) {
  // Longer text is cut at 40 and shorter text filled up, so the column positions the tests rely on
  // hold for both lines.
  std::string s = text.substr(0, 40);
  s.resize(40, ' ');
  return s;
}

// Each test starts with unit 0 online and both recorders emptied, because SetUp takes the calls
// that the first ping causes. A later take() therefore shows just what happened since the one
// before it.
class HuiUnit : public HUITEST {
 protected:
  CKorvoHUI unit;
  MANAGERREC mgr;
  COMMSREC comms;

  void SetUp() override {
    HUITEST::SetUp();
    unit.SetManager(&mgr, 0);
    unit.SetCommsCallback(&comms, 0);
    feed("90 00 00");  // the DAW's ping brings the unit online
    EXPECT_TRUE(unit.IsUnitOnline());
    EXPECT_EQ(mgr.take(), CALLS{"OnlineChanged(0,1)"});
    EXPECT_EQ(comms.take(), CALLS{"90 00 7F"});
  }

  void feed(const std::string& text) {
    std::vector<uint8_t> b = hex(text);
    unit.ReceiveMidi(b.data(), static_cast<int>(b.size()));
  }
  // Sends a lamp message pair: the key's high byte is the zone, its low four bits the port, 0x40
  // means lit and 0x20 is the separate flag. lamp(0x0207, true) sends B0 0C 02 B0 2C 47.
  void lamp(int key, bool on, bool flag = false) {
    uint8_t b[] = {0xB0, 0x0C, static_cast<uint8_t>(key >> 8), 0xB0, 0x2C,
                   static_cast<uint8_t>((key & 0x0F) | (on ? 0x40 : 0) | (flag ? 0x20 : 0))};
    unit.ReceiveMidi(b, 6);
  }
  // Lets ms pass on the periodic thread's 40 ms beat.
  void run(uint64_t ms) {
    // The clock moves before the tick, so the last tick sees the full time. A time that is no
    // multiple of 40 is rounded up: 500 would pass 520 ms in 13 ticks.
    for (uint64_t t = 0; t < ms; t += 40) {
      clock.Advance(40);
      unit.UnitTick();
    }
  }
  void display(const std::string& upper, const std::string& lower) {
    unit.DisplayText(line(upper).c_str(), line(lower).c_str());
  }
  // For tests that care about one call among several; order and repeats are not checked.
  static bool has(const CALLS& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
};

TEST_F(HuiUnit, ArmBlinkIsLitOnceAndNeverDark) {
  lamp(0x0207, true);
  EXPECT_EQ(mgr.take(), CALLS{"ArmLed(0,2,1)"});
  // Each dark phase lasts 600 ms, short of the 1000 ms limit, and relighting cancels the wait, so
  // three blinks leave no report at all.
  for (int blink = 0; blink < 3; ++blink) {
    lamp(0x0207, false);
    run(600);
    lamp(0x0207, true);
    run(400);
  }
  EXPECT_EQ(mgr.take(), CALLS{}) << "a blinking arm lamp stays lit";
  // After 25 ticks the lamp has been dark for exactly 1000 ms, which is not yet enough; the 26th
  // tick, at 1040 ms, reports it.
  lamp(0x0207, false);
  run(1000);
  EXPECT_EQ(mgr.take(), CALLS{});
  run(40);
  EXPECT_EQ(mgr.take(), CALLS{"ArmLed(0,2,0)"}) << "dark for more than 1000 ms";
}

TEST_F(HuiUnit, PlayLampHoldsTheArmLampLit) {
  lamp(0x0E04, true);
  lamp(0x0307, true);
  EXPECT_EQ(mgr.take(), (CALLS{"TransportLed(0,3588,1)", "ArmLed(0,3,1)"}));
  // While the play lamp is lit, the arm lamp's dark message is ignored, not put off: 2000 ms later
  // there is still no report.
  lamp(0x0307, false);
  run(2000);
  EXPECT_EQ(mgr.take(), CALLS{});
  EXPECT_NE(tracetext().find("ignoring arm off for instance 0 channel 3"), std::string::npos);
  lamp(0x0E04, false);
  // A fresh dark message after play has gone out starts the arm delay. The transport lamp has no
  // such delay, so its report comes first.
  lamp(0x0307, false);
  run(1040);
  EXPECT_EQ(mgr.take(), (CALLS{"TransportLed(0,3588,0)", "ArmLed(0,3,0)"}));
}

TEST_F(HuiUnit, AutoLampFlagOnlyIsOneAndDarkIsZeroAfter500ms) {
  // The lamp has three reported states: 1 for the flag alone, 2 for lit, 0 for dark. The first two
  // are reported at once, the dark one between 480 and 520 ms.
  lamp(0x0104, false, true);
  EXPECT_EQ(mgr.take(), CALLS{"AutomationLed(0,1,1)"});
  lamp(0x0104, true);
  EXPECT_EQ(mgr.take(), CALLS{"AutomationLed(0,1,2)"});
  lamp(0x0104, false);
  run(480);
  EXPECT_EQ(mgr.take(), CALLS{});
  run(40);
  EXPECT_EQ(mgr.take(), CALLS{"AutomationLed(0,1,0)"});
}

TEST_F(HuiUnit, FlipLampDarkFor500msBeforeItIsOff) {
  lamp(0x0C03, true);
  EXPECT_TRUE(has(mgr.take(), "FlipChanged(0,1)"));
  lamp(0x0C03, false);
  // Relit after 400 ms, the lamp drops its pending off, so the 1000 ms that follow bring no
  // report. The second dark phase starts counting from zero.
  run(400);
  lamp(0x0C03, true);
  run(1000);
  CALLS calls = mgr.take();
  EXPECT_FALSE(has(calls, "FlipChanged(0,0)")) << "dark for 400 ms";
  lamp(0x0C03, false);
  run(480);
  EXPECT_FALSE(has(mgr.take(), "FlipChanged(0,0)"));
  run(120);
  EXPECT_TRUE(has(mgr.take(), "FlipChanged(0,0)")) << "dark for 600 ms";
}

TEST_F(HuiUnit, ReportsHeldBackWhileNamesAreRead) {
  unit.SetReadingNames(1);
  // Fader strip 2 in two parts: 0x7F gives 127 * 4 = 508 and 0x60 >> 5 adds 3, which makes 511.
  // The A0 message is the meter of strip 2 at level 5.
  feed("B0 02 7F 22 60 A0 02 05");
  lamp(0x0202, true);
  lamp(0x0207, true);
  EXPECT_EQ(mgr.take(), CALLS{});
  EXPECT_EQ(unit.GetFaderPosition(2), 511) << "stored all the same";
  // Ending the read does not replay what was held back: the two lamps lit meanwhile stay
  // unreported. The fader is reported from the new message, even though 511 is already stored.
  unit.SetReadingNames(0);
  feed("B0 02 7F 22 60 A0 02 05");
  EXPECT_EQ(mgr.take(), (CALLS{"FaderPosition(0,2,511)", "MeterLevel(0,2,5)"}));
}

TEST_F(HuiUnit, VpotTypeFromAssignLampsAndTheAssignDisplay) {
  // The steps run on one unit and build on each other. "asgn" keeps type 6 because "panr" came
  // just before it, and the pan lamp after "asgn" gives 5.
  struct {
    const char* what;
    int key;           // a lamp lit, or
    const char* text;  // a text on the assign display
    int type;
  } const steps[] = {
      {"send A", 0x0B07, nullptr, 0}, {"send E", 0x0B03, nullptr, 4}, {"input", 0x0B01, nullptr, 7},
      {"output", 0x0B00, nullptr, 8}, {"pan", 0x0B02, nullptr, 5},   {"panr", 0, "panr", 6},
      {"asgn keeps it", 0, "asgn", 6}, {"pan lamp with panr shown", 0x0B02, nullptr, 5},
      {"pan ", 0, "pan ", 5},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // Text for strip 8 goes to the assign display; strips 0 to 7 are the channel strips.
    if (s.text)
      unit.ChannelText(8, s.text);
    else
      lamp(s.key, true);
    EXPECT_EQ(unit.GetVpotType(), s.type);
  }
  // The same pan lamp now gives 6, because the last text on the assign display is "panr" and not
  // "asgn".
  unit.ChannelText(8, "panr");
  lamp(0x0B02, true);
  EXPECT_EQ(unit.GetVpotType(), 6) << "pan lamp while the display shows panr";
  // Wait(0) polls, so both events must already be set by the time the lamp message has been
  // decoded.
  EXPECT_EQ(unit.Event(EV_PANLEDON).Wait(0), NAMEDEVENT::SIGNALLED);
  EXPECT_EQ(unit.Event(EV_PANMODE).Wait(0), NAMEDEVENT::SIGNALLED);
}

TEST_F(HuiUnit, RingsStoreUnderTheTypeAndReport) {
  feed("B0 12 46");  // strip 2 ring, position 6, pan type
  // The stored value is the ring position less one: position 6 is kept as 5. The 0x40 of the ring
  // byte is passed on as 64 in the report's last argument.
  EXPECT_EQ(unit.GetPanValue(2), 5);
  EXPECT_EQ(mgr.take(), CALLS{"VpotValue(0,2,5,6,0,64)"});
  lamp(0x0B06, true);  // send B
  mgr.take();
  feed("B0 12 03");
  EXPECT_EQ(unit.GetSendValue(2), 2);
  EXPECT_EQ(mgr.take(), CALLS{"VpotValue(0,2,1,3,0,0)"});
  // During an output scan the ring is neither reported nor stored: position 9 would have made the
  // value 8, but it stays 2. This differs from reading names, where a fader is still stored.
  unit.SetScanningOutputs(1);
  feed("B0 12 09");
  EXPECT_EQ(unit.GetSendValue(2), 2);
  EXPECT_EQ(mgr.take(), CALLS{});
}

TEST_F(HuiUnit, StripTextsBecomeTrackNames) {
  unit.ChannelText(0, "Kick");
  EXPECT_EQ(unit.GetStripName(0), "Kick");
  EXPECT_EQ(mgr.take(), CALLS{"TrackNamesPending(0)"});
  unit.ChannelText(0, "Kick");
  EXPECT_EQ(mgr.take(), CALLS{}) << "the same name again";
  // Four blanks clear the name, and that counts as a change, so the manager is told again.
  unit.ChannelText(0, "    ");
  EXPECT_EQ(unit.GetStripName(0), "");
  EXPECT_EQ(mgr.take(), CALLS{"TrackNamesPending(0)"});
  // These four texts are state words, not names, and leave the empty name as it is.
  for (const char* t : {"Auto", "Pre ", "Post", "POST"}) {
    unit.ChannelText(0, t);
    EXPECT_EQ(unit.GetStripName(0), "") << t;
  }
  huiPluginDisplay.hold = 1;
  unit.ChannelText(1, "Snr ");
  EXPECT_EQ(unit.GetStripName(1), "") << "held";
  // Text that arrives during the hold is dropped, not kept for later, so the DAW's text has to
  // come again before strip 1 gets its name.
  huiPluginDisplay.hold = 0;
  unit.ChannelText(1, "Snr ");
  EXPECT_EQ(unit.GetStripName(1), "Snr ");
  // A single report for "Snr " also shows that the four state words and the held text reported
  // nothing, since no calls were taken in between.
  EXPECT_EQ(mgr.take(), CALLS{"TrackNamesPending(0)"});
}

TEST_F(HuiUnit, StripTextsWhileAutoIsHeldOrOutputsShown) {
  lamp(0x1902, true);  // Auto held: the strips show automation modes
  unit.ChannelText(3, "Ltch");
  EXPECT_EQ(unit.GetAutomationCode(3), AUTO_LATCH);
  // The mode read earlier survives: the text that ends the Auto state changes the name and leaves
  // AUTO_LATCH stored.
  unit.ChannelText(3, "Bass");  // not a mode: Auto is no longer held, the text is a name
  EXPECT_NE(tracetext().find("hui[0]Xauto[3]: Bass"), std::string::npos);
  EXPECT_EQ(unit.GetStripName(3), "Bass");
  EXPECT_EQ(unit.GetAutomationCode(3), AUTO_LATCH);

  lamp(0x0B00, true);  // output
  // With output assigned, strip texts go to the output text and leave the track name alone.
  unit.ChannelText(3, "A1-2");
  EXPECT_EQ(unit.GetOutputText(3), "A1-2");
  EXPECT_EQ(unit.GetStripName(3), "Bass");
}

TEST_F(HuiUnit, TextForStrip9AndUpIsDropped) {
  unit.ChannelText(9, "Oops");
  unit.ChannelText(200, "Oops");
  for (int s = 0; s < 8; ++s) EXPECT_EQ(unit.GetStripName(s), "");
  EXPECT_EQ(unit.GetAssignText(), "");
  EXPECT_NE(tracetext().find("text for strip 9 dropped"), std::string::npos);
  EXPECT_EQ(mgr.take(), CALLS{});
}

TEST_F(HuiUnit, TimeCodeTextPerDisplayMode) {
  // mode 0: digit bytes 1-7 fill positions 7 down to 1; position 0 keeps its character
  feed("F0 00 00 66 05 00 11 09 01 02 03 04 05 06 07 F7");
  EXPECT_EQ(unit.GetTimecodeText(), "07654321");
  EXPECT_EQ(mgr.take(), CALLS{"Timecode(0,\"07654321\")"});
  // mode 1 (time code): all eight bytes
  lamp(0x1600, true);
  EXPECT_EQ(unit.GetTimeDisplayMode(), 1);
  // The first byte is the rightmost character, so 9 1 2 3 4 5 6 7 reads "76543219".
  feed("F0 00 00 66 05 00 11 09 01 02 03 04 05 06 07 F7");
  EXPECT_EQ(unit.GetTimecodeText(), "76543219");
  // mode 2 (beats): an extra '0' before a second digit byte with its point set
  lamp(0x1602, true);
  // The second byte, 0x11, is digit 1 with its point. The extra '0' takes the last position and 1
  // to 7 follow leftwards, so the first byte's 9 does not appear.
  feed("F0 00 00 66 05 00 11 09 11 02 03 04 05 06 07 F7");
  EXPECT_EQ(unit.GetTimecodeText(), "76543210");
  // Turning the beats lamp off falls back to mode 0 and resets the text to zeros, although no dark
  // message came for lamp 0x1600.
  lamp(0x1602, false);
  EXPECT_EQ(unit.GetTimeDisplayMode(), 0);
  EXPECT_EQ(unit.GetTimecodeText(), "00000000");
}

TEST_F(HuiUnit, SessionLoadingOpensAfter1000msThenCloses) {
  display("Session loading...", "");
  EXPECT_EQ(huiPluginDisplay.session.load(), SESSION_LOADING);
  display("Edit window", "");  // the loading text is gone: the time is taken
  // No tick runs here: the elapsed time is checked when a display text arrives. It is 900 ms at
  // the next one, too short, and 1100 ms at the one after, which opens the session.
  clock.Advance(900);
  display("Edit window", "");
  EXPECT_EQ(huiPluginDisplay.session.load(), SESSION_LOADING);
  EXPECT_EQ(mgr.take(), CALLS{});
  clock.Advance(200);
  display("Edit window", "");
  EXPECT_EQ(huiPluginDisplay.session.load(), SESSION_OPEN);
  EXPECT_EQ(mgr.take(), CALLS{"SessionOpened()"});
  EXPECT_NE(tracetext().find("SESSION_OPEN ["), std::string::npos);
  display("Session closing, please wait", "");
  EXPECT_EQ(huiPluginDisplay.session.load(), SESSION_CLOSED);
  CALLS calls = mgr.take();
  EXPECT_TRUE(has(calls, "SessionClosed()"));
  EXPECT_NE(tracetext().find("SESSION_CLOSED 2"), std::string::npos);
}

TEST_F(HuiUnit, SessionLoadingBackOnScreenRestartsTheWait) {
  display("Session loading...", "");
  display("Edit window", "");
  // The wait begun at 0 is void once the loading text returns at 900 ms. The one that counts
  // begins at 1800, so at 2700 just 900 ms have passed and the session is still loading.
  clock.Advance(900);
  display("Session loading...", "");
  clock.Advance(900);
  display("Edit window", "");
  clock.Advance(900);
  display("Edit window", "");
  EXPECT_EQ(huiPluginDisplay.session.load(), SESSION_LOADING);
  display("Press a channel select key", "");
  EXPECT_EQ(huiPluginDisplay.session.load(), SESSION_OPEN) << "the DAW's prompt opens at once";
}

TEST_F(HuiUnit, OnlyUnit0ReadsTheMainDisplay) {
  CKorvoHUI other;
  other.SetManager(&mgr, 1);
  other.DisplayText(line("Session loading...").c_str(), line("").c_str());
  EXPECT_EQ(huiPluginDisplay.session.load(), SESSION_START);
}

TEST_F(HuiUnit, PageLineMakesPageAndInsertCurrent) {
  // Page and insert are shown from 1 and stored from 0: page 3 becomes 2 and insert 2 becomes 1.
  // The page count stays as shown.
  display("Page 3/ 5 EQ3 7-Band             (Ins 2)", "");
  EXPECT_EQ(unit.GetCurrentPage(), 2);
  EXPECT_EQ(huiPluginDisplay.pagecount.load(), 5);
  EXPECT_EQ(huiPluginDisplay.currentinsert.load(), 1);
  {
    // The change flags are read under the text lock; the braces release it before the next line is
    // displayed.
    SCOPEDLOCK hold(huiPluginDisplay.textlock);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(huiPluginDisplay.paramchanged[i]) << i;
  }
  EXPECT_EQ(mgr.take(), (CALLS{"SetCurrentInsert(1)", "CurrentChannel(-1,1)"}));
  // A blank page count is stored as 99. The title keeps its trailing blanks up to a fixed width.
  display("Page 3/   EQ3 7-Band             (Ins 2)", "");
  EXPECT_EQ(huiPluginDisplay.pagecount.load(), 99);
  EXPECT_EQ(unit.GetPluginTitle(), "EQ3 7-Band            ");
  // Page 0 is refused with a trace, and the page read before stays current.
  display("Page 0/ 5", "");
  EXPECT_EQ(unit.GetCurrentPage(), 2);
  EXPECT_NE(tracetext().find("invalid page number"), std::string::npos);
}

// The page count after the "/" is the DAW's number as it is shown, held at the 32-bit ends:
// a count past them never wraps round to a small or negative one.
TEST_F(HuiUnit, PageCountIsHeldAtThe32BitEnds) {
  struct CASE {
    const char* upper;
    int count;
  };
  // A blank count gives 99 but one that is not a number gives 0. 4294967297 would turn into 1 if
  // it were cut to 32 bits. The lowest int is written as -2147483647 - 1 because 2147483648 does
  // not fit an int.
  const CASE cases[] = {
      {"Page 1/ 5 EQ3 7-Band", 5},
      {"Page 1/12 EQ3 7-Band", 12},
      {"Page 1/   EQ3 7-Band", 99},
      {"Page 1/2147483647", 2147483647},
      {"Page 1/2147483648", 2147483647},
      {"Page 1/4294967297", 2147483647},
      {"Page 1/99999999999999999999", 2147483647},
      {"Page 1/-2147483649", -2147483647 - 1},
      {"Page 1/-4294967297", -2147483647 - 1},
      {"Page 1/x", 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.upper);
    // The value -7 is in none of the cases, so a count left unwritten would fail.
    huiPluginDisplay.pagecount = -7;
    display(c.upper, "");
    EXPECT_EQ(huiPluginDisplay.pagecount.load(), c.count);
  }
}

// "(Ins n)" names inserts 1 to 4; any other number, one past the 32-bit range included, names
// none: the current insert stays and nobody is told of a change.
TEST_F(HuiUnit, AnInsertNumberOutsideOneToFourLeavesTheInsert) {
  display("Page 1/ 3 EQ3 1-Band             (Ins 2)", "");
  ASSERT_EQ(huiPluginDisplay.currentinsert.load(), 1);
  mgr.take();
  // Cut to 32 bits, 4294967297 would read as 1 and move the current insert to slot 0. The
  // neighbours of both 32-bit ends, plain 0 and 5, and a text without digits are refused in the
  // same way.
  for (const char* number : {"0", "5", "-1", "2147483647", "2147483648", "-2147483648", "-2147483649",
                             "4294967297", "4294967298", "6442450944", "99999999999999999999", "x"}) {
    SCOPED_TRACE(number);
    // Here "(Ins" stands at column 10 instead of 33, so the number is found by its text and not by
    // its column.
    display(std::string("Page 1/ 3 (Ins ") + number + ")", "");
    EXPECT_EQ(huiPluginDisplay.currentinsert.load(), 1);
    EXPECT_EQ(mgr.take(), CALLS{});
  }
  display("Page 1/ 3 (Ins 4)", "");
  EXPECT_EQ(huiPluginDisplay.currentinsert.load(), 3);
  EXPECT_EQ(mgr.take(), (CALLS{"SetCurrentInsert(3)", "CurrentChannel(-1,3)"}));
}

TEST_F(HuiUnit, ParameterLinesAtTheirColumns) {
  // Parameter lines are read only while this lamp is lit; the end of the test turns it off to show
  // that.
  lamp(0x1C00, true);  // parameter edit
  display("Page 1/ 3 EQ3 1-Band             (Ins 1)", "");
  mgr.take();
  // Four fields of ten characters, each a four-character name and a six-character value: "Freq
  // 1k00 " gives "Freq" and " 1k00 ". The lower line fills the odd parameter numbers, the upper
  // line the even ones.
  const std::string lower = "Gain+3.0  Freq 1k00 Q    0.70 Type Bell ";
  display("Inv  on                                 ", lower);
  EXPECT_EQ(unit.GetParameterValue(1), "+3.0  ");
  EXPECT_EQ(unit.GetParameterName(3), "Freq");
  EXPECT_EQ(unit.GetParameterValue(7), " Bell ");
  EXPECT_EQ(unit.GetParameterName(0), "Inv ");
  EXPECT_EQ(unit.GetParameterValue(0), " on   ");

  // published by the ticks after their delays, one flag a tick: the graphs after 40 ms, then
  // the values, then the names with the values again
  run(40);
  EXPECT_EQ(mgr.take(), CALLS{}) << "not before its delay";
  run(120);
  CALLS values, names;
  // Parameters 2, 4 and 6 are blank on the upper line and get no call. The last argument is 0 in
  // the round of values and 1 in the round of names.
  for (const char* v : {"0,\" on   \"", "1,\"+3.0  \"", "3,\" 1k00 \"", "5,\" 0.70 \"", "7,\" Bell \""}) {
    values.push_back(std::string("ParameterDisplay(0,-1,0,") + v + ",0)");
    names.push_back(std::string("ParameterDisplay(0,-1,0,") + v + ",1)");
  }
  CALLS want{"PluginPage(0,-1)"};
  want.insert(want.end(), values.begin(), values.end());
  want.insert(want.end(), names.begin(), names.end());
  EXPECT_EQ(mgr.take(), want);

  // columns 9, 19 and 29 must be blank: otherwise the line is not a parameter line
  std::string shifted = lower;
  // The x in column 19 makes the whole line invalid, so the name "Band" placed at column 10 is not
  // taken over either.
  shifted[19] = 'x';
  shifted.replace(10, 4, "Band");
  display("", shifted);
  EXPECT_EQ(unit.GetParameterName(3), "Freq");
  std::string signless = lower;
  // Column 14 is where the value of "Freq" starts. A blank or a sign such as Gain's + is accepted
  // there; with '*' the run below publishes nothing.
  signless[14] = '*';
  display("", signless);
  EXPECT_EQ(unit.GetParameterValue(1), "+3.0  ");
  run(200);
  EXPECT_EQ(mgr.take(), CALLS{});

  // without parameter edit nothing is read
  lamp(0x1C00, false);
  display("", "Mix -1.0  Freq 1k00 Q    0.70 Type Bell ");
  EXPECT_EQ(unit.GetParameterName(1), "Gain");
}

TEST_F(HuiUnit, InsertLinesAndTheWayBackFromInserts5To8) {
  // Slot 1 is made current so that the new name in the second field counts as a change of the
  // current insert.
  huiPluginDisplay.currentinsert = 1;
  const std::string inserts = std::string("Comp      ") + "EQ3 7Band " + "          " + "D-Verb    ";
  display("Insert 1  Insert 2  Insert 3  Insert 4", inserts);
  EXPECT_EQ(unit.GetInsertName(0), "Comp     ");
  EXPECT_EQ(unit.GetInsertName(1), "EQ3 7Band");
  EXPECT_EQ(unit.GetInsertName(2), "") << "five blanks: not a name";
  EXPECT_EQ(unit.GetInsertName(3), "D-Verb   ");
  EXPECT_EQ(mgr.take(), CALLS{"MixCurrentChange()"}) << "the current insert's name changed";
  EXPECT_EQ(unit.Event(EV_INSERTTEXT).Wait(0), NAMEDEVENT::SIGNALLED);
  comms.take();
  // The sends are emptied before this, so the one message expected here is the unit's answer to
  // seeing inserts 5 to 8.
  display("Insert 5  Insert 6  Insert 7  Insert 8", "");
  EXPECT_EQ(comms.take(), CALLS{"B0 4C 0A"});
}

// The current insert slot as the DAW's page line sets it: a new name in that slot of the
// insert line reports the mix change; the names are published with the delayed graphs.
TEST_F(HuiUnit, InsertNameOfTheSlotThePageLineMadeCurrent) {
  display("Page 1/ 2 EQ3 1-Band             (Ins 2)", "");
  EXPECT_EQ(mgr.take(), (CALLS{"SetCurrentInsert(1)", "CurrentChannel(-1,1)"}));
  // Lets the page line's own delayed publishing run out, so that it does not mix with the calls
  // checked below.
  run(200);
  mgr.take();
  display("Insert 1  Insert 2  Insert 3  Insert 4", "Comp      EQ3 7Band           D-Verb    ");
  EXPECT_EQ(mgr.take(), CALLS{"MixCurrentChange()"});
  // 22 ticks reach 880 ms and two more reach 960, so the 900 ms delay ends inside the second run.
  run(880);
  EXPECT_EQ(mgr.take(), CALLS{}) << "the graphs wait 900 ms";
  run(80);
  EXPECT_EQ(mgr.take(), (CALLS{"InsertDisplay(0,-1)", "PluginPage(0,-1)"}));
}

TEST_F(HuiUnit, PromptsAreNotReadAsPluginPages) {
  // The upper line is a valid page line, but the prompt on the lower line blocks it and the page
  // keeps its starting value of -1. With the lower line blank, the same text is read as page index
  // 1.
  display("Page 2/ 4", "Enter = yes");
  display("Page 2/ 4", "Yes = Ent., F8/Esc = Cancel");
  EXPECT_EQ(unit.GetCurrentPage(), -1);
  display("Page 2/ 4", "");
  EXPECT_EQ(unit.GetCurrentPage(), 1);
}

TEST_F(HuiUnit, WatchdogReentersParameterEdit) {
  lamp(0x1C00, true);
  // The lamp going dark arms the watchdog. Nothing is sent at 2000 ms; the tick at 2040 sends a
  // press and a release of key 0x1C00.
  lamp(0x1C00, false);
  comms.take();
  run(2000);
  EXPECT_EQ(comms.take(), CALLS{});
  run(40);
  EXPECT_EQ(comms.take(), (CALLS{"B0 0F 1C B0 2F 40", "B0 0F 1C B0 2F 00"}));
  run(3000);
  EXPECT_EQ(comms.take(), CALLS{}) << "once per arming";

  lamp(0x1C00, true);
  lamp(0x1C00, false);
  // The wait runs out during the selection without a send. Once the selection ends, a single tick
  // is enough for both messages.
  huiPluginDisplay.BeginSelection();
  run(3000);
  EXPECT_EQ(comms.take(), CALLS{}) << "held back by a selection";
  huiPluginDisplay.EndSelection();
  run(40);
  EXPECT_EQ(comms.take().size(), 2u);
}

TEST_F(HuiUnit, InsertLampNewlyLitSelectsTheChannel) {
  // The manager's channel 12 is reported with the lamp's change to lit. A repeated lit message
  // reports the lamp alone.
  mgr.plugchannel = 12;
  lamp(0x0406, true);
  EXPECT_EQ(mgr.take(), (CALLS{"InsertLed(0,4)", "CurrentChannel(12,-1)"}));
  lamp(0x0406, true);
  EXPECT_EQ(mgr.take(), CALLS{"InsertLed(0,4)"});
  lamp(0x0406, false);
  EXPECT_EQ(mgr.take(), CALLS{"SignalWorker()"});
  EXPECT_EQ(unit.Event(EV_INSERTCHANNELLEDOFF).Wait(0), NAMEDEVENT::SIGNALLED);
}

TEST_F(HuiUnit, ReIssueStatesRepeatsTheStripsAndTapsPanTwice) {
  // Fader strip 1 at 0x40 * 4 + 0 = 256, and the mute lamp of strip 1, give the reissue something
  // to repeat.
  feed("B0 01 40 21 00");
  lamp(0x0102, true);
  mgr.take();
  comms.take();
  uint64_t t0 = clock.NowMs();
  unit.ReIssueStates();
  CALLS calls = mgr.take();
  EXPECT_EQ(calls.front(), "InsertLed(0,-1)");
  EXPECT_TRUE(has(calls, "FaderPosition(0,1,256)"));
  EXPECT_TRUE(has(calls, "MuteLed(0,1,1)"));
  // One insert call, then four calls for each of the eight strips: 33 in all. The four sends are a
  // press and a release for each of the two taps.
  EXPECT_EQ(calls.size(), 1u + 8 * 4);
  EXPECT_EQ(comms.take().size(), 4u);
  EXPECT_EQ(clock.NowMs() - t0, 10u + 100u + 10u) << "two taps and the HUI delay factor";
}

TEST_F(HuiUnit, PollOnlineGoesOfflineAfterTheActivityTimeout) {
  consoleoptions.engineactivity = 1;
  EXPECT_TRUE(unit.PollOnline());
  // The timeout of 1 second is reached at exactly 1000 ms, and it is the poll that takes the unit
  // offline. The empty record below shows that this change is not reported, while coming back
  // online is.
  clock.Advance(1000);
  EXPECT_FALSE(unit.PollOnline());
  EXPECT_FALSE(unit.IsUnitOnline());
  lamp(0x0202, true);
  EXPECT_EQ(mgr.take(), CALLS{}) << "an offline unit decodes only pings";
  feed("90 00 00");
  EXPECT_TRUE(unit.IsUnitOnline());
  EXPECT_EQ(mgr.take(), CALLS{"OnlineChanged(0,1)"});
}

}  // namespace
