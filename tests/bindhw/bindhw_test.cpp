// Binding of the panel, GPIO, engine, device and link sub-objects, driven through the core's
// compile, start and resolve of small descriptions: the unit address and control of panel
// bindings, the panel input map, GPIO channels and bits, the engine and link fields and the
// mic/pre engine paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "config/treeitem.h"
#include "config/valuetable.h"
#include "core/bindengine.h"
#include "core/bindhw.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"

namespace {

// Returned by run when nothing was thrown, so it must stay different from each COMPERR code the
// tests expect.
constexpr int OK = -1;

// Sets an environment value for the life of the guard (null: unset).
class ENVGUARD {
 public:
  // The old value is copied into a string, because a later setenv or unsetenv may invalidate the
  // pointer from getenv. The name itself is kept only as a pointer, so callers pass a literal or
  // something that outlives the guard.
  ENVGUARD(const char* name, const char* value) : name(name) {
    if (const char* old = std::getenv(name)) saved = old, had = true;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  // The flag separates a variable that was unset from one that was set to an empty text; only the
  // latter is written back.
  ~ENVGUARD() {
    if (had) setenv(name, saved.c_str(), 1); else unsetenv(name);
  }

 private:
  const char* name;
  std::string saved;
  bool had = false;
};

// A hierarchy of three ordinary channels, a fader and a switch in each, and the selected
// channel section's switch, with a table; the bindings text follows it.
constexpr const char* HIERARCHY =
    "HIERARCHY {\n"
    " SECTION MIX {\n"
    "  SECTION CHAN ( count=3 ) {\n"
    "   OBJECT LEVEL\n"
    "   OBJECT ON\n"
    "  }\n"
    " }\n"
    " SECTION SELECT {\n"
    "  OBJECT ON\n"
    " }\n"
    "}\n"
    "MAPPINGS {\n"
    " TABLE GAIN ( count=3 ) {\n"
    "  DATA 1,2,3\n"
    " }\n"
    "}\n";

// Each test starts with one initialised core that is also the global thecore. Call run once per
// core: a test that goes through a table of cases calls renew before each, as definitions from the
// previous case would otherwise still be there.
class BindTest : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    renew();
  }
  void TearDown() override {
    owned.reset();
    FRESHSTATE::TearDown();
  }
  // A fresh core in use, for one more case of a table.
  void renew() {
    // The old core is destroyed first. Assigning the new one directly would construct it while the
    // old one was still alive, since make_unique runs before the assignment releases anything.
    owned.reset();
    owned = std::make_unique<VORTHANE>();
    // The global is set before init, so code reached from init that uses thecore sees the new
    // core.
    core = thecore = owned.get();
    core->init();
  }

  // Compiles the hierarchy and the bindings text, builds and resolves the tree: the error
  // code or OK.
  int run(const std::string& bindings) {
    // Each text starts with HIERARCHY, so the bindings can name its sections, objects and the
    // table GAIN. Only a PROTOCOMPERR becomes a return value; any other exception leaves run and
    // fails the test.
    LINESOURCE source(std::string(HIERARCHY) + bindings);
    try {
      core->parse(source);
      // The start's steps up to the resolve of the tree, which binds every binding.
      buildtables(*core);
      core->expand();
      core->rootitem->buildacronyms();
      core->hierarchyready = 1;
      // A text without a hierarchy yields no root, and the resolve below would dereference null.
      if (core->rootobject == nullptr) return COMPERR_NOHIERARCHY;
      core->rootobject->resolve();
    } catch (PROTOCOMPERR code) {
      return code;
    }
    return OK;
  }

  // Paths are short forms: "S" is the SELECT section, "SO" its switch, and "Mc2F" and "Mc2O" are
  // the fader and switch of channel 2, counted from 0.
  AOBJECT* object(const char* path) { return core->findpath(path); }
  // The bindings of an object in list order.
  static std::vector<SUBOBJECT*> bindings(AOBJECT* o) {
    // A null object gives an empty list, so a wrong path shows up as a size mismatch and not as a
    // crash.
    std::vector<SUBOBJECT*> list;
    for (SUBOBJECT* s = o ? o->subobjects : nullptr; s != nullptr; s = s->next) {
      list.push_back(s);
    }
    return list;
  }
  // Looks at the first binding only and does not search. Null means that the object has no
  // bindings or that the first is of another kind, so tests assert the result before using it.
  template <class T>
  T* first(const char* path) {
    std::vector<SUBOBJECT*> list = bindings(object(path));
    return list.empty() ? nullptr : dynamic_cast<T*>(list[0]);
  }

  std::unique_ptr<VORTHANE> owned;
  VORTHANE* core = nullptr;  // the core in use (owned)
};

// Puts the items on the switch of SELECT, which exists once. They are therefore bound once and
// found at "SO", whereas items under CHAN are bound in each of the three channels.
std::string hardware(const std::string& items) {
  return "HARDWARE {\n SECTION SELECT {\n  OBJECT ON {\n" + items + "  }\n }\n}\n";
}
// The same place as in hardware, but in the section that takes engine and device items.
std::string connection(const std::string& items) {
  return "CONNECTION {\n SECTION SELECT {\n  OBJECT ON {\n" + items + "  }\n }\n}\n";
}

// The octets are promoted to int, so to_string prints 10 as "10" and not as a character.
std::string dotted(const uint8_t* a) {
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
         std::to_string(a[3]);
}

// The process's registry and runtime folders in a temporary folder of the test's own.
class FOLDERS : public ::testing::Environment {
 public:
  void SetUp() override {
    // Must be a writable array, because mkdtemp replaces the X characters in place with the name
    // it created.
    char pattern[] = "/tmp/kvx-bindhw-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    setenv("KVX_REGISTRY_ROOT", folder.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

 private:
  std::string folder;
};
// The variable exists only to make the registration run during static initialisation, before the
// tests start. GoogleTest takes ownership of the environment and deletes it, so it must not be
// freed here.
const auto* folders = ::testing::AddGlobalTestEnvironment(new FOLDERS);

}  // namespace

// ---- Panel addresses ----

TEST_F(BindTest, PanelAddressesFromIpAndIplow) {
  // With the setting unset the network prefix is 10.10, which the expected addresses rely on
  // whatever the caller's environment holds.
  ENVGUARD net("KVX_NET_PANELNET", nullptr);
  // A short ip fills in the octets after the prefix, and iplow is added to the last one: "3.5"
  // with 2 gives 10.10.3.7. The third octet is the group and the fourth the unit, which is taken
  // modulo 32, so 32 files under 0 and 255 under 31. In the overflow row 254+4 is 258, which keeps
  // 2. The control holds 16 bits, so addr 65537 becomes 1.
  struct CASE {
    const char* attributes;
    int error;
    const char* address;
    int control;
    int group, unit;  // where the panel input map files it
  } cases[] = {
      {"ip=\"3.5\" iplow=2 addr=7", OK, "10.10.3.7", 7, 3, 7},
      {"ip=\"10.10.3.5\" addr=7", OK, "10.10.3.5", 7, 3, 5},
      {"ip=\"3\" addr=7", OK, "10.10.3.0", 7, 3, 0},
      {"ip=\"3.x\" addr=7", OK, "10.10.3.0", 7, 3, 0},  // a segment that is no number is 0
      {"ip=\"3.5\" addr=65537", OK, "10.10.3.5", 1, 3, 5},
      {"ip=\"1.2.3.4.5\" addr=7", COMPERR_ILLEGALVALUE, nullptr, 0, 0, 0},
      {"ip=\"1.2.3.4.\" addr=7", COMPERR_ILLEGALVALUE, nullptr, 0, 0, 0},
      // Group and unit beyond the map fold onto it; octets keep their low eight bits.
      {"ip=\"19.5\" addr=7", OK, "10.10.19.5", 7, 3, 5},
      {"ip=\"3.32\" addr=7", OK, "10.10.3.32", 7, 3, 0},
      {"ip=\"3.30\" iplow=2 addr=7", OK, "10.10.3.32", 7, 3, 0},
      {"ip=\"3.254\" iplow=4 addr=7", OK, "10.10.3.2", 7, 3, 2},
      {"ip=\"10.10.259.5\" addr=7", OK, "10.10.3.5", 7, 3, 5},
      {"ip=\"10.10.3.-1\" addr=7", OK, "10.10.3.255", 7, 3, 31},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.attributes);
    // A new core keeps the input map free of the previous case's entries; several cases share
    // group 3, unit 5 and control 7 and would be reported as duplicates.
    renew();
    const int error = run(hardware(std::string("   IN ( class=INT ") + c.attributes + " )\n"));
    ASSERT_EQ(error, c.error);
    // Refused cases have a null address and no binding to look at.
    if (error != OK) continue;
    auto* in = first<SUBOBJECT_HWIN_INT>("SO");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(dotted(in->address), c.address);
    EXPECT_EQ(in->control, c.control);
    // Found by the folded group and unit but the full control number, and it must be the very
    // binding in the object's list.
    EXPECT_EQ(core->hwinmap.find(c.group, c.unit, c.control), in);
    const HWINWINDOW& w = core->hwinmap.window(c.group, c.unit);
    // Controls 7 and 1 both lie in the lowest step, so the window starts at 0 and is one step
    // long.
    EXPECT_EQ(w.first, 0);
    EXPECT_EQ(w.count, HWINWINDOW::STEP);
  }
}

TEST_F(BindTest, PanelNetworkPrefixIsASetting) {
  // Two octets replace 10.10, while the ip and iplow parts are worked out as before: 3, then 5+2.
  ENVGUARD net("KVX_NET_PANELNET", "127.10");
  ASSERT_EQ(run(hardware("   OUT ( class=INT ip=\"3.5\" iplow=2 addr=9 )\n")), OK);
  auto* out = first<SUBOBJECT_HWOUT_INT>("SO");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(dotted(out->address), "127.10.3.7");
}

TEST_F(BindTest, PanelOutputFields) {
  // The second item is dropped by its condition, so the text binding moves up to index 1 of the
  // list.
  ASSERT_EQ(run(hardware("   OUT ( class=INT ip=\"1.2\" addr=3 range=5 offset=0.5 factor=2.5 "
                         "table=GAIN table2=GAIN p1=7 p2=-3 )\n"
                         "   OUT ( class=INT ip=\"1.2\" addr=4 cond=0 )\n"
                         "   OUT ( class=TEXT ip=\"1.3\" addr=4 id=\"Hello\" p1=2.9 p2=1 )\n")),
            OK);
  std::vector<SUBOBJECT*> list = bindings(object("SO"));
  ASSERT_EQ(list.size(), 2u);  // the one with cond 0 is dropped
  auto* out = dynamic_cast<SUBOBJECT_HWOUT_INT*>(list[0]);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->range, 5);
  EXPECT_DOUBLE_EQ(out->offset, 0.5);
  EXPECT_DOUBLE_EQ(out->factor, 2.5);
  ASSERT_NE(out->table, nullptr);
  // Both attributes name GAIN and must lead to the one table object, not to two copies of it.
  EXPECT_EQ(out->table, out->table2);
  EXPECT_EQ(out->p1, 7);
  EXPECT_EQ(out->p2, -3);
  auto* text = dynamic_cast<SUBOBJECT_HWOUT_TEXT*>(list[1]);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->text, "Hello");
  // Five characters and the terminating zero.
  EXPECT_EQ(text->textsize, 6);
  // The fraction of 2.9 is cut off. In a text output p2 does not land in a field of that name but
  // in attribute.
  EXPECT_EQ(text->p1, 2);
  EXPECT_EQ(text->attribute, 1);
  EXPECT_EQ(dotted(text->address), "10.10.1.3");
}

TEST_F(BindTest, UnknownTableIsAnUndefinedItem) {
  // A misspelt table stops the whole run; the output is not quietly bound with a null table.
  EXPECT_EQ(run(hardware("   OUT ( class=INT ip=\"1.2\" addr=3 table=NOSUCH )\n")),
            COMPERR_UNDEFINED);
}

// ---- The panel input map ----

TEST(Hwinmap, WindowsGrowDownAndUpInSteps) {
  // Windows are made of steps of 4096. Control 5000 opens 4096 to 8191; 100 extends it down to 0,
  // giving 8192 entries; 9000 extends it up to 12287; 4095 already lies inside, so nothing
  // changes.
  HWINMAP map;
  SUBOBJECT_HWIN_INT in[4];
  const int controls[] = {5000, 100, 9000, 4095};
  for (int i = 0; i < 4; i++) {
    // Octets 2 and 3 are what the map files an input under, as group 3 and unit 5; the other two
    // play no part here.
    in[i].address[2] = 3;
    in[i].address[3] = 5;
    in[i].control = static_cast<uint16_t>(controls[i]);
  }
  struct {
    int first, count;
  } after[] = {{4096, 4096}, {0, 8192}, {0, 12288}, {0, 12288}};
  for (int i = 0; i < 4; i++) {
    // Growing downwards shifts the start of the window, so inputs entered before must still be
    // found at their own control. This is why all of them are looked up again after every entry.
    map.enter(&in[i]);
    EXPECT_EQ(map.window(3, 5).first, after[i].first) << i;
    EXPECT_EQ(map.window(3, 5).count, after[i].count) << i;
    // Every input entered so far is still found at its control, nothing else is.
    for (int j = 0; j <= i; j++) EXPECT_EQ(map.find(3, 5, controls[j]), &in[j]);
  }
  // Control 101 lies inside the window but is empty, 20000 lies past its end at 12288, and unit 6
  // has no window. All three give null.
  EXPECT_EQ(map.find(3, 5, 101), nullptr);
  EXPECT_EQ(map.find(3, 5, 20000), nullptr);
  EXPECT_EQ(map.find(3, 6, 100), nullptr);
  EXPECT_EQ(map.find(19, 5, 100), &in[1]);  // group 19 is group 3
  // Looking up a control on unit 6 must not have opened a window there.
  EXPECT_EQ(map.window(3, 6).count, 0);
}

// The same control clashes only within one unit: b has the address of a, while c differs in its
// last octet.
TEST(Hwinmap, DuplicateControlOnOneUnit) {
  HWINMAP map;
  SUBOBJECT_HWIN_INT a, b, c;
  for (SUBOBJECT_HWIN_INT* in : {&a, &b, &c}) {
    in->address[2] = 3;
    in->address[3] = 5;
    in->control = 7;
  }
  c.address[3] = 6;
  map.enter(&a);
  try {
    map.enter(&b);
    // Reached only if the second entry was accepted. The explicit try is there because the value
    // of the thrown code matters, which EXPECT_THROW does not check.
    ADD_FAILURE() << "no error";
  } catch (PROTOCOMPERR code) {
    EXPECT_EQ(code, COMPERR_DUPLICATEHW);
  }
  // The refused entry must leave the first input in place.
  EXPECT_EQ(map.find(3, 5, 7), &a);
  EXPECT_NO_THROW(map.enter(&c));
  EXPECT_EQ(map.find(3, 6, 7), &c);
}

TEST_F(BindTest, InputsOfAllChannelsOnOneControlAreDuplicates) {
  // The binding is copied into each of the three channels, all on one address.
  EXPECT_EQ(run("HARDWARE {\n SECTION MIX {\n  SECTION CHAN {\n   OBJECT ON {\n"
                "    IN ( class=INT ip=\"3.5\" addr=7 )\n   }\n  }\n }\n}\n"),
            COMPERR_DUPLICATEHW);
}

TEST_F(BindTest, InputsOfEachChannelOnItsOwnUnit) {
  ASSERT_EQ(run("HARDWARE {\n SECTION MIX {\n  SECTION CHAN {\n   OBJECT ON {\n"
                "    IN ( class=INT ip=\"3.5\" iplow=CHAN addr=7 factor=0.5 offset=1 )\n"
                "   }\n  }\n }\n}\n"),
            OK)
      << "the channel index names the unit";
  // The expression iplow=CHAN is evaluated for each copy of the binding, so channels 0, 1 and 2
  // land on units 5, 6 and 7 and control 7 can be used three times.
  for (int j = 0; j < 3; j++) {
    const std::string path = "Mc" + std::to_string(j) + "O";
    auto* in = first<SUBOBJECT_HWIN_INT>(path.c_str());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(core->hwinmap.find(3, 5 + j, 7), in);
    EXPECT_DOUBLE_EQ(in->factor, 0.5);
    EXPECT_DOUBLE_EQ(in->offset, 1.0);
  }
}

// ---- GPIO channels and bits ----

namespace {

// Channels on the selected channel section, bits on its switch (bound after the section).
std::string gpio(const std::string& channels, const std::string& bits) {
  // Bits find their channel by id, so the channel has to be bound first. That works because the
  // channels sit on the section and the bits on an object below it.
  return "GPIO {\n SECTION SELECT {\n" + channels + "  OBJECT ON {\n" + bits + "  }\n }\n}\n";
}

}  // namespace

TEST_F(BindTest, GpioChannelsAndBits) {
  ASSERT_EQ(run(gpio("  IN ( class=GPCHAN id=keys name=\"dev0\" addr=0 )\n"
                     "  OUT ( class=GPCHAN id=lamps name=\"dev1\" value=255 addr=0 )\n"
                     "  OUT ( class=GPCHAN id=dark addr=0 )\n",
                     "   IN ( class=GP id=keys addr=40 factor=2 offset=1 )\n"
                     "   IN ( class=GP id=keys addr=-2 )\n"
                     "   IN ( class=GP id=keys addr=40.9 )\n"
                     "   IN ( class=GP id=keys addr=3 cond=0 )\n"
                     "   OUT ( class=GP id=lamps addr=4 option=Toggle )\n"
                     "   OUT ( class=GP id=lamps addr=5 option=tick )\n")),
            OK);
  GPIOCHANNEL* keys = nullptr;
  GPIOCHANNEL* lamps = nullptr;
  GPIOCHANNEL* dark = nullptr;
  // The lookup returns whether the id exists and fills the pointer, so it is asserted before the
  // channels are dereferenced.
  ASSERT_TRUE(core->queues.gpiochannels.lookup("keys", keys));
  ASSERT_TRUE(core->queues.gpiochannels.lookup("lamps", lamps));
  ASSERT_TRUE(core->queues.gpiochannels.lookup("dark", dark));
  EXPECT_EQ(keys->isoutput, 0);
  EXPECT_EQ(lamps->isoutput, 1);
  // The mask of an output channel comes from "value"; the channel without one gets 0.
  EXPECT_EQ(lamps->mask, 255u);
  EXPECT_EQ(dark->mask, 0u);

  std::vector<SUBOBJECT*> chans = bindings(object("S"));
  ASSERT_EQ(chans.size(), 3u);
  // Channels are bindings of the section "S" in the order of the text, here one input and two
  // outputs.
  auto* inchan = dynamic_cast<SUBOBJECT_HWIN_GPCHAN*>(chans[0]);
  ASSERT_NE(inchan, nullptr);
  EXPECT_EQ(inchan->channel, keys);
  EXPECT_STREQ(static_cast<const char*>(inchan->name), "dev0");

  std::vector<SUBOBJECT*> bits = bindings(object("SO"));
  ASSERT_EQ(bits.size(), 5u);  // the one with cond 0 is dropped
  auto* in40 = dynamic_cast<SUBOBJECT_HWIN_GP*>(bits[0]);
  auto* inneg = dynamic_cast<SUBOBJECT_HWIN_GP*>(bits[1]);
  auto* in40b = dynamic_cast<SUBOBJECT_HWIN_GP*>(bits[2]);
  ASSERT_TRUE(in40 && inneg && in40b);
  // A bit number is cut to a whole number and limited to 0 through 31: 40 and 40.9 both give 31,
  // and -2 gives 0.
  EXPECT_EQ(in40->bit, 31);
  EXPECT_EQ(inneg->bit, 0);
  EXPECT_DOUBLE_EQ(in40->factor, 2.0);
  EXPECT_DOUBLE_EQ(in40->offset, 1.0);
  // The bit's list holds the later input first.
  EXPECT_EQ(keys->inputs[31], in40b);
  // Inputs 40 and 40.9 ended on the same bit, which is allowed: they are chained through
  // nextinbit, unlike panel inputs, where a second one on a control is an error.
  EXPECT_EQ(in40b->nextinbit, in40);
  EXPECT_EQ(in40->nextinbit, nullptr);
  EXPECT_EQ(keys->inputs[0], inneg);
  auto* toggled = dynamic_cast<SUBOBJECT_HWOUT_GP*>(bits[3]);
  auto* plain = dynamic_cast<SUBOBJECT_HWOUT_GP*>(bits[4]);
  ASSERT_TRUE(toggled && plain);
  EXPECT_EQ(toggled->channel, lamps);
  EXPECT_EQ(toggled->bit, 4);
  // The option Toggle sets the flag; tick leaves it at 0 without raising an error.
  EXPECT_EQ(toggled->toggle, 1);
  EXPECT_EQ(plain->toggle, 0);
}

TEST_F(BindTest, GpioErrors) {
  // Input and output channels share one set of ids, so an IN and an OUT with the same id clash. A
  // bit must also go in the same direction as the channel it names.
  struct CASE {
    const char* name;
    std::string text;
    int error;
  } cases[] = {
      {"same id twice", gpio("  IN ( class=GPCHAN id=k addr=0 )\n"
                             "  OUT ( class=GPCHAN id=k addr=0 )\n", ""),
       COMPERR_REDEFINITION},
      {"no such channel", gpio("", "   IN ( class=GP id=k addr=1 )\n"), COMPERR_UNDEFINED},
      {"input on an output channel",
       gpio("  OUT ( class=GPCHAN id=k addr=0 )\n", "   IN ( class=GP id=k addr=1 )\n"),
       COMPERR_ILLEGALVALUE},
      {"output on an input channel",
       gpio("  IN ( class=GPCHAN id=k addr=0 )\n", "   OUT ( class=GP id=k addr=1 )\n"),
       COMPERR_ILLEGALVALUE},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case uses the id k, so a channel left from the previous case would change the outcome
    // of the next.
    renew();
    EXPECT_EQ(run(c.text), c.error);
  }
}

TEST(GpioBind, BindingsWithoutIdHaveNoChannel) {
  // The description language wants an "id" on GPIO items; an item made without one binds
  // without a channel, which the GPIO threads skip.
  VORTHANE core;
  VORTHANE* previous = thecore;
  // bind works on the global core, so the local one takes its place and the previous one is put
  // back at the end, before the local core goes out of scope.
  thecore = &core;
  core.init();
  AOBJECT_ROOT owner;
  TREEITEM item(TAG_IN);
  SUBOBJECT_HWIN_GP in;
  SUBOBJECT_HWOUT_GPCHAN chan;
  // Nothing is parsed here, so the owner and the item that a compiled description would supply are
  // set by hand.
  in.owner = chan.owner = &owner;
  in.item = chan.item = &item;
  EXPECT_TRUE(in.bind());
  EXPECT_TRUE(chan.bind());
  EXPECT_EQ(in.channel, nullptr);
  EXPECT_EQ(chan.channel, nullptr);
  // Without an id there is no key, so the output channel must not be entered in the table either.
  EXPECT_EQ(core.queues.gpiochannels.getcount(), 0);
  thecore = previous;
}

// ---- Engine, device and link kinds ----

TEST_F(BindTest, QuarnConditionIsReadOnlyBelowAnIndexOtherThanZero) {
  // All three items are bound in each of the three channels, and the first two carry cond=0. What
  // differs between the channels is the index: 0 all the way up for channel 0, and 1 for channel
  // 1.
  ASSERT_EQ(run("CONNECTION {\n SECTION MIX {\n  SECTION CHAN {\n   OBJECT LEVEL {\n"
                "    QUARN ( id=q cond=0 factor=0.5 type=3 format=\"dB\" table=GAIN )\n"
                "    QUARN ( class=PLUGIN id=p cond=0 option=R )\n"
                "    QUARN ( class=PLUGIN id=v option=Vol )\n"
                "   }\n  }\n }\n}\n"),
            OK);
  // Channel 0 and its fader have index 0 up to the root: the condition is not read.
  std::vector<SUBOBJECT*> kept = bindings(object("Mc0F"));
  ASSERT_EQ(kept.size(), 3u);
  auto* quarn = dynamic_cast<SUBOBJECT_QUARN*>(kept[0]);
  ASSERT_NE(quarn, nullptr);
  EXPECT_DOUBLE_EQ(quarn->factor, 0.5);
  EXPECT_EQ(quarn->type, 3);
  EXPECT_STREQ(static_cast<const char*>(quarn->format), "dB");
  EXPECT_NE(quarn->table, nullptr);
  auto* r = dynamic_cast<SUBOBJECT_QUARN_PLUGIN*>(kept[1]);
  auto* v = dynamic_cast<SUBOBJECT_QUARN_PLUGIN*>(kept[2]);
  ASSERT_TRUE(r && v);
  // Both plug-in items have vflag set; rflag is set only by option=R.
  EXPECT_EQ(r->vflag, 1);
  EXPECT_EQ(r->rflag, 1);
  EXPECT_EQ(v->vflag, 1);
  EXPECT_EQ(v->rflag, 0);
  // Channel 1: the QUARN is dropped by its condition; the plug-in kind never reads it.
  std::vector<SUBOBJECT*> rest = bindings(object("Mc1F"));
  ASSERT_EQ(rest.size(), 2u);
  // The item p comes first here in spite of its cond=0, which shows that only the QUARN before it
  // was dropped.
  EXPECT_EQ(rest[0]->kind, SUBOBJ_QUARN_PLUGIN);
}

TEST_F(BindTest, EngineAndDeviceFields) {
  ASSERT_EQ(run(connection("   MONITOR ( p1=2.9 p2=-1 format=\"R\" table=GAIN )\n"
                           "   VIDEO ( p1=-1.5 )\n"
                           "   ENGINE ( class=INT addr=65537 p1=1 p2=2 p3=3 p4=4 table=GAIN "
                           "format=\"L\" )\n"
                           "   ENGINE ( class=DIRECT addr=5 cond=0 )\n"
                           "   ENGINE ( class=POSTKEY addr=12 p1=3 )\n"
                           "   ENGINE ( class=INMAP id=\"x1\" addr=0 factor=3 table=GAIN )\n")),
            OK);
  std::vector<SUBOBJECT*> list = bindings(object("SO"));
  // Six items were written; the DIRECT one is dropped by cond=0, which moves the later ones up by
  // one.
  ASSERT_EQ(list.size(), 5u);
  auto* monitor = dynamic_cast<SUBOBJECT_MONITOR*>(list[0]);
  auto* video = dynamic_cast<SUBOBJECT_VIDEO*>(list[1]);
  auto* engine = dynamic_cast<SUBOBJECT_ENGINE_INT*>(list[2]);
  auto* postkey = dynamic_cast<SUBOBJECT_ENGINE_POSTKEY*>(list[3]);
  auto* inmap = dynamic_cast<SUBOBJECT_ENGINE_INMAP*>(list[4]);
  ASSERT_TRUE(monitor && video && engine && postkey && inmap);
  EXPECT_EQ(monitor->p1, 2);
  EXPECT_EQ(monitor->p2, -1);
  EXPECT_STREQ(static_cast<const char*>(monitor->format), "R");
  EXPECT_NE(monitor->table, nullptr);
  // Cut towards zero: -1.5 gives -1, where rounding down would give -2.
  EXPECT_EQ(video->p1, -1);
  // Only the low 16 bits of addr are kept, so 65537 becomes 1.
  EXPECT_EQ(engine->function, 1);
  // Each parameter takes its own decimal place, 1+20+300+4000, so two swapped parameters would
  // change the sum.
  EXPECT_EQ(engine->p1 + engine->p2 * 10 + engine->p3 * 100 + engine->p4 * 1000, 4321);
  EXPECT_NE(engine->table, nullptr);
  // No table2 was given, so it takes the same table as "table".
  EXPECT_EQ(engine->table2, engine->table);
  EXPECT_STREQ(static_cast<const char*>(engine->format), "L");
  EXPECT_EQ(postkey->addr, 12);
  EXPECT_EQ(postkey->p1, 3);
  // Only the first character of the id "x1" is kept.
  EXPECT_EQ(inmap->letter, 'x');
  EXPECT_DOUBLE_EQ(inmap->factor, 3.0);
  EXPECT_NE(inmap->table, nullptr);
}

TEST_F(BindTest, LinkOutputFields) {
  ASSERT_EQ(run(hardware("   XORV ( class=OUT id=\"a%d\" p2=4 )\n"
                         "   XORV ( class=OUT id=\"b\" factor=0.5 offset=2 table=GAIN )\n"
                         "   XORV ( class=TEXTOUT id=\"t\" p1=1 )\n"
                         "   GRC ( class=OUTRPT id=\"g\" p3=9 )\n"
                         "   XBAY ( class=OUT id=\"x\" p1=ON+1 )\n")),
            OK);
  std::vector<SUBOBJECT*> list = bindings(object("SO"));
  ASSERT_EQ(list.size(), 5u);
  auto* a = dynamic_cast<SUBOBJECT_XORV_OUT*>(list[0]);
  auto* b = dynamic_cast<SUBOBJECT_XORV_OUT*>(list[1]);
  auto* t = dynamic_cast<SUBOBJECT_XORV_TEXTOUT*>(list[2]);
  auto* g = dynamic_cast<SUBOBJECT_GRC_OUTRPT*>(list[3]);
  auto* x = dynamic_cast<SUBOBJECT_XBAY_OUT*>(list[4]);
  ASSERT_TRUE(a && b && t && g && x);
  // The id is stored with its conversion unfilled.
  EXPECT_STREQ(static_cast<const char*>(a->id), "a%d");
  EXPECT_EQ(a->p2, 4);
  // Item a gives no factor, offset or table, so it shows the defaults: 1, 0 and no table.
  EXPECT_DOUBLE_EQ(a->factor, 1.0);
  EXPECT_DOUBLE_EQ(a->offset, 0.0);
  EXPECT_EQ(a->table, nullptr);
  EXPECT_DOUBLE_EQ(b->factor, 0.5);
  EXPECT_DOUBLE_EQ(b->offset, 2.0);
  EXPECT_NE(b->table, nullptr);
  EXPECT_EQ(t->p1, 1);
  EXPECT_STREQ(static_cast<const char*>(t->id), "t");
  EXPECT_EQ(g->p3, 9);
  EXPECT_DOUBLE_EQ(g->factor, 1.0);
  // The key is filled only through the checked formatter.
  char key[32];
  // The new id replaces the parsed one. Its three places take p1, p2 and p3, which are 0, 0 and 9.
  // A "%s" would make a plain printf read a number as a pointer, so it is refused by returning
  // false.
  g->id = "k%d.%d.%d";
  ASSERT_TRUE(fillgrcid(key, sizeof key, *g));
  EXPECT_STREQ(key, "k0.0.9");
  g->id = "k%s";
  EXPECT_FALSE(fillgrcid(key, sizeof key, *g));
  // XBAY keeps p1 as an expression and not as a number. It is evaluated later through the owner,
  // where ON counts as 0 and ON+1 gives 1.
  ASSERT_NE(x->p1expr, nullptr);
  EXPECT_EQ(x->owner->evalint(x->p1expr), 1);
}

// ---- Mic/pre engine paths ----

namespace {

// The first id goes on the LEVEL object, the second on the MICPRE below it, so a path has two
// parts. A third, if given, goes on the switch of SELECT, which belongs to no channel; null leaves
// that block empty.
std::string micpre(const char* levelid, const char* id, const char* second = nullptr) {
  std::string text = "CONNECTION {\n SECTION MIX {\n  SECTION CHAN {\n   OBJECT LEVEL ( id=\"";
  text += levelid;
  text += "\" ) {\n    MICPRE ( id=\"";
  text += id;
  text += "\" p1=1.7 p2=2 factor=0.5 )\n   }\n  }\n }\n SECTION SELECT {\n  OBJECT ON {\n";
  if (second) text += std::string("   MICPRE ( id=\"") + second + "\" p1=0 )\n";
  text += "  }\n }\n}\n";
  return text;
}

}  // namespace

TEST_F(BindTest, MicprePathsUnderTheirItems) {
  ASSERT_EQ(run(micpre(":Preamp$", "Gain$")), OK);
  auto* m = first<SUBOBJECT_MICPRE>("Mc2F");
  ASSERT_NE(m, nullptr);
  // Each "$" becomes "/%d" and the leading colon is left out, so ":Preamp$" and "Gain$" give two
  // places for a number.
  EXPECT_STREQ(static_cast<const char*>(m->path), "/GXSB/Preamp/%d/Gain/%d");
  EXPECT_EQ(m->p1, 1);
  EXPECT_EQ(m->p2, 2);
  EXPECT_DOUBLE_EQ(m->factor, 0.5);
  EXPECT_DOUBLE_EQ(m->offset, 0.0);
  MICPREPATH entry;
  // The key is made of the ids as written, with "$" kept and without the colon or the "/GXSB/"
  // prefix.
  ASSERT_TRUE(core->micprepaths.lookup("Preamp$/Gain$", entry));
  // The map holds the description item, which the copies in all channels share. That is why the
  // binding of channel 2 matches and the type can be compared with channel 0.
  EXPECT_EQ(entry.item, m->item);
  EXPECT_EQ(m->item->pathtype, object("Mc0F")->type);
  EXPECT_EQ(m->item->pathchantype, CHANTYPE_CHANNEL);
  // The address takes the channel alone: a path of two places is refused.
  char filled[64] = "unchanged";
  // A refused fill returns false and also empties the buffer, so the old text cannot be taken for
  // an address.
  EXPECT_FALSE(fillmicprepath(filled, sizeof filled, m->path, 5));
  EXPECT_STREQ(filled, "");
}

TEST_F(BindTest, MicprePathWalksEveryIdWithoutAColon) {
  ASSERT_EQ(run(micpre("Pre", "G$", "Solo")), OK);
  auto* m = first<SUBOBJECT_MICPRE>("Mc0F");
  ASSERT_NE(m, nullptr);
  // Only the second id has a "$", so there is one place for the channel, and the fill with 7
  // succeeds.
  EXPECT_STREQ(static_cast<const char*>(m->path), "/GXSB/Pre/G/%d");
  char filled[64];
  ASSERT_TRUE(fillmicprepath(filled, sizeof filled, m->path, 7));
  EXPECT_STREQ(filled, "/GXSB/Pre/G/7");
  // Of an object in no channel: channel type 8.
  auto* solo = first<SUBOBJECT_MICPRE>("SO");
  ASSERT_NE(solo, nullptr);
  // An id without "$" gives a fixed path with no place for a number.
  EXPECT_STREQ(static_cast<const char*>(solo->path), "/GXSB/Solo");
  EXPECT_EQ(solo->item->pathchantype, CHANTYPE_NONE);
}

// Both items form the path A/B in all three channels, six bindings in total, yet the map ends with
// one entry. It belongs to the second item, and no duplicate error is raised.
TEST_F(BindTest, LaterMicpreOfOnePathTakesTheMapEntry) {
  ASSERT_EQ(run("CONNECTION {\n SECTION MIX {\n  SECTION CHAN {\n   OBJECT LEVEL ( id=\":A\" ) {\n"
                "    MICPRE ( id=\"B\" p1=0 )\n    MICPRE ( id=\"B\" p1=1 )\n"
                "   }\n  }\n }\n}\n"),
            OK);
  std::vector<SUBOBJECT*> list = bindings(object("Mc0F"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[0]->item, list[1]->item);
  MICPREPATH entry;
  ASSERT_TRUE(core->micprepaths.lookup("A/B", entry));
  EXPECT_EQ(entry.item, list[1]->item);
  EXPECT_EQ(core->micprepaths.getcount(), 1);
}

TEST_F(BindTest, MicprePathWithAConversionOfItsOwnIsNeverFilled) {
  // Binding accepts the ids as they are; the check comes when the path is filled. There "%s" and
  // "%n" must be refused, since printf would read or write through an argument that is not a
  // pointer.
  ASSERT_EQ(run(micpre(":Pre%s$", "Gain%n")), OK);
  auto* m = first<SUBOBJECT_MICPRE>("Mc0F");
  ASSERT_NE(m, nullptr);
  char filled[64] = "unchanged";
  EXPECT_FALSE(fillmicprepath(filled, sizeof filled, m->path, 2));
  EXPECT_STREQ(filled, "");
}
