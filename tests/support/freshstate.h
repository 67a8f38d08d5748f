// Test support: the fixture every console test derives from. Each test starts and ends with
// the process's global state as a new process has it (resetglobalstate: no core, a new
// console state, default hooks and clocks, start values of the configuration records), so a
// fixture sets only what its tests need and restores nothing. The reset of TearDown runs
// before a fixture's members (its core) are destroyed, so nothing global is left pointing
// into the tree that goes with the core.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/statereset.h"

class FRESHSTATE : public ::testing::Test {
 protected:
  void SetUp() override { resetglobalstate(); }
  void TearDown() override { resetglobalstate(); }
};
