/*
 * Lets several threads share one plug-in display state: a text is read by copying its table row
 * under textlock, while the pending change and the selection counter each go through a lock of
 * their own. Reset takes these locks one after another, never nested, so it adds no lock order.
 */
#include "hui/plugindisplay.h"

#include <cstring>

HUIPLUGINDISPLAY huiPluginDisplay;

namespace {

template <int N>
ASTRING copytext(CRITSECT& lock, const char (*table)[N], int count, int index) {
  // An index outside the table returns this zeroed buffer as the empty text; the ASTRING is built
  // after the lock is released.
  char copy[N] = {};
  if (index >= 0 && index < count) {
    SCOPEDLOCK hold(lock);
    memcpy(copy, table[index], N);
  }
  return ASTRING(copy);
}

}  // namespace

ASTRING HUIPLUGINDISPLAY::InsertName(int index) { return copytext(textlock, insertnames, INSERTS, index); }
ASTRING HUIPLUGINDISPLAY::ParameterName(int index) { return copytext(textlock, paramnames, PARAMS, index); }
ASTRING HUIPLUGINDISPLAY::ParameterValue(int index) { return copytext(textlock, paramvalues, PARAMS, index); }

int HUIPLUGINDISPLAY::PendingChange() {
  SCOPEDLOCK hold(pendinglock);
  return pendingchange;
}

void HUIPLUGINDISPLAY::SetPendingChange(int strip) {
  SCOPEDLOCK hold(pendinglock);
  pendingchange = strip;
}

void HUIPLUGINDISPLAY::BeginSelection() {
  SCOPEDLOCK hold(busylock);
  ++busycount;
}

void HUIPLUGINDISPLAY::EndSelection() {
  SCOPEDLOCK hold(busylock);
  // A surplus End stays at 0: a negative count would read as busy, and the next Begin would bring
  // it to 0 while a selection runs.
  if (busycount > 0) --busycount;
}

bool HUIPLUGINDISPLAY::SelectionBusy() {
  SCOPEDLOCK hold(busylock);
  return busycount != 0;
}

void HUIPLUGINDISPLAY::Reset() {
  {
    // The block also ends this local name, so that hold = 0 below reaches the member.
    SCOPEDLOCK hold(textlock);
    memset(insertnames, 0, sizeof insertnames);
    memset(paramnames, 0, sizeof paramnames);
    memset(paramvalues, 0, sizeof paramvalues);
    memset(paramchanged, 0, sizeof paramchanged);
  }
  currentpage = -1;
  pagecount = 0;
  currentinsert = -1;
  walkedinsert = -1;
  pluginchannel = -1;
  session = SESSION_START;
  loadinggone = 0;
  loadinggonetime = 0;
  insertselecttime = 0;
  walkprogress = 0;
  playlamp = 0;
  rescanning = 0;
  hold = 0;
  for (auto& p : paramselect) p = 0;
  SetPendingChange(-1);
  SCOPEDLOCK h(busylock);
  busycount = 0;
}
