// The core object: the one VORTHANE of the console program. It owns the compiler state (the
// item tree's root, symbols, macros, functions, value tables), the root of the running
// object tree, the start-up flags and the console, engine and graphic-console locks, and it
// drives the compile of the description files and the start that turns the compiled tree
// into live objects. Every subsystem reaches it through `thecore`.
//
// The compile operations, init and start run on the main window's thread. The flags are
// written by one thread and read by others without a lock (readers only test them).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config/compstate.h"
#include "core/bindengine.h"
#include "core/bindhw.h"
#include "core/companions.h"
#include "core/outring.h"
#include "core/corethreads.h"
#include "core/devices.h"
#include "core/enginehost.h"
#include "core/engineiface.h"
#include "core/firmjobs.h"
#include "core/pageiface.h"
#include "core/syslists.h"
#include "core/readyflag.h"
#include "core/utilityjob.h"
#include "core/workqueue.h"
#include "foundation/carray.h"
#include "foundation/critsect.h"
#include "foundation/hashtab.h"
#include "platform/event.h"

class AOBJECT;
class SUBOBJECT;
class TEXTSOURCE;
class VIEWOBJECT;
class TEXTSINK;
class WRITESINK;

// One entry of the core's view table: a VIEW item's binding and the first and last widget
// of its view (filled when the on-screen views create their widgets).
struct VIEWENTRY {
  SUBOBJECT* view = nullptr;
  VIEWOBJECT* firstwidget = nullptr;
  VIEWOBJECT* lastwidget = nullptr;
};
constexpr int VIEWTABLE_MAX = 100;

// The core's UDP sockets by role (VORTHANE::sockets). The panel output socket (hwoutsocket)
// is sockets[CORESOCK_HARDWARESEND] and the console input socket (inputsocket)
// sockets[CORESOCK_CONSOLEIN]: the core keeps every UDP socket in one array by role, so the
// network start makes them in one pass, the stop closes them in one loop and a test can
// put a socket of its own in any role; a field of their own would be a second place.
enum CORESOCKET : int {
  CORESOCK_SPARE = 0,
  CORESOCK_DISCOVERYRECV = 1,  // engine discovery receive
  CORESOCK_DISCOVERYSEND = 2,  // engine discovery send (broadcast)
  CORESOCK_HARDWARESEND = 3,   // console hardware send (broadcast)
  CORESOCK_CONSOLEIN = 4,      // console input ("Hardware In")
  CORESOCK_SPARE2 = 5,
  CORESOCK_COUNT = 6,
};

// The plug-in descriptors (core/engineiface.h) by plug-in number, 4097 buckets; the table
// owns (deletes) them. Written by the engine host, read by the active encoder parameter and
// "Local Engine Out", both under the console lock.
struct PLUGINTABLE : HASHTAB<PLUGINDESCR*, int> {
  PLUGINTABLE() : HASHTAB<PLUGINDESCR*, int>(10) { inithashtable(4097, false); }
};

// The console network page's state (the system pages own its logic): the edited, applied
// and applying marks and the time of the last apply.
struct NETPAGE {
  uint8_t loaded = 0;
  uint8_t edited = 0;
  uint8_t applied = 0;
  uint8_t applying = 0;
  int64_t applytime = 0;  // counter time of the last apply
  uint8_t dhcp = 0;
  uint8_t address[4] = {};
  uint8_t mask[4] = {255, 255, 255, 0};
  uint8_t gateway[4] = {};
};

// One band of the selected channel's EQ as the EQ graph draws it.
constexpr int EQGRAPH_BANDS = 8;
struct EQGRAPHBAND {
  uint8_t on = 0;
  double frequency = 0.0;
  double gain = 0.0;
  double q = 0.0;
  int32_t type = 0;  // 0-5: high pass, low shelf, peak, high shelf, low pass, notch
};
// One dynamics unit of the selected channel as a dynamics graph draws it.
// Only units 0 and 1 have graphs; unit 2 draws the background alone, so it needs no record.
constexpr int DYNGRAPH_UNITS = 2;
struct DYNGRAPHUNIT {
  double threshold = 0.0;
  double inputgain = 0.0;
  double outputgain = 0.0;
  double ratio = 0.0;
  int32_t kind = 0;  // 0-7: none, compressor, decompressor, expander, inverse expander,
                     // ducker, gate, limiter
};

// What a reader of a set or cue file found unusable: lines that are not of any form the
// writers write (no "=", a path of other than printable characters, a value that is no
// number, a NUL byte, an unknown section). A line naming an object this console lacks is
// not counted. `first` is the number (from 1) of the first such line.
struct READDAMAGE {
  int lines = 0;
  int first = 0;
};

// Fields are named for what they hold here (running, enginelock, errorspresent, groupunit,
// groupalive, lastalive); the panel versions are kept behind setpanelversion/panelversion so
// any thread writes and reads a version whole; the archive list and counters are ARCHIVESTATE.
class VORTHANE : public COMPILERSTATE {
 public:
  // Becomes the compiler state in use (compilerstate).
  VORTHANE();
  // Deletes the item tree first, then the name tables and the rest.
  ~VORTHANE() override;

  // Once, after construction and before any symbol is defined or file compiled: initreader,
  // then startthreads.
  void init();
  // Creates the root item, derives the dictionary's run-time columns, sets the name tables'
  // bucket counts and registers the built-in functions. The tag x attribute tables are
  // constant data of the reader.
  void initreader();

  // Type relations over the dictionary's parent column.
  // True when b lies on a's parent chain (at most 100 steps, ending after the root); the
  // root counts as its own parent, so b = 0 is true for every a and isancestortype(t, t)
  // only for the root. False for a type outside the dictionary.
  bool isancestortype(int a, int b) const;
  // Ancestors of the type below the root: 0 for the root and its children; at most 100.
  int typedepth(int type) const;

  // Compile driver (main window's thread; each may throw PROTOCOMPERR).
  // Defines a symbol from the value text at the compiler cursor: blank gives 0, otherwise
  // the expression up to ',' evaluated without arguments. The same value again is accepted;
  // another value throws 18 and the old one stays. The symbol becomes real, condensed
  // while condense is on; its used mark is kept.
  void definesymbol(const char* name);
  // Registers the built-in function of that name; throws 18 when it is registered already.
  void addfunction(const char* name);
  // Compiles configfolder + name into the item tree; throws 27 when it cannot be opened
  // and any compile error with the error location recorded.
  void compilefile(const char* name);
  // Reads the source into the root item (context bits of the root container); an #if left
  // open throws 26. On a compile error records the line of the innermost file, the first
  // file and the innermost include file, then throws the same code on.
  void parse(TEXTSOURCE& source);
  // After all files are compiled: value tables, the hierarchy's object tree, acronym
  // indexes, then hierarchyready. Throws PROTOCOMPERR (5 without a HIERARCHY item).
  void start();
  // Finds the first HIERARCHY item of the root item (none throws 5) and replicates its
  // root object's member arrays.
  void expand();

  // Hooks of the reader.
  void openitem(TREEITEM* item, uint32_t ctx) override;
  void buildacronyms(TREEITEM* item) override;
  bool dynamicincludes() const override;

  // ---- Object addressing: lookups by type and by acronym path, assignments by path ----
  // Lookups read the tree without a lock and answer nothing (null, 0) while hierarchyready
  // is 0. Assignments go through the objects' setters, which take the console lock; no lock
  // is held between the items of a comma list. Any thread once the hierarchy is ready.

  // The object of the type: type 0 the root; otherwise the type's chain from the root, each
  // numbered level taking i1, i2, i3 in turn (0 for further ones), other levels 0. Null
  // for a negative index, a slot or index outside the arrays, or a type outside the
  // dictionary.
  AOBJECT* getobject(int type, int i1 = 0, int i2 = 0, int i3 = 0);
  // Elements of the member array that holds the object (1 for the root, 0 for null).
  int arraycount(AOBJECT* object);
  // arraycount of the type's first object (all indices 0); 0 when there is none.
  int countobjects(int type);
  // The object an acronym path names exactly; a level without index needs an array of at
  // most one element; the text must end after the last level.
  AOBJECT* findpath(const char* path);
  // As findpath, ending at the end of the text or at "="; an index "*" takes `given`
  // clamped to the level's last element (a negative one too), and that clamped index
  // stands for every later "*".
  AOBJECT* findpathat(const char* path, int given);
  // The object's acronym path (index after numbered levels) cut into the buffer (size-1
  // characters at most); returns its length. Writes nothing and returns 0 while not ready.
  int pathname(char* buffer, int size, AOBJECT* object);
  // The path followed by "=%d" with the value, in one process-wide buffer (overwritten by
  // the next call; not for concurrent use). Returns the buffer.
  const char* pathassignment(AOBJECT* object, int value);
  // Sets the object a path names from a comma list of values (consecutive elements of the
  // deepest numbered level; "@" marks an item's flag); convert reads the values as reals
  // through the object's input table. False when the path does not resolve; true when it
  // did, also when an index lies beyond its array (nothing set) or the list runs past the
  // last element. Source EXTERN, REMOTE, GRC or RECALL.
  bool setbypath(const char* path, const char* values, bool convert, int source,
                 bool skiptouched);
  // Gives the text to the object's changetext (missing index 0; a bad level sets nothing).
  void settextbypath(const char* path, const char* text, int source);
  // getobject with one index per numbered level, in order, from `indices` (the caller
  // provides as many as the type has numbered levels), then change(*value, EXTERN).
  void setbytype(int type, const int* indices, const int* value);
  // Walks a long name (blank-separated keywords, each optionally followed by an index) from
  // the root and gives the object change(*value, EXTERN); any mismatch sets nothing.
  void setbylongname(const char* text, const int* value);
  // One [ACRONYM] state line "path=values": each element whose type mask meets its
  // channel's recall mask (enables without isolates) and whose value differs is queued for
  // "Scene Change", or with its channel's fade (pan) enable on for "Scene Cross Fade" from
  // starttime (counter ticks) over the channel's fade (pan) time; *queued (when given)
  // grows by the number of elements queued. False for a bad path; true otherwise, also for
  // a line without "=". The settings reader's thread.
  bool queuebypath(int64_t starttime, const char* line, int32_t* queued = nullptr);
  // ---- The scene threads (core/scenethreads.cpp; installed by installscenethreads) ----
  // "Scene Change": until its stop, waits for its wake event (at least once a second) and
  // runs scenechangepass. Returns 0. On the thread.
  unsigned scenechange(ROLETHREAD& thread);
  // Takes every object off the scene queue, reading its target under the queue's lock, and
  // sets it after releasing the lock (change, source RECALL). Answers how many were set.
  // The scene queue's one consumer.
  int scenechangepass();
  // "Scene Cross Fade": until its stop, waits for its wake event at most 25 ms and runs
  // crossfadetick with one reading of the scene clock. Returns 0. On the thread.
  unsigned scenecrossfade(ROLETHREAD& thread);
  // One tick at counter time now: every object of the fade queue gets the value of its ramp
  // from its start value (at its start time) to its target (after its duration), linear and
  // truncated toward zero; a time before the start counts as the start, a duration of 0 or
  // less or a time past the end gives the target. An object short of its target is queued
  // again after this tick's objects. Fade fields are read under the fade queue's lock and
  // the value set after releasing it, each step under the console lock (so an operator's
  // change that stops a fade is never overwritten by a step from before it). Answers how
  // many objects were set. The fade queue's one consumer.
  int crossfadetick(int64_t now);

  // ---- The error and status lists (core/syslists.h) ----
  // Any thread; the list's lock is a leaf, so a caller may hold the console lock. The page
  // layer then sets the library lamp and redraws the pages with no list lock held.
  // The console error list: enters or refreshes the entry of the code (replace: the first
  // entry of the code with another text is taken for the new one).
  void reporterror(int code, const char* text, int replace);
  // Removes the error list's entries of the code.
  void clearerror(int code);
  ENTRYLIST errorlist;
  ENTRYLIST statuslist;
  // Set by every error report; cleared when the list becomes empty and when the operator
  // has seen the errors page (the system key then opens the system page, not the errors).
  std::atomic<uint8_t> errorspresent{0};
  // The lists' clock (perfcounter when null); tests install their own.
  std::atomic<int64_t (*)()> listclock{nullptr};
  int64_t listnow() const;

  // ---- Console state text (sinks in objects/statetext.h; built with the object layer) ----
  // The caller's thread (main window, set change, cue store and recall); the caller opens
  // and closes the files. Values are set through the objects' setters (console lock);
  // scene queues are filled under their own locks; the mode memories under memlock.

  // One state line per array of leaf objects whose type's flags meet the mask (0x80
  // [RECALL], 0x100 [ISOLATE], 0x4 [ACRONYM], 0x200 [SETTING]): the acronym path, "=" and
  // the values of consecutive elements separated by "," (0 as an empty item). Every line
  // reads back through setbypath to the same values, and none is longer than the sink
  // holds (a long list continues on a line naming its next element). Holds the console
  // lock for a consistent picture. False as soon as a line cannot be kept or flushed.
  bool dumpstate(TEXTSINK& sink, int mask);
  // Reads a settings or cue file to its end: [RECALL], [ISOLATE] and [SETTING] lines set
  // their values (source RECALL), [ACRONYM] lines go to queuebypath with the start time
  // of the read, [ERGO] clears the ERGO records and lamps and applies its lines while ERGO
  // recall is enabled and not isolated; lines of any length are read whole. Then the
  // console state's LEDs are refreshed and "Scene Change" is woken once. The objects the
  // [ACRONYM] lines queued are added to CONSOLESTATE::loadcount. True at the end.
  // Lines that cannot be read (see READDAMAGE) are skipped and counted in *damage when
  // given; the others are applied.
  bool readsettings(FILE* file, READDAMAGE* damage = nullptr);
  // For each channel of the dictionary type (channel type 0..3): enable bits 1 and 2, the
  // isolate bit (j + 3) mod 32 of every SCENE/ISOLATE element j that is on, and every
  // SCENE/RECALL element set to 1 (source RECALL).
  void preparerecall(int channeltype, int dicttype);
  // Mode memories S0, D0, S1, D1, ... as "<name>=<key>,<value>" lines (walk order), under
  // memlock; false on a write error.
  bool writememories(FILE* file);
  // Stores every "S<n>=<key>,<value>" / "D<n>=<key>,<value>" line (n 0..3) in its memory
  // (other lines are skipped and counted in *damage, as by the other readers),
  // marks the memory as holding entries to be replaced by the next capture, and refreshes
  // the memory key LEDs.
  void readmemories(FILE* file, READDAMAGE* damage = nullptr);
  // "[BASE]\n<base group text>\n[MONITOR]\n<monitor group text>\n"; false when a group text
  // could not be printed whole or a write failed.
  bool writebase(FILE* file);
  // Hands the whole file, whatever its length, to the console state's group reader.
  void readbase(FILE* file);
  // The 15 stored time codes (keypad digits 0..9, then locate keys 0..4) as "%d %x" lines;
  // false on a write error.
  bool writetimecodes(FILE* file);
  // Stores the hexadecimal value of every "<index> <hex>" line whose index is 0..14 and
  // whose code fits in 32 bits; other lines are skipped (the stored code kept) and counted
  // in *damage (blank lines are neither).
  void readtimecodes(FILE* file, READDAMAGE* damage = nullptr);

  // Recall masks per channel type 0..7 and channel 0..239: bits 1 and 2 and bit (j + 3) of
  // element j of a channel's recall enables; written by the state readers.
  static constexpr int RECALLMASK_TYPES = 8;
  static constexpr int RECALLMASK_CHANNELS = 240;
  uint32_t enablemask[RECALLMASK_TYPES][RECALLMASK_CHANNELS] = {};
  uint32_t isolatemask[RECALLMASK_TYPES][RECALLMASK_CHANNELS] = {};

  AOBJECT* rootobject = nullptr;  // root of the object tree; null until a HIERARCHY opened

  // The disk-space state the periodic call last reported; -1 (unknown) makes it report again.
  int lowdisk = -1;
  // The ready flag: 1 once the start-up is complete (setready). Engine text lines and
  // engine threads wait for it.
  std::atomic<int> running{0};
  std::atomic<uint8_t> closing{0};  // the main window is closing; threads end
  // The EQ graph and the two dynamics graphs of SELECT must be redrawn (set by the channel
  // selection and the text widgets, any thread; the main window's timer redraws and clears).
  std::atomic<uint8_t> eqdirty{0};
  std::atomic<uint8_t> dyndirty[2] = {0, 0};
  // What the EQ and dynamics graphs of SELECT draw: written by the text widgets' formatter
  // codes as they format the selected channel's texts and read by the graphs, both on the
  // GUI thread (no lock); eqdirty and dyndirty mark the writes.
  EQGRAPHBAND eqbands[EQGRAPH_BANDS] = {};
  DYNGRAPHUNIT dynunits[DYNGRAPH_UNITS] = {};
  double eqgain = 0.0;  // the selected channel's global EQ gain
  // The selected EQ band (the active parameter's band); written under the console lock,
  // read by the graph without it.
  std::atomic<int32_t> eqbandsel{0};
  // The object tree is built, indexed and resolved; the start's thread alone sees it set
  // while it resolves (core/readyflag.h).
  READYFLAG hierarchyready;
  uint8_t networkready = 0;    // the network start succeeded

  CRITSECT consolelock;  // every console object's value, state, flags and sub-object list
  CRITSECT enginelock;   // engine bindings' dirty bits and the engine output queue
  CRITSECT grclock;      // graphic console output bindings' dirty bits

  int tmtrflag = 0;
  // ---- Work-strip assignment ----
  // The next work strip an assignment without a strip takes; 0 at construction.
  int nextstrip = 0;
  // Sets PANEL/TMTR to 0 (source UI) and, when closeundo, closes the current undo step.
  // Console-lock rules of the setter; behaviour and timer threads.
  void tmtrclear(bool closeundo);

  // ---- System pages (core/pageiface.h): each calls the installed page layer, or does
  // nothing while none is installed. Main window, behaviour, engine and utility threads. ----
  // The page layer the program installs before the start; the core owns it (a later
  // install deletes the one before; no thread may be using the pages then). Null: none.
  std::atomic<PAGEIFACE*> pages{nullptr};
  void installpages(PAGEIFACE* layer);
  // Resets the system page's buttons and labels.
  void resetsyspage();
  // Switches the full-screen page to the page view of the type.
  void showpage(int page);
  // The debug window's page commands ('f' show all views, 'v' hide them, 'h' redraw).
  void pagecommand(char command);
  // Shows (show true) the first page view of the type over the page shown, in its place;
  // hides it again and shows the current page's view (false).
  void holdpageview(int type, bool show);
  // Draw the errors page and the info page.
  void showerrorpage();
  void showinfopage();
  // Draw the mix and aux bus-format pages, the mic page (reset: it becomes the active
  // parameter's page) and the machine page.
  void showmixformat();
  void showauxformat();
  void showmicpage(bool reset);
  void showmachinepage();
  // ---- Key and page services of the behaviour (bodies with the behaviour) ----
  // Set by the system-page option keys; the page code saves the parameters when the options
  // page is left and clears it. Any thread.
  std::atomic<uint8_t> optionschanged{0};
  // True when the FADERTOUCH member of a work strip other than `object` (a work strip or
  // one of its members; null for none) is on. Reads only; any thread.
  bool otherfadertouched(AOBJECT* object);
  // Draw the plug-in insert page, the recall-isolate page and the recall-enable and fade
  // page again. Main window or behaviour thread.
  void showinsertpage();
  void showisolatepage();
  void showenablepage();
  // The timometer starts a new countdown: when PANEL/TMTR stands at 0, tmtrflag and the
  // next-strip counter are cleared and the current undo step is closed; then PANEL/TMTR is
  // set to its range - 1 (source UI). Console-lock rules of the setter.
  void tmtrrestart();
  // The timometer counts down by the elapsed seconds: with PANEL/TMTR at v != 0 it becomes
  // v - range x seconds / period truncated toward zero (period: the options' timometer
  // decay period on a Zembo console, else ANCIL/UPPER/DECAYTIME x 0.2 + 1 seconds), set
  // with source UI on every call; a result below 0 gives 0 and closes the current undo
  // step. Nothing at 0. The facade's tick.
  void tmtrdecay(double seconds);
  // ---- The engine and its host (core/enginehost.h) ----
  // The engine-pending mark: set from construction and again by init before "Local Engine
  // Out" starts; that thread clears it after every attempt to create the engine, so a
  // start-up that waits for it never waits for ever. Any thread.
  std::atomic<uint8_t> enginestarting{1};
  // The engine: attached by its creator on "Local Engine Out", owned by the core, deleted by
  // the shutdown after every thread ended (or by the core's destruction). Null when none.
  std::atomic<ENGINE_IFACE*> engine{nullptr};
  // The engine's creator, installed by the program before init (null: no engine is made).
  ENGINECREATOR enginecreator = nullptr;
  // The host the engine reports through; its threads run until the shutdown.
  ENGDATA enginehost{*this};
  // Sets (true) or clears the ready flag; setting it also releases the engine threads that
  // wait for it. Main window's thread.
  void setready(bool ready);
  // The body of "Local Engine Out": creates the engine through the creator (the pending mark
  // is cleared after the attempt; no engine: ends with 1), then until its stop passes each
  // engine binding that queued itself and each engine key to the engine, outside the
  // console lock; after a pass it looks for new work for up to 50 microseconds before it
  // sleeps. Returns 0 after the stop; the engine stays attached (the shutdown deletes it).
  // On the thread.
  unsigned localengineout(ROLETHREAD& thread);
  // One pass of "Local Engine Out": the next queued engine binding and the next engine key,
  // each to the engine (dropped without one); false when it took nothing from either. The
  // queue's and ring's one consumer.
  bool engineoutpass();
  // Up to passes passes at once (at most PASS_BATCH), their bindings taken from the queue
  // under one hold of its lock: the same calls in the same order as that many
  // engineoutpass calls (a binding queued meanwhile comes in the next call); false when it
  // took nothing. The thread repeats it until it takes nothing. The queue's and ring's one
  // consumer.
  static constexpr int PASS_BATCH = 64;
  bool engineoutpasses(int passes = PASS_BATCH);
  // The body of "View Drawing": until its stop, empties the view queue on every wake (at
  // least once a second) and hands each binding's widget its object's value; takes nothing
  // from the queue once the core is closing. Returns 0. On the thread.
  unsigned viewdrawing(ROLETHREAD& thread);
  // The locate target of the time-code entry (set by the locate of the time-code keys), sent
  // for XPORT/TIMECODE/LOCATE. Any thread.
  std::atomic<uint32_t> locatetarget{0};

  // ---- The periodic work's share of the core (the facade's periodic call) ----
  // The units last seen alive (groupunit) and the firmware-job mark (firmwarejob): see the
  // panel link's block below.
  // The engine-connection page was dismissed, and when (counter time).
  uint8_t connectdismissed = 0;
  int64_t connectdismisstime = 0;
  // Counter time of the last auto-save: the construction, so the first is due one period
  // after it.
  int64_t autosavetime = 0;
  NETPAGE netpage;
  // The view windows' parent (the main window), and the facade's option word (not read).
  void* windowhandle = nullptr;
  int option = 0;
  // Asks the panel unit at address (IPv4, network byte order) to report `count` values from
  // the control index on, of value size code sizecode. Any thread.
  void hwrequest(uint32_t address, uint16_t control, int count, int sizecode);
  // Draw the system pages the periodic call and the engine host redraw: the engine
  // connection page, the dialog page of the page state, the network page, and the plug-in
  // parameter page and add list (showinsertpage above). Main window's or engine thread.
  void showconnectpage();
  // The engine page's list of discovered DAWs, drawn again after a discovery pass (the info
  // page, showinfopage above, too). Main window's thread.
  void showdawlist();
  void showdialogpage();
  void showippage();
  void showparampage();
  void showpluginlist();
  // Draw again the configuration page, the software, firmware and edit-panel versions
  // pages, the cue list of the scene list page and the manage page, and show the time code
  // on the scene page. Main window or behaviour thread.
  void showconfigpage();
  // The configuration page after moving its row by step (>0 next, <0 previous, 0 stay), and
  // the engine select page (source: the change source of the slots' display states).
  void showconfigpage(int step);
  void showenginepage(int source);
  void showsoftwarepage();
  void showfirmwarepage();
  void showpanelpage();
  // The same with a re-scan of the archive folder (and, for the software list, the reading
  // of the installed versions once); without one they draw the list kept (cursor moves).
  void showsoftwarepage(bool rescan, bool readversions);
  void showfirmwarepage(bool rescan);
  void showpanelpage(bool rescan);
  void showcuelist();
  void showmanagepage();
  // Draw the scene page again, and the scene code (current and loaded cue) on it.
  void showscenepage();
  // Draw the set page, the name page and the selective-copy page.
  void showfilepage();
  void shownamepage();
  void showselectivepage();

  // ---- Keypad entry (objects/sceneentry.cpp). Main window's and behaviour threads; the
  // setters take the console lock. ----
  // In scene mode: digit pair 0 re-sent, pairs 1..3 the current key's act, scene and cue,
  // XPORT/TIMECODE/LOADED 1..3 the loaded key's.
  void showscenecode();
  // Outside scene mode: digit pairs 0..3 the typed time code (hours, minutes, seconds,
  // frames).
  void showtimecode();
  // The typed time code 0, shown.
  void cleartimecode();
  // The eight typed digits shifted one place left, the digit (0..9) last; shown.
  void entertcdigit(int digit);
  // Hours at most 23, minutes and seconds at most 59, frames at most 29.
  void clamptimecode();
  // Locates the engine to the typed time code: the locate pulse (engine kind 3 through the
  // transport key and a timed change of XPORT/TIMECODE/LOCATE after 0.5 s, others at once)
  // and, while playing, the play key released and pressed again by a timed change after 1 s.
  void locatetimecode();
  // The digit (0..9) typed into the current key at the keypad mode's position; shown.
  void enterscenedigit(int digit);
  // The current key stepped (+1 or -1) to the neighbouring cue that exists on disk at the
  // keypad mode's position (act, scene or cue), on into the next scene or act past the ends.
  void stepscenecode(int step);

  // ---- Outside devices (core/devices.h) ----
  // The creators the device links install before the start, and the devices the start
  // made with them. Declared before the threads, so destroyed after them.
  DEVICECREATORS devicecreators;
  COREDEVICES devices;

  // ---- View table (binding factories) ----
  // VIEW items numbered 0..99 in reading order across all files of a compile; the entries
  // point at the bindings the root object owns. Written by the compiler thread only.
  int viewcount = 0;
  VIEWENTRY viewtable[VIEWTABLE_MAX];
  // Empties the view table (its bindings went with the object tree that held them).
  void clearviews();

  // ---- Pressed view widgets and the Ctrl selection (main window's thread only) ----
  // The window (the control) in which the current press on a view widget began and the
  // widget pressed; both null when no press is recorded. Windows are opaque to the core:
  // the view layer passes its own control identities.
  const void* pressedwindow = nullptr;
  VIEWOBJECT* pressedwidget = nullptr;
  // Switch widgets kept pressed by a Ctrl-release, in the order they joined.
  static constexpr int CTRLSELECTION_MAX = 3;
  VIEWOBJECT* ctrlselection[CTRLSELECTION_MAX] = {};
  int ctrlcount = 0;
  // Records a press on the widget's control `window` (the view layer presses the widget
  // itself).
  void viewpressed(const void* window, VIEWOBJECT* widget);
  // A left-button release over `window` (null: over no control), with the Ctrl key down or
  // not. Nothing without a recorded press. With Ctrl down and the pressed widget's object a
  // switch, the widget joins the selection (once, while fewer than 3 are selected) and stays
  // pressed; otherwise it leaves the selection and, when the release is over another window
  // than the one pressed, its release is sent (source UI). The press record is cleared.
  void viewreleased(const void* window, bool ctrldown);
  bool isselected(const VIEWOBJECT* widget) const;
  // Takes the widget out of the selection; the others keep their order.
  void deselect(const VIEWOBJECT* widget);
  // Sends the release to every selected widget in order, then empties the selection.
  void releaseselection();
  // A widget about to be deleted leaves the press record and the selection unreleased.
  void forgetwidget(const VIEWOBJECT* widget);

  // The output and scene queues and the GPIO channel map. Destroyed after the destructor's
  // body, so after the object tree whose bindings they link.
  COREQUEUES queues;

  // ---- Binding tables of the panel inputs and the mic/pre paths (core/bindhw.h,
  // core/bindengine.h) ----
  // Filled by the binds while the start resolves the tree, read without a lock afterwards;
  // destroyed after the object tree. Neither owns what it points at.
  HWINMAP hwinmap;                    // panel inputs by group, unit and control
  HASHTAB<MICPREPATH> micprepaths;    // plain item path -> MICPRE item

  // ---- Output routing: the rings and the wake events of the output threads ----
  // A binding that queued itself (or appended a ring entry) sets its thread's event; each
  // event is auto-reset and wakes the one thread that drains the queue or ring.
  OUTRING enginering{"Engine"};        // engine key events; drained by "Local Engine Out"
  OUTRING grcring{"Graphic console"};  // repeated values; drained by "Graphic Console Out"
  plat::EVENT viewevent;               // "View Drawing"
  plat::EVENT hwoutevent;              // "Hardware Out"
  plat::EVENT gpiooutevent;            // "GPIO Out"
  plat::EVENT engineoutevent;          // "Local Engine Out"
  plat::EVENT monitorevent;            // "Monitor Out"
  plat::EVENT videoevent;              // "Video Player Out"
  plat::EVENT micpreevent;             // "Mic/Pre Engine Out"
  plat::EVENT orvoutevent;             // "Remote Orv Out"
  plat::EVENT grcoutevent;             // "Graphic Console Out"
  plat::EVENT xbaysendevent;           // the extension-bay link's Out thread

  // ---- Companion programs (core/companions.h): the soft recorder displays and the graphic
  // consoles, served by the links' "Remote Orv ..." and "Graphic Console ..." threads. ----
  SOFTORVLINKS softorv;
  GRCLINKS grclinks;
  // Sends the text and its terminating NUL to the client of soft recorder display n (0-2),
  // shown first on the debug window's channel 33 as "A=%d %.1024s"; false without a client,
  // for a display number out of range or when the send failed (an aborted or reset connection
  // ends the display's connection; every error is traced "ext orv send error %d"). Any thread
  // (links/softorv.cpp).
  bool softorvsend(int display, const char* text);
  // The same for graphic console n (0-1), shown on the debug window's channel 41
  // (links/grclink.cpp).
  bool grcsend(int console, const char* text);

  // ---- Network: the UDP sockets, the network start and the stop of all threads ----
  // The links make, bind and use the sockets and run the network threads (links/network.h);
  // the core holds the handles and closes them once its threads have ended.
  // Socket handles by role (CORESOCKET), -1 until the network start creates them.
  int sockets[CORESOCK_COUNT] = {-1, -1, -1, -1, -1, -1};
  uint32_t hostaddress = 0;          // the console's own IPv4 address, network byte order (atomic_ref)
  uint8_t nomediasense = 0;          // "-pab": no media-sense or network-monitor threads
  uint16_t discoverysequence = 0;    // the next discovery request's number (discovery thread)
  // ---- Panel link (the links' "Hardware In", "Hardware Out", "All Button") ----
  // Unit positions and alive times: written by "Hardware In" (and the take-over of an
  // instance), read by the panel senders and the strip-image threads without a lock; a
  // reader may see a slightly old value, which only shifts a time-out. Times are perfcounter
  // ticks, addresses IPv4 in network byte order.
  std::atomic<uint8_t> groupunit[HW_GROUPS];   // per group the unit of its last alive message; 0 none
  std::atomic<int64_t> groupalive[HW_GROUPS];  // per group the time of that message
  std::atomic<int64_t> lastalive{0};           // the last alive message of any unit; 0 none
  std::atomic<uint32_t> lastsender{0};         // the sender of the last datagram read
  // Messages waiting per panel unit (group, unit), whole messages one after the other, with
  // the address the last one was for. "Hardware Out" alone.
  static constexpr int UNITBUFFER_SIZE = 256;
  uint8_t unitbuffer[HW_GROUPS][HW_UNITS][UNITBUFFER_SIZE];
  uint16_t unitfill[HW_GROUPS][HW_UNITS] = {};
  uint32_t unitaddress[HW_GROUPS][HW_UNITS] = {};
  // The recorder strip the running "All Button" sweep presses next; -1 while none runs.
  // Set to 0 by the MONLOWER/ALL key to start one, stepped by "All Button".
  std::atomic<int32_t> allbuttoncursor{-1};
  // Not 0 while a panel firmware job runs: the panel senders drop what they would send.
  // Nothing starts such a job yet.
  std::atomic<int32_t> firmwarejob{0};

  // ---- The PC's own network ("Engine IP Setting", "Network Monitor") ----
  // Whether the PC has an address outside the panel network ("-pab": true from the start).
  std::atomic<uint8_t> networkusable{0};
  // The DAW (engine server) address in use, 0 none; whoever changes it sets
  // corethreads.engineipevent.
  std::atomic<uint32_t> dawip{0};
  // Counter time the current DAW was last heard announcing itself (the start-up and the
  // discovery pass write it, main window's thread).
  std::atomic<int64_t> dawlastseen{0};
  // Host name of dawip as "Network Monitor" last looked it up (empty when none or the lookup
  // failed). Any thread; the reader gets a copy of its own.
  void setenginehostname(const char* name);
  ASTRING getenginehostname();

  // Main window's thread, once at the end of the start: runs the network start installed in
  // corethreads.roles (the sockets, the network threads, networkready). False, and no
  // network, when none is installed or it fails.
  bool startnetwork();
  // Stops every work thread of the process: the installed stop hooks first, then
  // stopallthreads on threadlist with stoptiming; true when all ended. Main window's thread
  // at shutdown; the core may be deleted only after true.
  bool stopthreads();
  // The rounds of that stop: 30 of 1 s, forced, 30 more (tests set shorter ones). Written
  // before the shutdown.
  STOPTIMING stoptiming;
  // The status list: adds or refreshes the line of the code (replace: the last line of the
  // code with another text is taken for the new one); clearstatus removes the code's lines.
  // Any thread (the list's lock is a leaf).
  void setstatus(int code, const char* text, int replace);
  void clearstatus(int code);
  // ---- Start-up: the core's own threads, the configuration symbols, the devices ----
  // Main window's thread. Every thread the core starts, by role, with the registration
  // record of their bodies (corethreads.roles, filled by the program before init). The
  // destructor stops and joins them before it frees anything they use.
  CORETHREADS corethreads;
  // The extension-bay link made by corethreads.roles.startxbay (layouts 3 to 7); null
  // without one. Made by init, destroyed by the destructor right after the core's threads.
  std::unique_ptr<LINKOBJECT> xbaylink;
  // Whether init starts the media-sense and network-monitor threads: false when "-pab"
  // occurs anywhere in the command line. Set by the program before init.
  bool mediasense = true;
  // Starts the roles of init in their order: "View Drawing", "Remote Orv Out", "Graphic
  // Console Out", "Disable Media Sense" and "Network Monitor" (or nomediasense), "Remote Orv
  // In %d" and "Remote Orv Chan Select %d" (0 to 2), "Graphic Console In %d" (one or two by
  // the extension-bay layout), "Hardware Out", "Scene Change", "Scene Cross Fade",
  // enginestarting set then "Local Engine Out", "Image Send", the extension-bay link
  // (layouts 3 to 7, through corethreads.roles.startxbay) and "Net Serial In"; each runs its
  // installed body. Called by init: preparethreads, then launchthreads.
  void startthreads();
  // The part of startthreads that starts nothing: the threads' wake events reset, the
  // extension-bay layout's counts taken, and without media sense nomediasense and
  // networkusable set.
  void preparethreads();
  // The starts of startthreads, in its order, with their "Started" traces. After
  // preparethreads; it may run on another thread while the compiler thread reads files, as
  // no thread it starts and nothing it writes is one the reader uses.
  void launchthreads();
  // The start's device steps, each with the creator installed in devicecreators: the
  // monitor controller (by the configured monitor kind) and "Monitor Out", also without a
  // device; the video player with "Video Player Out", the mic preamps with "Mic/Pre Engine
  // Out" and "Mic/Pre Engine In", and, with GPIO on, the GPIO board of the first
  // NidaqServers sub-key with "GPIO In" and "GPIO Out", each pair only with its device. A
  // creator's thrown text is traced ("Monitor problem: %s", ...) and the next step follows;
  // a failed video or mic/pre step starts no thread, while "Monitor Out" starts after a
  // failed monitor as it does without one. Called by start.
  void startdevices();
  // The start's console-state step: the page reset, ORV/MODIFY element 0 as the recorder
  // keys' mode, the ordinary channels in use in one window from 0 of width 240, the two
  // channel windows (MIX/WINDOW 0: ORIGIN 0, WIDTH 32; 1: ORIGIN 0, WIDTH 0; source UNDO)
  // and SELECT/LABELS/ATMSEL hidden.
  void startconsolestate();
  // Defines the symbol with the value text (empty gives 0) through definesymbol: points the
  // compiler cursor at the text first. Throws 18 like definesymbol.
  void definevalue(const char* name, const char* value);

  // ---- Recorder strip map (core/pageiface.h) ----
  // Rebuilds the strip map of each recorder surface (240 entries per surface, only the
  // first strip of each group) after a group change, through the page layer, and publishes
  // it whole. Threads of the group operations.
  void buildorvmap();
  // Publishes a new map (the old one lives on while a reader holds it) and gives the map
  // published last (null before the first). Any thread; orvmaplock is a leaf.
  void setorvmap(std::shared_ptr<const ORVMAP> map);
  std::shared_ptr<const ORVMAP> getorvmap() const;

  // ---- The active encoder parameter's share of the core ----
  // Plug-in descriptors by number; read and written under the console lock.
  PLUGINTABLE plugins;
  // The EQ band the active parameter names, -1 while it names no EQ parameter. Written by
  // the naming of the active parameter (console lock), read by the EQ displays.
  int selectedeqband = -1;

  // ---- ERGO strip layouts: the console state's A and B records, the work-strip
  // assignment, the post-panel selections and the EQ and dynamics slots as text lines
  // (line forms in objects/ergo.h; built with the object layer). The caller's thread; the records are read
  // and written under the console lock, objects set through their setters. ----
  // Writes the ERGO lines through the sink; false at the first print that fails (the rest is
  // not written).
  bool writeergo(WRITESINK& sink);
  // writeergo into an open file (which stays open); false for a null file or a failed print.
  bool writeergofile(FILE* file);
  // parseergo for every line of an open file up to its end; lines are taken whole; lines of
  // no ERGO form (ergolineusable, objects/ergo.h) are counted in *damage.
  void readergofile(FILE* file, READDAMAGE* damage = nullptr);
  // One ERGO line: A and B records, P, SM/SA/ST and W lines; other lines are ignored and
  // malformed items skipped.
  void parseergo(const char* line);

  // ---- Archives, the Utility Thread and firmware jobs (core/utilityjob.h, core/firmjobs.h) ----
  // The archive list and progress of the versions pages.
  ARCHIVESTATE archives;
  // Starts job n (UTILJOB_*) with its text (and, for job 4, the argument vector) on the
  // "Utility Thread" and waits until the thread has cleared it, dispatching window messages
  // at least once a second, for at most utilityjob.waitlimitms: a job still running then is
  // traced ("Utility job <n> did not end within <limit>; left running") and left to the
  // thread, which clears it when it ends (no other job starts before). False, nothing
  // started, for job 0, and, traced and entered as error 4 ("<text>: not started, <reason>"),
  // while another job is pending or when the thread cannot start; the caller then shows the
  // failure. The thread that handles the page keys.
  bool startutilityjob(int n, const char* text, std::vector<std::string> args = {});
  // The Utility Thread's procedure: runs the pending job once (install, install keeping
  // newer files, export, command), reports a failure as error 4, clears the job, returns 0.
  unsigned utilitythread(WORKTHRD* thread);
  // Packs the edit-panel tabs of folder (below the program folder) into the archive, then
  // copies it to the removable drive of the lowest letter, when there is one. False when the
  // archive or the copy failed. Utility Thread.
  bool exporteditpanel(const char* archive, const char* folder);
  // Extracts a software archive over the program folder (foundation/archives.h); false, the
  // installed files unchanged, when it could not be opened or any entry failed. Utility
  // Thread (stop: its stop event), or any one thread in tests.
  bool installsoftware(const char* path, bool keepnewer, WORKTHRD* thread = nullptr);
  // Runs the patch folders of the pattern ("patches\patch*") not yet recorded under the
  // Patches key; false when the key can be neither opened nor created.
  bool installpatches(const char* pattern, WORKTHRD* thread = nullptr);
  // The sum of the uncompressed sizes of an archive's entries; 0 when it cannot be opened.
  uint64_t archivesize(const char* path);
  // The archive folder "..\Archive" as a path of this file system.
  std::string archivefolder() const;
  // Counts the archives of the kind on every drive from D: on into the removable, CD-ROM and
  // network counters, then (importdrives) copies them into the archive folder: recursive
  // except on network drives. A failed copy is reported as error 4. The number imported.
  // The thread that handles the confirmation.
  void countdrivearchives(ARCHIVEKIND kind);
  // Copies the archives of the folder (and of its sub-folders when recursive) whose name
  // begins with the prefix and ends in ".zip" or ".bin" into the archive folder (made when
  // missing), never over a file already there; each copy counts in the progress's items and
  // redraws the dialog page, pumping window messages.
  IMPORTRESULT importarchives(const std::string& folder, bool recursive, const char* prefix);
  // importarchives on every drive from D: on but the fixed ones, walked here so that the
  // count for the progress and the copy see the same drives; the caller names only the kind.
  int importdrives(ARCHIVEKIND kind);
  // Removes the old configuration files "Zembo\cfg\~*.ecf" of every sub-folder; the
  // number removed. Any thread.
  int removeoldconfigs();

  // Firmware jobs. The job mode is firmwarejob (0 none, 1 update, 2 overwrite, 3 verify).
  FIRMWAREJOBS firmware;
  // Enters the version the panel at (group, unit) reported (its version report on
  // "Hardware In"); addresses outside the table are ignored. Any thread.
  void setpanelversion(int group, int unit, const FWVERSION& version);
  // The version last reported for (group, unit), read whole; 0.0.0.0 for none. Any thread.
  FWVERSION panelversion(int group, int unit);
  // Rebuilds the panel table from the input map, the groups' unit numbers and the reported
  // versions (at most 50; a panel whose third version number is 0 is left out).
  void listpanels();
  // True for a usable image; a short image or a wrong signature reports error 15.
  bool checkfirmwarefile(const char* path);
  // The panels a job of the mode would process, or -1 when the image is refused for this
  // console.
  int countpanels(const char* path, int mode);
  // Starts the job: one "Firmware Update %d.%d" thread per processed panel; true when at
  // least one started. Refused (false, nothing changed) while a job mode is set.
  bool startfirmwareupdate(const char* path, int mode);
  // Takes the end of the job once every processed panel's thread has ended: the failed
  // panels' texts are collected, then the job mode is swapped to 0; only the caller whose
  // swap succeeded gets the end (mode not 0). Mode 0 (nothing done) while a thread still
  // runs, when no job is set, or when another caller took the end first. Any thread.
  FIRMWAREEND takefirmwareend();
  // What follows a taken end: status line 12 removed; each failure reported as error 14;
  // without failures the job time kept, a 100 ms pause, error 2 removed. The taker's thread,
  // no lock held.
  void endfirmwarejob(const FIRMWAREEND& end);
  // takefirmwareend, then endfirmwarejob when it was taken; true when it was.
  bool finishfirmwarejob();
  // Declared after everything its thread uses, so it is stopped and joined first.
  UTILITYJOB utilityjob;

 private:
  // The panels a job of the mode processes with the file's version (table rebuilt first);
  // selects them when select is true. -1 when the image is refused.
  int firmwareselection(const char* path, int mode, bool select);
  CRITSECT enginehostlock;  // enginehostname
  ASTRING enginehostname;
  mutable CRITSECT orvmaplock;  // orvmap
  std::shared_ptr<const ORVMAP> orvmap;
};

// The one core object, set by its creator; null again once that core is destroyed (the
// shutdown's last step), never left naming a freed core.
extern VORTHANE* thecore;

// Holds thecore's console lock for the life of a block; nothing when there is no core (a
// test of a lone object) or when the lock cannot be entered.
class COREHOLD {
 public:
  COREHOLD() : cs(thecore != nullptr ? &thecore->consolelock : nullptr) {
    if (cs != nullptr) entered = cs->lock();
  }
  ~COREHOLD() {
    if (entered) cs->unlock();
  }
  COREHOLD(const COREHOLD&) = delete;
  COREHOLD& operator=(const COREHOLD&) = delete;

 private:
  CRITSECT* cs;
  bool entered = false;
};
