// The object layer's side of the core's OBJECTLAYER record.
#pragma once

class VORTHANE;

// Fills the core's object-layer record (class table, meter lists, console-state start step,
// base captures). The program, and every test or tool program that builds a console, calls
// it once before it creates a core. Idempotent; no locks.
void installobjectlayer();

// The console state's start step: the mix windows' origin and width, the automation-select
// label hidden. Thread that starts the core, after the tree is resolved.
void startconsolestate(VORTHANE& core);
