// The installers of the outside actions' jobs, one per file (behaviour/versionkeys.cpp,
// behaviour/enginekeys.cpp, behaviour/scankeys.cpp); installoutsideactions calls them all.
#pragma once

void installversionkeys();
void installenginekeys();
void installscankeys();
