// Shared pieces of the panel link tests: a small console with panel inputs and outputs, the
// fixture that builds it on loopback settings (panel network 127.10, broadcast
// 127.255.255.255, sockets bound to 127.0.0.1, a free port offset of its own), an injected
// clock, and the capture of the trace and of the debug window's lines.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/shellhooks.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "links/linkhooks.h"
#include "links/linkroles.h"
#include "links/network.h"
#include "platform/debugout.h"
#include "platform/namedmutex.h"
#include "tests/net/nettestutil.h"
#include "config/comperr.h"
#include "tests/support/consoletree.h"
#include "tests/support/linesource.h"
#include "tests/support/freshstate.h"
#include "tests/support/hookscope.h"

namespace paneltest {

// The console: NSTRIPS ordinary channels and recorder strips (one section), two work strips,
// the panels with their ACTIVE items, and the panel bindings:
//   group 1 unit 3: ORV/CHAN/LEVEL in at 20 + strip (offset 5, factor 0: raw as it is),
//                   WORK/CHAN/LEVEL in at 160 + strip (factor 0.5, offset 5),
//                   HKIXPANEL version report in at 0xFF00,
//                   ORV/CHAN/FADEUP out at 200 + strip, FADEDN out at 300 + strip,
//                   ORV/CHAN/OVERLOAD out at 500 + strip (companions p1 = 1000, p2 = -600)
//   group 2 unit 0: WORK/CHAN/SELNO in at 100 + strip (every unit of group 2 feeds it)
//   group 3 unit 0: ORV/CHAN/GROUP out at 400 + strip (the unit of group 3 last alive)
//   group 5:        each panel's ACTIVE/STATE: HKIXPANEL 5.1 in at 0 (the alive message)
//                   and out at 1; HKILPANEL 5.2, MONLOWER 5.3, XPORT 5.4, ANCIL/LOWER 5.5,
//                   POSTPANEL 5.6, FADERPANEL 5.8 out at 1; WORK/CHAN/LEVEL 5.7 out at 10 +
//                   strip ("YL": 0 while the strip's XPAN stands at its top)
//   group 1 unit 3 also: SELECT/CHNUM's text display at 2 (p1 1, p2 8)
inline std::string panelconsole(int strips) {
  return "#define NSTRIPS " + std::to_string(strips) + "\n" + R"(
MAPPINGS {
  TABLE HALVES ( count=4 ) {
    DATA "0, 0.75, 1.5, -2.5"
  }
}
HIERARCHY {
  SECTION WORK {
    SECTION CHAN ( count=2 ) {
      OBJECT SELTYPE ( range=9 value=8 )
      OBJECT SELNO ( range=65536 )
      OBJECT LEVEL ( range=1024 )
      OBJECT XPAN ( range=101 )
    }
  }
  SECTION MIX {
    SECTION CHAN ( count=NSTRIPS ) {
      OBJECT SEL ( range=2 )
      OBJECT INUSE ( range=2 value=1 )
      OBJECT RELIND ( range=2 )
      OBJECT CURRENT ( range=2 )
      OBJECT LOCKED ( range=2 )
      OBJECT MEMSTATE ( range=4 )
      OBJECT ON ( range=2 )
      OBJECT LEVEL ( range=1024 )
    }
  }
  SECTION ORV ( count=1 ) {
    SECTION CHAN ( count=NSTRIPS ) {
      OBJECT SEL ( range=2 )
      OBJECT LEVEL ( range=65536 )
      OBJECT FADEUP ( range=256 )
      OBJECT FADEDN ( range=256 )
      OBJECT GROUP ( range=256 )
      OBJECT OVERLOAD ( range=2 )
    }
  }
  SECTION SELECT {
    OBJECT CHNUM ( range=240 )
  }
  SECTION HKIXPANEL {
    SECTION ACTIVE ( count=1 ) {
      OBJECT STATE ( range=2 )
      OBJECT VERSION ( count=1 range=65536 )
    }
  }
  SECTION HKILPANEL {
    SECTION ACTIVE ( count=1 ) {
      OBJECT STATE ( range=2 )
    }
  }
  SECTION FADERPANEL {
    SECTION ACTIVE ( count=1 ) {
      OBJECT STATE ( range=2 )
    }
  }
  SECTION MONLOWER {
    SECTION ACTIVE {
      OBJECT STATE ( range=2 )
    }
    OBJECT ALL ( count=2 range=2 )
  }
  SECTION XPORT {
    SECTION ACTIVE {
      OBJECT STATE ( range=2 )
    }
  }
  SECTION ANCIL {
    SECTION LOWER {
      SECTION ACTIVE {
        OBJECT STATE ( range=2 )
      }
    }
  }
  SECTION POSTPANEL {
    SECTION ACTIVE {
      OBJECT STATE ( range=2 )
    }
  }
}
HARDWARE {
  SECTION WORK {
    SECTION CHAN {
      OBJECT SELNO {
        IN ( class=INT ip="2.0" addr=CHAN+100 )
      }
      OBJECT LEVEL {
        IN ( class=INT ip="1.3" addr=CHAN+160 factor=0.5 offset=5 )
        OUT ( class=INT ip="5.7" addr=CHAN+10 format="YL" )
      }
    }
  }
  SECTION ORV {
    SECTION CHAN {
      OBJECT LEVEL {
        IN ( class=INT ip="1.3" addr=CHAN+20 offset=5 )
      }
      OBJECT FADEUP {
        OUT ( class=INT ip="1.3" addr=CHAN+200 )
      }
      OBJECT FADEDN {
        OUT ( class=INT ip="1.3" addr=CHAN+300 )
      }
      OBJECT GROUP {
        OUT ( class=INT ip="3.0" addr=CHAN+400 )
      }
      OBJECT OVERLOAD {
        OUT ( class=INT ip="1.3" addr=CHAN+500 p1=1000 p2=-600 )
      }
    }
  }
  SECTION SELECT {
    OBJECT CHNUM {
      OUT ( class=TEXT ip="1.3" addr=2 id="0123456789ABCDEF" p1=1 p2=8 )
    }
  }
  SECTION HKIXPANEL {
    SECTION ACTIVE {
      OBJECT STATE {
        IN ( class=INT ip="5.1" addr=0 )
        OUT ( class=INT ip="5.1" addr=1 )
      }
      OBJECT VERSION {
        IN ( class=INT ip="1.3" addr=65280 )
      }
    }
  }
  SECTION HKILPANEL {
    SECTION ACTIVE {
      OBJECT STATE {
        OUT ( class=INT ip="5.2" addr=1 )
      }
    }
  }
  SECTION FADERPANEL {
    SECTION ACTIVE {
      OBJECT STATE {
        OUT ( class=INT ip="5.8" addr=1 )
      }
    }
  }
  SECTION MONLOWER {
    SECTION ACTIVE {
      OBJECT STATE {
        OUT ( class=INT ip="5.3" addr=1 )
      }
    }
  }
  SECTION XPORT {
    SECTION ACTIVE {
      OBJECT STATE {
        OUT ( class=INT ip="5.4" addr=1 )
      }
    }
  }
  SECTION ANCIL {
    SECTION LOWER {
      SECTION ACTIVE {
        OBJECT STATE {
          OUT ( class=INT ip="5.5" addr=1 )
        }
      }
    }
  }
  SECTION POSTPANEL {
    SECTION ACTIVE {
      OBJECT STATE {
        OUT ( class=INT ip="5.6" addr=1 )
      }
    }
  }
}
)";
}

// The injected clock of the links (performance-counter ticks).
inline std::atomic<int64_t> fakenow{0};
inline int64_t fakeclock() { return fakenow.load(); }
inline int64_t seconds(double s) { return int64_t(s * double(perffrequency)); }

// IPv4 address in network byte order.
inline uint32_t address(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

// Lines of the on-screen debug window, every category shown.
inline std::mutex debuglock;
inline std::vector<std::pair<int, std::string>> debuglines;
inline int showncategory = -1;

class PANELFIXTURE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    char pattern[] = "/tmp/kvxpanel-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("KVX_REGISTRY_ROOT", (folder + "/registry").c_str(), 1);
    setenv("KVX_NET_BINDADDR", "127.0.0.1", 1);
    setenv("KVX_NET_BROADCAST", "127.255.255.255", 1);
    setenv("KVX_NET_PANELNET", "127.10", 1);
    setenv("KVX_SHUTDOWN_COMMAND", "true", 1);
    offset = testports::claim();
    setenv("KVX_NET_PORTOFFSET", std::to_string(offset).c_str(), 1);
    tracemask = 1;
    nettest::tracecapture.emplace();
    linkhooks = LINKHOOKS{};
    fakenow = seconds(1000);
    linkhooks.clock = fakeclock;
    loadpanelnet();
    {
      std::lock_guard<std::mutex> g(debuglock);
      debuglines.clear();
    }
  }
  void TearDown() override {
    if (core) {
      core->closing.store(1);
      core->stopthreads();
    }
    setinstancemutex(nullptr);
    core.reset();
    nettest::tracecapture.reset();
    mutex.release();
    linkhooks = LINKHOOKS{};
    FRESHSTATE::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // Builds the console on a new core. network: the links' start and bodies are installed
  // and this instance is the active one, so the start opens the sockets and starts the
  // panel threads; otherwise no thread of the links runs. mediasense: init starts "Network
  // Monitor" and "Disable Media Sense" (as without "-pab").
  VORTHANE& build(const std::string& text, bool network, bool mediasense = false) {
    makecore(network, mediasense);
    // Compiled and started once: a second resolve would enter the panel inputs twice.
    LINESOURCE source(text);
    try {
      core->parse(source);
      core->start();
    } catch (PROTOCOMPERR code) {
      ADD_FAILURE() << "compile error " << code;
    }
    EXPECT_NE(core->rootobject, nullptr);
    // The resolve queued every output once; the tests start from an empty queue.
    while (core->queues.hwqueue.pop() != nullptr) {
    }
    return *core;
  }
  // The same with the description files of a folder (ending in '/'), as the program reads
  // them.
  VORTHANE& buildfolder(const std::string& path, bool network) {
    makecore(network, false);
    configfolder = path;
    EXPECT_TRUE(buildconsolefolder(*core, configfolder));
    // The resolve queued every output once; the tests start from an empty queue.
    while (core->queues.hwqueue.pop() != nullptr) {
    }
    return *core;
  }

  void makecore(bool network, bool mediasense) {
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = mediasense;
    if (network) {
      installlinks(core->corethreads.roles);
      EXPECT_TRUE(mutex.take("tesk-instance"));
      setinstancemutex(&mutex);
    }
    core->init();
  }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    return fixtureobject(*core, path, i1, i2, 0);
  }

  // Shows every debug window category in debuglines.
  void capturedebug() {
    SHELLHOOKS hooks;
    hooks.readdebugwindow = [](DEBUGVIEW* view) {
      view->shown = view->enabled = true;
      view->category = showncategory;
      return true;
    };
    hooks.debugaddline = [](int category, const char* text) {
      std::lock_guard<std::mutex> g(debuglock);
      debuglines.emplace_back(category, text);
    };
    shellscope.install(hooks);
  }
  static bool debugged(int category, const std::string& text) {
    std::lock_guard<std::mutex> g(debuglock);
    for (const auto& [c, t] : debuglines)
      if (c == category && t == text) return true;
    return false;
  }

  uint16_t port(int fixed) const { return uint16_t(fixed + offset); }
  std::string folder;
  std::string configfolder;
  int offset = 0;
  // Before the core: the records stay in place until it has stopped.
  SHELLHOOKSCOPE shellscope;
  OUTSIDEHOOKSCOPE outsidescope;
  std::unique_ptr<VORTHANE> core;
  plat::NAMEDMUTEX mutex;
};

}  // namespace paneltest
