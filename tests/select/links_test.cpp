// Link buttons forwarding to their partners, the machine page's buttons, the channel-wide
// automation state and the walk over a channel's automation modes.
#include <string>

#include "selectfixture.h"
#include "objects/channel.h"
#include "objects/casts.h"
#include "objects/keys.h"
#include "objects/links.h"

namespace {

std::string linktree() {
  return "HIERARCHY {\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=4 ) {\n   OBJECT SEL\n"
         "   OBJECT SELXLED\n   OBJECT TOUCHED\n  }\n }\n"
         " SECTION XPORT {\n"
         "  SECTION CONTROLROOM ( count=3 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION REF {\n   OBJECT SPEAKERS ( count=3 )\n   OBJECT SPKLED ( count=3 )\n  }\n"
         "  SECTION KEYPAD {\n   OBJECT LED ( count=3 )\n   OBJECT KEY ( count=3 )\n  }\n"
         "  SECTION CTRL {\n   OBJECT KEY ( count=11 )\n  }\n"
         " }\n"
         " SECTION ANCIL {\n"
         "  SECTION UPPER {\n"
         "   SECTION LIBRARY ( count=2 ) {\n    OBJECT KEY\n    OBJECT LED\n   }\n"
         "   SECTION MACRO ( count=2 ) {\n    OBJECT KEY\n    OBJECT LED\n   }\n"
         "  }\n"
         "  SECTION LOWER {\n"
         "   SECTION CTRL {\n    OBJECT LED ( count=3 )\n    OBJECT KEY ( count=3 )\n   }\n"
         "   SECTION LOCATE {\n    OBJECT LED ( count=3 )\n    OBJECT KEY ( count=3 )\n   }\n"
         "  }\n"
         " }\n"
         " SECTION MONLOWER {\n"
         "  OBJECT UNDO\n  OBJECT REDO\n  OBJECT UNDOLED\n  OBJECT REDOLED\n"
         "  SECTION RECALL {\n   OBJECT TRANS\n   OBJECT LED\n  }\n"
         "  OBJECT KORVO\n"
         "  SECTION ERGO ( count=8 ) {\n   OBJECT SEL\n   OBJECT LED\n  }\n"
         "  SECTION GROUP {\n   OBJECT SUB\n   OBJECT SUBLED\n  }\n"
         "  SECTION ORV ( count=3 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION MODIF ( count=3 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION MEMORY ( count=3 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         " }\n"
         " SECTION MACHINEPAGE {\n"
         "  OBJECT TABLEDS ( count=3 )\n  OBJECT TABKEYS ( count=3 )\n"
         "  OBJECT XPTLEDS ( count=11 )\n"
         "  SECTION MACHINES ( count=3 ) {\n   OBJECT INDEX\n   OBJECT TIMECODE\n"
         "   OBJECT ACTIVE\n   OBJECT CHASE\n   OBJECT XPORT\n  }\n"
         "  OBJECT BOXLEDS ( count=3 )\n  OBJECT CHASEBTN\n"
         " }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=2 ) {\n"
         "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n   OBJECT LEVEL\n"
         "   OBJECT AUTOMATE\n   OBJECT EQON\n   OBJECT EQEXIST\n   OBJECT CUREQ\n"
         "   OBJECT EQSHADE\n   OBJECT EQGAIN\n"
         "   SECTION EQBAND {\n    OBJECT ON\n    OBJECT EQTYPE\n    OBJECT GAIN\n"
         "    OBJECT FREQUENCY\n    OBJECT Q\n   }\n"
         "   OBJECT DYNEXIST ( count=2 )\n   OBJECT CURDYN\n"
         "   SECTION DYN ( count=2 ) {\n    OBJECT ON\n   }\n"
         "   OBJECT AUXEXIST\n   SECTION AUXSEND {\n    OBJECT ON\n   }\n"
         "   OBJECT FLDEXIST\n   OBJECT FLDOK\n"
         "   SECTION FIELD {\n    OBJECT ON\n    OBJECT TYPE\n   }\n"
         "  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN {\n"
         "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n   OBJECT LEVEL\n  }\n }\n"
         "}\n";
}

class LINKTEST : public SELECTTREE {
 protected:
  void SetUp() override {
    SELECTTREE::SetUp();
    ASSERT_TRUE(build(linktree()));
  }
  void press(const char* path, int i1 = 0, int i2 = 0) {
    if (AOBJECT* o = object(path, i1, i2)) o->press(SRC_UI);
  }
  void release(const char* path, int i1 = 0, int i2 = 0) {
    if (AOBJECT* o = object(path, i1, i2)) o->release(SRC_UI);
  }
};

// One link button and the partner its press and release reach, with the partner's value
// after each (a hold key ignores its release, which a forwarded change would not). An action
// key's partner acts on the change and stores nothing, so its value stays 0.
struct PARTNERROW {
  const char* button;
  int b1, b2;
  const char* partner;
  int p1, p2;
  int32_t afterpress, afterrelease;
};

constexpr PARTNERROW partnerrows[] = {
    // The recorder strip's select key shows the hand on its strip's TOUCHED lamp.
    {"ORV/CHAN/SELXLED", 1, 2, "ORV/CHAN/TOUCHED", 1, 2, 1, 0},
    {"XPORT/CONTROLROOM/LED", 2, 0, "XPORT/CONTROLROOM/KEY", 2, 0, 0, 0},
    // A speaker set stays chosen when its key is let go.
    {"XPORT/REF/SPKLED", 1, 0, "XPORT/REF/SPEAKERS", 1, 0, 1, 1},
    {"XPORT/KEYPAD/LED", 2, 0, "XPORT/KEYPAD/KEY", 2, 0, 0, 0},
    {"ANCIL/UPPER/LIBRARY/LED", 1, 0, "ANCIL/UPPER/LIBRARY/KEY", 1, 0, 0, 0},
    {"ANCIL/UPPER/MACRO/LED", 1, 0, "ANCIL/UPPER/MACRO/KEY", 1, 0, 0, 0},
    {"ANCIL/LOWER/CTRL/LED", 2, 0, "ANCIL/LOWER/CTRL/KEY", 2, 0, 0, 0},
    {"ANCIL/LOWER/LOCATE/LED", 1, 0, "ANCIL/LOWER/LOCATE/KEY", 1, 0, 1, 0},
    {"MONLOWER/UNDOLED", 0, 0, "MONLOWER/UNDO", 0, 0, 1, 0},
    {"MONLOWER/REDOLED", 0, 0, "MONLOWER/REDO", 0, 0, 1, 0},
    {"MONLOWER/RECALL/LED", 0, 0, "MONLOWER/RECALL/TRANS", 0, 0, 1, 1},
    {"MONLOWER/ERGO/LED", 1, 0, "MONLOWER/ERGO/SEL", 1, 0, 1, 0},
    // Held with no button latched, the group key suspends the groups and keeps its value.
    {"MONLOWER/GROUP/SUBLED", 0, 0, "MONLOWER/GROUP/SUB", 0, 0, 0, 0},
    {"MONLOWER/ORV/LED", 2, 0, "MONLOWER/ORV/KEY", 2, 0, 1, 0},
    {"MONLOWER/MODIF/LED", 1, 0, "MONLOWER/MODIF/KEY", 1, 0, 1, 0},
    {"MONLOWER/MEMORY/LED", 2, 0, "MONLOWER/MEMORY/KEY", 2, 0, 1, 0},
    {"MACHINEPAGE/TABLEDS", 2, 0, "MACHINEPAGE/TABKEYS", 2, 0, 0, 0},
};

TEST_F(LINKTEST, ButtonsReachTheirPartners) {
  for (const PARTNERROW& row : partnerrows) {
    SCOPED_TRACE(row.button);
    press(row.button, row.b1, row.b2);
    EXPECT_EQ(value(row.partner, row.p1, row.p2), row.afterpress);
    release(row.button, row.b1, row.b2);
    EXPECT_EQ(value(row.partner, row.p1, row.p2), row.afterrelease);
  }
  // The group key's partner is held between press and release (RECALL/TRANS, latched by its
  // row, let go first: a latched key keeps the groups from being suspended).
  consolestate.unlatchbutton();
  press("MONLOWER/GROUP/SUBLED");
  EXPECT_EQ(toswitch(object("MONLOWER/GROUP/SUB"))->pressed.load(), 1);
  EXPECT_EQ(consolestate.subheld.load(), 1);
  release("MONLOWER/GROUP/SUBLED");
  EXPECT_EQ(toswitch(object("MONLOWER/GROUP/SUB"))->pressed.load(), 0);
  EXPECT_EQ(consolestate.subheld.load(), 0);
  // Only the addressed partner moved.
  EXPECT_EQ(value("ORV/CHAN/SEL", 0, 2), 0);
  EXPECT_EQ(value("ORV/CHAN/SEL", 1, 1), 0);
  press("ORV/CHAN/SELXLED", 1, 2);
  EXPECT_EQ(value("ORV/CHAN/TOUCHED", 1, 2), 1);
  EXPECT_EQ(value("ORV/CHAN/TOUCHED", 0, 2), 0);
  EXPECT_EQ(value("ORV/CHAN/TOUCHED", 1, 1), 0);
  release("ORV/CHAN/SELXLED", 1, 2);
  press("XPORT/CONTROLROOM/LED", 2);
  EXPECT_EQ(value("XPORT/CONTROLROOM/KEY", 1), 0);
}

TEST_F(LINKTEST, ErgoLedAddsFourWhileKorvoIsOn) {
  press("MONLOWER/ERGO/LED", 1);
  EXPECT_EQ(value("MONLOWER/ERGO/SEL", 1), 1);
  EXPECT_EQ(value("MONLOWER/ERGO/SEL", 5), 0);
  release("MONLOWER/ERGO/LED", 1);
  set("MONLOWER/KORVO", 1);
  press("MONLOWER/ERGO/LED", 1);
  EXPECT_EQ(value("MONLOWER/ERGO/SEL", 5), 1);
  EXPECT_EQ(value("MONLOWER/ERGO/SEL", 1), 0);
  // A partner beyond the configured keys is not there: nothing is forwarded.
  press("MONLOWER/ERGO/LED", 6);
  for (int i = 0; i < 8; i++) EXPECT_EQ(value("MONLOWER/ERGO/SEL", i), i == 5 ? 1 : 0) << i;
}

TEST_F(LINKTEST, MachinePageButtons) {
  consolestate.machine[MACHINE_CURRENT] = 1;
  set("MACHINEPAGE/MACHINES/XPORT", 77, 1);
  // Releases, and presses of keys without a rule, change nothing.
  release("MACHINEPAGE/XPTLEDS", 0);
  press("MACHINEPAGE/XPTLEDS", 5);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/XPORT", 1), 77);

  constexpr int32_t codes[] = {8, 16, 0, 1, 2};
  for (int i = 0; i < 5; i++) {
    press("MACHINEPAGE/XPTLEDS", i);
    EXPECT_EQ(value("MACHINEPAGE/MACHINES/XPORT", 1), codes[i]) << i;
  }
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/XPORT", 0), 0);
  press("MACHINEPAGE/XPTLEDS", 6);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/ACTIVE", 1), 1);
  press("MACHINEPAGE/XPTLEDS", 10);
  EXPECT_EQ(value("XPORT/CTRL/KEY", 10), 1);

  // Choosing the current machine does not count as a change; another machine does.
  press("MACHINEPAGE/MACHINES/INDEX", 1);
  EXPECT_EQ(consolestate.machine[MACHINE_CHANGES], 0);
  press("MACHINEPAGE/MACHINES/TIMECODE", 2);
  EXPECT_EQ(consolestate.machine[MACHINE_CURRENT], 2);
  EXPECT_EQ(consolestate.machine[MACHINE_CHANGES], 1);
  press("MACHINEPAGE/BOXLEDS", 0);
  EXPECT_EQ(consolestate.machine[MACHINE_CURRENT], 0);
  EXPECT_EQ(consolestate.machine[MACHINE_CHANGES], 2);

  press("MACHINEPAGE/CHASEBTN");
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/CHASE", 0), 1);
  release("MACHINEPAGE/CHASEBTN");
  press("MACHINEPAGE/CHASEBTN");
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/CHASE", 0), 0);
}

TEST_F(LINKTEST, IsolateIsStoredAsOffForAnyTarget) {
  AOBJECT_CHAN* chan = dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", 1));
  ASSERT_NE(chan, nullptr);
  for (int kind : {0, 1, 7}) {
    chan->setautomate(AUTOMODE_READ, kind, 3, SRC_UI);
    EXPECT_EQ(value("MIX/CHAN/AUTOMATE", 1), AUTOMODE_READ);
    chan->setautomate(AUTOMODE_ISOLATE, kind, 3, SRC_UI);
    EXPECT_EQ(value("MIX/CHAN/AUTOMATE", 1), AUTOMODE_OFF);
  }
  EXPECT_EQ(value("MIX/CHAN/AUTOMATE", 0), 0);
}

TEST_F(LINKTEST, WalkGivesEachDifferentModeOnce) {
  AOBJECT_CHAN* chan = dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", 0));
  ASSERT_NE(chan, nullptr);
  object("MIX/CHAN/LEVEL", 0)->automode = AUTOMODE_WRITE;
  object("MIX/CHAN/ON", 0)->automode = AUTOMODE_READ;
  object("MIX/CHAN/EQON", 0)->automode = AUTOMODE_TOUCH;
  set("MIX/CHAN/EQEXIST", 1, 0);

  // Fader and mute share their filter role: Write, then Read, then the end.
  int g = -1, q = 0, n = 0, m = 0;
  ASSERT_TRUE(chan->nextautomode(g, q, n, m, ROLE_LEVEL, nullptr));
  EXPECT_EQ(m, AUTOMODE_WRITE);
  ASSERT_TRUE(chan->nextautomode(g, q, n, m, ROLE_LEVEL, nullptr));
  EXPECT_EQ(m, AUTOMODE_READ);
  EXPECT_FALSE(chan->nextautomode(g, q, n, m, ROLE_LEVEL, nullptr));
  EXPECT_EQ(m, AUTOMODE_READ);

  // The EQ filter finds only the EQ mode; the summary still sees the first item of every
  // group that was walked past.
  int summary[AUTOSUMMARY_COUNT];
  g = -1;
  ASSERT_TRUE(chan->nextautomode(g, q, n, m, ROLE_EQON, summary));
  EXPECT_EQ(m, AUTOMODE_TOUCH);
  EXPECT_FALSE(chan->nextautomode(g, q, n, m, ROLE_EQON, summary));
  EXPECT_EQ(m, AUTOMODE_TOUCH);
  EXPECT_EQ(summary[AUTOSUMMARY_EQ], AUTOMODE_TOUCH);
  EXPECT_EQ(summary[AUTOSUMMARY_FADER], AUTOMODE_MIXED);
  EXPECT_EQ(summary[AUTOSUMMARY_AUTOMATE], 0);

  // Every group: the EQ mode, the fader, the mute, then the track automation value (Write
  // again after Read).
  g = -1;
  int found[8];
  int k = 0;
  while (k < 8 && chan->nextautomode(g, q, n, m, AUTOFILTER_ALL, nullptr)) found[k++] = m;
  ASSERT_EQ(k, 4);
  EXPECT_EQ(found[0], AUTOMODE_TOUCH);
  EXPECT_EQ(found[1], AUTOMODE_WRITE);
  EXPECT_EQ(found[2], AUTOMODE_READ);
  EXPECT_EQ(found[3], AUTOMODE_WRITE);
}

TEST_F(LINKTEST, TraceNamesAreTextsOfTheirOwn) {
  ASTRING first = object("MIX/CHAN/LEVEL", 1)->tracename();
  ASTRING second = object("MONLOWER/ERGO/SEL", 3)->tracename();
  EXPECT_STREQ(first, " MIX CHAN 1 LEVEL");
  EXPECT_STREQ(second, " MONLOWER ERGO 3 SEL");
}

}  // namespace
