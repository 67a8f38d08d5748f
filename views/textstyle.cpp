// The text pipeline of the text widgets (no Qt).
#include "views/textstyle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/expr.h"
#include "config/textscanner.h"
#include "config/treeitem.h"
#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/subobject.h"
#include "foundation/checkedformat.h"
#include "foundation/trace.h"
#include "views/formatcodes.h"

namespace {

// Gives -1 for anything that is not a hex digit, the terminator included, so the loops in readhex
// stop at the end of the text without a separate test.
int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A hex number as "%x" reads it (blanks, an optional "0x"); p moves past it. At most eight
// digits count, the rest of the run is skipped. False when there is no digit.
bool readhex(const char*& p, uint32_t& out) {
  while (*p == ' ' || *p == '\t') ++p;
  // The prefix is skipped only when a hex digit follows it; "0x" alone reads as 0 and leaves p on
  // the 'x'.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexdigit(p[2]) >= 0) p += 2;
  if (hexdigit(*p) < 0) return false;
  uint32_t v = 0;
  int digits = 0;
  for (; hexdigit(*p) >= 0; ++p) {
    if (digits++ < 8) v = (v << 4) | static_cast<uint32_t>(hexdigit(*p));
  }
  out = v;
  return true;
}

// A decimal number as "%d" reads it (blanks, a sign); p moves past it; bounded to
// +-100000000. False without a digit.
bool readint(const char*& p, int& out) {
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  if (*p < '0' || *p > '9') return false;
  long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // The test comes before the multiplication, so at most nine significant digits count and v
    // stays within 999999999, which fits a 32-bit long: "1234567890" gives 123456789.
    if (v < 100000000) v = v * 10 + (*p - '0');
  }
  out = static_cast<int>(negative ? -v : v);
  return true;
}

// A value without a digit reads as 0, so a font item such as "B:" switches its flag off.
int intvalue(const char* p) {
  int v = 0;
  readint(p, v);
  return v;
}

}  // namespace

// The index is the colour state, 0 to 3. The constants are written RRGGBB and colourof swaps red
// and blue, so 0xf00078 is held as 0x7800f0.
COLOURTABLES defaultcolours() {
  COLOURTABLES t;
  const uint32_t fore[4] = {0xff0000, 0x00ff00, 0xff0000, 0xf00078};
  const uint32_t back[4] = {0xffffff, 0x505000, 0x00ffff, 0x000078};
  const uint32_t sfore[4] = {0x800000, 0x008000, 0x800000, 0xf00000};
  const uint32_t sback[4] = {0x808080, 0x282800, 0x008080, 0xf07878};
  for (int i = 0; i < 4; ++i) {
    t.fore[i] = colourof(fore[i]);
    t.back[i] = colourof(back[i]);
    t.shadedfore[i] = colourof(sfore[i]);
    t.shadedback[i] = colourof(sback[i]);
  }
  return t;
}

// Items apply from left to right and a later one overwrites an earlier one; those applied before a
// malformed item stay. As the plain letters set the shaded colours too, a shaded letter has effect
// only when it comes after them.
void readcolours(const char* text, COLOURTABLES& t) {
  if (text == nullptr) return;
  const char* p = text;
  while (*p) {
    if (p[1] != ':') return;
    const char letter = p[0];
    p += 2;
    uint32_t first = 0;
    if (!readhex(p, first)) return;
    uint32_t second = 0;
    bool hassecond = false;
    if (*p == '~') {
      ++p;
      // Nothing is stored until both numbers are read, so "f:ff0000~" ends the reading and changes
      // no colour.
      if (!readhex(p, second)) return;
      hassecond = true;
    }
    const COLOUR a = colourof(first), b = colourof(second);
    // The letter's position in the string is the colour state: 'F' is at 2, so "F:ff0000~00ff00"
    // sets the fore and back of state 2. strchr also finds the terminator, hence the test of
    // letter.
    if (const char* at = std::strchr("ftFT", letter); at && letter) {
      const int s = static_cast<int>(at - "ftFT");
      t.fore[s] = t.shadedfore[s] = a;
      if (hassecond) t.back[s] = t.shadedback[s] = b;
    } else if (const char* at2 = std::strchr("bsBS", letter); at2 && letter) {
      const int s = static_cast<int>(at2 - "bsBS");
      t.back[s] = t.shadedback[s] = a;
    } else if (const char* at3 = std::strchr("hjl", letter); at3 && letter) {
      const int s = static_cast<int>(at3 - "hjl");
      t.shadedfore[s] = a;
      if (hassecond) t.shadedback[s] = b;
    } else if (const char* at4 = std::strchr("gik", letter); at4 && letter) {
      t.shadedback[at4 - "gik"] = a;
    }
    // Past the item's end: the next ',' and the blanks after it.
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
    while (*p == ' ') ++p;
  }
}

// Only the named fields change; the others keep what the style held before. A value ends at the
// next ',', so a face name can't contain one.
void readfont(const char* text, TEXTSTYLE& s) {
  if (text == nullptr) return;
  const char* p = text;
  while (*p) {
    if (p[1] != ':') return;
    const char letter = p[0];
    const char* v = p + 2;
    const char* end = std::strchr(v, ',');
    if (end == nullptr) end = v + std::strlen(v);
    switch (letter) {
      case 'A': {
        const char c = *v;
        s.align = (c == 'R' || c == 'r') ? 1 : (c == 'C' || c == 'c') ? 0 : -1;
        break;
      }
      case 'B': s.bold = intvalue(v) != 0; break;
      case 'F': s.fontname.assign(v, static_cast<size_t>(end - v)); break;
      case 'H': s.fontheight = intvalue(v); break;
      case 'L': s.antialias = intvalue(v) != 0; break;
      case 'M': {
        const char* q = v;
        int x = 0, y = 0;
        // Without a "~" part y becomes 0, so "M:3" gives 3, 0 and drops an earlier y.
        readint(q, x);
        if (*q == '~') {
          ++q;
          readint(q, y);
        }
        s.textx = x;
        s.texty = y;
        break;
      }
      case 'T': s.transparent = intvalue(v) != 0; break;
      case 'U': s.repaintalways = intvalue(v) != 0; break;
      case 'X': s.xoffset = intvalue(v); break;
      case 'Y': s.yoffset = intvalue(v); break;
      default: break;
    }
    p = end;
    // Blanks after the ',' are not skipped here, unlike in readcolours: in "B:1, H:10" the second
    // item starts with the blank, its second character is 'H' and the reading ends.
    if (*p == ',') ++p;
  }
}

// *print points into format itself, or at a literal, so the format text must outlive its use.
void splitformat(const char* format, char* code, const char** print) {
  code[0] = 0;
  if (format == nullptr) {
    *print = "%d";
    return;
  }
  const char* close = format[0] == '{' ? std::strchr(format, '}') : nullptr;
  if (close == nullptr) {
    std::strcpy(code, "-");
    *print = format;
    return;
  }
  size_t n = static_cast<size_t>(close - format - 1);
  if (n > 99) n = 99;
  std::memcpy(code, format + 1, n);
  code[n] = 0;
  *print = close + 1;
}

// Looks at the first '%' only. "%-8.2f" gives width 8 and isdouble: flags and precision are
// stepped over, and the letter after an optional 'l' decides.
PRINTSPEC printspec(const char* print) {
  PRINTSPEC conversion;
  const char* p = print ? std::strchr(print, '%') : nullptr;
  if (p == nullptr) return conversion;
  ++p;
  while (*p && std::strchr("-+ #0", *p)) ++p;
  int width = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (width < 100000) width = width * 10 + (*p - '0');
  }
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p;
  }
  if (*p == 'l') ++p;
  conversion.width = width;
  // strchr would match the terminator as well, so a print part that ends early is ruled out first.
  conversion.isdouble = *p != 0 && std::strchr("eEfF", *p) != nullptr;
  return conversion;
}

// The table comes first, then the scaling: a table entry of 20 with factor 0.5 and offset 3 gives
// 13. A factor of 0 means no scaling, and the offset is then left out too.
double mappedvalue(const SUBOBJECT_VIEW* b, int32_t value) {
  double v = value;
  if (b == nullptr) return v;
  if (b->table != nullptr && b->table->count > 0) v = b->table->at(value);
  if (b->factor != 0.0) v = v * b->factor + b->offset;
  return v;
}

// Without a binding or an item the four texts stay null, which the pipeline takes as defaults:
// "%d", the default colours, no marker.
STYLEINPUT styleinput(const SUBOBJECT_VIEW* b) {
  STYLEINPUT in;
  in.binding = b;
  if (b == nullptr || b->item == nullptr) return in;
  in.format = b->item->text(ATTR_FORMAT);
  in.colours = b->item->text(ATTR_COLOURS);
  in.font = b->item->text(ATTR_FONT);
  in.cursor = b->item->text(ATTR_CURSOR);
  return in;
}

void traceformat(TEXTSTYLE& s, const char* print) {
  if (s.formattraced) return;
  s.formattraced = 1;
  trace("View text: the format \"%.64s\" does not suit its value; printed plainly\n",
        print ? print : "");
}

void printint(TEXTSTYLE& s, char* out, size_t size, const char* print, long long value) {
  // Clamped before the cast, so 3000000000 prints as 2147483647 instead of wrapping.
  const int v = static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
  if (checkedformat(out, size, print, {v})) return;
  traceformat(s, print);
  std::snprintf(out, size, "%d", v);
}

void printdouble(TEXTSTYLE& s, char* out, size_t size, const char* print, double value) {
  if (checkedformat(out, size, print, {value})) return;
  traceformat(s, print);
  std::snprintf(out, size, "%g", value);
}

void printtext(TEXTSTYLE& s, char* out, size_t size, const char* print, const char* text) {
  if (checkedformat(out, size, print, {text})) return;
  traceformat(s, print);
  std::snprintf(out, size, "%s", text ? text : "");
}

// The style carries over between runs: the marker name is settled once and the font is read until
// it names a face, while colours, format and text are worked out afresh each time.
void runtextpipeline(TEXTSTYLE& s, const STYLEINPUT& in) {
  const SUBOBJECT_VIEW* b = in.binding;
  AOBJECT* object = b != nullptr ? b->owner : nullptr;
  // 1. The marker picture, looked for once.
  if (s.markerwidth == 0 && !s.markerwanted) {
    if (in.cursor == nullptr || in.cursor[0] == 0) {
      s.markerwidth = -1;
    } else {
      s.markername = in.cursor;
      const char* p = in.cursor;
      while (*p && (*p < '0' || *p > '9')) ++p;
      // A name without digits gives opacity 0, not the field's initial 100; "arrow50" gives 50.
      int n = 0;
      if (*p) readint(p, n);
      s.markeropacity = n;
      s.markerwanted = true;
    }
  }
  // 2. The mapped value.
  const double v = mappedvalue(b, s.value);
  // 3. Colours.
  COLOURTABLES tables = defaultcolours();
  readcolours(in.colours, tables);
  // 4. Font: read while no face is named.
  if (s.fontheight == 0) s.fontheight = 12;
  if (in.font != nullptr && s.fontname.empty()) readfont(in.font, s);
  // 5. Format.
  char code[100];
  const char* print = nullptr;
  splitformat(in.format, code, &print);
  // The control keeps the first CODE_MAX characters of a longer code.
  safecopy(s.code, code, sizeof s.code);
  // 7. Colour and frame state.
  const int display = b != nullptr ? b->viewstate : 0;
  // A leading '#', '^' or '&' in the code changes how the states are chosen and is stepped over
  // before the formatter sees the code. With display 2 and value 5, '#' gives frame 0 and '^'
  // frame 1, both with colour state 3.
  int colourstate = display;
  s.framestate = display;
  const char* c = code;
  if (*c == '#') {
    s.framestate = display % 2;
    if (s.value != 0) colourstate = display + 1;
    ++c;
  } else if (*c == '^') {
    s.framestate = display / 2;
    if (s.value != 0) colourstate = display + 1;
    ++c;
  } else if (*c == '&') {
    colourstate = s.value;
    ++c;
  }
  // 8. Text.
  char text[TEXT_MAX + 1] = "?";
  const auto* textlike = dynamic_cast<const SUBOBJECT_VIEWTEXTLIKE*>(b);
  const auto* label = textlike != nullptr && textlike->islabel()
                          ? static_cast<const SUBOBJECT_VIEW_LABEL*>(textlike)
                          : nullptr;
  const PRINTSPEC conversion = printspec(print);
  if (label != nullptr) {
    const char* l = label->label ? label->label : "";
    // The length is bounded by labelsize, so a label that fills its buffer needs no terminator; a
    // size of 0 gives an empty text.
    size_t n = label->labelsize > 0 ? strnlen(l, static_cast<size_t>(label->labelsize)) : 0;
    if (n > TEXT_MAX) n = TEXT_MAX;
    std::memcpy(text, l, n);
    text[n] = 0;
  } else {
    FORMATCALL call{s, b, object, v, s.value, print, conversion, c, text, sizeof text};
    // A formatter that returns false leaves the text to the print part, whose conversion decides
    // between double and integer.
    if (!runformatter(call)) {
      if (conversion.isdouble) {
        printdouble(s, text, sizeof text, print, v);
      } else {
        // v truncated toward zero, held to the 32-bit range; not-a-number prints as 0.
        printint(s, text, sizeof text, print, truncatevalue(v));
      }
    }
  }
  // 9. Results. A colour state outside 0-3 is held to the nearest.
  std::memcpy(s.text, text, sizeof s.text);
  s.text[TEXT_MAX] = 0;
  // The state indexes four-entry tables, and it can leave them: display 3 with '#' and a value
  // other than 0 gives 4, and '&' takes the value as it comes.
  if (colourstate < 0) colourstate = 0;
  if (colourstate > 3) colourstate = 3;
  const bool shaded = b != nullptr && b->shading != 0;
  s.fore = shaded ? tables.shadedfore[colourstate] : tables.fore[colourstate];
  s.back = shaded ? tables.shadedback[colourstate] : tables.back[colourstate];
  // The position is the owner's own value, not the one handed to the control; -1 means no marker
  // name or no owner.
  s.markerpos = !s.markername.empty() && object != nullptr ? object->value : -1;
}
