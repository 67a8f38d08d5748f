// Main of the test programs that build consoles: draws with the build's own fonts and installs
// the object layer as the program does before it creates a core, then runs the tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "objects/objectlayer.h"

int main(int argc, char** argv) {
  // The reviewed pictures are drawn with the build's font configuration (the DejaVu faces
  // only), whatever fonts the machine or the caller's environment would give. Set before
  // anything makes a font: the font library reads it once.
  ::setenv("FONTCONFIG_FILE", KVX_FONTCONFIG_FILE, 1);
  installobjectlayer();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
