#include "config/preproc.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "config/comperr.h"
#include "config/compstate.h"
#include "config/expr.h"
#include "config/textscanner.h"
#include "config/textsource.h"

namespace {

constexpr size_t WORDSIZE = 2048;         // directive words, names and include names
constexpr size_t MAXBODY = 2047;          // characters of a macro body
constexpr int MAXPARAMS = 31;
constexpr int MAXLINE = COMPILE_LINESIZE - 1;
constexpr int MAXPASSES = 4096;           // expansion passes over one line

// b: a directive's name. The first letters are compared before the whole word.
bool sameword(const char* a, const char* b) {
  return (*a | 0x20) == *b && strcasecmp(a, b) == 0;
}

bool isblankchar(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A letter or digit of the "C" locale (the scanner's classes).
bool isalnumchar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Compiles the expression at the compiler cursor up to one of terminators and evaluates it
// without arguments.
double evaluatehere(const char* terminators) {
  std::unique_ptr<EXPRNODE> expr(compileexpression(nullptr, terminators));
  return expr->evaluate(nullptr);
}

bool issymbolormacro(COMPILERSTATE& state, const char* name) {
  SYMBOL* symbol;
  MACRO* macro;
  return state.symbols.lookup(name, symbol) || state.macros.lookup(name, macro);
}

// ---- conditional directives ----

IFENTRY& topentry(COMPILERSTATE& state) { return state.ifstack[state.ifdepth - 1]; }

// True when a block about to be pushed sits in an inactive region.
bool pushinginactive(const COMPILERSTATE& state) {
  return state.ifdepth >= 1 && !state.ifstack[state.ifdepth - 1].active;
}

// True when the top block's surroundings are inactive.
bool outerinactive(const COMPILERSTATE& state) {
  return state.ifdepth >= 2 && !state.ifstack[state.ifdepth - 2].active;
}

void pushblock(COMPILERSTATE& state, bool active) {
  IFENTRY entry;
  entry.active = active && !pushinginactive(state);
  entry.elseseen = false;
  entry.taken = false;
  state.ifstack[state.ifdepth++] = entry;
}

void readname(char* name) {
  if (!compilercursor.nexttoken(name, WORDSIZE)) throwcomperr(COMPERR_SYNTAX);
}

enum CONDKIND { COND_IF, COND_IFDEF, COND_IFNDEF, COND_ELIF, COND_ELIFDEF, COND_ELSE, COND_ENDIF };

struct CONDWORD {
  const char* word;
  CONDKIND kind;
};
constexpr CONDWORD condwords[] = {
    {"if", COND_IF},     {"ifdef", COND_IFDEF},     {"ifndef", COND_IFNDEF}, {"elif", COND_ELIF},
    {"elifdef", COND_ELIFDEF}, {"else", COND_ELSE}, {"endif", COND_ENDIF},
};

void conditional(COMPILERSTATE& state, CONDKIND kind) {
  char name[WORDSIZE];
  switch (kind) {
    case COND_IF: {
      if (state.ifdepth >= COMPILE_MAXIFDEPTH) throwcomperr(COMPERR_TOOMANY);
      double value = evaluatehere(",");
      pushblock(state, truncatevalue(value) != 0);
      return;
    }
    case COND_IFDEF:
    case COND_IFNDEF: {
      readname(name);
      if (state.ifdepth >= COMPILE_MAXIFDEPTH) throwcomperr(COMPERR_TOOMANY);
      bool known = issymbolormacro(state, name);
      pushblock(state, kind == COND_IFDEF ? known : !known);
      return;
    }
    case COND_ELIF:
    case COND_ELIFDEF: {
      if (state.ifdepth == 0 || topentry(state).elseseen) throwcomperr(COMPERR_IFMISMATCH);
      if (outerinactive(state)) return;
      IFENTRY& top = topentry(state);
      if (top.taken || top.active) {
        top.active = false;
        top.taken = true;
        return;
      }
      if (kind == COND_ELIF) {
        top.active = truncatevalue(evaluatehere(",")) != 0;
      } else {
        readname(name);
        top.active = issymbolormacro(state, name);
      }
      return;
    }
    case COND_ELSE: {
      if (state.ifdepth == 0 || topentry(state).elseseen) throwcomperr(COMPERR_IFMISMATCH);
      IFENTRY& top = topentry(state);
      top.elseseen = true;
      if (outerinactive(state)) return;
      if (top.taken || top.active) {
        top.active = false;
        top.taken = true;
      } else {
        top.active = true;
      }
      return;
    }
    case COND_ENDIF:
      if (state.ifdepth == 0) throwcomperr(COMPERR_IFMISMATCH);
      --state.ifdepth;
      return;
  }
}

// ---- macro definition ----

// The parameter names of a definition, in the line being read.
struct PARAMNAMES {
  const char* begin[MAXPARAMS];
  size_t length[MAXPARAMS];
  int count = 0;

  // Index (1-based) of the parameter of that name, 0 when none.
  int find(const char* name, const char* end) const {
    size_t n = static_cast<size_t>(end - name);
    for (int i = 0; i < count; ++i)
      if (length[i] == n && memcmp(begin[i], name, n) == 0) return i + 1;
    return 0;
  }
};

// The body of a definition as it is built: a body may run past its limit by one line's
// text before the length is checked.
struct BODYTEXT {
  char text[MAXBODY + 2 * COMPILE_LINESIZE];
  size_t length = 0;

  void append(const char* begin, const char* end) {
    size_t n = static_cast<size_t>(end - begin);
    memcpy(text + length, begin, n);
    length += n;
  }
  void append(char c) { text[length++] = c; }
  // Blanks of a body are kept as spaces, so that no body byte below 32 but a marker remains.
  void appendblanks(const char* begin, const char* end) {
    size_t n = static_cast<size_t>(end - begin);
    memset(text + length, ' ', n);
    length += n;
  }
};

void definemacro(MACRO& macro) {
  PARAMNAMES names;
  char token[COMPILE_LINESIZE];
  ++compilercursor.cursor;  // the '('
  for (;;) {
    const char* start;
    compilercursor.skipblanks();
    start = compilercursor.cursor;
    if (!compilercursor.nexttoken(token, WORDSIZE)) throwcomperr(COMPERR_SYNTAX);
    if (names.count == MAXPARAMS) throwcomperr(COMPERR_TOOMANY);
    names.begin[names.count] = start;
    names.length[names.count++] = static_cast<size_t>(compilercursor.cursor - start);
    char next = *compilercursor.cursor;
    if (next == 0) throwcomperr(COMPERR_SYNTAX);
    if (next == ')') {
      ++compilercursor.cursor;
      break;
    }
    compilercursor.skipblanks();
    if (*compilercursor.cursor != ',') throwcomperr(COMPERR_SYNTAX);
    ++compilercursor.cursor;
  }

  const char* bodystart = compilercursor.cursor;  // the blanks before the body belong to it
  if (compilercursor.skipblanks()) throwcomperr(COMPERR_SYNTAX);
  compilercursor.cursor = bodystart;
  static BODYTEXT body;  // compiler thread only
  body.length = 0;
  for (;;) {
    const char* before = compilercursor.cursor;
    if (compilercursor.skipblanks()) break;
    const char* start = compilercursor.cursor;
    compilercursor.nexttoken(token, sizeof token);
    const char* end = compilercursor.cursor;
    if (*start == '#') {
      while (*end == '#') ++end;  // the whole run of '#'
      compilercursor.cursor = end;
      size_t run = static_cast<size_t>(end - start);
      int param = 0;
      const char* paramend = end;
      if (run <= 2 && *end && !isblankchar(*end)) {
        compilercursor.nexttoken(token, sizeof token);
        paramend = compilercursor.cursor;
        param = names.find(end, paramend);
        if (!param) compilercursor.cursor = end;
      }
      body.appendblanks(before, start);
      if (param && run == 1) {
        body.append('"');
        body.append(static_cast<char>(param));
        body.append('"');
      } else if (param) {
        body.append(static_cast<char>(param));
      } else {
        body.append(start, end);
      }
    } else if (int param = names.find(start, end)) {
      body.appendblanks(before, start);
      body.append(static_cast<char>(param));
    } else {
      body.appendblanks(before, start);
      body.append(start, end);
    }
    if (body.length > MAXBODY) throwcomperr(COMPERR_TOOLONG);
  }
  macro.setstorage(names.count, names.begin, names.length, body.text, body.length);
}

// ---- macro expansion ----

struct OUTLINE {
  char* text;
  int length = 0;

  void put(const char* begin, const char* end, PROTOCOMPERR overflow) {
    int n = static_cast<int>(end - begin);
    if (length + n > MAXLINE) throwcomperr(overflow);
    memcpy(text + length, begin, static_cast<size_t>(n));
    length += n;
  }
  void putchar(char c) {
    if (length + 1 > MAXLINE) throwcomperr(COMPERR_TOOLONG);
    text[length++] = c;
  }
};

// One expansion pass over the text at the compiler cursor into the shown line; true when a
// macro call was expanded. Every token naming a macro is a call, also one that a body wrote:
// a macro that calls itself is expanded again on the next pass, until the line outgrows its
// room or the passes run out.
bool expandmacros(COMPILERSTATE& state) {
  OUTLINE out{state.shownline};
  char token[COMPILE_LINESIZE];
  bool expanded = false;
  for (;;) {
    const char* before = compilercursor.cursor;
    if (compilercursor.skipblanks()) break;
    const char* start = compilercursor.cursor;
    compilercursor.nexttoken(token, sizeof token);
    const char* end = compilercursor.cursor;
    MACRO* macro = nullptr;
    if (!isalnumchar(*start) || state.macros.getcount() == 0 ||
        !state.macros.lookup(start, static_cast<size_t>(end - start), macro) || !macro) {
      out.put(before, end, COMPERR_MACROTOOLONG);
      continue;
    }

    // A call: its arguments, each up to the next ',' or ')'.
    if (compilercursor.nextchar() != '(') throwcomperr(COMPERR_MACROSYNTAX);
    const char* argbegin[MAXPARAMS];
    const char* argend[MAXPARAMS];
    int argcount = 0;
    for (;;) {
      compilercursor.skipblanks();
      const char* p = compilercursor.cursor;
      while (*p && *p != ',' && *p != ')') ++p;
      if (!*p) throwcomperr(COMPERR_MACROSYNTAX);
      if (argcount == macro->paramcount) throwcomperr(COMPERR_TOOMANYMACROPARAMS);
      argbegin[argcount] = compilercursor.cursor;
      argend[argcount++] = p;
      compilercursor.cursor = p + 1;
      if (*p == ')') break;
    }
    if (argcount < macro->paramcount) throwcomperr(COMPERR_TOOFEWMACROPARAMS);

    out.put(before, start, COMPERR_MACROTOOLONG);
    for (const char* b = macro->body; *b; ++b) {
      auto c = static_cast<unsigned char>(*b);
      // Only bytes naming one of this macro's parameters are markers: a control byte
      // written in the description text stays a plain character.
      if (c >= 1 && c <= static_cast<unsigned>(macro->paramcount)) {
        out.put(argbegin[c - 1], argend[c - 1], COMPERR_TOOLONG);
      } else {
        out.putchar(*b);
      }
    }
    expanded = true;
  }
  out.text[out.length] = 0;
  return expanded;
}

// True when a token of the text at p names a macro, so that a pass over the line as written
// would expand something (the tokens as expandmacros reads them).
bool callsmacro(COMPILERSTATE& state, const char* p) {
  if (state.macros.getcount() == 0) return false;
  for (;;) {
    while (isblankchar(*p)) ++p;
    if (!*p) return false;
    const char* start = p;
    p = tokenend(p);
    MACRO* macro = nullptr;
    if (isalnumchar(*start) && state.macros.lookup(start, static_cast<size_t>(p - start), macro) &&
        macro)
      return true;
  }
}

// The text at from up to its last token into to: what a pass that expands nothing leaves.
void keepuptolasttoken(const char* from, char* to) {
  const char* end = from + strlen(from);
  while (end > from && isblankchar(end[-1])) --end;
  size_t n = static_cast<size_t>(end - from);
  memcpy(to, from, n);
  to[n] = 0;
}

// Expands the working line from the compiler cursor into the shown line, pass after pass
// until nothing is left to expand; the cursor then stands on the shown line. The pass that
// would find nothing to expand is not made when no token names a macro.
void expandline(COMPILERSTATE& state) {
  if (!callsmacro(state, compilercursor.cursor)) {
    keepuptolasttoken(compilercursor.cursor, state.shownline);
  } else {
    for (int pass = 0;; ++pass) {
      if (pass == MAXPASSES) throwcomperr(COMPERR_MACROTOOLONG);
      if (!expandmacros(state)) break;
      memcpy(state.workline, state.shownline, strlen(state.shownline) + 1);
      compilercursor.cursor = state.workline;
      if (pass + 1 < MAXPASSES && !callsmacro(state, state.workline)) {
        keepuptolasttoken(state.workline, state.shownline);
        break;
      }
    }
  }
  compilercursor.cursor = state.shownline;
  compilercursor.skipblanks();
}

// ---- other directives ----

// Substitutes the number for the first integer conversion of name (flags, width, precision,
// length and one of d i u o x X); every other '%' stays as written.
void substitutenumber(const char* name, int32_t number, char* out, size_t size) {
  std::string result;
  bool done = false;
  for (const char* p = name; *p;) {
    if (*p != '%' || done) {
      result += *p++;
      continue;
    }
    const char* q = p + 1;
    std::string conversion = "%";
    while (*q && strchr("-+ #0", *q)) conversion += *q++;
    int width = 0, precision = 0;
    while (isdigit(static_cast<unsigned char>(*q)) && width < 100000) {
      width = width * 10 + (*q - '0');
      conversion += *q++;
    }
    if (*q == '.') {
      conversion += *q++;
      while (isdigit(static_cast<unsigned char>(*q)) && precision < 100000) {
        precision = precision * 10 + (*q - '0');
        conversion += *q++;
      }
    }
    while (*q == 'h' || *q == 'l') ++q;  // any length: the number is an int
    if (*q && strchr("diuoxX", *q) && width < static_cast<int>(WORDSIZE) &&
        precision < static_cast<int>(WORDSIZE)) {
      conversion += *q++;
      char text[WORDSIZE + 16];
      snprintf(text, sizeof text, conversion.c_str(), number);
      result += text;
      done = true;
      p = q;
    } else {
      result += *p++;
    }
  }
  safecopy(out, result.c_str(), size);
}

// #include, #include_optional: the name and its optional :"expression" number.
void includefile(COMPILERSTATE& state, TEXTSOURCE& source, bool optional) {
  char name[WORDSIZE];
  if (!compilercursor.nextstring(name, sizeof name)) throwcomperr(COMPERR_SYNTAX);
  // The name is a format for one number: the :"expression" value, 0 without one.
  int32_t number = 0;
  if (!compilercursor.skipblanks()) {
    if (compilercursor.nextchar() != ':' || *compilercursor.cursor != '"')
      throwcomperr(COMPERR_SYNTAX);
    ++compilercursor.cursor;
    number = truncatevalue(evaluatehere("\""));
  }
  char path[WORDSIZE];
  formatincludename(name, true, number, path, sizeof path);
  if (optional && state.configfolder.isempty()) {
    char prefixed[WORDSIZE];
    safecopy(prefixed, "optfiles\\", sizeof prefixed);
    safeappend(prefixed, path, sizeof prefixed);
    safecopy(path, prefixed, sizeof path);
  }
  if (!source.include(path) && !optional) throwcomperr(COMPERR_CANTOPEN);
}

void definedirective(COMPILERSTATE& state) {
  char name[WORDSIZE];
  readname(name);
  if (*compilercursor.cursor == '(') {
    ASTRING key(name);
    MACRO* existing;
    if (state.macros.lookup(key, existing)) throwcomperr(COMPERR_REDEFINITION);
    auto macro = std::make_unique<MACRO>();
    definemacro(*macro);
    state.macros[key] = macro.release();
    return;
  }
  definesymbolvalue(state, name);
}

void otherdirective(COMPILERSTATE& state, TEXTSOURCE& source) {
  char word[WORDSIZE];
  ++compilercursor.cursor;  // the '#'
  if (!compilercursor.nexttoken(word, sizeof word)) throwcomperr(COMPERR_SYNTAX);
  if (sameword(word, "include")) {
    includefile(state, source, false);
  } else if (sameword(word, "include_optional")) {
    includefile(state, source, true);
  } else if (sameword(word, "include_dynamic")) {
    char name[WORDSIZE];
    if (!compilercursor.nextstring(name, sizeof name)) throwcomperr(COMPERR_SYNTAX);
    if (!state.dynamicincludes()) throwcomperr(COMPERR_NONAMESERVER);
  } else if (sameword(word, "define")) {
    definedirective(state);
  } else if (sameword(word, "undef")) {
    char name[WORDSIZE];
    readname(name);
    ASTRING key(name);
    state.symbols.removekey(key);
    state.macros.removekey(key);
  } else if (sameword(word, "pragma")) {
    char pragma[WORDSIZE];
    readname(pragma);
    if (sameword(pragma, "condense")) state.condense = evaluatehere(",") != 0;
  } else {
    throwcomperr(COMPERR_SYNTAX);
  }
}

// An entry line of an open enum block (the cursor on its first character).
void enumentry(COMPILERSTATE& state, ENUMBLOCK& block) {
  // The next value, held at the end of the 32-bit range as every number of a description
  // file is: the entry after one set to 2147483647 is 2147483647 again.
  block.counter = truncatevalue(double(block.counter) + 1.0);
  char name[WORDSIZE];
  readname(name);
  const char* after = compilercursor.cursor;
  if (compilercursor.nextchar() == '=')
    block.counter = truncatevalue(evaluatehere(","));
  else
    compilercursor.cursor = after;
  ASTRING key(name);
  SYMBOL* existing;
  if (state.symbols.lookup(key, existing)) throwcomperr(COMPERR_REDEFINITION);
  auto symbol = std::make_unique<SYMBOL>();
  symbol->type = SYMBOL::INTEGER;
  symbol->marks = 0;
  symbol->value.i = block.counter;
  state.symbols[key] = symbol.release();
}

}  // namespace

void formatincludename(const char* name, bool hasnumber, int32_t number, char* out,
                       size_t size) {
  if (hasnumber)
    substitutenumber(name, number, out, size);
  else
    safecopy(out, name, size);
}

BODYLINE preparebodyline(COMPILERSTATE& state, TEXTSOURCE& source, ENUMBLOCK& enumblock) {
  if (!source.moreinput() || !source.readline(state.workline, COMPILE_LINESIZE))
    return BODYLINE::END;
  memcpy(state.shownline, state.workline, strlen(state.workline) + 1);

  compilercursor.cursor = state.workline;
  ptrdiff_t comment = compilercursor.findcomment();
  if (comment >= 0) state.workline[comment] = 0;
  if (compilercursor.skipblanks()) return BODYLINE::DONE;

  if (*compilercursor.cursor == '#') {
    const char* hash = compilercursor.cursor;
    char word[WORDSIZE];
    ++compilercursor.cursor;
    if (!compilercursor.nextword(word, sizeof word)) throwcomperr(COMPERR_SYNTAX);
    for (const CONDWORD& cond : condwords) {
      if (sameword(word, cond.word)) {
        conditional(state, cond.kind);
        return BODYLINE::DONE;
      }
    }
    compilercursor.cursor = hash;
  }
  if (state.ifdepth > 0 && !topentry(state).active) return BODYLINE::DONE;
  if (*compilercursor.cursor == '#') {
    otherdirective(state, source);
    return BODYLINE::DONE;
  }

  expandline(state);
  if (enumblock.open) {
    if (*compilercursor.cursor == '}') {
      enumblock.open = false;
    } else {
      enumentry(state, enumblock);
    }
    return BODYLINE::DONE;
  }
  return BODYLINE::TAG;
}

void openenumblock(COMPILERSTATE&, ENUMBLOCK& enumblock) {
  if (compilercursor.skipblanks()) throwcomperr(COMPERR_SYNTAX);
  if (*compilercursor.cursor != '{') {
    char name[WORDSIZE];
    compilercursor.nextword(name, sizeof name);
    if (!isalpha(static_cast<unsigned char>(name[0]))) throwcomperr(COMPERR_SYNTAX);
  }
  if (compilercursor.nextchar() != '{') throwcomperr(COMPERR_SYNTAX);
  enumblock.open = true;
  enumblock.counter = -1;
}

void checkenumclosed(const ENUMBLOCK& enumblock) {
  if (enumblock.open) throwcomperr(COMPERR_UNEXPECTEDEOF);
}

void definesymbolvalue(COMPILERSTATE& state, const char* name) {
  double value = 0;
  if (!compilercursor.skipblanks()) value = evaluatehere(",");
  ASTRING key(name);
  SYMBOL* symbol = nullptr;
  if (state.symbols.lookup(key, symbol) && symbol) {
    // The symbol definition belongs to the compile driver and traces under its name.
    if (symbol->number() != value) throwcomperrat(COMPERR_REDEFINITION, "hierarchy", __LINE__);
  } else {
    symbol = new SYMBOL;
    symbol->marks = 0;
    state.symbols[key] = symbol;
  }
  symbol->type = SYMBOL::REAL;
  symbol->value.d = value;
  if (state.condense) symbol->marks |= SYMBOL::CONDENSED;
}

// Only symbols both condensed (defined under #pragma condense) and used are written: the
// dump is the set of values a description chose to export. Symbols defined with condense off
// are left out, among them those the start-up predefines before the first file (VERSION_...,
// CONSOLEMODEL_..., NORVCHANS, ...).
void dumpdefines(const NAMETABLE<SYMBOL*>& symbols, FILE* file) {
  HASHPOS pos;
  ASTRING name;
  SYMBOL* symbol;
  constexpr int BOTH = SYMBOL::CONDENSED | SYMBOL::USED;
  while (symbols.getnextassoc(pos, name, symbol)) {
    if (!symbol || (symbol->marks & BOTH) != BOTH) continue;
    const char* text = name;
    // A whole real is written as an integer only while it fits 32 bits: cut to an integer,
    // a larger one would be dumped as another number, so it keeps the real form.
    if (symbol->type == SYMBOL::INTEGER) {
      fprintf(file, "#define %.512s %d\n", text, symbol->value.i);
    } else if (symbol->value.d >= INT32_MIN && symbol->value.d <= INT32_MAX &&
               std::trunc(symbol->value.d) == symbol->value.d) {
      fprintf(file, "#define %.512s %d\n", text, truncatevalue(symbol->value.d));
    } else {
      fprintf(file, "#define %.512s %f\n", text, symbol->value.d);
    }
  }
}
