// The errors page, the info page, the system page's resting state and what follows an
// error or status report.
#include <arpa/inet.h>

#include <cstdio>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/syslists.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "links/network.h"
#include "objects/consolestate.h"
#include "scenes/syspages.h"

namespace {

constexpr int T_LIBRARYLED = typeofpath("ANCIL/UPPER/LIBRARY/LED");
constexpr int T_ERRORS = typeofpath("SYSPAGE/ERRORS");
constexpr int T_ERRMSG = typeofpath("SYSPAGE/ERRMSG");
constexpr int T_INFOMSG = typeofpath("SYSPAGE/INFOMSG");
constexpr int T_UP = typeofpath("SYSPAGE/UP");
constexpr int T_DOWN = typeofpath("SYSPAGE/DOWN");
constexpr int T_ESCAPE = typeofpath("SYSPAGE/ESCAPE");
constexpr int T_SHUTDOWN = typeofpath("SYSPAGE/SHUTDOWN");
constexpr int T_ENGINES = typeofpath("SYSPAGE/ENGINES");
constexpr int T_CONFIRM = typeofpath("SYSPAGE/CONFIRM");
constexpr int T_SYSSELECT = typeofpath("SYSPAGE/SELECT");
constexpr int T_TRACKSYNC = typeofpath("SYSPAGE/TRACKSYNC");
constexpr int T_ACTIVELABELS = typeofpath("SELECT/LABELS/ACTIVE");
constexpr int STATUS_DAWADDRESS = 11;
// The most rows a list page draws.
constexpr int LISTPAGE_ROWS = 64;

// The info page sets the DAW address line itself: that set draws no page again.
thread_local bool drawinginfo = false;

void viewstate(AOBJECT* o, int32_t state) {
  if (o != nullptr) o->setviewstate(SRC_UI, state);
}
void label(AOBJECT* o, const char* text, char letter = 0) {
  if (o != nullptr) o->setlabeltext(SRC_UI, text, letter);
}

// A list page's rows from the entries copied from `top` on; the scroll keys by what is left
// above and below. Console lock held by the caller.
template <class TEXTOF>
void drawrows(VORTHANE& core, int rowtype, const LISTROW* rows, int copied, int rowcount,
              int top, int total, TEXTOF codetext, bool severity) {
  for (int i = 0; i < rowcount; i++) {
    AOBJECT* row = core.getobject(rowtype, i);
    if (row == nullptr) continue;
    if (i < copied) {
      label(row, codetext(rows[i].code), 'A');
      label(row, rows[i].text, 'B');
      if (severity) viewstate(row, errorsevere(rows[i].code) ? 2 : 0);
    } else {
      label(row, "", 'A');
      label(row, "", 'B');
      if (severity) viewstate(row, 0);
    }
  }
  viewstate(core.getobject(T_UP), top > 0 ? 1 : 0);
  viewstate(core.getobject(T_DOWN), top + rowcount < total ? 1 : 0);
  label(core.getobject(T_ESCAPE), "Clear");
}

void drawlist(VORTHANE& core, const ENTRYLIST& list, int rowtype, bool errors) {
  int rowcount = core.countobjects(rowtype);
  if (rowcount > LISTPAGE_ROWS) rowcount = LISTPAGE_ROWS;
  int top = list.top.load();
  if (top < 0) top = 0;
  LISTROW rows[LISTPAGE_ROWS];
  int total = 0;
  // Copied under the list's lock, drawn after it.
  const int copied = list.copyrows(top, rowcount, rows, &total);
  COREHOLD hold;
  if (errors) {
    drawrows(core, rowtype, rows, copied, rowcount, top, total, errorcodetext, true);
  } else {
    drawrows(core, rowtype, rows, copied, rowcount, top, total, statuslabel, false);
  }
}

}  // namespace

void SYSPAGES::setlibrarylamp() {
  AOBJECT* lamp = core.getobject(T_LIBRARYLED, 3);
  if (lamp == nullptr) return;
  for (int tries = 0; tries < 8; tries++) {
    const bool on = core.errorlist.size() > 0;
    lamp->change(on ? 2 : 0, SRC_UI);
    if ((core.errorlist.size() > 0) == on) return;
  }
}

void SYSPAGES::errorschanged(int code, bool added, bool reported) {
  setlibrarylamp();
  if (!reported) {
    if (consolestate.page.load() == PAGESTATE_ERRORS) showerrorpage();
    return;
  }
  if (!added) return;  // an entry's time renewed: nothing else changed
  if (workingconfig.zembo != 0 && errorsevere(code)) {
    if (AOBJECT* errors = core.getobject(T_ERRORS)) errors->change(1, SRC_UI);
  }
  if (consolestate.page.load() == PAGESTATE_ERRORS) {
    showerrorpage();
  } else {
    resetsyspage();
  }
}

void SYSPAGES::statuschanged() {
  if (!drawinginfo && consolestate.page.load() == PAGESTATE_INFO) showinfopage();
}

void SYSPAGES::showerrorpage() { drawlist(core, core.errorlist, T_ERRMSG, true); }

void SYSPAGES::showinfopage() {
  {
    const bool was = drawinginfo;
    drawinginfo = true;
    char text[INET_ADDRSTRLEN] = {};
    const uint32_t daw = core.dawip.load();
    if (daw != 0) {
      in_addr a{};
      a.s_addr = daw;
      inet_ntop(AF_INET, &a, text, sizeof text);
    }
    core.setstatus(STATUS_DAWADDRESS, text, 1);
    showhostaddress(core);
    drawinginfo = was;
  }
  drawlist(core, core.statuslist, T_INFOMSG, false);
}

void SYSPAGES::resetsyspage() {
  // The armed SHUTDOWN is a page state of its own; the function mode stays the system page's.
  const bool armed = consolestate.page.load() == PAGESTATE_SHUTDOWN;
  const bool errors = core.errorlist.size() > 0;
  COREHOLD hold;
  AOBJECT* shutdown = core.getobject(T_SHUTDOWN);
  AOBJECT* confirm = core.getobject(T_CONFIRM);
  if (!armed) {
    viewstate(shutdown, 0);
    viewstate(core.getobject(T_ENGINES), 0);
    viewstate(confirm, 0);
    label(confirm, "");
  }
  const int selects = core.countobjects(T_SYSSELECT);
  for (int i = 0; i < selects; i++) {
    if (AOBJECT* s = core.getobject(T_SYSSELECT, i)) s->setvisible(workingconfig.tolmar == 0, nullptr);
  }
  label(core.getobject(T_ESCAPE), "Cancel");
  viewstate(shutdown, armed ? 2 : 0);
  viewstate(core.getobject(T_ERRORS), errors ? 2 : 0);
  for (int i : {0, 2, 1}) label(core.getobject(T_ACTIVELABELS, i), "--");
  if (AOBJECT* sync = core.getobject(T_TRACKSYNC)) viewstate(sync, sync->getvalue() != 0 ? 2 : 0);
}
