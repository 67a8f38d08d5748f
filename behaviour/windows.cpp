// The channel windows: the origin and width of the two windows over the ordinary channels,
// which channels are in use, and the work strips that leave the windows.
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/windows.h"

namespace {

struct WINDOWTYPES {
  int origin = typeofpath("MIX/WINDOW/ORIGIN");
  int width = typeofpath("MIX/WINDOW/WIDTH");
  int workchan = typeofpath("WORK/CHAN");
  int hold = typeofpath("WORK/CHAN/HOLD");
};
constexpr WINDOWTYPES wintypes{};

// Undo record kinds of the two window fields.
constexpr int UNDO_ORIGIN = 1;
constexpr int UNDO_WIDTH = 2;

}  // namespace

bool AOBJECT_CHNWINDOW::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  CONSOLESTATE& cs = consolestate;
  const int window = parent != nullptr ? parent->index : 0;
  // A window beyond the two only stores its value: it pushes no undo record, so it closes
  // no undo step either (an empty step would make the operator's next undo do nothing).
  const bool counted = window >= 0 && window < 2;
  const int kind = type == wintypes.origin ? UNDO_ORIGIN : type == wintypes.width ? UNDO_WIDTH : 0;
  const bool undoing = source == SRC_UNDO;
  // The step is opened with the old value before the change and closed with the new one
  // after it.
  if (counted && kind != 0 && !undoing) cs.pushundo(kind, window, getvalue());
  AOBJECT_LED::setvalue(value, origin, source);
  if (!counted || kind == 0) return true;
  if (kind == UNDO_ORIGIN) {
    cs.windoworigin[window] = value;
  } else {
    cs.windowwidth[window] = value;
  }
  if (!undoing) cs.closeundo(value);
  cs.markinuse(CHANTYPE_CHANNEL, cs.windoworigin[0], cs.windowwidth[0], cs.windoworigin[1],
               cs.windowwidth[1]);
  if (undoing || thecore == nullptr) return true;

  // The strips whose ordinary channel fell out of use take channels 0, 1, 2 ... in order.
  int next = 0;
  const int strips = thecore->countobjects(wintypes.workchan);
  for (int i = 0; i < strips; i++) {
    AOBJECT* strip = thecore->getobject(wintypes.workchan, i);
    AOBJECT_SCHAN* chan = cs.workchannel(strip);
    if (chan == nullptr || chan->chantype() != CHANTYPE_CHANNEL) continue;
    AOBJECT* inuse = chanmember(chan, ROLE_INUSE);
    if (inuse == nullptr || inuse->getvalue() != 0) continue;
    if (AOBJECT* key = thecore->getobject(wintypes.hold, i)) key->change(0, source);
    cs.assignstrip(CHANTYPE_CHANNEL, next, i, 0, 0, 0);
    next++;
  }
  return true;
}
