/*
 * Turns expression text at the compiler cursor into a tree of nodes and computes that tree's
 * value. A compile runs in two passes over shared state: tokenizeexpression fills the token array
 * and resolves each name to an argument level, variable, symbol value, function or table number,
 * then the recursive grammar functions walk the array through one shared position and build nodes.
 * Since both passes share that state, a compile must finish before another begins. Evaluation
 * walks the finished tree recursively and yields 0 for missing context, unknown variables, or
 * division by zero, while compile failures are thrown.
 */
#include "config/expr.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "config/compilepool.h"
#include "config/comperr.h"
#include "config/compstate.h"
#include "config/textscanner.h"
#include "config/treeitem.h"
#include "config/valuetable.h"
#include "foundation/trace.h"

// ---------------------------------------------------------------------------------------
// Evaluation context

double EXPRARGS::getvar(uint16_t id) const {
  for (int i = 0; i < varcount && i < MAXVARS; ++i)
    if (varids[i] == id) return varvalues[i];
  return 0;
}

// An existing id is looked for first, so setvar keeps one slot per id and can still update a known
// variable when the arrays are full.
bool EXPRARGS::setvar(uint16_t id, double value) {
  for (int i = 0; i < varcount && i < MAXVARS; ++i)
    if (varids[i] == id) {
      varvalues[i] = value;
      return true;
    }
  if (varcount < 0 || varcount >= MAXVARS) return false;
  varids[varcount] = id;
  varvalues[varcount] = value;
  ++varcount;
  return true;
}

// Only the counts are reset. Variable slots keep their old contents, but getvar and setvar search
// no further than varcount.
void EXPRARGS::clear() {
  argcount = 0;
  varcount = 0;
}

// ---------------------------------------------------------------------------------------
// Built-in functions

// Truncated as the evaluator truncates (32 bits); the step is taken on a double so that the
// ends of the 32-bit range do not wrap.
double FUNCTION_FLOOR::evaluate(double x) const {
  double t = truncatevalue(x);
  // The sign of x decides, not that of t: for -0.5 t is 0 and the result is -1.
  return x >= 0 ? t : t - 1;
}
double FUNCTION_CEIL::evaluate(double x) const {
  double t = truncatevalue(x);
  return x >= 0 ? t + 1 : t;
}
double FUNCTION_SIN::evaluate(double x) const { return std::sin(x); }
double FUNCTION_COS::evaluate(double x) const { return std::cos(x); }
// The test keeps NaN out of the tree's arithmetic: a negative x gives 0 here.
double FUNCTION_SQRT::evaluate(double x) const { return x > 0 ? std::sqrt(x) : 0; }
// Guards against the negative infinity or NaN that std::log gives for zero and negative values.
double FUNCTION_LN::evaluate(double x) const { return x > 0 ? std::log(x) : 0; }
double FUNCTION_EXP::evaluate(double x) const { return std::exp(x); }

namespace {

// Each instantiation is a plain function with the same signature, so its address can stand in the
// constant table below.
template <class F>
FUNCTION* create() {
  return new F;
}

struct FUNCTIONNAME {
  const char* name;
  FUNCTION* (*create)();
};

constexpr FUNCTIONNAME functionnames[] = {
    {"FLOOR", create<FUNCTION_FLOOR>}, {"CEIL", create<FUNCTION_CEIL>},
    {"SIN", create<FUNCTION_SIN>},     {"COS", create<FUNCTION_COS>},
    {"SQRT", create<FUNCTION_SQRT>},   {"LN", create<FUNCTION_LN>},
    {"EXP", create<FUNCTION_EXP>},
};

}  // namespace

// The match is exact, so a caller has to pass upper case; "floor" gives nullptr. Every successful
// call allocates a new object.
FUNCTION* makefunction(const char* name) {
  if (!name) return nullptr;
  for (const FUNCTIONNAME& f : functionnames)
    if (strcmp(f.name, name) == 0) return f.create();
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Tree

void* EXPRNODE::operator new(std::size_t n) { return compilepoolallocate(n); }
void EXPRNODE::operator delete(void* p, std::size_t n) noexcept { compilepoolrelease(p, n); }

// Deleting a child runs its own destructor, so the whole subtree goes. A node must therefore have
// one parent only.
EXPRNODE::~EXPRNODE() {
  delete left;
  delete right;
}

namespace {

// The table number indexes state->tables directly, so that array has to follow the order in which
// tablenumber counts. The index is truncated: 2.9 reads entry 2.
double evaluatetable(int32_t table, double x) {
  const COMPILERSTATE* state = compilerstate;
  if (!state || table < 0 || table >= state->tablecount || table >= COMPILE_MAXTABLES) return 0;
  const VALUETABLE* t = state->tables[table];
  return t ? t->at(truncatevalue(x)) : 0;
}

// Stores into the caller's context and returns the value unchanged, so an assignment can be used
// as an operand. Unlike setvar it never adds a variable: an id absent from the context is left
// absent. An argument receives the truncated number, so assigning 2.7 stores 2 while the
// expression still yields 2.7.
double assign(const EXPRNODE* target, double value, EXPRARGS* args) {
  if (!args || !target) return value;
  if (target->kind == EXPRNODE::ARGUMENT) {
    // As unsigned, a negative level becomes a huge number and fails the range test as well.
    uint32_t level = static_cast<uint32_t>(target->value.level);
    if (level < args->argcount && level < static_cast<uint32_t>(EXPRARGS::MAXARGS))
      args->args[level] = truncatevalue(value);
  } else if (target->kind == EXPRNODE::VARIABLE) {
    for (int i = 0; i < args->varcount && i < EXPRARGS::MAXVARS; ++i)
      if (args->varids[i] == target->value.varid) {
        args->varvalues[i] = value;
        break;
      }
  }
  return value;
}

// Applies one operator code to two values already computed. Comparisons and logical operators give
// 1 or 0.
double operate(int32_t op, double l, double r) {
  switch (op) {
    case '+': return l + r;
    case '-': return l - r;
    case '*': return l * r;
    case '/': return r == 0 ? 0 : l / r;
    // Works on truncated 32-bit integers and keeps the sign of the left operand: 7.9 % 3.2 is 7 %
    // 3 = 1, and -7 % 3 is -1.
    case '%': {
      int32_t a = truncatevalue(l), b = truncatevalue(r);
      // b == -1 always leaves no remainder (and the smallest a would overflow).
      return b == 0 || b == -1 ? 0 : a % b;
    }
    case '^': return std::pow(l, r);
    case '<': return l < r;
    case '>': return l > r;
    case 'L': return l <= r;
    case 'G': return l >= r;
    case 'E': return l == r;
    case 'N': return l != r;
    case 'A': return l != 0 && r != 0;
    case 'O': return l != 0 || r != 0;
    // The left operand is only the zero that nexpr puts there to fill the binary node.
    case '!': return r == 0;
    default: return 0;
  }
}

}  // namespace

double EXPRNODE::evaluate(EXPRARGS* args) const {
  switch (kind) {
    case REAL: return value.real;
    case INTEGER: return value.integer;
    case VARIABLE: return args ? args->getvar(value.varid) : 0;
    case ARGUMENT:
      if (!args || value.level < 0 || value.level >= EXPRARGS::MAXARGS) return 0;
      return args->args[value.level];
    case CALL: {
      double x = left ? left->evaluate(args) : 0;
      return value.function ? value.function->evaluate(x) : 0;
    }
    case TABLE: return evaluatetable(value.table, left ? left->evaluate(args) : 0);
    case BINARY: {
      // Handled before the operands are read, because the left child is a place to store into and
      // not a value.
      if (value.op == '=') return assign(left, right ? right->evaluate(args) : 0, args);
      // Left comes before right, so an assignment on the left is seen on the right: with variable
      // a present, (a=2)*a is 4. Both sides are evaluated for && and || too, so an assignment on
      // the right takes place whatever the left gives.
      double l = left ? left->evaluate(args) : 0;
      double r = right ? right->evaluate(args) : 0;
      return operate(value.op, l, r);
    }
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------
// Tokenizer

namespace {

// One lexical unit with its name already resolved. The type tells which union member is valid.
struct TOKEN {
  enum { OPERATOR = 1, INTEGER = 2, REAL = 3, VARIABLE = 5, ARGUMENT = 6, FUNCTION = 7, TABLE = 8 };
  int type = 0;
  union {
    int32_t op;
    int32_t integer;
    double real;
    uint16_t varid;
    int32_t level;
    const ::FUNCTION* function;
    int32_t table;
  } value{};
};

constexpr int MAXTOKENS = 512;
constexpr size_t TOKENSIZE = 1024;

// The token array of the compile in progress (compiler thread only).
TOKEN tokens[MAXTOKENS];
int tokencount = 0;

bool isupperletter(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool islowerletter(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool isletter(unsigned char c) { return isupperletter(c) || islowerletter(c); }
bool isdigitchar(unsigned char c) { return c >= '0' && c <= '9'; }
// As strchr(set, c) != nullptr for the short sets of terminators and operators, inline.
bool oneof(const char* set, int c) {
  const char ch = static_cast<char>(c);
  for (; *set; ++set)
    if (*set == ch) return true;
  return ch == 0;
}
char upper(char c) { return islowerletter(static_cast<unsigned char>(c)) ? static_cast<char>(c - 32) : c; }

// The loop stops at the end of the shorter text; the final comparison is true only when both ended
// there, so "ab" does not match "AB1".
bool sameletters(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (upper(*a) != upper(*b)) return false;
  return *a == *b;
}

// The caller fills in the value member that belongs to the type. The reference points into the
// shared array, and resetting the slot removes what an earlier compile left.
TOKEN& addtoken(int type) {
  // An expression longer than the token array is refused rather than cut short.
  if (tokencount >= MAXTOKENS) throwcomperr(COMPERR_SYNTAX);
  TOKEN& t = tokens[tokencount++];
  t = TOKEN{};
  t.type = type;
  return t;
}

// The level of the innermost enclosing SECTION, OBJECT or FUNCTOR item of that name, -1 when
// none.
int argumentlevel(const TREEITEM* context, const char* word) {
  // Levels count from the inside out, starting with the context item itself: for an OBJECT within
  // a SECTION, the object is level 0 and the section level 1. Unnamed items of these kinds count
  // too, while other kinds are passed over without taking a level.
  int level = 0;
  for (const TREEITEM* item = context; item; item = item->parent) {
    if (item->kind != TAG_SECTION && item->kind != TAG_OBJECT && item->kind != TAG_FUNCTOR) continue;
    if (item->name() && sameletters(item->name(), word)) return level;
    ++level;
  }
  return -1;
}

// The number of the table of that name among the TABLE items directly in the top-level
// MAPPINGS items, -1 when none.
int tablenumber(const char* name) {
  if (!compilerstate || !compilerstate->rootitem) return -1;
  // The count runs on across all MAPPINGS items: with two tables in the first, the first table of
  // the second has number 2.
  int number = 0;
  for (const TREEITEM* m = compilerstate->rootitem->firstchild; m; m = m->next) {
    if (m->kind != TAG_MAPPINGS) continue;
    for (const TREEITEM* t = m->firstchild; t; t = t->next) {
      if (t->kind != TAG_TABLE) continue;
      if (t->name() && strcmp(t->name(), name) == 0) return number;
      ++number;
    }
  }
  return -1;
}

// Reads the bracketed name straight from the cursor, so that an unknown name gives 0 instead of
// the undefined-name error wordtoken would throw. The grammar sees just an integer, without
// brackets.
void definedtoken() {
  char name[TOKENSIZE];
  if (compilercursor.nextchar() != '(') throwcomperr(COMPERR_SYNTAX);
  if (!compilercursor.nexttoken(name, sizeof name) || !name[0]) throwcomperr(COMPERR_SYNTAX);
  if (compilercursor.nextchar() != ')') throwcomperr(COMPERR_SYNTAX);
  SYMBOL* symbol = nullptr;
  bool known = compilerstate && compilerstate->symbols.lookup(name, symbol);
  addtoken(TOKEN::INTEGER).value.integer = known ? 1 : 0;
}

// Resolves a word in fixed order: enclosing item name, short variable, "defined", symbol,
// function, table. An earlier kind hides a later one of the same name, so changing the order
// changes the meaning of existing expressions.
void wordtoken(const TREEITEM* context, const char* word) {
  int level = argumentlevel(context, word);
  if (level >= 0) {
    addtoken(TOKEN::ARGUMENT).value.level = level;
    return;
  }
  if (islowerletter(static_cast<unsigned char>(word[0])) &&
      (!word[1] || isdigitchar(static_cast<unsigned char>(word[1])))) {
    // The first character goes into the low byte and the second, or the terminator, into the high
    // byte: "x" is 0x0078 and "x1" is 0x3178.
    addtoken(TOKEN::VARIABLE).value.varid =
        static_cast<uint16_t>(static_cast<unsigned char>(word[0]) | static_cast<unsigned char>(word[1]) << 8);
    return;
  }
  if (strcmp(word, "defined") == 0) {
    definedtoken();
    return;
  }
  if (compilerstate) {
    SYMBOL* symbol = nullptr;
    // Symbols are matched in their exact case and their current value is copied into the token, so
    // later changes to a symbol do not affect a compiled tree.
    if (compilerstate->symbols.lookup(word, symbol) && symbol) {
      symbol->marks |= SYMBOL::USED;
      if (symbol->type == SYMBOL::INTEGER)
        addtoken(TOKEN::INTEGER).value.integer = symbol->value.i;
      else
        addtoken(TOKEN::REAL).value.real = symbol->value.d;
      return;
    }
  }
  // Functions and tables are looked up in upper case, so "sin" finds SIN.
  char name[TOKENSIZE];
  size_t n = 0;
  for (; word[n] && n + 1 < sizeof name; ++n) name[n] = upper(word[n]);
  name[n] = 0;
  if (compilerstate) {
    FUNCTION* function = nullptr;
    if (compilerstate->functions.lookup(name, function) && function) {
      addtoken(TOKEN::FUNCTION).value.function = function;
      return;
    }
  }
  int table = tablenumber(name);
  if (table >= 0) {
    addtoken(TOKEN::TABLE).value.table = table;
    return;
  }
  throwcomperr(COMPERR_UNDEFINED);
}

// start: where the token's text begins.
void numbertoken(const char* word, const char* start) {
  if (word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    addtoken(TOKEN::INTEGER).value.integer = static_cast<int32_t>(static_cast<uint32_t>(parsehex(word + 2)));
    return;
  }
  // The token ended before the decimal point, so the cursor goes back to the number's start and
  // the whole text is read again as a real.
  if (*compilercursor.cursor == '.') {
    compilercursor.cursor = start;
    char text[TOKENSIZE];
    if (!compilercursor.nextnumber(text, sizeof text)) throwcomperr(COMPERR_SYNTAX);
    // Read independently of the process locale: the text always uses '.'.
    double real = 0;
    std::from_chars(text, text + strlen(text), real);
    addtoken(TOKEN::REAL).value.real = real;
    return;
  }
  // Unsigned arithmetic makes an overlong number wrap modulo 2^32 without undefined overflow:
  // 4294967295 becomes -1.
  uint32_t v = 0;
  for (const char* p = word; isdigitchar(static_cast<unsigned char>(*p)); ++p) v = v * 10 + static_cast<uint32_t>(*p - '0');
  addtoken(TOKEN::INTEGER).value.integer = static_cast<int32_t>(v);
}

struct PAIR {
  char first, second, code;
};
// Letters are free to serve as codes for two-character operators, since a word beginning with a
// letter never reaches operatortoken.
constexpr PAIR operatorpairs[] = {
    {'=', '=', 'E'}, {'!', '=', 'N'}, {'>', '=', 'G'}, {'<', '=', 'L'}, {'&', '&', 'A'}, {'|', '|', 'O'},
};

// The second character must follow directly: "<=" becomes 'L', but "< =" stays two tokens. A lone
// '=' keeps its own code and so remains distinct from "==".
void operatortoken(char c) {
  char next = *compilercursor.cursor;
  for (const PAIR& p : operatorpairs)
    if (p.first == c && p.second == next) {
      ++compilercursor.cursor;
      addtoken(TOKEN::OPERATOR).value.op = p.code;
      return;
    }
  addtoken(TOKEN::OPERATOR).value.op = static_cast<unsigned char>(c);
}

void tokenizeexpression(const TREEITEM* context, const char* terminators) {
  tokencount = 0;
  char word[TOKENSIZE];
  for (;;) {
    compilercursor.skipblanks();
    const char* start = compilercursor.cursor;
    if (!compilercursor.nexttoken(word, sizeof word)) return;
    // Brackets are not tracked, so a terminator ends the expression even inside them. The cursor
    // is put back for the caller to read the terminator itself.
    if (terminators && oneof(terminators, word[0])) {
      compilercursor.cursor = start;
      return;
    }
    unsigned char c = word[0];
    if (isletter(c))
      wordtoken(context, word);
    else if (isdigitchar(c))
      numbertoken(word, start);
    else
      operatortoken(word[0]);
  }
}

// ---------------------------------------------------------------------------------------
// Grammar. Each level returns its tree, or null when an operand is missing; a null is handed
// up through every level and the whole expression is then a syntax error.

using NODE = std::unique_ptr<EXPRNODE>;

// Index of the next unread token, shared by all grammar functions. Each one leaves it on the first
// token it did not use.
int position = 0;

[[noreturn]] void expressionerror(const char* message) {
  trace("Expression error %s", message);
  throwcomperr(COMPERR_SYNTAX);
}

// False past the last token, so callers need no end test of their own. The type is checked before
// op, which is meaningful only for operators.
bool isoperator(int32_t op) {
  return position < tokencount && tokens[position].type == TOKEN::OPERATOR && tokens[position].value.op == op;
}

// The node is allocated before the operands are released, so if that throws, the smart pointers
// still free both subtrees.
NODE binary(int32_t op, NODE left, NODE right) {
  NODE node = std::make_unique<EXPRNODE>(EXPRNODE::BINARY);
  node->value.op = op;
  node->left = left.release();
  node->right = right.release();
  return node;
}

NODE integernode(int32_t v) {
  NODE node = std::make_unique<EXPRNODE>(EXPRNODE::INTEGER);
  node->value.integer = v;
  return node;
}

NODE asgexpr();
NODE cexpr();

// Reads "(" cexpr ")" after a function or table name.
NODE callargument(const char* message) {
  if (!isoperator('(')) expressionerror(message);
  ++position;
  NODE argument = cexpr();
  if (!argument) return nullptr;
  if (!isoperator(')')) expressionerror(message);
  ++position;
  return argument;
}

NODE term() {
  if (position >= tokencount) expressionerror("(term): unexpected end");
  const TOKEN& t = tokens[position];
  NODE node;
  switch (t.type) {
    case TOKEN::OPERATOR: {
      // Any other operator here means a missing operand. This also refuses a minus after an
      // operator: 2*-3 is a syntax error, 2*(-3) is not.
      if (t.value.op != '(') return nullptr;
      ++position;
      NODE inner = asgexpr();
      if (!inner) return nullptr;
      if (!isoperator(')')) expressionerror("(term): bracket mismatch");
      ++position;
      return inner;
    }
    case TOKEN::INTEGER:
      ++position;
      return integernode(t.value.integer);
    case TOKEN::REAL:
      node = std::make_unique<EXPRNODE>(EXPRNODE::REAL);
      node->value.real = t.value.real;
      ++position;
      return node;
    case TOKEN::VARIABLE:
      node = std::make_unique<EXPRNODE>(EXPRNODE::VARIABLE);
      node->value.varid = t.value.varid;
      ++position;
      return node;
    case TOKEN::ARGUMENT:
      node = std::make_unique<EXPRNODE>(EXPRNODE::ARGUMENT);
      node->value.level = t.value.level;
      ++position;
      return node;
    case TOKEN::FUNCTION: {
      const FUNCTION* function = t.value.function;
      ++position;
      NODE argument = callargument("(term): function syntax");
      if (!argument) return nullptr;
      node = std::make_unique<EXPRNODE>(EXPRNODE::CALL);
      node->value.function = function;
      node->left = argument.release();
      return node;
    }
    case TOKEN::TABLE: {
      int32_t table = t.value.table;
      ++position;
      NODE argument = callargument("(term): table syntax");
      if (!argument) return nullptr;
      node = std::make_unique<EXPRNODE>(EXPRNODE::TABLE);
      node->value.table = table;
      node->left = argument.release();
      return node;
    }
    default: return nullptr;
  }
}

// Binds tighter than every binary operator: !a==b means (!a)==b. The operand is a term, so a
// doubled !!a is refused and !(!a) is accepted.
NODE nexpr() {
  if (!isoperator('!')) return term();
  ++position;
  NODE operand = term();
  if (!operand) return nullptr;
  return binary('!', integernode(0), std::move(operand));
}

// One left-associative binary level: operand { op operand } with op one of ops.
template <NODE (*OPERAND)()>
NODE binarylevel(const char* ops) {
  NODE left = OPERAND();
  if (!left) return nullptr;
  while (position < tokencount && tokens[position].type == TOKEN::OPERATOR &&
         oneof(ops, tokens[position].value.op)) {
    int32_t op = tokens[position++].value.op;
    NODE right = OPERAND();
    if (!right) return nullptr;
    // The tree so far becomes the left operand, which groups from the left: 8/4/2 is 1, and 2^3^2
    // is (2^3)^2 = 64.
    left = binary(op, std::move(left), std::move(right));
  }
  return left;
}

NODE pexpr() { return binarylevel<nexpr>("^"); }
NODE mexpr() { return binarylevel<pexpr>("*/%"); }

NODE aexpr() {
  // A leading minus covers the whole first product, powers included: -2^2 is -(2^2) = -4, and -2+5
  // is 3.
  bool negative = isoperator('-');
  if (negative) ++position;
  NODE left = mexpr();
  if (!left) return nullptr;
  if (negative) left = binary('*', integernode(-1), std::move(left));
  while (isoperator('+') || isoperator('-')) {
    int32_t op = tokens[position++].value.op;
    NODE right = mexpr();
    if (!right) return nullptr;
    left = binary(op, std::move(left), std::move(right));
  }
  return left;
}

NODE cexpr() {
  NODE left = aexpr();
  if (!left) return nullptr;
  // An if and not a loop: comparisons do not chain. In 1<2<3 the second '<' stays unread and ends
  // in a syntax error.
  if (position < tokencount && tokens[position].type == TOKEN::OPERATOR &&
      oneof("<>ENGL", tokens[position].value.op)) {
    int32_t op = tokens[position++].value.op;
    NODE right = aexpr();
    if (!right) return nullptr;
    left = binary(op, std::move(left), std::move(right));
  }
  return left;
}

NODE bandexpr() { return binarylevel<cexpr>("A"); }
NODE borexpr() { return binarylevel<bandexpr>("O"); }

NODE asgexpr() {
  // Looks ahead for a target, '=' and at least one more token before consuming anything; otherwise
  // the text is read as an ordinary expression.
  if (tokencount - position >= 3 &&
      (tokens[position].type == TOKEN::VARIABLE || tokens[position].type == TOKEN::ARGUMENT) &&
      tokens[position + 1].type == TOKEN::OPERATOR && tokens[position + 1].value.op == '=') {
    NODE target = term();
    ++position;  // the '='
    // The right side is not another asgexpr, so a=b=1 is refused while a=(b=1) is accepted.
    NODE value = borexpr();
    if (!value) return nullptr;
    return binary('=', std::move(target), std::move(value));
  }
  return borexpr();
}

NODE expr() {
  position = 0;
  NODE tree = asgexpr();
  if (!tree) throwcomperr(COMPERR_SYNTAX);
  // Leftover tokens mean the grammar stopped early, as in "1 2", and the tree built so far is
  // discarded.
  if (position < tokencount) expressionerror("(expr): end expected");
  return tree;
}

}  // namespace

// The whole text is tokenized before parsing starts, so the cursor is already at the terminator
// when the grammar reports an error.
EXPRNODE* compileexpression(TREEITEM* context, const char* terminators) {
  tokenizeexpression(context, terminators);
  return expr().release();
}

double parseranged(double low, double high) {
  // The smart pointer frees the tree even when the range check throws.
  NODE tree(compileexpression(nullptr, ",]"));
  double value = tree->evaluate(nullptr);
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (!(low <= value && value <= high)) throwcomperr(COMPERR_ILLEGALVALUE);
  return value;
}
