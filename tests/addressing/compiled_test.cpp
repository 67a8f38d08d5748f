// Addressing over a tree built from a description text by the core's own compile and start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "core/addressing.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"

namespace {

constexpr const char* DESCRIPTION =
    "HIERARCHY {\n"
    " SECTION WORK {\n"
    "  SECTION CHAN ( count=2 ) {\n"
    "   OBJECT XPAN\n"
    "   OBJECT XPANH\n"
    "   OBJECT PEAKDB\n"
    "   OBJECT METERRED\n"
    "  }\n"
    " }\n"
    " SECTION MIX {\n"
    "  SECTION CHAN ( count=3 ) {\n"
    "   OBJECT ON\n"
    "   OBJECT MEMSTATE\n"
    "   OBJECT METER\n"
    "  }\n"
    " }\n"
    "}\n";

class COMPILED : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    LINESOURCE source(DESCRIPTION);
    ASSERT_NO_THROW(core.parse(source));
    ASSERT_NO_THROW(core.start());
    ASSERT_EQ(core.hierarchyready, 1);
  }

  VORTHANE core;
};

}  // namespace

TEST_F(COMPILED, PathsOfTheBuiltTreeReadBack) {
  const char* paths[] = {"Mc0O", "Mc2M", "Mc1m", "Wc1P", "Wc0HP", "Wc1Hp", "Wc0Hr"};
  char buffer[64];
  for (const char* path : paths) {
    AOBJECT* o = core.findpath(path);
    ASSERT_NE(o, nullptr) << path;
    EXPECT_EQ(core.pathname(buffer, sizeof buffer, o), static_cast<int>(strlen(path)));
    EXPECT_STREQ(buffer, path);
  }
  EXPECT_EQ(core.findpath("Mc1O"), core.getobject(typeofpath("MIX/CHAN/ON"), 1));
  EXPECT_EQ(core.countobjects(typeofpath("MIX/CHAN")), 3);
  EXPECT_EQ(core.findpath("Mc1A"), nullptr);  // ARM is not in the description
}

TEST_F(COMPILED, TextLinesSetTheBuiltObjects) {
  EXPECT_TRUE(posttextline(core, "Mc0M=1,,1", SRC_REMOTE));
  EXPECT_EQ(core.findpath("Mc0M")->value, 1);
  EXPECT_EQ(core.findpath("Mc2M")->value, 1);
  EXPECT_TRUE(core.setbypath("Wc0Hp", "1", false, SRC_RECALL, false));
  EXPECT_EQ(core.findpath("Wc0Hp")->value, 1);
  EXPECT_EQ(core.findpath("Wc1Hp")->value, 0);
}
