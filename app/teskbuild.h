// The build this program is: the engine kind it drives and the names that follow from it.
// The profile key of the program is the build name whatever the program file is called.
#pragma once

constexpr int TESK_ENGINEKIND = 14;
constexpr const char* TESK_ENGINECODE = "THU";
constexpr const char* TESK_BUILDNAME = "tesk_thu";
constexpr int TESK_ENGINEFILEKIND = 14;
// The engine this build is specialised for, as the parameter dialog names it.
constexpr const char* TESK_SPECIALISED = "DEDODEREV";
// Caption of the main window and of the parameter dialog's boxes.
constexpr const char* TESK_TITLE = "Korvo A/V Console";
