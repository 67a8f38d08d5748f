/*
 * Keeps a bank of HUI units in step with the DAW over a framed byte link. Bytes from the link pass
 * through the framer to the unit they name; the unit's events come back here, are turned from unit
 * and strip into a track number, and go on to the client callback. In the other direction the
 * console's calls name a track, which is mapped to a unit and strip before a key, fader or V-pot
 * action goes out. The periodic tick connects the link, polls the units and runs out the timers;
 * the resync thread reads the whole track list when its event is set. These threads share atomics,
 * and the names sit under nameslock. In paired stores the time is written before the flag that
 * arms it.
 */
#include "hui/huimanager.h"

#include <cstdio>
#include <cstring>

#include "foundation/records.h"
#include "foundation/trace.h"
#include "hui/huiclock.h"
#include "hui/huilog.h"
#include "hui/plugindisplay.h"
#include "platform/netif.h"
#include "platform/thread.h"
#include "platform/ticks.h"

namespace {

constexpr uint32_t CONNECTTIMEOUTMS = 1000;
// The receive loop's pause while the link is down, between two looks at the flag that the tick
// clears after connecting.
constexpr uint32_t LINKDOWNSLEEPMS = 100;
constexpr uint32_t RECEIVEWAITMS = 200;
// Compared with the count before it is incremented, so the 22nd counted error takes the link down:
// 21 > 20 is the first true test.
constexpr int RECEIVEERRORLIMIT = 20;
constexpr uint64_t POLLMS = 1000;
// Name changes of several units that fall within this time of the first one are handled together
// in one tick.
constexpr uint64_t NAMESWINDOWMS = 100;
constexpr uint64_t REVERTMS = 500;
constexpr uint64_t HOLDMS = 1500;
// Counted from the latest resync request: each new request stores a new time, so a burst of units
// coming online leads to one track read after the last of them.
constexpr uint64_t RESYNCDELAYMS = 1000;
constexpr uint64_t METERHOLDMS = 399;

// Key codes as PressSwitch takes them. Of its modes, 1 pushes a key and 0 releases it, as the
// track read does around its button reads; 2 is used where no separate release follows.
constexpr int KEY_STOP = 0x0E03;
constexpr int KEY_OUTPUT = 0x0B00;
constexpr int KEY_PAN = 0x0B02;
constexpr int KEY_ASSIGN = 0x0C00;
constexpr int KEY_ASSIGNMUTE = 0x0C04;
constexpr int KEY_AUTO = 0x1902;
constexpr int KEY_CHANNELRIGHT = 0x0A02;
constexpr int KEY_BANKLEFT = 0x0A01;
constexpr int KEY_BANKRIGHT = 0x0A03;
constexpr int KEY_EQUALS = 0x1505;
constexpr int KEY_CANCEL = 0x1B07;  // F8
constexpr int KEY_RIGHT = 0x0D03;
constexpr int KEY_ENTER = 0x1400;
constexpr int VPOT_JOG = 0x0D;
// The keypad keys of the digits 0-9.
constexpr int digitkey[10] = {0x1300, 0x1301, 0x1303, 0x1306, 0x1302, 0x1304, 0x1307, 0x1500, 0x1501, 0x1502};

// The wait after a key before the next one goes out. The bank keys get the longer BANKTAPMS.
constexpr int TAPMS = 10;
constexpr int BANKTAPMS = 50;
constexpr uint32_t SCANPOLLMS = 200;
// The longest wait of a track read for the output names: a full scan of the longest output
// list takes about a minute.
constexpr uint64_t OUTPUTSCANWAITMS = 120000;
constexpr uint32_t FLIPPOLLMS = 100;
// With a poll each 100 ms this gives 20 polls before the track read asks the console again to
// leave flip.
constexpr uint32_t FLIPWAITMS = 2000;
constexpr uint32_t PATCHWAITMS = 500;

std::atomic<HUIERRORREPORT> errorreport{nullptr};
std::atomic<HUIManager*> themanager{nullptr};
// The frame counters and times are kept outside the manager object, so they carry on across a
// NewSession and are not reset by a new link.
std::atomic<uint32_t> receivedframes[HUIManager::UNITS] = {};
std::atomic<uint64_t> lastframetime[HUIManager::UNITS] = {};

// The unit of time for waits that depend on the DAW's answer; callers multiply it. A huidelay of 5
// makes 4 * delay() 20 ms and 20 * delay() 100 ms. Zero or a negative option gives 0, which also
// keeps a negative number from turning into a huge unsigned wait.
uint32_t delay() {
  int d = consoleoptions.huidelay;
  return d > 0 ? static_cast<uint32_t>(d) : 0;
}

bool validunit(int unit) { return unit >= 0 && unit < HUIManager::UNITS; }
bool validtrack(int track) { return track >= 0 && track < HUIManager::TRACKS; }

// A strip name that counts as blank for name matching.
bool blankname(const ASTRING& name) { return name.getlength() == 0 || name == "    "; }

// The pointer is loaded once, so a handler that is removed between the test and the call is still
// called rather than a null pointer.
void reporterror(int code, const char* text, int replace) {
  if (HUIERRORREPORT r = errorreport.load(std::memory_order_acquire))
    r(code, text, replace);
  else
    trace("error %d: %s", code, text);
}

// The units in unit 0's window (window number equal to unit 0's), in unit order.
int windowunits(HUIManager& m, int (&out)[HUIManager::UNITS]) {
  // Compares window numbers instead of testing for window 0. While unit 0 is offline its number is
  // -1, and the list then holds the units that are at -1 too.
  int n = 0;
  int w0 = m.WindowNumber(0);
  for (int u = 0; u < HUIManager::UNITS; ++u)
    if (m.WindowNumber(u) == w0) out[n++] = u;
  return n;
}

}  // namespace

HUIERRORREPORT SetHuiErrorReport(HUIERRORREPORT report) {
  // Hands back the handler that was installed before, so a caller can put it back later.
  return errorreport.exchange(report, std::memory_order_acq_rel);
}

HUIManager* TheHuiManager() { return themanager.load(std::memory_order_acquire); }

uint32_t HUIManager::ReceivedFrames(int unit) {
  return validunit(unit) ? receivedframes[unit].load(std::memory_order_acquire) : 0;
}

uint64_t HUIManager::LastFrameTime(int unit) {
  return validunit(unit) ? lastframetime[unit].load(std::memory_order_acquire) : 0;
}

HUIManager::HUIManager() {
  for (auto& c : automationcodes) c.store(AUTO_OFF, std::memory_order_relaxed);
  // Each unit gets its back pointers before themanager is stored below. The release store there
  // makes them visible to a thread that finds the manager through TheHuiManager.
  for (int u = 0; u < UNITS; ++u) {
    units[u].SetManager(this, u);
    units[u].SetCommsCallback(this, u);
  }
  // Unit 3 doubles as the surround panner for as long as it is not online as a fader unit;
  // OnlineChanged switches between the two roles.
  surroundpanner.store(&units[3], std::memory_order_release);
  themanager.store(this, std::memory_order_release);
}

HUIManager::~HUIManager() {
  HUIManager* self = this;
  // Clears the global pointer only if it still names this object, so a manager made later stays
  // registered. The exchange writes to its first argument on failure, hence the local copy of
  // this.
  themanager.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  link.Close();
}

// ---------------------------------------------------------------- unit events

void HUIManager::OnlineChanged(int unit, int on) {
  if (!validunit(unit)) return;
  // The previous state is taken before the store below, because the log line and the panner switch
  // apply to a change of state and not to a repeated report.
  int was = online[unit].load(std::memory_order_acquire);
  if (was == 0 && on) tracechan2("HUI[%d] now online", unit);
  if (unit == 3 && (was != 0) != (on != 0)) {
    surroundpanner.store(on ? nullptr : &units[3], std::memory_order_release);
    tracechan2("SurroundPanner is now %s", on ? "OFF" : "ON");
  }
  online[unit].store(on, std::memory_order_release);
  // Only the answer 1 puts a unit into window 0; any other value leaves it without a window.
  windownumber[unit].store(on == 1 ? 0 : -1, std::memory_order_release);
  // The resync request waits until every unit of window 0 is online. A unit that has just gone
  // offline is at -1 by now and does not hold it back, so a loss leads to a new track read as
  // well: the number of tracks per bank has changed.
  for (int u = 0; u < UNITS; ++u)
    if (windownumber[u].load(std::memory_order_acquire) == 0 && online[u].load(std::memory_order_acquire) == 0)
      return;
  if (IHUIManagerCallback* c = Client()) c->SetProgress(0);
  HuiLogLine("auto resync req");
  // Time first, then the flag: a tick that sees the flag also sees this time. In the other order
  // it could measure from an old request and start the resync without the delay.
  resyncrequesttime.store(HuiNow(), std::memory_order_release);
  resyncpending.store(1, std::memory_order_release);
}

void HUIManager::VpotValue(int unit, int strip, int type, int position, int, int) {
  // While the track read banks through the session, the strips show tracks that trackoffset does
  // not describe, so a value would be credited to the wrong track.
  if (movingwindow.load(std::memory_order_acquire)) return;
  int track = TrackOf(unit, strip);
  IHUIManagerCallback* c = Client();
  if (!c || track < 0) return;
  // Pan positions go out one lower than the unit reports them, so 1 becomes 0. The other types
  // pass their position unchanged to SendLevel.
  if (type == VPOT_TYPE_PAN || type == VPOT_TYPE_PANRIGHT)
    c->OutputAssign(track, position - 1, type);
  else
    c->SendLevel(track, type, position);
}

void HUIManager::TrackNamesPending(int unit) {
  if (!validunit(unit)) return;
  // One bit per unit: changes from units 0 and 2 give 1 | 4 = 5. The bit is set before the timer
  // is armed, so the tick that finds the timer run out also finds the bit.
  namespending.fetch_or(1 << unit, std::memory_order_acq_rel);
  int expected = 0;
  // Only the first change starts the window. Later ones add their bit without moving the time, so
  // a steady flow of changes cannot put off the handling for ever.
  if (namesarmed.load(std::memory_order_acquire) == 0) {
    namestime.store(HuiNow(), std::memory_order_release);
    namesarmed.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
  }
}

void HUIManager::FaderPosition(int unit, int strip, int position) {
  int track = TrackOf(unit, strip);
  if (IHUIManagerCallback* c = Client(); c && track >= 0) c->FaderPosition(track, position);
}

void HUIManager::MuteLed(int unit, int strip, int on) {
  int track = TrackOf(unit, strip);
  if (IHUIManagerCallback* c = Client(); c && track >= 0) c->MuteLed(track, on);
}

void HUIManager::SoloLed(int unit, int strip, int on) {
  int track = TrackOf(unit, strip);
  if (IHUIManagerCallback* c = Client(); c && track >= 0) c->SoloLed(track, on);
}

void HUIManager::ArmLed(int unit, int strip, int on) {
  int track = TrackOf(unit, strip);
  if (IHUIManagerCallback* c = Client(); c && track >= 0) c->ArmLed(track, on);
}

void HUIManager::AutomationLed(int unit, int strip, int value) {
  int track = TrackOf(unit, strip);
  if (track < 0) return;
  // 0 is off and 1 is read; every other value counts as write.
  int code = value == 0 ? AUTO_OFF : value == 1 ? AUTO_READ : AUTO_WRITE;
  // The code is stored even without a client, so that GetAutomationCode can answer from it later.
  automationcodes[track].store(code, std::memory_order_release);
  if (IHUIManagerCallback* c = Client()) c->AutomationMode(track, code);
}

void HUIManager::MeterLevel(int unit, int strip, int level) {
  if (movingwindow.load(std::memory_order_acquire)) return;
  // Meter values are dropped until more than 399 ms have passed since the last fader move.
  if (HuiNow() - lastfadermove.load(std::memory_order_acquire) <= METERHOLDMS) return;
  int track = TrackOf(unit, strip);
  if (IHUIManagerCallback* c = Client(); c && track >= 0) c->MeterLevel(track, level);
}

void HUIManager::TransportLed(int unit, int key, int on) {
  // Transport, timecode and the plug-in display belong to unit 0 alone. The same events from other
  // units are dropped here and in the handlers below, which would otherwise report them once per
  // unit.
  if (unit != 0) return;
  if (IHUIManagerCallback* c = Client()) c->TransportLed(key, on);
}

void HUIManager::Timecode(int unit, const char* text, const uint8_t* flags) {
  if (unit != 0) return;
  if (IHUIManagerCallback* c = Client()) c->Timecode(text, flags);
}

void HUIManager::InsertDisplay(int unit, int) {
  if (unit != 0) return;
  // The unit's event does not carry a console track; the channel that InsertLed stored last is
  // passed in its place.
  if (IHUIManagerCallback* c = Client()) c->InsertDisplay(pluginchannel.load(std::memory_order_acquire));
}

void HUIManager::PluginPage(int unit, int) {
  if (unit != 0) return;
  if (IHUIManagerCallback* c = Client()) c->PluginPage(pluginchannel.load(std::memory_order_acquire));
}

void HUIManager::ParameterDisplay(int unit, int, int slot, int index, const char* text, int flag) {
  if (unit != 0) return;
  if (IHUIManagerCallback* c = Client())
    c->ParameterDisplay(pluginchannel.load(std::memory_order_acquire), slot, index, text, flag);
}

void HUIManager::PluginPageReached(int unit, int, int slot, int page) {
  if (unit != 0) return;
  if (IHUIManagerCallback* c = Client()) c->SendExists(pluginchannel.load(std::memory_order_acquire), slot, page);
}

void HUIManager::EqDynInOut(int unit, int a, int b, int on) {
  if (unit != 0) return;
  if (IHUIManagerCallback* c = Client()) c->EqDynInOut(a, b, on);
}

void HUIManager::PluginDisplayEnabled(int unit, int on) {
  if (unit != 0) return;
  if (IHUIManagerCallback* c = Client()) c->PluginDisplayEnabled(on);
}

void HUIManager::ChannelInserts(int unit, int on) {
  if (unit != 0) return;
  if (IHUIManagerCallback* c = Client()) c->ChannelInserts(on);
}

int HUIManager::FindTrackByName(const char*, int*) { return 0; }

int HUIManager::GetPluginChannel() { return pluginchannel.load(std::memory_order_acquire); }

int HUIManager::GetPluginSlot() { return pluginstrip.load(std::memory_order_acquire); }

void HUIManager::CurrentChannel(int channel, int slot) {
  if (IHUIManagerCallback* c = Client()) c->CurrentChannel(channel, slot);
}

void HUIManager::SignalWorker() {
  if (IHUIManagerCallback* c = Client()) c->SignalWorker();
}

void HUIManager::SessionOpened() {
  sessionopen.store(1, std::memory_order_release);
  tracechan2("Session opened, activating resync");
  // The read is not started here. The tick starts it once the delay has passed and at least one
  // unit is online.
  resyncrequesttime.store(HuiNow(), std::memory_order_release);
  resyncpending.store(1, std::memory_order_release);
}

void HUIManager::SessionClosed() {
  tracechan2("Session closed, clearing Tesk settings");
  sessionopen.store(0, std::memory_order_release);
  // A track read that is under way sees this at its next Aborted check and ends. The flag stays
  // set until the next ResetTracks clears it.
  sessionclosed.store(1, std::memory_order_release);
  if (IHUIManagerCallback* c = Client()) {
    c->ClearAll();
    c->SetProgress(10);
  }
  // Without this, a plug-in page asked for in the next session could equal the cached one and
  // never be sent.
  ResetPageCache();
}

void HUIManager::FlipChanged(int unit, int on) {
  if (!validunit(unit)) return;
  flipped[unit].store(on ? 1 : 0, std::memory_order_release);
  tracechan2("FLIP instance:%d on:%d", unit, on);
}

void HUIManager::MixCurrentChange() {
  if (IHUIManagerCallback* c = Client()) c->MixCurrentChange();
}

void HUIManager::PluginSyncProgress(int unit, int index, const char* name, const char* fullname,
                                    const ASTRING* list, int last) {
  if (unit != 0) return;
  if (IHUIManagerCallback* c = Client()) c->PluginSyncProgress(index, name, fullname, list, last);
}

void HUIManager::SendOn(int unit, int strip, int type, int on) {
  int track = TrackOf(unit, strip);
  if (IHUIManagerCallback* c = Client(); c && track >= 0) c->SendOn(track, type, on);
}

void HUIManager::SendName(int unit, int strip, int type, const char* name) {
  int track = TrackOf(unit, strip);
  if (IHUIManagerCallback* c = Client(); c && track >= 0) c->SendName(track, type, name);
}

void HUIManager::SendPre(int unit, int strip, int type, int on) {
  int track = TrackOf(unit, strip);
  if (IHUIManagerCallback* c = Client(); c && track >= 0) c->SendPre(track, type, on);
}

void HUIManager::SelectLed(int unit, int strip) {
  int track = TrackOf(unit, strip);
  // Stored and passed on without a range check: a strip of -1 gives track -1, which tells the
  // client that no known track is selected.
  lastselecttrack.store(track, std::memory_order_release);
  if (IHUIManagerCallback* c = Client()) c->SelectLed(track);
}

void HUIManager::InsertLed(int unit, int strip) {
  int track = TrackOf(unit, strip);
  pluginchannel.store(track, std::memory_order_release);
  // pluginstrip counts strips across the units and ignores the bank position, while pluginchannel
  // is the console track. With 8 strips per unit, unit 1 strip 3 is strip 11; if that unit's
  // offset is 24, the track is 27.
  pluginstrip.store(strip < 0 ? -1 : unit * STRIPS + strip, std::memory_order_release);
  if (IHUIManagerCallback* c = Client()) c->InsertLed(track);
}

void HUIManager::SetCurrentInsert(int slot) { currentinsert.store(slot, std::memory_order_release); }

int HUIManager::IsUnitFlipped(int unit) { return validunit(unit) ? flipped[unit].load(std::memory_order_acquire) : 0; }

int HUIManager::AnyFlipped() {
  // Looks at the first n units, n being the number online, and so relies on the online units being
  // the lowest numbered. The flip state of a higher unit is not considered.
  int n = OnlineUnitCount();
  for (int u = 0; u < n && u < UNITS; ++u)
    if (flipped[u].load(std::memory_order_acquire)) return 1;
  return 0;
}

int HUIManager::AllFlipped() {
  // With no unit online the loop has nothing to test and the answer is 1, so callers that need a
  // real flip must know that a unit is there.
  int n = OnlineUnitCount();
  for (int u = 0; u < n && u < UNITS; ++u)
    if (!flipped[u].load(std::memory_order_acquire)) return 0;
  return 1;
}

// A lamp on unit 0 ends the search at once with nothing changed. Otherwise the first lit lamp on
// units 1 and up becomes the plug-in channel, as if its event had just arrived; its unit's old
// plug-in texts are cleared and the client is told the channel with slot -1.
void HUIManager::FindInsertLed() {
  for (int s = 0; s < STRIPS; ++s)
    if (units[0].GetInsertLamp(s)) return;
  for (int u = 1; u < UNITS; ++u)
    for (int s = 0; s < STRIPS; ++s) {
      if (!units[u].GetInsertLamp(s)) continue;
      tracechan2("Found Insert LED Instance:%d Channel:%d", u, s);
      InsertLed(u, s);
      units[u].ClearPluginTexts(0);
      CurrentChannel(pluginchannel.load(std::memory_order_acquire), -1);
      return;
    }
}

void HUIManager::SetSessionOpen(int flag) { sessionopen.store(flag, std::memory_order_release); }

int HUIManager::IsSessionOpen() { return sessionopen.load(std::memory_order_acquire); }

// ---------------------------------------------------------------- set-up and link

void HUIManager::SetClient(IHUIManagerCallback* c) { client.store(c, std::memory_order_release); }

void HUIManager::SetServerAddress(const char* address) {
  SCOPEDLOCK hold(nameslock);
  servername = address;
}

ASTRING HUIManager::GetServerAddress() {
  SCOPEDLOCK hold(nameslock);
  // The copy is made while the lock is held, so a SetServerAddress from another thread cannot
  // change the text halfway through it.
  return ASTRING(static_cast<const char*>(servername));
}

void HUIManager::NewSession() {
  // The link is closed before the state is cleared, and the address is emptied next. The tick then
  // finds linkdown set but no address, so nothing is connected until a new one is stored.
  RequestReconnect();
  SetServerAddress("");
  for (int u = 0; u < UNITS; ++u) {
    units[u].GoOffline();
    online[u].store(0, std::memory_order_release);
    windownumber[u].store(-1, std::memory_order_release);
  }
  surroundpanner.store(&units[3], std::memory_order_release);
  // A pending resync, an event already set and the timers all refer to the old session; left
  // armed, they would act on the new one.
  resyncpending.store(0, std::memory_order_release);
  resyncevent.reset();
  sessionclosed.store(0, std::memory_order_release);
  namesarmed.store(0, std::memory_order_release);
  namespending.store(0, std::memory_order_release);
  holdarmed.store(0, std::memory_order_release);
  revertarmed.store(0, std::memory_order_release);
  // Makes the time since the last poll as long as it can be, so the next tick does not wait out
  // the old poll interval.
  polltime.store(0, std::memory_order_release);
  SetMovingWindow(0);
  SetReadingNames(0);
  trackcount.store(0, std::memory_order_release);
  SCOPEDLOCK hold(nameslock);
  for (ASTRING& n : tracknames) n.empty();
}

void HUIManager::RequestReconnect() {
  // Counted before the flag is set. ConnectKvxd compares this counter before and after its attempt
  // to notice a request that came in between.
  reconnects.fetch_add(1, std::memory_order_acq_rel);
  linkdown.store(1, std::memory_order_release);
  // Closed at once so no more stale messages are read before the next tick reconnects.
  link.Close();
}

void HUIManager::ShutdownLink() { RequestReconnect(); }

void HUIManager::SetReducedKeySet(int value) { reducedkeyset.store(value, std::memory_order_release); }

int HUIManager::IsReducedKeySet() { return (reducedkeyset.load(std::memory_order_acquire) & 0xFF) != 0; }

void HUIManager::ConnectKvxd() {
  ASTRING address = GetServerAddress();
  // linkdown stays set on this path, so each tick tries again until there is an address.
  if (address.getlength() == 0) return;  // no server yet: the link stays down
  tracechan2("Connecting HUI to IP address %s", static_cast<const char*>(address));
  // Sampled before the attempt, which can take up to a second. If the count is 4 here and 5
  // afterwards, linkdown is set even though the connection succeeded, and the next tick closes it
  // and connects again with the new address.
  int requests = reconnects.load(std::memory_order_acquire);
  bool ok = link.Connect(address, plat::netport(KVXD_PORT), CONNECTTIMEOUTMS);
  // a reconnect asked for during the attempt (a new server address) is not lost
  linkdown.store(ok && reconnects.load(std::memory_order_acquire) == requests ? 0 : 1, std::memory_order_release);
}

// Wraps one message in a frame of start byte, unit byte, payload and end byte, three bytes more
// than the payload. Returns -1 for a bad unit, an empty message or one too long for a frame,
// otherwise what the link's Send returns.
int HUIManager::SendMidi(int unit, const uint8_t* bytes, int length) {
  if (!validunit(unit) || !bytes || length <= 0) return -1;
  uint8_t small[64];
  // A payload of 61 bytes fills the small buffer exactly; 62 bytes take the large one. The
  // full-size buffer is used only for messages that need it.
  if (length + 3 > static_cast<int>(sizeof small)) {
    if (length + 3 > KVXD_BUFFERSIZE) {
      tracechan2("hui[%d] message of %d bytes not sent: longer than a frame", unit, length);
      return -1;
    }
    uint8_t large[KVXD_BUFFERSIZE];
    large[0] = KVXD_FRAMESTART;
    large[1] = static_cast<uint8_t>(KVXD_UNITBASE + unit);
    memcpy(large + 2, bytes, static_cast<size_t>(length));
    large[length + 2] = KVXD_FRAMEEND;
    return link.Send(large, length + 3);
  }
  small[0] = KVXD_FRAMESTART;
  small[1] = static_cast<uint8_t>(KVXD_UNITBASE + unit);
  memcpy(small + 2, bytes, static_cast<size_t>(length));
  small[length + 2] = KVXD_FRAMEEND;
  return link.Send(small, length + 3);
}

// Runs until either stop is set. It does not connect by itself: it marks the link down and idles
// while HuiPeriodicTick replaces it. The receive timeout of 200 ms bounds how long a stop goes
// unnoticed on a quiet link.
void HUIManager::KvxdReceiveLoop(plat::EVENT& stop) {
  plat::setthreadpriority(plat::currentthreadid(), plat::THREAD_PRIORITY_ABOVE_NORMAL);
  int errors = 0;
  uint8_t buffer[KVXD_BUFFERSIZE];
  while (!stop.isset() && !HuiStopping()) {
    if (linkdown.load(std::memory_order_acquire)) {
      HuiSleep(LINKDOWNSLEEPMS);
      continue;
    }
    uint64_t generation = 0;
    int n = link.Receive(buffer, sizeof buffer, RECEIVEWAITMS, &generation);
    if (n == KVXDLINK::IDLE) continue;
    // The link can be replaced while Receive is waiting. The generation tells which link the bytes
    // came from; if it is no longer the current one, they are discarded.
    if (n == KVXDLINK::NOSOCKET || linkdown.load(std::memory_order_acquire) || generation != link.Generation()) {
      HuiSleep(LINKDOWNSLEEPMS);  // what came from a link being replaced is dropped
      continue;
    }
    // Zero bytes means that the other end closed the connection, so the link goes down at once and
    // is not counted as an error.
    if (n == 0) {
      trace("KVXD Connection Closed.");
      linkdown.store(1, std::memory_order_release);
      continue;
    }
    if (n < 0) {
      tracechan2("Error communicating with KVXD %d", errno);
      if (errors++ > RECEIVEERRORLIMIT) {
        linkdown.store(1, std::memory_order_release);
        HuiSleep(LINKDOWNSLEEPMS);
        errors = 0;
      }
      continue;
    }
    // The first bytes from a new link start with an empty framer. Otherwise the half frame left
    // over from the old link would be joined to them and give a false message.
    if (generation != framergeneration) {
      framer.Reset();
      framergeneration = generation;
    }
    ReceiveBytes(buffer, n);
  }
}

// The manager hands itself to the framer as the receiver of its frames, which arrive in KvxdFrame.
// No lock is taken, so bytes must be fed from one thread at a time.
void HUIManager::ReceiveBytes(const uint8_t* bytes, int length) { framer.Feed(bytes, length, *this); }

void HUIManager::KvxdFrame(int unit, const uint8_t* bytes, int length) { ReceiveFromKvxd(unit, bytes, length); }

void HUIManager::ReceiveFromKvxd(int unit, const uint8_t* bytes, int length) {
  // The unit number comes from the link's data and is checked before it is used as an index into
  // the counters and units.
  if (!validunit(unit)) {
    tracechan2("Illegal port number received from KVXD = %d", unit);
    return;
  }
  receivedframes[unit].fetch_add(1, std::memory_order_acq_rel);
  lastframetime[unit].store(HuiNow(), std::memory_order_release);
  units[unit].ReceiveMidi(bytes, length);
}

// ---------------------------------------------------------------- periodic tick

void HUIManager::HuiPeriodicTick() {
  // Reconnecting happens on the tick's own thread, so a server that does not answer can hold up
  // the polls and timers below for as long as CONNECTTIMEOUTMS.
  if (linkdown.load(std::memory_order_acquire)) {
    link.Close();
    ConnectKvxd();
  }

  uint64_t now = HuiNow();
  if (now - polltime.load(std::memory_order_acquire) > POLLMS) {
    polltime.store(now, std::memory_order_release);
    for (int u = 0; u < UNITS; ++u) {
      int answer = units[u].PollOnline();
      // Only a change is passed on. OnlineChanged stores the new answer, so the same answer at the
      // next poll does nothing.
      if (answer != online[u].load(std::memory_order_acquire)) {
        trace("HUI #%d is %s", u, answer ? "on" : "off");
        OnlineChanged(u, answer);
      }
    }
  }

  bool anyonline = false;
  for (int u = 0; u < UNITS; ++u)
    if (online[u].load(std::memory_order_acquire)) {
      units[u].UnitTick();
      anyonline = true;
    }

  // The clock is read again because the work above takes time and can arm the names timer. With
  // the old value, a namestime of 1005 against a now of 1000 would wrap in the unsigned
  // subtraction and count as run out.
  now = HuiNow();
  if (namesarmed.load(std::memory_order_acquire) && now - namestime.load(std::memory_order_acquire) > NAMESWINDOWMS) {
    // Disarmed before the mask is taken. A unit that reports in between is either still in the
    // mask or has armed the timer anew; in the other order its bit could be left with no timer
    // running.
    namesarmed.store(0, std::memory_order_release);
    int pending = namespending.exchange(0, std::memory_order_acq_rel);
    for (int u = 0; u < UNITS; ++u)
      if (pending & (1 << u)) OnTrackNamesUpdated(u);
  }

  // Read again: handling the names can sleep for half a second when it patches them.
  now = HuiNow();
  if (revertarmed.load(std::memory_order_acquire) && now - reverttime.load(std::memory_order_acquire) > REVERTMS) {
    int channel = revertchannel.load(std::memory_order_acquire);
    tracechan2("Reverting to channel %d", channel);
    CurrentChannel(channel, -1);
    reporterror(26, "Selection ignored (use ProTools GUI)", 0);
    // Disarmed last, so SetRevertChannelTimer ignores further requests until this revert has been
    // carried out and reported.
    revertarmed.store(0, std::memory_order_release);
  }

  if (holdarmed.load(std::memory_order_acquire) && now - holdtime.load(std::memory_order_acquire) > HOLDMS) SetHold(0);

  // A request that meets a block or finds no unit online stays pending and is taken up by a later
  // tick once the condition clears.
  if (resyncpending.load(std::memory_order_acquire) && !resyncblocked.load(std::memory_order_acquire) && anyonline &&
      now - resyncrequesttime.load(std::memory_order_acquire) > RESYNCDELAYMS) {
    // Cleared before the thread is woken, so a request made from here on counts as a new one and
    // leads to another read.
    resyncpending.store(0, std::memory_order_release);
    tracechan2("resync tracks 3");
    RequestResync();
  }
}

// ---------------------------------------------------------------- units and tracks

CKorvoHUI* HUIManager::GetUnit(int unit) { return validunit(unit) ? &units[unit] : nullptr; }

int HUIManager::IsUnitOnline(int unit) { return validunit(unit) ? online[unit].load(std::memory_order_acquire) : 0; }

int HUIManager::OnlineUnitCount() {
  int n = 0;
  for (auto& o : online)
    if (o.load(std::memory_order_acquire)) ++n;
  return n;
}

int HUIManager::AllWindowUnitsOnline(int window) {
  CKorvoHUI* panner = SurroundPanner();
  for (int u = 0; u < UNITS; ++u) {
    // Acting as the surround panner, unit 3 is not expected to be online and must not make the
    // window look incomplete.
    if (u == 3 && panner) continue;
    if (windownumber[u].load(std::memory_order_acquire) == window && !online[u].load(std::memory_order_acquire))
      return 0;
  }
  return 1;
}

int HUIManager::VisibleTrackCount() {
  int n = 0;
  for (auto& w : windownumber)
    if (w.load(std::memory_order_acquire) == 0) n += STRIPS;
  return n;
}

int HUIManager::WindowNumber(int unit) {
  return validunit(unit) ? windownumber[unit].load(std::memory_order_acquire) : -1;
}

// Adds the strip to the unit's bank offset; with an offset of 16, strip 2 is track 18. Anything
// outside the units, strips or tracks gives -1, which the event handlers use to drop events.
int HUIManager::TrackOf(int unit, int strip) {
  if (strip == -1 || !validunit(unit) || strip < 0 || strip >= STRIPS) return -1;
  int track = trackoffset[unit].load(std::memory_order_acquire) + strip;
  return validtrack(track) ? track : -1;
}

// The reverse of TrackOf: finds the unit whose bank holds the track now. False means that the
// track is not on any strip, and the outputs are then untouched. If banks overlap, the lowest unit
// wins.
bool HUIManager::GetHUIChannelFromVirtual(int track, int* unit, int* strip) {
  if (!validtrack(track)) return false;
  int count = trackcount.load(std::memory_order_acquire);
  // Until a track read has set the count, tracks 0 and 1 can still be reached, on the first two
  // strips of unit 0.
  if (count == 0 && track <= 1) {
    *unit = 0;
    *strip = track;
    return true;
  }
  if (track >= count) return false;
  for (int u = 0; u < UNITS; ++u) {
    int offset = trackoffset[u].load(std::memory_order_acquire);
    if (track >= offset && track < offset + STRIPS) {
      *unit = u;
      *strip = track - offset;
      return true;
    }
  }
  return false;
}

// Gives the strip as a distance from unit 0's bank, not limited to its own strips: with an offset
// of 8, track 30 is strip 22. It therefore serves only the plug-in calls on unit 0. A track to the
// left of the bank returns false.
bool HUIManager::GetPluginStrip(int track, int* unit, int* strip) {
  if (!validtrack(track) || track >= trackcount.load(std::memory_order_acquire)) return false;
  *unit = 0;
  *strip = track - trackoffset[0].load(std::memory_order_acquire);
  return *strip >= 0;
}

ASTRING HUIManager::GetTrackName(int track) {
  if (!validtrack(track)) return ASTRING();
  SCOPEDLOCK hold(nameslock);
  return ASTRING(static_cast<const char*>(tracknames[track]));
}

ASTRING HUIManager::GetOutputName(int track) {
  if (!validtrack(track)) return ASTRING();
  SCOPEDLOCK hold(nameslock);
  return ASTRING(static_cast<const char*>(outputnames[track]));
}

ASTRING HUIManager::ReadOutputName(int track) {
  int u, s;
  if (GetHUIChannelFromVirtual(track, &u, &s)) {
    // The unit is asked before the lock is taken, so nameslock is held only for the copy. A track
    // that is not on a strip keeps its stored name, which is what comes back then.
    ASTRING text = units[u].GetOutputText(s);
    SCOPEDLOCK hold(nameslock);
    outputnames[track] = static_cast<const char*>(text);
  }
  return GetOutputName(track);
}

int HUIManager::GetAutomationCode(int track) {
  return validtrack(track) ? automationcodes[track].load(std::memory_order_acquire) : AUTO_OFF;
}

int HUIManager::GetTrackOffset(int unit) {
  return validunit(unit) ? trackoffset[unit].load(std::memory_order_acquire) : 0;
}

bool HUIManager::SetTrackOffset(int unit, int offset) {
  if (!validunit(unit)) return false;
  // True only when the offset really changed, so a caller can tell a move from a repeat.
  return trackoffset[unit].exchange(offset, std::memory_order_acq_rel) != offset;
}

int HUIManager::NamesOutOfStep(int unit) {
  return validunit(unit) ? namesoutofstep[unit].load(std::memory_order_acquire) : 0;
}

void HUIManager::SetMovingWindow(int flag) {
  movingwindow.store(flag, std::memory_order_release);
  // The units keep their own copy of the flag, so both must be switched through this method and
  // not by storing movingwindow alone. The two setters below work the same way.
  for (CKorvoHUI& u : units) u.SetMovingWindow(flag);
}

void HUIManager::SetReadingNames(int flag) {
  readingnames.store(flag, std::memory_order_release);
  for (CKorvoHUI& u : units) u.SetReadingNames(flag);
}

void HUIManager::SetScanningOutputs(int flag) {
  scanningoutputs.store(flag, std::memory_order_release);
  for (CKorvoHUI& u : units) u.SetScanningOutputs(flag != 0);
}

void HUIManager::SetHold(int flag) {
  // Setting the hold by hand also cancels a running release. Callers therefore use SetHold(1), do
  // their work, then call StartHoldTimer; the tick ends the hold 1500 ms later.
  holdarmed.store(0, std::memory_order_release);
  huiPluginDisplay.hold.store(flag, std::memory_order_release);
}

void HUIManager::StartHoldTimer() {
  holdtime.store(HuiNow(), std::memory_order_release);
  holdarmed.store(1, std::memory_order_release);
}

void HUIManager::ReportNamesValid() {
  IHUIManagerCallback* c = Client();
  if (!c) return;
  int flag = 0;
  for (int u = 0; u < UNITS; ++u)
    if (windownumber[u].load(std::memory_order_acquire) != -1 && namesoutofstep[u].load(std::memory_order_acquire))
      flag = 1;
  c->SurroundFlag(flag);
}

void HUIManager::PublishNames() {
  if (IHUIManagerCallback* c = Client()) {
    c->TrackName();
    c->OutputScanState();
  }
}

void HUIManager::RepublishAll() {
  for (CKorvoHUI& u : units) u.ReIssueStates();
}

void HUIManager::RequestResync() { resyncevent.set(); }

void HUIManager::SetRevertChannelTimer(int channel) {
  tracechan2("HUIManager::SetRevertChannelTimer");
  // While a revert is armed, its first channel and time stand; repeated calls neither change the
  // target nor postpone it.
  if (revertarmed.load(std::memory_order_acquire)) return;
  revertchannel.store(channel, std::memory_order_release);
  reverttime.store(HuiNow(), std::memory_order_release);
  revertarmed.store(1, std::memory_order_release);
}

void HUIManager::ReportTimeSince() { units[0].ReportTimeSince(); }

// ---------------------------------------------------------------- keys

void HUIManager::PressKey(int key, int mode) { units[0].PressSwitch(key, mode); }

void HUIManager::PressKeyAllUnits(int key, int mode) {
  for (CKorvoHUI& u : units) u.PressSwitch(key, mode);
}

void HUIManager::PressKeyOnUnit(int unit, int key, int mode) {
  if (validunit(unit)) units[unit].PressSwitch(key, mode);
}

void HUIManager::PressKeyOnTrack(int track, int key, int mode) {
  int u, s;
  if (GetHUIChannelFromVirtual(track, &u, &s)) units[u].PressSwitch(key, mode);
}

int HUIManager::ScrubMode() { return units[0].ScrubMode(); }

void HUIManager::StopScrubbing() {
  if (units[0].ScrubMode() != 0) units[0].PressSwitch(KEY_STOP, 2);
}

void HUIManager::Jog(int delta) { units[0].TurnVpot(VPOT_JOG, delta); }

void HUIManager::TurnMasterVpot(int controller, int delta) { units[0].TurnVpot(controller, delta); }

void HUIManager::SetAltWindow(int on) { units[0].SetAltWindow(on); }

// Types a position on unit 0's keypad. The bytes from low to high become a three-digit number from
// the first two, then two pairs and a fixed 0. For 0x0F1E0501 they are 1, 5, 30 and 15: 1 * 100 +
// 5 = 105, and the text is "10530150".
void HUIManager::LocateTimecode(uint32_t packed) {
  int b0 = packed & 0xFF, b1 = (packed >> 8) & 0xFF, b2 = (packed >> 16) & 0xFF, b3 = (packed >> 24) & 0xFF;
  char text[32];
  snprintf(text, sizeof text, "%03d%02d%02d0", b0 * 100 + b1, b2, b3);
  CKorvoHUI& master = units[0];
  master.PressSwitch(KEY_EQUALS, 2);
  if (HuiSleep(TAPMS)) return;
  // Exactly eight characters are sent, so the number from the first two bytes must stay below 1000
  // and the other two bytes below 100. Larger values lengthen the text and shift the digits into
  // the wrong fields.
  for (int i = 0; i < 8; ++i) {
    char ch = text[i];
    if (ch < '0' || ch > '9') {
      master.PressSwitch(KEY_CANCEL, 2);
      HuiSleep(TAPMS);
      return;
    }
    master.PressSwitch(digitkey[ch - '0'], 2);
    if (HuiSleep(TAPMS)) return;
    // Moves to the next field after the third and fifth digit, so "10530150" is entered as 105, 30
    // and 150.
    if (i == 2 || i == 4) {
      master.PressSwitch(KEY_RIGHT, 2);
      if (HuiSleep(TAPMS)) return;
    }
  }
  master.PressSwitch(KEY_ENTER, 2);
  HuiSleep(TAPMS);
}

// ---------------------------------------------------------------- per console track

#define ON_TRACK(track, call)                        \
  do {                                               \
    int u_, s_;                                      \
    if (!GetHUIChannelFromVirtual(track, &u_, &s_)) \
      return;                                        \
    units[u_].call;                                  \
  } while (0)

// ON_TRACK returns from the method when the track is not on a strip, so these calls do nothing for
// tracks outside the current banks. The strip it finds is available to the call as s_.
void HUIManager::SetTrackFader(int track, int position) { ON_TRACK(track, SetFaderPosition(s_, position)); }
void HUIManager::SetTrackFaderTouch(int track, int touched) { ON_TRACK(track, SetFaderTouch(s_, touched)); }
void HUIManager::SetTrackMute(int track, int on) { ON_TRACK(track, SetMute(s_, on)); }
void HUIManager::SetTrackSolo(int track, int on) { ON_TRACK(track, SetSolo(s_, on)); }
void HUIManager::ToggleTrackArm(int track, int) { ON_TRACK(track, ToggleArm(s_)); }
void HUIManager::SetTrackPan(int track, int target, int direction) { ON_TRACK(track, SetPan(s_, target, direction)); }
void HUIManager::SetTrackSendLevel(int track, int type, int target) {
  ON_TRACK(track, SetSendLevel(s_, type, target));
}
void HUIManager::SetTrackSendMute(int track, int type, int on) { ON_TRACK(track, SetSendMute(s_, type, on)); }
void HUIManager::SetTrackSendPre(int track, int type, int on) { ON_TRACK(track, SetSendPre(s_, type, on)); }

void HUIManager::SetTrackAutomation(int track, int code) {
  int u, s;
  if (!GetHUIChannelFromVirtual(track, &u, &s)) return;
  // The hold starts before the change and is released by the timer, 1500 ms after the latest one.
  // Further changes within that time restart it.
  SetHold(1);
  units[u].SetAutomation(s, code);
  StartHoldTimer();
}

void HUIManager::TurnTrackVpot(int track, int type, int delta) {
  int u, s;
  if (!GetHUIChannelFromVirtual(track, &u, &s)) return;
  SetHold(1);
  units[u].TurnStripVpot(s, type, delta);
  StartHoldTimer();
}

#undef ON_TRACK

// Each step is a full round of its own: assign, output, one turn of 33 in the direction of the
// sign, assign. For steps = -3 that is three rounds with a turn of -33 and 50 ms before each; a
// single step waits only 10 ms. Zero does nothing.
void HUIManager::StepOutputAssign(int track, int steps) {
  int rounds = steps < 0 ? -steps : steps;
  for (int i = 0; i < rounds && !HuiStopping(); ++i) {
    if (HuiSleep(rounds < 2 ? 10 : 50)) return;
    PressKeyOnTrack(track, KEY_ASSIGN, 2);
    if (HuiSleep(TAPMS)) return;
    PressKeyOnTrack(track, KEY_OUTPUT, 2);
    if (HuiSleep(TAPMS)) return;
    TurnTrackVpot(track, VPOT_TYPE_OUTPUT, steps > 0 ? 33 : -33);
    if (HuiSleep(TAPMS)) return;
    PressKeyOnTrack(track, KEY_ASSIGN, 2);
  }
}

// ---------------------------------------------------------------- all units

void HUIManager::ReadSendNames(int type) {
  // Keeps the plug-in display held while the units go through their send names, and for 1500 ms
  // after that.
  SetHold(1);
  for (CKorvoHUI& u : units) u.ReadSendNames(type);
  StartHoldTimer();
}

void HUIManager::SelectVpotType(int, int type) {
  SetHold(1);
  for (int u = 0; u < UNITS; ++u)
    if (online[u].load(std::memory_order_acquire)) units[u].SetVpotType(type);
  HuiSleep(TAPMS);
  // Only the send types get the extra key, after a pause that lets the new V-pot type go out
  // first.
  if (type >= VPOT_TYPE_SENDA && type <= VPOT_TYPE_SENDE)
    for (int u = 0; u < UNITS; ++u)
      if (online[u].load(std::memory_order_acquire)) units[u].PressSwitch(KEY_ASSIGNMUTE, 2);
  HuiSleep(TAPMS);
  StartHoldTimer();
}

// True as soon as one strip shows real text. Four blanks and " -  " count as no text, and a type
// that is neither a send, the input nor the output leaves the text empty, so the answer is false.
bool HUIManager::HasVpotText(int type) {
  for (CKorvoHUI& u : units)
    for (int s = 0; s < STRIPS; ++s) {
      ASTRING text;
      if (type >= VPOT_TYPE_SENDA && type <= VPOT_TYPE_SENDE)
        text = u.GetSendText(s, type);
      else if (type == VPOT_TYPE_INPUT)
        text = u.GetInputText(s);
      else if (type == VPOT_TYPE_OUTPUT)
        text = u.GetOutputText(s);
      if (text.getlength() > 0 && text != "    " && text != " -  ") return true;
    }
  return false;
}

void HUIManager::SetSurroundPanX(int x) {
  // There is no panner while unit 3 is online as a fader unit, and the move is then dropped.
  if (CKorvoHUI* p = SurroundPanner()) p->SetSurroundX(x);
}

void HUIManager::SetSurroundPanY(int y) {
  if (CKorvoHUI* p = SurroundPanner()) p->SetSurroundY(y);
}

// ---------------------------------------------------------------- plug-in display

void HUIManager::SelectPluginTrack(int track) {
  int u, s;
  if (!GetPluginStrip(track, &u, &s)) return;
  units[0].SelectStrip(s);
  units[0].SelectPluginChannel(s);
}

void HUIManager::GoToPluginPage(int track, int slot, int page) {
  {
    SCOPEDLOCK hold(cachelock);
    // A request equal to the last one is not sent again. The lock covers only the cache and is
    // released before the slower calls to unit 0.
    if (track == cachedtrack && slot == cachedslot && page == cachedpage) return;
    // -1 means "as it is" and leaves the cached part alone. From track 5, slot 2, page 0, a call
    // with 5, -1, 1 leaves 5, 2, 1 in the cache. Repeating that call is sent again, since -1 does
    // not equal 2.
    if (track != -1) cachedtrack = track;
    if (slot != -1) cachedslot = slot;
    if (page != -1) cachedpage = page;
  }
  int u, s;
  SelectPluginTrack(track);
  // A track that has no strip is passed as strip -1; the page request still goes to unit 0.
  if (!GetPluginStrip(track, &u, &s)) s = -1;
  units[0].GoToPage(s, slot, page);
}

void HUIManager::ResetPageCache() {
  SCOPEDLOCK hold(cachelock);
  cachedtrack = cachedslot = cachedpage = -1;
}

int HUIManager::GetPageCount(int track, int slot) {
  int u, s;
  if (!GetPluginStrip(track, &u, &s)) return 0;
  // The count is the answer to selecting the slot, so asking for it also changes the selection on
  // unit 0.
  return units[0].SelectPluginSlot(s, slot);
}

void HUIManager::RescanAllPages(int track, int slot) {
  tracechan2("RescanAllPages");
  // An insert that is already current is passed as -1, which asks for no change of slot.
  if (slot == currentinsert.load(std::memory_order_acquire)) slot = -1;
  HUIPLUGINDISPLAY& pd = huiPluginDisplay;
  pd.rescanning.store(1, std::memory_order_release);
  GoToPluginPage(track, slot, 0);
  // Page 0 gets its time to arrive before the page count is asked for. The waits here leave by
  // falling through or by break, not by return, so that the rescanning flag below is cleared on
  // those paths too.
  if (!HuiSleep(20 * delay())) {
    int pages = GetPageCount(track, slot);
    for (int i = 1; i < pages && !HuiStopping(); ++i) {
      if (i == 5) continue;
      // The slot was chosen with page 0, so the other pages are asked for with slot -1.
      GoToPluginPage(track, -1, i);
      if (HuiSleep(20 * delay())) break;
    }
  }
  pd.rescanning.store(0, std::memory_order_release);
}

void HUIManager::StepPluginPage(int track, int delta) {
  int u, s;
  if (GetPluginStrip(track, &u, &s)) units[0].StepPage(s, delta);
}

int HUIManager::InstantiatePlugin(int track, int slot, const char* name) {
  int u, s;
  if (!GetPluginStrip(track, &u, &s)) return 0;
  return units[0].InstantiatePlugin(s, slot, name);
}

void HUIManager::FindPluginNames(int track, int slot, std::atomic<int>* stopflag) {
  int u, s;
  if (!GetPluginStrip(track, &u, &s)) return;
  // A resync would bank the units away in the middle of the search. Requests made meanwhile stay
  // pending, and the tick takes them up after the flag is cleared.
  resyncblocked.store(1, std::memory_order_release);
  units[0].FindPluginNames(s, slot, stopflag);
  resyncblocked.store(0, std::memory_order_release);
}

void HUIManager::SetPluginParameter(int channel, int slot, int index, int value) {
  units[0].SetPluginParameter(channel, slot, index, value);
}

void HUIManager::SetPluginBypass(int channel, int slot, int on) { units[0].SetPluginBypass(channel, slot, on); }

int HUIManager::GetParameterSwitch(int channel, int slot, int index) {
  return units[0].GetParameterSwitch(channel, slot, index);
}

ASTRING HUIManager::GetInsertName(int index) { return units[0].GetInsertName(index); }
ASTRING HUIManager::GetParameterValue(int index) { return units[0].GetParameterValue(index); }
ASTRING HUIManager::GetPluginTitle() { return units[0].GetPluginTitle(); }
int HUIManager::GetCurrentPage() { return units[0].GetCurrentPage(); }

// ---------------------------------------------------------------- track read

void HUIManager::ResyncTracksProc(plat::EVENT& stop) {
  // Track reads run on this thread alone, because they sleep between keys and can last minutes. A
  // request that arrives during a read leaves the event set, and the next wait returns at once for
  // another read.
  tracechan2("************ RESYNC TRACKS THREAD STARTED **************");
  plat::EVENT* waits[2] = {&stop, &resyncevent};
  while (true) {
    int i = HuiWaitAny(waits, 2, plat::INFINITE_WAIT);
    if (i != 1) return;  // the thread's stop or the HUI stop
    tracechan2("************ RESYNCING TRACKS **************");
    ResetTracks();
  }
}

// How many tracks one bank key moves the window: with 8 strips and two units in the window, 16.
int HUIManager::BankStep() {
  int list[UNITS];
  return STRIPS * windowunits(*this, list);
}

// The number only tells the log at which point the read gave up. A HUI stop ends the read without
// a log line; a closed session is logged.
bool HUIManager::Aborted(int n) {
  if (HuiStopping()) return true;
  if (!sessionclosed.load(std::memory_order_acquire)) return false;
  trace("==============RESET TRACK CALLBACK ABORT %d", n);
  return true;
}

void HUIManager::StoreTrackName(int track, const ASTRING& name) {
  if (!validtrack(track)) return;
  SCOPEDLOCK hold(nameslock);
  tracknames[track] = static_cast<const char*>(name);
}

bool HUIManager::SameNames(int unit, int first) {
  for (int k = 0; k < STRIPS; ++k) {
    int t = first + k;
    // A bank that reaches past the last possible track never counts as the same.
    if (!validtrack(t)) return false;
    if (units[unit].GetStripName(k) != GetTrackName(t)) return false;
  }
  return true;
}

void HUIManager::ResetTracks() {
  uint64_t start = HuiNow();
  // Cleared at the start, so a session closed earlier does not abort this read, while one that
  // closes from here on does.
  sessionclosed.store(0, std::memory_order_release);
  tracechan2("==============RESET TRACK CALLBACK");
  if (IHUIManagerCallback* c = Client()) {
    c->SurroundFlag(0);
    c->WindowOrigin(0, 0);
    c->ClearAll();
  }
  // Without an open session the console is only cleared; the old names stay stored and no progress
  // is shown.
  if (!sessionopen.load(std::memory_order_acquire)) return;
  SetReadingNames(1);
  {
    SCOPEDLOCK hold(nameslock);
    for (ASTRING& n : tracknames) n.empty();
  }
  if (IHUIManagerCallback* c = Client()) c->SetProgress(9);
  ReadTracks(start);
  // A read that ended early (an abort, a stop, no tracks) must not leave the units silenced
  // or name matching switched off until the next read.
  if (readingnames.load(std::memory_order_acquire)) {
    SetMovingWindow(0);
    SetReadingNames(0);
  }
}

void HUIManager::ReadTracks(uint64_t start) {
  IHUIManagerCallback* c = Client();
  auto progress = [&](int p) {
    if (c) c->SetProgress(p);
  };

  // On flipped units the read cannot start. The console is asked to leave flip, given two seconds,
  // and asked again for as long as a unit stays flipped and nothing aborts the read.
  while (AnyFlipped()) {
    if (c) c->SetEngineFlag(0);
    for (uint32_t waited = 0; waited < FLIPWAITMS && AnyFlipped(); waited += FLIPPOLLMS) {
      if (Aborted(1)) return;
      HuiSleep(FLIPPOLLMS);
    }
    if (Aborted(1)) return;
  }

  tracechan2("Reading track names.");
  progress(19);
  // From here on, meter and V-pot values are dropped, and name matching neither patches names nor
  // marks them valid, since the strips run through the whole session.
  SetMovingWindow(1);

  uint64_t step6 = HuiNow();
  tracechan2("wait");
  SetHold(0);
  PressKey(KEY_CHANNELRIGHT, 2);
  HuiSleep(BANKTAPMS);
  tracechan2("wait %d %d", static_cast<int>(HuiNow() - step6), static_cast<int>(HuiNow() - start));

  int step = BankStep();
  // The step divides TRACKS below and advances the loop, so it must not be zero. It is taken once
  // and stays the same for the whole read.
  if (step <= 0) step = STRIPS;
  namesoutofstep[0].store(1, std::memory_order_release);
  progress(29);
  tracechan2(" move to LEFT MOST ********************");
  // Enough presses to get to the left end from any bank: with 128 tracks and a step of 16 that is
  // 8. Presses beyond the end cost only time.
  for (int i = 0; i < TRACKS / step; ++i) {
    if (Aborted(2)) return;
    PressKey(KEY_BANKLEFT, 2);
    HuiSleep(BANKTAPMS);
  }
  progress(39);
  tracechan2("Left Done");
  progress(49);

  int base = 0;
  {
    SCOPEDLOCK hold(nameslock);
    for (ASTRING& n : tracknames) n.empty();
  }
  for (auto& a : automationcodes) a.store(AUTO_OFF, std::memory_order_release);

  int pct = 49;
  int list[UNITS];
  while (true) {
    if (Aborted(3)) return;
    pct += 5;
    progress(pct);
    // The end is found by comparison: when a bank key no longer moves the window, unit 0 shows the
    // names of the bank before. With a step of 16 and base 32, its strips are compared with tracks
    // 16 and up; if they are equal, the loop ends and the count is 32.
    if (base > 0) {
      bool overflow = false;
      // A bank that fits only in part cannot be compared and is still read below, where tracks
      // past the last one are dropped. The loop ends once base itself is out of range.
      for (int k = 0; k < STRIPS && !overflow; ++k) overflow = base + k > TRACKS - 1;
      if (overflow) {
        tracechan2("Virtual track overflow.... EXITING RESET");
      } else if (SameNames(0, base - step)) {
        tracechan2("no tracks are different, so at the end");
        break;
      }
    }
    int n = windowunits(*this, list);
    if (base > TRACKS - 1) {
      tracechan2("Virtual track overflow.... EXITING RESET");
      break;
    }
    for (int i = 0; i < n; ++i) {
      int u = list[i];
      bool previous = false;
      for (int k = 0; k < STRIPS; ++k) {
        // The position comes from the unit number, not from its place in the list, so every unit
        // keeps a fixed distance from base.
        int t = base + u * STRIPS + k;
        ASTRING name = units[u].GetStripName(k);
        bool shown = name.getlength() > 0;
        // The first blank after a name is logged as well, which shows in the log where a run of
        // names ends; further blanks are left out.
        if (shown || previous) tracechan2("HUI resync track name %d, %s", t, static_cast<const char*>(name));
        previous = shown;
        StoreTrackName(t, name);
      }
    }

    if (Aborted(4)) return;
    tracechan2("read the automation state for each track");
    SetHold(1);
    tracechan2("push AUTO BUTTON");
    // The key is held down on all units while the strips are read, because the displays show this
    // state only during that time. The wait gives the DAW time to answer; reading sooner would
    // pick up the texts from before.
    PressKeyAllUnits(KEY_AUTO, 1);
    HuiSleep(4 * delay());
    for (int i = 0; i < n; ++i) {
      int u = list[i];
      for (int k = 0; k < STRIPS; ++k) {
        int t = base + u * STRIPS + k;
        if (!validtrack(t)) continue;
        int code = units[u].GetAutomationCode(k);
        automationcodes[t].store(code, std::memory_order_release);
        if (c) c->AutomationMode(t, code);
      }
    }
    tracechan2("rels AUTO BUTTON");
    PressKeyAllUnits(KEY_AUTO, 0);
    HuiSleep(delay());
    SetHold(0);

    if (Aborted(5)) return;
    tracechan2("Push Output Button");
    PressKeyAllUnits(KEY_OUTPUT, 1);
    HuiSleep(4 * delay());
    for (int i = 0; i < n; ++i) {
      int u = list[i];
      for (int k = 0; k < STRIPS; ++k) {
        int t = base + u * STRIPS + k;
        if (!validtrack(t)) continue;
        ASTRING text = units[u].GetOutputText(k);
        // Taken per strip and after the unit was read, so other threads asking for names are not
        // kept waiting during the whole pass.
        SCOPEDLOCK hold(nameslock);
        outputnames[t] = static_cast<const char*>(text);
      }
    }
    tracechan2("Rels Output Button");
    PressKeyAllUnits(KEY_OUTPUT, 0);
    HuiSleep(delay());
    tracechan2("finish sleep");

    if (Aborted(6)) return;
    PressKeyAllUnits(KEY_PAN, 2);
    HuiSleep(4 * delay());
    SetHold(0);

    if (Aborted(7)) return;
    tracechan2("push bank right:%d", step);
    PressKey(KEY_BANKRIGHT, 2);
    HuiSleep(4 * delay());
    // Must follow each bank key, as base says which tracks the strips show in the next pass.
    base += step;
  }

  // The count comes in whole steps, because it is the base at which the loop ended, and is capped
  // at TRACKS when the last bank reached past the end.
  trackcount.store(base > TRACKS ? TRACKS : base, std::memory_order_release);
  progress(80);
  tracechan2("Set HuiTrackOfffset 1 -> %d,%d", 0, 0);
  if (c) c->SetTrackOffset(0, 0);
  namesoutofstep[0].store(0, std::memory_order_release);
  // Brings the window back to the left end, which the offset 0 given to the client above already
  // assumes.
  for (int i = 0; i < TRACKS / step && !HuiStopping(); ++i) {
    PressKey(KEY_BANKLEFT, 2);
    HuiSleep(BANKTAPMS);
  }
  // Called while the window still counts as moving: units whose names are found are matched, but a
  // unit without a match returns before the patch and does not overwrite the names just read.
  for (int u = 0; u < UNITS; ++u) OnTrackNamesUpdated(u);
  SetMovingWindow(0);
  int count = trackcount.load(std::memory_order_acquire);
  tracechan2("FINISHED Reading %d track names", count);

  if (count == 0) {
    tracechan2("reset track callback return (no detected tracks)");
    progress(10);
    return;
  }

  progress(90);
  // The read goes on only when the client knows its scan channel; if it does not yet, a reading of
  // the output names is started and waited for below.
  if (c && !c->OutputScanChannel()) c->ReadOutputNames();
  progress(85);
  const uint64_t scanstart = HuiNow();
  while (c && !c->OutputScanChannel()) {
    if (sessionclosed.load(std::memory_order_acquire)) {
      // A closed session ends the wait: its scan channel would never come.
      trace("==============RESET TRACK CALLBACK ABORT 8");
      return;
    }
    // A scan that never ends (a DAW that stopped answering mid-scan) must not keep the
    // names from the console: they go out without the output positions.
    if (HuiNow() - scanstart > OUTPUTSCANWAITMS) {
      trace("Track read: the output names were not known after %u s; the track names go out without them",
            static_cast<unsigned>(OUTPUTSCANWAITMS / 1000));
      break;
    }
    // A stop returns with readingnames still set, and ResetTracks then switches the flags off.
    if (HuiSleep(SCANPOLLMS)) return;
  }
  if (c) c->RepublishOutputNames();
  progress(100);
  if (c) c->TrackName();
  // Cleared before ReportNamesValid, which works out its answer from these marks.
  for (auto& n : namesoutofstep) n.store(0, std::memory_order_release);
  ReportNamesValid();
  // Must come before RepublishAll: the units are silenced while names are being read, and what
  // they re-issue would be lost.
  SetReadingNames(0);
  RepublishAll();
  units[0].SendNullMessage();
  MixCurrentChange();
  if (c) c->WindowOrigin(0, 0);
}

// ---------------------------------------------------------------- name matching

void HUIManager::OnTrackNamesUpdated(int unit) {
  // Finds out which tracks a unit shows by looking for its strip names in the stored list. A match
  // on unit 0 moves the offset; without a match, the names on the strips are taken over into the
  // list at the unit's present offset.
  if (!validunit(unit)) return;
  if (!sessionopen.load(std::memory_order_acquire)) return;
  if (AnyFlipped()) {
    tracechan2("OnTrackNamesUpdated currentlyFlipped");
    return;
  }
  if (windownumber[unit].load(std::memory_order_acquire) == -1) {
    tracechan2("huiWindowNum[instance] == -1 :%d", unit);
    return;
  }
  IHUIManagerCallback* c = Client();
  int known = trackcount.load(std::memory_order_acquire);
  // At least the strips of the online units are searched, even before a track read has set the
  // count: two units of 8 strips give 16.
  if (known < STRIPS * OnlineUnitCount()) known = STRIPS * OnlineUnitCount();
  if (known > TRACKS) known = TRACKS;

  ASTRING strip[STRIPS];
  // The names are taken once, so the search and the patch below work on the same set even if the
  // display changes meanwhile.
  for (int k = 0; k < STRIPS; ++k) strip[k] = units[unit].GetStripName(k);
  int lead = 0;
  while (lead < STRIPS && blankname(strip[lead])) ++lead;
  bool needsreset = false;
  bool patch = false;
  if (lead == STRIPS && unit == 0) {
    tracechan2("hui #0 all leading blanks bad exit");
    // Unit 0 is blank although the list has a first track, so the stored position cannot be right,
    // and the offset is set back at the end.
    if (GetTrackName(0).getlength() > 0) needsreset = true;
    patch = true;
  }

  if (!patch) {
    if (!sessionopen.load(std::memory_order_acquire)) return;
    if (lead < STRIPS) {
      for (int t = 0; t < known; ++t) {
        if (GetTrackName(t) != strip[lead]) continue;
        // The track on strip 0. If the first named strip is 2 and its name is stored at track 10,
        // the bank starts at track 8.
        int first = t - lead;
        // A match that would start before track 0 gives no offset the bank can take.
        if (first < 0 || t + STRIPS - 1 - lead >= TRACKS) continue;
        bool equal = true;
        // Compares from the first named strip to the last: with lead 2 and a match at track 10,
        // strips 2 to 7 against tracks 10 to 15. The leading blanks are not compared. A duplicate
        // name fails here, and the search goes on to the next track.
        for (int k = lead; k < STRIPS && equal; ++k) equal = strip[k] == GetTrackName(t + k - lead);
        if (!equal) continue;
        // Only unit 0 sets the offset through the client; for other units a match is just logged
        // and saves them from the patch.
        if (unit == 0) {
          tracechan2("Set HuiTrackOfffset 3 -> %d,%d", 0, first);
          if (c) c->SetTrackOffset(0, first);
          if (!movingwindow.load(std::memory_order_acquire)) {
            namesoutofstep[0].store(0, std::memory_order_release);
            ReportNamesValid();
          }
        }
        tracechan2("***-> Detected Track change... HUI #%d is now track %d -> HUI #0 is now track %d", unit, first,
              first - STRIPS * unit);
        return;
      }
    }
    // Unknown names are normal while the window moves and must not be written over the list.
    if (movingwindow.load(std::memory_order_acquire)) return;
  }

  tracechan2("------- patch names ...");
  if (HuiSleep(PATCHWAITMS)) return;
  // Marked and reported before the list is changed, so the console knows that the names are in
  // doubt during the patch.
  namesoutofstep[unit].store(1, std::memory_order_release);
  ReportNamesValid();
  int same = 0;
  int offset = trackoffset[unit].load(std::memory_order_acquire);
  for (int k = 0; k < STRIPS; ++k) {
    int t = offset + k;
    if (t <= 0 || !validtrack(t)) continue;
    ASTRING stored = GetTrackName(t);
    if (stored == strip[k]) {
      tracechan2("t:%d [%s] << i:%d c:%d same", t, static_cast<const char*>(stored), unit, k);
      ++same;
    } else {
      tracechan2("t:%d [%s] << i:%d c:%d [%s]", t, static_cast<const char*>(stored), unit, k,
                 static_cast<const char*>(strip[k]));
      StoreTrackName(t, strip[k]);
    }
  }
  if (c) c->NamePatchUpdate();
  tracechan2("patched %d same - return - instance:%d", same, unit);

  if (needsreset) {
    tracechan2("***-> Detected Track change... HUI #%d   NEEDS A RESET", unit);
    tracechan2("Set HuiTrackOfffset 5 -> %d,%d", unit, unit * STRIPS);
    // Puts the unit back to its home position, which for unit 0 is track 0. The mark stays set, so
    // the names count as out of step until a later match or track read clears it.
    if (c) c->SetTrackOffset(unit, unit * STRIPS);
    namesoutofstep[unit].store(1, std::memory_order_release);
    ReportNamesValid();
    tracechan2("-------------------------return 4");
  }
}

void HUIManager::ReadOutputNames() {
  tracechan2("read the output name for each track");
  PressKeyAllUnits(KEY_OUTPUT, 1);
  int list[UNITS];
  int n = windowunits(*this, list);
  for (int i = 0; i < n && !HuiStopping(); ++i) {
    int u = list[i];
    HuiSleep(50);
    // Works from the present bank offsets and without banking, so only the tracks now on the
    // strips get their output names renewed.
    int offset = trackoffset[u].load(std::memory_order_acquire);
    for (int k = 0; k < STRIPS; ++k) {
      int t = offset + k;
      if (!validtrack(t)) continue;
      ASTRING text = units[u].GetOutputText(k);
      SCOPEDLOCK hold(nameslock);
      outputnames[t] = static_cast<const char*>(text);
    }
    HuiSleep(TAPMS);
  }
  // Reached after a stop as well, since the loop only ends early and does not return; otherwise
  // the key would stay pushed on the units.
  PressKeyAllUnits(KEY_OUTPUT, 0);
  HuiSleep(delay());
  if (IHUIManagerCallback* c = Client()) c->RepublishOutputNames();
}
