// What a new user meets on the demo's strips view: the scripted DAW's moving fader, which
// stays on its track while the console moves the DAW's window.
#include "tests/demo/walk.h"

#include <set>

#include "views/drawncontrols.h"

using namespace demowalk;

namespace {

class MOUSE : public DEMO_RUN {
 protected:
  // The lines the DAW's receipt printed since the last call ({"daw": ...}), in order.
  std::vector<std::string> dawtaken() { return peers.linesfrom(dawnext, "{\"daw\":"); }
  // Those of one of the DAW's strips (its keys, touches and fader; the engine's own work with
  // the DAW's plug-in keys may come at any time).
  std::vector<std::string> strip(int s) {
    std::vector<std::string> out;
    for (const std::string& l : dawtaken())
      if (l.find("\"strip\":" + std::to_string(s) + ",") != std::string::npos ||
          l.find("\"strip\":" + std::to_string(s) + "}") != std::string::npos)
        out.push_back(l);
    return out;
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
  }
  // The control of a strips-view object (a numbered member's element: strip, then band).
  template <class CONTROL = VIEWCONTROL>
  static CONTROL* onstrips(const char* path, int i1 = 0, int i2 = 0) {
    return controlon<CONTROL>("strips", object(path, i1, i2));
  }
  // Waits until the console has sent the DAW nothing for 2 s, as a person's work waits for
  // the console to settle after the start; what came meanwhile is taken.
  void settled() {
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(guiuntil(
        [&] {
          if (!dawtaken().empty()) since = std::chrono::steady_clock::now();
          return std::chrono::steady_clock::now() - since >= std::chrono::seconds(2);
        },
        60000))
        << "the console still sends to the DAW";
  }
  size_t dawnext = 0;
};

}  // namespace

// The scripted DAW's session moves track 1's fader. The console moves the DAW's window (the
// DAW's first strip then shows another track) while it reads the DAW's tracks at the start
// and again for a Track sync: from the DAW's first state through the sync and the session's
// next moves of track 1, channel 2's fader stays at the bottom where the DAW's track 2 rests,
// while channel 1's fader goes on moving.
TEST_F(MOUSE, TheSessionsMovingFaderStaysOnTrackOneWhileTheConsoleMovesTheDawsWindow) {
  ASSERT_TRUE(peers.start(root, offset, {}, true));
  ASSERT_TRUE(peers.printed("panel", "ready", 30000)) << peers.said("panel");
  ASSERT_TRUE(peers.printed("host", "ready", 30000)) << peers.said("host");
  ASSERT_TRUE(start().initialise());
  std::set<int32_t> channel2, channel1;
  std::set<std::string> windows;
  size_t next = 0;
  // Every wait below looks at the faders and the DAW's window as it goes.
  auto watching = [&](auto until) {
    return [&, until] {
      // (Channel 2's fader stands where the description puts it until the DAW's first state.)
      const int32_t two = valueof("MIX/CHAN/LEVEL", 1);
      if (!channel2.empty() || two == 0) channel2.insert(two);
      channel1.insert(valueof("MIX/CHAN/LEVEL", 0));
      for (const std::string& l : peers.linesfrom(next, "{\"peer\":\"daw\"")) {
        const std::string line = JSON::parse(l)["line"].text;
        if (line.find("\"event\": \"window\"") != std::string::npos) windows.insert(line);
      }
      return until();
    };
  };
  ASSERT_TRUE(guiuntil(watching([this] { return sessionread(0, "Kick", 0); }), 60000));
  ASSERT_TRUE(guiuntil(watching([] { return thecore->dawip.load() == htonl(0x7F000002); }), 30000));
  ASSERT_TRUE(guiuntil(watching([] { return shownpage() == "Fhome" || shownpage() == "Fsystem"; }), 10000))
      << shownpage();
  click(shownpage(), "SYSPAGE/TRACKSYNC");
  guiuntil(watching([] { return false; }), 20000);
  EXPECT_GT(windows.size(), 1u) << "the console moved the DAW's window away and back";
  EXPECT_EQ(windows.count(R"({"event": "window", "offset": 0})"), 1u);
  EXPECT_EQ(channel2, std::set<int32_t>{0});
  EXPECT_GT(channel1.size(), 2u);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}
