// The system pages not yet drawn by the page layer: the draws the periodic call and the
// engine host ask for do nothing.
#include "core/vorthane.h"

void VORTHANE::showconnectpage() {}
void VORTHANE::showdawlist() {}
void VORTHANE::showdialogpage() {}
void VORTHANE::showippage() {}
void VORTHANE::showconfigpage() {}
void VORTHANE::showsoftwarepage() {}
void VORTHANE::showfirmwarepage() {}
void VORTHANE::showpanelpage() {}
void VORTHANE::showcuelist() {}
void VORTHANE::showmanagepage() {}
void VORTHANE::showscenepage() {}
void VORTHANE::showscenecode() {}
void VORTHANE::showtimecode() {}
