// Fader touches across threads: touch chatter of a strip on one thread while the engine sets
// the faders of the touched channel's group on another.
#include <atomic>
#include <thread>

#include "holdsfixture.h"

namespace {

class HoldsMT : public HOLDSTREE {};

TEST_F(HoldsMT, TouchChatterRacesEngineMovesOfTheGroup) {
  constexpr int ROUNDS = 1500;
  group({2, 3, 9});
  AOBJECT* sensor = object("WORK/CHAN/FADERTOUCH", 2);
  AOBJECT* partner = object("MIX/CHAN/LEVEL", 3);
  AOBJECT* member = object("MIX/CHAN/LEVEL", 9);
  std::atomic<bool> go{false};
  std::thread panel([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < ROUNDS; i++) sensor->change(i % 3 == 2 ? 0 : 1, SRC_INTERN);
    sensor->change(0, SRC_INTERN);
  });
  std::thread engine([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < ROUNDS; i++) {
      partner->setvalue(i % 1000, CHANGE_ORIGIN(2), SRC_EXTERN);
      member->setvalue(1000 - i % 1000, CHANGE_ORIGIN(2), SRC_EXTERN);
    }
  });
  go = true;
  panel.join();
  engine.join();
  // The last report released the strip: no fader of the group stays touched.
  EXPECT_EQ(sensor->getvalue(), 0);
  for (int c : {2, 3, 9}) EXPECT_EQ(fader(c)->gettouched(), 0) << c;
  EXPECT_EQ(value("WORK/CHAN/UPDOWN", 2, 0), 0);
  EXPECT_EQ(value("WORK/CHAN/UPDOWN", 2, 1), 0);
}

}  // namespace
