// Binding of the panel and GPIO sub-objects: the panel unit address and control index of
// the panel outputs and inputs, the core's panel input map (HWINMAP) that the "Hardware In"
// thread reads, and the GPIO channels and bits.
//
// Threads: every bind runs on the start's thread while the object tree is resolved, before
// the hierarchy is marked ready; the maps they fill only grow then and are read without a
// lock afterwards (the input threads only read them). Failures throw PROTOCOMPERR by value
// after the throw trace.
#pragma once

#include <cstdint>

class SUBOBJECT;
class SUBOBJECT_HWARE;
class SUBOBJECT_HWOUT_INT;
class SUBOBJECT_HWOUT_TEXT;
class SUBOBJECT_HWOUT_GP;
class SUBOBJECT_HWOUT_GPCHAN;
class SUBOBJECT_HWIN_INT;
class SUBOBJECT_HWIN_GP;
class SUBOBJECT_HWIN_GPCHAN;
class VALUETABLE;

// Attribute evaluation of a binding's item in its owner's index context, shared by the
// binds: an absent attribute (or a binding without item or owner) gives 0, 0.0 or null.
// True when "cond" is given and evaluates to 0.
bool bindconditionfails(const SUBOBJECT& binding);
// True when the expression attribute of the slot is given.
bool bindhas(const SUBOBJECT& binding, int slot);
int32_t bindint(const SUBOBJECT& binding, int slot);  // truncated toward zero
double binddouble(const SUBOBJECT& binding, int slot);
const char* bindtext(const SUBOBJECT& binding, int slot);
// The compiled table the text attribute names; null when absent, 4 when it names none.
VALUETABLE* bindtable(const SUBOBJECT& binding, int slot);

// Panel units: 16 groups (third address octet) of 32 units (fourth octet).
constexpr int HW_GROUPS = 16;
constexpr int HW_UNITS = 32;

// The input routing of one panel unit: slot i holds the input bound to control first + i.
struct HWINWINDOW {
  static constexpr int32_t STEP = 4096;  // windows start and grow in steps of this many
  int32_t first = 0;                     // a multiple of STEP
  int32_t count = 0;                     // a multiple of STEP; 0 while the unit has no input
  SUBOBJECT_HWIN_INT** items = nullptr;  // count slots, null where nothing is bound
};

// The core's panel input map. Filled by the HWIN_INT binds at start; the registrations are
// never removed while the core lives. Does not own the inputs.
class HWINMAP {
 public:
  HWINMAP() = default;
  ~HWINMAP();
  HWINMAP(const HWINMAP&) = delete;
  HWINMAP& operator=(const HWINMAP&) = delete;

  // Enters the input under its address's group (third octet modulo 16) and unit (fourth
  // octet modulo 32) and its control, growing the unit's window to cover the control; a
  // folded address is traced. Throws 30 "Hardware in duplicate address" when the control
  // already has an input, 29 when a window cannot be allocated (the map is unchanged then).
  void enter(SUBOBJECT_HWIN_INT* input);
  // The input bound to the control of the unit (group modulo 16, unit modulo 32, as they
  // were entered); null when none. Any thread once the tree is resolved.
  SUBOBJECT_HWIN_INT* find(int group, int unit, int control) const;
  // The window of a unit (group 0..15, unit 0..31).
  const HWINWINDOW& window(int group, int unit) const { return windows[group][unit]; }
  // Frees every window (the inputs are not touched). Only while no input thread runs.
  void clear();

 private:
  HWINWINDOW windows[HW_GROUPS][HW_UNITS];
};

// The common part of the panel binds: the unit address from "ip" (the panel network's
// prefix, "10.10." by default, put before a text of fewer than three dots) with "iplow"
// added to the unit octet, and the control index from "addr" as an unsigned 16-bit number.
// Each octet is kept modulo 256 (the unit octet after "iplow" is added), as stored
// descriptions rely on; an octet so folded is traced. Throws 8 "Illegal value" for more
// than four octets.
void bindhwaddress(SUBOBJECT_HWARE& binding);

// The binds of the panel and GPIO kinds; true keeps the binding, false drops it. A binding
// without a configuration item has nothing to bind and is kept as it is.
bool bindhwoutint(SUBOBJECT_HWOUT_INT& binding);
bool bindhwouttext(SUBOBJECT_HWOUT_TEXT& binding);
bool bindhwinint(SUBOBJECT_HWIN_INT& binding);
// GPCHAN: a binding with an "id" makes the channel of that id in the core's GPIO channel
// map (18 "Redefinition" when the id has one already); without "id" it is kept without.
bool bindhwingpchan(SUBOBJECT_HWIN_GPCHAN& binding);
bool bindhwoutgpchan(SUBOBJECT_HWOUT_GPCHAN& binding);
// GP: a binding with an "id" needs the channel of that id bound before it (4 "Undefined
// item" when there is none, 8 "Illegal value" when it is of the other direction).
bool bindhwingp(SUBOBJECT_HWIN_GP& binding);
bool bindhwoutgp(SUBOBJECT_HWOUT_GP& binding);
