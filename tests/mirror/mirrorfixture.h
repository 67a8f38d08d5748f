// A core with a small console description compiled into a started, resolved object tree,
// on a fresh global state for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/astring.h"
#include "core/aobject.h"
#include "objects/consolestate.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"

class MIRRORTREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    // The resolve reports of the small descriptions are not what these tests look at.
    plat::setdebugsink([](const char*) {});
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

  VORTHANE core;
};
