// The tag reader: where tags may stand, headers in brace and XML form, attribute rules and
// kinds, re-opened hierarchy items, and the numbered errors of malformed descriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/compstate.h"
#include "config/expr.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "config/treeitem.h"
#include "tests/support/linesource.h"

namespace {

// Feeds short descriptions to the tag reader and checks either the error code it throws or the
// tree it leaves. RECORDINGSTATE supplies the root item and logs the openitem calls, read() turns
// a thrown code into a return value, and child() and childcount() walk the sibling lists
// afterwards. A state makes itself the global compilerstate on construction, so the one built last
// is in force. The tests at the end build items directly and check keyword lookup, child links and
// attribute slots without the reader.
struct OPENED {
  int kind;
  uint32_t ctx;
  bool operator==(const OPENED&) const = default;
};

// A compiler state that records the opens it is asked for.
class RECORDINGSTATE : public COMPILERSTATE {
 public:
  // The root's context is set before anything is parsed, because items read below it are expected
  // to carry the same state as their context.
  RECORDINGSTATE() {
    rootitem = new TREEITEM_CONTAINER;
    rootitem->context = this;
    compilerstate = this;
  }
  // Replaces the base behaviour, so opening an item here does nothing but log it. Kind and context
  // are copied, so the log can be compared by value, in order of opening.
  void openitem(TREEITEM* item, uint32_t ctx) override { opened.push_back({item->kind, ctx}); }
  std::vector<OPENED> opened;
};

// Shares one int with the COMPERR codes in read() and in the case table, so it must differ from
// each of them.
constexpr int READOK = -1;

// Reads the text into the state's root item; the error code or READOK.
int read(RECORDINGSTATE& state, const std::string& text) {
  LINESOURCE source(text);
  try {
    // The second argument is a set of bits, one per enclosing tag kind. At the top level only the
    // container surrounds the text, so only its bit is set.
    state.rootitem->parsebody(source, 1u << TAG_CONTAINER);
  } catch (PROTOCOMPERR code) {
    // Items added before the throw stay under the root, so a test can still inspect the partial
    // tree after an error.
    return code;
  }
  return READOK;
}

// Counts from 0 and gives null when there are fewer children, which is why callers assert the
// result before using it. child(h, 1) follows next once.
TREEITEM* child(TREEITEM* item, int n) {
  TREEITEM* c = item->firstchild;
  while (c != nullptr && n-- > 0) c = c->next;
  return c;
}

// Counts direct children only; a section with one object that itself holds an engine counts 1.
int childcount(const TREEITEM* item) {
  int n = 0;
  for (const TREEITEM* c = item->firstchild; c != nullptr; c = c->next) n++;
  return n;
}

// Both bodies are closed, so text can be appended at top level to re-open CHAN and FADER. Cutting
// the last two characters removes the final brace and its newline, which leaves HIERARCHY open for
// another SECTION.
const std::string hier = "HIERARCHY {\nSECTION CHAN {\nOBJECT FADER\n}\n}\n";

// The code is READOK or the first error thrown, since a throw ends the read; what is printed when
// the row fails.
struct TREEREADCASE {
  const char* what;
  std::string text;
  int code;
};

TEST(TreeReader, NumberedErrors) {
  // Similar faults are told apart by where they stand. A brace on its own line is taken as an
  // unknown keyword, hence UNDEFINED. Stray text after an attribute list gives EXPECTEDEOL, but
  // after a bare name or its brace SYNTAX. CONTAINER is a known keyword that may not be written,
  // so it gives TAGCONTEXT and not UNDEFINED.
  const TREEREADCASE cases[] = {
      {"tag line fine", "HIERARCHY\n", READOK},
      {"brace on the next line", "HIERARCHY\n{\n}\n", COMPERR_UNDEFINED},
      {"unknown keyword", "HIERARCHIE\n", COMPERR_UNDEFINED},
      {"container is no tag", "CONTAINER\n", COMPERR_TAGCONTEXT},
      {"object directly under hierarchy", "HIERARCHY {\nOBJECT X\n}\n", COMPERR_TAGCONTEXT},
      {"section at top level", "SECTION X\n", COMPERR_TAGCONTEXT},
      {"in directly under hardware", "HARDWARE {\nIN ( class=a ip=\"1\" addr=1 )\n}\n",
       COMPERR_ILLEGALCHILD},
      {"table not in a table", "MAPPINGS {\nFUNCTOR ( value=1 )\n}\n", COMPERR_ILLEGALCHILD},
      {"close at top level", "}\n", COMPERR_TOOMANYCLOSE},
      {"source ends in a body", "HIERARCHY {\nSECTION A\n", COMPERR_TOOMANYOPEN},
      {"end tag of another keyword", "HIERARCHY {\n</VIEW>\n", COMPERR_MISMATCHEDEND},
      {"end tag without keyword", "HIERARCHY {\n</\n", COMPERR_SYNTAX},
      {"end tag of the open item", "HIERARCHY {\nSECTION A\n</hierarchy>\n", READOK},
      {"attribute not known", "HIERARCHY {\nSECTION A ( colour=1 )\n}\n", COMPERR_UNDEFINED},
      {"attribute twice", "HIERARCHY {\nSECTION A ( count=1 count=2 )\n}\n", COMPERR_TOOMANY},
      {"attribute not allowed here", "HIERARCHY {\nSECTION A ( id=\"x\" )\n}\n",
       COMPERR_ILLEGALVALUE},
      {"pinf allowed nowhere", "HIERARCHY {\nSECTION A ( pinf=1 )\n}\n", COMPERR_ILLEGALVALUE},
      {"no equals sign", "HIERARCHY {\nSECTION A ( count 1 )\n}\n", COMPERR_SYNTAX},
      {"list not closed", "HIERARCHY {\nSECTION A ( count=1\n}\n", COMPERR_SYNTAX},
      {"list closed by another character", "HIERARCHY {\nSECTION A ( count=1 ]\n}\n",
       COMPERR_SYNTAX},
      {"value with blanks unquoted", hier.substr(0, hier.size() - 2) +
       "SECTION B {\nOBJECT C ( value=2 * 4 )\n}\n}\n", COMPERR_SYNTAX},
      {"text after the list", "HIERARCHY {\nSECTION A ( count=1 ) x\n}\n", COMPERR_EXPECTEDEOL},
      {"text after the list's brace", "HIERARCHY {\nSECTION A ( count=1 ) { x\n}\n}\n",
       COMPERR_EXPECTEDEOL},
      {"text after the brace", "HIERARCHY {\nSECTION A { x\n}\n}\n", COMPERR_SYNTAX},
      {"word instead of a brace", "HIERARCHY {\nSECTION A xyz\n}\n", COMPERR_SYNTAX},
      {"other character instead of a brace", "HIERARCHY {\nSECTION A [\n}\n", COMPERR_SYNTAX},
      {"list without name is missing the name",
       "HIERARCHY {\nSECTION A {\nOBJECT ( count=2 )\n}\n}\n", COMPERR_REQUIREDMISSING},
      {"required only in its context",
       hier + "GPIO {\nSECTION CHAN {\nOBJECT FADER {\nOUT ( class=a addr=1 )\n}\n}\n}\n",
       COMPERR_REQUIREDMISSING},
      {"optional in another context",
       hier + "HARDWARE {\nSECTION CHAN {\nOBJECT FADER {\nOUT ( class=a ip=\"1.2.3.4\" addr=1 )\n"
              "}\n}\n}\n",
       READOK},
      {"xml unquoted value before >", "HIERARCHY {\n<SECTION name=CHAN>\n</SECTION>\n}\n",
       COMPERR_SYNTAX},
      {"xml slash without >", "HIERARCHY {\n<SECTION name=\"A\" /\n}\n", COMPERR_SYNTAX},
      {"xml text after the end", "HIERARCHY {\n<SECTION name=\"A\" /> x\n}\n",
       COMPERR_EXPECTEDEOL},
      {"xml end tag of another keyword",
       "HIERARCHY {\n<SECTION name=\"CHAN\">\n</OBJECT>\n}\n", COMPERR_MISMATCHEDEND},
      {"unclosed quoted name", "HIERARCHY {\nSECTION \"CHAN\n}\n", COMPERR_SYNTAX},
      {"source ends in an enum block", "HIERARCHY {\nenum {\nA\n", COMPERR_UNEXPECTEDEOF},
      {"enum block in a body", "HIERARCHY {\nenum {\nA\n}\nSECTION S ( count=A )\n}\n", READOK},
      {"comment line", "<!-- a comment\nHIERARCHY\n", READOK},
      {"re-open without hierarchy", "CONNECTION {\nSECTION CHAN\n}\n", COMPERR_NOHIERARCHY},
      {"re-open of an unknown name", hier + "CONNECTION {\nSECTION CHANX ( id=\"7\" )\n}\n",
       COMPERR_UNDEFINED},
      {"re-open matches with case", hier + "VIEW ( name=v id=1 class=c x=0 y=0 ) {\n"
                                            "SECTION chan\n}\n",
       COMPERR_UNDEFINED},
      {"re-open of an unknown child", hier + "CONNECTION {\nSECTION CHAN {\nOBJECT PAN\n}\n}\n",
       COMPERR_UNDEFINED},
  };
  for (const TREEREADCASE& c : cases) {
    // Each row needs an empty tree: items left by an earlier row would be found by the re-open
    // cases and change their result.
    RECORDINGSTATE state;
    EXPECT_EQ(read(state, c.text), c.code) << c.what;
  }
}

TEST(TreeReader, HierarchyAloneAndWithBody) {
  RECORDINGSTATE state;
  // The second keyword is in lower case to show that tags match without case, and it makes a
  // second item instead of re-opening the first.
  ASSERT_EQ(read(state, "HIERARCHY\nhierarchy {\nSECTION A\n}\n"), READOK);
  TREEITEM* alone = child(state.rootitem, 0);
  TREEITEM* withbody = child(state.rootitem, 1);
  ASSERT_NE(withbody, nullptr);
  EXPECT_EQ(alone->kind, TAG_HIERARCHY);
  EXPECT_EQ(alone->firstchild, nullptr);
  // Looks at each slot through its text member, whatever the slot's kind, to show that a bare tag
  // line sets no attribute.
  for (int slot = 0; slot < ATTR_COUNTOF; slot++) EXPECT_EQ(alone->attributes[slot].text, nullptr);
  EXPECT_EQ(withbody->kind, TAG_HIERARCHY);
  ASSERT_EQ(childcount(withbody), 1);
  EXPECT_STREQ(withbody->firstchild->name(), "A");
  EXPECT_EQ(withbody->firstchild->parent, withbody);
  EXPECT_EQ(withbody->firstchild->context, &state);
}

// An unquoted name ends only at a blank. In CHAN(count=48) the list therefore becomes part of the
// name and count stays 0, while CHAN ( count=48 ) gives the name CHAN and the count 48.
TEST(TreeReader, NameIsReadUpToTheNextBlank) {
  RECORDINGSTATE state;
  ASSERT_EQ(read(state, "HIERARCHY {\nSECTION CHAN ( count=48 ) {\nOBJECT F\n}\n"
                        "SECTION CHAN(count=48)\n}\n"),
            READOK);
  TREEITEM* h = state.rootitem->firstchild;
  TREEITEM* spaced = child(h, 0);
  TREEITEM* joined = child(h, 1);
  EXPECT_STREQ(spaced->name(), "CHAN");
  EXPECT_EQ(spaced->integer(ATTR_COUNT), 48);
  EXPECT_EQ(childcount(spaced), 1);
  EXPECT_STREQ(joined->name(), "CHAN(count=48)");
  EXPECT_EQ(joined->integer(ATTR_COUNT), 0);
}

// The error is intended: if SOLO had wrongly been left open, OBJECT G would be legal inside it and
// the read would succeed. The checks below use the tree as it stood at the throw, with CHAN and
// SOLO but no G.
TEST(TreeReader, XmlForm) {
  RECORDINGSTATE state;
  ASSERT_EQ(read(state, "HIERARCHY {\n<SECTION name=\"CHAN\" count=\"2\">\nOBJECT F\n</SECTION>\n"
                        "<SECTION name=\"SOLO\"/>\nOBJECT G\n}\n"),
            COMPERR_TAGCONTEXT);  // G stands in the hierarchy: SOLO had no body
  TREEITEM* h = state.rootitem->firstchild;
  ASSERT_EQ(childcount(h), 2);
  EXPECT_STREQ(child(h, 0)->name(), "CHAN");
  EXPECT_EQ(child(h, 0)->integer(ATTR_COUNT), 2);
  EXPECT_EQ(childcount(child(h, 0)), 1);
  EXPECT_STREQ(child(h, 1)->name(), "SOLO");
}

// An integer attribute is evaluated while reading, so count=2*4 is stored as 8, whereas value=2*4
// is kept as a tree and evaluated later. Adjacent quoted strings are joined, and quotes let an
// expression contain blanks, as in x="1 + 2".
TEST(TreeReader, AttributeKinds) {
  RECORDINGSTATE state;
  ASSERT_EQ(read(state,
                 "HIERARCHY {\nSECTION S ( count=2*4 ) {\nOBJECT O ( value=2*4 table=\"a\" \" b\" )\n"
                 "}\n}\nVIEW ( name=\"x\" id=\"y\"  class=k x=\"1 + 2\" y=0 )\n"),
            READOK);
  TREEITEM* s = state.rootitem->firstchild->firstchild;
  EXPECT_EQ(s->integer(ATTR_COUNT), 8);
  TREEITEM* o = s->firstchild;
  ASSERT_NE(o->expression(ATTR_VALUE), nullptr);
  // These expressions are made of constants alone, so no context is needed to evaluate them.
  EXPECT_EQ(o->expression(ATTR_VALUE)->evaluate(nullptr), 8.0);
  EXPECT_STREQ(o->text(ATTR_TABLE), "a b");
  TREEITEM* view = child(state.rootitem, 1);
  EXPECT_STREQ(view->name(), "x");
  EXPECT_STREQ(view->text(ATTR_CLASS), "k");
  EXPECT_EQ(view->expression(ATTR_X)->evaluate(nullptr), 3.0);
}

// The whole entry 1,2,3 stays a single name; the reader neither splits nor evaluates it. Splitting
// at the commas happens when the tables are built.
TEST(TreeReader, DataTakesAnyTextAsName) {
  RECORDINGSTATE state;
  ASSERT_EQ(read(state, "MAPPINGS {\nTABLE ( count=3 ) {\nDATA 1,2,3\nDATA -4\n}\n}\n"), READOK);
  TREEITEM* table = state.rootitem->firstchild->firstchild;
  EXPECT_EQ(table->integer(ATTR_COUNT), 3);
  EXPECT_STREQ(child(table, 0)->name(), "1,2,3");
  EXPECT_STREQ(child(table, 1)->name(), "-4");
}

TEST(TreeReader, OpensWithTheSurroundingsContext) {
  RECORDINGSTATE state;
  ASSERT_EQ(read(state, hier), READOK);
  // The context holds the bits of the enclosing kinds, not of the item itself: 0x1 is the
  // container, 0x2 HIERARCHY and 0x80 SECTION. FADER, inside all three, is opened with 0x83.
  const std::vector<OPENED> expected = {
      {TAG_HIERARCHY, 0x1},
      {TAG_SECTION, 0x1 | 0x2},
      {TAG_OBJECT, 0x1 | 0x2 | 0x80},
  };
  EXPECT_EQ(state.opened, expected);
}

// Inside CONNECTION, SECTION and OBJECT name existing hierarchy items instead of creating new
// ones. The id and the ENGINE therefore land on CHAN and FADER in the hierarchy, and the
// CONNECTION item itself stays without children.
TEST(TreeReader, ReopenAddsToTheHierarchyItem) {
  RECORDINGSTATE state;
  ASSERT_EQ(read(state, hier + "CONNECTION {\nSECTION CHAN ( id=\"7\" ) {\nOBJECT FADER {\n"
                               "ENGINE ( class=e addr=3 )\n}\n}\n}\n"),
            READOK);
  TREEITEM* h = state.rootitem->firstchild;
  TREEITEM* connection = h->next;
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->firstchild, nullptr);
  TREEITEM* chan = h->firstchild;
  EXPECT_STREQ(chan->text(ATTR_ID), "7");
  // Still one child: FADER was matched by name and not added a second time.
  EXPECT_EQ(childcount(chan), 1);
  TREEITEM* engine = chan->firstchild->firstchild;
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->kind, TAG_ENGINE);
  EXPECT_STREQ(engine->text(ATTR_CLASS), "e");
  // Only the new binding is opened; the re-opened items are not opened again.
  ASSERT_EQ(state.opened.size(), 4u);
  // The context follows the nesting in the text, not the place in the tree: container, CONNECTION
  // (0x20), SECTION and OBJECT (0x100). The HIERARCHY bit 0x2 is absent although the engine hangs
  // below the hierarchy. The three earlier entries come from hier, so CONNECTION logs none.
  EXPECT_EQ(state.opened[3], (OPENED{TAG_ENGINE, 0x1 | 0x20 | 0x80 | 0x100}));
}

// Giving an attribute twice in one list is an error, but a later re-open may overwrite it. The
// third re-open has no list and must leave the "2" in place.
TEST(TreeReader, ReopenReplacesTheId) {
  RECORDINGSTATE state;
  ASSERT_EQ(read(state, hier + "CONNECTION {\nSECTION CHAN ( id=\"1\" )\nSECTION CHAN ( id=\"2\" )\n"
                               "SECTION CHAN\n}\n"),
            READOK);
  EXPECT_STREQ(state.rootitem->firstchild->firstchild->text(ATTR_ID), "2");
}

// None of the sections is closed, so a reader without a limit would reach the end of the text and
// report TOOMANYOPEN. TOOMANY shows that the depth limit struck first.
TEST(TreeReader, NestingIsBounded) {
  RECORDINGSTATE state;
  std::string text = "HIERARCHY {\n";
  for (int i = 0; i < 1000; i++) text += "SECTION S {\n";
  EXPECT_EQ(read(state, text), COMPERR_TOOMANY);
}

// Each kind must survive the way from number to keyword and back, the container included. An
// unknown attribute gives -1, and a kind just past the last one gives null.
TEST(TreeItem, KeywordsAndAttributesWithoutCase) {
  for (int kind = 0; kind < TAG_COUNT; kind++) {
    EXPECT_EQ(findtagkind(tagkeyword(kind)), kind);
    // The item has no parent, so the test has to own it.
    std::unique_ptr<TREEITEM> item(createtreeitem(kind));
    EXPECT_EQ(item->kind, kind);
  }
  EXPECT_EQ(findtagkind("micPre"), TAG_MICPRE);
  EXPECT_EQ(findattr("TABLE2"), ATTR_TABLE2);
  EXPECT_EQ(findattr("colour"), -1);
  EXPECT_EQ(attrkind(ATTR_COUNT), ATTRKIND_INTEGER);
  EXPECT_EQ(attrkind(ATTR_IP), ATTRKIND_TEXT);
  EXPECT_EQ(attrkind(ATTR_IPLOW), ATTRKIND_EXPRESSION);
  EXPECT_EQ(createtreeitem(TAG_COUNT), nullptr);
}

// Children are appended at the tail, which keeps the tables in the order of the text. That order
// matters because a table may refer only to earlier ones.
TEST(TreeItem, AddChildKeepsReadingOrder) {
  TREEITEM_CONTAINER root;
  TREEITEM* a = createtreeitem(TAG_HIERARCHY);
  TREEITEM* b = createtreeitem(TAG_VIEW);
  root.addchild(a);
  root.addchild(b);
  EXPECT_EQ(root.firstchild, a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(root.lastchild, b);
  EXPECT_EQ(b->parent, &root);
}

}  // namespace

// Attribute slots are kept sparse: an item reads zero for a slot never given, a slot is
// added by writing it, and a slot once added stays where it is while further ones are added
// (a reference taken early still reaches it); deleting the item frees every text and tree.
TEST(TreeItemAttributes, SlotsStayInPlaceAsMoreAreAdded) {
  auto item = std::unique_ptr<TREEITEM>(createtreeitem(TAG_OBJECT));
  // Reads go through a const reference because indexing the item itself would add the slot, and
  // the has() check below would then be true.
  const TREEITEM& reader = *item;
  EXPECT_EQ(reader.text(ATTR_NAME), nullptr);
  EXPECT_EQ(reader.integer(ATTR_COUNT), 0);
  EXPECT_EQ(reader.expression(ATTR_VALUE), nullptr);
  EXPECT_FALSE(reader.attributes.has(ATTR_NAME));

  std::vector<ATTRIBUTE*> early;
  // Takes every third slot from the highest down, so slots are added against their numeric order
  // and with gaps that are filled later.
  for (int slot = ATTR_COUNTOF - 1; slot >= 0; slot -= 3) early.push_back(&item->attributes[slot]);
  int n = 0;
  for (int slot = ATTR_COUNTOF - 1; slot >= 0; slot -= 3, n++) {
    switch (attrkind(slot)) {
      // Allocated with new[] because the item frees its texts; the 8 characters hold "text" and
      // its terminator.
      case ATTRKIND_TEXT: early[n]->text = strcpy(new char[8], "text"); break;
      case ATTRKIND_EXPRESSION: early[n]->expr = new EXPRNODE(EXPRNODE::INTEGER); break;
      // The value differs from slot to slot and is not zero, so a slot that was mixed up or reset
      // would show.
      default: early[n]->integer = slot + 100; break;
    }
  }
  // Indexing is what adds a slot, so the statement has an effect although its result is dropped.
  for (int slot = 0; slot < ATTR_COUNTOF; slot++) item->attributes[slot];  // every slot now
  n = 0;
  // Repeats the steps of the first loop, so early[n] is again the address taken for this slot.
  for (int slot = ATTR_COUNTOF - 1; slot >= 0; slot -= 3, n++) {
    SCOPED_TRACE(attrname(slot));
    EXPECT_EQ(&item->attributes[slot], early[n]);
    EXPECT_TRUE(reader.attributes.has(slot));
    switch (attrkind(slot)) {
      case ATTRKIND_TEXT: EXPECT_STREQ(reader.text(slot), "text"); break;
      case ATTRKIND_EXPRESSION: EXPECT_NE(reader.expression(slot), nullptr); break;
      default: EXPECT_EQ(reader.integer(slot), slot + 100); break;
    }
  }
  EXPECT_EQ(reader.name(), nullptr);  // added later by indexing, still zero
}
