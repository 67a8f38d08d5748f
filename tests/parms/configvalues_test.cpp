// The configuration values: derive, the Common key and the desktop's screen-saver values,
// the engine kinds and their names, the registered engine servers, and one pass of the
// start-up's configuration.
#include "foundation/configvalues.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/parmdlg.h"
#include "app/parmtable.h"
#include "app/startup.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "platform/registry.h"
#include "tests/parms/parmfixture.h"
#include "tests/support/tracecapture.h"
#include "tests/support/xdisplay.h"

namespace fs = std::filesystem;

namespace {

// A key that cannot be opened and a value that cannot be read both come back as "<missing>", so a
// failed comparison tells an absent value from an empty one.
std::string value(const char* key, const char* name) {
  plat::REGKEY k;
  std::string text;
  if (!k.open(key) || !k.getstring(name, text)) return "<missing>";
  return text;
}

// Creating a key that is already there must succeed and keep its other values, since the tests
// fill one key by repeated calls. The assertions end only this helper: after a failure here the
// calling test is marked failed but still runs on.
void setvalue(const char* key, const char* name, const char* text) {
  plat::REGKEY k;
  ASSERT_TRUE(k.create(key));
  ASSERT_TRUE(k.setstring(name, text));
}

// Adds nothing to its base and only gives these tests their own suite name.
class CONFIGVALUESTEST : public PARMFOLDER {};

// Checks the derived sizes row by row. Each row uses a fresh record, so no result can carry over
// from the row before.
TEST_F(CONFIGVALUESTEST, DeriveFromModelAndRecorderType) {
  struct CASE {
    int model, recorder;
    int size, channels, layers, vfd, strips, modelafter;
  };
  // The last column is the model after derive. An unknown model such as 5 is replaced by 0, yet
  // its sizes come from a fallback of 48 channels and 24 strips, not from the 240 and 8 of model
  // 0. A model of -1 takes the same fallback but stays -1.
  const CASE cases[] = {
      {0, 0, 8, 240, 1, 8, 8, 0},   {1, 1, 16, 48, 3, 0, 16, 1},
      {2, 2, 24, 72, 3, 0, 24, 2},  {2, 7, 24, 0, 0, 0, 24, 2},  // an unknown recorder type
      {5, 2, 8, 48, 3, 0, 24, 0},                                // an unknown model
      {-1, 0, 8, 48, 1, 0, 24, -1},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + "/" + std::to_string(c.recorder));
    CONFIGVALUES v;
    v.model = c.model;
    v.recordertype = c.recorder;
    v.derive();
    EXPECT_EQ(v.consolesize, c.size);
    EXPECT_EQ(v.recorderchannels, c.channels);
    EXPECT_EQ(v.recorderlayers, c.layers);
    EXPECT_EQ(v.vfdoffset, c.vfd);
    EXPECT_EQ(v.faderstrips, c.strips);
    EXPECT_EQ(v.model, c.modelafter);
    EXPECT_EQ(v.zembo, 0);
  }
}

// For an unknown model derive gives different results when run twice. The first run uses the
// fallback sizes and sets the model to 0; the second finds model 0 and changes 48 channels to 240
// and 24 strips to 8. Code that derives a record again must expect this.
TEST_F(CONFIGVALUESTEST, RawModelFiveThenTheModelZeroValues) {
  setvalue(COMMONKEY, "RawModel", "5");
  CONFIGVALUES v;
  v.recordertype = 0;
  v.loadcommon();
  EXPECT_EQ(v.model, 5);
  v.derive();
  EXPECT_EQ(v.consolesize, 8);
  EXPECT_EQ(v.recorderchannels, 48);
  EXPECT_EQ(v.faderstrips, 24);
  EXPECT_EQ(v.model, 0);
  v.derive();
  EXPECT_EQ(v.consolesize, 8);
  EXPECT_EQ(v.recorderchannels, 240);
  EXPECT_EQ(v.vfdoffset, 8);
  EXPECT_EQ(v.faderstrips, 8);
}

// The first word of the GUID alone selects the engine. Words without an engine of their own, such
// as 1234, end as type 19, while several types share one file kind: 7, 11, 12 and 15 all give 3
// and differ in version or Tolmar flag.
TEST_F(CONFIGVALUESTEST, DeriveTheEngineFromItsGuid) {
  struct CASE {
    uint32_t word;
    int type, filekind, version, tolmar;
  };
  // The word 0xFFFFFFFF would be -1 if taken as signed. Its row makes sure that it also becomes
  // type 19 and not a negative type.
  const CASE cases[] = {
      {14, 14, 14, 0, 1},   {1234, 19, 19, 0, 0}, {0, 0, 0, 7020, 0},
      {7, 7, 3, 5070, 0},   {11, 11, 3, 5070, 1}, {12, 12, 3, 6000, 1},
      {15, 15, 3, 6000, 0}, {8, 8, 8, 0, 0},      {0xFFFFFFFFu, 19, 19, 0, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.word);
    CONFIGVALUES v;
    v.engineguid.data1 = c.word;
    v.engineguid.data4[3] = 0x55;  // a server's CLSID: only the first word counts
    v.derive();
    EXPECT_EQ(v.enginetype, c.type);
    EXPECT_EQ(v.enginekind, c.type);
    EXPECT_EQ(v.enginefilekind, c.filekind);
    EXPECT_EQ(v.engineversion, c.version);
    EXPECT_EQ(v.tolmar, c.tolmar);
  }
  // The Tolmar flag is never cleared, the skin 2 needs a Zembo console.
  CONFIGVALUES v;
  v.tolmar = 1;
  v.skin = 2;
  v.derive();
  EXPECT_EQ(v.tolmar, 1);
  EXPECT_EQ(v.skin, 1);
}

// Saving writes the normal form of what was read, not the original text: "left" is read as layout
// 1 and written as "LP", and the address comes back in lower-case digits. RawModel is written
// although the key did not hold it before.
TEST_F(CONFIGVALUESTEST, TheCommonKeyRoundTrip) {
  setvalue(COMMONKEY, "ZemboExtensionBay", "left");
  setvalue(COMMONKEY, "ExtBayIP", "0A0B0C0D");
  CONFIGVALUES v;
  v.model = 1;
  v.loadcommon();
  // Set after the load, because loadcommon would replace it with the start value 0: the key holds
  // no MicPreType yet.
  v.micprekind = 1;
  EXPECT_EQ(v.extbaylayout, 1);
  EXPECT_EQ(v.extbayaddr, 0x0A0B0C0Du);
  EXPECT_EQ(v.model, 1);  // no RawModel: kept
  v.savecommon();
  EXPECT_EQ(value(COMMONKEY, "ZemboExtensionBay"), "LP");
  EXPECT_EQ(value(COMMONKEY, "RawModel"), "1");
  EXPECT_EQ(value(COMMONKEY, "ExtBayIP"), "0a0b0c0d");
  EXPECT_EQ(value(COMMONKEY, "MicPreType"), "1");

  struct LAYOUT {
    const char* text;
    int layout;
  };
  // The case of the letters does not matter. An unknown word gives 0, the same as "NONE", so a
  // caller cannot tell the two apart by the result.
  for (const LAYOUT& l : {LAYOUT{"RIGHT", 2}, LAYOUT{"lpra", 5}, LAYOUT{"MBRIG", 7},
                          LAYOUT{"upstairs", 0}, LAYOUT{"NONE", 0}}) {
    EXPECT_EQ(extbaylayoutof(l.text), l.layout) << l.text;
  }
}

TEST_F(CONFIGVALUESTEST, AnAddressThatIsNotHexadecimalKeepsTheFilesAndIsTraced) {
  // The capture has to exist before loadcommon runs, or the trace line would be missed.
  TRACECAPTURE capture;
  setvalue(COMMONKEY, "ExtBayIP", "10.0.0.9");
  setvalue(COMMONKEY, "RawModel", "");
  CONFIGVALUES v;
  v.extbayaddr = 0x7F000001;
  v.model = 2;
  // A dotted address is refused as a whole and the record keeps the address it had. The mic preamp
  // address follows another rule: an unreadable text sets it to 0.
  v.loadcommon();
  EXPECT_EQ(v.extbayaddr, 0x7F000001u);
  EXPECT_EQ(v.model, 2);  // an empty RawModel is not read
  EXPECT_NE(capture.text().find("ExtBayIP \"10.0.0.9\" is not hexadecimal"), std::string::npos) << capture.text();
}

// Missing keys leave model and screen-saver minutes as they were. Saving creates the Common key
// but not the desktop key, so the 5 minutes are written nowhere in the registry.
TEST_F(CONFIGVALUESTEST, WithoutKeysNothingIsReadAndOnlyTheCommonKeyIsCreated) {
  CONFIGVALUES v;
  v.model = 2;
  v.screensaver = 5;
  v.loadcommon();
  EXPECT_EQ(v.model, 2);
  EXPECT_EQ(v.screensaver, 5u);
  v.savecommon();
  EXPECT_TRUE(plat::regkeyexists(COMMONKEY));
  EXPECT_FALSE(plat::regkeyexists(DESKTOPKEY));
}

TEST_F(CONFIGVALUESTEST, DeviceValuesReadWrittenAndStartValuesWhenMissing) {
  // Without the Common key the devices are none, whatever the record held; the mic preamps
  // are addressed by broadcast and the monitor controller sits on COM1.
  CONFIGVALUES v;
  // None of these is a start value, so the values expected below can only have been set by
  // loadcommon.
  v.monitorkind = v.videokind = v.micprekind = 1;
  v.monitorport = 3;
  v.videoaddr = 5;
  v.micpreaddr = 6;
  v.loadcommon();
  EXPECT_EQ(v.monitorkind, 0);
  EXPECT_EQ(v.monitorport, 1);
  EXPECT_EQ(v.videokind, 0);
  EXPECT_EQ(v.videoaddr, 0u);
  EXPECT_EQ(v.micprekind, 0);
  EXPECT_EQ(v.micpreaddr, 0xFFFFFFFFu);
  // Written back, they read the same again.
  v.savecommon();
  EXPECT_EQ(value(COMMONKEY, "MicPreIP"), "ffffffff");
  EXPECT_EQ(value(COMMONKEY, "MonitorPort"), "1");

  TRACECAPTURE capture;
  setvalue(COMMONKEY, "MonitorType", "1");
  setvalue(COMMONKEY, "MonitorPort", "4");
  setvalue(COMMONKEY, "VideoType", "1");
  setvalue(COMMONKEY, "VideoIP", "7F000002");
  setvalue(COMMONKEY, "MicPreType", "1");
  setvalue(COMMONKEY, "MicPreIP", "127.0.0.1");  // not in ExtBayIP's form
  // From here the Common key exists, so each device value is read from its own entry instead of
  // taking the start value.
  v.loadcommon();
  EXPECT_EQ(v.monitorkind, 1);
  EXPECT_EQ(v.monitorport, 4);
  EXPECT_EQ(v.videokind, 1);
  EXPECT_EQ(v.videoaddr, 0x7F000002u);
  EXPECT_EQ(v.micprekind, 1);
  // The unreadable text gives 0, not the broadcast address the record held before. Only a missing
  // or empty entry gives broadcast.
  EXPECT_EQ(v.micpreaddr, 0u);
  EXPECT_NE(capture.text().find("MicPreIP \"127.0.0.1\" is not hexadecimal"), std::string::npos);
  v.micpreaddr = 0x7F000001;
  v.savecommon();
  EXPECT_EQ(value(COMMONKEY, "MicPreIP"), "7f000001");
  EXPECT_EQ(value(COMMONKEY, "VideoIP"), "7f000002");
  EXPECT_EQ(value(COMMONKEY, "MonitorPort"), "4");
  // A fresh record shows that the values come from the key and are not left over in v.
  CONFIGVALUES back;
  back.loadcommon();
  EXPECT_EQ(back.micpreaddr, 0x7F000001u);
  EXPECT_EQ(back.monitorkind, 1);

  // A value empty in an existing key takes its start value as well.
  setvalue(COMMONKEY, "VideoType", "");
  setvalue(COMMONKEY, "MonitorPort", "");
  setvalue(COMMONKEY, "MicPreIP", "");
  back.loadcommon();
  EXPECT_EQ(back.videokind, 0);
  EXPECT_EQ(back.monitorport, 1);
  EXPECT_EQ(back.micpreaddr, 0xFFFFFFFFu);
  // The filled entry next to the empty ones keeps its value: the start values are applied entry by
  // entry, not to the whole key.
  EXPECT_EQ(back.monitorkind, 1);
}

TEST_F(CONFIGVALUESTEST, ScreenSaverMinutesFromAndToTheDesktop) {
  struct READ {
    const char* timeout;
    const char* active;
    uint32_t minutes;
  };
  // The timeout is in seconds and is divided by 60, rounding down: 600 gives 10 and 59 gives 0. An
  // inactive saver counts as 0 whatever its timeout, and a negative timeout gives 0 instead of
  // wrapping to a huge unsigned number.
  for (const READ& r : {READ{"600", "0", 0}, READ{"600", "1", 10}, READ{"59", "1", 0},
                        READ{"-60", "1", 0}, READ{"", "1", 0}}) {
    SCOPED_TRACE(std::string(r.timeout) + "/" + r.active);
    setvalue(DESKTOPKEY, "ScreenSaveTimeOut", r.timeout);
    setvalue(DESKTOPKEY, "ScreenSaveActive", r.active);
    CONFIGVALUES v;
    // A value no row expects, so a result of 0 must have been stored by the load and not simply
    // left there.
    v.screensaver = 99;
    v.loadcommon();
    EXPECT_EQ(v.screensaver, r.minutes);
  }
  struct WRITE {
    uint32_t minutes;
    const char* timeout;
    const char* active;
  };
  // The desktop key exists by now from the loop above, which matters because savecommon does not
  // create it. Zero minutes are stored as an inactive saver with a timeout of 60, not as a timeout
  // of 0; 10 minutes become 600 seconds.
  for (const WRITE& w : {WRITE{0, "60", "0"}, WRITE{10, "600", "1"}, WRITE{1000, "60000", "1"}}) {
    SCOPED_TRACE(w.minutes);
    CONFIGVALUES v;
    v.screensaver = w.minutes;
    v.savecommon();
    EXPECT_EQ(value(DESKTOPKEY, "ScreenSaveTimeOut"), w.timeout);
    EXPECT_EQ(value(DESKTOPKEY, "ScreenSaveActive"), w.active);
  }
}

// Several kinds share a code, build and file: 11 and 12 are both TLM, and 3, 7 and 15 are all PMX.
// Only the name tells them apart, so a code or file name does not lead back to one kind.
TEST(EngineKinds, NamesAndFilesByKind) {
  struct CASE {
    int kind;
    const char* code;
    const char* name;
    const char* build;
    const char* file;
  };
  const CASE cases[] = {
      {14, "THU", "DEDODEREV", "tesk_thu", "THUengine.xmc"},
      {11, "TLM", "TOLMAR", "tesk_tlm", "TLMengine.xmc"},
      {12, "TLM", "TOLMAR6", "tesk_tlm", "TLMengine.xmc"},
      {3, "PMX", "PYRAMIX", "tesk_pmx", "PMXengine.xmc"},
      {7, "PMX", "PYRAMIX5", "tesk_pmx", "PMXengine.xmc"},
      {15, "PMX", "PYRAMIX6", "tesk_pmx", "PMXengine.xmc"},
      {19, "COM", "COMENGINE", "tesk_com", "COMengine.xmc"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.kind);
    const ENGINEKINDNAMES* n = enginekindnames(c.kind);
    // Ends the test on a null entry, since the lines below read through the pointer.
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->code, c.code);
    EXPECT_STREQ(n->name, c.name);
    EXPECT_STREQ(n->build, c.build);
    EXPECT_STREQ(enginefileof(c.kind), c.file);
  }
  // Kinds outside the table, on either side, give null, so a caller must check before using the
  // names.
  EXPECT_EQ(enginekindnames(20), nullptr);
  EXPECT_EQ(enginekindnames(-1), nullptr);
  EXPECT_EQ(enginefileof(20), nullptr);
  EXPECT_STREQ(enginedisplayof(14), "Tolmar + Pro Tools (HUI)");
  EXPECT_EQ(enginedisplayof(20), nullptr);
}

TEST_F(CONFIGVALUESTEST, TheNamesTheConfigurationSettles) {
  CONFIGVALUES v;
  v.engineguid.data1 = 14;
  // Has to come before setenginenames, which picks the names by the engine kind that derive works
  // out from the GUID.
  v.derive();
  setenginenames(v);
  EXPECT_STREQ(enginecode, "THU");
  EXPECT_STREQ(enginename, "DEDODEREV");
  EXPECT_STREQ(buildname, "tesk_thu");
  EXPECT_STREQ(enginedisplayname, "Tolmar + Pro Tools (HUI)");
  EXPECT_STREQ(sceneroot, "C:\\Korvo Scenes\\thu");
  v.enginekind = 42;  // leaves the three names
  setenginenames(v);
  EXPECT_STREQ(buildname, "tesk_thu");
}

// The result of loadengineservers tells three cases apart: -1 without the key, 0 for a key without
// servers, otherwise the number of servers. Servers fill the table from entry 19 on, so the first
// one replaces the built-in "COM Engine Server".
TEST_F(CONFIGVALUESTEST, RegisteredEngineServersJoinTheEngineNameTable) {
  // No key: the built-in entries, and the maximum stays.
  EXPECT_EQ(loadengineservers(), -1);
  EXPECT_STREQ(enginetable[19].name, "COM Engine Server");
  EXPECT_EQ(enginetable[19].guid, ENGINEGUID{19});

  // A key without servers.
  plat::REGKEY key;
  ASSERT_TRUE(key.create(ENGINESERVERSKEY));
  EXPECT_EQ(loadengineservers(), 0);

  // Two servers, one without a name, one whose CLSID cannot be read.
  setvalue((std::string(ENGINESERVERSKEY) + "\\{01234567-89AB-CDEF-0123-456789abcdef}").c_str(), "",
           "Studio Engine");
  ASSERT_TRUE(key.create(std::string(ENGINESERVERSKEY) + "\\not a clsid"));
  // The subkey that is no CLSID counts too. It sorts first because "n" comes before "{", and it
  // gets the substitute name and an all-zero GUID.
  EXPECT_EQ(loadengineservers(), 2);
  // In the order the key lists them (names without regard to case).
  EXPECT_STREQ(enginetable[19].name, "Unnamed Engine Server");
  EXPECT_EQ(enginetable[19].guid, ENGINEGUID{});
  EXPECT_STREQ(enginetable[20].name, "Studio Engine");
  const ENGINEGUID studio{
      0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  EXPECT_EQ(enginetable[20].guid, studio);
  // The entry behind the last server has a null name, which marks where the table ends.
  EXPECT_EQ(enginetable[21].name, nullptr);

  PARMTABLE table(PARMFORMTAG, parmrows, PARMROWS);
  // Preparing the parameters returns the same count of 2 and raises the maximum of the engine row
  // to the last used entry: 19 + 2 - 1 = 20.
  EXPECT_EQ(prepareparameters(table), 2);
  int engine = -1;
  // Finds the engine row by its type, so the test does not depend on the order of the rows.
  for (int i = 0; i < table.count(); i++)
    if (table.row(i).type == PTYPE_GUID) engine = i;
  ASSERT_GE(engine, 0);
  EXPECT_EQ(table.row(engine).maximum, 20);
  // The beginning of a name is enough to select "Studio Engine". The row is bound to editedconfig,
  // so its whole GUID arrives there.
  table.parse(engine, "Studio");
  EXPECT_EQ(editedconfig.engineguid, studio);
  editedconfig.derive();
  EXPECT_EQ(editedconfig.enginetype, 19);  // a server counts as type 19
}

// Hexadecimal digits are accepted in either case, and the last two groups together fill the eight
// bytes of data4. The braces, the hyphens and the end of the text must match exactly.
TEST(EngineKinds, ClsidTexts) {
  ENGINEGUID g;
  EXPECT_TRUE(parseclsid("{00000001-0002-0003-0405-060708090a0B}", g));
  EXPECT_EQ(g, (ENGINEGUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}));
  for (const char* bad :
       {"", "{00000001-0002-0003-0405-060708090a0B", "00000001-0002-0003-0405-060708090a0B}",
        "{0000000x-0002-0003-0405-060708090a0B}", "{00000001-0002-0003-0405-060708090a0B}x",
        "{00000001+0002-0003-0405-060708090a0B}"}) {
    // Filled before each attempt to show that a failed parse clears the GUID and does not leave
    // the old one standing.
    g.data1 = 5;
    EXPECT_FALSE(parseclsid(bad, g)) << bad;
    EXPECT_EQ(g, ENGINEGUID{}) << bad;
  }
}

// Runs configure three times: without a file, with a matching configuration and with one for
// another engine. The failed first run is needed, because it leaves in the dialog the file name
// that the saves below use.
TEST_F(CONFIGVALUESTEST, OneConfigurationPassSettlesTheWorkingValues) {
  PARMDLGCORE dialog("t", "THU", PARMFORMTAG, parmrows, PARMROWS);
  std::string message;
  EXPECT_FALSE(configure(dialog, message));
  EXPECT_EQ(message, "cfg/Default THU.cfg\nCan't open");

  setvalue(COMMONKEY, "ZemboExtensionBay", "RA");
  editedconfig.model = 2;
  editedconfig.recordertype = 1;
  editedconfig.engineguid = ENGINEGUID{14};
  editedconfig.makelogfile = 1;
  editedconfig.comment = "demo";
  ASSERT_TRUE(dialog.save(false));  // the file name the failed load left: Default THU
  // Clears the edited values, so what configure settles must have come from the saved file and the
  // registry.
  editedconfig = CONFIGVALUES{};
  EXPECT_TRUE(configure(dialog, message)) << message;
  EXPECT_STREQ(workingconfig.comment, "demo");
  EXPECT_EQ(workingconfig.consolesize, 24);
  EXPECT_EQ(workingconfig.recorderchannels, 48);
  EXPECT_EQ(workingconfig.recorderlayers, 3);
  EXPECT_EQ(workingconfig.enginefilekind, 14);
  // This comes from the "RA" in the Common key, not from the configuration file.
  EXPECT_EQ(workingconfig.extbaylayout, 4);
  // Shows that configure also writes the Common key: the model was set only in the edited record
  // and its file.
  EXPECT_EQ(value(COMMONKEY, "RawModel"), "2");
  // No device value was stored: the mic preamps are reached by broadcast, the monitor
  // controller on COM1, and the key now holds those.
  EXPECT_EQ(workingconfig.micpreaddr, 0xFFFFFFFFu);
  EXPECT_EQ(workingconfig.monitorport, 1);
  EXPECT_EQ(value(COMMONKEY, "MicPreIP"), "ffffffff");
  EXPECT_EQ(value(COMMONKEY, "MonitorPort"), "1");
  EXPECT_STREQ(enginecode, "THU");
  EXPECT_STREQ(sceneroot, "C:\\Korvo Scenes\\thu");
  // With makelogfile set, configure opens the log and leaves it open in a global. The test closes
  // it and clears the pointer, so that no later code uses a closed file.
  ASSERT_NE(logfile, nullptr);
  std::fclose(logfile);
  logfile = nullptr;
  EXPECT_TRUE(fs::exists(root / "logfile.log"));

  // A configuration of another engine loads but is not driven by this build.
  editedconfig.engineguid = ENGINEGUID{8};
  editedconfig.makelogfile = 0;
  ASSERT_TRUE(dialog.save(false));
  EXPECT_FALSE(configure(dialog, message));
  EXPECT_EQ(message, "cfg/Default THU.cfg\nSubsystem only supports Tolmar + HUI");
  // The engine names already follow the refused configuration: they are set before the engine
  // check fails.
  EXPECT_STREQ(enginecode, "HUI");
}

// A configuration the check refuses still settles the chosen DAW, from the profile of the
// build it names, before the check: "Manual Configuration" shows them in the dialog.
TEST_F(CONFIGVALUESTEST, ARefusedConfigurationReadsTheChosenDawOfItsBuild) {
  PARMDLGCORE dialog("t", "THU", PARMFORMTAG, parmrows, PARMROWS);
  std::string message;
  // Fails for lack of a file, but gives the dialog the file name for the save below.
  EXPECT_FALSE(configure(dialog, message));
  editedconfig.engineguid = ENGINEGUID{8};
  ASSERT_TRUE(dialog.save(false));
  // The profile path contains the build name of engine 8, tesk_hui, and not that of the running
  // THU dialog.
  setvalue("Software\\Korvo AV Tesk\\tesk_hui\\SETUP", "DAWIP", "127.0.0.5");
  setvalue("Software\\Korvo AV Tesk\\tesk_hui\\SETUP", "DAWMAC", "02:11:22:33:44:55");
  // Cleared so that the address and MAC checked below can only come from the profile.
  consoleoptions.dawip = 0;
  consoleoptions.dawmac = 0;
  EXPECT_FALSE(configure(dialog, message));
  EXPECT_EQ(message, "cfg/Default THU.cfg\nSubsystem only supports Tolmar + HUI");
  EXPECT_STREQ(buildname, "tesk_hui");
  // The address is held in network byte order, hence htonl. The MAC is held with its first byte
  // lowest: 02:11:22:33:44:55 becomes 0x554433221102.
  EXPECT_EQ(uint32_t(consoleoptions.dawip), htonl(0x7F000005u));
  EXPECT_EQ(int64_t(consoleoptions.dawmac), int64_t(0x554433221102));
}

}  // namespace

namespace {

// On an X desktop the minutes are the display's screen saver: read from its timeout and set
// on it at once; the desktop key is then neither read nor written.
TEST_F(CONFIGVALUESTEST, ScreenSaverMinutesFromAndToTheXDisplay) {
  KVX_NEED_XVFB(x);
  XWINDOWS server;
  ASSERT_TRUE(server.open());
  // An active saver of 120 seconds would read as 2 minutes, which no row below expects, so a read
  // from the key instead of the display would show up.
  setvalue(DESKTOPKEY, "ScreenSaveTimeOut", "120");
  setvalue(DESKTOPKEY, "ScreenSaveActive", "1");
  struct READ {
    int timeout;
    uint32_t minutes;
  };
  // Seconds are rounded down to minutes here too: 119 gives 1, and 32767 gives 546.
  for (const READ& r : {READ{600, 10}, READ{0, 0}, READ{59, 0}, READ{119, 1}, READ{32767, 546}}) {
    SCOPED_TRACE(r.timeout);
    server.settimeout(r.timeout);
    CONFIGVALUES v;
    v.screensaver = 99;
    v.loadcommon();
    EXPECT_EQ(v.screensaver, r.minutes);
  }
  struct WRITE {
    uint32_t minutes;
    int timeout;
  };
  // On the display 0 minutes set a timeout of 0. A value too large is limited: 1000 minutes would
  // be 60000 seconds but end as 32767, while the desktop key takes the full 60000.
  for (const WRITE& w : {WRITE{10, 600}, WRITE{0, 0}, WRITE{1, 60}, WRITE{1000, 32767}}) {
    SCOPED_TRACE(w.minutes);
    CONFIGVALUES v;
    v.screensaver = w.minutes;
    v.savecommon();
    EXPECT_EQ(server.timeout(), w.timeout);
  }
  EXPECT_EQ(value(DESKTOPKEY, "ScreenSaveTimeOut"), "120");
  EXPECT_EQ(value(DESKTOPKEY, "ScreenSaveActive"), "1");
}

}  // namespace
