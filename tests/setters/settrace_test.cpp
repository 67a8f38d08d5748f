// The set trace in the debug window, the control-room LED trace and the drop trace of a
// full ring.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/shellhooks.h"
#include "setfixture.h"
#include "tests/support/hookscope.h"
#include "tests/support/tracecapture.h"

namespace setters {
namespace {

constexpr int TYPE_TRACED = 564;  // MIX/CHAN/PHASE: every set traced
constexpr int TYPE_LED = 359;     // XPORT/CONTROLROOM/LED

std::mutex linesmutex;
std::vector<std::string> debuglines;  // what reached the debug window

// Answers as a visible, enabled window on category 30, the one the set trace is written under, so
// its lines get as far as addline.
bool shown30(DEBUGVIEW* out) {
  out->shown = true;
  out->enabled = true;
  out->category = 30;
  return true;
}
void addline(int category, const char* text) {
  std::lock_guard<std::mutex> hold(linesmutex);
  debuglines.push_back(std::to_string(category) + ":" + text);
}

class TRACES : public SETTERS {
 protected:
  void SetUp() override {
    SETTERS::SetUp();
    hooks.readdebugwindow = shown30;
    hooks.debugaddline = addline;
    shellscope.install(hooks);
    capture.emplace();
    // The vector is a global and would still hold the lines of the test before.
    debuglines.clear();
  }
  std::string traced() const { return capture->text(); }

  SHELLHOOKS hooks;
  SHELLHOOKSCOPE shellscope;
  std::optional<TRACECAPTURE> capture;  // what reached the debugger output
};

TEST_F(TRACES, SetsFromGroupRemoteAndGraphicConsoleAndOfTracedTypesAreShown) {
  AOBJECT_ROOT root;
  root.allocmembers(1);
  AOBJECT* o = root.buildelement0<AOBJECT>(0, 1);
  o->type = TYPE_PLAIN;
  o->value = 5;
  EXPECT_FALSE(o->change(5, SRC_GROUP));  // unchanged: shown all the same
  EXPECT_TRUE(o->change(6, SRC_REMOTE));
  EXPECT_TRUE(o->change(7, SRC_UI));      // not shown
  EXPECT_TRUE(o->change(8, SRC_EXTERN));  // not shown
  EXPECT_TRUE(o->change(9, SRC_GRC));
  o->timedpending = 1;
  EXPECT_TRUE(o->change(10, SRC_GROUP));  // held: no trace
  // The number after the equals sign is the value asked for, the one in brackets the value before
  // it: GRC finds 8 because the EXTERN set was stored though not shown.
  const std::vector<std::string> expected = {"30:Set:GROUP  WORK = 5 (5)", "30:Set:REMOTE  WORK = 6 (5)",
                                             "30:Set:GRC  WORK = 9 (8)"};
  EXPECT_EQ(debuglines, expected);
  debuglines.clear();
  AOBJECT* t = newobject(TYPE_TRACED);
  EXPECT_TRUE(t->change(1, SRC_EXTERN));
  EXPECT_TRUE(t->change(2, SRC_UI));
  ASSERT_EQ(debuglines.size(), 2u);
  // With a start position of 0, rfind tries only the front of the string, so this is a prefix
  // test.
  EXPECT_EQ(debuglines[0].rfind("30:Set:EXTERN ", 0), 0u);
  EXPECT_EQ(debuglines[1].rfind("30:Set:UI ", 0), 0u);
}

TEST_F(TRACES, ControlRoomLedsTraceEveryStoredValue) {
  AOBJECT parent;
  parent.index = 3;
  AOBJECT* led = newobject(TYPE_LED);
  led->parent = &parent;
  led->change(1, SRC_UI);
  led->change(1, SRC_UI);  // unchanged: not stored, not traced
  EXPECT_EQ(traced(), "LED: 3 v:1\n");
  // The parent is a local and ends here, while the fixture keeps the LED until TearDown; unlinked,
  // it is left with no dangling pointer.
  led->parent = nullptr;
}

TEST_F(TRACES, EveryDroppedRingEntryIsTraced) {
  AOBJECT* o = newobject(TYPE_PLAIN);
  attach(o, SUBOBJ_GRC_OUTRPT);
  // Alternating 1 and 2 makes each set a real change, hence one ring entry; SIZE - 1 of them fill
  // the ring, which keeps one slot free.
  for (uint32_t k = 0; k < OUTRING::SIZE - 1; k++) o->change(static_cast<int32_t>(k % 2 + 1), SRC_UI);
  EXPECT_EQ(traced(), "");
  o->change(40, SRC_UI);
  o->change(41, SRC_UI);
  EXPECT_EQ(core->grcring.dropped(), 2u);
  // 40 is 0x28 and 41 is 0x29; the bracketed count runs on from entry to entry.
  EXPECT_EQ(traced(),
            "Graphic console ring full: entry 0x28 of GRC_OUTRPT dropped (1 dropped)\n"
            "Graphic console ring full: entry 0x29 of GRC_OUTRPT dropped (2 dropped)\n");
}

}  // namespace
}  // namespace setters
