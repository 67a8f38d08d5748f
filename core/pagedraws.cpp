// The core's page draws: each hands its page to the page layer (nothing while none is
// installed).
#include "core/pageiface.h"
#include "core/vorthane.h"

// The pointer is loaded once into p, so the null test and the call see the same layer even if
// another one is installed in between. The other draws here follow the same pattern.
void VORTHANE::showconnectpage() {
  if (PAGEIFACE* p = pages.load()) p->showconnectpage();
}
void VORTHANE::showdawlist() {
  if (PAGEIFACE* p = pages.load()) p->showdawlist();
}
void VORTHANE::showdialogpage() {
  if (PAGEIFACE* p = pages.load()) p->showdialogpage();
}
void VORTHANE::showippage() {
  if (PAGEIFACE* p = pages.load()) p->showippage();
}
// Step 0 redraws the parameter page without moving its row.
void VORTHANE::showconfigpage() { showconfigpage(0); }
void VORTHANE::showconfigpage(int step) {
  if (PAGEIFACE* p = pages.load()) p->showconfigpage(step);
}
void VORTHANE::showenginepage(int source) {
  if (PAGEIFACE* p = pages.load()) p->showenginepage(source);
}
// The forms without arguments draw the list without scanning the archive folder again.
void VORTHANE::showsoftwarepage() { showsoftwarepage(false, false); }
void VORTHANE::showfirmwarepage() { showfirmwarepage(false); }
void VORTHANE::showpanelpage() { showpanelpage(false); }
void VORTHANE::showsoftwarepage(bool rescan, bool readversions) {
  if (PAGEIFACE* p = pages.load()) p->showversionpage(ARCHIVE_SOFTWARE, rescan, readversions);
}
// Only the software list uses the installed versions, so readversions is fixed to false here and
// for the layout list.
void VORTHANE::showfirmwarepage(bool rescan) {
  if (PAGEIFACE* p = pages.load()) p->showversionpage(ARCHIVE_FIRMWARE, rescan, false);
}
void VORTHANE::showpanelpage(bool rescan) {
  if (PAGEIFACE* p = pages.load()) p->showversionpage(ARCHIVE_LAYOUT, rescan, false);
}
namespace {
// The set and scene pages share one layer operation, so the null test stands here once and each
// method below passes just its drawing value.
void drawscene(VORTHANE& core, SCENEDRAWING drawing) {
  if (PAGEIFACE* p = core.pages.load()) p->showscenedrawing(drawing);
}
}  // namespace
void VORTHANE::showfilepage() { drawscene(*this, SCENEDRAW_FILE); }
void VORTHANE::showscenepage() { drawscene(*this, SCENEDRAW_SCENE); }
void VORTHANE::showisolatepage() { drawscene(*this, SCENEDRAW_ISOLATE); }
void VORTHANE::showenablepage() { drawscene(*this, SCENEDRAW_ENABLE); }
void VORTHANE::showcuelist() { drawscene(*this, SCENEDRAW_CUELIST); }
void VORTHANE::shownamepage() { drawscene(*this, SCENEDRAW_NAME); }
void VORTHANE::showmanagepage() { drawscene(*this, SCENEDRAW_MANAGE); }
void VORTHANE::showselectivepage() { drawscene(*this, SCENEDRAW_SELECTIVE); }
