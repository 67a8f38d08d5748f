// The channel-member spread as a table: channel 5 shown on recorder strip 5 of section 0
// and on work strips 0 to 2 (strip 3 shows channel 6), selected, its on keys grouped with
// channels 6 and 7; per case the member, source, origin and state before the change, and
// every place that must be set, with the value it then holds. Every other place the member
// could reach keeps its sentinel; with a graphic-console source each set is also counted
// through the set trace, so a place reached twice shows.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/shellhooks.h"
#include "foundation/trace.h"
#include "objects/channel.h"
#include "objects/spread.h"
#include "spreadfixture.h"

namespace {

constexpr int32_t SENTINEL = 9;
constexpr int SETTRACE = 30;

std::vector<std::string> setlines;

const SHELLHOOKS tracehooks = [] {
  SHELLHOOKS h;
  h.readdebugwindow = [](DEBUGVIEW* view) {
    view->shown = true;
    view->enabled = true;
    view->category = SETTRACE;
    return true;
  };
  h.debugaddline = [](int, const char* text) { setlines.emplace_back(text); };
  return h;
}();

struct PLACE {
  const char* path;
  int i1, i2;
  int32_t value;  // held after the change
};

enum ORIGINKIND { FRESH, FROMSTRIP0, FROMSELECT };
enum PREP {
  NONE,
  SELZERO,      // channel 5's SEL is 0: no work strip shows it
  SUBHELD,      // MONLOWER/GROUP/SUB held down, its value 0
  TIMEDHOLD,    // a timed change holds the member at 0
  SAMEVALUE,    // the member already holds the requested value
  LOOKCHANNEL,  // channel 5 is the look channel
};

struct CASE {
  const char* name;
  const char* keyword;  // member of MIX/CHAN 5
  int index;            // element of a numbered member
  int32_t requested;
  CHANGE_SOURCE source;
  ORIGINKIND origin;
  PREP prep;
  std::vector<PLACE> set;
};

// The places of an on-key change that reaches everything: channel 5's strips, SELECT and
// the partners 6 and 7 with their own strips.
std::vector<PLACE> onplaces(int32_t v, bool strip0, bool select, bool work, bool group) {
  std::vector<PLACE> p = {{"ORV/CHAN/ON", 0, 5, v}};
  if (select) p.push_back({"SELECT/ON", 0, 0, v});
  if (work) {
    if (strip0) p.push_back({"WORK/CHAN/ON", 0, 0, v});
    p.push_back({"WORK/CHAN/ON", 1, 0, v});
    p.push_back({"WORK/CHAN/ON", 2, 0, v});
  }
  if (group) {
    for (PLACE q : {PLACE{"MIX/CHAN/ON", 6, 0, v}, PLACE{"MIX/CHAN/ON", 7, 0, v},
                    PLACE{"ORV/CHAN/ON", 0, 6, v}, PLACE{"ORV/CHAN/ON", 0, 7, v},
                    PLACE{"WORK/CHAN/ON", 3, 0, v}}) {
      p.push_back(q);
    }
  }
  return p;
}

std::vector<PLACE> work(const char* path, int index, int32_t v, std::vector<PLACE> more) {
  for (int s = 0; s < 3; s++) more.push_back({path, s, index, v});
  return more;
}

class SPREADTABLE : public SPREADTREE {
 protected:
  void SetUp() override {
    SPREADTREE::SetUp();
    show(0, 5);
    show(1, 5);
    show(2, 5);
    show(3, 6);
    consolestate.selchan = {5, CHANTYPE_CHANNEL};
    group(0, {object("MIX/CHAN/ON", 5), object("MIX/CHAN/ON", 6), object("MIX/CHAN/ON", 7)});
    group(1, {fader(5), fader(6), fader(7)});
    consolestate.groupflags[1] = GROUPFLAG_EXTERNAL;
    group(2, {object("MIX/CHAN/EQON", 5), object("MIX/CHAN/EQON", 6)});
  }

  // The object of a path with indices, null (no failure) when the console lacks it.
  AOBJECT* find(const char* path, int i1, int i2) {
    const int type = findtypepath(path);
    return type > 0 ? core.getobject(type, i1, i2) : nullptr;
  }

  // Every place a member of that keyword (element `index`) could reach.
  std::vector<AOBJECT*> candidates(const char* keyword, int index) {
    std::vector<AOBJECT*> list;
    auto add = [&](const std::string& path, int i1, int i2) {
      if (AOBJECT* o = find(path.c_str(), i1, i2)) list.push_back(o);
    };
    const std::string k = keyword;
    const bool numbered = std::strcmp(keyword, "ROUTE") == 0 || std::strcmp(keyword, "DYNEXIST") == 0;
    for (int c : {5, 6, 7}) add("ORV/CHAN/" + k, 0, c);
    add("ORV/CHAN/" + k, 1, 5);
    add("SELECT/" + k, numbered ? index : 0, 0);
    for (int s = 0; s < 4; s++) add("WORK/CHAN/" + k, s, index);
    for (int c : {6, 7}) add("MIX/CHAN/" + k, c, index);
    if (k == "PHASE") {
      add("SELECT/MIC/PHASE", 0, 0);
      for (int s = 0; s < 4; s++) add("WORK/CHAN/MIC/PHASE", s, 0);
    }
    add("ANCIL/LOWER/AB", 0, 0);
    add("XPORT/CONTROLROOM/LED", 3, 0);
    return list;
  }

  int traced(AOBJECT* o) {
    char name[512];
    const std::string needle = std::string(" ") + o->longname(name, sizeof name) + " = ";
    int n = 0;
    for (const std::string& line : setlines) {
      if (line.find(needle) != std::string::npos) n++;
    }
    return n;
  }
};

TEST_F(SPREADTABLE, EachPlaceOnceWithTheRightValue) {
  const CASE cases[] = {
      {"on from work strip 0: that strip is not set again", "ON", 0, 1, SRC_GRC, FROMSTRIP0,
       NONE, onplaces(1, false, true, true, true)},
      {"SEL 0: no work strip", "ON", 0, 1, SRC_GRC, FRESH, SELZERO,
       onplaces(1, false, true, false, true)},
      {"origin bit 3: not back into SELECT", "ON", 0, 1, SRC_GRC, FROMSELECT, NONE,
       onplaces(1, true, false, true, true)},
      {"EXTERN: strips and SELECT but no group", "ON", 0, 1, SRC_EXTERN, FRESH, NONE,
       onplaces(1, true, true, true, false)},
      {"INTERN: the group follows", "ON", 0, 1, SRC_INTERN, FRESH, NONE,
       onplaces(1, true, true, true, true)},
      {"SUB held with value 0: no group", "ON", 0, 1, SRC_GRC, FRESH, SUBHELD,
       onplaces(1, true, true, true, false)},
      {"equal value still copied", "ON", 0, 1, SRC_GRC, FRESH, SAMEVALUE,
       onplaces(1, true, true, true, true)},
      {"held by a timed change: copies carry the old value, the look lamp the new", "ON", 0,
       1, SRC_GRC, FRESH, TIMEDHOLD,
       [] {
         std::vector<PLACE> p = onplaces(0, true, true, true, true);
         p.push_back({"XPORT/CONTROLROOM/LED", 3, 0, 1});
         return p;
       }()},
      {"look channel lamp", "ON", 0, 1, SRC_UI, FRESH, LOOKCHANNEL,
       [] {
         std::vector<PLACE> p = onplaces(1, true, true, true, true);
         p.push_back({"XPORT/CONTROLROOM/LED", 3, 0, 1});
         return p;
       }()},
      {"solo: no group of its own", "SOLO", 0, 1, SRC_GRC, FRESH, NONE,
       work("WORK/CHAN/SOLO", 0, 1, {{"ORV/CHAN/SOLO", 0, 5, 1}, {"SELECT/SOLO", 0, 0, 1}})},
      {"arm: every strip element by change", "ARM", 0, 1, SRC_GRC, FROMSTRIP0, NONE,
       {{"ORV/CHAN/ARM", 0, 5, 1}, {"SELECT/ARM", 0, 0, 1}, {"WORK/CHAN/ARM", 1, 0, 1},
        {"WORK/CHAN/ARM", 2, 0, 1}}},
      {"phase: strips without the SEL test, requested value", "PHASE", 0, 1, SRC_GRC, FRESH,
       SELZERO, work("WORK/CHAN/MIC/PHASE", 0, 1, {{"SELECT/MIC/PHASE", 0, 0, 1}})},
      {"A/B: the ancillary key only", "AB", 0, 1, SRC_GRC, FRESH, NONE,
       {{"ANCIL/LOWER/AB", 0, 0, 1}}},
      {"route 1: SELECT has no element 1", "ROUTE", 1, 1, SRC_GRC, FRESH, NONE,
       work("WORK/CHAN/ROUTE", 1, 1, {})},
      {"route 0", "ROUTE", 0, 1, SRC_GRC, FRESH, NONE,
       work("WORK/CHAN/ROUTE", 0, 1, {{"SELECT/ROUTE", 0, 0, 1}})},
      {"EQ key: group flag rule, the recorder strip with the requested value", "EQON", 0, 1,
       SRC_GRC, FRESH, TIMEDHOLD,
       work("WORK/CHAN/EQON", 0, 0,
            {{"SELECT/EQON", 0, 0, 0}, {"ORV/CHAN/EQON", 0, 5, 1}, {"MIX/CHAN/EQON", 6, 0, 0},
             {"ORV/CHAN/EQON", 0, 6, 0}, {"WORK/CHAN/EQON", 3, 0, 0}})},
      {"EQ gain: along the EQ key's group", "EQGAIN", 0, 1, SRC_GRC, FRESH, NONE,
       {{"SELECT/EQGAIN", 0, 0, 1}, {"MIX/CHAN/EQGAIN", 6, 0, 1}}},
      {"EQ exists from the engine: along the level's group", "EQEXIST", 0, 1, SRC_EXTERN,
       FRESH, NONE,
       work("WORK/CHAN/EQEXIST", 0, 1,
            {{"SELECT/EQEXIST", 0, 0, 1}, {"MIX/CHAN/EQEXIST", 6, 0, 1},
             {"MIX/CHAN/EQEXIST", 7, 0, 1}, {"WORK/CHAN/EQEXIST", 3, 0, 1}})},
      {"EQ exists from the engine while GROUP/SUB is held: the group still follows", "EQEXIST",
       0, 1, SRC_EXTERN, FRESH, SUBHELD,
       work("WORK/CHAN/EQEXIST", 0, 1,
            {{"SELECT/EQEXIST", 0, 0, 1}, {"MIX/CHAN/EQEXIST", 6, 0, 1},
             {"MIX/CHAN/EQEXIST", 7, 0, 1}, {"WORK/CHAN/EQEXIST", 3, 0, 1}})},
      {"dynamics band 1 exists from the engine while GROUP/SUB is held", "DYNEXIST", 1, 1,
       SRC_EXTERN, FRESH, SUBHELD,
       work("WORK/CHAN/DYNEXIST", 1, 1,
            {{"SELECT/DYNEXIST", 1, 0, 1}, {"MIX/CHAN/DYNEXIST", 6, 1, 1},
             {"MIX/CHAN/DYNEXIST", 7, 1, 1}, {"WORK/CHAN/DYNEXIST", 3, 1, 1}})},
      {"EQ exists from a key: no group", "EQEXIST", 0, 1, SRC_GRC, FRESH, NONE,
       work("WORK/CHAN/EQEXIST", 0, 1, {{"SELECT/EQEXIST", 0, 0, 1}})},
      {"dynamics band 1 exists from the engine", "DYNEXIST", 1, 1, SRC_EXTERN, FRESH, NONE,
       work("WORK/CHAN/DYNEXIST", 1, 1,
            {{"SELECT/DYNEXIST", 1, 0, 1}, {"MIX/CHAN/DYNEXIST", 6, 1, 1},
             {"MIX/CHAN/DYNEXIST", 7, 1, 1}, {"WORK/CHAN/DYNEXIST", 3, 1, 1}})},
      {"field ok: the requested value while a timed change holds the member", "FLDOK", 0, 3,
       SRC_GRC, FRESH, TIMEDHOLD, work("WORK/CHAN/FLDOK", 0, 3, {{"SELECT/FLDOK", 0, 0, 3}})},
  };
  shellscope.install(tracehooks);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    AOBJECT* member = object((std::string("MIX/CHAN/") + c.keyword).c_str(), 5, c.index);
    ASSERT_NE(member, nullptr);
    const std::vector<AOBJECT*> places = candidates(c.keyword, c.index);
    for (AOBJECT* o : places) o->storevalue(SENTINEL);
    member->storevalue(c.prep == SAMEVALUE ? c.requested : 0);
    object("MIX/CHAN/SEL", 5)->storevalue(c.prep == SELZERO ? 0 : 1);
    key("MONLOWER/GROUP/SUB")->pressed = c.prep == SUBHELD ? 1 : 0;
    consolestate.lookchan = c.prep == LOOKCHANNEL || c.prep == TIMEDHOLD
                                ? CHANREF{5, CHANTYPE_CHANNEL}
                                : CHANREF{-1, 0};
    if (c.prep == TIMEDHOLD) consolestate.addblink(member, 0, 0, 10.0);
    CHANGE_ORIGIN origin(3);
    if (c.origin == FROMSTRIP0) origin = origin.usework(object("WORK/CHAN", 0));
    if (c.origin == FROMSELECT) origin = origin.nopropagate();
    setlines.clear();

    EXPECT_TRUE(member->setvalue(c.requested, origin, c.source));

    consolestate.removetimedchange(member);
    for (AOBJECT* o : places) {
      char name[512];
      o->longname(name, sizeof name);
      const PLACE* expected = nullptr;
      for (const PLACE& p : c.set) {
        if (find(p.path, p.i1, p.i2) == o) expected = &p;
      }
      // Copies carry the change's source; the look lamp is changed with UI, which the set
      // trace leaves out.
      const bool counted = c.source == SRC_GRC && o != find("XPORT/CONTROLROOM/LED", 3, 0);
      if (expected != nullptr) {
        EXPECT_EQ(o->getvalue(), expected->value) << name;
        // SELECT/ROUTE hands a route back to the channel whatever road it came by, so the
        // channel spreads it to the work strips a second time.
        const bool secondpass = std::string(c.keyword) == "ROUTE" &&
                                find("SELECT/ROUTE", c.index, 0) != nullptr &&
                                std::string(name).find("WORK") != std::string::npos;
        if (counted) {
          EXPECT_EQ(traced(o), secondpass ? 2 : 1) << name;
        }
      } else {
        EXPECT_EQ(o->getvalue(), SENTINEL) << name << " was set";
        EXPECT_EQ(traced(o), 0) << name;
      }
    }
    for (const PLACE& p : c.set) {
      EXPECT_NE(find(p.path, p.i1, p.i2), nullptr) << p.path << " " << p.i1 << " " << p.i2;
    }
  }
}

TEST_F(SPREADTABLE, FlagsReachTheStripsAndSelectOnlyForTheClassesThatSpreadThem) {
  show(3, 5);  // all four strips show channel 5
  object("MIX/CHAN/SEL", 5)->storevalue(0);
  // The phase key: every strip (no SEL test) but the origin's, and SELECT.
  object("MIX/CHAN/PHASE", 5)->setflag(0, CHANGE_ORIGIN(3).usework(object("WORK/CHAN", 1)),
                                        SRC_UI);
  for (int s = 0; s < 4; s++) {
    EXPECT_EQ(object("WORK/CHAN/MIC/PHASE", s)->flag, s == 1 ? 1 : 0) << s;
  }
  EXPECT_EQ(object("SELECT/MIC/PHASE")->flag, 0);
  // The automation state: with the SEL test.
  object("MIX/CHAN/AUTOMATE", 5)->setflag(0, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("WORK/CHAN/AUTOMATE", 0)->flag, 1);
  EXPECT_EQ(object("SELECT/AUTOMATE")->flag, 0);
  // The on key spreads no flag.
  object("MIX/CHAN/ON", 5)->setflag(0, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("SELECT/ON")->flag, 1);
  EXPECT_EQ(object("ORV/CHAN/ON", 0, 5)->flag, 1);
}

TEST_F(SPREADTABLE, AutomationModeOfTheOnKeyShowsMixedWhenTheFaderDiffers) {
  object("WORK/CHAN/ATM", 1, 0)->storevalue(SENTINEL);
  fader(5)->automode = AUTOMODE_READ;
  fader(5)->status = 0;
  object("MIX/CHAN/ON", 5)->setautomode(AUTOMODE_TOUCH, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("SELECT/LEVEL")->automode, AUTOMODE_MIXED);
  // No recorder strip and no partner takes part.
  EXPECT_EQ(object("ORV/CHAN/ON", 0, 5)->automode, AUTOMODE_OFF);
  EXPECT_EQ(object("MIX/CHAN/ON", 6)->automode, AUTOMODE_OFF);
  // The strips' automation lamps follow the fader (Read).
  EXPECT_EQ(value("WORK/CHAN/ATM", 1, 0), 0);
  EXPECT_EQ(value("WORK/CHAN/ATM", 1, 1), 1);

  object("MIX/CHAN/ON", 5)->setautomode(AUTOMODE_READ, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("SELECT/LEVEL")->automode, AUTOMODE_READ);
}

// Each class reaches its places in its own order: the on key's copies go to the recorder
// strip, SELECT, then the work strips; the EQ key's to the work strips, SELECT, then the
// recorder strip (each place once, as above).
TEST_F(SPREADTABLE, EachClassReachesItsPlacesInItsOwnOrder) {
  struct ORDERCASE {
    const char* keyword;
    std::vector<PLACE> places;  // in the order they must be set
  };
  const ORDERCASE cases[] = {
      {"ON", {{"ORV/CHAN/ON", 0, 5, 1}, {"SELECT/ON", 0, 0, 1}, {"WORK/CHAN/ON", 0, 0, 1}}},
      {"EQON", {{"WORK/CHAN/EQON", 0, 0, 1}, {"SELECT/EQON", 0, 0, 1}, {"ORV/CHAN/EQON", 0, 5, 1}}},
  };
  shellscope.install(tracehooks);
  object("MIX/CHAN/SEL", 5)->storevalue(1);
  for (const ORDERCASE& c : cases) {
    SCOPED_TRACE(c.keyword);
    AOBJECT* member = object((std::string("MIX/CHAN/") + c.keyword).c_str(), 5, 0);
    ASSERT_NE(member, nullptr);
    member->storevalue(0);
    for (const PLACE& p : c.places) find(p.path, p.i1, p.i2)->storevalue(0);
    setlines.clear();
    EXPECT_TRUE(member->setvalue(1, CHANGE_ORIGIN(3), SRC_GRC));
    std::vector<size_t> at;
    for (const PLACE& p : c.places) {
      char name[512];
      const std::string needle =
          std::string(" ") + find(p.path, p.i1, p.i2)->longname(name, sizeof name) + " = ";
      size_t line = 0;
      while (line < setlines.size() && setlines[line].find(needle) == std::string::npos) line++;
      ASSERT_LT(line, setlines.size()) << p.path << " was not set";
      EXPECT_EQ(value(p.path, p.i1, p.i2), p.value) << p.path;
      at.push_back(line);
    }
    EXPECT_LT(at[0], at[1]) << c.places[0].path << " before " << c.places[1].path;
    EXPECT_LT(at[1], at[2]) << c.places[1].path << " before " << c.places[2].path;
  }
}

TEST_F(SPREADTABLE, EveryRowDrivesItsClassAndNamesPlacesTheDictionaryHas) {
  for (int code = 0; code < 223; code++) {
    const SPREADROW* row = spreadrow(code);
    if (row == nullptr) continue;
    SCOPED_TRACE(code);
    EXPECT_EQ(row->classcode, code);
    for (int type : {row->orvtype, row->selecttype, row->worktype}) {
      EXPECT_GE(type, 0);
      EXPECT_LT(type, OBJTYPE_COUNT);
    }
    if (row->orvtype > 0) {
      EXPECT_EQ(objtype(row->orvtype).parent, findtypepath("ORV/CHAN"));
    }
    if (row->worktype > 0) {
      EXPECT_TRUE(core.isancestortype(row->worktype, findtypepath("WORK/CHAN")));
    }
  }
  EXPECT_EQ(spreadrow(131)->group, SPREADGROUP_FIXED);   // on
  EXPECT_EQ(spreadrow(135)->group, SPREADGROUP_FIXED);   // solo
  EXPECT_EQ(spreadrow(132)->group, SPREADGROUP_NONE);    // arm
  EXPECT_EQ(spreadrow(133)->group, SPREADGROUP_NONE);    // phase
  EXPECT_EQ(spreadrow(134)->group, SPREADGROUP_NONE);    // A/B
  EXPECT_EQ(spreadrow(137)->group, SPREADGROUP_NONE);    // route
  EXPECT_EQ(spreadrow(153)->group, SPREADGROUP_NONE);    // automation state
  // A row with a group rule reaches the group.
  for (int code = 0; code < 223; code++) {
    const SPREADROW* row = spreadrow(code);
    if (row == nullptr || row->group == SPREADGROUP_NONE) continue;
    bool grouped = false;
    for (SPREADSTEP step : row->order) grouped = grouped || step == STEP_GROUP;
    EXPECT_TRUE(grouped) << code;
  }
}

}  // namespace
