/*
 * Pins the start values of the shared configuration and option objects, so that a changed default
 * shows up as a failing test. The tests read the globals directly and set nothing up, so they hold
 * only while no earlier test in the same process has left one of them changed. Nothing here writes
 * to them.
 */
#include "foundation/records.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <string>

namespace {

TEST(Records, WorkingConfigurationStartsWithTheRunningValues) {
  // Both objects must start out equal. A failure message shows the field and its value but not
  // which of the two objects it came from.
  for (const CONFIGVALUES* v : {&workingconfig, &editedconfig}) {
    // Without a parameter file, mic-preamp messages go to the broadcast address...
    in_addr a{htonl(v->micpreaddr)};
    // htonl puts the value into the network order that inet_ntoa reads. The text lives in
    // inet_ntoa's static buffer, so it is compared before another call can overwrite it.
    EXPECT_STREQ(inet_ntoa(a), "255.255.255.255");
    // ...and the monitor controller opens on COM1.
    char port[16];
    snprintf(port, sizeof port, "COM%d", v->monitorport);
    EXPECT_STREQ(port, "COM1");
    EXPECT_EQ(v->videostart, -1);
    EXPECT_EQ(v->recorderlayers, 3);
    EXPECT_EQ(v->postpanel, 1);
    EXPECT_TRUE(v->comment.isempty());
    EXPECT_EQ(v->enginefilekind, 0);
    EXPECT_EQ(v->zembo, 0);
    EXPECT_EQ(v->groupnotify, 0);
  }
}

TEST(Records, ConsoleOptionsStartValues) {
  const CONSOLEOPTIONS& o = consoleoptions;
  struct ROW {
    const char* what;
    long value, start;
  } const rows[] = {
      {"Hide mouse cursor", o.hidecursor, 0},
      {"Rewind / Fast Forward using Shuttle", o.shuttlewind, 1},
      {"Single-shot group recall", o.singleshotgroup, 1},
      {"Showcode: disable close-up pages", o.nocloseups, 1},
      {"DAW follows active channel", o.dawfollows, 1},
      {"Recall MonORV view with ergonomic spread", o.ergospread, 1},
      {"Lock work channels to first HUI device", o.lockworkhui, 0},
      {"Auto-control plugin window visibility", o.autopluginwindow, 1},
      {"engine IP address", long(o.engineip), 0},
      {"Meter drop time", o.meterdrop, 8},
      {"Peak2 hold time", o.peak2hold, 20},
      {"Engine activity timeout", o.engineactivity, 6},
      {"Channel name position", o.namepos, 24},
      {"Display brightness %", o.brightness, 100},
      {"Channel bank size", o.banksize, 2},
      {"Disk free space warning threshold", o.diskwarn, 10},
      {"Locator hold time", o.locatorhold, 10},
      {"Talk/Slate hold time", o.talkhold, 5},
      {"LED meters red position", o.meterred, 52},
      {"LED meters yellow position", o.meteryellow, 28},
      {"HUI delay factor", o.huidelay, 100},
      {"mix pictures", o.mixpix, 1},
      {"engine state", o.enginestate, 1},
      {"Peak1 hold time", o.peak1hold, 0},
      {"Debug: unchecked engine access", o.uncheckedengine, 0},
      {"EQ-window toggle", o.eqwindows, 0},
  };
  // EXPECT rather than ASSERT lets one run report each row that differs, with its label.
  for (const ROW& r : rows) EXPECT_EQ(r.value, r.start) << r.what;
}

// The second check makes a fresh object, so the 4 has to come from the type itself and not from
// code that fills in the global.
TEST(Records, ZemboTimometerDecaysOverFourSeconds) {
  EXPECT_EQ(consoleoptions.tmtrdecay, 4u);
  EXPECT_EQ(CONSOLEOPTIONS{}.tmtrdecay, 4u);
}

TEST(Records, ViewsFileNameStartsEmpty) { EXPECT_TRUE(viewsinifile.isempty()); }

}  // namespace
