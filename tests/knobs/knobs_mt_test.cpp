// Two threads turning the dim knob: the panel turns XPORT/DIM while a graphic console turns
// XPORT/GRCDIM, which with dim on turns XPORT/DIM the other way. No step and no fraction is
// lost.
#include <gtest/gtest.h>

#include <thread>

#include "tests/knobs/knobsfixture.h"

namespace {

class KNOBSMT : public KNOBTREE {};

TEST_F(KNOBSMT, TwoThreadsTurningTheDimEndAtTheSum) {
  store("XPORT/DIMON", 1);
  AOBJECT* dim = object("XPORT/DIM");
  AOBJECT* grcdim = object("XPORT/GRCDIM");
  constexpr int PANELTURNS = 2000;  // half steps: +1000
  constexpr int GRCTURNS = 500;     // whole steps the other way: -500
  std::thread panel([&] {
    for (int i = 0; i < PANELTURNS; i++) dim->input(1, 0.5, 0.0);
  });
  std::thread grc([&] {
    for (int i = 0; i < GRCTURNS; i++) grcdim->input(1, 1.0, 0.0);
  });
  panel.join();
  grc.join();
  EXPECT_EQ(dim->getvalue(), 50000 + PANELTURNS / 2 - GRCTURNS);
  EXPECT_DOUBLE_EQ(dynamic_cast<AOBJECT_DELTAKNOB*>(dim)->remainder, 0.0);
}

}  // namespace
