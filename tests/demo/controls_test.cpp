// The demo's faders, knobs and keys as a person uses them, with the scripted DAW: the DAW's
// fader of track 1 sets channel 1's fader, its slider on the strips view and the channel
// strip's motor fader to the step the fader's HUI table gives; a drag of the slider sends the
// DAW its position and stays; the keys view's keys light with their lamps and show a key held
// while the mouse holds it; the master knob turns by its drag's steps.
#include "tests/demo/walk.h"
#include "hui/huiengine.h"
#include "hui/huimanager.h"
#include "hui/korvohui.h"

#include <cstdio>

using namespace demowalk;

namespace {

// A keys-view key held (RRGGBB): the rim of the frame over it and the dark screen the held
// frame lays over the label (the label's colours: LABEL_LIT and LABEL_UNLIT).
constexpr uint32_t RIM_HELD = 0xffffff;
constexpr uint32_t SCREEN_HELD = 0x000000;

// One lamp of unit 0 (zone, port) from the DAW, on or off.
std::string lamp(int zone, int port, bool on) {
  char text[96];
  std::snprintf(text, sizeof text, R"({"cmd":"send","unit":0,"hex":"B0 0C %02X B0 2C %02X"})", zone,
                port | (on ? 0x40 : 0));
  return text;
}

}  // namespace

// The DAW moves track 1 to the bottom, two places between, unity and the top: channel 1's
// fader takes the step of its HUI table nearest the position the engine posts (one higher at
// some positions, the engine's correction), the strips view's slider stands there (its
// position counts from the top) and the motor fader of channel strip 2.1 is sent that step.
// The DAW's other faders rest at the bottom, and so do the channels' faders.
TEST_F(DEMO_RUN, TheDawMovingTrackOneMovesChannelOnesFaderSliderAndMotor) {
  startwithdaw();
  for (int channel = 1; channel < 8; channel++) {
    SCOPED_TRACE(channel + 1);
    EXPECT_TRUE(guiuntil([&] { return object("MIX/CHAN/LEVEL", channel)->getvalue() == 0; }, 10000));
    EXPECT_EQ(object("MIX/CHAN/LEVEL", channel)->getvalue(), 0);
  }
  AOBJECT* level = object("MIX/CHAN/LEVEL", 0);
  ASLIDER* slider = controlon<ASLIDER>("strips", level);
  ASSERT_NE(slider, nullptr);
  ASSERT_EQ(slider->maximum(), 1023);
  struct MOVE {
    const char* where;
    int daw;      // the DAW's position, 0-511
    int posted;   // what the engine posts
    int step;     // the fader's step: the HUI table's entry nearest the posted position
  };
  const MOVE moves[] = {
      {"between", 128, 128, 257},
      {"top", 511, 511, 1023},
      {"between, posted one higher", 260, 261, 523},
      {"unity (0 dB)", 386, 387, 775},
      {"bottom", 0, 0, 0},
  };
  for (const MOVE& m : moves) {
    SCOPED_TRACE(m.where);
    peers.tell("daw", R"({"cmd":"fader","unit":0,"strip":0,"value":)" + std::to_string(m.daw) + "}");
    EXPECT_TRUE(guiuntil([&] { return level->getvalue() == m.step; }, 10000));
    EXPECT_EQ(level->getvalue(), m.step);
    EXPECT_TRUE(guiuntil([&] { return slider->value() == 1023 - m.step; }, 5000));
    EXPECT_EQ(slider->value(), 1023 - m.step);
    EXPECT_EQ(unitreceives("2.1", 3, [&](long v) { return v == m.step; }, 10000), m.step)
        << "the motor fader of channel strip 2.1";
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A drag of channel 1's slider from its middle to a quarter of its height: the fader takes the
// step there, the DAW receives track 1's fader at the HUI table's position for it, and the
// slider and the fader stay there after the release.
TEST_F(DEMO_RUN, DraggingFaderOneSendsTheDawItsPositionAndItStays) {
  startwithdaw();
  peers.tell("daw", R"({"cmd":"frames","on":true})");
  ASSERT_NE(peers.await("daw", {"\"ack\"", "\"frames\""}, 5000), "");
  AOBJECT* level = object("MIX/CHAN/LEVEL", 0);
  ASLIDER* slider = controlon<ASLIDER>("strips", level);
  ASSERT_NE(slider, nullptr);
  ASSERT_TRUE(guiuntil([&] { return level->getvalue() == 0; }, 10000)) << "the DAW's bottom";
  showview("strips");
  drag(slider, QPoint(24, 150), QPoint(24, 75));
  EXPECT_EQ(level->getvalue(), 781);
  EXPECT_EQ(slider->value(), 1023 - 781);
  // Position 390 (781 / 2): B0 00 390 / 4, B0 20 (390 % 4) << 5.
  EXPECT_NE(peers.await("daw", {"\"frame\"", "\"unit\": 0", "\"B0 00 61 B0 20 40\""}, 10000), "")
      << peers.said("daw");
  guiuntil([] { return false; }, 2000);
  EXPECT_EQ(level->getvalue(), 781);
  EXPECT_EQ(slider->value(), 1023 - 781);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Each family of keys on the keys view, clicked with the mouse in turn: while held the key's
// object takes its press, the frame shows the key held (a white rim, a dark screen over the
// label); after the release the object is as its key makes it and the label is lit exactly
// while the key's lamp is on. The table runs in order: a row may find what an earlier left.
TEST_F(DEMO_RUN, ClickingEachKindOfKeyLightsItAsItsLampGoesAndShowsItHeld) {
  startwithdaw();
  PWINDOW* keys = showview("keys");
  ASSERT_NE(keys, nullptr);
  struct CLICK {
    const char* key;
    const char* path;  // the key's object
    int i1, i2;
    const char* lamppath;  // its lamp; null: the key itself
    int held;              // the key's object while held
    int after;             // after the release
    bool lit;              // the label after the release
  };
  const CLICK clicks[] = {
      // Recorder strip: Sel is held while pressed and puts its channel on a work strip, so
      // its label, the lamp SELXLED, stays lit. (Its On, Solo and Arm are lamps, with no key:
      // mouse_test.)
      {"Sel 2", "ORV/CHAN/SEL", 0, 1, "ORV/CHAN/SELXLED", 1, 0, true},
      // Work strip keys: On toggles, Hold latches.
      {"work strip 1 On", "WORK/CHAN/ON", 0, 0, nullptr, 0, 0, false},
      {"work strip 1 On again", "WORK/CHAN/ON", 0, 0, nullptr, 1, 1, true},
      {"work strip 1 Hold", "WORK/CHAN/HOLD", 0, 0, nullptr, 1, 1, true},
      // Transport: Play is held while pressed; its lamp is the DAW's.
      {"Play", "XPORT/CTRL/KEY", 3, 0, "XPORT/CTRL/LED", 1, 0, false},
      // Keypad: Store arms the store (its lamp flashes), Recall arms the recall instead.
      {"keypad Store", "XPORT/KEYPAD/KEY", 11, 0, "XPORT/KEYPAD/LED", 0, 0, true},
      {"keypad Recall", "XPORT/KEYPAD/KEY", 12, 0, "XPORT/KEYPAD/LED", 0, 0, true},
      // Memory 3 records while held, and stops when let go.
      {"Memory 3", "MONLOWER/MEMORY/KEY", 2, 0, "MONLOWER/MEMORY/LED", 1, 0, false},
      // Radio keys: one of the set is on.
      {"EQ band 2", "SELECT/EQBAND/SEL", 1, 0, nullptr, 1, 1, true},
      {"Solo mode 2", "MONLOWER/SOLOMODE", 1, 0, nullptr, 1, 1, true},
      {"Meter 2", "ORV/METERMODE", 0, 1, nullptr, 1, 1, true},
      // A toggle of the monitor section.
      {"Group on", "MONLOWER/GROUP/ON", 0, 0, nullptr, 1, 1, true},
      // Push keys with lamps of their own: a modifier lit only while held, a post function
      // key that stays armed.
      {"Modif 2", "MONLOWER/MODIF/KEY", 1, 0, "MONLOWER/MODIF/LED", 1, 0, false},
      {"Post F3", "POSTPANEL/GROUP2/KEY", 2, 0, "POSTPANEL/GROUP2/LED", 1, 0, true},
  };
  for (const CLICK& c : clicks) {
    SCOPED_TRACE(c.key);
    AOBJECT* o = object(c.path, c.i1, c.i2);
    AOBJECT* lit = c.lamppath != nullptr ? object(c.lamppath, c.i1, c.i2) : o;
    BMPBUTN* key = controlon<BMPBUTN>("keys", o);
    ASSERT_TRUE(o != nullptr && lit != nullptr && key != nullptr);
    const POINTED held = personpress(key);
    EXPECT_TRUE(guiuntil([&] { return o->getvalue() == c.held && shows(key, RIM) == RIM_HELD; }, 5000));
    EXPECT_EQ(o->getvalue(), c.held);
    EXPECT_EQ(shows(key, RIM), RIM_HELD);
    EXPECT_EQ(shows(key, SCREEN), SCREEN_HELD);
    personrelease(held);
    const uint32_t label = c.lit ? LABEL_LIT : LABEL_UNLIT;
    EXPECT_TRUE(guiuntil([&] { return o->getvalue() == c.after && shows(key, LABEL) == label; }, 5000));
    EXPECT_EQ(o->getvalue(), c.after);
    EXPECT_EQ(lit->getvalue() != 0, c.lit) << lit->getvalue();
    EXPECT_EQ(shows(key, LABEL), label);
    EXPECT_EQ(shows(key, SCREEN), label) << "no longer held";
    if (std::string(c.path) == "WORK/CHAN/ON") {
      // The channel's mute goes to the DAW as a press of its strip's mute key only when the
      // DAW's lamp shows otherwise, as a person's next click finds it: the next click waits
      // for the DAW's answer to this one (Sel 2 put channel 2, the DAW's track 2, on the strip).
      const int wanted = o->getvalue() == 0 ? 1 : 0;
      EXPECT_TRUE(guiuntil(
          [&] {
            HUIManager* m = HuiEngineManager();
            CKorvoHUI* unit = m != nullptr ? m->GetUnit(0) : nullptr;
            return unit != nullptr && unit->GetMuteLamp(1) == wanted;
          },
          5000));
    }
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The lamps the DAW lights reach the keys view: track 3's record lamp, on and off as it blinks,
// lights recorder strip 3's Arm lamp and puts it out, the play lamp the Play key; track 1's
// mute lamp switches channel 1 off, so recorder strip 1's On lamp goes out while it is lit and
// lights again after. The recorder lamps are drawn flat on their dark ground while out.
TEST_F(DEMO_RUN, TheLampsTheDawLightsLightTheirKeys) {
  startwithdaw();
  showview("keys");
  // The DAW is not playing: while its play lamp is lit a dark record lamp is not reported.
  peers.tell("daw", lamp(0x0E, 4, false));
  struct LAMP {
    const char* key;
    int zone, port;    // the DAW's lamp on unit 0
    const char* path;  // the key's or lamp's object
    int i1, i2;
    const char* text;  // the recorder lamp's label; null: the key's frame
    bool lights;       // the DAW's lamp lights the key (else it puts it out)
  };
  const LAMP lamps[] = {
      {"Arm 3 (record)", 2, 7, "ORV/CHAN/ARM", 0, 2, "Arm", true},
      {"On 1 (mute)", 0, 2, "ORV/CHAN/ON", 0, 0, "On", false},
      {"Play", 0x0E, 4, "XPORT/CTRL/KEY", 3, 0, nullptr, true},
  };
  for (const LAMP& l : lamps) {
    QWidget* key = l.text != nullptr ? static_cast<QWidget*>(::demowalk::DEMO_RUN::key("keys", l.path, l.i1, l.text, l.i2))
                                     : controlon<BMPBUTN>("keys", object(l.path, l.i1, l.i2));
    ASSERT_NE(key, nullptr) << l.key;
    for (bool on : {true, false, true, false}) {
      SCOPED_TRACE(std::string(l.key) + (on ? " on" : " off"));
      peers.tell("daw", lamp(l.zone, l.port, on));
      const uint32_t label = on == l.lights ? LABEL_LIT : l.text != nullptr ? LAMP_UNLIT : LABEL_UNLIT;
      EXPECT_TRUE(guiuntil([&] { return shows(key, LABEL) == label; }, 5000));
      EXPECT_EQ(shows(key, LABEL), label);
      EXPECT_EQ(shows(key, SCREEN), label) << "not held";
    }
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Memory 3 clicked and let go records nothing more: a recorder strip's Sel then selects its
// channel (the selected channel's EQ, dynamics and panner show it) and marks no memory on it.
TEST_F(DEMO_RUN, AMemoryKeyLetGoStopsRecordingSoSelSelectsTheChannel) {
  startwithdaw();
  showview("keys");
  BMPBUTN* memory = controlon<BMPBUTN>("keys", object("MONLOWER/MEMORY/KEY", 2));
  BMPBUTN* sel = controlon<BMPBUTN>("keys", object("ORV/CHAN/SEL", 0, 1));
  ASSERT_TRUE(memory != nullptr && sel != nullptr);
  // A recorder Sel passes over a channel out of use: channel 2 is in use, the DAW's second
  // track ("T01 ": the DAW's names have four characters).
  ASSERT_EQ(std::string(static_cast<const char*>(object("MIX/CHAN/CURRENT", 1)->gettext())), "T01 ");
  ASSERT_EQ(object("MIX/CHAN/INUSE", 1)->getvalue(), 1);
  const POINTED pressed = personpress(memory);
  EXPECT_TRUE(guiuntil([] { return consolestate.membit == 2; }, 3000)) << "memory 3 records while held";
  settle(CLICKMS);
  personrelease(pressed);
  EXPECT_TRUE(guiuntil([] { return consolestate.membit == -1; }, 3000)) << consolestate.membit;
  EXPECT_EQ(consolestate.membit, -1);
  // Nothing was recorded: the key's lamp stays dark.
  EXPECT_EQ(object("MONLOWER/MEMORY/LED", 2)->getvalue(), 0);
  personclick(sel);
  EXPECT_TRUE(guiuntil([&] { return object("MIX/CHAN/SEL", 1)->getvalue() == 1; }, 5000));
  EXPECT_EQ(object("MIX/CHAN/SEL", 1)->getvalue(), 1);
  // Channel 1 is on no work strip: the panel units' alive messages press no recorder key.
  EXPECT_EQ(object("MIX/CHAN/SEL", 0)->getvalue(), 0);
  // No channel carries a memory mark.
  for (int c = 0; c < 16; ++c) EXPECT_EQ(object("MIX/CHAN/MEMSTATE", c)->getvalue(), 0) << c;
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The master knob (60 pixels wide, factor 5, 1024 steps) dragged along the screen turns by
// trunc(dx x 1024 / (30 x 50) x 5) steps from where it was pressed, stopping at its ends; a
// drag up or down does not turn it.
TEST_F(DEMO_RUN, DraggingTheMasterKnobTurnsItByItsSteps) {
  startwithdaw();
  AOBJECT* level = object("MASTER/CHAN/LEVEL");
  KNOB* knob = controlon<KNOB>("strips", level);
  ASSERT_NE(knob, nullptr);
  ASSERT_EQ(knob->width(), 60);
  ASSERT_EQ(level->getvalue(), 800);
  struct TURN {
    const char* drag;
    QPoint by;
    int value;
  };
  const TURN turns[] = {
      {"100 px left", QPoint(-100, 0), 459},   // 341 steps down
      {"30 px right", QPoint(30, 0), 561},     // 102 steps up
      {"100 px down", QPoint(0, 100), 561},    // not along the screen
      {"300 px right", QPoint(300, 0), 1023},  // 1024 steps: at the top
  };
  const QPoint centre(30, 30);
  for (const TURN& t : turns) {
    SCOPED_TRACE(t.drag);
    drag(knob, centre, centre + t.by);
    EXPECT_EQ(level->getvalue(), t.value);
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}
