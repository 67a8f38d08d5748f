// The text pipeline and the formatter codes without a display: a console whose texts are
// bound through the core's stand-in widgets, formatted with the style texts each case gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/change.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/consolestate.h"
#include "objects/knobs.h"
#include "objects/links.h"
#include "objects/scenefiles.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"
#include "views/formatcodes.h"
#include "views/textstyle.h"

namespace {

const char* STYLECONSOLE = R"(HIERARCHY {
  SECTION ORV {
    OBJECT SCROLL ( count=41 range=1024 )
  }
  SECTION SELECT {
    OBJECT EQGAIN ( range=64 )
    OBJECT EQEXIST ( range=2 value=1 )
    SECTION EQBAND ( count=8 ) {
      OBJECT ON ( range=2 )
      OBJECT GAIN ( range=64 )
      OBJECT FREQUENCY ( range=128 )
      OBJECT Q ( range=64 )
      OBJECT EQTYPE ( range=6 )
    }
    OBJECT DYNEXIST ( count=2 range=2 value=1 )
    SECTION DYN ( count=2 ) {
      OBJECT PARM ( count=4 range=128 )
    }
    SECTION FIELD {
      OBJECT TYPE ( range=15 )
      OBJECT XPAN ( range=201 )
    }
    SECTION INSERT ( count=2 ) {
      OBJECT IDENT ( range=1000 )
      OBJECT PARM ( count=4 range=128 )
    }
    SECTION INSVIEW {
      OBJECT CLASS ( range=16 value=1 )
      OBJECT INSNAMES ( count=16 range=1000 )
    }
  }
  SECTION MACHINEPAGE {
    SECTION MACHINES ( count=2 ) {
      OBJECT CHASING ( count=3 )
    }
  }
}
VIEW ( name=texts id=none class=CHILDW x=0 y=0 w=400 h=300 ) {
  SECTION ORV {
    OBJECT SCROLL {
      WIDGET ( class=TEXT x=0 y=0 w=40 h=20 )
    }
  }
  SECTION SELECT {
    OBJECT EQGAIN {
      WIDGET ( class=TEXT x=0 y=60 w=40 h=20 )
    }
    SECTION EQBAND {
      OBJECT ON {
      WIDGET ( class=TEXT x=0 y=90 w=40 h=20 )
    }
      OBJECT GAIN {
      WIDGET ( class=TEXT x=50 y=90 w=40 h=20 )
    }
      OBJECT FREQUENCY {
      WIDGET ( class=TEXT x=100 y=90 w=40 h=20 )
    }
      OBJECT Q {
      WIDGET ( class=TEXT x=150 y=90 w=40 h=20 )
    }
    }
    SECTION DYN {
      OBJECT PARM {
      WIDGET ( class=TEXT x=0 y=120 w=40 h=20 )
    }
    }
    SECTION FIELD {
      OBJECT XPAN {
      WIDGET ( class=TEXT x=0 y=150 w=40 h=20 )
    }
      OBJECT TYPE {
      WIDGET ( class=LABEL x=0 y=180 w=40 h=20 id="Surround" )
    }
    }
    SECTION INSERT {
      OBJECT IDENT {
      WIDGET ( class=TEXT x=0 y=210 w=40 h=20 )
    }
      OBJECT PARM {
      WIDGET ( class=TEXT x=50 y=210 w=40 h=20 )
    }
    }
    SECTION INSVIEW {
      OBJECT INSNAMES {
      WIDGET ( class=TEXT x=0 y=240 w=40 h=20 )
    }
    }
  }
}
)";

class TextStyle : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    ASSERT_TRUE(buildconsole(core, STYLECONSOLE));
    core.hierarchyready = 1;
  }

  // The object by its element indices below SELECT, or by its ORV element.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    if (std::strncmp(path, "ORV/", 4) == 0) return fixtureobject(core, path, 0, i1, i2);
    return fixtureobject(core, path, i1, i2, 0);
  }
  SUBOBJECT_VIEW* binding(AOBJECT* o) {
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      if (auto* v = dynamic_cast<SUBOBJECT_VIEWTEXTLIKE*>(b)) return v;
    }
    ADD_FAILURE() << "no text binding";
    return nullptr;
  }
  // One formatting of a fresh control.
  TEXTSTYLE run(SUBOBJECT_VIEW* b, int value, const char* format,
                const char* colours = nullptr, const char* font = nullptr) {
    TEXTSTYLE s;
    s.value = value;
    STYLEINPUT in;
    in.binding = b;
    in.format = format;
    in.colours = colours;
    in.font = font;
    runtextpipeline(s, in);
    return s;
  }

  VORTHANE core;
};

TEST(TextStyleRules, ColourAndFontTexts) {
  COLOURTABLES t = defaultcolours();
  readcolours("f:ffff00~000000", t);
  EXPECT_EQ(t.fore[0], colourof(0xffff00));
  EXPECT_EQ(t.shadedfore[0], colourof(0xffff00));
  EXPECT_EQ(t.back[0], colourof(0x000000));
  EXPECT_EQ(t.shadedback[0], colourof(0x000000));

  t = defaultcolours();
  readcolours("h:00ff00", t);
  EXPECT_EQ(t.shadedfore[0], colourof(0x00ff00));
  EXPECT_EQ(t.fore[0], colourof(0xff0000));

  // An unknown letter is skipped; parsing goes on after it.
  t = defaultcolours();
  readcolours("x:123456,f:ff", t);
  EXPECT_EQ(t.fore[0], colourof(0x0000ff));
  EXPECT_EQ(t.fore[0], 0xff0000u);  // blue in the third byte

  // Parsing stops at an item that does not parse; a long hex run is read bounded.
  t = defaultcolours();
  readcolours("b:zz,f:00ff00", t);
  EXPECT_EQ(t.fore[0], colourof(0xff0000));
  t = defaultcolours();
  readcolours("f:ffffffffffffffffffffffffffffffffff00ff00,b:0", t);
  EXPECT_EQ(t.back[0], 0u);

  TEXTSTYLE s;
  s.fontheight = 12;
  readfont("H:20,A:R", s);
  EXPECT_EQ(s.fontheight, 20);
  EXPECT_EQ(s.align, 1);
  EXPECT_TRUE(s.fontname.empty());
  readfont("H:20,X:0,Y:6,A:C,F:Arial,M:3~4,T:1,U:1,B:1,L:1,W:9", s);
  EXPECT_EQ(s.yoffset, 6);
  EXPECT_EQ(s.align, 0);
  EXPECT_EQ(s.fontname, "Arial");
  EXPECT_EQ(s.textx, 3);
  EXPECT_EQ(s.texty, 4);
  EXPECT_TRUE(s.transparent && s.repaintalways && s.bold && s.antialias);
  readfont("X:99999999999999999999999", s);
  EXPECT_EQ(s.xoffset, 999999999);  // read bounded, no overflow
}

TEST(TextStyleRules, FormatSplitAndPrintSpec) {
  char code[100];
  const char* print = nullptr;
  splitformat(nullptr, code, &print);
  EXPECT_STREQ(code, "");
  EXPECT_STREQ(print, "%d");
  splitformat("{#Px}%d", code, &print);
  EXPECT_STREQ(code, "#Px");
  EXPECT_STREQ(print, "%d");
  splitformat("Retry", code, &print);
  EXPECT_STREQ(code, "-");
  splitformat("{open", code, &print);
  EXPECT_STREQ(code, "-");
  EXPECT_STREQ(print, "{open");
  const std::string longcode = "{" + std::string(150, 'A') + "}%d";
  splitformat(longcode.c_str(), code, &print);
  EXPECT_EQ(std::strlen(code), 99u);
  EXPECT_TRUE(printspec("%.1f").isdouble);
  EXPECT_FALSE(printspec("%5d").isdouble);
  EXPECT_EQ(printspec("%5d").width, 5);
}

TEST_F(TextStyle, PipelineCases) {
  SUBOBJECT_VIEW* scroll = binding(object("ORV/SCROLL", 0));
  ASSERT_NE(scroll, nullptr);

  EXPECT_STREQ(run(scroll, 7, nullptr).text, "7");
  EXPECT_STREQ(run(scroll, 7, "Retry").text, "Retry");
  EXPECT_STREQ(run(scroll, 8, "Retry").text, "Retry");

  // {#} at display state 2 with value 1: frame state 0, colour state 3.
  scroll->viewstate = 2;
  TEXTSTYLE s = run(scroll, 1, "{#}%d");
  EXPECT_EQ(s.framestate, 0);
  EXPECT_EQ(s.fore, colourof(0xf00078));
  EXPECT_EQ(s.back, colourof(0x000078));
  EXPECT_STREQ(s.text, "1");
  // {^}: frame state 1 at display state 2.
  EXPECT_EQ(run(scroll, 0, "{^}%d").framestate, 1);
  // {#} at display state 3 with a value: colour state 4, held to 3.
  scroll->viewstate = 3;
  EXPECT_EQ(run(scroll, 1, "{#}%d").fore, colourof(0xf00078));
  scroll->viewstate = 0;

  // {&}: the value picks the colours.
  s = run(scroll, 2, "{&}%d");
  EXPECT_EQ(s.fore, colourof(0xff0000));
  EXPECT_EQ(s.back, colourof(0x00ffff));
  EXPECT_EQ(run(scroll, 77, "{&}%d").back, colourof(0x000078));
  EXPECT_EQ(run(scroll, -5, "{&}%d").back, colourof(0xffffff));

  // Colours in both tables; the shaded flag picks the shaded ones.
  s = run(scroll, 0, "%d", "f:ffff00~000000,h:00ff00");
  EXPECT_EQ(s.fore, colourof(0xffff00));
  EXPECT_EQ(s.back, 0u);
  scroll->shading = 1;
  s = run(scroll, 0, "%d", "f:ffff00~000000,h:00ff00");
  EXPECT_EQ(s.fore, colourof(0x00ff00));
  EXPECT_EQ(s.back, 0u);
  scroll->shading = 0;

  // A font without F is read again at every formatting with the same result.
  TEXTSTYLE f;
  STYLEINPUT in;
  in.binding = scroll;
  in.font = "H:20,A:R";
  runtextpipeline(f, in);
  runtextpipeline(f, in);
  EXPECT_EQ(f.fontheight, 20);
  EXPECT_EQ(f.align, 1);
  EXPECT_TRUE(f.fontname.empty());
  TEXTSTYLE g;
  EXPECT_EQ((runtextpipeline(g, STYLEINPUT{scroll}), g.fontheight), 12);

  // A table maps 3 to 2.5; factor 2 and offset 1 give 6.
  VALUETABLE table("HALVES", 4);
  const double values[4] = {0, 0.5, 1.5, 2.5};
  for (int k = 0; k < 4; ++k) table.values[k] = values[k];
  scroll->table = &table;
  scroll->factor = 2;
  scroll->offset = 1;
  EXPECT_STREQ(run(scroll, 3, "%.1f").text, "6.0");
  EXPECT_STREQ(run(scroll, 3, "%d").text, "6");
  EXPECT_STREQ(run(scroll, 99, "%d").text, "6");  // the index is clamped
  scroll->table = nullptr;
  scroll->factor = 0;
  scroll->offset = 0;

  // A label shows its text whatever the code.
  SUBOBJECT_VIEW* label = binding(object("SELECT/FIELD/TYPE"));
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(run(label, 3, "{Px}%d").text, "Surround");

  // A cursor names the marker picture and its opacity; the marker position is the value.
  TEXTSTYLE m;
  m.value = 2;
  object("ORV/SCROLL", 0)->value = 2;
  STYLEINPUT mi;
  mi.binding = scroll;
  mi.cursor = "BMP_CURSOR40";
  runtextpipeline(m, mi);
  EXPECT_EQ(m.markername, "BMP_CURSOR40");
  EXPECT_EQ(m.markeropacity, 40);
  EXPECT_EQ(m.markerpos, 2);
  EXPECT_EQ(run(scroll, 2, "%d").markerpos, -1);
}

// A description's factor, offset and table may give a mapped value past the 32-bit range or
// not a number: printed as an integer it is held to the range's ends (not-a-number is 0),
// printed as a double it is what it is; the level bar and the band type are held too.
TEST_F(TextStyle, ExtremeFactorsOffsetsAndTables) {
  SUBOBJECT_VIEW* scroll = binding(object("ORV/SCROLL", 0));
  ASSERT_NE(scroll, nullptr);
  VALUETABLE wild("WILD", 3);
  wild.values[0] = NAN;
  wild.values[1] = 1e300;
  wild.values[2] = -INFINITY;
  struct ROW {
    bool table;
    double factor, offset;
    int value;
    const char* format;
    const char* text;
  };
  const ROW rows[] = {
      {false, 1e308, 0.0, 7, "%d", "2147483647"},
      {false, -1e308, 0.0, 7, "%d", "-2147483648"},
      {false, 1.0, 1e12, 7, "%d", "2147483647"},
      {false, 1.0, -1e12, 7, "%d", "-2147483648"},
      {false, 1.0, NAN, 7, "%d", "0"},
      {false, NAN, 0.0, 7, "%d", "0"},
      {false, INFINITY, 0.0, 7, "%x", "7fffffff"},
      {false, 1e308, 0.0, 7, "%.1f", "inf"},
      {false, -1e308, 0.0, 7, "%.1f", "-inf"},
      {false, 1.0, NAN, 7, "%.1f", "nan"},
      {true, 0.0, 0.0, 0, "%d", "0"},
      {true, 0.0, 0.0, 1, "%d", "2147483647"},
      {true, 0.0, 0.0, 2, "%d", "-2147483648"},
      {true, 0.0, 0.0, 99, "%.0f", "-inf"},
      {true, 1e10, 0.0, 1, "%.0f", "inf"},
      {false, 1e308, 0.0, 7, "{AL}%5d", "IIIII"},
      {false, 1.0, NAN, 7, "{AL}%5d", " "},
      {false, -INFINITY, 0.0, 7, "{AL}%5d", " "},
  };
  for (const ROW& r : rows) {
    scroll->table = r.table ? &wild : nullptr;
    scroll->factor = r.factor;
    scroll->offset = r.offset;
    EXPECT_STREQ(run(scroll, r.value, r.format).text, r.text)
        << r.table << " " << r.factor << " " << r.offset << " " << r.value << " " << r.format;
  }
  scroll->table = nullptr;
  scroll->factor = 0;
  scroll->offset = 0;

  // The band type of {ET}: the binding's factor and offset as integers held to the 32-bit
  // range, the type too; a type outside 0-5 names nothing.
  object("SELECT/EQBAND/EQTYPE", 2)->value = 2;
  SUBOBJECT_VIEW* on = binding(object("SELECT/EQBAND/ON", 2));
  ASSERT_NE(on, nullptr);
  const struct {
    double factor, offset;
    const char* text;
    int type;
  } bands[] = {
      {1e300, 0.0, "?", INT32_MAX},     {-1e300, 0.0, "?", INT32_MIN},
      {1.0, NAN, "3.Peak", 2},          {1.0, -1e300, "?", INT32_MIN + 2},
      {NAN, 1.0, "3.Lo Shelf", 1},      {2.0, -1.0, "3.Hi Shelf", 3},
  };
  for (const auto& b : bands) {
    on->factor = b.factor;
    on->offset = b.offset;
    EXPECT_STREQ(run(on, 1, "{ET}%d").text, b.text) << b.factor << " " << b.offset;
    EXPECT_EQ(core.eqbands[2].type, b.type) << b.factor << " " << b.offset;
  }
  on->factor = 0;
  on->offset = 0;
}

// The codes take n, the mapped value as an integer, by the one truncation of numbers from
// outside: toward zero, held at the 32-bit ends, 0 for not-a-number; what a row computes from
// it (a letter after 'A', a negated pan) is held at the ends as it is printed.
TEST_F(TextStyle, FormatterCodesTakeTheMappedValueByTheOneTruncation) {
  object("SELECT/FIELD/TYPE", 0)->value = 3;
  SUBOBJECT_VIEW* scroll = binding(object("ORV/SCROLL", 0));
  SUBOBJECT_VIEW* xpan = binding(object("SELECT/FIELD/XPAN", 0));
  ASSERT_NE(scroll, nullptr);
  ASSERT_NE(xpan, nullptr);
  struct ROW {
    SUBOBJECT_VIEW* b;
    double factor, offset;
    const char* format;
    const char* text;
  };
  const ROW rows[] = {
      {scroll, 1e308, 0.0, "{Ab}%d", "2147483647"},   {scroll, -1e308, 0.0, "{Ab}%d", "-2147483583"},
      {scroll, 1.0, NAN, "{Ab}%d", "65"},              {scroll, 1.0, -65.9, "{Ab}%d", "7"},
      {xpan, 1e308, 0.0, "{Px}%d", "R 2147483647%"},   {xpan, -1e308, 0.0, "{Px}%d", "L 2147483648%"},
      {xpan, 1.0, NAN, "{Px}%d", "C"},                 {xpan, 1.0, -7.9, "{Px}%d", "C"},
      {xpan, 1e308, 0.0, "{Pd}%d", "2147483647"},      {xpan, -1e308, 0.0, "{Pd}%d", "-2147483648"},
      {xpan, INFINITY, 0.0, "{Py}%d", "S 2147483647%"}, {scroll, 1e308, 0.0, "{Pt}%d", " "},
      {scroll, 1e308, 0.0, "{SMY}", " "},
  };
  for (const ROW& r : rows) {
    SCOPED_TRACE(testing::Message() << r.format << " " << r.factor << " " << r.offset);
    r.b->factor = r.factor;
    r.b->offset = r.offset;
    EXPECT_STREQ(run(r.b, 7, r.format).text, r.text);
    r.b->factor = 0;
    r.b->offset = 0;
  }
}

TEST_F(TextStyle, FormatsThatDoNotSuitTheirValuePrintPlainly) {
  SUBOBJECT_VIEW* scroll = binding(object("ORV/SCROLL", 0));
  const struct {
    const char* format;
    int value;
    const char* text;
  } cases[] = {
      {"%s", 5, "5"},          {"%n", 5, "5"},        {"%d %d %d", 4, "4"},
      {"{SMT}%s", 3, "00:00:00:03"}, {"{Pt}%d", 3, "5.1"}, {"{Ab}%s", 2, "67"},
      {"%5.1f", 5, "  5.0"},   {"%*d", 9, "9"},       {"{jS}%x", 2, "Hardware"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    TEXTSTYLE s = run(scroll, c.value, c.format);
    EXPECT_STREQ(s.text, c.text);
  }
}

TEST_F(TextStyle, FormatterCodes) {
  const int eqon = findtypepath("SELECT/EQBAND/ON");
  const int eqtype = findtypepath("SELECT/EQBAND/EQTYPE");
  auto setvalue = [&](const char* path, int i, int value) {
    AOBJECT* o = object(path, i);
    ASSERT_NE(o, nullptr);
    o->value = value;
  };
  (void)eqon;
  (void)eqtype;
  setvalue("SELECT/FIELD/TYPE", 0, 3);
  setvalue("SELECT/EQBAND/EQTYPE", 2, 2);
  setvalue("SELECT/EQBAND/ON", 2, 1);

  const struct {
    const char* path;
    int index;
    int value;
    const char* format;
    const char* text;
  } cases[] = {
      {"SELECT/FIELD/XPAN", 0, 0, "{Px}%d", "C"},
      {"SELECT/FIELD/XPAN", 0, 25, "{Px}%d", "R  25%"},
      {"SELECT/FIELD/XPAN", 0, -25, "{Px}%d", "L  25%"},
      {"ORV/SCROLL", 0, 0x01020304, "{SMT}%d", "01:02:03:04"},
      {"ORV/SCROLL", 9, 0, "{Gk}%d", "0"},
      {"ORV/SCROLL", 10, 0, "{Gk}%d", "a"},  // the name page's CAPS is off
      {"ORV/SCROLL", 38, 0, "{Gk}%d", "\xAC"},
      {"ORV/SCROLL", 40, 0, "{Gk}%d", "?"},
      {"SELECT/EQBAND/ON", 2, 1, "{ET}%d", "3.Peak"},
      {"SELECT/EQBAND/ON", 2, 1, "{Et}%d", "3.Pk"},
      {"SELECT/EQBAND/GAIN", 2, 0, "{E}%d%s", "3Pk"},
      {"ORV/SCROLL", 0, 0, "{Ax}%d", "?"},
      {"ORV/SCROLL", 0, 3, "{AL}%5d", "III"},
      {"ORV/SCROLL", 0, 3000, "{AL}%5d", "IIIII"},
      {"ORV/SCROLL", 0, 0, "{AL}%5d", " "},
      {"ORV/SCROLL", 0, 1, "{Ap}%d", "Pre"},
      {"ORV/SCROLL", 0, 0x0305, "{B}", "35"},
      {"ORV/SCROLL", 0, 0x01ff, "{Ga}", "     01"},
      {"ORV/SCROLL", 0, 0xffff, "{Ga}", " "},
      {"ORV/SCROLL", 0, 0x0201, "{Ga}", "01 02"},
      {"ORV/SCROLL", 1, 0, "{GE}", "Pan T"},
      {"ORV/SCROLL", 0, 0, "{LL}%d", "Off"},
      {"ORV/SCROLL", 0, 1, "{Mu}", "Invert"},
      {"ORV/SCROLL", 0, -3, "{Pt}%d", " "},
      {"ORV/SCROLL", 0, 14, "{Pt}%d", " "},
      {"ORV/SCROLL", 2, 0, "{SMi}", "LOC"},
      {"ORV/SCROLL", 0, 2, "{SMY}", "DEL"},
      {"ORV/SCROLL", 15, 0, "{SMb}", "Goto Out"},
      {"ORV/SCROLL", 5, 0, "{SMb}", "6"},
      {"ORV/SCROLL", 1, 1, "{ic}", "Clip !"},
      {"ORV/SCROLL", 1, 1, "{jj}%d", "2"},
      {"ORV/SCROLL", 0, 0, "{GC}", "  "},
      {"ORV/SCROLL", 3, 0, "{GC}", " "},
      {"ORV/SCROLL", 0, 4, "{Zq}%d", "4"},   // a letter without a family prints the value
      {"ORV/SCROLL", 0, 4, "{-}%d", "4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.format);
    SUBOBJECT_VIEW* b = binding(object(c.path, c.index));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(run(b, c.value, c.format).text, c.text);
  }
  // Px with the field's format 0 shows nothing.
  setvalue("SELECT/FIELD/TYPE", 0, 0);
  EXPECT_STREQ(run(binding(object("SELECT/FIELD/XPAN")), 25, "{Px}%d").text, " ");
}

// Codes that print two things, or a fixed word, hand them to the print part; the scene
// number is blank only for the key 0xffffff itself.
TEST_F(TextStyle, FormatterCodesPrintThroughTheirPrintPart) {
  object("SELECT/EQBAND/EQTYPE", 2)->value = 2;
  const struct {
    const char* path;
    int index;
    int value;
    const char* format;
    const char* text;
  } cases[] = {
      {"SELECT/EQBAND/GAIN", 2, 0, "{E}%d", "3"},
      {"SELECT/EQBAND/GAIN", 2, 0, "{E}%d.%s", "3.Pk"},
      {"SELECT/EQBAND/GAIN", 2, 0, "{E}%s", "3Pk"},  // refused: printed plainly
      {"ORV/SCROLL", 0, 0, "{Ai}%c%s", "1 "},        // no send destination: " "
      {"ORV/SCROLL", 0, 0, "{Ai}%c", "1"},
      {"ORV/SCROLL", 0, 0, "{Ai}<%c:%s>", "<1: >"},
      {"ORV/SCROLL", 0, 1, "{Ap}%4s", " Pre"},
      {"ORV/SCROLL", 0, 0, "{Ap}%4s", " "},
      {"ORV/SCROLL", 0, 0xffffff, "{Gs}%s", " "},
      {"ORV/SCROLL", 0, 0x030201, "{Gs}%s", "03"},
      {"ORV/SCROLL", 0, 0x1ffffff, "{Gs}%s", "255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.format + " " + std::to_string(c.value));
    EXPECT_STREQ(run(binding(object(c.path, c.index)), c.value, c.format).text, c.text);
  }
}

// The current cue from the scene index, the name page's capitals, the machine page's arm
// offsets and the current machine's chasing names.
TEST_F(TextStyle, FormatterCodesShowTheSceneAndMachineState) {
  CONSOLESTATE& cs = consolestate;
  SCENEDATA entry;
  entry.key = scenekey(1, 2, 3);
  entry.name = "Intro";
  cs.sceneindex.setatgrow(0, entry);
  entry.key = scenekey(1, 2, 4);
  entry.name = "Verse";
  cs.sceneindex.setatgrow(1, entry);
  cs.scenecount = 2;
  cs.currentkey = scenekey(1, 2, 4);
  cs.namecaps = 1;
  cs.machine[MACHINE_ARMA] = 2;
  cs.machine[MACHINE_ARMB] = 10;
  cs.machine[MACHINE_CURRENT] = 1;
  object("MACHINEPAGE/MACHINES/CHASING", 1, 1)->changetext("A machine with a long name here", SRC_UI);
  const struct {
    int index;
    const char* format;
    const char* text;
  } cases[] = {
      {0, "{GC}", "01"},      {1, "{GC}", "02"},           {2, "{GC}", "04"},
      {0, "{GN}", "Verse"},   {10, "{Gk}%d", "A"},         {35, "{Gk}%d", "Z"},
      {0, "{SMb}", "3"},      {3, "{SMb}", "6"},           {4, "{SMb}", "15"},
      {17, "{SMb}", "A machine with a long na"},           {16, "{SMb}", " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.index));
    EXPECT_STREQ(run(binding(object("ORV/SCROLL", c.index)), 0, c.format).text, c.text);
  }
  // A current key the index does not hold: no current cue.
  cs.currentkey = scenekey(1, 2, 5);
  EXPECT_STREQ(run(binding(object("ORV/SCROLL", 0)), 0, "{GC}").text, "  ");
  EXPECT_STREQ(run(binding(object("ORV/SCROLL", 0)), 0, "{GN}").text, "");
}

TEST_F(TextStyle, FormatterCodesWriteTheGraphTables) {
  object("SELECT/EQBAND/EQTYPE", 2)->value = 2;
  object("SELECT/EQBAND/ON", 2)->value = 1;
  core.eqdirty = 0;
  EXPECT_STREQ(run(binding(object("SELECT/EQBAND/ON", 2)), 1, "{ET}%d").text, "3.Peak");
  EXPECT_EQ(core.eqbands[2].type, 2);
  EXPECT_EQ(core.eqbands[2].on, 1);
  EXPECT_EQ(core.eqdirty.load(), 1);

  EXPECT_STREQ(run(binding(object("SELECT/EQBAND/FREQUENCY", 2)), 40, "{EF}%d").text, "40");
  EXPECT_EQ(core.eqbands[2].frequency, 40.0);
  EXPECT_STREQ(run(binding(object("SELECT/EQBAND/Q", 2)), 7, "{EQ}%d").text, "7");
  EXPECT_EQ(core.eqbands[2].q, 7.0);
  EXPECT_STREQ(run(binding(object("SELECT/EQBAND/GAIN", 2)), 5, "{EG}%d").text, "5");
  EXPECT_EQ(core.eqbands[2].gain, 5.0);
  EXPECT_STREQ(run(binding(object("SELECT/EQGAIN")), 9, "{EM}%.1f").text, "9.0");
  EXPECT_EQ(core.eqgain, 9.0);

  // The EQ absent: every SELECT text of the EQ is blank.
  object("SELECT/EQEXIST")->value = 0;
  TEXTSTYLE blank = run(binding(object("SELECT/EQBAND/GAIN", 2)), 5, "{EG}%d");
  EXPECT_STREQ(blank.text, " ");
  EXPECT_EQ(blank.blank, 1);

  // Dynamics: DMl1 with r = 1 names the decompressor and sets unit 1's kind.
  core.dyndirty[1] = 0;
  SUBOBJECT_VIEW* parm = binding(object("SELECT/DYN/PARM", 1, 0));
  EXPECT_STREQ(run(parm, 1, "{DMl1}%s").text, "Decompress");
  EXPECT_EQ(core.dynunits[1].kind, 2);
  EXPECT_EQ(core.dyndirty[1].load(), 1);
  EXPECT_STREQ(run(parm, 0, "{DML3}%s").text, "Expand");
  EXPECT_EQ(core.dynunits[1].kind, 3);
  EXPECT_STREQ(run(parm, 0, "{DMl9}%s").text, " ");
  EXPECT_EQ(core.dynunits[1].kind, 0);
  EXPECT_STREQ(run(parm, 250, "{DDT}%.1f").text, "2.5");
  EXPECT_EQ(core.dynunits[1].threshold, 2.5);
  EXPECT_STREQ(run(parm, 0, "{DDo}%.1f").text, "Auto");
  EXPECT_STREQ(run(parm, 4, "{DR}%.0f").text, "4");
  EXPECT_EQ(core.dynunits[1].ratio, 4.0);
  EXPECT_STREQ(run(binding(object("SELECT/DYN/PARM", 0, 0)), 4, "{Dn}%s").text, "Threshold");

  // The unit absent: blank, kind 0.
  core.dynunits[1].kind = 5;
  object("SELECT/DYNEXIST", 1)->value = 0;
  TEXTSTYLE d = run(parm, 1, "{DMl1}%s");
  EXPECT_STREQ(d.text, " ");
  EXPECT_EQ(d.blank, 1);
  EXPECT_EQ(core.dynunits[1].kind, 0);
}

}  // namespace

// Family I: plug-in names from the core's descriptors, for the selected insert row k and the
// parameter q = p + the parameter offset.
TEST_F(TextStyle, PluginCodesReadTheDescriptors) {
  auto* d = new PLUGINDESCR;  // the core's plug-in map owns it
  d->settitle("Reverb Hall");
  d->setcount(3);
  d->params[0] = new PLUGINPARMDESCR_IDENT;
  d->params[1] = new PLUGINPARMDESCR_IDENT;
  d->params[1]->name = new char[6]{"Decay"};
  core.plugins[7] = d;
  object("SELECT/INSERT/IDENT", 1)->value = 7;
  object("SELECT/INSERT/PARM", 1, 1)->settext("2.5 s", CHANGE_ORIGIN(8), SRC_EXTERN);
  consolestate.insertsel = 1;
  consolestate.parmoffset = 0;
  SUBOBJECT_VIEW* ident = binding(object("SELECT/INSERT/IDENT", 0));
  SUBOBJECT_VIEW* parm0 = binding(object("SELECT/INSERT/PARM", 0, 0));  // parent 0: p = 0
  SUBOBJECT_VIEW* parm1 = binding(object("SELECT/INSERT/PARM", 1, 1));  // parent 1: p = 1
  const struct {
    SUBOBJECT_VIEW* b;
    int value;
    int insertsel, offset;
    const char* format;
    const char* text;
  } cases[] = {
      {ident, 7, 1, 0, "{Ii}", "Reverb Hall"},
      {ident, 0, 1, 0, "{Ii}", " "},
      {ident, 8, 1, 0, "{Ii}", " "},            // not in the table
      {ident, 0, 1, 0, "{It}", "Reverb Hall"},  // the selected insert's plug-in
      {ident, 0, 0, 0, "{It}", "?"},            // insert 0 holds none
      {ident, 0, -1, 0, "{It}", "?"},           // no insert selected
      {parm1, 0, 1, 0, "{Ip}", "Decay"},
      {parm0, 0, 1, 1, "{Ip}", "Decay"},        // p 0 + offset 1
      {parm0, 0, 1, 0, "{Ip}", ""},             // a parameter without a name
      {parm1, 0, 1, 2, "{Ip}", " "},            // q 3 is past the count
      {parm0, 0, 1, 2, "{Ip}", " "},            // q 2: no descriptor
      {parm1, 0, 1, 0, "{Iv}", "2.5 s"},
      {parm0, 0, 1, 1, "{Iv}", "2.5 s"},
      {parm1, 0, 1, 3, "{Iv}", " "},            // no such parameter element
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " value " + std::to_string(c.value) + " insert " +
                 std::to_string(c.insertsel) + " offset " + std::to_string(c.offset));
    consolestate.insertsel = c.insertsel;
    consolestate.parmoffset = c.offset;
    ASSERT_NE(c.b, nullptr);
    EXPECT_STREQ(run(c.b, c.value, c.format).text, c.text);
  }
  // The identifier is the value itself: a binding's factor maps the text's number only.
  ident->factor = 0.5;
  EXPECT_STREQ(run(ident, 7, "{Ii}").text, "Reverb Hall");
  ident->factor = 0;
    // The add list's names while the list is loading (class 0).
  object("SELECT/INSVIEW/CLASS")->value = 0;
  EXPECT_STREQ(run(binding(object("SELECT/INSVIEW/INSNAMES", 8)), 7, "{Ii}").text, "Loading...");
  EXPECT_STREQ(run(binding(object("SELECT/INSVIEW/INSNAMES", 9)), 7, "{Ii}").text, "");
  object("SELECT/INSVIEW/CLASS")->value = 1;
  EXPECT_STREQ(run(binding(object("SELECT/INSVIEW/INSNAMES", 9)), 7, "{Ii}").text, "Reverb Hall");
}
