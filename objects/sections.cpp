// Stems, meters and section utilities: the six stem slots and their field indicators, the
// speakers of a field by engine kind, the meter settings and clearing, the recorder strip
// meters, the transport meter peaks, the solo LEDs, the in-use marks, the monitor volume
// knob, the memory-state bits and a few one-line operations of the console state.
#include "objects/sections.h"

#include <algorithm>
#include <cstdlib>

#include "config/valuetable.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "core/aobject.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/lamps.h"
#include "objects/pots.h"
#include "objects/consolestate.h"
#include "objects/mirror.h"
#include "objects/casts.h"

namespace {

// Keeps the console's indicators and derived values in step with its object tree. Objects are
// found by dictionary type through one table of type numbers, read with helpers that take a
// missing object as 0, and written through change calls, so a section the console lacks is passed
// over. Stem allocation scans the fields of mix channel 0 and fills slot and route arrays in the
// console state; the names, stem indicators and speaker states are worked out from those arrays,
// so it has to run before them. Operations that change several objects take the console lock
// first, and some call one another while holding it.
constexpr int STEMSLOTS = 6;

// ---- Speaker states by engine kind and field type ----

// What speaker k becomes.
enum SPEAKERRULE : uint8_t {
  SPK_KEEP,         // unchanged
  SPK_OFF,          // 0
  SPK_ON,           // 1
  SPK_K1,           // k = 1
  SPK_K02,          // k = 0 or 2
  // The FREE rules test the route count handed to speakerstate, which is 0 for a field with few
  // routed stems too, so such a field still counts as free.
  SPK_K1FREE,       // k = 1 while the field is not routed as stems
  SPK_K02FREE,      // k = 0 or 2 while the field is not routed as stems
  SPK_K5ON,         // k = 5: 1, other k unchanged
  SPK_KLT5,         // k < 5
  SPK_KLT5NOT1,     // k < 5 and k != 1
};

// Field types with a column of their own; every other type uses the last column.
constexpr int SPEAKERFIELDTYPES[] = {0, 1, 2, 3, 12, 13};
// One column per entry of SPEAKERFIELDTYPES plus the last one for other types. speakerstate
// indexes that array up to SPEAKERCOLUMNS - 2, so a new field type needs an entry there, a higher
// count here and a rule in every row.
constexpr int SPEAKERCOLUMNS = 7;

struct SPEAKERROW {
  int enginekind;
  SPEAKERRULE rules[SPEAKERCOLUMNS];  // t = 0, 1, 2, 3, 12, 13, other
};

// The rules stand in the column order given above. Example: on SPEAKER_ENGINE_GNX a field of type
// 2 uses SPK_KLT5NOT1, which turns speakers 0, 2, 3 and 4 on and speaker 1 and those from 5 up
// off. An engine kind without a row leaves its speakers as they are.
constexpr SPEAKERROW SPEAKERROWS[] = {
    {SPEAKER_ENGINE_PMX, {SPK_K1FREE, SPK_K02FREE, SPK_OFF, SPK_K5ON, SPK_OFF, SPK_OFF, SPK_OFF}},
    {SPEAKER_ENGINE_GNX, {SPK_K1, SPK_K02, SPK_KLT5NOT1, SPK_ON, SPK_KLT5, SPK_OFF, SPK_OFF}},
    {SPEAKER_ENGINE_STP, {SPK_K1, SPK_K02, SPK_KLT5NOT1, SPK_ON, SPK_KLT5, SPK_OFF, SPK_OFF}},
};

// ---- Object access ----

// Holds the console lock for one operation when a core runs.
using HOLDCONSOLE = COREHOLD;

// Dictionary types the operations use.
struct SECTIONTYPES {
  int mixchan = typeofpath("MIX/CHAN");
  int mixfield = typeofpath("MIX/CHAN/FIELD");
  int fieldtype = typeofpath("MIX/CHAN/FIELD/TYPE");
  int fieldstem = typeofpath("MIX/CHAN/FIELD/STEM");
  int mixnames = typeofpath("SYSPAGE/MIXNAMES");
  int mixnamesx = typeofpath("SYSPAGE/MIXNAMESX");
  int routesz = typeofpath("SYSPAGE/ROUTESZ");
  int volumeknobdis = typeofpath("SYSPAGE/VOLUMEKNOBDIS");
  int stemind = typeofpath("ANCIL/LOWER/STEMIND");
  int ancilsololed = typeofpath("ANCIL/LOWER/SOLOLED");
  int monsololed = typeofpath("MONLOWER/SOLOLED");
  int selfieldon = typeofpath("SELECT/FIELD/ON");
  int selfieldsel = typeofpath("SELECT/FIELD/FIELDSEL");
  int selfieldtype = typeofpath("SELECT/FIELD/TYPE");
  int selxpan = typeofpath("SELECT/FIELD/XPAN");
  int selypan = typeofpath("SELECT/FIELD/YPAN");
  int selpeakwarn = typeofpath("SELECT/PEAKWARN");
  int workmeterred = typeofpath("WORK/CHAN/METERRED");
  int workmeteryel = typeofpath("WORK/CHAN/METERYEL");
  int workpeakwarn = typeofpath("WORK/CHAN/PEAKWARN");
  int workoverload = typeofpath("WORK/CHAN/OVERLOAD");
  int workfadertouch = typeofpath("WORK/CHAN/FADERTOUCH");
  int xmeter = typeofpath("XPORT/METER");
  int xmeterred = typeofpath("XPORT/METER/METERRED");
  int xmeteryel = typeofpath("XPORT/METER/METERYEL");
  int xlevel = typeofpath("XPORT/METER/LEVEL");
  int xpeak = typeofpath("XPORT/METER/PEAK");
  int xoverload = typeofpath("XPORT/METER/OVERLOAD");
  int xfieldlevel = typeofpath("XPORT/FIELD/LEVEL");
  int orv = typeofpath("ORV");
  int orvchan = typeofpath("ORV/CHAN");
  int orvmeterred = typeofpath("ORV/CHAN/METERRED");
  int orvmeteryel = typeofpath("ORV/CHAN/METERYEL");
  int orvoverload = typeofpath("ORV/CHAN/OVERLOAD");
  int orvmeterx = typeofpath("ORV/CHAN/METERX");
  int orvpeakx = typeofpath("ORV/CHAN/PEAKX");
  int orvmeter = typeofpath("ORV/CHAN/METER");
  int orvpeak = typeofpath("ORV/CHAN/PEAK");
  int orvsel = typeofpath("ORV/CHAN/SEL");
  int orvon = typeofpath("ORV/CHAN/ON");
  int orvlevel = typeofpath("ORV/CHAN/LEVEL");
  int volume = typeofpath("XPORT/VOLUME");
  int dim = typeofpath("XPORT/DIM");
  int dimon = typeofpath("XPORT/DIMON");
  int grcvol = typeofpath("XPORT/GRCVOL");
  int volsum = typeofpath("XPORT/VOLSUM");
  int refkey = typeofpath("XPORT/REF/KEY");
  int refval = typeofpath("XPORT/REF/REFVAL");
};

// Being constexpr, the table has its paths resolved while compiling, so using a type costs no
// search by name at run time.
constexpr SECTIONTYPES sectiontypes{};

// getobject; null without a core.
AOBJECT* objectof(int type, int i1 = 0, int i2 = 0) {
  if (thecore == nullptr) return nullptr;
  return thecore->getobject(type, i1, i2);
}

// Instances in member slot `slot` of the object (0 when absent).
int slotcount(const AOBJECT* object, int slot) {
  // The slot may come from a dictionary type or from a channel's role table, so it is checked
  // against this object's own member count before the array is read.
  if (object == nullptr || slot < 0 || slot >= object->nmembers || object->membercount == nullptr) {
    return 0;
  }
  return object->membercount[slot];
}

// Element j of the object's member of dictionary type `type`; null when absent.
AOBJECT* memberof(const AOBJECT* object, int type, int j = 0) {
  if (object == nullptr || type < 0) return nullptr;
  // The slot is a position within the type's parent, so the object must be an instance of that
  // parent type; another kind of object would yield an unrelated member.
  return object->member(objtype(type).slot, j);
}

// Number of elements of the object's member of dictionary type `type`.
int membercountof(const AOBJECT* object, int type) {
  return type < 0 ? 0 : slotcount(object, objtype(type).slot);
}

int32_t valueof(AOBJECT* object) { return object != nullptr ? object->getvalue() : 0; }

// change(value, source) on an object that may be missing.
void put(AOBJECT* object, int32_t value, CHANGE_SOURCE source = SRC_UI) {
  if (object != nullptr) object->change(value, source);
}

// Forced change: the outputs repeat even when the value stays.
void putforced(AOBJECT* object, int32_t value, CHANGE_SOURCE source = SRC_UI) {
  if (object == nullptr) return;
  // Must be set before the change so that it applies to this very call.
  object->force = 1;
  object->change(value, source);
}

// Descends one level of the chain per call: chain[level] is the type to visit below object, and
// chain[0] is the type wanted, where fn is called. Missing elements are skipped together with
// everything below them.
void walk(AOBJECT* object, const int* chain, int level, void (*fn)(AOBJECT*, void*), void* ctx) {
  const int slot = objtype(chain[level]).slot;
  const int n = slotcount(object, slot);
  for (int j = 0; j < n; j++) {
    AOBJECT* element = object->member(slot, j);
    if (element == nullptr) continue;
    if (level == 0) {
      fn(element, ctx);
    } else {
      walk(element, chain, level - 1, fn, ctx);
    }
  }
}

// Calls fn on every object of the dictionary type: every element at every level of its
// chain. Nothing for a missing type or while the hierarchy is not ready.
template <class FN>
void eachobject(int type, FN fn) {
  if (type <= 0 || thecore == nullptr) return;
  AOBJECT* root = thecore->getobject(0);
  if (root == nullptr) return;
  // The loop bound below lets depth reach OBJTYPE_MAXDEPTH + 1 at most, which is exactly the room
  // in this array.
  int chain[OBJTYPE_MAXDEPTH + 1];
  int depth = 0;
  // Built from the wanted type upwards, so it is walked from its end. For WORK/CHAN/METERRED it
  // holds METERRED, CHAN, WORK, and the walk starts at level 2 with the WORK members of the root.
  for (int t = type; t != 0 && depth <= OBJTYPE_MAXDEPTH; t = objtype(t).parent) chain[depth++] = t;
  // The callable travels as an untyped pointer so that walk can stay an ordinary recursive
  // function. The pointer stays valid because walk returns before fn goes out of scope.
  walk(root, chain, depth - 1,
       [](AOBJECT* o, void* ctx) { (*static_cast<FN*>(ctx))(o); }, &fn);
}

// The route count of field f; a field outside the six slots has none.
int32_t routecountof(const CONSOLESTATE& state, int f) {
  // The range check is needed because allocstems numbers the free slots onwards from the last
  // allocated field, which can give field numbers of 6 and above.
  return f >= 0 && f < STEMSLOTS ? state.routecount[f] : 0;
}

// The selected channel's field f is on and has a speaker on.
bool fieldactive(AOBJECT_CHAN* channel, int f) {
  // A field that is switched on but has no speaker on counts as inactive, as does one the channel
  // lacks.
  AOBJECT* field = changroup(channel, ROLE_FIELD, f);
  if (field == nullptr) return false;
  if (valueof(channested(channel, ROLE_FIELD_ON, f)) == 0) return false;
  const int slot = channel->roles[ROLE_FIELD_SPKRON];
  const int n = slotcount(field, slot);
  for (int k = 0; k < n; k++) {
    if (valueof(field->member(slot, k)) != 0) return true;
  }
  return false;
}

// |a - b| <= range x percent / 100, exactly.
bool within(int32_t a, int32_t b, int32_t range, int percent) {
  // Multiplying out instead of dividing avoids rounding, and 64 bits keep the difference and both
  // products from overflowing. With a range of 1024 and 10 percent the limit is 10240: a distance
  // of 102 gives 10200 and passes, 103 gives 10300 and fails.
  return std::llabs(static_cast<long long>(a) - b) * 100 <= static_cast<long long>(range) * percent;
}

}  // namespace

// One bound quarn subobject is enough. Subobjects of other kinds are passed over, and a negative
// boundindex means not bound.
bool stemrouted(AOBJECT* stem) {
  if (stem == nullptr) return false;
  for (SUBOBJECT* b = stem->subobjects; b != nullptr; b = AOBJECT::nextsubobject(b)) {
    SUBOBJECT_QUARN* q = toquarn(b);
    if (q != nullptr && q->boundindex >= 0) return true;
  }
  return false;
}

int routedstems(AOBJECT* field) {
  if (field == nullptr) return 0;
  // Searched below the field's own type, so the count is not tied to the fields of MIX/CHAN. A
  // negative type counts as no stems.
  const int type = findobjtype(field->type, "STEM");
  const int n = membercountof(field, type);
  int routed = 0;
  for (int s = 0; s < n; s++) {
    if (stemrouted(memberof(field, type, s))) routed++;
  }
  return routed;
}

// Works out a speaker's state from its arguments alone and changes nothing; v is the present
// state, returned where no rule applies. Example: on SPEAKER_ENGINE_PMX, speaker 1 of a type 0
// field becomes 1 with routed = 0 but 0 with routed = 2.
int32_t speakerstate(int enginekind, int fieldtype, int k, int32_t routed, int32_t v) {
  const SPEAKERROW* row = nullptr;
  for (const SPEAKERROW& r : SPEAKERROWS) {
    if (r.enginekind == enginekind) row = &r;
  }
  if (row == nullptr) return v;
  // Starts at the column for other types, which stands unless the loop finds the field type
  // listed.
  int column = SPEAKERCOLUMNS - 1;
  for (int c = 0; c < SPEAKERCOLUMNS - 1; c++) {
    if (SPEAKERFIELDTYPES[c] == fieldtype) column = c;
  }
  switch (row->rules[column]) {
    case SPK_KEEP: return v;
    case SPK_OFF: return 0;
    case SPK_ON: return 1;
    case SPK_K1: return k == 1;
    case SPK_K02: return k == 0 || k == 2;
    case SPK_K1FREE: return k == 1 && routed == 0;
    case SPK_K02FREE: return (k == 0 || k == 2) && routed == 0;
    case SPK_K5ON: return k == 5 ? 1 : v;
    case SPK_KLT5: return k < 5;
    case SPK_KLT5NOT1: return k < 5 && k != 1;
  }
  return v;
}

// ---- Stems ----

void CONSOLESTATE::allocstems() {
  // Works in three passes: reset every slot, hand out slots in field order to routed stems, then
  // point the slots left over at the fields that follow.
  HOLDCONSOLE hold;
  const SECTIONTYPES& t = sectiontypes;
  // Route counts are per field and recounted here: a field without routed stems (or one
  // the console lacks) has none, whatever an earlier allocation left.
  for (int k = 0; k < STEMSLOTS; k++) {
    stemfield[k] = k;
    stemelem[k] = 0;
    stemtype[k] = 0;
    stemalloc[k] = 0;
    routecount[k] = 0;
  }
  int slot = 0;
  int next = 0;
  for (int f = 0; f < STEMSLOTS; f++) {
    AOBJECT* field = objectof(t.mixfield, 0, f);
    if (field == nullptr) continue;
    const int32_t ftype = valueof(memberof(field, t.fieldtype));
    const int n = routedstems(field);
    logline("stem count %.256s %d %d", static_cast<const char*>(field->tracename()), ftype, n);
    if (n <= 0) continue;
    // Entered under the field number, not the slot number. A type 0 field needs more than one
    // routed stem and a type 1 field more than two: type 0 with 1 stem gives 0 and with 2 gives 2,
    // while type 1 with 2 gives 0 and with 3 gives 3. Other types give 0.
    routecount[f] = (ftype == 0 && n > 1) || (ftype == 1 && n > 2) ? n : 0;
    // A stereo or mono field takes one slot; any other field one per routed element.
    const bool single = ftype == 0 || ftype == 1;
    bool allocated = false;
    const int stems = membercountof(field, t.fieldstem);
    // For a single-slot field the loop ends after its first routed stem, so stemelem holds the
    // lowest routed element.
    for (int s = 0; s < stems && !(single && allocated); s++) {
      if (!stemrouted(memberof(field, t.fieldstem, s))) continue;
      // Ends the loop over this field's stems but not the one over the fields, so later fields
      // still get their route counts once the slots have run out.
      if (slot >= STEMSLOTS) break;
      logline("Allocate fldsel %d to %d %d", slot, f, s);
      stemfield[slot] = f;
      stemelem[slot] = s;
      stemtype[slot] = ftype;
      stemalloc[slot] = 1;
      next = f + 1;
      slot++;
      allocated = true;
    }
  }
  // The free slots show the fields after the last allocated one; each free slot also clears
  // the route count kept at its own index, so a free slot never shows a stale route size.
  for (int k = slot; k < STEMSLOTS; k++) {
    // Example: if fields 0 and 2 take one slot each, next is 3 and slots 2 to 5 show fields 3, 4,
    // 5 and 6. Field 6 lies past the six fields scanned above, so readers of stemfield must allow
    // for such numbers.
    stemfield[k] = next++;
    stemelem[k] = 0;
    stemtype[k] = 0;
    routecount[k] = 0;
  }
  // The names follow the slots, so they are refreshed last, when stemfield is complete. The call
  // takes the console lock again while it is held here, so COREHOLD has to allow nesting.
  updatemixnames();
}

void CONSOLESTATE::updatemixnames() {
  HOLDCONSOLE hold;
  const SECTIONTYPES& t = sectiontypes;
  for (int k = 0; k < STEMSLOTS; k++) {
    AOBJECT* source = stemfield[k] >= 0 ? objectof(t.mixnames, stemfield[k]) : nullptr;
    // A slot without a name source gets an empty text, so the name of a previous allocation does
    // not stay on display.
    ASTRING name = source != nullptr ? source->gettext() : ASTRING();
    if (AOBJECT* x = objectof(t.mixnamesx, k); x != nullptr) x->changetext(name, SRC_UI);
    put(objectof(t.routesz, k), routecountof(*this, stemfield[k]));
  }
}

// A negative slot refreshes every stem indicator, any other value just that one. Nothing changes
// while no channel is selected.
void CONSOLESTATE::updatestems(int slot, CHANGE_ORIGIN origin) {
  HOLDCONSOLE hold;
  AOBJECT_SCHAN* channel = selectedchannel();
  if (channel == nullptr) return;
  const SECTIONTYPES& t = sectiontypes;
  const int indicators = thecore != nullptr ? thecore->countobjects(t.stemind) : 0;
  const int first = slot < 0 ? 0 : slot;
  const int last = slot < 0 ? indicators : slot + 1;
  for (int k = first; k < last; k++) {
    // The console may have more indicators than slots; those beyond the sixth are switched off
    // without reading past stemfield.
    const bool active = k < STEMSLOTS && fieldactive(channel, stemfield[k]);
    put(objectof(t.stemind, k), active ? 1 : 0);
    // The field-on key mirrors the selected slot, and the caller's origin is passed along with its
    // new value.
    if (k == stemsel) {
      if (AOBJECT* on = objectof(t.selfieldon); on != nullptr) on->setvalue(active, origin, SRC_UI);
    }
  }
  bool any = false;
  // Read back from all indicators even when one slot was refreshed, since another slot may still
  // be active.
  for (int k = 0; k < indicators; k++) any = any || valueof(objectof(t.stemind, k)) != 0;
  put(objectof(t.selfieldsel), any ? 1 : 0);
}

// Applies the speakerstate rules to field f of the selected channel. It reads the field's type and
// route count, so it has to be repeated when either changes.
void CONSOLESTATE::updatefieldspeakers(int f) {
  HOLDCONSOLE hold;
  AOBJECT_SCHAN* channel = selectedchannel();
  AOBJECT* field = changroup(channel, ROLE_FIELD, f);
  if (field == nullptr) return;
  const int32_t ftype = valueof(channested(channel, ROLE_FIELD_TYPE, f));
  const int32_t routed = routecountof(*this, f);
  const int slot = channel->roles[ROLE_FIELD_SPKRON];
  const int n = slotcount(field, slot);
  for (int k = 0; k < n; k++) {
    AOBJECT* speaker = field->member(slot, k);
    if (speaker == nullptr) continue;
    const int32_t v = speaker->getvalue();
    const int32_t s = speakerstate(workingconfig.enginefilekind, ftype, k, routed, v);
    // Speakers already in the right state are left alone, which avoids needless changes; the
    // others change with SRC_GROUP as their source.
    if (s != v) speaker->change(s, SRC_GROUP);
  }
}

void CONSOLESTATE::setfieldon(int32_t value, CHANGE_SOURCE source) {
  put(objectof(sectiontypes.selfieldon), value, source);
}

// ---- Meters ----

void CONSOLESTATE::setmeterholds() {
  HOLDCONSOLE hold;
  const SECTIONTYPES& t = sectiontypes;
  const int32_t red = consoleoptions.meterred;
  const int32_t yellow = consoleoptions.meteryellow;
  // Two steps down per unit of headroom: a peakheadroom of 10 gives 180, and 0 gives 200.
  const int32_t warn = 200 - 2 * consoleoptions.peakheadroom;
  eachobject(t.workmeterred, [&](AOBJECT* o) { put(o, red); });
  eachobject(t.workmeteryel, [&](AOBJECT* o) { put(o, yellow); });
  eachobject(t.workpeakwarn, [&](AOBJECT* o) { put(o, warn); });
  put(objectof(t.selpeakwarn), warn);
  eachobject(t.xmeterred, [&](AOBJECT* o) { put(o, red); });
  eachobject(t.xmeteryel, [&](AOBJECT* o) { put(o, yellow); });
  eachobject(t.orvmeterred, [&](AOBJECT* o) { put(o, red); });
  eachobject(t.orvmeteryel, [&](AOBJECT* o) { put(o, yellow); });
}

void CONSOLESTATE::resetmeters() {
  HOLDCONSOLE hold;
  const SECTIONTYPES& t = sectiontypes;
  // Steps through the channel types by number, so it relies on every type from CHANTYPE_CHANNEL to
  // CHANTYPE_MASTER being a valid one.
  for (int type = CHANTYPE_CHANNEL; type <= CHANTYPE_MASTER; type++) {
    const int n = channelcount(type);
    for (int i = 0; i < n; i++) {
      if (AOBJECT_METER* m = tometer(chanmember(channel(type, i), ROLE_METER)); m != nullptr) {
        m->peak1 = 0;
      }
    }
  }
  // meterpeaks derives the transport overload from peak1 of these field meters, so they must be
  // cleared along with the transport meters, or the old overload would return on its next pass.
  eachobject(t.xfieldlevel, [](AOBJECT* o) {
    if (AOBJECT_METER* m = tometer(o); m != nullptr) m->peak1 = 0;
  });
  eachobject(t.workoverload, [](AOBJECT* o) { putforced(o, 0); });
  eachobject(t.orvoverload, [](AOBJECT* o) { putforced(o, 0); });
  // Sends the output again without changing the value.
  eachobject(t.orvmeterx, [](AOBJECT* o) { o->sendhwout(SRC_UI); });
  eachobject(t.xlevel, [](AOBJECT* o) {
    if (AOBJECT_METER* m = tometer(o); m != nullptr) {
      m->peak2 = 0;
      m->peak1 = 0;
    }
    put(o, 0);
  });
  eachobject(t.xoverload, [](AOBJECT* o) { putforced(o, 0); });
}

// Gives each transport meter the highest peak among the fields chosen by fieldmask and its own
// level, and the highest overload among those fields. Both are kept in the meter itself and shown
// on its PEAK and OVERLOAD objects.
void CONSOLESTATE::meterpeaks() {
  HOLDCONSOLE hold;
  const SECTIONTYPES& t = sectiontypes;
  const int meters = thecore != nullptr ? thecore->countobjects(t.xmeter) : 0;
  for (int m = 0; m < meters; m++) {
    AOBJECT_METER* level = tometer(objectof(t.xlevel, m));
    if (level == nullptr) continue;
    int32_t peak = 0;
    int32_t over = 0;
    // Field meters carry an offset of 200; without a table the transport meter has no
    // positions to map them to and shows its own level only.
    if (const VALUETABLE* table = level->table; table != nullptr) {
      for (int f = 0; f < STEMSLOTS; f++) {
        if ((fieldmask & (1 << f)) == 0) continue;
        AOBJECT_METER* source = tometer(objectof(t.xfieldlevel, f, m));
        if (source == nullptr) continue;
        // Example: a peak2 of 180 is looked up as -20. Where upperbound gives 0 the result is -1,
        // which loses against the starting 0, so a peak below the table shows as 0.
        peak = std::max(peak, table->upperbound(source->peak2 - 200.0) - 1);
        over = std::max(over, table->upperbound(source->peak1 - 200.0) - 1);
      }
    }
    // The meter's own level is already a table position, so it is compared without conversion.
    peak = std::max(peak, level->getvalue());
    level->peak2 = peak;
    put(objectof(t.xpeak, m), peak);
    level->peak1 = over;
    put(objectof(t.xoverload, m), over);
  }
}

void CONSOLESTATE::orvstripmeter(int section, int strip) {
  // Checked before the lock is taken, so a closing core is left alone.
  if (thecore == nullptr || thecore->closing != 0) return;
  HOLDCONSOLE hold;
  const SECTIONTYPES& t = sectiontypes;
  AOBJECT* s = objectof(t.orvchan, section, strip);
  if (s == nullptr) return;
  AOBJECT* meterx = memberof(s, t.orvmeterx);
  AOBJECT* peakx = memberof(s, t.orvpeakx);
  // Mode 0 copies the strip's meter value and held peak to the display objects, mode 2 shows a
  // level setting as a position instead, and other modes leave the strip unchanged.
  if (metermode == 0) {
    AOBJECT* meter = memberof(s, t.orvmeter);
    AOBJECT_METER* m = tometer(meter);
    put(meterx, valueof(meter));
    put(peakx, m != nullptr ? m->peak2 : 0);
  } else if (metermode == 2) {
    AOBJECT_SCHAN* chan = stripchannel(s);
    if (chan == nullptr) return;
    // Cleared first so that no bar or peak from mode 0 stays beside the position.
    put(meterx, 0);
    put(peakx, 0);
    // A negative metersub selects the channel's own level, otherwise the level of that aux send.
    AOBJECT* source = metersub < 0 ? chanmember(chan, ROLE_LEVEL)
                                   : channested(chan, ROLE_AUXSEND_LEVEL, metersub);
    int32_t shown = 0;
    if (source != nullptr) {
      const int64_t v = source->getvalue();
      const int64_t top = (meterx != nullptr ? meterx->range : 1) - 1;
      const int64_t span = std::max<int32_t>(source->range, 1);
      // Scales to 1 up to the top position, keeping 0 for a source at 0. With a meterx range of 17
      // and a source range of 1024, top is 16: a value of 1 gives 1, 512 gives 9 and 1023 gives
      // 16. The product is formed in 64 bits so that it cannot overflow.
      shown = v == 0 ? 0 : static_cast<int32_t>(top * v / span + 1);
    }
    put(memberof(s, t.orvoverload), shown);
  }
}

void CONSOLESTATE::refreshorvstrips(int section, CHANGE_SOURCE source) {
  {
    HOLDCONSOLE hold;
    const SECTIONTYPES& t = sectiontypes;
    AOBJECT* sec = objectof(t.orv, section);
    // Leaves the whole method, so a missing section does not refresh the LEDs either.
    if (sec == nullptr) return;
    const int n = membercountof(sec, t.orvchan);
    for (int j = 0; j < n; j++) {
      AOBJECT* strip = memberof(sec, t.orvchan, j);
      if (strip == nullptr) continue;
      if (AOBJECT_SCHAN* chan = stripchannel(strip); chan != nullptr) {
        copytoorvstrip(chan, strip);
      } else {
        // A strip without a channel is blanked, otherwise it would go on showing the channel it
        // had before.
        put(memberof(strip, t.orvsel), 0, source);
        put(memberof(strip, t.orvon), 0, source);
        put(memberof(strip, t.orvlevel), 0, source);
      }
      put(memberof(strip, t.orvmeter), 0);
      put(memberof(strip, t.orvmeterx), 0);
      put(memberof(strip, t.orvpeak), 0);
      put(memberof(strip, t.orvpeakx), 0);
      // Forced so that the overload output is sent again even if the object already held 0.
      putforced(memberof(strip, t.orvoverload), 0);
    }
  }
  // Called after the block above has ended its hold on the console lock.
  refreshleds();
}

// ---- Solo, in use, memory bits ----

void CONSOLESTATE::setsololeds(int32_t on) {
  HOLDCONSOLE hold;
  put(objectof(sectiontypes.ancilsololed), on);
  put(objectof(sectiontypes.monsololed), on);
  // Switching the LEDs on leaves soloflag as it is; switching them off clears it.
  if (on == 0) soloflag = 0;
}

// Leaves soloed as the one channel with solo on, across all four channel types. With null every
// solo goes off, and the solo LEDs with them.
void CONSOLESTATE::refreshsolo(AOBJECT* soloed) {
  HOLDCONSOLE hold;
  auto mark = [&](AOBJECT_SCHAN* chan) {
    AOBJECT* solo = chanmember(chan, ROLE_SOLO);
    if (solo == nullptr) return;
    const int32_t want = chan == soloed ? 1 : 0;
    // The test keeps channels already in the right state from sending a change.
    if (solo->getvalue() != want) solo->change(want, SRC_UI);
  };
  for (int i = channelcount(CHANTYPE_CHANNEL) - 1; i >= 0; i--) mark(channel(CHANTYPE_CHANNEL, i));
  for (int type : {CHANTYPE_MIXBUS, CHANTYPE_AUX, CHANTYPE_MASTER}) {
    const int n = channelcount(type);
    for (int i = 0; i < n; i++) mark(channel(type, i));
  }
  if (soloed == nullptr) setsololeds(0);
}

void CONSOLESTATE::markinuse(int type, int o1, int w1, int o2, int w2) {
  HOLDCONSOLE hold;
  // The second range counts only if it starts at or after the end of the first. With o1 = 0, w1 =
  // 8 and o2 = 4 it is dropped and channels 0 to 7 are marked; with o2 = 8 it is kept. Sums are
  // taken in 64 bits so that large widths cannot wrap.
  if (static_cast<int64_t>(o2) < static_cast<int64_t>(o1) + w1) w2 = 0;
  const int n = channelcount(type);
  for (int i = 0; i < n; i++) {
    AOBJECT_SCHAN* chan = channel(type, i);
    const bool inside = (i >= o1 && static_cast<int64_t>(i) < static_cast<int64_t>(o1) + w1) ||
                        (i >= o2 && static_cast<int64_t>(i) < static_cast<int64_t>(o2) + w2);
    put(chanmember(chan, ROLE_INUSE), inside ? 1 : 0);
    AOBJECT* sel = chanmember(chan, ROLE_SEL);
    // Writes the same selection back, forced, so that its output is repeated after the in-use
    // mark.
    if (sel != nullptr) putforced(sel, sel->getvalue());
  }
}

void CONSOLESTATE::clearmemstate(int type, bool all) {
  HOLDCONSOLE hold;
  uint32_t mask = ~0u;
  if (!all) {
    // A shift by a negative count or by 32 and more is undefined, so such a membit clears nothing.
    if (membit < 0 || membit >= 32) return;
    mask = 1u << membit;
  }
  if (type <= 0 || type >= OBJTYPE_COUNT) return;
  AOBJECT_SCHAN* first = toschan(objectof(type));
  // The first object stands for its type: without a memory state there, the walk over all the
  // others is skipped.
  if (chanmember(first, ROLE_MEMSTATE) == nullptr) return;
  eachobject(type, [mask](AOBJECT* o) {
    AOBJECT* mem = chanmember(toschan(o), ROLE_MEMSTATE);
    // Example: with membit 3 the mask is 8, and a state of 15 becomes 7; the other bits stay.
    if (mem != nullptr) mem->change(static_cast<int32_t>(mem->getvalue() & ~mask), SRC_UI);
  });
}

// ---- Monitor volume, faders, pan ----

void CONSOLESTATE::volumeknob(CHANGE_SOURCE source) {
  HOLDCONSOLE hold;
  const SECTIONTYPES& t = sectiontypes;
  AOBJECT* volume = objectof(t.volume);
  if (volume == nullptr) return;
  int32_t v = volume->getvalue();
  if (consoleoptions.volumeguard != 0) {
    // The knob must move well away from where it was left before it takes over again.
    if (within(v, lastvolume, volume->range, 10)) return;
    consoleoptions.volumeguard = 0;
    if (AOBJECT* dis = objectof(t.volumeknobdis); dis != nullptr) dis->press(SRC_UI);
  } else {
    lastvolume = v;
  }
  if (refindex >= 0 && valueof(objectof(t.refkey)) != 0) {
    // While the reference key is on, the chosen reference value takes the place of the knob's
    // position and goes through the same table.
    if (AOBJECT* ref = objectof(t.refval, refindex); ref != nullptr) v = ref->getvalue();
  }
  int32_t level = volume->table != nullptr ? volume->table->get(v) : v;
  // Served before the dim is applied, so GRCVOL gets the undimmed level and VOLSUM below the
  // dimmed one.
  if (AOBJECT* grc = objectof(t.grcvol); grc != nullptr) {
    grc->storevalue(level);
    grc->notifyvalue(source);
  }
  if (valueof(objectof(t.dimon)) != 0) {
    // The further the dim value lies below its range, the more is taken off: a range of 61 and a
    // value of 41 lower the level by 2000.
    if (AOBJECT* dim = objectof(t.dim); dim != nullptr) level -= (dim->range - dim->getvalue()) * 100;
  }
  if (AOBJECT* sum = objectof(t.volsum); sum != nullptr) {
    sum->storevalue(level);
    sum->notifyvalue(source);
  }
}

void CONSOLESTATE::retouchfaders() {
  HOLDCONSOLE hold;
  eachobject(sectiontypes.workfadertouch, [](AOBJECT* o) {
    // Faders touched at the moment send their touch state again; the others send nothing.
    if (o->getvalue() != 0) putforced(o, 1);
  });
}

// True when the pan controls are close enough to the stored pan to take over, or when there is
// nothing to compare: the option is off or the field is of type 0.
bool CONSOLESTATE::panatref() {
  if (consoleoptions.panref == 0) return true;
  HOLDCONSOLE hold;
  const SECTIONTYPES& t = sectiontypes;
  const int32_t ftype = valueof(objectof(t.selfieldtype));
  if (ftype == 0) return true;
  // A pan the console lacks has nothing to pick up.
  auto atref = [](AOBJECT* object) {
    AOBJECT_SELPAN* pan = toselpan(object);
    // With a range of 256, an inputpos up to 12 away from the value passes and 13 does not.
    return pan == nullptr || within(pan->getvalue(), pan->inputpos, pan->range, 5);
  };
  if (!atref(objectof(t.selxpan))) return false;
  // A type 1 field is judged by its x pan alone; the remaining types need y within reach as well.
  return ftype == 1 || atref(objectof(t.selypan));
}
