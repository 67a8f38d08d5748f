// HuiToTeskCallback: what the DAW shows on the four HUI units, back to the console as
// engine text lines. Runs on the manager's threads.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/records.h"
#include "foundation/trace.h"
#include "hui/huiclock.h"
#include "hui/huiengine.h"

namespace {

// Translates what the DAW shows into console text lines, which leave through Post or PostText.
// Besides posting, the handlers store lamps, pans, send names and the visible window in the shared
// HUIENGSTATE, where the engine functions read them to accept or refuse a control. Values that
// cross threads singly are atomics; the name table, automation modes and window origin changes
// have locks of their own. Handlers that index a table check track and send first. Sends without a
// name are ignored until SendName has stored an index above 0.
constexpr int CHANNELS = HUIENGSTATE::CHANNELS;
constexpr int LINEBUFFER = 512;
// How long after a mode change from the console AutomationMode ignores the DAW, in HuiNow's
// milliseconds.
constexpr uint64_t AUTOMATIONQUIETMS = 500;

// Fader positions the DAW shows one step low: ranges [from, to] of the 512 positions.
constexpr int correctionranges[][2] = {
    {143, 145}, {153, 154}, {163, 163}, {172, 173}, {181, 182}, {191, 191}, {200, 200}, {205, 205},
    {216, 216}, {221, 221}, {232, 232}, {237, 237}, {248, 248}, {253, 253}, {259, 260}, {264, 265},
    {269, 270}, {274, 275}, {279, 280}, {284, 285}, {289, 290}, {294, 295}, {299, 300}, {304, 305},
    {309, 310}, {314, 315}, {319, 320}, {324, 325}, {329, 330}, {334, 335}, {339, 340}, {344, 345},
    {349, 350}, {354, 355}, {359, 360}, {364, 365}, {369, 370}, {374, 375}, {379, 380}, {384, 388},
    {394, 402}, {408, 416}, {422, 431}, {437, 445}, {451, 494}};

// Expands the ranges into one flag per position while compiling, so FaderPosition needs a single
// lookup. A range reaching past 511 would fail the build, since a constant expression may not
// write outside the array.
struct CORRECTION {
  uint8_t add[512] = {};
  constexpr CORRECTION() {
    for (const auto& r : correctionranges)
      for (int p = r[0]; p <= r[1]; ++p) add[p] = 1;
  }
};
constexpr CORRECTION correction;

// The level in dB of each HUI meter step.
constexpr double meterdb[20] = {50.0, 39.9, 30.0, 20.0, 13.9, 9.9, 7.9, 5.9, 3.9, 1.9,
                                0.0,  0.0,  0.0,  0.0,  0.0,  0.0, 0.0, 0.0, 0.0, 0.0};

// The console's pan value of each V-pot ring position 0-10.
constexpr int panposition[11] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20};

// EQ band types shown for bands 0-6 once the tracks are known.
constexpr int bandtypes[7] = {0, 1, 2, 2, 2, 3, 4};

HUIENGSTATE& S() { return HuiEngineState(); }

bool validtrack(int t) { return t >= 0 && t < CHANNELS; }
bool validsend(int s) { return s >= 0 && s < HUIENGSTATE::SENDS; }

// Does no range check; callers test validtrack and validsend before it in the same condition.
bool hasname(int track, int send) { return S().sendNameIndex[track][send].load(std::memory_order_acquire) > 0; }

}  // namespace

// ---------------------------------------------------------------- posting

void HuiToTeskCallback::Post(const char* fmt, ...) {
  // Without a host the line is dropped, so handlers may run before the console side is attached.
  ENGCONTEXT* h = Host();
  if (h == nullptr) return;
  char line[LINEBUFFER];
  va_list args;
  va_start(args, fmt);
  // A line longer than 511 characters is cut, not overrun.
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  h->posttext(line, 0);
}

// Posts name, a double quote and the text, as in Mc3q"Kick. The text is an argument and not the
// format, so a percent sign in a DAW name stays as it is. Null is posted as empty text.
void HuiToTeskCallback::PostText(const char* name, const char* text) {
  ENGCONTEXT* h = Host();
  if (h == nullptr) return;
  char line[LINEBUFFER];
  std::snprintf(line, sizeof line, "%s\"%s", name, text != nullptr ? text : "");
  h->posttext(line, 0);
}

// ---------------------------------------------------------------- operations

void HuiToTeskCallback::OnlineStatus(int, int) {
  trace("ONLINE status");
  HUIManager* m = HuiEngineManager();
  // The arguments are not used: progress goes to 100 only when the manager counts all units
  // online, and back to 0 as soon as one is missing.
  const bool all = m != nullptr && m->OnlineUnitCount() == HUIManager::UNITS;
  S().scanProgress.store(all ? 100 : 0, std::memory_order_release);
}

void HuiToTeskCallback::FaderPosition(int track, int position) {
  // 143 is posted as 144 and 146 as 146. Positions outside the table pass unchanged.
  const int add = position >= 0 && position < 512 ? correction.add[position] : 0;
  Post("Mc%dF#%d", track, position + add);
}

// The console's O field means channel on, so a lit mute lamp posts 0, the counterpart of function
// 0 in setvalue.
void HuiToTeskCallback::MuteLed(int track, int on) { Post("Mc%dO=%d", track, on ? 0 : 1); }

void HuiToTeskCallback::SoloLed(int track, int on) { Post("Mc%dx=%d", track, on ? 1 : 0); }

void HuiToTeskCallback::ArmLed(int track, int on) { Post("Mc%dA=%d", track, on ? 1 : 0); }

void HuiToTeskCallback::OutputAssign(int track, int position, int) {
  if (!validtrack(track)) return;
  // Only positions the pan table holds; another would read past it.
  if (position < -1 || position > 10) {
    tracechan2("pan ring position %d of track %d outside 0-10 ignored", position, track);
    return;
  }
  HUIENGSTATE& s = S();
  // Position -1 means no pan. With zembo off, the stored -1 makes outputpan refuse moves of this
  // channel; with zembo on, the code goes on with value 0 instead.
  if (position == -1 && !workingconfig.zembo) {
    s.outputPan[track].store(-1, std::memory_order_release);
    for (int f = 0; f < 6; ++f) {
      Post("Mc%df%dP=%d", track, f, 10);
      Post("Mc%df%dy=%d", track, f, 99);
    }
    return;
  }
  const int value = position >= 0 ? panposition[position] : 0;
  Post("Mc%dXp=%s%d", track, "@", position >= 0 ? 1 : 0);
  const int old = s.outputPan[track].load(std::memory_order_acquire);
  // Repeated positions post no pan lines. With 10 stored, position 7 becomes value 14 and is
  // posted to the six fields; a channel that had no pan also gets width 50 in place of 99.
  if (value != old) {
    for (int f = 0; f < 6; ++f) {
      Post("Mc%df%dP=%d", track, f, value);
      Post("Mc%df%dy=%s", track, f, "");
      if (old == -1) Post("Mc%df%dy=%d", track, f, 50);
    }
    s.outputPan[track].store(value, std::memory_order_release);
  }
}

void HuiToTeskCallback::MeterLevel(int track, int level) {
  HUIENGSTATE& s = S();
  const int origin = s.wantedOrigin.load(std::memory_order_acquire);
  // Only tracks in the visible window are posted: with origin 16 and width 8 those are 16-23.
  if (track < origin || track >= origin + s.windowWidth.load(std::memory_order_acquire)) return;
  if (level < 0 || level >= 20) return;
  // The scale is 200 less two per dB: step 4 is 13.9 dB, 200 - 27.8 = 172.2, posted as 172. Step 0
  // gives 100, steps 10-19 give 200.
  Post("Mc%dm=%d", track, static_cast<int>(200.0 - 2.0 * meterdb[level]));
}

void HuiToTeskCallback::TransportLed(int key, int on) {
  if (key < 0x0E01 || key > 0x0E05) return;
  const int lit = on ? 1 : 0;
  Post("XcL%d=%d", key - 0x0E01, lit);
  // Other functions depend on these two lamps: playLit blocks sendpre and makes a locate stop
  // first, recordLit blocks the jog wheel.
  if (key == 0x0E04) S().playLit.store(lit, std::memory_order_release);
  if (key == 0x0E05) S().recordLit.store(lit, std::memory_order_release);
}

void HuiToTeskCallback::SendLevel(int track, int send, int level) {
  if (!validtrack(track) || !validsend(send) || !hasname(track, send)) return;
  const bool current = send == S().currentAux.load(std::memory_order_acquire);
  // The DAW's level starts at 1 and the console's at 0. A send the V-pots are not on keeps its @
  // mark along with the new value.
  Post("Mc%da%dL=%s%d", track, send, current ? "" : "@", level - 1);
}

void HuiToTeskCallback::AutomationMode(int track, int mode) {
  HUIENGSTATE& s = S();
  // The DAW may still report the old mode just after a change made on the console, so its reports
  // are dropped for that time.
  if (HuiNow() - s.automationTime.load(std::memory_order_acquire) < AUTOMATIONQUIETMS) return;
  // Undoes the renumbering in automation: DAW mode 4 is the console's 6. Mode 1 stays, 7 is
  // handled below, and others show as 0.
  if (mode == 4) {
    Post("Mc%dT=%d", track, 6);
  } else if (mode == 1) {
    Post("Mc%dT=%d", track, 1);
  } else if (mode != 7) {
    Post("Mc%dT=%d", track, 0);
  } else {
    // The check is needed only in this branch, which indexes automationMode. The mode last asked
    // for is shown if it is 4 or 1, otherwise 4.
    if (!validtrack(track)) return;
    SCOPEDLOCK hold(s.automationLock);
    const int wanted = s.automationMode[track];
    Post("Mc%dT=%s%d", track, "@", wanted == 4 || wanted == 1 ? wanted : 4);
  }
}

void HuiToTeskCallback::SendOn(int track, int send, int muted) {
  if (!validtrack(track) || !validsend(send) || !hasname(track, send)) return;
  // Matches sendon: from now on SendPre posts with the @ mark.
  S().sendPreFogged.store(1, std::memory_order_release);
  Post("Mc%da%dO=%d", track, send, muted ? 0 : 1);
}

void HuiToTeskCallback::Timecode(const char* text, const uint8_t* flags) {
  int fields[4] = {0, 0, 0, 0};
  const int length = text != nullptr ? static_cast<int>(strnlen(text, 64)) : 0;
  auto digit = [](char c) { return c == ' ' ? 0 : c - '0'; };
  int i = length - 1;
  for (int f = 3; f >= 0 && i >= 0; --f) {
    if (text[i] == '.') --i;
    if (i < 0) break;
    const int units = digit(text[i]);
    --i;
    int tens = 0;
    if (i >= 0) {
      if (text[i] == '.') --i;
      if (i >= 0) {
        tens = digit(text[i]);
        --i;
      }
    }
    fields[f] = tens * 10 + units;
  }
  Post("XtL=%d,%d,%d,%d", fields[0], fields[1], fields[2], fields[3]);
  if (flags != nullptr) {
    // Read as signed bytes, so 0xFF is posted as -1. The pointer has to cover eight bytes.
    const auto* f = reinterpret_cast<const int8_t*>(flags);
    Post("Xtp=%d,%d,%d,%d,%d,%d,%d,%d", f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
  }
}

void HuiToTeskCallback::TrackName() {
  HUIManager* m = HuiEngineManager();
  if (m == nullptr) return;
  char name[32];
  for (int t = 0; t < CHANNELS; ++t) {
    std::snprintf(name, sizeof name, "Mc%dq", t);
    ASTRING n = m->GetTrackName(t);
    PostText(name, n);
  }
  const int width = m->VisibleTrackCount();
  Post("MW0w=%d", width);
  Post("MW1O=%d", CHANNELS);
  S().windowWidth.store(width, std::memory_order_release);
  Post("Mc%dI0i=1", 0);
  for (int t = 0; t < CHANNELS; ++t) {
    Post("Mc%dXe=0", t);
    for (int b = 0; b < 7; ++b) Post("Mc%de%dT=%d", t, b, bandtypes[b]);
  }
  // The fog goes under engineJobLock as every fog change does: it compares and sets the
  // units' V-pot type, which the handlers and the jobs change under that lock, and two passes
  // interleaved would leave the console with mixed marks. The names are out before it, so a
  // job holding the lock long (the output scan) delays only the fog.
  SCOPEDLOCK hold(S().engineJobLock);
  // Does nothing if the V-pots are already on the output.
  FogVpotType(8);
}

void HuiToTeskCallback::RepublishOutputNames() { PublishOutputNames(); }

void HuiToTeskCallback::PannerName() {
  PostText("PsNx0", "Panner");
  for (int t = 0; t < CHANNELS; ++t) {
    Post("Mc%df%dO=%d", t, 0, 1);
    Post("Mc%df%dt=%d", t, 0, 1);
  }
}

void HuiToTeskCallback::WindowOrigin(int window, int origin) {
  if (origin < 0) {
    // On the HUI detail channel: it comes with every DAW update and would flood the plain log.
    tracechan2("HUI has changed window origin to 0 (%d)", origin);
    origin = 0;
  } else {
    tracechan2("HUI has changed window origin to %d", origin);
  }
  Post("MW%dO=%d", window, origin);
  HUIENGSTATE& s = S();
  // SetTrackOffset takes the same lock, so a new origin and an offset change cannot interleave.
  // MeterLevel reads the origin without it, hence the atomic store.
  SCOPEDLOCK hold(s.windowOriginLock);
  s.wantedOrigin.store(origin, std::memory_order_release);
  s.windowOriginEvent.set();
}

void HuiToTeskCallback::SurroundFlag(int flag) {
  Post("PsT=%d", flag ? 1 : 0);
  Post("ZQT=%d", flag ? 1 : 0);
}

void HuiToTeskCallback::SendName(int track, int send, const char* name) {
  if (!validtrack(track) || !validsend(send)) return;
  // Names are cut or padded to four characters, so "Rv" is looked up as "Rv  " and equal names
  // always match.
  char text[5] = {' ', ' ', ' ', ' ', 0};
  if (name != nullptr)
    for (int i = 0; i < 4 && name[i] != 0; ++i) text[i] = name[i];
  if (text[1] == '-') Post("Mc%da%dO=%d", track, send, 0);
  HUIENGSTATE& s = S();
  HUIManager* m = HuiEngineManager();
  const bool reduced = m != nullptr && m->IsReducedKeySet();
  // The reduced key set takes a leading space as blank, the full one only four spaces or " -  ". A
  // blank name gets index 0, which hasname and sendon treat as no send.
  const bool blank = reduced ? text[0] == ' ' : (std::strcmp(text, " -  ") == 0 || std::strcmp(text, "    ") == 0);
  int index = 0;
  if (!blank) {
    // Search and append share one lock, or two threads could enter the same name twice. Tracks
    // with the same name share its index.
    SCOPEDLOCK hold(s.sendNamesLock);
    index = -1;
    for (int i = 0; i < s.sendNameCount; ++i)
      if (s.sendNames[i] == text) {
        index = i;
        break;
      }
    if (index < 0) {
      if (s.sendNameCount < HUIENGSTATE::SENDNAMES) {
        index = s.sendNameCount++;
        s.sendNames[index] = text;
      } else {
        index = HUIENGSTATE::SENDNAMES;  // shown as "?????"
        if (!s.sendNamesFullTraced) {
          s.sendNamesFullTraced = true;
          trace("send name table full: %s and later new names are shown as ?????", text);
        }
      }
    }
  }
  Post("Mc%da%dd=%s%d", track, send, "@", index);
  // This store is what sendon waits for, and it lets SendLevel, SendOn and SendPre through for
  // this send.
  s.sendNameIndex[track][send].store(index, std::memory_order_release);
}

void HuiToTeskCallback::SendPre(int track, int send, int pre) {
  if (!validtrack(track) || !validsend(send) || !hasname(track, send)) return;
  HUIENGSTATE& s = S();
  Post("Mc%da%dP=%s%d", track, send, s.sendPreFogged.load(std::memory_order_acquire) ? "@" : "", pre ? 1 : 0);
  // sendpre posts this stored state back when it refuses a change during playback.
  s.sendPre[track][send].store(pre ? 1 : 0, std::memory_order_release);
}

void HuiToTeskCallback::SelectLed(int) {}

void HuiToTeskCallback::InsertLed(int) {}

void HuiToTeskCallback::SignalWorker() { S().insertLedEvent.set(); }

void HuiToTeskCallback::ClearAll() {
  tracechan2("clear tesk");  // a HUI engine trace (-PHE)
  HUIENGSTATE& s = S();
  char name[32];
  for (int t = 0; t < CHANNELS; ++t) {
    std::snprintf(name, sizeof name, "Mc%dq", t);
    PostText(name, "");
    Post("Mc%dj=0", t);
    Post("Mc%dXe=0", t);
    Post("Mc%dXd0=0", t);
    Post("Mc%dXd1=0", t);
    for (int i = 0; i < 4; ++i) Post("Mc%dI%di=0", t, i);
    Post("Mc%dCi=%s", t, "@");
    for (int k = 0; k < HUIENGSTATE::SENDS; ++k) {
      Post("Mc%da%dO=%d", t, k, 0);
      Post("Mc%da%dd=%s%d", t, k, "@", 0);
      Post("Mc%da%dL=0", t, k);
      Post("Mc%da%dP=0", t, k);
      // Resets the sends to nameless, so late level, on and pre reports are ignored until names
      // come in again. The name table itself is kept.
      s.sendNameIndex[t][k].store(0, std::memory_order_release);
    }
  }
}

int HuiToTeskCallback::SetProgress(int percent) {
  // 100 passes, but an overrun such as 101 becomes 99 and does not read as finished. The caller
  // gets the stored value back.
  if (percent > 100) percent = 99;
  S().scanProgress.store(percent, std::memory_order_release);
  return percent;
}

void HuiToTeskCallback::PluginDisplayEnabled(int enabled) { Post(enabled ? "PDe=1" : "PDe=0"); }

void HuiToTeskCallback::NamePatchUpdate() {
  tracechan2("Name Patch Update Event");
  S().namePatchEvent.set();
}

void HuiToTeskCallback::SetTrackOffset(int unit, int offset) {
  HUIManager* m = HuiEngineManager();
  if (m == nullptr) return;
  HUIENGSTATE& s = S();
  SCOPEDLOCK hold(s.windowOriginLock);
  // If the manager refuses the offset, the other units stay where they are and the event is not
  // set.
  if (!m->SetTrackOffset(unit, offset)) return;
  if (unit != 0) {
    trace("XXXXXXXXXXXXXXXXXXXXX---------?????? SETTING hui offset for %d", unit);
  } else {
    // The other units follow unit 0 in blocks of eight: offset 16 puts unit 1 at 24 and unit 2 at
    // 32. Only as many units as are online are moved.
    for (int k = 1; k < m->OnlineUnitCount(); ++k) m->SetTrackOffset(k, offset + 8 * k);
  }
  s.windowOriginEvent.set();
}

void HuiToTeskCallback::SetEngineFlag(int flag) {
  HUIENGSTATE& s = S();
  SCOPEDLOCK hold(s.flipLock);
  // Only the low eight bits are kept, as a signed value: 255 becomes -1.
  s.flipEvent.Set(static_cast<int8_t>(flag));
}
