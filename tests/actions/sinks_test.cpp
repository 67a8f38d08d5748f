// The file text sink's edge cases, the plain value store and the event signal.
#include <cstdio>
#include <thread>

#include "objects/statetext.h"
#include "platform/event.h"
#include "tests/actions/actionsfixture.h"
#include "tests/support/eventually.h"

namespace {

class Sinks : public ACTIONTREE {};

TEST_F(Sinks, FileSinkFlushes) {
  char name[] = "/tmp/kvxsink-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  {
    TEXTSINK_SAVEFILE sink;
    // Without a stream: false, and the text stays.
    ASSERT_TRUE(sink.append("A=1"));
    EXPECT_FALSE(sink.flush());
    EXPECT_STREQ(sink.text(), "A=1");
    sink.stream = fdopen(fd, "wt");
    ASSERT_NE(sink.stream, nullptr);
    EXPECT_TRUE(sink.flush());
    EXPECT_EQ(sink.length(), 0);
    // An empty sink writes an empty line.
    EXPECT_TRUE(sink.flush());
  }  // the sink closes its stream
  FILE* f = fopen(name, "r");
  ASSERT_NE(f, nullptr);
  char text[64] = {};
  const size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  unlink(name);
  EXPECT_EQ(std::string(text, n), "A=1\n\n");
}

TEST_F(Sinks, StoredValueLeavesTheForceClear) {
  AOBJECT* o = object("MONLOWER/SNAPS");
  forceupdate(o);
  o->storevalue(1);
  EXPECT_EQ(o->getvalue(), 1);
  EXPECT_EQ(o->force, 0);
  EXPECT_FALSE(o->setvalue(1, CHANGE_ORIGIN(1), SRC_UI)) << "the same value is not notified";
}

TEST(SignalEventMT, WakesAWaitingThread) {
  plat::EVENT event;
  plat::EVENT* handle = &event;
  std::atomic<int> woke{0};
  std::thread waiter([&] {
    if (event.wait(plat::INFINITE_WAIT)) woke = 1;
  });
  signalevent(&handle);
  EXPECT_TRUE(eventually([&] { return woke.load() == 1; }));
  waiter.join();
  plat::EVENT* none = nullptr;
  signalevent(&none);
  signalevent(nullptr);
}

}  // namespace
