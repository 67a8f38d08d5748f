// The facade between the console program's shell and its core. The main window holds one
// KVXCONNECT and drives the core only through its 25 operations; createkvxconnect makes the
// facade together with the one core object of the process (`thecore`).
//
// Every operation runs on the main window's thread. The define operations (9-15) follow the
// core's init and precede the first compilefile; compilefile runs once per description file
// in the program's order, starthierarchy after the last one, setready(true) after that. The
// define and compile operations may throw PROTOCOMPERR. No operation but shutdown may be
// called after shutdown.
#pragma once

#include <cstdint>

#include "core/engineiface.h"

class VORTHANE;

class KVXCONNECT {
 public:
  // Slot 0: destroys the facade only; the core goes with shutdown.
  virtual ~KVXCONNECT() = default;

  // No effect; 0.
  virtual int reserved(int value) = 0;
  // Compiles the description file (relative to the description-file folder).
  virtual void compilefile(const char* name) = 0;
  // The core's start: value tables, hierarchy, resolve, network, devices.
  virtual void starthierarchy() = 0;
  // Sets or clears the core's ready flag.
  virtual void setready(bool ready) = 0;
  // Opens the file ("rt") and hands it to the core's settings, base-text or ERGO reader; a
  // file that cannot be opened is skipped without a message.
  virtual void readsettings(const char* path) = 0;
  virtual void readbasetext(const char* path) = 0;
  virtual void readergo(const char* path) = 0;
  // The parent of the child-kind view windows.
  virtual void setwindow(void* window) = 0;
  // Predefined configuration symbols:
  // "VERSION_<code>" 0, "VERSION_ALLTLM" 0, "VERSION_ALLHUI" 0, "ENGVERSION" the version.
  virtual void defineversion(const char* enginecode, int version) = 0;
  // "CONSOLEMODEL_<size>" 0, "NORVCHANS", "NORVLAYERS", "VFDOFFSET"; then by the working
  // configuration's extension-bay layout "ZEMBOEXT_L" (1, 3, 5), "ZEMBOEXT_R" (2, 4) or
  // "ZEMBOEXT_2" (6), and "ZEMBOSERIES" for a Zembo console, each 0.
  virtual void definemodel(const char* size, int orvchans, int orvlayers, int vfdoffset) = 0;
  // "MONENGINE_<name>", "VIDPLAY_<name>", "MICPREENG_<name>", each 0.
  virtual void definemonitor(const char* name) = 0;
  virtual void definevideo(const char* name) = 0;
  virtual void definemicpre(const char* name) = 0;
  // "POSTPANELKEYSET" and "SKINVERSION" with the number.
  virtual void definekeyset(int keyset) = 0;
  virtual void defineskin(int skin) = 0;
  // Writes the symbol table into the file ("wt"); nothing when it cannot be created.
  virtual void dumpdefines(const char* path) = 0;
  // Stored; nothing reads them.
  virtual void setoption(int option) = 0;
  virtual void setshowerrors(bool show) = 0;
  // The value range of the object at the exact acronym path when above 1; else 0 (range 0
  // or 1, or no such object).
  virtual int pathcount(const char* path) = 0;
  // Every 2.5 s: the core's housekeeping (nothing before the network is up).
  virtual void periodic() = 0;
  // Every 50 ms: the timometer, the timed changes, the fader re-sends of automation.
  virtual void tick() = 0;
  // A block of engine meter readings for line 0 (channel meters) or 1 (transport field
  // levels) from channel `first` on; nothing with flags bit 0x10 or 0x20.
  virtual void setchannelvalues(int32_t line, uint32_t flags, const ENGINEMETER* items,
                                int32_t first, uint32_t count) = 0;
  // Every 30 ms: the meters fall step by step.
  virtual void decaymeters() = 0;
  // Stops every thread, then deletes the engine and the core. True when every thread ended;
  // otherwise the engine and the core are kept (a thread still runs on them). A second call
  // does nothing.
  virtual bool shutdown() = 0;
};

// The facade of interface identifier 1001 with a new core object, which becomes `thecore`;
// any other identifier: "KVXCONNECT version conflict !!" traced, null, nothing made. The
// object layer is installed first (the core reaches the object classes through it).
KVXCONNECT* createkvxconnect(int identifier);

// The facade. Its periodic, tick and meter work keeps its own state (the previous tick, the
// last meter step, the call and panel-pass counters), so one facade per core.
class KVXCONNECT_IMPL final : public KVXCONNECT {
 public:
  KVXCONNECT_IMPL() = default;

  int reserved(int value) override;
  void compilefile(const char* name) override;
  void starthierarchy() override;
  void setready(bool ready) override;
  void readsettings(const char* path) override;
  void readbasetext(const char* path) override;
  void readergo(const char* path) override;
  void setwindow(void* window) override;
  void defineversion(const char* enginecode, int version) override;
  void definemodel(const char* size, int orvchans, int orvlayers, int vfdoffset) override;
  void definemonitor(const char* name) override;
  void definevideo(const char* name) override;
  void definemicpre(const char* name) override;
  void definekeyset(int keyset) override;
  void defineskin(int skin) override;
  void dumpdefines(const char* path) override;
  void setoption(int option) override;
  void setshowerrors(bool show) override;
  int pathcount(const char* path) override;
  void periodic() override;
  void tick() override;
  void setchannelvalues(int32_t line, uint32_t flags, const ENGINEMETER* items, int32_t first,
                        uint32_t count) override;
  void decaymeters() override;
  bool shutdown() override;

  VORTHANE* core = nullptr;  // the core it was created with; null after shutdown
  bool showerrors = false;

  // What the periodic and meter work reads of the machine; tests give their own.
  // The clock (counter ticks) and its ticks per second (0: perffrequency).
  int64_t (*clock)() = nullptr;  // null: perfcounter
  int64_t frequency = 0;
  // Bytes free to the program on the working folder's file system; false when unknown.
  bool (*freespace)(uint64_t* bytes) = nullptr;  // null: statvfs of the working folder

 private:
  int64_t now() const;
  int64_t ticks() const;
  void faderpanels(int64_t now);
  void connectpage(int64_t now);
  void diskspace();

  int64_t lasttick = 0;     // counter time of the previous tick
  bool ticked = false;      // the first tick has run
  int64_t laststep = 0;     // counter time of the last meter step
  int decaycalls = 0;       // decaymeters calls, 0..9
  int panelpasses = 0;      // periodic passes that saw the console (never reset)
};
