// The console a fuzz target works on: compiled from a description text in memory and
// started once per process (its threads started once), then put back after every input
// from a snapshot of the objects' base state taken after the build, with the core's queues
// and the console state as a new process has them. The core's threads end at exit, before
// the process's records go.
#pragma once

#include <cstdlib>
#include <string>

#include "config/comperr.h"
#include "config/textsource.h"
#include "core/vorthane.h"
#include "objects/objectlayer.h"
#include "platform/debugout.h"
#include "tests/support/statereset.h"

namespace fuzzconsole {

inline VORTHANE* builtcore = nullptr;
inline OBJECTSNAPSHOT* snapshot = nullptr;

inline void release() {
  builtcore->stopthreads();
  delete snapshot;
  snapshot = nullptr;
  delete builtcore;
  builtcore = nullptr;
}

// Puts back what an input may have changed.
inline void reset(VORTHANE& core) {
  snapshot->restore(core);
  resetconsolestate();
}

// The console of `text`, built on the first call; a description that does not compile
// aborts the target. afterstart, when given, runs once after the start, before the snapshot.
inline VORTHANE& console(const char* text, size_t length,
                         void (*afterstart)(VORTHANE&) = nullptr) {
  if (builtcore != nullptr) return *builtcore;
  plat::setdebugsink([](const char*) {});
  setenv("KVX_NET_BINDADDR", "127.0.0.1", 0);
  installobjectlayer();
  builtcore = new VORTHANE;
  thecore = builtcore;
  builtcore->mediasense = false;
  builtcore->init();
  MEMSOURCE source(text, length);
  try {
    builtcore->parse(source);
    builtcore->start();
  } catch (PROTOCOMPERR) {
    abort();
  }
  if (afterstart != nullptr) afterstart(*builtcore);
  snapshot = new OBJECTSNAPSHOT(builtcore->rootobject);
  reset(*builtcore);
  std::atexit(release);
  return *builtcore;
}

// The console of a description given as lines (joined with newlines, the text kept for the
// life of the process), built on the first call as above.
template <size_t N>
inline VORTHANE& console(const char* const (&lines)[N], void (*afterstart)(VORTHANE&) = nullptr) {
  if (builtcore != nullptr) return *builtcore;
  static std::string text;
  for (const char* line : lines) (text += line) += '\n';
  return console(text.data(), text.size(), afterstart);
}

}  // namespace fuzzconsole
