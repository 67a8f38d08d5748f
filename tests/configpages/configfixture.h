// A console with the parameter and network pages' objects and their label views (told apart
// by option letters), a parameter table of a few rows behind the parameter hooks, and an
// injected adapter list and DHCP answer, with the page layer installed, on a fresh global
// state for each test.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "config/treeitem.h"
#include "core/aobject.h"
#include "core/bindview.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "links/linkhooks.h"
#include "objects/consolestate.h"
#include "objects/outside.h"
#include "platform/debugout.h"
#include "scenes/syspages.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"
#include "tests/support/hookscope.h"

namespace configtest {

// An address in network byte order from its dotted text.
inline uint32_t ip(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

// ---- The parameter table behind the hooks ----

struct TABLEROW {
  // The texts are borrowed pointers, never copied or freed here; string literals outlive both the
  // table and the lock.
  const char* description;
  const char* typetext;
  int type;
  uint32_t flags;
  int section;
  // Handed out by getparm as the row's variable. Only the three address rows have one; it tells
  // them apart, since they share type 8.
  const void* option;
  // An address row keeps its 32-bit network-order address here as a plain number, which a double
  // holds exactly.
  double value;
};

// Guards the table. The mutex is not recursive and each of the three hooks takes it, so code
// holding it must not call them.
inline std::mutex tablelock;
inline std::vector<TABLEROW> table;

// Returns the row count for whatever row is asked, so a call with row -1 just learns the size.
// Outside the table the outputs stay untouched; inside it, each null output is skipped and value
// needs room for 256 bytes.
inline int parminfo(int row, const char** description, const char** typetext, char* value) {
  std::lock_guard<std::mutex> hold(tablelock);
  const int count = int(table.size());
  if (row < 0 || row >= count) return count;
  const TABLEROW& r = table[size_t(row)];
  if (description != nullptr) *description = r.description;
  if (typetext != nullptr) *typetext = r.typetext;
  if (value != nullptr) {
    if (r.type == 8) {
      in_addr a{};
      a.s_addr = static_cast<uint32_t>(static_cast<int64_t>(r.value));
      inet_ntop(AF_INET, &a, value, 256);
    } else {
      // %g drops trailing zeros, so 1.0 reads "1", the text the tests expect, and keeps six
      // significant digits.
      std::snprintf(value, 256, "%g", r.value);
    }
  }
  return count;
}

// A row outside the table gives 0.0 with the outputs untouched, which by the return value alone
// looks like a row holding 0. The limits are 0 and 0 for each row.
inline double getparm(int row, const void** value, int* type, double* minimum, double* maximum,
                      uint32_t* flags, int* page) {
  std::lock_guard<std::mutex> hold(tablelock);
  if (row < 0 || row >= int(table.size())) return 0.0;
  const TABLEROW& r = table[size_t(row)];
  if (value != nullptr) *value = r.option;
  if (type != nullptr) *type = r.type;
  if (minimum != nullptr) *minimum = 0;
  if (maximum != nullptr) *maximum = 0;
  if (flags != nullptr) *flags = r.flags;
  if (page != nullptr) *page = r.section;
  return r.value;
}

// The last argument is ignored, and so is a row outside the table. The value is stored without a
// range check, which lets tests plant bad addresses.
inline void setparm(int row, double value, int) {
  std::lock_guard<std::mutex> hold(tablelock);
  if (row >= 0 && row < int(table.size())) table[size_t(row)].value = value;
}

// Rows of sections 0 (Hardware), 2 (Engine) and 6 (Debug); flags 1 shown on consoles
// without the Zembo flag, 2 on Zembo consoles.
inline std::vector<TABLEROW> standardtable() {
  // The position is the row number the tests use: 0 to 4 are Hardware, 5 to 8 Engine, 9 Debug. A
  // row inserted in between shifts those numbers. Rows 4 and 5 have flags 0, so neither console
  // kind shows them.
  return {
      {"Comment", "Text", 9, 3, 0, nullptr, 0},
      {"Model Number~", "Choice", 6, 1, 0, nullptr, 1},
      {"Hide mouse cursor", "Switch", 4, 3, 0, nullptr, 0},
      {"Autosave time \n(minutes, if non-zero)", "Number", 1, 2, 0, nullptr, 5},
      {"Disk free space warning", "Number", 1, 0, 0, nullptr, 100},
      {" ", "", 10, 0, 2, nullptr, 0},
      {"Engine IP address \n(for \"fixed\" mode)", "IP Address", 8, 3, 2, &consoleoptions.engineip, 0},
      {"Aliased return IP address \n(if not 0.0.0.0)", "IP Address", 8, 3, 2, &consoleoptions.aliasip, 0},
      {"Chosen DAW IP address", "IP Address", 8, 3, 2, &consoleoptions.dawip, 0},
      {"One\nTwo\nThree\nFour", "Number", 1, 3, 6, nullptr, 2},
  };
}

// ---- The adapter list and the DHCP answer ----

inline std::mutex adapterlock;
inline std::vector<ADAPTERADDRESS> adapterlist;
inline std::atomic<int> adapterreads{0};
// Tests set 0 for DHCP off and 1 for on; SetUp puts -1 back before each test.
inline std::atomic<int> dhcpanswer{-1};
// Counted so that tests can prove when the page asks for the DHCP flag and when it doesn't.
// Atomic, like the other counters, because pages are drawn from several threads.
inline std::atomic<int> dhcpasks{0};

inline ADAPTERADDRESS adapter(const char* name, const char* address, const char* mask = "255.255.255.0",
                              const char* gateway = "0.0.0.0", bool loopback = false) {
  // Fields not set below, such as dhcp and running, keep the struct's own initial values.
  ADAPTERADDRESS a;
  std::strncpy(a.name, name, sizeof a.name - 1);
  a.address = ip(address);
  a.mask = ip(mask);
  a.gateway = ip(gateway);
  a.loopback = loopback;
  return a;
}

inline void setadapters(std::vector<ADAPTERADDRESS> list) {
  std::lock_guard<std::mutex> hold(adapterlock);
  adapterlist = std::move(list);
}

// Copies the list under the lock, so the caller owns its copy and a later setadapters can't change
// it midway.
inline bool fakeadapters(std::vector<ADAPTERADDRESS>& list) {
  adapterreads++;
  std::lock_guard<std::mutex> hold(adapterlock);
  list = adapterlist;
  return true;
}

inline int fakedhcp(const ADAPTERADDRESS&) {
  dhcpasks++;
  return dhcpanswer.load();
}

// Label views with each letter, room for 60 characters.
inline std::string lettered(const char* object, const char* letters) {
  // "KDIMG" yields five labels in one object, with options K, D, I, M and G; label() and shown()
  // find each by its letter.
  std::string text = std::string("    OBJECT ") + object + " {\n";
  for (const char* l = letters; *l != 0; l++) {
    text += std::string("     WIDGET ( class=LABEL x=0 y=0 id=\"\" font=\"C:60\" option=") + *l + " )\n";
  }
  return text + "    }\n";
}

// VALUE serves both pages: the parameter tests read V and W, the network tests D, I, M, G and X.
// DESCR has three objects, which is why a fourth description line has nowhere to appear.
inline std::string console() {
  return std::string(R"(
HIERARCHY {
  SECTION SYSPAGE {
    OBJECT BACK ( range=3 )
    OBJECT UP ( range=3 )
    OBJECT DOWN ( range=3 )
  }
  SECTION SELECT {
    SECTION LABELS {
      OBJECT ACTIVE ( count=3 )
      OBJECT OTHER ( count=1 )
    }
  }
  SECTION CONFIGPAGE {
    OBJECT TITLE
    OBJECT DESCR ( count=3 )
    OBJECT NAME
    OBJECT VALUE
    OBJECT TYPE
    OBJECT RESET
  }
}
VIEW ( name=config id=1 class=CHILDW format=F addr=30 x=0 y=0 w=10 h=10 ) {
  SECTION SYSPAGE {
    OBJECT BACK {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
    OBJECT UP {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
    OBJECT DOWN {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
  }
  SECTION SELECT {
    SECTION LABELS {
      OBJECT ACTIVE {
        WIDGET ( class=LABEL x=0 y=0 id="" font="C:20" )
      }
)") + lettered("OTHER", "C") + R"(
    }
  }
  SECTION CONFIGPAGE {
    OBJECT TITLE {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
    OBJECT DESCR {
      WIDGET ( class=LABEL x=0 y=0 id="" font="C:60" )
    }
    OBJECT TYPE {
      WIDGET ( class=LABEL x=0 y=0 id="" font="C:60" )
    }
    OBJECT RESET {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
)" + lettered("NAME", "KDIMG") + lettered("VALUE", "VWDIMGX") + R"(
  }
}
)";
}

class CONFIGTREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    plat::setdebugsink([](const char*) {});
    {
      // The block frees the lock before the core starts, as the hooks take it themselves.
      std::lock_guard<std::mutex> hold(tablelock);
      table = standardtable();
    }
    hooks.parminfo = parminfo;
    hooks.getparm = getparm;
    hooks.setparm = setparm;
    shellscope.install(hooks);
    // eth1 has a gateway of its own, so a gateway read from it differs from the empty 0.0.0.0.
    setadapters({adapter("lo", "127.0.0.1", "255.0.0.0", "0.0.0.0", true),
                 adapter("eth0", "10.10.0.2", "255.255.0.0"),
                 adapter("eth1", "192.168.1.77", "255.255.255.0", "192.168.1.1")});
    adapterreads = 0;
    dhcpanswer = -1;
    dhcpasks = 0;
    // Saved whole, because a test may put in its own adapter hook, as the threaded page test does.
    savedlinks = linkhooks;
    linkhooks.adapters = fakeadapters;
    linkhooks.dhcpquery = fakedhcp;
    // Saved because a test may move the panel network to other addresses.
    savednet = panelnet.net.load();
    savedmask = panelnet.mask.load();
    thecore = &core;
    core.init();
    installsyspages(core);
    // A failed build leaves SetUp here, and the test body is then not run.
    ASSERT_TRUE(buildconsole(core, console()));
    core.running = 1;
    core.networkusable.store(1);
  }
  void TearDown() override {
    linkhooks = savedlinks;
    panelnet.net.store(savednet);
    panelnet.mask.store(savedmask);
    FRESHSTATE::TearDown();
  }

  AOBJECT* object(const char* path, int i1 = 0) { return fixtureobject(core, path, i1, 0, 0); }
  // The label of the object's label view with the option letter (0: its first label view).
  std::string label(const char* path, int i1 = 0, char letter = 0) {
    AOBJECT* o = object(path, i1);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      auto* l = dynamic_cast<SUBOBJECT_VIEW_LABEL*>(b);
      if (l == nullptr) continue;
      const char* option = b->item != nullptr ? b->item->text(ATTR_OPTION) : nullptr;
      if (letter == 0 || (option != nullptr && std::strchr(option, letter) != nullptr))
        return l->label != nullptr ? l->label : "";
    }
    return "<none>";
  }
  // The display state of the object's first view; -1 without one.
  int viewstate(const char* path, int i1 = 0) {
    AOBJECT* o = object(path, i1);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      if (auto* v = dynamic_cast<SUBOBJECT_VIEW*>(b)) return v->viewstate;
    }
    return -1;
  }
  // The last show of the view with the letter (0: the first view): 1 shown, 0 hidden, -1
  // never told, -2 no such view.
  int shown(const char* path, char letter = 0) {
    AOBJECT* o = object(path);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      // Buttons and text views keep their widget in different classes, so both are tried; a view
      // of neither kind is passed over.
      const VIEWOBJECT* widget = nullptr;
      if (auto* button = dynamic_cast<SUBOBJECT_VIEW_BUTTON*>(b)) widget = button->widget.get();
      if (auto* text = dynamic_cast<SUBOBJECT_VIEWTEXTLIKE*>(b)) widget = text->widget.get();
      if (widget == nullptr) continue;
      const char* option = b->item != nullptr ? b->item->text(ATTR_OPTION) : nullptr;
      if (letter != 0 && (option == nullptr || std::strchr(option, letter) == nullptr)) continue;
      const VIEWRECORD* r = viewrecord(widget);
      return r != nullptr ? r->visible() : -2;
    }
    return -2;
  }

  // Declared before shellscope, so it is destroyed after it.
  SHELLHOOKS hooks;
  SHELLHOOKSCOPE shellscope;  // before the core: in place until it has stopped
  LINKHOOKS savedlinks;
  uint32_t savednet = 0;
  uint32_t savedmask = 0;
  VORTHANE core;
};

}  // namespace configtest
