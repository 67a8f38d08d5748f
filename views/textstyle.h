// The style texts of the text widgets and the text pipeline, without Qt: what a text control
// shows (text, colours, frame state, marker position) from its binding, its style texts and
// its value. The controls run it on the GUI thread when the dirty list drains; the tests run
// it on their own.
//
// Style texts come from the description file:
//   "format"  "{code}printf" or a printf format alone (code "-"); none: "%d"
//   "colours" letter:RRGGBB[~RRGGBB] items separated by ','
//   "font"    letter:value items separated by ','
//   "cursor"  the name of a marker picture; its first digit run is the opacity in percent
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class SUBOBJECT_VIEW;
class AOBJECT;

// A colour as the description files' colours are held: red in the low byte, blue in the
// third (the text writes RRGGBB, red first).
using COLOUR = uint32_t;
constexpr COLOUR colourof(uint32_t rrggbb) {
  return ((rrggbb >> 16) & 0xff) | (rrggbb & 0xff00) | ((rrggbb & 0xff) << 16);
}
constexpr int colourred(COLOUR c) { return c & 0xff; }
constexpr int colourgreen(COLOUR c) { return (c >> 8) & 0xff; }
constexpr int colourblue(COLOUR c) { return (c >> 16) & 0xff; }

// The four colour states of a text, plain and shaded.
struct COLOURTABLES {
  COLOUR fore[4];
  COLOUR back[4];
  COLOUR shadedfore[4];
  COLOUR shadedback[4];
};
// The defaults every formatting starts from.
COLOURTABLES defaultcolours();
// Applies a "colours" text to the tables; stops at the first item that is not a letter,
// ':' and a hex number. Hex runs are read bounded (at most 8 digits count).
void readcolours(const char* text, COLOURTABLES& tables);

constexpr int TEXT_MAX = 512;  // longest text a control shows
constexpr int CODE_MAX = 32;   // longest format code a control keeps

// The style state of a text control and what the pipeline made of it last.
struct TEXTSTYLE {
  int32_t value = 0;  // the last value handed to the control
  int framewidth = 25, frameheight = 25;
  int textx = 0, texty = 0;  // font M: extra offset of a bitmap text
  int rows = 1, columns = 1;
  uint8_t blank = 0;  // the dynamics or EQ unit is absent: the text is " "
  int xoffset = 0, yoffset = 0;  // font X, Y
  int fontheight = 0;            // points; 12 from the first formatting on
  int align = -1;                // -1 left, 0 centre, 1 right
  uint8_t bold = 0, transparent = 0, antialias = 0, repaintalways = 0;
  std::string fontname;  // empty: the default face
  // Marker picture: width 0 not looked for yet, -1 none; the name and opacity are set when
  // the cursor text names one, and the control loads it (markerwidth > 0 once loaded).
  std::string markername;
  int markerwidth = 0, markerheight = 0, markeropacity = 100;
  bool markerwanted = false;
  // Results of the pipeline.
  char text[TEXT_MAX + 1] = "";
  int framestate = -1;
  COLOUR fore = 0, back = 0;
  int markerpos = -1;
  char code[CODE_MAX + 1] = "";
  uint8_t formattraced = 0;  // a refused print format was traced once
};

// Applies a "font" text; stops at an item whose second character is not ':'. Numbers are
// read bounded. Sets the font name (F) when it has one.
void readfont(const char* text, TEXTSTYLE& style);

// Splits a "format": a text that starts with '{' and has a '}' gives the code between
// them (at most 99 characters) and the print part after; any other text is the print part
// with the code "-"; none gives "%d" and the code "". code holds 100 bytes.
void splitformat(const char* format, char* code, const char** print);

// The print part's conversion: width (0 when none) and whether the value prints as a double.
struct PRINTSPEC {
  int width = 0;
  bool isdouble = false;
};
PRINTSPEC printspec(const char* print);

// The value the formatter works on: the value mapped through the binding's table, factor
// and offset.
double mappedvalue(const SUBOBJECT_VIEW* binding, int32_t value);

// What the pipeline reads of a binding; the controls take it from the binding, the tests
// may fill it themselves.
struct STYLEINPUT {
  const SUBOBJECT_VIEW* binding = nullptr;  // may be null (a control without a binding)
  const char* format = nullptr;
  const char* colours = nullptr;
  const char* font = nullptr;
  const char* cursor = nullptr;
};
// The style texts of a binding's item.
STYLEINPUT styleinput(const SUBOBJECT_VIEW* binding);

// Runs the pipeline on the control's value (style.value): marker name, mapped value,
// colours, font, format, colour and frame state, text (a label's text, a formatter code or
// the print part), results into style. GUI thread (the formatter codes write the core's
// graph tables).
void runtextpipeline(TEXTSTYLE& style, const STYLEINPUT& in);

// Prints one argument with a description file's print part: through checkedformat with
// the one argument; a print part it refuses prints the argument plainly (an int as "%d", a
// double as "%g", a text as it is) and is traced once per control (style.formattraced).
void printint(TEXTSTYLE& style, char* out, size_t size, const char* print, long long value);
void printdouble(TEXTSTYLE& style, char* out, size_t size, const char* print, double value);
void printtext(TEXTSTYLE& style, char* out, size_t size, const char* print, const char* text);
// Traces once per control (style.formattraced) that a print part did not suit its value.
void traceformat(TEXTSTYLE& style, const char* print);
