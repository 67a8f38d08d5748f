// A whole cue on the demo console: every value of every saved section is set, dumped, and
// read back into a freshly built console, which must then hold every value again.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "core/objtype.h"
#include "statefixture.h"

namespace {

constexpr uint32_t SAVEDFLAGS = OBJFLAG_RECALL | OBJFLAG_ISOLATE | OBJFLAG_ACRONYM | OBJFLAG_SETTING;

fs::path demofolder() {
  return fs::path(KVX_TEST_DATA).parent_path().parent_path().parent_path() / "consoles" / "demo";
}

// The demo console with a type on its channels (so that their [ACRONYM] state is enabled
// for recall by every recall start), recall enables of type 1, a scene record on every
// channel (a recall enables only channels that have one); its [SETTING] array is the
// demo's own (MONORV/SCROLL).
void writeconsole(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(demofolder())) {
    std::string text = readtext(entry.path());
    if (entry.path().filename() == "korvoc01.xmc") {
      // Every channel section of type 2 (the demo gives its ordinary channels type 3).
      text = std::regex_replace(text, std::regex("SECTION CHAN \\( count=NCHAN type=3 \\)"),
                                "SECTION CHAN ( count=NCHAN )");
      text = std::regex_replace(text, std::regex("SECTION CHAN \\( count="),
                                "SECTION CHAN ( type=2 count=");
      text = std::regex_replace(text, std::regex("SECTION SCENE \\{"),
                                "SECTION SCENE ( type=1 ) {");
      // Buses, aux sends and masters get their scene records too.
      text = std::regex_replace(text, std::regex("(      OBJECT METER \\( range=256 \\)\n)(    \\})"),
                                "$1      SECTION SCENE ( type=1 ) {\n        OBJECT RECALL ( range=2 value=1 )\n"
                                "        OBJECT ISOLATE ( range=2 )\n      }\n$2");
      // The mic pre-amp inputs tie the channels patched to one input together, so values
      // recalled one after another are no longer independent: the round trip leaves the
      // inputs out.
      text = std::regex_replace(text, std::regex("  SECTION INPUT \\{[^}]*\\}\n  \\}\n"), "");
    }
    std::ofstream(folder / entry.path().filename()) << text;
  }
}

// Every leaf object whose type is saved in some section, depth first.
template <class VISIT>
void eachsaved(AOBJECT* object, VISIT visit) {
  if (object->nmembers == 0) {
    if (object->parent != nullptr && (objtype(object->type).flags & SAVEDFLAGS) != 0) {
      visit(object);
    }
    return;
  }
  for (int slot = 0; slot < object->nmembers; slot++) {
    for (int i = 0; i < object->membercount[slot]; i++) eachsaved(object->members[slot][i], visit);
  }
}

std::map<std::string, int32_t> savedvalues(VORTHANE& core) {
  std::map<std::string, int32_t> values;
  eachsaved(core.rootobject, [&](AOBJECT* o) {
    char path[1024];
    core.pathname(path, sizeof path, o);
    values[path] = o->getvalue();
  });
  return values;
}

}  // namespace

TEST(RoundTrip, ACueOfTheDemoConsoleReadsBackEveryValue) {
  SCRATCHDIR dir;
  writeconsole(dir.path);
  std::string cue;
  std::map<std::string, int32_t> stored;
  {
    CONSOLE a;
    ASSERT_TRUE(a.buildfolder(dir.path));
    int k = 0;
    eachsaved(a.core->rootobject, [&](AOBJECT* o) {
      k++;
      const int32_t v = o->range > 1 ? (k * 37 + 1) % o->range : k;
      o->change(v, SRC_UI);
    });
    stored = savedvalues(*a.core);
    ASSERT_GT(stored.size(), 100u);
    bool sections[4] = {};
    int n = 0;
    for (uint32_t mask : {OBJFLAG_RECALL, OBJFLAG_ISOLATE, OBJFLAG_SETTING, OBJFLAG_ACRONYM}) {
      const std::string lines = a.dump(static_cast<int>(mask));
      sections[n++] = !lines.empty();
      cue += std::string(mask == OBJFLAG_RECALL    ? "[RECALL]\n"
                         : mask == OBJFLAG_ISOLATE ? "[ISOLATE]\n"
                         : mask == OBJFLAG_SETTING ? "[SETTING]\n"
                                                   : "[ACRONYM]\n") +
             lines;
    }
    for (bool written : sections) EXPECT_TRUE(written) << cue;
  }
  CONSOLE b;
  ASSERT_TRUE(b.buildfolder(dir.path));
  ASSERT_TRUE(b.readsettings(cue));
  b.applyqueued();
  const std::map<std::string, int32_t> readback = savedvalues(*b.core);
  for (const auto& [path, value] : stored) {
    const auto found = readback.find(path);
    ASSERT_NE(found, readback.end()) << path;
    EXPECT_EQ(found->second, value) << path;
  }
}
