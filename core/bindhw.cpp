// Binding of the panel and GPIO sub-objects and the core's panel input map.
#include "core/bindhw.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "config/comperr.h"
#include "config/treeitem.h"
#include "config/valuetable.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "foundation/trace.h"
#include "platform/netif.h"

#undef COMPERR_SOURCE
#define COMPERR_SOURCE "hierarchy"

namespace {

// Longest address text the base bind reads.
constexpr size_t ADDRESSTEXT_MAX = 2047;

// The panel network's prefix as text with a trailing '.' per octet ("10.10." by default).
std::string panelprefix() {
  const plat::NETSETTINGS s = plat::netsettings();
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (((s.panelmask >> shift) & 0xFF) != 0xFF) break;
    text += std::to_string((s.panelnet >> shift) & 0xFF);
    text += '.';
  }
  return text;
}

// The leading number of a segment by the usual rule (blanks, a sign, digits; anything else
// gives 0), saturated far outside the octet range so that no text overflows it.
long leadingnumber(const char* p, const char* end) {
  while (p < end && std::isspace(static_cast<unsigned char>(*p))) p++;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  long value = 0;
  while (p < end && std::isdigit(static_cast<unsigned char>(*p))) {
    // The limit is tested before the multiplication, so the value stops growing at 999999 at most,
    // while the remaining digits are still skipped.
    if (value < 100000) value = value * 10 + (*p - '0');
    p++;
  }
  return negative ? -value : value;
}

// The GPIO channel of the binding's "id" in the core's map; null when there is none.
GPIOCHANNEL* findchannel(const char* id) {
  GPIOCHANNEL* channel = nullptr;
  if (thecore == nullptr || !thecore->queues.gpiochannels.lookup(ASTRING(id), channel)) {
    return nullptr;
  }
  return channel;
}

// Makes the channel of the id (18 when the id has one), entered in the core's map.
GPIOCHANNEL* makechannel(const char* id, bool output) {
  if (thecore == nullptr) throwcomperr(COMPERR_UNDEFINED);
  // Looked up before the allocation, so a repeated id throws without leaving a channel behind.
  if (findchannel(id) != nullptr) throwcomperr(COMPERR_REDEFINITION);
  GPIOCHANNEL* channel = new (std::nothrow) GPIOCHANNEL;
  if (channel == nullptr) throwcomperr(COMPERR_NOMEMORY);
  channel->isoutput = output ? 1 : 0;
  thecore->queues.gpiochannels[ASTRING(id)] = channel;
  return channel;
}

// The channel of a GP binding's "id": 4 when there is none, 8 when its direction differs.
GPIOCHANNEL* channelfor(const char* id, bool output) {
  GPIOCHANNEL* channel = findchannel(id);
  // A GPCHAN binding has to be bound before the GP bindings that use its id, since only
  // makechannel enters channels in the map.
  if (channel == nullptr) throwcomperr(COMPERR_UNDEFINED);
  if ((channel->isoutput != 0) != output) throwcomperr(COMPERR_ILLEGALVALUE);
  return channel;
}

// "addr" truncated and limited to the channel's bits.
int32_t bitof(const SUBOBJECT& binding) {
  const int32_t bit = bindint(binding, ATTR_ADDR);
  // The limit keeps the result a valid index into the channel's inputs. A missing "addr" reads as
  // 0 and so means bit 0.
  return bit < 0 ? 0 : bit >= GPIOCHANNEL::BITS ? GPIOCHANNEL::BITS - 1 : bit;
}

}  // namespace

// ---- Attribute evaluation ----

bool bindconditionfails(const SUBOBJECT& binding) {
  const EXPRNODE* cond = binding.item ? binding.item->expression(ATTR_COND) : nullptr;
  // Fails only when a "cond" exists and evaluates to 0; without a "cond" or an owner the binding
  // passes. The binds answer a failure with false, on which AOBJECT::resolve deletes the binding.
  return cond != nullptr && binding.owner != nullptr && binding.owner->evalint(cond) == 0;
}
// Tells a missing attribute from one that evaluates to 0, which bindint and binddouble cannot do.
bool bindhas(const SUBOBJECT& binding, int slot) {
  return binding.item != nullptr && binding.item->expression(slot) != nullptr;
}
const char* bindtext(const SUBOBJECT& binding, int slot) {
  return binding.item ? binding.item->text(slot) : nullptr;
}
int32_t bindint(const SUBOBJECT& binding, int slot) {
  const EXPRNODE* e = binding.item ? binding.item->expression(slot) : nullptr;
  return e && binding.owner ? binding.owner->evalint(e) : 0;
}
double binddouble(const SUBOBJECT& binding, int slot) {
  const EXPRNODE* e = binding.item ? binding.item->expression(slot) : nullptr;
  return e && binding.owner ? binding.owner->evaldouble(e) : 0.0;
}
VALUETABLE* bindtable(const SUBOBJECT& binding, int slot) {
  const char* name = bindtext(binding, slot);
  // No attribute means no table and is not an error, so the core is needed only once a name has to
  // be looked up.
  if (name == nullptr) return nullptr;
  if (thecore == nullptr) throwcomperr(COMPERR_UNDEFINED);
  return findtable(*thecore, name);
}

// ---- HWINMAP ----

HWINMAP::~HWINMAP() { clear(); }

// Frees the pointer arrays but not the bindings they point to. Each window returns to its initial
// state, so the destructor can run after an explicit clear without freeing an array twice.
void HWINMAP::clear() {
  for (auto& group : windows) {
    for (HWINWINDOW& w : group) {
      delete[] w.items;
      w = HWINWINDOW{};
    }
  }
}

// Each group and unit has one window, an array covering the controls from first up to first +
// count, which grows in whole steps to take in a new control. The address and control of the input
// must be set before the call, since they choose its place.
void HWINMAP::enter(SUBOBJECT_HWIN_INT* input) {
  const int group = input->address[2] % HW_GROUPS;
  const int unit = input->address[3] % HW_UNITS;
  if (group != input->address[2] || unit != input->address[3]) {
    trace("Hardware in %d.%d.%d.%d control %d filed under group %d unit %d", input->address[0],
          input->address[1], input->address[2], input->address[3], input->control, group, unit);
  }
  HWINWINDOW& w = windows[group][unit];
  const int32_t k = input->control;
  const int32_t base = k - k % HWINWINDOW::STEP;
  if (w.count == 0 || k < w.first || k >= w.first + w.count) {
    // The window grows on one side only and keeps its other end. If STEP were 16, a window of 32
    // to 47 would become 0 to 47 for control 5, or 32 to 79 for control 70.
    const int32_t first = w.count == 0 ? base : (k < w.first ? base : w.first);
    const int32_t end = w.count == 0 ? base + HWINWINDOW::STEP
                        : k < w.first ? w.first + w.count
                                      : base + HWINWINDOW::STEP;
    // The trailing parentheses set every entry to null, which both the duplicate test below and
    // find rely on for controls without an input.
    SUBOBJECT_HWIN_INT** items = new (std::nothrow) SUBOBJECT_HWIN_INT*[end - first]();
    if (items == nullptr) throwcomperr(COMPERR_NOMEMORY);
    if (w.count != 0) {
      // Shifted by the distance the start moved down, so each input stays at the index of its own
      // control. The old array is freed only after this copy.
      std::memcpy(items + (w.first - first), w.items, sizeof(*items) * w.count);
    }
    delete[] w.items;
    w.items = items;
    w.first = first;
    w.count = end - first;
  }
  SUBOBJECT_HWIN_INT*& slot = w.items[k - w.first];
  if (slot != nullptr) throwcomperr(COMPERR_DUPLICATEHW);
  slot = input;
}

SUBOBJECT_HWIN_INT* HWINMAP::find(int group, int unit, int control) const {
  // The masks pick the same window as the remainders in enter only while HW_GROUPS and HW_UNITS
  // are powers of two.
  const HWINWINDOW& w = windows[group & (HW_GROUPS - 1)][unit & (HW_UNITS - 1)];
  if (control < w.first || control >= w.first + w.count) return nullptr;
  // May still be null, for a control inside the window that no input has claimed.
  return w.items[control - w.first];
}

// ---- The panel binds ----

void bindhwaddress(SUBOBJECT_HWARE& binding) {
  const char* ip = bindtext(binding, ATTR_IP);
  std::string given = ip ? ip : "";
  if (given.size() > ADDRESSTEXT_MAX) given.resize(ADDRESSTEXT_MAX);
  std::string text = given;
  if (std::count(given.begin(), given.end(), '.') < 3) {
    text = panelprefix() + given;
    if (text.size() > ADDRESSTEXT_MAX) text.resize(ADDRESSTEXT_MAX);
  }
  long octets[4] = {0, 0, 0, 0};
  const char* p = text.c_str();
  const char* end = p + text.size();
  for (int n = 0; p < end; n++) {
    if (n == 4) throwcomperr(COMPERR_ILLEGALVALUE);  // a '.' after the fourth octet
    const char* dot = static_cast<const char*>(std::memchr(p, '.', end - p));
    const char* stop = dot ? dot : end;
    octets[n] = leadingnumber(p, stop);
    p = dot ? dot + 1 : end;
    // A dot that ends the text also ends the loop, so the test for a fifth octet would not see it;
    // "10.10.3.7." is refused here.
    if (dot != nullptr && p == end && n == 3) throwcomperr(COMPERR_ILLEGALVALUE);
  }
  // Every octet is a byte of the address word: a number outside 0..255 keeps its low
  // eight bits, and "iplow" carries no further than the unit octet.
  for (long octet : octets) {
    // This only reports; the casts below do the reduction, taking 300 as 44 and -1 as 255.
    if (octet < 0 || octet > 255) {
      trace("Hardware address %.256s: octet %ld taken as %d", text.c_str(), octet,
            static_cast<int>(static_cast<uint8_t>(octet)));
    }
  }
  // The sum wraps within the byte: unit 250 with "iplow" 10 gives 4, and the group octet does not
  // change.
  const uint8_t unit = static_cast<uint8_t>(octets[3] + bindint(binding, ATTR_IPLOW));
  binding.address[0] = static_cast<uint8_t>(octets[0]);
  binding.address[1] = static_cast<uint8_t>(octets[1]);
  binding.address[2] = static_cast<uint8_t>(octets[2]);
  binding.address[3] = unit;
  // Keeps the low sixteen bits, so "addr" 65537 becomes control 1.
  binding.control = static_cast<uint16_t>(bindint(binding, ATTR_ADDR));
}

bool bindhwoutint(SUBOBJECT_HWOUT_INT& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  bindhwaddress(binding);
  binding.range = bindint(binding, ATTR_RANGE);
  binding.offset = binddouble(binding, ATTR_OFFSET);
  // A missing "offset" or "factor" is stored as 0.0, replacing whatever the field held before.
  binding.factor = binddouble(binding, ATTR_FACTOR);
  binding.table = bindtable(binding, ATTR_TABLE);
  binding.table2 = bindtable(binding, ATTR_TABLE2);
  binding.p1 = bindint(binding, ATTR_P1);
  binding.p2 = bindint(binding, ATTR_P2);
  const char* format = bindtext(binding, ATTR_FORMAT);
  binding.format = format != nullptr ? format : "";
  return true;
}

bool bindhwouttext(SUBOBJECT_HWOUT_TEXT& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  const char* id = bindtext(binding, ATTR_ID);
  // Copied before the old text is released, so the binding still has its text if newtext throws.
  char* copy = newtext(id ? id : "");
  delete[] binding.text;
  binding.text = copy;
  // This size is also the limit for later texts: storehwtext cuts them to fit and never enlarges
  // the buffer. An id of eight characters gives 9, room for eight and the terminator.
  binding.textsize = static_cast<int32_t>(std::strlen(copy)) + 1;
  binding.p1 = bindint(binding, ATTR_P1);
  // Only a starting value for the first two text lines of an object, as storehwtext sets their
  // attribute anew whenever it stores a text.
  binding.attribute = bindint(binding, ATTR_P2);
  bindhwaddress(binding);
  return true;
}

bool bindhwinint(SUBOBJECT_HWIN_INT& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  bindhwaddress(binding);
  binding.offset = binddouble(binding, ATTR_OFFSET);
  binding.factor = binddouble(binding, ATTR_FACTOR);
  if (thecore == nullptr) throwcomperr(COMPERR_UNDEFINED);
  // Comes after bindhwaddress, whose address and control decide the slot. The map keeps the bare
  // pointer, so the binding must outlive its entry; one dropped by "cond" has already returned and
  // was never entered.
  thecore->hwinmap.enter(&binding);
  return true;
}

// ---- The GPIO binds ----

bool bindhwingpchan(SUBOBJECT_HWIN_GPCHAN& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  const char* id = bindtext(binding, ATTR_ID);
  // Without an id the binding is kept but has no channel. "cond" is not read for channel
  // definitions.
  if (id == nullptr) return true;
  binding.channel = makechannel(id, false);
  const char* name = bindtext(binding, ATTR_NAME);
  binding.name = name ? name : "";
  return true;
}

bool bindhwoutgpchan(SUBOBJECT_HWOUT_GPCHAN& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  const char* id = bindtext(binding, ATTR_ID);
  if (id == nullptr) return true;
  binding.channel = makechannel(id, true);
  const char* name = bindtext(binding, ATTR_NAME);
  binding.name = name ? name : "";
  // Without a "value" the channel keeps the mask it was created with. A value of -1 sets all 32
  // bits.
  if (bindhas(binding, ATTR_VALUE)) {
    binding.channel->mask = static_cast<uint32_t>(bindint(binding, ATTR_VALUE));
  }
  return true;
}

bool bindhwingp(SUBOBJECT_HWIN_GP& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  binding.offset = binddouble(binding, ATTR_OFFSET);
  binding.factor = binddouble(binding, ATTR_FACTOR);
  const char* id = bindtext(binding, ATTR_ID);
  if (id == nullptr) return true;
  GPIOCHANNEL* channel = channelfor(id, false);
  binding.channel = channel;
  binding.bit = bitof(binding);
  // Inputs sharing a bit form a chain through nextinbit. Each new one goes to the front, so the
  // last bound comes first, and the chain holds bare pointers to bindings that must stay alive.
  binding.nextinbit = channel->inputs[binding.bit];
  channel->inputs[binding.bit] = &binding;
  return true;
}

bool bindhwoutgp(SUBOBJECT_HWOUT_GP& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  binding.offset = binddouble(binding, ATTR_OFFSET);
  binding.factor = binddouble(binding, ATTR_FACTOR);
  const char* id = bindtext(binding, ATTR_ID);
  if (id == nullptr) return true;
  // Throws when the id names no channel or an input channel, so a kept binding with an id has an
  // output channel.
  binding.channel = channelfor(id, true);
  binding.bit = bitof(binding);
  const char* option = bindtext(binding, ATTR_OPTION);
  // Only the first character counts, and it must be a capital T.
  binding.toggle = option != nullptr && option[0] == 'T' ? 1 : 0;
  return true;
}
