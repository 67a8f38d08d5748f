// View bindings bound by the core's start: descriptions with views and widgets are compiled
// and started, then the stand-in widgets tell what they were made with.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/expr.h"
#include "config/treeitem.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "core/bindview.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "tests/support/coreinit.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"
#include "tests/support/tracecapture.h"

namespace {

// Stands for a start without an error, so no COMPERR code compared with it may have the same
// value.
constexpr int OK = -1;

// A hierarchy of three channels with a fader and a switch, two value tables, and the
// caller's views.
std::string description(const std::string& views) {
  // The order of the tables matters: T becomes table 0 and U table 1, and the values in T are used
  // as such numbers by the tests on text fields. The range of 1024 on LEVEL comes back as the
  // number a slider is made with.
  return "HIERARCHY {\n"
         "  SECTION MIX {\n"
         "    SECTION CHAN ( count=3 ) {\n"
         "      OBJECT LEVEL ( range=1024 )\n"
         "      OBJECT ON ( range=2 )\n"
         "    }\n"
         "  }\n"
         "}\n"
         "MAPPINGS {\n"
         "  TABLE T ( count=3 ) {\n"
         "    DATA 1,0,7\n"
         "  }\n"
         "  TABLE U ( count=1 ) {\n"
         "    DATA 3\n"
         "  }\n"
         "}\n" +
         views;
}

// A view holding the widgets on MIX CHAN LEVEL and MIX CHAN ON.
std::string strip(const std::string& level, const std::string& on = "") {
  // The widgets are written once but made for each of the three channels. The window's attributes
  // are checked by value in the rectangle test, so change both together. An empty second text
  // leaves the ON objects without bindings.
  return "VIEW ( name=strip id=back.bmp format=C class=CHILDW x=5 y=6 w=800 h=600 addr=7 ) {\n"
         "  SECTION MIX {\n"
         "    SECTION CHAN {\n"
         "      OBJECT LEVEL {\n" +
         level +
         "      }\n"
         "      OBJECT ON {\n" +
         on +
         "      }\n"
         "    }\n"
         "  }\n"
         "}\n";
}

// The core is a member and serves one description per test. Tests that need more build local
// cores, point thecore at them and set it back to this one before the local core is destroyed.
class BindView : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    initcore(core);
    // Starts last, so the text holds only what is traced after the core's own initialisation.
    capture.emplace();
  }

  // Compiles and starts the text; the error code or OK.
  int run(const std::string& text) {
    // Unlike a bare parse, this also runs the whole start, which binds the views and makes the
    // widgets. Errors from either step come back as the same kind of code.
    LINESOURCE source(text);
    try {
      core.parse(source);
      core.start();
    } catch (PROTOCOMPERR code) {
      return code;
    }
    return OK;
  }

  // A missing MIX or channel passes through as null, since member accepts a null parent.
  AOBJECT* object(int chan, const char* keyword) {
    AOBJECT* mix = member(core.rootobject, "MIX", 0);
    return member(member(mix, "CHAN", chan), keyword, 0);
  }
  // The keyword is looked up among the types below the parent's type, with 0 standing for the
  // root. The type found gives the slot, and j picks the element in it. An unknown keyword gives
  // null.
  static AOBJECT* member(AOBJECT* o, const char* keyword, int j) {
    if (o == nullptr) return nullptr;
    int type = findobjtype(o->classcode == 0 ? 0 : o->type, keyword);
    return type < 0 ? nullptr : o->member(objtype(type).slot, j);
  }
  // The object must not be null, so tests assert it before asking for its bindings.
  static std::vector<SUBOBJECT*> bindings(AOBJECT* o) {
    std::vector<SUBOBJECT*> list;
    for (SUBOBJECT* b = o->subobjects; b != nullptr; b = b->next) list.push_back(b);
    return list;
  }
  // Counts the bindings that were kept, so one dropped by its condition shifts all later numbers
  // down. Gives null past the end of the list or when the binding there is of another kind.
  template <class KIND>
  static KIND* nth(AOBJECT* o, int n) {
    std::vector<SUBOBJECT*> list = bindings(o);
    return n < static_cast<int>(list.size()) ? dynamic_cast<KIND*>(list[n]) : nullptr;
  }
  // The acronym path of channel `chan`'s object with the channel index as "%d".
  std::string pathformat(const char* keyword) {
    // Compares the paths of channels 0 and 1 and replaces the first character that differs, so
    // "Mc0O" and "Mc1O" would give "Mc%dO". Replacing one character is enough because both indices
    // have a single digit. Two equal paths are returned unchanged.
    char a[256], b[256];
    core.pathname(a, sizeof a, object(0, keyword));
    core.pathname(b, sizeof b, object(1, keyword));
    std::string s(a);
    for (size_t i = 0; i < s.size(); i++) {
      if (a[i] != b[i]) return s.substr(0, i) + "%d" + s.substr(i + 1);
    }
    return s;
  }

  VORTHANE core;
  std::optional<TRACECAPTURE> capture;  // from the end of SetUp
};

// ---- Widgets, rectangles and attributes ----

// The knob's sweep is a whole number of degrees: a fraction is cut off, and a value below 1
// gives the 220 degrees of a knob without one.
TEST_F(BindView, AKnobsSweepIsAWholeNumberOfDegrees) {
  ASSERT_EQ(run(description(strip("WIDGET ( class=KNOB x=0 y=0 p1=100.7 )\n"
                                  "WIDGET ( class=KNOB x=0 y=0 p1=0.5 )\n"
                                  "WIDGET ( class=KNOB x=0 y=0 p1=360 )\n"))),
            OK);
  AOBJECT* level = object(0, "LEVEL");
  ASSERT_NE(level, nullptr);
  const double sweeps[] = {100.0, 220.0, 360.0};
  for (int k = 0; k < 3; k++) {
    // Bindings follow the order of the text, so k picks the matching knob and its expected sweep.
    auto* knob = nth<SUBOBJECT_VIEW_KNOB>(level, k);
    ASSERT_NE(knob, nullptr) << k;
    EXPECT_EQ(viewrecord(knob->widget)->number, sweeps[k]) << k;
  }
}

TEST_F(BindView, WidgetsAreMadeWithTheirRectanglesAndEnteredInTheirView) {
  ASSERT_EQ(run(description(strip(
                "WIDGET ( class=BUTTON x=CHAN*100+10 y=20 w=30 h=40 id=btn format=F factor=2.5"
                " offset=1 )\n"
                "WIDGET ( class=SLIDER x=1 y=2 w=3 h=4 )\n"
                "WIDGET ( class=KNOB x=0 y=0 )\n"
                "WIDGET ( class=KNOB x=0 y=0 p1=100 factor=0.5 )\n"
                "WIDGET ( class=VU x=0 y=0 )\n"
                "WIDGET ( class=VU x=0 y=0 p1=4 )\n"
                "WIDGET ( class=DYNPIC x=0 y=0 id=d )\n"
                "WIDGET ( class=DYNPIC x=0 y=0 id=d p1=2.9 p2=-3 p3=1.5 )\n"
                "WIDGET ( class=EQ x=0 y=0 offset=3 p1=4 p2=5 factor=6 )\n"
                "WIDGET ( class=TEXTUD x=0 y=0 id=u offset=-2 )\n"
                "WIDGET ( class=CHANPIC x=0 y=0 id=c )\n"
                "WIDGET ( class=SF x=0 y=0 id=s )\n"
                "WIDGET ( class=EQPIC x=0 y=0 id=e )\n"))),
            OK)
      << capture->text();
  // The button's x is CHAN*100+10, so its left edge is 10, 110 and 210. The rectangle stores edges
  // and not sizes: in channel 2 a width of 30 gives 210 to 240, and a height of 40 gives 20 to 60.
  for (int chan = 0; chan < 3; chan++) {
    AOBJECT* level = object(chan, "LEVEL");
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(bindings(level).size(), 13u);
    auto* button = nth<SUBOBJECT_VIEW_BUTTON>(level, 0);
    ASSERT_NE(button, nullptr);
    const VIEWRECORD* r = viewrecord(button->widget);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->factory, "createviewbutton");
    EXPECT_EQ(r->view, 0);
    // Each element evaluates its attributes with its own indices.
    EXPECT_EQ(r->rect, (VIEWRECT{chan * 100 + 10, 20, chan * 100 + 40, 60}));
    EXPECT_EQ(r->id, "btn");
    EXPECT_DOUBLE_EQ(button->factor, 2.5);
    EXPECT_DOUBLE_EQ(button->offset, 1.0);
    EXPECT_STREQ(button->format, "F");
    // The widget and its binding point at each other.
    EXPECT_EQ(button->widget->binding, button);
  }
  AOBJECT* level = object(1, "LEVEL");
  auto* slider = nth<SUBOBJECT_VIEW_SLIDER>(level, 1);
  ASSERT_NE(slider, nullptr);
  // Right and bottom edges are 1+3 and 2+4.
  EXPECT_EQ(viewrecord(slider->widget)->rect, (VIEWRECT{1, 2, 4, 6}));
  EXPECT_EQ(viewrecord(slider->widget)->number, 1024.0);  // the owner's range
  auto* knob = nth<SUBOBJECT_VIEW_KNOB>(level, 2);
  EXPECT_EQ(viewrecord(knob->widget)->number, 220.0);
  EXPECT_DOUBLE_EQ(knob->knobfactor, 0.0);  // "factor" is always evaluated
  knob = nth<SUBOBJECT_VIEW_KNOB>(level, 3);
  EXPECT_EQ(viewrecord(knob->widget)->number, 100.0);
  EXPECT_DOUBLE_EQ(knob->knobfactor, 0.5);
  // A VU without p1 gets 10.
  EXPECT_EQ(nth<SUBOBJECT_VIEW_VU>(level, 4)->p1, 10);
  EXPECT_EQ(nth<SUBOBJECT_VIEW_VU>(level, 5)->p1, 4);
  auto* dyn = nth<SUBOBJECT_VIEW_DYNPIC>(level, 6);
  // Without attributes a DYNPIC has p1 at 0 and p2 at -100. When they are given, p1 is cut to a
  // whole number, 2.9 to 2, while p2 and p3 keep their fractions.
  EXPECT_EQ(dyn->p1, 0);
  EXPECT_DOUBLE_EQ(dyn->p2, -100.0);
  dyn = nth<SUBOBJECT_VIEW_DYNPIC>(level, 7);
  EXPECT_EQ(dyn->p1, 2);
  EXPECT_DOUBLE_EQ(dyn->p2, -3.0);
  EXPECT_DOUBLE_EQ(dyn->p3, 1.5);
  EXPECT_EQ(viewrecord(dyn->widget)->id, "d");
  auto* eq = nth<SUBOBJECT_VIEW_EQ>(level, 8);
  // EQ and TEXTUD keep these attributes as whole numbers in ioffset and ifactor, not in the
  // fractional offset and factor of a button.
  EXPECT_EQ(eq->ioffset, 3);
  EXPECT_EQ(eq->p1, 4);
  EXPECT_EQ(eq->p2, 5);
  EXPECT_EQ(eq->ifactor, 6);
  EXPECT_EQ(viewrecord(eq->widget)->factory, "createvieweq");
  auto* ud = nth<SUBOBJECT_VIEW_TEXTUD>(level, 9);
  EXPECT_EQ(ud->ioffset, -2);
  EXPECT_EQ(viewrecord(ud->widget)->factory, "createviewtextud");
  EXPECT_EQ(viewrecord(nth<SUBOBJECT_VIEW_CHANPIC>(level, 10)->widget)->factory,
            "createviewchanpic");
  EXPECT_EQ(viewrecord(nth<SUBOBJECT_VIEW_SF>(level, 11)->widget)->id, "s");
  EXPECT_EQ(viewrecord(nth<SUBOBJECT_VIEW_EQPIC>(level, 12)->widget)->id, "e");

  // The view window: its own binding, title, background, kind letter and number.
  auto* view = dynamic_cast<SUBOBJECT_VIEW_CHILDW*>(core.viewtable[0].view);
  ASSERT_NE(view, nullptr);
  const VIEWRECORD* w = viewrecord(view->window);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->factory, "createviewwindow");
  EXPECT_EQ(w->id, "strip");
  EXPECT_EQ(w->bitmap, "back.bmp");
  EXPECT_EQ(w->kindletter, 'C');
  EXPECT_EQ(w->parent, nullptr);
  // Edges again: 5+800 and 6+600.
  EXPECT_EQ(w->rect, (VIEWRECT{5, 6, 805, 606}));
  EXPECT_EQ(view->addr, 7);
  EXPECT_EQ(view->window->binding, view);

  // The view's widget list holds the 39 widgets in resolve order, each owned by the entry.
  int n = 0;
  VIEWOBJECT* last = nullptr;
  for (VIEWOBJECT* x = core.viewtable[0].firstwidget; x != nullptr; x = x->nextwidget, n++) {
    EXPECT_EQ(x->entry, &core.viewtable[0]);
    ASSERT_NE(x->binding, nullptr);
    // Each LEVEL has 13 widgets and the channels follow one another, so widgets 0 to 12 belong to
    // channel 0, 13 to 25 to channel 1 and the rest to channel 2. Adding a widget above means
    // changing 13 and 39 here.
    EXPECT_EQ(x->binding->owner, object(n / 13, "LEVEL"));
    last = x;
  }
  EXPECT_EQ(n, 39);
  // The tail pointer must name the last widget reached by walking the list.
  EXPECT_EQ(core.viewtable[0].lastwidget, last);
}

TEST_F(BindView, UpdatesAndShowsReachTheStandIn) {
  ASSERT_EQ(run(description(strip("WIDGET ( class=BUTTON x=0 y=0 )\n"))), OK);
  auto* button = nth<SUBOBJECT_VIEW_BUTTON>(object(0, "LEVEL"), 0);
  button->widget->update(5);
  button->widget->update(9);
  button->show(false);
  // Each update is recorded in order and not just the latest one. The hide is sent through the
  // binding and still has to reach its widget.
  EXPECT_EQ(viewrecord(button->widget)->updates(), (std::vector<int32_t>{5, 9}));
  EXPECT_EQ(viewrecord(button->widget)->visible(), 0);
}

TEST_F(BindView, ConditionDropsTheBindingButNotAViewWindow) {
  // A view item takes no "cond" in a description; one set on the item is not read.
  LINESOURCE source(description(
      "VIEW ( name=v id=1 class=CHILDW x=0 y=0 )\n" +
      strip("WIDGET ( class=BUTTON x=0 y=0 cond=0 )\n"
            "WIDGET ( class=KNOB x=0 y=0 cond=CHAN==1 )\n"
            "WIDGET ( class=VU x=0 y=0 )\n"
            "WIDGET ( class=LABEL x=0 y=0 id=a cond=0 )\n")));
  // Parse and start are called separately because the view's item is changed between them.
  ASSERT_NO_THROW(core.parse(source));
  TREEITEM* viewitem = core.viewtable[0].view->item;
  // The compiler reads its text from this cursor, so the expression is the constant 0, a condition
  // that would drop a widget.
  compilercursor.cursor = "0";
  viewitem->attributes[ATTR_COND].expr = compileexpression(nullptr, "");
  ASSERT_NO_THROW(core.start()) << capture->text();
  // Button and label fall away everywhere through cond=0. The knob stays only where CHAN is 1, so
  // channel 0 keeps the VU alone and channel 1 keeps two bindings.
  EXPECT_EQ(bindings(object(0, "LEVEL")).size(), 1u);
  EXPECT_EQ(bindings(object(1, "LEVEL")).size(), 2u);
  EXPECT_NE(nth<SUBOBJECT_VIEW_KNOB>(object(1, "LEVEL"), 0), nullptr);
  EXPECT_NE(nth<SUBOBJECT_VIEW_VU>(object(2, "LEVEL"), 0), nullptr);
  auto* window = dynamic_cast<SUBOBJECT_VIEW_CHILDW*>(core.viewtable[0].view);
  ASSERT_NE(window, nullptr);
  // The window was made although its condition is 0.
  EXPECT_NE(window->window.get(), nullptr);
  // Only the kept widgets are in the view's list: three VUs and one knob.
  int n = 0;
  // The view v comes first in the text, so the strip with the widgets is entry 1.
  for (VIEWOBJECT* x = core.viewtable[1].firstwidget; x != nullptr; x = x->nextwidget) n++;
  EXPECT_EQ(n, 4);
}

// ---- Texts and labels ----

TEST_F(BindView, LabelTexts) {
  // A leading part in braces is cut off, but braces further on or never closed stay. The size is
  // the text's length plus its terminating zero, or a larger number after "C:" in the font; C:3 is
  // below the 5 that "Gain" needs and is not used. LABELX takes its text from format, as its id
  // names the bitmap. "100%%" prints one percent sign, so that text has 8 characters and size 9.
  struct CASE {
    const char* widget;
    const char* label;
    int size;
  } cases[] = {
      {"class=LABEL id=\"{P}Gain\"", "Gain", 5},
      {"class=LABEL id=\"{P}Gain\" font=\"H:12, C:20\"", "Gain", 20},
      {"class=LABEL id=\"Gain\" font=\"C:3,C:x9,XC:30,C:25z\"", "Gain", 5},
      {"class=LABEL id=\"Ch %d\" p1=7", "Ch 7", 5},
      {"class=LABEL id=\"Ch %02d\" p1=CHAN+1", "Ch 01", 6},
      {"class=LABEL id=\"{open\"", "{open", 6},
      {"class=LABEL", "?", 2},
      {"class=LABELX id=bitmap.bmp format=\"{S}Pan\"", "Pan", 4},
      {"class=LABELX id=bitmap.bmp", "?", 2},
      {"class=LABEL id=\"100%% {x}\" p1=1", "100% {x}", 9},
  };
  for (const CASE& c : cases) {
    // Every case gets a core of its own. The global has to point at it before initcore, and it
    // goes back to the fixture's core at the end of the pass, because this one is destroyed there.
    VORTHANE fresh;
    thecore = &fresh;
    initcore(fresh);
    LINESOURCE source(description(strip(std::string("WIDGET ( x=0 y=0 ") + c.widget + " )\n")));
    ASSERT_NO_THROW(fresh.parse(source)) << c.widget;
    ASSERT_NO_THROW(fresh.start()) << c.widget << capture->text();
    AOBJECT* mix = member(fresh.rootobject, "MIX", 0);
    AOBJECT* level = member(member(mix, "CHAN", 0), "LEVEL", 0);
    auto* label = nth<SUBOBJECT_VIEW_LABEL>(level, 0);
    ASSERT_NE(label, nullptr) << c.widget;
    EXPECT_STREQ(label->label, c.label) << c.widget;
    EXPECT_EQ(label->labelsize, c.size) << c.widget;
    const VIEWRECORD* r = viewrecord(label->widget);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->factory, label->isextended() ? "createviewtextbmp" : "createviewtext");
    thecore = &core;
  }
}

TEST_F(BindView, TextFieldsAndTheirTables) {
  ASSERT_EQ(run(description(strip("WIDGET ( class=TEXT x=0 y=0 table=U table2=T offset=1.5"
                                  " factor=2 id=t )\n"
                                  "WIDGET ( class=TEXTX x=0 y=0 table=\"T[CHAN]\" )\n"
                                  "WIDGET ( class=TEXT x=0 y=0 table=\"T[2]\" )\n"))),
            OK)
      << capture->text();
  // The count is asserted before the entries are used; tables stand in the order of the text.
  ASSERT_EQ(core.tablecount, 2);
  VALUETABLE* t = core.tables[0];
  VALUETABLE* u = core.tables[1];
  // T holds 1, 0, 7: index 0 selects table 1 (U), index 1 table 0 (T), index 2 none.
  VALUETABLE* bycchan[3] = {u, t, nullptr};
  for (int chan = 0; chan < 3; chan++) {
    AOBJECT* level = object(chan, "LEVEL");
    auto* text = nth<SUBOBJECT_VIEW_TEXT>(level, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->table, u);
    EXPECT_EQ(text->table2, t);
    EXPECT_DOUBLE_EQ(text->offset, 1.5);
    EXPECT_DOUBLE_EQ(text->factor, 2.0);
    EXPECT_EQ(viewrecord(text->widget)->factory, "createviewtext");
    EXPECT_EQ(viewrecord(text->widget)->id, "t");
    auto* textx = nth<SUBOBJECT_VIEW_TEXTX>(level, 1);
    ASSERT_NE(textx, nullptr);
    // The value found in T is itself a table number, looked up with the index of each channel.
    EXPECT_EQ(textx->table, bycchan[chan]) << "chan " << chan;
    EXPECT_EQ(textx->table2, nullptr);
    EXPECT_EQ(viewrecord(textx->widget)->factory, "createviewtextbmp");
    // No id gives the empty text, not null.
    EXPECT_EQ(viewrecord(textx->widget)->id, "");
    EXPECT_FALSE(viewrecord(textx->widget)->idnull);
    // T[2] holds 7, but there are only tables 0 and 1. A number out of range gives no table and no
    // error, unlike an unknown name.
    EXPECT_EQ(nth<SUBOBJECT_VIEW_TEXT>(level, 2)->table, nullptr);
  }
}

// ---- Links ----

TEST_F(BindView, LinkStandsForTheFirstBindingOfItsKindWhoseConditionHolds) {
  // The path is filled in after a first run tells the acronym path of the channels' ON.
  ASSERT_EQ(run(description(strip(""))), OK);
  // The first run uses the fixture's core only to learn the path; the links are then compiled in a
  // second core, with this text as part of their id.
  const std::string format = pathformat("ON");
  VORTHANE fresh;
  thecore = &fresh;
  initcore(fresh);
  LINESOURCE source(description(strip(
      "WIDGET ( class=LINK x=0 y=0 id=\"" + format + ":VIEW_SLIDER\" p1=2 )\n",
      "WIDGET ( class=BUTTON x=0 y=0 )\n"
      "WIDGET ( class=SLIDER x=0 y=0 cond=CHAN==1 )\n"
      "WIDGET ( class=SLIDER x=0 y=0 )\n")));
  ASSERT_NO_THROW(fresh.parse(source));
  ASSERT_NO_THROW(fresh.start()) << capture->text();
  AOBJECT* mix = member(fresh.rootobject, "MIX", 0);
  AOBJECT* on2 = member(member(mix, "CHAN", 2), "ON", 0);
  // The button and the second slider remain. All three links name this object, since p1=2 fills
  // the "%d" of the path.
  ASSERT_EQ(bindings(on2).size(), 2u);  // the first slider is dropped in channel 2
  for (int chan = 0; chan < 3; chan++) {
    AOBJECT* level = member(member(mix, "CHAN", chan), "LEVEL", 0);
    auto* link = nth<SUBOBJECT_VIEW_LINK>(level, 0);
    ASSERT_NE(link, nullptr);
    // The candidates' condition is read with the link owner's indices: only channel 1's
    // link takes the first slider; it is dropped by channel 2's own resolve later, so that
    // link no longer points at it.
    if (chan == 1) {
      // Null and not a stale pointer: dropping a binding must also clear the links that point at
      // it.
      EXPECT_EQ(link->linked, nullptr);
    } else {
      // For channels 0 and 2 the condition CHAN==1 fails, so the link passes over the first
      // slider. The one it takes now stands at index 1, behind the button.
      EXPECT_EQ(link->linked, nth<SUBOBJECT>(on2, 1));
    }
    EXPECT_FALSE(link->hasoutput());
  }
  thecore = &core;
}

// ---- Errors ----

TEST_F(BindView, BindingErrors) {
  ASSERT_EQ(run(description(strip(""))), OK);
  const std::string on = pathformat("ON");
  // A link needs a path, a colon and a kind. Kinds are matched by case, channel 9 does not exist,
  // and VIEW_KNOB fails because ON has only a slider. Texts may hold a single whole-number
  // conversion: a second "%d", or the star in "%*d", would make printf read an argument that was
  // not passed. The font size 99999999999 does not fit 32 bits and is an error, whereas the
  // malformed "C:25z" in the label test is passed over.
  struct CASE {
    std::string widget;
    int code;
  } cases[] = {
      {"class=LINK x=0 y=0 id=\"" + on + "\" p1=0", COMPERR_SYNTAX},
      {"class=LINK x=0 y=0 id=\"" + on + ":view_slider\" p1=0", COMPERR_UNDEFINED},
      {"class=LINK x=0 y=0 id=\"" + on + ":VIEW_SLIDER\" p1=9", COMPERR_UNDEFINED},
      {"class=LINK x=0 y=0 id=\"" + on + ":VIEW_KNOB\" p1=0", COMPERR_UNDEFINED},
      {"class=LINK x=0 y=0 id=\"" + on + ":NOKIND\" p1=0", COMPERR_UNDEFINED},
      {"class=LINK x=0 y=0 id=\"" + on + "%n:VIEW_SLIDER\" p1=0", COMPERR_ILLEGALVALUE},
      {"class=LINK x=0 y=0 id=\"" + on + "%s:VIEW_SLIDER\" p1=0", COMPERR_ILLEGALVALUE},
      {"class=TEXT x=0 y=0 table=NOTABLE", COMPERR_UNDEFINED},
      {"class=TEXT x=0 y=0 table2=NOTABLE", COMPERR_UNDEFINED},
      {"class=TEXT x=0 y=0 table=\"NOTABLE[0]\"", COMPERR_UNDEFINED},
      {"class=TEXT x=0 y=0 table=\"T[)]\"", COMPERR_SYNTAX},
      {"class=TEXT x=0 y=0 table=\"T[NOSYMBOL]\"", COMPERR_UNDEFINED},
      {"class=LABEL x=0 y=0 id=\"Ch %s\" p1=1", COMPERR_ILLEGALVALUE},
      {"class=LABEL x=0 y=0 id=\"Ch %d %d\" p1=1", COMPERR_ILLEGALVALUE},
      {"class=LABEL x=0 y=0 id=\"Ch %n\" p1=1", COMPERR_ILLEGALVALUE},
      {"class=LABEL x=0 y=0 id=\"Ch %*d\" p1=1", COMPERR_ILLEGALVALUE},
      {"class=LABEL x=0 y=0 id=a font=\"C:99999999999\"", COMPERR_ILLEGALVALUE},
  };
  for (const CASE& c : cases) {
    VORTHANE fresh;
    thecore = &fresh;
    initcore(fresh);
    // Cleared so that the trace line found below was written by this case and not by an earlier
    // one.
    capture->clear();
    // The widget on channel 0's LEVEL; the slider is on the channels' ON.
    LINESOURCE source(description(strip("WIDGET ( " + c.widget + " )\n",
                                        "WIDGET ( class=SLIDER x=0 y=0 )\n")));
    // The text must compile without error, which shows that each of these errors is raised by the
    // start.
    ASSERT_NO_THROW(fresh.parse(source)) << c.widget;
    // Stays OK if nothing is thrown, so a missing error fails the comparison below.
    int code = OK;
    try {
      fresh.start();
    } catch (PROTOCOMPERR e) {
      code = e;
    }
    EXPECT_EQ(code, c.code) << c.widget;
    // Raising an error has to leave a line in the trace as well as give the code.
    EXPECT_NE(capture->text().find("==> Throw at "), std::string::npos)
        << c.widget << ": " << capture->text();
    thecore = &core;
  }
}

}  // namespace
