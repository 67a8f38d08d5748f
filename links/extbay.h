// The extension-bay link: a TCP client to the bay (port 52222, moved by the network port
// offset) that sends the values of the console objects bound by XBAY_OUT as "ACRO:" items,
// applies the bay's "ACRO:" items to console objects and keeps the connection alive with
// "ACTIVE:E=<engine code>,O=<channel offset>,I=<host address>;". The core owns the one link
// (VORTHANE::xbaylink), made by init for extension-bay layouts 3 to 7; its Out thread waits on
// the core's xbaysendevent, which the bay outputs set when they queue themselves on the
// ext-bay queue.
//
// Threads: service and the keep-alive run on "Ext bay Out", message and onconnect on
// "Ext bay In". Objects are read and changed through their own operations, which take the
// console lock; the queue has its own lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "links/tcplink.h"

class VORTHANE;
class SUBOBJECT_XBAY_OUT;

constexpr uint16_t XBAY_PORT = 52222;

// The bay's channel offset by layout: 8 for layout 4, 20 for layout 5, else 0.
int xbaychanneloffset(int layout);

// The "ACRO:" item of one bay output with the current value of its object, into item (size
// bytes, at most 1023 characters): "ACRO:" and the output's path format formatted with n (its
// p1 expression over the object's instance indices, innermost first, with c0 = offset), then
// '=' and the value format formatted with the object's value, then ';'. False, nothing to
// send, when the output has no '=' in its text, n is negative, or a format is refused by the
// checked formatter (traced "Ext bay format refused ..."). Any thread; reads the object.
bool xbayitem(const SUBOBJECT_XBAY_OUT& output, int offset, char* item, size_t size);

// Applies one item from the bay (its terminator already removed): "ACRO:<path>=<integer>"
// sets the object at the path through AOBJECT::input, the work-strip fader scaled from 0-4095
// to 0-1000 (factor 1000/4095, offset 0.5), every other object as it stands. The integer is
// read as a decimal with saturation to the 32-bit range. Anything else, a path that does not
// resolve or a text without '=' is ignored. Any thread (the bay In thread).
void xbayapply(VORTHANE& core, const char* text);

class EXTBAY : public ATCPCLIENT {
 public:
  explicit EXTBAY(VORTHANE& core);
  ~EXTBAY() override;

  // ATCPLINK::send, then the text on the debug window's channel 36.
  bool send(const char* text) override;

  // The bay's channel offset (from the layout at construction).
  int channeloffset() const { return offset; }

 protected:
  // Every bay output below WORK and HKIXPANEL queues itself again.
  void onconnect() override;
  // Drains the ext-bay queue: one "ACRO:" item per queued output. An item whose send fails
  // (the link went down meanwhile) leaves its output queued for the next connected pass.
  void service() override;
  void message(char* text) override;
  const char* keepalivetext() override;
  // The core's hierarchy and network are ready.
  bool ready() override;

 private:
  VORTHANE& core;
  int offset = 0;
  char keepalive[128] = {};  // the Out thread's
};

// The installed start (THREADROLES::startxbay): an EXTBAY with sizes (8192, 100000, 200000)
// started to the configured bay address, port 52222 (netport), no-delay, keep-alive 5 s,
// silence 15 s, named "Ext bay". The main window's thread (init).
LINKOBJECT* startxbay(VORTHANE& core);
