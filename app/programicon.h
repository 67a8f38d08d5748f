// The program's icon: a small console front (three fader slots with their caps and a lit
// lamp on a dark panel), drawn at start-up; the main window, its minimised form and the
// About box show it.
#pragma once

#include <QIcon>
#include <QImage>

// The icon drawn at size x size pixels (ARGB32, transparent outside the panel).
QImage programiconimage(int size);
// The icon with its 16, 32 and 48 pixel pictures.
QIcon programicon();
