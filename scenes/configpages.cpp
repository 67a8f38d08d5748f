// The parameter page (one row of the parameter table in a section) and the network page.
#include "scenes/syspages.h"

void SYSPAGES::showconfigpage(int) {}
void SYSPAGES::showippage() {}
