// Test support: a core's init with its threads settled, for tests that read the trace. The
// init starts the core's threads; each waits for its stop except "Local Engine Out", which
// makes the engine and, when none is made (no engine creator, as in most tests), ends by
// itself and traces its "Ending thread" line whenever it gets there, on its own thread.
// initcore returns once that thread has ended and is joined: its line is written before the
// test reads the trace, never into a capture made afterwards. The other threads end with the
// core (its destruction stops and joins them).
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "core/corethreads.h"
#include "core/vorthane.h"
#include "tests/support/eventually.h"

// Once the engine start is over: joins "Local Engine Out" when it made no engine (it runs on
// with one). False, with a test failure, when the start or the thread's end did not come
// within ms.
inline bool settleengineout(VORTHANE& core, int ms = 10000) {
  if (!eventually([&] { return core.enginestarting.load(std::memory_order_acquire) == 0; }, ms)) {
    ADD_FAILURE() << "the engine start is not over after " << ms << " ms";
    return false;
  }
  if (core.engine.load(std::memory_order_acquire) != nullptr) return true;
  ROLETHREAD& out = core.corethreads.thread(ROLE_ENGINEOUT);
  if (!eventually([&] { return out.deletethread(); }, ms)) {
    ADD_FAILURE() << "\"Local Engine Out\" without an engine has not ended after " << ms << " ms";
    return false;
  }
  return true;
}

// core.init(), then settleengineout.
inline bool initcore(VORTHANE& core) {
  core.init();
  return settleengineout(core);
}
