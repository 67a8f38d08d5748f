// The channel's fields, stems and sends: linked fields follow an operator's move but not
// the engine's, a work strip shows the first field that is on, SELECT the current field;
// sends reach the work strips at their position in the bank, SELECT and the recorder
// strips' mask; the current send and bank choose what a work strip shows; the automation
// summaries of the selected channel's fields and sends.
#include <string>
#include <vector>

#include "channelfixture.h"
#include "objects/pots.h"
#include "objects/selected.h"

namespace {

using V = std::vector<PLACE>;

// Tests that change one value in a mix channel and check which other objects follow it. Most sit
// in a table of cases: a setup lambda stores the starting state without spreading it, one change
// goes in with a source and an origin, and two lists name the places that must stay and those that
// must end at a given value. The tests after the table cover link copies, dropped engine reports,
// automation modes and flags. Links, options and engine kind are globals beside the object tree,
// so they are set before the change that reads them.
class PANS : public SPREADRUN {};

TEST_F(PANS, EachChangeReachesItsPlacesOnce) {
  // One byte links fields 0 and 1 in all four mix channels, yet a move stays inside its channel:
  // the knob case expects PARTNER1 untouched. The cases using this setup clear the byte in their
  // last lambda, so the link does not carry over.
  auto linkfield0 = [] { consolestate.fieldlinks[0] = 1; };
  // With both fields off there is none to show, so a strip falls back to type 13. The case sets
  // type 5 on field 1, and the strips must take the 13 and not the 5.
  auto nofieldon = [this] {
    object("MIX/CHAN/FIELD/ON", THECHANNEL, 0)->storevalue(0);
    object("MIX/CHAN/FIELD/ON", THECHANNEL, 1)->storevalue(0);
  };
  // The strips store an X pan only while the current field has a pan (type not 0 or 13).
  auto linkpanfield0 = [this, linkfield0] {
    linkfield0();
    // The type that decides is that of current field 0, although the X pan comes from field 1.
    // Type 1 is neither 0 nor 13, so the 150 set on field 1 reaches strips 0 and 1.
    object("MIX/CHAN/FIELD/TYPE", THECHANNEL, 0)->storevalue(1);
  };
  // Turning field 1 on makes it the first field that is on, so strip 1 must load all of it: type
  // 4, number 1, pans 120 and 80, divergence 30, sub 40. The values all differ, so a mixed-up
  // member fails the case. Strip 0 is the origin and is left alone.
  auto field1shown = [this] {
    object("MIX/CHAN/FIELD/ON", THECHANNEL, 0)->storevalue(0);
    object("MIX/CHAN/FIELD/TYPE", THECHANNEL, 0)->storevalue(1);
    object("MIX/CHAN/FIELD/TYPE", THECHANNEL, 1)->storevalue(4);
    object("MIX/CHAN/FIELD/XPAN", THECHANNEL, 1)->storevalue(120);
    object("MIX/CHAN/FIELD/YPAN", THECHANNEL, 1)->storevalue(80);
    object("MIX/CHAN/FIELD/DIVERGE", THECHANNEL, 1)->storevalue(30);
    object("MIX/CHAN/FIELD/SUB", THECHANNEL, 1)->storevalue(40);
  };
  // Bank 1 begins at send 6, so send 8 sits at position 8 - 6 = 2 and lights lamp 2. SELECT keeps
  // the full number 8, and the recorder strips' mask gets bit 8, 1 << 8 = 256, beside bit 0.
  auto sendbank1 = [this] {
    consoleoptions.aux18 = 1;
    for (int s = 0; s < 3; s++) {
      object("WORK/CHAN/AUX/AUXBANK", s)->storevalue(1);
      object("WORK/CHAN/AUX/AUXSEL", s)->storevalue(0);
    }
  };
  // Strip 2 shows another channel but gets the same current send, so its controls staying still is
  // down to the channel and not to a different send number.
  auto currentsend3 = [this] {
    for (int s = 0; s < 3; s++) object("WORK/CHAN/AUX/AUXSEL", s)->storevalue(3);
  };
  // A row gives the object changed, its new value, the source, the origin, the places that must
  // not change, the places with their expected values, then setup and, where needed, cleanup. With
  // FROMSTRIP0, strip 0's own copies are listed as untouched. Near neighbours, such as send 2
  // beside send 3, are there to catch an index that is off by one.
  const SPREADCASE cases[] = {
      {"X pan of field 1 by a panel knob moves linked field 0",
       {"MIX/CHAN/FIELD/XPAN", THECHANNEL, 1},
       150,
       SRC_GRC,
       FRESH,
       V{{"MIX/CHAN/FIELD/XPAN", PARTNER1, 0}, {"MIX/CHAN/FIELD/XPAN", PARTNER1, 1},
         {"MIX/CHAN/FIELD/YPAN", THECHANNEL, 0}},
       V{{"MIX/CHAN/FIELD/XPAN", THECHANNEL, 0, 0, 150}, {"SELECT/FIELD/XPAN", 0, 0, 0, 150}},
       linkfield0,
       [] { consolestate.fieldlinks[0] = 0; }},
      {"X pan of field 1 from the engine moves field 1 only",
       {"MIX/CHAN/FIELD/XPAN", THECHANNEL, 1},
       150,
       SRC_EXTERN,
       FRESH,
       V{{"MIX/CHAN/FIELD/XPAN", THECHANNEL, 0}, {"SELECT/FIELD/XPAN"}},
       V{{"WORK/CHAN/XPAN", 0, 0, 0, 150}, {"WORK/CHAN/XPAN", 1, 0, 0, 150}},
       linkpanfield0,
       [] { consolestate.fieldlinks[0] = 0; }},
      {"a speaker of field 0 by a key reaches linked field 1, not back",
       {"MIX/CHAN/FIELD/SPKRON", THECHANNEL, 0, 2},
       1,
       SRC_GRC,
       FRESH,
       V{{"MIX/CHAN/FIELD/SPKRON", THECHANNEL, 1, 1}, {"SELECT/FIELD/SPKRON", 1}},
       V{{"MIX/CHAN/FIELD/SPKRON", THECHANNEL, 1, 2, 1}, {"SELECT/FIELD/SPKRON", 2, 0, 0, 1}},
       linkfield0,
       [] { consolestate.fieldlinks[0] = 0; }},
      {"a field type with no field on shows 13, off and field 0 on the strips",
       {"MIX/CHAN/FIELD/TYPE", THECHANNEL, 1},
       5,
       SRC_GRC,
       FRESH,
       V{{"SELECT/FIELD/TYPE"}, {"WORK/CHAN/SFTYPE", 2}},
       V{{"WORK/CHAN/SFTYPE", 0, 0, 0, 13}, {"WORK/CHAN/SFTYPE", 1, 0, 0, 13},
         {"WORK/CHAN/FLDON", 0, 0, 0, 0}, {"WORK/CHAN/FLDON", 1, 0, 0, 0},
         {"WORK/CHAN/FLDNO", 0, 0, 0, 0}, {"WORK/CHAN/FLDNO", 1, 0, 0, 0}},
       nofieldon},
      {"field 1 on while field 0 is off: the strips show field 1",
       {"MIX/CHAN/FIELD/ON", THECHANNEL, 1, 0, 0, 0},
       1,
       SRC_GRC,
       FROMSTRIP0,
       V{{"WORK/CHAN/SFTYPE", 0}, {"SELECT/FIELD/ON"}},
       V{{"WORK/CHAN/SFTYPE", 1, 0, 0, 4}, {"WORK/CHAN/FLDON", 1, 0, 0, 1},
         {"WORK/CHAN/FLDNO", 1, 0, 0, 1}, {"WORK/CHAN/XPAN", 1, 0, 0, 120},
         {"WORK/CHAN/YPAN", 1, 0, 0, 80}, {"WORK/CHAN/DIV", 1, 0, 0, 30},
         {"WORK/CHAN/SUB", 1, 0, 0, 40}},
       field1shown},
      {"divergence of a field not shown stays off the strips",
       {"MIX/CHAN/FIELD/DIVERGE", THECHANNEL, 1},
       60,
       SRC_GRC,
       FRESH,
       V{{"WORK/CHAN/DIV", 0}, {"WORK/CHAN/DIV", 1}, {"SELECT/FIELD/DIVERGE"}},
       V{},
       [this] { object("MIX/CHAN/FIELD/ON", THECHANNEL, 0)->storevalue(1); }},
      {"send 8 on with 18 sends in bank 1 lights on lamp 2",
       {"MIX/CHAN/AUXSEND/ON", THECHANNEL, 8},
       1,
       SRC_GRC,
       FRESH,
       V{{"WORK/CHAN/AUX/ON", 0, 0}, {"WORK/CHAN/AUX/ON", 0, 1}, {"WORK/CHAN/AUX/ON", 1, 3},
         {"WORK/CHAN/AUX/AUXON", 0}, {"WORK/CHAN/AUX/ON", 2, 2}, {"SELECT/AUXSEND/ON", 2}},
       V{{"WORK/CHAN/AUX/ON", 0, 2, 0, 1}, {"WORK/CHAN/AUX/ON", 1, 2, 0, 1},
         {"ORV/CHAN/AUXON", 0, THECHANNEL, 0, 256 + 1, 1}, {"SELECT/AUXSEND/ON", 8, 0, 0, 1}},
       sendbank1},
      {"level of the strips' current send 3",
       {"MIX/CHAN/AUXSEND/LEVEL", THECHANNEL, 3},
       500,
       SRC_GRC,
       FROMSTRIP0,
       V{{"WORK/CHAN/AUX/AUXLEVEL", 0}, {"WORK/CHAN/AUX/LEVELS", 0, 3},
         {"WORK/CHAN/AUX/LEVELS", 1, 2}, {"SELECT/AUXSEND/LEVEL", 2}},
       V{{"WORK/CHAN/AUX/AUXLEVEL", 1, 0, 0, 500}, {"WORK/CHAN/AUX/LEVELS", 1, 3, 0, 500},
         {"SELECT/AUXSEND/LEVEL", 3, 0, 0, 500}},
       currentsend3},
      {"strip 0's aux fader moves the current send 3 and the other strip showing it, once",
       {"WORK/CHAN/AUX/AUXLEVEL", 0},
       500,
       SRC_GRC,
       FRESH,
       V{{"WORK/CHAN/AUX/AUXLEVEL", 2}, {"WORK/CHAN/AUX/LEVELS", 0, 2},
         {"MIX/CHAN/AUXSEND/LEVEL", THECHANNEL, 2}, {"SELECT/AUXSEND/LEVEL", 2}},
       V{{"MIX/CHAN/AUXSEND/LEVEL", THECHANNEL, 3, 0, 500},
         {"WORK/CHAN/AUX/AUXLEVEL", 1, 0, 0, 500}, {"WORK/CHAN/AUX/LEVELS", 1, 3, 0, 500},
         {"SELECT/AUXSEND/LEVEL", 3, 0, 0, 500}},
       currentsend3},
      {"pre of send 4, not the current one",
       {"MIX/CHAN/AUXSEND/PRE", THECHANNEL, 4},
       1,
       SRC_GRC,
       FRESH,
       V{{"WORK/CHAN/AUX/AUXPRE", 0}, {"WORK/CHAN/AUX/AUXPRE", 1}},
       V{{"WORK/CHAN/AUX/PRES", 0, 4, 0, 1}, {"WORK/CHAN/AUX/PRES", 1, 4, 0, 1},
         {"SELECT/AUXSEND/PRE", 4, 0, 0, 1}},
       currentsend3},
      {"in-place of the current send: no SELECT member",
       {"MIX/CHAN/AUXSEND/INPL", THECHANNEL, 3},
       1,
       SRC_GRC,
       FRESH,
       V{{"SELECT/AUXSEND/PRE", 3}, {"SELECT/AUXSEND/ON", 3}},
       V{{"WORK/CHAN/AUX/AUXINPL", 0, 0, 0, 1}, {"WORK/CHAN/AUX/AUXINPL", 1, 0, 0, 1}},
       currentsend3},
      {"destination of send 11",
       {"MIX/CHAN/AUXSEND/DEST", THECHANNEL, 11},
       7,
       SRC_GRC,
       FRESH,
       V{{"WORK/CHAN/AUX/DESTS", 0, 10}},
       V{{"WORK/CHAN/AUX/DESTS", 0, 11, 0, 7}, {"WORK/CHAN/AUX/DESTS", 1, 11, 0, 7},
         {"SELECT/AUXSEND/DEST", 11, 0, 0, 7}}},
      {"current send 5 with its controls and keys",
       {"MIX/CHAN/CURAUX", THECHANNEL},
       5,
       SRC_GRC,
       FRESH,
       V{{"WORK/CHAN/AUX/AUXSEL", 2}},
       V{{"WORK/CHAN/AUX/AUXSEL", 0, 0, 0, 5}, {"WORK/CHAN/AUX/AUXSEL", 1, 0, 0, 5},
         {"WORK/CHAN/AUX/SEL", 0, 5, 0, 1}, {"WORK/CHAN/AUX/SEL", 0, 4, 0, 0},
         {"WORK/CHAN/AUX/AUXLEVEL", 0, 0, 0, 300}, {"WORK/CHAN/AUX/AUXON", 1, 0, 0, 1}},
       [this] {
         // Stored before the current send moves to 5. No level or on change is sent in this case,
         // so the strips must fetch 300 and on at the switch.
         object("MIX/CHAN/AUXSEND/LEVEL", THECHANNEL, 5)->storevalue(300);
         object("MIX/CHAN/AUXSEND/ON", THECHANNEL, 5)->storevalue(1);
       }},
      {"a current send past the channel's twelve is ignored",
       {"MIX/CHAN/CURAUX", THECHANNEL, 0, 0, 2, 2},
       12,
       SRC_GRC,
       FRESH,
       V{{"WORK/CHAN/AUX/AUXSEL", 0}, {"WORK/CHAN/AUX/SEL", 0, 2}},
       V{}},
      {"bank 1 with 18 sends: the send and bank keys",
       {"MIX/CHAN/CURAUXBANK", THECHANNEL, 0, 0, 1, 0},
       1,
       SRC_GRC,
       FRESH,
       V{{"WORK/CHAN/AUX/AUXBANK", 2}},
       V{{"WORK/CHAN/AUX/AUXBANK", 0, 0, 0, 1}, {"WORK/CHAN/AUX/SEL", 0, 1, 0, 1},
         {"WORK/CHAN/AUX/SEL", 0, 0, 0, 0}, {"WORK/CHAN/AUX/SEL", 1, 7, 0, 1},
         {"WORK/CHAN/AUX/SEL", 1, 6, 0, 0}, {"SELECT/AUXSEND/BANK", 0, 0, 0, 1}},
       [this] {
         consoleoptions.aux18 = 1;
         // Current send 7 lies in bank 1 at position 7 - 6 = 1, so on strip 0 lamp 1 lights and
         // lamp 0 stays dark.
         for (int s = 0; s < 2; s++) object("WORK/CHAN/AUX/AUXSEL", s)->storevalue(7);
       }},
      {"bank 3 is ignored",
       {"MIX/CHAN/CURAUXBANK", THECHANNEL, 0, 0, 1, 1},
       3,
       SRC_GRC,
       FRESH,
       V{{"WORK/CHAN/AUX/AUXBANK", 0}, {"SELECT/AUXSEND/BANK", 0}},
       V{}},
  };
  for (const SPREADCASE& c : cases) run(c);
}

TEST_F(PANS, TurningAFieldLinkOnCopiesFieldZeroIntoFieldOne) {
  // The numbers differ per channel, for example X pan 12 in channel 2, so a copy taken from a
  // wrong channel fails the checks.
  for (int c = 0; c < 4; c++) {
    object("MIX/CHAN/FIELD/XPAN", c, 0)->storevalue(10 + c);
    object("MIX/CHAN/FIELD/YPAN", c, 0)->storevalue(20 + c);
    object("MIX/CHAN/FIELD/SUB", c, 0)->storevalue(30 + c);
    object("MIX/CHAN/FIELD/SPKRON", c, 0, 1)->storevalue(1);
    object("MIX/CHAN/FIELD/DIVERGE", c, 0)->storevalue(40 + c);
  }
  // This goes through change() so that the copying runs. One key serves all four channels, not
  // just THECHANNEL.
  object("ANCIL/LOWER/PANLINK", 0)->change(1, SRC_UI);
  EXPECT_EQ(consolestate.fieldlinks[0], 1);
  for (int c = 0; c < 4; c++) {
    SCOPED_TRACE(c);
    EXPECT_EQ(value("MIX/CHAN/FIELD/XPAN", c, 1), 10 + c);
    EXPECT_EQ(value("MIX/CHAN/FIELD/YPAN", c, 1), 20 + c);
    EXPECT_EQ(value("MIX/CHAN/FIELD/SUB", c, 1), 30 + c);
    EXPECT_EQ(value("MIX/CHAN/FIELD/SPKRON", c, 1, 1), 1);
    EXPECT_EQ(value("MIX/CHAN/FIELD/DIVERGE", c, 1), 0);  // not a linked member
  }
  // Off again: the link byte clears, nothing is copied.
  object("MIX/CHAN/FIELD/XPAN", 0, 0)->storevalue(99);
  // The link is still on when 99 is stored, but storevalue does not pass it on. Field 1 therefore
  // keeps the 10 of the first copy, and a copy made on switching off would show as 99.
  object("ANCIL/LOWER/PANLINK", 0)->change(0, SRC_UI);
  EXPECT_EQ(consolestate.fieldlinks[0], 0);
  EXPECT_EQ(value("MIX/CHAN/FIELD/XPAN", 0, 1), 10);
}

TEST_F(PANS, AnEngineThatKeepsTheFieldOnStateHasItsReportsDropped) {
  for (int kind : {3, 10, 7, 15, 14}) {
    SCOPED_TRACE(kind);
    workingconfig.enginekind = kind;
    AOBJECT* on = object("MIX/CHAN/FIELD/ON", THECHANNEL, 1);
    on->storevalue(0);
    on->setvalue(1, CHANGE_ORIGIN(3), SRC_EXTERN);
    EXPECT_EQ(on->getvalue(), kind == 3 || kind == 10 ? 0 : 1);
    // For kinds 7, 15 and 14 the value is 1 by now. Without going back to 0, the operator's check
    // would pass even if its set did nothing.
    on->storevalue(0);
    on->setvalue(1, CHANGE_ORIGIN(3), SRC_UI);  // the operator's always holds
    EXPECT_EQ(on->getvalue(), 1);
  }
}

TEST_F(PANS, FieldSummaryOverTheStemsOfTheSelectedChannel) {
  auto* curfld = dynamic_cast<AOBJECT_SELCURFLD*>(object("SELECT/CURFLD"));
  ASSERT_NE(curfld, nullptr);
  // Stem slots 0 and 1 stand for fields 0 and 1 (the start allocation).
  struct CASE {
    int32_t mode0, mode1;
    int32_t summary;
  } cases[] = {
      {AUTOMODE_READ, AUTOMODE_READ, AUTOMODE_READ},
      {AUTOMODE_READ, AUTOMODE_TOUCH, AUTOMODE_MIXED},
  };
  for (const CASE& c : cases) {
    // A slot of -1 is a stem without a mode. Clearing them first keeps modes from the previous
    // case out of the summary.
    for (int32_t& s : curfld->fieldstate) s = -1;
    object("MIX/CHAN/FIELD/ON", THECHANNEL, 0)->setautomode(c.mode0, CHANGE_ORIGIN(3), SRC_UI);
    object("MIX/CHAN/FIELD/ON", THECHANNEL, 1)->setautomode(c.mode1, CHANGE_ORIGIN(3), SRC_UI);
    EXPECT_EQ(curfld->automode, c.summary);
    EXPECT_EQ(object("ANCIL/LOWER/STEMIND", 1)->automode, c.mode1);
    EXPECT_EQ(object("SELECT/CURFLDATM")->automode, c.mode0);  // field 0 is the current one
  }
  // No stem with a mode: Off.
  for (int32_t& s : curfld->fieldstate) s = -1;
  object("MIX/CHAN/FIELD/TYPE", THECHANNEL, 0)->storevalue(14);  // left out of the summary
  object("MIX/CHAN/FIELD/TYPE", THECHANNEL, 1)->storevalue(14);
  // This mode goes to a field whose type keeps it out. If type 14 counted, the summary would read
  // WRITE.
  object("MIX/CHAN/FIELD/ON", THECHANNEL, 0)->setautomode(AUTOMODE_WRITE, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(curfld->automode, AUTOMODE_OFF);

  // The engine's X pan mode reaches the field's on key first.
  object("MIX/CHAN/FIELD/XPAN", THECHANNEL, 1)->setautomode(AUTOMODE_LATCH, CHANGE_ORIGIN(3), SRC_EXTERN);
  // The on key of field 1 held TOUCH from the second case, so LATCH can only have come from the X
  // pan.
  EXPECT_EQ(object("MIX/CHAN/FIELD/ON", THECHANNEL, 1)->automode, AUTOMODE_LATCH);
  EXPECT_EQ(object("MIX/CHAN/FIELD/XPAN", THECHANNEL, 1)->automode, AUTOMODE_LATCH);
}

TEST_F(PANS, SendSummaryCountsTheSendsWithADestination) {
  auto* curaux = dynamic_cast<AOBJECT_SELCURAUX*>(object("SELECT/CURAUX"));
  ASSERT_NE(curaux, nullptr);
  object("SELECT/AUXSEND/DEST", 0)->changetext("Bus 1", SRC_UI);
  object("SELECT/AUXSEND/DEST", 1)->changetext("Bus 2", SRC_UI);
  object("MIX/CHAN/AUXSEND/ON", THECHANNEL, 0)->setautomode(AUTOMODE_READ, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("SELECT/AUXSEND/ON", 0)->automode, AUTOMODE_READ);
  EXPECT_EQ(curaux->sendmode[0], AUTOMODE_READ);
  EXPECT_EQ(curaux->automode, AUTOMODE_READ);
  object("MIX/CHAN/AUXSEND/ON", THECHANNEL, 1)->setautomode(AUTOMODE_TOUCH, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(curaux->automode, AUTOMODE_MIXED);
  // A send without a destination name does not count.
  object("MIX/CHAN/AUXSEND/ON", THECHANNEL, 5)->setautomode(AUTOMODE_WRITE, CHANGE_ORIGIN(3), SRC_UI);
  // Send 1 returns to READ, so the two counted sends agree. The WRITE on send 5 would keep the
  // summary at MIXED if it counted.
  object("MIX/CHAN/AUXSEND/ON", THECHANNEL, 1)->setautomode(AUTOMODE_READ, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(curaux->automode, AUTOMODE_READ);
  // Off modes do not count; none left gives Off.
  object("MIX/CHAN/AUXSEND/ON", THECHANNEL, 0)->setautomode(AUTOMODE_OFF, CHANGE_ORIGIN(3), SRC_UI);
  // Send 5 still holds WRITE here, so Off shows again that it is left out.
  object("MIX/CHAN/AUXSEND/ON", THECHANNEL, 1)->setautomode(AUTOMODE_OFF, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(curaux->automode, AUTOMODE_OFF);
}

TEST_F(PANS, SendFlagsTakeTheirOwnRoute) {
  // A flag does not always go where the value goes: a destination's value reaches DESTS and
  // SELECT/AUXSEND/DEST, but its flag reaches ONH and SELECT/AUXSEND/BANK. The last row is
  // therefore not a slip to be aligned with the others.
  struct CASE {
    const char* member;
    const char* work;    // element s of the strip's aux section
    const char* select;  // SELECT/AUXSEND[s] member
  } cases[] = {
      {"MIX/CHAN/AUXSEND/LEVEL", "WORK/CHAN/AUX/LEVELS", "SELECT/AUXSEND/LEVEL"},
      {"MIX/CHAN/AUXSEND/ON", "WORK/CHAN/AUX/ON", "SELECT/AUXSEND/ON"},
      {"MIX/CHAN/AUXSEND/PRE", "WORK/CHAN/AUX/PRES", "SELECT/AUXSEND/PRE"},
      {"MIX/CHAN/AUXSEND/DEST", "WORK/CHAN/AUX/ONH", "SELECT/AUXSEND/BANK"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.member);
    // The flags stand at 1, so clearing one shows how far it reaches. Strip 0 must follow, strip 1
    // keeps its 1 as the origin, and element 3 shows that the neighbouring send was not touched.
    object(c.member, THECHANNEL, 4)->setflag(0, CHANGE_ORIGIN(3).usework(object("WORK/CHAN", 1)), SRC_UI);
    EXPECT_EQ(object(c.work, 0, 4)->flag, 0);
    EXPECT_EQ(object(c.work, 1, 4)->flag, 1);  // the origin's strip
    EXPECT_EQ(object(c.work, 0, 3)->flag, 1);
    EXPECT_EQ(object(c.select, 4)->flag, 0);
  }
  // The in-place key's flag has no SELECT member and no strip element.
  object("MIX/CHAN/AUXSEND/INPL", THECHANNEL, 2)->setflag(0, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("WORK/CHAN/AUX/AUXINPL", 0)->flag, 1);
}

TEST_F(PANS, PansOfAChannelWithFieldsAreAutomatedAsPans) {
  EXPECT_EQ(object("MIX/CHAN/FIELD/XPAN", THECHANNEL, 0)->automationkind(), 2);
  EXPECT_EQ(object("MIX/CHAN/FIELD/YPAN", THECHANNEL, 1)->automationkind(), 2);
  EXPECT_EQ(object("MIX/CHAN/FIELD/SUB", THECHANNEL, 0)->automationkind(), 0);
  EXPECT_EQ(object("MIX/CHAN/FIELD/ON", THECHANNEL, 0)->automationkind(), 0);
  // Built on its own, outside the tree, so it belongs to no channel with fields and must answer 0
  // without one.
  AOBJECT_CHNPAN lone;
  EXPECT_EQ(lone.automationkind(), 0);
}

}  // namespace
