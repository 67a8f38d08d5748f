// xmcc's compile mode (see xmcc_compile.cpp).
#pragma once

// True when the arguments ask for no other xmcc mode.
bool xmcccompilemode(int argc, char** argv);
// Runs the compile mode; returns the exit code (0 success, 1 compile error, 2 usage).
int xmcccompile(int argc, char** argv);
