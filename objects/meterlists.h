// Ancestor walks over the object tree. Both read only parent links, types and indexes, take
// no lock, and may run on any thread once the tree is built.
#pragma once

class AOBJECT;

// The object itself or its nearest ancestor whose ischannel is true (a specific channel, a
// work strip or a recorder strip); null when there is none or for a null object.
AOBJECT* ownerchannel(AOBJECT* object);

// From the object itself upwards, the index of the numbered level (dictionary type flag
// OBJFLAG_NUMBERED) that has n numbered levels below it on the walk: n = 0 gives the nearest
// numbered level. 0 when the walk reaches the top (or a null object) first.
int numberedindex(AOBJECT* object, int n);
