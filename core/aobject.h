// AOBJECT: the base class of every console object. An object carries one integer value
// with its range, an automation mode, status bits, a flag byte, a touch state, a step
// accumulator, a group link, its list of bindings (SUBOBJECT) and its member arrays (the
// child objects, one contiguous array per member type). Its virtual operations are the
// protocol between the console objects, their bindings and the behaviour classes.
//
// Threads and locks: value, automation mode, status, flag, touch state and the binding list
// are read and written under the console lock (VORTHANE::consolelock) by the setters and
// notifiers; the step accumulator is atomic. The tree structure (parent, member arrays,
// index, item) is written only before the hierarchy is marked ready, on the thread that
// starts or stops the core, and read without a lock afterwards.
//
// Copies: the objects of one configuration item are one contiguous block. Element 0 is
// built by the factory; the expansion makes every other element a real C++ copy of it
// (copyto: placement copy construction into the block) and then gives the copy its own
// member arrays and bindings (clonefrom). A copy never shares a member array or a binding
// with its original. Every class derived from AOBJECT declares KVX_AOBJECT_COPY(CLASS)
// in its body so that copyto and objectsize copy and measure the whole class.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "foundation/astring.h"
#include "core/change.h"

class SUBOBJECT;
class TREEITEM;
class VALUETABLE;
class EXPRNODE;
class SUBOBJECT_QUARN;

// Channel types answered by chantype.
constexpr int CHANTYPE_CHANNEL = 0;
constexpr int CHANTYPE_MIXBUS = 1;
constexpr int CHANTYPE_AUX = 2;
constexpr int CHANTYPE_MASTER = 3;
constexpr int CHANTYPE_NONE = 8;  // not a channel

// How a value notification reaches a binding of one kind: always, never, when the change
// is engine-enabled, or when it is engine-enabled and the binding's plug-in index is bound.
enum NOTIFYRULE : uint8_t { NOTIFY_ALWAYS = 0, NOTIFY_NEVER, NOTIFY_ENGINE, NOTIFY_ENGINEBOUND };
// The value rules per binding kind of the base notifyvalue (engine test without COPY, DROP
// and EXTERN), and of the channel title's (engine test without COPY and EXTERN).
extern const NOTIFYRULE valuenotifyrules[];
extern const NOTIFYRULE titlenotifyrules[];

// The clock of the touch state, in performance-counter ticks (perfcounter unless a test
// installed another). settouchclock installs one (null: perfcounter) and returns the one
// installed before. Test support; any thread.
using TOUCHCLOCK = int64_t (*)();
TOUCHCLOCK settouchclock(TOUCHCLOCK clock);

// Counts every change of shape of any object tree in the process: member arrays made or
// freed, elements set. A table of objects taken from a tree stays valid while this count
// reads the same as when the table was taken. Any thread.
inline std::atomic<uint64_t> treeshapecount{0};
inline uint64_t treeshape() { return treeshapecount.load(std::memory_order_acquire); }

class AOBJECT;
class VORTHANE;
// What a table taken from a tree was taken from: the core, its root object and the shape
// count then. The table is current while all three read the same.
struct TREESTAMP {
  const VORTHANE* core = nullptr;
  const AOBJECT* root = nullptr;
  uint64_t shape = ~uint64_t{0};
  bool current(const VORTHANE* c, const AOBJECT* r) const {
    return c == core && r == root && shape == treeshape();
  }
  void take(const VORTHANE* c, const AOBJECT* r) {
    core = c;
    root = r;
    shape = treeshape();
  }
};

// Marker in buttonnext and scenenext of the last object of a queue.
inline AOBJECT* const QUEUE_LASTMARK = reinterpret_cast<AOBJECT*>(uintptr_t{1});

// Longest keyword text one level of longname takes, and the most levels it walks.
constexpr int LONGNAME_KEYWORDMAX = 256;
constexpr int LONGNAME_MAXLEVELS = 100;

// Defines copyto and objectsize of a class: copyto copy-constructs the whole object (class
// identity included) into raw memory of the class's size and alignment.
#define KVX_AOBJECT_COPY(CLASS)                                          \
  AOBJECT* copyto(void* destination) const override {                    \
    static_assert(alignof(CLASS) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);     \
    return new (destination) CLASS(*this);                               \
  }                                                                      \
  size_t objectsize() const override { return sizeof(CLASS); }

class AOBJECT {
 public:
  // The defaults of every field; the factory then sets type, classcode, item, index,
  // parent and the member arrays.
  AOBJECT() = default;
  // A copy of every field but the owned ones and the list links: the copy starts with no
  // member arrays (nmembers 0), an empty binding list, on no queue (buttonnext, scenenext
  // null) and with no next group member; clonefrom gives it its own members and bindings.
  // The step accumulator is copied by value.
  AOBJECT(const AOBJECT& other);
  AOBJECT& operator=(const AOBJECT&) = delete;

  // ---- Virtual operations, in slot order ----

  // Copy-constructs this object (its whole class) into destination, raw memory of
  // objectsize() bytes aligned for the class, and returns the copy. Every class provides
  // its own through KVX_AOBJECT_COPY.
  virtual AOBJECT* copyto(void* destination) const;
  // Releases members and bindings by the base freemembers.
  virtual ~AOBJECT();
  // latcheddelta := delta, delta := 0, as one atomic exchange. Called on an output thread
  // each time its queue hands out one of the object's bindings.
  virtual void latchdelta();
  // Releases every member instance (its freemembers, then its destruction), the member
  // arrays and every binding. Afterwards nmembers is 0 and the binding list is empty.
  virtual void freemembers();
  // Tell the bindings of a change; each holds the console lock while it walks the list and
  // only lets bindings queue themselves. A change is engine-enabled when the type has
  // OBJFLAG_ENGINE and the source is not COPY, DROP or EXTERN (automation mode and group:
  // not COPY or EXTERN).
  // notifyvalue: valueout by valuenotifyrules (ENGINE_DIRECT never; QUARN, QUARN_PLUGIN
  // engine-enabled and bound; ENGINE_INT engine-enabled; every other kind always).
  virtual void notifyvalue(CHANGE_SOURCE source);
  // notifyautomode: automodeout to bound QUARN bindings when engine-enabled; valueout to
  // every binding of any other kind.
  virtual void notifyautomode(CHANGE_SOURCE source);
  // notifyflag: flagout to GRC_OUT and GRC_OUTRPT bindings.
  virtual void notifyflag(CHANGE_SOURCE source);
  // notifygroup: with the group notification option on, groupout to bound QUARN bindings
  // when engine-enabled.
  virtual void notifygroup(CHANGE_SOURCE source);
  // Finishes the object once the tree is built (core's start thread, before the ready
  // flag): "range", "table", the typemask from the nearest "type", binds each binding
  // (kept in order when bind answers true, deleted otherwise), resolves every member, then
  // stores "value" without clamp or notification and refreshes panel outputs and views.
  // May throw PROTOCOMPERR from bind or the table lookup; the list then holds every binding
  // not yet dropped.
  virtual void resolve();
  // setvalue(value, origin 1, source).
  virtual bool change(int32_t value, CHANGE_SOURCE source);
  // Nothing in the base; text objects set their text (origin 2).
  virtual void changetext(const char* text, CHANGE_SOURCE source);
  // operate(raw x factor + offset truncated toward zero, INTERN). Called by input
  // bindings with their factor and offset.
  virtual void input(int32_t raw, double factor, double offset);
  // change(value, source).
  virtual bool operate(int32_t value, CHANGE_SOURCE source);
  // Nothing in the base.
  virtual void press(CHANGE_SOURCE source);
  virtual void release(CHANGE_SOURCE source);
  // setautomode / setstatus (origin 3).
  virtual bool changeautomode(int32_t mode, CHANGE_SOURCE source);
  virtual bool changestatus(int32_t status, CHANGE_SOURCE source);
  // Nothing for source COPY; otherwise settouch(state, origin 3, source).
  virtual void changetouch(int32_t state, CHANGE_SOURCE source);
  // setflag(flag, origin 3, source).
  virtual bool changeflag(uint8_t flag, CHANGE_SOURCE source);
  // Touch state under the console lock: 1 touched (the touch time taken), 2 released
  // unless touched less than 100 ms ago (then nothing at all), other released. An unchanged
  // state without touchforce does nothing more; else touchforce is cleared, the state stored
  // and, unless the source is EXTERN, an engine-linked object's bound QUARN and QUARN_PLUGIN
  // bindings and its ENGINE_INT bindings get touchout.
  virtual void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source);
  // Under the console lock: adds the steps to the accumulator (one atomic add) and calls
  // deltaout on every ENGINE_DIRECT binding.
  virtual void adddelta(int32_t step, CHANGE_ORIGIN origin);
  // setvalue(value, origin 2, UI): a value entered on a screen view.
  virtual bool uichange(int32_t value);
  // Applies one mode or learn memory entry for the channel; nothing in the base.
  virtual void recall(AOBJECT* channel, int32_t value);
  // Channel type 0-3, or CHANTYPE_NONE (the base).
  virtual int chantype();
  // Mode and learn memory capture (objects/modememory.h, base bodies there): true when the
  // operation was captured and the caller skips it; false when no capture applies.
  virtual bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject);
  virtual bool capturelearn();
  // Full setters; each takes the console lock and returns true when it stored something.
  // setvalue: a negative value becomes 0, one at or above range (when range > 1) becomes
  // range - 1; while a timed change is pending the value is only recorded in heldvalue
  // (true) unless the source is TIMED or DROP; with debug category 30 shown, a set from
  // GROUP, REMOTE or GRC or of a traced type is printed there (unchanged ones too);
  // otherwise an unchanged value without force gives false, else force is cleared, the
  // value stored and notifyvalue called. The control-room LEDs trace every stored value.
  // setautomode, setflag: false when unchanged, else store and notify. setstatus: false
  // when unchanged, else store (no notification).
  virtual bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source);
  // True, nothing stored, in the base.
  virtual bool settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source);
  virtual bool setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source);
  virtual bool setstatus(int32_t status, CHANGE_ORIGIN origin, CHANGE_SOURCE source);
  virtual bool setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source);
  // Class questions; false / 0 in the base.
  virtual bool isswitch();
  virtual bool ischanfader();
  virtual bool ismeter();
  virtual bool ischannel();
  // A specific channel (AOBJECT_SCHAN and below) / a work strip (AOBJECT_WORKCHAN and below).
  virtual bool isspecificchannel();
  virtual bool isworkstrip();
  // Seconds of a scene fade or pan time that `value` stands for; 0 in the base (no time).
  virtual double fadeseconds(int32_t value);
  // 0 other, 1 pot, 2 fader, 3 encoder.
  virtual int controlkind();
  // 0 none, 1 channel level, 2 channel pan.
  virtual int automationkind();
  // Whether a recalled value of this object waits to be sent to the recorder displays:
  // answers the pending mark and clears it. False in the base (no object but a recall item
  // holds one). Console lock.
  virtual bool takerecallmark();
  // The value field, read atomically: output threads call it without the console lock
  // (the setters store it atomically under the lock).
  virtual int32_t getvalue() { return storedvalue(); }
  // The value field itself, read atomically (what the base getvalue answers).
  int32_t storedvalue() const {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(value)).load(std::memory_order_acquire);
  }
  // An empty text in the base; text objects give an unshared copy of their text.
  virtual ASTRING gettext();

  // Size in bytes of the object's class (the stride of its element block); provided with
  // copyto by KVX_AOBJECT_COPY.
  virtual size_t objectsize() const;

  // ---- Tree building (thread that starts or stops the core, before the ready flag) ----

  // Makes this object the binding's owner and appends it at the tail of the list (head
  // when empty); the binding's next link is cleared.
  void addsubobject(SUBOBJECT* binding);
  // nmembers := count and cleared membercount, members and storage arrays (none for 0).
  // Only on an object without member arrays.
  void allocmembers(int count);
  // Allocates slot's element block for count elements of elementsize bytes (the
  // objectsize of the class element 0 will have) and its pointer array, all pointers
  // null; returns the block, where the caller constructs element 0 and hands it to
  // setelement. Only on an empty slot; count 0 leaves the slot empty and returns null.
  void* allocslot(int slot, int count, size_t elementsize);
  // Records a constructed element of slot at position j of the slot's block: members
  // pointer, parent := this, index := j.
  void setelement(int slot, int j, AOBJECT* element);
  // Constructs element 0 of slot as a T from args in a fresh block of count elements.
  template <class T, class... ARGS>
  T* buildelement0(int slot, int count, ARGS&&... args) {
    void* block = allocslot(slot, count, sizeof(T));
    if (block == nullptr) return nullptr;
    T* element = new (block) T(static_cast<ARGS&&>(args)...);
    setelement(slot, 0, element);
    return element;
  }

  // Expansion: builds at destination (raw memory of the prototype's objectsize) a deep
  // copy of the prototype: the class's copy, then its own member arrays with element 0 of
  // every slot cloned from the prototype's element 0 (recursively) and the other elements
  // left for replicate, then copies of the prototype's bindings in list order. The copy's
  // parent and index are the prototype's until the caller sets them. Returns the copy.
  static AOBJECT* clonefrom(const AOBJECT* prototype, void* destination);
  // For each member slot, clones element 0 into elements 1..count-1 (index j, parent this),
  // then replicates every element of every slot. Called once on the root after compiling.
  void replicate();

  // The long path text for traces: per level from the outermost object below the root
  // down to this one, a blank and the type's keyword (at most 256 characters), and for
  // numbered types a blank and the index; at most the 100 innermost levels; cut to size-1
  // characters. The root gives "*" and leaves the buffer untouched. Returns the text.
  const char* longname(char* buffer, size_t size) const;
  // The long name for trace and debug lines as a text of its own: each
  // call builds its own, so a text stays valid while other threads trace. Any thread.
  ASTRING tracename() const;
  // Evaluates a compiled attribute expression with the instance indices of this object,
  // its parent and so on up to and including the root (at most 20, innermost first).
  // evalint truncates toward zero; a null expression gives 0 (evaldouble too).
  int32_t evalint(const EXPRNODE* expression) const;
  double evaldouble(const EXPRNODE* expression) const;

  // Stores the value without clamping, trace or notification and clears force.
  void storevalue(int32_t v);
  // The flag byte, read atomically: output threads read it without the console lock (the
  // flag setter stores it atomically under the lock).
  uint8_t getflag() const {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(flag)).load(std::memory_order_acquire);
  }
  // The touch state, read atomically: output threads read it without the console lock (the
  // touch setter stores it atomically under the lock).
  uint8_t gettouched() const {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(touched)).load(std::memory_order_acquire);
  }

  // ---- Notification helpers ----

  // True when the type has OBJFLAG_ENGINE.
  bool enginelinked() const;
  // The engine test of a change: engine-linked and the source neither COPY nor EXTERN, nor
  // DROP when dropblocks is set.
  bool enginepasses(CHANGE_SOURCE source, bool dropblocks) const;
  // valueout(source) to every binding whose kind's rule lets it through (rules indexed by
  // kind; enginepass is the change's engine test), holding the console lock. The channel
  // title's notifyvalue is valueoutby(titlenotifyrules, enginepasses(source, false), source).
  void valueoutby(const NOTIFYRULE* rules, bool enginepass, CHANGE_SOURCE source);

  // ---- Refreshes (no lock of their own; callers hold the console lock where they need a
  // consistent state). A subtree is this object and, recursively, every member instance. ----

  // Every view binding: prepare first when asked, then valueout(source).
  void refreshviews(CHANGE_SOURCE source, bool prepare);
  // Every view binding whose viewstate differs: store state, valueout(source).
  void setviewstate(CHANGE_SOURCE source, int32_t state);
  // Stores the shading value into every view binding's shading and sends valueout(source).
  void refreshshading(CHANGE_SOURCE source);
  // The value of the object that shades this one, 0 when there is none.
  int32_t shadingvalue() const;
  // Subtree: show(show) to every view binding, only those whose item's "option" holds one
  // of letters when letters is given. MACHINEPAGE/TCBUTTONS objects trace each call.
  void setvisible(bool show, const char* letters);
  // Every VIEW_LABEL binding (letter NUL: all; else those whose "option" holds it) with a
  // label buffer that differs from text: copy at most labelsize - 1 characters, valueout.
  void setlabeltext(CHANGE_SOURCE source, const char* text, char letter);
  // The line-th HWOUT_TEXT binding (from 0 in list order): copy text when forced or
  // different, set its attribute for lines 0 and 1, valueout(source). Holds the console
  // lock (the panel sender reads the text under it).
  void sethwtext(CHANGE_SOURCE source, int line, const char* text, bool force);
  // sethwtext of lines 0 .. count - 1 in line order under one hold of the console lock and
  // one walk of the bindings.
  void sethwtexts(CHANGE_SOURCE source, const char* const* texts, int count, bool force);
  // Every HWOUT_INT binding: valueout(source).
  void sendhwout(CHANGE_SOURCE source);
  // Subtree re-sends with source UI: HWOUT_INT; XORV_OUT and XORV_TEXTOUT; GRC_OUT; XBAY_OUT.
  void resendhwout();
  void resendorvout();
  void resendgrcout();
  void resendxbayout();
  // Subtree: every engine-linked object gets changetouch(0, UI).
  void untouchall(CHANGE_SOURCE source);

  // The element j of member slot i, or null outside the arrays.
  AOBJECT* member(int slot, int j) const {
    if (slot < 0 || slot >= nmembers || members == nullptr || members[slot] == nullptr) {
      return nullptr;
    }
    if (j < 0 || j >= membercount[slot]) return nullptr;
    return members[slot][j];
  }
  // The binding that follows a binding of this object's list (null after the last).
  static SUBOBJECT* nextsubobject(const SUBOBJECT* binding);

  // ---- Fields, in declaration order ----
  int32_t type = 0;                       // dictionary type
  int32_t classcode = 223;                // class code; 0 for the root (ends upward walks)
  AOBJECT* parent = nullptr;              // owner; null for the root
  SUBOBJECT* subobjects = nullptr;        // head of the binding list
  SUBOBJECT* lastsubobject = nullptr;     // tail of the binding list
  TREEITEM* item = nullptr;               // the configuration item it was built from
  VALUETABLE* table = nullptr;            // the item's "table", null without one
  int32_t index = -1;                     // position in the parent's member array
  int32_t nmembers = 0;                   // member slots (child types of the type)
  uint16_t* membercount = nullptr;        // instances per slot
  AOBJECT*** members = nullptr;           // per slot, the instances in index order
  void** storage = nullptr;               // per slot, the contiguous element block
  AOBJECT* buttonnext = nullptr;          // "All Button" queue link; QUEUE_LASTMARK when last
  int32_t buttonvalue = 0;                // value queued with it
  int32_t range = 1;                      // values clamped to 0..range-1 when above 1
  uint8_t timedpending = 0;               // a timed change of the object is queued
  int32_t heldvalue = 0;                  // value recorded while a timed change is pending
  int16_t group = -1;                     // group number, -1 none
  AOBJECT* nextingroup = nullptr;         // next member of the same group
  int32_t automode = AUTOMODE_OFF;        // automation mode
  uint8_t touched = 0;                    // touch state
  uint8_t touchforce = 0;                 // the next settouch notifies even when unchanged
  int64_t touchtime = 0;                  // counter time of the last touch
  uint8_t flag = 1;                       // flag byte
  std::atomic<int32_t> delta{0};          // accumulated relative steps
  std::atomic<int32_t> latcheddelta{0};   // steps taken out by latchdelta
  int32_t status = 0;                     // status bits
  // The scene queue fields. The scene threads speak of a fade's start, target, time and
  // queue link; the fields keep the scene names of the object record, beside buttonnext,
  // as an object queued for a scene and for the "All Button" thread has two links.
  int32_t scenestart = 0;                 // value when a scene cross-fade was queued
  int32_t scenetarget = 0;                // target of a queued scene change or fade
  int64_t scenestarttime = 0;             // counter time at which the ramp starts
  int64_t scenefade = 0;                  // fade duration in counter ticks, 0 immediate
  AOBJECT* scenenext = nullptr;           // scene queue link; QUEUE_LASTMARK when last
  int32_t typemask = 0;                   // 1 << ("type" attribute of the nearest item % 32)
  uint8_t force = 0;                      // the next setvalue stores and notifies
  int32_t value = 0;                      // the current value

 private:
  // Appends a copy of every binding of the prototype, in list order.
  void clonebindings(const AOBJECT* prototype);
  // Deletes every binding of the list and empties it.
  void freebindings();
};

// The root of the object tree: dictionary type 0, class code 0, no parent.
class AOBJECT_ROOT : public AOBJECT {
 public:
  AOBJECT_ROOT();
  // Of the object's operations the root overrides only its destructor. It still has its own
  // copyto and objectsize, as every class has, so that no object is ever copied or measured
  // at a base class's size; the expansion never asks the root for either, the root being a
  // single object and never an array element.
  ~AOBJECT_ROOT() override;
  KVX_AOBJECT_COPY(AOBJECT_ROOT)
};

// The binding as a QUARN binding when it is one, else null; null gives null.
SUBOBJECT_QUARN* toquarn(SUBOBJECT* binding);
