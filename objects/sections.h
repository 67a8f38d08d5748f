// Stems, meters and section utilities: the pieces of the stem allocation and the speaker
// states that the stem, meter and section operations of CONSOLESTATE are built from (the
// operations themselves are declared with the console state record).
//
// Threads: the helpers read objects and constant tables only and take no lock; callers that
// need a consistent view hold the console lock.
#pragma once

#include <cstdint>

class AOBJECT;

// Engine kinds whose speaker states follow the field type.
constexpr int SPEAKER_ENGINE_PMX = 3;
constexpr int SPEAKER_ENGINE_GNX = 10;
constexpr int SPEAKER_ENGINE_STP = 13;

// True when the stem element (MIX/CHAN/FIELD/STEM) carries a plug-in host binding (QUARN or
// one derived from it) whose bound index is not negative. Null gives false.
bool stemrouted(AOBJECT* stem);
// Number of routed STEM elements of a channel field; 0 for null or a field without stems.
int routedstems(AOBJECT* field);

// The state speaker k of a field of type `fieldtype` takes under the engine kind: v (its
// present state) where the engine kind or the field type leaves it alone; `routed` is the
// field's route count (stereo and mono fields of the PMX kind light their speakers only
// while the field is not routed as stems).
int32_t speakerstate(int enginekind, int fieldtype, int k, int32_t routed, int32_t v);
