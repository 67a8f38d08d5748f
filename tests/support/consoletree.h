// Test support: a console built from a description text held in memory, and the dictionary
// type of a slash path ("MIX/CHAN/LEVEL").
#pragma once

#include <gtest/gtest.h>

#include "config/comperr.h"
#include "config/textsource.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "tests/support/linesource.h"

// Compiles the source on the core, starts it and resolves the whole tree once more (as a
// test that changed the start values would); false, with a test failure, on a compile error
// or without a tree.
inline bool buildconsole(VORTHANE& core, TEXTSOURCE& source) {
  try {
    core.parse(source);
    core.start();
  } catch (PROTOCOMPERR code) {
    ADD_FAILURE() << "compile error " << code;
    return false;
  }
  if (core.rootobject == nullptr) return false;
  core.rootobject->resolve();
  return true;
}

// The same for a description text held in memory.
inline bool buildconsole(VORTHANE& core, const std::string& text) {
  LINESOURCE source(text);
  return buildconsole(core, source);
}

// Compiles the description files of a folder in the console program's order and starts the
// core; folder ends with '/' and outlives the core's use of it (configfolder points into
// it). False, with a test failure, on a compile error or without a tree.
inline bool buildconsolefolder(VORTHANE& core, const std::string& folder) {
  core.configfolder = folder.c_str();
  try {
    for (const char* f : {"korvoc01.xmc", "hardware.xmc", "THUengine.xmc", "monitor.xmc",
                          "video.xmc", "views.xmc", "micpre.xmc"}) {
      core.compilefile(f);
    }
    core.start();
  } catch (PROTOCOMPERR code) {
    ADD_FAILURE() << "compile error " << code;
    return false;
  }
  return core.rootobject != nullptr;
}

// The object of a slash path with one index per numbered level; fails the test when absent.
inline AOBJECT* fixtureobject(VORTHANE& core, const char* path, int i1, int i2, int i3) {
  const int type = findtypepath(path);
  AOBJECT* o = type >= 0 ? core.getobject(type, i1, i2, i3) : nullptr;
  EXPECT_NE(o, nullptr) << path << " " << i1 << " " << i2 << " " << i3;
  return o;
}
