// Bodies of the plug-in and insert objects: the channel members that hold what the engine
// reports about inserts and parameters, spread to the work strips and SELECT; SELECT's
// insert objects; the objects of the three plug-in pages.
#include "objects/plugins.h"

#include <climits>

#include "behaviour/keywalk.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/actions.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/encoder.h"
#include "objects/spread.h"

using namespace keywalk;

namespace {

// Takes what the engine reports on a channel's insert members and copies it to the work strips
// showing that channel and, if the channel is selected, to the SELECT objects of the same insert
// row. SELECT's parameter objects pass value, flag and text on to a parameter page row, provided
// their insert is current and the parameter lies in the shown window. That window rests on state
// shared through consolestate: insertsel, parmoffset and fmode, which the page objects further
// down change before they ask for a redraw. The command objects at the end work the other way and
// ask the engine to instantiate or resync plug-ins.
struct PLUGTYPES {
  int workchan = typeofpath("WORK/CHAN");
  int workinsert = typeofpath("WORK/CHAN/INSERT");
  int workident = typeofpath("WORK/CHAN/INSERT/IDENT");
  int workidentfog = typeofpath("WORK/CHAN/INSERT/IDENTFOG");
  int workcurinsert = typeofpath("WORK/CHAN/CURINSERT");
  int selinsert = typeofpath("SELECT/INSERT");
  int selident = typeofpath("SELECT/INSERT/IDENT");
  int selidentfog = typeofpath("SELECT/INSERT/IDENTFOG");
  int selon = typeofpath("SELECT/INSERT/ON");
  int selparm = typeofpath("SELECT/INSERT/PARM");
  int selshade = typeofpath("SELECT/INSERT/SHADE");
  int insparm = typeofpath("SELECT/INSVIEW/INSPARM");
  int insparmident = typeofpath("SELECT/INSVIEW/INSPARM/IDENT");
  int insparmparm = typeofpath("SELECT/INSVIEW/INSPARM/PARM");
  int insparmvalue = typeofpath("SELECT/INSVIEW/INSPARM/VALUE");
  int insnames = typeofpath("SELECT/INSVIEW/INSNAMES");
  int insnamesx = typeofpath("SELECT/INSVIEW/INSNAMESX");
  int plugopen = typeofpath("PLUGPAGE/OPEN");
  // The plug-in number of the insert a parameter member lies in, by channel kind.
  int chanparm[3] = {typeofpath("MIX/CHAN/INSERT/PARM"), typeofpath("AUX/CHAN/INSERT/PARM"),
                     typeofpath("MASTER/CHAN/INSERT/PARM")};
  int chanident[3] = {typeofpath("MIX/CHAN/INSERT/IDENT"), typeofpath("AUX/CHAN/INSERT/IDENT"),
                      typeofpath("MASTER/CHAN/INSERT/IDENT")};
};
constexpr PLUGTYPES types{};

// The insert row of a member below a channel's INSERT (its INSERT element's index).
int insertrow(const AOBJECT* member) {
  // A member without a parent counts as row 0.
  return member->parent != nullptr ? member->parent->index : 0;
}

// The sibling IDENT of a channel's INSERT/PARM member.
AOBJECT* insertident(const AOBJECT* parm) {
  for (int i = 0; i < 3; i++) {
    // The member's own type tells the channel kind, so callers need not know it; a member of
    // another type gets null.
    if (parm->type == types.chanparm[i]) return child(parm->parent, types.chanident[i]);
  }
  return nullptr;
}

// The work strip's member of the insert row.
AOBJECT* stripinsert(AOBJECT* strip, int type, int row) {
  return child(child(strip, types.workinsert, row), type);
}

// Number of parameter rows of the parameter page.
int parmrows() { return countof(types.insparm); }

// The parameter page's row k of parameter n of insert `row`, when the row is the current
// insert and n is shown; -1 otherwise.
int shownrow(int row, int n) {
  // With parmoffset 8, parameter 10 of the current insert gives k = 2, provided the page has more
  // than two rows. Parameter 7 gives -1, as it lies before the window.
  const CONSOLESTATE& cs = consolestate;
  if (row != cs.insertsel) return -1;
  const int k = n - cs.parmoffset;
  return k >= 0 && k < parmrows() ? k : -1;
}

}  // namespace

// ---- Helpers ----

int32_t parseparmline(const char* text, const char** rest) {
  // "12,Gain" gives 12 with rest at "Gain"; "12" alone gives 12 with rest null. A null text, or
  // one that does not start with a digit, gives -1, so a minus sign is refused too.
  if (rest != nullptr) *rest = nullptr;
  if (text == nullptr || *text < '0' || *text > '9') return -1;
  int64_t n = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; p++) {
    // The sum is formed in 64 bits and held at INT32_MAX, so 9999999999 ends as 2147483647. The
    // loop still runs over all remaining digits, or the comma after a long number would not be
    // found.
    if (n < INT32_MAX) n = n * 10 + (*p - '0');
    if (n > INT32_MAX) n = INT32_MAX;
  }
  if (*p == ',' && rest != nullptr) *rest = p + 1;
  return static_cast<int32_t>(n);
}

// Number 0 stands for no plug-in and is not looked up. The callers in this file take a COREHOLD
// first and keep it for as long as they use the descriptor.
PLUGINDESCR* plugindescriptor(int32_t number) {
  if (number == 0 || thecore == nullptr) return nullptr;
  PLUGINDESCR* d = nullptr;
  return thecore->plugins.lookup(number, d) ? d : nullptr;
}

// The returned string is built before the hold is released, so the descriptor's name is read under
// the lock. An unknown number or a missing name gives an empty string.
ASTRING plugintitle(int32_t number) {
  COREHOLD hold;
  const PLUGINDESCR* d = plugindescriptor(number);
  return d != nullptr && d->name != nullptr ? ASTRING(d->name) : ASTRING();
}

// Checks n against the descriptor's count, so parameter numbers taken from the engine's lines can
// be passed in unchecked. Null comes back for a missing table or a number outside 0 to count - 1.
const PLUGINPARMDESCR* plugindescrparm(const PLUGINDESCR* d, int n) {
  if (d == nullptr || d->params == nullptr || n < 0 || n >= d->count) return nullptr;
  return d->params[n];
}

// Converts an engine value to a console step and clamps it to 0..steps - 1: with 128 steps, a
// converted 200 becomes 127. A missing parameter, or one without steps, gives 0.
int32_t pluginconsolevalue(const PLUGINPARMDESCR* p, int32_t engine) {
  if (p == nullptr || p->steps <= 0) return 0;
  const int32_t w = p->toconsole(static_cast<double>(engine));
  if (w < 0) return 0;
  return w > p->steps - 1 ? p->steps - 1 : w;
}

// Offset at which the last two pages of eight parameters show. 20 parameters make 3 pages and give
// 8; with zembo the page count is rounded up to an even 4 and gives 16. Up to 16 parameters fit in
// two pages and give 0. The page sum is 64-bit because count + 7 could overflow near INT32_MAX.
int32_t pluginlastoffset(int32_t count, bool zembo) {
  if (count < 1) count = 1;
  int64_t pages = (int64_t(count) + 7) / 8;
  if (zembo && pages % 2 != 0) pages++;
  return pages < 3 ? 0 : static_cast<int32_t>(8 * (pages - 2));
}

// The parent's index is the page row, to which the scroll offset is added: row 3 at parmoffset 16
// reads the SHADE of parameter 19. Without a current insert the result is 0.
int32_t insertshading(const AOBJECT* object) {
  const CONSOLESTATE& cs = consolestate;
  if (object == nullptr || object->parent == nullptr || cs.insertsel < 0) return 0;
  const int n = cs.parmoffset + object->parent->index;
  return valueof(keywalk::object(types.selshade, cs.insertsel, n));
}

// ---- Channel members ----

bool AOBJECT_CHNPLUGID::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channel == nullptr) return true;
  const CHANGE_ORIGIN copy = origin.usemx(channel);
  const int row = insertrow(this);
  const PLUGINDESCR* d = plugindescriptor(value);
  const ASTRING title = d != nullptr && d->name != nullptr ? ASTRING(d->name) : ASTRING();
  int position = 0;
  // nextshowingstrip keeps its place in position, which must start at 0 for each new walk and be
  // left alone inside the loop.
  while (AOBJECT_WORKCHAN* strip = nextshowingstrip(channel, origin, &position)) {
    if (AOBJECT* w = stripinsert(strip, types.workident, row)) w->settext(title, copy, source);
  }
  if (origin.propagates() && channelselected(channel)) {
    if (AOBJECT* s = object(types.selident, row)) {
      // Title and number are compared apart. When the same number is set again after its
      // description has come in, just the title changes and the page is not drawn again.
      if (s->gettext() != title) s->settext(title, copy, source);
      if (s->getvalue() != value) {
        s->setvalue(value, copy, source);
        const int fmode = consolestate.fmode;
        if (fmode == PAGE_PLUGINS) {
          pageops().draw(DRAW_INSERTPAGE, 0, source);
        } else if (fmode == PAGE_PLUGPARMS) {
          // Sent as a pair, 1 and then 0, like a key pressed and let go.
          if (AOBJECT* open = object(types.plugopen)) {
            open->change(1, source);
            open->change(0, source);
          }
        }
      }
    }
  }
  // A number the map does not describe yet: a touch asks the engine for its description.
  // The engine's own lines arrive with source EXTERN, which a touch never reaches the engine
  // with; the touch then goes out as the console's own.
  if (value != 0 && d == nullptr) {
    // Put back to 0 first, so that settouch(1) is a step from 0 to 1 even where an earlier touch
    // left the field at 1.
    std::atomic_ref<uint8_t>(touched).store(0, std::memory_order_release);
    settouch(1, CHANGE_ORIGIN(1), source == SRC_EXTERN ? SRC_INTERN : source);
  }
  return true;
}

// Follows the same path as setvalue, but the flag goes to the IDENTFOG members instead of IDENT.
// The copies carry the origin made by usemx, not the one passed in.
bool AOBJECT_CHNPLUGID::setflag(uint8_t f, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setflag(f, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channel == nullptr) return true;
  const CHANGE_ORIGIN copy = origin.usemx(channel);
  const int row = insertrow(this);
  int position = 0;
  while (AOBJECT_WORKCHAN* strip = nextshowingstrip(channel, origin, &position)) {
    if (AOBJECT* w = stripinsert(strip, types.workidentfog, row)) w->setflag(f, copy, source);
  }
  if (origin.propagates() && channelselected(channel)) {
    if (AOBJECT* s = object(types.selidentfog, row)) s->setflag(f, copy, source);
  }
  return true;
}

// Spreads the flag to the strips' CURINSERT members; SELECT gets no copy here.
bool AOBJECT_CHNCURINS::setflag(uint8_t f, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setflag(f, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channel == nullptr) return true;
  const CHANGE_ORIGIN copy = origin.usemx(channel);
  int position = 0;
  while (AOBJECT_WORKCHAN* strip = nextshowingstrip(channel, origin, &position)) {
    if (AOBJECT* w = child(strip, types.workcurinsert)) w->setflag(f, copy, source);
  }
  return true;
}

// Member 1 of a parameter carries its value and sibling 0 its number. The number must therefore be
// set before the value arrives, or the value would be filed under the previous parameter.
bool AOBJECT_CHNPLUGPARM::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  if (index != 1) return true;
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channel == nullptr) return true;
  const CHANGE_ORIGIN copy = origin.usemx(channel);
  const int row = insertrow(this);
  const int32_t n = valueof(sibling(this, 0));
  if (origin.propagates() && channelselected(channel)) {
    // The value can only be scaled with the plug-in's description, found through the IDENT of the
    // same insert. If it is not known yet, the whole method ends here, and the active item below
    // is left alone as well.
    const PLUGINDESCR* d = plugindescriptor(valueof(insertident(this)));
    if (d == nullptr) return true;
    if (const PLUGINPARMDESCR* p = plugindescrparm(d, n)) {
      const int32_t w = pluginconsolevalue(p, value);
      if (AOBJECT* s = object(types.selparm, row, n)) s->setvalue(w, copy, source);
      if (n == 0) {
        // Parameter 0 is the bypass: the insert shows on while it is not bypassed.
        if (AOBJECT* on = object(types.selon, row)) {
          on->setvalue(w == 0 ? 1 : 0, origin, source);
          on->refreshviews(source, true);
        }
        if (AOBJECT* ident = object(types.selident, row)) ident->refreshviews(source, true);
      }
    }
  }
  CONSOLESTATE& cs = consolestate;
  const int fmode = cs.fmode;
  if (fmode == PAGE_PLUGINS && row == cs.insertsel) {
    cs.setactiveitem(source, PARM_PLUGIN, 0);
  } else if (fmode == PAGE_PLUGPARMS) {
    const int k = n - cs.parmoffset;
    if (k >= 0 && k < parmrows()) {
      cs.setactiveitem(source, PARM_PLUGIN, k);
      cs.setactivevalue(source, PARM_PLUGIN, k, 0);
    }
  }
  return true;
}

// Member 0 receives lines of the form number,text: "5,-3.0 dB" gives SELECT's parameter 5 the text
// "-3.0 dB". Channel, origin and row are worked out under the hold, which is released before the
// SELECT and page objects are called.
bool AOBJECT_CHNPLUGPARM::settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  AOBJECT_SCHAN* channel = nullptr;
  CHANGE_ORIGIN copy = origin;
  int row = 0;
  {
    COREHOLD hold;
    AOBJECT_TEXT::settext(text, origin, source);
    if (index != 0 || thecore == nullptr) return true;
    channel = spreadowner(this);
    if (channel == nullptr || !channelselected(channel)) return true;
    copy = origin.usemx(channel);
    row = insertrow(this);
  }
  const char* rest = nullptr;
  const int32_t n = parseparmline(text, &rest);
  // A line without a number or without a comma has been stored above but is not spread.
  if (n < 0 || rest == nullptr) return true;
  // A parameter past the row's SELECT/INSERT/PARM elements has no place: getobject gives
  // null for it.
  if (AOBJECT* s = object(types.selparm, row, n)) s->settext(rest, copy, source);
  if (consolestate.fmode == PAGE_PLUGPARMS) {
    const int k = shownrow(row, n);
    if (k >= 0) {
      if (AOBJECT* v = object(types.insparmparm, k)) v->refreshviews(source, true);
    }
  }
  return true;
}

// Stores the value and spreads it nowhere.
bool AOBJECT_CHNPLUGSLOT::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  return true;
}

// ---- SELECT's insert objects ----

bool AOBJECT_SELPLUGWND::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  return true;
}

namespace {

// SELECT/INSERT/<x> (row, n): the row and parameter number of the object.
int selrow(const AOBJECT* o) { return o->parent != nullptr ? o->parent->index : 0; }

}  // namespace

// The hold covers the store alone and is released before the page row is called. The row's VALUE
// object is called with 0 whatever the new value is, while setflag and settext hand on what they
// were given.
bool AOBJECT_INSERTPARM::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  {
    COREHOLD hold;
    AOBJECT::setvalue(value, origin, source);
  }
  const int k = shownrow(selrow(this), index);
  if (k >= 0) {
    if (AOBJECT* v = object(types.insparmvalue, k)) v->setvalue(0, origin, source);
  }
  return true;
}

bool AOBJECT_INSERTPARM::setflag(uint8_t f, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  {
    COREHOLD hold;
    AOBJECT::setflag(f, origin, source);
  }
  const int k = shownrow(selrow(this), index);
  if (k >= 0) {
    if (AOBJECT* v = object(types.insparmvalue, k)) v->setflag(f, origin, source);
  }
  return true;
}

bool AOBJECT_INSERTPARM::settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  {
    COREHOLD hold;
    AOBJECT_TEXT::settext(text, origin, source);
  }
  const int k = shownrow(selrow(this), index);
  if (k >= 0) {
    if (AOBJECT* v = object(types.insparmvalue, k)) v->settext(text, origin, source);
  }
  return true;
}

// Stores first and refreshes afterwards, so a refresh that reads this value finds the new one.
// Both the name and the parameter object of the row are refreshed, as both sit beside the same
// parameter.
bool AOBJECT_SELPLUGGY::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  {
    COREHOLD hold;
    AOBJECT::setvalue(value, origin, source);
  }
  const int k = shownrow(selrow(this), index);
  if (k >= 0) {
    if (AOBJECT* o = object(types.insparmident, k)) o->refreshshading(source);
    if (AOBJECT* o = object(types.insparmparm, k)) o->refreshshading(source);
  }
  return true;
}

// Accepts the call and drops it: nothing is stored and nothing is spread.
bool AOBJECT_SELSETCTRL::setvalue(int32_t, CHANGE_ORIGIN, CHANGE_SOURCE) { return true; }

void AOBJECT_SELPLUGID::press(CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  cs.setinsrow(selrow(this));
  pageops().draw(DRAW_INSERTPAGE, 0, source);
  // The item is taken from insertsel after setinsrow has run, not from this object's own row.
  cs.setactiveitem(source, PARM_PLUGIN, cs.insertsel);
}

// ---- The plug-in pages' objects ----

bool AOBJECT_SELCURINS::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int row = (value & 0xffff) - 1;
  if (row != cs.insertsel) {
    // A row beyond the SELECT inserts ends the call here, so its page bits are ignored too.
    if (row < -1 || row >= countof(types.selinsert)) return true;
    cs.insertsel = row;
    COREHOLD hold;
    // The stored value is row + 1 without the page bits, and the strips get the same number. The
    // hold lasts to the end of this block, so object and strips change under one lock.
    AOBJECT::setvalue(row + 1, origin, source);
    const int strips = countof(types.workchan);
    for (int i = 0; i < strips; i++) {
      if (AOBJECT* w = child(object(types.workchan, i), types.workcurinsert)) {
        w->setvalue(row + 1, origin, source);
      }
    }
  }
  // Page changes are made only for source SRC_GRC with zembo set. This point is also reached when
  // the row has not changed, so a page can be opened for the insert that is already current.
  if (source != SRC_GRC || workingconfig.zembo == 0) return true;
  PAGEOPS& ops = pageops();
  const int fmode = cs.fmode;
  if ((value & 0x10000) != 0) {
    const int state = (value & 0x20000) != 0 ? PAGE_PLUGADD : PAGE_PLUGPARMS;
    // Noted before fmode is overwritten: the view is switched only when the page changes, while
    // the content is drawn in either case.
    const bool was = fmode == state;
    cs.fmode = state;
    cs.page = state;
    if (!was) ops.showpage(pagerow(state).view);
    ops.draw(state == PAGE_PLUGADD ? DRAW_PLUGINLIST : DRAW_PARAMPAGE, 0, source);
  } else if (fmode == PAGE_PLUGINS || fmode == PAGE_PLUGADD || fmode == PAGE_PLUGPARMS) {
    ops.resetpage();
    // Tests the fmode read before resetpage, so the page that was showing decides. Leaving the add
    // page leads back to the parameter page.
    if (fmode == PAGE_PLUGADD) {
      cs.fmode = PAGE_PLUGPARMS;
      cs.page = PAGE_PLUGPARMS;
      ops.showpage(pagerow(PAGE_PLUGPARMS).view);
      ops.draw(DRAW_PARAMPAGE, 0, source);
    }
  }
  return true;
}

// The object keeps the value as given, while parmoffset gets it clamped to the current insert's
// range. With 40 parameters and zembo off the last offset is 24, so a value of 30 scrolls to 24.
bool AOBJECT_SELINSOFF::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  int32_t last = 0;
  {
    COREHOLD hold;
    AOBJECT::setvalue(value, origin, source);
    const PLUGINDESCR* d = plugindescriptor(valueof(object(types.selident, cs.insertsel)));
    // With no current insert or no description a count of 1 is used, which makes the last offset
    // 0.
    last = pluginlastoffset(d != nullptr && cs.insertsel >= 0 ? d->count : 1,
                            workingconfig.zembo != 0);
  }
  const int32_t v = value < 0 ? 0 : (value > last ? last : value);
  // An unchanged offset ends the call, so scrolling on at either end redraws nothing.
  if (v == cs.parmoffset) return true;
  cs.parmoffset = v;
  AOBJECT* insview = object(objtype(types.insparm).parent);
  eachof(insview, types.insparmident, [](AOBJECT* o) { o->refreshviews(SRC_UI, true); });
  eachof(insview, types.insparmparm, [](AOBJECT* o) { o->refreshviews(SRC_UI, true); });
  if (cs.fmode == PAGE_PLUGPARMS) pageops().draw(DRAW_PARAMPAGE, 0, source);
  return true;
}

// Draws the list after every set, even if the value is the same as before.
bool AOBJECT_ADDINSOFF::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  AOBJECT::setvalue(value, origin, source);
  pageops().draw(DRAW_PLUGINLIST, 0, source);
  return true;
}

// The key takes its value on any page, but the list's class is changed only while the add page is
// up. The class must be in pluginlist before the list is drawn.
bool AOBJECT_PLUGCLASS::change(int32_t value, CHANGE_SOURCE source) {
  setvalue(value, CHANGE_ORIGIN(1), source);
  CONSOLESTATE& cs = consolestate;
  if (cs.fmode != PAGE_PLUGADD) return true;
  cs.pluginlist[PLUGINLIST_CLASS] = value;
  pageops().draw(DRAW_PLUGINLIST, 0, source);
  eachof(object(objtype(types.insnames).parent), types.insnames,
         [source](AOBJECT* o) { o->refreshviews(source, true); });
  return true;
}

namespace {

// The engine's instantiateplugin on the selected channel's current insert; nothing without
// a selected channel, a current insert or an engine. No lock held.
void instantiate(int32_t plugin) {
  const CONSOLESTATE& cs = consolestate;
  if (cs.selchan.number < 0 || cs.insertsel < 0 || thecore == nullptr) return;
  // The engine pointer is loaded once, so the test and the call use the same pointer.
  if (ENGINE_IFACE* engine = thecore->engine.load()) {
    engine->instantiateplugin(cs.selchan.type, cs.selchan.number, cs.insertsel, plugin);
  }
}

// The command objects act only with a selected channel and a current insert, both of them:
// an instantiation names the channel and the insert slot, and with either missing the
// engine would be asked for a plug-in on channel -1 or slot -1 (the resync and the sort
// follow the same rule so that the graphic consoles' three commands behave alike).
bool commandready() {
  return consolestate.selchan.number >= 0 && consolestate.insertsel >= 0;
}

}  // namespace

// An entry with number 0 is an empty place and does nothing. Otherwise the console goes back to
// the insert page, with page and fmode set before anything is drawn.
void AOBJECT_ADDPLUG::press(CHANGE_SOURCE) {
  const int32_t number = getvalue();
  if (number == 0) return;
  instantiate(number);
  CONSOLESTATE& cs = consolestate;
  cs.page = PAGE_PLUGINS;
  cs.fmode = PAGE_PLUGINS;
  pageops().draw(DRAW_INSERTPAGE, 0, SRC_UI);
  pageops().showpage(pagerow(PAGE_PLUGINS).view);
}

// The value is a list position counted from 1: 3 takes the plug-in number held by INSNAMESX
// element 2. Zero or less passes plug-in 0, and a position past the list does nothing. The value
// itself is not stored.
bool AOBJECT_ADDPLUGX::setvalue(int32_t value, CHANGE_ORIGIN, CHANGE_SOURCE) {
  if (!commandready()) return true;
  const int n = value - 1;
  if (n < 0) {
    instantiate(0);
  } else if (n < countof(types.insnamesx)) {
    instantiate(valueof(object(types.insnamesx, n)));
  }
  return true;
}

// Any value triggers the resync; it is neither read nor stored.
bool AOBJECT_SCANPLUGX::setvalue(int32_t, CHANGE_ORIGIN, CHANGE_SOURCE) {
  if (!commandready() || thecore == nullptr) return true;
  if (ENGINE_IFACE* engine = thecore->engine.load()) engine->resyncplugins();
  return true;
}

// The sort value is stored under the hold, which is released before the list is drawn.
bool AOBJECT_SORTPLUGX::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (!commandready()) return true;
  {
    COREHOLD hold;
    AOBJECT::setvalue(value, origin, source);
  }
  pageops().draw(DRAW_PLUGINLIST, 0, source);
  return true;
}
