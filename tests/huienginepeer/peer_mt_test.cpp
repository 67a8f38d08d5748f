// The HUI engine with its six threads against the scripted DAW (tests/peers/hui_daw.py) on
// loopback: engine functions reach the DAW as HUI MIDI, the DAW's lamps and track names come
// back as engine text lines, a full output scan writes "hui_outs.names", a seek assigns an
// output, a stop in the middle of a scan ends every engine thread within a second, and an
// engine made again in the process reads the DAW's tracks as the first one did.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/hui/huimgrtest.h"
#include "tests/huiengine/huienginetest.h"

using namespace huienginetest;
namespace fs = std::filesystem;

namespace {

// The host's lines that begin with the prefix, one a line.
std::string joinedlines(RECHOST& host, const std::string& prefix) {
  std::string out;
  for (const std::string& l : host.copy())
    if (l.rfind(prefix, 0) == 0) out += l + "\n";
  return out;
}

class PEERENGINEMT : public ENGINETEST {
 protected:
  huitest::HUIPEER peer;
  RECHOST threads{true};
  ENGINE_IFACE* live = nullptr;
  fs::path folder, saved;

  void SetUp() override {
    ENGINETEST::SetUp();
    saved = fs::current_path();
    folder = fs::temp_directory_path() / ("huienginepeer_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);
    consoleoptions.huidelay = 50;
    ASSERT_TRUE(peer.start()) << "the peer did not start";
    setenv("KVX_NET_PORTOFFSET", std::to_string(peer.port - KVXD_PORT).c_str(), 1);
    // The engine made again, on a host that runs its threads.
    RegisterHuiEngine(&threads, ENGINE_IFACEVERSION);
    live = threads.attached;
    ASSERT_NE(live, nullptr);
    live->setserver(0x0100007Fu);  // 127.0.0.1
  }
  void TearDown() override {
    threads.stopthreads();
    manager->ShutdownLink();
    manager->SetServerAddress("");
    fs::current_path(saved);
    fs::remove_all(folder);
    ENGINETEST::TearDown();
  }

  void call(int function, std::initializer_list<int32_t> p, double v) {
    int32_t params[4] = {0, 0, 0, 0};
    int i = 0;
    for (int32_t x : p) params[i++] = x;
    live->setvalue(function, params, v);
  }
  // The frame from the cursor on, within 30 s (the engine's threads and the peer share two
  // busy cores with other tests); else what the peer said meanwhile.
  testing::AssertionResult frame(const std::string& hex, size_t* cursor) {
    const size_t from = *cursor;
    if (!peer.wait([&](const std::string& l) {
               return huitest::jsonfield(l, "event") == "frame" && huitest::jsonfield(l, "hex") == hex;
             }, 30000, cursor)
             .empty())
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no frame " << hex << " within 30 s; the peer said:\n" << peer.since(from);
  }
};

TEST_F(PEERENGINEMT, FunctionsReachTheDawAndItsLampsComeBack) {
  // The DAW's side sees the connection as soon as it is accepted, before the engine's link has
  // it; a fader sent before that is not sent at all. Unit 0 present (the engine answered the
  // DAW's ping through its link) is the link up on both sides.
  ASSERT_FALSE(peer.wait([](const std::string& l) {
                     return huitest::jsonfield(l, "event") == "present" && huitest::jsonint(l, "unit") == 0;
                   }, 30000)
                   .empty());
  peer.command(R"({"cmd":"frames","on":true})");
  size_t cursor = peer.size();
  call(3, {1}, 300);
  EXPECT_TRUE(frame("B0 01 4B B0 21 00", &cursor));
  call(34, {3}, 1);
  EXPECT_TRUE(frame("B0 0F 0E B0 2F 44", &cursor));
  call(34, {3}, 0);
  EXPECT_TRUE(frame("B0 0F 0E B0 2F 04", &cursor));
  peer.command(R"({"cmd":"send","unit":0,"hex":"B0 0C 0E B0 2C 44"})");
  EXPECT_TRUE(eventually([&] { return threads.has("XcL3=1"); }, 5000));
  // The lamp's line goes out before the engine keeps the lamp's state.
  EXPECT_TRUE(eventually([] { return HuiEngineState().playLit.load() == 1; }, 5000));
}

TEST_F(PEERENGINEMT, PluginSwitchParameterTapsTheDawsKey) {
  ASSERT_FALSE(peer.wait([](const std::string& l) {
                     return huitest::jsonfield(l, "event") == "present" && huitest::jsonint(l, "unit") == 0;
                   }, 5000)
                   .empty());
  peer.command(R"({"cmd":"frames","on":true})");
  manager->SetPluginChannelForTest(0);
  HuiEngineState().consoleChannel = 0;
  size_t cursor = peer.size();
  // Parameter 9 is HUI position 0, the first parameter switch: tapped when the encoder moved.
  call(47, {0, 9}, 50);
  EXPECT_TRUE(frame("B0 0F 1C B0 2F 42", &cursor));
  EXPECT_TRUE(frame("B0 0F 1C B0 2F 02", &cursor));
}

TEST_F(PEERENGINEMT, FlipReachesEveryUnitAndARefusalGivesUp) {
  for (int u = 0; u < 2; ++u)
    ASSERT_FALSE(peer.wait([u](const std::string& l) {
                       return huitest::jsonfield(l, "event") == "present" && huitest::jsonint(l, "unit") == u;
                     }, 5000)
                     .empty());
  ASSERT_TRUE(eventually([&] { return manager->OnlineUnitCount() == HUIManager::UNITS; }, 5000));
  HUIENGSTATE& s = HuiEngineState();
  HuiCallback().SetEngineFlag(1);
  EXPECT_TRUE(eventually([&] { return manager->AllFlipped() == 1 && !s.flipEvent.Event().isset(); }, 10000));
  // A DAW that refuses: five rounds, then the worker goes on with the other jobs.
  peer.command(R"({"cmd":"flip","refuse":true})");
  HuiCallback().SetEngineFlag(0);
  EXPECT_TRUE(eventually([&] { return traceholds("SETTING Hui#0 to Unflip"); }, 5000));
  HuiCallback().MixCurrentChange();  // waits for the flip job
  EXPECT_TRUE(eventually([&] { return !s.flipEvent.Event().isset(); }, 20000));
  EXPECT_TRUE(eventually([&] { return threads.has("Sir=1"); }, 5000));
  EXPECT_EQ(manager->AllFlipped(), 1);
}

TEST_F(PEERENGINEMT, TrackReadWithAFullOutputScanThenASeekAndAStop) {
  peer.command(R"({"cmd":"session","tracks":[{"name":"Kick"},{"name":"Snr"},{"name":"Bass"},{"name":"Gtr1"}]})");
  peer.command(R"({"cmd":"outputs","names":[" -  ","MA  ","MB  ","G01 ","G02 "],"clamp":true})");
  // The units come online, the manager reads the tracks; with no output file the engine
  // scans the outputs first, then the names go out.
  ASSERT_TRUE(eventually([&] { return threads.has("Mc0q\"Kick"); }, 40000))
      << "no track names; traced:\n" << tracetext().substr(tracetext().size() > 6000 ? tracetext().size() - 6000 : 0);
  EXPECT_TRUE(eventually([&] { return threads.has("Mc3q\"Gtr1"); }, 5000)) << "the names go out one after another";
  std::ifstream in(OUTPUT_NAMES_LIST_FILE);
  std::stringstream text;
  text << in.rdbuf();
  // G02, the top of the list, is shown again at every step up to the sixth repeat: each of
  // those steps is written, the last one counts.
  EXPECT_EQ(text.str(), "0\n0\n1\n1\n6\n2\n7\n3\n7\n4\n7\n5\n7\n6\n7\n7\n7\n8\n7\n9\n10\n");
  EXPECT_EQ(HuiEngineState().outputPosition[8].load(), 9);
  EXPECT_TRUE(threads.has("XR0N\"G01"));
  EXPECT_TRUE(threads.has("PsNx1\"MB"));

  // Main output B on channel 0: down to no output, then up to MB.
  threads.take();
  call(25, {0, 1}, 1);
  EXPECT_TRUE(eventually([&] { return threads.has("Mc0f1O=1"); }, 10000));
  EXPECT_TRUE(eventually([&] { return HuiEngineState().outputScanState.load() == 0; }, 5000));

  // Resync I/O starts a new full scan; a stop in its middle ends all six threads in time.
  call(24, {0, 23}, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(HuiEngineState().outputScanState.load(), 1);
  EXPECT_LT(threads.stopthreads(), 1000);
  // The scan cut short leaves no file behind (the old one was deleted by the resync).
  EXPECT_FALSE(fs::exists(OUTPUT_NAMES_LIST_FILE));
}

// An engine made again in the same process once the threads of the last one have ended (an
// engine restart, a take-over) hears its units come online on its own link and reads the
// DAW's tracks anew, as the first one did; and again for a third.
TEST_F(PEERENGINEMT, AnEngineMadeAgainReadsTheDawsTracksAsTheFirstDid) {
  // Output positions known from the file: the read ends with the names, no output scan.
  std::ofstream(OUTPUT_NAMES_LIST_FILE) << "0\n0\n1\n1\n2\n";
  peer.command(R"({"cmd":"session","tracks":[{"name":"Kick"},{"name":"Snar"}]})");
  ASSERT_TRUE(eventually([&] { return threads.has("Mc0q\"Kick") && threads.has("Mc1q\"Snar"); }, 40000))
      << "the first engine read no names; its lines:\n" << joinedlines(threads, "Mc");
  const std::vector<std::vector<std::string>> sessions = {{"Vox1", "Keys"}, {"Bass", "Gtr1"}};
  for (const auto& names : sessions) {
    EXPECT_LT(threads.stopthreads(), 1000);
    peer.command(R"({"cmd":"session","tracks":[{"name":")" + names[0] + R"("},{"name":")" + names[1] + R"("}]})");
    RECHOST again{true};
    RegisterHuiEngine(&again, ENGINE_IFACEVERSION);
    ASSERT_NE(again.attached, nullptr);
    again.attached->setserver(0x0100007Fu);
    EXPECT_TRUE(eventually([&] { return again.has("Mc0q\"" + names[0]) && again.has("Mc1q\"" + names[1]); }, 40000))
        << names[0] << " " << names[1] << " not read; its lines:\n" << joinedlines(again, "Mc");
    EXPECT_EQ(std::string(static_cast<const char*>(manager->GetTrackName(0))), names[0]);
    EXPECT_EQ(std::string(static_cast<const char*>(manager->GetTrackName(1))), names[1]);
    EXPECT_LT(again.stopthreads(), 1000);
  }
}

}  // namespace
