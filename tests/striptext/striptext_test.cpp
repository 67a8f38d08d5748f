// Strip display texts over a compiled console: names, layer and number lines, the fader and
// pan override, EQ glyphs with strip markers and dynamics, the post-panel form; the page
// predicates and the engine-kind automation answer.
#include <string>

#include "core/change.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/texts.h"
#include "objects/consolestate.h"
#include "objects/striptext.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "stripfixture.h"
#include "tests/support/enginetype.h"

namespace {

std::string chanmembers() {
  return "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n"
         "   OBJECT LEVEL ( range=4 table=LVL )\n";
}

// The sizes and ranges here are the basis of the expected texts. Two recorder sections of 120
// strips cover the 240 channels, so index 125 falls in the second one. XPAN has 201 steps with 100
// in the middle, and GAIN has 41 with 20 in the middle. LEVEL reads table LVL, whose entries are
// hundredths of a dB: step 1 is -1250 and shows as -12.5dB.
std::string striptree() {
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=8 ) {\n   OBJECT SELTYPE\n   OBJECT SELNO\n"
         "   OBJECT FADERTOUCH\n   OBJECT PICTURE\n   OBJECT HOLD\n   OBJECT INJECT\n  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=120 ) {\n   OBJECT UPO\n"
         "   OBJECT GROUP\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=240 ) {\n" + chanmembers() +
         "   SECTION FIELD ( count=2 ) {\n    OBJECT XPAN ( range=201 )\n   }\n"
         "   OBJECT EQON\n   OBJECT EQEXIST\n"
         "   SECTION EQBAND ( count=8 ) {\n    OBJECT ON\n    OBJECT EQTYPE ( range=6 )\n"
         "    OBJECT GAIN ( range=41 )\n   }\n"
         "   OBJECT DYNEXIST\n   SECTION DYN ( count=2 ) {\n    OBJECT ON\n   }\n"
         "  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=2 ) {\n" + chanmembers() + "  }\n }\n"
         " SECTION AUX {\n  SECTION CHAN ( count=1 ) {\n" + chanmembers() + "  }\n }\n"
         " SECTION MASTER {\n  SECTION CHAN ( count=1 ) {\n" + chanmembers() + "  }\n }\n"
         "}\n"
         "MAPPINGS {\n TABLE LVL ( count=4 ) {\n  DATA -8000,-1250,0,1000\n }\n}\n";
}

// Fixture with the compiled tree and neutral console state. Each test sets the display options
// itself through options(), as SetUp does not touch them.
class STRIPTEXT : public STRIPTREE {
 protected:
  void SetUp() override {
    STRIPTREE::SetUp();
    consolestate.banks = {{0, 3}, {0, 0}, {0, 0}};
    consolestate.scanmode = 0;
    consolestate.loadingimages = 0;
    consolestate.fieldsel = 0;
    ASSERT_TRUE(build(striptree()));
    // A pan mark of 0 means that no pan is on display. The marks are set through the strip
    // objects, so this has to follow build(); a mark left standing would put a pan text where a
    // test expects the level.
    for (int i = 0; i < 8; i++) setpandisplay(object("WORK/CHAN", i), 0);
  }
  static void options(int name, int fader, int eq) {
    consoleoptions.vfdname = static_cast<uint8_t>(name);
    consoleoptions.vfdfaderdb = fader;
    consoleoptions.vfdeq = static_cast<uint8_t>(eq);
  }
  // Expects a CHAN object: the cast gives null for an object of another class, and chanmember
  // would then receive that null.
  AOBJECT* member(AOBJECT* chan, int role) {
    return chanmember(dynamic_cast<AOBJECT_CHAN*>(chan), role);
  }
  // Like member(), for members inside a section of the channel; i picks the instance, such as EQ
  // band 0 to 7 or dynamics unit 0 to 1.
  AOBJECT* nested(AOBJECT* chan, int role, int i) {
    return channested(dynamic_cast<AOBJECT_CHAN*>(chan), role, i);
  }
  // Stores the text of a text member directly, as the text setter would.
  static void settext(AOBJECT* object, const char* text) {
    // For a member that holds no text the cast gives null, and the assertion leaves the helper
    // before the write.
    auto* textobject = dynamic_cast<AOBJECT_TEXT*>(object);
    ASSERT_NE(textobject, nullptr);
    textobject->text = text;
  }
  // Also fails the test when nothing was composed. A test that expects the answer false must
  // therefore call composestriptext itself, as the post-panel test does.
  STRIPLINES compose(AOBJECT* chan, AOBJECT* strip, bool post) {
    STRIPLINES lines;
    EXPECT_TRUE(composestriptext(chan, strip, post, lines));
    return lines;
  }
};

TEST_F(STRIPTEXT, NameAndSecondLineByTypeNumberAndOptions) {
  AOBJECT* bus = object("BUS/CHAN", 1);
  settext(member(bus, ROLE_CURRENT), "Drum group bus");
  member(bus, ROLE_INUSE)->storevalue(1);
  AOBJECT* named = object("MIX/CHAN", 3);
  settext(member(named, ROLE_CURRENT), "Vox");
  settext(member(named, ROLE_INUSE), "Lead");
  member(named, ROLE_INUSE)->storevalue(1);
  member(object("MIX/CHAN", 0), ROLE_INUSE)->storevalue(0);  // the start marked it in use
  struct CASE {
    const char* path;
    int number;
    int nameoption;
    bool post;
    const char* line0;
    const char* line1;
  };
  // Indexes count from 0 and the shown numbers from 1, so index 112 reads 113, padded to the ten
  // places of a line. The bus text of 14 characters keeps its first ten.
  const CASE cases[] = {
      {"MIX/CHAN", 0, 0, false, "", ""},                 // plain channel, name option off
      {"MIX/CHAN", 112, 0, false, "", "    113   "},     // high number outside the panel
      {"MIX/CHAN", 112, 0, true, "", ""},                // ... but not on the post panel
      {"MIX/CHAN", 125, 0, false, "", " Layer B  "},     // second layer
      {"MIX/CHAN", 0, 1, false, "x", ""},                // name option, not in use
      {"MIX/CHAN", 3, 1, false, "Vox", "Lead"},
      {"MIX/CHAN", 3, 0, false, "", ""},
      {"BUS/CHAN", 1, 1, false, "Drum group", "Group"},  // name cut to 10, type label
      {"BUS/CHAN", 1, 0, false, "Drum group", "Group"},  // buses show names either way
      {"BUS/CHAN", 0, 0, false, "01", "Group"},          // no name: the number
      {"AUX/CHAN", 0, 0, false, "01", "Aux"},
      {"MASTER/CHAN", 0, 0, false, "01", "Mix"},
  };
  for (const CASE& c : cases) {
    options(c.nameoption, 0, 0);
    const STRIPLINES lines = compose(object(c.path, c.number), object("WORK/CHAN", 0), c.post);
    EXPECT_STREQ(lines.line[0], c.line0) << c.path << " " << c.number;
    EXPECT_STREQ(lines.line[1], c.line1) << c.path << " " << c.number;
    if (c.post) {
      EXPECT_STREQ(lines.line[3], "    113   ");
    } else {
      EXPECT_STREQ(lines.line[3], "");
    }
  }
}

TEST_F(STRIPTEXT, NoChannelShowsScanLoadingOrIdle) {
  struct CASE {
    uint8_t scan, loading;
    const char* line0;
    const char* line1;
  };
  // The first row sets both states and expects the scan text, which fixes the precedence of scan
  // over loading.
  const CASE cases[] = {{1, 1, "Scan", "Mode"}, {0, 1, "Loading", "Images"}, {0, 0, " ", "__"}};
  for (const CASE& c : cases) {
    consolestate.scanmode = c.scan;
    consolestate.loadingimages = c.loading;
    const STRIPLINES lines = compose(nullptr, nullptr, false);
    EXPECT_STREQ(lines.line[0], c.line0);
    EXPECT_STREQ(lines.line[1], c.line1);
  }
  consolestate.scanmode = 0;
  consolestate.loadingimages = 0;
}

// The postpanel setting governs the post form alone: the same channel is still composed for a work
// strip.
TEST_F(STRIPTEXT, PostPanelTextsOffWriteNothing) {
  workingconfig.postpanel = 0;
  STRIPLINES lines;
  EXPECT_FALSE(composestriptext(object("MIX/CHAN", 0), nullptr, true, lines));
  EXPECT_TRUE(composestriptext(object("MIX/CHAN", 0), object("WORK/CHAN", 0), false, lines));
}

TEST_F(STRIPTEXT, FaderAndPanOverride) {
  AOBJECT* chan = object("MIX/CHAN", 2);
  AOBJECT* strip = object("WORK/CHAN", 1);
  AOBJECT* level = member(chan, ROLE_LEVEL);
  AOBJECT* pan = nested(chan, ROLE_FIELD_XPAN, 0);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(pan, nullptr);
  AOBJECT* touch = object("WORK/CHAN/FADERTOUCH", 1);
  struct CASE {
    int fader;
    int touched;
    int level;
    int pan;  // -1: no pan display
    const char* line0;
    const char* line1;
  };
  // Pan texts give the distance from the middle step 100 as a percentage: step 150 lies 50 of 100
  // steps to the right and reads R 50, step 0 reads L 100. Level step 3 is table entry 1000 and
  // reads 10.0dB.
  const CASE cases[] = {
      {1, 1, 1, -1, "-12.5dB", ""},  // level from the table, on line 0
      {1, 1, 0, -1, "-OFF-", ""},
      {1, 0, 1, -1, "", ""},         // untouched, option 1: nothing
      {2, 0, 3, -1, "", " 10.0dB"},  // option 2 with an empty line 1
      {1, 1, 1, 100, "  C  ", ""},   // pan display wins over the level
      {1, 1, 1, 0, "L 100", ""},
      {1, 1, 1, 150, "R 50", ""},
  };
  for (const CASE& c : cases) {
    options(0, c.fader, 0);
    touch->storevalue(c.touched);
    level->storevalue(c.level);
    // The mark is a counter reading taken when the pan was moved, so a fresh reading in each case
    // keeps the display from being stale; 0 switches it off.
    setpandisplay(strip, c.pan >= 0 ? perfcounter() : 0);
    if (c.pan >= 0) pan->storevalue(c.pan);
    const STRIPLINES lines = compose(chan, strip, false);
    EXPECT_STREQ(lines.line[0], c.line0) << c.fader << " " << c.level << " " << c.pan;
    EXPECT_STREQ(lines.line[1], c.line1) << c.fader << " " << c.level << " " << c.pan;
  }
}

TEST_F(STRIPTEXT, StalePanMarkIsClearedAfterShowingThePanOnce) {
  options(0, 1, 0);
  AOBJECT* chan = object("MIX/CHAN", 2);
  AOBJECT* strip = object("WORK/CHAN", 1);
  object("WORK/CHAN/FADERTOUCH", 1)->storevalue(1);
  nested(chan, ROLE_FIELD_XPAN, 0)->storevalue(100);
  // Level step 0 reads -OFF-, which cannot be mistaken for the centred pan, so the text tells
  // which source was used.
  member(chan, ROLE_LEVEL)->storevalue(0);
  // Dates the mark back by three times perffrequency plus one tick. The next compose still shows
  // the pan but resets the mark to 0, and the one after it falls back to the level. Composing thus
  // changes state, and the order of the two calls matters.
  setpandisplay(strip, perfcounter() - 3 * perffrequency - 1);
  EXPECT_STREQ(compose(chan, strip, false).line[0], "  C  ");
  EXPECT_EQ(pandisplay(strip), 0);
  EXPECT_STREQ(compose(chan, strip, false).line[0], "-OFF-");
}

// A pan control of one or two steps has no centre step to divide by: the display shows the
// centre text.
TEST_F(STRIPTEXT, PanWithoutACentreStepShowsTheCentre) {
  options(0, 1, 0);
  AOBJECT* chan = object("MIX/CHAN", 2);
  AOBJECT* strip = object("WORK/CHAN", 1);
  object("WORK/CHAN/FADERTOUCH", 1)->storevalue(1);
  AOBJECT* pan = nested(chan, ROLE_FIELD_XPAN, 0);
  ASSERT_NE(pan, nullptr);
  // The range is changed on the object itself, past the description, so it is kept here and put
  // back after the loop.
  const int32_t savedrange = pan->range;
  for (int32_t range : {1, 2}) {
    pan->range = range;
    // Step 1 is the last step of range 2 and already lies beyond the single step of range 1; both
    // must give the centre text.
    pan->storevalue(1);
    setpandisplay(strip, perfcounter());
    EXPECT_STREQ(compose(chan, strip, false).line[0], "  C  ") << range;
  }
  pan->range = savedrange;
}

TEST_F(STRIPTEXT, EqGlyphsStripMarkersAndDynamics) {
  options(0, 0, 1);
  AOBJECT* chan = object("MIX/CHAN", 5);
  member(chan, ROLE_EQEXIST)->storevalue(1);
  member(chan, ROLE_EQON)->storevalue(1);
  // Band: on, EQTYPE, gain (20 is the middle of 41 steps).
  struct BAND {
    int on, type, gain;
  };
  // One band for each situation: gain below, above and at the middle, a band that is off, and
  // types with a glyph of their own. Band 7 is on at full gain but appears nowhere, since the
  // lines have room for seven glyphs.
  const BAND bands[8] = {{1, 1, 10}, {1, 1, 30}, {1, 1, 20}, {1, 0, 20},
                         {0, 2, 10}, {1, 4, 20}, {1, 5, 0},  {1, 3, 40}};
  for (int b = 0; b < 8; b++) {
    nested(chan, ROLE_EQBAND_ON, b)->storevalue(bands[b].on);
    nested(chan, ROLE_EQBAND_EQTYPE, b)->storevalue(bands[b].type);
    nested(chan, ROLE_EQBAND_GAIN, b)->storevalue(bands[b].gain);
  }
  member(chan, ROLE_DYNEXIST)->storevalue(1);
  nested(chan, ROLE_DYN_ON, 0)->storevalue(1);
  STRIPLINES lines = compose(chan, object("WORK/CHAN", 0), false);
  EXPECT_EQ(std::string(lines.line[2]), "\x80\x87\x80\x80\x80\x80\x80 D1");
  EXPECT_EQ(std::string(lines.line[3]), "\x83 \x20\x81 \x82\x86   ");

  // The recorder strip of channel 5: UPO bits 0 and 7, a group mark; D2 on line 3.
  AOBJECT* r = object("ORV/CHAN/UPO", 0, 5);
  r->storevalue(0x81);
  object("ORV/CHAN/GROUP", 0, 5)->storevalue(1);
  nested(chan, ROLE_DYN_ON, 1)->storevalue(1);
  lines = compose(chan, object("WORK/CHAN", 0), false);
  EXPECT_EQ(std::string(lines.line[2]).substr(7), "TD1");
  EXPECT_EQ(std::string(lines.line[3]).substr(6), "**D2");
  member(chan, ROLE_LEVEL)->group = 3;
  EXPECT_EQ(compose(chan, object("WORK/CHAN", 0), false).line[2][7], 'G');
  member(chan, ROLE_LEVEL)->group = -1;
  object("ORV/CHAN/GROUP", 0, 5)->storevalue(0x80);
  EXPECT_EQ(compose(chan, object("WORK/CHAN", 0), false).line[2][7], 'A');

  // EQ off: every band blank.
  member(chan, ROLE_EQON)->storevalue(0);
  lines = compose(chan, object("WORK/CHAN", 0), false);
  EXPECT_EQ(std::string(lines.line[2]).substr(0, 7), std::string(7, '\x80'));
}

TEST_F(STRIPTEXT, EqTypeOutsideTheTableShowsABlankBand) {
  options(0, 0, 1);
  AOBJECT* chan = object("MIX/CHAN", 6);
  member(chan, ROLE_EQEXIST)->storevalue(1);
  member(chan, ROLE_EQON)->storevalue(1);
  nested(chan, ROLE_EQBAND_ON, 0)->storevalue(1);
  // The description gives EQTYPE the steps 0 to 5, so 9 has no glyph. Gain 0 is far from the
  // middle step 20, which rules out a flat gain as the cause of the blank.
  nested(chan, ROLE_EQBAND_EQTYPE, 0)->storevalue(9);
  nested(chan, ROLE_EQBAND_GAIN, 0)->storevalue(0);
  const STRIPLINES lines = compose(chan, object("WORK/CHAN", 0), false);
  EXPECT_EQ(lines.line[2][0], '\x80');
  EXPECT_EQ(lines.line[3][0], ' ');
}

// The console state's page is changed by the test and goes back with the fresh state.
class PAGEPREDICATES : public FRESHSTATE {};

TEST_F(PAGEPREDICATES, PageTestAndPageKeyTest) {
  struct CASE {
    int page, arg;
    bool pagetest, keytest;
  };
  // Both page and argument count: page 49 passes the page test with 3 but not with 49, and page 80
  // passes the key test with 13 but not with 3.
  const CASE cases[] = {
      {25, 0, true, false},  {45, 0, true, false},  {48, 3, true, false},
      {49, 3, true, false},  {49, 49, false, false}, {50, 0, false, true},
      {80, 13, false, true}, {80, 3, false, false}, {22, 12, false, false},
      {75, 15, false, false}, {79, 15, false, true}, {6, 2, false, true},
      {17, 2, false, false}, {0, 16, false, true},
  };
  for (const CASE& c : cases) {
    consolestate.page = c.page;
    EXPECT_EQ(consolestate.pagetest(c.arg), c.pagetest) << c.page << " " << c.arg;
    EXPECT_EQ(consolestate.pagekeytest(c.arg), c.keytest) << c.page << " " << c.arg;
  }
}

TEST_F(STRIPTEXT, EngineAutoModeByEngineKind) {
  AOBJECT* v = nested(object("MIX/CHAN", 0), ROLE_EQBAND_EQTYPE, 0);  // range 6
  AOBJECT* m = nested(object("MIX/CHAN", 0), ROLE_EQBAND_ON, 0);
  struct CASE {
    int kind, a, n, value, mode, expected;
  };
  // The answer is 1 or 0 at an end position and -1 where the function has none to give. For kind 0
  // the first position gives 0 at step 0, and the last, 7 of 8, gives 0 at the top step 5. Kind 3
  // also looks at the mode: position 0 answers for mode 0 but not for mode 1.
  const CASE cases[] = {
      {0, 0, 8, 2, 9, 1},   {0, 0, 8, 0, 9, 0},   {0, 7, 8, 5, 9, 0},  {0, 7, 8, 4, 9, 1},
      {0, 3, 8, 4, 9, -1},  {3, 0, 4, 2, 0, 1},   {3, 0, 4, 2, 1, -1}, {3, 3, 4, 5, 4, 0},
      {3, 3, 4, 1, 4, 1},   {3, 2, 4, 1, 4, -1},  {10, 0, 4, 0, 0, 0}, {13, 0, 4, 3, 0, 1},
      {13, 3, 4, 3, 4, -1}, {5, 0, 4, 3, 0, -1},
  };
  for (const CASE& c : cases) {
    workingconfig.enginekind = workingconfig.enginefilekind = c.kind;
    v->storevalue(c.value);
    m->storevalue(c.mode);
    EXPECT_EQ(consolestate.engineautomode(c.a, c.n, v, m), c.expected)
        << c.kind << " " << c.a << " " << c.value << " " << c.mode;
  }
  // The engine types that share the PMX description file answer as PMX.
  for (int type : {7, 11, 12, 15}) {
    SCOPED_TRACE(type);
    useenginetype(type);
    v->storevalue(1);
    m->storevalue(4);
    // These two calls repeat the kind 3 rows of the table above, so the same answers show that the
    // type was mapped to that kind.
    EXPECT_EQ(consolestate.engineautomode(3, 4, v, m), 1);
    EXPECT_EQ(consolestate.engineautomode(2, 4, v, m), -1);
  }
}

}  // namespace
