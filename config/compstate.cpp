// The compiler state's construction, destruction and the default (core-less) hooks.
#include "config/compstate.h"

#include "config/expr.h"
#include "config/treeitem.h"
#include "config/valuetable.h"

COMPILERSTATE* compilerstate = nullptr;

MACRO::~MACRO() {
  if (paramnames != nullptr) {
    for (int i = 0; i < paramcount; i++) delete[] paramnames[i];
    delete[] paramnames;
  }
  delete[] body;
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
