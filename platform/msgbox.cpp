/*
 * Keeps one process-wide hook in an atomic pointer, which messagebox reads and setmessageboxhook
 * swaps.
 */
#include "platform/msgbox.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<MESSAGEBOXHOOK> installedhook{nullptr};
}

MESSAGEBOXHOOK setmessageboxhook(MESSAGEBOXHOOK hook) {
  return installedhook.exchange(hook, std::memory_order_acq_rel);
}

MESSAGEBOXHOOK messageboxhook() { return installedhook.load(std::memory_order_acquire); }

int messagebox(const char* text, const char* caption, unsigned flags) {
  // Loaded once, so a hook removed by another thread after the test can't turn the call into one
  // through a null pointer.
  MESSAGEBOXHOOK h = installedhook.load(std::memory_order_acquire);
  return h ? h(text ? text : "", caption ? caption : "", flags) : -1;
}

}  // namespace plat
