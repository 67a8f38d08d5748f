// A core with a small description compiled into a started, resolved object tree, and a
// capture of the assertion reports written to the debugger output.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/astring.h"
#include "core/aobject.h"
#include "tests/support/consoletree.h"
#include "tests/support/coreinit.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"
#include "tests/support/tracecapture.h"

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
    initcore(core);
    capture.emplace();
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

  int reports() const {
    int n = 0;
    for (const std::string& line : capture->writes()) {
      if (line.find("Assertion failed in aobjects, line") != std::string::npos) n++;
    }
    return n;
  }
  void clearreports() { capture->clear(); }

  VORTHANE core;

 private:
  std::optional<TRACECAPTURE> capture;  // from the end of SetUp
};
