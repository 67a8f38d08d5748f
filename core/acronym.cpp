// Acronym tries: building them over the object tree at start, and the lookup of one level.
#include "core/acronym.h"

#include <cstdio>
#include <memory>

#include "config/comperr.h"
#include "config/treeitem.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/trace.h"
#include "core/aobject.h"

#undef COMPERR_SOURCE
#define COMPERR_SOURCE "acronym"

namespace {

constexpr int TYPECHAIN_MAX = 100;
constexpr int LEAF_LIMIT = 0x7FFF;

// Shows the message of an acronym that could not be entered: the acronym, the keywords of
// the member type's chain from the outermost type below the root, and the error's text.
void reportacronymerror(const char* acronym, int membertype, PROTOCOMPERR code) {
  int chain[TYPECHAIN_MAX];
  int levels = 0;
  int type = membertype;
  while (levels < TYPECHAIN_MAX && type > 0 && type < OBJTYPE_COUNT) {
    chain[levels++] = type;
    type = objtype(type).parent;
  }
  char path[1024];
  path[0] = '\0';
  size_t used = 0;
  for (int k = levels - 1; k >= 0 && used + 1 < sizeof path; k--) {
    const int n = snprintf(path + used, sizeof path - used, "%s ", objtype(chain[k]).keyword);
    if (n < 0) break;
    used += static_cast<size_t>(n);
    if (used >= sizeof path) used = sizeof path - 1;
  }
  errorbox("Compile error -- acronym %.256s of %.256s\n%.512s", acronym, path,
           comperrmessage(code));
}

}  // namespace

ACRONYMTRIE::ACRONYMTRIE() : entries(ACRONYM_PAGESIZE, ACRONYM_EMPTY) {}

void ACRONYMTRIE::enter(const char* acronym, int slot) {
  int page = 0;
  for (const char* c = acronym; *c != '\0'; c++) {
    const bool last = c[1] == '\0';
    uint16_t& e = entries[static_cast<size_t>(page + acronymentry(*c))];
    if (e == ACRONYM_EMPTY) {
      if (last) {
        e = static_cast<uint16_t>(slot);
        return;
      }
      if (pagecount() >= ACRONYM_MAXPAGES) throwcomperr(COMPERR_ACRONYMPAGES);
      // A link holds the page number: a link holding the page's first entry would not fit
      // 16 bits beyond page 341 and would read back as a leaf.
      const int number = pagecount();
      e = static_cast<uint16_t>(ACRONYM_LINK + number);  // set before the table grows
      entries.resize(entries.size() + ACRONYM_PAGESIZE, ACRONYM_EMPTY);
      page = number * ACRONYM_PAGESIZE;
    } else if (e < ACRONYM_LINK) {
      throwcomperr(COMPERR_AMBIGUOUSACRONYM);  // one entered before ends here
    } else if (last) {
      throwcomperr(COMPERR_AMBIGUOUSACRONYM);  // this one is a prefix of one entered before
    } else {
      page = (e - ACRONYM_LINK) * ACRONYM_PAGESIZE;
    }
  }
}

int ACRONYMTRIE::find(const char*& cursor) const {
  size_t page = 0;
  while (*cursor != '\0') {
    const uint16_t e = entries[page + static_cast<size_t>(acronymentry(*cursor))];
    if (e < LEAF_LIMIT) {
      cursor++;
      return e;
    }
    if (e == ACRONYM_EMPTY) return -1;
    cursor++;
    page = static_cast<size_t>(e & 0x7FFF) * ACRONYM_PAGESIZE;
  }
  return -1;
}

int findacronym(const TREEITEM* item, const char*& cursor) {
  if (item == nullptr || item->acronyms == nullptr || cursor == nullptr) return -1;
  return item->acronyms->find(cursor);
}

void freeacronymtrie(ACRONYMTRIE* trie) { delete trie; }

// The trie of one HIERARCHY, SECTION or OBJECT item over the member slots of its object
// whose arrays exist, in slot order. An item without object gets none. A slot whose acronym
// collides, or a trie that outgrows its pages, is shown in the error box and abandons the
// start with PROTOCOMPERR 0; tries stored before stay.
void VORTHANE::buildacronyms(TREEITEM* item) {
  // Items own their tries from here on and free them through this hook.
  deleteacronymtrie = freeacronymtrie;
  if (item == nullptr || item->runtimeobject == nullptr) return;
  const AOBJECT* object = item->runtimeobject;
  auto trie = std::make_unique<ACRONYMTRIE>();
  for (int k = 0; k < object->nmembers && k < LEAF_LIMIT; k++) {
    if (object->members == nullptr || object->membercount == nullptr) break;
    if (object->membercount[k] == 0 || object->members[k] == nullptr) continue;
    const AOBJECT* first = object->members[k][0];
    if (first == nullptr || first->type < 0 || first->type >= OBJTYPE_COUNT) continue;
    const char* acronym = objtype(first->type).acronym;
    if (acronym == nullptr || acronym[0] == '\0') continue;
    try {
      trie->enter(acronym, k);
    } catch (PROTOCOMPERR code) {
      reportacronymerror(acronym, first->type, code);
      throwcomperr(COMPERR_HANDLED);
    }
  }
  if (item->acronyms != nullptr) freeacronymtrie(item->acronyms);
  item->acronyms = trie.release();
}
