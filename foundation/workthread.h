// Work threads: every long-running job of the console program runs one member procedure of
// an owner object on a named thread until the procedure returns. The procedure waits on the
// thread's stop event together with its own wake events and returns once the stop event is
// set. Every started thread is entered once in a THREADLIST, which the shutdown walks to stop
// them all.
//
// A thread is never killed. A procedure that sits in a blocking socket call brackets it with
// setblocking(true) / setblocking(false) and registers the socket with watchsocket (or a
// wake-up callback with setwakeup); a stop of a thread marked blocking then shuts those
// sockets down (shutdown(2), so the call returns at once) instead of terminating the thread,
// and the procedure sees the stop event and returns. The run-time thread object is joined
// when it is deleted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "foundation/critsect.h"
#include "platform/event.h"

class THREADLIST;
class WORKTHREADBASE;

// The run-time thread object: the operating-system thread of one run of a work thread.
// Owned by its work thread; kept after the procedure returned until deleted (deletethread,
// the next start or the work thread's destructor), unless automatic deletion is switched on.
struct RUNTHREAD {
  std::thread handle;
  std::atomic<uint32_t> threadid{0};  // kernel id, published by the thread as it starts
  std::atomic<bool> ended{false};     // the thread has left its entry procedure
  // Its "Started" trace is still to be written (a start that did not wait for the thread).
  std::atomic<bool> startpending{false};
  // The following are guarded by the work thread's lock.
  bool autodelete = false;  // the thread frees this object itself as it ends
  bool forced = false;      // stopped through the forced path (exit code 1)
  unsigned exitcode = 0;    // valid once ended
};

// The operations a thread body uses.
class WORKTHRD {
 public:
  // The stop event (manual reset); bodies wait on it with their own events. Any thread.
  virtual plat::EVENT* stopevent() = 0;
  // The run-time thread object; null before start. Any thread.
  virtual RUNTHREAD* thread() = 0;
  // True when the stop event is set (zero-time test). Any thread.
  virtual bool stoprequested() = 0;
  // Marks (true) or clears that the thread is inside a blocking socket call. The thread.
  virtual void setblocking(bool on) = 0;

 protected:
  ~WORKTHRD() = default;
};

class WORKTHREADBASE : public WORKTHRD {
 public:
  // No run-time thread, both events unsignalled, not blocking, not listed.
  WORKTHREADBASE();
  // Ends a thread still running: stops it (through the forced path when it does not end
  // by itself) and joins it, so a thread never outlives its object; one not ended after
  // threadendlimit is traced and still waited for. Owners stop their threads before
  // destroying them (and keep an object whose thread they could not end); then this only
  // joins.
  virtual ~WORKTHREADBASE();
  WORKTHREADBASE(const WORKTHREADBASE&) = delete;
  WORKTHREADBASE& operator=(const WORKTHREADBASE&) = delete;

  plat::EVENT* stopevent() override { return &stopev; }
  RUNTHREAD* thread() override;
  bool stoprequested() override { return stopev.isset(); }
  void setblocking(bool on) override { blocking.store(on, std::memory_order_release); }

  // Runs the thread's work and returns its exit code; the base does nothing and returns 0.
  // On the work thread.
  virtual unsigned threadmain();
  // Asks the thread to stop; nothing without a run-time thread or once the procedure has
  // returned. Otherwise sets the stop event and traces "Ending thread ..." or, when the
  // thread is marked blocking, "Forced stop thread ..." and shuts its watched sockets down
  // and calls its wake-up callback. Holds the thread's lock; never waits for the thread to end
  // (only, for a thread just launched, until it has begun).
  virtual void stop();
  // True when there is no run-time thread, the procedure has returned or the thread has
  // ended; false while it runs. Zero-time; any thread.
  virtual bool wait();
  // True when the procedure has returned (the done event is set). Zero-time; any thread.
  bool finished() { return done.isset(); }

  // The thread's name as given to start ("??" without one); at most 255 characters.
  const char* name() const { return threadname; }
  // The next thread in its THREADLIST; read under the list's lock.
  WORKTHREADBASE* nextinlist() const { return listnext; }

  // Sockets the forced stop shuts down. The owner removes a socket before closing it (so a
  // stop never reaches a descriptor number used again); a socket watched while a stop is
  // already requested is shut down at once. At most MAXWATCH; false when full. Any thread.
  static constexpr int MAXWATCH = 8;
  bool watchsocket(int fd);
  void unwatchsocket(int fd);
  // A callback the forced stop calls (under the thread's lock: it must not block or stop
  // threads); an empty function removes it. Any thread.
  void setwakeup(std::function<void()> wake);

  // Switches the run-time thread object's automatic deletion on or off: when on, the thread
  // frees that object itself as it ends (thread() becomes null). A stop switches it off, and
  // so do deletethread and the destruction when they take the object of a thread that is still
  // ending: they join that thread and free the object themselves.
  void setautodelete(bool on);
  // Joins and frees the run-time thread object once the procedure has returned; true when
  // there is none left, false (nothing done) while the thread still runs.
  bool deletethread();

  // Waits up to ms for each of the threads to end (one limit for all; null entries are
  // skipped), then frees the run-time thread object of each that ended. One still running
  // is traced "Thread <name> did not end within <limit>; left running" and keeps its
  // run-time thread object: its owner must then stay as well, since the thread still uses
  // it. True when every thread ended. Stops nothing itself. Any thread but theirs.
  static bool endwithin(WORKTHREADBASE* const* threads, int count, uint32_t ms);
  bool endwithin(uint32_t ms);
  // For an owner that is going now and cannot leave a thread behind (a destructor): as
  // endwithin, but a thread still running after ms is traced "Thread <name> did not end
  // within <limit>; waiting on for it" and then waited for as long as it takes.
  static void endeventually(WORKTHREADBASE* const* threads, int count, uint32_t ms);

 protected:
  // Starts the thread, writes its "Started" trace (when traced) and then registers it in
  // list (see WORKTHREAD::start); a second start while the thread runs starts nothing and
  // returns true. On the starting thread.
  bool startthread(THREADLIST& list, const char* name, bool traced);
  // The same start without waiting for the new thread to run and without registering it:
  // its "Started" trace (when traced) waits for writestarted, which the starter calls once
  // it has started a batch of threads, or for the thread's first stop; the starter enters
  // the thread in its list after that trace. The thread takes priority (plat::
  // THREAD_PRIORITY_*) itself as it begins.
  bool launchthread(const char* name, bool traced, int priority);

 public:
  // Writes the "Started <name> thread -> 0x<id> ..." trace a launch left to be written, once
  // the thread has published its id; nothing when none is left. On the starting thread.
  void writestarted();

 protected:
  // Sets the done event under the thread's lock (the end of the procedure).
  void markdone();
  // Stops and joins a thread that still runs, then frees its object (the destructors).
  void endthread();

 private:
  friend class THREADLIST;
  static void threadentry(WORKTHREADBASE* self, RUNTHREAD* run);
  // Shuts the watched sockets down and calls the wake-up callback. Holds lock.
  void wakelocked();
  // writestarted for run. Holds lock.
  void writestartedlocked(RUNTHREAD* run);

  std::atomic<RUNTHREAD*> runthread{nullptr};
  CRITSECT lock;  // a stop and the end of the procedure exclude each other
  plat::EVENT stopev{true, false};
  plat::EVENT done{true, false};
  std::atomic<bool> blocking{false};
  int startpriority = 0;  // plat::THREAD_PRIORITY_NORMAL; read by the thread as it begins
  WORKTHREADBASE* listnext = nullptr;  // guarded by the list's lock
  char threadname[256] = {};
  int watched[MAXWATCH];  // guarded by lock
  int watchcount = 0;
  std::function<void()> wakeup;  // guarded by lock
};

// A work thread running a member procedure of an owner of class T.
template <class T>
class WORKTHREAD : public WORKTHREADBASE {
 public:
  using PROCEDURE = unsigned (T::*)(WORKTHRD* thread);

  ~WORKTHREAD() override { endthread(); }

  // Stores owner and procedure, names the thread (cut to 255 characters, "??" for null),
  // resets both events, starts the thread, traces "Started <name> thread -> 0x<id>
  // time=<seconds since system start>" (unless traced is false) and enters the thread in
  // list once. False when the thread could not be created (nothing registered or traced).
  // A second start while the thread still runs starts nothing and returns true.
  bool start(T* owner, PROCEDURE procedure, THREADLIST& list, const char* name,
             bool traced = true) {
    // A start of a running thread is a no-op that succeeds: the caller wants the thread running,
    // and a second thread on the same owner would share its events.
    if (!wait()) return true;
    ownerobject = owner;
    ownerprocedure = procedure;
    return startthread(list, name, traced);
  }

  // Calls the procedure on the owner with this thread, then sets the done event under the
  // thread's lock; returns the procedure's result. On the work thread.
  unsigned threadmain() override {
    unsigned result = (ownerobject->*ownerprocedure)(this);
    markdone();
    return result;
  }

 private:
  T* ownerobject = nullptr;
  PROCEDURE ownerprocedure = nullptr;
};

// The chain of every started work thread, most recent first.
//
// It does not only grow. Besides an engine thread that takes itself out as it ends, every
// owner that is destroyed while the program runs (a TCP link, a serial port, the announcer,
// a utility or firmware job, the engine host, the core's own threads as the core goes)
// takes its threads out with remove before its thread objects go: the shutdown walks the
// chain, and a listed thread whose object was freed would be walked after it is gone.
class THREADLIST {
 public:
  constexpr THREADLIST() noexcept = default;
  THREADLIST(const THREADLIST&) = delete;
  THREADLIST& operator=(const THREADLIST&) = delete;

  // Sets stopping under the lock: the shutdown owns the chain from now on, no thread
  // removes itself any more.
  void setstopping();
  // Links the thread in front unless it is already in the chain; true when linked. Holds
  // the lock.
  bool add(WORKTHREADBASE* thread);
  // Unlinks the thread; false when it was not in the chain. Holds the lock.
  bool remove(WORKTHREADBASE* thread);
  // As remove, but never waits: false, nothing changed, when another thread holds the lock
  // (the shutdown's stop of all threads holds it while it waits for the threads) or the
  // list is stopping. For a thread that takes itself out as it ends.
  bool tryremove(WORKTHREADBASE* thread);
  // Number of threads in the chain. Holds the lock.
  int count();

  WORKTHREADBASE* head = nullptr;  // guarded by lock
  CRITSECT lock;
  std::atomic<uint8_t> stopping{0};
};

// The process-wide list the core's threads are registered in.
extern THREADLIST threadlist;

// True when the core has begun to close (through the program's hooks; false without).
bool corecloses();

// How long a stop waits for a thread to end before it gives up on it: a thread that only
// waits for its stop ends within milliseconds, one in a socket or device call is woken by
// its stop or its call's own limit within seconds; one still running after 30 s (the
// length of the shutdown's first rounds) is not going to end by itself. Any thread.
constexpr uint32_t THREADEND_MS = 30000;
uint32_t threadendlimit();
// Sets the limit (tests set a short one); returns the previous. Any thread.
uint32_t setthreadendlimit(uint32_t ms);

// Asks done every millisecond until it answers true or ms milliseconds have passed; its last
// answer. For a wait on another thread's work. Any thread.
bool waitwithin(uint32_t ms, const std::function<bool()>& done);
