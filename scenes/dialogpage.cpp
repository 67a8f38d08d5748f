// The dialog page: title, text rows, bars and key labels drawn from the page state.
#include "scenes/syspages.h"

void SYSPAGES::showdialogpage() {}
