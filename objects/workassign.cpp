// Work-strip assignment, the strip-assignment undo ring, held strips and inject.
#include "objects/workassign.h"

#include <vector>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/lamps.h"
#include "objects/consolestate.h"
#include "objects/mirror.h"
#include "objects/casts.h"

WORKASSIGNHOOKS workassignhooks;

namespace {

// Dictionary types used here.
struct ASSIGNTYPES {
  int workchan = typeofpath("WORK/CHAN");
  int orvchan = typeofpath("ORV/CHAN");
  int postgroup = typeofpath("POSTPANEL/GROUP0");
  int windoworigin = typeofpath("MIX/WINDOW/ORIGIN");
  int windowwidth = typeofpath("MIX/WINDOW/WIDTH");
  int undoled = typeofpath("MONLOWER/UNDOLED");
  int redoled = typeofpath("MONLOWER/REDOLED");
  int tmtr = typeofpath("PANEL/TMTR");
  int decaytime = typeofpath("ANCIL/UPPER/DECAYTIME");
};
constexpr ASSIGNTYPES assigntypes{};

// Element 0 of the object's member of that keyword; null when it has none.
AOBJECT* memberof(AOBJECT* object, const char* keyword) {
  if (object == nullptr) return nullptr;
  const int type = findobjtype(object->type, keyword);
  return type < 0 ? nullptr : object->member(objtype(type).slot, 0);
}

int32_t valueof(AOBJECT* object, const char* keyword, int32_t missing) {
  AOBJECT* m = memberof(object, keyword);
  return m != nullptr ? m->getvalue() : missing;
}

void setmember(AOBJECT* object, const char* keyword, int32_t value, CHANGE_SOURCE source) {
  if (AOBJECT* m = memberof(object, keyword)) m->change(value, source);
}

AOBJECT* getobject(int type, int i1 = 0, int i2 = 0) {
  if (thecore == nullptr) return nullptr;
  return thecore->getobject(type, i1, i2);
}

// Holds the console lock (when there is a core) for the whole of an operation: the undo
// ring, the next-strip counter and the strip fields of the console state change only under
// it, so operations on the behaviour, timer and engine threads never interleave their steps.
using STATEHOLD = COREHOLD;

AOBJECT* workstrip(int s) { return s < 0 ? nullptr : getobject(assigntypes.workchan, s); }

int workstripcount() {
  return thecore != nullptr ? thecore->countobjects(assigntypes.workchan) : 0;
}

void setled(int type, int32_t value) {
  if (AOBJECT* led = getobject(type)) led->change(value, SRC_UI);
}

// The next work strip from *position on whose HOLD is 0; *position becomes one past it.
// -1 (position at the strip count) when none remains.
int nextfreestrip(int* position) {
  const int n = workstripcount();
  for (; *position < n; (*position)++) {
    if (valueof(workstrip(*position), "HOLD", 0) == 0) return (*position)++;
  }
  return -1;
}

// One step of the ring, taken apart per strip and per window: for each strip and window the
// record of the step that describes it, or -1. The tables take as many strips as the
// console has, so a step may assign every strip.
struct UNDOSTEP {
  std::vector<int> strips;
  int windows[2] = {-1, -1};
  int widths[2] = {-1, -1};
  explicit UNDOSTEP(int n) : strips(n > 0 ? n : 0, -1) {}
  // Width records are collected too: the window setter pushes them, and an undo that skipped
  // them would leave the width the operator meant to take back.
  void remember(const UNDOREC& record, int i) {
    if (record.kind == 0) {
      if (record.index >= 0 && record.index < static_cast<int>(strips.size())) {
        strips[record.index] = i;
      }
    } else if (record.kind == 1 && (record.index == 0 || record.index == 1)) {
      windows[record.index] = i;
    } else if (record.kind == 2 && (record.index == 0 || record.index == 1)) {
      widths[record.index] = i;
    }
  }
};

// Puts a collected step back (forward false: the records' old side, for undo) or again
// (forward true: their new side, for redo): refused with the held strips flashing when the
// windows would hide a held channel; otherwise head := `head`, the windows and every strip
// of the step but injected ones take that side. Console lock held.
bool applyundostep(CONSOLESTATE& cs, const UNDOSTEP& step, int head, bool forward) {
  auto sidetype = [forward](const UNDOREC& r) { return forward ? r.newtype : r.oldtype; };
  auto sidenumber = [forward](const UNDOREC& r) { return forward ? r.newnumber : r.oldnumber; };
  int origin[2];
  int width[2];
  for (int w = 0; w < 2; w++) {
    origin[w] =
        step.windows[w] >= 0 ? sidenumber(cs.undoring[step.windows[w]]) : cs.windoworigin[w];
    width[w] = step.widths[w] >= 0 ? sidenumber(cs.undoring[step.widths[w]]) : cs.windowwidth[w];
  }
  if (!cs.flashholds(origin[0], width[0], origin[1], width[1])) return false;

  cs.undohead = head;
  for (int w = 0; w < 2; w++) {
    if (step.windows[w] < 0) continue;
    if (AOBJECT* o = getobject(assigntypes.windoworigin, w)) {
      o->change(sidenumber(cs.undoring[step.windows[w]]), SRC_UNDO);
    }
  }
  for (int w = 0; w < 2; w++) {
    if (step.widths[w] < 0) continue;
    if (AOBJECT* o = getobject(assigntypes.windowwidth, w)) {
      o->change(sidenumber(cs.undoring[step.widths[w]]), SRC_UNDO);
    }
  }
  const int n = static_cast<int>(step.strips.size());
  for (int s = 0; s < n; s++) {
    if (step.strips[s] < 0 || valueof(workstrip(s), "INJECT", 0) != 0) continue;
    const UNDOREC& r = cs.undoring[step.strips[s]];
    if (sidetype(r) != CHANTYPE_NONE && sidenumber(r) != 0) {
      cs.assignstrip(sidetype(r), sidenumber(r) - 1, s, 1, 0, 0);
    } else {
      cs.assignstrip(CHANTYPE_NONE, 0, s, 1, 0, 0);
    }
  }
  return true;
}

}  // namespace

int32_t deferredcode(AOBJECT* channel) {
  return channel != nullptr ? channel->index + 1 + 240 * channel->chantype() : 0;
}

void VORTHANE::tmtrclear(bool closeundo) {
  STATEHOLD hold;
  if (AOBJECT* tmtr = getobject(assigntypes.tmtr)) tmtr->change(0, SRC_UI);
  if (closeundo) consolestate.markundo();
}

void VORTHANE::tmtrrestart() {
  STATEHOLD hold;
  AOBJECT* tmtr = getobject(assigntypes.tmtr);
  if (tmtr == nullptr) return;
  if (tmtr->getvalue() == 0) {
    tmtrflag = 0;
    // A new step takes the strips in turn from the first again.
    nextstrip = 0;
    consolestate.markundo();
  }
  tmtr->change(tmtr->range - 1, SRC_UI);
}

void VORTHANE::tmtrdecay(double seconds) {
  STATEHOLD hold;
  AOBJECT* tmtr = getobject(assigntypes.tmtr);
  if (tmtr == nullptr) return;
  const int32_t v = tmtr->getvalue();
  if (v == 0) return;
  double period = 0;
  if (workingconfig.zembo != 0) {
    period = static_cast<double>(consoleoptions.tmtrdecay);
  } else {
    AOBJECT* decay = getobject(assigntypes.decaytime);
    period = (decay != nullptr ? decay->getvalue() : 0) * 0.2 + 1;
  }
  if (!(period > 0)) return;  // no period: the timometer stands
  const double r = static_cast<double>(v) - static_cast<double>(tmtr->range) * seconds / period;
  // Truncated toward zero: a real result above -1 gives 0 without closing the step (the
  // next restart closes it); at -1 or below the step is closed now.
  const bool expired = r <= -1.0;
  const int32_t n = expired ? 0 : static_cast<int32_t>(r);
  tmtr->change(n < 0 ? 0 : n, SRC_UI);
  if (expired) consolestate.markundo();
}

void CONSOLESTATE::assignstrip(int type, int number, int strip, uint8_t noundo,
                               uint8_t notouchwait, uint8_t ignorehold) {
  STATEHOLD hold;
  if (thecore == nullptr) return;
  const int n = workstripcount();
  AOBJECT* s = nullptr;
  if (strip < 0) {
    for (;;) {
      const int next = thecore->nextstrip++;
      if (next >= n) return;
      s = workstrip(next);
      if (s != nullptr && valueof(s, "HOLD", 0) == 0) {
        strip = next;
        break;
      }
    }
  } else {
    if (strip >= n) return;
    s = workstrip(strip);
    if (s == nullptr) return;
    if (!ignorehold && valueof(s, "HOLD", 0) != 0) return;
  }

  AOBJECT_SCHAN* chan = channel(type, number);
  if (!notouchwait && valueof(s, "FADERTOUCH", 0) != 0) {
    if (AOBJECT_WORKCHAN* w = toworkchan(s)) {
      w->deferred = deferredcode(chan);
      w->deferpending = 1;
    }
    setmember(s, "DEFER", 1, SRC_UI);
    return;
  }
  if (!noundo) beginstrip(strip);

  const int oldtype = valueof(s, "SELTYPE", CHANTYPE_NONE);
  const int oldnumber = valueof(s, "SELNO", 0) - 1;
  if (oldnumber >= 0) {
    if (AOBJECT_SCHAN* old = channel(oldtype, oldnumber)) {
      setmember(s, "SELTYPE", CHANTYPE_NONE, SRC_UI);
      int position = 0;
      if (findworkstrip(oldtype, oldnumber, &position) == nullptr) {
        if (AOBJECT* sel = chanmember(old, ROLE_SEL)) sel->change(0, SRC_UI);
      }
    }
  }

  if (chan == nullptr) {
    setmember(s, "SELTYPE", CHANTYPE_NONE, SRC_UI);
    setmember(s, "SELNO", 0, SRC_UI);
  } else {
    setmember(s, "SELTYPE", type, SRC_UI);
    setmember(s, "SELNO", number + 1, SRC_UI);
    if (AOBJECT* sel = chanmember(chan, ROLE_SEL)) sel->change(1, SRC_UI);
    copytowork(chan, s);
  }
  refreshstrippicture(strip);
  if (!noundo) endstrip(strip);
  stripsdirty = 0;
}

void CONSOLESTATE::refreshworkstrips() {
  const int n = workstripcount();
  for (int s = 0; s < n; s++) refreshstrippicture(s);
}

void CONSOLESTATE::refreshstrippicture(int strip) {
  AOBJECT* s = workstrip(strip);
  if (s == nullptr) return;
  AOBJECT_SCHAN* chan = nullptr;
  if (postwindow >= 0 && strip >= postwindow && strip < postwindow + 8) {
    // A post-panel strip's SELNO holds the channel number itself.
    AOBJECT* post = getobject(assigntypes.postgroup, strip - postwindow);
    if (post != nullptr) {
      chan = channel(valueof(post, "SELTYPE", CHANTYPE_NONE), valueof(post, "SELNO", -1));
    }
  } else {
    chan = workchannel(s);
  }
  AOBJECT* picture = memberof(s, "PICTURE");
  if (picture == nullptr) return;
  if (loadingimages == 0 && consoleoptions.mixpix != 0 && chan != nullptr) {
    picture->change(deferredcode(chan), SRC_UI);
    AOBJECT* current = chanmember(chan, ROLE_CURRENT);
    const ASTRING label = current != nullptr ? current->gettext() : ASTRING();
    picture->changetext(static_cast<const char*>(label), SRC_UI);
  } else {
    picture->change(0, SRC_UI);
  }
}

namespace {

// Advances the ring by one record: the new head, redo bounded just after it, the oldest
// record dropped when the ring is full. Returns the new head.
int advancering(CONSOLESTATE& state) {
  state.undohead = (state.undohead + 1) % UNDORING_SIZE;
  state.undoend = (state.undohead + 1) % UNDORING_SIZE;
  if (state.undoend == state.undotail) state.undotail = (state.undotail + 1) % UNDORING_SIZE;
  return state.undohead;
}

}  // namespace

void CONSOLESTATE::beginstrip(int strip) {
  STATEHOLD hold;
  UNDOREC& r = undoring[advancering(*this)];
  AOBJECT* s = workstrip(strip);
  r.kind = 0;
  r.mark = 0;
  r.index = static_cast<int16_t>(strip);
  r.oldtype = valueof(s, "SELTYPE", CHANTYPE_NONE);
  r.oldnumber = valueof(s, "SELNO", 0);
  r.newtype = r.oldtype;
  r.newnumber = r.oldnumber;
}

void CONSOLESTATE::endstrip(int strip) {
  STATEHOLD hold;
  UNDOREC& r = undoring[undohead];
  AOBJECT* s = workstrip(strip);
  r.newtype = valueof(s, "SELTYPE", CHANTYPE_NONE);
  r.newnumber = valueof(s, "SELNO", 0);
  setled(assigntypes.undoled, 1);
  setled(assigntypes.redoled, 0);
}

void CONSOLESTATE::pushundo(int kind, int index, int old) {
  STATEHOLD hold;
  UNDOREC& r = undoring[advancering(*this)];
  r.kind = kind;
  r.mark = 0;
  r.index = static_cast<int16_t>(index);
  r.oldtype = CHANTYPE_NONE;
  r.oldnumber = old;
  r.newtype = CHANTYPE_NONE;
  r.newnumber = old;
}

void CONSOLESTATE::closeundo(int newvalue) {
  STATEHOLD hold;
  UNDOREC& r = undoring[undohead];
  r.newtype = CHANTYPE_NONE;
  r.newnumber = newvalue;
  setled(assigntypes.undoled, 1);
  setled(assigntypes.redoled, 0);
}

void CONSOLESTATE::markundo() {
  STATEHOLD hold;
  if (undohead >= 0) undoring[undohead].mark = 1;
}

void CONSOLESTATE::undo() {
  STATEHOLD hold;
  if (thecore == nullptr) return;
  thecore->tmtrclear(true);
  markundo();
  const int n = workstripcount();
  UNDOSTEP step(n);
  int i = undohead;
  while (i == undohead || undoring[i].mark == 0) {
    step.remember(undoring[i], i);  // older records replace newer ones
    if (i == undotail) {
      setled(assigntypes.undoled, 0);
      return;
    }
    i = (i + UNDORING_SIZE - 1) % UNDORING_SIZE;
  }

  if (!applyundostep(*this, step, i, false)) return;
  setled(assigntypes.redoled, 1);
  if (undohead == undotail) setled(assigntypes.undoled, 0);
}

void CONSOLESTATE::redo() {
  STATEHOLD hold;
  if (thecore == nullptr) return;
  thecore->tmtrclear(true);
  markundo();
  const int n = workstripcount();
  UNDOSTEP step(n);
  int i = (undohead + 1) % UNDORING_SIZE;
  for (;;) {
    if (i == undoend) return;  // nothing (more) to redo
    step.remember(undoring[i], i);  // newer records replace older ones
    if (i != undohead && undoring[i].mark != 0) break;
    i = (i + 1) % UNDORING_SIZE;
  }

  if (!applyundostep(*this, step, i, true)) return;
  setled(assigntypes.undoled, 1);
  if ((undohead + 1) % UNDORING_SIZE == undoend) setled(assigntypes.redoled, 0);
}

bool CONSOLESTATE::flashholds(int origin0, int width0, int origin1, int width1) {
  bool inside = true;
  const int n = workstripcount();
  for (int s = 0; s < n; s++) {
    AOBJECT* strip = workstrip(s);
    AOBJECT* hold = memberof(strip, "HOLD");
    if (hold == nullptr || hold->getvalue() == 0) continue;
    AOBJECT_SCHAN* chan = workchannel(strip);
    if (chan == nullptr || chan->chantype() != CHANTYPE_CHANNEL) continue;
    const int e = chan->index;
    const bool in0 = e >= origin0 && e < origin0 + width0;
    const bool in1 = e >= origin1 && e < origin1 + width1;
    if (in0 || in1) continue;
    hold->change(129, SRC_UI);
    if (workassignhooks.addblink != nullptr) {
      workassignhooks.addblink(hold, 0, 1, 5.0);
    } else {
      addblink(hold, 0, 1, 5.0);
    }
    inside = false;
  }
  return inside;
}

void CONSOLESTATE::injectstrip(uint8_t on) {
  STATEHOLD hold;
  const int s = workassignhooks.injectstrip;
  AOBJECT* strip = workstrip(s);
  if (strip == nullptr) return;
  AOBJECT* inject = memberof(strip, "INJECT");
  if (on) {
    if (injectchan == nullptr) injectchan = workchannel(strip);
    injectcopy = injectchan;
    if (inject != nullptr) inject->setvalue(1, CHANGE_ORIGIN(1), SRC_UI);
    if (AOBJECT* touch = memberof(memberof(strip, "AUX"), "TOUCH")) {
      touch->change(0, SRC_UI);
      touch->touchtime = perfcounter();
    }
  } else {
    if (inject != nullptr) inject->setvalue(0, CHANGE_ORIGIN(1), SRC_UI);
    if (injectchan != nullptr) {
      assignstrip(injectchan->chantype(), injectchan->index, s, 0, 1, 0);
      injectchan = nullptr;
    }
  }
}

void CONSOLESTATE::refreshholds(int section) {
  STATEHOLD hold;
  if (section < 0 || section >= RECORDER_SECTIONS || thecore == nullptr) return;
  const int count = thecore->arraycount(getobject(assigntypes.orvchan, section, 0));
  int position = 0;
  for (int p = 0; p < count; p++) {
    const int type = banks.type[section];
    AOBJECT_SCHAN* chan =
        channel(type, type == CHANTYPE_CHANNEL ? p + banks.offset[section] : p);
    if (chan == nullptr) return;
    // The meter's overload count is its first held peak, as the meter reset clears it.
    AOBJECT_METER* meter = tometer(chanmember(chan, ROLE_METER));
    if (meter == nullptr || meter->peak1 == 0) continue;
    const int strip = nextfreestrip(&position);
    if (strip < 0) return;
    assignstrip(chan->chantype(), chan->index, strip, 0, 0, 0);
  }
}

void CONSOLESTATE::holdmasters(int n) {
  if (thecore == nullptr || thecore->engine == nullptr) return;
  int count = 0;
  const int first = workassignhooks.lookupindex != nullptr
                        ? workassignhooks.lookupindex(thecore->engine, 3, n, &count)
                        : -1;
  if (first < 0) return;
  STATEHOLD hold;
  int position = 0;
  for (int k = 0; k < count; k++) {
    AOBJECT_SCHAN* chan = channel(CHANTYPE_MASTER, first + k);
    if (chan == nullptr) return;
    const int strip = nextfreestrip(&position);
    if (strip < 0) return;
    assignstrip(CHANTYPE_MASTER, first + k, strip, 0, 0, 0);
  }
}
