// Bodies of the scene members: the channel side (RECALL, ISOLATE, FADING/PANNING and
// FADETIME/PANTIME of a channel's SCENE section) copying itself to the SELECT/SCENE buttons,
// the buttons forwarding to the selected channel, their mode-memory capture and recall, and
// the paste filter of the selective copy.
#include "behaviour/keywalk.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/meterlists.h"
#include "objects/modememory.h"
#include "objects/scenes.h"

using namespace keywalk;

namespace {

struct SCENETYPES {
  int selrecall = typeofpath("SELECT/SCENE/RECALL");
  int selisolate = typeofpath("SELECT/SCENE/ISOLATE");
  int selfading = typeofpath("SELECT/SCENE/FADING");
  int selpanning = typeofpath("SELECT/SCENE/PANNING");
  int selfadetime = typeofpath("SELECT/SCENE/FADETIME");
  int selpantime = typeofpath("SELECT/SCENE/PANTIME");
  int selftimesel = typeofpath("SELECT/SCENE/FTIMESEL");
  int orvorchan = typeofpath("SCENEPAGE/ORVORCHAN");
  int store = typeofpath("SCENEPAGE/STORE");
};
const SCENETYPES& scenetypes() {
  static const SCENETYPES t;
  return t;
}

// SCENEPAGE/ORVORCHAN element e reads non-zero.
bool orvorchan(int e) { return valueof(object(scenetypes().orvorchan, e)) != 0; }

// The owner channel when it is the selected channel; null otherwise.
AOBJECT_SCHAN* selectedowner(AOBJECT* member) {
  AOBJECT_SCHAN* sel = consolestate.selectedchannel();
  return sel != nullptr && ownerchannel(member) == sel ? sel : nullptr;
}

// The role of the channel member a SELECT/SCENE button stands for, and the element.
struct MEMBERREF {
  int role = -1;
  int index = 0;
};
MEMBERREF selmember(const AOBJECT* button) {
  const SCENETYPES& t = scenetypes();
  const int type = button->type;
  if (type == t.selrecall) return {ROLE_SCENE_RECALL, button->index};
  if (type == t.selisolate) return {ROLE_SCENE_ISOLATE, button->index};
  if (type == t.selfading) return {ROLE_SCENE_FADING, 0};
  if (type == t.selpanning) return {ROLE_SCENE_PANNING, 0};
  if (type == t.selfadetime) return {ROLE_SCENE_FADETIME, 0};
  if (type == t.selpantime) return {ROLE_SCENE_PANTIME, 0};
  return {};
}

// The channel's member of the role (element `index`), null when the channel has no SCENE
// section or no such member.
AOBJECT* scenemember(AOBJECT* channel, MEMBERREF ref) {
  auto* chan = dynamic_cast<AOBJECT_CHAN*>(channel);
  if (chan == nullptr || ref.role < 0) return nullptr;
  AOBJECT* first = channested(chan, ref.role, 0);
  return ref.index == 0 ? first : sibling(first, ref.index);
}

// The channel side: the screen mark (any member changed from a screen leaves the recall
// settings unsaved), the base setter, then the copy to the button when the origin
// propagates and the owner is the selected channel.
bool channelside(AOBJECT* member, int role, int32_t value, CHANGE_ORIGIN origin,
                 CHANGE_SOURCE source) {
  COREHOLD hold;
  const SCENETYPES& t = scenetypes();
  AOBJECT* ch = ownerchannel(member);
  if (source == SRC_UI && value != member->getvalue()) {
    consolestate.modified = 1;
    if (AOBJECT* store = object(t.store)) store->setviewstate(SRC_UI, 2);
  }
  const bool chanview = orvorchan(1);  // read before the base setter
  member->AOBJECT::setvalue(value, origin, source);
  if (!origin.propagates() || selectedowner(member) == nullptr) return true;
  const CHANGE_ORIGIN copied = origin.usemx(ch);
  auto* chan = static_cast<AOBJECT_CHAN*>(ch);
  auto sits = [&](int slotrole) { return channested(chan, slotrole, 0) == member; };
  AOBJECT* target = nullptr;
  int32_t lit = 1;
  switch (role) {
    case ROLE_SCENE_RECALL:
    case ROLE_SCENE_ISOLATE:
      if (!chanview) return true;
      target = object(role == ROLE_SCENE_RECALL ? t.selrecall : t.selisolate, member->index);
      break;
    case ROLE_SCENE_FADING:
      if (orvorchan(0)) return true;
      target = object(sits(ROLE_SCENE_FADING) ? t.selfading : t.selpanning);
      break;
    default:  // FADETIME or PANTIME
      if (orvorchan(0)) return true;
      target = object(sits(ROLE_SCENE_FADETIME) ? t.selfadetime : t.selpantime);
      lit = chanview ? 1 : 2;
      break;
  }
  if (target == nullptr) return true;
  target->setvalue(value, copied, source);
  target->setviewstate(source, target->getvalue() != 0 ? lit : 0);
  if (role == ROLE_SCENE_FADETIME || role == ROLE_SCENE_PANTIME) {
    if (AOBJECT* sel = object(t.selftimesel, member->index)) sel->refreshviews(source, false);
  }
  return true;
}

// The SELECT side: the base setter (false when unchanged), then the selected channel's
// member while the buttons show the channel and the origin did not come through one.
bool selectside(AOBJECT* button, int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  if (!button->AOBJECT::setvalue(value, origin, source)) return false;
  const CHANGE_ORIGIN forwarded = origin.nopropagate();
  if (orvorchan(0) || !origin.notviachannel()) return true;
  if (AOBJECT* m = scenemember(consolestate.selectedchannel(), selmember(button))) {
    m->setvalue(value, forwarded, source);
  }
  return true;
}

// Records the selected channel's member (channel view) or the button itself.
bool selectcapture(AOBJECT* button) {
  if (consolestate.membit < 0 || consolestate.membit > 3) return false;
  if (orvorchan(1)) {
    if (AOBJECT* m = scenemember(consolestate.selectedchannel(), selmember(button))) {
      button->AOBJECT::capturemode(1, true, m);
    }
  } else {
    button->AOBJECT::capturemode(1, false, nullptr);
  }
  return true;
}

bool selectoperate(AOBJECT* button, int32_t value, CHANGE_SOURCE source) {
  if (button->capturemode(1, false, nullptr)) return true;
  return button->change(value, source);
}

void selectrecall(AOBJECT* button, AOBJECT* channel, int32_t value) {
  if (AOBJECT* m = scenemember(channel, selmember(button))) m->change(value, SRC_UI);
}

}  // namespace

// ---- Channel side ----

bool AOBJECT_CHNSCENEREC::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return channelside(this, ROLE_SCENE_RECALL, value, origin, source);
}
bool AOBJECT_CHNSCENEISO::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return channelside(this, ROLE_SCENE_ISOLATE, value, origin, source);
}
bool AOBJECT_CHNSCENEFADING::setvalue(int32_t value, CHANGE_ORIGIN origin,
                                      CHANGE_SOURCE source) {
  return channelside(this, ROLE_SCENE_FADING, value, origin, source);
}
bool AOBJECT_CHNSCENEFTIME::setvalue(int32_t value, CHANGE_ORIGIN origin,
                                     CHANGE_SOURCE source) {
  auto* chan = dynamic_cast<AOBJECT_CHAN*>(ownerchannel(this));
  const bool fade = chan != nullptr && channested(chan, ROLE_SCENE_FADETIME, 0) == this;
  return channelside(this, fade ? ROLE_SCENE_FADETIME : ROLE_SCENE_PANTIME, value, origin,
                     source);
}

// ---- SELECT side ----

bool AOBJECT_SELSCENEREC::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selectside(this, value, origin, source);
}
bool AOBJECT_SELSCENEISO::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selectside(this, value, origin, source);
}
bool AOBJECT_SELSCENEFADING::setvalue(int32_t value, CHANGE_ORIGIN origin,
                                      CHANGE_SOURCE source) {
  return selectside(this, value, origin, source);
}
bool AOBJECT_SELSCENEFTIME::setvalue(int32_t value, CHANGE_ORIGIN origin,
                                     CHANGE_SOURCE source) {
  return selectside(this, value, origin, source);
}

bool AOBJECT_SELSCENEPASTE::setvalue(int32_t value, CHANGE_ORIGIN origin,
                                     CHANGE_SOURCE source) {
  {
    COREHOLD hold;
    AOBJECT::setvalue(value, origin, source);
  }
  if (thecore != nullptr) thecore->showselectivepage();
  return true;
}

bool AOBJECT_SELSCENEREC::operate(int32_t value, CHANGE_SOURCE source) {
  return selectoperate(this, value, source);
}
bool AOBJECT_SELSCENEISO::operate(int32_t value, CHANGE_SOURCE source) {
  return selectoperate(this, value, source);
}
bool AOBJECT_SELSCENEFADING::operate(int32_t value, CHANGE_SOURCE source) {
  return selectoperate(this, value, source);
}
bool AOBJECT_SELSCENEFTSEL::operate(int32_t value, CHANGE_SOURCE source) {
  return selectoperate(this, value, source);
}

bool AOBJECT_SELSCENEREC::capturemode(int, bool, AOBJECT*) { return selectcapture(this); }
bool AOBJECT_SELSCENEISO::capturemode(int, bool, AOBJECT*) { return selectcapture(this); }
bool AOBJECT_SELSCENEFADING::capturemode(int, bool, AOBJECT*) { return selectcapture(this); }
bool AOBJECT_SELSCENEFTIME::capturemode(int, bool, AOBJECT*) { return selectcapture(this); }

bool AOBJECT_SELSCENEFTSEL::capturemode(int memoryset, bool markchannels,
                                        AOBJECT* valueobject) {
  if (consolestate.membit < 0 || consolestate.membit > 3) return false;
  const SCENETYPES& t = scenetypes();
  AOBJECT* target = object(index == 0 ? t.selfadetime : t.selpantime);
  if (target == nullptr) return true;
  return target->capturemode(memoryset, markchannels, valueobject);
}

void AOBJECT_SELSCENEREC::recall(AOBJECT* channel, int32_t value) {
  selectrecall(this, channel, value);
}
void AOBJECT_SELSCENEISO::recall(AOBJECT* channel, int32_t value) {
  selectrecall(this, channel, value);
}
void AOBJECT_SELSCENEFADING::recall(AOBJECT* channel, int32_t value) {
  selectrecall(this, channel, value);
}
void AOBJECT_SELSCENEFTIME::recall(AOBJECT* channel, int32_t value) {
  selectrecall(this, channel, value);
}
