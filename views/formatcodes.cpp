// The formatter codes, one table of member rows per family.
#include "views/formatcodes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/expr.h"
#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/astring.h"
#include "foundation/checkedformat.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "objects/casts.h"
#include "objects/consolestate.h"
#include "objects/knobs.h"
#include "objects/links.h"
#include "objects/lamps.h"

// Turns the value of a bound object into the text a view shows, choosing the routine by a short
// code. runformatter takes the first letter as the family, runs the family's prelude if it has
// one, then picks the row with the longest matching member and calls it with the remaining
// letters. Rows write into the call's output buffer. The dynamics and EQ rows also copy their
// values into the core's graph tables and set dirty flags, so formatting those codes feeds the
// graphs as well as the labels. Names that depend on the console are read from consolestate, the
// object tree, the engine or the plug-in table.
const char* const surroundnames[14] = {"Mono", "Stereo", "LRLsRs", "5.1",  "7.1",   "LCRS",
                                       "6.1",  "LCR",    "5.1-C",  "7.1-C", "LRS",  "6.1-C",
                                       "LCRLsRs", " "};

namespace {

// ---- Dictionary types the codes look at ----
struct CODETYPES {
  // The paths are looked up once, when types() is first called, and the numbers are kept from then
  // on, so the dictionary must already hold these paths at the first formatted code.
  int select = typeofpath("SELECT");
  int seldyn = typeofpath("SELECT/DYN");
  int dynexist = typeofpath("SELECT/DYNEXIST");
  int dynparm = typeofpath("SELECT/DYN/PARM");
  int eqexist = typeofpath("SELECT/EQEXIST");
  int eqband = typeofpath("SELECT/EQBAND");
  int eqtype = typeofpath("SELECT/EQBAND/EQTYPE");
  int eqon = typeofpath("SELECT/EQBAND/ON");
  int eqgain = typeofpath("SELECT/EQBAND/GAIN");
  int eqfreq = typeofpath("SELECT/EQBAND/FREQUENCY");
  int eqq = typeofpath("SELECT/EQBAND/Q");
  int eqglobal = typeofpath("SELECT/EQGAIN");
  int fieldtype = typeofpath("SELECT/FIELD/TYPE");
  int xpan = typeofpath("SELECT/FIELD/XPAN");
  int ypan = typeofpath("SELECT/FIELD/YPAN");
  int diverge = typeofpath("SELECT/FIELD/DIVERGE");
  int sub = typeofpath("SELECT/FIELD/SUB");
  int auxdest = typeofpath("SELECT/AUXSEND/DEST");
  int mixnames = typeofpath("SYSPAGE/MIXNAMES");
  int ftimesel = typeofpath("SELECT/SCENE/FTIMESEL");
  int pantime = typeofpath("SELECT/SCENE/PANTIME");
  int fadetime = typeofpath("SELECT/SCENE/FADETIME");
  int insident = typeofpath("SELECT/INSERT/IDENT");
  int insparm = typeofpath("SELECT/INSERT/PARM");
  int insnames = typeofpath("SELECT/INSVIEW/INSNAMES");
  int insclass = typeofpath("SELECT/INSVIEW/CLASS");
  int chasing = typeofpath("MACHINEPAGE/MACHINES/CHASING");
};
const CODETYPES& types() {
  static const CODETYPES t;
  return t;
}

// ---- What every row reads ----
struct ROWCALL {
  // Rows use two forms of the value: c.v, the number to print, and c.r, the object's own unmapped
  // value. Tests for special settings such as "Auto" or "Off" mostly use c.r, so a binding's
  // factor or offset does not move them.
  FORMATCALL& c;
  const char* member;  // the letters after the row's own
  int n;               // v truncated toward zero (truncatevalue)
  int i;               // the bound object's instance index (0 without one)
  int p;               // its parent's instance index (0 without one)
};

using ROWFN = void (*)(ROWCALL&);
// A trailing letter that no row names is not lost: runformatter leaves it in ROWCALL::member,
// where rows such as dvalue and dmodename read it.
struct ROW {
  const char* member;  // "" matches only an empty member; others as a prefix
  ROWFN fn;
};
struct FAMILY {
  char letter;
  // Runs before the rows; false ends the formatting with what it wrote.
  bool (*prelude)(ROWCALL&);
  const ROW* rows;
  int count;
};

// Writes the text as it is, ignoring the print part of the format; prints sends it through the
// print part instead. The "%s" keeps percent signs in names from being read as conversions and
// cuts the text to the buffer.
void put(ROWCALL& r, const char* text) { std::snprintf(r.c.out, r.c.size, "%s", text); }
void printi(ROWCALL& r, long long x) { printint(r.c.style, r.c.out, r.c.size, r.c.print, x); }
void printd(ROWCALL& r, double x) { printdouble(r.c.style, r.c.out, r.c.size, r.c.print, x); }
// A character code computed from n is held at the 32-bit ends as it is printed.
void printc(ROWCALL& r, long long ch) { printint(r.c.style, r.c.out, r.c.size, r.c.print, ch); }
// "prints x" of a value: as a double or as an integer by the print part's conversion.
void printv(ROWCALL& r, double x) {
  if (r.c.conversion.isdouble) return printd(r, x);
  // An integer conversion drops the fraction, so 2.7 prints as 2 and -2.7 as -2.
  printi(r, truncatevalue(x));
}
void prints(ROWCALL& r, const char* t) { printtext(r.c.style, r.c.out, r.c.size, r.c.print, t); }
// "prints" of an integer and a text (a letter by %c, a number by %d): a print part that does
// not suit them prints them plainly, as the one-argument prints do.
void printpair(ROWCALL& r, int x, const char* t, const char* plain) {
  if (checkedformat(r.c.out, r.c.size, r.c.print, {x, t})) return;
  traceformat(r.c.style, r.c.print);
  std::snprintf(r.c.out, r.c.size, plain, x, t);
}

int typeof_(const AOBJECT* o) { return o != nullptr ? o->type : -1; }
AOBJECT* parentof(const AOBJECT* o) { return o != nullptr ? o->parent : nullptr; }

// The element's value, or fallback when the console lacks it.
int32_t valueat(int type, int i1, int32_t fallback, int i2 = 0) {
  // The fallback decides what a missing element means: the existence checks pass 1, so a console
  // without the element counts as having the unit, while the insert identifiers pass 0, meaning no
  // plug-in.
  AOBJECT* o = thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
  return o != nullptr ? o->value : fallback;
}
AOBJECT* objectat(int type, int i1 = 0, int i2 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
}
// The sibling of type `type` under the object's parent, null when none.
AOBJECT* sibling(const AOBJECT* o, int type) {
  const AOBJECT* parent = parentof(o);
  if (parent == nullptr) return nullptr;
  for (int slot = 0; slot < parent->nmembers; ++slot) {
    // Only element 0 of each member slot is compared and returned, so a member with several
    // elements is represented by its first.
    AOBJECT* first = parent->member(slot, 0);
    if (first != nullptr && first->type == type) return first;
  }
  return nullptr;
}
std::string textof(AOBJECT* o) {
  if (o == nullptr) return std::string();
  ASTRING t = o->gettext();
  const char* s = t;
  return std::string(s ? s : "");
}

// ---- Family A ----
void alevel(ROWCALL& r) {
  int n = r.n;
  int width = r.c.conversion.width;
  if (width > 1023) width = 1023;
  if (n > width) n = width;
  if (n <= 0) return put(r, " ");
  // One byte is kept for the terminator, because memset does not write one.
  const int max = static_cast<int>(r.c.size) - 1;
  if (n > max) n = max;
  std::memset(r.c.out, 'I', static_cast<size_t>(n));
  r.c.out[n] = 0;
}
void apre(ROWCALL& r) { printc(r, r.c.v != 0 ? 'P' : ' '); }
void aletter(ROWCALL& r) { printc(r, 'A' + static_cast<long long>(r.n)); }
void adest(ROWCALL& r) {
  ENGINE_IFACE* e = thecore != nullptr ? thecore->engine.load() : nullptr;
  if (e == nullptr) return put(r, " ");
  // The engine answers sendname under the console lock; the name is copied before it goes.
  std::string name;
  {
    COREHOLD hold;
    const char* n = e->sendname(2, r.n);
    if (n != nullptr) name = n;
  }
  if (name.empty()) return put(r, " ");
  prints(r, name.c_str());
}
void aindex(ROWCALL& r) {
  const int p = r.p;
  // Parents 0-5 are shown as '1' to '6' and later ones as letters from 'A', so parent 7 gives 'B'.
  // The letter is followed by the name of that send's destination.
  const char ch = p < 6 ? static_cast<char>('1' + p) : static_cast<char>('A' + p - 6);
  std::string dest = textof(objectat(types().auxdest, p));
  if (dest.empty()) dest = " ";
  printpair(r, ch, dest.c_str(), "%c%s");
}
void aprefix(ROWCALL& r) {
  if (r.c.v != 0) return prints(r, "Pre");
  put(r, " ");
}
const ROW arows[] = {{"L", alevel}, {"P", apre},    {"b", aletter},
                     {"d", adest},  {"i", aindex}, {"p", aprefix}};

// ---- Family B ----
bool bprelude(ROWCALL& r) {
  // Shows two hexadecimal digits, one from the bits above the low byte and one from the low seven
  // bits; a part above 15 becomes a space. The value 0x0A05 gives "a5", and 0x0A10 gives "a" and a
  // space.
  const int hi = r.c.r >> 8, lo = r.c.r & 0x7f;
  const char* hex = "0123456789abcdef";
  std::snprintf(r.c.out, r.c.size, "%c%c", hi >= 0 && hi < 16 ? hex[hi] : ' ',
                lo < 16 ? hex[lo] : ' ');
  return false;
}

// ---- Family D ----
DYNGRAPHUNIT* unitof(ROWCALL& r) {
  // The unit is the parent's index, checked against the table size; callers must accept null,
  // which means the text is still written but no graph entry changes.
  return thecore != nullptr && r.p >= 0 && r.p < DYNGRAPH_UNITS ? &thecore->dynunits[r.p]
                                                                : nullptr;
}
void dirtyunit(ROWCALL& r) {
  if (thecore != nullptr && r.p >= 0 && r.p < DYNGRAPH_UNITS) thecore->dyndirty[r.p] = 1;
}
// Records which curve the dynamics graph is to draw for this unit. The flag is set even if the
// kind is the same as before.
void setkind(ROWCALL& r, int kind) {
  if (DYNGRAPHUNIT* u = unitof(r)) {
    u->kind = kind;
    dirtyunit(r);
  }
}
bool dprelude(ROWCALL& r) {
  // Cleared first, so the flag tells of this call alone and a unit that comes back is no longer
  // marked blank.
  r.c.style.blank = 0;
  // A unit whose DYNEXIST is 0 shows a space, and its graph kind becomes 0. Returning false then
  // keeps the rows from running, so they cannot write a kind or a level back into the table.
  if (typeof_(parentof(r.c.object)) == types().seldyn &&
      valueat(types().dynexist, r.p, 1) == 0) {
    r.c.style.blank = 1;
    put(r, " ");
    setkind(r, 0);
    return false;
  }
  return true;
}
void donoff(ROWCALL& r) { prints(r, r.c.v != 0 ? "On" : "Off"); }
// Prints w and, by the next letter of the code, stores it as the unit's threshold (T), input gain
// (I) or output gain (O, o). Other letters only print. With the D row a value of -2000 prints and
// is stored as -20.
void dvalue(ROWCALL& r, double w) {
  const char third = r.member[0];
  // Only the lower-case 'o' has the "Auto" text at raw value 0. The graph still receives w, as it
  // needs a number where the label has a word.
  if (third == 'o' && r.c.r == 0) {
    put(r, "Auto");
  } else {
    printv(r, w);
  }
  DYNGRAPHUNIT* u = unitof(r);
  if (u == nullptr) return;
  if (third == 'T') u->threshold = w;
  else if (third == 'I') u->inputgain = w;
  else if (third == 'O' || third == 'o') u->outputgain = w;
  else return;
  dirtyunit(r);
}
void dhundredth(ROWCALL& r) { dvalue(r, r.c.v * 0.01); }
void dplain(ROWCALL& r) { dvalue(r, r.c.v); }
int peakhold(ROWCALL& r) {
  AOBJECT_METER* m = tometer(r.c.object);
  return m != nullptr ? m->peak1 : 0;
}
// The held peak is halved as an integer before the subtraction: a peak of 41 gives 20 and prints
// 80. An object that is not a meter counts as peak 0 and prints 100.
void dgain(ROWCALL& r) { printd(r, 100.0 - peakhold(r) / 2); }
// Ml and ML: the kind named by the fourth letter and r.
void dmodename(ROWCALL& r, bool longname) {
  // The raw value has only two meanings here: 0 or less picks the first variant, anything above
  // picks the second. "DMl3" with raw value 1 therefore shows "Ducker" and sets kind 5.
  const int which = r.c.r <= 0 ? 0 : 1;
  const char* name = nullptr;
  int kind = 0;
  switch (r.member[0]) {
    case '1':
      kind = which == 0 ? 1 : 2;
      name = which == 0 ? (longname ? "Compressor" : "Compr") : (longname ? "Decompress" : "Decomp");
      break;
    case '2':
      kind = 6;
      name = longname ? "Noise Gate" : "Gate";
      break;
    case '3':
      kind = which == 0 ? 3 : 5;
      name = which == 0 ? (longname ? "Expander" : "Expand") : "Ducker";
      break;
    default:
      break;
  }
  // Also runs for an unknown letter, where kind is still 0, so the graph entry is reset along with
  // the blank text.
  setkind(r, kind);
  if (name == nullptr) return put(r, " ");
  prints(r, name);
}
void dml(ROWCALL& r) { dmodename(r, true); }
void dmls(ROWCALL& r) { dmodename(r, false); }
void dmodeplugin(ROWCALL& r, bool longname) {
  const int which = r.c.r <= 0 ? 0 : 1;
  const char* name;
  int kind;
  const bool one = r.member[0] == '1';
  // A selected channel of type 0 gets the compressor and expander pairs; otherwise the names are
  // "Limiter" and "DRC" and the raw value has no influence. Any letter but '1' counts as the
  // second unit: raw value 1 there gives "Inv Exp" and kind 4.
  if (consolestate.selchan.number >= 0 && consolestate.selchan.type == 0) {
    if (one) {
      kind = which == 0 ? 1 : 2;
      name = which == 0 ? (longname ? "Compressor" : "Compr") : (longname ? "Decompress" : "Decomp");
    } else {
      kind = which == 0 ? 3 : 4;
      name = which == 0 ? (longname ? "Expander" : "Expand") : (longname ? "Inv Exp" : "InvExp");
    }
  } else {
    kind = one ? 7 : 0;
    name = one ? "Limiter" : "DRC";
  }
  setkind(r, kind);
  prints(r, name);
}
void dmp(ROWCALL& r) { dmodeplugin(r, true); }
void dmps(ROWCALL& r) { dmodeplugin(r, false); }
void dmg(ROWCALL& r) {
  prints(r, "Compr");
  setkind(r, 1);
}
void dnr(ROWCALL& r) {
  if (r.c.v != 0) return printd(r, r.c.v);
  put(r, "R  Auto");
}
void dratio(ROWCALL& r) {
  printd(r, r.c.v);
  if (DYNGRAPHUNIT* u = unitof(r)) {
    u->ratio = r.c.v;
    dirtyunit(r);
  }
}
void dname(ROWCALL& r) {
  if (typeof_(r.c.object) != types().dynparm) return;
  // The name depends on both the unit (the parent's index) and the parameter's own index; an
  // object of another type leaves the output untouched.
  const char* name = CONSOLESTATE::dynparmname(r.p, r.i);
  prints(r, name != nullptr ? name : " ");
}
void dtime(ROWCALL& r) {
  if (r.member[0] == 'A' && r.c.r == 0) return put(r, "Auto");
  printd(r, r.c.v);
}
// The case of the second letter means opposite things in the two pairs: Ml is the long name and ML
// the short one, but MP is long and Mp short.
const ROW drows[] = {{"B", donoff}, {"D", dhundredth}, {"d", dplain}, {"G", dgain},
                     {"Ml", dml},   {"ML", dmls},      {"MP", dmp},   {"Mp", dmps},
                     {"Mg", dmg},   {"Nr", dnr},       {"R", dratio}, {"n", dname},
                     {"t", dtime}};

// ---- Family E ----
// The band's type value T (0 without an EQTYPE member), the band count L.
int bandtype(ROWCALL& r) {
  const int t = typeof_(r.c.object);
  const CODETYPES& k = types();
  // Zero is also the first entry of the type names, so an object outside these four types, or
  // without an EQTYPE sibling, is treated by the rows as having that type.
  if (t != k.eqon && t != k.eqgain && t != k.eqfreq && t != k.eqq) return 0;
  AOBJECT* type = sibling(r.c.object, k.eqtype);
  return type != nullptr ? type->value : 0;
}
int bandcount() {
  return thecore != nullptr ? thecore->countobjects(types().eqband) : 0;
}
EQGRAPHBAND* bandof(ROWCALL& r) {
  return thecore != nullptr && r.p >= 0 && r.p < EQGRAPH_BANDS ? &thecore->eqbands[r.p]
                                                               : nullptr;
}
void dirtyeq() {
  if (thecore != nullptr) thecore->eqdirty = 1;
}
int enginekindk() {
  const int k = workingconfig.enginefilekind;
  return k;
}
int lasttableindex(ROWCALL& r) {
  const VALUETABLE* t = r.c.binding != nullptr ? r.c.binding->table : nullptr;
  // Gives -1 without a table, which no raw value of 0 or more equals, so efreq's test for the
  // upper end then fails.
  return t != nullptr ? t->count - 1 : -1;
}
bool eprelude(ROWCALL& r) {
  r.c.style.blank = 0;
  // The test is on the grandparent, so it covers the members of a band but not SELECT/EQGAIN,
  // whose parent is SELECT itself. Unlike the dynamics prelude, this one leaves the graph table as
  // it is.
  if (typeof_(parentof(parentof(r.c.object))) == types().select &&
      valueat(types().eqexist, 0, 1) == 0) {
    r.c.style.blank = 1;
    put(r, " ");
    return false;
  }
  return true;
}
const char* const shorttypes[6] = {"HPF", "LSh", "Pk", "HSh", "LPF", "Nch"};
const char* const longtypes[6] = {"Hi Pass", "Lo Shelf", "Peak", "Hi Shelf", "Lo Pass", "Notch"};
void eband(ROWCALL& r) {
  const int t = bandtype(r);
  printpair(r, r.p + 1, t >= 0 && t < 6 ? shorttypes[t] : "", "%d%s");
}
void efreq(ROWCALL& r) {
  const int k = enginekindk();
  const int t = bandtype(r);
  const int b = r.p;
  AOBJECT* on = sibling(r.c.object, types().eqon);
  bool off = false;
  // "Off" needs the band's ON to be 0 and the frequency to stand at the outer end of its range:
  // the lowest value for the first band, the last table entry for the upper one. Engine kind 3
  // also requires type 0 or type 4 there; kinds other than 0 and 3 never show it.
  if (on != nullptr && on->value == 0) {
    const int last = lasttableindex(r);
    if (k == 0) off = (b == 0 && r.c.r == 0) || (b == 7 && r.c.r == last);
    if (k == 3) off = (b == 0 && t == 0 && r.c.r == 0) ||
                      (b == bandcount() - 1 && t == 4 && r.c.r == last);
  }
  if (off) {
    put(r, "    Off");
  } else {
    printv(r, r.c.v);
  }
  if (typeof_(r.c.object) == types().eqfreq) {
    if (EQGRAPHBAND* band = bandof(r)) {
      // The graph gets the frequency even when the label says "Off"; whether the band is on is
      // stored separately by etypename.
      band->frequency = r.c.v;
      dirtyeq();
    }
  }
}
void egain(ROWCALL& r) {
  const int k = enginekindk();
  const int t = bandtype(r);
  const int b = r.p;
  // The first and the last band. The last is found by counting the bands the console has, not from
  // a fixed number.
  const bool edge = b == 0 || b == bandcount() - 1;
  double shown = r.c.v;
  bool blank = false, octave = false;
  // The engine kind decides which bands have no ordinary gain. Some show a number from the second
  // table with "dBO", others show nothing, and the first matching rule wins.
  if ((k == 0 || k == 5) && edge) octave = true;
  else if (k == 6 && b == bandcount() - 1) octave = true;
  else if ((k == 3 || k == 10 || k == 13) && (t == 0 || t == 4)) blank = true;
  else if ((k == 8 || k == 14) && t == 5) blank = true;
  if (octave) {
    // The raw value selects the entry in the second table. An entry of 12 gives "12dBO", and
    // without a second table the number is 0.
    const VALUETABLE* t2 = r.c.binding != nullptr ? r.c.binding->table2 : nullptr;
    const int x = t2 != nullptr && t2->count > 0 ? truncatevalue(t2->at(r.c.r)) : 0;
    std::snprintf(r.c.out, r.c.size, "%2ddBO", x);
    shown = x;
  } else if (blank) {
    put(r, " ");
    shown = 0;
  } else {
    printv(r, r.c.v);
  }
  if (typeof_(r.c.object) == types().eqgain) {
    if (EQGRAPHBAND* band = bandof(r)) {
      // The graph takes the number the label stands for, not always c.v: the "dBO" number for such
      // a band and 0 for a blank one. The curve code must therefore read the gain together with
      // the type.
      band->gain = shown;
      dirtyeq();
    }
  }
}
void emakeup(ROWCALL& r) {
  printv(r, r.c.v);
  if (typeof_(r.c.object) == types().eqglobal && thecore != nullptr) {
    thecore->eqgain = r.c.v;
    dirtyeq();
  }
}
void eq(ROWCALL& r) {
  const int k = enginekindk();
  const int t = bandtype(r);
  const int b = r.p;
  bool blank = false;
  // Lists, for each engine kind, the bands whose Q is not shown: the outer bands for kinds 0 and
  // 5, and a choice by band type for the others. A kind not listed shows Q on every band.
  if (k == 0 || k == 5) blank = b == 0 || b == bandcount() - 1;
  else if (k == 3 || k == 10 || k == 13) blank = t != 2;
  else if (k == 6) blank = t != 1;
  else if (k == 8 || k == 14) blank = t == 0 || t == 4;
  if (blank) {
    put(r, " ");
  } else {
    printv(r, r.c.v);
  }
  if (typeof_(r.c.object) == types().eqq) {
    if (EQGRAPHBAND* band = bandof(r)) {
      // Stored even if the label is blank, so the graph's Q follows the object in either case.
      band->q = r.c.v;
      dirtyeq();
    }
  }
}
void etypename(ROWCALL& r, const char* const* names) {
  if (typeof_(r.c.object) != types().eqon) return;
  const SUBOBJECT_VIEW* b = r.c.binding;
  // The binding's factor and offset as integers, held to the 32-bit range (not-a-number:
  // 0), and the type worked out in 64 bits and held there too.
  const int64_t factor = b != nullptr && b->factor != 0 ? truncatevalue(b->factor) : 1;
  const int64_t offset = b != nullptr ? truncatevalue(b->offset) : 0;
  const int t = static_cast<int>(
      std::clamp<int64_t>(bandtype(r) * factor + offset, INT32_MIN, INT32_MAX));
  // A type outside 0-5 writes no text, but the number still goes into the band's graph entry
  // below.
  if (t >= 0 && t < 6) std::snprintf(r.c.out, r.c.size, "%d.%.256s", r.p + 1, names[t]);
  if (EQGRAPHBAND* band = bandof(r)) {
    band->on = static_cast<uint8_t>(r.c.object->value);
    band->type = t;
    dirtyeq();
  }
}
void etypelong(ROWCALL& r) { etypename(r, longtypes); }
void etypeshort(ROWCALL& r) { etypename(r, shorttypes); }
const ROW erows[] = {{"", eband},  {"F", efreq},     {"G", egain},      {"M", emakeup},
                     {"Q", eq},    {"T", etypelong}, {"t", etypeshort}};

// ---- Family G ----
void gcue(ROWCALL& r) {
  // Each instance shows one byte of the cue key, the lowest first. With key 0x0C0503, instances 0,
  // 1 and 2 show "03", "05" and "12".
  if (r.i < 0 || r.i > 2) return put(r, " ");  // the key has three bytes
  uint32_t key = 0;
  std::string name;
  if (!consolestate.currentcue(key, name)) return put(r, "  ");
  std::snprintf(r.c.out, r.c.size, "%02d", static_cast<int>((key >> (8 * r.i)) & 0xff));
}
void gfadetitle(ROWCALL& r) { put(r, r.i != 0 ? "Pan T" : "Fade T"); }
void gcuename(ROWCALL& r) {
  uint32_t key = 0;
  std::string name;
  consolestate.currentcue(key, name);
  put(r, name.c_str());
}
void gtime(ROWCALL& r) {
  if (typeof_(r.c.object) != types().ftimesel) return;
  // The bound object only marks the place: the time comes from its sibling, PANTIME for a nonzero
  // instance and FADETIME for instance 0. That value is mapped through this object's binding, so
  // the binding must suit the times.
  AOBJECT* t = sibling(r.c.object, r.i != 0 ? types().pantime : types().fadetime);
  if (t == nullptr) return;
  printd(r, mappedvalue(r.c.binding, t->value));
}
void gact(ROWCALL& r) {
  // Two numbers share the value, the first in the low byte, and 255 means none. 0x0503 gives "03
  // 05", 0xFF03 gives "03", and 0x05FF gives "05" after five spaces, which keeps it in the second
  // column.
  const int a = r.c.r & 0xff, b = (r.c.r >> 8) & 0xff;
  if (a == 255 && b == 255) return put(r, " ");
  if (a == 255) return (void)std::snprintf(r.c.out, r.c.size, "     %02d", b);
  if (b == 255) return (void)std::snprintf(r.c.out, r.c.size, "%02d", a);
  std::snprintf(r.c.out, r.c.size, "%02d %02d", a, b);
}
void gfadex(ROWCALL& r) { put(r, r.i != 0 ? "Pan X" : "Fade X"); }
// The name page's letters are lower case unless its CAPS key is on.
// The keys show the case the next letter is typed in, so the labels follow CAPS.
bool lowercasekeys() { return consolestate.namecaps == 0; }
void gkey(ROWCALL& r) {
  const int i = r.i;
  char text[2] = {0, 0};
  // The digits follow the order of a keyboard row: instances 0-8 give '1' to '9', and instance 9
  // gives (9 + 1) % 10, which is '0'. Letters start at instance 10.
  if (i >= 0 && i < 10) text[0] = static_cast<char>('0' + (i + 1) % 10);
  else if (i >= 10 && i < 36) text[0] = static_cast<char>((lowercasekeys() ? 'a' : 'A') + i - 10);
  else if (i >= 36 && i < 40) text[0] = "[]\xAC\xAE"[i - 36];
  else text[0] = '?';
  put(r, text);
}
void gtext(ROWCALL& r) {
  std::string t = textof(r.c.object);
  put(r, t.empty() ? " " : t.c_str());
}
void gscene(ROWCALL& r) {
  // This value means no scene. It has to be tested before the shift, which would otherwise print
  // its third byte as 255.
  if (r.c.r == 0xffffff) return put(r, " ");
  std::snprintf(r.c.out, r.c.size, "%02d", (r.c.r >> 16) & 0xff);
}
void gtitle(ROWCALL& r) {
  static const char* const names[10] = {"Mic", "Input", "Dyn",    "EQ",    "Aux",
                                        "Insert", "Pan", "Output", "Fader", "Mute"};
  if (r.i >= 0 && r.i < 10) put(r, names[r.i]);
}
const ROW grows[] = {{"C", gcue},  {"E", gfadetitle}, {"N", gcuename}, {"T", gtime},
                     {"a", gact},  {"e", gfadex},     {"k", gkey},     {"n", gtext},
                     {"s", gscene}, {"t", gtitle}};

// ---- Family L ----
void llevel(ROWCALL& r) {
  if (r.c.r != 0) return printd(r, r.c.v);
  put(r, "Off");
}
// The same halved peak as in dgain with the sign turned: a held peak of 41 prints -80, and no
// meter prints -100.
void lmeter(ROWCALL& r) { printd(r, peakhold(r) / 2 - 100.0); }
const ROW lrows[] = {{"L", llevel}, {"M", lmeter}};

// ---- Family M ----
void monoff(ROWCALL& r) { put(r, r.c.r != 0 ? "On" : "Off"); }
void mio(ROWCALL& r) { put(r, consolestate.selchan.type != 0 ? "Output" : "Input"); }
void mmic(ROWCALL& r) { put(r, r.c.r != 0 ? "Mic" : "Line"); }
void minvert(ROWCALL& r) { put(r, r.c.r != 0 ? "Invert" : "Normal"); }
const ROW mrows[] = {{"P", monoff}, {"i", mio}, {"p", mmic}, {"u", minvert}};

// ---- Family P ----
// The surround format of the selected channel's field next to the bound pan; 0 elsewhere.
int surroundformat(ROWCALL& r) {
  const int t = typeof_(r.c.object);
  const CODETYPES& k = types();
  // The result 0 covers both a mono field and an object that is no pan member, and the pan rows
  // show a space for either.
  if (t != k.xpan && t != k.ypan && t != k.diverge && t != k.sub) return 0;
  AOBJECT* type = sibling(r.c.object, k.fieldtype);
  return type != nullptr ? type->value : 0;
}
std::string stemname(int slot) {
  // Slots 0-5 are mapped through stemfield to the mix whose name is shown; another slot gives an
  // empty name.
  if (slot < 0 || slot >= 6) return std::string();
  return textof(objectat(types().mixnames, consolestate.stemfield[slot]));
}
void pstem(ROWCALL& r) {
  std::snprintf(r.c.out, r.c.size, "Pan %.256s", stemname(consolestate.stemsel).c_str());
}
void plevel(ROWCALL& r, const char* number, const char* inf) {
  const int f = surroundformat(r);
  // Formats 0, 1 and 13 are "Mono", "Stereo" and the blank entry of surroundnames, for which no
  // level is shown. Otherwise raw value 0 shows the given "-INF" text. The number format must take
  // exactly one double.
  if (f == 0 || f == 1 || f == 13) return put(r, " ");
  if (r.c.r == 0) return put(r, inf);
  std::snprintf(r.c.out, r.c.size, number, r.c.v);
}
void psub(ROWCALL& r) { plevel(r, "%3.2f", "-INF"); }
void psubs(ROWCALL& r) { plevel(r, "s %3.2f", "s  -INF"); }
void pdiverge(ROWCALL& r) {
  const int f = surroundformat(r);
  if (f == 0 || f == 1 || f == 13) return put(r, " ");
  printv(r, r.n);
}
void ptype(ROWCALL& r) {
  // The bound must stay equal to the length of surroundnames, which n indexes.
  if (r.n < 0 || r.n >= 14) return put(r, " ");
  std::snprintf(r.c.out, r.c.size, "%.256s", surroundnames[r.n]);
}
void px(ROWCALL& r) {
  const int f = surroundformat(r);
  // Stereo is not excluded here, as it is in py, because a stereo field still has a left and a
  // right.
  if (f == 0 || f == 13) return put(r, " ");
  if (r.n == 0) return put(r, "C");
  if (r.n > 0) return (void)std::snprintf(r.c.out, r.c.size, "R %3d%%", r.n);
  // Negated in 64 bits, since the lowest 32-bit value has no positive counterpart in 32 bits. A
  // value of -25 gives "L  25%".
  std::snprintf(r.c.out, r.c.size, "L %3lld%%", -static_cast<long long>(r.n));
}
void py(ROWCALL& r) {
  const int f = surroundformat(r);
  if (f == 0 || f == 1 || f == 13) return put(r, " ");
  if (r.n == 0) return put(r, "F");
  std::snprintf(r.c.out, r.c.size, "S %3d%%", r.n);
}
const ROW prows[] = {{"C", pstem}, {"S", psub}, {"d", pdiverge}, {"s", psubs},
                     {"t", ptype}, {"x", px},   {"y", py}};

// ---- Family S ----
// The machine page's arm offsets: A for locators 0-3, B for 4-7.
int locatoroffset(int which) {
  // An atomic load, so the number is read whole; relaxed order is enough because no other data is
  // read on the strength of it.
  return std::atomic_ref<int32_t>(consolestate.machine[which == 0 ? MACHINE_ARMA : MACHINE_ARMB])
      .load(std::memory_order_relaxed);
}
// The name of the current machine's chasing entry j.
std::string chasingname(int j) {
  const int m =
      std::atomic_ref<int32_t>(consolestate.machine[MACHINE_CURRENT]).load(std::memory_order_relaxed);
  return textof(objectat(types().chasing, m, j));
}
void stext(ROWCALL& r) { gtext(r); }
void stime(ROWCALL& r) {
  // Made unsigned so that the top field shifts down without a sign. Each byte is one field printed
  // in decimal: 0x01020304 gives "01:02:03:04".
  const uint32_t x = static_cast<uint32_t>(r.c.r);
  std::snprintf(r.c.out, r.c.size, "%02d:%02d:%02d:%02d", (x >> 24) & 0xff, (x >> 16) & 0xff,
                (x >> 8) & 0xff, x & 0xff);
}
void stcmode(ROWCALL& r) {
  static const char* const names[3] = {" TC", "OFF", "DEL"};
  put(r, r.n >= 0 && r.n < 3 ? names[r.n] : " ");
}
void slocator(ROWCALL& r) {
  const int i = r.i;
  if (i >= 0 && i < 8) {
    // The locator number is one-based and moved by the arm offset of its group of four. Instance 2
    // with an offset of 8 in group A shows 11.
    std::snprintf(r.c.out, r.c.size, "%d", i + 1 + locatoroffset(i < 4 ? 0 : 1));
  } else if (i >= 12 && i < 16) {
    static const char* const names[4] = {"Set In", "Goto In", "Set Out", "Goto Out"};
    put(r, names[i - 12]);
  } else if (i >= 16) {
    // Instances from 16 on are the chasing entries of the current machine, counted from 0, so
    // instance 18 shows entry 2. Instances 8-11 fall to the last branch and stay blank.
    const std::string name = chasingname(i - 16);
    std::snprintf(r.c.out, r.c.size, "%.24s", name.empty() ? " " : name.c_str());
  } else {
    put(r, " ");
  }
}
void smachine(ROWCALL& r) {
  static const char* const names[6] = {"LCK", "REC", "LOC", "OFF", "SLV", "CTL"};
  put(r, r.i >= 0 && r.i < 6 ? names[r.i] : " ");
}
void stally(ROWCALL& r) {
  static const char* const names[3] = {"RecReady", "In/Out", "TC Master"};
  put(r, r.i >= 0 && r.i < 3 ? names[r.i] : " ");
}
const ROW srows[] = {{"", stext},      {"MT", stime},  {"MY", stcmode},
                     {"Mb", slocator}, {"Mi", smachine}, {"Mt", stally}};

// ---- Family T ----
bool tprelude(ROWCALL& r) {
  const CHANREF s = consolestate.selchan;
  const CHANREF l = consolestate.lookchan;
  // The number must be 0 or more, so two references without a channel do not count as the same
  // one. If both name the same channel, "Talkback" replaces the type name.
  if (s.number >= 0 && s.number == l.number && s.type == l.type) return put(r, "Talkback"), false;
  static const char* const names[5] = {" ", "Group", "Aux", "Mix", "Extra"};
  if (s.type >= 0 && s.type < 5) put(r, names[s.type]);
  return false;
}

// ---- Family I ----
// k is the selected insert row, q = p + the plug-in parameter offset. The descriptors are
// read under the console lock, which the engine host holds while it writes them.
enum PLUGINPART { PLUGIN_NAME, PLUGIN_PARMNAME };
// Copies the plug-in's name (or parameter q's name) into out; false when the table does not
// hold the plug-in (or it has no such parameter).
bool pluginpart(int32_t ident, PLUGINPART part, int q, std::string& out) {
  if (thecore == nullptr) return false;
  // Held until the function returns, because the descriptor's strings are reached through pointers
  // into the table; copying into out lets callers print after the lock is gone.
  COREHOLD hold;
  PLUGINDESCR* d = nullptr;
  if (!thecore->plugins.lookup(ident, d) || d == nullptr) return false;
  if (part == PLUGIN_NAME) {
    out = d->name != nullptr ? d->name : "";
    return true;
  }
  if (q < 0 || q >= d->count || d->params == nullptr || d->params[q] == nullptr) return false;
  // A parameter that exists without a name gives an empty text and true, unlike a parameter out of
  // range, which gives false.
  out = d->params[q]->name != nullptr ? d->params[q]->name : "";
  return true;
}
void iname(ROWCALL& r) {
  const AOBJECT* o = r.c.object;
  // While CLASS is 0, the name list shows "Loading..." on every eighth entry (0, 8, 16) and
  // nothing on the rest.
  if (o != nullptr && o->type == types().insnames && valueat(types().insclass, 0, 1) == 0)
    return put(r, r.i % 8 == 0 ? "Loading..." : "");
  // The identifier is the object's value as it is (r), never mapped by the binding's table,
  // factor or offset.
  std::string name;
  if (r.c.r == 0 || !pluginpart(r.c.r, PLUGIN_NAME, 0, name)) return put(r, " ");
  std::snprintf(r.c.out, r.c.size, "%.256s", name.c_str());
}
void iinsert(ROWCALL& r) {
  const int32_t ident = valueat(types().insident, consolestate.insertsel, 0);
  std::string name;
  // An empty insert shows "?", which keeps it apart from an identifier the plug-in table does not
  // know, shown as a space.
  if (ident == 0) return put(r, "?");
  if (!pluginpart(ident, PLUGIN_NAME, 0, name)) return put(r, " ");
  put(r, name.c_str());
}
void iparmname(ROWCALL& r) {
  const int32_t ident = valueat(types().insident, consolestate.insertsel, 0);
  std::string name;
  // The scroll offset is added to the parent's index: index 3 with an offset of 8 names parameter
  // 11. iparmtext uses the same sum, which keeps each name beside its value.
  if (!pluginpart(ident, PLUGIN_PARMNAME, r.p + consolestate.parmoffset, name)) return put(r, " ");
  put(r, name.c_str());
}
void iparmtext(ROWCALL& r) {
  AOBJECT* parm = objectat(types().insparm, consolestate.insertsel, r.p + consolestate.parmoffset);
  if (parm == nullptr) return put(r, " ");
  put(r, textof(parm).c_str());
}
const ROW caprows[] = {{"i", iname}, {"t", iinsert}, {"p", iparmname}, {"v", iparmtext}};

// ---- Family i ----
void iclip(ROWCALL& r) { put(r, r.c.r != 0 ? "Clip !" : " "); }
const ROW irows[] = {{"c", iclip}};

// ---- Family j ----
void jstem(ROWCALL& r) {
  if (r.i >= 0 && r.i < 6) put(r, stemname(r.i).c_str());
}
void jlayout(ROWCALL& r) {
  static const char* const names[3] = {"Encoder", "Button", "Motor Pot"};
  if (r.i >= 0 && r.i < 3) prints(r, names[r.i]);
}
void jsystem(ROWCALL& r) {
  static const char* const names[7] = {"Hardware", "Interface", "Engine", "VFD Display",
                                       "Metering", "Transport", "Debug"};
  put(r, r.i >= 0 && r.i < 7 ? names[r.i] : "");
}
void jindex(ROWCALL& r) { printi(r, r.i + 1); }
void jparent(ROWCALL& r) { printi(r, r.p + 1); }
const ROW jrows[] = {{"A", jstem}, {"L", jlayout}, {"S", jsystem}, {"j", jindex}, {"p", jparent}};

// ---- Family s ----
void sengine(ROWCALL& r) { put(r, enginedisplayname != nullptr ? enginedisplayname : ""); }
void sautomode(ROWCALL& r) {
  static const char* const names[13] = {
      "Write",         "Read",           "Trim",           "Touch",        "Isolate",
      "Latch",         "Off",            "Mixed",          "Invalid!",     "Write & Release",
      "Write & Hold",  "Update & Release", "Update & Hold"};
  const int m = consolestate.automodesel;
  if (m >= 0 && m < 13) prints(r, names[m]);
}
void sparm(ROWCALL& r) {
  const int a = consolestate.activeparm;
  if (a == 95) return put(r, " ");
  // codes and names are parallel lists, so an entry must be added to both and to the loop's bound.
  // Only the "Dyn %d" name shows the index: activeparm 41 with activeindex 1 gives "Dyn 2".
  static const int codes[6] = {55, 13, 15, 27, 41, 46};
  static const char* const names[6] = {"Channel", "Fader", "Output", "EQ", "Dyn %d", "Aux"};
  for (int k = 0; k < 6; ++k) {
    if (codes[k] == a) {
      checkedformat(r.c.out, r.c.size, names[k], {consolestate.activeindex + 1});
      return;
    }
  }
  put(r, "");
}
const ROW lowsrows[] = {{"", sengine}, {"m", sautomode}, {"p", sparm}};

// Letters differ by case: 'I' and 'i', like 'S' and 's', are separate families with their own
// rows. 'B' and 'T' have no rows, because their preludes write the whole text and return false.
const FAMILY families[] = {
    {'A', nullptr, arows, std::size(arows)},
    {'B', bprelude, nullptr, 0},
    {'D', dprelude, drows, std::size(drows)},
    {'E', eprelude, erows, std::size(erows)},
    {'G', nullptr, grows, std::size(grows)},
    {'I', nullptr, caprows, std::size(caprows)},
    {'L', nullptr, lrows, std::size(lrows)},
    {'M', nullptr, mrows, std::size(mrows)},
    {'P', nullptr, prows, std::size(prows)},
    {'S', nullptr, srows, std::size(srows)},
    {'T', tprelude, nullptr, 0},
    {'i', nullptr, irows, std::size(irows)},
    {'j', nullptr, jrows, std::size(jrows)},
    {'s', nullptr, lowsrows, std::size(lowsrows)},
};

}  // namespace

// Returns false only for a missing or empty code or an unknown family letter. True means the
// family was found, not that text was written, so the output should hold something sensible before
// the call.
bool runformatter(FORMATCALL& call) {
  const char letter = call.code != nullptr ? call.code[0] : 0;
  if (letter == 0) return false;
  const FAMILY* family = nullptr;
  for (const FAMILY& f : families) {
    if (f.letter == letter) family = &f;
  }
  if (family == nullptr) return false;
  const AOBJECT* o = call.object;
  // Every row takes n from the whole 32-bit range (sums and negations are made in 64 bits).
  ROWCALL r{call, call.code + 1, truncatevalue(call.v), o != nullptr ? o->index : 0,
            o != nullptr && o->parent != nullptr ? o->parent->index : 0};
  // Runs before the row is chosen, so a prelude that ends the formatting also does so for codes
  // whose member no row knows.
  if (family->prelude != nullptr && !family->prelude(r)) return true;
  const char* member = call.code + 1;
  const ROW* best = nullptr;
  size_t bestlength = 0;
  for (int k = 0; k < family->count; ++k) {
    const ROW& row = family->rows[k];
    const size_t length = std::strlen(row.member);
    const bool match = length == 0 ? member[0] == 0
                                   : std::strncmp(member, row.member, length) == 0;
    // The longest match wins, so the order of rows does not matter. For "DML1" the row "ML"
    // matches with length 2, and dmls then finds "1" in r.member.
    if (match && (best == nullptr || length > bestlength)) {
      best = &row;
      bestlength = length;
    }
  }
  if (best == nullptr) return true;
  r.member = member + bestlength;
  best->fn(r);
  return true;
}
