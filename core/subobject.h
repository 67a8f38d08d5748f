// Sub-objects: the typed bindings of one console object to one outside party (an on-screen
// widget, a panel output or input, a GPIO bit, the plug-in host, the monitor controller, the
// video player, the mic preamps, the engine, a soft recorder display, a graphic console or
// the extension bay).
//
// Life of a sub-object: the binding factory makes one per binding item while the description
// files are read (newsubobject, then kind/item/view are set and the object attaches it);
// the hierarchy expansion clones it into every instance of its object; the object's resolve
// binds each copy once (kept when bind answers true, deleted otherwise); from then on the
// object's notifications reach the outside through the out operations, which only queue the
// sub-object on its output thread. The object owns its sub-objects and deletes them.
//
// Threads: construction, clone and bind run on the main window's thread before the output
// threads start. The out operations run on any thread, value, automation-mode, flag, group
// and delta notifications under the console lock, touch notifications and re-sends without
// it; they only mark pending bits under the engine or graphic-console lock, push on a queue
// (under its lock) or append to a ring, and set the output thread's event. queuelink is read
// and written only under the lock of the queue the sub-object belongs to.
//
// Routing of the out operations (nothing without a core):
//   view kinds 2-15 (with a widget), VIEW_CHILDW (with a window) -> view queue, "View Drawing";
//   VIEW_LINK -> its linked binding; HWOUT_INT, HWOUT_TEXT -> "Hardware Out";
//   HWOUT_GP -> "GPIO Out"; MONITOR, VIDEO, MICPRE -> their device threads;
//   XORV_OUT, XORV_TEXTOUT, XORV_RCOUT (recall only) -> "Remote Orv Out";
//   GRC_OUT -> dirty bits, "Graphic Console Out"; GRC_OUTRPT -> repeat ring;
//   XBAY_OUT -> the extension-bay sender; the engine family -> dirty bits under the engine
//   lock, "Local Engine Out", and for ENGINE_INT/ENGINE_DIRECT key events on the engine ring;
//   the input and conversion kinds and HWOUT_GPCHAN -> nothing.
#pragma once

#include <cstdint>

#include "core/viewobject.h"
#include "foundation/astring.h"
#include "core/change.h"

class AOBJECT;
class TREEITEM;
class VALUETABLE;
class EXPRNODE;
class GPIOCHANNEL;
class SUBOBJECT_HWIN_GP;

// Kind codes. The keyword of each code is subobjkeywords[code].
enum SUBOBJKIND : int32_t {
  SUBOBJ_VIEW_LINK = 0,
  SUBOBJ_VIEW_CHILDW,
  SUBOBJ_VIEW_BUTTON,
  SUBOBJ_VIEW_CHANPIC,
  SUBOBJ_VIEW_TEXT,
  SUBOBJ_VIEW_TEXTX,
  SUBOBJ_VIEW_LABEL,
  SUBOBJ_VIEW_LABELX,
  SUBOBJ_VIEW_TEXTUD,
  SUBOBJ_VIEW_SLIDER,
  SUBOBJ_VIEW_EQ,
  SUBOBJ_VIEW_VU,
  SUBOBJ_VIEW_SF,
  SUBOBJ_VIEW_EQPIC,
  SUBOBJ_VIEW_DYNPIC,
  SUBOBJ_VIEW_KNOB,
  SUBOBJ_HWOUT_INT,
  SUBOBJ_HWOUT_TEXT,
  SUBOBJ_HWOUT_GP,
  SUBOBJ_HWOUT_GPCHAN,
  SUBOBJ_HWIN_INT,
  SUBOBJ_HWIN_GP,
  SUBOBJ_HWIN_GPCHAN,
  SUBOBJ_QUARN,
  SUBOBJ_QUARN_PLUGIN,
  SUBOBJ_QUARN_PLUGWIN,
  SUBOBJ_MONITOR,
  SUBOBJ_VIDEO,
  SUBOBJ_MICPRE,
  SUBOBJ_ENGINE_INT,
  SUBOBJ_ENGINE_INMAP,
  SUBOBJ_ENGINE_POSTKEY,
  SUBOBJ_ENGINE_DIRECT,
  SUBOBJ_XORV_OUT,
  SUBOBJ_XORV_RCOUT,
  SUBOBJ_XORV_TEXTOUT,
  SUBOBJ_GRC_OUT,
  SUBOBJ_GRC_OUTRPT,
  SUBOBJ_GRC_INMAP,
  SUBOBJ_XBAY_OUT,
  SUBOBJKIND_COUNT
};

// The keywords of the kinds in code order.
inline constexpr const char* subobjkeywords[SUBOBJKIND_COUNT] = {
    "VIEW_LINK",     "VIEW_CHILDW",  "VIEW_BUTTON",    "VIEW_CHANPIC",   "VIEW_TEXT",
    "VIEW_TEXTX",    "VIEW_LABEL",   "VIEW_LABELX",    "VIEW_TEXTUD",    "VIEW_SLIDER",
    "VIEW_EQ",       "VIEW_VU",      "VIEW_SF",        "VIEW_EQPIC",     "VIEW_DYNPIC",
    "VIEW_KNOB",     "HWOUT_INT",    "HWOUT_TEXT",     "HWOUT_GP",       "HWOUT_GPCHAN",
    "HWIN_INT",      "HWIN_GP",      "HWIN_GPCHAN",    "QUARN",          "QUARN_PLUGIN",
    "QUARN_PLUGWIN", "MONITOR",      "VIDEO",          "MICPRE",         "ENGINE_INT",
    "ENGINE_INMAP",  "ENGINE_POSTKEY", "ENGINE_DIRECT", "XORV_OUT",      "XORV_RCOUT",
    "XORV_TEXTOUT",  "GRC_OUT",      "GRC_OUTRPT",     "GRC_INMAP",      "XBAY_OUT",
};

// The keyword of a kind; an empty text outside 0..39 (never null). Any thread.
const char* subobjkeyword(int kind);
// The kind of a keyword, -1 when none. The factories compare without regard to case
// (matchcase false); a view link names the kind of its target with case (matchcase true).
int findsubobjkind(const char* keyword, bool matchcase);

// queuelink values besides a pointer to the next queued sub-object.
inline constexpr uintptr_t QUEUELINK_NONE = 0;  // not queued
inline constexpr uintptr_t QUEUELINK_LAST = 1;  // queued as the last element

// Owned texts (format, label, text) are heap blocks made with these and freed with delete[].
// A copy of text (null gives null).
char* newtext(const char* text);
// A zero-filled block of size bytes (size >= 1), to be filled up to size - 1 characters.
char* newtextbuffer(int size);

// A widget a view binding owns: deleted with the binding. A copy of a binding starts without
// a widget (its own is made when it is bound), so two bindings never share one.
template <class WIDGET>
class OWNEDWIDGET {
 public:
  OWNEDWIDGET() = default;
  ~OWNEDWIDGET() { delete widget; }
  OWNEDWIDGET(const OWNEDWIDGET&) noexcept {}
  OWNEDWIDGET& operator=(const OWNEDWIDGET&) noexcept { return *this; }
  // Takes ownership of w, deleting the widget held before.
  OWNEDWIDGET& operator=(WIDGET* w) noexcept {
    if (w != widget) {
      delete widget;
      widget = w;
    }
    return *this;
  }
  WIDGET* get() const noexcept { return widget; }
  operator WIDGET*() const noexcept { return widget; }
  WIDGET* operator->() const noexcept { return widget; }

 private:
  WIDGET* widget = nullptr;
};

// Base of every kind. Never made on its own.
class SUBOBJECT {
 public:
  // Copies every field of this sub-object into destination, a freshly made sub-object of
  // the same class; the copy is not queued and owns copies of this one's texts.
  virtual void copyto(SUBOBJECT* destination) const = 0;
  // Releases what the class owns (widget, owned texts); never the owner, item, tables or a
  // linked sub-object.
  virtual ~SUBOBJECT() = default;
  // Binds the sub-object to its outside party after the tree is complete; true keeps it,
  // false makes its object delete it. Throws PROTOCOMPERR when the binding cannot be made.
  virtual bool bind();
  // Called before the first output of the object (view texts: force a repaint).
  virtual void prepare();
  // Notifications of the owner's changes, under the console lock; the source is the
  // change source. They queue the sub-object on its output thread at most.
  virtual void valueout(CHANGE_SOURCE source);
  virtual void deltaout();
  virtual void touchout(CHANGE_SOURCE source);
  virtual void automodeout(CHANGE_SOURCE source);
  virtual void flagout(CHANGE_SOURCE source);
  virtual void groupout(CHANGE_SOURCE source);
  // A new sub-object of this one's kind carrying every field of this one (kind, item, view,
  // defaults and what the factory set). Throws PROTOCOMPERR 4 after its throw trace when the
  // kind is none of 0..39 or no sub-object could be made. Only prototypes (unbound) are
  // cloned; the caller attaches the copy to its object, which sets owner and next.
  virtual SUBOBJECT* clone() const;
  virtual bool isview() const;
  virtual bool isengine() const;
  // The value handed to the output thread with the sub-object: 0 for every kind.
  virtual int32_t queuedvalue() const;

  // The owner's latchdelta, when there is an owner and the sub-object is of the engine
  // family (the only output that sends the latched steps). Called by the output queue each
  // time it hands the sub-object out, under that queue's lock.
  void latchowner();
  // Pushes the sub-object on its kind's output queue and, when it was not queued already,
  // sets that thread's event; nothing for a kind without an output queue or without a core.
  // Any thread; takes the queue lock.
  void queueout();

  int32_t kind = -1;  // 0..39, set by the factory right after construction; -1 until then
  SUBOBJECT* next = nullptr;                // next sub-object of the same owner
  uintptr_t queuelink = QUEUELINK_NONE;     // output queue link (see QUEUELINK_*)
  AOBJECT* owner = nullptr;                 // the console object it belongs to
  TREEITEM* item = nullptr;                 // the configuration item it was made from

 protected:
  SUBOBJECT() = default;
  // Copies kind, next, owner and item; queuelink stays as it is (a copy is not queued).
  SUBOBJECT(const SUBOBJECT& source) noexcept;
  SUBOBJECT& operator=(const SUBOBJECT& source) noexcept;
};

// Copies a whole record: the body of every class's copyto.
#define KVX_SUBOBJECT_COPYTO(CLASS)                                 \
  void copyto(SUBOBJECT* destination) const override {             \
    *static_cast<CLASS*>(destination) = *this;                     \
  }

// A new sub-object of the kind's class with its constructor defaults and kind set; null
// outside 0..39 or when no memory is left. The factories and clone make sub-objects here.
SUBOBJECT* newsubobject(int kind);

// ---- View family (kinds 0-15) ----

class SUBOBJECT_VIEW : public SUBOBJECT {
 public:
  ~SUBOBJECT_VIEW() override;
  bool isview() const override;
  // Evaluates the item's attributes and makes the widget.
  bool bind() override;
  // Shows or hides the widget; the view base does nothing.
  virtual void show(bool visible);
  // Queued when it has something to draw on (hasoutput).
  void valueout(CHANGE_SOURCE source) override;
  // True when the binding has its widget (or window); false in the view base.
  virtual bool hasoutput() const;

  int32_t view = -1;          // view window number (WIDGET items); -1 for none
  int32_t ifactor = 0;        // "factor" as an integer
  char* format = nullptr;     // owned copy of "format"
  int32_t viewstate = 0;      // display state 0/1
  int32_t shading = 0;        // value of the object's shading object
  double offset = 0.0;
  double factor = 0.0;
  VALUETABLE* table = nullptr;
  VALUETABLE* table2 = nullptr;

 protected:
  SUBOBJECT_VIEW() = default;
  SUBOBJECT_VIEW(const SUBOBJECT_VIEW& source);
  SUBOBJECT_VIEW& operator=(const SUBOBJECT_VIEW& source);
};

class SUBOBJECT_VIEW_LINK : public SUBOBJECT_VIEW {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_LINK)
  // Passed on to the linked binding, when there is one.
  void valueout(CHANGE_SOURCE source) override;
  SUBOBJECT* linked = nullptr;  // the sub-object of another object this link stands for
};

class SUBOBJECT_VIEW_CHILDW : public SUBOBJECT_VIEW {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_CHILDW)
  bool hasoutput() const override;
  int32_t addr = 0;                   // "addr": the number the view window is found by
  OWNEDWIDGET<VIEWWINDOW> window;     // the view window
};

class SUBOBJECT_VIEW_BUTTON : public SUBOBJECT_VIEW {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_BUTTON)
  bool hasoutput() const override;
  void show(bool visible) override;
  OWNEDWIDGET<VIEWBUTTON> widget;
};

class SUBOBJECT_VIEW_CHANPIC : public SUBOBJECT_VIEW {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_CHANPIC)
  bool hasoutput() const override;
  void show(bool visible) override;
  OWNEDWIDGET<VIEWBUTTON> widget;
};

// Base of the text fields and labels (never made on its own).
class SUBOBJECT_VIEWTEXTLIKE : public SUBOBJECT_VIEW {
 public:
  void show(bool visible) override;
  bool hasoutput() const override;
  // True for the kinds that draw their text on a bitmap.
  virtual bool isextended() const;
  // True for the labels.
  virtual bool islabel() const;

  OWNEDWIDGET<VIEWTEXT> widget;
  uint8_t repaint = 0;  // the text widget repaints on every update while set

 protected:
  SUBOBJECT_VIEWTEXTLIKE() = default;
};

class SUBOBJECT_VIEW_TEXT : public SUBOBJECT_VIEWTEXTLIKE {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_TEXT)
  void prepare() override;  // sets repaint
};

class SUBOBJECT_VIEW_TEXTX : public SUBOBJECT_VIEW_TEXT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_TEXTX)
  bool isextended() const override;
};

class SUBOBJECT_VIEW_LABEL : public SUBOBJECT_VIEWTEXTLIKE {
 public:
  SUBOBJECT_VIEW_LABEL() = default;
  ~SUBOBJECT_VIEW_LABEL() override;
  SUBOBJECT_VIEW_LABEL(const SUBOBJECT_VIEW_LABEL& source);
  SUBOBJECT_VIEW_LABEL& operator=(const SUBOBJECT_VIEW_LABEL& source);
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_LABEL)
  bool islabel() const override;

  int32_t labelsize = 0;   // capacity of label including its terminator
  char* label = nullptr;   // owned, labelsize bytes
};

class SUBOBJECT_VIEW_LABELX : public SUBOBJECT_VIEW_LABEL {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_LABELX)
  bool isextended() const override;
};

class SUBOBJECT_VIEW_TEXTUD : public SUBOBJECT_VIEW {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_TEXTUD)
  bool hasoutput() const override;
  OWNEDWIDGET<VIEWTEXT> widget;
  int32_t ioffset = 0;  // "offset" as an integer, added to the value before drawing
};

class SUBOBJECT_VIEW_SLIDER : public SUBOBJECT_VIEW {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_SLIDER)
  bool hasoutput() const override;
  OWNEDWIDGET<VIEWSLIDER> widget;
};

class SUBOBJECT_VIEW_EQ : public SUBOBJECT_VIEW {
 public:
  SUBOBJECT_VIEW_EQ() { ifactor = 1; }
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_EQ)
  bool hasoutput() const override;
  OWNEDWIDGET<VIEWEQ> widget;
  int32_t ioffset = 0;  // set by bind
  int32_t p1 = 13;
  int32_t p2 = 0;
};

class SUBOBJECT_VIEW_VU : public SUBOBJECT_VIEW {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_VU)
  bool hasoutput() const override;
  void show(bool visible) override;
  int32_t p1 = 10;
  OWNEDWIDGET<VIEWVU> widget;
};

class SUBOBJECT_VIEW_SF : public SUBOBJECT_VIEW {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_SF)
  bool hasoutput() const override;
  void show(bool visible) override;
  OWNEDWIDGET<VIEWSF> widget;
};

class SUBOBJECT_VIEW_EQPIC : public SUBOBJECT_VIEW {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_EQPIC)
  bool hasoutput() const override;
  void show(bool visible) override;
  OWNEDWIDGET<VIEWEQPIC> widget;
};

class SUBOBJECT_VIEW_DYNPIC : public SUBOBJECT_VIEW {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_DYNPIC)
  bool hasoutput() const override;
  void show(bool visible) override;
  OWNEDWIDGET<VIEWDYNPIC> widget;
  int32_t p1 = 0;
  double p2 = -100.0;
  double p3 = 0.0;
};

class SUBOBJECT_VIEW_KNOB : public SUBOBJECT_VIEW {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIEW_KNOB)
  bool hasoutput() const override;
  OWNEDWIDGET<VIEWKNOB> widget;
  double knobfactor = 1.0;
};

// ---- Panel and GPIO kinds (16-22) ----

class SUBOBJECT_HWARE : public SUBOBJECT {
 public:
  uint8_t address[4] = {};  // IPv4 octets of the panel unit: [2] group, [3] unit
  uint16_t control = 0;     // control index on the unit

 protected:
  SUBOBJECT_HWARE() = default;
};

class SUBOBJECT_HWOUT_INT : public SUBOBJECT_HWARE {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_HWOUT_INT)
  bool bind() override;
  int32_t range = 2;
  double offset = 0.0;
  double factor = 0.0;
  VALUETABLE* table = nullptr;
  VALUETABLE* table2 = nullptr;
  int32_t p1 = 0;
  int32_t p2 = 0;
  ASTRING format;  // "format": its first letters choose the panel encoding; empty when absent
};

class SUBOBJECT_HWOUT_TEXT : public SUBOBJECT_HWARE {
 public:
  SUBOBJECT_HWOUT_TEXT() = default;
  ~SUBOBJECT_HWOUT_TEXT() override;
  SUBOBJECT_HWOUT_TEXT(const SUBOBJECT_HWOUT_TEXT& source);
  SUBOBJECT_HWOUT_TEXT& operator=(const SUBOBJECT_HWOUT_TEXT& source);
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_HWOUT_TEXT)
  bool bind() override;

  int32_t p1 = 0;         // set by bind
  int32_t attribute = 0;  // display attribute of the text, set by bind
  int32_t textsize = 0;   // capacity of text including its terminator
  char* text = nullptr;   // owned, textsize bytes; changed and read under the console lock
};

class SUBOBJECT_HWOUT_GP : public SUBOBJECT_HWARE {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_HWOUT_GP)
  bool bind() override;
  double offset = 0.0;
  double factor = 0.0;
  GPIOCHANNEL* channel = nullptr;
  int32_t bit = 0;
  uint8_t toggle = 0;  // "option" begins with 'T'
};

class SUBOBJECT_HWOUT_GPCHAN : public SUBOBJECT_HWARE {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_HWOUT_GPCHAN)
  bool bind() override;
  GPIOCHANNEL* channel = nullptr;
  ASTRING name;  // device name of the channel
};

class SUBOBJECT_HWIN_INT : public SUBOBJECT_HWARE {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_HWIN_INT)
  bool bind() override;
  double offset = 0.0;
  double factor = 0.0;
};

class SUBOBJECT_HWIN_GP : public SUBOBJECT_HWARE {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_HWIN_GP)
  bool bind() override;
  double offset = 0.0;
  double factor = 0.0;
  GPIOCHANNEL* channel = nullptr;
  int32_t bit = 0;
  SUBOBJECT_HWIN_GP* nextinbit = nullptr;  // next input bound to the same channel bit
};

class SUBOBJECT_HWIN_GPCHAN : public SUBOBJECT_HWARE {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_HWIN_GPCHAN)
  bool bind() override;
  GPIOCHANNEL* channel = nullptr;
  ASTRING name;  // device name of the channel
};

// One general-purpose I/O channel. Made by the GPCHAN bindings and owned by the core's
// GPIO channel map under the channel's "id"; the bindings only point at it.
class GPIOCHANNEL {
 public:
  static constexpr int BITS = 32;
  int32_t handle = 0;      // the device layer's handle once the channel is open
  uint32_t mask = 0;       // current bit pattern; for outputs first the initial "value"
  uint8_t isoutput = 0;    // 0 input, 1 output
  SUBOBJECT_HWIN_GP* inputs[BITS] = {};  // per bit, the inputs bound to it (nextinbit list)
};

// ---- Engine family (kinds 23-25, 29, 32) ----

class SUBOBJECT_ENGINE : public SUBOBJECT {
 public:
  bool isengine() const override;
  // Shown or hidden: marks the show bit for the engine output.
  virtual void show(bool visible);
  // Mark the value, touch or automation-mode bit, then queue for "Local Engine Out".
  void valueout(CHANGE_SOURCE source) override;
  void touchout(CHANGE_SOURCE source) override;
  void automodeout(CHANGE_SOURCE source) override;
  // dirty |= bits under the engine lock (released before the push), then queueout unless
  // bits were pending already (the binding is queued then); nothing at all, without the
  // lock, when all of them are pending already. After the object's new state was stored.
  void markout(uint32_t bits);

  // Pending notifications for "Local Engine Out": set under the engine lock, read and taken
  // off atomically (std::atomic_ref) by "Local Engine Out" and the fast path of markout.
  static constexpr uint32_t DIRTY_VALUE = 1, DIRTY_TOUCH = 2, DIRTY_AUTOMODE = 4, DIRTY_SHOW = 8;
  uint32_t dirty = 0;

 protected:
  SUBOBJECT_ENGINE() = default;
};

class SUBOBJECT_QUARN : public SUBOBJECT_ENGINE {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_QUARN)
  bool bind() override;
  int32_t boundindex = -1;  // index the plug-in host gave the binding; < 0 while unbound
  // hostbyte*, hostword*: state kept for a plug-in host; nothing else reads or writes them.
  uint8_t hostbyte1 = 0;
  uint8_t hostbyte2 = 0;
  int32_t hostword1 = 0;
  int32_t hostword2 = 0;
  double offset = 0.0;
  double factor = 0.0;
  int32_t hostword3 = 0;
  int32_t hostword4 = -1;
  int32_t type = 0;  // "type"
  uint8_t hostbyte3 = 1;
  VALUETABLE* table = nullptr;
  VALUETABLE* table2 = nullptr;
  ASTRING format;
  int32_t hostword5 = 0;
};

class SUBOBJECT_QUARN_PLUGIN : public SUBOBJECT_QUARN {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_QUARN_PLUGIN)
  bool bind() override;
  int32_t pluginword = 0;        // kept for a plug-in host
  int32_t pluginwords[4] = {};   // kept for a plug-in host
  ASTRING plugintext;            // kept for a plug-in host
  uint8_t vflag = 0;             // "option" begins with 'V' or 'R'
  uint8_t rflag = 0;             // "option" begins with 'R'
  uint8_t pluginbyte = 0;        // kept for a plug-in host
};

class SUBOBJECT_QUARN_PLUGWIN : public SUBOBJECT_QUARN {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_QUARN_PLUGWIN)
  int32_t windowwords[2] = {};   // kept for a plug-in host
};

class SUBOBJECT_ENGINE_INT : public SUBOBJECT_ENGINE {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_ENGINE_INT)
  bool bind() override;
  // Appends (event, this) to the engine ring and sets the "Local Engine Out" event; a full
  // ring drops the event (counted and traced). Caller holds the console lock, which
  // serialises the ring's producers.
  virtual void eventout(int32_t event);

  uint16_t function = 0;  // engine function number ("addr"), 0-65535
  int32_t p1 = 0;         // the engine function's parameters, channel first
  int32_t p2 = 0;
  int32_t p3 = 0;
  int32_t p4 = 0;
  VALUETABLE* table = nullptr;   // "table"
  VALUETABLE* table2 = nullptr;  // "table" as well
  ASTRING format;                // its first letter selects the value conversion
  ASTRING format2;               // left empty by bind
};

class SUBOBJECT_ENGINE_DIRECT : public SUBOBJECT_ENGINE_INT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_ENGINE_DIRECT)
  // Queued for "Local Engine Out" without a dirty bit; the pop latches the owner's steps.
  void deltaout() override;
};

// ---- Device, conversion and link kinds ----

class SUBOBJECT_MONITOR : public SUBOBJECT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_MONITOR)
  bool bind() override;
  int32_t p1 = 0;  // set by bind
  int32_t p2 = 0;  // set by bind
  VALUETABLE* table = nullptr;
  ASTRING format;
};

class SUBOBJECT_VIDEO : public SUBOBJECT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_VIDEO)
  bool bind() override;
  int32_t p1 = 0;
  int32_t p2 = 0;      // passed to the player beside p1; never configured
  int32_t unused = 0;
};

class SUBOBJECT_MICPRE : public SUBOBJECT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_MICPRE)
  bool bind() override;
  int32_t p1 = 0;
  int32_t p2 = 0;
  ASTRING path;  // engine path of the preamp parameter
  double factor = 0.0;
  double offset = 0.0;
};

class SUBOBJECT_ENGINE_INMAP : public SUBOBJECT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_ENGINE_INMAP)
  bool bind() override;
  double offset = 0.0;
  double factor = 0.0;
  uint8_t letter = 0;  // first character of "id"
  VALUETABLE* table = nullptr;
};

class SUBOBJECT_ENGINE_POSTKEY : public SUBOBJECT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_ENGINE_POSTKEY)
  bool bind() override;
  int32_t addr = 0;  // set by bind
  int32_t p1 = 0;    // set by bind
};

class SUBOBJECT_XORV_OUT : public SUBOBJECT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_XORV_OUT)
  bool bind() override;
  int32_t p1 = 0;
  int32_t p2 = 0;
  int32_t p3 = 0;
  ASTRING id;  // the item's key text
  double offset = 0.0;
  double factor = 1.0;
  VALUETABLE* table = nullptr;
};

class SUBOBJECT_XORV_RCOUT : public SUBOBJECT_XORV_OUT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_XORV_RCOUT)
  // Only a RECALL change of an object whose recall mark is pending (a recall item's,
  // AOBJECT::takerecallmark): the mark is cleared and the binding queued once.
  void valueout(CHANGE_SOURCE source) override;
};

class SUBOBJECT_XORV_TEXTOUT : public SUBOBJECT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_XORV_TEXTOUT)
  bool bind() override;
  int32_t p1 = 0;
  int32_t p2 = 0;
  ASTRING id;
};

class SUBOBJECT_GRC_OUT : public SUBOBJECT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_GRC_OUT)
  bool bind() override;
  // dirty |= DIRTY_VALUE (DIRTY_FLAG) under the graphic-console lock, then queued for
  // "Graphic Console Out".
  void valueout(CHANGE_SOURCE source) override;
  void flagout(CHANGE_SOURCE source) override;
  int32_t p1 = 0;
  int32_t p2 = 0;
  int32_t p3 = 0;
  ASTRING id;  // the item's key text
  double offset = 0.0;
  double factor = 1.0;
  VALUETABLE* table = nullptr;
  // Pending changes for "Graphic Console Out", under the graphic-console lock.
  static constexpr uint32_t DIRTY_VALUE = 0x01, DIRTY_FLAG = 0x20;
  uint32_t dirty = 0;
};

class SUBOBJECT_GRC_OUTRPT : public SUBOBJECT_GRC_OUT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_GRC_OUTRPT)
  // Appends (owner's current value, this) to the repeat ring and sets the "Graphic Console
  // Out" event; a full ring drops the value (counted and traced). Console lock.
  void valueout(CHANGE_SOURCE source) override;
  // flagout is GRC_OUT's: the flag change queues the output, and "Graphic Console Out" sends
  // it as a GRC_OUT item with its '@' (the ring's items carry no flag).
};

class SUBOBJECT_GRC_INMAP : public SUBOBJECT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_GRC_INMAP)
  bool bind() override;
  double offset = 0.0;
  double factor = 0.0;
  uint8_t letter = 0;  // first character of "id"
  VALUETABLE* table = nullptr;
};

class SUBOBJECT_XBAY_OUT : public SUBOBJECT {
 public:
  KVX_SUBOBJECT_COPYTO(SUBOBJECT_XBAY_OUT)
  bool bind() override;
  EXPRNODE* p1expr = nullptr;  // the item's compiled "p1" (the item owns it)
  ASTRING id;
};

// Checked down-casts: the same binding as the named class when it is one (or derives from
// it), else null; null gives null. Callers treat null as a negative answer.
SUBOBJECT_VIEW* toview(SUBOBJECT* binding);
SUBOBJECT_ENGINE* toengine(SUBOBJECT* binding);
SUBOBJECT_ENGINE_POSTKEY* topostkey(SUBOBJECT* binding);
