// The page switch over the page views, the debug window's page commands and the install of
// the page layer.
#include <cstring>

#include "config/treeitem.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/viewobject.h"
#include "core/vorthane.h"
#include "links/linkhooks.h"
#include "objects/channel.h"
#include "objects/consolestate.h"
#include "objects/knobs.h"
#include "objects/select.h"
#include "scenes/syspages.h"

// Keeps track of which page view is up and turns a request for a page type into window shows and
// hides plus the console updates that follow. The page shown is held as an index into the list
// pageviews builds, not as a view-table number, so the list has to keep its order between calls. A
// switch is recorded under pagelock; the leave action and the object changes come after the lock
// is released. The install at the end makes the layer and points the knob, link and selection
// hooks at it.
PAGEHOOKS pagehooks;

namespace {

constexpr int T_SELINSERT = typeofpath("SELECT/INSERT");
constexpr int T_CHNUM = typeofpath("SELECT/CHNUM");
constexpr int T_CURPAGE = typeofpath("PLUGPAGE/CURPAGE");

// PLUGPAGE/CURPAGE of a page type.
int32_t plugpageof(int type) {
  switch (type) {
    case PAGETYPE_PLUGINSERT: return 1;
    case PAGETYPE_PLUGPARM: return 2;
    case PAGETYPE_PLUGADD: return 3;
    default: return 0;
  }
}

void showwindow(VIEWWINDOW* window, bool visible) {
  if (window != nullptr) window->move(-1, -1, visible);
}

}  // namespace

// Views without a window and views of another kind are left out, so a position in this list can
// differ from the view-table number; that number is kept in each entry for this reason. The list
// is empty until the hierarchy is ready.
std::vector<PAGEVIEW> SYSPAGES::pageviews() const {
  std::vector<PAGEVIEW> views;
  if (!core.hierarchyready) return views;
  for (int i = 0; i < core.viewcount; i++) {
    SUBOBJECT* b = core.viewtable[i].view;
    if (b == nullptr || b->kind != SUBOBJ_VIEW_CHILDW) continue;
    auto* childw = static_cast<SUBOBJECT_VIEW_CHILDW*>(b);
    if (childw->window.get() == nullptr) continue;
    // A view with no item or no format gets kind 0, so it can't match the 'F' that showpage looks
    // for.
    const char* format = b->item != nullptr ? b->item->text(ATTR_FORMAT) : nullptr;
    views.push_back(PAGEVIEW{childw->window.get(), format != nullptr ? format[0] : char(0),
                             childw->addr, i});
  }
  return views;
}

int SYSPAGES::currentpage() const {
  SCOPEDLOCK hold(pagelock);
  return current;
}

int SYSPAGES::currentview() const {
  const int shown = currentpage();
  const std::vector<PAGEVIEW> views = pageviews();
  // Turns the list index into a table number: if table entries 0, 2 and 5 made the list, index 1
  // gives 2. An index outside the list gives -1.
  return shown >= 0 && shown < int(views.size()) ? views[size_t(shown)].view : -1;
}

void SYSPAGES::showpage(int type) {
  const std::vector<PAGEVIEW> views = pageviews();
  int found = -1;
  for (int i = 0; i < int(views.size()); i++) {
    // The first 'F' view of the type wins. A type with no such view changes nothing, neither the
    // windows nor the console.
    if (views[i].kind == 'F' && views[i].type == type) {
      found = i;
      break;
    }
  }
  if (found < 0) return;
  int left = -1;
  {
    // The switch is recorded and the windows told in one go; a second switch waits and then
    // leaves the page this one showed.
    SCOPEDLOCK hold(pagelock);
    // Asking for the page already up ends here, so its leave action doesn't run and no object is
    // changed.
    if (found == current) return;
    left = current;
    current = found;
    showwindow(views[found].window, true);
    if (left >= 0) showwindow(views[left].window, false);
  }
  CONSOLESTATE& cs = consolestate;
  // The page left: its leave action, once, by its type.
  if (left >= 0) {
    // Runs after pagelock is released, because these actions reach into console objects, and
    // nothing under the page lock may take another lock.
    switch (views[left].type) {
      case PAGETYPE_CONFIG:
        // The exchange reads and clears the flag in one step, so two threads leaving the page
        // can't both save the same change.
        if (core.optionschanged.exchange(0) != 0 && pagehooks.saveparms != nullptr) {
          pagehooks.saveparms();
        }
        break;
      case PAGETYPE_MODESA:
      case PAGETYPE_MODESB: cs.refreshleds(); break;
      case PAGETYPE_PLUGPARM:
        if (cs.insertsel >= 0) {
          if (AOBJECT* insert = core.getobject(T_SELINSERT, cs.insertsel)) {
            insert->untouchall(SRC_UI);
          }
        }
        break;
      default: break;
    }
  }
  if (AOBJECT_SCHAN* chan = cs.selectedchannel()) {
    if (AOBJECT* curinsert = chanmember(chan, ROLE_CURINSERT)) {
      // The object counts from 1 where insertsel counts from 0: insertsel 2 is sent as 3, and -1
      // as 0.
      curinsert->change(cs.insertsel + 1, SRC_UI);
    }
  }
  if (AOBJECT* chnum = core.getobject(T_CHNUM)) {
    chnum->setviewstate(SRC_UI, cs.ischanlocked() ? 2 : 0);
  }
  if (AOBJECT* curpage = core.getobject(T_CURPAGE)) curpage->change(plugpageof(type), SRC_UI);
}

// These commands move windows without touching current, so 'h' can bring the page back after 'f'
// or 'v' has shown or hidden all views.
void SYSPAGES::pagecommand(char command) {
  const std::vector<PAGEVIEW> views = pageviews();
  SCOPEDLOCK hold(pagelock);
  switch (command) {
    case 'f':
      for (const PAGEVIEW& v : views) showwindow(v.window, true);
      break;
    case 'v':
      for (const PAGEVIEW& v : views) showwindow(v.window, false);
      break;
    case 'h':
      // The current page again, every other page view hidden.
      for (int i = 0; i < int(views.size()); i++) {
        if (views[i].kind == 'F' && i != current) showwindow(views[i].window, false);
      }
      if (current >= 0 && current < int(views.size())) showwindow(views[current].window, true);
      break;
    default: break;
  }
}

// Shows or hides the first view of the type, whatever its kind, without recording a switch;
// currentpage keeps its answer meanwhile.
void SYSPAGES::holdpageview(int type, bool show) {
  const std::vector<PAGEVIEW> views = pageviews();
  SCOPEDLOCK hold(pagelock);
  for (const PAGEVIEW& v : views) {
    if (v.type != type) continue;
    showwindow(v.window, show);
    break;
  }
  if (!show && current >= 0 && current < int(views.size())) showwindow(views[current].window, true);
}

void installsyspages(VORTHANE& core) {
  core.installpages(new SYSPAGES(core));
  installscenejobs();
  // The knobs redraw the parameter page they edit; the network monitor the network page.
  static const KNOBPAGES knobdraws = [] {
    KNOBPAGES k;
    k.showconfigpage = [](int step) {
      if (thecore != nullptr) thecore->showconfigpage(step);
    };
    return k;
  }();
  // A record installed already (a test's) stays.
  if (const KNOBPAGES* before = setknobpages(&knobdraws); before != nullptr) setknobpages(before);
  if (linkhooks.showippage == nullptr) linkhooks.showippage = [](VORTHANE& c) { c.showippage(); };
  // The hooks are plain functions without captures, so they find the core through thecore and test
  // it at each call.
  selecthooks.showpage = [](int page) {
    if (thecore != nullptr) thecore->showpage(page);
  };
  selecthooks.drawpage = [](int fmode) {
    if (thecore == nullptr) return;
    switch (fmode) {
      case FMODE_MICPRE: thecore->showmicpage(false); break;
      case FMODE_MIXFORMAT: thecore->showmixformat(); break;
      case FMODE_PLUGINSERT: thecore->showinsertpage(); break;
      case FMODE_PLUGPARM: thecore->showparampage(); break;
      case FMODE_RECALLISOLATE: thecore->showisolatepage(); break;
      case FMODE_RECALLENABLE: thecore->showenablepage(); break;
      default: break;
    }
  };
}
