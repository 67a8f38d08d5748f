// Texts and strip indicators: a channel title reaches the recorder strips' names, the
// work strips' texts and SELECT once (an engine title also the channels of its fader
// group); an unchanged title copies nothing; a post-panel display feeds four lines of its
// work strip; the mic source list sets the patch ranges; the in-use state keeps the
// recorder strips' selection bit; the engine's version conflict is one console error.
#include <string>
#include <vector>

#include "channelfixture.h"
#include "core/addressing.h"
#include "core/subobject.h"
#include "objects/texts.h"

namespace {

// Tests that put a text or an in-use state into one object and read back where it arrived. Titles
// are checked as stored text on the mix channels, strips and SELECT, while display output is
// checked in small hardware text lines that hwlines hangs on a work strip. settitles puts a known
// title everywhere first, so that a place not reached can be told from one that was. The later
// tests follow engine lines through posttextline, the item count of the source list, and the error
// list with a counting clock.
class TEXTS : public CHANNELTREE {
 protected:
  // n hardware text lines of 32 bytes attached to the object.
  std::vector<SUBOBJECT_HWOUT_TEXT*> hwlines(AOBJECT* o, int n) {
    std::vector<SUBOBJECT_HWOUT_TEXT*> lines;
    for (int i = 0; i < n; i++) {
      auto* b = static_cast<SUBOBJECT_HWOUT_TEXT*>(newsubobject(SUBOBJ_HWOUT_TEXT));
      // The size must match the buffer allocated below: 32 bytes hold 31 characters and the
      // terminator.
      b->textsize = 32;
      b->text = newtextbuffer(32);
      // The lines are attached in the order they are returned, so lines[i] is line i of the
      // display.
      o->addsubobject(b);
      lines.push_back(b);
    }
    return lines;
  }
  // Writes the text members directly instead of calling settext, so that preparing one place does
  // not spread the title to others. The first letter of the path picks the element count.
  void settitles(const char* t) {
    for (const char* path : {"ORV/CHAN/NAME", "WORK/CHAN/PICTURE", "MIX/CHAN/CURRENT"}) {
      const int n = path[0] == 'O' ? 4 : path[0] == 'W' ? 3 : 4;
      for (int i = 0; i < n; i++) {
        AOBJECT* o = path[0] == 'O' ? object(path, 0, i) : object(path, i);
        static_cast<AOBJECT_TEXT*>(o)->text = t;
      }
    }
    static_cast<AOBJECT_TEXT*>(object("SELECT/CURRENT"))->text = t;
  }
};

TEST_F(TEXTS, ATitleReachesItsPlacesAndAnEngineTitleItsFaderGroup) {
  struct PLACE_TEXT {
    const char* path;
    int i1, i2;
  };
  struct CASE {
    const char* name;
    CHANGE_SOURCE source;
    bool fromstrip0;
    int32_t groupflags;
    std::vector<PLACE_TEXT> renamed;
  };
  // Strip 1 is here and strip 0 is not, because the first case starts from strip 0. The engine
  // cases name no strip as origin and add strip 0 themselves.
  const std::vector<PLACE_TEXT> own = {{"ORV/CHAN/NAME", 0, THECHANNEL},
                                       {"WORK/CHAN/PICTURE", 1, 0},
                                       {"SELECT/CURRENT", 0, 0}};
  std::vector<PLACE_TEXT> grouped = own;
  for (PLACE_TEXT p : {PLACE_TEXT{"WORK/CHAN/PICTURE", 0, 0}, PLACE_TEXT{"MIX/CHAN/CURRENT", PARTNER1, 0},
                       PLACE_TEXT{"MIX/CHAN/CURRENT", PARTNER2, 0},
                       PLACE_TEXT{"ORV/CHAN/NAME", 0, PARTNER1}, PLACE_TEXT{"ORV/CHAN/NAME", 0, PARTNER2},
                       PLACE_TEXT{"WORK/CHAN/PICTURE", 2, 0}}) {
    grouped.push_back(p);
  }
  const CASE cases[] = {
      {"from a key on work strip 0", SRC_GRC, true, GROUPFLAG_EXTERNAL, own},
      {"from the engine, the fader group following it", SRC_EXTERN, false, GROUPFLAG_EXTERNAL,
       grouped},
      {"from the engine, the fader group not following it", SRC_EXTERN, false, 0,
       [&] {
         std::vector<PLACE_TEXT> p = own;
         p.push_back({"WORK/CHAN/PICTURE", 0, 0});
         return p;
       }()},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed before each case: an unchanged title copies nothing, so setting "Vox" over the
    // previous case's "Vox" would reach no place.
    settitles("old");
    consolestate.groupflags[2] = c.groupflags;
    CHANGE_ORIGIN origin(2);
    if (c.fromstrip0) origin = origin.usework(object("WORK/CHAN", 0));
    EXPECT_TRUE(object("MIX/CHAN/CURRENT", THECHANNEL)->settext("Vox", origin, c.source));
    EXPECT_EQ(text("MIX/CHAN/CURRENT", THECHANNEL), "Vox");
    for (const char* path : {"ORV/CHAN/NAME", "WORK/CHAN/PICTURE", "MIX/CHAN/CURRENT", "SELECT/CURRENT"}) {
      const int n = path[0] == 'S' ? 1 : path[0] == 'W' ? 3 : 4;
      for (int i = 0; i < n; i++) {
        // The target itself was checked just above and is not in the lists of renamed places.
        if (path[0] == 'M' && i == THECHANNEL) continue;
        const bool orv = path[0] == 'O';
        bool expected = false;
        for (const PLACE_TEXT& p : c.renamed) {
          // A recorder strip is told apart by its second index, the other places by their first.
          expected = expected || (std::string(p.path) == path && (orv ? p.i2 : p.i1) == i);
        }
        EXPECT_EQ(text(path, orv ? 0 : i, orv ? i : 0), expected ? "Vox" : "old") << path << " " << i;
      }
    }
  }
}

TEST_F(TEXTS, AnUnchangedTitleCopiesNothing) {
  object("MIX/CHAN/CURRENT", THECHANNEL)->changetext("Bass", SRC_UI);
  object("ORV/CHAN/NAME", 0, THECHANNEL)->changetext("stale", SRC_UI);
  // Setting the same title still returns true. Had it been copied, "Bass" would have replaced the
  // planted "stale".
  EXPECT_TRUE(object("MIX/CHAN/CURRENT", THECHANNEL)->settext("Bass", CHANGE_ORIGIN(2), SRC_UI));
  EXPECT_EQ(text("ORV/CHAN/NAME", 0, THECHANNEL), "stale");
  // A title elsewhere only stores.
  object("SELECT/CURRENT")->changetext("Sel", SRC_UI);
  EXPECT_EQ(text("SELECT/CURRENT"), "Sel");
  EXPECT_EQ(text("MIX/CHAN/CURRENT", THECHANNEL), "Bass");
}

TEST_F(TEXTS, APostPanelDisplayFeedsFourLinesOfItsWorkStrip) {
  const std::vector<SUBOBJECT_HWOUT_TEXT*> lines = hwlines(object("WORK/CHAN/PICTURE", 1), 4);
  AOBJECT* vfd = object("POSTPANEL/GROUP0/VFD", 1);
  // The post panel shows no work strips: the text is only stored.
  vfd->changetext("one", SRC_EXTERN);
  EXPECT_EQ(text("POSTPANEL/GROUP0/VFD", 1), "one");
  EXPECT_STREQ(lines[0]->text, "");
  consolestate.postwindow = 0;  // display j shows work strip j
  struct CASE {
    const char* text;
    const char* lines[4];
  } cases[] = {
      {"a\nb\nc\nd\ne", {"a", "b", "c", "d"}},
      {"top\nbottom", {"top", "bottom", "", ""}},
      {"", {"", "", "", ""}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    vfd->changetext(c.text, SRC_EXTERN);
    for (int i = 0; i < 4; i++) EXPECT_STREQ(lines[i]->text, c.lines[i]) << i;
  }
  // A text longer than the buffer is cut, never overrun.
  const std::string longtext(5000, 'x');
  vfd->changetext(longtext.c_str(), SRC_EXTERN);
  EXPECT_EQ(std::string(lines[0]->text), std::string(31, 'x'));
}

TEST_F(TEXTS, EngineLinesReachTheSourceListTheDisplaysAndTheTitles) {
  consolestate.postwindow = 0;
  const std::vector<SUBOBJECT_HWOUT_TEXT*> lines = hwlines(object("WORK/CHAN/PICTURE", 1), 4);
  // The part after the quote is the text that arrives. Two items in it give the mic source a range
  // of 2.
  EXPECT_TRUE(posttextline(core, "Mi\"mic 1; mic 2", SRC_EXTERN));
  EXPECT_EQ(text("MIX/SRCLIST"), "mic 1; mic 2");
  EXPECT_EQ(object("MIX/CHAN/MIC/SRCIND", THECHANNEL)->range, 2);
  EXPECT_TRUE(posttextline(core, "Ppg1V\"left\nright", SRC_EXTERN));
  EXPECT_STREQ(lines[0]->text, "left");
  EXPECT_STREQ(lines[1]->text, "right");
  EXPECT_TRUE(posttextline(core, "Mc1q\"Choir", SRC_EXTERN));
  EXPECT_EQ(text("MIX/CHAN/CURRENT", THECHANNEL), "Choir");
  EXPECT_EQ(text("ORV/CHAN/NAME", 0, THECHANNEL), "Choir");
  EXPECT_EQ(text("MIX/CHAN/CURRENT", PARTNER1), "Choir");  // the fader group follows the engine
}

TEST_F(TEXTS, SplitAndCountTheEngineTexts) {
  // A semicolon closes an item and a trailing one opens no further item, so "a;" is 1. Empty items
  // count: "a;;b" is 3, and ";" alone is 1.
  struct COUNT {
    const char* text;
    int items;
  } counts[] = {{"", 0}, {";", 1}, {"a", 1}, {"a;", 1}, {"a; b;c", 3},
                {"a ;  b ; c", 3}, {"a;;b", 3}, {"\t;x", 2}};
  for (const COUNT& c : counts) EXPECT_EQ(srclistcount(c.text), c.items) << c.text;
  EXPECT_EQ(srclistcount(nullptr), 0);
  VFDLINES lines;
  EXPECT_EQ(splitvfdlines("1\n2\n3\n4\n5\n6", lines), 4);
  EXPECT_STREQ(lines.line[3], "4");
  // The lines still hold "1" to "4" from the call before, so a null text must clear them as well
  // as return 0.
  EXPECT_EQ(splitvfdlines(nullptr, lines), 0);
  EXPECT_STREQ(lines.line[0], "");
}

TEST_F(TEXTS, TheSourceListSetsThePatchRanges) {
  // With three items the highest source is 2, so the 5 stored here must come down to 2 when the
  // list arrives.
  object("MIX/CHAN/MIC/SRCIND", OTHERCHANNEL)->storevalue(5);
  object("MIX/SRCLIST")->changetext("a; b;c", SRC_EXTERN);
  EXPECT_EQ(text("MIX/SRCLIST"), "a; b;c");
  EXPECT_EQ(value("MIX/CHAN/MIC/SRCIND", OTHERCHANNEL), 2);
  EXPECT_EQ(value("MIX/CHAN/MIC/SRCIND", THECHANNEL), 2);  // it stood at 3
  EXPECT_EQ(value("WORK/CHAN/MIC/SRCIND", 0), 2);          // and its strips follow
  object("MIX/CHAN/MIC/SRCIND", PARTNER2)->storevalue(1);
  object("MIX/SRCLIST")->changetext("a;b;c;d", SRC_EXTERN);
  EXPECT_EQ(value("MIX/CHAN/MIC/SRCIND", PARTNER2), 1);  // below the count: kept
  for (int c = 0; c < 4; c++) EXPECT_EQ(object("MIX/CHAN/MIC/SRCIND", c)->range, 4) << c;
  // An empty list takes value and range to 0, and the value does not become 0 - 1.
  object("MIX/SRCLIST")->changetext("", SRC_EXTERN);
  for (int c = 0; c < 4; c++) {
    EXPECT_EQ(value("MIX/CHAN/MIC/SRCIND", c), 0) << c;
    EXPECT_EQ(object("MIX/CHAN/MIC/SRCIND", c)->range, 0) << c;
  }
}

TEST_F(TEXTS, InUseKeepsTheRecorderStripsSelectionBit) {
  AOBJECT* led = object("ORV/CHAN/SELXLED", 0, THECHANNEL);
  const int32_t partner = value("MIX/CHAN/INUSE", PARTNER1);
  // In this lamp value 2 is the selection bit and 1 the in-use bit, so in use gives 2 + 1 = 3 and
  // clearing it gives 2 again.
  led->storevalue(2);
  object("MIX/CHAN/INUSE", THECHANNEL)->change(1, SRC_EXTERN);
  EXPECT_EQ(led->getvalue(), 3);
  EXPECT_EQ(value("WORK/CHAN/INUSE", 0), 1);
  EXPECT_EQ(value("WORK/CHAN/INUSE", 1), 1);
  EXPECT_EQ(value("WORK/CHAN/INUSE", 2), 0);
  EXPECT_EQ(value("SELECT/INUSE"), 1);
  object("MIX/CHAN/INUSE", THECHANNEL)->change(0, SRC_EXTERN);
  EXPECT_EQ(led->getvalue(), 2);
  led->storevalue(1);
  // The state is already 0, yet the lamp still goes from 1 to 0: unlike a title, an unchanged
  // in-use state is passed on again.
  object("MIX/CHAN/INUSE", THECHANNEL)->change(0, SRC_EXTERN);
  EXPECT_EQ(led->getvalue(), 0);
  // From SELECT's own change: not back into SELECT.
  object("SELECT/INUSE")->storevalue(SENTINEL);
  object("MIX/CHAN/INUSE", THECHANNEL)->setvalue(1, CHANGE_ORIGIN(2).nopropagate(), SRC_UI);
  EXPECT_EQ(value("SELECT/INUSE"), SENTINEL);
  // Elsewhere an in-use object only stores.
  object("WORK/CHAN/INUSE", 2)->change(5, SRC_UI);
  EXPECT_EQ(value("WORK/CHAN/INUSE", 2), 5);
  EXPECT_EQ(value("MIX/CHAN/INUSE", PARTNER1), partner);
}

TEST_F(TEXTS, TheWorkStripTextIsRebuiltOnEverySet) {
  consoleoptions.vfdname = 1;
  object("MIX/CHAN/INUSE", THECHANNEL)->storevalue(1);
  // Written directly, so nothing reaches the strip yet. The set of 7 below makes the strip fetch
  // the title, and the 7 itself is not shown.
  static_cast<AOBJECT_TEXT*>(object("MIX/CHAN/CURRENT", THECHANNEL))->text = "Keys";
  const std::vector<SUBOBJECT_HWOUT_TEXT*> lines = hwlines(object("WORK/CHAN/PICTURE", 0), 4);
  object("WORK/CHAN/PICTURE", 0)->change(7, SRC_UI);
  EXPECT_STREQ(lines[0]->text, "Keys");
}

// The error list's entries as "code:text", and a list clock that counts the reports.
static std::vector<std::string> errorrows(const VORTHANE& core) {
  LISTROW rows[ENTRYLIST::SIZE];
  const int n = core.errorlist.copyrows(0, ENTRYLIST::SIZE, rows, nullptr);
  std::vector<std::string> out;
  for (int i = 0; i < n; i++) out.push_back(std::to_string(rows[i].code) + ":" + rows[i].text);
  return out;
}
static int reports = 0;
// Stands in for the list's clock, so the count goes up whenever a report asks for the time.
static int64_t countreports() { return ++reports; }

TEST_F(TEXTS, TheEngineVersionConflictIsOneConsoleError) {
  reports = 0;
  core.listclock.store(countreports);
  AOBJECT* conflict = object("SYSPAGE/ENGVERSION");
  conflict->changetext("Engine 2.1 needs console 3.0", SRC_EXTERN);
  conflict->changetext("Engine 2.2 needs console 3.0", SRC_EXTERN);
  // The second conflict replaces the first.
  EXPECT_EQ(errorrows(core), std::vector<std::string>{"10:Engine 2.2 needs console 3.0"});
  EXPECT_EQ(text("SYSPAGE/ENGVERSION"), "Engine 2.2 needs console 3.0");
  // An empty text takes the error off the list, here from the remote source.
  conflict->changetext("", SRC_REMOTE);
  EXPECT_EQ(core.errorlist.size(), 0);
  conflict->changetext("from a key", SRC_UI);
  // The two engine texts make the 2. Neither the clearing nor the operator's text adds a report.
  EXPECT_EQ(reports, 2);
  EXPECT_EQ(core.errorlist.size(), 0);
  EXPECT_EQ(text("SYSPAGE/ENGVERSION"), "from a key");
}

}  // namespace
