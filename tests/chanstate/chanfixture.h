// A core with a small description compiled into a started, resolved object tree, and a
// capture of the assertion reports written to the debugger output.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/astring.h"
#include "core/aobject.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"

// The members every specific channel must have (with the optional MEMSTATE).
inline std::string requiredmembers(const std::string& indent) {
  std::string text;
  for (const char* m : {"SEL", "MEMSTATE", "INUSE", "RELIND", "CURRENT", "LOCKED", "ON", "LEVEL"}) {
    text += indent + "OBJECT " + m + "\n";
  }
  return text;
}

class CHANTREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    {
      std::lock_guard<std::mutex> hold(capturelock);
      captured.clear();
    }
    plat::setdebugsink(capture);
  }

  // Compiles and starts the description, then resolves the whole tree; reports of the
  // build are dropped. False (with a failure) when the compile or start fails.
  bool build(const std::string& text) {
    if (!buildconsole(core, text)) return false;
    clearreports();
    return true;
  }

  // The object of a slash path with one index per numbered level.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    return core.getobject(findtypepath(path), i1, i2);
  }
  static int slotof(const char* path) {
    int type = findtypepath(path);
    return type < 0 ? -1 : objtype(type).slot;
  }

  static int reports() {
    std::lock_guard<std::mutex> hold(capturelock);
    int n = 0;
    for (const std::string& line : captured) {
      if (line.find("Assertion failed in aobjects, line") != std::string::npos) n++;
    }
    return n;
  }
  static void clearreports() {
    std::lock_guard<std::mutex> hold(capturelock);
    captured.clear();
  }

  VORTHANE core;

 private:
  static void capture(const char* text) {
    std::lock_guard<std::mutex> hold(capturelock);
    captured.emplace_back(text);
  }
  static inline std::mutex capturelock;
  static inline std::vector<std::string> captured;
};
