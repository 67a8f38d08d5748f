// The system pages not yet drawn by the page layer: the draws the periodic call and the
// engine host ask for do nothing.
#include "core/vorthane.h"

void VORTHANE::showconnectpage() {}
void VORTHANE::showdawlist() {}
void VORTHANE::showdialogpage() {}
void VORTHANE::showippage() {}
void VORTHANE::showconfigpage() {}
void VORTHANE::showsoftwarepage() { showsoftwarepage(false, false); }
void VORTHANE::showfirmwarepage() { showfirmwarepage(false); }
void VORTHANE::showpanelpage() { showpanelpage(false); }
void VORTHANE::showsoftwarepage(bool rescan, bool readversions) {
  if (PAGEIFACE* p = pages.load()) p->showversionpage(ARCHIVE_SOFTWARE, rescan, readversions);
}
void VORTHANE::showfirmwarepage(bool rescan) {
  if (PAGEIFACE* p = pages.load()) p->showversionpage(ARCHIVE_FIRMWARE, rescan, false);
}
void VORTHANE::showpanelpage(bool rescan) {
  if (PAGEIFACE* p = pages.load()) p->showversionpage(ARCHIVE_LAYOUT, rescan, false);
}
void VORTHANE::showcuelist() {}
void VORTHANE::showmanagepage() {}
void VORTHANE::showscenepage() {}
void VORTHANE::showscenecode() {}
void VORTHANE::showtimecode() {}
