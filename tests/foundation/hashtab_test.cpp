#include "foundation/hashtab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloccount.h"

TEST(Hashtab, HashOfKnownKeys) {
  // Worked from the rule: little-endian words of the first 20 bytes XORed, the last 1-3
  // counted bytes XORed into the low bytes.
  struct CASE {
    const char* key;
    uint32_t hash;
    uint32_t bucket2049;
  };
  const CASE cases[] = {
      {"", 0, 0},
      {"a", 0x61, 97},
      {"abcd", 0x64636261, 1927},                  // "dcba" read as one word
      {"abcde", 0x64636204, 1834},                 // 0x64636261 ^ 0x65 in the lowest byte
      {"FADER", 0x45444114, 417},                  // 0x45444146 ^ 0x52
      {"abcdefg", 0x64040404, 1300},               // 0x64636261 ^ 0x00676665
      {"abcdefgh", 0x0C040404, 948},               // 0x64636261 ^ 0x68676665
      {"abcdefghijklmnopqrstuvwxyz", 0x64737271, 1429},  // only "abcd".."qrst" count
      {"\xff\x01", 0x01FF, 511},                   // bytes are unsigned
  };
  HASHTAB<int> table;
  for (const CASE& c : cases) {
    EXPECT_EQ(hashkey(ASTRING(c.key)), c.hash) << c.key;
    uint32_t bucket = 0;
    EXPECT_EQ(table.getassocat(ASTRING(c.key), bucket), nullptr);
    EXPECT_EQ(bucket, c.bucket2049) << c.key;
  }
}

TEST(Hashtab, InsertLookupAndRemove) {
  HASHTAB<int> table;
  EXPECT_EQ(table.gethashtablesize(), 2049u);
  int value = -1;
  EXPECT_FALSE(table.lookup("x", value));
  EXPECT_FALSE(table.removekey("x"));  // no buckets yet

  EXPECT_EQ(table["x"], 0);  // inserted with a zero value
  table["x"] = 5;
  table["y"] = 6;
  EXPECT_EQ(table.getcount(), 2);
  EXPECT_TRUE(table.lookup("x", value));
  EXPECT_EQ(value, 5);
  EXPECT_EQ(table["y"], 6);
  EXPECT_EQ(table.getcount(), 2);

  EXPECT_FALSE(table.removekey("z"));
  EXPECT_TRUE(table.removekey("x"));
  EXPECT_FALSE(table.lookup("x", value));
  EXPECT_EQ(table.getcount(), 1);
}

TEST(Hashtab, KeysAreCaseSensitiveAndToldApartBeyondTheHashedPrefix) {
  HASHTAB<int> table;
  const char* keys[] = {"fader", "FADER", "Fader", "prefix_of_twenty_ch_A", "prefix_of_twenty_ch_B",
                        "prefix_of_twenty_ch_AA"};
  for (int i = 0; i < 6; ++i) table[keys[i]] = i + 1;
  EXPECT_EQ(table.getcount(), 6);
  for (int i = 0; i < 6; ++i) {
    int value = 0;
    EXPECT_TRUE(table.lookup(keys[i], value));
    EXPECT_EQ(value, i + 1) << keys[i];
  }
  uint32_t a = 0, b = 0;
  table.getassocat(keys[3], a);
  table.getassocat(keys[4], b);
  EXPECT_EQ(a, b);  // same first 20 characters, same bucket
  EXPECT_TRUE(table.removekey(keys[4]));
  int value = 0;
  EXPECT_TRUE(table.lookup(keys[3], value));
  EXPECT_EQ(value, 4);
}

TEST(Hashtab, NodesComeFromBlocksAndAreRecycled) {
  HASHTAB<int> table(2);
  ALLOCWATCH watch;
  ASTRING a("a"), b("b"), c("c");
  long base = watch.count();
  table[a] = 1;  // the bucket array and the first block; the key shares a's text
  EXPECT_EQ(watch.count() - base, 2);
  table[b] = 2;  // second node of the same block
  EXPECT_EQ(watch.count() - base, 2);
  uint32_t bucket;
  EXPECT_EQ(table.getassocat(b, bucket), table.getassocat(a, bucket) + 1);  // block order
  table[c] = 3;  // a second block
  EXPECT_EQ(watch.count() - base, 3);
  table.removekey(b);
  table["d"];  // reuses b's node: only the key's own text is allocated
  EXPECT_EQ(watch.count() - base, 4);
}

TEST(Hashtab, RemovingTheLastKeyFreesEverything) {
  HASHTAB<int> table(4);
  ASTRING key("only");
  for (int round = 0; round < 2; ++round) {
    ALLOCWATCH watch;
    table[key] = 1;
    EXPECT_EQ(watch.count(), 2) << round;  // buckets and one block, every time
    EXPECT_TRUE(table.removekey(key));
    HASHPOS pos;
    ASTRING k;
    int v;
    EXPECT_FALSE(table.getnextassoc(pos, k, v));  // no buckets left
    uint32_t bucket;
    EXPECT_EQ(table.getassocat(key, bucket), nullptr);
  }
}

TEST(Hashtab, WalkGoesInBucketOrderLatestFirst) {
  HASHTAB<int> table;
  HASHPOS pos;
  ASTRING key;
  int value = 0;
  EXPECT_FALSE(table.getnextassoc(pos, key, value));  // never filled

  table.inithashtable(7);
  // 'a' = 97 -> bucket 6, 'b' -> 0, 'c' -> 1, 'h' = 104 -> 6
  const char* inserted[] = {"a", "b", "c", "h"};
  for (int i = 0; i < 4; ++i) table[inserted[i]] = i;
  std::vector<std::string> walked;
  pos = HASHPOS();
  while (table.getnextassoc(pos, key, value)) walked.emplace_back(key);
  EXPECT_EQ(walked, (std::vector<std::string>{"b", "c", "h", "a"}));
  EXPECT_FALSE(table.getnextassoc(pos, key, value));  // stays past the end

  for (const char* k : inserted) table.removekey(k);
  pos = HASHPOS();
  EXPECT_FALSE(table.getnextassoc(pos, key, value));
}

namespace {
struct RECORD {
  static inline int destroyed = 0;
  ~RECORD() { ++destroyed; }
};
}  // namespace

TEST(Hashtab, TheTableOwnsItsPointerValues) {
  RECORD::destroyed = 0;
  {
    HASHTAB<RECORD*> table;
    table["a"] = new RECORD;
    table["b"] = new RECORD;
    table["c"] = new RECORD;
    table["d"];  // a null value is fine
    EXPECT_TRUE(table.removekey("a"));
    EXPECT_EQ(RECORD::destroyed, 1);
    table.removeall();
    EXPECT_EQ(RECORD::destroyed, 3);
    EXPECT_EQ(table.getcount(), 0);
    table["e"] = new RECORD;
  }
  EXPECT_EQ(RECORD::destroyed, 4);  // the destructor empties the table
}

TEST(Hashtab, NumericKeys) {
  HASHTAB<int, int> table;
  table.inithashtable(4097, false);
  table[12] = 1;
  table[12 + 4097] = 2;  // same bucket
  int value = 0;
  EXPECT_TRUE(table.lookup(12, value));
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(table.lookup(12 + 4097, value));
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(table.lookup(13, value));
}

TEST(HashtabDeathTest, ProgrammingErrorsAreReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(HASHTAB<int> bad(0), "Assertion failed in hashtab");
  HASHTAB<int> table;
  EXPECT_DEATH(table.inithashtable(0), "Assertion failed in hashtab");
  table["x"] = 1;
  EXPECT_DEATH(table.inithashtable(257), "Assertion failed in hashtab");
}
