// The HUI test windows: one window per emulated HUI unit ("HUI #n") with faders, meters,
// V-pots, lamps and every HUI key, an extension window per unit (extension knobs and note
// keys), a send-and-pan window per unit, and the "MULTI HUI MANAGER" window with the
// manager's state. They listen to what the DAW sends a unit (as its IHUICallback) and drive
// the unit's sending operations directly, bypassing the console objects.
//
// Threads: every window, button and V-pot belongs to the GUI thread; the buttons and V-pots
// call the unit from there. The unit calls the IHUICallback slots on the KVXD receive
// thread: a slot stores the new state under the window's state lock (a leaf) and posts one
// coalesced refresh to the GUI thread, never waiting for it. A window unregisters itself
// from its unit when it is deleted; its unit's receive thread must not be inside a slot
// then (the program deletes the windows after the HUI threads have stopped).
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hui/dialogs/huikeymap.h"
#include "hui/huimanager.h"
#include "hui/huiprotocol.h"
#include "hui/korvohui.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSlider;

// A HUI key with a lamp: a click presses the key on the unit (plain: tap; Ctrl: press only;
// Shift: release only), or taps the note in note mode.
class CHUIButton final : public QPushButton {
 public:
  CHUIButton(const QString& label, int key, CKorvoHUI* unit, bool notemode, QWidget* parent);
  void setlamps(bool red, bool green);
  bool redlamp() const { return red; }
  bool greenlamp() const { return green; }
  int key() const { return huikey; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void clickedwith(Qt::KeyboardModifiers modifiers);
  int huikey;
  CKorvoHUI* unit;
  bool notemode;
  bool red = false, green = false;
};

// A V-pot with an 11-lamp ring and a centre lamp; a horizontal drag turns it by the
// distance (the controller on the unit, or, for a send-and-pan V-pot, the unit's pending
// delta of its strip and row).
class CHuiVPot final : public QWidget {
 public:
  // number: the controller (or the row for a send-and-pan V-pot, with column the strip and
  // accumulating set).
  CHuiVPot(int number, int column, CKorvoHUI* unit, bool accumulating, QWidget* parent);
  // Position 0-12 in ring mode 0-3 (a position of 13 or more is traced and ignored).
  void SetLedState(int position, int mode, int centre);
  int ringmask() const { return mask; }
  bool centrelamp() const { return centre; }
  int number() const { return vpot; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int vpot, column;
  CKorvoHUI* unit;
  bool accumulating;
  int mask = 0;
  bool centre = false;
  bool drag = false;
  int lastx = 0, lasty = 0;
};

// The outline points of the ring, in per cent of width and height (lamp i: from point i + 1
// to point i).
extern const int huiringoutline[12][2];

class CMackieC4;
class CKorvoHUIDlg;

class CHuiGuiDlg final : public QDialog, public IHUICallback {
 public:
  // minimised: shown minimised without activation (the program started with "-pab"),
  // else hidden.
  CHuiGuiDlg(int unitnumber, HUIManager* manager, bool minimised, QWidget* parent = nullptr);
  ~CHuiGuiDlg() override;

  // ---- IHUICallback (receive thread): store and post ----
  void Heartbeat() override {}
  void FaderPositionCallback(int strip, int position) override;
  void MeterLevel(int strip, int level, int side) override;
  void VpotRing(int bank, int controller, int position, int mode, int centre) override;
  void SetLedState(int key, int on, int flag) override;
  void ChannelText(int strip, const char* text) override;
  void TimecodeText(const char* digits, const uint8_t* flags) override;
  void DisplayText(const char* upper, const char* lower) override;

  // Applies every stored change now (the posted refresh's work). GUI thread.
  void refresh();

  CHUIButton* button(int key) const { return key >= 0 && key < HUIKEYS ? keys[size_t(key)] : nullptr; }
  CHuiVPot* vpot(int controller) const {
    return controller >= 0 && controller < HUIVPOTS ? vpots[size_t(controller)] : nullptr;
  }
  QSlider* fader(int strip) const { return faders[size_t(strip)]; }
  QProgressBar* meter(int strip) const { return meters[size_t(strip)]; }
  QLineEdit* channeltext(int strip) const { return texts[size_t(strip)]; }
  CMackieC4* extension() const { return c4; }
  CKorvoHUIDlg* sendpan() const { return korvo; }
  CKorvoHUI* huiunit() const { return unit; }

  QLabel* timecode = nullptr;     // 1101
  QLabel* display[2] = {};        // 1102, 1103
  QLineEdit* faderedit = nullptr; // 1202
  QLabel* faderdb = nullptr;      // 1230
  QLabel* faderhui = nullptr;     // 1231
  QPushButton* c4button = nullptr;     // 1228 "Mackie C4"
  QPushButton* korvobutton = nullptr;  // 1229 "Korvo HUI"

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The refresh posted from the HUI threads arrives as an event of its own.
  void customEvent(QEvent* event) override;

 private:
  void registerkey(CHUIButton* b);
  void registervpot(CHuiVPot* v);
  void post();
  void sliderchanged(int strip, bool touch, bool release);

  int unitnumber;
  CKorvoHUI* unit = nullptr;
  std::vector<CHUIButton*> keys = std::vector<CHUIButton*>(HUIKEYS, nullptr);
  std::vector<CHuiVPot*> vpots = std::vector<CHuiVPot*>(HUIVPOTS, nullptr);
  std::array<QSlider*, 8> faders{};
  std::array<QProgressBar*, 8> meters{};
  std::array<QLineEdit*, 9> texts{};
  CMackieC4* c4 = nullptr;
  CKorvoHUIDlg* korvo = nullptr;

  // What the receive thread stored for the next refresh.
  struct PENDING {
    std::array<int, 8> fader{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, 8> meter{-1, -1, -1, -1, -1, -1, -1, -1};
    std::map<int, std::array<int, 3>> rings;   // controller: position, mode, centre
    std::map<int, std::array<int, 2>> lamps;   // key: on, flag
    std::array<std::optional<std::string>, 9> texts;
    std::optional<std::string> timecode, upper, lower;
  };
  std::mutex statelock;
  PENDING pending;
  bool posted = false;
};

// The extension knobs and note keys of a unit; OK and Cancel (and closing) hide it.
class CMackieC4 final : public QDialog, public IHUIExtensionCallback {
 public:
  CMackieC4(CKorvoHUI* unit, QWidget* owner);
  ~CMackieC4() override;
  void Encoder(int, int, int, int) override {}
  void Switch(int, int, int) override {}
  // The two texts of row 0-3. GUI thread.
  void showdisplay(int row, const char* upper, const char* lower);
  CHUIButton* button(int key) const { return key >= 0 && key < HUIKEYS ? keys[size_t(key)] : nullptr; }
  CHuiVPot* vpot(int controller) const {
    return controller >= 0 && controller < HUIVPOTS ? vpots[size_t(controller)] : nullptr;
  }

 protected:
  void closeEvent(QCloseEvent* event) override;

 public:
  // OK and Cancel only hide the window.
  void reject() override { hide(); }
  void accept() override { hide(); }

 private:
  CKorvoHUI* unit;
  std::vector<CHUIButton*> keys = std::vector<CHUIButton*>(HUIKEYS, nullptr);
  std::vector<CHuiVPot*> vpots = std::vector<CHuiVPot*>(HUIVPOTS, nullptr);
  QLabel* rowtexts[4][2] = {};
};

// The send A-E and pan V-pots of a unit (six rows of eight strips).
class CKorvoHUIDlg final : public QDialog {
 public:
  CKorvoHUIDlg(CKorvoHUI* unit, QWidget* owner);
  CHuiVPot* pot(int row, int column) const { return pots[row][column]; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override { hide(); }

 private:
  CKorvoHUI* unit;
  CHuiVPot* pots[6][8] = {};
};

// The manager's state; "Refresh Data" fills it, OnlineStatus ticks a unit's box.
class CHuiManagerDlg final : public QDialog, public IHUIManagerCallback {
 public:
  CHuiManagerDlg(HUIManager* manager, bool minimised, QWidget* parent = nullptr);
  // "Refresh Data". GUI thread.
  void refreshdata();

  QLabel* offsets[4] = {};        // 1280-1283
  QCheckBox* online[4] = {};      // 1320-1323
  QCheckBox* surround = nullptr;  // 1324
  QLabel* names[32] = {};         // 20001-20032
  QLabel* trackcount = nullptr;   // 1316
  QLabel* consolechannel = nullptr;  // 1317
  QLabel* pluginchannel = nullptr;   // 1318
  QLabel* insertslot = nullptr;      // 1319
  QPushButton* refreshbutton = nullptr;  // 1240

  // ---- IHUIManagerCallback: slot 0 ticks the unit's box (any thread, posted); the
  // others do nothing ----
  void OnlineStatus(int unit, int on) override;
  void FaderPosition(int, int) override {}
  void MuteLed(int, int) override {}
  void SoloLed(int, int) override {}
  void ArmLed(int, int) override {}
  void OutputAssign(int, int, int) override {}
  void MeterLevel(int, int) override {}
  void TransportLed(int, int) override {}
  void SendLevel(int, int, int) override {}
  void AutomationMode(int, int) override {}
  void SendOn(int, int, int) override {}
  void Timecode(const char*, const uint8_t*) override {}
  void TrackName() override {}
  void RepublishOutputNames() override {}
  void PannerName() override {}
  void WindowOrigin(int, int) override {}
  void SurroundFlag(int) override {}
  void InsertDisplay(int) override {}
  void PluginPage(int) override {}
  void ParameterDisplay(int, int, int, const char*, int) override {}
  void SendExists(int, int, int) override {}
  void SendName(int, int, const char*) override {}
  void SendPre(int, int, int) override {}
  void SelectLed(int) override {}
  void InsertLed(int) override {}
  void EqDynInOut(int, int, int) override {}
  void ChannelInserts(int) override {}
  void CurrentChannel(int, int) override {}
  void SignalWorker() override {}
  void OutputScanState() override {}
  void ReadOutputNames() override {}
  bool OutputScanChannel() override { return false; }
  void ClearAll() override {}
  int SetProgress(int) override { return 0; }
  void PluginDisplayEnabled(int) override {}
  void MixCurrentChange() override {}
  void PluginSyncProgress(int, const char*, const char*, const ASTRING*, int) override {}
  void NamePatchUpdate() override {}
  void SetTrackOffset(int, int) override {}
  void SetEngineFlag(int) override {}

 private:
  HUIManager* manager;
};

// ---- Start and end ----
// Makes the windows of the four units and the manager window on the GUI thread, minimised
// without activation, each at a place of its own on the primary screen (a cascade); from any
// thread (posted to the GUI thread, never waits). Once.
void starthuidialogs(HUIManager* manager);
// Deletes them (GUI thread; the HUI threads have stopped).
void closehuidialogs();
// The windows made by starthuidialogs (empty before). GUI thread.
std::vector<CHuiGuiDlg*> huiunitdialogs();
CHuiManagerDlg* huimanagerdialog();
