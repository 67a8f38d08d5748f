// The console object factory and the binding factories, driven through the core's compile:
// instance arrays of SECTION and OBJECT items, their lookup errors, the kinds of binding
// items, the view table, and a small description built into objects and bindings that the
// start copies into every element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "config/treeitem.h"
#include "core/objfactory.h"
#include "core/objtype.h"
#include "core/subfactory.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/channels.h"
#include "objects/classtable.h"
#include "tests/support/linesource.h"
#include "objects/casts.h"

namespace {

// Returned by the helpers when nothing was thrown. Error codes are compared as plain ints, so this
// value has to stay different from every COMPERR code.
constexpr int OK = -1;

// Gives each test its own core and steps through its life in two calls: compile() reads a
// description and builds the first element of each array, start() then fills in the remaining
// elements. Both turn a thrown error code into a return value. The lookup helpers take a keyword
// and find its slot through the type table, so the tests don't depend on slot numbers.
class FactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The global has to name the core under test. Tests that make a further core point it there
    // and set it back before that core goes out of scope.
    thecore = &core;
    core.init();
  }
  // Runs before the fixture and its core member are destroyed, so the global isn't left pointing
  // at a dead core between tests.
  void TearDown() override { thecore = nullptr; }

  // Compiles the text into the core's tree; the error code or OK.
  int compile(const std::string& text) {
    LINESOURCE source(text);
    try {
      core.parse(source);
    } catch (PROTOCOMPERR code) {
      // Whatever was built before the error stays in the core. The test of the view limit relies
      // on this and inspects the view table after a failed compile.
      return code;
    }
    return OK;
  }
  // Copies element 0 of each array into the other elements. Call it only after compile() has
  // returned OK; errors come back the same way as there.
  int start() {
    try {
      core.start();
    } catch (PROTOCOMPERR code) {
      return code;
    }
    return OK;
  }

  // The member array of `keyword` below the object (its slot by the object's type).
  static int slotof(const AOBJECT* object, const char* keyword) {
    // The root object has class code 0 and its keywords are looked up below type 0, whatever its
    // type field holds. Other objects are looked up below their own type.
    int type = findobjtype(object->classcode == 0 ? 0 : object->type, keyword);
    return type < 0 ? -1 : objtype(type).slot;
  }
  // Tells two empty cases apart: -1 means the object's type has no such keyword, 0 means the
  // keyword is known but no array was built for it.
  static int countof(const AOBJECT* object, const char* keyword) {
    int slot = slotof(object, keyword);
    return slot < 0 ? -1 : object->membercount[slot];
  }
  // The keyword must be one that the object's type knows, because the slot is handed to member()
  // without a check for -1.
  static AOBJECT* elementof(const AOBJECT* object, const char* keyword, int j) {
    return object->member(slotof(object, keyword), j);
  }
  // The kinds of an object's bindings in list order.
  static std::vector<int> kindsof(const AOBJECT* object) {
    std::vector<int> kinds;
    // Follows the next links from the head, so the vector also shows the order in which the
    // bindings were attached, and comparisons with it fail on a changed order.
    for (const SUBOBJECT* b = object->subobjects; b != nullptr; b = b->next) kinds.push_back(b->kind);
    return kinds;
  }
  // Holds only for descriptions whose first block is HIERARCHY, since it simply takes the root
  // item's first child.
  TREEITEM* hierarchyitem() { return core.rootitem->firstchild; }

  VORTHANE core;
};

// ---- Instance arrays of SECTION and OBJECT items ----

TEST_F(FactoryTest, AMissingOrNonPositiveCountBuildsOneElement) {
  // Without a count, or with 0 or -3, the array still gets one element, the same as an explicit
  // count=1.
  for (const char* header : {"SECTION MIX", "SECTION MIX ( count=0 )", "SECTION MIX ( count=-3 )",
                             "SECTION MIX ( count=1 )"}) {
    // A new core for each header, so that no tree or root object from the previous round can
    // affect the count.
    VORTHANE fresh;
    thecore = &fresh;
    fresh.init();
    LINESOURCE source(std::string("HIERARCHY {\n  ") + header + "\n}\n");
    ASSERT_NO_THROW(fresh.parse(source)) << header;
    AOBJECT* root = fresh.rootobject;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(countof(root, "MIX"), 1) << header;
    AOBJECT* mix = elementof(root, "MIX", 0);
    ASSERT_NE(mix, nullptr) << header;
    // The path goes from the root item to the HIERARCHY item to the SECTION MIX item, which must
    // point at element 0 of the array it produced.
    EXPECT_EQ(fresh.rootitem->firstchild->firstchild->runtimeobject, mix);
    // Set back while the loop's core still exists, as that core is destroyed at the end of this
    // round.
    thecore = &core;
  }
}

// Checks an array in its two states. After the compile the parent already counts three elements
// and owns their block, but only element 0 exists; after the start all three are in place and
// share one type, parent and item.
TEST_F(FactoryTest, ElementZeroCarriesItsItemTypeAndClearedMemberTables) {
  ASSERT_EQ(compile("HIERARCHY {\n SECTION MIX {\n  SECTION CHAN ( count=3 )\n }\n}"), OK);
  AOBJECT* root = core.rootobject;
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->classcode, 0);
  EXPECT_EQ(root->item, hierarchyitem());
  EXPECT_EQ(hierarchyitem()->runtimeobject, root);
  // The member tables are sized by the number of child keywords in the type table, not by how many
  // of them the description uses.
  EXPECT_EQ(root->nmembers, objtype(0).children);

  TREEITEM* mixitem = hierarchyitem()->firstchild;
  TREEITEM* chanitem = mixitem->firstchild;
  AOBJECT* mix = mixitem->runtimeobject;
  AOBJECT* chan = chanitem->runtimeobject;
  ASSERT_NE(chan, nullptr);
  constexpr int mixtype = typeofpath("MIX");
  constexpr int chantype = typeofpath("MIX/CHAN");
  EXPECT_EQ(mix->type, mixtype);
  EXPECT_EQ(mix->parent, root);
  EXPECT_EQ(chan->type, chantype);
  EXPECT_EQ(chan->classcode, objtype(chantype).classcode);
  EXPECT_EQ(chan->item, chanitem);
  EXPECT_EQ(chan->index, 0);
  EXPECT_EQ(chan->parent, mix);
  EXPECT_EQ(chan->nmembers, objtype(chantype).children);
  // The description puts nothing below CHAN, so every slot must be empty in all three tables: no
  // count, no element pointers, no block.
  for (int i = 0; i < chan->nmembers; i++) {
    EXPECT_EQ(chan->membercount[i], 0);
    EXPECT_EQ(chan->members[i], nullptr);
    EXPECT_EQ(chan->storage[i], nullptr);
  }
  // Element 0 at the block's start; the others reserved for the expansion.
  const int slot = objtype(chantype).slot;
  // The count is the full 3 even before the start, so until then a count doesn't prove that the
  // pointers behind it are set.
  EXPECT_EQ(mix->membercount[slot], 3);
  EXPECT_EQ(static_cast<void*>(chan), mix->storage[slot]);
  EXPECT_EQ(mix->members[slot][1], nullptr);
  EXPECT_EQ(mix->members[slot][2], nullptr);

  ASSERT_EQ(start(), OK);
  // The distance between elements is the object's own size as it reports it, not the size of the
  // base class. With a size of S, element 2 begins 2 * S bytes into the block.
  const size_t stride = chan->objectsize();
  for (int j = 0; j < 3; j++) {
    AOBJECT* e = mix->member(slot, j);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(reinterpret_cast<char*>(e), static_cast<char*>(mix->storage[slot]) + j * stride);
    EXPECT_EQ(e->index, j);
    EXPECT_EQ(e->parent, mix);
    EXPECT_EQ(e->type, chantype);
    EXPECT_EQ(e->classcode, chan->classcode);
    EXPECT_EQ(e->item, chanitem);
  }
}

// Object keywords are matched with their case and only directly below the parent: LEVEL exists
// below MIX/CHAN but is undefined below MIX itself. A keyword may appear once per parent, whether
// or not a count is given. The count 65536 is one more than 16 bits can hold and is refused, not
// wrapped to 0.
TEST_F(FactoryTest, LookupErrors) {
  struct CASE {
    const char* what;
    const char* text;
    int code;
  } cases[] = {
      {"keyword in another case", "HIERARCHY {\n SECTION Mix\n}", COMPERR_UNDEFINED},
      {"no such keyword", "HIERARCHY {\n SECTION NOSUCH\n}", COMPERR_UNDEFINED},
      {"no name", "HIERARCHY {\n SECTION\n}", COMPERR_UNDEFINED},
      {"keyword of a deeper level", "HIERARCHY {\n SECTION MIX {\n  OBJECT LEVEL\n }\n}",
       COMPERR_UNDEFINED},
      {"twice below one parent", "HIERARCHY {\n SECTION MIX\n SECTION MIX ( count=1 )\n}",
       COMPERR_TOOMANY},
      {"twice below one parent, first with a count",
       "HIERARCHY {\n SECTION BUS {\n  SECTION CHAN ( count=4 )\n  SECTION CHAN ( count=4 )\n"
       " }\n}",
       COMPERR_TOOMANY},
      {"more instances than a slot counts", "HIERARCHY {\n SECTION MIX ( count=65536 )\n}",
       COMPERR_ILLEGALVALUE},
  };
  // Each text gets a new core because a failed compile leaves a partly built tree behind.
  for (const CASE& c : cases) {
    VORTHANE fresh;
    thecore = &fresh;
    fresh.init();
    LINESOURCE source(c.text);
    // Starts as OK, so a text that compiles when it should be refused shows up as a mismatch
    // below.
    int code = OK;
    try {
      fresh.parse(source);
    } catch (PROTOCOMPERR thrown) {
      code = thrown;
    }
    EXPECT_EQ(code, c.code) << c.what;
    thecore = &core;
  }
}

TEST_F(FactoryTest, OneKeywordBelowTwoParentsBuildsTwoArrays) {
  // SELECT stands below the root and below PMXEDITTRACKS: each is looked up below its own
  // parent object's type.
  ASSERT_EQ(compile("HIERARCHY {\n SECTION SELECT\n SECTION PMXEDITTRACKS ( count=2 ) {\n"
                    "  OBJECT SELECT ( count=5 )\n }\n SECTION MIX {\n  SECTION CHAN ( count=2 )\n"
                    " }\n SECTION BUS {\n  SECTION CHAN ( count=3 )\n }\n}"),
            OK);
  AOBJECT* root = core.rootobject;
  AOBJECT* top = elementof(root, "SELECT", 0);
  AOBJECT* tracks = elementof(root, "PMXEDITTRACKS", 0);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(tracks, nullptr);
  AOBJECT* inner = elementof(tracks, "SELECT", 0);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(top->type, typeofpath("SELECT"));
  // The expected type is looked up from the parent's type, because the keyword SELECT alone would
  // not tell the two apart.
  EXPECT_EQ(inner->type, findobjtype(tracks->type, "SELECT"));
  EXPECT_NE(top->type, inner->type);
  EXPECT_EQ(countof(tracks, "SELECT"), 5);
  // CHAN is likewise used below two parents here, and each keeps its own count: 2 below MIX and 3
  // below BUS.
  EXPECT_EQ(countof(elementof(root, "MIX", 0), "CHAN"), 2);
  EXPECT_EQ(countof(elementof(root, "BUS", 0), "CHAN"), 3);

  ASSERT_EQ(start(), OK);
  // Every copy of PMXEDITTRACKS has its own SELECT array of five.
  AOBJECT* second = elementof(root, "PMXEDITTRACKS", 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(countof(second, "SELECT"), 5);
  AOBJECT* copy = elementof(second, "SELECT", 4);
  ASSERT_NE(copy, nullptr);
  // A copied array must belong to the copy that holds it. A parent still naming the first
  // PMXEDITTRACKS would mean the pointers were copied but not redirected.
  EXPECT_EQ(copy->parent, second);
  EXPECT_EQ(copy->index, 4);
  EXPECT_NE(copy, elementof(tracks, "SELECT", 4));
}

// ---- Kinds of binding items ----

// A binding item of the tag with the class attribute (null: none given).
std::unique_ptr<TREEITEM> bindingitem(int tag, const char* cls) {
  // The item stands alone, outside any tree, and the caller owns it.
  std::unique_ptr<TREEITEM> item(createtreeitem(tag));
  // With null the attribute stays as the item was created, so a missing class can be tested apart
  // from one that is given.
  if (cls != nullptr) item->attributes[ATTR_CLASS].text = newtext(cls);
  return item;
}

// The tag supplies a prefix and the class the rest, so IN with "gpchan" gives SUBOBJ_HWIN_GPCHAN.
// VIEW and WIDGET share the view prefix. A class that already spells out another prefix, such as
// HWOUT_INT on a WIDGET, matches nothing. MONITOR, VIDEO and MICPRE have a single kind each and
// give it with or without a class, while tags that aren't bindings give -1.
TEST(BindingKind, PrefixJoinedWithTheClassIgnoringCase) {
  // Longer than any kind's name. The lookup has to answer -1 for it, without matching on a
  // shortened form.
  const std::string longclass(1100, 'X');
  struct CASE {
    int tag;
    const char* cls;
    int kind;
  } cases[] = {
      {TAG_OUT, "INT", SUBOBJ_HWOUT_INT},        {TAG_IN, "INT", SUBOBJ_HWIN_INT},
      {TAG_OUT, "KNOB", -1},                     {TAG_OUT, nullptr, -1},
      {TAG_IN, "gpchan", SUBOBJ_HWIN_GPCHAN},    {TAG_OUT, "GPCHAN", SUBOBJ_HWOUT_GPCHAN},
      {TAG_VIEW, "link", SUBOBJ_VIEW_LINK},      {TAG_VIEW, nullptr, -1},
      {TAG_WIDGET, "KNOB", SUBOBJ_VIEW_KNOB},    {TAG_WIDGET, "HWOUT_INT", -1},
      {TAG_QUARN, nullptr, SUBOBJ_QUARN},        {TAG_QUARN, "PLUGIN", SUBOBJ_QUARN_PLUGIN},
      {TAG_QUARN, "plugwin", SUBOBJ_QUARN_PLUGWIN}, {TAG_QUARN, "", -1},
      {TAG_ENGINE, "INT", SUBOBJ_ENGINE_INT},    {TAG_ENGINE, "Direct", SUBOBJ_ENGINE_DIRECT},
      {TAG_ENGINE, nullptr, -1},                 {TAG_XORV, "TEXTOUT", SUBOBJ_XORV_TEXTOUT},
      {TAG_GRC, "OUTRPT", SUBOBJ_GRC_OUTRPT},    {TAG_GRC, "INMAP", SUBOBJ_GRC_INMAP},
      {TAG_XBAY, "OUT", SUBOBJ_XBAY_OUT},        {TAG_XBAY, nullptr, -1},
      {TAG_MONITOR, "anything", SUBOBJ_MONITOR}, {TAG_VIDEO, nullptr, SUBOBJ_VIDEO},
      {TAG_MICPRE, "INT", SUBOBJ_MICPRE},        {TAG_OUT, longclass.c_str(), -1},
      {TAG_SECTION, "INT", -1},
  };
  for (const CASE& c : cases) {
    auto item = bindingitem(c.tag, c.cls);
    EXPECT_EQ(bindingkind(item.get()), c.kind)
        << tagkeyword(c.tag) << " class " << (c.cls != nullptr ? c.cls : "(none)");
  }
}

// ---- Binding factories through the compile ----

TEST_F(FactoryTest, BindingErrors) {
  // An unknown class and an item without an object both end in COMPERR_UNDEFINED. In the last case
  // HARDWARE re-opens the MIX item of the first HIERARCHY, whose object went away with the second,
  // so OUT has nothing to attach to. A VIEW needs a root object and so has its own error when no
  // HIERARCHY came before it.
  struct CASE {
    const char* what;
    const char* text;
    int code;
  } cases[] = {
      {"OUT of class KNOB",
       "HIERARCHY {\n SECTION MIX\n}\nHARDWARE {\n SECTION MIX {\n  OUT ( class=KNOB ip=1 addr=1 )\n"
       " }\n}",
       COMPERR_UNDEFINED},
      {"QUARN of an empty class",
       "HIERARCHY {\n SECTION MIX {\n  OBJECT PLUGLIST\n }\n}\nCONNECTION {\n SECTION MIX {\n"
       "  OBJECT PLUGLIST {\n   QUARN ( id=q class=\"\" )\n  }\n }\n}",
       COMPERR_UNDEFINED},
      {"VIEW before any HIERARCHY", "VIEW ( name=v id=1 class=CHILDW x=0 y=0 )",
       COMPERR_NOHIERARCHY},
      {"binding of an item whose objects a later HIERARCHY replaced",
       "HIERARCHY {\n SECTION MIX\n}\nHIERARCHY {\n SECTION BUS\n}\nHARDWARE {\n SECTION MIX {\n"
       "  OUT ( class=INT ip=1 addr=1 )\n }\n}",
       COMPERR_UNDEFINED},
  };
  for (const CASE& c : cases) {
    VORTHANE fresh;
    thecore = &fresh;
    fresh.init();
    LINESOURCE source(c.text);
    int code = OK;
    try {
      fresh.parse(source);
    } catch (PROTOCOMPERR thrown) {
      code = thrown;
    }
    EXPECT_EQ(code, c.code) << c.what;
    thecore = &core;
  }
}

// Fills the view table exactly and then reads one view more, which must fail without disturbing
// the entries already there.
TEST_F(FactoryTest, ViewsAreNumberedInReadingOrderUpToAHundred) {
  // A HIERARCHY without a body is enough here: it creates the root object that the views attach
  // to.
  std::string text = "HIERARCHY\n";
  for (int i = 0; i < VIEWTABLE_MAX; i++) text += "VIEW ( name=v id=1 class=CHILDW x=0 y=0 )\n";
  text += "VIEW ( name=last id=1 class=CHILDW x=0 y=0 ) {\n WIDGET ( class=BUTTON x=0 y=0 )\n}\n";
  ASSERT_EQ(compile(text), COMPERR_TOOMANY);
  EXPECT_EQ(core.viewcount, VIEWTABLE_MAX);
  // Every entry is a binding of the root object, in reading order.
  const SUBOBJECT* b = core.rootobject->subobjects;
  for (int i = 0; i < VIEWTABLE_MAX; i++) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(core.viewtable[i].view, b) << i;
    EXPECT_EQ(b->kind, SUBOBJ_VIEW_CHILDW);
    EXPECT_EQ(b->owner, core.rootobject);
    b = b->next;
  }
  // The refused view must leave no binding in the root object, and neither must the widget written
  // inside it.
  EXPECT_EQ(b, nullptr);
  TREEITEM* view99 = core.rootitem->firstchild;
  // The walk starts at the HIERARCHY item, so 100 steps pass over it and 99 views and end on the
  // hundredth view, the one at index 99 of the table.
  for (int i = 0; i < VIEWTABLE_MAX; i++) view99 = view99->next;
  EXPECT_EQ(view99->runtimeobject, core.rootobject);
  EXPECT_EQ(core.viewtable[99].view->item, view99);
}

// The tree items of the first HIERARCHY and of the view stay in place after the second one, but
// the objects they pointed at are replaced. Their object pointers and the view table must
// therefore be cleared, or they would refer to objects that no longer exist.
TEST_F(FactoryTest, ASecondHierarchyReplacesTheTreeAndForgetsWhatPointedIntoIt) {
  ASSERT_EQ(compile("HIERARCHY {\n SECTION MIX\n}\nVIEW ( name=v id=1 class=CHILDW x=0 y=0 )\n"
                    "HIERARCHY {\n SECTION BUS\n}"),
            OK);
  TREEITEM* first = core.rootitem->firstchild;
  TREEITEM* view = first->next;
  TREEITEM* second = view->next;
  EXPECT_EQ(first->runtimeobject, nullptr);
  EXPECT_EQ(first->firstchild->runtimeobject, nullptr);
  EXPECT_EQ(view->runtimeobject, nullptr);
  // The view was attached to the old root, so it isn't carried over, and numbering begins again at
  // 0.
  EXPECT_EQ(core.viewcount, 0);
  EXPECT_EQ(core.viewtable[0].view, nullptr);
  EXPECT_EQ(second->runtimeobject, core.rootobject);
  // The count is 0 and not -1: MIX is still a known keyword below the root, there is just no array
  // for it in the new tree.
  EXPECT_EQ(countof(core.rootobject, "MIX"), 0);
  EXPECT_EQ(countof(core.rootobject, "BUS"), 1);
}

// A description with a hierarchy and bindings from a view, the hardware and the engine
// connection, in three blocks that re-open the hierarchy's items.
const char* const DESCRIPTION =
    "HIERARCHY {\n"
    "  SECTION MIX {\n"
    "    SECTION CHAN ( count=3 ) {\n"
    "      OBJECT LEVEL\n"
    "      OBJECT ON ( range=2 )\n"
    "    }\n"
    "  }\n"
    "}\n"
    "VIEW ( name=strip id=1 class=CHILDW x=0 y=0 ) {\n"
    "  WIDGET ( class=BUTTON x=1 y=1 )\n"
    "  SECTION MIX {\n"
    "    SECTION CHAN {\n"
    "      OBJECT LEVEL {\n"
    "        WIDGET ( class=slider x=0 y=0 )\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}\n"
    "VIEW ( name=second id=2 class=CHILDW x=0 y=0 ) {\n"
    "  SECTION MIX {\n"
    "    SECTION CHAN {\n"
    "      OBJECT LEVEL {\n"
    "        WIDGET ( class=KNOB x=0 y=0 )\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}\n"
    "HARDWARE {\n"
    "  SECTION MIX {\n"
    "    SECTION CHAN {\n"
    "      OUT ( class=INT ip=1 addr=1 )\n"
    "      OBJECT LEVEL {\n"
    "        OUT ( class=INT ip=1 addr=2 )\n"
    "        IN ( class=INT ip=1 iplow=CHAN addr=3 )\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}\n"
    "CONNECTION {\n"
    "  SECTION MIX {\n"
    "    SECTION CHAN {\n"
    "      OBJECT LEVEL {\n"
    "        ENGINE ( class=INT addr=4 )\n"
    "        QUARN ( id=q )\n"
    "        MONITOR ( p1=1 p2=2 )\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}\n";

// Follows one description through both steps. The later blocks name the same sections again and
// attach their bindings to element 0 of the existing objects; the start then gives each of the
// three channels its own objects and binding copies.
TEST_F(FactoryTest, ADescriptionBuildsObjectsAndBindingsCopiedIntoEveryElement) {
  ASSERT_EQ(compile(DESCRIPTION), OK);
  AOBJECT* root = core.rootobject;
  ASSERT_NE(root, nullptr);
  // The views, and a widget written directly in a view, hang in the root object in
  // reading order.
  EXPECT_EQ(kindsof(root),
            (std::vector<int>{SUBOBJ_VIEW_CHILDW, SUBOBJ_VIEW_BUTTON, SUBOBJ_VIEW_CHILDW}));
  EXPECT_EQ(core.viewcount, 2);
  EXPECT_EQ(core.viewtable[0].view, root->subobjects);
  // The second view is also the last binding of the root, since the KNOB inside it is written
  // below LEVEL and so belongs to that object.
  EXPECT_EQ(core.viewtable[1].view, root->lastsubobject);

  ASSERT_EQ(start(), OK);
  AOBJECT* mix = elementof(root, "MIX", 0);
  ASSERT_NE(mix, nullptr);
  ASSERT_EQ(countof(mix, "CHAN"), 3);
  // The expected order is the reading order over all blocks: one widget from each view, then the
  // hardware bindings, then those of the connection. The first entry also shows that the class
  // "slider" is found in lower case.
  const std::vector<int> levelkinds = {SUBOBJ_VIEW_SLIDER, SUBOBJ_VIEW_KNOB, SUBOBJ_HWOUT_INT,
                                       SUBOBJ_HWIN_INT,    SUBOBJ_ENGINE_INT, SUBOBJ_QUARN,
                                       SUBOBJ_MONITOR};
  // Null during the first round, which leaves out the comparison with the prototypes while element
  // 0 is itself being checked.
  const SUBOBJECT* prototypes = nullptr;
  AOBJECT* level0 = elementof(elementof(mix, "CHAN", 0), "LEVEL", 0);
  for (int j = 0; j < 3; j++) {
    AOBJECT* chan = elementof(mix, "CHAN", j);
    ASSERT_NE(chan, nullptr);
    EXPECT_EQ(chan->index, j);
    EXPECT_EQ(chan->classcode, objtype(chan->type).classcode);
    // The class the code selects: a specific ordinary channel.
    EXPECT_NE(dynamic_cast<AOBJECT_MIXCHAN*>(chan), nullptr);
    // The size an object reports must agree with the class table's size for its code, as the
    // reported size is also the distance between elements in a block.
    EXPECT_EQ(chan->objectsize(), classobjectsize(chan->classcode));
    // The OUT written directly in CHAN stays with the channel and must not appear among the
    // bindings of LEVEL, nor the other way round.
    EXPECT_EQ(kindsof(chan), std::vector<int>{SUBOBJ_HWOUT_INT});
    AOBJECT* level = elementof(chan, "LEVEL", 0);
    AOBJECT* on = elementof(chan, "ON", 0);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(level->parent, chan);
    EXPECT_EQ(level->type, findobjtype(chan->type, "LEVEL"));
    EXPECT_EQ(level->classcode, objtype(level->type).classcode);
    // LEVEL and ON are both plain OBJECT items in the description; the class code of their type
    // decides that only LEVEL becomes a channel fader.
    EXPECT_NE(tochnfader(level), nullptr);
    EXPECT_EQ(tochnfader(on), nullptr);
    EXPECT_EQ(on->subobjects, nullptr);
    EXPECT_EQ(kindsof(level), levelkinds) << "element " << j;
    int n = 0;
    const SUBOBJECT* p = prototypes;
    for (const SUBOBJECT* b = level->subobjects; b != nullptr; b = b->next, n++) {
      // A copied binding has to name the element it now hangs in. For elements 1 and 2 an owner
      // still pointing at element 0 would fail here.
      EXPECT_EQ(b->owner, level);
      ASSERT_NE(b->item, nullptr);
      // The items hang in the hierarchy's LEVEL item, whose object is the prototype.
      EXPECT_EQ(b->item->parent->runtimeobject, level0);
      if (p != nullptr) {
        // Each element has its own copies carrying the prototypes' items.
        EXPECT_NE(b, p);
        // Copies share the description item with the prototype, so an item can have several
        // bindings while each binding has just one item.
        EXPECT_EQ(b->item, p->item);
        // Both lists advance together. They have the same length, because the kinds of each
        // element were compared with the same expected list above.
        p = p->next;
      }
    }
    // Remembered only after element 0 has been checked, so elements 1 and 2 are compared with a
    // list already known to be right.
    if (j == 0) prototypes = level->subobjects;
  }
  // Widgets carry the number of the view they were read in.
  AOBJECT* level2 = elementof(elementof(mix, "CHAN", 2), "LEVEL", 0);
  // Takes the last element so that the view numbers are read from copies, not from the prototypes
  // that the compile filled in.
  const SUBOBJECT* slider = level2->subobjects;
  EXPECT_EQ(static_cast<const SUBOBJECT_VIEW*>(slider)->view, 0);
  EXPECT_EQ(static_cast<const SUBOBJECT_VIEW*>(slider->next)->view, 1);
  EXPECT_EQ(static_cast<const SUBOBJECT_VIEW*>(root->subobjects->next)->view, 0);
  // A view's own binding isn't inside any view and so carries -1; its number is its place in the
  // view table.
  EXPECT_EQ(static_cast<const SUBOBJECT_VIEW*>(root->subobjects)->view, -1);
}

}  // namespace
