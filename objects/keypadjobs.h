// The jobs of the action keys that work on time codes, cues and configuration sets: the
// transport keypad (time-code and scene-number entry, store and recall), the scene page's
// internal/external switch, the scene-manager jobs its confirm key runs (paste, selective
// copy, delete), the cue and set renames and the set page's keys; and the set operations
// they call.
//
// Threads: the caller's (the action keys' thread), without the console lock; the set
// operations take vfdbmplock around the strip image, which "Image Send" reads under it. File names are the system's, through the path mapper.
#pragma once

#include <cstdint>
#include <string>

#include "core/change.h"

class AOBJECT;

// Fills the keypad, scene-page, scene-manager, rename and set-page rows of actionjobs.
// Before keys can arrive (the console state's start step), or in a test.
void installkeypadjobs();

// The developer test number (-dev=) at which SCENEPAGE/EXTERNAL switches.
constexpr int DEVTEST_SCENEEXTERNAL = 58;

// A typed set or cue name can stand in a file name: no '/', '\', ':' or control character.
bool scenenameok(const char* name);
// The set's name: its ERGO file's name after the first blank, without the extension; ""
// when the set has no ERGO file or the name no blank. The set is 0-based.
std::string setname(int set);
// Clears the set: its ERGO, .gcf, .mcf, .tcf and .xcf files and strip image removed (the
// strip display back to the default image), its cues below the scenes root deleted, the
// console's ERGO records and groups emptied.
void clearset(int set);
// Writes the console's present state as set `to` (its ERGO file named as set `from`'s),
// copies `from`'s strip image and cues to it, then changes to it (page state 16, the copy
// key labelled "COPY").
void copyset(int from, int to, CHANGE_SOURCE source);
// Renames the set's ERGO file to "Config\setNN <name>.ecf" ("Config\setNN.ecf" for an empty
// name), or creates it from the console's ERGO records when the set has none. False, with
// the files as they were, for a refused name or a taken target.
bool renameset(int set, const char* name);
// Renames the cue at the scene-index entry to "cueNN <name>.ccf" in its scene folder and
// gives the entry the name. False, nothing renamed, outside the index, for a refused name,
// a missing cue file or a taken name.
bool renamecue(int index, const char* name);

// The jobs (ACTIONJOBFN), by their rows.
namespace keypadjobs {
void keypad(AOBJECT* key, int32_t value, CHANGE_SOURCE source);
void scenelabel(AOBJECT* key, int32_t value, CHANGE_SOURCE source);
void sceneexternal(AOBJECT* key, int32_t value, CHANGE_SOURCE source);
void scenepaste(AOBJECT* key, int32_t value, CHANGE_SOURCE source);
void sceneselective(AOBJECT* key, int32_t value, CHANGE_SOURCE source);
void scenedelete(AOBJECT* key, int32_t value, CHANGE_SOURCE source);
void cuerename(AOBJECT* key, int32_t value, CHANGE_SOURCE source);
void setrename(AOBJECT* key, int32_t value, CHANGE_SOURCE source);
void fileslot(AOBJECT* key, int32_t value, CHANGE_SOURCE source);
void filedelete(AOBJECT* key, int32_t value, CHANGE_SOURCE source);
void fileclone(AOBJECT* key, int32_t value, CHANGE_SOURCE source);
void filerename(AOBJECT* key, int32_t value, CHANGE_SOURCE source);
}  // namespace keypadjobs
