// What a new user's mouse meets on the demo's strips and keys views: the lamps (the strips
// view's Sel lamps, the recorder strips' On, Solo and Arm), which take no press and show no
// held frame, and how to go on from them; the work strips' dials, whose pan turns the DAW's
// pan and whose EQ dials reach the bands the EQ area shows; and the scripted DAW's moving
// fader, which stays on its track while the console moves the DAW's window.
#include "tests/demo/walk.h"

#include <set>

#include "views/drawncontrols.h"

using namespace demowalk;

namespace {

class MOUSE : public DEMO_RUN {
 protected:
  // The lines the DAW's receipt printed since the last call ({"daw": ...}), in order.
  std::vector<std::string> dawtaken() { return peers.linesfrom(dawnext, "{\"daw\":"); }
  // Those of one of the DAW's strips (its keys, touches and fader; the engine's own work with
  // the DAW's plug-in keys may come at any time).
  std::vector<std::string> strip(int s) {
    std::vector<std::string> out;
    for (const std::string& l : dawtaken())
      if (l.find("\"strip\":" + std::to_string(s) + ",") != std::string::npos ||
          l.find("\"strip\":" + std::to_string(s) + "}") != std::string::npos)
        out.push_back(l);
    return out;
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
  }
  // The control of a strips-view object (a numbered member's element: strip, then band).
  template <class CONTROL = VIEWCONTROL>
  static CONTROL* onstrips(const char* path, int i1 = 0, int i2 = 0) {
    return controlon<CONTROL>("strips", object(path, i1, i2));
  }
  // Waits until the console has sent the DAW nothing for 2 s, as a person's work waits for
  // the console to settle after the start; what came meanwhile is taken.
  void settled() {
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(guiuntil(
        [&] {
          if (!dawtaken().empty()) since = std::chrono::steady_clock::now();
          return std::chrono::steady_clock::now() - since >= std::chrono::seconds(2);
        },
        60000))
        << "the console still sends to the DAW";
  }
  size_t dawnext = 0;
};

}  // namespace

// The strips view's Sel under channel 4's fader is the channel's "on a work strip" lamp: no
// frame lies over it, so a press held on it reaches the lamp alone, which neither lights, nor
// shows a held frame, nor selects, nor sends the DAW anything of track 4. Recorder strip 4's Sel puts
// the channel on work strip 1 and the lamp lights. A drag of work strip 1's "EQ low" dial
// then selects channel 4 and puts its band 2 ("Gain Band 2") on the active key.
TEST_F(MOUSE, TheStripsViewsSelIsALampLitWhileAWorkStripShowsTheChannel) {
  startwithdaw();
  showview("strips");
  showview("keys");
  settled();
  VIEWCONTROL* lamp = onstrips("MIX/CHAN/SEL", 3);
  BMPBUTN* recorder = controlon<BMPBUTN>("keys", object("ORV/CHAN/SEL", 0, 3));
  QWidget* eqlow = onstrips<QWidget>("WORK/CHAN/EQBAND/GAIN", 0, 0);
  ASSERT_TRUE(lamp != nullptr && recorder != nullptr && eqlow != nullptr);
  EXPECT_EQ(controlon<BMPBUTN>("strips", object("MIX/CHAN/SEL", 3)), nullptr) << "no key frame";
  EXPECT_EQ(pointed(lamp).control.data(), lamp) << "nothing over the lamp takes the press";
  const POINTED held = personpress(lamp);
  settle(1000);
  EXPECT_EQ(valueof("MIX/CHAN/SEL", 3), 0);
  EXPECT_EQ(consolestate.selchan.number, -1);
  for (const QPoint& at : {LABEL, RIM, SCREEN}) EXPECT_EQ(shows(lamp, at), LAMP_UNLIT) << at.x() << "," << at.y();
  personrelease(held);
  settle(500);
  EXPECT_EQ(consolestate.selchan.number, -1);
  EXPECT_EQ(strip(3), std::vector<std::string>{}) << "nothing of track 4";
  // How to go on: the recorder strip's Sel, then a work strip's dial.
  personclick(recorder);
  EXPECT_TRUE(guiuntil([&] { return valueof("WORK/CHAN/SELNO", 0) == 4 && shows(lamp, LABEL) == LABEL_LIT; }, 5000))
      << valueof("WORK/CHAN/SELNO", 0) << " " << std::hex << shows(lamp, LABEL);
  EXPECT_EQ(valueof("MIX/CHAN/SEL", 3), 1);
  EXPECT_EQ(consolestate.selchan.number, -1) << "the recorder Sel selects nothing";
  drag(eqlow, eqlow->rect().center(), eqlow->rect().center() + QPoint(10, 0));
  EXPECT_TRUE(guiuntil([] { return consolestate.selchan.number == 3; }, 5000)) << consolestate.selchan.number;
  EXPECT_EQ(consolestate.activeparm, 34);
  EXPECT_EQ(consolestate.activeindex, 1);
  EXPECT_EQ(shows(lamp, LABEL), LABEL_LIT);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The recorder strips' On, Solo and Arm on the keys view are lamps: none of the 24 strips has
// a key frame over them, and a press held on strip 5's (channel 5: on, not soloed, not armed)
// changes no lamp and no channel, draws no held frame (no white rim, no dark screen) and
// sends the DAW nothing of track 5. The lamps follow the channel: the strips view's SOLO of channel 5
// lights Solo 5, its ON puts On 5 out.
TEST_F(MOUSE, TheRecorderStripsOnSoloAndArmAreLampsThatTakeNoPress) {
  startwithdaw();
  showview("keys");
  showview("strips");
  for (int c = 0; c < 24; ++c)
    for (const char* path : {"ORV/CHAN/ON", "ORV/CHAN/SOLO", "ORV/CHAN/ARM"})
      EXPECT_EQ(controlon<BMPBUTN>("keys", object(path, 0, c)), nullptr) << path << " " << c;
  struct LAMP {
    const char* path;  // the lamp's object
    const char* text;
    const char* channel;  // the channel's member it shows
    uint32_t drawn;       // how it is drawn: channel 5 is on, not soloed, not armed
  };
  const LAMP lamps[] = {
      {"ORV/CHAN/ON", "On", "MIX/CHAN/ON", LABEL_LIT},
      {"ORV/CHAN/SOLO", "Solo", "MIX/CHAN/SOLO", LAMP_UNLIT},
      {"ORV/CHAN/ARM", "Arm", "MIX/CHAN/ARM", LAMP_UNLIT},
  };
  settled();
  for (const LAMP& l : lamps) {
    SCOPED_TRACE(l.text);
    VIEWCONTROL* c = key("keys", l.path, 0, l.text, 4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pointed(c).control.data(), c) << "nothing over the lamp takes the press";
    const int32_t lit = valueof(l.path, 0, 4), channel = valueof(l.channel, 4);
    EXPECT_EQ(lit, l.drawn == LABEL_LIT ? 1 : 0);
    dawtaken();
    const POINTED held = personpress(c);
    settle(1000);
    for (const QPoint& at : {LABEL, RIM, SCREEN}) EXPECT_EQ(shows(c, at), l.drawn) << at.x() << "," << at.y();
    personrelease(held);
    settle(500);
    EXPECT_EQ(valueof(l.path, 0, 4), lit);
    EXPECT_EQ(valueof(l.channel, 4), channel);
    EXPECT_EQ(shows(c, LABEL), l.drawn);
    EXPECT_EQ(strip(4), std::vector<std::string>{}) << "nothing of track 5";
  }
  // The lamps follow the strips view's keys of channel 5.
  VIEWCONTROL* solo = key("keys", "ORV/CHAN/SOLO", 0, "Solo", 4);
  VIEWCONTROL* on = key("keys", "ORV/CHAN/ON", 0, "On", 4);
  QWidget* strips_solo = onstrips<QWidget>("MIX/CHAN/SOLO", 4);
  QWidget* strips_on = onstrips<QWidget>("MIX/CHAN/ON", 4);
  ASSERT_TRUE(solo != nullptr && on != nullptr && strips_solo != nullptr && strips_on != nullptr);
  personclick(strips_solo);
  EXPECT_TRUE(guiuntil([&] { return shows(solo, LABEL) == LABEL_LIT; }, 5000)) << std::hex << shows(solo, LABEL);
  EXPECT_EQ(valueof("MIX/CHAN/SOLO", 4), 1);
  personclick(strips_on);
  EXPECT_TRUE(guiuntil([&] { return shows(on, LABEL) == LAMP_UNLIT; }, 5000)) << std::hex << shows(on, LABEL);
  EXPECT_EQ(valueof("MIX/CHAN/ON", 4), 0);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Work strip 1, given channel 1 by its recorder Sel, has its pan dial dragged 100 pixels to
// the right (a 38-pixel dial of 21 steps, factor 5: 11 steps, held at the top, 20): the step
// of 10 goes to the DAW's V-pot of track 1, whose pan ring answers one place right of the
// middle (the DAW's pan 10 of -100 to 100), so channel 1's pan, the dial and the selected
// channel's pan stand at 12 of 0-20; the drag selected channel 1 and put its pan on the
// active key.
TEST_F(MOUSE, AWorkStripsPanDialTurnsItsTracksPanInTheDaw) {
  startwithdaw();
  showview("keys");
  showview("strips");
  BMPBUTN* recorder = controlon<BMPBUTN>("keys", object("ORV/CHAN/SEL", 0, 0));
  KNOB* pan = onstrips<KNOB>("WORK/CHAN/XPAN", 0);
  ASSERT_TRUE(recorder != nullptr && pan != nullptr);
  ASSERT_EQ(pan->width(), 38);
  personclick(recorder);
  ASSERT_TRUE(guiuntil([] { return valueof("WORK/CHAN/SELNO", 0) == 1; }, 5000)) << "work strip 1 shows channel 1";
  ASSERT_TRUE(guiuntil([] { return valueof("WORK/CHAN/XPAN", 0) == 10; }, 5000)) << valueof("WORK/CHAN/XPAN", 0);
  ASSERT_EQ(valueof("MIX/CHAN/FIELD/XPAN"), 10);
  drag(pan, pan->rect().center(), pan->rect().center() + QPoint(100, 0));
  EXPECT_TRUE(guiuntil([] { return valueof("MIX/CHAN/FIELD/XPAN") == 12; }, 10000)) << valueof("MIX/CHAN/FIELD/XPAN");
  settle(1000);
  EXPECT_EQ(valueof("MIX/CHAN/FIELD/XPAN"), 12);
  EXPECT_EQ(valueof("WORK/CHAN/XPAN", 0), 12);
  EXPECT_EQ(consolestate.selchan.number, 0);
  EXPECT_EQ(valueof("SELECT/FIELD/XPAN"), 12);
  EXPECT_EQ(consolestate.activeparm, 18);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A work strip's two EQ dials on the strips view, "EQ low" and "EQ mid", work on the bands 2
// and 4 the EQ area shows (its second and fourth band's texts take the active ground): work
// strip 1, given channel 3, lights its low-shelf key as the channel's band 2 is on. The
// strip's high band, which would work on band 5, has no dial.
TEST_F(MOUSE, AWorkStripsEqDialsWorkOnBandsTwoAndFourOfTheEqArea) {
  startwithdaw();
  showview("keys");
  showview("strips");
  BMPBUTN* recorder = controlon<BMPBUTN>("keys", object("ORV/CHAN/SEL", 0, 2));
  ASSERT_NE(recorder, nullptr);
  QWidget* dials[2] = {onstrips<QWidget>("WORK/CHAN/EQBAND/GAIN", 0, 0), onstrips<QWidget>("WORK/CHAN/EQBAND/GAIN", 0, 1)};
  ASSERT_TRUE(dials[0] != nullptr && dials[1] != nullptr);
  for (int strip = 0; strip < 8; ++strip) EXPECT_EQ(onstrips<QWidget>("WORK/CHAN/EQBAND/GAIN", strip, 2), nullptr) << strip;
  personclick(recorder);
  ASSERT_TRUE(guiuntil([] { return valueof("WORK/CHAN/SELNO", 0) == 3; }, 5000)) << "work strip 1 shows channel 3";
  EXPECT_EQ(valueof("WORK/CHAN/EQLOSHELF", 0), 1);
  struct TURN {
    const char* dial;
    int band;  // the EQ area's band, from 0
  };
  const TURN turns[] = {{"EQ low", 1}, {"EQ mid", 3}, {"EQ low", 1}};
  for (const TURN& t : turns) {
    SCOPED_TRACE(t.dial);
    QWidget* dial = dials[std::string(t.dial) == "EQ low" ? 0 : 1];
    drag(dial, dial->rect().center(), dial->rect().center() + QPoint(10, 0));
    EXPECT_TRUE(guiuntil([&] { return consolestate.activeindex == t.band; }, 5000)) << consolestate.activeindex;
    EXPECT_EQ(consolestate.activeparm, 34);
    EXPECT_EQ(thecore->eqbandsel.load(), t.band);
    EXPECT_EQ(consolestate.selchan.number, 2);
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The scripted DAW's session moves track 1's fader. The console moves the DAW's window (the
// DAW's first strip then shows another track) while it reads the DAW's tracks at the start
// and again for a Track sync: from the DAW's first state through the sync and the session's
// next moves of track 1, channel 2's fader stays at the bottom where the DAW's track 2 rests,
// while channel 1's fader goes on moving.
TEST_F(MOUSE, TheSessionsMovingFaderStaysOnTrackOneWhileTheConsoleMovesTheDawsWindow) {
  ASSERT_TRUE(peers.start(root, offset, {}, true));
  ASSERT_TRUE(peers.printed("panel", "ready", 30000)) << peers.said("panel");
  ASSERT_TRUE(peers.printed("host", "ready", 30000)) << peers.said("host");
  ASSERT_TRUE(start().initialise());
  std::set<int32_t> channel2, channel1;
  std::set<std::string> windows;
  size_t next = 0;
  // Every wait below looks at the faders and the DAW's window as it goes.
  auto watching = [&](auto until) {
    return [&, until] {
      // (Channel 2's fader stands where the description puts it until the DAW's first state.)
      const int32_t two = valueof("MIX/CHAN/LEVEL", 1);
      if (!channel2.empty() || two == 0) channel2.insert(two);
      channel1.insert(valueof("MIX/CHAN/LEVEL", 0));
      for (const std::string& l : peers.linesfrom(next, "{\"peer\":\"daw\"")) {
        const std::string line = JSON::parse(l)["line"].text;
        if (line.find("\"event\": \"window\"") != std::string::npos) windows.insert(line);
      }
      return until();
    };
  };
  ASSERT_TRUE(guiuntil(watching([this] { return sessionread(0, "Kick", 0); }), 60000));
  ASSERT_TRUE(guiuntil(watching([] { return thecore->dawip.load() == htonl(0x7F000002); }), 30000));
  ASSERT_TRUE(guiuntil(watching([] { return shownpage() == "Fhome" || shownpage() == "Fsystem"; }), 10000))
      << shownpage();
  click(shownpage(), "SYSPAGE/TRACKSYNC");
  guiuntil(watching([] { return false; }), 20000);
  EXPECT_GT(windows.size(), 1u) << "the console moved the DAW's window away and back";
  EXPECT_EQ(windows.count(R"({"event": "window", "offset": 0})"), 1u);
  EXPECT_EQ(channel2, std::set<int32_t>{0});
  EXPECT_GT(channel1.size(), 2u);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}
