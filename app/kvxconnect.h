// The facade between the console program's shell and its core: it creates the core object
// and forwards each operation to it. Main window's thread; the define and compile operations
// run before setready and may throw PROTOCOMPERR.
#pragma once

#include "core/vorthane.h"

class KVXCONNECT {
 public:
  // Creates the core and makes it `thecore`.
  KVXCONNECT();
  // Deletes the core when shutdown has not (its threads are stopped first).
  ~KVXCONNECT();
  KVXCONNECT(const KVXCONNECT&) = delete;
  KVXCONNECT& operator=(const KVXCONNECT&) = delete;

  VORTHANE* core() { return thecore_; }

  // ---- Predefined configuration symbols (after the core's init, before the compile) ----
  // "VERSION_<code>" 0, "VERSION_ALLTLM" 0, "VERSION_ALLHUI" 0, "ENGVERSION" the version.
  void defineversion(const char* enginecode, int version);
  // "CONSOLEMODEL_<size>" 0, "NORVCHANS", "NORVLAYERS", "VFDOFFSET"; then by the working
  // configuration's extension-bay layout "ZEMBOEXT_L" (1, 3, 5), "ZEMBOEXT_R" (2, 4) or
  // "ZEMBOEXT_2" (6), and "ZEMBOSERIES" for a Zembo console, each 0.
  void definemodel(const char* size, int orvchans, int orvlayers, int vfdoffset);
  // "MONENGINE_<name>", "VIDPLAY_<name>", "MICPREENG_<name>", each 0.
  void definemonitor(const char* name);
  void definevideo(const char* name);
  void definemicpre(const char* name);
  // "POSTPANELKEYSET" and "SKINVERSION" with the number.
  void definekeyset(int keyset);
  void defineskin(int skin);

  // ---- Compile and start ----
  void compilefile(const char* name) { thecore_->compilefile(name); }
  void starthierarchy() { thecore_->start(); }
  void setready(bool ready) { thecore_->running = ready ? 1 : 0; }

  // Stops every thread, then deletes the core; true when every thread ended (the core is
  // kept otherwise, so no thread runs on a deleted core). A second call does nothing.
  bool shutdown();

 private:
  VORTHANE* thecore_ = nullptr;
};
