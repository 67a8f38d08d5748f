// The class steps that the spread rows of the EQ, dynamics, engine-indicator, pan, field,
// send and mic pre-amp members name (objects/spread.h): what each class adds to the places
// of its row. Each runs inside a spread, console lock held, on the spread's thread; each
// is told the spread's kind (value or flag) and does nothing for a kind it does not serve.
#pragma once

#include "objects/spread.h"

// ---- EQ, dynamics and engine indicators (behaviour/eqdyn.cpp) ----
// The work strips' EQ display: the cut lamps, band positions and shapes of every work
// strip that shows the channel (origin's strip excepted) for the member's kind bit, then
// their EQMORE lamps (the knob row is the row's WORK place). Values only.
void spreadstep_eqdisplay(const SPREADCALL& call);
// The dynamics link mask: the same parameter of each linked band but the member's own gets
// the requested value with the incoming origin and source GROUP; nothing for a GROUP change
// (so a linked copy never links again) or a mask of 0. Values only.
void spreadstep_dynlinks(const SPREADCALL& call);
// The work strip's strip text rebuilt into its PICTURE (a dynamics band's on state shows
// there). Values and flags.
void spreadstep_dynpicture(const SPREADCALL& call, AOBJECT_WORKCHAN* strip);
// The SELECT views that depend on an engine indicator, when the origin propagates and the
// channel is selected: every SELECT/EQBAND band's GAIN, FREQUENCY, Q, ON and EQTYPE and
// SELECT/EQON (EQ existence); every SELECT/DYN band's ON and PARM elements (dynamics
// existence). Views refreshed with the spread's source, no prepare step. Values only.
void spreadstep_eqexistviews(const SPREADCALL& call);
void spreadstep_dynexistviews(const SPREADCALL& call);
// The band map of the EQ shading: every work band of the strip that shows the shaded
// channel band gets WORK/CHAN/EQSHADE of its position. Values only.
void spreadstep_eqshadestrip(const SPREADCALL& call, AOBJECT_WORKCHAN* strip);
// The shading of SELECT/EQBAND[b]/GAIN, FREQUENCY and Q, when SELECT/EQSHADE[b] exists, the
// origin propagates and the channel is selected. Values only.
void spreadstep_eqshading(const SPREADCALL& call);
// The strip's aux selection and on lamps and its AUXON re-apply their own values (they
// redraw with the new existence state). Values only.
void spreadstep_auxexiststrip(const SPREADCALL& call, AOBJECT_WORKCHAN* strip);

// ---- Pans, fields, stems and sends (behaviour/pans.cpp) ----
// Linked fields: the same member (X pan, Y pan, sub level, speaker) of every field linked
// to the member's field gets the value with source GROUP; never for GROUP or EXTERN
// changes. Values only.
void spreadstep_fieldlinks(const SPREADCALL& call);
// The work strip's field controls from the channel's shown field (the first one on).
// Values; flags of the current field's pans, divergence and sub level.
void spreadstep_fieldstrip(const SPREADCALL& call, AOBJECT_WORKCHAN* strip);
// The stem indicators and field selection of the selected channel for the member's field
// (on keys and speakers), or for every field (stem enables). Values only.
void spreadstep_fieldstems(const SPREADCALL& call);
void spreadstep_stemsall(const SPREADCALL& call);
// A send level shown in recorder section 0 redraws that strip's meter display. Values only.
void spreadstep_sendmeter(const SPREADCALL& call);
// The work strip's aux section: the current send's controls and the per-send lamps and
// values at the send's position. Values only.
void spreadstep_sendstrip(const SPREADCALL& call, AOBJECT_WORKCHAN* strip);
// The work strip's current send and its controls; its current bank and the send and bank
// keys. Values only.
void spreadstep_curauxstrip(const SPREADCALL& call, AOBJECT_WORKCHAN* strip);
void spreadstep_curbankstrip(const SPREADCALL& call, AOBJECT_WORKCHAN* strip);
// SELECT/AUXSEND/BANK takes the bank, when the origin propagates and the channel is
// selected. Values only.
void spreadstep_curbankselect(const SPREADCALL& call);

// ---- Mic pre-amp (behaviour/micpre.cpp) ----
// The input the channel is patched to: a change that did not come from an input goes to
// the input's member of its kind; a new patch index copies that input into the channel.
// Values only.
void spreadstep_micinput(const SPREADCALL& call);
