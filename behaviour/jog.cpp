// Body of the post panel's jog wheel (POSTPANEL/JOG/WHEEL): with a post key held its clicks
// press the key group's step keys, with a ZEMBO button held they press the wheel keys and
// send jog events to the engine, with the bank key held they slide the post strips; turned
// freely it moves the engine's jog position.
#include <algorithm>
#include <cstdint>

#include "core/aobject.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/consolestate.h"
#include "objects/knobs.h"
#include "objects/mirror.h"
#include "objects/pots.h"

namespace {

struct JOGTYPES {
  int posn = typeofpath("POSTPANEL/JOG/POSN");
  int group0 = typeofpath("POSTPANEL/GROUP0");
  int seltype = typeofpath("POSTPANEL/GROUP0/SELTYPE");
  int selno = typeofpath("POSTPANEL/GROUP0/SELNO");
  int bankkey = typeofpath("POSTPANEL/GROUP4/KEY");
  int button = typeofpath("POSTPANEL/ZEMBO/BUTTON");
  int xbutton = typeofpath("POSTPANEL/ZEMBO/XBUTTON");
  int lwheel = typeofpath("POSTPANEL/ZEMBO/LWHEEL");
  int rwheel = typeofpath("POSTPANEL/ZEMBO/RWHEEL");
  int xlwheel = typeofpath("POSTPANEL/ZEMBO/XLWHEEL");
  int xrwheel = typeofpath("POSTPANEL/ZEMBO/XRWHEEL");
  int pageno = typeofpath("POSTPANEL/ZEMBO/PAGENO");
  // The keys of the post groups whose clicks press their step keys (GROUP4 slides the bank,
  // a GROUPF key counts as no post key).
  int postkeys[14] = {
      typeofpath("POSTPANEL/GROUP0/KEY"), typeofpath("POSTPANEL/GROUP1/KEY"),
      typeofpath("POSTPANEL/GROUP2/KEY"), typeofpath("POSTPANEL/GROUP3/KEY"),
      typeofpath("POSTPANEL/GROUP5/KEY"), typeofpath("POSTPANEL/GROUP6/KEY"),
      typeofpath("POSTPANEL/GROUP7/KEY"), typeofpath("POSTPANEL/GROUP8/KEY"),
      typeofpath("POSTPANEL/GROUP9/KEY"), typeofpath("POSTPANEL/GROUPA/KEY"),
      typeofpath("POSTPANEL/GROUPB/KEY"), typeofpath("POSTPANEL/GROUPC/KEY"),
      typeofpath("POSTPANEL/GROUPD/KEY"), typeofpath("POSTPANEL/GROUPE/KEY")};
};
constexpr JOGTYPES jogtypes{};

// Engine file kind whose post keys count only with a bound plug-in host binding.
constexpr int ENGINEFILE_PMX = 3;
// Jog event directions.
constexpr int JOG_FORWARD = 1;
constexpr int JOG_BACKWARD = 2;

AOBJECT* object(int type, int i1 = 0, int i2 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
}
int32_t valueof(AOBJECT* o) { return o != nullptr ? o->getvalue() : 0; }

// Key m of the group of key `key` (the step keys are 3 backwards and 4 forwards).
AOBJECT* groupkey(AOBJECT* key, int m) {
  if (key == nullptr || key->parent == nullptr) return nullptr;
  return key->parent->member(objtype(key->type).slot, m);
}

bool quarnbound(AOBJECT* key) {
  if (key == nullptr) return false;
  for (SUBOBJECT* b = key->subobjects; b != nullptr; b = AOBJECT::nextsubobject(b)) {
    if (SUBOBJECT_QUARN* q = toquarn(b); q != nullptr && q->boundindex >= 0) return true;
  }
  return false;
}

// The held post key whose clicks press its group's step keys, null when none counts.
AOBJECT* heldpostkey() {
  AOBJECT* key = consolestate.postkey;
  if (key == nullptr) return nullptr;
  const bool post = std::find(std::begin(jogtypes.postkeys), std::end(jogtypes.postkeys),
                              key->type) != std::end(jogtypes.postkeys);
  if (!post) return nullptr;
  if (workingconfig.enginefilekind == ENGINEFILE_PMX &&
      !quarnbound(groupkey(key, 3)) && !quarnbound(groupkey(key, 4))) {
    return nullptr;
  }
  return key;
}

// What a click does with a ZEMBO button held.
struct WHEELKEYS {
  AOBJECT* backward = nullptr;
  AOBJECT* forward = nullptr;
  int32_t given = 0;
  bool jog = false;
};

WHEELKEYS wheelkeys(AOBJECT* button) {
  const JOGTYPES& t = jogtypes;
  if (button->type == t.button || button->type == t.xbutton) {
    return {object(t.rwheel, button->index), object(t.lwheel, button->index), button->getvalue(),
            button->type == t.button};
  }
  return {object(t.xrwheel), object(t.xlwheel), consolestate.postbuttoncode() + 1, true};
}

// The wheel keys' own setter sends a jog when they are set from outside (a panel or a
// graphic console pressing them); pressed here by a click, the wheel sends the one jog its
// table gives itself (none for an XBUTTON), so the key's own jog is held back. Without that
// an XBUTTON click would jog after all and a BUTTON click would jog twice.
void presswheelkey(AOBJECT* key, int32_t value) {
  if (key == nullptr) return;
  forceupdate(key);
  consolestate.wheelpress = true;
  key->change(value, SRC_UI);
  consolestate.wheelpress = false;
}

}  // namespace

bool AOBJECT_JOGKNOB::setvalue(int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  const JOGTYPES& t = jogtypes;
  CONSOLESTATE& cs = consolestate;
  const int32_t centre = range / 2;
  const int32_t d = v - position;

  AOBJECT* postkey = cs.postkey;
  if (postkey != nullptr && postkey->type == t.bankkey) {
    if (postkey->index == 0 && valueof(postfollowkey()) != 0) {
      const int k = d >= jogrest ? 1 : d <= -jogrest ? -1 : 0;
      if (k != 0) {
        v = position = centre;
        cs.postoffset = std::clamp(cs.postoffset - k, 0, POSTOFFSET_MAX);
        const int strips = thecore != nullptr ? thecore->countobjects(t.group0) : 0;
        for (int i = 0; i < strips; i++) {
          if (AOBJECT* selno = object(t.selno, i)) selno->change(cs.postoffset + i, SRC_UI);
          if (AOBJECT* seltype = object(t.seltype, i)) seltype->change(0, SRC_UI);
        }
        cs.refreshworkstrips();
      }
    }
    AOBJECT::setvalue(v, origin, source);
    return true;
  }

  AOBJECT* key = heldpostkey();
  AOBJECT* button = key == nullptr ? cs.postbutton : nullptr;
  int click = 0;
  if (key != nullptr || button != nullptr) {
    click = d >= jogrest ? 1 : d <= -jogrest ? -1 : 0;
    if (click != 0) v = position = centre;
  } else {
    v = position = centre;
  }
  AOBJECT::setvalue(v, origin, source);

  if (key != nullptr) {
    if (click != 0) presswheelkey(groupkey(key, click < 0 ? 3 : 4), 1);
    return true;
  }
  if (button != nullptr) {
    if (click == 0) return true;
    const WHEELKEYS w = wheelkeys(button);
    AOBJECT* target = click < 0 ? w.backward : w.forward;
    if (target == nullptr) return true;
    presswheelkey(target, w.given);
    ENGINE_IFACE* engine = thecore != nullptr ? thecore->engine.load() : nullptr;
    if (w.jog && engine != nullptr) {
      engine->jog(valueof(object(t.pageno)), w.given, click > 0 ? JOG_FORWARD : JOG_BACKWARD);
    }
    return true;
  }
  if (AOBJECT* posn = object(t.posn)) {
    posn->storevalue(posn->getvalue() - d);
    posn->notifyvalue(source);
  }
  return true;
}
