// Stem slots, the stem indicators and the speaker states of a field by engine kind.
#include <string>
#include <vector>

#include "sectionsfixture.h"
#include "objects/sections.h"
#include "tests/support/enginetype.h"
#include "tests/support/tracecapture.h"

namespace {

using SLOTS = std::vector<int32_t>;

SLOTS fields() { return SLOTS(consolestate.stemfield, consolestate.stemfield + 6); }
SLOTS elements() { return SLOTS(consolestate.stemelem, consolestate.stemelem + 6); }
SLOTS allocated() { return SLOTS(consolestate.stemalloc, consolestate.stemalloc + 6); }

TEST_F(SECTIONS, WithoutRoutedStemsTheSlotsShowFieldsZeroToFive) {
  route(0, 0);  // a binding still waiting for the plug-in host does not count
  static_cast<SUBOBJECT_QUARN*>(object("MIX/CHAN/FIELD/STEM", 0, 0, 0)->subobjects)->boundindex = -1;
  consolestate.stemalloc[3] = 1;
  consolestate.allocstems();
  EXPECT_EQ(fields(), (SLOTS{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(allocated(), (SLOTS{0, 0, 0, 0, 0, 0}));
}

TEST_F(SECTIONS, StereoFieldTakesOneSlotWithItsRouteCount) {
  store("MIX/CHAN/FIELD/TYPE", 0, 0, 0);
  for (int s : {1, 2, 4}) route(0, s);
  consolestate.allocstems();
  EXPECT_EQ(fields(), (SLOTS{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(elements(), (SLOTS{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(allocated(), (SLOTS{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(consolestate.routecount[0], 3);
  // The system page shows the route size of each slot's field.
  EXPECT_EQ(value("SYSPAGE/ROUTESZ", 0), 3);
  EXPECT_EQ(value("SYSPAGE/ROUTESZ", 1), 0);
}

TEST_F(SECTIONS, AllocationLogsEachFieldAndEachSlot) {
  std::vector<std::string> lines;
  {
    TRACECAPTURE capture;
    store("MIX/CHAN/FIELD/TYPE", 1, 0, 1);
    route(1, 2);
    consolestate.allocstems();
    lines = capture.writes();
  }
  auto logged = [&lines](const std::string& text) {
    for (const std::string& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  };
  // The trace name starts with the blank before its first keyword.
  EXPECT_TRUE(logged("stem count  MIX CHAN 0 FIELD 0 0 0"));
  EXPECT_TRUE(logged("stem count  MIX CHAN 0 FIELD 1 1 1"));
  EXPECT_TRUE(logged("Allocate fldsel 0 to 1 2"));
}

TEST_F(SECTIONS, SurroundFieldTakesASlotPerRoutedStemWhileSlotsRemain) {
  store("MIX/CHAN/FIELD/TYPE", 2, 0, 0);
  for (int s = 0; s < 5; s++) route(0, s);
  store("MIX/CHAN/FIELD/TYPE", 2, 0, 1);
  for (int s = 0; s < 3; s++) route(1, s);
  consolestate.allocstems();
  EXPECT_EQ(fields(), (SLOTS{0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(elements(), (SLOTS{0, 1, 2, 3, 4, 0}));
  EXPECT_EQ(allocated(), (SLOTS{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(SLOTS(consolestate.stemtype, consolestate.stemtype + 6), (SLOTS{2, 2, 2, 2, 2, 2}));
  // A surround field's route count is not shown.
  EXPECT_EQ(consolestate.routecount[0], 0);
}

TEST_F(SECTIONS, RouteCountNeedsMoreThanOneStemOnStereoAndTwoOnMono) {
  struct CASE {
    int type;
    int routed;
    int32_t count;
  };
  // One field per case; each takes one slot.
  const CASE cases[] = {{0, 1, 0}, {0, 2, 2}, {1, 2, 0}, {1, 3, 3}, {3, 1, 0}};
  for (int f = 0; f < 5; f++) {
    store("MIX/CHAN/FIELD/TYPE", cases[f].type, 0, f);
    for (int s = 0; s < cases[f].routed; s++) route(f, s);
  }
  consolestate.allocstems();
  EXPECT_EQ(fields(), (SLOTS{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(allocated(), (SLOTS{1, 1, 1, 1, 1, 0}));
  for (int f = 0; f < 5; f++) {
    EXPECT_EQ(consolestate.routecount[f], cases[f].count) << cases[f].type << " " << cases[f].routed;
  }
}

TEST_F(SECTIONS, RouteSizesBelongToTheFieldEachSlotShows) {
  // Field 5 takes slot 0; the free slots then name fields 6 to 10, which do not exist and
  // have no route size. Free slot 5 clears the route count at its own index, field 5's.
  store("MIX/CHAN/FIELD/TYPE", 0, 0, 5);
  route(5, 0);
  route(5, 1);
  for (int k = 0; k < 6; k++) object("SYSPAGE/ROUTESZ", k)->storevalue(9);
  consolestate.allocstems();
  EXPECT_EQ(fields(), (SLOTS{5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(consolestate.routecount[5], 0);
  EXPECT_EQ(value("SYSPAGE/ROUTESZ", 0), 0);
  for (int k = 1; k < 6; k++) EXPECT_EQ(value("SYSPAGE/ROUTESZ", k), 0) << k;
}

TEST_F(SECTIONS, AFieldThatLostItsStemsLosesItsRouteCount) {
  consolestate.routecount[0] = 3;  // left by an earlier allocation
  // Fields 1 to 3 take slots 0 to 2, so field 2's count is not at a free slot's index.
  store("MIX/CHAN/FIELD/TYPE", 0, 0, 1);
  route(1, 0);
  store("MIX/CHAN/FIELD/TYPE", 0, 0, 2);
  route(2, 0);
  route(2, 3);
  store("MIX/CHAN/FIELD/TYPE", 0, 0, 3);
  route(3, 1);
  consolestate.allocstems();
  EXPECT_EQ(SLOTS(consolestate.routecount, consolestate.routecount + 6), (SLOTS{0, 0, 2, 0, 0, 0}));
}

TEST_F(SECTIONS, FreeSlotsClearTheRouteCountAtTheirOwnIndex) {
  // Fields 0 and 3 (stereo, two routed stems each) take slots 0 and 1; free slots 2 to 5
  // clear the counts at indexes 2 to 5, field 3's among them, and show fields 4 to 7.
  store("MIX/CHAN/FIELD/TYPE", 0, 0, 0);
  route(0, 0);
  route(0, 1);
  store("MIX/CHAN/FIELD/TYPE", 0, 0, 3);
  route(3, 0);
  route(3, 2);
  consolestate.allocstems();
  EXPECT_EQ(fields(), (SLOTS{0, 3, 4, 5, 6, 7}));
  EXPECT_EQ(allocated(), (SLOTS{1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(SLOTS(consolestate.routecount, consolestate.routecount + 6), (SLOTS{2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(value("SYSPAGE/ROUTESZ", 0), 2);
  EXPECT_EQ(value("SYSPAGE/ROUTESZ", 1), 0);
}

TEST_F(SECTIONS, RouteSizesFollowTheSlotsFields) {
  consolestate.stemfield[0] = 4;
  consolestate.stemfield[1] = 7;  // past the last field
  consolestate.routecount[4] = 5;
  consolestate.updatemixnames();
  EXPECT_EQ(value("SYSPAGE/ROUTESZ", 0), 5);
  EXPECT_EQ(value("SYSPAGE/ROUTESZ", 1), 0);
}

TEST_F(SECTIONS, StemIndicatorsFollowTheSelectedChannelsFields) {
  // Nothing happens without a selected channel.
  store("MIX/CHAN/FIELD/ON", 1, 0, 0);
  store("MIX/CHAN/FIELD/SPKRON", 1, 0, 0, 2);
  consolestate.updatestems(-1, CHANGE_ORIGIN(1));
  EXPECT_EQ(value("ANCIL/LOWER/STEMIND", 0), 0);

  consolestate.selchan = {0, CHANTYPE_CHANNEL};
  store("MIX/CHAN/FIELD/ON", 1, 0, 1);  // on, but no speaker on
  store("MIX/CHAN/FIELD/SPKRON", 1, 0, 2, 0);  // a speaker on, but the field off
  consolestate.updatestems(-1, CHANGE_ORIGIN(1));
  EXPECT_EQ(value("ANCIL/LOWER/STEMIND", 0), 1);
  EXPECT_EQ(value("ANCIL/LOWER/STEMIND", 1), 0);
  EXPECT_EQ(value("ANCIL/LOWER/STEMIND", 2), 0);
  EXPECT_EQ(value("SELECT/FIELD/ON"), 1);
  EXPECT_EQ(value("SELECT/FIELD/FIELDSEL"), 1);

  // One slot at a time; the indicator of field 0 going off clears FIELDSEL.
  store("MIX/CHAN/FIELD/ON", 0, 0, 0);
  consolestate.updatestems(0, CHANGE_ORIGIN(1));
  EXPECT_EQ(value("ANCIL/LOWER/STEMIND", 0), 0);
  EXPECT_EQ(value("SELECT/FIELD/ON"), 0);
  EXPECT_EQ(value("SELECT/FIELD/FIELDSEL"), 0);
}

TEST(SpeakerState, EngineKindAndFieldTypeDecideEachSpeaker) {
  struct CASE {
    int kind;
    int type;
    int32_t routed;
    int32_t v;        // present state of every speaker
    SLOTS expected;   // speakers 0..5
  };
  const CASE cases[] = {
      {SPEAKER_ENGINE_PMX, 0, 0, 0, {0, 1, 0, 0, 0, 0}},
      {SPEAKER_ENGINE_PMX, 0, 3, 1, {0, 0, 0, 0, 0, 0}},
      {SPEAKER_ENGINE_PMX, 1, 0, 0, {1, 0, 1, 0, 0, 0}},
      {SPEAKER_ENGINE_PMX, 2, 0, 1, {0, 0, 0, 0, 0, 0}},
      {SPEAKER_ENGINE_PMX, 3, 0, 0, {0, 0, 0, 0, 0, 1}},
      {SPEAKER_ENGINE_PMX, 3, 0, 1, {1, 1, 1, 1, 1, 1}},
      {SPEAKER_ENGINE_PMX, 7, 0, 1, {0, 0, 0, 0, 0, 0}},
      {SPEAKER_ENGINE_GNX, 0, 3, 0, {0, 1, 0, 0, 0, 0}},
      {SPEAKER_ENGINE_GNX, 1, 0, 0, {1, 0, 1, 0, 0, 0}},
      {SPEAKER_ENGINE_GNX, 2, 0, 0, {1, 0, 1, 1, 1, 0}},
      {SPEAKER_ENGINE_STP, 3, 0, 0, {1, 1, 1, 1, 1, 1}},
      {SPEAKER_ENGINE_STP, 12, 0, 0, {1, 1, 1, 1, 1, 0}},
      {SPEAKER_ENGINE_STP, 13, 0, 1, {0, 0, 0, 0, 0, 0}},
      {0, 2, 0, 1, {1, 1, 1, 1, 1, 1}},
      {8, 0, 0, 0, {0, 0, 0, 0, 0, 0}},
  };
  for (const CASE& c : cases) {
    SLOTS got;
    for (int k = 0; k < 6; k++) got.push_back(speakerstate(c.kind, c.type, k, c.routed, c.v));
    EXPECT_EQ(got, c.expected) << "kind " << c.kind << " type " << c.type;
  }
}

TEST_F(SECTIONS, FieldSpeakersOfTheSelectedChannelFollowTheEngineKind) {
  consolestate.selchan = {1, CHANTYPE_CHANNEL};
  store("MIX/CHAN/FIELD/TYPE", 1, 1, 2);
  for (int k = 0; k < 6; k++) store("MIX/CHAN/FIELD/SPKRON", k == 4, 1, 2, k);

  workingconfig.enginekind = workingconfig.enginefilekind = 0;  // no speaker rules: nothing changes
  consolestate.updatefieldspeakers(2);
  SLOTS got;
  for (int k = 0; k < 6; k++) got.push_back(value("MIX/CHAN/FIELD/SPKRON", 1, 2, k));
  EXPECT_EQ(got, (SLOTS{0, 0, 0, 0, 1, 0}));

  workingconfig.enginekind = workingconfig.enginefilekind = SPEAKER_ENGINE_GNX;
  consolestate.updatefieldspeakers(2);
  got.clear();
  for (int k = 0; k < 6; k++) got.push_back(value("MIX/CHAN/FIELD/SPKRON", 1, 2, k));
  EXPECT_EQ(got, (SLOTS{1, 0, 1, 0, 0, 0}));

  // A field the channel lacks changes nothing.
  consolestate.updatefieldspeakers(6);

  // The engine types that share the PMX description file take the PMX rules: a surround
  // field switches every speaker off.
  store("MIX/CHAN/FIELD/TYPE", 2, 1, 2);
  for (int type : {7, 11, 12, 15}) {
    SCOPED_TRACE(type);
    for (int k = 0; k < 6; k++) store("MIX/CHAN/FIELD/SPKRON", 1, 1, 2, k);
    useenginetype(type);
    consolestate.updatefieldspeakers(2);
    got.clear();
    for (int k = 0; k < 6; k++) got.push_back(value("MIX/CHAN/FIELD/SPKRON", 1, 2, k));
    EXPECT_EQ(got, (SLOTS{0, 0, 0, 0, 0, 0}));
  }
}

}  // namespace
