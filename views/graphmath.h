// The arithmetic of the drawn controls (knob, meter, EQ dial, EQ graph, dynamics graph and
// panner), free of any window: the controls draw with it and the tests check it directly.
// Every function is pure and may run on any thread.
#pragma once

#include <cstdint>

// ---- Knob ----
// The needle's end in the control's W x H frame for value v of range r and the sweep in
// degrees: 0 straight up, positive clockwise, 0.9 of the radius. A range of 1 or less
// points straight up.
void knobneedle(int w, int h, int32_t v, int32_t r, double sweep, int* x, int* y);
// The value a left drag of dx pixels gives from the press value: dx x r / (hw x 50) x
// factor (0 counts 1), limited to 0..r-1 below a 360-degree sweep and wrapped into it from
// 360 on (r below 2: as it comes). hw 0 (a control without width): the press value.
int32_t knobdrag(int dx, int hw, int32_t r, double factor, double sweep, int32_t pressvalue);

// ---- Meter ----
// The meter kind of a format text ("V" when empty or null).
struct METERFORMAT {
  char first = 'V';
  char second = 0;
  bool segments() const { return first == 'V'; }
  bool horizontal() const { return second == 'h'; }
  bool centred() const { return first == 'D' && second == 'h'; }
  bool downward() const { return second == 'u'; }
};
METERFORMAT meterformat(const char* format);
// The value a meter drag to the logical position gives: along the bar's axis from its zero
// end, pos of a length of len, n = (range - 1) x pos / len rounded and limited; a centred
// bar measures from its middle. len 0: 0.
int32_t meterdragvalue(const METERFORMAT& f, int pos, int len, int32_t range);

// ---- EQ ----
constexpr double EQ_LOWEST = 20.0;
constexpr double EQ_HIGHEST = 20000.0;
constexpr double EQ_DBLIMIT = 48.0;
// The number on the graph's frequency axis: x of f in a frame W wide.
double eqx(double f, int w);
// The warped decibel scale: y of level L in a frame H high; +-48 dB at the edges.
double eqwarp(double level, int h);
// The response in dB at f of an analogue second-order section of kind 0 low pass, 1 high
// shelf, 2 peaking, 3 low shelf, 4 high pass with centre f0, Q and gain G dB. A Q below
// 0.01 (or NaN) counts 0.01 and a NaN f0 counts 20 Hz; a result that is not finite is
// returned as NaN (the caller skips the point).
double eqresponse(double f, int kind, double f0, double q, double gain);
// The sweep: n = min((W - 1) / 2 + 1, 499) points, point i at x_i and f_i.
int eqsweepcount(int w);
double eqsweepfrequency(int i, int n);

// ---- EQ dial ----
// The bar length 0..7 of gain value v of range r; 0 for a range below 2.
int eqdialbar(int32_t v, int32_t r);
// The ring position -1..13 of frequency value fv of range fr with the step count and the
// first step; -1 without a frequency object (fr 0). A range of 1 or less takes step 0.
int eqdialposition(int32_t fv, int32_t fr, int steps, int firststep);
// The value a dial drag of dx pixels gives: trunc(dx x factor / hw) + press value, limited to
// 0..range-1; hw 0: the press value.
int32_t eqdialdrag(int dx, double factor, int hw, int32_t range, int32_t pressvalue);

// ---- Dynamics ----
// The two segments of a unit's transfer curve in the W x H frame from minimum m0 to maximum
// m1 (dB at the left/bottom and right/top edges); false when the kind draws no curve or
// the span is 0 (or not finite). Segment 0 is first (pen w or r as wfirst says).
struct DYNSEGMENTS {
  int x[4] = {};  // x0, x1 of segment 0; x0, x1 of segment 1
  int y[4] = {};
  bool wfirst = true;  // segment 0 has unity slope (pen w), segment 1 the ratio (pen r)
};
bool dynsegments(int kind, double t, double in, double out, double ratio, double m0, double m1,
                 int w, int h, DYNSEGMENTS* s);
// The axes' positions: x of 0 dB input and y of 0 dB output; false for a span of 0.
bool dynaxes(double m0, double m1, int w, int h, int* x0, int* y0);

// ---- Panner ----
// The Cartesian position of value v of range r along a length (W - 6 or H - 6): product
// first, then division; 0 when the length is 0 or less or the range 1 or less.
int panposition(int length, int32_t v, int32_t r);
// The value of a touch at logical coordinate p (the dot's centre) along a frame of extent
// e: trunc((range - 1) x (p - 3) / (e - 6) + 0.5), limited; -1 when e - 6 <= 0 or range < 1.
int32_t pantouch(int p, int e, int32_t range);
// Polar touch: radius and angle values of a touch at (x, y) in a W x H frame; false when
// W - 6 or H - 6 is 0 or less.
bool panpolar(int x, int y, int w, int h, int32_t xrange, int32_t radiusrange, int32_t* radius,
              int32_t* angle);
