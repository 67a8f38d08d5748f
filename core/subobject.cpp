// Sub-objects: kind table, construction by kind, copies and clone, and the base bodies of
// the operations. The output routing of the kinds is in subobjout.cpp; binding lives with
// the subsystems.
#include "core/subobject.h"

#include <cstring>
#include <new>
#include <strings.h>
#include <typeinfo>

#include "config/comperr.h"
#include "core/bindview.h"
#include "core/bindengine.h"
#include "core/bindhw.h"
#include "core/aobject.h"

#undef COMPERR_SOURCE
#define COMPERR_SOURCE "hierarchy"

namespace {

// Each instantiation is an ordinary function without arguments, so its address fits a MAKER slot
// and the table below can be a constant indexed by kind.
template <class CLASS>
SUBOBJECT* make() {
  // When memory runs out this gives null instead of throwing; newsubobject hands the null on, and
  // openbinding and clone each turn it into their own compile error.
  return new (std::nothrow) CLASS;
}

using MAKER = SUBOBJECT* (*)();

// The class of each kind, in code order.
constexpr MAKER subobjmakers[SUBOBJKIND_COUNT] = {
    make<SUBOBJECT_VIEW_LINK>,      make<SUBOBJECT_VIEW_CHILDW>,
    make<SUBOBJECT_VIEW_BUTTON>,    make<SUBOBJECT_VIEW_CHANPIC>,
    make<SUBOBJECT_VIEW_TEXT>,      make<SUBOBJECT_VIEW_TEXTX>,
    make<SUBOBJECT_VIEW_LABEL>,     make<SUBOBJECT_VIEW_LABELX>,
    make<SUBOBJECT_VIEW_TEXTUD>,    make<SUBOBJECT_VIEW_SLIDER>,
    make<SUBOBJECT_VIEW_EQ>,        make<SUBOBJECT_VIEW_VU>,
    make<SUBOBJECT_VIEW_SF>,        make<SUBOBJECT_VIEW_EQPIC>,
    make<SUBOBJECT_VIEW_DYNPIC>,    make<SUBOBJECT_VIEW_KNOB>,
    make<SUBOBJECT_HWOUT_INT>,      make<SUBOBJECT_HWOUT_TEXT>,
    make<SUBOBJECT_HWOUT_GP>,       make<SUBOBJECT_HWOUT_GPCHAN>,
    make<SUBOBJECT_HWIN_INT>,       make<SUBOBJECT_HWIN_GP>,
    make<SUBOBJECT_HWIN_GPCHAN>,    make<SUBOBJECT_QUARN>,
    make<SUBOBJECT_QUARN_PLUGIN>,   make<SUBOBJECT_QUARN_PLUGWIN>,
    make<SUBOBJECT_MONITOR>,        make<SUBOBJECT_VIDEO>,
    make<SUBOBJECT_MICPRE>,         make<SUBOBJECT_ENGINE_INT>,
    make<SUBOBJECT_ENGINE_INMAP>,   make<SUBOBJECT_ENGINE_POSTKEY>,
    make<SUBOBJECT_ENGINE_DIRECT>,  make<SUBOBJECT_XORV_OUT>,
    make<SUBOBJECT_XORV_RCOUT>,     make<SUBOBJECT_XORV_TEXTOUT>,
    make<SUBOBJECT_GRC_OUT>,        make<SUBOBJECT_GRC_OUTRPT>,
    make<SUBOBJECT_GRC_INMAP>,      make<SUBOBJECT_XBAY_OUT>,
};

// A block of size bytes (at least 1) holding as much of text as fits and a NUL; null for a
// null text.
char* copybuffer(const char* text, int size) {
  // A size below 1 also gives null, whatever the text, so the copy operations below can treat a
  // null block as "no text, size 0".
  if (text == nullptr || size < 1) return nullptr;
  char* block = newtextbuffer(size);
  // One byte is held back for the NUL, which is there already because newtextbuffer zero-fills.
  // With size 8 and a text of 10 characters, 7 are copied and the eighth byte stays 0. The scan
  // stops at size - 1, so a longer text is cut, not overrun.
  size_t n = strnlen(text, static_cast<size_t>(size) - 1);
  std::memcpy(block, text, n);
  return block;
}

}  // namespace

const char* subobjkeyword(int kind) {
  return kind >= 0 && kind < SUBOBJKIND_COUNT ? subobjkeywords[kind] : "";
}

// Whole keywords are compared, so "VIEW_TEXT" gives 4 and is not taken for "VIEW_TEXTX", which is
// 5. "quarn_plugwin" gives 25 when case is ignored and -1 when it counts.
int findsubobjkind(const char* keyword, bool matchcase) {
  if (keyword == nullptr) return -1;
  for (int kind = 0; kind < SUBOBJKIND_COUNT; kind++) {
    int diff = matchcase ? std::strcmp(keyword, subobjkeywords[kind])
                         : strcasecmp(keyword, subobjkeywords[kind]);
    if (diff == 0) return kind;
  }
  return -1;
}

char* newtext(const char* text) {
  if (text == nullptr) return nullptr;
  // The extra byte is for the terminator. An empty text therefore gives a one-byte block, not
  // null, and stays distinct from an absent one.
  return copybuffer(text, static_cast<int>(std::strlen(text)) + 1);
}

// The closing parentheses zero the block; copybuffer writes no terminator and depends on this.
// Unlike make, this new throws when memory runs out.
char* newtextbuffer(int size) { return new char[size < 1 ? 1 : size](); }

SUBOBJECT* newsubobject(int kind) {
  if (kind < 0 || kind >= SUBOBJKIND_COUNT) return nullptr;
  // The row is picked by code alone, so the maker table must keep the order of SUBOBJKIND; a class
  // in the wrong row would be built under another kind's code.
  SUBOBJECT* made = subobjmakers[kind]();
  if (made) made->kind = kind;
  return made;
}

// ---- SUBOBJECT ----

SUBOBJECT::SUBOBJECT(const SUBOBJECT& source) noexcept
    : kind(source.kind), next(source.next), owner(source.owner), item(source.item) {}

// The copy takes over next and owner as well, so until it is attached it points into the source's
// list. Its queuelink is left alone because that belongs to whichever queue holds this object.
SUBOBJECT& SUBOBJECT::operator=(const SUBOBJECT& source) noexcept {
  kind = source.kind;
  next = source.next;
  owner = source.owner;
  item = source.item;
  return *this;
}

bool SUBOBJECT::bind() { return true; }
void SUBOBJECT::prepare() {}
// An empty body means the kind ignores that notification. A flag change, for example, has an
// effect only in SUBOBJECT_GRC_OUT and the class derived from it.
void SUBOBJECT::deltaout() {}
void SUBOBJECT::touchout(CHANGE_SOURCE) {}
void SUBOBJECT::automodeout(CHANGE_SOURCE) {}
void SUBOBJECT::flagout(CHANGE_SOURCE) {}
void SUBOBJECT::groupout(CHANGE_SOURCE) {}
bool SUBOBJECT::isview() const { return false; }
bool SUBOBJECT::isengine() const { return false; }
int32_t SUBOBJECT::queuedvalue() const { return 0; }

// Works in two steps: newsubobject builds an object from the kind code, then the virtual copyto
// assigns the whole record of the real class. The type test must stay between them, since copyto
// casts its destination without checking.
SUBOBJECT* SUBOBJECT::clone() const {
  SUBOBJECT* copy = newsubobject(kind);
  // The class made for the kind must be this one's: a copy into another class is no copy.
  if (copy != nullptr && typeid(*copy) != typeid(*this)) {
    delete copy;
    copy = nullptr;
  }
  // Reached with null both when nothing was made, as for a kind still at -1, and when the class
  // did not match.
  if (copy == nullptr) throwcomperr(COMPERR_UNDEFINED);
  copyto(copy);
  return copy;
}

void SUBOBJECT::latchowner() {
  // Only the direct engine output hands the latched steps on; any other output handed out
  // in between (a view, a panel, the engine's value output of the same object) must not
  // move them, or the steps latched for the direct output would be overwritten and lost.
  if (owner && kind == SUBOBJ_ENGINE_DIRECT) owner->latchdelta();
}

// ---- View family ----

SUBOBJECT_VIEW::~SUBOBJECT_VIEW() { delete[] format; }

// The format is duplicated because each destructor deletes its own; the two tables are not owned,
// so both bindings point at the same ones.
SUBOBJECT_VIEW::SUBOBJECT_VIEW(const SUBOBJECT_VIEW& source)
    : SUBOBJECT(source),
      view(source.view),
      ifactor(source.ifactor),
      format(newtext(source.format)),
      viewstate(source.viewstate),
      shading(source.shading),
      offset(source.offset),
      factor(source.factor),
      table(source.table),
      table2(source.table2) {}

SUBOBJECT_VIEW& SUBOBJECT_VIEW::operator=(const SUBOBJECT_VIEW& source) {
  if (this == &source) return *this;
  // A hand-written assignment does not call the base's by itself; without this line the copy would
  // keep its old kind, owner and item.
  SUBOBJECT::operator=(source);
  // Copied before the old block is deleted, so if the allocation throws, format still points at a
  // live block.
  char* copied = newtext(source.format);
  delete[] format;
  format = copied;
  view = source.view;
  ifactor = source.ifactor;
  viewstate = source.viewstate;
  shading = source.shading;
  offset = source.offset;
  factor = source.factor;
  table = source.table;
  table2 = source.table2;
  return *this;
}

bool SUBOBJECT_VIEW::isview() const { return true; }
// None of the view kinds overrides this, so all of them are bound through bindview.
bool SUBOBJECT_VIEW::bind() { return bindview(this); }
// Stays in force for the link, child window, up/down text, slider, EQ and knob kinds, which have
// no show of their own.
void SUBOBJECT_VIEW::show(bool) {}

// The widget is null until one is assigned, and a clone starts without one, so a call before that
// does nothing.
void SUBOBJECT_VIEW_BUTTON::show(bool visible) {
  if (widget) widget->show(visible);
}
void SUBOBJECT_VIEW_CHANPIC::show(bool visible) {
  if (widget) widget->show(visible);
}
void SUBOBJECT_VIEWTEXTLIKE::show(bool visible) {
  if (widget) widget->show(visible);
}
// Independent of islabel: TEXT answers no to both, TEXTX is only extended, LABEL only a label, and
// LABELX is both, since it inherits islabel from LABEL.
bool SUBOBJECT_VIEWTEXTLIKE::isextended() const { return false; }
bool SUBOBJECT_VIEWTEXTLIKE::islabel() const { return false; }

void SUBOBJECT_VIEW_TEXT::prepare() { repaint = 1; }
bool SUBOBJECT_VIEW_TEXTX::isextended() const { return true; }

SUBOBJECT_VIEW_LABEL::~SUBOBJECT_VIEW_LABEL() { delete[] label; }

// The block is copied at its full capacity, not cut to the text's length. A label "MIC" with
// labelsize 32 gets a new 32-byte block, so a later text of up to 31 characters still fits;
// newtext would leave room for 3.
SUBOBJECT_VIEW_LABEL::SUBOBJECT_VIEW_LABEL(const SUBOBJECT_VIEW_LABEL& source)
    : SUBOBJECT_VIEWTEXTLIKE(source),
      labelsize(source.label ? source.labelsize : 0),
      label(copybuffer(source.label, source.labelsize)) {}

SUBOBJECT_VIEW_LABEL& SUBOBJECT_VIEW_LABEL::operator=(const SUBOBJECT_VIEW_LABEL& source) {
  if (this == &source) return *this;
  // Brings over the view fields, format and repaint, while the widget stays this label's own,
  // because assigning one OWNEDWIDGET to another changes nothing.
  SUBOBJECT_VIEWTEXTLIKE::operator=(source);
  char* copied = copybuffer(source.label, source.labelsize);
  delete[] label;
  label = copied;
  // Taken from the block actually made, so a null label goes with size 0.
  labelsize = copied ? source.labelsize : 0;
  return *this;
}

bool SUBOBJECT_VIEW_LABEL::islabel() const { return true; }
bool SUBOBJECT_VIEW_LABELX::isextended() const { return true; }

void SUBOBJECT_VIEW_VU::show(bool visible) {
  if (widget) widget->show(visible);
}
void SUBOBJECT_VIEW_SF::show(bool visible) {
  if (widget) widget->show(visible);
}
void SUBOBJECT_VIEW_EQPIC::show(bool visible) {
  if (widget) widget->show(visible);
}
void SUBOBJECT_VIEW_DYNPIC::show(bool visible) {
  if (widget) widget->show(visible);
}

// ---- Panel kinds ----

SUBOBJECT_HWOUT_TEXT::~SUBOBJECT_HWOUT_TEXT() { delete[] text; }

// As with the labels, text keeps its whole capacity in the copy, and a source without text gives
// size 0.
SUBOBJECT_HWOUT_TEXT::SUBOBJECT_HWOUT_TEXT(const SUBOBJECT_HWOUT_TEXT& source)
    : SUBOBJECT_HWARE(source),
      p1(source.p1),
      attribute(source.attribute),
      textsize(source.text ? source.textsize : 0),
      text(copybuffer(source.text, source.textsize)) {}

SUBOBJECT_HWOUT_TEXT& SUBOBJECT_HWOUT_TEXT::operator=(const SUBOBJECT_HWOUT_TEXT& source) {
  if (this == &source) return *this;
  SUBOBJECT_HWARE::operator=(source);
  // The new block is made before the old one is freed, so a failed allocation leaves text and
  // textsize as a matching pair.
  char* copied = copybuffer(source.text, source.textsize);
  delete[] text;
  text = copied;
  textsize = copied ? source.textsize : 0;
  p1 = source.p1;
  attribute = source.attribute;
  return *this;
}

// ---- Engine family ----

bool SUBOBJECT_ENGINE::isengine() const { return true; }

// ---- Down-casts ----

SUBOBJECT_VIEW* toview(SUBOBJECT* binding) { return dynamic_cast<SUBOBJECT_VIEW*>(binding); }
// Goes by class, not by keyword: the QUARN kinds pass, but SUBOBJECT_ENGINE_INMAP and
// SUBOBJECT_ENGINE_POSTKEY derive straight from SUBOBJECT and give null, just as their isengine
// answers false.
SUBOBJECT_ENGINE* toengine(SUBOBJECT* binding) { return dynamic_cast<SUBOBJECT_ENGINE*>(binding); }
SUBOBJECT_ENGINE_POSTKEY* topostkey(SUBOBJECT* binding) {
  return dynamic_cast<SUBOBJECT_ENGINE_POSTKEY*>(binding);
}

// ---- Binds of the panel, GPIO, engine, device and link kinds ----

bool SUBOBJECT_HWOUT_INT::bind() { return bindhwoutint(*this); }
bool SUBOBJECT_HWOUT_TEXT::bind() { return bindhwouttext(*this); }
bool SUBOBJECT_HWOUT_GP::bind() { return bindhwoutgp(*this); }
bool SUBOBJECT_HWOUT_GPCHAN::bind() { return bindhwoutgpchan(*this); }
bool SUBOBJECT_HWIN_INT::bind() { return bindhwinint(*this); }
bool SUBOBJECT_HWIN_GP::bind() { return bindhwingp(*this); }
bool SUBOBJECT_HWIN_GPCHAN::bind() { return bindhwingpchan(*this); }
// Also binds SUBOBJECT_QUARN_PLUGWIN, which has no bind of its own.
bool SUBOBJECT_QUARN::bind() { return bindquarn(*this); }
bool SUBOBJECT_QUARN_PLUGIN::bind() { return bindquarnplugin(*this); }
bool SUBOBJECT_MONITOR::bind() { return bindmonitor(*this); }
bool SUBOBJECT_VIDEO::bind() { return bindvideo(*this); }
bool SUBOBJECT_MICPRE::bind() { return bindmicpre(*this); }
// SUBOBJECT_ENGINE_DIRECT inherits this bind, so a change to bindengineint affects both kinds.
bool SUBOBJECT_ENGINE_INT::bind() { return bindengineint(*this); }
bool SUBOBJECT_ENGINE_INMAP::bind() { return bindengineinmap(*this); }
bool SUBOBJECT_ENGINE_POSTKEY::bind() { return bindenginepostkey(*this); }
// Serves SUBOBJECT_XORV_RCOUT too, which differs only in its valueout.
bool SUBOBJECT_XORV_OUT::bind() { return bindxorvout(*this); }
bool SUBOBJECT_XORV_TEXTOUT::bind() { return bindxorvtextout(*this); }
// The repeating output SUBOBJECT_GRC_OUTRPT is bound here as well.
bool SUBOBJECT_GRC_OUT::bind() { return bindgrcout(*this); }
bool SUBOBJECT_GRC_INMAP::bind() { return bindgrcinmap(*this); }
bool SUBOBJECT_XBAY_OUT::bind() { return bindxbayout(*this); }
