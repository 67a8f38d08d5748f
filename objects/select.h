// Selecting a channel and the selected-channel section (SELECT).
//
// One specific channel at a time is the selected channel (CONSOLESTATE::selchan). Its
// selection copies the whole channel into SELECT (AOBJECT_CHAN::select, declared with the
// channel class in objects/channels.h, with its aux and
// sound-field parts copyauxtoselect and copyfieldtoselect); afterwards the channel
// mirroring keeps SELECT in step.
//
// Threads and locks: the selection runs on whichever thread selects (surface and screen
// threads through the behaviour, the engine's thread through the engine host). It holds the
// console lock for the whole check-and-copy, so two selections on two threads never leave
// SELECT showing parts of both channels; the engine and the pages are told only after the
// lock is released. Readers that need SELECT consistent take the console lock.
#pragma once

#include <cstdint>

#include "foundation/astring.h"

class AOBJECT;
class AOBJECT_CHAN;
class AOBJECT_SELCURFLD;
class ENGINE_IFACE;

// Services of the neighbouring layers that the selection calls. Each is installed by its
// owner at start-up (or by a test); a null entry does what is noted. They are called
// without the console lock.
struct SELECTHOOKS {
  // Tells the engine the selected channel (type, number) and the plug-in slot shown
  // (-1 none). Null: the engine is not told.
  void (*reportinserts)(ENGINE_IFACE* engine, int type, int number, int slot) = nullptr;
  // Redraws the page of a function mode (4 recall isolate, 5 recall enable, 15 mic
  // pre-amp, 38 mix format, 40 plug-in insert, 42 plug-in parameter). Null: nothing.
  void (*drawpage)(int fmode) = nullptr;
  // Shows a screen page. Null: nothing.
  void (*showpage)(int page) = nullptr;
};
extern SELECTHOOKS selecthooks;

// Function modes and pages the selection looks at.
constexpr int FMODE_RECALLISOLATE = 4;
constexpr int FMODE_RECALLENABLE = 5;
constexpr int FMODE_MICPRE = 15;
constexpr int FMODE_MIXFORMAT = 38;
constexpr int FMODE_PLUGINSERT = 40;
constexpr int FMODE_PLUGPARM = 42;
constexpr int PAGE_PLUGPARM = 42;
constexpr int PAGE_PLUGINSERT = 40;
constexpr int PAGE_PLUGINSERTSCREEN = 22;

// Selects the channel the work strip shows (SELTYPE, SELNO - 1) with source UI; nothing for
// a null or empty strip. Any thread; the console lock as AOBJECT_CHAN::select.
void selectworkchannel(AOBJECT* strip);

// The selected channel's field column that SELECT/FIELD shows: the current stem's field
// (CONSOLESTATE::stemfield of stemsel) for the engine kinds that keep stems, else the stem
// slot itself. Reads console state only; any thread.
int selectedfieldcolumn();

// The automation summary SELECT/CURFLD shows for the channel: over the stem slots whose
// field the channel has with a type other than 14 (left out of the summary) and a kept mode
// of 0 or more, their one mode, 7 (Mixed) when they differ, 6 (Off) when there is none.
// Reads only; console lock held by the caller.
int32_t curfldsummary(AOBJECT_CHAN* channel, const AOBJECT_SELCURFLD* curfld);
