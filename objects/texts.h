// Text objects: an own text, which the knobs and encoders derive from too; the channel
// title, error, in-use, mixdown, lamp and display texts, the source list and the plain
// string. Construction, threads and locks as in objects/classbase.h.
#pragma once

#include "objects/classbase.h"

class AOBJECT_STRING : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_STRING)
};

class AOBJECT_TEXT : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TEXT)
  ~AOBJECT_TEXT() override;
  // Releases the text, then the members and bindings.
  void freemembers() override;
  // settext(text, origin 2, source).
  void changetext(const char* text, CHANGE_SOURCE source) override;
  // Under the console lock: stores the text (null counts as empty), redraws every view
  // binding with the source (no prepare step) and, for SELECT/AUXSEND[s]/DEST, the views of
  // SELECT/AUXSEND[s]/ON too; sends the text to the recorder text outputs and the
  // graphic-console outputs (XORV_TEXTOUT, GRC_OUT). All of it also for an unchanged text.
  // True.
  bool settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // An unshared copy of the text.

  ASTRING gettext() override;

  ASTRING text;  // the object's text, empty at construction
};

// A channel title (MIX/CHAN/CURRENT and its BUS, AUX, MASTER twins), and the titles shown
// elsewhere (ORV/CHAN/NAME, SELECT/CURRENT).
class AOBJECT_CHANTITLE : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANTITLE)
  // The bindings by the title's rules (titlenotifyrules: its engine bindings hear changes
  // of every source but COPY and EXTERN).
  void notifyvalue(CHANGE_SOURCE source) override;
  // Under the console lock. An unchanged text does nothing. A channel's title is stored
  // (its own bindings are not told) and spread: an engine title to the titles of the
  // channels of the other faders of its fader's group (while that group follows the
  // engine; source GROUP), the recorder strips' NAME, the work strips' PICTURE (value
  // re-applied, then the text), the post-panel displays that show the channel, SELECT/
  // CURRENT while the channel is selected. A title elsewhere is stored, its views redrawn
  // and its bindings told. True.
  bool settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  int32_t titlestate = -1;  // behaviour state
};

// SYSPAGE/ENGVERSION: the engine's version-conflict text.
class AOBJECT_ERRORTEXT : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ERRORTEXT)
  // settext with an origin of hop count 2; from the engine or a remote link a text sets
  // the console error of code 10 (one entry) and an empty text clears it.
  void changetext(const char* text, CHANGE_SOURCE source) override;
};

// A channel's in-use state (MIX/CHAN/INUSE and twins; WORK/CHAN/INUSE and SELECT/INUSE show
// it): 1 while the mixing engine has the channel.
class AOBJECT_INUSE : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_INUSE)
  // Under the console lock the base setter; for a channel's member: bit 0 of each
  // recorder strip's SELXLED (bit 1 kept), the recorder strips' group lamps, the work
  // strips' PICTURE (re-applied) and INUSE, SELECT/INUSE while the channel is selected.
  // True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_MIXDOWN : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MIXDOWN)
};

// MIX/SRCLIST: the mic sources, items separated by ";".
class AOBJECT_SRCLIST : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SRCLIST)
  // AOBJECT_TEXT's settext; then with n items (srclistcount) every ordinary channel's
  // MIX/CHAN/MIC/SRCIND gets range n, and n - 1 when it stood at n or more. True.
  bool settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// WORK/CHAN/PICTURE: the work strip's strip text.
class AOBJECT_TEXTLED : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TEXTLED)
  // The base setter, then its strip's text rebuilt. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// POSTPANEL/GROUP0[j]/VFD: the text of post-panel display j, up to four lines.
class AOBJECT_TEXTVFD : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TEXTVFD)
  // Under the console lock the text is stored; while the post-panel window shows work
  // strips, its lines (at most four, of the first 1023 characters) go to the four hardware
  // text lines of the PICTURE of work strip (first strip + j), forced. True.
  bool settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// The number of items of a source list: from the start, while text remains, one item,
// then past the next ";" (the end when there is none) and the white space after it.
int srclistcount(const char* text);
// The lines of a display text: at most four, split at new-lines, of its first 1023
// characters; the lines it lacks are empty. Returns the number of lines found (1..4; 0 for
// a null text).
struct VFDLINES {
  char buffer[1024];
  const char* line[4];
};
int splitvfdlines(const char* text, VFDLINES& lines);
