// The engine host's console-state operations (the object layer's entries of the core's
// object-layer record): the selection of a channel the engine names, the selected channel
// the engine reads, the redraw of the plug-in pages, the transport meters' field mask, the
// stem selection, the engine's modal page and the jog position's movement.
#include "objects/enginehost.h"

#include <atomic>

#include "core/aobject.h"
#include "core/objectlayer.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/pots.h"

namespace {

constexpr int TYPE_WORKCHAN = typeofpath("WORK/CHAN");
constexpr int TYPE_INJECT = typeofpath("WORK/CHAN/INJECT");
constexpr int TYPE_STEMKEY = typeofpath("ANCIL/LOWER/STEM");
constexpr int TYPE_INSPARMIDENT = typeofpath("SELECT/INSVIEW/INSPARM/IDENT");

// Page states and function modes of the engine's pages.
constexpr int PAGE_BUSY = 48;
constexpr int FMODE_DIALOG = 24;
constexpr int PAGEVIEW_DIALOG = 25;
constexpr int FMODE_INSERTPAGE = 40;
constexpr int FMODE_PARMPAGE = 42;
constexpr int FMODE_ADDLIST = 43;

// Every element of the member array that holds the type's first object.
template <class F>
void eachelement(VORTHANE& core, int type, F&& f) {
  AOBJECT* first = core.getobject(type);
  if (first == nullptr) return;
  AOBJECT* parent = first->parent;
  const int slot = objtype(type).slot;
  if (parent == nullptr || slot < 0 || slot >= parent->nmembers) {
    f(first);
    return;
  }
  for (int j = 0; j < parent->membercount[slot]; j++) {
    if (AOBJECT* o = parent->member(slot, j)) f(o);
  }
}

bool selectchannel(VORTHANE& core, AOBJECT* object) {
  auto* channel = dynamic_cast<AOBJECT_CHAN*>(object);
  if (channel == nullptr) return false;
  const int strips = core.countobjects(TYPE_WORKCHAN);
  int injected = 0;
  int last = -1;
  for (int s = 0; s < strips; s++) {
    AOBJECT* inject = core.getobject(TYPE_INJECT, s);
    if (inject != nullptr && inject->getvalue() != 0) {
      injected++;
      last = s;
    }
  }
  if (injected == 1) {
    core.tmtrclear(false);
    consolestate.assignstrip(channel->chantype(), channel->index, last, 0, 1, 1);
  }
  if (consolestate.ischanlocked()) return false;
  channel->select(SRC_EXTERN);
  return true;
}

void getpluginpage(int* type, int* number) {
  const CHANREF selected = consolestate.selchan;
  const bool any = selected.number >= 0;
  *type = any ? selected.type : -1;
  *number = any ? selected.number : -1;
}

void pluginpages(VORTHANE& core, int number) {
  switch (consolestate.fmode) {
    case FMODE_PARMPAGE: {
      AOBJECT_SCHAN* channel = consolestate.selectedchannel();
      const int insert = consolestate.insertsel;
      if (channel != nullptr && insert >= 0 && insert < changroupcount(channel, ROLE_INSERT)) {
        AOBJECT* ident = channested(channel, ROLE_INSERT_IDENT, insert);
        if (ident != nullptr && ident->getvalue() == number) {
          eachelement(core, TYPE_INSPARMIDENT,
                      [](AOBJECT* o) { o->refreshviews(SRC_UI, false); });
        }
      }
      core.showparampage();
      break;
    }
    case FMODE_ADDLIST: core.showpluginlist(); break;
    case FMODE_INSERTPAGE: core.showinsertpage(); break;
    default: break;
  }
}

void setmode(uint32_t mask) {
  consolestate.fieldmask = static_cast<int32_t>(mask);
  consolestate.meterpeaks();
}

void selectbank(VORTHANE& core, int stem) {
  const int keys = core.countobjects(TYPE_STEMKEY);
  if (stem < 0 || stem >= keys) return;
  consolestate.stemsel = stem;
  // The stem's pair of values from the two stem tables, as its STEM key takes them.
  if (stem < int(std::size(consolestate.stemfield))) {
    consolestate.fieldsel = consolestate.stemfield[stem];
    consolestate.bankfield = consolestate.stemelem[stem];
  }
  AOBJECT_SCHAN* channel = consolestate.selectedchannel();
  if (channel != nullptr && changroupcount(channel, ROLE_FIELD) > 0) {
    channel->copyfieldtoselect(stem);
  }
  for (int i = 0; i < keys; i++) {
    AOBJECT* key = core.getobject(TYPE_STEMKEY, i);
    if (key == nullptr) continue;
    key->storevalue(i == stem ? 1 : 0);
    key->sendhwout(SRC_UI);
    key->refreshviews(SRC_UI, false);
  }
}

bool showbusypage(VORTHANE& core, bool show) {
  CONSOLESTATE& cs = consolestate;
  if (show) {
    // Taken only from no page: a page a key opens meanwhile is not overwritten.
    int32_t none = 0;
    if (!cs.page.compare_exchange_strong(none, PAGE_BUSY)) return none == PAGE_BUSY;
    cs.fmode = FMODE_DIALOG;
    core.showdialogpage();
    core.showpage(PAGEVIEW_DIALOG);
    std::atomic_ref<uint8_t>(cs.enginepage).store(1, std::memory_order_release);
    return true;
  }
  // Only the engine's own page is taken away: a page the user has opened since (or one the
  // engine's page never covered) stays as it is.
  if (cs.page == PAGE_BUSY) cs.resetpage();
  std::atomic_ref<uint8_t>(cs.enginepage).store(0, std::memory_order_release);
  return true;
}

bool jogstep(AOBJECT* object, int32_t* value) {
  auto* jog = dynamic_cast<AOBJECT_JOGPOSN*>(object);
  if (jog == nullptr) return false;
  const int32_t position = *value;
  *value = position - jog->lastsent;
  jog->lastsent = position;
  return true;
}

}  // namespace

void installenginehost(OBJECTLAYER& layer) {
  layer.selectchannel = selectchannel;
  layer.getpluginpage = getpluginpage;
  layer.pluginpages = pluginpages;
  layer.setmode = setmode;
  layer.selectbank = selectbank;
  layer.showbusypage = showbusypage;
  layer.jogstep = jogstep;
}
