// The demo's keys, lamps and faders under a hand's timing: a key is pressed, the event loop
// and the console's jobs run for a person's 150 ms, then it is let go; a fader is pressed,
// held and moved in steps, then let go. What the DAW receives is read from the lines the
// demo's peers print for it ({"daw": "touch" | "fader" | "key", ...}), in the order it
// received them.
#include "tests/demo/walk.h"

#include "hui/huiengine.h"

#include <cstdio>

namespace handtest {

using namespace demowalk;


// One lamp of unit 0 (zone, port) from the DAW, on or off.
std::string lamp(int zone, int port, bool on) {
  char text[96];
  std::snprintf(text, sizeof text, R"({"cmd":"send","unit":0,"hex":"B0 0C %02X B0 2C %02X"})", zone,
                port | (on ? 0x40 : 0));
  return text;
}

class HAND : public DEMO_RUN {
 protected:
  // The peers with the DAW's session playing, the program started and connected to that DAW,
  // the keys view shown.
  void startsession() {
    ASSERT_NO_FATAL_FAILURE(startpeers({}, true));
    ASSERT_NO_FATAL_FAILURE(startconsole());
    ASSERT_NE(peers.await("daw", {"\"connected\""}, 30000), "");
    ASSERT_NE(peers.await("daw", {"\"present\"", "\"unit\": 0", "true"}, 30000), "");
    ASSERT_TRUE(guiuntil([] { return thecore->dawip.load() == htonl(0x7F000002); }, 30000));
    showview("keys");
    // The engine has read the session's tracks (see startwithdaw).
    ASSERT_TRUE(sessionread(0, "Kick"));
  }
  // A left-button mouse event on the control, the button held or not.
  static void mouse(QWidget* c, QEvent::Type type, QPoint at, bool held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(c->mapToGlobal(at)), button,
                  held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(c, &e);
  }
  // A click as a hand gives it: the press, the event loop and the jobs for 150 ms, the
  // release, and the event loop once more.
  static void handclick(QWidget* c) {
    mouse(c, QEvent::MouseButtonPress, c->rect().center(), true);
    settle(CLICKMS);
    mouse(c, QEvent::MouseButtonRelease, c->rect().center(), false);
    settle(CLICKMS);
  }
  // A drag as a hand makes it: pressed at the first point and held there for 150 ms, moved
  // to each next point with 150 ms at each, and let go at the last one.
  static void handdrag(QWidget* c, const std::vector<QPoint>& points) {
    mouse(c, QEvent::MouseButtonPress, points.front(), true);
    settle(CLICKMS);
    for (size_t i = 1; i < points.size(); i++) {
      mouse(c, QEvent::MouseMove, points[i], true);
      settle(CLICKMS);
    }
    mouse(c, QEvent::MouseButtonRelease, points.back(), false);
    settle(CLICKMS);
  }
  // A key held as a hand holds a transport key: pressed, held until the DAW has received
  // the press (the line), let go.
  void hold(QWidget* c, const std::string& line, std::vector<std::string>& seen) {
    mouse(c, QEvent::MouseButtonPress, c->rect().center(), true);
    EXPECT_TRUE(dawprinted(line, seen, 10000)) << joined(seen);
    mouse(c, QEvent::MouseButtonRelease, c->rect().center(), false);
    settle(CLICKMS);
  }
  // The drawn label of a keys-view key at the point clear of its text.
  static uint32_t label(QWidget* key) { return shows(key, LABEL); }

  // The lines the DAW's receipt printed since the last call, in order.
  std::vector<std::string> dawtaken() { return peers.linesfrom(dawnext, "{\"daw\":"); }
  // Waits (running the GUI thread's events) until the DAW's receipt has printed the line;
  // what it printed before and with it is added to `seen`.
  bool dawprinted(const std::string& line, std::vector<std::string>& seen, int ms) {
    return guiuntil(
        [&] {
          for (const std::string& l : dawtaken()) seen.push_back(l);
          return std::find(seen.begin(), seen.end(), line) != seen.end();
        },
        ms);
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
  }
  size_t dawnext = 0;
};

// Channel 1's slider on the strips view, pressed and held, moved up in two steps and let go:
// the DAW receives track 1's touch, then the fader's positions (the channel's step / 2, the
// DAW's 0-511), then the release, in that order and no move after it; the channel's fader is
// touched while the slider is held and let go with it.
TEST_F(HAND, AStripFaderDraggedByHandTouchesMovesAndLetsGoTheDawsFader) {
  startwithdaw();
  AOBJECT* level = object("MIX/CHAN/LEVEL", 0);
  ASLIDER* slider = controlon<ASLIDER>("strips", level);
  ASSERT_NE(slider, nullptr);
  showview("strips");
  dawtaken();
  const std::vector<QPoint> points = {QPoint(24, 200), QPoint(24, 150), QPoint(24, 75)};
  std::vector<int32_t> steps;  // the channel's fader at each point, as the slider gives it
  mouse(slider, QEvent::MouseButtonPress, points[0], true);
  settle(CLICKMS);
  EXPECT_EQ(level->gettouched(), 1) << "held";
  steps.push_back(level->getvalue());
  for (size_t i = 1; i < points.size(); i++) {
    mouse(slider, QEvent::MouseMove, points[i], true);
    settle(CLICKMS);
    steps.push_back(level->getvalue());
  }
  EXPECT_EQ(level->gettouched(), 1) << "still held";
  mouse(slider, QEvent::MouseButtonRelease, points.back(), false);
  settle(CLICKMS);
  EXPECT_EQ(level->gettouched(), 0) << "let go";
  EXPECT_EQ(steps, (std::vector<int32_t>{332, 511, 781}));
  std::vector<std::string> seen;
  const std::string released = R"({"daw":"touch","unit":0,"strip":0,"down":false})";
  ASSERT_TRUE(dawprinted(released, seen, 10000)) << joined(seen);
  settle(500);
  for (const std::string& l : dawtaken()) seen.push_back(l);
  // The DAW's fader and touch lines (the engine's own key taps run on beside them).
  std::erase_if(seen, [](const std::string& l) {
    return l.find(R"("daw":"touch")") == std::string::npos && l.find(R"("daw":"fader")") == std::string::npos;
  });
  const std::vector<std::string> expected = {
      R"({"daw":"touch","unit":0,"strip":0,"down":true})",
      R"({"daw":"fader","unit":0,"strip":0,"value":166})",
      R"({"daw":"fader","unit":0,"strip":0,"value":255})",
      R"({"daw":"fader","unit":0,"strip":0,"value":390})",
      released,
  };
  EXPECT_EQ(seen, expected) << joined(seen);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The keys view's Stop, held until the DAW has it, stops the DAW's playing session: its play
// lamp goes out and stays out (the playing session lights it every 5 s); Play plays on and
// lights it again.
TEST_F(HAND, StopAndPlayDriveTheSessionsTransport) {
  ASSERT_NO_FATAL_FAILURE(startsession());
  BMPBUTN* stop = controlon<BMPBUTN>("keys", object("XPORT/CTRL/KEY", 2));
  BMPBUTN* play = controlon<BMPBUTN>("keys", object("XPORT/CTRL/KEY", 3));
  VIEWCONTROL* playlamp = key("keys", "XPORT/CTRL/LED", 3, "Play st");
  ASSERT_TRUE(stop != nullptr && play != nullptr && playlamp != nullptr);
  ASSERT_TRUE(guiuntil([&] { return label(playlamp) == LABEL_LIT; }, 30000)) << "the session plays";
  std::vector<std::string> seen;
  dawtaken();
  hold(stop, R"({"daw":"key","unit":0,"key":"0x0E03","down":true})", seen);
  EXPECT_TRUE(guiuntil([&] { return label(playlamp) == LABEL_UNLIT; }, 5000));
  settle(6000);
  EXPECT_EQ(valueof("XPORT/CTRL/LED", 3), 0) << "stopped, the session lights no play lamp";
  EXPECT_EQ(label(playlamp), LABEL_UNLIT);
  hold(play, R"({"daw":"key","unit":0,"key":"0x0E04","down":true})", seen);
  EXPECT_TRUE(guiuntil([&] { return label(playlamp) == LABEL_LIT; }, 5000));
  EXPECT_EQ(valueof("XPORT/CTRL/LED", 3), 1);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Channel 1's bus 1 from the selected channel's Sel bus 1, clicked by hand. While the DAW's
// session plays the engine turns no output V-pot and hands the assignment back: the key
// stays dark and the DAW's track 1 keeps its output. Stopped (the keys view's Stop held
// until the DAW has it), the click has the engine turn track 1's output V-pot from " - " up
// through the main outputs to bus G01, the key lights and channel 1's bus 1 is on; clicked
// again, the V-pot goes back down to " - " and the key goes out.
TEST_F(HAND, SelBusOneIsRefusedWhileTheDawPlaysAndAssignsBusOneOnceStopped) {
  ASSERT_NO_FATAL_FAILURE(startsession());
  BMPBUTN* bus = controlon<BMPBUTN>("keys", object("SELECT/ROUTE", 0));
  BMPBUTN* stop = controlon<BMPBUTN>("keys", object("XPORT/CTRL/KEY", 2));
  BMPBUTN* on = controlon<BMPBUTN>("keys", object("WORK/CHAN/ON", 0));
  VIEWCONTROL* playlamp = key("keys", "XPORT/CTRL/LED", 3, "Play st");
  ASSERT_TRUE(bus != nullptr && stop != nullptr && on != nullptr && playlamp != nullptr);
  // The engine has read the DAW's tracks and the output positions it learned (G01 is the
  // seventh step up from " - ").
  HUIENGSTATE& engine = HuiEngineState();
  ASSERT_TRUE(guiuntil([&] { return engine.outputNamesKnown.load() == 1 && engine.outputPosition[7].load() == 6; }, 30000))
      << engine.outputPosition[7].load();
  ASSERT_TRUE(guiuntil([&] { return label(playlamp) == LABEL_LIT && engine.playLit.load() == 1; }, 30000))
      << "the session plays";
  // Channel 1 onto work strip 1: its recorder Sel (the engine has read the session and put
  // the channel back in use).
  BMPBUTN* sel1 = controlon<BMPBUTN>("keys", object("ORV/CHAN/SEL", 0, 0));
  ASSERT_NE(sel1, nullptr);
  handclick(sel1);
  ASSERT_TRUE(guiuntil([&] { return valueof("WORK/CHAN/SELNO", 0) == 1; }, 10000)) << "work strip 1 shows channel 1";
  handclick(on);
  handclick(on);
  ASSERT_TRUE(guiuntil([] { return consolestate.selchan.number == 0; }, 10000)) << consolestate.selchan.number;
  // Track 1's outputs the DAW's V-pot stepped to since now, as peers.log shows them.
  size_t next = 0;
  peers.linesfrom(next, "");
  std::vector<std::string> stepped;
  auto outputs = [&] {
    for (const std::string& l : peers.linesfrom(next, "{\"peer\":\"daw\"")) {
      const std::string line = JSON::parse(l)["line"].text;
      if (line.find("\"event\": \"output\", \"track\": 0,") != std::string::npos)
        stepped.push_back(JSON::parse(line)["output"].text);
    }
    return stepped;
  };
  // Playing: refused. (The engine takes the assignment once the selection's own work in the
  // DAW, the plug-in page of channel 1's insert, is done: a few seconds.)
  handclick(bus);
  ASSERT_TRUE(guiuntil([] { return valueof("MIX/CHAN/ROUTE", 0, 0) == 0 && valueof("SELECT/ROUTE", 0) == 0; }, 20000));
  settle(1000);
  EXPECT_EQ(valueof("SELECT/ROUTE", 0), 0);
  EXPECT_EQ(valueof("MIX/CHAN/ROUTE", 0, 0), 0);
  EXPECT_EQ(label(bus), LABEL_UNLIT);
  EXPECT_EQ(outputs(), std::vector<std::string>{});
  // Stopped: bus 1 assigned.
  std::vector<std::string> seen;
  dawtaken();
  hold(stop, R"({"daw":"key","unit":0,"key":"0x0E03","down":true})", seen);
  ASSERT_TRUE(guiuntil([&] { return label(playlamp) == LABEL_UNLIT && engine.playLit.load() == 0; }, 5000));
  handclick(bus);
  // The engine's seek ends (its job idle) once it has read G01 and handed the result back.
  EXPECT_TRUE(guiuntil([&] {
    return !outputs().empty() && outputs().back() == "G01 " && engine.outputScanState.load() == 0 &&
           !engine.outputScanEvent.isset();
  }, 20000)) << ::testing::PrintToString(outputs());
  settle(1000);  // a person's pause before the next click
  EXPECT_EQ(label(bus), LABEL_LIT);
  EXPECT_EQ(valueof("SELECT/ROUTE", 0), 1);
  EXPECT_EQ(valueof("MIX/CHAN/ROUTE", 0, 0), 1);
  // One step down from " - " (it stays there: the V-pot stops at its ends), then up.
  EXPECT_EQ(outputs(), (std::vector<std::string>{" -  ", "MA  ", "MB  ", "MC  ", "MD  ", "ME  ", "MF  ", "G01 "}));
  // Clicked again: back to no output.
  handclick(bus);
  EXPECT_TRUE(guiuntil([&] { return label(bus) == LABEL_UNLIT && outputs().back() == " -  "; }, 20000))
      << ::testing::PrintToString(outputs());
  EXPECT_EQ(valueof("SELECT/ROUTE", 0), 0);
  EXPECT_EQ(valueof("MIX/CHAN/ROUTE", 0, 0), 0);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Track 3's record lamp blinking in the DAW (dark for 500 ms at a time) is one armed track to
// the console: the HUI surface reports a blinking arm lamp once as lit and never as dark, so
// the keys view's Arm 3 lamp is drawn lit in every sample taken over the blinking. Left dark
// for more than a second the DAW's lamp is reported dark and Arm 3 goes out, but not before
// (it is still lit 500 ms after the DAW's lamp went dark). While the DAW's play lamp is lit a
// dark arm lamp is not reported at all: Arm 3 stays lit 2 s after the DAW's lamp went dark.
TEST_F(HAND, ABlinkingRecordLampIsAnArmedTrackDrawnLitSteadily) {
  startwithdaw();
  showview("keys");
  VIEWCONTROL* arm = key("keys", "ORV/CHAN/ARM", 0, "Arm", 2);
  ASSERT_NE(arm, nullptr);
  // The DAW is not playing (its play lamp dark) and track 3's record lamp, dark for more
  // than a second, is reported dark; then it lights.
  peers.tell("daw", lamp(0x0E, 4, false));
  peers.tell("daw", lamp(2, 7, false));
  settle(1500);
  ASSERT_TRUE(guiuntil([&] { return label(arm) == LAMP_UNLIT; }, 5000));
  peers.tell("daw", lamp(2, 7, true));
  ASSERT_TRUE(guiuntil([&] { return label(arm) == LABEL_LIT; }, 5000));
  // The drawn lamp sampled every 100 ms while the DAW's lamp blinks.
  std::vector<uint32_t> samples;
  auto sample = [&](int ms) {
    for (int t = 0; t < ms; t += 100) {
      settle(100);
      samples.push_back(label(arm));
    }
  };
  for (int blink = 0; blink < 6; blink++) {
    peers.tell("daw", lamp(2, 7, false));
    sample(500);
    peers.tell("daw", lamp(2, 7, true));
    sample(500);
  }
  EXPECT_EQ(samples, std::vector<uint32_t>(samples.size(), LABEL_LIT));
  EXPECT_EQ(valueof("ORV/CHAN/ARM", 0, 2), 1);
  // Dark for good.
  peers.tell("daw", lamp(2, 7, false));
  settle(500);
  EXPECT_EQ(label(arm), LABEL_LIT) << "dark for 500 ms";
  EXPECT_TRUE(guiuntil([&] { return label(arm) == LAMP_UNLIT; }, 5000));
  EXPECT_EQ(valueof("ORV/CHAN/ARM", 0, 2), 0);
  // With the play lamp lit, a dark arm lamp is not reported.
  peers.tell("daw", lamp(0x0E, 4, true));
  peers.tell("daw", lamp(2, 7, true));
  ASSERT_TRUE(guiuntil([&] { return label(arm) == LABEL_LIT && valueof("XPORT/CTRL/LED", 3) == 1; }, 5000));
  peers.tell("daw", lamp(2, 7, false));
  settle(2000);
  EXPECT_EQ(label(arm), LABEL_LIT) << "dark for 2 s while playing";
  EXPECT_EQ(valueof("ORV/CHAN/ARM", 0, 2), 1);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The selected channel's phase key clicked by hand, as a touch on the console's screen, puts
// the phase on the active key, fader and knob and switches nothing: the name beside the
// active key reads "Phase" and the phase stays off. The active key clicked then switches the
// selected section's pre-amp input phase (the mic page's Phase key shows it).
TEST_F(HAND, SelPhaseByHandPutsThePhaseOnTheActiveKeyWhichSwitchesIt) {
  startwithdaw();
  showview("keys");
  showview("strips");
  BMPBUTN* phase = controlon<BMPBUTN>("keys", object("SELECT/MIC/PHASE", 0));
  TEXTBUTN* name = controlon<TEXTBUTN>("strips", object("SELECT/LABELS/ACTIVE", 0));
  VIEWCONTROL* active = controlon<VIEWCONTROL>("strips", object("ANCIL/UPPER/ACTIVEITEM", 0));
  ASSERT_TRUE(phase != nullptr && name != nullptr && active != nullptr);
  // The name comes from the phase's own label, the mic page's Phase key: made with its page.
  ASSERT_TRUE(guiuntil([] { return controlon<TEXTBUTN>("Fmic", object("SELECT/MIC/IPHASE")) != nullptr; }, 30000));
  handclick(phase);
  EXPECT_TRUE(guiuntil([&] { name->setdrawnvalue(name->value); return std::string(name->style.text) == "Phase"; }, 5000))
      << name->style.text;
  EXPECT_EQ(consolestate.activeparm, 8);
  EXPECT_EQ(consolestate.activeindex, 10);
  EXPECT_EQ(valueof("SELECT/MIC/PHASE"), 0);
  EXPECT_EQ(label(phase), LABEL_UNLIT);
  handclick(active);
  EXPECT_TRUE(guiuntil([] { return valueof("SELECT/MIC/IPHASE") == 1; }, 5000)) << valueof("SELECT/MIC/IPHASE");
  EXPECT_EQ(valueof("SELECT/MIC/PHASE"), 0);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace handtest
