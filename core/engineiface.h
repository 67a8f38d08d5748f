// The engine and its host: the two interfaces between the core and the engine that drives
// the DAW or audio engine. The core knows an engine only as ENGINE_IFACE; the engine knows
// the core only as ENGCONTEXT, the host the core hands it when it is created. The engine's
// creator (ENGINECREATOR) is installed by the program before the core's init; the core's
// "Local Engine Out" thread calls it once with the host and interface version 1001, and the
// creator attaches the engine it made to the host (ENGCONTEXT::attachengine).
//
// The plug-in descriptors (PLUGINDESCR, PLUGINPARMDESCR) are the records an engine describes
// its plug-ins with; the host keeps a copy of each in the core's plug-in map.
#pragma once

#include <cstdint>

#include "config/expr.h"
#include "foundation/astring.h"

class ENGCONTEXT;
class WORKTHRD;

// The interface version of the engine's creator and of the engine host.
constexpr int ENGINE_IFACEVERSION = 1001;

// One entry of an engine meter block: four 32-bit fields, the third the reading.
struct ENGINEMETER {
  int32_t word0 = 0;
  int32_t word1 = 0;
  int32_t reading = 0;
  int32_t word3 = 0;
};

// ---- The engine ----
// Engine functions are a function number, four parameters p1..p4 (the console channel in
// p1) and a real value. Unless noted, the core calls the operations on the "Local Engine
// Out" thread with no lock held; progress, status, sendname, keyname and the plug-in
// operations come from the main window's timers, the system pages and the console objects on
// their threads. sendname and jog are called with the console lock held: an engine takes
// only leaf locks (its own, never one that waits for a console object) in them. The core
// owns the engine once it is attached and deletes it through the virtual destructor.
class ENGINE_IFACE {
 public:
  // No host until attachengine gives one.
  ENGINE_IFACE() = default;
  virtual ~ENGINE_IFACE();
  ENGINE_IFACE(const ENGINE_IFACE&) = delete;
  ENGINE_IFACE& operator=(const ENGINE_IFACE&) = delete;

  // Slots in order. The base bodies: activate, reserved4, setvalue2, instantiateplugin,
  // resyncplugins, reportinserts, jog and presskey do nothing; sendname gives "?",
  // lookupindex -1, beginaddplugin -1, progress 100, status 0, keyname false.
  // Once, after the start-up built the console (main window's thread).
  virtual void activate();
  // Fills count meter entries of a block (line, kind) from channel first on.
  virtual void getmeters(int line, int kind, ENGINEMETER* buffer, int first, int count) = 0;
  // A console value for engine function `function`; params points at p1..p4.
  virtual void setvalue(int function, const int32_t* params, double value) = 0;
  virtual void reserved4(int a, int b, int c, int d, int e);
  // The accumulated steps of an engine-direct control.
  virtual void setvalue2(int function, const int32_t* params, double delta);
  virtual void reserved6(int a, int b, int c) = 0;
  // A control touched (1) or released (0).
  virtual void touch(int function, const int32_t* params, uint8_t touched) = 0;
  // A command code; "Local Engine Out" sends 1 on every wake-up.
  virtual void command(int code) = 0;
  // The engine's name of a send destination of that kind (2: aux destinations), a text that
  // stays valid until the next call with the same index. Console lock held.
  virtual const char* sendname(int kind, int index);
  // The engine's first index for (kind, key), the number of entries in *count; -1 when none.
  virtual int lookupindex(int kind, int key, int* count);
  // The DAW's IPv4 address, the first octet in the low byte.
  virtual void setserver(uint32_t address) = 0;
  virtual void instantiateplugin(int kind, int channel, int slot, int plugin);
  virtual void resyncplugins();
  // The class mask of the plug-ins that may be added at the insert.
  virtual int beginaddplugin(int kind, int channel, int slot);
  virtual void reportinserts(int kind, int channel, int slot);
  // 0..100; 100 once the engine's connection is complete.
  virtual int progress();
  virtual int status();
  // A post-panel jog event: page, button code or value, control. Console lock held.
  virtual void jog(int page, int code, int control);
  // A DAW key: pressed or released (down) as the hold mode says.
  virtual void presskey(int32_t key, int32_t down, bool hold);
  // Entry index of the engine's key list: its name and key code; false outside the list.
  virtual bool keyname(int index, ASTRING* name, int32_t* code);

  // The host this engine reports to; set by ENGCONTEXT::attachengine.
  ENGCONTEXT* context = nullptr;
};

// ---- Plug-in descriptors ----

// One parameter of a plug-in. The kinds are the derived classes; PLUGINPARMDESCR_IDENT is
// the only one.
class PLUGINPARMDESCR {
 public:
  PLUGINPARMDESCR() = default;
  // Frees both texts.
  virtual ~PLUGINPARMDESCR();
  PLUGINPARMDESCR(const PLUGINPARMDESCR&) = delete;
  PLUGINPARMDESCR& operator=(const PLUGINPARMDESCR&) = delete;

  // Takes owned copies of the other's name and text and its step count.
  virtual void copyfrom(const PLUGINPARMDESCR& other);
  // 0 for PLUGINPARMDESCR_IDENT.
  virtual int kind() const = 0;
  // The console's value of a value the engine reported.
  virtual int32_t toconsole(double value) const = 0;
  // The value sent to the engine for the console's value.
  virtual double toengine(uint32_t value) const = 0;

  char* name = nullptr;  // owned; null for none
  char* text = nullptr;  // owned; null for none
  int32_t steps = 0;     // number of values; below 3 a switch
};

// The identity conversion: the console's value is the engine's, truncated toward zero.
class PLUGINPARMDESCR_IDENT : public PLUGINPARMDESCR {
 public:
  int kind() const override { return 0; }
  // Held to the 32-bit range; not-a-number reads as 0 (the engine's number may be either).
  int32_t toconsole(double value) const override { return truncatevalue(value); }
  double toengine(uint32_t value) const override { return static_cast<double>(value); }
};

// Bits of PLUGINDESCR::flags: the plug-in has no parameter page; its first parameter is on
// when set (without the bit, the parameter's logical not is the on state).
inline constexpr int32_t PLUGINFLAG_NOPAGE = 1;
inline constexpr int32_t PLUGINFLAG_ONSENSE = 2;

// A plug-in: its title, two numbers the engine gives their meaning (flags: the PLUGINFLAG_
// bits; classes: class bits matched by the add list) and its parameters. Owns the name, the
// array and every parameter descriptor in it.
class PLUGINDESCR {
 public:
  PLUGINDESCR() = default;
  ~PLUGINDESCR();
  PLUGINDESCR(const PLUGINDESCR&) = delete;
  PLUGINDESCR& operator=(const PLUGINDESCR&) = delete;

  // A descriptor of its own with the same title, numbers and count; each parameter of kind
  // 0 copied into a new PLUGINPARMDESCR_IDENT, a missing one (or one of another kind) left
  // null.
  PLUGINDESCR* clone() const;
  // Gives the descriptor a title (owned copy; null for none) and count empty parameter
  // entries, freeing what it held before. For the engines that build descriptors.
  void settitle(const char* title);
  void setcount(int n);

  char* name = nullptr;                   // owned; null for none
  int32_t flags = 0;                      // the engine's first number
  int32_t classes = 1;                    // the engine's second number
  int32_t count = 0;                      // entries of params
  PLUGINPARMDESCR** params = nullptr;     // owned array of count entries, each may be null
};

// ---- The host ----

// The procedure of an engine thread: runs on its own work thread with the host and the
// user data given to startthread; returns once thread->stoprequested() (its stop event) says
// so. Its result is the thread's exit code.
using ENGTHREADPROC = int (*)(ENGCONTEXT* host, WORKTHRD* thread, void* userdata);

// What an engine may do to the console. Engines call these from their own threads; each
// operation takes the locks it needs itself.
class ENGCONTEXT {
 public:
  virtual ~ENGCONTEXT() = default;
  // Keeps the engine (the core owns it from now on) and gives it this host.
  virtual void attachengine(ENGINE_IFACE* engine) = 0;
  // The attached engine, null when none.
  virtual ENGINE_IFACE* engine() = 0;
  // One engine text line "name=values", "name#values" or name"text; dropped before the
  // console is ready. The integer is not used (callers pass 0).
  virtual void posttext(const char* line, int unused) = 0;
  // The object of the path notifies on its next set even with an unchanged value.
  virtual void refresh(const char* path) = 0;
  // Makes the channel of the path ('*' for index 0) the selected one; false when the path
  // names no channel or the selection is locked.
  virtual bool selectchannel(const char* path) = 0;
  // The selected channel's type and number, -1 and -1 when none.
  virtual void getpluginpage(int* type, int* number) = 0;
  // Starts an engine thread of that name running procedure(host, thread, userdata) once the
  // console is ready; false when no thread was started (400 run already, or the core's
  // threads are being stopped).
  virtual bool startthread(const char* name, ENGTHREADPROC procedure, void* userdata) = 0;
  // Keeps a copy of the descriptor (the caller keeps its own) under the plug-in number and,
  // unless quiet, redraws the plug-in pages. True.
  virtual bool describeplugin(int number, const PLUGINDESCR* descriptor, bool quiet) = 0;
  // The sound fields (bits 0-5) whose meters drive the transport meters.
  virtual void setmode(uint32_t mask) = 0;
  // Selects a stem.
  virtual void selectbank(int stem) = 0;
  // Shows (true) or removes the engine's modal page; false when another page is open.
  virtual bool showbusypage(bool show) = 0;
};

// An engine's creator: with version 1001 makes the engine and attaches it to the host;
// with any other version makes nothing. "Local Engine Out" thread.
using ENGINECREATOR = void (*)(ENGCONTEXT* host, int version);
