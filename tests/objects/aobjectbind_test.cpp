/*
 * Checks the linked list of bindings that an AOBJECT carries: appending keeps head, tail, links
 * and owner in step, and expanding an array gives each element bindings of its own. Bindings come
 * from newsubobject(), are handed over with addsubobject() and are read back by walking the list.
 * They have to be attached to element 0 before replicate(), since that element is the model for
 * the others.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/subobject.h"
#include "core/aobject.h"

namespace {

std::vector<SUBOBJECT*> bindingsof(const AOBJECT* o) {
  std::vector<SUBOBJECT*> list;
  for (SUBOBJECT* b = o->subobjects; b != nullptr; b = AOBJECT::nextsubobject(b)) list.push_back(b);
  return list;
}

}  // namespace

TEST(AobjectBindings, AddsubobjectAppendsAtTheTail) {
  AOBJECT o;
  SUBOBJECT* a = newsubobject(SUBOBJ_HWOUT_INT);
  SUBOBJECT* b = newsubobject(SUBOBJ_VIEW_TEXT);
  a->next = b;  // a stale link is cleared
  o.addsubobject(a);
  EXPECT_EQ(o.subobjects, a);
  EXPECT_EQ(o.lastsubobject, a);
  EXPECT_EQ(a->next, nullptr);
  o.addsubobject(b);
  EXPECT_EQ(bindingsof(&o), (std::vector<SUBOBJECT*>{a, b}));
  EXPECT_EQ(o.lastsubobject, b);
  EXPECT_EQ(b->next, nullptr);
  EXPECT_EQ(a->owner, &o);
  EXPECT_EQ(b->owner, &o);
}

TEST(AobjectBindings, EveryElementGetsItsOwnCopiesInListOrder) {
  const int kinds[] = {SUBOBJ_HWOUT_INT, SUBOBJ_QUARN, SUBOBJ_VIEW_TEXT};
  AOBJECT_ROOT root;
  root.allocmembers(1);
  AOBJECT* first = root.buildelement0<AOBJECT>(0, 3);
  first->allocmembers(1);
  AOBJECT* inner = first->buildelement0<AOBJECT>(0, 2);
  for (int kind : kinds) first->addsubobject(newsubobject(kind));
  // The inner binding is attached before the expansion too, so the copying has to reach nested
  // members: 3 outer elements with 2 inner ones each give 6 inner bindings.
  inner->addsubobject(newsubobject(SUBOBJ_HWIN_INT));
  root.replicate();

  std::vector<SUBOBJECT*> seen;
  for (int j = 0; j < 3; j++) {
    SCOPED_TRACE(j);
    AOBJECT* e = root.member(0, j);
    std::vector<SUBOBJECT*> list = bindingsof(e);
    ASSERT_EQ(list.size(), 3u);
    for (size_t k = 0; k < list.size(); k++) {
      EXPECT_EQ(list[k]->kind, kinds[k]);
      EXPECT_EQ(list[k]->owner, e);
      seen.push_back(list[k]);
    }
    EXPECT_EQ(e->lastsubobject, list.back());
    EXPECT_EQ(list.back()->next, nullptr);
    for (int k = 0; k < 2; k++) {
      AOBJECT* m = e->member(0, k);
      ASSERT_NE(m->subobjects, nullptr);
      EXPECT_EQ(m->subobjects->owner, m);
      // Head equal to tail means the list holds exactly one binding.
      EXPECT_EQ(m->subobjects, m->lastsubobject);
      seen.push_back(m->subobjects);
    }
  }
  // No binding is shared between two objects.
  for (size_t x = 0; x < seen.size(); x++) {
    // Compares each pair once: 3 x 3 outer and 3 x 2 inner bindings make 15 pointers, so 105
    // pairs.
    for (size_t y = x + 1; y < seen.size(); y++) EXPECT_NE(seen[x], seen[y]);
  }
}

TEST(AobjectBindings, QuarnCast) {
  SUBOBJECT* quarn = newsubobject(SUBOBJ_QUARN);
  SUBOBJECT* plugin = newsubobject(SUBOBJ_QUARN_PLUGIN);
  SUBOBJECT* out = newsubobject(SUBOBJ_HWOUT_INT);
  EXPECT_EQ(static_cast<SUBOBJECT*>(toquarn(quarn)), quarn);
  EXPECT_EQ(static_cast<SUBOBJECT*>(toquarn(plugin)), plugin);
  EXPECT_EQ(toquarn(out), nullptr);
  EXPECT_EQ(toquarn(nullptr), nullptr);
  AOBJECT o;  // the object deletes what it holds
  o.addsubobject(quarn);
  o.addsubobject(plugin);
  o.addsubobject(out);
}
