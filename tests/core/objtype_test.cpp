/*
 * Checks the dictionary of object types, a flat table in which each row names its parent by index,
 * so that a path such as MIX/CHAN stands for one type number. Expected rows and numbers are
 * written out first, then compared with the raw table, with the derived one (slots, child counts,
 * inherited flags) and with the path lookups made at compile time and at run time. The tests read
 * the shared dictionary, which must be derived once only; the test that derives twice works on its
 * own copy. Type numbers are row positions, so inserting or moving a row changes the numbers
 * expected here.
 */
#include "core/objtype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Climbs the parent links and puts each keyword in front of what it has: 546 gives FADING, then
// SCENE/FADING, CHAN/SCENE/FADING and MIX/CHAN/SCENE/FADING. The root contributes nothing, so type
// 0 gives an empty string. The climb ends because a parent's index is below its child's, which
// TableShape checks.
std::string pathof(int type) {
  std::string path;
  for (int t = type; t != 0; t = objtype(t).parent) {
    // An empty path means the first step, where no slash may follow the keyword. The brackets make
    // "/" + path a std::string first; the keyword and "/" are both C strings and could not be
    // added to each other.
    path = path.empty() ? std::string(objtype(t).keyword) : objtype(t).keyword + ("/" + path);
  }
  return path;
}

// One expected row. raw holds the flags as written in the table, derived those after inheritance:
// MIX/CHAN is written as 0x1 and takes 0x4c from MIX, which gives 0x4d. A type without a
// description carries "?".
struct FULLROW {
  int type;
  const char* path;
  const char* acronym;
  int classcode;
  uint32_t raw;
  uint32_t derived;
  const char* description;
};

// Rows whose every column is fixed.
const FULLROW fullrows[] = {
    {1, "WORK", "W", 36, 0, 0, "Work Channels"},
    {2, "WORK/CHAN", "c", 45, 0x1, 0x1, "Lap channel strips"},
    {280, "ORV", "a", 36, 0x1, 0x1, "?"},
    {319, "PANEL/TMTR", "T", 184, 0, 0, "?"},
    {383, "ANCIL/UPPER/DECAYTIME", "t", 214, 0, 0, "?"},
    {471, "POSTPANEL/GROUP0", "g", 36, 0x1, 0x9, "?"},
    {538, "MIX", "M", 36, 0x4c, 0x4c, "Ordinary channel section"},
    {540, "MIX/WINDOW/ORIGIN", "O", 130, 0, 0x48, "Channel window origin"},
    {541, "MIX/WINDOW/WIDTH", "w", 130, 0, 0x48, "Channel window width"},
    {544, "MIX/CHAN", "c", 41, 0x1, 0x4d, "Specific ordinary channels"},
    {545, "MIX/CHAN/SCENE", "s", 36, 0x40000, 0x48, "Scene related -- saved separately"},
    {546, "MIX/CHAN/SCENE/FADING", "Ff", 159, 0x80, 0xc8, "Fade enable"},
    {548, "MIX/CHAN/SCENE/FADETIME", "tf", 160, 0x80, 0xc8, "Fade time"},
    {550, "MIX/CHAN/SCENE/RECALL", "R", 157, 0x81, 0xc9, "Recall enable"},
    {551, "MIX/CHAN/SCENE/ISOLATE", "i", 158, 0x101, 0x149, "Recall isolate"},
    {552, "MIX/CHAN/SEL", "S", 129, 0xc0000, 0x40, "Selected in lap ?"},
    {557, "MIX/CHAN/LABEL", "L", 46, 0xc0002, 0x42, "Track label"},
    {564, "MIX/CHAN/PHASE", "p", 133, 0x8000, 0x804c, "Phase"},
    // The channels' A/B switch members; the lower panel's A/B key has no description.
    {565, "MIX/CHAN/AB", "B", 134, 0, 0x4c, "A/B"},
    {653, "BUS/CHAN/AB", "B", 134, 0, 0x4c, "A/B"},
    {715, "AUX/CHAN/AB", "B", 134, 0, 0x4c, "A/B"},
    {785, "MASTER/CHAN/AB", "B", 134, 0, 0x4c, "A/B"},
    {400, "ANCIL/LOWER/AB", "B", 51, 0, 0, "?"},
    {633, "BUS", "B", 36, 0x4c, 0x4c, "Mix bus section"},
    {634, "BUS/CHAN", "c", 42, 0x1, 0x4d, "Specific mix buses"},
    {694, "AUX", "A", 36, 0x4c, 0x4c, "Aux send section"},
    {696, "AUX/CHAN", "c", 43, 0x1, 0x4d, "Specific aux sends"},
    {764, "MASTER", "T", 36, 0x4c, 0x4c, "Master section"},
    {766, "MASTER/CHAN", "c", 44, 0x1, 0x4d, "Specific masters"},
    {834, "INPUT", "I", 36, 0xc, 0xc, "Input channel section"},
    {855, "SYSPAGE", "Ps", 36, 0, 0, "?"},
    {857, "SYSPAGE/CRIPPLE", "K", 1, 0x48, 0x48, "Crippled engine mode"},
    {116, "MONORV/SCROLL", "z", 1, 0x201, 0x201, "SoftOrv zoom & scroll"},
    {948, "SCENEPAGE/ERGOENAB", "BE", 128, 0x80, 0x80, "Ergo enable button"},
    {952, "SCENEPAGE/ERGOISOL", "BF", 128, 0x100, 0x100, "Ergo isolate button"},
};

// Type numbers by which other parts of the system name dictionary items.
const std::pair<const char*, int> namedtypes[] = {
    {"WORK/CHAN/SELNO", 5}, {"WORK/CHAN/ON", 7}, {"WORK/CHAN/SOLO", 8}, {"WORK/CHAN/INJECT", 10},
    {"WORK/CHAN/HOLD", 12}, {"WORK/CHAN/LEVEL", 13}, {"WORK/CHAN/XPAN", 14},
    {"WORK/CHAN/YPAN", 16}, {"WORK/CHAN/FADERTOUCH", 24}, {"WORK/CHAN/EQON", 27},
    {"WORK/CHAN/EQBAND", 35}, {"WORK/CHAN/EQBANDK", 43}, {"WORK/CHAN/DYNK", 49},
    {"WORK/CHAN/MIC", 52}, {"WORK/CHAN/MIC/ANALGAIN", 53}, {"WORK/CHAN/DIV", 68},
    {"WORK/CHAN/SUB", 69}, {"WORK/CHAN/AUX/AUXLEVEL", 75}, {"WORK/CHAN/AUX/AUXSEL", 82},
    {"WORK/CHAN/AUX/ON", 86}, {"WORK/CHAN/AUX/LEVELS", 88}, {"WORK/CHAN/CURINSERT", 103},
    {"MONORV/CHAN/SEL", 118}, {"HKILPANEL/WORKCTRL/KNOB", 124},
    {"HKILPANEL/WORKCTRL/BUTTON", 125}, {"HKILPANEL/WORKCTRL/TOUCH", 126},
    {"HKILPANEL/CTRL/KNOB", 128}, {"HKILPANEL/CTRL/BUTTON", 129}, {"HKILPANEL/CTRL/TOUCH", 130},
    {"HKILPANEL/POST4/BUTTON", 133}, {"HKILPANEL/POST8/BUTTON", 136},
    {"HKILPANEL/POSTC/BUTTON", 139}, {"HKILPANEL/CUSTOM/BUTTON", 142},
    {"HKILPANEL/EXTEND/BUTTON", 145}, {"SELECT/SCENE/FADING", 153}, {"SELECT/SCENE/PANNING", 154},
    {"SELECT/SCENE/FTIMESEL", 155}, {"SELECT/SCENE/FADETIME", 156}, {"SELECT/SCENE/PANTIME", 157},
    {"SELECT/SCENE/RECALL", 158}, {"SELECT/SCENE/ISOLATE", 159},
    {"SELECT/SCENE/PASTEFILTER", 160}, {"SELECT/LABELS/ATMSEL", 163}, {"SELECT/CHNUM", 166},
    {"SELECT/CHANLOCK", 168}, {"SELECT/CHANLOCKREM", 169}, {"SELECT/ON", 170},
    {"SELECT/EQON", 172}, {"SELECT/EQGRAPH", 174}, {"SELECT/EQGAIN", 175}, {"SELECT/SOLO", 176},
    {"SELECT/ROUTESEL", 177}, {"SELECT/ROUTE", 178}, {"SELECT/AUTOMATE", 179},
    {"SELECT/MIC", 190}, {"SELECT/MIC/PHASE", 191}, {"SELECT/MIC/ANALGAIN", 192},
    {"SELECT/MIC/IPHASE", 193}, {"SELECT/MIC/IPAD", 194}, {"SELECT/MIC/OPAD", 195},
    {"SELECT/MIC/PHANTOM", 196}, {"SELECT/MIC/PFL", 197}, {"SELECT/MIC/LINEIN", 198},
    {"SELECT/MIC/PHLEVEL", 199}, {"SELECT/MIC/SRCIND", 202}, {"SELECT/MIC/TRIM", 203},
    {"SELECT/MIC/DELAY", 204}, {"SELECT/FIELD", 208}, {"SELECT/FIELD/ON", 210},
    {"SELECT/FIELD/TYPE", 211}, {"SELECT/FIELD/XPAN", 212}, {"SELECT/FIELD/YPAN", 213},
    {"SELECT/FIELD/DIVERGE", 214}, {"SELECT/FIELD/RADIUS", 215}, {"SELECT/FIELD/ANGLE", 216},
    {"SELECT/FIELD/SUB", 217}, {"SELECT/FIELD/SPKRON", 218}, {"SELECT/EQBAND", 221},
    {"SELECT/EQBAND/SEL", 222}, {"SELECT/EQBAND/ON", 223}, {"SELECT/EQBAND/GAIN", 224},
    {"SELECT/EQBAND/FREQUENCY", 225}, {"SELECT/EQBAND/Q", 226}, {"SELECT/EQBAND/EQTYPE", 227},
    {"SELECT/DYN", 228}, {"SELECT/DYN/SEL", 229}, {"SELECT/DYN/ON", 230},
    {"SELECT/DYN/PARM", 231}, {"SELECT/DYN/SHADE", 232}, {"SELECT/AUXSEND", 237},
    {"SELECT/AUXSEND/BANK", 238}, {"SELECT/AUXSEND/SEL", 239}, {"SELECT/AUXSEND/ON", 240},
    {"SELECT/AUXSEND/PRE", 241}, {"SELECT/AUXSEND/DEST", 242}, {"SELECT/AUXSEND/LEVEL", 243},
    {"SELECT/INSERT/IDENT", 245}, {"SELECT/INSERT/IDENTFOG", 246}, {"SELECT/INSERT/ON", 247},
    {"SELECT/INSERT/WINDOW", 248}, {"SELECT/INSERT/PARM", 249}, {"SELECT/INSERT/SHADE", 250},
    {"SELECT/INSERT/SETCTRL", 251}, {"SELECT/INSVIEW/INSROW", 253},
    {"SELECT/INSVIEW/INSPARMOFF", 255}, {"SELECT/INSVIEW/INSADDOFF", 256},
    {"SELECT/INSVIEW/CLASS", 259}, {"SELECT/INSVIEW/INSPARM", 260},
    {"SELECT/INSVIEW/INSPARM/IDENT", 261}, {"SELECT/INSVIEW/INSPARM/PARM", 262},
    {"SELECT/INSVIEW/INSPARM/VALUE", 265}, {"SELECT/INSVIEW/INSNAMES", 266},
    {"SELECT/INSVIEW/INSNAMESEL", 268}, {"SELECT/INSVIEW/INSRESCAN", 269},
    {"SELECT/INSVIEW/INSSORT", 270}, {"SELECT/DIRECT/KNOB", 279}, {"ORV/ACTIVE", 281},
    {"ORV/ACTIVE/STATE", 282}, {"ORV/CHROME", 285}, {"ORV/MODIFY", 286}, {"ORV/METERMODE", 287},
    {"ORV/LAYER", 289}, {"ORV/SCROLL", 291}, {"ORV/CHAN", 292}, {"ORV/CHAN/SEL", 293},
    {"ORV/CHAN/TOUCHED", 294}, {"ORV/CHAN/SELXLED", 295}, {"ORV/CHAN/ON", 296},
    {"ORV/CHAN/SOLO", 298}, {"ORV/CHAN/ARM", 299}, {"ORV/CHAN/UPO", 300}, {"ORV/CHAN/METER", 304},
    {"ORV/CHAN/OVERLOAD", 308}, {"ORV/CHAN/PEAKX", 310}, {"PANEL/SFTYPE", 320},
    {"XPORT/VOLUME", 325}, {"XPORT/DIM", 326}, {"XPORT/GRCDIM", 327}, {"XPORT/DIMON", 330},
    {"XPORT/FIELD/TYPE", 341}, {"XPORT/AUX/TYPE", 346}, {"XPORT/TIMECODE/LED", 348},
    {"XPORT/TIMECODE/POINT", 349}, {"XPORT/TIMECODE/LOCATE", 350}, {"XPORT/TAPE", 352},
    {"XPORT/SOURCE", 354}, {"XPORT/CONTROLROOM/KEY", 358}, {"XPORT/CONTROLROOM/LED", 359},
    {"XPORT/MONO", 360}, {"XPORT/INPLACE", 363}, {"XPORT/VOLUMEDB", 364}, {"XPORT/REF/KEY", 366},
    {"XPORT/REF/REFVAL", 367}, {"XPORT/REF/SPEAKERS", 368}, {"XPORT/REF/SPEAKEROK", 369},
    {"XPORT/REF/SPKLED", 370}, {"XPORT/CTRL/LED", 376}, {"XPORT/CTRL/KEY", 377},
    {"ANCIL/UPPER/DECAYTIME", 383}, {"ANCIL/UPPER/ACTIVEVAL", 385},
    {"ANCIL/UPPER/ACTIVEPARM", 386}, {"ANCIL/UPPER/ACTIVEPARMSW", 387},
    {"ANCIL/UPPER/MACRO/KEY", 392}, {"ANCIL/UPPER/UKNOBS", 394}, {"ANCIL/LOWER/KORVO", 399},
    {"ANCIL/LOWER/SOLOCLR", 402}, {"ANCIL/LOWER/LOOK", 403}, {"ANCIL/LOWER/STEM", 404},
    {"ANCIL/LOWER/SETSTEM", 405}, {"ANCIL/LOWER/STEMIND", 406}, {"ANCIL/LOWER/HLOCK", 408},
    {"ANCIL/LOWER/VLOCK", 409}, {"ANCIL/LOWER/CTRL/KEY", 412}, {"ANCIL/LOWER/LOCATE/KEY", 415},
    {"MONLOWER/SOLOCLR", 421}, {"MONLOWER/SOLOMODE", 422}, {"MONLOWER/VFDBRITE", 423},
    {"MONLOWER/CHAIR", 424}, {"MONLOWER/UNDO", 425}, {"MONLOWER/REDO", 426},
    {"MONLOWER/ATOUCH/KEY", 428}, {"MONLOWER/STORE", 432}, {"MONLOWER/RECALL/TRANS", 434},
    {"MONLOWER/RECALL/PERM", 435}, {"MONLOWER/KORVO", 437}, {"MONLOWER/GROUP/ON", 443},
    {"MONLOWER/GROUP/ADD", 444}, {"MONLOWER/GROUP/SUB", 445}, {"MONLOWER/SNAP", 448},
    {"MONLOWER/ORV/KEY", 450}, {"MONLOWER/MODIF/KEY", 454}, {"MONLOWER/MEMORY/KEY", 457},
    {"MONLOWER/RELSMODE", 459}, {"MONLOWER/ATWRMODE", 460}, {"MONLOWER/SNAPS", 462},
    {"MONLOWER/SETBAME", 463}, {"MONLOWER/BAME", 464}, {"MONLOWER/ALL", 465},
    {"MONLOWER/NUDGE", 466}, {"POSTPANEL/GROUP0", 471}, {"POSTPANEL/GROUP0/SELNO", 475},
    {"POSTPANEL/GROUP2/KEY", 481}, {"POSTPANEL/GROUP4/KEY", 487}, {"POSTPANEL/GROUP6/KEY", 493},
    {"POSTPANEL/GROUPE/FWD", 518}, {"POSTPANEL/GROUPE/REV", 519}, {"POSTPANEL/JOG/WHEEL", 525},
    {"POSTPANEL/JOG/POSN", 527}, {"POSTPANEL/ZEMBO/PAGENO", 530}, {"POSTPANEL/ZEMBO/BUTTON", 531},
    {"POSTPANEL/ZEMBO/LWHEEL", 532}, {"POSTPANEL/ZEMBO/RWHEEL", 533},
    {"POSTPANEL/ZEMBO/XBUTTON", 534}, {"POSTPANEL/ZEMBO/XLWHEEL", 535},
    {"POSTPANEL/ZEMBO/XRWHEEL", 536}, {"MIX/WINDOW/ORIGIN", 540}, {"MIX/WINDOW/WIDTH", 541},
    {"MIX/CHAN/SCENE/RECALL", 550}, {"MIX/CHAN/SCENE/ISOLATE", 551}, {"MIX/CHAN/CURRENT", 555},
    {"MIX/CHAN/CURINSERT", 618}, {"MIX/CHAN/INSERT/IDENT", 621}, {"MIX/CHAN/INSERT/PARM", 623},
    {"MIX/CHAN/EQSLOT", 624}, {"MIX/CHAN/DYNSLOT", 625}, {"AUX/CHAN/CURINSERT", 750},
    {"AUX/CHAN/INSERT/IDENT", 753}, {"AUX/CHAN/INSERT/PARM", 755}, {"AUX/CHAN/EQSLOT", 756},
    {"AUX/CHAN/DYNSLOT", 757}, {"MASTER/CHAN/CURINSERT", 820}, {"MASTER/CHAN/INSERT/IDENT", 823},
    {"MASTER/CHAN/INSERT/PARM", 825}, {"MASTER/CHAN/EQSLOT", 826}, {"MASTER/CHAN/DYNSLOT", 827},
    {"DOVRASTATE/SELROW", 847}, {"DOVRASTATE/SYSTEM", 848}, {"DOVRASTATE/AWAKE", 853},
    {"DOVRASTATE/SCENEMODE", 854}, {"SYSPAGE/SELECT", 860}, {"SYSPAGE/MIXNAMES", 876},
    {"SYSPAGE/ROUTESZ", 878}, {"SYSPAGE/AUXNAMES", 879}, {"SYSPAGE/EQPAGE", 888},
    {"SYSPAGE/PLUGSYNC", 890}, {"SYSPAGE/MIXLABELS", 891}, {"SYSPAGE/DBDISPLAY", 892},
    {"SYSPAGE/EQWINDOWS", 893}, {"SYSPAGE/EQBANDCHG", 894}, {"SYSPAGE/SHUTTLEWIND", 895},
    {"SYSPAGE/FADERATMXCL", 896}, {"SYSPAGE/VOLUMEKNOBDIS", 897}, {"SYSPAGE/MIXPIX", 898},
    {"SYSPAGE/HILITESTRIP", 899}, {"SYSPAGE/PLAYPLAYALT", 900}, {"SYSPAGE/TRACKSYNC", 901},
    {"SYSPAGE/PAGESELECT", 903}, {"PLUMBPAGE/SOLOSAFE", 905}, {"PLUGPAGE/OPEN", 907},
    {"PLUGPAGE/ADD", 908}, {"PLUGPAGE/DELETE", 909}, {"PLUGPAGE/ESCAPE", 910},
    {"PLUGPAGE/SETCTRL", 914}, {"ENGINEPAGE/ASG", 922}, {"DIALOGPAGE/PROGRESS", 930},
    {"DIALOGPAGE/ERRORFLAG", 931}, {"SCENEPAGE/STORE", 963}, {"MACHINEPAGE/TABKEYS", 1008},
    {"MACHINEPAGE/BUTTONS", 1010}, {"MACHINEPAGE/TCBUTTONS", 1011},
    {"MACHINEPAGE/MACHINES/IDENT", 1014}, {"MACHINEPAGE/MACHINES/TIMECODES", 1016},
    {"MACHINEPAGE/MACHINES/TCTYPE", 1017}, {"MACHINEPAGE/MACHINES/ACTIVE", 1019},
    {"MACHINEPAGE/MACHINES/CHASING", 1021}, {"MACHINEPAGE/MACHINES/CHASE", 1022},
    {"MACHINEPAGE/MACHINES/XPORT", 1023}, {"MACHINEPAGE/MACHINES/ARM", 1024},
    {"MACHINEPAGE/LOOPTC", 1027},
};

TEST(Objtype, TableShape) {
  auto rows = objtypes();
  // The loops below index rows up to OBJTYPE_COUNT, so a wrong size has to stop the test here.
  ASSERT_EQ(rows.size(), size_t(OBJTYPE_COUNT));
  EXPECT_STREQ(rows[0].keyword, "");
  EXPECT_STREQ(rows[0].acronym, " ");
  EXPECT_EQ(rows[0].parent, 0);
  EXPECT_EQ(rows[0].classcode, 0);
  EXPECT_EQ(rows[0].flags, 0u);
  EXPECT_STREQ(rows[0].description, "");
  // The root is its own parent but is not counted as its own child; these 32 are the top-level
  // sections.
  EXPECT_EQ(rows[0].children, 32);
  int maxchildren = 0, maxdepth = 0;
  for (int t = 1; t < OBJTYPE_COUNT; ++t) {
    // With each parent ahead of its children, a single forward pass meets a parent before any of
    // its children, and every walk up the parents ends at the root. The loop leaves out row 0,
    // whose parent is 0 itself.
    EXPECT_LT(rows[t].parent, t) << t;
    maxchildren = std::max(maxchildren, rows[t].children);
    maxdepth = std::max(maxdepth, objtypedepth(t));
    EXPECT_NE(rows[t].description, nullptr);
    EXPECT_GT(std::strlen(rows[t].description), 0u) << t;
  }
  EXPECT_EQ(maxchildren, 55);
  // Depth counts from 0 at the top level, so the number of levels is one more than the greatest
  // depth.
  EXPECT_EQ(maxdepth + 1, OBJTYPE_MAXDEPTH);
}

TEST(Objtype, FullRows) {
  // The flags are compared twice, once as written and once as derived, so a failure shows whether
  // the table or the derivation is off.
  auto raw = rawobjtypes();
  for (const FULLROW& f : fullrows) {
    SCOPED_TRACE(f.path);
    EXPECT_EQ(findtypepath(f.path), f.type);
    const OBJTYPE& row = objtype(f.type);
    EXPECT_STREQ(row.acronym, f.acronym);
    EXPECT_EQ(row.classcode, f.classcode);
    EXPECT_EQ(raw[f.type].flags, f.raw);
    EXPECT_EQ(row.flags, f.derived);
    EXPECT_STREQ(row.description, f.description);
  }
}

TEST(Objtype, SlotsAndChildCounts) {
  const OBJTYPE& mixchan = objtype(typeofpath("MIX/CHAN"));
  // Slots count from 0: slot 3 is the last of MIX's 4 children, just as CURINSERT's slot 54 is the
  // last of WORK/CHAN's 55.
  EXPECT_EQ(mixchan.slot, 3);
  EXPECT_EQ(objtype(typeofpath("MIX")).children, 4);
  EXPECT_EQ(objtype(typeofpath("WORK/CHAN")).children, 55);
  EXPECT_EQ(objtype(typeofpath("WORK/CHAN/CURINSERT")).slot, 54);
  EXPECT_EQ(objtype(typeofpath("WORK")).slot, 0);
  EXPECT_EQ(objtype(typeofpath("MACHINEPAGE")).slot, 31);
  // Slots count a parent's children in index order without gaps.
  std::vector<int> next(OBJTYPE_COUNT, 0);
  // next[p] is the slot that the next child of p must have. Each parent has its own counter, so
  // grandchildren lying between two siblings do not disturb the count. After the loop next[p]
  // equals the number of p's children, which the following line compares with the derived count.
  for (int t = 1; t < OBJTYPE_COUNT; ++t) EXPECT_EQ(objtype(t).slot, next[objtype(t).parent]++) << t;
  for (int t = 0; t < OBJTYPE_COUNT; ++t) EXPECT_EQ(objtype(t).children, next[t]) << t;
}

// The bits 0x4, 0x8 and 0x40 pass from parent to child; 0x40000 on a child stops 0x4, and 0x80000
// stops 0x8. Thus SCENE, written as 0x40000 below MIX/CHAN's 0x4d, gets 0x48, and FADING adds its
// own 0x80 for 0xc8. SEL, written as 0xc0000, keeps just 0x40. The bit 0x1 is not passed down:
// MIX/CHAN/ON has 0x4c although its parent has 0x4d.
TEST(Objtype, DerivedFlags) {
  struct CASE {
    const char* path;
    uint32_t derived;
  } cases[] = {
      {"MIX/CHAN", 0x4d},                   // all three pass down from MIX
      {"MIX/CHAN/SCENE", 0x48},             // blocks 0x4 only
      {"MIX/CHAN/SCENE/FADING", 0xc8},      // own 0x80, no 0x4 below the block
      {"MIX/CHAN/SCENE/RECALL", 0xc9},
      {"MIX/CHAN/SEL", 0x40},               // blocks 0x4 and 0x8
      {"MIX/CHAN/LABEL", 0x42},
      {"MIX/CHAN/ON", 0x4c},
      {"MIX/CHAN/EQBAND/GAIN", 0x4c},
      {"INPUT/CHAN/ANALGAIN", 0xc},
      {"POSTPANEL/GROUP0/KEY", 0x9},
      {"WORK/CHAN/ON", 0},
  };
  for (const CASE& c : cases) EXPECT_EQ(objtype(findtypepath(c.path)).flags, c.derived) << c.path;
  // The blockers never survive the derivation, and no row sets a bit outside the known ones.
  constexpr uint32_t known = OBJFLAG_NUMBERED | OBJFLAG_LABEL | OBJFLAG_ACRONYM | OBJFLAG_ENGINE |
                             OBJFLAG_ENGINEWRITE | OBJFLAG_RECALL | OBJFLAG_ISOLATE |
                             OBJFLAG_SETTING | OBJFLAG_TRACED;
  for (int t = 0; t < OBJTYPE_COUNT; ++t) EXPECT_EQ(objtype(t).flags & ~known, 0u) << t;
  for (int t = 0; t < OBJTYPE_COUNT; ++t) {
    // Looks at the raw rows because the loop above already demands that this bit be gone from the
    // derived ones, where its use in the table could no longer be seen.
    EXPECT_EQ(rawobjtypes()[t].flags & OBJFLAG_NOENGINEWRITE, 0u) << t;
  }
}

TEST(Objtype, DerivationCountsChildrenAgainWhenRepeated) {
  // Deriving writes into the rows it is given, so it works on a copy here and leaves the shared
  // dictionary alone.
  std::vector<OBJTYPE> rows(rawobjtypes().begin(), rawobjtypes().end());
  deriveobjtypes(rows);
  EXPECT_EQ(rows[typeofpath("WORK/CHAN")].children, 55);
  EXPECT_EQ(rows[typeofpath("MIX/CHAN/SCENE/FADING")].flags, 0xc8u);
  deriveobjtypes(rows);  // child counts restart, but slots and flags are as derived once
  EXPECT_EQ(rows[typeofpath("WORK/CHAN")].children, 55);
  EXPECT_EQ(rows[typeofpath("MIX/CHAN")].slot, 3);
  // the blocker was cleared by the first pass, so a second one lets 0x4 through
  EXPECT_EQ(rows[typeofpath("MIX/CHAN/SCENE/FADING")].flags, 0xccu);
  // the shared dictionary is derived exactly once
  EXPECT_EQ(objtype(typeofpath("MIX/CHAN/SCENE/FADING")).flags, 0xc8u);
}

TEST(Objtype, NamedTypeNumbers) {
  // Checks each pair both ways, from path to number and from number to path. A row inserted ahead
  // of MIX, for instance, would move MIX from 538 to 539 and fail every entry here with a higher
  // number, so code that names types by number has to change along with it.
  for (const auto& [path, type] : namedtypes) {
    EXPECT_EQ(findtypepath(path), type) << path;
    EXPECT_EQ(pathof(type), path);
  }
}

TEST(Objtype, KeywordsAndAcronymsPerParent) {
  for (int p = 0; p < OBJTYPE_COUNT; ++p) {
    std::vector<int> kids;
    // Starts at 1 because the root has parent 0 and would otherwise be listed among its own
    // children.
    for (int t = 1; t < OBJTYPE_COUNT; ++t) {
      if (objtype(t).parent == p) kids.push_back(t);
    }
    std::set<std::string> keywords;
    for (int a : kids) {
      const char* ac = objtype(a).acronym;
      size_t n = std::strlen(ac);
      EXPECT_TRUE(n == 1 || n == 2) << a;
      // letters; the two DAW list rows of the engine page carry a digit second (d1, d2)
      EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(ac[0]))) << a;
      if (n == 2) {
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ac[1]))) << a;
      }
      // insert() reports false in second when the keyword is already there, so this fails on the
      // later of two siblings with the same keyword.
      EXPECT_TRUE(keywords.insert(objtype(a).keyword).second) << "keyword twice: " << a;
      for (int b : kids) {
        if (a == b) continue;
        const char* bc = objtype(b).acronym;
        // Compares the whole of a's acronym with the start of b's, so equal acronyms fail as well.
        // One direction is enough because the loops visit each pair in both orders. BE and BF may
        // stand side by side in SCENEPAGE, but a sibling with plain B would clash with both.
        // Without such prefixes, a reader going letter by letter knows which sibling is meant as
        // soon as an acronym is complete.
        EXPECT_NE(std::strncmp(ac, bc, n), 0)
            << pathof(a) << " " << ac << " is a prefix of " << pathof(b) << " " << bc;
      }
    }
  }
}

TEST(Objtype, ClassCodes) {
  int counts[CLASSCODE_NONE + 1] = {};
  for (int t = 0; t < OBJTYPE_COUNT; ++t) {
    int32_t c = objtype(t).classcode;
    // An ASSERT, because c is used as an index into counts on the next line and a value out of
    // range would write outside the array.
    ASSERT_TRUE(c >= 0 && c <= 221) << t;
    ++counts[c];
  }
  EXPECT_EQ(counts[0], 1);     // the root alone
  EXPECT_EQ(counts[1], 182);   // lamps and plain values (the A/B key is a toggle)
  EXPECT_EQ(counts[36], 124);  // plain sections (every panel's ACTIVE item is one of its own)
  // Six of these are gaps inside the range 0 to 221; 222 lies just above it and is ruled out by
  // the range check already.
  for (int c : {61, 172, 173, 203, 210, 216, 222}) EXPECT_EQ(counts[c], 0) << c;
  int used = 0;
  for (int c = 0; c < CLASSCODE_NONE; ++c) used += counts[c] > 0;
  // The codes 0 to 222 are 223 in number, less the seven unused ones listed above: 216. A new
  // class code, or the last use of one going away, changes this count.
  EXPECT_EQ(used, 223 - 7);
  for (int t = 1; t < OBJTYPE_COUNT; ++t) {
    // Every top-level item is a plain section. The loop starts at 1 because the root also has
    // parent 0 but carries class 0.
    if (objtype(t).parent == 0) {
      EXPECT_EQ(objtype(t).classcode, 36) << t;
    }
  }
}

TEST(Objtype, FindIsExactAndPerParent) {
  EXPECT_EQ(findobjtype(0, "MIX"), 538);
  // Case matters, and only direct children are searched: CHAN is not found below the root, while
  // MIX and BUS each give their own CHAN.
  EXPECT_EQ(findobjtype(0, "mix"), -1);
  EXPECT_EQ(findobjtype(0, "CHAN"), -1);
  EXPECT_EQ(findobjtype(538, "CHAN"), 544);
  EXPECT_EQ(findobjtype(633, "CHAN"), 634);
  // The root row has an empty keyword and parent 0, so a plain comparison would find it here; the
  // lookup must not return it.
  EXPECT_EQ(findobjtype(0, ""), -1);
  EXPECT_EQ(findobjtype(0, nullptr), -1);
  EXPECT_EQ(findobjtype(-1, "MIX"), -1);
  // OBJTYPE_COUNT is the first index past the end, as -1 is the last one before the start; both
  // have to be refused as parents.
  EXPECT_EQ(findobjtype(OBJTYPE_COUNT, "MIX"), -1);
  // Every row is found under its parent as the first row in index order with its keyword.
  for (int t = 1; t < OBJTYPE_COUNT; ++t) {
    const OBJTYPE& row = objtype(t);
    // Works out the expected answer by a plain scan: the lowest index with the same parent and
    // keyword. While sibling keywords are unique this is t itself; the scan pins down which row
    // wins if they ever are not.
    int first = t;
    for (int u = 1; u < t; ++u) {
      if (objtype(u).parent == row.parent && strcmp(objtype(u).keyword, row.keyword) == 0) {
        first = u;
        break;
      }
    }
    EXPECT_EQ(findobjtype(row.parent, row.keyword), first) << t;
  }
  EXPECT_EQ(objtypedepth(1), 0);
  // 546 is MIX/CHAN/SCENE/FADING, with three types between it and the root.
  EXPECT_EQ(objtypedepth(546), 3);
}

// Literal paths resolve while compiling, to the same numbers the dictionary gives them.
static_assert(typeofpath("WORK") == 1);
static_assert(typeofpath("WORK/CHAN/ON") == 7);
static_assert(typeofpath("WORK/CHAN/EQBAND/ON") == 36);  // same keyword one level down
static_assert(typeofpath("MIX/CHAN") == 544);
static_assert(typeofpath("MIX/CHAN/SCENE/FADING") == 546);
static_assert(typeofpath("BUS/CHAN") == 634);  // same keyword, another parent
static_assert(typeofpath("SCENEPAGE/ERGOISOL") == 952);
static_assert(typeofchild(typeofpath("MIX"), "CHAN") == 544);
// These two answer -1 for a name that does not exist, where typeofpath with a literal path does
// not compile at all; tests/core/compilefail/misspeltpath.cpp holds that case.
static_assert(lookuptypepath("MIX/CHAN/NOSUCH") == -1);
static_assert(lookupchildtype(544, "NOSUCH") == -1 && lookupchildtype(-1, "MIX") == -1);

// The compile-time walk and the run-time one answer alike for every row's full path and for
// the malformed ones.
TEST(Objtype, PathLookupsAgree) {
  // A full round trip for each row: its number gives a path, and both lookups must lead from that
  // path back to the number. A keyword repeated under one parent would break it for the later row.
  for (int t = 1; t < OBJTYPE_COUNT; ++t) {
    const std::string path = pathof(t);
    EXPECT_EQ(findtypepath(path.c_str()), t) << path;
    EXPECT_EQ(lookuptypepath(path), t) << path;
    const OBJTYPE& row = rawobjtypes()[t];
    EXPECT_EQ(lookupchildtype(row.parent, row.keyword), findobjtype(row.parent, row.keyword));
  }
  // Levels of 64 and 63 characters, one at the top and one below MIX, to show that the two lookups
  // do not part ways on very long names.
  const std::string overlong(64, 'A');
  const std::string longest = "MIX/" + std::string(63, 'A');
  const char* cases[] = {
      "",          "MIX",      "MIX/",         "MIX//CHAN",      "/MIX",
      "MIX/CHAN/", "mix/chan", "MIX/CHAN/ON/", "MIX/CHAN/ON/X",  "CHAN",
      "MIX/CHANX", "MIX/CHA",  "BUS/CHAN/ON",  overlong.c_str(), longest.c_str()};
  for (const char* path : cases) {
    // This asks only that both lookups agree; the lines after the loop fix what some of the
    // answers are.
    EXPECT_EQ(lookuptypepath(path), findtypepath(path)) << path;
  }
  EXPECT_EQ(findtypepath(""), 0);
  // One slash at the end is ignored, and an empty path means the root. An empty level at the front
  // or in the middle is looked up as a keyword, which no child has, and gives -1.
  EXPECT_EQ(findtypepath("MIX/"), 538);
  EXPECT_EQ(findtypepath("MIX//CHAN"), -1);
  EXPECT_EQ(findtypepath("/MIX"), -1);
  EXPECT_EQ(findtypepath(overlong.c_str()), -1);
}

TEST(ObjtypeMT, FirstUseFromManyThreadsDerivesOnce) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so the vector never moves while they write. Each thread writes
  // its own element, which needs no lock.
  std::vector<int> seen(8, 0);
  for (int i = 0; i < 8; ++i) {
    // i is captured by value: by reference, a thread could read it after the loop has moved on and
    // write to another thread's element.
    threads.emplace_back([&seen, i] {
      initobjtypes();
      // Row 2 is WORK/CHAN with its 55 children. The count is built up child by child, so a thread
      // that saw a derivation half done, or two running at once, could read another number.
      seen[i] = objtypes()[2].children;
    });
  }
  // All threads must have ended before seen is read; join also makes their writes visible here.
  for (auto& th : threads) th.join();
  for (int s : seen) EXPECT_EQ(s, 55);
}

}  // namespace
