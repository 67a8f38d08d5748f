// The HUI test windows' maps.
#include "hui/dialogs/huikeymap.h"

// Holds the constant tables behind the HUI test windows' button labels and V-pot ring lamps. A
// label's index in its row is its port, and the key sent is zone x 256 + port, so moving a label
// changes its key: PLAY at index 4 of zone 0x0E is 0x0E04. Ports without a button hold nullptr,
// which a reader has to test before using the label as text.
const HUIKEYZONE huikeyzones[] = {
    {"Keyboard", 0x08, {"CTLCLUTCH", "SHIFTADD", "EDIT MODE", "UNDO", "ALTFNE", "OPTALL", "EDIT TOOL", "SAVE"}},
    {"Window", 0x09, {"MIX", "EDIT", "TRANSPORT", "MEMLOC", "STATUS", "ALTERNATE", nullptr, nullptr}},
    {"Bank", 0x0A, {"<", "<", ">", ">", nullptr, nullptr, nullptr, nullptr}},
    {"Assign", 0x0B, {"OUTPUT", "INPUT", "PAN", "SEND E", "SEND D", "SEND C", "SEND B", "SEND A"}},
    {"Assign 2", 0x0C, {"ASSIGN", "DEFAULT", "SUSPEND", "SHIFT", "MUTE", "BYPASS", "RECOFF", nullptr}},
    {"Cursor", 0x0D, {"\\/", "<", "MODE", ">", "/\\", "SCRUB", "SHUTTLE", nullptr}},
    {"Transport", 0x0E, {"TALK", "<<", ">>", "STOP", "PLAY", "REC", nullptr, nullptr}},
    {"Transport 2", 0x0F, {"|<", ">|", "ONLINE", "LOOP", "CLIKPNCH", nullptr, nullptr, nullptr}},
    {"Punch", 0x10, {"AUDITION", "PRE", "IN", "OUT", "POST", nullptr, nullptr, nullptr}},
    {"Monitor input", 0x11, {"SOURCE3", "SOURCE2", "SOURCE1", "MUTE", "DISCRETE", nullptr, nullptr, nullptr}},
    {"Monitor output", 0x12, {"SPKR 3", "SPKR 2", "SPKR 1", "DIM", "MONO", nullptr, nullptr, nullptr}},
    {"Keypad", 0x13, {"0", "1", "4", "2", "5", ".", "3", "6"}},
    {"Keypad 2", 0x14, {"ENT", "+", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"Keypad 3", 0x15, {"7", "8", "9", "-", "CLR", "=", "/", "*"}},
    {"Time code", 0x16, {nullptr, nullptr, "BEATS", nullptr, nullptr, nullptr, nullptr, nullptr}},
    {"Auto enable", 0x17, {"PLUGIN", "PAN", "FADER", "SNDMUTE", "SEND", "MUTE", nullptr, nullptr}},
    {"Auto mode", 0x18, {"TRIM", "LATCH", "READ", "OFF", "WRITE", "TOUCH", nullptr, nullptr}},
    {"Status", 0x19, {"PHASE", "MONITR", "AUTO", "SUSPEND", "CREATE", "GROUP", nullptr, nullptr}},
    {"Edit", 0x1A, {"PASTE", "CUT", "CAPTURE", "DELETE", "COPY", "SEPARATE", nullptr, nullptr}},
    {"Function", 0x1B, {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"}},
    {"Plug-in", 0x1C, {"INSERT", "ASSIGN", "SELECT", "SELECT", "SELECT", "SELECT", "BYPASS", "COMPARE"}},
};
// Counted here because the header declares the array without a bound, so sizeof works only where
// the initializer is visible.
const int huikeyzonecount = int(sizeof huikeyzones / sizeof huikeyzones[0]);

// Positions 0 and 12 are dark. Mode 0 lights one lamp, mode 1 the arc between middle lamp 5 and
// the position, mode 2 fills up from lamp 0, mode 3 spreads from the middle and is full at
// position 6. Position 3 gives 0x04, 0x3C, 0x07 and 0xF8.
const int huiringmasks[4][13] = {
    {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 0},
    {0, 0x3F, 0x3E, 0x3C, 0x38, 0x30, 0x20, 0x60, 0xE0, 0x1E0, 0x3E0, 0x7E0, 0},
    {0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 0},
    {0, 0x20, 0x70, 0xF8, 0x1FC, 0x3FE, 0x7FF, 0, 0, 0, 0, 0, 0},
};
