// The arithmetic of the drawn controls.
#include "views/graphmath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double DEGREE = 0.0174532925;
constexpr double TURN = 6.2831853;

// The 64-bit argument lets callers add a press value to a large step without overflow before the
// clamp. An empty range gives 0, because the clamp would otherwise have its upper bound below its
// lower one.
int32_t limit(int64_t n, int32_t range) {
  if (range < 1) return 0;
  return static_cast<int32_t>(std::clamp<int64_t>(n, 0, range - 1));
}

// A real coordinate as a pixel number: truncated, far values held where a 32-bit number
// still draws them off the frame.
int pixel(double v) {
  // NaN fails the comparison, so it lands on the negative side with minus infinity.
  if (!std::isfinite(v)) return v > 0 ? 1000000 : -1000000;
  return static_cast<int>(std::clamp(v, -1000000.0, 1000000.0));
}

}  // namespace

void knobneedle(int w, int h, int32_t v, int32_t r, double sweep, int* x, int* y) {
  const double rx = w / 2.0, ry = h / 2.0;
  // The divisor is r - 1, so both end values reach the ends of the sweep: with a sweep of 270,
  // value 0 points to -135 degrees and value r - 1 to +135.
  const double a = r > 1 ? (static_cast<double>(v) / (r - 1) - 0.5) * sweep * DEGREE : 0.0;
  *x = pixel((1 + 0.9 * std::sin(a)) * rx);
  *y = pixel((1 - 0.9 * std::cos(a)) * ry);
}

int32_t knobdrag(int dx, int hw, int32_t r, double factor, double sweep, int32_t pressvalue) {
  if (hw == 0) return pressvalue;
  // A drag of hw x 50 pixels covers the whole range: with hw 2 and r 200, 10 pixels give 20 steps.
  const double d = (static_cast<double>(dx) * r) / (hw * 50.0);
  const double f = factor == 0.0 || !std::isfinite(factor) ? 1.0 : factor;
  const double step = std::trunc(d * f);
  // The clamp comes before the cast, since converting a double beyond the 64-bit range is
  // undefined.
  int64_t n = static_cast<int64_t>(std::clamp(step, -1e12, 1e12)) + pressvalue;
  if (sweep < 360.0) return limit(n, r);
  if (r < 2) return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
  n %= r;
  // The remainder keeps the sign of n, so with r 100 a value of -3 stays -3 and becomes 97 here.
  if (n < 0) n += r;
  return static_cast<int32_t>(n);
}

METERFORMAT meterformat(const char* format) {
  METERFORMAT f;
  if (format == nullptr || format[0] == 0) return f;
  f.first = format[0];
  // Reading the second character is within the text because the first is not the terminator; a
  // one-letter format yields 0 here.
  f.second = format[1];
  return f;
}

int32_t meterdragvalue(const METERFORMAT& f, int pos, int len, int32_t range) {
  if (len <= 0) return 0;
  // The distance from the middle is doubled so that either end gives the full length: for len 100,
  // pos 50 becomes 0, 25 becomes 50, and 0 or 100 becomes 100.
  if (f.centred()) pos = std::abs(2 * pos - len);
  const double n = std::trunc(static_cast<double>(range - 1) * pos / len + 0.5);
  return limit(static_cast<int64_t>(std::clamp(n, -1e12, 1e12)), range);
}

// The axis spans three decades, each a third of w - 1: in a frame 301 wide, 200 Hz lies at 100.
double eqx(double f, int w) { return std::log10(f / EQ_LOWEST) * (w - 1) / 3.0; }

double eqwarp(double level, int h) {
  double w = 0.0;
  // 49 is 1 + EQ_DBLIMIT, so level 48 maps to 48. Small levels are spread out: level 6 already
  // gives 24, half the way to the edge, as 7 is the square root of 49.
  if (level > 0) w = EQ_DBLIMIT * std::log10(1 + level) / std::log10(49.0);
  if (level < 0) w = -EQ_DBLIMIT * std::log10(1 - level) / std::log10(49.0);
  return (h - 1) / 2.0 - h * w / 96.0;
}

double eqresponse(double f, int kind, double f0, double q, double gain) {
  if (std::isnan(f0)) f0 = EQ_LOWEST;
  // The negated test also catches NaN, which fails every comparison.
  if (!(q >= 0.01)) q = 0.01;
  const double w = TURN * f, w0 = TURN * f0, a = w0 / q;
  const double g = std::pow(10.0, gain / 20.0), r = std::pow(10.0, gain / 40.0);
  double b2 = 0, b1 = 0, b0 = 0;
  switch (kind) {
    case 0: b0 = g; break;
    case 1: b2 = g; b1 = r; b0 = 1; break;
    case 2: b2 = 1; b1 = g; b0 = 1; break;
    case 3: b2 = 1; b1 = r; b0 = g; break;
    case 4: b2 = g; break;
    default: break;
  }
  const double w2 = w * w, w02 = w0 * w0;
  const double d = (w02 - w2) * (w02 - w2) + w2 * a * a;
  // re and im are the numerator times the conjugate of the denominator, divided by d, the
  // denominator's squared magnitude. For kind 2 at f = f0 they reduce to g and 0, so the result is
  // exactly the gain.
  const double re = (b0 * w02 * w02 + b2 * w2 * w2 - w2 * w02 * (b2 + b0) + w2 * a * a * b1) / d;
  const double im = (w02 * (b1 - b0) * a * w + (b2 - b1) * a * w * w2) / d;
  // The floor stops the logarithm at -360 dB. The root must stay the first argument: std::max then
  // returns a NaN unchanged, and the finite test below catches it.
  const double m = std::max(std::sqrt(re * re + im * im), 1e-18);
  const double result = 20.0 * std::log10(m);
  return std::isfinite(result) ? result : std::nan("");
}

// The lower bound of 2 keeps the divisor n - 1 in eqsweepfrequency from being zero.
int eqsweepcount(int w) { return std::clamp((w - 1) / 2 + 1, 2, 499); }

double eqsweepfrequency(int i, int n) {
  return EQ_LOWEST * std::pow(10.0, 3.0 * i / (n - 1));
}

int eqdialbar(int32_t v, int32_t r) {
  if (r < 2) return 0;
  const int32_t mid = r / 2;
  const int64_t d = std::abs(static_cast<int64_t>(v) - mid);
  // Integer division drops the fraction: for r 128, mid is 64 and v 96 gives 7 x 32 / 64 = 3.
  return static_cast<int>(std::clamp<int64_t>(7 * d / mid, 0, 7));
}

int eqdialposition(int32_t fv, int32_t fr, int steps, int firststep) {
  int64_t s = -1;
  if (fr > 1) {
    s = static_cast<int64_t>(fv) * steps / (fr - 1);
    if (s >= steps) s = steps - 1;
    s -= firststep;
    if (s < 0) s = -1;
    if (s > 12) s = 13;
  }
  // Positions count down as frequency rises. With fr 101, 20 steps and first step 4, value 50 is
  // step 10, less 4 is 6, so position 6; values below the first step give 13 and those past the
  // twelfth -1.
  return static_cast<int>(12 - s);
}

int32_t eqdialdrag(int dx, double factor, int hw, int32_t range, int32_t pressvalue) {
  if (hw == 0 || !std::isfinite(factor)) return limit(pressvalue, range);
  const double step = std::trunc(dx * factor / hw);
  return limit(static_cast<int64_t>(std::clamp(step, -1e12, 1e12)) + pressvalue, range);
}

bool dynaxes(double m0, double m1, int w, int h, int* x0, int* y0) {
  const double span = m1 - m0;
  if (!(std::isfinite(span) && span != 0.0)) return false;
  *x0 = pixel(w * (0.0 - m0) / span);
  *y0 = pixel(h * (m1 - 0.0) / span);
  return true;
}

bool dynsegments(int kind, double t, double in, double out, double ratio, double m0, double m1,
                 int w, int h, DYNSEGMENTS* s) {
  const double span = m1 - m0;
  if (kind < 1 || kind > 7 || !(std::isfinite(span) && span != 0.0)) return false;
  auto x = [&](double v) { return pixel(w * (v - m0) / span); };
  auto y = [&](double v) { return pixel(h * (m1 - v) / span); };
  // The floor keeps the divisions by r finite; a NaN ratio takes it too.
  const double r = ratio > 0.001 ? ratio : 0.001;
  const double ki = t - in, ko = t + out;  // the knee
  double a[4] = {}, b[4] = {};  // input and output levels of the four end points
  switch (kind) {
    case 1:
    case 2:
    case 7:
      s->wfirst = true;
      // Both segments meet at the knee (ki, ko). With t -20, in and out 0, ratio 4 and m1 0, the
      // right end is -15 for kind 1, 60 for kind 2 and -20, a flat line, for kind 7.
      a[0] = m0, b[0] = m0 + out + in, a[1] = ki, b[1] = ko, a[2] = ki, b[2] = ko, a[3] = m1;
      b[3] = kind == 1 ? t + out + (m1 - t + in) / r
             : kind == 2 ? t + out + ratio * (m1 - t + in)
                         : t + out;
      break;
    default:
      s->wfirst = false;
      a[0] = m0;
      b[0] = kind == 4 ? t + out - (t - in - m0) / r : t + out - ratio * (t - in - m0);
      a[1] = ki, b[1] = ko, a[2] = ki, b[2] = ko, a[3] = m1, b[3] = m1 + out + in;
      break;
  }
  for (int k = 0; k < 4; ++k) {
    s->x[k] = x(a[k]);
    s->y[k] = y(b[k]);
  }
  // This must follow the loop, which would otherwise overwrite the replaced end point.
  if (kind == 6) {  // the gate: straight up at the knee's input from the bottom edge
    s->x[0] = x(ki);
    s->y[0] = h;
  }
  return true;
}

int panposition(int length, int32_t v, int32_t r) {
  if (r <= 1) return 0;
  return static_cast<int>(static_cast<int64_t>(length) * v / (r - 1));
}

int32_t pantouch(int p, int e, int32_t range) {
  if (e - 6 <= 0 || range < 1) return -1;
  // The 3-pixel inset puts p = 3 at value 0 and p = e - 3 at range - 1. The product is made in 64
  // bits so a large range cannot overflow.
  const double n = std::trunc(static_cast<double>(static_cast<int64_t>(range - 1) * (p - 3)) /
                                  (e - 6) +
                              0.5);
  return limit(static_cast<int64_t>(std::clamp(n, -1e12, 1e12)), range);
}

bool panpolar(int x, int y, int w, int h, int32_t xrange, int32_t radiusrange, int32_t* radius,
              int32_t* angle) {
  if (w - 6 <= 0 || h - 6 <= 0) return false;
  const double gx = static_cast<double>(2 * x - w) / (w - 6);
  const double gy = static_cast<double>(h - 2 * y) / (h - 6);
  double r = std::sqrt(gx * gx + gy * gy);
  // Staying below 1 keeps the truncated radius under xrange: for 128 the largest value is 127.
  if (r >= 0.9999) r = 0.9999;
  // The arguments are swapped from the usual order, so 0 is straight up and angles grow clockwise;
  // a touch at the exact centre takes 0.
  double a = gx != 0.0 || gy != 0.0 ? std::atan2(gx, gy) : 0.0;
  if (a < 0) a += TURN;
  *radius = static_cast<int32_t>(std::trunc(xrange * r));
  int32_t n = static_cast<int32_t>(std::trunc(radiusrange * a / TURN));
  // A tiny negative angle plus TURN can round to TURN itself, which would give radiusrange, one
  // past the last value.
  if (n > radiusrange - 1) n = radiusrange - 1;
  *angle = std::max(n, 0);
  return true;
}
