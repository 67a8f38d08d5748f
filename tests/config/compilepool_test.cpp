#include "config/compilepool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/expr.h"
#include "config/treeitem.h"

namespace {

// Many objects of mixed sizes, each filled with its own byte, come out distinct, aligned
// and intact through several blocks; a given-back object is taken
// again for its size.
TEST(COMPILEPOOL, ObjectsThroughManyBlocksAndBack) {
  size_t live = compilepoollive();
  size_t reserved = compilepoolreserved();
  struct OBJECT {
    unsigned char* p;
    size_t n;
  };
  std::vector<OBJECT> objects;
  const size_t sizes[] = {1, 16, 32, 40, 336, 512};
  for (int i = 0; i < 30000; ++i) {
    size_t n = sizes[i % 6];
    auto* p = static_cast<unsigned char*>(compilepoolallocate(n));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
    memset(p, i & 0xFF, n);
    objects.push_back({p, n});
  }
  EXPECT_EQ(compilepoollive(), live + objects.size());
  // 4.8 MB of objects: the block in use holds at most 2 MB of them.
  EXPECT_GE(compilepoolreserved(), reserved + (size_t{4} << 20));
  std::set<unsigned char*> distinct;
  for (size_t i = 0; i < objects.size(); ++i) {
    distinct.insert(objects[i].p);
    for (size_t k = 0; k < objects[i].n; ++k) ASSERT_EQ(objects[i].p[k], i & 0xFF) << i;
  }
  EXPECT_EQ(distinct.size(), objects.size());

  compilepoolrelease(objects[6].p, 1);
  void* again = compilepoolallocate(16);  // 1 and 16 bytes share a size
  EXPECT_EQ(again, objects[6].p);
  void* other = compilepoolallocate(336);
  EXPECT_NE(other, again);
  compilepoolrelease(other, 336);
  for (const OBJECT& o : objects) compilepoolrelease(o.p, o.n);
  EXPECT_EQ(compilepoollive(), live);
}

// Giving the last object back returns every block but the first.
TEST(COMPILEPOOL, EmptiedPoolKeepsOneBlock) {
  if (compilepoollive() != 0) GTEST_SKIP() << "objects of other tests are still out";
  std::vector<void*> objects;
  for (int i = 0; i < 20000; ++i) objects.push_back(compilepoolallocate(336));
  EXPECT_GT(compilepoolreserved(), size_t{4} << 20);
  for (void* p : objects) compilepoolrelease(p, 336);
  EXPECT_EQ(compilepoollive(), 0u);
  EXPECT_EQ(compilepoolreserved(), size_t{2} << 20);
}

// Prepared blocks count as held, are filled before any new block is mapped, and go back
// with the others once the pool empties.
TEST(COMPILEPOOL, PreparedBlocksAreTakenFirst) {
  if (compilepoollive() != 0) GTEST_SKIP() << "objects of other tests are still out";
  std::vector<void*> objects{compilepoolallocate(336)};
  const size_t held = compilepoolreserved();
  const size_t prepared = held + (size_t{4} << 20);
  compilepoolprepare(prepared);
  EXPECT_EQ(compilepoolreserved(), prepared);
  compilepoolprepare(held);  // already held: nothing more
  EXPECT_EQ(compilepoolreserved(), prepared);
  // Nearly three blocks of objects: the block in use, then both prepared ones.
  for (int i = 0; i < 17000; ++i) objects.push_back(compilepoolallocate(336));
  EXPECT_EQ(compilepoolreserved(), prepared);
  compilepoolprepare(prepared + 1);  // a block more, left unused
  EXPECT_EQ(compilepoolreserved(), prepared + (size_t{2} << 20));
  for (void* p : objects) compilepoolrelease(p, 336);
  EXPECT_EQ(compilepoollive(), 0u);
  EXPECT_EQ(compilepoolreserved(), size_t{2} << 20);
}

TEST(COMPILEPOOL, LargeObjectsComeFromTheHeap) {
  size_t live = compilepoollive();
  void* p = compilepoolallocate(4096);
  EXPECT_EQ(compilepoollive(), live);
  memset(p, 1, 4096);
  compilepoolrelease(p, 4096);
  compilepoolrelease(nullptr, 16);
  EXPECT_EQ(compilepoollive(), live);
}

TEST(COMPILEPOOL, ItemsAndExpressionNodesLiveInThePool) {
  size_t live = compilepoollive();
  {
    std::unique_ptr<TREEITEM> item(createtreeitem(TAG_TABLE));
    item->addchild(createtreeitem(TAG_DATA));
    auto node = std::make_unique<EXPRNODE>(EXPRNODE::BINARY);
    node->left = new EXPRNODE(EXPRNODE::INTEGER);
    EXPECT_EQ(compilepoollive(), live + 4);
  }
  EXPECT_EQ(compilepoollive(), live);
}

// Texts are copied into the pool and told apart from texts of the heap; a text too long for
// the pool comes from the heap.
TEST(COMPILEPOOL, TextsAndWhoOwnsThem) {
  auto keep = std::make_unique<EXPRNODE>(EXPRNODE::INTEGER);  // the pool stays in use
  char* text = compilepooltext("MIX x", 3);
  EXPECT_STREQ(text, "MIX");
  EXPECT_TRUE(compilepoolowns(text));
  std::string big(5000, 'b');
  char* heap = compilepooltext(big.c_str(), big.size());
  EXPECT_EQ(heap, big);
  EXPECT_FALSE(compilepoolowns(heap));
  delete[] heap;
  auto other = std::make_unique<char[]>(8);
  EXPECT_FALSE(compilepoolowns(other.get()));
  EXPECT_FALSE(compilepoolowns(&big));
  EXPECT_TRUE(compilepoolowns(keep.get()));
  compilepoolforgettext(text);
}

#if defined(__SANITIZE_ADDRESS__)
#define POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_ASAN 1
#endif
#endif

#ifdef POOL_ASAN
// The address sanitizer sees a pooled object once it is given back.
TEST(COMPILEPOOLDeathTest, UseAfterDeleteIsReported) {
  EXPECT_DEATH(
      {
        auto* node = new EXPRNODE(EXPRNODE::INTEGER);
        EXPRNODE* keep = new EXPRNODE(EXPRNODE::INTEGER);  // the pool stays in use
        delete node;
        volatile int kind = node->kind;
        (void)kind;
        delete keep;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        EXPRNODE* keep = new EXPRNODE(EXPRNODE::INTEGER);
        char* text = compilepooltext("name", 4);
        compilepoolforgettext(text);
        volatile char c = text[0];
        (void)c;
        delete keep;
      },
      "use-after-poison");
}
#endif

}  // namespace
