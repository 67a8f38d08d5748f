#include "core/acronym.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/comperr.h"
#include "platform/msgbox.h"
#include "testtree.h"

namespace {

struct ENTERED {
  const char* acronym;
  int slot;
};

ACRONYMTRIE maketrie(const std::vector<ENTERED>& entries) {
  ACRONYMTRIE trie;
  for (const ENTERED& e : entries) trie.enter(e.acronym, e.slot);
  return trie;
}

// The work strip's members that share first letters: P, HP, Hp, Hr, Hy, Hw, XP.
const std::vector<ENTERED> workstrip = {{"P", 14}, {"HP", 15}, {"Hr", 18}, {"Hy", 19},
                                        {"Hw", 20}, {"XP", 21}, {"Hp", 22}, {"m", 17},
                                        {"M", 3}};

std::vector<std::string> boxes;
int recordbox(const char* text, const char* caption, unsigned) {
  boxes.push_back(std::string(caption) + "|" + text);
  return 1;
}

}  // namespace

TEST(Acronymtrie, SharedFirstLetterTakesOnePage) {
  const ACRONYMTRIE trie = maketrie(workstrip);
  // Page 0, the page after H, the page after X.
  EXPECT_EQ(trie.pagecount(), 3);
  EXPECT_EQ(trie.entries[acronymentry('P')], 14);
  EXPECT_GE(trie.entries[acronymentry('H')], ACRONYM_LINK);
  EXPECT_NE(trie.entries[acronymentry('H')], ACRONYM_EMPTY);
}

TEST(Acronymtrie, LookupStopsAtTheFirstCompleteAcronym) {
  const ACRONYMTRIE trie = maketrie(workstrip);
  struct CASE {
    const char* text;
    int slot;
    int consumed;
  };
  const CASE cases[] = {
      {"Mc3", 3, 1},      // M ends the acronym; "c3" is the next level's
      {"HP3", 15, 2},     {"Hp", 22, 2},   {"m0O", 17, 1}, {"P", 14, 1},
      {"Hq", -1, 1},      // H matched, q matches nothing: the cursor stays on q
      {"H", -1, 1},       // the text ends inside an acronym
      {"Q", -1, 0},       {"", -1, 0},     {"3", -1, 0},
      {"\xCD", 3, 1},     // above 127: the entry of (c AND 0x7F), here M
  };
  for (const CASE& c : cases) {
    const char* cursor = c.text;
    EXPECT_EQ(trie.find(cursor), c.slot) << c.text;
    EXPECT_EQ(cursor - c.text, c.consumed) << c.text;
  }
}

TEST(Acronymtrie, ControlCharactersUseTheBlanksEntry) {
  const ACRONYMTRIE trie = maketrie({{" ", 5}});
  const char* cursor = "\x01";
  EXPECT_EQ(trie.find(cursor), 5);
}

TEST(Acronymtrie, AmbiguousAcronymsFail) {
  const std::vector<std::vector<ENTERED>> cases = {
      {{"M", 0}, {"MC", 1}},  // a prefix entered first
      {{"MC", 0}, {"M", 1}},  // a prefix entered second
      {{"M", 0}, {"M", 1}},   // equal
      {{"Hp", 0}, {"Hp", 1}},
  };
  for (const auto& entries : cases) {
    ACRONYMTRIE trie;
    trie.enter(entries[0].acronym, entries[0].slot);
    try {
      trie.enter(entries[1].acronym, entries[1].slot);
      ADD_FAILURE() << entries[0].acronym << " then " << entries[1].acronym;
    } catch (PROTOCOMPERR code) {
      EXPECT_EQ(code, COMPERR_AMBIGUOUSACRONYM);
    }
  }
  // Case makes different acronyms.
  EXPECT_NO_THROW(maketrie({{"m", 0}, {"M", 1}}));
  EXPECT_NO_THROW(maketrie({{"mc", 0}, {"Mc", 1}, {"MC", 2}, {"mC", 3}}));
}

TEST(Acronymtrie, PageLimitAndFarPages) {
  // Three-letter acronyms: every new two-letter start takes a page.
  ACRONYMTRIE trie;
  std::vector<std::string> entered;
  PROTOCOMPERR thrown = COMPERR_HANDLED;
  try {
    for (char a = '!'; a <= '~'; a++) {
      for (char b = '!'; b <= '~'; b++) {
        const std::string text = {a, b, 'x'};
        trie.enter(text.c_str(), static_cast<int>(entered.size() % 1000));
        entered.push_back(text);
      }
    }
  } catch (PROTOCOMPERR code) {
    thrown = code;
  }
  EXPECT_EQ(thrown, COMPERR_ACRONYMPAGES);
  EXPECT_EQ(trie.pagecount(), ACRONYM_MAXPAGES);
  // Every acronym entered, also those on the last pages, reads back as its own slot.
  ASSERT_GT(entered.size(), 400u);
  for (size_t k = 0; k < entered.size(); k++) {
    const char* cursor = entered[k].c_str();
    ASSERT_EQ(trie.find(cursor), static_cast<int>(k % 1000)) << entered[k];
    EXPECT_EQ(*cursor, '\0');
  }
}

TEST(Acronymtrie, DictionaryLevelsArePrefixFree) {
  int largest = 0;
  int largesttype = -1;
  for (int parent = 0; parent < OBJTYPE_COUNT; parent++) {
    if (objtype(parent).children == 0) continue;
    ACRONYMTRIE trie;
    for (int t = parent + 1; t < OBJTYPE_COUNT; t++) {
      if (objtype(t).parent != parent || t == 0) continue;
      EXPECT_NO_THROW(trie.enter(objtype(t).acronym, objtype(t).slot)) << objtype(t).keyword;
    }
    if (trie.pagecount() > largest) {
      largest = trie.pagecount();
      largesttype = parent;
    }
  }
  EXPECT_EQ(largest, 8);
  EXPECT_EQ(largesttype, typeofpath("SYSPAGE"));
}

TEST(Acronymbuild, TriesOverBuiltArraysOnly) {
  TESTTREE tree;
  AOBJECT* mix = tree.add(tree.core.rootobject, "MIX", 1);
  AOBJECT* chan = tree.add(mix, "MIX/CHAN", 2);
  tree.add(chan, "MIX/CHAN/ON", 1);
  // Before the start no item has a trie.
  const char* text = "M";
  const char* cursor = text;
  EXPECT_EQ(findacronym(tree.core.rootobject->item, cursor), -1);
  EXPECT_EQ(cursor, text);
  tree.finish();
  cursor = "M";
  EXPECT_EQ(findacronym(tree.core.rootobject->item, cursor), objtype(typeofpath("MIX")).slot);
  cursor = "B";  // BUS exists in the dictionary but not in this tree
  EXPECT_EQ(findacronym(tree.core.rootobject->item, cursor), -1);
  cursor = "O";
  EXPECT_EQ(findacronym(chan->item, cursor), objtype(typeofpath("MIX/CHAN/ON")).slot);
  cursor = "M";  // MEMSTATE is not built
  EXPECT_EQ(findacronym(chan->item, cursor), -1);
  // Every copy of an array shares its item and so its trie.
  EXPECT_EQ(tree.core.findpath("Mc1")->item, chan->item);
  // Items of other kinds and the root container have none.
  EXPECT_EQ(tree.core.rootitem->acronyms, nullptr);
}

TEST(Acronymbuild, UnbuiltTypesMayCollide) {
  // MEMSTATE (M) built, SCENEPAGE/CAPS (MC) is no member here: no error.
  TESTTREE tree;
  AOBJECT* mix = tree.add(tree.core.rootobject, "MIX", 1);
  AOBJECT* chan = tree.add(mix, "MIX/CHAN", 1);
  tree.add(chan, "MIX/CHAN/MEMSTATE", 1);
  EXPECT_NO_THROW(tree.finish());
}

TEST(Acronymbuild, AmbiguousMemberShowsItsPathAndAbandons) {
  boxes.clear();
  const plat::MESSAGEBOXHOOK old = plat::setmessageboxhook(recordbox);
  TESTTREE tree;
  AOBJECT* mix = tree.add(tree.core.rootobject, "MIX", 1);
  AOBJECT* chan = tree.add(mix, "MIX/CHAN", 1);
  // A member array holding an element of type SCENEPAGE/CAPS ("MC") in the ON slot, which
  // comes before MEMSTATE ("M"): entering M then fails.
  tree.add(chan, typeofpath("SCENEPAGE/CAPS"), 1, objtype(typeofpath("MIX/CHAN/ON")).slot);
  tree.add(chan, "MIX/CHAN/MEMSTATE", 1);
  PROTOCOMPERR thrown = COMPERR_SYNTAX;
  try {
    tree.finish();
  } catch (PROTOCOMPERR code) {
    thrown = code;
  }
  plat::setmessageboxhook(old);
  EXPECT_EQ(thrown, COMPERR_HANDLED);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "KVX Console / Engine|Compile error -- acronym M of MIX CHAN MEMSTATE \n"
            "Ambiguous acronym");
  // Items built before the failure keep their tries; the failing one has none.
  EXPECT_NE(tree.core.rootobject->item->acronyms, nullptr);
  EXPECT_NE(mix->item->acronyms, nullptr);
  EXPECT_EQ(chan->item->acronyms, nullptr);
  EXPECT_EQ(tree.core.hierarchyready, 0);
}
