// The meter and request lists the resolve fills, and the jog and dynamics resolve settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/lamps.h"
#include "objects/meterlists.h"
#include "objects/pots.h"
#include "tests/chanstate/chanfixture.h"

namespace {

// Describes a small console as text, lets the fixture resolve it and checks what the resolve left
// behind: the linked meter lists and the settings of the jog and dynamics objects. Both fixtures
// below share this tree, and only the attributes of the jog wheel vary. An empty string leaves the
// wheel without attributes, so its defaults show.
std::string metertree(const std::string& jogattributes) {
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=2 ) {\n   OBJECT METER\n  }\n }\n"
         " SECTION XPORT {\n  SECTION METER {\n   OBJECT LEVEL\n  }\n"
         "  SECTION FIELD ( count=2 ) {\n   OBJECT LEVEL\n  }\n }\n"
         " SECTION POSTPANEL {\n  SECTION JOG {\n   OBJECT WHEEL " + jogattributes + "\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=3 ) {\n" + requiredmembers("   ") +
         "   OBJECT METER\n"
         "   SECTION DYN {\n    OBJECT PARM ( count=2 version=5 )\n    OBJECT METER\n   }\n"
         "  }\n }\n"
         "}\n";
}

class METERLISTS : public CHANTREE {
 protected:
  std::vector<AOBJECT*> list(METERLIST which) {
    std::vector<AOBJECT*> out;
    // The cap ends the walk if a list links back to itself, as a meter inserted twice could cause;
    // the comparison then fails instead of the test hanging.
    for (AOBJECT_METER* m = meterlisthead(which); m != nullptr && out.size() < 1000;
         m = m->meternext)
      out.push_back(m);
    return out;
  }
};

TEST_F(METERLISTS, EachMeterKindIsListedOnceInReverseResolveOrder) {
  // The fixture resolves the tree a second time after the start: nothing is listed twice.
  ASSERT_TRUE(build(metertree("")));
  const char* const chanmeter = "MIX/CHAN/METER";
  // Later meters stand in front: channels resolved as 0, 1, 2 are listed as 2, 1, 0.
  EXPECT_EQ(list(METERLIST_CHANNEL),
            (std::vector<AOBJECT*>{object(chanmeter, 2), object(chanmeter, 1),
                                   object(chanmeter, 0)}));
  const char* const gain = "MIX/CHAN/DYN/METER";
  EXPECT_EQ(list(METERLIST_GAIN),
            (std::vector<AOBJECT*>{object(gain, 2), object(gain, 1), object(gain, 0)}));
  // The transport meter (monitor class) resolves before the field meters.
  EXPECT_EQ(list(METERLIST_FIELD),
            (std::vector<AOBJECT*>{object("XPORT/FIELD/LEVEL", 1),
                                   object("XPORT/FIELD/LEVEL", 0),
                                   object("XPORT/METER/LEVEL")}));
  EXPECT_EQ(list(METERLIST_WORK),
            (std::vector<AOBJECT*>{object("WORK/CHAN/METER", 1), object("WORK/CHAN/METER", 0)}));
  // No object in this tree joins the request list, so it is still empty after both resolves.
  EXPECT_EQ(requestlisthead(), nullptr);
}

// attributes is pasted as it is behind the wheel's name in the tree; scale and step are the
// results expected from it.
struct JOGCASE {
  const char* name;
  const char* attributes;
  double scale;
  double step;
};

class JOGSCALING : public CHANTREE, public ::testing::WithParamInterface<JOGCASE> {};

TEST_P(JOGSCALING, ScaleAndStepFromTheItemWithAFloorOnTheStep) {
  ASSERT_TRUE(build(metertree(GetParam().attributes)));
  // The cast gives null for an object of another class, and the assertion then stops the test
  // before the fields are read.
  auto* jog = dynamic_cast<AOBJECT_JOGKNOB*>(object("POSTPANEL/JOG/WHEEL"));
  ASSERT_NE(jog, nullptr);
  EXPECT_DOUBLE_EQ(jog->jogscale, GetParam().scale);
  EXPECT_DOUBLE_EQ(jog->jogstep, GetParam().step);
  // The dynamics link mask comes from "version"; the jog keeps the delta-knob start fields.
  auto* dyn = dynamic_cast<AOBJECT_CHANDYN*>(
      core.getobject(typeofpath("MIX/CHAN/DYN/PARM"), 1, 0, 1));
  ASSERT_NE(dyn, nullptr);
  EXPECT_EQ(dyn->linkmask, 5);
  // step is a different field from jogstep: it stays 1 even where jogstep is 4.0.
  EXPECT_EQ(jog->step, 1);
  EXPECT_EQ(jog->offset, 0);
}

// p1 sets the scale and p2 the step; left out, they give 0.5 and 2.0. A p2 of 0.0005 is raised to
// the floor of 0.001.
INSTANTIATE_TEST_SUITE_P(Items, JOGSCALING,
                         ::testing::Values(JOGCASE{"Neither", "", 0.5, 2.0},
                                           JOGCASE{"ScaleOnly", "( p1=3 )", 3.0, 2.0},
                                           JOGCASE{"TinyStep", "( p2=0.0005 )", 0.5, 0.001},
                                           JOGCASE{"Both", "( p1=0.25 p2=4 )", 0.25, 4.0}),
                         [](const ::testing::TestParamInfo<JOGCASE>& info) {
                           // GoogleTest needs unique names of letters, digits and underscores
                           // here, so a new case must keep to that.
                           return std::string(info.param.name);
                         });

}  // namespace
