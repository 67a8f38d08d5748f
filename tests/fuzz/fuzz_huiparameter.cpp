// Fuzz target of the DAW's plug-in parameter texts: the first byte of the input is the
// parameter's position on the plug-in pages (0-63), the second its flags (bit 0: the text is
// read as a number; bits 1-2: the insert shown is the channel's EQ, its first or its second
// dynamics section, or another plug-in; bit 3: a long page line), the rest the text the DAW
// shows. The text goes the two ways the DAW's display texts go: as the master unit's report
// through the manager to the engine's callback (ParameterDisplay), and as a lower line of the
// unit's main display under a page line that names the page count, published at once. The
// page line takes the text's first 12 bytes, or with bit 3 its first 33 (the whole line after
// "Page n/": a page count and the insert's "(Ins n)" with numbers of any length). The EQ gain line the callback
// posts must read back, as the console reads it, as the integer it was printed from. No
// text may crash, read or write out of bounds, turn a number into an integer that cannot
// hold it, or hang.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/engineiface.h"
#include "foundation/numtext.h"
#include "hui/huiclock.h"
#include "hui/huiengine.h"
#include "hui/huimanager.h"
#include "hui/korvohui.h"
#include "hui/plugindisplay.h"

namespace {

constexpr int CHANNEL = 3;  // the plug-in channel: strip 3 of unit 0

// The console's side of the engine: a posted line is cut as the console cuts it (the name up
// to '=', '#' or '"'; after '=' or '#' a number, after an '@' mark).
class HOST final : public ENGCONTEXT {
 public:
  void attachengine(ENGINE_IFACE* e) override {
    e->context = this;
    attached = e;
  }
  ENGINE_IFACE* engine() override { return attached; }
  void posttext(const char* line, int) override {
    const char* cut = std::strpbrk(line, "=#\"");
    if (cut == nullptr || *cut == '"') return;
    const char* value = cut[1] == '@' ? cut + 2 : cut + 1;
    // The EQ's overall gain goes as an integer: what the console reads is what was sent.
    if (std::strncmp(line, "Mc3G=", 5) == 0 && value[0] != 0) {
      const long long n = std::strtoll(value, nullptr, 10);
      if (n != truncatevalue(std::atof(value))) std::abort();
    }
  }
  void refresh(const char*) override {}
  bool selectchannel(const char*) override { return true; }
  void getpluginpage(int* type, int* number) override { *type = *number = -1; }
  bool startthread(const char*, ENGTHREADPROC, void*) override { return true; }  // none run
  bool describeplugin(int, const PLUGINDESCR*, bool) override { return true; }
  void setmode(uint32_t) override {}
  void selectbank(int) override {}
  bool showbusypage(bool) override { return false; }

  ENGINE_IFACE* attached = nullptr;
};

// The engine registered once on the host, with a manager of its own that is never connected;
// every HUI wait ends at once (the key sequences of the band switches return without their
// waits).
HUIManager& manager() {
  static HUIManager* m = [] {
    auto* made = new HUIManager();
    UseHuiEngineManager(made);
    static HOST host;
    RegisterHuiEngine(&host, ENGINE_IFACEVERSION);
    HuiStop();
    made->SetClient(&HuiCallback());
    HuiCallback().SetHost(&host);
    // The DAW's ping brings unit 0 online; it then lights parameter edit.
    static const uint8_t ping[] = {0x90, 0x00, 0x00}, paramedit[] = {0xB0, 0x0C, 0x1C, 0xB0, 0x2C, 0x40};
    made->GetUnit(0)->ReceiveMidi(ping, sizeof ping);
    made->GetUnit(0)->ReceiveMidi(paramedit, sizeof paramedit);
    return made;
  }();
  return *m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  HUIManager& m = manager();
  const int pos = data[0] % 64;
  const int numeric = data[1] & 1;
  const int plays = (data[1] >> 1) & 3;
  const size_t pagetext = (data[1] & 8) != 0 ? 33 : 12;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  ResetHuiEngineState();
  huiPluginDisplay.Reset();
  HUIENGSTATE& s = HuiEngineState();
  const int slot = 2;
  s.consoleChannel = CHANNEL;
  s.currentSlot = slot;
  if (plays == 0) s.eqSlot[CHANNEL] = slot;
  if (plays == 1) s.dynSlot[CHANNEL][0] = slot;
  if (plays == 2) s.dynSlot[CHANNEL][1] = slot;
  // As the DAW's insert lamp makes it: strip 3 of unit 0 is the plug-in channel.
  m.InsertLed(0, CHANNEL);

  // The master unit's report.
  m.ParameterDisplay(0, -1, slot, pos, text.c_str(), numeric);

  // The unit's own reading: the page of the position, the text as the knobs' line.
  CKorvoHUI& unit = *m.GetUnit(0);
  huiPluginDisplay.currentinsert = slot;
  std::string upper = "Page " + std::to_string(pos / 8 + 1) + "/" + text.substr(0, pagetext);
  upper.resize(40, ' ');
  std::string lower = text.substr(text.size() > pagetext ? pagetext : text.size(), 40);
  lower.resize(40, ' ');
  unit.DisplayText(upper.c_str(), lower.c_str());
  unit.PublishPluginTexts(0x0C);
  return 0;
}
