// A console built from the demo's description files in a working folder of its own, with
// drive C, the registry and the build's profile in temporary folders, and the scenes root of
// the THU build; helpers to write, read and list the files the sets and cues leave.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/shellhooks.h"
#include "objects/consolestate.h"
#include "objects/scenefiles.h"
#include "tests/support/consoletree.h"
#include "tests/support/coreinit.h"
#include "tests/support/freshstate.h"
#include "tests/support/hookscope.h"

namespace fs = std::filesystem;

inline std::string readtext(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writetext(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Every leaf object whose type is a set setting, with a value of its range chosen by seed.
inline void setsettings(VORTHANE& core, AOBJECT* o, int seed, int& n) {
  if (o->nmembers == 0) {
    if (o->type > 0 && o->type < OBJTYPE_COUNT && (objtype(o->type).flags & 0x200) != 0) {
      const int32_t range = o->range > 1 ? o->range : 2;
      o->change((seed + n++) % range, SRC_UI);
    }
    return;
  }
  for (int slot = 0; slot < o->nmembers; slot++) {
    for (int i = 0; i < o->membercount[slot]; i++)
      if (AOBJECT* m = o->member(slot, i)) setsettings(core, m, seed, n);
  }
}

// The working folder, drive C and the registry in one temporary folder; the process works
// in it while the fixture lives.
class SCENEFOLDERS {
 public:
  SCENEFOLDERS() {
    std::string templ = (fs::temp_directory_path() / "kvxscenesXXXXXX").string();
    if (mkdtemp(templ.data()) != nullptr) root = templ;
    work = root / "work";
    drive = root / "c";
    fs::create_directories(work);
    fs::create_directories(drive);
    previous = fs::current_path();
    fs::current_path(work);
    setenv("KVX_DRIVE_C", drive.c_str(), 1);
    setenv("KVX_REGISTRY_ROOT", (root / "registry").c_str(), 1);
    snprintf(sceneroot, SCENEROOTSIZE, "C:\\Korvo Scenes\\thu");
  }
  ~SCENEFOLDERS() {
    std::error_code ec;
    fs::current_path(previous, ec);
    unsetenv("KVX_DRIVE_C");
    unsetenv("KVX_REGISTRY_ROOT");
    fs::remove_all(root, ec);
  }
  // The folder of the scenes root and of a set's scenes (1-based number).
  fs::path scenes() const { return drive / "Korvo Scenes" / "thu"; }
  fs::path setscenes(int number) const {
    char name[16];
    snprintf(name, sizeof name, "set%02d", number);
    return scenes() / name;
  }
  fs::path root, work, drive, previous;
};

// The demo console (or a test's own) started in the folders above, with the build's profile
// "tesk_thu".
class SCENETEST : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    folders = std::make_unique<SCENEFOLDERS>();
    snprintf(sceneroot, SCENEROOTSIZE, "C:\\Korvo Scenes\\thu");
    hooks.profilename = [] { return "tesk_thu"; };
    shellscope.install(hooks);
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = false;
    prepare(*core);
    initcore(*core);
    ASSERT_TRUE(build(*core));
  }
  void TearDown() override {
    if (core) core->stopthreads();
    FRESHSTATE::TearDown();
    core.reset();
    folders.reset();
  }
  // Before init: the roles a test installs.
  virtual void prepare(VORTHANE&) {}
  // The console: the demo's unless a test builds its own.
  virtual bool build(VORTHANE& c) { return buildconsolefolder(c, KVX_DEMO); }

  AOBJECT* at(const char* path) {
    AOBJECT* o = core->findpath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(*core, path, i1, i2, i3);
  }
  int32_t value(AOBJECT* o) {
    SCOPEDLOCK lock(core->consolelock);
    return o != nullptr ? o->getvalue() : -999;
  }
  // Every error-list entry of the code, as "code text".
  std::vector<std::string> errors(int code) {
    std::vector<std::string> out;
    LISTROW rows[ENTRYLIST::SIZE];
    const int n = core->errorlist.copyrows(0, ENTRYLIST::SIZE, rows, nullptr);
    for (int i = 0; i < n; i++)
      if (rows[i].code == code) out.emplace_back(rows[i].text);
    return out;
  }
  // Applies what a recall queued for the scene threads, as they do.
  void applyqueued() {
    core->scenechangepass();
    while (core->queues.fadequeue.head != nullptr) core->crossfadetick(INT64_MAX / 2);
  }

  SHELLHOOKS hooks;
  SHELLHOOKSCOPE shellscope;  // before the core: in place until it has stopped
  std::unique_ptr<SCENEFOLDERS> folders;
  std::unique_ptr<VORTHANE> core;
  CONSOLESTATE& cs = consolestate;
};
