/*
 * Checks that texts reach an installed sink whole and in order, and that installing one returns
 * the sink before it.
 */
#include "platform/debugout.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string got;
void sink(const char* t) { got += t; }
}  // namespace

TEST(Debugout, InstalledSinkReceivesTextsWhole) {
  auto old = plat::setdebugsink(sink);
  plat::debugoutput("one");
  plat::debugoutput("\n");
  // sink appends without looking for null, so a null text must not reach it.
  plat::debugoutput(nullptr);
  EXPECT_EQ(plat::setdebugsink(old), &sink);
  EXPECT_EQ(got, "one\n");
}
