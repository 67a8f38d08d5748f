// HUIProtocol: the MIDI layer of one emulated HUI surface. Sending, it turns surface actions
// (press a switch, touch or move a fader, turn a V-pot, move the surround panner) into MIDI
// messages, each built by a pure encoder below and handed whole to the comms callback in one
// SendMidi call. Receiving, it decodes what the DAW sends to the surface (pings, lamps,
// motor faders, meters, V-pot rings, strip names, time code, main display, device queries)
// and calls the receiver interface with the decoded values.
//
// A switch or lamp is a key: zone x 256 + port, zone 0x00-0x1D, port 0-7 (0x0E03 is Stop).
// Strip zones 0-7 carry per strip: port 0 fader touch, 1 select, 2 mute, 3 solo, 4 auto,
// 5 V-sel, 6 insert, 7 record arm.
//
// The link frames the MIDI bytes with 0xFD and 0xFF, so no byte a unit sends may be one of
// those: an action whose arguments would give any data byte of 0x80 or above (a key outside
// the zones and ports, a strip above 7, a note or controller above 0x7F) sends nothing and
// is traced.
#pragma once

#include <atomic>
#include <cstdint>

// Receiver of the decoded messages; every base body does nothing. Called on the receive
// thread only.
class IHUICallback {
 public:
  virtual void Heartbeat() {}
  // strip 0-7, position 0-511
  virtual void FaderPositionCallback(int /*strip*/, int /*position*/) {}
  // strip 0-7, level 0-15, side 0 or 0x10
  virtual void MeterLevel(int /*strip*/, int /*level*/, int /*side*/) {}
  // bank 0-3, controller (strip rings 0x40-0x47), position 0-15, mode 0-3, centre 0 or 0x40
  virtual void VpotRing(int /*bank*/, int /*controller*/, int /*position*/, int /*mode*/, int /*centre*/) {}
  // key zone x 256 + port, on 0 or 0x40, flag 0 or 0x20
  virtual void SetLedState(int /*key*/, int /*on*/, int /*flag*/) {}
  virtual void NoteEvent(int /*note*/, int /*on*/, int /*flag*/) {}
  // strip 0-8 as sent (8 is the assign display), text of four characters
  virtual void ChannelText(int /*strip*/, const char* /*text*/) {}
  virtual void LcdText(const char* /*text*/) {}
  // digits: the time-code digit bytes (the first eight, then a NUL); flags: 32 bytes beside
  // them. A unit passes its listeners the 8-character time-code text instead.
  virtual void TimecodeText(const char* /*digits*/, const uint8_t* /*flags*/) {}
  // the two 40-character lines of the main display
  virtual void DisplayText(const char* /*upper*/, const char* /*lower*/) {}
  virtual void CurrentChannel(int /*channel*/, int /*slot*/) {}

 protected:
  ~IHUICallback() = default;
};

// Receiver of the extension knobs and notes. Receive thread.
class IHUIExtensionCallback {
 public:
  // knob (controller - 0x20), position 0-15, mode 0-3, centre 0 or 0x40
  virtual void Encoder(int knob, int position, int mode, int centre) = 0;
  // note, on 1 for 0x7F else 0, flag
  virtual void Switch(int note, int on, int flag) = 0;
  virtual void DisplayValue() {}

 protected:
  ~IHUIExtensionCallback() = default;
};

// Takes every outgoing message of a unit: one call per whole message. Called from any thread
// that sends (the caller does not look at the result).
class IHUICommsCallback {
 public:
  virtual int SendMidi(int unit, const uint8_t* bytes, int length) = 0;

 protected:
  ~IHUICommsCallback() = default;
};

// One outgoing message: up to six bytes; length 0 means nothing to send.
struct HUIMSG {
  uint8_t bytes[6] = {};
  int length = 0;
};

// Pure encoders: the message for an action, or an empty one for arguments outside the
// protocol's ranges. No lock, any thread.
// B0 0F zone, B0 2F (0x40 when down) + port; key zone 0-0x1D, port 0-7.
HUIMSG EncodeSwitch(int key, bool down);
// B0 0F strip, B0 2F 40 or 00; strip 0-7.
HUIMSG EncodeFaderTouch(int strip, bool touched);
// B0 strip (position >> 2), B0 20+strip ((position & 3) << 5); strip 0-7, position 0-511.
HUIMSG EncodeFaderPosition(int strip, int position);
// B0 controller n, n = min(|delta|, 63) + 0x40 for delta > 0; empty for delta 0 and for a
// controller above 0x7F.
HUIMSG EncodeVpot(int controller, int delta);
// status data1 data2: status 0x00-0xEF, data below 0x80.
HUIMSG EncodeShort(int status, int data1, int data2);

class HUIProtocol {
 public:
  HUIProtocol();
  virtual ~HUIProtocol() = default;
  HUIProtocol(const HUIProtocol&) = delete;
  HUIProtocol& operator=(const HUIProtocol&) = delete;

  // Stores the receiver of the decoded messages (null: none). Any thread.
  virtual void SetCallback(IHUICallback* receiver);
  // Stores the extension receiver (null: none). Any thread.
  virtual void SetExtensionCallback(IHUIExtensionCallback* receiver);

  // Stores the comms callback and the unit number passed with every message (0-3), and
  // opens the output: nothing is sent before. Set once, before the unit is used.
  void SetCommsCallback(IHUICommsCallback* comms, int unit);

  // Sending: each does nothing while the output is closed; every message is one SendMidi
  // call. Any thread.
  void SendShortMessage(int status, int data1, int data2);
  void SendDoubleMessage(int status, int controller1, int value1, int controller2, int value2);
  // Sends bytes unchanged: a whole system-exclusive message F0 ... F7 whose inner bytes are
  // below 0x80 (anything else is traced and not sent).
  void SendSysex(const uint8_t* bytes, int length);
  // mode 1 press, 0 release, 2 tap (press, 10 ms on the HUI clock, release).
  void PressSwitch(int key, int mode);
  // Press (down not 0) or release of zone x 256 + port.
  void SetSwitch(int port, int zone, int down);
  // Sends the touch only when it differs from the last touch sent for the strip.
  void SetFaderTouch(int strip, int touched);
  void SetFaderPosition(int strip, int position);
  void TurnVpot(int controller, int delta);
  // 90 note 7F, then 90 note 00.
  void TapNote(int note);
  // The surround panner: BE 00 09, BE 02 (X) or 03 (Y) value clamped to 0-127, BE 01 09.
  void SetSurroundX(int x);
  void SetSurroundY(int y);
  // 00 00 00.
  void SendNullMessage();

  // Entry of one received block of a unit's MIDI bytes (receive thread only). The block is
  // a byte stream: every message in it is decoded in order. Two data bytes without a status
  // continue the last status (running status, kept over blocks); real-time bytes F8-FF are
  // skipped; a message cut short by the end of the block is traced and dropped. F0 starts
  // a system-exclusive message that runs to F7 or the end of the block. While the unit is
  // offline only pings are decoded. Every ping 90 00 00 is answered with 90 00 7F (online
  // or not) before it is decoded. While online, a block of more than three bytes that does
  // not begin with F0 is traced "Multi-msg:<length>".
  void ReceiveMidi(const uint8_t* bytes, int length);

  // Evaluates and stores the online flag: output open, something received, and the last
  // receive younger than the "Engine activity timeout". Any thread.
  int IsOnline();
  // Forgets what the link brought: nothing counts as received (the unit is offline until
  // its next message) and no running status is kept. For a new link while no receive
  // thread runs.
  void ForgetReceived();

  int UnitNumber() const { return unitnumber.load(std::memory_order_acquire); }

  // Both main-display lines become blanks before the next display message is decoded (the
  // lines belong to the receive thread, so other threads only ask). Any thread.
  void BlankDisplay() { blanklines.store(1, std::memory_order_release); }

 protected:
  // The stored online flag, as the last IsOnline left it. Any thread.
  int OnlineFlag() const { return online.load(std::memory_order_acquire); }
  // The receiver the decoder calls (a unit keeps itself there). Any thread.
  void SetReceiver(IHUICallback* r) { receiver.store(r, std::memory_order_release); }

  // The time-code digit bytes (the first eight used) and their flags, as last decoded.
  // Receive thread only.
  char timecodedigits[32];
  uint8_t timecodeflags[32] = {};
  // The main display: upper line zones 0-3, lower line zones 4-7. Receive thread only.
  char upperline[41];
  char lowerline[41];

 private:
  void Send(const HUIMSG& msg);
  void SendRaw(const uint8_t* bytes, int length);
  void DecodeMessage(const uint8_t* msg, int length);
  void DecodeShort(uint8_t status, uint8_t data1, uint8_t data2);
  void DecodeSysex(const uint8_t* msg, int length);

  std::atomic<int> fadertouch[8] = {};
  std::atomic<int> outputopen{0};
  std::atomic<IHUICallback*> receiver{nullptr};
  std::atomic<IHUIExtensionCallback*> extension{nullptr};
  std::atomic<IHUICommsCallback*> comms{nullptr};
  std::atomic<int> unitnumber{-1};
  std::atomic<uint64_t> lastreceive{0};
  std::atomic<int> received{0};
  std::atomic<int> online{0};
  std::atomic<int> blanklines{0};

  // Decoder state, receive thread only.
  int faderchannel = -1;   // strip of the last fader high byte
  int faderhigh = 0;       // that high byte, kept for every low byte of the strip
  int fadervalue = 0;      // the high byte, then the assembled position
  uint8_t ledzone = 255;
  uint8_t runningstatus = 0;   // 0: none
};
