// Mode and learn memories. While a mode memory is recorded (CONSOLESTATE::membit 0..3), the
// behaviour offers every operation of a console control to the object's capturemode first;
// the base body records the object's value under its capture path in the current memory of
// set 0 (channel memories) or set 1 (scene attributes of the selected channel), and the
// caller then skips the operation. AOBJECT_CHAN::applymodememory replays a memory onto a
// channel through the objects' recall. The same entry point turns operations into touches
// while a touch capture is on (captureflag, capturing). capturelearn records the value of
// objects of the look channel into the active learn maps.
//
// Locks: capturemode and applymodememory take the console lock (when there is a core), then
// CONSOLESTATE::memlock, and hold both while they call into objects; they may be called
// with the console lock held, never with memlock held. capturelearn holds learnlock only
// while it records. The debug window lines (categories 44 to 46) are written on the
// caller's thread.
#pragma once

class AOBJECT;

// Longest capture path, terminator included.
constexpr int CAPTUREPATH_SIZE = 1024;

// Debug window categories of the memory lines: a captured entry, an applied entry whose
// path holds '*', an applied entry without one.
constexpr int MEMDEBUG_CAPTURE = 44;
constexpr int MEMDEBUG_APPLYANY = 45;
constexpr int MEMDEBUG_APPLY = 46;

// The capture path of the object: from the outermost level below the root down to the
// object, the acronym of each level's type and, for numbered types, '*' when markchannels
// is set and the level's object is a channel, else its index in decimal; no separators.
// Cut at size - 1 characters (at most CAPTUREPATH_SIZE - 1). Returns the length; the root
// and a null object give "". Reads the tree only; any thread once the tree is built.
int capturepath(const AOBJECT* object, bool markchannels, char* buffer, int size);

// The base captures the core's AOBJECT::capturemode and AOBJECT::capturelearn reach through
// the object layer: the object's value (or valueobject's) into the recording memory of set
// memoryset, and into the active learn maps when the object belongs to the look channel.
bool capturemodememory(AOBJECT* object, int memoryset, bool markchannels, AOBJECT* valueobject);
bool capturelearnmap(AOBJECT* object);
