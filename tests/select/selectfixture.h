// A core with a small console description (channels, SELECT, work and recorder strips and
// the keys of the link buttons) compiled into a started, resolved object tree; the console
// state, options and hooks that the selection and the link buttons change are restored
// after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/comperr.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "core/aobject.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/select.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/linesource.h"

class SELECTTREE : public ::testing::Test {
 protected:
  void SetUp() override {
    thecore = &core;
    core.init();
    // The resolve reports of the small descriptions are not what these tests look at.
    oldsink = plat::setdebugsink([](const char*) {});
    saved.selchan = consolestate.selchan;
    saved.banks = consolestate.banks;
    saved.page = consolestate.page;
    saved.fmode = consolestate.fmode;
    saved.insertsel = consolestate.insertsel;
    saved.stemsel = consolestate.stemsel;
    saved.fieldsel = consolestate.fieldsel;
    saved.scenemode = consolestate.scenemode;
    for (int i = 0; i < 6; i++) saved.machine[i] = consolestate.machine[i];
    saved.options = consoleoptions;
    saved.hooks = selecthooks;
    consolestate.selchan = {-1, 0};
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    consolestate.page = 0;
    consolestate.fmode = 0;
    consolestate.stemsel = 0;
    consolestate.scenemode = 0;
    consolestate.fieldpans[0] = consolestate.fieldpans[1] = nullptr;
    for (int32_t& m : consolestate.machine) m = 0;
    selecthooks = SELECTHOOKS{};
  }
  void TearDown() override {
    consolestate.selchan = saved.selchan;
    consolestate.banks = saved.banks;
    consolestate.page = saved.page;
    consolestate.fmode = saved.fmode;
    consolestate.insertsel = saved.insertsel;
    consolestate.stemsel = saved.stemsel;
    consolestate.fieldsel = saved.fieldsel;
    consolestate.scenemode = saved.scenemode;
    consolestate.fieldpans[0] = consolestate.fieldpans[1] = nullptr;
    for (int i = 0; i < 6; i++) consolestate.machine[i] = saved.machine[i];
    consoleoptions = saved.options;
    selecthooks = saved.hooks;
    plat::setdebugsink(oldsink);
    thecore = nullptr;
  }

  // Compiles and starts the description, then resolves the whole tree.
  bool build(const std::string& text) { return buildconsole(core, text); }

  // The object of a slash path with one index per numbered level; fails the test when absent.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(core, path, i1, i2, i3);
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    AOBJECT* o = object(path, i1, i2, i3);
    return o != nullptr ? o->getvalue() : -999;
  }
  int32_t mode(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    AOBJECT* o = object(path, i1, i2, i3);
    return o != nullptr ? o->automode : -999;
  }
  void set(const char* path, int32_t v, int i1 = 0, int i2 = 0, int i3 = 0) {
    if (AOBJECT* o = object(path, i1, i2, i3)) o->storevalue(v);
  }
  AOBJECT_CHAN* mix(int n) { return dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", n)); }
  AOBJECT_CHAN* bus(int n) { return dynamic_cast<AOBJECT_CHAN*>(object("BUS/CHAN", n)); }

  VORTHANE core;

 private:
  struct SAVED {
    CHANREF selchan{};
    BANKSTATE banks{};
    int32_t page = 0, fmode = 0, insertsel = -1, stemsel = 0, fieldsel = 0;
    uint8_t scenemode = 0;
    int32_t machine[6] = {};
    CONSOLEOPTIONS options{};
    SELECTHOOKS hooks{};
  };
  SAVED saved;
  plat::DEBUGSINK oldsink = nullptr;
};
