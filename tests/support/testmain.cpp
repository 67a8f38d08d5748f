// Main of the test programs that build consoles: installs the object layer as the program
// does before it creates a core, then runs the tests.
#include <gtest/gtest.h>

#include "objects/objectlayer.h"

int main(int argc, char** argv) {
  installobjectlayer();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
