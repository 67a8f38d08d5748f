// Strip display texts: the four lines a strip display shows for a channel (name, layer or
// fader level, EQ and dynamics glyphs), the EQ glyph table of the display character set and
// the pan-display mark of the work strips. The CONSOLESTATE operations that write the texts,
// the page predicates and the bank stepping are declared in objects/consolestate.h.
//
// Threads: called with the console lock held by the behaviour, the key handlers and the
// main window timer; nothing here takes a lock of its own.
#pragma once

#include <cstdint>

class AOBJECT;

// Custom glyphs of the display character set: 128 is empty, 129..138 draw EQ curve shapes.
constexpr unsigned char GLYPH_EMPTY = 128;

// The glyph pair (line 2 over line 3) of an EQ band, by its EQTYPE 0..5, for a boost and
// for a cut.
struct EQGLYPHS {
  unsigned char boosttop;
  unsigned char boostbottom;
  unsigned char cuttop;
  unsigned char cutbottom;
};
constexpr int EQGLYPH_TYPES = 6;
extern const EQGLYPHS eqglyphs[EQGLYPH_TYPES];

// The four lines of a strip display; each a NUL-terminated text of at most 31 bytes.
constexpr int STRIPLINE_SIZE = 32;
struct STRIPLINES {
  char line[4][STRIPLINE_SIZE];
};

// Composes the lines for the channel (null: scan, loading or idle texts) shown on the work
// strip (null on the post panel); post selects the post-panel form. False, and the lines
// empty, when post is set and the configuration has the post-panel texts off. May clear the
// strip's pan-display mark once it is older than 2 seconds (the pan is still shown).
bool composestriptext(AOBJECT* chan, AOBJECT* strip, bool post, STRIPLINES& lines);

// The second-line label of a channel type with no INUSE text: "", "Group", "Aux", "Mix",
// "Extra"; the empty text for any other type.
const char* chantypelabel(int type);
// Number of ordinary channels in use: the index of the first MIX/CHAN whose CURRENT text is
// empty (all of them when none is). Reads the tree; 0 without a core.
int namedchannels();

// Pan-display mark of a work strip (AOBJECT_WORKCHAN::panshown and pantime): the pan
// behaviour sets it with the counter value of the moment (ticks, never 0); 0 clears it;
// pandisplay gives the time while the mark is set, else 0. Any other object carries no
// mark. Any thread, no lock.
void setpandisplay(AOBJECT* strip, int64_t ticks);
int64_t pandisplay(AOBJECT* strip);
