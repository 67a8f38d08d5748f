// xmcc's compile mode:  xmcc [--defines] [--start | --objects] FILE...
// Compiles the files in order into one item tree through the core object, the description
// folder being the first file's folder; --start then builds the live tree (the core's start)
// and stops the threads it started. A compile error is printed to standard output as
// the main window shows it (the shown line marked where the reader stood) and gives exit
// code 1; --defines prints the symbol dump after a successful compile.
#include "tests/tools/xmcc_compile.h"

#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "config/comperr.h"
#include "config/compilepool.h"
#include "config/preproc.h"
#include "config/textscanner.h"
#include "core/compilemessage.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/classtable.h"
#include "objects/objectlayer.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool TEARDOWN_AT_EXIT = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool TEARDOWN_AT_EXIT = true;
#else
constexpr bool TEARDOWN_AT_EXIT = false;
#endif
#else
constexpr bool TEARDOWN_AT_EXIT = false;
#endif

// About what the compile pool holds per byte of description text (items, expressions,
// texts).
constexpr std::uintmax_t POOLBYTES_PER_TEXTBYTE = 4;

// The pool a compile of the description files in folder will about fill: from the size of
// the folder's .xmc files (those it may include).
std::size_t poolestimate(const std::filesystem::path& folder) {
  std::error_code error;
  std::uintmax_t text = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".xmc") continue;
    std::uintmax_t size = entry.file_size(error);
    if (!error) text += size;
  }
  return static_cast<std::size_t>(text * POOLBYTES_PER_TEXTBYTE);
}

// The stack size of every thread the process starts from here on. The core's threads need
// a small part of it; at this size the stacks of all of them stay in the C library's cache
// when the threads are joined, which would otherwise unmap all but a few of them one by one.
constexpr std::size_t THREADSTACK = std::size_t{2} << 20;

void setthreadstacks() {
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) != 0) return;
  if (pthread_attr_setstacksize(&attr, THREADSTACK) == 0) pthread_setattr_default_np(&attr);
  pthread_attr_destroy(&attr);
}

// The core in memory whose pages are faulted in by one call (the core is half a megabyte,
// a fault a page otherwise as its constructor writes it), given back when it is deleted.
struct COREMEMORY {
  void operator()(VORTHANE* core) const {
    core->~VORTHANE();
    munmap(core, sizeof(VORTHANE));
  }
};
using COREPTR = std::unique_ptr<VORTHANE, COREMEMORY>;

COREPTR makecore() {
  void* memory = mmap(nullptr, sizeof(VORTHANE), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  try {
    return COREPTR(new (memory) VORTHANE);
  } catch (...) {
    munmap(memory, sizeof(VORTHANE));
    throw;
  }
}

void report(const VORTHANE& core, PROTOCOMPERR code) {
  std::string text = compileerrortext(core, code, true);
  if (text.empty()) return;
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// The built object tree, one line per member array, depth first: the acronym path of
// element 0, the class, the element count and the binding keywords of element 0.
void printobjects(VORTHANE& core, AOBJECT* object) {
  for (int slot = 0; slot < object->nmembers; ++slot) {
    if (object->membercount[slot] == 0) continue;
    AOBJECT* first = object->members[slot][0];
    if (first == nullptr) continue;
    char path[1024];
    core.pathname(path, sizeof path, first);
    const CLASSROW* row = classrow(first->classcode);
    std::printf("%s %s x%d", path, row ? row->name : "?", object->membercount[slot]);
    for (SUBOBJECT* b = first->subobjects; b != nullptr; b = AOBJECT::nextsubobject(b))
      std::printf(" %s", subobjkeyword(b->kind));
    std::printf("\n");
    for (int j = 0; j < object->membercount[slot]; ++j)
      if (AOBJECT* element = object->members[slot][j]) printobjects(core, element);
  }
}

}  // namespace

bool xmcccompilemode(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--dump-dictionary") == 0) return false;
  return true;
}

int xmcccompile(int argc, char** argv) {
  bool defines = false;
  bool start = false;
  bool objects = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--defines") == 0) {
      defines = true;
    } else if (std::strcmp(argv[i], "--start") == 0) {
      start = true;
    } else if (std::strcmp(argv[i], "--objects") == 0) {
      start = objects = true;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "xmcc: unknown option %s\n", argv[i]);
      files.clear();
      break;
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fputs("usage: xmcc [--defines] [--start | --objects] FILE...\n       xmcc --dump-dictionary [--reduced]\n",
               stderr);
    return EXIT_USAGE;
  }

  namespace fs = std::filesystem;
  fs::path folder = fs::path(files[0]).parent_path();
  if (folder.empty()) folder = ".";
  std::string configfolder = folder.string() + "/";

  // The core's threads are launched (as init launches them) on a thread of their own while
  // the files are read: the reader uses none of them, and launching them one after the other
  // takes a good part of a compile's time. They have all started before the core starts, and
  // before a compile error is reported. That thread first faults in the compile pool's
  // blocks the description will about need (which would cost the reader as much again),
  // from before the core is made, whose root item takes the first.
  std::size_t poolbytes = poolestimate(folder);
  setthreadstacks();
  enum { WAIT, LAUNCH, NONE };
  std::atomic<int> launch{WAIT};
  COREPTR owned;
  std::thread launcher([&launch, &owned, poolbytes] {
    try {
      compilepoolprepare(poolbytes);
    } catch (const std::bad_alloc&) {
      // the reader maps its blocks itself
    }
    launch.wait(WAIT);
    if (launch.load() == LAUNCH) owned->launchthreads();
  });
  auto golaunch = [&launch](int how) {
    int waiting = WAIT;
    if (launch.compare_exchange_strong(waiting, how)) launch.notify_one();
  };
  // However this function is left (an exception other than a compile error too), the
  // launcher is told and joined first: a launch not asked for by then starts no thread.
  auto endlauncher = [&] {
    golaunch(NONE);
    if (launcher.joinable()) launcher.join();
  };
  struct ENDLAUNCHER {
    decltype(endlauncher)& end;
    ~ENDLAUNCHER() { end(); }
  } launcherend{endlauncher};

  installobjectlayer();
  owned = makecore();
  VORTHANE& core = *owned;
  thecore = &core;
  int result = EXIT_OK;
  try {
    core.initreader();
    core.preparethreads();
    golaunch(LAUNCH);
    core.configfolder = configfolder.c_str();
    for (const std::string& file : files) {
      fs::path name = fs::path(file).lexically_relative(folder);
      if (name.empty()) name = file;
      core.compilefile(name.string().c_str());
    }
    endlauncher();
    if (start) core.start();
  } catch (PROTOCOMPERR code) {
    endlauncher();  // failed before the launch: no thread is started, as init starts none
    report(core, code);
    result = EXIT_FAILED;
  }
  if (result == EXIT_OK && defines) dumpdefines(core.symbols, stdout);
  if (result == EXIT_OK && objects && core.rootobject != nullptr) printobjects(core, core.rootobject);
  core.stopthreads();
  thecore = nullptr;
  // A compile alone leaves its core to the end of the process: its threads have ended, and
  // taking down the item tree piece by piece only to drop it would only lengthen the run. A
  // started core (objects, engine) and the sanitizer builds, whose leak check looks at
  // everything the tree owns, take it down.
  if (!start && !TEARDOWN_AT_EXIT) (void)owned.release();
  return result;
}
