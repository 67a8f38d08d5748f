// What the console object layer provides the core. The core sits below the object classes,
// the meter lists and the console state and never includes them; it reaches them through
// this record, which the program (and every test or tool program that builds a console)
// fills once, before it creates a core, by calling the object layer's installobjectlayer().
//
// Threads: written before any core exists, read afterwards from any thread without a lock.
// An entry left null makes its step do nothing, except the class table: without it no
// object can be made and the factory refuses every SECTION and OBJECT item.
#pragma once

#include <cstddef>
#include <cstdint>

class AOBJECT;
class VORTHANE;

// One row of the class-code table: class code 0..222 of a dictionary entry -> the AOBJECT
// class of its objects.
struct CLASSROW {
  const char* name;                    // the class's name, "AOBJECT_LED"
  size_t size;                         // sizeof the class: its element size
  size_t align;                        // alignof the class (never above operator new's)
  AOBJECT* (*make)(void* destination); // default-constructs the class at destination
};

struct OBJECTLAYER {
  // The row of a class code, null outside the table.
  const CLASSROW* (*classrow)(int classcode) = nullptr;
  // Empties the meter and request lists: before a tree resolves and when it goes, so that
  // no list names an object of a freed tree.
  void (*clearlists)() = nullptr;
  // The console state's start step, once the tree is resolved and the network started
  // (thread that starts the core).
  void (*startconsolestate)(VORTHANE& core) = nullptr;
  // The base capture of an object's operation into the recording mode memory and into the
  // learn maps (AOBJECT::capturemode and AOBJECT::capturelearn of every class that does
  // not answer them itself); false when nothing was captured.
  bool (*capturemode)(AOBJECT* object, int memoryset, bool markchannels,
                      AOBJECT* valueobject) = nullptr;
  bool (*capturelearn)(AOBJECT* object) = nullptr;

  // The shading of a parameter page row's object (SELECT/INSVIEW/INSPARM/IDENT or PARM
  // row k): SELECT/INSERT/SHADE of the current insert and parameter offset + k, 0 when it
  // is missing. Reads the tree and the console state only. Null: 0.
  int32_t (*insertshading)(const AOBJECT* object) = nullptr;

  // ---- The engine host's console-state operations (core/enginehost.h), on the engine's
  // threads; each takes the locks it needs. ----
  // Selects the channel (a channel object the engine named): puts it on the one injected
  // work strip, then selects it unless the selection is locked; the result is whether it
  // was selected. Null: false.
  bool (*selectchannel)(VORTHANE& core, AOBJECT* channel) = nullptr;
  // The selected channel's type and number (-1, -1 when none). Null: -1, -1.
  void (*getpluginpage)(int* type, int* number) = nullptr;
  // Redraws the pages that show plug-ins after plug-in `number` was described. Console
  // lock held. Null: nothing.
  void (*pluginpages)(VORTHANE& core, int number) = nullptr;
  // The sound fields whose meters drive the transport meters. Null: nothing.
  void (*setmode)(uint32_t mask) = nullptr;
  // Selects a stem. Null: nothing.
  void (*selectbank)(VORTHANE& core, int stem) = nullptr;
  // The engine's modal page shown or removed. Null: false.
  bool (*showbusypage)(VORTHANE& core, bool show) = nullptr;

  // ---- "Local Engine Out" ----
  // When the object is a jog position: *value becomes the movement since the position last
  // sent, which becomes *value's old value; true. False for any other object. Engine-out
  // lock held.
  bool (*jogstep)(AOBJECT* object, int32_t* value) = nullptr;
};

extern OBJECTLAYER objectlayer;
