// A post key applied to an editor track while the engine reports the same track on its own
// thread: both store under the console lock, so neither sees the other half done.
#include <atomic>
#include <thread>

#include "objects/mirror.h"
#include "radiofixture.h"

namespace {

class PostTrackMT : public RADIOTREE {};

TEST_F(PostTrackMT, PostKeyAndEngineReportsOfOneTrackDoNotRace) {
  AOBJECT* key = object("POSTPANEL/GROUP2/KEY", 2);  // MUTE, value 1
  AOBJECT* track = object("PMXEDITTRACKS/MUTE", 9);
  std::atomic<bool> go{false};
  std::thread engine([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 2000; i++) {
      forceupdate(track);
      track->setvalue(i & 1, CHANGE_ORIGIN(1), SRC_EXTERN);
    }
  });
  go = true;
  for (int i = 0; i < 2000; i++) consolestate.postkeytrack(key, 9, SRC_UI);
  engine.join();
  EXPECT_EQ(consolestate.chromestate[9], 2000);
  const int32_t v = track->getvalue();
  EXPECT_TRUE(v == 0 || v == 1);
}

}  // namespace
