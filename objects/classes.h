// The console object classes: one class per kind of control or display that behaves
// differently, all derived from AOBJECT (AOBJECT_ROOT lives with the base). A class here
// carries its own fields with their defaults, its kind answers (isswitch, ischanfader,
// ismeter, ischannel, controlkind, automationkind, chantype) and the small operations it
// answers directly: change wrappers that start a change with a fresh origin of another hop
// count, press and release of the switches, the text object's text, and the meter decay.
// The rest of each class's behaviour is added with that behaviour.
//
// Construction: every class is built with its default constructor, which sets its own
// fields to their defaults; copies are real C++ copies (KVX_AOBJECT_COPY). The four classes
// marked "base only" are never built from a class code.
//
// Threads and locks: as AOBJECT. The own fields are read and written under the console lock
// by the object's operations, or before the hierarchy is marked ready.
#pragma once

#include <cstdint>

#include "foundation/sysutil.h"
#include "core/aobject.h"

// Entries of a channel's member role table.
constexpr int CHANROLE_COUNT = 95;
// Aux sends whose automation mode SELECT/CURAUX keeps.
constexpr int SELCURAUX_SENDS = 18;

// change(value, source) of a class that starts its changes with a fresh origin of hop count
// N: setvalue(value, CHANGE_ORIGIN(N), source).
#define KVX_CHANGE_HOPS(N)                                        \
  bool change(int32_t value, CHANGE_SOURCE source) override {     \
    return setvalue(value, CHANGE_ORIGIN(N), source);             \
  }

// Channel mirroring (objects/mirror.cpp): setvalue and setflag store the change and hand it
// on by where the object lies: a specific channel's member to the recorder strips, SELECT
// and work strips showing the channel and to its group; a work strip's member, or
// SELECT's, to the channel shown. Each holds the console lock for the whole propagation.
#define KVX_MIRRORED                                                                    \
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;   \
  bool setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;

class AOBJECT_ACTIVE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTIVE)
  int64_t lastseen = 0;         // counter time of the panel's last state input
  uint8_t reported = 0;         // the panel's version was reported too old
  uint32_t firmware = 0;        // major x 1000 + minor, 0 while stale
  int32_t version[5] = {};      // version words
  int64_t versiontime[5] = {};  // counter time each version word arrived
};

class AOBJECT_ACTSTATE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTSTATE)
};

class AOBJECT_ADDINSOFF : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ADDINSOFF)
};

class AOBJECT_ADDPLUG : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ADDPLUG)
};

class AOBJECT_ATWRMODEX : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ATWRMODEX)
};

class AOBJECT_CHANLOCKED : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANLOCKED)
  KVX_MIRRORED
};

class AOBJECT_CHNAUX : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNAUX)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNCURAUX : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNCURAUX)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNCURAUXBANK : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNCURAUXBANK)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNCURINS : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNCURINS)
  KVX_MIRRORED
};

class AOBJECT_CHNMICPRE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNMICPRE)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(4)
};

class AOBJECT_CHNPLUGID : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNPLUGID)
  KVX_MIRRORED
};

class AOBJECT_CHNPLUGSLOT : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNPLUGSLOT)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNPLUGWIN : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNPLUGWIN)
  KVX_MIRRORED
};

class AOBJECT_CHNSCENEFTIME : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSCENEFTIME)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)

  double step = 1.0;               // from the "step" attribute
  double offset = 0.0;             // from the "offset" attribute
  VALUETABLE* steptable = nullptr; // the "table" attribute's table

  // Through the step table when there is one, else value * step + offset.
  double fadeseconds(int32_t value) override;
};

class AOBJECT_CHNSTEM : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSTEM)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_DOVRAROW : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_DOVRAROW)
};

class AOBJECT_EQTYPE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_EQTYPE)
};

// ---- Faders: controlkind 2 ----
class AOBJECT_FADER : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_FADER)
  int controlkind() override { return 2; }
};

class AOBJECT_ACTFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTFADER)
};

class AOBJECT_CHNFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNFADER)
  KVX_MIRRORED
  // Channel mirroring of the automation mode (objects/mirror.cpp).
  bool setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  bool ischanfader() override { return true; }
  int automationkind() override { return 1; }
  KVX_CHANGE_HOPS(2)

  double followlevel = 0.0;  // fader level kept for relative group following
};

class AOBJECT_TIMEOMETER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TIMEOMETER)
};

class AOBJECT_WAUXFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXFADER)
  int controlkind() override { return 2; }
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKFADER)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
  // operate(value, UI): a value typed on a work-strip fader takes the full operation path.
  bool uichange(int32_t value) override { return operate(value, SRC_UI); }
};

class AOBJECT_FLDTYPE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_FLDTYPE)
  KVX_CHANGE_HOPS(3)
};

// ---- Objects whose hardware position the periodic request pass asks for; pots ----
// Base only: never built from a class code.
class AOBJECT_HWREQUEST : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HWREQUEST)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
  AOBJECT_HWREQUEST* requestnext = nullptr;  // link of the request list
  bool onrequestlist = false;                 // pushed already (a second resolve keeps it once)

 protected:
  AOBJECT_HWREQUEST() = default;
  AOBJECT_HWREQUEST(const AOBJECT_HWREQUEST&) = default;
};

class AOBJECT_POT : public AOBJECT_HWREQUEST {
 public:
  KVX_AOBJECT_COPY(AOBJECT_POT)
  int controlkind() override { return 1; }
};

class AOBJECT_VOLUME : public AOBJECT_POT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_VOLUME)
  int32_t lastraw = -1;                // last raw input, -1 none yet
  int32_t volstate[2] = {-1, -1};       // behaviour state
  int32_t volscale[2] = {1000, 1000};   // behaviour state
};

class AOBJECT_VERSION : public AOBJECT_HWREQUEST {
 public:
  KVX_AOBJECT_COPY(AOBJECT_VERSION)
};

class AOBJECT_INMICPRE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_INMICPRE)
  KVX_CHANGE_HOPS(4)
};

class AOBJECT_JOGPOSN : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_JOGPOSN)
  int32_t posnstate = 0;  // behaviour state
};

// ---- Lamps and plain values; meters (level and gain reduction) below them ----
class AOBJECT_LED : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LED)
};

class AOBJECT_AUXLED : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_AUXLED)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNSELBTN : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSELBTN)
  KVX_MIRRORED
};

class AOBJECT_CHNWINDOW : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNWINDOW)
};

class AOBJECT_ENGINEDATA : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ENGINEDATA)
};

class AOBJECT_LINKLED : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LINKLED)
};

class AOBJECT_LINKLEDX : public AOBJECT_LINKLED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LINKLEDX)
  int32_t ledstate = -1;  // behaviour state
};

// A meter: registered in a meter list by its resolve and decayed by the facade's
// periodic meter pass.
class AOBJECT_METER : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_METER)
  bool ismeter() override { return true; }

  // One decay pass of a level meter: after 120 ms without a rise the value falls (by one
  // for XPORT/METER/LEVEL, else steps times by the value table's entry at the value), and
  // the peaks are released after their hold times. now: performance-counter ticks;
  // frequency: ticks per second. Changes go through setvalue(origin 2, DROP). Takes the
  // console lock for the whole pass (when a core runs), so a rise on an input thread is
  // never half seen; the fields are touched only by the meter's own operations.
  void meterfall(int64_t now, int steps, int64_t frequency);
  void meterfall(int64_t now, int steps) { meterfall(now, steps, perffrequency); }
  // The same for a gain-reduction meter, which returns toward range - 1.
  void meterrise(int64_t now, int steps, int64_t frequency);
  void meterrise(int64_t now, int steps) { meterrise(now, steps, perffrequency); }

  AOBJECT_METER* meternext = nullptr;  // link of the meter list it is registered in
  bool onmeterlist = false;            // pushed already (a second resolve keeps it once)
  int32_t peak2 = 0;                   // second held peak
  int32_t peak1 = 0;                   // first held peak
  int64_t risetime = 0;                // counter time of the last rise
  int64_t peak2time = 0;               // counter time peak2 was last taken
  int64_t peak1time = 0;               // counter time peak1 was last taken
};

class AOBJECT_CHNGAINMTR : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNGAINMTR)
  KVX_CHANGE_HOPS(2)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
};

class AOBJECT_CHNMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNMETER)
  KVX_CHANGE_HOPS(2)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;

  uint8_t meterflag[2] = {0, 0};  // behaviour flags; the second selects the meter for decay
};

class AOBJECT_FLDMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_FLDMETER)
  KVX_CHANGE_HOPS(2)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
};

class AOBJECT_MONMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MONMETER)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
};

class AOBJECT_ORVMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVMETER)
};

class AOBJECT_SELGAINMTR : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELGAINMTR)
  KVX_CHANGE_HOPS(2)
};

class AOBJECT_SELLEVMTR : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELLEVMTR)
  KVX_CHANGE_HOPS(2)
};

class AOBJECT_WORKMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKMETER)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
};

class AOBJECT_METERLED : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_METERLED)
  bool ismeter() override { return true; }
};

class AOBJECT_ORVARMBTN : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVARMBTN)
};

class AOBJECT_ORVMUTEBTN : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVMUTEBTN)
};

class AOBJECT_ORVSOLOBTN : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVSOLOBTN)
};

class AOBJECT_TCLED : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TCLED)
};

class AOBJECT_TCPOINT : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TCPOINT)
};

class AOBJECT_WORKSELNO : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKSELNO)
};

class AOBJECT_LOCKSEL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LOCKSEL)
};

class AOBJECT_MACHARM : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHARM)
};

class AOBJECT_MACHCHSTAT : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHCHSTAT)
  KVX_CHANGE_HOPS(2)
};

class AOBJECT_MONORVSEL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MONORVSEL)
  // change(1, source) / change(0, source).
  void press(CHANGE_SOURCE source) override { change(1, source); }
  void release(CHANGE_SOURCE source) override { change(0, source); }
};

class AOBJECT_MSWITCH : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MSWITCH)
};

class AOBJECT_ORVTYPE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVTYPE)
  // A press does nothing.
  void press(CHANGE_SOURCE) override {}
};

// Base only: never built from a class code.
class AOBJECT_PAN : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PAN)

 protected:
  AOBJECT_PAN() = default;
  AOBJECT_PAN(const AOBJECT_PAN&) = default;
};

class AOBJECT_CHNPAN : public AOBJECT_PAN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNPAN)
  KVX_MIRRORED
};

class AOBJECT_SELPAN : public AOBJECT_PAN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELPAN)
  KVX_CHANGE_HOPS(3)

  int32_t inputpos = 0;  // the last input position
  uint8_t caught = 0;    // behaviour state
  uint8_t moved = 1;     // behaviour state
  uint8_t held = 0;      // behaviour state
};

class AOBJECT_PMXEDIT : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PMXEDIT)
  KVX_CHANGE_HOPS(2)
};

class AOBJECT_PROGRESS : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PROGRESS)
};

class AOBJECT_QUARNCTRL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_QUARNCTRL)
};

class AOBJECT_RECALLITEM : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_RECALLITEM)
  KVX_CHANGE_HOPS(2)

  uint8_t pending = 0;        // a value is held
  int32_t pendingvalue = 0;   // the value it holds

  // The pending mark, cleared as it is taken. Console lock.
  bool takerecallmark() override {
    const bool was = pending != 0;
    pending = 0;
    return was;
  }
};

class AOBJECT_REFVAL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_REFVAL)
  uint8_t lastset = 0;  // the last value set, kept as a flag
};

class AOBJECT_REMWAKE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_REMWAKE)
};

class AOBJECT_SCENEBTN : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SCENEBTN)
};

// ---- Sections and the channel family: ischannel for every strip ----
class AOBJECT_SECTION : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SECTION)
};

// A channel strip: recorder-bank strips; the base of work strips and specific channels.
class AOBJECT_CHAN : public AOBJECT_SECTION {
 public:
  AOBJECT_CHAN();
  KVX_AOBJECT_COPY(AOBJECT_CHAN)
  bool ischannel() override { return true; }
  // The member role table and its lookups (objects/channel.cpp): the base resolve, then
  // every role -1 and, for a specific channel, filled from its section and checked.
  void resolve() override;
  // Role entry of a work strip's or SELECT's EQ band knob type (gain, frequency, Q, type),
  // of SELECT's field member type; -1 for any other type. Read only, no lock.
  int memberindex(int type) const;
  int fieldmemberindex(int type) const;
  // Mode memories (objects/modememory.cpp): replays memory 0..3 of the set the function
  // mode selects onto this channel through each entry object's recall; '*' entries only
  // where the object lies under this channel's type. Holds the memory lock (taken before
  // the console lock); not with the console lock held.
  void applymodememory(int memory);
  // ---- Selection of a channel (objects/select.cpp). Any thread that selects (surface,
  // screens, engine); each holds the console lock for its whole copy, so two selections
  // never leave SELECT mixed, and calls the engine and the pages after releasing it. ----
  // Makes this specific channel the selected one and copies it whole into SELECT; nothing
  // when it is selected already or is not a specific channel.
  void select(CHANGE_SOURCE source);
  // Copies the channel's aux bank and sends into SELECT/AUXSEND (source COPY).
  void copyauxtoselect();
  // Makes stem slot `stem` (0..5) current and copies its field into SELECT/FIELD.
  void copyfieldtoselect(int stem);
  // ---- Channel automation (objects/links.cpp). No lock of its own. ----
  // Sets the channel's track automation state (AUTOMATE, forced) to mode, Isolate stored as
  // Off; kind and index select nothing. Then the console's lamps are refreshed.
  void setautomate(int mode, int kind, int index, CHANGE_SOURCE source);
  // One step of the walk over the channel's automation modes in seven groups (EQ,
  // dynamics, aux sends, fader, mute, sound field, track automation): group, item and
  // count are the caller's cursors (group < 0 starts a walk), mode the last mode found.
  // Returns true with mode := the next counted mode that differs from it; false when the
  // walk ended (mode unchanged). filter 95 counts every group, else only the group of
  // that role. summary (AUTOSUMMARY_COUNT entries, or null) collects per group the mode
  // found (7 Mixed when they differ, 8 none). Read only but for the summary.
  bool nextautomode(int& group, int& item, int& count, int& mode, int filter, int* summary);

  int16_t roles[CHANROLE_COUNT];  // member slot per channel member role, -1 absent
};

// Base only: never built from a class code.
class AOBJECT_SCHAN : public AOBJECT_CHAN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SCHAN)
  bool isspecificchannel() override { return true; }

 protected:
  AOBJECT_SCHAN() = default;
  AOBJECT_SCHAN(const AOBJECT_SCHAN&) = default;
};

class AOBJECT_AUXCHAN : public AOBJECT_SCHAN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_AUXCHAN)
  int chantype() override { return CHANTYPE_AUX; }
};

class AOBJECT_BUSCHAN : public AOBJECT_SCHAN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_BUSCHAN)
  int chantype() override { return CHANTYPE_MIXBUS; }
};

class AOBJECT_MASTERCHAN : public AOBJECT_SCHAN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MASTERCHAN)
  int chantype() override { return CHANTYPE_MASTER; }
};

class AOBJECT_MIXCHAN : public AOBJECT_SCHAN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MIXCHAN)
  int chantype() override { return CHANTYPE_CHANNEL; }
};

class AOBJECT_WORKCHAN : public AOBJECT_CHAN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKCHAN)
  bool isworkstrip() override { return true; }
  int32_t deferred = 0;     // channel assignment deferred while the fader is touched
  uint8_t deferpending = 0; // the deferred assignment is waiting
};

class AOBJECT_SELCURAUX : public AOBJECT {
 public:
  AOBJECT_SELCURAUX();
  KVX_AOBJECT_COPY(AOBJECT_SELCURAUX)
  // Recomputes the aux automation summary from the per-send modes (objects/select.cpp;
  // the summary rule comes with the SELECT behaviour). Console lock held by the caller.
  void updatestate(CHANGE_SOURCE source);
  int32_t sendmode[SELCURAUX_SENDS];  // per send its automation mode, 6 (Off) at start
};

class AOBJECT_SELCURFLD : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELCURFLD)
  int32_t fieldstate[6] = {-1, -1, -1, -1, -1, -1};  // behaviour state
};

class AOBJECT_SELCURINS : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELCURINS)
};

class AOBJECT_SELDYNSHADE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELDYNSHADE)
};

class AOBJECT_SELINSOFF : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELINSOFF)
};

class AOBJECT_SELMICPRE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELMICPRE)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(5)
};

class AOBJECT_SELPLUGGY : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELPLUGGY)
};

class AOBJECT_SELPLUGWND : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELPLUGWND)
};

class AOBJECT_SELSETCTRL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSETCTRL)
};

class AOBJECT_SETBAME : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SETBAME)
};

class AOBJECT_STRING : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_STRING)
};

// ---- Keys: press operates 1, release operates 0; isswitch for the keys that latch,
// select or act, not for the plain switch ----
class AOBJECT_SWITCH : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SWITCH)
  // operate(1, source) / operate(0, source).
  void press(CHANGE_SOURCE source) override { operate(1, source); }
  void release(CHANGE_SOURCE source) override { operate(0, source); }

  uint8_t pressed = 0;    // the key is held
  int64_t presstime = 0;  // counter time of the last press
  uint8_t busy = 0;       // flag of the action keys
};

class AOBJECT_ACTION : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTION)
  bool isswitch() override { return true; }
};

class AOBJECT_BAMEBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_BAMEBTN)
  bool isswitch() override { return true; }

  uint8_t bamestate = 0;  // behaviour state
};

class AOBJECT_HKLBUTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLBUTN)
};

class AOBJECT_HKLRTOUCH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLRTOUCH)
};

class AOBJECT_HKLTOUCH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLTOUCH)
};

class AOBJECT_HKLWBUTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLWBUTN)
};

class AOBJECT_HKLWTOUCH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLWTOUCH)
};

class AOBJECT_LINKBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LINKBTN)
  bool isswitch() override { return true; }
  // forwardpress(1, source) / forwardpress(0, source).
  void press(CHANGE_SOURCE source) override { forwardpress(1, source); }
  void release(CHANGE_SOURCE source) override { forwardpress(0, source); }
  // Passes a press (down 1) or release (down 0) of the key to its partner objects; the
  // partner rules come with the link buttons' behaviour (nothing is forwarded yet).
  virtual void forwardpress(int down, CHANGE_SOURCE source);
};

class AOBJECT_MACHBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHBTN)
};

class AOBJECT_MACHPUSH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHPUSH)
};

class AOBJECT_MACHTC : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHTC)
};

class AOBJECT_MACHXPT : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHXPT)
  KVX_CHANGE_HOPS(2)
};

class AOBJECT_MULTIACTION : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MULTIACTION)
  int32_t keystate[4] = {};  // behaviour state
  int32_t lastkey = 0;       // behaviour state
};

// A momentary key.
class AOBJECT_PUSHBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN)
  bool isswitch() override { return true; }
};

class AOBJECT_ORVSELBTN : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVSELBTN)
};

class AOBJECT_PUSHBTN_ATM : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_ATM)
};

class AOBJECT_PUSHBTN_ERGO : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_ERGO)
};

class AOBJECT_PUSHBTN_FTOUCH : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_FTOUCH)
};

class AOBJECT_PUSHBTN_INJECT : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_INJECT)
};

class AOBJECT_PUSHBTN_KORVO : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_KORVO)
};

class AOBJECT_PUSHBTN_POST : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_POST)
};

class AOBJECT_PUSHBTN_POSTBIG : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_POSTBIG)
};

class AOBJECT_PUSHBTN_POSTSEL : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_POSTSEL)
};

class AOBJECT_PUSHBTN_POSTSEL2 : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_POSTSEL2)
};

class AOBJECT_PUSHHOLD : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHHOLD)
  bool isswitch() override { return true; }
  // A release does nothing.
  void release(CHANGE_SOURCE) override {}
};

class AOBJECT_RADIOB : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_RADIOB)
  bool isswitch() override { return true; }
};

class AOBJECT_EXTRADIO : public AOBJECT_RADIOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_EXTRADIO)
  // From the graphic console: press(UI) then release(UI), the value ignored; any other
  // source: the radio button's change.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

class AOBJECT_MONSOURCE : public AOBJECT_RADIOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MONSOURCE)
  // From the graphic console: press(UI) then release(UI), the value ignored; any other
  // source: the radio button's change.
  bool change(int32_t value, CHANGE_SOURCE source) override;

  int32_t sourcestate = -1;  // behaviour state
};

class AOBJECT_TCCAPT : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TCCAPT)
  int32_t capturestate = 0;  // behaviour state
};

// A latching key.
class AOBJECT_TOGGLE : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TOGGLE)
  bool isswitch() override { return true; }
};

class AOBJECT_ACTBUTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTBUTN)
};

class AOBJECT_CHANDYNON : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANDYNON)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHANEQGAIN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANEQGAIN)
  KVX_MIRRORED
};

class AOBJECT_CHANEQON : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANEQON)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHANPIC : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANPIC)
  uint8_t picstate = 1;  // behaviour state
};

class AOBJECT_CHNAB : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNAB)
  KVX_MIRRORED
};

class AOBJECT_CHNARM : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNARM)
  KVX_MIRRORED
};

class AOBJECT_CHNATM : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNATM)
  KVX_MIRRORED
};

class AOBJECT_CHNAUXEXIST : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNAUXEXIST)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNDYNEXIST : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNDYNEXIST)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNEQBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNEQBTN)
  KVX_MIRRORED
};

class AOBJECT_CHNEQEXIST : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNEQEXIST)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNEQSHADE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNEQSHADE)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNFLDEXIST : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNFLDEXIST)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNFLDOK : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNFLDOK)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNONBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNONBTN)
  KVX_MIRRORED
};

class AOBJECT_CHNPHASE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNPHASE)
  KVX_MIRRORED
};

class AOBJECT_CHNROUTEBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNROUTEBTN)
  KVX_MIRRORED
};

class AOBJECT_CHNSCENEFADING : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSCENEFADING)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNSCENEISO : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSCENEISO)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNSCENEREC : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSCENEREC)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNSOLOBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSOLOBTN)
  KVX_MIRRORED
  int32_t solostate = -1;  // behaviour state
};

class AOBJECT_CHNSOLOSAFE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSOLOSAFE)
  KVX_MIRRORED
};

class AOBJECT_EXTTOGGLE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_EXTTOGGLE)
  // From the graphic console: press(GRC) for 1, else release(GRC); any other source: the
  // toggle's change.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

class AOBJECT_GROUPBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_GROUPBTN)
};

class AOBJECT_HOLDBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HOLDBTN)
};

class AOBJECT_PANLINK : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PANLINK)
};

class AOBJECT_SELATM : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELATM)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELAUXON : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELAUXON)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELAUXPRE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELAUXPRE)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELDYNON : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELDYNON)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELEQBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELEQBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELEQGAIN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELEQGAIN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELEQON : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELEQON)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELONBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELONBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELPHASEBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELPHASEBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(5)
  // A release refreshes the console's lamps.
  void release(CHANGE_SOURCE source) override;
};

class AOBJECT_SELROUTEBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELROUTEBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(4)
};

class AOBJECT_SELSCENEFADING : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEFADING)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELSCENEFTIME : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEFTIME)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELSCENEFTSEL : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEFTSEL)
};

class AOBJECT_SELSCENEISO : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEISO)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELSCENEPASTE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEPASTE)
};

class AOBJECT_SELSCENEREC : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEREC)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELSOLOBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSOLOBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKEQBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKEQSHADE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQSHADE)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKEQSHELF : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQSHELF)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKONBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKONBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKSOLOBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKSOLOBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_TRANSTATE : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TRANSTATE)
};

class AOBJECT_WAUXINPL : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXINPL)
  // A release does nothing.
  void release(CHANGE_SOURCE) override {}
};

class AOBJECT_WAUXON : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXON)
  // A release does nothing.
  void release(CHANGE_SOURCE) override {}
};

class AOBJECT_WAUXPRE : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXPRE)
  // A release does nothing.
  void release(CHANGE_SOURCE) override {}
};

class AOBJECT_WAUXSEL : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXSEL)
  KVX_CHANGE_HOPS(4)
};

class AOBJECT_WAUXTOUCH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXTOUCH)
  int32_t touchstate[2] = {0, 0};  // behaviour state
};

class AOBJECT_ZEMBOEDBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ZEMBOEDBTN)
};

// ---- Text objects: an own text; knobs and encoders derive from them ----
class AOBJECT_TEXT : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TEXT)
  ~AOBJECT_TEXT() override;
  // Releases the text, then the members and bindings.
  void freemembers() override;
  // settext(text, origin 2, source).
  void changetext(const char* text, CHANGE_SOURCE source) override;
  // Under the console lock: stores the text (null counts as empty) and tells the bindings
  // (notifyvalue); an unchanged text stores nothing and gives false. Body with the strip
  // texts (objects/striptext.cpp).
  bool settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // An unshared copy of the text.

  ASTRING gettext() override;

  ASTRING text;  // the object's text, empty at construction
};

class AOBJECT_ADDPLUGX : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ADDPLUGX)
};

class AOBJECT_AUXBUTN : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_AUXBUTN)
};

class AOBJECT_CHANTITLE : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANTITLE)
  int32_t titlestate = -1;  // behaviour state
};

class AOBJECT_CHNPLUGPARM : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNPLUGPARM)
  KVX_MIRRORED
};

class AOBJECT_DAW : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_DAW)
  // change(1, source) / change(0, source).
  void press(CHANGE_SOURCE source) override { change(1, source); }
  void release(CHANGE_SOURCE source) override { change(0, source); }
};

class AOBJECT_ERRORTEXT : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ERRORTEXT)
};

class AOBJECT_INSERTPARM : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_INSERTPARM)
};

class AOBJECT_INUSE : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_INUSE)
};

class AOBJECT_KNOB : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_KNOB)
};

class AOBJECT_CHANDYN : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANDYN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
  // Resolve: the base resolve, then the link mask from the "version" attribute when present.
  void resolve() override;

  int32_t linkmask = 0;  // bit i: a change also applies to dynamics unit i of the channel
};

class AOBJECT_CHANEQKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANEQKNOB)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

// An encoder (controlkind 3): relative steps from the surface.
class AOBJECT_DELTAKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_DELTAKNOB)
  int controlkind() override { return 3; }

  int32_t laststeps = 0;    // steps of the last input
  double remainder = 0.0;   // fractional remainder of the input steps
  int32_t step = 1;         // from the "step" attribute
  int32_t offset = 0;       // from the "offset" attribute
};

class AOBJECT_JOGKNOB : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_JOGKNOB)
  KVX_CHANGE_HOPS(3)
  // Resolve: the plain object resolve (the delta-knob fields keep their start values), then
  // the jog scale from "p1" and the jog step from "p2" when present; the step is at least
  // 0.001.
  void resolve() override;

  int32_t jogstate[2] = {0, 0};  // behaviour state
  int32_t jogrest = 80;          // behaviour state
  uint8_t jogon = 1;             // behaviour state
  double jogscale = 0.5;         // "p1" attribute when present
  double jogstep = 2.0;          // "p2" attribute when present
};

class AOBJECT_SELKNOB : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELKNOB)
  KVX_CHANGE_HOPS(4)

  int32_t knobstate[2] = {0, 0};  // behaviour state
};

// Base only: never built from a class code.
class AOBJECT_TARGKNOB : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TARGKNOB)
  int32_t targstate[2] = {0, 0};  // behaviour state

 protected:
  AOBJECT_TARGKNOB() = default;
  AOBJECT_TARGKNOB(const AOBJECT_TARGKNOB&) = default;
};

class AOBJECT_ACTKNOB : public AOBJECT_TARGKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTKNOB)
  KVX_CHANGE_HOPS(3)

  int32_t knobstate[2] = {0, 0};  // behaviour state
};

class AOBJECT_HKLKNOB : public AOBJECT_TARGKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLKNOB)
  KVX_CHANGE_HOPS(5)

  int32_t hklstate[2] = {0, 0};  // behaviour state
  double scale = 1.0;            // scale factor
  AOBJECT* target = nullptr;     // the target object
};

class AOBJECT_HKLWKNOB : public AOBJECT_TARGKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLWKNOB)
  KVX_CHANGE_HOPS(4)

  int32_t hklstate[2] = {0, 0};  // behaviour state
  double scale = 1.0;            // scale factor
  AOBJECT* target = nullptr;     // the target object
  int32_t workstate = -1;        // behaviour state
};

class AOBJECT_WORKEQKNOB : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQKNOB)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKPAN : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKPAN)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELAUXKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELAUXKNOB)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELDYNKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELDYNKNOB)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELEQKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELEQKNOB)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_MACHCHASE : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHCHASE)
  KVX_CHANGE_HOPS(2)
};

class AOBJECT_MACHTEXT : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHTEXT)
};

class AOBJECT_MIXBUTN : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MIXBUTN)
};

class AOBJECT_MIXDOWN : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MIXDOWN)
};

class AOBJECT_MONINPUT : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MONINPUT)
};

class AOBJECT_PLUGCLASS : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PLUGCLASS)
};

class AOBJECT_SCANPLUGX : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SCANPLUGX)
};

class AOBJECT_SELPLUGID : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELPLUGID)
};

class AOBJECT_SORTPLUGX : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SORTPLUGX)
};

class AOBJECT_SPKRSET : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SPKRSET)
};

class AOBJECT_SRCLIST : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SRCLIST)
};

class AOBJECT_TEXTLED : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TEXTLED)
};

class AOBJECT_TEXTVFD : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TEXTVFD)
};

class AOBJECT_WAUXDEST : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXDEST)
};

class AOBJECT_WAUXLEVG : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXLEVG)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKCURRENT : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKCURRENT)
};

class AOBJECT_WORKPLUGID : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKPLUGID)
};

class AOBJECT_VOLSUM : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_VOLSUM)
};

class AOBJECT_WORKDYNKKNOB : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKDYNKKNOB)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKDYNON : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKDYNON)
  KVX_MIRRORED
};

class AOBJECT_WORKEQKKNOB : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQKKNOB)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKEQON : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQON)
};

class AOBJECT_WORKFLDON : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKFLDON)
};

class AOBJECT_WORKKEQON : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKKEQON)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKMICPRE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKMICPRE)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKPHASE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKPHASE)
  KVX_CHANGE_HOPS(3)
};
