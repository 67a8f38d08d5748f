// The core's page operations: each calls the installed page layer, or does nothing.
#include "core/pageiface.h"

#include "core/vorthane.h"

namespace {

// The acquire load pairs with the exchange in installpages, so a thread that sees a new layer also
// sees it fully built. fn runs before onpages returns, which lets the callers' lambdas capture
// their arguments by reference.
template <class FN>
void onpages(const VORTHANE& core, FN fn) {
  if (PAGEIFACE* p = core.pages.load(std::memory_order_acquire)) fn(*p);
}

}  // namespace

void VORTHANE::installpages(PAGEIFACE* layer) {
  // The core owns the layer, which must come from new: the exchange publishes the new one before
  // the old one is deleted. Null uninstalls, and deleting a null old pointer does nothing.
  delete pages.exchange(layer, std::memory_order_acq_rel);
}

void VORTHANE::showpage(int type) { onpages(*this, [&](PAGEIFACE& p) { p.showpage(type); }); }
void VORTHANE::pagecommand(char c) { onpages(*this, [&](PAGEIFACE& p) { p.pagecommand(c); }); }
void VORTHANE::holdpageview(int type, bool show) {
  onpages(*this, [&](PAGEIFACE& p) { p.holdpageview(type, show); });
}
void VORTHANE::resetsyspage() { onpages(*this, [](PAGEIFACE& p) { p.resetsyspage(); }); }
void VORTHANE::showerrorpage() { onpages(*this, [](PAGEIFACE& p) { p.showerrorpage(); }); }
void VORTHANE::showinfopage() { onpages(*this, [](PAGEIFACE& p) { p.showinfopage(); }); }
void VORTHANE::showmixformat() { onpages(*this, [](PAGEIFACE& p) { p.showmixformat(); }); }
void VORTHANE::showauxformat() { onpages(*this, [](PAGEIFACE& p) { p.showauxformat(); }); }
void VORTHANE::showmicpage(bool reset) {
  onpages(*this, [&](PAGEIFACE& p) { p.showmicpage(reset); });
}
void VORTHANE::showinsertpage() { onpages(*this, [](PAGEIFACE& p) { p.showinsertpage(); }); }
void VORTHANE::showparampage() { onpages(*this, [](PAGEIFACE& p) { p.showparampage(); }); }
void VORTHANE::showpluginlist() { onpages(*this, [](PAGEIFACE& p) { p.showpluginlist(); }); }
void VORTHANE::showmachinepage() { onpages(*this, [](PAGEIFACE& p) { p.showmachinepage(); }); }
void VORTHANE::buildorvmap() { onpages(*this, [](PAGEIFACE& p) { p.buildorvmap(); }); }

void VORTHANE::setorvmap(std::shared_ptr<const ORVMAP> map) {
  SCOPEDLOCK hold(orvmaplock);
  // Swapping leaves the old map in the parameter, which outlives hold, so freeing it never
  // lengthens the lock.
  orvmap.swap(map);
  // The old map goes when its last reader lets it go (here, after the lock, when none has it).
}

std::shared_ptr<const ORVMAP> VORTHANE::getorvmap() const {
  SCOPEDLOCK hold(orvmaplock);
  // The copy is made before hold is released, so the caller's reference keeps this map alive
  // through a later setorvmap.
  return orvmap;
}
