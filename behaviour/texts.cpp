// Bodies of the text objects' own operations: the text, its release and its copy; the
// post-panel display lines, the engine's version-conflict error, the channel title and
// in-use state spread over the strips, the mic source list and the work strip's text.
#include "objects/texts.h"

#include <array>
#include <cctype>
#include <cstring>

#include "config/textscanner.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/groups.h"
#include "objects/meterlists.h"
#include "objects/spread.h"

namespace {

// The bindings a text reaches besides its views: the recorder text outputs and the
// graphic-console outputs.
constexpr auto textoutrules = [] {
  std::array<NOTIFYRULE, SUBOBJKIND_COUNT> rules{};
  for (NOTIFYRULE& r : rules) r = NOTIFY_NEVER;
  rules[SUBOBJ_XORV_TEXTOUT] = NOTIFY_ALWAYS;
  rules[SUBOBJ_GRC_OUT] = NOTIFY_ALWAYS;
  return rules;
}();

constexpr int SELAUXDEST = typeofpath("SELECT/AUXSEND/DEST");
constexpr int SELAUXON = typeofpath("SELECT/AUXSEND/ON");
constexpr int ORVNAME = typeofpath("ORV/CHAN/NAME");
constexpr int ORVSELXLED = typeofpath("ORV/CHAN/SELXLED");
constexpr int WORKCHAN = typeofpath("WORK/CHAN");
constexpr int WORKPICTURE = typeofpath("WORK/CHAN/PICTURE");
constexpr int WORKINUSE = typeofpath("WORK/CHAN/INUSE");
constexpr int SELCURRENT = typeofpath("SELECT/CURRENT");
constexpr int SELINUSE = typeofpath("SELECT/INUSE");
constexpr int POSTGROUP = typeofpath("POSTPANEL/GROUP0");
constexpr int POSTSELTYPE = typeofpath("POSTPANEL/GROUP0/SELTYPE");
constexpr int POSTSELNO = typeofpath("POSTPANEL/GROUP0/SELNO");
constexpr int MIXSRCIND = typeofpath("MIX/CHAN/MIC/SRCIND");
// The console error of an engine version conflict.
constexpr int ERROR_ENGINEVERSION = 10;

AOBJECT* part(AOBJECT* base, int type) { return spreadmemberat(base, type, nullptr, 0); }

// The text as stored: null counts as empty; an unchanged text is not copied again.
void storetext(ASTRING& text, const char* newtext) {
  if (newtext == nullptr) newtext = "";
  if (text.compare(newtext) != 0) text = newtext;
}

// A work strip's PICTURE re-applies its own value (its strip text is rebuilt).
void reapplypicture(AOBJECT* picture) {
  if (picture != nullptr) picture->change(picture->getvalue(), SRC_UI);
}

// The post-panel displays that show the channel: their texts rebuilt, or while the post
// panel shows work strips the strip texts of the strips under them.
void refreshpostpanel(AOBJECT_SCHAN* channel) {
  if (workingconfig.postpanel == 0 || thecore == nullptr) return;
  const int groups = thecore->countobjects(POSTGROUP);
  const int first = consolestate.postwindow;
  for (int j = 0; j < groups; j++) {
    AOBJECT* type = thecore->getobject(POSTSELTYPE, j);
    AOBJECT* number = thecore->getobject(POSTSELNO, j);
    if (type == nullptr || number == nullptr) continue;
    if (type->getvalue() != channel->chantype() || number->getvalue() != channel->index) continue;
    if (first < 0) {
      consolestate.postpaneltext(j, false);
    } else if (AOBJECT* strip = thecore->getobject(WORKCHAN, first + j)) {
      consolestate.refreshworkpicture(strip, false);
    }
  }
}

}  // namespace

AOBJECT_TEXT::~AOBJECT_TEXT() = default;

void AOBJECT_TEXT::freemembers() {
  text.empty();
  AOBJECT::freemembers();
}

void AOBJECT_TEXT::changetext(const char* newtext, CHANGE_SOURCE source) {
  settext(newtext, CHANGE_ORIGIN(2), source);
}

bool AOBJECT_TEXT::settext(const char* newtext, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  COREHOLD hold;
  storetext(text, newtext);
  refreshviews(source, false);
  if (type == SELAUXDEST && parent != nullptr) {
    if (AOBJECT* on = part(parent, SELAUXON)) on->refreshviews(source, false);
  }
  valueoutby(textoutrules.data(), false, source);
  return true;
}

ASTRING AOBJECT_TEXT::gettext() { return text.duplicate(); }

// ---- Post-panel displays ----

int splitvfdlines(const char* text, VFDLINES& lines) {
  for (const char*& l : lines.line) l = "";
  if (text == nullptr) return 0;
  safecopy(lines.buffer, text, sizeof lines.buffer);
  char* p = lines.buffer;
  int n = 0;
  while (n < 4) {
    lines.line[n++] = p;
    char* end = std::strchr(p, '\n');
    if (end == nullptr) break;
    *end = '\0';
    p = end + 1;
  }
  return n;
}

bool AOBJECT_TEXTVFD::settext(const char* newtext, CHANGE_ORIGIN, CHANGE_SOURCE) {
  COREHOLD hold;
  storetext(text, newtext);
  const int first = consolestate.postwindow;
  if (first < 0 || thecore == nullptr || parent == nullptr) return true;
  AOBJECT* strip = thecore->getobject(WORKCHAN, first + parent->index);
  AOBJECT* picture = part(strip, WORKPICTURE);
  if (picture == nullptr) return true;
  VFDLINES lines;
  splitvfdlines(text, lines);
  for (int i = 0; i < 4; i++) picture->sethwtext(SRC_UI, i, lines.line[i], true);
  return true;
}

// ---- The engine's version conflict ----

void AOBJECT_ERRORTEXT::changetext(const char* newtext, CHANGE_SOURCE source) {
  settext(newtext, CHANGE_ORIGIN(2), source);
  if ((source != SRC_EXTERN && source != SRC_REMOTE) || thecore == nullptr) return;
  if (newtext != nullptr && newtext[0] != '\0') {
    thecore->reporterror(ERROR_ENGINEVERSION, newtext, 1);
  } else {
    thecore->clearerror(ERROR_ENGINEVERSION);
  }
}

// ---- Channel titles ----

void AOBJECT_CHANTITLE::notifyvalue(CHANGE_SOURCE source) {
  valueoutby(titlenotifyrules, enginepasses(source, false), source);
}

bool AOBJECT_CHANTITLE::settext(const char* newtext, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  if (newtext == nullptr) newtext = "";
  if (text.compare(newtext) == 0) return true;
  text = newtext;
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channel == nullptr) {
    refreshviews(source, false);
    notifyvalue(source);
    return true;
  }
  const CHANGE_ORIGIN copy = origin.usemx(channel);
  // The stored text: the copies below may run other titles' setters, never this one's.
  const ASTRING title = text.duplicate();
  const char* t = title;
  if (source == SRC_EXTERN) {
    AOBJECT* level = chanmember(channel, ROLE_LEVEL);
    // groupapplies, not the bare flag: a held SUB key suspends every group link, titles
    // included, so a rename arriving while the operator edits groups stays on its channel.
    if (level != nullptr && consolestate.groupapplies(level->group, source)) {
      forgrouppartners(level->group, level, [&](AOBJECT* m) {
        AOBJECT_SCHAN* partner = spreadowner(m);
        if (partner == nullptr || partner == channel) return;
        if (AOBJECT* current = chanmember(partner, ROLE_CURRENT)) {
          current->settext(t, origin, SRC_GROUP);
        }
      });
    }
  }
  for (int s = 0; s < RECORDER_SECTIONS; s++) {
    if (AOBJECT* name = part(consolestate.channelstrip(channel, s), ORVNAME)) {
      name->settext(t, copy, source);
    }
  }
  if (channelshown(channel)) {
    int position = 0;
    while (AOBJECT_WORKCHAN* strip = nextshowingstrip(channel, origin, &position)) {
      AOBJECT* picture = part(strip, WORKPICTURE);
      reapplypicture(picture);
      if (picture != nullptr) picture->settext(t, copy, source);
    }
  }
  refreshpostpanel(channel);
  if (origin.propagates() && channelselected(channel)) {
    if (AOBJECT* current = thecore->getobject(SELCURRENT)) current->settext(t, copy, source);
  }
  return true;
}

// ---- In-use state ----

bool AOBJECT_INUSE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channel == nullptr) return true;
  const CHANGE_ORIGIN copy = origin.usemx(channel);
  for (int s = 0; s < RECORDER_SECTIONS; s++) {
    if (AOBJECT* led = part(consolestate.channelstrip(channel, s), ORVSELXLED)) {
      led->setvalue((led->getvalue() & 2) + (value & 1), origin, source);
    }
  }
  consolestate.refreshgroupleds(channel);
  if (channelshown(channel)) {
    int position = 0;
    while (AOBJECT_WORKCHAN* strip = nextshowingstrip(channel, origin, &position)) {
      reapplypicture(part(strip, WORKPICTURE));
      if (AOBJECT* inuse = part(strip, WORKINUSE)) inuse->setvalue(value, copy, source);
    }
  }
  if (origin.propagates() && channelselected(channel)) {
    if (AOBJECT* inuse = thecore->getobject(SELINUSE)) inuse->setvalue(value, copy, source);
  }
  return true;
}

// ---- The mic source list ----

int srclistcount(const char* text) {
  if (text == nullptr) return 0;
  int n = 0;
  const char* p = text;
  while (*p != '\0') {
    n++;
    const char* semicolon = std::strchr(p, ';');
    if (semicolon == nullptr) break;
    p = semicolon + 1;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)) != 0) p++;
  }
  return n;
}

bool AOBJECT_SRCLIST::settext(const char* newtext, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT_TEXT::settext(newtext, origin, source);
  if (thecore == nullptr) return true;
  const int n = srclistcount(text);
  const int channels = consolestate.channelcount(CHANTYPE_CHANNEL);
  for (int c = 0; c < channels; c++) {
    AOBJECT* srcind = thecore->getobject(MIXSRCIND, c);
    if (srcind == nullptr) continue;
    if (srcind->getvalue() >= n) srcind->setvalue(n - 1, origin, source);
    srcind->range = n;
  }
  return true;
}

// ---- The work strip's text ----

bool AOBJECT_TEXTLED::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  // WORK/CHAN/PICTURE: its strip is its parent.
  if (parent != nullptr && parent->type == WORKCHAN) consolestate.refreshworkpicture(parent, false);
  return true;
}
