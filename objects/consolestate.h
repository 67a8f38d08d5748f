// CONSOLESTATE: the one record of surface-wide console state (selected and look channel,
// strip assignments and their undo ring, groups, stems, the active parameter, recorder
// banks, page and function mode, timed changes, key latches, scene entry and the small
// flags that the behaviour, the pages, the main window and the output threads share), and
// the channel and strip lookups over the object tree.
//
// Lifetime: exactly one instance, `consolestate`, built by static initialisation before the
// program's main starts and destroyed at process exit after the application has ended.
// Nothing else creates, copies or deletes one.
//
// Threads and locks: the record has no lock of its own. The console lock of the core guards
// the objects its operations touch (taken by the setters they call); `timedlist` has its
// own CRITSECT, the "All Button" queue `queuelock`, a set change `setlock`, the mode
// memories and learn maps `memlock` and `learnlock`; the strip image temp\vfd.bmp is guarded
// by the process's `vfdbmplock` (core/vfdbmp.h), which "Image Send" reads it under.
// Every other field is read and written by the main window's timer processing, the key
// handlers and the object behaviour.
#pragma once

#include <cstdint>

#include "foundation/astring.h"
#include "foundation/atomicfield.h"
#include "foundation/carray.h"
#include "foundation/critsect.h"
#include "foundation/hashtab.h"
#include "foundation/sysutil.h"
#include "core/change.h"  // CHANGE_SOURCE of the group operations

class AOBJECT;
class AOBJECT_CHAN;
class AOBJECT_SCHAN;
class AOBJECT_WORKCHAN;

// One step of the strip-assignment undo ring. Strip records (kind 0) hold channel numbers
// in the work strip's SELNO form (number + 1, 0 = none); window records (kind 1
// origin, 2 width) hold (8, the window's value).
struct UNDOREC {
  int32_t kind;       // 0 strip assignment, 1 window origin, 2 window width
  uint8_t mark;       // closes a step
  int16_t index;      // work strip, or window 0/1
  int32_t newtype;
  int32_t newnumber;
  int32_t oldtype;
  int32_t oldnumber;
};
constexpr int UNDORING_SIZE = 10000;

// One pending timed or blinking value change; a node of the timed list's pool.
struct TIMEDCHANGE {
  TIMEDCHANGE* next;   // next in the pending list or in the free list
  int32_t kind;        // 0 one-shot, 1 alternating
  int32_t phase;       // alternating: 0 before the first value, then toggling
  int64_t due;         // performance-counter ticks at which it falls due
  int64_t period;      // alternating: ticks between two applications
  AOBJECT* object;     // the object the change applies to
  int32_t firstvalue;  // one-shot: value held at insertion; alternating: phase-0 value
  int32_t secondvalue; // alternating: phase-1 value
};
constexpr int TIMEDLIST_SIZE = 2000;

// The pool of timed changes: pending list, free list, nodes in use and the timed-list lock.
struct TIMEDLIST {
  TIMEDCHANGE nodes[TIMEDLIST_SIZE];
  TIMEDCHANGE* head = nullptr;
  TIMEDCHANGE* free = nullptr;
  int32_t count = 0;
  CRITSECT lock;
};

// A discovered DAW host adapter (the main window's discovery keeps the table).
struct DAWENTRY {
  int64_t lastseen = 0;      // counter time of the last announcement naming it
  uint32_t address = 0;      // IPv4 address as announced
  uint8_t physical[6] = {};  // MAC address; the key of the entry
  uint32_t types = 0;        // engine-kind mask
  uint8_t samesubnet = 0;    // lies in the console's subnet
  ASTRING host;              // host text
  ASTRING label;             // fourth announcement text
  ASTRING connection;        // connection name of the adapter
  // Announced within the last 30 s before counter time now, with an address.
  bool isrecent(int64_t now) const {
    return address != 0 && now - lastseen < 30 * perffrequency;
  }
};
constexpr int DAWTABLE_SIZE = 200;

// One entry of the scene index: a cue's key (act, scene, cue in bytes 0-2) and its name.
struct SCENEDATA {
  uint32_t key = 0;
  ASTRING name;
};

// The strip layout stored per recorder strip (A records) and per ERGO memory (B records).
struct ERGOSTRIP {
  int32_t type;    // channel type 0..7, 8 = none
  int16_t number;  // channel number 0..239
};
struct ERGORECORD {
  uint8_t used;             // holds a stored layout (memory records: lights the ERGO LED)
  ERGOSTRIP strips[32];     // the channel each work strip showed
  int32_t pairs[2][2];      // two console-state value pairs a0, a1 (first, second)
  int32_t scroll[3];        // MONORV/SCROLL elements 0..2
};
constexpr int ERGORECORD_STRIPS = 240;
constexpr int ERGORECORD_COUNT = 250;  // 240 per-strip records, then 10 memory records

// Per recorder section (ORV instance): channel type shown, layer and bank offset.
struct BANKSTATE {
  int32_t type[2];
  int32_t layer[2];
  int32_t offset[2];
};
constexpr int RECORDER_SECTIONS = 2;
// Field boundaries a field link can join: fields 0 to 5.
constexpr int FIELDLINKS = 5;

// A channel named by (number, channel type); number -1 for none.
// Entries of CONSOLESTATE::pluginlist.
constexpr int PLUGINLIST_COUNT = 1;
constexpr int PLUGINLIST_CLASS = 2;

struct CHANREF {
  int32_t number;
  int32_t type;
};

// Fields are named for what they hold here (membit, insertsel, activeindex, activesub,
// eqbandsel, dynsel, auxsel, insparmsel, capturing, capturekey, postbutton, groupadd, ...);
// state no key of this console uses is not kept.
class CONSOLESTATE {
 public:
  // Builds the DAW entries, then the members with constructors, then gives every field its
  // start value: the scene index sized to 1000 entries with grow-by 1000 and emptied again,
  // every timed-change node on the free list in array order, the group heads cleared.
  CONSOLESTATE();
  // Frees the group text buffer (allocated with malloc/realloc by its owner) and clears its
  // pointer; then the members are destroyed in reverse order.
  ~CONSOLESTATE();
  CONSOLESTATE(const CONSOLESTATE&) = delete;
  CONSOLESTATE& operator=(const CONSOLESTATE&) = delete;

  // ---- Lookups: read the object tree through thecore's getobject and countobjects, change
  // nothing, take no lock. Null (0) while the hierarchy is not ready. ----

  // The specific channel (MIX/CHAN, BUS/CHAN, AUX/CHAN or MASTER/CHAN element number) for
  // channel type 0..3; null for a negative number, any other type (without consulting the
  // tree) or a number outside the section.
  AOBJECT_SCHAN* channel(int type, int number);
  // channel(selchan): null when no channel is selected.
  AOBJECT_SCHAN* selectedchannel();
  // Null when the look channel number is negative, else channel(lookchan).
  AOBJECT_SCHAN* lookchannel();
  // The channel a work strip shows: channel(SELTYPE value, SELNO value - 1); null for a
  // null strip or an empty one (SELTYPE 8 or SELNO 0).
  AOBJECT_SCHAN* workchannel(AOBJECT* strip);
  // The channel a recorder strip (ORV/CHAN) shows: with s its section's index and i its own,
  // channel(0, i + banks.offset[s]) when the section shows ordinary channels, else
  // channel(banks.type[s], i). Null for a null strip or a section beyond the bank table.
  AOBJECT_SCHAN* stripchannel(AOBJECT* strip);
  // The recorder strip of section s showing the channel: null for a null channel, one of
  // another type than the section shows, a section beyond the bank table, or a strip
  // index outside the section.
  AOBJECT_CHAN* channelstrip(AOBJECT* channel, int section);
  // From *position on, the first work strip showing (type, number); *position becomes one
  // past it. At the end: null, *position = the work strip count.
  AOBJECT_WORKCHAN* findworkstrip(int type, int number, int* position);
  // Number of CHAN elements of MIX, BUS, AUX or MASTER for type 0..3; 0 for another type.
  int channelcount(int type);
  // Dictionary type of the latched object, 0 when nothing is latched.
  int latchedtype() const;

  // ---- Timed and blinking value changes ----
  // Lock order: the console lock (when there is a core), then timedlist.lock; none of these
  // is called with timedlist.lock held by the caller unless it also holds the console lock.

  // Queues a change of object: kind 0 one-shot (the object returns to its held value, first
  // at queuing, after delay seconds), kind 1 alternating (firstvalue, secondvalue, ... one
  // each period seconds, starting after delay). Replaces the object's pending change. False,
  // nothing queued and the object unmarked, when all TIMEDLIST_SIZE nodes are in use.
  bool addtimedchange(AOBJECT* object, int kind, int firstvalue, int secondvalue,
                      double delay, double period);
  // addtimedchange(object, kind, value, !value, delay, 0.5 s); the result is dropped.
  void addblink(AOBJECT* object, int kind, int value, double delay);
  // Drops every pending change of the object and clears its timedpending; its value stays.
  void removetimedchange(AOBJECT* object);
  // Applies at most 50 due changes with source TIMED, in list order. Main window thread
  // (the 50 ms tick); holds the console lock for the whole pass, so a value set from another
  // thread meanwhile is either held and applied here or set after this pass's values.
  void runtimedchanges();

  // ---- Page predicates, strip display texts, banks and layers.
  // Called with the console lock held where a consistent strip state matters; the texts go
  // out through AOBJECT::sethwtext with change source UI. ----

  // True on page 25, 45..48, and 49 unless p is 49; false on every other page.
  bool pagetest(int p) const;
  // Keys 12..15: false on pages 22, 25, 29, 61..63, 69, 73..78, else true. Other keys:
  // true on pages 0..6, 15, 16, 18..20, 31, 40, 41, 50, 51, 79, else false.
  bool pagekeytest(int k) const;
  // Automation-key answer by the configured engine kind for index a of n with value object
  // v and mode object m: 1 or 0, or -1 when the engine kind gives no answer.
  int engineautomode(int a, int n, AOBJECT* v, AOBJECT* m);
  // SCENEPAGE/DOVRANAME takes the text dovraname.
  void setdovraname(int source);
  // Writes the four lines of a strip display (a work strip's PICTURE or a post-panel VFD)
  // for the channel (null: scan/loading/idle texts); post selects the post-panel form.
  void striptext(AOBJECT* chan, AOBJECT* strip, AOBJECT* display, bool post, bool force);
  // striptext for the work strip's PICTURE, with the post-panel channel while the strip
  // lies inside the post window.
  void refreshworkpicture(AOBJECT* strip, bool force);
  // striptext for the VFD of POSTPANEL/GROUP0 element n (nothing when it does not exist).
  void postpaneltext(int n, bool force);
  // Bank and layer stepping: scrolls the free work strips (or the one injected strip, or
  // with poststep >= 0 that post-panel group) by step through the strips of the first
  // recorder section, keeping channel window 0 and the held strips in view; layer 8 keeps
  // the current layer. Assigns through assignstrip; nothing with two injected strips.
  // True when the step moved the strips (their first channel changed) or changed the
  // channel a strip shows, false when it changed nothing.
  bool stepbank(int layer, int step);
  // The step itself, under the console lock held by stepbank; returns the channel an
  // injected strip now shows (to be selected once the lock is released), else null;
  // *moved (when given) tells whether the first channel or a strip's channel changed.
  AOBJECT_SCHAN* stepbanklocked(int layer, int step, bool* moved = nullptr);

  // ---- Work-strip assignment and the undo ring (services in
  // objects/workassign.h). Behaviour, timer and engine threads; each operation holds the
  // console lock for its whole run, so the ring and the strip fields never see two
  // operations interleaved. ----

  // Shows channel (type, number) on work strip `strip` (negative: the next strip of the
  // core's next-strip counter that is not held); type 8 or a missing channel empties it.
  // A held strip is left alone unless ignorehold; a touched fader defers the assignment
  // unless notouchwait; noundo writes no undo record.
  void assignstrip(int type, int number, int strip, uint8_t noundo, uint8_t notouchwait,
                   uint8_t ignorehold);
  // refreshstrippicture for every work strip.
  void refreshworkstrips();
  // PICTURE of the work strip: the shown channel's code (number + 1 + 240 x type) and
  // label, or 0 while images load, the picture option is off or no channel is shown.
  void refreshstrippicture(int strip);
  // Open a new strip record with the strip's assignment, and complete the newest record
  // with it (UNDO LED on, REDO LED off).
  void beginstrip(int strip);
  void endstrip(int strip);
  // Open a window-origin record (kind, index, old origin), and complete the newest record
  // with the new origin (UNDO LED on, REDO LED off).
  void pushundo(int kind, int index, int old);
  void closeundo(int newvalue);
  // Marks the newest record as the end of a step.
  void markundo();
  // Steps back, or forward, one whole marked step; refused (held strips flash) when a held
  // strip's ordinary channel would leave both channel windows.
  void undo();
  void redo();
  // True when every held strip showing an ordinary channel shows one inside window 0 or 1;
  // otherwise flashes those strips' HOLD for 5 seconds and answers false.
  bool flashholds(int origin0, int width0, int origin1, int width1);
  // Inject on or off for the main window's inject strip.
  void injectstrip(uint8_t on);
  // Puts the channels of recorder section `section` whose meter shows an overload on free
  // (not held) work strips.
  void refreshholds(int section);
  // Puts the engine's range of masters for key n on free work strips.
  void holdmasters(int n);

  // ---- Lamps that summarise console state, key latches, the page reset and automatic touch
  // LED values: 0 off, 1 on, 129 flashing. Every LED is set with
  // change and source UI unless said otherwise; missing objects are skipped. Called by the
  // behaviour after the state they show changed, usually under the console lock; the
  // setters they call take it too. ----

  // MONLOWER/RECALL/LED, every recorder strip's UPO by the console mode, then every work
  // strip's picture rebuilt with force.
  void refreshleds();
  // Every work strip's EQONLED and AUX/AUXONH (flashing where the channel's automation is
  // mixed and the shown mode is the one of its EQ or first aux send).
  void refreshworkleds();
  // GROUP and the first seven SUBATM of the recorder strips showing the channel (null: of
  // every recorder strip).
  void refreshgroupleds(AOBJECT* channel);
  // The ten MONLOWER/ERGO/LED from the ERGO memory records.
  void refreshergoleds();
  // MONLOWER/MEMORY/LED of memory key 0..3, or of all four for -1.
  void refreshmemleds(int key);
  // MONLOWER/ORV/LED element n (0..9) and MONLOWER/MODIF/LED element n.
  void refreshorvled(int n);
  void refreshmodifled(int n);
  // The LEDs of post-panel groups 3 to 9, A to D and F by the post mode (source COPY).
  void refreshpostleds();
  // Keypad store/recall state 0 idle, 1 store armed, 2 recall armed: 'S'/'R' keys, digit
  // keys holding a time code, and the locate LEDs.
  void setstorerecall(int state);
  // Copies the time code (tcstate[1]) to tcshown and, unless the scene code owns the
  // digits, shows its four bytes on XPORT/TIMECODE/LED 0..3 (lowest byte first).
  void showtimecode();
  // Latch true: a different latched object is set back to 0, then this one is latched.
  // Latch false: only clears the latch.
  void latchbutton(AOBJECT* object, bool latch);
  // Sets the latched object back to 0, clears the latch and refreshes the LEDs.
  void unlatchbutton();
  // The engine code of the current post-panel button by its type and its parent's index;
  // 0 for none or any other type.
  int postbuttoncode();
  // Applies the post key's function to editor track `track` (0..239; nothing for a null
  // key, a key without a post-key binding or another track): a post strip key selects the
  // track, a function key sets the track object of its kind to its value; the post marks
  // follow. The track object is stored and notified under the console lock, so the engine
  // sends it even when unchanged.
  void postkeytrack(AOBJECT* key, int track, CHANGE_SOURCE source);
  // Shows the engine binding of every track object of the key's post-key kind again.
  void refreshtracks(AOBJECT* key);
  // Automatic touch on or off (MONLOWER/ATOUCH/LED); off releases every engine-linked
  // object's touch.
  void setautotouch(bool on);
  // ---- Configuration sets (objects/sets.cpp). File names are the system's
  // ("Config\set03.xcf", "temp\vfd.bmp"), taken through the path mapper relative to the
  // working folder. ----
  // Copies a file whole, whatever its length, under a temporary name beside the destination
  // that replaces it only once complete; the copy keeps the source's last-write time. False
  // (traced, errno set) when the source cannot be read or the copy not written; the
  // destination is then as it was. Under vfdbmplock; any thread.
  bool copyfile(const char* source, const char* destination);
  // True when file a was last written after file b, or b does not exist; false when a does
  // not exist. Under vfdbmplock; any thread.
  bool isnewer(const char* a, const char* b);
  // Under setlock: saves the current set's files (when a set is loaded); then, for an index
  // other than the current set's, loads that set; -1 only saves. Every file is saved whole
  // or not at all; a file that cannot be saved is reported (error 4, with the file and the
  // system error) and the others are still saved, and then no other set is loaded, so that
  // nothing unsaved is lost. A damaged file loaded is reported (error 28, with the file and
  // its first bad line) and its usable lines are applied. Main window's thread.
  void changeset(int set);

  // ---- The scene index and cue files (objects/sceneindex.cpp, objects/cues.cpp). Keys are
  // SCENEKEYs (objects/scenefiles.h). Any thread: a keypad Store or the scene-mode switch
  // rebuilds the index on the thread of its key (a panel's input thread for a panel keypad)
  // while other keys read it and screens draw it, so the index, its count, the list's
  // cursor and level and listtop are read and written under indexlock. ----
  // Rebuilds the scene index of the set (0-based) from the disk: the root cue, then every
  // cue below the set's folder, sorted by key (then name). Under indexlock (taken).
  void buildsceneindex(int set);
  // Appends the cues below a folder (level 0 a set folder, 1 an act folder, 2 a scene folder)
  // to the index, their keys built on key.
  void scanscenes(uint32_t key, const char* folder, int level);
  // The index of the first entry of the key; when none, of the first entry above it (the
  // count when every entry is below). Under indexlock (taken): a caller that uses the index
  // it returns holds the lock across.
  int findscene(uint32_t key);
  // Puts the scene-list cursor on the key (under indexlock) and redraws the open scene page.
  void gotoscene(uint32_t key);
  // The current cue as the scene index holds it: its key and name; false when the index
  // has no entry of currentkey. Under indexlock; any thread (the views show it).
  bool currentcue(uint32_t& key, std::string& name);
  // cueexists := whether the current key's cue file exists (always for the root cue).
  void checkcue();
  // Deletes the act, scene or cue tree below a folder (level 0 a set folder), keeping the
  // named cue 00:00:00 of an act 00 scene 00 and the folders that hold it.
  void deletescenetree(const char* folder, int level);
  // Copies the tree below source into destination (created as needed); false, with the rest
  // not copied, when a copy fails.
  bool copyscenetree(const char* destination, const char* source, int level);
  // Removes the folder and then each parent while it is empty.
  void removeemptydir(const char* folder);
  // Writes the cue file of currentkey whole ([RECALL], [ERGO], [ACRONYM]), keeping the name
  // of the cue it replaces; false for key 0 and on any failure, the old cue then untouched.
  bool storecue();
  // Recalls the cue file of currentkey (the root cue for key 0); false when there is none.
  bool loadcue();
  // Rewrites the [RECALL] section of the key's cue, the other sections kept byte for byte
  // and the old file kept as "temp\oldscene.ccf"; false for key 0 and on any failure, the
  // cue then untouched.
  bool updatecue(uint32_t key);
  // Writes and reads the current set's recall-isolate file "Config\setNN.rcf", each clearing
  // the modified flag when it succeeds; loadisolate is false, the isolate state and the flag
  // as they were, when no set is current or the set has no such file.
  bool saveisolate();
  bool loadisolate();
  // Back to the start page: page and function mode 1 and page 2 after a system-page reset
  // when the configured start-page mode is 2, else 0 and page 0.
  void resetpage();

  // ---- The "All Button" key queue. Takes queuelock only; any
  // thread, also with the console lock held (the console lock comes first). ----

  // False, nothing changed, while queueenabled is 0. Otherwise appends the object at the
  // end of the queue unless it is queued already (a queued object keeps its place), stores
  // the value as its buttonvalue and answers true.
  bool queuebutton(AOBJECT* object, int32_t value);

  // ---- Groups (constants and helpers in objects/groups.h). Each
  // operation holds the console lock while it changes the group chains and the members'
  // group fields, so a setter following a group on another thread sees a whole chain.
  // Behaviour and set-loading threads. ----

  // The first free group (head null) 0..199: clears its byte and flag word, makes it
  // groupcur and raises groupused past it. -1, groupcur unchanged, when all are in use.
  int allocgroup();
  // The group key applied to the object by groupadd (select, add, toggle, remove).
  // Returns nothing: no caller needs to know whether the group changed.
  void groupobjects(AOBJECT* object);
  // Takes the object out of its group (flags: UNGROUP_FORCE, UNGROUP_MONITOR); a group left
  // with one member is dissolved. True when removed or in no group; false when protected.
  bool ungroup(AOBJECT* object, int flags);
  // Switches the channel member role that the group keys link (its LEDs, keys, groupcur).
  void setgroupmode(int role);
  // Recomputes the offsets of a group whose first member is a channel fader.
  void regroupfaders(int group);
  // Shows group + 1 (0 for -1) on GRPINDIC of every recorder strip showing the channel.
  void setgroupindicator(AOBJECT* channel, int group);
  // Writes the group text of the base (false) or monitor (true) section into grouptext.
  // False when the buffer cannot grow; the text written so far remains.
  bool printgroups(bool monitor);
  // Replaces every group that is not external by the groups of the text (null: none).
  // False when a member path is longer than any path printgroups writes; the groups read
  // so far stay.
  bool parsegroups(const char* text);
  // Whether a change of that source follows group g.
  bool groupapplies(int group, CHANGE_SOURCE source);
  // True while MONLOWER/GROUP/SUB is not held (its pressed byte clear) or absent: nothing
  // follows a group while the key is held down.
  bool groupsenabled();
  // Enlarges a malloc'ed text buffer by 1024 bytes (allocates it when capacity is 0).
  // False, buffer and capacity unchanged, when memory is exhausted.
  static bool growtext(char** buffer, int32_t* capacity);

  // ---- Stems, meters and section utilities. Each operation holds
  // the console lock for its whole run (re-entrant; callers may hold it already), so a meter
  // pass or an input never sees a half-cleared meter. Value changes use change source UI
  // unless said otherwise; objects the console lacks are skipped. Not before the hierarchy
  // is ready. ----

  // Allocates the six stem slots from the routed STEM elements of channel 0's fields (a
  // stereo or mono field gets one slot, any other field one per routed element while slots
  // remain), logs the counts, then updatemixnames. Nothing in this program calls it: a STEM
  // element counts as routed once a plug-in host has given its QUARN binding an index, and
  // no part of the program gives one, so an allocation would only set the slots to what they
  // hold from the start (fields 0..5, none allocated); the names are copied by
  // updatemixnames where they change. It is kept for a host that routes the stems.
  void allocstems();
  // Per slot: SYSPAGE/MIXNAMESX k takes the text of SYSPAGE/MIXNAMES stemfield[k] (empty
  // when absent), SYSPAGE/ROUTESZ k takes the field's route count (0 for a field past 5).
  void updatemixnames();
  // With a channel selected: ANCIL/LOWER/STEMIND of slot `slot` (-1: every element) shows
  // whether the selected channel's field of that slot is on with a speaker on; the selected
  // slot also drives SELECT/FIELD/ON (full setter, origin as given); then FIELDSEL.
  void updatestems(int slot, CHANGE_ORIGIN origin);
  // With a channel selected that has field f: its SPKRON elements take the speaker states of
  // the field type by the configured engine kind (source GROUP, only where they differ).
  // Only the field: the change always comes from the group path, so no source is passed.
  void updatefieldspeakers(int f);
  // SELECT/FIELD/ON takes the value (change, the given source).
  void setfieldon(int32_t value, CHANGE_SOURCE source);
  // LED meter red and yellow positions and the peak warning level to the work strips,
  // SELECT/PEAKWARN, the transport meters and the recorder strips.
  void setmeterholds();
  // Clears meters, held peaks and overload counts everywhere; overload lamps are re-sent.
  // No argument: every caller resets all meters.
  void resetmeters();
  // The transport meters' peaks and overloads from the fields in fieldmask.
  void meterpeaks();
  // Meter display of recorder strip (section, strip) by metermode; nothing while closing.
  void orvstripmeter(int section, int strip);
  // Redraws the strips of recorder section `section` (empty ones cleared with the source,
  // the others copied from their channel), clears their meters, then refreshleds.
  void refreshorvstrips(int section, CHANGE_SOURCE source);
  // ANCIL/LOWER/SOLOLED and MONLOWER/SOLOLED take on; off also clears soloflag.
  void setsololeds(int32_t on);
  // The SOLO member of every channel: 1 for `channel`, 0 for the others (only where it
  // differs); null also switches both solo LEDs off.
  void refreshsolo(AOBJECT* channel);
  // INUSE of every channel of the type: 1 inside [o1, o1 + w1) or [o2, o2 + w2) (the second
  // window is empty when o2 < o1 + w1); SEL forced and set to its own value.
  void markinuse(int type, int o1, int w1, int o2, int w2);
  // Clears memory bits (all, or bit membit) in MEMSTATE of every element of the dictionary
  // type when it is a channel type with MEMSTATE.
  void clearmemstate(int type, bool all);
  // Monitor volume from the knob (with its guard), the reference and the dim: GRCVOL and
  // VOLSUM store and notify with the given source.
  void volumeknob(CHANGE_SOURCE source);
  // Every touched work-strip fader's FADERTOUCH is forced and set to 1 again.
  void retouchfaders();
  // True when the pan-reference option is off, the selected field type is 0, or XPAN (and,
  // unless the type is 1, YPAN) lies within 5 % of its range of its reference position.
  bool panatref();

  // ---- The active encoder parameter: naming, highlighting and value (codes
  // and helpers in objects/encoder.h). The active parameter drives the three active
  // labels (SELECT/LABELS/ACTIVE 0..2, label bindings with option 'A'), the view states of
  // its display objects (0 normal, 1 part of the selected band, send or dynamics element,
  // 2 active) and the two encoder objects ANCIL/UPPER/ACTIVEITEM and ACTIVEVAL. Each entry
  // point holds the console lock for its whole run (the setters it calls take it again), so
  // two threads naming parameters never leave the views, labels and encoder objects of
  // different parameters mixed. Behaviour, page and engine threads. ----

  // Makes (code, index, sub) the active parameter: the old one's touch released (with
  // activerelease), its views back to 0/1, the selected band, send or dynamics element
  // switched, the new views at 2, the labels, SELECT/EQBANDSEL and every work strip's
  // EQBANDSEL, then ACTIVEITEM and ACTIVEVAL. Nothing when it is the active one already, or
  // in function mode 15 for any code but 8; a dynamics index above 2 stops it part way.
  void nameactiveparm(CHANGE_SOURCE source, int code, int index, int sub);
  // The display objects of parameter (code, index) back to their resting states 0/1.
  void showparmviews(CHANGE_SOURCE source, int code, int index);
  // The object the active parameter edits; null in function mode 42, with no channel
  // selected, or for codes without one.
  AOBJECT* activeparmobject();
  // ANCIL/UPPER/ACTIVEITEM (source COPY) from the parameter's on state by page and code.
  void setactiveitem(CHANGE_SOURCE source, int code, int index);
  // ANCIL/UPPER/ACTIVEVAL (the caller's source): the parameter's value scaled onto its range.
  void setactivevalue(CHANGE_SOURCE source, int code, int index, int sub);
  // Makes plug-in parameter row `row` (0.. below the INSPARM rows) the active parameter
  // (code 57) when force is set or it is another row than insparmsel.
  void selectinsparm(CHANGE_SOURCE source, int row, bool force);
  // Selects the EQ band shown at position `band` of the work strip (negative: the active
  // EQ band, else the middle one) on the strip's channel and names it with code 34..36.
  void selecteqband(AOBJECT* strip, int band, int code);
  // SELECT/INSVIEW/INSROW takes row + 1; SELECT/INSVIEW/INSPARMOFF the offset (source UI).
  void setinsrow(int row);
  void setinsparmoffset(int offset);
  // Dynamics parameter name of (row, column): row 0 "Threshold", "Ratio", "Attack", "",
  // "Release", "", "Gain", "Knee", then null; row 1 "" then null; "" for anything else.
  static const char* dynparmname(int row, int column);
  // The SELECT/MIC object of a mic/pre code when its mask shares a bit with `mask` (1
  // switch-like, 2 and 4 continuous), or whatever its mask with MICPRE_ANYMASK (so also
  // PHLEVEL, whose mask is 0: the mic page's knob 15 steps it); null otherwise. Reads the
  // tree only.
  static constexpr int MICPRE_ANYMASK = -1;
  // The mask is used to pick the fields: callers pass masks that match the code.
  AOBJECT* micpreobject(int code, int mask);
  // The mic/pre code of a SELECT/MIC object; -1 for any other object and for PHASE.
  int micprecode(AOBJECT* object);

  // ---- Keypad entry, the scene list and the manage pages (objects/sceneentry.cpp). Key
  // threads. The list's operations read and write the index, the cursor, the level and
  // listtop under indexlock and release it before they refresh objects or draw; the setters
  // they call take the console lock. Lamps, digits and points are set with change source
  // UI; objects the console lacks are skipped.
  //
  // The list works on the scene index at scenelevel (0 act, 1 scene, 2 cue): a group is a
  // run of entries whose keys agree at that level (the act; act and scene; the whole key).
  // The destination is scenedestkey[0..2] (act, scene, cue), its list window the SCENEKEY
  // scenewindow[0]; the list's first row shown is listtop. ----

  // Cursor limited to the last entry and, at levels 0 and 1, moved back to its group's first
  // entry; every SCENEPAGE/SCENECODE refreshed. 0 with one entry or none.
  void snapcursor();
  // Cursor limited to the last entry; listtop moved back from it over at most 4 group starts
  // (every entry is one at level 2); 0 with one entry or none.
  void scrolllist();
  // The cursor one entry back (prevscene) or on to the next group's start (nextscene), the
  // list snapped, scrolled and drawn, the current key taken from the cursor and shown.
  void prevscene();
  void nextscene();
  // The number of entries in the cursor's group; 0 when the cursor is beyond the entries.
  int countgroup();
  // The list level (scenelevel) read under indexlock; any thread.
  int32_t getscenelevel();
  // The destination cut to the list level (level 0 the act, level 1 act and scene).
  void maskdest();
  // Steps the destination byte at position (0 act, 1 scene, 2 cue) by one with carry or
  // borrow into the higher bytes; nothing at 99:99:99 (up), at 0 (down) or when the carry
  // or borrow runs past the act. Then setdestwindow and the manage page redrawn.
  void destup(int position);
  void destdown(int position);
  // The window: the destination stepped down four times at the list level (0 when the
  // borrow runs past the act); then the active encoder shows it (code 95).
  void setdestwindow();
  // The keypad mode (1 act, 2 scene, 3 act, scene and cue entry): shown in digit pair 0,
  // lamps C (mode 1) and L (mode 2), the digit count cleared, the scene code and points shown.
  void setkeypadmode(int mode);
  // The cue store/recall state (0 idle, 1 store armed, 2 recall armed, 3 storing, 4
  // recalling): lamps S (2 armed, 1 storing) and R (2 armed, 1 recalling), digits re-sent.
  void setstoremode(int mode);
  // Digit pairs 1..3 re-sent and the digit count cleared (cleardigits); pairs 0..3 re-sent.
  void cleardigits();
  void senddigits();
  // The eight decimal points: 0 and 1 always 0 and 1; 2..7 mark the keypad mode's positions
  // (none while a scene number is typed), 2 where the current key's act folder, scene folder
  // or cue file is missing.
  void showcuepoints();
  // Scene mode on (the index built, the list scrolled, the isolate file loaded, keypad mode
  // 3) or off (the typed time code shown); DOVRASTATE/SCENEMODE follows.
  void setscenemode(bool on);

  // Sets wakerequest; the main window timer reads and clears it. Any thread.
  void requestwake() { wakerequest = 1; }
  // Sets (on) or clears the bits of the label hide mask (hidemask); then every
  // SELECT/LABELS/ACTIVE element is shown while the mask is 0 and hidden otherwise. Bits 2,
  // 4 and 8 are the dim, volume and snapshot popups. Console lock (taken); any thread.
  void hidelabels(int32_t bits, bool on);

  // ---- The selected-channel lock and the key state ----
  // True while the lock word is not 0 or the function mode is 43 (the plug-in add list
  // counts as a lock). Reads the two fields only; no lock, any thread.
  bool ischanlocked() const { return chanlock.load() != 0 || fmode == 43; }
  // Switches the time-code display into (1) or out of (0) number entry: points of the entry,
  // tcentry and sceneentry 2 and the digit count cleared (on), or the transport time code
  // shown and both entry states 0 (off).
  void setentrymode(int on);

  // ---- Scene tree editing (objects/scenetree.cpp). The thread of the manage page's key.
  // Each operation copies what it needs of the index (the cursor's group, the range) under
  // indexlock and works on the files with the lock released. Every cue file written is
  // written whole under a temporary name and put in place by a rename; each operation
  // rebuilds the index of the current set. ----
  // Copies (or, with moveflag, moves) the cursor's group to the destination, opening a gap
  // there first with insertflag. A target is replaced only by a complete copy; a failed copy
  // ends the walk with false, the files handled so far staying changed and the sources not
  // yet handled kept. True (nothing done) with the cursor beyond the entries.
  bool pastescenes();
  // Opens a gap at the key at the list level by renaming that act, scene or cue and the ones
  // after it one number up; false when the gap cannot open (the last number in use, a
  // rename failed).
  bool shiftscenes(uint32_t key);
  // Deletes the cue files of the cursor's group (never the root cue), then empty folders.
  void deletescenes();
  // The number of cues a selective copy would change: entries between the destination and
  // the range start (scenedest; both ends the destination without one) other than the cursor's.
  int countrange();
  // Merges the selected parts of the cursor's cue into every cue of the range; each target
  // is replaced whole after its old contents were kept as "temp\oldscene.ccf". False at the
  // first merge or replacement that fails.
  bool selectivecopy();
  // The section of a section line: 0 RECALL, 1 ISOLATE, 2 ACRONYM, 3 ERGO, 4 SETTING, 5 none.
  static int sectionindex(const char* line);
  // Writes to output the merge of target and source by the mask (bits t + 3 the channel
  // types, 0x2000 ERGO, 0x4000/0x10000 fading, 0x8000/0x20000 fade times); false when a
  // stream is missing or a write fails.
  bool mergecue(FILE* output, FILE* target, FILE* source, int mask);
  // The selective-copy mask from the scene page's paste buttons.
  int pastemask();

  // ---- Fields, in record order ----
  UNDOREC undoring[UNDORING_SIZE];  // contents undefined until written
  int32_t undohead = 0;
  int32_t undotail = 0;
  int32_t undoend = 1;
  uint8_t scanmode = 0;
  uint8_t bankflag = 0;
  uint8_t loadingimages = 0;
  uint8_t periodicflag = 0;
  CHANREF selchan = {-1, 0};
  CHANREF lookchan = {-1, 0};
  uint8_t lookmode = 0;
  uint8_t learnflags[3] = {};
  int32_t timerstate[3] = {};
  uint8_t phasemode = 0;
  int32_t activeparm = 95;  // 95 = no active parameter
  int32_t activeindex = 0;
  int32_t activesub = 0;
  uint8_t activerelease = 0;
  int32_t fieldcopy[2] = {};
  int32_t dawcount = 0;
  DAWENTRY dawtable[DAWTABLE_SIZE];
  int32_t eqbandsel = 0;
  int32_t auxsel = 0;
  int32_t dynsel = 0;
  int32_t insparmsel = 0;
  int32_t automodesel = 6;  // Off
  // The parameter kind the chosen automation mode was last applied to from a work strip:
  // 13 the level, 27 the EQ; 0 none yet.
  int32_t autoparm = 0;
  // The index of that parameter (the dynamics element for the sub-page selectors 4 and 5).
  int32_t autoparmindex = 0;
  int32_t automodeaux[2] = {};
  int32_t capturing = 0;
  uint8_t capturekey = 0;
  int32_t soloflag = 0;
  int32_t stemsel = 0;
  int32_t fieldsel = 0;
  int32_t bankfield = 0;
  // Bit n set: sound field n feeds the transport meters. Written by the source keys (the
  // chosen key's bit), the engine (its own mask) and the start (the first source).
  int32_t fieldmask = 0;
  int32_t auxformat = 0;
  int32_t stemfield[6] = {0, 1, 2, 3, 4, 5};
  int32_t stemelem[6] = {};
  int32_t routecount[6] = {};
  uint8_t stemalloc[6] = {};
  int32_t stemtype[6] = {};
  AOBJECT* latched = nullptr;
  AOBJECT* postkey = nullptr;
  AOBJECT* latchkey = nullptr;
  AOBJECT* latchtarget = nullptr;
  AOBJECT* enginepostkey = nullptr;
  // The ORV/MODIFY key last pressed: the mode of the recorder-strip keys (element 0, their
  // normal mode, from the start on).
  AOBJECT* orvmodify = nullptr;
  // Its instance index, for the threads that read it without the console lock (the soft
  // recorder displays' modify item). Written with orvmodify.
  ATOMICFIELD<int32_t> orvmodifyindex = 0;
  uint8_t keyflags[2] = {};
  int32_t timerkeys[2] = {};
  int32_t chromestate[ERGORECORD_STRIPS] = {};
  // The recorder sections' bank table: written by ORV/SELTYPE's setter and the layer keys
  // (on their keys' threads), read by the recorder strips and the soft displays' Out thread;
  // every read and write under the console lock.
  BANKSTATE banks = {{0, 3}, {0, 0}, {0, 0}};
  int32_t bankaux[2] = {0, -1};
  int32_t metermode = 0;
  int32_t metermodeaux = 0;
  int32_t metersub = -1;
  int32_t refindex = 0;
  int32_t currentset = -1;
  int32_t filepage = 0;
  // The page state: written by the page actions, the timers and the engine host, read by
  // every thread that answers for a page.
  std::atomic<int32_t> page{0};
  // The function mode: written by the page switch, read by every thread that draws or
  // answers for a page (the network monitor among them).
  std::atomic<int32_t> fmode{0};
  int32_t pageaux = 3;
  int32_t engineslot = -1;
  // The build chosen on the engine select page (this program's build when it opens); the
  // DAW choice and the chosen DAW are written to its profile.
  ASTRING enginebuild;
  // The program-code bit of that build and, in dawchoice[0], the name of the DAW it drives
  // (written by the engine select page's drawing under the console lock).
  int32_t dawmask = 0;
  ASTRING dawchoice[2];
  int32_t stemset = -1;
  uint8_t stemflags[6] = {};
  int32_t stemgroup[6] = {-1, -1, -1, -1, -1, -1};
  int32_t stripstate[3] = {};
  int32_t lastvolume = 0;
  int32_t stripaux[2] = {};
  AOBJECT* injectchan = nullptr;
  AOBJECT* injectcopy = nullptr;
  ERGORECORD chanrecs[ERGORECORD_COUNT] = {};
  TIMEDLIST timedlist;
  CRITSECT setlock;
  int32_t groupcur = -1;
  int32_t groupmode = 13;
  // The group-edit state: 0 none, 1 adding, 2 removing, 3 adding and removing (the group
  // key toggles), 4 group recall armed, 5 a group laid out on the work strips by a fader
  // touch. Written by the key handlers without a lock.
  ATOMICFIELD<int32_t> groupadd = 0;
  uint8_t grouptouched = 0;
  int32_t groupused = 0;
  // Per group: a channel fader of the group was touched while the groups were active.
  ATOMICFIELD<uint8_t> groupbytes[200] = {};
  int32_t groupflags[200] = {};
  AOBJECT* groupheads[200] = {};
  char* grouptext = nullptr;  // malloc'ed, grown by its owner
  int32_t grouptextsize = 0;
  uint8_t postmode[3] = {};
  int32_t poststate = 0;
  AOBJECT* postbutton = nullptr;
  // Set while the jog wheel changes a ZEMBO wheel key: the wheel makes the engine's jog call
  // itself (or none, for the X button), so the key's own setter makes none. Console lock.
  bool wheelpress = false;
  uint8_t post8offset = 0;
  ASTRING texts[2];
  AOBJECT* meterlists[5] = {};
  uint8_t stripsdirty = 1;
  // ---- The periodic and meter work of the core (the facade) ----
  // A new strip image waits to be copied to the strip displays (set by the control
  // mailslot's announcement, cleared once copied). Main window's thread.
  uint8_t newstripimage = 0;
  // Every channel meter falls on the next meter step, not only the shown ones (set by the
  // layer keys; the meter decay reads and clears it).
  uint8_t meterrefresh = 0;
  // The GUI flavour sent to the graphic consoles ("STD" unless the registry names one);
  // written by the periodic call, copied by "Graphic Console Out".
  ASTRING guiflavour;
  // Time-code entry and locate state; tcstate[1] is the time code showtimecode shows.
  int32_t tcstate[2] = {};
  uint8_t tcbyte = 0;
  int32_t tcaux[2] = {};
  int32_t storerecall = 0;  // 0 idle, 1 store armed, 2 recall armed
  int32_t locatesel = -1;
  int32_t tcshown = 0;
  int32_t tcengine = 0;
  // The set's fifteen stored time codes are these two arrays, not a third copy: lines 0-9 of
  // the set's time-code file are the keypad memories, lines 10-14 the locate memories, so what
  // the keypad and the locate keys store is what the set saves and loads.
  int32_t tcmemories[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t locatememories[5] = {-1, -1, -1, -1, -1};
  // Scene-number entry state.
  int32_t cueflags = 0;
  uint8_t storemode = 0;
  uint8_t keypadmode = 1;
  int32_t storetarget = 0;
  int32_t digitcount = 0;
  int32_t cuekey = 0;
  int32_t actkey = 0;
  int32_t cuenamestate = 0;
  int32_t postwindow = -1;
  int32_t poststep = -1;
  int32_t postselect = 0;
  uint8_t scenemode = 0;
  int32_t sceneaux = -1;
  char scenebuffers[2][32] = {};
  int32_t scenecount = 0;
  CARRAY<SCENEDATA> sceneindex;
  // Held while the scene index is rebuilt and while any thread reads it, and over every read
  // and write of scenelevel, scenecursor and listtop: the index and its count change only
  // under it. A leaf: nothing is refreshed, drawn or sent while it is held.
  CRITSECT indexlock;
  // The scene list's level (0 act, 1 scene, 2 cue) and cursor (both under indexlock), which
  // the list and manage pages call the list level and the cursor, and below them the range start, the
  // destination key and the destination window: named for the record of the console
  // state they belong to, as every reader reaches them there.
  int32_t scenelevel = 2;
  int32_t scenecursor = 0;
  // The manage pages: the range start of a selective copy (a SCENEKEY, -1 none), the
  // destination (act, scene, cue bytes) and the destination list's first key (element 0).
  int32_t scenedest = -1;
  uint8_t scenedestkey[4] = {};
  int32_t scenewindow[2] = {};
  char dovraname[101] = {};
  int32_t scenepage = 0;
  uint8_t scenepagebytes[4] = {1, 0, 0, 0};
  int32_t scenepageaux[2] = {};
  int32_t bankstep = 8;  // 8 = none
  int32_t layeroffsets[8] = {};
  int32_t membit = -1;
  uint8_t memflags[2][4] = {};
  int32_t memaux[2][4] = {};
  HASHTAB<int32_t> modememories[2][4];  // [memory set][memory]: path -> value
  CRITSECT memlock;
  CRITSECT learnlock;
  HASHTAB<int32_t> learnmaps[3];  // path -> value
  // The auto-touch mode: set by a touch from any panel's input thread (two recorder panels
  // can press at once), read everywhere.
  ATOMICFIELD<uint8_t> autotouch = 0;
  uint8_t captureflag = 0;
  int32_t keystate = 0;
  uint8_t orvlink = 0;
  int32_t orvlinkaux[2] = {};
  ATOMICFIELD<uint8_t> wakerequest = 0;
  uint8_t wakebyte = 0;
  int32_t wakeaux[2] = {};
  int32_t keyslot = -1;
  int32_t orvmode = 1;
  uint8_t queueflags[2] = {};
  // The "All Button" button queue (buttonqueue): its enable byte, its first object (the
  // others follow through AOBJECT::buttonnext, each with its buttonvalue) and its lock,
  // kept as three fields of the record, as the record was laid out, rather than as one
  // member: every reader names the one field it needs (objects/buttonqueue.h).
  uint8_t queueenabled = 0;
  AOBJECT* queuehead = nullptr;
  CRITSECT queuelock;
  int32_t windoworigin[2] = {};
  int32_t windowwidth[2] = {};
  int32_t insertsel = -1;
  int32_t parmoffset = 0;
  int32_t addlisttop = 0;  // first row shown in the plug-in add list
  // The add list: [PLUGINLIST_COUNT] plug-ins listed at its last drawing,
  // [PLUGINLIST_CLASS] its class mask (a plug-in is listed when its class bits share one
  // with it; set from the engine when the list is opened to add, and by SELECT/INSVIEW/CLASS).
  int32_t pluginlist[3] = {0, 0, -1};
  int32_t machine[6] = {};
  int32_t configpage[2] = {-1, 1};
  // The label hide mask (hidelabels): changed under the console lock, read by the main
  // window's timer without it.
  std::atomic<int32_t> hidemask{0};
  int32_t keycount[2] = {};
  int32_t initaux = 0;
  uint8_t tcflags[8] = {};
  uint8_t tcflagsaux[6] = {};
  // ---- Selection of a channel ----
  // The X and Y pan objects (fieldcopy's objects) held for touch: a new field copy into
  // SELECT releases their touch and, while one is held, the new field's pan becomes the
  // held one. Null when none. Under the console lock.
  AOBJECT* fieldpans[2] = {};
  // ---- Keys: the selected-channel lock, the group suspension and the key memories ----
  // Written by the key handlers (panel input, screen and graphic-console threads) without
  // the console lock and read by every thread: the shared words are atomic.
  // The selected-channel lock word: bit value 1 the SELECT/CHNUM lock, bit value 2 the
  // temporary lock of a turned function knob; chanlocktime is the counter time of that turn.
  ATOMICFIELD<int32_t> chanlock = 0;
  ATOMICFIELD<int64_t> chanlocktime = 0;
  // Set while MONLOWER/GROUP/SUB is held with no button latched (a temporary suspension).
  ATOMICFIELD<uint8_t> subheld = 0;
  // The work-strip knob-touch key being held, null when none.
  ATOMICFIELD<AOBJECT*> knobtouch = nullptr;
  // The auto-write mode pair last decoded from MONLOWER/ATWRMODEX.
  uint8_t atwrmodes[2] = {};
  // MONLOWER/ATOUCH/KEY's last value (the key held for the capture modes).
  ATOMICFIELD<int32_t> autotouchkey = 0;
  // The MONLOWER/MODIF/KEY held, null when none.
  ATOMICFIELD<AOBJECT*> modifierkey = nullptr;
  // ---- Channel fields and recorder banks ----
  // Field links: byte i set links field i of every channel to field i + 1 (written by
  // ANCIL/LOWER/PANLINK element i under the console lock, read by the field members'
  // setters under it).
  uint8_t fieldlinks[FIELDLINKS] = {};
  // The value a slide over the recorder-strip keys applies, -1 undecided (the first strip
  // of the slide decides it). Written by the key handlers of several threads: atomic.
  ATOMICFIELD<int32_t> orvdrag = -1;
  // The recorder-strip key pressed last, and the channel soloed from the recorder-strip
  // keys; null when none. Atomic, as orvdrag.
  ATOMICFIELD<AOBJECT*> orvlastkey = nullptr;
  ATOMICFIELD<AOBJECT*> orvsoloed = nullptr;
  // ---- Panel input ----
  // Set while the engine's own page is shown: panel values reach no object meanwhile
  // ("Hardware In" reads it without a lock; writers store it atomically).
  uint8_t enginepage = 0;
  // ---- The main window's timers and name entry (main window's thread unless noted) ----
  // The F24 wake key: pressed at waketime (counter ticks); wakesent keeps a request from
  // pressing it again within 60 s.
  uint8_t wakesent = 0;
  int64_t waketime = 0;
  // Counter time of the monitor popup shown last (dim, volume, snapshot: hidemask bits 1-3);
  // the main window's timer hides the popups 2000 ms after it. Any thread.
  ATOMICFIELD<int64_t> hidetime = 0;
  // Meter decay suspended since meterholdtime (set by the panel meter code, any thread).
  ATOMICFIELD<uint8_t> meterhold = 0;
  ATOMICFIELD<int64_t> meterholdtime = 0;
  // The cursor of the name being typed on the name-entry pages (0..its length); the name
  // itself is dovraname (at most 100 characters).
  int32_t namecursor = 0;
  // ---- Radio, post-panel and active keys ----
  // The MONLOWER/RELSMODE element last chosen.
  int32_t relsmode = 0;
  // The POSTPANEL/GROUP6 key switched on last, null when none.
  AOBJECT* group6key = nullptr;
  // Channel offset of the eight post strips while the follow key is on (0..232, a multiple
  // of 8; the post-panel bank keys and the jog wheel's bank slide), and the post strip key
  // held (-1 none). Under the console lock.
  int32_t postoffset = 0;
  int32_t poststrip = -1;
  // A touch the active fader passed to the active parameter's object waits for its release.
  uint8_t activetouched = 0;
  // ---- Strip holds and the inject latch (behaviour/holds.cpp). Written by the key
  // handlers without the console lock and read by the keys of other threads: atomic. ----
  // The work strip whose HOLD began a KORVO range, -1 none.
  ATOMICFIELD<int32_t> korvohold = -1;
  // The INJECT key latched on, and the INJECT key armed to latch on its release; null none.
  ATOMICFIELD<AOBJECT*> injectlatched = nullptr;
  ATOMICFIELD<AOBJECT*> injectarmed = nullptr;
  // ORV/SELTYPE 0's value when an INJECT key was last pressed alone.
  ATOMICFIELD<int32_t> injectseltype = 0;
  // Set while the INJECT release sets the MONLOWER/BAME keys.
  ATOMICFIELD<uint8_t> bameupdate = 0;
  // ---- Scenes and cues (main window's and behaviour threads) ----
  // Written by the keypad, the scene page's keys and the list's knob on their own threads
  // and read by the others' (the digits, the views): atomic.
  ATOMICFIELD<uint32_t> currentkey = 0;  // SCENEKEY of the current cue; 0 the root cue
  ATOMICFIELD<uint32_t> loadedkey = 0;   // SCENEKEY of the cue recalled last
  int32_t loadcount = 0;    // objects a recall queued (the settings reader counts; traced)
  // Recall values changed since the cue or isolate file was last recalled or written.
  uint8_t modified = 0;
  uint8_t cueexists = 0;    // the current cue's file exists
  // The act and scene (a SCENEKEY with cue 0) whose cues' existence is cached, -1 none;
  // per cue number whether it was checked and whether it exists.
  int32_t cuecachekey = -1;
  uint8_t cuechecked[100] = {};
  uint8_t cuefound[100] = {};
  // ---- Keypad entry and the scene pages (objects/sceneentry.cpp, scenetree.cpp) ----
  // Time code and scene number being typed: 0 not entering, 2 entering, 1 after one clear.
  uint8_t tcentry = 0;
  uint8_t sceneentry = 0;
  // The eight decimal points shown outside number entry.
  uint8_t savedpoints[8] = {};
  // The typed time code: hours, minutes, seconds, frames (each 0..99 while typing).
  uint8_t enteredtc[4] = {};
  // The last locate: its target (enteredtc packed, hours in the low byte), its counter time
  // and whether it is pending.
  uint32_t locatetc = 0;
  int64_t locatetime = 0;
  uint8_t locatepending = 0;
  // Index of the first row of the scene list shown. Under indexlock.
  int32_t listtop = 0;
  // The paste: move rather than copy; open a gap at the destination first.
  uint8_t moveflag = 0;
  uint8_t insertflag = 0;
  // Cue files handled and to handle by the running paste or selective copy (the dialog
  // page shows them).
  int32_t progress = 0;
  int32_t progresstotal = 0;
  // The set slot chosen on the set page for copy or clear, -1 none.
  int32_t chosenset = -1;
  // The name page types in capitals.
  uint8_t namecaps = 0;
  // The name of the cue under the scene-list cursor (SCENEPAGE/SCENENAME shows it).
  char scenename[101] = {};
  // The last recall from the keypad or the scene page's REVERT found no cue.
  uint8_t cueloadfailed = 0;
};

// The one console state of the process.
extern CONSOLESTATE consolestate;
