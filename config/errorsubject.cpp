/*
 * Holds the single definition of the shared subject text, initially empty.
 */
#include "config/errorsubject.h"

ASTRING comperrsubject;
