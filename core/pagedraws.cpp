// The system pages are drawn by the page layer; until it is part of the program, the draws
// the periodic call and the engine host ask for do nothing.
#include "core/vorthane.h"

void VORTHANE::showconnectpage() {}
void VORTHANE::showdawlist() {}
void VORTHANE::showinfopage() {}
void VORTHANE::showdialogpage() {}
void VORTHANE::showippage() {}
void VORTHANE::showparampage() {}
void VORTHANE::showpluginlist() {}
void VORTHANE::showconfigpage() {}
void VORTHANE::showsoftwarepage() {}
void VORTHANE::showfirmwarepage() {}
void VORTHANE::showpanelpage() {}
void VORTHANE::showcuelist() {}
void VORTHANE::showmanagepage() {}
void VORTHANE::showtimecode() {}
