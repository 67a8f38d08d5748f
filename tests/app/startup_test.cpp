// The console program's window-free start-up: working folder, switches, the description
// files in compile order, the predefined symbols and the compile error text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/kvxconnect.h"
#include "app/startup.h"
#include "config/comperr.h"
#include "config/compstate.h"
#include "core/compilemessage.h"
#include "core/readyflag.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "core/aobject.h"
#include "tests/support/freshstate.h"

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test processes running side by side apart, and the removal
// first clears what an earlier run left, so the folder returned is always empty. The caller
// removes it at the end of its test.
fs::path tempfolder(const char* name) {
  fs::path p = fs::temp_directory_path() / (std::string("kvx_app_") + name + "_" +
                                            std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// The symbol's value, or NaN when it is not defined.
double symbolvalue(VORTHANE& core, const char* name) {
  SYMBOL* s = nullptr;
  // NaN compares unequal to every number, so EXPECT_EQ fails for a missing symbol even where 0 is
  // expected. Many of the symbols below are plain flags with the value 0, and returning 0 here
  // would hide their absence.
  if (!core.symbols.lookup(name, s) || s == nullptr) return std::nan("");
  return s->number();
}

// Tests presence alone, for symbols that must be absent or whose value does not matter.
bool defined(VORTHANE& core, const char* name) {
  SYMBOL* s = nullptr;
  return core.symbols.lookup(name, s);
}

}  // namespace

TEST(StartupTest, WorkingFolderIsCutAtTheBuildFolder) {
  struct CASE {
    const char* folder;
    const char* working;
  };
  // The last row is the one that proves the search order: "/c/release_a/debug_b/" is cut at
  // "debug_" and keeps "release_a/", where a cut at the leftmost match of either word would give
  // "/c/". A folder with neither word comes back unchanged.
  const CASE cases[] = {
      {"/c/x/debug_thu/", "/c/x/"},
      {"/c/x/bin/", "/c/x/bin/"},
      {"/c/x/release_thu/", "/c/x/"},
      {"/c/debug_a/release_b/", "/c/"},   // "debug_" is looked for first
      {"/c/release_a/debug_b/", "/c/release_a/"},
  };
  for (const CASE& c : cases) EXPECT_EQ(workingfolderof(c.folder), c.working) << c.folder;
}

TEST(StartupTest, SubFoldersAreCreatedWhenMissing) {
  fs::path dir = tempfolder("sub");
  // One of the four folders exists beforehand, so the call must cope with a folder already there
  // as well as make the three missing ones.
  fs::create_directory(dir / "cfg");
  makesubfolders(dir.string());
  for (const char* name : {"cfg", "config", "temp", "patches"})
    EXPECT_TRUE(fs::is_directory(dir / name)) << name;
  fs::remove_all(dir);
}

TEST(StartupTest, Switches) {
  std::vector<const char*> args = {"tesk",   "-I2",     "-F1.5", "-dev=7", "-showerrs",
                                   "-X",     "-Eemu=3", "-Kip=10.0.0.1", "-Kpack=4",
                                   "-Kmcid=9", "-Vabc",  "plain", "-S",   "-x"};
  TESKSWITCHES s = readswitches(int(args.size()), args.data());
  EXPECT_EQ(s.instancenumber, 2);
  // The two numbers of -F1.5 combine as 1 * 1000 + 5.
  EXPECT_EQ(s.forcedversion, 1005);
  EXPECT_EQ(s.developertest, 7);
  EXPECT_TRUE(s.showerrors);
  EXPECT_TRUE(s.nominimise);
  EXPECT_EQ(s.emulation, 3);
  EXPECT_EQ(s.kip, "10.0.0.1");
  EXPECT_EQ(s.kpack, 4);
  EXPECT_EQ(s.kmcid, 9);
  EXPECT_FALSE(s.nomediasense);

  // -F needs both numbers; -showerrs must be the whole argument; -x is not -X.
  std::vector<const char*> other = {"tesk", "-F1", "-showerrsX", "-x", "-i3"};
  TESKSWITCHES t = readswitches(int(other.size()), other.data());
  EXPECT_EQ(t.forcedversion, 0);
  EXPECT_FALSE(t.showerrors);
  EXPECT_FALSE(t.nominimise);
  // The instance switch is taken in either case, -I2 above and -i3 here, while -X counts only as a
  // capital.
  EXPECT_EQ(t.instancenumber, 3);
}

// Numbers of the switches are held at the 32-bit ends, and so is the forced version worked
// out from its two: none wraps round to another value.
TEST(StartupTest, SwitchNumbersPastThe32BitRangeAreHeldAtItsEnds) {
  struct CASE {
    const char* arg;
    // A pointer to member lets one table check different fields; s.*c.field below reads the one
    // the row names.
    int TESKSWITCHES::*field;
    int value;
  };
  // Each number is held first and the combined version again afterwards. 2147483 * 1000 + 647 is
  // exactly the upper end, and .648 would be one past it. In "-F1.-4294967295" the second number
  // is held at -2147483648 and then 1000 is added, giving -2147482648; holding only the final sum
  // would give -2147483648. Without holding, "-I4294967297" would wrap to 1. The lower end is
  // written as -2147483647 - 1 because 2147483648 does not fit an int.
  const CASE cases[] = {
      {"-F3000000.1", &TESKSWITCHES::forcedversion, 2147483647},
      {"-F-3000000.1", &TESKSWITCHES::forcedversion, -2147483647 - 1},
      {"-F2147483.647", &TESKSWITCHES::forcedversion, 2147483647},
      {"-F2147483.648", &TESKSWITCHES::forcedversion, 2147483647},
      {"-F1.99999999999", &TESKSWITCHES::forcedversion, 2147483647},
      {"-F4294967296.5", &TESKSWITCHES::forcedversion, 2147483647},
      {"-F1.-4294967295", &TESKSWITCHES::forcedversion, -2147483647 - 1 + 1000},
      {"-F1.x", &TESKSWITCHES::forcedversion, 0},
      {"-I4294967297", &TESKSWITCHES::instancenumber, 2147483647},
      {"-dev=4294967297", &TESKSWITCHES::developertest, 2147483647},
      {"-Eemu=-4294967297", &TESKSWITCHES::emulation, -2147483647 - 1},
      {"-Kpack=99999999999999999999", &TESKSWITCHES::kpack, 2147483647},
      {"-Kmcid=x", &TESKSWITCHES::kmcid, 0},
  };
  for (const CASE& c : cases) {
    std::vector<const char*> args = {"tesk", c.arg};
    const TESKSWITCHES s = readswitches(int(args.size()), args.data());
    EXPECT_EQ(s.*c.field, c.value) << c.arg;
  }
}

TEST(StartupTest, PabAnywhereInTheCommandLineAndTraceCodesInEitherCase) {
  // The mask is shared by the whole process, so it is cleared to show only the bits these
  // arguments set and put back afterwards. The checks between are EXPECTs, which do not return
  // early and skip the restore.
  uint32_t saved = tracemask;
  tracemask = 0;
  std::vector<const char*> args = {"tesk", "x-pabx", "-pnw", "-PHP"};
  TESKSWITCHES s = readswitches(int(args.size()), args.data());
  EXPECT_TRUE(s.nomediasense);
  EXPECT_EQ(tracemask, 0x3u);
  tracemask = saved;
}

TEST(StartupTest, DescriptionFilesInCompileOrder) {
  fs::path dir = tempfolder("files");
  CONFIGVALUES config;
  config.enginefilekind = TESK_ENGINEFILEKIND;
  // The folder is still empty, yet the plain names are all listed: they are not dropped for being
  // missing, unlike the numbered set files in the cases below.
  EXPECT_EQ(descriptionfiles(config, dir.string()),
            (std::vector<std::string>{"korvoc01.xmc", "hardware.xmc", "THUengine.xmc",
                                      "monitor.xmc", "video.xmc", "views.xmc", "micpre.xmc"}));

  config.enginefilekind = 19;
  config.videoset = 3;  // no video_3.xmc: no video file
  config.gpioon = 1;
  // Kind 19 changes two entries, the first file as well as the engine file. The gpio file, once
  // switched on, comes last.
  EXPECT_EQ(descriptionfiles(config, dir.string()),
            (std::vector<std::string>{"korvocom.xmc", "hardware.xmc", "COMengine.xmc",
                                      "monitor.xmc", "views.xmc", "micpre.xmc", "gpio.xmc"}));

  std::ofstream(dir / "video_3.xmc") << "\n";
  config.enginefilekind = 20;  // no engine file
  config.gpioset = 2;          // no gpio_2.xmc
  // config carries over from the case before: videoset 3 now finds its file, and gpioon is still
  // 1, so it is the missing gpio_2.xmc that drops the gpio entry. There is no fall back to
  // gpio.xmc.
  EXPECT_EQ(descriptionfiles(config, dir.string()),
            (std::vector<std::string>{"korvoc01.xmc", "hardware.xmc", "monitor.xmc",
                                      "video_3.xmc", "views.xmc", "micpre.xmc"}));
  fs::remove_all(dir);
}

TEST(StartupTest, EngineFilesByKind) {
  const std::pair<int, const char*> cases[] = {
      {0, "LGCengine.xmc"}, {3, "PMXengine.xmc"}, {7, "PMXengine.xmc"}, {11, "TLMengine.xmc"},
      {12, "TLMengine.xmc"}, {14, "THUengine.xmc"}, {15, "PMXengine.xmc"}, {19, "COMengine.xmc"}};
  for (auto [kind, file] : cases) EXPECT_STREQ(enginefile(kind), file) << kind;
  // -1 and 20 lie just outside the kinds 0 to 19 and give a null pointer, which callers must test
  // for before using the name.
  EXPECT_EQ(enginefile(-1), nullptr);
  EXPECT_EQ(enginefile(20), nullptr);
}

TEST(StartupTest, DescriptionFolderOutsideTheDeveloperTree) {
  // The result is relative and ends in a slash; a program path with KVXDEV in it gives an empty
  // string instead.
  EXPECT_EQ(descriptionfolder("/opt/kvx/debug_thu/tesk", "THU"), "x_THU/");
  EXPECT_EQ(descriptionfolder("/home/a/KVXDEV/debug_thu/tesk", "THU"), "");
}

// ---- Predefined configuration symbols ----

// A facade made as the program makes it, its core's threads started; shut down at the end.
class DefineTest : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    owner.reset(createkvxconnect(1001));
    facade = static_cast<KVXCONNECT_IMPL*>(owner.get());
    // Cleared before init() starts the core's threads, so that the setting is already in place
    // when they begin.
    facade->core->mediasense = false;
    installroles(*facade->core);
    facade->core->init();
  }
  void TearDown() override {
    // The facade is shut down here but destroyed only with the fixture, after TearDown has
    // returned, so the base class's TearDown still runs while the object exists.
    EXPECT_TRUE(facade->shutdown());
    FRESHSTATE::TearDown();
  }
  std::unique_ptr<KVXCONNECT> owner;
  // Points into owner and owns nothing; it is the same object seen as its implementation type,
  // which gives access to core.
  KVXCONNECT_IMPL* facade = nullptr;
};

TEST_F(DefineTest, VersionSymbols) {
  facade->defineversion("HUI", 3);
  VORTHANE& core = *facade->core;
  EXPECT_EQ(symbolvalue(core, "VERSION_HUI"), 0);
  EXPECT_EQ(symbolvalue(core, "VERSION_ALLTLM"), 0);
  EXPECT_EQ(symbolvalue(core, "VERSION_ALLHUI"), 0);
  EXPECT_EQ(symbolvalue(core, "ENGVERSION"), 3);
  // Repeating a definition with the same value is accepted; only a different value is a
  // redefinition, and that leaves the first value standing.
  EXPECT_NO_THROW(facade->defineversion("HUI", 3));
  try {
    facade->defineversion("HUI", 4);
    ADD_FAILURE() << "no error";
  } catch (PROTOCOMPERR code) {
    EXPECT_EQ(code, COMPERR_REDEFINITION);
  }
  EXPECT_EQ(symbolvalue(core, "ENGVERSION"), 3);
}

TEST_F(DefineTest, ModelSymbolsByExtensionBayLayout) {
  // definemodel() takes the layout and the zembo flag from the global workingconfig, not from its
  // arguments, so both must be set before the call.
  workingconfig.extbaylayout = 5;
  workingconfig.zembo = 0;
  facade->definemodel("24", 48, 2, 0);
  VORTHANE& core = *facade->core;
  EXPECT_EQ(symbolvalue(core, "CONSOLEMODEL_24"), 0);
  EXPECT_EQ(symbolvalue(core, "NORVCHANS"), 48);
  EXPECT_EQ(symbolvalue(core, "NORVLAYERS"), 2);
  EXPECT_EQ(symbolvalue(core, "VFDOFFSET"), 0);
  EXPECT_EQ(symbolvalue(core, "ZEMBOEXT_L"), 0);
  EXPECT_FALSE(defined(core, "ZEMBOSERIES"));
}

TEST_F(DefineTest, LayoutsAndTheZemboFlag) {
  struct CASE {
    int layout;
    const char* symbol;  // nullptr: none of the three
  };
  // Layouts 1 and 3 give the left symbol, 2 and 4 the right one, and 6 the third; layout 5 is
  // covered by the test above.
  const CASE cases[] = {{0, nullptr}, {1, "ZEMBOEXT_L"}, {2, "ZEMBOEXT_R"}, {3, "ZEMBOEXT_L"},
                        {4, "ZEMBOEXT_R"}, {6, "ZEMBOEXT_2"}, {7, nullptr}, {9, nullptr}};
  for (const CASE& c : cases) {
    // Symbols stay defined in their core, so each layout needs a fresh one; otherwise the symbol
    // of an earlier row would still be found. TearDown only shuts down the fixture's own facade,
    // hence the shutdown at the end of each round.
    std::unique_ptr<KVXCONNECT> made(createkvxconnect(1001));
    auto& other = static_cast<KVXCONNECT_IMPL&>(*made);
    other.core->mediasense = false;
    other.core->init();
    workingconfig.extbaylayout = c.layout;
    workingconfig.zembo = 1;
    other.definemodel("16", 1, 1, 1);
    for (const char* s : {"ZEMBOEXT_L", "ZEMBOEXT_R", "ZEMBOEXT_2"})
      EXPECT_EQ(defined(*other.core, s), c.symbol != nullptr && std::string(s) == c.symbol)
          << c.layout << " " << s;
    EXPECT_TRUE(defined(*other.core, "ZEMBOSERIES"));
    EXPECT_TRUE(other.shutdown());
  }
}

TEST_F(DefineTest, DeviceKeySetSkinAndLongNames) {
  std::string longname(300, 'A');
  facade->definemonitor(longname.c_str());
  facade->definevideo("PYXIS");
  facade->definemicpre("NONE");
  facade->definekeyset(2);
  facade->defineskin(5);
  VORTHANE& core = *facade->core;
  // Of the 300 characters exactly 256 are kept after the prefix: the name with 256 is found and
  // the one with 257 is not.
  EXPECT_TRUE(defined(core, ("MONENGINE_" + longname.substr(0, 256)).c_str()));
  EXPECT_FALSE(defined(core, ("MONENGINE_" + longname.substr(0, 257)).c_str()));
  EXPECT_EQ(symbolvalue(core, "VIDPLAY_PYXIS"), 0);
  EXPECT_EQ(symbolvalue(core, "MICPREENG_NONE"), 0);
  EXPECT_EQ(symbolvalue(core, "POSTPANELKEYSET"), 2);
  EXPECT_EQ(symbolvalue(core, "SKINVERSION"), 5);
}

TEST_F(DefineTest, TheSymbolsOfTheConfigurationValues) {
  CONFIGVALUES values;
  values.model = 1;
  values.recordertype = 2;
  values.engineguid.data1 = 14;
  values.keyset = 3;
  values.skin = 1;
  values.monitorkind = 1;
  values.videokind = 2;  // no such device: nothing
  // The fields above are the raw settings, and these two calls work out the rest before the
  // symbols are defined: data1 14 ends up as VERSION_THU and model 1 as CONSOLEMODEL_16.
  values.derive();
  setenginenames(values);
  defineconfiguration(*facade, values);
  VORTHANE& core = *facade->core;
  EXPECT_EQ(symbolvalue(core, "VERSION_THU"), 0);
  EXPECT_EQ(symbolvalue(core, "ENGVERSION"), 0);
  EXPECT_EQ(symbolvalue(core, "CONSOLEMODEL_16"), 0);
  EXPECT_EQ(symbolvalue(core, "NORVCHANS"), 72);
  EXPECT_EQ(symbolvalue(core, "NORVLAYERS"), 3);
  EXPECT_EQ(symbolvalue(core, "VFDOFFSET"), 0);
  EXPECT_EQ(symbolvalue(core, "MONENGINE_AUDIENT"), 0);
  // An unknown device kind defines no symbol at all, not even the NONE one, whereas the mic preamp
  // kind left at its start value does give MICPREENG_NONE.
  EXPECT_FALSE(defined(core, "VIDPLAY_NONE"));
  EXPECT_EQ(symbolvalue(core, "MICPREENG_NONE"), 0);
  EXPECT_EQ(symbolvalue(core, "POSTPANELKEYSET"), 3);
  EXPECT_EQ(symbolvalue(core, "SKINVERSION"), 1);

  // Key set 0 defines no key set symbol.
  std::unique_ptr<KVXCONNECT> made(createkvxconnect(1001));
  // A second core is needed because the first already holds POSTPANELKEYSET from key set 3.
  auto& other = static_cast<KVXCONNECT_IMPL&>(*made);
  other.core->mediasense = false;
  other.core->init();
  values.keyset = 0;
  defineconfiguration(other, values);
  EXPECT_FALSE(defined(*other.core, "POSTPANELKEYSET"));
  EXPECT_TRUE(other.shutdown());
}

// ---- Compile error text ----

TEST_F(DefineTest, CompileErrorTextAndScrambledFiles) {
  fs::path dir = tempfolder("err");
  std::ofstream(dir / "bad.xmc") << "// one\nHIERARCHY {\n  SECTION MIX (\n";
  VORTHANE& core = *facade->core;
  std::string folder = dir.string() + "/";
  core.configfolder = folder.c_str();
  // Stands for "nothing was thrown" until the catch replaces it, so the ASSERT_NE below fails if
  // the broken file compiles.
  PROTOCOMPERR code = COMPERR_HANDLED;
  try {
    core.compilefile("bad.xmc");
  } catch (PROTOCOMPERR c) {
    code = c;
  }
  ASSERT_NE(code, COMPERR_HANDLED);
  std::string text = compileerrortext(core, code, false);
  // The head stops before the line number, which the test leaves open; the file's full path is
  // looked for separately.
  std::string head = std::string("Compile error -- ") + comperrmessage(code) + " in line ";
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  EXPECT_NE(text.find(folder + "bad.xmc\n"), std::string::npos) << text;

  // For a scrambled file the text is withheld unless the last argument is true. COMPERR_HANDLED
  // gives no text even then.
  core.errorfilescrambled = 1;
  EXPECT_EQ(compileerrortext(core, code, false), "");
  EXPECT_EQ(compileerrortext(core, code, true), text);
  EXPECT_EQ(compileerrortext(core, COMPERR_HANDLED, true), "");
  fs::remove_all(dir);
}

// ---- The ready flag ----

TEST(ReadyFlagMT, OnlyTheOpeningThreadSeesTheTreeBeforeTheFlagIsSet) {
  READYFLAG flag;
  EXPECT_EQ(flag, 0);
  flag.openforthisthread();
  EXPECT_EQ(flag, 1);
  // 9 is neither flag value, so a thread that failed to store its reading would show up. The join
  // makes the plain variable fit to read here.
  uint8_t seen = 9;
  std::thread([&] { seen = flag; }).join();
  EXPECT_EQ(seen, 0) << "another thread must not reach a tree still being resolved";
  // The flag is set before this thread's own opening is closed, so this thread has no moment in
  // between at which it reads 0.
  flag = 1;
  flag.closeforthisthread();
  std::thread([&] { seen = flag; }).join();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(flag, 1);
}

// ---- The start ----

namespace {

// Compiles the text as one file and runs the start; the error code or -1.
int compileandstart(VORTHANE& core, const fs::path& dir, const std::string& text) {
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // compilefile() opens it.
  std::ofstream(dir / "c.xmc") << text;
  // Static, so the characters passed to configfolder outlive this call while the test goes on
  // using the core.
  static std::string folder;
  folder = dir.string() + "/";
  core.configfolder = folder.c_str();
  try {
    core.compilefile("c.xmc");
    core.start();
  } catch (PROTOCOMPERR code) {
    return code;
  }
  return -1;
}

// The windows are given no initial values, so the width of 32 checked below must come from the
// start, while the 1 of ON comes from this text.
const char* CHANNELS =
    "HIERARCHY {\n SECTION MIX {\n  SECTION WINDOW ( count=2 ) {\n   OBJECT ORIGIN ( range=240 )\n"
    "   OBJECT WIDTH ( range=241 )\n  }\n  SECTION CHAN ( count=3 ) {\n"
    "   OBJECT ON ( range=2 value=1 )\n  }\n }\n}\n";

}  // namespace

TEST_F(DefineTest, TheStartResolvesBeforeTheTreeIsReadyAndSetsTheChannelWindows) {
  fs::path dir = tempfolder("start");
  VORTHANE& core = *facade->core;
  ASSERT_EQ(compileandstart(core, dir, CHANNELS), -1);
  EXPECT_EQ(core.hierarchyready, 1);
  uint8_t seen = 0;
  AOBJECT* on = nullptr;
  // Read on a fresh thread, because the starting thread may have the tree opened for itself before
  // the flag is set. "Mc2O" is the last of the three channels, so the initial value has to reach
  // the copies too.
  std::thread([&] {
    seen = core.hierarchyready;
    on = core.findpath("Mc2O");
  }).join();
  EXPECT_EQ(seen, 1);
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(on->value, 1) << "resolved: the initial value is stored";
  EXPECT_EQ(core.findpath("MW0O")->value, 0);
  EXPECT_EQ(core.findpath("MW0w")->value, 32);
  // Only the first window gets a width; the second stays at 0.
  EXPECT_EQ(core.findpath("MW1w")->value, 0);
  EXPECT_EQ(core.networkready, 1);
  fs::remove_all(dir);
}

TEST_F(DefineTest, AStartWhoseResolveFailsLeavesTheTreeClosedToEveryThread) {
  fs::path dir = tempfolder("badstart");
  VORTHANE& core = *facade->core;
  // CHAN has a count of 3 and the input names one fixed ip and addr, so several ON keys claim the
  // same hardware input and the start fails with COMPERR_DUPLICATEHW.
  std::string text = std::string(CHANNELS) +
                     "HARDWARE {\n SECTION MIX {\n  SECTION CHAN {\n   OBJECT ON {\n"
                     "    IN ( class=INT ip=\"3.5\" addr=7 )\n   }\n  }\n }\n}\n";
  EXPECT_EQ(compileandstart(core, dir, text), COMPERR_DUPLICATEHW);
  EXPECT_EQ(core.hierarchyready, 0) << "not even the start's own thread sees a half-bound tree";
  // The objects were compiled, but a path lookup finds nothing while the hierarchy is not ready.
  EXPECT_EQ(core.findpath("Mc0O"), nullptr);
  EXPECT_EQ(core.networkready, 0) << "nothing after the resolve ran";
  fs::remove_all(dir);
}
