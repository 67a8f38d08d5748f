// The channel family: ischannel for every strip. The channel strip (recorder-bank strips),
// the specific channels by type, the work strip, and the specific channel's own members:
// keys and toggles, sends, stems, mic preamp, automation state and lamps. Construction,
// threads and locks as in objects/classbase.h.
#pragma once

#include "objects/classbase.h"
#include "objects/keys.h"
#include "objects/lamps.h"
#include "objects/windows.h"

// MONLOWER/ATWRMODEX element k: the engine reports the auto-write mode as the element of
// key pair (k / 2, k mod 2) going to a value other than 0.
class AOBJECT_ATWRMODEX : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ATWRMODEX)
  // Under the console lock the base setter; an EXTERN value other than 0 sets the two
  // MONLOWER/ATWRMODE keys to the pair, and when either changed the touched work-strip
  // faders' channels send their touch again.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// A channel's lock lamp: the work strips showing the channel follow it.
class AOBJECT_CHANLOCKED : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANLOCKED)
  // Under the console lock the base setter; while the channel's SEL is not 0, WORK/CHAN/
  // LOCKED of every strip showing it (the origin's strip excepted) gets change(value, UI).
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// A member of an aux send (MIX/CHAN/AUXSEND[s]/ON, INPL, PRE, DEST, LEVEL).
class AOBJECT_CHNAUX : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNAUX)
  KVX_CHANGE_HOPS(3)
  // The spread (objects/spread.h): a level shown in recorder section 0 redraws that strip's
  // meter display; SELECT/AUXSEND[s]'s member of the same kind; the on state's bit s of
  // ORV/CHAN/AUXON; on the work strips the current send's controls and the per-send values
  // at the send's position (in banks of six with "18 aux sends" on). True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // The flag of SELECT/AUXSEND[s]/LEVEL, ON, PRE (a destination's: BANK) and of the work
  // strips' element s of LEVELS, ON, PRES (a destination's: ONH).
  bool setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // The group lamps of the channel's recorder strips; an on key's mode reaches
  // SELECT/AUXSEND[s]/ON and SELECT/CURAUX's mode of send s with its summary; the work
  // strips' automation lamps.
  bool setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // changetouch(1, UI), then change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
};

// The channel's current send: what its work strips show on their send controls.
class AOBJECT_CHNCURAUX : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNCURAUX)
  KVX_CHANGE_HOPS(3)
  // A send the channel lacks is ignored (true, nothing stored); else the base setter and
  // every work strip showing the channel takes the send with its controls and send keys.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// The channel's current send bank (0..2) with "18 aux sends" on.
class AOBJECT_CHNCURAUXBANK : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNCURAUXBANK)
  KVX_CHANGE_HOPS(3)
  // A bank outside 0..2 is ignored (true, nothing stored); else the base setter, the work
  // strips' bank, send and bank keys, and SELECT/AUXSEND/BANK when the channel is selected.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// A mic pre-amp member of a channel (MIX/CHAN/MIC/...): the settings of the input the
// channel's SRCIND patches to it. Bus, aux and master MIC members only store their value.
class AOBJECT_CHNMICPRE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNMICPRE)
  KVX_CHANGE_HOPS(4)
  // The base setter; the work strips' and SELECT's member of its kind with the requested
  // value; unless the change came from an input (origin bit 0), the patched input's
  // member of its kind, or for SRCIND the whole new input copied into the channel. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // The flag of the work strips' and SELECT's member of its kind; never the input.
  bool setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
};

// A field's stem enable (MIX/CHAN/FIELD[f]/STEM).
class AOBJECT_CHNSTEM : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSTEM)
  KVX_CHANGE_HOPS(3)
  // The base setter, then the selected channel's stem indicators and field selection for
  // every field. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
};

class AOBJECT_EQTYPE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_EQTYPE)
};

// A setting of a mic pre-amp input (INPUT/CHAN[i]/...).
class AOBJECT_INMICPRE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_INMICPRE)
  KVX_CHANGE_HOPS(4)
  // Under the console lock the base setter; every ordinary channel patched to input i (its
  // SRCIND is i), the one the change came through excepted, takes the requested value on
  // its MIC member of the same kind, its origin marked as from an input (viamicpre). True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_CHNSELBTN : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSELBTN)
  KVX_SPREAD
};

// An edit-track state the engine reports (PMXEDITTRACKS/..., element t: track t).
class AOBJECT_PMXEDIT : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PMXEDIT)
  KVX_CHANGE_HOPS(2)
  // Under the console lock the base setter; while the latched button's post key shows this
  // object, the UPO lamp of recorder strip t of every section follows it.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// A channel strip: recorder-bank strips; the base of work strips and specific channels.
class AOBJECT_CHAN : public AOBJECT_SECTION {
 public:
  AOBJECT_CHAN();
  KVX_AOBJECT_COPY(AOBJECT_CHAN)
  bool ischannel() override { return true; }
  // The member role table and its lookups: the base resolve, then
  // every role -1 and, for a specific channel, filled from its section and checked.
  void resolve() override;
  // Role entry of a work strip's or SELECT's EQ band knob type (gain, frequency, Q, type),
  // of SELECT's field member type; -1 for any other type. Read only, no lock.
  int memberindex(int type) const;
  int fieldmemberindex(int type) const;
  // Mode memories: replays memory 0..3 of the set the function
  // mode selects onto this channel through each entry object's recall; '*' entries only
  // where the object lies under this channel's type. Holds the memory lock (taken before
  // the console lock); not with the console lock held.
  void applymodememory(int memory);
  // ---- Selection of a channel. Any thread that selects (surface,
  // screens, engine); each holds the console lock for its whole copy, so two selections
  // never leave SELECT mixed, and calls the engine and the pages after releasing it. ----
  // Makes this specific channel the selected one and copies it whole into SELECT; nothing
  // when it is selected already or is not a specific channel.
  void select(CHANGE_SOURCE source);
  // Copies the channel's aux bank and sends into SELECT/AUXSEND (source COPY).
  void copyauxtoselect();
  // Makes stem slot `stem` (0..5) current and copies its field into SELECT/FIELD.
  void copyfieldtoselect(int stem);
  // ---- Channel automation. No lock of its own. ----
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
  // The strip text shows the pan instead of the fader level while panshown is set, until
  // 2 s after pantime (counter ticks): set by the strip pans' setter after it released the
  // console lock, read and cleared by the strip text on the timer thread.
  ATOMICFIELD<uint8_t> panshown = 0;
  ATOMICFIELD<int64_t> pantime = 0;
};

// A dynamics band's on key (MIX/CHAN/DYN[b]/ON).
class AOBJECT_CHANDYNON : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANDYNON)
  KVX_SPREAD
  KVX_SPREAD_FLAG
  KVX_CHANGE_HOPS(3)
  // The group lamps of the channel's recorder strips, SELECT/DYN[b]/ON takes the mode, the
  // work strips' automation lamps.
  bool setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // changetouch(1, UI), then change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
};

class AOBJECT_CHANEQGAIN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANEQGAIN)
  KVX_SPREAD
  // changetouch(1, UI), then change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
};

// An EQ band's on key (MIX/CHAN/EQBAND[b]/ON).
class AOBJECT_CHANEQON : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANEQON)
  KVX_SPREAD
  KVX_CHANGE_HOPS(3)
  // A touch switches auto-touch on; the base settouch; along the EQ key's group the same
  // band's on key of every other channel takes the touch with source GROUP.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // changetouch(1, UI), then change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
};

class AOBJECT_CHANPIC : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANPIC)
  // The next drawing reloads the strip picture (set by the strip-image copy and the set
  // change; the channel picture clears it).
  uint8_t reload = 1;
};

class AOBJECT_CHNAB : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNAB)
  KVX_SPREAD
};

class AOBJECT_CHNARM : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNARM)
  KVX_SPREAD
};

// A track's automation state (automation-mode numbers).
class AOBJECT_CHNATM : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNATM)
  KVX_SPREAD
  KVX_SPREAD_FLAG
};

// Whether the engine has the channel's sends: the work strips' send lamps redraw by it.
class AOBJECT_CHNAUXEXIST : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNAUXEXIST)
  KVX_SPREAD
  KVX_SPREAD_FLAG
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNDYNEXIST : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNDYNEXIST)
  KVX_SPREAD
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNEQBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNEQBTN)
  KVX_SPREAD
  KVX_SPREAD_FLAG
  // A touch switches auto-touch on; the base settouch; the group's other members take the
  // touch with source GROUP when the group applies to the source.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // changetouch(1, UI), then change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
  // The group lamps of the channel's recorder strips, SELECT/EQON takes the mode, the work
  // strips' automation lamps.
  bool setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_CHNEQEXIST : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNEQEXIST)
  KVX_SPREAD
  KVX_CHANGE_HOPS(3)
};

// An EQ band's shading (MIX/CHAN/EQSHADE[b]): shown on the work bands that show band b.
class AOBJECT_CHNEQSHADE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNEQSHADE)
  KVX_SPREAD
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNFLDEXIST : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNFLDEXIST)
  KVX_SPREAD
  KVX_SPREAD_FLAG
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNFLDOK : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNFLDOK)
  KVX_SPREAD
  KVX_CHANGE_HOPS(3)
};

// The channel's on key: the model of the spread, with the look-channel lamp.
class AOBJECT_CHNONBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNONBTN)
  KVX_SPREAD
  // The group lamps of the channel's recorder strips; SELECT/LEVEL takes the mode (7 Mixed
  // while the channel's LEVEL has another); the work strips' automation lamps.
  bool setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_CHNPHASE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNPHASE)
  KVX_SPREAD
  KVX_SPREAD_FLAG
};

class AOBJECT_CHNROUTEBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNROUTEBTN)
  KVX_SPREAD
  // A memorised route state: change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
};

// The channel's solo key: the spread, then the solo count and the solo lamps.
class AOBJECT_CHNSOLOBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSOLOBTN)
  KVX_SPREAD
  // The solo value an inject restores when it ends, -1 none: set by the solo key of an
  // injecting work strip, restored and cleared by the inject key. Console lock.
  int32_t injectsolo = -1;
};

class AOBJECT_CHNSOLOSAFE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSOLOSAFE)
  KVX_SPREAD
};

// ANCIL/LOWER/PANLINK element i: links field i to field i + 1 on every channel.
class AOBJECT_PANLINK : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PANLINK)
  // Under the console lock the base setter; for i below 5 the console's field-link byte i
  // becomes the value; a link switched on makes every ordinary channel's field i re-apply
  // its pans, sub level and speakers, so the fields now linked take them. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};
