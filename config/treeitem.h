// The item tree of a compiled description file. Every tag line becomes a TREEITEM of one of
// the 23 kinds; items hang under the core's root container in reading order and live as long
// as it. Objects and bindings read their attributes through the tree for the whole run.
// Reading happens on the compiler thread; after the compile the tree is only read.
#pragma once

#include <cstddef>
#include <cstdint>

class COMPILERSTATE;
class TEXTSOURCE;
class EXPRNODE;
class AOBJECT;
class ACRONYMTRIE;

// Tag kinds: the item's kind number and its bit (1 << kind) in the context bits.
enum TAGKIND : int {
  TAG_CONTAINER = 0, TAG_HIERARCHY, TAG_VIEW, TAG_HARDWARE, TAG_GPIO, TAG_CONNECTION,
  TAG_MAPPINGS, TAG_SECTION, TAG_OBJECT, TAG_TABLE, TAG_FUNCTOR, TAG_DATA, TAG_WIDGET, TAG_IN,
  TAG_OUT, TAG_ENGINE, TAG_QUARN, TAG_MONITOR, TAG_VIDEO, TAG_MICPRE, TAG_XORV, TAG_GRC,
  TAG_XBAY,
  TAG_COUNT
};

// Attribute slots.
enum ATTRSLOT : int {
  ATTR_NAME = 0, ATTR_ID, ATTR_VALUE, ATTR_COND, ATTR_VERSION, ATTR_OPTION, ATTR_OFFSET,
  ATTR_FACTOR, ATTR_COUNT, ATTR_RANGE, ATTR_STEP, ATTR_FORMAT, ATTR_COLOURS, ATTR_FONT,
  ATTR_TABLE, ATTR_TABLE2, ATTR_CURSOR, ATTR_PINF, ATTR_MINF, ATTR_CLASS, ATTR_X, ATTR_Y,
  ATTR_W, ATTR_H, ATTR_IP, ATTR_IPLOW, ATTR_ADDR, ATTR_P1, ATTR_P2, ATTR_P3, ATTR_P4,
  ATTR_TYPE,
  ATTR_COUNTOF
};

// How an attribute's value text is stored.
enum ATTRKIND : int { ATTRKIND_TEXT = 0, ATTRKIND_INTEGER, ATTRKIND_EXPRESSION, ATTRKIND_HEX };

// One attribute slot: an owned text, an integer or an owned compiled expression, by the
// attribute's kind; all zero when not given. Texts the reader copies live in the compile
// pool; a text set by other code is allocated with new[]; the item frees either kind.
union ATTRIBUTE {
  char* text;
  int32_t integer;
  EXPRNODE* expr;
};

// The attribute slots of an item, kept sparse (an item gives a few of the 32): slot for
// slot as an array of ATTRIBUTE. Reading a slot of a const item that was not given yields
// zero; indexing a non-const item gives the slot for writing and adds it (zero) when it was
// not there. An added slot never moves: a reference to it stays valid as long as the item.
// The values are the item's to free; the slots themselves are freed here. Compiler thread
// while the tree is built; any thread may read a const item afterwards.
class ATTRIBUTES {
 public:
  ATTRIBUTES() = default;
  ~ATTRIBUTES();
  ATTRIBUTES(const ATTRIBUTES&) = delete;
  ATTRIBUTES& operator=(const ATTRIBUTES&) = delete;

  const ATTRIBUTE& operator[](int slot) const {
    if ((given & (1u << slot)) == 0) return NONE;
    return *find(slot);
  }
  ATTRIBUTE& operator[](int slot) {
    if ((given & (1u << slot)) == 0) return add(slot);
    return *const_cast<ATTRIBUTE*>(find(slot));
  }
  // True when the slot was added.
  bool has(int slot) const { return (given & (1u << slot)) != 0; }
  // Calls f(slot, value) for every added slot, in the order they were added.
  template <class F>
  void foreach(F f) const {
    for (int i = 0; i < count && i < LOCAL; ++i) f(ids[i], local[i]);
    for (const CHUNK* c = more; c != nullptr; c = c->next)
      for (int i = 0; i < c->count; ++i) f(c->ids[i], c->values[i]);
  }

 private:
  static constexpr int LOCAL = 4;  // slots held in the item itself
  static constexpr int CHUNKSLOTS = 6;
  // Further slots, in blocks of the compile pool.
  struct CHUNK {
    CHUNK* next;
    uint8_t ids[CHUNKSLOTS];
    uint8_t count;
    ATTRIBUTE values[CHUNKSLOTS];
  };
  static const ATTRIBUTE NONE;

  const ATTRIBUTE* find(int slot) const {
    for (int i = 0; i < LOCAL; ++i)
      if (i < count && ids[i] == slot) return &local[i];
    for (const CHUNK* c = more; c != nullptr; c = c->next)
      for (int i = 0; i < c->count; ++i)
        if (c->ids[i] == slot) return &c->values[i];
    return &NONE;
  }
  ATTRIBUTE& add(int slot);

  uint32_t given = 0;  // bit 1 << slot for every added slot
  uint8_t count = 0;   // slots added
  uint8_t ids[LOCAL] = {};
  ATTRIBUTE local[LOCAL] = {};
  CHUNK* more = nullptr;  // owned; newest last
};

class TREEITEM {
 public:
  explicit TREEITEM(int kind);
  // Frees text attributes, deletes expression attributes and the acronym trie, deletes every
  // child. The runtime object is not deleted: the object tree belongs to the core.
  virtual ~TREEITEM();
  TREEITEM(const TREEITEM&) = delete;
  TREEITEM& operator=(const TREEITEM&) = delete;
  // Items live in the compile pool (config/compilepool.h).
  static void* operator new(std::size_t n);
  static void operator delete(void* p, std::size_t n) noexcept;

  // Called after the header was read and the item appended, before its body is read.
  virtual void open(uint32_t ctx);
  // Called after the body was read. Does nothing in every class.
  virtual void close(uint32_t ctx);
  // Builds acronym indexes: the base calls every child in order.
  virtual void buildacronyms();

  // Reads the item's body from the source (preprocessing and tag lines) with the given
  // context bits. Throws PROTOCOMPERR.
  void parsebody(TEXTSOURCE& source, uint32_t ctx);
  // Reads the rest of a tag line at the compiler cursor: name, attributes, end of header.
  // Returns whether a body follows. Throws PROTOCOMPERR.
  bool parseheader(bool xmlform, uint32_t ctx);
  // Sets the item's parent to this item and appends it as the last child.
  void addchild(TREEITEM* item);
  // Reads an attribute list at the compiler cursor up to the punctuation character that
  // ends it (returned), storing each value by its kind; then checks the required ones.
  // ctx: the item's context bits (its surroundings and its own bit). Throws PROTOCOMPERR.
  char parseattributes(uint32_t ctx);
  // Re-opens the hierarchy item named by newitem (a SECTION or OBJECT read inside a
  // binding section or a re-opened item): takes over newitem's id, deletes newitem (owned
  // from the call on) and reads the body, when one follows, into the found item.
  void reopen(TREEITEM* newitem, bool body, TEXTSOURCE& source, uint32_t ctx);

  // Attribute access: the slot's text (null when not given), integer or expression.
  const char* text(int slot) const { return attributes[slot].text; }
  int32_t integer(int slot) const { return attributes[slot].integer; }
  EXPRNODE* expression(int slot) const { return attributes[slot].expr; }
  const char* name() const { return attributes[ATTR_NAME].text; }

  int kind;
  TREEITEM* parent = nullptr;
  TREEITEM* next = nullptr;
  TREEITEM* firstchild = nullptr;
  TREEITEM* lastchild = nullptr;
  COMPILERSTATE* context = nullptr;
  ATTRIBUTES attributes;
  AOBJECT* runtimeobject = nullptr;
  ACRONYMTRIE* acronyms = nullptr;  // owned; deleted through a hook the core installs
  int pathtype = 0;
  int pathchantype = 8;
};

// Keyword of a tag kind ("CONTAINER" ... "XBAY"); name and kind of an attribute slot.
const char* tagkeyword(int kind);
const char* attrname(int slot);
ATTRKIND attrkind(int slot);
// Tag kind of a keyword (compared without regard to case), -1 when none.
int findtagkind(const char* keyword);
// Attribute slot of a name (without regard to case), -1 when none.
int findattr(const char* name);
// Creates an item of the given kind (its class); nullptr outside 0..22.
TREEITEM* createtreeitem(int kind);
// Where a tag may stand: the kinds of which some enclosing item must be one, and the kinds
// its direct parent may have (masks of 1 << kind).
uint32_t tagcontexts(int kind);
uint32_t tagparents(int kind);
// The tag x attribute tables: the context bits in which the attribute is allowed
// (required) for the tag; it is when the mask shares a bit with the item's context bits.
uint32_t attrallowed(int kind, int slot);
uint32_t attrrequired(int kind, int slot);

// Deletes an acronym trie; installed by the core (the tree only owns the pointer).
extern void (*deleteacronymtrie)(ACRONYMTRIE* trie);

class TREEITEM_CONTAINER : public TREEITEM {
 public:
  TREEITEM_CONTAINER() : TREEITEM(TAG_CONTAINER) {}
};
class TREEITEM_HARDWARE : public TREEITEM {
 public:
  TREEITEM_HARDWARE() : TREEITEM(TAG_HARDWARE) {}
};
class TREEITEM_GPIO : public TREEITEM {
 public:
  TREEITEM_GPIO() : TREEITEM(TAG_GPIO) {}
};
class TREEITEM_CONNECTION : public TREEITEM {
 public:
  TREEITEM_CONNECTION() : TREEITEM(TAG_CONNECTION) {}
};
class TREEITEM_MAPPINGS : public TREEITEM {
 public:
  TREEITEM_MAPPINGS() : TREEITEM(TAG_MAPPINGS) {}
};
class TREEITEM_TABLE : public TREEITEM {
 public:
  TREEITEM_TABLE() : TREEITEM(TAG_TABLE) {}
};
class TREEITEM_FUNCTOR : public TREEITEM {
 public:
  TREEITEM_FUNCTOR() : TREEITEM(TAG_FUNCTOR) {}
};
class TREEITEM_DATA : public TREEITEM {
 public:
  TREEITEM_DATA() : TREEITEM(TAG_DATA) {}
};

// Items whose objects carry an acronym index.
class TREEITEM_HIEROBJ : public TREEITEM {
 public:
  using TREEITEM::TREEITEM;
  void buildacronyms() override;  // the core's hook, then the children
};
class TREEITEM_HIERARCHY : public TREEITEM_HIEROBJ {
 public:
  TREEITEM_HIERARCHY() : TREEITEM_HIEROBJ(TAG_HIERARCHY) {}
  void open(uint32_t ctx) override;  // the core builds the root object
};
// SECTION and OBJECT: open is the console object factory (the core's hook).
class TREEITEM_SECTOBJ : public TREEITEM_HIEROBJ {
 public:
  using TREEITEM_HIEROBJ::TREEITEM_HIEROBJ;
  void open(uint32_t ctx) override;
};
class TREEITEM_SECTION : public TREEITEM_SECTOBJ {
 public:
  TREEITEM_SECTION() : TREEITEM_SECTOBJ(TAG_SECTION) {}
};
class TREEITEM_OBJECT : public TREEITEM_SECTOBJ {
 public:
  TREEITEM_OBJECT() : TREEITEM_SECTOBJ(TAG_OBJECT) {}
};

// Binding items: open builds the item's sub-object (the core's hook).
class TREEITEM_BINDING : public TREEITEM {
 public:
  using TREEITEM::TREEITEM;
  void open(uint32_t ctx) override;
};
#define KVX_BINDING_ITEM(NAME, KIND)                      \
  class NAME : public TREEITEM_BINDING {                  \
   public:                                                \
    NAME() : TREEITEM_BINDING(KIND) {}                    \
  };
KVX_BINDING_ITEM(TREEITEM_VIEW, TAG_VIEW)
KVX_BINDING_ITEM(TREEITEM_WIDGET, TAG_WIDGET)
KVX_BINDING_ITEM(TREEITEM_IN, TAG_IN)
KVX_BINDING_ITEM(TREEITEM_OUT, TAG_OUT)
KVX_BINDING_ITEM(TREEITEM_ENGINE, TAG_ENGINE)
KVX_BINDING_ITEM(TREEITEM_QUARN, TAG_QUARN)
KVX_BINDING_ITEM(TREEITEM_MONITOR, TAG_MONITOR)
KVX_BINDING_ITEM(TREEITEM_VIDEO, TAG_VIDEO)
KVX_BINDING_ITEM(TREEITEM_MICPRE, TAG_MICPRE)
KVX_BINDING_ITEM(TREEITEM_XORV, TAG_XORV)
KVX_BINDING_ITEM(TREEITEM_GRC, TAG_GRC)
KVX_BINDING_ITEM(TREEITEM_XBAY, TAG_XBAY)
#undef KVX_BINDING_ITEM
