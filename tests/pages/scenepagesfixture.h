// A console with the transport keypad, the time-code digits and points, the set page and the
// scene pages (with label views), the page layer installed, and the working folder, drive C
// and scenes root of tests/scenes/scenefixture.h; helpers to lay out cue files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/aobject.h"
#include "core/bindview.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "objects/consolestate.h"
#include "objects/scenefiles.h"
#include "platform/debugout.h"
#include "scenes/syspages.h"
#include "tests/scenes/scenefixture.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"

namespace sceneentrytest {

// Gives the object a LABEL widget, so that label() and viewstate() find a view on it. The
// attributes, if there are some, go between the object's name and its body.
inline std::string labelled(const char* object, const char* attributes = "") {
  return std::string("  OBJECT ") + object + " " + attributes +
         " {\n   WIDGET ( class=LABEL x=0 y=0 id=\"\" font=\"C:80\" )\n  }\n";
}

inline std::string console() {
  // The hierarchy declares the objects and their ranges; the view after it adds widgets to some of
  // them. ACTSCENE and SUB have range 16777216 (2 to the 24th), so 0xFFFFFF, the blank, is their
  // highest value. CURSOR has range 5 to hold the marks 0 to 4, and SCENELIST has the six rows the
  // tests loop over.
  std::string text = R"(
HIERARCHY {
  SECTION XPORT {
    SECTION TIMECODE {
      OBJECT LED ( count=4 range=100 )
      OBJECT POINT ( count=8 range=3 )
      OBJECT LOADED ( count=4 range=100 )
      OBJECT LOCATE ( range=2 )
    }
    SECTION KEYPAD {
      OBJECT LED ( count=23 range=3 )
      OBJECT KEY ( count=23 range=2 )
    }
    SECTION CTRL {
      OBJECT LED ( count=5 range=2 )
      OBJECT KEY ( count=5 range=2 )
    }
  }
  SECTION MIX {
    SECTION CHAN ( count=2 type=3 ) {
      OBJECT ON ( range=2 )
    }
  }
  SECTION BUS {
    SECTION CHAN ( count=2 type=4 ) {
      OBJECT ON ( range=2 )
    }
  }
  SECTION DOVRASTATE {
    OBJECT SCENEMODE ( range=2 )
  }
  SECTION FILEPAGE {
    OBJECT SLOT ( count=6 range=2 )
    OBJECT DELETE ( range=2 )
    OBJECT CLONE ( range=2 )
    OBJECT RENAME ( range=2 )
  }
  SECTION SYSPAGE {
    OBJECT BACK ( range=2 )
    OBJECT CONFIRM ( range=2 )
  }
  SECTION SCENEPAGE {
    OBJECT LABEL ( range=2 )
    OBJECT EXTERNAL ( range=2 )
    OBJECT SCENECODE ( count=3 range=2 )
    OBJECT SCENENAME
    OBJECT PASTEERGO ( range=2 )
    OBJECT PASTEFADING ( count=2 range=2 )
    OBJECT PASTEFADETIME ( count=2 range=2 )
    SECTION SCENELIST ( count=6 ) {
      OBJECT ACTSCENE ( range=16777216 )
      OBJECT SUB ( range=16777216 )
      OBJECT NAME
      OBJECT CURSOR ( range=5 )
    }
    OBJECT TEXT ( count=3 )
  }
  SECTION SELECT {
    OBJECT CHNUM ( range=241 )
    SECTION LABELS {
      OBJECT ACTIVE ( count=3 )
    }
    SECTION SCENE {
      OBJECT PASTEFILTER ( count=4 range=2 )
    }
  }
}
VIEW ( name=main id=1 class=CHILDW format=F addr=2 x=0 y=0 w=10 h=10 ) {
  SECTION FILEPAGE {
)";
  // Objects whose label or view state a test reads need an entry here. Those read through value()
  // or text(), such as the SCENELIST rows, do without a view.
  text += labelled("SLOT") + labelled("DELETE") + labelled("CLONE") + labelled("RENAME");
  text += "  }\n  SECTION SYSPAGE {\n" + labelled("BACK") + labelled("CONFIRM") + "  }\n";
  text += "  SECTION SCENEPAGE {\n" + labelled("LABEL") + labelled("EXTERNAL") + "  }\n";
  text += "  SECTION SELECT {\n   SECTION LABELS {\n" + labelled("ACTIVE") + "   }\n  }\n}\n";
  return text;
}

class ENTRYTEST : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    plat::setdebugsink([](const char*) {});
    folders = std::make_unique<SCENEFOLDERS>();
    thecore = &core;
    core.init();
    installsyspages(core);
    // A console text that does not build ends SetUp here, and the test's body is then not run.
    ASSERT_TRUE(buildconsole(core, console()));
    core.running = 1;
    // Sets count from 0 here but from 1 on disk, so this is the set that cue() writes to with
    // setscenes(1).
    cs.currentset = 0;
  }
  void TearDown() override {
    FRESHSTATE::TearDown();
    // The folders are released only after the base class has done its own teardown.
    folders.reset();
  }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) { return fixtureobject(core, path, i1, i2, 0); }
  // A path that finds no object gives -999, which no test expects, so a misspelt path fails
  // instead of passing as 0. The value is read under the console lock, since other threads may be
  // changing objects.
  int32_t value(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    SCOPEDLOCK hold(core.consolelock);
    return o != nullptr ? o->getvalue() : -999;
  }
  std::string text(const char* path, int i1 = 0) {
    AOBJECT* o = object(path, i1);
    return o != nullptr ? std::string(static_cast<const char*>(o->gettext())) : "<none>";
  }
  // Takes the first view among the object's subobjects; -1 means there is no object or no view on
  // it.
  int viewstate(const char* path, int i1 = 0) {
    AOBJECT* o = object(path, i1);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next)
      if (auto* v = dynamic_cast<SUBOBJECT_VIEW*>(b)) return v->viewstate;
    return -1;
  }
  std::string label(const char* path, int i1 = 0) {
    AOBJECT* o = object(path, i1);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next)
      if (auto* l = dynamic_cast<SUBOBJECT_VIEW_LABEL*>(b)) return l->label != nullptr ? l->label : "";
    return "<none>";
  }
  // A cue file of set 1 (1-based) with a name ("" none).
  fs::path cue(uint32_t key, const std::string& name = "", const std::string& body = "[RECALL]\n") {
    // Key 1:3:4 with the name "Solo" becomes act01/scene03/cue04 Solo.ccf. The buffer takes 63
    // characters, which leaves 53 for the name before the extension is cut. Only the file is
    // written: a test that reads the list must call buildsceneindex afterwards.
    char file[64];
    snprintf(file, sizeof file, "cue%02d%s%s.ccf", scenecue(key), name.empty() ? "" : " ", name.c_str());
    char act[16], scene[16];
    snprintf(act, sizeof act, "act%02d", sceneact(key));
    snprintf(scene, sizeof scene, "scene%02d", scenescene(key));
    const fs::path path = folders->setscenes(1) / act / scene / file;
    writetext(path, body);
    return path;
  }
  // The keys are in the index's own order, so a test can check the sorting as well as the content.
  std::vector<uint32_t> keys() {
    std::vector<uint32_t> out;
    for (int i = 0; i < cs.scenecount; i++) out.push_back(cs.sceneindex[i].key);
    return out;
  }

  std::unique_ptr<SCENEFOLDERS> folders;
  VORTHANE core;
  // A reference to the global console state, not a copy: what a test sets here is what the pages
  // draw from.
  CONSOLESTATE& cs = consolestate;
};

}  // namespace sceneentrytest
