// The plug-in display state of the HUI units: one set for all units, shown on the DAW's main
// display of the master unit (unit 0), written from it on the receive thread and read by the
// surface operations on other threads. Built by static initialisation before the program
// runs and destroyed at exit.
//
// The texts are fixed-size, NUL-terminated and guarded by textlock; readers take copies.
// The numbers and flags are atomics. The pending channel change and the busy counter of
// running selections each have a lock of their own. No lock here is held while anything is
// called out; all are leaves below the string lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/astring.h"
#include "foundation/critsect.h"

// Session state of the DAW as the main display shows it.
enum HUISESSION : int { SESSION_CLOSED = 0, SESSION_LOADING = 1, SESSION_OPEN = 2, SESSION_START = 3 };

struct HUIPLUGINDISPLAY {
  static constexpr int INSERTS = 4;      // inserts 1-4 of the shown channel
  static constexpr int INSERTLEN = 9;    // characters of an insert name
  static constexpr int PARAMS = 9;       // parameter slots kept (0-7 used: even switches, odd knobs)
  static constexpr int PARAMNAMELEN = 4;
  static constexpr int PARAMVALUELEN = 6;

  // Guards insertnames, paramnames, paramvalues and paramchanged.
  CRITSECT textlock;
  char insertnames[INSERTS][INSERTLEN + 1] = {};
  char paramnames[PARAMS][PARAMNAMELEN + 1] = {};
  char paramvalues[PARAMS][PARAMVALUELEN + 1] = {};
  bool paramchanged[8] = {};

  std::atomic<int> currentpage{-1};      // page of the plug-in page shown, -1 unknown
  std::atomic<int> pagecount{0};
  std::atomic<int> currentinsert{-1};    // insert slot 0-3 of the plug-in shown, -1 unknown
  std::atomic<int> walkedinsert{-1};     // insert slot whose plug-in list is walked, -1 none
  std::atomic<int> pluginchannel{-1};    // plug-in channel seen at the last insert change
  std::atomic<int> session{SESSION_START};
  std::atomic<int> loadinggone{0};       // the loading text left the display ...
  std::atomic<uint64_t> loadinggonetime{0};  // ... at this HUI time
  std::atomic<uint64_t> insertselecttime{0}; // last time the DAW lit a strip's insert key
  std::atomic<int> walkprogress{0};
  std::atomic<int> playlamp{0};          // Play lamp (key 0x0E04) lit on some unit
  std::atomic<int> rescanning{0};        // a rescan of all plug-in pages runs
  std::atomic<int> hold{0};              // strip texts are not taken as track names
  std::atomic<int> paramselect[4] = {};  // lamps of the parameter-select keys 0x1C02-0x1C05

  // Copies of the texts (an index outside the table gives the empty text). Any thread; take
  // textlock.
  ASTRING InsertName(int index);
  ASTRING ParameterName(int index);
  ASTRING ParameterValue(int index);

  // The pending channel change (-1 none), under its own lock. Any thread.
  int PendingChange();
  void SetPendingChange(int strip);

  // The busy counter of running selections, under its own lock: a selection of channel,
  // insert or page brackets itself with Begin and End. Any thread.
  void BeginSelection();
  void EndSelection();
  bool SelectionBusy();

  // Every field back to its start value. Only while no HUI thread runs (tests).
  void Reset();

 private:
  CRITSECT pendinglock;
  int pendingchange = -1;
  CRITSECT busylock;
  int busycount = 0;
};

extern HUIPLUGINDISPLAY huiPluginDisplay;
