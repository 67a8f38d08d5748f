// Test support: the fixture every console test derives from. Each test starts and ends with
// the process's global state as a new process has it (resetglobalstate: no core, a new
// console state, default hooks and clocks, start values of the configuration records), so a
// fixture sets only what its tests need and restores nothing. The reset of TearDown runs
// before a fixture's members (its core) are destroyed, so nothing global is left pointing
// into the tree that goes with the core.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/statereset.h"

class FRESHSTATE : public ::testing::Test {
 protected:
  // The machine's own desktop is never reached: a test that needs one starts its own.
  void SetUp() override {
    ::unsetenv("DISPLAY");
    resetglobalstate();
  }
  void TearDown() override { resetglobalstate(); }
};
