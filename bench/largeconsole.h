// The generated large console of the benchmarks: the demo console grown to 96 channels,
// 24 mix buses, 24 aux sends and 48 work strips, written once per process into a temporary
// folder, and the build of a core from a folder of description files or from one text.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "config/comperr.h"
#include "core/aobject.h"
#include "core/vorthane.h"
#include "platform/debugout.h"
#include "tests/support/linesource.h"

namespace benchconsole {

namespace fs = std::filesystem;

// The console program's description files, in its order.
constexpr const char* FILES[] = {"korvoc01.xmc", "hardware.xmc", "THUengine.xmc",
                                 "monitor.xmc",  "video.xmc",    "views.xmc",
                                 "micpre.xmc"};

// The source tree's demo folder (the build names the tree: a compiler cache may give
// __FILE__ relative to the build folder).
inline fs::path demofolder() { return fs::path(KVX_SOURCE_DIR) / "consoles" / "demo"; }

inline std::string readfile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Removes the folder when the benchmark program ends (its folders in the temporary folder do
// not pile up from run to run).
inline void removeatexit(const fs::path& dir) {
  struct FOLDERS {
    std::mutex lock;
    std::vector<fs::path> all;
    ~FOLDERS() {
      for (const fs::path& d : all) {
        std::error_code ec;
        fs::remove_all(d, ec);
      }
    }
  };
  static FOLDERS folders;
  std::lock_guard<std::mutex> g(folders.lock);
  folders.all.push_back(dir);
}

// The demo console grown: the counts raised and every panel control given its own address
// on one unit per section (128 addresses a channel), so that no unit number runs past the
// panel's units. `edit` may
// change each file's text further.
template <class EDIT>
fs::path largeconsole(const std::string& name, EDIT edit) {
  fs::path dir = fs::temp_directory_path() / ("kvx_bench_" + name + "_" + std::to_string(getpid()));
  fs::create_directories(dir);
  removeatexit(dir);
  for (const char* f : FILES) {
    std::string text = readfile(demofolder() / f);
    text = std::regex_replace(text, std::regex("#define NCHAN 16"), "#define NCHAN 96");
    text = std::regex_replace(text, std::regex("#define NBUS 4"), "#define NBUS 24");
    text = std::regex_replace(text, std::regex("#define NAUX 4"), "#define NAUX 24");
    text = std::regex_replace(text, std::regex("#define NWORK 8"), "#define NWORK 48");
    text = std::regex_replace(text, std::regex("iplow=CHAN addr=([0-9]+(\\+[A-Z]+)?|UPDOWN\\+[0-9]+)"),
                              "addr=CHAN*128+$1");
    // With 24 aux sends the send keys (20 on) would run into the on keys (30 on).
    text = std::regex_replace(text, std::regex("addr=CHAN\\*128\\+30\\+ON"), "addr=CHAN*128+64+ON");
    edit(f, text);
    std::ofstream(dir / f) << text;
  }
  return dir;
}

inline fs::path largeconsole() {
  return largeconsole("console", [](const char*, std::string&) {});
}

// Compiles the folder's files into the core and starts it; the compile error code, or -1
// when all went well. The caller made the core the current one (thecore) and ran init.
inline int buildconsole(VORTHANE& core, const fs::path& folder, std::string& configfolder) {
  configfolder = folder.string() + "/";
  try {
    core.configfolder = configfolder.c_str();
    for (const char* f : FILES) core.compilefile(f);
    core.start();
  } catch (PROTOCOMPERR code) {
    return code;
  }
  return -1;
}

// Makes the core the current one, compiles the description text into it quietly, starts it
// and resolves its tree; a compile error is printed and the tree left as far as it came.
inline void buildtext(VORTHANE& core, const std::string& text) {
  thecore = &core;
  core.init();
  const plat::DEBUGSINK old = plat::setdebugsink([](const char*) {});
  LINESOURCE source(text);
  try {
    core.parse(source);
    core.start();
  } catch (PROTOCOMPERR code) {
    std::fprintf(stderr, "compile error %d\n", static_cast<int>(code));
  }
  if (core.rootobject != nullptr) core.rootobject->resolve();
  plat::setdebugsink(old);
}

}  // namespace benchconsole
