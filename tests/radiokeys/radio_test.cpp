// The radio keys: rivals found through the tree, the band choice by band type, sources,
// tapes and speaker sets, recorder layers, memory keys closing a recording, solo mode and
// the graphic console's memory key, and the setter's aux-send and speaker follow-ups.
#include "objects/channel.h"
#include "objects/encoder.h"
#include "objects/ledrefresh.h"
#include "objects/modememory.h"
#include "radiofixture.h"

namespace {

class RADIO : public RADIOTREE {};

TEST_F(RADIO, EqBandKeySwitchesOffEverySelectKeyAndMovesTheCurrentBand) {
  select(1);
  object("SELECT/EQBAND/SEL", 0)->storevalue(1);
  object("SELECT/AUXSEND/SEL", 1)->storevalue(1);
  object("SELECT/DYN/SEL", 0)->storevalue(1);
  press("SELECT/EQBAND/SEL", 2);
  for (int b = 0; b < 3; b++) EXPECT_EQ(value("SELECT/EQBAND/SEL", b), b == 2 ? 1 : 0) << b;
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(value("SELECT/AUXSEND/SEL", i), 0);
    EXPECT_EQ(value("SELECT/DYN/SEL", i), 0);
  }
  EXPECT_EQ(value("MIX/CHAN/CUREQ", 1), 2);
  EXPECT_EQ(consolestate.activeparm, PARM_EQFREQ);
  EXPECT_EQ(consolestate.activeindex, 2);
  // Released, the key stays on.
  release("SELECT/EQBAND/SEL", 2);
  EXPECT_EQ(value("SELECT/EQBAND/SEL", 2), 1);
}

TEST_F(RADIO, BandChoiceFallsBackToFrequencyOnBandsWithoutTheParameter) {
  struct CASE {
    int kind, bandtype, active, code;
  };
  const CASE cases[] = {
      {3, 4, PARM_EQGAIN, PARM_EQFREQ}, {3, 0, PARM_EQGAIN, PARM_EQFREQ},
      {3, 2, PARM_EQGAIN, PARM_EQGAIN}, {3, 2, PARM_EQQ, PARM_EQQ},
      {3, 1, PARM_EQQ, PARM_EQFREQ},    {14, 5, PARM_EQGAIN, PARM_EQFREQ},
      {8, 5, PARM_EQQ, PARM_EQFREQ},    {14, 4, PARM_EQGAIN, PARM_EQGAIN},
      {0, 0, PARM_EQQ, PARM_EQQ},       {0, 0, PARM_NONE, PARM_EQFREQ},
  };
  select(0);
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.bandtype << " " << c.active);
    workingconfig.enginefilekind = c.kind;
    object("MIX/CHAN/EQBAND/EQTYPE", 0, 1)->storevalue(c.bandtype);
    consolestate.activeparm = c.active;
    consolestate.activeindex = 0;
    press("SELECT/EQBAND/SEL", 1);
    EXPECT_EQ(consolestate.activeparm, c.code);
    EXPECT_EQ(consolestate.activeindex, 1);
  }
}

TEST_F(RADIO, SourceFromTheScreenSetsTheMaskAndSwitchesSourcesAndTapesOff) {
  object("XPORT/SOURCE", 0)->storevalue(1);
  object("XPORT/TAPE", 2)->storevalue(1);
  press("XPORT/SOURCE", 3);
  EXPECT_EQ(consolestate.fieldmask, 8);
  for (int i = 0; i < 8; i++) EXPECT_EQ(value("XPORT/SOURCE", i), i == 3 ? 1 : 0) << i;
  for (int i = 0; i < 3; i++) EXPECT_EQ(value("XPORT/TAPE", i), 0) << i;
  // Sources 6 and above do nothing; the engine's press leaves the mask alone.
  press("XPORT/SOURCE", 6);
  EXPECT_EQ(value("XPORT/SOURCE", 6), 0);
  EXPECT_EQ(value("XPORT/SOURCE", 3), 1);
  object("XPORT/SOURCE", 1)->press(SRC_EXTERN);
  EXPECT_EQ(consolestate.fieldmask, 8);
  EXPECT_EQ(value("XPORT/SOURCE", 1), 1);
  // A tape key switches the sources and the other tapes off.
  press("XPORT/TAPE", 0);
  EXPECT_EQ(value("XPORT/SOURCE", 1), 0);
  EXPECT_EQ(value("XPORT/TAPE", 0), 1);
  // From a graphic console any value is a press.
  object("XPORT/SOURCE", 2)->change(0, SRC_GRC);
  EXPECT_EQ(value("XPORT/SOURCE", 2), 1);
  EXPECT_EQ(value("XPORT/TAPE", 0), 0);
  EXPECT_EQ(consolestate.fieldmask, 4);
}

TEST_F(RADIO, SpeakerSetNeedsItsOkAndLightsOneLed) {
  object("XPORT/REF/SPEAKERS", 0)->storevalue(1);
  object("XPORT/REF/SPKLED", 0)->storevalue(1);
  consolestate.refindex = 0;
  press("XPORT/REF/SPEAKERS", 1);  // SPEAKEROK 1 is 0
  EXPECT_EQ(value("XPORT/REF/SPEAKERS", 0), 1);
  EXPECT_EQ(value("XPORT/REF/SPEAKERS", 1), 0);
  EXPECT_EQ(value("XPORT/REF/SPKLED", 0), 1);
  EXPECT_EQ(consolestate.refindex, 0);
  object("XPORT/REF/SPEAKEROK", 1)->storevalue(1);
  press("XPORT/REF/SPEAKERS", 1);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(value("XPORT/REF/SPEAKERS", i), i == 1 ? 1 : 0) << i;
    EXPECT_EQ(value("XPORT/REF/SPKLED", i), i == 1 ? 1 : 0) << i;
  }
  EXPECT_EQ(consolestate.refindex, 1);
  // The engine sets a speaker key: its LED follows, and a 1 makes it the set.
  object("XPORT/REF/SPEAKERS", 2)->change(1, SRC_EXTERN);
  EXPECT_EQ(value("XPORT/REF/SPKLED", 2), 1);
  EXPECT_EQ(consolestate.refindex, 2);
}

TEST_F(RADIO, AuxSendKeyNamesTheSendAndSetsTheCurrentAuxOnSkinZero) {
  select(2);
  object("WORK/CHAN/SELTYPE", 5)->storevalue(CHANTYPE_CHANNEL);
  object("WORK/CHAN/SELNO", 5)->storevalue(3);  // channel 2
  object("WORK/CHAN/AUX/TOUCH", 5)->storevalue(1);
  object("SELECT/EQBAND/SEL", 1)->storevalue(1);
  press("SELECT/AUXSEND/SEL", 1);
  EXPECT_EQ(value("SELECT/AUXSEND/SEL", 1), 1);
  EXPECT_EQ(value("SELECT/EQBAND/SEL", 1), 0);
  EXPECT_EQ(value("WORK/CHAN/AUX/TOUCH", 5), 0);
  EXPECT_EQ(consolestate.activeparm, PARM_AUXLEVEL);
  EXPECT_EQ(consolestate.activeindex, 1);
  EXPECT_EQ(value("MIX/CHAN/CURAUX", 2), 1);
  // Another skin leaves the current aux alone.
  workingconfig.skin = 1;
  press("SELECT/AUXSEND/SEL", 0);
  EXPECT_EQ(value("MIX/CHAN/CURAUX", 2), 1);
  // The dynamics key moves CURDYN.
  press("SELECT/DYN/SEL", 1);
  EXPECT_EQ(value("MIX/CHAN/CURDYN", 2), 1);
  EXPECT_EQ(value("SELECT/AUXSEND/SEL", 0), 0);
}

class LAYERS : public RADIOTREE {
 protected:
  void SetUp() override { build(48); }
};

TEST_F(LAYERS, LayerKeySetsTheBankOffsetsOfBothSections) {
  workingconfig.recorderlayers = 3;
  object("MONLOWER/BAME", 2)->storevalue(1);
  press("ORV/LAYER", 0, 1);
  EXPECT_EQ(consolestate.banks.offset[0], 48);
  EXPECT_EQ(consolestate.banks.offset[1], 96);
  EXPECT_EQ(consolestate.banks.layer[0], 1);
  EXPECT_EQ(consolestate.banks.layer[1], 1);
  EXPECT_EQ(value("ORV/LAYER", 0, 1), 1);
  EXPECT_EQ(value("MONLOWER/BAME", 2), 0);
  EXPECT_EQ(consolestate.meterrefresh, 1);
  // Layer 2 switches layer 1 off.
  press("ORV/LAYER", 0, 2);
  EXPECT_EQ(value("ORV/LAYER", 0, 1), 0);
  EXPECT_EQ(consolestate.banks.offset[0], 96);
  EXPECT_EQ(consolestate.banks.offset[1], 0);
  // Section 1: off, the section shows layer + 1 from offset 0; on again, it follows section 0.
  press("ORV/LAYER", 1, 1);
  EXPECT_EQ(value("ORV/SELTYPE", 1), 2);
  EXPECT_EQ(consolestate.banks.offset[1], 0);
  press("ORV/LAYER", 1, 1);
  EXPECT_EQ(value("ORV/LAYER", 1, 1), 0);
  EXPECT_EQ(value("ORV/SELTYPE", 1), 0);
  EXPECT_EQ(consolestate.banks.offset[1], 0);  // (96 / 48 + 1) mod 3 = 0
}

TEST_F(LAYERS, LayerKeysThatDoNotApplyChangeNothing) {
  struct CASE {
    const char* name;
    uint8_t option;
    int layers;
    int key;
    uint8_t zembo = 0;
  };
  for (CASE c : {CASE{"option off", 0, 3, 1}, CASE{"beyond the layers", 1, 1, 1},
                 CASE{"Zembo console, layer 0", 1, 3, 0, 1},
                 CASE{"Zembo console, layer 1", 1, 3, 1, 1}}) {
    SCOPED_TRACE(c.name);
    consoleoptions.orvlayerkeys = c.option;
    workingconfig.recorderlayers = c.layers;
    workingconfig.zembo = c.zembo;
    press("ORV/LAYER", 0, c.key);
    EXPECT_EQ(value("ORV/LAYER", 0, c.key), 0);
    EXPECT_EQ(consolestate.banks.offset[0], 0);
    EXPECT_EQ(consolestate.banks.offset[1], 0);
  }
  // With the option off layer 0 still acts.
  workingconfig.zembo = 0;
  consoleoptions.orvlayerkeys = 0;
  workingconfig.recorderlayers = 3;
  press("ORV/LAYER", 0, 0);
  EXPECT_EQ(value("ORV/LAYER", 0, 0), 1);
}

class NOSTRIPS : public RADIOTREE {
 protected:
  void SetUp() override { build(0); }
};

TEST_F(NOSTRIPS, LayerKeyWithoutRecorderStripsKeepsEveryOffsetAtZero) {
  consolestate.banks.offset[0] = 5;
  press("ORV/LAYER", 0, 2);
  EXPECT_EQ(consolestate.banks.offset[0], 0);
  EXPECT_EQ(consolestate.banks.offset[1], 0);
  press("ORV/LAYER", 1, 1);
  press("ORV/LAYER", 1, 1);
  EXPECT_EQ(consolestate.banks.offset[1], 0);
}

TEST_F(RADIO, MemoryKeyReleasedAfterARecordingClosesItAndTheNextCaptureRestartsIt) {
  press("MONLOWER/MEMORY/KEY", 0);
  press("MONLOWER/MEMORY/KEY", 1);
  EXPECT_EQ(value("MONLOWER/MEMORY/KEY", 0), 0);
  EXPECT_EQ(value("MONLOWER/MEMORY/KEY", 1), 1);
  EXPECT_EQ(consolestate.membit, 1);
  AOBJECT* first = object("MIX/CHAN/EQON", 0);
  AOBJECT* second = object("MIX/CHAN/EQON", 1);
  ASSERT_TRUE(capturemodememory(first, 0, false, nullptr));
  EXPECT_EQ(consolestate.modememories[0][1].getcount(), 1);
  release("MONLOWER/MEMORY/KEY", 1);
  EXPECT_EQ(value("MONLOWER/MEMORY/KEY", 1), 0);
  EXPECT_EQ(consolestate.membit, -1);
  EXPECT_EQ(consolestate.memaux[0][1], 2);
  // Pressed again, the next capture starts the memory afresh.
  press("MONLOWER/MEMORY/KEY", 1);
  ASSERT_TRUE(capturemodememory(second, 0, false, nullptr));
  EXPECT_EQ(consolestate.modememories[0][1].getcount(), 1);
  // Keys past the fourth memory do nothing.
  press("MONLOWER/MEMORY/KEY", 4);
  EXPECT_EQ(value("MONLOWER/MEMORY/KEY", 4), 0);
  EXPECT_EQ(consolestate.membit, 1);
  // From a graphic console 1 presses and anything else releases.
  object("MONLOWER/MEMORY/KEY", 2)->change(1, SRC_GRC);
  EXPECT_EQ(consolestate.membit, 2);
  EXPECT_EQ(value("MONLOWER/MEMORY/KEY", 1), 0);
  object("MONLOWER/MEMORY/KEY", 2)->change(7, SRC_GRC);
  EXPECT_EQ(consolestate.membit, -1);
}

TEST_F(RADIO, SoloModeHoldsTheModifierAndSetsInPlace) {
  press("MONLOWER/SOLOMODE", 1);
  EXPECT_EQ(consolestate.modifierkey.load(), object("MONLOWER/MODIF/KEY", 1));
  EXPECT_EQ(value("XPORT/INPLACE"), 1);
  release("MONLOWER/SOLOMODE", 1);
  EXPECT_EQ(consolestate.modifierkey.load(), nullptr);
  press("MONLOWER/SOLOMODE", 2);
  EXPECT_EQ(value("XPORT/INPLACE"), 0);
  EXPECT_EQ(value("MONLOWER/SOLOMODE", 1), 0);
  EXPECT_EQ(value("MONLOWER/SOLOMODE", 2), 1);
  // The release mode is recorded.
  press("MONLOWER/RELSMODE", 1);
  EXPECT_EQ(consolestate.relsmode, 1);
}

TEST_F(RADIO, StemKeyChoosesTheStemAndStemsPastSixDoNothing) {
  select(0);
  press("ANCIL/LOWER/STEM", 1);
  EXPECT_EQ(consolestate.stemsel, 1);
  EXPECT_EQ(consolestate.activeparm, 18);
  EXPECT_EQ(value("ANCIL/LOWER/STEM", 1), 1);
  press("ANCIL/LOWER/STEM", 2);
  EXPECT_EQ(value("ANCIL/LOWER/STEM", 1), 0);
  press("ANCIL/LOWER/STEM", 6);
  EXPECT_EQ(value("ANCIL/LOWER/STEM", 6), 0);
  EXPECT_EQ(consolestate.stemsel, 2);
  // On the field-link page the key links fields instead.
  consolestate.fmode = 38;
  press("ANCIL/LOWER/STEM", 3);
  EXPECT_EQ(value("ANCIL/LOWER/PANLINK", 3), 1);
  EXPECT_EQ(value("ANCIL/LOWER/STEM", 3), 0);
}

TEST_F(RADIO, AnItemWithoutACaseGoesOnAndLeavesItsSiblings) {
  // A radio key of a type the press table does not name.
  AOBJECT_RADIOB key;
  key.type = typeofpath("XPORT/MONO");
  key.press(SRC_UI);
  EXPECT_EQ(key.getvalue(), 1);
  key.release(SRC_UI);
  EXPECT_EQ(key.getvalue(), 1);
}

TEST_F(RADIO, PostFunctionSelectorPassesToItsModifiedSibling) {
  consolestate.postmode[1] = 1;  // A held
  press("POSTPANEL/GROUP6/KEY", 0, 0);
  EXPECT_EQ(value("POSTPANEL/GROUP6/KEY", 0, 0), 0);
  EXPECT_EQ(value("POSTPANEL/GROUP6/KEY", 0, 2), 1);
  EXPECT_EQ(consolestate.group6key, nullptr);
  release("POSTPANEL/GROUP6/KEY", 0, 0);
  EXPECT_EQ(value("POSTPANEL/GROUP6/KEY", 0, 2), 0);
  // Unmodified, the key is the current GROUP6 key while on; let go, a last post key that
  // is this key is cleared.
  consolestate.postmode[1] = 0;
  press("POSTPANEL/GROUP6/KEY", 1, 0);
  EXPECT_EQ(consolestate.group6key, object("POSTPANEL/GROUP6/KEY", 1, 0));
  consolestate.enginepostkey = object("POSTPANEL/GROUP6/KEY", 1, 0);
  release("POSTPANEL/GROUP6/KEY", 1, 0);
  EXPECT_EQ(value("POSTPANEL/GROUP6/KEY", 1, 0), 0);
  EXPECT_EQ(consolestate.group6key, nullptr);
  EXPECT_EQ(consolestate.enginepostkey, nullptr);
}

// ORV/MODIFY: the key goes on and its rivals of the section off; it becomes the recorder
// keys' mode. Key 2 chooses the target of the two-step selection, the first there is of the
// held modifier key, the current memory's key, the chosen automation mode's recorder key and
// the last post-panel key, and the target's lamp flashes.
TEST_F(RADIO, ModifyKeyTwoChoosesTheTargetOfTheRecorderKeys) {
  struct TARGET {
    const char* what;
    bool modifier;   // MONLOWER/MODIF/KEY 1 held
    int memory;      // the memory being recorded, -1 none
    int automode;    // the automation mode chosen (6 off)
    bool post;       // a post-panel key was pressed last
    const char* target;  // path of the target, index 1; null: none
    const char* led;     // its flashing lamp, index 1; null: none
  };
  const TARGET cases[] = {
      {"modifier first", true, 1, 1, true, "MONLOWER/MODIF/KEY", "MONLOWER/MODIF/LED"},
      {"then the memory", false, 1, 1, true, "MONLOWER/MEMORY/KEY", "MONLOWER/MEMORY/LED"},
      {"then the automation mode", false, -1, 1, true, "MONLOWER/ORV/KEY", "MONLOWER/ORV/LED"},
      {"then the post-panel key", false, -1, 6, true, "POSTPANEL/GROUP6/KEY", nullptr},
      {"none", false, -1, 6, false, nullptr, nullptr},
  };
  AOBJECT* post = object("POSTPANEL/GROUP6/KEY", 0, 1);
  for (const TARGET& c : cases) {
    SCOPED_TRACE(c.what);
    object("ORV/MODIFY", 1, 0)->storevalue(1);
    object("ORV/MODIFY", 0, 0)->storevalue(1);
    consolestate.modifierkey = c.modifier ? object("MONLOWER/MODIF/KEY", 1) : nullptr;
    consolestate.membit = c.memory;
    consolestate.memflags[0][1] = 1;  // memory 1 holds something: its lamp is lit or flashes
    consolestate.automodesel = c.automode;
    consolestate.enginepostkey = c.post ? post : nullptr;
    consolestate.latchtarget = nullptr;
    consolestate.orvdrag = 5;
    press("ORV/MODIFY", 0, 2);
    EXPECT_EQ(value("ORV/MODIFY", 0, 2), 1);
    EXPECT_EQ(value("ORV/MODIFY", 0, 0), 0) << "its rival";
    EXPECT_EQ(value("ORV/MODIFY", 1, 0), 1) << "the other section's";
    EXPECT_EQ(consolestate.orvmodify, object("ORV/MODIFY", 0, 2));
    EXPECT_EQ(consolestate.orvmodifyindex.load(), 2);
    EXPECT_EQ(consolestate.orvdrag.load(), -1);
    AOBJECT* target = c.target == nullptr ? nullptr
                      : c.target == std::string("POSTPANEL/GROUP6/KEY") ? post
                                                                          : object(c.target, 1);
    EXPECT_EQ(consolestate.latchtarget, target);
    for (const char* led : {"MONLOWER/MODIF/LED", "MONLOWER/MEMORY/LED", "MONLOWER/ORV/LED"}) {
      const bool flashing = c.led != nullptr && std::string(c.led) == led;
      const int32_t steady = std::string(led) == "MONLOWER/MEMORY/LED" ? LED_ON : LED_OFF;
      EXPECT_EQ(value(led, 1), flashing ? LED_FLASH : steady) << led;
    }
    // Key 0 chooses no target: the one chosen stays, and no lamp flashes.
    consolestate.modifierkey = nullptr;
    consolestate.membit = -1;
    consolestate.automodesel = 6;
    consolestate.enginepostkey = c.post ? nullptr : post;
    press("ORV/MODIFY", 0, 0);
    EXPECT_EQ(value("ORV/MODIFY", 0, 2), 0);
    EXPECT_EQ(consolestate.orvmodifyindex.load(), 0);
    EXPECT_EQ(consolestate.latchtarget, target);
    EXPECT_EQ(value("MONLOWER/MODIF/LED", 1), LED_OFF);
    EXPECT_EQ(value("MONLOWER/MEMORY/LED", 1), LED_ON);
  }
}

TEST_F(RADIO, MeterModeResetsPeaksOfEveryRecorderStrip) {
  object("ORV/CHAN/PEAKX", 1, 3)->storevalue(1);
  object("ORV/CHAN/OVERLOAD", 0, 2)->storevalue(5);
  press("ORV/METERMODE", 0, 1);
  EXPECT_EQ(consolestate.metermode, 1);
  EXPECT_EQ(value("ORV/CHAN/PEAKX", 1, 3), 0);
  EXPECT_EQ(value("ORV/CHAN/OVERLOAD", 0, 2), 0);
  press("ORV/METERMODE", 0, 2);
  EXPECT_EQ(value("ORV/METERMODE", 0, 1), 0);
  EXPECT_EQ(value("ORV/METERMODE", 0, 2), 1);
}

}  // namespace
