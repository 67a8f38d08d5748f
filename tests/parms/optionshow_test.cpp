// The console options on the system page: each option key's view state follows its option.
#include "objects/optionshow.h"

#include <gtest/gtest.h>

#include <string>

#include "config/comperr.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"

namespace {

// These keys get a button with a range of 3, so that they can show the states 0, 1 and 2.
// PLAYPLAYALT is not among them because it shows its option as a label text.
constexpr const char* KEYS[] = {"MIXLABELS",     "DBDISPLAY", "SHUTTLEWIND", "FADERATMXCL",
                                "VOLUMEKNOBDIS", "MIXPIX",    "HILITESTRIP"};

// Builds the object tree and the view that places the same objects. One loop feeds both texts, so
// each key in the list has a widget whose state can be read.
std::string console() {
  std::string tree = "HIERARCHY {\n SECTION SYSPAGE {\n";
  std::string view =
      "VIEW ( name=sys id=1 class=CHILDW x=0 y=0 w=100 h=100 ) {\n SECTION SYSPAGE {\n";
  for (const char* k : KEYS) {
    tree += std::string("  OBJECT ") + k + " ( range=3 )\n";
    view += std::string("  OBJECT ") + k + " {\n   WIDGET ( class=BUTTON x=0 y=0 )\n  }\n";
  }
  tree += "  OBJECT PLAYPLAYALT ( range=2 )\n }\n}\n";
  view +=
      "  OBJECT PLAYPLAYALT {\n   WIDGET ( class=LABEL x=0 y=0 id=\"--------------------\" )\n  "
      "}\n }\n}\n";
  return tree + view;
}

class OPTIONSHOW : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    // showconsoleoptions finds the core through this global, so it must point to the fixture's
    // core. The order after it matters: parse, start, resolve, and only then the running flag.
    thecore = &core;
    core.init();
    LINESOURCE source(console());
    try {
      core.parse(source);
      core.start();
    } catch (PROTOCOMPERR code) {
      FAIL() << "compile error " << code << " line " << core.errorline;
    }
    ASSERT_NE(core.rootobject, nullptr);
    core.rootobject->resolve();
    // Marks the start as complete; while this is 0, showconsoleoptions does nothing.
    core.running = 1;
  }

  AOBJECT* key(const char* name) {
    return core.getobject(findtypepath((std::string("SYSPAGE/") + name).c_str()));
  }
  // Returns the state of the first view among the key's subobjects, or -1 when the key or its view
  // is missing, which no expected state equals.
  int viewstate(const char* name) {
    AOBJECT* o = key(name);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      if (auto* v = dynamic_cast<SUBOBJECT_VIEW*>(b)) return v->viewstate;
    }
    return -1;
  }
  // Looks only at the first subobject, unlike viewstate, and gives an empty text if that is not a
  // label.
  std::string label(const char* name) {
    AOBJECT* o = key(name);
    auto* l = o != nullptr ? dynamic_cast<SUBOBJECT_VIEW_LABEL*>(o->subobjects) : nullptr;
    return l != nullptr && l->label != nullptr ? l->label : "";
  }

  VORTHANE core;
};

// A plain option shows 2 when on and 0 when off. Some keys carry other names than their options:
// injectatm drives FADERATMXCL and dawfollows drives HILITESTRIP.
TEST_F(OPTIONSHOW, EachOptionKeyShowsWhetherItsOptionIsOn) {
  CONSOLEOPTIONS& o = consoleoptions;
  o.vfdname = 1;
  o.shuttlewind = 0;
  o.injectatm = 1;
  o.volumeguard = 1;
  o.dawfollows = 0;
  o.mixpix = 1;
  o.vfdfaderdb = 1;
  // Starts from 0 so that the -1 expected below must have been set by the call.
  core.lowdisk = 0;
  showconsoleoptions();
  EXPECT_EQ(viewstate("MIXLABELS"), 2);
  EXPECT_EQ(viewstate("SHUTTLEWIND"), 0);
  EXPECT_EQ(viewstate("FADERATMXCL"), 2);
  EXPECT_EQ(viewstate("VOLUMEKNOBDIS"), 2);
  EXPECT_EQ(viewstate("HILITESTRIP"), 0);
  EXPECT_EQ(viewstate("MIXPIX"), 0);  // the strip pictures are switched off first
  EXPECT_EQ(o.mixpix, 0);
  EXPECT_EQ(viewstate("DBDISPLAY"), 2);  // "Replace Name"
  EXPECT_EQ(core.lowdisk, -1);
  EXPECT_EQ(label("PLAYPLAYALT"), "--------------------");

  o.vfdfaderdb = 2;  // "Under Name"
  showconsoleoptions();
  EXPECT_EQ(viewstate("DBDISPLAY"), 1);
  o.vfdfaderdb = 7;  // no such choice: left as it was
  showconsoleoptions();
  EXPECT_EQ(viewstate("DBDISPLAY"), 1);
  o.vfdfaderdb = 0;
  showconsoleoptions();
  EXPECT_EQ(viewstate("DBDISPLAY"), 0);

  o.playplayalt = 1;
  showconsoleoptions();
  EXPECT_EQ(label("PLAYPLAYALT"), "Play-Play User 2");
}

// With running at 0 the call must have no side effects either: mixpix stays 1 and lowdisk stays 0,
// both of which a complete start would change.
TEST_F(OPTIONSHOW, NothingBeforeTheStartIsComplete) {
  core.running = 0;
  consoleoptions.vfdname = 1;
  consoleoptions.mixpix = 1;
  core.lowdisk = 0;
  showconsoleoptions();
  EXPECT_EQ(viewstate("MIXLABELS"), 0);
  EXPECT_EQ(consoleoptions.mixpix, 1);
  EXPECT_EQ(core.lowdisk, 0);
  thecore = nullptr;
  showconsoleoptions();  // no core: nothing
}

}  // namespace
