// Bodies of the special keys, whose whole behaviour is their setter: the post-panel and
// ZEMBO buttons and wheels (jog data to the engine), the bank choice MONLOWER/SETBAME, the
// remote channel lock, the DOVRA row selection and wake, and the QUARN event control.
#include "behaviour/keywalk.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/keys.h"

using namespace keywalk;

namespace {

struct SPECIALTYPES {
  int hkilpost4 = typeofpath("HKILPANEL/POST4/BUTTON");
  int hkilpost8 = typeofpath("HKILPANEL/POST8/BUTTON");
  int hkilpostc = typeofpath("HKILPANEL/POSTC/BUTTON");
  int hkilcustom = typeofpath("HKILPANEL/CUSTOM/BUTTON");
  int hkilextend = typeofpath("HKILPANEL/EXTEND/BUTTON");
  int zembobutton = typeofpath("POSTPANEL/ZEMBO/BUTTON");
  int zembolwheel = typeofpath("POSTPANEL/ZEMBO/LWHEEL");
  int zemborwheel = typeofpath("POSTPANEL/ZEMBO/RWHEEL");
  int zemboxbutton = typeofpath("POSTPANEL/ZEMBO/XBUTTON");
  int zembopage = typeofpath("POSTPANEL/ZEMBO/PAGENO");
  int bame = typeofpath("MONLOWER/BAME");
  int orvseltype = typeofpath("ORV/SELTYPE");
  int chnum = typeofpath("SELECT/CHNUM");
  int groupon = typeofpath("MONLOWER/GROUP/ON");
};
constexpr SPECIALTYPES specialtypes{};

constexpr int POST8SHIFT_ELEMENT = 6;  // the POST4 button that shifts the POST8 codes
constexpr int ROWACTION_GROUP = 3;     // DOVRA row action: the channel's EQ joins or leaves

bool hkilbutton(int type) {
  const SPECIALTYPES& t = specialtypes;
  return type == t.hkilpost4 || type == t.hkilpost8 || type == t.hkilpostc ||
         type == t.hkilcustom || type == t.hkilextend;
}

// The engine's jog call, nothing while no engine is attached. Console lock held.
void jog(int page, int code, int control) {
  ENGINE_IFACE* engine = thecore != nullptr ? thecore->engine.load() : nullptr;
  if (engine != nullptr) engine->jog(page, code, control);
}

}  // namespace

bool AOBJECT_ZEMBOEDBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  const SPECIALTYPES& t = specialtypes;
  CONSOLESTATE& cs = consolestate;
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  if (type == t.hkilpost4 && parent != nullptr && parent->index == POST8SHIFT_ELEMENT) {
    cs.post8offset = value != 0 ? 1 : 0;
  }
  if (value == 0) {
    cs.postbutton = nullptr;
    return false;
  }
  const int page = valueof(object(t.zembopage));
  if (hkilbutton(type)) {
    cs.postbutton = this;
    jog(page, cs.postbuttoncode() + 1, 0);
  } else if (type == t.zembobutton) {
    cs.postbutton = this;
    jog(page, value, 0);
  } else if (type == t.zembolwheel) {
    if (!cs.wheelpress) jog(page, value, 1);
  } else if (type == t.zemborwheel) {
    if (!cs.wheelpress) jog(page, value, 2);
  } else if (type == t.zemboxbutton) {
    cs.postbutton = this;
  }
  return false;
}

bool AOBJECT_SETBAME::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  const SPECIALTYPES& t = specialtypes;
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  // The BAME elements through their setter: their bank step does not run.
  const int bames = countof(t.bame);
  for (int i = 0; i < bames; i++) {
    if (AOBJECT* b = object(t.bame, i)) b->setvalue(i == value - 1 ? 1 : 0, CHANGE_ORIGIN(1), source);
  }
  if (AOBJECT* seltype = object(t.orvseltype, 0)) seltype->setvalue(value, CHANGE_ORIGIN(1), source);
  if (workingconfig.zembo != 0) {
    if (AOBJECT* seltype = object(t.orvseltype, 1)) seltype->setvalue(value, CHANGE_ORIGIN(1), source);
  }
  return false;
}

bool AOBJECT_LOCKSEL::setvalue(int32_t, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  if (AOBJECT* chnum = object(specialtypes.chnum)) chnum->press(source);
  return false;
}

bool AOBJECT_DOVRAROW::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  const int number = value / 10000;
  const int chantype = value % 10000 / 100;
  const int action = value % 100;
  if (action != ROWACTION_GROUP || cs.latchedtype() != specialtypes.groupon) return false;
  cs.setgroupmode(ROLE_EQON);
  if (AOBJECT* eqon = chanmember(cs.channel(chantype, number), ROLE_EQON)) cs.groupobjects(eqon);
  cs.refreshleds();
  return false;
}

bool AOBJECT_REMWAKE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  if (source != SRC_UI) consolestate.requestwake();
  return false;
}

bool AOBJECT_QUARNCTRL::setvalue(int32_t value, CHANGE_ORIGIN, CHANGE_SOURCE) {
  if (value <= 0) return false;
  // The engine ring's producers are serialised by the console lock: the ring takes one
  // writer at a time, and this key's events are written beside the setters' own (which
  // hold the lock) from the panel's and the window's threads.
  COREHOLD hold;
  for (SUBOBJECT* b = subobjects; b != nullptr; b = AOBJECT::nextsubobject(b)) {
    if (b->kind == SUBOBJ_ENGINE_INT) static_cast<SUBOBJECT_ENGINE_INT*>(b)->eventout(value - 1);
  }
  return false;
}
