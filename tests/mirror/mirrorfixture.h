// A core with a small console description compiled into a started, resolved object tree,
// and the console-state fields the mirror tests change, restored after each test.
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
#include "tests/support/linesource.h"

class MIRRORTREE : public ::testing::Test {
 protected:
  void SetUp() override {
    thecore = &core;
    core.init();
    // The resolve reports of the small descriptions are not what these tests look at.
    oldsink = plat::setdebugsink([](const char*) {});
    savedsel = consolestate.selchan;
    savedbanks = consolestate.banks;
    savedfield = consolestate.fieldsel;
    for (int g = 0; g < 200; g++) savedheads[g] = consolestate.groupheads[g];
  }
  void TearDown() override {
    consolestate.selchan = savedsel;
    consolestate.banks = savedbanks;
    consolestate.fieldsel = savedfield;
    for (int g = 0; g < 200; g++) consolestate.groupheads[g] = savedheads[g];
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

  VORTHANE core;

 private:
  plat::DEBUGSINK oldsink = nullptr;
  CHANREF savedsel{};
  BANKSTATE savedbanks{};
  int32_t savedfield = 0;
  AOBJECT* savedheads[200] = {};
};
