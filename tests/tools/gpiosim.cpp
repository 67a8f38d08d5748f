// A simulated digital I/O board as a GPIO server library, for the tests and the benchmark:
// channels by name (made on first open), input bits the test sets, the masks written to
// outputs, and every call recorded. The console loads it as it loads any server library;
// a test loads it too (the same file, so the same copy) and drives it through the gpiosim_*
// functions. Thread-safe: one lock over all state.
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "links/gpio.h"

namespace {

struct CHANNEL {
  uint32_t input = 0xFFFFFFFFu;  // what reads return (active low: all inactive)
  uint32_t written = 0;          // the last mask written
  int writes = 0;
  int open = 0;                  // open handles
  bool failopen = false;
  bool failread = false;
};

std::mutex lock;
std::map<std::string, CHANNEL> channels;
std::map<int32_t, std::string> handles;
int32_t nexthandle = 1;
std::string record;
bool recording = true;

void note(const std::string& line) {
  if (recording) record += line + "\n";
}

class SIMSERVER final : public GPIOSERVER {
 public:
  int32_t openinput(const char* name, int32_t* handle) override { return open("openinput", name, handle); }
  int32_t openoutput(const char* name, int32_t* handle) override { return open("openoutput", name, handle); }
  int32_t close(int32_t handle) override {
    std::lock_guard<std::mutex> g(lock);
    note("close " + std::to_string(handle));
    auto h = handles.find(handle);
    if (h == handles.end()) return -1;
    channels[h->second].open--;
    handles.erase(h);
    return 0;
  }
  int32_t read(int32_t handle, uint32_t* bits, int32_t* count) override {
    std::lock_guard<std::mutex> g(lock);
    auto h = handles.find(handle);
    if (h == handles.end() || channels[h->second].failread) {
      note("read " + std::to_string(handle) + " failed");
      return -1;
    }
    *bits = channels[h->second].input;
    if (count != nullptr) *count = 1;
    return 0;
  }
  int32_t write(int32_t handle, uint32_t bits) override {
    std::lock_guard<std::mutex> g(lock);
    char text[64];
    snprintf(text, sizeof text, "write %d %08x", int(handle), unsigned(bits));
    note(text);
    auto h = handles.find(handle);
    if (h == handles.end()) return -1;
    CHANNEL& c = channels[h->second];
    c.written = bits;
    c.writes++;
    return 0;
  }
  void release() override {
    std::lock_guard<std::mutex> g(lock);
    note("release");
  }

 private:
  int32_t open(const char* what, const char* name, int32_t* handle) {
    std::lock_guard<std::mutex> g(lock);
    CHANNEL& c = channels[name];
    if (c.failopen) {
      note(std::string(what) + " " + name + " failed");
      return -1;
    }
    *handle = nexthandle++;
    handles[*handle] = name;
    c.open++;
    note(std::string(what) + " " + name + " " + std::to_string(*handle));
    return 0;
  }
};

SIMSERVER server;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t gpioservercreate(const char* iid, void** object) {
  std::lock_guard<std::mutex> g(lock);
  note(std::string("create ") + (iid ? iid : ""));
  if (iid == nullptr || strcmp(iid, GPIOSERVER_IID) != 0) {
    *object = nullptr;
    return -1;
  }
  *object = static_cast<GPIOSERVER*>(&server);
  return 0;
}

// Forgets every channel and the record; handles start at 1 again.
__attribute__((visibility("default"))) void gpiosim_reset() {
  std::lock_guard<std::mutex> g(lock);
  channels.clear();
  handles.clear();
  nexthandle = 1;
  record.clear();
  recording = true;
}

__attribute__((visibility("default"))) void gpiosim_recording(int on) {
  std::lock_guard<std::mutex> g(lock);
  recording = on != 0;
}

// What reads of the channel return from now on.
__attribute__((visibility("default"))) void gpiosim_setinput(const char* name, uint32_t bits) {
  std::lock_guard<std::mutex> g(lock);
  channels[name].input = bits;
}

__attribute__((visibility("default"))) void gpiosim_failopen(const char* name) {
  std::lock_guard<std::mutex> g(lock);
  channels[name].failopen = true;
}

__attribute__((visibility("default"))) void gpiosim_failread(const char* name, int on) {
  std::lock_guard<std::mutex> g(lock);
  channels[name].failread = on != 0;
}

// The last mask written to the channel and the number of writes (null: not wanted).
__attribute__((visibility("default"))) uint32_t gpiosim_written(const char* name, int* writes) {
  std::lock_guard<std::mutex> g(lock);
  const CHANNEL& c = channels[name];
  if (writes != nullptr) *writes = c.writes;
  return c.written;
}

// Handles open on the channel now.
__attribute__((visibility("default"))) int gpiosim_open(const char* name) {
  std::lock_guard<std::mutex> g(lock);
  return channels[name].open;
}

// The record so far into out (size bytes, cut); returns its whole length.
__attribute__((visibility("default"))) size_t gpiosim_record(char* out, size_t size) {
  std::lock_guard<std::mutex> g(lock);
  if (size > 0) {
    const size_t n = record.size() < size - 1 ? record.size() : size - 1;
    memcpy(out, record.data(), n);
    out[n] = 0;
  }
  return record.size();
}

}  // extern "C"
