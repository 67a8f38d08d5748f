// Panel firmware programming: the programming interface FIRMPANEL, its implementation for a
// real controller over the command link (FIRMPANEL_PANEL over CPanel, links/panelcmd.h), and
// the body of a firmware job's per-controller thread "Firmware Update %d.%d"
// (FIRMPROGRUN::run): connect, write (or verify) the flash with the image, reboot after a
// good write, and keep the state and progress the firmware progress page reads.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/critsect.h"
#include "foundation/workthread.h"

class CPanel;

// Programming states.
enum FIRMSTATE : int {
  FIRM_CONNECTED = 1,
  FIRM_IDLE = 2,
  FIRM_NOFILE = 3,  // result of program or verify when the image does not exist
  FIRM_PROGRAMMING = 5,
  FIRM_PROGRAMMED = 6,
  FIRM_PROGRAMFAILED = 7,
  FIRM_VERIFYING = 8,
  FIRM_VERIFIED = 9,
  FIRM_VERIFYFAILED = 10,
};

// Job modes of a panel record.
enum FIRMMODE : int { FIRMMODE_UPDATE = 1, FIRMMODE_OVERWRITE = 2, FIRMMODE_VERIFY = 3 };

// The programming interface of one controller. Its owner's thread calls every operation
// but state, which the progress page may call from another thread under the panel record's
// lock.
class FIRMPANEL {
 public:
  virtual ~FIRMPANEL() = default;
  // Opens the controller at the IPv4 address (network byte order); true when it answered.
  virtual bool connect(uint32_t address) = 0;
  // Lets the controller go.
  virtual void disconnect() = 0;
  // Writes (program) or compares (verify) the image file; FIRM_NOFILE, nothing changed,
  // when the file does not exist; else the state reached.
  virtual int program(const char* path) = 0;
  virtual int verify(const char* path) = 0;
  // The state; in the busy states 5 and 8 *progress (percent) too.
  virtual int state(float* progress) = 0;
  // Answers 2; nothing calls it.
  virtual int spare() = 0;
  // Restarts the controller (waits its reboot time).
  virtual void reboot() = 0;
};

// FIRMPANEL for a real controller, through its command link.
class FIRMPANEL_PANEL : public FIRMPANEL {
 public:
  FIRMPANEL_PANEL() = default;
  ~FIRMPANEL_PANEL() override;

  bool connect(uint32_t address) override;
  void disconnect() override;
  int program(const char* path) override;
  int verify(const char* path) override;
  int state(float* progress) override;
  int spare() override { return 2; }
  void reboot() override;

 private:
  std::atomic<float> progressvalue{0};
  std::atomic<int> current{FIRM_IDLE};
  CPanel* panel = nullptr;  // made by connect, deleted by disconnect
};

// Stores a new FIRMPANEL_PANEL in *out (the identifier is not checked).
void createfirmpanel(FIRMPANEL** out, int identifier);

struct FWPANEL;
// The firmware job's programmer (core/firmjobs.h firmwareprogrammer): the panel's record
// made from the job table's entry, programmed on the panel's thread; the entry's connected
// and failed bytes follow the record's. Installed by installstriplinks.
unsigned programjobpanel(FWPANEL& panel, WORKTHRD* thread);

struct FIRMPANELRECORD;

// The work-thread data of one panel record: its thread and the record it works on.
class FIRMPROGRUN {
 public:
  explicit FIRMPROGRUN(FIRMPANELRECORD& record) : record(record) {}
  // The body of "Firmware Update %d.%d": programs (modes 1 and 2) or verifies (mode 3) the
  // record's controller with its image and ends with the programming object deleted under
  // the record's lock. A controller that cannot be reached or an image that is gone ends
  // the panel as failed. The panel's own thread.
  unsigned run(WORKTHRD* thread);

  FIRMPANELRECORD& record;
  WORKTHREAD<FIRMPROGRUN> thread;
};

// The panel record of a firmware job, as far as the programming thread uses it. The job
// fills address, path and mode and clears connected and failed before it starts the thread;
// the thread sets connected and failed and makes and deletes the programming object (under
// lock, which the progress page takes to read it).
struct FIRMPANELRECORD {
  CRITSECT lock;
  std::atomic<uint8_t> selected{0};
  std::atomic<uint8_t> connected{0};
  std::atomic<uint8_t> failed{0};
  int mode = 0;
  uint32_t address = 0;  // IPv4, network byte order
  uint32_t version[4] = {};
  char path[260] = {};
  FIRMPANEL* panel = nullptr;  // guarded by lock; null when none
  FIRMPROGRUN prog{*this};

  // The programming object's state and progress under the lock; 0 when there is none.
  int readstate(float* progress);
};
