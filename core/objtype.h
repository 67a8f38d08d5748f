// The object dictionary: one compiled-in row per kind of console object. The index of a row
// is the object type used everywhere (AOBJECT::type, getobject, the state-text flag tests);
// row 0 is the root. Rows form a tree through their parent column, and every parent has a
// smaller index than its children.
#pragma once

#include <cstdint>
#include <span>

struct OBJTYPE {
  const char* keyword;      // upper-case keyword, unique among one parent's children
  int32_t parent;           // parent type; the root's parent is 0
  const char* acronym;      // 1 or 2 letters, prefix-free among siblings; the root's is " "
  int32_t classcode;        // AOBJECT class code the factory builds for this type (0..222)
  uint32_t flags;           // OBJFLAG_ bits; after derivation the inherited ones are in
  const char* description;  // free text, "?" where none was given
  int32_t slot;             // derived: position among the parent's children (member slot)
  int32_t children;         // derived: number of child types
};

// Flag bits of OBJTYPE::flags.
constexpr uint32_t OBJFLAG_NUMBERED = 0x1;            // objects form an indexed array
constexpr uint32_t OBJFLAG_LABEL = 0x2;               // set on the channel LABEL rows only
constexpr uint32_t OBJFLAG_ACRONYM = 0x4;             // [ACRONYM] state (cue, scene queues)
constexpr uint32_t OBJFLAG_ENGINE = 0x8;              // changes go to the engine bindings
constexpr uint32_t OBJFLAG_ENGINEWRITE = 0x40;        // the engine may write it unreported
constexpr uint32_t OBJFLAG_RECALL = 0x80;             // [RECALL] state
constexpr uint32_t OBJFLAG_ISOLATE = 0x100;           // [ISOLATE] state
constexpr uint32_t OBJFLAG_SETTING = 0x200;           // [SETTING] state
constexpr uint32_t OBJFLAG_TRACED = 0x8000;           // every set of the value is traced
constexpr uint32_t OBJFLAG_NOACRONYM = 0x40000;       // blocks inheriting OBJFLAG_ACRONYM
constexpr uint32_t OBJFLAG_NOENGINE = 0x80000;        // blocks inheriting OBJFLAG_ENGINE
constexpr uint32_t OBJFLAG_NOENGINEWRITE = 0x400000;  // blocks inheriting OBJFLAG_ENGINEWRITE

constexpr int OBJTYPE_COUNT = 1029;      // types 0..1028
constexpr int32_t CLASSCODE_NONE = 223;  // "no class": what the object base stores
constexpr int OBJTYPE_MAXDEPTH = 4;      // levels below the root

// The dictionary with its derived columns. The first call (from any thread) derives the
// slots, child counts and inherited flags exactly once; every later call returns the same
// read-only rows. Index it by type number (0..OBJTYPE_COUNT-1).
std::span<const OBJTYPE> objtypes();
// Row `type` of objtypes(); type must be 0..OBJTYPE_COUNT-1.
const OBJTYPE& objtype(int type);
// Start-up hook of the core's initialisation: derives the dictionary now (idempotent).
void initobjtypes();

// The compiled-in rows as they stand, before derivation (slot and children 0, raw flags).
std::span<const OBJTYPE> rawobjtypes();

// The one-pass derivation, on rows the caller owns (index order = type order, row 0 the
// root, every parent before its children): child counts are reset, each type from 1 on
// takes its parent's current child count as its slot, and takes the parent's derived
// OBJFLAG_ACRONYM, OBJFLAG_ENGINE and OBJFLAG_ENGINEWRITE unless it blocks them; the
// blocker bits are cleared. Running it twice over the same rows counts children twice.
void deriveobjtypes(std::span<OBJTYPE> rows);

// The first type (in index order) whose parent is `parent` and whose keyword equals
// `keyword` exactly (case-sensitive), or -1. The root itself is never a match.
int findobjtype(int parent, const char* keyword);
// The type a path of keywords separated by '/' names from the root ("MIX/CHAN/LEVEL"); -1
// when a level is empty, longer than 63 characters or not in the dictionary.
int findtypepath(const char* path);
// Number of ancestors of `type` below the root (0 for a child of the root), at most 100.
int objtypedepth(int type);
