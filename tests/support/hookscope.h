// Test support: the one way a test installs a record of hooks that the program's threads
// read (the shell hooks, the knobs' page services, the outside actions). The scope copies
// the record into storage that lives to the end of the process, so a thread of a core that
// read the record before the scope ended never reads freed memory, whatever the order in
// which the test's core stops; when the scope ends, the record installed before it goes
// back, unless another installation (the fixture's reset) replaced this scope's meanwhile.
// Declare the scope as a fixture member before the core to have the record stay in place
// until the core has stopped. Installation and restore run on the test's thread.
#pragma once

#include <deque>
#include <mutex>

#include "foundation/shellhooks.h"
#include "objects/knobs.h"
#include "objects/outside.h"

template <class RECORD, const RECORD* (*INSTALL)(const RECORD*)>
class HOOKSCOPE {
 public:
  HOOKSCOPE() = default;
  explicit HOOKSCOPE(const RECORD& record) { install(record); }
  HOOKSCOPE(const HOOKSCOPE&) = delete;
  HOOKSCOPE& operator=(const HOOKSCOPE&) = delete;
  ~HOOKSCOPE() { restore(); }

  // The record installed before this scope's back now (the copy stays readable).
  void restore() {
    if (mine == nullptr) return;
    const RECORD* current = INSTALL(previous);
    if (current != mine) INSTALL(current);  // replaced meanwhile: that one stays
    mine = nullptr;
  }

  // Installs a copy of the record (again: the copy replaces this scope's earlier one) and
  // returns the installed copy.
  const RECORD* install(const RECORD& record) {
    const RECORD* copy = keep(record);
    const RECORD* before = INSTALL(copy);
    if (mine == nullptr || before != mine) previous = before;  // else keep the first one's
    mine = copy;
    return copy;
  }

 private:
  static const RECORD* keep(const RECORD& record) {
    static std::mutex lock;
    static auto* kept = new std::deque<RECORD>;  // never freed: readers may outlive tests
    std::lock_guard<std::mutex> hold(lock);
    kept->push_back(record);
    return &kept->back();
  }

  const RECORD* mine = nullptr;
  const RECORD* previous = nullptr;
};

using SHELLHOOKSCOPE = HOOKSCOPE<SHELLHOOKS, setshellhooks>;
using KNOBPAGESCOPE = HOOKSCOPE<KNOBPAGES, setknobpages>;
using OUTSIDEHOOKSCOPE = HOOKSCOPE<OUTSIDEHOOKS, setoutsidehooks>;
