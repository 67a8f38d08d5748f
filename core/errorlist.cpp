// The entry lists and the console error list.
#include <cstdlib>
#include <cstring>

#include "core/pageiface.h"
#include "core/syslists.h"
#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"

namespace {

// Null for no text or an empty one: both stand for "no text".
const char* ownedtext(const char* text) { return text != nullptr && *text != 0 ? text : nullptr; }

bool sametext(const LISTENTRY& e, uint32_t hash, const char* text) {
  if (e.hash != hash) return false;
  if (e.text == nullptr || text == nullptr) return e.text == text;
  return std::strcmp(e.text, text) == 0;
}

}  // namespace

ENTRYLIST::~ENTRYLIST() { clearall(); }

bool ENTRYLIST::report(int code, const char* text, bool replace, bool takelast, int64_t now) {
  text = ownedtext(text);
  const uint32_t hash = stringhash(text);
  // The copy is made before the lock and freed after it when not used: the lock stays short.
  char* copy = text != nullptr ? strdup(text) : nullptr;
  char* old = nullptr;
  bool added = true;
  {
    SCOPEDLOCK hold(lock);
    const int n = count.load(std::memory_order_relaxed);
    int oldest = -1;
    int taken = -1;
    // An entry is one code with one text: a code reported with several texts (error 12's
    // "Write to" of each path) keeps a row for each, and only a report that asks to replace
    // keeps one row for its code. Keyed by the code alone, the replace flag would mean nothing.
    for (int i = 0; i < n; i++) {
      LISTENTRY& e = entries[i];
      if (e.code == code && sametext(e, hash, text)) {
        e.time = now;
        old = copy;
        added = false;
        break;
      }
      if (oldest < 0 || e.time < entries[oldest].time) oldest = i;
      if (replace && e.code == code && (taken < 0 || takelast)) taken = i;
    }
    if (added) {
      if (taken < 0) {
        if (n < SIZE) {
          taken = n;
          count.store(n + 1, std::memory_order_release);
        } else {
          taken = oldest;
        }
      }
      LISTENTRY& e = entries[taken];
      old = e.text;
      e.code = code;
      e.hash = hash;
      e.text = copy;
      e.time = now;
    }
  }
  std::free(old);
  return added;
}

int ENTRYLIST::clear(int code) {
  char* freed[SIZE];
  int gone = 0;
  {
    SCOPEDLOCK hold(lock);
    const int n = count.load(std::memory_order_relaxed);
    int kept = 0;
    for (int i = 0; i < n; i++) {
      if (entries[i].code == code) {
        freed[gone++] = entries[i].text;
      } else {
        entries[kept++] = entries[i];
      }
    }
    for (int i = kept; i < n; i++) entries[i] = LISTENTRY{};
    count.store(kept, std::memory_order_release);
  }
  for (int i = 0; i < gone; i++) std::free(freed[i]);
  return gone;
}

void ENTRYLIST::clearall() {
  char* freed[SIZE];
  int n = 0;
  {
    SCOPEDLOCK hold(lock);
    n = count.load(std::memory_order_relaxed);
    for (int i = 0; i < n; i++) {
      freed[i] = entries[i].text;
      entries[i] = LISTENTRY{};
    }
    count.store(0, std::memory_order_release);
    top.store(0, std::memory_order_relaxed);
  }
  for (int i = 0; i < n; i++) std::free(freed[i]);
}

int ENTRYLIST::scroll(bool up, int rows) {
  SCOPEDLOCK hold(lock);
  int32_t first = top.load(std::memory_order_relaxed);
  if (up) {
    first = first >= 5 ? first - 5 : 0;
  } else if (first + rows < count.load(std::memory_order_relaxed)) {
    first += 5;
  }
  top.store(first, std::memory_order_relaxed);
  return first;
}

int ENTRYLIST::copyrows(int first, int n, LISTROW* rows, int* total) const {
  SCOPEDLOCK hold(lock);
  const int c = count.load(std::memory_order_relaxed);
  if (total != nullptr) *total = c;
  int copied = 0;
  for (int i = 0; i < n; i++) {
    const int k = first + i;
    if (k < 0 || k >= c) break;
    const LISTENTRY& e = entries[k];
    LISTROW& r = rows[copied++];
    r.code = e.code;
    r.time = e.time;
    r.text[0] = 0;
    if (e.text != nullptr) {
      std::strncpy(r.text, e.text, sizeof r.text - 1);
      r.text[sizeof r.text - 1] = 0;
    }
  }
  return copied;
}

int64_t VORTHANE::listnow() const {
  int64_t (*clock)() = listclock.load(std::memory_order_acquire);
  return clock != nullptr ? clock() : perfcounter();
}

void VORTHANE::reporterror(int code, const char* text, int replace) {
  const bool added = errorlist.report(code, text, replace != 0, false, listnow());
  errorspresent.store(1, std::memory_order_release);
  // A new entry goes to the network channel's trace too (the errors page shows the list);
  // a refresh only renews the time.
  if (added) tracechan0("Console error %d: %.512s", code, text != nullptr ? text : "");
  // The lamps and pages are set with no list lock held.
  if (PAGEIFACE* p = pages.load(std::memory_order_acquire)) p->errorschanged(code, added, true);
}

void VORTHANE::clearerror(int code) {
  errorlist.clear(code);
  if (errorlist.size() == 0) errorspresent.store(0, std::memory_order_release);
  tracechan0("Console error %d cleared", code);
  if (PAGEIFACE* p = pages.load(std::memory_order_acquire)) p->errorschanged(code, false, false);
}
