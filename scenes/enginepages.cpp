// The engine connection page, the DAW chooser rows and the engine select page.
#include "scenes/syspages.h"

void SYSPAGES::showconnectpage() {}
void SYSPAGES::showdawlist() {}
void SYSPAGES::showenginepage(int) {}
