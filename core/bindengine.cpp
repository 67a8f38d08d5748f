// Binding of the plug-in host, device, engine, conversion and link sub-objects, and the
// mic/pre engine paths.
#include "core/bindengine.h"

#include <string>

#include "config/comperr.h"
#include "config/treeitem.h"
#include "core/addressing.h"
#include "core/bindhw.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/checkedformat.h"
#include "core/aobject.h"

#undef COMPERR_SOURCE
#define COMPERR_SOURCE "hierarchy"

namespace {

// Longest converted id of one level of a mic/pre path.
constexpr size_t PATHLEVEL_MAX = 1021;

// The QUARN rule for "cond": read only when the owner or an ancestor below the root has an
// instance index other than 0.
bool quarnconditionfails(const SUBOBJECT& binding) {
  const AOBJECT* o = binding.owner;
  while (o != nullptr && o->parent != nullptr && o->index == 0) o = o->parent;
  if (o == nullptr || o->parent == nullptr) return false;  // reached the root
  return bindconditionfails(binding);
}

// "id" as a text (empty when absent).
ASTRING idof(const SUBOBJECT& binding) {
  const char* id = bindtext(binding, ATTR_ID);
  return ASTRING(id ? id : "");
}

}  // namespace

// ---- Mic/pre paths ----

ASTRING enginepath(TREEITEM* item, int type) {
  std::string engine;
  std::string plain;
  item->pathtype = type;
  for (TREEITEM* level = item; level != nullptr; level = level->parent) {
    const char* id = level->text(ATTR_ID);
    if (id == nullptr) continue;
    const bool last = id[0] == ':';
    if (last) id++;
    plain = plain.empty() ? std::string(id) : std::string(id) + "/" + plain;
    std::string converted;
    for (const char* p = id; *p != '\0'; p++) {
      const std::string piece = *p == '$' ? std::string("/%d") : std::string(1, *p);
      if (converted.size() + piece.size() > PATHLEVEL_MAX) break;
      converted += piece;
    }
    engine = "/" + converted + engine;
    if (last) break;
  }
  if (thecore != nullptr) {
    thecore->micprepaths[ASTRING(plain.c_str())] = MICPREPATH{item};
    AOBJECT* channel = owningchannel(thecore->getobject(type));
    item->pathchantype = channel != nullptr ? channel->chantype() : CHANTYPE_NONE;
  } else {
    item->pathchantype = CHANTYPE_NONE;
  }
  return ASTRING(("/GXSB" + engine).c_str());
}

bool fillmicprepath(char* out, size_t size, const char* path, int channel) {
  return checkedformat(out, size, path, {channel});
}

bool fillgrcid(char* out, size_t size, const SUBOBJECT_GRC_OUT& binding) {
  return checkedformat(out, size, binding.id, {binding.p1, binding.p2, binding.p3});
}

// ---- Plug-in host ----

bool bindquarn(SUBOBJECT_QUARN& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (quarnconditionfails(binding)) return false;
  binding.table = bindtable(binding, ATTR_TABLE);
  binding.table2 = bindtable(binding, ATTR_TABLE2);
  if (const char* format = bindtext(binding, ATTR_FORMAT)) binding.format = format;
  binding.offset = binddouble(binding, ATTR_OFFSET);
  binding.factor = binddouble(binding, ATTR_FACTOR);
  binding.type = bindint(binding, ATTR_TYPE);
  return true;
}

bool bindquarnplugin(SUBOBJECT_QUARN_PLUGIN& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  const char* option = bindtext(binding, ATTR_OPTION);
  if (option != nullptr && option[0] == 'V') binding.vflag = 1;
  if (option != nullptr && option[0] == 'R') {
    binding.vflag = 1;
    binding.rflag = 1;
  }
  binding.offset = binddouble(binding, ATTR_OFFSET);
  binding.factor = binddouble(binding, ATTR_FACTOR);
  return true;
}

// ---- Devices ----

bool bindmonitor(SUBOBJECT_MONITOR& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  binding.table = bindtable(binding, ATTR_TABLE);
  if (const char* format = bindtext(binding, ATTR_FORMAT)) binding.format = format;
  binding.p1 = bindint(binding, ATTR_P1);
  binding.p2 = bindint(binding, ATTR_P2);
  return true;
}

bool bindvideo(SUBOBJECT_VIDEO& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  binding.p1 = bindint(binding, ATTR_P1);
  return true;
}

bool bindmicpre(SUBOBJECT_MICPRE& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  binding.p1 = bindint(binding, ATTR_P1);
  if (bindhas(binding, ATTR_P2)) binding.p2 = bindint(binding, ATTR_P2);
  if (binding.item != nullptr) {
    binding.path = enginepath(binding.item, binding.owner ? binding.owner->type : 0);
  }
  if (bindhas(binding, ATTR_OFFSET)) binding.offset = binddouble(binding, ATTR_OFFSET);
  if (bindhas(binding, ATTR_FACTOR)) binding.factor = binddouble(binding, ATTR_FACTOR);
  return true;
}

// ---- Engine ----

bool bindengineint(SUBOBJECT_ENGINE_INT& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  // An unsigned 16-bit number: "addr" 65537 is function 1, 40000 stays 40000.
  binding.function = static_cast<uint16_t>(bindint(binding, ATTR_ADDR));
  if (const char* format = bindtext(binding, ATTR_FORMAT)) binding.format = format;
  binding.p1 = bindint(binding, ATTR_P1);
  binding.p2 = bindint(binding, ATTR_P2);
  binding.p3 = bindint(binding, ATTR_P3);
  binding.p4 = bindint(binding, ATTR_P4);
  binding.table = bindtable(binding, ATTR_TABLE);
  binding.table2 = binding.table;
  return true;
}

bool bindenginepostkey(SUBOBJECT_ENGINE_POSTKEY& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  binding.addr = bindint(binding, ATTR_ADDR);
  binding.p1 = bindint(binding, ATTR_P1);
  return true;
}

bool bindengineinmap(SUBOBJECT_ENGINE_INMAP& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  binding.offset = binddouble(binding, ATTR_OFFSET);
  binding.factor = binddouble(binding, ATTR_FACTOR);
  binding.table = bindtable(binding, ATTR_TABLE);
  if (const char* id = bindtext(binding, ATTR_ID)) binding.letter = static_cast<uint8_t>(id[0]);
  return true;
}

bool bindgrcinmap(SUBOBJECT_GRC_INMAP& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  binding.offset = binddouble(binding, ATTR_OFFSET);
  binding.factor = binddouble(binding, ATTR_FACTOR);
  binding.table = bindtable(binding, ATTR_TABLE);
  if (const char* id = bindtext(binding, ATTR_ID)) binding.letter = static_cast<uint8_t>(id[0]);
  return true;
}

// ---- Recorder display, graphic console and extension bay ----

// The fields a recorder-display or graphic-console output binding takes from its item: the
// id, "p1" to "p3", "offset", "factor" and "table", each only when the item has it.
template <class OUTBINDING>
void bindoutfields(OUTBINDING& binding) {
  binding.id = idof(binding);
  if (bindhas(binding, ATTR_P1)) binding.p1 = bindint(binding, ATTR_P1);
  if (bindhas(binding, ATTR_P2)) binding.p2 = bindint(binding, ATTR_P2);
  if (bindhas(binding, ATTR_P3)) binding.p3 = bindint(binding, ATTR_P3);
  if (bindhas(binding, ATTR_OFFSET)) binding.offset = binddouble(binding, ATTR_OFFSET);
  if (bindhas(binding, ATTR_FACTOR)) binding.factor = binddouble(binding, ATTR_FACTOR);
  if (bindtext(binding, ATTR_TABLE) != nullptr) binding.table = bindtable(binding, ATTR_TABLE);
}

bool bindxorvout(SUBOBJECT_XORV_OUT& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  bindoutfields(binding);
  return true;
}

bool bindxorvtextout(SUBOBJECT_XORV_TEXTOUT& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  binding.id = idof(binding);
  if (bindhas(binding, ATTR_P1)) binding.p1 = bindint(binding, ATTR_P1);
  if (bindhas(binding, ATTR_P2)) binding.p2 = bindint(binding, ATTR_P2);
  return true;
}

bool bindgrcout(SUBOBJECT_GRC_OUT& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  bindoutfields(binding);
  return true;
}

bool bindxbayout(SUBOBJECT_XBAY_OUT& binding) {
  if (binding.item == nullptr) return true;  // nothing configured to bind
  if (bindconditionfails(binding)) return false;
  binding.id = idof(binding);
  binding.p1expr = binding.item ? binding.item->expression(ATTR_P1) : nullptr;
  return true;
}
