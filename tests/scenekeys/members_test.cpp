// The scene members of the channels and the SELECT/SCENE buttons: the selected channel's
// round trip, the recorder view, the screen mark, the mode-memory capture and the answer
// to an unchanged value.
#include "objects/scenes.h"
#include "tests/scenekeys/scenekeysfixture.h"

namespace {

class SceneMembers : public SCENEKEYSTREE {
 protected:
  void SetUp() override {
    SCENEKEYSTREE::SetUp();
    // Set after the base SetUp, which starts from a fresh state; channel 5 is the one the tests
    // expect to be linked.
    consolestate.selchan = {5, 0};
  }
  // Writes both elements so that exactly one is on: true leaves element 0 at 0 and element 1 at 1,
  // false the reverse.
  void channelview(bool on) {
    object("SCENEPAGE/ORVORCHAN", 0)->change(on ? 0 : 1, SRC_UI);
    object("SCENEPAGE/ORVORCHAN", 1)->change(on ? 1 : 0, SRC_UI);
  }
};

TEST_F(SceneMembers, ButtonReachesTheSelectedChannelAndComesBackOnce) {
  channelview(true);
  press("SELECT/SCENE/RECALL", 2);
  EXPECT_EQ(value("MIX/CHAN/SCENE/RECALL", 5, 2), 1);
  EXPECT_EQ(value("SELECT/SCENE/RECALL", 2), 1);
  EXPECT_EQ(value("MIX/CHAN/SCENE/RECALL", 4, 2), 0) << "another channel";
  // The channel's own change copies itself to the button.
  object("MIX/CHAN/SCENE/ISOLATE", 5, 1)->change(1, SRC_RECALL);
  EXPECT_EQ(value("SELECT/SCENE/ISOLATE", 1), 1);
  object("MIX/CHAN/SCENE/FADETIME", 5)->change(42, SRC_RECALL);
  EXPECT_EQ(value("SELECT/SCENE/FADETIME"), 42);
  object("MIX/CHAN/SCENE/PANNING", 5)->change(1, SRC_RECALL);
  EXPECT_EQ(value("SELECT/SCENE/PANNING"), 1);
  // FADING is still 0, so the PANNING change reached only its own button.
  EXPECT_EQ(value("SELECT/SCENE/FADING"), 0);
  // A channel that is not selected copies nothing.
  object("MIX/CHAN/SCENE/RECALL", 3, 0)->change(1, SRC_RECALL);
  EXPECT_EQ(value("SELECT/SCENE/RECALL", 0), 0);
}

TEST_F(SceneMembers, RecorderViewButtonsKeepTheirOwnValues) {
  channelview(false);
  press("SELECT/SCENE/RECALL", 1);
  press("SELECT/SCENE/FADING");
  EXPECT_EQ(value("SELECT/SCENE/RECALL", 1), 1);
  EXPECT_EQ(value("SELECT/SCENE/FADING"), 1);
  EXPECT_EQ(value("MIX/CHAN/SCENE/RECALL", 5, 1), 0);
  EXPECT_EQ(value("MIX/CHAN/SCENE/FADING", 5), 0);
  // The link is cut in this direction too: the channel's element 3 becomes 1 while the button
  // stays 0.
  object("MIX/CHAN/SCENE/RECALL", 5, 3)->change(1, SRC_RECALL);
  EXPECT_EQ(value("SELECT/SCENE/RECALL", 3), 0);
}

TEST_F(SceneMembers, OnlyAScreenChangeMarksTheRecallSettingsModified) {
  channelview(true);
  object("MIX/CHAN/SCENE/RECALL", 5, 0)->change(1, SRC_RECALL);
  EXPECT_EQ(value("SELECT/SCENE/RECALL", 0), 1);
  // The recall source updated the button but left the mark alone.
  EXPECT_EQ(consolestate.modified, 0);
  object("MIX/CHAN/SCENE/RECALL", 5, 0)->change(1, SRC_UI);
  EXPECT_EQ(consolestate.modified, 0) << "the same value";
  // A real change, 1 to 0, from the screen source: this one sets the mark and still reaches the
  // button.
  object("MIX/CHAN/SCENE/RECALL", 5, 0)->change(0, SRC_UI);
  EXPECT_EQ(consolestate.modified, 1);
  EXPECT_EQ(value("SELECT/SCENE/RECALL", 0), 0);
}

TEST_F(SceneMembers, EveryMemberChangedFromTheScreenMarksTheRecallSettingsModified) {
  struct CASE {
    const char* button;
    int index;
    const char* member;
  } cases[] = {
      {"SELECT/SCENE/RECALL", 2, "MIX/CHAN/SCENE/RECALL"},
      {"SELECT/SCENE/ISOLATE", 1, "MIX/CHAN/SCENE/ISOLATE"},
      {"SELECT/SCENE/FADING", 0, "MIX/CHAN/SCENE/FADING"},
      {"SELECT/SCENE/PANNING", 0, "MIX/CHAN/SCENE/PANNING"},
      {"SELECT/SCENE/FADETIME", 0, "MIX/CHAN/SCENE/FADETIME"},
      {"SELECT/SCENE/PANTIME", 0, "MIX/CHAN/SCENE/PANTIME"},
  };
  channelview(true);
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.button);
    // Cleared for each row, or the mark left by the first row would satisfy the later ones.
    consolestate.modified = 0;
    press(k.button, k.index);
    EXPECT_EQ(value(k.member, 5, k.index), 1);
    EXPECT_EQ(consolestate.modified, 1);
  }
}

TEST_F(SceneMembers, RecordingAModeMemoryCapturesTheChannelsMemberAndChangesNothing) {
  channelview(true);
  // While membit is 1 the press adds an entry to the mode memory, and both the button and the
  // channel stay 0.
  consolestate.membit = 1;
  press("SELECT/SCENE/ISOLATE", 0);
  EXPECT_EQ(value("SELECT/SCENE/ISOLATE", 0), 0);
  EXPECT_EQ(value("MIX/CHAN/SCENE/ISOLATE", 5, 0), 0);
  EXPECT_EQ(consolestate.modememories[1][1].getcount(), 1);
  // Applying the memory changes the channel's member.
  object("SELECT/SCENE/ISOLATE", 2)->recall(object("MIX/CHAN", 6), 1);
  // Channel 6 was passed to recall, so it changes although channel 5 is selected; element 2 and
  // value 1 also come from that call, not from the captured press.
  EXPECT_EQ(value("MIX/CHAN/SCENE/ISOLATE", 6, 2), 1);
  // The fade-time selector records the fade time it stands for.
  press("SELECT/SCENE/FTIMESEL", 1);
  EXPECT_EQ(value("SELECT/SCENE/FTIMESEL", 1), 0);
  EXPECT_EQ(consolestate.modememories[1][1].getcount(), 2);
  // With -1 the capture ends, so the press that left the selector at 0 above now turns it on.
  consolestate.membit = -1;
  press("SELECT/SCENE/FTIMESEL", 1);
  EXPECT_EQ(value("SELECT/SCENE/FTIMESEL", 1), 1);
}

TEST_F(SceneMembers, AnUnchangedButtonAnswersFalseAndReachesNoChannel) {
  channelview(true);
  // Stored directly, this leaves the channel at 1 and the button at 0. The two must differ here:
  // if the unchanged 0 were passed on, the channel would drop to 0 and the check below would show
  // it.
  object("MIX/CHAN/SCENE/RECALL", 5, 1)->storevalue(1);
  EXPECT_FALSE(object("SELECT/SCENE/RECALL", 1)->setvalue(0, CHANGE_ORIGIN(1), SRC_UI));
  EXPECT_EQ(value("MIX/CHAN/SCENE/RECALL", 5, 1), 1);
  EXPECT_TRUE(object("SELECT/SCENE/RECALL", 1)->setvalue(1, CHANGE_ORIGIN(1), SRC_UI));
}

}  // namespace
