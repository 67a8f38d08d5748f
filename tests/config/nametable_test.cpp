#include "config/nametable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Names of the shape description files use, many of which share the owning table's hash.
std::vector<std::string> names(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("M" + std::to_string(i % 20) + "_" + std::to_string(i / 20));
  return v;
}

// The table against a map kept beside it through adds, removals (in shuffled order, so
// that slots in the middle of probe runs go) and adds again: every name is found exactly
// when the map has it, by string, by text and by a text without its terminator.
TEST(NAMETABLE, FindsWhatTheMapHoldsThroughAddsAndRemovals) {
  NAMETABLE<int> table;
  std::map<std::string, int> model;
  std::vector<std::string> all = names(3000);
  for (size_t i = 0; i < all.size(); ++i) {
    table[ASTRING(all[i].c_str())] = static_cast<int>(i) + 1;
    model[all[i]] = static_cast<int>(i) + 1;
  }
  std::vector<std::string> order = all;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (size_t i = 0; i < order.size() / 2; ++i) {
    EXPECT_TRUE(table.removekey(ASTRING(order[i].c_str())));
    EXPECT_FALSE(table.removekey(ASTRING(order[i].c_str())));
    model.erase(order[i]);
  }
  for (size_t i = 0; i < order.size() / 4; ++i) {
    table[order[i].c_str()] = -1;
    model[order[i]] = -1;
  }
  ASSERT_EQ(table.getcount(), static_cast<int>(model.size()));
  for (const std::string& name : all) {
    SCOPED_TRACE(name);
    auto it = model.find(name);
    int value = 0;
    EXPECT_EQ(table.lookup(ASTRING(name.c_str()), value), it != model.end());
    if (it != model.end()) {
      EXPECT_EQ(value, it->second);
    }
    std::string longer = name + "x";
    EXPECT_EQ(table.lookup(longer.c_str(), name.size(), value), it != model.end());
    EXPECT_EQ(table.lookup(name.c_str(), value), it != model.end());
  }
  int value = 0;
  EXPECT_FALSE(table.lookup("", value));
  EXPECT_FALSE(table.lookup("M1_", value));
}

// The walk is the owning table's: the same keys in the same order as a HASHTAB filled alike.
TEST(NAMETABLE, WalksInTheOwningTablesOrder) {
  NAMETABLE<int> table;
  HASHTAB<int> plain;
  table.inithashtable(257, false);
  plain.inithashtable(257, false);
  for (const std::string& name : names(600)) {
    table[name.c_str()] = 1;
    plain[name.c_str()] = 1;
  }
  table.removekey("M3_4");
  plain.removekey("M3_4");
  HASHPOS a, b;
  ASTRING ka, kb;
  int va, vb;
  int n = 0;
  while (table.getnextassoc(a, ka, va)) {
    ASSERT_TRUE(plain.getnextassoc(b, kb, vb));
    EXPECT_STREQ(ka, kb);
    ++n;
  }
  EXPECT_FALSE(plain.getnextassoc(b, kb, vb));
  EXPECT_EQ(n, 599);
  EXPECT_EQ(table.gethashtablesize(), 257u);
}

TEST(NAMETABLE, EmptiedTableTakesNamesAgain) {
  NAMETABLE<std::string*> table;  // pointer values are owned and deleted
  table["A"] = new std::string("a");
  table["B"] = new std::string("b");
  EXPECT_TRUE(table.removekey("A"));
  EXPECT_TRUE(table.removekey("B"));  // the last one empties the owning table
  EXPECT_EQ(table.getcount(), 0);
  std::string* value = nullptr;
  EXPECT_FALSE(table.lookup("B", value));
  table["B"] = new std::string("b2");
  ASSERT_TRUE(table.lookup("B", value));
  EXPECT_EQ(*value, "b2");
  table.removeall();
  EXPECT_FALSE(table.lookup("B", value));
  table["C"] = new std::string("c");
  EXPECT_TRUE(table.lookup("C", value));
}

}  // namespace
