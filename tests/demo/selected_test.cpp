// The demo's selected channel as a person meets it: the recorder strips' lamps at the start,
// a channel chosen by a work strip's On with what the strips view then shows of its EQ,
// dynamics and panner, and the selected channel's Sel bus 1 with no channel chosen and with
// one, read from the screen, the objects and what the scripted DAW received.
#include "tests/demo/walk.h"

#include "hui/huiengine.h"

#include <set>

#include <QPixmap>
#include <QScreen>
#include <QWindow>

using namespace demowalk;

namespace {

// A control as the screen shows it: what its window's paints left in the window's backing
// store (the offscreen platform's screen), not a fresh drawing of it. A control its window
// was not told to paint again goes on showing what it showed before, as on a real screen.
QImage onscreen(QWidget* control) {
  QWidget* view = control->window();
  QWindow* handle = view->windowHandle();
  if (handle == nullptr || handle->screen() == nullptr) return QImage();
  const QPoint at = control->mapTo(view, QPoint(0, 0));
  const QPixmap shown = handle->screen()->grabWindow(handle->winId(), at.x(), at.y(), control->width(), control->height());
  return shown.toImage().convertToFormat(QImage::Format_RGB32);
}

// The colours a control shows on the screen.
std::set<uint32_t> colours(QWidget* control) {
  const QImage image = onscreen(control);
  std::set<uint32_t> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.insert(image.pixel(x, y) & 0xffffff);
  return out;
}

// The smallest rectangle of a control's pixels of the colour on the screen; empty when none
// has it.
QRect area(QWidget* control, uint32_t colour) {
  const QImage image = onscreen(control);
  QRect r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xffffff) == colour) r = r.united(QRect(x, y, 1, 1));
  return r;
}

// The background of the selected channel's EQ, dynamics and note lines; the notes' text and
// the EQ's and dynamics' texts.
constexpr uint32_t GRAPH_BACK = 0x101820;
constexpr uint32_t NOTE_TEXT = 0xffd060;
constexpr uint32_t TEXT = 0xc0c8d0;
// The ground of the texts of the band the active knob works on.
constexpr uint32_t ACTIVE_BACK = 0x2c3848;
// The panner's position dot.
constexpr uint32_t DOT = 0xffffff;

class SELECTED : public DEMO_RUN {
 protected:
  static uint32_t label(QWidget* key) { return shows(key, LABEL); }
  // What the DAW's V-pot showed on track 1's output since the last call, in order.
  std::vector<std::string> outputs() {
    for (const std::string& l : peers.linesfrom(next, "{\"peer\":\"daw\"")) {
      const std::string line = JSON::parse(l)["line"].text;
      if (line.find("\"event\": \"output\", \"track\": 0,") != std::string::npos)
        stepped.push_back(JSON::parse(line)["output"].text);
    }
    return stepped;
  }
  size_t next = 0;
  std::vector<std::string> stepped;
};

}  // namespace

// Started without a DAW, every recorder strip takes its channel's state: channels 1 to 16 are
// on (the strips view's ON green), so the keys view's On lamps 1 to 16 are lit; strips 17 to
// 24 show no channel (the demo has 16), their ON is 0 and every lamp of theirs dark. Channel 1
// switched off on the strips view puts On 1 out alone.
TEST_F(SELECTED, TheRecorderStripsOnLampsStartLitWithTheirChannelsAndDarkWithoutOne) {
  ASSERT_NO_FATAL_FAILURE(startconsole());
  showview("keys");
  showview("strips");
  constexpr int STRIPS = 24, CHANNELS = 16;
  std::vector<QWidget*> ons, solos, arms, sels;
  for (int c = 0; c < STRIPS; ++c) {
    ons.push_back(key("keys", "ORV/CHAN/ON", 0, "On", c));
    solos.push_back(key("keys", "ORV/CHAN/SOLO", 0, "Solo", c));
    arms.push_back(key("keys", "ORV/CHAN/ARM", 0, "Arm", c));
    sels.push_back(key("keys", "ORV/CHAN/SELXLED", 0, "Sel", c));
    ASSERT_TRUE(ons.back() != nullptr && solos.back() != nullptr && arms.back() != nullptr && sels.back() != nullptr) << c;
  }
  settle(500);
  for (int c = 0; c < STRIPS; ++c) {
    SCOPED_TRACE(c);
    const bool shown = c < CHANNELS;
    EXPECT_EQ(valueof("ORV/CHAN/ON", 0, c), shown ? 1 : 0);
    if (shown) {
      EXPECT_EQ(valueof("MIX/CHAN/ON", c), 1);
    }
    EXPECT_EQ(label(ons[c]), shown ? LABEL_LIT : LAMP_UNLIT);
    for (QWidget* lamp : {solos[c], arms[c]}) EXPECT_EQ(label(lamp), LAMP_UNLIT);
    EXPECT_EQ(label(sels[c]), LABEL_UNLIT) << "the key's label";
  }
  QWidget* on = controlon<VIEWCONTROL>("strips", object("MIX/CHAN/ON", 0));
  ASSERT_NE(on, nullptr);
  personclick(on);
  EXPECT_TRUE(guiuntil([&] { return label(ons[0]) == LAMP_UNLIT; }, 5000)) << std::hex << label(ons[0]);
  EXPECT_EQ(valueof("ORV/CHAN/ON", 0, 0), 0);
  for (int c = 1; c < STRIPS; ++c) EXPECT_EQ(label(ons[c]), c < CHANNELS ? LABEL_LIT : LAMP_UNLIT) << c;
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Channel 1 put on work strip 1 by its recorder Sel, then work strip 1's On clicked twice (off
// and on again): channel 1 is the selected channel ("1" in the box above Dim) and is on; the
// lock key stays dark (nothing is locked). The DAW's track 1 has no EQ and no dynamics
// plug-in, so the engine reports neither: the EQ graph and the two dynamics graphs show their
// background alone and their texts are blank, and the line above each graph says what is
// missing. Before, the section showed an EQ of its own, with its note line blank. The
// track's pan, the centre of the DAW's pan ring (10 of 0-20), puts the panner's dot in the
// middle of its stereo line. All of it is read from the screen as the views' windows last
// painted it: the selection changes many controls of the strips view at once, and each must
// paint itself again.
TEST_F(SELECTED, AChannelChosenByItsWorkStripsOnShowsWhatItsTrackHas) {
  startwithdaw();
  showview("keys");
  showview("strips");
  QWidget* eqgraph = controlon<QWidget>("strips", object("SELECT/EQGRAPH"));
  QWidget* eqnote = controlon<QWidget>("strips", object("SELECT/EQEXIST"));
  QWidget* dyngraph[2] = {controlon<QWidget>("strips", object("SELECT/DYN/DYNGRAPH", 0)),
                          controlon<QWidget>("strips", object("SELECT/DYN/DYNGRAPH", 1))};
  QWidget* dynnote[2] = {controlon<QWidget>("strips", object("SELECT/DYNEXIST", 0)),
                         controlon<QWidget>("strips", object("SELECT/DYNEXIST", 1))};
  QWidget* panner = controlon<QWidget>("strips", object("SELECT/FIELD/XPAN"));
  QWidget* lock = key("keys", "SELECT/CHANLOCK", 0, "Chan lock");
  QWidget* sel1 = controlon<BMPBUTN>("keys", object("ORV/CHAN/SEL", 0, 0));
  QWidget* on1 = controlon<BMPBUTN>("keys", object("WORK/CHAN/ON", 0));
  for (QWidget* w : {eqgraph, eqnote, dyngraph[0], dyngraph[1], dynnote[0], dynnote[1], panner, lock, sel1, on1})
    ASSERT_NE(w, nullptr);
  // The texts of the EQ's four bands (type, frequency, gain, Q) and of the two dynamics units
  // (name, threshold, ratio, gain).
  std::vector<QWidget*> texts;
  for (int b = 0; b < 4; ++b)
    for (const char* member : {"SELECT/EQBAND/ON", "SELECT/EQBAND/FREQUENCY", "SELECT/EQBAND/GAIN", "SELECT/EQBAND/Q"})
      texts.push_back(controlon<QWidget>("strips", object(member, b)));
  for (int d = 0; d < 2; ++d) {
    texts.push_back(controlon<QWidget>("strips", object("SELECT/DYN/ON", d)));
    for (int p = 0; p < 3; ++p) texts.push_back(controlon<QWidget>("strips", object("SELECT/DYN/PARM", d, p)));
  }
  for (size_t t = 0; t < texts.size(); ++t) ASSERT_NE(texts[t], nullptr) << t;
  settle(1500);
  // With the DAW's tracks read, every recorder strip's ON is its channel's.
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(valueof("MIX/CHAN/ON", c), 1) << c;
    EXPECT_EQ(valueof("ORV/CHAN/ON", 0, c), 1) << c;
  }
  // The section's own EQ (its curves, grid and labels: 2,061 colours), compressor and gate,
  // their notes blank.
  EXPECT_EQ(colours(eqgraph).size(), 2061u);
  EXPECT_EQ(colours(eqnote), std::set<uint32_t>{GRAPH_BACK});
  const size_t drawn[2] = {74, 102};  // the compressor's and the gate's curves and axes
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(colours(dyngraph[d]).size(), drawn[d]) << d;
    EXPECT_EQ(colours(dynnote[d]), std::set<uint32_t>{GRAPH_BACK}) << d;
  }
  for (size_t t = 0; t < texts.size(); ++t) EXPECT_EQ(colours(texts[t]), (std::set<uint32_t>{GRAPH_BACK, TEXT})) << t;
  // The dot stands where the section's own example puts it, right of the middle.
  const QRect example = area(panner, DOT);
  EXPECT_EQ(example.width(), 6);
  EXPECT_NE(example.left(), 57);
  personclick(sel1);
  ASSERT_TRUE(guiuntil([] { return valueof("WORK/CHAN/SELNO", 0) == 1; }, 10000)) << "work strip 1 shows channel 1";
  EXPECT_EQ(consolestate.selchan.number, -1) << "the recorder Sel puts the channel on a strip and selects nothing";
  personclick(on1);
  personclick(on1);
  ASSERT_TRUE(guiuntil([] { return consolestate.selchan.number == 0; }, 10000)) << consolestate.selchan.number;
  EXPECT_TRUE(guiuntil([] { return valueof("MIX/CHAN/ON", 0) == 1; }, 5000));
  EXPECT_EQ(valueof("SELECT/CHNUM"), 1);
  EXPECT_EQ(consolestate.chanlock.load(), 0);
  EXPECT_EQ(valueof("SELECT/CHANLOCK"), 0);
  EXPECT_EQ(label(lock), LABEL_UNLIT);
  // What the track has, as the engine reported it.
  EXPECT_EQ(valueof("MIX/CHAN/EQEXIST", 0), 0);
  EXPECT_EQ(valueof("SELECT/EQEXIST"), 0);
  EXPECT_EQ(valueof("SELECT/DYNEXIST", 0), 0);
  EXPECT_EQ(valueof("SELECT/DYNEXIST", 1), 0);
  EXPECT_EQ(valueof("SELECT/FIELD/TYPE"), 1);
  EXPECT_EQ(valueof("SELECT/FIELD/XPAN"), 10);
  settle(1500);
  EXPECT_EQ(colours(eqgraph), std::set<uint32_t>{GRAPH_BACK});
  EXPECT_EQ(colours(eqnote).count(NOTE_TEXT), 1u);
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(colours(dyngraph[d]), std::set<uint32_t>{GRAPH_BACK}) << d;
    EXPECT_EQ(colours(dynnote[d]).count(NOTE_TEXT), 1u) << d;
  }
  for (size_t t = 0; t < texts.size(); ++t) EXPECT_EQ(colours(texts[t]), std::set<uint32_t>{GRAPH_BACK}) << t;
  // The dot (6 x 6) in the middle of the 120-pixel panner: (120 - 6) x 10 / 20 = 57.
  EXPECT_EQ(area(panner, DOT).left(), 57);
  EXPECT_EQ(area(panner, DOT).width(), 6);
  // Work strip 1's first EQ dial dragged to the right: the band it works on becomes the
  // active one, and its four texts, empty without an EQ, stand out on the active ground; the
  // other bands' and the dynamics' texts stay as they were.
  QWidget* dial = controlon<QWidget>("strips", object("WORK/CHAN/EQBAND/GAIN", 0, 0));
  ASSERT_NE(dial, nullptr);
  drag(dial, dial->rect().center(), dial->rect().center() + QPoint(30, 0));
  // The band's four texts take their state one after another.
  EXPECT_TRUE(guiuntil([&] {
    for (size_t t = 4; t < 8; ++t)
      if (colours(texts[t]) != std::set<uint32_t>{ACTIVE_BACK}) return false;
    return true;
  }, 5000)) << "band 2's texts";
  EXPECT_EQ(thecore->eqbandsel.load(), 1);
  for (size_t t = 0; t < texts.size(); ++t)
    EXPECT_EQ(colours(texts[t]), std::set<uint32_t>{t / 4 == 1 ? ACTIVE_BACK : GRAPH_BACK}) << t;
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The selected channel's Sel bus 1 with the DAW stopped: with no channel selected (at the
// start, and with channel 1 put on work strip 1 by its recorder Sel, which selects nothing)
// the key is refused: it stays dark, no channel's bus 1 is on and the DAW's output V-pots do
// not move. Channel 1 selected by work strip 1's On, the same click has the engine turn track
// 1's output V-pot from " - " up through the main outputs to bus G01, and the key lights.
TEST_F(SELECTED, SelBusOneIsRefusedUntilAChannelIsSelectedAndThenAssignsItsBusOne) {
  startwithdaw();
  showview("keys");
  BMPBUTN* bus = controlon<BMPBUTN>("keys", object("SELECT/ROUTE", 0));
  BMPBUTN* sel1 = controlon<BMPBUTN>("keys", object("ORV/CHAN/SEL", 0, 0));
  BMPBUTN* on1 = controlon<BMPBUTN>("keys", object("WORK/CHAN/ON", 0));
  ASSERT_TRUE(bus != nullptr && sel1 != nullptr && on1 != nullptr);
  HUIENGSTATE& engine = HuiEngineState();
  ASSERT_TRUE(guiuntil([&] { return engine.outputNamesKnown.load() == 1 && engine.outputPosition[7].load() == 6; }, 30000))
      << engine.outputPosition[7].load();
  // The DAW shows its play lamp dark: stopped (the engine keeps what an earlier session of
  // the process showed until the DAW says otherwise).
  peers.tell("daw", R"({"cmd":"send","unit":0,"hex":"B0 0C 0E B0 2C 04"})");
  ASSERT_TRUE(guiuntil([&] { return engine.playLit.load() == 0; }, 5000)) << "the DAW is stopped";
  outputs();
  auto refused = [&](const char* when) {
    SCOPED_TRACE(when);
    personclick(bus);
    settle(2000);
    EXPECT_EQ(valueof("SELECT/ROUTE", 0), 0);
    EXPECT_EQ(valueof("SELECT/ROUTESEL"), 0);
    EXPECT_EQ(label(bus), LABEL_UNLIT);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(valueof("MIX/CHAN/ROUTE", c, 0), 0) << c;
    EXPECT_EQ(outputs(), std::vector<std::string>{});
  };
  ASSERT_EQ(consolestate.selchan.number, -1);
  refused("at the start");
  personclick(sel1);
  ASSERT_TRUE(guiuntil([] { return valueof("WORK/CHAN/SELNO", 0) == 1; }, 10000)) << "work strip 1 shows channel 1";
  ASSERT_EQ(consolestate.selchan.number, -1);
  refused("after the recorder Sel");
  personclick(on1);
  personclick(on1);
  ASSERT_TRUE(guiuntil([] { return consolestate.selchan.number == 0; }, 10000)) << consolestate.selchan.number;
  outputs();
  // The engine turns the V-pot once the selection's own work in the DAW (the plug-in page of
  // channel 1's insert) is done.
  personclick(bus);
  EXPECT_TRUE(guiuntil([&] {
    return !outputs().empty() && outputs().back() == "G01 " && engine.outputScanState.load() == 0 &&
           !engine.outputScanEvent.isset();
  }, 30000)) << ::testing::PrintToString(outputs());
  settle(1000);
  EXPECT_EQ(outputs(), (std::vector<std::string>{" -  ", "MA  ", "MB  ", "MC  ", "MD  ", "ME  ", "MF  ", "G01 "}));
  EXPECT_EQ(valueof("SELECT/ROUTE", 0), 1);
  EXPECT_EQ(valueof("MIX/CHAN/ROUTE", 0, 0), 1);
  EXPECT_EQ(label(bus), LABEL_LIT);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}
