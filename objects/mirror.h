// Channel mirroring: how a change of one member of a specific channel reaches every other
// place that shows the channel (recorder-bank strips, the selected-channel section, work
// strips) exactly once and never back where it came from; and the strip copies that make a
// newly shown strip show the channel's present state.
//
// Threads and locks: the mirror operations hold the re-entrant console lock of the core for
// the whole propagation. The copy operations hold no lock across a copy: every member
// change they make takes the console lock inside its setter (and the reads of meter peaks,
// fader-panel activity and the plug-in map take it briefly), so each single change is
// atomic but a whole copy is not. Every read of a member the channel or strip lacks gives 0 (an empty
// text, 13 for the field type) and a member the target lacks is left alone.
#pragma once

#include <cstdint>

#include "core/change.h"

#include "foundation/astring.h"

class AOBJECT;
class AOBJECT_CHAN;
class AOBJECT_SCHAN;
class ENGINE_IFACE;

// Services of neighbouring layers the strip copies call. Each is installed by its owner at
// start-up (or by a test); a null entry gives the answer noted.
struct MIRRORHOOKS {
  // The engine's name of an aux destination (the engine's sendname with kind 2). Called
  // only while the core has an engine, with the console lock held: the engine may take
  // only a leaf lock of its own in it. Null: an empty text.
  ASTRING (*sendname)(ENGINE_IFACE* engine, int kind, int32_t destination) = nullptr;
};
extern MIRRORHOOKS mirrorhooks;

// The name of aux destination `destination` for the SELECT send's DEST and the work strips'
// send copies: the engine's sendname (kind 2) through mirrorhooks; an empty text without an
// engine or a name service. Called with the console lock held (the engine's sendname takes
// only a leaf lock); any thread.
ASTRING auxdestname(int32_t destination);

// Which of an object's states a mirrored change sets.
enum MIRRORKIND : int {
  MIRROR_VALUE = 0,     // setvalue
  MIRROR_FLAG = 1,      // setflag
  MIRROR_AUTOMODE = 2,  // setautomode; work strips refresh their automation lamps instead
};

// Which places show the member: a member that recorder strips or SELECT do not show skips
// them (they have no counterpart anyway; this saves the look-up).
struct MIRRORREACH {
  bool recorder = true;
  bool select = true;
  bool work = true;
};

// The specific channel that owns the object (the nearest specific channel among the object
// and its ancestors), null when there is none.
AOBJECT_SCHAN* mirrorowner(AOBJECT* object);
// The object at the same place below `to` as `object` is below `from` (same keywords, same
// indices at each level); null when `object` is not below `from` or `to` has no such member
// or element.
AOBJECT* mirrorcounterpart(AOBJECT* object, AOBJECT* from, AOBJECT* to);

// The channel-member setter pattern for member `member` of a specific channel, under the
// console lock: stores the change through the base setter with the given origin and
// source; with origin' = origin.usemx(owner channel C) sets the same member of the recorder
// strip of each recorder section showing C, of SELECT when the origin propagates and C is
// the selected channel, and of every work strip showing C (only while C's SEL is non-zero)
// except the one the change came through, all with origin' and the source; then, for the
// sources INTERN, UI and GRC with group following on (MONLOWER/GROUP/SUB off) and the
// member in a group, every other member of the group with the incoming origin and source
// GROUP. Returns true.
bool mirrorchannelmember(AOBJECT* member, MIRRORKIND kind, int32_t v, CHANGE_ORIGIN origin,
                         CHANGE_SOURCE source, MIRRORREACH reach = {});

// The SELECT member setter pattern, under the console lock: stores the change through the
// base setter and, while the origin did not come through a specific channel, sets the same
// member of the selected channel with origin.nopropagate(), so it is not copied back into
// SELECT. Returns true.
bool mirrorselectmember(AOBJECT* member, MIRRORKIND kind, int32_t v, CHANGE_ORIGIN origin,
                        CHANGE_SOURCE source);

// The setter of every mirrored key and control: a member of a specific channel follows
// mirrorchannelmember, of SELECT mirrorselectmember; an object anywhere else (a work strip's
// members have setters of their own) only stores the change (the base setter's answer). Members that the
// strips hold under other names are found through them: the channel's PHASE is the strips'
// MIC/PHASE, its DYN bands the work strips' DYNK; the channel's plug-ins reach the work
// strips through the plug-in part of the strip copy. (The members with spread rows of their
// own, objects/spread.h, do not come here.)
bool mirrormember(AOBJECT* member, MIRRORKIND kind, int32_t v, CHANGE_ORIGIN origin,
                  CHANGE_SOURCE source);

// Sets the object's force byte: its next setvalue stores and notifies even when the value
// is unchanged. Null does nothing. Any thread; takes the console lock.
// The mirror operations are free functions rather than object members: they work on several
// objects of different classes under the console lock, and keep the classes small.
void forceupdate(AOBJECT* object);

// Sets the first min(4, count) automation lamps (ATM) of the work strip, source UI, from the
// fader (LEVEL) of the channel it shows: Write or Touch, Read or Touch, status 2 or 3,
// status 1 or 3. Mode Isolate and status 0 when the strip shows no channel.
void updateworkatm(AOBJECT* strip);

// Copies the channel's summary into a recorder-bank strip (source COPY unless noted): SEL,
// ON, LEVEL, SOLO, EQON, NAME's text from CURRENT, METER 0, OVERLOAD forced to 0, the AUXON
// and DYNON bit masks of the sends and dynamics bands that are on, GRPINDIC := the fader's
// group + 1 (source UI).
void copytoorvstrip(AOBJECT_CHAN* channel, AOBJECT* strip);

// Copies the mic pre-amp state of a hardware input channel (INPUT/CHAN; null clears) into
// an ordinary channel's MIC members with change and source COPY, then its input name with
// changetext. Nothing for another channel type or a channel without MIC.
void copyinputtomic(AOBJECT_CHAN* channel, AOBJECT* input);

// The sound-field part of the work-strip copy: XPAN, YPAN, SFTYPE, DIV, SUB, FLDON, FLDNO
// and ROUTE of the strip from the channel's fields (the field `fieldsel` of the console
// state for the pan values).
void copyfieldtowork(AOBJECT_CHAN* channel, AOBJECT* strip);

// Copies the channel's state into the work strip with source COPY: use and lock lamps, the
// channel-type lamps, ON, SOLO, ARM, the meter positions, AUTOMATE, the title, the mic
// pre-amp members, the plug-in shown and the plug-in names (from the core's plug-in
// map), the aux send shown with its
// bank and selection lamps and every send position with its destination name, the fader
// (the strip wins while its fader is held: the channel's LEVEL follows it, source UI), the
// field and route members, the automation lamps, the EQ display, the dynamics bands and,
// with the post panel in use, the post-panel strip that lies over the work strip (source
// UI, then every strip picture is refreshed). Members and group instances the channel
// lacks are cleared.
void copytowork(AOBJECT_CHAN* channel, AOBJECT* strip);

// The post panel's follow key, POSTPANEL/GROUP2 element POSTFOLLOWKEY's KEY: while it is on
// the post strips show the channels from the post offset on, not those of the work strips;
// the jog wheel slides them. Null without a post panel or without that key.
constexpr int POSTFOLLOWKEY = 4;
AOBJECT* postfollowkey();
