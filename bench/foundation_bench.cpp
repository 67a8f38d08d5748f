// String copies and copy on write; hash-table insert and lookup against std::unordered_map
// on the same 1000 keys.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/astring.h"
#include "foundation/hashtab.h"

namespace {

// 1000 names shaped like the ones the tables hold: symbols, macro names, acronym paths.
std::vector<std::string> makekeys() {
  // The index picks the shape by its remainder and also supplies the number: 12 gives 12 % 8 = 4,
  // hence AUX12SEND. No two keys are equal, so an insert run ends with 1000 entries.
  static const char* const shapes[] = {"CHAN_%d_FADER", "MX%dFD", "mute%d", "EQ_BAND_%d_GAIN",
                                       "AUX%dSEND", "Bus%d",   "SEL%dPN", "plugin_param_%d"};
  std::vector<std::string> keys;
  for (int i = 0; i < 1000; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, shapes[i % 8], i);
    keys.emplace_back(name);
  }
  return keys;
}

const std::vector<std::string>& stdkeys() {
  // Built once, on the first call, and shared by the benchmarks afterwards, so callers may hold
  // the reference.
  static const std::vector<std::string> keys = makekeys();
  return keys;
}

const std::vector<ASTRING>& astringkeys() {
  static const std::vector<ASTRING> keys = [] {
    std::vector<ASTRING> k;
    // Converted from the standard strings in the same order, so both tables are measured on
    // identical text.
    for (const std::string& s : stdkeys()) k.emplace_back(s.c_str());
    return k;
  }();
  return keys;
}

void BM_AstringCopy(benchmark::State& state) {
  ASTRING source("CHAN_12_EQ_BAND_3_GAIN");
  for (auto _ : state) {
    // The copy dies at the end of each iteration, so its destruction is timed as well.
    ASTRING copy(source);
    // Makes the compiler treat the copy as used; without it the whole body could be optimised
    // away.
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_AstringCopy);

void BM_StdStringCopy(benchmark::State& state) {
  // At 22 characters the text exceeds the 15 that libstdc++ stores inside the string object, so
  // there each copy allocates.
  std::string source("CHAN_12_EQ_BAND_3_GAIN");
  for (auto _ : state) {
    std::string copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_StdStringCopy);

// A copy that is then written: the shared block is copied to a private one first.
void BM_AstringCopyOnWrite(benchmark::State& state) {
  ASTRING source("CHAN_12_EQ_BAND_3_GAIN");
  for (auto _ : state) {
    ASTRING copy(source);
    // The text has no trailing blanks, so the result reads the same as the source.
    copy.trimright();
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_AstringCopyOnWrite);

void BM_AstringCopyAppend(benchmark::State& state) {
  ASTRING source("CHAN_12_EQ_BAND_3_GAIN");
  for (auto _ : state) {
    ASTRING copy(source);
    // Unlike the trim above, this makes the text longer, from 22 to 23 characters, so the copy
    // needs room for one more.
    copy += '!';
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_AstringCopyAppend);

void BM_HashtabInsert(benchmark::State& state) {
  const std::vector<ASTRING>& keys = astringkeys();
  for (auto _ : state) {
    // A fresh table for each iteration: the time covers construction, 1000 inserts with any growth
    // they cause, and destruction.
    HASHTAB<int> table(10);
    for (size_t i = 0; i < keys.size(); ++i) table[keys[i]] = static_cast<int>(i);
    benchmark::DoNotOptimize(table.getcount());
  }
  // Counts keys rather than iterations, so the reported rate is per insert.
  state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_HashtabInsert);

void BM_UnorderedMapInsert(benchmark::State& state) {
  const std::vector<std::string>& keys = stdkeys();
  for (auto _ : state) {
    // No reserve call, so rehashing while the map grows is part of the figure.
    std::unordered_map<std::string, int> table;
    for (size_t i = 0; i < keys.size(); ++i) table[keys[i]] = static_cast<int>(i);
    benchmark::DoNotOptimize(table.size());
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_UnorderedMapInsert);

void BM_HashtabLookup(benchmark::State& state) {
  const std::vector<ASTRING>& keys = astringkeys();
  HASHTAB<int> table(10);
  // Filled before the timed loop, so only the lookups are measured.
  for (size_t i = 0; i < keys.size(); ++i) table[keys[i]] = static_cast<int>(i);
  for (auto _ : state) {
    int sum = 0;
    for (const ASTRING& key : keys) {
      // Reset for each key, so that a value found earlier is not added again should a lookup find
      // nothing.
      int value = 0;
      table.lookup(key, value);
      sum += value;
    }
    // The sum ties the lookups to a used result, so they cannot be dropped. With every key found
    // it is 0 + 1 + ... + 999 = 499500.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_HashtabLookup);

void BM_UnorderedMapLookup(benchmark::State& state) {
  const std::vector<std::string>& keys = stdkeys();
  std::unordered_map<std::string, int> table;
  for (size_t i = 0; i < keys.size(); ++i) table[keys[i]] = static_cast<int>(i);
  for (auto _ : state) {
    int sum = 0;
    for (const std::string& key : keys) {
      auto found = table.find(key);
      // A missing key adds nothing, as in the hash-table version, which keeps the work of the two
      // loops comparable.
      if (found != table.end()) sum += found->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_UnorderedMapLookup);

}  // namespace

// Supplies main, which runs the benchmarks registered above and accepts the library's usual
// command-line flags.
BENCHMARK_MAIN();
