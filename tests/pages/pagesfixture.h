// A core with the system page's objects and their label views, page views of several types
// whose windows record their shows and hides, the plug-in and machine page objects and a
// recorder surface, with the page layer installed, on a fresh global state for each test.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/aobject.h"
#include "core/bindview.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/consolestate.h"
#include "platform/debugout.h"
#include "scenes/syspages.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"

namespace pagestest {

// Every show and hide of the recording windows, in order: "+title" or "-title".
inline std::mutex windowlock;
// Guarded by windowlock. Both the windows' move and takelog hold it, since a show may come from a
// thread other than the test's.
inline std::vector<std::string> windowlog;

// Swapping with an empty vector hands over the log and clears it in one step under the lock. Two
// calls in a row therefore give the entries and then nothing, so a test compares just what
// happened since its last call.
inline std::vector<std::string> takelog() {
  std::lock_guard<std::mutex> hold(windowlock);
  std::vector<std::string> log;
  log.swap(windowlog);
  return log;
}

// Stands in for a real window, so a page switch can be checked by the order of its log lines
// without anything being drawn.
class RECORDINGWINDOW : public VIEWWINDOW {
 public:
  explicit RECORDINGWINDOW(const char* title) : title(title != nullptr ? title : "") {}
  // The position is ignored and nothing is compared with the former state: a second show of a
  // shown window adds another "+title". That is how a test can tell a switch that did nothing from
  // one that repeated itself.
  void move(int32_t, int32_t, bool visible) override {
    std::lock_guard<std::mutex> hold(windowlock);
    windowlog.push_back((visible ? "+" : "-") + title);
  }
  std::string title;
};

// Has the signature the window factory needs. Only the title is used, which is the view's name in
// the console text, as in "+main".
inline VIEWWINDOW* recordingwindow(const char* title, const VIEWRECT&, const char*, const char*,
                                   VIEWWINDOW*) {
  return new RECORDINGWINDOW(title);
}

// Label views of a row: 'A' and 'B', empty at first, room for 80 characters.
inline std::string labels(const char* object) {
  // The order of the two widgets matters: label() finds 'A' and 'B' by counting label views, not
  // by reading the option letter.
  return std::string("  OBJECT ") + object +
         " {\n   WIDGET ( class=LABEL x=0 y=0 id=\"\" font=\"C:80\" option=A )\n"
         "   WIDGET ( class=LABEL x=0 y=0 id=\"\" font=\"C:80\" option=B )\n  }\n";
}

// The console text that SetUp builds. The views at its end are chosen for the page switch: "main",
// "tool" and "errors" all have addr 2, but "tool" has format T, so "main" must stay the first full
// page of type 2. SELECT/CHNUM is left without a widget on purpose of the tests that expect
// viewstate() to give -1.
inline std::string console() {
  std::string text = R"(
HIERARCHY {
  SECTION ANCIL {
    SECTION UPPER {
      SECTION LIBRARY ( count=4 ) {
        OBJECT LED ( range=3 )
      }
    }
  }
  SECTION SYSPAGE {
    OBJECT ERRORS ( range=2 )
    OBJECT ERRMSG ( count=3 )
    OBJECT INFOMSG ( count=3 )
    OBJECT UP ( range=2 )
    OBJECT DOWN ( range=2 )
    OBJECT ESCAPE ( range=2 )
    OBJECT SHUTDOWN ( range=2 )
    OBJECT ENGINES ( range=2 )
    OBJECT CONFIRM ( range=2 )
    OBJECT SELECT ( count=2 range=2 )
    OBJECT TRACKSYNC ( range=2 )
  }
  SECTION MIX {
    SECTION CHAN ( count=8 ) {
      OBJECT ON ( range=2 )
      OBJECT CURINSERT ( range=9 )
      OBJECT CURINSPARMORG ( range=1000 )
    }
  }
  SECTION SELECT {
    OBJECT CHNUM ( range=241 )
    SECTION LABELS {
      OBJECT ACTIVE ( count=3 )
    }
    SECTION INSERT ( count=2 ) {
      OBJECT IDENT ( range=10000 )
      OBJECT ON ( range=2 )
      OBJECT PARM ( count=16 range=1000 )
    }
    SECTION INSVIEW {
      OBJECT TITLE ( range=10 )
      OBJECT PARMCNT ( range=1000 )
      OBJECT INSPARMOFF ( range=1000 )
      OBJECT INSADDOFF ( range=10000 )
      OBJECT INSADDCNT ( range=10000 )
      SECTION INSPARM ( count=8 ) {
        OBJECT NAME
        OBJECT RANGE ( range=1000 )
        OBJECT VALUE ( range=1000 )
      }
      OBJECT INSNAMES ( count=16 range=10000 )
      OBJECT INSNAMESX ( count=16 range=10000 )
      OBJECT INSSORT ( range=2 )
    }
  }
  SECTION PLUGPAGE {
    OBJECT OPEN ( range=2 )
    OBJECT ADD ( range=2 )
    OBJECT PAGENO
    OBJECT CURPAGE ( range=4 )
  }
  SECTION ORV ( count=1 ) {
    SECTION CHAN ( count=8 ) {
      OBJECT SEL ( range=2 )
    }
  }
}
VIEW ( name=main id=1 class=CHILDW format=F addr=2 x=0 y=0 w=10 h=10 ) {
  SECTION SYSPAGE {
)";
  // The raw text is broken off here because the message rows need the generated pair of label
  // widgets, one pair for each of the three elements.
  text += labels("ERRMSG") + labels("INFOMSG");
  text += R"(
    OBJECT ESCAPE {
      WIDGET ( class=LABEL x=0 y=0 id="" font="C:20" )
    }
    OBJECT CONFIRM {
      WIDGET ( class=LABEL x=0 y=0 id="x" font="C:20" )
    }
    OBJECT SELECT {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
    OBJECT UP {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
    OBJECT DOWN {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
    OBJECT SHUTDOWN {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
    OBJECT ENGINES {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
    OBJECT ERRORS {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
    OBJECT TRACKSYNC {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
  }
  SECTION SELECT {
    SECTION LABELS {
      OBJECT ACTIVE {
        WIDGET ( class=LABEL x=0 y=0 id="" font="C:20" )
      }
    }
  }
  SECTION PLUGPAGE {
    OBJECT ADD {
      WIDGET ( class=LABEL x=0 y=0 id="" font="C:20" )
    }
    OBJECT OPEN {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
)" + labels("PAGENO") + R"(
  }
  SECTION SELECT {
    SECTION INSVIEW {
      OBJECT INSNAMESX {
        WIDGET ( class=LABEL x=0 y=0 id="" font="C:40" )
      }
    }
  }
}
VIEW ( name=modes id=2 class=CHILDW format=F addr=8 x=0 y=0 w=10 h=10 ) {
}
VIEW ( name=config id=3 class=CHILDW format=F addr=4 x=0 y=0 w=10 h=10 ) {
}
VIEW ( name=parms id=4 class=CHILDW format=F addr=23 x=0 y=0 w=10 h=10 ) {
}
VIEW ( name=inserts id=5 class=CHILDW format=F addr=22 x=0 y=0 w=10 h=10 ) {
}
VIEW ( name=tool id=6 class=CHILDW format=T addr=2 x=0 y=0 w=10 h=10 ) {
}
VIEW ( name=errors id=7 class=CHILDW format=F addr=2 x=0 y=0 w=10 h=10 ) {
}
)";
  return text;
}

// Base of the page tests. SetUp builds the tree with recording windows and a clock the test sets
// by hand; the helpers below then read values, labels and view states back by path.
class PAGESTREE : public FRESHSTATE {
 protected:
  // The order counts: the window factory must be set before buildconsole creates the views, and
  // the page layer must be installed before its pointer is taken from the core.
  void SetUp() override {
    FRESHSTATE::SetUp();
    // The hooks are global, so a hook set by an earlier test would otherwise still be called here.
    pagehooks = PAGEHOOKS{};
    takelog();
    plat::setdebugsink([](const char*) {});
    // Static because setviewfactories gets its address, which must stay valid after SetUp returns.
    static const VIEWFACTORIES factories = [] {
      VIEWFACTORIES f;
      f.window = recordingwindow;
      return f;
    }();
    setviewfactories(&factories);
    thecore = &core;
    core.init();
    // List entries get their times from this clock, so a test can expect exact values such as
    // "@1000".
    core.listclock.store(&PAGESTREE::now);
    // The clock is static and keeps the last test's value unless it is set again.
    clocknow = 1000;
    installsyspages(core);
    pages = static_cast<SYSPAGES*>(core.pages.load());
    ASSERT_TRUE(buildconsole(core, console()));
    core.running = 1;
    // Drops what building the views logged; each test starts with an empty log.
    takelog();
  }
  // The factory and the hooks are taken back before the base class clears its own state, so
  // nothing of this test reaches the next one.
  void TearDown() override {
    setviewfactories(nullptr);
    pagehooks = PAGEHOOKS{};
    FRESHSTATE::TearDown();
  }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(core, path, i1, i2, i3);
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    // A missing object gives -999, a value outside the ranges in the tree, so a wrong path fails
    // the comparison instead of crashing the test.
    return o != nullptr ? o->getvalue() : -999;
  }
  // The first view binding's display state; -1 without one.
  int viewstate(const char* path, int i1 = 0) {
    AOBJECT* o = object(path, i1);
    // An object's bindings form a linked list. A null object starts the loop with a null binding,
    // so it ends in the same -1 as an object without a view.
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      if (auto* v = dynamic_cast<SUBOBJECT_VIEW*>(b)) return v->viewstate;
    }
    return -1;
  }
  // The label of the object's label view with the option letter (0: the first label).
  std::string label(const char* path, int i1 = 0, char letter = 0) {
    AOBJECT* o = object(path, i1);
    int n = 0;
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      auto* l = dynamic_cast<SUBOBJECT_VIEW_LABEL*>(b);
      if (l == nullptr) continue;
      if (letter == 0 || (letter == 'A' && n == 0) || (letter == 'B' && n == 1)) {
        return l->label != nullptr ? l->label : "";
      }
      n++;
    }
    return "<none>";
  }
  // The last show of the object's first button: 1 shown, 0 hidden, -1 never told.
  int visible(const char* path, int i1 = 0) {
    AOBJECT* o = object(path, i1);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      if (auto* v = dynamic_cast<SUBOBJECT_VIEW_BUTTON*>(b)) {
        const VIEWRECORD* r = viewrecord(v->widget.get());
        // A result of -2 means there was no button or no record for its widget, apart from the -1
        // of a button never told.
        return r != nullptr ? r->visible() : -2;
      }
    }
    return -2;
  }
  // The error list's entries as "code:text@time".
  std::vector<std::string> entries(const ENTRYLIST& list) {
    LISTROW rows[ENTRYLIST::SIZE];
    // Copies from row 0 with room for a full list; n is the number of rows really filled, and the
    // rest of the array is not read.
    const int n = list.copyrows(0, ENTRYLIST::SIZE, rows, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) {
      out.push_back(std::to_string(rows[i].code) + ":" + rows[i].text + "@" +
                    std::to_string(rows[i].time));
    }
    return out;
  }

  // Static so that its address fits the core's clock pointer, which carries no fixture object;
  // clocknow has to be static for the same reason.
  static int64_t now() { return clocknow; }
  // A plain variable, not an atomic one: set it while no other thread is reporting.
  static inline int64_t clocknow = 1000;
  VORTHANE core;
  // The same page layer as core.pages, in its own type, for tests that ask for the current page or
  // view. Null until SetUp has installed it.
  SYSPAGES* pages = nullptr;
};

}  // namespace pagestest
