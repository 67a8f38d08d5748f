// The item tree and the tag reader: tag lines, headers, attributes and re-opened hierarchy
// items. Compiler thread only.
#include "config/treeitem.h"

#include <strings.h>

#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "config/compilepool.h"
#include "config/comperr.h"
#include "config/compstate.h"
#include "config/expr.h"
#include "config/preproc.h"
#include "config/textscanner.h"
#include "config/textsource.h"

#undef COMPERR_SOURCE
#define COMPERR_SOURCE "treeitem"

void (*deleteacronymtrie)(ACRONYMTRIE* trie) = nullptr;

namespace {

constexpr uint32_t bit(int kind) { return 1u << kind; }

constexpr uint32_t B_CONTAINER = bit(TAG_CONTAINER), B_HIERARCHY = bit(TAG_HIERARCHY),
                   B_VIEW = bit(TAG_VIEW), B_HARDWARE = bit(TAG_HARDWARE),
                   B_GPIO = bit(TAG_GPIO), B_CONNECTION = bit(TAG_CONNECTION),
                   B_MAPPINGS = bit(TAG_MAPPINGS), B_SECTION = bit(TAG_SECTION),
                   B_OBJECT = bit(TAG_OBJECT), B_TABLE = bit(TAG_TABLE);
constexpr uint32_t B_SECTIONTAGS = B_HIERARCHY | B_VIEW | B_HARDWARE | B_GPIO | B_CONNECTION;
constexpr uint32_t B_BINDINGTAGS = B_VIEW | B_HARDWARE | B_GPIO | B_CONNECTION;

struct TAGINFO {
  const char* keyword;
  uint32_t contexts;  // some enclosing item must be of one of these kinds
  uint32_t parents;   // the direct parent must be of one of these kinds
  TREEITEM* (*create)();
};

template <class T>
TREEITEM* make() {
  return new T;
}

constexpr TAGINFO taginfo[TAG_COUNT] = {
    {"CONTAINER", 0, 0, make<TREEITEM_CONTAINER>},
    {"HIERARCHY", B_CONTAINER, B_CONTAINER, make<TREEITEM_HIERARCHY>},
    {"VIEW", B_CONTAINER, B_CONTAINER, make<TREEITEM_VIEW>},
    {"HARDWARE", B_CONTAINER, B_CONTAINER, make<TREEITEM_HARDWARE>},
    {"GPIO", B_CONTAINER, B_CONTAINER, make<TREEITEM_GPIO>},
    {"CONNECTION", B_CONTAINER, B_CONTAINER, make<TREEITEM_CONNECTION>},
    {"MAPPINGS", B_CONTAINER, B_CONTAINER, make<TREEITEM_MAPPINGS>},
    {"SECTION", B_SECTIONTAGS, B_SECTIONTAGS | B_SECTION, make<TREEITEM_SECTION>},
    {"OBJECT", B_SECTION, B_SECTION, make<TREEITEM_OBJECT>},
    {"TABLE", B_MAPPINGS, B_MAPPINGS | B_TABLE, make<TREEITEM_TABLE>},
    {"FUNCTOR", B_MAPPINGS, B_TABLE, make<TREEITEM_FUNCTOR>},
    {"DATA", B_MAPPINGS, B_TABLE, make<TREEITEM_DATA>},
    {"WIDGET", B_VIEW, B_VIEW | B_OBJECT, make<TREEITEM_WIDGET>},
    {"IN", B_HARDWARE | B_GPIO, B_SECTION | B_OBJECT, make<TREEITEM_IN>},
    {"OUT", B_HARDWARE | B_GPIO, B_SECTION | B_OBJECT, make<TREEITEM_OUT>},
    {"ENGINE", B_CONNECTION, B_OBJECT, make<TREEITEM_ENGINE>},
    {"QUARN", B_CONNECTION, B_OBJECT, make<TREEITEM_QUARN>},
    {"MONITOR", B_CONNECTION, B_OBJECT, make<TREEITEM_MONITOR>},
    {"VIDEO", B_CONNECTION, B_OBJECT, make<TREEITEM_VIDEO>},
    {"MICPRE", B_CONNECTION, B_OBJECT, make<TREEITEM_MICPRE>},
    {"XORV", B_HARDWARE, B_SECTION | B_OBJECT, make<TREEITEM_XORV>},
    {"GRC", B_HARDWARE, B_SECTION | B_OBJECT, make<TREEITEM_GRC>},
    {"XBAY", B_HARDWARE, B_SECTION | B_OBJECT, make<TREEITEM_XBAY>},
};

struct ATTRINFO {
  const char* name;
  ATTRKIND kind;
};

constexpr ATTRINFO attrinfo[ATTR_COUNTOF] = {
    {"name", ATTRKIND_TEXT},          {"id", ATTRKIND_TEXT},
    {"value", ATTRKIND_EXPRESSION},   {"cond", ATTRKIND_EXPRESSION},
    {"version", ATTRKIND_EXPRESSION}, {"option", ATTRKIND_TEXT},
    {"offset", ATTRKIND_EXPRESSION},  {"factor", ATTRKIND_EXPRESSION},
    {"count", ATTRKIND_INTEGER},      {"range", ATTRKIND_EXPRESSION},
    {"step", ATTRKIND_EXPRESSION},    {"format", ATTRKIND_TEXT},
    {"colours", ATTRKIND_TEXT},       {"font", ATTRKIND_TEXT},
    {"table", ATTRKIND_TEXT},         {"table2", ATTRKIND_TEXT},
    {"cursor", ATTRKIND_TEXT},        {"pinf", ATTRKIND_INTEGER},
    {"minf", ATTRKIND_INTEGER},       {"class", ATTRKIND_TEXT},
    {"x", ATTRKIND_EXPRESSION},       {"y", ATTRKIND_EXPRESSION},
    {"w", ATTRKIND_EXPRESSION},       {"h", ATTRKIND_EXPRESSION},
    {"ip", ATTRKIND_TEXT},            {"iplow", ATTRKIND_EXPRESSION},
    {"addr", ATTRKIND_EXPRESSION},    {"p1", ATTRKIND_EXPRESSION},
    {"p2", ATTRKIND_EXPRESSION},      {"p3", ATTRKIND_EXPRESSION},
    {"p4", ATTRKIND_EXPRESSION},      {"type", ATTRKIND_EXPRESSION},
};

// One rule of the tag × attribute tables: for the tag, the attribute is allowed in the
// contexts `allowed` and required in the contexts `required`.
struct ATTRRULE {
  int tag;
  int attr;
  uint32_t allowed;
  uint32_t required;
};

constexpr uint32_t V = B_VIEW, HW = B_HARDWARE, G = B_GPIO, C = B_CONNECTION,
                   H = B_HIERARCHY, M = B_MAPPINGS;

constexpr ATTRRULE attrrules[] = {
    // VIEW: name R, id R, format, class R, x R, y R, w, h, addr
    {TAG_VIEW, ATTR_NAME, V, V}, {TAG_VIEW, ATTR_ID, V, V}, {TAG_VIEW, ATTR_FORMAT, V, 0},
    {TAG_VIEW, ATTR_CLASS, V, V}, {TAG_VIEW, ATTR_X, V, V}, {TAG_VIEW, ATTR_Y, V, V},
    {TAG_VIEW, ATTR_W, V, 0}, {TAG_VIEW, ATTR_H, V, 0}, {TAG_VIEW, ATTR_ADDR, V, 0},
    // SECTION: name R; inside CONNECTION also id; inside HIERARCHY also offset, count, type
    {TAG_SECTION, ATTR_NAME, B_SECTIONTAGS, B_SECTIONTAGS}, {TAG_SECTION, ATTR_ID, C, 0},
    {TAG_SECTION, ATTR_OFFSET, H, 0}, {TAG_SECTION, ATTR_COUNT, H, 0},
    {TAG_SECTION, ATTR_TYPE, H, 0},
    // OBJECT: name R; inside CONNECTION also id; inside HIERARCHY also value, version,
    // offset, count, range, step, table, p1, p2, type
    {TAG_OBJECT, ATTR_NAME, B_SECTIONTAGS, B_SECTIONTAGS}, {TAG_OBJECT, ATTR_ID, C, 0},
    {TAG_OBJECT, ATTR_VALUE, H, 0}, {TAG_OBJECT, ATTR_VERSION, H, 0},
    {TAG_OBJECT, ATTR_OFFSET, H, 0}, {TAG_OBJECT, ATTR_COUNT, H, 0},
    {TAG_OBJECT, ATTR_RANGE, H, 0}, {TAG_OBJECT, ATTR_STEP, H, 0},
    {TAG_OBJECT, ATTR_TABLE, H, 0}, {TAG_OBJECT, ATTR_P1, H, 0}, {TAG_OBJECT, ATTR_P2, H, 0},
    {TAG_OBJECT, ATTR_TYPE, H, 0},
    // TABLE: count R; FUNCTOR: value R, count
    {TAG_TABLE, ATTR_COUNT, M, M},
    {TAG_FUNCTOR, ATTR_VALUE, M, M}, {TAG_FUNCTOR, ATTR_COUNT, M, 0},
    // WIDGET: id, cond, option, offset, factor, format, colours, font, table, table2, cursor,
    // class R, x R, y R, w, h, p1, p2, p3
    {TAG_WIDGET, ATTR_ID, V, 0}, {TAG_WIDGET, ATTR_COND, V, 0}, {TAG_WIDGET, ATTR_OPTION, V, 0},
    {TAG_WIDGET, ATTR_OFFSET, V, 0}, {TAG_WIDGET, ATTR_FACTOR, V, 0},
    {TAG_WIDGET, ATTR_FORMAT, V, 0}, {TAG_WIDGET, ATTR_COLOURS, V, 0},
    {TAG_WIDGET, ATTR_FONT, V, 0}, {TAG_WIDGET, ATTR_TABLE, V, 0},
    {TAG_WIDGET, ATTR_TABLE2, V, 0}, {TAG_WIDGET, ATTR_CURSOR, V, 0},
    {TAG_WIDGET, ATTR_CLASS, V, V}, {TAG_WIDGET, ATTR_X, V, V}, {TAG_WIDGET, ATTR_Y, V, V},
    {TAG_WIDGET, ATTR_W, V, 0}, {TAG_WIDGET, ATTR_H, V, 0}, {TAG_WIDGET, ATTR_P1, V, 0},
    {TAG_WIDGET, ATTR_P2, V, 0}, {TAG_WIDGET, ATTR_P3, V, 0},
    // IN inside HARDWARE: cond, offset, factor, class R, ip R, iplow, addr R, p1, p2
    // IN inside GPIO: name, id R, value, cond, offset, factor, class R, addr R
    {TAG_IN, ATTR_NAME, G, 0}, {TAG_IN, ATTR_ID, G, G}, {TAG_IN, ATTR_VALUE, G, 0},
    {TAG_IN, ATTR_COND, HW | G, 0}, {TAG_IN, ATTR_OFFSET, HW | G, 0},
    {TAG_IN, ATTR_FACTOR, HW | G, 0}, {TAG_IN, ATTR_CLASS, HW | G, HW | G},
    {TAG_IN, ATTR_IP, HW, HW}, {TAG_IN, ATTR_IPLOW, HW, 0}, {TAG_IN, ATTR_ADDR, HW | G, HW | G},
    {TAG_IN, ATTR_P1, HW, 0}, {TAG_IN, ATTR_P2, HW, 0},
    // OUT inside HARDWARE: id, cond, offset, factor, range, format, table, table2, class R,
    // ip R, iplow, addr R, p1, p2
    // OUT inside GPIO: name, id R, value, cond, option, offset, factor, class R, addr R
    {TAG_OUT, ATTR_NAME, G, 0}, {TAG_OUT, ATTR_ID, HW | G, G}, {TAG_OUT, ATTR_VALUE, G, 0},
    {TAG_OUT, ATTR_COND, HW | G, 0}, {TAG_OUT, ATTR_OPTION, G, 0},
    {TAG_OUT, ATTR_OFFSET, HW | G, 0}, {TAG_OUT, ATTR_FACTOR, HW | G, 0},
    {TAG_OUT, ATTR_RANGE, HW, 0}, {TAG_OUT, ATTR_FORMAT, HW, 0}, {TAG_OUT, ATTR_TABLE, HW, 0},
    {TAG_OUT, ATTR_TABLE2, HW, 0}, {TAG_OUT, ATTR_CLASS, HW | G, HW | G},
    {TAG_OUT, ATTR_IP, HW, HW}, {TAG_OUT, ATTR_IPLOW, HW, 0},
    {TAG_OUT, ATTR_ADDR, HW | G, HW | G}, {TAG_OUT, ATTR_P1, HW, 0}, {TAG_OUT, ATTR_P2, HW, 0},
    // ENGINE: id, cond, offset, factor, format, table, table2, class R, addr R, p1, p2, p3,
    // p4, type
    {TAG_ENGINE, ATTR_ID, C, 0}, {TAG_ENGINE, ATTR_COND, C, 0}, {TAG_ENGINE, ATTR_OFFSET, C, 0},
    {TAG_ENGINE, ATTR_FACTOR, C, 0}, {TAG_ENGINE, ATTR_FORMAT, C, 0},
    {TAG_ENGINE, ATTR_TABLE, C, 0}, {TAG_ENGINE, ATTR_TABLE2, C, 0},
    {TAG_ENGINE, ATTR_CLASS, C, C}, {TAG_ENGINE, ATTR_ADDR, C, C}, {TAG_ENGINE, ATTR_P1, C, 0},
    {TAG_ENGINE, ATTR_P2, C, 0}, {TAG_ENGINE, ATTR_P3, C, 0}, {TAG_ENGINE, ATTR_P4, C, 0},
    {TAG_ENGINE, ATTR_TYPE, C, 0},
    // QUARN: name, id R, cond, option, offset, factor, count, range, step, format, table,
    // table2, class, addr, p1, p2, p3, p4, type
    {TAG_QUARN, ATTR_NAME, C, 0}, {TAG_QUARN, ATTR_ID, C, C}, {TAG_QUARN, ATTR_COND, C, 0},
    {TAG_QUARN, ATTR_OPTION, C, 0}, {TAG_QUARN, ATTR_OFFSET, C, 0},
    {TAG_QUARN, ATTR_FACTOR, C, 0}, {TAG_QUARN, ATTR_COUNT, C, 0},
    {TAG_QUARN, ATTR_RANGE, C, 0}, {TAG_QUARN, ATTR_STEP, C, 0},
    {TAG_QUARN, ATTR_FORMAT, C, 0}, {TAG_QUARN, ATTR_TABLE, C, 0},
    {TAG_QUARN, ATTR_TABLE2, C, 0}, {TAG_QUARN, ATTR_CLASS, C, 0},
    {TAG_QUARN, ATTR_ADDR, C, 0}, {TAG_QUARN, ATTR_P1, C, 0}, {TAG_QUARN, ATTR_P2, C, 0},
    {TAG_QUARN, ATTR_P3, C, 0}, {TAG_QUARN, ATTR_P4, C, 0}, {TAG_QUARN, ATTR_TYPE, C, 0},
    // MONITOR: cond, format, table, p1 R, p2 R
    {TAG_MONITOR, ATTR_COND, C, 0}, {TAG_MONITOR, ATTR_FORMAT, C, 0},
    {TAG_MONITOR, ATTR_TABLE, C, 0}, {TAG_MONITOR, ATTR_P1, C, C},
    {TAG_MONITOR, ATTR_P2, C, C},
    // VIDEO: id, cond, p1 R
    {TAG_VIDEO, ATTR_ID, C, 0}, {TAG_VIDEO, ATTR_COND, C, 0}, {TAG_VIDEO, ATTR_P1, C, C},
    // MICPRE: id R, cond, offset, factor, p1 R, p2
    {TAG_MICPRE, ATTR_ID, C, C}, {TAG_MICPRE, ATTR_COND, C, 0},
    {TAG_MICPRE, ATTR_OFFSET, C, 0}, {TAG_MICPRE, ATTR_FACTOR, C, 0},
    {TAG_MICPRE, ATTR_P1, C, C}, {TAG_MICPRE, ATTR_P2, C, 0},
    // XORV and GRC: id R, cond, offset, factor, table, class R, p1, p2, p3
    {TAG_XORV, ATTR_ID, HW, HW}, {TAG_XORV, ATTR_COND, HW, 0}, {TAG_XORV, ATTR_OFFSET, HW, 0},
    {TAG_XORV, ATTR_FACTOR, HW, 0}, {TAG_XORV, ATTR_TABLE, HW, 0},
    {TAG_XORV, ATTR_CLASS, HW, HW}, {TAG_XORV, ATTR_P1, HW, 0}, {TAG_XORV, ATTR_P2, HW, 0},
    {TAG_XORV, ATTR_P3, HW, 0},
    {TAG_GRC, ATTR_ID, HW, HW}, {TAG_GRC, ATTR_COND, HW, 0}, {TAG_GRC, ATTR_OFFSET, HW, 0},
    {TAG_GRC, ATTR_FACTOR, HW, 0}, {TAG_GRC, ATTR_TABLE, HW, 0},
    {TAG_GRC, ATTR_CLASS, HW, HW}, {TAG_GRC, ATTR_P1, HW, 0}, {TAG_GRC, ATTR_P2, HW, 0},
    {TAG_GRC, ATTR_P3, HW, 0},
    // XBAY: id R, cond, class R, p1
    {TAG_XBAY, ATTR_ID, HW, HW}, {TAG_XBAY, ATTR_COND, HW, 0},
    {TAG_XBAY, ATTR_CLASS, HW, HW}, {TAG_XBAY, ATTR_P1, HW, 0},
};

using ATTRTABLE = std::array<std::array<uint32_t, ATTR_COUNTOF>, TAG_COUNT>;

constexpr ATTRTABLE buildattrtable(bool required) {
  ATTRTABLE table{};
  for (const ATTRRULE& rule : attrrules)
    table[rule.tag][rule.attr] |= required ? rule.required : rule.allowed;
  return table;
}

// The allowed and the required table: per tag and attribute, a set of context bits.
constexpr ATTRTABLE allowedtable = buildattrtable(false);
constexpr ATTRTABLE requiredtable = buildattrtable(true);

// An attribute is required only where it is allowed.
constexpr bool requiredwithinallowed() {
  for (int t = 0; t < TAG_COUNT; t++)
    for (int a = 0; a < ATTR_COUNTOF; a++)
      if ((requiredtable[t][a] & ~allowedtable[t][a]) != 0) return false;
  return true;
}
static_assert(requiredwithinallowed());

// Bodies nest at most this deep; a deeper one is "Too many of this item". The body reader
// calls itself for each nested body, so a file nesting without end would otherwise run the
// compiler's stack out and crash the console instead of reporting the line.
constexpr int MAXBODYDEPTH = 200;
int bodydepth = 0;

struct DEPTHGUARD {
  DEPTHGUARD() {
    if (bodydepth >= MAXBODYDEPTH) throwcomperr(COMPERR_TOOMANY);
    bodydepth++;
  }
  ~DEPTHGUARD() { bodydepth--; }
  DEPTHGUARD(const DEPTHGUARD&) = delete;
  DEPTHGUARD& operator=(const DEPTHGUARD&) = delete;
};

// A text attribute read from the description, kept in the compile pool.
char* copytext(const char* text) { return compilepooltext(text, strlen(text)); }

// Text attributes come from the reader (the compile pool) or from other code (new[]).
void freetext(char* text) {
  if (text == nullptr) return;
  if (compilepoolowns(text))
    compilepoolforgettext(text);
  else
    delete[] text;
}

bool issinglechar(const char* token) { return token[0] != 0 && token[1] == 0; }

// A compiled expression of the text; the cursor is put back afterwards.
EXPRNODE* compiletext(TREEITEM* context, const char* text) {
  const char* saved = compilercursor.cursor;
  compilercursor.cursor = text;
  EXPRNODE* tree = compileexpression(context, "}");
  compilercursor.cursor = saved;
  return tree;
}

// The first child of `parent` whose name equals `name` exactly.
TREEITEM* findnamedchild(TREEITEM* parent, const char* name) {
  if (name == nullptr) return nullptr;
  for (TREEITEM* child = parent->firstchild; child != nullptr; child = child->next)
    if (child->name() != nullptr && strcmp(child->name(), name) == 0) return child;
  return nullptr;
}

}  // namespace

const char* tagkeyword(int kind) {
  return kind >= 0 && kind < TAG_COUNT ? taginfo[kind].keyword : "";
}
const char* attrname(int slot) {
  return slot >= 0 && slot < ATTR_COUNTOF ? attrinfo[slot].name : "";
}
ATTRKIND attrkind(int slot) {
  return slot >= 0 && slot < ATTR_COUNTOF ? attrinfo[slot].kind : ATTRKIND_TEXT;
}

namespace {
// The first letters compared before the whole word (the table's words start with a letter).
bool samefirstletter(const char* a, const char* b) { return (*a | 0x20) == (*b | 0x20); }
}  // namespace

int findtagkind(const char* keyword) {
  for (int kind = 0; kind < TAG_COUNT; kind++)
    if (samefirstletter(keyword, taginfo[kind].keyword) &&
        strcasecmp(keyword, taginfo[kind].keyword) == 0)
      return kind;
  return -1;
}

int findattr(const char* name) {
  for (int slot = 0; slot < ATTR_COUNTOF; slot++)
    if (samefirstletter(name, attrinfo[slot].name) && strcasecmp(name, attrinfo[slot].name) == 0)
      return slot;
  return -1;
}

TREEITEM* createtreeitem(int kind) {
  return kind >= 0 && kind < TAG_COUNT ? taginfo[kind].create() : nullptr;
}

uint32_t tagcontexts(int kind) { return taginfo[kind].contexts; }
uint32_t tagparents(int kind) { return taginfo[kind].parents; }
uint32_t attrallowed(int kind, int slot) { return allowedtable[kind][slot]; }
uint32_t attrrequired(int kind, int slot) { return requiredtable[kind][slot]; }

TREEITEM::TREEITEM(int kind) : kind(kind) {}

void* TREEITEM::operator new(std::size_t n) { return compilepoolallocate(n); }
void TREEITEM::operator delete(void* p, std::size_t n) noexcept { compilepoolrelease(p, n); }

const ATTRIBUTE ATTRIBUTES::NONE = {};

ATTRIBUTES::~ATTRIBUTES() {
  while (CHUNK* c = more) {
    more = c->next;
    compilepoolrelease(c, sizeof(CHUNK));
  }
}

ATTRIBUTE& ATTRIBUTES::add(int slot) {
  ATTRIBUTE* value;
  if (count < LOCAL) {
    ids[count] = static_cast<uint8_t>(slot);
    value = &local[count];
  } else {
    CHUNK** link = &more;
    while (*link != nullptr && (*link)->count == CHUNKSLOTS) link = &(*link)->next;
    if (*link == nullptr) {
      auto* c = static_cast<CHUNK*>(compilepoolallocate(sizeof(CHUNK)));
      c->next = nullptr;
      c->count = 0;
      *link = c;
    }
    CHUNK* c = *link;
    c->ids[c->count] = static_cast<uint8_t>(slot);
    value = &c->values[c->count++];
  }
  *value = ATTRIBUTE{};
  ++count;
  given |= 1u << slot;
  return *value;
}

TREEITEM::~TREEITEM() {
  attributes.foreach([](int slot, const ATTRIBUTE& value) {
    switch (attrinfo[slot].kind) {
      case ATTRKIND_TEXT: freetext(value.text); break;
      case ATTRKIND_EXPRESSION: delete value.expr; break;
      default: break;
    }
  });
  if (acronyms != nullptr && deleteacronymtrie != nullptr) deleteacronymtrie(acronyms);
  TREEITEM* child = firstchild;
  while (child != nullptr) {
    TREEITEM* following = child->next;
    delete child;
    child = following;
  }
}

void TREEITEM::open(uint32_t) {}
void TREEITEM::close(uint32_t) {}

void TREEITEM::buildacronyms() {
  for (TREEITEM* child = firstchild; child != nullptr; child = child->next)
    child->buildacronyms();
}

// The children are visited even without a runtime object: one walk rule for every item, and
// a child that does own an object is never missed.
void TREEITEM_HIEROBJ::buildacronyms() {
  if (context != nullptr) context->buildacronyms(this);
  TREEITEM::buildacronyms();
}

void TREEITEM_HIERARCHY::open(uint32_t ctx) {
  if (context != nullptr) context->openitem(this, ctx);
}
void TREEITEM_SECTOBJ::open(uint32_t ctx) {
  if (context != nullptr) context->openitem(this, ctx);
}
void TREEITEM_BINDING::open(uint32_t ctx) {
  if (context != nullptr) context->openitem(this, ctx);
}

void TREEITEM::addchild(TREEITEM* item) {
  item->parent = this;
  item->next = nullptr;
  if (lastchild == nullptr)
    firstchild = item;
  else
    lastchild->next = item;
  lastchild = item;
}

// Reads the attribute list of a header up to the character that ends it; returns that
// character. Checks the attributes given and, after the list, the required ones.
char TREEITEM::parseattributes(uint32_t ctx) {
  char token[1024];
  char value[1024];
  // A name read before the list counts as given.
  uint32_t given = name() != nullptr ? 1u << ATTR_NAME : 0;
  char end = 0;
  for (;;) {
    if (!compilercursor.nexttoken(token, sizeof token)) throwcomperr(COMPERR_SYNTAX);
    if (issinglechar(token) && !isalnum(static_cast<unsigned char>(token[0]))) {
      end = token[0];
      break;
    }
    int slot = findattr(token);
    if (slot < 0) throwcomperr(COMPERR_UNDEFINED);
    if ((given & (1u << slot)) != 0) throwcomperr(COMPERR_TOOMANY);
    if ((allowedtable[kind][slot] & ctx) == 0) throwcomperr(COMPERR_ILLEGALVALUE);
    if (compilercursor.nextchar() != '=') throwcomperr(COMPERR_SYNTAX);
    // No value ends the list without a closing character: a malformed header.
    if (!compilercursor.nextstring(value, sizeof value)) throwcomperr(COMPERR_SYNTAX);
    given |= 1u << slot;
    switch (attrinfo[slot].kind) {
      case ATTRKIND_INTEGER: {
        std::unique_ptr<EXPRNODE> tree(compiletext(this, value));
        attributes[slot].integer = truncatevalue(tree->evaluate(nullptr));
        break;
      }
      case ATTRKIND_EXPRESSION:
        attributes[slot].expr = compiletext(this, value);
        break;
      case ATTRKIND_HEX:
        attributes[slot].integer = static_cast<int32_t>(parsehex(value));
        break;
      case ATTRKIND_TEXT: {
        std::string text = value;
        // Further quoted strings on the line join the text.
        while (!compilercursor.skipblanks() && *compilercursor.cursor == '"') {
          if (!compilercursor.nextstring(value, sizeof value)) throwcomperr(COMPERR_SYNTAX);
          text += value;
        }
        attributes[slot].text = copytext(text.c_str());
        break;
      }
    }
  }
  for (int slot = 0; slot < ATTR_COUNTOF; slot++)
    if ((given & (1u << slot)) == 0 && (requiredtable[kind][slot] & ctx) != 0)
      throwcomperr(COMPERR_REQUIREDMISSING);
  return end;
}

bool TREEITEM::parseheader(bool xmlform, uint32_t ctx) {
  char text[1024];
  if (xmlform) {
    char end = parseattributes(ctx);
    bool body;
    if (end == '>') {
      body = true;
    } else if (end == '/' && compilercursor.nextchar() == '>') {
      body = false;
    } else {
      throwcomperr(COMPERR_SYNTAX);
    }
    if (!compilercursor.skipblanks()) throwcomperr(COMPERR_EXPECTEDEOL);
    return body;
  }

  // Brace form: [name] [( attributes )] [{]
  if (compilercursor.skipblanks()) return false;
  if (!compilercursor.nextstring(text, sizeof text)) throwcomperr(COMPERR_SYNTAX);
  if (isalnum(static_cast<unsigned char>(text[0])) || kind == TAG_DATA) {
    attributes[ATTR_NAME].text = copytext(text);
    if (compilercursor.skipblanks()) return false;
    if (!compilercursor.nexttoken(text, sizeof text)) throwcomperr(COMPERR_SYNTAX);
  }
  if (!issinglechar(text)) throwcomperr(COMPERR_SYNTAX);
  if (text[0] == '{') {
    if (!compilercursor.skipblanks()) throwcomperr(COMPERR_SYNTAX);
    return true;
  }
  if (text[0] != '(') throwcomperr(COMPERR_SYNTAX);
  if (parseattributes(ctx) != ')') throwcomperr(COMPERR_SYNTAX);
  if (compilercursor.skipblanks()) return false;
  if (compilercursor.nextchar() != '{') throwcomperr(COMPERR_EXPECTEDEOL);
  if (!compilercursor.skipblanks()) throwcomperr(COMPERR_EXPECTEDEOL);
  return true;
}

// A SECTION or OBJECT line inside a binding section names an existing hierarchy item: the
// header's id replaces that item's id and the body adds to that item.
void TREEITEM::reopen(TREEITEM* newitem, bool body, TEXTSOURCE& source, uint32_t ctx) {
  std::unique_ptr<TREEITEM> item(newitem);
  TREEITEM* scope = this;
  if (kind != TAG_SECTION && kind != TAG_OBJECT) {
    TREEITEM* root = this;
    while (root->parent != nullptr) root = root->parent;
    scope = root->firstchild;
    while (scope != nullptr && scope->kind != TAG_HIERARCHY) scope = scope->next;
    if (scope == nullptr) throwcomperr(COMPERR_NOHIERARCHY);
  }
  TREEITEM* found = findnamedchild(scope, item->name());
  if (found == nullptr) throwcomperr(COMPERR_UNDEFINED);
  if (item->text(ATTR_ID) != nullptr) {
    freetext(found->attributes[ATTR_ID].text);
    found->attributes[ATTR_ID].text = item->attributes[ATTR_ID].text;
    item->attributes[ATTR_ID].text = nullptr;
  }
  item.reset();
  if (body) found->parsebody(source, ctx | (1u << found->kind));
}

void TREEITEM::parsebody(TEXTSOURCE& source, uint32_t ctx) {
  DEPTHGUARD depth;
  ENUMBLOCK enumblock;
  char keyword[2048];
  for (;;) {
    BODYLINE line = preparebodyline(*context, source, enumblock);
    if (line == BODYLINE::DONE) continue;
    if (line == BODYLINE::END) {
      if (enumblock.open) throwcomperr(COMPERR_UNEXPECTEDEOF);
      if (kind != TAG_CONTAINER) throwcomperr(COMPERR_TOOMANYOPEN);
      return;
    }

    const char* at = compilercursor.cursor;
    bool xmlform = false;
    if (at[0] == '<' && at[1] == '/') {
      compilercursor.cursor = at + 2;
      if (!compilercursor.nexttoken(keyword, sizeof keyword)) throwcomperr(COMPERR_SYNTAX);
      if (strcasecmp(keyword, taginfo[kind].keyword) != 0) throwcomperr(COMPERR_MISMATCHEDEND);
      return;
    }
    if (at[0] == '<') {
      if (strncmp(at + 1, "!--", 3) == 0) continue;
      compilercursor.cursor = at + 1;
      xmlform = true;
    } else if (at[0] == '}') {
      if (kind == TAG_CONTAINER) throwcomperr(COMPERR_TOOMANYCLOSE);
      return;
    }

    if (!compilercursor.nextword(keyword, sizeof keyword)) throwcomperr(COMPERR_SYNTAX);
    if (samefirstletter(keyword, "enum") && strcasecmp(keyword, "enum") == 0) {
      openenumblock(*context, enumblock);
      continue;
    }
    int itemkind = findtagkind(keyword);
    if (itemkind < 0) throwcomperr(COMPERR_UNDEFINED);

    std::unique_ptr<TREEITEM> item(createtreeitem(itemkind));
    item->context = context;
    if ((taginfo[itemkind].contexts & ctx) == 0) throwcomperr(COMPERR_TAGCONTEXT);
    if ((taginfo[itemkind].parents & (1u << kind)) == 0) throwcomperr(COMPERR_ILLEGALCHILD);
    item->parent = this;
    uint32_t own = 1u << itemkind;
    bool body = item->parseheader(xmlform, ctx | own);

    if ((itemkind == TAG_SECTION || itemkind == TAG_OBJECT) && (ctx & B_BINDINGTAGS) != 0) {
      reopen(item.release(), body, source, ctx);
      continue;
    }
    TREEITEM* added = item.release();
    addchild(added);
    added->open(ctx);
    if (body) added->parsebody(source, ctx | own);
    added->close(ctx);
  }
}
