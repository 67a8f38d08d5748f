// The HUI test windows' key and V-pot maps as data: which HUI key (zone x 256 + port) each
// labelled button of a unit window sends, grouped as the window lays them out, and which
// V-pot controller each V-pot of the unit and extension windows turns.
#pragma once

// One group of keys of a zone: the label of each port (null: no button on that port).
struct HUIKEYZONE {
  const char* title;
  int zone;
  const char* labels[8];
};
// The zones 0x08-0x1C, in the window's order.
extern const HUIKEYZONE huikeyzones[];
extern const int huikeyzonecount;

// The strip key rows: label and port; key = strip x 256 + port, strips 0-7.
struct HUISTRIPKEY {
  const char* label;
  int port;
};
constexpr HUISTRIPKEY huistripkeys[] = {{"SEL", 1}, {"mute", 2}, {"solo", 3}, {"auto", 4},
                                        {"SEL", 5}, {"ins", 6},  {"rec", 7}};

// V-pot controllers of a unit window: the strip V-pots (strip 0-7), then the others.
constexpr int HUISTRIPVPOT0 = 64;
constexpr int huiothervpots[] = {72, 73, 74, 75, 76, 13, 9, 10, 11, 8};
// Extension window rows: the V-pot controllers and note keys of each of its four rows.
constexpr int huiextvpot0[4] = {32, 8, 16, 24};
constexpr int huiextnote0[4] = {32, 40, 48, 56};

// Table sizes: keys 0-8191, V-pot controllers 0-254.
constexpr int HUIKEYS = 8192;
constexpr int HUIVPOTS = 255;

// The lamp masks of a V-pot ring (bit i: lamp i, lamp 0 at the lower left) by mode 0-3 and
// position 0-12.
extern const int huiringmasks[4][13];
