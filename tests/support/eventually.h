// Waiting in tests for what another thread or process does.
#pragma once

#include <chrono>
#include <thread>

// Polls pred every pollms milliseconds until it holds or ms milliseconds have passed; its last
// answer.
template <class PRED>
bool eventually(PRED pred, int ms = 5000, int pollms = 1) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollms));
  }
  return pred();
}

// The wait on other processes and the files they write: cond every 20 ms, up to ms.
template <class PRED>
bool within(int ms, PRED cond) {
  return eventually(cond, ms, 20);
}
