// The object layer's share of the engine host: the console-state operations of ENGCONTEXT
// (selectchannel, getpluginpage, the plug-in page redraw of describeplugin, setmode,
// selectbank, showbusypage) and the jog position's movement for "Local Engine Out".
#pragma once

struct OBJECTLAYER;

// Fills the engine-host entries of the object-layer record. With installobjectlayer.
void installenginehost(OBJECTLAYER& layer);
