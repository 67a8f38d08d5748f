// The engine host: the core's one implementation of ENGCONTEXT, a member of the core object.
// It applies the engine's text lines to the console objects (change source EXTERN, so the
// engine bindings never send them back), keeps the plug-in descriptors, and runs the
// engine's own threads: at most 400 at a time, each waiting until the console is ready
// before it calls its procedure.
//
// The core keeps the host's state under its own names: VORTHANE::enginestarting is the
// pending mark (set until "Local Engine Out" has tried to create the engine),
// VORTHANE::engine the attached engine, VORTHANE::running the ready flag.
//
// Threads and locks: the operations run on the engine's threads. posttext, refresh and
// selectchannel change objects through their setters (console lock); describeplugin holds
// the console lock for its whole run; startthread holds `lock` only while it picks a thread
// context. The console-state operations (selectchannel, getpluginpage, the page redraw of
// describeplugin, setmode, selectbank, showbusypage) are the object layer's, reached
// through the core's object-layer record.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/engineiface.h"
#include "foundation/critsect.h"
#include "foundation/workthread.h"
#include "platform/event.h"

class ENGDATA;
class VORTHANE;
struct ENGTHREADCONTEXT;

// The work thread of one engine thread context.
//
// It stands on WORKTHREADBASE at namespace level rather than as a WORKTHREAD of its context
// nested in ENGTHREADCONTEXT: what it runs is not a member procedure of an owner but the
// engine's plain procedure with the context's user data, after a wait for the console to be
// ready, and as it ends it frees its context for reuse; so it overrides threadmain itself and
// has no use for the owner and procedure pair of the WORKTHREAD template.
class ETCWORKTHREAD : public WORKTHREADBASE {
 public:
  ~ETCWORKTHREAD() override { endthread(); }

  // Starts the thread under the name, registered in the process's thread list; false when
  // no thread could be made or a stop of all threads has begun. Never waits for the thread
  // list's lock. The context is in use and its thread has ended.
  bool begin(const char* name);
  // Waits for the ready flag (or its stop), runs the procedure, sets the done event; then,
  // outside the shutdown, takes itself out of the thread list without waiting for it and
  // frees its context for reuse once the thread has ended. On the engine thread.
  unsigned threadmain() override;

  ENGTHREADCONTEXT* context = nullptr;
};

// One engine thread: free while procedure is null and its thread has ended.
struct ENGTHREADCONTEXT {
  ENGDATA* owner = nullptr;
  int index = 0;
  ETCWORKTHREAD thread;
  void* userdata = nullptr;
  ENGTHREADPROC procedure = nullptr;  // guarded by owner->lock
};

class ENGDATA : public ENGCONTEXT {
 public:
  static constexpr int MAXTHREADS = 400;
  static constexpr int LINESIZE = 4096;  // an engine text line is cut to 4095 characters

  // Belongs to the core; no thread runs yet.
  explicit ENGDATA(VORTHANE& core);
  // Stops and joins every engine thread still running and takes it out of the thread list.
  ~ENGDATA() override;

  void attachengine(ENGINE_IFACE* engine) override;
  ENGINE_IFACE* engine() override;
  void posttext(const char* line, int unused) override;
  void refresh(const char* path) override;
  bool selectchannel(const char* path) override;
  void getpluginpage(int* type, int* number) override;
  bool startthread(const char* name, ENGTHREADPROC procedure, void* userdata) override;
  bool describeplugin(int number, const PLUGINDESCR* descriptor, bool quiet) override;
  void setmode(uint32_t mask) override;
  void selectbank(int stem) override;
  bool showbusypage(bool show) override;

  // Engine threads started and still registered. Any thread (under `lock`).
  int threadcount();
  // Stops and joins every engine thread, taking each out of the thread list (the core's
  // destruction; the shutdown stopped them through the thread list before). One that has
  // not ended after threadendlimit is traced and still waited for. Main window's thread.
  void stopthreads();

  VORTHANE& core;
  CRITSECT lock;  // the context table
  int used = 0;   // contexts handed out so far (0..400); never decreases
  ENGTHREADCONTEXT contexts[MAXTHREADS];
  // Set (manual) with the ready flag; the engine threads wait on it with their stop event.
  plat::EVENT readyevent{true, false};

 private:
  friend class ETCWORKTHREAD;
  // Frees the context for reuse (procedure null) under `lock`.
  void release(ENGTHREADCONTEXT& context);
};
