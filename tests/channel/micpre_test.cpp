// The mic pre-amp members: a channel's setting reaches the input it is patched to and from
// there every other channel patched to it, once, never back; an input's report reaches
// every channel patched to it with their strips and SELECT; a new patch copies the input
// in; trim and delay never reach an input; buses only store.
#include <vector>

#include "channelfixture.h"
#include "objects/mirror.h"

namespace {

using V = std::vector<PLACE>;

// Adds nothing to SPREADRUN but a suite name of its own.
class MICPRE : public SPREADRUN {};

// THECHANNEL and PARTNER1 are patched to SHAREDINPUT, while PARTNER2 and OTHERCHANNEL are not. In
// the first row 40 therefore runs from strip 0 to its channel, on to input 3, from there to
// PARTNER1 and at last to strip 2, which shows PARTNER1.
TEST_F(MICPRE, EachChangeReachesItsPlacesOnce) {
  // Each row lists first the places that must not change, then those that must. FROMINPUT in the
  // last row marks a change that has already passed an input; without that stop the channel would
  // send it back to the input it came from.
  const SPREADCASE cases[] = {
      {"gain knob of work strip 0: the channel, the shared input 3, the other channel on it",
       {"WORK/CHAN/MIC/ANALGAIN", 0},
       40,
       SRC_GRC,
       FRESH,
       V{{"MIX/CHAN/MIC/ANALGAIN", OTHERCHANNEL}, {"MIX/CHAN/MIC/ANALGAIN", PARTNER2},
         {"INPUT/CHAN/ANALGAIN", 5}, {"INPUT/CHAN/ANALGAIN", 6}},
       V{{"MIX/CHAN/MIC/ANALGAIN", THECHANNEL, 0, 0, 40},
         {"WORK/CHAN/MIC/ANALGAIN", 1, 0, 0, 40}, {"SELECT/MIC/ANALGAIN", 0, 0, 0, 40},
         {"INPUT/CHAN/ANALGAIN", SHAREDINPUT, 0, 0, 40},
         {"MIX/CHAN/MIC/ANALGAIN", PARTNER1, 0, 0, 40}, {"WORK/CHAN/MIC/ANALGAIN", 2, 0, 0, 40}}},
      {"the pre-amp reports phantom power on input 3",
       {"INPUT/CHAN/PHANTOM", SHAREDINPUT},
       1,
       SRC_EXTERN,
       FRESH,
       V{{"MIX/CHAN/MIC/PHANTOM", OTHERCHANNEL}, {"MIX/CHAN/MIC/PHANTOM", PARTNER2},
         {"INPUT/CHAN/PHANTOM", 5}},
       V{{"MIX/CHAN/MIC/PHANTOM", THECHANNEL, 0, 0, 1}, {"MIX/CHAN/MIC/PHANTOM", PARTNER1, 0, 0, 1},
         {"WORK/CHAN/MIC/PHANTOM", 0, 0, 0, 1}, {"WORK/CHAN/MIC/PHANTOM", 1, 0, 0, 1},
         {"WORK/CHAN/MIC/PHANTOM", 2, 0, 0, 1}, {"SELECT/MIC/PHANTOM", 0, 0, 0, 1}}},
      {"trim: strips and SELECT, never an input",
       {"MIX/CHAN/MIC/TRIM", THECHANNEL},
       20,
       SRC_GRC,
       FROMSTRIP0,
       V{{"WORK/CHAN/MIC/TRIM", 0}, {"WORK/CHAN/MIC/TRIM", 2}, {"MIX/CHAN/MIC/TRIM", PARTNER1}},
       V{{"WORK/CHAN/MIC/TRIM", 1, 0, 0, 20}, {"SELECT/MIC/TRIM", 0, 0, 0, 20}}},
      {"delay: SELECT only",
       {"MIX/CHAN/MIC/DELAY", THECHANNEL},
       7,
       SRC_GRC,
       FRESH,
       V{{"MIX/CHAN/MIC/DELAY", PARTNER1}},
       V{{"SELECT/MIC/DELAY", 0, 0, 0, 7}}},
      {"a bus's MIC member only stores",
       {"BUS/CHAN/MIC/PHANTOM", 0},
       1,
       SRC_GRC,
       FRESH,
       V{{"SELECT/MIC/PHANTOM"}, {"WORK/CHAN/MIC/PHANTOM", 0}, {"INPUT/CHAN/PHANTOM", 0}},
       V{}},
      {"a change that came through an input goes no further than the strips and SELECT",
       {"MIX/CHAN/MIC/IPHASE", THECHANNEL},
       1,
       SRC_EXTERN,
       FROMINPUT,
       V{{"INPUT/CHAN/IPHASE", SHAREDINPUT}, {"MIX/CHAN/MIC/IPHASE", PARTNER1}},
       V{{"WORK/CHAN/MIC/IPHASE", 0, 0, 0, 1}, {"WORK/CHAN/MIC/IPHASE", 1, 0, 0, 1},
         {"SELECT/MIC/IPHASE", 0, 0, 0, 1}}},
  };
  for (const SPREADCASE& c : cases) run(c);
}

// Patching copies in one direction only, from the new input to the channel; the channel's former
// settings must not be written to either input.
TEST_F(MICPRE, ANewPatchCopiesTheInputIntoTheChannel) {
  // The three settings get values of their own on input 7, so that each can be recognised when it
  // turns up in the channel.
  object("INPUT/CHAN/ANALGAIN", 7)->storevalue(50);
  object("INPUT/CHAN/PHANTOM", 7)->storevalue(1);
  object("INPUT/CHAN/IPAD", 7)->storevalue(1);
  // 12 on the old input and on the other channel patched to it would turn into 50 if the copied
  // gain were passed on through the old patch.
  object("INPUT/CHAN/ANALGAIN", SHAREDINPUT)->storevalue(12);
  object("MIX/CHAN/MIC/ANALGAIN", PARTNER1)->storevalue(12);
  object("MIX/CHAN/MIC/SRCIND", THECHANNEL)->change(7, SRC_UI);
  EXPECT_EQ(value("MIX/CHAN/MIC/ANALGAIN", THECHANNEL), 50);
  EXPECT_EQ(value("MIX/CHAN/MIC/PHANTOM", THECHANNEL), 1);
  EXPECT_EQ(value("MIX/CHAN/MIC/IPAD", THECHANNEL), 1);
  // The copied settings go on to the strips and SELECT like any other change, not just into the
  // channel.
  EXPECT_EQ(value("WORK/CHAN/MIC/ANALGAIN", 0), 50);
  EXPECT_EQ(value("WORK/CHAN/MIC/SRCIND", 1), 7);
  EXPECT_EQ(value("SELECT/MIC/PHANTOM"), 1);
  // The old input and the channel still on it are left alone; the new input keeps its own.
  EXPECT_EQ(value("INPUT/CHAN/ANALGAIN", SHAREDINPUT), 12);
  EXPECT_EQ(value("MIX/CHAN/MIC/ANALGAIN", PARTNER1), 12);
  EXPECT_EQ(value("INPUT/CHAN/ANALGAIN", 7), 50);
}

// Unlike a value, a flag stops at the displays of its own channel. Since the input keeps its 1,
// PARTNER1, which could only be reached through that input, keeps its 1 as well.
TEST_F(MICPRE, FlagsReachTheStripsAndSelectButNeverTheInput) {
  object("MIX/CHAN/MIC/ANALGAIN", THECHANNEL)->setflag(0, CHANGE_ORIGIN(4), SRC_UI);
  EXPECT_EQ(object("WORK/CHAN/MIC/ANALGAIN", 0)->flag, 0);
  EXPECT_EQ(object("WORK/CHAN/MIC/ANALGAIN", 1)->flag, 0);
  EXPECT_EQ(object("SELECT/MIC/ANALGAIN")->flag, 0);
  EXPECT_EQ(object("INPUT/CHAN/ANALGAIN", SHAREDINPUT)->flag, 1);
  EXPECT_EQ(object("MIX/CHAN/MIC/ANALGAIN", PARTNER1)->flag, 1);
}

TEST_F(MICPRE, AnInputNumberWithoutAnInputReachesNothing) {
  object("INPUT/CHAN/ANALGAIN", 7)->storevalue(50);
  AOBJECT* srcind = object("MIX/CHAN/MIC/SRCIND", THECHANNEL);
  // The range is widened so that 12 is a valid value of the member although no such input exists.
  srcind->range = 20;
  srcind->change(12, SRC_UI);  // there are eight inputs
  // Confirms that 12 was really stored; otherwise the gain change below would be tested with an
  // ordinary patch.
  EXPECT_EQ(srcind->getvalue(), 12);
  object("MIX/CHAN/MIC/ANALGAIN", THECHANNEL)->change(30, SRC_UI);
  // All eight inputs, 0 to 7, are searched for the 30, so a number wrapped or clamped onto an
  // existing input would be noticed too.
  for (int i = 0; i < 8; i++) EXPECT_NE(value("INPUT/CHAN/ANALGAIN", i), 30) << i;
}

}  // namespace
