// What a new user's mouse meets on the demo's strips and keys views: the lamps (the strips
// view's Sel lamps, the recorder strips' On, Solo and Arm), which take no press and show no
// held frame, and how to go on from them; the work strips' dials, whose pan turns the DAW's
// pan and whose EQ dials reach the bands the EQ area shows; a memory key held by Ctrl+click
// and what it records; and the scripted DAW's moving fader, which stays on its track while
// the console moves the DAW's window.
#include "tests/demo/walk.h"

#include <functional>
#include <map>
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

namespace {

// What memory m of the set holds: its entries by path.
std::map<std::string, int32_t> entries(int set, int m) {
  std::map<std::string, int32_t> out;
  SCOPEDLOCK lock(consolestate.memlock);
  HASHPOS pos;
  ASTRING key;
  int32_t value = 0;
  while (consolestate.modememories[set][m].getnextassoc(pos, key, value)) out[static_cast<const char*>(key)] = value;
  return out;
}
// A point of the view window where no control lies: its own ground.
QPoint ground(PWINDOW* v) {
  for (int y = 0; y < v->height(); ++y)
    for (int x = 0; x < v->width(); ++x)
      if (v->childAt(x, y) == nullptr) return QPoint(x, y);
  return QPoint(-1, -1);
}

}  // namespace

// A memory key held as one pointer can hold it, by the Ctrl selection: Ctrl+click Memory 1
// (the key stays on after the button is let go), work one control, then a right click on
// the keys view's ground lets the key go. Work strip 1 shows channel 1, selected. The
// controls of the demo's views that offer their operation to the memory are not worked: the
// memory takes the parameter each stands for, with the value it has (a channel's member
// with its channel written '*', for any channel), the parameter keeps its value, the lamp
// is lit once the key is let go, and the DAW turns neither the pan nor the output of track 1
// (the keys that selecting the channel sends the DAW may come at any time, so they are not
// looked at). On the Isolate page its Isolate keys record into the memory's scene set, which
// the lamp shows there. The strips view's ON and faders are the channel's own members, which
// offer nothing: with Memory 2 held they act as always (the DAW gets them) and the memory
// stays empty and dark.
TEST_F(MOUSE, AMemoryKeyHeldByCtrlClickRecordsWhatTheControlsOfferIt) {
  startwithdaw();
  PWINDOW* keys = showview("keys");
  showview("strips");
  settled();
  ASSERT_NE(keys, nullptr);
  const QPoint keysground = ground(keys);
  ASSERT_NE(keysground, QPoint(-1, -1));
  BMPBUTN* recorder = controlon<BMPBUTN>("keys", object("ORV/CHAN/SEL", 0, 0));
  QWidget* pan = onstrips<QWidget>("WORK/CHAN/XPAN", 0);
  QWidget* eqlow = onstrips<QWidget>("WORK/CHAN/EQBAND/GAIN", 0, 0);
  QWidget* panner = onstrips<QWidget>("SELECT/FIELD/XPAN");
  QWidget* threshold = onstrips<QWidget>("SELECT/DYN/PARM", 0, 0);
  BMPBUTN* selbus = controlon<BMPBUTN>("keys", object("SELECT/ROUTE", 0));
  BMPBUTN* stem = controlon<BMPBUTN>("keys", object("ANCIL/LOWER/STEM", 0));
  BMPBUTN* isolatepage = controlon<BMPBUTN>("keys", object("SCENEPAGE/ISOLATE"));
  QWidget* on6 = onstrips<QWidget>("MIX/CHAN/ON", 5);
  QWidget* fader7 = onstrips<QWidget>("MIX/CHAN/LEVEL", 6);
  ASSERT_TRUE(recorder && pan && eqlow && panner && threshold && selbus && stem && isolatepage && on6 && fader7);
  personclick(recorder);
  ASSERT_TRUE(guiuntil([] { return valueof("WORK/CHAN/SELNO", 0) == 1; }, 5000)) << "work strip 1 shows channel 1";
  drag(eqlow, eqlow->rect().center(), eqlow->rect().center() + QPoint(10, 0));
  ASSERT_TRUE(guiuntil([] { return consolestate.selchan.number == 0; }, 5000)) << "channel 1 selected";
  settle(1000);
  dawtaken();
  size_t dawevents = 0;
  // The pans and outputs the DAW turned since the last call.
  auto pans = [&] {
    std::vector<std::string> out;
    for (const std::string& l : peers.linesfrom(dawevents, "{\"peer\":\"daw\"")) {
      const std::string line = JSON::parse(l)["line"].text;
      if (line.find("\"event\": \"pan\"") != std::string::npos || line.find("\"event\": \"output\"") != std::string::npos)
        out.push_back(line);
    }
    return out;
  };
  pans();
  auto hold = [&](int m) {
    BMPBUTN* key = controlon<BMPBUTN>("keys", object("MONLOWER/MEMORY/KEY", m));
    ASSERT_NE(key, nullptr);
    const POINTED p = pointed(key);
    QTest::mousePress(p.control, Qt::LeftButton, Qt::ControlModifier, p.at);
    settle(CLICKMS);
    QTest::mouseRelease(p.control, Qt::LeftButton, Qt::ControlModifier, p.at);
    settle(CLICKMS);
    ASSERT_EQ(consolestate.membit, m) << "the memory records while held";
    ASSERT_EQ(valueof("MONLOWER/MEMORY/KEY", m), 1) << "the key stays on";
  };
  auto letgo = [&](int m) {
    QTest::mousePress(keys, Qt::RightButton, {}, keysground);
    QTest::mouseRelease(keys, Qt::RightButton, {}, keysground);
    ASSERT_TRUE(guiuntil([] { return consolestate.membit == -1; }, 5000)) << consolestate.membit;
    EXPECT_EQ(valueof("MONLOWER/MEMORY/KEY", m), 0);
  };
  struct ROW {
    const char* control;
    std::function<void()> work;
    int set;
    std::vector<std::pair<std::string, AOBJECT*>> recorded;  // path and the parameter
  };
  const ROW rows[] = {
      {"work strip 1's Pan", [&] { drag(pan, pan->rect().center(), pan->rect().center() + QPoint(100, 0)); }, 0,
       {{"Mc*f0P", object("MIX/CHAN/FIELD/XPAN", 0, 0)}}},
      {"work strip 1's EQ low", [&] { drag(eqlow, eqlow->rect().center(), eqlow->rect().center() + QPoint(20, 0)); }, 0,
       {{"Wc0e0G", object("WORK/CHAN/EQBAND/GAIN", 0, 0)}}},
      {"Sel bus 1", [&] { personclick(selbus); }, 0, {{"Sr0", object("SELECT/ROUTE", 0)}}},
      {"the panner's dot", [&] { drag(panner, panner->rect().center(), panner->rect().center() + QPoint(30, 10)); }, 0,
       {{"Mc*f0P", object("MIX/CHAN/FIELD/XPAN", 0, 0)}}},
      {"Stem 1", [&] { personclick(stem); }, 0,
       {{"Mc*f0O", object("MIX/CHAN/FIELD/ON", 0, 0)},
        {"Mc*f0o0", object("MIX/CHAN/FIELD/SPKRON", 0, 0, 0)},
        {"Mc*f0o1", object("MIX/CHAN/FIELD/SPKRON", 0, 0, 1)}}},
      {"the compressor's threshold", [&] { personclick(threshold); }, 0,
       {{"Mc*D0P0", object("MIX/CHAN/DYN/PARM", 0, 0, 0)},
        {"Mc*D0P1", object("MIX/CHAN/DYN/PARM", 0, 0, 1)},
        {"Mc*D0P2", object("MIX/CHAN/DYN/PARM", 0, 0, 2)},
        {"Mc*D0P3", object("MIX/CHAN/DYN/PARM", 0, 0, 3)}}},
      {"the Isolate page's Isolate 1", [&] { click("Fisolate", "SELECT/SCENE/ISOLATE", 0); }, 1,
       {{"Ssi0", object("SELECT/SCENE/ISOLATE", 0)}}},
  };
  for (const ROW& r : rows) {
    SCOPED_TRACE(r.control);
    if (r.set == 1) {
      personclick(isolatepage);
      ASSERT_TRUE(guiuntil([] { return shownpage() == "Fisolate"; }, 5000)) << shownpage();
    }
    std::map<std::string, int32_t> want;
    for (const auto& [path, parameter] : r.recorded) {
      ASSERT_NE(parameter, nullptr) << path;
      want[path] = parameter->getvalue();
    }
    ASSERT_NO_FATAL_FAILURE(hold(0));
    r.work();
    settle(500);
    ASSERT_NO_FATAL_FAILURE(letgo(0));
    EXPECT_EQ(entries(r.set, 0), want);
    for (const auto& [path, parameter] : r.recorded) EXPECT_EQ(parameter->getvalue(), want[path]) << path << " unchanged";
    EXPECT_EQ(consolestate.memflags[r.set][0], 1);
    EXPECT_EQ(valueof("MONLOWER/MEMORY/LED", 0), 1);
    EXPECT_EQ(pans(), std::vector<std::string>{});
  }
  // The channel's own ON and fader, Memory 2 held.
  struct ACTED {
    const char* control;
    std::function<void()> work;
    int strip;                        // the DAW's strip
    std::vector<std::string> wanted;  // what the DAW gets of it
  };
  const ACTED acted[] = {
      {"ON 6", [&] { personclick(on6); }, 5,
       {R"({"daw":"key","unit":0,"key":"0x0502","down":true,"strip":5})",
        R"({"daw":"key","unit":0,"key":"0x0502","down":false,"strip":5})"}},
      {"fader 7", [&] { drag(fader7, QPoint(24, 150), QPoint(24, 75)); }, 6,
       {R"({"daw":"fader","unit":0,"strip":6,"value":390})"}},
  };
  for (const ACTED& a : acted) {
    SCOPED_TRACE(a.control);
    ASSERT_NO_FATAL_FAILURE(hold(1));
    a.work();
    std::vector<std::string> got;
    auto all = [&] {
      for (const std::string& w : a.wanted)
        if (std::find(got.begin(), got.end(), w) == got.end()) return false;
      return true;
    };
    EXPECT_TRUE(guiuntil(
        [&] {
          for (const std::string& l : strip(a.strip)) got.push_back(l);
          return all();
        },
        10000))
        << joined(got);
    ASSERT_NO_FATAL_FAILURE(letgo(1));
    EXPECT_EQ(entries(0, 1), (std::map<std::string, int32_t>{}));
    EXPECT_EQ(entries(1, 1), (std::map<std::string, int32_t>{}));
    EXPECT_EQ(valueof("MONLOWER/MEMORY/LED", 1), 0);
  }
  EXPECT_EQ(valueof("MIX/CHAN/ON", 5), 0) << "ON 6 switched channel 6 off";
  // No memory held, work strip 1's Pan dragged 100 pixels turns the DAW's pan of track 1,
  // which nothing above moved from the middle (0 of -100 .. 100), by the dial's step: 11
  // steps of a 38-pixel dial of 21, factor 5, from where the dial stands, held at the top.
  const int32_t from = valueof("WORK/CHAN/XPAN", 0);
  const int32_t step = std::min(from + 11, 20) - from;
  drag(pan, pan->rect().center(), pan->rect().center() + QPoint(100, 0));
  std::vector<std::string> turned;
  EXPECT_TRUE(guiuntil(
      [&] {
        for (const std::string& l : pans()) turned.push_back(l);
        return !turned.empty();
      },
      10000));
  settle(500);
  for (const std::string& l : pans()) turned.push_back(l);
  EXPECT_EQ(turned, std::vector<std::string>{R"({"event": "pan", "track": 0, "pan": )" + std::to_string(step) + "}"});
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}
