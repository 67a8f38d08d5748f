// The console object classes: the class-code table against the classes it builds and the
// dictionary that names its codes, the kind answers and change wrappers of every class, key
// and text operations, what fresh objects do with their start values, and the checked
// down-casts.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "config/valuetable.h"
#include "core/objtype.h"
#include "foundation/records.h"
#include "objects/channels.h"
#include "objects/faders.h"
#include "objects/keys.h"
#include "objects/lamps.h"
#include "objects/monitor.h"
#include "objects/pages.h"
#include "objects/plugins.h"
#include "objects/pots.h"
#include "objects/scenes.h"
#include "objects/selected.h"
#include "objects/texts.h"
#include "objects/transport.h"
#include "objects/windows.h"
#include "objects/workstrips.h"
#include "objects/classtable.h"
#include "tests/support/statereset.h"
#include "objects/casts.h"

namespace {

// Every class that a class code builds, by name, for the checks that derive a probe class
// from each at compile time; ClassTable.BuildsExactlyTheListedClasses keeps it honest.
#define FOR_EACH_BUILT_CLASS(X) \
  X(AOBJECT_ACTBUTN) X(AOBJECT_ACTFADER) X(AOBJECT_ACTION) X(AOBJECT_ACTIVE) X(AOBJECT_ACTKNOB) \
  X(AOBJECT_ACTSTATE) X(AOBJECT_ADDINSOFF) X(AOBJECT_ADDPLUG) X(AOBJECT_ADDPLUGX) \
  X(AOBJECT_ATWRMODEX) X(AOBJECT_AUXBUTN) X(AOBJECT_AUXCHAN) X(AOBJECT_AUXLED) \
  X(AOBJECT_BAMEBTN) X(AOBJECT_BUSCHAN) X(AOBJECT_CHAN) X(AOBJECT_CHANDYN) X(AOBJECT_CHANDYNON) \
  X(AOBJECT_CHANEQGAIN) X(AOBJECT_CHANEQKNOB) X(AOBJECT_CHANEQON) X(AOBJECT_CHANLOCKED) \
  X(AOBJECT_CHANPIC) X(AOBJECT_CHANTITLE) X(AOBJECT_CHNAB) X(AOBJECT_CHNARM) X(AOBJECT_CHNATM) \
  X(AOBJECT_CHNAUX) X(AOBJECT_CHNAUXEXIST) X(AOBJECT_CHNCURAUX) X(AOBJECT_CHNCURAUXBANK) \
  X(AOBJECT_CHNCURINS) X(AOBJECT_CHNDYNEXIST) X(AOBJECT_CHNEQBTN) X(AOBJECT_CHNEQEXIST) \
  X(AOBJECT_CHNEQSHADE) X(AOBJECT_CHNFADER) X(AOBJECT_CHNFLDEXIST) X(AOBJECT_CHNFLDOK) \
  X(AOBJECT_CHNGAINMTR) X(AOBJECT_CHNMETER) X(AOBJECT_CHNMICPRE) X(AOBJECT_CHNONBTN) \
  X(AOBJECT_CHNPAN) X(AOBJECT_CHNPHASE) X(AOBJECT_CHNPLUGID) X(AOBJECT_CHNPLUGPARM) \
  X(AOBJECT_CHNPLUGSLOT) X(AOBJECT_CHNPLUGWIN) X(AOBJECT_CHNROUTEBTN) X(AOBJECT_CHNSCENEFADING) \
  X(AOBJECT_CHNSCENEFTIME) X(AOBJECT_CHNSCENEISO) X(AOBJECT_CHNSCENEREC) X(AOBJECT_CHNSELBTN) \
  X(AOBJECT_CHNSOLOBTN) X(AOBJECT_CHNSOLOSAFE) X(AOBJECT_CHNSTEM) X(AOBJECT_CHNWINDOW) \
  X(AOBJECT_DAW) X(AOBJECT_DELTAKNOB) X(AOBJECT_DOVRAROW) X(AOBJECT_ENGINEDATA) \
  X(AOBJECT_EQTYPE) X(AOBJECT_ERRORTEXT) X(AOBJECT_EXTRADIO) X(AOBJECT_EXTTOGGLE) \
  X(AOBJECT_FADER) X(AOBJECT_FLDMETER) X(AOBJECT_FLDTYPE) X(AOBJECT_GROUPBTN) \
  X(AOBJECT_HKLBUTN) X(AOBJECT_HKLKNOB) X(AOBJECT_HKLRTOUCH) X(AOBJECT_HKLTOUCH) \
  X(AOBJECT_HKLWBUTN) X(AOBJECT_HKLWKNOB) X(AOBJECT_HKLWTOUCH) X(AOBJECT_HOLDBTN) \
  X(AOBJECT_INMICPRE) X(AOBJECT_INSERTPARM) X(AOBJECT_INUSE) X(AOBJECT_JOGKNOB) \
  X(AOBJECT_JOGPOSN) X(AOBJECT_KNOB) X(AOBJECT_LED) X(AOBJECT_LINKBTN) X(AOBJECT_LINKLED) \
  X(AOBJECT_LINKLEDX) X(AOBJECT_LOCKSEL) X(AOBJECT_MACHARM) X(AOBJECT_MACHBTN) \
  X(AOBJECT_MACHCHASE) X(AOBJECT_MACHCHSTAT) X(AOBJECT_MACHPUSH) X(AOBJECT_MACHTC) \
  X(AOBJECT_MACHTEXT) X(AOBJECT_MACHXPT) X(AOBJECT_MASTERCHAN) X(AOBJECT_METER) \
  X(AOBJECT_METERLED) X(AOBJECT_MIXBUTN) X(AOBJECT_MIXCHAN) X(AOBJECT_MIXDOWN) \
  X(AOBJECT_MONINPUT) X(AOBJECT_MONMETER) X(AOBJECT_MONORVSEL) X(AOBJECT_MONSOURCE) \
  X(AOBJECT_MSWITCH) X(AOBJECT_MULTIACTION) X(AOBJECT_ORVARMBTN) X(AOBJECT_ORVMETER) \
  X(AOBJECT_ORVMUTEBTN) X(AOBJECT_ORVSELBTN) X(AOBJECT_ORVSOLOBTN) X(AOBJECT_ORVTYPE) \
  X(AOBJECT_PANLINK) X(AOBJECT_PLUGCLASS) X(AOBJECT_PMXEDIT) X(AOBJECT_POT) X(AOBJECT_PROGRESS) \
  X(AOBJECT_PUSHBTN) X(AOBJECT_PUSHBTN_ATM) X(AOBJECT_PUSHBTN_ERGO) X(AOBJECT_PUSHBTN_FTOUCH) \
  X(AOBJECT_PUSHBTN_INJECT) X(AOBJECT_PUSHBTN_KORVO) X(AOBJECT_PUSHBTN_POST) \
  X(AOBJECT_PUSHBTN_POSTBIG) X(AOBJECT_PUSHBTN_POSTSEL) X(AOBJECT_PUSHBTN_POSTSEL2) \
  X(AOBJECT_PUSHHOLD) X(AOBJECT_QUARNCTRL) X(AOBJECT_RADIOB) X(AOBJECT_RECALLITEM) \
  X(AOBJECT_REFVAL) X(AOBJECT_REMWAKE) X(AOBJECT_ROOT) X(AOBJECT_SCANPLUGX) X(AOBJECT_SCENEBTN) \
  X(AOBJECT_SECTION) X(AOBJECT_SELATM) X(AOBJECT_SELAUXKNOB) X(AOBJECT_SELAUXON) \
  X(AOBJECT_SELAUXPRE) X(AOBJECT_SELCURAUX) X(AOBJECT_SELCURFLD) X(AOBJECT_SELCURINS) \
  X(AOBJECT_SELDYNKNOB) X(AOBJECT_SELDYNON) X(AOBJECT_SELDYNSHADE) X(AOBJECT_SELEQBTN) \
  X(AOBJECT_SELEQGAIN) X(AOBJECT_SELEQKNOB) X(AOBJECT_SELEQON) X(AOBJECT_SELGAINMTR) \
  X(AOBJECT_SELINSOFF) X(AOBJECT_SELKNOB) X(AOBJECT_SELLEVMTR) X(AOBJECT_SELMICPRE) \
  X(AOBJECT_SELONBTN) X(AOBJECT_SELPAN) X(AOBJECT_SELPHASEBTN) X(AOBJECT_SELPLUGGY) \
  X(AOBJECT_SELPLUGID) X(AOBJECT_SELPLUGWND) X(AOBJECT_SELROUTEBTN) X(AOBJECT_SELSCENEFADING) \
  X(AOBJECT_SELSCENEFTIME) X(AOBJECT_SELSCENEFTSEL) X(AOBJECT_SELSCENEISO) \
  X(AOBJECT_SELSCENEPASTE) X(AOBJECT_SELSCENEREC) X(AOBJECT_SELSETCTRL) X(AOBJECT_SELSOLOBTN) \
  X(AOBJECT_SETBAME) X(AOBJECT_SORTPLUGX) X(AOBJECT_SPKRSET) X(AOBJECT_SRCLIST) \
  X(AOBJECT_STRING) X(AOBJECT_SWITCH) X(AOBJECT_TCCAPT) X(AOBJECT_TCLED) X(AOBJECT_TCPOINT) \
  X(AOBJECT_TEXT) X(AOBJECT_TEXTLED) X(AOBJECT_TEXTVFD) X(AOBJECT_TIMEOMETER) X(AOBJECT_TOGGLE) \
  X(AOBJECT_TRANSTATE) X(AOBJECT_VERSION) X(AOBJECT_VOLSUM) X(AOBJECT_VOLUME) \
  X(AOBJECT_WAUXDEST) X(AOBJECT_WAUXFADER) X(AOBJECT_WAUXINPL) X(AOBJECT_WAUXLEVG) \
  X(AOBJECT_WAUXON) X(AOBJECT_WAUXPRE) X(AOBJECT_WAUXSEL) X(AOBJECT_WAUXTOUCH) \
  X(AOBJECT_WORKCHAN) X(AOBJECT_WORKCURRENT) X(AOBJECT_WORKDYNKKNOB) X(AOBJECT_WORKDYNON) \
  X(AOBJECT_WORKEQBTN) X(AOBJECT_WORKEQKKNOB) X(AOBJECT_WORKEQKNOB) X(AOBJECT_WORKEQON) \
  X(AOBJECT_WORKEQSHADE) X(AOBJECT_WORKEQSHELF) X(AOBJECT_WORKFADER) X(AOBJECT_WORKFLDON) \
  X(AOBJECT_WORKKEQON) X(AOBJECT_WORKMETER) X(AOBJECT_WORKMICPRE) X(AOBJECT_WORKONBTN) \
  X(AOBJECT_WORKPAN) X(AOBJECT_WORKPHASE) X(AOBJECT_WORKPLUGID) X(AOBJECT_WORKSELNO) \
  X(AOBJECT_WORKSOLOBTN) X(AOBJECT_ZEMBOEDBTN)

// Deletion goes through the base pointer, so it relies on a virtual AOBJECT destructor to run the
// built class's own. Use it for objects the maker allocated itself. An object built in a caller's
// block must be ended by an explicit destructor call instead, as the class table test does.
struct DELETER {
  void operator()(AOBJECT* o) const { delete o; }
};
using OWNED = std::unique_ptr<AOBJECT, DELETER>;

// A code outside the class table gives an empty pointer, not an error, so a test that can meet
// such a code must check before it dereferences the result.
OWNED make(int code) { return OWNED(makeobjectofclass(code)); }

// The class of the dictionary type named by a slash path ("MIX/CHAN/LEVEL"), built fresh.
OWNED makefortype(const char* path) {
  // An unknown path comes back negative. The check is an EXPECT because gtest's ASSERT macros need
  // a function returning void. Execution therefore goes on, and the return below has to keep the
  // negative value from indexing the dictionary; callers then stop on the null pointer.
  const int type = findtypepath(path);
  EXPECT_GE(type, 0) << path;
  return type < 0 ? nullptr : make(objtypes()[type].classcode);
}

// The name of a class as the compiler knows it ("AOBJECT_LED").
std::string classname(const std::type_info& type) {
  // Given a null output buffer, __cxa_demangle allocates the text with malloc, so it must go back
  // through free and not delete. On failure the result is null and the raw compiler name is used;
  // free(nullptr) does nothing. The name is copied into a std::string before the buffer is
  // released.
  int status = 0;
  char* plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && plain != nullptr ? plain : type.name();
  std::free(plain);
  return name;
}
// typeid on the dereferenced object gives the class it was really built as, not AOBJECT. The
// pointer must not be null: typeid would throw std::bad_typeid.
std::string name(const AOBJECT* o) { return classname(typeid(*o)); }

// A class of the family with its setters and keys recorded. With passkeys, press and
// release also run the class's own.
template <class T>
class PROBE : public T {
 public:
  // Entries stand in call order, and a call is logged before it is passed on. Whatever the class
  // triggers from inside its own body therefore follows the entry that caused it.
  std::vector<std::string> log;
  // While false, press and release leave a log line and nothing else. That lets a test see that a
  // change was turned into a key without the key's effects. Set it to true before the call when
  // the class's own key body is under test.
  bool passkeys = false;

  // The value still reaches the class, so its state after the call is real and tests may read it.
  // The qualified T::setvalue is needed: a plain call would dispatch back to this override and
  // recurse without end.
  bool setvalue(int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override {
    record("set %d hop%d %s", v, origin.hopcount, source);
    return T::setvalue(v, origin, source);
  }
  // Unlike setvalue, this does not pass the text on. The object's own text stays as it was, and
  // the caller is told the text was set, so only the log can be checked afterwards.
  bool settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override {
    log.push_back(std::string("text ") + text + " hop" + std::to_string(origin.hopcount) + " " +
                  changesourcename(source));
    return true;
  }
  // With passkeys on, a setter called through virtual dispatch by the class's press lands in this
  // probe again. That is how a plain switch shows "press UI" followed by "set 1 hop1 UI".
  void press(CHANGE_SOURCE source) override {
    log.push_back(std::string("press ") + changesourcename(source));
    if (passkeys) T::press(source);
  }
  void release(CHANGE_SOURCE source) override {
    log.push_back(std::string("release ") + changesourcename(source));
    if (passkeys) T::release(source);
  }

 private:
  // The format must take an int, an int and a string, in that order, because the compiler does not
  // check it against these arguments here. The line holds 99 characters, and snprintf cuts off
  // anything longer.
  void record(const char* format, int v, int hops, CHANGE_SOURCE source) {
    char line[100];
    std::snprintf(line, sizeof line, format, v, hops, changesourcename(source));
    log.push_back(line);
  }
};

using LOG = std::vector<std::string>;

// ---- Class-code table ----

TEST(ClassTable, EveryRowBuildsTheClassItNamesWithItsSize) {
  // The types and the names are gathered separately. Two codes building one class, or two rows
  // sharing a name, each leave a set smaller than the number of codes, which the counts after the
  // loop detect.
  std::set<std::type_index> classes;
  std::set<std::string> names;
  for (int code = 0; code < CLASSCODE_COUNT; ++code) {
    SCOPED_TRACE(code);
    const CLASSROW* row = classrow(code);
    // This must stop the test and not merely report, as the row is dereferenced below. An ASSERT
    // leaves the whole test function, so codes after a missing row are not visited in that run.
    ASSERT_NE(row, nullptr);
    OWNED heap = make(code);
    ASSERT_NE(heap, nullptr);
    const std::type_index type(typeid(*heap));
    EXPECT_EQ(name(heap.get()), row->name);
    EXPECT_EQ(heap->objectsize(), row->size);
    EXPECT_EQ(classobjectsize(code), row->size);
    // Plain operator new promises no more than this alignment. A row asking for more would be
    // built at an unsuitable address in the block below, and any other code that places objects in
    // such memory depends on the same limit.
    EXPECT_LE(row->align, size_t{__STDCPP_DEFAULT_NEW_ALIGNMENT__});
    classes.insert(type);
    names.insert(row->name);

    // In place, as the factory builds element 0, and copied as the expansion does.
    void* block = ::operator new(2 * row->size);
    // The block has room for two objects of this class. The first must start exactly at its
    // beginning, and the second goes row->size bytes further on, so a size in the row smaller than
    // the real one would make the two overlap.
    AOBJECT* first = makeobjectofclass(code, block);
    EXPECT_EQ(static_cast<void*>(first), block);
    EXPECT_EQ(std::type_index(typeid(*first)), type);
    // The copy is made through the base class, yet it must have the same dynamic type as the
    // source. A class that inherited copyto from its parent without its own version would show up
    // here as the parent's type.
    AOBJECT* second = first->copyto(static_cast<char*>(block) + row->size);
    EXPECT_EQ(std::type_index(typeid(*second)), type);
    EXPECT_EQ(second->objectsize(), row->size);
    // Both objects live in raw memory, so their destructors are called by hand and the block is
    // released once afterwards. A delete on the second would hand back an address inside the
    // block, and leaving out the destructor calls would skip the release of what the objects own.
    second->~AOBJECT();
    first->~AOBJECT();
    ::operator delete(block);
  }
  // No class is built by two codes.
  EXPECT_EQ(classes.size(), size_t(CLASSCODE_COUNT));
  EXPECT_EQ(names.size(), size_t(CLASSCODE_COUNT));
}

// The sets are compared for equality, so the check works both ways: a class in the table but
// missing from the list fails, and so does a listed class that no code builds. Adding a class to
// the table therefore means adding it to the macro list too, which also brings it into the hop
// count test.
TEST(ClassTable, BuildsExactlyTheListedClasses) {
  std::set<std::type_index> listed;
#define LISTED(CLASS) listed.insert(typeid(CLASS));
  FOR_EACH_BUILT_CLASS(LISTED)
#undef LISTED
  std::set<std::type_index> built;
  // The object from make lives until the end of the full expression, long enough for typeid to
  // read its dynamic type. The type information itself has static lifetime, so the stored index
  // stays valid after the object is gone.
  for (int code = 0; code < CLASSCODE_COUNT; ++code) built.insert(typeid(*make(code)));
  EXPECT_EQ(built, listed);
}

TEST(ClassTable, BaseOnlyClassesHaveNoCode) {
  // Their constructors are protected: no maker can build them.
  static_assert(!std::is_default_constructible_v<AOBJECT_HWREQUEST>);
  // These checks fail at compile time if a constructor becomes public. The loop below covers the
  // other way in: a table row that carries the name of one of these base classes.
  static_assert(!std::is_default_constructible_v<AOBJECT_PAN>);
  static_assert(!std::is_default_constructible_v<AOBJECT_SCHAN>);
  static_assert(!std::is_default_constructible_v<AOBJECT_TARGKNOB>);
  for (int code = 0; code < CLASSCODE_COUNT; ++code) {
    SCOPED_TRACE(code);
    for (const char* base : {"AOBJECT_HWREQUEST", "AOBJECT_PAN", "AOBJECT_SCHAN", "AOBJECT_TARGKNOB"})
      EXPECT_STRNE(classrow(code)->name, base);
  }
}

TEST(ClassTable, CodesOutsideTheTableBuildNothing) {
  // The values cover both sides of the table and the code an object holds before the factory has
  // set it. The refusal has the same form throughout: a null row, size 0 and a null object.
  for (int code : {-1, CLASSCODE_NONE, 1000}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(classrow(code), nullptr);
    EXPECT_EQ(classobjectsize(code), 0u);
    EXPECT_EQ(makeobjectofclass(code), nullptr);
    // The code has to be turned down before the buffer is touched, so its 16 bytes need not be
    // enough for an object.
    alignas(16) char buffer[16];
    EXPECT_EQ(makeobjectofclass(code, buffer), nullptr);
  }
}

TEST(ClassTable, RootKeepsItsIdentityAndOthersWaitForTheFactory) {
  OWNED root = make(0);
  EXPECT_EQ(root->classcode, 0);
  EXPECT_EQ(root->type, 0);
  EXPECT_EQ(root->parent, nullptr);
  // An object fresh from the maker does not yet know its own code, even though the maker was given
  // it. Until the factory fills the field in, the class can be told from the dynamic type but not
  // from classcode, which is why the tests here use typeid.
  OWNED led = make(1);
  EXPECT_EQ(led->classcode, CLASSCODE_NONE);
  EXPECT_EQ(led->index, -1);
}

// ---- The class table against the dictionary ----

TEST(ClassDictionary, EveryDictionaryClassCodeHasAClass) {
  for (const OBJTYPE& t : objtypes()) {
    SCOPED_TRACE(t.keyword);
    EXPECT_NE(classrow(t.classcode), nullptr);
  }
}

// core/objtype_inferred.txt names, for the types whose class was taken from their
// siblings, the type, its path, its class code and the class: the dictionary and the class
// table must agree with every line.
TEST(ClassDictionary, TypesListedWithTheirClassNameBuildThatClass) {
  // Cutting at the last "/tests/" leaves the source root: "/src/tests/classes/data" becomes
  // "/src", and the listing is then "/src/core/objtype_inferred.txt". Searching from the end
  // matters when the source tree itself lies below another directory called tests.
  const std::string data = KVX_TEST_DATA;  // <source>/tests/classes/data
  std::ifstream listing(data.substr(0, data.rfind("/tests/")) + "/core/objtype_inferred.txt");
  ASSERT_TRUE(listing.is_open());
  int lines = 0;
  int type = 0;
  int code = 0;
  std::string path;
  std::string classname;
  // The four fields are separated by white space, so neither a path nor a class name may contain a
  // blank. The loop ends at the first group that cannot be read in full, and the checks after it
  // tell a normal end from a broken entry.
  while (listing >> type >> path >> code >> classname) {
    SCOPED_TRACE(std::to_string(type) + " " + path);
    ++lines;
    EXPECT_EQ(findtypepath(path.c_str()), type);
    // The index is bounded before it is used on the dictionary below. The comparison above is only
    // an EXPECT, so a wrong number from the listing would otherwise go on to read outside the
    // table.
    ASSERT_GE(type, 0);
    ASSERT_LT(type, OBJTYPE_COUNT);
    EXPECT_EQ(objtypes()[type].classcode, code);
    ASSERT_NE(classrow(code), nullptr);
    EXPECT_EQ(classrow(code)->name, classname);
  }
  // A field that is not a number where one is expected stops the reading before the end of the
  // file, which leaves eof unset and fails here. The line count below keeps an empty listing from
  // passing without a single comparison.
  EXPECT_TRUE(listing.eof());
  EXPECT_GT(lines, 0);
}

// The type must be a valid dictionary index. It separates a section that happens to have a meter's
// keyword from a real meter: XPORT/METER has LEVEL below it, so it is a section.
bool hastypechildren(int type) { return objtypes()[type].children > 0; }

// What a row's place in the dictionary says of the class it builds.
TEST(ClassDictionary, RowsBuildTheKindTheirPlaceImplies) {
  const auto types = objtypes();
  // The section numbers are resolved from their paths and not written out, so a renumbered
  // dictionary needs no change here.
  constexpr int mix = typeofpath("MIX"), bus = typeofpath("BUS"), aux = typeofpath("AUX");
  constexpr int master = typeofpath("MASTER"), work = typeofpath("WORK");
  for (int t = 0; t < OBJTYPE_COUNT; ++t) {
    const OBJTYPE& row = types[t];
    SCOPED_TRACE(std::to_string(t) + " " + row.keyword);
    OWNED o = make(row.classcode);
    ASSERT_NE(o, nullptr);
    const std::string keyword = row.keyword;
    // Only the root builds the root's class; every section below the root is a plain one.
    EXPECT_EQ(row.classcode == 0, t == 0);
    // The root is kept out because it has a class of its own. Its row still needs a usable parent
    // index, since the parent's class is built below for the root as well.
    if (t != 0 && row.parent == 0) {
      EXPECT_EQ(std::type_index(typeid(*o)), typeid(AOBJECT_SECTION));
    }
    // Channels are the CHAN rows; their kind follows their section.
    if (o->ischannel()) {
      EXPECT_EQ(keyword, "CHAN");
      const int p = row.parent;
      // The kind comes from the parent section alone. A strip under WORK or ORV falls through to
      // CHANTYPE_NONE: it is a channel by class but not a specific one, because which channel it
      // shows is decided elsewhere. Of those two, only the WORK strip answers isworkstrip.
      const int chantype = p == mix      ? CHANTYPE_CHANNEL
                           : p == bus    ? CHANTYPE_MIXBUS
                           : p == aux    ? CHANTYPE_AUX
                           : p == master ? CHANTYPE_MASTER
                                         : CHANTYPE_NONE;
      EXPECT_EQ(o->chantype(), chantype);
      EXPECT_EQ(o->isspecificchannel(), chantype != CHANTYPE_NONE);
      EXPECT_EQ(o->isworkstrip(), p == work);
    } else {
      EXPECT_EQ(o->chantype(), CHANTYPE_NONE);
    }
    // The level of a specific channel, and nothing else, is a channel fader.
    OWNED parentclass = make(types[row.parent].classcode);
    // The keyword alone is not enough. MIX/CHAN/LEVEL qualifies because its parent is a specific
    // channel, while WORK/CHAN/LEVEL does not, although it is also a fader. The parent object is
    // built just to ask it that question.
    const bool chanlevel = keyword == "LEVEL" && parentclass->isspecificchannel();
    EXPECT_EQ(o->ischanfader(), chanlevel);
    if (chanlevel) {
      EXPECT_EQ(o->controlkind(), 2);
      EXPECT_EQ(o->automationkind(), 1);
    }
    // Meter rows that are no section are meters.
    if ((keyword == "METER" || keyword == "METERRED" || keyword == "METERYEL" ||
         keyword == "METERX") &&
        !hastypechildren(t)) {
      EXPECT_TRUE(o->ismeter());
    }
  }
}

// Telling rows: what users work with on each.
TEST(ClassDictionary, TellingRowsAnswerAsTheControlTheyAre) {
  // A controlkind of 1 is a pot, 2 a fader, 3 an encoder and 0 none of these. The encoder rows
  // also expect istext, since their class descends from the text class, so being a text does not
  // rule out being a control.
  struct CASE {
    const char* path;
    bool isswitch;
    int controlkind;
    bool ismeter;
    bool istext;
  } cases[] = {
      {"WORK/CHAN/LEVEL", false, 2, false, false},        // work-strip fader
      {"WORK/CHAN/AUX/AUXLEVEL", false, 2, false, false}, // work-strip aux fader
      {"ANCIL/UPPER/ACTIVEVAL", false, 2, false, false},  // active-parameter fader
      {"PANEL/TMTR", false, 2, false, false},             // the timometer is a fader, no meter
      {"ANCIL/UPPER/DECAYTIME", false, 1, false, false},  // pot
      {"XPORT/VOLUME", false, 1, false, false},           // volume pot
      {"WORK/CHAN/XPAN", false, 3, false, true},          // encoders
      {"HKILPANEL/WORKCTRL/KNOB", false, 3, false, true},
      {"POSTPANEL/JOG/WHEEL", false, 3, false, true},
      {"CONFIGPAGE/VALUE", false, 0, false, true},        // a plain knob is no encoder
      {"XPORT/METER/LEVEL", false, 0, true, false},
      {"MIX/CHAN/DYN/METER", false, 0, true, false},
      {"WORK/CHAN/PEAKWARN", false, 0, true, false},
      {"MIX/CHAN/ON", true, 0, false, false},             // toggle
      {"XPORT/TAPE", true, 0, false, false},              // radio button
      {"POSTPANEL/GROUP1/KEY", true, 0, false, false},    // push button
      {"SELECT/FADERTOUCH", false, 0, false, false},      // plain switch
      {"MACHINEPAGE/MACHINES/ACTIVE", false, 0, false, false},  // machine button: a plain switch
      {"EQPANEL/ACTIVE/VERSION", false, 0, false, false},
      {"ORV/CHAN/NAME", false, 0, false, true},           // a strip's name is a text
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.path);
    OWNED o = makefortype(c.path);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->isswitch(), c.isswitch);
    EXPECT_EQ(o->controlkind(), c.controlkind);
    EXPECT_EQ(o->ismeter(), c.ismeter);
    EXPECT_EQ(dynamic_cast<AOBJECT_TEXT*>(o.get()) != nullptr, c.istext);
    EXPECT_FALSE(o->ischannel());
    EXPECT_EQ(o->chantype(), CHANTYPE_NONE);
  }
}

// ---- Kind answers ----

template <class T>
bool is(AOBJECT* o) {
  // This is true for T itself and for classes derived from it, and false for a null pointer. The
  // kind answers below are therefore expected to be inherited: a new subclass must answer as its
  // ancestor does unless the lists here are changed.
  return dynamic_cast<T*>(o) != nullptr;
}

TEST(ClassKinds, EveryClassAnswersAsItsNearestListedAncestor) {
  for (int code = 0; code < CLASSCODE_COUNT; ++code) {
    OWNED o = make(code);
    AOBJECT* p = o.get();
    SCOPED_TRACE(name(p));
    const bool sw = is<AOBJECT_TOGGLE>(p) || is<AOBJECT_RADIOB>(p) || is<AOBJECT_ACTION>(p) ||
                    is<AOBJECT_PUSHBTN>(p) || is<AOBJECT_PUSHHOLD>(p) || is<AOBJECT_BAMEBTN>(p) ||
                    is<AOBJECT_LINKBTN>(p);
    EXPECT_EQ(p->isswitch(), sw);
    EXPECT_EQ(p->ischanfader(), is<AOBJECT_CHNFADER>(p));
    // Two unrelated tests for a meter exist. A meter lamp answers ismeter, yet tometer gives null
    // for it, as the cast test below shows. Code that has asked ismeter must still check the
    // result of the cast.
    EXPECT_EQ(p->ismeter(), is<AOBJECT_METER>(p) || is<AOBJECT_METERLED>(p));
    EXPECT_EQ(p->ischannel(), is<AOBJECT_CHAN>(p));
    EXPECT_EQ(p->isspecificchannel(), is<AOBJECT_SCHAN>(p));
    EXPECT_EQ(p->isworkstrip(), is<AOBJECT_WORKCHAN>(p));
    // The first match decides, so the order would matter for a class that descended from more than
    // one of these three.
    const int control = is<AOBJECT_POT>(p)         ? 1
                        : is<AOBJECT_FADER>(p)     ? 2
                        : is<AOBJECT_DELTAKNOB>(p) ? 3
                                                   : 0;
    EXPECT_EQ(p->controlkind(), control);
    // The pan control and its descendants are left out, so their automation answer is not fixed by
    // this test. For the rest, channel faders answer 1 and other classes 0.
    if (!is<AOBJECT_CHNPAN>(p)) {
      EXPECT_EQ(p->automationkind(), is<AOBJECT_CHNFADER>(p) ? 1 : 0);
    }
  }
}

// ---- Change wrappers ----

const struct {
  // The hop count that change passes on to setvalue. Classes missing from the table are expected
  // to use 1, so a class with that count needs no entry. Put a name in a single row: with two, the
  // later row would decide and the total checked at the end of the test would no longer match.
  int hops;
  std::set<std::string> classes;
} hoptable[] = {
    {2,
     {
      "AOBJECT_CHNFADER", "AOBJECT_CHNGAINMTR", "AOBJECT_CHNMETER", "AOBJECT_FLDMETER",
      "AOBJECT_MACHCHASE", "AOBJECT_MACHCHSTAT", "AOBJECT_MACHXPT", "AOBJECT_PMXEDIT",
      "AOBJECT_RECALLITEM", "AOBJECT_SELGAINMTR", "AOBJECT_SELLEVMTR"}},
    {3,
     {
      "AOBJECT_ACTKNOB", "AOBJECT_AUXLED", "AOBJECT_CHANDYN", "AOBJECT_CHANDYNON",
      "AOBJECT_CHANEQKNOB", "AOBJECT_CHANEQON", "AOBJECT_CHNAUX", "AOBJECT_CHNAUXEXIST",
      "AOBJECT_CHNCURAUX", "AOBJECT_CHNCURAUXBANK", "AOBJECT_CHNDYNEXIST",
      "AOBJECT_CHNEQEXIST", "AOBJECT_CHNEQSHADE", "AOBJECT_CHNFLDEXIST",
      "AOBJECT_CHNFLDOK", "AOBJECT_CHNPAN", "AOBJECT_CHNPLUGSLOT", "AOBJECT_CHNSCENEFADING",
      "AOBJECT_CHNSCENEFTIME", "AOBJECT_CHNSCENEISO", "AOBJECT_CHNSCENEREC",
      "AOBJECT_CHNSTEM", "AOBJECT_FLDTYPE", "AOBJECT_JOGKNOB", "AOBJECT_SELATM",
      "AOBJECT_SELAUXKNOB", "AOBJECT_SELAUXON", "AOBJECT_SELAUXPRE",
      "AOBJECT_SELDYNKNOB", "AOBJECT_SELDYNON", "AOBJECT_SELEQBTN", "AOBJECT_SELEQGAIN",
      "AOBJECT_SELEQKNOB", "AOBJECT_SELEQON", "AOBJECT_SELONBTN", "AOBJECT_SELPAN",
      "AOBJECT_SELSCENEFADING", "AOBJECT_SELSCENEFTIME", "AOBJECT_SELSCENEISO",
      "AOBJECT_SELSCENEREC", "AOBJECT_SELSOLOBTN", "AOBJECT_WAUXFADER",
      "AOBJECT_WAUXLEVG", "AOBJECT_WORKDYNKKNOB", "AOBJECT_WORKEQBTN",
      "AOBJECT_WORKEQKKNOB", "AOBJECT_WORKEQKNOB", "AOBJECT_WORKEQSHADE",
      "AOBJECT_WORKEQSHELF", "AOBJECT_WORKFADER", "AOBJECT_WORKKEQON",
      "AOBJECT_WORKMICPRE", "AOBJECT_WORKONBTN", "AOBJECT_WORKPAN", "AOBJECT_WORKPHASE",
      "AOBJECT_WORKSOLOBTN"}},
    {4,
     {
      "AOBJECT_CHNMICPRE", "AOBJECT_EXTRADIO", "AOBJECT_HKLWKNOB", "AOBJECT_INMICPRE",
      "AOBJECT_MONSOURCE", "AOBJECT_RADIOB", "AOBJECT_SELKNOB", "AOBJECT_SELROUTEBTN",
      "AOBJECT_WAUXSEL"}},
    {5,
     {
      "AOBJECT_HKLKNOB", "AOBJECT_SELMICPRE", "AOBJECT_SELPHASEBTN"}},
};

// Returns the first recorded call, or an empty text if the change led to none. Further calls the
// class makes are ignored, so the test fixes how a change begins and not its later effects. Since
// passkeys stays off, a key press would show as a press entry with no effect of its own.
template <class T>
std::string changelog() {
  PROBE<T> p;
  p.change(5, SRC_INTERN);
  return p.log.empty() ? "" : p.log.front();
}

TEST(ClassChange, EveryClassStartsItsChangeWithItsHopCount) {
  std::set<std::string> seen;
  // The monitor volume sum takes only engine reports: a change from anywhere else sets
  // nothing.
  // The action keys act by their dictionary type, the transport keys only as XPORT/CTRL/KEY:
  // a probe of neither stores nothing either. A locate key's change is a press (lit without
  // notification) or a release (recall or store of a time code): it sets nothing.
  // The recorder-monitor display's keys act only while 240 recorder channels share one
  // layer (off here). A DAW list entry acts on its press and stores no value.
  const std::set<std::string> engineonly = {"AOBJECT_VOLSUM", "AOBJECT_ACTION",
                                            "AOBJECT_MULTIACTION", "AOBJECT_MONORVSEL",
                                            "AOBJECT_DAW", "AOBJECT_TCCAPT"};
  // The fader-touch and inject keys and the aux fader's touch sensor store their value as
  // the console's own (source UI).
  const std::set<std::string> stored = {"AOBJECT_PUSHBTN_FTOUCH", "AOBJECT_PUSHBTN_INJECT",
                                        "AOBJECT_WAUXTOUCH"};
// The expected text is put together from the tables, looked up by the class name as written in the
// list. AOBJECT_WORKFADER gives "set 5 hop3 INTERN", AOBJECT_WAUXTOUCH has no hop entry and stores
// as the console, giving "set 5 hop1 UI", and AOBJECT_VOLSUM gives an empty text.
#define HOP_ROW(CLASS)                                                          \
  {                                                                             \
    int hops = 1;                                                               \
    for (const auto& h : hoptable) {                                            \
      if (h.classes.count(#CLASS) != 0) hops = h.hops, seen.insert(#CLASS);     \
    }                                                                           \
    const std::string source = stored.count(#CLASS) != 0 ? " UI" : " INTERN";  \
    EXPECT_EQ(changelog<CLASS>(), engineonly.count(#CLASS) != 0                 \
                                      ? std::string()                           \
                                      : "set 5 hop" + std::to_string(hops) + source) \
        << #CLASS;                                                              \
  }
  FOR_EACH_BUILT_CLASS(HOP_ROW)
#undef HOP_ROW
  size_t listed = 0;
  // Names in the hop table are plain text that the compiler does not check. One that is
  // misspelled, or whose class is no longer built, is not marked as seen, so the total of the rows
  // comes out larger than the seen set.
  for (const auto& h : hoptable) listed += h.classes.size();
  EXPECT_EQ(seen.size(), listed);
  // The keys' changes wrote console state (the automation key chose a mode): the next test
  // starts from a fresh one.
  resetglobalstate();
}

TEST(ClassChange, GraphicConsoleChangesActAsKeys) {
  // A value of 0 from the graphic console still gives a full press and release: for this key the
  // arrival of the change counts, not its value. The source also turns from GRC into UI on the
  // way.
  PROBE<AOBJECT_MONSOURCE> source;
  source.change(0, SRC_GRC);
  EXPECT_EQ(source.log, (LOG{"press UI", "release UI"}));

  PROBE<AOBJECT_EXTRADIO> radio;
  // The value 7 does not appear in the log when it comes from the graphic console. The same class
  // stores the value directly, with its hop count of 4, when the source is UI.
  radio.change(7, SRC_GRC);
  radio.change(1, SRC_UI);
  EXPECT_EQ(radio.log, (LOG{"press UI", "release UI", "set 1 hop4 UI"}));

  PROBE<AOBJECT_EXTTOGGLE> toggle;
  // This key keeps GRC as the source and sends one half of the stroke per change. Value 1 is the
  // press, while 0 and 2 both release, so 2 does not count as on. A REMOTE change skips the keys
  // and sets the value.
  toggle.change(1, SRC_GRC);
  toggle.change(0, SRC_GRC);
  toggle.change(2, SRC_GRC);
  toggle.change(1, SRC_REMOTE);
  EXPECT_EQ(toggle.log, (LOG{"press GRC", "release GRC", "release GRC", "set 1 hop1 REMOTE"}));
}

TEST(ClassChange, ValuesTypedOnViews) {
  // uichange takes no source and uses UI. The hop counts are those change uses for the same
  // classes, 3 for the work fader and 2 for the channel fader, so the two entry points have to be
  // kept in step.
  PROBE<AOBJECT_WORKFADER> work;
  work.uichange(7);
  EXPECT_EQ(work.log, (LOG{"set 7 hop3 UI"}));
  PROBE<AOBJECT_CHNFADER> fader;
  fader.uichange(7);
  EXPECT_EQ(fader.log, (LOG{"set 7 hop2 UI"}));
}

// ---- Keys ----

TEST(ClassKeys, PressAndReleaseBodies) {
  PROBE<AOBJECT_MACHBTN> machine;  // a plain switch: press and release operate
  // Without this the class's own bodies would not run and the set entries would be missing. The
  // press stores 1 and the release 0, each with the source it was given, so value ends at 0.
  machine.passkeys = true;
  machine.press(SRC_UI);
  machine.release(SRC_GRC);
  EXPECT_EQ(machine.log, (LOG{"press UI", "set 1 hop1 UI", "release GRC", "set 0 hop1 GRC"}));
  EXPECT_EQ(machine.value, 0);

  // The recorder-monitor display's key: press and release change it by 1 and 0, which
  // stores only while 240 recorder channels share one layer.
  PROBE<AOBJECT_MONORVSEL> orvsel;
  orvsel.passkeys = true;
  orvsel.press(SRC_INTERN);
  orvsel.release(SRC_INTERN);
  EXPECT_EQ(orvsel.log, (LOG{"press INTERN", "release INTERN"}));
  orvsel.log.clear();
  // The key consults this shared record at the moment it is operated, so the setting has to be in
  // place before the press. It goes back to 0 straight after the release, ahead of the comparison,
  // so that later tests find the layer off.
  workingconfig.recorderchannels = ORVMAP_STRIPS;
  orvsel.press(SRC_INTERN);
  orvsel.release(SRC_INTERN);
  workingconfig.recorderchannels = 0;
  EXPECT_EQ(orvsel.log, (LOG{"press INTERN", "set 1 hop1 INTERN", "release INTERN",
                             "set 0 hop1 INTERN"}));

  PROBE<AOBJECT_DAW> daw;
  daw.passkeys = true;
  daw.press(SRC_UI);
  EXPECT_EQ(daw.log, (LOG{"press UI"})) << "an entry stores no value";

  PROBE<AOBJECT_ORVTYPE> orvtype;
  orvtype.passkeys = true;
  orvtype.press(SRC_UI);
  orvtype.release(SRC_UI);
  EXPECT_EQ(orvtype.log, (LOG{"press UI", "release UI"}));
}

template <class T>
void releasedoesnothing() {
  // The value starts at 1 through storevalue, which the probe does not record. A release that set
  // anything would add a log entry, and one that stored quietly would change the 1. With passkeys
  // off the class's release would not run at all and the test would prove nothing.
  PROBE<T> p;
  p.passkeys = true;
  p.storevalue(1);
  p.release(SRC_UI);
  EXPECT_EQ(p.log, (LOG{"release UI"})) << name(&p);
  EXPECT_EQ(p.value, 1) << name(&p);
}

TEST(ClassKeys, KeysWhoseReleaseDoesNothing) {
  releasedoesnothing<AOBJECT_PUSHHOLD>();
  releasedoesnothing<AOBJECT_WAUXON>();
  releasedoesnothing<AOBJECT_WAUXINPL>();
  releasedoesnothing<AOBJECT_WAUXPRE>();
}

// ---- Text ----

TEST(ClassText, TextObjectsGiveAnUnsharedCopyOthersAnEmptyText) {
  for (int code = 0; code < CLASSCODE_COUNT; ++code) {
    OWNED o = make(code);
    SCOPED_TRACE(name(o.get()));
    if (auto* t = dynamic_cast<AOBJECT_TEXT*>(o.get())) {
      EXPECT_TRUE(t->text.isempty());
      t->text = "Vocals";
      ASTRING copy = o->gettext();
      EXPECT_STREQ(copy, "Vocals");
      // Equal text at a different address means the caller has a buffer of its own, so it can be
      // kept or changed while the object's text is replaced or freed.
      EXPECT_NE(static_cast<const char*>(copy), static_cast<const char*>(t->text));
      // Frees the text while the object lives on. It has to leave the member empty and still
      // destructible, because the object's destructor runs at the end of this loop step.
      o->freemembers();
      EXPECT_TRUE(t->text.isempty());
    } else {
      EXPECT_TRUE(o->gettext().isempty());
    }
  }
}

TEST(ClassText, ChangetextSetsTheTextWithOriginTwo) {
  // The probe records the text without storing it, so this checks the route from changetext to
  // settext: the hop count is 2 and the source passes through unchanged.
  PROBE<AOBJECT_KNOB> knob;
  knob.changetext("Gain", SRC_REMOTE);
  EXPECT_EQ(knob.log, (LOG{"text Gain hop2 REMOTE"}));
}

TEST(ClassText, CopiesCarryTheTextAndTheClassFields) {
  AOBJECT_JOGKNOB jog;
  jog.text = "Jog";
  jog.jogscale = 0.25;
  jog.step = 4;
  // copyto builds the object in memory the caller supplies, so the buffer needs both the size and
  // the alignment of the class.
  alignas(AOBJECT_JOGKNOB) unsigned char block[sizeof(AOBJECT_JOGKNOB)];
  auto* copy = static_cast<AOBJECT_JOGKNOB*>(jog.copyto(block));
  EXPECT_STREQ(copy->text, "Jog");
  EXPECT_EQ(copy->jogscale, 0.25);
  EXPECT_EQ(copy->step, 4);
  // This test does not set jogstep, so 2.0 checks a value the class supplies by itself, next to
  // the three fields assigned above.
  EXPECT_EQ(copy->jogstep, 2.0);
  // The copy sits in a local buffer, so nothing destroys it automatically. Its text is released by
  // this call, while the original is cleaned up at the end of the scope.
  copy->~AOBJECT_JOGKNOB();
}

// ---- Own fields: what a freshly built object does with its start values ----

TEST(ClassFields, AFreshFadeTimeCountsItsValueInSeconds) {
  // Step 1, offset 0 and no table until the resolve reads the item's attributes.
  OWNED o = makefortype("MIX/CHAN/SCENE/FADETIME");
  ASSERT_NE(o, nullptr);
  // With step 1 and offset 0 the stored number comes out as the same number of seconds, 7 as 7.0
  // and 250 as 250.0.
  EXPECT_EQ(o->fadeseconds(0), 0.0);
  EXPECT_EQ(o->fadeseconds(7), 7.0);
  EXPECT_EQ(o->fadeseconds(250), 250.0);
}

TEST(ClassFields, AFreshStripKnowsNoMemberUntilItsResolve) {
  for (const char* path : {"MIX/CHAN", "MASTER/CHAN", "WORK/CHAN", "ORV/CHAN"}) {
    SCOPED_TRACE(path);
    OWNED o = makefortype(path);
    // The lookups belong to the strip base class, which these four kinds share. The null check has
    // to come first, since the calls below go through this pointer.
    auto* chan = dynamic_cast<AOBJECT_CHAN*>(o.get());
    ASSERT_NE(chan, nullptr);
    // Types the lookups know: their role entries start absent.
    for (const char* knob : {"SELECT/EQBAND/GAIN", "WORK/CHAN/EQBANDK/FREQ", "WORK/CHAN/EQBAND/Q"})
      EXPECT_EQ(chan->memberindex(findtypepath(knob)), -1) << knob;
    // Absent is -1 and not 0, so a caller must test for a negative result before using it as an
    // index. Member and field lookups are separate calls, and both must start out this way.
    for (const char* field : {"SELECT/FIELD/ON", "SELECT/FIELD/XPAN", "SELECT/FIELD/SPKRON"})
      EXPECT_EQ(chan->fieldmemberindex(findtypepath(field)), -1) << field;
  }
}

// ---- Checked down-casts ----

TEST(ClassCasts, EachCastAnswersForItsClassFamilyOnly) {
  // The names are compared with the built class itself, so a meter subclass added to the class
  // table has to be added here as well. The meter lamp is missing on purpose, as tometer must
  // refuse it.
  const std::set<std::string> meters = {
      "AOBJECT_METER",     "AOBJECT_CHNGAINMTR", "AOBJECT_CHNMETER",
      "AOBJECT_FLDMETER",  "AOBJECT_MONMETER",   "AOBJECT_ORVMETER",
      "AOBJECT_SELGAINMTR", "AOBJECT_SELLEVMTR", "AOBJECT_WORKMETER"};
  const std::set<std::string> specific = {"AOBJECT_MIXCHAN", "AOBJECT_BUSCHAN", "AOBJECT_AUXCHAN",
                                          "AOBJECT_MASTERCHAN"};
  for (int code = 0; code < CLASSCODE_COUNT; ++code) {
    OWNED o = make(code);
    AOBJECT* p = o.get();
    const std::string n = name(p);
    SCOPED_TRACE(n);
    // Where a single name is compared, the cast must give null for the other classes the table
    // builds, including close relatives: toselpan takes the selected channel's pan and turns down
    // the channel's and the work strip's.
    EXPECT_EQ(toactive(p) != nullptr, n == "AOBJECT_ACTIVE");
    EXPECT_EQ(toselcuraux(p) != nullptr, n == "AOBJECT_SELCURAUX");
    EXPECT_EQ(tometer(p) != nullptr, meters.count(n) != 0);
    EXPECT_EQ(toselcurfld(p) != nullptr, n == "AOBJECT_SELCURFLD");
    EXPECT_EQ(toschan(p) != nullptr, specific.count(n) != 0);
    EXPECT_EQ(tochnfader(p) != nullptr, n == "AOBJECT_CHNFADER");
    EXPECT_EQ(tofldmeter(p) != nullptr, n == "AOBJECT_FLDMETER");
    EXPECT_EQ(toselpan(p) != nullptr, n == "AOBJECT_SELPAN");
    EXPECT_EQ(toworkchan(p) != nullptr, n == "AOBJECT_WORKCHAN");
    if (toschan(p) != nullptr) {
      // The cast has to lead back to the same object, so a pointer obtained through it can be
      // compared with the base pointer.
      EXPECT_EQ(static_cast<AOBJECT*>(toschan(p)), p);
    }
  }
  // Null in gives null out for these two casts, so their callers can pass on a failed lookup and
  // check once, after the cast.
  EXPECT_EQ(toschan(nullptr), nullptr);
  EXPECT_EQ(tometer(nullptr), nullptr);
}

}  // namespace
