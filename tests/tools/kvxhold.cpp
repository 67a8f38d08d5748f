// A watched program's stand-in for the monitor's tests: takes the system mutex named by its
// argument (mapped to its lock-file name) and holds it until SIGTERM or SIGINT. Exit status 0
// after a signal, 2 when the mutex was held by another process, 1 for a wrong call.
#include <signal.h>

#include <cstdio>

#include "platform/namedmutex.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvxhold <mutex name>\n");
    return 1;
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  plat::NAMEDMUTEX m;
  if (!m.take(plat::mutexfilename(argv[1]).c_str())) return 2;
  int sig = 0;
  sigwait(&set, &sig);
  return 0;
}
