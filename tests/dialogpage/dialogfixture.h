// A console with the dialog page's objects and their label views (a chosen number of text
// rows), the versions list, the system page's keys and panel inputs at 10.10.1.3, 10.10.1.4
// and 10.10.2.0 (the group's unit number), with the real page layer installed. The page
// operations draw for real and record the page views shown and the engine commands; the
// action keys' waits return at once. Each test runs in a temporary program folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/aobject.h"
#include "core/bindview.h"
#include "core/firmjobs.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/outside.h"
#include "platform/debugout.h"
#include "scenes/syspages.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"

namespace dialogtest {

namespace fs = std::filesystem;

inline std::string labelview(const char* object) {
  return std::string("    OBJECT ") + object + " {\n      WIDGET ( class=LABEL x=0 y=0 id=\"\" font=\"C:80\" )\n    }\n";
}

inline std::string dialogtree(int rows) {
  std::string tree = R"(
HIERARCHY {
  SECTION DIALOGPAGE {
    OBJECT TITLE
    OBJECT TEXT ( count=)" + std::to_string(rows) + R"( )
    OBJECT PROGRESS ( count=3 range=101 )
    OBJECT ERRORFLAG
    OBJECT CONFIRM
    OBJECT CONFIRMALT ( count=2 )
    OBJECT ESCAPE
  }
  SECTION SELECT {
    SECTION LABELS {
      OBJECT ACTIVE ( count=3 )
    }
  }
  SECTION VERSIONPAGE {
    OBJECT CURRENT
    SECTION LIST ( count=4 ) {
      OBJECT NAME
      OBJECT CURSOR ( range=2 )
    }
    OBJECT INSTALL
    OBJECT IMPORT
    OBJECT EXPORT
    OBJECT DELETE
  }
  SECTION SYSPAGE {
    OBJECT ESCAPE
    OBJECT CONFIRM
    OBJECT ERRMSG ( count=4 )
    OBJECT VERSIONS
    OBJECT FIRMWARE
    OBJECT EDITPANEL
  }
  SECTION ANCIL {
    SECTION UPPER {
      OBJECT ACTIVEPARM ( range=128 )
      OBJECT ACTIVEVAL ( range=128 )
    }
  }
  SECTION WORK {
    SECTION CHAN ( count=2 ) {
      OBJECT LEVEL ( range=1024 )
      OBJECT SELNO ( range=1024 )
      OBJECT XPAN ( range=1024 )
    }
  }
}
HARDWARE {
  SECTION WORK {
    SECTION CHAN {
      OBJECT LEVEL {
        IN ( class=INT ip="1.3" addr=CHAN+160 )
      }
      OBJECT SELNO {
        IN ( class=INT ip="2.0" addr=CHAN+100 )
      }
      OBJECT XPAN {
        IN ( class=INT ip="1.4" addr=CHAN+300 )
      }
    }
  }
}
VIEW ( name=dialog id=1 class=CHILDW format=F addr=25 x=0 y=0 w=10 h=10 ) {
  SECTION DIALOGPAGE {
)";
  for (const char* o : {"TITLE", "TEXT", "CONFIRM", "CONFIRMALT", "ESCAPE"}) tree += labelview(o);
  tree += R"(    OBJECT PROGRESS {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
  }
  SECTION SELECT {
    SECTION LABELS {
)" + labelview("ACTIVE") +
          R"(    }
  }
  SECTION SYSPAGE {
)" + labelview("ERRMSG") +
          R"(  }
}
)";
  return tree;
}

// Real drawings; the views shown and the engine commands recorded.
class DRAWINGPAGES : public PAGEOPS {
 public:
  void showpage(int view) override {
    std::lock_guard<std::mutex> hold(lock);
    views.push_back(view);
  }
  void enginecommand(int n) override {
    std::lock_guard<std::mutex> hold(lock);
    commands.push_back(n);
  }
  std::vector<int> takeviews() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<int> out;
    out.swap(views);
    return out;
  }
  std::mutex lock;
  std::vector<int> views;
  std::vector<int> commands;
};

class DIALOGTREE : public FRESHSTATE {
 protected:
  // The number of DIALOGPAGE/TEXT rows the console gives the page.
  virtual int textrows() const { return 8; }

  void SetUp() override {
    FRESHSTATE::SetUp();
    char pattern[] = "/tmp/kvxdialog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tmp = pattern;
    work = tmp / "release_thu";
    fs::create_directories(work);
    fs::create_directories(tmp / "Archive");
    oldcwd = fs::current_path();
    fs::current_path(work);
    setenv("KVX_REGISTRY_ROOT", (tmp / "registry").c_str(), 1);
    setenv("KVX_MOUNTS", "/dev/null", 1);
    plat::setdebugsink([](const char*) {});
    thecore = &core;
    core.init();
    installsyspages(core);
    // Compiled and started once: a second resolve would enter the panel inputs twice.
    LINESOURCE source(dialogtree(textrows()));
    try {
      core.parse(source);
      core.start();
    } catch (PROTOCOMPERR code) {
      FAIL() << "compile error " << code;
    }
    ASSERT_NE(core.rootobject, nullptr);
    core.running = 1;
    setpageops(&pages);
    installoutsideactions();
    outsideclock().pause = [](uint32_t) {};
    outsideclock().wallclock = [] { return std::time_t(0); };
  }
  void TearDown() override {
    core.stopthreads();
    setpageops(nullptr);
    outsideclock() = OUTSIDECLOCK{};
    FRESHSTATE::TearDown();
    fs::current_path(oldcwd);
    for (const char* v : {"KVX_REGISTRY_ROOT", "KVX_MOUNTS", "KVX_DRIVE_E", "KVX_DRIVETYPE_E"}) unsetenv(v);
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }

  AOBJECT* object(const char* path, int i1 = 0) { return fixtureobject(core, path, i1, 0, 0); }
  int32_t value(const char* path, int i1 = 0) {
    AOBJECT* o = object(path, i1);
    return o != nullptr ? o->getvalue() : -999;
  }
  // The object's label view's text.
  std::string label(const char* path, int i1 = 0) {
    AOBJECT* o = object(path, i1);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      if (auto* l = dynamic_cast<SUBOBJECT_VIEW_LABEL*>(b)) return l->label != nullptr ? l->label : "";
    }
    return "<none>";
  }
  // The last show of a bar: 1 shown, 0 hidden, -1 never told.
  int shown(int bar) {
    AOBJECT* o = object("DIALOGPAGE/PROGRESS", bar);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      if (auto* v = dynamic_cast<SUBOBJECT_VIEW_BUTTON*>(b)) {
        const VIEWRECORD* r = viewrecord(v->widget.get());
        return r != nullptr ? r->visible() : -2;
      }
    }
    return -2;
  }
  // The page's text rows as shown.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (int i = 0; i < textrows(); ++i) out.push_back(label("DIALOGPAGE/TEXT", i));
    return out;
  }
  // The four key labels: CONFIRM, CONFIRMALT 0 and 1, ESCAPE.
  std::vector<std::string> keys() {
    return {label("DIALOGPAGE/CONFIRM"), label("DIALOGPAGE/CONFIRMALT", 0), label("DIALOGPAGE/CONFIRMALT", 1),
            label("DIALOGPAGE/ESCAPE")};
  }
  void press(const char* path, int i1 = 0) {
    AOBJECT* o = object(path, i1);
    ASSERT_NE(o, nullptr) << path;
    o->press(SRC_UI);
  }
  void setpage(int page, int fmode) {
    consolestate.page = page;
    consolestate.fmode = fmode;
  }
  // The versions list's rows (the cursor on row cursor, top 0).
  void showlist(const std::vector<std::string>& items, int cursor) {
    core.archives.list.clear();
    for (const std::string& i : items) core.archives.list.push_back(ARCHIVEENTRY{i, i});
    core.archives.top = 0;
    core.archives.cursor = cursor;
    for (int r = 0; r < 4; ++r)
      object("VERSIONPAGE/LIST/NAME", r)->changetext(r < int(items.size()) ? items[size_t(r)].c_str() : " ", SRC_UI);
  }
  static void writefile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // A firmware image that passes the file check.
  void writeimage(const std::string& name) {
    std::string image(3000000, '\0');
    image.replace(0, sizeof FWIMAGE_SIGNATURE, reinterpret_cast<const char*>(FWIMAGE_SIGNATURE),
                  sizeof FWIMAGE_SIGNATURE);
    writefile(tmp / "Archive" / ("Zozadudirev " + name + ".bin"), image);
  }
  // Three panels at 10.10.1.3, 10.10.1.4 and 10.10.2.6 with these versions.
  void panelversions(const FWVERSION& a, const FWVERSION& b, const FWVERSION& c) {
    core.groupunit[2].store(6);
    core.setpanelversion(1, 3, a);
    core.setpanelversion(1, 4, b);
    core.setpanelversion(2, 6, c);
  }
  std::vector<int> errorcodes() {
    LISTROW rows[ENTRYLIST::SIZE];
    const int n = core.errorlist.copyrows(0, ENTRYLIST::SIZE, rows, nullptr);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(rows[i].code);
    return out;
  }
  std::vector<std::string> errortexts(int code) {
    LISTROW rows[ENTRYLIST::SIZE];
    const int n = core.errorlist.copyrows(0, ENTRYLIST::SIZE, rows, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
      if (rows[i].code == code) out.push_back(rows[i].text);
    return out;
  }

  VORTHANE core;
  DRAWINGPAGES pages;
  fs::path tmp, work, oldcwd;
};

inline FWVERSION fw(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return FWVERSION{{a, b, c, d}}; }

}  // namespace dialogtest
