// A small object tree built by hand on real dictionary types, with the items that carry the
// acronym tries, for the addressing and trie tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/treeitem.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "tests/support/coreinit.h"

// Records the operations an assignment calls and keeps the value, flag and touch state as
// given (the setters' own rules are not under test here).
class RECORDOBJ : public AOBJECT {
 public:
  struct CALL {
    std::string op;
    int32_t value;
    CHANGE_SOURCE source;
  };
  RECORDOBJ() = default;
  RECORDOBJ(const RECORDOBJ& other)
      : AOBJECT(other), channel(other.channel), autokind(other.autokind) {}
  KVX_AOBJECT_COPY(RECORDOBJ)

  bool change(int32_t v, CHANGE_SOURCE source) override {
    calls.push_back({"change", v, source});
    value = v;
    return true;
  }
  bool changeflag(uint8_t f, CHANGE_SOURCE source) override {
    calls.push_back({"flag", f, source});
    flag = f;
    return true;
  }
  bool operate(int32_t v, CHANGE_SOURCE source) override {
    calls.push_back({"operate", v, source});
    value = v;
    return true;
  }
  void changetouch(int32_t state, CHANGE_SOURCE source) override {
    calls.push_back({"touch", state, source});
    touched = static_cast<uint8_t>(state);
  }
  void changetext(const char* t, CHANGE_SOURCE source) override {
    calls.push_back({"text", 0, source});
    text = t;
  }
  bool ischannel() override { return channel; }
  int chantype() override { return channel ? CHANTYPE_CHANNEL : CHANTYPE_NONE; }
  int automationkind() override { return autokind; }

  bool channel = false;
  int autokind = 0;
  std::vector<CALL> calls;
  std::string text;
};

// A core with a root object and its HIERARCHY item; arrays are added below any object,
// then finish() replicates the tree, builds the tries and marks the hierarchy ready.
class TESTTREE {
 public:
  TESTTREE() {
    previous = thecore;
    thecore = &core;
    initcore(core);
    core.rootobject = new AOBJECT_ROOT;
    core.rootobject->allocmembers(objtype(0).children);
    TREEITEM* item = new TREEITEM_HIERARCHY;
    item->context = &core;
    item->runtimeobject = core.rootobject;
    core.rootobject->item = item;
    core.rootitem->addchild(item);
  }
  ~TESTTREE() { thecore = previous; }
  TESTTREE(const TESTTREE&) = delete;
  TESTTREE& operator=(const TESTTREE&) = delete;

  // Element 0 of an array of `count` objects of the type below parent (in the type's
  // dictionary slot), with an OBJECT item of its own under the parent's item. slot < 0
  // takes the type's dictionary slot; another slot puts the array there instead.
  template <class T = RECORDOBJ>
  T* add(AOBJECT* parent, int type, int count, int slot = -1) {
    T* e = parent->buildelement0<T>(slot < 0 ? objtype(type).slot : slot, count);
    e->type = type;
    e->classcode = 1;
    if (objtype(type).children > 0) e->allocmembers(objtype(type).children);
    TREEITEM* item = new TREEITEM_OBJECT;
    item->context = &core;
    item->runtimeobject = e;
    e->item = item;
    parent->item->addchild(item);
    return e;
  }
  RECORDOBJ* add(AOBJECT* parent, const char* path, int count) {
    const int type = findtypepath(path);
    EXPECT_GT(type, 0) << path;
    return add(parent, type > 0 ? type : 0, count);
  }

  // Replicates element 0 of every array, builds the tries (may throw PROTOCOMPERR) and
  // marks the hierarchy ready.
  void finish() {
    core.rootobject->replicate();
    core.rootitem->buildacronyms();
    core.hierarchyready = 1;
  }

  RECORDOBJ* at(const char* path) { return static_cast<RECORDOBJ*>(core.findpath(path)); }

  VORTHANE core;
  VORTHANE* previous = nullptr;
};
