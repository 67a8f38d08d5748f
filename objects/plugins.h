// Plug-in and insert objects of the channels, of SELECT and of the plug-in pages.
// Construction, threads and locks as in objects/classbase.h. Bodies in behaviour/plugins.cpp.
//
// Every channel has four plug-in inserts. The engine reports per insert the plug-in number
// (INSERT/IDENT), the parameters ("number,text" lines and number/value pairs on
// INSERT/PARM) and the EQ and dynamics slots; the channel members carry it, the work strips
// and SELECT show it, and the SELECT/INSVIEW objects drive the three plug-in pages (insert
// page, parameter page, add list). The plug-in descriptions (titles, parameter counts and
// steps) are the core's plug-in map (VORTHANE::plugins), read under the console lock.
//
// Threads: the setters run on the thread that sets them (engine text lines on engine
// threads, graphic consoles on theirs, touches on the window thread) and take the console
// lock; CHNPLUGPARM::settext releases it before it mirrors the text into SELECT. The engine
// calls of ADDPLUG and the three command objects are made without the lock held by them.
#pragma once

#include <cstdint>

#include "objects/classbase.h"
#include "objects/texts.h"

class PLUGINDESCR;
class PLUGINPARMDESCR;

// SELECT/INSVIEW/INSADDOFF: the add list's scroll offset. The base setter, then the list
// drawn again.
class AOBJECT_ADDINSOFF : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ADDINSOFF)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// SELECT/INSVIEW/INSNAMES: one title of the add list, its value the plug-in number shown.
// A press puts that plug-in into the current insert of the selected channel (the engine is
// asked; nothing for 0) and returns to the insert page.
class AOBJECT_ADDPLUG : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ADDPLUG)
  void press(CHANGE_SOURCE source) override;
};

// MIX/AUX/MASTER CHAN/CURINSERT: the channel's current plug-in. Its value is mirrored as
// the other channel members are; its flag byte goes to every work strip showing the
// channel (WORK/CHAN/CURINSERT).
class AOBJECT_CHNCURINS : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNCURINS)
  bool setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// MIX/AUX/MASTER CHAN/INSERT/IDENT: the plug-in number of one insert. setvalue stores it
// and shows the plug-in's title on the work strips showing the channel and, for the
// selected channel, in SELECT/INSERT (redrawing the plug-in page shown); a number without
// a description touches the engine binding, which answers with the description. setflag
// goes to the strips' and SELECT's IDENTFOG. Console lock for the whole call.
class AOBJECT_CHNPLUGID : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNPLUGID)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  bool setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// MIX/AUX/MASTER CHAN/EQSLOT and DYNSLOT: stored under the console lock, nothing else.
class AOBJECT_CHNPLUGSLOT : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNPLUGSLOT)
  KVX_CHANGE_HOPS(3)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_CHNPLUGWIN : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNPLUGWIN)
  KVX_MIRRORED
};

// SELECT/INSVIEW/INSROW: row + 1 of the current insert in the low 16 bits (0: none); from
// a graphic console of a Zembo console bit 16 opens a plug-in page and bit 17 chooses the
// add list over the parameter page. A row outside the inserts changes nothing.
class AOBJECT_SELCURINS : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELCURINS)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// SELECT/INSVIEW/INSPARMOFF: the parameter page's first parameter, limited to the last
// two-page window of the current plug-in's parameters (8 per page).
class AOBJECT_SELINSOFF : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELINSOFF)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// SELECT/INSERT/SHADE (row, n): a parameter's shading; the parameter page's row shows it.
class AOBJECT_SELPLUGGY : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELPLUGGY)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// SELECT/INSERT/WINDOW: stored under the console lock, nothing else.
class AOBJECT_SELPLUGWND : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELPLUGWND)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// SELECT/INSERT/SETCTRL: stores nothing, does nothing; true.
class AOBJECT_SELSETCTRL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSETCTRL)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// SELECT/INSVIEW/INSNAMESEL: value v puts the graphic consoles' title v - 1
// (SELECT/INSVIEW/INSNAMESX) into the current insert; 0 empties it. Stores nothing.
class AOBJECT_ADDPLUGX : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ADDPLUGX)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// MIX/AUX/MASTER CHAN/INSERT/PARM: element 0 takes the parameter number (value) and the
// "number,text" lines (text); element 1 the parameter's value, which goes, converted by the
// parameter's description, to SELECT/INSERT/PARM (row, number) of the selected channel.
class AOBJECT_CHNPLUGPARM : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNPLUGPARM)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  bool settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// SELECT/INSERT/PARM (row, n): a parameter's value, flag and text; for the current insert
// the parameter page's row showing parameter n takes them too.
class AOBJECT_INSERTPARM : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_INSERTPARM)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  bool setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  bool settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// SELECT/INSVIEW/CLASS: the add list's class mask; on the add list it filters the list.
class AOBJECT_PLUGCLASS : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PLUGCLASS)
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// SELECT/INSVIEW/INSRESCAN: asks the engine to rescan its plug-ins. Stores nothing.
class AOBJECT_SCANPLUGX : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SCANPLUGX)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// SELECT/INSERT/IDENT (the plug-in titles) and SELECT/INSERT/ON: a press makes the key's
// insert the current one and draws the insert page.
class AOBJECT_SELPLUGID : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELPLUGID)
  void press(CHANGE_SOURCE source) override;
};

// SELECT/INSVIEW/INSSORT: the add list's order; stored, then the list drawn again.
class AOBJECT_SORTPLUGX : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SORTPLUGX)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// ---- Helpers of the plug-in objects and pages ----

// A parameter line of the engine, "number,text": the leading decimal digits give the
// parameter number (saturating at INT32_MAX, so a long run of digits never overflows);
// *rest points past the comma when one follows the digits, else it is null. -1 when the
// text does not start with a digit (or is null). Pure; any thread.
int32_t parseparmline(const char* text, const char** rest);
// The description of a plug-in number in the core's plug-in map; null for 0, an unknown
// number or no core. Console lock held by the caller while the result is used.
PLUGINDESCR* plugindescriptor(int32_t number);
// The title of a plug-in number: the description's name, empty for 0 or an unknown
// number. Takes the console lock.
ASTRING plugintitle(int32_t number);
// The description of parameter n, null outside the plug-in's parameters.
const PLUGINPARMDESCR* plugindescrparm(const PLUGINDESCR* d, int n);
// The console value of an engine value for a parameter: the description's conversion,
// limited to 0 .. steps - 1; 0 for a parameter of no steps.
int32_t pluginconsolevalue(const PLUGINPARMDESCR* p, int32_t engine);
// The largest parameter offset of a plug-in of `count` parameters (1 when none): 8 per
// page, two pages shown, an odd page count rounded up on a Zembo console.
int32_t pluginlastoffset(int32_t count, bool zembo);
// The shading of a parameter page row's object (SELECT/INSVIEW/INSPARM/IDENT or PARM row
// k): the value of SELECT/INSERT/SHADE (current insert, parameter offset + k), 0 when there
// is none. Reads the tree and the console state only; any thread.
int32_t insertshading(const AOBJECT* object);
