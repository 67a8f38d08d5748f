// A core with a small console description (channels, SELECT, work and recorder strips and
// the keys of the link buttons) compiled into a started, resolved object tree, on a fresh
// global state (console state, options, hooks) for each test; the recorder sections show
// ordinary channels and mix buses.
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
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"

class SELECTTREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    // The resolve reports of the small descriptions are not what these tests look at.
    plat::setdebugsink([](const char*) {});
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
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
};
