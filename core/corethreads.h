// The core's work threads as roles. The core owns every thread of the console program that
// init, the start and the network start run: its name, priority, wake event and stop, and the
// queue or ring it drains (VORTHANE::queues, the rings and events of vorthane.h). The work a
// thread does belongs to the layer above that owns it (the links for the panel, network and
// device threads, the scenes for the scene threads); that layer installs the thread's body in
// the core's registration record THREADROLES, which the program fills before VORTHANE::init.
// Two roles have the core's own bodies unless a body is installed: "Local Engine Out" runs
// the engine host's VORTHANE::localengineout and "View Drawing" VORTHANE::viewdrawing. Any
// other role whose body nobody installed runs the core's placeholder: it waits for its stop
// event and drains nothing.
//
// Every started thread is registered in the process's THREADLIST; the shutdown stops them all
// there (stopallthreads), the core's destruction stops and joins whatever still runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/workthread.h"
#include "platform/event.h"

class VORTHANE;

// The roles, in the order the core starts them. Indexed roles have one thread per instance
// (ROLEINFO::count); their names take the instance number.
enum THREADROLE : int {
  // Started by init.
  ROLE_VIEWDRAWING,   // "View Drawing": drains the view queue (the core's own body)
  ROLE_ORVOUT,        // "Remote Orv Out": drains the recorder queue (links)
  ROLE_GRCOUT,        // "Graphic Console Out": the graphic-console queue and ring (links)
  ROLE_MEDIASENSE,    // "Disable Media Sense" (not with "-pab") (links)
  ROLE_NETMONITOR,    // "Network Monitor" (not with "-pab") (links)
  ROLE_ORVIN,         // "Remote Orv In %d", 0 to 2 (links)
  ROLE_ORVCHANSEL,    // "Remote Orv Chan Select %d", 0 to 2 (links)
  ROLE_GRCIN,         // "Graphic Console In %d", one or two by the extension-bay layout (links)
  ROLE_HWOUT,         // "Hardware Out": drains the hardware-out queue (links)
  ROLE_SCENECHANGE,   // "Scene Change": the scene queue (scenes)
  ROLE_CROSSFADE,     // "Scene Cross Fade": the fade queues (scenes)
  ROLE_ENGINEOUT,     // "Local Engine Out": the engine queue and ring (the core's own body)
  ROLE_IMAGESEND,     // "Image Send" (links)
  ROLE_NETSERIALIN,   // "Net Serial In": the touch-screen receiver (links)
  // Started by the network start, after the sockets.
  ROLE_HARDWAREIN,    // "Hardware In": reads the console-input socket (links)
  ROLE_ACTIVESENSE,   // "Hardware Active Sense" (links)
  ROLE_ALLBUTTON,     // "All Button": drains the console state's button queue (links)
  ROLE_ENGINEIPSETTING,  // "Engine IP Setting" (links)
  // Started by the start, with their devices.
  ROLE_MONITOROUT,    // "Monitor Out" (links)
  ROLE_VIDEOOUT,      // "Video Player Out" (links)
  ROLE_MICPREOUT,     // "Mic/Pre Engine Out" (links)
  ROLE_MICPREIN,      // "Mic/Pre Engine In" (links)
  ROLE_GPIOIN,        // "GPIO In" (links)
  ROLE_GPIOOUT,       // "GPIO Out" (links)
  ROLE_COUNT,
};

class ROLETHREAD;

// A link object the core owns for a layer above it (the extension-bay link): destroyed by
// the core after its threads, its destructor stops and joins the link's own threads.
class LINKOBJECT {
 public:
  virtual ~LINKOBJECT() = default;
};

// What a body is handed when its thread runs. Valid for the whole run of the body.
struct ROLECALL {
  VORTHANE& core;
  // The role's thread: its stop event, the blocking mark and the sockets a stop shuts down.
  ROLETHREAD& thread;
  // The role's wake event (auto reset), set by whoever fills its queue or ring; null for a
  // role without one.
  plat::EVENT* event;
  void* context;  // as installed with the body
  int index;      // the instance of an indexed role, else 0
};

// One role's installed work. Every hook gets the context it was installed with; the installer
// owns the context and keeps it alive until the core's threads have ended (stopthreads or
// the core's destruction).
struct ROLEBODY {
  // The thread's work, on the role's thread: waits on call.thread's stop event with its own
  // events and returns once the stop event is set (0, or its own exit code). Null: the core's
  // own body of the role, or its placeholder.
  unsigned (*run)(const ROLECALL& call) = nullptr;
  void* context = nullptr;
  // Ends the role's own work before the threads are asked to stop (the touch-screen
  // receiver's stop). Main window's thread, in stopthreads, once per role, no lock held.
  void (*stop)(VORTHANE& core, void* context) = nullptr;
  // Gets the body out of a blocking call that neither its stop event nor a watched socket
  // reaches, when a stop finds the thread marked blocking. Called by the stopping thread
  // under the role thread's lock: must not block, wait for the thread or stop threads.
  void (*wake)(void* context, int index) = nullptr;
};

// The registration record: the bodies of the roles and the network start. Filled by the
// program on the main window's thread before VORTHANE::init and not changed afterwards; a
// thread reads its role's entry when it starts (a body installed later reaches only threads
// started later). No lock.
struct THREADROLES {
  ROLEBODY bodies[ROLE_COUNT];
  // The network start of the start's network step (VORTHANE::startnetwork): makes the core's
  // sockets and starts the network roles. Null: the core has no network.
  bool (*network)(VORTHANE& core) = nullptr;
  // The panel link's value request (VORTHANE::hwrequest). Null: a request goes nowhere.
  void (*hwrequest)(VORTHANE& core, uint32_t address, uint16_t control, int count,
                    int sizecode) = nullptr;
  // The extension-bay link's start (layouts 3 to 7, by init): makes the link, starts its
  // threads ("Ext bay In", "Ext bay Out") and returns it for the core to own
  // (VORTHANE::xbaylink); null when it could not start. Null hook: no link.
  LINKOBJECT* (*startxbay)(VORTHANE& core) = nullptr;

  void install(THREADROLE role, const ROLEBODY& body) { bodies[role] = body; }
};

// What the core knows of a role: its thread's name (a format taking the instance number for
// indexed roles), its number of threads and the priority its thread gets once started.
struct ROLEINFO {
  const char* name;
  int count;
  int priority;  // plat::THREAD_PRIORITY_*; NORMAL leaves the thread as it starts
};
const ROLEINFO& roleinfo(THREADROLE role);

// The thread of one role instance: a work thread whose procedure is the body installed for
// the role when it started, or the core's placeholder.
class ROLETHREAD : public WORKTHREADBASE {
 public:
  ROLETHREAD() = default;
  ~ROLETHREAD() override { endthread(); }

  THREADROLE role() const { return threadrole; }
  int index() const { return threadindex; }
  // The role's wake event; null for a role without one.
  plat::EVENT* event() const { return wakeevent; }

  // Runs the body, then sets the done event. On the role's thread.
  unsigned threadmain() override;

 private:
  friend class CORETHREADS;
  VORTHANE* core = nullptr;
  THREADROLE threadrole = ROLE_COUNT;
  int threadindex = 0;
  plat::EVENT* wakeevent = nullptr;
  ROLEBODY body;  // copied at start, before the thread exists; read by the thread only
};

class CORETHREADS {
 public:
  static constexpr int ORV_COUNT = 3;  // remote recorder displays
  static constexpr int GRC_COUNT = 2;  // graphic console inputs at most

  CORETHREADS();
  // Stops and joins every thread still running and takes it out of the list.
  ~CORETHREADS();
  CORETHREADS(const CORETHREADS&) = delete;
  CORETHREADS& operator=(const CORETHREADS&) = delete;

  // Ties the threads to their core and its wake events. Once, by the core's constructor.
  void bind(VORTHANE& core);

  // The bodies the layers installed (see THREADROLES).
  THREADROLES roles;

  // The thread of a role instance; index outside the role's count: instance 0.
  ROLETHREAD& thread(THREADROLE role, int index = 0);

  // Starts the role instance's thread with its installed body (the placeholder without one),
  // named after the role; gives it the role's priority and the installed wake hook. Does not
  // touch the wake event and does not wait for the thread to run: its "Started <name>
  // thread ..." trace is written, in the order of the starts, by writestarted, which then
  // registers it in the process's THREADLIST. A thread that still runs is left as it is
  // (true). False when the thread could not be made. The main window's thread (init, start, the network start).
  bool start(THREADROLE role, int index = 0);
  // Writes the "Started" traces of the threads started since the last call, in the order
  // they were started (each once its thread has begun), and enters each in the process's
  // THREADLIST after its trace. Every batch of starts ends with it; the stops call it too.
  // The main window's thread.
  void writestarted();

  // Calls every installed stop hook, in role order. Main window's thread, in stopthreads.
  void stophooks();

  // Stops every thread (the shutdown's stop of all threads normally did it before) and
  // joins them; takes them out of the process's list. One that has not ended after
  // threadendlimit is traced ("Thread <name> did not end within ...; waiting on for it") and
  // still waited for: the core it runs on cannot go before it. Main window's thread.
  void stopall();

  // Wake events made here (auto reset, unsignalled), beside the core's output events.
  plat::EVENT mediasenseevent;
  plat::EVENT orvchanselevent[ORV_COUNT];
  plat::EVENT scenechangeevent;
  plat::EVENT crossfadeevent;
  plat::EVENT imageevent;
  // "Image Send": a new strip image is to be sent (set by the periodic call before it sets
  // imageevent; the thread clears it).
  std::atomic<uint8_t> imagepending{0};
  plat::EVENT gpioevent;
  plat::EVENT allbuttonevent;   // "All Button": the end of a run over the recorder strips
  plat::EVENT engineipevent;    // "Engine IP Setting": a new DAW address

  // Graphic console inputs started (1 or 2) and whether the extension-bay link runs.
  int grcinputs = 0;
  bool xbay = false;

  // Threads of all roles: one per role, one per instance of an indexed role.
  static constexpr int THREAD_COUNT = ROLE_COUNT - 3 + 2 * ORV_COUNT + GRC_COUNT;

 private:
  VORTHANE* owner = nullptr;
  ROLETHREAD threads[THREAD_COUNT];
  // Started threads whose "Started" trace is still to be written, in start order.
  ROLETHREAD* pending[THREAD_COUNT] = {};
  int pendingcount = 0;
};

// The extension-bay layout's graphic console inputs: two for layouts 3 to 6, else one.
int grcinputcount(int extbaylayout);
// Whether the layout has the extension-bay link: layouts 3 to 7.
bool hasxbaylink(int extbaylayout);

// The scene threads' bodies ("Scene Change" and "Scene Cross Fade", VORTHANE::scenechange
// and VORTHANE::scenecrossfade) into the registration record. The program installs them
// before init; without them the two roles run the placeholder and whoever fills the scene
// queues drains them itself.
void installscenethreads(THREADROLES& roles);

// The clock of scene recall and cross fade (counter ticks): the settings reader takes a
// recall's start time from it and "Scene Cross Fade" reads it once per tick.
// plat::performancecounter unless a test or benchmark installs another (null: back to it).
// Any thread; install before the readers and the threads run.
using SCENECLOCK = int64_t (*)();
void setsceneclock(SCENECLOCK clock);
int64_t scenenow();

// How long the stop of all threads waits: rounds of roundms milliseconds.
struct STOPTIMING {
  int rounds = 30;
  uint32_t roundms = 1000;
};

// Stops every thread registered in list, holding the list's lock throughout and setting its
// stopping flag: asks each to stop, waits up to timing.rounds rounds for all to finish (a
// round ends early once they have), then frees every run-time thread object. Threads that did
// not finish: "Thread(s) did not exit !!", each is marked blocking and stopped again (its
// watched sockets are shut down, its wake hook called), up to as many rounds again, then
// "Thread(s) could not be killed !!" when some still run; thread objects are kept on that
// path, and each thread still running is named: "Thread <name> did not end within <both
// waits>; left running". True when every thread finished. Never kills a thread. Main
// window's thread.
bool stopallthreads(THREADLIST& list, const STOPTIMING& timing = {});
