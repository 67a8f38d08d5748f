// The main window's side of the coexistence of builds: the active and inactive states, the
// inactive instance's poll and the take-over.
#include <QPushButton>

#include <cstdio>
#include <cstring>

#include "app/coexist.h"
#include "app/vordlg.h"
#include "core/aobject.h"
#include "core/bindview.h"
#include "core/objtype.h"
#include "core/viewobject.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "links/network.h"
#include "objects/consolestate.h"
#include "objects/pages.h"
#include "scenes/syspages.h"

void (*debugwindowtitle)(const char* title) = nullptr;
void (*debugselectviewset)(int viewset, bool hide, bool place) = nullptr;

namespace {

// The view-table number of the page view the page layer shows; the first view before the
// first page switch or without a page layer.
int shownpageview() {
  VORTHANE* core = thecore;
  auto* pages = core != nullptr ? dynamic_cast<SYSPAGES*>(core->pages.load()) : nullptr;
  const int view = pages != nullptr ? pages->currentview() : -1;
  return view >= 0 ? view : 0;
}


}  // namespace

int (*currentpageview)() = shownpageview;

void VORDLG_IMPL::setactive(bool active, bool atstart) {
  // 1. Title.
  char title[400];
  std::snprintf(title, sizeof title, active ? "Korvo AV for %.256s %.20s" : "Korvo AV [%.256s %.20s]",
                enginename != nullptr ? enginename : "", programversion);
  if (instancenumber != 0) {
    const size_t length = std::strlen(title);
    std::snprintf(title + length, sizeof title - length, " (%d)", instancenumber);
  }
  setWindowTitle(QString::fromUtf8(title));
  if (debugwindowtitle != nullptr) debugwindowtitle(title);
  // 2. The two buttons.
  configurebutton->setVisible(active);
  debugbuttonwidget->setVisible(active);
  VORTHANE* core = thecore;
  // 3. View windows: only the current page view, and only while active.
  if (core != nullptr) {
    const int page = currentpageview != nullptr ? currentpageview() : -1;
    for (int v = 0; v < core->viewcount; v++)
      if (VIEWWINDOW* w = findviewwindow(v)) w->move(-1, -1, active && v == page);
  }
  // 4. The debug window's view set.
  if (debugselectviewset != nullptr) debugselectviewset(viewset, consoleoptions.showviews == 0, false);
  // 5. The console-input socket and what the giving build handed over.
  if (!atstart && core != nullptr) {
    if (active) {
      bindconsoleinput(*core);
      const int64_t at = now();
      core->lastalive.store(at, std::memory_order_relaxed);
      {
        COREHOLD hold;
        static constexpr int ACTIVE = typeofpath("FADERPANEL/ACTIVE");
        const int count = core->countobjects(ACTIVE);
        for (int n = 0; n < count; n++)
          if (auto* panel = dynamic_cast<AOBJECT_ACTIVE*>(core->getobject(ACTIVE, n))) {
            panel->lastseen = at;
            panel->alivetime = at;
          }
      }
      readhwpositions(*core, at);
    } else {
      releaseconsoleinput(*core);
    }
  }
  // 6. The library LEDs.
  if (active && core != nullptr) showcoexkeys(*core, buildname);
}

void VORDLG_IMPL::coexistencepoll() {
  if (leaving) return;
  switch (coexpoll(buildname)) {
    case COEX_TAKEOVER:
      if (takeover()) timer2();
      break;
    case COEX_LEAVE:
      // No slot offers this build any more: it saves its set and closes without asking.
      leaving = true;
      consolestate.changeset(-1);
      confirmclose = false;
      postclose();
      break;
    default:
      break;
  }
}

bool VORDLG_IMPL::takeover() {
  // The giving build lets the unique instance go before it names this one in NextEngine,
  // but its release may not have landed yet: NextEngine then stays, and the next poll tries
  // again, so that this build ends up driving the surface (traced once per hand-over).
  if (!uniqueholder.take(mutexfilename(UNIQUEMUTEX).c_str())) {
    if (!takeoverwaiting) trace("Take-over: the unique instance is still held, trying again");
    takeoverwaiting = true;
    return false;
  }
  takeoverwaiting = false;
  coexclearnext();
  uniquemutex = &uniqueholder;
  setinstancemutex(&uniqueholder);
  setactive(true, false);
  VORTHANE* core = thecore;
  if (core == nullptr) return true;
  COREHOLD hold;
  if (core->rootobject != nullptr) core->rootobject->resendhwout();
  static constexpr int WORKCHAN = typeofpath("WORK/CHAN");
  const int strips = core->countobjects(WORKCHAN);
  for (int n = 0; n < strips; n++)
    if (AOBJECT* strip = core->getobject(WORKCHAN, n)) consolestate.refreshworkpicture(strip, true);
  return true;
}
