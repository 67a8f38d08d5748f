// The bus-format, mic, plug-in insert, plug-in parameter, plug-in add list and machine
// pages, and the recorder strip map.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <strings.h>
#include <vector>

#include "core/aobject.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/astring.h"
#include "foundation/records.h"
#include "objects/channel.h"
#include "objects/consolestate.h"
#include "objects/encoder.h"
#include "objects/knobs.h"
#include "objects/links.h"
#include "scenes/syspages.h"

namespace {

// Page elements are reached by type and up to two indexes, as in T_INSPARM with slot and
// parameter. The lookup can give null, so a result is tested or goes through one of the helpers
// below before it is used.
constexpr int T_MIXNAMES = typeofpath("SYSPAGE/MIXNAMES");
constexpr int T_AUXNAMES = typeofpath("SYSPAGE/AUXNAMES");
constexpr int T_ACTIVELABELS = typeofpath("SELECT/LABELS/ACTIVE");
constexpr int T_IPAD = typeofpath("SELECT/MIC/IPAD");
constexpr int T_PHANTOM = typeofpath("SELECT/MIC/PHANTOM");
constexpr int T_INSIDENT = typeofpath("SELECT/INSERT/IDENT");
constexpr int T_INSON = typeofpath("SELECT/INSERT/ON");
constexpr int T_INSPARM = typeofpath("SELECT/INSERT/PARM");
constexpr int T_TITLE = typeofpath("SELECT/INSVIEW/TITLE");
constexpr int T_PARMCNT = typeofpath("SELECT/INSVIEW/PARMCNT");
constexpr int T_ADDOFF = typeofpath("SELECT/INSVIEW/INSADDOFF");
constexpr int T_ADDCNT = typeofpath("SELECT/INSVIEW/INSADDCNT");
constexpr int T_ROW = typeofpath("SELECT/INSVIEW/INSPARM");
constexpr int T_ROWNAME = typeofpath("SELECT/INSVIEW/INSPARM/NAME");
constexpr int T_ROWRANGE = typeofpath("SELECT/INSVIEW/INSPARM/RANGE");
constexpr int T_ROWVALUE = typeofpath("SELECT/INSVIEW/INSPARM/VALUE");
constexpr int T_INSNAMES = typeofpath("SELECT/INSVIEW/INSNAMES");
constexpr int T_INSNAMESX = typeofpath("SELECT/INSVIEW/INSNAMESX");
constexpr int T_INSSORT = typeofpath("SELECT/INSVIEW/INSSORT");
constexpr int T_OPEN = typeofpath("PLUGPAGE/OPEN");
constexpr int T_ADD = typeofpath("PLUGPAGE/ADD");
constexpr int T_PAGENO = typeofpath("PLUGPAGE/PAGENO");
constexpr int T_SLOTSEL = typeofpath("PLUGPAGE/SLOTSEL");
constexpr int T_UP = typeofpath("SYSPAGE/UP");
constexpr int T_DOWN = typeofpath("SYSPAGE/DOWN");
constexpr int T_CHNUM = typeofpath("SELECT/CHNUM");
constexpr int T_TABLEDS = typeofpath("MACHINEPAGE/TABLEDS");
constexpr int T_XPTLEDS = typeofpath("MACHINEPAGE/XPTLEDS");
constexpr int T_BUTTONS = typeofpath("MACHINEPAGE/BUTTONS");
constexpr int T_TCBUTTONS = typeofpath("MACHINEPAGE/TCBUTTONS");
constexpr int T_MACHINES = typeofpath("MACHINEPAGE/MACHINES");
constexpr int T_INDIC = typeofpath("MACHINEPAGE/MACHINES/INDIC");
constexpr int T_CHASING = typeofpath("MACHINEPAGE/MACHINES/CHASING");
constexpr int T_CHASE = typeofpath("MACHINEPAGE/MACHINES/CHASE");
constexpr int T_XPORT = typeofpath("MACHINEPAGE/MACHINES/XPORT");
constexpr int T_ARM = typeofpath("MACHINEPAGE/MACHINES/ARM");
constexpr int T_BOXLEDS = typeofpath("MACHINEPAGE/BOXLEDS");
constexpr int T_CHASEBTN = typeofpath("MACHINEPAGE/CHASEBTN");
constexpr int T_ORV = typeofpath("ORV");
constexpr int T_ORVCHAN = typeofpath("ORV/CHAN");

// The add list's rows and the collected plug-ins.
struct LISTED {
  // The key in core.plugins. 0 is never listed, so a row value of 0 means an empty row.
  int32_t number;
  const char* title;  // the descriptor's, valid under the console lock
};

// This helper and the ones after it ignore a null object, so a page can pass getobject results
// straight in and an element that does not exist is skipped.
void viewstate(AOBJECT* o, int32_t state) {
  if (o != nullptr) o->setviewstate(SRC_UI, state);
}
void label(AOBJECT* o, const char* text, char letter = 0) {
  if (o != nullptr) o->setlabeltext(SRC_UI, text, letter);
}
void set(AOBJECT* o, int32_t value) {
  if (o != nullptr) o->change(value, SRC_UI);
}
void settext(AOBJECT* o, const char* text) {
  if (o != nullptr) o->changetext(text, SRC_UI);
}
void refresh(AOBJECT* o) {
  if (o != nullptr) o->refreshviews(SRC_UI, false);
}
// A missing object reads as 0, which the pages below take as off, unsorted or offset 0.
int32_t valueof(AOBJECT* o) { return o != nullptr ? o->getvalue() : 0; }

// SELECT/LABELS/ACTIVE elements 0, 2 and 1.
void activelabels(VORTHANE& core, const char* first, const char* third, const char* second) {
  // The arguments follow the order 0, 2, 1, so the last one goes to element 1, not element 2.
  label(core.getobject(T_ACTIVELABELS, 0), first);
  label(core.getobject(T_ACTIVELABELS, 2), third);
  label(core.getobject(T_ACTIVELABELS, 1), second);
}

// Marks the chosen row with state 2 and resets the others to 0, so an index outside the rows, such
// as -1, leaves none marked.
void formatpage(VORTHANE& core, int type, int32_t chosen) {
  COREHOLD hold;
  const int n = core.countobjects(type);
  for (int i = 0; i < n; i++) viewstate(core.getobject(type, i), i == chosen ? 2 : 0);
  activelabels(core, "Bus Format", "--", "--");
}

// The descriptor of the selected insert slot's plug-in; null without a slot or descriptor.
// Console lock held.
PLUGINDESCR* selecteddescriptor(VORTHANE& core) {
  const int slot = consolestate.insertsel;
  if (slot < 0) return nullptr;
  AOBJECT* ident = core.getobject(T_INSIDENT, slot);
  if (ident == nullptr) return nullptr;
  PLUGINDESCR* d = nullptr;
  // A number missing from the table and an entry holding a null descriptor both end as null, so
  // callers need a single test.
  return core.plugins.lookup(ident->getvalue(), d) ? d : nullptr;
}

}  // namespace

void SYSPAGES::showmixformat() { formatpage(core, T_MIXNAMES, consolestate.stemsel); }
void SYSPAGES::showauxformat() { formatpage(core, T_AUXNAMES, consolestate.auxformat); }

void SYSPAGES::showmicpage(bool reset) {
  CONSOLESTATE& cs = consolestate;
  // Done before the lock is taken here, and skipped when the mic preamp is already the active
  // parameter.
  if (reset && cs.activeparm != PARM_MICPRE) cs.nameactiveparm(SRC_UI, PARM_MICPRE, 0, 0);
  COREHOLD hold;
  // Only a selection of type CHANTYPE_CHANNEL shows the two mic keys; any other selection hides
  // them.
  const bool shown = cs.selchan.type == CHANTYPE_CHANNEL;
  if (AOBJECT* o = core.getobject(T_IPAD)) o->setvisible(shown, nullptr);
  if (AOBJECT* o = core.getobject(T_PHANTOM)) o->setvisible(shown, nullptr);
}

// Takes no slot: the page draws the slot the console state holds (insertsel), the one the
// page's keys and the encoder act on, so no caller can draw one slot while another is chosen.
void SYSPAGES::showinsertpage() {
  CONSOLESTATE& cs = consolestate;
  cs.setactiveitem(SRC_UI, PARM_PLUGIN, 0);
  COREHOLD hold;
  const int slots = core.countobjects(T_INSIDENT);
  for (int i = 0; i < slots; i++) {
    AOBJECT* ident = core.getobject(T_INSIDENT, i);
    // State 2 marks the chosen slot. With insertsel at -1 no slot is marked, and
    // selecteddescriptor below returns null as well.
    viewstate(ident, i == cs.insertsel ? 2 : 0);
    refresh(ident);
    refresh(core.getobject(T_INSON, i));
  }
  const PLUGINDESCR* d = selecteddescriptor(core);
  const bool present = d != nullptr;
  // Opening needs a descriptor with at least one parameter and flag bit 0 clear. A count of 12
  // with flags 2 can open; the same count with flags 3 cannot.
  const bool canopen = present && d->count != 0 && (d->flags & 1) == 0;
  viewstate(core.getobject(T_OPEN), canopen ? 0 : 2);
  // The blanks pad the shorter word to the six characters of the other.
  label(core.getobject(T_ADD), present ? "Change" : "  Add ");
  const int sels = core.countobjects(T_SLOTSEL);
  for (int i = 0; i < sels; i++) refresh(core.getobject(T_SLOTSEL, i));
}

// Works out the page count, pulls the stored offset into range, then fills each row from two
// sources: the descriptor for name and steps, the slot's parameter element for value and text.
void SYSPAGES::showparampage() {
  CONSOLESTATE& cs = consolestate;
  cs.setactiveitem(SRC_UI, PARM_PLUGIN, 0);
  int offset = 0;
  {
    COREHOLD hold;
    const int slot = cs.insertsel;
    AOBJECT* title = core.getobject(T_TITLE);
    refresh(title);
    set(title, slot);
    const PLUGINDESCR* d = selecteddescriptor(core);
    // Without a descriptor one parameter is assumed, so the page arithmetic still yields a page;
    // the rows come out empty because d is tested again for each.
    const int n = d != nullptr ? d->count : 1;
    // Rounds up: one parameter more than a full page makes two pages. A count of 0 gives 0 here
    // and is raised to 1 below.
    int pages = (n + PARMS_PERPAGE - 1) / PARMS_PERPAGE;
    // With zembo set an odd count becomes even, 3 pages turning into 4, so a single page of
    // parameters is numbered as two.
    if (workingconfig.zembo != 0 && pages % 2 != 0) pages++;
    if (pages < 1) pages = 1;
    // The last offset still leaves two pages in view: with 4 pages it is the start of the third.
    // One or two pages cannot scroll.
    const int last = pages >= 3 ? PARMS_PERPAGE * (pages - 2) : 0;
    offset = cs.parmoffset;
    if (offset < 0) offset = 0;
    // An offset kept from a plug-in with more parameters can lie past the end of this one; it is
    // cut to the last start and passed on at once.
    if (offset > last) {
      offset = last;
      cs.setinsparmoffset(offset);
    }
    cs.parmoffset = offset;
    viewstate(core.getobject(T_UP), offset != 0 ? 1 : 0);
    // DOWN is lit while more than 16 parameter places remain from the offset on.
    viewstate(core.getobject(T_DOWN), offset < PARMS_PERPAGE * pages - 16 ? 1 : 0);
    // The selected channel has an offset member of its own, which must follow the clamped offset.
    // Without a selected channel there is nothing to update.
    if (AOBJECT_SCHAN* chan = cs.selectedchannel()) {
      AOBJECT* origin = chanmember(chan, ROLE_CURINSPARMORG);
      refresh(origin);
      set(origin, offset);
    }
    char text[32];
    AOBJECT* pageno = core.getobject(T_PAGENO);
    if (pages == 1) {
      label(pageno, "  1 ", 'A');
    } else {
      // Names the two pages in view, counted in eights: offset 8 gives 2 and 3, offset 16 gives 3
      // and 4.
      std::snprintf(text, sizeof text, "%2d & %-2d", offset / 8 + 1, offset / 8 + 2);
      label(pageno, text, 'A');
    }
    std::snprintf(text, sizeof text, "  of %-2d", pages);
    label(pageno, text, 'B');
    set(core.getobject(T_PARMCNT), d != nullptr && slot >= 0 ? d->count : 0);
    const int rows = core.countobjects(T_ROW);
    for (int r = 0; r < rows; r++) {
      // k counts from the plug-in's first parameter: row 3 at offset 8 is parameter 11.
      const int k = offset + r;
      // A parameter past the configured parameter elements of the slot counts as absent.
      AOBJECT* parm = slot >= 0 ? core.getobject(T_INSPARM, slot, k) : nullptr;
      // Null for an index past the count, a missing parameter array or a null entry, each of which
      // blanks the row.
      const PLUGINPARMDESCR* p =
          d != nullptr && k < d->count && d->params != nullptr ? d->params[k] : nullptr;
      AOBJECT* name = core.getobject(T_ROWNAME, r);
      AOBJECT* range = core.getobject(T_ROWRANGE, r);
      AOBJECT* value = core.getobject(T_ROWVALUE, r);
      if (p != nullptr && parm != nullptr) {
        settext(name, p->name != nullptr ? p->name : "");
        set(range, p->steps);
        set(value, parm->getvalue());
        // The named copy keeps the text alive while settext reads it.
        const ASTRING t = parm->gettext();
        settext(value, static_cast<const char*>(t));
      } else {
        // Cleared so that a shorter plug-in does not leave the previous one's parameters in the
        // lower rows.
        settext(name, "");
        settext(value, "");
        set(range, 0);
        set(value, 0);
      }
    }
  }
  // Runs on every draw, even when the clamp changed nothing, and after the block's own hold has
  // ended.
  cs.setinsparmoffset(offset);
}

// Draws two lists from one walk of the plug-in table: INSNAMES in table order from addlisttop, and
// INSNAMESX from the collected entries, sorted on request, from the ADDOFF value. Returns true
// when the offset lay past the last page and was pulled back; the scroll keys and page number are
// then not drawn yet and the caller must draw again.
bool SYSPAGES::drawpluginlist() {
  CONSOLESTATE& cs = consolestate;
  COREHOLD hold;
  const int offset = std::max(cs.addlisttop, 0);
  const int32_t filter = cs.pluginlist[PLUGINLIST_CLASS];
  const int rows = core.countobjects(T_INSNAMES);
  std::vector<LISTED> listed;
  int count = 0;
  HASHPOS pos;
  int number = 0;
  PLUGINDESCR* d = nullptr;
  while (core.plugins.getnextassoc(pos, number, d)) {
    // The filter is a bit mask, and one shared bit is enough: classes 6 passes filter 2 but not
    // filter 1. A filter of 0 lists nothing.
    if (number == 0 || d == nullptr || (d->classes & filter) == 0) continue;
    // Negative for plug-ins above the window. The walk goes on past the last row because count
    // must become the full total.
    const int row = count - offset;
    if (row >= 0 && row < rows) set(core.getobject(T_INSNAMES, row), number);
    // Only the collected entries are capped; count is not, so it can exceed listed.size().
    if (int(listed.size()) < PLUGINLIST_MAX) listed.push_back({number, d->name});
    count++;
  }
  // Blanks the rows after the last match. With 5 matches and offset 20 the start is held at 0 and
  // every row is cleared.
  for (int row = std::max(count - offset, 0); row < rows; row++) {
    set(core.getobject(T_INSNAMES, row), 0);
  }
  cs.pluginlist[PLUGINLIST_COUNT] = count;
  set(core.getobject(T_ADDCNT), count);
  if (listed.size() > 1 && valueof(core.getobject(T_INSSORT)) != 0) {
    // The stable sort leaves equal titles in table order, and a null title sorts as an empty one,
    // ahead of the rest. The INSNAMES rows are already set and keep table order.
    std::stable_sort(listed.begin(), listed.end(), [](const LISTED& a, const LISTED& b) {
      return strcasecmp(a.title != nullptr ? a.title : "", b.title != nullptr ? b.title : "") < 0;
    });
  }
  const int shownfrom = valueof(core.getobject(T_ADDOFF));
  const int xrows = core.countobjects(T_INSNAMESX);
  for (int j = 0; j < xrows; j++) {
    AOBJECT* row = core.getobject(T_INSNAMESX, j);
    const int k = j + shownfrom;
    // The row's number is its value, its title its labels.
    if (k >= 0 && k < int(listed.size())) {
      set(row, listed[k].number);
      label(row, listed[k].title != nullptr ? listed[k].title : "");
    } else {
      set(row, 0);
      label(row, "");
    }
  }
  int pages = (count + PLUGINS_PERPAGE - 1) / PLUGINS_PERPAGE;
  if (pages < 1) pages = 1;
  const int last = PLUGINS_PERPAGE * (pages - 1);
  // The list can shrink under a kept offset, for instance when the filter changes. The offset then
  // moves to the start of the last page.
  if (offset > last) {
    cs.addlisttop = last;
    set(core.getobject(T_ADDOFF), last);
    // The rows above were drawn for the old offset, so they have to be drawn again. On an
    // unchanged table the second pass finds the offset equal to last and finishes.
    return true;
  }
  viewstate(core.getobject(T_CHNUM), cs.ischanlocked() ? 2 : 0);
  viewstate(core.getobject(T_UP), offset != 0 ? 1 : 0);
  // With 25 matches and a page of 10, DOWN is lit at offset 10 and dark at 20.
  viewstate(core.getobject(T_DOWN), offset < count - PLUGINS_PERPAGE ? 1 : 0);
  char text[32];
  AOBJECT* pageno = core.getobject(T_PAGENO);
  std::snprintf(text, sizeof text, "%2d", offset / PLUGINS_PERPAGE + 1);
  label(pageno, text, 'A');
  std::snprintf(text, sizeof text, " of %-2d", pages);
  label(pageno, text, 'B');
  return false;
}

void SYSPAGES::showpluginlist() {
  // A reset offset draws the list once more; the second draw is inside the pages.
  if (drawpluginlist()) drawpluginlist();
}

void SYSPAGES::showmachinepage() {
  CONSOLESTATE& cs = consolestate;
  {
    COREHOLD hold;
    const int tab = cs.machine[MACHINE_TAB];
    const int m = cs.machine[MACHINE_CURRENT];
    const int control = cs.machine[MACHINE_CONTROL];
    const int tabs = core.countobjects(T_TABLEDS);
    for (int i = 0; i < tabs; i++) set(core.getobject(T_TABLEDS, i), i == tab ? 1 : 0);
    // Each tab shows one range of the buttons: 12 to 15 for tab 1, 16 to 23 for tab 2, and 0 to 7
    // for any other value.
    int from = 0;
    int to = 7;
    if (tab == 1) {
      from = 12;
      to = 15;
    } else if (tab == 2) {
      from = 16;
      to = 23;
    }
    const int buttons = core.countobjects(T_BUTTONS);
    if (tab == 0) {
      for (int i = 0; i < 8 && i < buttons; i++) {
        // Buttons 0 to 3 and 4 to 7 scroll separately. The button index is added to its half's
        // offset, so button 5 with an ARMB offset of 8 shows arm 13.
        const int offset = cs.machine[i < 4 ? MACHINE_ARMA : MACHINE_ARMB];
        set(core.getobject(T_BUTTONS, i), valueof(core.getobject(T_ARM, m, i + offset)));
      }
    }
    const int boxes = core.countobjects(T_BOXLEDS);
    // Machines come in boxes of four: machine 6 lights box LED 2, and the loop over the machines
    // below shows 4 to 7.
    for (int i = 0; i < boxes; i++) set(core.getobject(T_BOXLEDS, i), i == m % 4 ? 1 : 0);
    for (int i = 0; i < buttons; i++) {
      AOBJECT* b = core.getobject(T_BUTTONS, i);
      if (b == nullptr) continue;
      // Button 18 carries chasing element 2 of the current machine. The value is set on every tab,
      // before the refresh of the shown buttons.
      if (i > 15) set(b, valueof(core.getobject(T_CHASING, m, i - 16)));
      const bool shown = i >= from && i <= to;
      b->setvisible(shown, nullptr);
      if (shown) refresh(b);
    }
    const int tcs = core.countobjects(T_TCBUTTONS);
    for (int i = 0; i < tcs; i++) {
      if (AOBJECT* b = core.getobject(T_TCBUTTONS, i)) b->setvisible(tab == 1, nullptr);
    }
    const int machines = core.countobjects(T_MACHINES);
    for (int i = 0; i < machines; i++) {
      if (AOBJECT* o = core.getobject(T_MACHINES, i)) o->setvisible(i / 4 == m / 4, nullptr);
      set(core.getobject(T_INDIC, i, 5), i == control ? 1 : 0);
    }
    const int32_t x = valueof(core.getobject(T_XPORT, m));
    set(core.getobject(T_CHASEBTN, 0), valueof(core.getobject(T_CHASE, m)));
    // Unlike set, these changes carry SRC_COPY as their source.
    auto xpt = [&](int i, bool on) {
      if (AOBJECT* o = core.getobject(T_XPTLEDS, i)) o->change(on ? 1 : 0, SRC_COPY);
    };
    // LED 2 stands for a transport value of 0; the others each test one bit, so several can light
    // together. A value of 9 lights LEDs 0 and 3.
    xpt(2, x == 0);
    xpt(0, (x & 8) != 0);
    xpt(1, (x & 16) != 0);
    xpt(3, (x & 1) != 0);
    xpt(4, (x & 2) != 0);
    xpt(6, m == control);
  }
  cs.setactiveitem(SRC_UI, PARM_PLUGIN, 0);
}

void SYSPAGES::buildorvmap() {
  // The map is filled completely on its own and handed over only at the end, once the block's hold
  // is over.
  auto map = std::make_shared<ORVMAP>();
  {
    // The strips' channels and the channels' groups are read as one picture.
    COREHOLD hold;
    const int surfaces = core.countobjects(T_ORV);
    map->surfaces.resize(size_t(std::max(surfaces, 0)));
    // For each group, the position its first strip took on the current surface, or -1 while none
    // has been met. It is reset for every surface, so a group is represented once on each.
    int16_t groupposition[200];
    for (int s = 0; s < surfaces; s++) {
      std::array<int32_t, ORVMAP_STRIPS>& entry = map->surfaces[size_t(s)];
      // Positions after the last strip taken stay -1.
      entry.fill(-1);
      std::fill(std::begin(groupposition), std::end(groupposition), int16_t(-1));
      AOBJECT* first = core.getobject(T_ORVCHAN, s, 0);
      // The limit also bounds position, which grows by at most one per strip and so stays inside
      // the entry.
      const int strips = first != nullptr ? std::min(core.arraycount(first), ORVMAP_STRIPS) : 0;
      int position = 0;
      for (int k = 0; k < strips; k++) {
        AOBJECT_SCHAN* ch = consolestate.stripchannel(core.getobject(T_ORVCHAN, s, k));
        AOBJECT* on = ch != nullptr ? chanmember(ch, ROLE_ON) : nullptr;
        const int g = on != nullptr ? on->group : -1;
        // A strip without a channel or an ON member, and one whose group is outside the table,
        // gets a position of its own.
        if (g < 0 || g >= 200) {
          entry[size_t(position++)] = k;
        } else if (groupposition[g] < 0) {
          // Only the first strip of a group takes a position; later ones are passed over. Strips
          // with groups -1, 3, 3, -1 give the entry 0, 1, 3 and then -1.
          groupposition[g] = int16_t(position);
          entry[size_t(position++)] = k;
        }
      }
    }
  }
  core.setorvmap(std::move(map));
}
