// Link buttons, the channel-wide automation state, the walk over a channel's automation
// modes and the trace name of an object.
#include "objects/links.h"

#include <atomic>
#include <cstring>
#include <string_view>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/astring.h"
#include "core/aobject.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/keys.h"
#include "objects/consolestate.h"
#include "objects/meterlists.h"
#include "objects/mirror.h"

namespace {

AOBJECT* objectat(int type, int i1 = 0, int i2 = 0) {
  if (thecore == nullptr || i1 < 0 || i2 < 0) return nullptr;
  return thecore->getobject(type, i1, i2);
}

// ---- Link buttons ----

// Which indices address the partner.
enum LINKINDEX : uint8_t {
  AT_NONE,     // the partner's first object
  AT_PARENT,   // the button's parent's index
  AT_OWN,      // the button's own index
  AT_STRIP,    // recorder section (grandparent) and strip (owning channel)
  AT_SIBLING,  // the partner member of the button's own parent
  AT_ERGO,     // the parent's index, plus 4 while MONLOWER/KORVO is on
};

// What the button does to its partner.
enum LINKACTION : uint8_t {
  DO_PRESS,       // press on down, release on up
  DO_CHANGE,      // change(down)
  DO_MACHXPT,     // machine page cross-point keys (presses only)
  DO_MACHSELECT,  // the parent's machine becomes the current one
  DO_MACHBOX,     // the button's own machine becomes the current one
  DO_MACHCHASE,   // chase of the current machine toggles (presses only)
};

constexpr int NOPARTNER = -1;

struct LINKRULE {
  int button;   // dictionary type of the button
  int partner;  // dictionary type of the partner, NOPARTNER for the rules without one
  LINKINDEX index;
  LINKACTION action;
};

// A rule from the button's slash path and the partner's (for AT_SIBLING the partner's
// keyword below the button's parent; empty for no partner).
consteval LINKRULE linkrule(std::string_view button, std::string_view partner, LINKINDEX index,
                            LINKACTION action) {
  const int type = typeofpath(button);
  int other = NOPARTNER;
  if (index == AT_SIBLING) {
    other = typeofchild(OBJTYPE_ROWS[type].parent, partner);
  } else if (!partner.empty()) {
    other = typeofpath(partner);
  }
  return {type, other, index, action};
}

constexpr LINKRULE linkrules[] = {
    linkrule("ORV/CHAN/SELXLED", "ORV/CHAN/SEL", AT_STRIP, DO_PRESS),
    linkrule("XPORT/CONTROLROOM/LED", "XPORT/CONTROLROOM/KEY", AT_PARENT, DO_CHANGE),
    linkrule("XPORT/REF/SPKLED", "XPORT/REF/SPEAKERS", AT_OWN, DO_PRESS),
    linkrule("XPORT/KEYPAD/LED", "XPORT/KEYPAD/KEY", AT_OWN, DO_CHANGE),
    linkrule("ANCIL/UPPER/LIBRARY/LED", "ANCIL/UPPER/LIBRARY/KEY", AT_PARENT, DO_CHANGE),
    linkrule("ANCIL/UPPER/MACRO/LED", "ANCIL/UPPER/MACRO/KEY", AT_PARENT, DO_CHANGE),
    linkrule("ANCIL/LOWER/CTRL/LED", "ANCIL/LOWER/CTRL/KEY", AT_OWN, DO_CHANGE),
    linkrule("ANCIL/LOWER/LOCATE/LED", "ANCIL/LOWER/LOCATE/KEY", AT_OWN, DO_CHANGE),
    linkrule("MONLOWER/UNDOLED", "MONLOWER/UNDO", AT_NONE, DO_CHANGE),
    linkrule("MONLOWER/REDOLED", "MONLOWER/REDO", AT_NONE, DO_CHANGE),
    linkrule("MONLOWER/RECALL/LED", "MONLOWER/RECALL/TRANS", AT_NONE, DO_PRESS),
    linkrule("MONLOWER/ERGO/LED", "MONLOWER/ERGO/SEL", AT_ERGO, DO_CHANGE),
    linkrule("MONLOWER/GROUP/SUBLED", "MONLOWER/GROUP/SUB", AT_NONE, DO_PRESS),
    linkrule("MONLOWER/ORV/LED", "KEY", AT_SIBLING, DO_CHANGE),
    linkrule("MONLOWER/MODIF/LED", "KEY", AT_SIBLING, DO_CHANGE),
    linkrule("MONLOWER/MEMORY/LED", "KEY", AT_SIBLING, DO_PRESS),
    linkrule("MACHINEPAGE/TABLEDS", "MACHINEPAGE/TABKEYS", AT_OWN, DO_CHANGE),
    linkrule("MACHINEPAGE/XPTLEDS", "MACHINEPAGE/MACHINES/XPORT", AT_NONE, DO_MACHXPT),
    linkrule("MACHINEPAGE/MACHINES/INDEX", "", AT_NONE, DO_MACHSELECT),
    linkrule("MACHINEPAGE/MACHINES/TIMECODE", "", AT_NONE, DO_MACHSELECT),
    linkrule("MACHINEPAGE/MACHINES/TCTYPE", "", AT_NONE, DO_MACHSELECT),
    linkrule("MACHINEPAGE/MACHINES/INDIC", "", AT_NONE, DO_MACHSELECT),
    linkrule("MACHINEPAGE/BOXLEDS", "", AT_NONE, DO_MACHBOX),
    linkrule("MACHINEPAGE/CHASEBTN", "MACHINEPAGE/MACHINES/CHASE", AT_NONE, DO_MACHCHASE),
};
constexpr int LINKRULE_COUNT = sizeof linkrules / sizeof linkrules[0];

// The code a machine-page cross-point key of index 0..4 gives the current machine's XPORT.
constexpr int32_t xptcodes[] = {8, 16, 0, 1, 2};
constexpr int XPT_ACTIVE = 6;     // makes the current machine active
constexpr int XPT_TRANSPORT = 10; // presses the transport key of the same index

constexpr int KORVO = typeofpath("MONLOWER/KORVO");
constexpr int MACHACTIVE = typeofpath("MACHINEPAGE/MACHINES/ACTIVE");
constexpr int TRANSPORTKEY = typeofpath("XPORT/CTRL/KEY");

int indexof(const AOBJECT* object) { return object != nullptr ? object->index : -1; }

// The partner of rule r for the button; null when it does not exist.
AOBJECT* partnerof(int r, AOBJECT* button) {
  const int partner = linkrules[r].partner;
  switch (linkrules[r].index) {
    case AT_NONE: return objectat(partner);
    case AT_PARENT: return objectat(partner, indexof(button->parent));
    case AT_OWN: return objectat(partner, button->index);
    case AT_STRIP: {
      AOBJECT* section = button->parent != nullptr ? button->parent->parent : nullptr;
      return objectat(partner, indexof(section), indexof(ownerchannel(button)));
    }
    case AT_SIBLING: {
      AOBJECT* parent = button->parent;
      if (parent == nullptr || parent->type != objtype(partner).parent) return nullptr;
      return parent->member(objtype(partner).slot, 0);
    }
    case AT_ERGO: {
      AOBJECT* korvo = objectat(KORVO);
      const int plus = korvo != nullptr && korvo->getvalue() != 0 ? 4 : 0;
      const int i = indexof(button->parent);
      return i < 0 ? nullptr : objectat(partner, i + plus);
    }
  }
  return nullptr;
}

void pressorrelease(AOBJECT* partner, int down, CHANGE_SOURCE source) {
  if (partner == nullptr) return;
  if (down == 1) {
    partner->press(source);
  } else {
    partner->release(source);
  }
}

// Makes machine m the current one of the machine page when it is not; each change counts.
void selectmachine(int m) {
  if (m < 0 || m == consolestate.machine[MACHINE_CURRENT]) return;
  consolestate.machine[MACHINE_CURRENT] = m;
  std::atomic_ref<int32_t>(consolestate.machine[MACHINE_CHANGES])
      .fetch_add(1, std::memory_order_acq_rel);
}

void forcechange(AOBJECT* object, int32_t value, CHANGE_SOURCE source) {
  if (object == nullptr) return;
  forceupdate(object);
  object->change(value, source);
}

void machinexpt(AOBJECT* button, int down, CHANGE_SOURCE source, int r) {
  if (down != 1) return;
  const int i = button->index;
  const int current = consolestate.machine[MACHINE_CURRENT];
  if (i >= 0 && i < static_cast<int>(sizeof xptcodes / sizeof xptcodes[0])) {
    forcechange(objectat(linkrules[r].partner, current), xptcodes[i], source);
  } else if (i == XPT_ACTIVE) {
    forcechange(objectat(MACHACTIVE, current), 1, source);
  } else if (i == XPT_TRANSPORT) {
    if (AOBJECT* key = objectat(TRANSPORTKEY, i)) key->press(source);
  }
}

}  // namespace

void AOBJECT_LINKBTN::forwardpress(int down, CHANGE_SOURCE source) {
  int r = 0;
  while (r < LINKRULE_COUNT && linkrules[r].button != type) r++;
  if (r == LINKRULE_COUNT) return;
  switch (linkrules[r].action) {
    case DO_PRESS: pressorrelease(partnerof(r, this), down, source); break;
    case DO_CHANGE:
      if (AOBJECT* partner = partnerof(r, this)) partner->change(down, source);
      break;
    case DO_MACHXPT: machinexpt(this, down, source, r); break;
    case DO_MACHSELECT: selectmachine(indexof(parent)); break;
    case DO_MACHBOX: selectmachine(index); break;
    case DO_MACHCHASE:
      if (down == 1) {
        AOBJECT* chase = objectat(linkrules[r].partner, consolestate.machine[MACHINE_CURRENT]);
        if (chase != nullptr) chase->change(chase->getvalue() != 0 ? 0 : 1, SRC_UI);
      }
      break;
  }
}

// ---- Channel automation ----

namespace {

AOBJECT* rolemember(const AOBJECT_CHAN* channel, int role, int i = 0) {
  if (role < 0 || role >= CHANROLE_COUNT || channel->roles[role] < 0) return nullptr;
  return channel->member(channel->roles[role], i);
}

int32_t valueof(AOBJECT* object) { return object != nullptr ? object->getvalue() : 0; }

// The dictionary types of the channel groups that the walk steps through.
struct WALKTYPES {
  int dyn = typeofpath("MIX/CHAN/DYN");
  int auxsend = typeofpath("MIX/CHAN/AUXSEND");
  int field = typeofpath("MIX/CHAN/FIELD");
  int selectdest = typeofpath("SELECT/AUXSEND/DEST");
};
constexpr WALKTYPES walktypes{};

int dictionarycount(int type) {
  return thecore != nullptr ? thecore->countobjects(type) : 0;
}

// One group of the walk: its filter role, its summary entry and how many items it has.
struct WALKGROUP {
  int role;
  int summary;
};
constexpr WALKGROUP walkgroups[] = {
    {ROLE_EQBAND_GAIN - 7, AUTOSUMMARY_EQ},  // 27: EQON's role
    {ROLE_DYN_ON, AUTOSUMMARY_DYN},
    {ROLE_AUXSEND_ON, AUTOSUMMARY_AUX},
    {ROLE_LEVEL, AUTOSUMMARY_FADER},
    {ROLE_LEVEL, AUTOSUMMARY_FADER},
    {ROLE_FIELD_ON, AUTOSUMMARY_FIELD},
    {ROLE_AUTOMATE + 40, AUTOSUMMARY_AUTOMATE},  // 95: only the all-groups filter
};
constexpr int WALKGROUP_COUNT = sizeof walkgroups / sizeof walkgroups[0];
static_assert(ROLE_EQBAND_GAIN - 7 == ROLE_EQON && ROLE_EQON == 27);
static_assert(ROLE_DYN_ON == 41 && ROLE_AUXSEND_ON == 46 && ROLE_LEVEL == 13);
static_assert(ROLE_FIELD_ON == 15 && ROLE_AUTOMATE + 40 == AUTOFILTER_ALL);

int groupcount(int g) {
  const WALKTYPES& t = walktypes;
  switch (g) {
    case 1: return dictionarycount(t.dyn);
    case 2: return dictionarycount(t.auxsend);
    case 5: return dictionarycount(t.field);
    default: return g < WALKGROUP_COUNT ? 1 : 0;
  }
}

// The automation mode of item q of group g of the channel; AUTOMODE_INVALID (8) when the
// channel lacks it.
int32_t itemmode(AOBJECT_CHAN* c, int g, int q) {
  switch (g) {
    case 0: {
      AOBJECT* eqon = chanmember(c, ROLE_EQON);
      if (changroupcount(c, ROLE_EQBAND) > 0 && valueof(chanmember(c, ROLE_EQEXIST)) != 0 &&
          eqon != nullptr) {
        return eqon->automode;
      }
      return AUTOMODE_INVALID;
    }
    case 1: {
      AOBJECT* on = channested(c, ROLE_DYN_ON, q);
      if (on != nullptr && valueof(rolemember(c, ROLE_DYNEXIST, q)) != 0) return on->automode;
      return AUTOMODE_INVALID;
    }
    case 2: {
      AOBJECT* on = channested(c, ROLE_AUXSEND_ON, q);
      if (on == nullptr || valueof(chanmember(c, ROLE_AUXEXIST)) == 0) return AUTOMODE_INVALID;
      AOBJECT* dest = objectat(walktypes.selectdest, q);
      if (dest == nullptr || dest->gettext().isempty()) return AUTOMODE_INVALID;
      return on->automode;
    }
    case 3: {
      AOBJECT* level = chanmember(c, ROLE_LEVEL);
      return level != nullptr ? level->automode : AUTOMODE_INVALID;
    }
    case 4: {
      AOBJECT* on = chanmember(c, ROLE_ON);
      return on != nullptr && c->chantype() == CHANTYPE_CHANNEL ? on->automode
                                                               : AUTOMODE_INVALID;
    }
    case 5: {
      AOBJECT* on = channested(c, ROLE_FIELD_ON, q);
      AOBJECT* fieldtype = channested(c, ROLE_FIELD_TYPE, q);
      if (on == nullptr || valueof(chanmember(c, ROLE_FLDEXIST)) == 0 ||
          valueof(fieldtype) == 14) {
        return AUTOMODE_INVALID;
      }
      return on->automode;
    }
    case 6: {
      AOBJECT* automate = chanmember(c, ROLE_AUTOMATE);
      return automate != nullptr ? automate->getvalue() : AUTOMODE_INVALID;
    }
    default: return AUTOMODE_INVALID;
  }
}

}  // namespace

void AOBJECT_CHAN::setautomate(int mode, int, int, CHANGE_SOURCE source) {
  if (mode == AUTOMODE_ISOLATE) mode = AUTOMODE_OFF;
  AOBJECT* automate = chanmember(this, ROLE_AUTOMATE);
  if (automate != nullptr) {
    forceupdate(automate);
    automate->change(mode, source);
  }
  consolestate.refreshleds();
}

bool AOBJECT_CHAN::nextautomode(int& g, int& q, int& n, int& m, int filter, int* summary) {
  if (g < 0) {
    g = -1;
    q = 0;
    n = 0;
    m = AUTOMODE_INVALID;
    if (summary != nullptr) {
      for (int i = 0; i < AUTOSUMMARY_COUNT; i++) summary[i] = AUTOMODE_INVALID;
    }
  }
  bool rejected = false;
  for (;;) {
    if (!rejected) q++;
    if (rejected || q >= n) {
      g++;
      q = 0;
    }
    rejected = false;
    n = g < WALKGROUP_COUNT ? groupcount(g) : 0;
    if (n == 0) return false;
    const int32_t mode = itemmode(this, g, q);
    if (mode != AUTOMODE_INVALID && summary != nullptr) {
      int& entry = summary[walkgroups[g].summary];
      if (entry == AUTOMODE_INVALID) {
        entry = mode;
      } else if (entry != mode) {
        entry = AUTOMODE_MIXED;
      }
    }
    if (filter != AUTOFILTER_ALL && filter != walkgroups[g].role) {
      rejected = true;
      continue;
    }
    if (mode != AUTOMODE_INVALID && mode != m) {
      m = mode;
      return true;
    }
  }
}

// ---- Trace names ----

ASTRING AOBJECT::tracename() const {
  char buffer[4096];
  return ASTRING(longname(buffer, sizeof buffer));
}
