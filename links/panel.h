// The panel link: the console's side of the panel protocol (links/hwmsg.h) over UDP with the
// panel units 10.10.<group>.<unit> (the panel network setting), port 47526 (moved by the port
// offset setting).
//
// In: "Hardware In" reads every datagram of the console input socket, finds the input bound
// to the unit's control (HWINMAP, falling back on the unit-0 window of the group), hands the
// raw value to its object, keeps the unit positions and alive times of the core, and
// restores a panel that reports it lost its state.
//
// Out: "Hardware Out" turns each queued panel output (HWOUT_INT, HWOUT_TEXT) into a message,
// packs the messages per unit into datagrams of at most 256 bytes and sends them;
// requests and the active-sense broadcast go out at once. "All Button" presses the recorder
// strips' select keys one after the other at the configured pace.
//
// Sends reach a unit only while this instance is the active one, no panel firmware job
// runs, and (broadcasts aside) a unit was alive within the last 10 s.
#pragma once

#include <cstdint>

class SUBOBJECT;
class VORTHANE;
class WORKTHRD;
struct ROLECALL;

// ---- Hardware In ----

// What became of one received datagram.
enum HWINRESULT : int {
  HWIN_FOREIGN,    // not from a panel unit: ignored without a trace
  HWIN_REJECTED,   // malformed: "Invalid hware input: %s" on trace channel 0
  HWIN_UNBOUND,    // no input bound to the control (an alive message counts all the same)
  HWIN_REQUEST,    // a request: never delivered
  HWIN_HELD,       // bound, but the engine page or the scan mode holds it back
  HWIN_DELIVERED,  // handed to the bound object
};

// Handles one datagram of `received` bytes from sender (IPv4, network byte order): the
// checks, the alive bookkeeping of the core (groupunit, groupalive, lastalive), the delivery
// through AOBJECT::input with the binding's factor and offset (factor 0: raw as it is) and the
// panel restore. Never reads past `received`. The "Hardware In" thread (tests: any one
// thread); the objects take the console lock themselves.
HWINRESULT hardwareinput(VORTHANE& core, uint32_t sender, const uint8_t* data, int received);

// The bytes waiting on a socket (FIONREAD; on a datagram socket the size of the next
// datagram only), 0 on an error; the thread is marked blocking around the call.
int fionread(WORKTHRD& thread, int socket);

// ---- Hardware Out: messages, buffering, sending. Unit buffers: "Hardware Out" only;
// hwrequest and hwsend: any thread (the socket is shared). Addresses are IPv4 in network
// byte order; a unit byte of 0 stands for the unit of the group last seen alive. ----

// Appends the message (count values of 1 << sizecode bytes) to its unit's buffer; false when
// it would exceed 4096 bytes (nothing sent), or a send failed.
bool hwvalue(VORTHANE& core, uint32_t address, uint16_t index, int count, int sizecode,
             const void* values);
// Sends a header-only request at once, unbuffered.
void hwrequest(VORTHANE& core, uint32_t address, uint16_t index, int count, int sizecode);
// Adds a whole message to the unit's buffer: the buffer leaves first when the message would
// not fit; a message above 256 bytes leaves on its own; a buffer of 128 bytes or more
// leaves at once. False when the network is not ready or a send failed. On "Hardware Out"
// the datagrams that pass the send rules are batched and leave in one system call when the
// batch is full or at the end of hwflush, in order; a failure of that send is traced
// ("hw send error %d") and not reported here.
bool hwaggregate(VORTHANE& core, uint32_t address, const uint8_t* message, int length);
// Sends every unit buffer that holds messages to its unit and empties it, then the batch.
void hwflush(VORTHANE& core);
// Sends one datagram to address:port. False, nothing sent, before the network is ready, for
// no bytes, or for a unicast while no unit was alive within 10 s (or none ever); true,
// nothing sent, while a firmware job runs, this instance is not the active one or the
// network start found no sender on the bind address (said once then); else the
// result of the retrying send ("hw send error %d" traced when it failed).
bool hwsend(VORTHANE& core, uint32_t address, const uint8_t* data, int length);
// One queued panel output: HWOUT_INT encoded by its format (after the overload lamp's
// companions), HWOUT_TEXT with its text copied under the console lock; other kinds nothing.
void hwoutput(VORTHANE& core, SUBOBJECT* binding);

// ---- Thread bodies (installed by installlinks) ----
// "Hardware In": waits for networkready (looking every millisecond), then polls the console
// input socket every 100 ms and reads every waiting datagram (non-blocking, several per
// call, up to 1023 bytes each) until none has come for 100 microseconds.
unsigned hardwarein(const ROLECALL& call);
// "Hardware Out": each wake (or 1 s) sends every queued output, then flushes the buffers;
// an output queued within 50 microseconds of a pass is taken without sleeping first.
unsigned hardwareout(const ROLECALL& call);
// "Hardware Active Sense": every linkhooks.activesensems the broadcast request for the
// units' alive messages.
unsigned activesense(const ROLECALL& call);
// "All Button": the sweep over the recorder strips of the first section, started by its
// event with VORTHANE::allbuttoncursor at 0; CONSOLEOPTIONS::allbuttonpace between strips.
unsigned allbutton(const ROLECALL& call);
