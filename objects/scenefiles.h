// The scene keys and the names of the set and cue files, with the helpers the set, index
// and cue operations of CONSOLESTATE share (objects/sets.cpp, sceneindex.cpp, cues.cpp).
//
// SCENEKEY: act, scene and cue number (0..99 each) in bytes 0, 1 and 2 of a 32-bit value
// (byte 3 is 0); key 0 is the root cue. Keys are ordered by act, then scene, then cue: the
// value with its bytes in big-endian order (keyorder) compared unsigned.
//
// Names are the system's own ("Config\set03.xcf",
// "<scenes root>\set03\act01\scene02\cue04 Intro.ccf"), turned into paths here by the
// path mapper. The scenes root is
// `sceneroot` (foundation/enginekinds.h), "C:\Korvo Scenes\" and the build's code.
//
// Threads: the callers' (main window and behaviour threads); no lock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/vorthane.h"
#include "platform/filefind.h"

constexpr uint32_t scenekey(int act, int scene, int cue) {
  return static_cast<uint32_t>(act & 0xFF) | static_cast<uint32_t>(scene & 0xFF) << 8 |
         static_cast<uint32_t>(cue & 0xFF) << 16;
}
constexpr int sceneact(uint32_t key) { return static_cast<int>(key & 0xFF); }
constexpr int scenescene(uint32_t key) { return static_cast<int>((key >> 8) & 0xFF); }
constexpr int scenecue(uint32_t key) { return static_cast<int>((key >> 16) & 0xFF); }
// The key as the number it is compared as: act most significant.
constexpr uint32_t keyorder(uint32_t key) {
  return (key & 0xFF) << 24 | ((key >> 8) & 0xFF) << 16 | ((key >> 16) & 0xFF) << 8 | key >> 24;
}

struct SCENEDATA;
// The sort order of the index: by act, scene and cue; entries of one key (hand-made names
// such as cue7.ccf beside cue07 Intro.ccf) by name, so their order is stable. Negative,
// 0 or positive.
int comparescenekeys(const SCENEDATA& a, const SCENEDATA& b);

// "Config\set%02d<ext>" of the 0-based set (ext with its dot, e.g. ".xcf").
std::string setfilename(int set, const char* ext);
// "<root>\set%02d", and below it the act, scene and cue pattern of a key
// ("...\cue%02d*.ccf"); the root cue's pattern is "<root>\cue00*.ccf".
std::string setfolder(int set);
std::string actfolder(int set, uint32_t key);
std::string scenefolder(int set, uint32_t key);
std::string cuepattern(int set, uint32_t key);

// The matches of a pattern (platform/filefind.h) whose names can be named again: a name
// holding a '\' (a separator to the system's names) or a control character is left out and
// traced, as a name built from it would lead to another file.
std::vector<plat::FOUNDFILE> findscenefiles(const std::string& pattern);
// The first of them, "" when none; `found` (when given) gets its own name.
std::string firstscenefile(const std::string& pattern, std::string* found = nullptr);

// Whether an operator's set or cue name can become part of a file name: no '/', '\\', ':'
// or control character (a refused name is traced).
bool usablescenename(const char* name);

// Writes the set's files from the console's present state, all of them or none:
// "Config\setNN.gcf", the ERGO file `ergo` (a system name: "Config\setNN.ecf" or with the
// set's name), ".mcf", ".xcf" and ".tcf" (not the strip image), each under a temporary name
// first and moved into place only once all are written. A file that cannot be written is
// reported (error 4) and every file of the set is left as it was; false then.
// The set change's save and the set page's copy into another set both write through it.
// The files are moved into place under a rename record ("Config\setNN.kvxrenames"), so a
// process killed during the moves leaves a record that finishsetsave completes.
bool writesetfiles(VORTHANE& core, int set, const std::string& ergo);

// Completes a save of the set that was cut off while its files were moved into place (its
// rename record is there): afterwards every file of the set is the new one. Called before
// the set's files are read, saved, copied, renamed or removed. True when there was nothing
// to complete or it was completed; a record that cannot be completed is traced and stays.
bool finishsetsave(int set);

// Creates the folder (a system name) when missing; true when it exists afterwards.
bool makefolder(const std::string& name);
// Opens the file (a system name or a mapped path) for reading; null when it cannot.
FILE* openread(const std::string& name);

// Reports a file that could not be saved: error 4 "File copy failed" with the file and the
// system error, and a trace.
void reportsavefailure(const std::string& name, int error);
// Reports unusable lines a reader skipped in the file (nothing when there were none):
// error 28 "Scene or set file damaged" with the file and its first bad line, and a trace.
void reportdamage(const std::string& name, const READDAMAGE& damage);
// Reads a set or cue file of state lines through VORTHANE::readsettings and reports its
// damage. False when the file does not open.
bool readstatefile(const std::string& name);
