// A console for the plug-in objects and pages: four ordinary channels with four inserts
// each (plug-in number, number/value parameter pair, an engine binding on the number), two
// work strips, SELECT's inserts and the plug-in page objects, the system page's sync keys
// and sub-page selectors, the dialog page's progress items; a page layer and an engine
// that record what they are asked. Each test on a fresh global state.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/actions.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/plugins.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"

namespace pluginstest {

// Parsed by buildconsole in SetUp. Each SECTION or OBJECT with a count takes one index, outermost
// first: MIX/CHAN/INSERT/PARM with 0, 1, 0 is channel 0, insert 1, first of the pair. The tests
// lean on these counts: SELECT has 24 parameters per insert, so the line "24,x" is already past
// the end. Inserts stay below 16, so CHAN*16+INSERT is unique: channel 3, insert 2 gives 50.
inline const char* TREE = R"(
HIERARCHY {
  SECTION WORK {
    SECTION CHAN ( count=2 ) {
      OBJECT SELTYPE ( range=9 value=8 )
      OBJECT SELNO ( range=256 )
      OBJECT CURINSERT ( range=9 )
      SECTION INSERT ( count=4 ) {
        OBJECT IDENT ( range=100000 )
        OBJECT IDENTFOG ( range=4 )
      }
    }
  }
  SECTION MIX {
    SECTION CHAN ( count=4 ) {
      OBJECT SEL ( range=2 )
      OBJECT CURINSERT ( range=9 )
      OBJECT CURDYN ( range=3 )
      SECTION DYN ( count=2 ) {
        OBJECT ON ( range=2 )
      }
      SECTION INSERT ( count=4 ) {
        OBJECT IDENT ( range=100000 )
        OBJECT PARM ( count=2 range=100000 )
      }
      OBJECT EQSLOT ( range=8 )
      OBJECT DYNSLOT ( range=8 )
    }
  }
  SECTION SELECT {
    SECTION LABELS {
      OBJECT ACTIVE ( count=3 )
      OBJECT ATMSEL
    }
    SECTION INSERT ( count=4 ) {
      OBJECT IDENT ( range=100000 )
      OBJECT IDENTFOG ( range=4 )
      OBJECT ON ( range=2 )
      OBJECT WINDOW ( range=2 )
      OBJECT PARM ( count=24 range=1000 )
      OBJECT SHADE ( count=24 range=4 )
      OBJECT SETCTRL
    }
    SECTION INSVIEW {
      OBJECT INSROW ( range=10 )
      OBJECT PARMCNT ( range=1000 )
      OBJECT INSPARMOFF ( range=1000 )
      OBJECT INSADDOFF ( range=1000 )
      OBJECT INSADDCNT ( range=1000 )
      OBJECT TITLE ( range=10 )
      OBJECT CLASS ( range=256 )
      SECTION INSPARM ( count=8 ) {
        OBJECT IDENT
        OBJECT PARM
        OBJECT NAME
        OBJECT RANGE ( range=1000 )
        OBJECT VALUE ( range=1000 )
      }
      OBJECT INSNAMES ( count=4 range=100000 )
      OBJECT INSNAMESX ( count=4 range=100000 )
      OBJECT INSNAMESEL ( range=10 )
      OBJECT INSRESCAN ( range=2 )
      OBJECT INSSORT ( range=2 )
    }
  }
  SECTION PLUGPAGE {
    OBJECT OPEN ( range=2 )
    OBJECT ADD ( range=2 )
    OBJECT DELETE ( range=2 )
    OBJECT ESCAPE ( range=2 )
    OBJECT SETCTRL ( range=2 )
    OBJECT PAGENO
  }
  SECTION SYSPAGE {
    OBJECT PLUGSYNC ( range=2 )
    OBJECT TRACKSYNC ( range=2 )
    OBJECT PAGESELECT ( count=8 range=2 )
    OBJECT EQPAGE ( range=2 )
    OBJECT UP ( range=2 )
    OBJECT DOWN ( range=2 )
  }
  SECTION PLUMBPAGE {
    OBJECT SOLOSAFE ( range=2 )
  }
  SECTION DIALOGPAGE {
    OBJECT CONFIRM ( range=2 )
    OBJECT ESCAPE ( range=2 )
    OBJECT PROGRESS ( count=3 range=101 )
    OBJECT ERRORFLAG ( range=2 )
  }
  SECTION MACHINEPAGE {
    OBJECT TABKEYS ( count=3 range=2 )
  }
  SECTION MONLOWER {
    SECTION GROUP {
      OBJECT ON ( range=2 )
      OBJECT SUB ( range=2 )
    }
  }
}
CONNECTION {
  SECTION MIX {
    SECTION CHAN {
      SECTION INSERT {
        OBJECT IDENT {
          ENGINE ( class=INT addr=CHAN*16+INSERT )
        }
      }
    }
  }
}
)";

// The page layer's calls as text: "draw <PAGEDRAW>", "view <n>", "reset", "command <n>".
class RECPAGES : public PAGEOPS {
 public:
  void showpage(int view) override { calls.push_back("view " + std::to_string(view)); }
  // The two unnamed arguments are dropped, so a test can check which drawing was asked for and in
  // what order, but not with which argument or source.
  void draw(PAGEDRAW which, int, CHANGE_SOURCE) override {
    calls.push_back("draw " + std::to_string(int(which)));
  }
  // Besides recording, this runs the base class's reset. The text goes in first, so "reset" stands
  // ahead of whatever the base call may record through this object.
  void resetpage() override {
    calls.push_back("reset");
    PAGEOPS::resetpage();
  }
  void enginecommand(int n) override { calls.push_back("command " + std::to_string(n)); }
  // The swap leaves the list empty, so each call returns only what came since the last one.
  // Calling it and ignoring the result discards the calls made while setting up.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
  std::vector<std::string> calls;
};
// Must build the same text as RECPAGES::draw, as the tests compare whole strings; change both
// together.
inline std::string drawn(PAGEDRAW d) { return "draw " + std::to_string(int(d)); }
inline std::string view(int v) { return "view " + std::to_string(v); }
using CALLS = std::vector<std::string>;

// The plug-in operations as text: "report t n row", "begin t n row", "inst t n row id",
// "rescan".
class RECENGINE : public ENGINE_IFACE {
 public:
  // This and the next five calls leave no trace, so an empty take() says nothing about values,
  // touches or commands sent to the engine.
  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int, const int32_t*, double) override {}
  void reserved6(int, int, int) override {}
  void touch(int, const int32_t*, uint8_t) override {}
  void command(int) override {}
  void setserver(uint32_t) override {}
  void instantiateplugin(int t, int n, int row, int id) override {
    calls.push_back("inst " + std::to_string(t) + " " + std::to_string(n) + " " +
                    std::to_string(row) + " " + std::to_string(id));
  }
  void resyncplugins() override { calls.push_back("rescan"); }
  int beginaddplugin(int t, int n, int row) override {
    calls.push_back("begin " + std::to_string(t) + " " + std::to_string(n) + " " +
                    std::to_string(row));
    // A test can set classmask beforehand to choose the answer the caller gets.
    return classmask;
  }
  void reportinserts(int t, int n, int row) override {
    calls.push_back("report " + std::to_string(t) + " " + std::to_string(n) + " " +
                    std::to_string(row));
  }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
  std::vector<std::string> calls;
  int classmask = 6;
};

// SetUp layers this console over the base class's fresh state, and the helpers below then read and
// write it directly. googletest builds a new fixture object for each test, so the core and both
// recorders start anew.
class PLUGINTREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    // Set before init and buildconsole, so that code reaching the core through the global already
    // finds this one.
    thecore = &core;
    core.init();
    plat::setdebugsink([](const char*) {});
    // On failure this returns from SetUp at once; googletest then skips the test body but still
    // runs TearDown.
    ASSERT_TRUE(buildconsole(core, TREE));
    setpageops(&pages);
  }
  void TearDown() override {
    // Members are destroyed in reverse order, engine before core, so without this the core would
    // still point to a dead engine during its own destruction.
    core.engine.store(nullptr);
    FRESHSTATE::TearDown();
  }

  // Plug-in `number` titled `title` with `parms` parameters "p<k>" of `steps` steps (k + 2
  // when steps is 0), flags and classes as given. Kept by the core's map.
  void addplugin(int number, const char* title, int parms, int steps = 0, int32_t flags = 0,
                 int32_t classes = 1) {
    auto* d = new PLUGINDESCR;
    d->settitle(title);
    d->flags = flags;
    d->classes = classes;
    // Has to precede the loop, which writes params[0] to params[parms - 1].
    d->setcount(parms);
    for (int k = 0; k < parms; k++) {
      auto* p = new PLUGINPARMDESCR_IDENT;
      const std::string name = "p" + std::to_string(k);
      p->name = new char[name.size() + 1];
      std::memcpy(p->name, name.c_str(), name.size() + 1);
      // With steps 0 the parameters differ: number 0 gets 2 steps, number 5 gets 7. With steps 2
      // every one has two, so a value of 7 is limited to 1.
      p->steps = steps != 0 ? steps : k + 2;
      d->params[k] = p;
    }
    // Held until the function returns, so finding, freeing and replacing the entry happen under
    // one hold.
    COREHOLD hold;
    PLUGINDESCR*& slot = core.plugins[number];
    // Adding a number twice frees the earlier description, so pointers to it must not be kept. For
    // a new number the slot is null and delete does nothing.
    delete slot;
    slot = d;
  }
  // Channel `n` selected; work strip 0 shows it.
  void selectchannel(int n) {
    consolestate.selchan = {n, CHANTYPE_CHANNEL};
    object("WORK/CHAN/SELTYPE", 0)->storevalue(CHANTYPE_CHANNEL);
    // SELNO counts from 1 while selchan counts from 0: channel 2 is stored as 3. Work strip 1 is
    // left as it was.
    object("WORK/CHAN/SELNO", 0)->storevalue(n + 1);
  }
  // Writes the state without going through the page layer, so nothing is recorded in pages.
  void setpage(int page, int fmode) {
    consolestate.page = page;
    consolestate.fmode = fmode;
  }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(core, path, i1, i2, i3);
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    AOBJECT* o = object(path, i1, i2, i3);
    // A missing object gives a number no test expects, so a mistyped path fails the comparison
    // instead of crashing.
    return o != nullptr ? o->getvalue() : -999;
  }
  std::string text(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    AOBJECT* o = object(path, i1, i2, i3);
    return o != nullptr ? std::string(static_cast<const char*>(o->gettext())) : "<none>";
  }
  // The codes in the console error list, in order.
  std::vector<int> errorcodes() {
    LISTROW rows[16];
    // Copies at most 16 rows; codes beyond those are not returned.
    const int n = core.errorlist.copyrows(0, 16, rows, nullptr);
    std::vector<int> codes;
    for (int i = 0; i < n; i++) codes.push_back(rows[i].code);
    return codes;
  }

  VORTHANE core;
  RECPAGES pages;
  // SetUp does not install it: a test that wants these calls recorded stores its address in
  // core.engine first.
  RECENGINE engine;
};

}  // namespace pluginstest
