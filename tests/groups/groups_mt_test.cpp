// Groups changed on one thread (a set loading its group text) while a fader change on
// another follows the group: the chain is never seen half rebuilt.
#include <atomic>
#include <string>
#include <thread>

#include "groupfixture.h"

namespace {

class GroupsMT : public GROUPTREE {};

TEST_F(GroupsMT, ParseWhileAGroupFollows) {
  const std::string one = "[BASE]\n" + path(fader(0)) + ":0;" + path(fader(1)) + ":0;" +
                          path(fader(2)) + ":0;";
  const std::string two = "[BASE]\n" + path(fader(2)) + ":0;" + path(fader(0)) + ":0;\n" +
                          path(onkey(0)) + ";" + path(onkey(1)) + ";";
  AOBJECT* level = fader(0);
  AOBJECT* key = onkey(1);
  std::atomic<bool> done{false};
  std::thread loader([&] {
    for (int i = 0; i < 200; i++) consolestate.parsegroups((i % 2 ? two : one).c_str());
    done.store(true, std::memory_order_release);
  });
  std::thread surface([&] {
    int v = 0;
    while (!done.load(std::memory_order_acquire)) {
      level->change(v, SRC_UI);
      key->change(v & 1, SRC_UI);
      v = (v + 1) % 4;
    }
  });
  loader.join();
  surface.join();
  // The last text read stands whole.
  EXPECT_EQ(fader(0)->group, 0);
  EXPECT_EQ(fader(2)->group, 0);
  EXPECT_EQ(fader(1)->group, -1);
  EXPECT_EQ(onkey(0)->group, 1);
  EXPECT_EQ(members(1).size(), 2u);
}

}  // namespace
