// Must not compile: a literal dictionary path with a misspelt level.
#include "core/objtype.h"

int recallledtype() { return typeofpath("MONLOWER/RECAL/LED"); }
