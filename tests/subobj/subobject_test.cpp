// Sub-object kinds: keyword table, classes and class questions, defaults, clone and the
// ownership of widgets and texts.
#include "core/subobject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <typeinfo>

#include "config/comperr.h"
#include "core/aobject.h"

namespace {

// Makes sub-objects by kind number and checks what the factory, the keyword lookup and the virtual
// methods do with them; make holds each one in a unique_ptr so a failed assertion leaks nothing.
// Three tables drive most of the work through function pointers: kindcases tests the exact class,
// clonecases marks and compares a kind's own fields, and widgetcases attaches a counting widget.
// The clone test reads kindcases and clonecases by kind number, so the rows of both must follow
// the order of the SUBOBJ_ constants. The ownership tests share the counter widgetsalive and set
// it to 0 before they count.
std::unique_ptr<SUBOBJECT> make(int kind) { return std::unique_ptr<SUBOBJECT>(newsubobject(kind)); }

// Each kind number goes to its keyword and back. The second argument of findsubobjkind asks for an
// exact match of case, so the lowered keyword is found with false and gives -1 with true.
TEST(SubobjKinds, KeywordsFindTheirKind) {
  for (int kind = 0; kind < SUBOBJKIND_COUNT; kind++) {
    const char* keyword = subobjkeyword(kind);
    EXPECT_EQ(findsubobjkind(keyword, true), kind) << keyword;
    std::string lower(keyword);
    for (char& c : lower) c = static_cast<char>(tolower(c));
    EXPECT_EQ(findsubobjkind(lower.c_str(), false), kind) << lower;
    EXPECT_EQ(findsubobjkind(lower.c_str(), true), -1) << "case matters for a view link";
  }
  EXPECT_STREQ(subobjkeyword(SUBOBJ_XBAY_OUT), "XBAY_OUT");
  EXPECT_STREQ(subobjkeyword(SUBOBJ_VIEW_KNOB), "VIEW_KNOB");
  EXPECT_STREQ(subobjkeyword(SUBOBJKIND_COUNT), "");
  EXPECT_STREQ(subobjkeyword(-1), "");
  // Neither a shorter nor a longer word may match. "VIEW" is only the start of "VIEW_KNOB", and
  // "VIEW_TEXTXX" runs one letter past VIEW_TEXTX, so a comparison that stopped at the end of the
  // shorter string would fail here.
  EXPECT_EQ(findsubobjkind("VIEW", false), -1);
  EXPECT_EQ(findsubobjkind("VIEW_TEXTXX", false), -1);
  EXPECT_EQ(findsubobjkind(nullptr, false), -1);
  EXPECT_EQ(newsubobject(SUBOBJKIND_COUNT), nullptr);
  EXPECT_EQ(newsubobject(-1), nullptr);
  EXPECT_EQ(toview(nullptr), nullptr);
  EXPECT_EQ(toengine(nullptr), nullptr);
  EXPECT_EQ(topostkey(nullptr), nullptr);
}

// Compares the dynamic type exactly, where a dynamic_cast would also accept a derived class. A
// SUBOBJECT_GRC_OUTRPT, for example, can be used as a SUBOBJECT_GRC_OUT, but
// isclass<SUBOBJECT_GRC_OUT> answers false for it. The pointer must not be null, as typeid would
// then throw; callers assert that first.
template <class CLASS>
bool isclass(const SUBOBJECT* s) {
  return typeid(*s) == typeid(CLASS);
}

struct KINDCASE {
  int kind;
  // A row cannot store a type, so it stores the isclass instance for that type.
  bool (*isa)(const SUBOBJECT*);
};

// The array has a fixed size, so a surplus row does not compile, but a missing one is silently
// filled with kind 0 and a null isa, which the tests would then call. A new kind therefore needs
// its row here, at the index equal to its number.
constexpr KINDCASE kindcases[SUBOBJKIND_COUNT] = {
    {SUBOBJ_VIEW_LINK, isclass<SUBOBJECT_VIEW_LINK>},
    {SUBOBJ_VIEW_CHILDW, isclass<SUBOBJECT_VIEW_CHILDW>},
    {SUBOBJ_VIEW_BUTTON, isclass<SUBOBJECT_VIEW_BUTTON>},
    {SUBOBJ_VIEW_CHANPIC, isclass<SUBOBJECT_VIEW_CHANPIC>},
    {SUBOBJ_VIEW_TEXT, isclass<SUBOBJECT_VIEW_TEXT>},
    {SUBOBJ_VIEW_TEXTX, isclass<SUBOBJECT_VIEW_TEXTX>},
    {SUBOBJ_VIEW_LABEL, isclass<SUBOBJECT_VIEW_LABEL>},
    {SUBOBJ_VIEW_LABELX, isclass<SUBOBJECT_VIEW_LABELX>},
    {SUBOBJ_VIEW_TEXTUD, isclass<SUBOBJECT_VIEW_TEXTUD>},
    {SUBOBJ_VIEW_SLIDER, isclass<SUBOBJECT_VIEW_SLIDER>},
    {SUBOBJ_VIEW_EQ, isclass<SUBOBJECT_VIEW_EQ>},
    {SUBOBJ_VIEW_VU, isclass<SUBOBJECT_VIEW_VU>},
    {SUBOBJ_VIEW_SF, isclass<SUBOBJECT_VIEW_SF>},
    {SUBOBJ_VIEW_EQPIC, isclass<SUBOBJECT_VIEW_EQPIC>},
    {SUBOBJ_VIEW_DYNPIC, isclass<SUBOBJECT_VIEW_DYNPIC>},
    {SUBOBJ_VIEW_KNOB, isclass<SUBOBJECT_VIEW_KNOB>},
    {SUBOBJ_HWOUT_INT, isclass<SUBOBJECT_HWOUT_INT>},
    {SUBOBJ_HWOUT_TEXT, isclass<SUBOBJECT_HWOUT_TEXT>},
    {SUBOBJ_HWOUT_GP, isclass<SUBOBJECT_HWOUT_GP>},
    {SUBOBJ_HWOUT_GPCHAN, isclass<SUBOBJECT_HWOUT_GPCHAN>},
    {SUBOBJ_HWIN_INT, isclass<SUBOBJECT_HWIN_INT>},
    {SUBOBJ_HWIN_GP, isclass<SUBOBJECT_HWIN_GP>},
    {SUBOBJ_HWIN_GPCHAN, isclass<SUBOBJECT_HWIN_GPCHAN>},
    {SUBOBJ_QUARN, isclass<SUBOBJECT_QUARN>},
    {SUBOBJ_QUARN_PLUGIN, isclass<SUBOBJECT_QUARN_PLUGIN>},
    {SUBOBJ_QUARN_PLUGWIN, isclass<SUBOBJECT_QUARN_PLUGWIN>},
    {SUBOBJ_MONITOR, isclass<SUBOBJECT_MONITOR>},
    {SUBOBJ_VIDEO, isclass<SUBOBJECT_VIDEO>},
    {SUBOBJ_MICPRE, isclass<SUBOBJECT_MICPRE>},
    {SUBOBJ_ENGINE_INT, isclass<SUBOBJECT_ENGINE_INT>},
    {SUBOBJ_ENGINE_INMAP, isclass<SUBOBJECT_ENGINE_INMAP>},
    {SUBOBJ_ENGINE_POSTKEY, isclass<SUBOBJECT_ENGINE_POSTKEY>},
    {SUBOBJ_ENGINE_DIRECT, isclass<SUBOBJECT_ENGINE_DIRECT>},
    {SUBOBJ_XORV_OUT, isclass<SUBOBJECT_XORV_OUT>},
    {SUBOBJ_XORV_RCOUT, isclass<SUBOBJECT_XORV_RCOUT>},
    {SUBOBJ_XORV_TEXTOUT, isclass<SUBOBJECT_XORV_TEXTOUT>},
    {SUBOBJ_GRC_OUT, isclass<SUBOBJECT_GRC_OUT>},
    {SUBOBJ_GRC_OUTRPT, isclass<SUBOBJECT_GRC_OUTRPT>},
    {SUBOBJ_GRC_INMAP, isclass<SUBOBJECT_GRC_INMAP>},
    {SUBOBJ_XBAY_OUT, isclass<SUBOBJECT_XBAY_OUT>},
};

// Listed by hand, so that the expected answer does not come from the classes under test. The name
// does not decide: SUBOBJ_ENGINE_INMAP and SUBOBJ_ENGINE_POSTKEY are not engine kinds here, while
// the three QUARN kinds are.
bool isenginekind(int kind) {
  return kind == SUBOBJ_QUARN || kind == SUBOBJ_QUARN_PLUGIN || kind == SUBOBJ_QUARN_PLUGWIN ||
         kind == SUBOBJ_ENGINE_INT || kind == SUBOBJ_ENGINE_DIRECT;
}

TEST(SubobjKinds, EachKindMakesItsClassWithItsAnswers) {
  for (const KINDCASE& c : kindcases) {
    SCOPED_TRACE(subobjkeyword(c.kind));
    auto s = make(c.kind);
    // Stops the test before isa and the lines below dereference a null pointer.
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(c.isa(s.get()));
    EXPECT_EQ(s->kind, c.kind);
    // Relies on the view kinds filling the numbers from 0 up to SUBOBJ_VIEW_KNOB. A new view kind
    // placed after that constant would make this expectation fail, and so would another kind
    // placed before it.
    EXPECT_EQ(s->isview(), c.kind <= SUBOBJ_VIEW_KNOB);
    // The virtual question and the cast helper must agree, since callers may use either one to
    // decide whether the view fields exist. The same pairing is checked for engines below.
    EXPECT_EQ(s->isview(), toview(s.get()) != nullptr);
    EXPECT_EQ(s->isengine(), isenginekind(c.kind));
    EXPECT_EQ(s->isengine(), toengine(s.get()) != nullptr);
    EXPECT_EQ(topostkey(s.get()) != nullptr, c.kind == SUBOBJ_ENGINE_POSTKEY);
    EXPECT_EQ(s->queuedvalue(), 0);
    EXPECT_TRUE(s->bind());
    EXPECT_EQ(s->next, nullptr);
    // A new sub-object starts out free of a queue, an owner and a tree item. The link matters
    // most, because a queue push leaves alone an element whose link is already set.
    EXPECT_EQ(s->queuelink, QUEUELINK_NONE);
    EXPECT_EQ(s->owner, nullptr);
    EXPECT_EQ(s->item, nullptr);
  }
}

TEST(SubobjKinds, TextLikeKindsAnswerExtendedAndLabel) {
  struct {
    int kind;
    bool extended, label;
  } cases[] = {{SUBOBJ_VIEW_TEXT, false, false},
               {SUBOBJ_VIEW_TEXTX, true, false},
               {SUBOBJ_VIEW_LABEL, false, true},
               {SUBOBJ_VIEW_LABELX, true, true}};
  for (const auto& c : cases) {
    auto s = make(c.kind);
    // The dynamic_cast also proves that the four kinds share SUBOBJECT_VIEWTEXTLIKE as a base,
    // which the static_cast in the next test depends on.
    auto* t = dynamic_cast<SUBOBJECT_VIEWTEXTLIKE*>(s.get());
    ASSERT_NE(t, nullptr) << c.kind;
    EXPECT_EQ(t->isextended(), c.extended) << c.kind;
    EXPECT_EQ(t->islabel(), c.label) << c.kind;
  }
  // SUBOBJ_VIEW_TEXTUD has TEXT in its name but does not derive from the shared base. The unnamed
  // unique_ptr lives until the end of the full expression, so the raw pointer is still valid
  // during the cast.
  EXPECT_EQ(dynamic_cast<SUBOBJECT_VIEWTEXTLIKE*>(make(SUBOBJ_VIEW_TEXTUD).get()), nullptr);
}

TEST(SubobjKinds, PrepareForcesRepaintOfTextsOnly) {
  for (int kind : {SUBOBJ_VIEW_TEXT, SUBOBJ_VIEW_TEXTX, SUBOBJ_VIEW_LABEL, SUBOBJ_VIEW_LABELX}) {
    auto s = make(kind);
    auto* t = static_cast<SUBOBJECT_VIEWTEXTLIKE*>(s.get());
    EXPECT_EQ(t->repaint, 0);
    s->prepare();
    // The comparisons bind tighter than the conditional, so this reads as (TEXT or TEXTX) ? 1 : 0.
    // The two label kinds go through the same prepare call and must stay at 0.
    EXPECT_EQ(t->repaint, kind == SUBOBJ_VIEW_TEXT || kind == SUBOBJ_VIEW_TEXTX ? 1 : 0) << kind;
  }
}

TEST(SubobjDefaults, ConstructorDefaultsThatDifferFromZero) {
  auto view = make(SUBOBJ_VIEW_BUTTON);
  EXPECT_EQ(static_cast<SUBOBJECT_VIEW*>(view.get())->view, -1);
  EXPECT_EQ(static_cast<SUBOBJECT_VIEW*>(view.get())->ifactor, 0);
  EXPECT_EQ(static_cast<SUBOBJECT_VIEW*>(view.get())->format, nullptr);

  auto eq = make(SUBOBJ_VIEW_EQ);
  auto* e = static_cast<SUBOBJECT_VIEW_EQ*>(eq.get());
  // The equalizer view starts with an ifactor of 1, unlike the button above, whose ifactor is 0.
  // Its constructor therefore has to set the field again after the base class.
  EXPECT_EQ(e->ifactor, 1);
  EXPECT_EQ(e->p1, 13);
  EXPECT_EQ(e->p2, 0);

  // The temporary sub-object is destroyed at the end of the statement, after its field has been
  // read, so a one-line check needs no variable. A second look at the same object would need one,
  // as for dyn and quarn.
  EXPECT_EQ(static_cast<SUBOBJECT_VIEW_VU*>(make(SUBOBJ_VIEW_VU).get())->p1, 10);
  auto dyn = make(SUBOBJ_VIEW_DYNPIC);
  EXPECT_EQ(static_cast<SUBOBJECT_VIEW_DYNPIC*>(dyn.get())->p2, -100.0);
  EXPECT_EQ(static_cast<SUBOBJECT_VIEW_KNOB*>(make(SUBOBJ_VIEW_KNOB).get())->knobfactor, 1.0);
  EXPECT_EQ(static_cast<SUBOBJECT_HWOUT_INT*>(make(SUBOBJ_HWOUT_INT).get())->range, 2);

  auto quarn = make(SUBOBJ_QUARN_PLUGIN);
  auto* q = static_cast<SUBOBJECT_QUARN_PLUGIN*>(quarn.get());
  EXPECT_EQ(q->boundindex, -1);
  EXPECT_EQ(q->hostword4, -1);
  EXPECT_EQ(q->hostbyte3, 1);
  EXPECT_EQ(q->vflag, 0);

  // The recorder and graphic console outputs scale by 1.0; every other factor starts at 0.
  EXPECT_EQ(static_cast<SUBOBJECT_XORV_OUT*>(make(SUBOBJ_XORV_RCOUT).get())->factor, 1.0);
  EXPECT_EQ(static_cast<SUBOBJECT_GRC_OUT*>(make(SUBOBJ_GRC_OUTRPT).get())->factor, 1.0);
  EXPECT_EQ(static_cast<SUBOBJECT_HWIN_INT*>(make(SUBOBJ_HWIN_INT).get())->factor, 0.0);
  EXPECT_EQ(static_cast<SUBOBJECT_MICPRE*>(make(SUBOBJ_MICPRE).get())->factor, 0.0);
}

TEST(SubobjDefaults, GpioChannelStartsEmpty) {
  // A plain local variable, so the zeros checked below have to come from the class's own
  // initialisation; without it the fields would hold indeterminate values.
  GPIOCHANNEL channel;
  EXPECT_EQ(channel.handle, 0);
  EXPECT_EQ(channel.mask, 0u);
  EXPECT_EQ(channel.isoutput, 0);
  for (SUBOBJECT_HWIN_GP* input : channel.inputs) EXPECT_EQ(input, nullptr);
}

// ---- clone ----

// Per kind: mark the kind's own fields away from their defaults, and check a copy.
struct CLONECASE {
  // Must equal the index of the row in clonecases; the clone test asserts this before it uses the
  // row.
  int kind;
  void (*mark)(SUBOBJECT*);
  bool (*same)(const SUBOBJECT*);
};

// Made-up addresses that are only compared and not dereferenced. They also test ownership: a clone
// has to carry the pointer over unchanged, and a destructor that tried to delete it would hit an
// invalid address. TABLE1 and TABLE2 differ, so a clone that swapped table and table2 is caught in
// the SUBOBJ_HWOUT_INT row.
VALUETABLE* const TABLE1 = reinterpret_cast<VALUETABLE*>(uintptr_t{0x1000});
VALUETABLE* const TABLE2 = reinterpret_cast<VALUETABLE*>(uintptr_t{0x2000});
GPIOCHANNEL* const CHANNEL = reinterpret_cast<GPIOCHANNEL*>(uintptr_t{0x3000});
EXPRNODE* const EXPR = reinterpret_cast<EXPRNODE*>(uintptr_t{0x4000});

// Builds one row from two lambdas without captures, which convert to plain function pointers. MARK
// and SAME are single macro arguments, so several assignments have to stand in parentheses and use
// the comma operator; bare commas would split them into extra arguments. Kinds without fields of
// their own pass (void)o, which keeps o from being reported as unused.
#define CLONECASE_OF(KIND, CLASS, MARK, SAME)                                       \
  CLONECASE {                                                                       \
    KIND, [](SUBOBJECT* s) { auto* o = static_cast<CLASS*>(s); MARK; },            \
        [](const SUBOBJECT* s) { auto* o = static_cast<const CLASS*>(s); return SAME; } \
  }

// Stands for the target of a view link, which the link refers to but does not own; deleting both
// prototype and copy must leave it alone.
SUBOBJECT* const LINKED = reinterpret_cast<SUBOBJECT*>(uintptr_t{0x5000});

// The text rows set the size field to the buffer's capacity including the terminator: "Gain" needs
// 5 of its 8 bytes, "Pan" fills 4 exactly and "0123456789" fills 11 exactly. Some rows also check
// a field that was not marked, such as boundindex in the SUBOBJ_QUARN row, to see that a default
// of -1 survives the copy.
const CLONECASE clonecases[] = {
    CLONECASE_OF(SUBOBJ_VIEW_LINK, SUBOBJECT_VIEW_LINK, o->linked = LINKED, o->linked == LINKED),
    CLONECASE_OF(SUBOBJ_VIEW_CHILDW, SUBOBJECT_VIEW_CHILDW, o->addr = 4, o->addr == 4),
    CLONECASE_OF(SUBOBJ_VIEW_BUTTON, SUBOBJECT_VIEW_BUTTON, (void)o, ((void)o, true)),
    CLONECASE_OF(SUBOBJ_VIEW_CHANPIC, SUBOBJECT_VIEW_CHANPIC, (void)o, ((void)o, true)),
    CLONECASE_OF(SUBOBJ_VIEW_TEXT, SUBOBJECT_VIEW_TEXT, o->repaint = 1, o->repaint == 1),
    CLONECASE_OF(SUBOBJ_VIEW_TEXTX, SUBOBJECT_VIEW_TEXTX, o->repaint = 1, o->repaint == 1),
    CLONECASE_OF(SUBOBJ_VIEW_LABEL, SUBOBJECT_VIEW_LABEL,
                 (o->labelsize = 8, o->label = newtextbuffer(8), std::strcpy(o->label, "Gain")),
                 o->labelsize == 8 && std::strcmp(o->label, "Gain") == 0),
    CLONECASE_OF(SUBOBJ_VIEW_LABELX, SUBOBJECT_VIEW_LABELX,
                 (o->labelsize = 4, o->label = newtextbuffer(4), std::strcpy(o->label, "Pan")),
                 o->labelsize == 4 && std::strcmp(o->label, "Pan") == 0),
    CLONECASE_OF(SUBOBJ_VIEW_TEXTUD, SUBOBJECT_VIEW_TEXTUD, o->ioffset = -3, o->ioffset == -3),
    CLONECASE_OF(SUBOBJ_VIEW_SLIDER, SUBOBJECT_VIEW_SLIDER, (void)o, ((void)o, true)),
    CLONECASE_OF(SUBOBJ_VIEW_EQ, SUBOBJECT_VIEW_EQ, (o->ioffset = 2, o->p1 = 7, o->p2 = 9),
                 o->ioffset == 2 && o->p1 == 7 && o->p2 == 9),
    CLONECASE_OF(SUBOBJ_VIEW_VU, SUBOBJECT_VIEW_VU, o->p1 = 20, o->p1 == 20),
    CLONECASE_OF(SUBOBJ_VIEW_SF, SUBOBJECT_VIEW_SF, (void)o, ((void)o, true)),
    CLONECASE_OF(SUBOBJ_VIEW_EQPIC, SUBOBJECT_VIEW_EQPIC, (void)o, ((void)o, true)),
    CLONECASE_OF(SUBOBJ_VIEW_DYNPIC, SUBOBJECT_VIEW_DYNPIC, (o->p1 = 1, o->p2 = -60.0, o->p3 = 6.0),
                 o->p1 == 1 && o->p2 == -60.0 && o->p3 == 6.0),
    CLONECASE_OF(SUBOBJ_VIEW_KNOB, SUBOBJECT_VIEW_KNOB, o->knobfactor = 0.5, o->knobfactor == 0.5),
    CLONECASE_OF(SUBOBJ_HWOUT_INT, SUBOBJECT_HWOUT_INT,
                 (o->range = 128, o->offset = 1.5, o->factor = 2.0, o->table = TABLE1,
                  o->table2 = TABLE2, o->p1 = 3, o->p2 = 4),
                 o->range == 128 && o->offset == 1.5 && o->factor == 2.0 && o->table == TABLE1 &&
                     o->table2 == TABLE2 && o->p1 == 3 && o->p2 == 4),
    CLONECASE_OF(SUBOBJ_HWOUT_TEXT, SUBOBJECT_HWOUT_TEXT,
                 (o->p1 = 2, o->attribute = 5, o->textsize = 11, o->text = newtextbuffer(11),
                  std::strcpy(o->text, "0123456789")),
                 o->p1 == 2 && o->attribute == 5 && o->textsize == 11 &&
                     std::strcmp(o->text, "0123456789") == 0),
    CLONECASE_OF(SUBOBJ_HWOUT_GP, SUBOBJECT_HWOUT_GP,
                 (o->offset = 1.0, o->factor = 3.0, o->channel = CHANNEL, o->bit = 31, o->toggle = 1),
                 o->offset == 1.0 && o->factor == 3.0 && o->channel == CHANNEL && o->bit == 31 &&
                     o->toggle == 1),
    CLONECASE_OF(SUBOBJ_HWOUT_GPCHAN, SUBOBJECT_HWOUT_GPCHAN, (o->channel = CHANNEL, o->name = "gpo1"),
                 o->channel == CHANNEL && o->name == "gpo1"),
    CLONECASE_OF(SUBOBJ_HWIN_INT, SUBOBJECT_HWIN_INT, (o->offset = -1.0, o->factor = 0.25),
                 o->offset == -1.0 && o->factor == 0.25),
    CLONECASE_OF(SUBOBJ_HWIN_GP, SUBOBJECT_HWIN_GP,
                 (o->offset = 1.0, o->factor = 2.0, o->channel = CHANNEL, o->bit = 7),
                 o->offset == 1.0 && o->factor == 2.0 && o->channel == CHANNEL && o->bit == 7),
    CLONECASE_OF(SUBOBJ_HWIN_GPCHAN, SUBOBJECT_HWIN_GPCHAN, (o->channel = CHANNEL, o->name = "gpi0"),
                 o->channel == CHANNEL && o->name == "gpi0"),
    CLONECASE_OF(SUBOBJ_QUARN, SUBOBJECT_QUARN,
                 (o->type = 6, o->factor = 2.0, o->table = TABLE1, o->format = "R"),
                 o->type == 6 && o->factor == 2.0 && o->table == TABLE1 && o->format == "R" &&
                     o->boundindex == -1),
    CLONECASE_OF(SUBOBJ_QUARN_PLUGIN, SUBOBJECT_QUARN_PLUGIN,
                 (o->type = 2, o->vflag = 1, o->rflag = 1, o->plugintext = "eq"),
                 o->type == 2 && o->vflag == 1 && o->rflag == 1 && o->plugintext == "eq"),
    CLONECASE_OF(SUBOBJ_QUARN_PLUGWIN, SUBOBJECT_QUARN_PLUGWIN, (o->type = 3, o->windowwords[1] = 8),
                 o->type == 3 && o->windowwords[1] == 8),
    CLONECASE_OF(SUBOBJ_MONITOR, SUBOBJECT_MONITOR,
                 (o->p1 = 1, o->p2 = 2, o->table = TABLE1, o->format = "Rdb"),
                 o->p1 == 1 && o->p2 == 2 && o->table == TABLE1 && o->format == "Rdb"),
    CLONECASE_OF(SUBOBJ_VIDEO, SUBOBJECT_VIDEO, (o->p1 = 5, o->p2 = 6), o->p1 == 5 && o->p2 == 6),
    CLONECASE_OF(SUBOBJ_MICPRE, SUBOBJECT_MICPRE,
                 (o->p1 = 1, o->p2 = 2, o->path = "pre/1/gain", o->factor = 0.5, o->offset = 3.0),
                 o->p1 == 1 && o->p2 == 2 && o->path == "pre/1/gain" && o->factor == 0.5 &&
                     o->offset == 3.0),
    CLONECASE_OF(SUBOBJ_ENGINE_INT, SUBOBJECT_ENGINE_INT,
                 (o->function = 300, o->p1 = 1, o->p4 = 4, o->table = TABLE1, o->table2 = TABLE1,
                  o->format = "L"),
                 o->function == 300 && o->p1 == 1 && o->p4 == 4 && o->table == TABLE1 &&
                     o->table2 == TABLE1 && o->format == "L" && o->format2 == ""),
    CLONECASE_OF(SUBOBJ_ENGINE_INMAP, SUBOBJECT_ENGINE_INMAP,
                 (o->offset = 1.0, o->factor = 2.0, o->letter = 'd', o->table = TABLE2),
                 o->offset == 1.0 && o->factor == 2.0 && o->letter == 'd' && o->table == TABLE2),
    CLONECASE_OF(SUBOBJ_ENGINE_POSTKEY, SUBOBJECT_ENGINE_POSTKEY, (o->addr = 12, o->p1 = 3),
                 o->addr == 12 && o->p1 == 3),
    CLONECASE_OF(SUBOBJ_ENGINE_DIRECT, SUBOBJECT_ENGINE_DIRECT, (o->function = 7, o->p2 = 2),
                 o->function == 7 && o->p2 == 2),
    CLONECASE_OF(SUBOBJ_XORV_OUT, SUBOBJECT_XORV_OUT,
                 (o->p1 = 1, o->p2 = 239, o->p3 = 3, o->id = "M%d_%d", o->factor = 0.1),
                 o->p1 == 1 && o->p2 == 239 && o->p3 == 3 && o->id == "M%d_%d" && o->factor == 0.1),
    CLONECASE_OF(SUBOBJ_XORV_RCOUT, SUBOBJECT_XORV_RCOUT, (o->id = "R%d", o->table = TABLE1),
                 o->id == "R%d" && o->table == TABLE1),
    CLONECASE_OF(SUBOBJ_XORV_TEXTOUT, SUBOBJECT_XORV_TEXTOUT, (o->p1 = 1, o->p2 = 2, o->id = "N%d"),
                 o->p1 == 1 && o->p2 == 2 && o->id == "N%d"),
    CLONECASE_OF(SUBOBJ_GRC_OUT, SUBOBJECT_GRC_OUT, (o->p3 = 9, o->id = "F%d", o->dirty = 0x21),
                 o->p3 == 9 && o->id == "F%d" && o->dirty == 0x21),
    CLONECASE_OF(SUBOBJ_GRC_OUTRPT, SUBOBJECT_GRC_OUTRPT, (o->offset = 4.0, o->id = "K"),
                 o->offset == 4.0 && o->id == "K"),
    CLONECASE_OF(SUBOBJ_GRC_INMAP, SUBOBJECT_GRC_INMAP, (o->letter = 'x', o->factor = 2.0),
                 o->letter == 'x' && o->factor == 2.0),
    CLONECASE_OF(SUBOBJ_XBAY_OUT, SUBOBJECT_XBAY_OUT, (o->p1expr = EXPR, o->id = "FADER"),
                 o->p1expr == EXPR && o->id == "FADER"),
};

TREEITEM* const ITEM = reinterpret_cast<TREEITEM*>(uintptr_t{0x6000});

// The fields of the intermediate classes, marked and checked for every kind that has them.
void markbases(SUBOBJECT* s) {
  s->item = ITEM;
  s->queuelink = QUEUELINK_LAST;  // the prototype happens to be queued
  // The dynamic_cast gives null for kinds without this base, so one function serves all rows. The
  // values differ from the constructor defaults, for example view 3 against -1, so a clone that
  // merely built a new object and forgot a field would be noticed.
  if (auto* v = dynamic_cast<SUBOBJECT_VIEW*>(s)) {
    v->view = 3;
    v->ifactor = 5;
    // The format has to be an allocated text and not a literal, because the view owns it and will
    // free it.
    v->format = newtext("%d dB");
    v->viewstate = 1;
    v->shading = 2;
    v->offset = 0.5;
    v->factor = 4.0;
    v->table = TABLE1;
    v->table2 = TABLE2;
  }
  if (auto* h = dynamic_cast<SUBOBJECT_HWARE*>(s)) {
    const uint8_t address[4] = {127, 10, 3, 4};
    std::memcpy(h->address, address, 4);
    h->control = 0xBEEF;
  }
  if (auto* e = dynamic_cast<SUBOBJECT_ENGINE*>(s)) e->dirty = SUBOBJECT_ENGINE::DIRTY_SHOW;
}

void expectbases(const SUBOBJECT* prototype, const SUBOBJECT* copy) {
  EXPECT_EQ(copy->kind, prototype->kind);
  EXPECT_EQ(copy->item, ITEM);
  // The prototype was marked with QUEUELINK_LAST. If the copy kept that link, a queue would take
  // it for an element that is already waiting and would not accept it.
  EXPECT_EQ(copy->queuelink, QUEUELINK_NONE) << "a copy is not queued";
  if (auto* v = dynamic_cast<const SUBOBJECT_VIEW*>(copy)) {
    auto* p = static_cast<const SUBOBJECT_VIEW*>(prototype);
    EXPECT_EQ(v->view, 3);
    EXPECT_EQ(v->ifactor, 5);
    // ASSERT needs a function that returns void and leaves only this helper, so the calling test
    // goes on with its own checks after a null format.
    ASSERT_NE(v->format, nullptr);
    EXPECT_STREQ(v->format, "%d dB");
    // Equal pointers would mean that both objects free the same text.
    EXPECT_NE(v->format, p->format) << "the copy owns its own format";
    EXPECT_EQ(v->viewstate, 1);
    EXPECT_EQ(v->shading, 2);
    EXPECT_EQ(v->offset, 0.5);
    EXPECT_EQ(v->factor, 4.0);
    EXPECT_EQ(v->table, TABLE1);
    EXPECT_EQ(v->table2, TABLE2);
  }
  if (auto* h = dynamic_cast<const SUBOBJECT_HWARE*>(copy)) {
    EXPECT_EQ(h->address[0], 127);
    EXPECT_EQ(h->address[2], 3);
    EXPECT_EQ(h->address[3], 4);
    EXPECT_EQ(h->control, 0xBEEF);
  }
  if (auto* e = dynamic_cast<const SUBOBJECT_ENGINE*>(copy)) {
    EXPECT_EQ(e->dirty, SUBOBJECT_ENGINE::DIRTY_SHOW);
  }
}

TEST(SubobjClone, EveryKindClonesToItsClassWithItsFields) {
  // clonecases has no declared size, so the number of rows is compared here, before the loop
  // indexes it by kind.
  ASSERT_EQ(std::size(clonecases), size_t{SUBOBJKIND_COUNT});
  for (int i = 0; i < SUBOBJKIND_COUNT; i++) {
    const CLONECASE& c = clonecases[i];
    ASSERT_EQ(c.kind, i);
    SCOPED_TRACE(subobjkeyword(c.kind));
    auto prototype = make(c.kind);
    // Base fields are marked first and the kind's own fields second, so that both sets are in
    // place when clone runs.
    markbases(prototype.get());
    c.mark(prototype.get());
    // clone returns a raw pointer that the caller owns.
    std::unique_ptr<SUBOBJECT> copy(prototype->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(kindcases[i].isa(copy.get()));
    EXPECT_TRUE(c.same(copy.get()));
    expectbases(prototype.get(), copy.get());
    prototype.reset();  // the copy outlives its prototype: nothing is shared
    EXPECT_TRUE(c.same(copy.get()));
  }
}

TEST(SubobjClone, OwnedTextsAreCopiedToTheirFullCapacity) {
  auto prototype = make(SUBOBJ_HWOUT_TEXT);
  auto* p = static_cast<SUBOBJECT_HWOUT_TEXT*>(prototype.get());
  p->textsize = 11;
  p->text = newtextbuffer(11);
  // The text takes 3 of the 11 bytes. A clone that allocated by string length would get a 3-byte
  // buffer, and the ten digits written into the copy further down would overrun it.
  std::strcpy(p->text, "ab");
  std::unique_ptr<SUBOBJECT> copy(prototype->clone());
  auto* c = static_cast<SUBOBJECT_HWOUT_TEXT*>(copy.get());
  ASSERT_NE(c->text, p->text);
  // The copy's buffer holds textsize bytes, as the binding that fills it expects.
  std::strcpy(c->text, "0123456789");
  EXPECT_STREQ(p->text, "ab");
  EXPECT_STREQ(c->text, "0123456789");

  auto label = make(SUBOBJ_VIEW_LABEL);
  std::unique_ptr<SUBOBJECT> labelcopy(label->clone());  // no label yet: none in the copy
  EXPECT_EQ(static_cast<SUBOBJECT_VIEW_LABEL*>(labelcopy.get())->label, nullptr);
  EXPECT_EQ(static_cast<SUBOBJECT_VIEW_LABEL*>(labelcopy.get())->labelsize, 0);
}

TEST(SubobjClone, KindOutsideTheTableIsAnUndefinedItem) {
  // Covers one past the last kind, a negative number and a number far outside. The int{} around
  // the enumerator gives the list a single element type.
  for (int kind : {int{SUBOBJKIND_COUNT}, -1, 1000}) {
    auto s = make(SUBOBJ_VIEW_TEXT);
    s->kind = kind;
    // EXPECT_THROW checks only the type of the exception, so the inner handler compares the code
    // and then throws it on. The delete frees the result if clone unexpectedly returns one.
    EXPECT_THROW(
        {
          try {
            delete s->clone();
          } catch (PROTOCOMPERR code) {
            EXPECT_EQ(code, COMPERR_UNDEFINED);
            throw;
          }
        },
        PROTOCOMPERR)
        << kind;
  }
}

TEST(SubobjClone, KindOfAnotherClassIsAnUndefinedItem) {
  auto s = make(SUBOBJ_VIEW_TEXT);
  // The number is valid in the table but belongs to another class than the object. Copying by kind
  // alone would read HWOUT_INT fields from a text view, so clone has to notice the mismatch.
  s->kind = SUBOBJ_HWOUT_INT;
  EXPECT_THROW(delete s->clone(), PROTOCOMPERR);
}

// ---- widgets ----

int widgetsalive = 0;

// Derives from the real widget class so that it fits the typed widget member of a view. The
// constructor and destructor keep widgetsalive equal to the number of living fakes; the override
// on the destructor compiles only if BASE has a virtual one, so deletion through a BASE pointer is
// counted too.
template <class BASE>
class FAKEWIDGET : public BASE {
 public:
  FAKEWIDGET() { widgetsalive++; }
  ~FAKEWIDGET() override { widgetsalive--; }
  void update(int32_t value) override { updated = value; }
  // Has no override keyword, so the template also compiles for a BASE without a virtual show.
  // Where BASE has one, this replaces it and counts the call.
  void show(bool visible) {
    shows++;
    shown = visible;
  }
  int32_t updated = 0;
  int shows = 0;
  bool shown = true;
};

// attach gives the view sub-object a fake widget of its class's widget type and returns
// where the widget counts its show calls.
struct WIDGETCASE {
  int kind;
  // Tells whether show on the view is expected to reach the widget; a kind with false must leave
  // the count at 0.
  bool passesshow;
  int* (*attach)(SUBOBJECT*);
};

// Hands the new widget over to the sub-object and returns a pointer into it. That pointer is valid
// only while the sub-object keeps this widget, and CLASS must match the object's real class
// because the cast is unchecked.
template <class CLASS, class WIDGET>
int* attachwidget(SUBOBJECT* s) {
  auto* w = new FAKEWIDGET<WIDGET>;
  static_cast<CLASS*>(s)->widget = w;
  return &w->shows;
}

const WIDGETCASE widgetcases[] = {
    {SUBOBJ_VIEW_BUTTON, true, attachwidget<SUBOBJECT_VIEW_BUTTON, VIEWBUTTON>},
    {SUBOBJ_VIEW_CHANPIC, true, attachwidget<SUBOBJECT_VIEW_CHANPIC, VIEWBUTTON>},
    {SUBOBJ_VIEW_TEXT, true, attachwidget<SUBOBJECT_VIEW_TEXT, VIEWTEXT>},
    {SUBOBJ_VIEW_TEXTX, true, attachwidget<SUBOBJECT_VIEW_TEXTX, VIEWTEXT>},
    {SUBOBJ_VIEW_LABEL, true, attachwidget<SUBOBJECT_VIEW_LABEL, VIEWTEXT>},
    {SUBOBJ_VIEW_LABELX, true, attachwidget<SUBOBJECT_VIEW_LABELX, VIEWTEXT>},
    {SUBOBJ_VIEW_TEXTUD, false, attachwidget<SUBOBJECT_VIEW_TEXTUD, VIEWTEXT>},
    {SUBOBJ_VIEW_SLIDER, false, attachwidget<SUBOBJECT_VIEW_SLIDER, VIEWSLIDER>},
    {SUBOBJ_VIEW_EQ, false, attachwidget<SUBOBJECT_VIEW_EQ, VIEWEQ>},
    {SUBOBJ_VIEW_VU, true, attachwidget<SUBOBJECT_VIEW_VU, VIEWVU>},
    {SUBOBJ_VIEW_SF, true, attachwidget<SUBOBJECT_VIEW_SF, VIEWSF>},
    {SUBOBJ_VIEW_EQPIC, true, attachwidget<SUBOBJECT_VIEW_EQPIC, VIEWEQPIC>},
    {SUBOBJ_VIEW_DYNPIC, true, attachwidget<SUBOBJECT_VIEW_DYNPIC, VIEWDYNPIC>},
    {SUBOBJ_VIEW_KNOB, false, attachwidget<SUBOBJECT_VIEW_KNOB, VIEWKNOB>},
};

TEST(SubobjWidgets, ShowReachesTheWidgetOfTheKindsThatPassIt) {
  for (const WIDGETCASE& c : widgetcases) {
    SCOPED_TRACE(subobjkeyword(c.kind));
    auto s = make(c.kind);
    auto* view = static_cast<SUBOBJECT_VIEW*>(s.get());
    view->show(false);  // no widget yet: nothing happens
    int* shows = c.attach(s.get());
    view->show(false);
    view->show(true);
    // The call made before attach has no widget to count it, so only the two later calls appear: 2
    // for a kind that passes show on, otherwise 0.
    EXPECT_EQ(*shows, c.passesshow ? 2 : 0);
  }
}

TEST(SubobjWidgets, BindingOwnsItsWidgetAndACopyHasNone) {
  widgetsalive = 0;
  for (const WIDGETCASE& c : widgetcases) {
    SCOPED_TRACE(subobjkeyword(c.kind));
    auto s = make(c.kind);
    c.attach(s.get());
    // Holds only because the previous round ended at 0, so a widget leaked by one kind shows up
    // again in the rounds after it.
    EXPECT_EQ(widgetsalive, 1);
    std::unique_ptr<SUBOBJECT> copy(s->clone());
    EXPECT_EQ(widgetsalive, 1) << "the copy made no widget";
    static_cast<SUBOBJECT_VIEW*>(copy.get())->show(false);  // no widget: nothing to show
    copy.reset();
    EXPECT_EQ(widgetsalive, 1) << "deleting the copy left the prototype's widget alone";
    s.reset();
    EXPECT_EQ(widgetsalive, 0) << "the binding deleted its widget";
  }

  auto childw = make(SUBOBJ_VIEW_CHILDW);
  // The child window kind keeps a window instead of a widget and so has no row in widgetcases. The
  // same rule applies: the copy starts without one and the prototype keeps its own.
  static_cast<SUBOBJECT_VIEW_CHILDW*>(childw.get())->window = new VIEWWINDOW;
  std::unique_ptr<SUBOBJECT> copy(childw->clone());
  EXPECT_EQ(static_cast<SUBOBJECT_VIEW_CHILDW*>(copy.get())->window.get(), nullptr);
  EXPECT_NE(static_cast<SUBOBJECT_VIEW_CHILDW*>(childw.get())->window.get(), nullptr);
}

TEST(SubobjWidgets, ReplacingAWidgetDeletesTheOldOne) {
  widgetsalive = 0;
  auto s = make(SUBOBJ_VIEW_VU);
  auto* vu = static_cast<SUBOBJECT_VIEW_VU*>(s.get());
  vu->widget = new FAKEWIDGET<VIEWVU>;
  // The second fake is built before the assignment, so the count goes from 1 to 2 and returns to 1
  // when the old widget is deleted. Assigning null then deletes the last one.
  vu->widget = new FAKEWIDGET<VIEWVU>;
  EXPECT_EQ(widgetsalive, 1);
  vu->widget = nullptr;
  EXPECT_EQ(widgetsalive, 0);
}

// ---- owner ----

TEST(SubobjOwner, LatchOwnerMovesTheOwnersSteps) {
  auto s = make(SUBOBJ_ENGINE_DIRECT);
  s->latchowner();  // no owner: nothing
  AOBJECT owner;
  owner.delta = 5;
  s->owner = &owner;
  // Moves the 5 steps out of delta, which returns to 0, into latcheddelta, so that steps arriving
  // later are collected separately.
  s->latchowner();
  EXPECT_EQ(owner.delta.load(), 0);
  EXPECT_EQ(owner.latcheddelta.load(), 5);
  // owner was declared after s and is destroyed first, so the link is cleared to keep s from
  // pointing at a dead object during its own destruction.
  s->owner = nullptr;
}

}  // namespace
