// The extension-bay link: its items both ways, the keep-alive and the installed start.
#include "links/extbay.h"

#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/expr.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/checkedformat.h"
#include "foundation/enginekinds.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "platform/netif.h"

namespace {

// Turns changed console values into text items for the bay and turns the bay's items back into
// console input. Outgoing, service pops outputs from the core's queue, xbayitem formats each one
// and send passes it on; incoming, message hands the text to xbayapply, which looks the object up
// by path. The channel offset, fixed at construction, feeds both the path numbers and the
// keep-alive text, so a layout change needs a new link.
constexpr int WORKTYPE = typeofpath("WORK");
constexpr int HKIXPANELTYPE = typeofpath("HKIXPANEL");
constexpr int WORKFADERTYPE = typeofpath("WORK/CHAN/LEVEL");

constexpr size_t OUTTEXT = 512;   // "ACRO:" and the output's text
constexpr size_t ITEMTEXT = 1024;
constexpr size_t INTEXT = 4096;   // the bay's item after "ACRO:"
constexpr uint16_t VARC0 = uint16_t('c') | uint16_t('0') << 8;

// Offsets by layout 0..7.
constexpr int OFFSETS[8] = {0, 0, 0, 0, 8, 20, 0, 0};

}  // namespace

// A layout outside 0 to 7 gives 0 and never indexes the table.
int xbaychanneloffset(int layout) { return layout >= 0 && layout < 8 ? OFFSETS[layout] : 0; }

bool xbayitem(const SUBOBJECT_XBAY_OUT& output, int offset, char* item, size_t size) {
  if (size == 0) return false;
  item[0] = 0;
  AOBJECT* object = output.owner;
  if (object == nullptr) return false;
  char text[OUTTEXT];
  snprintf(text, sizeof text, "ACRO:%s", static_cast<const char*>(output.id));
  char* equals = strchr(text, '=');
  if (equals == nullptr) return false;
  *equals = 0;  // text: "ACRO:" and the path format; after it the value format

  int32_t n = 0;
  if (output.p1expr != nullptr) {
    EXPRARGS args;
    args.clear();
    // The object's own index comes first, then its parents'; ancestors beyond MAXARGS are dropped.
    for (const AOBJECT* o = object; o != nullptr && args.argcount < EXPRARGS::MAXARGS;
         o = o->parent) {
      args.args[args.argcount++] = o->index;
    }
    args.setvar(VARC0, double(offset));
    n = truncatevalue(output.p1expr->evaluate(&args));
  }
  // A negative result lets the expression suppress an instance; without an expression n stays 0
  // and the item is sent.
  if (n < 0) return false;

  const size_t limit = size < ITEMTEXT ? size : ITEMTEXT;
  const char* why = nullptr;
  char path[ITEMTEXT];
  char value[ITEMTEXT];
  if (!checkedformat(path, sizeof path, text, {FORMATARG(int(n))}, &why)) {
    trace("Ext bay format refused (%s): %.256s", why != nullptr ? why : "", text);
    return false;
  }
  if (!checkedformat(value, sizeof value, equals + 1, {FORMATARG(int(object->getvalue()))},
                     &why)) {
    trace("Ext bay format refused (%s): %.256s", why != nullptr ? why : "", equals + 1);
    return false;
  }
  // Path and value may each fill their buffer, so the joined text can exceed the limit; snprintf
  // returns the length it needed, which exposes the cut.
  const int length = snprintf(item, limit, "%s=%s;", path, value);
  if (length < 0 || size_t(length) >= limit) {  // a cut item would reach the bay as another
    trace("Ext bay item too long: %.64s", path);
    item[0] = 0;
    return false;
  }
  return true;
}

void xbayapply(VORTHANE& core, const char* text) {
  if (strncmp(text, "ACRO:", 5) != 0) return;
  char rest[INTEXT];
  snprintf(rest, sizeof rest, "%s", text + 5);
  char* equals = strchr(rest, '=');
  if (equals == nullptr) return;
  // Printed before the '=' is zeroed, so the trace shows the value too.
  debugprint(35, "%.256s", rest);
  *equals = 0;
  AOBJECT* object = core.findpathat(rest, 0);
  if (object == nullptr) return;
  const int32_t value = decimal32(equals + 1);
  if (object->type == WORKFADERTYPE) {
    // The 0.5 makes a truncating conversion round to nearest: 3 scales to 0.73, or 1.23 with the
    // half added.
    object->input(value, 1000.0 / 4095.0, 0.5);
  } else {
    object->input(value, 1.0, 0.0);
  }
}

// ---- EXTBAY ----

EXTBAY::EXTBAY(VORTHANE& owner) : core(owner) {
  offset = xbaychanneloffset(workingconfig.extbaylayout);
  // The link keeps a pointer into the core, so the core must outlive it.
  externalwake = &owner.xbaysendevent;
}

// Halts here because the overrides and the keepalive buffer are gone once the base destructor
// runs.
EXTBAY::~EXTBAY() { halt(); }

bool EXTBAY::send(const char* text) {
  if (!ATCPLINK::send(text)) return false;
  debugprint(36, "%.1024s", text);
  return true;
}

void EXTBAY::onconnect() {
  for (int type : {WORKTYPE, HKIXPANELTYPE}) {
    if (AOBJECT* o = core.getobject(type, 0, 0, 0)) o->resendxbayout();
  }
}

void EXTBAY::service() {
  char item[ITEMTEXT];
  while (SUBOBJECT* s = core.queues.xbayqueue.pop()) {
    auto* output = dynamic_cast<SUBOBJECT_XBAY_OUT*>(s);
    if (output == nullptr) continue;
    // The value is read now, not when the output was queued, so an output put back after a failed
    // send later carries the newer value.
    if (!xbayitem(*output, offset, item, sizeof item)) continue;
    if (!send(item)) {
      // The link went down after this pass saw it connected: the output goes back on the
      // queue, which waits for the reconnect like every output changed while down.
      core.queues.xbayqueue.push(output);
      return;
    }
  }
}

void EXTBAY::message(char* text) { xbayapply(core, text); }

const char* EXTBAY::keepalivetext() {
  char address[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = std::atomic_ref<uint32_t>(core.hostaddress).load(std::memory_order_acquire);
  inet_ntop(AF_INET, &a, address, sizeof address);
  // The precisions bound the text well below 128 bytes; the next call overwrites it.
  snprintf(keepalive, sizeof keepalive, "ACTIVE:E=%.20s,O=%d,I=%.30s;",
           enginecode != nullptr ? enginecode : "", offset, address);
  return keepalive;
}

bool EXTBAY::ready() {
  return core.hierarchyready != 0 &&
         std::atomic_ref<uint8_t>(core.networkready).load(std::memory_order_acquire) != 0;
}

LINKOBJECT* startxbay(VORTHANE& core) {
  auto* bay = new EXTBAY(core);
  bay->setsizes(8192, 100000, 200000);
  // The configured address is in host order, hence the swap.
  const uint32_t address = htonl(workingconfig.extbayaddr);
  if (!bay->start(address, plat::netport(XBAY_PORT), true, 5, 15, "Ext bay")) {
    delete bay;
    return nullptr;
  }
  return bay;
}
