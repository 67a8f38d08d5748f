// Binding of the view sub-objects, the widget factories' hooks and their stand-ins.
#include "core/bindview.h"

#include <cstring>
#include <unordered_set>

#include "config/comperr.h"
#include "config/expr.h"
#include "config/textscanner.h"
#include "config/treeitem.h"
#include "config/valuetable.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/checkedformat.h"
#include "core/aobject.h"

#undef COMPERR_SOURCE
#define COMPERR_SOURCE "hierarchy"

// ---- Stand-in widgets ----

std::vector<int32_t> VIEWRECORD::updates() const {
  // The returned copy is made while the guard is still held, so the caller gets a stable snapshot
  // even if another thread records an update meanwhile.
  std::lock_guard<std::mutex> hold(lock);
  return seen;
}
int VIEWRECORD::visible() const {
  std::lock_guard<std::mutex> hold(lock);
  return shownstate;
}
void VIEWRECORD::recordupdate(int32_t value) {
  std::lock_guard<std::mutex> hold(lock);
  seen.push_back(value);
}
void VIEWRECORD::recordshow(bool shown) {
  std::lock_guard<std::mutex> hold(lock);
  shownstate = shown ? 1 : 0;
}

namespace {

template <class BASE>
class STANDIN_NOSHOW : public BASE, public VIEWRECORD {
 public:
  void update(int32_t value) override { recordupdate(value); }
};

template <class BASE>
class STANDIN_SHOW : public STANDIN_NOSHOW<BASE> {
 public:
  // The base class depends on the template parameter, so the this-> is needed for the compiler to
  // find recordshow.
  void show(bool visible) override { this->recordshow(visible); }
};

class STANDIN_WINDOW : public VIEWWINDOW, public VIEWRECORD {
 public:
  // Keeps the visibility and drops the position; the recorded rectangle stays the one given at
  // creation.
  void move(int32_t, int32_t, bool visible) override { recordshow(visible); }
  void raise(bool) override {}
  void settopmost(bool) override {}
};

class STANDIN_TEXTNC : public VIEWTEXTNC, public VIEWRECORD {
 public:
  void settext(const char* t) override { text = t ? t : ""; }
  void setcolours(const char* c) override { colours = c ? c : ""; }
  void setfont(const char* f) override { font = f ? f : ""; }
};

template <class WIDGET>
WIDGET* standin(const char* factory, int view, const VIEWRECT& rect, const char* id,
                double number) {
  WIDGET* w = new WIDGET;
  w->factory = factory;
  w->view = view;
  w->VIEWRECORD::rect = rect;
  static_cast<VIEWOBJECT*>(w)->rect = rect;
  w->id = id ? id : "";
  w->idnull = id == nullptr;
  w->number = number;
  return w;
}

const VIEWFACTORIES standinfactories{};
const VIEWFACTORIES* installed = &standinfactories;

}  // namespace

const VIEWRECORD* viewrecord(const VIEWOBJECT* widget) {
  return dynamic_cast<const VIEWRECORD*>(widget);
}

const VIEWFACTORIES* setviewfactories(const VIEWFACTORIES* factories) {
  const VIEWFACTORIES* before = installed;
  installed = factories ? factories : &standinfactories;
  return before;
}

// Each factory calls the installed maker, else makes its stand-in.
#define KVX_IDFACTORY(NAME, MEMBER, RESULT, STANDIN)                              \
  RESULT* NAME(int view, const VIEWRECT& rect, const char* id) {                  \
    if (installed->MEMBER) return installed->MEMBER(view, rect, id);              \
    return standin<STANDIN>(#NAME, view, rect, id, 0.0);                          \
  }
KVX_IDFACTORY(createviewbutton, button, VIEWBUTTON, STANDIN_SHOW<VIEWBUTTON>)
KVX_IDFACTORY(createviewchanpic, chanpic, VIEWBUTTON, STANDIN_SHOW<VIEWBUTTON>)
KVX_IDFACTORY(createviewtext, text, VIEWTEXT, STANDIN_SHOW<VIEWTEXT>)
KVX_IDFACTORY(createviewtextbmp, textbmp, VIEWTEXT, STANDIN_SHOW<VIEWTEXT>)
KVX_IDFACTORY(createviewtextud, textud, VIEWTEXT, STANDIN_SHOW<VIEWTEXT>)
KVX_IDFACTORY(createviewsf, sf, VIEWSF, STANDIN_SHOW<VIEWSF>)
KVX_IDFACTORY(createvieweqpic, eqpic, VIEWEQPIC, STANDIN_SHOW<VIEWEQPIC>)
KVX_IDFACTORY(createviewdynpic, dynpic, VIEWDYNPIC, STANDIN_SHOW<VIEWDYNPIC>)
#undef KVX_IDFACTORY

VIEWSLIDER* createviewslider(int view, const VIEWRECT& rect, int32_t range) {
  if (installed->slider) return installed->slider(view, rect, range);
  return standin<STANDIN_NOSHOW<VIEWSLIDER>>("createviewslider", view, rect, nullptr, range);
}
VIEWEQ* createvieweq(int view, const VIEWRECT& rect) {
  if (installed->eq) return installed->eq(view, rect);
  return standin<STANDIN_NOSHOW<VIEWEQ>>("createvieweq", view, rect, nullptr, 0.0);
}
VIEWVU* createviewvu(int view, const VIEWRECT& rect) {
  if (installed->vu) return installed->vu(view, rect);
  return standin<STANDIN_SHOW<VIEWVU>>("createviewvu", view, rect, nullptr, 0.0);
}
VIEWKNOB* createviewknob(int view, const VIEWRECT& rect, double scale) {
  if (installed->knob) return installed->knob(view, rect, scale);
  return standin<STANDIN_NOSHOW<VIEWKNOB>>("createviewknob", view, rect, nullptr, scale);
}

VIEWWINDOW* createviewwindow(const char* title, const VIEWRECT& rect, const char* bitmap,
                             const char* kind, VIEWWINDOW* parent) {
  if (installed->window) return installed->window(title, rect, bitmap, kind, parent);
  // A window belongs to no view's widget list, so -1 is recorded as its view; the title goes into
  // the id field.
  STANDIN_WINDOW* w = standin<STANDIN_WINDOW>("createviewwindow", -1, rect, title, 0.0);
  w->bitmap = bitmap ? bitmap : "";
  w->kindletter = kind ? kind[0] : 0;
  w->parent = parent;
  return w;
}

VIEWTEXTNC* createviewtextbmpnc(VIEWWINDOW* window, int32_t x, int32_t y, int32_t width,
                                int32_t height, const char* bitmap, int32_t message) {
  if (installed->textbmpnc)
    return installed->textbmpnc(window, x, y, width, height, bitmap, message);
  // This factory takes a size while the record holds edges: x 10 and width 50 give left 10 and
  // right 60.
  const VIEWRECT rect{x, y, x + width, y + height};
  STANDIN_TEXTNC* w = standin<STANDIN_TEXTNC>("createviewtextbmpnc", -1, rect, nullptr, 0.0);
  w->bitmap = bitmap ? bitmap : "";
  w->parent = window;
  w->message = message;
  w->text = "?";
  w->colours = "f:ffff00,b:0";
  w->font = "H:20,X:0,Y:6,A:C,F:Arial";
  return w;
}

// Appends at the tail in constant time, so the list keeps the order of creation. The widget must
// not be in a list already: its next pointer is reset here, which would cut off whatever followed
// it.
void appendwidget(VIEWENTRY& entry, VIEWOBJECT* widget) {
  if (widget == nullptr) return;
  widget->entry = &entry;
  widget->nextwidget = nullptr;
  if (entry.lastwidget) {
    entry.lastwidget->nextwidget = widget;
  } else {
    entry.firstwidget = widget;
  }
  entry.lastwidget = widget;
}

// ---- Binding ----

namespace {

constexpr int LINK_IDSIZE = 1024;     // a link's "id" is read into this many characters
constexpr int LINK_PATHSIZE = 2048;   // the formatted path
constexpr int LABEL_TEXTSIZE = 4096;  // a label formatted with "p1"
constexpr int TABLE_NAMESIZE = 1024;  // the table name before '['
constexpr int LABEL_MAXSIZE = 1 << 20;  // largest "C:n" a font may ask for

// Bindings some view link stands for; a dropped binding in here has links to clear.
std::mutex linkedlock;
// Filled by bindlink and emptied by unlinkbinding. The pointers serve as keys and are not
// followed, and a binding that is missing here spares the walk through the whole object tree.
std::unordered_set<const SUBOBJECT*> linkedtargets;

// Tells a given expression from an absent one, which the value alone cannot do. Binders use it
// where a field should keep its preset value when the attribute is missing. Text attributes are
// tested by their pointer instead.
bool present(const SUBOBJECT* b, int slot) {
  return b->item != nullptr && b->item->expression(slot) != nullptr;
}
int32_t attrint(const SUBOBJECT* b, int slot) {
  return b->item ? b->owner->evalint(b->item->expression(slot)) : 0;
}
double attrdouble(const SUBOBJECT* b, int slot) {
  return b->item ? b->owner->evaldouble(b->item->expression(slot)) : 0.0;
}
const char* attrtext(const SUBOBJECT* b, int slot) {
  return b->item ? b->item->text(slot) : nullptr;
}

VIEWRECT rectangle(const SUBOBJECT* b) {
  VIEWRECT r;
  r.left = attrint(b, ATTR_X);
  r.top = attrint(b, ATTR_Y);
  // The edges are added as unsigned numbers because signed overflow is undefined; an oversized
  // width wraps instead. With x 10 and w 100, right becomes 110.
  r.right = static_cast<int32_t>(static_cast<uint32_t>(r.left) +
                                 static_cast<uint32_t>(attrint(b, ATTR_W)));
  r.bottom = static_cast<int32_t>(static_cast<uint32_t>(r.top) +
                                  static_cast<uint32_t>(attrint(b, ATTR_H)));
  return r;
}

// "cond" present and 0.
bool conditionfails(const SUBOBJECT* b) {
  return present(b, ATTR_COND) && attrint(b, ATTR_COND) == 0;
}

// The view base's bind: "factor" as an integer.
void bindbase(SUBOBJECT_VIEW* b) { b->ifactor = attrint(b, ATTR_FACTOR); }

// Makes the widget the binding's own and enters it in its view's widget list.
template <class WIDGET>
void attach(SUBOBJECT_VIEW* b, OWNEDWIDGET<WIDGET>& slot, WIDGET* widget) {
  // The binding takes the widget first, even a null one, so ownership does not depend on the view.
  // A view number outside the table, or a missing core, leaves the widget owned but in no list.
  slot = widget;
  if (widget == nullptr) return;
  widget->binding = b;
  if (thecore != nullptr && b->view >= 0 && b->view < thecore->viewcount) {
    appendwidget(thecore->viewtable[b->view], widget);
  }
}

// Resolves "path format:kind" to a sub-object. With p1 = 3 and p2 = 5, an id of "a%db%d:k" looks
// up the object at path "a3b5" and takes its first sub-object of kind "k" whose condition holds. A
// malformed id or a target that cannot be found throws; false is returned just for the link's own
// failing condition.
bool bindlink(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEW_LINK*>(base);
  bindbase(b);
  if (conditionfails(b)) return false;
  const int32_t a = attrint(b, ATTR_P1);
  const int32_t c = attrint(b, ATTR_P2);
  char id[LINK_IDSIZE];
  const char* text = attrtext(b, ATTR_ID);
  safecopy(id, text ? text : "", sizeof id);
  char* colon = std::strchr(id, ':');
  // The first colon is the separator. It is overwritten with a terminator so that the part before
  // it can serve as the format, while colon + 1 still points at the kind name.
  if (colon == nullptr) throwcomperr(COMPERR_SYNTAX);
  *colon = 0;
  char path[LINK_PATHSIZE];
  // A format that does not take exactly two integers is refused: formatted anyway it would read
  // arguments that were never passed.
  if (!checkedformat(path, sizeof path, id, {a, c})) throwcomperr(COMPERR_ILLEGALVALUE);
  AOBJECT* target = thecore ? thecore->findpath(path) : nullptr;
  if (target == nullptr) throwcomperr(COMPERR_UNDEFINED);
  const int kind = findsubobjkind(colon + 1, true);
  if (kind < 0) throwcomperr(COMPERR_UNDEFINED);
  // List order decides between several candidates of one kind. Those whose condition is 0 are
  // passed over, so alternatives with opposite conditions can stand side by side and the link
  // lands on the active one.
  for (SUBOBJECT* s = target->subobjects; s != nullptr; s = s->next) {
    if (s->kind != kind) continue;
    // The candidate's condition is read in the index context of the link's owner.
    if (present(s, ATTR_COND) && b->owner->evalint(s->item->expression(ATTR_COND)) == 0) continue;
    b->linked = s;
    // Registering the target is what makes a later drop of it clear this link; without the entry,
    // unlinkbinding would return early and leave b->linked pointing at a dropped binding.
    std::lock_guard<std::mutex> hold(linkedlock);
    linkedtargets.insert(s);
    return true;
  }
  // There is no return after this call, so the function relies on throwcomperr not coming back.
  throwcomperr(COMPERR_UNDEFINED);
}

// Reads no condition, so a child window is kept in every case. It is not entered in a widget list
// either; findviewwindow reaches it through the view table's binding. The format text is passed on
// as the window kind.
bool bindchildw(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEW_CHILDW*>(base);
  const char* format = attrtext(b, ATTR_FORMAT);
  b->window = createviewwindow(attrtext(b, ATTR_NAME), rectangle(b), attrtext(b, ATTR_ID),
                               format, nullptr);
  if (present(b, ATTR_ADDR)) b->addr = attrint(b, ATTR_ADDR);
  if (b->window) b->window->binding = b;
  return true;
}

bool bindbutton(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEW_BUTTON*>(base);
  if (conditionfails(b)) return false;
  const VIEWRECT r = rectangle(b);
  // Factor and offset are overwritten when given and otherwise keep the values the binding was
  // constructed with.
  if (present(b, ATTR_FACTOR)) b->factor = attrdouble(b, ATTR_FACTOR);
  if (present(b, ATTR_OFFSET)) b->offset = attrdouble(b, ATTR_OFFSET);
  if (const char* f = attrtext(b, ATTR_FORMAT)) {
    delete[] b->format;
    b->format = newtext(f);
  }
  attach<VIEWBUTTON>(b, b->widget, createviewbutton(b->view, r, attrtext(b, ATTR_ID)));
  return true;
}

bool bindchanpic(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEW_CHANPIC*>(base);
  if (conditionfails(b)) return false;
  attach<VIEWBUTTON>(b, b->widget, createviewchanpic(b->view, rectangle(b), attrtext(b, ATTR_ID)));
  return true;
}

// The value table a bracketed "table" selects: name[expression] picks the compiled table
// whose number is the named table's value at the expression's index.
VALUETABLE* indexedtable(SUBOBJECT_VIEW* b, const char* text, const char* bracket) {
  char name[TABLE_NAMESIZE];
  size_t n = static_cast<size_t>(bracket - text);
  // A table name longer than the buffer is cut to 1023 characters before the lookup.
  if (n > sizeof name - 1) n = sizeof name - 1;
  std::memcpy(name, text, n);
  name[n] = 0;
  VALUETABLE* named = findtable(*thecore, name);
  // The expression compiler reads from a global cursor. It is pointed just behind the bracket for
  // this one expression and put back on both the normal and the throwing path, so that whoever was
  // using it finds it unchanged.
  const char* saved = compilercursor.cursor;
  compilercursor.cursor = bracket + 1;
  EXPRNODE* expression;
  try {
    expression = compileexpression(b->item, "]");
  } catch (...) {
    compilercursor.cursor = saved;
    throw;
  }
  compilercursor.cursor = saved;
  const int32_t index = b->owner->evalint(expression);
  delete expression;
  // For "t[2]", the entry of table t at index 2 is read; if it holds 5, the result is the core's
  // table number 5. A number outside the table list gives null, so the field ends up with no
  // table.
  const int32_t k = truncatevalue(named->at(index));
  return k >= 0 && k < thecore->tablecount ? thecore->tables[k] : nullptr;
}

// The text steps of text fields and labels.
void bindtextfield(SUBOBJECT_VIEWTEXTLIKE* b) {
  const VIEWRECT r = rectangle(b);
  b->offset = attrdouble(b, ATTR_OFFSET);
  b->factor = attrdouble(b, ATTR_FACTOR);
  if (thecore != nullptr) {
    const char* table = attrtext(b, ATTR_TABLE);
    const char* bracket = table ? std::strchr(table, '[') : nullptr;
    b->table = bracket ? indexedtable(b, table, bracket) : findtable(*thecore, table);
    b->table2 = findtable(*thecore, attrtext(b, ATTR_TABLE2));
  }
  const char* id = attrtext(b, ATTR_ID);
  // The text makers are handed a non-null id, whereas the other binders pass an absent one through
  // as null.
  if (id == nullptr) id = "";
  VIEWTEXT* widget =
      b->isextended() ? createviewtextbmp(b->view, r, id) : createviewtext(b->view, r, id);
  attach<VIEWTEXT>(b, b->widget, widget);
}

bool bindtext(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEWTEXTLIKE*>(base);
  if (conditionfails(b)) return false;
  bindtextfield(b);
  return true;
}

// The largest "C:n" among the comma-separated items of a font text; 0 when none.
int fontcolumns(const char* font) {
  int largest = 0;
  const char* p = font;
  while (p != nullptr && *p) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* end = std::strchr(p, ',');
    if (end == nullptr) end = p + std::strlen(p);
    if (end - p >= 3 && p[0] == 'C' && p[1] == ':') {
      int n = 0;
      const char* d = p + 2;
      while (d < end && *d >= '0' && *d <= '9') {
        n = n * 10 + (*d - '0');
        // Checked after each digit, so n cannot overflow: it is at most 1048576 before the next
        // step and 10485769 after it.
        if (n > LABEL_MAXSIZE) throwcomperr(COMPERR_ILLEGALVALUE);
        ++d;
      }
      if (d == end && n > largest) largest = n;
    }
    p = *end ? end + 1 : end;
  }
  return largest;
}

bool bindlabel(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEW_LABEL*>(base);
  if (conditionfails(b)) return false;
  bindtextfield(b);
  // Extended labels take their caption from the format attribute, because their id names something
  // for the widget; the others use the id itself as caption.
  const char* text = attrtext(b, b->isextended() ? ATTR_FORMAT : ATTR_ID);
  if (text == nullptr) text = "?";
  char formatted[LABEL_TEXTSIZE];
  // The caption is treated as a format just when p1 is given, so a percent sign in a plain caption
  // is kept literally.
  if (present(b, ATTR_P1)) {
    if (!checkedformat(formatted, sizeof formatted, text, {attrint(b, ATTR_P1)})) {
      throwcomperr(COMPERR_ILLEGALVALUE);
    }
    text = formatted;
  }
  if (text[0] == '{') {
    // The widget style's format code in braces is not part of the text.
    if (const char* close = std::strchr(text, '}')) text = close + 1;
  }
  // The size counts the terminator: "Vol" needs 4. A font with "C:12" raises it to 12, which
  // leaves room for a later text of up to 11 characters; a smaller column count does not shrink
  // it.
  int size = static_cast<int>(std::strlen(text)) + 1;
  const int columns = fontcolumns(attrtext(b, ATTR_FONT));
  if (columns > size) size = columns;
  char* label = newtextbuffer(size);
  safecopy(label, text, size);
  delete[] b->label;
  // The caption may lie in the local format buffer or inside the item's text, so the binding keeps
  // its own buffer. The new one is filled before the old one is freed.
  b->label = label;
  b->labelsize = size;
  return true;
}

bool bindtextud(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEW_TEXTUD*>(base);
  if (conditionfails(b)) return false;
  attach<VIEWTEXT>(b, b->widget, createviewtextud(b->view, rectangle(b), attrtext(b, ATTR_ID)));
  b->ioffset = attrint(b, ATTR_OFFSET);
  return true;
}

bool bindslider(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEW_SLIDER*>(base);
  if (conditionfails(b)) return false;
  // The range comes from the owning object, not from an attribute of the binding.
  attach<VIEWSLIDER>(b, b->widget, createviewslider(b->view, rectangle(b), b->owner->range));
  return true;
}

bool bindeq(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEW_EQ*>(base);
  bindbase(b);
  if (conditionfails(b)) return false;
  const VIEWRECT r = rectangle(b);
  b->ioffset = attrint(b, ATTR_OFFSET);
  b->p1 = attrint(b, ATTR_P1);
  b->p2 = attrint(b, ATTR_P2);
  attach<VIEWEQ>(b, b->widget, createvieweq(b->view, r));
  return true;
}

bool bindvu(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEW_VU*>(base);
  bindbase(b);
  if (conditionfails(b)) return false;
  if (present(b, ATTR_P1)) b->p1 = attrint(b, ATTR_P1);
  attach<VIEWVU>(b, b->widget, createviewvu(b->view, rectangle(b)));
  return true;
}

bool bindsf(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEW_SF*>(base);
  bindbase(b);
  if (conditionfails(b)) return false;
  attach<VIEWSF>(b, b->widget, createviewsf(b->view, rectangle(b), attrtext(b, ATTR_ID)));
  return true;
}

bool bindeqpic(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEW_EQPIC*>(base);
  bindbase(b);
  if (conditionfails(b)) return false;
  attach<VIEWEQPIC>(b, b->widget, createvieweqpic(b->view, rectangle(b), attrtext(b, ATTR_ID)));
  return true;
}

bool binddynpic(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEW_DYNPIC*>(base);
  bindbase(b);
  if (conditionfails(b)) return false;
  attach<VIEWDYNPIC>(b, b->widget, createviewdynpic(b->view, rectangle(b), attrtext(b, ATTR_ID)));
  // p1 is an integer cut from a floating-point evaluation, while p2 and p3 keep their fractions.
  // Each keeps its preset when absent.
  if (present(b, ATTR_P1)) b->p1 = truncatevalue(attrdouble(b, ATTR_P1));
  if (present(b, ATTR_P2)) b->p2 = attrdouble(b, ATTR_P2);
  if (present(b, ATTR_P3)) b->p3 = attrdouble(b, ATTR_P3);
  return true;
}

bool bindknob(SUBOBJECT_VIEW* base) {
  auto* b = static_cast<SUBOBJECT_VIEW_KNOB*>(base);
  if (conditionfails(b)) return false;
  const VIEWRECT r = rectangle(b);
  // The sweep is read as a whole number of degrees, as the binding reads its other numbers:
  // a fraction is cut off (100.7 sweeps 100 degrees), and a value below 1 gives the 220 of a
  // knob without one rather than a dial whose needle hardly turns.
  int32_t n = attrint(b, ATTR_P1);
  if (n == 0) n = 220;
  b->knobfactor = attrdouble(b, ATTR_FACTOR);
  attach<VIEWKNOB>(b, b->widget, createviewknob(b->view, r, static_cast<double>(n)));
  return true;
}

using BINDER = bool (*)(SUBOBJECT_VIEW*);

// The bind of each view kind, in code order.
constexpr BINDER viewbinders[SUBOBJ_VIEW_KNOB + 1] = {
    bindlink,   bindchildw, bindbutton, bindchanpic, bindtext,  bindtext,
    bindlabel,  bindlabel,  bindtextud, bindslider,  bindeq,    bindvu,
    bindsf,     bindeqpic,  binddynpic, bindknob,
};

// Walks the whole tree below the object, including every element of its member arrays, and does
// not stop at a match, since several links may point at the same target. Array elements may be
// null and are skipped.
void unlinkin(AOBJECT* object, const SUBOBJECT* target) {
  for (SUBOBJECT* s = object->subobjects; s != nullptr; s = s->next) {
    if (s->kind == SUBOBJ_VIEW_LINK) {
      auto* link = static_cast<SUBOBJECT_VIEW_LINK*>(s);
      if (link->linked == target) link->linked = nullptr;
    }
  }
  for (int i = 0; i < object->nmembers; i++) {
    for (int j = 0; j < object->membercount[i]; j++) {
      if (AOBJECT* m = object->members[i][j]) unlinkin(m, target);
    }
  }
}

}  // namespace

bool bindview(SUBOBJECT_VIEW* binding) {
  // A binding that is null, has no owner or is of a kind outside the view range has nothing to
  // bind here and is reported as kept.
  if (binding == nullptr || binding->kind < 0 || binding->kind > SUBOBJ_VIEW_KNOB ||
      binding->owner == nullptr) {
    return true;
  }
  // The kind is the index into viewbinders, and each binder casts to its class without checking. A
  // new or moved kind code therefore needs the table changed in the same order.
  const bool keep = viewbinders[binding->kind](binding);
  // Links to a dropped binding are cleared before the caller learns of the drop and can dispose of
  // it. When a binder throws, this step is not reached.
  if (!keep) unlinkbinding(binding);
  return keep;
}

void unlinkbinding(SUBOBJECT* binding) {
  {
    // The inner block releases the lock before the tree is walked. Erasing the entry also makes a
    // second call for the same binding return at once.
    std::lock_guard<std::mutex> hold(linkedlock);
    if (linkedtargets.erase(binding) == 0) return;
  }
  if (thecore != nullptr && thecore->rootobject != nullptr) unlinkin(thecore->rootobject, binding);
}

VIEWWINDOW* findviewwindow(int view) {
  if (thecore == nullptr || view < 0 || view >= thecore->viewcount) return nullptr;
  SUBOBJECT* b = thecore->viewtable[view].view;
  // The kind test must come before the cast, because a view's binding may be of another class.
  if (b == nullptr || b->kind != SUBOBJ_VIEW_CHILDW) return nullptr;
  return static_cast<SUBOBJECT_VIEW_CHILDW*>(b)->window.get();
}

bool viewwindowinfo(int view, std::string* name, std::string* kind) {
  // A non-null window proves that the core exists, the view number is in range and the binding is
  // a child window, so the lines below need no checks of their own. On false the output strings
  // are left as they were; either pointer may be null when that text is not wanted.
  if (findviewwindow(view) == nullptr) return false;
  // The item tree lives as long as the object tree that holds the binding.
  const SUBOBJECT* b = thecore->viewtable[view].view;
  const char* n = attrtext(b, ATTR_NAME);
  const char* k = attrtext(b, ATTR_FORMAT);
  if (name != nullptr) *name = n != nullptr ? n : "";
  if (kind != nullptr) *kind = k != nullptr ? k : "";
  return true;
}
