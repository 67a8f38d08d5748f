// A core built from a description text or from the demo console's files, with the helpers
// the state-text tests share: a sink that keeps the lines it was given, files in memory
// and in a temporary folder, and the injected recall clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "config/comperr.h"
#include "core/objtype.h"
#include "objects/statetext.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "tests/support/consoletree.h"
#include "tests/support/linesource.h"

namespace fs = std::filesystem;

// Keeps every flushed line.
class LINESINK : public TEXTSINK {
 public:
  bool flush() override {
    lines.emplace_back(buffer);
    clear();
    return true;
  }
  std::string text() const {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
  }
  std::vector<std::string> lines;
};

// A file holding the text, open for reading; closed by the destructor.
class TEXTFILE {
 public:
  explicit TEXTFILE(const std::string& text) : file(tmpfile()) {
    if (file != nullptr) {
      fwrite(text.data(), 1, text.size(), file);
      rewind(file);
    }
  }
  ~TEXTFILE() {
    if (file != nullptr) fclose(file);
  }
  TEXTFILE(const TEXTFILE&) = delete;
  TEXTFILE& operator=(const TEXTFILE&) = delete;
  FILE* file;
};

// The whole text an operation writes to a file.
template <class WRITE>
std::string written(WRITE write) {
  FILE* file = tmpfile();
  if (file == nullptr) return "";
  write(file);
  rewind(file);
  std::string text;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
  fclose(file);
  return text;
}

inline std::string readtext(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The recall clock the tests install: a fixed time.
constexpr int64_t TESTSTART = 123456789;
inline int64_t testclock() { return TESTSTART; }

// One core, started on a description; stopped and released by the destructor.
class CONSOLE {
 public:
  CONSOLE() : core(std::make_unique<VORTHANE>()) {
    thecore = core.get();
    core->mediasense = false;
    core->init();
    setstatetextclock(testclock);
  }
  ~CONSOLE() {
    core->stopthreads();
    setstatetextclock(nullptr);
    core.reset();
    thecore = nullptr;
  }
  CONSOLE(const CONSOLE&) = delete;
  CONSOLE& operator=(const CONSOLE&) = delete;

  // Compiles the text and starts the core.
  bool build(const std::string& text) {
    LINESOURCE source(text);
    try {
      core->parse(source);
      core->start();
    } catch (PROTOCOMPERR code) {
      ADD_FAILURE() << "compile error " << code;
      return false;
    }
    return core->rootobject != nullptr;
  }

  // Compiles the description files of the folder in the console program's order.
  bool buildfolder(const fs::path& folder) {
    folderpath = folder.string() + "/";
    return buildconsolefolder(*core, folderpath);
  }

  AOBJECT* at(const char* path) {
    AOBJECT* o = core->findpath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  int32_t value(const char* path) {
    AOBJECT* o = at(path);
    return o != nullptr ? o->getvalue() : -999;
  }
  void set(const char* path, int32_t v) {
    if (AOBJECT* o = at(path)) o->change(v, SRC_UI);
  }

  bool readsettings(const std::string& text, READDAMAGE* damage = nullptr) {
    TEXTFILE f(text);
    return core->readsettings(f.file, damage);
  }
  std::string dump(int mask) {
    LINESINK sink;
    EXPECT_TRUE(core->dumpstate(sink, mask));
    return sink.text();
  }

  // Applies what the settings reader queued for the scene threads, as they do.
  std::vector<AOBJECT*> applyqueued() {
    std::vector<AOBJECT*> applied;
    for (OBJQUEUE* q : {&core->queues.scenequeue, &core->queues.fadequeue}) {
      while (AOBJECT* o = q->pop()) {
        applied.push_back(o);
        o->change(o->scenetarget, SRC_RECALL);
      }
    }
    return applied;
  }

  std::unique_ptr<VORTHANE> core;

 private:
  std::string folderpath;
};

// A scratch folder removed with its contents at the end.
class SCRATCHDIR {
 public:
  SCRATCHDIR() {
    std::string templ = (fs::temp_directory_path() / "kvxstatetextXXXXXX").string();
    if (mkdtemp(templ.data()) != nullptr) path = templ;
  }
  ~SCRATCHDIR() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};
