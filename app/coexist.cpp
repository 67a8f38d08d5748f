// The Coexistence key: the poll of an inactive instance, the hand-over's unit positions and
// the library LEDs.
#include "app/coexist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/numtext.h"
#include "platform/registry.h"

namespace {

// Turns the text values of the Coexistence key into a poll answer, unit positions in the core and
// library LED states. Functions that need the key open it for that one call and do nothing, or
// answer COEX_NOKEY or 0, when it does not open. coexmaxengines and applyhwpositions work on text
// alone and need no registry.
constexpr size_t HWPOSITIONS_MAX = 2048;

// An empty slot matches nothing, not even an empty build name.
bool slotnames(const plat::REGKEY& key, int slot, const char* build) {
  char name[16];  // "KEY" and any int
  std::snprintf(name, sizeof name, "KEY%d", slot);
  std::string text;
  return key.getstring(name, text) && !text.empty() && text == build;
}

}  // namespace

int coexmaxengines(const std::string* text) {
  if (text == nullptr || text->empty()) return 2;
  const int n = decimal32(text->c_str());
  return n < 1 ? 1 : n > 4 ? 4 : n;
}

COEXPOLL coexpoll(const char* build) {
  plat::REGKEY key;
  if (!key.open(COEXISTENCEKEY)) return COEX_NOKEY;
  std::string text;
  const int max = coexmaxengines(key.getstring("MaxEngines", text) ? &text : nullptr);
  bool welcome = false;
  // Only the first MaxEngines slots count: with 2, a build named on KEY2 alone is not welcome.
  for (int n = 0; n < max; n++) welcome |= slotnames(key, n, build);
  // NextEngine stays until the take-over has the unique instance (coexclearnext): cleared
  // first, a giver still holding it at this poll would leave no build driving the surface.
  if (key.getstring("NextEngine", text) && !text.empty() && text == build) return COEX_TAKEOVER;
  return welcome ? COEX_STAY : COEX_LEAVE;
}

void coexclearnext() {
  plat::REGKEY key;
  if (key.open(COEXISTENCEKEY)) key.setstring("NextEngine", "");
}

int applyhwpositions(VORTHANE& core, const char* text, int64_t now) {
  int set = 0;
  const char* p = text;
  while (p != nullptr && *p != 0) {
    // "4=17 9=3 " sets group 4 to unit 17, steps past the blank, sets group 9 to unit 3, then
    // stops at the terminator and returns 2.
    const int group = decimal32(p);
    const char* equals = std::strchr(p, '=');
    if (equals == nullptr) break;
    const int unit = decimal32(equals + 1);
    // A pair with a group out of range or unit 0 is skipped, and parsing goes on behind it.
    if (group >= 0 && group < HW_GROUPS && unit != 0) {
      core.groupunit[group].store(uint8_t(unit), std::memory_order_relaxed);
      core.groupalive[group].store(now, std::memory_order_relaxed);
      set++;
    }
    const char* blank = std::strchr(equals, ' ');
    if (blank == nullptr) break;
    p = blank + 1;
  }
  return set;
}

int readhwpositions(VORTHANE& core, int64_t now) {
  plat::REGKEY key;
  if (!key.open(COEXISTENCEKEY)) return 0;
  std::string text;
  if (!key.getstring("HWPositions", text)) return 0;
  if (text.size() > HWPOSITIONS_MAX) text.resize(HWPOSITIONS_MAX);
  return applyhwpositions(core, text.c_str(), now);
}

void showcoexkeys(VORTHANE& core, const char* build) {
  plat::REGKEY key;
  if (!key.open(COEXISTENCEKEY)) return;
  static constexpr int LED = typeofpath("ANCIL/UPPER/LIBRARY/LED");
  // All four slots are shown whatever MaxEngines says; a slot that does not name the build gets 0,
  // which clears an earlier 1.
  for (int n = 0; n < 4; n++)
    if (AOBJECT* led = core.getobject(LED, 12 + n)) led->change(slotnames(key, n, build) ? 1 : 0, SRC_UI);
}
