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
  // Under the console lock: stores the text (null counts as empty) and tells the bindings
  // (notifyvalue); an unchanged text stores nothing and gives false.
  bool settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // An unshared copy of the text.

  ASTRING gettext() override;

  ASTRING text;  // the object's text, empty at construction
};

class AOBJECT_CHANTITLE : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANTITLE)
  int32_t titlestate = -1;  // behaviour state
};

class AOBJECT_ERRORTEXT : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ERRORTEXT)
};

class AOBJECT_INUSE : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_INUSE)
};

class AOBJECT_MIXDOWN : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MIXDOWN)
};

class AOBJECT_SRCLIST : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SRCLIST)
};

class AOBJECT_TEXTLED : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TEXTLED)
};

class AOBJECT_TEXTVFD : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TEXTVFD)
};
