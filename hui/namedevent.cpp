#include "hui/namedevent.h"

#include "foundation/trace.h"
#include "hui/huiclock.h"

NAMEDEVENT::NAMEDEVENT(const void*, bool manualreset, bool initialstate, const char* eventname)
    : event(manualreset, initialstate), name(eventname) {}

void NAMEDEVENT::Set(int32_t v) {
  value.store(v, std::memory_order_release);
  event.set();
}

void NAMEDEVENT::Reset() {
  value.store(0, std::memory_order_release);
  event.reset();
}

// A wait also ends when the HUI layer stops (HuiWait), as a time-out without a trace: the
// engine's threads then leave their loops at once instead of waiting out their time-outs.
uint32_t NAMEDEVENT::Wait(uint32_t ms) {
  if (HuiWait(event, ms)) return SIGNALLED;
  // A time-out is part of the HUI engine's ordinary work (a DAW that does not answer a
  // request in time): a HUI engine trace (-PHE).
  if (ms != 0 && !HuiStopping()) {
    if (name.getlength() > 0)
      tracechan2("Event timeout (%s) %d ms", static_cast<const char*>(name), static_cast<int>(ms));
    else
      tracechan2("Event timeout (unknown)");
  }
  return TIMEOUT;
}

namespace {

// dB to position: from `lower` dB on (up to the next row), position = (dB - lower) / divisor
// + base. Below the first row 0, above 12 dB 511.
struct DBROW {
  float lower;
  float divisor;
  int base;
};
constexpr DBROW dbrows[] = {
    {-144.0f, 8.5f, 0},    {-108.0f, 1.5f, 5},     {-98.8f, 1.39f, 12},   {-79.3f, 1.43f, 26},
    {-69.5f, 1.05f, 33},   {-59.2f, 0.76f, 43},    {-49.4f, 0.61f, 56},   {-39.8f, 0.384f, 72},
    {-29.9f, 0.218f, 98},  {-19.9f, 0.085f, 144},  {-10.0f, 0.08f, 260},  {0.0f, 0.092f, 386},
    {6.0f, 0.1f, 451},
};
constexpr float DBTOP = 12.0f;

// Position to dB: from position `first` on (up to the next row), dB = (position - origin) *
// factor + offset. The first row also takes the positions below 0.
struct POSROW {
  int first;
  int origin;
  float factor;
  float offset;
};
constexpr POSROW posrows[] = {
    {0, 0, 8.5f, -144.0f},     {5, 5, 1.5f, -108.0f},     {12, 12, 1.39f, -98.8f},
    {26, 26, 1.43f, -79.3f},   {33, 33, 1.05f, -69.5f},   {43, 43, 0.76f, -59.2f},
    {56, 56, 0.61f, -49.4f},   {72, 72, 0.384f, -39.8f},  {98, 98, 0.218f, -29.9f},
    {144, 144, 0.085f, -19.9f}, {260, 260, 0.08f, -10.0f}, {385, 385, 0.092f, 0.0f},
    {450, 450, 0.1f, 6.0f},
};
constexpr int POSTOP = 512;
constexpr float DBABOVETOP = 6.0f;

char lowerascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int FaderDbToPos(float db) {
  if (db < dbrows[0].lower) return 0;
  if (db > DBTOP) return 511;
  const DBROW* row = &dbrows[0];
  for (const DBROW& r : dbrows)
    if (db >= r.lower) row = &r;
  return static_cast<int>((db - row->lower) / row->divisor + static_cast<float>(row->base));
}

float FaderPosToDb(int position) {
  if (position >= POSTOP) return DBABOVETOP;
  const POSROW* row = &posrows[0];
  for (const POSROW& r : posrows)
    if (position >= r.first) row = &r;
  return static_cast<float>(position - row->origin) * row->factor + row->offset;
}

bool EqualsNoCase(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  for (; *a && *b; ++a, ++b)
    if (lowerascii(*a) != lowerascii(*b)) return false;
  return *a == *b;
}
