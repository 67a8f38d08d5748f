// Bodies of the mic pre-amp members: a channel's MIC members and the hardware inputs they
// are patched to show the same settings, each change reaching the other side once. The
// origin's flag bit 0 (came through an input) stops a change from going back.
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/mirror.h"
#include "objects/spread.h"
#include "objects/spreadsteps.h"

namespace {

// One kind of mic pre-amp setting: the channel's role and the input's member (0: the input
// has none).
struct MICKIND {
  int role;
  int input;
};
constexpr MICKIND mickinds[] = {
    {ROLE_MIC_ANALGAIN, typeofpath("INPUT/CHAN/ANALGAIN")},
    {ROLE_MIC_IPHASE, typeofpath("INPUT/CHAN/IPHASE")},
    {ROLE_MIC_IPAD, typeofpath("INPUT/CHAN/IPAD")},
    {ROLE_MIC_OPAD, typeofpath("INPUT/CHAN/OPAD")},
    {ROLE_MIC_PHANTOM, typeofpath("INPUT/CHAN/PHANTOM")},
    {ROLE_MIC_PFL, typeofpath("INPUT/CHAN/PFL")},
    {ROLE_MIC_LINEIN, typeofpath("INPUT/CHAN/LINEIN")},
    {ROLE_MIC_PHLEVEL, typeofpath("INPUT/CHAN/PHLEVEL")},
    {ROLE_MIC_AGC, typeofpath("INPUT/CHAN/AGC")},
    {ROLE_MIC_SRCIND, 0},
    {ROLE_MIC_TRIM, 0},
    {ROLE_MIC_DELAY, 0},
    {ROLE_MIC_INAME, 0},
    {ROLE_MIC_CLIP, 0},
};
constexpr int INPUTCHAN = typeofpath("INPUT/CHAN");

// The kind of a channel's MIC member: the row whose role slot of the channel is the
// member's slot; null for a channel without the role (buses, auxes, masters).
const MICKIND* channelkind(const AOBJECT* member, const AOBJECT_CHAN* channel) {
  if (channel == nullptr || member->parent == nullptr || member->type <= 0 ||
      member->type >= OBJTYPE_COUNT) {
    return nullptr;
  }
  if (channel->roles[ROLE_MIC] < 0 || member->parent->parent != channel ||
      member->parent->type <= 0 || objtype(member->parent->type).slot != channel->roles[ROLE_MIC]) {
    return nullptr;
  }
  const int slot = objtype(member->type).slot;
  for (const MICKIND& k : mickinds) {
    if (channel->roles[k.role] >= 0 && channel->roles[k.role] == slot) return &k;
  }
  return nullptr;
}

// The kind of an input's member, by its type.
const MICKIND* inputkind(const AOBJECT* member) {
  for (const MICKIND& k : mickinds) {
    if (k.input != 0 && k.input == member->type) return &k;
  }
  return nullptr;
}

AOBJECT* inputchannel(int n) {
  return thecore != nullptr && n >= 0 ? thecore->getobject(INPUTCHAN, n) : nullptr;
}

}  // namespace

void spreadstep_micinput(const SPREADCALL& call) {
  if (call.kind != SPREAD_VALUE || (call.origin.flags & ORIGIN_MICPRE) != 0) return;
  AOBJECT* srcind = channested(call.channel, ROLE_MIC_SRCIND, 0);
  if (srcind == nullptr) return;
  const MICKIND* kind = channelkind(call.member, call.channel);
  if (kind == nullptr) return;
  AOBJECT* input = inputchannel(srcind->getvalue());
  if (input == nullptr) return;
  if (kind->role == ROLE_MIC_SRCIND) {
    copyinputtomic(call.channel, input);
  } else if (kind->input != 0) {
    if (AOBJECT* target = spreadmemberat(input, kind->input, nullptr, 0)) {
      target->setvalue(call.requested, call.copy, call.source);
    }
  }
}

bool AOBJECT_CHNMICPRE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channelkind(this, channel) == nullptr) {
    AOBJECT::setvalue(value, origin, source);
    return true;
  }
  return spreadvalue(this, *spreadrow(CLASS_CHNMICPRE), value, origin, source);
}

bool AOBJECT_CHNMICPRE::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channelkind(this, channel) == nullptr) {
    AOBJECT::setflag(flag, origin, source);
    return true;
  }
  return spreadflag(this, *spreadflagrow(CLASS_CHNMICPRE), flag, origin, source);
}

void AOBJECT_CHNMICPRE::recall(AOBJECT*, int32_t value) { change(value, SRC_UI); }

bool AOBJECT_INMICPRE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  const MICKIND* kind = inputkind(this);
  if (kind == nullptr || parent == nullptr || thecore == nullptr) return true;
  const int input = parent->index;
  const CHANGE_ORIGIN frominput = origin.viamicpre();
  const int channels = consolestate.channelcount(CHANTYPE_CHANNEL);
  for (int c = 0; c < channels; c++) {
    AOBJECT_SCHAN* channel = consolestate.channel(CHANTYPE_CHANNEL, c);
    if (channel == nullptr || channel == origin.channel) continue;
    AOBJECT* srcind = channested(channel, ROLE_MIC_SRCIND, 0);
    if (srcind == nullptr || srcind->getvalue() != input) continue;
    if (AOBJECT* target = channested(channel, kind->role, 0)) {
      target->setvalue(value, frominput, source);
    }
  }
  return true;
}
