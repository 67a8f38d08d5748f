// Test support: a console built from a description text held in memory, and the dictionary
// type of a slash path ("MIX/CHAN/LEVEL").
#pragma once

#include <gtest/gtest.h>

#include "config/comperr.h"
#include "config/textsource.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/aobject.h"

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

// The dictionary type of a path of keywords separated by '/', -1 when a level is missing.
inline int slashpathtype(const char* path) { return findtypepath(path); }
