// Test support: the trace lines a test reads, taken from the debugger output. The console's
// own threads trace too ("Started <...> thread", "Ending thread ...", a link's reports), at
// any moment and from any thread, so everything a capture keeps is guarded by one lock: the
// sink takes it for every write it appends, and every read, copy, count, wait and clear
// takes it as well. Nothing of the capture is handed out by reference.
//
// A capture installs itself as the debugger output when it is made and puts back the output
// it replaced when it is destroyed. Captures made inside one another nest: the newest one
// receives the writes, the one it replaced receives them again once it is gone. One that ends
// before a newer one leaves the chain, and the newer one puts back, at its end, what the one
// that ended had replaced. A sink that is put in their place meanwhile (a reset of the global
// state puts the default output, standard error, back) takes the writes until then; the end
// of the newest capture still puts back what the chain replaced.
//
// A fixture whose SetUp resets the global state makes its capture after that reset
// (std::optional<TRACECAPTURE>, emplaced in SetUp).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/debugout.h"

class TRACECAPTURE {
 public:
  TRACECAPTURE() {
    std::lock_guard<std::mutex> hold(shared().lock);
    outer = shared().active;
    shared().active = this;
    replaced = plat::setdebugsink(&TRACECAPTURE::sink);
  }
  ~TRACECAPTURE() {
    std::lock_guard<std::mutex> hold(shared().lock);
    if (shared().active == this) {
      // A write that found the sink before it was put back is appended before this returns,
      // or goes to the capture that is active again.
      plat::setdebugsink(replaced);
      shared().active = outer;
      return;
    }
    // Not the newest: the capture made over this one takes its place in the chain.
    for (TRACECAPTURE* c = shared().active; c != nullptr; c = c->outer) {
      if (c->outer == this) {
        c->outer = outer;
        c->replaced = replaced;
        return;
      }
    }
  }
  TRACECAPTURE(const TRACECAPTURE&) = delete;
  TRACECAPTURE& operator=(const TRACECAPTURE&) = delete;

  // Everything written since the capture was made or last cleared or taken, as written.
  std::string text() const {
    std::lock_guard<std::mutex> hold(shared().lock);
    return kept;
  }
  // Each write as it came: a trace line with its "\n" in one write.
  std::vector<std::string> writes() const {
    std::lock_guard<std::mutex> hold(shared().lock);
    std::vector<std::string> list;
    list.reserve(ends.size());
    size_t from = 0;
    for (size_t end : ends) {
      list.push_back(kept.substr(from, end - from));
      from = end;
    }
    return list;
  }
  // The text cut into lines, each without its "\n"; a last line not yet ended is one too.
  std::vector<std::string> lines() const {
    const std::string all = text();
    std::vector<std::string> list;
    size_t from = 0;
    for (size_t at = all.find('\n'); at != std::string::npos; at = all.find('\n', from)) {
      list.push_back(all.substr(from, at - from));
      from = at + 1;
    }
    if (from < all.size()) list.push_back(all.substr(from));
    return list;
  }
  // Whether the text holds part.
  bool contains(const std::string& part) const {
    std::lock_guard<std::mutex> hold(shared().lock);
    return kept.find(part) != std::string::npos;
  }
  // The places in the text where part begins (one place after another may overlap it).
  int count(const std::string& part) const {
    std::lock_guard<std::mutex> hold(shared().lock);
    return countlocked(part);
  }
  // The text so far, which is forgotten in the same step (nothing written meanwhile is lost).
  std::string take() {
    std::lock_guard<std::mutex> hold(shared().lock);
    std::string all;
    all.swap(kept);
    ends.clear();
    return all;
  }
  // Forgets everything written so far.
  void clear() {
    std::lock_guard<std::mutex> hold(shared().lock);
    kept.clear();
    ends.clear();
  }
  // Waits until the text holds part, at most ms milliseconds; false when it did not come
  // (the caller fails with text()).
  bool waitfor(const std::string& part, int ms) const {
    return waituntil([&](const std::string& all) { return all.find(part) != std::string::npos; }, ms);
  }
  // Waits until part is in the text at least n times (as count), at most ms milliseconds.
  bool waitcount(const std::string& part, int n, int ms) const {
    std::unique_lock<std::mutex> hold(shared().lock);
    return shared().written.wait_for(hold, std::chrono::milliseconds(ms),
                                     [&] { return countlocked(part) >= n; });
  }
  // Waits until done(text) holds, at most ms milliseconds; done runs under the capture's lock
  // and must not trace.
  bool waituntil(const std::function<bool(const std::string&)>& done, int ms) const {
    std::unique_lock<std::mutex> hold(shared().lock);
    return shared().written.wait_for(hold, std::chrono::milliseconds(ms), [&] { return done(kept); });
  }

 private:
  struct SHARED {
    std::mutex lock;
    std::condition_variable written;
    TRACECAPTURE* active = nullptr;  // the newest capture; guarded by lock
  };
  // Never destroyed: a thread that still traces as the process exits finds it whole.
  static SHARED& shared() {
    static SHARED& state = *new SHARED;
    return state;
  }
  static void sink(const char* text) {
    SHARED& s = shared();
    {
      std::lock_guard<std::mutex> hold(s.lock);
      if (s.active == nullptr) return;
      s.active->kept += text;
      s.active->ends.push_back(s.active->kept.size());
    }
    s.written.notify_all();
  }
  int countlocked(const std::string& part) const {
    if (part.empty()) return 0;
    int n = 0;
    for (size_t at = kept.find(part); at != std::string::npos; at = kept.find(part, at + 1)) n++;
    return n;
  }

  TRACECAPTURE* outer = nullptr;           // the capture this one replaced; guarded by the lock
  plat::DEBUGSINK replaced = nullptr;      // the output this one replaced; guarded too
  std::string kept;                        // guarded by shared().lock
  std::vector<size_t> ends;                // where each write ends in kept; guarded too
};
