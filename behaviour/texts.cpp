// Bodies of the text objects' own operations: the text, its release and its copy.
#include "objects/texts.h"

AOBJECT_TEXT::~AOBJECT_TEXT() = default;

void AOBJECT_TEXT::freemembers() {
  text.empty();
  AOBJECT::freemembers();
}

void AOBJECT_TEXT::changetext(const char* newtext, CHANGE_SOURCE source) {
  settext(newtext, CHANGE_ORIGIN(2), source);
}

ASTRING AOBJECT_TEXT::gettext() { return text.duplicate(); }
