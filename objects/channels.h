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

class AOBJECT_CHNMICPRE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNMICPRE)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(4)
};

class AOBJECT_CHNSTEM : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSTEM)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_EQTYPE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_EQTYPE)
};

class AOBJECT_INMICPRE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_INMICPRE)
  KVX_CHANGE_HOPS(4)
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
  KVX_SPREAD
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

class AOBJECT_CHNAUXEXIST : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNAUXEXIST)
  KVX_MIRRORED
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

class AOBJECT_CHNEQSHADE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNEQSHADE)
  KVX_MIRRORED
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
  int32_t solostate = -1;  // the solo value an inject restores when it ends, -1 none
};

class AOBJECT_CHNSOLOSAFE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSOLOSAFE)
  KVX_SPREAD
};

class AOBJECT_PANLINK : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PANLINK)
};
