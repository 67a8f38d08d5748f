// The object layer's side of the core's OBJECTLAYER record.
#pragma once

class VORTHANE;

// Fills the core's object-layer record (class table, meter lists, console-state start step,
// base captures, the engine host's console-state operations). The program, and every test or tool program that builds a console, calls
// it once before it creates a core. Idempotent; no locks.
void installobjectlayer();

// The console state's start step: the page reset, the keypad, scene-page and set-page jobs
// installed, ORV/MODIFY element 0 as the recorder keys' mode, the ordinary channels in use
// in one window from 0 of width 240, the mix windows' origin and width (0: 0, 32; 1: 0, 0;
// source UNDO), the automation-select label hidden. Thread that starts the core, after the
// tree is resolved.
void startconsolestate(VORTHANE& core);
