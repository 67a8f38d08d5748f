// Output names: the DAW's outputs learned by stepping a channel's output V-pot, kept in
// "hui_outs.names" in the working folder, published as the console's two name lists, and
// the seeks that assign a channel's output.
//
// Every step of a scan or a seek reads, compares and converts names, each with a line: the
// HUI engine's working lines, on its trace channel (-PHE) with the others, where the
// system's own trace has several of them plain (the name conversions, the bus seek's start,
// the scan's steps) and so 28 to 30 lines a bus key on the terminal of a person who did not
// ask for them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/records.h"
#include "foundation/trace.h"
#include "foundation/workthread.h"
#include "hui/huiclock.h"
#include "hui/huiengine.h"
#include "platform/pathmap.h"
#include "platform/savefile.h"

namespace {

constexpr int CHANNELS = HUIENGSTATE::CHANNELS;
constexpr int MAXSTEPS = 129;
constexpr int LISTLAST = 128;  // the listing goes on while the step counter is below it
constexpr int REPEATSTOP = 6;
constexpr uint32_t STEPWAITMS = 50;
constexpr uint32_t PASSWAITMS = 10;
// The longest a scan or seek under way is waited for before a new scan: a full scan of the
// longest list takes about a minute.
constexpr uint64_t BUSYWAITMS = 120000;
constexpr int KEY_STOP = 0x0E03;

HUIENGSTATE& S() { return HuiEngineState(); }
HuiToTeskCallback& CB() { return HuiCallback(); }

std::string filepath() { return plat::mappath(OUTPUT_NAMES_LIST_FILE); }

// Sets the scan state under its lock and wakes the job.
void setstate(int state) {
  HUIENGSTATE& s = S();
  SCOPEDLOCK hold(s.outputScanLock);
  s.outputScanState.store(state, std::memory_order_release);
  s.outputScanEvent.set();
}

bool samefour(const ASTRING& a, const ASTRING& b) {
  return std::strncmp(static_cast<const char*>(a), static_cast<const char*>(b), 4) == 0;
}

void copyname(char (&to)[4], const char* from) {
  std::snprintf(to, sizeof to, "%s", from != nullptr ? from : "");
}

// The result lines of a seek that found index x on channel c.
void postseekresult(int c, int x) {
  for (int b = 0; b < 24; ++b) CB().Post("Mc%dR%d=%d", c, b, 0);
  for (int f = 0; f < 6; ++f) CB().Post("Mc%df%dO=%d", c, f, 0);
  if (x >= 1 && x <= 6)
    CB().Post("Mc%df%dO=%d", c, x - 1, 1);
  else if (x >= 7 && x <= 29)
    CB().Post("Mc%dR%d=%d", c, x - 7, 1);
}

void setidle() {
  HUIENGSTATE& s = S();
  SCOPEDLOCK hold(s.outputScanLock);
  s.outputScanState.store(0, std::memory_order_release);
}

// One step of the output V-pot of channel c (up or down), then the name it shows.
ASTRING stepandread(HUIManager& m, int c, int direction) {
  m.StepOutputAssign(c, direction);
  HuiSleep(STEPWAITMS);
  return m.ReadOutputName(c);
}

// Channel 0's output V-pot on the manager.
class MANAGERVPOT final : public OUTPUTVPOT {
 public:
  explicit MANAGERVPOT(HUIManager& manager) : m(manager) {}
  ASTRING Shown() override {
    ASTRING name = m.GetOutputName(0);
    return name.getlength() != 0 ? name : m.ReadOutputName(0);
  }
  ASTRING Step(int direction) override { return stepandread(m, 0, direction); }

 private:
  HUIManager& m;
};

}  // namespace

// The full scan. False when stopped (the old file is kept).
bool ScanOutputList(OUTPUTVPOT& vpot, WORKTHRD* thread) {
  HUIENGSTATE& s = S();
  s.scanProgress.store(0, std::memory_order_release);
  plat::SAVEFILE file(filepath().c_str());
  if (file.file() == nullptr) trace("%s cannot be written: the scan goes on", OUTPUT_NAMES_LIST_FILE);
  ASTRING start = vpot.Shown();
  for (int i = 1; i < HUIENGSTATE::OUTPUTS; ++i) s.outputPosition[i] = -1;

  for (int i = 0; i < MAXSTEPS; ++i) {
    if (HuiEngineStopping(thread)) return false;
    ASTRING name = vpot.Step(-1);
    tracechan2("GO TO ZERO name:%s", static_cast<const char*>(name));
    s.scanProgress.store(i * 33 / 128, std::memory_order_release);
    if (CompareOutputNames(name, " - ")) break;
  }

  ASTRING previous;
  int repeat = 0;
  int i = 0;
  for (;; ++i) {
    if (HuiEngineStopping(thread)) return false;
    ASTRING name = vpot.Step(+1);
    if (i > 0 && samefour(name, previous))
      ++repeat;
    else
      repeat = 0;
    previous = name;
    const int index = OutputNameToIdx(name);
    if (index >= 1 && index <= 28) {
      s.outputPosition[index] = i;
      tracechan2("=======EXISTANCE======= output: %d, index: %d", index - 1, i);
      if (file.file() != nullptr) std::fprintf(file.file(), "%d\n%d\n", index - 1, i);
    }
    s.scanProgress.store(i * 33 / 128 + 33, std::memory_order_release);
    // Steps 0 to 128: at most 129, as many as the way down and back.
    if (i >= LISTLAST || repeat >= REPEATSTOP) break;
  }
  s.outputCount = i + 1;
  if (file.file() != nullptr) std::fprintf(file.file(), "%d\n", s.outputCount.load());
  tracechan2("=======TOTAL EXISTANCE======= NUM_OUTS: %d", s.outputCount.load());

  for (int k = 0; k < MAXSTEPS; ++k) {
    if (HuiEngineStopping(thread)) return false;
    ASTRING name = vpot.Step(-1);
    s.scanProgress.store(k * 33 / 128 + 66, std::memory_order_release);
    if (samefour(name, start)) break;
  }

  // The file is in place before the track read, which waits for the flag, goes on.
  if (file.file() != nullptr && !file.commit()) trace("%s not saved", OUTPUT_NAMES_LIST_FILE);
  s.outputNamesKnown.store(1, std::memory_order_release);
  setidle();
  PublishOutputNames();
  s.scanProgress.store(100, std::memory_order_release);
  return true;
}

namespace {

// A seek on outputScanChannel: down (-1) or up (+1); fallback: " - " or running past the
// outputs turns a seek down into a seek up.
void seek(HUIManager& m, WORKTHRD* thread, int direction, bool fallback) {
  HUIENGSTATE& s = S();
  const int c = s.outputScanChannel.load(std::memory_order_acquire);
  char target[4];
  {
    SCOPEDLOCK hold(s.outputScanLock);
    copyname(target, s.targetOutputName);
  }
  for (int i = 0;; ++i) {
    if (HuiEngineStopping(thread)) return;
    ASTRING name = stepandread(m, c, direction);
    if (CompareOutputNames(name, target)) {
      setidle();
      postseekresult(c, OutputNameToIdx(target));
      return;
    }
    const bool none = direction < 0 && CompareOutputNames(name, " - ");
    if (none || i > s.outputCount) {
      if (fallback) {
        SCOPEDLOCK hold(s.outputScanLock);
        s.outputScanState.store(3, std::memory_order_release);
      } else {
        setidle();
      }
      return;
    }
  }
}

// Where a seek of channel to index target (limit: the last current index that is a known
// output) starts from; the state is set under its lock.
void startseek(int channel, int target, int limit) {
  HUIENGSTATE& s = S();
  HUIManager* m = HuiEngineManager();
  ASTRING current = m != nullptr ? m->GetOutputName(channel) : ASTRING();
  const int cur = OutputNameToIdx(current) - 1;
  SCOPEDLOCK hold(s.outputScanLock);
  copyname(s.currentOutputName, current);
  copyname(s.targetOutputName, IdxToOutputName(target));
  const int targetpos = s.outputPosition[target];
  int state = -1;
  if (cur < limit) {
    const int curpos = s.outputPosition[cur + 1];
    if (targetpos < curpos)
      state = 2;
    else if (targetpos > curpos)
      state = 3;
  } else {
    state = 4;
  }
  tracechan2("CURRENT: %d, TARGET: %d   cur_ind: %d, targ_ind:%d", cur >= 0 && cur + 1 < HUIENGSTATE::OUTPUTS ? s.outputPosition[cur + 1].load() : -1, targetpos, cur, target);
  if (state >= 0) {
    s.outputScanState.store(state, std::memory_order_release);
    s.outputScanEvent.set();
  }
}

}  // namespace

const char* IdxToOutputName(int index) {
  static char name[4] = " - ";
  if (index == 0) {
    std::memcpy(name, " - ", 4);
  } else if (index >= 1 && index <= 6) {
    name[0] = 'M';
    name[1] = static_cast<char>('A' + index - 1);
    name[2] = 0;
  } else if (index >= 7 && index <= 30) {
    std::snprintf(name, sizeof name, "G%02d", index - 6);
  }
  tracechan2("IdxToOutputName %s idx: %d", name, index);
  return name;
}

int OutputNameToIdx(const char* name) {
  int index = 30;
  if (name != nullptr && name[0] == 'M' && name[1] >= 'A' && name[1] <= 'F') {
    index = name[1] - 'A' + 1;
  } else if (name != nullptr && name[0] == 'G' && name[1] >= '0' && name[1] <= '9' && name[2] >= '0' &&
             name[2] <= '9') {
    const int v = (name[1] - '0') * 10 + (name[2] - '0') + 6;
    index = v >= 7 && v <= 30 ? v : 30;
  }
  tracechan2("OutputNameToIdx %s idx: %d", name != nullptr ? name : "", index);
  return index;
}

bool CompareOutputNames(const char* a, const char* b) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  bool equal = false;
  // Two empty or one-letter names (no output read yet) are not the same output: a seek would
  // otherwise stop at once on a track whose name was not read.
  if (a[0] == b[0] && a[0] != 0 && a[1] == b[1] && a[1] != 0) equal = a[2] == b[2] || a[0] == 'M';
  tracechan2("CompareOutputNames name1:%s, name2:%s equals=%d", a, b, equal ? 1 : 0);
  return equal;
}

void PublishOutputNames() {
  HUIENGSTATE& s = S();
  HuiToTeskCallback& cb = CB();
  char name[32];
  char text[8];
  for (int b = 1; b <= 22; ++b) {
    std::snprintf(name, sizeof name, "XR%dN", b - 1);
    if (s.outputPosition[b + 6] != -1)
      std::snprintf(text, sizeof text, "G%02d", b);
    else
      text[0] = 0;
    cb.PostText(name, text);
  }
  cb.PostText("XR22N", "Other");
  cb.PostText("XR23N", "Resync I/O");
  for (int mo = 0; mo < 6; ++mo) {
    std::snprintf(name, sizeof name, "PsNx%d", mo);
    if (s.outputPosition[mo + 1] != -1) {
      text[0] = 'M';
      text[1] = static_cast<char>('A' + mo);
      text[2] = 0;
    } else {
      text[0] = 0;
    }
    cb.PostText(name, text);
  }
  HUIManager* m = HuiEngineManager();
  for (int c = 0; c < CHANNELS; ++c) {
    for (int b = 0; b < 24; ++b) {
      cb.Post("Mc%dR%d=%d", c, b, 0);
      if (c == 0) cb.Post("XR%dt=%d", b, 1);
      cb.Post("Bc%df%dy=%s", c, b, "");
    }
    for (int mo = 0; mo < 6; ++mo) {
      cb.Post("Mc%df%dO=%d", c, mo, 0);
      cb.Post("Mc%df%dt=%d", c, mo, 1);
      cb.Post("Mc%df%dy=%s", c, mo, "");
    }
    ASTRING out = m != nullptr ? m->GetOutputName(c) : ASTRING();
    const char* o = out;
    char n3[4] = {0, 0, 0, 0};
    std::memcpy(n3, o, strnlen(o, 3));  // the name's first three characters, or all of a shorter one
    if (std::strcmp(n3, " - ") == 0) {
      s.channelOutput[c] = 0;
    } else if (n3[0] == 'M' && n3[1] >= 'A' && n3[1] <= 'F') {
      cb.Post("Mc%df%dO=%d", c, n3[1] - 'A', 1);
      s.channelOutput[c] = (n3[1] - 'A' + 1);
    } else if (n3[0] == 'G' && n3[1] >= '0' && n3[1] <= '9' && n3[2] >= '0' && n3[2] <= '9' &&
               (n3[1] - '0') * 10 + (n3[2] - '0') >= 1 && (n3[1] - '0') * 10 + (n3[2] - '0') <= 22) {
      const int n = (n3[1] - '0') * 10 + (n3[2] - '0');
      cb.Post("Mc%dR%d=%d", c, n - 1, 1);
      s.channelOutput[c] = (n + 6);
    } else {
      // Any other name, "G" with a number outside the 22 busses too: no bus of the console has
      // it, so the track shows on "Other", and its output index is the one every seek handles
      // (30) rather than the number plus 6, which would name a list entry that is not there.
      cb.Post("Mc%dR%d=%d", c, 22, 1);
      s.channelOutput[c] = 30;
    }
  }
}

void ScanOutputNames(WORKTHRD* thread) {
  HUIENGSTATE& s = S();
  HUIManager* m = HuiEngineManager();
  if (m == nullptr) return;
  for (;;) {
    if (HuiEngineStopping(thread)) return;
    const int state = s.outputScanState.load(std::memory_order_acquire);
    if (state == 0) {
      m->SetScanningOutputs(0);
      SCOPEDLOCK hold(s.outputScanLock);
      if (s.outputScanState.load(std::memory_order_acquire) == 0) {
        s.outputScanEvent.reset();
        return;
      }
      continue;  // a new request came meanwhile
    }
    m->SetScanningOutputs(1);
    switch (state) {
      case 6:
        m->ReadOutputNames();
        setidle();
        break;
      case 1:
        {
          MANAGERVPOT vpot(*m);
          if (!ScanOutputList(vpot, thread)) return;
        }
        break;
      case 2:
      case 5:
        seek(*m, thread, -1, false);
        break;
      case 3:
        seek(*m, thread, +1, false);
        break;
      case 4:
        seek(*m, thread, -1, true);
        break;
      default:
        setidle();
        break;
    }
    if (HuiSleep(PASSWAITMS)) return;
  }
}

void ReadOutputNamesFile() {
  HUIENGSTATE& s = S();
  FILE* f = std::fopen(filepath().c_str(), "r");
  if (f == nullptr) {
    // The scan or seek under way ends first; one that never ends (the DAW stopped answering)
    // is given up after the longest a full scan takes.
    const uint64_t start = HuiNow();
    while (s.outputScanState.load(std::memory_order_acquire) != 0) {
      if (HuiNow() - start > BUSYWAITMS) {
        trace("Output names: the scan under way did not end within %u s; a new scan starts",
              static_cast<unsigned>(BUSYWAITMS / 1000));
        break;
      }
      if (HuiSleep(50)) return;
    }
    setstate(1);
    return;
  }
  s.outputNamesKnown.store(1, std::memory_order_release);
  for (int i = 1; i <= 28; ++i) s.outputPosition[i] = -1;
  char line[258];
  long values[2];
  bool ok[2];
  int have = 0;
  auto number = [](char* text, bool* good) {
    size_t n = std::strlen(text);
    if (n > 0) text[n - 1] = 0;  // the line end
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    *good = end != text && errno == 0;
    return v;
  };
  while (std::fgets(line, sizeof line, f) != nullptr) {
    values[have] = number(line, &ok[have]);
    if (++have < 2) continue;
    have = 0;
    // A pair outside the lists (a damaged or hand-edited file) would write past the position
    // table: it is skipped and traced, the others are read.
    if (!ok[0] || !ok[1] || values[0] < 0 || values[0] > 27 || values[1] < 0 || values[1] > LISTLAST) {
      tracechan2("READING OUTPUT_NAMES_LIST_FILE: pair %ld %ld skipped", values[0], values[1]);
      continue;
    }
    const int idx = static_cast<int>(values[0]) + 1;
    s.outputPosition[idx] = static_cast<int>(values[1]);
    // Each pair read is a HUI engine trace (-PHE): a start reads a dozen of them.
    tracechan2("READING OUTPUT_NAMES_LIST_FILE: idx:%d pos:%d", idx, s.outputPosition[idx].load());
  }
  if (have == 1 && ok[0] && values[0] >= 0 && values[0] <= LISTLAST + 1) s.outputCount = static_cast<int>(values[0]);
  std::fclose(f);
  PublishOutputNames();
}

void BusOutputAssign(int channel, int bus, int on) {
  HUIENGSTATE& s = S();
  HUIManager* m = HuiEngineManager();
  if (m == nullptr || bus < 0 || bus > 23) return;
  SCOPEDLOCK hold(s.engineJobLock);
  if (m->IsReducedKeySet()) {
    CB().Post("Mc%dR%d=%d", channel, bus, 0);
    return;
  }
  if (s.playLit.load(std::memory_order_acquire)) {
    if (bus != 23) {
      CB().Post("Mc%dR%d=%d", channel, bus, on == 0 ? 1 : 0);
      return;
    }
    m->PressKey(KEY_STOP, 2);
    int d = consoleoptions.huidelay;
    HuiSleep(static_cast<uint32_t>(2 * (d > 0 ? d : 0)));
  }
  s.outputScanChannel.store(channel, std::memory_order_release);
  if (bus == 22) {
    CB().Post("Mc%dR%d=%d", channel, bus, on == 0 ? 1 : 0);
    return;
  }
  if (bus == 23) {
    CB().Post("Mc%dR%d=%d", channel, bus, on == 0 ? 1 : 0);
    if (on == 1 && std::remove(filepath().c_str()) == 0) {
      s.outputNamesKnown.store(0, std::memory_order_release);
      setstate(1);
    }
    return;
  }
  if (on == 0) {
    setstate(5);
    return;
  }
  if (s.outputPosition[bus + 7] == -1) {
    CB().Post("Mc%dR%d=%d", channel, bus, 0);
    return;
  }
  startseek(channel, bus + 7, 28);
}

void MainOutputAssign(int channel, int output, int on) {
  HUIENGSTATE& s = S();
  HUIManager* m = HuiEngineManager();
  if (m == nullptr || channel < 0 || channel >= CHANNELS || output < 0 || output > 5) return;
  if (m->IsReducedKeySet()) {
    CB().Post("Mc%df%dO=%d", channel, output, output == 0 ? 1 : 0);
    return;
  }
  if (s.playLit.load(std::memory_order_acquire)) {
    CB().Post("Mc%df%dO=%d", channel, output, on == 0 ? 1 : 0);
    return;
  }
  s.outputScanChannel.store(channel, std::memory_order_release);
  if (on == 0) {
    setstate(5);
    return;
  }
  if (s.outputPosition[output + 1] == -1) {
    CB().Post("Mc%df%dO=%d", channel, output, 0);
    return;
  }
  startseek(channel, output + 1, 29);
}

// ---- the callback's output-name operations ----

void HuiToTeskCallback::OutputScanState() { setstate(6); }

void HuiToTeskCallback::ReadOutputNames() { ReadOutputNamesFile(); }

bool HuiToTeskCallback::OutputScanChannel() {
  const int known = S().outputNamesKnown.load(std::memory_order_acquire);
  tracechan2("_output_names_scan_ch0 %d", known);
  return known != 0;
}
