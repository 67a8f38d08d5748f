/*
 * Surface actions become MIDI messages here, and MIDI blocks become receiver calls. Outgoing, a
 * public method checks its arguments, an encoder builds a HUIMSG, and Send and SendRaw pass it on
 * once SetCommsCallback has opened the output. Incoming, ReceiveMidi splits the block,
 * DecodeMessage answers pings and filters by the online flag, and DecodeShort or DecodeSysex calls
 * the receiver. The decoder's half-finished pairs and running status are plain members of the
 * receive thread. The online flag changes only in IsOnline and ForgetReceived, so IsOnline must be
 * called before anything but pings is decoded.
 */
#include "hui/huiprotocol.h"

#include <cstring>

#include "foundation/records.h"
#include "foundation/trace.h"
#include "hui/huiclock.h"

namespace {

constexpr uint8_t CC = 0xB0;        // control change, channel 1
constexpr uint8_t NOTE = 0x90;      // note on, channel 1
constexpr uint8_t PRESSURE = 0xA0;  // polyphonic pressure: the meters
constexpr uint8_t SURROUND = 0xBE;  // control change, channel 15: the surround panner
constexpr uint8_t SYSEX = 0xF0;
constexpr uint8_t SYSEXEND = 0xF7;
constexpr int MAXZONE = 0x1D;
// Highest zone the decoder accepts for a lamp; it is one below the highest zone a switch may be
// sent with.
constexpr int MAXLEDZONE = 0x1C;
constexpr int TAPMS = 10;

constexpr uint8_t huiheader[6] = {0xF0, 0x00, 0x00, 0x66, 0x05, 0x00};
constexpr uint8_t devicequery[6] = {0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7};
constexpr uint8_t wakeup[7] = {0xF0, 0x00, 0x00, 0x66, 0x17, 0x00, 0xF7};
// The answer to the wake-up request: its header, 01, ten identification bytes, F7.
constexpr uint8_t wakeupreply[17] = {0xF0, 0x00, 0x00, 0x66, 0x17, 0x01, 'K', 'V', 'X',
                                     '-',  'H',  'U',  'I',  '-',  '0',  '1', 0xF7};
constexpr uint8_t CMD_STRIPNAMES = 0x10;
constexpr uint8_t CMD_TIMECODE = 0x11;
constexpr uint8_t CMD_DISPLAY = 0x12;
constexpr int TIMECODEDIGITS = 8;

// Joins two three-byte messages of one status, so that a pair leaves in a single SendMidi call.
// The values are cast without a check; callers must have verified the ranges.
HUIMSG two(uint8_t status, int c1, int v1, int c2, int v2) {
  HUIMSG m;
  m.bytes[0] = status;
  m.bytes[1] = static_cast<uint8_t>(c1);
  m.bytes[2] = static_cast<uint8_t>(v1);
  m.bytes[3] = status;
  m.bytes[4] = static_cast<uint8_t>(c2);
  m.bytes[5] = static_cast<uint8_t>(v2);
  m.length = 6;
  return m;
}

bool databyte(int v) { return v >= 0 && v < 0x80; }
// Checks zone and port apart: 0x1D07 is the highest key, and 0x0E08 fails although it is a smaller
// number, because its port is 8.
bool validkey(int key) { return key >= 0 && (key >> 8) <= MAXZONE && (key & 0xFF) <= 7; }
bool validstrip(int strip) { return strip >= 0 && strip < 8; }

// Data bytes a channel or system-common status takes.
int databytes(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    case 0xF0:
      // Statuses F4 to F7 take no data, so a stray F7 outside a system-exclusive message is
      // consumed alone. F0 and the real-time bytes are handled by ReceiveMidi before this is
      // asked.
      return status == 0xF1 || status == 0xF3 ? 1 : status == 0xF2 ? 2 : 0;
    default:
      return 2;
  }
}

}  // namespace

HUIMSG EncodeSwitch(int key, bool down) {
  if (!validkey(key)) return {};
  // Key 0x0E03 pressed gives B0 0F 0E B0 2F 43; released, the last byte is 03.
  return two(CC, 0x0F, key >> 8, 0x2F, (down ? 0x40 : 0) + (key & 0xFF));
}

HUIMSG EncodeFaderTouch(int strip, bool touched) {
  if (!validstrip(strip)) return {};
  // The same bytes as EncodeSwitch for port 0 of the strip's zone.
  return two(CC, 0x0F, strip, 0x2F, touched ? 0x40 : 0);
}

HUIMSG EncodeFaderPosition(int strip, int position) {
  if (!validstrip(strip) || position < 0 || position > 511) return {};
  // Nine bits are split seven and two: position 302 gives 0x4B (75) in the first message and 2 <<
  // 5 = 0x40 in the second. DecodeShort rebuilds it as 75 * 4 + 2.
  return two(CC, strip, (position >> 2) & 0x7F, 0x20 + strip, (position & 3) << 5);
}

HUIMSG EncodeVpot(int controller, int delta) {
  if (delta == 0 || !databyte(controller)) return {};
  int n = delta < 0 ? -delta : delta;
  // With 63 as the limit, adding the direction bit 0x40 gives at most 0x7F, still a data byte. A
  // delta of 5 encodes as 0x45, -5 as 0x05 and 200 as 0x7F.
  if (n > 63 || n < 0) n = 63;  // n < 0: the magnitude of INT_MIN
  return EncodeShort(CC, controller, n + (delta > 0 ? 0x40 : 0));
}

HUIMSG EncodeShort(int status, int data1, int data2) {
  // A status below 0x80 is let through because SendNullMessage needs 00 00 00.
  if (status < 0 || status >= 0xF0 || !databyte(data1) || !databyte(data2)) return {};
  HUIMSG m;
  m.bytes[0] = static_cast<uint8_t>(status);
  m.bytes[1] = static_cast<uint8_t>(data1);
  m.bytes[2] = static_cast<uint8_t>(data2);
  m.length = 3;
  return m;
}

HUIProtocol::HUIProtocol() {
  memset(timecodedigits, ' ', sizeof timecodedigits - 1);
  timecodedigits[sizeof timecodedigits - 1] = 0;
  // The display decoder overwrites ten characters at a time but hands over whole lines, so zones
  // not yet received must already read as blanks.
  memset(upperline, ' ', 40);
  upperline[40] = 0;
  memset(lowerline, ' ', 40);
  lowerline[40] = 0;
}

// With a null receiver DecodeShort and DecodeSysex return at once, so the extension receiver gets
// nothing either; pings are still answered, as DecodeMessage does that earlier.
void HUIProtocol::SetCallback(IHUICallback* r) { receiver.store(r, std::memory_order_release); }

void HUIProtocol::SetExtensionCallback(IHUIExtensionCallback* r) {
  extension.store(r, std::memory_order_release);
}

void HUIProtocol::SetCommsCallback(IHUICommsCallback* c, int unit) {
  comms.store(c, std::memory_order_release);
  unitnumber.store(unit, std::memory_order_release);
  // Stored last: a sending thread that sees the output open through SendRaw's acquire load also
  // sees the callback and the unit number.
  outputopen.store(1, std::memory_order_release);
}

void HUIProtocol::SendRaw(const uint8_t* bytes, int length) {
  if (!outputopen.load(std::memory_order_acquire)) return;
  IHUICommsCallback* c = comms.load(std::memory_order_acquire);
  if (c) c->SendMidi(unitnumber.load(std::memory_order_acquire), bytes, length);
}

void HUIProtocol::Send(const HUIMSG& msg) {
  // An encoder reports refused arguments by length 0, so its result can be passed here without a
  // check.
  if (msg.length > 0) SendRaw(msg.bytes, msg.length);
}

void HUIProtocol::SendShortMessage(int status, int data1, int data2) {
  HUIMSG m = EncodeShort(status, data1, data2);
  if (m.length == 0)
    tracechan2("hui[%d] message %X %X %X not sent: a byte out of range", UnitNumber(), status, data1, data2);
  Send(m);
}

void HUIProtocol::SendDoubleMessage(int status, int controller1, int value1, int controller2, int value2) {
  // Both halves are encoded only to validate them; the pair is then built by two, so either both
  // messages go out or neither does.
  HUIMSG a = EncodeShort(status, controller1, value1), b = EncodeShort(status, controller2, value2);
  if (a.length == 0 || b.length == 0) {
    tracechan2("hui[%d] message %X %X %X %X %X not sent: a byte out of range", UnitNumber(), status,
               controller1, value1, controller2, value2);
    return;
  }
  Send(two(static_cast<uint8_t>(status), controller1, value1, controller2, value2));
}

void HUIProtocol::SendSysex(const uint8_t* bytes, int length) {
  bool ok = bytes && length >= 2 && bytes[0] == SYSEX && bytes[length - 1] == SYSEXEND;
  for (int i = 1; ok && i < length - 1; ++i) ok = bytes[i] < 0x80;
  if (!ok) {
    tracechan2("hui[%d] system-exclusive message of %d bytes not sent: not F0 ... F7", UnitNumber(), length);
    return;
  }
  SendRaw(bytes, length);
}

void HUIProtocol::PressSwitch(int key, int mode) {
  // Checked before the output is, so a bad key or mode is traced even while the output is closed.
  if (!validkey(key) || mode < 0 || mode > 2) {
    tracechan2("hui[%d] switch 0x%X mode %d not sent: key or mode out of range", UnitNumber(), key, mode);
    return;
  }
  if (!outputopen.load(std::memory_order_acquire)) return;  // no tap, no pause
  if (mode == 2) {
    Send(EncodeSwitch(key, true));
    // The calling thread waits here between two separate SendMidi calls, so messages of other
    // threads can go out between press and release.
    HuiSleep(TAPMS);
    Send(EncodeSwitch(key, false));
  } else {
    Send(EncodeSwitch(key, mode == 1));
  }
}

void HUIProtocol::SetSwitch(int port, int zone, int down) {
  // Zone and port are checked before they are combined, because a port too large would carry into
  // the zone: zone 1 with port 256 gives 0x200, a valid key of zone 2.
  if (zone < 0 || zone > MAXZONE || port < 0 || port > 7) {
    tracechan2("hui[%d] switch zone 0x%X port %d not sent: out of range", UnitNumber(), zone, port);
    return;
  }
  PressSwitch(zone * 256 + port, down ? 1 : 0);
}

void HUIProtocol::SetFaderTouch(int strip, int touched) {
  if (!validstrip(strip)) {
    tracechan2("hui[%d] fader touch of strip %d not sent: no such strip", UnitNumber(), strip);
    return;
  }
  // while the output is closed the touch is neither sent nor taken as the strip's state
  if (!outputopen.load(std::memory_order_acquire)) return;
  // Reduced to 0 or 1 so that different non-zero arguments compare as the same touch.
  int t = touched ? 1 : 0;
  // The exchange compares and stores in one step, so of two threads reporting the same change only
  // one sends. Strips start as 0, so a release before any touch sends nothing.
  if (fadertouch[strip].exchange(t, std::memory_order_acq_rel) != t) Send(EncodeFaderTouch(strip, t));
}

void HUIProtocol::SetFaderPosition(int strip, int position) {
  HUIMSG m = EncodeFaderPosition(strip, position);
  if (m.length == 0)
    tracechan2("hui[%d] fader %d position %d not sent: out of range", UnitNumber(), strip, position);
  Send(m);
}

void HUIProtocol::TurnVpot(int controller, int delta) {
  if (!databyte(controller)) {
    tracechan2("hui[%d] V-pot 0x%X not turned: no such controller", UnitNumber(), controller);
    return;
  }
  // A delta of 0 encodes to an empty message and is dropped without a trace.
  Send(EncodeVpot(controller, delta));
}

void HUIProtocol::TapNote(int note) {
  if (!databyte(note)) {
    tracechan2("hui[%d] note %d not sent: out of range", UnitNumber(), note);
    return;
  }
  Send(EncodeShort(NOTE, note, 0x7F));
  // In MIDI a note-on with velocity 0 counts as the release.
  Send(EncodeShort(NOTE, note, 0x00));
}

void HUIProtocol::SetSurroundX(int x) {
  // Out-of-range values are clamped here, not refused as in the other senders. The three messages
  // below are separate SendMidi calls.
  int v = x < 0 ? 0 : x > 127 ? 127 : x;
  Send(EncodeShort(SURROUND, 0x00, 0x09));
  Send(EncodeShort(SURROUND, 0x02, v));
  Send(EncodeShort(SURROUND, 0x01, 0x09));
}

void HUIProtocol::SetSurroundY(int y) {
  int v = y < 0 ? 0 : y > 127 ? 127 : y;
  Send(EncodeShort(SURROUND, 0x00, 0x09));
  Send(EncodeShort(SURROUND, 0x03, v));
  Send(EncodeShort(SURROUND, 0x01, 0x09));
}

void HUIProtocol::SendNullMessage() { Send(EncodeShort(0, 0, 0)); }

int HUIProtocol::IsOnline() {
  // The subtraction is taken as signed: if the receive thread stores a time later than the one
  // just read, the age is negative and still counts as younger than the timeout.
  int64_t age = static_cast<int64_t>(HuiNow() - lastreceive.load(std::memory_order_acquire));
  int64_t timeout = static_cast<int64_t>(consoleoptions.engineactivity) * 1000;
  int on = outputopen.load(std::memory_order_acquire) && received.load(std::memory_order_acquire) &&
           age < timeout;
  online.store(on, std::memory_order_release);
  return on;
}

void HUIProtocol::ForgetReceived() {
  received.store(0, std::memory_order_release);
  online.store(0, std::memory_order_release);
  // Otherwise data bytes at the start of the new link would be joined to a status from the old
  // one.
  runningstatus = 0;
}

void HUIProtocol::ReceiveMidi(const uint8_t* bytes, int length) {
  // A null block decodes nothing but still counts as received.
  if (!bytes) length = 0;
  lastreceive.store(HuiNow(), std::memory_order_release);
  received.store(1, std::memory_order_release);
  // A block of more than one short message (the relay passes several at once, or a running
  // status): traced, and every message in it decoded below. The line goes to trace channel 2
  // with the protocol's other chatty lines, not to the plain trace: while the DAW plays such
  // blocks (meters) come several times a second per unit, which would flood the trace of a
  // console that has not asked for the HUI lines.
  if (length > 3 && bytes[0] != SYSEX && online.load(std::memory_order_acquire))
    tracechan2("Multi-msg:%d", length);
  int i = 0;
  // Each pass consumes at least one byte. For example, B0 0C 0E 2C 43 is decoded as B0 0C 0E and
  // then, by running status, B0 2C 43.
  while (i < length) {
    uint8_t b = bytes[i];
    if (b >= 0xF8) {  // real time (and the link's own FF, which never arrives)
      ++i;
      continue;
    }
    if (b == SYSEX) {
      int end = i + 1;
      while (end < length && bytes[end] != SYSEXEND) ++end;
      // The length includes F7 when it was found. A message is not carried over to the next block:
      // with the running status cleared, its remaining data bytes there are dropped as having no
      // status.
      int n = end < length ? end - i + 1 : end - i;
      runningstatus = 0;
      DecodeMessage(bytes + i, n);
      i += n;
      continue;
    }
    uint8_t status;
    if (b & 0x80) {
      status = b;
      // system common ends a running status; channel messages start one
      runningstatus = b >= 0xF0 ? 0 : b;
      ++i;
    } else if (runningstatus) {
      // The index stays on this byte, which is the first data byte and is read by the loop below.
      status = runningstatus;
    } else {
      tracechan2("hui[%d] data byte %02X without a status dropped", UnitNumber(), b);
      ++i;
      continue;
    }
    int need = databytes(status);
    uint8_t msg[3] = {status, 0, 0};
    int got = 0;
    while (got < need && i < length) {
      uint8_t d = bytes[i];
      if (d >= 0xF8) {  // real time may come between the bytes of a message
        ++i;
        continue;
      }
      // A new status interrupts the message; the index is left on it so that the outer loop starts
      // there.
      if (d & 0x80) break;
      msg[1 + got++] = d;
      ++i;
    }
    if (got < need) {
      tracechan2("hui[%d] message %02X cut short after %d data byte(s) dropped", UnitNumber(), status, got);
      continue;
    }
    if (status >= 0xF0) continue;  // system common: nothing of the HUI's
    DecodeMessage(msg, 1 + need);
  }
}

void HUIProtocol::DecodeMessage(const uint8_t* msg, int length) {
  if (msg[0] == SYSEX) {
    if (online.load(std::memory_order_acquire)) DecodeSysex(msg, length);
    return;
  }
  uint8_t status = msg[0], d1 = length > 1 ? msg[1] : 0, d2 = length > 2 ? msg[2] : 0;
  // Two note patterns count as pings and pass while offline, but only this one is answered.
  bool ping0 = status == NOTE && d1 == 0x00 && d2 == 0x00;
  bool ping = ping0 || (status == NOTE && d1 == 0x10 && d2 == 0x7F);
  // The DAW takes a surface whose pings go unanswered as gone and stops talking to it.
  if (ping0) Send(EncodeShort(NOTE, 0x00, 0x7F));  // the surface answers the DAW's ping
  if (!ping && !online.load(std::memory_order_acquire)) return;
  DecodeShort(status, d1, d2);
}

// The order of the tests matters: controllers 0x0C and 0x2C lie inside the V-pot and extension
// ranges tested further down, and the pings are also notes. Moving the wider tests up would
// swallow the lamps and heartbeats.
void HUIProtocol::DecodeShort(uint8_t status, uint8_t d1, uint8_t d2) {
  IHUICallback* r = receiver.load(std::memory_order_acquire);
  if (!r) return;
  if (status == NOTE && ((d1 == 0x10 && d2 == 0x7F) || (d1 == 0x00 && d2 == 0x00))) {
    r->Heartbeat();
  } else if (status == CC && d1 == 0x0C) {
    // A lamp takes two messages: the zone is kept here until the port message arrives. Zone 0x0E
    // followed by 0x43 reports key 0x0E03 with on 0x40 and flag 0.
    ledzone = d2;
  } else if (status == CC && d1 == 0x2C) {
    if (ledzone <= MAXLEDZONE) {
      r->SetLedState(ledzone * 256 + (d2 & 0x0F), d2 & 0x40, d2 & 0x20);
      // The zone is used up, so another port message without a new zone is ignored. 255 is above
      // MAXLEDZONE and therefore means none.
      ledzone = 255;
    }
  } else if (status == CC && d1 <= 0x07) {
    faderchannel = d1;
    faderhigh = d2;
    fadervalue = d2;
  } else if (status == CC && d1 >= 0x20 && d1 <= 0x27) {
    // A low byte counts only for the strip whose high byte came last; the initial -1 matches no
    // strip.
    if (d1 - 0x20 == faderchannel) {
      // assembled from the kept high byte: a second low byte of the same fader gives a
      // position of that high byte again, never one beyond 511
      fadervalue = faderhigh * 4 + ((d2 >> 5) & 3);
      r->FaderPositionCallback(faderchannel, fadervalue);
    }
  } else if (status == PRESSURE && d1 <= 0x07) {
    if ((d2 & 0x20) == 0) r->MeterLevel(d1, d2 & 0x0F, d2 & 0x10);
  } else if (status == CC && d1 >= 0x08 && d1 <= 0x1F) {
    // B0 12 56 gives bank 2, controller 0x42, position 6, mode 1 and centre 0x40.
    r->VpotRing(d1 / 8, d1 + 0x30, d2 & 0x0F, (d2 >> 4) & 3, d2 & 0x40);
  } else if (status == CC && d1 >= 0x28 && d1 <= 0x3F) {
    if (IHUIExtensionCallback* x = extension.load(std::memory_order_acquire))
      x->Encoder(d1 - 0x20, d2 & 0x0F, (d2 >> 4) & 3, d2 & 0x40);
  } else if (status == NOTE) {
    if (IHUIExtensionCallback* x = extension.load(std::memory_order_acquire))
      x->Switch(d1, d2 == 0x7F ? 1 : 0, 0);
  }
}

void HUIProtocol::DecodeSysex(const uint8_t* msg, int n) {
  IHUICallback* r = receiver.load(std::memory_order_acquire);
  if (!r) return;
  // The length is tested first, so that both the comparison and the command byte at index 6 stay
  // inside the message.
  bool hui = n >= 7 && memcmp(msg, huiheader, sizeof huiheader) == 0;
  int bodyend = msg[n - 1] == SYSEXEND ? n - 1 : n;  // the bytes before F7
  if (hui && msg[6] == CMD_TIMECODE && n >= 10) {
    int count = bodyend - 7;
    if (count > TIMECODEDIGITS) {
      tracechan2("hui[%d] time code of %d digits: the first %d taken", UnitNumber(), count, TIMECODEDIGITS);
      count = TIMECODEDIGITS;
    }
    // A shorter message replaces only the leading digits; the rest keep their last values.
    memcpy(timecodedigits, msg + 7, static_cast<size_t>(count));
    timecodedigits[TIMECODEDIGITS] = 0;
    r->TimecodeText(timecodedigits, timecodeflags);
  } else if (n == 6 && memcmp(msg, devicequery, sizeof devicequery) == 0) {
    // This line and the wake-up's below are protocol lines like "Multi-msg": they go to
    // trace channel 2, shown when the HUI lines are asked for, not to the plain trace.
    tracechan2("Universal device query received");
  } else if (n == 7 && memcmp(msg, wakeup, sizeof wakeup) == 0) {
    tracechan2("Wake up CS request");
    SendSysex(wakeupreply, sizeof wakeupreply);
  } else if (hui && msg[6] == CMD_STRIPNAMES && n >= 11) {
    // Records are five bytes, a strip and four characters; an incomplete one at the end is
    // ignored. The text buffer is local, so a receiver that keeps the name must copy it during the
    // call.
    for (int i = 7; i + 5 <= bodyend; i += 5) {
      char text[5];
      memcpy(text, msg + i + 1, 4);
      text[4] = 0;
      r->ChannelText(msg[i], text);
    }
  } else if (hui && msg[6] == CMD_DISPLAY && n >= 11) {
    // Reads and clears the request in one step, so one made by another thread after this point is
    // kept for the next display message.
    if (blanklines.exchange(0, std::memory_order_acq_rel)) {
      memset(upperline, ' ', 40);
      memset(lowerline, ' ', 40);
    }
    // Records are eleven bytes, a zone and ten characters, while left still counts the seven
    // header bytes: a message of 30 bytes gives two records, at left 30 and 19, and ends at 8.
    for (int i = 7, left = n; left >= 18 && msg[i] != SYSEXEND; i += 11, left -= 11) {
      int zone = msg[i];
      char* line = zone < 4 ? upperline : lowerline;
      // Masking the zone to 0-3 puts the last copy at columns 30-39, so the terminator at index 40
      // is never overwritten. Zone 5 fills columns 10-19 of the lower line.
      memcpy(line + (zone & 3) * 10, msg + i + 1, 10);
      r->DisplayText(upperline, lowerline);
    }
  }
}
