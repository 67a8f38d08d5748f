// The base bodies of the engine interface and the plug-in descriptors.
#include "core/engineiface.h"

#include <cstring>

namespace {

// An owned copy of a text (null gives null), freed with delete[].
char* copytext(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text);
  // The extra byte holds the terminator: "abc" has n = 3 and takes 4 bytes.
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

// ---- ENGINE_IFACE ----

ENGINE_IFACE::~ENGINE_IFACE() = default;
void ENGINE_IFACE::activate() {}
void ENGINE_IFACE::reserved4(int, int, int, int, int) {}
void ENGINE_IFACE::setvalue2(int, const int32_t*, double) {}
const char* ENGINE_IFACE::sendname(int, int) { return "?"; }
int ENGINE_IFACE::lookupindex(int, int, int*) { return -1; }
void ENGINE_IFACE::instantiateplugin(int, int, int, int) {}
void ENGINE_IFACE::resyncplugins() {}
// As a class mask, -1 has all 32 bits set, so the base body rules out no class.
int ENGINE_IFACE::beginaddplugin(int, int, int) { return -1; }
void ENGINE_IFACE::reportinserts(int, int, int) {}
int ENGINE_IFACE::progress() { return 100; }
int ENGINE_IFACE::status() { return 0; }
void ENGINE_IFACE::jog(int, int, int) {}
void ENGINE_IFACE::presskey(int32_t, int32_t, bool) {}
bool ENGINE_IFACE::keyname(int, ASTRING*, int32_t*) { return false; }

// ---- PLUGINPARMDESCR ----

PLUGINPARMDESCR::~PLUGINPARMDESCR() {
  delete[] name;
  delete[] text;
}

void PLUGINPARMDESCR::copyfrom(const PLUGINPARMDESCR& other) {
  // Copying onto itself would free both texts and then read them.
  if (&other == this) return;
  delete[] name;
  delete[] text;
  name = copytext(other.name);
  text = copytext(other.text);
  steps = other.steps;
}

// ---- PLUGINDESCR ----

PLUGINDESCR::~PLUGINDESCR() {
  delete[] name;
  setcount(0);
}

void PLUGINDESCR::settitle(const char* title) {
  // The old name goes first, so title must not point into it.
  delete[] name;
  name = copytext(title);
}

void PLUGINDESCR::setcount(int n) {
  for (int i = 0; i < count; i++) delete params[i];
  delete[] params;
  // Emptied before the size check, so a zero or negative n leaves a valid empty descriptor, which
  // the destructor relies on.
  params = nullptr;
  count = 0;
  if (n <= 0) return;
  // The trailing parentheses null every entry; clone skips null entries and deleting them is
  // harmless.
  params = new PLUGINPARMDESCR*[n]();
  count = n;
}

PLUGINDESCR* PLUGINDESCR::clone() const {
  auto* copy = new PLUGINDESCR;
  copy->name = copytext(name);
  copy->flags = flags;
  copy->classes = classes;
  copy->setcount(count);
  for (int i = 0; params != nullptr && i < copy->count; i++) {
    const PLUGINPARMDESCR* p = params[i];
    // A skipped parameter keeps its place: with count 3 and entry 1 missing, the copy still has
    // count 3 and entry 2 stays at index 2.
    if (p == nullptr || p->kind() != 0) continue;
    auto* q = new PLUGINPARMDESCR_IDENT;
    q->copyfrom(*p);
    copy->params[i] = q;
  }
  // The caller owns the copy, which shares no memory with this descriptor.
  return copy;
}
