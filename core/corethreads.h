// The core's own work threads: the output, input and scene threads that the core's init
// starts, the device threads that the start adds, and the wake events that are not part of
// the output routing. Every thread is registered in the process's THREADLIST.
//
// The drawing, panel, recorder, graphic-console, scene, engine and device work belongs to
// the link, scene, engine and view layers; until they are part of the program each thread
// body only holds its place: it waits for its stop event (and drains nothing), except that
// "Local Engine Out" first ends the engine start (enginestarting cleared, no engine made).
#pragma once

#include <cstdint>

#include "foundation/workthread.h"
#include "platform/event.h"

class VORTHANE;

class CORETHREADS {
 public:
  static constexpr int ORV_COUNT = 3;  // remote recorder displays
  static constexpr int GRC_COUNT = 2;  // graphic console inputs at most

  CORETHREADS() = default;
  // Stops and joins every thread still running and takes it out of the list.
  ~CORETHREADS();
  CORETHREADS(const CORETHREADS&) = delete;
  CORETHREADS& operator=(const CORETHREADS&) = delete;

  // Stops every thread (the shutdown's stop of all threads normally did it before) and
  // joins them; takes them out of the process's list. Main window's thread.
  void stopall();

  VORTHANE* owner = nullptr;

  // Started by the core's init, in this order.
  WORKTHREAD<CORETHREADS> viewdrawing;         // "View Drawing"
  WORKTHREAD<CORETHREADS> orvout;              // "Remote Orv Out"
  WORKTHREAD<CORETHREADS> grcout;              // "Graphic Console Out"
  WORKTHREAD<CORETHREADS> mediasense;          // "Disable Media Sense" (not with "-pab")
  WORKTHREAD<CORETHREADS> netmonitor;          // "Network Monitor" (not with "-pab")
  WORKTHREAD<CORETHREADS> orvin[ORV_COUNT];    // "Remote Orv In %d"
  WORKTHREAD<CORETHREADS> orvchansel[ORV_COUNT];  // "Remote Orv Chan Select %d"
  WORKTHREAD<CORETHREADS> grcin[GRC_COUNT];    // "Graphic Console In %d"
  WORKTHREAD<CORETHREADS> hwout;               // "Hardware Out"
  WORKTHREAD<CORETHREADS> scenechange;         // "Scene Change"
  WORKTHREAD<CORETHREADS> crossfade;           // "Scene Cross Fade"
  WORKTHREAD<CORETHREADS> engineout;           // "Local Engine Out"
  WORKTHREAD<CORETHREADS> imagesend;           // "Image Send"
  WORKTHREAD<CORETHREADS> xbaylink;            // "Ext bay" (extension-bay layouts 3 to 7)
  WORKTHREAD<CORETHREADS> netserialin;         // "Net Serial In" (touch-screen receiver)
  // Started by the core's start, with their devices.
  WORKTHREAD<CORETHREADS> monitorout;          // "Monitor Out"
  WORKTHREAD<CORETHREADS> videoout;            // "Video Player Out"
  WORKTHREAD<CORETHREADS> micpreout;           // "Mic/Pre Engine Out"
  WORKTHREAD<CORETHREADS> micprein;            // "Mic/Pre Engine In"
  WORKTHREAD<CORETHREADS> gpioin;              // "GPIO In"
  WORKTHREAD<CORETHREADS> gpioout;             // "GPIO Out"

  // Wake events made here (auto reset, unsignalled), beside the core's output events.
  plat::EVENT mediasenseevent;
  plat::EVENT orvchanselevent[ORV_COUNT];
  plat::EVENT scenechangeevent;
  plat::EVENT crossfadeevent;
  plat::EVENT imagesendevent;
  plat::EVENT gpioevent;

  // Graphic console inputs started (1 or 2) and whether the extension-bay link runs.
  int grcinputs = 0;
  bool xbay = false;

  // Thread bodies. Each returns 0 once its stop event is set.
  unsigned standby(WORKTHRD* thread);
  unsigned localengineout(WORKTHRD* thread);
};

// The extension-bay layout's graphic console inputs: two for layouts 3 to 6, else one.
int grcinputcount(int extbaylayout);
// Whether the layout has the extension-bay link: layouts 3 to 7.
bool hasxbaylink(int extbaylayout);
