// The HUI test windows: clicks and fader drags on the wire of the DAW peer, the state the
// DAW sends shown on the window, V-pot rings and lamps by their pixels, V-pot drags, the
// manager window, the owned windows, out-of-range reports and the start with "-pab".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSlider>
#include <QTest>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "hui/dialogs/huidialogs.h"
#include "tests/hui/huimgrtest.h"
#include "tests/support/offscreenapp.h"

// The font library keeps caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

using namespace huitest;

// Both fixtures call this first in SetUp, because Qt allows no widget to be constructed before a
// QApplication exists.
QApplication& app() { return offscreenapp("test_huidlg"); }

// No test runs exec(), so queued calls and posted events are delivered only when a test turns the
// loop itself. Several rounds also catch events that are posted while earlier ones are handled.
void pump() {
  for (int i = 0; i < 4; i++) QCoreApplication::processEvents();
}

// The mask drops the alpha byte and the match is exact, so a blended edge pixel counts as not red.
// Sample points must therefore lie inside a lamp.
bool red(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000u; }

// The events go straight to the widget and are handled before this returns, so the widget need not
// be shown. Only the x distance matters to the callers: 10 to 17 is a turn of 7.
void drag(QWidget* w, int fromx, int tox) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(fromx, 10), w->mapToGlobal(QPointF(fromx, 10)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  // By Qt's convention a move names no causing button but lists the left one as held, and the
  // release below lists none as still held.
  QMouseEvent move(QEvent::MouseMove, QPointF(tox, 12), w->mapToGlobal(QPointF(tox, 12)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(tox, 12), w->mapToGlobal(QPointF(tox, 12)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// ---- Without a DAW ----

class HuiDialogs : public ::testing::Test {
 protected:
  // The manager member is already constructed when this runs. A new trace capture for each test
  // keeps text from an earlier test out of the tracetext() searches.
  void SetUp() override {
    app();
    HuiRestart();
    tracecapture.emplace();
  }
  // Fixture members are destroyed after TearDown, so the windows, which were given the manager's
  // address, are closed while it still exists.
  void TearDown() override {
    closehuidialogs();
    tracecapture.reset();
  }
  TESTMANAGER manager;
};

TEST_F(HuiDialogs, RingTablesAndTheLitSegment) {
  CHuiVPot pot(64, 0, nullptr, false, nullptr);
  // Position 12 must leave the ring dark in all four modes; mode 3 is also dark from position 7
  // on, as the next loop checks.
  for (int mode = 0; mode < 4; mode++) {
    pot.SetLedState(12, mode, 0);
    EXPECT_EQ(pot.ringmask(), 0) << "mode " << mode;
  }
  for (int position = 7; position <= 12; position++) {
    pot.SetLedState(position, 3, 0);
    EXPECT_EQ(pot.ringmask(), 0) << position;
  }
  // 0x7FF has bits 0 to 10 set, which is all eleven ring lamps. The full ring also gives the next
  // check its meaning: had it been dark, a wrongly cleared ring would look the same as an
  // unchanged one.
  pot.SetLedState(6, 3, 0);
  EXPECT_EQ(pot.ringmask(), 0x7FF);
  pot.SetLedState(13, 0, 0);
  EXPECT_EQ(pot.ringmask(), 0x7FF) << "an out-of-range position changes nothing";
  EXPECT_NE(tracetext().find("ERR: CHuiVPot::SetLedState posValue=13"), std::string::npos);

  // Mode 0 position 1: lamp 0, the lower-left segment, and nothing at the lower right.
  pot.SetLedState(1, 0, 0);
  // Bit n of the mask stands for lamp n, so in mode 0 position p lights bit p - 1: position 1
  // gives mask 1, and position 11 below lights lamp 10.
  EXPECT_EQ(pot.ringmask(), 1);
  QImage shown = pot.grab().toImage();
  EXPECT_TRUE(red(shown, 8, 27));
  EXPECT_FALSE(red(shown, 26, 27));
  EXPECT_FALSE(red(shown, 17, 30)) << "no centre lamp";
  // The third argument controls the centre lamp apart from the ring: 0x40 lights it, while the 0
  // passed before left it dark.
  pot.SetLedState(11, 0, 0x40);
  shown = pot.grab().toImage();
  EXPECT_FALSE(red(shown, 8, 27));
  EXPECT_TRUE(red(shown, 26, 27)) << "lamp 10, the lower right";
  EXPECT_TRUE(red(shown, 17, 32)) << "the centre lamp";
}

TEST_F(HuiDialogs, LampsFillTheLowerPartOfTheButton) {
  CHUIButton button(QStringLiteral("mute"), 2, nullptr, false, nullptr);
  // The fixed size makes the sample points computable. At 50 by 30 the lamp spans x from 15 to 35
  // and starts at y 24, so x 16 and 34 are just inside, x 14 and 36 just outside, and y 22 is
  // above it.
  button.resize(50, 30);
  button.setlamps(true, true);
  QImage shown = button.grab().toImage();
  // From 30 % to 70 % of the width and 80 % to 100 % of the height; red over green.
  EXPECT_TRUE(red(shown, 16, 25));
  EXPECT_TRUE(red(shown, 34, 29));
  EXPECT_FALSE(red(shown, 14, 25));
  EXPECT_FALSE(red(shown, 36, 25));
  EXPECT_FALSE(red(shown, 25, 22));
  // The first argument is red and the second green. Green was on before as well but hidden by red,
  // and it shows once red goes off.
  button.setlamps(false, true);
  shown = button.grab().toImage();
  EXPECT_EQ(shown.pixel(25, 27) & 0xFFFFFF, 0x00FF00u);
  button.setlamps(false, false);
  shown = button.grab().toImage();
  EXPECT_NE(shown.pixel(25, 27) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(HuiDialogs, StateFromTheReceiveSideIsShownOnRefresh) {
  CHuiGuiDlg dialog(0, &manager, false);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "HUI #1");
  EXPECT_FALSE(dialog.isVisible());
  dialog.FaderPositionCallback(0, 0);
  dialog.MeterLevel(2, 9, 0);
  dialog.MeterLevel(3, 9, 0x10);  // the other side is not shown
  dialog.VpotRing(0, 65, 1, 0, 0);
  dialog.SetLedState(0x0E03, 0x40, 0);
  dialog.ChannelText(8, "pan ");
  dialog.DisplayText("upper line", "lower line");
  // Fader 8 and switch 8192 are expected to be refused with an ERR trace that names the value,
  // which the last two checks look for.
  dialog.FaderPositionCallback(8, 0);
  dialog.SetLedState(8192, 0x40, 0);
  // Values are read back only after the loop has turned; do not rely on a widget being current as
  // soon as a callback returns.
  pump();
  EXPECT_EQ(dialog.fader(0)->value(), 0) << "a fader at 0 puts the slider at its bottom";
  EXPECT_FALSE(dialog.fader(0)->invertedAppearance()) << "the bottom is the slider's minimum";
  {
    // The groove is lit (the highlight's blue) from the bottom up to the handle only: none
    // of it at 0, most of it at the top.
    QSlider* f = dialog.fader(0);
    // With 200 rows, the scan of rows 20 to 179 covers 160 and skips both ends, where the handle
    // rests at 0 and at 511. At the top more than 140 of them must be lit.
    f->resize(30, 200);
    auto litrows = [f] {
      const QImage drawn = f->grab().toImage();
      int rows = 0;
      for (int y = 20; y < 180; y++) {
        bool lit = false;
        for (int x = 0; x < drawn.width(); x++) {
          const QRgb p = drawn.pixel(x, y);
          // Comparing blue with red, not testing brightness, keeps grey groove and frame pixels
          // from counting. One such pixel is enough to make the row lit.
          lit = lit || qBlue(p) > qRed(p) + 60;
        }
        rows += lit;
      }
      return rows;
    };
    EXPECT_EQ(litrows(), 0);
    f->setValue(511);
    EXPECT_GT(litrows(), 140);
    // Puts the slider back to the value that the callback set, since the edit field is checked for
    // "0" next.
    f->setValue(0);
  }
  EXPECT_EQ(dialog.faderedit->text().toStdString(), "0");
  EXPECT_FALSE(dialog.faderdb->text().isEmpty());
  EXPECT_TRUE(dialog.faderhui->text().endsWith(QStringLiteral(" hui")));
  EXPECT_EQ(dialog.meter(2)->value(), 9);
  EXPECT_EQ(dialog.meter(3)->value(), 0);
  EXPECT_EQ(dialog.vpot(65)->ringmask(), 1);
  EXPECT_TRUE(dialog.button(0x0E03)->redlamp());
  EXPECT_EQ(dialog.channeltext(8)->text().toStdString(), "pan ");
  EXPECT_EQ(dialog.display[1]->text().toStdString(), "lower line");
  EXPECT_NE(tracetext().find("ERR: CHuiGuiDlg::FaderPositionCallback faderNum = 8"), std::string::npos);
  EXPECT_NE(tracetext().find("ERR: CHuiGuiDlg::SetLedState huiID=8192"), std::string::npos);
}

TEST_F(HuiDialogs, TheOwnedWindowsShowAndHide) {
  CHuiGuiDlg dialog(1, &manager, false);
  // The unit window carries its icon in the small and the large size.
  const QList<QSize> sizes = dialog.windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)));
  EXPECT_FALSE(dialog.extension()->isVisible());
  dialog.c4button->click();
  EXPECT_TRUE(dialog.extension()->isVisible());
  dialog.c4button->click();
  EXPECT_FALSE(dialog.extension()->isVisible());
  // Shown a third time so that reject() has a visible window to hide. The window object outlives
  // this, as it is queried again afterwards.
  dialog.c4button->click();
  dialog.extension()->reject();  // Cancel (and OK) only hide it
  EXPECT_FALSE(dialog.extension()->isVisible());
  dialog.korvobutton->click();
  EXPECT_TRUE(dialog.sendpan()->isVisible());
  dialog.korvobutton->click();
  EXPECT_FALSE(dialog.sendpan()->isVisible());
  // The key map: every labelled key of a zone and of the strips, the note keys of the C4.
  EXPECT_NE(dialog.button(0x0E03), nullptr);
  EXPECT_EQ(dialog.button(0x0E03)->text().toStdString(), "STOP");
  // A key's id is zone * 256 + port, and a strip's zone is its number from 0, so this is the mute
  // of the last strip, 0x0702.
  EXPECT_EQ(dialog.button(7 * 256 + 2)->text().toStdString(), "mute");
  // An id without a key gives a null pointer, so a caller must check the result before using it.
  EXPECT_EQ(dialog.button(0x1607), nullptr);
  EXPECT_NE(dialog.extension()->button(63), nullptr);
  EXPECT_NE(dialog.extension()->vpot(31), nullptr);
  for (int c : {64, 71, 72, 76, 13, 8}) EXPECT_NE(dialog.vpot(c), nullptr) << c;
}

TEST_F(HuiDialogs, TheSendAndPanPotsAddToThePendingDelta) {
  CHuiGuiDlg dialog(2, &manager, false);
  CHuiVPot* pot = dialog.sendpan()->pot(5, 3);  // pan of strip 3
  // pot() takes the row first and the strip second, while GetVpotDelta takes the strip first. Both
  // are plain integers, so a swap would still compile. Taking the difference makes the check
  // independent of any delta already pending.
  const int before = manager.GetUnit(2)->GetVpotDelta(3, 5);
  drag(pot, 10, 17);
  EXPECT_EQ(manager.GetUnit(2)->GetVpotDelta(3, 5) - before, 7);
}

TEST_F(HuiDialogs, TheManagerWindowShowsTheManager) {
  manager.SetTrackCountForTest(12);
  manager.SetTrackNameForTest(1, "Kick");
  CHuiManagerDlg dialog(&manager, false);
  dialog.refreshbutton->click();
  EXPECT_TRUE(dialog.surround->isChecked()) << "unit 3 acts as surround panner";
  EXPECT_EQ(dialog.trackcount->text().toStdString(), "12");
  EXPECT_EQ(dialog.names[1]->text().toStdString(), "Kick");
  // Index 2 is the third unit; 16 is what two units of eight strips before it add up to.
  EXPECT_EQ(dialog.offsets[2]->text().toStdString(), "16");
  // Unlike the refresh click, whose result is read at once, a status report is checked only after
  // the loop has turned.
  dialog.OnlineStatus(2, 1);
  pump();
  EXPECT_TRUE(dialog.online[2]->isChecked());
}

TEST_F(HuiDialogs, TheStartMakesTheWindowsMinimised) {
  starthuidialogs(&manager);
  EXPECT_TRUE(huiunitdialogs().empty()) << "made on the GUI thread's next turn";
  pump();
  // Must be an ASSERT, because the lines below index the list up to 3.
  ASSERT_EQ(huiunitdialogs().size(), 4u);
  for (CHuiGuiDlg* d : huiunitdialogs()) EXPECT_TRUE(d->isMinimized());
  ASSERT_NE(huimanagerdialog(), nullptr);
  EXPECT_TRUE(huimanagerdialog()->isMinimized());
  EXPECT_EQ(huiunitdialogs()[3]->windowTitle().toStdString(), "HUI #4");
  // The pictures are for looking at; no check depends on them or on whether saving succeeds.
  huiunitdialogs()[0]->grab().save(QString::fromStdString(::testing::TempDir() + "huidlg_unit.png"));
  huiunitdialogs()[0]->sendpan()->grab().save(QString::fromStdString(::testing::TempDir() + "huidlg_sendpan.png"));
  huiunitdialogs()[0]->extension()->grab().save(QString::fromStdString(::testing::TempDir() + "huidlg_c4.png"));
  huimanagerdialog()->grab().save(QString::fromStdString(::testing::TempDir() + "huidlg_manager.png"));
}

// ---- Against the DAW peer on loopback ----

class HuiDialogsMT : public PEERTEST {
 protected:
  void SetUp() override {
    app();
    PEERTEST::SetUp();
  }
  void TearDown() override {
    PEERTEST::TearDown();  // the receive thread has stopped before the window goes
    dialog.reset();
  }
  // (key, down) of unit 0's key events after from.
  std::vector<std::pair<int, int>> keys(size_t from) {
    // The caller takes from as peer.size() before acting, so events of earlier actions are left
    // out. The order of arrival is kept.
    std::vector<std::pair<int, int>> out;
    for (const std::string& e : peer.events("key", from))
      if (jsonint(e, "unit") == 0) out.emplace_back(jsonint(e, "key"), jsonint(e, "down"));
    return out;
  }
  // Held by pointer so that a test can make the window once the link is up and TearDown can choose
  // when it goes.
  std::unique_ptr<CHuiGuiDlg> dialog;
};

TEST_F(HuiDialogsMT, ClicksOnAStripMuteTapPressOrRelease) {
  peer.command(R"({"cmd":"daw","on":false})");
  peer.command(R"({"cmd":"keys","on":true})");
  run();
  // The link comes up asynchronously, so the test waits for it before clicking.
  ASSERT_TRUE(eventually([&] { return manager.IsLinkDown() == 0; }));
  dialog = std::make_unique<CHuiGuiDlg>(0, &manager, false);
  CHUIButton* mute = dialog->button(0 * 256 + 2);
  ASSERT_NE(mute, nullptr);
  using KEYS = std::vector<std::pair<int, int>>;
  struct CLICK {
    Qt::KeyboardModifiers modifiers;
    KEYS wire;
  };
  // A plain click sends down and up, Ctrl only the down and Shift only the up. The key is 2
  // because strip 0's mute has the id 0 * 256 + 2.
  const CLICK clicks[] = {{Qt::NoModifier, {{2, 1}, {2, 0}}},
                          {Qt::ControlModifier, {{2, 1}}},
                          {Qt::ShiftModifier, {{2, 0}}}};
  for (const CLICK& c : clicks) {
    const size_t from = peer.size();
    QTest::mouseClick(mute, Qt::LeftButton, c.modifiers);
    EXPECT_TRUE(eventually([&] { return keys(from).size() >= c.wire.size(); }));
    // A marker press after the click: nothing else of the click came before it.
    manager.GetUnit(0)->PressSwitch(0x0E03, 1);
    // Once the marker is the last event, all that the click sent has arrived before it. Removing
    // the marker then allows an exact comparison, which would also expose a surplus event.
    EXPECT_TRUE(eventually([&] { return !keys(from).empty() && keys(from).back().first == 0x0E03; }));
    KEYS got = keys(from);
    got.pop_back();
    EXPECT_EQ(got, c.wire) << int(c.modifiers);
  }
}

TEST_F(HuiDialogsMT, AFaderFromTheDawAndADragToTheTop) {
  peer.command(R"({"cmd":"daw","on":false})");
  peer.command(R"({"cmd":"frames","on":true})");
  run();
  ASSERT_TRUE(eventually([&] { return manager.IsLinkDown() == 0; }));
  dialog = std::make_unique<CHuiGuiDlg>(0, &manager, false);
  peer.command(R"({"cmd":"send","unit":0,"hex":"90 00 00"})");
  // The protocol layer does not decode messages while offline, so this ping has to take effect
  // before the fader message is sent.
  ASSERT_TRUE(eventually([&] { return manager.GetUnit(0)->IsUnitOnline() != 0; }));
  QSlider* fader = dialog->fader(0);
  // Moves the slider away from 0 first, so that finding it at 0 proves the message arrived.
  fader->setValue(100);
  peer.command(R"({"cmd":"send","unit":0,"hex":"B0 00 00 B0 20 00"})");
  EXPECT_TRUE(eventually([&] {
    // The loop must turn inside the wait, or the window would never show what has been received.
    pump();
    return fader->value() == 0;
  }));
  EXPECT_EQ(dialog->faderedit->text().toStdString(), "0");

  const size_t from = peer.size();
  // QSlider reports these three steps as pressed, moved and released, just as for a drag by mouse;
  // they become touch, position and release on the wire.
  fader->setSliderDown(true);
  fader->setSliderPosition(511);  // the top
  fader->setSliderDown(false);
  auto frames = [&] {
    std::vector<std::string> out;
    for (const std::string& e : peer.events("frame", from))
      if (jsonint(e, "unit") == 0) out.push_back(jsonfield(e, "hex"));
    return out;
  };
  // The position is split into its upper seven bits and its lowest two, the latter shifted left by
  // five: 511 >> 2 is 0x7F and 3 << 5 is 0x60. In the touch messages 0x40 means touched and 0x00
  // released.
  const std::vector<std::string> want = {"B0 0F 00 B0 2F 40", "B0 00 7F B0 20 60", "B0 0F 00 B0 2F 00"};
  EXPECT_TRUE(eventually([&] {
    std::vector<std::string> got = frames();
    size_t at = 0;
    // Matches the wanted frames in order but lets other frames lie between them.
    for (const std::string& f : got)
      if (at < want.size() && f == want[at]) at++;
    return at == want.size();
  })) << "touch, 511, release";
}

TEST_F(HuiDialogsMT, AVpotDragTurnsByTheDistance) {
  peer.command(R"({"cmd":"daw","on":false})");
  peer.command(R"({"cmd":"frames","on":true})");
  run();
  ASSERT_TRUE(eventually([&] { return manager.IsLinkDown() == 0; }));
  dialog = std::make_unique<CHuiGuiDlg>(0, &manager, false);
  const size_t from = peer.size();
  // The pot number 64 is the controller byte 0x40. A turn to the right adds 0x40 to the distance,
  // so 5 gives 0x45; a turn to the left sends the bare distance, so 15 to 12 gives 0x03.
  drag(dialog->vpot(64), 10, 15);
  drag(dialog->vpot(64), 15, 12);
  // Looks for one whole frame, so a drag split into several smaller turns would not match.
  auto has = [&](const std::string& hex) {
    for (const std::string& e : peer.events("frame", from))
      if (jsonfield(e, "hex") == hex) return true;
    return false;
  };
  EXPECT_TRUE(eventually([&] { return has("B0 40 45"); })) << "5 to the right";
  EXPECT_TRUE(eventually([&] { return has("B0 40 03"); })) << "3 to the left";
}

}  // namespace
