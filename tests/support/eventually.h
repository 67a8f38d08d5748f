// Waiting in tests for what another thread or process does.
#pragma once

#include <chrono>
#include <thread>

// Polls pred every millisecond until it holds or ms milliseconds have passed; its last answer.
template <class PRED>
bool eventually(PRED pred, int ms = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return pred();
}
