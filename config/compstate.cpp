// The compiler state's construction, destruction and the default (core-less) hooks.
#include "config/compstate.h"

#include <cstring>

#include "config/compilepool.h"
#include "config/expr.h"
#include "config/treeitem.h"
#include "config/valuetable.h"

COMPILERSTATE* compilerstate = nullptr;

void* SYMBOL::operator new(std::size_t n) { return compilepoolallocate(n); }
void SYMBOL::operator delete(void* p, std::size_t n) noexcept { compilepoolrelease(p, n); }

void* MACRO::operator new(std::size_t n) { return compilepoolallocate(n); }
void MACRO::operator delete(void* p, std::size_t n) noexcept { compilepoolrelease(p, n); }

MACRO::~MACRO() { compilepoolrelease(storage, storagesize); }

void MACRO::setstorage(int count, const char* const* names, const size_t* lengths,
                       const char* text, size_t length) {
  size_t size = sizeof(char*) * static_cast<size_t>(count) + length + 1;
  for (int i = 0; i < count; i++) size += lengths[i] + 1;
  char* block = static_cast<char*>(compilepoolallocate(size));
  compilepoolrelease(storage, storagesize);
  storage = block;
  storagesize = size;
  paramcount = count;
  paramnames = reinterpret_cast<char**>(block);
  char* p = block + sizeof(char*) * static_cast<size_t>(count);
  for (int i = 0; i < count; i++) {
    paramnames[i] = p;
    memcpy(p, names[i], lengths[i]);
    p[lengths[i]] = 0;
    p += lengths[i] + 1;
  }
  body = p;
  memcpy(body, text, length);
  body[length] = 0;
}

// Name tables take their nodes in blocks of 10.
COMPILERSTATE::COMPILERSTATE() : symbols(10), macros(10), functions(10) {}

// The item tree goes first (its expressions may refer to the tables), then the tables.
COMPILERSTATE::~COMPILERSTATE() {
  delete rootitem;
  rootitem = nullptr;
  for (int i = 0; i < COMPILE_MAXTABLES; i++) {
    delete tables[i];
    tables[i] = nullptr;
  }
  tablecount = 0;
  if (compilerstate == this) compilerstate = nullptr;
}

// Without a core an item's open builds nothing.
void COMPILERSTATE::openitem(TREEITEM*, uint32_t) {}

void COMPILERSTATE::buildacronyms(TREEITEM*) {}

bool COMPILERSTATE::dynamicincludes() const { return false; }
