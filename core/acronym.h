// Acronym indexes: for every HIERARCHY, SECTION and OBJECT item whose object exists, a trie
// over the one- or two-letter acronyms of the member types that the object really holds.
// A path level is read with one table access per character and no text comparison; since
// the acronyms of one level are prefix-free, the lookup stops at the first complete acronym
// and what follows (an index or the next level's acronym) belongs to the rest of the path.
//
// A trie is a table of pages of 96 entries, one per character code 32..127; an entry is
// empty (0xFFFF), a leaf (the member slot number, below 0x8000) or a link (0x8000 + the
// number of the page where the acronym goes on). Page 0 is the start page; at most 500
// pages. Tries are built once, when the core starts, and only read afterwards (any thread,
// no lock).
#pragma once

#include <cstdint>
#include <vector>

class TREEITEM;

constexpr int ACRONYM_PAGESIZE = 96;
constexpr int ACRONYM_MAXPAGES = 500;
constexpr uint16_t ACRONYM_EMPTY = 0xFFFF;
constexpr uint16_t ACRONYM_LINK = 0x8000;

// Entry number of a character within a page: (c AND 0x7F) - 32, and the blank's entry 0 for
// codes that fall below 32 after the masking. Upper and lower case differ.
constexpr int acronymentry(char c) {
  const int n = (static_cast<unsigned char>(c) & 0x7F) - 32;
  return n < 0 ? 0 : n;
}

class ACRONYMTRIE {
 public:
  // Page 0 only, every entry empty.
  ACRONYMTRIE();

  // Enters a non-empty acronym as naming member slot `slot` (0..0x7FFE). Throws PROTOCOMPERR
  // 20 when a new page is needed and 500 are in use, 21 when an acronym entered before
  // equals this one or is a prefix of it, or this one is a prefix of one entered before.
  // The trie keeps what was entered before the failing character.
  void enter(const char* acronym, int slot);

  // The member slot of the acronym at the cursor, the cursor then standing on the character
  // after it; -1 when the text does not begin with an acronym of this level (the cursor
  // stands on the first character that matched nothing; characters matched before stay
  // consumed) or ends inside one.
  int find(const char*& cursor) const;

  int pagecount() const { return static_cast<int>(entries.size() / ACRONYM_PAGESIZE); }

  std::vector<uint16_t> entries;  // pagecount() x 96 entries
};

// The lookup on an item: the member slot of its object that the acronym at the cursor names,
// or -1 (an item without trie, before the start or of another kind, gives -1 and leaves the
// cursor). Any thread once the hierarchy is ready.
int findacronym(const TREEITEM* item, const char*& cursor);

// Frees a trie; the item tree's owner hook.
void freeacronymtrie(ACRONYMTRIE* trie);
