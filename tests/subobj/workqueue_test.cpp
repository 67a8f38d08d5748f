// Work queues: FIFO order, one entry per element however often it is pushed, re-push after
// pop, the links, what pop hands out, and push and pop from several threads.
#include "core/workqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"

namespace {

// The two queue types behind one face: element type, how to make one, its link.
struct SUBOBJSIDE {
  using QUEUE = SUBOBJQUEUE;
  using ELEMENT = SUBOBJECT;
  static std::unique_ptr<ELEMENT> make() {
    return std::unique_ptr<ELEMENT>(newsubobject(SUBOBJ_HWOUT_INT));
  }
  static uintptr_t link(const ELEMENT* e) { return e->queuelink; }
};

struct OBJSIDE {
  using QUEUE = OBJQUEUE;
  using ELEMENT = AOBJECT;
  static std::unique_ptr<ELEMENT> make() { return std::make_unique<AOBJECT>(); }
  static uintptr_t link(const ELEMENT* e) { return reinterpret_cast<uintptr_t>(e->scenenext); }
};

template <class SIDE>
class WorkQueue : public ::testing::Test {
 protected:
  using ELEMENT = typename SIDE::ELEMENT;

  void SetUp() override {
    for (auto& e : elements) e = SIDE::make();
  }
  ELEMENT* at(int i) { return elements[i].get(); }

  // The queue's invariants: following the links from head reaches tail, whose link is 1;
  // every element on the way is queued once; returns the queued elements in order.
  std::vector<ELEMENT*> walk() {
    std::vector<ELEMENT*> order;
    if (queue.head == nullptr) {
      EXPECT_EQ(queue.tail, nullptr);
      return order;
    }
    ELEMENT* e = queue.head;
    for (;;) {
      order.push_back(e);
      if (order.size() > std::size(elements)) {
        ADD_FAILURE() << "the links run in a circle";
        return order;
      }
      uintptr_t link = SIDE::link(e);
      EXPECT_NE(link, uintptr_t{0}) << "a queued element has a link";
      if (link <= 1) break;
      e = reinterpret_cast<ELEMENT*>(link);
    }
    EXPECT_EQ(e, queue.tail);
    EXPECT_EQ(SIDE::link(e), uintptr_t{1});
    return order;
  }

  typename SIDE::QUEUE queue;
  std::unique_ptr<ELEMENT> elements[5];
};

using SIDES = ::testing::Types<SUBOBJSIDE, OBJSIDE>;
TYPED_TEST_SUITE(WorkQueue, SIDES);

TYPED_TEST(WorkQueue, PopsInPushOrderAndClearsTheLinks) {
  for (int i : {2, 0, 4, 1}) this->queue.push(this->at(i));
  using ELEMENT = typename TypeParam::ELEMENT;
  EXPECT_EQ(this->walk(), (std::vector<ELEMENT*>{this->at(2), this->at(0), this->at(4), this->at(1)}));
  EXPECT_EQ(TypeParam::link(this->at(3)), uintptr_t{0});
  for (int i : {2, 0, 4, 1}) {
    ELEMENT* e = this->queue.pop();
    EXPECT_EQ(e, this->at(i));
    EXPECT_EQ(TypeParam::link(e), uintptr_t{0});
    this->walk();
  }
  EXPECT_EQ(this->queue.pop(), nullptr);
}

TYPED_TEST(WorkQueue, AQueuedElementIsPushedOnce) {
  this->queue.push(this->at(0));
  this->queue.push(this->at(1));
  this->queue.push(this->at(0));
  this->queue.push(this->at(1));
  this->queue.push(this->at(0));
  EXPECT_EQ(this->walk().size(), 2u);
  EXPECT_EQ(this->queue.pop(), this->at(0));
  EXPECT_EQ(this->queue.pop(), this->at(1));
  EXPECT_EQ(this->queue.pop(), nullptr);
}

TYPED_TEST(WorkQueue, AnElementCanBePushedAgainAfterItsPop) {
  this->queue.push(this->at(3));
  EXPECT_EQ(this->queue.pop(), this->at(3));
  EXPECT_EQ(this->queue.head, nullptr);
  EXPECT_EQ(this->queue.tail, nullptr);
  this->queue.push(this->at(3));
  EXPECT_EQ(this->queue.head, this->at(3));
  EXPECT_EQ(this->queue.tail, this->at(3));
  EXPECT_EQ(TypeParam::link(this->at(3)), uintptr_t{1});
  // Pushed again while another is queued, it goes to the end.
  this->queue.push(this->at(1));
  EXPECT_EQ(this->queue.pop(), this->at(3));
  this->queue.push(this->at(3));
  EXPECT_EQ(this->queue.pop(), this->at(1));
  EXPECT_EQ(this->queue.pop(), this->at(3));
}

TYPED_TEST(WorkQueue, PopOfAnEmptyQueueTouchesNothing) {
  int32_t value = 77;
  EXPECT_EQ(this->queue.pop(&value), nullptr);
  EXPECT_EQ(value, 77);
  this->queue.push(nullptr);  // nothing to queue
  EXPECT_EQ(this->queue.head, nullptr);
}

TYPED_TEST(WorkQueue, AnElementQueuedElsewhereIsLeftThere) {
  typename TypeParam::QUEUE other;
  other.push(this->at(0));
  this->queue.push(this->at(0));
  EXPECT_EQ(this->queue.head, nullptr);
  EXPECT_EQ(other.pop(), this->at(0));
}

TYPED_TEST(WorkQueue, ClearEmptiesTheQueueAndLeavesTheLinks) {
  this->queue.push(this->at(0));
  this->queue.push(this->at(1));
  this->queue.clear();
  EXPECT_EQ(this->queue.pop(), nullptr);
  EXPECT_NE(TypeParam::link(this->at(0)), uintptr_t{0});
}

TYPED_TEST(WorkQueue, DestroyingAQueueLeavesItsElementsAlive) {
  {
    typename TypeParam::QUEUE doomed;
    doomed.push(this->at(0));
    doomed.push(this->at(1));
  }
  // The elements belong to their objects; they are still whole (the sanitizers would see a
  // use after free) and are deleted by their fixture.
  EXPECT_NE(TypeParam::link(this->at(0)), uintptr_t{0});
}

// A console closed while its bindings still wait in the output queues: the queues let go of
// them and each binding is deleted once, by the object that owns it, with the object tree
// (a second delete from a queue would stop the close under the address sanitizer).
class ClosingCore : public FRESHSTATE {};

TEST_F(ClosingCore, BindingsStillQueuedAtTheCloseAreDeletedOnceByTheirObjects) {
  auto core = std::make_unique<VORTHANE>();
  thecore = core.get();
  core->mediasense = false;
  core->init();
  ASSERT_TRUE(buildconsole(*core, R"(
HIERARCHY {
  SECTION MIX {
    SECTION CHAN ( count=3 ) {
      OBJECT LEVEL ( range=1024 )
    }
  }
}
CONNECTION {
  SECTION MIX {
    SECTION CHAN {
      OBJECT LEVEL {
        ENGINE ( class=INT addr=CHAN*16+2 )
      }
    }
  }
}
)"));
  core->setready(true);
  const int leveltype = findtypepath("MIX/CHAN/LEVEL");
  for (int c = 0; c < 3; c++) core->getobject(leveltype, c)->change(100 + c, SRC_UI);
  int waiting = 0;
  for (SUBOBJECT* b = core->queues.enginequeue.head.load(); b != nullptr;
       b = b->queuelink > 1 ? reinterpret_cast<SUBOBJECT*>(b->queuelink) : nullptr) {
    EXPECT_EQ(b->owner, core->getobject(leveltype, waiting));
    waiting++;
  }
  EXPECT_EQ(waiting, 3) << "every channel's engine binding waits in the queue";
  ASSERT_TRUE(core->stopthreads());
  core.reset();
  thecore = nullptr;
}

TEST(WorkQueuePop, SubobjectPopGivesZeroAndLatchesTheOwner) {
  SUBOBJQUEUE queue;
  AOBJECT owner;
  std::unique_ptr<SUBOBJECT> s(newsubobject(SUBOBJ_ENGINE_DIRECT));
  s->owner = &owner;
  owner.value = 99;
  owner.delta = 3;
  queue.push(s.get());
  owner.delta += 4;  // more steps before the output thread runs
  int32_t value = -1;
  EXPECT_EQ(queue.pop(&value), s.get());
  EXPECT_EQ(value, 0);
  EXPECT_EQ(owner.latcheddelta.load(), 7);
  EXPECT_EQ(owner.delta.load(), 0);
}

TEST(WorkQueuePop, StepsSurviveTheValueOutputOfTheSameObject) {
  SUBOBJQUEUE queue;
  AOBJECT owner;
  std::unique_ptr<SUBOBJECT> valueout(newsubobject(SUBOBJ_ENGINE_INT));
  std::unique_ptr<SUBOBJECT> stepsout(newsubobject(SUBOBJ_ENGINE_DIRECT));
  valueout->owner = stepsout->owner = &owner;
  owner.delta = 5;
  queue.push(stepsout.get());
  queue.push(valueout.get());
  EXPECT_EQ(queue.pop(), stepsout.get());
  owner.delta += 2;  // more steps while the direct output is being sent
  EXPECT_EQ(queue.pop(), valueout.get());
  EXPECT_EQ(owner.latcheddelta.load(), 5);  // still there for the direct output
  EXPECT_EQ(owner.delta.load(), 2);         // and the new steps wait for the next one
}

TEST(WorkQueuePop, ObjectPopGivesTheCurrentValueAndLatches) {
  OBJQUEUE queue;
  AOBJECT object;
  object.value = 10;
  queue.push(&object);
  object.value = 12;  // changed again before the pop: the latest value is handed out
  object.delta = 2;
  int32_t value = -1;
  EXPECT_EQ(queue.pop(&value), &object);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(object.latcheddelta.load(), 2);
  EXPECT_EQ(object.scenenext, nullptr);
}

TEST(CoreQueues, GpioChannelMapTakesItsBucketsAndOwnsItsChannels) {
  COREQUEUES queues;
  queues.init();
  EXPECT_EQ(queues.gpiochannels.gethashtablesize(), COREQUEUES::GPIOCHANNEL_BUCKETS);
  GPIOCHANNEL* channel = new GPIOCHANNEL;
  channel->isoutput = 1;
  queues.gpiochannels[ASTRING("gpo")] = channel;
  GPIOCHANNEL* found = nullptr;
  EXPECT_TRUE(queues.gpiochannels.lookup(ASTRING("gpo"), found));
  EXPECT_EQ(found, channel);
  EXPECT_FALSE(queues.gpiochannels.lookup(ASTRING("GPO"), found));
  // The map deletes the channel with the record (the sanitizer checks for a leak).
}

// Two producers change elements (a version number stands for the state) and push them; two
// consumers pop and read the state. After the producers stop and the queue drains, every
// element was handled with its final state and no element is left linked.
TEST(WorkQueueMT, FourThreadsPushAndPopAndTheLatestStateIsHandled) {
  constexpr int ELEMENTS = 64;
  constexpr int ROUNDS = 400;
  SUBOBJQUEUE queue;
  std::vector<std::unique_ptr<SUBOBJECT>> elements;
  std::vector<std::atomic<int>> version(ELEMENTS);
  std::vector<std::atomic<int>> handled(ELEMENTS);
  for (int i = 0; i < ELEMENTS; i++) {
    elements.emplace_back(newsubobject(SUBOBJ_HWOUT_INT));
    static_cast<SUBOBJECT_HWOUT_INT*>(elements.back().get())->p1 = i;
  }
  std::atomic<bool> producing{true};
  std::atomic<long> pops{0};

  auto producer = [&](int half) {
    for (int round = 1; round <= ROUNDS; round++) {
      for (int i = half; i < ELEMENTS; i += 2) {
        version[i].store(round, std::memory_order_release);
        queue.push(elements[i].get());
      }
    }
  };
  auto consumer = [&] {
    for (;;) {
      bool last = !producing.load(std::memory_order_acquire);
      SUBOBJECT* s = queue.pop();
      if (s == nullptr) {
        if (last) return;
        std::this_thread::yield();
        continue;
      }
      int i = static_cast<SUBOBJECT_HWOUT_INT*>(s)->p1;
      int seen = version[i].load(std::memory_order_acquire);
      int before = handled[i].load();
      while (before < seen && !handled[i].compare_exchange_weak(before, seen)) {
      }
      pops++;
    }
  };

  std::thread c1(consumer), c2(consumer);
  std::thread p1(producer, 0), p2(producer, 1);
  p1.join();
  p2.join();
  producing.store(false, std::memory_order_release);
  c1.join();
  c2.join();

  EXPECT_EQ(queue.head, nullptr);
  EXPECT_EQ(queue.tail, nullptr);
  EXPECT_GE(pops.load(), ELEMENTS);
  EXPECT_LE(pops.load(), long{ELEMENTS} * ROUNDS);
  for (int i = 0; i < ELEMENTS; i++) {
    EXPECT_EQ(handled[i].load(), ROUNDS) << i;
    EXPECT_EQ(elements[i]->queuelink, QUEUELINK_NONE) << i;
  }
}

}  // namespace
