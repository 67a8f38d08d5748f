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
#include "objects/aobject.h"
#include "platform/debugout.h"
#include "tests/support/linesource.h"

class STRIPTREE : public ::testing::Test {
 protected:
  void SetUp() override {
    thecore = &core;
    core.init();
    {
      std::lock_guard<std::mutex> hold(capturelock);
      captured.clear();
    }
    oldsink = plat::setdebugsink(capture);
  }
  void TearDown() override {
    plat::setdebugsink(oldsink);
    thecore = nullptr;
  }

  // Compiles and starts the description, then resolves the whole tree; reports of the
  // build are dropped. False (with a failure) when the compile or start fails.
  bool build(const std::string& text) {
    LINESOURCE source(text);
    try {
      core.parse(source);
      core.start();
    } catch (PROTOCOMPERR code) {
      ADD_FAILURE() << "compile error " << code;
      return false;
    }
    if (core.rootobject == nullptr) return false;
    core.rootobject->resolve();
    clearreports();
    return true;
  }

  // The object of a slash path with one index per numbered level.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    return core.getobject(pathtype(path), i1, i2);
  }
  static int pathtype(const char* path) {
    int type = 0;
    std::string rest = path;
    while (!rest.empty()) {
      size_t cut = rest.find('/');
      std::string keyword = rest.substr(0, cut);
      type = findobjtype(type, keyword.c_str());
      if (type < 0) return -1;
      rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    }
    return type;
  }
  static int slotof(const char* path) {
    int type = pathtype(path);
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
  plat::DEBUGSINK oldsink = nullptr;
};
