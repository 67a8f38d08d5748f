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
#include "core/subobject.h"
#include "core/workqueue.h"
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

namespace {

// Channels whose objects carry engine, panel and recall bindings from the description: the
// paths, type masks and conversions the assignments meet come from the compile and start.
constexpr const char* BOUND = R"(
MAPPINGS {
  TABLE STEPS ( count=3 ) {
    DATA "0, 10, 20"
  }
}
HIERARCHY {
 SECTION MIX {
  SECTION CHAN ( count=3 ) {
   OBJECT SEL
   OBJECT INUSE
   OBJECT RELIND
   OBJECT CURRENT
   OBJECT LOCKED
   OBJECT MEMSTATE
   OBJECT ON ( range=3 )
   OBJECT LEVEL ( range=100 )
   SECTION SCENE ( type=1 ) {
    OBJECT FADING
    OBJECT PANNING
    OBJECT FADETIME
    OBJECT PANTIME
    OBJECT RECALL ( count=4 range=2 )
    OBJECT ISOLATE
   }
  }
 }
}
CONNECTION {
 SECTION MIX {
  SECTION CHAN {
   OBJECT ON {
    ENGINE ( id=S class=INMAP addr=0 table=STEPS )
   }
   OBJECT LEVEL {
    ENGINE ( class=INT addr=3 p1=CHAN )
    QUARN ( id=fader name=Fader option=v count=1 range=1024 step=1 offset=0 factor=1 )
   }
  }
 }
}
HARDWARE {
 SECTION MIX {
  SECTION CHAN {
   OBJECT LEVEL {
    OUT ( class=INT ip="2.1" iplow=CHAN addr=5 )
    GRC ( id=R class=INMAP table=STEPS )
   }
  }
 }
}
)";

class COMPILEDBOUND : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    LINESOURCE source(BOUND);
    ASSERT_NO_THROW(core.parse(source));
    ASSERT_NO_THROW(core.start());
    ASSERT_EQ(core.hierarchyready, 1);
  }
  AOBJECT* at(const char* path) {
    AOBJECT* o = core.findpath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }

  VORTHANE core;
};

}  // namespace

// A real number the "S" input map does not hold reads as -1, which the object's setter
// clamps to its first value.
TEST_F(COMPILEDBOUND, EngineRealsThroughAnExactValueMap) {
  struct CASE {
    const char* line;
    int32_t value;
  };
  const CASE cases[] = {{"Mc1O#20", 2}, {"Mc1O#10", 1}, {"Mc1O#15", 0}, {"Mc1O#20,10", 2}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(posttextline(core, c.line, SRC_EXTERN));
    EXPECT_EQ(at("Mc1O")->getvalue(), c.value);
  }
  EXPECT_EQ(at("Mc2O")->getvalue(), 1);  // the list's second item
}

// The recall enables of a channel's scene, marked by the description's "type=1", set their
// channel's bits from element 0 on bit 3.
TEST_F(COMPILEDBOUND, RecallEnablesOfTheDescriptionMarkTheirChannel) {
  EXPECT_EQ(at("Mc1sR2")->typemask, 2);
  EXPECT_TRUE(core.setbypath("Mc1sR0", "1,0,1", false, SRC_RECALL, false));
  EXPECT_EQ(core.enablemask[CHANTYPE_CHANNEL][1], (1u << 3) | (1u << 5));
  EXPECT_EQ(core.enablemask[CHANTYPE_CHANNEL][0], 0u);
  EXPECT_EQ(core.enablemask[CHANTYPE_CHANNEL][2], 0u);
}

// A value the engine wrote goes to the panel output but not back to the engine; the same
// value from the debug window's command line goes to both. The plug-in host binding, which
// no host has bound, hears neither.
TEST_F(COMPILEDBOUND, EngineLinesDoNotGoBackToTheEngine) {
  int quarns = 0;
  for (SUBOBJECT* b = at("Mc0F")->subobjects; b != nullptr; b = b->next) {
    if (b->kind == SUBOBJ_QUARN) quarns++;
  }
  ASSERT_EQ(quarns, 1);
  struct CASE {
    CHANGE_SOURCE source;
    bool engine;
  };
  const CASE cases[] = {{SRC_EXTERN, false}, {SRC_REMOTE, true}};
  int32_t value = 40;
  for (const CASE& c : cases) {
    SCOPED_TRACE(changesourcename(c.source));
    while (core.queues.hwqueue.pop() != nullptr) {}
    while (core.queues.enginequeue.pop() != nullptr) {}
    const std::string line = "Mc0F=" + std::to_string(++value);
    EXPECT_TRUE(posttextline(core, line.c_str(), c.source));
    AOBJECT* level = at("Mc0F");
    EXPECT_EQ(level->getvalue(), value);
    SUBOBJECT* out = core.queues.hwqueue.pop();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->kind, SUBOBJ_HWOUT_INT);
    EXPECT_EQ(out->owner, level);
    SUBOBJECT* engine = core.queues.enginequeue.pop();
    EXPECT_EQ(engine != nullptr && engine->kind == SUBOBJ_ENGINE_INT && engine->owner == level,
              c.engine);
    EXPECT_EQ(core.queues.enginequeue.pop(), nullptr);
  }
}

// A graphic console's real number goes through its map's table by the truncated index (the
// map's "id" letter is not read): 1.7 is the table's value 10 at index 1.
TEST_F(COMPILEDBOUND, GraphicConsoleRealsThroughItsMapTable) {
  struct CASE {
    const char* line;
    int32_t value;
  };
  const CASE cases[] = {{"Mc0F#1.7", 10}, {"Mc0F#2", 20}, {"Mc0F=7", 7}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(posttextline(core, c.line, SRC_GRC));
    EXPECT_EQ(at("Mc0F")->getvalue(), c.value);
    EXPECT_EQ(at("Mc0F")->gettouched(), 1);
  }
}
