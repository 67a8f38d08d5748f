// The console object classes: the class-code table and its makers, the kind answers and
// change wrappers of every class, key and text operations, own fields with their defaults,
// the checked down-casts and the meter decay.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "config/valuetable.h"
#include "core/objtype.h"
#include "foundation/records.h"
#include "objects/channels.h"
#include "objects/faders.h"
#include "objects/keys.h"
#include "objects/lamps.h"
#include "objects/monitor.h"
#include "objects/pages.h"
#include "objects/plugins.h"
#include "objects/pots.h"
#include "objects/scenes.h"
#include "objects/selected.h"
#include "objects/texts.h"
#include "objects/transport.h"
#include "objects/windows.h"
#include "objects/workstrips.h"
#include "objects/classtable.h"
#include "objects/casts.h"

namespace {

// Every class code with its class, in code order.
#define FOR_EACH_CLASS(X) \
  X(0, AOBJECT_ROOT) \
  X(1, AOBJECT_LED) \
  X(2, AOBJECT_TEXT) \
  X(3, AOBJECT_TEXTVFD) \
  X(4, AOBJECT_ERRORTEXT) \
  X(5, AOBJECT_CHANTITLE) \
  X(6, AOBJECT_TEXTLED) \
  X(7, AOBJECT_TCLED) \
  X(8, AOBJECT_TCPOINT) \
  X(9, AOBJECT_METER) \
  X(10, AOBJECT_REFVAL) \
  X(11, AOBJECT_AUXLED) \
  X(12, AOBJECT_PROGRESS) \
  X(13, AOBJECT_MONINPUT) \
  X(14, AOBJECT_MONSOURCE) \
  X(15, AOBJECT_EXTTOGGLE) \
  X(16, AOBJECT_EXTRADIO) \
  X(17, AOBJECT_MIXDOWN) \
  X(18, AOBJECT_SPKRSET) \
  X(19, AOBJECT_VOLSUM) \
  X(20, AOBJECT_HKLWKNOB) \
  X(21, AOBJECT_HKLWBUTN) \
  X(22, AOBJECT_HKLWTOUCH) \
  X(23, AOBJECT_HKLKNOB) \
  X(24, AOBJECT_HKLBUTN) \
  X(25, AOBJECT_HKLTOUCH) \
  X(26, AOBJECT_HKLRTOUCH) \
  X(27, AOBJECT_MACHBTN) \
  X(28, AOBJECT_MACHPUSH) \
  X(29, AOBJECT_MACHTC) \
  X(30, AOBJECT_MACHCHASE) \
  X(31, AOBJECT_MACHCHSTAT) \
  X(32, AOBJECT_MACHXPT) \
  X(33, AOBJECT_SRCLIST) \
  X(34, AOBJECT_INSERTPARM) \
  X(35, AOBJECT_QUARNCTRL) \
  X(36, AOBJECT_SECTION) \
  X(37, AOBJECT_ACTIVE) \
  X(38, AOBJECT_ACTSTATE) \
  X(39, AOBJECT_VERSION) \
  X(40, AOBJECT_CHAN) \
  X(41, AOBJECT_MIXCHAN) \
  X(42, AOBJECT_BUSCHAN) \
  X(43, AOBJECT_AUXCHAN) \
  X(44, AOBJECT_MASTERCHAN) \
  X(45, AOBJECT_WORKCHAN) \
  X(46, AOBJECT_STRING) \
  X(47, AOBJECT_SWITCH) \
  X(48, AOBJECT_ACTION) \
  X(49, AOBJECT_MULTIACTION) \
  X(50, AOBJECT_TCCAPT) \
  X(51, AOBJECT_TOGGLE) \
  X(52, AOBJECT_CHANPIC) \
  X(53, AOBJECT_CHANLOCKED) \
  X(54, AOBJECT_GROUPBTN) \
  X(55, AOBJECT_RADIOB) \
  X(56, AOBJECT_HOLDBTN) \
  X(57, AOBJECT_PUSHBTN) \
  X(58, AOBJECT_BAMEBTN) \
  X(59, AOBJECT_PUSHHOLD) \
  X(60, AOBJECT_LINKBTN) \
  X(61, AOBJECT_LINKLED) \
  X(62, AOBJECT_LINKLEDX) \
  X(63, AOBJECT_PUSHBTN_ERGO) \
  X(64, AOBJECT_PUSHBTN_INJECT) \
  X(65, AOBJECT_PUSHBTN_KORVO) \
  X(66, AOBJECT_PUSHBTN_FTOUCH) \
  X(67, AOBJECT_PUSHBTN_POST) \
  X(68, AOBJECT_PUSHBTN_POSTBIG) \
  X(69, AOBJECT_PUSHBTN_POSTSEL) \
  X(70, AOBJECT_PUSHBTN_POSTSEL2) \
  X(71, AOBJECT_PUSHBTN_ATM) \
  X(72, AOBJECT_ACTBUTN) \
  X(73, AOBJECT_METERLED) \
  X(74, AOBJECT_INUSE) \
  X(75, AOBJECT_PLUGCLASS) \
  X(76, AOBJECT_PANLINK) \
  X(77, AOBJECT_FLDTYPE) \
  X(78, AOBJECT_MACHARM) \
  X(79, AOBJECT_MACHTEXT) \
  X(80, AOBJECT_ATWRMODEX) \
  X(81, AOBJECT_ORVTYPE) \
  X(82, AOBJECT_ORVSELBTN) \
  X(83, AOBJECT_ORVMUTEBTN) \
  X(84, AOBJECT_ORVSOLOBTN) \
  X(85, AOBJECT_ORVARMBTN) \
  X(86, AOBJECT_ORVMETER) \
  X(87, AOBJECT_MONORVSEL) \
  X(88, AOBJECT_ENGINEDATA) \
  X(89, AOBJECT_SELKNOB) \
  X(90, AOBJECT_SELPAN) \
  X(91, AOBJECT_SELONBTN) \
  X(92, AOBJECT_SELEQBTN) \
  X(93, AOBJECT_SELSOLOBTN) \
  X(94, AOBJECT_SELPHASEBTN) \
  X(95, AOBJECT_SELROUTEBTN) \
  X(96, AOBJECT_SELEQON) \
  X(97, AOBJECT_SELEQGAIN) \
  X(98, AOBJECT_SELEQKNOB) \
  X(99, AOBJECT_SELAUXON) \
  X(100, AOBJECT_SELCURAUX) \
  X(101, AOBJECT_SELCURFLD) \
  X(102, AOBJECT_SELAUXPRE) \
  X(103, AOBJECT_SELAUXKNOB) \
  X(104, AOBJECT_SELDYNON) \
  X(105, AOBJECT_SELDYNKNOB) \
  X(106, AOBJECT_SELDYNSHADE) \
  X(107, AOBJECT_SELPLUGID) \
  X(108, AOBJECT_SELPLUGGY) \
  X(109, AOBJECT_SELPLUGWND) \
  X(110, AOBJECT_SELSETCTRL) \
  X(111, AOBJECT_SELSCENEREC) \
  X(112, AOBJECT_SELSCENEISO) \
  X(113, AOBJECT_SELSCENEPASTE) \
  X(114, AOBJECT_SELSCENEFADING) \
  X(115, AOBJECT_SELSCENEFTSEL) \
  X(116, AOBJECT_SELSCENEFTIME) \
  X(117, AOBJECT_SELMICPRE) \
  X(118, AOBJECT_SELLEVMTR) \
  X(119, AOBJECT_SELGAINMTR) \
  X(120, AOBJECT_SELATM) \
  X(121, AOBJECT_SELCURINS) \
  X(122, AOBJECT_SELINSOFF) \
  X(123, AOBJECT_ADDINSOFF) \
  X(124, AOBJECT_ADDPLUG) \
  X(125, AOBJECT_ADDPLUGX) \
  X(126, AOBJECT_SCANPLUGX) \
  X(127, AOBJECT_SORTPLUGX) \
  X(128, AOBJECT_SCENEBTN) \
  X(129, AOBJECT_CHNSELBTN) \
  X(130, AOBJECT_CHNWINDOW) \
  X(131, AOBJECT_CHNONBTN) \
  X(132, AOBJECT_CHNARM) \
  X(133, AOBJECT_CHNPHASE) \
  X(134, AOBJECT_CHNAB) \
  X(135, AOBJECT_CHNSOLOBTN) \
  X(136, AOBJECT_CHNSOLOSAFE) \
  X(137, AOBJECT_CHNROUTEBTN) \
  X(138, AOBJECT_CHNEQBTN) \
  X(139, AOBJECT_CHNEQEXIST) \
  X(140, AOBJECT_CHNEQSHADE) \
  X(141, AOBJECT_CHNDYNEXIST) \
  X(142, AOBJECT_CHNFLDEXIST) \
  X(143, AOBJECT_CHNFLDOK) \
  X(144, AOBJECT_CHNAUXEXIST) \
  X(145, AOBJECT_CHNMETER) \
  X(146, AOBJECT_CHNGAINMTR) \
  X(147, AOBJECT_CHNFADER) \
  X(148, AOBJECT_CHNPAN) \
  X(149, AOBJECT_CHNSTEM) \
  X(150, AOBJECT_CHNAUX) \
  X(151, AOBJECT_CHNCURAUX) \
  X(152, AOBJECT_CHNCURAUXBANK) \
  X(153, AOBJECT_CHNATM) \
  X(154, AOBJECT_CHNPLUGID) \
  X(155, AOBJECT_CHNPLUGWIN) \
  X(156, AOBJECT_CHNPLUGPARM) \
  X(157, AOBJECT_CHNSCENEREC) \
  X(158, AOBJECT_CHNSCENEISO) \
  X(159, AOBJECT_CHNSCENEFADING) \
  X(160, AOBJECT_CHNSCENEFTIME) \
  X(161, AOBJECT_CHNMICPRE) \
  X(162, AOBJECT_CHNCURINS) \
  X(163, AOBJECT_INMICPRE) \
  X(164, AOBJECT_CHANEQON) \
  X(165, AOBJECT_CHANEQGAIN) \
  X(166, AOBJECT_CHANEQKNOB) \
  X(167, AOBJECT_CHANDYNON) \
  X(168, AOBJECT_CHANDYN) \
  X(169, AOBJECT_CHNPLUGSLOT) \
  X(170, AOBJECT_FLDMETER) \
  X(171, AOBJECT_MONMETER) \
  X(172, AOBJECT_MSWITCH) \
  X(173, AOBJECT_FADER) \
  X(174, AOBJECT_ACTKNOB) \
  X(175, AOBJECT_ACTFADER) \
  X(176, AOBJECT_WAUXTOUCH) \
  X(177, AOBJECT_WAUXFADER) \
  X(178, AOBJECT_WAUXON) \
  X(179, AOBJECT_WAUXINPL) \
  X(180, AOBJECT_WAUXPRE) \
  X(181, AOBJECT_WAUXSEL) \
  X(182, AOBJECT_WAUXDEST) \
  X(183, AOBJECT_WAUXLEVG) \
  X(184, AOBJECT_TIMEOMETER) \
  X(185, AOBJECT_ZEMBOEDBTN) \
  X(186, AOBJECT_SETBAME) \
  X(187, AOBJECT_LOCKSEL) \
  X(188, AOBJECT_DOVRAROW) \
  X(189, AOBJECT_REMWAKE) \
  X(190, AOBJECT_WORKONBTN) \
  X(191, AOBJECT_WORKSOLOBTN) \
  X(192, AOBJECT_WORKSELNO) \
  X(193, AOBJECT_WORKFADER) \
  X(194, AOBJECT_WORKMETER) \
  X(195, AOBJECT_WORKEQBTN) \
  X(196, AOBJECT_WORKEQON) \
  X(197, AOBJECT_WORKKEQON) \
  X(198, AOBJECT_WORKEQSHELF) \
  X(199, AOBJECT_WORKPAN) \
  X(200, AOBJECT_WORKFLDON) \
  X(201, AOBJECT_WORKEQKNOB) \
  X(202, AOBJECT_WORKEQKKNOB) \
  X(203, AOBJECT_WORKPHASE) \
  X(204, AOBJECT_WORKMICPRE) \
  X(205, AOBJECT_WORKDYNON) \
  X(206, AOBJECT_WORKDYNKKNOB) \
  X(207, AOBJECT_WORKEQSHADE) \
  X(208, AOBJECT_WORKPLUGID) \
  X(209, AOBJECT_WORKCURRENT) \
  X(210, AOBJECT_TRANSTATE) \
  X(211, AOBJECT_DAW) \
  X(212, AOBJECT_KNOB) \
  X(213, AOBJECT_DELTAKNOB) \
  X(214, AOBJECT_POT) \
  X(215, AOBJECT_VOLUME) \
  X(216, AOBJECT_EQTYPE) \
  X(217, AOBJECT_JOGKNOB) \
  X(218, AOBJECT_JOGPOSN) \
  X(219, AOBJECT_MIXBUTN) \
  X(220, AOBJECT_AUXBUTN) \
  X(221, AOBJECT_PMXEDIT) \
  X(222, AOBJECT_RECALLITEM)

struct EXPECTED {
  int code;
  const char* name;
  std::type_index type;
  size_t size;
};

#define EXPECTED_ROW(CODE, CLASS) EXPECTED{CODE, #CLASS, typeid(CLASS), sizeof(CLASS)},
const EXPECTED expected[] = {FOR_EACH_CLASS(EXPECTED_ROW)};

struct DELETER {
  void operator()(AOBJECT* o) const { delete o; }
};
using OWNED = std::unique_ptr<AOBJECT, DELETER>;

OWNED make(int code) { return OWNED(makeobjectofclass(code)); }

std::string name(const AOBJECT* o) {
  for (const EXPECTED& e : expected) {
    if (e.type == std::type_index(typeid(*o))) return e.name;
  }
  return "?";
}

// A class of the family with its setters and keys recorded. With passkeys, press and
// release also run the class's own.
template <class T>
class PROBE : public T {
 public:
  std::vector<std::string> log;
  bool passkeys = false;

  bool setvalue(int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override {
    record("set %d hop%d %s", v, origin.hopcount, source);
    return T::setvalue(v, origin, source);
  }
  bool settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override {
    log.push_back(std::string("text ") + text + " hop" + std::to_string(origin.hopcount) + " " +
                  changesourcename(source));
    return true;
  }
  void press(CHANGE_SOURCE source) override {
    log.push_back(std::string("press ") + changesourcename(source));
    if (passkeys) T::press(source);
  }
  void release(CHANGE_SOURCE source) override {
    log.push_back(std::string("release ") + changesourcename(source));
    if (passkeys) T::release(source);
  }

 private:
  void record(const char* format, int v, int hops, CHANGE_SOURCE source) {
    char line[100];
    std::snprintf(line, sizeof line, format, v, hops, changesourcename(source));
    log.push_back(line);
  }
};

using LOG = std::vector<std::string>;

// ---- Class-code table ----

TEST(ClassTable, EveryCodeBuildsItsClassWithItsSize) {
  ASSERT_EQ(std::size(expected), size_t(CLASSCODE_COUNT));
  std::set<std::type_index> classes;
  for (const EXPECTED& e : expected) {
    SCOPED_TRACE(e.name);
    const CLASSROW* row = classrow(e.code);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, e.name);
    EXPECT_EQ(row->size, e.size);
    EXPECT_EQ(classobjectsize(e.code), e.size);
    classes.insert(e.type);

    OWNED heap = make(e.code);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(std::type_index(typeid(*heap)), e.type);
    EXPECT_EQ(heap->objectsize(), e.size);

    // In place, as the factory builds element 0, and copied as the expansion does.
    void* block = ::operator new(2 * e.size);
    AOBJECT* first = makeobjectofclass(e.code, block);
    EXPECT_EQ(static_cast<void*>(first), block);
    EXPECT_EQ(std::type_index(typeid(*first)), e.type);
    AOBJECT* second = first->copyto(static_cast<char*>(block) + e.size);
    EXPECT_EQ(std::type_index(typeid(*second)), e.type);
    second->~AOBJECT();
    first->~AOBJECT();
    ::operator delete(block);
  }
  EXPECT_EQ(classes.size(), size_t(CLASSCODE_COUNT));
}

TEST(ClassTable, CodesOutsideTheTableBuildNothing) {
  for (int code : {-1, CLASSCODE_NONE, 1000}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(classrow(code), nullptr);
    EXPECT_EQ(classobjectsize(code), 0u);
    EXPECT_EQ(makeobjectofclass(code), nullptr);
    alignas(16) char buffer[16];
    EXPECT_EQ(makeobjectofclass(code, buffer), nullptr);
  }
}

TEST(ClassTable, EveryDictionaryClassCodeHasAClass) {
  for (const OBJTYPE& t : objtypes()) {
    SCOPED_TRACE(t.keyword);
    EXPECT_NE(classrow(t.classcode), nullptr);
  }
}

TEST(ClassTable, RootKeepsItsIdentityAndOthersWaitForTheFactory) {
  OWNED root = make(0);
  EXPECT_EQ(root->classcode, 0);
  EXPECT_EQ(root->type, 0);
  OWNED led = make(1);
  EXPECT_EQ(led->classcode, CLASSCODE_NONE);
  EXPECT_EQ(led->index, -1);
}

// ---- Kind answers ----

template <class T>
bool is(AOBJECT* o) {
  return dynamic_cast<T*>(o) != nullptr;
}

TEST(ClassKinds, EveryClassAnswersAsItsNearestListedAncestor) {
  for (const EXPECTED& e : expected) {
    SCOPED_TRACE(e.name);
    OWNED o = make(e.code);
    AOBJECT* p = o.get();
    const bool sw = is<AOBJECT_TOGGLE>(p) || is<AOBJECT_RADIOB>(p) || is<AOBJECT_ACTION>(p) ||
                    is<AOBJECT_PUSHBTN>(p) || is<AOBJECT_PUSHHOLD>(p) || is<AOBJECT_BAMEBTN>(p) ||
                    is<AOBJECT_LINKBTN>(p);
    EXPECT_EQ(p->isswitch(), sw);
    EXPECT_EQ(p->ischanfader(), is<AOBJECT_CHNFADER>(p));
    EXPECT_EQ(p->ismeter(), is<AOBJECT_METER>(p) || is<AOBJECT_METERLED>(p));
    EXPECT_EQ(p->ischannel(), is<AOBJECT_CHAN>(p));
    const int control = is<AOBJECT_POT>(p)         ? 1
                        : is<AOBJECT_FADER>(p)     ? 2
                        : is<AOBJECT_DELTAKNOB>(p) ? 3
                                                   : 0;
    EXPECT_EQ(p->controlkind(), control);
    if (!is<AOBJECT_CHNPAN>(p)) {
      EXPECT_EQ(p->automationkind(), is<AOBJECT_CHNFADER>(p) ? 1 : 0);
    }
  }
}

TEST(ClassKinds, ChannelTypesAndTellingCases) {
  struct CASE {
    const char* name;
    int chantype;
    bool ischannel;
    bool isswitch;
    int controlkind;
  } cases[] = {
      {"AOBJECT_MIXCHAN", CHANTYPE_CHANNEL, true, false, 0},
      {"AOBJECT_BUSCHAN", CHANTYPE_MIXBUS, true, false, 0},
      {"AOBJECT_AUXCHAN", CHANTYPE_AUX, true, false, 0},
      {"AOBJECT_MASTERCHAN", CHANTYPE_MASTER, true, false, 0},
      {"AOBJECT_WORKCHAN", CHANTYPE_NONE, true, false, 0},
      {"AOBJECT_CHAN", CHANTYPE_NONE, true, false, 0},
      {"AOBJECT_SECTION", CHANTYPE_NONE, false, false, 0},
      {"AOBJECT_SWITCH", CHANTYPE_NONE, false, false, 0},
      {"AOBJECT_MACHBTN", CHANTYPE_NONE, false, false, 0},
      {"AOBJECT_CHNONBTN", CHANTYPE_NONE, false, true, 0},
      {"AOBJECT_EXTRADIO", CHANTYPE_NONE, false, true, 0},
      {"AOBJECT_PUSHBTN_POSTSEL2", CHANTYPE_NONE, false, true, 0},
      {"AOBJECT_WORKPAN", CHANTYPE_NONE, false, false, 3},
      {"AOBJECT_HKLWKNOB", CHANTYPE_NONE, false, false, 3},
      {"AOBJECT_KNOB", CHANTYPE_NONE, false, false, 0},
      {"AOBJECT_TIMEOMETER", CHANTYPE_NONE, false, false, 2},
      {"AOBJECT_WAUXFADER", CHANTYPE_NONE, false, false, 2},
      {"AOBJECT_VOLUME", CHANTYPE_NONE, false, false, 1},
      {"AOBJECT_VERSION", CHANTYPE_NONE, false, false, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const EXPECTED* e = nullptr;
    for (const EXPECTED& x : expected) {
      if (std::strcmp(x.name, c.name) == 0) e = &x;
    }
    ASSERT_NE(e, nullptr);
    OWNED o = make(e->code);
    EXPECT_EQ(o->chantype(), c.chantype);
    EXPECT_EQ(o->ischannel(), c.ischannel);
    EXPECT_EQ(o->isswitch(), c.isswitch);
    EXPECT_EQ(o->controlkind(), c.controlkind);
  }
}

// ---- Change wrappers ----

const struct {
  int hops;
  std::set<std::string> classes;
} hoptable[] = {
    {2,
     {
      "AOBJECT_CHNFADER", "AOBJECT_CHNGAINMTR", "AOBJECT_CHNMETER", "AOBJECT_FLDMETER",
      "AOBJECT_MACHCHASE", "AOBJECT_MACHCHSTAT", "AOBJECT_MACHXPT", "AOBJECT_PMXEDIT",
      "AOBJECT_RECALLITEM", "AOBJECT_SELGAINMTR", "AOBJECT_SELLEVMTR"}},
    {3,
     {
      "AOBJECT_ACTKNOB", "AOBJECT_AUXLED", "AOBJECT_CHANDYN", "AOBJECT_CHANDYNON",
      "AOBJECT_CHANEQKNOB", "AOBJECT_CHANEQON", "AOBJECT_CHNAUX", "AOBJECT_CHNAUXEXIST",
      "AOBJECT_CHNCURAUX", "AOBJECT_CHNCURAUXBANK", "AOBJECT_CHNDYNEXIST",
      "AOBJECT_CHNEQEXIST", "AOBJECT_CHNEQSHADE", "AOBJECT_CHNFLDEXIST",
      "AOBJECT_CHNFLDOK", "AOBJECT_CHNPLUGSLOT", "AOBJECT_CHNSCENEFADING",
      "AOBJECT_CHNSCENEFTIME", "AOBJECT_CHNSCENEISO", "AOBJECT_CHNSCENEREC",
      "AOBJECT_CHNSTEM", "AOBJECT_FLDTYPE", "AOBJECT_JOGKNOB", "AOBJECT_SELATM",
      "AOBJECT_SELAUXKNOB", "AOBJECT_SELAUXON", "AOBJECT_SELAUXPRE",
      "AOBJECT_SELDYNKNOB", "AOBJECT_SELDYNON", "AOBJECT_SELEQBTN", "AOBJECT_SELEQGAIN",
      "AOBJECT_SELEQKNOB", "AOBJECT_SELEQON", "AOBJECT_SELONBTN", "AOBJECT_SELPAN",
      "AOBJECT_SELSCENEFADING", "AOBJECT_SELSCENEFTIME", "AOBJECT_SELSCENEISO",
      "AOBJECT_SELSCENEREC", "AOBJECT_SELSOLOBTN", "AOBJECT_WAUXFADER",
      "AOBJECT_WAUXLEVG", "AOBJECT_WORKDYNKKNOB", "AOBJECT_WORKEQBTN",
      "AOBJECT_WORKEQKKNOB", "AOBJECT_WORKEQKNOB", "AOBJECT_WORKEQSHADE",
      "AOBJECT_WORKEQSHELF", "AOBJECT_WORKFADER", "AOBJECT_WORKKEQON",
      "AOBJECT_WORKMICPRE", "AOBJECT_WORKONBTN", "AOBJECT_WORKPAN", "AOBJECT_WORKPHASE",
      "AOBJECT_WORKSOLOBTN"}},
    {4,
     {
      "AOBJECT_CHNMICPRE", "AOBJECT_HKLWKNOB", "AOBJECT_INMICPRE", "AOBJECT_SELKNOB",
      "AOBJECT_SELROUTEBTN", "AOBJECT_WAUXSEL"}},
    {5,
     {
      "AOBJECT_HKLKNOB", "AOBJECT_SELMICPRE", "AOBJECT_SELPHASEBTN"}},
};

template <class T>
std::string changelog() {
  PROBE<T> p;
  p.change(5, SRC_INTERN);
  return p.log.empty() ? "" : p.log.front();
}

TEST(ClassChange, EveryClassStartsItsChangeWithItsHopCount) {
  std::set<std::string> seen;
#define HOP_ROW(CODE, CLASS)                                                    \
  {                                                                             \
    int hops = 1;                                                               \
    for (const auto& h : hoptable) {                                            \
      if (h.classes.count(#CLASS) != 0) hops = h.hops, seen.insert(#CLASS);     \
    }                                                                           \
    EXPECT_EQ(changelog<CLASS>(), "set 5 hop" + std::to_string(hops) + " INTERN") \
        << #CLASS;                                                              \
  }
  FOR_EACH_CLASS(HOP_ROW)
#undef HOP_ROW
  size_t listed = 0;
  for (const auto& h : hoptable) listed += h.classes.size();
  EXPECT_EQ(seen.size(), listed);
}

TEST(ClassChange, GraphicConsoleChangesActAsKeys) {
  PROBE<AOBJECT_MONSOURCE> source;
  source.change(0, SRC_GRC);
  EXPECT_EQ(source.log, (LOG{"press UI", "release UI"}));

  PROBE<AOBJECT_EXTRADIO> radio;
  radio.change(7, SRC_GRC);
  radio.change(1, SRC_UI);
  EXPECT_EQ(radio.log, (LOG{"press UI", "release UI", "set 1 hop1 UI"}));

  PROBE<AOBJECT_EXTTOGGLE> toggle;
  toggle.change(1, SRC_GRC);
  toggle.change(0, SRC_GRC);
  toggle.change(2, SRC_GRC);
  toggle.change(1, SRC_REMOTE);
  EXPECT_EQ(toggle.log, (LOG{"press GRC", "release GRC", "release GRC", "set 1 hop1 REMOTE"}));
}

TEST(ClassChange, ValuesTypedOnViews) {
  PROBE<AOBJECT_WORKFADER> work;
  work.uichange(7);
  EXPECT_EQ(work.log, (LOG{"set 7 hop3 UI"}));
  PROBE<AOBJECT_CHNFADER> fader;
  fader.uichange(7);
  EXPECT_EQ(fader.log, (LOG{"set 7 hop2 UI"}));
}

// ---- Keys ----

TEST(ClassKeys, PressAndReleaseBodies) {
  PROBE<AOBJECT_MACHBTN> machine;  // a plain switch: press and release operate
  machine.passkeys = true;
  machine.press(SRC_UI);
  machine.release(SRC_GRC);
  EXPECT_EQ(machine.log, (LOG{"press UI", "set 1 hop1 UI", "release GRC", "set 0 hop1 GRC"}));
  EXPECT_EQ(machine.value, 0);

  PROBE<AOBJECT_MONORVSEL> orvsel;
  orvsel.passkeys = true;
  orvsel.press(SRC_INTERN);
  orvsel.release(SRC_INTERN);
  EXPECT_EQ(orvsel.log, (LOG{"press INTERN", "set 1 hop1 INTERN", "release INTERN",
                             "set 0 hop1 INTERN"}));

  PROBE<AOBJECT_DAW> daw;
  daw.passkeys = true;
  daw.press(SRC_UI);
  EXPECT_EQ(daw.log, (LOG{"press UI", "set 1 hop1 UI"}));

  PROBE<AOBJECT_ORVTYPE> orvtype;
  orvtype.passkeys = true;
  orvtype.press(SRC_UI);
  orvtype.release(SRC_UI);
  EXPECT_EQ(orvtype.log, (LOG{"press UI", "release UI"}));
}

template <class T>
void releasedoesnothing() {
  PROBE<T> p;
  p.passkeys = true;
  p.storevalue(1);
  p.release(SRC_UI);
  EXPECT_EQ(p.log, (LOG{"release UI"})) << name(&p);
  EXPECT_EQ(p.value, 1) << name(&p);
}

TEST(ClassKeys, KeysWhoseReleaseDoesNothing) {
  releasedoesnothing<AOBJECT_PUSHHOLD>();
  releasedoesnothing<AOBJECT_WAUXON>();
  releasedoesnothing<AOBJECT_WAUXINPL>();
  releasedoesnothing<AOBJECT_WAUXPRE>();
}

// ---- Text ----

TEST(ClassText, TextObjectsGiveAnUnsharedCopyOthersAnEmptyText) {
  for (const EXPECTED& e : expected) {
    SCOPED_TRACE(e.name);
    OWNED o = make(e.code);
    if (auto* t = dynamic_cast<AOBJECT_TEXT*>(o.get())) {
      EXPECT_TRUE(t->text.isempty());
      t->text = "Vocals";
      ASTRING copy = o->gettext();
      EXPECT_STREQ(copy, "Vocals");
      EXPECT_NE(static_cast<const char*>(copy), static_cast<const char*>(t->text));
      o->freemembers();
      EXPECT_TRUE(t->text.isempty());
    } else {
      EXPECT_TRUE(o->gettext().isempty());
    }
  }
}

TEST(ClassText, ChangetextSetsTheTextWithOriginTwo) {
  PROBE<AOBJECT_KNOB> knob;
  knob.changetext("Gain", SRC_REMOTE);
  EXPECT_EQ(knob.log, (LOG{"text Gain hop2 REMOTE"}));
}

TEST(ClassText, CopiesCarryTheTextAndTheClassFields) {
  AOBJECT_JOGKNOB jog;
  jog.text = "Jog";
  jog.jogscale = 0.25;
  jog.step = 4;
  alignas(AOBJECT_JOGKNOB) unsigned char block[sizeof(AOBJECT_JOGKNOB)];
  auto* copy = static_cast<AOBJECT_JOGKNOB*>(jog.copyto(block));
  EXPECT_STREQ(copy->text, "Jog");
  EXPECT_EQ(copy->jogscale, 0.25);
  EXPECT_EQ(copy->step, 4);
  EXPECT_EQ(copy->jogstep, 2.0);
  copy->~AOBJECT_JOGKNOB();
}

// ---- Own fields ----

template <class T>
std::unique_ptr<T> build() {
  for (const EXPECTED& e : expected) {
    if (e.type == std::type_index(typeid(T))) {
      return std::unique_ptr<T>(static_cast<T*>(makeobjectofclass(e.code)));
    }
  }
  return nullptr;
}

TEST(ClassFields, DefaultsAsTheMakerBuildsThem) {
  EXPECT_EQ(build<AOBJECT_CHANTITLE>()->titlestate, -1);
  EXPECT_EQ(build<AOBJECT_REFVAL>()->lastset, 0);

  auto meter = build<AOBJECT_CHNMETER>();
  EXPECT_EQ(meter->meternext, nullptr);
  EXPECT_EQ(meter->peak1, 0);
  EXPECT_EQ(meter->peak2, 0);
  EXPECT_EQ(meter->risetime, 0);
  EXPECT_EQ(meter->meterflag[0], 0);
  EXPECT_EQ(meter->meterflag[1], 0);

  EXPECT_EQ(build<AOBJECT_CHNFADER>()->followlevel, 0.0);
  auto active = build<AOBJECT_ACTIVE>();
  EXPECT_EQ(active->lastseen, 0);
  EXPECT_EQ(active->version[4], 0);
  EXPECT_EQ(active->versiontime[4], 0);

  auto volume = build<AOBJECT_VOLUME>();
  EXPECT_EQ(volume->lastraw, -1);
  EXPECT_EQ(volume->volstate[1], -1);
  EXPECT_EQ(volume->volscale[0], 1000);
  EXPECT_EQ(volume->volscale[1], 1000);
  EXPECT_EQ(volume->requestnext, nullptr);

  for (auto* chan : {static_cast<AOBJECT_CHAN*>(build<AOBJECT_MIXCHAN>().release()),
                     static_cast<AOBJECT_CHAN*>(build<AOBJECT_WORKCHAN>().release()),
                     build<AOBJECT_CHAN>().release()}) {
    for (int16_t slot : chan->roles) EXPECT_EQ(slot, -1);
    delete chan;
  }
  auto work = build<AOBJECT_WORKCHAN>();
  EXPECT_EQ(work->deferred, 0);
  EXPECT_EQ(work->deferpending, 0);

  auto key = build<AOBJECT_PUSHBTN_FTOUCH>();
  EXPECT_EQ(key->pressed, 0);
  EXPECT_EQ(key->presstime, 0);
  EXPECT_EQ(key->busy, 0);
  EXPECT_EQ(build<AOBJECT_TCCAPT>()->capturestate, 0);
  EXPECT_EQ(build<AOBJECT_MULTIACTION>()->lastkey, 0);
  EXPECT_EQ(build<AOBJECT_BAMEBTN>()->bamestate, 0);
  EXPECT_EQ(build<AOBJECT_LINKLEDX>()->ledstate, -1);
  EXPECT_EQ(build<AOBJECT_CHNSOLOBTN>()->solostate, -1);
  EXPECT_EQ(build<AOBJECT_MONSOURCE>()->sourcestate, -1);
  EXPECT_EQ(build<AOBJECT_CHANPIC>()->picstate, 1);
  EXPECT_EQ(build<AOBJECT_WAUXTOUCH>()->touchstate[1], 0);

  auto fadetime = build<AOBJECT_CHNSCENEFTIME>();
  EXPECT_EQ(fadetime->step, 1.0);
  EXPECT_EQ(fadetime->offset, 0.0);
  EXPECT_EQ(fadetime->steptable, nullptr);

  auto curaux = build<AOBJECT_SELCURAUX>();
  for (int32_t mode : curaux->sendmode) EXPECT_EQ(mode, AUTOMODE_OFF);
  auto curfld = build<AOBJECT_SELCURFLD>();
  for (int32_t state : curfld->fieldstate) EXPECT_EQ(state, -1);

  auto recall = build<AOBJECT_RECALLITEM>();
  EXPECT_EQ(recall->pending, 0);
  EXPECT_EQ(recall->pendingvalue, 0);

  auto delta = build<AOBJECT_WORKEQKNOB>();
  EXPECT_EQ(delta->laststeps, 0);
  EXPECT_EQ(delta->remainder, 0.0);
  EXPECT_EQ(delta->step, 1);
  EXPECT_EQ(delta->offset, 0);
  EXPECT_EQ(build<AOBJECT_CHANDYN>()->linkmask, 0);
  EXPECT_EQ(build<AOBJECT_SELKNOB>()->knobstate[1], 0);
  EXPECT_EQ(build<AOBJECT_ACTKNOB>()->knobstate[0], 0);

  auto hkl = build<AOBJECT_HKLKNOB>();
  EXPECT_EQ(hkl->scale, 1.0);
  EXPECT_EQ(hkl->target, nullptr);
  auto hklw = build<AOBJECT_HKLWKNOB>();
  EXPECT_EQ(hklw->scale, 1.0);
  EXPECT_EQ(hklw->target, nullptr);
  EXPECT_EQ(hklw->workstate, -1);

  auto jog = build<AOBJECT_JOGKNOB>();
  EXPECT_EQ(jog->jogstate[0], 0);
  EXPECT_EQ(jog->jogrest, 80);
  EXPECT_EQ(jog->jogon, 1);
  EXPECT_EQ(jog->jogscale, 0.5);
  EXPECT_EQ(jog->jogstep, 2.0);
  EXPECT_EQ(build<AOBJECT_JOGPOSN>()->posnstate, 0);

  auto pan = build<AOBJECT_SELPAN>();
  EXPECT_EQ(pan->inputpos, 0);
  EXPECT_EQ(pan->caught, 0);
  EXPECT_EQ(pan->moved, 1);
  EXPECT_EQ(pan->held, 0);
}

// ---- Checked down-casts ----

TEST(ClassCasts, EachCastAnswersForItsClassFamilyOnly) {
  const std::set<std::string> meters = {
      "AOBJECT_METER",     "AOBJECT_CHNGAINMTR", "AOBJECT_CHNMETER",
      "AOBJECT_FLDMETER",  "AOBJECT_MONMETER",   "AOBJECT_ORVMETER",
      "AOBJECT_SELGAINMTR", "AOBJECT_SELLEVMTR", "AOBJECT_WORKMETER"};
  const std::set<std::string> specific = {"AOBJECT_MIXCHAN", "AOBJECT_BUSCHAN", "AOBJECT_AUXCHAN",
                                          "AOBJECT_MASTERCHAN"};
  for (const EXPECTED& e : expected) {
    SCOPED_TRACE(e.name);
    OWNED o = make(e.code);
    AOBJECT* p = o.get();
    const std::string n = e.name;
    EXPECT_EQ(toactive(p) != nullptr, n == "AOBJECT_ACTIVE");
    EXPECT_EQ(toselcuraux(p) != nullptr, n == "AOBJECT_SELCURAUX");
    EXPECT_EQ(tometer(p) != nullptr, meters.count(n) != 0);
    EXPECT_EQ(toselcurfld(p) != nullptr, n == "AOBJECT_SELCURFLD");
    EXPECT_EQ(toschan(p) != nullptr, specific.count(n) != 0);
    EXPECT_EQ(tochnfader(p) != nullptr, n == "AOBJECT_CHNFADER");
    EXPECT_EQ(tofldmeter(p) != nullptr, n == "AOBJECT_FLDMETER");
    EXPECT_EQ(toselpan(p) != nullptr, n == "AOBJECT_SELPAN");
    EXPECT_EQ(toworkchan(p) != nullptr, n == "AOBJECT_WORKCHAN");
    if (toschan(p) != nullptr) {
      EXPECT_EQ(static_cast<AOBJECT*>(toschan(p)), p);
    }
  }
  EXPECT_EQ(toschan(nullptr), nullptr);
  EXPECT_EQ(tometer(nullptr), nullptr);
}

}  // namespace
